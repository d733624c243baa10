#pragma once
// The hand-off server of tools/handoff-server, run in-process by the tests on 127.0.0.1 with a
// free port, under the names the tests use.

#include "handoff-server/HandoffServer.h"

namespace testsupport {

using handoffserver::HandoffLayout;
using handoffserver::HandoffMessageOptions;
using handoffserver::HandoffPackage;
using handoffserver::HandoffReply;
using handoffserver::HandoffRequest;
using handoffserver::HandoffServer;

} // namespace testsupport
