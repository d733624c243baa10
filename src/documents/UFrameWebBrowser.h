#pragma once
// The web-browser frame of a content tab: HTML, XML and every document no other frame shows, in
// a QWebEngineView. Navigations are offered to beforeNavigate first (the tab's own first page
// too), so that the main window can follow links in a document its own way; the browser's back
// and forward states are reported after each navigation.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>
#include <QWidget>

#include <memory>

class TOpenedApplication;
class QWebEngineView;

// The page of a document browser: asks its frame before each navigation.
class TDocumentWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;

signals:
    void navigationRequested(const QUrl& url, bool isMainFrame, bool* cancel);
    // A link or script asked for a new window; `url` is the address it was to show.
    void newWindowRequested(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // The engine has no windows of its own: the new window is a page that only catches the
    // address it is sent to and hands it on.
    QWebEnginePage* createWindow(WebWindowType type) override;
};

// What a submission's document may load in its tab: file addresses inside the allowed folders
// (the open application's, and the shown document's own folder), and the browser's own data,
// blob and about addresses. Every other request (the network, files elsewhere) is refused.
class TDocumentRequestFilter : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
    void setAllowedFolders(const QStringList& folders);
    bool isAllowed(const QUrl& url) const;

private:
    QStringList m_folders; // cleaned, with links resolved
};

class TFrameWebBrowser : public QWidget {
    Q_OBJECT
public:
    // The application the shown document belongs to: its package folder keeps the copies of
    // server documents (hand-off mode).
    std::shared_ptr<const TOpenedApplication> Document;

    explicit TFrameWebBrowser(QWidget* AOwner = nullptr);
    ~TFrameWebBrowser() override;

    QString strCachedFileName;
    QWebEngineView* WebBrowser = nullptr;

    // Shows the document: false (after a warning) when the copy is missing or a server copy is
    // the server's error page.
    bool OpenFile(const QString& AFileName, const QString& aRelativePath);
    // Shows "about:blank"; deletes the cache copy when the frame downloaded it.
    void ClearCachedFiles();
    bool CanGoBack() const;
    bool CanGoForward() const;
    void GoBack();
    void GoForward();
    // The address the browser shows; empty before the first navigation.
    QString LocationURL() const;
    // False until the browser has accepted the navigation to the document the tab opened (its
    // own first page), true for every navigation after it.
    bool HasLocation() const { return m_hasLocation; }
    // Shows another local document in place of the current one (a link followed in the tab):
    // its folder is allowed too, and the navigation is not offered to beforeNavigate again.
    void NavigateTo(const QString& localFile);
    // A new window asked for by the document: the browser lets it open, which here means the
    // address is offered to beforeNavigate as a followed link and, when that lets it pass,
    // shown in this tab.
    void OpenNewWindow(const QUrl& url);

signals:
    // Before the browser follows a link or loads an address; set *cancel to stop it.
    void beforeNavigate(TFrameWebBrowser* frame, const QUrl& url, bool* cancel);
    // The back (command 2) and forward (command 1) states after a navigation.
    void commandStateChanged(TFrameWebBrowser* frame, bool canGoBack, bool canGoForward);
    // A page load began (after beforeNavigate let it pass), went on (`progress` of
    // `progressMax`) and ended (also when it failed or was stopped).
    void navigateStarted(TFrameWebBrowser* frame);
    void progressChanged(TFrameWebBrowser* frame, int progress, int progressMax);
    void navigateComplete(TFrameWebBrowser* frame, bool ok);

private:
    bool m_downloaded = false;
    bool m_hasLocation = false;
    QUrl m_passingUrl; // the navigation NavigateTo started
    TDocumentRequestFilter* m_filter = nullptr;
};
