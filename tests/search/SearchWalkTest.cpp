// The search walk over a generated application: a table of searches (patterns, case, replaced
// and deleted documents, sections, sequences, modules, dates, submission types) against the hits
// expected from the application's known titles and lifecycle; stopping half-way; the study
// search with the valid values of each version; the full-text request to the hand-off server.

#include "support/TestParse.h"
#include "foundation/ItemNodeInfo.h"
#include "foundation/LeafInfo.h"
#include "foundation/ModelEnums.h"
#include "foundation/ReviewRecords.h"
#include "foundation/StudyTagging.h"
#include "foundation/SubmissionInfo.h"
#include "common/Folders.h"
#include "foundation/HandshakeMsg.h"
#include "foundation/Settings.h"
#include "parsing/ParseModule.h"
#include "parsing/ValidValues.h"
#include "search/SearchThread.h"
#include "trees/FillLazyNode.h"
#include "trees/TocDisplay.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeExpansion.h"
#include "trees/TreeHost.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"
#include "support/HandoffServer.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A window that is the host of trees over the application its hub shows.
class TestHost : public QWidget, public TTreeHost {
public:
    // `hub` is constructed after both base classes, so the TTreeHost constructor may keep this
    // pointer but must not use the hub yet.
    TestHost() : TTreeHost(&hub) { }
    TDocumentHub hub;
};

// Runs the event loop until `done` holds or `ms` milliseconds have passed. The searches and fills
// here advance through events, so a plain sleep would never see them end.
bool WaitFor(const std::function<bool()>& done, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more after the loop, so a condition met by the last round of events still counts,
    // even when the time has just run out.
    return done();
}

// The sample US application (four sequences, known titles, a replacement, an append, a deletion
// and a study) opened into a table-of-contents tree as the window does: the current view filled.
struct OpenSample {
    // Members are built in this order and destroyed in reverse: the environment is set before the
    // parser exists, and the host with its trees goes before the parsed records and the folder.
    testsupport::ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    QTemporaryDir dir;
    TestParse parse;
    TestHost host;
    std::shared_ptr<TTocDisplay> display = std::make_shared<TTocDisplay>(&host, parse.Shared());
    TVirtualStringTree* toc = nullptr;
    // Stays false unless the application was written and the tree has a first node. Tests assert
    // it before touching `toc`, which is null when the writing failed.
    bool ok = false;

    explicit OpenSample(const ectdgen::ApplicationDescription& app = ectdgen::SampleUsApplication())
    {
        if (!ectdgen::WriteApplication(app, dir.path()).ok) return;
        parse.ReadApplicationFolder(dir.path());
        toc = newTree("VSTeCTDTOC");
        AddApplicationToTreeView(parse.Document(), toc, nullptr);
        ok = toc->GetFirst() != nullptr;
    }

    TVirtualStringTree* newTree(const char* name)
    {
        // The host is the parent and so deletes the tree. All trees of one sample share one
        // display.
        auto* tree = new TVirtualStringTree(&host);
        tree->setObjectName(QString::fromLatin1(name));
        tree->SetDisplay(display);
        return tree;
    }
};

// Runs a search to its end; the hits as "sequence|title" ("§" before a section's name), sorted.
// The table of contents is searched unless `tree` is given; below `within` only when given.
QStringList RunSearch(OpenSample& app, const TSearchOptions& options, TFullTextSearchResult* fullText = nullptr,
                      TVirtualStringTree* tree = nullptr, TVirtualNode* within = nullptr)
{
    // Each call has its own search object, so nothing carries over between runs except what the
    // walk filled in the tree itself.
    TSearchThread thread;
    // The walk calls this for a node whose children are not there yet; they are filled in the
    // model, without expanding the node in the view.
    thread.Materialise = [&app](TVirtualStringTree* t, TVirtualNode* n) { FillLazyNode(app.parse.Document(), t, n); };
    QStringList hits;
    bool ended = false;
    // The node kind decides the text. Any kind without a branch becomes "?", which lets a test see
    // that a placeholder was reported as a hit.
    QObject::connect(&thread, &TSearchThread::hit, [&](TVirtualStringTree*, TVirtualNode* node) {
        const TItemNodeInfo& r = node->Data;
        if (r.NodeType == ntLeaf)
            hits << r.LeafInfo->SubmInfo->SequenceNumber + "|" + r.LeafInfo->title;
        else if (r.NodeType == ntSection)
            hits << QStringLiteral("§") + r.SectionInfo->CompositeName;
        else if (r.NodeType == ntSTFCompositeSection)
            hits << QStringLiteral("study|") + r.STFLeafInfo->STFStudyID;
        else if (r.NodeType == ntStudySection)
            hits << QStringLiteral("study|") + r.StudySection->StudyID;
        else
            hits << QStringLiteral("?");
    });
    QObject::connect(&thread, &TSearchThread::ended, [&](bool) { ended = true; });
    // EXPECT is used because ASSERT needs a void function. A refused start therefore shows as a
    // failure here and again as a timeout in the wait below.
    EXPECT_TRUE(thread.Start(options, tree ? tree : app.toc, app.parse.Shared(), fullText, within));
    EXPECT_TRUE(WaitFor([&] { return ended; }));
    // Sorting makes the result independent of the order of the walk, so expected lists have to be
    // written in sorted order.
    hits.sort();
    return hits;
}

// Everything not set here keeps its default. The table relies on that: replaced and deleted
// documents are included unless a case turns them off.
TSearchOptions Toc(const QString& text)
{
    TSearchOptions o;
    o.searchCriteria = text;
    o.Region = QStringLiteral("us");
    return o;
}

// The options are a function, so each case builds and adjusts its own fresh set when its test
// runs.
struct WalkCase {
    const char* name;
    std::function<TSearchOptions()> options;
    QStringList expected;
};

// GoogleTest finds this overload by the argument type and prints the case name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class SearchWalkTable : public ::testing::TestWithParam<WalkCase> { };

// Must stay above the table: the cases copy this list during static initialisation, which runs
// from top to bottom within a source file.
const QStringList kCovers{"0000|Cover letter", "0001|Cover letter", "0002|Cover letter", "0003|Cover letter"};

// A case has a name, the options and the sorted hits. The names also become test names, so they
// must still differ once blanks and signs are replaced.
const WalkCase kWalkCases[] = {
    {"title pattern", [] { return Toc("cover"); }, kCovers},
    {"any case", [] { return Toc("CoVeR LeTtEr"); }, kCovers},
    {"blanks belong to the pattern", [] { return Toc(" letter "); }, {}},
    {"replaced included",
     [] { return Toc("quality overall"); },
     {"0000|Quality overall summary", "0001|Quality overall summary (updated)"}},
    {"replaced left out",
     [] {
         // With replaced documents left out, the 0000 summary goes and the updated one from 0001
         // remains.
         TSearchOptions o = Toc("quality overall");
         o.SearcheRepOrDel = false;
         return o;
     },
     {"0001|Quality overall summary (updated)"}},
    {"deleted included",
     [] { return Toc("repeat-dose"); },
     {"0000|28-day repeat-dose toxicity study in rats", "0002|28-day repeat-dose toxicity study in rats"}},
    // The deleted document goes; the leaf that deletes it is a leaf of its own.
    {"deleted left out",
     [] {
         TSearchOptions o = Toc("repeat-dose");
         o.SearcheRepOrDel = false;
         return o;
     },
     {"0002|28-day repeat-dose toxicity study in rats"}},
    {"appended document stays",
     [] {
         // An append does not replace its target: with the same switch off, both the overview and
         // its addendum are still found.
         TSearchOptions o = Toc("clinical overview");
         o.SearcheRepOrDel = false;
         return o;
     },
     {"0000|Clinical overview", "0001|Clinical overview addendum"}},
    {"sequences",
     [] {
         TSearchOptions o = Toc("cover");
         // The flag and the set belong together: the flag turns the filter on, the set names the
         // sequences let through.
         o.FilterSequences = true;
         o.CheckedSequences = {QStringLiteral("0001"), QStringLiteral("0003")};
         return o;
     },
     {"0001|Cover letter", "0003|Cover letter"}},
    {"modules 3 and 4",
     [] {
         // "d" is a broad pattern, so the modules do the narrowing: "Clinical overview addendum"
         // contains it too but is not among the expected hits.
         TSearchOptions o = Toc("d");
         for (bool& m : o.Modules) m = false;
         // The array counts from 0, so index 2 is module 3 and index 3 is module 4.
         o.Modules[2] = o.Modules[3] = true;
         return o;
     },
     {"0000|28-day repeat-dose toxicity study in rats", "0000|Description and composition of the drug product",
      "0000|Drug substance tests and limits", "0002|28-day repeat-dose toxicity study in rats"}},
    {"no module box is every module",
     [] {
         TSearchOptions o = Toc("cover");
         // With every box off, the filter counts as not set, so all four cover letters are found
         // and not an empty list.
         for (bool& m : o.Modules) m = false;
         return o;
     },
     kCovers},
    // US 3.3 sequences carry no submission date: a date range cannot leave them out.
    {"dates unknown to the sequences",
     [] {
         TSearchOptions o = Toc("cover");
         o.DateFrom = QDate(2024, 2, 1);
         o.DateTo = QDate(2024, 6, 1);
         return o;
     },
     kCovers},
};

TEST_P(SearchWalkTable, HitsAreTheExpectedDocuments)
{
    // Each case writes and opens its own sample, so nodes filled by one search cannot influence
    // the next case.
    OpenSample app;
    ASSERT_TRUE(app.ok);
    EXPECT_EQ(RunSearch(app, GetParam().options()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Searches, SearchWalkTable, ::testing::ValuesIn(kWalkCases), [](const auto& info) {
    QString n = QString::fromLatin1(info.param.name);
    // GoogleTest does not accept blanks or signs in a parameter name: "modules 3 and 4" becomes
    // "modules_3_and_4".
    for (QChar& c : n)
        if (!c.isLetterOrNumber()) c = QLatin1Char('_');
    return n.toStdString();
});

TEST(SearchWalk, SectionHeadingsOnlyWhenAsked)
{
    OpenSample app;
    ASSERT_TRUE(app.ok);
    TSearchOptions o = Toc("clinical overview");
    const QStringList without = RunSearch(app, o);
    // The second search runs with the same pattern and differs in IncludeSections alone, so the
    // headings it adds come from that switch.
    EXPECT_EQ(without.filter(QStringLiteral("§")), QStringList());
    o.IncludeSections = true;
    const QStringList with = RunSearch(app, o);
    const QStringList sections = with.filter(QStringLiteral("§"));
    // Without this, the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(sections.isEmpty());
    for (const QString& s : sections)
        EXPECT_TRUE(s.contains("clinical overview", Qt::CaseInsensitive)) << s.toStdString();
    // The documents are found as before.
    for (const QString& leaf : without) EXPECT_TRUE(with.contains(leaf)) << leaf.toStdString();
}

TEST(SearchWalk, SubmissionDatesNarrowBySequenceDate)
{
    // Two US 2.01 sequences, submitted on 2024-01-15 and 2024-02-14.
    ectdgen::ApplicationDescription description = ectdgen::SmallApplication("us", "2.01");
    // The two lines below index the list directly, so the count is checked first.
    ASSERT_EQ(description.sequences.size(), 2);
    description.sequences[0].date = "2024-01-15";
    description.sequences[1].date = "2024-02-14";
    OpenSample app(description);
    ASSERT_TRUE(app.ok);
    // Confirms that the date written by the generator reached the parsed sequence. Hyphens are
    // dropped, so "2024-02-14" and "20240214" both pass.
    ASSERT_EQ(app.parse.ApplicationInfo->GetSubmissionBySequenceNum("0001")->SubmissionDate.remove('-'), "20240214");
    // Cuts each hit at its first "|" and keeps each sequence once: "0001|Cover letter" becomes
    // "0001".
    auto sequencesOf = [](const QStringList& hits) {
        QStringList s;
        for (const QString& h : hits)
            if (!s.contains(h.section('|', 0, 0))) s << h.section('|', 0, 0);
        s.sort();
        return s;
    };
    struct Case {
        QDate from, to;
        QStringList sequences;
    };
    // An empty QDate is an open end, and both ends are inclusive: January 15 to February 14 finds
    // both sequences, while one day less at either end, January 16 to February 13, finds none.
    const Case cases[] = {
        {{}, {}, {"0000", "0001"}},
        {QDate(2024, 2, 1), {}, {"0001"}},
        {{}, QDate(2024, 1, 31), {"0000"}},
        {QDate(2024, 1, 15), QDate(2024, 2, 14), {"0000", "0001"}},
        {QDate(2024, 1, 16), QDate(2024, 2, 13), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.toString(Qt::ISODate).toStdString() + " - " + c.to.toString(Qt::ISODate).toStdString());
        // A pattern this common has hits in both sequences, as the first case shows, so the dates
        // alone decide the others.
        TSearchOptions o = Toc("e");
        o.DateFrom = c.from;
        o.DateTo = c.to;
        EXPECT_EQ(sequencesOf(RunSearch(app, o)), c.sequences);
    }
}

TEST(SearchWalk, SubmissionTypesNarrowBySequenceType)
{
    OpenSample app;
    ASSERT_TRUE(app.ok);
    // The type is taken from the parsed application, so the test does not depend on how the sample
    // spells it.
    const QString type = app.parse.ApplicationInfo->GetSubmissionBySequenceNum("0001")->SubmissionType;
    ASSERT_FALSE(type.isEmpty());
    TSearchOptions o = Toc("cover");
    o.FilterSubmissionTypes = true;
    TSearchTypeEntry entry;
    entry.HasSubmissionType = true;
    entry.Code = QStringLiteral("other,") + type; // one of the codes of an entry is enough
    o.CheckedTypes = {entry};
    EXPECT_EQ(RunSearch(app, o), kCovers);
    // One added letter makes the code unequal to the type, and nothing is found: a code that
    // merely begins with the type does not match.
    o.CheckedTypes.front().Code = type + QStringLiteral("x");
    EXPECT_EQ(RunSearch(app, o), QStringList());
}

// A search below one node: only its branch is searched, and the module filter still knows the
// branch's module from the nodes above it.
TEST(SearchWalk, BelowANodeOnlyItsBranchIsSearchedInTheModuleOfItsPlace)
{
    OpenSample app;
    ASSERT_TRUE(app.ok);
    TVirtualNode* current = FindCurrentViewNode(app.toc);
    ASSERT_NE(current, nullptr);
    // The module nodes exist only after the current view is filled, and the fill goes on through
    // events, so the test waits for its end before looking for module 3.
    FillLazyNode(app.parse.Document(), app.toc, current);
    while (IsTreeFilling(app.toc)) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    TVirtualNode* module3 = nullptr;
    for (TVirtualNode* c = current->FirstChild(); c && !module3; c = c->NextSibling())
        if (c->Data.SectionInfo && c->Data.SectionInfo->TagName.startsWith("m3")) module3 = c;
    ASSERT_NE(module3, nullptr);
    // The branch lies below the module node, so the walk does not pass module 3 on its way and has
    // to look upwards for it.
    TVirtualNode* branch = module3->FirstChild();
    ASSERT_NE(branch, nullptr);

    const QStringList everywhere = RunSearch(app, Toc("d"));
    const QStringList below = RunSearch(app, Toc("d"), nullptr, nullptr, branch);
    ASSERT_FALSE(below.isEmpty());
    // Together with the loop below, this makes the branch's hits a real subset: fewer than
    // everywhere, and none that the full search lacks.
    EXPECT_LT(below.size(), everywhere.size());
    for (const QString& hit : below) EXPECT_TRUE(everywhere.contains(hit)) << hit.toStdString();

    TSearchOptions onlyModule3 = Toc("d");
    for (bool& m : onlyModule3.Modules) m = false;
    // Index 2 is module 3, the branch's own module, so this filter must change nothing.
    onlyModule3.Modules[2] = true;
    EXPECT_EQ(RunSearch(app, onlyModule3, nullptr, nullptr, branch), below);
    TSearchOptions onlyModule4 = onlyModule3;
    onlyModule4.Modules[2] = false;
    // With module 4 alone the same branch gives no hit, which shows that the module filter is
    // applied below a start node as well.
    onlyModule4.Modules[3] = true;
    EXPECT_EQ(RunSearch(app, onlyModule4, nullptr, nullptr, branch), QStringList());
}

TEST(SearchWalk, SequenceNodesAreFilledThroughTheModelAndPlaceholdersNeverShow)
{
    OpenSample app;
    ASSERT_TRUE(app.ok);
    // The cumulative layout: sequence nodes with their placeholders, none expanded in the view.
    TVirtualNode* root = app.toc->GetFirst();
    int placeholders = 0;
    app.toc->Walk(root, [&](TVirtualNode* n) { placeholders += n->Data.NodeType == ntTempLoading ? 1 : 0; });
    // The search must start on a tree that still has placeholders; otherwise the checks for
    // filling them would pass without testing it.
    ASSERT_GT(placeholders, 0) << "the tree starts with lazily filled nodes";
    const QStringList hits = RunSearch(app, Toc("a"));
    // RunSearch writes "?" for a node kind it does not name, and a placeholder would be one.
    EXPECT_FALSE(hits.contains("?"));
    EXPECT_GT(hits.size(), 10);
    int left = 0;
    app.toc->Walk(root, [&](TVirtualNode* n) { left += n->Data.NodeType == ntTempLoading ? 1 : 0; });
    // The walk has filled each lazy node it came to, so no placeholder is left under the root.
    EXPECT_EQ(left, 0);
    for (TVirtualNode* n = root; n; n = TVirtualStringTree::GetNext(n)) {
        // The root is left out because its state does not come from the walk; all nodes after it
        // must still be collapsed.
        if (n != root) {
            EXPECT_FALSE(app.toc->IsExpanded(n)) << "the view is not expanded by the walk";
        }
    }
}

TEST(SearchWalk, StopHalfWayEndsAtOnceAndKeepsWhatWasFound)
{
    // A larger application, so that the walk takes many batches.
    OpenSample app(ectdgen::LargeApplication(20, 3000));
    ASSERT_TRUE(app.ok);
    TSearchThread thread;
    thread.Materialise = [&app](TVirtualStringTree* t, TVirtualNode* n) { FillLazyNode(app.parse.Document(), t, n); };
    // Short batches return to the event loop often, so the walk is spread over many steps and can
    // be stopped between them.
    thread.BatchMilliseconds = 1;
    int hits = 0;
    bool ended = false, stopped = false;
    QObject::connect(&thread, &TSearchThread::hit, [&](TVirtualStringTree*, TVirtualNode*) {
        // Stop is called from inside the hit signal, in the middle of a batch. Testing for exactly
        // 50 calls it once.
        if (++hits == 50) thread.Stop();
    });
    QObject::connect(&thread, &TSearchThread::ended, [&](bool s) {
        ended = true;
        stopped = s;
    });
    ASSERT_TRUE(thread.Start(Toc("e"), app.toc, app.parse.Shared()));
    // No events have run since the first start, so that search is still active. The refusal must
    // not disturb it, as the checks below use its results.
    EXPECT_FALSE(thread.Start(Toc("e"), app.toc, app.parse.Shared())) << "one search at a time";
    ASSERT_TRUE(WaitFor([&] { return ended; }));
    EXPECT_TRUE(stopped);
    // The batch that found the 50th hit ends there: nothing after it.
    EXPECT_EQ(hits, 50);
    // Fewer nodes visited than the tree holds proves that the walk broke off, and did not just
    // stop reporting hits.
    const int visited = thread.VisitedCount();
    int total = 0;
    app.toc->Walk(nullptr, [&](TVirtualNode*) { ++total; });
    EXPECT_LT(visited, total);

    // A full run over the same tree finds more.
    EXPECT_GT(RunSearch(app, Toc("e")).size(), 50);
}

// A fill of another tree serves the window while it works; the walk, which fills the lazy nodes
// it meets, waits for it instead of filling inside it, then finds what a run alone finds.
TEST(SearchWalk, WaitsWhileAnotherTreeIsBeingFilled)
{
    OpenSample app(ectdgen::LargeApplication(20, 3000));
    ASSERT_TRUE(app.ok);
    // The reference result comes from a separate sample with the same size arguments, so the tree
    // searched later is still unfilled.
    const QStringList alone = RunSearch(app, Toc("document 1"));
    ASSERT_FALSE(alone.isEmpty());

    OpenSample again(ectdgen::LargeApplication(20, 3000));
    ASSERT_TRUE(again.ok);
    // A second tree over the same parsed application, whose fill will overlap with the search of
    // `again.toc`.
    TVirtualStringTree* other = again.newTree("VSTeCTDTOC");
    AddApplicationToTreeView(again.parse.Document(), other, nullptr);
    TVirtualNode* otherCurrent = FindCurrentViewNode(other);
    ASSERT_NE(otherCurrent, nullptr);

    TSearchThread thread;
    thread.BatchMilliseconds = 1;
    bool filledInsideAnotherFill = false;
    int filled = 0;
    thread.Materialise = [&](TVirtualStringTree* t, TVirtualNode* n) {
        // Once true it stays true, so a single fill at the wrong moment is still seen after the
        // search has ended.
        filledInsideAnotherFill = filledInsideAnotherFill || IsTreeFilling(other);
        ++filled;
        FillLazyNode(again.parse.Document(), t, n);
    };
    QStringList hits;
    bool ended = false;
    QObject::connect(&thread, &TSearchThread::hit, [&](TVirtualStringTree*, TVirtualNode* node) {
        const TItemNodeInfo& r = node->Data;
        if (r.NodeType == ntLeaf) hits << r.LeafInfo->SubmInfo->SequenceNumber + "|" + r.LeafInfo->title;
    });
    QObject::connect(&thread, &TSearchThread::ended, [&](bool) { ended = true; });
    // Start only arranges the first step. It falls due during the fill below, which runs events
    // while it works.
    ASSERT_TRUE(thread.Start(Toc("document 1"), again.toc, again.parse.Shared()));
    // The other tree's current view is filled while the search's first step is due.
    ASSERT_TRUE(FillNodeOnFirstExpansion(again.parse.Document(), other, otherCurrent, again.display.get()));
    // The other fill has returned by now, and the search must not have filled a node in the
    // meantime.
    EXPECT_EQ(filled, 0) << "nothing is filled inside the other fill";
    ASSERT_TRUE(WaitFor([&] { return ended; }));
    // Shows that the walk did meet lazy nodes later; otherwise the next check would hold without
    // testing anything.
    EXPECT_GT(filled, 0);
    EXPECT_FALSE(filledInsideAnotherFill);
    hits.sort();
    EXPECT_EQ(hits, alone);
}

TEST(SearchWalk, ShutdownStopsARunningSearchAndWaits)
{
    OpenSample app(ectdgen::LargeApplication(20, 3000));
    ASSERT_TRUE(app.ok);
    auto thread = std::make_unique<TSearchThread>();
    thread->Materialise = [&app](TVirtualStringTree* t, TVirtualNode* n) { FillLazyNode(app.parse.Document(), t, n); };
    thread->BatchMilliseconds = 1;
    bool ended = false, stopped = false;
    QObject::connect(thread.get(), &TSearchThread::ended, [&](bool s) {
        ended = true;
        stopped = s;
    });
    ASSERT_TRUE(thread->Start(Toc("e"), app.toc, app.parse.Shared()));
    // Called straight after Start, with no event loop run by the test in between. When it returns,
    // `ended` must already have arrived with the stopped flag set, so no wait follows.
    thread->Shutdown();
    EXPECT_FALSE(thread->IsRunning());
    EXPECT_TRUE(ended);
    EXPECT_TRUE(stopped);
}

// ---- Single tests ----------------------------------------------------------------------------

TEST(SearchNodeTests, CountryFilterLetsCommonDocumentsThrough)
{
    struct Case {
        const char* country;
        bool filter;
        QStringList checked;
        bool expected;
    };
    // Checked countries match in any case, so "DE" lets "de" through. A blank country marks a
    // common document and passes even when no country is checked.
    const Case cases[] = {
        {"de", false, {}, true},     {"de", true, {"fr", "DE"}, true},
        {"de", true, {"fr"}, false}, {"", true, {"fr"}, true},
        {" ", true, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.country);
        // The row keeps a plain pointer to this leaf, so the leaf is declared before the row and
        // outlives it.
        TLeafInfo leaf;
        leaf.title = QStringLiteral("Cover letter");
        leaf.EditExtras().SectionSpecificCountry = QString::fromLatin1(c.country);
        TSearchRow row;
        row.Kind = ntLeaf;
        row.Leaf = &leaf;
        TSearchOptions o;
        o.FilterCountries = c.filter;
        o.CheckedCountries = c.checked;
        // The title contains the pattern and no other filter is set, so the country alone decides
        // the result.
        EXPECT_EQ(
            IsTocRowHit(
                row, [] { return QStringLiteral("m1"); }, o, QStringLiteral("cover"), {}, TSearchTypeNames(), nullptr),
            c.expected);
    }
}

TEST(SearchNodeTests, DisplayMatchUsesTheCodeListAtTheEntrysPosition)
{
    // The two lists are read in parallel: a display text at position 0 stands for the codes at
    // position 0, where "|" separates alternatives, here "maa" and "initial-maa".
    const QStringList codes{"maa|initial-maa", "var-type1", "renewal"};
    const QStringList displays{"Initial MAA", "Variation Type I", "Renewal"};
    struct Case {
        const char* value;
        const char* entry;
        bool expected;
    };
    // The entry is looked up among the displays in any case, and blanks around the value are
    // ignored. The code itself is compared exactly, so the value "Renewal" fails against
    // "renewal". An entry without a display, such as "Unknown", matches nothing.
    const Case cases[] = {
        {"initial-maa", "initial maa", true}, {"maa", "Initial MAA", true},  {" var-type1 ", "Variation Type I", true},
        {"var-type1", "Renewal", false},      {"renewal", "Unknown", false}, {"Renewal", "Renewal", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " / " + c.entry);
        EXPECT_EQ(MatchByDisplay(QString::fromLatin1(c.value), QString::fromLatin1(c.entry), codes, displays),
                  c.expected);
    }
}

TEST(SearchNodeTests, FullTextParameterIsEncodedAsTheServerExpects)
{
    // A blank becomes "+" and not "%20"; the full-text test below expects the same form in its
    // request.
    EXPECT_EQ(HTTPEncode(QStringLiteral("a b")), "a+b");
    EXPECT_EQ(HTTPEncode(QStringLiteral("x!$'()*-.@_y")), "x!$'()*-.@_y");
    // Escapes use lowercase hex digits, such as "%3d" for "=". The percent sign is escaped as
    // well, so text that looks like an escape survives decoding.
    EXPECT_EQ(HTTPEncode(QStringLiteral("50%&=/")), "50%25%26%3d%2f");
    // Characters outside ASCII are escaped byte by byte in UTF-8, so this one letter gives two
    // escapes.
    EXPECT_EQ(HTTPEncode(QString::fromUtf8("é")), "%c3%a9");
}

// ---- Study search ----------------------------------------------------------------------------

// The study outline of the sample, built from its current view.
TVirtualStringTree* StudyTree(OpenSample& app)
{
    TVirtualNode* current = FindCurrentViewNode(app.toc);
    if (!current) return nullptr;
    // The study tree is built from the nodes of the current view, so a view that still holds its
    // placeholder is filled first.
    if (HasLoadingChild(current)) FillNodeOnFirstExpansion(app.parse.Document(), app.toc, current, app.display.get());
    TVirtualStringTree* study = app.newTree("VSTSTF");
    // The studies hang below an application node made here, which is passed on as the root of the
    // build.
    TVirtualNode* root = AddKindNode(study, nullptr, ntApplication);
    BuildStudyTree(app.host, app.parse.Document(), app.toc, study, current, nullptr, root);
    return study;
}

TEST(StudySearch, FindsStudiesByNumberAndTitleInTheCheckedModules)
{
    OpenSample app;
    ASSERT_TRUE(app.ok);
    TVirtualStringTree* study = StudyTree(app);
    ASSERT_NE(study, nullptr);
    TSearchOptions o;
    o.IsStudy = true;
    o.Region = QStringLiteral("us");
    // Lower case against the study number "EX-302": the number is matched in any case, like the
    // titles.
    o.StudyCriteria = QStringLiteral("ex-302");
    EXPECT_EQ(RunSearch(app, o, nullptr, study), QStringList{"study|EX-302"});
    o.StudyCriteria = QStringLiteral("PLACEBO-controlled");
    EXPECT_EQ(RunSearch(app, o, nullptr, study), QStringList{"study|EX-302"});
    // The study is clinical (module 5).
    o.Clinical = false;
    // The criterion still matches the title, so the empty result comes from the Clinical switch
    // alone.
    EXPECT_EQ(RunSearch(app, o, nullptr, study), QStringList());
}

// The valid values of each file the program ships: every category value narrows the study search
// to the studies carrying it.
TEST(StudySearch, CategoryValuesOfEachValidValuesVersionNarrowTheSearch)
{
    OpenSample app;
    ASSERT_TRUE(app.ok);
    TVirtualStringTree* study = StudyTree(app);
    ASSERT_NE(study, nullptr);
    TVirtualNode* composite = nullptr;
    study->Walk(nullptr, [&](TVirtualNode* n) {
        if (!composite && n->Data.NodeType == ntSTFCompositeSection) composite = n;
    });
    ASSERT_NE(composite, nullptr);
    // The comparison below needs a study with categories; with none, every value would count as
    // not carried.
    ASSERT_FALSE(composite->Data.STFLeafInfo->STFCategoryList.empty());

    struct Version {
        const char* name;
        // Reading is put off until the version's turn in the loop, so a failure is reported under
        // that version's name.
        std::function<std::unique_ptr<TValidValueObject>()> read;
    };
    const Version versions[] = {
        {"STF-Valid-Values.xml",
         [&] { return app.parse.ParseValidValueObjectExt(GetSystemDir() + "STF-Valid-Values.xml"); }},
        {"STF-Valid-Values-1.0a.xml",
         [&] { return app.parse.ParseValidValueObjectExt(GetSystemDir() + "STF-Valid-Values-1.0a.xml"); }},
        {"STF-Valid-Values-3.3.xml", [&] { return app.parse.ParseValidValueObject33(); }},
    };
    for (const Version& v : versions) {
        SCOPED_TRACE(v.name);
        // Owns the value items. The lists and options below hold plain pointers into it, so it has
        // to live until the end of the round.
        std::unique_ptr<TValidValueObject> values = v.read();
        ASSERT_NE(values, nullptr);
        ASSERT_FALSE(values->ValidValueCategoryList.empty());
        // The values the study carries, and one it does not carry.
        QList<const TValidValueItem*> carried, other;
        int all = 0;
        for (const auto& category : values->ValidValueCategoryList)
            for (const auto& item : category->ValidValueItemList) {
                ++all;
                // A value counts as carried when both its category name and its value match, since
                // the same value may stand under different categories.
                bool has = false;
                for (const TSTFCategory* c : composite->Data.STFLeafInfo->STFCategoryList)
                    has = has || (c->Name == category->name && c->Value == item->Value);
                (has ? carried : other) << item.get();
            }
        // The first search below takes the front of this list, so it must not be empty.
        ASSERT_FALSE(other.isEmpty());
        TSearchOptions o;
        o.IsStudy = true;
        o.StudyCriteria = QStringLiteral("EX-");
        // allAttr is the number of values the file offers and checkedAttr the number checked; the
        // search compares them to see whether the choice narrows anything.
        o.allAttr = all;
        o.CheckedCategoryValues = {other.front()};
        o.checkedAttr = 1;
        EXPECT_EQ(RunSearch(app, o, nullptr, study), QStringList()) << "a value the study does not carry";
        // A version may share no value with the sample's study, in which case this part is left
        // out.
        if (!carried.isEmpty()) {
            // One carried value among the checked ones is enough: the value that the study lacks
            // does not exclude it.
            o.CheckedCategoryValues = {carried.front(), other.front()};
            o.checkedAttr = 2;
            EXPECT_EQ(RunSearch(app, o, nullptr, study), QStringList{"study|EX-302"});
        }
        // Every value checked (or none) does not narrow.
        o.checkedAttr = all;
        EXPECT_EQ(RunSearch(app, o, nullptr, study), QStringList{"study|EX-302"});
        o.checkedAttr = 0;
        EXPECT_EQ(RunSearch(app, o, nullptr, study), QStringList{"study|EX-302"});
    }
}

// ---- Full text -------------------------------------------------------------------------------

TEST(FullTextSearch, PostsToTheServersAddressAndMarksTheNamedDocuments)
{
    testsupport::HandoffServer server;
    ASSERT_TRUE(server.isListening());
    OpenSample app;
    ASSERT_TRUE(app.ok);
    testsupport::HandoffMessageOptions options;
    options.fullTextCallback = true;
    // The options shape the message that the server hands out, so they are set before
    // ParseHandshakeMsg fetches it.
    server.setMessageOptions(options);

    THandshakeMsg msg;
    THandshakeTarget target;
    // The parser writes through this pointer into the catalog, where the test then reads the flag.
    target.SupportsFullTextSearch = &app.parse.Catalog().SupportsFullTextSearch;
    msg.ParseHandshakeMsg(server.messageUrl(), false, target);
    ASSERT_TRUE(app.parse.Catalog().SupportsFullTextSearch);
    ASSERT_NE(msg.FnGetFullTextSearch, nullptr);

    // The server names the limits document (written with "/") and nothing else.
    QString limitsPath;
    // The path is taken from the parsed record of the leaf with this ID, so the answer names the
    // file as the application knows it.
    for (TSubmissionInfo* s : app.parse.ApplicationInfo->GetSubmissionList())
        for (TItemNodeInfo* r : s->ItemNodeInfoList)
            if (r && r->NodeType == ntLeaf && r->LeafInfo && r->LeafInfo->ID == "m3-s-limits")
                limitsPath = r->LeafInfo->RelativePath();
    ASSERT_FALSE(limitsPath.isEmpty());
    // QString::replace changes its object in place, so a copy is converted and `limitsPath` stays
    // as it was for the second answer.
    server.setFullTextAnswer({QString(limitsPath).replace('\\', '/')});

    // The text must be encoded before it becomes a parameter: "cover letter" goes in as
    // "cover+letter", the ending checked on the request below.
    msg.FnGetFullTextSearch->SetParamsValue(HTTPEncode(QStringLiteral("cover letter")));
    TSearchOptions o = Toc("cover letter");
    o.isFullTextSearch = true;
    o.fullTextSearchCallbackURL =
        msg.FnGetFullTextSearch->FormatCallbackFnURL(msg.FnGetFullTextSearch->GetParamValueList());
    TFullTextSearchResult result;
    // The title search gives the four cover letters and the server adds the limits document, whose
    // title does not contain the pattern. Sorting puts it after "0000|Cover letter".
    QStringList expected = QStringList(kCovers) << "0000|Drug substance tests and limits";
    expected.sort();
    EXPECT_EQ(RunSearch(app, o, &result), expected);
    const QList<testsupport::HandoffRequest> requests = server.requestsTo("getfulltextsearch");
    // One request serves the whole search; the walk must not ask again for each document.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.front().method, "POST");
    EXPECT_TRUE(requests.front().target.endsWith("&searchstring=cover+letter"))
        << requests.front().target.toStdString();
    EXPECT_EQ(result.FileNameList.size(), 1);

    // A document found by its title and by the full text is one hit.
    server.setFullTextAnswer({QString(limitsPath).replace('\\', '/')});
    // The address still carries the earlier text, but the answer is fixed by the test, so the
    // limits document is found both ways and must be reported once.
    o.searchCriteria = QStringLiteral("limits");
    EXPECT_EQ(RunSearch(app, o, &result).count("0000|Drug substance tests and limits"), 1);

    // A failing server: the search goes on without full-text hits.
    server.setReply("getfulltextsearch", testsupport::HandoffReply::Http500);
    o.searchCriteria = QStringLiteral("cover letter");
    EXPECT_EQ(RunSearch(app, o, &result), kCovers);
    // `result` still held the name from the search before, so a failed request must empty it, or
    // old names would count as hits.
    EXPECT_TRUE(result.FileNameList.isEmpty());
}

} // namespace
