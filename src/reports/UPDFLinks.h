#pragma once
// The "PDF Links" window: every link of the PDF shown in the active tab with its page, index,
// type and target, and in local mode whether a target file exists; a double click follows the
// link.

#include "foundation/DefineUnit.h"
#include "reports/ReportCollect.h"
#include "reports/ReportWindow.h"
#include "viewercommon/PdfViewLink.h"

#include <QList>

class QLabel;
class QTimer;
class TReportListView;

// One link of the document: the model's record and the link as the document describes it.
struct TPDFLinkInfo : TPDFLink {
    PdfLink Link;
};

// Every link of every page of the PDF in `FileName`, page by page in the document's order.
// False (with `error`) when the file cannot be read; stops early when `stop` is set.
bool ReadPDFLinks(const QString& FileName, QList<TPDFLinkInfo>& Links, QString* error = nullptr,
                  const std::atomic<bool>* stop = nullptr, const TReportProgress& progress = {});

// How a path is shown: its relative path, led by the name of the folder that holds it when the
// path lies outside the open application's folder. `EctdNum`: the application number of the
// document shown (see GetRelativePathFromURL).
QString ShownLinkPath(const QString& Path, TBackboneType BackboneType, const QString& PhysicalFolderName,
                      const QString& EctdNum);

class TFrmPDFLinks : public TReportWindow {
    Q_OBJECT
public:
    explicit TFrmPDFLinks(QWidget* parent = nullptr);

    QString ApplicationInfo;
    QString SubmissionDate;
    QString LeafTitle;
    QString LeafUrl;
    QList<TPDFLinkInfo> LinksList;
    bool CanClose = true;
    bool HandShakeProtocol = false;
    TBackboneType BackboneType = btNone;
    QString PhysicalFolderName;
    // The application number of the document shown.
    QString EctdNum;

    // Following links: "goto" goes to a page of the shown document; "uri" opens the address;
    // "gotor" and "launch" go to the tabs' link handler, which answers whether the target opened.
    std::function<void(int PageIndex)> GoToPage;
    std::function<void(const QString& Address)> OpenWebAddress;
    std::function<bool(const TPDFLinkInfo& Link)> FollowLink;
    // The notice of a document without links (a plain system message box).
    std::function<void(const QString& Text)> ShowNoLinks;

    QLabel* lbApplicationNum = nullptr;
    QLabel* lbSequenceNum = nullptr;
    QLabel* lbLeafTitle = nullptr;
    QLabel* lbLeafURL = nullptr;
    TReportListView* lvPDFLinks = nullptr;
    QPushButton* btnClose = nullptr;
    QTimer* Timer1 = nullptr;

    void FormShow();
    void ShowPDFLinks();
    void ClearLinks();
    void Timer1Timer();
    void lvPDFLinksColumnClick(int Column);
    void lvPDFLinksDblClick(int Row);
    // The "Status" text of a row ("" when the row has none).
    QString StatusOf(int Row) const;
    // Whether a row's status cell is drawn as a fault (red italic).
    bool IsFaultyStatus(int Row) const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QString targetFileOf(const TPDFLinkInfo& Link) const;
    int nSortColIndex = 0;
    int nOriginalIndex = 0;
    int nSortDescOrAsc = 1;
};
