// What the web tests do in a document's page as the user does it: a real mouse click on an
// element (not a script's click()), and questions to the page by script that wait for the answer.
// Shared by tests/documents_web and tests/shell_web.

#pragma once

#include "web/UFrameWebBrowser.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QPoint>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include <functional>
#include <memory>

namespace webinput {

// The answer of `script` in the page, asked again until `accept` takes it (or `ms` pass); an
// invalid QVariant when it never did. One question at a time: a late answer lands in a state that
// outlives the wait.
inline QVariant AskUntil(QWebEngineView* view, const QString& script,
                         const std::function<bool(const QVariant&)>& accept, int ms = 20000)
{
    struct State {
        bool asking = false;
        bool done = false;
        QVariant answer;
    };
    auto state = std::make_shared<State>();
    QPointer<QWebEngineView> guard(view);
    testsupport::SpinUntil(
        [&] {
            if (!guard) return true;
            if (!state->asking && !state->done) {
                state->asking = true;
                auto test = accept;
                guard->page()->runJavaScript(script, [state, test](const QVariant& v) {
                    state->asking = false;
                    if (test(v)) {
                        state->answer = v;
                        state->done = true;
                    }
                });
            }
            return state->done;
        },
        ms);
    return state->done ? state->answer : QVariant();
}

// The centre of the element with that id in view pixels, once the page has loaded and been
// painted (the engine drops input that comes before); a null point when it never is.
inline QPoint ElementCentre(QWebEngineView* view, const QString& id, int ms = 20000)
{
    const QVariant v = AskUntil(
        view,
        QStringLiteral(
            "(function(){var e=document.getElementById('%1');"
            "if(document.readyState!=='complete'||!e)return null;"
            "if(!window.testPainted){if(!window.testWaiting){window.testWaiting=true;"
            "requestAnimationFrame(function(){requestAnimationFrame(function(){window.testPainted=true;});});}"
            "return null;}"
            "var r=e.getBoundingClientRect();"
            "return [Math.round(r.left+r.width/2),Math.round(r.top+r.height/2)];})()")
            .arg(id),
        [](const QVariant& answer) { return answer.toList().size() == 2; }, ms);
    const QVariantList xy = v.toList();
    return xy.size() == 2 ? QPoint(xy[0].toInt(), xy[1].toInt()) : QPoint();
}

// Clicks the element with that id with the mouse, as the user does; false when the page never
// showed it or the view has no input widget.
inline bool ClickElement(QWebEngineView* view, const QString& id)
{
    const QPoint at = ElementCentre(view, id);
    QWidget* input = view->focusProxy();
    if (at.isNull() || !input) return false;
    QTest::mouseClick(input, Qt::LeftButton, {}, at);
    return true;
}

// The page's title once it satisfies `accept`, asked of the page itself; empty when it never does.
inline QString TitleWhen(QWebEngineView* view, const std::function<bool(const QString&)>& accept, int ms = 20000)
{
    return AskUntil(
               view, QStringLiteral("document.title"), [accept](const QVariant& v) { return accept(v.toString()); }, ms)
        .toString();
}

// Closes every modal window that shows up while it lives (and counts them), so that a dialog a
// test must not meet cannot hang it.
class ModalWatch {
public:
    ModalWatch()
    {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ++m_count;
                m_titles << modal->windowTitle();
                modal->close();
            }
        });
        m_timer.start();
    }
    int Count() const { return m_count; }
    QStringList Titles() const { return m_titles; }

private:
    QTimer m_timer;
    int m_count = 0;
    QStringList m_titles;
};

} // namespace webinput
