// The review server under clients that send too much or too slowly: capped bodies (chunked ones
// too), a bounded request log, and header and body deadlines that give the workers back.

#include "ReviewServer.h"
#include "review/TesselInterface.h"
#include "review/XmlModule.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using reviewserver::ReviewServer;
using namespace std::chrono_literals;

namespace {

// A plain TCP connection to the server.
class Connection {
public:
    // From `from` (a loopback address: all of 127.0.0.0/8 is this machine's), or from 127.0.0.1.
    explicit Connection(int port, const char* from = nullptr)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (from) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            ::inet_pton(AF_INET, from, &local.sin_addr);
            if (::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
                ::close(m_fd);
                m_fd = -1;
                return;
            }
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Connection()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }
    // False once the server has closed the connection.
    bool send(const std::string& bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += size_t(n);
        }
        return true;
    }
    // What the server sends until it closes, or until `wait` passes without a byte.
    std::string receive(std::chrono::milliseconds wait)
    {
        std::string out;
        char buffer[4096];
        for (;;) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, int(wait.count())) <= 0) return out;
            const ssize_t n = ::recv(m_fd, buffer, sizeof(buffer), 0);
            if (n <= 0) {
                m_closed = true;
                return out;
            }
            out.append(buffer, size_t(n));
        }
    }
    bool closedByServer() const { return m_closed; }
    // True while the server has neither answered nor closed the connection.
    bool waiting()
    {
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
    }

private:
    int m_fd = -1;
    bool m_closed = false;
};

std::string soapTest()
{
    return "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><ns:test "
           "xmlns:ns=\"http://ws.tessel.talvera.com/\"/></soap:Body></soap:Envelope>";
}

std::string post(const std::string& body)
{
    return "POST /Tessel/AnnotationWS HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\nSOAPAction: \"\"\r\n"
           "Content-Length: "
        + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string statusLine(const std::string& reply) { return reply.substr(0, reply.find("\r\n")); }

reviewserver::ReviewServerOptions limited()
{
    reviewserver::ReviewServerOptions o;
    o.limits.maxBodyBytes = 1024 * 1024;
    o.limits.headerTimeout = 1000ms;
    o.limits.bodyTimeout = 1000ms;
    o.limits.idleTimeout = 1000ms;
    o.limits.workers = 2;
    return o;
}

} // namespace

TEST(ReviewServerLoad, BodiesOverTheCapAreRefusedChunkedOrNot)
{
    // The bodies are refused for their size, never for coming slowly (on a busy machine the
    // megabytes can take more than the short time-outs of the other cases).
    reviewserver::ReviewServerOptions options = limited();
    options.limits.headerTimeout = 30000ms;
    options.limits.bodyTimeout = 30000ms;
    options.limits.idleTimeout = 30000ms;
    ReviewServer server(options);
    ASSERT_TRUE(server.start());
    const std::string big(3 * 1024 * 1024, 'x');
    {
        Connection c(server.port());
        ASSERT_TRUE(c.ok());
        c.send("POST /Tessel/AnnotationWS HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(big.size())
               + "\r\n\r\n");
        c.send(big);
        EXPECT_EQ(statusLine(c.receive(5000ms)), "HTTP/1.1 413 Payload Too Large");
    }
    {
        // Chunk by chunk, 64 KiB each, past the cap.
        Connection c(server.port());
        ASSERT_TRUE(c.ok());
        std::string chunked = "POST /Tessel/AnnotationWS HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
        const std::string chunk(64 * 1024, 'y');
        for (int i = 0; i < 20; ++i) chunked += "10000\r\n" + chunk + "\r\n";
        c.send(chunked + "0\r\n\r\n");
        const std::string reply = c.receive(5000ms);
        EXPECT_EQ(statusLine(reply), "HTTP/1.1 413 Payload Too Large") << reply.substr(0, 200);
    }
    // Nothing of them was kept beyond a summary, and the server still answers.
    for (const reviewserver::ReviewRequest& r : server.requests()) {
        EXPECT_LE(r.body.size(), reviewserver::kLoggedTextLimit);
        EXPECT_EQ(r.status, 413);
    }
    Connection c(server.port());
    ASSERT_TRUE(c.send(post(soapTest())));
    EXPECT_EQ(statusLine(c.receive(5000ms)), "HTTP/1.1 200 OK");
}

TEST(ReviewServerLoad, TheRequestLogKeepsBoundedSummaries)
{
    reviewserver::ReviewServerOptions o;
    ReviewServer server(o);
    ASSERT_TRUE(server.start());
    // A request whose text is longer than the log keeps: the whole is read, a part is kept.
    const std::string padding(200 * 1024, ' ');
    const std::string body = soapTest().insert(soapTest().find("<soap:Body>"), padding);
    {
        Connection c(server.port());
        ASSERT_TRUE(c.send(post(body)));
        EXPECT_EQ(statusLine(c.receive(5000ms)), "HTTP/1.1 200 OK");
    }
    ASSERT_EQ(server.requests().size(), 1);
    const reviewserver::ReviewRequest first = server.requests()[0];
    EXPECT_EQ(first.bodySize, qint64(body.size()));
    EXPECT_EQ(first.body.size(), reviewserver::kLoggedTextLimit);
    EXPECT_EQ(first.operation, QStringLiteral("test"));
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.summary(), QStringLiteral("POST /Tessel/AnnotationWS test -> 200 (%1 bytes)").arg(body.size()));

    // The log keeps the last requests only.
    TTesselInterface ws;
    ws.SetServiceURL(server.serviceUrl());
    for (int i = 0; i < reviewserver::kLoggedRequestLimit + 20; ++i) ws.DoTest();
    const QList<reviewserver::ReviewRequest> kept = server.requests();
    ASSERT_EQ(kept.size(), reviewserver::kLoggedRequestLimit);
    EXPECT_EQ(kept.last().serial, reviewserver::kLoggedRequestLimit + 21);
    EXPECT_EQ(kept.first().serial, 22);
}

TEST(ReviewServerLoad, SlowClientsAreCutOffAndTheWorkersServeOthers)
{
    ReviewServer server(limited());
    ASSERT_TRUE(server.start());
    // More clients than workers, each sending a header line now and then and never ending.
    std::atomic<bool> stop{false};
    std::atomic<int> cut{0};
    std::vector<std::thread> slow;
    for (int i = 0; i < 6; ++i)
        slow.emplace_back([&, i] {
            Connection c(server.port());
            bool open = c.ok() && c.send("POST /Tessel/AnnotationWS HTTP/1.1\r\n");
            for (int line = 0; open && !stop && line < 100; ++line) {
                std::this_thread::sleep_for(200ms);
                open = c.send("X-Slow-" + std::to_string(i) + ": " + std::to_string(line) + "\r\n");
                c.receive(1ms);
                open = open && !c.closedByServer();
            }
            if (!open) ++cut;
        });
    std::this_thread::sleep_for(300ms);
    // A client that sends its request whole is answered while they go on.
    {
        Connection c(server.port());
        ASSERT_TRUE(c.send(post(soapTest())));
        EXPECT_EQ(statusLine(c.receive(10000ms)), "HTTP/1.1 200 OK");
    }
    // A body that comes too slowly is cut off as well.
    {
        Connection c(server.port());
        ASSERT_TRUE(c.send("POST /Tessel/AnnotationWS HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n"));
        std::string reply;
        for (int i = 0; i < 100 && reply.empty() && !c.closedByServer(); ++i) {
            std::this_thread::sleep_for(100ms);
            if (!c.send("x")) break;
            reply += c.receive(1ms);
        }
        reply += c.receive(5000ms);
        EXPECT_EQ(statusLine(reply), "HTTP/1.1 408 Request Timeout");
        EXPECT_TRUE(c.closedByServer());
    }
    for (std::thread& t : slow) t.join();
    stop = true;
    EXPECT_EQ(cut.load(), 6) << "every slow client was cut off";
}

// A client that sent its request whole while every worker was busy is served when a worker is
// free, even if that is after its header deadline: only a client still sending is cut off.
TEST(ReviewServerLoad, ARequestThatWaitedForAWorkerIsServed)
{
    reviewserver::ReviewServerOptions o = limited();
    o.limits.workers = 1;
    o.limits.headerTimeout = 400ms;
    o.limits.bodyTimeout = 1500ms;
    ReviewServer server(o);
    ASSERT_TRUE(server.start());
    // The only worker waits for a body that never comes, well past the next client's deadline.
    Connection holder(server.port());
    ASSERT_TRUE(holder.send("POST /Tessel/AnnotationWS HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n"));
    std::this_thread::sleep_for(100ms);
    Connection waiting(server.port());
    ASSERT_TRUE(waiting.send(post(soapTest())));
    EXPECT_EQ(statusLine(waiting.receive(10000ms)), "HTTP/1.1 200 OK");
    EXPECT_EQ(statusLine(holder.receive(5000ms)), "HTTP/1.1 408 Request Timeout");
}

namespace {

// Where the slow clients of a row come from.
struct SlowClientsCase {
    const char* name;
    bool oneAddressEach; // each client from an address of its own, else all from one address per kind
};
void PrintTo(const SlowClientsCase& c, std::ostream* os) { *os << c.name; }
class SlowClients : public ::testing::TestWithParam<SlowClientsCase> { };

} // namespace

// Fifty clients that send their headers and then a body byte now and then, and fifty that send a
// header line and no more, hold no worker: a normal call (from 127.0.0.1) is answered while they
// all still wait for their deadline. Those beyond the limit of one address are refused at once.
TEST_P(SlowClients, HoldNoWorkerAndANormalCallIsAnswered)
{
    const SlowClientsCase& c = GetParam();
    reviewserver::ReviewServerOptions o; // the shipped limits: 32 workers, 10 s deadlines
    ReviewServer server(o);
    ASSERT_TRUE(server.start());
    constexpr int kEach = 50;
    std::vector<std::unique_ptr<Connection>> slowBody, slowHeaders;
    int refused = 0;
    for (int i = 0; i < 2 * kEach; ++i) {
        const bool body = i < kEach;
        const std::string from = c.oneAddressEach ? "127.0.0." + std::to_string(10 + i)
            : body                                ? "127.0.0.2"
                                                  : "127.0.0.3";
        auto conn = std::make_unique<Connection>(server.port(), from.c_str());
        ASSERT_TRUE(conn->ok()) << from;
        ASSERT_TRUE(conn->send(body ? "POST /Tessel/AnnotationWS HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n<"
                                    : "POST /Tessel/AnnotationWS HTTP/1.1\r\nHost: x\r\n"));
        (body ? slowBody : slowHeaders).push_back(std::move(conn));
    }
    // A client beyond its address's limit is told so at once; the others are held.
    const int perClient = o.limits.connectionsPerClient;
    for (auto* list : {&slowBody, &slowHeaders})
        for (size_t i = 0; i < list->size(); ++i) {
            Connection& conn = *(*list)[i];
            if (!c.oneAddressEach && int(i) >= perClient) {
                EXPECT_EQ(statusLine(conn.receive(5000ms)), "HTTP/1.1 503 Service Unavailable");
                ++refused;
            }
        }
    EXPECT_EQ(refused, c.oneAddressEach ? 0 : 2 * (kEach - perClient));
    // A body byte more from each slow body.
    for (auto& conn : slowBody) conn->send("x");

    QElapsedTimer clock;
    clock.start();
    TTesselInterface ws;
    ws.SetServiceURL(server.serviceUrl());
    const QList<TUserNameItem> users = ws.GetAllUserNames();
    const qint64 answeredAfter = clock.elapsed();
    EXPECT_EQ(users.size(), reviewserver::DefaultReviewUsers().size());
    // Not served after the slow ones: they still wait, all of them, and their deadline is far.
    int stillWaiting = 0;
    for (auto* list : {&slowBody, &slowHeaders})
        for (auto& conn : *list) stillWaiting += conn->waiting();
    EXPECT_EQ(stillWaiting, 2 * kEach - refused);
    EXPECT_LT(answeredAfter, 8000) << "the call waited for the slow clients' deadline";

    // At their deadline they are cut off.
    for (auto* list : {&slowBody, &slowHeaders})
        for (size_t i = 0; i < list->size(); ++i)
            if (c.oneAddressEach || int(i) < perClient) {
                EXPECT_EQ(statusLine((*list)[i]->receive(30000ms)), "HTTP/1.1 408 Request Timeout");
            }
}

INSTANTIATE_TEST_SUITE_P(Table, SlowClients,
                         ::testing::Values(SlowClientsCase{"FromOneAddressPerKind", false},
                                           SlowClientsCase{"EachFromAnAddressOfItsOwn", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A request with neither a length nor chunks has an empty body: it is answered at once, not when
// the body deadline has passed.
TEST(ReviewServerLoad, APostWithoutLengthHasAnEmptyBody)
{
    reviewserver::ReviewServerOptions o;
    o.limits.headerTimeout = 60000ms;
    o.limits.bodyTimeout = 60000ms;
    ReviewServer server(o);
    ASSERT_TRUE(server.start());
    Connection c(server.port());
    ASSERT_TRUE(c.send("POST /Tessel/UserService?command=get_all_users HTTP/1.1\r\nHost: x\r\n\r\n"));
    const std::string reply = c.receive(20000ms);
    EXPECT_EQ(statusLine(reply), "HTTP/1.1 200 OK");
    EXPECT_NE(reply.find("reviewer"), std::string::npos) << reply;
    ASSERT_FALSE(server.requests().isEmpty());
    EXPECT_EQ(server.requests().last().bodySize, 0);
}

// ---------------------------------------------------------------------------------------------
// Attribute floods from a peer: the parser compares each attribute of an element with every one
// before it, so an element of 50,000 costs seconds; such a message is refused before it is parsed.

namespace {

std::string attributeFlood(int n)
{
    std::string a;
    for (int i = 0; i < n; ++i) a += " a" + std::to_string(i) + "=\"x\"";
    return a;
}

// A server of one reply on 127.0.0.1: whatever comes, it answers `reply` (a whole HTTP reply).
class OneReplyServer {
public:
    explicit OneReplyServer(std::string reply) : m_reply(std::move(reply))
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(a);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        ::listen(m_fd, 4);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] {
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0) return;
            std::string request;
            char buffer[4096];
            // The headers, then as much body as they announce.
            for (;;) {
                pollfd p{c, POLLIN, 0};
                if (::poll(&p, 1, 5000) <= 0) break;
                const ssize_t n = ::recv(c, buffer, sizeof(buffer), 0);
                if (n <= 0) break;
                request.append(buffer, size_t(n));
                const size_t end = request.find("\r\n\r\n");
                if (end == std::string::npos) continue;
                const size_t at = request.find("Content-Length: ");
                const size_t length = at == std::string::npos ? 0 : std::stoul(request.substr(at + 16));
                if (request.size() >= end + 4 + length) break;
            }
            ::send(c, m_reply.data(), m_reply.size(), MSG_NOSIGNAL);
            ::shutdown(c, SHUT_WR);
            ::close(c);
        });
    }
    ~OneReplyServer()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        if (m_thread.joinable()) m_thread.join();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/Tessel/AnnotationWS").arg(m_port); }

private:
    std::string m_reply;
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
};

} // namespace

TEST(ReviewServerFloods, ARequestWithAnAttributeFloodGetsASoapFault)
{
    ReviewServer server;
    ASSERT_TRUE(server.start());
    std::string envelope = soapTest();
    envelope.insert(envelope.find("<soap:Body") + 10, attributeFlood(50000));
    Connection c(server.port());
    ASSERT_TRUE(c.send(post(envelope)));
    const std::string reply = c.receive(20000ms);
    EXPECT_EQ(statusLine(reply), "HTTP/1.1 500 Internal Server Error");
    EXPECT_NE(reply.find("Fault"), std::string::npos) << reply.substr(0, 300);
    EXPECT_NE(reply.find("more than 256 attributes"), std::string::npos) << reply.substr(0, 600);
    // The server goes on answering.
    TTesselInterface ws;
    ws.SetServiceURL(server.serviceUrl());
    EXPECT_EQ(ws.GetAllUserNames().size(), reviewserver::DefaultReviewUsers().size());
}

TEST(ReviewServerFloods, AReplyWithAnAttributeFloodFailsTheCall)
{
    const TAnnotatedObject key = [] {
        TAnnotatedObject k;
        k.objectType = QStringLiteral("Leaf");
        k.ectdNum = QStringLiteral("123456");
        return k;
    }();
    const auto failure = [&key](const QString& url) {
        TTesselInterface ws;
        ws.SetServiceURL(url);
        try {
            ws.QueryNotes(key);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what()).isEmpty() ? QStringLiteral("(no text)") : QString::fromUtf8(e.what());
        }
        return QString();
    };
    // The reply's envelope.
    {
        std::string envelope = "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body"
            + attributeFlood(50000) + "><ns:getNotesByQueryWSResponse xmlns:ns=\"http://ws.tessel.talvera.com/\">"
            + "<return>&lt;notes/&gt;</return></ns:getNotesByQueryWSResponse></soap:Body></soap:Envelope>";
        OneReplyServer peer("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: "
                            + std::to_string(envelope.size()) + "\r\nConnection: close\r\n\r\n" + envelope);
        const QString why = failure(peer.url());
        EXPECT_TRUE(why.contains("more than 256 attributes")) << why.toStdString();
    }
    // The result the envelope carries.
    {
        ReviewServer server;
        ASSERT_TRUE(server.start());
        server.setReply(QStringLiteral("getNotesByQueryWS"),
                        QStringLiteral("<notes%1/>").arg(QString::fromStdString(attributeFlood(50000))));
        const QString why = failure(server.serviceUrl());
        EXPECT_TRUE(why.contains("more than 256 attributes")) << why.toStdString();
    }
}
