#pragma once
// The long steps of the document tabs that the window waits for: a document fetched from the
// server, a PDF read before a tab shows it, a package unpacked. Asked for on the window's thread,
// each runs on a worker while the window waits (TWorkerWait): the window is served, user input
// reaches only the loading window, which shows after half a second with the step's progress and
// Cancel.

#include <QString>

#include <functional>
#include <memory>

class PdfViewDocument;
class TFrmLoading;
class TWorker;

// The window these steps show their progress and Cancel in (the main window sets it; none:
// nothing is shown, Esc still cancels).
void SetDocumentStepsLoadingWindow(std::function<TFrmLoading*()> LoadingWindow);

// Runs `job` as such a step; true when it ran to its end, false when it was cancelled (then
// `Cancelled` is set) or stopped. `progress(done, total)` may be called from the job at any time.
using TDocumentStepJob = std::function<void(TWorker& worker, const std::function<void(qint64, qint64)>& progress)>;
bool RunDocumentStep(const QString& What, const TDocumentStepJob& Job, bool* Cancelled = nullptr);

// Reads a PDF for a view (PdfView::openDocument) as such a step: the document, or null with
// `ErrorText` set (or `Cancelled` when the user cancelled).
std::shared_ptr<PdfViewDocument> LoadPdfDocument(const QString& FileName, QString* ErrorText,
                                                 bool* Cancelled = nullptr);

// Unpacks a zip archive into `Folder` as such a step (UnzipFileToLocalDir); false when
// cancelled.
bool UnzipPackage(const QString& ZipFile, const QString& Folder, bool* Cancelled = nullptr);
