// Work ahead of its need runs at a lower priority: the thread that asks, and the threads it starts,
// not the others.

#include "common/ThreadCounts.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace {

int niceOf(pid_t thread) { return getpriority(PRIO_PROCESS, id_t(thread)); }

} // namespace

TEST(ThreadPriority, OnlyTheCallingThreadAndTheThreadsItStartsGiveWay)
{
    const pid_t caller = gettid();
    const int callerBefore = niceOf(caller);
    int before = 0, after = 0, started = 0;
    std::thread ahead([&] {
        before = niceOf(gettid());
        LowerThisThreadPriority();
        after = niceOf(gettid());
        std::thread child([&] { started = niceOf(gettid()); });
        child.join();
    });
    ahead.join();
    EXPECT_EQ(after, std::min(before + 5, 19));
    if (before < 19) {
        EXPECT_GT(after, before);
    }
    EXPECT_EQ(started, after);
    EXPECT_EQ(niceOf(caller), callerBefore);
}
