#pragma once
// An HTTP server (cpp-httplib) that slow or greedy clients cannot take over. One thread reads
// every connection's request (at most one per connection) until it has arrived whole, with all
// connections in one poll: its request line and headers must arrive within a deadline counted
// from the accept, its body within a second deadline counted from the end of the headers and
// growing with the length the body declares; a client that misses one gets 408. Only a request
// that has arrived whole goes to a worker, so slow clients hold no worker, and a client address
// may hold only so many connections at once (more get 503). A request without a length and not
// chunked has an empty body. Bodies are capped: the request is handed over once it is seen to be
// too large, and ReadBody (or cpp-httplib's payload limit, set to the same size) answers 413.

#include "HttpLimits.h"

#include <httplib.h>

#include <memory>
#include <string>

namespace reviewserver {

class BoundedHttpServer : public httplib::Server {
public:
    explicit BoundedHttpServer(const HttpLimits& limits = HttpLimits());
    ~BoundedHttpServer() override;

    const HttpLimits& limits() const { return m_limits; }

    // Reads the body of the request being handled (a handler with a content reader) into
    // `body`. False when it is longer than the cap (status 413) or did not arrive whole (status
    // 400); `res` then carries the status and a short text.
    bool ReadBody(const httplib::ContentReader& reader, std::string* body, httplib::Response& res) const;

    class Gatherer;

private:
    // Called on the accepting thread: the connection goes to the gatherer.
    bool process_and_close_socket(socket_t sock) override;
    // A request that has arrived whole, handled on a worker.
    void Serve(int sock, const std::string& request);

    HttpLimits m_limits;
    std::shared_ptr<Gatherer> m_gatherer;
};

} // namespace reviewserver
