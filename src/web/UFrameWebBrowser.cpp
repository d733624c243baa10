#include "web/UFrameWebBrowser.h"

#include "documents/FrameSupport.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "parsing/DocumentLocation.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineView>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace {

// Runs in the main frame of every document before the page's own scripts, in a world of its own
// that they can neither see nor change: remembers the link of the last click the browser made
// from the user's input (a mouse click on a link, or Enter on a focused one) until the frame
// takes it (a middle click opens a link too; the right button's opens the page menu). A click a
// script makes (element.click(), dispatchEvent) is not trusted and not remembered, and any press
// of the user forgets the link before it.
const char* const kUserLinkRecorder = R"((function () {
  if (window.corvaneUserLink) return;
  var state = { href: '' };
  Object.defineProperty(window, 'corvaneUserLink', { value: state });
  function hrefOf(target) {
    var a = target && target.closest ? target.closest('a, area') : null;
    if (!a) return '';
    var h = a.href;
    if (h && typeof h === 'object') h = h.baseVal ? new URL(h.baseVal, document.baseURI).href : '';
    return typeof h === 'string' ? h : '';
  }
  function clicked(e) { if (e.isTrusted && e.button <= 1) state.href = hrefOf(e.target); }
  function pressed(e) { if (e.isTrusted) state.href = ''; }
  addEventListener('click', clicked, true);
  addEventListener('auxclick', clicked, true);
  addEventListener('mousedown', pressed, true);
  addEventListener('keydown', pressed, true);
})();)";

// The link the user clicked last, taken (one click, one navigation).
const char* const kTakeUserLink =
    "(function () { var s = window.corvaneUserLink; if (!s) return ''; var h = s.href; s.href = ''; return h; })()";

// The kinds of document a document may go to by itself: pages the tab shows.
bool isPageKind(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("html") || suffix == QLatin1String("htm") || suffix == QLatin1String("xhtml")
        || suffix == QLatin1String("xht") || suffix == QLatin1String("xml");
}

bool sameAddress(const QUrl& a, const QUrl& b)
{
    const auto form = [](const QUrl& u) {
        return u.adjusted(QUrl::NormalizePathSegments).toString(QUrl::FullyEncoded);
    };
    return !a.isEmpty() && form(a) == form(b);
}

bool insideFolders(const QString& path, const QStringList& folders)
{
    paths::ReadBounds bounds;
    for (const QString& f : folders) bounds.AddFolder(f);
    return bounds.Admits(paths::CleanPath(path));
}

QString realFolder(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QString() : paths::CleanPath(canonical);
}

// Where a file address leads: the file with its links resolved, or (not there yet) its name in
// its resolved folder; empty when neither exists.
QString realFile(const QString& path)
{
    QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty()) {
        const QString folder = realFolder(QFileInfo(path).absolutePath());
        if (folder.isEmpty()) return QString();
        real = folder + QLatin1Char('/') + QFileInfo(path).fileName();
    }
    return paths::CleanPath(real);
}

// Behind the engine's proxy, a second wall for every request of the profile, workers' included:
// no network address is asked for at all.
class NoNetworkFilter : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QString scheme = info.requestUrl().scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ws")
            || scheme == QLatin1String("wss") || scheme == QLatin1String("ftp"))
            info.block(true);
    }
};

} // namespace

// The engine reads its switches once, when its first profile is made: the first document frame
// makes it with ours added. The environment is put back, so that programs started later (the
// desktop's browser among them) do not inherit them.
namespace {

struct TEngineStart {
    bool started = false;
    // The web home page's server, reached directly ("host:port"); empty: none.
    QString homeServer;
};

TEngineStart& engineStart()
{
    static TEngineStart state;
    return state;
}

QString serverOf(const QUrl& address)
{
    const QString scheme = address.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || address.host().isEmpty()) return {};
    const int port = address.port(scheme == QLatin1String("https") ? 443 : 80);
    const QString host = address.host(QUrl::FullyEncoded).toLower();
    return (host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host) + QLatin1Char(':')
        + QString::number(port);
}

} // namespace

bool AdmitWebHomePage(const QUrl& address)
{
    const QString server = serverOf(address);
    if (server.isEmpty()) return false;
    TEngineStart& state = engineStart();
    if (!state.started) state.homeServer = server;
    return state.homeServer == server;
}

void StartDocumentWebEngine()
{
    TEngineStart& state = engineStart();
    if (state.started) return;
    state.started = true;
    // Chromium refuses to start its sandboxed helpers for the administrator and ends the whole
    // program instead; run as root, the pages go without the sandbox (the network stays closed).
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        WriteLog(QStringLiteral("Run as root: web pages are shown without the web engine's sandbox."));
    }
    const char* const name = "QTWEBENGINE_CHROMIUM_FLAGS";
    const bool had = qEnvironmentVariableIsSet(name);
    const QByteArray previous = qgetenv(name);
    QByteArray flags = previous.trimmed();
    if (!flags.isEmpty()) flags += ' ';
    flags += DocumentWebEngineSwitches().toLatin1();
    qputenv(name, flags);
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    profile->setUrlRequestInterceptor(new NoNetworkFilter(profile));
    if (had)
        qputenv(name, previous);
    else
        qunsetenv(name);
}

int ClosedLoopbackPort()
{
    static const int port = [] {
        // Bound, never listened on, and kept for the program's run: a connection there is
        // refused, and no other program can take the port meanwhile.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            return int(ntohs(address.sin_port));
        if (fd >= 0) ::close(fd);
        // The discard port: only the administrator could listen there.
        return 9;
    }();
    return port;
}

QString DocumentWebEngineSwitches()
{
    QString bypass = QStringLiteral("<-loopback>");
    if (!engineStart().homeServer.isEmpty()) bypass += QLatin1Char(';') + engineStart().homeServer;
    return QStringLiteral("--proxy-server=127.0.0.1:%1 --proxy-bypass-list=%2 "
                          "--force-webrtc-ip-handling-policy=disable_non_proxied_udp "
                          "--js-flags=--max-old-space-size=512")
        .arg(ClosedLoopbackPort())
        .arg(bypass);
}

// ---- TDocumentWebPage ----

TDocumentWebPage::TDocumentWebPage(QObject* parent) : TDocumentWebPage(nullptr, parent) { }

TDocumentWebPage::TDocumentWebPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile ? profile : QWebEngineProfile::defaultProfile(), parent)
{
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        if (request.isUserInitiated())
            emit windowRequested(request.requestedUrl());
        else
            emit windowRefused(request.requestedUrl());
    });
    QWebEngineScript script;
    script.setName(QStringLiteral("user-link"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(QString::fromLatin1(kUserLinkRecorder));
    scripts().insert(script);
}

bool TDocumentWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    bool cancel = false;
    emit navigationRequested(url, type, isMainFrame, &cancel);
    return !cancel;
}

QWebEnginePage* TDocumentWebPage::createWindow(WebWindowType) { return nullptr; }

void TDocumentWebPage::suppressDialog(const QString& kind, const QString& msg)
{
    // Logged once per page, however often the page asks.
    if (m_suppressedDialogs++ == 0)
        WriteLog(QStringLiteral("A document's %1 is not shown: %2").arg(kind, msg.left(200)));
}

void TDocumentWebPage::javaScriptAlert(const QUrl&, const QString& msg)
{
    suppressDialog(QStringLiteral("alert"), msg);
}

bool TDocumentWebPage::javaScriptConfirm(const QUrl&, const QString& msg)
{
    // The engine asks whether the page may be left through here: a document never keeps the user.
    if (msg
        == QCoreApplication::translate(
            "QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved."))
        return true;
    suppressDialog(QStringLiteral("question"), msg);
    return false;
}

bool TDocumentWebPage::javaScriptPrompt(const QUrl&, const QString& msg, const QString&, QString*)
{
    suppressDialog(QStringLiteral("prompt"), msg);
    return false;
}

void TDocumentWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) { }

// ---- TDocumentRequestFilter ----

void TDocumentRequestFilter::setAllowedFolders(const QStringList& folders)
{
    m_folders.clear();
    m_files.clear();
    for (const QString& f : folders) {
        const QString real = realFolder(f);
        if (!real.isEmpty() && !m_folders.contains(real)) m_folders.append(real);
    }
}

void TDocumentRequestFilter::allowFile(const QString& file)
{
    const QString real = realFile(paths::CleanPath(file));
    if (!real.isEmpty() && !m_files.contains(real)) m_files.append(real);
}

bool TDocumentRequestFilter::isAllowed(const QUrl& url) const
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("data") || scheme == QLatin1String("blob") || scheme == QLatin1String("about"))
        return true;
    if (scheme != QLatin1String("file") || !url.host().isEmpty()) return false;
    // Where the file's links lead counts; a file not there yet counts by its folder.
    const QString real = realFile(paths::CleanPath(url.toLocalFile()));
    if (real.isEmpty()) return false;
    if (m_files.contains(real)) return true;
    for (const QString& folder : m_folders)
        if (paths::IsInsideFolder(real, folder)) return true;
    return false;
}

void TDocumentRequestFilter::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (isAllowed(info.requestUrl())) return;
    WriteLog(QStringLiteral("A document's request is refused: ") + info.requestUrl().toString(QUrl::RemoveQuery));
    info.block(true);
}

// ---- TFrameWebBrowser ----

TFrameWebBrowser::TFrameWebBrowser(QWidget* AOwner, std::shared_ptr<const TOpenedApplication> Document)
    : TWebFrame(AOwner), Document(std::move(Document))
{
    StartDocumentWebEngine();
    setObjectName(QStringLiteral("FrameWebBrowser"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    WebBrowser = new QWebEngineView(this);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    auto* page = new TDocumentWebPage(WebBrowser);
    // A submission's document reads nothing but its own application's files.
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    // Owned by the frame, so that it outlives the page that asks it.
    m_filter = new TDocumentRequestFilter(this);
    page->setUrlRequestInterceptor(m_filter);
    WebBrowser->setPage(page);
    layout->addWidget(WebBrowser);

    // What the tab shows when the page's renderer has died.
    m_stoppedMessage = new QLabel(this);
    m_stoppedMessage->setObjectName(QStringLiteral("LblPageStopped"));
    m_stoppedMessage->setTextFormat(Qt::PlainText);
    m_stoppedMessage->setAlignment(Qt::AlignCenter);
    m_stoppedMessage->setWordWrap(true);
    m_stoppedMessage->hide();
    layout->addWidget(m_stoppedMessage);

    // The commands of the page's menu are the user's: its history steps, and its link commands
    // for the link the menu was opened on.
    for (const QWebEnginePage::WebAction a : {QWebEnginePage::Back, QWebEnginePage::Forward})
        connect(page->action(a), &QAction::triggered, this, [this] { m_historyStep = true; });
    for (const QWebEnginePage::WebAction a :
         {QWebEnginePage::OpenLinkInThisWindow, QWebEnginePage::OpenLinkInNewWindow, QWebEnginePage::OpenLinkInNewTab,
          QWebEnginePage::OpenLinkInNewBackgroundTab})
        connect(page->action(a), &QAction::triggered, this, [this] {
            if (const QWebEngineContextMenuRequest* menu = WebBrowser->lastContextMenuRequest())
                m_commandedLink = menu->linkUrl();
        });

    connect(page, &TDocumentWebPage::navigationRequested, this,
            [this](const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame, bool* cancel) {
                // Frames inside the page load only what the request filter lets through.
                if (isMainFrame) MainFrameNavigation(url, type, cancel);
            });
    connect(page, &TDocumentWebPage::windowRequested, this, [this](const QUrl& url) {
        if (url.isEmpty()) return;
        if (!m_hasLocation) {
            Refuse(url);
            return;
        }
        VerifyLinkClick(url, true);
    });
    connect(page, &TDocumentWebPage::windowRefused, this, &TFrameWebBrowser::Refuse);
    connect(page, &QWebEnginePage::renderProcessTerminated, this, &TFrameWebBrowser::RenderProcessTerminated);
    connect(WebBrowser, &QWebEngineView::urlChanged, this,
            [this](const QUrl&) { emit commandStateChanged(this, CanGoBack(), CanGoForward()); });
    connect(WebBrowser, &QWebEngineView::loadStarted, this, [this] { emit navigateStarted(this); });
    connect(WebBrowser, &QWebEngineView::loadProgress, this,
            [this](int progress) { emit progressChanged(this, progress, 100); });
    connect(WebBrowser, &QWebEngineView::loadFinished, this, [this](bool ok) { emit navigateComplete(this, ok); });
}

TFrameWebBrowser::~TFrameWebBrowser()
{
    // The page may still be asked while it goes; it must not ask a filter that is gone.
    if (QWebEnginePage* page = WebBrowser ? WebBrowser->page() : nullptr) page->setUrlRequestInterceptor(nullptr);
}

void TFrameWebBrowser::Refuse(const QUrl& url)
{
    WriteLog(QStringLiteral("A document's own navigation is refused: ") + url.toString(QUrl::RemoveQuery));
    emit navigationRefused(this, url);
}

void TFrameWebBrowser::MainFrameNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool* cancel)
{
    // The frame's own navigations: the tab's document, a followed link, the blank page (only the
    // view is ever given an address, and the engine may spell it its own way). The tab's first
    // page is still offered, as the handlers expect.
    if (!m_passingUrl.isEmpty() && type == QWebEnginePage::NavigationTypeTyped) {
        m_passingUrl.clear();
        if (!m_hasLocation) {
            emit beforeNavigate(this, url, cancel);
            if (!*cancel) m_hasLocation = true;
        }
        return;
    }
    if (!m_hasLocation) {
        *cancel = true;
        Refuse(url);
        return;
    }
    // The page menu's "Open link in this window" loads the link as if typed.
    if (type == QWebEnginePage::NavigationTypeTyped && sameAddress(m_commandedLink, url)) {
        *cancel = true;
        VerifyLinkClick(url, false);
        return;
    }
    switch (type) {
    case QWebEnginePage::NavigationTypeBackForward:
        // The tab's back and forward (or the page menu's); a page's history.back() is not.
        if (std::exchange(m_historyStep, false)) {
            emit beforeNavigate(this, url, cancel);
            return;
        }
        break;
    case QWebEnginePage::NavigationTypeReload:
        // The document shown again goes nowhere.
        if (sameAddress(url, WebBrowser->url())) return;
        break;
    case QWebEnginePage::NavigationTypeLinkClicked:
        // The engine calls a script's location change a link click too: taken up again once the
        // page has said whether the user clicked that link.
        *cancel = true;
        VerifyLinkClick(url, false);
        return;
    default:
        // Redirects (a meta refresh, a location change while the page loads), forms a script
        // submits, addresses typed by anyone but this frame.
        break;
    }
    if (MayGoByItself(url)) return;
    *cancel = true;
    Refuse(url);
}

void TFrameWebBrowser::VerifyLinkClick(const QUrl& url, bool newWindow)
{
    if (sameAddress(std::exchange(m_commandedLink, QUrl()), url)) {
        FollowLink(url);
        return;
    }
    QPointer<TFrameWebBrowser> self(this);
    WebBrowser->page()->runJavaScript(QString::fromLatin1(kTakeUserLink), QWebEngineScript::ApplicationWorld,
                                      [self, url, newWindow](const QVariant& clicked) {
                                          if (!self) return;
                                          if (sameAddress(QUrl(clicked.toString()), url)) {
                                              self->FollowLink(url);
                                          } else if (!newWindow && self->MayGoByItself(url)) {
                                              // The document's own way through its pages.
                                              self->ShowPage(url);
                                          } else {
                                              self->Refuse(url);
                                          }
                                      });
}

void TFrameWebBrowser::FollowLink(const QUrl& url)
{
    if (url.isLocalFile() && !IsInsideAllowedFolders(url.toLocalFile())) {
        WriteLog(QStringLiteral("A document's link to a file outside the application is not followed: ")
                 + url.toString(QUrl::RemoveQuery));
        emit navigationRefused(this, url);
        return;
    }
    bool cancel = false;
    emit beforeNavigate(this, url, &cancel);
    if (!cancel && url.isLocalFile()) NavigateTo(url.toLocalFile());
}

bool TFrameWebBrowser::MayGoByItself(const QUrl& url) const
{
    if (!url.isLocalFile() || !url.host().isEmpty() || m_applicationFolders.isEmpty()) return false;
    const QString target = paths::CleanPath(url.toLocalFile());
    const QString shown = WebBrowser->url().isLocalFile() ? WebBrowser->url().toLocalFile() : QString();
    if (shown.isEmpty() || !isPageKind(target) || !QFileInfo(target).isFile()) return false;
    return insideFolders(target, {QFileInfo(shown).absolutePath()}) && insideFolders(target, m_applicationFolders);
}

bool TFrameWebBrowser::IsInsideAllowedFolders(const QString& localFile) const
{
    return insideFolders(localFile, m_allowedFolders);
}

void TFrameWebBrowser::ShowPage(const QUrl& url)
{
    m_stoppedMessage->hide();
    WebBrowser->show();
    m_passingUrl = url;
    WebBrowser->setUrl(url);
}

bool TFrameWebBrowser::OpenFile(const QString& AFileName, const QString& aRelativePath)
{
    strCachedFileName.clear();
    TDocumentCopy copy;
    if (!ObtainDocumentCopy(Document.get(), AFileName, aRelativePath, copy, m_downloaded)) return false;
    if (RefuseServerErrorPage(Document.get(), AFileName, copy, m_downloaded)) return false;
    strCachedFileName = copy.Path;
    // The application's folders, and the document's own (its pictures and styles) when it lies
    // elsewhere, as a product-information package does.
    m_applicationFolders = OpenApplicationFolders(TLocationContext::Of(Document.get()));
    m_allowedFolders = m_applicationFolders;
    m_allowedFolders.append(QFileInfo(copy.Path).absolutePath());
    m_filter->setAllowedFolders(m_allowedFolders);
    m_hasLocation = false;
    m_historyStep = false;
    m_commandedLink.clear();
    ShowPage(QUrl::fromLocalFile(QFileInfo(copy.Path).absoluteFilePath()));
    return true;
}

void TFrameWebBrowser::NavigateTo(const QString& localFile)
{
    const QString file = QFileInfo(localFile).absoluteFilePath();
    // The file the link leads to, not its folder: a followed link widens nothing else.
    m_filter->allowFile(file);
    ShowPage(QUrl::fromLocalFile(file));
}

void TFrameWebBrowser::ClearCachedFiles()
{
    ShowPage(QUrl(QStringLiteral("about:blank")));
    if (m_downloaded) RemoveCachedDocument(Document.get(), strCachedFileName);
    m_downloaded = false;
}

bool TFrameWebBrowser::CanGoBack() const { return WebBrowser->history()->canGoBack(); }

bool TFrameWebBrowser::CanGoForward() const { return WebBrowser->history()->canGoForward(); }

void TFrameWebBrowser::GoBack()
{
    m_historyStep = CanGoBack();
    WebBrowser->back();
}

void TFrameWebBrowser::GoForward()
{
    m_historyStep = CanGoForward();
    WebBrowser->forward();
}

QString TFrameWebBrowser::LocationURL() const
{
    const QUrl url = WebBrowser->url();
    if (url.isEmpty()) return QString();
    return url.isLocalFile() ? url.toLocalFile() : url.toString();
}

bool TFrameWebBrowser::PageStopped() const { return !m_stoppedMessage->isHidden(); }

void TFrameWebBrowser::RenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode)
{
    if (status == QWebEnginePage::NormalTerminationStatus) return;
    WriteLog(QStringLiteral("A document's page ended abnormally (status %1, exit code %2): %3")
                 .arg(int(status))
                 .arg(exitCode)
                 .arg(WebBrowser->url().toString(QUrl::RemoveQuery)));
    m_stoppedMessage->setText(
        DocumentText("msg.document.page.stopped",
                     "This document stopped working (it may have used too much memory) and is no longer shown. "
                     "Close the tab, or open the document again."));
    WebBrowser->hide();
    m_stoppedMessage->show();
}
