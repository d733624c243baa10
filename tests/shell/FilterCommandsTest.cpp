// The filter commands and the "Sequences" page, through the window's buttons and menu items: the
// module and reverse buttons, the subject-matter categories of the filter button's menu, "View
// this section only" of the tree menu, and the sequence tree with its "Go to:" box.

#include "foundation/LangModule.h"
#include "foundation/StudyPackageDownload.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "foundation/widgets/uOpenSubmErrorInfo.h"
#include "parsing/ParseModule.h"
#include "shell/UMain.h"
#include "shell/HandoffSession.h"
#include "shell/WindowLookup.h"
#include "trees/FilterCommands.h"
#include "trees/ActivityView.h"
#include "trees/NavigationPane.h"
#include "trees/SequenceView.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeExpansion.h"
#include "trees/TreeImages.h"
#include "trees/uFilterSettings.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"
#include "parsing/DisplayFormatting.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QListWidget>
#include <QImage>
#include <QMenu>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using testsupport::ScopedEnv;

namespace {

// Each path runs from the module's heading down to the section that holds the document, joined by
// slashes. Single parts of these paths come back as section tag names in the tests: "m3-quality"
// is the first part of kM3 and "m3-2-a-1-facilities-and-equipment" its last. Changing a path here
// therefore means changing the tag names searched for below as well.
const QString kCover = "m1-regional/m1-2-cover-letters";
const QString kPromo = "m1-regional/m1-15-promotional-material";
const QString kQos = "m2-common-technical-document-summaries/m2-3-quality-overall-summary";
const QString kNcOverview = "m2-common-technical-document-summaries/m2-4-nonclinical-overview";
const QString kM3 = "m3-quality/m3-2-body-of-data/m3-2-a-appendices/m3-2-a-1-facilities-and-equipment";
const QString kM4 = "m4-nonclinical-study-reports/m4-2-study-reports/m4-2-3-toxicology/m4-2-3-2-repeat-dose-toxicity";
const QString kM5 =
    "m5-clinical-study-reports/m5-3-clinical-study-reports/m5-3-5-reports-of-efficacy-and-safety-studies";

// The id is what the tests compare afterwards, through shownLeaves(), so it has to be unique
// within an application. The title is derived from it: leaf("tox", kM4) is titled "Document tox".
// The remaining fields keep the description's defaults.
ectdgen::LeafDescription leaf(const QString& id, const QString& section)
{
    ectdgen::LeafDescription l;
    l.id = id;
    l.section = section;
    l.title = "Document " + id;
    return l;
}

// One US 2.01 sequence with a document in each module.
ectdgen::ApplicationDescription moduleApplication()
{
    // Module 2 gets two documents on purpose: "qos" belongs to quality and "ncov" to nonclinical,
    // so a subject-matter category can keep one and hide the other. That is what brings out the
    // partly shown state of the module's button. The other modules have one document each and can
    // only be shown or hidden as a whole.
    ectdgen::ApplicationDescription app;
    app.region = "us";
    app.m1Version = "2.01";
    ectdgen::SequenceDescription s;
    s.number = "0000";
    s.date = "2024-01-15";
    s.submissionType = "original-application";
    s.leaves = {leaf("cover", kCover), leaf("qos", kQos), leaf("ncov", kNcOverview),
                leaf("m3doc", kM3),    leaf("tox", kM4),  leaf("csr", kM5)};
    app.sequences = {s};
    return app;
}

// The ids of moduleApplication()'s leaves, repeated as a set. The tests state their expectations
// as this set less the hidden documents, so a leaf added to or removed from moduleApplication()
// has to be changed here too.
const QSet<QString> kAll{"cover", "qos", "ncov", "m3doc", "tox", "csr"};

// A node can be marked visible below a hidden parent, so its own flag is not enough and the whole
// chain of parents is climbed. The climb stops at the node without a parent, whose flag is not
// looked at. Whether the parents are expanded plays no part. A null node gives true, so a section
// that was not found fails an EXPECT_FALSE(shown(...)) instead of slipping through.
bool shown(const TVirtualNode* n)
{
    for (; n && n->Parent; n = n->Parent)
        if (!n->Visible) return false;
    return true;
}

// Works on the nodes that exist now: a branch still waiting to be filled adds nothing, which is
// why the tests expand the tree before they call this. As the result is a set, a document with
// several nodes in the tree counts once, and it counts as shown if at least one of those nodes is.
QSet<QString> shownLeaves(TVirtualStringTree* tree)
{
    QSet<QString> ids;
    tree->Walk(nullptr, [&](TVirtualNode* n) {
        if (n->Data.NodeType == ntLeaf && n->Data.LeafInfo && shown(n)) ids << n->Data.LeafInfo->ID;
    });
    return ids;
}

// Gives the first match in walking order, or null. The walk runs on to its end after a match, so
// the check on found is what keeps a later section with the same tag from replacing the first.
TVirtualNode* findSection(TVirtualStringTree* tree, const QString& tag)
{
    TVirtualNode* found = nullptr;
    tree->Walk(nullptr, [&](TVirtualNode* n) {
        if (!found && n->Data.NodeType == ntSection && n->Data.SectionInfo && n->Data.SectionInfo->TagName == tag)
            found = n;
    });
    return found;
}

// The relative path of each file is kept below the target folder. The folder has to be made first
// because QFile::copy creates none, and the copy fails if the target file already exists. The
// first failure ends the work and leaves what was copied so far. A source without files gives
// true.
bool copyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + "/" + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(file, target)) return false;
    }
    return true;
}

class FilterCommandsTest : public testsupport::MainWindowFixture {
protected:
    void SetUp() override
    {
        // A failed ASSERT in the base SetUp() returns from that function only, so the failure has
        // to be asked for here before the fixture's folders are used.
        MainWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        // The shipped category files.
        ASSERT_TRUE(copyFolder(testsupport::SourceDir() + "/system/SubjectMatterFilterFiles",
                               app.filePath("system/SubjectMatterFilterFiles")));
    }
    // Writes the application below the fixture's data folder and opens a window on it. A test that
    // opens several applications needs a different name for each, or they would be written to the
    // same folder. The result is checked with EXPECT because a googletest ASSERT can only stand in
    // a function that returns void.
    std::unique_ptr<TFrmMain> openWindow(const ectdgen::ApplicationDescription& description,
                                         const QString& name = "app")
    {
        ectdgen::WriteOptions options;
        options.dtdDir = testsupport::DtdDir();
        const auto written = ectdgen::WriteApplication(description, data.filePath(name), options);
        EXPECT_TRUE(written.ok) << written.error.toStdString();
        return MainWindowFixture::openWindow(data.filePath(name));
    }
    // The table of contents with its current view filled.
    static TVirtualStringTree* openedToc(TFrmMain& w)
    {
        // The expansion has to come before anything is counted: the tests compare shownLeaves()
        // with kAll right after this call, and that can only hold once the leaf nodes exist.
        TVirtualStringTree* toc = w.Navigation().TocTree();
        ExpandFirstLevelNodes(toc);
        return toc;
    }
};

} // namespace

TEST_F(FilterCommandsTest, EachModuleButtonHidesItsModuleAndShowsItAgain)
{
    // All five cases run in one window, so each has to leave the filter as it found it. The second
    // click does that, and its checks prove it before the next module is tried.
    auto w = openWindow(moduleApplication());
    TVirtualStringTree* toc = openedToc(*w);
    ASSERT_EQ(shownLeaves(toc), kAll);
    const struct {
        const char* button;
        QSet<QString> hidden;
    } cases[] = {
        {"tbM1", {"cover"}}, {"tbM2", {"qos", "ncov"}}, {"tbM3", {"m3doc"}}, {"tbM4", {"tox"}}, {"tbM5", {"csr"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        auto* b = w->findChild<QToolButton*>(c.button);
        ASSERT_NE(b, nullptr);
        b->click();
        // The difference of two sets: for "tbM2" it is kAll without "qos" and "ncov", which leaves
        // four documents. Comparing the whole set also shows that no other module was touched.
        EXPECT_EQ(shownLeaves(toc), kAll - c.hidden);
        EXPECT_TRUE(b->isChecked()) << "pressed while its module is hidden";
        // The pictures are counted from 0 and the buttons from 1, so the last character of the
        // name is turned into the index: "tbM3" gives 3 - 1 = 2. The value 1 means hidden; 0 is
        // shown and 2 partly shown.
        EXPECT_EQ(w->Navigation().ModulePicture(b->objectName().right(1).toInt() - 1), 1);
        EXPECT_TRUE(w->Navigation().FilterPictureOn());
        EXPECT_TRUE(w->TreeState().GlobalFilter.Filtered);
        EXPECT_TRUE(w->findChild<QToolButton*>("BtnFiltersSetting")->isChecked()) << "the filter button shows on";
        b->click();
        EXPECT_EQ(shownLeaves(toc), kAll);
        EXPECT_FALSE(b->isChecked());
        EXPECT_FALSE(w->TreeState().GlobalFilter.Filtered);
        EXPECT_FALSE(w->findChild<QToolButton*>("BtnFiltersSetting")->isChecked());
    }
}

namespace {

// Icons cannot be compared with each other, so each is drawn at one fixed size and brought to one
// pixel format. Two of these images are equal exactly when their pixels are.
QImage PictureOf(const QIcon& icon) { return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); }

} // namespace

// The module buttons of the three tool bars (table of contents, sequences, activity view) show the
// same pictures, a picture per module and state, whichever bar the filter was changed on.
TEST_F(FilterCommandsTest, TheModuleButtonsOfTheThreeBarsShowTheSamePictures)
{
    auto w = openWindow(moduleApplication());
    openedToc(*w);
    // The two bars of the navigation pane and the bar of the activity view are separate sets of
    // buttons. The test changes the filter on one of them and then looks at all three.
    TNavigationPane& nav = w->Navigation();
    TActivityView* activity = Named<TActivityView>(*w, "ActivityView");
    ASSERT_NE(activity, nullptr);
    // The picture of module N (1-5) in a state (0 shown, 1 hidden, 2 partly shown) on every bar.
    auto expectEverywhere = [&](int module, int state) {
        SCOPED_TRACE(QStringLiteral("module %1 state %2").arg(module).arg(state).toStdString());
        // The pictures lie in groups of three, one group per module and one picture per state.
        // Module 2 hidden is 3 * 1 + 1 = 4, module 4 partly shown is 3 * 3 + 2 = 11, and the last,
        // module 5 partly shown, is 14.
        const QImage expected = PictureOf(ModuleImage(3 * (module - 1) + state));
        ASSERT_FALSE(expected.isNull());
        // The navigation pane counts its module buttons from 0 and the activity view from 1, hence
        // module - 1 twice and plain module for the third.
        for (QToolButton* b :
             {nav.ModuleButton(TNavigationPane::pgTOC, module - 1),
              nav.ModuleButton(TNavigationPane::pgSequences, module - 1), activity->ModuleButton(module)}) {
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonIconOnly) << b->objectName().toStdString();
            EXPECT_EQ(PictureOf(b->icon()), expected) << b->objectName().toStdString();
        }
    };
    for (int m = 1; m <= 5; ++m) expectEverywhere(m, 0);
    // Pictures of different modules and states differ.
    EXPECT_NE(PictureOf(ModuleImage(0)), PictureOf(ModuleImage(3)));
    // Pictures 3 and 4 are module 2 shown and hidden. Without such differences the comparisons
    // between the bars would also pass if one picture stood for everything.
    EXPECT_NE(PictureOf(ModuleImage(3)), PictureOf(ModuleImage(4)));

    // Hidden from the table of contents' bar, then from the activity view's bar.
    w->findChild<QToolButton*>("tbM2")->click();
    expectEverywhere(2, 1);
    nav.ShowPage(TNavigationPane::pgActivities);
    activity->ModuleButton(4)->click();
    expectEverywhere(4, 1);
    activity->ModuleButton(4)->click();
    expectEverywhere(4, 0);
    w->findChild<QToolButton*>("tbM2")->click();
    expectEverywhere(2, 0);

    // A subject-matter category that keeps part of module 2: partly shown on every bar.
    nav.ShowPage(TNavigationPane::pgTOC);
    QMenu* menu = w->findChild<QToolButton*>("BtnFiltersSetting")->menu();
    ASSERT_NE(menu, nullptr);
    // QMenu sends this signal just before it pops up. The test never opens the menu, so it sends
    // the signal itself to let the window do its work for an opening menu before an entry is
    // triggered.
    emit menu->aboutToShow();
    QAction* quality = nullptr;
    for (QAction* a : menu->actions())
        if (a->objectName() == QLatin1String("mniCMC")) quality = a;
    ASSERT_NE(quality, nullptr);
    quality->trigger();
    // The quality category keeps "qos" and drops "ncov", so module 2 is in state 2. Nothing of
    // module 4 belongs to the category, so that module is in state 1, although its own button was
    // released before.
    expectEverywhere(2, 2);
    expectEverywhere(4, 1);
}

TEST_F(FilterCommandsTest, TheModuleButtonDropsItsSectionFilterEntriesAndReverseEmptiesTheFilter)
{
    auto w = openWindow(moduleApplication());
    TVirtualStringTree* toc = openedToc(*w);
    // The list names the sections to hide, by tag name alone and without the path. It is written
    // straight into the state here, so nothing in the tree changes until a button makes the filter
    // run.
    w->TreeState().FilteredSectionsNameList =
        QStringList{"m3-2-a-1-facilities-and-equipment", "m2-3-quality-overall-summary"};
    w->findChild<QToolButton*>("tbM3")->click();
    // Hiding module 3 takes the entry that lies in module 3 out of the list and leaves the entry
    // of module 2 alone.
    EXPECT_EQ(w->TreeState().FilteredSectionsNameList, QStringList{"m2-3-quality-overall-summary"});
    // The second click shows module 3 whole again because its section entry is gone. "qos" stays
    // hidden through the entry that is left, so five of the six documents remain.
    w->findChild<QToolButton*>("tbM3")->click();
    EXPECT_EQ(shownLeaves(toc), kAll - QSet<QString>{"qos"});

    // Reverse: every module hidden, the section filter emptied; the tree keeps its root.
    auto* reverse = w->findChild<QToolButton*>("tbMReverse");
    ASSERT_NE(reverse, nullptr);
    reverse->click();
    EXPECT_TRUE(w->TreeState().FilteredSectionsNameList.isEmpty());
    EXPECT_TRUE(shownLeaves(toc).isEmpty());
    ASSERT_NE(toc->GetFirst(), nullptr);
    EXPECT_TRUE(toc->GetFirst()->Visible) << "the tree never shows empty";
    // The module flags turn back, and as the section list was emptied by the first press, "qos"
    // returns as well. Reverse pressed twice therefore does not restore a section filter that was
    // set before.
    reverse->click();
    EXPECT_EQ(shownLeaves(toc), kAll);
}

TEST_F(FilterCommandsTest, EachSubjectMatterCategoryShowsItsSectionsAndShowAllEverything)
{
    auto w = openWindow(moduleApplication());
    TVirtualStringTree* toc = openedToc(*w);
    QMenu* menu = w->findChild<QToolButton*>("BtnFiltersSetting")->menu();
    ASSERT_NE(menu, nullptr) << "the filter button drops down the categories";
    auto entry = [&](const char* name) {
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String(name)) return a;
        // The cast is needed because a lambda without a stated return type must return the same
        // type everywhere, and a bare nullptr would not match the QAction* above.
        return static_cast<QAction*>(nullptr);
    };
    // The first three categories that show anything of modules 1 to 4 split module 2 between them:
    // "qos" goes with mniCMC and "ncov" with mniNonClinical. module2Shown is true in exactly those
    // two rows and decides below between picture 2 and picture 1.
    const struct {
        const char* entry;
        QSet<QString> shown;
        bool module2Shown;
    } cases[] = {{"mniAdministrative", {"cover"}, false},
                 {"mniCMC", {"qos", "m3doc"}, true},
                 {"mniNonClinical", {"ncov", "tox"}, true},
                 {"mniClinical", {"csr"}, false},
                 // No promotional material in this application: nothing but the tree's root.
                 {"PromotionalMaterial1", {}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        QAction* a = entry(c.entry);
        ASSERT_NE(a, nullptr);
        emit menu->aboutToShow();
        ASSERT_TRUE(a->isEnabled());
        // The cases follow each other without showing everything in between. Each category
        // therefore has to replace the one before it: after mniCMC, mniNonClinical must bring back
        // "ncov" and "tox" as well as take away "qos" and "m3doc".
        a->trigger();
        EXPECT_EQ(shownLeaves(toc), c.shown);
        EXPECT_TRUE(a->isChecked());
        EXPECT_FALSE(entry("mniSubjectMatterAll")->isChecked());
        EXPECT_TRUE(w->TreeState().GlobalFilter.Filtered);
        EXPECT_TRUE(w->findChild<QToolButton*>("BtnFiltersSetting")->isChecked());
        EXPECT_FALSE(w->TreeState().IsBuildingSM());
        ASSERT_NE(toc->GetFirst(), nullptr);
        EXPECT_TRUE(toc->GetFirst()->Visible) << "the tree never shows empty";
        EXPECT_EQ(IsModule2NodeVisible(toc), c.module2Shown);
        EXPECT_TRUE(w->Navigation().FilterPictureOn());
        // Module 2 shows partly while the category keeps some of it, else hidden.
        EXPECT_EQ(w->Navigation().ModulePicture(1), c.module2Shown ? 2 : 1);
    }
    // Showing everything has to clear all the places where a category leaves its mark: the list of
    // section names, the five module flags, the pressed filter button and the pictures. Anything
    // left in one of them would show up in the checks that follow.
    entry("mniSubjectMatterAll")->trigger();
    EXPECT_EQ(shownLeaves(toc), kAll);
    EXPECT_TRUE(w->TreeState().FilteredSectionsNameList.isEmpty());
    EXPECT_FALSE(w->TreeState().GlobalFilter.Module1Filter || w->TreeState().GlobalFilter.Module2Filter
                 || w->TreeState().GlobalFilter.Module3Filter || w->TreeState().GlobalFilter.Module4Filter
                 || w->TreeState().GlobalFilter.Module5Filter);
    EXPECT_FALSE(w->findChild<QToolButton*>("BtnFiltersSetting")->isChecked()) << "filter is off";
    EXPECT_FALSE(w->Navigation().FilterPictureOn());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(w->Navigation().ModulePicture(i), 0);
}

TEST_F(FilterCommandsTest, PromotionalMaterialsShowOnlyTheUsPromotionalSection)
{
    // The promotional document is added to this test's own copy of the description, so kAll does
    // not contain it and the expected sets are written out.
    ectdgen::ApplicationDescription app = moduleApplication();
    app.sequences[0].leaves << leaf("promo", kPromo);
    auto w = openWindow(app);
    TVirtualStringTree* toc = openedToc(*w);
    ASSERT_TRUE(shownLeaves(toc).contains("promo"));
    Named<TFilterCommands>(*w, "FilterCommands")->CategoryAction(TFilterCommands::smPromotional)->trigger();
    EXPECT_EQ(shownLeaves(toc), QSet<QString>{"promo"});
    // "promo" and "cover" both lie in module 1, so hiding whole modules could not tell them apart.
    // The administrative category must bring back the one and drop the other.
    Named<TFilterCommands>(*w, "FilterCommands")->CategoryAction(TFilterCommands::smAdministrative)->trigger();
    EXPECT_EQ(shownLeaves(toc), QSet<QString>{"cover"});
}

TEST_F(FilterCommandsTest, ViewThisSectionOnlyKeepsTheSectionAndItsAncestorsUntilTurnedOff)
{
    auto w = openWindow(moduleApplication());
    TVirtualStringTree* toc = openedToc(*w);
    TVirtualNode* m3 = findSection(toc, "m3-quality");
    ASSERT_NE(m3, nullptr);
    // The command of the tree menu works on the focused node, so the focus has to be set before
    // the menu is told that it opens.
    toc->SetFocusedNode(m3);
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    ASSERT_TRUE(Named<QAction>(*w, "Viewthissectiononly1")->isVisible());
    Named<QAction>(*w, "Viewthissectiononly1")->trigger();
    EXPECT_EQ(shownLeaves(toc), QSet<QString>{"m3doc"});
    EXPECT_TRUE(shown(m3));
    EXPECT_FALSE(shown(findSection(toc, "m5-clinical-study-reports")));
    EXPECT_TRUE(w->TreeState().IsSectionOnly(true));
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    // One action both starts and ends the mode. Its text is compared after aboutToShow because the
    // menu's entries are brought up to date for the focused node at that moment.
    EXPECT_EQ(Named<QAction>(*w, "Viewthissectiononly1")->text(), LangTextOrKey("str.view.all.sections"));
    Named<QAction>(*w, "Viewthissectiononly1")->trigger();
    EXPECT_FALSE(w->TreeState().IsSectionOnly(true));
    EXPECT_EQ(shownLeaves(toc), kAll);
    // A leaf is no section: the entry is not offered.
    TVirtualNode* leafNode = nullptr;
    toc->Walk(nullptr, [&](TVirtualNode* n) {
        if (!leafNode && n->Data.NodeType == ntLeaf) leafNode = n;
    });
    ASSERT_NE(leafNode, nullptr);
    toc->SetFocusedNode(leafNode);
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    EXPECT_FALSE(Named<QAction>(*w, "Viewthissectiononly1")->isVisible());
}

// In the current view a leaf holds the documents that append to it: "View This Section Only"
// keeps them with the leaf.
TEST_F(FilterCommandsTest, ViewThisSectionOnlyKeepsWhatLiesBelowAKeptLeaf)
{
    ectdgen::ApplicationDescription app = moduleApplication();
    ectdgen::SequenceDescription next;
    next.number = "0001";
    next.date = "2024-02-15";
    next.submissionType = "amendment";
    ectdgen::LeafDescription addendum;
    addendum.operation = ectdgen::Operation::Append;
    addendum.id = "m3add";
    addendum.title = "Addendum to m3doc";
    addendum.modifiedId = "m3doc";
    // Copied after the operation was set, so this addendum appends too; only its id, title and
    // target differ. Neither addendum names a section: modifiedId alone ties it to its document in
    // the sequence before.
    ectdgen::LeafDescription toxAddendum = addendum;
    toxAddendum.id = "toxadd";
    toxAddendum.title = "Addendum to tox";
    toxAddendum.modifiedId = "tox";
    next.leaves = {addendum, toxAddendum};
    app.sequences << next;
    auto w = openWindow(app);
    TVirtualStringTree* toc = openedToc(*w);
    // Expanding a node can fill it with children that are themselves collapsed, so one pass is not
    // enough and each round opens a further level. The nodes are gathered first and expanded after
    // the walk, because filling a branch while walking would change the children being walked.
    // Twelve rounds are the upper bound; once nothing is collapsed, the rest do nothing.
    for (int round = 0; round < 12; ++round) {
        QList<TVirtualNode*> collapsed;
        toc->Walk(nullptr, [&](TVirtualNode* n) {
            if (n->ChildCount() > 0 && !toc->IsExpanded(n)) collapsed << n;
        });
        for (TVirtualNode* n : collapsed) toc->SetExpanded(n, true);
    }
    TVirtualNode* added = nullptr;
    toc->Walk(nullptr, [&](TVirtualNode* n) {
        if (!added && n->Data.NodeType == ntLeaf && n->Data.LeafInfo && n->Data.LeafInfo->ID == "m3add") added = n;
    });
    ASSERT_NE(added, nullptr);
    ASSERT_EQ(added->Parent->Data.NodeType, ntLeaf) << "the addendum lies below the leaf it appends to";
    ASSERT_TRUE(shownLeaves(toc).contains("m3add"));

    const struct {
        const char* section;
        QSet<QString> kept;
    } cases[] = {{"m3-quality", {"m3doc", "m3add"}},
                 {"m4-nonclinical-study-reports", {"tox", "toxadd"}},
                 {"m3-2-a-1-facilities-and-equipment", {"m3doc", "m3add"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        TVirtualNode* section = nullptr;
        toc->Walk(nullptr, [&](TVirtualNode* n) {
            // The condition on the parent skips a section that hangs directly below some other
            // kind of node, such as a sequence. A module's section is thus taken from below the
            // current view, and a deeper one from below another section.
            if (!section && n->Data.NodeType == ntSection && n->Data.SectionInfo
                && n->Data.SectionInfo->TagName == c.section && n->Parent
                && (n->Parent->Data.NodeType == ntCurrent || n->Parent->Data.NodeType == ntSection))
                section = n;
        });
        ASSERT_NE(section, nullptr);
        toc->SetFocusedNode(section);
        emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
        ASSERT_TRUE(Named<QAction>(*w, "Viewthissectiononly1")->isVisible());
        Named<QAction>(*w, "Viewthissectiononly1")->trigger();
        ASSERT_TRUE(w->TreeState().IsSectionOnly(true));
        EXPECT_EQ(shownLeaves(toc), c.kept);
        emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
        // The same action ends the mode again. Were it left on, the trigger of the next case would
        // end the mode instead of starting it on the new section.
        Named<QAction>(*w, "Viewthissectiononly1")->trigger();
        ASSERT_FALSE(w->TreeState().IsSectionOnly(true));
    }
}

TEST_F(FilterCommandsTest, TheSequencesPageListsEverySequenceInOrderAndGoToJumps)
{
    const struct {
        const char* region;
        const char* version;
    } regions[] = {{"us", "3.3"}, {"eu", "3.0.1"}, {"jp", "1.0"}};
    for (const auto& r : regions) {
        SCOPED_TRACE(r.region);
        ectdgen::ApplicationDescription description = ectdgen::SmallApplication(r.region, r.version);
        // The windows of all three regions use the same data folder within this one test, so each
        // application gets a folder of its own, such as "app-us".
        auto w = openWindow(description, QString("app-") + r.region);
        ASSERT_EQ(FrmMain->ShownApplication()->BackboneInfoManager->BackboneType, btApplication);
        TVirtualStringTree* seqTree = w->Navigation().SequenceTree();
        EXPECT_EQ(seqTree->GetFirst(), nullptr) << "built when the page is first shown";
        w->Navigation().ShowPage(TNavigationPane::pgSequences);
        TVirtualNode* appNode = seqTree->GetFirst();
        ASSERT_NE(appNode, nullptr);
        EXPECT_EQ(appNode->Data.NodeType, ntApplication);
        const int count = FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionCount();
        ASSERT_GE(count, 2);
        ASSERT_EQ(appNode->ChildCount(), count);
        QStringList numbers;
        for (const auto& child : appNode->Children) {
            ASSERT_EQ(child->Data.NodeType, ntSubmission);
            numbers << child->Data.SubmInfo->SequenceNumber;
        }
        // The numbers are sorted as text, which agrees with their numeric order as long as they
        // have the same width: "0002" comes before "0010", whereas "2" would come after "10".
        QStringList sorted = numbers;
        sorted.sort();
        EXPECT_EQ(numbers, sorted) << "oldest sequence first";
        auto* box = w->findChild<QComboBox*>("cbSequencesList");
        ASSERT_NE(box, nullptr);
        // The box holds one entry more than there are sequences. Entry 0 stands for the
        // application itself, so sequence k is found at entry k + 1.
        ASSERT_EQ(box->count(), count + 1);
        EXPECT_EQ(box->currentIndex(), 0);
        for (int k = 0; k < count; ++k) {
            EXPECT_EQ(box->itemText(k + 1),
                      GetFormatSubmissionCaption(*FrmMain->ShownApplication(), appNode->Children[k]->Data.SubmInfo));
            // The user picks the entry.
            box->setCurrentIndex(k + 1);
            // Setting the index from code does not send activated, which Qt keeps for a choice
            // made by the user. The signal is sent by hand, or the tree would not be asked to
            // jump.
            emit box->activated(k + 1);
            TVirtualNode* seq = appNode->Children[k].get();
            EXPECT_EQ(seqTree->FocusedNode(), seq);
            seqTree->SetExpanded(seq, true);
            ASSERT_GT(seq->ChildCount(), 0);
            EXPECT_NE(seq->FirstChild()->Data.NodeType, ntTempLoading) << "the sequence filled on expansion";
            bool hasSection = false;
            for (const auto& c : seq->Children) hasSection = hasSection || c->Data.NodeType == ntSection;
            EXPECT_TRUE(hasSection);
        }
        box->setCurrentIndex(0);
        emit box->activated(0);
        EXPECT_EQ(seqTree->FocusedNode(), appNode);
        // The module buttons filter the sequence tree as well.
        w->findChild<QToolButton*>("tbM1")->click();
        // The loop above expanded every sequence, so their sections exist by now. On unfilled
        // sequences there would be no section to look at and the check would pass without testing
        // anything.
        for (const auto& seq : appNode->Children)
            for (const auto& c : seq->Children)
                if (c->Data.NodeType == ntSection && c->Data.SectionInfo->TagName.startsWith("m1")) {
                    EXPECT_FALSE(c->Visible) << c->Data.SectionInfo->TagName.toStdString();
                }
        w->findChild<QToolButton*>("tbM1")->click();
    }
}

TEST_F(FilterCommandsTest, AReviewToggleShowsOnlyTheItemsWithItsReviewFlag)
{
    auto w = openWindow(moduleApplication());
    TVirtualStringTree* toc = openedToc(*w);
    // The toggle is asked for by its tag, here 2 for the notes, and by the page whose bar it is
    // on. Without a page it is the table of contents' copy, as the object names show:
    // "tbtnHasNote2" there, "tbtnHasNote" on the Sequences page.
    QToolButton* notes = w->Navigation().ReviewToggle(2);
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->objectName(), "tbtnHasNote2");
    QToolButton* otherCopy = w->Navigation().ReviewToggle(2, TNavigationPane::pgSequences);
    ASSERT_NE(otherCopy, nullptr);
    EXPECT_EQ(otherCopy->objectName(), "tbtnHasNote");
    // The review session writes the flags; here one document has notes.
    toc->Walk(nullptr, [](TVirtualNode* n) {
        // The flag belongs to the tree node's record, not to the leaf information, so it is set on
        // the nodes of this one tree.
        if (n->Data.NodeType == ntLeaf && n->Data.LeafInfo && n->Data.LeafInfo->ID == "tox") n->Data.HasNotes = true;
    });
    w->Navigation().SetReviewTogglesVisible(true);
    notes->click();
    EXPECT_TRUE(notes->isChecked());
    EXPECT_TRUE(otherCopy->isChecked()) << "both copies share the state";
    EXPECT_TRUE(w->TreeState().ReviewToggles().HasNote);
    EXPECT_EQ(shownLeaves(toc), QSet<QString>{"tox"});
    EXPECT_TRUE(w->TreeState().GlobalFilter.Filtered);
    EXPECT_EQ(notes->toolTip(), LangTextOrKey("str.turn.off.filter"));
    notes->click();
    EXPECT_FALSE(otherCopy->isChecked());
    EXPECT_FALSE(w->TreeState().ReviewToggles().HasNote);
    EXPECT_EQ(shownLeaves(toc), kAll);
    EXPECT_EQ(notes->toolTip(), LangTextOrKey("str.show.doc.with.notes"));
}

// Each review toggle, on both pages, gives the hint of its released state from the first showing,
// before it was ever pressed; pressing and releasing it comes back to that hint.
TEST_F(FilterCommandsTest, TheReviewTogglesHintWhatTheyShowBeforeTheFirstPress)
{
    auto w = openWindow(moduleApplication());
    openedToc(*w);
    w->Navigation().SetReviewTogglesVisible(true);
    // Ordered by the toggles' tags, which count from 1: the hint of tag 3, the tasks, is
    // released[2].
    const QString released[5] = {LangTextOrKey("str.show.qc.pending"), LangTextOrKey("str.show.doc.with.notes"),
                                 LangTextOrKey("str.show.doc.with.tasks"), LangTextOrKey("str.show.my.items"),
                                 QStringLiteral("Show approved items")};
    for (const TNavigationPane::TPage page : {TNavigationPane::pgTOC, TNavigationPane::pgSequences})
        for (int tag = 1; tag <= 5; ++tag) {
            SCOPED_TRACE(tag);
            QToolButton* toggle = w->Navigation().ReviewToggle(tag, page);
            ASSERT_NE(toggle, nullptr);
            // An empty expectation would also match a toggle that has no hint at all, so the text
            // itself is checked before it is used for the comparison.
            EXPECT_FALSE(released[tag - 1].isEmpty());
            EXPECT_EQ(toggle->toolTip(), released[tag - 1]) << toggle->objectName().toStdString();
            EXPECT_NE(toggle->toolTip(), toggle->text());
        }
    QToolButton* tasks = w->Navigation().ReviewToggle(3, TNavigationPane::pgSequences);
    w->Navigation().ShowPage(TNavigationPane::pgSequences);
    tasks->click();
    ASSERT_TRUE(tasks->isChecked());
    EXPECT_EQ(tasks->toolTip(), LangTextOrKey("str.turn.off.filter"));
    tasks->click();
    EXPECT_EQ(tasks->toolTip(), released[2]);
    // The table of contents' copy was never clicked itself. It follows the state of the other
    // page's copy, so its hint has to come back as well.
    EXPECT_EQ(w->Navigation().ReviewToggle(3, TNavigationPane::pgTOC)->toolTip(), released[2]);
}

// ---- The Sequences page's own filter tool bar ----

namespace {

// The sequence tree shown and every sequence filled.
TVirtualStringTree* openedSequences(TFrmMain& w)
{
    // The page has to be shown first, because the sequence tree is built on that occasion and has
    // no nodes before. The page stays in front when this returns, which matters to tests that then
    // click its bar or use the tree menu. Expanding a sequence changes that sequence's children
    // only, so the loop over the application's children is not disturbed.
    w.Navigation().ShowPage(TNavigationPane::pgSequences);
    TVirtualStringTree* seq = w.Navigation().SequenceTree();
    if (TVirtualNode* app = seq->GetFirst())
        for (const auto& s : app->Children) seq->SetExpanded(s.get(), true);
    return seq;
}

QToolButton* button(TFrmMain& w, const QString& name) { return w.findChild<QToolButton*>(name); }

} // namespace

TEST_F(FilterCommandsTest, TheSequencePagesModuleButtonsFilterTheSequenceTreeAndShowOnBothBars)
{
    auto w = openWindow(moduleApplication());
    TVirtualStringTree* toc = openedToc(*w);
    TVirtualStringTree* seq = openedSequences(*w);
    ASSERT_EQ(shownLeaves(seq), kAll);
    const struct {
        const char* module;
        QSet<QString> hidden;
    } cases[] = {{"1", {"cover"}}, {"2", {"qos", "ncov"}}, {"3", {"m3doc"}}, {"4", {"tox"}}, {"5", {"csr"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        // The page's own buttons carry the table of contents' names with "sv" added: "tbM3sv"
        // beside "tbM3".
        QToolButton* own = button(*w, QStringLiteral("tbM%1sv").arg(c.module));
        QToolButton* tocs = button(*w, QStringLiteral("tbM%1").arg(c.module));
        ASSERT_NE(own, nullptr);
        ASSERT_NE(tocs, nullptr);
        ASSERT_TRUE(own->isVisible()) << "the page in front shows its own bar";
        EXPECT_FALSE(tocs->isVisible()) << "the other page's bar is not in front";
        own->click();
        EXPECT_EQ(shownLeaves(seq), kAll - c.hidden);
        EXPECT_EQ(shownLeaves(toc), kAll - c.hidden) << "the module flags are one state for both trees";
        EXPECT_TRUE(own->isChecked());
        EXPECT_TRUE(tocs->isChecked());
        EXPECT_TRUE(button(*w, "tbFilterSettingssv")->isChecked());
        EXPECT_TRUE(button(*w, "BtnFiltersSetting")->isChecked());
        own->click();
        EXPECT_EQ(shownLeaves(seq), kAll);
        EXPECT_FALSE(own->isChecked());
        EXPECT_FALSE(tocs->isChecked());
        EXPECT_FALSE(button(*w, "tbFilterSettingssv")->isChecked());
    }
    // The reverse button of the page hides all five modules; the tree keeps its root.
    button(*w, "tnMReversesv")->click();
    EXPECT_TRUE(shownLeaves(seq).isEmpty());
    ASSERT_NE(seq->GetFirst(), nullptr);
    EXPECT_TRUE(seq->GetFirst()->Visible);
    // The reverse was pressed on the Sequences page, and the table of contents' buttons are looked
    // at, so this also proves that the two bars share one state.
    for (int i = 1; i <= 5; ++i) EXPECT_TRUE(button(*w, QStringLiteral("tbM%1").arg(i))->isChecked());
    button(*w, "tnMReversesv")->click();
    EXPECT_EQ(shownLeaves(seq), kAll);
    // The page's filter button drops down the subject-matter categories too.
    QMenu* menu = button(*w, "tbFilterSettingssv")->menu();
    ASSERT_NE(menu, nullptr);
    // Both filter buttons hold the very same menu object, so the check marks of the categories
    // cannot differ between the pages.
    EXPECT_EQ(menu, button(*w, "BtnFiltersSetting")->menu());
    emit menu->aboutToShow();
    Named<TFilterCommands>(*w, "FilterCommands")->CategoryAction(TFilterCommands::smClinical)->trigger();
    EXPECT_EQ(shownLeaves(seq), QSet<QString>{"csr"});
    EXPECT_TRUE(button(*w, "tbFilterSettingssv")->isChecked());
    Named<TFilterCommands>(*w, "FilterCommands")->ShowAllAction()->trigger();
    EXPECT_EQ(shownLeaves(seq), kAll);
}

// Filter settings accepted from the menu while the Sequences page is in front filter the
// sequence tree at once, and the table of contents as it comes to the front again.
TEST_F(FilterCommandsTest, FilterSettingsAcceptedOnTheSequencesPageReachTheTableOfContentsWhenItIsShown)
{
    auto w = openWindow(moduleApplication());
    TVirtualStringTree* toc = openedToc(*w);
    TVirtualStringTree* seq = openedSequences(*w);
    ASSERT_EQ(shownLeaves(seq), kAll);
    bool answered = false;
    // The timer has to be set before the action is triggered: trigger() comes back only when the
    // modal dialog has closed, and the answer is given from within the dialog's own event loop.
    // The local variables held by reference are still alive then. If no such dialog is in front,
    // the function returns early and answered stays false.
    QTimer::singleShot(0, w.get(), [&] {
        auto* dialog = qobject_cast<TFrmFiltersSetting*>(QApplication::activeModalWidget());
        if (!dialog) return;
        // The documents' submission type left out.
        for (int i = 0; i < dialog->clbST->count(); ++i)
            if (dialog->clbST->item(i)->data(Qt::UserRole).toString() == "original-application")
                dialog->clbST->item(i)->setCheckState(Qt::Unchecked);
        answered = true;
        QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
    });
    Named<QAction>(*w, "Filters1")->trigger();
    ASSERT_TRUE(answered) << "no filter settings dialog";
    // Every document of moduleApplication() belongs to the one sequence with the type
    // "original-application", so leaving that type out hides all six.
    EXPECT_TRUE(shownLeaves(seq).isEmpty());
    EXPECT_EQ(shownLeaves(toc), kAll) << "the page behind is filtered when it is shown";
    w->Navigation().ShowPage(TNavigationPane::pgTOC);
    EXPECT_TRUE(shownLeaves(toc).isEmpty());
}

TEST_F(FilterCommandsTest, TheSequencePagesReviewToggleFiltersTheSequenceTree)
{
    auto w = openWindow(moduleApplication());
    TVirtualStringTree* toc = openedToc(*w);
    TVirtualStringTree* seq = openedSequences(*w);
    // The review session writes the flags into both trees' records.
    for (TVirtualStringTree* t : {toc, seq})
        t->Walk(nullptr, [](TVirtualNode* n) {
            // Each tree has nodes and records of its own for the same document. A flag set in one
            // tree only would leave the other without a match once the toggle filters both.
            if (n->Data.NodeType == ntLeaf && n->Data.LeafInfo && n->Data.LeafInfo->ID == "m3doc")
                n->Data.HasTasks = true;
        });
    w->Navigation().SetReviewTogglesVisible(true);
    QToolButton* tasks = button(*w, "tbtnHasTask");
    ASSERT_NE(tasks, nullptr);
    // The tool bar lays its buttons out when events run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tasks->isVisible(); }, 20000))
        << "the sequence page's copy is on its own bar";
    EXPECT_TRUE(w->findChild<QWidget*>("tlbSVAnnotation")->isAncestorOf(tasks));
    tasks->click();
    EXPECT_TRUE(w->TreeState().ReviewToggles().HasTask);
    EXPECT_EQ(shownLeaves(seq), QSet<QString>{"m3doc"});
    EXPECT_EQ(shownLeaves(toc), QSet<QString>{"m3doc"});
    EXPECT_TRUE(button(*w, "tbtnHasTask2")->isChecked()) << "the table of contents' copy goes down too";
    EXPECT_EQ(tasks->toolTip(), LangTextOrKey("str.turn.off.filter"));
    // Released from the other page: both copies up, both trees whole again.
    w->Navigation().ShowPage(TNavigationPane::pgTOC);
    // The toggle was pressed on the Sequences page and is released through the table of contents'
    // copy, which only works because both act on one state. Afterwards both trees must be whole,
    // not just the one in front.
    button(*w, "tbtnHasTask2")->click();
    EXPECT_FALSE(w->TreeState().ReviewToggles().HasTask);
    EXPECT_FALSE(tasks->isChecked());
    EXPECT_EQ(tasks->toolTip(), LangTextOrKey("str.show.doc.with.tasks"));
    EXPECT_EQ(shownLeaves(seq), kAll);
    EXPECT_EQ(shownLeaves(toc), kAll);
}

TEST_F(FilterCommandsTest, ViewThisSectionOnlyIsAModeOfEachTreeOnItsOwn)
{
    auto w = openWindow(moduleApplication());
    TVirtualStringTree* toc = openedToc(*w);
    TVirtualStringTree* seq = openedSequences(*w);
    // Right-click on a section of the sequence tree: the tree menu offers the command.
    TVirtualNode* m3 = findSection(seq, "m3-quality");
    ASSERT_NE(m3, nullptr);
    seq->SetFocusedNode(m3);
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    ASSERT_TRUE(Named<QAction>(*w, "Viewthissectiononly1")->isVisible());
    Named<QAction>(*w, "Viewthissectiononly1")->trigger();
    // The argument picks the tree: true asks for the table of contents, false for the sequence
    // tree. The two answers are independent of each other.
    EXPECT_TRUE(w->TreeState().IsSectionOnly(false));
    EXPECT_FALSE(w->TreeState().IsSectionOnly(true));
    EXPECT_EQ(shownLeaves(seq), QSet<QString>{"m3doc"});
    EXPECT_EQ(shownLeaves(toc), kAll) << "the table of contents keeps its own state";

    // The table of contents gets a mode of its own on another section.
    w->Navigation().ShowPage(TNavigationPane::pgTOC);
    TVirtualNode* m5 = findSection(toc, "m5-clinical-study-reports");
    ASSERT_NE(m5, nullptr);
    toc->SetFocusedNode(m5);
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    // The text depends on the tree the menu opens for. The sequence tree is in its mode at this
    // point, yet the command still offers to start one here.
    EXPECT_EQ(Named<QAction>(*w, "Viewthissectiononly1")->text(), LangTextOrKey("str.view.this.section.only"));
    Named<QAction>(*w, "Viewthissectiononly1")->trigger();
    EXPECT_TRUE(w->TreeState().IsSectionOnly(true));
    EXPECT_EQ(shownLeaves(toc), QSet<QString>{"csr"});
    EXPECT_EQ(shownLeaves(seq), QSet<QString>{"m3doc"});

    // Ending the table of contents' mode leaves the sequence tree's mode as it was, also through
    // the next pass over the sequence tree.
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    EXPECT_EQ(Named<QAction>(*w, "Viewthissectiononly1")->text(), LangTextOrKey("str.view.all.sections"));
    Named<QAction>(*w, "Viewthissectiononly1")->trigger();
    EXPECT_FALSE(w->TreeState().IsSectionOnly(true));
    EXPECT_TRUE(w->TreeState().IsSectionOnly(false));
    EXPECT_EQ(shownLeaves(toc), kAll);
    // Two clicks leave the module flags as they were but make the filter pass over the trees
    // twice. The sequence tree must still show only "m3doc" after that, so its mode has to be kept
    // in the state and not merely in the nodes' visibility.
    button(*w, "tbM4")->click();
    button(*w, "tbM4")->click();
    EXPECT_EQ(shownLeaves(seq), QSet<QString>{"m3doc"});

    // And the sequence page ends its own.
    w->Navigation().ShowPage(TNavigationPane::pgSequences);
    // The mode is ended from the tree that has it: the Sequences page is brought to the front and
    // its section focused before the menu opens.
    seq->SetFocusedNode(m3);
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    EXPECT_EQ(Named<QAction>(*w, "Viewthissectiononly1")->text(), LangTextOrKey("str.view.all.sections"));
    Named<QAction>(*w, "Viewthissectiononly1")->trigger();
    EXPECT_FALSE(w->TreeState().IsSectionOnly(false));
    EXPECT_EQ(shownLeaves(seq), kAll);
}

// ---- The sequence tree's own handlers ----

TEST_F(FilterCommandsTest, ASequenceFillsOnlyOnceTheStudyPackageHasArrived)
{
    auto w = openWindow(ectdgen::SmallApplication("us", "3.3"));
    w->Navigation().ShowPage(TNavigationPane::pgSequences);
    TVirtualStringTree* seq = w->Navigation().SequenceTree();
    ASSERT_NE(seq->GetFirst(), nullptr);
    TVirtualNode* sequence = seq->GetFirst()->FirstChild();
    ASSERT_NE(sequence, nullptr);
    // The placeholder child marks a sequence that has not been filled yet. This sequence must stay
    // untouched until the second half of the test, so the first half expands another one.
    ASSERT_TRUE(HasLoadingChild(sequence));
    // Without a download nothing is waited for, whatever the flag says.
    FrmMain->Handoff().DownloadSTFFinished = false;
    // The last sequence serves for the case without a download. It must differ from the first,
    // which takes an application of at least two sequences.
    TVirtualNode* other = seq->GetFirst()->LastChild();
    ASSERT_NE(other, sequence);
    seq->SetExpanded(other, true);
    EXPECT_FALSE(HasLoadingChild(other));
    // The package download is under way; it ends a little later.
    ++StudyPackageDownloads;
    // The timer can fire only while events are being handled, so the expansion below has to keep
    // the event loop running as it waits. A wait that blocked the loop would never see the flag
    // change.
    QTimer::singleShot(150, [] { FrmMain->Handoff().DownloadSTFFinished = true; });
    QElapsedTimer clock;
    clock.start();
    seq->SetExpanded(sequence, true);
    // The download ends after 150 milliseconds; the bound is 10 lower to leave room for the
    // inexactness of the timer and the clock.
    EXPECT_GE(clock.elapsed(), 140) << "the fill waited for the download";
    EXPECT_TRUE(FrmMain->Handoff().DownloadSTFFinished);
    // The counter is global, so it is brought back to its old value. Otherwise later expansions in
    // the same process would take a download to be under way.
    --StudyPackageDownloads;
    EXPECT_FALSE(HasLoadingChild(sequence));
}

TEST_F(FilterCommandsTest, ADoubleClickOnAStudyFileNodeOpensItAndLeavesItsExpansionAlone)
{
    auto w = openWindow(ectdgen::SampleUsApplication(), "us");
    w->Navigation().ShowPage(TNavigationPane::pgSequences);
    TVirtualStringTree* tree = w->Navigation().SequenceTree();
    TVirtualNode* composite = nullptr;
    // The node sought lies in branches that are filled only on expansion. Each round looks through
    // what is there and then opens every collapsed node; the search ends with the round that finds
    // it, or after twelve.
    for (int round = 0; round < 12 && !composite; ++round) {
        QList<TVirtualNode*> collapsed;
        tree->Walk(nullptr, [&](TVirtualNode* n) {
            if (!composite && n->Data.NodeType == ntSTFCompositeSection) composite = n;
            if (n->ChildCount() > 0 && !tree->IsExpanded(n)) collapsed << n;
        });
        for (TVirtualNode* n : collapsed) tree->SetExpanded(n, true);
    }
    ASSERT_NE(composite, nullptr);
    ASSERT_GT(composite->ChildCount(), 0);
    for (const bool expanded : {false, true}) {
        SCOPED_TRACE(expanded ? "expanded" : "collapsed");
        // Both starting states are tried because a Qt tree view by default toggles a node on a
        // double click. A node that was simply always collapsed or always expanded would pass one
        // of the two cases.
        tree->SetExpanded(composite, expanded);
        // The mouse events go to a position in the viewport, so the row has to be scrolled into
        // view before its rectangle is taken. The rectangle is read after the expansion state is
        // set and the tree scrolled, since both can move rows.
        tree->scrollTo(tree->ViewIndexOf(composite));
        const QRect at = tree->visualRect(tree->ViewIndexOf(composite));
        ASSERT_TRUE(at.isValid());
        // Cleared in each round, so that the node left from the first double click cannot pass for
        // the result of the second.
        w->TreeState().JumpToNode = nullptr;
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at.center());
        // The double click leaves the button down; let it go, as the hand does.
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at.center());
        EXPECT_EQ(tree->IsExpanded(composite), expanded);
        EXPECT_EQ(w->TreeState().JumpToNode, composite) << "the double click opened the study file";
    }
}
