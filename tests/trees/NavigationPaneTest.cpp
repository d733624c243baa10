// The navigation pane on its own: a window of its own, a stub for the window's services and a
// tree host; everything reached through its interface, its signals and its widgets' names.

#include "foundation/ConfigItem.h"
#include "foundation/widgets/MainWindowServices.h"
#include "trees/NavigationPane.h"
#include "trees/TreeHost.h"
#include "trees/VirtualTree.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSet>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

#include "parsing/ParseModule.h"
#include "support/StubNavigationHost.h"
#include "support/StubServices.h"

#include <memory>

// This file's own helpers and tests, apart from those of the files compiled with it.
namespace navigation_pane_test {

namespace {

using testsupport::StubServices;

// The members are built from top to bottom and each takes the address of earlier ones: the
// services need the catalog, and the pane needs services, host, body and layout. Destruction runs
// the other way, so the pane goes while all of these still exist. Keep this order when adding a
// member.
struct Pane {
    // A catalog of its own, and no application shown.
    TDmParse catalog;
    StubServices services{&catalog};
    testsupport::StubNavigationHost host;
    QWidget body;
    // Made with the body as its parent, so the body owns and deletes the layout; the fixture only
    // keeps the pointer.
    QHBoxLayout* layout = new QHBoxLayout(&body);
    TNavigationPane pane{services, host, &body, layout, nullptr};
    // Runs after the pane is constructed. The trees are set up before the window is shown, and the
    // window has to be shown because isVisible() is true only when all parents are shown too,
    // which many checks below rely on.
    Pane()
    {
        // A plain widget with stretch 1 takes up spare width beside the pane, much as a document
        // area would. The body owns it.
        layout->addWidget(new QWidget(&body), 1);
        pane.SetupTrees();
        body.resize(900, 600);
        body.show();
    }
    // Searches all descendants of the body by object name and type, so a widget of the right name
    // but another class counts as not found. EXPECT is used since ASSERT cannot stand in a
    // function that returns a value; after a miss the caller is handed null.
    template <class T> T* named(const char* name)
    {
        T* w = body.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
};

} // namespace

// The names are a contract: each is looked up as a plain QObject, so this loop pins that it exists
// below the body and leaves its class open. Renaming a widget in the pane means changing this list
// as well.
TEST(NavigationPane, OwnsTheLeftSidesNamedWidgets)
{
    Pane p;
    for (const char* name : {"pnlThinLeft",
                             "FlyPanelTOC",
                             "rzlbTOC",
                             "sbtnRecoverPCLeft",
                             "pnlAllLeft",
                             "lblNavigationPane",
                             "btnHidePanel",
                             "ToolBar8",
                             "tbM1",
                             "tbM5",
                             "tbMReverse",
                             "ToolBarSV",
                             "tbM1sv",
                             "tbM5sv",
                             "tnMReversesv",
                             "tbFilterSettingssv",
                             "tlbTOCAnnotation",
                             "tlbSVAnnotation",
                             "btnOpenNodesv",
                             "btnCloseNodesv",
                             "BtnFiltersSetting",
                             "tbnCumulativeView",
                             "btnOpenNode",
                             "btnCloseNode",
                             "tbnAVCV",
                             "pcLeft",
                             "tsTOC",
                             "tsSequenceView",
                             "tsActivityView",
                             "tsStudyView",
                             "tsFolderView",
                             "tsNeesCV",
                             "mmAVInstruction",
                             "Splitter1"})
        EXPECT_NE(p.body.findChild<QObject*>(name), nullptr) << name;
    const QList<TVirtualStringTree*> trees = p.pane.Trees();
    // An assertion, since the loop below indexes six entries.
    ASSERT_EQ(trees.size(), 6);
    // The order counts here, not just the membership: Trees() has to answer in this sequence.
    const char* const treeNames[] = {"VSTeCTDTOC",         "VSTeCTDSV", "VSTSTF",
                                     "VSTSTFCategoryView", "VSTFolder", "vstNeESCumulativeView"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(trees[i]->objectName(), treeNames[i]);
    EXPECT_EQ(p.pane.TocTree(), p.named<TVirtualStringTree>("VSTeCTDTOC"));
    EXPECT_EQ(p.pane.SequenceTree(), p.named<TVirtualStringTree>("VSTeCTDSV"));
    // The state right after SetupTrees(), before a test has touched a page: the NeeS page is
    // hidden and the table of contents is the page shown.
    EXPECT_FALSE(p.pane.IsPageVisible(TNavigationPane::pgNeeS));
    EXPECT_TRUE(p.pane.IsPageShown(TNavigationPane::pgTOC));
}

// The pane owns the trees' state: what the trees ask of the window goes to the pane's host and
// services; its table of contents is the pane's.
TEST(NavigationPane, ItsStateAsksTheHostForWhatTheWindowShows)
{
    Pane p;
    TTreeHost& state = p.pane.State();
    EXPECT_EQ(state.TocTree(), p.pane.TocTree());

    // The host's indications change after the pane and its state exist. The state therefore has to
    // look at the host when asked; a copy taken at construction would still show the old values.
    p.host.indications.LoggedIn = true;
    p.host.indications.userName = QStringLiteral("reviewer");
    EXPECT_TRUE(state.ReviewIndications().LoggedIn);
    EXPECT_EQ(state.ReviewIndications().userName, "reviewer");

    // Calls made on the state should come out at the two stubs: the status text at the services,
    // the others at the host. The stubs record them, so nothing has to be visible on screen.
    state.ShowStatusText(QStringLiteral("Filling..."));
    state.SetFilterSettingsBtnStatus(true);
    state.SetFilterSettingsBtnStatus(false);
    state.ShowLoadingWindow(true);
    state.ShowLoadingWindow(false);
    state.ShowViewTypeInStatusBar();
    EXPECT_EQ(p.services.statusTexts, QStringList{"Filling..."});
    // The recorded lists are compared whole, so a call that is lost, doubled or out of order fails
    // as well as a wrong value.
    EXPECT_EQ(p.host.filterButtonStates, (QList<bool>{true, false}));
    EXPECT_EQ(p.host.loadingWindowStates, (QList<bool>{true, false}));
    EXPECT_EQ(p.host.viewTypeShown, 1);
}

TEST(NavigationPane, PagesShowAndHideByName)
{
    Pane p;
    auto* pages = p.named<QTabWidget>("pcLeft");
    const std::pair<TNavigationPane::TPage, const char*> table[] = {
        {TNavigationPane::pgTOC, "tsTOC"},
        {TNavigationPane::pgSequences, "tsSequenceView"},
        {TNavigationPane::pgActivities, "tsActivityView"},
        {TNavigationPane::pgStudies, "tsStudyView"},
        {TNavigationPane::pgFolders, "tsFolderView"},
        {TNavigationPane::pgNeeS, "tsNeesCV"},
    };
    // Each round makes its page visible, shows it and hides it again. The loop never brings back a
    // page it has hidden, so the last round works on pgNeeS after the other five were hidden.
    for (const auto& [page, name] : table) {
        // The tab index is looked up from the page widget, so the test does not depend on the enum
        // values matching the tab positions.
        const int i = pages->indexOf(p.named<QWidget>(name));
        p.pane.SetPageVisible(page, true);
        EXPECT_TRUE(pages->isTabVisible(i)) << name;
        p.pane.ShowPage(page);
        // The tab widget and the pane are asked separately, so the pane's own answer cannot drift
        // from what is on screen.
        EXPECT_EQ(pages->currentIndex(), i) << name;
        EXPECT_TRUE(p.pane.IsPageShown(page)) << name;
        p.pane.SetPageVisible(page, false);
        EXPECT_FALSE(p.pane.IsPageVisible(page)) << name;
    }
}

// A tree asked for by its kind is the pane's tree of that name, on the page of that kind.
TEST(NavigationPane, AnswersTheTreeOfEachKindFromItsPage)
{
    Pane p;
    struct Case {
        TTreeKind kind;
        const char* tree;
        const char* page;
    };
    const Case table[] = {
        {tkToc, "VSTeCTDTOC", "tsTOC"},
        {tkSequences, "VSTeCTDSV", "tsSequenceView"},
        {tkFolders, "VSTFolder", "tsFolderView"},
        {tkStudyOutline, "VSTSTF", "tsStudyView"},
        {tkStudyCategory, "VSTSTFCategoryView", "tsStudyView"},
        {tkNeeS, "vstNeESCumulativeView", "tsNeesCV"},
    };
    // Collects the answers to show that they are distinct. If two kinds gave the same tree, the
    // set would hold five entries against the pane's six and the last comparison would fail.
    QSet<TVirtualStringTree*> answered;
    for (const Case& c : table) {
        TVirtualStringTree* tree = p.pane.Tree(c.kind);
        ASSERT_NE(tree, nullptr) << c.tree;
        EXPECT_EQ(tree, p.named<TVirtualStringTree>(c.tree));
        // The page alone does not identify a tree, since tkStudyOutline and tkStudyCategory share
        // tsStudyView; the name check above tells those two apart.
        EXPECT_TRUE(p.named<QWidget>(c.page)->isAncestorOf(tree)) << c.tree;
        answered.insert(tree);
    }
    // Every tree of the pane has a kind.
    const QList<TVirtualStringTree*> trees = p.pane.Trees();
    EXPECT_EQ(answered, QSet<TVirtualStringTree*>(trees.begin(), trees.end()));
}

TEST(NavigationPane, CollapsesAndRestoresByItsButtonsAndTellsTheWindow)
{
    Pane p;
    QSignalSpy geometry(&p.pane, &TNavigationPane::geometryChanged);
    // A page other than the table of contents, which is shown at the start. Otherwise the check
    // that restoring keeps the page would pass even if the button always went back to the first
    // page.
    p.pane.ShowPage(TNavigationPane::pgFolders);
    QTest::mouseClick(p.named<QToolButton>("btnHidePanel"), Qt::LeftButton);
    EXPECT_FALSE(p.named<QWidget>("pnlAllLeft")->isVisible());
    EXPECT_TRUE(p.named<QWidget>("pnlThinLeft")->isVisible());
    EXPECT_FALSE(p.named<QWidget>("Splitter1")->isVisible());
    // Only that the window is told at all is pinned; how often the signal comes during one
    // collapse is left open.
    EXPECT_GT(geometry.count(), 0);
    QTest::mouseClick(p.named<QToolButton>("sbtnRecoverPCLeft"), Qt::LeftButton);
    EXPECT_TRUE(p.named<QWidget>("pnlAllLeft")->isVisible());
    EXPECT_TRUE(p.pane.IsPageShown(TNavigationPane::pgFolders)) << "the restore button keeps the page";
    // The pane is open again at this point, so it is collapsed a second time to try the other way
    // back, a click on the label in the thin bar.
    QTest::mouseClick(p.named<QToolButton>("btnHidePanel"), Qt::LeftButton);
    QTest::mouseClick(p.named<QLabel>("rzlbTOC"), Qt::LeftButton);
    EXPECT_TRUE(p.named<QWidget>("pnlAllLeft")->isVisible());
    EXPECT_TRUE(p.pane.IsPageShown(TNavigationPane::pgTOC)) << "the thin bar restores on the table of contents";
    // Runs with the pane open. The expected width is an exact number, so a changed width for "de"
    // has to be changed here too.
    p.pane.SetWidthForLanguage("de");
    EXPECT_EQ(p.pane.PaneWidth(), 466);
}

TEST(NavigationPane, ItsToolBarButtonsReachTheWindowAsSignals)
{
    Pane p;
    QSignalSpy filters(&p.pane, &TNavigationPane::filterSettingsRequested);
    QSignalSpy views(&p.pane, &TNavigationPane::viewSwitchToggled);
    QTest::mouseClick(p.named<QToolButton>("BtnFiltersSetting"), Qt::LeftButton);
    EXPECT_EQ(filters.count(), 1);
    // Enabled first, because a disabled button does not react to a mouse click and the signal
    // would never come.
    p.pane.SetViewSwitchEnabled(true);
    QTest::mouseClick(p.named<QToolButton>("tbnCumulativeView"), Qt::LeftButton);
    // An assertion, since front() on an empty spy is not allowed. The first front() is the first
    // emission, the second its first argument: true, as the click turns the button on.
    ASSERT_EQ(views.count(), 1);
    EXPECT_TRUE(views.front().front().toBool());
    // Showing the view does not switch it again.
    p.pane.ShowViewSwitch(false, QStringLiteral("hint"));
    // Still the one emission from the click. If setting the button from code also emitted, a
    // window that answers the signal by calling ShowViewSwitch() would be called back by its own
    // update.
    EXPECT_EQ(views.count(), 1);
    EXPECT_FALSE(p.named<QToolButton>("tbnCumulativeView")->isChecked());
    EXPECT_EQ(p.named<QToolButton>("tbnCumulativeView")->toolTip(), "hint");
}

TEST(NavigationPane, EachPageHasItsOwnFilterBarOnTheOneFilterState)
{
    Pane p;
    // Each bar sits on its own page, with the tree below it.
    const std::pair<const char*, const char*> bars[] = {{"ToolBar8", "tsTOC"}, {"ToolBarSV", "tsSequenceView"}};
    for (const auto& [bar, page] : bars)
        EXPECT_TRUE(p.named<QWidget>(page)->isAncestorOf(p.named<QWidget>(bar))) << bar;
    // One row per bar. The first five modules entries are the module buttons and the sixth is the
    // reverse button. In the toggle names the ending 2 marks the contents page for the first four,
    // but the sequence page for the fifth, so the names cannot be derived from one another.
    const struct {
        TNavigationPane::TPage page;
        const char* modules[6];
        const char* settings;
        const char* review;
        const char* toggles[5];
    } pages[] = {
        {TNavigationPane::pgTOC,
         {"tbM1", "tbM2", "tbM3", "tbM4", "tbM5", "tbMReverse"},
         "BtnFiltersSetting",
         "tlbTOCAnnotation",
         {"tbtnFNotReviewed2", "tbtnHasNote2", "tbtnHasTask2", "tbtnMyAll2", "tbtnApprovedView"}},
        {TNavigationPane::pgSequences,
         {"tbM1sv", "tbM2sv", "tbM3sv", "tbM4sv", "tbM5sv", "tnMReversesv"},
         "tbFilterSettingssv",
         "tlbSVAnnotation",
         {"tbtnFNotReviewed", "tbtnHasNote", "tbtnHasTask", "tbtnMyAll", "tbtnApprovedView2"}},
    };
    QSignalSpy modules(&p.pane, &TNavigationPane::moduleButtonClicked);
    QSignalSpy toggles(&p.pane, &TNavigationPane::reviewToggleClicked);
    QSignalSpy settings(&p.pane, &TNavigationPane::filterSettingsRequested);
    QSignalSpy expand(&p.pane, &TNavigationPane::expandAllRequested);
    // The toggles have to be visible before the loop clicks them; the end of the test hides them
    // again.
    p.pane.SetReviewTogglesVisible(true);
    for (const auto& pg : pages) {
        SCOPED_TRACE(pg.settings);
        // Widgets on a tab that is not current are not visible, so the page is brought up before
        // its buttons are checked and clicked.
        p.pane.ShowPage(pg.page);
        for (int i = 0; i < 6; ++i) {
            QToolButton* b = p.named<QToolButton>(pg.modules[i]);
            EXPECT_EQ(p.pane.ModuleButton(pg.page, i), b);
            EXPECT_TRUE(b->isVisible()) << pg.modules[i];
            // Emptied before each click, so that the count of one and front() belong to this
            // button alone.
            modules.clear();
            QTest::mouseClick(b, Qt::LeftButton);
            ASSERT_EQ(modules.count(), 1);
            // ModuleButton() counts from 0 but the signal counts from 1: the button at i = 0
            // reports 1, and the reverse button at i = 5 reports 6.
            EXPECT_EQ(modules.front().front().toInt(), i + 1);
        }
        for (int t = 1; t <= 5; ++t) {
            QToolButton* b = p.named<QToolButton>(pg.toggles[t - 1]);
            EXPECT_EQ(p.pane.ReviewToggle(t, pg.page), b);
            EXPECT_TRUE(p.named<QWidget>(pg.review)->isAncestorOf(b));
            toggles.clear();
            QTest::mouseClick(b, Qt::LeftButton);
            ASSERT_EQ(toggles.count(), 1);
            EXPECT_EQ(toggles.front().at(0).toInt(), t);
            // Expects true because the toggle was off before the click. That holds on the second
            // page too: each round ends with ShowReviewToggle(t, false, ...), which releases both
            // copies, so the sequence page's copy starts unchecked.
            EXPECT_TRUE(toggles.front().at(1).toBool());
            // The window answers for both copies; the clicked one takes the pressed hint.
            p.pane.ShowReviewToggle(t, true, "off");
            EXPECT_TRUE(p.pane.ReviewToggle(t, TNavigationPane::pgTOC)->isChecked());
            EXPECT_TRUE(p.pane.ReviewToggle(t, TNavigationPane::pgSequences)->isChecked());
            EXPECT_EQ(b->toolTip(), "off");
            p.pane.ShowReviewToggle(t, false, "show");
            EXPECT_FALSE(p.pane.ReviewToggle(t, TNavigationPane::pgTOC)->isChecked());
            EXPECT_FALSE(p.pane.ReviewToggle(t, TNavigationPane::pgSequences)->isChecked());
            EXPECT_EQ(p.pane.ReviewToggle(t, TNavigationPane::pgTOC)->toolTip(), "show");
            EXPECT_EQ(p.pane.ReviewToggle(t, TNavigationPane::pgSequences)->toolTip(), "show");
        }
        settings.clear();
        QTest::mouseClick(p.named<QToolButton>(pg.settings), Qt::LeftButton);
        EXPECT_EQ(settings.count(), 1);
        EXPECT_EQ(p.pane.FilterSettingsButton(pg.page), p.named<QToolButton>(pg.settings));
    }
    expand.clear();
    QTest::mouseClick(p.named<QToolButton>("btnOpenNodesv"), Qt::LeftButton);
    EXPECT_EQ(expand.count(), 1);

    // The filter state shows on both bars alike.
    const bool hidden[5] = {false, true, false, false, true};
    // A pressed button stands for a hidden module, so here the second and fifth are pressed on
    // both bars. The reverse button has no entry in the array, and the check below stops after
    // five.
    p.pane.ShowModuleFilters(hidden, {"a", "b", "c", "d", "e"});
    p.pane.ShowFilterState(true, "on");
    for (const auto& pg : pages) {
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(p.named<QToolButton>(pg.modules[i])->isChecked(), hidden[i]) << pg.modules[i];
            // The hint is computed from the position: i = 0 gives "a" and i = 4 gives "e",
            // matching the list passed above.
            EXPECT_EQ(p.named<QToolButton>(pg.modules[i])->toolTip(), QString(QChar('a' + i)));
        }
        EXPECT_TRUE(p.named<QToolButton>(pg.settings)->isChecked());
        EXPECT_EQ(p.named<QToolButton>(pg.settings)->toolTip(), "on");
    }
    p.pane.ClearFilterButtons();
    for (const auto& pg : pages) {
        // Goes over all six buttons, so clearing must release the reverse button as well as the
        // five module buttons.
        for (const char* m : pg.modules) EXPECT_FALSE(p.named<QToolButton>(m)->isChecked()) << m;
        EXPECT_FALSE(p.named<QToolButton>(pg.settings)->isChecked());
    }
    // Until a review session shows them, neither bar shows review toggles.
    p.pane.SetReviewTogglesVisible(false);
    // The loop left the sequence page in front. Without this call the contents page's bar would be
    // invisible merely because its tab is not current, and the two checks would prove nothing.
    p.pane.ShowPage(TNavigationPane::pgTOC);
    EXPECT_FALSE(p.named<QWidget>("tlbTOCAnnotation")->isVisible());
    EXPECT_FALSE(p.named<QWidget>("tbtnHasNote2")->isVisible());
}

TEST(NavigationPane, TreeClicksAndKeysReachTheWindow)
{
    Pane p;
    TVirtualStringTree* toc = p.pane.TocTree();
    toc->SetDisplay(nullptr); // no open application to draw from: the nodes show plain
    TVirtualNode* app = AddKindNode(toc, nullptr, ntApplication);
    TVirtualNode* leaf = AddKindNode(toc, app, ntLeaf);
    // The leaf gets a row of its own only while its parent is expanded; the click on its cell
    // further down needs that row.
    toc->SetExpanded(app, true);
    QList<TVirtualNode*> keys;
    QObject::connect(&p.pane, &TNavigationPane::documentKeyPressed,
                     [&](TVirtualStringTree* tree, TVirtualNode* node) { keys << (tree == toc ? node : nullptr); });
    QSignalSpy focus(&p.pane, &TNavigationPane::focusedNodeChanged);
    toc->setFocus();
    toc->SetFocusedNode(leaf);
    EXPECT_GT(focus.count(), 0);
    QTest::keyClick(toc, Qt::Key_Return);
    EXPECT_EQ(keys, QList<TVirtualNode*>{leaf});
    // A press below the last row hits no node.
    QTest::mouseClick(toc->viewport(), Qt::LeftButton, {}, QPoint(5, toc->viewport()->height() - 3));
    EXPECT_TRUE(p.pane.IsEmptyNodeAtXY());
    const QRect cell = toc->visualRect(toc->ViewIndexOf(leaf));
    // The x position is capped at 60: a cell centred at 200 is clicked at 60, one centred at 40 at
    // 40. The press thus stays near the left edge however wide the cell is.
    QTest::mouseClick(toc->viewport(), Qt::LeftButton, {}, QPoint(std::min(cell.center().x(), 60), cell.center().y()));
    EXPECT_FALSE(p.pane.IsEmptyNodeAtXY());
    // With no text recorded the index is -1, and value() then gives "none" instead of reading
    // outside the list, so a missing call fails the check rather than crashing it.
    EXPECT_EQ(p.services.statusTexts.value(p.services.statusTexts.size() - 1, "none"), "")
        << "a click clears the status";
}

} // namespace navigation_pane_test
