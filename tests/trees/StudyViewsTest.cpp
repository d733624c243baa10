// The study views: the outline built when the study page shows, the category tree built on its
// tab's first showing, their texts, the merge of studies whose IDs differ only in case, and that
// every tree works on records of its own.

#include "support/TestParse.h"
#include "foundation/LangModule.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "support/TestSupport.h"
#include "trees/StudyViews.h"
#include "trees/TocDisplay.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeHost.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"

#include <QFileInfo>
#include <QMap>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

// This file's own helpers and tests, apart from those of the files compiled with it.
namespace study_views_test {

namespace {

// Stands in for the application window: it is the parent widget of the trees and also the host
// they ask for shared state. Both hub and review are public so that a test can change them between
// two calls and see what the trees make of it.
class TestHost : public QWidget, public TTreeHost {
public:
    // Base classes are constructed before members, so the base gets the address of a hub that does
    // not exist yet. That is fine for keeping the pointer, but the base constructor must not use
    // the hub.
    TestHost() : TTreeHost(&hub) { }
    // The application the host's trees show.
    TDocumentHub hub;
    // What the review session tells the trees (nobody logged in unless a test says so).
    TReviewIndications review;
    TReviewIndications ReviewIndications() const override { return review; }
};

// Sections are given as a slash-separated path from the module down. EX-1 is filed here and ex-1
// in the sibling section below, so the two are separate studies in the outline although their IDs
// differ only in case.
const QString kControlled =
    QStringLiteral("m5-clinical-study-reports/m5-3-clinical-study-reports/m5-3-5-reports-of-efficacy-and-safety-studies"
                   "/m5-3-5-1-study-reports-of-controlled-clinical-studies-pertinent-to-the-claimed-indication");
const QString kUncontrolled =
    QStringLiteral("m5-clinical-study-reports/m5-3-clinical-study-reports/m5-3-5-reports-of-efficacy-and-safety-studies"
                   "/m5-3-5-2-study-reports-of-uncontrolled-clinical-studies");
const QString kToxicity =
    QStringLiteral("m4-nonclinical-study-reports/m4-2-study-reports/m4-2-3-toxicology/m4-2-3-1-single-dose-toxicity");

// The three values are the category's name, its information type and its value. The category tree
// shows the first as a node of its own and the other two together below it, here "route-of-admin"
// and then "[ich] oral".
const ectdgen::StudyCategory kOral{QStringLiteral("route-of-admin"), QStringLiteral("ich"), QStringLiteral("oral")};
const ectdgen::StudyCategory kRat{QStringLiteral("species"), QStringLiteral("ich"), QStringLiteral("rat")};

// Builds one leaf that carries a whole study, with one document for each title in the list. The
// documents keep the order of the titles, so tests may address them by index afterwards.
ectdgen::LeafDescription studyFile(const QString& leafId, const QString& section, const QString& version,
                                   const QString& studyId, const QString& title,
                                   const QList<ectdgen::StudyCategory>& categories, const QStringList& documents)
{
    ectdgen::LeafDescription l;
    l.id = leafId;
    l.section = section;
    ectdgen::StudyDescription st;
    st.dtdVersion = version;
    st.studyId = studyId;
    st.title = title;
    st.categories = categories;
    for (const QString& d : documents) {
        ectdgen::StudyDocument doc;
        // The size is read before the document is appended, so numbering starts at 0: "stfA" with
        // two titles gives "stfA-0" and "stfA-1". The test with a replaced document refers to such
        // an ID, so a change of this scheme must be made there too.
        doc.id = leafId + QLatin1Char('-') + QString::number(st.documents.size());
        doc.title = d;
        // The tag follows from the start of the title, and case counts: "Synopsis A" becomes a
        // synopsis, while "Body A" and any other title become a report body.
        doc.fileTag =
            d.startsWith(QLatin1String("Synopsis")) ? QStringLiteral("synopsis") : QStringLiteral("study-report-body");
        st.documents << doc;
    }
    l.study = st;
    return l;
}

// Three studies: EX-1 (file version 2.2) and ex-1 (1.0) in module 5, TOX-1 (2.2) in module 4.
ectdgen::ApplicationDescription studyApp()
{
    ectdgen::ApplicationDescription app;
    app.region = QStringLiteral("eu");
    app.m1Version = QStringLiteral("3.0.1");
    app.applicationNumber = QStringLiteral("EMEA/H/C/001234");
    ectdgen::SequenceDescription s;
    s.number = QStringLiteral("0000");
    // The categories are spread on purpose: "oral" holds EX-1 and ex-1, "rat" holds ex-1 and
    // TOX-1. So ex-1 appears under two values, once beside a study it merges with and once without
    // it.
    s.leaves = {studyFile("stfA", kControlled, "2.2", "EX-1", "Study A", {kOral}, {"Body A", "Synopsis A"}),
                studyFile("stfB", kUncontrolled, "1.0", "ex-1", "Study B", {kOral, kRat}, {"Body B"}),
                studyFile("stfC", kToxicity, "2.2", "TOX-1", "Toxicity", {kRat}, {"Body C"})};
    app.sequences = {s};
    return app;
}

// Writes an application to a temporary folder, parses it and sets up the study page over it. The
// order of the members matters, because they are destroyed in reverse: the host goes before the
// parse, so the trees it owns never outlive the document they show.
struct StudyPage {
    // Declared first, so the variable is set before any other member is constructed and stays set
    // until all of them are gone.
    testsupport::ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    QTemporaryDir dir;
    TestParse parse;
    TestHost host;
    // The raw pointers in this struct are owned through Qt: host deletes this tree and the tab
    // widget, and the tab widget deletes the two study trees. They must not be deleted here as
    // well.
    TVirtualStringTree* toc = new TVirtualStringTree(&host);
    QTabWidget* pages = new QTabWidget(&host);
    TVirtualStringTree* outline = new TVirtualStringTree(pages);
    TVirtualStringTree* category = new TVirtualStringTree(pages);
    std::unique_ptr<TStudyViews> views;
    // Tests must assert this right after construction. The ASSERT macros return from the function
    // they stand in and cannot be used in a constructor, so a failed setup is reported through
    // this flag instead.
    bool ok = false;

    explicit StudyPage(const ectdgen::ApplicationDescription& description)
    {
        ectdgen::WriteOptions options;
        options.dtdDir = testsupport::DtdDir();
        const auto written = ectdgen::WriteApplication(description, dir.path(), options);
        EXPECT_TRUE(written.ok) << written.error.toStdString();
        // The hub gets the parse's shared document before the folder is read, and the table of
        // contents display below is given the same one, so host and tree refer to one document.
        host.hub.Replace(parse.Shared());
        parse.ReadApplicationFolder(dir.path());
        toc->setObjectName(QStringLiteral("VSTeCTDTOC"));
        outline->setObjectName(QStringLiteral("VSTSTF"));
        category->setObjectName(QStringLiteral("VSTSTFCategoryView"));
        toc->SetDisplay(std::make_shared<TTocDisplay>(&host, parse.Shared()));
        // The order of the tabs fixes their indexes: 0 is the outline and 1 the category view. The
        // first tab added becomes the current one, so a later setCurrentIndex(1) is a real change
        // of tab and is signalled as such.
        pages->addTab(outline, QStringLiteral("Outline View"));
        pages->addTab(category, QStringLiteral("Category View"));
        views = std::make_unique<TStudyViews>(host, toc, outline, category, pages, nullptr);
        // The table of contents is filled last, from the document read above. The study trees are
        // still empty after this; a test fills them by calling PageShown and by switching to the
        // second tab.
        AddApplicationToTreeView(parse.Document(), toc, nullptr);
        ok = written.ok && parse.ApplicationInfo;
    }
    // The views go first, so they no longer react while the trees are emptied. The trees are
    // cleared here, in the destructor's body, because the host and the parsed document still exist
    // at this point.
    ~StudyPage()
    {
        views.reset();
        outline->Clear();
        category->Clear();
        toc->Clear();
    }
};

// Collects nodes in the order of the walk, which lets tests index the result, such as details[0]
// for "oral". Without a start node the whole tree is searched; with one, that node itself is left
// out even if it is of the wanted kind.
std::vector<TVirtualNode*> nodesOfKind(TVirtualStringTree* tree, TNodeType kind, TVirtualNode* below = nullptr)
{
    std::vector<TVirtualNode*> found;
    tree->Walk(below, [&](TVirtualNode* n) {
        if (n != below && n->Data.NodeType == kind) found.push_back(n);
    });
    return found;
}

// Asks the tree's display, so the result is the text a user would read, with the study ID in front
// or a path behind it, and not the title stored in the record.
QString text(TVirtualStringTree* tree, TVirtualNode* n) { return tree->Display()->GetText(tree, n); }

QStringList texts(TVirtualStringTree* tree, const std::vector<TVirtualNode*>& nodes)
{
    QStringList list;
    for (TVirtualNode* n : nodes) list << text(tree, n);
    return list;
}

// Finds the first study node with exactly this ID. The comparison heeds case, so "EX-1" and "ex-1"
// are different here. In the category tree a study can stand under several values, so pass the
// value's node as the start to get the right one. The result is null if nothing matches.
TVirtualNode* compositeOf(TVirtualStringTree* tree, const QString& id, TVirtualNode* below = nullptr)
{
    for (TVirtualNode* n : nodesOfKind(tree, ntSTFCompositeSection, below))
        if (n->Data.STFLeafInfo && n->Data.STFLeafInfo->STFStudyID == id) return n;
    return nullptr;
}

// Gives the IDs of the files gathered in one study node, sorted so that the order of merging does
// not matter. The node must have a study record, as this is not checked here.
QStringList versionIds(const TVirtualNode* composite)
{
    QStringList ids;
    for (const TLeafInfo* l : composite->Data.STFLeafInfo->STFLeafInfoList) ids << l->ID;
    ids.sort();
    return ids;
}

// Title -> file of every study leaf below the composite.
QMap<QString, QString> documents(TVirtualStringTree* tree, TVirtualNode* composite)
{
    QMap<QString, QString> files;
    // Callers expand the study first, since that is what opens its documents. The map is keyed by
    // title, so two documents with the same title below one study would count as one.
    for (TVirtualNode* n : nodesOfKind(tree, ntSTFLeaf, composite)) {
        const TLeafInfo* leaf = GetLeafInfoOfNode(&n->Data);
        // Cuts the suffix off the shown text: "Body <0000/m5/...>" becomes "Body". A node without
        // leaf information is kept with an empty file, so that a test can notice it.
        files.insert(text(tree, n).section(QStringLiteral(" <"), 0, 0), leaf ? leaf->url : QString());
    }
    return files;
}

} // namespace

TEST(StudyViews, OutlineAndCategoriesShowTheStudiesOfBothFileVersions)
{
    StudyPage p(studyApp());
    ASSERT_TRUE(p.ok);
    // PageShown takes this flag by reference and clears it once the outline is built. Passing the
    // same variable again therefore asks for no second build.
    bool load = true;
    p.views->PageShown(load);
    EXPECT_FALSE(load);
    TVirtualNode* root = p.outline->GetFirst();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Data.NodeType, ntApplication);
    EXPECT_TRUE(text(p.outline, root).endsWith(QStringLiteral(" - ") + LangTextOrKey("ectd.current.view")))
        << text(p.outline, root).toStdString();
    QStringList studies = texts(p.outline, nodesOfKind(p.outline, ntSTFCompositeSection));
    // Sorting goes by character code, with capitals before small letters, which is why "<ex-1>"
    // comes after "<TOX-1>" in the expected list.
    studies.sort();
    EXPECT_EQ(studies, (QStringList{"<EX-1> Study A", "<TOX-1> Toxicity", "<ex-1> Study B"}));
    EXPECT_TRUE(p.category->GetFirst() == nullptr) << "built on its tab's first showing";

    // The change of tab is the only trigger here: no method of the views is called, yet the
    // category tree, empty one line earlier, must now be filled.
    p.pages->setCurrentIndex(1);
    EXPECT_EQ(p.host.StudyTreeInFront(), wiCategory);
    TVirtualNode* croot = p.category->GetFirst();
    ASSERT_NE(croot, nullptr);
    EXPECT_EQ(croot->Data.NodeType, ntApplication);
    EXPECT_EQ(texts(p.category, nodesOfKind(p.category, ntCategory)), (QStringList{"route-of-admin", "species"}));
    const std::vector<TVirtualNode*> details = nodesOfKind(p.category, ntCategoryDetail);
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(texts(p.category, details), (QStringList{"[ich] oral", "[ich] rat"}));
    // Under "oral" the two studies whose IDs differ only in case are one node with both versions.
    const std::vector<TVirtualNode*> oral = nodesOfKind(p.category, ntSTFCompositeSection, details[0]);
    // One node is expected although two studies have this category. The check must stop the test
    // on failure, because oral[0] is read next and again at the end.
    ASSERT_EQ(oral.size(), 1u);
    EXPECT_EQ(versionIds(oral[0]), (QStringList{"stfA", "stfB"}));
    // EX-1 does not have the "rat" category, so ex-1 has no partner to merge with here and keeps
    // its own ID and title.
    QStringList rat = texts(p.category, nodesOfKind(p.category, ntSTFCompositeSection, details[1]));
    rat.sort();
    EXPECT_EQ(rat, (QStringList{"<TOX-1> Toxicity", "<ex-1> Study B"}));
    // The merge worked on the category tree's own records.
    TVirtualNode* outlineA = compositeOf(p.outline, "EX-1");
    TVirtualNode* outlineB = compositeOf(p.outline, "ex-1");
    ASSERT_TRUE(outlineA && outlineB);
    EXPECT_EQ(versionIds(outlineA), QStringList{"stfA"});
    EXPECT_EQ(versionIds(outlineB), QStringList{"stfB"});
    // Compares the addresses of the records, not their contents: a shared record would let the
    // merge in the category tree show through in the outline.
    EXPECT_NE(oral[0]->Data.STFLeafInfo, outlineA->Data.STFLeafInfo);
}

TEST(StudyViews, TheSameDocumentInBothTreesOpensTheSameFileAndNeitherChangesTheOther)
{
    StudyPage p(studyApp());
    ASSERT_TRUE(p.ok);
    bool load = true;
    p.views->PageShown(load);
    p.pages->setCurrentIndex(1);
    TVirtualNode* outlineA = compositeOf(p.outline, "EX-1");
    ASSERT_NE(outlineA, nullptr);
    const std::vector<TVirtualNode*> details = nodesOfKind(p.category, ntCategoryDetail);
    ASSERT_FALSE(details.empty());
    // The merged node below "oral" answers to "EX-1". Looking for "ex-1" there would not find it,
    // as the lookup heeds case.
    TVirtualNode* categoryA = compositeOf(p.category, "EX-1", details[0]);
    ASSERT_NE(categoryA, nullptr);

    // The user's road: expanding the nodes opens the studies.
    p.outline->SetExpanded(outlineA, true);
    const QMap<QString, QString> inOutline = documents(p.outline, outlineA);
    EXPECT_EQ(inOutline.keys(), (QStringList{"Body A", "Synopsis A"}));
    p.category->SetExpanded(categoryA, true);
    const QMap<QString, QString> inCategory = documents(p.category, categoryA);
    // The merged node offers the documents of both studies, so "Body B" of ex-1 joins the two of
    // EX-1.
    EXPECT_EQ(inCategory.keys(), (QStringList{"Body A", "Body B", "Synopsis A"}));
    for (const QString& title : inOutline.keys()) {
        SCOPED_TRACE(title.toStdString());
        EXPECT_FALSE(inOutline[title].isEmpty());
        // Both maps are const, so a title missing from the second one reads as an empty string and
        // is not inserted. The check before this one rules out an empty file on the outline's
        // side, so a missing title fails here.
        EXPECT_EQ(inOutline[title], inCategory[title]);
        EXPECT_TRUE(QFileInfo(inOutline[title]).isFile()) << inOutline[title].toStdString();
    }
    // The outline still shows what it showed.
    EXPECT_EQ(documents(p.outline, outlineA), inOutline);
    EXPECT_NE(outlineA->Data.STFLeafInfo, categoryA->Data.STFLeafInfo);

    // Expanding again (after a collapse) adds nothing; neither does showing the page again.
    const int outlineRows = int(nodesOfKind(p.outline, ntSTFLeaf).size());
    const int categoryRows = int(nodesOfKind(p.category, ntSTFLeaf).size());
    p.outline->SetExpanded(outlineA, false);
    p.outline->SetExpanded(outlineA, true);
    p.category->SetExpanded(categoryA, false);
    p.category->SetExpanded(categoryA, true);
    // The flag was cleared by the first showing, so this one must leave the outline alone. The
    // node pointers taken earlier are used again below and rely on that.
    p.views->PageShown(load);
    EXPECT_EQ(int(nodesOfKind(p.outline, ntSTFLeaf).size()), outlineRows);
    EXPECT_EQ(int(nodesOfKind(p.category, ntSTFLeaf).size()), categoryRows);
    EXPECT_EQ(documents(p.outline, outlineA), inOutline);
}

TEST(StudyViews, AUs33ApplicationWithStudyTaggingFilesShowsItsStudies)
{
    StudyPage p(ectdgen::SampleUsApplication());
    ASSERT_TRUE(p.ok);
    // Checks the premise: if the shared sample no longer held such a sequence, the test would
    // otherwise go on and prove nothing about it.
    ASSERT_TRUE(HoldsUS33Sequence(p.parse.ApplicationInfo));
    bool load = true;
    p.views->PageShown(load);
    EXPECT_FALSE(nodesOfKind(p.outline, ntSTFCompositeSection).empty());
}

TEST(StudyViews, AnApplicationWithoutStudiesLeavesBothTreesEmpty)
{
    ectdgen::ApplicationDescription app = studyApp();
    // A leaf made from scratch has no study attached, so the application still has content but
    // nothing for the study trees.
    app.sequences[0].leaves = {ectdgen::LeafDescription()};
    app.sequences[0].leaves[0].section =
        QStringLiteral("m2-common-technical-document-summaries/m2-3-quality-overall-summary");
    app.sequences[0].leaves[0].title = QStringLiteral("Summary");
    StudyPage p(app);
    ASSERT_TRUE(p.ok);
    bool load = true;
    p.views->PageShown(load);
    EXPECT_EQ(p.outline->GetFirst(), nullptr);
    p.pages->setCurrentIndex(1);
    EXPECT_EQ(p.category->GetFirst(), nullptr);
}

TEST(StudyViews, ReplacedDocumentsLeaveTheOutlineOfTheCurrentViewOnly)
{
    ectdgen::ApplicationDescription app = studyApp();
    ectdgen::SequenceDescription s1;
    s1.number = QStringLiteral("0001");
    ectdgen::LeafDescription replace;
    replace.operation = ectdgen::Operation::Replace;
    // This is the ID studyFile gives the first document of "stfA", which is "Body A". The new leaf
    // in sequence 0001 therefore replaces that document and leaves "Synopsis A" alone.
    replace.modifiedId = QStringLiteral("stfA-0");
    replace.modifiedSequence = QStringLiteral("0000");
    s1.leaves = {replace};
    app.sequences << s1;
    StudyPage p(app);
    ASSERT_TRUE(p.ok);
    // Lists the titles of the visible documents only, so a node that is in the tree but hidden
    // does not count. The study is looked up on each call because the outline is built anew
    // between the two calls. A missing study is reported and gives an empty list, as ASSERT cannot
    // be used in a lambda that returns a value.
    const auto shownDocuments = [&p](TVirtualStringTree* tree) {
        TVirtualNode* study = compositeOf(tree, "EX-1");
        EXPECT_NE(study, nullptr);
        if (!study) return QStringList();
        tree->SetExpanded(study, true);
        QStringList shown;
        for (TVirtualNode* n : nodesOfKind(tree, ntSTFLeaf, study))
            if (n->Visible) shown << text(tree, n).section(QStringLiteral(" <"), 0, 0);
        shown.sort();
        return shown;
    };
    bool load = true;
    p.views->PageShown(load);
    EXPECT_EQ(shownDocuments(p.outline), QStringList{"Synopsis A"});

    // The cumulative view keeps the replaced document.
    p.host.TOCViewType = vtCumulativeView;
    // The load flag is already false after the first showing, so the new build is asked for
    // through this member.
    p.views->needToRefreshSTF = true;
    p.views->PageShown(load);
    EXPECT_EQ(shownDocuments(p.outline), (QStringList{"Body A", "Synopsis A"}));
}

// A study document whose file a study of a later sequence names too shows the cross-reference
// suffix, and one whose file is its own shows its relative path: both with "/" between the
// folders, as paths are shown on this system.
TEST(StudyViews, TheSuffixesOfStudyDocumentsShowSlashPaths)
{
    const QString shared = "m5/53-clin-stud-rep/535-rep-effic-safety-stud/ex-1/report-body.pdf";
    const QString own = "m5/53-clin-stud-rep/535-rep-effic-safety-stud/ex-1/synopsis.pdf";
    ectdgen::LeafDescription stf =
        studyFile("stf", kControlled, "2.2", "EX-1", "Study EX-1", {kOral}, {"Body", "Synopsis"});
    // Paths are relative to the folder of the sequence that holds the study, so in sequence 0000
    // this one is shown as "0000/m5/...".
    stf.study->documents[0].file = shared;
    stf.study->documents[1].file = own;
    ectdgen::ApplicationDescription app;
    app.region = QStringLiteral("eu");
    app.m1Version = QStringLiteral("3.0.1");
    app.applicationNumber = QStringLiteral("EMEA/H/C/001234");
    ectdgen::SequenceDescription s0;
    s0.number = QStringLiteral("0000");
    s0.leaves = {stf};
    ectdgen::SequenceDescription s1;
    s1.number = QStringLiteral("0001");
    // A second study names the first one's report body.
    ectdgen::LeafDescription other =
        studyFile("stf2", kUncontrolled, "2.2", "EX-2", "Study EX-2", {kOral}, {"Same body"});
    // Leads from the folder of sequence 0001 up and into 0000, so both studies name the same file
    // on disk and no second copy is written under 0001.
    other.study->documents[0].file = "../0000/" + shared;
    s1.leaves = {other};
    app.sequences = {s0, s1};
    StudyPage p(app);
    ASSERT_TRUE(p.ok);
    bool load = true;
    p.views->PageShown(load);
    TVirtualNode* study = compositeOf(p.outline, "EX-1");
    ASSERT_NE(study, nullptr);
    p.outline->SetExpanded(study, true);
    // Reads the texts anew on each call, so the same rows can be compared before and after the
    // cross-references are worked out.
    const auto rows = [&] {
        QStringList out = texts(p.outline, nodesOfKind(p.outline, ntSTFLeaf, study));
        out.sort();
        return out;
    };
    EXPECT_EQ(rows(), (QStringList{"Body <0000/" + shared + ">", "Synopsis <0000/" + own + ">"}));
    // "Leafs reference the same file" over the tree: the shared document shows where its file lies.
    for (TVirtualNode* n : nodesOfKind(p.outline, ntSTFCompositeSection)) p.outline->SetExpanded(n, true);
    QList<PItemNodeInfo> listed;
    // The collected list is not looked at here; what counts is the effect of the call on the texts
    // of the tree.
    BuildStudyViewCRList(p.parse.Document(), p.outline, listed, nullptr);
    // Taken from the language module, so the expected text follows the language in use.
    const QString crossReference = LangText("str.cross.reference", "Cross-reference");
    EXPECT_EQ(rows(),
              (QStringList{"Body <" + crossReference + ": 0000/" + shared + ">", "Synopsis <0000/" + own + ">"}));
}

// The window shows its "Please wait" window while an outline is built: the build says when it
// starts and ends; a showing that builds nothing says nothing.
TEST(StudyViews, AnOutlineBuildAnnouncesItsStartAndItsEnd)
{
    StudyPage p(studyApp());
    ASSERT_TRUE(p.ok);
    QList<bool> progress;
    QObject::connect(p.views.get(), &TStudyViews::buildProgress, [&](bool starting) { progress << starting; });
    bool load = true;
    EXPECT_TRUE(p.views->PageShown(load));
    // Exactly one start followed by one end: a second pair would mean that the outline was built
    // twice for one showing.
    EXPECT_EQ(progress, (QList<bool>{true, false}));
    EXPECT_GT(p.outline->TopLevelCount(), 0);
    progress.clear();
    load = false;
    EXPECT_FALSE(p.views->PageShown(load));
    EXPECT_TRUE(progress.isEmpty());
}

TEST(StudyViews, ADoubleClickOnAStudyOpensItsFileAndLeavesTheNodeAsItWas)
{
    StudyPage p(studyApp());
    ASSERT_TRUE(p.ok);
    QList<TVirtualNode*> opened;
    QObject::connect(p.views.get(), &TStudyViews::nodeOpenRequested,
                     [&](TVirtualStringTree*, TVirtualNode* node) { opened << node; });
    // The page gets a definite size and is shown, because the clicks below need real row positions
    // inside the viewport.
    p.host.resize(800, 600);
    p.pages->resize(800, 600);
    p.host.show();
    bool load = true;
    p.views->PageShown(load);
    TVirtualNode* study = compositeOf(p.outline, "TOX-1");
    ASSERT_NE(study, nullptr);
    // Opens the ancestors from the parent upwards and stops before the tree's hidden root. The
    // study gets a visible row this way but stays closed itself, which the next check confirms.
    for (TVirtualNode* n = study->Parent; n && n != p.outline->RootNode(); n = n->Parent)
        p.outline->SetExpanded(n, true);
    ASSERT_FALSE(p.outline->IsExpanded(study));
    const QRect cell = p.outline->visualRect(p.outline->ViewIndexOf(study));
    ASSERT_TRUE(cell.isValid());
    // A cell can be wider than the viewport, and its centre would then lie outside it. With a cell
    // 1800 wide and a viewport 800 wide, the centre at 900 is replaced by 400.
    const QPoint at(std::min(cell.center().x(), p.outline->viewport()->width() / 2), cell.center().y());
    QTest::mouseClick(p.outline->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(p.outline->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front(), study);
    EXPECT_FALSE(p.outline->IsExpanded(study));
    // A double click elsewhere still toggles: a section opens.
    p.outline->SetExpanded(study->Parent, false);
    const QRect sectionCell = p.outline->visualRect(p.outline->ViewIndexOf(study->Parent));
    const QPoint sectionAt(std::min(sectionCell.center().x(), p.outline->viewport()->width() / 2),
                           sectionCell.center().y());
    QTest::mouseClick(p.outline->viewport(), Qt::LeftButton, {}, sectionAt);
    QTest::mouseDClick(p.outline->viewport(), Qt::LeftButton, {}, sectionAt);
    EXPECT_TRUE(p.outline->IsExpanded(study->Parent));
    // Still the one request from the study, so the double click on the section asked for nothing
    // to be opened.
    EXPECT_EQ(opened.size(), 1);
}

// Enter on a study opens it; on a section it opens nothing.
TEST(StudyViews, EnterOnAStudyAsksForItToBeOpenedAndOnASectionDoesNot)
{
    StudyPage p(studyApp());
    ASSERT_TRUE(p.ok);
    QList<TVirtualNode*> opened;
    QObject::connect(p.views.get(), &TStudyViews::nodeOpenRequested,
                     [&](TVirtualStringTree*, TVirtualNode* node) { opened << node; });
    p.host.show();
    bool load = true;
    p.views->PageShown(load);
    TVirtualNode* study = compositeOf(p.outline, "TOX-1");
    ASSERT_NE(study, nullptr);
    for (TVirtualNode* n = study->Parent; n && n != p.outline->RootNode(); n = n->Parent)
        p.outline->SetExpanded(n, true);
    p.outline->SetFocusedNode(study->Parent);
    // Without this check the next one could pass for the wrong reason, namely because the key
    // reached no section at all.
    ASSERT_EQ(p.outline->FocusedNode(), study->Parent);
    QTest::keyClick(p.outline, Qt::Key_Return);
    EXPECT_TRUE(opened.isEmpty());
    p.outline->SetFocusedNode(study);
    QTest::keyClick(p.outline, Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front(), study);
}

TEST(StudyViews, NonclinicalStudiesKeepTheirPictureUnderACategory)
{
    StudyPage p(studyApp());
    ASSERT_TRUE(p.ok);
    bool load = true;
    p.views->PageShown(load);
    p.pages->setCurrentIndex(1);
    const std::vector<TVirtualNode*> details = nodesOfKind(p.category, ntCategoryDetail);
    ASSERT_EQ(details.size(), 2u);
    for (TVirtualStringTree* tree : {p.outline, p.category}) {
        SCOPED_TRACE(tree->objectName().toStdString());
        // details[1] is "rat", the value that TOX-1 and ex-1 share and where ex-1 is not merged
        // into EX-1. For the outline the start is null, so the whole tree is searched.
        TVirtualNode* tox = compositeOf(tree, "TOX-1", tree == p.category ? details[1] : nullptr);
        TVirtualNode* ex = compositeOf(tree, "ex-1", tree == p.category ? details[1] : nullptr);
        ASSERT_TRUE(tox && ex);
        EXPECT_EQ(tree->Display()->GetStateImageIndex(tree, tox, false), 51);
        EXPECT_EQ(tree->Display()->GetStateImageIndex(tree, ex, false), 30);
    }
}

TEST(StudyViews, ReviewMarksAreDrawnOnDocumentsOnly)
{
    StudyPage p(studyApp());
    ASSERT_TRUE(p.ok);
    bool load = true;
    p.views->PageShown(load);
    TVirtualNode* study = compositeOf(p.outline, "EX-1");
    ASSERT_NE(study, nullptr);
    p.outline->SetExpanded(study, true);
    // This local name hides the documents() helper for the rest of the test.
    const std::vector<TVirtualNode*> documents = nodesOfKind(p.outline, ntSTFLeaf, study);
    const std::vector<TVirtualNode*> sections = nodesOfKind(p.outline, ntSTFSection, study);
    ASSERT_FALSE(documents.empty());
    ASSERT_FALSE(sections.empty());
    TVirtualNode* doc = documents.front();
    TVirtualNode* section = sections.front();
    // Marks depend on the host as well as on the node: the user's right and the login are both set
    // here, and the right is taken away again at the end.
    p.host.SetUserHasPrivilege(true);
    p.host.review.LoggedIn = true;
    p.host.review.reviewNote = p.host.review.createTask = p.host.review.reviewStatus = "2";
    p.host.review.NeedAttention = "Need Attention";
    p.host.review.QCPass = "Q.C. Pass";
    p.host.review.RegulatoryApproved = "Approved";
    // The document and the section get the same marks, so a difference in how they are painted can
    // only come from the kind of node. The status text equals the host's QCPass text set above.
    for (TVirtualNode* n : {doc, section}) {
        n->Data.HasNotes = n->Data.HasTasks = true;
        n->Data.EditTexts().ReviewStatus = "Q.C. Pass";
    }
    TTreeDisplay* display = p.outline->Display();
    const TNodePaint marked = display->GetPaint(p.outline, doc, false, false);
    EXPECT_EQ(marked.ReviewImage, 5);
    EXPECT_EQ(marked.Background, QColor(255, 255, 0));
    ASSERT_FALSE(marked.Parts.empty());
    for (const TTextPart& part : marked.Parts) {
        EXPECT_EQ(part.Color, QColor(0, 0, 255)) << part.Text.toStdString();
        EXPECT_TRUE(part.Underline);
    }
    // Selected: the note's text turns yellow on the highlight.
    const TNodePaint selected = display->GetPaint(p.outline, doc, true, true);
    ASSERT_FALSE(selected.Parts.empty());
    EXPECT_EQ(selected.Parts.front().Color, QColor(255, 255, 0));
    EXPECT_FALSE(selected.Background.isValid());
    // A study section shows no review mark.
    const TNodePaint plain = display->GetPaint(p.outline, section, false, false);
    EXPECT_EQ(plain.ReviewImage, -1);
    EXPECT_FALSE(plain.Background.isValid());
    // The regulatory status has no picture in the study trees; without the user's right nothing shows.
    doc->Data.EditTexts().ReviewStatus = "Approved";
    EXPECT_EQ(display->GetPaint(p.outline, doc, false, false).ReviewImage, -1);
    // The document keeps its notes and tasks, so the missing background comes from the user's
    // right alone.
    p.host.SetUserHasPrivilege(false);
    const TNodePaint none = display->GetPaint(p.outline, doc, false, false);
    EXPECT_FALSE(none.Background.isValid());
}

} // namespace study_views_test
