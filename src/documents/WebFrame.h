#pragma once
// What the document tabs and the main window know of the web views: a content tab's web-browser
// frame and the web home page. The views themselves, and the web engine under them, live in a
// module of their own (src/web, built as corvane-web.so beside the programs) that the program
// loads when it first shows a web document or a web home page. The engine's libraries are large:
// a window that never shows a web page does not carry them.

#include <QString>
#include <QUrl>
#include <QWidget>

#include <memory>

class TOpenedApplication;

class TWebFrame : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Shows the document: false (after a warning) when the copy is missing or a server copy is
    // the server's error page.
    virtual bool OpenFile(const QString& AFileName, const QString& aRelativePath) = 0;
    // Shows "about:blank"; deletes the cache copy when the frame downloaded it.
    virtual void ClearCachedFiles() = 0;
    virtual bool CanGoBack() const = 0;
    virtual bool CanGoForward() const = 0;
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    // The address the browser shows; empty before the first navigation.
    virtual QString LocationURL() const = 0;
    // False until the browser has accepted the navigation to the document the tab opened (its
    // own first page), true for every navigation after it.
    virtual bool HasLocation() const = 0;
    // Shows another local document in place of the current one (a link followed in the tab):
    // that file may be loaded too (its folder is not opened to the page), and the navigation is
    // not offered to beforeNavigate again.
    virtual void NavigateTo(const QString& localFile) = 0;
    // True while the page's renderer has ended abnormally and the tab shows why instead.
    virtual bool PageStopped() const = 0;
    // Whether a local file lies (with its links resolved) inside the folders the tab's page may
    // read: the application's and the folder of the document the tab opened.
    virtual bool IsInsideAllowedFolders(const QString& localFile) const = 0;

signals:
    // Before the browser follows a link the user clicked, or goes back or forward; set *cancel to
    // stop it. Navigations the document starts by itself never get here.
    void beforeNavigate(TWebFrame* frame, const QUrl& url, bool* cancel);
    // A navigation or window the document started by itself, refused.
    void navigationRefused(TWebFrame* frame, const QUrl& url);
    // The back (command 2) and forward (command 1) states after a navigation.
    void commandStateChanged(TWebFrame* frame, bool canGoBack, bool canGoForward);
    // A page load began (after beforeNavigate let it pass), went on (`progress` of
    // `progressMax`) and ended (also when it failed or was stopped).
    void navigateStarted(TWebFrame* frame);
    void progressChanged(TWebFrame* frame, int progress, int progressMax);
    void navigateComplete(TWebFrame* frame, bool ok);
};

// The content area's start page when the configured home page is a web address.
class TWebHomePage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Shows the page at `address` (an http or https address).
    virtual void ShowPage(const QUrl& address) = 0;
    // Leaves the page (the home page is no web address any more).
    virtual void Clear() = 0;
    // The address last asked for.
    virtual QUrl Address() const = 0;
};

// What the web module makes.
struct TWebParts {
    TWebFrame* (*NewFrame)(QWidget* owner, std::shared_ptr<const TOpenedApplication> document);
    TWebHomePage* (*NewHomePage)(QWidget* parent);
    // Lets the server of a web home page through, when the engine has yet to start: true when
    // `address` is on the server let through (then or later).
    bool (*AdmitWebHomePage)(const QUrl& address);
};

// The web parts: those linked into the program (the test programs link them), else those of the
// module, loaded the first time. Null when the module cannot be loaded; `error` then says why.
// Window thread only.
const TWebParts* WebParts(QString* error = nullptr);

// The module's file (corvane-web.so in the program's folder unless set), for a program whose
// module lies elsewhere; set before the first WebParts.
void SetWebModulePath(const QString& path);
QString WebModulePath();
