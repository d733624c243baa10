#include "shell/DownloadSTF.h"

#include "common/FileKinds.h"
#include "common/Http.h"
#include "common/Paths.h"
#include "foundation/StudyPackageDownload.h"
#include "common/ProgramLog.h"
#include "parsing/ParseModule.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

TDownloadSTF::TDownloadSTF(const QString& cacheRoot, std::atomic<bool>* finished, QObject* parent)
    : QThread(parent), m_cacheRoot(paths::CleanPath(cacheRoot)), m_finished(finished)
{
    setObjectName(QStringLiteral("TDownloadSTF"));
    ++StudyPackageDownloads;
}

TDownloadSTF::~TDownloadSTF()
{
    --StudyPackageDownloads;
    RequestStop();
    wait();
}

bool TDownloadSTF::InsideCacheRoot(const QString& path) const
{
    if (m_cacheRoot.isEmpty()) return false;
    const QString relative = QDir(m_cacheRoot).relativeFilePath(paths::CleanPath(path));
    const std::optional<QString> joined = paths::SafeJoin(m_cacheRoot, relative);
    return joined && *joined != m_cacheRoot;
}

bool TDownloadSTF::DownloadSTFZip()
{
    const QString url = ZipURL + QStringLiteral("&STFOnly=true");
    if (!InsideCacheRoot(ZipFileName)) {
        WriteLog(QStringLiteral("TDownloadSTF: the package file lies outside the cache folder: ") + ZipFileName);
        return false;
    }
    const QString folder = QFileInfo(ZipFileName).absolutePath();
    if (!QDir().mkpath(folder)) return false;
    try {
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        const bool ok = HttpPostToFile(url, ZipFileName, &m_stop);
        WriteLog(QStringLiteral("Downloading STF zip cost seconds: ")
                 + GetElapsedSecondsText(start, QDateTime::currentMSecsSinceEpoch()));
        return ok;
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("TDownloadSTF-URLDownloadToFile() error msg:  ") + EncodeRequestURL(url)
                 + QStringLiteral(". ") + QString::fromUtf8(e.what()));
        return false;
    }
}

void TDownloadSTF::run()
{
    try {
        if (!m_stop && DownloadSTFZip() && !m_stop && QFileInfo(ZipFileName).isFile()) {
            if (!InsideCacheRoot(UnzipedFolder)) {
                WriteLog(QStringLiteral("TDownloadSTF: the package folder lies outside the cache folder: ")
                         + UnzipedFolder);
            } else {
                WriteLog(QStringLiteral("Zip file [") + ZipFileName
                         + QStringLiteral("] exists and preparing to be unzipped."));
                // A failed or refused unpacking is logged and reported by the unzip error reporter.
                TDmParse::UnzipFileToLocalDir(ZipFileName, UnzipedFolder);
                WriteLog(QStringLiteral("Finished unzipped zip file in thread TDownloadSTF."));
            }
        }
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("TDownloadSTF-UnzipFileToLocalDir error msg: ") + QString::fromUtf8(e.what()));
    }
    if (m_finished) *m_finished = true;
}
