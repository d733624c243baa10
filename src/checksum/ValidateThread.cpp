/*
 * Runs the checksum jobs on m_worker and brings their outcomes back to the leaves. Start copies
 * what the worker needs into jobs; each outcome is posted as a small function that looks the leaf
 * up in m_items by index, writes to it and emits verified. When the worker finishes, the end time
 * is taken and ended is emitted.
 */
#include "checksum/ValidateThread.h"

#include "common/ProgramLog.h"
#include "common/ProgressPace.h"

TValidateThread::TValidateThread(QObject* parent) : QObject(parent)
{
    connect(&m_worker, &TWorker::finished, this, [this](bool stopped) {
        EndTime = QDateTime::currentDateTime();
        emit ended(stopped);
    });
}

TValidateThread::~TValidateThread() { m_worker.Shutdown(); }

bool TValidateThread::Start(const QList<TLeafInfo*>& Items, int Threads)
{
    if (m_worker.IsRunning()) return false;
    // The worker reads copies; the leaves are written on the main thread only.
    std::vector<TChecksumJob> jobs;
    jobs.reserve(static_cast<std::size_t>(Items.size()));
    // A null entry still gets an empty job, so that job numbers and positions in m_items stay
    // equal.
    for (const TLeafInfo* leaf : Items) jobs.push_back(leaf ? ChecksumJobOf(*leaf) : TChecksumJob{});
    // Set before the worker starts, because the posted functions read it.
    m_items = Items;
    StartTime = QDateTime::currentDateTime();
    return m_worker.Start([this, jobs = std::move(jobs), Threads](TWorker& w) {
        const int count = static_cast<int>(jobs.size());
        TProgressPace pace(40);
        RunChecksumJobs(jobs, Threads, w.StopFlag(), [&](int index, const TChecksumOutcome& o) {
            // The pace thins out the progress signal only; the outcome below is posted for each
            // entry handed over.
            if (pace.Due(index + 1, count)) {
                const QString url = jobs[static_cast<std::size_t>(index)].url;
                w.Post([this, count, index, url] { emit progress(count, index, url); });
            }
            w.Post([this, index, o] {
                TLeafInfo* leaf = index < m_items.size() ? m_items.at(index) : nullptr;
                if (!leaf) return;
                leaf->ChecksumVerifyStatus = o.status;
                leaf->EditExtras().ActualChecksum = o.actual;
                if (!o.error.isEmpty())
                    WriteLog(QStringLiteral("Checksum of ") + leaf->url + QStringLiteral(": ") + o.error);
                emit verified(index, leaf, o.error);
            });
        });
    });
}
