/*
 * Finds the leaves that share a file, lists them in the cross-reference window and keeps the open
 * windows in step with the tree. A command works out which record or file is asked about, fills
 * the window's fields and its ALeafList, and ends in ShowFilledWindow, which shows the list or
 * says that it is empty. A tree click takes a shorter way and only refreshes windows that are
 * already visible. The background runs are left to the jobs object, to which the start, cancel and
 * shutdown calls pass. The window can be null, so it is checked before it is filled.
 */
#include "shell/CrossReferenceController.h"

#include "foundation/LangModule.h"
#include "foundation/OpenedApplication.h"
#include "common/ProgramLog.h"
#include "foundation/widgets/CommandRegistry.h"
#include "foundation/widgets/MainWindowServices.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/DocumentLocation.h"
#include "parsing/Lifecycle.h"
#include "trees/CrossReferenceJobs.h"
#include "shell/uDetail.h"
#include "shell/uSubmissionHistory.h"
#include "trees/CrossReferences.h"
#include "trees/TreeHost.h"
#include "trees/VirtualTree.h"
#include "trees/uReferrencedSF.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>

#include <exception>

namespace {

// Accepts null, which counts as no leaf, so callers may pass a focused record unchecked.
bool IsLeafKind(const TItemNodeInfo* r) { return r && (r->NodeType == ntLeaf || r->NodeType == ntSTFLeaf); }

} // namespace

TCrossReferenceController::TCrossReferenceController(TCrossReferenceHost& Host, QObject* Parent)
    : QObject(Parent), m_host(Host), m_frm(Host.CrossReferencesWindow())
{
    setObjectName(QStringLiteral("CrossReferenceController"));
    // Made as a child of the controller, which therefore deletes it; it works on the host's tree
    // state, so the host must be able to give that by now.
    m_jobs = new TCrossReferenceJobs(Host.TreeState(), this);
    if (m_frm) {
        connect(m_frm, &TFrmReferrencedSF::leftPaneRequested, this, [this] { m_host.RestoreNavigation(); });
        // The window names a tree and this turns it into the page that holds it. The study outline
        // and folder pages are brought forward only when the host has them visible; a tree
        // matching none of the four changes nothing.
        connect(m_frm, &TFrmReferrencedSF::treePageRequested, this, [this](QTreeView* tree) {
            if (tree == m_host.Tree(tkToc))
                m_host.ShowPage(TNavigationPane::pgTOC);
            else if (tree == m_host.Tree(tkSequences))
                m_host.ShowPage(TNavigationPane::pgSequences);
            else if (tree == m_host.Tree(tkStudyOutline) && m_host.IsPageVisible(TNavigationPane::pgStudies))
                m_host.ShowPage(TNavigationPane::pgStudies);
            else if (tree == m_host.Tree(tkFolders) && m_host.IsPageVisible(TNavigationPane::pgFolders))
                m_host.ShowPage(TNavigationPane::pgFolders);
        });
        // vstTree is the tree the present list was made for, set each time the list is filled, so
        // a document opened from the list is tied to that tree.
        connect(m_frm, &TFrmReferrencedSF::openRecordRequested, this,
                [this](PItemNodeInfo record) { m_host.ShowRecordDocument(record, m_frm->vstTree); });
        connect(m_frm, &TFrmReferrencedSF::propertiesRequested, this, [this](PItemNodeInfo record) {
            ShowItemProperties(record, m_host.TreeState().AppDisplayInfo, m_host.Services().ShownDocument(),
                               m_frm->vstTree);
        });
        connect(m_frm, &TFrmReferrencedSF::statusTextRequested, this,
                [this](const QString& text) { m_host.Services().ShowStatusText(text); });
    }

    TCommandRegistry& commands = Host.Services().Commands();
    connect(commands.Add(this, QStringLiteral("Report.CrossReferences"), QStringLiteral("CrossReferences1"),
                         QStringLiteral("&Cross-references...")),
            &QAction::triggered, this, [this] { LeafListreferrencedsamefile1Click(); });

    // This action is kept in a member, unlike the Report command above, because UpdateMenu shows,
    // hides and enables it.
    LeafListreferrencedthesamefile1 = commands.Add(this, QStringLiteral("TreeMenu.LeavesReferencingSameFile"),
                                                   QStringLiteral("LeafListreferrencedthesamefile1"),
                                                   QStringLiteral("Leaves referencing the same file"));
    connect(LeafListreferrencedthesamefile1, &QAction::triggered, this,
            [this] { LeafListreferrencedthesamefile1Click(); });
    // The focused node can change between popups, so the command's state is worked out each time
    // the menu is about to open.
    if (QMenu* menu = Host.TreeMenu()) connect(menu, &QMenu::aboutToShow, this, [this] { UpdateMenu(); });

    if (QAction* tab = Host.TabMenuCommand())
        connect(tab, &QAction::triggered, this, [this] { LeafListreferencedthesamefile1Click(); });

    // The runs and the window hold records of the application shown: the runs end and the
    // window closes, emptied, before it goes.
    connect(&m_host.Services().Hub(), &TDocumentHub::aboutToReplace, this, [this] {
        Shutdown();
        if (m_frm) m_frm->Forget();
    });
}

void TCrossReferenceController::CurrentViewFilled(TVirtualStringTree* Tree)
{
    m_jobs->Start(Tree, {m_host.Tree(tkSequences)});
}

TCrossReferenceController::~TCrossReferenceController() = default;

TFrmReferrencedSF* TCrossReferenceController::Window() const { return m_frm; }

bool TCrossReferenceController::IsFolderTree(const TVirtualStringTree* Tree) const
{
    return Tree && Tree == m_host.Tree(tkFolders);
}

void TCrossReferenceController::Cancel(TVirtualStringTree* Tree) { m_jobs->Cancel(Tree); }

void TCrossReferenceController::Shutdown() { m_jobs->Shutdown(); }

void TCrossReferenceController::StartFolderRun(TVirtualStringTree* FolderTree)
{
    // A missing or empty folder tree starts no run.
    if (!FolderTree || !FolderTree->GetFirst()) return;
    m_jobs->StartFolder(FolderTree);
}

// Decides which tree the tree-menu command speaks about. With neither page in front it gives null,
// and then UpdateMenu hides the command and its click does nothing.
TVirtualStringTree* TCrossReferenceController::ShownTree() const
{
    if (m_host.IsPageShown(TNavigationPane::pgTOC)) return m_host.Tree(tkToc);
    if (m_host.IsPageShown(TNavigationPane::pgSequences)) return m_host.Tree(tkSequences);
    return nullptr;
}

void TCrossReferenceController::UpdateMenu()
{
    if (!LeafListreferrencedthesamefile1) return;
    TVirtualStringTree* tree = ShownTree();
    const TItemNodeInfo* r = tree ? TVirtualStringTree::GetNodeData(tree->FocusedNode()) : nullptr;
    // False for a null record, and the conditions below test it first, so r is not dereferenced
    // when nothing is focused.
    const bool applies = r && CrossReferencesApply(m_host.Services().ShownDocument().get());
    LeafListreferrencedthesamefile1->setVisible(applies && (IsLeafKind(r) || r->NodeType == ntSubmission));
    const TLeafInfo* leaf = GetLeafInfoOfNode(r);
    // Visible and enabled differ: a submission gets both, while a leaf whose referSameFile is
    // false shows the command greyed out. Other kinds of record hide it.
    LeafListreferrencedthesamefile1->setEnabled(applies
                                                && (r->NodeType == ntSubmission || (leaf && leaf->referSameFile)));
}

// A null Asked stands for the whole application. A null FromTag leaves the window's fromTag
// untouched, and the other fields are overwritten on each call.
void TCrossReferenceController::ShowCollection(PItemNodeInfo Asked, const QString& DisplayInfo, const QString* FromTag,
                                               QTreeView* Tree)
{
    if (!m_frm) return;
    m_frm->DisplayInfo = DisplayInfo;
    if (FromTag) m_frm->fromTag = *FromTag;
    m_frm->vstTree = Tree;
    m_frm->TOCViewType = m_host.TreeState().TOCViewType;
    const std::shared_ptr<TOpenedApplication> shown = m_host.Services().ShownDocument();
    if (!shown) return;
    try {
        BuildReferrencedFileList(*shown, m_frm->ALeafList, Asked);
    } catch (const std::exception& e) {
        // A failure while collecting is logged and ends the command, so neither the window nor the
        // "no reference" message appears for a list that was not finished.
        WriteLog(QStringLiteral("Error occured in btnReferenceListClick(). Error msg: ") + QString::fromUtf8(e.what()));
        return;
    }
    ShowFilledWindow();
}

void TCrossReferenceController::ShowFilledWindow()
{
    // An empty result gives a message instead of an empty window; a window already open stays open
    // behind it with its rows not rebuilt.
    if (m_frm->ALeafList.isEmpty()) {
        TalveraMessageDlg(LangText("msg.no.reference.same.file", "No other leaf references the same file."),
                          TalveraCaption(), mtInformation, {mbOK});
        return;
    }
    // Calling show() on a visible window would change nothing, so its label and rows are rebuilt
    // here and it is raised above the others.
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
    TVirtualStringTree* toc = m_host.Tree(tkToc);
    if (!toc || toc->TopLevelCount() == 0) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors stack in Qt, so each one set needs one restore. The destructor does it on
    // every way out of the method, exceptions included.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    ShowCollection(nullptr, m_host.TreeState().AppDisplayInfo, nullptr, toc);
}

void TCrossReferenceController::LeafListreferrencedthesamefile1Click()
{
    const TTreeHost& state = m_host.TreeState();
    // Nothing is collected while the trees are removing nodes or building their hierarchy, when
    // the focused node may not last.
    if (state.IsRemovingNonChildNodes() || state.IsBuildingHierarchical()) return;
    TVirtualStringTree* tree = ShownTree();
    PItemNodeInfo r = tree ? TVirtualStringTree::GetNodeData(tree->FocusedNode()) : nullptr;
    if (!r) return;
    // Only an ntLeaf supplies a tag. For any other record null is passed on, and ShowCollection
    // then leaves fromTag alone.
    const TLeafInfo* leaf = r->NodeType == ntLeaf ? r->LeafInfo : nullptr;
    const QString tag = leaf ? GetLeafRelativePath(leaf) : QString();
    ShowCollection(r, state.AppDisplayInfo, leaf ? &tag : nullptr, tree);
}

// Works from the active tab and not from a focused node: the window is headed by the leaf's title
// instead of the application's line, and its tree is the one the tab was opened from. A tab
// without a record or a leaf ends the call.
void TCrossReferenceController::LeafListreferencedthesamefile1Click()
{
    PItemNodeInfo r = m_host.ActiveTabRecord();
    if (!r) return;
    const TLeafInfo* leaf = GetLeafInfoOfNode(r);
    if (!leaf) return;
    const QString tag = GetLeafRelativePath(leaf);
    ShowCollection(r, leaf->title, &tag, m_host.ActiveTabTree());
}

void TCrossReferenceController::LeafListreferencedthesamefile2Click()
{
    LeafListreferencedthesamefile2Click(m_host.Tree(tkFolders));
}

// Goes from a file to its leaves, the other way round from the commands above, so it fills the
// window itself instead of using ShowCollection. Only a focused ntPhysicsFile record with file
// information is accepted.
void TCrossReferenceController::LeafListreferencedthesamefile2Click(TVirtualStringTree* FileTree)
{
    const TItemNodeInfo* r = FileTree ? TVirtualStringTree::GetNodeData(FileTree->FocusedNode()) : nullptr;
    const std::shared_ptr<TOpenedApplication> shown = m_host.Services().ShownDocument();
    if (!m_frm || !r || r->NodeType != ntPhysicsFile || !r->PhysicsFileInfo || !shown) return;
    const QString file = r->PhysicsFileInfo->LongFileName;
    m_frm->DisplayInfo = file;
    // The results are leaves and not files, so the list is tied to the sequence tree even though
    // the command came from a file tree.
    m_frm->vstTree = m_host.Tree(tkSequences);
    m_frm->TOCViewType = m_host.TreeState().TOCViewType;
    // The leaves naming this file, when at least two different leaves do.
    const QString key = NormalisedLocation(file);
    std::vector<TCrossRefCandidate> naming;
    for (TCrossRefCandidate& c : CrossReferenceCandidates(*shown))
        if (c.Leaf && NormalisedLocation(c.Leaf->url) == key) naming.push_back(std::move(c));
    std::vector<PItemNodeInfo> found;
    try {
        CollectSharedFileRecords(naming, found);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Error occured in btnReferenceListClick(). Error msg: ") + QString::fromUtf8(e.what()));
        return;
    }
    // The list is replaced only after collecting has succeeded; on an exception the window keeps
    // the rows it had.
    m_frm->ALeafList = QList<PItemNodeInfo>(found.begin(), found.end());
    ShowFilledWindow();
}

// Refreshes the revisions window and the cross-reference window for the clicked record, each only
// if it is already visible; a click does not open either. The two are independent, so one may be
// updated while the other is closed.
void TCrossReferenceController::VSTeCTDTOCClick(TVirtualStringTree* Tree, TVirtualNode* Node)
{
    PItemNodeInfo r = TVirtualStringTree::GetNodeData(Node);
    if (!Tree || !r) return;
    const TLeafInfo* leafOfRecord = GetLeafInfoOfNode(r);

    // The revisions window follows the leaf clicked; a "new" leaf outside Japan has none.
    TFrmSubmissionHistory* history = m_host.RevisionsWindow();
    if (history && history->isVisible()) {
        const std::shared_ptr<TOpenedApplication> shown = m_host.Services().ShownDocument();
        const bool japanese = shown && shown->ApplicationInfo->Region == QLatin1String("jp");
        // With region "jp" each ntLeaf with leaf information is filled in, even a "new" one.
        // Elsewhere "replace" is filled in, while "new" and an empty operation are passed over and
        // the window keeps what it showed. An ntSTFLeaf is filled in whatever its region or
        // operation.
        if (r->NodeType == ntLeaf && r->LeafInfo
            && (japanese || (!r->LeafInfo->operation.isEmpty() && r->LeafInfo->operation != QLatin1String("new"))))
            history->FillVersions(r->LeafInfo, Tree);
        else if (r->NodeType == ntSTFLeaf && leafOfRecord)
            history->FillVersions(const_cast<TLeafInfo*>(leafOfRecord), Tree, true);
    }

    // The cross-reference window follows it too.
    if (m_frm && m_frm->isVisible()) {
        m_frm->DisplayInfo = m_host.TreeState().AppDisplayInfo;
        // A record without a leaf, such as a heading, leaves the listed rows as they are and only
        // clears the status line.
        if (!leafOfRecord) {
            m_host.Services().ShowStatusText(QString());
            return;
        }
        m_frm->fromTag = GetLeafRelativePath(leafOfRecord);
        m_frm->vstTree = Tree;
        m_frm->TOCViewType = m_host.TreeState().TOCViewType;
        try {
            const std::shared_ptr<TOpenedApplication> shown = m_host.Services().ShownDocument();
            if (!shown) return;
            // ShowFilledWindow is not used here: it would raise the window and put up a message
            // for each clicked leaf that shares nothing. An empty result simply empties the list.
            BuildReferrencedFileList(*shown, m_frm->ALeafList, r);
            m_frm->lbAppInfo->setText(m_frm->DisplayInfo);
            m_frm->AddLeafInfoToLV();
        } catch (const std::exception& e) {
            // A failed refresh is only logged, and the click still goes on to clear the status
            // line below.
            WriteLog(QStringLiteral("Error occured in btnReferenceListClick(). Error msg: ")
                     + QString::fromUtf8(e.what()));
        }
    }
    m_host.Services().ShowStatusText(QString());
}
