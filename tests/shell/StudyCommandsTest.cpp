// The study page's commands from the main window: the popups of the outline and category trees
// over generated study tagging files of both versions (which items show, which are enabled, what
// a chosen item does), the revisions of a study document, the cross-references among the
// outline's documents, the "Parsing STF Error" window and the studies list that "Studies..."
// shows once the page is up.

#include "documents/DocumentTabs.h"
#include "foundation/LangModule.h"
#include "foundation/Timer.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "foundation/widgets/uOpenSubmErrorInfo.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "reports/ReportsController.h"
#include "reports/UStudyList.h"
#include "reports/uSTFFileNameList.h"
#include "shell/CrossReferenceController.h"
#include "shell/StudyCommands.h"
#include "shell/UMain.h"
#include "shell/WindowLookup.h"
#include "foundation/widgets/uLoading.h"
#include "shell/uSubmissionHistory.h"
#include "trees/NavigationPane.h"
#include "trees/TreeImages.h"
#include "trees/VirtualTree.h"
#include "trees/uReferrencedSF.h"

#include "EctdGenerator.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using testsupport::ScopedEnv;

namespace {

// Section paths are handed to the generator as leaf sections. Two of them lie in module 5 and one
// in module 4, and the tests that damage a study file count on that split: they look below
// "/0000/m4" and expect to hit the toxicity study alone.
const QString kControlled =
    QStringLiteral("m5-clinical-study-reports/m5-3-clinical-study-reports/m5-3-5-reports-of-efficacy-and-safety-studies"
                   "/m5-3-5-1-study-reports-of-controlled-clinical-studies-pertinent-to-the-claimed-indication");
const QString kUncontrolled =
    QStringLiteral("m5-clinical-study-reports/m5-3-clinical-study-reports/m5-3-5-reports-of-efficacy-and-safety-studies"
                   "/m5-3-5-2-study-reports-of-uncontrolled-clinical-studies");
const QString kToxicity =
    QStringLiteral("m4-nonclinical-study-reports/m4-2-study-reports/m4-2-3-toxicology/m4-2-3-1-single-dose-toxicity");

// Describes one leaf that carries a study. Document IDs are derived from the leaf ID and the
// position in `documents`, so "stfA" with two titles gives "stfA-0" and "stfA-1". Other places in
// the tests spell these IDs out, so reordering the titles of a study changes what they refer to.
ectdgen::LeafDescription studyFile(const QString& leafId, const QString& section, const QString& version,
                                   const QString& studyId, const QString& title, const QStringList& documents,
                                   const QStringList& files = {})
{
    ectdgen::LeafDescription l;
    l.id = leafId;
    l.section = section;
    ectdgen::StudyDescription st;
    st.dtdVersion = version;
    st.studyId = studyId;
    st.title = title;
    // Each generated study gets this one category, which gives the category tree a category node
    // and a detail node that the tests can focus.
    st.categories = {{QStringLiteral("species"), QStringLiteral("ich"), QStringLiteral("rat")}};
    for (int i = 0; i < documents.size(); ++i) {
        ectdgen::StudyDocument doc;
        doc.id = leafId + QLatin1Char('-') + QString::number(i);
        doc.title = documents[i];
        doc.fileTag = QStringLiteral("study-report-body");
        // `files` is matched to `documents` by index and may be shorter. A document past its end
        // keeps the generator's default file, as "Body B" does, whose study passes no list at all.
        if (i < files.size()) doc.file = files[i];
        st.documents << doc;
    }
    l.study = st;
    return l;
}

// EX-1 (file version 2.2) with "Body A" (replaced in 0001) and "Synopsis A"; ex-2 (1.0) with
// "Body B"; TOX-1 (2.2) in module 4 with "Body C", which names the file of "Synopsis A".
ectdgen::ApplicationDescription studyApp()
{
    ectdgen::ApplicationDescription app;
    app.region = QStringLiteral("eu");
    app.m1Version = QStringLiteral("3.0.1");
    app.applicationNumber = QStringLiteral("EMEA/H/C/001234");
    ectdgen::SequenceDescription s0;
    s0.number = QStringLiteral("0000");
    // The same path goes to "Synopsis A" and "Body C". The cross-reference test needs these two,
    // and no third document, to name it.
    const QString shared = QStringLiteral("m5/53-clin-stud-rep/shared-synopsis.pdf");
    s0.leaves = {studyFile("stfA", kControlled, "2.2", "EX-1", "Study A", {"Body A", "Synopsis A"}, {"", shared}),
                 studyFile("stfB", kUncontrolled, "1.0", "ex-2", "Study B", {"Body B"}),
                 studyFile("stfC", kToxicity, "2.2", "TOX-1", "Toxicity", {"Body C"}, {shared})};
    ectdgen::SequenceDescription s1;
    s1.number = QStringLiteral("0001");
    ectdgen::LeafDescription replace;
    replace.operation = ectdgen::Operation::Replace;
    // Must equal the ID that studyFile() derives for "Body A", the first document of "stfA". With
    // another ID nothing would replace that document, and the tests of its revisions and of the
    // replaced state would lose their subject.
    replace.modifiedId = QStringLiteral("stfA-0");
    replace.modifiedSequence = QStringLiteral("0000");
    replace.id = QStringLiteral("bodyA2");
    s1.leaves = {replace};
    app.sequences = {s0, s1};
    return app;
}

// The study tagging files below a folder.
QStringList studyFilesBelow(const QString& folder)
{
    QStringList files;
    // The filter takes each .xml file at any depth, not just study tagging files. Callers
    // therefore pass a folder expected to hold a single one and assert a count of 1 before they
    // damage it.
    QDirIterator it(folder, {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    return files;
}

// Runs the real main window over a generated application. open() writes the files, starts the
// window and swaps the modal display hooks for recorders, so a dialog lands in `errorWindows` or
// `studyLists` instead of blocking the test. The helpers then find nodes by kind, study ID or
// title, popup() brings a menu up to date for a node, and shown() reads the result. Tests have to
// call open() first, because the helpers dereference `w`.
class StudyCommandsTest : public testsupport::MainWindowFixture {
protected:
    std::unique_ptr<TFrmMain> w;
    // The windows the study commands showed modally, by kind.
    QStringList errorWindows; // the file list of each "Parsing STF Error" window
    QList<QStringList> studyLists; // the study IDs of each studies list

    void TearDown() override
    {
        // The window has to go before the base fixture is torn down. Left to the member's
        // destructor, it would outlive that step, as gtest destroys the fixture object after
        // TearDown() has run.
        w.reset();
        MainWindowFixture::TearDown();
    }
    // The order matters: the application is written, `edit` may damage the files on disk, the
    // window starts, the hooks are replaced, and the folder is opened last. So the program first
    // reads the files in their edited state, and no dialog raised while opening escapes the
    // recorders. The ASSERTs in here leave this helper on failure, not the calling test.
    void open(const ectdgen::ApplicationDescription& description, const std::function<void(const QString&)>& edit = {})
    {
        const QString folder = data.filePath(QStringLiteral("app"));
        const auto written = ectdgen::WriteApplication(description, folder);
        ASSERT_TRUE(written.ok) << written.error.toStdString();
        if (edit) edit(folder);
        w = startWindow();
        // The hook returns at once instead of running a modal loop. It notes the text of the STF
        // error window, and a dialog of another kind passes unrecorded.
        Named<TStudyCommands>(*w, "StudyCommands")->ShowModal = [this](QDialog& window) {
            if (auto* errors = qobject_cast<TFrmSTFFileNameList*>(&window))
                errorWindows << errors->mmSTFError->toPlainText();
        };
        // The study IDs are taken out as strings during the call, so the tests don't depend on the
        // window afterwards. One entry is added per list shown, which lets a test count the
        // showings too.
        Named<TReportsController>(*w, "ReportsController")->ShowModal = [this](QDialog& window) {
            if (auto* list = qobject_cast<TFrmStudyList*>(&window)) {
                QStringList ids;
                for (const auto& item : list->StudyList) ids << item->StudyID;
                studyLists << ids;
            }
        };
        w->OpenApplicationOrSequence(folder);
        ASSERT_GT(w->Navigation().TocTree()->TopLevelCount(), 0);
    }
    TVirtualStringTree* outline() const { return w->Navigation().StudyOutlineTree(); }
    TVirtualStringTree* category() const { return w->Navigation().StudyCategoryTree(); }

    // Returns the first match in walk order, or null. The visitor has no way to end the walk, so
    // the `!found` test keeps later matches from replacing the first and stops calling `match`
    // once there is one.
    static TVirtualNode* find(TVirtualStringTree* tree, const std::function<bool(const TVirtualNode*)>& match)
    {
        TVirtualNode* found = nullptr;
        tree->Walk(nullptr, [&](TVirtualNode* n) {
            if (!found && match(n)) found = n;
        });
        return found;
    }
    // Searches the whole tree, so with several nodes of a type the caller gets the first,
    // whichever study or category it belongs to.
    static TVirtualNode* kind(TVirtualStringTree* tree, TNodeType k)
    {
        return find(tree, [k](const TVirtualNode* n) { return n->Data.NodeType == k; });
    }
    // The type is tested first and the study info checked for null before the ID is read. The
    // comparison is case-sensitive: "ex-2" has to be written as the study file has it, and "EX-2"
    // would find nothing.
    static TVirtualNode* study(TVirtualStringTree* tree, const QString& id)
    {
        return find(tree, [&id](const TVirtualNode* n) {
            return n->Data.NodeType == ntSTFCompositeSection && n->Data.STFLeafInfo
                && n->Data.STFLeafInfo->STFStudyID == id;
        });
    }
    // The study leaf titled `title` (expanding its study first).
    static TVirtualNode* document(TVirtualStringTree* tree, const QString& studyId, const QString& title)
    {
        TVirtualNode* s = study(tree, studyId);
        if (!s) return nullptr;
        tree->SetExpanded(s, true);
        TVirtualNode* found = nullptr;
        tree->Walk(s, [&](TVirtualNode* n) {
            // Compares the start of the displayed text, because a node's text may go on after the
            // title, for instance with a file name. A title that begins another title in the same
            // study would match whichever node comes first.
            if (!found && n->Data.NodeType == ntSTFLeaf && tree->Display()->GetText(tree, n).startsWith(title))
                found = n;
        });
        return found;
    }
    // Opens the popup's items for `node` as the user's right click does.
    void popup(bool onOutline, TVirtualNode* node)
    {
        TVirtualStringTree* tree = onOutline ? outline() : category();
        // Focus comes before the signal, since the popup's items are worked out from the focused
        // node. Emitting aboutToShow() by hand runs that update without putting a menu on screen,
        // and the items keep the resulting state until the next popup, ready for shown() and for
        // triggering.
        tree->SetFocusedNode(node);
        emit(onOutline ? Named<TStudyCommands>(*w, "StudyCommands")->PMSTF
                       : Named<TStudyCommands>(*w, "StudyCommands")->PMCategoryView)
            ->aboutToShow();
    }
    QAction* item(bool onOutline, TStudyPopupItem i) const
    {
        return onOutline ? Named<TStudyCommands>(*w, "StudyCommands")->OutlineItem(i)
                         : Named<TStudyCommands>(*w, "StudyCommands")->CategoryItem(i);
    }
    // "name" for a shown and enabled item, "name-" for a shown but disabled one, of the items asked.
    QStringList shown(bool onOutline, std::initializer_list<std::pair<TStudyPopupItem, const char*>> items) const
    {
        // The result follows the order of the list passed in, not the order in the menu. Hidden
        // items are left out, as is an item this popup does not have, for which item() may give
        // null. The states are those of the last popup() on the same tree.
        QStringList out;
        for (const auto& [i, name] : items) {
            QAction* a = item(onOutline, i);
            if (a && a->isVisible()) out << QString::fromLatin1(name) + (a->isEnabled() ? "" : "-");
        }
        return out;
    }
};

// This order is also the order in which expected lists must be written, for example "properties"
// before "switch". An item not listed here goes unnoticed by the popup checks.
const std::initializer_list<std::pair<TStudyPopupItem, const char*>> kAll{
    {spOpen, "open"},
    {spOpenInNewWindow, "newwindow"},
    {spLocate, "locate"},
    {spCopyLink, "copylink"},
    {spViewRevisions, "revisions"},
    {spViewCrossReferences, "crossrefs"},
    {spProperties, "properties"},
    {spSwitchView, "switch"},
    {spStudies, "studies"},
    {spTrackingTable, "tracking"},
    {spExpandAll, "expand"},
    {spCollapseAll, "collapse"},
    {spAddToPrintJob, "print"},
    {spAddToBookmarks, "bookmarks"},
    {spVerifyChecksum, "checksum"},
    {spAddToDocumentList, "doclist"},
    {spNotes, "notes"},
    {spTasks, "tasks"},
};

} // namespace

// Walks through one node of each kind in both trees and compares the full list of items, so an
// unexpected item fails the test just as a lacking one does.
TEST_F(StudyCommandsTest, ThePopupsOfBothStudyTreesFollowTheFocusedNode)
{
    open(studyApp());
    // The cumulative view: the study shows the replaced document too.
    Named<QAction>(*w, "SwitchView1")->trigger();
    // Checked because the action switches between views: starting from the other one it would lead
    // away from the cumulative view, and the replaced document could not be found.
    ASSERT_EQ(w->TreeState().TOCViewType, vtCumulativeView);
    w->Navigation().ShowPage(TNavigationPane::pgStudies);
    ASSERT_NE(outline()->GetFirst(), nullptr);

    struct Case {
        const char* what;
        bool onOutline;
        // A function rather than a pointer, so the node is looked up when its case runs, after any
        // expanding it needs.
        std::function<TVirtualNode*()> node;
        QStringList expected;
    };
    const std::vector<Case> outlineCases{
        // An EU application: its node offers the studies, the tracking table and the view switch.
        {"application",
         true,
         [&] { return outline()->GetFirst(); },
         {"switch", "studies", "tracking", "expand", "collapse"}},
        {"study", true, [&] { return study(outline(), "EX-1"); }, {"properties", "expand", "collapse"}},
        {"study section",
         true,
         [&] {
             // The search that follows covers the whole outline, so it yields the first study
             // section found there, which need not be one of EX-1.
             outline()->SetExpanded(study(outline(), "EX-1"), true);
             return kind(outline(), ntSTFSection);
         },
         {"properties-", "expand", "collapse"}},
        // A document replaced later has revisions; one never changed has none to show.
        {"replaced document (2.2)",
         true,
         [&] { return document(outline(), "EX-1", "Body A"); },
         {"open", "newwindow", "locate", "copylink", "revisions", "properties", "print", "bookmarks", "checksum"}},
        {"current document (2.2)",
         true,
         [&] { return document(outline(), "EX-1", "Synopsis A"); },
         {"open", "newwindow", "locate", "copylink", "revisions-", "properties", "print", "bookmarks", "checksum"}},
        {"current document (1.0)",
         true,
         [&] { return document(outline(), "ex-2", "Body B"); },
         {"open", "newwindow", "locate", "copylink", "revisions-", "properties", "print", "bookmarks", "checksum"}},
    };
    for (const Case& c : outlineCases) {
        SCOPED_TRACE(c.what);
        TVirtualNode* node = c.node();
        // Ends the whole test, because popup() on a null node would clear the focus and compare
        // the wrong state. The trace above names the case in the failure message.
        ASSERT_NE(node, nullptr);
        popup(true, node);
        EXPECT_EQ(shown(true, kAll), c.expected) << shown(true, kAll).join(' ').toStdString();
    }
    // The switch names the other view; Open its own caption.
    popup(true, outline()->GetFirst());
    // The cumulative view is on, so the item has to offer the current one. The application node is
    // focused again first, because the last case left the focus on a document.
    EXPECT_EQ(item(true, spSwitchView)->text(), LangTextOrKey("msg.mainunit.mi.to.current.view"));

    // The category tree, built on its tab's first showing.
    w->Navigation().StudyPages()->setCurrentIndex(1);
    ASSERT_NE(category()->GetFirst(), nullptr);
    const std::vector<Case> categoryCases{
        {"application", false, [&] { return category()->GetFirst(); }, {"properties", "switch"}},
        {"category", false, [&] { return kind(category(), ntCategory); }, {"properties-", "expand", "collapse"}},
        {"detail", false, [&] { return kind(category(), ntCategoryDetail); }, {"properties-", "expand", "collapse"}},
        {"study", false, [&] { return study(category(), "TOX-1"); }, {"properties", "expand", "collapse"}},
        // Without a review server the document list is not offered.
        {"replaced document",
         false,
         [&] { return document(category(), "EX-1", "Body A"); },
         {"open", "newwindow", "locate", "copylink", "revisions", "properties", "print", "bookmarks", "checksum"}},
        {"current document (1.0)",
         false,
         [&] { return document(category(), "ex-2", "Body B"); },
         {"open", "newwindow", "locate", "copylink", "revisions-", "properties", "print", "bookmarks", "checksum"}},
    };
    for (const Case& c : categoryCases) {
        SCOPED_TRACE(c.what);
        TVirtualNode* node = c.node();
        ASSERT_NE(node, nullptr);
        popup(false, node);
        EXPECT_EQ(shown(false, kAll), c.expected) << shown(false, kAll).join(' ').toStdString();
    }

    // Without a focused node nothing is offered.
    outline()->SetFocusedNode(nullptr);
    // The last outline popup was for the application node and showed several items. An empty list
    // here means the update hid them again, not that they had never been shown.
    emit Named<TStudyCommands>(*w, "StudyCommands")->PMSTF->aboutToShow();
    EXPECT_TRUE(shown(true, kAll).isEmpty()) << shown(true, kAll).join(' ').toStdString();
}

// Triggers items after popup() and checks their effect: the clipboard, the open documents, and the
// expansion state of the category tree.
TEST_F(StudyCommandsTest, ChosenItemsWorkOnTheFocusedNodeOfTheirTree)
{
    open(studyApp());
    // The cumulative view: the study shows the replaced document too.
    Named<QAction>(*w, "SwitchView1")->trigger();
    ASSERT_EQ(w->TreeState().TOCViewType, vtCumulativeView);
    w->Navigation().ShowPage(TNavigationPane::pgStudies);
    // Copy Link puts the document's file on the clipboard.
    TVirtualNode* body = document(outline(), "EX-1", "Body A");
    ASSERT_NE(body, nullptr);
    popup(true, body);
    // Emptied first, so text left over from earlier cannot pass for the link.
    QApplication::clipboard()->clear();
    item(true, spCopyLink)->trigger();
    const TLeafInfo* leaf = GetLeafInfoOfNode(&body->Data);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(QApplication::clipboard()->text(), leaf->url);
    // Open shows the document in a tab.
    item(true, spOpen)->trigger();
    // A count of one also shows that Copy Link opened no document of its own.
    EXPECT_EQ(w->Documents().Count(), 1);

    // The category tree's Expand All opens a category and its details, not what lies below them.
    w->Navigation().StudyPages()->setCurrentIndex(1);
    TVirtualNode* cat = kind(category(), ntCategory);
    ASSERT_NE(cat, nullptr);
    // Collapsed beforehand, so the expanded state checked below can come from Expand All and not
    // from how the tree was built.
    category()->SetExpanded(cat, false);
    popup(false, cat);
    ASSERT_TRUE(item(false, spExpandAll)->isVisible());
    item(false, spExpandAll)->trigger();
    EXPECT_TRUE(category()->IsExpanded(cat));
    TVirtualNode* detail = cat->FirstChild();
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(category()->IsExpanded(detail));
    // Two levels open and the third stays shut: the category and its detail are expanded, while
    // the nodes under the detail remain closed.
    for (const auto& s : detail->Children) EXPECT_FALSE(category()->IsExpanded(s.get()));
    item(false, spCollapseAll)->trigger();
    EXPECT_FALSE(category()->IsExpanded(cat));
}

namespace {

// One opened document and the top bar it should produce. `leafId` is an ID derived by studyFile(),
// so "stfA-1" means the second document of EX-1. A row with a replaced document needs `cumulative`
// set, or its node will not be found.
struct StudyLineCase {
    const char* name;
    const char* leafId; // the document's leaf
    bool cumulative; // shown in the cumulative view (a replaced document is not in the current one)
    const char* upper;
    const char* lower;
    bool replaced; // the lower line red with the lifecycle picture
};
// gtest finds this through argument-dependent lookup and prints the case's name on failure instead
// of its raw bytes. It has to stay in the namespace of StudyLineCase.
void PrintTo(const StudyLineCase& c, std::ostream* os) { *os << c.name; }

// Adds the parameter to the existing fixture, so open() and the node helpers serve here too.
// WithParamInterface is used because the fixture already brings the gtest base class with it.
class StudyTopLine : public StudyCommandsTest, public ::testing::WithParamInterface<StudyLineCase> { };

} // namespace

// A study document opened from the Study View by a double click: the top bar's upper line names
// the study, the lower line the document's file tag and title (with its site identifier), red
// with the lifecycle picture for a replaced document; the Tools button shows.
TEST_P(StudyTopLine, NamesTheStudyAndTheDocument)
{
    const StudyLineCase& c = GetParam();
    ectdgen::ApplicationDescription app = studyApp();
    // Changes this test's own description of "Synopsis A", before open() writes the files. The
    // other tests keep a document without a site.
    app.sequences[0].leaves[0].study->documents[1].siteIdentifier = QStringLiteral("Site 12");
    open(app);
    if (c.cumulative) {
        Named<QAction>(*w, "SwitchView1")->trigger();
        ASSERT_EQ(w->TreeState().TOCViewType, vtCumulativeView);
    }
    w->Navigation().ShowPage(TNavigationPane::pgStudies);
    // The rows use documents of the two module 5 studies, so both are expanded before the search.
    // A row for a document of TOX-1 would need that study added here.
    for (const QString& id : {QStringLiteral("EX-1"), QStringLiteral("ex-2")})
        if (TVirtualNode* s = study(outline(), id)) outline()->SetExpanded(s, true);
    // Found by leaf ID rather than by title, so the choice of node does not depend on the text
    // that the test goes on to check.
    TVirtualNode* node = find(outline(), [&c](const TVirtualNode* n) {
        const TLeafInfo* leaf = n->Data.NodeType == ntSTFLeaf ? GetLeafInfoOfNode(&n->Data) : nullptr;
        return leaf && leaf->ID == QLatin1String(c.leafId);
    });
    ASSERT_NE(node, nullptr);
    outline()->SetFocusedNode(node);
    // The signal stands in for the mouse. The node is focused first, as a real double click would
    // leave it.
    emit outline()->nodeDoubleClicked(node);
    ASSERT_EQ(w->Documents().Count(), 1);

    EXPECT_EQ(Named<QLabel>(*w, "LblTop01")->text(), QString::fromUtf8(c.upper));
    EXPECT_EQ(Named<QLabel>(*w, "LblTop03")->text(), QString::fromUtf8(c.lower));
    // isVisibleTo() tells whether the label would show if the main window did, so the checks hold
    // whether or not the window is on screen.
    EXPECT_TRUE(Named<QLabel>(*w, "LblTop01")->isVisibleTo(w.get()));
    EXPECT_TRUE(Named<QLabel>(*w, "LblTop03")->isVisibleTo(w.get()));
    EXPECT_FALSE(Named<QLabel>(*w, "LblTop02")->isVisibleTo(w.get()));
    EXPECT_FALSE(Named<QLabel>(*w, "LblTop04")->isVisibleTo(w.get()));
    auto* tools = w->findChild<QWidget*>("rzmbTools");
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->isVisibleTo(w.get()));
    // Compared with the flag in both directions: a document still current must have neither the
    // picture nor the red text.
    EXPECT_EQ(Named<QLabel>(*w, "imgStatus")->isVisibleTo(w.get()), c.replaced);
    EXPECT_EQ(Named<QLabel>(*w, "LblTop03")->styleSheet().contains("red"), c.replaced)
        << Named<QLabel>(*w, "LblTop03")->styleSheet().toStdString();
    if (c.replaced) {
        ASSERT_FALSE(Named<QLabel>(*w, "imgStatus")->pixmap().isNull());
        // QPixmap has no equality operator, so both pictures are compared as images. The size has
        // to match as well, hence the explicit 16 by 16.
        EXPECT_EQ(Named<QLabel>(*w, "imgStatus")->pixmap().toImage(), TreeImage(lsReplaced).pixmap(16, 16).toImage());
    }
}

// The lower line is put together from the file tag and the title, then the site if there is one:
// "study-report-body" and "Synopsis A" with "Site 12" give the first row's text. The third row
// names the replaced original, "stfA-0", and so asks for the cumulative view.
INSTANTIATE_TEST_SUITE_P(
    Documents, StudyTopLine,
    ::testing::Values(StudyLineCase{"a document of a file of version 2.2 with a site", "stfA-1", false,
                                    "Study: <EX-1> Study A",
                                    "[ich] study-report-body: Synopsis A ([ich] site-identifier: Site 12)", false},
                      StudyLineCase{"a document of a file of version 1.0", "stfB-0", false, "Study: <ex-2> Study B",
                                    "[ich] study-report-body: Body B", false},
                      StudyLineCase{"a replaced document", "stfA-0", true, "Study: <EX-1> Study A",
                                    "[ich] study-report-body: Body A", true}));

// Showing the Study View builds its outline under the "Please wait..." window, whose picture turns
// all the while it shows.
TEST_F(StudyCommandsTest, ThePleaseWaitWindowAnimatesWhileTheStudyViewIsBuilt)
{
    open(studyApp());
    // As a filter on the application object it sees the events of the wait window without needing
    // a pointer to it. The animation is sampled at the moment of hiding: had it stopped earlier,
    // `runningAtHide` would stay 0 while `shown` still counted.
    struct WaitWatch : QObject {
        int shown = 0;
        int runningAtHide = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (auto* wait = qobject_cast<TFrmWait*>(watched)) {
                if (event->type() == QEvent::Show) ++shown;
                if (event->type() == QEvent::Hide && wait->Image1->IsRunning()) ++runningAtHide;
            }
            // Returning false lets each event go on to its receiver, so watching does not alter
            // what the window does.
            return false;
        }
    } watch;
    // Installed after open(), so a wait window shown while the application loads is not counted.
    // It is removed right after the page is shown, which limits both counts to that one call.
    qApp->installEventFilter(&watch);
    w->Navigation().ShowPage(TNavigationPane::pgStudies);
    qApp->removeEventFilter(&watch);
    ASSERT_NE(kind(outline(), ntSTFCompositeSection), nullptr);
    EXPECT_EQ(watch.shown, 1);
    // The hide was counted before the filter was removed, so the window was already gone when
    // ShowPage() returned.
    EXPECT_EQ(watch.runningAtHide, 1);
}

// Runs the same item from the outline and then from the category tree. Both must list the same two
// versions, and the history window must point back to the tree it was called from.
TEST_F(StudyCommandsTest, ViewRevisionsOfAStudyDocumentListsItsVersionsFromEitherTree)
{
    open(studyApp());
    // The cumulative view: the study shows the replaced document too.
    Named<QAction>(*w, "SwitchView1")->trigger();
    ASSERT_EQ(w->TreeState().TOCViewType, vtCumulativeView);
    w->Navigation().ShowPage(TNavigationPane::pgStudies);
    auto* history = qobject_cast<TFrmSubmissionHistory*>(w->SubmissionHistoryWindow());
    ASSERT_NE(history, nullptr);
    // Reads column 2, the sequence with the leaf ID, and column 4, the operation. As a function it
    // reads the list afresh for each check, after the window has been filled again.
    const auto rows = [history] {
        QStringList out;
        for (int i = 0; i < history->lvHistory->topLevelItemCount(); ++i)
            out << history->lvHistory->topLevelItem(i)->text(2) + " " + history->lvHistory->topLevelItem(i)->text(4);
        return out;
    };

    TVirtualNode* body = document(outline(), "EX-1", "Body A");
    ASSERT_NE(body, nullptr);
    popup(true, body);
    ASSERT_TRUE(item(true, spViewRevisions)->isEnabled());
    item(true, spViewRevisions)->trigger();
    EXPECT_TRUE(history->isVisible());
    EXPECT_EQ(rows(), (QStringList{"0000/stfA-0 new", "0001/bodyA2 replace"}));
    ASSERT_NE(history->lvHistory->currentItem(), nullptr);
    // The selected row is the version the user clicked, here the replaced original, and not the
    // latest one.
    EXPECT_EQ(history->lvHistory->currentItem()->text(2), "0000/stfA-0");
    EXPECT_EQ(history->myVSTTree.data(), static_cast<QTreeView*>(outline()));
    // Hidden again, so the later visibility check proves that the category tree's item showed the
    // window anew.
    history->hide();

    w->Navigation().StudyPages()->setCurrentIndex(1);
    TVirtualNode* inCategory = document(category(), "EX-1", "Body A");
    ASSERT_NE(inCategory, nullptr);
    popup(false, inCategory);
    ASSERT_TRUE(item(false, spViewRevisions)->isEnabled());
    item(false, spViewRevisions)->trigger();
    EXPECT_TRUE(history->isVisible());
    EXPECT_EQ(rows(), (QStringList{"0000/stfA-0 new", "0001/bodyA2 replace"}));
    EXPECT_EQ(history->myVSTTree.data(), static_cast<QTreeView*>(category()));
}

// Covers a document that shares its file with another and one that does not. Both searches start
// from the focused outline node.
TEST_F(StudyCommandsTest, CrossReferencesAmongTheOutlinesDocuments)
{
    open(studyApp());
    w->Navigation().ShowPage(TNavigationPane::pgStudies);
    TVirtualNode* synopsis = document(outline(), "EX-1", "Synopsis A");
    TVirtualNode* bodyC = document(outline(), "TOX-1", "Body C");
    TVirtualNode* bodyB = document(outline(), "ex-2", "Body B");
    ASSERT_TRUE(synopsis && bodyC && bodyB);
    QStringList informed;
    // Records the notice instead of showing it, so the test can count the notices and does not
    // wait for an answer.
    Named<TStudyCommands>(*w, "StudyCommands")->ShowInformation = [&](const QString&, const QString& text) {
        informed << text;
    };
    TFrmReferrencedSF* frm = Named<TCrossReferenceController>(*w, "CrossReferenceController")->Window();
    ASSERT_NE(frm, nullptr);

    // The two documents naming one file find each other, each once.
    outline()->SetFocusedNode(synopsis);
    // The click handler is called directly because the outline's popup keeps the item hidden, as
    // the end of this test checks. The handler depends on the focus set just before.
    Named<TStudyCommands>(*w, "StudyCommands")->ViewCrossreferences1Click();
    EXPECT_TRUE(informed.isEmpty());
    ASSERT_EQ(frm->ALeafList.size(), 1);
    // The list holds pointers to node data, so this compares identity, not content. With a size of
    // one it also shows that the focused document is not listed as a reference to itself.
    EXPECT_EQ(frm->ALeafList.front(), &bodyC->Data);
    EXPECT_TRUE(frm->isVisible());
    EXPECT_TRUE(GetLeafInfoOfNode(&bodyC->Data)->referSameFile);
    EXPECT_TRUE(bodyC->Data.Texts().displayText.contains("shared-synopsis.pdf"))
        << bodyC->Data.Texts().displayText.toStdString();
    EXPECT_EQ(frm->vstTree.data(), static_cast<QTreeView*>(outline()));
    frm->hide();

    // A document whose file no other names: the notice, no window.
    outline()->SetFocusedNode(bodyB);
    Named<TStudyCommands>(*w, "StudyCommands")->ViewCrossreferences1Click();
    EXPECT_EQ(informed.size(), 1);
    // The first search left one entry, so an empty list shows that a search without a result
    // clears the previous one.
    EXPECT_TRUE(frm->ALeafList.isEmpty());
    EXPECT_FALSE(frm->isVisible());
    // The item itself stays out of the outline's popup.
    popup(true, synopsis);
    EXPECT_FALSE(item(true, spViewCrossReferences)->isVisible());
}

// Follows one unreadable file from building the page to the studies list: it is reported once, its
// study is in neither place, and the others remain.
TEST_F(StudyCommandsTest, ABrokenStudyTaggingFileIsListedWhenTheStudyPageIsBuilt)
{
    open(studyApp(), [](const QString& folder) {
        // The module 4 study's file is cut short.
        const QStringList stf = studyFilesBelow(folder + "/0000/m4");
        ASSERT_EQ(stf.size(), 1);
        // The elements are never closed, so the text is not well-formed XML. The file still
        // exists, which sets this case apart from the test below that deletes it.
        ASSERT_TRUE(testsupport::WriteFile(stf.front(),
                                           "<?xml version=\"1.0\"?><study dtd-version=\"2.2\"><study-identifier>"));
    });
    // Opening the application reports nothing. The error appears when the study page is first
    // built.
    EXPECT_TRUE(errorWindows.isEmpty());
    w->Navigation().ShowPage(TNavigationPane::pgStudies);
    ASSERT_EQ(errorWindows.size(), 1);
    // No line break means a single line, so just one file is listed.
    EXPECT_EQ(errorWindows.front().count('\n'), 0) << errorWindows.front().toStdString();
    EXPECT_TRUE(errorWindows.front().contains("m4")) << errorWindows.front().toStdString();
    // The readable studies are there.
    EXPECT_NE(study(outline(), "EX-1"), nullptr);
    EXPECT_EQ(study(outline(), "TOX-1"), nullptr);

    // Showing the page again builds nothing and reports nothing.
    w->Navigation().ShowPage(TNavigationPane::pgTOC);
    w->Navigation().ShowPage(TNavigationPane::pgStudies);
    EXPECT_EQ(errorWindows.size(), 1);

    // "Studies..." from the outline's application node: the list follows the page's change.
    popup(true, outline()->GetFirst());
    ASSERT_TRUE(item(true, spStudies)->isVisible());
    item(true, spStudies)->trigger();
    // Triggering the item only files a request and starts the timer. The list itself comes later,
    // once the event loop has run, which is why the test waits below.
    EXPECT_TRUE(Named<TStudyCommands>(*w, "StudyCommands")->IsStudyListRequested());
    EXPECT_TRUE(Named<TTimer>(*w, "TimerBuildStudyList")->IsRunning());
    ASSERT_TRUE(testsupport::SpinUntil([&] { return !studyLists.isEmpty(); }, 15000));
    QStringList ids = studyLists.front();
    // Sorted so that the order in which the list delivers the studies does not matter. The sort is
    // case-sensitive and puts upper case first, hence "EX-1" before "ex-2".
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"EX-1", "ex-2"}));
    EXPECT_FALSE(Named<TStudyCommands>(*w, "StudyCommands")->IsStudyListRequested());
    // The request is cleared and the timer off after the first list, so it will not come up a
    // second time.
    EXPECT_FALSE(Named<TTimer>(*w, "TimerBuildStudyList")->Enabled());
    EXPECT_EQ(studyLists.size(), 1);
}

// Starts from the main menu with the study page not yet shown. The action has to bring up the
// page, which builds it and reports the errors, before the list can follow.
TEST_F(StudyCommandsTest, TheReportMenusStudiesBuildsThePageFirstAndReportsItsBrokenFiles)
{
    open(studyApp(), [](const QString& folder) {
        const QStringList stf = studyFilesBelow(folder + "/0000/m4");
        ASSERT_EQ(stf.size(), 1);
        // Here the file is deleted while the application still refers to it, and the report is
        // expected to name it just as it names a damaged one.
        ASSERT_TRUE(QFile::remove(stf.front()));
    });
    ASSERT_TRUE(Named<QAction>(*w, "Studies1")->isEnabled());
    Named<QAction>(*w, "Studies1")->trigger();
    EXPECT_TRUE(w->Navigation().IsPageShown(TNavigationPane::pgStudies));
    // Checked without waiting: the error window has already come up by the time the triggered
    // action returns, and just the list is left to the event loop.
    ASSERT_EQ(errorWindows.size(), 1);
    EXPECT_TRUE(errorWindows.front().contains("m4")) << errorWindows.front().toStdString();
    ASSERT_TRUE(testsupport::SpinUntil([&] { return !studyLists.isEmpty(); }, 15000));
    // Three studies were generated and one lost its file, which leaves two.
    EXPECT_EQ(studyLists.front().size(), 2);
}
