// The main window's side of the "Regulatory Activity View" and "Study View" pages: their
// controllers, the tree menu's "Regulatory Activity View" command of a sequence, the study page's
// build on showing, and the opening of a document from their trees.

#include "shell/UMain.h"

#include "documents/DocumentTabs.h"

#include "foundation/EventPump.h"
#include "parsing/Lifecycle.h"
#include "shell/StudyCommands.h"
#include "parsing/ParseModule.h"
#include "checksum/ChecksumController.h"
#include "shell/BookmarksPane.h"
#include "shell/DocumentInfo.h"
#include "review/session/ReviewCommands.h"
#include "review/session/ReviewSession.h"
#include "review/session/ReviewThreads.h"
#include "shell/TreeCommands.h"
#include "shell/uDetail.h"
#include "shell/uSubmissionHistory.h"
#include "trees/ActivityView.h"
#include "trees/CrossReferences.h"
#include "trees/FilterCommands.h"
#include "trees/NavigationPane.h"
#include "trees/StudyViews.h"
#include "trees/TreeFilters.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

// Needs the navigation pane's trees and FilterControl, so SetupTrees calls it last. The activity
// view has to exist before its filters and popup are set up, because both connect to it.
void TFrmMain::SetupActivityAndStudyViews()
{
    ActivityControl = new TActivityView(m_treeState, m_nav->ActivityPage(), m_nav->ActivityInstruction(),
                                        m_nav->ActivitySwitch(), this);
    ActivityControl->setObjectName(QStringLiteral("ActivityView"));
    connect(ActivityControl, &TActivityView::nodeOpenRequested, this,
            [this](TVirtualStringTree* tree, TVirtualNode* node) { OpenViewNode(tree, node); });
    // The activity view makes its trees while the program runs, not all at setup, so each new one
    // is connected here.
    connect(ActivityControl, &TActivityView::treeMade, this, [this](TVirtualStringTree* tree) {
        Documents().WatchTree(tree);
        // The pane's expand and collapse buttons follow the focused node as in the table of contents.
        connect(tree, &TVirtualStringTree::focusedNodeChanged, this, [this](TVirtualNode* node) {
            // Without a focused node the buttons keep their last state.
            if (!node) return;
            const TNodeType kind = node->Data.NodeType;
            // Disabled for the top levels and for plain leaves. An ntSTFCompositeSection is not in
            // the list, so it leaves the buttons enabled although it can be opened as a document.
            m_nav->SetExpandButtonsEnabled(kind != ntApplication && kind != ntCurrent && kind != ntSubmission
                                           && kind != ntLeaf && kind != ntSTFLeaf);
        });
        // Reacts before the deletion, while the node's branch can still be walked. Left alone, the
        // jump target and the review items would point at freed records.
        connect(tree->Model(), &TVirtualTreeModel::nodesAboutToBeDeleted, this, [this](TVirtualNode* node) {
            ForgetJumpTarget(node);
            // The review items of the activity trees point at their records.
            if (TesselGlobalInstance) TesselGlobalInstance->ReviewStatusItemsRAV.RemoveNodes(node);
        });
    });
    // Content arrives node by node, so the marks are set for the node just filled instead of for
    // the whole tree again.
    connect(ActivityControl, &TActivityView::nodeFilled, this, [this](TVirtualStringTree* tree, TVirtualNode* node) {
        if (CrossReferencesApply(ShownDocument().get()))
            FlagCrossReferencedLeaves(tree, m_treeState.CrossReferencedLeaves(), node);
        const std::shared_ptr<TOpenedApplication> shown = ShownDocument();
        // Review marks need the review jobs, a signed-in user and an open application; if one is
        // missing the node stays without them.
        if (ReviewJobs && TesselGlobalInstance && TesselGlobalInstance->GlobalUser && shown)
            ReviewJobs->UpdateNode(*shown, tree, node, TesselGlobalInstance->ReviewStatusItemsRAV);
    });
    SetupActivityFilters();
    SetupActivityPopup();
    StudyControl = new TStudyViews(m_treeState, m_nav->TocTree(), m_nav->StudyOutlineTree(), m_nav->StudyCategoryTree(),
                                   m_nav->StudyPages(), this);
    connect(StudyControl, &TStudyViews::nodeOpenRequested, this,
            [this](TVirtualStringTree* tree, TVirtualNode* node) { OpenViewNode(tree, node); });

    // The tree menu (its "&Regulatory Activity View" is the tree commands') on the sequence page.
    TVirtualStringTree* sequences = m_nav->SequenceTree();
    sequences->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area Qt gives this position in the viewport's coordinates, so the viewport does
    // the mapping. Mapping through the tree itself would shift the menu by the header and frame.
    connect(sequences, &QWidget::customContextMenuRequested, this,
            [this, sequences](const QPoint& p) { pmVSTeCTD->popup(sequences->viewport()->mapToGlobal(p)); });

    connect(m_nav, &TNavigationPane::pageChanged, this, [this] {
        // Makes up for settings accepted while another page was in front; Filters1Click clears the
        // mark that is tested here.
        if (m_nav->IsPageShown(TNavigationPane::pgActivities) && !BusyGuard::IsBusy()
            && !m_treeState.IsActivitiesFiltered()) {
            // With no groups there is nothing to filter, yet the page is marked as done until the
            // mark is cleared again.
            if (ActivityControl->GroupCount() > 0) ActivityControl->DoAllAVFilters(m_treeState.GlobalFilter.Filtered);
            m_treeState.SetActivitiesFiltered(true);
        }
        if (!m_nav->IsPageShown(TNavigationPane::pgStudies) || BusyGuard::IsBusy()) return;
        // Only a true flag is passed on, so a refresh the study view already has noted is not
        // cancelled by a false one. The window's flag is then cleared, so one request leads to one
        // refresh.
        if (needToRefreshSTF) StudyControl->needToRefreshSTF = true;
        needToRefreshSTF = false;
        // The study commands are made separately, in CreateStudyCommands. Until then the study
        // view is told directly.
        if (StudyCommands)
            StudyCommands->StudyPageShown();
        else
            StudyControl->PageShown(LoadSTFView);
    });
}

// Opens the document of a node from the activity or study trees. The steps are those of
// miOpenNewTabClick, but the tree comes as an argument instead of being chosen from the page in
// front.
void TFrmMain::OpenViewNode(TVirtualStringTree* Tree, TVirtualNode* Node)
{
    if (!Tree || !Node) return;
    TItemNodeInfo& record = Node->Data;
    const TNodeType kind = record.NodeType;
    if (kind != ntLeaf && kind != ntPhysicsFile && kind != ntSTFCompositeSection && kind != ntSTFLeaf) return;
    // Set after the test of the kind, so a node without a document leaves the former jump target
    // alone.
    m_treeState.JumpToNode = Node;
    // Looks for an open tab of this record first, so opening the same node twice gives one tab.
    if (m_documents->ActivateTabOf(&record)) {
        m_documents->pcContentChange();
        return;
    }
    // The record belongs to the tree node, as in VSTeCTDTOCKeyPress, and must not be freed apart
    // from it.
    record.NeedFreeManually = false;
    m_documents->OpenDocFile(&record, true, TTreeRow{Tree, Node});
    m_documents->pcContentChange();
}

// ---- The activity view's filters ----

void TFrmMain::SetupActivityFilters()
{
    // The page's module and filter buttons do what the table of contents' buttons do.
    connect(ActivityControl, &TActivityView::moduleButtonClicked, m_nav, &TNavigationPane::moduleButtonClicked);
    connect(ActivityControl, &TActivityView::filterSettingsRequested, m_nav, &TNavigationPane::filterSettingsRequested);
    // It is the same menu object the pane uses, so the enabling of its actions as it opens holds
    // here too.
    ActivityControl->FilterSettingsButton()->setMenu(FilterControl->Menu());
    // The main part of the button still asks for the filter settings; only its arrow opens the
    // menu.
    ActivityControl->FilterSettingsButton()->setPopupMode(QToolButton::MenuButtonPopup);
}

// ---- The activity view's popup ----

void TFrmMain::SetupActivityPopup()
{
    TActivityView* av = ActivityControl;
    // The lambdas below capture the tabs by reference, so the tabs object has to outlive these
    // connections.
    TDocumentTabs& tabs = Documents();
    // The record of the focused node of the tree the popup was opened on.
    auto record = [av]() -> PItemNodeInfo {
        // Looked up when a command runs, not when the popup is set up, so it follows the tree and
        // node the user chose last. Without a tree the record is null and the command does
        // nothing.
        TVirtualStringTree* tree = av->PopupTree();
        return tree ? TVirtualStringTree::GetNodeData(tree->FocusedNode()) : nullptr;
    };
    connect(av->PopupItem(apOpenInNewWindow), &QAction::triggered, this, [&tabs, record] {
        if (PItemNodeInfo r = record()) tabs.OpenItemInNewWindow(r);
    });
    connect(av->PopupItem(apOpenInDefaultPDFReader), &QAction::triggered, this, [&tabs, record] {
        if (PItemNodeInfo r = record()) tabs.OpenItemOutside(r, false);
    });
    connect(av->PopupItem(apOpenInBrowser), &QAction::triggered, this, [&tabs, record] {
        if (PItemNodeInfo r = record()) tabs.OpenItemOutside(r, true);
    });
    connect(av->PopupItem(apLocate), &QAction::triggered, this, [&tabs, record] {
        if (PItemNodeInfo r = record()) tabs.LocateItemInExplorer(r);
    });
    connect(av->PopupItem(apLifecycle), &QAction::triggered, this, [this] { miAVLifecycleClick(); });
    connect(av->PopupItem(apProperties), &QAction::triggered, this, [this, av, record] {
        if (PItemNodeInfo r = record())
            ShowItemProperties(r, m_treeState.AppDisplayInfo, ShownDocument(), av->PopupTree());
    });
    connect(av->PopupItem(apAddToPrintJob), &QAction::triggered, this, [this, av] {
        TVirtualStringTree* tree = av->PopupTree();
        // Leaves without a focused node or the receiving controller, and during a busy step.
        if (!tree || !tree->FocusedNode() || !DocumentInfoControl || BusyGuard::IsBusy()) return;
        QList<PItemNodeInfo> records;
        // The helper hands over the records one by one. They are gathered first and added in a
        // single call.
        AddSubtreeToPrintList(tree, tree->FocusedNode(), [&records](PItemNodeInfo r) { records << r; });
        DocumentInfoControl->AddToPrintList(records);
    });
    connect(av->PopupItem(apAddToBookmarks), &QAction::triggered, this, [this, av] {
        TVirtualStringTree* tree = av->PopupTree();
        if (!tree || !tree->FocusedNode() || !DocumentInfoControl || BusyGuard::IsBusy()) return;
        QList<PItemNodeInfo> records;
        // Collected with the helper for bookmarks rather than the one for printing; the tree goes
        // along with the list in the next call.
        AddSubtreeToOfflineList(tree, tree->FocusedNode(), [&records](PItemNodeInfo r) { records << r; });
        DocumentInfoControl->AddToOfflineList(records, tree);
        if (TreeControl) TreeControl->Bookmarks()->ShowBookmarksPage();
    });
    connect(av->PopupItem(apVerifyChecksum), &QAction::triggered, this, [this, av] {
        TVirtualStringTree* tree = av->PopupTree();
        // Checks the focused node's branch, whereas the study page's VerifyChecksum passes a
        // single record.
        if (tree && ChecksumControl) ChecksumControl->VerifySubtree(tree, tree->FocusedNode());
    });
    // The review commands act on the tree of the page in front: the open group's tree.
    connect(av->PopupItem(apNotes), &QAction::triggered, this, [this] {
        if (ReviewControl) ReviewControl->miNotesClick();
    });
    connect(av->PopupItem(apTasks), &QAction::triggered, this, [this] {
        if (ReviewControl) ReviewControl->miTasksClick();
    });
    connect(av->PopupItem(apSetReviewStatusDialog), &QAction::triggered, this, [this] {
        if (ReviewControl) ReviewControl->miSetReviewStatusClick();
    });
    connect(av->PopupItem(apAddToDocumentList), &QAction::triggered, this, [this, av] {
        // This command gets the popup's tree as an argument; the three above leave the choice of
        // the tree to the review commands.
        if (ReviewControl) ReviewControl->miAddToMyDocumentListClick(av->PopupTree());
    });
    // The review-status submenu offers the statuses as the other trees' do; the activity view
    // decided before whether it shows.
    connect(av->PMActivityView(), &QMenu::aboutToShow, this, [this, av] {
        // Filled each time the popup opens, so the statuses are up to date. A submenu that is
        // hidden is not filled.
        QAction* statuses = av->PopupItem(apSetReviewStatusMenu);
        if (TreeControl && statuses->isVisible()) TreeControl->FillReviewStatusMenu(statuses->menu());
    });
    // The action is found by its object name. If the menu has none with this name, nothing is
    // connected.
    if (auto* approved = av->PMActivityView()->findChild<QAction*>(QStringLiteral("mniRegulatoryApproved2")))
        connect(approved, &QAction::triggered, this, [this] {
            // The status text comes from the open catalog. With no catalog, or one without these
            // constants, the default-made object supplies it.
            const TTesselConst fallback;
            SetReviewStatusMenuClick(HasCatalog() && Catalog().TesselConst ? Catalog().TesselConst->RegulatoryApproved
                                                                           : fallback.RegulatoryApproved);
        });
}

// Fills the submission history window with the versions of the focused leaf and brings it to the
// front. It ends quietly without a record, without that window, or for a node that is no leaf.
void TFrmMain::miAVLifecycleClick()
{
    TVirtualStringTree* tree = ActivityControl->PopupTree();
    PItemNodeInfo r = tree ? TVirtualStringTree::GetNodeData(tree->FocusedNode()) : nullptr;
    auto* history = qobject_cast<TFrmSubmissionHistory*>(FrmSubmissionHistory);
    if (!r || !history) return;
    PumpEventsNow();
    // A leaf lacking its LeafInfo fails this test and ends in the last branch, so the window is
    // not shown for it.
    if (r->NodeType == ntLeaf && r->LeafInfo) {
        history->FillVersions(r->LeafInfo, tree);
    } else if (r->NodeType == ntSTFLeaf) {
        // The versions of the study document's own leaf; nothing without one.
        TLeafInfo* leaf = GetLeafInfoOfNode(r);
        if (!leaf) return;
        // The true tells FillVersions apart from the plain leaf case above, which leaves this
        // argument at its default.
        history->FillVersions(leaf, tree, true);
    } else {
        return;
    }
    // Shown only after it has been filled, and raised because it may already be open behind other
    // windows.
    history->show();
    history->raise();
    ShowStatusText(QString());
}
