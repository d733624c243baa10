#include "documents/UFrameWebBrowser.h"

#include "documents/FrameSupport.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "parsing/DocumentLocation.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineView>

#include <utility>

namespace {

// How long after a click or key press in the page a link navigation still counts as the user's:
// the click reaches the page's renderer and comes back as a navigation request in far less, also
// on a busy machine.
constexpr qint64 kUserActionWindowMs = 3000;

// Runs in every frame of a document before the document's own script: a page cannot make a
// peer connection (TURN over TCP is the one WebRTC road the engine switches leave open).
const char* const kNoPeerConnections = R"((function () {
  for (const name of ['RTCPeerConnection', 'webkitRTCPeerConnection']) {
    try { Object.defineProperty(window, name, { value: undefined, writable: false, configurable: false }); }
    catch (e) { }
  }
})();)";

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

// The engine reads its switches once, when its first profile is made: the first document frame
// makes it with ours added. The environment is put back, so that programs started later (the
// desktop's browser among them) do not inherit them.
void StartDocumentWebEngine()
{
    static bool started = false;
    if (started) return;
    started = true;
    const char* const name = "QTWEBENGINE_CHROMIUM_FLAGS";
    const bool had = qEnvironmentVariableIsSet(name);
    const QByteArray previous = qgetenv(name);
    QByteArray flags = previous.trimmed();
    if (!flags.isEmpty()) flags += ' ';
    flags += DocumentWebEngineSwitches().toLatin1();
    qputenv(name, flags);
    QWebEngineProfile::defaultProfile();
    if (had)
        qputenv(name, previous);
    else
        qunsetenv(name);
}

} // namespace

QString DocumentWebEngineSwitches()
{
    return QStringLiteral("--force-webrtc-ip-handling-policy=disable_non_proxied_udp "
                          "--js-flags=--max-old-space-size=512");
}

// ---- TDocumentWebPage ----

TDocumentWebPage::TDocumentWebPage(QObject* parent) : QWebEnginePage(parent)
{
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        if (request.isUserInitiated())
            emit windowRequested(request.requestedUrl());
        else
            emit windowRefused(request.requestedUrl());
    });
    QWebEngineScript script;
    script.setName(QStringLiteral("no-peer-connections"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(QString::fromLatin1(kNoPeerConnections));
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
    : QWidget(AOwner), Document(std::move(Document))
{
    StartDocumentWebEngine();
    setObjectName(QStringLiteral("FrameWebBrowser"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    WebBrowser = new QWebEngineView(this);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    // The view's input widget comes and goes with the page's renderer: each is watched.
    WebBrowser->installEventFilter(this);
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
    for (QObject* child : WebBrowser->children()) WatchInput(child);
    layout->addWidget(WebBrowser);

    // What the tab shows when the page's renderer has died.
    m_stoppedMessage = new QLabel(this);
    m_stoppedMessage->setObjectName(QStringLiteral("LblPageStopped"));
    m_stoppedMessage->setTextFormat(Qt::PlainText);
    m_stoppedMessage->setAlignment(Qt::AlignCenter);
    m_stoppedMessage->setWordWrap(true);
    m_stoppedMessage->hide();
    layout->addWidget(m_stoppedMessage);

    // The navigation commands of the page's context menu are the user's.
    for (const QWebEnginePage::WebAction a :
         {QWebEnginePage::Back, QWebEnginePage::Forward, QWebEnginePage::Reload, QWebEnginePage::OpenLinkInThisWindow})
        connect(page->action(a), &QAction::triggered, this, [this, a] {
            UserActed();
            if (a == QWebEnginePage::Back || a == QWebEnginePage::Forward) m_historyStep = true;
        });

    connect(page, &TDocumentWebPage::navigationRequested, this,
            [this](const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame, bool* cancel) {
                // Frames inside the page load only what the request filter lets through.
                if (isMainFrame) MainFrameNavigation(url, type, cancel);
            });
    connect(page, &TDocumentWebPage::windowRequested, this, &TFrameWebBrowser::OpenNewWindow);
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

void TFrameWebBrowser::WatchInput(QObject* child)
{
    if (child && child->isWidgetType()) child->installEventFilter(this);
}

bool TFrameWebBrowser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == WebBrowser) {
        if (event->type() == QEvent::ChildAdded) WatchInput(static_cast<QChildEvent*>(event)->child());
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        UserActed();
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) UserActed();
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool TFrameWebBrowser::TakeUserAction()
{
    const bool acted = m_userActed.isValid() && m_userActed.elapsed() <= kUserActionWindowMs;
    // One click, one navigation: the page cannot ride on it twice.
    m_userActed.invalidate();
    return acted;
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
    bool userStarted = false;
    switch (type) {
    case QWebEnginePage::NavigationTypeBackForward:
        // The tab's back and forward (or the context menu's); a page's history.back() is not.
        userStarted = std::exchange(m_historyStep, false);
        break;
    case QWebEnginePage::NavigationTypeLinkClicked:
    case QWebEnginePage::NavigationTypeFormSubmitted:
    case QWebEnginePage::NavigationTypeReload:
    case QWebEnginePage::NavigationTypeOther:
        // The engine calls a script's location change a link click too: only a click or key
        // press of the user just before makes it one.
        userStarted = TakeUserAction();
        break;
    default:
        // Redirects (a meta refresh, a location change while the page loads) and addresses typed
        // by anyone but this frame.
        break;
    }
    if (!userStarted || !m_hasLocation) {
        *cancel = true;
        Refuse(url);
        return;
    }
    emit beforeNavigate(this, url, cancel);
}

void TFrameWebBrowser::OpenNewWindow(const QUrl& url)
{
    if (url.isEmpty()) return;
    bool cancel = false;
    emit beforeNavigate(this, url, &cancel);
    if (cancel) return;
    // Shown here, as a link followed in the tab; the request filter still decides what loads.
    if (url.isLocalFile()) NavigateTo(url.toLocalFile());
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
    QStringList folders = OpenApplicationFolders(TLocationContext::Of(Document.get()));
    folders.append(QFileInfo(copy.Path).absolutePath());
    m_filter->setAllowedFolders(folders);
    m_hasLocation = false;
    m_historyStep = false;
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
