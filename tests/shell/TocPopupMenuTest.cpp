// The table-of-contents popup as the user opens it (a right click on a node of the table of
// contents or of the sequences), for each node kind: every item shows as the popup's table says,
// also the items whose command another controller made; "&Tracking Table" and "&Copy Link" do
// their work from the popup; the bookmarks pane's "Clear" button and the locating of an opened
// bookmark in the table of contents.

#include "EctdGenerator.h"
#include "documents/DocumentTabs.h"
#include "foundation/LangModule.h"
#include "foundation/OfflineWorkspace.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "foundation/widgets/uOpenSubmErrorInfo.h"
#include "parsing/ParseModule.h"
#include "exports/ReportList.h"
#include "reports/ReportsController.h"
#include "search/SearchController.h"
#include "shell/BookmarksPane.h"
#include "shell/DocumentInfo.h"
#include "shell/TreeCommands.h"
#include "shell/UMain.h"
#include "shell/WindowLookup.h"
#include "trees/NavigationPane.h"
#include "trees/TreeImages.h"
#include "trees/VirtualTree.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

using testsupport::ScopedEnv;

namespace {

using Names = std::set<std::string>;

// The items of the menu that the popup's table decides on, by their object names (the eight
// whose command another controller made among them).
const Names kTableItems = {"Open1",
                           "OpenInNewWindow1",
                           "OpeninDefaultPDFReader1",
                           "OpeninIEBrowser1",
                           "LocateinWindowsExplorer1",
                           "CopyLink1",
                           "LeafListreferrencedthesamefile1",
                           "ViewRevisions1",
                           "Properties1",
                           "OpenCoverLetter1",
                           "OpenApplicationForm1",
                           "ActivityView1",
                           "TrackingTable2",
                           "Viewthissectiononly1",
                           "SwitchViewType",
                           "HierarchicalDisplay2",
                           "SequentialDisplay2",
                           "ExpandAll2",
                           "CollapseAll2",
                           "miAddToPrint",
                           "AddToOfflineWorkspace1",
                           "miAddToMyDocumentList",
                           "ValidateV1",
                           "ExporttoWordDocument1",
                           "mniSaveSection",
                           "mniExportCurrentView",
                           "miNotes",
                           "miTasks",
                           "miSetReviewStatus",
                           "miSetReviewStatusLeaf",
                           "SetRegulatoryStatus1"};

// A snapshot taken while the menu is open, so it can still be compared after the menu has closed.
// Both sets hold only names from kTableItems, and a name in disabled is always in shown too.
struct Popup {
    Names shown;
    Names disabled; // shown and disabled
};

class TocPopupMenuTest : public testsupport::MainWindowFixture {
protected:
    // The region is both the generator's region and the folder name below data. The version
    // follows from it: "eu" is written as 3.0.1, any other region as 3.3. A failed write is
    // recorded but does not stop the test, and the window is opened all the same.
    std::unique_ptr<TFrmMain> open(const QString& region)
    {
        const QString folder = data.filePath(region);
        EXPECT_TRUE(
            ectdgen::WriteApplication(ectdgen::SmallApplication(region, region == "eu" ? "3.0.1" : "3.3"), folder).ok);
        return openWindow(folder);
    }
};

// The first node the test accepts, the tree's lazily filled branches loaded as far as needed.
TVirtualNode* Find(TVirtualStringTree* tree, const std::function<bool(const TVirtualNode*)>& wanted)
{
    // Each round searches what is loaded, then opens what is still closed, so nodes that appear by
    // opening are looked at in the next round. The limit of 12 ends the loop even if some node
    // never reports itself as expanded.
    for (int round = 0; round < 12; ++round) {
        TVirtualNode* found = nullptr;
        std::vector<TVirtualNode*> closed;
        // The walk only collects the closed nodes. They are expanded after it has ended, so the
        // tree does not change under the walk.
        tree->Walk(nullptr, [&](TVirtualNode* n) {
            if (!found && wanted(n)) found = n;
            // Study nodes are left closed, so a leaf that appears only when a study is opened is
            // not found by this search.
            if (n->ChildCount() > 0 && !tree->IsExpanded(n) && n->Data.NodeType != ntSTFCompositeSection)
                closed.push_back(n);
        });
        // A hit ends the search before this round expands anything, so a node that is already
        // loaded is found without changing the tree.
        if (found) return found;
        // With nothing left to open, a further round would see the same nodes again.
        if (closed.empty()) return nullptr;
        for (TVirtualNode* n : closed) tree->SetExpanded(n, true);
    }
    return nullptr;
}

// If there are several nodes of the kind, the first in walk order is taken. For ntSubmission that
// is the first sequence of the tree.
TVirtualNode* OfKind(TVirtualStringTree* tree, TNodeType kind)
{
    return Find(tree, [kind](const TVirtualNode* n) { return n->Data.NodeType == kind; });
}

// The node type and the LeafInfo pointer are tested before the ID is read, because the walk passes
// nodes of other kinds as well. A missing ID gives null, which the callers assert on.
TVirtualNode* Leaf(TVirtualStringTree* tree, const QString& id)
{
    return Find(tree, [&id](const TVirtualNode* n) {
        return n->Data.NodeType == ntLeaf && n->Data.LeafInfo && n->Data.LeafInfo->ID == id;
    });
}

// Matches by the tag name of the section, not by the text shown in the tree, so the search does
// not depend on the display language.
TVirtualNode* Section(TVirtualStringTree* tree, const QString& tag)
{
    return Find(tree, [&tag](const TVirtualNode* n) {
        return n->Data.NodeType == ntSection && n->Data.SectionInfo && n->Data.SectionInfo->TagName == tag;
    });
}

// A right click on the node: the menu pops up; what it shows is read and it is closed again.
Popup RightClick(TFrmMain& w, TVirtualStringTree* tree, TVirtualNode* node)
{
    // A node below a closed branch has no row on screen and so no place to click. All its parents
    // are opened first, up to but not including the root node.
    for (TVirtualNode* p = node->Parent; p && p != tree->RootNode(); p = p->Parent) tree->SetExpanded(p, true);
    // The event sent below comes without the mouse press that precedes it for a real user, so the
    // focus is moved to the node by hand. The commands triggered later from the menu work on this
    // node.
    tree->SetFocusedNode(node);
    const QModelIndex index = tree->ViewIndexOf(node);
    // Scrolling has to come before visualRect(), which gives viewport coordinates: they change
    // with the scroll position, and the centre of a row scrolled out of view would lie outside the
    // viewport.
    tree->scrollTo(index);
    const QPoint at = tree->visualRect(index).center();
    // The event carries the same point twice, relative to the viewport and on the screen. It goes
    // to the viewport, since that is the widget under the mouse in a Qt item view.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    // sendEvent() returns only after the handlers have run, so the menu must be open and its items
    // up to date on the next lines. A menu that ran its own blocking loop would not let the test
    // get that far.
    QApplication::sendEvent(tree->viewport(), &event);
    Popup out;
    EXPECT_TRUE(Named<QMenu>(w, "pmVSTeCTD")->isVisible());
    for (QAction* a : Named<QMenu>(w, "pmVSTeCTD")->actions()) {
        const std::string name = a->objectName().toStdString();
        // Menu items outside kTableItems are skipped, separators among them. An item added to the
        // menu is therefore checked only once its name is in that set too.
        if (!kTableItems.count(name) || !a->isVisible()) continue;
        out.shown.insert(name);
        if (!a->isEnabled()) out.disabled.insert(name);
    }
    // The menu is closed so that the next right click starts from a closed one. Its actions live
    // on, which lets a test trigger them through Item() afterwards.
    Named<QMenu>(w, "pmVSTeCTD")->hide();
    return out;
}

// Looks only at the menu's direct actions, not into submenus. An unknown name is reported as a
// failure with that name and gives null, so a caller that uses the result more than once should
// assert on it first.
QAction* Item(TFrmMain& w, const char* name)
{
    for (QAction* a : Named<QMenu>(w, "pmVSTeCTD")->actions())
        if (a->objectName() == QLatin1String(name)) return a;
    ADD_FAILURE() << name;
    return nullptr;
}

// Used for failure messages only. The set is sorted, so {"Open1", "CopyLink1"} gives "CopyLink1
// Open1 " whatever the order of insertion.
std::string Join(const Names& names)
{
    std::string out;
    for (const auto& n : names) out += n + " ";
    return out;
}

} // namespace

TEST_F(TocPopupMenuTest, EachNodeKindShowsTheTableItemsAlsoThoseOfOtherControllers)
{
    auto w = open("us");
    TNavigationPane& nav = w->Navigation();
    TVirtualStringTree* toc = nav.TocTree();
    TVirtualStringTree* sequences = nav.SequenceTree();
    ASSERT_GT(toc->TopLevelCount(), 0);

    // The node is given as a function because it can be looked up only when the window is open,
    // the right page is in front and the tree has been chosen. The two sets are complete
    // expectations: an item too many fails just as a missing one does.
    struct Case {
        const char* what;
        bool sequencePage;
        std::function<TVirtualNode*(TVirtualStringTree*)> node;
        Names shown;
        Names disabled;
    };
    // An item listed as shown but not as disabled must be enabled. For the application node this
    // means that Properties1, ValidateV1 and ExporttoWordDocument1 can be chosen, while
    // miAddToPrint and AddToOfflineWorkspace1 are visible but greyed.
    const std::vector<Case> cases = {
        {"application",
         false,
         [](TVirtualStringTree* t) { return t->GetFirst(); },
         {"Properties1", "miAddToPrint", "AddToOfflineWorkspace1", "ValidateV1", "ExporttoWordDocument1"},
         {"miAddToPrint", "AddToOfflineWorkspace1"}},
        {"current view",
         false,
         [](TVirtualStringTree* t) { return OfKind(t, ntCurrent); },
         {"Properties1", "miAddToPrint", "AddToOfflineWorkspace1", "ValidateV1", "ExporttoWordDocument1",
          "mniExportCurrentView", "SwitchViewType"},
         {"Properties1"}},
        {"module section",
         false,
         [](TVirtualStringTree* t) { return Section(t, "m2-common-technical-document-summaries"); },
         {"Viewthissectiononly1", "ExpandAll2", "CollapseAll2", "Properties1", "miAddToPrint", "AddToOfflineWorkspace1",
          "ValidateV1", "ExporttoWordDocument1", "mniSaveSection"},
         {"Properties1"}},
        {"leaf",
         false,
         [](TVirtualStringTree* t) { return Leaf(t, "limits"); },
         {"Open1", "OpenInNewWindow1", "OpeninDefaultPDFReader1", "LocateinWindowsExplorer1", "CopyLink1",
          "LeafListreferrencedthesamefile1", "ViewRevisions1", "Properties1", "miAddToPrint", "AddToOfflineWorkspace1",
          "ValidateV1"},
         {"LeafListreferrencedthesamefile1"}},
        {"sequence",
         true,
         [](TVirtualStringTree* t) { return OfKind(t, ntSubmission); },
         {"Viewthissectiononly1", "ActivityView1", "OpenCoverLetter1", "OpenApplicationForm1", "Properties1",
          "miAddToPrint", "AddToOfflineWorkspace1", "ValidateV1", "ExporttoWordDocument1"},
         {}},
        {"module-1 section of a sequence",
         true,
         [](TVirtualStringTree* t) {
             return Find(t, [](const TVirtualNode* n) {
                 // The parent has to be the sequence itself, so that a deeper section whose tag
                 // also begins with "m1" is not taken. Parent is tested for null before its type
                 // is read.
                 return n->Data.NodeType == ntSection && n->Parent && n->Parent->Data.NodeType == ntSubmission
                     && n->Data.SectionInfo && n->Data.SectionInfo->TagName.startsWith("m1");
             });
         },
         {"Viewthissectiononly1", "ExpandAll2", "CollapseAll2", "Properties1", "OpenCoverLetter1",
          "OpenApplicationForm1", "miAddToPrint", "AddToOfflineWorkspace1", "ValidateV1", "ExporttoWordDocument1"},
         {}},
    };
    // All cases run in one window, so opened branches and the focus carry over from case to case.
    // The trace names the case in a failure message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The page comes to the front before the node is looked up and clicked, because a click
        // needs the tree to be on screen.
        nav.ShowPage(c.sequencePage ? TNavigationPane::pgSequences : TNavigationPane::pgTOC);
        TVirtualStringTree* tree = c.sequencePage ? sequences : toc;
        TVirtualNode* node = c.node(tree);
        // A node that is not found ends the whole test, not just this case, since RightClick()
        // reads the node's parent at once.
        ASSERT_NE(node, nullptr);
        const Popup p = RightClick(*w, tree, node);
        EXPECT_EQ(p.shown, c.shown) << "shown: " << Join(p.shown);
        EXPECT_EQ(p.disabled, c.disabled) << "disabled: " << Join(p.disabled);
    }
}

TEST_F(TocPopupMenuTest, TheAdoptedItemsRunTheirCommandsFromThePopup)
{
    auto w = open("us");
    TNavigationPane& nav = w->Navigation();
    // The cover letter of a sequence opens from its popup.
    nav.ShowPage(TNavigationPane::pgSequences);
    TVirtualStringTree* sequences = nav.SequenceTree();
    TVirtualNode* first = OfKind(sequences, ntSubmission);
    ASSERT_NE(first, nullptr);
    const Popup p = RightClick(*w, sequences, first);
    ASSERT_TRUE(p.shown.count("OpenCoverLetter1"));
    ASSERT_FALSE(p.disabled.count("OpenCoverLetter1"));
    // trigger() runs the command without a click on the item, so the two assertions before it
    // establish that a user would find the item shown and enabled.
    Item(*w, "OpenCoverLetter1")->trigger();
    // No document was open before, so the one entry has to be the cover letter and value(0) below
    // refers to it.
    ASSERT_EQ(w->Documents().Count(), 1);
    EXPECT_EQ(w->Documents().Entries().value(0)->LeafInfo->title, "Cover letter");

    // A sequence's regulatory activity is offered there and shows the activity page.
    ASSERT_TRUE(p.shown.count("ActivityView1"));
    // The visibility was read from the first snapshot, taken before the cover letter opened. The
    // menu is not popped up again in between.
    Item(*w, "ActivityView1")->trigger();
    EXPECT_TRUE(nav.IsPageShown(TNavigationPane::pgActivities));

    // The application node's "Add To Print Job" is shown but cannot be chosen.
    nav.ShowPage(TNavigationPane::pgTOC);
    // The previous step left the activities page in front, hence the return to the table of
    // contents before the next right click.
    TVirtualStringTree* toc = nav.TocTree();
    const Popup onApp = RightClick(*w, toc, toc->GetFirst());
    EXPECT_TRUE(onApp.disabled.count("miAddToPrint"));
}

TEST_F(TocPopupMenuTest, TrackingTableAndCopyLinkWorkFromThePopup)
{
    auto w = open("eu");
    TNavigationPane& nav = w->Navigation();
    TVirtualStringTree* toc = nav.TocTree();
    nav.ShowPage(TNavigationPane::pgTOC);

    // An EU application offers the tracking table instead of the chronology.
    QString shownWindow;
    // The hook stands in for the modal run of the dialog: it notes the object name and returns, so
    // trigger() below comes back instead of waiting for a user to close the window.
    Named<TReportsController>(*w, "ReportsController")->ShowModal = [&shownWindow](QDialog& window) {
        shownWindow = window.objectName();
    };
    const Popup onApp = RightClick(*w, toc, toc->GetFirst());
    ASSERT_TRUE(onApp.shown.count("TrackingTable2"));
    EXPECT_FALSE(onApp.shown.count("Properties1"));
    ASSERT_FALSE(onApp.disabled.count("TrackingTable2"));
    Item(*w, "TrackingTable2")->trigger();
    // The hook runs inside trigger(), so the name is already set here. If no dialog had been
    // opened it would still be empty and the comparison would fail.
    EXPECT_EQ(shownWindow, "FrmSubmissionMatrix");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // A leaf's link goes to the clipboard.
    TVirtualNode* leaf = Leaf(toc, "limits");
    ASSERT_NE(leaf, nullptr);
    // Text that an earlier test or another program left on the clipboard must not pass for the
    // copied link.
    QApplication::clipboard()->clear();
    const Popup onLeaf = RightClick(*w, toc, leaf);
    ASSERT_TRUE(onLeaf.shown.count("CopyLink1"));
    ASSERT_FALSE(onLeaf.disabled.count("CopyLink1"));
    Item(*w, "CopyLink1")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), leaf->Data.LeafInfo->url);
    // The equality above would also hold for two empty strings. This check rules that out.
    EXPECT_FALSE(leaf->Data.LeafInfo->url.isEmpty());

    // From the sequences page the same, for the leaf focused there.
    nav.ShowPage(TNavigationPane::pgSequences);
    TVirtualStringTree* sequences = nav.SequenceTree();
    // A different leaf from the one copied before: the clipboard is not cleared this time, so the
    // old link must be replaced for the check below to hold.
    TVirtualNode* qos = Leaf(sequences, "qos");
    ASSERT_NE(qos, nullptr);
    // The returned snapshot is not needed. The call is made to focus the leaf and to bring the
    // menu's items up to date for it.
    RightClick(*w, sequences, qos);
    Item(*w, "CopyLink1")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), qos->Data.LeafInfo->url);
}

TEST_F(TocPopupMenuTest, ClearEmptiesTheBookmarksAfterTheUsersOkOnly)
{
    auto w = open("us");
    TBookmarksPane* pane = Named<TTreeCommands>(*w, "TreeCommands")->Bookmarks();
    TVirtualStringTree* toc = w->Navigation().TocTree();
    for (const char* id : {"qos", "limits"}) {
        TVirtualNode* leaf = Leaf(toc, id);
        ASSERT_NE(leaf, nullptr);
        // The bookmark is added by a direct call with the node's own item data, so this test does
        // not depend on the popup.
        Named<TDocumentInfo>(*w, "DocumentInfo")->AddToOfflineList(&leaf->Data);
    }
    ASSERT_EQ(Named<QTreeWidget>(*w, "lvOfflineList")->topLevelItemCount(), 2);
    // The command brings the bookmarks page, index 1, to the front. The same "Clear" button serves
    // the search results on page 0, so which list it empties depends on the page in front.
    Named<QAction>(*w, "OfflineWorkspace1")->trigger();
    ASSERT_EQ(Named<QTabWidget>(*w, "pcBottom")->currentIndex(), 1);
    QToolButton* clear = w->findChild<QToolButton*>("sbtnClearAllResults");
    ASSERT_NE(clear, nullptr);
    // The button found by name in the whole window and the pane's member must be one object, so
    // that the clicks below reach the button the pane handles.
    ASSERT_EQ(clear, pane->sbtnClearAllResults);
    ASSERT_TRUE(clear->isVisible());

    // Cancel keeps them.
    answer = mrCancel;
    QTest::mouseClick(clear, Qt::LeftButton);
    // One click asks exactly one question. It is answered with the value of answer set before the
    // click, and its text is collected in messages.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], text("msg.mainunit.confirm.clear.mybriefcase"));
    EXPECT_EQ(Named<QTreeWidget>(*w, "lvOfflineList")->topLevelItemCount(), 2);
    // The file is read again from disk, since an intact list alone would not prove that the stored
    // bookmarks survived the cancelled question.
    EXPECT_EQ(LoadOfflineNodeInfos(TDocumentInfo::OfflineInfoFileName(FrmMain->ShownDocument().get())).size(), 2u);

    // OK empties the list and the file.
    answer = mrOk;
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(Named<QTreeWidget>(*w, "lvOfflineList")->topLevelItemCount(), 0);
    EXPECT_TRUE(LoadOfflineNodeInfos(TDocumentInfo::OfflineInfoFileName(FrmMain->ShownDocument().get())).empty());

    // An empty list asks nothing.
    messages.clear();
    // messages was cleared just before, as it still held the questions of the two earlier clicks.
    // Any entry found now must come from this one.
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(TocPopupMenuTest, ClearOnTheSearchPageEmptiesTheResultsAfterTheUsersOk)
{
    auto w = open("us");
    TSearchController* search = w->Search();
    // Brings the results page, index 0, to the front, which makes the shared button act on the
    // search results.
    search->SearchResult1Click();
    ASSERT_EQ(Named<QTabWidget>(*w, "pcBottom")->currentIndex(), 0);
    TReportRow row;
    row.Caption = QStringLiteral("hit");
    // The rows go straight into the list's model and no search is run. Adding the same row twice
    // gives a count of 2, which must stay after Cancel and drop to 0 after OK.
    search->lvSearchResult->ReportModel()->AddRow(row);
    search->lvSearchResult->ReportModel()->AddRow(row);
    QToolButton* clear = w->findChild<QToolButton*>("sbtnClearAllResults");
    ASSERT_NE(clear, nullptr);
    answer = mrCancel;
    QTest::mouseClick(clear, Qt::LeftButton);
    // value(0) gives an empty string when no question was asked, so the comparison fails in that
    // case instead of reading past the end.
    ASSERT_EQ(messages.value(0), text("msg.mainunit.confirm.clear.searchresult"));
    EXPECT_EQ(search->lvSearchResult->ReportModel()->rowCount(), 2);
    answer = mrOk;
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(search->lvSearchResult->ReportModel()->rowCount(), 0);
    // Clearing has to renew the tab's caption as well as remove the rows.
    EXPECT_EQ(Named<QTabWidget>(*w, "pcBottom")->tabText(0), search->ResultsCaption(false));
}

TEST_F(TocPopupMenuTest, OpeningABookmarkShowsItsItemInTheTableOfContents)
{
    auto w = open("us");
    TNavigationPane& nav = w->Navigation();
    TVirtualStringTree* toc = nav.TocTree();
    TVirtualNode* limits = Leaf(toc, "limits");
    ASSERT_NE(limits, nullptr);
    Named<TDocumentInfo>(*w, "DocumentInfo")->AddToOfflineList(&limits->Data);
    ASSERT_EQ(Named<QTreeWidget>(*w, "lvOfflineList")->topLevelItemCount(), 1);

    // The tree closed again and another page in front: opening the bookmark goes back to the
    // table of contents and focuses the leaf's node there.
    for (TVirtualNode* p = limits->Parent; p && p != toc->RootNode(); p = p->Parent) toc->SetExpanded(p, false);
    // The focus is moved away from the leaf's branch, so that finding it on the leaf at the end
    // can only be the work of the "Open" command.
    toc->SetFocusedNode(toc->GetFirst());
    nav.ShowPage(TNavigationPane::pgSequences);
    Named<QAction>(*w, "OfflineWorkspace1")->trigger();
    QTreeWidgetItem* row = Named<QTreeWidget>(*w, "lvOfflineList")->topLevelItem(0);
    // Current and selected are two separate states of a QTreeWidget row. Both are set, so the row
    // counts as chosen whichever of them the pane reads.
    Named<QTreeWidget>(*w, "lvOfflineList")->setCurrentItem(row);
    row->setSelected(true);
    TBookmarksPane* pane = Named<TTreeCommands>(*w, "TreeCommands")->Bookmarks();
    // The signal is sent by hand, without a popup on the screen, so that the items are set for the
    // chosen row before miOpen is looked at and triggered.
    emit pane->PMOffline->aboutToShow();
    ASSERT_TRUE(pane->miOpen->isEnabled());
    pane->miOpen->trigger();

    EXPECT_TRUE(nav.IsPageShown(TNavigationPane::pgTOC));
    TVirtualNode* focused = toc->FocusedNode();
    ASSERT_NE(focused, nullptr);
    ASSERT_EQ(focused->Data.NodeType, ntLeaf);
    EXPECT_EQ(focused->Data.LeafInfo->ID, "limits");
    // These are the branches the test closed above. The leaf can be seen only if each of them has
    // been opened again.
    for (TVirtualNode* p = focused->Parent; p && p != toc->RootNode(); p = p->Parent) EXPECT_TRUE(toc->IsExpanded(p));
    ASSERT_EQ(w->Documents().Count(), 1);
    PItemNodeInfo opened = w->Documents().Entries().value(0);
    EXPECT_EQ(opened->LeafInfo->ID, "limits");
    // Compared by pointer: the row recorded for the open document must be the very node that has
    // the focus, not an equal one from another tree.
    EXPECT_EQ(w->Documents().RowOf(opened).Node, focused);
    EXPECT_EQ(w->Documents().RowOf(opened).Tree, toc);
}

TEST_F(TocPopupMenuTest, ItemPicturesFollowTheNodeKind)
{
    auto w = open("us");
    TVirtualStringTree* toc = w->Navigation().TocTree();
    w->Navigation().ShowPage(TNavigationPane::pgTOC);
    // One action serves all node kinds and only its picture changes, so the pointer is fetched
    // once and read after each right click.
    QAction* properties = Item(*w, "Properties1");
    ASSERT_NE(properties, nullptr);
    // The application's chronology, then a document's properties, then the application again,
    // each with its menu picture.
    RightClick(*w, toc, toc->GetFirst());
    // Icons copied from one another have the same cache key, so equal keys mean that the action
    // carries the very icon MenuImage() hands out for this index.
    EXPECT_EQ(properties->icon().cacheKey(), MenuImage(0).cacheKey());
    TVirtualNode* leaf = Leaf(toc, "limits");
    ASSERT_NE(leaf, nullptr);
    RightClick(*w, toc, leaf);
    EXPECT_EQ(properties->icon().cacheKey(), MenuImage(23).cacheKey());
    TVirtualNode* section = Section(toc, "m2-common-technical-document-summaries");
    ASSERT_NE(section, nullptr);
    RightClick(*w, toc, section);
    EXPECT_EQ(Item(*w, "ExpandAll2")->icon().cacheKey(), MenuImage(18).cacheKey());
    // The menu pictures are the menu's own, not the tree pictures of the same index (18 is the
    // tree's picture of a deleted document).
    const auto picture = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
    // Here the drawn pixels are compared. Two icons loaded separately differ in their cache keys
    // even when they show the same picture, so different keys would prove nothing.
    EXPECT_NE(picture(Item(*w, "ExpandAll2")->icon()), picture(TreeImage(18)));
    for (const int index : {0, 18, 23, 46, 47}) {
        SCOPED_TRACE(index);
        // A null icon would draw an empty image, which also differs from the tree's picture.
        // Without this check the comparison below could pass with a missing menu picture.
        EXPECT_FALSE(MenuImage(index).isNull());
        EXPECT_NE(picture(MenuImage(index)), picture(TreeImage(index)));
    }
    RightClick(*w, toc, toc->GetFirst());
    EXPECT_EQ(properties->icon().cacheKey(), MenuImage(0).cacheKey());
}

// Two applications of the same number in two folders share the bookmarks file of that number:
// each shows, opens and removes only the bookmarks of its own folder.
TEST_F(TocPopupMenuTest, BookmarksOfAnotherFolderWithTheSameNumberStayApart)
{
    // Both folders end in "us" and receive the same generated application, so the number and the
    // file names agree and only the path before them tells the bookmarks apart.
    const QString first = data.filePath("first/us"), second = data.filePath("second/us");
    for (const QString& folder : {first, second})
        ASSERT_TRUE(ectdgen::WriteApplication(ectdgen::SmallApplication("us", "3.3"), folder).ok);
    auto w = startWindow();
    auto openFolder = [&](const QString& folder) {
        // The tabs of the previous folder are closed first, so that document counts taken after a
        // switch concern the new folder alone.
        w->Documents().CloseAllTabs1Click(nullptr);
        w->OpenApplicationOrSequence(folder);
        // The tree is handed back anew after each opening. Nodes found before the switch belong to
        // the previous application and are not used again.
        return w->Navigation().TocTree();
    };
    auto shownFiles = [&] {
        QStringList out;
        // Column 4 of a bookmark row holds the path of its file, which is what tells the two
        // folders apart.
        for (int i = 0; i < Named<QTreeWidget>(*w, "lvOfflineList")->topLevelItemCount(); ++i)
            out << Named<QTreeWidget>(*w, "lvOfflineList")->topLevelItem(i)->text(4);
        return out;
    };

    TVirtualStringTree* toc = openFolder(first);
    TVirtualNode* limits = Leaf(toc, "limits");
    ASSERT_NE(limits, nullptr);
    Named<TDocumentInfo>(*w, "DocumentInfo")->AddToOfflineList(&limits->Data);
    // The file name is kept because the test later reads this file while the other folder is
    // shown.
    const QString firstFile = TDocumentInfo::OfflineInfoFileName(FrmMain->ShownDocument().get());
    ASSERT_EQ(shownFiles().size(), 1);
    // The added slash makes the check stop at a folder boundary. Without it a neighbouring folder
    // such as "first/us2" would match as well.
    EXPECT_TRUE(shownFiles()[0].startsWith(first + "/")) << shownFiles()[0].toStdString();

    // The second folder: the same bookmarks file, none of the first folder's bookmarks shown.
    toc = openFolder(second);
    EXPECT_EQ(TDocumentInfo::OfflineInfoFileName(FrmMain->ShownDocument().get()), firstFile)
        << "the file stays where it always was";
    EXPECT_TRUE(shownFiles().isEmpty());
    TVirtualNode* qos = Leaf(toc, "qos");
    ASSERT_NE(qos, nullptr);
    Named<TDocumentInfo>(*w, "DocumentInfo")->AddToOfflineList(&qos->Data);
    ASSERT_EQ(shownFiles().size(), 1);
    EXPECT_TRUE(shownFiles()[0].startsWith(second + "/"));
    // One bookmark from each folder is stored, although the list shows just one. Adding in the
    // second folder must not overwrite the first folder's entry.
    EXPECT_EQ(LoadOfflineNodeInfos(firstFile).size(), 2u);

    // Opening the shown one opens this folder's document.
    Named<QTreeWidget>(*w, "lvOfflineList")->setCurrentItem(Named<QTreeWidget>(*w, "lvOfflineList")->topLevelItem(0));
    Named<QTreeWidget>(*w, "lvOfflineList")->topLevelItem(0)->setSelected(true);
    TBookmarksPane* pane = Named<TTreeCommands>(*w, "TreeCommands")->Bookmarks();
    pane->miOpen->trigger();
    ASSERT_EQ(w->Documents().Count(), 1);
    EXPECT_TRUE(w->Documents().Entries().value(0)->LeafInfo->url.startsWith(second + "/"));

    // "Remove All" after the user's OK removes this folder's bookmarks only.
    Named<QAction>(*w, "OfflineWorkspace1")->trigger();
    answer = mrOk;
    QTest::mouseClick(pane->sbtnClearAllResults, Qt::LeftButton);
    EXPECT_TRUE(shownFiles().isEmpty());
    const auto left = LoadOfflineNodeInfos(firstFile);
    // Of the two stored bookmarks one must be left, and the next line requires it to be the first
    // folder's. An empty list on the screen would not show this, as it filters by folder.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0]->LocalFileName.startsWith(first + "/"));

    // Back in the first folder its bookmark is shown again.
    openFolder(first);
    ASSERT_EQ(shownFiles().size(), 1);
    EXPECT_TRUE(shownFiles()[0].startsWith(first + "/"));
}
