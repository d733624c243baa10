#pragma once
// The pace at which a long job's progress reaches the window: the first report, then one per
// interval at most, and always the last (`done` reaching `total`, or a report without a total).
// A job that reports thousands of steps a second would otherwise have the window repaint its
// progress bar for each, and the window's thread and the job's threads pay for every one.
//
//   TProgressPace pace(40);
//   ... on the job's thread:
//   if (pace.Due(done, total)) worker.Post([=] { loading->ShowProgress(done, total); });
//
// Due may be asked from several threads at once: then two reports may pass close together, never
// one that is not due.

#include <QElapsedTimer>
#include <QtGlobal>

#include <atomic>
#include <functional>

class TProgressPace {
public:
    // Milliseconds since some fixed moment; the default clock starts with the pace.
    using Clock = std::function<qint64()>;

    explicit TProgressPace(qint64 intervalMs, Clock now = {});

    // Whether the report of `done` of `total` is to be shown; one that is counts as shown now.
    bool Due(qint64 done, qint64 total);

private:
    qint64 now() const;

    qint64 m_intervalMs;
    Clock m_now;
    QElapsedTimer m_clock;
    std::atomic<qint64> m_lastMs;
    std::atomic<bool> m_reported{false};
};
