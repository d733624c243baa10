#pragma once
// The content area's start page when the configured home page is a web address: the page itself,
// shown in a web view of its own. The page may follow its links; a window the user asks for
// (a link with a target) shows in the same view, one the page opens by itself is refused. It
// shows no script dialogs and loads nothing but web addresses (no local files).

#include "documents/WebFrame.h"

#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <QWidget>

class QWebEngineView;

// What a home page may load: web addresses and the browser's own data, blob and about addresses.
class THomePageRequestFilter : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
    static bool isAllowed(const QUrl& url);
};

class THomePageView : public TWebHomePage {
    Q_OBJECT
public:
    explicit THomePageView(QWidget* parent = nullptr);
    ~THomePageView() override;

    void ShowPage(const QUrl& address) override;
    void Clear() override;
    QUrl Address() const override { return m_address; }
    QWebEngineView* View() const { return m_view; }

private:
    QWebEngineView* m_view = nullptr;
    THomePageRequestFilter* m_filter = nullptr;
    QUrl m_address;
};
