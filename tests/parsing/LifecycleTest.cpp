// Leaf lifecycle: predecessor, successors, status and version list of leaves of generated
// applications, and the indexed answers against a plain scan of the rules.

#include "support/TestParse.h"
#include "foundation/LangModule.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "support/TestSupport.h"

#include "EctdGenerator.h"
#include "support/GeneratedSequences.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <set>

using ectdgen::ApplicationDescription;
using ectdgen::LeafDescription;
using ectdgen::Operation;
using testsupport::ReplaceInFile;
using testsupport::ScopedEnv;
using testsupport::WeeklySequences;

// This file's own helpers and tests, apart from those of the files compiled with it.
namespace lifecycle_test {

namespace {

// The cover letter and admin form constants lead to leaves of the regional file, so their expected
// names carry "@m1", while the two m2 sections lead to index.xml. The "m1-3" section is used with
// the "jp" region, where leaves are matched by location instead of by ID.
const QString kQos = QStringLiteral("m2-common-technical-document-summaries/m2-3-quality-overall-summary");
const QString kOverview = QStringLiteral("m2-common-technical-document-summaries/m2-5-clinical-overview");
const QString kUsCover = QStringLiteral("m1-2-cover-letters");
const QString kJpForm = QStringLiteral("m1-3");
const QString kUsAdminForm = QStringLiteral("form[form-type=fdaft2]");

// An empty title becomes "Document " plus the ID, so New("a") is titled "Document a". The Japanese
// module 1 cases pass a title of their own, because their leaves are opened without an ID and
// Name() then falls back to the title.
LeafDescription New(const QString& id, const QString& section = kQos, const QString& title = {})
{
    LeafDescription l;
    l.id = id;
    l.section = section;
    l.title = title.isEmpty() ? QStringLiteral("Document ") + id : title;
    return l;
}

// Sequences "0000", "0001", ... holding the given leaves.
// A parser object over the program's own system folder, with an application opened in it.
struct Opened {
    // Members are built in the order of declaration and destroyed in reverse. The environment
    // variable therefore comes before the parser and outlives it, and the parser is gone before
    // the temporary folder is removed.
    ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    QTemporaryDir dir;
    TestParse parse;

    Opened() { }

    QString root() const { return dir.path(); }

    // Writes the application with the program's own DTDs. A failure is recorded here with the
    // generator's message and also returned, so callers wrap the call in ASSERT_TRUE to stop
    // before opening a folder that was not written. Writing a second time to the same folder is
    // done with replace set to true.
    bool write(const ApplicationDescription& app, const QString& folder, bool replace = false)
    {
        ectdgen::WriteOptions options;
        options.dtdDir = testsupport::DtdDir();
        options.replaceExisting = replace;
        const auto written = ectdgen::WriteApplication(app, folder, options);
        EXPECT_TRUE(written.ok) << written.error.toStdString();
        return written.ok;
    }
    // The backbone type is set before the folder is read, so the same call serves a whole
    // application (the root folder) and one sequence (its subfolder with btSubmission).
    void open(const QString& folder, TBackboneType type = btApplication)
    {
        parse.BackboneInfoManager->BackboneType = type;
        parse.FillBackboneInfoList(folder);
    }

    // Collects the leaves in the order of the sequence list and, within a sequence, of its node
    // records. Only plain leaf records count, so a document reached through a study record is not
    // collected a second time by way of that record. The pointers are borrowed from the opened
    // application.
    std::vector<TLeafInfo*> leaves() const
    {
        std::vector<TLeafInfo*> all;
        for (const TSubmissionInfo* s : parse.ApplicationInfo->GetSubmissionList())
            for (const TItemNodeInfo* r : s->ItemNodeInfoList)
                if (r->NodeType == ntLeaf && r->LeafInfo) all.push_back(r->LeafInfo);
        return all;
    }
};

// "0001/id" for a leaf of index.xml, "0001/id@m1" for one of the regional file; a leaf without
// an ID (Japanese module 1) is named by its title.
QString Name(const TLeafInfo* leaf)
{
    // A missing leaf gets a visible name, so a null result can be compared and printed like a
    // found one. The table test turns an empty predecessor in a row into the same "-".
    if (!leaf) return QStringLiteral("-");
    QString name = (leaf->SubmInfo ? leaf->SubmInfo->SequenceNumber : QStringLiteral("?")) + QLatin1Char('/')
        + (leaf->ID.isEmpty() ? leaf->title : leaf->ID);
    // Only the last part of the path is compared, after back-slashes are turned, so the folder of
    // the sequence plays no part. Any container file not called exactly "index.xml" counts as
    // regional.
    if (QString(leaf->containerFile).replace('\\', '/').section('/', -1) != QStringLiteral("index.xml"))
        name += QStringLiteral("@m1");
    return name;
}

// Keeps the order it is given, so comparing the joined text checks order as well as content. An
// empty list gives an empty text, which is how a row of the table writes "no successors".
QString Names(const std::vector<TLeafInfo*>& leaves)
{
    QStringList names;
    for (const TLeafInfo* l : leaves) names << Name(l);
    return names.join(QLatin1Char(','));
}

// Searches all opened leaves and returns the first with that name, or null when there is none. A
// leaf name used in a test should therefore be unique within its application.
TLeafInfo* Find(const Opened& o, const QString& name)
{
    for (TLeafInfo* l : o.leaves())
        if (Name(l) == name) return l;
    return nullptr;
}

// ------------------------------------------------------------------------------------------
// The table of generated applications

struct Row {
    const char* leaf;
    // The codes as the rules below assign them: 21 is a leaf with nothing after it, 17 a replace
    // and 10 an append in that position, 18 a delete leaf. 8 is a leaf that was appended to and 9
    // an append that was appended to, while 16 means replaced and 6 deleted.
    int status;
    const char* predecessor; // "" for none
    const char* successors; // comma-separated, in order
    const char* versions; // comma-separated, oldest first
};

// Both steps are functions, so filling the table writes nothing and each test builds its own
// application when it runs. The patch changes the written files before they are opened, for
// references the generator is not asked to make; an empty function means no change.
struct LifecycleCase {
    const char* name;
    std::function<ApplicationDescription()> describe;
    std::function<void(const QString& root)> patch;
    std::vector<Row> rows;
};

// GoogleTest finds this overload through the namespace of the type and prints the case name as the
// parameter, where it would otherwise dump the bytes of the object.
void PrintTo(const LifecycleCase& c, std::ostream* os) { *os << c.name; }

const std::vector<LifecycleCase>& Cases()
{
    static const std::vector<LifecycleCase> cases = {
        {"new leaf without later reference",
         [] { return WeeklySequences({{New("a")}}); },
         {},
         {{"0000/a", 21, "", "", "0000/a"}}},
        {"replaced once",
         [] {
             // The smallest chain. Leaf a has one successor r with nothing after it, and r is a
             // replace, so a is 16. Leaf r has no successor and is itself a replace, so it is 17.
             // Both leaves get the same version list, whichever of them is asked.
             return WeeklySequences({{New("a")}, {ectdgen::Modify(Operation::Replace, "r", "a")}});
         },
         {},
         {{"0000/a", 16, "", "0001/r", "0000/a,0001/r"}, {"0001/r", 17, "0000/a", "", "0000/a,0001/r"}}},
        {"appended to, append appended to",
         [] {
             // A run of appends shows all three append codes. Leaf a is followed by p and then q,
             // both appends, which gives 8; p is an append followed by an append, which gives 9; q
             // is an append with nothing after it, which gives 10.
             return WeeklySequences({{New("a")},
                                     {ectdgen::Modify(Operation::Append, "p", "a")},
                                     {ectdgen::Modify(Operation::Append, "q", "p")}});
         },
         {},
         {{"0000/a", 8, "", "0001/p", "0000/a,0001/p,0002/q"},
          {"0001/p", 9, "0000/a", "0002/q", "0000/a,0001/p,0002/q"},
          {"0002/q", 10, "0001/p", "", "0000/a,0001/p,0002/q"}}},
        {"deleted",
         [] {
             return WeeklySequences({{New("a")}, {ectdgen::Modify(Operation::Delete, "x", "a")}});
         },
         {},
         {{"0000/a", 6, "", "0001/x", "0000/a,0001/x"}, {"0001/x", 18, "0000/a", "", "0000/a,0001/x"}}},
        {"append whose base a later sequence replaces",
         [] {
             // Nothing refers to p itself, so its own chain would give 10. Its base a, however,
             // has the successors p and r, and the newest of them is a replace, so the append goes
             // out of use together with its base and becomes 16.
             return WeeklySequences({{New("a")},
                                     {ectdgen::Modify(Operation::Append, "p", "a")},
                                     {ectdgen::Modify(Operation::Replace, "r", "a")}});
         },
         {},
         {{"0000/a", 16, "", "0001/p,0002/r", "0000/a,0001/p,0002/r"},
          {"0001/p", 16, "0000/a", "", "0000/a,0001/p,0002/r"},
          {"0002/r", 17, "0000/a", "", "0000/a,0001/p,0002/r"}}},
        {"append whose base a later sequence deletes",
         [] {
             // The same way through the base as with a replace, but a delete gives 6 to the append
             // as well as to the base. The delete leaf x stays 18, because the look at the base is
             // taken only for appends and replaces.
             return WeeklySequences({{New("a")},
                                     {ectdgen::Modify(Operation::Append, "p", "a")},
                                     {ectdgen::Modify(Operation::Delete, "x", "a")}});
         },
         {},
         {{"0000/a", 6, "", "0001/p,0002/x", "0000/a,0001/p,0002/x"},
          {"0001/p", 6, "0000/a", "", "0000/a,0001/p,0002/x"},
          {"0002/x", 18, "0000/a", "", "0000/a,0001/p,0002/x"}}},
        {"replace of a replaced leaf",
         [] {
             return WeeklySequences({{New("a")},
                                     {ectdgen::Modify(Operation::Replace, "r1", "a")},
                                     {ectdgen::Modify(Operation::Replace, "r2", "r1")}});
         },
         {},
         {{"0000/a", 16, "", "0001/r1", "0000/a,0001/r1,0002/r2"},
          {"0001/r1", 16, "0000/a", "0002/r2", "0000/a,0001/r1,0002/r2"},
          {"0002/r2", 17, "0001/r1", "", "0000/a,0001/r1,0002/r2"}}},
        {"delete of an append",
         [] {
             // The first successor of a is the append p and the chain ends in the delete x. That
             // delete takes away only the append, so a is back at 21 although it still lists p as
             // its successor, while p itself is 6.
             return WeeklySequences({{New("a")},
                                     {ectdgen::Modify(Operation::Append, "p", "a")},
                                     {ectdgen::Modify(Operation::Delete, "x", "p")}});
         },
         {},
         {{"0000/a", 21, "", "0001/p", "0000/a,0001/p,0002/x"},
          {"0001/p", 6, "0000/a", "0002/x", "0000/a,0001/p,0002/x"},
          {"0002/x", 18, "0001/p", "", "0000/a,0001/p,0002/x"}}},
        {"reference to a sequence that is not in the folder",
         [] {
             return WeeklySequences({{New("a")}, {ectdgen::Modify(Operation::Replace, "r", "a")}});
         },
         [](const QString& root) { ASSERT_TRUE(QDir(root + "/0000").removeRecursively()); },
         {{"0001/r", 17, "", "", "0001/r"}}},
        {"same ID in index.xml and in the regional file",
         [] {
             return WeeklySequences({{New("dupb"), New("dupm", kUsCover)},
                                     {ectdgen::Modify(Operation::Replace, "rb", "dupb"),
                                      ectdgen::Modify(Operation::Replace, "rm", "dupm")}});
         },
         [](const QString& root) {
             // The leaves are generated with distinct IDs, so that each modification names one
             // target, and are renamed afterwards along with the references to them. With equal
             // IDs in one sequence only the container file name tells the two apart, so rb must
             // find the index.xml leaf and rm the regional one.
             ReplaceInFile(root + "/0000/index.xml", "ID=\"dupb\"", "ID=\"dup\"");
             ReplaceInFile(root + "/0000/m1/us/us-regional.xml", "ID=\"dupm\"", "ID=\"dup\"");
             ReplaceInFile(root + "/0001/index.xml", "#dupb\"", "#dup\"");
             ReplaceInFile(root + "/0001/m1/us/us-regional.xml", "#dupm\"", "#dup\"");
         },
         {{"0000/dup", 16, "", "0001/rb", "0000/dup,0001/rb"},
          {"0000/dup@m1", 16, "", "0001/rm@m1", "0000/dup@m1,0001/rm@m1"},
          {"0001/rb", 17, "0000/dup", "", "0000/dup,0001/rb"},
          {"0001/rm@m1", 17, "0000/dup@m1", "", "0000/dup@m1,0001/rm@m1"}}},
        {"leaves of two sequences that replace each other",
         [] {
             return WeeklySequences({{New("a")}, {ectdgen::Modify(Operation::Replace, "b", "a")}});
         },
         [](const QString& root) {
             // Closes a circle over two sequences: a now modifies b, which already modifies a. The
             // queries have to end, and each leaf is at once predecessor and successor of the
             // other. Both come out as 16, since the first successor of each is a replace.
             ReplaceInFile(root + "/0000/index.xml", "ID=\"a\" operation=\"new\"",
                           "ID=\"a\" operation=\"replace\" modified-file=\"../0001/index.xml#b\"");
         },
         {{"0000/a", 16, "0001/b", "0001/b", "0000/a,0001/b"}, {"0001/b", 16, "0000/a", "0000/a", "0000/a,0001/b"}}},
        {"appends of one sequence that name each other",
         [] {
             return WeeklySequences({{New("a"), New("b", kOverview)}});
         },
         [](const QString& root) {
             // A circle inside one sequence. The sequence number cannot order the version list
             // here, so the leaf that was asked for stays first: "0000/a,0000/b" for a and
             // "0000/b,0000/a" for b.
             ReplaceInFile(root + "/0000/index.xml", "ID=\"a\" operation=\"new\"",
                           "ID=\"a\" operation=\"append\" modified-file=\"../0000/index.xml#b\"");
             ReplaceInFile(root + "/0000/index.xml", "ID=\"b\" operation=\"new\"",
                           "ID=\"b\" operation=\"append\" modified-file=\"../0000/index.xml#a\"");
         },
         {{"0000/a", 9, "0000/b", "0000/b", "0000/a,0000/b"}, {"0000/b", 9, "0000/a", "0000/a", "0000/b,0000/a"}}},
        {"US admin form replaced, then deleted",
         [] {
             return WeeklySequences({{New("f", kUsAdminForm)},
                                     {ectdgen::Modify(Operation::Replace, "fr", "f")},
                                     {ectdgen::Modify(Operation::Delete, "fx", "fr")}});
         },
         {},
         {{"0000/f@m1", 16, "", "0001/fr@m1", "0000/f@m1,0001/fr@m1,0002/fx@m1"},
          {"0001/fr@m1", 6, "0000/f@m1", "0002/fx@m1", "0000/f@m1,0001/fr@m1,0002/fx@m1"},
          {"0002/fx@m1", 18, "0001/fr@m1", "", "0000/f@m1,0001/fr@m1,0002/fx@m1"}}},
        {"Japanese module 1 by location, backbone by ID",
         [] {
             // Two ways of matching in one application: k and kr are joined by ID, m and mr by the
             // file path in the reference. The delete x is found as the successor of mr through
             // the path of mr, yet x has no predecessor, so its own version list holds x alone.
             return WeeklySequences({{New("k"), New("m", kJpForm, "m"), New("n", kJpForm, "n")},
                                     {ectdgen::Modify(Operation::Replace, "mr", "m", "mr"),
                                      ectdgen::Modify(Operation::Replace, "kr", "k")},
                                     {ectdgen::Modify(Operation::Delete, "x", "mr", "x")}},
                                    "jp", "1.0");
         },
         {},
         {{"0000/k", 16, "", "0001/kr", "0000/k,0001/kr"},
          {"0001/kr", 17, "0000/k", "", "0000/k,0001/kr"},
          {"0000/m@m1", 16, "", "0001/mr@m1", "0000/m@m1,0001/mr@m1,0002/x@m1"},
          {"0001/mr@m1", 6, "0000/m@m1", "0002/x@m1", "0000/m@m1,0001/mr@m1,0002/x@m1"},
          // A module 1 delete leaf names no document of its own, so it is matched by its (empty) ID.
          {"0002/x@m1", 18, "", "", "0002/x@m1"},
          // Leaves of its own sequence that modify nothing are no successors of it.
          {"0000/n@m1", 21, "", "", "0000/n@m1"}}},
    };
    return cases;
}

class LifecycleTable : public ::testing::TestWithParam<LifecycleCase> { };

// Writes, patches and opens the application of one case, then puts the same questions to each leaf
// named in the rows. Leaves not named there go unchecked, so a row has to be added for any leaf
// whose answer matters.
TEST_P(LifecycleTable, StatusPredecessorSuccessorsAndVersions)
{
    const LifecycleCase& c = GetParam();
    Opened o;
    ASSERT_TRUE(o.write(c.describe(), o.root()));
    if (c.patch) c.patch(o.root());
    // An ASSERT that fails inside the patch leaves only the patch. Without this test the unpatched
    // or half patched application would be opened and fail with misleading differences.
    if (::testing::Test::HasFatalFailure()) return;
    o.open(o.root());

    for (const Row& row : c.rows) {
        SCOPED_TRACE(row.leaf);
        TLeafInfo* leaf = Find(o, row.leaf);
        ASSERT_NE(leaf, nullptr) << "leaves: " << Names(o.leaves()).toStdString();
        EXPECT_EQ(int(GetLeafLifecycleStatus(o.parse.Document(), leaf)), row.status);
        EXPECT_EQ(Name(GetPredecessorLeaf(o.parse.Document(), leaf)),
                  *row.predecessor ? QString(row.predecessor) : QString("-"));
        const auto successors = GetSuccessorLeaves(o.parse.Document(), leaf);
        // No value means that the sequence of the leaf is not part of the application, while an
        // empty list means that nothing modifies the leaf. The list is dereferenced below, so a
        // missing value must end the test here.
        ASSERT_TRUE(successors.has_value());
        EXPECT_EQ(Names(*successors), row.successors);
        EXPECT_EQ(Name(GetSuccessorLeaf(o.parse.Document(), leaf)),
                  successors->empty() ? QString("-") : Name(successors->front()));
        EXPECT_EQ(Names(GetLeafVersionList(o.parse.Document(), leaf)), row.versions);
    }
}

INSTANTIATE_TEST_SUITE_P(Generated, LifecycleTable, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<LifecycleCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "replaced once" becomes "replaced_once". Two case names
                             // that differ only in punctuation would collide. The cast is needed
                             // because isalnum is undefined for negative char values.
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// ------------------------------------------------------------------------------------------
// Single cases

TEST(Lifecycle, ModifiedBaseIsTheOldestAppendOfTheRun)
{
    Opened o;
    ASSERT_TRUE(o.write(WeeklySequences({{New("a")},
                                         {ectdgen::Modify(Operation::Append, "p", "a")},
                                         {ectdgen::Modify(Operation::Append, "q", "p")},
                                         {ectdgen::Modify(Operation::Replace, "r", "q")}}),
                        o.root()));
    o.open(o.root());
    // The predecessor of r is the append q, so the walk goes back through q and p and stops at a,
    // which is a new leaf. The answer is the last append passed, not the document it was appended
    // to.
    EXPECT_EQ(Name(GetModifiedBaseLeaf(o.parse.Document(), Find(o, "0003/r"))), "0001/p")
        << "the run of appends q, p ends at p";
    EXPECT_EQ(Name(GetModifiedBaseLeaf(o.parse.Document(), Find(o, "0002/q"))), "0001/p");
    EXPECT_EQ(Name(GetModifiedBaseLeaf(o.parse.Document(), Find(o, "0001/p"))), "0000/a")
        << "a new predecessor is the base itself";
    EXPECT_EQ(GetModifiedBaseLeaf(o.parse.Document(), Find(o, "0000/a")), nullptr);
}

TEST(Lifecycle, VersionListOfASingleOpenedSequenceHoldsTheLeafOnly)
{
    Opened o;
    ASSERT_TRUE(o.write(WeeklySequences({{New("a")}, {ectdgen::Modify(Operation::Replace, "r", "a")}}), o.root()));
    // Opens the folder of the second sequence alone, so the leaf that r replaces is not among the
    // opened leaves. The check after it makes sure that reading the folder left the backbone type
    // as it was set, since the expected list depends on it.
    o.open(o.root() + "/0001", btSubmission);
    ASSERT_EQ(o.parse.BackboneInfoManager->BackboneType, btSubmission);
    TLeafInfo* r = Find(o, "0001/r");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Names(GetLeafVersionList(o.parse.Document(), r)), "0001/r");
    EXPECT_TRUE(GetLeafVersionList(o.parse.Document(), nullptr).empty());
}

TEST(Lifecycle, ReopeningRebuildsTheAnswers)
{
    Opened o;
    ASSERT_TRUE(o.write(WeeklySequences({{New("a")}, {New("b", kOverview)}}), o.root()));
    o.open(o.root());
    TLeafInfo* before = Find(o, "0000/a");
    ASSERT_NE(before, nullptr);
    // This question has to come before the second open. Answers kept from the first content would
    // then show up below as 21 where 16 is expected.
    EXPECT_EQ(int(GetLeafLifecycleStatus(o.parse.Document(), before)), 21);

    // The same folder and number of sequences, now with a replacement; the same application
    // object is filled again.
    ASSERT_TRUE(
        o.write(WeeklySequences({{New("a")}, {ectdgen::Modify(Operation::Replace, "r", "a")}}), o.root(), true));
    o.open(o.root());
    TLeafInfo* after = Find(o, "0000/a");
    ASSERT_NE(after, nullptr);
    // The last expectation asks about the old leaf by its pointer. If the new leaf had the same
    // address, the question would concern a leaf that is in the application, and the expected
    // missing value would be wrong.
    ASSERT_NE(after, before);
    EXPECT_EQ(int(GetLeafLifecycleStatus(o.parse.Document(), after)), 16);
    EXPECT_EQ(Name(GetPredecessorLeaf(o.parse.Document(), Find(o, "0001/r"))), "0000/a");
    EXPECT_FALSE(GetSuccessorLeaves(o.parse.Document(), before).has_value())
        << "the old leaf's sequence left the application";
}

TEST(Lifecycle, QueriesLeaveTheSequenceListInItsOrder)
{
    Opened o;
    ASSERT_TRUE(o.write(WeeklySequences({{New("a")},
                                         {ectdgen::Modify(Operation::Append, "p", "a")},
                                         {ectdgen::Modify(Operation::Replace, "r", "a")}}),
                        o.root()));
    o.open(o.root());
    TApplicationInfo* app = o.parse.ApplicationInfo;
    // Put the newest sequence last: oldest first apart from it.
    TSubmissionInfo* newest = app->GetSubmissionByIndex(0);
    app->DeleteSubmissionByIndex(0);
    app->AddToSubmissionList(newest);
    // A copy of the pointers, taken after the list was rearranged and before the first query. The
    // answers below must follow the sequence numbers although the list does not, and a query that
    // sorted the application's own list would fail the last comparison.
    const std::vector<TSubmissionInfo*> order = app->GetSubmissionList();

    EXPECT_EQ(int(GetLeafLifecycleStatus(o.parse.Document(), Find(o, "0001/p"))), 16);
    EXPECT_EQ(int(GetLeafLifecycleStatus(o.parse.Document(), Find(o, "0000/a"))), 16);
    EXPECT_EQ(Names(GetLeafVersionList(o.parse.Document(), Find(o, "0002/r"))), "0000/a,0001/p,0002/r");
    EXPECT_EQ(app->GetSubmissionList(), order);
}

TEST(Lifecycle, StatusOfALeafOutsideTheApplicationIsItsStoredStatus)
{
    Opened o;
    ASSERT_TRUE(o.write(WeeklySequences({{New("a")}}), o.root()));
    o.open(o.root());
    struct Case {
        const char* operation;
        std::uint8_t stored;
        int expected;
    };
    // A leaf that belongs to no sequence cannot be looked up, so its stored status is returned
    // whatever its operation is. The stored value 254 is the exception and is answered as 21, as
    // is a null leaf.
    const Case cases[] = {{"append", 16, 16}, {"append", 254, 21}, {"new", 6, 6}, {"replace", 254, 21}};
    for (const Case& c : cases) {
        TLeafInfo orphan;
        orphan.operation = c.operation;
        orphan.modified_file = "../0000/index.xml#missing";
        orphan.Status = c.stored;
        EXPECT_EQ(int(GetLeafLifecycleStatus(o.parse.Document(), &orphan)), c.expected)
            << c.operation << " " << int(c.stored);
        EXPECT_FALSE(GetSuccessorLeaves(o.parse.Document(), &orphan).has_value());
        EXPECT_EQ(GetSuccessorLeaf(o.parse.Document(), &orphan), nullptr);
    }
    EXPECT_EQ(int(GetLeafLifecycleStatus(o.parse.Document(), nullptr)), 21);
}

TEST(Lifecycle, StatusTexts)
{
    QTemporaryDir dir;
    testsupport::WriteFile(dir.filePath("l.xml"), R"(<l><category name="common">
<s name="ectd.lifecycle.status.current">Current</s><s name="ectd.lifecycle.status.replaced">Replaced</s>
<s name="ectd.lifecycle.status.deleted">Deleted</s></category></l>)");
    TDmLang lang;
    lang.LoadLanguageFile(dir.filePath("l.xml"));
    // The global pointer now refers to a local object, so it must be reset before this function
    // ends. The loop uses EXPECT, which carries on after a failure, so the reset is always
    // reached.
    DmLang = &lang;
    // Codes 8, 9, 10, 17 and 21 share the text for current documents, while 6 and 16 have their
    // own. The status of a delete leaf, 18, has no text, and neither do the codes outside the
    // lifecycle, such as 0, 7 and 254.
    const std::pair<int, const char*> cases[] = {{6, "Deleted"},   {8, "Current"},  {9, "Current"}, {10, "Current"},
                                                 {16, "Replaced"}, {17, "Current"}, {18, ""},       {21, "Current"},
                                                 {254, ""},        {0, ""},         {7, ""}};
    for (const auto& [code, text] : cases) EXPECT_EQ(GetLifecycleStatusText(std::uint8_t(code)), text) << code;
    DmLang = nullptr;
    EXPECT_EQ(GetLifecycleStatusText(21), "") << "no language module";
}

TEST(Lifecycle, RegionalLeafByItsLocation)
{
    // A leaf counts as regional when its path has a folder called exactly "m1", with either kind
    // of slash. The capital "M1" and the longer "m1x" are there to show that case matters and that
    // a mere prefix is not enough.
    const std::pair<const char*, bool> cases[] = {{"C:\\app\\0000\\m1\\us\\cover.pdf", true},
                                                  {"/data/app/0000/m1/jp/13/form.pdf", true},
                                                  {"/data/app/0000/M1/us/cover.pdf", false},
                                                  {"/data/app/0000/m2/qos.pdf", false},
                                                  {"/data/m1x/a.pdf", false},
                                                  {"", false}};
    for (const auto& [url, regional] : cases) {
        TLeafInfo leaf;
        leaf.url = url;
        EXPECT_EQ(IsRegionalLeaf(&leaf), regional) << url;
    }
    EXPECT_FALSE(IsRegionalLeaf(nullptr));
}

TEST(Lifecycle, LeafBehindANodeRecord)
{
    TLeafInfo leaf, linked;
    TSTFDocContent first, second;
    second.LinkLeafInfo = &linked;
    TSTFLeafInfo stf;
    stf.STFDocContentList = {&first, &second};

    struct Case {
        TNodeType type;
        TLeafInfo* leaf;
        TSTFLeafInfo* stf;
        int index;
        const TLeafInfo* expected;
    };
    // A leaf record answers with its own leaf, and a study record with the leaf linked at its
    // document index. Index 0 has no link, -1 and 2 lie outside the list of two, and a study
    // record may lack the list altogether; all of these give null. Other record types give null
    // even when a leaf is set on them.
    const Case cases[] = {{ntLeaf, &leaf, nullptr, 0, &leaf},        {ntLeaf, nullptr, nullptr, 0, nullptr},
                          {ntSTFLeaf, &leaf, &stf, 1, &linked},      {ntSTFLeaf, nullptr, &stf, 0, nullptr},
                          {ntSTFLeaf, nullptr, &stf, -1, nullptr},   {ntSTFLeaf, nullptr, &stf, 2, nullptr},
                          {ntSTFLeaf, nullptr, nullptr, 0, nullptr}, {ntStudyLeaf, &leaf, &stf, 1, nullptr},
                          {ntSection, &leaf, nullptr, 0, nullptr}};
    for (const Case& c : cases) {
        TItemNodeInfo item;
        item.NodeType = c.type;
        item.LeafInfo = c.leaf;
        item.STFLeafInfo = c.stf;
        item.STFDocContentIndex = c.index;
        EXPECT_EQ(GetLeafInfoOfNode(&item), c.expected) << int(c.type) << " " << c.index;
    }
    EXPECT_EQ(GetLeafInfoOfNode(nullptr), nullptr);
}

TEST(Lifecycle, NodeRecordOfADocumentPath)
{
    ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    TestParse parse;

    // Takes the address a document is opened from and its original address separately, because the
    // search compares different ones in local and hand-off mode. The object is made in the model
    // store and is not deleted by the test.
    const auto leaf = [](const char* url, const char* original, const char* operation = "new") {
        auto* l = ModelStore().New<TLeafInfo>();
        l->url = url;
        l->SetOriginalURL(original);
        l->operation = operation;
        return l;
    };
    const auto record = [](TNodeType type) {
        auto* r = ModelStore().New<TItemNodeInfo>();
        r->NodeType = type;
        return r;
    };
    TSubmissionInfo s0, s1;
    s0.SequenceNumber = "0000";
    s1.SequenceNumber = "0001";
    TItemNodeInfo* section = record(ntSection);
    TItemNodeInfo* qos0 = record(ntLeaf);
    qos0->LeafInfo = leaf("/apps/x/0000/m2/qos.pdf", "/apps/x/0000/m2/qos.pdf");
    TItemNodeInfo* style = record(ntPhysicsFile);
    TPhysicsFileInfo styleFile;
    styleFile.LongFileName = "/apps/x/0000/util/style.xsl";
    style->PhysicsFileInfo = &styleFile;
    TItemNodeInfo* cached = record(ntLeaf);
    // The only leaf here whose local path differs from its original address. It can be found by
    // the server address, or by the part "0000\m3\b.pdf" that its local path ends with.
    cached->LeafInfo = leaf("/cache/0000/m3/b.pdf", "https://server/docs/b.pdf");
    s0.ItemNodeInfoList = {section, qos0, style, cached};

    TItemNodeInfo* qos1 = record(ntLeaf);
    qos1->LeafInfo = leaf("/apps/x/0001/m2/qos.pdf", "/apps/x/0001/m2/qos.pdf");
    TLeafInfo* report = leaf("/apps/x/0001/m5/study/report.pdf", "/apps/x/0001/m5/study/report.pdf");
    TSTFDocContent document;
    document.LinkLeafInfo = report;
    TSTFLeafInfo stf;
    stf.STFDocContentList = {&document};
    TItemNodeInfo* study = record(ntSTFLeaf);
    study->STFLeafInfo = &stf;
    study->STFDocContentIndex = 0;
    s1.ItemNodeInfoList = {qos1, study};

    // The newer sequence is added first, and the records are searched in that order. The later
    // part of the test relies on this: the study record of 0001 is reached before the records of
    // 0000 but after qos1.
    parse.ApplicationInfo->AddToSubmissionList(&s1);
    parse.ApplicationInfo->AddToSubmissionList(&s0);
    parse.BackboneInfoManager->BackboneType = btApplication;

    struct Case {
        const char* path;
        bool handOff;
        const TItemNodeInfo* expected;
    };
    // In local mode the path is matched without regard to case, kind of slash or surrounding
    // blanks, and physical files are found as well as leaves. In hand-off mode the whole address
    // or the text after "relativepath=" decides, and a closing brace at its end does no harm.
    const Case cases[] = {
        {"/apps/x/0000/m2/qos.pdf", false, qos0},
        {"  \\APPS\\X\\0000\\M2\\QOS.PDF ", false, qos0},
        {"/apps/x/0001/m2/qos.pdf", false, qos1},
        {"/apps/x/0000/util/STYLE.xsl", false, style},
        {"/apps/x/0001/m5/study/report.pdf", false, study},
        {"/apps/x/0002/m2/qos.pdf", false, nullptr},
        {"https://server/docs/b.pdf", false, nullptr}, // the address is read with "\" outside hand-off mode
        {"https://server/docs/b.pdf", true, cached}, // its original address
        {"http://server/get?relativepath=0000\\m3\\b.pdf}", true, cached}, // by relative path
        {"http://server/get?relativepath=0000\\util\\style.xsl", true, style},
        {"http://server/get?relativepath=0000\\m9\\none.pdf", true, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindItemNodeInfoByFileName(parse.Document(), c.path, c.handOff, nullptr), c.expected)
            << c.path << " " << c.handOff;
    EXPECT_EQ(FindItemNodeInfoByFileName(parse.Document(), "/apps/x/0000/m2/qos.pdf"), qos0)
        << "no hand-off message: local mode";

    // A study record whose document is a delete leaf, or has no document, ends the search even
    // though a later record would match.
    report->operation = "delete";
    EXPECT_EQ(FindItemNodeInfoByFileName(parse.Document(), "/apps/x/0000/m2/qos.pdf", false, nullptr), nullptr);
    report->operation = "new";
    study->STFDocContentIndex = -1;
    EXPECT_EQ(FindItemNodeInfoByFileName(parse.Document(), "/apps/x/0000/m2/qos.pdf", false, nullptr), nullptr);
    EXPECT_EQ(FindItemNodeInfoByFileName(parse.Document(), "/apps/x/0001/m2/qos.pdf", false, nullptr), qos1)
        << "a match before it counts";
    study->STFDocContentIndex = 0;

    // A single sequence: only the sequence read last.
    parse.BackboneInfoManager->BackboneType = btSubmission;
    // For a single sequence the search uses this pointer instead of the application's list. Both
    // sequences are still in the list, so the null answer for the path in 0001 shows that the list
    // is not consulted.
    parse.SubmissionInfo = &s0;
    EXPECT_EQ(FindItemNodeInfoByFileName(parse.Document(), "/apps/x/0000/m2/qos.pdf", false, nullptr), qos0);
    EXPECT_EQ(FindItemNodeInfoByFileName(parse.Document(), "/apps/x/0001/m2/qos.pdf", false, nullptr), nullptr);
    parse.BackboneInfoManager->BackboneType = btNeeSApp;
    EXPECT_EQ(FindItemNodeInfoByFileName(parse.Document(), "/apps/x/0000/m2/qos.pdf", false, nullptr), nullptr);
    // The sequences are local variables declared after the parser, so they are destroyed before
    // it. Clearing the list here keeps the application from holding pointers to them while it is
    // torn down.
    parse.ApplicationInfo->ClearSubmissionList();
}

// ------------------------------------------------------------------------------------------
// The indexed answers against a plain scan of the rules

class RuleScan {
public:
    // Sorts a copy of the sequence list newest first, so index 0 is the newest and a higher index
    // means an older sequence; the loops below depend on this. The application's own list keeps
    // its order. Leaves are read afresh at each question, so a changed Status is seen.
    RuleScan(const TApplicationInfo& app, bool isApplication) : m_region(app.Region), m_isApp(isApplication)
    {
        m_seqs = app.GetSubmissionList();
        std::stable_sort(m_seqs.begin(), m_seqs.end(), [](const TSubmissionInfo* a, const TSubmissionInfo* b) {
            return a->SequenceNumber.compare(b->SequenceNumber, Qt::CaseInsensitive) > 0;
        });
    }

    TLeafInfo* predecessor(const TLeafInfo* l) const
    {
        const int i = indexOf(l->SubmInfo);
        const QString mf = QString(l->modified_file).replace('\\', '/');
        // Picks one target sequence, the first whose number followed by a slash occurs in the
        // reference. Older sequences are tried first, from the nearest back to the oldest, then
        // the leaf's own and the newer ones. For a leaf outside the list the index is -1, so the
        // first loop covers all sequences. A reference to no opened sequence has no predecessor.
        int t = -1;
        for (int j = i + 1; j < count() && t < 0; ++j)
            if (mf.contains(m_seqs[j]->SequenceNumber + '/')) t = j;
        for (int j = i; j >= 0 && t < 0; --j)
            if (mf.contains(m_seqs[j]->SequenceNumber + '/')) t = j;
        if (t < 0) return nullptr;
        if (byLocation(l)) {
            const QString key = locationKey(l->modified_file);
            for (TLeafInfo* c : leavesOf(t))
                if (c != l && backslashed(c->url).contains(key) && container(c, l)) return c;
            return nullptr;
        }
        const QString id = l->modified_file.section('#', -1);
        // A reference that leads to the leaf itself, in its own sequence and under its own ID, is
        // no predecessor. The same ID in another sequence is a normal target.
        if (t == i && l->ID == id) return nullptr;
        for (TLeafInfo* c : leavesOf(t))
            if (!c->ID.trimmed().isEmpty() && c->ID.trimmed() == id && container(c, l)) return c;
        return nullptr;
    }

    // Returns no value when the leaf's sequence is not in the list, and an empty list when nothing
    // modifies the leaf. Each later pass runs only if the earlier ones found nothing, so a
    // successor from a newer sequence hides those from the own or older sequences.
    std::optional<std::vector<TLeafInfo*>> successors(const TLeafInfo* l, bool ownPass) const
    {
        const int i = indexOf(l->SubmInfo);
        if (i < 0) return std::nullopt;
        std::vector<TLeafInfo*> found;
        // Counts down from the next newer sequence to the newest, so the successors come out
        // oldest first. This is why the first element is the direct successor and why the status
        // rules read the list from its end.
        for (int j = i - 1; j >= 0; --j)
            for (TLeafInfo* c : leavesOf(j))
                if (refersTo(c, i) && matches(c, j, l, i)) found.push_back(c);
        if (!found.empty()) return found;
        for (int j = i; j < count(); ++j)
            for (TLeafInfo* c : leavesOf(j))
                if (refersTo(c, i) && matches(c, j, l, i)) found.push_back(c);
        if (!found.empty() || !ownPass) return found;
        // The last pass drops the demand that the reference names the sequence by its number,
        // which lets references within one sequence match when they give only a file and an ID.
        for (TLeafInfo* c : leavesOf(i))
            if (matches(c, i, l, i)) found.push_back(c);
        return found;
    }

    TLeafInfo* successor(const TLeafInfo* l) const
    {
        // The pass over the leaf's own sequence is left out for Japan. There the single successor
        // can be null although the full list, which is asked for with that pass, is not empty.
        const auto s = successors(l, m_region != "jp");
        return s && !s->empty() ? s->front() : nullptr;
    }

    TLeafInfo* base(const TLeafInfo* l) const
    {
        TLeafInfo* p = predecessor(l);
        if (!p || p->operation != "append") return p;
        // Walks back while the predecessor is an append and keeps the last append passed. The set
        // starts with the leaf and its predecessor, so a circle ends: for appends a and b that
        // name each other, the base of a is b, because the next step would lead back to a.
        std::set<const TLeafInfo*> seen{l, p};
        for (TLeafInfo* q = predecessor(p); q && q->operation == "append" && seen.insert(q).second; q = predecessor(q))
            p = q;
        return p;
    }

    // Derives the status from the first successor s1 and the end of the chain behind it, s2.
    // Without s1 the leaf's own operation decides. Without s2 the operation of s1 decides. With
    // both, s2 matters chiefly when s1 is an append, since a replace as s1 gives 16 whether an
    // append, a replace or a delete ends the chain.
    int chain(const TLeafInfo* l) const
    {
        const bool append = l->operation == "append";
        const TLeafInfo* s1 = successor(l);
        if (!s1) {
            if (append) return 10;
            if (l->operation == "replace") return 17;
            if (l->operation == "delete") return 18;
            return 21;
        }
        const TLeafInfo* s2 = successor(s1);
        if (s2) {
            // Moves s2 along the first successors until nothing follows, a later replace or delete
            // is reached, or a leaf comes up again. Without the set, two leaves that modify each
            // other would keep this loop running for ever.
            std::set<const TLeafInfo*> seen{l, s1, s2};
            const TLeafInfo* next = successor(s2);
            while (next && seen.insert(next).second) {
                s2 = next;
                if (s2->operation == "replace" || s2->operation == "delete") break;
                next = successor(s2);
            }
        }
        if (!s2) {
            if (s1->operation == "append") return append ? 9 : 8;
            if (s1->operation == "replace") return 16;
            if (s1->operation == "delete") return 6;
            return 21;
        }
        if (s2->operation == "append" || s2->operation == "replace") {
            if (s1->operation == "append") return append ? 9 : 8;
            if (s1->operation == "replace") return 16;
        } else if (s2->operation == "delete") {
            // A delete at the end of a run of appends cancels what was appended, not the leaf
            // itself. The leaf goes back to the status it would have with no successor: 10 for an
            // append, 21 otherwise.
            if (s1->operation == "append") return append ? 10 : 21;
            if (s1->operation == "replace") return 16;
        }
        return 21;
    }

    int status(const TLeafInfo* l) const
    {
        // The stored status is used when the rules give no answer, for example for a leaf outside
        // the application. The value 254 is never returned from here but read as 21.
        const int fallback = l->Status == 254 ? 21 : l->Status;
        if (l->operation == "append" || l->operation == "replace") {
            if (const TLeafInfo* b = base(l)) {
                const auto sb = successors(b, true);
                // What happened to the base comes before the leaf's own successors. The base's
                // successors are read newest first, and the loop does not start when the base has
                // none or its sequence is not in the list.
                for (int k = sb ? int(sb->size()) - 1 : -1; k >= 0; --k) {
                    if ((*sb)[k]->operation == "delete") return 6;
                    // Restricted to appends, because a replace leaf is itself among the successors
                    // of the document it replaced. Without the condition, r in the chain a, r
                    // would find itself here and be reported as replaced instead of 17.
                    if ((*sb)[k]->operation == "replace" && l->operation == "append") return 16;
                }
            }
        }
        const auto s = successors(l, true);
        if (!s) return fallback;
        // With at most one successor the chain behind it decides. With several, the newest one
        // whose operation has a rule decides: for successors p (append) and r (replace) the list
        // is read from r, which gives 16.
        if (s->size() <= 1) return chain(l);
        for (int k = int(s->size()) - 1; k >= 0; --k) {
            const QString& op = (*s)[k]->operation;
            if (op == "delete") return 6;
            if (op == "replace") return 16;
            if (op == "append" && l->operation == "new") return 8;
            if (op == "append" && l->operation == "append") return 9;
        }
        return fallback;
    }

    std::vector<TLeafInfo*> versions(TLeafInfo* l) const
    {
        std::vector<TLeafInfo*> list;
        if (!m_isApp) return {l};
        // Two sets, because a leaf can be met in two ways. One already reached as somebody's
        // successor need not be expanded again, but the walk back must still pass through it to
        // reach its predecessors. Both also end circles.
        std::set<const TLeafInfo*> expanded, walked;
        const auto add = [&](TLeafInfo* x) {
            if (!x->SubmInfo) return;
            // Leaves with the same ID and sequence number count as one version, and the first one
            // added stays. Two Japanese module 1 leaves of one sequence that both lack an ID are
            // therefore listed once.
            for (const TLeafInfo* y : list)
                if (y->ID == x->ID && y->SubmInfo->SequenceNumber == x->SubmInfo->SequenceNumber) return;
            list.push_back(x);
        };
        std::function<void(TLeafInfo*)> addSuccessors = [&](TLeafInfo* x) {
            for (TLeafInfo* s : successors(x, true).value_or(std::vector<TLeafInfo*>{})) {
                add(s);
                if (expanded.insert(s).second) addSuccessors(s);
            }
        };
        // Goes from the leaf back over its predecessors and adds at each step all successors,
        // directly or through others. Documents that branch off an older version are so included:
        // for p, appended to a, the replace r of a is found by way of a.
        for (TLeafInfo* x = l; x && walked.insert(x).second; x = predecessor(x)) {
            add(x);
            if (expanded.insert(x).second) addSuccessors(x);
        }
        // The sort is stable, so leaves of one sequence keep the order in which they were found,
        // starting with the leaf that was asked for.
        std::stable_sort(list.begin(), list.end(), [](const TLeafInfo* a, const TLeafInfo* b) {
            return a->SubmInfo->SequenceNumber.compare(b->SubmInfo->SequenceNumber, Qt::CaseInsensitive) < 0;
        });
        return list;
    }

private:
    int count() const { return int(m_seqs.size()); }
    int indexOf(const TSubmissionInfo* s) const
    {
        // Compares pointers, not numbers, so a sequence with the same number from an earlier
        // opening is not found. A null sequence gives -1.
        for (int j = 0; j < count(); ++j)
            if (m_seqs[j] == s) return j;
        return -1;
    }
    static std::vector<TLeafInfo*> leavesOf(const TSubmissionInfo* s)
    {
        std::vector<TLeafInfo*> all;
        for (const TItemNodeInfo* r : s->ItemNodeInfoList)
            if (r->NodeType == ntLeaf && r->LeafInfo) all.push_back(r->LeafInfo);
        return all;
    }
    std::vector<TLeafInfo*> leavesOf(int j) const { return leavesOf(m_seqs[j]); }
    static QString backslashed(const QString& s) { return QString(s).replace('/', '\\'); }
    // Turns a relative reference into a piece of path that can be searched for in a full path:
    // "../0000/m1/jp/form.pdf" becomes "0000\m1\jp\form.pdf". The sequence number stays in the key
    // and keeps apart equal paths of different sequences.
    static QString locationKey(const QString& mf) { return QString(mf).remove("../").replace('/', '\\'); }
    bool byLocation(const TLeafInfo* l) const
    {
        return m_region == "jp" && !l->url.isEmpty() && backslashed(l->url).contains("\\m1\\");
    }
    static bool container(const TLeafInfo* c, const TLeafInfo* l)
    {
        // Tells index.xml from the regional file by the file name alone, since the two leaves
        // usually lie in different sequence folders. A leaf without a container file is accepted
        // as matching either.
        const QString a = c->containerFile.trimmed(), b = l->containerFile.trimmed();
        return a.isEmpty() || b.isEmpty() || backslashed(a).section('\\', -1) == backslashed(b).section('\\', -1);
    }
    static bool namesNoSequence(const QString& text)
    {
        for (int p = 0; p < text.size(); ++p) {
            // Near the end of the text mid() returns fewer than four characters, and these pieces
            // are compared as text too. For "index.xml#d05" the piece "05" lies between "0000" and
            // "9999", so the text counts as naming a sequence.
            const QString piece = text.mid(p, 4);
            bool digits = true;
            for (QChar ch : piece) digits = digits && ch >= '0' && ch <= '9';
            if (digits && piece >= QStringLiteral("0000") && piece <= QStringLiteral("9999")) return false;
        }
        return true;
    }
    bool refersTo(const TLeafInfo* c, int j) const
    {
        return QString(c->modified_file)
            .replace('\\', '/')
            .contains(m_seqs[j]->SequenceNumber + '/', Qt::CaseInsensitive);
    }
    bool matches(const TLeafInfo* c, int j, const TLeafInfo* l, int i) const
    {
        if (byLocation(l)) {
            const QString key = locationKey(c->modified_file);
            // The empty key has to be refused, because each text contains the empty text: a leaf
            // that modifies nothing would otherwise be a successor of every module 1 leaf with a
            // fitting container.
            return !key.isEmpty() && c != l && backslashed(l->url).contains(key) && container(c, l);
        }
        const QString id = c->modified_file.section('#', -1);
        if (id.trimmed().isEmpty() || c->modified_file.isEmpty()) return false;
        // Reads the reference as it is written, with its back-slashes. A path such as
        // "..\0001\index.xml" does not contain "0001/" but does name a number, so it is refused
        // here, although predecessor() turns the slashes first and accepts it.
        if (!c->modified_file.contains(m_seqs[i]->SequenceNumber + '/') && !namesNoSequence(c->modified_file))
            return false;
        // Equal IDs are allowed across sequences, where a later d01 may well modify an earlier
        // d01. Within one sequence they would make a leaf its own successor.
        return id == l->ID && container(c, l) && (j != i || c->ID != l->ID);
    }

    std::vector<TSubmissionInfo*> m_seqs;
    QString m_region;
    bool m_isApp;
};

// An application whose sequences reuse the same leaf IDs ("d01" ...), with modifications picked
// at random among the documents still current; deterministic.
ApplicationDescription ReusedIds(int sequences, int perSequence)
{
    // A document that may still be modified. The sequence belongs to its identity, because the
    // same ID is used again in each sequence.
    struct Alive {
        QString id;
        QString sequence;
    };
    std::vector<Alive> pool;
    // A fixed start value and unsigned arithmetic, which wraps in a defined way, give the same
    // application in each run. The low bits of such a generator repeat after a short period, so
    // they are shifted out. The bound must not be zero, which is why the pool is tested before it
    // is drawn from.
    quint32 state = 12345;
    const auto next = [&](int bound) {
        state = state * 1103515245u + 12345u;
        return int((state >> 8) % quint32(bound));
    };
    const QStringList sections = {kQos, kOverview, kUsCover,
                                  QStringLiteral("m1-12-other-correspondence/m1-12-1-pre-ind-correspondence")};
    QList<QList<LeafDescription>> all;
    for (int s = 0; s < sequences; ++s) {
        const QString number = QStringLiteral("%1").arg(s, 4, 10, QLatin1Char('0'));
        QList<LeafDescription> leaves;
        // Leaves of the current sequence are gathered apart and join the pool only after the inner
        // loop, so a modification refers to an earlier sequence. The first sequence finds the pool
        // empty and holds new leaves only.
        std::vector<Alive> added;
        for (int k = 1; k <= perSequence; ++k) {
            const QString id = QStringLiteral("d%1").arg(k, 2, 10, QLatin1Char('0'));
            const int roll = next(100);
            if (!pool.empty() && roll < 50) {
                const size_t t = size_t(next(int(pool.size())));
                const Alive target = pool[t];
                // Of 100 rolls 20 are replaces, 20 appends and 10 deletes; the other 50 give a new
                // leaf.
                const Operation op = roll < 20 ? Operation::Replace : roll < 40 ? Operation::Append : Operation::Delete;
                LeafDescription l = ectdgen::Modify(op, id, target.id);
                l.modifiedSequence = target.sequence;
                if (op != Operation::Append) {
                    // Takes a replaced or deleted target out by moving the last entry into its
                    // place, which is cheap and needs no order. An append leaves its target in the
                    // pool, so one document can gather several successors.
                    pool[t] = pool.back();
                    pool.pop_back();
                }
                if (op != Operation::Delete) added.push_back({id, number});
                leaves.append(l);
            } else {
                leaves.append(New(id, sections[next(int(sections.size()))]));
                added.push_back({id, number});
            }
        }
        pool.insert(pool.end(), added.begin(), added.end());
        all.append(leaves);
    }
    return WeeklySequences(all);
}

// Unusual references written into a generated application: within one sequence, to a newer
// sequence, to a missing sequence, with back-slashes, and leaves naming each other.
void OddReferences(const QString& root)
{
    // Turns the first new leaf of a sequence's index.xml into a modification and keeps its ID. It
    // relies on the ID attribute standing directly before the operation in the written file, and
    // on IDs of the form d01. A failed check returns from this lambda only, so the calls after it
    // still run.
    const auto firstNew = [&](const QString& seq, const QString& replacement) {
        const QString file = root + "/" + seq + "/index.xml";
        QString text = QString::fromUtf8(testsupport::ReadFile(file));
        static const QRegularExpression leaf(QStringLiteral("ID=\"(d\\d\\d)\" operation=\"new\""));
        const QRegularExpressionMatch m = leaf.match(text);
        ASSERT_TRUE(m.hasMatch()) << file.toStdString();
        text.replace(m.capturedStart(), m.capturedLength(),
                     QStringLiteral("ID=\"%1\" %2").arg(m.captured(1), replacement));
        ASSERT_TRUE(testsupport::WriteFile(file, text.toUtf8()));
    };
    firstNew("0002", "operation=\"append\" modified-file=\"index.xml#d05\"");
    firstNew("0003", "operation=\"replace\" modified-file=\"../0006/index.xml#d01\"");
    // The application has the sequences 0000 to 0029, so 0999 is in none of the opened folders and
    // this delete has no predecessor.
    firstNew("0004", "operation=\"delete\" modified-file=\"../0999/index.xml#d02\"");
    firstNew("0005", "operation=\"replace\" modified-file=\"..\\0001\\index.xml#d03\"");
    firstNew("0006", "operation=\"append\" modified-file=\"../0003/index.xml#d01\"");
    firstNew("0007", "operation=\"replace\" modified-file=\"../0007/index.xml#d01\"");
}

struct EquivalenceCase {
    const char* name;
    std::function<ApplicationDescription()> describe;
    std::function<void(const QString&)> patch;
    // Every leaf is checked, or every `stride`th on a large application (the scan is slow).
    std::size_t stride = 1;
};
void PrintTo(const EquivalenceCase& c, std::ostream* os) { *os << c.name; }

class LifecycleEquivalence : public ::testing::TestWithParam<EquivalenceCase> { };

// Asks each question twice, once of the program and once of RuleScan, and compares the names. A
// change to the lifecycle rules has to be made in both places; a difference alone does not tell
// which side is at fault. The first mismatch ends the case, and the trace shows the leaf and its
// reference.
TEST_P(LifecycleEquivalence, IndexedAnswersEqualAScanOfTheRules)
{
    Opened o;
    ASSERT_TRUE(o.write(GetParam().describe(), o.root()));
    if (GetParam().patch) GetParam().patch(o.root());
    if (::testing::Test::HasFatalFailure()) return;
    o.open(o.root());
    ASSERT_GE(o.parse.ApplicationInfo->GetSubmissionCount(), 20);
    const RuleScan scan(*o.parse.ApplicationInfo, true);
    std::vector<TLeafInfo*> leaves = o.leaves();
    // These bounds keep the comparison from passing on a nearly empty application. The number of
    // leaves is checked before the list is thinned out, so it applies to the application as a
    // whole.
    ASSERT_GT(leaves.size(), 300u);
    // A stride of 17 keeps the leaves 0, 17, 34 and so on. Only the questions are reduced: the
    // program and the scan still work on the complete application.
    if (const std::size_t stride = GetParam().stride; stride > 1) {
        std::vector<TLeafInfo*> every;
        for (std::size_t i = 0; i < leaves.size(); i += stride) every.push_back(leaves[i]);
        leaves = std::move(every);
    }

    int modified = 0, notCurrent = 0;
    // The second round stores each status first, as the trees do, so that it becomes the
    // fallback of the next computation.
    for (int round = 0; round < 2; ++round) {
        for (TLeafInfo* leaf : leaves) {
            SCOPED_TRACE(Name(leaf).toStdString() + " " + leaf->modified_file.toStdString());
            ASSERT_EQ(Name(GetPredecessorLeaf(o.parse.Document(), leaf)), Name(scan.predecessor(leaf)));
            const auto indexed = GetSuccessorLeaves(o.parse.Document(), leaf);
            const auto scanned = scan.successors(leaf, true);
            ASSERT_EQ(indexed.has_value(), scanned.has_value());
            ASSERT_EQ(Names(*indexed), Names(*scanned));
            ASSERT_EQ(Name(GetSuccessorLeaf(o.parse.Document(), leaf)), Name(scan.successor(leaf)));
            ASSERT_EQ(Name(GetModifiedBaseLeaf(o.parse.Document(), leaf)), Name(scan.base(leaf)));
            const int status = GetLeafLifecycleStatus(o.parse.Document(), leaf);
            ASSERT_EQ(status, scan.status(leaf));
            ASSERT_EQ(Names(GetLeafVersionList(o.parse.Document(), leaf)), Names(scan.versions(leaf)));
            // Counted in the first round only, so each checked leaf counts once toward the totals
            // tested at the end.
            if (round == 0) {
                modified += GetPredecessorLeaf(o.parse.Document(), leaf) != nullptr;
                notCurrent += status == 6 || status == 16;
            } else {
                leaf->Status = std::uint8_t(status);
            }
        }
    }
    // The application exercises the lifecycle, not only new leaves.
    EXPECT_GT(modified, 50);
    EXPECT_GT(notCurrent, 30);
}

// The case names hold only letters, digits and underscores, so they serve as test names unchanged.
// The last case describes 30 times 14, that is 420 leaves, and is the only one whose files are
// patched.
INSTANTIATE_TEST_SUITE_P(
    Generated, LifecycleEquivalence,
    ::testing::Values(EquivalenceCase{"us", [] { return ectdgen::LargeApplication(30, 900, "us", "3.3"); }, {}},
                      EquivalenceCase{"eu", [] { return ectdgen::LargeApplication(25, 600, "eu", "3.0.1"); }, {}},
                      // Enough leaves for the index to make its records on several threads.
                      EquivalenceCase{
                          "eu_threads", [] { return ectdgen::LargeApplication(36, 4800, "eu", "3.0.1"); }, {}, 17},
                      EquivalenceCase{"jp", [] { return ectdgen::LargeApplication(30, 700, "jp", "1.0"); }, {}},
                      EquivalenceCase{"reused_ids", [] { return ReusedIds(30, 14); }, OddReferences}),
    [](const ::testing::TestParamInfo<EquivalenceCase>& info) { return std::string(info.param.name); });

} // namespace

} // namespace lifecycle_test
