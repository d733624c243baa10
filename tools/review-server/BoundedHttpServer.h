#pragma once
// An HTTP server (cpp-httplib) that slow or greedy clients cannot take over: each connection
// carries one request; its request line and headers must arrive within a deadline counted from
// the moment the connection was accepted, its body within a second deadline counted from the
// end of the headers, and no read or write may wait longer than an idle time. Bodies read
// through ReadBody are capped, chunked ones included; the others are capped by cpp-httplib's
// payload limit, set to the same size.

#include "HttpLimits.h"

#include <httplib.h>

#include <string>

namespace reviewserver {

class BoundedHttpServer : public httplib::Server {
public:
    explicit BoundedHttpServer(const HttpLimits& limits = HttpLimits());

    const HttpLimits& limits() const { return m_limits; }

    // Reads the body of the request being handled (a handler with a content reader) into
    // `body`. False when it is longer than the cap (status 413) or does not arrive in time or
    // whole (status 408 or 400); `res` then carries the status and a short text.
    bool ReadBody(const httplib::ContentReader& reader, std::string* body, httplib::Response& res) const;

private:
    bool process_and_close_socket(socket_t sock) override;

    HttpLimits m_limits;
};

} // namespace reviewserver
