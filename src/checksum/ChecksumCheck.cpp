#include "checksum/ChecksumCheck.h"
#include "common/OrderedWork.h"
#include "common/ThreadCounts.h"

#include "foundation/md5.h"

#include <QFile>

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <optional>
#include <thread>

namespace {

struct FileState {
    bool exists = false;
    off_t size = 0;
    struct timespec mtime { };
    bool operator==(const FileState& o) const
    {
        return exists == o.exists && size == o.size && mtime.tv_sec == o.mtime.tv_sec
            && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

constexpr qint64 kRacyNs = 20'000'000;

qint64 nsOf(const struct timespec& t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

qint64 nowNs()
{
    struct timespec t { };
    clock_gettime(CLOCK_REALTIME, &t);
    return nsOf(t);
}

FileState stateOf(const QByteArray& path)
{
    struct stat st { };
    FileState s;
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return s;
    s.exists = true;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    return s;
}

} // namespace

TChecksumJob ChecksumJobOf(const TLeafInfo& leaf)
{
    TChecksumJob job;
    job.url = leaf.url;
    job.checksum = leaf.checksum();
    job.checksumType = leaf.checksum_type();
    job.presetOutcome = leaf.ChecksumVerifyItem == cviBackboneFile
        && (leaf.ChecksumVerifyStatus == cvsEmptyUrl || leaf.ChecksumVerifyStatus == cvsFileNotFound);
    job.status = leaf.ChecksumVerifyStatus;
    job.actual = leaf.Extras().ActualChecksum;
    return job;
}

bool SameDigest(const QString& actual, const QString& stated)
{
    return actual.trimmed().compare(stated.trimmed(), Qt::CaseInsensitive) == 0;
}

TChecksumOutcome CheckChecksumJob(const TChecksumJob& job, const std::atomic<bool>* stop)
{
    TChecksumOutcome out{job.status, job.actual, {}};
    if (job.presetOutcome) return out;
    const QString url = job.url.trimmed();
    if (url.isEmpty()) return {cvsEmptyUrl, QString(), {}};
    const QByteArray path = QFile::encodeName(job.url);
    FileState before = stateOf(path);
    if (!before.exists) return {cvsFileNotFound, QString(), {}};
    if (job.checksumType.trimmed().toLower() != QLatin1String("md5")) return out;
    for (int attempt = 0;; ++attempt) {
        QString error;
        const qint64 readStart = nowNs();
        const std::optional<QString> digest = FileMD5(job.url, &error, stop);
        const FileState after = stateOf(path);
        if (!digest) {
            if (!after.exists) return {cvsFileNotFound, QString(), {}};
            return {cvsVerifiedFailed, QString(), error};
        }
        // File times are kept in coarse ticks: a change within the tick of the last one leaves
        // them as they were, so a file written just before or while it was read is read again.
        // A single write that began earlier and still copies its bytes during the read leaves
        // no trace in them: its digest, of bytes of two states, fails against the stated one.
        const bool racy = nsOf(after.mtime) >= readStart - kRacyNs;
        const bool stable = after == before && !racy;
        if (stable || attempt == 2) {
            const bool same = SameDigest(*digest, job.checksum) && !job.checksum.trimmed().isEmpty();
            return {same ? cvsVerifiedSucc : cvsVerifiedFailed, *digest,
                    stable ? QString() : QStringLiteral("the file kept changing while it was read")};
        }
        if (racy) std::this_thread::sleep_for(std::chrono::nanoseconds(kRacyNs));
        before = stateOf(path);
    }
}

int DefaultChecksumThreads() { return ThreadsFor(TParallelStep::Checksums); }

int RunChecksumJobs(const std::vector<TChecksumJob>& jobs, int threads, const std::atomic<bool>& stop,
                    const std::function<void(int index, const TChecksumOutcome&)>& onOutcome)
{
    const int count = static_cast<int>(jobs.size());
    if (threads <= 0) threads = DefaultChecksumThreads();
    threads = std::min(threads, std::max(count, 1));
    int delivered = 0;
    if (threads == 1) {
        for (int i = 0; i < count; ++i) {
            if (stop.load()) break;
            const TChecksumOutcome o = CheckChecksumJob(jobs[static_cast<std::size_t>(i)], &stop);
            if (stop.load()) break;
            if (onOutcome) onOutcome(i, o);
            ++delivered;
        }
        return delivered;
    }

    // Hashers take entries in order, at most eight each ahead of the one handed over; a hash under
    // way when the run stops ends early (it is handed the stop flag).
    TOrderedWork<TChecksumOutcome> hashed(0, count, threads, threads * 8, [&jobs, &stop](int i, int&) {
        return CheckChecksumJob(jobs[static_cast<std::size_t>(i)], &stop);
    });
    for (int i = 0; i < count; ++i) {
        const TChecksumOutcome o = hashed.Take(i);
        if (stop.load()) break;
        if (onOutcome) onOutcome(i, o);
        ++delivered;
    }
    return delivered;
}
