// The tasks tab of the "Notes and Tasks" window: the task list, the task dialog and the task
// commands.

#include "review/widgets/FlowNotesAndTasks.h"

#include "common/FileKinds.h"
#include "common/ProgramLog.h"
#include "foundation/LangModule.h"
#include "review/XmlModule.h"
#include "review/widgets/EditTask.h"
#include "review/widgets/ReviewControls.h"
#include "review/widgets/ReviewReads.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <stdexcept>

namespace {

// Fills the task list and runs the add, edit and delete commands. Rows store only a task id;
// TaskOfRow finds the task in AllTaskList when a command needs it. Adding and editing first read
// the choice lists in the background through ReadTaskDialogLists, then EditTaskInDialog shows the
// dialog until the save succeeds or the user gives up. TaskDialogClosed ends both ways and turns
// the timer back on. Rights are checked before the dialog and again before a save.
constexpr int TaskRole = Qt::UserRole + 4;

// Rows of the task list compare by their text without regard to case.
class TaskRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Compares the column the tree is sorted by, or column 0 for a row outside a tree. "alpha"
    // thus comes before "Beta", which a case-sensitive comparison would reverse.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
    }
};

} // namespace

bool TFrmFlowNotesTasks::canSee(const TTask& task) const
{
    // Only the exact value "0" makes a task private; an empty value counts as public.
    if (task.isPublic != QLatin1String("0")) return true;
    const QString user = m_context.UserName();
    // Without a user name the answer is no; otherwise an empty name would match a task whose
    // creator or assignee is empty.
    return !user.isEmpty() && (task.createdBy == user || task.assignedTo == user);
}

bool TFrmFlowNotesTasks::isClosed(const TTask& task) const { return task.status == TesselConst().TaskCloseValue; }

// The pointer leads into AllTaskList and holds only until that list changes, so commands that
// continue later copy the task. A row whose id is no longer listed gives null.
const TTask* TFrmFlowNotesTasks::TaskOfRow(const QTreeWidgetItem* row) const
{
    if (!row) return nullptr;
    const QString id = row->data(0, TaskRole).toString();
    for (const TTask& t : AllTaskList)
        if (t.id == id) return &t;
    return nullptr;
}

// Uses the selection, unlike the notes tree, whose commands go by the current item. No selection
// gives null.
QTreeWidgetItem* TFrmFlowNotesTasks::selectedTaskRow() const
{
    const QList<QTreeWidgetItem*> rows = LVTasks->selectedItems();
    return rows.isEmpty() ? nullptr : rows.first();
}

QString TFrmFlowNotesTasks::selectedTaskId() const
{
    const QTreeWidgetItem* row = selectedTaskRow();
    return row ? row->data(0, TaskRole).toString() : QString();
}

void TFrmFlowNotesTasks::SetTaskBtnsEnabled(bool isEnabled)
{
    for (QToolButton* b : {tbtnAddTask, tbtnEditTask, tbtnDelTask}) b->setEnabled(isEnabled);
}

// ---- The task list ----

void TFrmFlowNotesTasks::FillTaskList(const QList<TTask>& tasks)
{
    // The task selected before stays selected when the new list shows it.
    const QString reselect = LVTasks->topLevelItemCount() > 0 ? selectedTaskId() : m_taskRowToSelect;
    // The remembered id serves one filling only: it is used when the list was empty before and is
    // dropped here in either case.
    m_taskRowToSelect.clear();
    LVTasks->clear();
    // Column 5 is the create time set below, the column the list starts with.
    nOriginalIndex = 5;
    nSortDescOrAsc = 1;
    const bool showClosed = cbShowClosedTask->isChecked();
    for (const TTask& t : tasks) {
        if (isClosed(t) && !showClosed) continue;
        if (!canSee(t)) continue;
        auto* row = new TaskRow(LVTasks);
        row->setText(0, t.taskCategory);
        row->setText(1, t.jobDescription);
        row->setText(2, m_context.DisplayName(t.createdBy));
        row->setText(3, m_context.DisplayName(t.assignedTo));
        row->setText(4, FormatMDYDateTimeText(t.dueDate));
        row->setText(5, FormatMDYDateTimeText(t.createTime));
        row->setText(6, t.status);
        row->setText(7, t.AnnotatedObject.pageNum);
        // The id sits in column 0 whatever column is sorted, and TaskOfRow and selectedTaskId read
        // it from there.
        row->setData(0, TaskRole, t.id);
    }
    if (LVTasks->topLevelItemCount() > 0) {
        // The first sort of the create time is newest first.
        nSortColIndex = nOriginalIndex;
        // Must agree with the descending order passed to sortItems: -1 stands for descending here.
        nSortDescOrAsc = -1;
        LVTasks->sortItems(nOriginalIndex, Qt::DescendingOrder);
    }
    // Runs after the sort; if the task was filtered out or deleted, no row matches and nothing is
    // selected.
    if (reselect.isEmpty()) return;
    for (int i = 0; i < LVTasks->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = LVTasks->topLevelItem(i);
        if (row->data(0, TaskRole).toString() != reselect) continue;
        LVTasks->setCurrentItem(row);
        break;
    }
}

void TFrmFlowNotesTasks::SetTaskButtonsForRow()
{
    const TTask* task = TaskOfRow(selectedTaskRow());
    // Without a user, on the root item or without the task right, all three buttons go off, Add
    // included.
    if (!m_context.CurrentUser() || IsRootItem() || !MayWriteTasks()) {
        SetTaskBtnsEnabled(false);
        return;
    }
    SetTaskBtnsEnabled(true);
    // With no usable row only Add remains available.
    if (!task || isEmptyTaskAtXY) {
        tbtnEditTask->setEnabled(false);
        tbtnDelTask->setEnabled(false);
        return;
    }
    const QString user = m_context.UserName();
    const bool creator = task->createdBy == user;
    const bool assignee = task->assignedTo == user;
    // The assignee may open a task to work on it, but deleting is left to its creator. A user who
    // is neither gets both buttons disabled.
    tbtnEditTask->setEnabled(creator || assignee);
    tbtnDelTask->setEnabled(creator);
}

void TFrmFlowNotesTasks::LVTasksChange()
{
    // An empty list leaves the buttons and the flag as they are.
    if (LVTasks->topLevelItemCount() == 0) return;
    isEmptyTaskAtXY = !selectedTaskRow();
    SetTaskButtonsForRow();
}

void TFrmFlowNotesTasks::pmTaskPopup()
{
    miNewTask->setVisible(true);
    // The menu takes over the state of the tool buttons, so the rules of SetTaskButtonsForRow need
    // no second copy.
    miNewTask->setEnabled(tbtnAddTask->isEnabled());
    miEditTask->setEnabled(tbtnEditTask->isEnabled());
    miDelTask->setEnabled(tbtnDelTask->isEnabled());
}

// ---- The task dialog ----

void TFrmFlowNotesTasks::ReadTaskDialogLists(std::function<void(const TTaskDialogLists&)> open)
{
    // Created on first use and owned by this window, which deletes it as its parent.
    if (!m_taskListReads) m_taskListReads = new TReviewReads(this);
    // Where the users come from depends on the document shown: asked here, on the window's thread.
    const QString servlet = m_context.TaskUserServlet ? m_context.TaskUserServlet() : QString();
    // The background step gets its own copy of the service and a shared result record, so it does
    // not reach into the window while it runs.
    auto service = std::make_shared<TTesselInterface>(*m_context.Service);
    auto lists = std::make_shared<TTaskDialogLists>();
    ShowLoading(true);
    // The task commands are blocked while the lists are read, which prevents a second dialog from
    // being requested.
    ToolBarTask->setEnabled(false);
    m_taskListReads->Start(
        [service, servlet, lists] {
            // Each list is read even when one before failed; the dialog opens with what was read.
            QStringList failures;
            // Turns an exception into one line of text, so the reads that follow still take place.
            auto readList = [&failures](const QString& name, const std::function<void()>& read) {
                try {
                    read();
                } catch (const std::exception& e) {
                    failures << name + QStringLiteral(" failed: ") + QString::fromUtf8(e.what());
                }
            };
            readList(QStringLiteral("GetAllTaskCategories"),
                     [&] { lists->categories = service->GetAllTaskCategories(); });
            readList(QStringLiteral("GetAllReviewTaskUserNames"), [&] {
                // An empty servlet name selects the call without an argument; with a name, a
                // missing answer becomes an empty user list.
                lists->users = servlet.isEmpty()
                    ? service->GetAllReviewTaskUserNames()
                    : service->GetAllReviewTaskUserNames(servlet).value_or(QList<TUserNameItem>());
            });
            readList(QStringLiteral("GetAllTaskStatuses"), [&] { lists->statuses = service->GetAllTaskStatuses(); });
            // Thrown after the three reads, with one line per failure. If just the categories
            // fail, the users and statuses are already in the lists and the dialog can offer them.
            if (!failures.isEmpty()) throw std::runtime_error(failures.join(QLatin1Char('\n')).toStdString());
        },
        [this, lists, open = std::move(open)](const QString& error) {
            // The window is being torn down, so neither its controls nor the dialog may be
            // touched.
            if (m_destroying) return;
            ShowLoading(false, error);
            // The tool bar stays off if another service call is still running.
            ToolBarTask->setEnabled(!m_callRunning);
            for (const QString& line : error.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) WriteLog(line);
            // Called after a failed read as well. The dialog runs inside this call, so readEnded
            // is sent after it has been closed.
            open(*lists);
            emit readEnded();
        });
}

bool TFrmFlowNotesTasks::IsReadingTaskLists() const { return m_taskListReads && m_taskListReads->IsLoading(); }

void TFrmFlowNotesTasks::fillTaskDialog(TFrmEditTask& dlg, const TTaskDialogLists& lists)
{
    dlg.ItemNodeInfo = ItemNodeInfo;
    dlg.CBTaskCategory->addItems(lists.categories);
    // The box shows the display name, or the user name when that is empty, and keeps the user name
    // as item data. Preselecting and saving the assignee go by that data, not by the shown text.
    for (const TUserNameItem& u : lists.users)
        dlg.CBAssignTo->addItem(u.displayname.isEmpty() ? u.userName : u.displayname, u.userName);
    // Nobody is preselected; a task saved that way gets an empty assignee.
    dlg.CBAssignTo->setCurrentIndex(-1);
    SetComboDropDownWidth(dlg.CBAssignTo, 200);
    dlg.CBStatus->addItems(lists.statuses);
    dlg.EdtRequester->setText(m_context.DisplayName(m_context.UserName()));
    SetLevelForNew(dlg);
    if (!IsDocumentItem()) {
        dlg.rbDocLV->setEnabled(false);
        dlg.rbPageLV->setEnabled(false);
        dlg.edtPageNum->setEnabled(false);
    }
    if (m_context.TaskPrivilege() == QLatin1String("1")) dlg.SetReadOnly();
}

// Shows the dialog until the task is saved or the user gives up; a refused save shows the
// dialog again with what was entered. True when the task was saved.
bool TFrmFlowNotesTasks::EditTaskInDialog(TTask& task, bool isNew, const TTaskDialogLists& lists)
{
    // Created once, outside the loop below, which is why the entries survive a refused save.
    TFrmEditTask dlg(this);
    QString editCaption = DmLang ? DmLang->GetFormCaption(QStringLiteral("FrmEditTask")) : QString();
    if (editCaption.isEmpty()) editCaption = QStringLiteral("Edit Task");
    dlg.setWindowTitle(isNew ? LangText("str.new.task", "New Task") : editCaption);
    fillTaskDialog(dlg, lists);
    const TReviewChoices& choices = dlg;
    if (isNew) {
        // findText gives -1 when there is no "New" status, and max turns that into 0, the first
        // entry.
        dlg.CBStatus->setCurrentIndex(std::max(0, dlg.CBStatus->findText(QStringLiteral("New"))));
        dlg.DTPDueDate->setDate(QDate::currentDate());
    } else {
        dlg.CBTaskCategory->setCurrentIndex(dlg.CBTaskCategory->findText(task.taskCategory));
        dlg.CBStatus->setCurrentIndex(dlg.CBStatus->findText(task.status));
        dlg.MMJobDesc->setPlainText(WithLF(task.jobDescription));
        dlg.EdtRequester->setText(m_context.DisplayName(task.createdBy));
        // An assignee missing from the list gives -1, so the box shows no one, and saving then
        // stores an empty assignee.
        dlg.CBAssignTo->setCurrentIndex(dlg.CBAssignTo->findData(task.assignedTo));
        const QDateTime due = ParseReviewDateTime(task.dueDate);
        // A due date that cannot be read leaves the date the dialog already had.
        if (due.isValid()) dlg.DTPDueDate->setDate(due.date());
        choices.ShowPublic(task.isPublic);
        choices.ShowLevel(task.AnnotatedObject.pageNum);
    }
    for (;;) {
        // Reset in each round; the value left from a refused save would otherwise count as a new
        // confirmation.
        dlg.IsOK = false;
        // When a presenter is set it takes the place of exec and has to set IsOK itself for the
        // task to be saved.
        if (TaskDialogPresenter)
            TaskDialogPresenter(dlg);
        else
            dlg.exec();
        if (!dlg.IsOK) return false;
        // Asked again after the dialog: only a user with the task right writes.
        if (!MayWriteTasks()) return false;
        // The input goes into a copy made anew in each round, so the caller's task stays untouched
        // until the service has accepted the save.
        TTask changed = task;
        if (isNew) {
            changed.AnnotatedObject = KeyOfNewRecord();
            changed.createdBy = m_context.UserName();
            changed.createTime = FormatReviewDateTime(QDateTime::currentDateTime());
        } else if (changed.createdBy.isEmpty()) {
            changed.createdBy = m_context.UserName();
        }
        // Only a document shown page by page has tasks on a page.
        if (IsDocMode())
            changed.AnnotatedObject.pageNum = choices.PageNum();
        else if (isNew)
            changed.AnnotatedObject.pageNum.clear();
        changed.taskCategory = dlg.CBTaskCategory->currentText();
        changed.jobDescription = WithCRLF(dlg.MMJobDesc->toPlainText());
        // Index -1 means that no one is chosen and is stored as an empty name.
        changed.assignedTo = dlg.CBAssignTo->currentIndex() >= 0 ? dlg.CBAssignTo->currentData().toString() : QString();
        changed.status = dlg.CBStatus->currentText();
        changed.dueDate = FormatReviewDate(dlg.DTPDueDate->date());
        changed.isPublic = choices.IsPublic();
        // Waits for the answer, because the loop has to know whether to show the dialog again.
        const QString error = RunReviewCallAndWait(LangText("str.saving.task", "Saving the task..."),
                                                   [changed](TTesselInterface& service) { service.SaveTask(changed); });
        if (!error.isEmpty()) {
            saveFailed(QStringLiteral("SaveTask"), error);
            continue;
        }
        // Hands the saved values back to the caller, who sees them only together with a result of
        // true.
        task = changed;
        return true;
    }
}

void TFrmFlowNotesTasks::TaskDialogClosed(bool saved)
{
    // The remembered page and handle are reset only after a save; the steps below run after giving
    // up too, since the timer was stopped before the dialog.
    if (saved) {
        preHandle = 0;
        prePageNum = 0;
    }
    refreshIndications();
    timer(true);
    // The request for the document level holds for one dialog and must not affect the next new
    // record.
    AddToDocLVAuto = false;
    RefreshPane();
}

// ---- Task commands ----

void TFrmFlowNotesTasks::tbtnAddTaskClick()
{
    // A list read still under way means that a dialog is already on its way.
    if (m_callRunning || IsReadingTaskLists()) return;
    if (!MayWriteTasks() || IsRootItem() || !ItemNodeInfo || !m_context.Service) return;
    if (!AnnotatedObject) FetchKey();
    if (!AnnotatedObject) return;
    timer(false);
    // Returns before the lists have arrived; the function passed here runs later, and the new task
    // joins AllTaskList only after a successful save.
    ReadTaskDialogLists([this](const TTaskDialogLists& lists) {
        TTask task;
        const bool saved = EditTaskInDialog(task, true, lists);
        if (saved) AllTaskList.append(task);
        TaskDialogClosed(saved);
    });
}

void TFrmFlowNotesTasks::tbtnEditTaskClick()
{
    if (m_callRunning || IsReadingTaskLists()) return;
    const TTask* selected = TaskOfRow(selectedTaskRow());
    if (!selected || !m_context.Service) return;
    const QString user = m_context.UserName();
    // The creator and the assignee may look at a task; only with the full right may they change it.
    if (user.isEmpty() || (selected->createdBy != user && selected->assignedTo != user)
        || m_context.TaskPrivilege() == QLatin1String("0")) {
        WriteLog(QStringLiteral("A task of other users cannot be edited."));
        return;
    }
    timer(false);
    // Captures a copy because AllTaskList may change while the lists are read. The lambda is
    // mutable since EditTaskInDialog writes the saved values into that copy.
    ReadTaskDialogLists([this, task = *selected](const TTaskDialogLists& lists) mutable {
        TaskDialogClosed(EditTaskInDialog(task, false, lists));
    });
}

void TFrmFlowNotesTasks::tbtnDelTaskClick()
{
    if (m_callRunning) return;
    const TTask* selected = TaskOfRow(selectedTaskRow());
    if (!selected || !m_context.Service) return;
    // Checked before the authorship, so any user who selects a closed task gets this message.
    if (isClosed(*selected)) {
        // The timer is held while the message is open and started again before leaving.
        timer(false);
        warn("str.can.not.delete.closed.task", "A closed task cannot be deleted.");
        timer(true);
        return;
    }
    if (!MayWriteTasks() || selected->createdBy != m_context.UserName()) {
        WriteLog(QStringLiteral("A task of another user cannot be deleted."));
        return;
    }
    // The copy travels with the delete call, which may run after the row or the list entry is
    // gone.
    const TTask doomed = *selected;
    DeleteAfterConfirm(LangText("str.confirm.delete.selected.task", "Do you want to delete the selected task?"),
                       LangText("str.deleting.task", "Deleting the task..."), QStringLiteral("DeleteTask"),
                       [doomed](TTesselInterface& service) { service.DeleteTask(doomed); });
}
