// The review commands as a controller of their own: with a stub of the window's services and of
// the window's part (its trees and pages, its tabs, the user's rights), the notes and tasks
// window follows the tree of the page in front, the review tool strip follows the active tab and
// marks its document on the in-process review server with the catalog's status names, the
// window lets go of an item no tree or tab holds, and the status report expands the tree it
// reports on.

#include "ReviewServer.h"
#include "support/TestParse.h"
#include "foundation/ConfigItem.h"
#include "foundation/Timer.h"
#include "foundation/widgets/MainWindowServices.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "review/User.h"
#include "review/XmlModule.h"
#include "review/widgets/FlowNotesAndTasks.h"
#include "review/session/ReviewCommands.h"
#include "review/session/ReviewSession.h"
#include "support/TestSupport.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"
#include "support/StubServices.h"

#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

namespace reviewcommandshosttest {

using H = TReviewCommandsHost;

class StubReviewHost : public testsupport::StubServices, public TReviewCommandsHost {
public:
    std::map<H::TTree, TVirtualStringTree*> trees;
    std::optional<TNavigationPane::TPage> pageShown;
    bool categoryInFront = false;
    QList<PItemNodeInfo> tabs;
    PItemNodeInfo active = nullptr;
    int page = 0;
    bool rights = true;
    QStringList steps;
    // The window's refresh timer and the document panel's dock, which the tool strip tops.
    TTimer timer{nullptr, 200};
    QFrame dock;

    bool IsHandShakeProtocol() const override { return true; }

    // The window's part.
    TMainWindowServices& Services() override { return *this; }
    TVirtualStringTree* Tree(TTree Which) override
    {
        const auto it = trees.find(Which);
        return it == trees.end() ? nullptr : it->second;
    }
    QList<TVirtualStringTree*> Trees() override
    {
        QList<TVirtualStringTree*> out;
        for (const auto& [kind, tree] : trees) out << tree;
        return out;
    }
    void SetRefreshTimer(bool On) override { timer.SetEnabled(On); }
    void PlaceToolStrip(QFrame* Strip) override { static_cast<QVBoxLayout*>(dock.layout())->insertWidget(0, Strip); }
    bool IsPageShown(TNavigationPane::TPage Page) override { return pageShown == Page; }
    bool StudyCategoryInFront() override { return categoryInFront; }
    bool CumulativeView() override { return false; }
    QList<PItemNodeInfo> TabRecords() override { return tabs; }
    PItemNodeInfo ActiveTabRecord() override { return active; }
    int CurrentPage() override { return page; }
    TReviewIndicationJobs* IndicationJobs() override { return nullptr; }
    void ExpandSequences(TVirtualStringTree* Tree) override
    {
        for (const auto& [kind, tree] : trees)
            if (tree == Tree) steps << QStringLiteral("expand %1").arg(int(kind));
    }
    bool ApplyUserRights(QObject* NotesPane) override
    {
        steps << (NotesPane ? "rights with pane" : "rights");
        return rights;
    }
};

class ReviewCommandsHostTest : public ::testing::Test {
protected:
    testsupport::ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    QTemporaryDir dir;
    std::unique_ptr<TestParse> parse;
    TTesselGlobal* savedSession = nullptr;
    reviewserver::ReviewServer review;
    StubReviewHost host;
    TTimer& timer = host.timer;
    QFrame& dock = host.dock;
    std::unique_ptr<TReviewCommands> commands;
    // One tree of each kind, each with one focused node.
    std::map<H::TTree, std::unique_ptr<TVirtualStringTree>> trees;
    QStringList boxes;

    void SetUp() override
    {
        ectdgen::WriteOptions options;
        options.dtdDir = testsupport::DtdDir();
        const auto written = ectdgen::WriteApplication(ectdgen::SharedFilesApplication(), dir.path(), options);
        ASSERT_TRUE(written.ok) << written.error.toStdString();
        parse = std::make_unique<TestParse>();
        parse->ReadApplicationFolder(dir.path());
        InvalidateLifecycleIndex(parse->Document());
        host.hub.Replace(parse->Shared());

        ASSERT_TRUE(review.start());
        savedSession = TesselGlobalInstance;
        TesselGlobalInstance = new TTesselGlobal(nullptr);
        ASSERT_TRUE(TesselGlobalInstance->TesselInteface.SetServiceURL(review.serviceUrl()));
        auto user = std::make_unique<TUser>();
        user->userName = QStringLiteral("reviewer");
        user->privilege.reviewNote = user->privilege.createTask = user->privilege.reviewStatus = QStringLiteral("2");
        TesselGlobalInstance->SetGlobalUser(std::move(user));
        host.Catalog().HandoffInfo->TesselWebServiceURL = review.serviceUrl();
        SetMessageDlgPresenter([this](const QString& msg, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
            boxes << msg;
            return int(mrOk);
        });

        for (H::TTree kind : {H::rtToc, H::rtSequences, H::rtFolders, H::rtActivities, H::rtStudyOutline,
                              H::rtStudyCategory, H::rtNeeS}) {
            auto tree = std::make_unique<TVirtualStringTree>();
            TVirtualNode* node = tree->AddChild(nullptr);
            node->Data.NodeType = ntSection;
            node->Data.EditTexts().displayText = QStringLiteral("section of tree %1").arg(int(kind));
            tree->SetFocusedNode(node);
            host.trees[kind] = tree.get();
            trees[kind] = std::move(tree);
        }
        new QVBoxLayout(&dock);
        commands = std::make_unique<TReviewCommands>(host, nullptr);
        // As the window ties its timer to the commands.
        QObject::connect(&timer, &TTimer::OnTimer, commands.get(), &TReviewCommands::TimerRefreshNotesTimer);
    }
    void TearDown() override
    {
        commands.reset();
        SetMessageDlgPresenter({});
        delete TesselGlobalInstance;
        TesselGlobalInstance = savedSession;
        SetReviewUserName(QString());
        InvalidateLifecycleIndex(parse->Document());
    }

    TVirtualNode* focused(H::TTree kind) { return trees[kind]->FocusedNode(); }

    void showKind(TBackboneType kind) { parse->BackboneInfoManager->BackboneType = kind; }

    // The first leaf record of the application read (a PDF of the generated application).
    PItemNodeInfo firstLeaf()
    {
        for (TSubmissionInfo* s : parse->ApplicationInfo->GetSubmissionList())
            for (PItemNodeInfo r : s->ItemNodeInfoList)
                if (r && r->NodeType == ntLeaf && r->LeafInfo) return r;
        return nullptr;
    }

    QToolButton* stripButton(const char* name)
    {
        return commands->ToolStrip()->findChild<QToolButton*>(QString::fromLatin1(name));
    }
};

} // namespace reviewcommandshosttest

using reviewcommandshosttest::H;
using reviewcommandshosttest::ReviewCommandsHostTest;

// "Notes and Tasks" of a tree item works on the focused node of the tree in front: the table of
// contents, sequence, folder, activity or study tree (the one of the two in front), the NeeS tree
// for a NeeS folder, and no tree at all when the page in front does not fit the folder.
TEST_F(ReviewCommandsHostTest, TheNotesCommandWorksOnTheTreeOfThePageInFront)
{
    struct Case {
        const char* name;
        TBackboneType kind;
        TNavigationPane::TPage page;
        bool categoryInFront;
        std::optional<H::TTree> expected;
    };
    const Case cases[] = {
        {"table of contents", btApplication, TNavigationPane::pgTOC, false, H::rtToc},
        {"sequences", btApplication, TNavigationPane::pgSequences, false, H::rtSequences},
        {"folders", btApplication, TNavigationPane::pgFolders, false, H::rtFolders},
        {"activities", btApplication, TNavigationPane::pgActivities, false, H::rtActivities},
        {"study outline", btApplication, TNavigationPane::pgStudies, false, H::rtStudyOutline},
        {"study categories", btApplication, TNavigationPane::pgStudies, true, H::rtStudyCategory},
        {"NeeS", btNeeSApp, TNavigationPane::pgNeeS, false, H::rtNeeS},
        {"NeeS submission", btNeeSSubm, TNavigationPane::pgNeeS, false, H::rtNeeS},
        {"NeeS folder, table of contents page", btNeeSApp, TNavigationPane::pgTOC, false, std::nullopt},
        {"eCTD folder, NeeS page", btApplication, TNavigationPane::pgNeeS, false, std::nullopt},
    };
    TFrmFlowNotesTasks* pane = commands->Pane();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pane->hide();
        pane->ItemNodeInfo = nullptr;
        showKind(c.kind);
        host.pageShown = c.page;
        host.categoryInFront = c.categoryInFront;
        timer.SetEnabled(true);

        commands->miNotesClick();
        if (!c.expected) {
            EXPECT_EQ(commands->CommandTree(), nullptr);
            EXPECT_FALSE(pane->isVisible());
            EXPECT_EQ(pane->ItemNodeInfo, nullptr);
            EXPECT_TRUE(timer.Enabled());
            continue;
        }
        EXPECT_EQ(commands->CommandTree(), trees[*c.expected].get());
        EXPECT_TRUE(pane->isVisible());
        EXPECT_EQ(pane->ItemNodeInfo, &focused(*c.expected)->Data);
        EXPECT_EQ(pane->ShowNoteOrTask, swNoteWithoutDoc);
        EXPECT_EQ(pane->pcNotesAndTasks->currentWidget(), pane->tsReviewNotes);

        commands->miTasksClick();
        EXPECT_EQ(pane->ShowNoteOrTask, swTaskWithoutDoc);
        EXPECT_EQ(pane->pcNotesAndTasks->currentWidget(), pane->tsReviewTasks);
        EXPECT_EQ(pane->ItemNodeInfo, &focused(*c.expected)->Data);
    }
}

// The strip on the document panel follows the active tab: shown for a document while the
// catalog names a review server, its page buttons only for a PDF, gone when the user has no
// review right; its "Mark as" buttons send the status names of the catalog for the tab's document.
TEST_F(ReviewCommandsHostTest, TheToolStripFollowsTheActiveTabAndMarksItsDocument)
{
    dock.show();
    QFrame* strip = commands->ToolStrip();
    ASSERT_EQ(strip->parentWidget(), &dock);
    PItemNodeInfo leaf = firstLeaf();
    ASSERT_NE(leaf, nullptr);
    host.tabs = {leaf};
    host.active = leaf;

    // The page buttons are there for a PDF only (a content tab marks its record so).
    for (const TDocType kind : {dtOTHER, dtPDF}) {
        SCOPED_TRACE(int(kind));
        leaf->docType = kind;
        host.steps.clear();
        commands->ActiveTabChanged();
        EXPECT_TRUE(strip->isVisible());
        EXPECT_EQ(stripButton("tbtnAddNotePLV")->isVisible(), kind == dtPDF);
        EXPECT_EQ(stripButton("tbtnAddTaskPLV")->isVisible(), kind == dtPDF);
        EXPECT_TRUE(stripButton("tbtnAddNoteDocLV")->isVisible());
        EXPECT_EQ(host.steps, QStringList{"rights with pane"});
    }

    // Without any review right the strip goes.
    host.rights = false;
    commands->ActiveTabChanged();
    EXPECT_FALSE(strip->isVisible());
    host.rights = true;

    // No review server named in the catalog: no strip.
    host.Catalog().HandoffInfo->TesselWebServiceURL.clear();
    commands->ActiveTabChanged();
    EXPECT_FALSE(strip->isVisible());
    host.Catalog().HandoffInfo->TesselWebServiceURL = review.serviceUrl();

    // A record that is no document leaves the strip as it is.
    TItemNodeInfo section;
    section.NodeType = ntSection;
    host.active = &section;
    commands->ActiveTabChanged();
    EXPECT_FALSE(strip->isVisible());
    host.active = leaf;
    commands->ActiveTabChanged();
    ASSERT_TRUE(strip->isVisible());

    // The catalog's names go to the server, whatever the defaults say.
    host.Catalog().TesselConst->ReviewRtatusQCPass = QStringLiteral("Checked by Q.C.");
    stripButton("tbtnSetRevStatusSubmReady")->click();
    ASSERT_TRUE(testsupport::SpinUntil([&] { return !commands->IsCallRunning(); }, 10000));
    ASSERT_EQ(review.reviewStatuses().size(), 1) << boxes.join("|").toStdString();
    EXPECT_EQ(review.reviewStatuses()[0].status, "Checked by Q.C.");
    EXPECT_EQ(review.reviewStatuses()[0].annotatedObject.leafId, leaf->LeafInfo->ID);
    EXPECT_EQ(leaf->Texts().ReviewStatus, "Checked by Q.C.");
    stripButton("tbtnSetRevStatusNeedFix")->click();
    ASSERT_TRUE(testsupport::SpinUntil([&] { return !commands->IsCallRunning(); }, 10000));
    ASSERT_EQ(review.reviewStatuses().size(), 1);
    EXPECT_EQ(review.reviewStatuses()[0].status, host.Catalog().TesselConst->ReviewRtatusNeedAttention);

    // "Add Note to the page" opens the editor for the page the host shows.
    host.page = 2;
    stripButton("tbtnAddNotePLV")->click();
    TFrmFlowNotesTasks* pane = commands->Pane();
    EXPECT_TRUE(pane->IsOperating());
    EXPECT_EQ(pane->ItemNodeInfo, leaf);
    EXPECT_EQ(pane->ShowNoteOrTask, swNote);
    EXPECT_TRUE(pane->rbPageLV->isChecked());
    EXPECT_EQ(pane->edtPageNum->text(), "2");
}

// The window lets go of its item once neither a tab nor a tree node holds it; the refresh timer
// handed in stops while a tree item is shown and ticks the window when it fires.
// A document's review status goes to the server on a worker: meanwhile the status line says so, the
// strip's status buttons wait with a busy cursor (a second click sends nothing) and the window
// serves events; the answer then marks the record, unless its tab went meanwhile.
TEST_F(ReviewCommandsHostTest, AStatusGoesToTheServerOffTheWindowThread)
{
    dock.show();
    QFrame* strip = commands->ToolStrip();
    PItemNodeInfo leaf = firstLeaf();
    ASSERT_NE(leaf, nullptr);
    const struct {
        const char* name;
        reviewserver::ReviewFault fault;
        bool tabStays;
        bool sent;
        bool marked;
    } cases[] = {
        {"slow server", reviewserver::ReviewFault::Delay, true, true, true},
        {"tab closed meanwhile", reviewserver::ReviewFault::Delay, false, true, false},
        {"refusing server", reviewserver::ReviewFault::SoapFault, true, false, false},
    };
    QList<bool> answers;
    QObject::connect(commands.get(), &TReviewCommands::reviewStatusSent, [&answers](bool sent) { answers << sent; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.tabs = {leaf};
        host.active = leaf;
        commands->ActiveTabChanged();
        ASSERT_TRUE(strip->isVisible());
        leaf->EditTexts().ReviewStatus = QStringLiteral("Not Reviewed");
        review.clearFaults();
        review.setFault("updateReviewStatusListWS", c.fault, c.fault == reviewserver::ReviewFault::Delay ? 2000 : 0);
        review.clearRequests();
        answers.clear();
        host.statusTexts.clear();

        stripButton("tbtnSetRevStatusSubmReady")->click();
        ASSERT_TRUE(commands->IsCallRunning());
        ASSERT_FALSE(host.statusTexts.isEmpty());
        EXPECT_TRUE(host.statusTexts.last().contains("Setting the review status")) << host.statusTexts.last();
        EXPECT_EQ(strip->cursor().shape(), Qt::BusyCursor);
        EXPECT_FALSE(stripButton("tbtnSetRevStatusSubmReady")->isEnabled());
        EXPECT_FALSE(stripButton("tbtnSetRevStatusNeedFix")->isEnabled());
        QToolButton* other = stripButton("tbtnSetRevStatusNeedFix");
        other->setEnabled(true);
        other->click();
        EXPECT_FALSE(commands->NotReviewed1Click(leaf, QStringLiteral("Need Attention")));
        if (!c.tabStays) {
            host.tabs.clear();
            host.active = nullptr;
        }
        if (c.fault == reviewserver::ReviewFault::Delay) {
            // The window thread is free: a timer set now fires before the server has answered.
            bool served = false;
            QTimer::singleShot(20, [&served] { served = true; });
            ASSERT_TRUE(testsupport::SpinUntil([&] { return served; }, 10000));
            EXPECT_TRUE(commands->IsCallRunning());
            EXPECT_TRUE(answers.isEmpty());
            EXPECT_EQ(leaf->Texts().ReviewStatus, "Not Reviewed");
        }
        ASSERT_TRUE(testsupport::SpinUntil([&] { return !commands->IsCallRunning(); }, 10000));
        EXPECT_EQ(answers, QList<bool>{c.sent});
        EXPECT_EQ(leaf->Texts().ReviewStatus, c.marked ? "Q.C. Pass" : "Not Reviewed");
        EXPECT_EQ(host.statusTexts.last(), "");
        EXPECT_EQ(strip->cursor().shape(), Qt::ArrowCursor);
        EXPECT_TRUE(stripButton("tbtnSetRevStatusSubmReady")->isEnabled());
        int sends = 0;
        for (const reviewserver::ReviewRequest& r : review.requests())
            sends += r.operation == "updateReviewStatusListWS";
        EXPECT_EQ(sends, 1);
    }

    // The strip waits as a whole: a button the user's rights locked stays locked after a call.
    QToolButton* locked = stripButton("tbtnSetRevStatusNeedFix");
    locked->setEnabled(false);
    ASSERT_TRUE(commands->miAddToMyDocumentListClick(trees[H::rtToc].get()));
    EXPECT_FALSE(strip->isEnabled());
    ASSERT_TRUE(testsupport::SpinUntil([&] { return !commands->IsCallRunning(); }, 10000));
    EXPECT_TRUE(strip->isEnabled());
    EXPECT_FALSE(locked->isEnabled());
    EXPECT_TRUE(stripButton("tbtnSetRevStatusSubmReady")->isEnabled());
}

// "Set Review Status" of a tree node goes to the server on a worker; the node's record shows the
// status only when the server took it and the tree still holds the node; a refusal is told.
TEST_F(ReviewCommandsHostTest, ATreeNodesStatusLandsOnlyOnANodeTheTreeStillHolds)
{
    using reviewserver::ReviewFault;
    const struct {
        const char* name;
        const char* operation;
        ReviewFault fault;
        bool nodeStays;
        bool sent;
    } cases[] = {
        {"slow server", "updateReviewStatusListWS", ReviewFault::Delay, true, true},
        {"node gone meanwhile", "updateReviewStatusListWS", ReviewFault::Delay, false, true},
        {"status refused", "updateReviewStatusListWS", ReviewFault::SoapFault, true, false},
        {"status not readable", "getSingleReviewStatus", ReviewFault::SoapFault, true, false},
    };
    TVirtualStringTree* tree = trees[H::rtToc].get();
    TAnnotatedObject key;
    key.ectdNum = "123456";
    key.ectdSeqNum = "0001";
    key.eCTDPath = "/apps/123456";
    key.ApplicationRegion = "us";
    key.objectType = "Section";
    key.sectionName = "m1-administrative-information-and-prescribing-information";
    QList<bool> answers;
    QObject::connect(commands.get(), &TReviewCommands::reviewStatusSent, [&answers](bool sent) { answers << sent; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TVirtualNode* node = tree->AddChild(nullptr);
        node->Data.NodeType = ntSection;
        node->Data.EditTexts().ReviewStatus = "Not Reviewed";
        review.clearFaults();
        review.setFault(c.operation, c.fault, c.fault == ReviewFault::Delay ? 2000 : 0);
        review.clearRequests();
        boxes.clear();
        answers.clear();
        int after = 0;
        ASSERT_TRUE(commands->SendTreeNodeStatus(tree, node, key, "Q.C. Pass", [&after] { ++after; }));
        EXPECT_TRUE(commands->IsCallRunning());
        EXPECT_FALSE(commands->SendTreeNodeStatus(tree, node, key, "Need Attention", {}));
        if (!c.nodeStays) tree->DeleteNode(node);
        ASSERT_TRUE(testsupport::SpinUntil([&] { return !commands->IsCallRunning(); }, 10000));
        EXPECT_EQ(answers, QList<bool>{c.sent});
        EXPECT_EQ(after, c.sent ? 1 : 0);
        EXPECT_EQ(boxes.size(), c.sent ? 0 : 1) << boxes.join("|").toStdString();
        if (c.nodeStays) {
            EXPECT_EQ(node->Data.Texts().ReviewStatus, c.sent ? "Q.C. Pass" : "Not Reviewed");
            tree->DeleteNode(node);
        }
        int sends = 0;
        for (const reviewserver::ReviewRequest& r : review.requests())
            sends += r.operation == "updateReviewStatusListWS";
        EXPECT_EQ(sends, c.operation == QLatin1String("getSingleReviewStatus") ? 0 : 1);
    }
}

TEST_F(ReviewCommandsHostTest, TheWindowForgetsAnItemNoTreeOrTabHolds)
{
    TFrmFlowNotesTasks* pane = commands->Pane();
    PItemNodeInfo leaf = firstLeaf();
    leaf->docType = dtPDF;
    host.tabs = {leaf};
    host.active = leaf;
    commands->Notes1Click(leaf);
    ASSERT_EQ(pane->ItemNodeInfo, leaf);
    EXPECT_EQ(pane->ShowNoteOrTask, swNote);
    commands->ForgetItemIfGone();
    EXPECT_EQ(pane->ItemNodeInfo, leaf) << "its tab still holds it";
    host.tabs.clear();
    host.active = nullptr;
    commands->ActiveTabChanged();
    EXPECT_EQ(pane->ItemNodeInfo, nullptr);

    host.pageShown = TNavigationPane::pgTOC;
    timer.SetEnabled(true);
    commands->miNotesClick();
    EXPECT_FALSE(timer.Enabled());
    PItemNodeInfo item = &focused(H::rtToc)->Data;
    ASSERT_EQ(pane->ItemNodeInfo, item);
    commands->ForgetItemIfGone();
    EXPECT_EQ(pane->ItemNodeInfo, item) << "its tree node is still there";
    trees[H::rtToc]->Clear();
    commands->ForgetItemIfGone();
    EXPECT_EQ(pane->ItemNodeInfo, nullptr);
}

// The notes and tasks window belongs to the main window but asks the review commands (the tab, the
// page, the refresh timer) as long as it lives: it goes with them, shown or not.
TEST_F(ReviewCommandsHostTest, TheNotesWindowGoesWithTheCommandsItAsks)
{
    PItemNodeInfo leaf = firstLeaf();
    ASSERT_NE(leaf, nullptr);
    leaf->docType = dtPDF;
    host.tabs = {leaf};
    host.active = leaf;
    commands->Notes1Click(leaf);
    QPointer<TFrmFlowNotesTasks> pane = commands->Pane();
    ASSERT_FALSE(pane.isNull());
    ASSERT_EQ(pane->parentWidget(), host.MessageOwner());
    ASSERT_TRUE(pane->isVisible());
    commands.reset();
    EXPECT_TRUE(pane.isNull());
    EXPECT_TRUE(host.MessageOwner()->findChildren<TFrmFlowNotesTasks*>().isEmpty());
}

// The status report expands the sequences of the tree it reports on: the NeeS tree for a NeeS
// folder, else the sequence tree.
TEST_F(ReviewCommandsHostTest, TheStatusReportExpandsTheTreeItReportsOn)
{
    for (const auto& [kind, expected] : {std::pair{btApplication, H::rtSequences}, std::pair{btNeeSApp, H::rtNeeS}}) {
        SCOPED_TRACE(int(kind));
        showKind(kind);
        host.steps.clear();
        EXPECT_EQ(commands->ReportTree(), trees[expected].get());
        int handed = 0;
        commands->StatusReportItems([&handed](const QList<TReviewStatusReportItem>&) { ++handed; });
        EXPECT_EQ(handed, 1) << "without indications to wait for, at once";
        EXPECT_EQ(host.steps, QStringList{QStringLiteral("expand %1").arg(int(expected))});
    }
}
