#pragma once
// The web-browser frame of a content tab: HTML, XML and every document no other frame shows, in
// a QWebEngineView.
//
// A submission's document is shown, never obeyed: only the navigations the frame starts itself
// (the document the tab opens, a link the tab follows, the blank page) and the ones the user
// starts in the page (a click on a link, back and forward) leave the document, and only those
// are offered to beforeNavigate, so that the main window can follow links its own way. Redirects,
// script navigations and windows the page opens by itself are refused without a word. The page
// reads nothing outside its allowed files, shows no script dialogs, gets no WebRTC, and a page
// whose renderer dies leaves a message in the tab.

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>
#include <QWidget>

#include <memory>

class QLabel;
class TOpenedApplication;
class QWebEngineView;

// Chromium's switches for document tabs, added to QTWEBENGINE_CHROMIUM_FLAGS while the web engine
// starts (the first frame does it): no WebRTC over UDP (no STUN, TURN over UDP or mDNS), and a
// page's script heap capped, so that a runaway page ends its own renderer instead of the machine.
QString DocumentWebEngineSwitches();

// The page of a document browser: asks its frame before each navigation; keeps script dialogs and
// console messages to itself.
class TDocumentWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit TDocumentWebPage(QObject* parent = nullptr);

    // The script dialogs (alert, confirm, prompt) the page asked for and did not get.
    int SuppressedDialogs() const { return m_suppressedDialogs; }

signals:
    void navigationRequested(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame, bool* cancel);
    // A window the user asked for (a click on a link with a target, "Open link in new window");
    // `url` is the address it was to show. Windows the page opens by itself never get here.
    void windowRequested(const QUrl& url);
    // A window the page tried to open by itself.
    void windowRefused(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // The engine has no windows of its own: a new window is asked for through windowRequested.
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceID) override;

private:
    void suppressDialog(const QString& kind, const QString& msg);
    int m_suppressedDialogs = 0;
};

// What a submission's document may load in its tab: file addresses inside the allowed folders
// (the open application's, and the folder of the document the tab opened), the single files the
// tab was sent to by a followed link, and the browser's own data, blob and about addresses. Every
// other request (the network, files elsewhere) is refused.
class TDocumentRequestFilter : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
    void setAllowedFolders(const QStringList& folders);
    // One more file (not its folder) that may be loaded.
    void allowFile(const QString& file);
    bool isAllowed(const QUrl& url) const;

private:
    QStringList m_folders; // cleaned, with links resolved
    QStringList m_files; // likewise
};

class TFrameWebBrowser : public QWidget {
    Q_OBJECT
public:
    // The application the shown document belongs to: its package folder keeps the copies of
    // server documents (hand-off mode).
    const std::shared_ptr<const TOpenedApplication> Document;

    explicit TFrameWebBrowser(QWidget* AOwner = nullptr, std::shared_ptr<const TOpenedApplication> Document = nullptr);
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
    // that file may be loaded too (its folder is not opened to the page), and the navigation is
    // not offered to beforeNavigate again.
    void NavigateTo(const QString& localFile);
    // A new window asked for by the user: it is offered to beforeNavigate as a followed link and,
    // when that lets it pass, shown in this tab.
    void OpenNewWindow(const QUrl& url);
    // True while the page's renderer has ended abnormally and the tab shows why instead.
    bool PageStopped() const;

signals:
    // Before the browser follows a link the user clicked, or goes back or forward; set *cancel to
    // stop it. Navigations the document starts by itself never get here.
    void beforeNavigate(TFrameWebBrowser* frame, const QUrl& url, bool* cancel);
    // A navigation or window the document started by itself, refused.
    void navigationRefused(TFrameWebBrowser* frame, const QUrl& url);
    // The back (command 2) and forward (command 1) states after a navigation.
    void commandStateChanged(TFrameWebBrowser* frame, bool canGoBack, bool canGoForward);
    // A page load began (after beforeNavigate let it pass), went on (`progress` of
    // `progressMax`) and ended (also when it failed or was stopped).
    void navigateStarted(TFrameWebBrowser* frame);
    void progressChanged(TFrameWebBrowser* frame, int progress, int progressMax);
    void navigateComplete(TFrameWebBrowser* frame, bool ok);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MainFrameNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool* cancel);
    void Refuse(const QUrl& url);
    // Input of the user in the page's view, or a navigation command of its context menu.
    void UserActed() { m_userActed.start(); }
    bool TakeUserAction();
    void WatchInput(QObject* child);
    void ShowPage(const QUrl& url);
    void RenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);

    bool m_downloaded = false;
    bool m_hasLocation = false;
    bool m_historyStep = false; // GoBack or GoForward asked the browser for a history step
    QUrl m_passingUrl; // the navigation the frame itself started
    QElapsedTimer m_userActed; // since the user last clicked or pressed a key in the page
    TDocumentRequestFilter* m_filter = nullptr;
    QLabel* m_stoppedMessage = nullptr;
};
