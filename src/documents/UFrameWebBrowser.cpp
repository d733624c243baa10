#include "documents/UFrameWebBrowser.h"

#include "documents/FrameSupport.h"
#include "foundation/ProgramLog.h"

#include <QFileInfo>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineView>

bool TDocumentWebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame)
{
    bool cancel = false;
    emit navigationRequested(url, isMainFrame, &cancel);
    return !cancel;
}

TFrameWebBrowser::TFrameWebBrowser(QWidget* AOwner) : QWidget(AOwner)
{
    setObjectName(QStringLiteral("FrameWebBrowser"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    WebBrowser = new QWebEngineView(this);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    auto* page = new TDocumentWebPage(WebBrowser);
    WebBrowser->setPage(page);
    layout->addWidget(WebBrowser);
    connect(page, &TDocumentWebPage::navigationRequested, this, [this](const QUrl& url, bool isMainFrame, bool* cancel) {
        if (isMainFrame) emit beforeNavigate(this, url, cancel);
    });
    connect(WebBrowser, &QWebEngineView::urlChanged, this,
            [this](const QUrl&) { emit commandStateChanged(this, CanGoBack(), CanGoForward()); });
}

bool TFrameWebBrowser::OpenFile(const QString& AFileName, const QString& aRelativePath)
{
    strCachedFileName.clear();
    TDocumentCopy copy;
    if (!ObtainDocumentCopy(AFileName, aRelativePath, copy, m_downloaded)) return false;
    if (RefuseServerErrorPage(AFileName, copy, m_downloaded)) return false;
    strCachedFileName = copy.Path;
    WebBrowser->setUrl(QUrl::fromLocalFile(QFileInfo(copy.Path).absoluteFilePath()));
    return true;
}

void TFrameWebBrowser::ClearCachedFiles()
{
    WebBrowser->setUrl(QUrl(QStringLiteral("about:blank")));
    if (m_downloaded) RemoveCachedDocument(strCachedFileName);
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
