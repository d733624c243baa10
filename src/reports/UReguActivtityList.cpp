/*
 * Groups an application's sequences into regulatory activities and lists them, one row for each
 * activity kept, in a window from which an activity view can be requested. The collector goes
 * through the submissions from last to first, finds the members linked to each, and makes a row
 * only when neither the title nor the first sequence is already covered. The window is given the
 * finished list before it is first shown, and its rows point into the items of that list. The
 * button, the context menu and a double click all end in the same handler, which emits the request
 * and closes the window.
 */
#include "reports/UReguActivtityList.h"

#include "common/FileKinds.h"
#include "foundation/LangModule.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/ParseModule.h"
#include "parsing/USAdmin.h"
#include "exports/ListExport.h"
#include "exports/ReportList.h"
#include "trees/ActivityView.h"
#include "trees/TreeImages.h"
#include "parsing/DisplayFormatting.h"

#include <QAction>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Leading zeros and surrounding blanks do not matter: " 0012 " gives 12. Text that is not a number
// gives 0 and so is ordered ahead of the positive numbers.
int sequenceInt(const QString& number)
{
    bool ok = false;
    const int v = number.trimmed().toInt(&ok);
    return ok ? v : 0;
}

} // namespace

namespace {

// The first of S's activity (the member of lowest number, the earliest of equals): what decides
// whether the activity is listed, found before any row is made of it.
TSubmissionInfo* firstMember(const std::vector<TSubmissionInfo*>& members)
{
    TSubmissionInfo* first = nullptr;
    int lowest = 0;
    for (TSubmissionInfo* m : members) {
        const int v = sequenceInt(m->SequenceNumber);
        // Strictly lower, so that the earlier of two equal numbers is kept: for 0003, 0001, 0001
        // the result is the second member. An empty list gives null.
        if (!first || v < lowest) {
            first = m;
            lowest = v;
        }
    }
    return first;
}

// The row of an activity: its members in integer order, the first of them and its key text.
std::unique_ptr<TReguActListItem> activityItem(const TOpenedApplication& Parse,
                                               const std::vector<TSubmissionInfo*>& found, const QString& title)
{
    if (found.empty()) return nullptr;
    // Each member's number read once, not once per comparison.
    std::vector<std::pair<int, TSubmissionInfo*>> keyed;
    keyed.reserve(found.size());
    for (TSubmissionInfo* m : found) keyed.emplace_back(sequenceInt(m->SequenceNumber), m);
    // Stable, so that members with equal numbers keep their order and the front is the same member
    // that firstMember picks. The title was made from that member, and the two must agree.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto item = std::make_unique<TReguActListItem>();
    item->actTitle = title;
    for (const auto& k : keyed) item->actSequenceList << k.second->SequenceNumber;
    // The lowest member represents the activity: its type and date fill the row, and it is the one
    // sent when the view is opened.
    item->actSubmInfo = keyed.front().second;
    return item;
}

} // namespace

// Gives an empty list when there is no application info. A stop request ends the walk early and
// returns the activities found so far.
TReguActList CollectRegulatoryActivities(const TOpenedApplication& Parse, const std::atomic<bool>* stop,
                                         const TReportProgress& progress)
{
    TReguActList list;
    if (!Parse.ApplicationInfo) return list;
    const auto& all = Parse.ApplicationInfo->GetSubmissionList();
    // Made once ahead of the loop and then asked for the members of each submission.
    const TActivityLinks links(*Parse.ApplicationInfo);
    // The titles listed and the sequences of the listed rows: an activity whose title is listed,
    // or whose first sequence is in a listed row, is not listed again.
    QSet<QString> titles, listed;
    const int total = int(all.size());
    for (int i = total - 1; i >= 0; --i) {
        if (stop && stop->load()) break;
        if (TSubmissionInfo* S = all[size_t(i)]) {
            const std::vector<TSubmissionInfo*> members = links.Members(S);
            TSubmissionInfo* first = firstMember(members);
            // Most sequences belong to an activity listed already: the row is made only when it
            // is listed.
            if (first && !listed.contains(first->SequenceNumber)) {
                const QString title = ActivityKeyOf(Parse, first).Text;
                if (!titles.contains(title)) {
                    std::unique_ptr<TReguActListItem> item = activityItem(Parse, members, title);
                    titles.insert(title);
                    // All members are entered, not just the first, so that another group whose
                    // first sequence is one of them is not listed again.
                    for (const QString& n : item->actSequenceList) listed.insert(n);
                    // Gives the item away, so its sequence numbers have to be read into `listed`
                    // before this call.
                    TReguActListItem::AddToReguList(std::move(item), list);
                }
            }
        }
        // Called for null entries and skipped activities too, so the count reaches the total. With
        // three submissions, i = 2, 1, 0 reports 1, 2, 3.
        if (progress) progress(total - i, total);
    }
    return list;
}

// Turns "2020-03-05" into "2020/03/05". Text that is blank or not a valid date in that form is
// returned as it was formatted.
QString ActivityDateText(const QString& SubmissionDate)
{
    const QString formatted = getFormattedSubmissionDate(SubmissionDate);
    if (formatted.trimmed().isEmpty()) return formatted;
    const QDate date = QDate::fromString(formatted.trimmed(), QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? date.toString(QStringLiteral("yyyy/MM/dd")) : formatted;
}

TFrmReguActivityList::TFrmReguActivityList(const TOpenedApplication& Parse, QWidget* parent)
    : TReportWindow(parent, "FrmReguActivityList", QStringLiteral("Regulatory Activities")), m_parse(Parse)
{
    resize(760, 480);
    auto* layout = new QVBoxLayout(this);
    lbAppInfo = NewLabel("lbAppInfo", QString());
    layout->addWidget(lbAppInfo);
    lvReguActList = new TReportListView(this);
    lvReguActList->setObjectName(QStringLiteral("lvReguActList"));
    // Image number 0, which the rows of this list carry, is drawn as tree image 2; other numbers
    // are used unchanged.
    lvReguActList->ReportModel()->ImageProvider = [](int image) { return QVariant(TreeImage(image == 0 ? 2 : image)); };
    lvReguActList->SetColumns({{QString(), 25},
                               {QStringLiteral("Submission ID"), 120},
                               {QStringLiteral("Submission Type"), 150},
                               {QStringLiteral("Submission Date"), 100},
                               {QStringLiteral("Submission Unit(s)"), 300}});
    lvReguActList->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse presses in an item view arrive at its viewport, so the filter is set there and not on
    // the list itself.
    lvReguActList->viewport()->installEventFilter(this);
    layout->addWidget(lvReguActList, 1);
    QHBoxLayout* buttons = AddExportRow(layout, "btnExport", btnExport, btnOK);
    btnOpenActivity = NewButton("btnOpenActivity", QStringLiteral("Open Regulatory Activity View"));
    // The button and the menu action start disabled together and are switched together by
    // lvReguActListMouseDown.
    btnOpenActivity->setEnabled(false);
    buttons->insertWidget(0, btnOpenActivity);
    pmReguActList = new QMenu(this);
    pmReguActList->setObjectName(QStringLiteral("pmReguActList"));
    OpenRegulatoryActivityView1 = pmReguActList->addAction(QStringLiteral("Open Regulatory Activity View"));
    OpenRegulatoryActivityView1->setObjectName(QStringLiteral("OpenRegulatoryActivityView1"));
    OpenRegulatoryActivityView1->setEnabled(false);

    // OK rejects, because accept is what btnOpenActivityClick uses after it has asked for an
    // activity view.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnOpenActivity, &QPushButton::clicked, this, [this] { btnOpenActivityClick(); });
    connect(OpenRegulatoryActivityView1, &QAction::triggered, this, [this] { btnOpenActivityClick(); });
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
    connect(lvReguActList, &QAbstractItemView::doubleClicked, this, [this] { btnOpenActivityClick(); });
    connect(lvReguActList->header(), &QHeaderView::sectionClicked, this,
            [this](int c) { lvReguActListColumnClick(c); });
    connect(lvReguActList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pmReguActList->popup(lvReguActList->viewport()->mapToGlobal(pos)); });
}

void TFrmReguActivityList::showEvent(QShowEvent* event)
{
    FormShow();
    TReportWindow::showEvent(event);
}

bool TFrmReguActivityList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lvReguActList->viewport() && event->type() == QEvent::MouseButtonPress) {
        // A press outside the rows gives an invalid index and is passed on as -1, which disables
        // the open commands. The event then continues to the base class instead of ending here.
        const QModelIndex index = lvReguActList->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        lvReguActListMouseDown(index.isValid() ? index.row() : -1);
    }
    return TReportWindow::eventFilter(watched, event);
}

void TFrmReguActivityList::FormShow()
{
    // Builds the window on the first show only, so AReguActList and DisplayCaption must be set by
    // then.
    if (m_built) return;
    m_built = true;
    if (DmLang) DmLang->ChangeFormDisplayStrings(this);
    lbAppInfo->setText(DisplayCaption);
    ShowActivityRows();
}

// From version 3.3 of the US module 1 on, the types are read from the application set, one for
// each entry that has submission info, and joined with ", ". The submission's own type is used for
// other regions, lower or unreadable versions, and when those records are absent.
QString TFrmReguActivityList::submissionTypeText(const TSubmissionInfo* F) const
{
    bool ok = false;
    const double version = F->M1DTDVersion.toDouble(&ok);
    if (F->Region == QLatin1String("us") && ok && version >= 3.3 && F->USAdmin && F->USAdmin->US33Admin) {
        QStringList types;
        for (const auto& entry : F->USAdmin->US33Admin->ApplicationSet)
            if (entry && entry->SubmissionInfo)
                types << getFormatedSubmissionType(m_parse, entry->SubmissionInfo->SubmissionType, F->Region);
        return types.join(QStringLiteral(", "));
    }
    return getFormatedSubmissionType(m_parse, F->SubmissionType, F->Region);
}

void TFrmReguActivityList::ShowActivityRows()
{
    lvReguActList->clear();
    for (const auto& item : AReguActList) {
        const TSubmissionInfo* F = item->actSubmInfo;
        if (!F) continue;
        // Sorts the item's own list, not a copy. The representative sequence is held separately in
        // actSubmInfo and is not affected.
        item->actSequenceList.sort(Qt::CaseInsensitive);
        TReportRow row;
        row.ImageIndex = 0;
        row.SubItems << item->actTitle << submissionTypeText(F) << ActivityDateText(F->SubmissionDate)
                     << item->actSequenceList.join(QLatin1Char(','));
        // A plain pointer to an item that AReguActList owns; the list has to keep its items as
        // long as the rows are shown.
        row.Data = item.get();
        lvReguActList->ReportModel()->AddRow(row);
    }
}

void TFrmReguActivityList::lvReguActListMouseDown(int Row)
{
    const bool onRow = Row >= 0;
    btnOpenActivity->setEnabled(onRow);
    OpenRegulatoryActivityView1->setEnabled(onRow);
}

void TFrmReguActivityList::btnOpenActivityClick()
{
    const TReportRow* row = lvReguActList->ReportModel()->Row(lvReguActList->CurrentRow());
    // Without a current row nothing is emitted and the window stays open, which also covers a call
    // from the menu or a double click.
    if (!row || !row->Data) return;
    const auto* item = static_cast<const TReguActListItem*>(row->Data);
    emit activityViewRequested(item->actSubmInfo);
    accept();
}

void TFrmReguActivityList::lvReguActListColumnClick(int Column)
{
    // Column 0 holds only the image and has no text to sort by.
    if (Column == 0) return;
    lvReguActList->ReportModel()->SortByColumn(Column, m_sortAscending);
    // One direction serves all the columns: it turns with each sort, whichever column was clicked.
    m_sortAscending = !m_sortAscending;
}

void TFrmReguActivityList::btnExportClick()
{
    const QString fileName =
        ChooseExportTarget(windowTitle(), QStringLiteral("Export"),
                           QStringLiteral("Html Files (*.html);;Excel File (*.xlsx)"), QStringLiteral("html"));
    if (fileName.isEmpty()) return;
    WriteListExport(fileName, lvReguActList->List(), DisplayCaption);
}
