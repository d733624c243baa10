#include "documents/UFramePDF.h"

#include "foundation/OpenedApplication.h"

#include "documents/FrameSupport.h"
#include "viewercommon/PdfToolBar.h"
#include "viewercommon/PdfView.h"
#include "foundation/FileKinds.h"
#include "foundation/Paths.h"
#include "foundation/ProgramLog.h"
#include "parsing/DocumentLocation.h"
#include "parsing/ParseModule.h"
#include "platform/DesktopServices.h"

#include <QFileInfo>
#include <QVBoxLayout>

namespace {

// The first page of a document that only a full reader shows (dynamic forms and the like).
const char kPlaceholderPageText[] = "viewer may not be able to display this type of document";

} // namespace

TFramePDF::TFramePDF(QWidget* AOwner) : QWidget(AOwner)
{
    setObjectName(QStringLiteral("FramePDF"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FoxitPDFSDK1 = new PdfView(this);
    FoxitPDFSDK1->setObjectName(QStringLiteral("FoxitPDFSDK1"));
    PdfToolBar = new TPdfToolBar(FoxitPDFSDK1, this);
    layout->addWidget(PdfToolBar);
    layout->addWidget(FoxitPDFSDK1);
    connect(FoxitPDFSDK1, &PdfView::currentPageChanged, this, [this](int page) { FoxitPDFSDK1PageChange(page); });
    connect(FoxitPDFSDK1, &PdfView::linkActivated, this,
            [this](const PdfLink& link, bool* handled) { FoxitPDFSDK1LinkActivated(link, handled); });
}

TFramePDF::~TFramePDF() = default;

QString TFramePDF::LocalFileOf(const QString& aFileName, const QString& aRelativePath, bool* fromServer)
{
    *fromServer = IsServerDocumentAddress(aFileName);
    if (!*fromServer) return paths::ResolveCaseInsensitive(paths::ToDiskPath(aFileName));

    const QString cached = Document ? Document->CachedDocsPath : QString();
    const TBackboneType type = Document ? Document->BackboneInfoManager->BackboneType : btNone;
    std::optional<QString> local;
    if (type == btSubmission || type == btNeeSSubm) {
        if (IsSequenceNum(aRelativePath.left(4))) {
            local =
                CachedDocumentFilePath(cached.size() >= 5 ? cached.left(cached.size() - 5) : QString(), aRelativePath);
        } else {
            const int slash = aRelativePath.indexOf(QLatin1Char('\\'));
            local = CachedDocumentFilePath(cached, slash >= 0 ? aRelativePath.mid(slash + 1) : QString());
        }
    } else {
        local = CachedDocumentFilePath(cached, aRelativePath);
    }
    if (!local) return QString();
    const QFileInfo info(*local);
    if (!info.exists() || info.size() == 0) {
        DownloadURLToFile(aFileName, *local);
        if (QFileInfo::exists(*local)) AddDownloadedCopy(*local);
    }
    return *local;
}

int TFramePDF::OpenPDF(const QString& aFileName, const QString& aRelativePath)
{
    // Nothing is open until the view has the document.
    strCachedLocalFileName.clear();

    // The local file: the file itself, or the cache copy of a server document.
    bool fromServer = false;
    const QString local = LocalFileOf(aFileName, aRelativePath, &fromServer);
    if (local.isEmpty() || !QFileInfo(local).isFile()) {
        ShowCannotOpenWarning(aFileName);
        return -1;
    }

    // A server copy must be a PDF (and not, say, the server's error page).
    if (fromServer && !GetFileType(local).contains(QLatin1String(".pdf"))) {
        ShowCannotOpenWarning(aFileName);
        RemoveCachedDocument(Document.get(), local);
        m_downloadedFiles.removeAll(local);
        return -1;
    }

    // The view opens it; a file it cannot read is reported.
    strCachedLocalFileName = local;
    QString error;
    if (!FoxitPDFSDK1->open(local, &error)) {
        FoxitPDFSDK1ErrorOccured(-1, error);
        ShowCannotOpenWarning(aFileName);
        return -1;
    }

    // The placeholder page of documents that need a full reader.
    if (FoxitPDFSDK1->pageText(0).contains(QLatin1String(kPlaceholderPageText), Qt::CaseInsensitive)) {
        DesktopServices* desktop = DesktopServices::instance();
        if (!desktop->openFile(local)) {
            if (fromServer)
                desktop->openWebAddress(aFileName);
            else if (local != aFileName)
                desktop->openFile(aFileName);
        }
        FoxitPDFSDK1->close();
        return -1;
    }

    // The page request, used up by a successful opening.
    if (JumpToPDFPageIndex) {
        const int page = *JumpToPDFPageIndex;
        if (page >= 0 && page < FoxitPDFSDK1->pageCount()) FoxitPDFSDK1->goToPage(page);
        *JumpToPDFPageIndex = -1;
    }
    return 1;
}

int TFramePDF::GetPageCount() const { return FoxitPDFSDK1->pageCount(); }

QString TFramePDF::CurrentFileName() const { return FoxitPDFSDK1->fileName(); }

int TFramePDF::CurrentPage() const { return FoxitPDFSDK1->currentPage(); }

bool TFramePDF::ShowHistoryDocument(const TOpenedPDF& entry)
{
    if (FoxitPDFSDK1->fileName() != entry.FileName) {
        QString error;
        if (!FoxitPDFSDK1->open(entry.FileName, &error)) {
            FoxitPDFSDK1ErrorOccured(-1, error);
            return false;
        }
        strCachedLocalFileName = entry.FileName;
    }
    if (FoxitPDFSDK1->currentPage() != entry.PageIndex) FoxitPDFSDK1->goToPage(entry.PageIndex);
    return true;
}

void TFramePDF::CloseFoxitPDF() { FoxitPDFSDK1->close(); }

void TFramePDF::AddDownloadedCopy(const QString& fileName)
{
    if (!fileName.isEmpty() && !m_downloadedFiles.contains(fileName)) m_downloadedFiles << fileName;
}

void TFramePDF::ClearCachedPDFs()
{
    for (const QString& f : std::as_const(m_downloadedFiles)) RemoveCachedDocument(Document.get(), f);
    m_downloadedFiles.clear();
}

namespace {

bool pushUnlessTop(std::vector<std::unique_ptr<TOpenedPDF>>& stack, const TOpenedPDF& entry)
{
    if (!stack.empty() && stack.back()->Equals(entry)) return false;
    stack.push_back(std::make_unique<TOpenedPDF>(entry));
    return true;
}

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
    if (HookLinks) emit linkClicked(this, link, handled);
}

void TFramePDF::FoxitPDFSDK1ErrorOccured(int code, const QString& message)
{
    WriteLog(QStringLiteral("Error occurred when opening a PDF file: code=%1; msg= %2").arg(code).arg(message));
}
