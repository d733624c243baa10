/*
 * Keeps a command waiting in a nested event loop while its job runs on a worker thread. Run starts
 * the job, puts the wait on a shared list, holds user input back with the gate and leaves the loop
 * when the worker's finished signal arrives. Progress travels as calls posted from the job's
 * thread to the wait's own fields. The static queries and StopAll read the same list, so waits may
 * be nested.
 */
#include "foundation/widgets/WorkerWait.h"

#include "common/ProgressPace.h"
#include "common/Worker.h"
#include "foundation/EventPump.h"
#include "foundation/widgets/uLoading.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace {

// Lists input only; paint, timer and posted events fall to the default and go on being served.
bool isUserInput(QEvent::Type t)
{
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// Whether `object` is `top` or one of its widgets (or its native window).
bool belongsTo(QObject* object, QWidget* top)
{
    if (!object || !top) return false;
    // A widget counts by its top-level window, so a button inside the loading window belongs to
    // it.
    if (auto* widget = qobject_cast<QWidget*>(object)) return widget->window() == top;
    if (auto* window = qobject_cast<QWindow*>(object)) return window == top->windowHandle();
    return false;
}

// The waits under way, innermost last.
std::vector<TWorkerWait*>& waitsUnderWay()
{
    static std::vector<TWorkerWait*> waits;
    return waits;
}

// The progress bar counts in int: large totals (bytes) are scaled down.
void showProgress(TFrmLoading* loading, qint64 done, qint64 total)
{
    if (!loading || total <= 0) return;
    // With 3 GiB, 3221225472 exceeds 1073741824 and one division gives 3145728; done shrinks
    // alike, so the ratio holds and both fit an int.
    while (total > (qint64(1) << 30)) {
        total /= 1024;
        done /= 1024;
    }
    loading->ShowProgress(int(done), int(total));
}

} // namespace

// ---- The input gate ----

TLoadingInputGate::TLoadingInputGate(TFrmLoading* loading, std::function<void()> cancel)
    : m_loading(loading), m_cancel(std::move(cancel)), m_input(std::make_unique<PumpUserInput>(this))
{ }

// Defined here because the header only forward-declares PumpUserInput, which unique_ptr must see
// whole to delete.
TLoadingInputGate::~TLoadingInputGate() = default;

// Returning true swallows the event, false lets it through. Esc is looked at last, so the loading
// window and a modal box handle their own.
bool TLoadingInputGate::eventFilter(QObject* watched, QEvent* event)
{
    if (!isUserInput(event->type())) return false;
    if (belongsTo(watched, m_loading)) return false;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && belongsTo(watched, modal)) return false;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_cancel)
        m_cancel();
    return true;
}

// ---- The wait ----

TWorkerWait::TWorkerWait(TFrmLoading* loading, const QString& what) : m_loading(loading), m_what(what) { }

// After a normal Run the list no longer holds this wait and the erase finds nothing.
TWorkerWait::~TWorkerWait() { std::erase(waitsUnderWay(), this); }

// Within half a second of the user's command, counting what the command did before it waited.
int TWorkerWait::ShowDelayMs() { return 400; }

TWorkerWaitSignals& TWorkerWait::Signals()
{
    static TWorkerWaitSignals notifier;
    return notifier;
}

bool TWorkerWait::IsWaiting() { return !waitsUnderWay().empty(); }

bool TWorkerWait::ShowsLoadingWindow(const TFrmLoading* loading)
{
    return loading && std::ranges::any_of(waitsUnderWay(), [loading](const TWorkerWait* wait) {
               return wait->m_shown && wait->m_loading == loading;
           });
}

void TWorkerWait::StopAll()
{
    // Leaves m_cancelled alone, so Run then learns of the stop from the worker's finished signal.
    for (TWorkerWait* wait : waitsUnderWay())
        if (wait->m_worker) wait->m_worker->RequestStop();
}

void TWorkerWait::Cancel()
{
    m_cancelled = true;
    if (m_worker) m_worker->RequestStop();
}

void TWorkerWait::ShowLoading()
{
    // A window another step shows already is left as that step set it up (Esc still cancels).
    if (!m_loading || m_loading->isVisible()) return;
    m_loading->show();
    m_shown = true;
    m_loading->ShowCancel([this] { Cancel(); });
    // Progress that came in while the window was hidden is shown at once.
    showProgress(m_loading, m_done, m_total);
}

bool TWorkerWait::Run(TWorker& worker, Job job)
{
    if (!job) return true;
    BusyGuard busy(m_what);
    m_cancelled = false;
    m_done = 0;
    m_total = 0;

    QEventLoop loop;
    bool ended = false;
    bool stopped = false;
    // Using the loop as context drops the connection if the loop goes first.
    const QMetaObject::Connection end = QObject::connect(&worker, &TWorker::finished, &loop, [&](bool wasStopped) {
        ended = true;
        stopped = wasStopped;
        loop.quit();
    });
    // What the job reports reaches the window every 40 ms at most, and always at its end.
    auto pace = std::make_shared<TProgressPace>(40);
    // The posted calls are delivered before `finished`, which this wait outlives.
    TWorkerWait* self = this;
    const bool started = worker.Start([job = std::move(job), pace, self](TWorker& w) {
        const Progress progress = [&w, pace, self](qint64 done, qint64 total) {
            // Drops reports that come too soon, which keeps a fast job from flooding the main
            // thread with posted calls.
            if (!pace->Due(done, total)) return;
            w.Post([self, done, total] {
                self->m_done = done;
                self->m_total = total;
                if (self->m_shown) showProgress(self->m_loading, done, total);
            });
        };
        job(w, progress);
    });
    // No finished signal will come for this job, so entering the loop would never end.
    if (!started) {
        QObject::disconnect(end);
        return false;
    }
    m_worker = &worker;
    waitsUnderWay().push_back(this);
    QTimer showLater;
    showLater.setSingleShot(true);
    QObject::connect(&showLater, &QTimer::timeout, &loop, [this] { ShowLoading(); });
    showLater.start(ShowDelayMs());
    {
        const TLoadingInputGate gate(m_loading, [this] { Cancel(); });
        // A quit before exec has no effect; the flag prevents waiting for a signal already
        // delivered.
        if (!ended) loop.exec();
    }
    showLater.stop();
    QObject::disconnect(end);
    std::erase(waitsUnderWay(), this);
    m_worker = nullptr;
    // A window that another step had opened stays open, since m_shown is false for it.
    if (m_shown && m_loading) m_loading->close();
    m_shown = false;
    // Sent after the list and fields are reset, so a slot asking IsWaiting gets false.
    if (waitsUnderWay().empty()) emit Signals().waitEnded();
    // A Cancel that comes too late to stop the job still makes the result false.
    return !stopped && !m_cancelled;
}
