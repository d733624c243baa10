#include "BoundedHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <strings.h>
#include <thread>
#include <utility>
#include <vector>

namespace reviewserver {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMiB = 1024 * 1024;
// The request line and headers together; cpp-httplib refuses longer lines anyway.
constexpr std::size_t kMaxHeadBytes = 64 * 1024;
// How long a connection whose reply has been sent is read from before it is closed: closing at
// once, while the client still sends, would reset the connection and could take the reply with it.
constexpr std::chrono::milliseconds kLinger{300};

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

// Sends what fits without waiting (a short reply of the gatherer's own); the rest is dropped.
void sendNow(int sock, const std::string& bytes)
{
    (void)::send(sock, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

std::string plainReply(int status, const char* reason, const std::string& text)
{
    return "HTTP/1.1 " + std::to_string(status) + ' ' + reason
        + "\r\nConnection: close\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(text.size())
        + "\r\n\r\n" + text;
}

bool startsWithNoCase(const std::string& text, std::size_t at, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    return text.size() - at >= n && ::strncasecmp(text.data() + at, prefix, n) == 0;
}

std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A request that has arrived whole, read by cpp-httplib as if from its socket: what comes after
// it reads as the end of the stream. Replies go to the socket, no write waiting longer than the
// idle time.
class ArrivedStream : public httplib::Stream {
public:
    ArrivedStream(int sock, const std::string& request, std::chrono::milliseconds idle)
        : m_sock(sock), m_request(request), m_idle(idle)
    { }

    bool is_readable() const override { return true; }
    bool is_writable() const override { return waitWritable(m_idle); }

    ssize_t read(char* ptr, size_t size) override
    {
        const size_t n = std::min(size, m_request.size() - m_offset);
        std::memcpy(ptr, m_request.data() + m_offset, n);
        m_offset += n;
        return ssize_t(n);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        const Clock::time_point until = Clock::now() + m_idle;
        for (;;) {
            const ssize_t n = ::send(m_sock, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return n;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            if (left.count() <= 0 || !waitWritable(left)) return -1;
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { peerOrLocal(m_sock, true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { peerOrLocal(m_sock, false, ip, port); }
    socket_t socket() const override { return m_sock; }

private:
    bool waitWritable(std::chrono::milliseconds wait) const
    {
        pollfd p{m_sock, POLLOUT, 0};
        int rc;
        do rc = ::poll(&p, 1, int(std::max<long long>(1, wait.count())));
        while (rc < 0 && errno == EINTR);
        return rc > 0;
    }

    int m_sock;
    const std::string& m_request;
    std::chrono::milliseconds m_idle;
    size_t m_offset = 0;
};

// Where a chunked body ends, found as its bytes arrive.
class ChunkedEnd {
public:
    // Looks at what has arrived of the body (from its first byte); true once the body is complete,
    // malformed (cpp-httplib then refuses it) or longer than `cap`.
    bool complete(const std::string& data, std::size_t bodyStart, std::size_t cap)
    {
        std::size_t pos = bodyStart + m_pos;
        for (;;) {
            if (m_state == State::Data) {
                const std::uint64_t take = std::min<std::uint64_t>(m_left, data.size() - pos);
                pos += std::size_t(take);
                m_left -= take;
                if (m_left > 0) break;
                m_state = State::DataEnd;
            }
            const std::size_t nl = data.find('\n', pos);
            if (nl == std::string::npos) {
                // A size or trailer line without end: malformed once it is longer than any real one.
                if (data.size() - pos > 4096) m_state = State::Done;
                break;
            }
            const std::string line = data.substr(pos, nl - pos);
            pos = nl + 1;
            if (m_state == State::Size) {
                const std::string digits = trimmed(line.substr(0, line.find(';')));
                if (digits.empty() || digits.size() > 15
                    || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
                    m_state = State::Done;
                    break;
                }
                m_left = std::stoull(digits, nullptr, 16);
                m_total += m_left;
                if (m_left == 0)
                    m_state = State::Trailer;
                else if (m_total > cap)
                    m_state = State::Done;
                else
                    m_state = State::Data;
            } else if (m_state == State::DataEnd) {
                m_state = State::Size;
            } else if (m_state == State::Trailer) {
                if (trimmed(line).empty()) m_state = State::Done;
            }
            if (m_state == State::Done) break;
        }
        m_pos = pos - bodyStart;
        return m_state == State::Done;
    }
    std::uint64_t received() const { return m_total; }

private:
    enum class State { Size, Data, DataEnd, Trailer, Done };
    State m_state = State::Size;
    std::size_t m_pos = 0; // from the body's start
    std::uint64_t m_left = 0; // bytes of the current chunk still to come
    std::uint64_t m_total = 0;
};

} // namespace

// The thread that reads every connection's request until it has arrived whole, then hands it
// to a worker; it also closes the connections whose replies were sent.
class BoundedHttpServer::Gatherer {
public:
    Gatherer(BoundedHttpServer& server, const HttpLimits& limits) : m_server(server), m_limits(limits) { }
    ~Gatherer() { Stop(); }

    void Start()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_running) return;
        m_running = true;
        m_stopping = false;
        m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        m_workers = std::make_unique<httplib::ThreadPool>(std::size_t(std::max(1, m_limits.workers)));
        m_thread = std::thread([this] { Run(); });
    }

    void Stop()
    {
        std::unique_ptr<httplib::ThreadPool> workers;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_running) return;
            workers = std::move(m_workers);
        }
        // The requests being handled end first; their connections come back to be closed.
        if (workers) workers->shutdown();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        wake();
        if (m_thread.joinable()) m_thread.join();
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int sock : m_incoming) closeLocked(sock);
        for (int sock : m_lingering) closeLocked(sock);
        m_incoming.clear();
        m_lingering.clear();
        if (m_wake >= 0) ::close(m_wake);
        m_wake = -1;
        m_running = false;
    }

    // A connection just accepted (on the accepting thread).
    void Add(int sock)
    {
        std::string ip;
        int port = 0;
        peerOrLocal(sock, true, ip, port);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            int& mine = m_perClient[ip];
            if (!m_stopping && m_running && m_open < m_limits.connections && mine < m_limits.connectionsPerClient) {
                ++mine;
                ++m_open;
                m_clientOf[sock] = ip;
                m_incoming.push_back(sock);
                wake();
                return;
            }
            if (mine == 0) m_perClient.erase(ip);
        }
        sendNow(sock, plainReply(503, "Service Unavailable", "Too many connections"));
        ::close(sock);
    }

    // A connection whose reply has been sent (on a worker).
    void Linger(int sock)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping || !m_running) {
            closeLocked(sock);
            return;
        }
        m_lingering.push_back(sock);
        wake();
    }

private:
    struct Arriving {
        int sock = -1;
        std::string data;
        Clock::time_point deadline;
        std::size_t headEnd = std::string::npos; // where the body starts, once the headers are in
        Clock::time_point headersAt;
        enum class Body { None, Length, Chunked } body = Body::None;
        std::uint64_t length = 0;
        ChunkedEnd chunks;
    };
    struct Closing {
        int sock = -1;
        Clock::time_point until;
    };

    void wake()
    {
        if (m_wake < 0) return;
        const std::uint64_t one = 1;
        (void)!::write(m_wake, &one, sizeof(one));
    }

    void closeLocked(int sock)
    {
        ::close(sock);
        const auto it = m_clientOf.find(sock);
        if (it == m_clientOf.end()) return;
        const auto count = m_perClient.find(it->second);
        if (count != m_perClient.end() && --count->second <= 0) m_perClient.erase(count);
        m_clientOf.erase(it);
        --m_open;
    }

    void close(int sock)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        closeLocked(sock);
    }

    // The headers have arrived: what body follows, and by when.
    void readHeaders(Arriving& a, std::size_t end)
    {
        a.headEnd = end;
        a.headersAt = Clock::now();
        bool chunked = false, hasLength = false, expectContinue = false;
        std::size_t expectAt = std::string::npos, expectEnd = 0;
        std::size_t line = a.data.find("\r\n") + 2;
        while (line < end - 2) {
            const std::size_t next = a.data.find("\r\n", line);
            const std::string text = a.data.substr(line, next - line);
            const std::size_t colon = text.find(':');
            const std::string value = colon == std::string::npos ? std::string() : trimmed(text.substr(colon + 1));
            if (startsWithNoCase(text, 0, "transfer-encoding:")) {
                chunked = chunked || ::strcasestr(value.c_str(), "chunked") != nullptr;
            } else if (startsWithNoCase(text, 0, "content-length:")) {
                hasLength = true;
                if (!value.empty() && value.size() <= 19 && value.find_first_not_of("0123456789") == std::string::npos)
                    a.length = std::stoull(value);
                else
                    a.length = 0; // cpp-httplib refuses it
            } else if (startsWithNoCase(text, 0, "expect:")) {
                expectContinue = ::strcasecmp(value.c_str(), "100-continue") == 0;
                expectAt = line;
                expectEnd = next + 2;
            }
            line = next + 2;
        }
        if (chunked)
            a.body = Arriving::Body::Chunked;
        else if (hasLength && a.length > 0)
            a.body = Arriving::Body::Length;
        a.deadline = a.headersAt + bodyTime(a.body == Arriving::Body::Length ? a.length : 0);
        // The client waits for leave to send its body: given here, and not again by the handler.
        if (expectAt != std::string::npos) {
            if (expectContinue && a.body != Arriving::Body::None && a.length <= m_limits.maxBodyBytes)
                sendNow(a.sock, "HTTP/1.1 100 Continue\r\n\r\n");
            a.data.erase(expectAt, expectEnd - expectAt);
            a.headEnd -= expectEnd - expectAt;
        }
    }

    // The time a body of that many bytes has from the end of the headers.
    std::chrono::milliseconds bodyTime(std::uint64_t bytes) const
    {
        const std::uint64_t mebibytes = std::max<std::uint64_t>(1, (bytes + kMiB - 1) / kMiB);
        return m_limits.bodyTimeout * std::int64_t(std::min<std::uint64_t>(mebibytes, 1u << 20));
    }

    // Whether the request has arrived whole (or is already seen to be too large).
    bool arrived(Arriving& a)
    {
        if (a.headEnd == std::string::npos) {
            const std::size_t end = a.data.find("\r\n\r\n");
            if (end == std::string::npos) return false;
            readHeaders(a, end + 4);
        }
        switch (a.body) {
        case Arriving::Body::None:
            return true;
        case Arriving::Body::Length:
            // A body over the cap is not waited for: its declared length is enough to refuse it.
            return a.length > m_limits.maxBodyBytes || a.data.size() - a.headEnd >= a.length;
        case Arriving::Body::Chunked: {
            if (a.chunks.complete(a.data, a.headEnd, m_limits.maxBodyBytes)) return true;
            // A chunked body earns time as it arrives, as a declared length would.
            a.deadline = std::max(a.deadline, a.headersAt + bodyTime(a.chunks.received() + kMiB));
            return false;
        }
        }
        return true;
    }

    // Reads what has come; false when the connection is done with (handed over or closed).
    bool read(Arriving& a)
    {
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::recv(a.sock, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
            if (n <= 0) {
                // The client went (or shut its side) before its request was whole.
                close(a.sock);
                return false;
            }
            a.data.append(buffer, std::size_t(n));
            if (a.headEnd == std::string::npos && a.data.size() > kMaxHeadBytes
                && a.data.find("\r\n\r\n") == std::string::npos) {
                sendNow(a.sock, plainReply(431, "Request Header Fields Too Large", "Request headers too large"));
                close(a.sock);
                return false;
            }
            if (arrived(a)) {
                const int sock = a.sock;
                std::string request = std::move(a.data);
                std::lock_guard<std::mutex> lock(m_mutex);
                // The workers are gone once the server stops.
                if (!m_workers) {
                    closeLocked(sock);
                    return false;
                }
                m_workers->enqueue([this, sock, request = std::move(request)] { m_server.Serve(sock, request); });
                return false;
            }
        }
    }

    void Run()
    {
        std::list<Arriving> arriving;
        std::list<Closing> closing;
        std::vector<pollfd> fds;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_stopping) break;
                const Clock::time_point now = Clock::now();
                for (int sock : m_incoming) {
                    ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);
                    Arriving a;
                    a.sock = sock;
                    a.deadline = now + m_limits.headerTimeout;
                    arriving.push_back(std::move(a));
                }
                for (int sock : m_lingering) closing.push_back({sock, now + kLinger});
                m_incoming.clear();
                m_lingering.clear();
            }
            fds.clear();
            fds.push_back({m_wake, POLLIN, 0});
            Clock::time_point next = Clock::now() + std::chrono::seconds(1);
            for (const Arriving& a : arriving) {
                fds.push_back({a.sock, POLLIN, 0});
                next = std::min(next, a.deadline);
            }
            for (const Closing& c : closing) {
                fds.push_back({c.sock, POLLIN, 0});
                next = std::min(next, c.until);
            }
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
            const int rc = ::poll(fds.data(), nfds_t(fds.size()), int(std::clamp<long long>(wait + 1, 0, 1000)));
            if (rc < 0 && errno != EINTR) break;
            if (fds[0].revents) {
                std::uint64_t count = 0;
                (void)!::read(m_wake, &count, sizeof(count));
            }
            const Clock::time_point now = Clock::now();
            std::size_t i = 1;
            for (auto it = arriving.begin(); it != arriving.end(); ++i) {
                bool keep = true;
                if (fds[i].revents) keep = read(*it);
                if (keep && now >= it->deadline) {
                    sendNow(it->sock, plainReply(408, "Request Timeout", "Request too slow"));
                    close(it->sock);
                    keep = false;
                }
                it = keep ? std::next(it) : arriving.erase(it);
            }
            for (auto it = closing.begin(); it != closing.end(); ++i) {
                bool done = now >= it->until;
                if (!done && fds[i].revents) {
                    char buffer[16 * 1024];
                    ssize_t n;
                    do n = ::recv(it->sock, buffer, sizeof(buffer), MSG_DONTWAIT);
                    while (n > 0 || (n < 0 && errno == EINTR));
                    done = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
                }
                if (done) close(it->sock);
                it = done ? closing.erase(it) : std::next(it);
            }
        }
        for (const Arriving& a : arriving) close(a.sock);
        for (const Closing& c : closing) close(c.sock);
    }

    BoundedHttpServer& m_server;
    HttpLimits m_limits;
    std::thread m_thread;
    std::unique_ptr<httplib::ThreadPool> m_workers;
    int m_wake = -1;

    std::mutex m_mutex;
    bool m_running = false;
    bool m_stopping = false;
    std::vector<int> m_incoming; // accepted, not yet taken up by the thread
    std::vector<int> m_lingering; // replied to, not yet taken up
    std::map<std::string, int> m_perClient; // open connections by client address
    std::map<int, std::string> m_clientOf;
    int m_open = 0;
};

namespace {

// The accepting thread gives each connection to the gatherer at once; the gatherer stops with
// the server.
class GathererQueue : public httplib::TaskQueue {
public:
    explicit GathererQueue(std::shared_ptr<BoundedHttpServer::Gatherer> gatherer) : m_gatherer(std::move(gatherer)) { }
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override { m_gatherer->Stop(); }

private:
    std::shared_ptr<BoundedHttpServer::Gatherer> m_gatherer;
};

} // namespace

BoundedHttpServer::BoundedHttpServer(const HttpLimits& limits)
    : m_limits(limits), m_gatherer(std::make_shared<Gatherer>(*this, limits))
{
    set_payload_max_length(limits.maxBodyBytes);
    set_keep_alive_max_count(1);
    new_task_queue = [this, gatherer = m_gatherer] {
        // Called as the server starts listening: the queue of connections not yet accepted is
        // made as long as the system allows (cpp-httplib asks for 5), so that a burst of clients
        // is not held up by the system dropping their first packets.
        if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, SOMAXCONN);
        gatherer->Start();
        return new GathererQueue(gatherer);
    };
}

BoundedHttpServer::~BoundedHttpServer() { m_gatherer->Stop(); }

bool BoundedHttpServer::process_and_close_socket(socket_t sock)
{
    m_gatherer->Add(sock);
    return true;
}

void BoundedHttpServer::Serve(int sock, const std::string& request)
{
    {
        ArrivedStream stream(sock, request, m_limits.idleTimeout);
        bool closed = false;
        process_request(stream, true, closed, nullptr);
    }
    ::shutdown(sock, SHUT_WR);
    m_gatherer->Linger(sock);
}

bool BoundedHttpServer::ReadBody(const httplib::ContentReader& reader, std::string* body, httplib::Response& res) const
{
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
    } else {
        res.status = 400;
        res.set_content("Request body incomplete", "text/plain");
    }
    return false;
}

} // namespace reviewserver
