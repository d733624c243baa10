#pragma once
// The "Notes and Tasks" window: the review notes and tasks of one item of the submission (a
// document in a content tab, page by page, or a tree item), read from the review server and
// written back to it. One window for the program, kept hidden until a review command shows
// it; the main window's refresh timer keeps it up to date.
//
// Every change is checked again against the logged-in user's rights and authorship in its
// handler. Private notes and tasks of other users are never shown. When the server does not
// take a change, what the user typed stays in the editor and a message says so. Every change goes
// to the server on a worker thread, one at a time: meanwhile the window says what is under way
// (the note editor "Saving the note...", the window's top line for the others), the commands that
// write wait with a busy cursor, and the window keeps serving events. The notes and tasks of an
// item are read on a worker too: the window says "Loading..." until the answer lands, and an
// answer for an item the user has left meanwhile is dropped.

#include "foundation/ItemNodeInfo.h"
#include "foundation/ReviewRecords.h"
#include "review/Note.h"
#include "review/Task.h"
#include "review/widgets/ReviewContext.h"
#include "review/widgets/ReviewControls.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class QAction;
class TFrmEditTask;
class TReviewReads;
class TWorker;

enum TShowWhichType { swNone, swNoteWithoutDoc, swTaskWithoutDoc, swNote, swTask };
enum TSaveFromType { sftNew, sftReply, sftEdit };

// What the window needs of the main window, which implements it and outlives the window.
class TNotesTasksHost {
public:
    virtual ~TNotesTasksHost() = default;
    // The page shown in the active content tab (1-based); 0 without one.
    virtual int CurrentPage() = 0;
    // An id of the active content tab (0 without one); a change reloads from the server.
    virtual quintptr ActiveTabHandle() = 0;
    // The record of the active content tab; null without one.
    virtual PItemNodeInfo ActiveTabRecord() = 0;
    // The focused item of the tree the review commands work on; null without one.
    virtual PItemNodeInfo FocusedTreeItem() = 0;
    // The review indications of the trees, after every change.
    virtual void RefreshIndications() = 0;
    // Starts (true) or stops the refresh timer.
    virtual void SetRefreshTimer(bool On) = 0;
    // Whether closed notes and tasks are shown when the window opens.
    virtual bool ShowClosedByDefault() = 0;
    // Whether the table of contents shows the cumulative view (the root text of a current view).
    virtual bool CumulativeView() = 0;
};

class TFrmFlowNotesTasks : public QWidget, public TReviewChoices {
    Q_OBJECT
public:
    TFrmFlowNotesTasks(TReviewContext context, TNotesTasksHost& host, QWidget* parent = nullptr);
    ~TFrmFlowNotesTasks() override;

    // ---- Set by the main window before it shows the window ----
    int isDocOrPage = 0; // level of the next new note: 0 the entire document, else a page
    TShowWhichType ShowNoteOrTask = swNote;
    PItemNodeInfo ItemNodeInfo = nullptr;
    quintptr preHandle = 0; // 0 forces a reload; 1 stands for loaded in the item modes
    int prePageNum = 0; // 0 forces a rebuild
    std::unique_ptr<TAnnotatedObject> AnnotatedObject;
    bool AddToDocLVAuto = false;

    // ---- Interfaces ----
    void ClearAllElements();
    void RefreshPane();
    void RefreshNotesTree();
    void RefreshTasks();
    void SetNoteBtnsEnabled(bool isEnabled);
    void SetTaskBtnsEnabled(bool isEnabled);
    // One tick of the main window's refresh timer.
    void TimerRefreshNotesTimer();
    // Forget the item (its tree went away).
    void ForgetItem(const TItemNodeInfo* item);

    // ---- Notes ----
    void tbtnNewClick();
    void tbtnReplyClick();
    void tbtnEditClick();
    void tbtnDeleteClick();
    void btnSaveCommentClick();
    void btnCancelCommClick();
    // Close this note (true) / Reopen this note (false).
    void SetNoteClosed(bool close);
    void VSTNotesClick();
    void pmNotesTreePopup();
    // ---- Tasks ----
    void tbtnAddTaskClick();
    void tbtnEditTaskClick();
    void tbtnDelTaskClick();
    void LVTasksChange();
    void pmTaskPopup();

    // The notes and tasks as last fetched.
    const QList<TNote>& AllNotes() const { return AllNotesList; }
    bool IsOperating() const { return isOperating; }
    // A note is being saved (the server has not answered yet).
    bool IsSaving() const { return m_saving; }
    // A change (a note saved, closed, reopened or deleted, a task saved or deleted) is with the
    // server.
    bool IsCallRunning() const { return m_callRunning; }
    // The notes or tasks of the item, or the lists of the task dialog before it opens, are being
    // read (the server has not answered yet).
    bool IsLoading() const;
    // The note of a notes-tree node; null for a structural node.
    const TNote* NoteOfNode(const QTreeWidgetItem* node) const;
    const TTask* TaskOfRow(const QTreeWidgetItem* row) const;

    // Runs on each "Edit Task" dialog after it was filled and before it is shown; tests answer
    // it here. Unset: the dialog is shown modally.
    std::function<void(TFrmEditTask&)> TaskDialogPresenter;

    // ---- Controls ----
    QLabel* lbDocInfo = nullptr;
    QToolButton* btnRefresh = nullptr;
    QTabWidget* pcNotesAndTasks = nullptr;
    QWidget* tsReviewNotes = nullptr;
    QWidget* tsReviewTasks = nullptr;
    QWidget* ToolBarNote = nullptr;
    QToolButton* tbtnNew = nullptr;
    QToolButton* tbtnReply = nullptr;
    QToolButton* tbtnEdit = nullptr;
    QToolButton* tbtnDelete = nullptr;
    QCheckBox* cbShowClosed = nullptr;
    QRadioButton* rbShowCurrent = nullptr;
    QRadioButton* rbShowAll = nullptr;
    QWidget* pnNote = nullptr;
    QPlainTextEdit* MMNote = nullptr; // the note editor, with the public/private and level choices
    QPushButton* btnSaveComment = nullptr;
    QPushButton* btnCancelComm = nullptr;
    QLabel* lbSaveState = nullptr; // "Saving the note..." while the server is asked
    QLabel* lbCallState = nullptr; // what the server is asked for, beside the document line
    QLabel* lbReadState = nullptr; // "Loading..." while the lists are read, or why they were not
    QTreeWidget* VSTNotes = nullptr;
    QMenu* pmNotesTree = nullptr;
    QAction* miExpandAll = nullptr;
    QAction* miCollapseAll = nullptr;
    QAction* miNewNote = nullptr;
    QAction* miReplyNote = nullptr;
    QAction* miEditNote = nullptr;
    QAction* miDeleteNote = nullptr;
    QAction* miCloseSep = nullptr;
    QAction* miCloseNote = nullptr;
    QAction* miReopenNote = nullptr;

    QWidget* ToolBarTask = nullptr;
    QToolButton* tbtnAddTask = nullptr;
    QToolButton* tbtnEditTask = nullptr;
    QToolButton* tbtnDelTask = nullptr;
    QCheckBox* cbShowClosedTask = nullptr;
    QRadioButton* rbShowCPTasks = nullptr;
    QRadioButton* rbShowAllTasks = nullptr;
    QTreeWidget* LVTasks = nullptr;
    QMenu* pmTask = nullptr;
    QAction* miNewTask = nullptr;
    QAction* miEditTask = nullptr;
    QAction* miDelTask = nullptr;

signals:
    // A save of the note editor ended (on the main thread): `saved` false when the server did not
    // take the note, whose text then stays in the editor.
    void noteSaveEnded(bool saved);
    // A change sent to the server got its answer (on the main thread, after the window showed
    // it): `done` false when the server did not take it.
    void reviewCallEnded(bool done);
    // The answer of the read for the item shown landed and the lists show it (on the main thread).
    void readEnded();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // What the notes tab and the tasks tab each do their own way; the window reads, pages and
    // shows the records of either through it (RefreshList, ReadListAgain, ShowPageOf).
    struct TListTab {
        TShowWhichType docMode = swNone; // a document in a content tab, page by page
        TShowWhichType itemMode = swNone; // a tree item
        QTreeWidget* list = nullptr;
        QRadioButton* showCurrent = nullptr; // the records of the current page
        QRadioButton* showAll = nullptr;
        std::function<void()> forgetRecords;
        std::function<bool()> hasRecords;
        // Runs before the list is emptied for a new read; may be unset.
        std::function<void()> beforeRead;
        // Reads the item's records; `shown` follows on the main thread with them.
        std::function<void(std::function<void()> shown)> readRecords;
        // Runs when another page is shown, before its records are; may be unset.
        std::function<void()> pageLeft;
        std::function<void()> showPageRecords; // the records of page prePageNum
        std::function<void()> showAllRecords;
    };
    struct TListTabControls;
    // Makes the tab's controls; answers its layout, which the list follows.
    QVBoxLayout* AddListTab(const TListTabControls& tab);
    void CreateControls();
    void ConnectControls();
    void SetUpListTabs();
    void FormShow();
    void pcNotesAndTasksChange();
    // Reads the lists of the item again, unless the item is a root.
    void ReloadFromCheck();
    void ShowTab(QWidget* tab);
    void RefreshList(const TListTab& tab);
    // Reads the records of the item's key; `shown` follows (at once without a key or a server).
    void ReadListAgain(const TListTab& tab, std::function<void()> shown);
    // Shows the records of the page shown, when that page changed.
    void ShowPageOf(const TListTab& tab);
    template <class R>
    void ReadRecords(QList<R> (TTesselInterface::*query)(const TAnnotatedObject&), const char* callName,
                     QList<R>& records, std::function<void()> shown);
    void ShowNotesToTree(bool ShowClosed);
    void BuildAllNotesTree(bool ShowClosed);
    int placeNotes(const QList<int>& order, bool ShowClosed, bool allNotes, QTreeWidgetItem* root);
    QString NoteNodeText(const TNote& note, bool withPage) const;
    QString ItemText(const TItemNodeInfo* item) const;
    // The picture of a node of the notes tree, shown again when a root node opens or closes.
    void ShowNodeImage(QTreeWidgetItem* node) const;
    void FetchKey();
    // The key of a new note or task: the item's, with the relative path of its document.
    TAnnotatedObject KeyOfNewRecord() const;
    void FillTaskList(const QList<TTask>& tasks);
    void SetTaskButtonsForRow();
    // The lists of the task dialog, read from the review server.
    struct TTaskDialogLists {
        QStringList categories;
        QStringList statuses;
        QList<TUserNameItem> users;
    };
    // Reads the task dialog's lists on a worker while the window says "Loading..." and the task
    // commands wait; `open(lists)` follows on the main thread, with what was read when the server
    // failed (the window says so), unless the window goes meanwhile.
    void ReadTaskDialogLists(std::function<void(const TTaskDialogLists&)> open);
    bool IsReadingTaskLists() const;
    bool EditTaskInDialog(TTask& task, bool isNew, const TTaskDialogLists& lists);
    // After the task dialog closed (`saved`: the task was written): the indications and the pane
    // are read again and the refresh timer runs again.
    void TaskDialogClosed(bool saved);
    void fillTaskDialog(TFrmEditTask& dlg, const TTaskDialogLists& lists);
    // The level of a new note or task: a page of a document shown page by page (the current
    // one), else the entire document.
    void SetLevelForNew(const TReviewChoices& choices);
    // The public/private and level choices of the note editor.
    const TReviewChoices& noteChoices() const { return *this; }
    void SetTreeControlsEnabled(bool enabled);
    void SetNoteButtonsByPrivilege();
    // New, Reply, Edit and Delete as the user's rights and `node` (the selected note, or none) allow.
    void SetNoteButtonsForNode(const QTreeWidgetItem* node);
    void FinishNoteChange();
    // Asks `question`; on yes deletes with `call` on the worker while the window shows `busyText`.
    // The refresh timer waits meanwhile; when the server answered, `deleted` runs and the lists
    // are read again.
    void DeleteAfterConfirm(const QString& question, const QString& busyText, const QString& callName,
                            std::function<void(TTesselInterface&)> call, std::function<void()> deleted = {});
    void timer(bool on);
    void refreshIndications();

    bool IsRootItem() const;
    bool IsDocumentItem() const;
    bool IsNoteMode() const { return ShowNoteOrTask == swNote || ShowNoteOrTask == swNoteWithoutDoc; }
    bool IsDocMode() const { return ShowNoteOrTask == swNote || ShowNoteOrTask == swTask; }
    // The user may write notes (tasks): the full right.
    bool MayWriteNotes() const;
    bool MayWriteTasks() const;
    bool canSee(const TNote& note) const;
    bool canSee(const TTask& task) const;
    TNote* noteById(const QString& id);
    QTreeWidgetItem* nodeOfNote(const QString& id) const;
    QTreeWidgetItem* focusedNode() const;
    QTreeWidgetItem* selectedTaskRow() const;
    // The id of the task of the selected row; empty without one.
    QString selectedTaskId() const;
    int currentPage() const;
    bool isClosed(const TNote& note) const;
    bool isClosed(const TTask& task) const;
    void warn(const char* key, const char* fallback);
    void saveFailed(const QString& what, const QString& error);
    // Sends `note` on the worker; NoteSaved or NoteNotSaved follow on the main thread.
    void StartNoteSave(const TNote& note);
    void NoteSaved(TNote note);
    void NoteNotSaved(const QString& error);
    void ShowSaving(bool saving);
    // Runs `call` on the worker while the window shows `busyText` (nothing when empty);
    // `done(error)` follows on the main thread, `error` empty when the server took the call.
    // False, and nothing sent, while another call is under way.
    bool StartReviewCall(const QString& busyText, std::function<void(TTesselInterface&)> call,
                         std::function<void(const QString& error)> done);
    // The same for a caller that cannot go on without the answer (the task dialog shown again
    // after a refused save): events are processed while it waits; the error, empty on success.
    QString RunReviewCallAndWait(const QString& busyText, std::function<void(TTesselInterface&)> call);
    void ShowCallRunning(bool running, const QString& busyText);
    // Reads on the worker with `read` while the window says "Loading..."; `shown(error)` follows
    // on the main thread unless another read was asked for, or the item forgotten, meanwhile.
    // A read asked for while one runs starts when that one has ended.
    void StartRead(std::function<void(TTesselInterface&)> read, std::function<void(const QString& error)> shown);
    // Drops the answer of the read under way, and the read waiting for its turn.
    void CancelRead();
    // The notes or tasks of the item are being read.
    bool ListsLoading() const;
    void ShowLoading(bool loading, const QString& error = QString());

    // The review server's values of the catalog; the defaults without one.
    const TTesselConst& TesselConst() const;
    TReviewContext m_context;
    TNotesTasksHost& m_host;

    bool isOperating = false;
    bool isEmptyNodeAtXY = false;
    bool isEmptyTaskAtXY = false;
    int nSortColIndex = 5;
    int nOriginalIndex = 5;
    int nSortDescOrAsc = 1;
    QList<TNote> AllNotesList;
    QList<TNote> CurrentList;
    TNote CurrentNote;
    TSaveFromType ASaveFromType = sftNew;
    QList<TTask> AllTaskList;
    QList<TTask> CurrentTaskList;
    // The task whose row was selected when the list was emptied for a new read: its row is
    // selected again when the answer shows it.
    QString m_taskRowToSelect;
    QString m_editingNoteParentId;
    TWorker* m_callWorker = nullptr;
    bool m_saving = false;
    bool m_callRunning = false;
    TReviewReads* m_reads = nullptr;
    TReviewReads* m_taskListReads = nullptr; // the lists of the task dialog
    bool m_destroying = false;
    TListTab m_notesTab;
    TListTab m_tasksTab;
};
