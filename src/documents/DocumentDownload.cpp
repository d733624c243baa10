/*
 * Fetches server documents by POST into files, either on the calling thread or as a step the
 * window waits for. DownloadURLToFile chooses: off the window's thread it transfers at once, on it
 * RunDocumentStep runs the transfer on a worker that supplies the stop flag and the progress
 * callback. Both ways end in download(), which turns an EHttpError into a log line and false.
 */
#include "documents/DocumentDownload.h"

#include "documents/DocumentSteps.h"

#include "common/Http.h"
#include "common/ProgramLog.h"
#include "common/Worker.h"
#include "foundation/LangModule.h"
#include "foundation/OpenedApplication.h"
#include "parsing/DocumentLocation.h"
#include "parsing/ParseModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <atomic>

namespace {

bool onWindowThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

void logFailure(const QString& URL, const QString& why)
{
    QString text = LangText("msg.mainunit.dl.file.error");
    if (text.isEmpty()) text = QStringLiteral("Error occurred while downloading %s: %s");
    text.replace(text.indexOf(QLatin1String("%s")), 2, EncodeRequestURL(URL));
    // The reason goes in only when a second %s is left, so a translated text with one placeholder
    // still gives a log line.
    const int second = text.indexOf(QLatin1String("%s"));
    if (second >= 0) text.replace(second, 2, why);
    WriteLog(text);
}

// The download itself, on the thread it is called on; `stop` ends it early.
bool download(const QString& URL, const QString& FileName, const THttpTransfer& transfer)
{
    try {
        return HttpPostToFile(URL, FileName, transfer);
    } catch (const EHttpError& e) {
        logFailure(URL, e.Message());
        return false;
    }
}

} // namespace

bool DownloadURLToFileHere(const QString& URL, const QString& FileName, const THttpTransfer& Transfer)
{
    if (!QDir().mkpath(QFileInfo(FileName).absolutePath())) return false;
    return download(URL, FileName, Transfer);
}

bool DownloadURLToFile(const QString& URL, const QString& FileName, bool* Cancelled)
{
    if (Cancelled) *Cancelled = false;
    if (!QDir().mkpath(QFileInfo(FileName).absolutePath())) return false;
    if (!onWindowThread()) return download(URL, FileName, THttpTransfer{});

    // Written on the worker and read here after the wait; it stays false when the job stored no
    // result.
    std::atomic<bool> downloaded{false};
    bool cancelled = false;
    const bool ended = RunDocumentStep(
        QStringLiteral("download"),
        [&](TWorker& w, const std::function<void(qint64, qint64)>& progress) {
            THttpTransfer transfer;
            transfer.Stop = &w.StopFlag();
            transfer.Progress = progress;
            downloaded = download(URL, FileName, transfer);
        },
        &cancelled);
    if (cancelled) {
        if (Cancelled) *Cancelled = true;
        WriteLog(QStringLiteral("The download of %1 was cancelled.").arg(EncodeRequestURL(URL)));
    }
    // An ended step is not yet success: after an HTTP error the job ends normally too, with
    // `downloaded` false.
    return ended && downloaded;
}

QString GetCachedDocumentPath(const TOpenedApplication* Document, const QString& URL, const QString& RelativePath)
{
    if (!Document) return QString();
    QString relative = RelativePath;
    const TBackboneType type = Document->BackboneInfoManager->BackboneType;
    if (type == btSubmission || type == btNeeSSubm) {
        // For example "0001\m1\a.pdf" becomes "m1\a.pdf"; a path without a backslash becomes
        // empty.
        const int slash = relative.indexOf(QLatin1Char('\\'));
        relative = slash >= 0 ? relative.mid(slash + 1) : QString();
    }
    const std::optional<QString> local = CachedDocumentFilePath(Document->CachedDocsPath, relative);
    if (!local) return QString();
    const QFileInfo info(*local);
    // The path is returned whether or not this download succeeds, so a caller has to check the
    // file itself.
    if (!info.exists() || info.size() == 0) DownloadURLToFile(URL, *local);
    return *local;
}
