#pragma once
// The web-browser frame of a content tab: HTML, XML and every document no other frame shows, in
// a QWebEngineView.
//
// A submission's document is shown, never obeyed. The document the tab shows changes only for
// the frame's own navigations (the document the tab opens, a link the tab follows, the blank
// page), for a command the user chose (the tab's back and forward, the page menu's link and
// history commands) and for a link the user really clicked (or activated with the keyboard) in
// the page: the engine calls every navigation a script starts a link click too, so a link click
// counts only when the page's own click on that link, made by the browser from the user's input,
// was seen by a script of the frame in a world the page's scripts cannot reach. Only those are
// offered to beforeNavigate, so that the main window can follow links its own way; a file
// outside the allowed folders is refused even then. A navigation the document starts by itself
// (a script, a redirect, a form it submits) is refused, unless it stays in the shown document's
// own folder tree inside the application and goes to a page the tab shows: that one is shown in
// the tab and offered to no one. Windows the page opens are refused unless the user clicked a
// link for them. The page reads nothing outside its allowed files, reaches no network (see
// DocumentWebEngineSwitches), shows no script dialogs, and a page whose renderer dies leaves a
// message in the tab.

#include "documents/WebFrame.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>
#include <QWidget>

#include <memory>

class QLabel;
class TOpenedApplication;
class QWebEngineProfile;
class QWebEngineView;

// Chromium's switches for document tabs, added to QTWEBENGINE_CHROMIUM_FLAGS while the web engine
// starts (the first frame does it). No frame of a page reaches the network, whatever made the
// frame (the page, a script, an empty or srcdoc frame, a worker), as no script of ours is needed:
// - every connection the engine makes for a page (HTTP, WebSocket, TURN over TCP, WebTransport)
//   goes to a proxy at a loopback port the program holds closed, loopback addresses included
//   (Chromium otherwise connects to them directly), and host names are left to that proxy, so
//   nothing is looked up in the DNS either (the one exception is the server of a web home page the
//   user chose, see AdmitWebHomePage; a document's requests are still refused by its profile);
// - WebRTC sends nothing outside the proxy (no STUN, no TURN over UDP, no host candidates);
// - a page's script heap is capped, so that a runaway page ends its own renderer instead of
//   the machine.
QString DocumentWebEngineSwitches();
// Starts the web engine with those switches, once; every view of the program's own calls it
// before it makes its first page.
void StartDocumentWebEngine();
// The home page the user chose may be a web address: its server alone is reached directly, past
// the closed proxy, by the home page's own view (documents still refuse every web request). The
// engine takes its switches once, so only the server named before it starts can be admitted:
// true when `address` is on that server (then or later), false for any other.
bool AdmitWebHomePage(const QUrl& address);

// The loopback port the engine's proxy names: bound by the program (never listening) for its
// whole run, so that no other program can listen there.
int ClosedLoopbackPort();

// The page of a document browser: asks its frame before each navigation; keeps script dialogs and
// console messages to itself.
class TDocumentWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit TDocumentWebPage(QObject* parent = nullptr);
    // A page of another profile than the documents' (null: theirs).
    TDocumentWebPage(QWebEngineProfile* profile, QObject* parent);

    // The script dialogs (alert, confirm, prompt) the page asked for and did not get.
    int SuppressedDialogs() const { return m_suppressedDialogs; }

signals:
    void navigationRequested(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame, bool* cancel);
    // A window the page asks for with a user gesture (a click on a link with a target, a script
    // run by a click, "Open link in new window"); `url` is the address it was to show.
    void windowRequested(const QUrl& url);
    // A window the page tried to open without one.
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

class TFrameWebBrowser : public TWebFrame {
    Q_OBJECT
public:
    // The application the shown document belongs to: its package folder keeps the copies of
    // server documents (hand-off mode).
    const std::shared_ptr<const TOpenedApplication> Document;

    explicit TFrameWebBrowser(QWidget* AOwner = nullptr, std::shared_ptr<const TOpenedApplication> Document = nullptr);
    ~TFrameWebBrowser() override;

    QString strCachedFileName;
    QWebEngineView* WebBrowser = nullptr;

    bool OpenFile(const QString& AFileName, const QString& aRelativePath) override;
    void ClearCachedFiles() override;
    bool CanGoBack() const override;
    bool CanGoForward() const override;
    void GoBack() override;
    void GoForward() override;
    QString LocationURL() const override;
    bool HasLocation() const override { return m_hasLocation; }
    void NavigateTo(const QString& localFile) override;
    bool PageStopped() const override;
    bool IsInsideAllowedFolders(const QString& localFile) const override;

private:
    void MainFrameNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool* cancel);
    // A link click or a window the page asked for: followed when the user clicked a link to
    // `url` (or chose a command for it), else taken as the document's own navigation.
    void VerifyLinkClick(const QUrl& url, bool newWindow);
    void FollowLink(const QUrl& url);
    // Whether the document may go to `url` by itself: a page in the shown document's own
    // folder tree inside the application.
    bool MayGoByItself(const QUrl& url) const;
    void Refuse(const QUrl& url);
    void ShowPage(const QUrl& url);
    void RenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);

    bool m_downloaded = false;
    bool m_hasLocation = false;
    bool m_historyStep = false; // GoBack or GoForward asked the browser for a history step
    QUrl m_passingUrl; // the navigation the frame itself started
    QUrl m_commandedLink; // the link of the page menu's link command the user chose last
    QStringList m_applicationFolders; // the open application's folders
    QStringList m_allowedFolders; // those and the folder of the document the tab opened
    TDocumentRequestFilter* m_filter = nullptr;
    QLabel* m_stoppedMessage = nullptr;
};
