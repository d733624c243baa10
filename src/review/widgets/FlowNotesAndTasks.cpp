// The "Notes and Tasks" window: the item shown, the mode, the refresh of its two tabs and its
// window events. The notes tab is in FlowNotesTree.cpp, the tasks tab in FlowTasksList.cpp, the
// calls to the server in FlowNotesAndTasksCalls.cpp, the controls in FlowNotesAndTasksControls.cpp.

#include "review/widgets/FlowNotesAndTasks.h"

#include "common/ProgramLog.h"
#include "common/Worker.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "foundation/LangModule.h"
#include "parsing/DocumentLocation.h"
#include "parsing/ParseModule.h"
#include "review/widgets/ReviewItemKey.h"
#include "review/widgets/ReviewReads.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

// Without a catalog the result is a default set, built on first use and kept until the program
// ends, so the reference stays valid. With a catalog it refers to the catalog's own object.
const TTesselConst& TFrmFlowNotesTasks::TesselConst() const
{
    static const TTesselConst defaults;
    return m_context.Catalog && m_context.Catalog->TesselConst ? *m_context.Catalog->TesselConst : defaults;
}

// The host is kept by reference and has to outlive the window.
TFrmFlowNotesTasks::TFrmFlowNotesTasks(TReviewContext context, TNotesTasksHost& host, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint),
      m_context(std::move(context)), m_host(host)
{
    setObjectName(QStringLiteral("FrmFlowNotesTasks"));
    setWindowTitle(QStringLiteral("Notes and Tasks"));
    resize(747, 243);
    // The controls must exist first, because SetUpListTabs copies their pointers into the two tab
    // descriptions.
    CreateControls();
    SetUpListTabs();
    if (DmLang) DmLang->ChangeFormDisplayStrings(this);
}

TFrmFlowNotesTasks::~TFrmFlowNotesTasks()
{
    // A save still running is waited for; its result is dropped.
    m_destroying = true;
    delete m_callWorker;
    // A read under way is stopped; its answer is dropped.
    delete m_reads;
    delete m_taskListReads;
}

// What the notes tab and the tasks tab each do their own way.
void TFrmFlowNotesTasks::SetUpListTabs()
{
    // RefreshList, ReadListAgain and ShowPageOf run the same steps for both tabs and call these
    // functions where the tabs differ. Only beforeRead and pageLeft may be empty, as they are
    // tested before the call; the others are called untested.
    m_notesTab = TListTab{
        .docMode = swNote,
        .itemMode = swNoteWithoutDoc,
        .list = VSTNotes,
        .showCurrent = rbShowCurrent,
        .showAll = rbShowAll,
        .forgetRecords =
            [this] {
                AllNotesList.clear();
                CurrentList.clear();
            },
        .hasRecords = [this] { return !AllNotesList.isEmpty(); },
        .beforeRead = {},
        .readRecords =
            [this](std::function<void()> shown) {
                ReadRecords(&TTesselInterface::QueryNotes, "GetAllNotes", AllNotesList, std::move(shown));
            },
        // The note of another page is no longer shown, in the tree nor in the editor.
        .pageLeft =
            [this] {
                VSTNotes->clear();
                MMNote->clear();
            },
        .showPageRecords = [this] { ShowNotesToTree(cbShowClosed->isChecked()); },
        .showAllRecords = [this] { BuildAllNotesTree(cbShowClosed->isChecked()); },
    };
    m_tasksTab = TListTab{
        .docMode = swTask,
        .itemMode = swTaskWithoutDoc,
        .list = LVTasks,
        .showCurrent = rbShowCPTasks,
        .showAll = rbShowAllTasks,
        .forgetRecords = [this] { AllTaskList.clear(); },
        .hasRecords = [this] { return !AllTaskList.isEmpty(); },
        // The task selected before is selected again when the answer shows it.
        .beforeRead =
            [this] {
                // Asked only when there are rows: with the list already emptied by an earlier
                // read, the remembered id would be overwritten with nothing.
                if (LVTasks->topLevelItemCount() > 0) m_taskRowToSelect = selectedTaskId();
            },
        .readRecords =
            [this](std::function<void()> shown) {
                ReadRecords(&TTesselInterface::GetAllTasks, "GetAllTasks", AllTaskList, std::move(shown));
            },
        // The list keeps its rows until the page's are shown, so that the selected one stays.
        .pageLeft = {},
        .showPageRecords =
            [this] {
                // The record holds its page as text, so the number is converted for the
                // comparison: with prePageNum 3, only tasks whose pageNum is "3" are kept.
                CurrentTaskList.clear();
                for (const TTask& t : AllTaskList)
                    if (t.AnnotatedObject.pageNum == QString::number(prePageNum)) CurrentTaskList.append(t);
                FillTaskList(CurrentTaskList);
            },
        .showAllRecords = [this] { FillTaskList(AllTaskList); },
    };
}

// ---- Helpers ----

void TFrmFlowNotesTasks::timer(bool on) { m_host.SetRefreshTimer(on); }

void TFrmFlowNotesTasks::refreshIndications() { m_host.RefreshIndications(); }

// A section or physics folder counts as a root only when one of its two current-view flags is set;
// a missing item does not count. For a root item FormShow switches off the buttons for new
// records, and a change of tab keeps the mode.
bool TFrmFlowNotesTasks::IsRootItem() const
{
    const TItemNodeInfo* item = ItemNodeInfo;
    if (!item) return false;
    const bool under = item->UnderCurrentView || item->isUnderCurrentView;
    return item->NodeType == ntApplication || item->NodeType == ntCurrent || (item->NodeType == ntSection && under)
        || (item->NodeType == ntPhysicsFolder && under);
}

bool TFrmFlowNotesTasks::IsDocumentItem() const { return IsReviewDocumentItem(ItemNodeInfo); }

bool TFrmFlowNotesTasks::MayWriteNotes() const { return m_context.NotePrivilege() == QLatin1String("2"); }

bool TFrmFlowNotesTasks::MayWriteTasks() const { return m_context.TaskPrivilege() == QLatin1String("2"); }

int TFrmFlowNotesTasks::currentPage() const { return m_host.CurrentPage(); }

void TFrmFlowNotesTasks::warn(const char* key, const char* fallback)
{
    TalveraMessageDlg(LangText(key, fallback), TalveraCaption(), mtWarning, {mbOK});
}

// The call's name and the error go to the log, while the user sees a general message.
void TFrmFlowNotesTasks::saveFailed(const QString& what, const QString& error)
{
    WriteLog(what + QStringLiteral(" failed: ") + error);
    warn("str.review.save.failed",
         "The review server did not accept the change. What you entered is kept; please try again.");
}

// Builds the caption by node type. Where a case breaks because its record is missing, the item's
// general texts at the end are used instead. A leaf titled "Summary" with ID "m1" in sequence
// "0003" gives "Summary <0003:m1>", or "Summary <m1>" without a submission.
QString TFrmFlowNotesTasks::ItemText(const TItemNodeInfo* item) const
{
    if (!item) return LangText("str.reviewed.notes", "Reviewed Notes");
    auto seq = [](const TSubmissionInfo* s) { return s ? s->SequenceNumber : QString(); };
    switch (item->NodeType) {
    case ntCurrent: {
        const bool cumulative = m_host.CumulativeView();
        return cumulative ? LangText("ectd.cumulative.view", "Cumulative View")
                          : LangText("ectd.current.view", "Current View");
    }
    case ntSubmission:
        return seq(item->SubmInfo);
    case ntSection:
        return item->SectionInfo ? item->SectionInfo->CompositeName : QString();
    case ntLeaf:
        if (!item->LeafInfo) break;
        if (item->LeafInfo->SubmInfo)
            return item->LeafInfo->title + QStringLiteral(" <") + seq(item->LeafInfo->SubmInfo) + QLatin1Char(':')
                + item->LeafInfo->ID + QLatin1Char('>');
        return item->LeafInfo->title + QStringLiteral(" <") + item->LeafInfo->ID + QLatin1Char('>');
    case ntPhysicsFolder:
        if (item->ANeESObj) return item->ANeESObj->DisplayString;
        break;
    case ntSTFCompositeSection:
        if (item->STFLeafInfo)
            return QLatin1Char('<') + item->STFLeafInfo->STFStudyID + QStringLiteral("> ")
                + item->STFLeafInfo->STFTitle;
        break;
    case ntSTFSection:
        if (item->STFLeafInfo) return ReviewStudyTagText(*item);
        break;
    // Title and ID come from the linked leaf, the study ID from the item itself: "Report
    // <0002:S1:n5>". Without a submission the sequence and its colon are left out, as in "Report
    // <S1:n5>".
    case ntSTFLeaf: {
        const TSTFDocContent* entry = ReviewStudyDocEntry(*item);
        const TLeafInfo* linked = entry ? entry->LinkLeafInfo : nullptr;
        if (!linked) break;
        const QString where = linked->SubmInfo ? seq(linked->SubmInfo) + QLatin1Char(':') : QString();
        return linked->title + QStringLiteral(" <") + where + item->STFLeafInfo->STFStudyID + QLatin1Char(':')
            + linked->ID + QLatin1Char('>');
    }
    case ntPhysicsFile:
        if (item->ANeESObj)
            return item->ANeESObj->DisplayString + QStringLiteral(" <") + item->ANeESObj->SequenceNum
                + QLatin1Char('>');
        if (item->PhysicsFileInfo) return item->PhysicsFileInfo->FileName;
        break;
    default:
        break;
    }
    const TItemNodeTexts& texts = item->Texts();
    return texts.displayText.isEmpty() ? texts.nodeDisplayStr : texts.displayText;
}

void TFrmFlowNotesTasks::ClearAllElements()
{
    VSTNotes->clear();
    LVTasks->clear();
    // A remembered id belongs to the tasks cleared here and must not select a row in a later list.
    m_taskRowToSelect.clear();
    lbDocInfo->clear();
    // A note being written keeps its text.
    if (!isOperating) MMNote->clear();
    AllNotesList.clear();
    CurrentList.clear();
    AllTaskList.clear();
    CurrentTaskList.clear();
}

// ItemNodeInfo is a plain pointer, so code that frees the record has to come here first. The read
// is cancelled before the lists are cleared, since its answer would fill them again. Other items
// are ignored.
void TFrmFlowNotesTasks::ForgetItem(const TItemNodeInfo* item)
{
    if (!item || item != ItemNodeInfo) return;
    CancelRead();
    ItemNodeInfo = nullptr;
    preHandle = 0;
    prePageNum = 0;
    ClearAllElements();
}

// ---- Refresh ----

void TFrmFlowNotesTasks::ShowTab(QWidget* tab)
{
    // Signals are held back so that a switch made by the code is not taken for the user's:
    // pcNotesAndTasksChange reloads through RefreshPane, which would lead back here.
    pcNotesAndTasks->blockSignals(true);
    pcNotesAndTasks->setCurrentWidget(tab);
    pcNotesAndTasks->blockSignals(false);
}

// The order matters: the buttons are first set by the user's right, then the list is refreshed,
// which can change the selection, and only then are the buttons fitted to the selected row. The
// tasks part needs a current user and stops without one; the notes part does not ask.
void TFrmFlowNotesTasks::RefreshPane()
{
    SetNoteButtonsByPrivilege();
    if (IsNoteMode()) {
        if (VSTNotes->isEnabled() && isVisible()) VSTNotes->setFocus();
        ShowTab(tsReviewNotes);
        RefreshNotesTree();
        // A note that stays selected through the refresh sends no click: the buttons follow the
        // selection there is now (none while the notes are read again).
        if (!ListsLoading() && !isOperating) {
            QTreeWidgetItem* node = focusedNode();
            SetNoteButtonsForNode(node && node->isSelected() ? node : nullptr);
        }
        return;
    }
    if (ShowNoteOrTask == swNone) return;
    ShowTab(tsReviewTasks);
    if (!m_context.CurrentUser()) return;
    RefreshTasks();
    // A row that stays selected through the refresh sends no selection signal: the buttons follow
    // the selection there is now.
    isEmptyTaskAtXY = !selectedTaskRow();
    SetTaskButtonsForRow();
}

// Renews the key for the item now shown. It is null when the context has no key for the item,
// which ReadListAgain takes as nothing to read. The path from the hand-off is put in only when the
// opened document has a BackboneInfoManager.
void TFrmFlowNotesTasks::FetchKey()
{
    AnnotatedObject = m_context.KeyOfItem(ItemNodeInfo);
    const std::shared_ptr<TOpenedApplication> shown = m_context.Document ? m_context.Document() : nullptr;
    if (AnnotatedObject && m_context.Catalog && shown && shown->BackboneInfoManager)
        AnnotatedObject->eCTDPath = m_context.Catalog->HandoffInfo->TesselECTDPath;
}

// Works on a copy, so that the file's relative path goes into the new record only and not into the
// key used for reading. Without a key the record starts from an empty one.
TAnnotatedObject TFrmFlowNotesTasks::KeyOfNewRecord() const
{
    TAnnotatedObject key = AnnotatedObject ? *AnnotatedObject : TAnnotatedObject();
    if (ItemNodeInfo && ItemNodeInfo->NodeType == ntLeaf && ItemNodeInfo->LeafInfo)
        key.relativePath = GetLeafRelativePath(ItemNodeInfo->LeafInfo);
    else if (ItemNodeInfo && ItemNodeInfo->NodeType == ntPhysicsFile && ItemNodeInfo->ANeESObj)
        key.relativePath = ItemNodeInfo->ANeESObj->RelativePath;
    return key;
}

void TFrmFlowNotesTasks::RefreshNotesTree() { RefreshList(m_notesTab); }

void TFrmFlowNotesTasks::RefreshTasks() { RefreshList(m_tasksTab); }

// Both a refresh and the timer end here, so it has to be cheap when nothing changed. In document
// mode a new tab handle has the records read again, while the same handle goes to ShowPageOf,
// which works from the records already held. In item mode there is one read, after which calls do
// nothing until preHandle is 0 again.
void TFrmFlowNotesTasks::RefreshList(const TListTab& tab)
{
    lbDocInfo->setText(ItemText(ItemNodeInfo));
    // An item with a NotLeafInfo text gets its caption only; nothing is read for it.
    if (!ItemNodeInfo || !ItemNodeInfo->Texts().NotLeafInfo.isEmpty()) return;
    if (ShowNoteOrTask == tab.docMode) {
        tab.showCurrent->setEnabled(true);
        tab.showAll->setEnabled(true);
        const quintptr h = m_host.ActiveTabHandle();
        if (h != preHandle) {
            // Noted before the read starts, so that a timer tick during the read does not start
            // the same one again.
            preHandle = h;
            // Capturing the tab by reference holds because the callers pass m_notesTab or
            // m_tasksTab, which live as long as the window.
            ReadListAgain(tab, [this, &tab] {
                tab.list->clear();
                ShowPageOf(tab);
            });
            return;
        }
        // While the records are read, their answer shows them.
        if (!ListsLoading()) ShowPageOf(tab);
        return;
    }
    if (ShowNoteOrTask == tab.itemMode && preHandle == 0) {
        // Here 1 is a mark that the item's records were asked for, not a tab handle. Without a
        // document there are no pages, so the choice between current page and all is fixed to all.
        preHandle = 1;
        tab.showCurrent->setEnabled(false);
        tab.showAll->setEnabled(false);
        tab.showAll->setChecked(true);
        ReadListAgain(tab, tab.showAllRecords);
    }
}

// An earlier read is cancelled first, since its answer would otherwise refill the records
// forgotten here. Without a key or a service the shown function runs at once on the empty records;
// otherwise it is left to the answer.
void TFrmFlowNotesTasks::ReadListAgain(const TListTab& tab, std::function<void()> shown)
{
    CancelRead();
    FetchKey();
    tab.forgetRecords();
    if (!AnnotatedObject || !m_context.Service) return shown();
    // Has to run before the list is cleared, because the tasks tab takes the selected id from the
    // rows.
    if (tab.beforeRead) tab.beforeRead();
    tab.list->clear();
    tab.readRecords(std::move(shown));
}

// Does its work once per page: after a move from page 2 to 3 with records held, prePageNum is 3
// and the next call returns at once. With no records prePageNum stays as it was, so a later call
// tries again.
void TFrmFlowNotesTasks::ShowPageOf(const TListTab& tab)
{
    const int p = currentPage();
    if (p == prePageNum) return;
    if (tab.pageLeft) tab.pageLeft();
    if (!tab.hasRecords()) return;
    // Set before the functions below, because showPageRecords of the tasks tab filters by
    // prePageNum.
    prePageNum = p;
    if (tab.showCurrent->isChecked())
        tab.showPageRecords();
    else
        tab.showAllRecords();
}

// The query writes into a shared list of its own, and the window's list is replaced only in the
// answer. Since records is captured by reference, it must be a member such as AllNotesList, not a
// local. AnnotatedObject must not be null, which ReadListAgain checks.
template <class R>
void TFrmFlowNotesTasks::ReadRecords(QList<R> (TTesselInterface::*query)(const TAnnotatedObject&), const char* callName,
                                     QList<R>& records, std::function<void()> shown)
{
    auto read = std::make_shared<QList<R>>();
    const TAnnotatedObject key = *AnnotatedObject;
    StartRead([read, key, query](TTesselInterface& service) { *read = (service.*query)(key); },
              [this, read, &records, callName, shown = std::move(shown)](const QString& error) {
                  if (!error.isEmpty()) WriteLog(QLatin1String(callName) + QStringLiteral(" failed: ") + error);
                  // If the query threw, the list read is still empty; the records are then emptied
                  // and the display is brought up to date all the same.
                  records = *read;
                  shown();
              });
}

// ---- Window events ----

void TFrmFlowNotesTasks::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TFrmFlowNotesTasks::FormShow()
{
    // The timer rests while the boxes and lists are set up, so that a tick cannot refresh a
    // half-prepared window.
    timer(false);
    const bool showClosed = m_host.ShowClosedByDefault();
    cbShowClosed->setChecked(showClosed);
    cbShowClosedTask->setChecked(showClosed);
    RefreshPane();
    timer(true);
    isOperating = false;
    if (IsNoteMode()) VSTNotes->setFocus();
    // Comes after RefreshPane, which sets the buttons by right and selection and could enable
    // these two again.
    if (IsRootItem()) {
        tbtnNew->setEnabled(false);
        tbtnAddTask->setEnabled(false);
    }
}

// Closing only hides the window; the item and its records are kept for the next showing. Editing
// ends here, since an isOperating left set would make the timer skip its refreshes.
void TFrmFlowNotesTasks::closeEvent(QCloseEvent* event)
{
    if (pcNotesAndTasks->currentWidget() == tsReviewNotes) SetTreeControlsEnabled(true);
    pnNote->hide();
    isOperating = false;
    timer(false);
    event->accept();
    hide();
}

// Changes between notes and tasks but keeps the kind of mode: swNote becomes swTask,
// swNoteWithoutDoc becomes swTaskWithoutDoc, and the reverse. swNone is left as it is.
void TFrmFlowNotesTasks::pcNotesAndTasksChange()
{
    if (!IsRootItem()) {
        const bool notes = pcNotesAndTasks->currentWidget() == tsReviewNotes;
        if (notes) {
            if (ShowNoteOrTask == swTask) ShowNoteOrTask = swNote;
            if (ShowNoteOrTask == swTaskWithoutDoc) ShowNoteOrTask = swNoteWithoutDoc;
        } else {
            if (ShowNoteOrTask == swNote) ShowNoteOrTask = swTask;
            if (ShowNoteOrTask == swNoteWithoutDoc) ShowNoteOrTask = swTaskWithoutDoc;
        }
    }
    ReloadFromCheck();
}

void TFrmFlowNotesTasks::ReloadFromCheck()
{
    timer(false);
    if (IsRootItem()) return;
    // Zeroing both makes RefreshList see a change in either mode: a tab handle other than 0 now
    // differs, and item mode reads only while preHandle is 0.
    preHandle = 0;
    prePageNum = 0;
    RefreshPane();
    timer(true);
}

void TFrmFlowNotesTasks::TimerRefreshNotesTimer()
{
    // Nothing is refreshed while a note is being written, because a change of page clears the note
    // editor.
    if (!isVisible() || isOperating) return;
    if (IsDocMode()) {
        // Only a PDF document shown in a content tab has notes and tasks page by page.
        const PItemNodeInfo tab = m_host.ActiveTabRecord();
        if (!tab) return;
        QString name;
        if (tab->NodeType == ntLeaf && tab->LeafInfo)
            name = tab->LeafInfo->xlink_href;
        else if (tab->NodeType == ntPhysicsFile && tab->PhysicsFileInfo)
            name = tab->PhysicsFileInfo->FileName;
        else if (tab->NodeType == ntSTFLeaf && tab->STFLeafInfo)
            name = tab->STFLeafInfo->STFFileName;
        // Compared in lower case, so "Report.PDF" passes too. A tab of another kind leaves the
        // name empty and stops here.
        if (!name.toLower().endsWith(QLatin1String(".pdf"))) return;
        // Fills in a missing item only; one already set is not replaced by the active tab's.
        if (!ItemNodeInfo) ItemNodeInfo = tab;
    } else {
        if (!ItemNodeInfo) ItemNodeInfo = m_host.FocusedTreeItem();
        if (!ItemNodeInfo) return;
    }
    RefreshList(IsNoteMode() ? m_notesTab : m_tasksTab);
}

// The timer is off from the question until the outcome is known, so that no tick changes the list
// behind the message. It starts again after a No, when the call could not start, or in the
// server's answer; a started call therefore returns early.
void TFrmFlowNotesTasks::DeleteAfterConfirm(const QString& question, const QString& busyText, const QString& callName,
                                            std::function<void(TTesselInterface&)> call, std::function<void()> deleted)
{
    timer(false);
    if (TalveraMessageDlg(question, TalveraCaption(), mtConfirmation, {mbYes, mbNo}) == mrYes) {
        const bool started =
            StartReviewCall(busyText, std::move(call), [this, callName, deleted](const QString& error) {
                if (!error.isEmpty()) saveFailed(callName, error);
                if (deleted) deleted();
                // Reset after a failure as well, so that RefreshPane reads the records again and
                // the list shows what the server holds.
                preHandle = 0;
                prePageNum = 0;
                refreshIndications();
                RefreshPane();
                timer(true);
            });
        if (started) return;
    }
    timer(true);
}
