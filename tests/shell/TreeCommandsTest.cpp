// The tree commands of the main window, taken the user's way: bookmarks from a tree and from a
// tab with the bookmarks pane (sorting, removing, opening, a restart), the NeeS road of the open
// with its menu, the folder page, and Expand All / Collapse All.

#include "EctdGenerator.h"
#include "PdfBuilder.h"
#include "documents/DocumentTabs.h"
#include "foundation/LangModule.h"
#include "foundation/OfflineWorkspace.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "foundation/widgets/uOpenSubmErrorInfo.h"
#include "parsing/ParseModule.h"
#include "shell/BookmarksPane.h"
#include "shell/DocumentInfo.h"
#include "shell/TreeCommands.h"
#include "shell/UMain.h"
#include "shell/WindowLookup.h"
#include "trees/NavigationPane.h"
#include "trees/SequenceFilesAhead.h"
#include "trees/TreeBuilding.h"
#include "trees/VirtualTree.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using testsupport::ScopedEnv;
using testsupport::WriteFile;

namespace {

// Runs the commands in a real main window: a test writes its files under the fixture's data
// folder, opens the window and then works through widgets and actions found by object name.
// Message boxes are answered Yes unless a test sets another answer, and their texts collect in
// "messages", which tests clear before the step they want to judge.
class TreeCommandsTest : public testsupport::MainWindowFixture {
protected:
    TreeCommandsTest() { answer = mrYes; }
    std::unique_ptr<TFrmMain> window() { return startWindow(); }

    // Two sequences, two documents.
    QString writeApplication()
    {
        using namespace ectdgen;
        // One leaf per sequence, each in its own section of module 2, so an id is enough to find a
        // leaf. The titles sort the other way round from the sequences: "Clinical overview"
        // belongs to 0001 but comes before "Quality overall summary" of 0000, which lets the
        // sorting test see a change.
        ApplicationDescription a;
        a.region = "us";
        a.m1Version = "3.3";
        SequenceDescription s0;
        s0.number = "0000";
        LeafDescription l0;
        l0.id = "a-qos";
        l0.section = "m2-common-technical-document-summaries/m2-3-quality-overall-summary";
        l0.title = "Quality overall summary";
        s0.leaves = {l0};
        SequenceDescription s1;
        s1.number = "0001";
        LeafDescription l1;
        l1.id = "b-co";
        l1.section = "m2-common-technical-document-summaries/m2-5-clinical-overview";
        l1.title = "Clinical overview";
        s1.leaves = {l1};
        a.sequences = {s0, s1};
        const QString folder = data.filePath("app");
        // EXPECT rather than ASSERT, because an ASSERT returns without a value and this function
        // has to return a string.
        EXPECT_TRUE(WriteApplication(a, folder).ok);
        return folder;
    }
};

// Searches the sequences of the application now shown and gives the first leaf record with this
// id, or null. The record belongs to that application, so look it up again after a new window or
// another open instead of keeping the pointer.
TItemNodeInfo* RecordById(const QString& id)
{
    for (TSubmissionInfo* s : FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionList())
        for (TItemNodeInfo* r : s->ItemNodeInfoList)
            if (r && r->NodeType == ntLeaf && r->LeafInfo && r->LeafInfo->ID == id) return r;
    return nullptr;
}

// The node of a leaf in a tree, the tree expanded as far as needed.
TVirtualNode* LeafNode(TVirtualStringTree* tree, const QString& id)
{
    // A round walks the tree, noting the first match and the collapsed nodes that have children,
    // and opens those nodes only after the walk, so the tree does not change under it. The next
    // round then sees what the opening brought. After eight rounds without a match the result is
    // null, which callers must check. The round that finds the leaf still opens the nodes it had
    // noted.
    TVirtualNode* found = nullptr;
    for (int round = 0; round < 8 && !found; ++round) {
        std::vector<TVirtualNode*> collapsed;
        tree->Walk(nullptr, [&](TVirtualNode* n) {
            if (!found && n->Data.NodeType == ntLeaf && n->Data.LeafInfo && n->Data.LeafInfo->ID == id) found = n;
            if (n->ChildCount() > 0 && !tree->IsExpanded(n)) collapsed.push_back(n);
        });
        for (TVirtualNode* n : collapsed) tree->SetExpanded(n, true);
    }
    return found;
}

// Reads column 2, the title, in the order of the rows on screen, so a comparison also checks the
// sorting.
QStringList Titles(QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(2);
    return out;
}

// Loads the bookmark file of the shown document from disk, in the file's own order. Comparing it
// with Titles() tells a change that was saved from one made in the list alone.
QStringList StoredTitles()
{
    QStringList out;
    const QString file = TDocumentInfo::OfflineInfoFileName(FrmMain->ShownDocument().get());
    for (const auto& b : LoadOfflineNodeInfos(file)) out << b->DocumentTitle;
    return out;
}

void ClickHeader(QTreeWidget* list, int column)
{
    // Works on the header's viewport, which is where a scroll area gets its mouse events. The
    // point lies four pixels inside the column and halfway down, and sectionViewportPosition()
    // already allows for scrolling sideways.
    QHeaderView* h = list->header();
    const QPoint at(h->sectionViewportPosition(column) + 4, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
}

// Collapses the children before the node itself, so the whole branch ends up closed and not just
// its top. A later check that a deep node is expanded then proves that the command under test
// opened it.
void FullCollapseForTest(TVirtualStringTree* tree, TVirtualNode* node)
{
    for (auto& c : node->Children) FullCollapseForTest(tree, c.get());
    tree->SetExpanded(node, false);
}

QAction* Named(QObject& o, const char* name)
{
    auto* a = o.findChild<QAction*>(name);
    // A name that is not found is reported here, with the name in the message, and null goes back
    // to the caller; a function with a return value cannot use ASSERT.
    EXPECT_NE(a, nullptr) << name;
    return a;
}

} // namespace

// The stages build on one another: the two bookmarks made first are sorted, the sort order decides
// which row is removed, and the one left over is what the second window has to find.
TEST_F(TreeCommandsTest, BookmarksFromATreeAndATabAreSortedRemovedByEntryAndKeptOverARestart)
{
    const QString folder = writeApplication();
    auto w = window();
    w->OpenApplicationOrSequence(folder);
    ASSERT_EQ(FrmMain->ShownApplication()->BackboneInfoManager->BackboneType, btApplication);
    ASSERT_TRUE(Named<QToolButton>(*w, "tbnBookmarks")->isEnabled());

    // From the table of contents: the popup offers it for a leaf.
    TVirtualStringTree* toc = w->Navigation().TocTree();
    // This node and the "add" action below are used again for the second attempt, so nothing in
    // between may rebuild the table of contents.
    TVirtualNode* qos = LeafNode(toc, "a-qos");
    ASSERT_NE(qos, nullptr);
    toc->SetFocusedNode(qos);
    // The popup is not really opened; its signal alone makes the handler set the items for the
    // focused node. Hence the order throughout these tests: focus or select, emit aboutToShow,
    // then read or trigger an item.
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    QAction* add = Named(*w, "AddToOfflineWorkspace1");
    ASSERT_TRUE(add->isVisible());
    ASSERT_TRUE(add->isEnabled());
    add->trigger();
    EXPECT_EQ(Titles(Named<QTreeWidget>(*w, "lvOfflineList")), QStringList{"Quality overall summary"});
    // Index 1 is the bookmarks page of the bottom pane. The next stage first switches to page 0,
    // so that finding 1 again shows that adding from a tab brings the page forward too.
    EXPECT_EQ(Named<QTabWidget>(*w, "pcBottom")->currentIndex(), 1);
    EXPECT_TRUE(Named<QTreeWidget>(*w, "lvOfflineList")->isVisible());

    // From a tab: the bookmarks page comes to the front again.
    Named<QTabWidget>(*w, "pcBottom")->setCurrentIndex(0);
    w->Documents().OpenDocFile(RecordById("b-co"), true);
    ASSERT_EQ(w->Documents().Count(), 1);
    emit w->Documents().TabMenu()->aboutToShow();
    Named(*w, "miAddToBookmarks")->trigger();
    EXPECT_EQ(Titles(Named<QTreeWidget>(*w, "lvOfflineList")),
              (QStringList{"Quality overall summary", "Clinical overview"}));
    EXPECT_EQ(Named<QTabWidget>(*w, "pcBottom")->currentIndex(), 1);

    // The same document again from the tree: refused with the notice.
    messages.clear();
    toc->SetFocusedNode(qos);
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    add->trigger();
    ASSERT_EQ(messages.size(), 1);
    // Compares only the start, so the message may go on after the fixed text.
    EXPECT_TRUE(messages[0].startsWith(text("msg.bookmark.exists")));
    EXPECT_EQ(Named<QTreeWidget>(*w, "lvOfflineList")->topLevelItemCount(), 2);
    // The refusal must hold in both places: two rows in the list and two entries in the file, not
    // three.
    EXPECT_EQ(StoredTitles().size(), 2);

    // Sorted by title, then the other way round.
    ClickHeader(Named<QTreeWidget>(*w, "lvOfflineList"), 2);
    EXPECT_EQ(Titles(Named<QTreeWidget>(*w, "lvOfflineList")),
              (QStringList{"Clinical overview", "Quality overall summary"}));
    ClickHeader(Named<QTreeWidget>(*w, "lvOfflineList"), 2);
    EXPECT_EQ(Titles(Named<QTreeWidget>(*w, "lvOfflineList")),
              (QStringList{"Quality overall summary", "Clinical overview"}));
    // The third click brings back the ascending order. Row 0 is now "Clinical overview", while the
    // file still has "Quality overall summary" first, so row number and file position disagree for
    // the removal that follows.
    ClickHeader(Named<QTreeWidget>(*w, "lvOfflineList"), 2);
    ASSERT_EQ(Titles(Named<QTreeWidget>(*w, "lvOfflineList")),
              (QStringList{"Clinical overview", "Quality overall summary"}));

    // Removing the first row removes its own bookmark, which the file holds second.
    QTreeWidgetItem* first = Named<QTreeWidget>(*w, "lvOfflineList")->topLevelItem(0);
    Named<QTreeWidget>(*w, "lvOfflineList")->setCurrentItem(first);
    first->setSelected(true);
    TBookmarksPane* pane = Named<TTreeCommands>(*w, "TreeCommands")->Bookmarks();
    emit pane->PMOffline->aboutToShow();
    ASSERT_TRUE(pane->miRemove->isVisible());
    pane->miRemove->trigger();
    EXPECT_EQ(Titles(Named<QTreeWidget>(*w, "lvOfflineList")), QStringList{"Quality overall summary"});
    // Had the row number been used as the position in the file, entry 0 would have gone and
    // "Clinical overview" would be left here.
    EXPECT_EQ(StoredTitles(), QStringList{"Quality overall summary"});

    // A new window on the same per-user folder finds the bookmark, and opens it from the pane.
    w.reset();
    // The old window is destroyed before this line; assigning over it would build the second
    // window while the first still lived. Pointers taken from the first window, such as "pane",
    // are dead by now and are fetched again below.
    w = window();
    w->OpenApplicationOrSequence(folder);
    ASSERT_EQ(Titles(Named<QTreeWidget>(*w, "lvOfflineList")), QStringList{"Quality overall summary"});
    ASSERT_TRUE(Named<QAction>(*w, "OfflineWorkspace1")->isEnabled());
    Named<QAction>(*w, "OfflineWorkspace1")->trigger();
    EXPECT_EQ(Named<QTabWidget>(*w, "pcBottom")->currentIndex(), 1);
    QTreeWidgetItem* row = Named<QTreeWidget>(*w, "lvOfflineList")->topLevelItem(0);
    row->setSelected(true);
    pane = Named<TTreeCommands>(*w, "TreeCommands")->Bookmarks();
    emit pane->PMOffline->aboutToShow();
    ASSERT_TRUE(pane->miOpen->isEnabled());
    ASSERT_TRUE(Named<QTreeWidget>(*w, "lvOfflineList")->isVisible());
    // The point is in viewport coordinates: the row's middle in height, and a fixed 30 pixels from
    // the left to land on the row.
    const QPoint rowAt(30, Named<QTreeWidget>(*w, "lvOfflineList")->visualItemRect(row).center().y());
    // An item view accepts a double click only on the item that was pressed last, so a plain click
    // on the same point goes first.
    QTest::mouseClick(Named<QTreeWidget>(*w, "lvOfflineList")->viewport(), Qt::LeftButton, {}, rowAt);
    QTest::mouseDClick(Named<QTreeWidget>(*w, "lvOfflineList")->viewport(), Qt::LeftButton, {}, rowAt);
    ASSERT_EQ(w->Documents().Count(), 1);
    // Compares pointers: the tab must hold the application's own record of the leaf, so a bookmark
    // read from the file has to be led back to that record.
    EXPECT_EQ(w->Documents().Entries().value(0), RecordById("a-qos"));

    // Remove all; an empty list then offers nothing.
    pane->miRemoveAll->trigger();
    EXPECT_EQ(Named<QTreeWidget>(*w, "lvOfflineList")->topLevelItemCount(), 0);
    EXPECT_TRUE(StoredTitles().isEmpty());
    emit pane->PMOffline->aboutToShow();
    for (QAction* a : pane->PMOffline->actions()) EXPECT_FALSE(a->isVisible()) << a->text().toStdString();
}

TEST_F(TreeCommandsTest, ABookmarkWhoseFileIsGoneWarnsAndStays)
{
    const QString folder = writeApplication();
    auto w = window();
    w->OpenApplicationOrSequence(folder);
    TItemNodeInfo* qos = RecordById("a-qos");
    ASSERT_NE(qos, nullptr);
    // Adds the bookmark directly, since the menus are covered by the test above.
    Named<TDocumentInfo>(*w, "DocumentInfo")->AddToOfflineList(qos);
    ASSERT_EQ(Named<QTreeWidget>(*w, "lvOfflineList")->topLevelItemCount(), 1);
    // Removed only after the bookmark was made, so the entry itself is in order and just its
    // target is gone.
    ASSERT_TRUE(QFile::remove(qos->LeafInfo->url));
    Named<QTreeWidget>(*w, "lvOfflineList")->topLevelItem(0)->setSelected(true);
    messages.clear();
    emit Named<TTreeCommands>(*w, "TreeCommands")->Bookmarks()->PMOffline->aboutToShow();
    Named<TTreeCommands>(*w, "TreeCommands")->Bookmarks()->miOpen->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(qos->LeafInfo->url)) << messages[0].toStdString();
    // No tab may be left behind by the failed open, and the bookmark stays for the user to keep or
    // remove.
    EXPECT_EQ(w->Documents().Count(), 0);
    EXPECT_EQ(Named<QTreeWidget>(*w, "lvOfflineList")->topLevelItemCount(), 1);
}

TEST_F(TreeCommandsTest, YesToTheCloseQuestionBookmarksTheOpenDocuments)
{
    const QString folder = writeApplication();
    ectdgen::ApplicationDescription other = ectdgen::SmallApplication("us", "3.3");
    other.applicationNumber = "777777";
    ASSERT_TRUE(ectdgen::WriteApplication(other, data.filePath("other")).ok);
    auto w = window();
    w->OpenApplicationOrSequence(folder);
    w->Documents().OpenDocFile(RecordById("b-co"), true);
    ASSERT_EQ(w->Documents().Count(), 1);
    answer = mrYes;
    messages.clear();
    // Opening another application while a document is open brings up the question; the Yes closes
    // the tab and bookmarks its document.
    w->OpenApplicationOrSequence(data.filePath("other"));
    ASSERT_EQ(messages.value(0), text("msg.mainunit.close.opended.docs"));
    EXPECT_EQ(w->Documents().Count(), 0);
    // The bookmark belongs to the application that was left, so it can be seen only after going
    // back to it.
    w->OpenApplicationOrSequence(folder);
    EXPECT_EQ(Titles(Named<QTreeWidget>(*w, "lvOfflineList")), QStringList{"Clinical overview"});
}

namespace {

// Gives the bytes of a real PDF carrying this title, for files that are opened in tabs or serve as
// tables of contents.
QByteArray Pdf(const char* title)
{
    ectdgen::PdfDocument d;
    d.title = QString::fromLatin1(title);
    return ectdgen::BuildPdf(d);
}

// Lists what lies below the node, not the node itself, parents before their children and two
// spaces per level: "m1" at depth 0 gives "m1", a file in it gives "  letter.txt (0001)". The text
// is asked from the tree's display, so the sequence number in brackets is part of it.
QStringList Outline(TVirtualStringTree* tree, TVirtualNode* node, int depth = 0)
{
    QStringList out;
    for (const auto& c : node->Children) {
        out << QString(depth * 2, ' ') + tree->Display()->GetText(tree, c.get());
        out += Outline(tree, c.get(), depth + 1);
    }
    return out;
}

} // namespace

TEST_F(TreeCommandsTest, ANeeSFolderOpensInItsCumulativeViewWithItsTocMenu)
{
    const QString nees = data.filePath("nees");
    ASSERT_TRUE(WriteFile(nees + "/0000/ctd-toc.pdf", Pdf("CTD")));
    ASSERT_TRUE(WriteFile(nees + "/0000/m1/m1-toc.pdf", Pdf("M1 0000")));
    ASSERT_TRUE(WriteFile(nees + "/0001/m1/m1-toc.pdf", Pdf("M1 0001")));
    ASSERT_TRUE(WriteFile(nees + "/0001/m1/letter.txt", "letter"));
    auto w = window();
    w->OpenApplicationOrSequence(nees);
    ASSERT_EQ(FrmMain->ShownApplication()->BackboneInfoManager->BackboneType, btNeeSApp);
    TNavigationPane& nav = w->Navigation();
    EXPECT_TRUE(nav.IsPageShown(TNavigationPane::pgNeeS));
    EXPECT_FALSE(nav.IsPageVisible(TNavigationPane::pgTOC));
    EXPECT_FALSE(nav.IsPageVisible(TNavigationPane::pgFolders));
    TVirtualStringTree* tree = nav.NeeSTree();
    // A single root stands for the application. Below it one "m1" gathers the m1 folders of both
    // sequences: first the file of 0000, then the two of 0001. The number in brackets tells the
    // two "m1-toc.pdf" apart.
    ASSERT_EQ(tree->TopLevelCount(), 1);
    EXPECT_EQ(
        Outline(tree, tree->GetFirst()),
        (QStringList{"ctd-toc.pdf (0000)", "m1", "  m1-toc.pdf (0000)", "  letter.txt (0001)", "  m1-toc.pdf (0001)"}));

    // The NeeS menu shows what the folder holds, and "M1 TOC" opens every M1 table of contents.
    EXPECT_TRUE(Named<QMenu>(*w, "NeeS1")->menuAction()->isVisible());
    // "OC1" answers to ctd-toc.pdf and "M11" to the m1-toc.pdf files. No table of contents for
    // module 2 was written, so "M21" stays hidden.
    EXPECT_TRUE(Named<QAction>(*w, "OC1")->isVisible());
    EXPECT_TRUE(Named<QAction>(*w, "M11")->isVisible());
    EXPECT_FALSE(Named<QAction>(*w, "M21")->isVisible());
    ASSERT_TRUE(Named<QAction>(*w, "M11")->isEnabled());
    Named<QAction>(*w, "M11")->trigger();
    // Two tabs, from the m1-toc.pdf of 0000 and that of 0001. The single ctd-toc.pdf then makes
    // three, and the letter opened further down makes four.
    EXPECT_EQ(w->Documents().Count(), 2);
    Named<QAction>(*w, "OC1")->trigger();
    EXPECT_EQ(w->Documents().Count(), 3);

    // Expand All and Collapse All of the tool bar on the focused root.
    tree->SetFocusedNode(tree->GetFirst());
    // Child 1 of the root, after ctd-toc.pdf, as the outline above shows. The pointer is used
    // until the end of the test, so expanding and collapsing must keep the node.
    TVirtualNode* m1 = tree->GetFirst()->Children[1].get();
    // Closed first, so that the expanded state checked after the click comes from the button.
    tree->SetExpanded(tree->GetFirst(), false);
    auto* expand = w->findChild<QToolButton*>("btnOpenNode");
    auto* collapse = w->findChild<QToolButton*>("btnCloseNode");
    ASSERT_TRUE(expand->isEnabled());
    QTest::mouseClick(expand, Qt::LeftButton);
    EXPECT_TRUE(tree->IsExpanded(tree->GetFirst()));
    EXPECT_TRUE(tree->IsExpanded(m1));
    QTest::mouseClick(collapse, Qt::LeftButton);
    EXPECT_FALSE(tree->IsExpanded(tree->GetFirst()));
    EXPECT_FALSE(tree->IsExpanded(m1));

    // The popup of a text file: open it there.
    tree->SetExpanded(tree->GetFirst(), true);
    tree->SetExpanded(m1, true);
    // By the outline, child 0 of m1 is the PDF of 0000 and child 1 is letter.txt.
    tree->SetFocusedNode(m1->Children[1].get());
    TTreeCommands* commands = Named<TTreeCommands>(*w, "TreeCommands");
    emit commands->pmNeESCV->aboutToShow();
    EXPECT_TRUE(commands->NeeSItem(fpOpen)->isVisible());
    EXPECT_FALSE(commands->NeeSItem(fpOpenInNewWindow)->isVisible());
    EXPECT_FALSE(commands->NeeSItem(fpExpandAll)->isVisible());
    commands->NeeSItem(fpOpen)->trigger();
    EXPECT_EQ(w->Documents().Count(), 4);

    // "Leafs reference the same file" is not offered here (a hidden action is also disabled); its
    // command answers for the focused NeeS file: no leaf of a NeeS folder names it.
    EXPECT_FALSE(commands->NeeSItem(fpLeafsReferenceSameFile)->isVisible());
    messages.clear();
    // Emits the signal itself, so the command runs whatever state the item is in.
    emit commands->NeeSItem(fpLeafsReferenceSameFile)->triggered(false);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], LangText("msg.no.reference.same.file", "No other leaf references the same file."));
}

// Files of the same name in different folders of a NeeS application, opened through the tree's
// popup, show the folders that tell them apart; a name on one tab only keeps its bare caption.
TEST_F(TreeCommandsTest, NeeSTabsOfTheSameFileNameNameTheirFolder)
{
    const QString nees = data.filePath("nees");
    // The path is relative to the NeeS folder; the caption is the one expected once all six files
    // are open.
    struct File {
        const char* path;
        const char* caption;
    };
    // The order matters: the files are opened in this order, so tab i shows files[i], and the
    // closing steps count on it. One folder separates the two "a.pdf", 0000 against 0001. For
    // "c.txt" the last folder is m1 twice, so two folders are shown for all three. "b.txt" has no
    // namesake and stays bare.
    const File files[] = {
        {"0000/a.pdf", "a.pdf (0000)"},       {"0001/a.pdf", "a.pdf (0001)"},
        {"0000/m1/c.txt", "c.txt (0000/m1)"}, {"0001/m1/c.txt", "c.txt (0001/m1)"},
        {"0001/m2/c.txt", "c.txt (0001/m2)"}, {"0001/b.txt", "b.txt"},
    };
    for (const File& f : files)
        ASSERT_TRUE(
            WriteFile(nees + "/" + f.path, QString(f.path).endsWith(".pdf") ? Pdf(f.path) : QByteArray(f.path)));
    // What makes the folder a NeeS application: the tables of contents of its first sequence.
    ASSERT_TRUE(WriteFile(nees + "/0000/ctd-toc.pdf", Pdf("CTD")));
    ASSERT_TRUE(WriteFile(nees + "/0000/m1/m1-toc.pdf", Pdf("M1")));
    auto w = window();
    w->OpenApplicationOrSequence(nees);
    ASSERT_EQ(FrmMain->ShownApplication()->BackboneInfoManager->BackboneType, btNeeSApp);
    TVirtualStringTree* tree = w->Navigation().NeeSTree();
    TTreeCommands* commands = Named<TTreeCommands>(*w, "TreeCommands");
    // Finds a file's node by its full path, both sides cleaned so that separators written
    // differently still match. Folders are opened on the way, and what an opening adds is met in a
    // later round at the latest. Six rounds are more than enough for root, module folder and file;
    // null means not found.
    auto fileNode = [&](const QString& path) {
        TVirtualNode* found = nullptr;
        for (int round = 0; round < 6 && !found; ++round)
            tree->Walk(nullptr, [&](TVirtualNode* n) {
                if (!found && n->Data.NodeType == ntPhysicsFile && n->Data.PhysicsFileInfo
                    && QDir::cleanPath(n->Data.PhysicsFileInfo->LongFileName) == QDir::cleanPath(path))
                    found = n;
                if (n->ChildCount() > 0) tree->SetExpanded(n, true);
            });
        return found;
    };
    auto* tabs = w->findChild<QTabWidget*>("pcContent");
    ASSERT_NE(tabs, nullptr);
    auto captions = [&] {
        QStringList out;
        for (int i = 0; i < tabs->count(); ++i) out << tabs->tabText(i);
        return out;
    };
    QStringList expected;
    for (const File& f : files) {
        TVirtualNode* n = fileNode(nees + "/" + f.path);
        ASSERT_NE(n, nullptr) << f.path;
        tree->SetFocusedNode(n);
        emit commands->pmNeESCV->aboutToShow();
        ASSERT_TRUE(commands->NeeSItem(fpOpen)->isVisible()) << f.path;
        commands->NeeSItem(fpOpen)->trigger();
        expected << f.caption;
    }
    // Compared only after the last open, because captions of earlier tabs change as namesakes
    // join: "a.pdf" stands alone at first and needs its folder once the second one opens.
    EXPECT_EQ(captions(), expected);
    // The hint of each tab names the whole path of its file.
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_TRUE(w->Documents().GetTabHint(i).contains(QDir::cleanPath(nees + "/" + files[i].path)))
            << w->Documents().GetTabHint(i).toStdString();

    // Closing the first "a.pdf" by its tab's close image leaves the other alone with its bare name; the "c.txt" tabs still
    // need their folders.
    w->Documents().pcContentTabImageClick(0);
    // The tabs have moved up by one, so index 1, closed next, is the "c.txt" of 0000/m1.
    EXPECT_EQ(captions(), (QStringList{"a.pdf", "c.txt (0000/m1)", "c.txt (0001/m1)", "c.txt (0001/m2)", "b.txt"}));
    // Without the "c.txt" of 0000, the last folder tells the other two apart.
    w->Documents().pcContentTabImageClick(1);
    EXPECT_EQ(captions(), (QStringList{"a.pdf", "c.txt (m1)", "c.txt (m2)", "b.txt"}));
}

// Here a single sequence folder is opened rather than a folder of sequences, which gives the type
// btNeeSSubm instead of btNeeSApp.
TEST_F(TreeCommandsTest, ANeeSSequenceWithoutTocPdfsHasNoNeeSMenu)
{
    const QString nees = data.filePath("subm0002");
    ASSERT_TRUE(WriteFile(nees + "/m2/summary.txt", "s"));
    ASSERT_TRUE(WriteFile(nees + "/readme.txt", "r"));
    auto w = window();
    w->OpenApplicationOrSequence(nees);
    ASSERT_EQ(FrmMain->ShownApplication()->BackboneInfoManager->BackboneType, btNeeSSubm);
    TVirtualStringTree* tree = w->Navigation().NeeSTree();
    ASSERT_EQ(tree->TopLevelCount(), 1);
    // The number 0002 appears nowhere but in the folder's name "subm0002", so it must have been
    // read from there.
    EXPECT_EQ(Outline(tree, tree->GetFirst()), (QStringList{"m2", "  summary.txt (0002)", "readme.txt (0002)"}));
    EXPECT_FALSE(Named<QMenu>(*w, "NeeS1")->menuAction()->isVisible());
    for (QAction* a : {Named<QAction>(*w, "OC1"), Named<QAction>(*w, "M11"), Named<QAction>(*w, "M21"),
                       Named<QAction>(*w, "M31"), Named<QAction>(*w, "M41"), Named<QAction>(*w, "M51")})
        EXPECT_FALSE(a->isVisible());
    // Opening the folder brings up no document by itself.
    EXPECT_EQ(w->Documents().Count(), 0);
}

TEST_F(TreeCommandsTest, TheFolderPageShowsTheOpenFolderWithoutFollowingALinkLoop)
{
    const QString folder = writeApplication();
    // The link inside 0000 points back to the application folder. Followed, it would give
    // app/0000/loop/0000/loop and so on without end.
    ASSERT_TRUE(QFile::link(folder, folder + "/0000/loop"));
    ASSERT_TRUE(WriteFile(folder + "/notes.txt", "notes"));
    auto w = window();
    w->OpenApplicationOrSequence(folder);
    TNavigationPane& nav = w->Navigation();
    Named(*w, "FolderView1")->trigger();
    ASSERT_TRUE(nav.IsPageShown(TNavigationPane::pgFolders));
    TVirtualStringTree* tree = nav.FolderTree();
    ASSERT_EQ(tree->TopLevelCount(), 1);
    TVirtualNode* top = tree->GetFirst();
    EXPECT_EQ(tree->Display()->GetText(tree, top), "app");
    // Expand All works from the focused node, so this focus is what makes the next click cover the
    // whole folder.
    EXPECT_EQ(tree->FocusedNode(), top);
    QTest::mouseClick(w->findChild<QToolButton*>("btnOpenNode"), Qt::LeftButton);
    QStringList names;
    tree->Walk(nullptr, [&](TVirtualNode* n) { names << tree->Display()->GetText(tree, n); });
    EXPECT_FALSE(names.contains("loop"));
    EXPECT_TRUE(names.contains("0000"));
    TVirtualNode* notes = top->LastChild();
    ASSERT_EQ(tree->Display()->GetText(tree, notes), "notes.txt");
    // The first sequence folder was opened by the click, so the absent "loop" does not come from a
    // folder left unread.
    EXPECT_TRUE(tree->IsExpanded(top->FirstChild()));

    // The popup of a folder offers expanding, of a file opening; a double click opens it.
    tree->SetFocusedNode(top);
    emit Named<TTreeCommands>(*w, "TreeCommands")->pmFV->aboutToShow();
    EXPECT_TRUE(Named<TTreeCommands>(*w, "TreeCommands")->FolderItem(fpExpandAll)->isVisible());
    EXPECT_FALSE(Named<TTreeCommands>(*w, "TreeCommands")->FolderItem(fpOpen)->isVisible());
    tree->SetFocusedNode(notes);
    emit Named<TTreeCommands>(*w, "TreeCommands")->pmFV->aboutToShow();
    EXPECT_TRUE(Named<TTreeCommands>(*w, "TreeCommands")->FolderItem(fpOpen)->isVisible());
    // The row has to be scrolled into view before its rectangle is taken; otherwise the clicks
    // could fall outside the viewport.
    tree->scrollTo(tree->ViewIndexOf(notes));
    const QRect r = tree->visualRect(tree->ViewIndexOf(notes));
    // A long row can be wider than the viewport, and its middle would then be out of reach, so the
    // point goes no further right than half the viewport.
    const QPoint at(std::min(r.center().x(), tree->viewport()->width() / 2), r.center().y());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(w->Documents().Count(), 1);

    // Back on the table of contents by the View menu.
    Named(*w, "TOC1")->trigger();
    EXPECT_TRUE(nav.IsPageShown(TNavigationPane::pgTOC));
}

TEST_F(TreeCommandsTest, ExpandAllOnASectionOpensEverythingBelowIt)
{
    const QString folder = writeApplication();
    auto w = window();
    w->OpenApplicationOrSequence(folder);
    TVirtualStringTree* toc = w->Navigation().TocTree();
    TVirtualNode* leaf = LeafNode(toc, "a-qos");
    ASSERT_NE(leaf, nullptr);
    // The top section above the leaf.
    TVirtualNode* section = leaf->Parent;
    while (section->Parent && section->Parent->Data.NodeType == ntSection) section = section->Parent;
    // The climb stops below the first parent that is not a section. For "a-qos" it passes from
    // section 2.3 to module 2, so the leaf's parent lies below the section tested, and checking
    // both shows that the command goes deeper than one level.
    ASSERT_EQ(section->Data.NodeType, ntSection);
    // LeafNode() opened the path to the leaf, so the branch is closed again before the command is
    // tried.
    FullCollapseForTest(toc, section);
    ASSERT_FALSE(toc->IsExpanded(leaf->Parent));
    toc->SetFocusedNode(section);
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    QAction* expand = Named(*w, "ExpandAll2");
    ASSERT_TRUE(expand->isVisible());
    ASSERT_TRUE(expand->isEnabled());
    expand->trigger();
    EXPECT_TRUE(toc->IsExpanded(section));
    EXPECT_TRUE(toc->IsExpanded(leaf->Parent));
    // The tool bar's Collapse All closes it all again.
    auto* collapse = w->findChild<QToolButton*>("btnCloseNode");
    ASSERT_TRUE(collapse->isEnabled());
    // The section still has the focus, and the tool bar button acts on it.
    QTest::mouseClick(collapse, Qt::LeftButton);
    EXPECT_FALSE(toc->IsExpanded(section));
    EXPECT_FALSE(toc->IsExpanded(leaf->Parent));

    // A leaf offers no expanding, and Open opens it.
    toc->SetExpanded(section, true);
    toc->SetExpanded(leaf->Parent, true);
    toc->SetFocusedNode(leaf);
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    // The same action as before, now set anew for the focused leaf by the signal above.
    EXPECT_FALSE(expand->isVisible());
    QAction* open = Named(*w, "Open1");
    ASSERT_TRUE(open->isVisible());
    ASSERT_TRUE(open->isEnabled());
    open->trigger();
    EXPECT_EQ(w->Documents().Count(), 1);
}

// A review toggle pressed fills every sequence of the sequence tree (the review list covers their
// contents): each from files the loaders made ready ahead (their leaves thinned), and each leaf
// row still has its title, taken from the reading's record.
TEST_F(TreeCommandsTest, AReviewToggleFillsTheSequencesFromFilesMadeReadyAhead)
{
    constexpr int kSequences = 5;
    const QString folder = data.filePath("large");
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    ASSERT_TRUE(
        ectdgen::WriteApplication(ectdgen::LargeApplication(kSequences, kSequences * 12, "us", "3.3"), folder, options)
            .ok);
    auto w = window();
    w->OpenApplicationOrSequence(folder);
    TNavigationPane& nav = w->Navigation();
    nav.ShowPage(TNavigationPane::pgSequences);
    TVirtualStringTree* tree = nav.SequenceTree();
    TVirtualNode* app = tree->GetFirst();
    ASSERT_NE(app, nullptr);
    ASSERT_EQ(app->ChildCount(), kSequences);
    // Before the toggle each sequence has just its loading child, so leaves found later were
    // filled in by the click.
    for (const auto& seq : app->Children) ASSERT_TRUE(HasLoadingChild(seq.get()));
    // The counters run on for the whole process, and other tests may have moved them, so only the
    // difference over the click counts.
    const int prepared = TSequenceFilesAhead::PreparedSoFar();
    const int thinned = TSequenceFilesAhead::ThinnedSoFar();
    nav.SetReviewTogglesVisible(true);
    QToolButton* notes = nav.ReviewToggle(2);
    ASSERT_NE(notes, nullptr);
    notes->click();
    ASSERT_TRUE(notes->isChecked());
    // Five sequences, five files made ready: none was skipped and none prepared twice. The check
    // follows the click without waiting, so the filling must be finished when click() returns.
    EXPECT_EQ(TSequenceFilesAhead::PreparedSoFar() - prepared, kSequences);
    EXPECT_EQ(TSequenceFilesAhead::ThinnedSoFar() - thinned, kSequences);
    int leaves = 0;
    for (const auto& seq : app->Children) {
        EXPECT_FALSE(HasLoadingChild(seq.get()));
        tree->Walk(seq.get(), [&](TVirtualNode* n) {
            if (n->Data.NodeType != ntLeaf || !n->Data.LeafInfo) return;
            ++leaves;
            EXPECT_FALSE(n->Data.LeafInfo->title.trimmed().isEmpty()) << n->Data.LeafInfo->ID.toStdString();
        });
    }
    // Keeps the title check from passing on empty sequences: with five sequences at least 50 leaf
    // rows must have been visited.
    EXPECT_GE(leaves, kSequences * 10);
    notes->click();
    EXPECT_FALSE(notes->isChecked());
}

// View > "Sequential Display": ticked after an open, a click keeps the tick; on a sequence tree
// whose sequences stand nested, repeated or out of order, a click from the unticked state lays
// them out flat, in order, each once, and ticks the popup's item as well.
TEST_F(TreeCommandsTest, SequentialDisplayLaysTheSequenceTreeOutFlat)
{
    auto w = window();
    w->OpenApplicationOrSequence(writeApplication());
    TNavigationPane& nav = w->Navigation();
    nav.ShowPage(TNavigationPane::pgSequences);
    TVirtualStringTree* sequences = nav.SequenceTree();
    TVirtualNode* appNode = sequences->GetFirst();
    ASSERT_NE(appNode, nullptr);
    // Looks at the direct children of the application's node only, and reads them anew at each
    // call. A sequence nested deeper does not appear in it and is counted separately at the end.
    auto sequenceOrder = [&] {
        QStringList out;
        for (const auto& c : appNode->Children)
            if (c->Data.NodeType == ntSubmission && c->Data.SubmInfo) out << c->Data.SubmInfo->SequenceNumber;
        return out;
    };
    ASSERT_EQ(sequenceOrder(), (QStringList{"0000", "0001"}));
    ASSERT_TRUE(Named<QAction>(*w, "SequentialDisplay1")->isChecked());
    Named<QAction>(*w, "SequentialDisplay1")->trigger();
    EXPECT_TRUE(Named<QAction>(*w, "SequentialDisplay1")->isChecked()) << "a click on the ticked item keeps its tick";
    EXPECT_EQ(sequenceOrder(), (QStringList{"0000", "0001"}));

    // The sequences as another layout leaves them: "0000" once more at the end, and once nested
    // below "0001".
    TSubmissionInfo* first = appNode->Children[0]->Data.SubmInfo;
    // The extra nodes point to the record of "0000" that its first node already uses; no second
    // sequence is made, just more rows for the same one.
    TVirtualNode* again = sequences->AddChild(appNode);
    again->Data.NodeType = ntSubmission;
    again->Data.SubmInfo = first;
    TVirtualNode* nested = sequences->AddChild(appNode->Children[1].get());
    nested->Data.NodeType = ntSubmission;
    nested->Data.SubmInfo = first;
    // Confirms the disorder before the command runs: the repeated "0000" is listed, while the
    // nested one is not, as it is no direct child.
    ASSERT_EQ(sequenceOrder(), (QStringList{"0000", "0001", "0000"}));
    // setChecked() emits toggled() but not triggered(), so the click itself is still to come on
    // the next line.
    Named<QAction>(*w, "SequentialDisplay1")->setChecked(false);
    Named<QAction>(*w, "SequentialDisplay1")->trigger();
    EXPECT_TRUE(Named<QAction>(*w, "SequentialDisplay1")->isChecked());
    EXPECT_TRUE(Named<QAction>(*w, "SequentialDisplay2")->isChecked());
    // "appNode" was taken before the new layout and is read again here, so laying out the
    // sequences must keep the application's node and replace only what is below it.
    EXPECT_EQ(sequenceOrder(), (QStringList{"0000", "0001"}));
    int nestedSequences = 0;
    // Counts sequences standing anywhere but directly below the application, which would catch the
    // "0000" put under "0001" if it had survived.
    sequences->Walk(nullptr, [&](TVirtualNode* n) {
        if (n->Data.NodeType == ntSubmission && n->Parent != appNode) ++nestedSequences;
    });
    EXPECT_EQ(nestedSequences, 0);
}
