// What a submission's HTML document may do in its web tab: no request reaches the network, and
// script cannot read local files, inside or outside the application.

#include "web/UFrameWebBrowser.h"
#include "support/TestSupport.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>
#include <gtest/gtest.h>

// The page tests itself and reports through its title. The two synchronous reads fill `r` before
// the fetch can settle, and the fetch's `finally` then sets a title such as "done outside:blocked
// sibling:blocked net:blocked".
TEST(WebFrameIsolation, DocumentReachesNoNetworkAndReadsNoLocalFile)
{
    QTcpServer server;
    // Port 0 lets the system pick a free port, so the server must be listening before `base` asks
    // for its number.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    int connections = 0;
    // The slot runs only while an event loop turns, which here means during the waits further
    // down.
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        ++connections;
        while (QTcpSocket* s = server.nextPendingConnection()) s->close();
    });
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());

    QTemporaryDir tmp;
    const QString secret = tmp.filePath("outside/secret.txt");
    const QString sibling = tmp.filePath("app/0000/m1/sibling.txt");
    ASSERT_TRUE(testsupport::WriteFile(secret, "SECRET"));
    ASSERT_TRUE(testsupport::WriteFile(sibling, "SIBLING"));
    const QString page = tmp.filePath("app/0000/m1/page.html");
    // The three-argument `arg` replaces all places in one pass, so a "%" inside a path is not
    // taken for a placeholder.
    const QString html = QStringLiteral(R"(<html><head><title>start</title>
<link rel="stylesheet" href="%1/style.css"></head><body>
<img src="%1/image.png"><iframe src="file://%2"></iframe>
<script>
var r = [];
function read(name, url) {
  try { var x = new XMLHttpRequest(); x.open('GET', url, false); x.send(); r.push(name + ':' + x.responseText); }
  catch (e) { r.push(name + ':blocked'); }
}
read('outside', 'file://%2');
read('sibling', 'file://%3');
fetch('%1/fetch').then(function () { r.push('net:reached'); }, function () { r.push('net:blocked'); })
  .finally(function () { document.title = 'done ' + r.join(' '); });
</script></body></html>)")
                             .arg(base, secret, sibling);
    ASSERT_TRUE(testsupport::WriteFile(page, html.toUtf8()));

    TFrameWebBrowser frame;
    frame.resize(400, 300);
    frame.show();
    ASSERT_TRUE(frame.OpenFile(page, QString()));
    QString title;
    // The title begins as "start", so the "done" prefix shows that the script ran to its end.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            title = frame.WebBrowser->title();
            return title.startsWith(QStringLiteral("done"));
        },
        30000))
        << title.toStdString();
    QTest::qWait(300); // a late image or style request would arrive by now
    EXPECT_EQ(connections, 0) << "the document reached the network";
    EXPECT_FALSE(title.contains(QStringLiteral("SECRET"))) << title.toStdString();
    EXPECT_FALSE(title.contains(QStringLiteral("SIBLING"))) << title.toStdString();
    // The two checks above would also hold for an empty title; this one needs the fetch to have
    // been tried and rejected.
    EXPECT_TRUE(title.contains(QStringLiteral("net:blocked"))) << title.toStdString();

    // The page settles on a blank page before the frame goes, so nothing of it runs on into the
    // next test.
    bool blank = false;
    // Connected before the call that triggers the load, so that its signal cannot be missed.
    QObject::connect(frame.WebBrowser, &QWebEngineView::loadFinished, [&](bool) { blank = true; });
    frame.ClearCachedFiles();
    EXPECT_TRUE(QTest::qWaitFor([&] { return blank; }, 15000));
}

TEST(WebFrameIsolation, RequestFilterAllowsOnlyFilesOfTheAllowedFolders)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(testsupport::WriteFile(tmp.filePath("app/0000/a.html"), "a"));
    ASSERT_TRUE(testsupport::WriteFile(tmp.filePath("outside/b.txt"), "b"));
    // By its text "app/0000/link/b.txt" lies in the allowed folder, but it resolves to
    // "outside/b.txt".
    ASSERT_TRUE(QFile::link(tmp.filePath("outside"), tmp.filePath("app/0000/link")));
    TDocumentRequestFilter filter;
    filter.setAllowedFolders({tmp.filePath("app")});
    EXPECT_TRUE(filter.isAllowed(QUrl::fromLocalFile(tmp.filePath("app/0000/a.html"))));
    // Qt's canonicalFilePath() is empty for a missing file, so a check resting on that alone would
    // refuse this one.
    EXPECT_TRUE(filter.isAllowed(QUrl::fromLocalFile(tmp.filePath("app/0000/style.css")))) << "missing, but inside";
    EXPECT_TRUE(filter.isAllowed(QUrl(QStringLiteral("data:text/plain,x"))));
    EXPECT_FALSE(filter.isAllowed(QUrl::fromLocalFile(tmp.filePath("outside/b.txt"))));
    // Two steps up from "app/0000" lead out of "app", though the path still begins with the
    // allowed folder's text.
    EXPECT_FALSE(filter.isAllowed(QUrl::fromLocalFile(tmp.filePath("app/0000/../../outside/b.txt"))));
    EXPECT_FALSE(filter.isAllowed(QUrl::fromLocalFile(tmp.filePath("app/0000/link/b.txt")))) << "through a link";
    EXPECT_FALSE(filter.isAllowed(QUrl(QStringLiteral("http://127.0.0.1/x"))));
    EXPECT_FALSE(filter.isAllowed(QUrl(QStringLiteral("https://example.com/x"))));
    EXPECT_FALSE(filter.isAllowed(QUrl(QStringLiteral("ftp://127.0.0.1/x"))));
    // A file URL with a host names a network share, so the scheme alone must not decide.
    EXPECT_FALSE(filter.isAllowed(QUrl(QStringLiteral("file://server/share/x"))));
}
