// The study page's commands as their own controller: with a stub of the window's services and of
// its part of the commands, over two study trees of a few hand-made nodes and a document of the
// test's own (no global), the popups follow the shown document and the host's view and review
// session, the chosen items hand the focused record to the host's named steps, the page's change
// lists the unreadable study files of the shown document, and "Studies..." shows the page first
// and the list once after it.

#include "foundation/ConfigItem.h"
#include "foundation/LangModule.h"
#include "foundation/OpenedApplication.h"
#include "foundation/Timer.h"
#include "foundation/widgets/MainWindowServices.h"
#include "parsing/ParseModule.h"
#include "reports/uSTFFileNameList.h"
#include "shell/StudyCommands.h"
#include "foundation/widgets/uLoading.h"
#include "shell/uSubmissionHistory.h"
#include "support/TestParse.h"
#include "support/TestSupport.h"
#include "trees/TreeImages.h"
#include "trees/VirtualTree.h"
#include "support/StubServices.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QPlainTextEdit>
#include <QWidget>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace studycommandshosttest {

class StubWindow : public testsupport::StubServices, public TStudyCommandsHost {
public:
    // The host's steps in their order, and the record each step was given (null for none).
    QStringList steps;
    QList<PItemNodeInfo> records;
    TTOCViewType view = vtCurrentView;
    TReviewIndications review;
    QStringList statuses;
    bool tocFilled = true;
    bool pageVisible = true;
    bool pageShown = false;
    // What building the study page answers.
    bool builds = false;
    // The commands, for the page's change that showing the page runs.
    TStudyCommands* commands = nullptr;
    // The study trees, by kind, and the timer that shows the studies list.
    std::map<TTreeKind, TVirtualStringTree*> trees;
    TTimer listTimer{nullptr, 10};

    void step(const QString& what, PItemNodeInfo record = nullptr)
    {
        steps << what;
        records << record;
    }

    // The window's part of the commands.
    TVirtualStringTree* Tree(TTreeKind Which) override
    {
        const auto it = trees.find(Which);
        return it == trees.end() ? nullptr : it->second;
    }
    void SetStudyListTimer(bool On) override { listTimer.SetEnabled(On); }
    TTOCViewType ViewType() const override { return view; }
    TReviewIndications ReviewIndications() const override { return review; }
    QStringList ReviewStatuses() const override { return statuses; }
    QString ApplicationDisplayText() const override { return QStringLiteral("the application"); }
    TFrmSubmissionHistory* RevisionsWindow() override { return nullptr; }
    TFrmReferrencedSF* CrossReferenceWindow() override { return nullptr; }
    bool HasTableOfContents() const override { return tocFilled; }
    bool IsStudyPageVisible() const override { return pageVisible; }
    bool IsStudyPageShown() const override { return pageShown; }
    void ShowStudyPage() override
    {
        step("show page");
        pageShown = true;
        // As the window's page change does.
        if (commands) commands->StudyPageShown();
    }
    bool BuildStudyPage() override
    {
        step("build page");
        return builds;
    }
    void SwitchView() override
    {
        step("switch view");
        view = view == vtCurrentView ? vtCumulativeView : vtCurrentView;
    }
    void OpenNode(TVirtualStringTree*, TVirtualNode* Node) override { step("open", Node ? &Node->Data : nullptr); }
    void OpenInNewWindow(PItemNodeInfo Record) override { step("new window", Record); }
    void OpenOutside(PItemNodeInfo Record, bool InBrowser) override
    {
        step(InBrowser ? "browser" : "pdf reader", Record);
    }
    void LocateInFileManager(PItemNodeInfo Record) override { step("locate", Record); }
    void ExpandAll(bool Outline) override { step(Outline ? "expand outline" : "expand category"); }
    void CollapseAll(bool Outline) override { step(Outline ? "collapse outline" : "collapse category"); }
    void ShowStudiesReport() override { step("studies report"); }
    void ShowTrackingTable() override { step("tracking table"); }
    void ShowStudyList() override { step("study list"); }
    void AddToPrintJob(PItemNodeInfo Record) override { step("print job", Record); }
    void AddToBookmarks(PItemNodeInfo Record, QTreeView*) override { step("bookmarks", Record); }
    void VerifyChecksum(PItemNodeInfo Record) override { step("checksum", Record); }
    void AddToDocumentList(TVirtualStringTree*) override { step("document list"); }
    void ShowNotes() override { step("notes"); }
    void ShowTasks() override { step("tasks"); }
    void ShowSetReviewStatus() override { step("review status dialog"); }
    void SetReviewStatus(const QString& Caption) override { step("status " + Caption); }
};

class StudyCommandsHostTest : public ::testing::Test {
protected:
    testsupport::ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    TestParse parse;
    StubWindow window;
    TVirtualStringTree outline, category;
    TTimer& listTimer = window.listTimer;
    std::unique_ptr<TStudyCommands> commands;
    TVirtualNode* outlineApp = nullptr;
    TVirtualNode* outlineLeaf = nullptr;
    TVirtualNode* categoryApp = nullptr;
    TVirtualNode* categoryLeaf = nullptr;
    TLeafInfo* leaf = nullptr;

    void SetUp() override
    {
        // The commands reach the application through their host alone.
        window.hub.Replace(parse.Shared());
        window.catalog = &window.ShownDocument()->Catalog();
        window.ShownDocument()->BackboneInfoManager->BackboneType = btApplication;
        window.ShownDocument()->ApplicationInfo->Region = QStringLiteral("eu");
        leaf = window.ShownDocument()->Store().New<TLeafInfo>();
        leaf->ID = QStringLiteral("cover");
        leaf->operation = QStringLiteral("new");
        leaf->url = QStringLiteral("/data/app/0000/m1/cover.pdf");
        leaf->SetOriginalURL(QStringLiteral("m1/cover.pdf"));
        // The outline shows the leaf itself, the category tree a study document linked to it.
        outlineApp = AddKindNode(&outline, nullptr, ntApplication);
        outlineLeaf = AddKindNode(&outline, outlineApp, ntLeaf);
        outlineLeaf->Data.LeafInfo = leaf;
        auto* study = window.ShownDocument()->Store().New<TSTFLeafInfo>();
        auto* document = window.ShownDocument()->Store().New<TSTFDocContent>();
        document->LinkLeafInfo = leaf;
        study->STFDocContentList.push_back(document);
        categoryApp = AddKindNode(&category, nullptr, ntApplication);
        categoryLeaf = AddKindNode(&category, categoryApp, ntSTFLeaf);
        categoryLeaf->Data.STFLeafInfo = study;
        categoryLeaf->Data.STFDocContentIndex = 0;
        listTimer.SetEnabled(false);
        window.trees = {{tkStudyOutline, &outline}, {tkStudyCategory, &category}};
        commands = std::make_unique<TStudyCommands>(window, window, nullptr);
        window.commands = commands.get();
        // As the window ties its timer to the commands.
        QObject::connect(&listTimer, &TTimer::OnTimer, commands.get(),
                         [this] { commands->TimerBuildStudyListTimer(); });
    }
    void TearDown() override
    {
        window.commands = nullptr;
        commands.reset();
    }

    // Opens the popup of a tree for `node` as the user's right click does.
    void popup(bool onOutline, TVirtualNode* node)
    {
        (onOutline ? outline : category).SetFocusedNode(node);
        emit(onOutline ? commands->PMSTF : commands->PMCategoryView)->aboutToShow();
    }
    QAction* item(bool onOutline, TStudyPopupItem i) const
    {
        return onOutline ? commands->OutlineItem(i) : commands->CategoryItem(i);
    }
    bool visible(bool onOutline, TStudyPopupItem i) const
    {
        QAction* a = item(onOutline, i);
        return a && a->isVisible();
    }
};

} // namespace studycommandshosttest

using namespace studycommandshosttest;

TEST_F(StudyCommandsHostTest, ThePopupOfTheApplicationFollowsTheShownDocumentAndTheHostsView)
{
    struct Case {
        const char* what;
        TBackboneType backbone;
        const char* region;
        TTOCViewType view;
        bool switchShown;
        bool trackingShown;
        bool propertiesShown;
        const char* switchCaption; // when shown
    };
    const std::vector<Case> cases{
        {"EU application, current view", btApplication, "eu", vtCurrentView, true, true, false,
         "msg.mainunit.mi.to.cumulative.view"},
        {"EU application, cumulative view", btApplication, "eu", vtCumulativeView, true, true, false,
         "msg.mainunit.mi.to.current.view"},
        {"US application", btApplication, "us", vtCurrentView, true, false, true, "msg.mainunit.mi.to.cumulative.view"},
        {"EU sequence", btSubmission, "eu", vtCurrentView, false, false, false, ""},
        {"US sequence", btSubmission, "us", vtCumulativeView, false, false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.ShownDocument()->BackboneInfoManager->BackboneType = c.backbone;
        window.ShownDocument()->ApplicationInfo->Region = QString::fromLatin1(c.region);
        window.view = c.view;
        popup(true, outlineApp);
        EXPECT_TRUE(visible(true, spStudies));
        EXPECT_EQ(visible(true, spSwitchView), c.switchShown);
        EXPECT_EQ(visible(true, spTrackingTable), c.trackingShown);
        EXPECT_EQ(visible(true, spProperties), c.propertiesShown);
        EXPECT_FALSE(visible(true, spOpen));
        if (c.switchShown) {
            EXPECT_EQ(item(true, spSwitchView)->text(), LangTextOrKey(c.switchCaption));
        }
        // The category tree offers the switch for an application alone, named the same way.
        popup(false, categoryApp);
        EXPECT_EQ(visible(false, spSwitchView), c.backbone == btApplication);
        if (c.switchShown) {
            EXPECT_EQ(item(false, spSwitchView)->text(), LangTextOrKey(c.switchCaption));
        }
    }
    // No document shown: the application node offers no switch.
    window.hub.Replace(nullptr);
    popup(true, outlineApp);
    EXPECT_FALSE(visible(true, spSwitchView));
}

TEST_F(StudyCommandsHostTest, ALeafsPopupFollowsTheModeAndTheReviewSessionAndSetsTheStatusThroughTheHost)
{
    popup(true, outlineLeaf);
    for (TStudyPopupItem i :
         {spOpen, spOpenInNewWindow, spLocate, spCopyLink, spAddToPrintJob, spVerifyChecksum, spOpenInDefaultPDFReader})
        EXPECT_TRUE(visible(true, i)) << i;
    for (TStudyPopupItem i : {spNotes, spTasks, spSetReviewStatusMenu, spSetReviewStatusDialog, spStudies})
        EXPECT_FALSE(visible(true, i)) << i;
    // The leaf's state was worked out from the shown document.
    EXPECT_NE(leaf->Status, TLeafInfo::StatusNotWorkedOut);

    // Hand-off mode: the document is not on this computer.
    window.handoff = true;
    popup(true, outlineLeaf);
    EXPECT_FALSE(visible(true, spLocate));
    EXPECT_FALSE(visible(true, spVerifyChecksum));
    EXPECT_TRUE(visible(true, spOpen));
    window.handoff = false;

    // A logged-in reviewer who may set statuses from a list: notes, tasks and the status submenu.
    window.review.LoggedIn = true;
    window.review.reviewNote = QStringLiteral("1");
    window.review.createTask = QStringLiteral("1");
    window.review.reviewStatus = QStringLiteral("2");
    window.statuses = {QStringLiteral("In Review"), QStringLiteral("Done")};
    for (bool onOutline : {true, false}) {
        SCOPED_TRACE(onOutline ? "outline" : "category");
        popup(onOutline, onOutline ? outlineLeaf : categoryLeaf);
        EXPECT_TRUE(visible(onOutline, spNotes));
        EXPECT_TRUE(visible(onOutline, spTasks));
        ASSERT_TRUE(visible(onOutline, spSetReviewStatusMenu));
        EXPECT_FALSE(visible(onOutline, spSetReviewStatusDialog));
        QMenu* sub = item(onOutline, spSetReviewStatusMenu)->menu();
        ASSERT_NE(sub, nullptr);
        QStringList captions;
        for (QAction* a : sub->actions()) captions << a->text();
        EXPECT_EQ(captions, window.statuses);
        // Shown again, the submenu is made anew, not added to.
        popup(onOutline, onOutline ? outlineLeaf : categoryLeaf);
        ASSERT_EQ(sub->actions().size(), 2);
        window.steps.clear();
        sub->actions().at(1)->trigger();
        EXPECT_EQ(window.steps, QStringList{"status Done"});
    }
}

// The "Set Review Status" submenu of both study trees shows each status with its picture, as the
// other trees do: none for "not reviewed", need attention, QC pass, the neutral one for any
// other; the category tree leaves out the regulatory approval.
TEST_F(StudyCommandsHostTest, TheReviewStatusEntriesOfBothTreesShowTheirPictures)
{
    window.review.LoggedIn = true;
    window.review.reviewStatus = QStringLiteral("2");
    window.review.NeedAttention = QStringLiteral("Need Attention");
    window.review.QCPass = QStringLiteral("Q.C. Pass");
    window.review.RegulatoryApproved = QStringLiteral("Approved");
    ASSERT_NE(window.catalog->TesselConst, nullptr);
    const QString notReviewed = window.catalog->TesselConst->ReviewRtatusNotReviewed;
    window.statuses = {notReviewed, QStringLiteral("Need Attention"), QStringLiteral("Q.C. Pass"),
                       QStringLiteral("In Review"), QStringLiteral("Approved")};
    // Each entry by its caption: the index of its menu picture, -1 for none.
    const struct {
        bool onOutline;
        QList<QPair<QString, int>> entries;
    } trees[] = {
        {true, {{notReviewed, -1}, {"Need Attention", 46}, {"Q.C. Pass", 47}, {"In Review", 0}, {"Approved", 0}}},
        {false, {{notReviewed, -1}, {"Need Attention", 46}, {"Q.C. Pass", 47}, {"In Review", 0}}},
    };
    for (const auto& t : trees) {
        SCOPED_TRACE(t.onOutline ? "outline" : "category");
        popup(t.onOutline, t.onOutline ? outlineLeaf : categoryLeaf);
        ASSERT_TRUE(visible(t.onOutline, spSetReviewStatusMenu));
        QMenu* sub = item(t.onOutline, spSetReviewStatusMenu)->menu();
        ASSERT_NE(sub, nullptr);
        ASSERT_EQ(sub->actions().size(), t.entries.size());
        for (int i = 0; i < t.entries.size(); ++i) {
            const QAction* a = sub->actions().at(i);
            SCOPED_TRACE(a->text().toStdString());
            EXPECT_EQ(a->text(), t.entries[i].first);
            if (t.entries[i].second < 0) {
                EXPECT_TRUE(a->icon().isNull());
            } else {
                EXPECT_EQ(a->icon().cacheKey(), MenuImage(t.entries[i].second).cacheKey());
            }
        }
    }
}

TEST_F(StudyCommandsHostTest, ChosenItemsHandTheFocusedRecordToTheHostsSteps)
{
    struct Case {
        bool onOutline;
        TStudyPopupItem item;
        const char* step;
        bool withRecord; // the step gets the focused record
    };
    const std::vector<Case> cases{
        {true, spOpen, "open", true},
        {false, spOpen, "open", true},
        {true, spOpenInNewWindow, "new window", true},
        {false, spOpenInDefaultPDFReader, "pdf reader", true},
        {true, spOpenInBrowser, "browser", true},
        {false, spLocate, "locate", true},
        {true, spAddToPrintJob, "print job", true},
        {false, spAddToBookmarks, "bookmarks", true},
        {true, spVerifyChecksum, "checksum", true},
        {true, spExpandAll, "expand outline", false},
        {false, spExpandAll, "expand category", false},
        {true, spCollapseAll, "collapse outline", false},
        {false, spCollapseAll, "collapse category", false},
        {true, spStudies, "studies report", false},
        {true, spTrackingTable, "tracking table", false},
        {false, spAddToDocumentList, "document list", false},
        {true, spNotes, "notes", false},
        {false, spTasks, "tasks", false},
        {true, spSetReviewStatusDialog, "review status dialog", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.onOutline ? "outline " : "category ") + c.step);
        TVirtualNode* focused = c.onOutline ? outlineLeaf : categoryLeaf;
        (c.onOutline ? outline : category).SetFocusedNode(focused);
        window.steps.clear();
        window.records.clear();
        QAction* a = item(c.onOutline, c.item);
        ASSERT_NE(a, nullptr);
        a->trigger();
        ASSERT_EQ(window.steps, QStringList{c.step});
        EXPECT_EQ(window.records.front(), c.withRecord ? &focused->Data : nullptr);

        // Without a focused node the commands on a record ask nothing of the host.
        if (c.withRecord) {
            (c.onOutline ? outline : category).SetFocusedNode(nullptr);
            window.steps.clear();
            a->trigger();
            EXPECT_TRUE(window.steps.isEmpty()) << window.steps.join(", ").toStdString();
        }
    }
}

TEST_F(StudyCommandsHostTest, TheSwitchChangesTheViewAndRebuildsAShownStudyPage)
{
    outline.SetFocusedNode(outlineApp);
    item(true, spSwitchView)->trigger();
    EXPECT_EQ(window.steps, QStringList{"switch view"});
    EXPECT_EQ(window.view, vtCumulativeView);
    window.steps.clear();
    window.pageShown = true;
    item(false, spSwitchView)->trigger();
    EXPECT_EQ(window.steps, (QStringList{"switch view", "build page"}));
    EXPECT_EQ(window.view, vtCurrentView);
}

TEST_F(StudyCommandsHostTest, ThePagesChangeListsTheShownDocumentsUnreadableStudyFilesOnce)
{
    QStringList shownLists;
    commands->ShowModal = [&](QDialog& dialog) {
        if (auto* errors = qobject_cast<TFrmSTFFileNameList*>(&dialog)) shownLists << errors->mmSTFError->toPlainText();
    };
    struct Case {
        const char* what;
        bool builds;
        bool handoff;
        QStringList files;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {"built now, two files, one named twice",
         true,
         false,
         {"m4/stf-1.xml", "m5/stf-2.xml", "m4/stf-1.xml"},
         {"m4/stf-1.xml\nm5/stf-2.xml"}},
        {"built before", false, false, {"m4/stf-1.xml"}, {}},
        {"hand-off mode", true, true, {"m4/stf-1.xml"}, {}},
        {"every file read", true, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shownLists.clear();
        window.builds = c.builds;
        window.handoff = c.handoff;
        window.ShownDocument()->STFFileNameList = c.files;
        commands->StudyPageShown();
        EXPECT_EQ(shownLists, c.expected);
    }
}

TEST_F(StudyCommandsHostTest, StudiesShowsThePageFirstAndTheListOnceAfterIt)
{
    // Nothing without a table of contents or a study page.
    for (auto [toc, page] : {std::pair{false, true}, std::pair{true, false}}) {
        window.tocFilled = toc;
        window.pageVisible = page;
        commands->DisplayStudyList();
        EXPECT_TRUE(window.steps.isEmpty()) << window.steps.join(", ").toStdString();
        EXPECT_FALSE(commands->IsStudyListRequested());
    }
    window.tocFilled = true;
    window.pageVisible = true;

    // The page is shown first; its change arms the list, which the timer shows once.
    commands->DisplayStudyList();
    EXPECT_EQ(window.steps, (QStringList{"show page", "build page"}));
    EXPECT_TRUE(commands->IsStudyListRequested());
    EXPECT_TRUE(listTimer.IsRunning());
    ASSERT_TRUE(testsupport::SpinUntil([&] { return window.steps.contains("study list"); }, 15000));
    EXPECT_FALSE(commands->IsStudyListRequested());
    EXPECT_FALSE(listTimer.Enabled());
    // The page shown again without a request shows no list.
    window.steps.clear();
    commands->StudyPageShown();
    EXPECT_FALSE(listTimer.IsRunning());

    // A page already in front runs its change at once.
    commands->DisplayStudyList();
    EXPECT_EQ(window.steps, (QStringList{"build page", "build page"}));
    ASSERT_TRUE(testsupport::SpinUntil([&] { return window.steps.contains("study list"); }, 15000));
    EXPECT_EQ(window.steps.count("study list"), 1);
}

TEST_F(StudyCommandsHostTest, TheWaitWindowShowsWhileTheOutlineIsBuilt)
{
    commands->ShowBuildProgress(true);
    auto* wait = window.owner.findChild<TFrmWait*>();
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(wait->isVisible());
    // Its picture turns while it shows: a later frame differs from the first.
    ASSERT_TRUE(wait->Image1->IsRunning());
    const QImage first = wait->Image1->grab().toImage();
    EXPECT_TRUE(QTest::qWaitFor([&] { return wait->Image1->grab().toImage() != first; }, 10000));
    commands->ShowBuildProgress(false);
    EXPECT_FALSE(wait->isVisible());
    EXPECT_FALSE(wait->Image1->IsRunning());
}
