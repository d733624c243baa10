#pragma once
// The review report windows: "Review Status Report", "Review Tasks Report", "Review Notes Report"
// and "Comment Search". Each lists what the review server holds for the open application under
// its filters (ReviewReports.h), sorts by a clicked column (again: the other way) and exports the
// list as HTML, text or a spreadsheet. TReviewReports opens them from the main window's
// commands.

#include "review/reports/ReviewReports.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TFrmDocumentList;
class TReportListView;
class TReviewReads;
class TCommandRegistry;
class TTesselInterface;

// A date picker with its check box: the date counts only while the box is checked.
struct TReportDatePicker {
    QCheckBox* Box = nullptr;
    QDateTimeEdit* Edit = nullptr;
    std::optional<QDateTime> Value() const;
};

class TFrmReviewReport : public QDialog {
    Q_OBJECT
public:
    enum TKind { rkReviewStatus, rkTasks, rkNotes, rkCommentSearch };

    // Asks for the status report's items: the session's items of the report's tree, their
    // indications refreshed first; they are handed to the callback (on the main thread) when
    // they are there. The window says "Loading..." meanwhile.
    using TStatusItemsSource = std::function<void(std::function<void(const QList<TReviewStatusReportItem>&)>)>;

    // The status report takes the titles of documents its items do not name from `TitleOf` (by
    // sequence and leaf ID), and its items from `StatusItems`.
    TFrmReviewReport(TKind Kind, const TReviewReportContext& Ctx, TTesselInterface* Service,
                     TDocumentTitleLookup TitleOf, QWidget* Parent = nullptr, TStatusItemsSource StatusItems = {});
    ~TFrmReviewReport() override;

    TKind Kind() const { return m_kind; }
    // The title of exports (the application's caption).
    QString ExportTitle;
    // The save dialog (replaced in tests); empty: cancelled.
    std::function<QString(const QString& Proposed)> AskExportFileName;

    // The session and application the window reports on (the status report is one window for
    // the program and takes them again each time it is shown).
    void SetSession(const TReviewReportContext& Ctx, TTesselInterface* Service);

    // Fetches from the server and fills the list (what showing the window does): the lists are
    // read on a worker while the window says "Loading..."; loadEnded follows when they show.
    void Load();
    bool IsLoading() const;
    // Fills the list again from what was fetched, with the filters as the controls show them.
    void Fill();
    void btnExportClick();
    // A click on a column heading.
    void SortByColumn(int Column);
    // "Search" of the comment search; "Clear All" of the tasks report.
    void btnSearchClick();
    void btnClearAllClick();

    TReportListView* List = nullptr;
    QLabel* lbLoadState = nullptr; // "Loading..." while the lists are read, or why they were not
    QPushButton* btnExport = nullptr;
    QPushButton* btnClose = nullptr;
    QComboBox* CBShowObjects = nullptr;
    QComboBox* CBStatus = nullptr;
    QCheckBox* CBShowMyItems = nullptr;
    QComboBox* CBTaskCategory = nullptr;
    QComboBox* CBRequester = nullptr;
    QComboBox* CBAssignTo = nullptr;
    QComboBox* cbAuthor = nullptr;
    QLineEdit* edtSearchStr = nullptr;
    QPushButton* btnSearch = nullptr;
    QPushButton* btnClearAll = nullptr;
    TReportDatePicker CreateFrom, CreateTo, DueFrom, DueTo;

signals:
    // The lists read by Load show (on the main thread).
    void loadEnded();

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void BuildControls();
    void ShowLoading(bool loading, const QString& error = QString());
    QString UserOf(const QComboBox* Box) const; // the chosen user's name; empty for the first entry
    // Whether the checked ranges are in order; else the message and the picker focused.
    bool CheckRanges(TReportDatePicker* Changed);

    TKind m_kind;
    TReviewReportContext m_ctx;
    TTesselInterface* m_service = nullptr;
    TDocumentTitleLookup m_titleOf;
    TStatusItemsSource m_statusItems;
    bool m_loaded = false;
    bool m_filling = false;
    TReviewReads* m_reads = nullptr;
    // The status items asked for have not come yet; the answer of an earlier Load is dropped.
    bool m_statusItemsPending = false;
    quint64 m_statusItemsTicket = 0;
    QString m_loadError; // why the server's lists were not read
    // Shows the load as ended once the server's lists and the status items are both there.
    void LoadPartEnded();
    QList<TNote> m_notes;
    QList<TTask> m_tasks;
    QList<TReviewStatusReportItem> m_statuses;
    int nSortColIndex = 0;
    int nOriginalIndex = 0;
    int nSortDescOrAsc = 1;
};

// "&Export..." of a report window: nothing for an empty list; the name proposed is `Prefix`
// followed by the local time as "yyyyMMddhhmm"; the list is written by the chosen name's ending
// (ReviewReports.h); a failure is said.
void ExportReviewReportAs(QWidget* Parent, const TReportList& List, const QString& Prefix, const QString& Title,
                          const std::function<QString(const QString&)>& Ask);

// What the report commands read of the review session and the open application.
class TReviewReportsHost {
public:
    virtual ~TReviewReportsHost() = default;
    // The session's review service; null while no one is logged in.
    virtual TTesselInterface* ReviewService() const = 0;
    virtual TReviewReportContext ReportContext() const = 0;
    // The caption of the open application, the title of the reports' exports.
    virtual QString ApplicationCaption() const = 0;
    // A document's title by its sequence and leaf ID, and by its sequence and relative path.
    virtual QString TitleOf(const QString& Sequence, const QString& LeafId) const = 0;
    virtual QString TitleByPath(const QString& Sequence, const QString& RelativePath) const = 0;
    // The status report's items: the session's items of the report's tree, their indications
    // refreshed first; `Ready` follows on the main thread when they are there (it may come at
    // once).
    virtual void StatusItems(std::function<void(const QList<TReviewStatusReportItem>&)> Ready) = 0;
    // The review indications of the trees, after statuses were set in "My Document List".
    virtual void RefreshIndications() = 0;
    // The status report and the document list work on the sequence tree: its page comes to the
    // front (an application that is not NeeS).
    virtual void ShowSequencesPage() = 0;
};

// The report commands of the main window.
class TReviewReports : public QObject {
    Q_OBJECT
public:
    // With `Commands`, the report commands of the Collaboration menu are made here and registered
    // there.
    TReviewReports(TReviewReportsHost& Host, QWidget* Parent, TCommandRegistry* Commands = nullptr);
    ~TReviewReports() override;

    // Lets tests see (and close) each window before it runs modally.
    std::function<void(TFrmReviewReport&)> BeforeShow;
    std::function<void(TFrmDocumentList&)> BeforeShowDocumentList;

    // Opens a report; nothing without a review service. The status report is one window for the
    // program, shown without being modal (brought to the front when it shows already); the
    // others run modally.
    void Show(TFrmReviewReport::TKind Kind);
    // "My Document List...": modal; nothing without a review service.
    void ShowDocumentList();
    // The program's one status report window, created hidden on first use.
    TFrmReviewReport* StatusReport();

private:
    TReviewReportsHost& m_host;
    QWidget* m_parent;
    QPointer<TFrmReviewReport> m_statusReport;
};
