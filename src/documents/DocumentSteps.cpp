/*
 * Runs long jobs on a worker while the calling thread waits in TWorkerWait. RunDocumentStep is the
 * common path; the PDF read and the unzip wrap it with a job that writes its result into locals of
 * the caller. That is sound because the locals are read after Run has returned.
 */
#include "documents/DocumentSteps.h"

#include "common/ProgramLog.h"
#include "common/Worker.h"
#include "foundation/widgets/WorkerWait.h"
#include "viewercommon/PdfViewDocument.h"
#include "foundation/Zip.h"

namespace {

std::function<TFrmLoading*()>& loadingWindow()
{
    static std::function<TFrmLoading*()> window;
    return window;
}

} // namespace

void SetDocumentStepsLoadingWindow(std::function<TFrmLoading*()> LoadingWindow)
{
    loadingWindow() = std::move(LoadingWindow);
}

bool RunDocumentStep(const QString& What, const TDocumentStepJob& Job, bool* Cancelled)
{
    if (Cancelled) *Cancelled = false;
    TWorker worker;
    // The provider is asked again for each step, so a window set or replaced later is picked up;
    // without a provider the wait gets null.
    TWorkerWait wait(loadingWindow() ? loadingWindow()() : nullptr, What);
    const bool ended =
        wait.Run(worker, [&Job](TWorker& w, const TWorkerWait::Progress& progress) { Job(w, progress); });
    if (Cancelled) *Cancelled = wait.Cancelled();
    return ended;
}

std::shared_ptr<PdfViewDocument> LoadPdfDocument(const QString& FileName, QString* ErrorText, bool* Cancelled)
{
    std::shared_ptr<PdfViewDocument> document;
    QString error;
    // The read itself cannot be interrupted: a Cancel drops what it brings.
    const bool ended = RunDocumentStep(
        QStringLiteral("PDF read"),
        [&](TWorker&, const std::function<void(qint64, qint64)>&) {
            document = PdfViewDocument::load(FileName, &error);
        },
        Cancelled);
    if (!ended) {
        // A cancelled read gives null with an empty text, which sets it apart from a read that
        // failed with a message.
        if (ErrorText) ErrorText->clear();
        return nullptr;
    }
    if (ErrorText) *ErrorText = error;
    return document;
}

bool UnzipPackage(const QString& ZipFile, const QString& Folder, bool* Cancelled)
{
    bool unpacked = false;
    const bool ended = RunDocumentStep(
        QStringLiteral("unzip"),
        [&](TWorker& w, const std::function<void(qint64, qint64)>&) {
            unpacked = UnzipFileToLocalDir(ZipFile, Folder, &w.StopFlag());
        },
        Cancelled);
    // Both are needed: a step can end normally although the archive was not unpacked.
    return ended && unpacked;
}
