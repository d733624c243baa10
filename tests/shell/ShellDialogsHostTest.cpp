// The window's dialogs as their own controller: with a stub of the window's services and of its
// part of the dialogs, a navigation pane of its own and a document of the test's own (no global),
// the Options dialog is filled from the shown document and writes through the host, its changes
// run the host's steps in their order and reach the catalog and the document, the tree menu's
// items follow the page in front and the shown document, and the revisions window opens its tabs
// through the host.

#include "foundation/ConfigItem.h"
#include "foundation/OpenedApplication.h"
#include "foundation/widgets/MainWindowServices.h"
#include "foundation/widgets/uConfig.h"
#include "parsing/ParseModule.h"
#include "shell/ShellDialogs.h"
#include "shell/uSubmissionHistory.h"
#include "support/TestParse.h"
#include "support/TestSupport.h"
#include "trees/NavigationPane.h"
#include "trees/TreeHost.h"
#include "trees/VirtualTree.h"
#include "support/StubNavigationHost.h"
#include "support/StubServices.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QTabWidget>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace shelldialogshosttest {

// Plays both roles the dialogs ask for, services and host, which is why SetUp passes the same
// object twice to the TShellDialogs constructor. Host calls that act on the window leave a short
// text, so one list comparison checks both which calls came and their order.
class StubWindow : public testsupport::StubServices, public TShellDialogsHost {
public:
    // Getters and WriteConfig leave no entry here, so an empty list means no view was touched even
    // when the configuration was written.
    QStringList steps;
    // Filled by OpenInNewTab alone, so it does not run parallel to the steps.
    QList<PItemNodeInfo> records;
    // The trees' state: the navigation pane's.
    TTreeHost* trees = nullptr;
    // The configurations the host was asked to write, and what writing answers.
    QList<TConfigItem*> written;
    bool writes = true;

    // The window's part of the dialogs.
    TTreeHost& TreeState() override { return *trees; }
    QString ApplicationDisplayText() const override { return QStringLiteral("the application"); }
    TActivityView* Activities() override { return nullptr; }
    bool WriteConfig(TConfigItem& Config) override
    {
        // Keeps the address, not a copy. In the options test the item written may be a local of
        // the presenter that is gone when the list is checked, so count the entries there but do
        // not dereference them.
        written << &Config;
        return writes;
    }
    void OpenInNewTab(PItemNodeInfo Record, QTreeView*) override
    {
        steps << "new tab";
        records << Record;
    }
    void ShowStartPages() override { steps << "start pages"; }
    void ShowHelpPage(const QString& Page) override { steps << "help page " + Page; }
    void RestoreWindowPositions() override { steps << "positions"; }
    void ResetLifecycleMode() override { steps << "lifecycle"; }
    void MarkStudyTreesOutOfDate() override { steps << "studies out of date"; }
    void CloseAllDocuments() override { steps << "close documents"; }
    void ResetSearch() override { steps << "reset search"; }
    // The region becomes part of the step, so "toc eu" proves both the call and that the region of
    // the shown document was handed over.
    void RebuildTableOfContents(const QString& Region) override { steps << "toc " + Region; }
    void RebuildSequenceTree() override { steps << "sequences"; }
    QMenu* treeMenu = nullptr;
    TFrmSubmissionHistory* history = nullptr;
    QMenu* TreeMenu() override { return treeMenu; }
    TFrmSubmissionHistory* RevisionsWindow() override { return history; }
    QTabWidget* resultPages = nullptr;
    QTabWidget* ResultPages() override { return resultPages; }
};

// Members are built in the order declared and destroyed in reverse, and several take references to
// earlier ones: the pane needs the window, its host, the body and the layout to exist first. Keep
// that order when adding members.
class ShellDialogsHostTest : public ::testing::Test {
protected:
    // Stands first so that the variable is set before the members below are constructed.
    testsupport::ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    TestParse parse;
    StubWindow window;
    QWidget body;
    // Belongs to the body widget, which deletes it; the fixture must not.
    QHBoxLayout* layout = new QHBoxLayout(&body);
    testsupport::StubNavigationHost navigationHost;
    // The pane takes the window while the window's tree pointer is still null. The two refer to
    // each other, so SetUp closes the circle afterwards.
    TNavigationPane nav{window, navigationHost, &body, layout, nullptr};
    QMenu treeMenu;
    QTabWidget resultPages;
    TFrmSubmissionHistory history;
    // Held by pointer so that it can be built after the stub is filled and destroyed before the
    // menus, the pane and the window it works on.
    std::unique_ptr<TShellDialogs> dialogs;
    TLeafInfo* leaf = nullptr;

    void SetUp() override
    {
        // The dialogs reach the application through their services alone.
        window.trees = &nav.State();
        // Has to come before the lines below, which reach the document through ShownDocument().
        window.hub.Replace(parse.Shared());
        window.catalog = &window.ShownDocument()->Catalog();
        window.ShownDocument()->BackboneInfoManager->BackboneType = btApplication;
        window.ShownDocument()->ApplicationInfo->Region = QStringLiteral("eu");
        leaf = window.ShownDocument()->Store().New<TLeafInfo>();
        leaf->ID = QStringLiteral("cover");
        leaf->operation = QStringLiteral("new");
        leaf->url = QStringLiteral("/data/app/0000/m1/cover.pdf");
        window.treeMenu = &treeMenu;
        window.history = &history;
        window.resultPages = &resultPages;
        dialogs = std::make_unique<TShellDialogs>(window, window, nav, nullptr);
    }
    void TearDown() override
    {
        // The presenter is static and outlives the fixture, while the tests' lambdas capture
        // locals by reference. Left in place, it would be called by a later test with dangling
        // references.
        TShellDialogs::SetOptionsPresenter({});
        dialogs.reset();
    }
    // A tree holding one leaf node (or nothing), the node focused.
    TVirtualNode* fill(TVirtualStringTree* tree, bool withNode)
    {
        // Ends the life of the nodes from an earlier fill, so a node pointer returned before must
        // not be used after the next call on the same tree.
        tree->Clear();
        if (!withNode) return nullptr;
        TVirtualNode* node = AddKindNode(tree, nullptr, ntLeaf);
        // Each node made here points to the fixture's one leaf, also when both trees are filled.
        node->Data.LeafInfo = leaf;
        tree->SetFocusedNode(node);
        return node;
    }
};

} // namespace shelldialogshosttest

using namespace shelldialogshosttest;

TEST_F(ShellDialogsHostTest, ConfigurationChangesRunTheHostsStepsAndReachTheCatalogAndTheDocument)
{
    // The configuration says true while each case resets the catalog and the document to false. A
    // true found afterwards can therefore only have been copied by the call under test.
    window.config.ShowSectionInLogical = true;
    struct Case {
        const char* what;
        TConfigChanges changes;
        // Gates the rebuild: with the table of contents empty, the section order change stops
        // after "studies out of date" and closes no documents.
        bool tocFilled;
        bool sequencesFilled;
        QStringList expected;
        // Follows needFullRebuild, not the trees: the setting reaches the catalog and the document
        // even when no folder is shown.
        bool sectionOrderTaken;
    };
    TConfigChanges none, home, order;
    home.homepageChanged = true;
    order.needFullRebuild = true;
    const std::vector<Case> cases{
        {"nothing changed", none, true, true, {"lifecycle"}, false},
        {"the home page", home, false, false, {"lifecycle", "start pages"}, false},
        {"the section order, no folder shown", order, false, false, {"lifecycle", "studies out of date"}, true},
        {"the section order, the table of contents built",
         order,
         true,
         false,
         {"lifecycle", "studies out of date", "close documents", "reset search", "toc eu"},
         true},
        {"the section order, both trees built",
         order,
         true,
         true,
         {"lifecycle", "studies out of date", "close documents", "reset search", "toc eu", "sequences"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.steps.clear();
        // An earlier case may have left both flags true, which would hide a missing copy in this
        // one.
        window.catalog->ReadOptions.ShowSectionInLogical = false;
        window.ShownDocument()->Options.ShowSectionInLogical = false;
        fill(nav.TocTree(), c.tocFilled);
        fill(nav.SequenceTree(), c.sequencesFilled);
        dialogs->ApplyConfigChanges(c.changes);
        EXPECT_EQ(window.steps, c.expected) << window.steps.join(", ").toStdString();
        EXPECT_EQ(window.catalog->ReadOptions.ShowSectionInLogical, c.sectionOrderTaken);
        EXPECT_EQ(window.ShownDocument()->Options.ShowSectionInLogical, c.sectionOrderTaken);
    }
}

TEST_F(ShellDialogsHostTest, TheOptionsDialogIsFilledFromTheShownDocumentAndWritesThroughTheHost)
{
    struct Case {
        const char* what;
        TBackboneType backbone;
        bool tocFilled;
        bool handoff;
        bool nees;
        // What the dialog should show, not what the document holds. The second case expects an
        // empty region although the document still says "eu" from SetUp, because the contents tree
        // has no node.
        const char* region;
    };
    const std::vector<Case> cases{
        {"an application shown", btApplication, true, false, false, "eu"},
        {"an application not yet in the tree", btApplication, false, false, false, ""},
        {"a NeeS application", btNeeSApp, true, false, true, "eu"},
        {"a NeeS sequence in hand-off mode", btNeeSSubm, true, true, true, "eu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.ShownDocument()->BackboneInfoManager->BackboneType = c.backbone;
        window.handoff = c.handoff;
        fill(nav.TocTree(), c.tocFilled);
        window.steps.clear();
        window.written.clear();
        // The expectations on the dialog sit inside the lambda. Without this flag the case would
        // pass if the dialog were never presented.
        bool presented = false;
        // Runs in place of the user: the lambda inspects the dialog, then ends it with reject() or
        // accept().
        TShellDialogs::SetOptionsPresenter([&](TFrmConfig& d) {
            presented = true;
            EXPECT_EQ(d.IsNeeS, c.nees);
            EXPECT_EQ(d.IsHandShakeProtocol, c.handoff);
            EXPECT_EQ(d.Region, QString::fromLatin1(c.region));
            TConfigItem edited = window.config;
            // A failure here returns from the lambda, not from the test, so the checks after
            // Options1Click still run.
            ASSERT_TRUE(d.ConfigWriter());
            // The answer comes from the stub's WriteConfig, which returns its "writes" flag, true
            // here.
            EXPECT_TRUE(d.ConfigWriter()(edited));
            d.reject();
        });
        dialogs->Options1Click();
        EXPECT_TRUE(presented);
        // The one write is the explicit call in the presenter; cancelling adds none.
        EXPECT_EQ(window.written.size(), 1);
        // Cancelled: the views are not touched.
        EXPECT_TRUE(window.steps.isEmpty()) << window.steps.join(", ").toStdString();
    }
    // No document shown: no region, not NeeS.
    window.hub.Replace(nullptr);
    // Also replaces the loop's last presenter, whose captured references ended with the loop body.
    TShellDialogs::SetOptionsPresenter([&](TFrmConfig& d) {
        EXPECT_FALSE(d.IsNeeS);
        EXPECT_TRUE(d.Region.isEmpty());
        d.accept();
    });
    // The steps are still empty from the last case, so the single "lifecycle" comes from this
    // click. It is the same result as the "nothing changed" case above, since the presenter edits
    // nothing.
    dialogs->Options1Click();
    // Accepted: the changes are applied.
    EXPECT_EQ(window.steps, QStringList{"lifecycle"});
}

TEST_F(ShellDialogsHostTest, TheTreeMenusItemsFollowThePageInFrontAndTheShownDocument)
{
    struct Case {
        const char* what;
        TNavigationPane::TPage page;
        bool withNode;
        TBackboneType backbone;
        bool properties;
        // Needs more than a focused leaf: the same leaf shows the item under btApplication and
        // hides it under btSubmission, while the properties item stays visible in both.
        bool revisions;
    };
    const std::vector<Case> cases{
        {"a leaf of the application's table of contents", TNavigationPane::pgTOC, true, btApplication, true, true},
        {"a leaf of the sequence tree", TNavigationPane::pgSequences, true, btApplication, true, true},
        {"a leaf of a single sequence", TNavigationPane::pgTOC, true, btSubmission, true, false},
        {"no focused node", TNavigationPane::pgTOC, false, btApplication, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.ShownDocument()->BackboneInfoManager->BackboneType = c.backbone;
        TVirtualStringTree* tree = c.page == TNavigationPane::pgTOC ? nav.TocTree() : nav.SequenceTree();
        // Both trees are emptied before the one in front is filled, so a menu that looked at the
        // other tree would find no focused node and fail the case.
        fill(nav.TocTree(), false);
        fill(nav.SequenceTree(), false);
        fill(tree, c.withNode);
        nav.ShowPage(c.page);
        // Asserted because the visibility checks below mean nothing if the menu works on another
        // tree.
        ASSERT_EQ(dialogs->MenuTree(), tree);
        // Sending the signal by hand runs the menu's preparation without opening a popup, which
        // would wait for input. The visibility read afterwards is the action's own flag, so the
        // menu need not be on screen.
        emit treeMenu.aboutToShow();
        EXPECT_EQ(dialogs->Properties1->isVisible(), c.properties);
        EXPECT_EQ(dialogs->ViewRevisions1->isVisible(), c.revisions);
    }
    // The lifecycle state of the leaf was worked out from the shown document.
    EXPECT_NE(leaf->Status, TLeafInfo::StatusNotWorkedOut);
}

TEST_F(ShellDialogsHostTest, TheRevisionsWindowOpensItsTabsThroughTheHost)
{
    TVirtualNode* node = fill(nav.TocTree(), true);
    // The record is compared by address below, so the host must receive the node's own data and
    // not a copy.
    emit history.openInNewTabRequested(&node->Data, nav.TocTree());
    EXPECT_EQ(window.steps, QStringList{"new tab"});
    EXPECT_EQ(window.records, QList<PItemNodeInfo>{&node->Data});
}
