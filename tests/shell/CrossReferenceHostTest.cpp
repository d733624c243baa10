// The cross-reference commands as a controller of their own: with a stub of the window's
// services and of the window's part (its trees and pages, the active tab, the trees' state), on
// a generated application whose leaves share files, the background run tells the host when it
// starts and ends, the Report menu, tree menu and tab menu commands fill the "Cross-references"
// window, and the window's hooks reach the host's named steps.

#include "support/TestParse.h"
#include "foundation/ConfigItem.h"
#include "foundation/widgets/CommandRegistry.h"
#include "foundation/widgets/MainWindowServices.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "trees/CrossReferenceJobs.h"
#include "shell/CrossReferenceController.h"
#include "support/TestSupport.h"
#include "trees/CrossReferences.h"
#include "trees/TreeHost.h"
#include "trees/VirtualTree.h"
#include "trees/uReferrencedSF.h"

#include "EctdGenerator.h"
#include "support/StubServices.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

namespace crossreferencehosttest {

QString LeafName(const TItemNodeInfo* r)
{
    const TLeafInfo* leaf = GetLeafInfoOfNode(r);
    return leaf && leaf->SubmInfo ? leaf->SubmInfo->SequenceNumber + "/" + leaf->ID : QStringLiteral("?");
}

QStringList LeafNames(const QList<PItemNodeInfo>& list)
{
    QStringList out;
    for (const TItemNodeInfo* r : list) out << LeafName(r);
    out.sort();
    return out;
}

class StubCrossRefHost : public testsupport::StubServices, public TCrossReferenceHost {
public:
    TDocumentHub stateHub;
    TTreeHost state{&stateHub};
    std::map<TTreeKind, TVirtualStringTree*> trees;
    std::optional<TNavigationPane::TPage> pageShown;
    QSet<TNavigationPane::TPage> pagesVisible;
    PItemNodeInfo active = nullptr;
    QStringList steps;

    // The window's part.
    TMainWindowServices& Services() override { return *this; }
    TTreeHost& TreeState() override { return state; }
    TVirtualStringTree* Tree(TTreeKind Which) override
    {
        const auto it = trees.find(Which);
        return it == trees.end() ? nullptr : it->second;
    }
    bool IsPageShown(TNavigationPane::TPage Page) override { return pageShown == Page; }
    bool IsPageVisible(TNavigationPane::TPage Page) override { return pagesVisible.contains(Page); }
    void ShowPage(TNavigationPane::TPage Page) override { steps << QStringLiteral("page %1").arg(int(Page)); }
    void RestoreNavigation() override { steps << "restore navigation"; }
    PItemNodeInfo ActiveTabRecord() override { return active; }
    void ShowRecordDocument(PItemNodeInfo Record, QTreeView*) override { steps << "open " + LeafName(Record); }
    TFrmSubmissionHistory* RevisionsWindow() override { return nullptr; }
    TFrmReferrencedSF* window = nullptr;
    QMenu* treeMenu = nullptr;
    QAction* tabCommand = nullptr;
    TFrmReferrencedSF* CrossReferencesWindow() override { return window; }
    QMenu* TreeMenu() override { return treeMenu; }
    QAction* TabMenuCommand() override { return tabCommand; }
};

class CrossReferenceHostTest : public ::testing::Test {
protected:
    testsupport::ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    QTemporaryDir dir;
    std::unique_ptr<TestParse> parse;
    StubCrossRefHost host;
    TVirtualStringTree toc, sequences, folders, studies;
    QAction* reportCommand = nullptr; // the Report menu's command, the controller's own
    QAction tabCommand{QStringLiteral("Leaf List referenced the same file")};
    QMenu treeMenu;
    TFrmReferrencedSF* frm = nullptr; // owned by the host's owner widget
    std::unique_ptr<TCrossReferenceController> commands;
    QStringList boxes;

    void SetUp() override
    {
        qRegisterMetaType<TVirtualStringTree*>();
        ectdgen::WriteOptions options;
        options.dtdDir = testsupport::DtdDir();
        const auto written = ectdgen::WriteApplication(ectdgen::SharedFilesApplication(), dir.path(), options);
        ASSERT_TRUE(written.ok) << written.error.toStdString();
        parse = std::make_unique<TestParse>();
        parse->ReadApplicationFolder(dir.path());
        InvalidateLifecycleIndex(parse->Document());
        host.hub.Replace(parse->Shared());
        host.stateHub.Replace(parse->Shared());
        host.state.AppDisplayInfo = QStringLiteral("Application 123456");
        host.trees = {{tkToc, &toc}, {tkSequences, &sequences}, {tkFolders, &folders}, {tkStudyOutline, &studies}};
        SetMessageDlgPresenter([this](const QString& msg, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
            boxes << msg;
            return int(mrOk);
        });
        frm = new TFrmReferrencedSF(&host.owner);
        host.window = frm;
        host.treeMenu = &treeMenu;
        host.tabCommand = &tabCommand;
        host.Commands().Place(&treeMenu, {QStringLiteral("TreeMenu.LeavesReferencingSameFile")});
        commands = std::make_unique<TCrossReferenceController>(host, nullptr);
        reportCommand = host.Commands().Action(QStringLiteral("Report.CrossReferences"));
        ASSERT_NE(reportCommand, nullptr);
        EXPECT_EQ(reportCommand->parent(), commands.get());
        EXPECT_EQ(reportCommand->objectName(), "CrossReferences1");
        EXPECT_EQ(reportCommand->text(), "&Cross-references...");
    }
    void TearDown() override
    {
        commands.reset();
        SetMessageDlgPresenter({});
        InvalidateLifecycleIndex(parse->Document());
    }

    PItemNodeInfo record(const QString& name)
    {
        for (TSubmissionInfo* s : parse->ApplicationInfo->GetSubmissionList())
            for (PItemNodeInfo r : s->ItemNodeInfoList)
                if (r && r->NodeType == ntLeaf && LeafName(r) == name) return r;
        return nullptr;
    }

    // A focused node of `tree` that stands for the leaf `name`, as the tree builders make it.
    TVirtualNode* focusLeaf(TVirtualStringTree& tree, const QString& name)
    {
        PItemNodeInfo r = record(name);
        EXPECT_NE(r, nullptr);
        TVirtualNode* node = tree.AddChild(nullptr);
        node->Data.NodeType = ntLeaf;
        node->Data.LeafInfo = r ? r->LeafInfo : nullptr;
        tree.SetFocusedNode(node);
        return node;
    }

    // The run over the table of contents, waited for.
    void runOverTheTableOfContents()
    {
        commands->CurrentViewFilled(&toc);
        ASSERT_TRUE(testsupport::SpinUntil([this] { return !commands->Jobs().IsRunning(&toc); }, 15000));
    }
};

} // namespace crossreferencehosttest

using crossreferencehosttest::CrossReferenceHostTest;
using crossreferencehosttest::LeafNames;

// The run over the table of contents goes on until the leaves it found are in the trees' state; an
// empty folder view starts no run; shutting down ends the run under way without its result; a
// Japanese application has no run.
TEST_F(CrossReferenceHostTest, TheRunEndsWithTheLeavesFoundInTheTreesState)
{
    TCrossReferenceJobs& jobs = commands->Jobs();
    commands->CurrentViewFilled(&toc);
    EXPECT_TRUE(jobs.IsRunning(&toc));
    ASSERT_TRUE(testsupport::SpinUntil([&] { return !jobs.IsRunning(&toc); }, 15000));
    EXPECT_EQ(host.state.CrossReferencedLeaves().size(), 5);

    commands->StartFolderRun(&folders);
    EXPECT_FALSE(jobs.IsRunning(&folders)) << "an empty folder view has nothing to mark";

    host.state.ClearCrossReferencedLeaves();
    commands->CurrentViewFilled(&toc);
    EXPECT_TRUE(jobs.IsRunning(&toc));
    commands->Shutdown();
    EXPECT_FALSE(jobs.IsRunning(&toc));
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.state.CrossReferencedLeaves().isEmpty()) << "a stopped run's result is dropped";

    parse->ApplicationInfo->Region = QStringLiteral("jp");
    commands->CurrentViewFilled(&toc);
    EXPECT_FALSE(jobs.IsRunning(&toc));
}

// Report menu "Cross-references...": every leaf sharing a file, under the application's line;
// nothing without a table of contents.
TEST_F(CrossReferenceHostTest, TheReportCommandListsEveryLeafSharingAFile)
{
    reportCommand->trigger();
    EXPECT_FALSE(frm->isVisible());
    EXPECT_TRUE(boxes.isEmpty());

    toc.AddChild(nullptr)->Data.NodeType = ntApplication;
    reportCommand->trigger();
    ASSERT_TRUE(frm->isVisible());
    EXPECT_EQ(LeafNames(frm->ALeafList),
              (QStringList{"0000/intro", "0000/qos", "0001/intro-upper", "0001/qos-again", "0002/qos-third"}));
    EXPECT_EQ(frm->DisplayInfo, "Application 123456");
    EXPECT_EQ(frm->vstTree.data(), static_cast<QTreeView*>(&toc));
}

// The tree menu's command follows the focused node of the table of contents or sequence tree:
// shown for a leaf, enabled when it shares its file, and it lists the other leaves naming that
// file; while a tree is being built it does nothing; another page in front hides it.
TEST_F(CrossReferenceHostTest, TheTreeMenuCommandFollowsTheFocusedLeaf)
{
    runOverTheTableOfContents();
    QAction* command = commands->LeafListreferrencedthesamefile1;
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(treeMenu.actions().contains(command));
    struct Case {
        const char* name;
        TNavigationPane::TPage page;
        TVirtualStringTree* tree;
        const char* leaf;
        bool shown;
        bool enabled;
        QStringList listed;
    };
    const Case cases[] = {
        {"shared, table of contents",
         TNavigationPane::pgTOC,
         &toc,
         "0000/qos",
         true,
         true,
         {"0001/qos-again", "0002/qos-third"}},
        {"shared, sequences", TNavigationPane::pgSequences, &sequences, "0001/intro-upper", true, true, {"0000/intro"}},
        {"not shared", TNavigationPane::pgTOC, &toc, "0000/co", true, false, {}},
        {"folder page in front", TNavigationPane::pgFolders, &toc, "0000/qos", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frm->hide();
        frm->ALeafList.clear();
        c.tree->Clear();
        focusLeaf(*c.tree, c.leaf);
        host.pageShown = c.page;
        emit treeMenu.aboutToShow();
        EXPECT_EQ(command->isVisible(), c.shown);
        EXPECT_EQ(command->isEnabled(), c.enabled);
        if (!c.enabled) continue;
        command->trigger();
        ASSERT_TRUE(frm->isVisible());
        EXPECT_EQ(LeafNames(frm->ALeafList), c.listed);
        EXPECT_EQ(frm->vstTree.data(), static_cast<QTreeView*>(c.tree));
        EXPECT_FALSE(frm->fromTag.isEmpty());

        // While a tree is being rebuilt the command waits.
        frm->hide();
        frm->ALeafList.clear();
        host.state.SetBuildingHierarchical(true);
        command->trigger();
        EXPECT_FALSE(frm->isVisible());
        host.state.SetBuildingHierarchical(false);
    }
}

// The tab menu's command lists the leaves sharing the file of the active tab's document, under
// the leaf's title; a leaf sharing nothing says so.
TEST_F(CrossReferenceHostTest, TheTabCommandListsTheLeavesSharingTheTabsFile)
{
    tabCommand.trigger();
    EXPECT_FALSE(frm->isVisible()) << "no tab, nothing to ask";
    host.active = record("0002/qos-third");
    tabCommand.trigger();
    ASSERT_TRUE(frm->isVisible());
    EXPECT_EQ(LeafNames(frm->ALeafList), (QStringList{"0000/qos", "0001/qos-again"}));
    EXPECT_EQ(frm->DisplayInfo, host.active->LeafInfo->title);
    EXPECT_TRUE(boxes.isEmpty());

    frm->hide();
    host.active = record("0000/limits");
    tabCommand.trigger();
    EXPECT_FALSE(frm->isVisible());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("same file")) << boxes[0].toStdString();
}

// The window's own commands reach the host: its tree's page comes to the front (the study and
// folder pages only when the window has them), the navigation pane comes back, a record opens
// in a tab, and a click in a tree refreshes the list and clears the status text.
TEST_F(CrossReferenceHostTest, TheWindowsHooksReachTheHostsSteps)
{
    emit frm->treePageRequested(&toc);
    emit frm->treePageRequested(&sequences);
    emit frm->treePageRequested(&studies);
    emit frm->treePageRequested(&folders);
    host.pagesVisible = {TNavigationPane::pgStudies, TNavigationPane::pgFolders};
    emit frm->treePageRequested(&studies);
    emit frm->treePageRequested(&folders);
    emit frm->leftPaneRequested();
    emit frm->openRecordRequested(record("0000/qos"));
    EXPECT_EQ(host.steps,
              (QStringList{QStringLiteral("page %1").arg(int(TNavigationPane::pgTOC)),
                           QStringLiteral("page %1").arg(int(TNavigationPane::pgSequences)),
                           QStringLiteral("page %1").arg(int(TNavigationPane::pgStudies)),
                           QStringLiteral("page %1").arg(int(TNavigationPane::pgFolders)), "restore navigation",
                           "open 0000/qos"}));

    // A click on a leaf while the window shows follows it.
    runOverTheTableOfContents();
    host.pageShown = TNavigationPane::pgTOC;
    focusLeaf(toc, "0000/qos");
    commands->LeafListreferrencedthesamefile1->trigger();
    ASSERT_TRUE(frm->isVisible());
    TVirtualNode* other = focusLeaf(sequences, "0001/intro-upper");
    host.statusTexts.clear();
    commands->VSTeCTDTOCClick(&sequences, other);
    EXPECT_EQ(LeafNames(frm->ALeafList), QStringList{"0000/intro"});
    EXPECT_EQ(frm->vstTree.data(), static_cast<QTreeView*>(&sequences));
    EXPECT_EQ(frm->lbAppInfo->text(), "Application 123456");
    EXPECT_EQ(host.statusTexts, QStringList{QString()});
}
