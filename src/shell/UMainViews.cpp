// The main window's side of the "Regulatory Activity View" and "Study View" pages: their
// controllers, the tree menu's "Regulatory Activity View" command of a sequence, the study page's
// build on showing, and the opening of a document from their trees.

#include "shell/UMain.h"

#include "documents/DocumentTabs.h"

#include "foundation/EventPump.h"
#include "shell/StudyCommands.h"
#include "parsing/ParseModule.h"
#include "trees/ActivityView.h"
#include "trees/NavigationPane.h"
#include "trees/StudyViews.h"
#include "trees/VirtualTree.h"

#include <QAction>
#include <QMenu>

void TFrmMain::SetupActivityAndStudyViews()
{
    ActivityControl = new TActivityView(*this, m_nav->ActivityPage(), m_nav->ActivityInstruction(),
                                        m_nav->ActivitySwitch(), this);
    ActivityControl->OpenNode = [this](TVirtualStringTree* tree, TVirtualNode* node) { OpenViewNode(tree, node); };
    ActivityControl->TreeMade = [this](TVirtualStringTree* tree) {
        Documents().WatchTree(tree);
        connect(tree->Model(), &TVirtualTreeModel::nodesAboutToBeDeleted, this,
                [this](TVirtualNode* node) { ForgetJumpTarget(node); });
    };
    StudyControl = new TStudyViews(*this, m_nav->TocTree(), m_nav->StudyOutlineTree(), m_nav->StudyCategoryTree(),
                                   m_nav->StudyPages(), this);
    StudyControl->OpenNode = [this](TVirtualStringTree* tree, TVirtualNode* node) { OpenViewNode(tree, node); };

    // The tree menu of the sequence page offers the activity of a sequence.
    ActivityView1 = pmVSTeCTD->addAction(QStringLiteral("&Regulatory Activity View"));
    ActivityView1->setObjectName(QStringLiteral("ActivityView1"));
    ActivityView1->setVisible(false);
    connect(ActivityView1, &QAction::triggered, this, [this] { ActivityView1Click(); });
    connect(pmVSTeCTD, &QMenu::aboutToShow, this, [this] {
        const TVirtualNode* node = m_nav->SequenceTree()->FocusedNode();
        const bool application = DmParse && DmParse->BackboneInfoManager
            && DmParse->BackboneInfoManager->BackboneType == btApplication;
        ActivityView1->setVisible(m_nav->IsPageShown(TNavigationPane::pgSequences) && application && node
                                  && node->Data.NodeType == ntSubmission && node->Data.SubmInfo
                                  && node->Data.SubmInfo->Region != QLatin1String("jp"));
    });
    TVirtualStringTree* sequences = m_nav->SequenceTree();
    sequences->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(sequences, &QWidget::customContextMenuRequested, this,
            [this, sequences](const QPoint& p) { pmVSTeCTD->popup(sequences->viewport()->mapToGlobal(p)); });

    connect(m_nav, &TNavigationPane::pageChanged, this, [this] {
        if (!m_nav->IsPageShown(TNavigationPane::pgStudies) || BusyGuard::IsBusy()) return;
        if (needToRefreshSTF) StudyControl->needToRefreshSTF = true;
        needToRefreshSTF = false;
        if (StudyCommands)
            StudyCommands->StudyPageShown();
        else
            StudyControl->PageShown(LoadSTFView);
    });
}

void TFrmMain::ActivityView1Click()
{
    const TVirtualNode* node = m_nav->SequenceTree()->FocusedNode();
    if (!node || node->Data.NodeType != ntSubmission || !node->Data.SubmInfo || BusyGuard::IsBusy()) return;
    m_nav->ShowPage(TNavigationPane::pgActivities);
    ActivityControl->BuildActivityView(node->Data.SubmInfo);
}

void TFrmMain::OpenViewNode(TVirtualStringTree* Tree, TVirtualNode* Node)
{
    if (!Tree || !Node) return;
    TItemNodeInfo& record = Node->Data;
    const TNodeType kind = record.NodeType;
    if (kind != ntLeaf && kind != ntPhysicsFile && kind != ntSTFCompositeSection && kind != ntSTFLeaf) return;
    record.BelongTovstTree = Tree;
    record.BelongToNode = Node;
    JumpToNode = Node;
    isDblClickOnSTFComposite = kind == ntSTFCompositeSection;
    if (m_documents->ActivateTabOf(&record)) {
        m_documents->pcContentChange();
        return;
    }
    record.NeedFreeManually = false;
    m_documents->OpenDocFile(&record, true);
    m_documents->pcContentChange();
}
