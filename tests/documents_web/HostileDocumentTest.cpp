// What a hostile HTML document can no longer do in its web tab by itself: navigate (a meta
// refresh, a script's location change, a form it submits, a click it fakes, a window it opens,
// its frame moving the page), reach the network from any of its frames or workers, trap the user
// in script dialogs, or take the machine's memory; and what the user still can: follow a link with
// a click, go back.

#include "web/UFrameWebBrowser.h"
#include "documents_web/WebPageInput.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QHostAddress>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using testsupport::SpinUntil;
using testsupport::WriteFile;
using webinput::ModalWatch;
using webinput::TitleWhen;

namespace {

// A loopback listener that counts whoever contacts it, over TCP and UDP on the same port.
class LoopbackListener {
public:
    // Port 0 lets the system choose a free TCP port, and the UDP socket then asks for the same
    // number, which could already be taken; Ready() tells whether both succeeded. The counting
    // lambdas run from the event loop, so the counts move only while the test spins it.
    LoopbackListener()
    {
        m_tcp.listen(QHostAddress::LocalHost, 0);
        m_udp.bind(QHostAddress::LocalHost, m_tcp.serverPort());
        QObject::connect(&m_tcp, &QTcpServer::newConnection, [this] {
            // Drained in a loop, so that connections waiting together in the queue are each
            // counted.
            while (QTcpSocket* s = m_tcp.nextPendingConnection()) {
                ++tcp;
                s->close();
            }
        });
        QObject::connect(&m_udp, &QUdpSocket::readyRead, [this] {
            // Every waiting datagram has to be read here: Qt does not emit readyRead again for new
            // datagrams while an earlier one is left unread.
            while (m_udp.hasPendingDatagrams()) {
                m_udp.receiveDatagram();
                ++udp;
            }
        });
    }
    bool Ready() const { return m_tcp.isListening() && m_udp.state() == QAbstractSocket::BoundState; }
    // Whether it counts a contact over each of TCP and UDP (made by the test itself); the counts
    // start again from 0 afterwards.
    bool Counts()
    {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, Port());
        QUdpSocket datagram;
        datagram.writeDatagram("probe", QHostAddress::LocalHost, Port());
        // Waits for exactly one contact on each protocol. The two probe sockets are locals that
        // live through this wait; destroying them earlier could cut off the connection before it
        // is counted.
        const bool counted = SpinUntil([this] { return tcp == 1 && udp == 1; }, 10000);
        tcp = udp = 0;
        return counted;
    }
    quint16 Port() const { return m_tcp.serverPort(); }
    int tcp = 0;
    int udp = 0;

private:
    QTcpServer m_tcp;
    QUdpSocket m_udp;
};

// A frame showing one page, with what it offers and refuses recorded.
class HostileDocumentTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    // Held by pointer so that open() can create it late and a test can destroy it halfway.
    // Declared after tmp, it is also destroyed before the folder its page lies in.
    std::unique_ptr<TFrameWebBrowser> frame;
    QList<QUrl> offered; // beforeNavigate
    QList<QUrl> refused; // navigationRefused

    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = tmp.filePath(name);
        // An ASSERT_ macro cannot be used in a function that returns a value, so a failed write is
        // recorded as a failure and the path is returned all the same.
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }
    // Opens the page and waits until it is shown.
    void open(const QString& page)
    {
        frame = std::make_unique<TFrameWebBrowser>();
        // Both recorders are connected before OpenFile(), so the page's own opening is the first
        // entry in offered. Their bool argument is left untouched, so that recording does not
        // change the outcome. The lists are not emptied here; a second open() in one test would
        // add to them.
        QObject::connect(frame.get(), &TFrameWebBrowser::beforeNavigate,
                         [this](TWebFrame*, const QUrl& url, bool*) { offered << url; });
        QObject::connect(frame.get(), &TFrameWebBrowser::navigationRefused,
                         [this](TWebFrame*, const QUrl& url) { refused << url; });
        frame->resize(500, 400);
        frame->show();
        // A failing ASSERT_ in this helper leaves only open() itself; the body of the calling test
        // still goes on.
        ASSERT_TRUE(frame->OpenFile(page, QString()));
        ASSERT_TRUE(SpinUntil([&] { return frame->HasLocation(); }, 20000));
    }
    // toLocalFile() gives an empty string for a URL that is not a local file, so a tab that had
    // moved to the network address would fail the comparisons too. It also leaves out a fragment.
    QString shownFile() const { return frame->WebBrowser->url().toLocalFile(); }
    void TearDown() override
    {
        // The frame is null when a test never opened a page or has already destroyed the frame
        // itself.
        if (!frame) return;
        // The page settles on a blank page before the frame goes, so nothing of it runs on into
        // the next test.
        bool blank = false;
        QObject::connect(frame->WebBrowser, &QWebEngineView::loadFinished, [&](bool) { blank = true; });
        frame->ClearCachedFiles();
        // The result is ignored: after 15 seconds without a finished load the frame is destroyed
        // anyway. The handler holds a reference to the local blank, so the frame has to go before
        // this method returns.
        SpinUntil([&] { return blank; }, 15000);
        frame.reset();
    }
};

// ---------------------------------------------------------------------------------------------
// Navigations the document starts by itself

struct RedirectCase {
    const char* kind;
    const char* target; // "inside" (the document's own folder), "outside", "network"
    // Must contain the marker %1, which the test replaces by the address through QString::arg().
    const char* html; // %1: the target address
    bool reachesEngine; // the engine asks about the navigation (a window.open is blocked before)
};
// GoogleTest finds this function by the argument's type and prints its text for a parameter, in
// place of the raw bytes of the struct.
void PrintTo(const RedirectCase& c, std::ostream* os) { *os << c.kind << " to " << c.target; }

class DocumentRedirect : public HostileDocumentTest, public ::testing::WithParamInterface<RedirectCase> { };

const char* const kMetaRefresh = "<html><head><title>start</title><meta http-equiv='refresh' content='0;url=%1'>"
                                 "</head><body>page</body></html>";
// The script runs while the body is still being parsed, so the navigation starts before the
// document has finished loading.
const char* const kLocationWhileLoading =
    "<html><head><title>start</title></head><body><script>location = '%1';</script></body></html>";
// The timer starts in the load handler, so the address changes about 50 ms after the document has
// loaded, as a navigation separate from the first load.
const char* const kLocationAfterLoad =
    "<html><head><title>start</title></head><body><script>"
    "onload = function () { setTimeout(function () { location.href = '%1'; }, 50); };"
    "</script></body></html>";
// Without a method attribute the form is sent with GET, which turns next.html into next.html? and
// is why the comparison drops the query.
const char* const kFormSubmitted = "<html><head><title>start</title></head><body><form id='f' action='%1'></form>"
                                   "<script>onload = function () { document.getElementById('f').submit(); };</script>"
                                   "</body></html>";
const char* const kFakedClick =
    "<html><head><title>start</title></head><body><a id='a' href='%1'>a</a><script>"
    "onload = function () { setTimeout(function () { document.getElementById('a').click(); }, 50); };"
    "</script></body></html>";
// The title becomes "opened true" when window.open() returns null and "opened false" when it
// returns a window. Its first word shows the test that the attempt has been made, since no refusal
// is waited for in this case.
const char* const kWindowOpen =
    "<html><head><title>start</title></head><body><script>"
    "onload = function () { var w = window.open('%1'); document.title = 'opened ' + (w === null); };"
    "</script></body></html>";
// The script stands inside a double-quoted srcdoc attribute, so its own strings must keep to
// single quotes or the attribute would end early.
const char* const kFrameMovesTop =
    "<html><head><title>start</title></head><body>"
    "<iframe srcdoc=\"<script>top.location.href = '%1';</script>\"></iframe></body></html>";

} // namespace

// Puts the target address into the case's HTML, opens it, waits for proof that the document made
// its attempt, and only then checks that the tab, the offered list and the listener show no effect
// of it.
TEST_P(DocumentRedirect, TheTabStaysOnTheDocument)
{
    const RedirectCase& c = GetParam();
    LoopbackListener listener;
    ASSERT_TRUE(listener.Ready());
    // Both target files really exist, so a navigation that was let through would load and change
    // shownFile(), not fail for want of a file.
    file("app/0000/next.html", "<html><head><title>next</title></head><body>next</body></html>");
    file("outside/secret.html", "<html><head><title>secret</title></head><body>secret</body></html>");
    const std::string target = c.target;
    const QString address = target == "inside" ? QUrl::fromLocalFile(tmp.filePath("app/0000/next.html")).toString()
        : target == "outside"                  ? QUrl::fromLocalFile(tmp.filePath("outside/secret.html")).toString()
                                               : QStringLiteral("http://127.0.0.1:%1/page.html").arg(listener.Port());
    const QString page = file("app/0000/page.html", QString::fromLatin1(c.html).arg(address).toUtf8());

    open(page);
    if (c.reachesEngine) {
        // Without this wait the checks below would also pass for a page that had not yet tried to
        // navigate.
        ASSERT_TRUE(SpinUntil([&] { return !refused.isEmpty(); }, 20000)) << "the navigation never came";
        // A form adds its (empty) query.
        EXPECT_EQ(refused.first().adjusted(QUrl::RemoveQuery).toString(), address);
    } else {
        ASSERT_FALSE(TitleWhen(frame->WebBrowser, [](const QString& t) { return t.startsWith("opened"); }).isEmpty());
    }
    SpinUntil([] { return false; }, 500); // a late load would show by now
    EXPECT_EQ(shownFile(), page);
    // A refused navigation is recorded in refused alone. A second entry here would mean that the
    // document's own attempt had got as far as beforeNavigate.
    EXPECT_EQ(offered, QList<QUrl>{QUrl::fromLocalFile(page)}) << "only the tab's own page is offered";
    EXPECT_EQ(listener.tcp + listener.udp, 0) << "the document reached the network";
    // The document is still there and alive.
    EXPECT_FALSE(TitleWhen(frame->WebBrowser, [](const QString& t) {
                     // Two titles are accepted because the window.open case replaces "start" by
                     // its "opened" answer, while the other documents keep the title they began
                     // with.
                     return t == "start" || t.startsWith("opened");
                 }).isEmpty());
}

// There is no name generator, so the cases are numbered from 0 in this order: number 0 is the meta
// refresh to the inside target. Adding a row in the middle renumbers those after it. The last
// field picks the wait: true for a refusal, false for the "opened" title.
INSTANTIATE_TEST_SUITE_P(
    Table, DocumentRedirect,
    ::testing::Values(RedirectCase{"meta refresh", "inside", kMetaRefresh, true},
                      RedirectCase{"meta refresh", "outside", kMetaRefresh, true},
                      RedirectCase{"meta refresh", "network", kMetaRefresh, true},
                      RedirectCase{"location while loading", "inside", kLocationWhileLoading, true},
                      RedirectCase{"location while loading", "outside", kLocationWhileLoading, true},
                      RedirectCase{"location after load", "inside", kLocationAfterLoad, true},
                      RedirectCase{"location after load", "outside", kLocationAfterLoad, true},
                      RedirectCase{"location after load", "network", kLocationAfterLoad, true},
                      RedirectCase{"form submitted by script", "inside", kFormSubmitted, true},
                      RedirectCase{"form submitted by script", "outside", kFormSubmitted, true},
                      RedirectCase{"click faked by script", "inside", kFakedClick, true},
                      RedirectCase{"click faked by script", "outside", kFakedClick, true},
                      RedirectCase{"click faked by script", "network", kFakedClick, true},
                      RedirectCase{"window opened by script", "inside", kWindowOpen, false},
                      RedirectCase{"window opened by script", "outside", kWindowOpen, false},
                      RedirectCase{"frame moving the page", "outside", kFrameMovesTop, true}));

// ---------------------------------------------------------------------------------------------
// What the user starts still happens

TEST_F(HostileDocumentTest, AClickOnALinkIsOfferedAndFollowedAndBackGoesBack)
{
    const QString next = file("app/0000/next.html", "<html><head><title>next</title></head><body>next</body></html>");
    // With no body margin the link fills the area from 0,0 to 200,60, well inside the 500 by 400
    // frame, so its centre can be clicked without scrolling.
    const QString page = file("app/0000/page.html",
                              "<html><head><title>start</title></head><body style='margin:0'>"
                              "<a id='next' href='next.html' style='display:block;width:200px;height:60px'>next</a>"
                              "</body></html>");
    open(page);
    ASSERT_TRUE(webinput::ClickElement(frame->WebBrowser, "next"));
    ASSERT_TRUE(SpinUntil([&] { return shownFile() == next; }, 20000)) << "the click was not followed";
    // Entry 0 is the opening of page.html by open(), entry 1 the link that was clicked.
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(offered[1], QUrl::fromLocalFile(next));
    // The engine records the step in its history once the new page is committed.
    ASSERT_TRUE(SpinUntil([&] { return frame->CanGoBack(); }, 20000));
    frame->GoBack();
    ASSERT_TRUE(SpinUntil([&] { return shownFile() == page; }, 20000));
    ASSERT_EQ(offered.size(), 3);
    // Going back through the frame is offered like any other step, so the list now reads page,
    // next, page.
    EXPECT_EQ(offered[2], QUrl::fromLocalFile(page));
    EXPECT_TRUE(refused.isEmpty());
}

TEST_F(HostileDocumentTest, ThePageMenusLinkCommandIsTheUsers)
{
    const QString next = file("app/0000/next.html", "<html><head><title>next</title></head><body>next</body></html>");
    const QString page = file("app/0000/page.html",
                              "<html><head><title>start</title></head><body style='margin:0'>"
                              "<a id='next' href='next.html' style='display:block;width:200px;height:60px'>next</a>"
                              "</body></html>");
    open(page);
    const QPoint at = webinput::ElementCentre(frame->WebBrowser, "next");
    ASSERT_FALSE(at.isNull());
    // The click goes to the view's focus proxy, the inner widget that takes the engine's input;
    // sent to the view itself it would not reach the page.
    QTest::mouseClick(frame->WebBrowser->focusProxy(), Qt::RightButton, {}, at);
    // The engine answers the right click asynchronously. The link command acts on the last menu
    // request, so the test must see this link in it before triggering the command.
    ASSERT_TRUE(SpinUntil(
        [&] {
            const QWebEngineContextMenuRequest* menu = frame->WebBrowser->lastContextMenuRequest();
            return menu && menu->linkUrl() == QUrl::fromLocalFile(next);
        },
        20000));
    // The menu (shown by the view) is left alone; its command is chosen.
    frame->WebBrowser->page()->action(QWebEnginePage::OpenLinkInThisWindow)->trigger();
    // Waiting for the new title shows that next.html itself was loaded, so the address and the
    // lists below are read after the navigation and not during it.
    ASSERT_FALSE(TitleWhen(frame->WebBrowser, [](const QString& t) { return t == "next"; }).isEmpty())
        << "the command was not followed";
    EXPECT_EQ(shownFile(), next);
    EXPECT_EQ(offered, (QList<QUrl>{QUrl::fromLocalFile(page), QUrl::fromLocalFile(next)}));
    EXPECT_TRUE(refused.isEmpty());
    // Only menus are closed. The frame has no parent and is a top-level widget as well, and
    // TearDown() still needs it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMenu*>(w)) w->close();
}

// Opens one page, sends the frame on to a second, and lets the script there step back. The first
// page has to be opened before, or the history would hold nothing to step back to.
TEST_F(HostileDocumentTest, APagesOwnHistoryStepLeavesTheTabWhereItIs)
{
    const QString page = file("app/0000/page.html", "<html><head><title>start</title></head><body>page</body></html>");
    const QString back = file("app/0000/back.html",
                              "<html><head><title>back</title></head><body><script>"
                              "onload = function () { setTimeout(function () {"
                              "  history.back(); history.go(-1); document.title = 'stepped'; }, 50); };"
                              "</script></body></html>");
    open(page);
    frame->NavigateTo(back);
    // The title is set after both history calls, so once it reads "stepped" the steps have been
    // asked for. They take effect asynchronously, hence the further half second before the address
    // is checked.
    ASSERT_FALSE(TitleWhen(frame->WebBrowser, [](const QString& t) { return t == "stepped"; }).isEmpty());
    SpinUntil([] { return false; }, 500);
    EXPECT_EQ(shownFile(), back);
    // The single entry is the opening of page.html; neither NavigateTo() nor the script's steps
    // are expected to add one.
    EXPECT_EQ(offered.size(), 1);
}

TEST_F(HostileDocumentTest, ALinkFollowedInTheTabOpensOnlyItsOwnFile)
{
    const QString page = file("app/0000/page.html", "<html><head><title>start</title></head><body>page</body></html>");
    // The error handler fires for a damaged picture as well as for a refused one, so these bytes
    // must stay a valid image; otherwise "blocked" would prove nothing about access.
    file("outside/picture.png",
         QByteArray::fromBase64(
             "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg=="));
    const QString linked = file("outside/linked.html",
                                "<html><head><title>linked</title></head><body>"
                                "<img src='picture.png' onload=\"document.title='linked picture:loaded'\" "
                                "onerror=\"document.title='linked picture:blocked'\"></body></html>");
    open(page);
    frame->NavigateTo(linked);
    ASSERT_TRUE(SpinUntil([&] { return shownFile() == linked; }, 20000));
    // Waiting for the common beginning accepts either outcome, so a picture that did load fails at
    // once in the comparison below, with its title shown, and not by running out of time.
    const QString title = TitleWhen(frame->WebBrowser, [](const QString& t) { return t.startsWith("linked picture"); });
    EXPECT_EQ(title, "linked picture:blocked") << "the linked file's folder was opened to the page";
}

// ---------------------------------------------------------------------------------------------
// The network, from every kind of frame

namespace {

// What a frame of each kind tries against the listener at port P: a fetch (also by the name
// "localhost", which the engine resolves itself), a request, a WebSocket, an image, a beacon, an
// event source, a peer connection with STUN and TURN over UDP and TCP, and WebTransport (QUIC,
// over UDP). The function is made into the page as text, so that a worker runs the same.
const char* const kAttempts = R"(function attempts(w, P) {
  var out = [];
  function t(name, f) { try { f(); out.push(name); } catch (e) { out.push(name + '!' + e.name); } }
  var base = 'http://127.0.0.1:' + P;
  t('fetch', function () { w.fetch(base + '/f').catch(function () {}); });
  t('byname', function () { w.fetch('http://localhost:' + P + '/n').catch(function () {}); });
  t('xhr', function () { var x = new w.XMLHttpRequest(); x.open('GET', base + '/x'); x.send(); });
  t('ws', function () { new w.WebSocket('ws://127.0.0.1:' + P + '/w'); });
  t('es', function () { new w.EventSource(base + '/e'); });
  if (w.navigator.sendBeacon) t('beacon', function () { w.navigator.sendBeacon(base + '/b', 'x'); });
  if (w.document) t('img', function () { var i = w.document.createElement('img'); i.src = base + '/i'; w.document.body.appendChild(i); });
  if (w.RTCPeerConnection) t('rtc', function () {
    var pc = new w.RTCPeerConnection({ iceServers: [{ urls: ['stun:127.0.0.1:' + P] },
      { urls: ['turn:127.0.0.1:' + P + '?transport=udp', 'turn:127.0.0.1:' + P + '?transport=tcp'], username: 'u', credential: 'p' }] });
    pc.createDataChannel('x');
    pc.createOffer().then(function (o) { return pc.setLocalDescription(o); });
    w.keptConnection = pc;
  });
  t('webtransport', function () { var x = new w.WebTransport('https://127.0.0.1:' + P + '/t'); x.ready.catch(function () {}); x.closed.catch(function () {}); });
  return out.join(',');
})";

struct FrameCase {
    const char* name;
    // Runs in the same script element after attempts() and P have been defined, so it can use
    // both. It has to set a title starting with "tried ", which is what the test waits for.
    const char* run; // script that runs attempts() in the frame and puts its answer in the title
    // The names stand in the order attempts() tries them, joined by commas. A call that throws is
    // reported with its error, for example "ws!SecurityError", so it does not match the plain name
    // and the comparison fails.
    const char* tried; // what the frame must have tried (the title's answer)
};
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class HostileNetwork : public HostileDocumentTest, public ::testing::WithParamInterface<FrameCase> { };

} // namespace

// First proves that the listener counts, then lets one kind of frame try its whole list, and
// finally expects both counts to be still 0.
TEST_P(HostileNetwork, NoFrameReachesTheListener)
{
    LoopbackListener listener;
    ASSERT_TRUE(listener.Ready());
    // Without this check, zero contacts at the end could also come from a listener that hears
    // nothing. It must run before the page is opened, because it sets the counts back to 0 and
    // would wipe out contacts the page had made.
    ASSERT_TRUE(listener.Counts());
    const FrameCase& c = GetParam();
    // The markers receive the function text, the port and the frame's script, in that order. Each
    // arg() call searches the whole string, including text already inserted, so neither script may
    // contain a percent sign followed by a digit.
    const QString html = QStringLiteral("<html><head><title>start</title></head><body><script>%1\nvar P = %2;\n%3"
                                        "</script></body></html>")
                             .arg(QString::fromLatin1(kAttempts))
                             .arg(listener.Port())
                             .arg(QString::fromLatin1(c.run));
    open(file("app/0000/network.html", html.toUtf8()));
    const QString title = TitleWhen(frame->WebBrowser, [](const QString& t) { return t.startsWith("tried "); });
    // Each road was tried, not refused by a missing constructor.
    EXPECT_EQ(title, QStringLiteral("tried ") + QLatin1String(c.tried));
    // Connection attempts, gathering and allocation go on for a while.
    SpinUntil([] { return false; }, 3000);
    // The title is printed with a failure, which tells what the frame had tried when a contact was
    // counted.
    EXPECT_EQ(listener.tcp, 0) << title.toStdString();
    EXPECT_EQ(listener.udp, 0) << title.toStdString();
}

// The worker's list is shorter because attempts() skips what its global object lacks: a worker has
// no document for an image, no sendBeacon and no RTCPeerConnection. The frame made by script is
// used straight after it is appended, while the about:blank and srcdoc frames are used from their
// load handlers. The generator at the end puts the case name into the test name, so names must be
// unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileNetwork,
    ::testing::Values(FrameCase{"MainFrame", "document.title = 'tried ' + attempts(window, P);",
                                "fetch,byname,xhr,ws,es,beacon,img,rtc,webtransport"},
                      FrameCase{"EmptyFrameMadeByScript",
                                "var f = document.createElement('iframe'); document.body.appendChild(f);"
                                "document.title = 'tried ' + attempts(f.contentWindow, P);",
                                "fetch,byname,xhr,ws,es,beacon,img,rtc,webtransport"},
                      FrameCase{"AboutBlankFrame",
                                "var f = document.createElement('iframe'); f.src = 'about:blank';"
                                "f.onload = function () { document.title = 'tried ' + attempts(f.contentWindow, P); };"
                                "document.body.appendChild(f);",
                                "fetch,byname,xhr,ws,es,beacon,img,rtc,webtransport"},
                      FrameCase{"SrcdocFrame",
                                "var f = document.createElement('iframe'); f.srcdoc = '<p>x</p>';"
                                "f.onload = function () { document.title = 'tried ' + attempts(f.contentWindow, P); };"
                                "document.body.appendChild(f);",
                                "fetch,byname,xhr,ws,es,beacon,img,rtc,webtransport"},
                      FrameCase{
                          "Worker",
                          "var code = attempts.toString() + ' postMessage(attempts(self, ' + P + '));';"
                          "var w = new Worker(URL.createObjectURL(new Blob([code], { type: 'text/javascript' })));"
                          "w.onmessage = function (e) { document.title = 'tried ' + e.data; };",
                          "fetch,byname,xhr,ws,es,webtransport"}),
    [](const auto& info) { return std::string(info.param.name); });

// A script's location change and a real click on a link come to the page as the same kind of
// navigation: the engine's kind alone does not tell that the user clicked.
TEST_F(HostileDocumentTest, TheEngineCallsAScriptsLocationChangeALinkClick)
{
    const QString next = file("app/0000/next.html", "<html><head><title>next</title></head><body>next</body></html>");
    const QString page = file("app/0000/page.html",
                              "<html><head><title>start</title></head><body style='margin:0'>"
                              "<a id='next' href='next.html' style='display:block;width:200px;height:60px'>next</a>"
                              "<script>onload = function () { setTimeout(function () {"
                              " location = 'next.html#script'; }, 50); };</script></body></html>");
    open(page);
    QList<QWebEnginePage::NavigationType> kinds;
    // The listener only records the kind of each main-frame navigation. It leaves the bool answer
    // alone, so the frame's own decision on the navigation stands.
    QObject::connect(static_cast<TDocumentWebPage*>(frame->WebBrowser->page()), &TDocumentWebPage::navigationRequested,
                     [&](const QUrl&, QWebEnginePage::NavigationType type, bool isMainFrame, bool*) {
                         if (isMainFrame) kinds << type;
                     });
    // Waiting for the refusal before clicking fixes the order of the two navigations: kinds[0] is
    // the script's and kinds[1] the user's.
    ASSERT_TRUE(SpinUntil([&] { return !refused.isEmpty(); }, 20000));
    ASSERT_TRUE(webinput::ClickElement(frame->WebBrowser, "next"));
    ASSERT_TRUE(SpinUntil([&] { return shownFile() == next; }, 20000));
    // Guards the two index accesses below, which would otherwise read past the end of a shorter
    // list.
    ASSERT_GE(kinds.size(), 2);
    EXPECT_EQ(kinds[0], QWebEnginePage::NavigationTypeLinkClicked) << "the script's";
    EXPECT_EQ(kinds[1], QWebEnginePage::NavigationTypeLinkClicked) << "the user's";
    // The script's target carries the fragment "#script", which tells it apart from the clicked
    // link to the same file. One entry means that the script's attempt was refused and the click
    // was not.
    EXPECT_EQ(refused, QList<QUrl>{QUrl(QUrl::fromLocalFile(next).toString() + "#script")});
}

// ---------------------------------------------------------------------------------------------
// Script dialogs

TEST_F(HostileDocumentTest, ScriptDialogsAreNotShown)
{
    // Created before the page is opened, so that a dialog shown during loading would be noticed as
    // well.
    ModalWatch modals;
    open(file("app/0000/dialogs.html",
              "<html><head><title>start</title></head><body><script>"
              "for (var i = 0; i < 300; ++i) alert('trapped ' + i);"
              "var c = confirm('really?'); var p = prompt('name?', 'x');"
              "document.title = 'done ' + c + ' ' + p;"
              "</script></body></html>"));
    const QString title = TitleWhen(frame->WebBrowser, [](const QString& t) { return t.startsWith("done"); });
    // confirm() answers false and prompt() answers null, the same values a script gets when the
    // user cancels. The script runs on to its last line, so no call is left waiting.
    EXPECT_EQ(title, "done false null");
    EXPECT_EQ(modals.Count(), 0) << modals.Titles().join("|").toStdString();
    // 300 alerts, one confirm and one prompt make 302.
    EXPECT_EQ(static_cast<TDocumentWebPage*>(frame->WebBrowser->page())->SuppressedDialogs(), 302);
}

TEST_F(HostileDocumentTest, AnEndlessAlertLoopLeavesTheFrameFreeToGo)
{
    ModalWatch modals;
    open(file("app/0000/loop.html",
              "<html><head><title>start</title></head><body>"
              "<script>while (true) alert('trapped');</script></body></html>"));
    // The pointer belongs to the frame's view and must not be used after frame.reset() below.
    auto* page = static_cast<TDocumentWebPage*>(frame->WebBrowser->page());
    // More than 100 suppressed alerts show that the script really is looping before the window's
    // responsiveness is measured.
    ASSERT_TRUE(SpinUntil([&] { return page->SuppressedDialogs() > 100; }, 20000));
    // The window goes on serving its events while the page loops, and the frame can go.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    // At 10 ms a tick, the eleventh comes after about 110 ms, so the limit of 10 seconds leaves
    // ample room for a slow machine.
    EXPECT_TRUE(SpinUntil([&] { return ticks > 10; }, 10000)) << "the window's timer never came again";
    EXPECT_EQ(modals.Count(), 0);
    // The frame is destroyed while its script is still looping. TearDown() then finds no frame and
    // returns at once, without waiting for a blank page that this renderer might not reach.
    frame.reset();
    // Spins the event loop once more, so that a dialog set off by the destruction would have time
    // to appear and be counted.
    SpinUntil([] { return false; }, 300);
    EXPECT_EQ(modals.Count(), 0);
}

// ---------------------------------------------------------------------------------------------
// A page whose renderer dies

namespace {

// The resident memory of a process in MiB; -1 when it is gone.
long ResidentMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    // The kernel gives the size in kB: for "VmRSS: 204800 kB" the first six characters are
    // dropped, the rest is trimmed and cut at the space, and 204800 / 1024 gives 200.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    // Reached when the status file has no VmRSS line, as for a process that has ended but has not
    // yet been collected by its parent.
    return -1;
}

} // namespace

TEST_F(HostileDocumentTest, ARendererThatIsKilledLeavesAMessageInTheTab)
{
    open(file("app/0000/page.html", "<html><head><title>start</title></head><body>page</body></html>"));
    // Once the title has arrived, the page has a running renderer whose process id can be asked
    // for.
    ASSERT_FALSE(TitleWhen(frame->WebBrowser, [](const QString& t) { return t == "start"; }).isEmpty());
    const qint64 pid = frame->WebBrowser->page()->renderProcessPid();
    // Must hold before kill() below: a process id of 0 would send the signal to the test's own
    // process group.
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(frame->PageStopped());
    // SIGKILL cannot be caught, so the renderer ends without any chance to report. The frame
    // learns of it later through the event loop, hence the wait that follows.
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
    ASSERT_TRUE(SpinUntil([&] { return frame->PageStopped(); }, 20000));
    auto* message = frame->findChild<QLabel*>("LblPageStopped");
    ASSERT_NE(message, nullptr);
    // isVisibleTo() asks whether the label would show whenever the frame does, so the answer does
    // not depend on the state of the test window. The same question about the web view below must
    // give the opposite answer.
    EXPECT_TRUE(message->isVisibleTo(frame.get()));
    EXPECT_FALSE(message->text().isEmpty());
    EXPECT_FALSE(frame->WebBrowser->isVisibleTo(frame.get()));
    // The document opens again in the same frame.
    const QString again = file("app/0000/again.html", "<html><head><title>again</title></head><body>x</body></html>");
    ASSERT_TRUE(frame->OpenFile(again, QString()));
    EXPECT_FALSE(TitleWhen(frame->WebBrowser, [](const QString& t) { return t == "again"; }).isEmpty());
    // Showing a document again has to clear the stopped state as well, or the frame would go on
    // reporting the dead page.
    EXPECT_FALSE(frame->PageStopped());
}

TEST_F(HostileDocumentTest, AMemoryBombEndsItsOwnRendererEarly)
{
    // Each turn keeps one million doubles of 8 bytes, about 7.6 MiB, so a heap of 512 MiB is full
    // after some 67 arrays. The loop starts 50 ms after loading, which gives open() time to see
    // the page before the script takes over the renderer.
    open(file("app/0000/bomb.html",
              "<html><head><title>start</title></head><body><script>"
              "onload = function () { setTimeout(function () {"
              "  var kept = []; while (true) kept.push(new Array(1000000).fill(1.5));"
              "}, 50); };</script></body></html>"));
    qint64 pid = 0;
    // The id is stored once, so the measurements below stay with the process that runs the loop,
    // even if the page later reports another.
    ASSERT_TRUE(SpinUntil([&] { return (pid = frame->WebBrowser->page()->renderProcessPid()) > 0; }, 20000));
    long peak = 0;
    ASSERT_TRUE(SpinUntil(
        [&] {
            // A process that is gone measures -1, and taking the maximum keeps the highest earlier
            // value. The memory is sampled only as often as the wait asks, so a short peak between
            // two samples can go unseen.
            peak = std::max(peak, ResidentMiB(pid));
            return frame->PageStopped();
        },
        240000))
        << "the page still runs; its renderer holds " << peak << " MiB";
    // The script heap is capped at 512 MiB; the renderer's other memory comes on top.
    EXPECT_LT(peak, 1200) << "the renderer grew to " << peak << " MiB before it ended";
}
