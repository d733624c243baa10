#pragma once
// A command that hands its long step (a download, an unpacking, a walk over thousands of
// documents) to a TWorker and waits for its end. Meanwhile the window goes on being served
// (painting, timers, what the worker posts) while user input reaches only the loading window (its
// Cancel; Esc anywhere is Cancel too) and message boxes: no second command can start inside the
// first. Within half a second, the loading window shows with the step's progress and Cancel. A busy
// guard is held for the time of the wait, so that commands which check it refuse, and a close of
// the main window waits for the step's end (StopAll asks it to stop).
//
//   TWorkerWait wait(services.LoadingWindow(), QStringLiteral("print job"));
//   const bool done = wait.Run(worker, [&](TWorker& w, const TWorkerWait::Progress& progress) {
//       for (int i = 0; i < n && !w.StopRequested(); ++i) { ...; progress(i + 1, n); }
//   });

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class PumpUserInput;
class TFrmLoading;
class TWorker;

// While one lives, user input reaches only the loading window and a modal window shown meanwhile
// (a message box); Esc elsewhere calls `cancel`; everything else is swallowed. Main thread.
class TLoadingInputGate : public QObject {
public:
    TLoadingInputGate(TFrmLoading* loading, std::function<void()> cancel);
    ~TLoadingInputGate() override;
    TLoadingInputGate(const TLoadingInputGate&) = delete;
    TLoadingInputGate& operator=(const TLoadingInputGate&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<TFrmLoading> m_loading;
    std::function<void()> m_cancel;
    std::unique_ptr<PumpUserInput> m_input; // last: the filter is ready when it is installed
};

// Tells when the outermost wait has ended (the main window then serves a close asked for
// meanwhile).
class TWorkerWaitSignals : public QObject {
    Q_OBJECT
signals:
    void waitEnded();
};

class TWorkerWait {
public:
    // How far the job has come: `done` of `total` parts (total 0: unknown). Called on the job's
    // thread as often as it likes; the window hears of it every few tens of milliseconds.
    using Progress = std::function<void(qint64 done, qint64 total)>;
    using Job = std::function<void(TWorker& worker, const Progress& progress)>;

    // `loading`: the window shown when the step takes long (none: nothing is shown, the gate and
    // Esc still hold); `what`: the busy guard's name of the step.
    TWorkerWait(TFrmLoading* loading, const QString& what);
    ~TWorkerWait();
    TWorkerWait(const TWorkerWait&) = delete;
    TWorkerWait& operator=(const TWorkerWait&) = delete;

    // Runs `job` on `worker` and returns once the worker's `finished` has been delivered, with
    // everything the job posted before it. True when the job ran to its end; false when it was
    // stopped (Cancel, Esc, StopAll) or could not start (the worker runs another job).
    bool Run(TWorker& worker, Job job);
    // Whether the user asked to stop this wait's job.
    bool Cancelled() const { return m_cancelled; }

    // Asks the jobs of every wait under way to stop (the main window's close).
    static void StopAll();
    // Whether a wait is under way.
    static bool IsWaiting();
    // Whether a wait under way has shown `loading`: it closes the window itself when its job ends,
    // and nothing else should meanwhile.
    static bool ShowsLoadingWindow(const TFrmLoading* loading);
    // How long a step runs before the loading window shows (400 ms: within half a second of the
    // command, with what the command did before it waited).
    static int ShowDelayMs();
    static TWorkerWaitSignals& Signals();

private:
    void Cancel();
    void ShowLoading();

    QPointer<TFrmLoading> m_loading;
    QString m_what;
    TWorker* m_worker = nullptr;
    bool m_cancelled = false;
    bool m_shown = false; // shown by this wait (and closed by it)
    qint64 m_done = 0;
    qint64 m_total = 0;
};
