/*
 * Drives the review work on the shown application: opens the notes and tasks pane for an item,
 * sends review statuses, fills the user's document list, runs the tool strip and gathers the items
 * of the status report. Commands start from the active tab's record or from the focused node of
 * the tree in front. Server calls of the status and document list commands go through startCall,
 * one at a time, on a worker that gets copies of what it needs; the result then comes back to a
 * closing step and a signal. Records and tree nodes can vanish meanwhile, so their addresses are
 * looked up again before use.
 */
#include "review/session/ReviewCommands.h"

#include "foundation/widgets/CommandRegistry.h"

#include "foundation/ConfigItem.h"
#include "foundation/LangModule.h"
#include "foundation/OpenedApplication.h"
#include "common/ProgramLog.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "foundation/widgets/MainWindowServices.h"
#include "parsing/ParseModule.h"
#include "review/User.h"
#include "review/widgets/EditReviewStatus.h"
#include "review/widgets/FlowNotesAndTasks.h"
#include "review/widgets/ReviewItemKey.h"
#include "review/session/ReviewSession.h"
#include "review/session/ReviewThreads.h"
#include "common/Worker.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include <QAction>
#include <QFrame>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace {

// Catalog and Service are read once, when the context is built. Document, user, user names and
// servlet are callbacks that look at the current state on each call, so a login or another
// document shows up without a new context. The callbacks hold the services by reference, which
// must therefore outlive the context.
TReviewContext reviewCommandsContext(TMainWindowServices& services)
{
    TReviewContext c;
    c.Catalog = &services.Catalog();
    c.Document = [&services] { return services.ShownDocument(); };
    c.Service = TesselGlobalInstance ? &TesselGlobalInstance->TesselInteface : nullptr;
    c.User = []() -> const TUser* { return TesselGlobalInstance ? TesselGlobalInstance->GlobalUser : nullptr; };
    c.UserNames = [] {
        return TesselGlobalInstance && TesselGlobalInstance->UserNameItems ? *TesselGlobalInstance->UserNameItems
                                                                           : QList<TUserNameItem>();
    };
    // Without a document that has its backbone information the servlet is empty, the same
    // condition under which serviceAddress() is empty.
    c.TaskUserServlet = [&services] {
        const std::shared_ptr<TOpenedApplication> shown = services.ShownDocument();
        return shown && shown->BackboneInfoManager ? services.Catalog().HandoffInfo->UserServiceServlet : QString();
    };
    return c;
}

// The user's right of one kind: "0" without a user.
QString reviewCommandsUserRight(QString TUserPrivilege::*right)
{
    // The right arrives as a pointer to member, so one null check covers every kind of right, and
    // a missing user counts as having none.
    const TUser* user = TesselGlobalInstance ? TesselGlobalInstance->GlobalUser : nullptr;
    return user ? user->privilege.*right : QStringLiteral("0");
}

// Gives btNone both without a document and for a document whose backbone information is absent, so
// callers need no null checks of their own.
TBackboneType reviewCommandsShownType(TMainWindowServices& services)
{
    const std::shared_ptr<TOpenedApplication> shown = services.ShownDocument();
    return shown && shown->BackboneInfoManager ? shown->BackboneInfoManager->BackboneType : btNone;
}

} // namespace

// Answers the pane's questions from the commands object and its host. It keeps only a reference to
// the commands, so the pane that uses it has to be deleted while both still exist.
class TReviewCommands::TNotesHost final : public TNotesTasksHost {
public:
    explicit TNotesHost(TReviewCommands& Commands) : m_commands(Commands) { }

    int CurrentPage() override { return m_commands.m_host.CurrentPage(); }
    // The record's address doubles as the handle: another tab record gives another number, and no
    // active tab gives 0.
    quintptr ActiveTabHandle() override { return quintptr(m_commands.m_host.ActiveTabRecord()); }
    PItemNodeInfo ActiveTabRecord() override { return m_commands.m_host.ActiveTabRecord(); }
    PItemNodeInfo FocusedTreeItem() override
    {
        TVirtualStringTree* tree = m_commands.CommandTree();
        TVirtualNode* node = tree ? tree->FocusedNode() : nullptr;
        // Points into the node itself, so the result is good only as long as that node stays in
        // its tree.
        return node ? &node->Data : nullptr;
    }
    void RefreshIndications() override { m_commands.RefreshIndications(); }
    void SetRefreshTimer(bool On) override { m_commands.setTimer(On); }
    bool ShowClosedByDefault() override
    {
        return m_commands.m_host.Services().Config().ShowClosedIndication == QLatin1String("1");
    }
    bool CumulativeView() override { return m_commands.m_host.CumulativeView(); }

private:
    TReviewCommands& m_commands;
};

// The order matters: the pane takes a reference to m_notesHost and so is created after it, and the
// menu command is connected once the pane is there to be shown.
TReviewCommands::TReviewCommands(TReviewCommandsHost& Host, QObject* Parent) : QObject(Parent), m_host(Host)
{
    setObjectName(QStringLiteral("ReviewCommands"));
    m_notesHost = std::make_unique<TNotesHost>(*this);
    m_pane = new TFrmFlowNotesTasks(reviewCommandsContext(m_host.Services()), *m_notesHost,
                                    m_host.Services().MessageOwner());
    m_pane->hide();
    createToolStrip();
    connect(m_host.Services().Commands().Add(this, QStringLiteral("Collaboration.NotesAndTasks"),
                                             QStringLiteral("NotesAndTasks1"), QStringLiteral("Notes &and Tasks")),
            &QAction::triggered, this, &TReviewCommands::miNotesClick);
    // The window shows the notes and tasks of an item of the application shown: it forgets the
    // item before that application goes.
    connect(&m_host.Services().Hub(), &TDocumentHub::aboutToReplace, this, [this] {
        // The pane is checked first because it belongs to a parent widget and may have been
        // deleted before this object.
        if (m_pane && m_pane->ItemNodeInfo) m_pane->ForgetItem(m_pane->ItemNodeInfo);
    });
}

void TReviewCommands::HideTabMenuItemsByRights(QMenu* Menu)
{
    // The tab menu shows its review items afresh each time it opens; the user's rights then take
    // away what they do not allow, as they do everywhere else.
    if (!Menu || serviceAddress().isEmpty()) return;
    const auto hide = [Menu](const char* name) {
        // A menu without an entry of that name is left as it is; entries are only hidden here,
        // never shown.
        if (auto* a = Menu->findChild<QAction*>(QString::fromLatin1(name))) a->setVisible(false);
    };
    // Notes and tasks stay for readers, while setting a status needs the full right. With "1" for
    // all three rights, Notes1 and Tasks1 remain and SetReviewStatus1 is hidden.
    if (reviewCommandsUserRight(&TUserPrivilege::reviewNote) == QLatin1String("0")) hide("Notes1");
    if (reviewCommandsUserRight(&TUserPrivilege::createTask) == QLatin1String("0")) hide("Tasks1");
    if (reviewCommandsUserRight(&TUserPrivilege::reviewStatus) != QLatin1String("2")) hide("SetReviewStatus1");
}

bool TReviewCommands::isNeeSShown() const
{
    // With no document the type is btNone, so the answer is false and callers take the path for
    // applications that are not NeeS.
    const TBackboneType t = reviewCommandsShownType(m_host.Services());
    return t == btNeeSApp || t == btNeeSSubm;
}

// Empty when no document with backbone information is shown, or when the catalog has no address.
// Callers treat an empty address as review being switched off.
QString TReviewCommands::serviceAddress() const
{
    const std::shared_ptr<TOpenedApplication> shown = m_host.Services().ShownDocument();
    return shown && shown->BackboneInfoManager ? m_host.Services().Catalog().HandoffInfo->TesselWebServiceURL
                                               : QString();
}

// Picks one status text by pointer to member. The fallback is used only while the catalog has no
// TesselConst; a text that is present but empty is returned as it is.
QString TReviewCommands::statusName(QString TTesselConst::*Name, const char* Fallback) const
{
    const TTesselConst* names = m_host.Services().Catalog().TesselConst;
    return names ? names->*Name : QString::fromLatin1(Fallback);
}

PItemNodeInfo TReviewCommands::activeRecord() const { return m_host.ActiveTabRecord(); }

void TReviewCommands::RefreshIndications()
{
    // The repaint comes before the checks below, so the trees redraw what their records already
    // hold even when no user is logged in or no jobs can run.
    for (TVirtualStringTree* tree : m_host.Trees())
        if (tree) tree->viewport()->update();
    TReviewIndicationJobs* jobs = m_host.IndicationJobs();
    const std::shared_ptr<TOpenedApplication> shown = m_host.Services().ShownDocument();
    const TBackboneType type = reviewCommandsShownType(m_host.Services());
    if (!TesselGlobalInstance || !TesselGlobalInstance->GlobalUser || !jobs || !shown || type == btNone) return;
    TTesselGlobal& s = *TesselGlobalInstance;
    using H = TReviewCommandsHost;
    // Each tree is paired with its own session list, and the pairs must stay matched: the status
    // report later reads the list of the tree it chose. A NeeS application has a single pair, the
    // other types have five.
    if (type == btNeeSApp || type == btNeeSSubm)
        jobs->UpdateTrees(*shown, {{m_host.Tree(H::rtNeeS), &s.ReviewStatusItems}});
    else if (type == btApplication || type == btSubmission)
        jobs->UpdateTrees(*shown,
                          {{m_host.Tree(H::rtToc), &s.ReviewStatusItems},
                           {m_host.Tree(H::rtSequences), &s.ReviewStatusItemsSeqV},
                           {m_host.Tree(H::rtActivities), &s.ReviewStatusItemsRAV},
                           {m_host.Tree(H::rtStudyOutline), &s.ReviewStatusItemsStudy},
                           {m_host.Tree(H::rtStudyCategory), &s.ReviewStatusItemsCate}});
}

// Tells whether a record still belongs to an open tab or to a node of one of the host's trees. It
// walks the nodes one by one, so the cost grows with the size of the trees; tabs are tried first
// because they are few.
bool TReviewCommands::isKnownRecord(const TItemNodeInfo* item)
{
    // Only addresses are compared: the record may already be freed.
    for (const PItemNodeInfo record : m_host.TabRecords())
        if (record == item) return true;
    for (TVirtualStringTree* tree : m_host.Trees()) {
        if (!tree) continue;
        for (TVirtualNode* n = tree->GetFirst(); n; n = TVirtualStringTree::GetNext(n))
            if (&n->Data == item) return true;
    }
    return false;
}

// Makes the pane drop its item once neither a tab nor a tree holds it. Without this the pane would
// keep a pointer to a freed record.
void TReviewCommands::ForgetItemIfGone()
{
    const TItemNodeInfo* item = m_pane ? m_pane->ItemNodeInfo : nullptr;
    if (!item || isKnownRecord(item)) return;
    m_pane->ForgetItem(item);
}

TReviewCommands::~TReviewCommands()
{
    // Set before the worker goes, so that a result still on its way returns at once instead of
    // touching the pane or the strip.
    m_destroying = true;
    delete m_calls;
    // The window asks its host until it goes: it goes first.
    delete m_pane.data();
}

TFrmFlowNotesTasks* TReviewCommands::Pane() const { return m_pane; }

bool TReviewCommands::IsCallRunning() const { return m_callRunning; }

// Ends the running call early, ahead of destruction. Because m_destroying stays set, the closing
// step of a stopped call does not run, and the running mark has to be cleared here.
void TReviewCommands::Shutdown()
{
    m_destroying = true;
    if (m_calls) m_calls->Shutdown();
    m_callRunning = false;
}

// Runs `call` on the worker and afterwards `done` through a posted step. It returns false when a
// call is already running or the worker does not start; `done` is then not run, so the caller must
// not expect a signal. True means only that the work has begun, not that the server accepted
// anything.
bool TReviewCommands::startCall(const QString& busyText, std::function<void(TWorker&)> call, std::function<void()> done)
{
    if (m_callRunning) return false;
    if (!m_calls) {
        m_calls = new TWorker(this);
        m_calls->setObjectName(QStringLiteral("ReviewCommandsWorker"));
    }
    // The call before has handed over its result; the end of its run may still be on its way.
    if (m_calls->IsRunning()) m_calls->Shutdown();
    // Marks the call as running before the worker starts, so a result that comes back quickly
    // finds the mark already set and can clear it.
    showCallRunning(true, busyText);
    const bool started = m_calls->Start([this, call = std::move(call), done = std::move(done)](TWorker& w) {
        call(w);
        // The running mark is cleared before `done`, so `done`, or a slot reached by its signal,
        // may start the next call.
        w.Post([this, done] {
            if (m_destroying) return;
            showCallRunning(false, QString());
            done();
        });
    });
    // Without a start no posted step will come, so the strip and the status text are restored
    // here; otherwise the strip would stay disabled.
    if (!started) showCallRunning(false, QString());
    return started;
}

void TReviewCommands::showCallRunning(bool running, const QString& busyText)
{
    // The mark and the status text are set even when the strip no longer exists; only the steps
    // below need the widget.
    m_callRunning = running;
    m_host.Services().ShowStatusText(running ? busyText : QString());
    if (!tbarFlowingTool) return;
    // The strip as a whole: its buttons keep the states the user's rights gave them.
    tbarFlowingTool->setEnabled(!running);
    if (running)
        tbarFlowingTool->setCursor(Qt::BusyCursor);
    else
        tbarFlowingTool->unsetCursor();
}

void TReviewCommands::setTimer(bool on) { m_host.SetRefreshTimer(on); }

void TReviewCommands::TimerRefreshNotesTimer()
{
    // Stopped first, so no further tick arrives while the pane refreshes. The pane can switch the
    // timer on again through its host.
    setTimer(false);
    if (m_pane) m_pane->TimerRefreshNotesTimer();
}

// Finds the tree that the menu commands act on: the one on the navigation page in front. It
// returns null when no matching page is shown, and the callers then do nothing. For a NeeS
// application only the NeeS page counts.
TVirtualStringTree* TReviewCommands::CommandTree() const
{
    using H = TReviewCommandsHost;
    if (isNeeSShown()) return m_host.IsPageShown(TNavigationPane::pgNeeS) ? m_host.Tree(H::rtNeeS) : nullptr;
    if (m_host.IsPageShown(TNavigationPane::pgTOC)) return m_host.Tree(H::rtToc);
    if (m_host.IsPageShown(TNavigationPane::pgSequences)) return m_host.Tree(H::rtSequences);
    if (m_host.IsPageShown(TNavigationPane::pgFolders)) return m_host.Tree(H::rtFolders);
    if (m_host.IsPageShown(TNavigationPane::pgActivities)) return m_host.Tree(H::rtActivities);
    if (m_host.IsPageShown(TNavigationPane::pgStudies))
        return m_host.Tree(m_host.StudyCategoryInFront() ? H::rtStudyCategory : H::rtStudyOutline);
    return nullptr;
}

void TReviewCommands::showPane(bool notes)
{
    // Signals are blocked during the switch, so the tab change does not set off the pane's own
    // handling on top of the refresh or show that follows.
    m_pane->pcNotesAndTasks->blockSignals(true);
    m_pane->pcNotesAndTasks->setCurrentWidget(notes ? m_pane->tsReviewNotes : m_pane->tsReviewTasks);
    m_pane->pcNotesAndTasks->blockSignals(false);
    if (m_pane->isVisible())
        m_pane->RefreshPane();
    else
        m_pane->show();
    m_pane->raise();
}

// Points the pane at another record. Mode and record are set before showPane, because the refresh
// there works from them.
void TReviewCommands::showItem(PItemNodeInfo record, int mode, bool resetPage)
{
    m_pane->ShowNoteOrTask = TShowWhichType(mode);
    m_pane->ItemNodeInfo = record;
    // The old item's key, handle and page are dropped, so the pane cannot take the new record for
    // the one it showed before. With `resetPage` false the last page number is kept.
    m_pane->AnnotatedObject.reset();
    m_pane->preHandle = 0;
    if (resetPage) m_pane->prePageNum = 0;
    // The two note modes open the notes tab; any other mode opens the tasks tab.
    showPane(mode == swNote || mode == swNoteWithoutDoc);
}

void TReviewCommands::showFocusedItem(int mode, bool resetPage)
{
    TVirtualStringTree* tree = CommandTree();
    TVirtualNode* node = tree ? tree->FocusedNode() : nullptr;
    if (!node) return;
    // The timer is only stopped here, unlike in Notes1Click and Tasks1Click, which start it again
    // for the item of the active tab.
    setTimer(false);
    showItem(&node->Data, mode, resetPage);
}

void TReviewCommands::miNotesClick() { showFocusedItem(swNoteWithoutDoc, true); }

// The page last shown stays: the task list of an item has no pages.
void TReviewCommands::miTasksClick() { showFocusedItem(swTaskWithoutDoc, false); }

void TReviewCommands::Notes1Click(PItemNodeInfo record)
{
    if (!record) return;
    // Stopped while the pane changes its item, so a tick cannot refresh it halfway through, and
    // started afterwards whether or not it ran before.
    setTimer(false);
    showItem(record, record->docType == dtPDF ? swNote : swNoteWithoutDoc, true);
    setTimer(true);
}

void TReviewCommands::Tasks1Click(PItemNodeInfo record)
{
    if (!record) return;
    setTimer(false);
    showItem(record, record->docType == dtPDF ? swTask : swTaskWithoutDoc, true);
    setTimer(true);
}

// Sets the status of a tab's record. False means nothing was sent: a call is running, there is no
// record or login, the right is below "2", or the item has no review key. After true, the outcome
// arrives with reviewStatusSent.
bool TReviewCommands::NotReviewed1Click(PItemNodeInfo record, const QString& status)
{
    if (m_callRunning || !record || !TesselGlobalInstance || !TesselGlobalInstance->IsLoggedIn()) return false;
    // The status right is asked here, whatever the menu showed.
    if (TesselGlobalInstance->GlobalUser->privilege.reviewStatus != QLatin1String("2")) return false;
    std::unique_ptr<TAnnotatedObject> key = GetReviewItemKey(m_host.Services().ShownDocument().get(), record);
    if (!key) return false;
    // The worker speaks through a copy of the session's client: the session may end meanwhile.
    TTesselInterface service = TesselGlobalInstance->TesselInteface;
    const QString userName = TesselGlobalInstance->GlobalUser->userName;
    const TAnnotatedObject item = *key;
    // Menu texts may carry an accelerator mark, which must not reach the server: "Need &Attention"
    // is sent as "Need Attention".
    const QString wanted = QString(status).remove(QLatin1Char('&'));
    // Shared by the worker's part and the closing step; it stays false unless the server reports
    // the update as taken.
    auto sent = std::make_shared<bool>(false);
    return startCall(
        LangText("str.setting.review.status", "Setting the review status..."),
        [service, userName, item, wanted, sent](TWorker&) mutable {
            std::unique_ptr<TReviewStatus> current;
            try {
                current = service.GetReviewStatus(item);
            } catch (const std::exception& e) {
                WriteLog(QStringLiteral("GetReviewStatus failed: ") + QString::fromUtf8(e.what()));
            }
            TReviewStatus s = current ? *current : TReviewStatus();
            if (!current) s.username = userName;
            s.annotatedObject = item;
            s.status = wanted;
            *sent = service.UpdateReviewStatusList({s});
        },
        [this, record, wanted, sent] {
            if (*sent) {
                // The record shows the status unless its tree or tab went meanwhile.
                if (isKnownRecord(record)) record->EditTexts().ReviewStatus = wanted;
                if (m_pane && m_pane->isVisible()) m_pane->RefreshPane();
                RefreshIndications();
                WriteLog(QStringLiteral("Updated review status."));
            }
            emit reviewStatusSent(*sent);
        });
}

// Sets the status of a tree node whose key the caller has already found. Unlike NotReviewed1Click
// it shows a failure in a message, and it calls `Sent` only on success, before the signal. A false
// return means that neither `Sent` nor the signal will follow.
bool TReviewCommands::SendTreeNodeStatus(TVirtualStringTree* Tree, TVirtualNode* Node, const TAnnotatedObject& Key,
                                         const QString& Status, std::function<void()> Sent)
{
    if (m_callRunning || !Tree || !Node || !TesselGlobalInstance) return false;
    TTesselInterface service = TesselGlobalInstance->TesselInteface;
    const QString userName = TesselGlobalInstance->GlobalUser ? TesselGlobalInstance->GlobalUser->userName : QString();
    auto error = std::make_shared<QString>();
    // Becomes null if the tree is destroyed during the call. The node has no such guard and is
    // searched for again below.
    QPointer<TVirtualStringTree> tree(Tree);
    return startCall(
        LangText("str.setting.review.status", "Setting the review status..."),
        [service, userName, Key, Status, error](TWorker&) mutable {
            try {
                std::unique_ptr<TReviewStatus> current = service.GetReviewStatus(Key);
                // A status the server already has keeps its other fields and only gets the new
                // text; a new one is filled with the user and the key.
                if (!current) {
                    current = std::make_unique<TReviewStatus>();
                    current->username = userName;
                    current->annotatedObject = Key;
                }
                current->status = Status;
                if (!service.UpdateReviewStatusList({*current}))
                    *error = QStringLiteral("The review server did not take the status.");
            } catch (const std::exception& e) {
                *error = QString::fromUtf8(e.what());
                // An empty text means success in the closing step, so an exception without a
                // message needs a substitute text.
                if (error->isEmpty()) *error = QStringLiteral("unknown error");
            }
        },
        [this, tree, Node, Status, error, Sent = std::move(Sent)] {
            if (!error->isEmpty()) {
                // The status was not stored: the tree keeps showing what the server has.
                WriteLog(QStringLiteral("SetReviewStatusMenuClick: ") + *error);
                TalveraMessageDlg(*error, QStringLiteral("Talvera Corvane"), mtError, {mbOK});
                emit reviewStatusSent(false);
                return;
            }
            // The node may have been deleted during the call, so its address is compared with the
            // nodes now in the tree before its data is touched.
            bool held = false;
            if (tree)
                for (TVirtualNode* n = tree->GetFirst(); n && !held; n = TVirtualStringTree::GetNext(n))
                    held = n == Node;
            const TTesselConst* c = m_host.Services().Catalog().TesselConst;
            if (held && c) {
                // Only the four known texts change the record. The approval flag moves with them:
                // set for RegulatoryApproved, cleared for the other three. Any other text leaves
                // the record as it was.
                TItemNodeInfo& r = Node->Data;
                // The status as sent: an accelerator's "&" is no part of it.
                if (Status == c->ReviewRtatusNotReviewed || Status == c->ReviewRtatusNeedAttention
                    || Status == c->ReviewRtatusQCPass) {
                    r.EditTexts().ReviewStatus = Status;
                    r.HasRegulatoryApproved = false;
                } else if (Status == c->RegulatoryApproved) {
                    r.EditTexts().ReviewStatus = Status;
                    r.HasRegulatoryApproved = true;
                }
            }
            if (tree) tree->viewport()->update();
            if (Sent) Sent();
            emit reviewStatusSent(true);
        });
}

void TReviewCommands::miSetReviewStatusClick()
{
    TVirtualStringTree* tree = CommandTree();
    TVirtualNode* node = tree ? tree->FocusedNode() : nullptr;
    if (!node) return;
    TFrmEditReviewStatus dlg(reviewCommandsContext(m_host.Services()), m_host.Services().MessageOwner());
    dlg.TreeView = tree;
    dlg.Node = node;
    // Without a key the server could not tell which item is meant, so the dialog is not opened at
    // all.
    dlg.AnnotatedObject = GetReviewItemKey(m_host.Services().ShownDocument().get(), &node->Data);
    if (!dlg.AnnotatedObject) return;
    dlg.exec();
    // The dialog runs its own event loop and the session can end during it, so the login is asked
    // again.
    if (TesselGlobalInstance && TesselGlobalInstance->IsLoggedIn()) RefreshIndications();
    tree->viewport()->update();
}

// Adds the documents at or below the focused node to the user's list, leaving out those already on
// it. True means the call has started; documentListAdded then brings the number added, which is 0
// both when nothing was new and when the call failed.
bool TReviewCommands::miAddToMyDocumentListClick(TVirtualStringTree* tree)
{
    TVirtualNode* focused = tree ? tree->FocusedNode() : nullptr;
    if (m_callRunning || !focused || !TesselGlobalInstance || !TesselGlobalInstance->IsLoggedIn()) return false;
    const TUser* user = TesselGlobalInstance->GlobalUser;
    // Only a user with the status right keeps a document list.
    if (user->privilege.reviewStatus == QLatin1String("0")) return false;
    // The tree is read here; the server is asked on the worker.
    QList<TAnnotatedObject> keys;
    std::vector<TVirtualNode*> leaves;
    CollectLeafNodes(tree, focused, leaves);
    for (TVirtualNode* node : leaves) {
        if (!IsReviewDocumentItem(&node->Data)) continue;
        std::unique_ptr<TAnnotatedObject> key = GetReviewItemKey(m_host.Services().ShownDocument().get(), &node->Data);
        // Items without a key or an object type are passed over and do not count in the number
        // reported.
        if (key && !key->objectType.isEmpty()) keys.append(*key);
    }
    TTesselInterface service = TesselGlobalInstance->TesselInteface;
    const QString userName = user->userName;
    const QString notReviewed = statusName(&TTesselConst::ReviewRtatusNotReviewed, "Not Reviewed");
    auto added = std::make_shared<int>(0);
    return startCall(
        LangText("str.adding.to.document.list", "Adding to My Document List..."),
        [service, userName, notReviewed, keys, added](TWorker& w) mutable {
            QList<TMyReviewStatus> entries;
            try {
                QList<TMyReviewStatus> mine;
                service.GetMyReviewStatusList(mine, userName);
                for (const TAnnotatedObject& key : keys) {
                    // A stop leaves before anything is saved, since the entries go to the server
                    // together after the loop.
                    if (w.StopRequested()) return;
                    bool listed = false;
                    // Each key is compared with the server's list and then with the entries
                    // gathered so far. With B already listed and the keys A, B, A, the first A is
                    // added, B is skipped and the second A is found among the entries: one entry
                    // is saved.
                    for (const TMyReviewStatus& m : mine)
                        listed = listed || m.reviewStatus.annotatedObject.EqualTo(&key);
                    for (const TMyReviewStatus& m : entries)
                        listed = listed || m.reviewStatus.annotatedObject.EqualTo(&key);
                    if (listed) continue;
                    TMyReviewStatus entry;
                    entry.userName = userName;
                    if (std::unique_ptr<TReviewStatus> current = service.GetReviewStatus(key)) {
                        entry.reviewStatus = *current;
                    } else {
                        entry.reviewStatus.username = userName;
                        entry.reviewStatus.status = notReviewed;
                    }
                    // Set in both cases, so the entry carries the key read from the tree even when
                    // the status came from the server.
                    entry.reviewStatus.annotatedObject = key;
                    entries.append(entry);
                }
                if (!entries.isEmpty()) service.SaveOrUpdateMyReviewStatusList(entries);
            } catch (const std::exception& e) {
                WriteLog(QStringLiteral("Add nodes to My Document List error, message: ")
                         + QString::fromUtf8(e.what()));
                return;
            }
            *added = int(entries.size());
        },
        [this, added] { emit documentListAdded(*added); });
}

// ---- The review tool strip ----

void TReviewCommands::createToolStrip()
{
    tbarFlowingTool = new QFrame(m_host.Services().MessageOwner());
    tbarFlowingTool->setObjectName(QStringLiteral("tbarFlowingTool"));
    auto* layout = new QVBoxLayout(tbarFlowingTool);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    // Builds one button and adds it to the layout, so the order of the calls below is the order on
    // the strip. The hint serves as text and tooltip, and the picture name selects the icon
    // resource.
    const auto button = [&](const char* name, const char* hint, const char* picture, void (TReviewCommands::*click)()) {
        auto* b = new QToolButton(tbarFlowingTool);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromLatin1(hint));
        b->setToolTip(QString::fromLatin1(hint));
        b->setIcon(QIcon(QStringLiteral(":/reviewstrip/%1.svg").arg(QLatin1String(picture))));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setAutoRaise(true);
        layout->addWidget(b);
        connect(b, &QToolButton::clicked, this, click);
        return b;
    };
    tbtnSetRevStatusSubmReady = button("tbtnSetRevStatusSubmReady", "Mark as Q.C. Pass", "qcpass",
                                       &TReviewCommands::tbtnSetRevStatusSubmReadyClick);
    tbtnSetRevStatusNeedFix = button("tbtnSetRevStatusNeedFix", "Mark as Need Attention", "needattention",
                                     &TReviewCommands::tbtnSetRevStatusNeedFixClick);
    tbtnViewNotes = button("tbtnViewNotes", "Notes", "notes", &TReviewCommands::tbtnViewNotesClick);
    tbtnAddNoteDocLV =
        button("tbtnAddNoteDocLV", "Add Note to Document", "addnotedocument", &TReviewCommands::tbtnAddNoteDocLVClick);
    tbtnAddNotePLV =
        button("tbtnAddNotePLV", "Add Note to the page", "addnotepage", &TReviewCommands::tbtnAddNotePLVClick);
    tbtnViewTasks = button("tbtnViewTasks", "Tasks", "tasks", &TReviewCommands::tbtnViewTasksClick);
    tbntAddTaskDocLV =
        button("tbntAddTaskDocLV", "Add Task to Document", "addtaskdocument", &TReviewCommands::tbntAddTaskDocLVClick);
    tbtnAddTaskPLV =
        button("tbtnAddTaskPLV", "Add Task to the page", "addtaskpage", &TReviewCommands::tbtnAddTaskPLVClick);
    m_host.PlaceToolStrip(tbarFlowingTool);
    // Hidden after it has been placed; ShowNotesTasksDock shows it once there is a document and a
    // service address.
    tbarFlowingTool->hide();
}

void TReviewCommands::ActiveTabChanged()
{
    // Done before the record check, so the pane lets go of a closed tab's record even when no tab
    // is left.
    ForgetItemIfGone();
    const PItemNodeInfo record = activeRecord();
    if (!record) return;
    // The documents the panel shows for; other items hide the panel with the strip.
    if (record->NodeType == ntLeaf || record->NodeType == ntSTFLeaf
        || (record->NodeType == ntPhysicsFile && isNeeSShown()))
        ShowNotesTasksDock(record);
}

void TReviewCommands::ShowNotesTasksDock(PItemNodeInfo record)
{
    if (!record || !tbarFlowingTool) return;
    if (serviceAddress().isEmpty()) {
        tbarFlowingTool->hide();
        return;
    }
    if (QWidget* panel = tbarFlowingTool->parentWidget(); panel && panel->isHidden()) panel->show();
    tbarFlowingTool->show();
    // Page buttons make sense only for PDF documents. This must come before ApplyUserRights, or it
    // would show again the buttons that the rights have just hidden.
    SetPageNoteTaskButtonsVisible(record->docType == dtPDF);
    // The rights take away again what the user may not use (they never show anything); without
    // any review right the strip goes too.
    if (!m_host.ApplyUserRights(m_pane)) tbarFlowingTool->hide();
}

void TReviewCommands::SetPageNoteTaskButtonsVisible(bool value)
{
    tbtnAddNotePLV->setVisible(value);
    tbtnAddTaskPLV->setVisible(value);
}

void TReviewCommands::tbtnSetRevStatusSubmReadyClick()
{
    // The record may be null when no tab is active; NotReviewed1Click refuses it, so the click has
    // no effect.
    NotReviewed1Click(activeRecord(), statusName(&TTesselConst::ReviewRtatusQCPass, "Q.C. Pass"));
}

void TReviewCommands::tbtnSetRevStatusNeedFixClick()
{
    NotReviewed1Click(activeRecord(), statusName(&TTesselConst::ReviewRtatusNeedAttention, "Need Attention"));
}

void TReviewCommands::tbtnViewNotesClick()
{
    // Viewing is open to "1" and "2" alike; the buttons that add something ask for "2".
    if (reviewCommandsUserRight(&TUserPrivilege::reviewNote) == QLatin1String("0")) return;
    Notes1Click(activeRecord());
}

void TReviewCommands::tbtnViewTasksClick()
{
    if (reviewCommandsUserRight(&TUserPrivilege::createTask) == QLatin1String("0")) return;
    Tasks1Click(activeRecord());
}

void TReviewCommands::tbtnAddNoteDocLVClick()
{
    const PItemNodeInfo record = activeRecord();
    // Only a user with the full note right writes notes, whatever the strip showed.
    if (!record || reviewCommandsUserRight(&TUserPrivilege::reviewNote) != QLatin1String("2")) return;
    // The pane is first pointed at the record, then the new note is begun, and only then is its
    // level chosen, because the choice belongs to the note being edited.
    Notes1Click(record);
    m_pane->tbtnNewClick();
    if (m_pane->IsOperating()) m_pane->rbDocLV->setChecked(true);
}

void TReviewCommands::tbtnAddNotePLVClick()
{
    const PItemNodeInfo record = activeRecord();
    if (!record || reviewCommandsUserRight(&TUserPrivilege::reviewNote) != QLatin1String("2")) return;
    Notes1Click(record);
    // The current page is handed over before the new note begins. The page level is then chosen
    // only if editing has started and the pane offers it.
    m_pane->isDocOrPage = m_host.CurrentPage();
    m_pane->tbtnNewClick();
    if (m_pane->IsOperating() && m_pane->rbPageLV->isEnabled()) m_pane->rbPageLV->setChecked(true);
}

void TReviewCommands::tbtnAddTaskPLVClick()
{
    const PItemNodeInfo record = activeRecord();
    if (!record || reviewCommandsUserRight(&TUserPrivilege::createTask) != QLatin1String("2")) return;
    Tasks1Click(record);
    m_pane->tbtnAddTaskClick();
}

void TReviewCommands::tbntAddTaskDocLVClick()
{
    const PItemNodeInfo record = activeRecord();
    if (!record || reviewCommandsUserRight(&TUserPrivilege::createTask) != QLatin1String("2")) return;
    Tasks1Click(record);
    // Set before the task is begun, since tbtnAddTaskClick is what follows up on it; the page
    // button leaves the flag alone.
    m_pane->AddToDocLVAuto = true;
    m_pane->tbtnAddTaskClick();
}

// ---- The review status report ----

TVirtualStringTree* TReviewCommands::ReportTree() const
{
    // Has to agree with the list picked in reviewCommandsReportItems: the NeeS tree goes with
    // ReviewStatusItems, the sequences tree with ReviewStatusItemsSeqV.
    return m_host.Tree(isNeeSShown() ? TReviewCommandsHost::rtNeeS : TReviewCommandsHost::rtSequences);
}

namespace {

// The items of the session's list of the report's tree, as the report lists them.
QList<TReviewStatusReportItem> reviewCommandsReportItems(bool neeS)
{
    QList<TReviewStatusReportItem> out;
    if (!TesselGlobalInstance) return out;
    const TReviewStatusItemList& list =
        neeS ? TesselGlobalInstance->ReviewStatusItems : TesselGlobalInstance->ReviewStatusItemsSeqV;
    for (int i = 0; i < list.Count(); ++i) {
        const TReviewStatusItem* item = list.Item(i);
        TReviewStatusReportItem r;
        r.Key = item->AnnotatedObject;
        r.SectionTitle = item->SectionTitle;
        r.LeafTitle = item->LeafTitle;
        r.UserName = item->userName;
        // Read from the tree record at the time of the call, so a status set since the list was
        // filled is included; an item without a record gets an empty status.
        r.Status = item->ItemNodeInfo ? item->ItemNodeInfo->Texts().ReviewStatus : QString();
        r.UnderCurrentView = item->UnderCurrentView;
        out << r;
    }
    return out;
}

} // namespace

// Hands the report's items to `Ready`, either before returning or later from the event loop, so
// callers must cope with both. If this object is destroyed while waiting, the waiter goes with it
// and `Ready` is not called.
void TReviewCommands::StatusReportItems(std::function<void(const QList<TReviewStatusReportItem>&)> Ready)
{
    if (!TesselGlobalInstance) return Ready({});
    TTesselGlobal& s = *TesselGlobalInstance;
    const bool neeS = isNeeSShown();
    TVirtualStringTree* tree = ReportTree();
    TReviewStatusItemList& list = neeS ? s.ReviewStatusItems : s.ReviewStatusItemsSeqV;
    m_host.ExpandSequences(tree);
    const std::shared_ptr<TOpenedApplication> shown = m_host.Services().ShownDocument();
    TReviewIndicationJobs* jobs = m_host.IndicationJobs();
    // Without a user, jobs or a document nothing can be fetched, so the report gets what the
    // session list already holds.
    if (!s.GlobalUser || !jobs || !shown) return Ready(reviewCommandsReportItems(neeS));
    jobs->UpdateTrees(*shown, {{tree, &list}});
    // With no job running there may be no signal to wait for, and waiting would only hold the
    // report back until the timeout.
    if (jobs->Running() == 0) return Ready(reviewCommandsReportItems(neeS));
    // The indications come through the event loop; the items are handed over once all have
    // come, or after ten seconds with what there is.
    auto* waiter = new QObject(this);
    // Signal and timer hold separate copies of `deliver`, so the flag is shared between them. It
    // is needed because deleteLater removes the waiter only later, and a second trigger could
    // still arrive before that.
    auto delivered = std::make_shared<bool>(false);
    auto deliver = [waiter, delivered, neeS, Ready = std::move(Ready)] {
        if (*delivered) return;
        *delivered = true;
        waiter->deleteLater();
        Ready(reviewCommandsReportItems(neeS));
    };
    connect(jobs, &TReviewIndicationJobs::indicationsApplied, waiter, [jobs, deliver] {
        // The signal can come while other jobs are still running; with two left over, only the one
        // that brings the count to 0 delivers.
        if (jobs->Running() == 0) deliver();
    });
    // The waiter is the timer's context, so once it is deleted after an early delivery the timeout
    // no longer fires.
    QTimer::singleShot(10000, waiter, deliver);
}
