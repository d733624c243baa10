#include "web/HomePageView.h"

#include "common/ProgramLog.h"
#include "web/UFrameWebBrowser.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineView>

bool THomePageRequestFilter::isAllowed(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("data")
        || scheme == QLatin1String("blob") || scheme == QLatin1String("about");
}

void THomePageRequestFilter::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (isAllowed(info.requestUrl())) return;
    WriteLog(QStringLiteral("A request of the home page is refused: ") + info.requestUrl().toString(QUrl::RemoveQuery));
    info.block(true);
}

namespace {

// The home page's own profile, in memory only: the documents' profile refuses every web request.
QWebEngineProfile* homePageProfile()
{
    static QWebEngineProfile* profile = new QWebEngineProfile(QCoreApplication::instance());
    return profile;
}

} // namespace

THomePageView::THomePageView(QWidget* parent) : TWebHomePage(parent)
{
    StartDocumentWebEngine();
    setObjectName(QStringLiteral("HomePageView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("WebBrowserHome"));
    auto* page = new TDocumentWebPage(homePageProfile(), m_view);
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    m_filter = new THomePageRequestFilter(this);
    page->setUrlRequestInterceptor(m_filter);
    // The page goes where its links lead, within the web.
    connect(page, &TDocumentWebPage::navigationRequested, this,
            [](const QUrl& url, QWebEnginePage::NavigationType, bool, bool* cancel) {
                if (!THomePageRequestFilter::isAllowed(url)) *cancel = true;
            });
    connect(page, &TDocumentWebPage::windowRequested, this, [this](const QUrl& url) {
        if (THomePageRequestFilter::isAllowed(url)) m_view->load(url);
    });
    m_view->setPage(page);
    layout->addWidget(m_view);
}

THomePageView::~THomePageView()
{
    // The page may still be asked while it goes; it must not ask a filter that is gone.
    if (QWebEnginePage* page = m_view ? m_view->page() : nullptr) page->setUrlRequestInterceptor(nullptr);
}

void THomePageView::ShowPage(const QUrl& address)
{
    m_address = address;
    if (AdmitWebHomePage(address)) {
        m_view->load(address);
        return;
    }
    // The engine started with another home page's server (or none) let through; it reads that
    // once, so this one shows from the next start.
    WriteLog(QStringLiteral("The home page %1 shows when the program starts again.")
                 .arg(address.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
    m_view->setHtml(QStringLiteral("<html><body><p>%1</p><p>%2</p></body></html>")
                        .arg(QStringLiteral("The new home page shows when the program starts again:"),
                             address.toString(QUrl::RemoveUserInfo).toHtmlEscaped()));
}

void THomePageView::Clear()
{
    m_address = QUrl();
    m_view->setUrl(QUrl(QStringLiteral("about:blank")));
}
