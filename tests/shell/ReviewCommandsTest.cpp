// The main window's review commands against the in-process review server: the notes and tasks
// window for the focused tree item and for the document of a content tab, and the review status
// set from the tab menu.

#include "ReviewServer.h"
#include "documents/DocumentTabs.h"
#include "foundation/ItemNodeInfo.h"
#include "foundation/ModelEnums.h"
#include "foundation/SectionInfo.h"
#include "common/Http.h"
#include "foundation/LangModule.h"
#include "foundation/Timer.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/ParseModule.h"
#include "review/widgets/EditReviewStatus.h"
#include "review/widgets/EditReviewStatusSimple.h"
#include "review/widgets/EditTask.h"
#include "review/widgets/FlowNotesAndTasks.h"
#include "review/widgets/ReviewItemKey.h"
#include "review/session/ReviewSession.h"
#include "review/session/ReviewCommands.h"
#include "review/reports/DocumentList.h"
#include "review/reports/ReviewReportWindows.h"
#include "exports/ReportList.h"
#include "shell/UMain.h"
#include "shell/ReviewWindowFixture.h"
#include "shell/WindowLookup.h"
#include "support/HandoffServer.h"
#include "support/TestSupport.h"
#include "review/session/ReviewThreads.h"
#include "trees/ActivityPopup.h"
#include "trees/ActivityView.h"
#include "trees/NavigationPane.h"
#include "trees/VirtualTree.h"

#include <QAction>
#include <QLabel>
#include <QTreeWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QElapsedTimer>
#include <QTreeWidgetItemIterator>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>
#include <QIcon>
#include <QImage>
#include <gtest/gtest.h>

#include <memory>

using reviewserver::ReviewServer;
using testsupport::HandoffMessageOptions;
using testsupport::HandoffServer;
using testsupport::ScopedEnv;
using testsupport::SpinUntil;
using testsupport::WriteFile;

namespace {

class ReviewCommandsTest : public ReviewWindowFixture {
protected:
    std::unique_ptr<TFrmMain> start(const QString& userName) { return openWindow(userName); }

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

namespace {

struct DocumentListRightCase {
    const char* user;
    bool offered;
};
void PrintTo(const DocumentListRightCase& c, std::ostream* os) { *os << c.user; }

class DocumentListRight : public ReviewCommandsTest, public ::testing::WithParamInterface<DocumentListRightCase> { };

} // namespace

// "Add To My Document List" belongs to the status right: the Sequences page's menu hides it from a
// user whose right is "0" (a guest), on a section and on a deleted document alike, and offers it
// to a reader and a reviewer (disabled on the deleted document).
TEST_P(DocumentListRight, TheItemFollowsTheStatusRight)
{
    const DocumentListRightCase& c = GetParam();
    auto w = start(QString::fromLatin1(c.user));
    ASSERT_TRUE(TesselGlobalInstance->IsLoggedIn());
    w->Navigation().ShowPage(TNavigationPane::pgSequences);
    TVirtualStringTree* sequences = w->Navigation().SequenceTree();
    ASSERT_NE(sequences->GetFirst(), nullptr);
    for (const auto& s : sequences->GetFirst()->Children) sequences->SetExpanded(s.get(), true);
    TVirtualNode* section = nullptr;
    TVirtualNode* deleted = nullptr;
    sequences->Walk(nullptr, [&](TVirtualNode* n) {
        if (!section && n->Data.NodeType == ntSection && n->Parent && n->Parent->Data.NodeType == ntSection)
            section = n;
        if (!deleted && n->Data.NodeType == ntLeaf && n->Data.LeafInfo && n->Data.LeafInfo->operation == "delete")
            deleted = n;
    });
    ASSERT_NE(section, nullptr);
    ASSERT_NE(deleted, nullptr);
    auto* add = TreeMenuItem(*w, "miAddToMyDocumentList");
    ASSERT_NE(add, nullptr);
    sequences->SetFocusedNode(section);
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    EXPECT_EQ(add->isVisible(), c.offered) << "on a section";
    if (c.offered) {
        EXPECT_TRUE(add->isEnabled());
    }
    sequences->SetFocusedNode(deleted);
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    EXPECT_EQ(add->isVisible(), c.offered) << "on a deleted document";
    if (c.offered) {
        EXPECT_FALSE(add->isEnabled());
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Users, DocumentListRight,
                         ::testing::Values(DocumentListRightCase{"guest", false}, DocumentListRightCase{"reader", true},
                                           DocumentListRightCase{"reviewer", true}));

TEST_F(ReviewCommandsTest, NotesOfTheFocusedTreeItemAreWrittenUnderItsKey)
{
    auto w = start("reviewer");
    ASSERT_TRUE(TesselGlobalInstance->IsLoggedIn());
    TVirtualStringTree* toc = w->Navigation().TocTree();
    TVirtualNode* leaf = firstLeaf(toc);
    ASSERT_NE(leaf, nullptr);
    toc->SetFocusedNode(leaf);
    ASSERT_TRUE(Named<QAction>(*w, "NotesAndTasks1")->isEnabled());
    ASSERT_TRUE(Named<QAction>(*w, "NotesAndTasks1")->isVisible());
    Named<QAction>(*w, "NotesAndTasks1")->trigger();

    auto* pane = qobject_cast<TFrmFlowNotesTasks*>(Named<QWidget>(*w, "FrmFlowNotesTasks"));
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->ShowNoteOrTask, swNoteWithoutDoc);
    EXPECT_EQ(pane->ItemNodeInfo, &leaf->Data);
    ASSERT_TRUE(pane->tbtnNew->isEnabled());
    pane->tbtnNew->click();
    pane->MMNote->setPlainText("Checked against the label");
    pane->btnSaveComment->click();
    ASSERT_TRUE(SpinUntil([&] { return !pane->IsSaving(); }, 10000));
    ASSERT_EQ(review.notes().size(), 1) << boxes.join("|").toStdString();
    const TNote note = review.notes()[0];
    EXPECT_EQ(note.author, "reviewer");
    EXPECT_EQ(note.annotatedObject.objectType, "Leaf");
    EXPECT_EQ(note.annotatedObject.leafId, leaf->Data.LeafInfo->ID);
    EXPECT_EQ(note.annotatedObject.ectdNum, Services(*FrmMain).Catalog().HandoffInfo->TesselECTDNum);
    EXPECT_EQ(note.annotatedObject.eCTDPath, "/apps/123456");
    EXPECT_EQ(note.annotatedObject.ectdSeqNum, leaf->Data.LeafInfo->SubmInfo->SequenceNumber);
    EXPECT_FALSE(note.annotatedObject.relativePath.isEmpty());

    // The same item shown again reads the note back from the server.
    pane->close();
    Named<QAction>(*w, "NotesAndTasks1")->trigger();
    ASSERT_TRUE(SpinUntil([&] { return !pane->IsLoading(); }, 10000));
    EXPECT_EQ(pane->AllNotes().size(), 1);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();

    // When the tree goes, the window lets go of the item; a note being written keeps its text.
    pane->tbtnNew->click();
    pane->MMNote->setPlainText("Still typing");
    toc->Clear();
    EXPECT_EQ(pane->ItemNodeInfo, nullptr);
    EXPECT_EQ(pane->MMNote->toPlainText(), "Still typing");
    pane->btnSaveComment->click();
    ASSERT_TRUE(SpinUntil([&] { return !pane->IsSaving(); }, 10000));
    EXPECT_EQ(review.notes().size(), 2);
    EXPECT_FALSE(pane->IsOperating());
    // Without an item a refresh has nothing to read.
    pane->btnRefresh->click();
    EXPECT_EQ(pane->ItemNodeInfo, nullptr);
    EXPECT_EQ(pane->VSTNotes->topLevelItemCount(), 0);
}

// The notes of the focused tree item are read off the window thread: the window says "Loading..."
// and serves events until the answer lands; when the user opens the notes of another item before
// the first answer came, only that item's notes show.
TEST_F(ReviewCommandsTest, ANotesReadKeepsTheWindowServingAndTheLastChosenItemWins)
{
    auto w = start("reviewer");
    TVirtualStringTree* toc = w->Navigation().TocTree();
    TVirtualNode* first = firstLeaf(toc);
    ASSERT_NE(first, nullptr);
    TVirtualNode* second = nullptr;
    for (TVirtualNode* n = TVirtualStringTree::GetNext(first); n && !second; n = TVirtualStringTree::GetNext(n))
        if (n->Data.NodeType == ntLeaf && n->Data.LeafInfo) second = n;
    ASSERT_NE(second, nullptr);
    auto* pane = qobject_cast<TFrmFlowNotesTasks*>(Named<QWidget>(*w, "FrmFlowNotesTasks"));
    ASSERT_NE(pane, nullptr);
    auto openNotes = [&](TVirtualNode* node) {
        toc->SetFocusedNode(node);
        Named<QAction>(*w, "NotesAndTasks1")->trigger();
    };
    // One note on each document, written through the window.
    for (auto [node, text] : {std::pair{first, "Note of the first"}, std::pair{second, "Note of the second"}}) {
        openNotes(node);
        ASSERT_TRUE(SpinUntil([&] { return !pane->IsLoading(); }, 10000));
        pane->tbtnNew->click();
        pane->MMNote->setPlainText(text);
        pane->btnSaveComment->click();
        ASSERT_TRUE(SpinUntil([&] { return !pane->IsSaving() && !pane->IsLoading(); }, 10000));
    }
    ASSERT_EQ(review.notes().size(), 2) << boxes.join("|").toStdString();
    auto shownNotes = [&] {
        QStringList texts;
        for (QTreeWidgetItemIterator it(pane->VSTNotes); *it; ++it) texts << (*it)->text(0);
        return texts.join("|");
    };

    review.setFault("getNotesByQueryWS", reviewserver::ReviewFault::Delay, 2000);
    review.clearRequests();
    int landed = 0;
    QObject::connect(pane, &TFrmFlowNotesTasks::readEnded, pane, [&] { ++landed; });
    openNotes(first);
    ASSERT_TRUE(pane->IsLoading());
    EXPECT_TRUE(pane->lbReadState->isVisible());
    EXPECT_EQ(pane->lbReadState->text(), "Loading...");
    bool tickedWhileLoading = false;
    QTimer::singleShot(50, pane, [&] { tickedWhileLoading = pane->IsLoading(); });
    ASSERT_TRUE(SpinUntil([&] { return tickedWhileLoading; }, 10000));
    openNotes(second);
    EXPECT_EQ(pane->ItemNodeInfo, &second->Data);
    ASSERT_TRUE(SpinUntil([&] { return !pane->IsLoading(); }, 10000));
    EXPECT_EQ(landed, 1);
    EXPECT_FALSE(pane->lbReadState->isVisible());
    EXPECT_TRUE(shownNotes().contains("Note of the second")) << shownNotes().toStdString();
    EXPECT_FALSE(shownNotes().contains("Note of the first")) << shownNotes().toStdString();
    // Both reads reached the server; the first answer, dropped, does not turn up later.
    QTest::qWait(100);
    EXPECT_FALSE(shownNotes().contains("Note of the first"));
    int asked = 0;
    for (const auto& r : review.requests()) asked += r.operation == "getNotesByQueryWS";
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
    review.clearFaults();
}

TEST_F(ReviewCommandsTest, TheTreePopupOpensTheNotesAndTasksOfTheFocusedItem)
{
    auto w = start("reviewer");
    TVirtualStringTree* toc = w->Navigation().TocTree();
    TVirtualNode* leaf = firstLeaf(toc);
    ASSERT_NE(leaf, nullptr);
    toc->SetFocusedNode(leaf);
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    auto* pane = qobject_cast<TFrmFlowNotesTasks*>(Named<QWidget>(*w, "FrmFlowNotesTasks"));
    ASSERT_NE(pane, nullptr);
    for (const char* name : {"miNotes", "miTasks"}) {
        SCOPED_TRACE(name);
        auto* a = TreeMenuItem(*w, name);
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
    // The document is read on a worker.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Documents().IsLoading(); }, 30000));
    ASSERT_TRUE(SpinUntil([&] { return w->Documents().Count() == 1; }, 20000));
    QMenu* menu = w->Documents().TabMenu();
    emit menu->aboutToShow();

    auto* status = w->findChild<QAction*>("SetReviewStatus1_NeedAttention");
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(status->isEnabled());
    status->trigger();
    // The status goes to the server on a worker.
    ASSERT_TRUE(SpinUntil([&] { return !Named<TReviewCommands>(*w, "ReviewCommands")->IsCallRunning(); }, 10000));
    ASSERT_EQ(review.reviewStatuses().size(), 1);
    EXPECT_EQ(review.reviewStatuses()[0].status, "Need Attention");
    EXPECT_EQ(review.reviewStatuses()[0].annotatedObject.leafId, leaf->Data.LeafInfo->ID);

    auto* notes = w->findChild<QAction*>("Notes1");
    ASSERT_NE(notes, nullptr);
    ASSERT_TRUE(notes->isEnabled());
    notes->trigger();
    auto* pane = qobject_cast<TFrmFlowNotesTasks*>(Named<QWidget>(*w, "FrmFlowNotesTasks"));
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->ItemNodeInfo, w->Documents().Entries()[0]);
    EXPECT_EQ(pane->pcNotesAndTasks->currentWidget(), pane->tsReviewNotes);

    auto* tasks = w->findChild<QAction*>("Tasks1");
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
    // The document is read on a worker.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Documents().IsLoading(); }, 30000));
    ASSERT_TRUE(SpinUntil([&] { return w->Documents().Count() == 1; }, 20000));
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
    for (TVirtualNode* n = TVirtualStringTree::GetNext(section, section); n;
         n = TVirtualStringTree::GetNext(n, section))
        if (n->Data.NodeType == ntLeaf && n->Data.LeafInfo) expectedLeaves << n->Data.LeafInfo->ID;
    ASSERT_FALSE(expectedLeaves.isEmpty());

    struct Case {
        bool children;
        const char* status;
    };
    for (const Case& c : {Case{false, "Need Attention"}, Case{true, "Q.C. Pass"}}) {
        SCOPED_TRACE(c.status);
        TReviewContext context;
        context.Catalog = &Services(*w).Catalog();
        context.Document = [&w] { return w->ShownDocument(); };
        context.Service = &TesselGlobalInstance->TesselInteface;
        context.User = [] { return static_cast<const TUser*>(TesselGlobalInstance->GlobalUser); };
        TFrmEditReviewStatus dlg(context);
        dlg.TreeView = toc;
        dlg.Node = section;
        dlg.AnnotatedObject = GetReviewItemKey(w->ShownDocument().get(), &section->Data);
        ASSERT_NE(dlg.AnnotatedObject, nullptr);
        dlg.FormShow();
        ASSERT_TRUE(SpinUntil([&dlg] { return !dlg.IsLoading(); }, 10000));
        ASSERT_TRUE(SpinUntil([&dlg] { return !dlg.IsLoading(); }, 10000));
        dlg.CBUpdateChildren->setChecked(c.children);
        dlg.CBReviewStatus->setCurrentIndex(dlg.CBReviewStatus->findText(c.status));
        dlg.BtnOK->click();
        ASSERT_TRUE(SpinUntil([&dlg] { return !dlg.IsSaving(); }, 10000));
        EXPECT_TRUE(dlg.Saved());

        QStringList leavesWithStatus;
        int sections = 0;
        for (const TReviewStatus& s : review.reviewStatuses()) {
            EXPECT_EQ(s.status, c.children ? "Q.C. Pass" : "Need Attention")
                << s.annotatedObject.objectType.toStdString();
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
    for (TVirtualNode* n = TVirtualStringTree::GetNext(section, section); n;
         n = TVirtualStringTree::GetNext(n, section))
        if (n->Data.NodeType == ntLeaf && n->Data.LeafInfo && !ids.contains(n->Data.LeafInfo->ID))
            ids << n->Data.LeafInfo->ID;
    ASSERT_FALSE(ids.isEmpty());
    // One document already carries a status.
    TReviewStatus status;
    status.annotatedObject = *GetReviewItemKey(w->ShownDocument().get(), &leaf->Data);
    status.status = "Need Attention";
    TesselGlobalInstance->TesselInteface.SaveReviewStatus(status);

    toc->SetFocusedNode(section);
    QList<int> answers;
    QObject::connect(Named<TReviewCommands>(*w, "ReviewCommands"), &TReviewCommands::documentListAdded,
                     [&answers](int n) { answers << n; });
    ASSERT_TRUE(Named<TReviewCommands>(*w, "ReviewCommands")->miAddToMyDocumentListClick(toc));
    ASSERT_TRUE(SpinUntil([&] { return !answers.isEmpty(); }, 10000));
    const int added = answers.takeFirst();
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
    ASSERT_TRUE(Named<TReviewCommands>(*w, "ReviewCommands")->miAddToMyDocumentListClick(toc));
    ASSERT_TRUE(SpinUntil([&] { return !answers.isEmpty(); }, 10000));
    EXPECT_EQ(answers.takeFirst(), 0);
    EXPECT_EQ(review.myReviewStatuses().size(), added);
}

namespace {

// The first document of the table of contents whose file is a PDF (any document when none is).
TVirtualNode* firstPdfLeaf(TVirtualStringTree* tree)
{
    TVirtualNode* any = nullptr;
    for (TVirtualNode* n = tree->GetFirst(); n; n = TVirtualStringTree::GetNext(n)) {
        if (n->Data.NodeType != ntLeaf || !n->Data.LeafInfo) continue;
        if (!any) any = n;
        if (n->Data.LeafInfo->url.endsWith(".pdf", Qt::CaseInsensitive)) return n;
    }
    return any;
}

} // namespace

TEST_F(ReviewCommandsTest, TheToolStripMarksTheDocumentAndWritesNotesAndTasksOfIt)
{
    auto w = start("reviewer");
    TVirtualStringTree* toc = w->Navigation().TocTree();
    ASSERT_NE(firstLeaf(toc), nullptr);
    TVirtualNode* leaf = firstPdfLeaf(toc);
    ASSERT_NE(leaf, nullptr);
    w->Documents().OpenDocFile(&leaf->Data, true);
    // The document is read on a worker.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Documents().IsLoading(); }, 30000));
    ASSERT_TRUE(SpinUntil([&] { return w->Documents().Count() == 1; }, 20000));
    PItemNodeInfo record = w->Documents().Entries()[0];
    auto* strip = w->findChild<QFrame*>("tbarFlowingTool");
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->isVisible());
    const bool pdf = record->docType == dtPDF;
    auto button = [&](const char* name) {
        auto* b = strip->findChild<QToolButton*>(name);
        EXPECT_NE(b, nullptr) << name;
        return b;
    };
    // The page buttons are there for a PDF only.
    EXPECT_EQ(button("tbtnAddNotePLV")->isVisible(), pdf);
    EXPECT_EQ(button("tbtnAddTaskPLV")->isVisible(), pdf);
    // Each button shows a picture of its own, in colour (a grey picture reads as a disabled
    // button).
    QList<QImage> pictures;
    for (QToolButton* b : strip->findChildren<QToolButton*>()) {
        SCOPED_TRACE(b->objectName().toStdString());
        const QImage picture = b->icon().pixmap(b->iconSize()).toImage();
        ASSERT_FALSE(picture.isNull());
        EXPECT_FALSE(pictures.contains(picture)) << "the same picture as another button";
        bool coloured = false;
        for (int y = 0; y < picture.height() && !coloured; ++y)
            for (int x = 0; x < picture.width() && !coloured; ++x) {
                const QColor c = picture.pixelColor(x, y);
                coloured = c.alpha() > 200 && c.hsvSaturation() > 120;
            }
        EXPECT_TRUE(coloured);
        pictures << picture;
    }
    EXPECT_EQ(pictures.size(), 8);

    struct Mark {
        const char* button;
        const char* status;
    };
    for (const Mark& m :
         {Mark{"tbtnSetRevStatusNeedFix", "Need Attention"}, Mark{"tbtnSetRevStatusSubmReady", "Q.C. Pass"}}) {
        SCOPED_TRACE(m.button);
        QToolButton* b = button(m.button);
        ASSERT_TRUE(b->isVisible() && b->isEnabled());
        b->click();
        // Until the answer has landed on the record (on a busy machine the call may not have
        // started when the click returns).
        EXPECT_TRUE(SpinUntil(
            [&] {
                return record->Texts().ReviewStatus == m.status
                    && !Named<TReviewCommands>(*w, "ReviewCommands")->IsCallRunning();
            },
            30000));
        ASSERT_EQ(review.reviewStatuses().size(), 1);
        EXPECT_EQ(review.reviewStatuses()[0].status, m.status);
        EXPECT_EQ(review.reviewStatuses()[0].annotatedObject.leafId, leaf->Data.LeafInfo->ID);
        EXPECT_EQ(record->Texts().ReviewStatus, m.status);
    }

    auto* pane = qobject_cast<TFrmFlowNotesTasks*>(Named<QWidget>(*w, "FrmFlowNotesTasks"));
    ASSERT_NE(pane, nullptr);
    button("tbtnViewTasks")->click();
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->ItemNodeInfo, record);
    EXPECT_EQ(pane->pcNotesAndTasks->currentWidget(), pane->tsReviewTasks);
    button("tbtnViewNotes")->click();
    EXPECT_EQ(pane->pcNotesAndTasks->currentWidget(), pane->tsReviewNotes);

    // A note of the whole document, then (for a PDF) one of the page shown.
    button("tbtnAddNoteDocLV")->click();
    ASSERT_TRUE(pane->IsOperating());
    EXPECT_TRUE(pane->rbDocLV->isChecked());
    pane->MMNote->setPlainText("The whole document");
    pane->btnSaveComment->click();
    ASSERT_TRUE(SpinUntil([&] { return !pane->IsSaving(); }, 10000));
    ASSERT_EQ(review.notes().size(), 1) << boxes.join("|").toStdString();
    EXPECT_EQ(review.notes()[0].annotatedObject.pageNum, "");
    EXPECT_EQ(review.notes()[0].annotatedObject.leafId, leaf->Data.LeafInfo->ID);
    // The generated documents are PDFs: the page buttons have a page to work on.
    ASSERT_TRUE(pdf);
    const int page = w->Documents().GetCurrentPageNum();
    ASSERT_GT(page, 0);
    {
        button("tbtnAddNotePLV")->click();
        ASSERT_TRUE(pane->IsOperating());
        EXPECT_TRUE(pane->rbPageLV->isChecked());
        EXPECT_EQ(pane->edtPageNum->text(), QString::number(page));
        pane->MMNote->setPlainText("This page");
        pane->btnSaveComment->click();
        ASSERT_TRUE(SpinUntil([&] { return !pane->IsSaving(); }, 10000));
        ASSERT_EQ(review.notes().size(), 2);
        EXPECT_EQ(review.notes()[1].annotatedObject.pageNum, QString::number(page));
    }

    // A task of the whole document: the dialog proposes the entire document.
    int dialogs = 0;
    bool wholeDocument = false;
    QStringList assignees;
    pane->TaskDialogPresenter = [&](TFrmEditTask& dlg) {
        ++dialogs;
        wholeDocument = dlg.rbDocLV->isChecked();
        assignees.clear();
        for (int i = 0; i < dlg.CBAssignTo->count(); ++i) assignees << dlg.CBAssignTo->itemData(i).toString();
        dlg.CBTaskCategory->setCurrentIndex(0);
        dlg.MMJobDesc->setPlainText(QStringLiteral("Task %1").arg(dialogs));
        dlg.BtnOK->click();
    };
    review.clearRequests();
    button("tbntAddTaskDocLV")->click();
    // The dialog's lists are read first, off the window's thread.
    ASSERT_TRUE(SpinUntil([&] { return !pane->IsLoading(); }, 10000));
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(wholeDocument);
    // The users a task may be assigned to come from the user servlet the hand-off named.
    EXPECT_EQ(assignees, (QStringList{"reviewer", "author", "reader"}));
    int servletAsked = 0;
    for (const auto& r : review.requests()) servletAsked += r.servletCommand == "get_all_review_task_users";
    EXPECT_EQ(servletAsked, 1);
    ASSERT_EQ(review.tasks().size(), 1);
    EXPECT_EQ(review.tasks()[0].AnnotatedObject.pageNum, "");
    EXPECT_EQ(review.tasks()[0].AnnotatedObject.leafId, leaf->Data.LeafInfo->ID);
    {
        button("tbtnAddTaskPLV")->click();
        ASSERT_TRUE(SpinUntil([&] { return !pane->IsLoading(); }, 10000));
        EXPECT_EQ(dialogs, 2);
        EXPECT_FALSE(wholeDocument);
        ASSERT_EQ(review.tasks().size(), 2);
        EXPECT_EQ(review.tasks()[1].AnnotatedObject.pageNum, QString::number(page));
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
}

TEST_F(ReviewCommandsTest, TheToolStripOfAReaderChangesNothingEvenWhenReached)
{
    auto w = start("reader");
    TVirtualNode* leaf = firstLeaf(w->Navigation().TocTree());
    ASSERT_NE(leaf, nullptr);
    w->Documents().OpenDocFile(&leaf->Data, true);
    // The document is read on a worker.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Documents().IsLoading(); }, 30000));
    ASSERT_TRUE(SpinUntil([&] { return w->Documents().Count() == 1; }, 20000));
    auto* strip = w->findChild<QFrame*>("tbarFlowingTool");
    ASSERT_NE(strip, nullptr);
    auto* pane = qobject_cast<TFrmFlowNotesTasks*>(Named<QWidget>(*w, "FrmFlowNotesTasks"));
    ASSERT_NE(pane, nullptr);
    int dialogs = 0;
    pane->TaskDialogPresenter = [&](TFrmEditTask& dlg) {
        ++dialogs;
        dlg.BtnOK->click();
    };
    // The read-only rights lock the writing buttons; clicked anyway, the handlers ask again.
    for (const char* name :
         {"tbtnSetRevStatusNeedFix", "tbtnSetRevStatusSubmReady", "tbtnAddNoteDocLV", "tbntAddTaskDocLV"}) {
        SCOPED_TRACE(name);
        auto* b = strip->findChild<QToolButton*>(name);
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(b->isEnabled());
        b->setEnabled(true);
        b->click();
        EXPECT_FALSE(pane->IsOperating());
    }
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(review.reviewStatuses().isEmpty());
    EXPECT_TRUE(review.notes().isEmpty());
    EXPECT_TRUE(review.tasks().isEmpty());
    // Looking is allowed.
    auto* notes = strip->findChild<QToolButton*>("tbtnViewNotes");
    ASSERT_TRUE(notes->isEnabled());
    notes->click();
    EXPECT_TRUE(pane->isVisible());

    // The tab menu offers the notes and tasks but no status to a reader, each time it opens.
    QMenu* menu = w->Documents().TabMenu();
    for (int round = 0; round < 2; ++round) {
        emit menu->aboutToShow();
        EXPECT_TRUE(Named<QAction>(*w, "Notes1")->isVisible());
        EXPECT_TRUE(Named<QAction>(*w, "Tasks1")->isVisible());
        EXPECT_FALSE(Named<QAction>(*w, "SetReviewStatus1")->isVisible());
    }
}

TEST_F(ReviewCommandsTest, WithoutAReviewServerADocumentShowsNoToolStrip)
{
    // A hand-off open that names no review server.
    auto w = openWindow("reviewer", false);
    TVirtualNode* leaf = firstLeaf(w->Navigation().TocTree());
    ASSERT_NE(leaf, nullptr);
    w->Documents().OpenDocFile(&leaf->Data, true);
    // The document is read on a worker.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Documents().IsLoading(); }, 30000));
    ASSERT_TRUE(SpinUntil([&] { return w->Documents().Count() == 1; }, 20000));
    auto* panel = w->findChild<QFrame*>("pnDockNotesTasks");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible()) << "the document panel with its Prev and Next buttons stays";
    auto* strip = w->findChild<QFrame*>("tbarFlowingTool");
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(strip->isVisible());
}

TEST_F(ReviewCommandsTest, TheStatusReportListsTheSequenceTreeItemsWithTheStatusesTheTreeShows)
{
    auto w = start("reviewer");
    w->Navigation().ShowPage(TNavigationPane::pgTOC);
    ASSERT_TRUE(Named<QAction>(*w, "miReviewStatusReport")->isVisible());
    ASSERT_TRUE(Named<QAction>(*w, "miReviewStatusReport")->isEnabled());
    Named<QAction>(*w, "miReviewStatusReport")->trigger();
    EXPECT_TRUE(w->Navigation().IsPageShown(TNavigationPane::pgSequences));
    auto* report = qobject_cast<TFrmReviewReport*>(Named<TReviewReports>(*w, "ReviewReports")->StatusReport());
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(report->isVisible());
    EXPECT_FALSE(report->isModal());
    ASSERT_TRUE(SpinUntil([&] { return !report->IsLoading(); }, 10000));
    // Every row is an item the session keeps for the sequence tree, not yet reviewed.
    const TReportList& rows = report->List->List();
    ASSERT_GT(rows.RowCount(), 1);
    const TReviewStatusReportItem* document = nullptr;
    for (const TReportRow& r : rows.Rows) {
        EXPECT_EQ(r.Value(1), Services(*FrmMain).Catalog().HandoffInfo->TesselECTDNum);
        EXPECT_EQ(r.Value(6), "Not Reviewed");
        if (!document && r.Value(0) == "Leaf") document = static_cast<const TReviewStatusReportItem*>(r.Data);
    }
    ASSERT_NE(document, nullptr);
    const TAnnotatedObject key = document->Key;
    bool inSession = false;
    for (int i = 0; i < TesselGlobalInstance->ReviewStatusItemsSeqV.Count(); ++i)
        inSession = inSession || TesselGlobalInstance->ReviewStatusItemsSeqV.Item(i)->AnnotatedObject.EqualTo(&key);
    EXPECT_TRUE(inSession);
    report->close();

    // A status set meanwhile on the server reaches the tree's records when the report is shown again.
    TReviewStatus status;
    status.annotatedObject = key;
    status.status = "Need Attention";
    TesselGlobalInstance->TesselInteface.SaveReviewStatus(status);
    // The indications are asked for off the window's thread: the report says so and the window
    // serves events until they have come.
    review.setFault("getReviewStatusIndicationWS", reviewserver::ReviewFault::Delay, 2000);
    QElapsedTimer asking;
    asking.start();
    Named<QAction>(*w, "miReviewStatusReport")->trigger();
    EXPECT_LT(asking.elapsed(), 1500) << "the command does not wait for the server's 2 s";
    ASSERT_TRUE(report->isVisible());
    EXPECT_TRUE(report->IsLoading());
    EXPECT_TRUE(report->lbLoadState->isVisible());
    EXPECT_EQ(report->lbLoadState->text(), "Loading...");
    bool tickedWhileLoading = false;
    QTimer::singleShot(100, report, [&] { tickedWhileLoading = report->IsLoading(); });
    ASSERT_TRUE(SpinUntil([&] { return !report->IsLoading(); }, 10000));
    EXPECT_TRUE(tickedWhileLoading);
    EXPECT_FALSE(report->lbLoadState->isVisible());
    review.clearFaults();
    QStringList statuses;
    for (const TReportRow& r : report->List->List().Rows)
        if (static_cast<const TReviewStatusReportItem*>(r.Data)->Key.EqualTo(&key)) statuses << r.Value(6);
    EXPECT_EQ(statuses, QStringList{"Need Attention"});
    report->close();
}

TEST_F(ReviewCommandsTest, MyDocumentListRoundTripFromTheTreeThroughTheCollaborationMenu)
{
    auto w = start("reviewer");
    TVirtualStringTree* toc = w->Navigation().TocTree();
    TVirtualNode* leaf = firstLeaf(toc);
    ASSERT_NE(leaf, nullptr);
    TVirtualNode* section = leaf->Parent;
    toc->SetFocusedNode(section);
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    auto* add = TreeMenuItem(*w, "miAddToMyDocumentList");
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(add->isEnabled());
    add->trigger();
    ASSERT_TRUE(SpinUntil([&] { return !Named<TReviewCommands>(*w, "ReviewCommands")->IsCallRunning(); }, 10000));
    const int listed = review.myReviewStatuses().size();
    ASSERT_GT(listed, 0);

    ASSERT_NE(Named<QAction>(*w, "miMyDocumentList"), nullptr);
    ASSERT_TRUE(Named<QAction>(*w, "miMyDocumentList")->isVisible());
    ASSERT_TRUE(Named<QAction>(*w, "miMyDocumentList")->isEnabled());
    int shown = 0;
    bool loadingAtShow = false;
    QStringList titles, statuses;
    Named<TReviewReports>(*w, "ReviewReports")->BeforeShowDocumentList = [&](TFrmDocumentList& f) {
        ++shown;
        f.StatusDialogPresenter = [](TFrmEditReviewStatusSimple& dlg) {
            dlg.CBReviewStatus->setCurrentText("Q.C. Pass");
            dlg.BtnOK->click();
        };
        // The list is read off the window thread: the window says so while the slow server is asked.
        QTimer::singleShot(0, &f, [&f, &loadingAtShow] {
            loadingAtShow = f.IsLoading() && f.lbCallState->isVisible() && f.lbCallState->text() == "Loading..."
                && f.LVObjects->List().RowCount() == 0;
        });
        QObject::connect(&f, &TFrmDocumentList::loadEnded, &f, [&f, &titles, &statuses] {
            for (const TReportRow& r : f.LVObjects->List().Rows) titles << r.Value(4);
            f.LVObjects->selectAll();
            f.btnSetReviewStatus->click();
            // The status goes to the server on the list's worker.
            EXPECT_TRUE(SpinUntil([&f] { return !f.IsCallRunning(); }, 10000));
            for (const TReportRow& r : f.LVObjects->List().Rows) statuses << r.Value(5);
            f.btnClose->click();
        });
    };
    review.setFault("getMyReviewStatusListWS", reviewserver::ReviewFault::Delay, 2000);
    Named<QAction>(*w, "miMyDocumentList")->trigger();
    review.clearFaults();
    EXPECT_TRUE(loadingAtShow);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(w->Navigation().IsPageShown(TNavigationPane::pgSequences));
    EXPECT_EQ(titles.size(), listed);
    EXPECT_TRUE(titles.contains(leaf->Data.LeafInfo->title)) << titles.join("|").toStdString();
    EXPECT_EQ(statuses, QStringList(listed, QStringLiteral("Q.C. Pass")));
    int passed = 0;
    for (const TReviewStatus& s : review.reviewStatuses()) passed += s.status == "Q.C. Pass";
    EXPECT_EQ(passed, listed);
}

// The tree popup's "Set Review Status" submenu of a user with the full status right: every
// review status, and a chosen one is sent for the item. (A list that holds the regulatory
// approval offers all but that: TreeCommandsHostTest.)
TEST_F(ReviewCommandsTest, TheTreePopupsStatusSubmenuSetsTheChosenStatus)
{
    auto w = start("reviewer");
    ASSERT_FALSE(w->ReviewStatuses().isEmpty());
    TVirtualStringTree* toc = w->Navigation().TocTree();
    TVirtualNode* leaf = firstLeaf(toc);
    ASSERT_NE(leaf, nullptr);
    toc->SetFocusedNode(leaf);
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    auto* submenu = TreeMenuItem(*w, "miSetReviewStatusLeaf");
    ASSERT_NE(submenu, nullptr);
    ASSERT_TRUE(submenu->isVisible());
    ASSERT_TRUE(submenu->isEnabled());
    EXPECT_FALSE(TreeMenuItem(*w, "miSetReviewStatus")->isVisible());
    QStringList offered;
    QAction* attention = nullptr;
    for (QAction* a : submenu->menu()->actions()) {
        offered << a->text();
        if (a->text() == "Need Attention") attention = a;
    }
    const QStringList expected = w->ReviewStatuses();
    EXPECT_EQ(offered, expected);
    ASSERT_NE(attention, nullptr);
    // Shown twice, the submenu lists each status once.
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    EXPECT_EQ(submenu->menu()->actions().size(), expected.size());
    attention = nullptr;
    for (QAction* a : submenu->menu()->actions())
        if (a->text() == "Need Attention") attention = a;
    ASSERT_NE(attention, nullptr);
    attention->trigger();
    ASSERT_TRUE(SpinUntil([&] { return !Named<TReviewCommands>(*w, "ReviewCommands")->IsCallRunning(); }, 10000));
    ASSERT_EQ(review.reviewStatuses().size(), 1);
    EXPECT_EQ(review.reviewStatuses()[0].status, "Need Attention");
    EXPECT_EQ(review.reviewStatuses()[0].annotatedObject.leafId, leaf->Data.LeafInfo->ID);

    // "Approved" of "Set Regulatory Status" sets the regulatory approval on the same item.
    auto* approved = TreeMenuItem(*w, "mniRegulatoryApproved1");
    ASSERT_NE(approved, nullptr);
    approved->trigger();
    ASSERT_TRUE(SpinUntil([&] { return !Named<TReviewCommands>(*w, "ReviewCommands")->IsCallRunning(); }, 10000));
    ASSERT_EQ(review.reviewStatuses().size(), 1);
    EXPECT_EQ(review.reviewStatuses()[0].status, "Approved");
    EXPECT_EQ(review.reviewStatuses()[0].annotatedObject.leafId, leaf->Data.LeafInfo->ID);
}

namespace {

// The sequence tree with every sequence, section and study file expanded.
TVirtualStringTree* reviewCmdFullSequenceTree(TFrmMain& w)
{
    TNavigationPane& nav = w.Navigation();
    nav.ShowPage(TNavigationPane::pgSequences);
    TVirtualStringTree* sv = nav.SequenceTree();
    for (int round = 0; round < 30; ++round) {
        std::vector<TVirtualNode*> pending;
        for (TVirtualNode* n = sv->GetFirst(); n; n = TVirtualStringTree::GetNext(n))
            if (n->FirstChild() && !sv->IsExpanded(n)) pending.push_back(n);
        if (pending.empty()) break;
        for (TVirtualNode* n : pending) sv->SetExpanded(n, true);
    }
    Named<TReviewIndicationJobs>(w, "ReviewJobs")->WaitForAll(5000);
    return sv;
}

TVirtualNode* reviewCmdFirstOfKind(TVirtualStringTree* tree, TNodeType kind)
{
    for (TVirtualNode* n = tree->GetFirst(); n; n = TVirtualStringTree::GetNext(n))
        if (n->Data.NodeType == kind) return n;
    return nullptr;
}

} // namespace

// Every kind of node that can carry review information gets a key of its own kind, and no two
// nodes of the sequence tree share a key: a note or status set on one study item stays on that
// item.
TEST_F(ReviewCommandsTest, EveryReviewableNodeHasAKeyOfItsOwn)
{
    auto w = start("reviewer");
    TVirtualStringTree* sv = reviewCmdFullSequenceTree(*w);
    const struct {
        TNodeType kind;
        QStringList objectTypes;
        int atLeast;
    } kinds[] = {
        {ntSubmission, {"Submission"}, 4},
        {ntSection, {"Module", "Section"}, 4},
        {ntLeaf, {"Leaf"}, 4},
        {ntSTFCompositeSection, {"STFComposite"}, 1},
        {ntSTFSection, {"STFSection"}, 2},
        {ntSTFLeaf, {"STFLeaf"}, 2},
    };
    QHash<QString, QString> seen; // match text → the node that has it
    for (const auto& k : kinds) {
        SCOPED_TRACE(int(k.kind));
        int count = 0;
        for (TVirtualNode* n = sv->GetFirst(); n; n = TVirtualStringTree::GetNext(n)) {
            if (n->Data.NodeType != k.kind) continue;
            ++count;
            const QString where = QStringLiteral("kind %1, node %2").arg(int(k.kind)).arg(count);
            std::unique_ptr<TAnnotatedObject> key = GetReviewItemKey(w->ShownDocument().get(), &n->Data);
            ASSERT_NE(key, nullptr) << where.toStdString();
            EXPECT_TRUE(k.objectTypes.contains(key->objectType))
                << where.toStdString() << ": " << key->objectType.toStdString();
            EXPECT_FALSE(key->ectdNum.isEmpty()) << where.toStdString();
            EXPECT_FALSE(key->ectdSeqNum.isEmpty()) << where.toStdString();
            EXPECT_EQ(key->eCTDPath, "/apps/123456");
            if (k.kind == ntSTFCompositeSection || k.kind == ntSTFSection) {
                EXPECT_FALSE(key->sectionName.isEmpty()) << where.toStdString();
                EXPECT_FALSE(key->leafId.isEmpty()) << where.toStdString();
            }
            const QString text = ReviewKeyMatchText(*key);
            ASSERT_FALSE(text.isEmpty()) << where.toStdString();
            EXPECT_FALSE(seen.contains(text))
                << where.toStdString() << " shares its key with " << seen.value(text).toStdString();
            seen.insert(text, where);
        }
        EXPECT_GE(count, k.atLeast);
    }
}

// A note on a study file and on one of its categories: the notes window names the item in its
// heading and its root, and the notes are stored under the item's own key.
TEST_F(ReviewCommandsTest, NotesOfStudyItemsAreShownAndStoredUnderTheirOwnKeys)
{
    auto w = start("reviewer");
    TVirtualStringTree* sv = reviewCmdFullSequenceTree(*w);
    auto* pane = qobject_cast<TFrmFlowNotesTasks*>(Named<QWidget>(*w, "FrmFlowNotesTasks"));
    ASSERT_NE(pane, nullptr);
    const struct {
        TNodeType kind;
        const char* objectType;
        const char* comment;
    } cases[] = {{ntSTFCompositeSection, "STFComposite", "Study file note"},
                 {ntSTFSection, "STFSection", "Category note"},
                 {ntSTFLeaf, "STFLeaf", "Study document note"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.objectType);
        TVirtualNode* node = reviewCmdFirstOfKind(sv, c.kind);
        ASSERT_NE(node, nullptr);
        sv->SetFocusedNode(node);
        emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
        auto* notes = TreeMenuItem(*w, "miNotes");
        ASSERT_NE(notes, nullptr);
        ASSERT_TRUE(notes->isVisible());
        pane->close();
        notes->trigger();
        ASSERT_TRUE(pane->isVisible());
        EXPECT_EQ(pane->ItemNodeInfo, &node->Data);
        EXPECT_FALSE(pane->lbDocInfo->text().trimmed().isEmpty());
        if (c.kind == ntSTFCompositeSection) {
            EXPECT_TRUE(pane->lbDocInfo->text().contains(node->Data.STFLeafInfo->STFStudyID))
                << pane->lbDocInfo->text().toStdString();
        }

        ASSERT_TRUE(pane->tbtnNew->isEnabled());
        pane->tbtnNew->click();
        pane->MMNote->setPlainText(c.comment);
        pane->btnSaveComment->click();
        // Saved, and the notes read again.
        ASSERT_TRUE(SpinUntil([&] { return !pane->IsSaving() && !pane->IsLoading(); }, 10000));
        TNote saved;
        for (const TNote& n : review.notes())
            if (n.comment == c.comment) saved = n;
        EXPECT_EQ(saved.annotatedObject.objectType, c.objectType);
        // The notes tree's root names the item.
        ASSERT_EQ(pane->VSTNotes->topLevelItemCount(), 1);
        EXPECT_FALSE(pane->VSTNotes->topLevelItem(0)->text(0).trimmed().isEmpty());
        EXPECT_EQ(pane->VSTNotes->topLevelItem(0)->text(0), pane->lbDocInfo->text());
        EXPECT_FALSE(saved.annotatedObject.leafId.isEmpty());
        EXPECT_FALSE(saved.annotatedObject.sectionName.isEmpty());
    }
    EXPECT_EQ(review.notes().size(), 3);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
}

// A note written from the main menu on a study focused in the study category tree is stored under
// the key the study outline gives the same study (application number, sequence, section and path
// included), so that both trees show it.
TEST_F(ReviewCommandsTest, ANoteOnAStudyInTheCategoryTreeIsTheStudysNoteInTheOutline)
{
    auto w = start("reviewer");
    TNavigationPane& nav = w->Navigation();
    nav.ShowPage(TNavigationPane::pgStudies);
    TVirtualStringTree* outline = nav.StudyOutlineTree();
    TVirtualNode* inOutline = reviewCmdFirstOfKind(outline, ntSTFCompositeSection);
    ASSERT_TRUE(inOutline && inOutline->Data.STFLeafInfo);
    const QString studyId = inOutline->Data.STFLeafInfo->STFStudyID;
    const std::unique_ptr<TAnnotatedObject> outlineKey = GetReviewItemKey(w->ShownDocument().get(), &inOutline->Data);
    ASSERT_NE(outlineKey, nullptr);

    nav.StudyPages()->setCurrentIndex(1);
    TVirtualStringTree* category = nav.StudyCategoryTree();
    for (int round = 0; round < 10; ++round) {
        std::vector<TVirtualNode*> pending;
        for (TVirtualNode* n = category->GetFirst(); n; n = TVirtualStringTree::GetNext(n))
            if (n->FirstChild() && !category->IsExpanded(n)) pending.push_back(n);
        for (TVirtualNode* n : pending) category->SetExpanded(n, true);
    }
    TVirtualNode* inCategory = nullptr;
    for (TVirtualNode* n = category->GetFirst(); n && !inCategory; n = TVirtualStringTree::GetNext(n))
        if (n->Data.NodeType == ntSTFCompositeSection && n->Data.STFLeafInfo
            && n->Data.STFLeafInfo->STFStudyID == studyId)
            inCategory = n;
    ASSERT_NE(inCategory, nullptr);

    auto* pane = qobject_cast<TFrmFlowNotesTasks*>(Named<QWidget>(*w, "FrmFlowNotesTasks"));
    ASSERT_NE(pane, nullptr);
    pane->close();
    // The study pages offer notes on documents; a study's notes are reached from the main menu.
    category->SetFocusedNode(inCategory);
    ASSERT_TRUE(Named<QAction>(*w, "NotesAndTasks1")->isVisible());
    Named<QAction>(*w, "NotesAndTasks1")->trigger();
    ASSERT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->ItemNodeInfo, &inCategory->Data);
    ASSERT_TRUE(pane->tbtnNew->isEnabled());
    pane->tbtnNew->click();
    pane->MMNote->setPlainText("Study note from the categories");
    pane->btnSaveComment->click();
    ASSERT_TRUE(SpinUntil([&] { return !pane->IsSaving(); }, 10000));

    ASSERT_EQ(review.notes().size(), 1);
    const TAnnotatedObject saved = review.notes()[0].annotatedObject;
    EXPECT_EQ(saved.objectType, "STFComposite");
    EXPECT_EQ(saved.leafId, studyId);
    EXPECT_FALSE(saved.ectdNum.isEmpty());
    EXPECT_FALSE(saved.ectdSeqNum.isEmpty());
    EXPECT_FALSE(saved.sectionName.isEmpty());
    EXPECT_FALSE(saved.relativePath.isEmpty());
    EXPECT_TRUE(saved.EqualTo(outlineKey.get())) << saved.ToXML().toStdString() << "\n"
                                                 << outlineKey->ToXML().toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
}

// "All subsections and documents" of a study file reaches its categories and their documents.
TEST_F(ReviewCommandsTest, AStatusForAStudyFileAndEverythingBelowReachesItsCategoriesAndDocuments)
{
    auto w = start("reviewer");
    TVirtualStringTree* sv = reviewCmdFullSequenceTree(*w);
    TVirtualNode* study = reviewCmdFirstOfKind(sv, ntSTFCompositeSection);
    ASSERT_NE(study, nullptr);
    int sections = 0, documents = 0;
    for (TVirtualNode* n = TVirtualStringTree::GetNext(study, study); n; n = TVirtualStringTree::GetNext(n, study)) {
        sections += n->Data.NodeType == ntSTFSection;
        documents += n->Data.NodeType == ntSTFLeaf;
    }
    ASSERT_GT(sections, 0);
    ASSERT_GT(documents, 0);
    TReviewContext context;
    context.Catalog = &Services(*w).Catalog();
    context.Document = [&w] { return w->ShownDocument(); };
    context.Service = &TesselGlobalInstance->TesselInteface;
    context.User = [] { return static_cast<const TUser*>(TesselGlobalInstance->GlobalUser); };
    TFrmEditReviewStatus dlg(context);
    dlg.TreeView = sv;
    dlg.Node = study;
    dlg.AnnotatedObject = GetReviewItemKey(w->ShownDocument().get(), &study->Data);
    ASSERT_NE(dlg.AnnotatedObject, nullptr);
    EXPECT_EQ(dlg.AnnotatedObject->objectType, "STFComposite");
    dlg.FormShow();
    ASSERT_TRUE(SpinUntil([&dlg] { return !dlg.IsLoading(); }, 10000));
    dlg.CBUpdateChildren->setChecked(true);
    dlg.CBReviewStatus->setCurrentIndex(dlg.CBReviewStatus->findText("Q.C. Pass"));
    dlg.BtnOK->click();
    ASSERT_TRUE(SpinUntil([&dlg] { return !dlg.IsSaving(); }, 10000));
    EXPECT_TRUE(dlg.Saved());
    QMap<QString, int> byType;
    for (const TReviewStatus& s : review.reviewStatuses()) {
        EXPECT_EQ(s.status, "Q.C. Pass");
        ++byType[s.annotatedObject.objectType];
    }
    EXPECT_EQ(byType.value("STFComposite"), 1);
    EXPECT_EQ(byType.value("STFSection"), sections);
    EXPECT_EQ(byType.value("STFLeaf"), documents);
}

// The activity view's "Set Review Status" submenu offers the statuses, and a chosen one is sent
// for the focused document of the activity tree, whose record and refreshed indications show it;
// "Set Regulatory Status > Approved" sets the approval on the same document.
TEST_F(ReviewCommandsTest, TheActivityViewsStatusSubmenusSetTheStatusOfItsFocusedDocument)
{
    auto w = start("reviewer");
    TNavigationPane& nav = w->Navigation();
    nav.ShowPage(TNavigationPane::pgSequences);
    TVirtualStringTree* sequences = nav.SequenceTree();
    TVirtualNode* seq = nullptr;
    for (TVirtualNode* n = sequences->GetFirst(); n && !seq; n = TVirtualStringTree::GetNext(n))
        if (n->Data.NodeType == ntSubmission && n->Data.SubmInfo && n->Data.SubmInfo->SequenceNumber == "0000") seq = n;
    ASSERT_NE(seq, nullptr);
    sequences->SetFocusedNode(seq);
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    ASSERT_TRUE(Named<QAction>(*w, "ActivityView1")->isVisible());
    Named<QAction>(*w, "ActivityView1")->trigger();
    ASSERT_TRUE(nav.IsPageShown(TNavigationPane::pgActivities));
    TActivityView* activities = Named<TActivityView>(*w, "ActivityView");
    TVirtualStringTree* tree = activities->GetAVTreeInOpened();
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(Named<TReviewIndicationJobs>(*w, "ReviewJobs")->WaitForAll(5000));
    TVirtualNode* leaf = nullptr;
    tree->Walk(nullptr, [&](TVirtualNode* n) {
        if (!leaf && n->Data.NodeType == ntLeaf && n->Data.LeafInfo && n->Data.LeafInfo->operation == "new") leaf = n;
    });
    ASSERT_NE(leaf, nullptr);
    tree->SetFocusedNode(leaf);

    emit tree->customContextMenuRequested(QPoint(2, 2));
    activities->PMActivityView()->hide();
    QAction* submenu = activities->PopupItem(apSetReviewStatusMenu);
    ASSERT_TRUE(submenu->isVisible());
    ASSERT_TRUE(submenu->isEnabled());
    QStringList offered;
    QAction* attention = nullptr;
    for (QAction* a : submenu->menu()->actions()) {
        offered << a->text();
        if (a->text() == "Need Attention") attention = a;
    }
    EXPECT_EQ(offered, (QStringList{"Not Reviewed", "Need Attention", "Q.C. Pass"}));
    ASSERT_NE(attention, nullptr);
    ASSERT_TRUE(attention->isEnabled());
    attention->trigger();
    ASSERT_TRUE(SpinUntil([&] { return !Named<TReviewCommands>(*w, "ReviewCommands")->IsCallRunning(); }, 10000));
    ASSERT_EQ(review.reviewStatuses().size(), 1);
    EXPECT_EQ(review.reviewStatuses()[0].status, "Need Attention");
    EXPECT_EQ(review.reviewStatuses()[0].annotatedObject.leafId, leaf->Data.LeafInfo->ID);
    EXPECT_EQ(leaf->Data.Texts().ReviewStatus, "Need Attention");
    // The activity tree's indications are asked again and agree.
    ASSERT_TRUE(Named<TReviewIndicationJobs>(*w, "ReviewJobs")->WaitForAll(5000));
    EXPECT_EQ(leaf->Data.Texts().ReviewStatus, "Need Attention");
    bool listed = false;
    const TReviewStatusItemList& items = TesselGlobalInstance->ReviewStatusItemsRAV;
    for (int i = 0; i < items.Count(); ++i) listed = listed || items.Item(i)->ItemNodeInfo == &leaf->Data;
    EXPECT_TRUE(listed);

    // Shown again, the submenu lists each status once.
    emit tree->customContextMenuRequested(QPoint(2, 2));
    activities->PMActivityView()->hide();
    EXPECT_EQ(submenu->menu()->actions().size(), 3);

    auto* approved = activities->PMActivityView()->findChild<QAction*>("mniRegulatoryApproved2");
    ASSERT_NE(approved, nullptr);
    ASSERT_TRUE(approved->isEnabled());
    approved->trigger();
    ASSERT_TRUE(SpinUntil([&] { return !Named<TReviewCommands>(*w, "ReviewCommands")->IsCallRunning(); }, 10000));
    ASSERT_EQ(review.reviewStatuses().size(), 1);
    EXPECT_EQ(review.reviewStatuses()[0].status, "Approved");
    EXPECT_TRUE(leaf->Data.HasRegulatoryApproved);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
}

// A section name with "&", "<", quotes and a text that reads like an entity goes into My Document
// List, comes back from the server as it was, and a status set from the list lands under the
// document's own key.
TEST_F(ReviewCommandsTest, ASectionNameWithMarkupCharactersRoundTripsThroughMyDocumentList)
{
    auto w = start("reviewer");
    TVirtualStringTree* toc = w->Navigation().TocTree();
    TVirtualNode* leaf = firstLeaf(toc);
    ASSERT_NE(leaf, nullptr);
    TVirtualNode* section = leaf->Parent;
    ASSERT_EQ(section->Data.NodeType, ntSection);
    // The attribute value the section's key is made of.
    static TPropertyValueObject odd;
    odd.PropertyName = "substance";
    odd.Value = QStringLiteral("A&B <1> \"q\" 'x' &amp; ]]> end");
    const auto savedValues = section->Data.SectionInfo->PropertyValueObjectList;
    section->Data.SectionInfo->PropertyValueObjectList = {&odd};
    const TAnnotatedObject key = *GetReviewItemKey(w->ShownDocument().get(), &leaf->Data);
    ASSERT_TRUE(key.sectionName.endsWith("_" + odd.Value)) << key.sectionName.toStdString();

    toc->SetFocusedNode(section);
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    auto* add = TreeMenuItem(*w, "miAddToMyDocumentList");
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(add->isVisible());
    add->trigger();
    ASSERT_TRUE(SpinUntil([&] { return !Named<TReviewCommands>(*w, "ReviewCommands")->IsCallRunning(); }, 10000));
    bool stored = false;
    for (const TMyReviewStatus& m : review.myReviewStatuses())
        stored = stored || m.reviewStatus.annotatedObject.EqualTo(&key);
    EXPECT_TRUE(stored) << "the server holds the entry under the document's key";

    // Read back by the client, the entry is the document's.
    QList<TMyReviewStatus> mine;
    TesselGlobalInstance->TesselInteface.GetMyReviewStatusList(mine, "reviewer");
    QStringList names;
    for (const TMyReviewStatus& m : mine) names << m.reviewStatus.annotatedObject.sectionName;
    EXPECT_TRUE(names.contains(key.sectionName)) << names.join(" | ").toStdString();

    // The list window shows the name as it is and sets the status under the same key.
    QStringList shownNames;
    Named<TReviewReports>(*w, "ReviewReports")->BeforeShowDocumentList = [&](TFrmDocumentList& f) {
        f.StatusDialogPresenter = [](TFrmEditReviewStatusSimple& dlg) {
            dlg.CBReviewStatus->setCurrentText("Q.C. Pass");
            dlg.BtnOK->click();
        };
        QObject::connect(&f, &TFrmDocumentList::loadEnded, &f, [&f, &shownNames] {
            for (const TReportRow& r : f.LVObjects->List().Rows) shownNames << r.Value(2);
            f.LVObjects->selectAll();
            f.btnSetReviewStatus->click();
            EXPECT_TRUE(SpinUntil([&f] { return !f.IsCallRunning(); }, 10000));
            f.btnClose->click();
        });
    };
    Named<QAction>(*w, "miMyDocumentList")->trigger();
    EXPECT_TRUE(shownNames.contains(key.sectionName)) << shownNames.join(" | ").toStdString();
    QStringList statuses;
    for (const TReviewStatus& s : review.reviewStatuses())
        if (s.annotatedObject.EqualTo(&key)) statuses << s.status;
    EXPECT_EQ(statuses, QStringList{"Q.C. Pass"});
    section->Data.SectionInfo->PropertyValueObjectList = savedValues;
}

// A note written on a document flags it in the tree; once the note is deleted the next refresh
// takes the flag away. After the first reply the session asks only for what changed.
TEST_F(ReviewCommandsTest, ATreeFlagGoesWithTheLastNoteOfItsDocument)
{
    SetMessageDlgPresenter([this](const QString& msg, const QString&, TMsgDlgType kind, const TMsgDlgButtons&) {
        boxes << msg;
        return int(kind == mtConfirmation ? mrYes : mrOk);
    });
    auto w = start("reviewer");
    ASSERT_TRUE(Named<TReviewIndicationJobs>(*w, "ReviewJobs")->WaitForAll(5000));
    TVirtualStringTree* toc = w->Navigation().TocTree();
    TVirtualNode* leaf = firstLeaf(toc);
    ASSERT_NE(leaf, nullptr);
    ASSERT_TRUE(Named<TReviewIndicationJobs>(*w, "ReviewJobs")->WaitForAll(5000));
    EXPECT_FALSE(leaf->Data.HasNotes);
    EXPECT_FALSE(TesselGlobalInstance->NoteTimeStamp.isEmpty()) << "the first reply's stamp is kept";

    toc->SetFocusedNode(leaf);
    Named<QAction>(*w, "NotesAndTasks1")->trigger();
    auto* pane = qobject_cast<TFrmFlowNotesTasks*>(Named<QWidget>(*w, "FrmFlowNotesTasks"));
    ASSERT_NE(pane, nullptr);
    pane->tbtnNew->click();
    pane->MMNote->setPlainText("Flag me");
    review.clearRequests();
    pane->btnSaveComment->click();
    ASSERT_TRUE(SpinUntil([&] { return !pane->IsSaving(); }, 10000));
    ASSERT_EQ(review.notes().size(), 1);
    ASSERT_TRUE(Named<TReviewIndicationJobs>(*w, "ReviewJobs")->WaitForAll(5000));
    EXPECT_TRUE(leaf->Data.HasNotes);
    EXPECT_EQ(leaf->Data.Texts().MyOpenNoteCount, "1");
    // The refresh sent the stamp of the reply before.
    QStringList stamps;
    for (const reviewserver::ReviewRequest& r : review.requests())
        if (r.operation == "getNoteIndicationWS")
            for (const auto& [name, value] : r.parameters)
                if (name == "lastModifiedTime") stamps << value;
    ASSERT_FALSE(stamps.isEmpty());
    for (const QString& s : stamps) EXPECT_FALSE(s.isEmpty());

    // The note goes: the refresh after the deletion takes the flag away. The pane lists the note
    // once its own read after the save has answered.
    QTreeWidgetItem* node = nullptr;
    ASSERT_TRUE(SpinUntil(
        [&] {
            for (QTreeWidgetItemIterator it(pane->VSTNotes); *it; ++it)
                if ((*it)->text(0).contains("Flag me")) node = *it;
            return node != nullptr;
        },
        10000));
    pane->VSTNotes->setCurrentItem(node);
    emit pane->VSTNotes->itemClicked(node, 0);
    ASSERT_TRUE(pane->tbtnDelete->isEnabled());
    pane->tbtnDelete->click();
    ASSERT_TRUE(SpinUntil([&] { return !pane->IsCallRunning(); }, 10000));
    ASSERT_TRUE(review.notes().isEmpty()) << boxes.join("|").toStdString();
    ASSERT_TRUE(Named<TReviewIndicationJobs>(*w, "ReviewJobs")->WaitForAll(5000));
    EXPECT_FALSE(leaf->Data.HasNotes);
    EXPECT_EQ(leaf->Data.Texts().MyOpenNoteCount, "0");

    // A whole reply (no stamp) clears the flags of the items it does not list, too.
    leaf->Data.HasNotes = true;
    TIndicationRequest request;
    request.Notes = true;
    request.Tasks = request.Statuses = false;
    TIndicationReply reply;
    ApplyIndicationReply(request, reply, TesselGlobalInstance->ReviewStatusItems, "1", "Not Reviewed");
    EXPECT_FALSE(leaf->Data.HasNotes);
    // A reply with a stamp lists only what changed: the others keep their flags.
    leaf->Data.HasNotes = true;
    request.WithTimeStamp = true;
    request.NoteStamp = "7";
    ApplyIndicationReply(request, reply, TesselGlobalInstance->ReviewStatusItems, "1", "Not Reviewed");
    EXPECT_TRUE(leaf->Data.HasNotes);
}

// The words the review server uses for its statuses reach the window at the log-in: a changed
// "Need Attention" is what the tool strip's button sends.
TEST_F(ReviewCommandsTest, TheServersStatusWordsReachTheWindowAtLogIn)
{
    reviewserver::ReviewServerConstants words = review.constants();
    words.reviewStatusNeedAttention = QStringLiteral("Needs a look & more");
    words.noteClose = QStringLiteral("Done");
    review.setConstants(words);
    auto w = start("reviewer");
    ASSERT_NE(Services(*FrmMain).Catalog().TesselConst, nullptr);
    EXPECT_EQ(Services(*FrmMain).Catalog().TesselConst->ReviewRtatusNeedAttention, words.reviewStatusNeedAttention);
    EXPECT_EQ(Services(*FrmMain).Catalog().TesselConst->NoteCloseValue, "Done");
    EXPECT_EQ(Services(*FrmMain).Catalog().TesselConst->ReviewRtatusQCPass, "Q.C. Pass");
}
