#pragma once
// The limits of a BoundedHttpServer, apart so that users of the servers need no cpp-httplib.

#include <chrono>
#include <cstddef>

namespace reviewserver {

struct HttpLimits {
    std::size_t maxBodyBytes = 16 * 1024 * 1024;
    // From the connection's accept to the end of its headers.
    std::chrono::milliseconds headerTimeout{10000};
    // From the end of the headers to the end of the body, for each MiB the body declares (at
    // least one; a chunked body earns more time as it arrives).
    std::chrono::milliseconds bodyTimeout{10000};
    // The longest wait for one write of a reply.
    std::chrono::milliseconds idleTimeout{10000};
    // Requests handled at the same time (each by a worker once it has arrived whole); more wait
    // for a worker.
    int workers = 32;
    // Connections one client address may have open at once (arriving, handled or closing); more
    // are refused at once.
    int connectionsPerClient = 32;
    // Connections open at once from all clients.
    int connections = 1024;
};

} // namespace reviewserver
