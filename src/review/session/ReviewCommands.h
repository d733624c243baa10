#pragma once
// The main window's review commands: the notes and tasks window for a tree item or for the
// document of a content tab, the review status of that document, the review tool strip on the
// document panel, "Add To My Document List", the items of the review status report and the
// refresh timer of the window. Created by the main window with the review session; what it
// needs of the window (its trees, its refresh timer, the place of the tool strip) goes through
// TReviewCommandsHost. The review status of a document and "Add To My Document List" go to the
// server on a worker, one at a time: meanwhile the status line says so and the tool strip waits
// with a busy cursor.

#include "foundation/ItemNodeInfo.h"
#include "foundation/ReviewRecords.h"
#include "review/reports/ReviewReports.h"
#include "trees/NavigationPane.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class TFrmFlowNotesTasks;
class TMainWindowServices;
class TNotesTasksHost;
class TReviewIndicationJobs;
class TWorker;
class TVirtualStringTree;
class QFrame;
class QMenu;
class QToolButton;

class TReviewCommandsHost {
public:
    virtual ~TReviewCommandsHost() = default;

    // The trees the review commands can work on.
    enum TTree { rtToc, rtSequences, rtFolders, rtActivities, rtStudyOutline, rtStudyCategory, rtNeeS };

    // The window's services: the catalog (review server addresses, status names), the document
    // shown, the owner of dialogs, the configuration.
    virtual TMainWindowServices& Services() = 0;
    // The tree of a kind; null when the window has none (the activity tree before an open).
    virtual TVirtualStringTree* Tree(TTree Which) = 0;
    // Every tree of the navigation pane.
    virtual QList<TVirtualStringTree*> Trees() = 0;
    // The window's timer that refreshes the notes and tasks window while it shows, started or
    // stopped; its tick runs TReviewCommands::TimerRefreshNotesTimer.
    virtual void SetRefreshTimer(bool On) = 0;
    // The review tool strip, made on the dialog owner: the host puts it on top of the document
    // panel's dock (a window without one leaves it where it is).
    virtual void PlaceToolStrip(QFrame* Strip) = 0;
    virtual bool IsPageShown(TNavigationPane::TPage Page) = 0;
    // On the study page: the category tree is in front (else the outline).
    virtual bool StudyCategoryInFront() = 0;
    // The table of contents shows the cumulative view.
    virtual bool CumulativeView() = 0;
    // The records of the content tabs, that of the active tab (null without one) and the page
    // it shows (1-based; 0 without a tab).
    virtual QList<PItemNodeInfo> TabRecords() = 0;
    virtual PItemNodeInfo ActiveTabRecord() = 0;
    virtual int CurrentPage() = 0;
    // The review indications of the trees, asked on threads of their own; null without a session.
    virtual TReviewIndicationJobs* IndicationJobs() = 0;
    // The sequence nodes of `Tree` are expanded (their items become known).
    virtual void ExpandSequences(TVirtualStringTree* Tree) = 0;
    // The user's rights hide or lock the review controls of the window and of `NotesPane`; false
    // when the user has no review right at all.
    virtual bool ApplyUserRights(QObject* NotesPane) = 0;
};

class TReviewCommands : public QObject {
    Q_OBJECT
public:
    // The review tool strip is made and handed to the host to place.
    TReviewCommands(TReviewCommandsHost& Host, QObject* Parent);
    ~TReviewCommands() override; // waits for a call under way and drops its answer

    // The notes and tasks window; it goes with these commands, whose services it uses.
    TFrmFlowNotesTasks* Pane() const;

    // The tree the review commands work on: the table of contents, the sequences, the folders or
    // the study tree in front, the NeeS tree for NeeS; null when another page is in front.
    TVirtualStringTree* CommandTree() const;

    // Notes and tasks of the focused tree item.
    void miNotesClick();
    void miTasksClick();
    // Notes and tasks of the document of a content tab.
    void Notes1Click(PItemNodeInfo record);
    void Tasks1Click(PItemNodeInfo record);
    // The review status of the document of a content tab, sent on the worker (reviewStatusSent
    // follows); false when it was not sent.
    bool NotReviewed1Click(PItemNodeInfo record, const QString& status);
    // "Set Review Status..." of the focused tree item.
    void miSetReviewStatusClick();
    // "Add To My Document List" of a tree's focused node: every document below it that the
    // user's list does not hold yet, with its review status. The tree is read at once, the
    // server asked on the worker (documentListAdded follows); false when nothing was sent.
    bool miAddToMyDocumentListClick(TVirtualStringTree* tree);
    // "Set Review Status" and "Set Regulatory Status" of a tree's focused node: `Status` for the
    // item `Key`, sent on the worker; once the server took it, the node's record shows it (if the
    // tree still holds the node) and `Sent` runs. A refusal is told in a message box.
    // reviewStatusSent follows either way; false when nothing was sent.
    bool SendTreeNodeStatus(TVirtualStringTree* Tree, TVirtualNode* Node, const TAnnotatedObject& Key,
                            const QString& Status, std::function<void()> Sent);
    // A status or a document list is with the server.
    bool IsCallRunning() const;
    // Waits for a call under way (events are processed) and drops its answer; the window closes.
    void Shutdown();
    // The review indications of the trees after a change (the NeeS tree for NeeS, else the
    // trees of the application); the trees are repainted at once.
    void RefreshIndications();
    // Lets the notes and tasks window forget its item when no tree node or tab holds it any more.
    void ForgetItemIfGone();
    // The active content tab changed: the strip follows its document.
    void ActiveTabChanged();
    // The host's refresh timer ticked: it is stopped and the notes and tasks window refreshed.
    void TimerRefreshNotesTimer();
    // The tab menu is about to show: the review items the user's rights do not allow go.
    void HideTabMenuItemsByRights(QMenu* Menu);

    // ---- The review tool strip ("tbarFlowingTool") on the document panel ----
    // Shown for the document of the active tab while there is a review server; the two page
    // buttons only for a PDF; the user's rights then hide or lock what they do not allow.
    void ShowNotesTasksDock(PItemNodeInfo record);
    void SetPageNoteTaskButtonsVisible(bool value);
    void tbtnSetRevStatusSubmReadyClick();
    void tbtnSetRevStatusNeedFixClick();
    void tbtnViewNotesClick();
    void tbtnAddNoteDocLVClick();
    void tbtnAddNotePLVClick();
    void tbtnViewTasksClick();
    void tbntAddTaskDocLVClick();
    void tbtnAddTaskPLVClick();
    QFrame* ToolStrip() const { return tbarFlowingTool; }

    // ---- The review status report ----
    // The tree it reports on: the NeeS tree for NeeS, else the sequence tree.
    TVirtualStringTree* ReportTree() const;
    // The items the session keeps for that tree after its sequences were expanded and its
    // indications refreshed (with a logged-in user), as the report lists them: `Ready` follows
    // on the main thread once the indications asked for have come (at once when none were asked
    // for; after ten seconds with what there is when the server does not answer), not after these
    // commands are gone.
    void StatusReportItems(std::function<void(const QList<TReviewStatusReportItem>&)> Ready);

signals:
    // On the main thread, once the server answered (and the record and indications show it).
    void reviewStatusSent(bool done);
    // The number of documents added (0 when the server did not take them).
    void documentListAdded(int added);

private:
    // Runs `call` on the worker with the status line saying `busyText`; `done` follows on the
    // main thread. False, and nothing run, while another call is under way.
    bool startCall(const QString& busyText, std::function<void(TWorker&)> call, std::function<void()> done);
    void showCallRunning(bool running, const QString& busyText);
    // Whether a tree node or a content tab still holds `item` (only addresses are compared).
    bool isKnownRecord(const TItemNodeInfo* item);
    // Points the window at `record` in `mode` and shows the notes or the tasks page.
    void showItem(PItemNodeInfo record, int mode, bool resetPage);
    // showItem for the focused item of the tree the commands work on, if any.
    void showFocusedItem(int mode, bool resetPage);
    void showPane(bool notes);
    void setTimer(bool on);
    PItemNodeInfo activeRecord() const;
    void createToolStrip();
    bool isNeeSShown() const;
    // The review server's address, empty without a review server or an open application.
    QString serviceAddress() const;
    QString statusName(QString TTesselConst::*Name, const char* Fallback) const;

    TReviewCommandsHost& m_host;
    // What the notes and tasks window asks of the main window, answered through m_host.
    class TNotesHost;
    std::unique_ptr<TNotesTasksHost> m_notesHost;
    QPointer<TFrmFlowNotesTasks> m_pane;
    TWorker* m_calls = nullptr;
    bool m_callRunning = false;
    bool m_destroying = false;
    QFrame* tbarFlowingTool = nullptr;
    QToolButton* tbtnSetRevStatusSubmReady = nullptr;
    QToolButton* tbtnSetRevStatusNeedFix = nullptr;
    QToolButton* tbtnViewNotes = nullptr;
    QToolButton* tbtnAddNoteDocLV = nullptr;
    QToolButton* tbtnAddNotePLV = nullptr;
    QToolButton* tbtnViewTasks = nullptr;
    QToolButton* tbntAddTaskDocLV = nullptr;
    QToolButton* tbtnAddTaskPLV = nullptr;
};
