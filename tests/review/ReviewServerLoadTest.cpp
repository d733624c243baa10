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

#include <atomic>
#include <chrono>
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
    explicit Connection(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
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
    ReviewServer server(limited());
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
