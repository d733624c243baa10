// What the window holds of one application once another replaces it, on the user's road: each
// holder's command on application A, then application B opened, then the holder used on B. Nothing
// of A is kept (its model is freed) and what each holder shows then is B's; under the sanitizers
// a record of A still reached anywhere on the way shows as a use after free.

#include "EctdGenerator.h"
#include "PdfBuilder.h"

#include "checksum/ChecksumController.h"
#include "checksum/uVerifyResult.h"
#include "documents/DocumentTabs.h"
#include "documents/OpenFile.h"
#include "documents/uPrintList.h"
#include "reports/ReportsController.h"
#include "review/session/ReviewSession.h"
#include "review/widgets/FlowNotesAndTasks.h"
#include "reports/UReguActivtityList.h"
#include "reports/USectionAttrList.h"
#include "search/SearchController.h"
#include "search/SearchUnit.h"
#include "parsing/ModelHelpers.h"
#include "shell/BookmarksPane.h"
#include "shell/TreeCommands.h"
#include "shell/ReviewWindowFixture.h"
#include "shell/UMain.h"
#include "shell/WindowLookup.h"
#include "shell/uDetail.h"
#include "shell/uSubmissionHistory.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"
#include "trees/NavigationPane.h"
#include "trees/TreeBuilding.h"
#include "trees/VirtualTree.h"
#include "trees/uReferrencedSF.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

using testsupport::ScopedEnv;
using testsupport::SpinUntil;

namespace replacedapplicationtest {

// Declared ahead because the two types need each other: the function types in HolderCase name the
// fixture, and the fixture takes HolderCase as its parameter type.
class ReplacedApplication;

// One holder: its command on A, and its use on B once B replaced A.
struct HolderCase {
    // Ends up as the last part of the test's name, so it may hold only letters, digits and
    // underscores and must differ from the other cases.
    const char* name;
    // The application written twice, as A and as B.
    ectdgen::ApplicationDescription (*app)();
    // Must leave the holder with something of A in it and assert that it did. Otherwise the checks
    // for an empty holder in onB would pass without proving anything.
    std::function<void(ReplacedApplication&, TFrmMain&)> onA;
    // Runs once A's model has been found freed. It looks at the holder as it stands first, and
    // only then uses it on B, because the new use would overwrite what was left over.
    std::function<void(ReplacedApplication&, TFrmMain&)> onB;
};
// GoogleTest finds this by argument-dependent lookup and prints a case by its name. Without it a
// failure would show the bytes of the struct.
void PrintTo(const HolderCase& c, std::ostream* os) { *os << c.name; }

// Carries the helpers for each holder as well as the parameter. The helpers that need no fixture
// state are static, so the free functions below and the review test at the end can call them too.
class ReplacedApplication : public testsupport::MainWindowFixture, public ::testing::WithParamInterface<HolderCase> {
public:
    // A member rather than a local in one test, so the variable is set before SetUp runs and stays
    // set through TearDown.
    ScopedEnv sourceAppDir{"CORVANE_APP_DIR", testsupport::SourceDir()};

    // These settings are made in the constructor because they have to be in place before SetUp and
    // before a test body starts the window.
    ReplacedApplication()
    {
        windowSize = {};
        confirmWarnings = false;
        // "Close the open documents?" before the next open: close them.
        answer = mrNo;
    }
    // Both presenters outlive a test, and the functions put into them capture the fixture or
    // locals of a finished function, such as the row counter of PrintJobOnB. They are emptied here
    // so that a later test cannot call into objects that are gone.
    void TearDown() override
    {
        SetPropertiesPresenter({});
        TFrmPrintList::SetPresenter({});
        MainWindowFixture::TearDown();
    }

    // A and B are written from the same description, so IDs and titles are equal in both. The
    // folder in a path is what tells a record of B from one of A, which is why the checks keep
    // coming back to inB.
    QString folderA() const { return data.filePath("a"); }
    QString folderB() const { return data.filePath("b"); }
    // Reports a failure with EXPECT, since ASSERT cannot be used in a function that returns a
    // value, and hands back the outcome so that the caller can stop with ASSERT_TRUE.
    bool write(const ectdgen::ApplicationDescription& app, const QString& folder)
    {
        ectdgen::WriteOptions options;
        options.dtdDir = testsupport::DtdDir();
        const auto written = ectdgen::WriteApplication(app, folder, options);
        EXPECT_TRUE(written.ok) << written.error.toStdString();
        return written.ok;
    }
    // Whether `path` lies in the folder of B.
    bool inB(const QString& path) const { return path.startsWith(folderB() + "/"); }

    // The first node of the table of contents that `pick` takes, its way expanded (nodes are
    // made on first expansion) and the node focused.
    static TVirtualNode* focus(TFrmMain& w, const std::function<bool(TVirtualNode*)>& pick)
    {
        TVirtualStringTree* toc = w.Navigation().TocTree();
        w.Navigation().ShowPage(TNavigationPane::pgTOC);
        TVirtualNode* target = nullptr;
        // Each round sees the nodes made so far and then opens the collapsed ones, so the search
        // gets one level deeper per round. A leaf on the fourth level whose parents are all unread
        // turns up in the fourth round. The limit of 12 ends the search when nothing matches.
        for (int round = 0; round < 12 && !target; ++round) {
            QList<TVirtualNode*> collapsed;
            // The collapsed nodes are only collected during the walk and expanded after it,
            // because expanding makes new nodes in the very tree being walked.
            toc->Walk(nullptr, [&](TVirtualNode* n) {
                // Testing target first keeps the first match in tree order, and pick is not asked
                // again once there is one.
                if (!target && pick(n)) target = n;
                if (n->ChildCount() > 0 && !toc->IsExpanded(n)) collapsed << n;
            });
            for (TVirtualNode* n : collapsed) toc->SetExpanded(n, true);
        }
        // No match gives null, which callers have to assert on before they use the node.
        if (!target) return nullptr;
        // The match may have been made already under a parent that is still collapsed, so the way
        // up is opened as well. The loop stops at the tree's own root, which is not a node to
        // expand.
        for (TVirtualNode* p = target->Parent; p && p != toc->RootNode(); p = p->Parent) toc->SetExpanded(p, true);
        toc->SetFocusedNode(target);
        return target;
    }
    static bool isLeaf(TVirtualNode* n, const char* operation = nullptr)
    {
        // LeafInfo is tested before its url is read, since a node need not have one. Passing an
        // operation narrows the match: with "replace" a new leaf is passed over.
        return n->Data.NodeType == ntLeaf && n->Data.LeafInfo && n->Data.LeafInfo->url.endsWith(".pdf")
            && (!operation || n->Data.LeafInfo->operation == QLatin1String(operation));
    }
    // The tree menu prepared as it opens, then its command `name` chosen.
    static void runTreeCommand(TFrmMain& w, const char* name)
    {
        // The menu is not really opened, so its signal is emitted by hand. The commands then get
        // the state they have for the focused node, which means focus() has to come before this
        // call.
        emit Named<QMenu>(w, "pmVSTeCTD")->aboutToShow();
        auto* command = w.findChild<QAction*>(QString::fromLatin1(name));
        // A failed ASSERT leaves only this helper, and the caller carries on. That is why callers
        // check the effect of the command right afterwards.
        ASSERT_NE(command, nullptr) << name;
        ASSERT_TRUE(command->isVisible() && command->isEnabled()) << name;
        command->trigger();
    }
    // The Search command, then the dialog's Search button with `text`; returns once it ended.
    static void searchFor(TFrmMain& w, const QString& text)
    {
        TSearchController* search = w.Search();
        bool ended = false;
        // Connected before the button is clicked, so that a search that ends quickly is not
        // missed.
        const QMetaObject::Connection end =
            QObject::connect(search, &TSearchController::searchEnded, [&ended](bool) { ended = true; });
        Named<QAction>(w, "SearchTOC1")->trigger();
        search->Dialog()->edtSearch->setText(text);
        search->Dialog()->btnSearch->click();
        // EXPECT rather than ASSERT, so that a timeout still reaches the disconnect below.
        EXPECT_TRUE(SpinUntil([&ended] { return ended; }, 60000));
        // The connected function writes to the local variable ended. Left connected, the next
        // search of the same window would write to a stack frame that no longer exists.
        QObject::disconnect(end);
    }
    // The report command `name` with the window it shows handed to `look` (not run modally).
    template <class Window>
    static bool runReport(TFrmMain& w, const char* name, const std::function<void(Window&)>& look)
    {
        bool shown = false;
        // Takes the place of the modal run, so look is called from within command->trigger() while
        // the report is up. The function refers to locals of this call, and each call therefore
        // puts in its own before it triggers the command.
        Named<TReportsController>(w, "ReportsController")->ShowModal = [&](QDialog& window) {
            auto* report = qobject_cast<Window*>(&window);
            // A window of another class is neither shown nor looked at, and shown stays false, so
            // the caller's EXPECT_TRUE tells of it.
            if (!report) return;
            shown = true;
            window.show();
            // An ASSERT that fails inside look returns from look alone, so the window is still
            // closed below.
            look(*report);
            window.close();
        };
        auto* command = w.findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(command, nullptr) << name;
        // The guard is needed because the EXPECT above does not stop the function on a null
        // command.
        if (command) command->trigger();
        return shown;
    }
    // The texts of the line edits and memos of the Properties dialog shown last.
    std::map<QString, QString> properties;
    void watchProperties()
    {
        SetPropertiesPresenter([this](QDialog& d) {
            // Emptied for each dialog, so the map holds the fields of the latest one only and a
            // field missing there cannot be answered by an earlier dialog.
            properties.clear();
            for (auto* e : d.findChildren<QLineEdit*>())
                if (!e->objectName().isEmpty()) properties[e->objectName()] = e->text();
            for (auto* m : d.findChildren<QPlainTextEdit*>())
                if (!m->objectName().isEmpty()) properties[m->objectName()] = m->toPlainText();
        });
    }
};

// ---- The holders ----

void ChecksumOnA(ReplacedApplication&, TFrmMain& w)
{
    // The focused leaf decides what the tree command works on, so nothing is checked unless a PDF
    // leaf is found first.
    ASSERT_NE(ReplacedApplication::focus(w, [](TVirtualNode* n) { return ReplacedApplication::isLeaf(n); }), nullptr);
    ReplacedApplication::runTreeCommand(w, "ValidateV1");
    // The verification runs on after the command returns. Waiting for its end makes sure the work
    // list and the report are complete before B is opened.
    ASSERT_TRUE(SpinUntil([&w] { return !w.Checksum()->isVerifing(); }, 60000));
    // Proves that there is something to let go of. With an empty list here the zero counts
    // expected on B would say nothing.
    ASSERT_GT(w.Checksum()->WorkList().Count(), 0);
    ASSERT_GT(w.Checksum()->Report()->lvHistory->List().RowCount(), 0);
}

void PropertiesOnB(ReplacedApplication& t, TFrmMain& w)
{
    // Read before any command runs on B, so the zero can only come from the replacement itself.
    EXPECT_EQ(w.Checksum()->WorkList().Count(), 0) << "the work list of A is emptied";
    EXPECT_EQ(w.Checksum()->Report()->lvHistory->List().RowCount(), 0) << "so is its report";
    t.watchProperties();
    TVirtualNode* leaf = ReplacedApplication::focus(w, [](TVirtualNode* n) { return ReplacedApplication::isLeaf(n); });
    ASSERT_NE(leaf, nullptr);
    ReplacedApplication::runTreeCommand(w, "Properties1");
    ASSERT_FALSE(t.properties.empty());
    // A missing field reads as an empty text from the map, so the check fails instead of crashing.
    // The full path is made of the root and the relative part, which the dialog shows in two
    // fields.
    EXPECT_TRUE(t.inB(t.properties["MMRootPath"] + t.properties["MMRelativePath"]))
        << t.properties["MMRootPath"].toStdString();
    // The ID alone does not tell B from A, as both hold the same leaves. Together with the path
    // above it shows that the dialog describes the focused leaf.
    EXPECT_EQ(t.properties["EdtLeafID"], leaf->Data.LeafInfo->ID);
    // The leaf of A went through a verification and this one did not, so a dialog that still read
    // A's record would take its status from there.
    EXPECT_EQ(t.properties["EdtVerifyResult"], GetVerifyStatusText(leaf->Data.LeafInfo->ChecksumVerifyStatus))
        << "B's own leaf is told, unverified";
}

void SearchOnA(ReplacedApplication&, TFrmMain& w)
{
    ReplacedApplication::searchFor(w, "cover letter");
    // There must be hits of A in the list before B is opened, or the emptied list would prove
    // nothing.
    ASSERT_GT(w.Search()->lvSearchResult->List().RowCount(), 0);
}

void SearchOnB(ReplacedApplication& t, TFrmMain& w)
{
    TSearchController* search = w.Search();
    EXPECT_EQ(search->lvSearchResult->List().RowCount(), 0) << "the hits of A are gone";
    // A click on the emptied list does nothing.
    search->lvSearchResultClick();
    // The same text as on A, so it has hits in B as well, and any row left over from A would stand
    // out by its path.
    ReplacedApplication::searchFor(w, "cover letter");
    const TReportList& rows = search->lvSearchResult->List();
    ASSERT_GT(rows.RowCount(), 0);
    for (const TReportRow& row : rows.Rows) {
        // A row holds an untyped pointer to the record of its tree node. Reading the url through
        // it touches that record, which is where a freed one would be noticed.
        const auto* record = static_cast<const TItemNodeInfo*>(row.Data);
        ASSERT_TRUE(record && record->LeafInfo);
        EXPECT_TRUE(t.inB(record->LeafInfo->url)) << record->LeafInfo->url.toStdString();
    }
    search->lvSearchResult->SetCurrentRow(0);
    search->lvSearchResultClick();
    TVirtualNode* focused = w.Navigation().TocTree()->FocusedNode();
    ASSERT_NE(focused, nullptr);
    // Compares addresses, not contents: the focused node must own the very record the row points
    // to. An equal leaf elsewhere would not pass.
    EXPECT_EQ(&focused->Data, rows.Rows.at(0).Data) << "the click located B's hit in B's tree";
}

void PrintJobOnA(ReplacedApplication&, TFrmMain& w)
{
    ASSERT_NE(ReplacedApplication::focus(w, [](TVirtualNode* n) { return ReplacedApplication::isLeaf(n); }), nullptr);
    ReplacedApplication::runTreeCommand(w, "miAddToPrint");
    // The print list is reached through its global window here and on B, so one and the same list
    // is filled, emptied and filled again.
    ASSERT_GT(FrmPrintList->lvPrintList->topLevelItemCount(), 0);
}

void PrintJobOnB(ReplacedApplication& t, TFrmMain& w)
{
    EXPECT_EQ(FrmPrintList->lvPrintList->topLevelItemCount(), 0) << "the documents of A left the job";
    ASSERT_NE(ReplacedApplication::focus(w, [](TVirtualNode* n) { return ReplacedApplication::isLeaf(n); }), nullptr);
    ReplacedApplication::runTreeCommand(w, "miAddToPrint");
    int rows = 0;
    // Set before the command that shows the window. If the window is not shown at all, rows stays
    // 0 and the count at the end fails, so a skipped loop cannot pass unnoticed.
    TFrmPrintList::SetPresenter([&](TFrmPrintList& list) {
        rows = list.lvPrintList->topLevelItemCount();
        for (int i = 0; i < rows; ++i) {
            const TLeafInfo* leaf = TFrmPrintList::LeafOfRow(list.lvPrintList->topLevelItem(i));
            ASSERT_NE(leaf, nullptr);
            EXPECT_TRUE(t.inB(leaf->url)) << leaf->url.toStdString();
            // The row's own text is checked besides its leaf, because a text is a copy and could
            // name a file of A even where the leaf is right.
            EXPECT_TRUE(t.inB(list.lvPrintList->topLevelItem(i)->text(3)));
        }
    });
    Named<QAction>(w, "PrintJob1")->trigger();
    // One leaf of B was added, so one row is expected. A second would be a document of A that came
    // back.
    EXPECT_EQ(rows, 1);
}

// The window is closed again before B is opened, so the case looks for something kept beyond the
// life of the report.
void SectionAttributesOnA(ReplacedApplication&, TFrmMain& w)
{
    EXPECT_TRUE(ReplacedApplication::runReport<TFrmSectionAttr>(
        w, "SectionAttributes1", [](TFrmSectionAttr& r) { EXPECT_FALSE(r.ASectionList.empty()); }));
}

void SectionAttributesOnB(ReplacedApplication& t, TFrmMain& w)
{
    EXPECT_TRUE(ReplacedApplication::runReport<TFrmSectionAttr>(w, "SectionAttributes1", [&t](TFrmSectionAttr& r) {
        // The loop below checks nothing when the list is empty, so an empty list has to fail by
        // itself.
        ASSERT_FALSE(r.ASectionList.empty());
        for (const TSectionInfo* s : r.ASectionList) {
            // The section is traced to its application by way of its sequence: the backbone file
            // of that sequence has to lie in B's folder. Both links are asserted before they are
            // followed.
            ASSERT_TRUE(s->SubmInfo && s->SubmInfo->BackboneInfo);
            EXPECT_TRUE(t.inB(s->SubmInfo->BackboneInfo->BackboneUrl));
        }
    }));
}

void ActivitiesOnA(ReplacedApplication&, TFrmMain& w)
{
    EXPECT_TRUE(ReplacedApplication::runReport<TFrmReguActivityList>(
        w, "RegulatoryActivities1", [](TFrmReguActivityList& r) { EXPECT_FALSE(r.AReguActList.empty()); }));
}

void ActivitiesOnB(ReplacedApplication& t, TFrmMain& w)
{
    EXPECT_TRUE(
        ReplacedApplication::runReport<TFrmReguActivityList>(w, "RegulatoryActivities1", [&t](TFrmReguActivityList& r) {
            ASSERT_FALSE(r.AReguActList.empty());
            for (const auto& item : r.AReguActList) {
                // An activity is tied to its application through the sequence it points to, by the
                // same path check as for the sections.
                ASSERT_TRUE(item->actSubmInfo && item->actSubmInfo->BackboneInfo);
                EXPECT_TRUE(t.inB(item->actSubmInfo->BackboneInfo->BackboneUrl));
            }
        }));
}

// Looks the window up by name and gives null if it is of another class. The callers use the result
// without testing it.
TFrmReferrencedSF* CrossReferences(TFrmMain& w)
{
    return qobject_cast<TFrmReferrencedSF*>(Named<QWidget>(w, "FrmReferrencedSF"));
}

void CrossReferencesOnA(ReplacedApplication&, TFrmMain& w)
{
    // The run over the table of contents flags the leaves first.
    ASSERT_TRUE(SpinUntil([&w] { return testsupport::CrossReferenceRunEnded(w); }, 30000));
    w.findChild<QAction*>("CrossReferences1")->trigger();
    ASSERT_TRUE(CrossReferences(w)->isVisible());
    ASSERT_GT(CrossReferences(w)->vstReferedSame->topLevelItemCount(), 0);
}

void CrossReferencesOnB(ReplacedApplication& t, TFrmMain& w)
{
    // One window object serves both applications, so this pointer stays good while the contents
    // change from A to B.
    TFrmReferrencedSF* frm = CrossReferences(w);
    EXPECT_FALSE(frm->isVisible()) << "the window of A's leaves closed";
    EXPECT_TRUE(frm->ALeafList.isEmpty());
    EXPECT_EQ(frm->vstReferedSame->topLevelItemCount(), 0);
    // B has a cross-reference run of its own, and the command has something to list only when that
    // run has flagged B's leaves.
    ASSERT_TRUE(SpinUntil([&w] { return testsupport::CrossReferenceRunEnded(w); }, 30000));
    w.findChild<QAction*>("CrossReferences1")->trigger();
    ASSERT_TRUE(frm->isVisible());
    ASSERT_FALSE(frm->ALeafList.isEmpty());
    for (PItemNodeInfo r : frm->ALeafList) {
        const TLeafInfo* leaf = GetLeafInfoOfNode(r);
        ASSERT_NE(leaf, nullptr);
        EXPECT_TRUE(t.inB(leaf->url)) << leaf->url.toStdString();
    }
    // A click on a leaf's row locates it in B's tree.
    QTreeWidgetItem* leafRow = nullptr;
    // The rows form a tree in which not each row is a leaf, so the walk goes on until the first
    // row of the leaf kind.
    for (QTreeWidgetItemIterator it(frm->vstReferedSame); *it && !leafRow; ++it)
        if (TFrmReferrencedSF::ItemKind(*it) == ntLeaf) leafRow = *it;
    ASSERT_NE(leafRow, nullptr);
    frm->vstReferedSameClick(leafRow);
    TVirtualNode* focused = w.Navigation().TocTree()->FocusedNode();
    ASSERT_NE(focused, nullptr);
    // The focused node could be a section, which has no leaf, so this is tested before the url is
    // read.
    ASSERT_NE(GetLeafInfoOfNode(&focused->Data), nullptr);
    EXPECT_TRUE(t.inB(GetLeafInfoOfNode(&focused->Data)->url));
    frm->close();
}

TFrmSubmissionHistory* Revisions(TFrmMain& w)
{
    return qobject_cast<TFrmSubmissionHistory*>(w.SubmissionHistoryWindow());
}

void RevisionsOnA(ReplacedApplication&, TFrmMain& w)
{
    // A leaf that replaces another has at least two versions, itself and the one it replaced. A
    // leaf without a predecessor could not fill the list as the check below demands.
    ASSERT_NE(ReplacedApplication::focus(w, [](TVirtualNode* n) { return ReplacedApplication::isLeaf(n, "replace"); }),
              nullptr);
    ReplacedApplication::runTreeCommand(w, "ViewRevisions1");
    ASSERT_TRUE(Revisions(w)->isVisible());
    ASSERT_GE(Revisions(w)->lvHistory->topLevelItemCount(), 2);
}

void RevisionsOnB(ReplacedApplication& t, TFrmMain& w)
{
    TFrmSubmissionHistory* history = Revisions(w);
    EXPECT_FALSE(history->isVisible()) << "the versions of A's leaf are not shown any more";
    EXPECT_EQ(history->lvHistory->topLevelItemCount(), 0);
    ASSERT_NE(ReplacedApplication::focus(w, [](TVirtualNode* n) { return ReplacedApplication::isLeaf(n, "replace"); }),
              nullptr);
    ReplacedApplication::runTreeCommand(w, "ViewRevisions1");
    ASSERT_TRUE(history->isVisible());
    ASSERT_GE(history->lvHistory->topLevelItemCount(), 2);
    // Each row is checked, not only the newest, since an earlier version could still point to a
    // leaf of A.
    for (int i = 0; i < history->lvHistory->topLevelItemCount(); ++i) {
        const TLeafInfo* leaf = TFrmSubmissionHistory::RowLeaf(history->lvHistory->topLevelItem(i));
        ASSERT_NE(leaf, nullptr);
        EXPECT_TRUE(t.inB(leaf->url)) << leaf->url.toStdString();
    }
    // A click on the version asked about (the row selected) locates it in B's tree.
    QTreeWidgetItem* asked = history->lvHistory->currentItem();
    ASSERT_NE(asked, nullptr);
    // The command was run on this very leaf, so its node already has the focus. Without clearing
    // it the check below would pass even if the click did nothing.
    w.Navigation().TocTree()->SetFocusedNode(nullptr);
    history->lvHistoryClick();
    TVirtualNode* focused = w.Navigation().TocTree()->FocusedNode();
    ASSERT_NE(focused, nullptr);
    // Pointers are compared, so the node found must belong to the same leaf record as the selected
    // row.
    EXPECT_EQ(focused->Data.LeafInfo, TFrmSubmissionHistory::RowLeaf(asked));
    history->close();
}

void BookmarksOnA(ReplacedApplication&, TFrmMain& w)
{
    ASSERT_NE(ReplacedApplication::focus(w, [](TVirtualNode* n) { return ReplacedApplication::isLeaf(n); }), nullptr);
    ReplacedApplication::runTreeCommand(w, "AddToOfflineWorkspace1");
    // Exactly one bookmark, so that the count of 1 on B can only be reached if this one has gone.
    ASSERT_EQ(Named<QTreeWidget>(w, "lvOfflineList")->topLevelItemCount(), 1);
}

void BookmarksOnB(ReplacedApplication& t, TFrmMain& w)
{
    QTreeWidget* list = Named<QTreeWidget>(w, "lvOfflineList");
    EXPECT_EQ(list->topLevelItemCount(), 0) << "the bookmarks of A are A's";
    TVirtualNode* leaf = ReplacedApplication::focus(w, [](TVirtualNode* n) { return ReplacedApplication::isLeaf(n); });
    ASSERT_NE(leaf, nullptr);
    ReplacedApplication::runTreeCommand(w, "AddToOfflineWorkspace1");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    // Column 4 of the row holds the path of the bookmarked file.
    EXPECT_TRUE(t.inB(list->topLevelItem(0)->text(4))) << list->topLevelItem(0)->text(4).toStdString();
    // The bookmark opens B's document in a tab.
    list->setCurrentItem(list->topLevelItem(0));
    Named<TTreeCommands>(w, "TreeCommands")->Bookmarks()->lvOfflineListDblClick();
    ASSERT_EQ(w.Documents().Count(), 1);
    const TLeafInfo* opened = GetLeafInfoOfNode(w.Documents().Entries().value(0));
    ASSERT_NE(opened, nullptr);
    // Ties the opened tab to the leaf that was bookmarked; the folder check after it would accept
    // any other document of B.
    EXPECT_EQ(opened->url, leaf->Data.LeafInfo->url);
    EXPECT_TRUE(t.inB(opened->url));
}

// A's document open in a tab when B is opened: the close question closes it (answered No).
void TabsOnA(ReplacedApplication&, TFrmMain& w)
{
    TVirtualNode* leaf = ReplacedApplication::focus(w, [](TVirtualNode* n) { return ReplacedApplication::isLeaf(n); });
    ASSERT_NE(leaf, nullptr);
    // The tab is given the address of a record inside A's tree, which makes it a holder that
    // reaches into the model about to be replaced.
    w.Documents().OpenDocFile(&leaf->Data, true);
    ASSERT_EQ(w.Documents().Count(), 1);
}

void TabsOnB(ReplacedApplication& t, TFrmMain& w)
{
    EXPECT_EQ(w.Documents().Count(), 0);
    TVirtualNode* leaf = ReplacedApplication::focus(w, [](TVirtualNode* n) { return ReplacedApplication::isLeaf(n); });
    ASSERT_NE(leaf, nullptr);
    w.Documents().OpenDocFile(&leaf->Data, true);
    ASSERT_EQ(w.Documents().Count(), 1);
    const TOpenFile* doc = w.Documents().GetDocObjOfTab(0);
    ASSERT_NE(doc, nullptr);
    // Both sides are the shared document object itself, so this fails if the tab refers to another
    // opened application, even one with equal contents.
    EXPECT_EQ(doc->Document, w.ShownDocument()) << "the tab keeps B, the application it shows a document of";
    EXPECT_TRUE(w.Documents().GetTabHint(0).contains(leaf->Data.LeafInfo->title));
    EXPECT_TRUE(t.inB(leaf->Data.LeafInfo->url));
}

// Each line becomes a test of its own, such as
// Holders/ReplacedApplication.TheHolderLetsAGoAndShowsBOnly/print_job. To cover another holder,
// add its pair of functions and a line here.
INSTANTIATE_TEST_SUITE_P(
    Holders, ReplacedApplication,
    ::testing::Values(
        HolderCase{"checksum_then_properties", ectdgen::SampleUsApplication, ChecksumOnA, PropertiesOnB},
        HolderCase{"search_results_then_a_click", ectdgen::SampleUsApplication, SearchOnA, SearchOnB},
        HolderCase{"print_job", ectdgen::SampleUsApplication, PrintJobOnA, PrintJobOnB},
        HolderCase{"report_section_attributes", ectdgen::SampleUsApplication, SectionAttributesOnA,
                   SectionAttributesOnB},
        HolderCase{"report_regulatory_activities", ectdgen::SampleUsApplication, ActivitiesOnA, ActivitiesOnB},
        HolderCase{"cross_references", ectdgen::SharedFilesApplication, CrossReferencesOnA, CrossReferencesOnB},
        HolderCase{"revisions", ectdgen::SampleUsApplication, RevisionsOnA, RevisionsOnB},
        HolderCase{"bookmarks", ectdgen::SampleUsApplication, BookmarksOnA, BookmarksOnB},
        HolderCase{"tabs", ectdgen::SampleUsApplication, TabsOnA, TabsOnB}),
    [](const ::testing::TestParamInfo<HolderCase>& info) { return std::string(info.param.name); });

TEST_P(ReplacedApplication, TheHolderLetsAGoAndShowsBOnly)
{
    const HolderCase& c = GetParam();
    ASSERT_TRUE(write(c.app(), folderA()));
    ASSERT_TRUE(write(c.app(), folderB()));
    auto w = startWindow();
    w->OpenApplicationOrSequence(folderA());
    ASSERT_EQ(w->ShownApplication()->BackboneInfoManager->BackbonePath, folderA());
    c.onA(*this, *w);
    // An ASSERT that fails in onA returns from onA only. Stopping here keeps the checks on B from
    // running against a holder that had nothing of A.
    if (HasFatalFailure()) return;
    // A weak pointer watches the model without owning it. A shared pointer here would itself keep
    // A alive and the check below could not hold.
    const std::weak_ptr<TOpenedApplication> a = w->ShownDocument();

    w->OpenApplicationOrSequence(folderB());
    ASSERT_EQ(w->ShownApplication()->BackboneInfoManager->BackbonePath, folderB());
    // Asked right after the open and before the holder is used on B, so the model must be gone
    // through the replacement alone.
    EXPECT_TRUE(a.expired()) << "nothing keeps the model of A";
    c.onB(*this, *w);
    // Closes the tabs some of the cases leave open, before the window goes.
    w->Documents().CloseAllTabs1Click();
}

} // namespace replacedapplicationtest

namespace replacedapplicationtest {

// A suite name of its own, because GoogleTest does not let TEST_F and TEST_P share one. These
// tests have no parameter, so they must not call GetParam().
class ReplacedWhileShown : public ReplacedApplication { };

// A report window up when another application replaces the one shown (an open started by a timer
// while the window is modal) closes: its rows would lead into trees that show the other one. It
// keeps the application it reports on until it has gone.
TEST_F(ReplacedWhileShown, AReportWindowClosesAndLetsItsApplicationGoAfterwards)
{
    ASSERT_TRUE(write(ectdgen::SampleUsApplication(), folderA()));
    ASSERT_TRUE(write(ectdgen::SampleUsApplication(), folderB()));
    auto w = startWindow();
    w->OpenApplicationOrSequence(folderA());
    const std::weak_ptr<TOpenedApplication> a = w->ShownDocument();
    bool closed = false;
    EXPECT_TRUE(runReport<TFrmSectionAttr>(*w, "SectionAttributes1", [&](TFrmSectionAttr& report) {
        ASSERT_TRUE(report.isVisible());
        // Runs while the report command has not returned yet, so the replacement happens
        // underneath a report that is still up.
        w->OpenApplicationOrSequence(folderB());
        ASSERT_EQ(w->ShownApplication()->BackboneInfoManager->BackbonePath, folderB());
        // Noted at once, because runReport closes the window itself after this function and it
        // would then look closed in either case.
        closed = !report.isVisible() && report.result() == QDialog::Rejected;
        EXPECT_FALSE(a.expired()) << "the window keeps what its rows show while it is there";
        // Reads the rows' records after B has taken over. They must still be there and still
        // belong to A, since the report owns its application until it goes.
        for (const TSectionInfo* s : report.ASectionList) EXPECT_FALSE(inB(s->SubmInfo->BackboneInfo->BackboneUrl));
    }));
    EXPECT_TRUE(closed);
    // The command has returned by now and the report with it, so the last owner of A is gone.
    EXPECT_TRUE(a.expired()) << "gone with the window";
}

// Documents of a NeeS folder are left open in their tabs (no question is asked) while an
// application is read; the tabs keep the folder's document until they close, after the new
// application replaced it, and the new application's documents then open as usual.
TEST_F(ReplacedWhileShown, TabsLeftOpenOnANeeSFolderKeepItUntilTheyClose)
{
    const QString nees = data.filePath("nees");
    ectdgen::PdfDocument pdf;
    pdf.title = "Module 2 overview";
    pdf.pages = 2;
    ASSERT_TRUE(testsupport::WriteFile(nees + "/m2/overview.pdf", ectdgen::BuildPdf(pdf)));
    ASSERT_TRUE(write(ectdgen::SampleUsApplication(), folderB()));
    auto w = startWindow();
    w->OpenApplicationOrSequence(nees);
    const TBackboneType kind = w->ShownApplication()->BackboneInfoManager->BackboneType;
    ASSERT_TRUE(kind == btNeeSSubm || kind == btNeeSApp) << kind;
    TVirtualStringTree* files = w->Navigation().NeeSTree();
    TVirtualNode* file = nullptr;
    // Expanding the current node before GetNext is called lets the same pass go on into its new
    // children. The further rounds are for nodes that a pass did not reach, and the first file
    // found is kept.
    for (int round = 0; round < 4 && !file; ++round)
        for (TVirtualNode* n = files->GetFirst(); n; n = TVirtualStringTree::GetNext(n)) {
            if (n->Data.NodeType == ntPhysicsFile && !file) file = n;
            if (n->ChildCount() > 0 && !files->IsExpanded(n)) files->SetExpanded(n, true);
        }
    ASSERT_NE(file, nullptr);
    w->Documents().OpenDocFile(&file->Data, true);
    ASSERT_EQ(w->Documents().Count(), 1);
    const std::weak_ptr<TOpenedApplication> a = w->ShownDocument();
    // lock() makes a shared pointer for this comparison only, so the test does not hold on to the
    // folder's document.
    EXPECT_EQ(w->Documents().GetDocObjOfTab(0)->Document, a.lock());

    // The application's hub replaces the NeeS folder while its tab is open: the tab still shows
    // its document, of the folder it keeps, until the open closes it.
    bool keptWhileReplaced = false;
    // The signal comes in the middle of the open, after the replacement and before the tabs close,
    // which is the only moment this state can be seen. Without a signal the flag stays false and
    // the test fails.
    const QMetaObject::Connection replaced = QObject::connect(&Services(*w).Hub(), &TDocumentHub::replaced, [&] {
        keptWhileReplaced = !a.expired() && w->Documents().Count() == 1
            && w->Documents().GetTabHint(0).contains(QStringLiteral("overview.pdf"));
    });
    // Emptied so that any text found afterwards was put up by the next open.
    messages.clear();
    w->OpenApplicationOrSequence(folderB());
    // The connected function refers to locals of this test, so it is taken off again as soon as
    // the open is over.
    QObject::disconnect(replaced);
    EXPECT_TRUE(messages.isEmpty()) << "no question for the documents of a NeeS folder";
    EXPECT_TRUE(keptWhileReplaced);
    EXPECT_EQ(w->Documents().Count(), 0);
    EXPECT_TRUE(a.expired());

    TVirtualNode* leaf = focus(*w, [](TVirtualNode* n) { return isLeaf(n); });
    ASSERT_NE(leaf, nullptr);
    w->Documents().OpenDocFile(&leaf->Data, true);
    ASSERT_EQ(w->Documents().Count(), 1);
    EXPECT_EQ(w->Documents().GetDocObjOfTab(0)->Document, w->ShownDocument());
    EXPECT_TRUE(w->Documents().GetTabHint(0).contains(leaf->Data.LeafInfo->title));
    w->Documents().CloseAllTabs1Click();
}

} // namespace replacedapplicationtest

namespace replacedapplicationtest {

// Built on the review fixture instead of ReplacedApplication, whose static helpers it borrows to
// find and focus a leaf.
class ReviewPaneReplaced : public ReviewWindowFixture { };

// In hand-off mode with a review server: the notes and tasks window shows the notes of an item
// of the application shown. The package opened again (a new application of it replaces the one
// shown) leaves the window without that item, and the next item's notes are B's item's.
TEST_F(ReviewPaneReplaced, TheNotesWindowForgetsTheItemOfTheReplacedApplication)
{
    auto w = openWindow("reviewer");
    ASSERT_TRUE(TesselGlobalInstance && TesselGlobalInstance->IsLoggedIn());
    const auto anyLeaf = [](TVirtualNode* n) { return ReplacedApplication::isLeaf(n); };
    TVirtualNode* leaf = ReplacedApplication::focus(*w, anyLeaf);
    ASSERT_NE(leaf, nullptr);
    Named<QAction>(*w, "NotesAndTasks1")->trigger();
    auto* pane = qobject_cast<TFrmFlowNotesTasks*>(Named<QWidget>(*w, "FrmFlowNotesTasks"));
    ASSERT_NE(pane, nullptr);
    // The window keeps the address of a record in the tree. That address would dangle after the
    // replacement, which is why the window has to drop it.
    ASSERT_EQ(pane->ItemNodeInfo, &leaf->Data);
    ASSERT_TRUE(SpinUntil([pane] { return !pane->IsLoading(); }, 10000));
    const std::weak_ptr<TOpenedApplication> a = w->ShownDocument();

    // The same package is opened again, so paths and IDs are equal before and after. Only the
    // watched pointer and the item's address can tell the two applications apart here.
    w->OpenApplicationOrSequence(packageFolder());
    ASSERT_NE(w->ShownDocument(), nullptr);
    EXPECT_TRUE(a.expired()) << "nothing keeps the application replaced";
    EXPECT_EQ(pane->ItemNodeInfo, nullptr) << "the window forgot the item of A";

    // Looked up anew, since the node found before went with the tree of the replaced application.
    leaf = ReplacedApplication::focus(*w, anyLeaf);
    ASSERT_NE(leaf, nullptr);
    Named<QAction>(*w, "NotesAndTasks1")->trigger();
    ASSERT_EQ(pane->ItemNodeInfo, &leaf->Data);
    ASSERT_TRUE(SpinUntil([pane] { return !pane->IsLoading(); }, 10000));
    ASSERT_TRUE(pane->tbtnNew->isEnabled());
    pane->tbtnNew->click();
    pane->MMNote->setPlainText("Written on the application opened again");
    pane->btnSaveComment->click();
    ASSERT_TRUE(SpinUntil([pane] { return !pane->IsSaving(); }, 10000));
    ASSERT_EQ(review.notes().size(), 1) << messages.join("|").toStdString();
    // The ID shows that the note reached the right item. That it was the item of the new
    // application is shown by the address compared above.
    EXPECT_EQ(review.notes()[0].annotatedObject.leafId, leaf->Data.LeafInfo->ID);
    pane->close();
}

} // namespace replacedapplicationtest
