#pragma once
// The "PDF Links" window: every link of the PDF shown in the active tab with its page, index,
// type and target, and in local mode whether a target file exists; a double click follows the
// link.

#include "foundation/ListRecords.h"
#include "foundation/ModelEnums.h"
#include "reports/ReportCollect.h"
#include "reports/ReportWindow.h"
#include "viewercommon/PdfViewLink.h"

#include <QList>

#include <functional>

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
// path lies outside the open application's folder, with "/" between folders. `EctdNum`: the
// application number of the document shown (see GetRelativePathFromURL).
QString ShownLinkPath(const QString& Path, TBackboneType BackboneType, const QString& PhysicalFolderName,
                      const QString& EctdNum);

class TFrmPDFLinks : public TReportWindow {
    Q_OBJECT
public:
    // `FollowLink` follows a "gotor" or "launch" link (the tabs' link handler) and answers whether
    // the target opened; the window stays open when it did not.
    explicit TFrmPDFLinks(std::function<bool(const TPDFLinkInfo& Link)> FollowLink, QWidget* parent = nullptr);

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
    void Timer1Timer();
    void lvPDFLinksColumnClick(int Column);
    void lvPDFLinksDblClick(int Row);
    // The "Status" text of a row ("" when the row has none).
    QString StatusOf(int Row) const;
    // Whether a row's status cell is drawn as a fault (red italic).
    bool IsFaultyStatus(int Row) const;

signals:
    // A "goto" link followed: go to that page of the shown document.
    void pageRequested(int PageIndex);
    // A "uri" link followed: open the address.
    void webAddressRequested(const QString& Address);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QString targetFileOf(const TPDFLinkInfo& Link) const;
    std::function<bool(const TPDFLinkInfo& Link)> m_followLink;
    int nSortColIndex = 0;
    int nOriginalIndex = 0;
    int nSortDescOrAsc = 1;
};
