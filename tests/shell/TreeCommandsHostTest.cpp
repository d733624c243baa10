// The tree commands as their own controller: with a stub of the window's services and of the
// window's part (TTreeCommandsHost), the folder popup's review commands and the review-status
// entries reach the window, the folder page is built from the configuration and the document
// shown on its first showing only, the popup places the items other controllers made, and a file
// opened from the folder tree is the jump target.

#include "documents/DocumentTabs.h"
#include "foundation/ConfigItem.h"
#include "foundation/OpenedApplication.h"
#include "foundation/widgets/MainWindowServices.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/ParseModule.h"
#include "shell/DocumentInfo.h"
#include "shell/TreeCommands.h"
#include "trees/NavigationPane.h"
#include "trees/TreeHost.h"
#include "trees/VirtualTree.h"
#include "support/TestSupport.h"
#include "support/StubNavigationHost.h"
#include "support/StubServices.h"

#include <QAction>
#include <QDir>
#include <QHBoxLayout>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace treecommandshosttest {

// The window around the navigation pane, with a logged-in review user who may write notes and
// tasks and set statuses.
class ReviewHost : public testsupport::StubNavigationHost {
public:
    ReviewHost()
    {
        indications.LoggedIn = true;
        indications.reviewNote = indications.createTask = QStringLiteral("1");
        indications.reviewStatus = QStringLiteral("2");
    }
};

class StubWindow : public testsupport::StubServices, public TTreeCommandsHost {
public:
    StubWindow() { hub.Replace(catalog.NewDocument()); }
    ~StubWindow() override { hub.Replace(nullptr); }
    QStringList steps;
    TDmParse catalog;
    ReviewHost navigationHost;
    // The trees' state: the navigation pane's.
    TTreeHost* state = nullptr;
    TVirtualNode* jumpTarget = nullptr;
    // Names the trees in the steps.
    std::function<QString(TVirtualStringTree*)> treeName = [](TVirtualStringTree*) { return QString("?"); };

    // The test's own catalog, which the application shown is of.
    TDmParse& Catalog() override { return catalog; }

    TTreeHost& TreeState() override { return *state; }
    TVirtualStringTree* OpenActivityTree() const override { return nullptr; }
    bool IsVerifying() const override { return false; }
    // The catalog's review words.
    const TTesselConst& words() const
    {
        static const TTesselConst fallback;
        return catalog.TesselConst ? *catalog.TesselConst : fallback;
    }
    QStringList ReviewStatuses() const override
    {
        const TTesselConst& words = this->words();
        // The regulatory approval in a letter case of its own.
        return {words.ReviewRtatusNotReviewed, words.ReviewRtatusNeedAttention, words.RegulatoryApproved.toLower(),
                words.ReviewRtatusQCPass};
    }
    void SetReviewStatus(const QString& Status) override { steps << "status " + Status; }
    void ShowNotes() override { steps << "notes"; }
    void ShowTasks() override { steps << "tasks"; }
    void ShowSetReviewStatus() override { steps << "status dialog"; }
    void AddToMyDocumentList(TVirtualStringTree* Tree) override { steps << "document list " + treeName(Tree); }
    void ShowLeavesReferencingFile(TVirtualStringTree* Tree) override { steps << "same file " + treeName(Tree); }
    void MarkSharedFiles(TVirtualStringTree* Tree) override { steps << "mark shared " + treeName(Tree); }
    void ShowTrackingTable() override { steps << "tracking table"; }
    void ShowRegulatoryActivity(TSubmissionInfo*) override { steps << "regulatory activity"; }
    void SetJumpTarget(TVirtualNode* Node) override { jumpTarget = Node; }
    void ShowSearchResults() override { steps << "search results"; }
    bool HasSearchResults() const override { return false; }
    void ClearSearchResults() override { steps << "clear search results"; }
    QMenu* treeMenu = nullptr;
    QTreeWidget* bookmarks = nullptr;
    QTabWidget* bottom = nullptr;
    QWidget* clearGoesBefore = nullptr;
    QMenu* TreeMenu() override { return treeMenu; }
    QTreeWidget* BookmarksList() override { return bookmarks; }
    QTabWidget* BottomPane() override { return bottom; }
    QWidget* ClearGoesBefore() override { return clearGoesBefore; }
};

class TreeCommandsHostTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    StubWindow window;
    QWidget body;
    QHBoxLayout* layout = new QHBoxLayout(&body);
    TNavigationPane nav{window, window.navigationHost, &body, layout, nullptr};
    TDocumentTabs tabs{window, &body, &body};
    QTreeWidget bookmarks;
    QTabWidget bottom;
    // The bottom pane's strip of buttons right of its page tabs: "Export", then minimise.
    QWidget* strip = new QWidget;
    QToolButton* exportButton = new QToolButton(strip);
    QToolButton* minimise = new QToolButton(strip);
    TDocumentInfo info{window, &bookmarks, nullptr};
    QMenu treeMenu;
    QAction madeElsewhere{QStringLiteral("Add To Print Job (made elsewhere)"), nullptr};
    std::unique_ptr<TTreeCommands> commands;
    QStringList messages;

    void SetUp() override
    {
        SetMessageDlgPresenter([this](const QString& msg, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
            messages << msg;
            return int(mrOk);
        });
        window.state = &nav.State();
        layout->addWidget(new QWidget(&body), 1);
        nav.SetupTrees();
        bottom.addTab(new QWidget, QStringLiteral("Bookmarks"));
        auto* row = new QHBoxLayout(strip);
        row->addWidget(exportButton);
        row->addWidget(minimise);
        bottom.setCornerWidget(strip, Qt::TopRightCorner);
        window.treeMenu = &treeMenu;
        window.bookmarks = &bookmarks;
        window.bottom = &bottom;
        window.clearGoesBefore = exportButton;
        window.Commands().Place(
            &treeMenu, {TTreeCommands::TocItemId(piAddToPrintJob), TTreeCommands::TocItemId(piAddToBookmarks)});
        commands = std::make_unique<TTreeCommands>(window, window, window.catalog, nav, tabs, info, nullptr);
        // Another area's command of the popup, registered after the tree commands were made.
        window.Commands().Register(TTreeCommands::TocItemId(piAddToPrintJob), &madeElsewhere);
        window.treeName = [this](TVirtualStringTree* tree) {
            return tree == nav.FolderTree() ? QString("folders")
                : tree == nav.TocTree()     ? QString("toc")
                                            : QString("?");
        };
    }
    void TearDown() override
    {
        tabs.CloseAllTabs1Click();
        commands.reset();
        SetMessageDlgPresenter({});
    }
    // A file node of the folder tree, focused.
    TVirtualNode* focusedFile(const QString& path, bool sharedByLeaves)
    {
        TVirtualStringTree* tree = nav.FolderTree();
        TVirtualNode* folder = tree->AddChild(nullptr);
        folder->Data.NodeType = ntPhysicsFolder;
        TVirtualNode* file = tree->AddChild(folder);
        file->Data.NodeType = ntPhysicsFile;
        auto fileInfo = std::make_unique<TPhysicsFileInfo>();
        fileInfo->LongFileName = path;
        fileInfo->FileName = QFileInfo(path).fileName();
        fileInfo->referSameFile = sharedByLeaves;
        file->Data.PhysicsFileInfo = fileInfo.get();
        file->OwnedObject = std::move(fileInfo);
        tree->SetFocusedNode(file);
        return file;
    }
    QStringList captions(QMenu* menu) const
    {
        QStringList out;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) out << a->text();
        return out;
    }
};

TEST_F(TreeCommandsHostTest, TheFolderPopupsReviewCommandsAndStatusesReachTheWindow)
{
    window.ShownDocument()->ApplicationInfo->Region = "us";
    focusedFile(dir.filePath("m1/us/cover.pdf"), true);
    emit commands->pmFV->aboutToShow();
    for (TFolderPopupItem i : {fpNotes, fpTasks, fpLeafsReferenceSameFile, fpSetReviewStatusMenu})
        ASSERT_TRUE(commands->FolderItem(i)->isVisible() && commands->FolderItem(i)->isEnabled()) << int(i);
    // The statuses the user may set: all but the regulatory approval.
    QMenu* statuses = commands->FolderItem(fpSetReviewStatusMenu)->menu();
    const TTesselConst& words = window.words();
    EXPECT_EQ(captions(statuses),
              (QStringList{words.ReviewRtatusNotReviewed, words.ReviewRtatusNeedAttention, words.ReviewRtatusQCPass}));

    commands->FolderItem(fpNotes)->trigger();
    commands->FolderItem(fpTasks)->trigger();
    commands->FolderItem(fpLeafsReferenceSameFile)->trigger();
    statuses->actions().at(1)->trigger();
    EXPECT_EQ(window.steps,
              (QStringList{"notes", "tasks", "same file folders", "status " + words.ReviewRtatusNeedAttention}));

    // A file no leaf shares offers no list of the leaves naming it.
    window.steps.clear();
    nav.FolderTree()->Clear();
    focusedFile(dir.filePath("m1/us/form.pdf"), false);
    emit commands->pmFV->aboutToShow();
    EXPECT_FALSE(commands->FolderItem(fpLeafsReferenceSameFile)->isEnabled()
                 && commands->FolderItem(fpLeafsReferenceSameFile)->isVisible());
}

// The table-of-contents popup's regulatory approval goes to the window with the catalog's word for
// it; the item made by another controller takes its place in the popup instead of a new one, also
// when it is registered after the tree commands were made.
TEST_F(TreeCommandsHostTest, TheTocPopupPlacesOtherControllersItemsAndSetsTheApproval)
{
    EXPECT_EQ(commands->TocItem(piAddToPrintJob), &madeElsewhere);
    EXPECT_TRUE(treeMenu.actions().contains(&madeElsewhere));
    EXPECT_EQ(treeMenu.findChild<QAction*>(QStringLiteral("AddToPrintJob1")), nullptr)
        << "no second item for a command made elsewhere";
    ASSERT_NE(commands->TocItem(piAddToBookmarks), nullptr);
    EXPECT_EQ(commands->TocItem(piAddToBookmarks)->objectName(), "AddToOfflineWorkspace1");
    // It stands at its place, before "Add To Bookmarks", and the popup's answer governs it: with
    // no node focused nothing shows.
    EXPECT_LT(treeMenu.actions().indexOf(&madeElsewhere),
              treeMenu.actions().indexOf(commands->TocItem(piAddToBookmarks)));
    ASSERT_TRUE(madeElsewhere.isVisible());
    emit treeMenu.aboutToShow();
    EXPECT_FALSE(madeElsewhere.isVisible());
    EXPECT_FALSE(commands->TocItem(piAddToBookmarks)->isVisible());

    QAction* approved = commands->TocItem(piSetRegulatoryStatus)->menu()->actions().value(0);
    ASSERT_NE(approved, nullptr);
    approved->trigger();
    EXPECT_EQ(window.steps, QStringList{"status " + window.words().RegulatoryApproved});
    commands->TocItem(piTrackingTable)->trigger();
    EXPECT_EQ(window.steps.value(1), "tracking table");
}

// The folder page, on its first showing, shows the last opened folder and the in-process sequence
// folders of the document shown that lie outside it, and asks the window once to mark the files
// that leaves share.
TEST_F(TreeCommandsHostTest, TheFolderPageIsBuiltOnItsFirstShowingFromTheConfigurationAndTheDocument)
{
    ASSERT_TRUE(testsupport::WriteFile(dir.filePath("app/0000/index.xml"), "<ectd/>"));
    ASSERT_TRUE(testsupport::WriteFile(dir.filePath("prep/0001/index.xml"), "<ectd/>"));
    ASSERT_TRUE(testsupport::WriteFile(dir.filePath("app/0002/index.xml"), "<ectd/>"));
    window.config.LastOpenedPath = dir.filePath("app");
    TBackboneInfoManager& backbones = *window.ShownDocument()->BackboneInfoManager;
    for (const QString& root : {dir.filePath("prep/0001/"), dir.filePath("app/0002/")}) {
        auto* bb = window.ShownDocument()->Store().New<TBackboneInfo>();
        bb->BackboneRootUrl = root;
        bb->InProcessType = iptInProcess;
        backbones.AddToBackboneInfoList(bb);
    }

    nav.SetPageVisible(TNavigationPane::pgFolders, true);
    nav.ShowPage(TNavigationPane::pgFolders);
    TVirtualStringTree* folders = nav.FolderTree();
    QStringList shownFolders;
    folders->Walk(nullptr, [&](TVirtualNode* n) {
        if (n->Data.NodeType == ntPhysicsFolder && n->Data.PhysicsFolderInfo)
            shownFolders << QDir::cleanPath(n->Data.PhysicsFolderInfo->LongFolderName);
    });
    ASSERT_NE(folders->GetFirst(), nullptr);
    EXPECT_EQ(QDir::cleanPath(folders->GetFirst()->Data.PhysicsFolderInfo->LongFolderName),
              QDir::cleanPath(dir.filePath("app")));
    EXPECT_EQ(shownFolders.count(QDir::cleanPath(dir.filePath("prep/0001"))), 1)
        << shownFolders.join("|").toStdString();
    EXPECT_EQ(shownFolders.count(QDir::cleanPath(dir.filePath("app/0002"))), 1)
        << "a sequence inside the folder is shown once, as part of it";
    EXPECT_EQ(window.steps, QStringList{"mark shared folders"});
    EXPECT_EQ(folders->FocusedNode(), folders->GetFirst());

    nav.ShowPage(TNavigationPane::pgTOC);
    nav.ShowPage(TNavigationPane::pgFolders);
    EXPECT_EQ(window.steps, QStringList{"mark shared folders"}) << "built once";
}

// Enter on a file of the folder tree opens it; its node is where a jump returns to.
TEST_F(TreeCommandsHostTest, AFileOpenedFromTheFolderTreeIsTheJumpTarget)
{
    // A file that has gone: the tab is asked for, and the window tells that it cannot open.
    TVirtualNode* file = focusedFile(dir.filePath("gone.pdf"), false);
    QList<PItemNodeInfo> opened;
    QObject::connect(&tabs, &TDocumentTabs::documentOpenRequested, &tabs,
                     [&opened](PItemNodeInfo record, bool) { opened << record; });
    emit nav.FolderTree()->enterPressed(file);
    EXPECT_EQ(window.jumpTarget, file);
    EXPECT_EQ(opened, QList<PItemNodeInfo>{&file->Data});
    EXPECT_EQ(messages.size(), 1);
}

// The bookmarks' "Clear" joins the bottom pane's strip before the button the window names.
TEST_F(TreeCommandsHostTest, TheBookmarksClearButtonGoesBeforeTheNamedButtonOfTheStrip)
{
    auto* clear = strip->findChild<QToolButton*>(QStringLiteral("sbtnClearAllResults"));
    ASSERT_NE(clear, nullptr);
    QLayout* row = strip->layout();
    EXPECT_EQ(row->indexOf(clear), 0);
    EXPECT_EQ(row->indexOf(exportButton), 1);
    EXPECT_EQ(row->indexOf(minimise), 2);
}

} // namespace treecommandshosttest
