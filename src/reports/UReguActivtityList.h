#pragma once
// The regulatory activity list: the sequences of the application grouped into activities (chains
// of sequences naming one another as related), one row per activity with the title, type and
// date of its first sequence and the sequences it holds. A row opens the activity view; the list
// is exported with the shared list writers.

#include "foundation/ListRecords.h"
#include "foundation/SubmissionInfo.h"
#include "reports/ReportCollect.h"
#include "reports/ReportWindow.h"

class QAction;
class QLabel;
class QMenu;
class TOpenedApplication;
class TReportListView;

// The activities of the open application, collected from its last sequence to its first.
TReguActList CollectRegulatoryActivities(const TOpenedApplication& Parse, const std::atomic<bool>* stop = nullptr,
                                         const TReportProgress& progress = {});
// "Submission Date" of a first sequence: the formatted date, "YYYY-MM-DD" written "YYYY/MM/DD";
// a formatted date in another form is shown as it is.
QString ActivityDateText(const QString& SubmissionDate);

class TFrmReguActivityList : public TReportWindow {
    Q_OBJECT
public:
    TFrmReguActivityList(const TOpenedApplication& Parse, QWidget* parent = nullptr);

    QString DisplayCaption;
    TReguActList AReguActList;

    QLabel* lbAppInfo = nullptr;
    TReportListView* lvReguActList = nullptr;
    QPushButton* btnOpenActivity = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnExport = nullptr;
    QMenu* pmReguActList = nullptr;
    QAction* OpenRegulatoryActivityView1 = nullptr;

    void FormShow();
    void ShowActivityRows();
    // A mouse press: a row enables the open commands, elsewhere disables them.
    void lvReguActListMouseDown(int Row);
    void btnOpenActivityClick();
    void lvReguActListColumnClick(int Column);
    void btnExportClick();

signals:
    // "Open Regulatory Activity View" on a row: the activity view for the activity's first
    // sequence.
    void activityViewRequested(TSubmissionInfo* First);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString submissionTypeText(const TSubmissionInfo* F) const;
    const TOpenedApplication& m_parse;
    bool m_built = false;
    // The direction of the list's next sort.
    bool m_sortAscending = true;
};
