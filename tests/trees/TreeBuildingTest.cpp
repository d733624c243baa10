#include "support/TestParse.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "support/TestSupport.h"
#include "trees/TocDisplay.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeExpansion.h"
#include "trees/TreeFilters.h"
#include "trees/TreeHost.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using ectdgen::Operation;

// This file's own helpers and tests, apart from those of the files compiled with it.
namespace tree_building_test {

namespace {

// Writes `app` into `folder` with the public DTDs in its sequences.
ectdgen::WriteResult writeWithDtds(const ectdgen::ApplicationDescription& app, const QString& folder)
{
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    return ectdgen::WriteApplication(app, folder, options);
}

struct Opened {
    testsupport::ScopedEnv app{"CORVANE_APP_DIR", testsupport::SourceDir()};
    TestParse parse;
    TDocumentHub hub;
    TTreeHost host{&hub};
    TVirtualStringTree tree;
    std::shared_ptr<TTocDisplay> display = std::make_shared<TTocDisplay>(&host, parse.Shared());

    // `configure` sets the reading's switches before the folder is read.
    explicit Opened(const QString& folder, TBackboneType type = btApplication,
                    const std::function<void(TestParse&)>& configure = {})
    {
        hub.Replace(parse.Shared());
        parse.ReadOptions().ShowWarningInfo = false;
        if (configure) configure(parse);
        parse.BackboneInfoManager->BackboneType = type;
        parse.FillBackboneInfoList(folder);
        tree.setObjectName("VSTeCTDTOC");
        tree.SetDisplay(display);
    }

    TVirtualNode* currentView()
    {
        AddApplicationToTreeView(parse.Document(), &tree, nullptr);
        TVirtualNode* app = tree.GetFirst();
        return app ? app->FirstChild() : nullptr;
    }
};

// Three sequences: A replaced twice, B appended to, C deleted, D untouched.
ectdgen::ApplicationDescription lifecycleApplication(const QString& region, const QString& version)
{
    const QString qos = "m2-common-technical-document-summaries/m2-3-quality-overall-summary";
    const QString co = "m2-common-technical-document-summaries/m2-5-clinical-overview";
    ectdgen::ApplicationDescription app;
    app.region = region;
    app.m1Version = version;
    ectdgen::SequenceDescription s0, s1, s2;
    s0.number = "0000";
    s0.leaves = {ectdgen::Leaf("A", qos, "Document A"), ectdgen::Leaf("B", qos, "Document B"),
                 ectdgen::Leaf("C", co, "Document C"), ectdgen::Leaf("D", co, "Document D")};
    s1.number = "0001";
    s1.leaves = {ectdgen::Modify(Operation::Replace, "A2", "A"), ectdgen::Modify(Operation::Append, "B2", "B"),
                 ectdgen::Modify(Operation::Delete, "Cdel", "C")};
    s2.number = "0002";
    s2.leaves = {ectdgen::Modify(Operation::Replace, "A3", "A2")};
    app.sequences = {s0, s1, s2};
    return app;
}

bool shown(const TVirtualNode* n)
{
    for (; n && n->Parent; n = n->Parent)
        if (!n->Visible) return false;
    return true;
}

// IDs of the leaf nodes below `node` in tree order, only the shown ones when asked.
QStringList leafIds(TVirtualStringTree& tree, TVirtualNode* node, bool shownOnly)
{
    QStringList ids;
    tree.Walk(node, [&](TVirtualNode* n) {
        if (n->Data.NodeType == ntLeaf && n->Data.LeafInfo && (!shownOnly || shown(n))) ids << n->Data.LeafInfo->ID;
    });
    return ids;
}

TVirtualNode* findLeaf(TVirtualStringTree& tree, TVirtualNode* below, const QString& id)
{
    TVirtualNode* found = nullptr;
    tree.Walk(below, [&](TVirtualNode* n) {
        if (!found && n->Data.NodeType == ntLeaf && n->Data.LeafInfo && n->Data.LeafInfo->ID == id) found = n;
    });
    return found;
}

QSet<QString> asSet(const QStringList& l) { return QSet<QString>(l.begin(), l.end()); }

// Fills the current view of `o`: in parts, as its first expansion does, or at once.
void fillCurrentView(Opened& o, TVirtualNode* current, bool inParts)
{
    if (inParts) {
        ASSERT_TRUE(FillNodeOnFirstExpansion(o.parse.Document(), &o.tree, current, o.display.get()));
    } else {
        o.tree.DeleteNode(current->FirstChild());
        AddSubNodesToCurrentNode(o.parse.Document(), &o.tree, current, nullptr, nullptr);
    }
}

struct RegionCase {
    const char* region;
    const char* version;
};

void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.region << " " << c.version; }

class CurrentViewTree : public ::testing::TestWithParam<RegionCase> { };

} // namespace

TEST_P(CurrentViewTree, ShowsTheLeavesInForceAndNestsEveryVersionUnderItsSuccessor)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeWithDtds(lifecycleApplication(GetParam().region, GetParam().version), dir.path()).ok);
    Opened o(dir.path());
    ASSERT_EQ(o.parse.ApplicationInfo->GetSubmissionCount(), 3);

    TVirtualNode* current = o.currentView();
    ASSERT_NE(current, nullptr);
    ASSERT_EQ(current->Data.NodeType, ntCurrent);
    ASSERT_TRUE(HasLoadingChild(current));
    // What an earlier view kept for the exports, which this one must not leave behind.
    o.parse.ApplicationInfo->SaveMergedRegionalXMLToStream([] { return QByteArray("<earlier-view/>"); });
    ASSERT_FALSE(o.parse.ApplicationInfo->GetUnzippedRegionalStream().isEmpty());
    ASSERT_TRUE(FillNodeOnFirstExpansion(o.parse.Document(), &o.tree, current, o.display.get()));
    EXPECT_FALSE(HasLoadingChild(current));

    const QSet<QString> mine{"A", "A2", "A3", "B", "B2", "C", "Cdel", "D"};
    QSet<QString> inForce = asSet(leafIds(o.tree, current, true)) & mine;
    EXPECT_EQ(inForce, (QSet<QString>{"A3", "B", "B2", "D"}));

    // Every version is present, nested under the version that supersedes it.
    const QSet<QString> all = asSet(leafIds(o.tree, current, false)) & mine;
    EXPECT_EQ(all, mine);
    TVirtualNode* a3 = findLeaf(o.tree, current, "A3");
    ASSERT_NE(a3, nullptr);
    EXPECT_EQ(a3->Data.LeafInfo->parentSecProperties(), "") << "the merge's own attributes are not shown";
    TVirtualNode* a2 = findLeaf(o.tree, a3, "A2");
    ASSERT_NE(a2, nullptr) << "A2 is nested under A3";
    EXPECT_NE(findLeaf(o.tree, a2, "A"), nullptr) << "A is nested under A2";
    TVirtualNode* b = findLeaf(o.tree, current, "B");
    ASSERT_NE(b, nullptr);
    EXPECT_NE(findLeaf(o.tree, b, "B2"), nullptr) << "an append is nested under its target";
    TVirtualNode* c = findLeaf(o.tree, current, "C");
    ASSERT_NE(c, nullptr);
    EXPECT_NE(findLeaf(o.tree, c, "Cdel"), nullptr);
    EXPECT_EQ(c->Data.LeafInfo->Status, 6) << "C is deleted";
    EXPECT_EQ(findLeaf(o.tree, current, "A")->Data.LeafInfo->Status, 16) << "A is replaced";

    // The cumulative view shows every version again, the delete leaf with its target.
    o.host.TOCViewType = vtCumulativeView;
    o.display->RefreshLifecycleStates(&o.tree, current);
    EXPECT_EQ(asSet(leafIds(o.tree, current, true)) & mine, mine);
    const QString deleteText = o.display->GetText(&o.tree, findLeaf(o.tree, current, "Cdel"));
    EXPECT_TRUE(deleteText.startsWith("<str.delete.standard 0000> Document C>")) << deleteText.toStdString();
    o.host.TOCViewType = vtCurrentView;
    o.display->RefreshLifecycleStates(&o.tree, current);
    EXPECT_EQ(asSet(leafIds(o.tree, current, true)) & mine, (QSet<QString>{"A3", "B", "B2", "D"}));

    // Merged from the thinned leaves the reading kept, nothing is kept for the exports (they merge
    // the sequences themselves), and what was kept before is gone.
    EXPECT_TRUE(o.parse.ApplicationInfo->GetUnzippedBackboneStream().isEmpty());
    EXPECT_TRUE(o.parse.ApplicationInfo->GetUnzippedRegionalStream().isEmpty());

    // A second expansion adds nothing.
    const int children = current->ChildCount();
    EXPECT_FALSE(FillNodeOnFirstExpansion(o.parse.Document(), &o.tree, current, o.display.get()));
    EXPECT_EQ(current->ChildCount(), children);
}

INSTANTIATE_TEST_SUITE_P(Regions, CurrentViewTree,
                         ::testing::Values(RegionCase{"us", "3.3"}, RegionCase{"eu", "3.0.1"},
                                           RegionCase{"ca", "2.2"}));

TEST(CurrentViewTreeJapan, KeepsTheNewestSequencesDocumentsAndNestsEarlierVersions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeWithDtds(lifecycleApplication("jp", "1.0"), dir.path()).ok);
    Opened o(dir.path());
    TVirtualNode* current = o.currentView();
    ASSERT_TRUE(FillNodeOnFirstExpansion(o.parse.Document(), &o.tree, current, o.display.get()));
    TVirtualNode* a3 = findLeaf(o.tree, current, "A3");
    ASSERT_NE(a3, nullptr);
    EXPECT_TRUE(shown(a3));
    EXPECT_NE(findLeaf(o.tree, a3, "A2"), nullptr);
    const QSet<QString> hiddenOrGone = QSet<QString>{"A", "A2", "Cdel"} & asSet(leafIds(o.tree, current, true));
    EXPECT_TRUE(hiddenOrGone.isEmpty()) << "superseded versions are not shown in the current view";
}

TEST(SequenceNodes, ASequenceNodeOfEveryRegionExpandsOnceWithMetadataAndSections)
{
    const RegionCase regions[] = {{"us", "3.3"}, {"us", "2.01"}, {"eu", "3.0.1"}, {"eu", "2.0"},
                                  {"ca", "2.2"}, {"jp", "1.0"},  {"ch", "1.5"},   {"gc", "1.1"},
                                  {"za", "2.1"}, {"au", "3.1"},  {"th", "1.0"},   {"tw", "1.0"}};
    for (const RegionCase& r : regions) {
        SCOPED_TRACE(std::string(r.region) + " " + r.version);
        QTemporaryDir dir;
        const auto written = writeWithDtds(ectdgen::SmallApplication(r.region, r.version), dir.path());
        ASSERT_TRUE(written.ok) << written.error.toStdString();
        Opened o(dir.path());
        ASSERT_GE(o.parse.ApplicationInfo->GetSubmissionCount(), 1);
        TSubmissionInfo* first = o.parse.ApplicationInfo->GetSubmissionBySequenceNum("0000");
        ASSERT_NE(first, nullptr);

        TVirtualNode* seq = o.tree.AddChild(nullptr);
        seq->Data.NodeType = ntSubmission;
        seq->Data.SubmInfo = first;
        AddLoadingNode(&o.tree, seq);
        ASSERT_TRUE(FillNodeOnFirstExpansion(o.parse.Document(), &o.tree, seq, o.display.get()));
        ASSERT_GT(seq->ChildCount(), 0);
        EXPECT_EQ(seq->FirstChild()->Data.NodeType, ntMetadataRoot) << "the metadata subtree comes first";
        const int metaNodes = [&] {
            int n = 0;
            o.tree.Walk(seq->FirstChild(), [&](TVirtualNode*) { ++n; });
            return n;
        }();
        EXPECT_GE(metaNodes, 2);

        // Every document leaf of the sequence is in the tree (by title: Japanese regional
        // documents have no ID).
        QSet<QString> expected;
        for (const auto& l : written.leaves)
            if (l.sequence == "0000" && !l.section.startsWith("form")) expected << l.title;
        QSet<QString> got;
        o.tree.Walk(seq, [&](TVirtualNode* n) {
            if (n->Data.NodeType == ntLeaf && n->Data.LeafInfo) got << n->Data.LeafInfo->title;
        });
        EXPECT_TRUE(expected.subtract(got).isEmpty())
            << "missing: " << QStringList(expected.values()).join(",").toStdString();

        const int children = seq->ChildCount();
        EXPECT_FALSE(FillNodeOnFirstExpansion(o.parse.Document(), &o.tree, seq, o.display.get()));
        EXPECT_EQ(seq->ChildCount(), children);
    }
}

// A GCC 1.1 sequence as the tree shows it: its module-1 sections under the titles of the GCC
// DTD and stylesheet, and its envelope's codes in the GCC's own words (the submission unit types
// the GCC shares with the EU included).
TEST(SequenceNodes, GccSequenceShowsTheGccTitlesAndTexts)
{
    ectdgen::ApplicationDescription app = ectdgen::SmallApplication("gc", "1.1");
    app.sequences[0].leaves << ectdgen::Leaf("alcohol", "m1-7-certificates/m1-7-5-alcohol-content", "Alcohol statement")
                            << ectdgen::Leaf("spc-ar", "m1-3-pi/m1-3-1-spc/pi-doc[xml:lang=ar;type=spc;country=sa]",
                                             "SPC")
                            << ectdgen::Leaf("answers", "m1-9-responses/specific[country=ae]", "Answers");
    QTemporaryDir dir;
    const auto written = writeWithDtds(app, dir.path());
    ASSERT_TRUE(written.ok) << written.error.toStdString();
    Opened o(dir.path());
    TSubmissionInfo* first = o.parse.ApplicationInfo->GetSubmissionBySequenceNum("0000");
    ASSERT_NE(first, nullptr);
    TVirtualNode* seq = o.tree.AddChild(nullptr);
    seq->Data.NodeType = ntSubmission;
    seq->Data.SubmInfo = first;
    AddLoadingNode(&o.tree, seq);
    ASSERT_TRUE(FillNodeOnFirstExpansion(o.parse.Document(), &o.tree, seq, o.display.get()));
    QStringList texts;
    o.tree.Walk(seq, [&](TVirtualNode* n) { texts << o.display->GetText(&o.tree, n); });
    for (const char* expected :
         {"1 Administrative Information (GCC)", "1.0 Cover Letter", "1.2 Application Form", "1.3 Product Information",
          "1.3.1 SPC", "1.7 Certificates and Documents", "1.7.5 Alcohol-content declaration",
          "1.9 Responses to Questions", "Specific <Saudi Arabia>", "Specific <United Arab Emirates>",
          "Product Information Document <ar, spc, sa>", "Agency: KSA - Saudi Food & Drug Authority",
          "Submission Type: New Marketing Authorization Application - New chemical entity",
          "Submission Unit Type: Initial submission to start the regulatory activity", "Procedure Type: GCC Procedure"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected << " not in\n"
                                                                 << texts.join('\n').toStdString();
}

TEST(SequenceNodes, UnreadableBackboneLeavesTheNodeEmptyAndThrows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeWithDtds(ectdgen::SmallApplication("us", "3.3"), dir.path()).ok);
    Opened o(dir.path());
    TSubmissionInfo* first = o.parse.ApplicationInfo->GetSubmissionBySequenceNum("0000");
    ASSERT_NE(first, nullptr);
    testsupport::WriteFile(first->BackboneInfo->BackboneUrl, "<ectd:ectd><broken");
    TVirtualNode* seq = o.tree.AddChild(nullptr);
    seq->Data.NodeType = ntSubmission;
    seq->Data.SubmInfo = first;
    AddLoadingNode(&o.tree, seq);
    EXPECT_THROW(FillNodeOnFirstExpansion(o.parse.Document(), &o.tree, seq, o.display.get()), std::exception);
    EXPECT_EQ(seq->ChildCount(), 0) << "the placeholder is gone, the node stays empty";
}

TEST(SequenceNodes, ExpandingInTheViewFillsThroughTheHandlerOnlyOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeWithDtds(ectdgen::SmallApplication("eu", "3.0.1"), dir.path()).ok);
    Opened o(dir.path());
    int fills = 0;
    QObject::connect(&o.tree, &TVirtualStringTree::nodeExpanded, [&](TVirtualNode* n) {
        if (FillNodeOnFirstExpansion(o.parse.Document(), &o.tree, n, o.display.get())) ++fills;
    });
    TVirtualNode* current = o.currentView();
    o.tree.SetExpanded(o.tree.GetFirst(), true);
    o.tree.SetExpanded(current, true);
    const int children = current->ChildCount();
    o.tree.SetExpanded(current, false);
    o.tree.SetExpanded(current, true);
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(current->ChildCount(), children);
    EXPECT_GT(children, 0);
}

TEST(ApplicationCaption, ProductNamesFollowTheNamingRules)
{
    struct Case {
        std::vector<std::pair<QString, QString>> names; // type, name
        QString productString;
        QString drugs;
    };
    const Case cases[] = {
        {{{"proprietary", "Exampla"}, {"established", "examplinib"}}, "Exampla (examplinib)", "Exampla (examplinib)"},
        {{{"proprietary", "Exampla"}, {"established", " Exampla "}}, "Exampla", "Exampla"},
        {{{"established", "examplinib"}}, "examplinib", "examplinib"},
        {{{"code", "EX-1"}, {"chemical", "C12H"}}, "EX-1", "EX-1"},
        {{{"proprietary", "Exampla XR"}, {"proprietary", "Exampla"}}, "Exampla XR", "Exampla XR"},
        {{{"proprietary", "Exampla"}, {"proprietary", "Other"}}, "Exampla, Other", "Exampla, Other"},
        {{{"established", "  "}}, "  ", ""},
        {{}, "", ""},
    };
    for (const Case& c : cases) {
        TApplicationInfo app;
        app.DrugNames = "old";
        TSubmissionInfo s;
        s.Region = "us";
        std::vector<std::unique_ptr<TProductName>> owned;
        for (const auto& [type, name] : c.names) {
            owned.push_back(std::make_unique<TProductName>());
            owned.back()->ProdType = type;
            owned.back()->ProdName = name;
            s.ProductNameList.push_back(owned.back().get());
        }
        FillApplicationCaption(&app, &s);
        EXPECT_EQ(s.ProductNameString, c.productString);
        EXPECT_EQ(app.DrugNames, c.drugs);
    }

    TApplicationInfo ca;
    ca.AppFolderName = "folder-ca";
    TSubmissionInfo s;
    s.Region = "ca";
    s.ApplicationNumber = "123";
    s.ProductNameString = "Exampla";
    FillApplicationCaption(&ca, &s);
    EXPECT_EQ(ca.Caption, "folder-ca");
    EXPECT_EQ(ca.DrugNames, "Exampla");
}

TEST(Module1Element, IsLookedForInOnePlaceOnly)
{
    struct Case {
        const char* xml;
        bool found;
        int position;
    };
    const Case cases[] = {
        {"<eu:eu-backbone xmlns:eu='x'><eu-envelope/><m1-eu/></eu:eu-backbone>", true, 1},
        {"<eu:eu-backbone xmlns:eu='x'><m1-eu/></eu:eu-backbone>", true, 0},
        {"<eu:eu-backbone xmlns:eu='x'><eu-envelope/><other/><m1-eu/></eu:eu-backbone>", false, -1},
        {"<fda-regional:fda-regional xmlns:fda-regional='y'><admin/><m1-regional/></fda-regional:fda-regional>", true,
         1},
        {"<hcsc_ectd><envelope/><m1-administrative-and-product-information/></hcsc_ectd>", true, 1},
        {"<universal><document/></universal>", true, 0},
        {"<tga_ectd><envelope/><m1-eu/></tga_ectd>", false, -1},
    };
    for (const Case& c : cases) {
        xml::Document doc;
        ASSERT_TRUE(doc.loadFromBytes(QByteArray(c.xml)));
        int position = -1;
        const xml::Node m1 = FindModule1Element(doc.documentElement(), &position);
        EXPECT_EQ(bool(m1), c.found) << c.xml;
        if (c.found) {
            EXPECT_EQ(position, c.position) << c.xml;
        }
    }
}

TEST(US33Forms, FormsOfTheOpenApplicationMoveToTheTopOfModule1)
{
    const char* text =
        "<fda-regional:fda-regional xmlns:fda-regional='y' dtd-version='3.3'><admin><application-set>"
        "<application><application-information><application-number>123456</application-number>"
        "</application-information><submission-information><form form-type='a'/></submission-information></application>"
        "<application><application-information><application-number>999</application-number>"
        "</application-information><submission-information><form form-type='b'/></submission-information></application>"
        "</application-set></admin><m1-regional><m1-2-cover-letters/></m1-regional></fda-regional:fda-regional>";
    xml::Document doc;
    ASSERT_TRUE(doc.loadFromBytes(QByteArray(text)));
    MoveUS33FormsToModule1(doc.documentElement(), "nda123456");
    const xml::Node forms = doc.documentElement().selectSingleNode("m1-regional/*[1]");
    ASSERT_TRUE(forms);
    EXPECT_EQ(forms.name(), "m1-1-forms");
    ASSERT_EQ(forms.childElementCount(), 1);
    EXPECT_EQ(forms.firstChildElement().attribute("form-type"), "a");
    EXPECT_EQ(doc.documentElement().selectNodes("admin//form").size(), 1) << "the other application's form stays";
}

TEST(CompiledToc, HandOffModeWritesTheMergedViewAndReusesItNextTime)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeWithDtds(lifecycleApplication("us", "3.3"), dir.path()).ok);
    const QString index = dir.filePath("package.index");
    const QString regional = dir.filePath("package.regional");
    {
        Opened o(dir.path());
        o.parse.Catalog().HandshakeMsgProtocolType = ptWWW;
        o.parse.Document().CompiledToCIndexFileName = index;
        o.parse.Document().CompiledToCRegionalFileName = regional;
        ASSERT_TRUE(FillNodeOnFirstExpansion(o.parse.Document(), &o.tree, o.currentView(), o.display.get()));
        ASSERT_TRUE(QFileInfo(index).size() > 0);
        ASSERT_TRUE(QFileInfo(regional).size() > 0);
        // Written before restructuring: the versions still stand side by side.
        const QString text = QString::fromUtf8(testsupport::ReadFile(index));
        EXPECT_TRUE(text.contains("ID=\"A3\"") && text.contains("ID=\"A\""));
    }
    // The next opening reads the compiled files: a document removed from them is not shown.
    QString text = QString::fromUtf8(testsupport::ReadFile(index));
    const int d = text.indexOf("<leaf ID=\"D\"");
    ASSERT_GE(d, 0);
    text.remove(d, text.indexOf("</leaf>", d) + 7 - d);
    testsupport::WriteFile(index, text.toUtf8());
    {
        Opened o(dir.path());
        o.parse.Catalog().HandshakeMsgProtocolType = ptWWW;
        o.parse.Document().CompiledToCIndexFileName = index;
        o.parse.Document().CompiledToCRegionalFileName = regional;
        TVirtualNode* current = o.currentView();
        ASSERT_TRUE(FillNodeOnFirstExpansion(o.parse.Document(), &o.tree, current, o.display.get()));
        EXPECT_EQ(findLeaf(o.tree, current, "D"), nullptr);
        EXPECT_NE(findLeaf(o.tree, current, "A3"), nullptr);
    }
    // An empty compiled index forces the merge again.
    testsupport::WriteFile(index, "");
    {
        Opened o(dir.path());
        o.parse.Catalog().HandshakeMsgProtocolType = ptWWW;
        o.parse.Document().CompiledToCIndexFileName = index;
        o.parse.Document().CompiledToCRegionalFileName = regional;
        TVirtualNode* current = o.currentView();
        ASSERT_TRUE(FillNodeOnFirstExpansion(o.parse.Document(), &o.tree, current, o.display.get()));
        EXPECT_NE(findLeaf(o.tree, current, "D"), nullptr);
        EXPECT_GT(QFileInfo(index).size(), 0) << "written anew";
    }
}

// Every lifecycle operation at random over twenty sequences: the current view shows every leaf in
// force (US admin forms included); the only other leaves it shows are versions that hold one in
// force nested below them.
TEST_P(CurrentViewTree, ShowsEveryLeafInForceOfALargeGeneratedApplication)
{
    QTemporaryDir dir;
    ASSERT_TRUE(
        writeWithDtds(ectdgen::LargeApplication(20, 3000, GetParam().region, GetParam().version), dir.path()).ok);
    Opened o(dir.path());
    TVirtualNode* current = o.currentView();
    ASSERT_TRUE(FillNodeOnFirstExpansion(o.parse.Document(), &o.tree, current, o.display.get()));
    // As the main window does after every fill: the filter pass (no filter set, every submission
    // type chosen as after an open) keeps the view.
    o.host.GlobalFilter.SubmissionTypeFilters = GetAllSubmissionTypes(o.parse.Document());
    DoAllFilters(o.host, &o.tree, 0, false);

    auto key = [&](const TLeafInfo* l) { return l->containerFile.mid(dir.path().size()) + "#" + l->ID; };
    QSet<QString> inForce;
    for (TSubmissionInfo* s : o.parse.ApplicationInfo->GetSubmissionList())
        for (TItemNodeInfo* r : s->ItemNodeInfoList) {
            if (r->NodeType != ntLeaf || !r->LeafInfo) continue;
            const int status = GetLeafLifecycleStatus(o.parse.Document(), r->LeafInfo);
            if (status == 8 || status == 9 || status == 10 || status == 17 || status == 21) inForce << key(r->LeafInfo);
        }
    ASSERT_GT(inForce.size(), 100);

    QSet<QString> shownKeys, holders;
    o.tree.Walk(current, [&](TVirtualNode* n) {
        if (n->Data.NodeType != ntLeaf || !n->Data.LeafInfo || !shown(n)) return;
        const QString k = key(n->Data.LeafInfo);
        shownKeys << k;
        if (inForce.contains(k))
            for (TVirtualNode* p = n->Parent; p && p->Data.NodeType == ntLeaf; p = p->Parent)
                holders << key(p->Data.LeafInfo);
    });
    const QSet<QString> missing = inForce - shownKeys;
    EXPECT_TRUE(missing.isEmpty()) << "in force but not shown: "
                                   << QStringList(missing.values()).join(", ").toStdString();
    const QSet<QString> extra = shownKeys - inForce - holders;
    EXPECT_TRUE(extra.isEmpty()) << "shown but superseded: " << QStringList(extra.values()).join(", ").toStdString();
}

// The current view is built in parts in the window (each top section restructured when its rows
// are made) and at once elsewhere; the merged documents kept for the exports are the same, and so
// are they when the backbones were merged from the files instead of while they were read.
TEST_P(CurrentViewTree, MergedViewKeptForTheExportsIsTheSameBuiltInPartsOrAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeWithDtds(ectdgen::LargeApplication(8, 800, GetParam().region, GetParam().version), dir.path()).ok);
    QByteArray backbone[2], regional[2];
    for (const bool inParts : {true, false}) {
        // Whole leaves, so that the backbone is kept.
        Opened o(dir.path(), btApplication, [inParts](TestParse& p) {
            p.ReadOptions().MergeBackbonesWhileReading = inParts;
            p.ReadOptions().ThinLeavesWhileReading = false;
        });
        TVirtualNode* current = o.currentView();
        ASSERT_NE(current, nullptr);
        fillCurrentView(o, current, inParts);
        if (HasFatalFailure()) return;
        backbone[inParts] = o.parse.ApplicationInfo->GetUnzippedBackboneStream();
        regional[inParts] = o.parse.ApplicationInfo->GetUnzippedRegionalStream();
    }
    ASSERT_TRUE(backbone[0].contains("<leaf"));
    EXPECT_TRUE(backbone[1] == backbone[0]);
    EXPECT_TRUE(regional[1] == regional[0]);
}

// Built in parts, the backbone's comments go at its root at once and below each top section with
// that section's restructure, on another thread: the merged backbone kept for the exports is the
// same as built at once, without comments, and a top section that held nothing but a comment is
// an empty one either way.
TEST(CurrentViewTreeComments, BackboneCommentsGoBuiltInPartsOrAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeWithDtds(lifecycleApplication("us", "3.3"), dir.path()).ok);
    for (const QString sequence : {"0000", "0001", "0002"}) {
        QFile file(dir.path() + "/" + sequence + "/index.xml");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        file.close();
        const QByteArray m2End = "</m2-common-technical-document-summaries>";
        ASSERT_TRUE(text.contains(m2End));
        text.replace("<leaf ", "<!-- before a leaf --><leaf ");
        text.replace(m2End, m2End + "<!-- between sections --><m3-quality><!-- nothing yet --></m3-quality>");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    QByteArray backbone[2];
    QStringList shownLeaves[2];
    for (const bool inParts : {true, false}) {
        SCOPED_TRACE(inParts ? "in parts" : "at once");
        // Whole leaves, so that the backbone is kept; merged by the view from the files, which
        // keep their comments (the reading's documents have none).
        Opened o(dir.path(), btApplication, [](TestParse& p) {
            p.ReadOptions().ThinLeavesWhileReading = false;
            p.ReadOptions().MergeBackbonesWhileReading = false;
        });
        TVirtualNode* current = o.currentView();
        ASSERT_NE(current, nullptr);
        fillCurrentView(o, current, inParts);
        if (HasFatalFailure()) return;
        const TSectionInfo* quality = nullptr;
        for (TVirtualNode* n = current->FirstChild(); n; n = n->NextSibling())
            if (n->Data.SectionInfo && n->Data.SectionInfo->TagName == "m3-quality") quality = n->Data.SectionInfo;
        ASSERT_NE(quality, nullptr);
        EXPECT_TRUE(quality->EmptySection);
        backbone[inParts] = o.parse.ApplicationInfo->GetUnzippedBackboneStream();
        o.host.GlobalFilter.SubmissionTypeFilters = GetAllSubmissionTypes(o.parse.Document());
        DoAllFilters(o.host, &o.tree, 0, false);
        shownLeaves[inParts] = leafIds(o.tree, current, true);
    }
    ASSERT_TRUE(backbone[0].contains("<leaf"));
    EXPECT_FALSE(backbone[0].contains("<!--"));
    EXPECT_TRUE(backbone[1] == backbone[0]);
    EXPECT_EQ(asSet(shownLeaves[true]), asSet(QStringList{"A3", "B", "B2", "D"}));
    EXPECT_EQ(asSet(shownLeaves[true]), asSet(shownLeaves[false]));
}

// The states of a large view are worked out in slices, between which the window is served: every
// leaf of every slice gets the state the lifecycle gives it.
TEST(CurrentViewTreeStates, EveryLeafOfALargeViewGetsItsState)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeWithDtds(ectdgen::LargeApplication(3, 24000, "eu", "3.0.1"), dir.path()).ok);
    Opened o(dir.path());
    TVirtualNode* current = o.currentView();
    ASSERT_NE(current, nullptr);
    ASSERT_TRUE(FillNodeOnFirstExpansion(o.parse.Document(), &o.tree, current, o.display.get()));
    std::vector<TLeafInfo*> leaves;
    o.tree.Walk(current, [&](TVirtualNode* n) {
        if (n->Data.NodeType == ntLeaf && n->Data.LeafInfo) leaves.push_back(n->Data.LeafInfo);
    });
    ASSERT_GT(leaves.size(), 16384u) << "more than two slices";
    for (TLeafInfo* leaf : leaves) leaf->Status = TLeafInfo::StatusNotWorkedOut;

    o.display->RefreshLifecycleStates(&o.tree, current);
    int wrong = 0, notCurrent = 0;
    for (const TLeafInfo* leaf : leaves) {
        const std::uint8_t expected = GetLeafLifecycleStatus(o.parse.Document(), leaf);
        if (leaf->Status != expected) ++wrong;
        if (expected != lsCurrent) ++notCurrent;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(notCurrent, 0) << "the application has replaced or deleted documents";
}

namespace {

// Every row below `node`, one line each: its depth and kind, and what a leaf or section record
// holds.
QStringList describeRows(TVirtualStringTree& tree, TVirtualNode* node, const QString& root)
{
    QStringList rows;
    auto local = [&root](QString path) { return path.replace(root, QStringLiteral("<app>")); };
    tree.Walk(node, [&](TVirtualNode* n) {
        int depth = 0;
        for (TVirtualNode* p = n->Parent; p && p != node; p = p->Parent) ++depth;
        QStringList f{QString::number(depth), QString::number(int(n->Data.NodeType)), shown(n) ? "shown" : "hidden"};
        if (const TLeafInfo* l = n->Data.NodeType == ntLeaf ? n->Data.LeafInfo : nullptr) {
            f << l->ID << l->checksum() << l->checksum_type() << l->operation << l->xlink_href << l->xlink_type()
              << l->title << l->modified_file << local(l->url) << local(l->OriginalURL()) << l->RelativePath()
              << local(l->containerFile) << l->elementName() << l->application_version() << l->Extras().version
              << l->SectionNodeName << l->SectionValue << l->Extras().SectionSpecificCountry << local(l->OwnerFileName)
              << l->parentSecProperties() << (l->SubmInfo ? l->SubmInfo->SequenceNumber : "-")
              << QString::number(l->Status) << l->xml_lang() << l->keywords() << l->font_library() << l->xlink_role();
        } else if (const TSectionInfo* s = n->Data.SectionInfo) {
            f << s->TagName << s->FriendlyName << s->CompositeName << s->RelativePath;
        }
        rows << f.join(QLatin1Char('|'));
    });
    return rows;
}

} // namespace

// The reading keeps the backbones with their leaves thinned to what the merge needs; the rows of
// the current view made from them hold what the rows made from whole leaves hold, in every
// region.
TEST(CurrentViewTreeThinnedLeaves, ShowTheSameRowsAsWholeLeaves)
{
    for (const RegionCase c :
         {RegionCase{"us", "3.3"}, RegionCase{"eu", "3.0.1"}, RegionCase{"ca", "2.2"}, RegionCase{"jp", "1.0"}}) {
        SCOPED_TRACE(std::string(c.region) + " " + c.version);
        QTemporaryDir dir;
        ASSERT_TRUE(writeWithDtds(ectdgen::LargeApplication(8, 800, c.region, c.version), dir.path()).ok);
        QStringList rows[2];
        bool kept[2] = {false, false};
        for (const bool thin : {true, false}) {
            Opened o(dir.path(), btApplication,
                     [thin](TestParse& p) { p.ReadOptions().ThinLeavesWhileReading = thin; });
            TVirtualNode* current = o.currentView();
            ASSERT_NE(current, nullptr);
            ASSERT_TRUE(FillNodeOnFirstExpansion(o.parse.Document(), &o.tree, current, o.display.get()));
            o.host.GlobalFilter.SubmissionTypeFilters = GetAllSubmissionTypes(o.parse.Document());
            DoAllFilters(o.host, &o.tree, 0, false);
            rows[thin] = describeRows(o.tree, current, dir.path());
            kept[thin] = !o.parse.ApplicationInfo->GetUnzippedBackboneStream().isEmpty();
        }
        EXPECT_FALSE(kept[true]) << "the view was built from the thinned leaves";
        EXPECT_TRUE(kept[false]);
        ASSERT_GT(rows[false].size(), 200);
        ASSERT_EQ(rows[true].size(), rows[false].size());
        for (int i = 0; i < rows[false].size(); ++i)
            ASSERT_EQ(rows[true][i].toStdString(), rows[false][i].toStdString()) << "row " << i;
    }
}

// The records the reading made of every leaf of the open application.
QSet<const TLeafInfo*> readingRecords(Opened& o)
{
    QSet<const TLeafInfo*> read;
    for (const TSubmissionInfo* s : o.parse.ApplicationInfo->GetSubmissionList())
        for (const TItemNodeInfo* item : s->ItemNodeInfoList)
            if (item && item->NodeType == ntLeaf && item->LeafInfo) read.insert(item->LeafInfo);
    return read;
}

// The reading's records of the leaves the newest sequence's backbone brings anew (in force in
// the current view), and that sequence.
std::vector<TLeafInfo*> newLeavesOfNewest(Opened& o, TSubmissionInfo*& newest)
{
    newest = o.parse.ApplicationInfo->GetSubmissionBySequenceNum(GetAllSequences(o.parse.Document()).last());
    std::vector<TLeafInfo*> leaves;
    if (!newest) return leaves;
    for (const TItemNodeInfo* item : newest->ItemNodeInfoList)
        if (item && item->NodeType == ntLeaf && item->LeafInfo && item->LeafInfo->operation == "new"
            && item->LeafInfo->OwnerFileName.endsWith("index.xml"))
            leaves.push_back(item->LeafInfo);
    return leaves;
}

// A row of a leaf whose reading record was marked since the read: a record of its own, made from
// its element, without the marks, with the element's texts.
void expectOwnRecordWithoutMarks(const TLeafInfo* row, const TLeafInfo* marked)
{
    ASSERT_NE(row, nullptr);
    EXPECT_NE(row, marked);
    EXPECT_EQ(row->ChecksumVerifyStatus, cvsUnverified);
    EXPECT_FALSE(row->referSameFile);
    EXPECT_TRUE(row->Extras().ActualChecksum.isEmpty());
    EXPECT_EQ(row->title, marked->title);
    EXPECT_EQ(row->xlink_href, marked->xlink_href);
    EXPECT_EQ(row->checksum(), marked->checksum());
}

// How the leaves' records of a view built in parts are made: by the walk alone, ahead on a thread
// of their own while the walk goes on, or ahead with the walk entering each top section once its
// records are made (it then takes them all, whatever the threads' pace).
enum class RecordsAhead { Off, Racing, First };

// The current view built in parts the way the window builds it, its rows joining the tree as each
// top section is walked; the rows' states worked out at the end. Answers how many leaf records
// were made ahead.
std::size_t buildCurrentViewInParts(Opened& o, TVirtualNode* current, RecordsAhead ahead,
                                    const std::function<void()>& afterFirstSection = {}, int threads = 0,
                                    const std::function<void(TVirtualNode*)>& afterEachSection = {})
{
    TVirtualNode staging;
    staging.Staging = true;
    staging.Parent = current->Parent;
    staging.Row = current->Row;
    staging.Data = current->Data;
    for (TVirtualNode* n = current->FirstChild(); n;) {
        TVirtualNode* next = n->NextSibling();
        o.tree.DeleteNode(n); // the placeholder
        n = next;
    }
    std::size_t taken = 0;
    int sections = 0;
    TCurrentViewParts parts;
    parts.LeafRecordsAhead = ahead != RecordsAhead::Off;
    parts.LeafRecordsAheadFirst = ahead == RecordsAhead::First;
    parts.LeafRecordsTakenAhead = &taken;
    parts.LeafRecordThreads = threads;
    parts.FirstLevel = [&](TVirtualNode* tops) { o.tree.Model()->AdoptChildren(current, tops); };
    parts.SectionRows = [&](TVirtualNode* section, TVirtualNode* rows) {
        o.tree.Model()->AdoptChildren(section, rows);
        if (++sections == 1 && afterFirstSection) afterFirstSection();
        if (afterEachSection) afterEachSection(section);
    };
    AddSubNodesToCurrentNode(o.parse.Document(), &o.tree, &staging, nullptr, &parts);
    o.display->RefreshLifecycleStates(&o.tree, current);
    return taken;
}

// The leaves' records are made on threads of their own ahead of the rows, which take them (one
// thread from each section's last leaf back, several from its first on): the rows are the same as
// those whose walk reads every leaf itself, in every region, over thinned and whole leaves, and
// share the reading's records in the same places; so they are when the walk takes every record
// made ahead.
struct AheadCase {
    RecordsAhead ahead;
    int threads;
};

TEST(CurrentViewTreeLeavesAhead, RowsAreTheSameWhetherTheirRecordsAreMadeAheadOrNot)
{
    const std::vector<AheadCase> cases{{RecordsAhead::Off, 0},
                                       {RecordsAhead::Racing, 1},
                                       {RecordsAhead::Racing, 3},
                                       {RecordsAhead::First, 1},
                                       {RecordsAhead::First, 3}};
    for (const RegionCase c :
         {RegionCase{"us", "3.3"}, RegionCase{"eu", "3.0.1"}, RegionCase{"ca", "2.2"}, RegionCase{"jp", "1.0"}}) {
        QTemporaryDir dir;
        ASSERT_TRUE(writeWithDtds(ectdgen::LargeApplication(8, 800, c.region, c.version), dir.path()).ok);
        for (const bool thin : {true, false}) {
            SCOPED_TRACE(std::string(c.region) + (thin ? " thinned" : " whole"));
            std::vector<QStringList> rows(cases.size());
            std::vector<QList<bool>> shared(cases.size());
            std::vector<std::size_t> taken(cases.size(), 0);
            std::size_t leafElements = 0; // rows of "leaf" elements (not of a study's or Japanese module 1's)
            for (std::size_t k = 0; k < cases.size(); ++k) {
                const RecordsAhead ahead = cases[k].ahead;
                Opened o(dir.path(), btApplication,
                         [thin](TestParse& p) { p.ReadOptions().ThinLeavesWhileReading = thin; });
                const QSet<const TLeafInfo*> read = readingRecords(o);
                TVirtualNode* current = o.currentView();
                ASSERT_NE(current, nullptr);
                taken[k] = buildCurrentViewInParts(o, current, ahead, {}, cases[k].threads);
                rows[k] = describeRows(o.tree, current, dir.path());
                o.tree.Walk(current, [&](TVirtualNode* n) {
                    if (n->Data.NodeType == ntLeaf && n->Data.LeafInfo) shared[k] << read.contains(n->Data.LeafInfo);
                    if (ahead == RecordsAhead::Off && n->Data.NodeType == ntLeaf && n->Data.LeafInfo
                        && n->Data.LeafInfo->elementName() == QLatin1String("leaf"))
                        ++leafElements;
                });
            }
            EXPECT_EQ(taken[0], 0u);
            EXPECT_GT(leafElements, 500u);
            ASSERT_GT(rows[0].size(), 200);
            for (std::size_t k = 1; k < cases.size(); ++k) {
                SCOPED_TRACE(std::string(cases[k].ahead == RecordsAhead::Racing ? "racing" : "made first") + ", "
                             + std::to_string(cases[k].threads) + " threads");
                // Entering each top section once its records are made, the walk takes the record of
                // every leaf element it meets.
                if (cases[k].ahead == RecordsAhead::First) {
                    EXPECT_EQ(taken[k], leafElements);
                }
                ASSERT_EQ(rows[k].size(), rows[0].size());
                for (int i = 0; i < rows[0].size(); ++i)
                    ASSERT_EQ(rows[k][i].toStdString(), rows[0][i].toStdString()) << "row " << i;
                EXPECT_EQ(shared[k], shared[0]);
            }
        }
    }
}

// Leaves nested in leaves as the sequences write them get no container file from the merge: the
// thread that makes records ahead names their file on the element, as the walk does. The rows and
// the merged backbone kept for the exports are the same either way, with or without the logical
// order of the sections.
TEST(CurrentViewTreeLeavesAhead, LeavesWithoutAContainerFileGetTheSameRowsAndKeptBackbone)
{
    for (const RegionCase c : {RegionCase{"eu", "3.0.1"}, RegionCase{"us", "3.3"}}) {
        QTemporaryDir dir;
        const ectdgen::WriteResult written =
            writeWithDtds(ectdgen::LargeApplication(4, 600, c.region, c.version), dir.path());
        ASSERT_TRUE(written.ok);
        int nested = 0;
        for (const QString& sequence : written.sequenceFolders) {
            for (const QString& name : {QStringLiteral("index.xml"), ectdgen::RegionalFilePath(c.region)}) {
                QFile file(dir.path() + "/" + sequence + "/" + name);
                if (!file.exists()) continue;
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                const QByteArray text = file.readAll();
                file.close();
                // A leaf of its own inside every leaf, after its title.
                QByteArray out;
                qsizetype from = 0;
                for (qsizetype end = text.indexOf("</leaf>"); end >= 0; end = text.indexOf("</leaf>", end + 1)) {
                    out += text.mid(from, end - from);
                    out += "<leaf ID=\"nested-" + QByteArray::number(++nested)
                        + "\" operation=\"new\" xlink:type=\"simple\" xlink:href=\"nested.pdf\">"
                          "<title>Nested</title></leaf>";
                    from = end;
                }
                out += text.mid(from);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write(out);
            }
        }
        ASSERT_GT(nested, 100);
        for (const bool logical : {false, true}) {
            SCOPED_TRACE(std::string(c.region) + (logical ? " logical order" : " as written"));
            QStringList rows[3];
            QByteArray kept[3];
            std::size_t taken[3] = {0, 0, 0};
            for (const RecordsAhead ahead : {RecordsAhead::Off, RecordsAhead::Racing, RecordsAhead::First}) {
                const int a = int(ahead);
                // Whole leaves merged from the files, so that the backbone is kept.
                Opened o(dir.path(), btApplication, [logical](TestParse& p) {
                    p.ReadOptions().ThinLeavesWhileReading = false;
                    p.ReadOptions().MergeBackbonesWhileReading = false;
                    p.ReadOptions().ShowSectionInLogical = logical;
                });
                TVirtualNode* current = o.currentView();
                ASSERT_NE(current, nullptr);
                taken[a] = buildCurrentViewInParts(o, current, ahead);
                rows[a] = describeRows(o.tree, current, dir.path());
                kept[a] = o.parse.ApplicationInfo->GetUnzippedBackboneStream();
            }
            EXPECT_GT(taken[int(RecordsAhead::First)], std::size_t(nested / 2));
            ASSERT_GT(rows[0].size(), 200);
            EXPECT_GT(rows[0].filter("|Nested|").size(), nested / 4);
            // Their rows' leaves name the file they are written in, and so do their elements now.
            ASSERT_TRUE(kept[0].contains("xlink:href=\"nested.pdf\" container_file=\""));
            for (const int a : {int(RecordsAhead::Racing), int(RecordsAhead::First)}) {
                SCOPED_TRACE(a == int(RecordsAhead::Racing) ? "racing" : "made first");
                ASSERT_EQ(rows[a].size(), rows[0].size());
                for (int i = 0; i < rows[0].size(); ++i)
                    ASSERT_EQ(rows[a][i].toStdString(), rows[0][i].toStdString()) << "row " << i;
                EXPECT_TRUE(kept[a] == kept[0]);
            }
        }
    }
}

// The open stopped while the rows of the first top section join the view, with records being
// made ahead of the next ones: the fill ends there, and the threads that made them (one, from
// each section's last leaf back, or three, from its first on) are ended before the merged
// documents go.
TEST(CurrentViewTreeLeavesAhead, StoppedAfterTheFirstSectionEndsWithItsRowsOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeWithDtds(ectdgen::LargeApplication(6, 1200, "us", "3.3"), dir.path()).ok);
    for (const int threads : {1, 3}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        Opened o(dir.path());
        TVirtualNode* current = o.currentView();
        ASSERT_NE(current, nullptr);
        buildCurrentViewInParts(
            o, current, RecordsAhead::Racing, [&o] { o.parse.Stop = true; }, threads);
        int withRows = 0, tops = 0;
        for (TVirtualNode* n = current->FirstChild(); n; n = n->NextSibling()) {
            ++tops;
            if (n->FirstChild()) ++withRows;
        }
        EXPECT_GE(tops, 3);
        EXPECT_EQ(withRows, 1);
    }
}

// The open stopped once the first level has joined the view: the fill ends before any section's
// rows, while the regional and backbone restructures may still run on their thread; they are
// stopped and waited for before the merged documents go.
TEST(CurrentViewTreeThinnedLeaves, StoppedAfterTheFirstLevelEndsWithoutRows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeWithDtds(ectdgen::LargeApplication(6, 1200, "us", "3.3"), dir.path()).ok);
    for (const bool thin : {true, false}) {
        SCOPED_TRACE(thin ? "thinned leaves" : "whole leaves");
        Opened o(dir.path(), btApplication, [thin](TestParse& p) { p.ReadOptions().ThinLeavesWhileReading = thin; });
        TVirtualNode* current = o.currentView();
        ASSERT_NE(current, nullptr);
        TVirtualNode staging;
        staging.Staging = true;
        staging.Parent = current->Parent;
        staging.Row = current->Row;
        staging.Data = current->Data;
        int firstLevels = 0, sectionRows = 0;
        QStringList tops;
        TCurrentViewParts parts;
        parts.FirstLevel = [&](TVirtualNode* level) {
            ++firstLevels;
            for (TVirtualNode* n = level->FirstChild(); n; n = n->NextSibling())
                tops << (n->Data.SectionInfo ? n->Data.SectionInfo->TagName : QString());
            o.parse.Stop = true;
        };
        parts.SectionRows = [&](TVirtualNode*, TVirtualNode*) { ++sectionRows; };
        AddSubNodesToCurrentNode(o.parse.Document(), &o.tree, &staging, nullptr, &parts);
        EXPECT_EQ(firstLevels, 1);
        EXPECT_EQ(sectionRows, 0);
        ASSERT_GE(tops.size(), 2);
        EXPECT_EQ(tops.first(), "m1-regional");
        for (TVirtualNode* n = staging.FirstChild(); n; n = n->NextSibling())
            EXPECT_EQ(n->FirstChild(), nullptr) << "no rows below a top section";
    }
}

// The open stopped while the rows are being made (here, one by one into the tree): the walk makes
// no further row, however much of the section it is in is left.
TEST(CurrentViewTreeStopped, StoppedWhileTheRowsAreMadeEndsAtTheNextRow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeWithDtds(ectdgen::LargeApplication(6, 1200, "us", "3.3"), dir.path()).ok);
    int whole = 0;
    {
        Opened o(dir.path());
        TVirtualNode* current = o.currentView();
        ASSERT_NE(current, nullptr);
        fillCurrentView(o, current, false);
        o.tree.Walk(current, [&](TVirtualNode*) { ++whole; });
    }
    constexpr int kStopAt = 100;
    ASSERT_GT(whole, 10 * kStopAt);
    Opened o(dir.path());
    TVirtualNode* current = o.currentView();
    ASSERT_NE(current, nullptr);
    int rows = 0, afterStop = 0;
    QObject::connect(o.tree.Model(), &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
        if (o.parse.Document().OpenStopped()) afterStop += last - first + 1;
        rows += last - first + 1;
        if (rows >= kStopAt) o.parse.Document().StopOpen();
    });
    fillCurrentView(o, current, false);
    EXPECT_GE(rows, kStopAt);
    EXPECT_EQ(afterStop, 0) << "rows made after the stop";
}

// The current view's rows of the backbones' leaves and of the regional files' (read whole) show
// the records the reading made of them, not copies.
TEST(CurrentViewTreeThinnedLeaves, RowsShowTheReadRecordsOfBackboneAndRegionalLeaves)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeWithDtds(ectdgen::LargeApplication(6, 600, "us", "3.3"), dir.path()).ok);
    Opened o(dir.path(), btApplication, [](TestParse& p) { p.ReadOptions().ThinLeavesWhileReading = true; });
    const QSet<const TLeafInfo*> read = readingRecords(o);
    TVirtualNode* current = o.currentView();
    ASSERT_NE(current, nullptr);
    ASSERT_TRUE(FillNodeOnFirstExpansion(o.parse.Document(), &o.tree, current, o.display.get()));
    int rows[2] = {0, 0}, shared[2] = {0, 0}; // backbone, regional
    o.tree.Walk(current, [&](TVirtualNode* n) {
        const TLeafInfo* leaf = n->Data.NodeType == ntLeaf ? n->Data.LeafInfo : nullptr;
        if (!leaf) return;
        const int kind = leaf->OwnerFileName.endsWith("index.xml") ? 0 : 1;
        ++rows[kind];
        if (read.contains(leaf)) ++shared[kind];
    });
    ASSERT_GT(rows[0], 100);
    ASSERT_GT(rows[1], 20);
    EXPECT_GT(shared[0], rows[0] * 3 / 4);
    EXPECT_GT(shared[1], rows[1] * 3 / 4);
}

// Two sequences give their leaves the same IDs, and a third replaces one leaf of each: in the
// merged section the leaves of the three files come in turn (each replaced leaf nested under its
// successor). Every leaf row holds its own file, its own sequence and its own title, and, merged
// from thinned leaves, shows the record the reading made of that very leaf.
TEST(CurrentViewTreeThinnedLeaves, LeavesOfFilesInTurnWithTheSameIDsKeepTheirOwnFilesAndRecords)
{
    const QString qos = "m2-common-technical-document-summaries/m2-3-quality-overall-summary";
    ectdgen::ApplicationDescription app;
    ectdgen::SequenceDescription s0, s1, s2;
    s0.number = "0000";
    s0.leaves = {ectdgen::Leaf("L1", qos, "First of 0000"), ectdgen::Leaf("L2", qos, "Second of 0000")};
    s1.number = "0001";
    s1.leaves = {ectdgen::Leaf("L1", qos, "First of 0001"), ectdgen::Leaf("L2", qos, "Second of 0001")};
    s2.number = "0002";
    ectdgen::LeafDescription r1 = ectdgen::Modify(Operation::Replace, "R1", "L1");
    r1.modifiedSequence = "0000";
    r1.title = "Replaces the first of 0000";
    ectdgen::LeafDescription r2 = ectdgen::Modify(Operation::Replace, "R2", "L2");
    r2.modifiedSequence = "0001";
    r2.title = "Replaces the second of 0001";
    s2.leaves = {r1, r2};
    app.sequences = {s0, s1, s2};
    QTemporaryDir dir;
    ASSERT_TRUE(writeWithDtds(app, dir.path()).ok);
    const QHash<QString, QString> titles{{"0000/L1", "First of 0000"},
                                         {"0000/L2", "Second of 0000"},
                                         {"0001/L1", "First of 0001"},
                                         {"0001/L2", "Second of 0001"},
                                         {"0002/R1", "Replaces the first of 0000"},
                                         {"0002/R2", "Replaces the second of 0001"}};

    for (const bool thin : {true, false}) {
        SCOPED_TRACE(thin ? "thinned leaves" : "whole leaves");
        Opened o(dir.path(), btApplication, [thin](TestParse& p) { p.ReadOptions().ThinLeavesWhileReading = thin; });
        ASSERT_EQ(o.parse.ApplicationInfo->GetSubmissionCount(), 3);
        TVirtualNode* current = o.currentView();
        ASSERT_NE(current, nullptr);
        ASSERT_TRUE(FillNodeOnFirstExpansion(o.parse.Document(), &o.tree, current, o.display.get()));
        QStringList seen; // sequence/ID in the order of the rows
        o.tree.Walk(current, [&](TVirtualNode* n) {
            const TLeafInfo* row = n->Data.NodeType == ntLeaf ? n->Data.LeafInfo : nullptr;
            if (!row || !QStringList({"L1", "L2", "R1", "R2"}).contains(row->ID)) return;
            ASSERT_NE(row->SubmInfo, nullptr) << row->ID.toStdString();
            const QString sequence = row->SubmInfo->SequenceNumber;
            const QString key = sequence + QLatin1Char('/') + row->ID;
            seen << key;
            SCOPED_TRACE(key.toStdString());
            const QString file = QDir(dir.path()).filePath(sequence + QStringLiteral("/index.xml"));
            EXPECT_EQ(QDir::cleanPath(row->containerFile), QDir::cleanPath(file));
            EXPECT_EQ(QDir::cleanPath(row->OwnerFileName), QDir::cleanPath(file));
            EXPECT_EQ(row->title, titles.value(key));
            const TLeafInfo* record = nullptr;
            for (const TItemNodeInfo* item : row->SubmInfo->ItemNodeInfoList)
                if (item && item->NodeType == ntLeaf && item->LeafInfo && item->LeafInfo->ID == row->ID)
                    record = item->LeafInfo;
            ASSERT_NE(record, nullptr);
            if (thin)
                EXPECT_EQ(row, record) << "the row shows the reading's record of the leaf";
            else
                EXPECT_NE(row, record);
        });
        seen.sort();
        QStringList expected = titles.keys();
        expected.sort();
        EXPECT_EQ(seen, expected);
    }
}

// The sequence tree loads each sequence's backbone again for its rows: the leaves the reading
// made records of take what those records hold from them, so that the rows hold what rows made
// from whole leaves hold while they show the reading's own records instead of copies of them. The
// rows of the regional file's leaves (read whole) show the reading's records too.
TEST(SequenceTreeThinnedLeaves, ShowTheSameRowsAsWholeLeavesAndShareTheReadRecords)
{
    for (const RegionCase c : {RegionCase{"us", "3.3"}, RegionCase{"eu", "3.0.1"}, RegionCase{"ca", "2.2"}}) {
        SCOPED_TRACE(std::string(c.region) + " " + c.version);
        QTemporaryDir dir;
        ASSERT_TRUE(writeWithDtds(ectdgen::LargeApplication(6, 600, c.region, c.version), dir.path()).ok);
        QStringList rows[2];
        // Per leaves read whole or thinned: the rows of the backbone's leaves and of the regional
        // file's, and of those the rows that show the reading's record.
        int leaves[2][2] = {}, sharing[2][2] = {};
        for (const bool thin : {true, false}) {
            Opened o(dir.path(), btApplication,
                     [thin](TestParse& p) { p.ReadOptions().ThinLeavesWhileReading = thin; });
            o.tree.setObjectName("VSTeCTDSV");
            TVirtualNode* app = o.tree.AddChild(nullptr);
            app->Data.NodeType = ntApplication;
            app->Data.AppInfo = o.parse.ApplicationInfo;
            for (const QString& number : GetAllSequences(o.parse.Document())) {
                TVirtualNode* seq = o.tree.AddChild(app);
                seq->Data.NodeType = ntSubmission;
                seq->Data.SubmInfo = o.parse.ApplicationInfo->GetSubmissionBySequenceNum(number);
                AddLoadingNode(&o.tree, seq);
                ASSERT_TRUE(FillNodeOnFirstExpansion(o.parse.Document(), &o.tree, seq, o.display.get()));
                QHash<QString, const TLeafInfo*> read;
                for (const TItemNodeInfo* item : seq->Data.SubmInfo->ItemNodeInfoList)
                    if (item && item->NodeType == ntLeaf && item->LeafInfo)
                        read.insert(item->LeafInfo->ID, item->LeafInfo);
                o.tree.Walk(seq, [&](TVirtualNode* n) {
                    const TLeafInfo* row = n->Data.NodeType == ntLeaf ? n->Data.LeafInfo : nullptr;
                    if (!row) return;
                    const int regional = row->OwnerFileName.endsWith(QLatin1String("index.xml")) ? 0 : 1;
                    ++leaves[thin][regional];
                    const TLeafInfo* record = read.value(row->ID);
                    if (record == row) ++sharing[thin][regional];
                });
            }
            rows[thin] = describeRows(o.tree, app, dir.path());
        }
        ASSERT_GT(rows[false].size(), 500);
        ASSERT_EQ(rows[true].size(), rows[false].size());
        for (int i = 0; i < rows[false].size(); ++i)
            ASSERT_EQ(rows[true][i].toStdString(), rows[false][i].toStdString()) << "row " << i;
        EXPECT_EQ(sharing[false][0] + sharing[false][1], 0);
        for (const int regional : {0, 1}) {
            SCOPED_TRACE(regional ? "regional file" : "backbone");
            ASSERT_GT(leaves[true][regional], 20);
            EXPECT_GT(sharing[true][regional], leaves[true][regional] * 3 / 4) << "of " << leaves[true][regional];
        }
    }
}

// A leaf whose record was marked after the read (its checksum verified, a cross reference found)
// is shown with a record of its own made from its element, as before the rows shared records:
// the new tree starts without those marks, and the reading's record keeps them.
TEST(SequenceTreeThinnedLeaves, LeafMarkedSinceTheReadGetsARecordOfItsOwn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeWithDtds(ectdgen::LargeApplication(2, 80, "us", "3.3"), dir.path()).ok);
    Opened o(dir.path(), btApplication, [](TestParse& p) { p.ReadOptions().ThinLeavesWhileReading = true; });
    o.tree.setObjectName("VSTeCTDSV");
    TSubmissionInfo* s =
        o.parse.ApplicationInfo->GetSubmissionBySequenceNum(GetAllSequences(o.parse.Document()).first());
    ASSERT_NE(s, nullptr);
    std::vector<TLeafInfo*> backboneLeaves;
    for (const TItemNodeInfo* item : s->ItemNodeInfoList)
        if (item && item->NodeType == ntLeaf && item->LeafInfo && item->LeafInfo->OwnerFileName.endsWith("index.xml"))
            backboneLeaves.push_back(item->LeafInfo);
    ASSERT_GE(backboneLeaves.size(), 3u);
    TLeafInfo* verified = backboneLeaves[0];
    TLeafInfo* crossReferenced = backboneLeaves[1];
    verified->ChecksumVerifyStatus = cvsVerifiedFailed;
    crossReferenced->referSameFile = true;

    TVirtualNode* app = o.tree.AddChild(nullptr);
    app->Data.NodeType = ntApplication;
    app->Data.AppInfo = o.parse.ApplicationInfo;
    TVirtualNode* seq = o.tree.AddChild(app);
    seq->Data.NodeType = ntSubmission;
    seq->Data.SubmInfo = s;
    AddLoadingNode(&o.tree, seq);
    ASSERT_TRUE(FillNodeOnFirstExpansion(o.parse.Document(), &o.tree, seq, o.display.get()));
    QHash<QString, const TLeafInfo*> rows;
    o.tree.Walk(seq, [&](TVirtualNode* n) {
        if (n->Data.NodeType == ntLeaf && n->Data.LeafInfo) rows.insert(n->Data.LeafInfo->ID, n->Data.LeafInfo);
    });
    for (const TLeafInfo* marked : {verified, crossReferenced}) {
        SCOPED_TRACE(marked->ID.toStdString());
        expectOwnRecordWithoutMarks(rows.value(marked->ID), marked);
    }
    EXPECT_EQ(verified->ChecksumVerifyStatus, cvsVerifiedFailed);
    EXPECT_TRUE(crossReferenced->referSameFile);
    // An unmarked leaf shows the reading's record itself.
    EXPECT_EQ(rows.value(backboneLeaves[2]->ID), backboneLeaves[2]);
}

// The same in the current view built in parts, whether the rows' records are made by the walk or
// ahead on threads of their own (which compare them with the reading's before the walk takes
// them): a leaf marked since the read, or given extras (an actual checksum), gets a record of its
// own; the others share the reading's.
TEST(CurrentViewTreeLeavesAhead, LeafMarkedSinceTheReadGetsARecordOfItsOwn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeWithDtds(ectdgen::LargeApplication(3, 300, "us", "3.3"), dir.path()).ok);
    for (const AheadCase c : std::vector<AheadCase>{{RecordsAhead::Off, 0},
                                                    {RecordsAhead::Racing, 1},
                                                    {RecordsAhead::Racing, 3},
                                                    {RecordsAhead::First, 1},
                                                    {RecordsAhead::First, 3}}) {
        const RecordsAhead ahead = c.ahead;
        SCOPED_TRACE(std::to_string(int(ahead)) + ", " + std::to_string(c.threads) + " threads");
        Opened o(dir.path(), btApplication, [](TestParse& p) { p.ReadOptions().ThinLeavesWhileReading = true; });
        const QSet<const TLeafInfo*> read = readingRecords(o);
        TSubmissionInfo* newest = nullptr;
        const std::vector<TLeafInfo*> leaves = newLeavesOfNewest(o, newest);
        ASSERT_NE(newest, nullptr);
        ASSERT_GE(leaves.size(), 40u);
        // Spread over the part, so that the threads made some of them whatever their pace.
        const std::vector<TLeafInfo*> marked{leaves[1], leaves[leaves.size() / 2], leaves[leaves.size() - 2]};
        marked[0]->ChecksumVerifyStatus = cvsVerifiedSucc;
        marked[1]->referSameFile = true;
        marked[2]->EditExtras().ActualChecksum = QStringLiteral("0123456789abcdef0123456789abcdef");

        TVirtualNode* current = o.currentView();
        ASSERT_NE(current, nullptr);
        const std::size_t taken = buildCurrentViewInParts(o, current, ahead, {}, c.threads);
        if (ahead == RecordsAhead::First) {
            EXPECT_GT(taken, 250u);
        }
        QHash<QString, const TLeafInfo*> rows;
        int shared = 0;
        o.tree.Walk(current, [&](TVirtualNode* n) {
            if (n->Data.NodeType != ntLeaf || !n->Data.LeafInfo) return;
            if (n->Data.LeafInfo->SubmInfo == newest) rows.insert(n->Data.LeafInfo->ID, n->Data.LeafInfo);
            if (read.contains(n->Data.LeafInfo)) ++shared;
        });
        for (const TLeafInfo* leaf : marked) {
            SCOPED_TRACE(leaf->ID.toStdString());
            expectOwnRecordWithoutMarks(rows.value(leaf->ID), leaf);
        }
        EXPECT_EQ(marked[0]->ChecksumVerifyStatus, cvsVerifiedSucc);
        EXPECT_TRUE(marked[1]->referSameFile);
        EXPECT_FALSE(marked[2]->Extras().ActualChecksum.isEmpty());
        for (const TLeafInfo* leaf : {leaves[0], leaves[leaves.size() / 2 + 1], leaves.back()})
            EXPECT_EQ(rows.value(leaf->ID), leaf) << leaf->ID.toStdString();
        EXPECT_GT(shared, 250);
    }
}

// Checksum results come in while the current view is built (the window is served between its
// rows and its sections) and mark the reading's records of leaves whose records the threads may
// have made, and compared with the reading's, already: a leaf marked before the walk reaches its
// section keeps a record of its own, without the mark; with one thread and with three.
TEST(CurrentViewTreeLeavesAhead, LeafVerifiedWhileTheViewIsBuiltGetsARecordOfItsOwn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeWithDtds(ectdgen::LargeApplication(3, 300, "us", "3.3"), dir.path()).ok);
    for (const int threads : {1, 3}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        Opened o(dir.path(), btApplication, [](TestParse& p) { p.ReadOptions().ThinLeavesWhileReading = true; });
        // The leaves the newest sequence's backbone brings anew, in force: their rows share the
        // reading's records unless marked.
        TSubmissionInfo* newest = nullptr;
        const std::vector<TLeafInfo*> leaves = newLeavesOfNewest(o, newest);
        ASSERT_NE(newest, nullptr);
        QHash<QString, const TLeafInfo*> byId;
        for (const TLeafInfo* leaf : leaves) byId.insert(leaf->ID, leaf);
        ASSERT_GE(leaves.size(), 40u);
        // The results, a few at a time on the window's thread, as the verification posts them.
        QSet<const TLeafInfo*> marked;
        std::size_t next = 0;
        QTimer results;
        results.setInterval(0);
        QObject::connect(&results, &QTimer::timeout, [&] {
            for (int k = 0; k < 4 && next < leaves.size(); ++k, ++next) {
                leaves[next]->ChecksumVerifyStatus = cvsVerifiedSucc;
                leaves[next]->EditExtras().ActualChecksum = leaves[next]->checksum();
                marked.insert(leaves[next]);
            }
        });
        std::vector<TVirtualNode*> sections;
        std::vector<QSet<const TLeafInfo*>> markedAfter; // by section: the leaves marked once its rows joined
        TVirtualNode* current = o.currentView();
        ASSERT_NE(current, nullptr);
        buildCurrentViewInParts(o, current, RecordsAhead::Racing, {}, threads, [&](TVirtualNode* section) {
            if (sections.empty()) {
                // The verification starts after the first section, while the threads make the
                // records of the next ones; the window is served until some results are in.
                results.start();
                QElapsedTimer waited;
                waited.start();
                while (marked.size() < 20 && waited.elapsed() < 30000) QCoreApplication::processEvents();
            }
            sections.push_back(section);
            markedAfter.push_back(marked);
        });
        results.stop();
        ASSERT_GE(sections.size(), 3u);
        int checked = 0;
        for (std::size_t k = 1; k < sections.size(); ++k) {
            o.tree.Walk(sections[k], [&](TVirtualNode* n) {
                const TLeafInfo* row = n->Data.NodeType == ntLeaf ? n->Data.LeafInfo : nullptr;
                if (!row || row->SubmInfo != newest) return;
                const TLeafInfo* read = byId.value(row->ID);
                if (!read || !markedAfter[k - 1].contains(read)) return;
                ++checked;
                SCOPED_TRACE(row->ID.toStdString());
                expectOwnRecordWithoutMarks(row, read);
            });
        }
        EXPECT_GE(checked, 20) << "rows of leaves marked before their section was walked";
    }
}

} // namespace tree_building_test
