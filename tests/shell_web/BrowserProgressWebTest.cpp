// The loading of a web tab's page in the main window's status bar, and a link in it that asks for
// a new window. A program of its own, as the other web tests: the web engine keeps working on the
// pages of a closed window for a while, which must not meet the windows of other tests.

#include "shell/LinkFollowingFixture.h"

#include "web/HomePageView.h"
#include "foundation/widgets/uConfig.h"
#include "shell/ShellDialogs.h"
#include "shell/uSubmissionHistory.h"

#include <QHostAddress>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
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
    QProgressBar* bar = Named<QProgressBar>(*Named<QStatusBar>(*w, "StatusBar1"), "ProgressBar1");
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
    Services(*w).Config().OpenDocInWhichTab = "1";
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
