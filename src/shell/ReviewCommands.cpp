#include "shell/ReviewCommands.h"

#include "documents/DocumentTabs.h"
#include "foundation/ProgramLog.h"
#include "foundation/Timer.h"
#include "parsing/ParseModule.h"
#include "review/widgets/EditReviewStatus.h"
#include "review/widgets/FlowNotesAndTasks.h"
#include "review/widgets/ReviewItemKey.h"
#include "shell/ReviewSession.h"
#include "shell/UMain.h"
#include "trees/NavigationPane.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include <QTabWidget>

#include <exception>

namespace {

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
        const QString servlet = DmParse && DmParse->BackboneInfoManager ? DmParse->BackboneInfoManager->UserServiceServlet
                                                                        : QString();
        if (!servlet.isEmpty()) return service.GetAllReviewTaskUserNames(servlet).value_or(QList<TUserNameItem>());
        return service.GetAllReviewTaskUserNames();
    };
    return c;
}

bool isNeeS()
{
    const TBackboneType t = DmParse && DmParse->BackboneInfoManager ? DmParse->BackboneInfoManager->BackboneType : btNone;
    return t == btNeeSApp || t == btNeeSSubm;
}

} // namespace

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
    host.ActiveTabHandle = [get = host.ActiveTabRecord] { return quintptr(get()); };
    host.FocusedTreeItem = [this]() -> PItemNodeInfo {
        TVirtualStringTree* tree = CommandTree();
        TVirtualNode* node = tree ? tree->FocusedNode() : nullptr;
        return node ? &node->Data : nullptr;
    };
    host.SetRefreshTimer = [this](bool on) { setTimer(on); };
    host.RefreshIndications = [this] {
        // The flags themselves come with the review indications of the session; the trees show
        // whatever their records now hold.
        for (TVirtualStringTree* tree : m_window.Navigation().Trees())
            if (tree) tree->viewport()->update();
    };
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
        m_window.TimerRefreshNotes->SetEnabled(false);
        m_pane->TimerRefreshNotesTimer();
    });
}

void TReviewCommands::ForgetItemIfGone()
{
    const TItemNodeInfo* item = m_pane ? m_pane->ItemNodeInfo : nullptr;
    if (!item) return;
    // Only addresses are compared: the record may already be freed.
    for (const PItemNodeInfo record : m_window.Documents().Entries())
        if (record == item) return;
    for (TVirtualStringTree* tree : m_window.Navigation().Trees()) {
        if (!tree) continue;
        for (TVirtualNode* n = tree->GetFirst(); n; n = TVirtualStringTree::GetNext(n))
            if (&n->Data == item) return;
    }
    m_pane->ForgetItem(item);
}

void TReviewCommands::setTimer(bool on)
{
    if (m_window.TimerRefreshNotes) m_window.TimerRefreshNotes->SetEnabled(on);
}

TVirtualStringTree* TReviewCommands::CommandTree() const
{
    TNavigationPane& nav = m_window.Navigation();
    if (isNeeS()) return nav.IsPageShown(TNavigationPane::pgNeeS) ? nav.NeeSTree() : nullptr;
    if (nav.IsPageShown(TNavigationPane::pgTOC)) return nav.TocTree();
    if (nav.IsPageShown(TNavigationPane::pgSequences)) return nav.SequenceTree();
    if (nav.IsPageShown(TNavigationPane::pgFolders)) return nav.FolderTree();
    if (nav.IsPageShown(TNavigationPane::pgStudies))
        return m_window.whoIsOnTop == wiCategory ? nav.StudyCategoryTree() : nav.StudyOutlineTree();
    return nullptr;
}

void TReviewCommands::showPane(bool notes)
{
    m_pane->pcNotesAndTasks->blockSignals(true);
    m_pane->pcNotesAndTasks->setCurrentWidget(notes ? m_pane->tsReviewNotes : m_pane->tsReviewTasks);
    m_pane->pcNotesAndTasks->blockSignals(false);
    if (m_pane->isVisible())
        m_pane->RefreshPane();
    else
        m_pane->show();
    m_pane->raise();
}

void TReviewCommands::miNotesClick()
{
    TVirtualStringTree* tree = CommandTree();
    TVirtualNode* node = tree ? tree->FocusedNode() : nullptr;
    if (!node) return;
    setTimer(false);
    node->Data.BelongToNode = node;
    node->Data.BelongTovstTree = tree;
    m_pane->ShowNoteOrTask = swNoteWithoutDoc;
    m_pane->ItemNodeInfo = &node->Data;
    m_pane->AnnotatedObject.reset();
    m_pane->preHandle = 0;
    m_pane->prePageNum = 0;
    showPane(true);
}

void TReviewCommands::miTasksClick()
{
    TVirtualStringTree* tree = CommandTree();
    TVirtualNode* node = tree ? tree->FocusedNode() : nullptr;
    if (!node) return;
    setTimer(false);
    node->Data.BelongToNode = node;
    node->Data.BelongTovstTree = tree;
    m_pane->ShowNoteOrTask = swTaskWithoutDoc;
    m_pane->ItemNodeInfo = &node->Data;
    m_pane->AnnotatedObject.reset();
    m_pane->preHandle = 0;
    showPane(false);
}

void TReviewCommands::Notes1Click(PItemNodeInfo record)
{
    if (!record) return;
    setTimer(false);
    m_pane->ShowNoteOrTask = record->docType == dtPDF ? swNote : swNoteWithoutDoc;
    m_pane->ItemNodeInfo = record;
    m_pane->AnnotatedObject.reset();
    m_pane->preHandle = 0;
    m_pane->prePageNum = 0;
    showPane(true);
    setTimer(true);
}

void TReviewCommands::Tasks1Click(PItemNodeInfo record)
{
    if (!record) return;
    setTimer(false);
    m_pane->ShowNoteOrTask = record->docType == dtPDF ? swTask : swTaskWithoutDoc;
    m_pane->ItemNodeInfo = record;
    m_pane->AnnotatedObject.reset();
    m_pane->preHandle = 0;
    m_pane->prePageNum = 0;
    showPane(false);
    setTimer(true);
}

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
    TReviewStatus s = current ? *current : TReviewStatus();
    if (!current) s.username = TesselGlobalInstance->GlobalUser->userName;
    s.annotatedObject = *key;
    s.status = QString(status).remove(QLatin1Char('&'));
    if (!service.UpdateReviewStatusList({s})) return false;
    record->ReviewStatus = s.status;
    if (m_pane) m_pane->RefreshPane();
    for (TVirtualStringTree* tree : m_window.Navigation().Trees())
        if (tree) tree->viewport()->update();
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
    dlg.AnnotatedObject = GetReviewItemKey(&node->Data);
    if (!dlg.AnnotatedObject) return;
    dlg.exec();
    tree->viewport()->update();
}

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
