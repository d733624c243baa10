// The main window's review commands against the in-process review server: the notes and tasks
// window for the focused tree item and for the document of a content tab, and the review status
// set from the tab menu.

#include "ReviewServer.h"
#include "documents/DocumentTabs.h"
#include "foundation/DefineUnit.h"
#include "foundation/Http.h"
#include "foundation/LangModule.h"
#include "foundation/Timer.h"
#include "foundation/widgets/UTalveraMessageBox.h"
#include "parsing/ParseModule.h"
#include "review/widgets/EditReviewStatus.h"
#include "review/widgets/FlowNotesAndTasks.h"
#include "review/widgets/ReviewItemKey.h"
#include "shell/ReviewSession.h"
#include "shell/ReviewCommands.h"
#include "shell/UMain.h"
#include "shell/WindowLookup.h"
#include "support/HandoffServer.h"
#include "support/TestSupport.h"
#include "trees/NavigationPane.h"
#include "trees/VirtualTree.h"

#include <QAction>
#include <QLabel>
#include <QTreeWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

using reviewserver::ReviewServer;
using testsupport::HandoffMessageOptions;
using testsupport::HandoffServer;
using testsupport::ScopedEnv;
using testsupport::SpinUntil;
using testsupport::WriteFile;

namespace {

class ReviewCommandsTest : public ::testing::Test {
protected:
    QTemporaryDir app, user, home, cacheParent;
    ScopedEnv appDir{"CORVANE_APP_DIR", app.path()};
    ScopedEnv appData{"APPDATA", user.path()};
    ScopedEnv homeDir{"HOME", home.path()};
    HandoffServer server;
    ReviewServer review;
    std::unique_ptr<TDmLang> lang;
    TDmLang* savedLang = nullptr;
    THttpTimeouts savedTimeouts;
    QString savedDisplayName;
    QStringList boxes;

    void SetUp() override
    {
        ASSERT_TRUE(testsupport::MakeProgramFolder(app.path()));
        ASSERT_TRUE(WriteFile(app.path() + "/system/CacheConfig.xml",
                              "<CacheConfig><CachePath>" + cacheParent.filePath("dfs").toUtf8()
                                  + "</CachePath><LatestToCVer/></CacheConfig>"));
        ASSERT_TRUE(server.isListening());
        ASSERT_TRUE(server.addApplication(ectdgen::SampleUsApplication()).ok);
        ASSERT_TRUE(review.start());
        savedLang = DmLang;
        lang = std::make_unique<TDmLang>();
        DmLang = lang.get();
        savedTimeouts = GetHttpTimeouts();
        SetHttpTimeouts({500, 1500, 1500});
        savedDisplayName = QGuiApplication::applicationDisplayName();
        SetMessageDlgPresenter([this](const QString& msg, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
            boxes << msg;
            return int(mrOk);
        });
    }
    void TearDown() override
    {
        SetMessageDlgPresenter({});
        SetHttpTimeouts(savedTimeouts);
        QGuiApplication::setApplicationDisplayName(savedDisplayName);
        DmLang = savedLang;
    }

    std::unique_ptr<TFrmMain> start(const QString& userName)
    {
        HandoffMessageOptions options;
        options.extraCallbacks = review.handoffCallbacks("/apps/123456", userName);
        server.setMessageOptions(options);
        const QStringList args{"rurev://" + server.messageUrl()};
        auto w = std::make_unique<TFrmMain>(nullptr, &args);
        w->ShowWarningWindow = [](TFrmOpenSubmErrorInfo&) {};
        w->show();
        TFrmMain* p = w.get();
        EXPECT_TRUE(SpinUntil(
            [p] { return !Named<TTimer>(*p, "TimerOpenApp")->Enabled() && p->RunningWorkerThreadCount() == 0; },
            10000));
        SpinUntil([] { return false; }, 200);
        return w;
    }

    // The first document node of the table of contents, expanding sections on the way.
    static TVirtualNode* firstLeaf(TVirtualStringTree* tree)
    {
        for (int round = 0; round < 12; ++round) {
            for (TVirtualNode* n = tree->GetFirst(); n; n = TVirtualStringTree::GetNext(n))
                if (n->Data.NodeType == ntLeaf && n->Data.LeafInfo) return n;
            bool expanded = false;
            for (TVirtualNode* n = tree->GetFirst(); n && !expanded; n = TVirtualStringTree::GetNext(n))
                if (n->FirstChild() && n->FirstChild()->Data.NodeType == ntTempLoading) {
                    tree->SetExpanded(n, true);
                    expanded = true;
                }
            if (!expanded) break;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(ReviewCommandsTest, NotesOfTheFocusedTreeItemAreWrittenUnderItsKey)
{
    auto w = start("reviewer");
    ASSERT_TRUE(TesselGlobalInstance->IsLoggedIn());
    TVirtualStringTree* toc = w->Navigation().TocTree();
    TVirtualNode* leaf = firstLeaf(toc);
    ASSERT_NE(leaf, nullptr);
    toc->SetFocusedNode(leaf);
    ASSERT_TRUE(w->NotesAndTasks1->isEnabled());
    ASSERT_TRUE(w->NotesAndTasks1->isVisible());
    w->NotesAndTasks1->trigger();

    auto* pane = qobject_cast<TFrmFlowNotesTasks*>(w->FrmFlowNotesTasks);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->ShowNoteOrTask, swNoteWithoutDoc);
    EXPECT_EQ(pane->ItemNodeInfo, &leaf->Data);
    ASSERT_TRUE(pane->tbtnNew->isEnabled());
    pane->tbtnNew->click();
    pane->MMNote->setPlainText("Checked against the label");
    pane->btnSaveComment->click();
    ASSERT_EQ(review.notes().size(), 1) << boxes.join("|").toStdString();
    const TNote note = review.notes()[0];
    EXPECT_EQ(note.author, "reviewer");
    EXPECT_EQ(note.annotatedObject.objectType, "Leaf");
    EXPECT_EQ(note.annotatedObject.leafId, leaf->Data.LeafInfo->ID);
    EXPECT_EQ(note.annotatedObject.ectdNum, DmParse->BackboneInfoManager->TesselECTDNum);
    EXPECT_EQ(note.annotatedObject.eCTDPath, "/apps/123456");
    EXPECT_EQ(note.annotatedObject.ectdSeqNum, leaf->Data.LeafInfo->SubmInfo->SequenceNumber);
    EXPECT_FALSE(note.annotatedObject.relativePath.isEmpty());

    // The same item shown again reads the note back from the server.
    pane->close();
    w->NotesAndTasks1->trigger();
    EXPECT_EQ(pane->AllNotes().size(), 1);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();

    // When the tree goes, the window lets go of the item; a note being written keeps its text.
    pane->tbtnNew->click();
    pane->MMNote->setPlainText("Still typing");
    toc->Clear();
    EXPECT_EQ(pane->ItemNodeInfo, nullptr);
    EXPECT_EQ(pane->MMNote->toPlainText(), "Still typing");
    pane->btnSaveComment->click();
    EXPECT_EQ(review.notes().size(), 2);
    EXPECT_FALSE(pane->IsOperating());
    // Without an item a refresh has nothing to read.
    pane->btnRefresh->click();
    EXPECT_EQ(pane->ItemNodeInfo, nullptr);
    EXPECT_EQ(pane->VSTNotes->topLevelItemCount(), 0);
}

TEST_F(ReviewCommandsTest, TheTreePopupOpensTheNotesAndTasksOfTheFocusedItem)
{
    auto w = start("reviewer");
    TVirtualStringTree* toc = w->Navigation().TocTree();
    TVirtualNode* leaf = firstLeaf(toc);
    ASSERT_NE(leaf, nullptr);
    toc->SetFocusedNode(leaf);
    emit w->pmVSTeCTD->aboutToShow();
    auto* pane = qobject_cast<TFrmFlowNotesTasks*>(w->FrmFlowNotesTasks);
    ASSERT_NE(pane, nullptr);
    for (const char* name : {"Notes1", "Tasks1"}) {
        SCOPED_TRACE(name);
        auto* a = w->pmVSTeCTD->findChild<QAction*>(name);
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->isVisible());
        ASSERT_TRUE(a->isEnabled());
        pane->close();
        a->trigger();
        EXPECT_TRUE(pane->isVisible());
        EXPECT_EQ(pane->ItemNodeInfo, &leaf->Data);
    }
    EXPECT_EQ(pane->ShowNoteOrTask, swTaskWithoutDoc);
}

TEST_F(ReviewCommandsTest, TheTabMenuOpensTheNotesAndSetsTheReviewStatusOfTheDocument)
{
    auto w = start("reviewer");
    TVirtualNode* leaf = firstLeaf(w->Navigation().TocTree());
    ASSERT_NE(leaf, nullptr);
    w->Documents().OpenDocFile(&leaf->Data, true);
    ASSERT_TRUE(SpinUntil([&] { return w->Documents().Count() == 1; }, 5000));
    QMenu* menu = w->Documents().TabMenu();
    emit menu->aboutToShow();

    auto* status = w->findChild<QAction*>("SetReviewStatus1_NeedAttention");
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(status->isEnabled());
    status->trigger();
    ASSERT_EQ(review.reviewStatuses().size(), 1);
    EXPECT_EQ(review.reviewStatuses()[0].status, "Need Attention");
    EXPECT_EQ(review.reviewStatuses()[0].annotatedObject.leafId, leaf->Data.LeafInfo->ID);

    auto* notes = w->findChild<QAction*>("miNotes");
    ASSERT_NE(notes, nullptr);
    ASSERT_TRUE(notes->isEnabled());
    notes->trigger();
    auto* pane = qobject_cast<TFrmFlowNotesTasks*>(w->FrmFlowNotesTasks);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->ItemNodeInfo, w->Documents().Entries()[0]);
    EXPECT_EQ(pane->pcNotesAndTasks->currentWidget(), pane->tsReviewNotes);

    auto* tasks = w->findChild<QAction*>("miTasks");
    ASSERT_NE(tasks, nullptr);
    tasks->trigger();
    EXPECT_EQ(pane->pcNotesAndTasks->currentWidget(), pane->tsReviewTasks);
}

TEST_F(ReviewCommandsTest, AUserWithoutTheStatusRightSendsNoStatus)
{
    auto w = start("reader");
    TVirtualNode* leaf = firstLeaf(w->Navigation().TocTree());
    ASSERT_NE(leaf, nullptr);
    w->Documents().OpenDocFile(&leaf->Data, true);
    ASSERT_TRUE(SpinUntil([&] { return w->Documents().Count() == 1; }, 5000));
    auto* status = w->findChild<QAction*>("SetReviewStatus1_QCPass");
    ASSERT_NE(status, nullptr);
    // Even when the command is reached, the handler asks the right again.
    status->setEnabled(true);
    status->trigger();
    EXPECT_TRUE(review.reviewStatuses().isEmpty());
}

TEST_F(ReviewCommandsTest, ReviewStatusDialogAppliesTheStatusToEverythingBelowASection)
{
    auto w = start("reviewer");
    TVirtualStringTree* toc = w->Navigation().TocTree();
    TVirtualNode* leaf = firstLeaf(toc);
    ASSERT_NE(leaf, nullptr);
    TVirtualNode* section = leaf->Parent;
    ASSERT_EQ(section->Data.NodeType, ntSection);
    QStringList expectedLeaves;
    for (TVirtualNode* n = TVirtualStringTree::GetNext(section, section); n; n = TVirtualStringTree::GetNext(n, section))
        if (n->Data.NodeType == ntLeaf && n->Data.LeafInfo) expectedLeaves << n->Data.LeafInfo->ID;
    ASSERT_FALSE(expectedLeaves.isEmpty());

    struct Case {
        bool children;
        const char* status;
    };
    for (const Case& c : {Case{false, "Need Attention"}, Case{true, "Q.C. Pass"}}) {
        SCOPED_TRACE(c.status);
        TReviewContext context;
        context.Service = &TesselGlobalInstance->TesselInteface;
        context.User = [] { return static_cast<const TUser*>(TesselGlobalInstance->GlobalUser); };
        TFrmEditReviewStatus dlg(context);
        dlg.TreeView = toc;
        dlg.Node = section;
        section->Data.BelongToNode = section;
        dlg.AnnotatedObject = GetReviewItemKey(&section->Data);
        ASSERT_NE(dlg.AnnotatedObject, nullptr);
        dlg.FormShow();
        dlg.CBUpdateChildren->setChecked(c.children);
        dlg.CBReviewStatus->setCurrentIndex(dlg.CBReviewStatus->findText(c.status));
        dlg.BtnOK->click();
        EXPECT_TRUE(dlg.Saved());

        QStringList leavesWithStatus;
        int sections = 0;
        for (const TReviewStatus& s : review.reviewStatuses()) {
            EXPECT_EQ(s.status, c.children ? "Q.C. Pass" : "Need Attention") << s.annotatedObject.objectType.toStdString();
            if (s.annotatedObject.objectType == "Leaf") leavesWithStatus << s.annotatedObject.leafId;
            if (s.annotatedObject.leafId.isEmpty()) ++sections;
        }
        EXPECT_GE(sections, 1);
        if (c.children) {
            for (const QString& id : expectedLeaves) EXPECT_TRUE(leavesWithStatus.contains(id)) << id.toStdString();
        } else {
            EXPECT_TRUE(leavesWithStatus.isEmpty());
            EXPECT_EQ(review.reviewStatuses().size(), 1);
        }
    }
}

TEST_F(ReviewCommandsTest, AddingASectionToMyDocumentListAddsEachOfItsDocumentsOnce)
{
    auto w = start("reviewer");
    TVirtualStringTree* toc = w->Navigation().TocTree();
    TVirtualNode* leaf = firstLeaf(toc);
    ASSERT_NE(leaf, nullptr);
    TVirtualNode* section = leaf->Parent;
    QStringList ids;
    for (TVirtualNode* n = TVirtualStringTree::GetNext(section, section); n; n = TVirtualStringTree::GetNext(n, section))
        if (n->Data.NodeType == ntLeaf && n->Data.LeafInfo && !ids.contains(n->Data.LeafInfo->ID))
            ids << n->Data.LeafInfo->ID;
    ASSERT_FALSE(ids.isEmpty());
    // One document already carries a status.
    leaf->Data.BelongToNode = leaf;
    TReviewStatus status;
    status.annotatedObject = *GetReviewItemKey(&leaf->Data);
    status.status = "Need Attention";
    TesselGlobalInstance->TesselInteface.SaveReviewStatus(status);

    toc->SetFocusedNode(section);
    const int added = w->ReviewControl->miAddToMyDocumentListClick(toc);
    EXPECT_EQ(added, review.myReviewStatuses().size());
    QStringList listed;
    for (const TMyReviewStatus& m : review.myReviewStatuses()) {
        EXPECT_EQ(m.userName, "reviewer");
        listed << m.reviewStatus.annotatedObject.leafId;
        EXPECT_EQ(m.reviewStatus.status,
                  m.reviewStatus.annotatedObject.leafId == leaf->Data.LeafInfo->ID ? "Need Attention" : "Not Reviewed");
    }
    for (const QString& id : ids) EXPECT_TRUE(listed.contains(id)) << id.toStdString();
    // A second time adds nothing.
    EXPECT_EQ(w->ReviewControl->miAddToMyDocumentListClick(toc), 0);
    EXPECT_EQ(review.myReviewStatuses().size(), added);
}

// The tree popup's "Set Review Status" submenu of a user with the full status right: every
// status the server offers but the regulatory approval, and a chosen one is sent for the item.
TEST_F(ReviewCommandsTest, TheTreePopupsStatusSubmenuSetsTheChosenStatus)
{
    auto w = start("reviewer");
    ASSERT_FALSE(w->ReviewStatusList.isEmpty());
    // A server that also offers the regulatory approval (in its own letter case).
    w->ReviewStatusList << "approved";
    TVirtualStringTree* toc = w->Navigation().TocTree();
    TVirtualNode* leaf = firstLeaf(toc);
    ASSERT_NE(leaf, nullptr);
    toc->SetFocusedNode(leaf);
    emit w->pmVSTeCTD->aboutToShow();
    auto* submenu = w->pmVSTeCTD->findChild<QAction*>("SetReviewStatus2");
    ASSERT_NE(submenu, nullptr);
    ASSERT_TRUE(submenu->isVisible());
    ASSERT_TRUE(submenu->isEnabled());
    EXPECT_FALSE(w->pmVSTeCTD->findChild<QAction*>("SetReviewStatus1")->isVisible());
    QStringList offered;
    QAction* attention = nullptr;
    for (QAction* a : submenu->menu()->actions()) {
        offered << a->text();
        if (a->text() == "Need Attention") attention = a;
    }
    QStringList expected = w->ReviewStatusList;
    expected.removeIf([](const QString& s) { return s.toUpper() == "APPROVED"; });
    EXPECT_EQ(offered, expected);
    ASSERT_NE(attention, nullptr);
    // Shown twice, the submenu lists each status once.
    emit w->pmVSTeCTD->aboutToShow();
    EXPECT_EQ(submenu->menu()->actions().size(), expected.size());
    attention = nullptr;
    for (QAction* a : submenu->menu()->actions())
        if (a->text() == "Need Attention") attention = a;
    ASSERT_NE(attention, nullptr);
    attention->trigger();
    ASSERT_EQ(review.reviewStatuses().size(), 1);
    EXPECT_EQ(review.reviewStatuses()[0].status, "Need Attention");
    EXPECT_EQ(review.reviewStatuses()[0].annotatedObject.leafId, leaf->Data.LeafInfo->ID);

    // "Approved" of "Set Regulatory Status" sets the regulatory approval on the same item.
    auto* approved = w->pmVSTeCTD->findChild<QAction*>("mniRegulatoryApproved1");
    ASSERT_NE(approved, nullptr);
    approved->trigger();
    ASSERT_EQ(review.reviewStatuses().size(), 1);
    EXPECT_EQ(review.reviewStatuses()[0].status, "Approved");
    EXPECT_EQ(review.reviewStatuses()[0].annotatedObject.leafId, leaf->Data.LeafInfo->ID);
}
