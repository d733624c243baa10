/*
 * Fetches one package over HTTP and unpacks it on a worker thread, then reports back on the thread
 * of the object. Start copies the public fields into a Job, so they must be set before it is
 * called and later changes do not reach the running download. RunJob takes the job through
 * DownloadZip and the unpacking, looking at the stop flag between them. InsideCacheRoot checks the
 * zip before the download and the folder before the unpacking.
 */
#include "shell/DownloadSTF.h"

#include "common/FileKinds.h"
#include "common/Http.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "common/Worker.h"
#include "foundation/StudyPackageDownload.h"
#include "foundation/Zip.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

// The root is cleaned here because InsideCacheRoot compares it as text. StudyPackageDownloads
// counts living objects, not running jobs.
TDownloadSTF::TDownloadSTF(const QString& cacheRoot, std::atomic<bool>* finished, QObject* parent)
    : QObject(parent), m_cacheRoot(paths::CleanPath(cacheRoot)), m_finished(finished), m_worker(new TWorker(this))
{
    setObjectName(QStringLiteral("TDownloadSTF"));
    ++StudyPackageDownloads;
}

TDownloadSTF::~TDownloadSTF()
{
    --StudyPackageDownloads;
    m_worker->Shutdown();
}

void TDownloadSTF::RequestStop() { m_worker->RequestStop(); }

bool TDownloadSTF::IsRunning() const { return m_worker->IsRunning(); }

bool TDownloadSTF::Start()
{
    const Job job{m_cacheRoot, ZipURL + QStringLiteral("&STFOnly=true"), ZipFileName, UnzipedFolder};
    const QPointer<TDownloadSTF> self(this);
    return m_worker->Start([job, self](TWorker& w) {
        const bool unpacked = RunJob(job, w.StopFlag());
        // Posted calls are dropped when the worker goes, and the worker goes with this object.
        w.Post([self, unpacked] {
            // The flag goes up before the signal, so slots of Finished already see it raised.
            if (!self) return;
            if (self->m_finished) *self->m_finished = true;
            emit self->Finished(unpacked);
        });
    });
}

bool TDownloadSTF::InsideCacheRoot(const QString& cacheRoot, const QString& path)
{
    // An empty root refuses each path instead of allowing the whole disk.
    if (cacheRoot.isEmpty()) return false;
    const QString relative = QDir(cacheRoot).relativeFilePath(paths::CleanPath(path));
    const std::optional<QString> joined = paths::SafeJoin(cacheRoot, relative);
    // The joined path must differ from the root, so the root itself cannot be a target.
    return joined && *joined != cacheRoot;
}

bool TDownloadSTF::DownloadZip(const Job& job, const std::atomic<bool>& stop)
{
    if (!InsideCacheRoot(job.cacheRoot, job.zip)) {
        WriteLog(QStringLiteral("TDownloadSTF: the package file lies outside the cache folder: ") + job.zip);
        return false;
    }
    const QString folder = QFileInfo(job.zip).absolutePath();
    if (!QDir().mkpath(folder)) return false;
    try {
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        const bool ok = HttpPostToFile(job.url, job.zip, &stop);
        WriteLog(QStringLiteral("Downloading STF zip cost seconds: ")
                 + GetElapsedSecondsText(start, QDateTime::currentMSecsSinceEpoch()));
        return ok;
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("TDownloadSTF-URLDownloadToFile() error msg:  ") + EncodeRequestURL(job.url)
                 + QStringLiteral(". ") + QString::fromUtf8(e.what()));
        return false;
    }
}

bool TDownloadSTF::RunJob(const Job& job, const std::atomic<bool>& stop)
{
    try {
        // The second look at `stop` catches a request that came as the download succeeded.
        if (stop || !DownloadZip(job, stop) || stop || !QFileInfo(job.zip).isFile()) return false;
        if (!InsideCacheRoot(job.cacheRoot, job.folder)) {
            WriteLog(QStringLiteral("TDownloadSTF: the package folder lies outside the cache folder: ") + job.folder);
            return false;
        }
        WriteLog(QStringLiteral("Zip file [") + job.zip + QStringLiteral("] exists and preparing to be unzipped."));
        // A failed or refused unpacking is logged and reported by the unzip error reporter.
        const bool unpacked = UnzipFileToLocalDir(job.zip, job.folder);
        WriteLog(QStringLiteral("Finished unzipped zip file in thread TDownloadSTF."));
        return unpacked;
    } catch (const std::exception& e) {
        // Turning the exception into false lets the job go on to its posted call, which raises the
        // finished flag.
        WriteLog(QStringLiteral("TDownloadSTF-UnzipFileToLocalDir error msg: ") + QString::fromUtf8(e.what()));
        return false;
    }
}
