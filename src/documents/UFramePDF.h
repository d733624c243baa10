#pragma once
// The PDF frame of a content tab: a PdfView under its tool bar (zoom, fit, page N of M), the local
// file it shows (a local path, or the cache copy of a server document in hand-off mode), the page
// requested for the next document opened, and the tab's own back and forward stacks of documents
// (file and page).
//
// Link clicks go to the owner through linkClicked when the opener asks for it; otherwise the
// view follows them itself.

#include "viewercommon/PdfViewLink.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class TOpenedApplication;
class PdfView;
class TPdfToolBar;

// A document and page of a tab's history.
class TOpenedPDF {
public:
    TOpenedPDF() = default;
    TOpenedPDF(const QString& fileName, int pageIndex) : FileName(fileName), PageIndex(pageIndex) { }

    QString FileName; // the path or address of the document
    int PageIndex = 0; // zero-based page shown

    // Both fields equal (names compared exactly).
    bool Equals(const TOpenedPDF& AOpenedPDF) const
    {
        return FileName == AOpenedPDF.FileName && PageIndex == AOpenedPDF.PageIndex;
    }
};

class TFramePDF : public QWidget {
    Q_OBJECT
public:
    // The application the shown document belongs to: its package folder keeps the copies of
    // server documents (hand-off mode).
    const std::shared_ptr<const TOpenedApplication> Document;

    explicit TFramePDF(QWidget* AOwner = nullptr, std::shared_ptr<const TOpenedApplication> Document = nullptr);
    ~TFramePDF() override;

    // The view (the "PDF control" of the tab).
    PdfView* FoxitPDFSDK1 = nullptr;
    // Zoom, fit and page number over the view.
    TPdfToolBar* PdfToolBar = nullptr;
    // The file the view has open; empty before the first opening.
    QString strCachedLocalFileName;
    // The main window's page request for the next document shown (zero-based, -1 none); read
    // by OpenPDF and reset after a successful opening. Null: no requests.
    int* JumpToPDFPageIndex = nullptr;
    // When set, link clicks are offered to linkClicked before the view follows them.
    bool HookLinks = false;

    // Opens the document: 1 when it is shown, -1 otherwise (a missing file, a failed content
    // check of a server copy or a file the view cannot read is reported in a warning; a
    // document that needs a full reader is handed to its desktop program).
    int OpenPDF(const QString& aFileName, const QString& aRelativePath);
    // OpenPDF with the file read on a worker: false when it fails at once (reported as OpenPDF
    // does); otherwise pdfOpened tells the result later (1 shown, -1 not shown). A protected
    // document asks for its password until it opens or the user cancels; a cancel is no failure
    // the user needs to be told about.
    bool BeginOpenPDF(const QString& aFileName, const QString& aRelativePath);
    // A BeginOpenPDF has not ended yet.
    bool IsOpening() const { return m_opening.Active; }
    int GetPageCount() const;
    // The file the view shows now and its current page (zero-based; -1 without a document).
    QString CurrentFileName() const;
    int CurrentPage() const;
    // Shows a file of the tab's history at a page: opens it when the view shows another file,
    // then goes to the page when it differs. False when the file cannot be opened.
    bool ShowHistoryDocument(const TOpenedPDF& entry);
    void CloseFoxitPDF();
    // Deletes the cache copies this frame's documents were downloaded into (server documents
    // only; never a copy the cache held before).
    void ClearCachedPDFs();
    // True when the view's file was downloaded for this frame.
    bool DownloadedCopy() const { return m_downloadedFiles.contains(strCachedLocalFileName); }
    // Records a cache copy downloaded for a document shown in this frame (a followed link).
    void AddDownloadedCopy(const QString& fileName);

    // Pushes unless the top entry Equals it; true when pushed.
    bool PushSavedBackPDF(const TOpenedPDF& AOpendPDF);
    bool PushSavedForwardPDF(const TOpenedPDF& AOpendPDF);
    // Removes and returns the top entry; null when the stack is empty.
    std::unique_ptr<TOpenedPDF> PopSaveBackPDF();
    std::unique_ptr<TOpenedPDF> PopSaveForwardPDF();
    int SavedBackPDFCount() const { return int(SavedBackPDFs.size()); }
    int SavedForwardPDFCount() const { return int(SavedForwardPDFs.size()); }
    void ClearSavedForwardPDFs() { SavedForwardPDFs.clear(); }

signals:
    // A link was clicked (HookLinks set). Set *handled to keep the view from following it.
    void linkClicked(TFramePDF* frame, const PdfLink& link, bool* handled);
    // The view's current page changed (zero-based).
    void pageChanged(int pageIndex);
    // The end of BeginOpenPDF: 1 when the document is shown, -1 when not.
    void pdfOpened(int result);

private:
    void FoxitPDFSDK1PageChange(int pageIndex);
    void FoxitPDFSDK1LinkActivated(const PdfLink& link, bool* handled);
    void FoxitPDFSDK1ErrorOccured(int code, const QString& message);
    // `cancelled`: set when the user cancelled the download of a server document.
    QString LocalFileOf(const QString& aFileName, const QString& aRelativePath, bool* fromServer, bool* cancelled);
    // The checks before the view reads the file; the local file, or empty after a warning.
    QString PrepareOpen(const QString& aFileName, const QString& aRelativePath, bool* fromServer);
    // The steps after the view has the document: 1, or -1 when it went to the desktop.
    int FinishOpen(const QString& aFileName, const QString& local, bool fromServer, int requestedPage);
    void ViewOpenFinished(bool opened);

    struct Opening {
        bool Active = false;
        QString FileName;
        QString Local;
        bool FromServer = false;
        int RequestedPage = -1;
    } m_opening;

    std::vector<std::unique_ptr<TOpenedPDF>> SavedBackPDFs; // newest last
    std::vector<std::unique_ptr<TOpenedPDF>> SavedForwardPDFs; // newest last
    QStringList m_downloadedFiles;
};
