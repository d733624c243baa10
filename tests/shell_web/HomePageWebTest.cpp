// A home page that is a web address: the page itself in the content area. A program of its own:
// the web engine takes its network switches once, when it starts, and only the home page's server
// named before that start is let through; here nothing else has started the engine first.

#include "shell/LinkFollowingFixture.h"

#include "web/HomePageView.h"
#include "web/UFrameWebBrowser.h"
#include "foundation/widgets/uConfig.h"
#include "shell/ShellDialogs.h"
#include "shell/uSubmissionHistory.h"

#include <QHostAddress>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBrowser>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <utility>

using namespace linktest;

namespace {

// A web server on 127.0.0.1 that answers every request with one page, counting the requests.
class OnePageServer {
public:
    explicit OnePageServer(QByteArray html) : m_html(std::move(html))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray head = s->readAll();
                    if (!head.contains("\r\n\r\n")) return;
                    ++requests;
                    paths << QString::fromLatin1(head.left(head.indexOf("\r\n")));
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
                             "Content-Length: "
                             + QByteArray::number(m_html.size()) + "\r\n\r\n" + m_html);
                    s->disconnectFromHost();
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QString address(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(path);
    }
    int requests = 0;
    QStringList paths; // the request lines, in order

private:
    QTcpServer m_server;
    QByteArray m_html;
};

} // namespace

namespace {

void chooseHomePage(TFrmMain& w, const QString& address)
{
    TShellDialogs::SetOptionsPresenter([&](TFrmConfig& d) {
        // The dialog's reachability check would wait on this thread, where the test's servers answer.
        d.UrlReachable = [](const QString&) { return true; };
        d.EdtHome->setText(address);
        d.btnOK->click();
    });
    auto* options = w.findChild<QAction*>("Options1");
    ASSERT_NE(options, nullptr);
    options->trigger();
    TShellDialogs::SetOptionsPresenter({});
    ASSERT_EQ(Services(w).Config().Homepage, address);
}

QString pageText(QWebEngineView* view)
{
    QString text;
    bool done = false;
    view->page()->toPlainText([&](const QString& t) {
        text = t;
        done = true;
    });
    SpinUntil([&] { return done; }, 20000);
    return text;
}

} // namespace

// Chosen in the Options dialog, a web home page shows itself in the content area, and again in a
// window started with it. Documents still reach no server, that one included. Another web home
// page chosen later shows from the next start (the engine let the first one's server through),
// and says so; nothing asks its server. Back to a file, the start page shows the file.
TEST_F(LinkFollowingTest, AWebHomePageIsShownAsThePageItself)
{
    OnePageServer server("<html><head><title>Intranet start</title></head><body><p id='w'>Welcome</p></body></html>");
    OnePageServer later("<html><head><title>Other start</title></head><body>Other</body></html>");
    ASSERT_TRUE(server.listen());
    ASSERT_TRUE(later.listen());
    const QString home = server.address(QStringLiteral("start.html"));
    auto w = window();
    ASSERT_EQ(Named<QStackedWidget>(*w, "pnlContent")->currentWidget(), Named<QTextBrowser>(*w, "WebBrowserMain"))
        << "the help page shows first";

    chooseHomePage(*w, home);
    THomePageView* view = w->findChild<THomePageView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Named<QStackedWidget>(*w, "pnlContent")->currentWidget(), view);
    ASSERT_TRUE(SpinUntil([&] { return view->View()->title() == "Intranet start"; }, 30000))
        << view->View()->title().toStdString();
    EXPECT_EQ(view->View()->url(), QUrl(home));
    EXPECT_GE(server.requests, 1);

    // A second window started with that home page shows it at once.
    w.reset();
    auto again = window();
    ASSERT_NE(again->findChild<THomePageView*>(), nullptr);
    EXPECT_EQ(Named<QStackedWidget>(*again, "pnlContent")->currentWidget(), again->findChild<THomePageView*>());
    ASSERT_TRUE(
        SpinUntil([&] { return again->findChild<THomePageView*>()->View()->title() == "Intranet start"; }, 30000));

    // A document's page asks the home page's server and the other one: neither hears of it.
    const QString page = file("site/asks.html",
                              QStringLiteral("<html><head><title>asking</title></head><body><script>"
                                             "Promise.allSettled([fetch('%1'), fetch('%2')]).then(function () {"
                                             " document.title = 'asked'; });</script></body></html>")
                                  .arg(server.address(QStringLiteral("from-document.html")),
                                       later.address(QStringLiteral("from-document.html")))
                                  .toUtf8());
    PlainFile asks(page);
    again->Documents().OpenDocFile(&asks.item, true);
    TFrameWebBrowser* frame = webFrame(*again, 0);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(SpinUntil([&] { return frame->WebBrowser->title() == "asked"; }, 30000))
        << frame->WebBrowser->title().toStdString();
    SpinUntil([] { return false; }, 500);
    EXPECT_FALSE(server.paths.join('\n').contains("from-document")) << server.paths.join('\n').toStdString();
    EXPECT_EQ(later.requests, 0);
    again->Documents().CloseAllTabs1Click(nullptr);

    // Another web home page: shown from the next start, which the view says; its server is not asked.
    const QString other = later.address(QStringLiteral("start.html"));
    chooseHomePage(*again, other);
    EXPECT_EQ(Named<QStackedWidget>(*again, "pnlContent")->currentWidget(), again->findChild<THomePageView*>());
    EXPECT_EQ(again->findChild<THomePageView*>()->Address(), QUrl(other));
    ASSERT_TRUE(SpinUntil([&] { return pageText(again->findChild<THomePageView*>()->View()).contains("starts again"); },
                          30000));
    EXPECT_TRUE(pageText(again->findChild<THomePageView*>()->View()).contains(other));
    EXPECT_EQ(later.requests, 0);

    // Back to a file: the start page shows it, the web view is out of sight.
    const QString local = file("home.html", "<html><body>Local start</body></html>");
    chooseHomePage(*again, local);
    EXPECT_EQ(Named<QStackedWidget>(*again, "pnlContent")->currentWidget(),
              Named<QTextBrowser>(*again, "WebBrowserMain"));
    EXPECT_TRUE(Named<QTextBrowser>(*again, "WebBrowserMain")->toPlainText().contains("Local start"));
    EXPECT_TRUE(again->findChild<THomePageView*>()->Address().isEmpty()) << "the web page is left";
    again.reset();
    SpinUntil([] { return false; }, 500);
}
