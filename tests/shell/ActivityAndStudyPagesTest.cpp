// The activity and study pages from the main window: the sequence page's tree menu shows the
// activity of a sequence, an activity tree's document opens in a tab, a new open empties the
// activity page; showing the study page builds the outline, its category tab the category tree.

#include "documents/DocumentTabs.h"
#include "foundation/LangModule.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "foundation/widgets/uLoading.h"
#include "foundation/widgets/uOpenSubmErrorInfo.h"
#include "shell/UMain.h"
#include "shell/WindowLookup.h"
#include "shell/uSubmissionHistory.h"
#include "trees/ActivityView.h"
#include "trees/NavigationPane.h"
#include "trees/StudyViews.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using testsupport::ScopedEnv;

namespace {

class ActivityAndStudyPagesTest : public testsupport::MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        copyEnvelopeMaps();
    }
    void open(TFrmMain& w, const ectdgen::ApplicationDescription& description, const QString& name)
    {
        const auto written = ectdgen::WriteApplication(description, data.filePath(name));
        ASSERT_TRUE(written.ok) << written.error.toStdString();
        w.OpenApplicationOrSequence(data.filePath(name));
    }
    std::unique_ptr<TFrmMain> window() { return startWindow(); }
};

// 0000 <- 0001 <- 0002, and 0003 alone; each with one summary document.
ectdgen::ApplicationDescription euApp()
{
    ectdgen::ApplicationDescription app;
    app.region = QStringLiteral("eu");
    app.m1Version = QStringLiteral("3.0.1");
    const QStringList numbers{"0000", "0001", "0002", "0003"};
    for (int i = 0; i < numbers.size(); ++i) {
        ectdgen::SequenceDescription s;
        s.number = numbers[i];
        if (i == 1 || i == 2) s.relatedSequences = {numbers[i - 1]};
        ectdgen::LeafDescription leaf;
        leaf.section = QStringLiteral("m2-common-technical-document-summaries/m2-3-quality-overall-summary");
        leaf.id = QStringLiteral("doc") + numbers[i];
        leaf.title = QStringLiteral("Summary of ") + numbers[i];
        s.leaves = {leaf};
        app.sequences << s;
    }
    return app;
}

// euApp with a module-3 document in 0000 that 0001 replaces.
ectdgen::ApplicationDescription euAppWithLifecycle()
{
    ectdgen::ApplicationDescription app = euApp();
    ectdgen::LeafDescription literature;
    literature.section = QStringLiteral("m3-quality/m3-3-literature-references");
    literature.id = QStringLiteral("lit0000");
    literature.title = QStringLiteral("Literature");
    app.sequences[0].leaves << literature;
    ectdgen::LeafDescription replacement;
    replacement.operation = ectdgen::Operation::Replace;
    replacement.id = QStringLiteral("lit0001");
    replacement.modifiedId = QStringLiteral("lit0000");
    replacement.modifiedSequence = QStringLiteral("0000");
    app.sequences[1].leaves << replacement;
    return app;
}

TVirtualNode* sequenceNode(TVirtualStringTree* tree, const QString& number)
{
    TVirtualNode* found = nullptr;
    tree->Walk(nullptr, [&](TVirtualNode* n) {
        if (!found && n->Data.NodeType == ntSubmission && n->Data.SubmInfo
            && n->Data.SubmInfo->SequenceNumber == number)
            found = n;
    });
    return found;
}

} // namespace

TEST_F(ActivityAndStudyPagesTest, TheSequenceMenuShowsTheActivityOfASequence)
{
    auto w = window();
    open(*w, euApp(), "eu");
    TNavigationPane& nav = w->Navigation();
    nav.ShowPage(TNavigationPane::pgSequences);
    TVirtualStringTree* sequences = nav.SequenceTree();
    TVirtualNode* node = sequenceNode(sequences, "0001");
    ASSERT_NE(node, nullptr);

    // Not offered for the application node.
    sequences->SetFocusedNode(sequences->GetFirst());
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    EXPECT_FALSE(Named<QAction>(*w, "ActivityView1")->isVisible());
    sequences->SetFocusedNode(node);
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    ASSERT_TRUE(Named<QAction>(*w, "ActivityView1")->isVisible());
    Named<QAction>(*w, "ActivityView1")->trigger();

    EXPECT_TRUE(nav.IsPageShown(TNavigationPane::pgActivities));
    TActivityView* activities = Named<TActivityView>(*w, "ActivityView");
    ASSERT_EQ(activities->GroupCount(), 1);
    QStringList members;
    for (const TSubmissionInfo* s : activities->GroupActivity(0)->GetSubmissionList()) members << s->SequenceNumber;
    members.sort();
    EXPECT_EQ(members, (QStringList{"0000", "0001", "0002"}));
    EXPECT_TRUE(nav.ActivityInstruction()->isHidden());

    // A document of the activity tree opens in a tab.
    TVirtualStringTree* tree = activities->GetAVTreeInOpened();
    ASSERT_NE(tree, nullptr);
    TVirtualNode* leaf = nullptr;
    tree->Walk(nullptr, [&](TVirtualNode* n) {
        if (!leaf && n->Data.NodeType == ntLeaf && n->Visible) leaf = n;
    });
    ASSERT_NE(leaf, nullptr);
    emit tree->nodeDoubleClicked(leaf);
    EXPECT_EQ(w->Documents().Count(), 1);

    // Another open empties the page.
    open(*w, euApp(), "eu2");
    EXPECT_EQ(activities->GroupCount(), 0);
    EXPECT_FALSE(nav.ActivityInstruction()->isHidden());
}

namespace {

struct ActivityHeaderCase {
    const char* name;
    const char* region;
    const char* version; // "3.3" for an EU application: a version whose envelope is not read
    int sequences;
    const char* lowest; // the sequence the caption names
    bool keyed; // the lowest member has an activity key
};
void PrintTo(const ActivityHeaderCase& c, std::ostream* os) { *os << c.name; }

class ActivityHeaders : public ActivityAndStudyPagesTest, public ::testing::WithParamInterface<ActivityHeaderCase> { };

} // namespace

// The activity of the last sequence of a large generated application, built from the Sequences
// page's menu: its header names the lowest member with what is known of it, in brackets only
// what is known and without stray blanks, and its tree's root names the view of that member.
TEST_P(ActivityHeaders, NameTheLowestMemberWithWhatIsKnown)
{
    const ActivityHeaderCase& c = GetParam();
    auto w = window();
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    const QString folder = data.filePath(QString::fromLatin1(c.region));
    const auto written =
        ectdgen::WriteApplication(ectdgen::LargeApplication(c.sequences, c.sequences, QString::fromLatin1(c.region),
                                                            QString::fromLatin1(c.version)),
                                  folder, options);
    ASSERT_TRUE(written.ok) << written.error.toStdString();
    w->OpenApplicationOrSequence(folder);
    TNavigationPane& nav = w->Navigation();
    nav.ShowPage(TNavigationPane::pgSequences);
    const QString last = QStringLiteral("%1").arg(c.sequences - 1, 4, 10, QLatin1Char('0'));
    TVirtualNode* node = sequenceNode(nav.SequenceTree(), last);
    ASSERT_NE(node, nullptr);
    nav.SequenceTree()->SetFocusedNode(node);
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    ASSERT_TRUE(Named<QAction>(*w, "ActivityView1")->isVisible());
    Named<QAction>(*w, "ActivityView1")->trigger();

    TActivityView* activities = Named<TActivityView>(*w, "ActivityView");
    ASSERT_EQ(activities->GroupCount(), 1);
    const QString header = activities->GroupHeader(0)->text();
    const TSubmissionInfo* lowest =
        w->ShownApplication()->ApplicationInfo->GetSubmissionBySequenceNum(QString::fromLatin1(c.lowest));
    ASSERT_NE(lowest, nullptr);
    if (c.keyed) {
        const QString key = ActivityKeyOf(*w->ShownDocument(), lowest).Text;
        ASSERT_FALSE(key.isEmpty());
        EXPECT_TRUE(header.startsWith(key + " <")) << header.toStdString();
        EXPECT_TRUE(header.endsWith(">")) << header.toStdString();
        EXPECT_GT(header.size(), key.size() + 3) << "the brackets hold the type";
    } else {
        EXPECT_EQ(header, QString::fromLatin1(c.lowest));
    }
    for (const char* stray : {"< ", " >", "<>", "  "}) EXPECT_FALSE(header.contains(stray)) << header.toStdString();
    TVirtualStringTree* tree = activities->GroupTree(0);
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->GetFirst(), nullptr);
    const QString root = tree->Display()->GetText(tree, tree->GetFirst());
    EXPECT_TRUE(root.endsWith(QLatin1Char(' ') + QString::fromLatin1(c.lowest))) << root.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Large, ActivityHeaders,
    ::testing::Values(
        // Every sequence names 0000 as related: the activity holds them all.
        ActivityHeaderCase{"eu 3.0.1 of 1,000 sequences", "eu", "3.0.1", 1000, "0000", true},
        // US 3.3 states no submission date: the brackets hold the type alone.
        ActivityHeaderCase{"us 3.3", "us", "3.3", 40, "0000", true},
        // The module-1 version ectdgen writes by default ("3.3"), whose EU envelope is not read: the
        // sequence has no activity key and forms an activity alone.
        ActivityHeaderCase{"eu without envelope, 1,000 sequences", "eu", "3.3", 1000, "0999", false}));

// The status pane names the view of the page in front: the activity trees' own on the activity
// page, the table of contents' on its page, nothing on the folder page. A group's first filling
// shows the loading window.
TEST_F(ActivityAndStudyPagesTest, TheStatusPaneNamesTheViewOfThePageInFront)
{
    auto w = window();
    open(*w, euApp(), "eu");
    TNavigationPane& nav = w->Navigation();
    nav.ShowPage(TNavigationPane::pgSequences);
    EXPECT_TRUE(Named<QLabel>(*w, "RzStatusPane2")->text().isEmpty());

    TFrmLoading* loading = Services(*w).LoadingWindow();
    ASSERT_NE(loading, nullptr);
    struct ShowCounter : QObject {
        int shown = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Show) ++shown;
            return false;
        }
    } counter;
    loading->installEventFilter(&counter);
    TVirtualStringTree* sequences = nav.SequenceTree();
    sequences->SetFocusedNode(sequenceNode(sequences, "0001"));
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    Named<QAction>(*w, "ActivityView1")->trigger();
    ASSERT_TRUE(nav.IsPageShown(TNavigationPane::pgActivities));
    loading->removeEventFilter(&counter);
    EXPECT_GE(counter.shown, 1);
    EXPECT_FALSE(loading->isVisible());

    const QString current = LangText("ectd.current.view"), cumulative = LangText("ectd.cumulative.view");
    // The status bar names one view at a time, whatever the other pages show.
    const auto viewTextsShown = [&] {
        QStringList shown;
        const QStringList views = {current, cumulative, LangText("ectd.current"), LangText("ectd.cumulative")};
        for (const QLabel* label : w->statusBar()->findChildren<QLabel*>())
            if (label->isVisible() && views.contains(label->text())) shown << label->text();
        return shown;
    };
    EXPECT_EQ(Named<QLabel>(*w, "RzStatusPane2")->text(), current);
    EXPECT_EQ(viewTextsShown(), QStringList{current});
    nav.ActivitySwitch()->click();
    ASSERT_EQ(w->TreeState().AVViewType, vtCumulativeView);
    EXPECT_EQ(Named<QLabel>(*w, "RzStatusPane2")->text(), cumulative);
    EXPECT_EQ(viewTextsShown(), QStringList{cumulative}) << "the table of contents shows its current view";

    nav.ShowPage(TNavigationPane::pgTOC);
    EXPECT_EQ(Named<QLabel>(*w, "RzStatusPane2")->text(), current);
    EXPECT_EQ(viewTextsShown(), QStringList{current});
    nav.ShowPage(TNavigationPane::pgFolders);
    EXPECT_TRUE(Named<QLabel>(*w, "RzStatusPane2")->text().isEmpty());
    EXPECT_TRUE(viewTextsShown().isEmpty());
    nav.ShowPage(TNavigationPane::pgActivities);
    EXPECT_EQ(Named<QLabel>(*w, "RzStatusPane2")->text(), cumulative);
}

// The open activity's tree takes the height of the page below the group headers.
TEST_F(ActivityAndStudyPagesTest, TheOpenActivitysTreeFillsThePage)
{
    auto w = window();
    w->resize(1024, 640);
    open(*w, euApp(), "eu");
    TNavigationPane& nav = w->Navigation();
    nav.ShowPage(TNavigationPane::pgSequences);
    TVirtualStringTree* sequences = nav.SequenceTree();
    for (const char* number : {"0003", "0001"}) {
        sequences->SetFocusedNode(sequenceNode(sequences, number));
        emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
        Named<QAction>(*w, "ActivityView1")->trigger();
    }
    ASSERT_EQ(Named<TActivityView>(*w, "ActivityView")->GroupCount(), 2);
    TVirtualStringTree* tree = Named<TActivityView>(*w, "ActivityView")->GetAVTreeInOpened();
    ASSERT_NE(tree, nullptr);
    QWidget* groups = w->findChild<QWidget*>("RzGroupBarAV");
    ASSERT_NE(groups, nullptr);
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
    }
    ASSERT_TRUE(tree->isVisible());
    int headers = 0;
    for (const QToolButton* header : groups->findChildren<QToolButton*>("AVGroupHeader")) headers += header->height();
    const int treeBottom = tree->mapTo(groups, QPoint(0, tree->height())).y();
    // All but the headers and the spacing between the groups.
    EXPECT_GE(tree->height(), groups->height() - headers - 4 * Named<TActivityView>(*w, "ActivityView")->GroupCount());
    EXPECT_GE(treeBottom, groups->height() - 2);
}

TEST_F(ActivityAndStudyPagesTest, ShowingTheStudyPageBuildsTheOutlineAndItsCategoryTabTheCategories)
{
    auto w = window();
    open(*w, ectdgen::SampleUsApplication(), "us");
    TNavigationPane& nav = w->Navigation();
    nav.ShowPage(TNavigationPane::pgStudies);
    TVirtualStringTree* outline = nav.StudyOutlineTree();
    int composites = 0;
    outline->Walk(nullptr, [&](TVirtualNode* n) { composites += n->Data.NodeType == ntSTFCompositeSection; });
    EXPECT_GT(composites, 0);
    EXPECT_EQ(nav.StudyCategoryTree()->GetFirst(), nullptr);

    nav.StudyPages()->setCurrentIndex(1);
    TVirtualStringTree* category = nav.StudyCategoryTree();
    int details = 0;
    category->Walk(nullptr, [&](TVirtualNode* n) { details += n->Data.NodeType == ntCategoryDetail; });
    EXPECT_GT(details, 0);
    EXPECT_EQ(w->TreeState().StudyTreeInFront(), wiCategory);

    // Going back to the page keeps the trees.
    TVirtualNode* root = outline->GetFirst();
    nav.ShowPage(TNavigationPane::pgTOC);
    nav.ShowPage(TNavigationPane::pgStudies);
    EXPECT_EQ(outline->GetFirst(), root);
}

namespace {

TVirtualNode* moduleSection(TVirtualStringTree* tree, const char* module)
{
    TVirtualNode* root = tree ? tree->GetFirst() : nullptr;
    if (!root) return nullptr;
    for (const auto& child : root->Children)
        if (child->Data.NodeType == ntSection && child->Data.SectionInfo
            && child->Data.SectionInfo->TagName.startsWith(QLatin1String(module)))
            return child.get();
    return nullptr;
}

} // namespace

// The activity page's module buttons work with the window's filter state (the table of contents'
// buttons follow), and the activity popup's "&Lifecycle" and "Add to Bookmarks" reach the
// window's revisions window and bookmarks.
TEST_F(ActivityAndStudyPagesTest, TheActivityPagesButtonsAndPopupReachTheWindow)
{
    auto w = window();
    open(*w, euAppWithLifecycle(), "eu");
    TNavigationPane& nav = w->Navigation();
    nav.ShowPage(TNavigationPane::pgSequences);
    TVirtualStringTree* sequences = nav.SequenceTree();
    sequences->SetFocusedNode(sequenceNode(sequences, "0000"));
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    Named<QAction>(*w, "ActivityView1")->trigger();
    TActivityView* activities = Named<TActivityView>(*w, "ActivityView");
    TVirtualStringTree* tree = activities->GetAVTreeInOpened();
    ASSERT_NE(tree, nullptr);
    TVirtualNode* m3 = moduleSection(tree, "m3");
    ASSERT_NE(m3, nullptr);
    ASSERT_TRUE(tree->IsVisible(m3));

    // Module 3 hidden from the activity page: the window's flag, the activity tree and the
    // table of contents' button.
    activities->ModuleButton(3)->click();
    EXPECT_TRUE(w->TreeState().GlobalFilter.Module3Filter);
    EXPECT_FALSE(tree->IsVisible(m3));
    EXPECT_TRUE(activities->ModuleButton(3)->isChecked());
    auto* tocButton = w->findChild<QToolButton*>(QStringLiteral("tbM3"));
    ASSERT_NE(tocButton, nullptr);
    EXPECT_TRUE(tocButton->isChecked());
    activities->ModuleButton(3)->click();
    EXPECT_FALSE(w->TreeState().GlobalFilter.Module3Filter);
    EXPECT_TRUE(tree->IsVisible(m3));

    // The replacement's lifecycle, from the popup of the activity tree.
    TVirtualNode* replacement = nullptr;
    tree->Walk(nullptr, [&](TVirtualNode* n) {
        if (!replacement && n->Data.NodeType == ntLeaf && n->Data.LeafInfo && n->Data.LeafInfo->ID == "lit0001")
            replacement = n;
    });
    ASSERT_NE(replacement, nullptr);
    tree->SetFocusedNode(replacement);
    emit tree->customContextMenuRequested(QPoint(2, 2));
    activities->PMActivityView()->hide();
    QAction* lifecycle = activities->PopupItem(apLifecycle);
    ASSERT_TRUE(lifecycle->isVisible());
    ASSERT_TRUE(lifecycle->isEnabled());
    lifecycle->trigger();
    auto* history = qobject_cast<TFrmSubmissionHistory*>(w->SubmissionHistoryWindow());
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(history->isVisible());
    ASSERT_EQ(history->lvHistory->topLevelItemCount(), 2);
    EXPECT_EQ(history->lvHistory->topLevelItem(0)->text(2), QStringLiteral("0000/lit0000"));
    EXPECT_EQ(history->lvHistory->topLevelItem(1)->text(2), QStringLiteral("0001/lit0001"));
    history->hide();

    // The pane's "Collapse All" button acts on the open group's tree.
    ASSERT_TRUE(nav.IsPageShown(TNavigationPane::pgActivities));
    tree->SetExpanded(m3, true);
    tree->SetFocusedNode(m3);
    auto* collapse = w->findChild<QToolButton*>(QStringLiteral("btnCloseNode"));
    ASSERT_NE(collapse, nullptr);
    collapse->click();
    EXPECT_FALSE(tree->IsExpanded(m3));
    tree->SetFocusedNode(replacement);

    // "Add to Bookmarks" lists the document on the bookmarks page.
    const int bookmarks = Named<QTreeWidget>(*w, "lvOfflineList")->topLevelItemCount();
    emit tree->customContextMenuRequested(QPoint(2, 2));
    activities->PMActivityView()->hide();
    ASSERT_TRUE(activities->PopupItem(apAddToBookmarks)->isEnabled());
    activities->PopupItem(apAddToBookmarks)->trigger();
    EXPECT_EQ(Named<QTreeWidget>(*w, "lvOfflineList")->topLevelItemCount(), bookmarks + 1);
}
