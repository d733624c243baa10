#pragma once
// "My Document List": the documents the user put on the review list for the open application,
// with their review status. Rows can be removed from the list and get a new review status
// together; the list can be filtered by status, sorted by a clicked column and exported. A change
// goes to the server on a worker, which reads the list again: meanwhile the window says so and
// its Remove, Set Review Status and Close wait.

#include "review/ReviewStatus.h"
#include "review/reports/ReviewReports.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class TFrmEditReviewStatusSimple;
class TReportListView;
class TTesselInterface;
class TReviewReads;
class TWorker;

class TFrmDocumentList : public QDialog {
    Q_OBJECT
public:
    // The document titles come from `TitleOf` (by sequence and leaf ID) and `TitleByPath` (by
    // sequence and relative path).
    TFrmDocumentList(const TReviewReportContext& Ctx, TTesselInterface* Service, TDocumentTitleLookup TitleOf,
                     TDocumentTitleLookup TitleByPath, QWidget* Parent = nullptr);
    ~TFrmDocumentList() override; // waits for a change under way and drops its answer

    QString ExportTitle; // the open application's caption
    // The save dialog (replaced in tests); empty: cancelled.
    std::function<QString(const QString& Proposed)> AskExportFileName;
    // Runs on the "Review Status" choice after it was filled, instead of showing it modally;
    // tests answer it here.
    std::function<void(TFrmEditReviewStatusSimple&)> StatusDialogPresenter;

    // What showing the window does: the status list, the user's list from the server, the rows;
    // the lists are read on a worker while the window says "Loading...", loadEnded follows when
    // the rows show.
    void Load();
    bool IsLoading() const;
    // The rows again from the list last fetched, with the chosen status.
    void Fill();
    void btnRemoveSelectedClick();
    void btnSetReviewStatusClick();
    void btnExportClick();
    void SortByColumn(int Column);

    const QList<TMyReviewStatus>& MyReviewStatusList() const { return m_list; }
    // A change is with the server (its answer and the list read after it have not arrived).
    bool IsCallRunning() const { return m_callRunning; }
    // The window stays open while a change is under way.
    void reject() override;

    TReportListView* LVObjects = nullptr;
    QComboBox* CBStatus = nullptr;
    QPushButton* btnRemoveSelected = nullptr;
    QPushButton* btnSetReviewStatus = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnClose = nullptr;
    QLabel* lbCallState = nullptr; // what the server is asked for

signals:
    void loadEnded();
    // New review statuses were stored (and the list read again): the trees' review indications
    // are to be refreshed.
    void reviewStatusesSet();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    // The entries of the selected rows.
    QList<TMyReviewStatus> SelectedEntries() const;
    void ShowLoading(bool loading, const QString& error = QString());
    // Runs `change` and then reads the user's list again, on the worker, with the window showing
    // `busyText`; the rows show the list read, then `after` runs (main thread).
    void StartChange(const QString& busyText, std::function<void(TTesselInterface&)> change,
                     std::function<void()> after);
    void ShowCallRunning(bool running, const QString& busyText);

    TReviewReportContext m_ctx;
    TTesselInterface* m_service = nullptr;
    TDocumentTitleLookup m_titleOf;
    TDocumentTitleLookup m_titleByPath;
    QList<TMyReviewStatus> m_list;
    bool m_loaded = false;
    bool m_filling = false;
    bool m_callRunning = false;
    bool m_destroying = false;
    TWorker* m_worker = nullptr;
    TReviewReads* m_reads = nullptr;
    int nSortColIndex = 0;
    int nOriginalIndex = 0;
    int nSortDescOrAsc = 1;
};
