#pragma once
// The limits of a BoundedHttpServer, apart so that users of the servers need no cpp-httplib.

#include <chrono>
#include <cstddef>

namespace reviewserver {

struct HttpLimits {
    std::size_t maxBodyBytes = 16 * 1024 * 1024;
    // From the connection's accept to the end of its headers.
    std::chrono::milliseconds headerTimeout{10000};
    // From the end of the headers to the end of the body.
    std::chrono::milliseconds bodyTimeout{120000};
    // The longest wait for one read or write.
    std::chrono::milliseconds idleTimeout{10000};
    // Connections served at the same time; more wait for a worker (their header deadline runs).
    int workers = 32;
};

} // namespace reviewserver
