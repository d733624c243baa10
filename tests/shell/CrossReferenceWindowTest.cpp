// What the user sees of leaves that share a file and of a document's revisions: the flags the
// background run writes once the table of contents is built, the "Cross-references" window from
// the Report menu (grouped by file and sequence, a leaf located by a click), the tree click that
// refreshes the open windows, "View Revisions" over new, append, replace and delete, and closing
// the window while a run goes on.

#include "EctdGenerator.h"

#include "documents/DocumentTabs.h"
#include "review/widgets/ReviewControls.h"
#include "foundation/LangModule.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/DocumentLocation.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "trees/CrossReferenceJobs.h"
#include "shell/CrossReferenceController.h"
#include "shell/UMain.h"
#include "shell/WindowLookup.h"
#include "shell/uSubmissionHistory.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"
#include "trees/NavigationPane.h"
#include "trees/TreeImages.h"
#include "trees/CrossReferences.h"
#include "trees/VirtualTree.h"
#include "trees/uReferrencedSF.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

using testsupport::ScopedEnv;

namespace {

QString Name(const TLeafInfo* leaf)
{
    return leaf && leaf->SubmInfo ? leaf->SubmInfo->SequenceNumber + "/" + leaf->ID : QString();
}

class CrossReferenceWindow : public testsupport::MainWindowFixture {
protected:
    ScopedEnv sourceAppDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    QString folder;

    CrossReferenceWindow()
    {
        windowSize = {};
        confirmWarnings = false;
    }
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        folder = data.filePath("shared");
        ectdgen::WriteOptions options;
        options.dtdDir = testsupport::DtdDir();
        const auto written = ectdgen::WriteApplication(ectdgen::SharedFilesApplication(), folder, options);
        ASSERT_TRUE(written.ok) << written.error.toStdString();
    }

    std::unique_ptr<TFrmMain> OpenWindow() { return openWindow(folder); }

    // The first node of the tree showing the leaf "sequence/ID"; sequence nodes are filled on
    // the way.
    static TVirtualNode* Find(TVirtualStringTree* tree, const QString& name)
    {
        for (int round = 0; round < 10; ++round) {
            TVirtualNode* found = nullptr;
            QList<TVirtualNode*> closed;
            tree->Walk(nullptr, [&](TVirtualNode* n) {
                if (!found && n->Data.NodeType == ntLeaf && Name(n->Data.LeafInfo) == name) found = n;
                if (n->ChildCount() > 0 && !tree->IsExpanded(n)) closed << n;
            });
            if (found) {
                for (TVirtualNode* p = found->Parent; p && p != tree->RootNode(); p = p->Parent)
                    tree->SetExpanded(p, true);
                return found;
            }
            if (closed.isEmpty()) return nullptr;
            for (TVirtualNode* n : closed) tree->SetExpanded(n, true);
        }
        return nullptr;
    }

    // Clicks a node as the user does.
    static void Click(TVirtualStringTree* tree, TVirtualNode* node)
    {
        tree->scrollTo(tree->ViewIndexOf(node));
        // The rows laid out after the expansions before the pointer goes to one.
        QApplication::processEvents();
        const QRect rect = tree->visualRect(tree->ViewIndexOf(node));
        ASSERT_TRUE(rect.isValid());
        // Near the start of the row: a long row's middle can lie beyond the pane's edge.
        const QPoint at(rect.left() + qMin(8, rect.width() / 2), rect.center().y());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        ASSERT_EQ(tree->FocusedNode(), node) << "the click hit the node";
    }

    static QString ShownText(TVirtualStringTree* tree, TVirtualNode* node)
    {
        return tree->Model()->data(tree->Model()->IndexOf(node)).toString();
    }
};

} // namespace

TEST_F(CrossReferenceWindow, BuiltTreeIsFlaggedAndTheReportListsTheSharedFiles)
{
    auto w = OpenWindow();
    ASSERT_TRUE(testsupport::SpinUntil(
        [&] { return w->TreeState().CrossReferencedLeaves().size() == 5 && testsupport::CrossReferenceRunEnded(*w); },
        15000))
        << w->TreeState().CrossReferencedLeaves().size();
    auto* toc = Named<TVirtualStringTree>(*w, "VSTeCTDTOC");
    for (const char* shared : {"0000/qos", "0001/qos-again", "0002/qos-third", "0000/intro", "0001/intro-upper"}) {
        SCOPED_TRACE(shared);
        TVirtualNode* n = Find(toc, shared);
        ASSERT_NE(n, nullptr);
        EXPECT_TRUE(ShownText(toc, n).endsWith(">")) << ShownText(toc, n).toStdString();
        EXPECT_TRUE(ShownText(toc, n).contains(" <Cross-reference: ")) << ShownText(toc, n).toStdString();
    }
    TVirtualNode* alone = Find(toc, "0000/co");
    ASSERT_NE(alone, nullptr);
    EXPECT_FALSE(ShownText(toc, alone).contains("Cross-reference"));

    // Report menu "Cross-references...".
    auto* command = w->findChild<QAction*>("CrossReferences1");
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    auto* frm = qobject_cast<TFrmReferrencedSF*>(Named<QWidget>(*w, "FrmReferrencedSF"));
    ASSERT_NE(frm, nullptr);
    ASSERT_TRUE(frm->isVisible());
    QTreeWidget* list = frm->vstReferedSame;
    ASSERT_EQ(list->topLevelItemCount(), 1);
    QTreeWidgetItem* root = list->topLevelItem(0);
    EXPECT_EQ(root->text(0), w->TreeState().AppDisplayInfo);
    // One file node per file: the references differing in case name one file.
    ASSERT_EQ(root->childCount(), 2);
    QTreeWidgetItem* qos = nullptr;
    QTreeWidgetItem* intro = nullptr;
    for (int i = 0; i < root->childCount(); ++i) {
        const QString path = root->child(i)->text(0).toLower();
        if (path.endsWith("qos.pdf")) qos = root->child(i);
        if (path.endsWith("introduction.pdf")) intro = root->child(i);
    }
    ASSERT_NE(qos, nullptr);
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(qos->childCount(), 3) << "one sequence node per leaf";
    EXPECT_EQ(intro->childCount(), 2);
    EXPECT_EQ(TFrmReferrencedSF::ItemKind(qos), ntReferedFile);
    EXPECT_EQ(TFrmReferrencedSF::ItemKind(qos->child(0)), ntReferedSection);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();

    // A click on a leaf of the window locates it in the table of contents.
    QTreeWidgetItem* leafItem = nullptr;
    std::vector<QTreeWidgetItem*> stack{qos};
    while (!stack.empty() && !leafItem) {
        QTreeWidgetItem* i = stack.back();
        stack.pop_back();
        if (const TItemNodeInfo* r = frm->ItemRecord(i); r && Name(GetLeafInfoOfNode(r)) == "0002/qos-third")
            leafItem = i;
        for (int c = 0; c < i->childCount(); ++c) stack.push_back(i->child(c));
    }
    ASSERT_NE(leafItem, nullptr);
    EXPECT_EQ(leafItem->text(0), "Quality summary third");
    for (QTreeWidgetItem* p = leafItem->parent(); p; p = p->parent()) p->setExpanded(true);
    list->scrollToItem(leafItem);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(leafItem).center());
    ASSERT_NE(toc->FocusedNode(), nullptr);
    EXPECT_EQ(Name(toc->FocusedNode()->Data.LeafInfo), "0002/qos-third");
    EXPECT_TRUE(frm->btnOpen->isEnabled());
}

// While the window shows, a click in the table of contents lists what the clicked leaf shares;
// the file of the clicked leaf is selected.
TEST_F(CrossReferenceWindow, TreeClickRefreshesTheOpenWindow)
{
    auto w = OpenWindow();
    ASSERT_TRUE(testsupport::SpinUntil([&] { return w->TreeState().CrossReferencedLeaves().size() == 5; }, 15000));
    w->findChild<QAction*>("CrossReferences1")->trigger();
    auto* frm = qobject_cast<TFrmReferrencedSF*>(Named<QWidget>(*w, "FrmReferrencedSF"));
    ASSERT_TRUE(frm->isVisible());
    auto* toc = Named<TVirtualStringTree>(*w, "VSTeCTDTOC");
    TVirtualNode* intro = Find(toc, "0000/intro");
    ASSERT_NE(intro, nullptr);
    // The node focused by the press, then the tree's click (a synthetic press on this tree gives
    // no click of the view here; the sequence tree's below does).
    toc->SetFocusedNode(intro);
    emit toc->nodeClicked(intro);
    EXPECT_EQ(frm->fromTag, GetLeafRelativePath(intro->Data.LeafInfo));
    ASSERT_EQ(frm->ALeafList.size(), 1);
    EXPECT_EQ(Name(GetLeafInfoOfNode(frm->ALeafList[0])), "0001/intro-upper");
    QTreeWidgetItem* current = frm->vstReferedSame->currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(TFrmReferrencedSF::ItemKind(current), ntReferedFile);
    EXPECT_EQ(frm->fromTag, GetLeafRelativePath(intro->Data.LeafInfo));
    // The listed leaf names the file in capitals: the clicked leaf's file is still the one chosen.
    EXPECT_EQ(current->text(0).toLower().replace('\\', '/'), frm->fromTag.toLower().replace('\\', '/'));
}

// "View Revisions" of the sequence tree's menu lists the four versions of a document in
// sequence order, with their operations, modified files, statuses and pictures; a tree click
// on another leaf of a changed document refreshes it, a click on a new leaf leaves it.
TEST_F(CrossReferenceWindow, RevisionsOfNewAppendReplaceDelete)
{
    auto w = OpenWindow();
    TNavigationPane& nav = w->Navigation();
    nav.ShowPage(TNavigationPane::pgSequences);
    TVirtualStringTree* seq = nav.SequenceTree();
    TVirtualNode* replacement = Find(seq, "0002/limits-r");
    ASSERT_NE(replacement, nullptr);
    seq->SetFocusedNode(replacement);
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    auto* revisions = w->findChild<QAction*>("ViewRevisions1");
    ASSERT_TRUE(revisions->isVisible());
    ASSERT_TRUE(revisions->isEnabled());
    revisions->trigger();
    auto* history = qobject_cast<TFrmSubmissionHistory*>(w->SubmissionHistoryWindow());
    ASSERT_TRUE(history->isVisible());
    QTreeWidget* rows = history->lvHistory;
    ASSERT_EQ(rows->topLevelItemCount(), 4);
    const QString replaced = lang->GetCommonStr("ectd.lifecycle.status.replaced");
    const QString deleted = lang->GetCommonStr("ectd.lifecycle.status.deleted");
    ASSERT_FALSE(replaced.isEmpty());
    struct Row {
        const char* id;
        const char* operation;
        const char* modified;
    };
    const Row expected[] = {{"0000/limits", "new", ""},
                            {"0001/limits-a", "append", "0000/limits"},
                            {"0002/limits-r", "replace", "0000/limits"},
                            {"0003/limits-d", "delete", "0002/limits-r"}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        QTreeWidgetItem* r = rows->topLevelItem(i);
        EXPECT_EQ(r->text(2), expected[i].id);
        EXPECT_EQ(r->text(4), expected[i].operation);
        EXPECT_EQ(r->text(5), expected[i].modified);
    }
    EXPECT_EQ(rows->currentItem(), rows->topLevelItem(2)) << "the row of the sequence asked about";
    // Statuses: the first version was replaced, the replacement deleted; the deletion has none.
    EXPECT_EQ(rows->topLevelItem(0)->text(6), replaced);
    EXPECT_EQ(rows->topLevelItem(2)->text(6), deleted);
    EXPECT_EQ(rows->topLevelItem(3)->text(6), lang->GetCommonStr("str.na"));
    // Pictures: each row's lifecycle state; the deletion its own.
    EXPECT_EQ(rows->topLevelItem(3)->icon(0).cacheKey(), TreeImage(lsDeleteLeaf).cacheKey());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TLeafInfo* leaf = TFrmSubmissionHistory::RowLeaf(rows->topLevelItem(i));
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(rows->topLevelItem(i)->icon(0).cacheKey(),
                  TreeImage(GetLeafLifecycleStatus(*FrmMain->ShownApplication(), leaf)).cacheKey());
    }
    EXPECT_NE(TreeImage(GetLeafLifecycleStatus(*FrmMain->ShownApplication(),
                                               TFrmSubmissionHistory::RowLeaf(rows->topLevelItem(0))))
                  .cacheKey(),
              TreeImage(GetLeafLifecycleStatus(*FrmMain->ShownApplication(),
                                               TFrmSubmissionHistory::RowLeaf(rows->topLevelItem(2))))
                  .cacheKey());

    // A click on a new leaf that nothing changed leaves the window as it is.
    TVirtualNode* cover = Find(seq, "0002/cover-0002");
    ASSERT_NE(cover, nullptr);
    Click(seq, cover);
    ASSERT_EQ(rows->topLevelItemCount(), 4);
    EXPECT_EQ(rows->currentItem(), rows->topLevelItem(2));
    // A click on the append shows the same versions with its own row selected.
    TVirtualNode* append = Find(seq, "0001/limits-a");
    ASSERT_NE(append, nullptr);
    Click(seq, append);
    ASSERT_EQ(rows->topLevelItemCount(), 4);
    EXPECT_EQ(rows->currentItem(), rows->topLevelItem(1));
}

// Closing the window (and opening again) while the run may still be collecting: the run is
// stopped and waited for before anything it reads goes.
TEST_F(CrossReferenceWindow, CloseAndReopenWhileCollecting)
{
    for (int i = 0; i < 3; ++i) {
        auto w = OpenWindow();
        w->OpenApplicationOrSequence(folder);
        w->close();
    }
    auto w = OpenWindow();
    ASSERT_TRUE(testsupport::SpinUntil([&] { return w->TreeState().CrossReferencedLeaves().size() == 5; }, 15000));
}

// The tree menu's "Leafs reference the same file": on a shared leaf the window opens at its file;
// on a leaf nobody shares the command is disabled.
TEST_F(CrossReferenceWindow, TreeMenuCommand)
{
    auto w = OpenWindow();
    ASSERT_TRUE(testsupport::SpinUntil([&] { return w->TreeState().CrossReferencedLeaves().size() == 5; }, 15000));
    auto* toc = Named<TVirtualStringTree>(*w, "VSTeCTDTOC");
    auto* command = w->findChild<QAction*>("LeafListreferrencedthesamefile1");
    ASSERT_NE(command, nullptr);
    auto* frm = qobject_cast<TFrmReferrencedSF*>(Named<QWidget>(*w, "FrmReferrencedSF"));

    TVirtualNode* alone = Find(toc, "0000/co");
    ASSERT_NE(alone, nullptr);
    toc->SetFocusedNode(alone);
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    EXPECT_TRUE(command->isVisible());
    EXPECT_FALSE(command->isEnabled());
    command->trigger();
    EXPECT_FALSE(frm->isVisible());

    TVirtualNode* third = Find(toc, "0002/qos-third");
    ASSERT_NE(third, nullptr);
    toc->SetFocusedNode(third);
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    ASSERT_TRUE(frm->isVisible());
    QStringList listed;
    for (PItemNodeInfo r : frm->ALeafList) listed << Name(GetLeafInfoOfNode(r));
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"0000/qos", "0001/qos-again"}));
    QTreeWidgetItem* current = frm->vstReferedSame->currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(TFrmReferrencedSF::ItemKind(current), ntReferedFile);
    EXPECT_EQ(current->childCount(), 2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
}

namespace {

// The file nodes of the folder view, by path relative to the application folder ("/", lower case).
QMap<QString, TVirtualNode*> FolderFiles(TVirtualStringTree* tree, const QString& root)
{
    QMap<QString, TVirtualNode*> files;
    tree->Walk(nullptr, [&](TVirtualNode* n) {
        if (n->Data.NodeType != ntPhysicsFile || !n->Data.PhysicsFileInfo) return;
        QString path = n->Data.PhysicsFileInfo->LongFileName;
        path.replace('\\', '/');
        files.insert(path.mid(root.size() + 1).toLower(), n);
    });
    return files;
}

} // namespace

// Showing the folder view builds it and marks, in the background, the files that several leaves
// name (names differing only in case count as one file); the folder menu's "Leafs reference the
// same file" lists the leaves naming the focused file.
TEST_F(CrossReferenceWindow, FolderViewMarksTheFilesLeavesShare)
{
    auto w = OpenWindow();
    auto* folderView = w->findChild<QAction*>("FolderView1");
    ASSERT_NE(folderView, nullptr);
    folderView->trigger();
    auto* tree = Named<TVirtualStringTree>(*w, "VSTFolder");
    ASSERT_NE(tree->GetFirst(), nullptr) << "the folder view is built when shown";
    ASSERT_TRUE(testsupport::SpinUntil([&] { return testsupport::CrossReferenceRunEnded(*w, true); }, 15000));

    const QMap<QString, TVirtualNode*> files = FolderFiles(tree, folder);
    ASSERT_TRUE(files.contains("0000/m2/23-qos/qos.pdf")) << files.keys().join("|").toStdString();
    const struct {
        const char* file;
        bool shared;
    } cases[] = {
        {"0000/m2/23-qos/qos.pdf", true}, // named by three leaves
        {"0000/m2/22-intro/introduction.pdf", true}, // named by two, in different case
        {"0000/index.xml", false}, // no leaf
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(files.contains(c.file));
        EXPECT_EQ(files[c.file]->Data.PhysicsFileInfo->referSameFile, c.shared);
    }
    // A document named by one leaf only is not marked.
    int marked = 0;
    for (TVirtualNode* n : files) marked += n->Data.PhysicsFileInfo->referSameFile ? 1 : 0;
    EXPECT_EQ(marked, 2);

    // The folder menu on the shared file.
    auto* command = w->findChild<QAction*>("miFVLeafsReferenceSameFile");
    ASSERT_NE(command, nullptr);
    auto* pmFV = w->findChild<QMenu*>("pmFV");
    ASSERT_NE(pmFV, nullptr);
    tree->SetFocusedNode(files["0000/m2/22-intro/introduction.pdf"]);
    emit pmFV->aboutToShow();
    ASSERT_TRUE(command->isVisible());
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    auto* frm = qobject_cast<TFrmReferrencedSF*>(Named<QWidget>(*w, "FrmReferrencedSF"));
    ASSERT_TRUE(frm->isVisible());
    QStringList listed;
    for (PItemNodeInfo r : frm->ALeafList) listed << Name(GetLeafInfoOfNode(r));
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"0000/intro", "0001/intro-upper"}));
    EXPECT_EQ(frm->lbAppInfo->text(), files["0000/m2/22-intro/introduction.pdf"]->Data.PhysicsFileInfo->LongFileName);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();

    // A file nobody shares: the command is not offered.
    tree->SetFocusedNode(files["0000/index.xml"]);
    emit pmFV->aboutToShow();
    EXPECT_FALSE(command->isVisible());
}

// The folder run is stopped and waited for when the window closes or another open clears the
// folder view, whatever point it reached.
TEST_F(CrossReferenceWindow, FolderRunEndsCleanlyAtExitAndReopen)
{
    for (int i = 0; i < 3; ++i) {
        auto w = OpenWindow();
        w->findChild<QAction*>("FolderView1")->trigger();
        if (i == 1) {
            // Another open clears the folder view under the run.
            w->OpenApplicationOrSequence(folder);
        }
        w->close();
        EXPECT_TRUE(testsupport::CrossReferenceRunEnded(*w, true));
        EXPECT_TRUE(testsupport::CrossReferenceRunEnded(*w));
    }
}

// While a leaf of the cross-reference window is looked for in its tree, and while "View
// Revisions" builds its list, the status bar says the data is being processed; it is empty
// afterwards.
TEST_F(CrossReferenceWindow, ProcessingStatusWhileLocatingAndListingRevisions)
{
    auto w = OpenWindow();
    ASSERT_TRUE(testsupport::SpinUntil(
        [&] { return w->TreeState().CrossReferencedLeaves().size() == 5 && testsupport::CrossReferenceRunEnded(*w); },
        15000));
    auto* status = Named<QLabel>(*w, "RzStatusPane1");
    const QString processing = text("msg.mainunit.processing.data");
    ASSERT_FALSE(processing.isEmpty());
    auto* toc = Named<TVirtualStringTree>(*w, "VSTeCTDTOC");

    // Locating: the status read when the tree's current node moves.
    QStringList seen;
    QObject::connect(toc->selectionModel(), &QItemSelectionModel::currentChanged, w.get(),
                     [&] { seen << status->text(); });
    w->findChild<QAction*>("CrossReferences1")->trigger();
    auto* frm = qobject_cast<TFrmReferrencedSF*>(Named<QWidget>(*w, "FrmReferrencedSF"));
    ASSERT_TRUE(frm->isVisible());
    QTreeWidgetItem* leafItem = nullptr;
    for (QTreeWidgetItemIterator it(frm->vstReferedSame); *it && !leafItem; ++it)
        if (TFrmReferrencedSF::ItemKind(*it) == ntLeaf) leafItem = *it;
    ASSERT_NE(leafItem, nullptr);
    for (QTreeWidgetItem* p = leafItem->parent(); p; p = p->parent()) p->setExpanded(true);
    frm->vstReferedSame->scrollToItem(leafItem);
    QTest::mouseClick(frm->vstReferedSame->viewport(), Qt::LeftButton, {},
                      frm->vstReferedSame->visualItemRect(leafItem).center());
    ASSERT_FALSE(seen.isEmpty()) << "the leaf was located";
    EXPECT_EQ(seen.last(), processing);
    EXPECT_TRUE(status->text().isEmpty());

    // "View Revisions" on a replaced leaf.
    auto* history = qobject_cast<TFrmSubmissionHistory*>(w->SubmissionHistoryWindow());
    QString whenShown;
    struct ShowSpy : QObject {
        QLabel* label;
        QString* out;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Show) *out = label->text();
            return false;
        }
    } spy;
    spy.label = status;
    spy.out = &whenShown;
    history->installEventFilter(&spy);
    w->Navigation().ShowPage(TNavigationPane::pgSequences);
    TVirtualStringTree* seq = w->Navigation().SequenceTree();
    TVirtualNode* limits = Find(seq, "0002/limits-r");
    ASSERT_NE(limits, nullptr);
    seq->SetFocusedNode(limits);
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    auto* revisions = w->findChild<QAction*>("ViewRevisions1");
    ASSERT_TRUE(revisions->isEnabled());
    revisions->trigger();
    history->removeEventFilter(&spy);
    ASSERT_TRUE(history->isVisible());
    EXPECT_EQ(whenShown, processing);
    EXPECT_TRUE(status->text().isEmpty());
    EXPECT_GE(history->lvHistory->topLevelItemCount(), 2);
}

// Opening a document in a new tab hides the review tool strip's "Add Note to the page" and "Add
// Task to the page" (tool buttons or tool-bar actions) until the new tab says otherwise.
TEST_F(CrossReferenceWindow, OpeningADocumentHidesThePageNoteAndTaskButtons)
{
    auto w = OpenWindow();
    auto* strip = new QToolBar(w.get());
    strip->setObjectName("tbarFlowingTool");
    w->addToolBar(Qt::RightToolBarArea, strip);
    auto* note = new QToolButton(strip);
    note->setObjectName("tbtnAddNotePLV");
    QAction* noteAction = strip->addWidget(note);
    QAction* task = strip->addAction("Add Task to the page");
    task->setObjectName("tbtnAddTaskPLV");
    auto* other = new QToolButton(strip);
    other->setObjectName("tbtnAddNoteDocLV");
    QAction* otherAction = strip->addWidget(other);
    strip->show();
    ASSERT_TRUE(note->isVisible());
    ASSERT_TRUE(task->isVisible());

    w->findChild<QAction*>("FolderView1")->trigger();
    auto* tree = Named<TVirtualStringTree>(*w, "VSTFolder");
    const QMap<QString, TVirtualNode*> files = FolderFiles(tree, folder);
    ASSERT_TRUE(files.contains("0000/m2/23-qos/qos.pdf"));
    tree->SetFocusedNode(files["0000/m2/23-qos/qos.pdf"]);
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_FALSE(note->isVisible());
    EXPECT_FALSE(noteAction->isVisible());
    EXPECT_FALSE(task->isVisible());
    EXPECT_TRUE(otherAction->isVisible()) << "the other buttons stay";

    ::SetPageNoteTaskButtonsVisible(w.get(), true);
    EXPECT_TRUE(noteAction->isVisible());
    EXPECT_TRUE(task->isVisible());
}

// While the revisions window shows, changing the active tab lists the versions of the new tab's
// document; a window that is closed is left alone.
TEST_F(CrossReferenceWindow, RevisionsFollowTheActiveTab)
{
    auto w = OpenWindow();
    TNavigationPane& nav = w->Navigation();
    nav.ShowPage(TNavigationPane::pgSequences);
    TVirtualStringTree* seq = nav.SequenceTree();
    TVirtualNode* limits = Find(seq, "0002/limits-r");
    TVirtualNode* cover = Find(seq, "0002/cover-0002");
    ASSERT_NE(limits, nullptr);
    ASSERT_NE(cover, nullptr);
    TDocumentTabs& tabs = w->Documents();
    tabs.OpenDocFile(TVirtualStringTree::GetNodeData(limits), true);
    tabs.OpenDocFile(TVirtualStringTree::GetNodeData(cover), true);
    ASSERT_EQ(Tabs(*w)->count(), 2);
    Tabs(*w)->setCurrentIndex(0);

    seq->SetFocusedNode(limits);
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    w->findChild<QAction*>("ViewRevisions1")->trigger();
    auto* history = qobject_cast<TFrmSubmissionHistory*>(w->SubmissionHistoryWindow());
    ASSERT_TRUE(history->isVisible());
    QTreeWidget* rows = history->lvHistory;
    ASSERT_EQ(rows->topLevelItemCount(), 4);

    auto ids = [&] {
        QStringList out;
        for (int i = 0; i < rows->topLevelItemCount(); ++i) out << rows->topLevelItem(i)->text(2);
        return out;
    };
    // The cover letter's tab: its one version, selected.
    Tabs(*w)->setCurrentIndex(1);
    EXPECT_EQ(ids(), QStringList{"0002/cover-0002"});
    ASSERT_NE(rows->currentItem(), nullptr);
    EXPECT_EQ(TFrmSubmissionHistory::RowLeaf(rows->currentItem()),
              GetLeafInfoOfNode(TVirtualStringTree::GetNodeData(cover)));
    // Back to the first tab: its four versions again.
    Tabs(*w)->setCurrentIndex(0);
    EXPECT_EQ(ids(), (QStringList{"0000/limits", "0001/limits-a", "0002/limits-r", "0003/limits-d"}));
    // Closed: a tab change does not refill it.
    history->close();
    Tabs(*w)->setCurrentIndex(1);
    EXPECT_EQ(rows->topLevelItemCount(), 4);
}

// The tab menu's "Leaf List referenced the same file" lists the other leaves naming the file of
// the active tab's document, under the leaf's title.
TEST_F(CrossReferenceWindow, TabMenuCommandListsTheLeavesSharingTheTabsFile)
{
    auto w = OpenWindow();
    ASSERT_TRUE(testsupport::SpinUntil(
        [&] { return w->TreeState().CrossReferencedLeaves().size() == 5 && testsupport::CrossReferenceRunEnded(*w); },
        15000));
    TVirtualStringTree* seq = w->Navigation().SequenceTree();
    w->Navigation().ShowPage(TNavigationPane::pgSequences);
    TVirtualNode* qos = Find(seq, "0002/qos-third");
    ASSERT_NE(qos, nullptr);
    w->Documents().OpenDocFile(TVirtualStringTree::GetNodeData(qos), true);
    ASSERT_EQ(Tabs(*w)->count(), 1);
    auto* command = w->Documents().TabMenu()->findChild<QAction*>("miLeafListReferencedSameFile");
    ASSERT_NE(command, nullptr);
    command->trigger();
    auto* frm = qobject_cast<TFrmReferrencedSF*>(Named<QWidget>(*w, "FrmReferrencedSF"));
    ASSERT_TRUE(frm->isVisible());
    QStringList names;
    for (const TItemNodeInfo* r : frm->ALeafList) names << Name(GetLeafInfoOfNode(r));
    names.sort();
    EXPECT_EQ(names, (QStringList{"0000/qos", "0001/qos-again"}));
    EXPECT_EQ(frm->DisplayInfo, qos->Data.LeafInfo->title);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
}
