#include "documents/UFrameWebBrowser.h"

#include "documents/FrameSupport.h"
#include "foundation/Paths.h"
#include "foundation/ProgramLog.h"
#include "parsing/DocumentLocation.h"

#include <functional>

#include <QFileInfo>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineView>

namespace {

QString realFolder(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QString() : paths::CleanPath(canonical);
}

// The page a new window gets: it shows nothing, hands the first real address it is sent to on
// and goes.
class TNewWindowPage : public QWebEnginePage {
public:
    TNewWindowPage(QWebEngineProfile* profile, QObject* parent, std::function<void(const QUrl&)> caught)
        : QWebEnginePage(profile, parent), m_caught(std::move(caught))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (!isMainFrame || url.isEmpty() || url.scheme() == QLatin1String("about")) return false;
        if (m_caught) {
            auto caught = std::move(m_caught);
            m_caught = nullptr;
            deleteLater();
            caught(url);
        }
        return false;
    }

private:
    std::function<void(const QUrl&)> m_caught;
};

} // namespace

void TDocumentRequestFilter::setAllowedFolders(const QStringList& folders)
{
    m_folders.clear();
    for (const QString& f : folders) {
        const QString real = realFolder(f);
        if (!real.isEmpty() && !m_folders.contains(real)) m_folders.append(real);
    }
}

bool TDocumentRequestFilter::isAllowed(const QUrl& url) const
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("data") || scheme == QLatin1String("blob") || scheme == QLatin1String("about"))
        return true;
    if (scheme != QLatin1String("file") || !url.host().isEmpty()) return false;
    const QString path = paths::CleanPath(url.toLocalFile());
    // Where the file's links lead counts; a file not there yet counts by its folder.
    QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty()) {
        const QString folder = realFolder(QFileInfo(path).absolutePath());
        if (folder.isEmpty()) return false;
        real = folder + QLatin1Char('/') + QFileInfo(path).fileName();
    }
    real = paths::CleanPath(real);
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

bool TDocumentWebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame)
{
    bool cancel = false;
    emit navigationRequested(url, isMainFrame, &cancel);
    return !cancel;
}

QWebEnginePage* TDocumentWebPage::createWindow(WebWindowType)
{
    QPointer<TDocumentWebPage> self(this);
    return new TNewWindowPage(profile(), this, [self](const QUrl& url) {
        if (self) emit self->newWindowRequested(url);
    });
}

TFrameWebBrowser::TFrameWebBrowser(QWidget* AOwner) : QWidget(AOwner)
{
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
    // Owned by the frame, so that it outlives the page that asks it.
    m_filter = new TDocumentRequestFilter(this);
    page->setUrlRequestInterceptor(m_filter);
    WebBrowser->setPage(page);
    layout->addWidget(WebBrowser);
    connect(page, &TDocumentWebPage::navigationRequested, this,
            [this](const QUrl& url, bool isMainFrame, bool* cancel) {
                if (!isMainFrame) return;
                if (!m_passingUrl.isEmpty() && url == m_passingUrl) {
                    m_passingUrl.clear();
                    m_hasLocation = true;
                    return;
                }
                emit beforeNavigate(this, url, cancel);
                if (!*cancel) m_hasLocation = true;
            });
    connect(WebBrowser, &QWebEngineView::urlChanged, this,
            [this](const QUrl&) { emit commandStateChanged(this, CanGoBack(), CanGoForward()); });
    connect(WebBrowser, &QWebEngineView::loadStarted, this, [this] { emit navigateStarted(this); });
    connect(WebBrowser, &QWebEngineView::loadProgress, this,
            [this](int progress) { emit progressChanged(this, progress, 100); });
    connect(WebBrowser, &QWebEngineView::loadFinished, this, [this](bool ok) { emit navigateComplete(this, ok); });
    connect(page, &TDocumentWebPage::newWindowRequested, this, &TFrameWebBrowser::OpenNewWindow);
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

TFrameWebBrowser::~TFrameWebBrowser()
{
    // The page may still be asked while it goes; it must not ask a filter that is gone.
    if (QWebEnginePage* page = WebBrowser ? WebBrowser->page() : nullptr) page->setUrlRequestInterceptor(nullptr);
}

bool TFrameWebBrowser::OpenFile(const QString& AFileName, const QString& aRelativePath)
{
    strCachedFileName.clear();
    TDocumentCopy copy;
    if (!ObtainDocumentCopy(Document.get(), AFileName, aRelativePath, copy, m_downloaded)) return false;
    if (RefuseServerErrorPage(Document.get(), AFileName, copy, m_downloaded)) return false;
    strCachedFileName = copy.Path;
    QStringList folders = OpenApplicationFolders(TLocationContext::Of(Document.get()));
    folders.append(QFileInfo(copy.Path).absolutePath());
    m_filter->setAllowedFolders(folders);
    m_hasLocation = false;
    WebBrowser->setUrl(QUrl::fromLocalFile(QFileInfo(copy.Path).absoluteFilePath()));
    return true;
}

void TFrameWebBrowser::NavigateTo(const QString& localFile)
{
    const QString file = QFileInfo(localFile).absoluteFilePath();
    QStringList folders = OpenApplicationFolders(TLocationContext::Of(Document.get()));
    if (!strCachedFileName.isEmpty()) folders.append(QFileInfo(strCachedFileName).absolutePath());
    folders.append(QFileInfo(file).absolutePath());
    m_filter->setAllowedFolders(folders);
    m_passingUrl = QUrl::fromLocalFile(file);
    WebBrowser->setUrl(m_passingUrl);
}

void TFrameWebBrowser::ClearCachedFiles()
{
    WebBrowser->setUrl(QUrl(QStringLiteral("about:blank")));
    if (m_downloaded) RemoveCachedDocument(Document.get(), strCachedFileName);
    m_downloaded = false;
}

bool TFrameWebBrowser::CanGoBack() const { return WebBrowser->history()->canGoBack(); }

bool TFrameWebBrowser::CanGoForward() const { return WebBrowser->history()->canGoForward(); }

void TFrameWebBrowser::GoBack() { WebBrowser->back(); }

void TFrameWebBrowser::GoForward() { WebBrowser->forward(); }

QString TFrameWebBrowser::LocationURL() const
{
    const QUrl url = WebBrowser->url();
    if (url.isEmpty()) return QString();
    return url.isLocalFile() ? url.toLocalFile() : url.toString();
}
