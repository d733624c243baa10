#pragma once
// The one pattern of the program's background runs (checksum validation, search, the reference
// collection, discovery): a job runs on its own thread, at most one at a time per worker; its
// stop flag is atomic; it hands every result to the main thread by a queued call; shutting down
// asks the job to stop and waits for it while events keep being processed. One of the program's two
// ways to run work off the calling thread (TOrderedWork, common/OrderedWork.h, is the other); the
// threading rules are in docs/architecture.md, "Threads".
//
//   TWorker worker;
//   worker.Start([&](TWorker& w) {
//       for (...) {
//           if (w.StopRequested()) return;
//           w.Post([=] { /* on the main thread */ });
//       }
//   });

#include <QObject>

#include <atomic>
#include <functional>

class QThread;

class TWorker : public QObject {
    Q_OBJECT
public:
    using Job = std::function<void(TWorker&)>;

    explicit TWorker(QObject* parent = nullptr);
    ~TWorker() override; // shuts down

    // Starts `job` on a new thread; false, and nothing started, while a run is going on (from
    // Start until its `finished` has been delivered on the main thread).
    bool Start(Job job);
    bool IsRunning() const { return m_running.load(); }

    // Asks the running job to stop at its next check.
    void RequestStop() { m_stop.store(true); }
    bool StopRequested() const { return m_stop.load(std::memory_order_relaxed); }
    const std::atomic<bool>& StopFlag() const { return m_stop; }

    // From the job: runs `fn` on the main thread, after everything posted before it. Calls still
    // queued when the worker is destroyed are dropped.
    void Post(std::function<void()> fn);

    // Asks the job to stop and waits for it, processing events meanwhile; every call the job
    // posted has been delivered when it returns.
    void Shutdown();
    // Asks the job to stop and waits for its thread without serving any event (for an owner that
    // is being destroyed, whose job never waits on the main thread); what the job posted, its
    // `finished` included, is dropped.
    void Abandon();

signals:
    // On the main thread, after the job's last posted call; `stopped` tells whether it was asked
    // to stop.
    void finished(bool stopped);

private:
    void jobEnded();

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    // Counted up by the job's thread at each call it posts and as the job returns; read on the main
    // thread where the call runs and once that thread has been waited for. Qt's queue and
    // QThread::wait order what the job did before those, but a thread checker cannot see them: this
    // pair shows it the same order.
    std::atomic<unsigned> m_handOvers{0};
    QThread* m_thread = nullptr;
};
