// The loading of a web tab's page in the main window's status bar, a link in it that asks for a
// new window, and a home page that is a web address. A program of its own, as the other web tests: the web engine keeps working on
// the pages of a closed window for a while, which must not meet the windows of other tests.

#include "shell/LinkFollowingFixture.h"

#include "documents/HomePageView.h"
#include "foundation/widgets/uConfig.h"
#include "shell/ShellDialogs.h"
#include "shell/uSubmissionHistory.h"

#include <QHostAddress>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBrowser>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <utility>

using namespace linktest;

// ---------------------------------------------------------------------------------------------
// The browser's loading in the status bar, and a link that asks for a new window

namespace {

// The shows and hides of a widget, in order.
class VisibilityLog : public QObject {
public:
    QStringList events;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) events << "show";
        if (event->type() == QEvent::Hide) events << "hide";
        return QObject::eventFilter(watched, event);
    }
};

// The page position of the element with that id, in view pixels, once the page shows it.
QPoint ElementCentre(TFrameWebBrowser* frame, const QString& id)
{
    auto state = std::make_shared<QPair<bool, QPoint>>(false, QPoint());
    auto asking = std::make_shared<bool>(false);
    SpinUntil(
        [&] {
            if (!*asking && !state->first) {
                *asking = true;
                frame->WebBrowser->page()->runJavaScript(
                    QStringLiteral("(function(){var e=document.getElementById('%1');"
                                   "if(document.readyState!=='complete'||!e)return null;"
                                   "var r=e.getBoundingClientRect();"
                                   "return [Math.round(r.left+r.width/2),Math.round(r.top+r.height/2)];})()")
                        .arg(id),
                    [state, asking](const QVariant& v) {
                        const QVariantList xy = v.toList();
                        if (xy.size() == 2) *state = {true, QPoint(xy[0].toInt(), xy[1].toInt())};
                        *asking = false;
                    });
            }
            return state->first;
        },
        20000);
    return state->second;
}

} // namespace

TEST_F(LinkFollowingTest, WebTabLoadingShowsTheStatusBarProgressAndNewWindowsFollowTheOptions)
{
    const QString page = file("site/start.html",
                              "<html><body style='margin:0'>"
                              "<a id='nw' target='_blank' href='other.html' "
                              "style='display:block;width:300px;height:80px;background:#ccc'>new window</a>"
                              "</body></html>");
    const QString other = file("site/other.html", "<html><body>other</body></html>");

    auto w = window();
    QProgressBar* bar = w->ProgressBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());
    VisibilityLog shown;
    bar->installEventFilter(&shown);
    QList<QPair<int, int>> positions; // (value, maximum)
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { positions << qMakePair(v, bar->maximum()); });

    // A web tab's page: the bar shows while it loads, reaches its end and hides.
    PlainFile start(page);
    w->Documents().OpenDocFile(&start.item, true);
    TFrameWebBrowser* frame = webFrame(*w, 0);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(SpinUntil([&] { return shown.events.contains("hide"); }, 20000))
        << shown.events.join(",").toStdString();
    EXPECT_EQ(shown.events.first(), "show");
    EXPECT_EQ(shown.events.last(), "hide");
    EXPECT_FALSE(bar->isVisible());
    ASSERT_FALSE(positions.isEmpty());
    EXPECT_EQ(positions.last(), qMakePair(100, 100)) << "the end of the load is shown before the bar goes";
    for (const auto& p : positions) EXPECT_EQ(p.second, 100);

    // A link that opens a new window is followed as the options say: here in a new tab.
    w->Config().OpenDocInWhichTab = "1";
    const QPoint at = ElementCentre(frame, "nw");
    ASSERT_FALSE(at.isNull());
    QWidget* input = frame->WebBrowser->focusProxy();
    ASSERT_NE(input, nullptr);
    QTest::mouseClick(input, Qt::LeftButton, {}, at);
    ASSERT_TRUE(SpinUntil([&] { return Tabs(*w)->count() == 2; }, 20000)) << "the new window went nowhere";
    EXPECT_EQ(Tabs(*w)->tabText(1), "other.html");
    EXPECT_EQ(frame->WebBrowser->url().toLocalFile(), page) << "the first tab keeps its page";
    (void)other;

    w->Documents().CloseAllTabs1Click(nullptr);
    SpinUntil([] { return false; }, 500);
}

// ---------------------------------------------------------------------------------------------
// A home page that is a web address

namespace {

// A web server on 127.0.0.1 that answers every request with one page, counting the requests.
class OnePageServer {
public:
    explicit OnePageServer(QByteArray html) : m_html(std::move(html))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (!s->readAll().contains("\r\n\r\n")) return;
                    ++requests;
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

private:
    QTcpServer m_server;
    QByteArray m_html;
};

} // namespace

// A home page chosen in the Options dialog that is a web address shows the page itself in the
// content area, as it does when the program starts with it; a file home page shows that file again.
TEST_F(LinkFollowingTest, AWebHomePageIsShownAsThePageItself)
{
    OnePageServer server("<html><head><title>Intranet start</title></head><body><p id='w'>Welcome</p></body></html>");
    ASSERT_TRUE(server.listen());
    const QString home = server.address(QStringLiteral("start.html"));
    auto w = window();
    ASSERT_EQ(w->ContentPages()->currentWidget(), w->StartPage()) << "the help page shows first";

    TShellDialogs::SetOptionsPresenter([&](TFrmConfig& d) {
        // The dialog's reachability check waits on this thread, where the test's server answers.
        d.UrlReachable = [&](const QString& url) { return url == home; };
        d.EdtHome->setText(home);
        d.btnOK->click();
    });
    auto* options = w->findChild<QAction*>("Options1");
    ASSERT_NE(options, nullptr);
    options->trigger();
    TShellDialogs::SetOptionsPresenter({});
    ASSERT_EQ(w->Config().Homepage, home);

    THomePageView* view = w->HomePageView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(w->ContentPages()->currentWidget(), view);
    EXPECT_EQ(w->StartPageWidget(), view);
    ASSERT_TRUE(SpinUntil([&] { return view->View()->title() == "Intranet start"; }, 30000))
        << view->View()->title().toStdString();
    EXPECT_EQ(view->View()->url(), QUrl(home));
    EXPECT_GE(server.requests, 1);

    // A second window started with that home page shows it at once.
    w.reset();
    auto again = window();
    ASSERT_NE(again->HomePageView(), nullptr);
    EXPECT_EQ(again->ContentPages()->currentWidget(), again->HomePageView());
    ASSERT_TRUE(SpinUntil([&] { return again->HomePageView()->View()->title() == "Intranet start"; }, 30000));

    // Back to a file: the start page shows it, the web view is out of sight.
    const QString local = file("home.html", "<html><body>Local start</body></html>");
    TShellDialogs::SetOptionsPresenter([&](TFrmConfig& d) {
        d.EdtHome->setText(local);
        d.btnOK->click();
    });
    again->findChild<QAction*>("Options1")->trigger();
    TShellDialogs::SetOptionsPresenter({});
    EXPECT_EQ(again->ContentPages()->currentWidget(), again->StartPage());
    EXPECT_TRUE(again->StartPage()->toPlainText().contains("Local start"));
    EXPECT_TRUE(again->HomePageView()->Address().isEmpty()) << "the web page is left";
    again.reset();
    SpinUntil([] { return false; }, 500);
}
