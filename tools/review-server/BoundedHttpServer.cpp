#include "BoundedHttpServer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>

namespace reviewserver {

namespace {

using Clock = std::chrono::steady_clock;

// The connection a worker serves: its socket and the time by which the part being read must
// have arrived.
struct Connection {
    int sock = -1;
    Clock::time_point deadline;
    std::chrono::milliseconds idle{0};
    bool timedOut = false;
    int lateReads = 0; // reads of what had already arrived when the deadline had passed
};

thread_local Connection* tl_connection = nullptr;
// When the connection the worker takes up was accepted.
thread_local Clock::time_point tl_acceptedAt;

// The pool of workers; every connection remembers when it was accepted, so that the time it
// waits for a worker counts against its header deadline.
class TimedQueue : public httplib::TaskQueue {
public:
    explicit TimedQueue(std::size_t workers) : m_pool(workers) { }
    void enqueue(std::function<void()> fn) override
    {
        const Clock::time_point accepted = Clock::now();
        m_pool.enqueue([fn = std::move(fn), accepted] {
            tl_acceptedAt = accepted;
            fn();
            tl_acceptedAt = {};
        });
    }
    void shutdown() override { m_pool.shutdown(); }

private:
    httplib::ThreadPool m_pool;
};

void peerOrLocal(int sock, bool peer, std::string& ip, int& port)
{
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    const int rc = peer ? getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length)
                        : getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    if (rc != 0) return;
    char host[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    if (getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof(host), service, sizeof(service),
                    NI_NUMERICHOST | NI_NUMERICSERV)
        == 0) {
        ip = host;
        port = std::atoi(service);
    }
}

// A socket stream whose reads end at the connection's deadline and whose reads and writes end
// after the idle time; reads are buffered, since the request line and the headers are read one
// byte at a time.
class DeadlineStream : public httplib::Stream {
public:
    explicit DeadlineStream(Connection& c) : m_c(c) { }

    bool is_readable() const override { return m_offset < m_size || wait(POLLIN, true) > 0; }
    bool is_writable() const override { return wait(POLLOUT, false) > 0; }

    ssize_t read(char* ptr, size_t size) override
    {
        if (m_offset < m_size) {
            const size_t n = std::min(size, m_size - m_offset);
            std::memcpy(ptr, m_buffer + m_offset, n);
            m_offset += n;
            return ssize_t(n);
        }
        if (wait(POLLIN, true) <= 0) return -1;
        if (size >= sizeof(m_buffer)) return receive(ptr, size);
        const ssize_t n = receive(m_buffer, sizeof(m_buffer));
        if (n <= 0) return n;
        m_size = size_t(n);
        m_offset = 0;
        return read(ptr, size);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        if (wait(POLLOUT, false) <= 0) return -1;
        ssize_t n;
        do {
            n = ::send(m_c.sock, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { peerOrLocal(m_c.sock, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { peerOrLocal(m_c.sock, false, ip, port); }
    socket_t socket() const override { return m_c.sock; }

private:
    ssize_t receive(char* ptr, size_t size)
    {
        ssize_t n;
        do {
            n = ::recv(m_c.sock, ptr, size, 0);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    // poll() for `events` no longer than the idle time and, for reads, than the deadline.
    int wait(short events, bool reading) const
    {
        for (;;) {
            auto timeout = m_c.idle;
            if (reading) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_c.deadline - Clock::now());
                if (left.count() <= 0) {
                    // Past the deadline only what has already arrived is read: a client that
                    // waited in the queue behind slow ones, its request sent whole, is served.
                    // A few reads only, so that a client trickling bytes is still cut off.
                    pollfd ready{m_c.sock, events, 0};
                    if (m_c.lateReads < 32 && ::poll(&ready, 1, 0) > 0) {
                        ++m_c.lateReads;
                        return 1;
                    }
                    m_c.timedOut = true;
                    return 0;
                }
                timeout = std::min(timeout, left);
            }
            pollfd p{m_c.sock, events, 0};
            const int rc = ::poll(&p, 1, int(std::max<long long>(1, timeout.count())));
            if (rc < 0 && errno == EINTR) continue;
            if (rc == 0) m_c.timedOut = true;
            return rc;
        }
    }

    Connection& m_c;
    char m_buffer[4096];
    size_t m_size = 0;
    size_t m_offset = 0;
};

} // namespace

BoundedHttpServer::BoundedHttpServer(const HttpLimits& limits) : m_limits(limits)
{
    set_payload_max_length(limits.maxBodyBytes);
    set_keep_alive_max_count(1);
    const std::size_t workers = std::size_t(std::max(1, limits.workers));
    new_task_queue = [workers] { return new TimedQueue(workers); };
}

bool BoundedHttpServer::process_and_close_socket(socket_t sock)
{
    const Clock::time_point accepted = tl_acceptedAt == Clock::time_point() ? Clock::now() : tl_acceptedAt;
    Connection c;
    c.sock = sock;
    c.deadline = accepted + m_limits.headerTimeout;
    c.idle = m_limits.idleTimeout;
    bool ok = false;
    {
        DeadlineStream stream(c);
        tl_connection = &c;
        bool closed = false;
        ok = process_request(stream, true, closed, nullptr);
        tl_connection = nullptr;
    }
    // What the client still sends is read for a moment before the close, which would otherwise
    // reset the connection and could take the reply with it.
    ::shutdown(sock, SHUT_WR);
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(300);
    char buffer[4096];
    for (std::size_t drained = 0; drained < 1024 * 1024;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        pollfd p{sock, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, int(left)) <= 0) break;
        const ssize_t n = ::recv(sock, buffer, sizeof(buffer), 0);
        if (n <= 0) break;
        drained += std::size_t(n);
    }
    ::close(sock);
    return ok;
}

bool BoundedHttpServer::ReadBody(const httplib::ContentReader& reader, std::string* body, httplib::Response& res) const
{
    Connection* c = tl_connection;
    if (c) c->deadline = Clock::now() + m_limits.bodyTimeout;
    bool tooLarge = false;
    const bool ok = reader([&](const char* data, size_t length) {
        if (body->size() + length > m_limits.maxBodyBytes) {
            tooLarge = true;
            return false;
        }
        body->append(data, length);
        return true;
    });
    if (ok && !tooLarge) return true;
    body->clear();
    if (tooLarge || res.status == 413) {
        res.status = 413;
        res.set_content("Request body too large", "text/plain");
    } else if (c && c->timedOut) {
        res.status = 408;
        res.set_content("Request body too slow", "text/plain");
    } else {
        res.status = 400;
        res.set_content("Request body incomplete", "text/plain");
    }
    return false;
}

} // namespace reviewserver
