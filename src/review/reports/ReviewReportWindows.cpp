/*
 * Builds the review status, tasks and notes reports and the comment search from one window class,
 * and opens them and the document list from menu commands. Showing a window runs Load, which
 * resets the filter boxes and reads the server's lists on a worker; the answer stores them in
 * members, and Fill turns them into rows that pass the filters. A filter change only runs Fill
 * again over the stored lists, without asking the server, and the comment search waits for its
 * button instead. m_filling mutes the controls' signals while code sets them. The status report
 * also waits for items from its host, so its load ends when both parts are in.
 */
#include "review/reports/ReviewReportWindows.h"

#include "foundation/widgets/CommandRegistry.h"

#include "review/reports/DocumentList.h"

#include "common/FileKinds.h"
#include "foundation/LangModule.h"
#include "common/ProgramLog.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "review/TesselInterface.h"
#include "review/widgets/ReviewReads.h"
#include "exports/ExportFile.h"
#include "exports/ReportList.h"

#include <QAction>
#include <QPointer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

QString common(const char* key, const char* fallback) { return LangText(key, fallback); }

// The texts point to string literals, so nothing has to be freed; `prefix` is the start of the
// proposed export file name.
struct KindInfo {
    const char* objectName;
    const char* caption;
    const char* prefix;
    QSize size;
};

KindInfo Info(TFrmReviewReport::TKind kind)
{
    switch (kind) {
    case TFrmReviewReport::rkReviewStatus:
        return {"FrmReviewStatusReport", "Review Status Report", "Review_Status_Report_", {823, 448}};
    case TFrmReviewReport::rkTasks:
        return {"FrmTaskReport", "Review Tasks Report", "Task_Report_", {823, 448}};
    case TFrmReviewReport::rkNotes:
        return {"FrmCommentsDocReport", "Review Notes Report", "Review_Notes_Report_", {811, 456}};
    // Shares its branch with default, so that each path returns a value.
    case TFrmReviewReport::rkCommentSearch:
    default:
        return {"FrmNoteSearching", "Comment Search", "Comment_Search_Result_", {811, 456}};
    }
}

QComboBox* NewCombo(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// The box decides whether the date counts; it starts unticked, so a new picker sets no limit. Its
// object name is derived from the field's: "DTPDueDateTo" gives "DTPDueDateToCheck". The widgets
// belong to `parent`, the returned struct only points to them.
TReportDatePicker NewPicker(QWidget* parent, const char* name)
{
    TReportDatePicker p;
    p.Box = new QCheckBox(parent);
    p.Box->setObjectName(QString::fromLatin1(name) + QStringLiteral("Check"));
    p.Edit = new QDateTimeEdit(parent);
    p.Edit->setObjectName(QString::fromLatin1(name));
    // Only the day is shown, but the field also holds a time of day: Load sets 00:00:00 for a
    // start and 23:59:59 for an end, and Value returns it along with the day.
    p.Edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    p.Edit->setCalendarPopup(true);
    return p;
}

// A grid cell takes one widget, so box and field are put into a common one; without margins it
// lines up with the combo boxes.
QWidget* PickerRow(QWidget* parent, const TReportDatePicker& p)
{
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(p.Box);
    l->addWidget(p.Edit, 1);
    return w;
}

// The first entry carries no user name. The others show the display name, or the user name where
// that is empty, and keep the user name as data, which UserOf reads, so two users with the same
// display name stay distinct.
void FillUsers(QComboBox* box, const QList<TUserNameItem>& users)
{
    box->clear();
    box->addItem(ReviewAllText());
    for (const TUserNameItem& u : users) box->addItem(u.displayname.isEmpty() ? u.userName : u.displayname, u.userName);
    // The opened list may be wider than the box, which shares the row with other fields.
    box->view()->setMinimumWidth(200);
}

} // namespace

// Empty means no limit. A picker that the window's kind does not create has a null Box and ends
// here as well, so Fill and CheckRanges can ask without testing the kind.
std::optional<QDateTime> TReportDatePicker::Value() const
{
    if (!Box || !Box->isChecked()) return std::nullopt;
    return Edit->dateTime();
}

// Reads nothing; the first showEvent does. `StatusItems` is used by the status report only and may
// be left empty.
TFrmReviewReport::TFrmReviewReport(TKind Kind, const TReviewReportContext& Ctx, TTesselInterface* Service,
                                   TDocumentTitleLookup TitleOf, QWidget* Parent, TStatusItemsSource StatusItems)
    : QDialog(Parent), m_kind(Kind), m_ctx(Ctx), m_service(Service), m_titleOf(std::move(TitleOf)),
      m_statusItems(std::move(StatusItems))
{
    const KindInfo info = Info(Kind);
    setObjectName(QString::fromLatin1(info.objectName));
    setWindowTitle(QString::fromLatin1(info.caption));
    resize(info.size);
    BuildControls();
}

// A read under way is stopped; its answer is dropped.
TFrmReviewReport::~TFrmReviewReport() { delete m_reads; }

// Creates only the controls its kind needs. Code shared between kinds, such as the loops in Load
// and btnClearAllClick, therefore tests the pointers before using them.
void TFrmReviewReport::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* filters = new QGroupBox(
        m_kind == rkCommentSearch ? QStringLiteral("Search in all notes") : QStringLiteral("Filters"), this);
    // The filters lie in rows of label and field pairs, so that the list keeps most of the
    // window.
    auto* grid = new QGridLayout(filters);
    grid->setHorizontalSpacing(8);
    // A label and its field take two grid columns: pair column 1 puts the label in grid column 2
    // and the field in 3. With a span of 3 from pair column 0 the field covers 2 * 3 - 1 = 5
    // columns, 1 to 5, the full width beside the label.
    const auto pair = [grid, filters](int row, int column, const QString& label, QWidget* field, int span = 1) {
        auto* l = new QLabel(label, filters);
        grid->addWidget(l, row, 2 * column);
        grid->addWidget(field, row, 2 * column + 1, 1, 2 * span - 1);
    };
    layout->addWidget(filters);
    const auto refill = [this] {
        if (!m_filling) Fill();
    };
    // In the comment search a date waits for the Search button. Elsewhere the range is checked
    // first, and a wrong one returns before Fill; what happens to the rows then is up to
    // CheckRanges.
    const auto pickerChanged = [this](TReportDatePicker* p) {
        if (m_filling) return;
        if (m_kind != rkCommentSearch && !CheckRanges(p)) return;
        if (m_kind != rkCommentSearch) Fill();
    };
    // `self` is the address of a member of the window, so the connections can use it long after
    // this method has returned; the inner lambdas take it by value because `p` ends with the call.
    const auto connectPicker = [&](TReportDatePicker& p) {
        TReportDatePicker* self = &p;
        connect(p.Box, &QCheckBox::toggled, this, [pickerChanged, self] { pickerChanged(self); });
        connect(p.Edit, &QDateTimeEdit::dateTimeChanged, this, [pickerChanged, self] { pickerChanged(self); });
    };

    // Filled by the branch of the kind; the captions have to stand in the order in which the row
    // functions called by Fill deliver their cells.
    QList<TReportColumn> columns;
    if (m_kind == rkReviewStatus || m_kind == rkTasks) {
        CBShowObjects = NewCombo(filters, "CBShowObjects");
        pair(0, 0, QStringLiteral("Objects:"), CBShowObjects);
        connect(CBShowObjects, &QComboBox::currentIndexChanged, this, refill);
    }
    if (m_kind == rkReviewStatus) {
        CBStatus = NewCombo(filters, "CBStatus");
        pair(0, 1, QStringLiteral("Status:"), CBStatus);
        CBShowMyItems = new QCheckBox(QStringLiteral("Show My Review Items Only"), filters);
        CBShowMyItems->setObjectName(QStringLiteral("CBShowMyItems"));
        // The third pair's place, grid columns 4 and 5, used whole because the check box brings
        // its own text.
        grid->addWidget(CBShowMyItems, 0, 4, 1, 2);
        connect(CBStatus, &QComboBox::currentIndexChanged, this, refill);
        connect(CBShowMyItems, &QCheckBox::toggled, this, refill);
        columns = {{"Object Type", 85}, {"Application #", 85},   {"Sequence #", 80}, {"Section Name", 120},
                   {"Leaf ID", 90},     {"Document Title", 210}, {"Status", 120}};
    } else if (m_kind == rkTasks) {
        CBTaskCategory = NewCombo(filters, "CBTaskCategory");
        CBStatus = NewCombo(filters, "CBStatus");
        CBRequester = NewCombo(filters, "CBRequester");
        CBAssignTo = NewCombo(filters, "CBAssignTo");
        pair(0, 1, QStringLiteral("Task Category:"), CBTaskCategory);
        pair(0, 2, QStringLiteral("Status:"), CBStatus);
        pair(1, 0, QStringLiteral("Requester:"), CBRequester);
        pair(1, 1, QStringLiteral("Assign To:"), CBAssignTo);
        for (QComboBox* c : {CBTaskCategory, CBStatus, CBRequester, CBAssignTo})
            connect(c, &QComboBox::currentIndexChanged, this, refill);
        CreateFrom = NewPicker(filters, "DTPCreateTimeFrom");
        CreateTo = NewPicker(filters, "DTPCreateTimeTo");
        DueFrom = NewPicker(filters, "DTPDueDateFrom");
        DueTo = NewPicker(filters, "DTPDueDateTo");
        pair(2, 0, QStringLiteral("Create Time (From):"), PickerRow(filters, CreateFrom));
        pair(2, 1, QStringLiteral("Create Time (To):"), PickerRow(filters, CreateTo));
        pair(3, 0, QStringLiteral("Due Date (From):"), PickerRow(filters, DueFrom));
        pair(3, 1, QStringLiteral("Due Date (To):"), PickerRow(filters, DueTo));
        // The pickers must have been created by now, since connectPicker uses their widgets at
        // once.
        for (TReportDatePicker* p : {&CreateFrom, &CreateTo, &DueFrom, &DueTo}) connectPicker(*p);
        btnClearAll = new QPushButton(QStringLiteral("Clear All"), filters);
        btnClearAll->setObjectName(QStringLiteral("btnClearAll"));
        grid->addWidget(btnClearAll, 3, 5, Qt::AlignRight);
        connect(btnClearAll, &QPushButton::clicked, this, [this] { btnClearAllClick(); });
        columns = {{"Task Category", 100}, {"Job Description", 225}, {"Requestor", 75}, {"Assign To", 75},
                   {"Due Date", 90},       {"Create Time", 90},      {"Status", 100},   {"Page", 50}};
    } else {
        // The notes report: author and the create times in one row; the search: the text above
        // them, the button after them.
        const int timeRow = m_kind == rkNotes ? 0 : 1;
        const int timeColumn = m_kind == rkNotes ? 1 : 0;
        if (m_kind == rkNotes) {
            cbAuthor = NewCombo(filters, "cbAuthor");
            pair(0, 0, QStringLiteral("Author:"), cbAuthor);
            connect(cbAuthor, &QComboBox::currentIndexChanged, this, refill);
        } else {
            edtSearchStr = new QLineEdit(filters);
            edtSearchStr->setObjectName(QStringLiteral("edtSearchStr"));
            pair(0, 0, QStringLiteral("Search String:"), edtSearchStr, 3);
        }
        CreateFrom = NewPicker(filters, "dtpTimeFrom");
        CreateTo = NewPicker(filters, "dtpTimeTo");
        pair(timeRow, timeColumn, QStringLiteral("Create Time (From):"), PickerRow(filters, CreateFrom));
        pair(timeRow, timeColumn + 1, QStringLiteral("Create Time (To):"), PickerRow(filters, CreateTo));
        for (TReportDatePicker* p : {&CreateFrom, &CreateTo}) connectPicker(*p);
        if (m_kind == rkCommentSearch) {
            btnSearch = new QPushButton(QStringLiteral("Search"), filters);
            btnSearch->setObjectName(QStringLiteral("btnSearch"));
            // Makes Enter in the search field start the search.
            btnSearch->setDefault(true);
            grid->addWidget(btnSearch, 1, 5, Qt::AlignRight);
            connect(btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(); });
        }
        columns = {{"Comment", 450}, {"Type", 80}, {"Author", 120}, {"Create Time", 130}};
    }
    // The fields share the width; the labels keep theirs.
    for (int c = 1; c < 6; c += 2) grid->setColumnStretch(c, 1);

    List = new TReportListView(this);
    List->setObjectName(m_kind == rkTasks              ? QStringLiteral("LVTasks")
                            : m_kind == rkReviewStatus ? QStringLiteral("LVObjects")
                                                       : QStringLiteral("LVComments"));
    List->SetColumns(columns);
    layout->addWidget(List, 1);
    connect(List->header(), &QHeaderView::sectionClicked, this, [this](int c) { SortByColumn(c); });

    auto* buttons = new QHBoxLayout;
    lbLoadState = new QLabel(this);
    lbLoadState->setObjectName(QStringLiteral("lbLoadState"));
    lbLoadState->hide();
    buttons->addWidget(lbLoadState);
    buttons->addStretch(1);
    btnExport = new QPushButton(QStringLiteral("&Export..."), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnExport);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmReviewReport::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // Every time the window is shown (not when the desktop restores it) it is filled afresh.
    if (!Event->spontaneous() || !m_loaded) Load();
}

// Stores the session without reading anything. Call it before show(), whose showEvent loads with
// these values; a window already visible keeps its old rows.
void TFrmReviewReport::SetSession(const TReviewReportContext& Ctx, TTesselInterface* Service)
{
    m_ctx = Ctx;
    m_service = Service;
}

// Empty for the first entry, for a box without entries (index -1) and for a window without this
// box, such as the author in the comment search.
QString TFrmReviewReport::UserOf(const QComboBox* Box) const
{
    if (!Box || Box->currentIndex() <= 0) return {};
    return Box->currentData().toString();
}

// Prepares the filters and shows what is there at once, then reads the rest on a worker. The
// choices in the combo boxes are lost with each load, while the ticks, "Show My Review Items Only"
// and the search text stay.
void TFrmReviewReport::Load()
{
    m_loaded = true;
    // Clearing and filling the boxes sends currentIndexChanged; the flag holds Fill back until
    // each box is complete.
    m_filling = true;
    for (QComboBox* c : {CBShowObjects, CBStatus, CBTaskCategory, CBRequester, CBAssignTo, cbAuthor})
        if (c) c->clear();
    m_notes.clear();
    m_tasks.clear();
    m_statuses.clear();
    TAnnotatedObject app;
    app.ectdNum = m_ctx.EctdNum;
    app.eCTDPath = m_ctx.EctdPath;
    if (m_kind == rkReviewStatus) {
        CBShowObjects->addItems(ReviewObjectsList(m_ctx.NeeS, m_ctx.ContainsSTF));
        CBStatus->addItem(ReviewAllText());
        // The items the session keeps for the report's tree, with their indications as they
        // come from the server.
        if (m_statusItems) {
            // Numbers the requests. If the window is loaded again before the items of request 1
            // arrive, the ticket is 2 by then: the late answer is dropped and the window goes on
            // waiting for its own.
            const quint64 ticket = ++m_statusItemsTicket;
            // Set before the call, because the host may answer inside it; set afterwards, it would
            // stay true and the load would never end.
            m_statusItemsPending = true;
            m_statusItems(
                [self = QPointer<TFrmReviewReport>(this), ticket](const QList<TReviewStatusReportItem>& items) {
                    // `self` is null once the window has been destroyed, so a late answer touches
                    // nothing.
                    if (!self || ticket != self->m_statusItemsTicket) return;
                    self->m_statusItemsPending = false;
                    self->m_statuses = items;
                    // Handed over at once, they are shown with the rest of the load.
                    if (self->m_filling) return;
                    self->Fill();
                    // Ends the load only if the worker's read is through as well.
                    self->LoadPartEnded();
                });
        }
    } else if (m_kind == rkTasks) {
        CBShowObjects->addItems(ReviewObjectsList(m_ctx.NeeS, m_ctx.ContainsSTF));
        FillUsers(CBRequester, m_ctx.Users);
        FillUsers(CBAssignTo, m_ctx.Users);
        CBTaskCategory->addItem(ReviewAllText());
        CBStatus->addItem(ReviewAllText());
        // A blank sequence or the text "null" leaves the field of the query empty, so the tasks
        // are asked for by application number and path alone.
        if (!m_ctx.EctdSeqNum.trimmed().isEmpty() && m_ctx.EctdSeqNum != QLatin1String("null"))
            app.ectdSeqNum = m_ctx.EctdSeqNum;
        // Proposes the last month: opened on the 15th, the range runs from the 15th of the month
        // before at 00:00:00 to today at 23:59:59. On the 31st, addMonths falls back to the last
        // day of a shorter month. The values filter nothing until their boxes are ticked.
        const QDate today = QDate::currentDate();
        for (TReportDatePicker* to : {&CreateTo, &DueTo}) to->Edit->setDateTime(QDateTime(today, QTime(23, 59, 59)));
        for (TReportDatePicker* from : {&CreateFrom, &DueFrom})
            from->Edit->setDateTime(QDateTime(today.addMonths(-1), QTime(0, 0)));
    } else if (cbAuthor) {
        FillUsers(cbAuthor, m_ctx.Users);
    }
    m_filling = false;
    // Shows the status items if they were handed over already, otherwise an empty list, before the
    // reading starts.
    Fill();

    // The server's lists are read on a worker; what was read before a failure is shown.
    if (!m_reads) m_reads = new TReviewReads(this);
    // Shared by the worker, which fills it, and the answer, which moves its content into the
    // window's members on arrival.
    struct Lists {
        QStringList statuses, categories;
        QList<TTask> tasks;
        QList<TNote> notes;
    };
    auto lists = std::make_shared<Lists>();
    // The worker reads through a copy of the session's client: the session may end meanwhile.
    auto service = m_service ? std::make_shared<TTesselInterface>(*m_service) : nullptr;
    const TKind kind = m_kind;
    ShowLoading(true);
    m_reads->Start(
        [lists, service, kind, app] {
            // Without a service the answer still comes, with empty lists, and ends the loading
            // state.
            if (!service) return;
            if (kind == rkReviewStatus) {
                lists->statuses = service->GetAllReviewStatus();
            } else if (kind == rkTasks) {
                // Each list is stored as soon as it is read, so if the tasks fail, the categories
                // and statuses are there for the filters.
                lists->categories = service->GetAllTaskCategories();
                lists->statuses = service->GetAllTaskStatuses();
                lists->tasks = service->GetAllTasks(app);
            } else {
                lists->notes = service->GetAllNotes(app);
            }
        },
        [this, lists](const QString& error) {
            // The facade logs server failures; the report shows what was read.
            if (!error.isEmpty()) WriteLog(QStringLiteral("Review report: the server did not answer: ") + error);
            // Kept in a member because the load may be ended later by the status items, whose
            // answer knows nothing of this error.
            m_loadError = error;
            // The new entries go in behind the "all" entry, which stays chosen, and the dates
            // below change; one Fill after all of it is enough.
            m_filling = true;
            if (CBTaskCategory) CBTaskCategory->addItems(lists->categories);
            if (CBStatus) CBStatus->addItems(lists->statuses);
            m_tasks = lists->tasks;
            m_notes = lists->notes;
            if (m_kind == rkNotes || m_kind == rkCommentSearch) {
                // The pickers are set to whole days, from 00:00:00 of the first day to 23:59:59 of
                // the last, so that a note written late on the last day is inside the range.
                const auto [first, last] = ReviewNoteDateRange(m_notes, m_ctx);
                CreateFrom.Edit->setDateTime(QDateTime(first, QTime(0, 0)));
                CreateTo.Edit->setDateTime(QDateTime(last, QTime(23, 59, 59)));
            }
            m_filling = false;
            Fill();
            LoadPartEnded();
        });
}

// Both parts of a load report here, and only the later one gets past the check. If the status
// items come first, the read is still running and this returns; the read's answer then ends the
// loading, resets the sorting to the first column upwards and tells the listeners.
void TFrmReviewReport::LoadPartEnded()
{
    if (IsLoading()) return;
    ShowLoading(false, m_loadError);
    nSortColIndex = 0;
    nOriginalIndex = 0;
    nSortDescOrAsc = 1;
    List->ReportModel()->SortByColumn(0);
    emit loadEnded();
}

bool TFrmReviewReport::IsLoading() const { return (m_reads && m_reads->IsLoading()) || m_statusItemsPending; }

void TFrmReviewReport::ShowLoading(bool loading, const QString& error)
{
    ShowReviewReadState(lbLoadState, loading, error);
    // Keeps a half-read list from being exported; the filters stay usable and work on what has
    // arrived.
    btnExport->setEnabled(!loading);
    if (loading)
        List->setCursor(Qt::BusyCursor);
    else
        List->unsetCursor();
}

// Rebuilds all rows from the lists in memory and the current filters. It reads the boxes directly,
// so call it only when those of this kind are filled.
void TFrmReviewReport::Fill()
{
    QList<TReportRow> rows;
    if (m_kind == rkReviewStatus) {
        TReviewStatusFilter f;
        // Objects and Status stay empty for the first entry, which is how this filter says "all".
        // The task filter below gets the text of the first entry itself instead.
        if (CBShowObjects->currentIndex() > 0) f.Objects = CBShowObjects->currentText();
        if (CBStatus->currentIndex() > 0) f.Status = CBStatus->currentText();
        f.MyItemsOnly = CBShowMyItems->isChecked();
        rows = ReviewStatusRows(m_statuses, m_ctx, f, m_titleOf);
    } else if (m_kind == rkTasks) {
        TTaskFilter f;
        f.StrObjects = CBShowObjects->currentText();
        f.StrTaskCategory = CBTaskCategory->currentText();
        f.StrStatus = CBStatus->currentText();
        // Users are compared by user name, not by the name shown in the box.
        f.StrRequester = UserOf(CBRequester);
        f.StrAssignTo = UserOf(CBAssignTo);
        f.CreateTimeFrom = CreateFrom.Value();
        f.CreateTimeTo = CreateTo.Value();
        f.DueDateFrom = DueFrom.Value();
        f.DueDateTo = DueTo.Value();
        rows = ReviewTaskRows(m_tasks, m_ctx, f);
    } else {
        TNoteFilter f;
        f.Author = UserOf(cbAuthor);
        f.From = CreateFrom.Value();
        f.To = CreateTo.Value();
        if (edtSearchStr) f.Search = edtSearchStr->text();
        // A search text of blanks alone counts as none: with "  " and no date or author,
        // `filtered` is false and ReviewNoteRows is told that no filter is set.
        const bool filtered = f.From || f.To || !f.Author.isEmpty() || !f.Search.trimmed().isEmpty();
        rows = ReviewNoteRows(m_notes, m_ctx, f, !filtered);
    }
    List->clear();
    for (const TReportRow& r : rows) List->ReportModel()->AddRow(r);
}

// A click on another column sorts it upwards, each further click on it turns the order round:
// three clicks on column 4, coming from column 0, give 1, -1, 1. The comparison needs the old
// nSortColIndex, so that is replaced last.
void TFrmReviewReport::SortByColumn(int Column)
{
    if (Column == nSortColIndex)
        nSortDescOrAsc = -nSortDescOrAsc;
    else
        nSortDescOrAsc = 1;
    nOriginalIndex = nSortColIndex;
    nSortColIndex = Column;
    List->ReportModel()->SortByColumn(Column, nSortDescOrAsc > 0);
}

// True when the dates can be used. A range with an unticked end passes, and only the days are
// compared, so the same day at both ends is a valid range. `Changed` is the picker the user has
// just set; it gets the focus back.
bool TFrmReviewReport::CheckRanges(TReportDatePicker* Changed)
{
    const auto check = [&](TReportDatePicker& from, TReportDatePicker& to, const char* key, const char* text) {
        if (!from.Value() || !to.Value() || from.Edit->date() <= to.Edit->date()) return true;
        TalveraMessageDlg(common(key, text), TalveraCaption(), mtWarning, {mbOK});
        if (Changed) {
            Changed->Edit->setFocus();
            // The notes report takes back the tick of the wrong date and shows the rows without
            // it. It has to call Fill itself, because the caller stops on false; m_filling keeps
            // the untick from coming back in here. In the tasks report the tick and the old rows
            // stay until the range is right.
            if (m_kind == rkNotes) {
                m_filling = true;
                Changed->Box->setChecked(false);
                m_filling = false;
                Fill();
            }
        }
        return false;
    };
    if (!check(CreateFrom, CreateTo, "msg.createtodate.before.createfromdate",
               "The \"To\" date of the create time is before its \"From\" date."))
        return false;
    if (m_kind == rkTasks
        && !check(DueFrom, DueTo, "msg.duetodate.before.duefromdate",
                  "The \"To\" date of the due date is before its \"From\" date."))
        return false;
    return true;
}

// The search checks its dates only now, since changing them does nothing. With a wrong range the
// ticks and the rows found before stay, and the "To" field gets the focus.
void TFrmReviewReport::btnSearchClick()
{
    if (CreateFrom.Value() && CreateTo.Value() && CreateFrom.Edit->date() > CreateTo.Edit->date()) {
        TalveraMessageDlg(common("msg.createtodate.before.createfromdate",
                                 "The \"To\" date of the create time is before its \"From\" date."),
                          TalveraCaption(), mtWarning, {mbOK});
        CreateTo.Edit->setFocus();
        return;
    }
    Fill();
}

// Muted while the controls are reset, so the rows are built once and not once per control. The
// pickers lose only their ticks and keep their dates for the next use.
void TFrmReviewReport::btnClearAllClick()
{
    m_filling = true;
    for (QComboBox* c : {CBShowObjects, CBTaskCategory, CBStatus, CBRequester, CBAssignTo})
        if (c && c->count() > 0) c->setCurrentIndex(0);
    for (TReportDatePicker* p : {&CreateFrom, &CreateTo, &DueFrom, &DueTo})
        if (p->Box) p->Box->setChecked(false);
    m_filling = false;
    Fill();
}

// Shared by the report windows and the document list. An empty list ends without asking for a
// name, and so does a cancelled choice without a message.
void ExportReviewReportAs(QWidget* Parent, const TReportList& List, const QString& Prefix, const QString& Title,
                          const std::function<QString(const QString&)>& Ask)
{
    if (List.RowCount() == 0) return;
    // The prefix plus year, month, day, hour and minute: a task report exported at 14:05 gets
    // "Task_Report_", the eight digits of the day and "1405". "MM" is the month and "mm" the
    // minute, so their case matters.
    const QString proposed = Prefix + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmm"));
    const QList<TExportFileType> types =
        ExportFileTypes(QStringLiteral("Excel File (*.xlsx);;Text File (*.txt);;Html Files (*.html)"));
    TExportTarget target;
    // With `Ask` the name comes from the caller's function, where an empty text means cancelled;
    // otherwise the save dialog is shown. Both ways end in the same kind of target.
    if (Ask) {
        const QString typed = Ask(proposed);
        if (typed.isEmpty()) return;
        target = ConfirmExportTarget(typed, types, 0);
    } else {
        TExportDialogRequest request;
        request.Parent = Parent;
        request.ProposedName = proposed;
        request.Types = types;
        target = AskExportTarget(request);
    }
    if (target.IsEmpty()) return;
    QString error;
    // A result of 0 means failure, with the reason in `error`; only a written file gets as far as
    // the question below.
    if (ExportReviewReport(target.FileName, List, Title, &error) == 0) {
        WriteLog(QStringLiteral("Export of the review report failed: ") + error);
        TalveraMessageDlg(error, TalveraCaption(), mtWarning, {mbOK});
        return;
    }
    AskOpenExportedFile(target.FileName);
}

void TFrmReviewReport::btnExportClick()
{
    ExportReviewReportAs(this, List->List(), QString::fromLatin1(Info(m_kind).prefix), ExportTitle, AskExportFileName);
}

// Without a registry no commands are added, but Show and ShowDocumentList can still be called
// directly.
TReviewReports::TReviewReports(TReviewReportsHost& Host, QWidget* Parent, TCommandRegistry* Commands)
    : QObject(Parent), m_host(Host), m_parent(Parent)
{
    setObjectName(QStringLiteral("ReviewReports"));
    if (!Commands) return;
    // `click` is auto because each lambda passed in has its own type. With `this` as receiver the
    // connections end with this object.
    const auto add = [this, Commands](const char* id, const char* name, const QString& caption, auto click) {
        connect(Commands->Add(this, QString::fromLatin1(id), QString::fromLatin1(name), caption), &QAction::triggered,
                this, click);
    };
    const auto report = [this](TFrmReviewReport::TKind kind) { return [this, kind] { Show(kind); }; };
    // The page is switched before the report opens; this command and the document list do so, the
    // other three leave the page as it is.
    add("Collaboration.ReviewStatusReport", "miReviewStatusReport", QStringLiteral("Review &Status Report..."), [this] {
        m_host.ShowSequencesPage();
        Show(TFrmReviewReport::rkReviewStatus);
    });
    add("Collaboration.TasksReport", "ReviewTasksReport1", QStringLiteral("Review &Tasks Report..."),
        report(TFrmReviewReport::rkTasks));
    add("Collaboration.NotesReport", "miReviewCommentReport1", QStringLiteral("Review &Notes Report..."),
        report(TFrmReviewReport::rkNotes));
    add("Collaboration.MyDocumentList", "miMyDocumentList", QStringLiteral("My &Document List..."), [this] {
        m_host.ShowSequencesPage();
        ShowDocumentList();
    });
    add("Collaboration.CommentSearch", "CommentSearch1", QStringLiteral("&Comment Search"),
        report(TFrmReviewReport::rkCommentSearch));
}

// Created on first use and kept afterwards. It starts with an empty context and no service, so
// Show must call SetSession before the window is shown.
TFrmReviewReport* TReviewReports::StatusReport()
{
    if (!m_statusReport) {
        // A window of its own that stays on top of the main window, hidden until asked for.
        m_statusReport = new TFrmReviewReport(
            TFrmReviewReport::rkReviewStatus, TReviewReportContext(), nullptr,
            [this](const QString& sequence, const QString& leafId) { return m_host.TitleOf(sequence, leafId); },
            nullptr,
            [this](std::function<void(const QList<TReviewStatusReportItem>&)> ready) {
                m_host.StatusItems(std::move(ready));
            });
        // Changing a window flag hides a visible window in Qt, so this is done once, before the
        // first show.
        m_statusReport->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        m_statusReport->setModal(false);
        m_statusReport->hide();
    }
    return m_statusReport;
}

// The window was created without a parent, so nothing else deletes it. It must not outlive this
// object either, since its lookups go through m_host.
TReviewReports::~TReviewReports() { delete m_statusReport; }

// Opens nothing while there is no review service. The status report is a lasting window beside the
// main one; the other kinds are modal and end with this call.
void TReviewReports::Show(TFrmReviewReport::TKind Kind)
{
    TTesselInterface* service = m_host.ReviewService();
    if (!service) return;
    if (Kind == TFrmReviewReport::rkReviewStatus) {
        TFrmReviewReport* form = StatusReport();
        // A status report already open only comes to the front, with its rows and filters
        // untouched and nothing read again.
        if (form->isVisible()) {
            form->raise();
            form->activateWindow();
            return;
        }
        // Session and title go in first, because show() starts the load at once.
        form->SetSession(m_host.ReportContext(), service);
        form->ExportTitle = m_host.ApplicationCaption();
        form->show();
        return;
    }
    // Lives on the stack: exec returns when the window is closed, and the destructor then drops a
    // read still under way.
    TFrmReviewReport form(
        Kind, m_host.ReportContext(), service,
        [this](const QString& sequence, const QString& leafId) { return m_host.TitleOf(sequence, leafId); }, m_parent);
    form.ExportTitle = m_host.ApplicationCaption();
    if (BeforeShow) BeforeShow(form);
    form.exec();
}

// Modal like the other reports. It needs a second title lookup by relative path for entries
// without a leaf ID.
void TReviewReports::ShowDocumentList()
{
    TTesselInterface* service = m_host.ReviewService();
    if (!service) return;
    TFrmDocumentList form(
        m_host.ReportContext(), service,
        [this](const QString& sequence, const QString& leafId) { return m_host.TitleOf(sequence, leafId); },
        [this](const QString& sequence, const QString& relativePath) {
            return m_host.TitleByPath(sequence, relativePath);
        },
        m_parent);
    form.ExportTitle = m_host.ApplicationCaption();
    // The signal comes while exec is still running, so the indications are refreshed behind the
    // open list and not only after it is closed.
    connect(&form, &TFrmDocumentList::reviewStatusesSet, this, [this] { m_host.RefreshIndications(); });
    if (BeforeShowDocumentList) BeforeShowDocumentList(form);
    form.exec();
}
