/*
 * Opens PDF documents in a view with a tool bar, from a local file or a cached copy of a server
 * document. OpenPDF does this in one call, while BeginOpenPDF only starts the load and
 * ViewOpenFinished completes it and reports through pdfOpened. Both share PrepareOpen, which finds
 * and checks the file, and FinishOpen, which handles placeholder documents and the requested page.
 * The m_opening record ties a background load to its request. The frame also lists the copies it
 * downloaded, for later removal, and keeps the back and forward stacks of visited documents.
 */
#include "documents/UFramePDF.h"
#include "documents/DocumentDownload.h"
#include "documents/DocumentSteps.h"

#include "foundation/OpenedApplication.h"

#include "documents/FrameSupport.h"
#include "viewercommon/PdfPassword.h"
#include "viewercommon/PdfToolBar.h"
#include "viewercommon/PdfView.h"
#include "common/FileKinds.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "parsing/DocumentLocation.h"
#include "parsing/ParseModule.h"
#include "common/DesktopServices.h"

#include <QFileInfo>
#include <QVBoxLayout>

namespace {

// The first page of a document that only a full reader shows (dynamic forms and the like).
const char kPlaceholderPageText[] = "viewer may not be able to display this type of document";

} // namespace

TFramePDF::TFramePDF(QWidget* AOwner, std::shared_ptr<const TOpenedApplication> Document)
    : QWidget(AOwner), Document(std::move(Document))
{
    setObjectName(QStringLiteral("FramePDF"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FoxitPDFSDK1 = new PdfView(this);
    FoxitPDFSDK1->setObjectName(QStringLiteral("FoxitPDFSDK1"));
    // The tool bar takes the view as an argument, so the view has to be created first.
    PdfToolBar = new TPdfToolBar(FoxitPDFSDK1, this);
    layout->addWidget(PdfToolBar);
    layout->addWidget(FoxitPDFSDK1);
    connect(FoxitPDFSDK1, &PdfView::currentPageChanged, this, [this](int page) { FoxitPDFSDK1PageChange(page); });
    connect(FoxitPDFSDK1, &PdfView::openFinished, this, [this](bool opened) { ViewOpenFinished(opened); });
    connect(FoxitPDFSDK1, &PdfView::linkActivated, this,
            [this](const PdfLink& link, bool* handled) { FoxitPDFSDK1LinkActivated(link, handled); });
}

TFramePDF::~TFramePDF() = default;

// Maps a document name to a path on disk and downloads a server document when its cache copy is
// missing or empty. An empty result means no cache path could be formed. A returned path may still
// lack a file, so PrepareOpen checks for one.
QString TFramePDF::LocalFileOf(const QString& aFileName, const QString& aRelativePath, bool* fromServer,
                               bool* cancelled)
{
    *fromServer = IsServerDocumentAddress(aFileName);
    if (!*fromServer) return paths::ResolveCaseInsensitive(paths::ToDiskPath(aFileName));

    const QString cached = Document ? Document->CachedDocsPath : QString();
    // Without an application the type is btNone and the cache folder is empty, which leads to the
    // plain branch below.
    const TBackboneType type = Document ? Document->BackboneInfoManager->BackboneType : btNone;
    std::optional<QString> local;
    if (type == btSubmission || type == btNeeSSubm) {
        // Here the relative path starts with its own sequence folder, so the last five characters
        // of the cache folder, a separator and a four-character name, are cut first. For example,
        // "/c/app/0002" becomes "/c/app".
        if (IsSequenceNum(aRelativePath.left(4))) {
            local =
                CachedDocumentFilePath(cached.size() >= 5 ? cached.left(cached.size() - 5) : QString(), aRelativePath);
        } else {
            // Otherwise the first folder of the relative path is dropped: "a\b\c.pdf" becomes
            // "b\c.pdf". A path without a backslash becomes an empty string.
            const int slash = aRelativePath.indexOf(QLatin1Char('\\'));
            local = CachedDocumentFilePath(cached, slash >= 0 ? aRelativePath.mid(slash + 1) : QString());
        }
    } else {
        local = CachedDocumentFilePath(cached, aRelativePath);
    }
    if (!local) return QString();
    const QFileInfo info(*local);
    // A copy that already has content is used as it is, without a download and without being
    // listed for removal here.
    if (!info.exists() || info.size() == 0) {
        DownloadURLToFile(aFileName, *local, cancelled);
        if (QFileInfo::exists(*local)) AddDownloadedCopy(*local);
    }
    return *local;
}

QString TFramePDF::PrepareOpen(const QString& aFileName, const QString& aRelativePath, bool* fromServer)
{
    // Nothing is open until the view has the document.
    strCachedLocalFileName.clear();

    // The local file: the file itself, or the cache copy of a server document.
    bool cancelled = false;
    const QString local = LocalFileOf(aFileName, aRelativePath, fromServer, &cancelled);
    if (local.isEmpty() || !QFileInfo(local).isFile()) {
        // A download the user cancelled needs no warning.
        if (!cancelled) ShowCannotOpenWarning(aFileName);
        return QString();
    }

    // A server copy must be a PDF (and not, say, the server's error page).
    if (*fromServer && !GetFileType(local).contains(QLatin1String(".pdf"))) {
        ShowCannotOpenWarning(aFileName);
        RemoveCachedDocument(Document.get(), local);
        // The rejected copy is already removed, so it is taken off the list that ClearCachedPDFs
        // works through.
        m_downloadedFiles.removeAll(local);
        return QString();
    }
    return local;
}

// Needs a document already open in the view. Returns 1 when the view shows it, or -1 when it was
// handed to another program and the view closed.
int TFramePDF::FinishOpen(const QString& aFileName, const QString& local, bool fromServer, int requestedPage)
{
    // The placeholder page of documents that need a full reader.
    if (FoxitPDFSDK1->pageText(0).contains(QLatin1String(kPlaceholderPageText), Qt::CaseInsensitive)) {
        DesktopServices* desktop = DesktopServices::instance();
        // If the local copy cannot be opened outside, the original name is tried: as a web address
        // for a server document, or as a file when it differs from the local path.
        if (!desktop->openFile(local)) {
            if (fromServer)
                desktop->openWebAddress(aFileName);
            else if (local != aFileName)
                desktop->openFile(aFileName);
        }
        FoxitPDFSDK1->close();
        return -1;
    }
    // Pages count from zero and -1 means no request. With 10 pages, 0 to 9 are followed, while 10
    // leaves the view where it is.
    if (requestedPage >= 0 && requestedPage < FoxitPDFSDK1->pageCount()) FoxitPDFSDK1->goToPage(requestedPage);
    return 1;
}

int TFramePDF::OpenPDF(const QString& aFileName, const QString& aRelativePath)
{
    // Drops any background opening still pending, so that ViewOpenFinished ignores a late signal
    // from it.
    m_opening = Opening();
    bool fromServer = false;
    const QString local = PrepareOpen(aFileName, aRelativePath, &fromServer);
    if (local.isEmpty()) return -1;

    // The view opens it; a file it cannot read is reported.
    strCachedLocalFileName = local;
    QString error;
    if (!FoxitPDFSDK1->open(local, &error)) {
        FoxitPDFSDK1ErrorOccured(-1, error);
        ShowCannotOpenWarning(aFileName);
        return -1;
    }

    const int page = JumpToPDFPageIndex ? *JumpToPDFPageIndex : -1;
    const int result = FinishOpen(aFileName, local, fromServer, page);
    // The page request, used up by a successful opening.
    if (result > 0 && JumpToPDFPageIndex) *JumpToPDFPageIndex = -1;
    return result;
}

// True means only that loading has started; the outcome arrives later through pdfOpened. On false
// nothing was started and this call emits no pdfOpened.
bool TFramePDF::BeginOpenPDF(const QString& aFileName, const QString& aRelativePath)
{
    m_opening = Opening();
    bool fromServer = false;
    const QString local = PrepareOpen(aFileName, aRelativePath, &fromServer);
    if (local.isEmpty()) return false;

    // The page request belongs to this opening; later requests are for later ones.
    m_opening = {true, aFileName, local, fromServer, JumpToPDFPageIndex ? *JumpToPDFPageIndex : -1};
    // Unlike in OpenPDF, the request is used up now, whether or not the load succeeds, since
    // m_opening holds its own copy.
    if (JumpToPDFPageIndex) *JumpToPDFPageIndex = -1;
    strCachedLocalFileName = local;
    FoxitPDFSDK1->openInBackground(local);
    return true;
}

void TFramePDF::ViewOpenFinished(bool opened)
{
    // The view also signals for openings that BeginOpenPDF did not start, or that were given up
    // since. Those are not reported.
    if (!m_opening.Active) return;
    const QString name = m_opening.FileName;
    if (!opened) {
        const PdfLoadFailure failure = FoxitPDFSDK1->loadFailure();
        if (failure == PdfLoadFailure::NeedsPassword || failure == PdfLoadFailure::WrongPassword) {
            QString password;
            if (AskPdfPassword(window(), name, failure == PdfLoadFailure::WrongPassword, &password)) {
                // m_opening stays active, so the result of this attempt comes back to this method.
                // A wrong password therefore asks again, until the file opens or the user
                // declines.
                FoxitPDFSDK1->openInBackground(m_opening.Local, password);
                return;
            }
            // Declining the password ends the opening with -1 but without a warning, as it was the
            // user's choice.
            m_opening.Active = false;
            strCachedLocalFileName.clear();
            emit pdfOpened(-1);
            return;
        }
        m_opening.Active = false;
        strCachedLocalFileName.clear();
        FoxitPDFSDK1ErrorOccured(-1, FoxitPDFSDK1->errorText());
        ShowCannotOpenWarning(name);
        emit pdfOpened(-1);
        return;
    }
    // The record is copied and deactivated before the signal goes out, so a slot that starts
    // another opening does not have its new record switched off afterwards.
    const Opening done = m_opening;
    m_opening.Active = false;
    emit pdfOpened(FinishOpen(done.FileName, done.Local, done.FromServer, done.RequestedPage));
}

int TFramePDF::GetPageCount() const { return FoxitPDFSDK1->pageCount(); }

QString TFramePDF::CurrentFileName() const { return FoxitPDFSDK1->fileName(); }

int TFramePDF::CurrentPage() const { return FoxitPDFSDK1->currentPage(); }

// Goes back to a visited document. When the view already holds that file, only the page changes
// and nothing is loaded again.
bool TFramePDF::ShowHistoryDocument(const TOpenedPDF& entry)
{
    if (FoxitPDFSDK1->fileName() != entry.FileName) {
        // Read on a worker while the window waits.
        QString error;
        std::shared_ptr<PdfViewDocument> document = LoadPdfDocument(entry.FileName, &error);
        // On failure the method returns before touching m_opening or strCachedLocalFileName, so a
        // pending background opening stays valid.
        if (!document || !FoxitPDFSDK1->openDocument(std::move(document))) {
            FoxitPDFSDK1ErrorOccured(-1, error);
            return false;
        }
        // A document still loading in the background is given up for this one.
        m_opening = Opening();
        strCachedLocalFileName = entry.FileName;
    }
    if (FoxitPDFSDK1->currentPage() != entry.PageIndex) FoxitPDFSDK1->goToPage(entry.PageIndex);
    return true;
}

void TFramePDF::CloseFoxitPDF() { FoxitPDFSDK1->close(); }

void TFramePDF::AddDownloadedCopy(const QString& fileName)
{
    // Each path is listed once, so a copy downloaded again is not removed twice.
    if (!fileName.isEmpty() && !m_downloadedFiles.contains(fileName)) m_downloadedFiles << fileName;
}

void TFramePDF::ClearCachedPDFs()
{
    for (const QString& f : std::as_const(m_downloadedFiles)) RemoveCachedDocument(Document.get(), f);
    m_downloadedFiles.clear();
}

namespace {

// Compares with the top entry only: pushing A, A stores one entry, while A, B, A stores three.
// Returns whether the entry was added.
bool pushUnlessTop(std::vector<std::unique_ptr<TOpenedPDF>>& stack, const TOpenedPDF& entry)
{
    if (!stack.empty() && stack.back()->Equals(entry)) return false;
    stack.push_back(std::make_unique<TOpenedPDF>(entry));
    return true;
}

// Hands ownership of the top entry to the caller, or returns null when the stack is empty.
std::unique_ptr<TOpenedPDF> pop(std::vector<std::unique_ptr<TOpenedPDF>>& stack)
{
    if (stack.empty()) return nullptr;
    std::unique_ptr<TOpenedPDF> top = std::move(stack.back());
    stack.pop_back();
    return top;
}

} // namespace

bool TFramePDF::PushSavedBackPDF(const TOpenedPDF& AOpendPDF) { return pushUnlessTop(SavedBackPDFs, AOpendPDF); }

bool TFramePDF::PushSavedForwardPDF(const TOpenedPDF& AOpendPDF) { return pushUnlessTop(SavedForwardPDFs, AOpendPDF); }

std::unique_ptr<TOpenedPDF> TFramePDF::PopSaveBackPDF() { return pop(SavedBackPDFs); }

std::unique_ptr<TOpenedPDF> TFramePDF::PopSaveForwardPDF() { return pop(SavedForwardPDFs); }

void TFramePDF::FoxitPDFSDK1PageChange(int pageIndex) { emit pageChanged(pageIndex); }

void TFramePDF::FoxitPDFSDK1LinkActivated(const PdfLink& link, bool* handled)
{
    // With HookLinks off nothing is emitted and the handled flag keeps the value the view gave it.
    if (HookLinks) emit linkClicked(this, link, handled);
}

void TFramePDF::FoxitPDFSDK1ErrorOccured(int code, const QString& message)
{
    // The message is filled in last, so a "%1" inside it is not mistaken for a placeholder.
    WriteLog(QStringLiteral("Error occurred when opening a PDF file: code=%1; msg= %2").arg(code).arg(message));
}
