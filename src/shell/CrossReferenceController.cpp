#include "shell/CrossReferenceController.h"

#include "documents/DocumentTabs.h"
#include "foundation/LangModule.h"
#include "foundation/ProgramLog.h"
#include "foundation/widgets/UTalveraMessageBox.h"
#include "parsing/DocumentLocation.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "search/CrossReferenceJobs.h"
#include "shell/UMain.h"
#include "shell/uDetail.h"
#include "shell/uSubmissionHistory.h"
#include "trees/CrossReferences.h"
#include "trees/NavigationPane.h"
#include "trees/VirtualTree.h"
#include "trees/uReferrencedSF.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>

#include <exception>

namespace {

bool IsLeafKind(const TItemNodeInfo* r) { return r && (r->NodeType == ntLeaf || r->NodeType == ntSTFLeaf); }

} // namespace

TCrossReferenceController::TCrossReferenceController(TFrmMain& window) : QObject(&window), m_window(window)
{
    setObjectName(QStringLiteral("CrossReferenceController"));
    m_jobs = new TCrossReferenceJobs(window, this);
    m_frm = qobject_cast<TFrmReferrencedSF*>(window.FrmReferrencedSF);
    TNavigationPane& nav = window.Navigation();
    if (m_frm) {
        m_frm->RecoverLeftPane = [this] { m_window.Navigation().Restore(); };
        m_frm->ShowTreePage = [this](QTreeView* tree) {
            TNavigationPane& pane = m_window.Navigation();
            if (tree == pane.TocTree()) pane.ShowPage(TNavigationPane::pgTOC);
            else if (tree == pane.SequenceTree()) pane.ShowPage(TNavigationPane::pgSequences);
            else if (tree == pane.StudyOutlineTree() && pane.IsPageVisible(TNavigationPane::pgStudies))
                pane.ShowPage(TNavigationPane::pgStudies);
            else if (tree == pane.FolderTree() && pane.IsPageVisible(TNavigationPane::pgFolders))
                pane.ShowPage(TNavigationPane::pgFolders);
        };
        m_frm->OpenRecord = [this](PItemNodeInfo record) {
            if (m_window.Documents().ActivateTabOf(record)) {
                m_window.Documents().pcContentChange();
                return;
            }
            record->NeedFreeManually = false;
            m_window.Documents().OpenDocFile(record, true);
        };
        m_frm->ShowProperties = [this](PItemNodeInfo record) { ShowItemProperties(record, m_window.AppDisplayInfo, m_window.ShownDocument()); };
        m_frm->ShowStatusText = [this](const QString& text) { m_window.ShowStatusText(text); };
    }

    // The run starts when the table of contents is built; its result also flags the sequence tree.
    connect(&nav, &TNavigationPane::currentViewFilled, this, [this](TVirtualStringTree* tree) {
        TNavigationPane& pane = m_window.Navigation();
        m_window.threadRSEnd = false;
        if (!m_jobs->Start(tree, {pane.SequenceTree()})) m_window.threadRSEnd = true;
    });
    connect(m_jobs, &TCrossReferenceJobs::collected, this, [this](TVirtualStringTree* tree) {
        if (IsFolderTree(tree)) m_window.threadFVRSEnd = true;
        else m_window.threadRSEnd = true;
    });
    connect(&nav, &TNavigationPane::treeClicked, this,
            [this](TVirtualStringTree* tree, TVirtualNode* node) { VSTeCTDTOCClick(tree, node); });

    connect(window.CrossReferences1, &QAction::triggered, this, [this] { LeafListreferrencedsamefile1Click(); });

    QMenu* menu = window.pmVSTeCTD;
    LeafListreferrencedthesamefile1 = menu->addAction(QStringLiteral("Leaves referencing the same file"));
    LeafListreferrencedthesamefile1->setObjectName(QStringLiteral("LeafListreferrencedthesamefile1"));
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateMenu(); });
    connect(LeafListreferrencedthesamefile1, &QAction::triggered, this,
            [this] { LeafListreferrencedthesamefile1Click(); });

    if (auto* tab = window.Documents().TabMenu()->findChild<QAction*>(QStringLiteral("miLeafListReferencedSameFile")))
        connect(tab, &QAction::triggered, this, [this] { LeafListreferencedthesamefile1Click(); });
}

TCrossReferenceController::~TCrossReferenceController() = default;

bool TCrossReferenceController::IsFolderTree(const TVirtualStringTree* Tree) const
{
    return Tree && Tree == m_window.Navigation().FolderTree();
}

void TCrossReferenceController::Cancel(TVirtualStringTree* Tree)
{
    m_jobs->Cancel(Tree);
    if (IsFolderTree(Tree)) m_window.threadFVRSEnd = true;
    else m_window.threadRSEnd = true;
}

void TCrossReferenceController::Shutdown()
{
    m_jobs->Shutdown();
    m_window.threadRSEnd = true;
    m_window.threadFVRSEnd = true;
}

void TCrossReferenceController::StartFolderRun(TVirtualStringTree* FolderTree)
{
    if (!FolderTree || !FolderTree->GetFirst()) return;
    m_window.threadFVRSEnd = false;
    if (!m_jobs->StartFolder(FolderTree)) m_window.threadFVRSEnd = true;
}

void TCrossReferenceController::UpdateMenu()
{
    TNavigationPane& nav = m_window.Navigation();
    TVirtualStringTree* tree = nav.IsPageShown(TNavigationPane::pgTOC)         ? nav.TocTree()
                               : nav.IsPageShown(TNavigationPane::pgSequences) ? nav.SequenceTree()
                                                                               : nullptr;
    const TItemNodeInfo* r = tree ? TVirtualStringTree::GetNodeData(tree->FocusedNode()) : nullptr;
    const bool applies = r && CrossReferencesApply(m_window.ShownDocument().get());
    LeafListreferrencedthesamefile1->setVisible(applies && (IsLeafKind(r) || r->NodeType == ntSubmission));
    const TLeafInfo* leaf = GetLeafInfoOfNode(r);
    LeafListreferrencedthesamefile1->setEnabled(applies
                                                && (r->NodeType == ntSubmission || (leaf && leaf->referSameFile)));
}

void TCrossReferenceController::ShowCollection(PItemNodeInfo Asked, const QString& DisplayInfo, const QString* FromTag,
                                               QTreeView* Tree)
{
    if (!m_frm) return;
    m_frm->DisplayInfo = DisplayInfo;
    if (FromTag) m_frm->fromTag = *FromTag;
    m_frm->vstTree = Tree;
    m_frm->TOCViewType = m_window.TOCViewType;
    const std::shared_ptr<TOpenedApplication> shown = m_window.ShownDocument();
    if (!shown) return;
    try {
        BuildReferrencedFileList(*shown, m_frm->ALeafList, Asked);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Error occured in btnReferenceListClick(). Error msg: ") + QString::fromUtf8(e.what()));
        return;
    }
    ShowFilledWindow();
}

void TCrossReferenceController::ShowFilledWindow()
{
    if (m_frm->ALeafList.isEmpty()) {
        TalveraMessageDlg(LangText("msg.no.reference.same.file", "No other leaf references the same file."),
                          TalveraCaption(), mtInformation, {mbOK});
        return;
    }
    if (m_frm->isVisible()) {
        m_frm->lbAppInfo->setText(m_frm->DisplayInfo);
        m_frm->AddLeafInfoToLV();
        m_frm->raise();
    } else {
        m_frm->show();
    }
}

void TCrossReferenceController::LeafListreferrencedsamefile1Click()
{
    TVirtualStringTree* toc = m_window.Navigation().TocTree();
    if (!toc || toc->TopLevelCount() == 0) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    ShowCollection(nullptr, m_window.AppDisplayInfo, nullptr, toc);
}

void TCrossReferenceController::LeafListreferrencedthesamefile1Click()
{
    if (m_window.isRemovingNonChildNodes || m_window.isBuildingHierarchical) return;
    TNavigationPane& nav = m_window.Navigation();
    TVirtualStringTree* tree = nav.IsPageShown(TNavigationPane::pgTOC)         ? nav.TocTree()
                               : nav.IsPageShown(TNavigationPane::pgSequences) ? nav.SequenceTree()
                                                                               : nullptr;
    PItemNodeInfo r = tree ? TVirtualStringTree::GetNodeData(tree->FocusedNode()) : nullptr;
    if (!r) return;
    r->BelongTovstTree = tree;
    const TLeafInfo* leaf = r->NodeType == ntLeaf ? r->LeafInfo : nullptr;
    const QString tag = leaf ? GetLeafRelativePath(leaf) : QString();
    ShowCollection(r, m_window.AppDisplayInfo, leaf ? &tag : nullptr, tree);
}

void TCrossReferenceController::LeafListreferencedthesamefile1Click()
{
    TDocumentTabs& docs = m_window.Documents();
    const int tab = docs.CurrentIndex();
    if (tab < 0 || tab >= docs.Entries().size()) return;
    PItemNodeInfo r = docs.Entries()[tab];
    const TLeafInfo* leaf = GetLeafInfoOfNode(r);
    if (!leaf) return;
    const QString tag = GetLeafRelativePath(leaf);
    ShowCollection(r, leaf->title, &tag, r->BelongTovstTree);
}

void TCrossReferenceController::LeafListreferencedthesamefile2Click()
{
    LeafListreferencedthesamefile2Click(m_window.Navigation().FolderTree());
}

void TCrossReferenceController::LeafListreferencedthesamefile2Click(TVirtualStringTree* FileTree)
{
    const TItemNodeInfo* r = FileTree ? TVirtualStringTree::GetNodeData(FileTree->FocusedNode()) : nullptr;
    const std::shared_ptr<TOpenedApplication> shown = m_window.ShownDocument();
    if (!m_frm || !r || r->NodeType != ntPhysicsFile || !r->PhysicsFileInfo || !shown) return;
    const QString file = r->PhysicsFileInfo->LongFileName;
    m_frm->DisplayInfo = file;
    m_frm->vstTree = m_window.Navigation().SequenceTree();
    m_frm->TOCViewType = m_window.TOCViewType;
    // The leaves naming this file, when at least two different leaves do.
    const QString key = NormalisedLocation(file);
    std::vector<TCrossRefCandidate> naming;
    for (TCrossRefCandidate& c : CrossReferenceCandidates(*shown))
        if (c.Leaf && NormalisedLocation(c.Leaf->url) == key)
            naming.push_back(std::move(c));
    std::vector<PItemNodeInfo> found;
    try {
        CollectSharedFileRecords(naming, found);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Error occured in btnReferenceListClick(). Error msg: ") + QString::fromUtf8(e.what()));
        return;
    }
    m_frm->ALeafList = QList<PItemNodeInfo>(found.begin(), found.end());
    ShowFilledWindow();
}

void TCrossReferenceController::VSTeCTDTOCClick(TVirtualStringTree* Tree, TVirtualNode* Node)
{
    PItemNodeInfo r = TVirtualStringTree::GetNodeData(Node);
    if (!Tree || !r) return;
    r->BelongTovstTree = Tree;
    const TLeafInfo* leafOfRecord = GetLeafInfoOfNode(r);

    // 1. The revisions window follows the leaf clicked; a "new" leaf outside Japan has none.
    auto* history = qobject_cast<TFrmSubmissionHistory*>(m_window.FrmSubmissionHistory);
    if (history && history->isVisible()) {
        const std::shared_ptr<TOpenedApplication> shown = m_window.ShownDocument();
        const bool japanese = shown && shown->ApplicationInfo->Region == QLatin1String("jp");
        if (r->NodeType == ntLeaf && r->LeafInfo
            && (japanese || (!r->LeafInfo->operation.isEmpty() && r->LeafInfo->operation != QLatin1String("new"))))
            history->FillVersions(r->LeafInfo, Tree);
        else if (r->NodeType == ntSTFLeaf && leafOfRecord)
            history->FillVersions(const_cast<TLeafInfo*>(leafOfRecord), Tree, true);
    }

    // 2. The cross-reference window follows it too.
    if (m_frm && m_frm->isVisible()) {
        m_frm->DisplayInfo = m_window.AppDisplayInfo;
        if (!leafOfRecord) {
            m_window.ShowStatusText(QString());
            return;
        }
        m_frm->fromTag = GetLeafRelativePath(leafOfRecord);
        m_frm->vstTree = Tree;
        m_frm->TOCViewType = m_window.TOCViewType;
        try {
            const std::shared_ptr<TOpenedApplication> shown = m_window.ShownDocument();
            if (!shown) return;
            BuildReferrencedFileList(*shown, m_frm->ALeafList, r);
            m_frm->lbAppInfo->setText(m_frm->DisplayInfo);
            m_frm->AddLeafInfoToLV();
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("Error occured in btnReferenceListClick(). Error msg: ")
                     + QString::fromUtf8(e.what()));
        }
    }
    m_window.ShowStatusText(QString());
}
