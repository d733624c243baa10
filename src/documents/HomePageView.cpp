/*
 * Shows a web page in an embedded web view and holds it to a short list of address schemes. The
 * same test, isAllowed, decides for the requests the filter intercepts, for navigations of the
 * page and for windows it asks for, so a change to the list affects all three. The constructor
 * connects these to the page before the view gets it; ShowPage and Clear afterwards only change
 * the address.
 */
#include "documents/HomePageView.h"

#include "common/ProgramLog.h"
#include "documents/UFrameWebBrowser.h"

#include <QVBoxLayout>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineView>

bool THomePageRequestFilter::isAllowed(const QUrl& url)
{
    // "file" is not among the schemes, so local files are refused; "about" is needed for the blank
    // page that Clear loads.
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("data")
        || scheme == QLatin1String("blob") || scheme == QLatin1String("about");
}

void THomePageRequestFilter::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (isAllowed(info.requestUrl())) return;
    // The query is left out so that its values do not end up in the log.
    WriteLog(QStringLiteral("A request of the home page is refused: ") + info.requestUrl().toString(QUrl::RemoveQuery));
    info.block(true);
}

THomePageView::THomePageView(QWidget* parent) : QWidget(parent)
{
    StartDocumentWebEngine();
    setObjectName(QStringLiteral("HomePageView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("WebBrowserHome"));
    auto* page = new TDocumentWebPage(m_view);
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    // The page does not take ownership of an interceptor, so the filter is made a child of this
    // widget.
    m_filter = new THomePageRequestFilter(this);
    page->setUrlRequestInterceptor(m_filter);
    // The page goes where its links lead, within the web.
    connect(page, &TDocumentWebPage::navigationRequested, this,
            [](const QUrl& url, QWebEnginePage::NavigationType, bool, bool* cancel) {
                // The flag is only ever set, so a cancellation made elsewhere is not undone.
                if (!THomePageRequestFilter::isAllowed(url)) *cancel = true;
            });
    connect(page, &TDocumentWebPage::windowRequested, this, [this](const QUrl& url) {
        // No second window opens: an allowed address replaces the page in this view, and another
        // one is dropped.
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
    m_view->load(address);
}

void THomePageView::Clear()
{
    // Emptied together with the view, so m_address does not name a page that is no longer shown.
    m_address = QUrl();
    m_view->setUrl(QUrl(QStringLiteral("about:blank")));
}
