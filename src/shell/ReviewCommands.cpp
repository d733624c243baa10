/*
 * Connects the review commands of the trees, the document tabs and the review tool strip to one
 * notes and tasks pane and to the review service. A command finds its item either as the focused
 * node of the tree on the shown page or as the record of the active tab, checks the user's rights,
 * then hands the record to the pane or writes a status. The pane keeps a bare pointer to that
 * record, so tree and tab changes trigger a check that the record still exists. The session, the
 * service and the status lists are shared through TesselGlobalInstance, and the kind of open
 * folder decides which trees take part.
 */
#include "shell/ReviewCommands.h"

#include "documents/DocumentTabs.h"
#include "common/ProgramLog.h"
#include "foundation/Timer.h"
#include "parsing/ParseModule.h"
#include "review/User.h"
#include "review/widgets/EditReviewStatus.h"
#include "review/widgets/FlowNotesAndTasks.h"
#include "review/widgets/ReviewItemKey.h"
#include "shell/ReviewSession.h"
#include "shell/ReviewThreads.h"
#include "shell/UMain.h"
#include "trees/ActivityView.h"
#include "trees/NavigationPane.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include <QFrame>
#include <QMenu>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

// The service pointer is taken once, when the context is built, while the user and the name lists
// are functions that look at the session again on each call. A login after the pane was made
// therefore still reaches it.
TReviewContext sessionContext()
{
    TReviewContext c;
    c.Service = TesselGlobalInstance ? &TesselGlobalInstance->TesselInteface : nullptr;
    c.User = []() -> const TUser* { return TesselGlobalInstance ? TesselGlobalInstance->GlobalUser : nullptr; };
    c.UserNames = [] {
        return TesselGlobalInstance && TesselGlobalInstance->UserNameItems ? *TesselGlobalInstance->UserNameItems
                                                                           : QList<TUserNameItem>();
    };
    c.TaskUserNames = [] {
        TTesselInterface& service = TesselGlobalInstance->TesselInteface;
        const QString servlet =
            DmParse && DmParse->Current().BackboneInfoManager ? DmParse->HandoffInfo->UserServiceServlet : QString();
        if (!servlet.isEmpty()) return service.GetAllReviewTaskUserNames(servlet).value_or(QList<TUserNameItem>());
        return service.GetAllReviewTaskUserNames();
    };
    return c;
}

// The user's right of one kind: "0" without a user.
QString userRight(QString TUserPrivilege::*right)
{
    // Rights are strings compared as text. In this code "0" refuses a command and "2" is needed to
    // write, so a reviewNote of "1" opens the notes but does not start a new one.
    const TUser* user = TesselGlobalInstance ? TesselGlobalInstance->GlobalUser : nullptr;
    return user ? user->privilege.*right : QStringLiteral("0");
}

// With no folder open the kind falls back to btNone, so the answer is false and callers take the
// path of the ordinary trees.
bool isNeeSShown()
{
    const TBackboneType t = DmParse && DmParse->Current().BackboneInfoManager
        ? DmParse->Current().BackboneInfoManager->BackboneType
        : btNone;
    return t == btNeeSApp || t == btNeeSSubm;
}

} // namespace

// The pane is built from a host of callbacks, so it asks the window for the page, tab and tree at
// the moment it needs them. The pane must exist before the timer and the strip are connected,
// since their handlers use it.
TReviewCommands::TReviewCommands(TFrmMain& window) : QObject(&window), m_window(window)
{
    setObjectName(QStringLiteral("ReviewCommands"));
    TNotesTasksHost host;
    host.CurrentPage = [this] { return m_window.Documents().Count() > 0 ? m_window.Documents().GetCurrentPageNum() : 0; };
    host.ActiveTabRecord = [this]() -> PItemNodeInfo {
        const TDocumentTabs& tabs = m_window.Documents();
        const int tab = tabs.CurrentIndex();
        return tab >= 0 && tab < tabs.Entries().size() ? tabs.Entries()[tab] : nullptr;
    };
    // The address of the active record serves as the handle, and 0 means no tab. The function is
    // copied into the capture because the host itself is moved into the pane below.
    host.ActiveTabHandle = [get = host.ActiveTabRecord] { return quintptr(get()); };
    host.FocusedTreeItem = [this]() -> PItemNodeInfo {
        TVirtualStringTree* tree = CommandTree();
        TVirtualNode* node = tree ? tree->FocusedNode() : nullptr;
        // This points into the node itself, so it is valid only as long as the node lives;
        // ForgetItemIfGone relies on the same fact.
        return node ? &node->Data : nullptr;
    };
    host.SetRefreshTimer = [this](bool on) { setTimer(on); };
    host.RefreshIndications = [this] { RefreshIndications(); };
    host.ShowClosedByDefault = [this] { return m_window.ConfigItem.ShowClosedIndication == QLatin1String("1"); };
    host.CumulativeView = [this] { return m_window.TOCViewType != vtCurrentView; };
    m_pane = new TFrmFlowNotesTasks(sessionContext(), std::move(host), &m_window);
    m_pane->hide();
    // The window lets go of its item as soon as the item's node or tab is gone.
    for (TVirtualStringTree* tree : m_window.Navigation().Trees()) {
        if (!tree) continue;
        connect(tree->Model(), &QAbstractItemModel::rowsRemoved, this, [this] { ForgetItemIfGone(); });
        connect(tree->Model(), &QAbstractItemModel::modelReset, this, [this] { ForgetItemIfGone(); });
    }
    connect(&m_window.Documents(), &TDocumentTabs::activeTabChanged, this, [this] { ForgetItemIfGone(); });
    connect(m_window.TimerRefreshNotes, &TTimer::OnTimer, this, [this] {
        // The timer is switched off before the pane handles the tick, so each start gives one
        // refresh and the next one needs setTimer(true).
        m_window.TimerRefreshNotes->SetEnabled(false);
        m_pane->TimerRefreshNotesTimer();
    });
    createToolStrip();
    // The tab menu shows its review items afresh each time it opens; the user's rights then take
    // away what they do not allow, as they do everywhere else.
    connect(m_window.Documents().TabMenu(), &QMenu::aboutToShow, this, [this] {
        if (!DmParse || !DmParse->Current().BackboneInfoManager || DmParse->HandoffInfo->TesselWebServiceURL.isEmpty())
            return;
        QMenu* menu = m_window.Documents().TabMenu();
        // Entries are only hidden here, never shown, so this can narrow what the menu offers but
        // not widen it. An action that is not found by name is skipped.
        const auto hide = [menu](const char* name) {
            if (auto* a = menu->findChild<QAction*>(QString::fromLatin1(name))) a->setVisible(false);
        };
        if (userRight(&TUserPrivilege::reviewNote) == QLatin1String("0")) hide("Notes1");
        if (userRight(&TUserPrivilege::createTask) == QLatin1String("0")) hide("Tasks1");
        if (userRight(&TUserPrivilege::reviewStatus) != QLatin1String("2")) hide("SetReviewStatus1");
    });
}

PItemNodeInfo TReviewCommands::activeRecord() const
{
    // Without a current tab the index is negative, and the range check turns that into null, which
    // the callers treat as nothing to do.
    const TDocumentTabs& tabs = m_window.Documents();
    const int tab = tabs.CurrentIndex();
    return tab >= 0 && tab < tabs.Entries().size() ? tabs.Entries()[tab] : nullptr;
}

// The trees are repainted in any case, which shows texts already changed in the records. Fetching
// statuses anew needs a user, the job runner and an open folder, and goes through ReviewJobs.
void TReviewCommands::RefreshIndications()
{
    for (TVirtualStringTree* tree : m_window.Navigation().Trees())
        if (tree) tree->viewport()->update();
    if (!TesselGlobalInstance || !TesselGlobalInstance->GlobalUser || !m_window.ReviewJobs || !DmParse
        || !DmParse->Current().BackboneInfoManager)
        return;
    TTesselGlobal& s = *TesselGlobalInstance;
    TNavigationPane& nav = m_window.Navigation();
    const TBackboneType type = DmParse->Current().BackboneInfoManager->BackboneType;
    // Each tree is paired with its own status list, and the pairs must stay matched. A NeeS folder
    // has one tree, which shares ReviewStatusItems with the contents tree of the other kinds; a
    // folder of yet another kind updates nothing.
    if (type == btNeeSApp || type == btNeeSSubm)
        m_window.ReviewJobs->UpdateTrees({{nav.NeeSTree(), &s.ReviewStatusItems}});
    else if (type == btApplication || type == btSubmission)
        m_window.ReviewJobs->UpdateTrees(
            {{nav.TocTree(), &s.ReviewStatusItems},
             {nav.SequenceTree(), &s.ReviewStatusItemsSeqV},
             {m_window.ActivityControl ? m_window.ActivityControl->GetAVTreeInOpened() : nullptr,
              &s.ReviewStatusItemsRAV},
             {nav.StudyOutlineTree(), &s.ReviewStatusItemsStudy},
             {nav.StudyCategoryTree(), &s.ReviewStatusItemsCate}});
}

void TReviewCommands::ForgetItemIfGone()
{
    const TItemNodeInfo* item = m_pane ? m_pane->ItemNodeInfo : nullptr;
    if (!item) return;
    // Only addresses are compared: the record may already be freed.
    for (const PItemNodeInfo record : m_window.Documents().Entries())
        if (record == item) return;
    // A record is stored inside its node, so an equal address means the node is still there. The
    // walk covers each tree in full, which is why the shorter list of tabs is searched first.
    for (TVirtualStringTree* tree : m_window.Navigation().Trees()) {
        if (!tree) continue;
        for (TVirtualNode* n = tree->GetFirst(); n; n = TVirtualStringTree::GetNext(n))
            if (&n->Data == item) return;
    }
    // Reached only when neither a tab nor a tree holds the record; the pointer is passed on for
    // its address.
    m_pane->ForgetItem(item);
}

void TReviewCommands::setTimer(bool on)
{
    if (m_window.TimerRefreshNotes) m_window.TimerRefreshNotes->SetEnabled(on);
}

// Gives the tree that the menu commands act on, judged by the navigation page in view. A NeeS
// folder has commands only on its own page. Null means that no such page is shown, and the callers
// then do nothing.
TVirtualStringTree* TReviewCommands::CommandTree() const
{
    TNavigationPane& nav = m_window.Navigation();
    if (isNeeSShown()) return nav.IsPageShown(TNavigationPane::pgNeeS) ? nav.NeeSTree() : nullptr;
    if (nav.IsPageShown(TNavigationPane::pgTOC)) return nav.TocTree();
    if (nav.IsPageShown(TNavigationPane::pgSequences)) return nav.SequenceTree();
    if (nav.IsPageShown(TNavigationPane::pgFolders)) return nav.FolderTree();
    if (nav.IsPageShown(TNavigationPane::pgActivities) && m_window.ActivityControl)
        return m_window.ActivityControl->GetAVTreeInOpened();
    if (nav.IsPageShown(TNavigationPane::pgStudies))
        return m_window.whoIsOnTop == wiCategory ? nav.StudyCategoryTree() : nav.StudyOutlineTree();
    return nullptr;
}

void TReviewCommands::showPane(bool notes)
{
    // The tab is switched with signals blocked, so the change itself sets off no handler; a pane
    // already visible is refreshed explicitly below instead.
    m_pane->pcNotesAndTasks->blockSignals(true);
    m_pane->pcNotesAndTasks->setCurrentWidget(notes ? m_pane->tsReviewNotes : m_pane->tsReviewTasks);
    m_pane->pcNotesAndTasks->blockSignals(false);
    if (m_pane->isVisible())
        m_pane->RefreshPane();
    else
        m_pane->show();
    m_pane->raise();
}

// Everything about the item is set before showPane, which may refresh the pane at once. The key
// and the remembered handle of the previous item are cleared so that they cannot be taken for the
// new one. The remembered page is cleared only when resetPage asks for it.
void TReviewCommands::showItem(PItemNodeInfo record, int mode, bool resetPage)
{
    m_pane->ShowNoteOrTask = TShowWhichType(mode);
    m_pane->ItemNodeInfo = record;
    m_pane->AnnotatedObject.reset();
    m_pane->preHandle = 0;
    if (resetPage) m_pane->prePageNum = 0;
    showPane(mode == swNote || mode == swNoteWithoutDoc);
}

void TReviewCommands::miNotesClick()
{
    TVirtualStringTree* tree = CommandTree();
    TVirtualNode* node = tree ? tree->FocusedNode() : nullptr;
    if (!node) return;
    // The timer is stopped and not started again here, unlike in Notes1Click, where the item comes
    // from a tab.
    setTimer(false);
    // The record is told its node and tree before the pane receives it, as the pane is given
    // nothing but the record.
    node->Data.BelongToNode = node;
    node->Data.BelongTovstTree = tree;
    showItem(&node->Data, swNoteWithoutDoc, true);
}

void TReviewCommands::miTasksClick()
{
    TVirtualStringTree* tree = CommandTree();
    TVirtualNode* node = tree ? tree->FocusedNode() : nullptr;
    if (!node) return;
    setTimer(false);
    node->Data.BelongToNode = node;
    node->Data.BelongTovstTree = tree;
    // The page last shown stays: the task list of an item has no pages.
    showItem(&node->Data, swTaskWithoutDoc, false);
}

void TReviewCommands::Notes1Click(PItemNodeInfo record)
{
    if (!record) return;
    setTimer(false);
    // Both modes lead showPane to the notes page; the one with a document is kept for PDF records.
    // The timer is off while the item changes, so no tick falls between the old item and the new
    // one.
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

// Writes one status for the record and returns true only after the service has accepted it. A null
// record, a missing login, a right other than "2" or a record without a review key gives false
// before anything is sent.
bool TReviewCommands::NotReviewed1Click(PItemNodeInfo record, const QString& status)
{
    if (!record || !TesselGlobalInstance || !TesselGlobalInstance->IsLoggedIn()) return false;
    // The status right is asked here, whatever the menu showed.
    if (TesselGlobalInstance->GlobalUser->privilege.reviewStatus != QLatin1String("2")) return false;
    std::unique_ptr<TAnnotatedObject> key = GetReviewItemKey(record);
    if (!key) return false;
    TTesselInterface& service = TesselGlobalInstance->TesselInteface;
    std::unique_ptr<TReviewStatus> current;
    try {
        current = service.GetReviewStatus(*key);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("GetReviewStatus failed: ") + QString::fromUtf8(e.what()));
    }
    // A status the service already holds is changed in place and keeps its user name. When there
    // is none, or reading it failed, a new one is started under the current user's name.
    TReviewStatus s = current ? *current : TReviewStatus();
    if (!current) s.username = TesselGlobalInstance->GlobalUser->userName;
    s.annotatedObject = *key;
    // The text may come from a menu caption, where "&" marks the shortcut letter: "&Need
    // Attention" is stored as "Need Attention".
    s.status = QString(status).remove(QLatin1Char('&'));
    if (!service.UpdateReviewStatusList({s})) return false;
    // The record in memory follows only after the service took the change, so a refused update
    // leaves the old text on screen.
    record->EditTexts().ReviewStatus = s.status;
    if (m_pane && m_pane->isVisible()) m_pane->RefreshPane();
    RefreshIndications();
    WriteLog(QStringLiteral("Updated review status."));
    return true;
}

void TReviewCommands::miSetReviewStatusClick()
{
    TVirtualStringTree* tree = CommandTree();
    TVirtualNode* node = tree ? tree->FocusedNode() : nullptr;
    if (!node) return;
    node->Data.BelongToNode = node;
    node->Data.BelongTovstTree = tree;
    TFrmEditReviewStatus dlg(sessionContext(), &m_window);
    dlg.TreeView = tree;
    dlg.Node = node;
    // The dialog gets its tree, node and key before it runs. An item without a review key ends the
    // command here, with no dialog shown.
    dlg.AnnotatedObject = GetReviewItemKey(&node->Data);
    if (!dlg.AnnotatedObject) return;
    dlg.exec();
    if (TesselGlobalInstance && TesselGlobalInstance->IsLoggedIn()) RefreshIndications();
    tree->viewport()->update();
}

// Adds the documents under the focused node to the user's own list and returns how many entries
// were sent. Zero covers no focus, no login, no right, nothing new and a service error alike. The
// entries are gathered first and saved in one call, so an error while gathering saves nothing.
int TReviewCommands::miAddToMyDocumentListClick(TVirtualStringTree* tree)
{
    TVirtualNode* focused = tree ? tree->FocusedNode() : nullptr;
    if (!focused || !TesselGlobalInstance || !TesselGlobalInstance->IsLoggedIn()) return 0;
    const TUser* user = TesselGlobalInstance->GlobalUser;
    // Only a user with the status right keeps a document list.
    if (user->privilege.reviewStatus == QLatin1String("0")) return 0;
    TTesselInterface& service = TesselGlobalInstance->TesselInteface;
    QList<TMyReviewStatus> added;
    try {
        QList<TMyReviewStatus> mine;
        service.GetMyReviewStatusList(mine, user->userName);
        std::vector<TVirtualNode*> leaves;
        CollectLeafNodes(tree, focused, leaves);
        for (TVirtualNode* node : leaves) {
            if (!IsReviewDocumentItem(&node->Data)) continue;
            node->Data.BelongToNode = node;
            node->Data.BelongTovstTree = tree;
            std::unique_ptr<TAnnotatedObject> key = GetReviewItemKey(&node->Data);
            if (!key || key->objectType.isEmpty()) continue;
            bool listed = false;
            // Comparing with both lists keeps duplicates out, whether saved earlier or found twice
            // in this run. With five documents, one already listed and two others sharing a key,
            // three entries are added.
            for (const TMyReviewStatus& m : mine) listed = listed || m.reviewStatus.annotatedObject.EqualTo(key.get());
            for (const TMyReviewStatus& m : added) listed = listed || m.reviewStatus.annotatedObject.EqualTo(key.get());
            if (listed) continue;
            TMyReviewStatus entry;
            entry.userName = user->userName;
            if (std::unique_ptr<TReviewStatus> current = service.GetReviewStatus(*key)) {
                entry.reviewStatus = *current;
            } else {
                entry.reviewStatus.username = user->userName;
                entry.reviewStatus.status = DmParse && DmParse->TesselConst ? DmParse->TesselConst->ReviewRtatusNotReviewed
                                                                            : QStringLiteral("Not Reviewed");
            }
            // Set after the status is copied, so the entry carries the key built from this node,
            // which is also the one later leaves are compared with.
            entry.reviewStatus.annotatedObject = *key;
            added.append(entry);
        }
        if (!added.isEmpty()) service.SaveOrUpdateMyReviewStatusList(added);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Add nodes to My Document List error, message: ") + QString::fromUtf8(e.what()));
        return 0;
    }
    return int(added.size());
}

// ---- The review tool strip ----

void TReviewCommands::createToolStrip()
{
    auto* panel = m_window.findChild<QFrame*>(QStringLiteral("pnDockNotesTasks"));
    // Without the dock panel the strip becomes a child of the main window, so it always has an
    // owner that frees it.
    tbarFlowingTool = new QFrame(panel ? panel : static_cast<QWidget*>(&m_window));
    tbarFlowingTool->setObjectName(QStringLiteral("tbarFlowingTool"));
    auto* layout = new QVBoxLayout(tbarFlowingTool);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    QStyle* st = tbarFlowingTool->style();
    // One helper makes all the strip's buttons, so they share look and wiring. The order of the
    // calls below is their order from top to bottom.
    const auto button = [&](const char* name, const char* hint, QStyle::StandardPixmap icon, void (TReviewCommands::*click)()) {
        auto* b = new QToolButton(tbarFlowingTool);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromLatin1(hint));
        b->setToolTip(QString::fromLatin1(hint));
        b->setIcon(st->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setAutoRaise(true);
        layout->addWidget(b);
        connect(b, &QToolButton::clicked, this, click);
        return b;
    };
    tbtnSetRevStatusSubmReady = button("tbtnSetRevStatusSubmReady", "Mark as Q.C. Pass", QStyle::SP_DialogApplyButton,
                                       &TReviewCommands::tbtnSetRevStatusSubmReadyClick);
    tbtnSetRevStatusNeedFix = button("tbtnSetRevStatusNeedFix", "Mark as Need Attention", QStyle::SP_MessageBoxWarning,
                                     &TReviewCommands::tbtnSetRevStatusNeedFixClick);
    tbtnViewNotes = button("tbtnViewNotes", "Notes", QStyle::SP_FileDialogDetailedView, &TReviewCommands::tbtnViewNotesClick);
    tbtnAddNoteDocLV = button("tbtnAddNoteDocLV", "Add Note to Document", QStyle::SP_FileIcon,
                              &TReviewCommands::tbtnAddNoteDocLVClick);
    tbtnAddNotePLV = button("tbtnAddNotePLV", "Add Note to the page", QStyle::SP_FileDialogContentsView,
                            &TReviewCommands::tbtnAddNotePLVClick);
    tbtnViewTasks = button("tbtnViewTasks", "Tasks", QStyle::SP_FileDialogListView, &TReviewCommands::tbtnViewTasksClick);
    tbntAddTaskDocLV = button("tbntAddTaskDocLV", "Add Task to Document", QStyle::SP_FileDialogNewFolder,
                              &TReviewCommands::tbntAddTaskDocLVClick);
    tbtnAddTaskPLV = button("tbtnAddTaskPLV", "Add Task to the page", QStyle::SP_FileDialogStart,
                            &TReviewCommands::tbtnAddTaskPLVClick);
    if (panel)
        if (auto* box = qobject_cast<QVBoxLayout*>(panel->layout())) box->insertWidget(0, tbarFlowingTool);
    tbarFlowingTool->hide();
    // Connected after the constructor's own handler for this signal, and Qt calls slots in the
    // order of connection. A record that is gone has thus been dropped by the pane before the
    // strip is shown for the new tab.
    connect(&m_window.Documents(), &TDocumentTabs::activeTabChanged, this, [this] {
        const PItemNodeInfo record = activeRecord();
        if (!record) return;
        const TBackboneType type = DmParse && DmParse->Current().BackboneInfoManager
            ? DmParse->Current().BackboneInfoManager->BackboneType
            : btNone;
        // The documents the panel shows for; other items hide the panel with the strip.
        if (record->NodeType == ntLeaf || record->NodeType == ntSTFLeaf
            || (record->NodeType == ntPhysicsFile && (type == btNeeSApp || type == btNeeSSubm)))
            ShowNotesTasksDock(record);
    });
}

// Shows the strip for a record, or hides it when the folder names no review web service. In that
// case the panel around it is left as it is.
void TReviewCommands::ShowNotesTasksDock(PItemNodeInfo record)
{
    if (!record || !tbarFlowingTool) return;
    const QString address =
        DmParse && DmParse->Current().BackboneInfoManager ? DmParse->HandoffInfo->TesselWebServiceURL : QString();
    if (address.isEmpty()) {
        tbarFlowingTool->hide();
        return;
    }
    // isHidden asks about the panel's own state, so a panel that is unseen merely because its
    // window is not yet shown is not shown again.
    if (QWidget* panel = tbarFlowingTool->parentWidget(); panel && panel->isHidden()) panel->show();
    tbarFlowingTool->show();
    // This must come before the rights are applied: making the page buttons visible afterwards
    // would bring back what the rights had removed.
    SetPageNoteTaskButtonsVisible(record->docType == dtPDF);
    // The rights take away again what the user may not use (they never show anything); without
    // any review right the strip goes too.
    if (!TTesselGlobal::GlobalCtrlWithUserPrivilege(TesselGlobalInstance ? TesselGlobalInstance->GlobalUser : nullptr,
                                                    &m_window, m_pane))
        tbarFlowingTool->hide();
}

void TReviewCommands::SetPageNoteTaskButtonsVisible(bool value)
{
    tbtnAddNotePLV->setVisible(value);
    tbtnAddTaskPLV->setVisible(value);
}

void TReviewCommands::tbtnSetRevStatusSubmReadyClick()
{
    // No check is needed here, because NotReviewed1Click refuses a null record and asks for the
    // right itself. The English text stands in when the status constants are not loaded.
    NotReviewed1Click(activeRecord(), DmParse && DmParse->TesselConst ? DmParse->TesselConst->ReviewRtatusQCPass
                                                                      : QStringLiteral("Q.C. Pass"));
}

void TReviewCommands::tbtnSetRevStatusNeedFixClick()
{
    NotReviewed1Click(activeRecord(), DmParse && DmParse->TesselConst ? DmParse->TesselConst->ReviewRtatusNeedAttention
                                                                      : QStringLiteral("Need Attention"));
}

void TReviewCommands::tbtnViewNotesClick()
{
    if (userRight(&TUserPrivilege::reviewNote) == QLatin1String("0")) return;
    Notes1Click(activeRecord());
}

void TReviewCommands::tbtnViewTasksClick()
{
    if (userRight(&TUserPrivilege::createTask) == QLatin1String("0")) return;
    Tasks1Click(activeRecord());
}

void TReviewCommands::tbtnAddNoteDocLVClick()
{
    const PItemNodeInfo record = activeRecord();
    // Only a user with the full note right writes notes, whatever the strip showed.
    if (!record || userRight(&TUserPrivilege::reviewNote) != QLatin1String("2")) return;
    Notes1Click(record);
    // The pane must already hold the record, so Notes1Click comes first. The document level is
    // chosen only if the pane has really begun a note, which IsOperating tells.
    m_pane->tbtnNewClick();
    if (m_pane->IsOperating()) m_pane->rbDocLV->setChecked(true);
}

void TReviewCommands::tbtnAddNotePLVClick()
{
    const PItemNodeInfo record = activeRecord();
    if (!record || userRight(&TUserPrivilege::reviewNote) != QLatin1String("2")) return;
    Notes1Click(record);
    // The page number is handed over before the new note starts. If the pane does not enable the
    // page choice, its own selection stays.
    m_pane->isDocOrPage = m_window.Documents().GetCurrentPageNum();
    m_pane->tbtnNewClick();
    if (m_pane->IsOperating() && m_pane->rbPageLV->isEnabled()) m_pane->rbPageLV->setChecked(true);
}

void TReviewCommands::tbtnAddTaskPLVClick()
{
    const PItemNodeInfo record = activeRecord();
    if (!record || userRight(&TUserPrivilege::createTask) != QLatin1String("2")) return;
    Tasks1Click(record);
    m_pane->tbtnAddTaskClick();
}

void TReviewCommands::tbntAddTaskDocLVClick()
{
    const PItemNodeInfo record = activeRecord();
    if (!record || userRight(&TUserPrivilege::createTask) != QLatin1String("2")) return;
    Tasks1Click(record);
    // Set before the click handler runs; this flag is the only difference from
    // tbtnAddTaskPLVClick.
    m_pane->AddToDocLVAuto = true;
    m_pane->tbtnAddTaskClick();
}

// ---- The review status report ----

TVirtualStringTree* TReviewCommands::ReportTree() const
{
    return isNeeSShown() ? m_window.Navigation().NeeSTree() : m_window.Navigation().SequenceTree();
}

// Builds the report rows by bringing the tree's status list up to date and copying it. Without a
// user or the job runner the update is skipped and the rows show what earlier updates left in the
// list.
QList<TReviewStatusReportItem> TReviewCommands::StatusReportItems()
{
    QList<TReviewStatusReportItem> out;
    if (!TesselGlobalInstance) return out;
    TTesselGlobal& s = *TesselGlobalInstance;
    TVirtualStringTree* tree = ReportTree();
    // The list has to belong to the tree ReportTree returned, in the same pairing
    // RefreshIndications uses.
    TReviewStatusItemList& list = isNeeSShown() ? s.ReviewStatusItems : s.ReviewStatusItemsSeqV;
    // Expansion comes first, so that the update works on the tree as expanded.
    ExpandSubmissionNodes(m_window, tree);
    if (s.GlobalUser && m_window.ReviewJobs) {
        m_window.ReviewJobs->UpdateTrees({{tree, &list}});
        // The update runs as jobs, so the list is read only after this wait, which has a limit.
        // The loop below takes whatever the list holds by then.
        m_window.ReviewJobs->WaitForAll(10000);
    }
    for (int i = 0; i < list.Count(); ++i) {
        const TReviewStatusItem* item = list.Item(i);
        TReviewStatusReportItem r;
        r.Key = item->AnnotatedObject;
        r.SectionTitle = item->SectionTitle;
        r.LeafTitle = item->LeafTitle;
        r.UserName = item->userName;
        // The status comes from the tree's record rather than the list item, so it matches what
        // the tree has; an item without a record gets an empty status.
        r.Status = item->ItemNodeInfo ? item->ItemNodeInfo->Texts().ReviewStatus : QString();
        r.UnderCurrentView = item->UnderCurrentView;
        out << r;
    }
    return out;
}
