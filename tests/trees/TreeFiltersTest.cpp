/*
 * Checks which tree nodes remain visible when filters are applied to a submission application, in
 * both the current view and the per-sequence tree. A test generates an application into a
 * temporary folder, parses it and hangs lazy nodes into a tree. It then sets filters on a
 * recording host, runs the filter pass and compares the ids of the leaves still shown with an
 * expected set. The order of expanding and filtering is varied, because nodes that arrive late
 * must end up in the same state as nodes that were already loaded. The last tests cover the
 * helpers for dates, names and section lists, and the list that remembers nodes per tree.
 */
#include "support/TestParse.h"
#include "foundation/DisplayLookups.h"
#include "foundation/EventPump.h"
#include "parsing/ParseModule.h"
#include "support/TestSupport.h"
#include "trees/FilteredNodeList.h"
#include "trees/TocDisplay.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeExpansion.h"
#include "trees/TreeFilters.h"
#include "trees/TreeHost.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <algorithm>
#include <memory>

using ectdgen::Operation;

namespace {

// Each path lies in a different module, so a module flag can be checked through the leaves put
// there. The last part of a path is what a section filter names, as the table does with
// m2-3-quality-overall-summary from the path below.
const QString kCover = "m1-regional/m1-2-cover-letters";
const QString kQos = "m2-common-technical-document-summaries/m2-3-quality-overall-summary";
const QString kM3 = "m3-quality/m3-2-body-of-data/m3-2-a-appendices/m3-2-a-1-facilities-and-equipment";
const QString kM4 = "m4-nonclinical-study-reports/m4-2-study-reports/m4-2-3-toxicology/m4-2-3-2-repeat-dose-toxicity";
const QString kM5 =
    "m5-clinical-study-reports/m5-3-clinical-study-reports/m5-3-5-reports-of-efficacy-and-safety-studies";

// A host whose answers a test can set and whose calls it can read back afterwards.
class RecordingHost : public TTreeHost {
public:
    // The base receives the address of hub before that member is constructed, so its constructor
    // may keep the pointer but must not use the object behind it.
    RecordingHost() : TTreeHost(&hub) { }
    // The application the host's trees show.
    TDocumentHub hub;
    TReviewIndications review;
    QStringList statusTexts;
    QList<bool> buttonStates;
    // Runs inside a filter pass, because the pass reports the button state through
    // SetFilterSettingsBtnStatus. An empty function means nothing extra happens.
    std::function<void()> duringPass;

    TReviewIndications ReviewIndications() const override { return review; }
    void ShowStatusText(const QString& text) override { statusTexts << text; }
    void SetFilterSettingsBtnStatus(bool on) override
    {
        buttonStates << on;
        if (duringPass) duringPass();
    }
};

// Holds everything a test needs to work on one parsed application. The member order matters: the
// environment variable is set before the parse is constructed, and the display is built last from
// the host and the parse.
struct Opened {
    testsupport::ScopedEnv app{"CORVANE_APP_DIR", testsupport::SourceDir()};
    TestParse parse;
    RecordingHost host;
    TVirtualStringTree tree;
    std::shared_ptr<TTocDisplay> display = std::make_shared<TTocDisplay>(&host, parse.Shared());

    // Tests that build the sequence tree pass VSTeCTDSV as the name; the default is used for the
    // current view.
    explicit Opened(const QString& folder, const char* treeName = "VSTeCTDTOC")
    {
        host.hub.Replace(parse.Shared());
        parse.ReadApplicationFolder(folder);
        tree.setObjectName(treeName);
        tree.SetDisplay(display);
        // This list names the types to keep, unlike SequenceFilters, which names what to hide.
        // Starting with all types means that none is filtered out. It has to follow the reading of
        // the folder, since the types come from the parsed document.
        host.GlobalFilter.SubmissionTypeFilters = GetAllSubmissionTypes(parse.Document());
    }

    // Application node and current-view node (lazy).
    TVirtualNode* BuildTableOfContents()
    {
        AddApplicationToTreeView(parse.Document(), &tree, nullptr);
        // The application node is the first top node and the current view is its first child,
        // still unfilled at this point.
        return tree.GetFirst()->FirstChild();
    }
    // Application node with one lazy node per sequence, oldest first.
    QList<TVirtualNode*> BuildSequenceTree()
    {
        TVirtualNode* appNode = tree.AddChild(nullptr);
        appNode->Data.NodeType = ntApplication;
        appNode->Data.AppInfo = parse.ApplicationInfo;
        QList<TVirtualNode*> nodes;
        for (const QString& number : parse.GetAllSequences()) {
            TVirtualNode* seq = tree.AddChild(appNode);
            seq->Data.NodeType = ntSubmission;
            seq->Data.SubmInfo = parse.ApplicationInfo->GetSubmissionBySequenceNum(number);
            // The sequence has no real children yet. Expand brings them in later, which lets a
            // test filter before or after that moment.
            AddLoadingNode(&tree, seq);
            nodes << seq;
        }
        return nodes;
    }
    // What the expansion handlers do: fill on the first expansion, then filter what came.
    void Expand(TVirtualNode* node, int kind)
    {
        FillNodeOnFirstExpansion(parse.Document(), &tree, node, display.get());
        EXPECT_TRUE(DoAllFilters(host, &tree, node, kind));
    }
};

// A node counts as shown only if it and its ancestors are visible; whether a parent is expanded
// plays no part. The loop stops at the node without a parent, so the flag of the tree's root is
// not read.
bool shown(const TVirtualNode* n)
{
    for (; n && n->Parent; n = n->Parent)
        if (!n->Visible) return false;
    return true;
}

// Collects ids into a set, so order and repeated occurrences do not matter. Leaves whose id is not
// in `among` are ignored.
QSet<QString> shownLeaves(TVirtualStringTree& tree, const QSet<QString>& among)
{
    QSet<QString> ids;
    tree.Walk(nullptr, [&](TVirtualNode* n) {
        if (n->Data.NodeType == ntLeaf && n->Data.LeafInfo && shown(n) && among.contains(n->Data.LeafInfo->ID))
            ids << n->Data.LeafInfo->ID;
    });
    return ids;
}

// Returns the first match in walk order whether it is visible or not, or null if the leaf has not
// been loaded. The walk itself runs on to the end; the check on `found` keeps the first hit.
TVirtualNode* findLeaf(TVirtualStringTree& tree, const QString& id)
{
    TVirtualNode* found = nullptr;
    tree.Walk(nullptr, [&](TVirtualNode* n) {
        if (!found && n->Data.NodeType == ntLeaf && n->Data.LeafInfo && n->Data.LeafInfo->ID == id) found = n;
    });
    return found;
}

QSet<QString> shownSequences(const QList<TVirtualNode*>& nodes)
{
    QSet<QString> numbers;
    for (const TVirtualNode* n : nodes)
        if (shown(n)) numbers << n->Data.SubmInfo->SequenceNumber;
    return numbers;
}

// Empty parts are skipped, so "" gives an empty set, which the review test uses to expect no leaf
// at all. Parts are not trimmed, so the lists must have no blanks after the commas.
QSet<QString> setOf(const char* csv)
{
    QSet<QString> s;
    for (const QString& p : QString::fromLatin1(csv).split(',', Qt::SkipEmptyParts)) s << p;
    return s;
}

ectdgen::LeafDescription leaf(const QString& id, const QString& section)
{
    ectdgen::LeafDescription l;
    l.id = id;
    l.section = section;
    l.title = "Document " + id;
    return l;
}

// Three US 2.01 sequences of three dates and types touching every module:
//   0000 (2024-01-15, original-application): cover0, qos, m3doc, csr
//   0001 (2024-02-20, amendment): qos1 replaces qos, nc (module 4), csr-app appends to csr
//   0002 (2024-03-25, labeling-supplement): m3del deletes m3doc, cover2
ectdgen::ApplicationDescription filterApplication()
{
    ectdgen::ApplicationDescription app;
    app.region = "us";
    app.m1Version = "2.01";
    ectdgen::SequenceDescription s0, s1, s2;
    s0.number = "0000";
    s0.date = "2024-01-15";
    s0.submissionType = "original-application";
    s0.leaves = {leaf("cover0", kCover), leaf("qos", kQos), leaf("m3doc", kM3), leaf("csr", kM5)};
    s1.number = "0001";
    s1.date = "2024-02-20";
    s1.submissionType = "amendment";
    s1.leaves = {ectdgen::Modify(Operation::Replace, "qos1", "qos"), leaf("nc", kM4),
                 ectdgen::Modify(Operation::Append, "csr-app", "csr")};
    s2.number = "0002";
    s2.date = "2024-03-25";
    s2.submissionType = "labeling-supplement";
    s2.leaves = {ectdgen::Modify(Operation::Delete, "m3del", "m3doc"), leaf("cover2", kCover)};
    app.sequences = {s0, s1, s2};
    return app;
}

// Writes filterApplication() into `folder`.
::testing::AssertionResult writeFilterApplication(const QString& folder)
{
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    const auto written = ectdgen::WriteApplication(filterApplication(), folder, options);
    if (written.ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << written.error.toStdString();
}

// All nine leaves of the three sequences. Passing the full set to shownLeaves makes a leaf that is
// wrongly visible show up as a difference.
const QSet<QString> kAllLeaves = setOf("cover0,qos,m3doc,csr,qos1,nc,csr-app,m3del,cover2");

// One filter setting with its expected outcome in both trees. The setter gets a host whose type
// list already holds every type of the application, so it can take single types away.
struct FilterCase {
    const char* name;
    std::function<void(TTreeHost&)> set;
    const char* tocLeaves; // shown leaves of the current view
    const char* sequences; // shown sequence nodes of the sequence tree
    const char* sequenceLeaves; // shown leaves of the sequence tree, every sequence expanded
};

// Found by GoogleTest through the argument's namespace; a failing case is then printed by its name
// instead of as raw bytes.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

// Midnight at the start of the day. The upper bounds in the tables are built this way too, and a
// submission of that same day still has to pass.
QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

// With no filter the current view already lacks three of the nine leaves: qos is replaced by qos1,
// m3doc is deleted, and m3del is only the deletion. The sequence tree shows all nine, since it
// lists what each sequence delivered.
const FilterCase kFilterCases[] = {
    {"none", [](TTreeHost&) {}, "cover0,qos1,csr,csr-app,nc,cover2", "0000,0001,0002",
     "cover0,qos,m3doc,csr,qos1,nc,csr-app,m3del,cover2"},
    {"module2", [](TTreeHost& h) { h.GlobalFilter.Module2Filter = true; }, "cover0,csr,csr-app,nc,cover2",
     "0000,0001,0002", "cover0,m3doc,csr,nc,csr-app,m3del,cover2"},
    {"modules1and5",
     [](TTreeHost& h) {
         // A module flag set to true hides that module. Without modules 1 and 5 the covers, csr
         // and csr-app go, which leaves qos1 and nc in the current view.
         h.GlobalFilter.Module1Filter = true;
         h.GlobalFilter.Module5Filter = true;
     },
     "qos1,nc", "0000,0001,0002", "qos,m3doc,qos1,nc,m3del"},
    {"sequence0001", [](TTreeHost& h) { h.GlobalFilter.SequenceFilters = {"0001"}; }, "cover0,csr,cover2", "0000,0002",
     "cover0,qos,m3doc,csr,m3del,cover2"},
    {"datesFromFebruary",
     [](TTreeHost& h) {
         // Only the lower bound is set, so sequence 0000 of 15 January drops out. In the current
         // view csr-app goes as well, since its parent csr is hidden; in the sequence tree it sits
         // in its own sequence 0001 and stays.
         h.GlobalFilter.SubmissionDateFilter = true;
         h.GlobalFilter.SubmDateFrom = day(2024, 2, 1);
     },
     // The append is shown below the document it appends to.
     "qos1,nc,cover2", "0001,0002", "qos1,nc,csr-app,m3del,cover2"},
    {"datesToFebruary",
     [](TTreeHost& h) {
         h.GlobalFilter.SubmissionDateFilter = true;
         // The bound is the very date of sequence 0001, which must still pass. Sequence 0002 is
         // hidden, yet m3doc stays out of the current view because its deletion still counts.
         h.GlobalFilter.SubmDateTo = day(2024, 2, 20);
     },
     "cover0,qos1,csr,csr-app,nc", "0000,0001", "cover0,qos,m3doc,csr,qos1,nc,csr-app"},
    {"typesWithoutAmendment", [](TTreeHost& h) { h.GlobalFilter.SubmissionTypeFilters.removeAll("amendment"); },
     "cover0,csr,cover2", "0000,0002", "cover0,qos,m3doc,csr,m3del,cover2"},
    {"sectionQos", [](TTreeHost& h) { h.FilteredSectionsNameList = {"m2-3-quality-overall-summary"}; },
     "cover0,csr,csr-app,nc,cover2", "0000,0001,0002", "cover0,m3doc,csr,nc,csr-app,m3del,cover2"},
    {"operationsReplaceAndDelete",
     [](TTreeHost& h) {
         // In the sequence tree this hides qos1 (replace) and m3del (delete), while csr-app stays
         // because appending is another operation.
         h.GlobalFilter.OperationReplaceFilter = true;
         h.GlobalFilter.OperationDeleteFilter = true;
     },
     // Not applied to the current view.
     "cover0,qos1,csr,csr-app,nc,cover2", "0000,0001,0002", "cover0,qos,m3doc,csr,nc,csr-app,cover2"},
    {"module5AndSequence0002AndSection",
     [](TTreeHost& h) {
         // The three filters add up: module 5 hides csr and csr-app, the sequence filter hides
         // m3del and cover2, and the section filter hides nc. In the current view cover0 and qos1
         // remain.
         h.GlobalFilter.Module5Filter = true;
         h.GlobalFilter.SequenceFilters = {"0002"};
         h.FilteredSectionsNameList = {"m4-2-3-2-repeat-dose-toxicity"};
     },
     "cover0,qos1", "0000,0001", "cover0,qos,m3doc,qos1"},
};

// The application is written once for all cases and only read by them. Every test opens it anew,
// so filters and node states do not carry over from one case to the next.
class TreeFilterTable : public ::testing::TestWithParam<FilterCase> {
protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(writeFilterApplication(s_dir->path()));
    }
    static void TearDownTestSuite() { s_dir.reset(); }
    static std::unique_ptr<QTemporaryDir> s_dir;

    static void applyFilter(TTreeHost& host, const FilterCase& c)
    {
        c.set(host);
        // Has to come after the setter, because the flag is worked out from the settings just
        // made. For the case "none" it shows that an untouched host has no filter on.
        host.GlobalFilter.Filtered = IsAnyFilterOn(host);
    }
};
std::unique_ptr<QTemporaryDir> TreeFilterTable::s_dir;

} // namespace

// Runs each case along two routes, filtering loaded nodes and loading nodes under a filter already
// set, and expects the same leaves from both.
TEST_P(TreeFilterTable, TableOfContentsGivesTheSameResultBeforeAndAfterExpansion)
{
    const FilterCase& c = GetParam();
    // Filter applied to the loaded tree.
    {
        Opened o(s_dir->path());
        TVirtualNode* current = o.BuildTableOfContents();
        o.Expand(current, ftTableOfContents);
        applyFilter(o.host, c);
        ASSERT_TRUE(DoAllFilters(o.host, &o.tree, ftTableOfContents, false));
        EXPECT_EQ(shownLeaves(o.tree, kAllLeaves), setOf(c.tocLeaves)) << "filter after expansion";
        ASSERT_FALSE(o.host.buttonStates.isEmpty());
        // The last report counts, since Expand has already run a pass and reported a state before
        // the filter was set.
        EXPECT_EQ(o.host.buttonStates.last(), o.host.GlobalFilter.Filtered) << "the filter buttons follow the state";
    }
    // Filter set first; the nodes come with the expansion.
    {
        Opened o(s_dir->path());
        TVirtualNode* current = o.BuildTableOfContents();
        applyFilter(o.host, c);
        ASSERT_TRUE(DoAllFilters(o.host, &o.tree, ftTableOfContents, false));
        // No pass over the whole tree follows. The one that Expand runs on the filled node must be
        // enough to hide the new leaves.
        o.Expand(current, ftTableOfContents);
        EXPECT_EQ(shownLeaves(o.tree, kAllLeaves), setOf(c.tocLeaves)) << "filter before expansion";
    }
}

// Besides the leaves this checks the sequence nodes themselves, which can be judged by number,
// date and type before any of their children exist.
TEST_P(TreeFilterTable, SequenceTreeGivesTheSameResultBeforeAndAfterExpansion)
{
    const FilterCase& c = GetParam();
    for (const bool filterFirst : {false, true}) {
        SCOPED_TRACE(filterFirst ? "filter before expansion" : "filter after expansion");
        Opened o(s_dir->path(), "VSTeCTDSV");
        const QList<TVirtualNode*> sequences = o.BuildSequenceTree();
        ASSERT_EQ(sequences.size(), 3);
        if (filterFirst) {
            applyFilter(o.host, c);
            ASSERT_TRUE(DoAllFilters(o.host, &o.tree, ftSequences, false));
            // At this point the sequences hold only their loading nodes, so the result must come
            // from the submission's own data.
            EXPECT_EQ(shownSequences(sequences), setOf(c.sequences)) << "sequence nodes before any expansion";
        }
        // Hidden sequences are expanded too. Their leaves must still not count as shown, and
        // filling them must not make the sequence node visible again.
        for (TVirtualNode* s : sequences) o.Expand(s, ftSequences);
        if (!filterFirst) {
            applyFilter(o.host, c);
            ASSERT_TRUE(DoAllFilters(o.host, &o.tree, ftSequences, false));
        }
        EXPECT_EQ(shownSequences(sequences), setOf(c.sequences));
        EXPECT_EQ(shownLeaves(o.tree, kAllLeaves), setOf(c.sequenceLeaves));
    }
}

// The case name becomes part of the test name, so it may hold only letters, digits and underscores
// and must be unique in the table.
INSTANTIATE_TEST_SUITE_P(Filters, TreeFilterTable, ::testing::ValuesIn(kFilterCases),
                         [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

// Compares with a first pass made without filters rather than with a fully visible tree, because
// that pass already hides leaves such as the replaced qos.
TEST(TreeFilters, TurningTheFiltersOffShowsEverythingAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeFilterApplication(dir.path()));
    Opened o(dir.path());
    TVirtualNode* current = o.BuildTableOfContents();
    o.Expand(current, ftTableOfContents);
    ASSERT_TRUE(DoAllFilters(o.host, &o.tree, ftTableOfContents, false));
    const QSet<QString> before = shownLeaves(o.tree, kAllLeaves);
    const int hiddenByLifecycle = o.host.HiddenByFilters(ftTableOfContents).Count();
    // Together these leave only nc and cover2: modules 2 and 5 take qos1, csr and csr-app, and
    // sequence 0000 takes cover0.
    o.host.GlobalFilter.Module2Filter = o.host.GlobalFilter.Module5Filter = true;
    o.host.GlobalFilter.SequenceFilters = {"0000"};
    o.host.GlobalFilter.Filtered = true;
    ASSERT_TRUE(DoAllFilters(o.host, &o.tree, ftTableOfContents, false));
    EXPECT_NE(shownLeaves(o.tree, kAllLeaves), before);
    EXPECT_GT(o.host.HiddenByFilters(ftTableOfContents).Count(), hiddenByLifecycle)
        << "the hidden nodes are remembered";
    // Resets the settings; the tree is compared only after the next pass has applied them to the
    // nodes.
    ResetAllFilters(o.host);
    EXPECT_FALSE(IsAnyFilterOn(o.host));
    ASSERT_TRUE(DoAllFilters(o.host, &o.tree, ftTableOfContents, false));
    EXPECT_EQ(shownLeaves(o.tree, kAllLeaves), before);
    // Nodes shown again must also leave the list of hidden ones, so the count returns to its value
    // from the first pass.
    EXPECT_EQ(o.host.HiddenByFilters(ftTableOfContents).Count(), hiddenByLifecycle);
}

// After the current view's fill, the pass takes the statuses the fill stored, below the node it
// is told of and nowhere else. A status set by hand after the fill shows which one the pass read.
TEST(TreeFilters, APassAfterTheFillTakesTheStatusesStoredBelowTheFilledNode)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeFilterApplication(dir.path()));
    struct Case {
        const char* name;
        bool storedBelowCurrent; // else below module 5's node, which does not hold "qos"
        bool qosShown;
    };
    for (const Case& c : {Case{"below the current view", true, true}, Case{"below another node", false, false}}) {
        SCOPED_TRACE(c.name);
        Opened o(dir.path());
        TVirtualNode* current = o.BuildTableOfContents();
        bool stored = false;
        // Called directly instead of through Expand, which would run a pass at once and leave no
        // moment to change the status in between.
        ASSERT_TRUE(FillNodeOnFirstExpansion(o.parse.Document(), &o.tree, current, o.display.get(), {}, &stored));
        EXPECT_TRUE(stored);
        // The replaced document is loaded as a node and only hidden by the pass; that makes it
        // possible to show it through a changed status.
        TVirtualNode* qos = findLeaf(o.tree, "qos");
        ASSERT_NE(qos, nullptr);
        EXPECT_EQ(qos->Data.LeafInfo->Status, lsReplaced) << "the fill stored the lifecycle's status";
        TVirtualNode* m5 = nullptr;
        for (TVirtualNode* n = current->FirstChild(); n; n = n->NextSibling())
            if (n->Data.SectionInfo && n->Data.SectionInfo->TagName.startsWith("m5")) m5 = n;
        ASSERT_NE(m5, nullptr);
        // This contradicts the lifecycle on purpose. If qos is shown afterwards, the pass read the
        // record; if it is hidden, the pass asked the lifecycle.
        qos->Data.LeafInfo->Status = lsCurrent;
        // Told of the current view, the pass takes lsCurrent from the record and shows qos. Told
        // of module 5, it finds qos outside that branch, asks the lifecycle and hides it.
        ASSERT_TRUE(DoAllFilters(o.host, &o.tree, ftTableOfContents, false, c.storedBelowCurrent ? current : m5));
        EXPECT_EQ(shownLeaves(o.tree, kAllLeaves).contains("qos"), c.qosShown);
        EXPECT_EQ(shownLeaves(o.tree, kAllLeaves).contains("qos1"), true);
        // A pass told of nothing asks the lifecycle, whatever the records hold.
        ASSERT_TRUE(DoAllFilters(o.host, &o.tree, ftTableOfContents, false));
        EXPECT_EQ(shownLeaves(o.tree, kAllLeaves), setOf("cover0,qos1,csr,csr-app,nc,cover2"));
        // The pass also writes the lifecycle's answer back into the record, so the value set by
        // hand is gone.
        EXPECT_EQ(qos->Data.LeafInfo->Status, lsReplaced);
    }
}

TEST(TreeFilters, AFillWithoutADisplayStoresNoStatuses)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeFilterApplication(dir.path()));
    Opened o(dir.path());
    TVirtualNode* current = o.BuildTableOfContents();
    // Starts as true so that the check below fails if the fill leaves the variable untouched.
    bool stored = true;
    ASSERT_TRUE(FillNodeOnFirstExpansion(o.parse.Document(), &o.tree, current, nullptr, {}, &stored));
    EXPECT_FALSE(stored);
}

// Uses module 3 as the empty section, as its only document, m3doc, is deleted by sequence 0002.
TEST(TreeFilters, EmptySectionsFollowTheShowEmptySetting)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeFilterApplication(dir.path()));
    for (const bool showEmpty : {false, true}) {
        SCOPED_TRACE(showEmpty ? "show empty" : "hide empty");
        Opened o(dir.path());
        o.host.ConfigItem.ShowEmptySections = showEmpty;
        TVirtualNode* current = o.BuildTableOfContents();
        o.Expand(current, ftTableOfContents);
        ASSERT_TRUE(DoAllFilters(o.host, &o.tree, ftTableOfContents, false));
        // Module 3 holds only the deleted document, which the current view does not show.
        TVirtualNode* m3 = nullptr;
        for (TVirtualNode* n = current->FirstChild(); n; n = n->NextSibling())
            if (n->Data.SectionInfo && n->Data.SectionInfo->TagName == "m3-quality") m3 = n;
        ASSERT_NE(m3, nullptr);
        EXPECT_EQ(m3->Visible, showEmpty);
        // A module hidden by its flag stays hidden even when empty sections are shown.
        o.host.GlobalFilter.Module3Filter = true;
        ASSERT_TRUE(DoAllFilters(o.host, &o.tree, ftTableOfContents, false));
        EXPECT_FALSE(m3->Visible);
    }
}

// The country filter is a text of display names to hide. It works on two kinds of node, the
// country's leaves and the envelope entry, and the two are matched differently.
TEST(TreeFilters, LeavesOfHiddenCountriesAndTheirEnvelopesAreHidden)
{
    ectdgen::ApplicationDescription app;
    app.region = "eu";
    app.m1Version = "2.0";
    app.country = "de";
    ectdgen::SequenceDescription s0;
    s0.number = "0000";
    s0.leaves = {leaf("de-cover", "m1-0-cover/specific[country=de]"),
                 leaf("fr-cover", "m1-0-cover/specific[country=fr]"), leaf("qos", kQos)};
    app.sequences = {s0};
    QTemporaryDir dir;
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    ASSERT_TRUE(ectdgen::WriteApplication(app, dir.path(), options).ok);
    const QSet<QString> leaves{"de-cover", "fr-cover", "qos"};

    // Opened only to look up the display names, because the cases are built from them and not from
    // the codes "de" and "fr".
    Opened probe(dir.path());
    const QString germany = GetDestinationCodeDisp(*probe.parse.UserSettings, "de");
    const QString france = GetDestinationCodeDisp(*probe.parse.UserSettings, "fr");
    // With equal names, hiding one country would hide the other as well and the cases could not
    // tell them apart.
    ASSERT_NE(germany, france);
    // The envelope's country and the country of a section without an envelope of its own.
    EXPECT_EQ(GetAllCountries(probe.parse.Document()), (QStringList{"de", "fr"}));

    struct Case {
        QString countries;
        QSet<QString> shown;
        bool envelopeShown;
    };
    const Case cases[] = {
        {"", leaves, true},
        {germany, {"fr-cover", "qos"}, false},
        {france + "," + germany, {"qos"}, false},
        // The leaf test looks for the country's name inside the joined text; the envelope
        // test compares whole names.
        {"X" + germany + "X", {"fr-cover", "qos"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.countries.toStdString());
        // The sequence tree is used because the envelope's metadata nodes come with the expansion
        // of a sequence.
        Opened o(dir.path(), "VSTeCTDSV");
        const QList<TVirtualNode*> sequences = o.BuildSequenceTree();
        o.host.GlobalFilter.CountryFilterStr = c.countries;
        o.host.GlobalFilter.Filtered = IsAnyFilterOn(o.host);
        o.Expand(sequences.first(), ftSequences);
        EXPECT_EQ(shownLeaves(o.tree, leaves), c.shown);
        TVirtualNode* envelope = nullptr;
        // Takes the first metadata node with the country code as its value, visible or not, so a
        // hidden envelope is still found and can be checked.
        o.tree.Walk(nullptr, [&](TVirtualNode* n) {
            if (!envelope && n->Data.NodeType == ntMetaData && n->Data.MetaDataInfo
                && n->Data.MetaDataInfo->Value == "de")
                envelope = n;
        });
        ASSERT_NE(envelope, nullptr);
        EXPECT_EQ(shown(envelope), c.envelopeShown);
    }
}

TEST(TreeFilters, EuVersion304OffersItsCountriesAndTypesAndShowsItsEnvelope)
{
    ectdgen::ApplicationDescription app;
    app.region = "eu";
    app.m1Version = "3.0.4";
    app.country = "de";
    ectdgen::SequenceDescription s0, s1;
    s0.number = "0000";
    s0.submissionType = "initial-maa";
    s0.leaves = {leaf("de-cover", "m1-0-cover/specific[country=de]"),
                 leaf("fr-cover", "m1-0-cover/specific[country=fr]"), leaf("qos", kQos)};
    s1.number = "0001";
    s1.submissionType = "var-type2";
    s1.leaves = {leaf("nc", kM4)};
    app.sequences = {s0, s1};
    QTemporaryDir dir;
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    ASSERT_TRUE(ectdgen::WriteApplication(app, dir.path(), options).ok);

    Opened o(dir.path(), "VSTeCTDSV");
    // The envelope's country and those of country sections without an envelope of their own.
    const QStringList countries = GetAllCountries(o.parse.Document());
    // The envelope's country must come first. For "fr" only its presence is checked, so further
    // countries or another order after the first do not fail the test.
    EXPECT_EQ(countries.value(0), "de") << countries.join(",").toStdString();
    EXPECT_TRUE(countries.contains("fr")) << countries.join(",").toStdString();
    EXPECT_EQ(GetAllSubmissionTypes(o.parse.Document()), (QStringList{"initial-maa", "var-type2"}));

    // The sequence's metadata shows the envelope with its captions (those of version 3.0.1).
    const QList<TVirtualNode*> sequences = o.BuildSequenceTree();
    ASSERT_EQ(sequences.size(), 2);
    o.Expand(sequences.first(), ftSequences);
    QStringList values;
    o.tree.Walk(sequences.first(), [&](TVirtualNode* n) {
        if (n->Data.NodeType == ntMetaData && n->Data.MetaDataInfo) values << n->Data.MetaDataInfo->Value;
    });
    EXPECT_TRUE(values.contains("de")) << values.join("|").toStdString();
    // The number is not set in this test; it is the description's default, read from the same
    // object that was written.
    EXPECT_TRUE(values.contains(app.applicationNumber)) << values.join("|").toStdString();
    EXPECT_TRUE(values.contains("initial-maa")) << values.join("|").toStdString();
}

// Runs a pass while the current view is still unfilled. It must not shut out content that arrives
// later: after the expansion qos of type maa is shown and nc of type var-type2 is hidden.
TEST(TreeFilters, LazilyLoadedNodesOfEnvelopeRegionsPassTheSubmissionTypeTest)
{
    ectdgen::ApplicationDescription app;
    app.region = "eu";
    app.m1Version = "3.0.1";
    ectdgen::SequenceDescription s0, s1;
    s0.number = "0000";
    s0.submissionType = "maa";
    s0.leaves = {leaf("qos", kQos)};
    s1.number = "0001";
    s1.submissionType = "var-type2";
    s1.leaves = {leaf("nc", kM4)};
    app.sequences = {s0, s1};
    QTemporaryDir dir;
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    ASSERT_TRUE(ectdgen::WriteApplication(app, dir.path(), options).ok);

    Opened o(dir.path());
    EXPECT_EQ(GetAllSubmissionTypes(o.parse.Document()), (QStringList{"maa", "var-type2"}));
    // Replaces the full list that Opened put there, so only the type named here is kept.
    o.host.GlobalFilter.SubmissionTypeFilters = {"maa"};
    o.host.GlobalFilter.Filtered = true;
    TVirtualNode* current = o.BuildTableOfContents();
    ASSERT_TRUE(DoAllFilters(o.host, &o.tree, ftTableOfContents, false));
    o.Expand(current, ftTableOfContents);
    EXPECT_EQ(shownLeaves(o.tree, {"qos", "nc"}), QSet<QString>{"qos"});
}

// A review toggle keeps the marked items and hides the rest. The parents of a kept item must stay
// visible too, since shownLeaves asks for visible ancestors.
TEST(TreeFilters, ReviewTogglesKeepTheItemsWithNotesAndTheirPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeFilterApplication(dir.path()));

    struct Case {
        const char* name;
        TReviewToggles toggles;
        const char* user;
        const char* shownLeaves;
    };
    TReviewToggles notes;
    notes.HasNote = true;
    TReviewToggles mine;
    mine.MyAll = true;
    // Only qos1 has notes, so the first case keeps it alone. Both qos1 and nc name bob, so his own
    // items are these two, and "bo" matches neither "alice,bob" nor "bob".
    const Case cases[] = {
        {"notes", notes, "bob", "qos1"},
        {"my items", mine, "bob", "qos1,nc"},
        // The user's name must be one of the names, not part of one.
        {"my items, part of a name", mine, "bo", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opened o(dir.path());
        o.host.review.LoggedIn = true;
        o.host.review.userName = c.user;
        TVirtualNode* current = o.BuildTableOfContents();
        // The leaves must be loaded first, as the review marks below are set on the nodes
        // themselves.
        o.Expand(current, ftTableOfContents);
        TVirtualNode* qos1 = findLeaf(o.tree, "qos1");
        TVirtualNode* nc = findLeaf(o.tree, "nc");
        ASSERT_TRUE(qos1 && nc);
        qos1->Data.HasNotes = true;
        qos1->Data.EditTexts().UserName = "alice,bob";
        nc->Data.HasTasks = true;
        nc->Data.EditTexts().UserName = "bob";
        nc->Data.EditTexts().MyOpenTaskCount = "1";
        o.host.SetReviewToggles(c.toggles);
        // Runs after the marks are set and before the pass, because it collects the matching nodes
        // from the tree and the pass relies on that list.
        FillReviewList(o.host, c.toggles, &o.tree);
        o.host.GlobalFilter.Filtered = IsAnyFilterOn(o.host);
        ASSERT_TRUE(DoAllFilters(o.host, &o.tree, ftTableOfContents, false));
        EXPECT_EQ(shownLeaves(o.tree, kAllLeaves), setOf(c.shownLeaves));
    }
}

// The checks run from the host's callback, in the middle of a pass. A second pass on the same tree
// must be refused through both overloads, while one on another tree may run.
TEST(TreeFilters, APassRefusesASecondPassAndHoldsTheBusyGuard)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeFilterApplication(dir.path()));
    Opened o(dir.path());
    TVirtualNode* current = o.BuildTableOfContents();
    o.Expand(current, ftTableOfContents);
    TVirtualStringTree other;
    other.AddChild(nullptr)->Data.NodeType = ntApplication;

    bool sameRefused = false, otherRan = false, busy = false, running = false, fired = false;
    o.host.duringPass = [&] {
        // The pass on the other tree reports to the same host and so calls this function again;
        // without the flag it would start nested passes over and over.
        if (fired) return;
        fired = true;
        busy = BusyGuard::IsBusy() && BusyGuard::CurrentWork() == "filter";
        running = IsFilterPassRunning(&o.tree) && !IsFilterPassRunning(&other);
        sameRefused = !DoAllFilters(o.host, &o.tree, ftTableOfContents, false)
            && !DoAllFilters(o.host, &o.tree, current, ftTableOfContents);
        otherRan = DoAllFilters(o.host, &other, ftActivity, false);
    };
    ASSERT_TRUE(DoAllFilters(o.host, &o.tree, ftTableOfContents, false));
    EXPECT_TRUE(busy);
    EXPECT_TRUE(running);
    EXPECT_TRUE(sameRefused);
    EXPECT_TRUE(otherRan);
    // Both the guard and the running mark must be released when the pass ends, or later passes
    // would be refused.
    EXPECT_FALSE(BusyGuard::IsBusy());
    EXPECT_FALSE(IsFilterPassRunning());
}

// Both bounds are inclusive, a null bound leaves that side open, and with the filter off the date
// is not considered.
TEST(TreeFilters, SubmissionDateRangeTable)
{
    struct Case {
        bool on;
        QDateTime from, to;
        const char* date;
        bool passes;
    };
    // A date that cannot be read, or an empty one, passes. The rejected "20240401" and "14-Feb-24"
    // therefore prove that these spellings are read as dates: the first lies after 31 March, the
    // second before 1 March.
    const Case cases[] = {
        {false, day(2024, 3, 1), day(2024, 3, 2), "2020-01-01", true},
        {true, day(2024, 3, 1), day(2024, 3, 31), "2024-03-01", true},
        {true, day(2024, 3, 1), day(2024, 3, 31), "2024-03-31", true},
        {true, day(2024, 3, 1), day(2024, 3, 31), "2024-02-29", false},
        {true, day(2024, 3, 1), day(2024, 3, 31), "20240401", false},
        {true, QDateTime(), day(2024, 3, 31), "1999-12-31", true},
        {true, day(2024, 3, 1), QDateTime(), "2099-01-01", true},
        {true, day(2024, 3, 1), QDateTime(), "14-Feb-24", false},
        {true, day(2024, 3, 1), day(2024, 3, 31), "not a date", true},
        {true, day(2024, 3, 1), day(2024, 3, 31), "", true},
    };
    for (const Case& c : cases) {
        TGlobalFilter f;
        f.SubmissionDateFilter = c.on;
        f.SubmDateFrom = c.from;
        f.SubmDateTo = c.to;
        EXPECT_EQ(IsInSubmissionDateRange(f, c.date), c.passes) << c.date;
    }
}

TEST(TreeFilters, SectionListHelpers)
{
    TDocumentHub hub;
    TTreeHost host{&hub};
    // The entries cover names with a module prefix, the two names "form" and "pi-doc" without one,
    // and one prefix in upper case.
    host.FilteredSectionsNameList = {"m1-2-cover-letters",           "form",       "pi-doc",
                                     "m2-3-quality-overall-summary", "m3-quality", "M4-upper"};
    EXPECT_TRUE(IsFilterSectionListContainsMoudle(host, "m2-"));
    EXPECT_FALSE(IsFilterSectionListContainsMoudle(host, "m4-")) << "compared with case";
    host.GlobalFilter.Module1Filter = true;
    PruneSectionFilterByModules(host);
    // The entries of modules 2 and 3 go because those modules are shown. "M4-upper" stays because
    // its prefix is compared with case and so belongs to no module.
    EXPECT_EQ(host.FilteredSectionsNameList, (QStringList{"m1-2-cover-letters", "form", "pi-doc", "M4-upper"}))
        << "entries of shown modules go, those of the hidden module 1 stay";
    host.GlobalFilter.Module1Filter = false;
    PruneSectionFilterByModules(host);
    // Once module 1 is shown again, "form" and "pi-doc" go together with m1-2-cover-letters, so
    // they count as names of module 1.
    EXPECT_EQ(host.FilteredSectionsNameList, QStringList{"M4-upper"});

    // Names are split at commas and trimmed, then compared whole. An empty name is not found.
    EXPECT_TRUE(IsNameInNameList("alice, bob ,carol", "bob"));
    EXPECT_FALSE(IsNameInNameList("alice,bobby", "bob"));
    EXPECT_FALSE(IsNameInNameList("alice", ""));
}

// The list must not keep pointers to nodes that are gone, whether one node is deleted, a tree is
// cleared or a whole tree is destroyed.
TEST(FilteredNodeList, ForgetsDeletedNodesAndKeepsTreesApart)
{
    TVirtualStringTree a, b;
    TVirtualNode* a1 = a.AddChild(nullptr);
    TVirtualNode* a11 = a.AddChild(a1);
    TVirtualNode* a2 = a.AddChild(nullptr);
    TVirtualNode* b1 = b.AddChild(nullptr);
    TFilteredNodeList list;
    list.Add(&a, a11);
    list.Add(&a, a2);
    list.Add(&a, a2);
    list.Add(&b, b1);
    // Four calls but three entries, because a2 was added twice. Count covers all trees, while
    // Nodes answers for one.
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Nodes(&a), (QList<TVirtualNode*>{a11, a2}));
    EXPECT_EQ(list.Nodes(&b), QList<TVirtualNode*>{b1});
    // a1 itself was never listed; the entry that has to go is its child a11.
    a.DeleteNode(a1);
    EXPECT_EQ(list.Nodes(&a), QList<TVirtualNode*>{a2}) << "a node below a deleted node goes with it";
    a.Clear();
    EXPECT_TRUE(list.Nodes(&a).isEmpty());
    EXPECT_EQ(list.Count(), 1);
    {
        // This tree dies at the end of the block while the list lives on, so the list has to drop
        // the entry by itself.
        auto c = std::make_unique<TVirtualStringTree>();
        list.Add(c.get(), c->AddChild(nullptr));
        EXPECT_EQ(list.Count(), 2);
    }
    EXPECT_EQ(list.Count(), 1) << "entries of a destroyed tree are gone";
    list.Clear(&b);
    EXPECT_TRUE(list.IsEmpty());
}

// Many entries taken off one by one and in batches, among entries of another tree, with nodes
// deleted on the way: the list keeps the order of the rest and answers Contains for exactly the
// listed nodes, whatever room the taken entries left behind.
TEST(FilteredNodeList, KeepsOrderAndMembershipThroughBatchRemovalAndDeletion)
{
    TVirtualStringTree a, b;
    std::vector<TVirtualNode*> nodes;
    for (int i = 0; i < 300; ++i) {
        // Each round adds a top node and its child, so nodes[2 * i] is the top node and nodes[2 *
        // i + 1] the child under it, 600 in all.
        TVirtualNode* top = a.AddChild(nullptr);
        nodes.push_back(top);
        nodes.push_back(a.AddChild(top));
    }
    TVirtualNode* other = b.AddChild(nullptr);
    TFilteredNodeList list;
    for (TVirtualNode* n : nodes) list.Add(&a, n);
    list.Add(&b, other);

    std::vector<TVirtualNode*> batch; // every third node
    // Steps of three over alternating top nodes and children pick 200 nodes of both kinds, spread
    // over the whole list.
    for (size_t i = 0; i < nodes.size(); i += 3) batch.push_back(nodes[i]);
    list.Remove(&b, batch); // the wrong tree takes nothing off
    EXPECT_EQ(list.Count(), 601);
    list.Remove(&a, batch);
    list.Remove(&a, nodes[1]);
    list.Remove(&a, other); // a node of another tree stays
    QList<TVirtualNode*> expected;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (i % 3 != 0 && i != 1) expected << nodes[i];
    EXPECT_EQ(list.Nodes(&a), expected);
    // 600 entries less 200 from the batch and nodes[1] leave 399; the entry of the other tree
    // makes 400.
    EXPECT_EQ(list.Count(), int(expected.size()) + 1);
    for (size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(list.Contains(&a, nodes[i]), i % 3 != 0 && i != 1) << i;
    EXPECT_TRUE(list.Contains(&b, other));
    EXPECT_FALSE(list.Contains(&a, other));

    // Taken off, then listed again: it goes to the end.
    list.Add(&a, nodes[0]);
    expected << nodes[0];
    EXPECT_EQ(list.Nodes(&a), expected);

    // Deleting the first 100 top nodes takes them and their children off.
    for (int i = 0; i < 100; ++i) a.DeleteNode(nodes[size_t(2 * i)]);
    // Only pointer values are compared, since the nodes with an index below 200 no longer exist.
    // Of the indices 200 to 599, 133 are multiples of three, so 267 entries remain.
    expected.removeIf([&](TVirtualNode* n) {
        const auto at = std::find(nodes.begin(), nodes.end(), n) - nodes.begin();
        return at < 200;
    });
    EXPECT_EQ(list.Nodes(&a), expected);
    EXPECT_EQ(list.Count(), int(expected.size()) + 1);
    // Takes the rest off in one batch; the entry of the other tree has to survive this as well.
    list.Remove(&a, std::vector<TVirtualNode*>(expected.begin(), expected.end()));
    EXPECT_TRUE(list.Nodes(&a).isEmpty());
    EXPECT_EQ(list.Nodes(&b), QList<TVirtualNode*>{other});
}
