/*
 * Runs the HTTP client functions against a local HandoffServer and checks both ends of each
 * exchange: what the caller gets (file, bytes, false or EHttpError) and what the server recorded
 * as method, target and headers. The fixture gives every test its own server and an empty
 * temporary folder; a test picks the reply with setReply, calls the client and then reads the
 * recorded requests. The time-outs and the download limit belong to the whole process, so a test
 * that changes them first creates a guard that puts the earlier values back. The encoding tests
 * work on strings alone.
 */
#include "common/Http.h"
#include "support/HandoffServer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using testsupport::HandoffReply;
using testsupport::HandoffServer;

namespace {

// Restores the process-wide time-outs after a test changed them.
struct TimeoutGuard {
    // Read when the guard is constructed, so the guard has to be declared before the call to
    // SetHttpTimeouts. Declared after it, the guard would save the changed values and restore
    // those.
    THttpTimeouts saved = GetHttpTimeouts();
    ~TimeoutGuard() { SetHttpTimeouts(saved); }
};

// The "get-document" address of the test server filled with one relative path.
QString documentUrl(const HandoffServer& server, const QString& relativePath)
{
    QString url = server.callbackUrl("get-document");
    // The search text is literal. If the address no longer held this placeholder, replace would
    // change nothing and the request would go out with "{1}" as its path.
    url.replace("relativepath={1}", "relativepath=" + relativePath);
    return url;
}

// Each doubled back-slash is one in the path. The name has blanks and parentheses because these
// are what the encoders treat differently: a blank becomes "+", while "(" becomes "%28" in a POST
// and stays as it is in UrlExists.
const char kCoverPath[] = "0000\\m1\\us\\my cover (draft).pdf";

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // server that does not listen or lacks its document.
        ASSERT_TRUE(server.isListening());
        // This is kCoverPath with forward slashes, below a folder named like the ectdNum in the
        // request address. The two spellings have to change together, or the downloads find no
        // document.
        ASSERT_TRUE(
            testsupport::WriteFile(server.siteFolder() + "/123456/0000/m1/us/my cover (draft).pdf", "%PDF-cover"));
    }
    HandoffServer server;
    QTemporaryDir dir;
};

} // namespace

// Here a back-slash is encoded too, as "%5C", while EncodeRequestURL leaves it alone in the same
// path. The two functions are therefore not interchangeable.
TEST(HttpEncoding, EncodeRelativePathKeepsOnlyUnreservedBytes)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"AZaz09.-_*'", "AZaz09.-_*'"},
        {"my cover (draft).pdf", "my+cover+%28draft%29.pdf"},
        {"0000\\m1\\a.pdf", "0000%5Cm1%5Ca.pdf"},
        {"!$@/:%&=?#+", "%21%24%40%2F%3A%25%26%3D%3F%23%2B"},
        {"\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9"}, // é: two UTF-8 bytes, upper-case hex
        {"\xE6\x97\xA5\xE6\x9C\xAC", "%E6%97%A5%E6%9C%AC"}, // three bytes each
        {"", ""},
    };
    for (const Case& c : cases) {
        // The literals hold raw UTF-8 bytes. "\xC3\xA9" becomes one character here and has to come
        // out as two escapes, "%C3%A9".
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(EncodeRelativePath(text), QString::fromUtf8(c.expected)) << c.text;
        // Decoding can undo the encoding because a blank goes out as "+" and a real plus sign as
        // "%2B"; if both became "+", the case with "#+" would come back with a blank.
        EXPECT_EQ(DecodeURLText(EncodeRelativePath(text)), text) << "round trip of " << c.text;
    }
}

TEST(HttpEncoding, EncodeRequestURL)
{
    struct Case {
        const char* url;
        const char* expected;
    };
    const Case cases[] = {
        // The relative path: blanks "+", parentheses encoded, back-slashes as they are.
        {"http://h/doc?x=1&relativepath=0000\\m1\\my cover (draft).pdf",
         "http://h/doc?x=1&relativepath=0000\\m1\\my+cover+%28draft%29.pdf"},
        // The key in any case; a final "}" stays outside the encoding.
        {"http://h/doc?RelativePath=0001\\a b.pdf}", "http://h/doc?RelativePath=0001\\a+b.pdf}"},
        // Other blanks of the address become "%20"; without the key nothing else changes.
        {"http://h/my doc?q=a b&c=(1)", "http://h/my%20doc?q=a%20b&c=(1)"},
        {"http://h/my dir/doc?relativepath=a b", "http://h/my%20dir/doc?relativepath=a+b"},
        // The same text elsewhere in the address is left alone: only the path after the key.
        {"http://h/a b/doc?relativepath=a b", "http://h/a%20b/doc?relativepath=a+b"},
        {"http://127.0.0.1:8080/doc?relativepath=1", "http://127.0.0.1:8080/doc?relativepath=1"},
        {"http://h/doc?relativepath=", "http://h/doc?relativepath="},
        {"http://h/doc?relativepath=\xC3\xA9.pdf", "http://h/doc?relativepath=%C3%A9.pdf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeRequestURL(QString::fromUtf8(c.url)), QString::fromUtf8(c.expected)) << c.url;
}

// The target is compared as the server received it. A client library that tidied the address, by
// turning "\" into "/" or "%5C", would break this test although the document might still arrive.
TEST_F(HttpTest, PostToFileSendsTheRelativePathWithBackSlashesOnTheRequestLine)
{
    const QString target = dir.filePath("cover.pdf");
    ASSERT_TRUE(HttpPostToFile(documentUrl(server, kCoverPath), target));
    EXPECT_EQ(testsupport::ReadFile(target), "%PDF-cover");

    const auto requests = server.requestsTo("get-document");
    // Stops the test here when nothing was recorded, because requests[0] on an empty list is out
    // of range.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target,
              "/dfs/get-document;jsessionid=A1B2C3D4E5?path=%2F123456||&ectdNum=123456"
              "&relativepath=0000\\m1\\us\\my+cover+%28draft%29.pdf");
    EXPECT_EQ(requests[0].header("Content-Length"), "0") << "an empty body";
    // Hidden files are listed as well, so that a leftover partial file whose name starts with a
    // dot is noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"cover.pdf"})
        << "no temporary file left";
}

// An empty body is reported by the return value false, not by an exception. The first pass shows
// that no empty file is made, the second that an older file at the target is removed.
TEST_F(HttpTest, EmptyReplyLeavesNoFileAlsoWhenOneExisted)
{
    server.setReply("get-document", HandoffReply::EmptyBody);
    for (const bool existed : {false, true}) {
        const QString target = dir.filePath("cover.pdf");
        if (existed) {
            ASSERT_TRUE(testsupport::WriteFile(target, "old content"));
        }
        EXPECT_FALSE(HttpPostToFile(documentUrl(server, kCoverPath), target));
        EXPECT_FALSE(QFileInfo::exists(target)) << "existed before: " << existed;
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    // Empty is no error for a reply into memory.
    EXPECT_TRUE(HttpPostToStream(documentUrl(server, kCoverPath)).isEmpty());
}

// An error status treats an older file the other way round from an empty reply: the old content
// has to survive, since the request failed and gave no answer about the document.
TEST_F(HttpTest, ErrorStatusReachesTheCallerAndKeepsAnExistingFile)
{
    server.setReply("get-document", HandoffReply::Http500);
    const QString target = dir.filePath("cover.pdf");
    ASSERT_TRUE(testsupport::WriteFile(target, "old content"));
    try {
        HttpPostToFile(documentUrl(server, kCoverPath), target);
        // Reached only when the call returned. FAIL records the failure and returns from the test,
        // and the catch below does not hide it.
        FAIL() << "no error reached the caller";
    } catch (const EHttpError& e) {
        EXPECT_EQ(e.StatusCode(), 500);
        EXPECT_TRUE(e.Message().contains("500")) << e.what();
    }
    EXPECT_EQ(testsupport::ReadFile(target), "old content");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"cover.pdf"});
    EXPECT_THROW(HttpPostToStream(documentUrl(server, kCoverPath)), EHttpError);
    // The same reply that makes the two POST functions throw is just a false here: UrlExists turns
    // the failure into its answer.
    EXPECT_FALSE(UrlExists(documentUrl(server, kCoverPath)));

    // A missing document is an error status too.
    server.setReply("get-document", HandoffReply::Normal);
    EXPECT_THROW(HttpPostToStream(documentUrl(server, "0000\\missing.pdf")), EHttpError);
}

TEST_F(HttpTest, SlowReplyEndsAtTheConfiguredTimeout)
{
    // Created before the change, so the defaults come back even if an assertion ends the test
    // early. DefaultTimeouts relies on that when it runs later in the same process.
    TimeoutGuard guard;
    SetHttpTimeouts({2000, 300, 300});
    server.setReply("get-document", HandoffReply::Delay, 60000);
    const QString target = dir.filePath("cover.pdf");
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(HttpPostToFile(documentUrl(server, kCoverPath), target), EHttpError);
    EXPECT_THROW(HttpPostToStream(documentUrl(server, kCoverPath)), EHttpError);
    EXPECT_FALSE(UrlExists(documentUrl(server, kCoverPath)));
    // Three time-outs take about 0.9 s. The bound of 20 s leaves room for a slow machine and is
    // still far below a single wait of 60 s.
    EXPECT_LT(timer.elapsed(), 20000) << "three requests of 300 ms each, none waiting for the server's 60 s";
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(HttpTest, DefaultTimeouts)
{
    const THttpTimeouts t = GetHttpTimeouts();
    EXPECT_EQ(t.ConnectMs, 10000);
    EXPECT_EQ(t.DownloadTotalMs, 120000);
    EXPECT_EQ(t.OtherTotalMs, 30000);
}

// Unlike the POST functions, UrlExists leaves parentheses alone and replaces blanks only: "%20"
// before the question mark and "+" after it.
TEST_F(HttpTest, UrlExistsSendsHeadAndEscapesBlanksAroundTheQuestionMark)
{
    // A blank after "?" becomes "+", which the server reads as a blank again.
    EXPECT_TRUE(UrlExists(documentUrl(server, "0000\\m1\\us\\my cover (draft).pdf")));
    EXPECT_FALSE(UrlExists(documentUrl(server, "0000\\m1\\us\\missing.pdf")));
    EXPECT_FALSE(UrlExists(server.baseUrl() + "/dfs/my page?a b"));

    const auto requests = server.requests();
    // One request for each of the three calls. This also fixes the order, so requests[0] belongs
    // to the first address and requests[2] to the one with blanks on both sides of "?".
    ASSERT_EQ(requests.size(), 3);
    for (const auto& r : requests) EXPECT_EQ(r.method, "HEAD");
    EXPECT_TRUE(requests[0].target.endsWith("&relativepath=0000\\m1\\us\\my+cover+(draft).pdf"))
        << requests[0].target.toStdString() << ": only blanks are escaped";
    EXPECT_EQ(requests[2].target, "/dfs/my%20page?a+b");

    // Nothing listens there any more.
    int freePort = 0;
    {
        // The inner server gives up its port at the end of the block. Using a port that was really
        // assigned avoids a fixed number on which some other program might listen.
        HandoffServer other;
        freePort = other.port();
    }
    EXPECT_FALSE(UrlExists(QStringLiteral("http://127.0.0.1:%1/x").arg(freePort)));
}

// The session id travels twice, in the address and in the cookie header. The header lines go out
// as given, with the final semicolon kept, so what SessionCookieHeaderLines builds is what the
// server sees.
TEST_F(HttpTest, KeepAliveGetCarriesTheSessionCookieAsWritten)
{
    const QStringList headers = SessionCookieHeaderLines("A1B2C3D4E5");
    EXPECT_EQ(headers,
              (QStringList{"Content-Type: application/x-www-form-urlencoded", "Cookie:JSESSIONID=A1B2C3D4E5;"}));
    EXPECT_EQ(HttpGet(server.callbackUrl("keep-alive"), headers), "OK");

    const auto requests = server.requestsTo("keep-alive");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/dfs/keep-alive;jsessionid=A1B2C3D4E5");
    EXPECT_EQ(requests[0].header("Cookie"), "JSESSIONID=A1B2C3D4E5;");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");

    server.setReply("keep-alive", HandoffReply::Http500);
    EXPECT_THROW(HttpGet(server.callbackUrl("keep-alive"), headers), EHttpError);
}

TEST_F(HttpTest, HttpsInAnyCaseUsesTls)
{
    // The test server speaks plain HTTP: a TLS client fails its handshake before any request.
    QString url = documentUrl(server, kCoverPath);
    for (const QString scheme : {"https://", "HTTPS://"}) {
        const QString tlsUrl = QString(url).replace("http://", scheme);
        EXPECT_THROW(HttpPostToStream(tlsUrl), EHttpError) << tlsUrl.toStdString();
        EXPECT_FALSE(UrlExists(tlsUrl));
    }
    // Has to come before the next line, which does send a request. An empty list shows that the
    // client did not fall back to plain HTTP after the failed handshake.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(HttpPostToStream(QString(url).replace("http://", "HTTP://")), "%PDF-cover") << "plain http in any case";
}

// Eight threads make five rounds each, which gives 40 good rounds. Each round sends two requests,
// one to a file and one into memory, so the server has to count exactly 80.
TEST_F(HttpTest, CallsFromManyThreadsShareNothing)
{
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop changes it while the threads
        // run. The rest may be captured by reference, as all threads are joined before those
        // variables go away.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                // An exception that leaves a thread function ends the whole program. A caught one
                // only leaves the counter below 40, and the test then fails in the normal way.
                try {
                    // Thread and round number make each target unique, so no two downloads write
                    // to the same file.
                    const QString file = dir.filePath(QStringLiteral("t%1-%2.pdf").arg(t).arg(i));
                    if (HttpPostToFile(documentUrl(server, kCoverPath), file)
                        && testsupport::ReadFile(file) == "%PDF-cover"
                        && HttpPostToStream(server.messageUrl()).contains("callbackfunctions"))
                        ++good;
                } catch (const EHttpError&) { }
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(good, 40);
    EXPECT_EQ(server.requests().size(), 80);
}

namespace {

// Restores the process-wide download limit after a test changed it.
struct LimitGuard {
    // Taken at construction, so this guard too must stand before the first change of the limit.
    qint64 saved = GetHttpDownloadLimit();
    ~LimitGuard() { SetHttpDownloadLimit(saved); }
};

// The kind of error a download ends with; -1 when it succeeds.
int FailureKind(const std::function<void()>& download)
{
    // Only EHttpError is turned into a number; other exceptions go on to gtest and fail the test.
    // The result of the download is not seen here, so a HttpPostToFile that returns false still
    // counts as -1.
    try {
        download();
    } catch (const EHttpError& e) {
        return e.ErrorKind();
    }
    return -1;
}

} // namespace

TEST_F(HttpTest, ADownloadPastTheLimitIsRefusedAndLeavesNothing)
{
    LimitGuard guard;
    // Checked before the limit is lowered. It also shows that no earlier test in the process left
    // its own limit behind.
    EXPECT_EQ(GetHttpDownloadLimit(), kDefaultHttpDownloadLimit);
    // The first factor makes the product 64 bits wide. 2 GiB is 2147483648, one more than a 32-bit
    // int can hold.
    EXPECT_EQ(kDefaultHttpDownloadLimit, qint64(2) * 1024 * 1024 * 1024);
    // 102400 bytes: far above the ten bytes of "%PDF-cover", far below the two large replies.
    SetHttpDownloadLimit(100 * 1024);
    const QString earlier = dir.filePath("earlier.pdf");
    ASSERT_TRUE(testsupport::WriteFile(earlier, "%PDF-earlier"));
    struct Case {
        const char* name;
        HandoffReply reply;
        QString file;
        int kind; // -1: the download succeeds
    };
    // The cases share one folder, and the listing after the loop depends on that. The first two
    // refused downloads use new names that must not appear, the third aims at the earlier file,
    // and only the last one adds a file.
    const Case cases[] = {
        {"a body that never ends", HandoffReply::Endless, dir.filePath("endless.pdf"), EHttpError::TooLarge},
        {"a body announced as 1 GiB", HandoffReply::Large, dir.filePath("large.pdf"), EHttpError::TooLarge},
        {"over the limit onto an earlier file", HandoffReply::Endless, earlier, EHttpError::TooLarge},
        {"a small document", HandoffReply::Normal, dir.filePath("cover.pdf"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply("get-document", c.reply);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(FailureKind([&] { HttpPostToFile(documentUrl(server, kCoverPath), c.file); }), c.kind);
        EXPECT_LT(clock.elapsed(), 5000);
    }
    // The earlier file is as it was; of the refused downloads nothing is left, not even in part.
    EXPECT_EQ(testsupport::ListFilesRecursive(dir.path()), (QStringList{"cover.pdf", "earlier.pdf"}));
    EXPECT_EQ(testsupport::ReadFile(earlier), "%PDF-earlier");
    // Reading the announced 1 GiB to its end would go far past 64 MiB. The margin above 100 KiB
    // allows for data the server had already handed to the network.
    EXPECT_LT(server.bytesSent(), qint64(64) * 1024 * 1024) << "the transfers ended at the limit";
    // Below 1 byte the limit is 1 byte.
    SetHttpDownloadLimit(0);
    EXPECT_EQ(GetHttpDownloadLimit(), 1);
}

// A transfer given a stop flag that is never set ends as one without: done, refused past the
// limit or at the time-out, each told as such and not as stopped.
TEST_F(HttpTest, AStopFlagLeftClearChangesNothing)
{
    TimeoutGuard timeouts;
    LimitGuard limit;
    // Long enough for a small document on a machine whose cores are all busy; the silent server
    // still fails well before its 60 s.
    SetHttpTimeouts({5000, 3000, 3000});
    SetHttpDownloadLimit(100 * 1024);
    struct Case {
        const char* name;
        HandoffReply reply;
        int kind; // -1: the transfer succeeds
    };
    const Case cases[] = {
        {"a small document", HandoffReply::Normal, -1},
        {"a body past the limit", HandoffReply::Endless, EHttpError::TooLarge},
        {"a server that says nothing", HandoffReply::Delay, EHttpError::Failed},
    };
    // A const flag can be passed, so the client can only read it through the pointer it gets.
    const std::atomic<bool> never{false};
    const QString file = dir.filePath("cover.pdf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply("get-document", c.reply, 60000);
        // The inner EXPECT_TRUE is evaluated only when the call returns. When it throws, the check
        // is skipped and the kind of error is compared instead.
        EXPECT_EQ(FailureKind([&] { EXPECT_TRUE(HttpPostToFile(documentUrl(server, kCoverPath), file, &never)); }),
                  c.kind);
        EXPECT_EQ(QFileInfo::exists(file), c.kind == -1);
        QByteArray body;
        EXPECT_EQ(FailureKind([&] { body = HttpPostToStream(documentUrl(server, kCoverPath), 100 * 1024, &never); }),
                  c.kind);
        if (c.kind == -1) {
            EXPECT_EQ(body, "%PDF-cover");
        }
        // A failed download keeps an existing file, so a file left from this case would make the
        // existence check of the next failing case go wrong.
        QFile::remove(file);
    }
}

TEST_F(HttpTest, ProgressIsReportedAndTheStopFlagEndsATransferPromptly)
{
    // A body that never ends: stopped from the progress report once 1 MiB has come.
    server.setReply("get-document", HandoffReply::Endless);
    std::atomic<bool> stop{false};
    QList<qint64> seen;
    THttpTransfer transfer;
    transfer.Stop = &stop;
    // The flag is raised from inside the report, at the first count above 1048576 bytes. The
    // transfer therefore has to look at the flag again after reporting, or the endless body would
    // run on to some other end.
    transfer.Progress = [&](qint64 received, qint64) {
        seen << received;
        if (received > 1024 * 1024) stop = true;
    };
    const QString file = dir.filePath("endless.pdf");
    EXPECT_EQ(FailureKind([&] { HttpPostToFile(documentUrl(server, kCoverPath), file, transfer); }),
              EHttpError::Stopped);
    ASSERT_FALSE(seen.isEmpty());
    // Equal neighbours are allowed: a report may repeat a count, but a count must not go back.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.last(), 1024 * 1024);
    EXPECT_TRUE(testsupport::ListFilesRecursive(dir.path()).isEmpty());

    // A server that says nothing: the flag, set from another thread, ends the wait at once.
    TimeoutGuard timeouts;
    // The 30 s time-out lies far beyond the 300 ms after which the flag is set, so the bound of 20
    // s below tells the two ends apart.
    SetHttpTimeouts({2000, 30000, 30000});
    server.setReply("get-document", HandoffReply::Delay, 60000);
    server.setReply("keep-alive", HandoffReply::Delay, 60000);
    for (const bool get : {false, true}) {
        SCOPED_TRACE(get ? "GET" : "POST to a file");
        // Each pass needs its own flag, because the one from the pass before is already set and
        // would stop the transfer at its start.
        std::atomic<bool> later{false};
        std::thread stopper([&later] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            later = true;
        });
        QElapsedTimer clock;
        clock.start();
        const int kind = FailureKind([&] {
            if (get)
                HttpGet(server.callbackUrl("keep-alive"), {}, &later);
            else
                HttpPostToFile(documentUrl(server, kCoverPath), file, &later);
        });
        // Joined before the checks and before the flag goes away. Destroying a thread that was not
        // joined would end the program.
        stopper.join();
        EXPECT_EQ(kind, EHttpError::Stopped);
        EXPECT_LT(clock.elapsed(), 20000) << "the flag ended the wait, not the 30 s time-out";
    }
    EXPECT_FALSE(QFileInfo::exists(file));
}
