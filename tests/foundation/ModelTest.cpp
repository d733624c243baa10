/*
 * Exercises the data model: who owns an object, how lists find and order entries, how the merged
 * XML is stored, and what records hold before anything is set. Submissions and similar objects
 * come from a TModelStore, which owns them, while the application lists only point to them; in
 * each test the store must therefore live as long as the pointers are used. Most checks run over
 * tables of cases, with fresh objects for each case so that none affects the next. Tests that need
 * files or the log point an environment variable at a temporary folder.
 */
#include "foundation/ApplicationInfo.h"
#include "foundation/BackboneInfo.h"
#include "foundation/ItemNodeInfo.h"
#include "foundation/LeafInfo.h"
#include "foundation/ListRecords.h"
#include "foundation/ModelEnums.h"
#include "foundation/ModelStore.h"
#include "foundation/ReviewRecords.h"
#include "foundation/StudyTagging.h"
#include "foundation/SubmissionInfo.h"
#include "foundation/OpenedApplication.h"
#include "common/ProgramLog.h"
#include "support/TestSupport.h"

#include <QDate>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

#include <stdexcept>

using testsupport::ScopedEnv;

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The store owns the result, so it is never deleted by hand and stays valid after it leaves a
// list. An empty date means a sequence without one.
TSubmissionInfo* MakeSequence(TModelStore& store, const char* number, const char* date = "")
{
    auto* s = store.New<TSubmissionInfo>();
    s->SequenceNumber = U(number);
    s->SubmissionDate = U(date);
    return s;
}

QStringList SequenceOrder(const TApplicationInfo& app)
{
    QStringList out;
    for (const TSubmissionInfo* s : app.GetSubmissionList()) out << s->SequenceNumber;
    return out;
}

QStringList ToList(const std::vector<const char*>& items)
{
    QStringList out;
    for (const char* i : items) out << U(i);
    return out;
}

// Independent reading of the stored layout: 32-bit little-endian length, then a zlib stream.
QByteArray InflateStored(const QByteArray& stored, quint32* length)
{
    // Too short for the length prefix: the result is empty and the length stays untouched, which
    // is why the caller sets it to 0 first. Otherwise the first byte is the lowest, so 05 01 00 00
    // reads as 5 + 256 = 261.
    if (stored.size() < 4) return {};
    *length = quint32(quint8(stored[0])) | quint32(quint8(stored[1])) << 8 | quint32(quint8(stored[2])) << 16
        | quint32(quint8(stored[3])) << 24;
    // The 16 spare bytes let a stream that is slightly longer than its prefix claims still
    // inflate, so the test can show the two sizes instead of just a failed call.
    QByteArray out(qsizetype(*length) + 16, '\0');
    uLongf outLen = uLongf(out.size());
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &outLen,
                   reinterpret_cast<const Bytef*>(stored.constData() + 4), uLong(stored.size() - 4))
        != Z_OK)
        return {};
    // uncompress has replaced outLen by the number of bytes really written, so the spare bytes go
    // here.
    out.truncate(qsizetype(outLen));
    return out;
}

// Notes its id when it is destroyed, which makes the order of destruction visible. The vector has
// to outlive the store that holds the probes.
struct Probe {
    Probe(std::vector<int>* log, int id) : log(log), id(id) { }
    ~Probe() { log->push_back(id); }
    std::vector<int>* log;
    int id;
};

} // namespace

// ------------------------------------------------------------------------------------------ store

TEST(ModelStore, KeepsEveryObjectUntilItIsDestroyedThenFreesNewestFirst)
{
    // Stands outside the block because the probes write to it when the store is destroyed at the
    // closing brace.
    std::vector<int> destroyed;
    {
        TModelStore store;
        Probe* first = store.New<Probe>(&destroyed, 1);
        store.New<Probe>(&destroyed, 2);
        Probe* adopted = store.Adopt(std::make_unique<Probe>(&destroyed, 3));
        // An empty pointer is handed back as null and not counted, so the count below is 3: two
        // objects made by New and one adopted.
        EXPECT_EQ(store.Adopt(std::unique_ptr<Probe>()), nullptr);
        EXPECT_EQ(store.Count(), 3u);

        TApplicationInfo app;
        auto* s = store.New<TSubmissionInfo>();
        s->SequenceNumber = "0000";
        app.AddToSubmissionList(s);
        // The list forgets its pointers, but the store still owns the submission, so reading it
        // afterwards is valid.
        app.ClearSubmissionList();
        EXPECT_EQ(s->SequenceNumber, "0000") << "emptying a list frees nothing";
        EXPECT_TRUE(destroyed.empty());
        EXPECT_EQ(first->id, 1);
        EXPECT_EQ(adopted->id, 3);
    }
    // Newest first, so an object is gone before those made earlier, which it may point to. The
    // submission made last in the block leaves no mark here.
    EXPECT_EQ(destroyed, (std::vector<int>{3, 2, 1}));
}

TEST(ModelStore, ProgramStoreIsOneInstance) { EXPECT_EQ(&ModelStore(), &ModelStore()); }

// ------------------------------------------------------------------------------------------ merged view

struct MergedCase {
    const char* name;
    const char* xml;
    const char* titlePath; // XPath of a text that must come back unchanged
    const char* title;
};

// gtest finds this function through the type of its argument and prints the name of the case
// instead of the raw bytes of the struct. It has to stay in the same namespace as MergedCase.
void PrintTo(const MergedCase& c, std::ostream* os) { *os << c.name; }

class ModelMergedView : public ::testing::TestWithParam<MergedCase> { };

TEST_P(ModelMergedView, RoundTripKeepsTextAndStoredLayout)
{
    const MergedCase& c = GetParam();
    xml::Document doc;
    ASSERT_TRUE(doc.loadFromBytes(QByteArray(c.xml)));
    const xml::Node root = doc.documentElement();
    // The reference for all comparisons: the root element as text without line breaks added, in
    // UTF-8, taken straight from the parsed input.
    const QByteArray expected = root.toString(false).toUtf8();

    // The backbone and the regional view have separate functions and streams but the same layout,
    // so both go through the same checks, each on a new application.
    for (bool regional : {false, true}) {
        SCOPED_TRACE(regional ? "regional" : "backbone");
        TApplicationInfo app;
        if (regional)
            app.SaveMergedRegionalXMLToStream(root);
        else
            app.SaveMergedXMLToStream(root);
        const QByteArray& stored = regional ? app.GetCompressedRegionalStream() : app.GetCompressedBackboneStream();
        const QByteArray text = regional ? app.GetUnzippedRegionalStream() : app.GetUnzippedBackboneStream();

        quint32 length = 0;
        const QByteArray inflated = InflateStored(stored, &length);
        // The title of the first case shows the difference: eight characters of three bytes each
        // are 24 bytes in UTF-8 but only 16 in UTF-16. A length counted in UTF-16 would not match
        // the inflated text.
        EXPECT_EQ(length, quint32(expected.size())) << "length of the UTF-8 text, not of the UTF-16 one";
        EXPECT_EQ(inflated, expected);
        // The allowance is needed for short texts. "<ectd/>" has 7 bytes, and the 4-byte length
        // with the frame of the zlib stream makes the stored form larger than that.
        EXPECT_LT(stored.size(), expected.size() + 64);
        EXPECT_EQ(text, expected);
        EXPECT_FALSE(text.startsWith("<?xml")) << "no declaration inside the stream";

        xml::Document back;
        ASSERT_TRUE(back.loadFromBytes(text));
        EXPECT_EQ(back.documentElement().toString(false), root.toString(false));
        EXPECT_EQ(back.documentElement().selectText(QString::fromLatin1(c.titlePath)), U(c.title));
    }
}

// The function at the end makes the case name part of the test name, so names have to be unique
// and consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelMergedView,
    ::testing::Values(
        MergedCase{
            "JapaneseTitlesAndAttributes",
            "<jp:ectd xmlns:jp=\"urn:jp\" xmlns:xlink=\"http://www.w3c.org/1999/xlink\">"
            "<m1><leaf ID=\"a\" xlink:href=\"m1/jp/\xE6\xB7\xBB\xE4\xBB\x98\xE6\x96\x87\xE6\x9B\xB8.pdf\" "
            "container_file=\"0000\\jp-regional.xml\">"
            "<title>\xE6\xB7\xBB\xE4\xBB\x98\xE6\x96\x87\xE6\x9B\xB8\xEF\xBC\x88\xE6\x94\xB9\xE8\xA8\x82\xEF\xBC\x89</title>"
            "</leaf></m1></jp:ectd>",
            "//leaf/title",
            "\xE6\xB7\xBB\xE4\xBB\x98\xE6\x96\x87\xE6\x9B\xB8\xEF\xBC\x88\xE6\x94\xB9\xE8\xA8\x82\xEF\xBC\x89"},
        MergedCase{
            "AttributeValueOutsideLatin",
            "<ectd><m1><leaf xlink:href=\"\xE6\x97\xA5\xE6\x9C\xAC.pdf\" xmlns:xlink=\"x\"><title>t</title></leaf></m1></ectd>",
            "string(//leaf/@xlink:href)", "\xE6\x97\xA5\xE6\x9C\xAC.pdf"},
        MergedCase{"SupplementaryPlaneAndLatin1",
                   "<ectd><leaf><title>\xF0\xA0\xAE\xB7 caf\xC3\xA9 \xC3\xBC &amp; &lt;x&gt;</title></leaf></ectd>",
                   "//leaf/title", "\xF0\xA0\xAE\xB7 caf\xC3\xA9 \xC3\xBC & <x>"},
        MergedCase{"EmptyRoot", "<ectd/>", "name(/*)", "ectd"}),
    [](const ::testing::TestParamInfo<MergedCase>& i) { return std::string(i.param.name); });

TEST(ModelMergedViewStreams, AreSeparateReplacedBySavesAndKeptForANullNode)
{
    TApplicationInfo app;
    EXPECT_TRUE(app.GetUnzippedBackboneStream().isEmpty()) << "nothing stored yet";
    EXPECT_TRUE(app.GetUnzippedRegionalStream().isEmpty());

    xml::Document a, b, r;
    ASSERT_TRUE(a.loadFromBytes("<ectd><v>first</v></ectd>"));
    ASSERT_TRUE(b.loadFromBytes("<ectd><v>second</v></ectd>"));
    ASSERT_TRUE(r.loadFromBytes("<eu:eu-backbone xmlns:eu=\"e\"/>"));

    // The regional save lies between the two backbone saves. If both views shared one stream, one
    // of the two comparisons below would see the wrong text.
    app.SaveMergedXMLToStream(a.documentElement());
    app.SaveMergedRegionalXMLToStream(r.documentElement());
    app.SaveMergedXMLToStream(b.documentElement());
    EXPECT_EQ(app.GetUnzippedBackboneStream(), b.documentElement().toString().toUtf8()) << "a save replaces";
    EXPECT_EQ(app.GetUnzippedRegionalStream(), r.documentElement().toString().toUtf8());

    // Saving a null node returns without an error and keeps what was stored before, so a failed
    // merge cannot be recognised by an empty stream.
    app.SaveMergedXMLToStream(xml::Node());
    app.SaveMergedRegionalXMLToStream(xml::Node());
    EXPECT_EQ(app.GetUnzippedBackboneStream(), b.documentElement().toString().toUtf8()) << "a null node stores nothing";
    EXPECT_EQ(app.GetUnzippedRegionalStream(), r.documentElement().toString().toUtf8());

    // Reading twice gives the same text: the stored stream is not consumed.
    EXPECT_EQ(app.GetUnzippedBackboneStream(), app.GetUnzippedBackboneStream());
}

// ------------------------------------------------------------------------------------------ sorting

struct SortCase {
    const char* name;
    TSortType type;
    std::vector<std::pair<const char*, const char*>> sequences; // number, date
    std::vector<const char*> expected;
};

// As for MergedCase, this gives readable names in failure messages.
void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

class ModelSort : public ::testing::TestWithParam<SortCase> { };

TEST_P(ModelSort, OrdersNewestFirst)
{
    const SortCase& c = GetParam();
    // Declared before the application, so the sequences are still alive when the list that points
    // to them is destroyed.
    TModelStore store;
    TApplicationInfo app;
    for (const auto& [number, date] : c.sequences)
        ASSERT_TRUE(app.AddToSubmissionList(MakeSequence(store, number, date)));
    app.SortSubmissions(c.type);
    EXPECT_EQ(SequenceOrder(app), ToList(c.expected));
    // The input is now already sorted. A comparison that treated equal entries inconsistently
    // could still move them here.
    app.SortSubmissions(c.type);
    EXPECT_EQ(SequenceOrder(app), ToList(c.expected)) << "sorting again keeps the order";
}

// As text "9" comes after "10" and "0010", because the first characters decide, so it leads the
// descending order. Trimming makes " 20200101" and "20200101 " equal, and the number then puts
// 0001 before 0000. A date of three blanks counts as empty: 0003, 0002 and 0000 follow the dated
// ones, ordered by number. Text that is no date takes part as text: "n/a" sorts above "20200101",
// and "N/A" equals "n/a", so 0002 comes before 0000.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelSort,
    ::testing::Values(
        SortCase{"NumbersDescending",
                 stSequence,
                 {{"0001", ""}, {"0003", ""}, {"0000", ""}, {"0002", ""}},
                 {"0003", "0002", "0001", "0000"}},
        SortCase{"NumbersAreComparedAsText", stSequence, {{"10", ""}, {"0010", ""}, {"9", ""}}, {"9", "10", "0010"}},
        SortCase{"NumbersIgnoreCase", stSequence, {{"a001", ""}, {"0001", ""}, {"B001", ""}}, {"B001", "a001", "0001"}},
        SortCase{"DateDecidesOverNumber",
                 stDate,
                 {{"0000", "20200101"}, {"0001", "20210101"}, {"0002", "20190101"}},
                 {"0001", "0000", "0002"}},
        SortCase{"EqualDatesFallBackToNumber",
                 stDate,
                 {{"0000", "20200101"}, {"0002", "20190101"}, {"0001", "20200101"}},
                 {"0001", "0000", "0002"}},
        SortCase{"BlanksAroundDatesAreTrimmed",
                 stDate,
                 {{"0000", " 20200101"}, {"0001", "20200101 "}, {"0002", " 20210101"}},
                 {"0002", "0001", "0000"}},
        SortCase{"EmptyDatesLastByNumber",
                 stDate,
                 {{"0000", ""}, {"0001", "20200101"}, {"0002", ""}, {"0003", "   "}, {"0004", "20100101"}},
                 {"0001", "0004", "0003", "0002", "0000"}},
        SortCase{"UnparsableDatesCompareAsTextIgnoringCase",
                 stDate,
                 {{"0000", "n/a"}, {"0001", "20200101"}, {"0002", "N/A"}},
                 {"0002", "0000", "0001"}},
        SortCase{"MixedDateFormatsCompareAsText",
                 stDate,
                 {{"0000", "2020-01-01"}, {"0001", "20191231"}, {"0002", "2020-01-01"}},
                 {"0002", "0000", "0001"}}),
    [](const ::testing::TestParamInfo<SortCase>& i) { return std::string(i.param.name); });

// ------------------------------------------------------------------------------------------ look-ups

TEST(ModelLookup, SequencesByNumberByReferenceAndByIndex)
{
    TModelStore store;
    TApplicationInfo app;
    TSubmissionInfo* s0 = MakeSequence(store, "0000");
    TSubmissionInfo* s1 = MakeSequence(store, "0001");
    TSubmissionInfo* one = MakeSequence(store, "1");
    TSubmissionInfo* a1 = MakeSequence(store, "A1");
    TSubmissionInfo* duplicate = MakeSequence(store, "0001");
    TSubmissionInfo* unlisted = MakeSequence(store, "0009");
    for (TSubmissionInfo* s : {s0, s1, one, a1}) EXPECT_TRUE(app.AddToSubmissionList(s));
    // The entry added first wins. The refused object still belongs to the store, so the caller
    // need not free it.
    EXPECT_FALSE(app.AddToSubmissionList(duplicate)) << "second sequence with the same number is ignored";
    EXPECT_FALSE(app.AddToSubmissionList(nullptr));
    ASSERT_EQ(app.GetSubmissionCount(), 4);

    // Numbers have to match exactly here: "1" and "0001" are two sequences, and neither case nor a
    // trailing blank is forgiven. Sorting is looser and ignores case.
    const struct {
        const char* number;
        TSubmissionInfo* found;
    } byNumber[] = {{"0001", s1},    {"1", one},    {"01", nullptr},   {"A1", a1},
                    {"a1", nullptr}, {"", nullptr}, {"0001 ", nullptr}};
    for (const auto& q : byNumber) EXPECT_EQ(app.GetSubmissionBySequenceNum(U(q.number)), q.found) << q.number;

    // The search goes by address, not by number. The duplicate carries the same number as s1 and
    // is still not found, because that very object was refused.
    const struct {
        const TSubmissionInfo* item;
        int index;
    } byReference[] = {{s0, 0}, {s1, 1}, {a1, 3}, {duplicate, -1}, {unlisted, -1}, {nullptr, -1}};
    for (const auto& q : byReference) EXPECT_EQ(app.GetIndexBySubmission(q.item), q.index);

    EXPECT_EQ(app.GetSubmissionByIndex(-1), nullptr);
    EXPECT_EQ(app.GetSubmissionByIndex(4), nullptr);
    app.DeleteSubmissionByIndex(1);
    // An index outside the list does nothing. The call before it removed 0001, so A1 has moved
    // from index 3 to 2.
    app.DeleteSubmissionByIndex(7);
    EXPECT_EQ(SequenceOrder(app), QStringList({"0000", "1", "A1"}));
    EXPECT_EQ(app.GetIndexBySubmission(a1), 2);
    EXPECT_TRUE(app.AddToSubmissionList(duplicate)) << "free again once the first is removed";
    app.ClearSubmissionList();
    EXPECT_EQ(app.GetSubmissionCount(), 0);
    EXPECT_EQ(s1->SequenceNumber, "0001");
}

TEST(ModelLookup, BackboneListPointsWithoutOwning)
{
    TModelStore store;
    TBackboneInfoManager manager;
    EXPECT_EQ(manager.BackboneType, btNone);
    EXPECT_FALSE(manager.isCroatia);
    TBackboneInfo* b[3];
    for (int i = 0; i < 3; ++i) {
        b[i] = store.New<TBackboneInfo>();
        // Pads the number with zeros to four digits, so 1 gives "0001".
        b[i]->seqFolderName = QString::number(i).rightJustified(4, '0');
        manager.AddToBackboneInfoList(b[i]);
    }
    ASSERT_EQ(manager.GetBackboneInfoCount(), 3);
    EXPECT_EQ(manager.GetBackboneInfoByIndex(1), b[1]);
    EXPECT_EQ(manager.GetBackboneInfoByIndex(3), nullptr);
    // As with submissions, only the pointers go. The entry read two lines below still belongs to
    // the store.
    manager.ClearBackboneInfoList();
    EXPECT_EQ(manager.GetBackboneInfoCount(), 0);
    EXPECT_EQ(b[1]->seqFolderName, "0001");
}

// ------------------------------------------------------------------------------------------ submission types

class ModelSubmissionTypes : public ::testing::Test {
protected:
    // Has to come before appDir, which takes its path from it.
    QTemporaryDir dir;
    ScopedEnv appDir{"CORVANE_APP_DIR", dir.path()};

    void Write(const QString& relative, const QByteArray& content)
    {
        // A failed ASSERT_TRUE leaves only this helper, but gtest notes the fatal failure during
        // SetUp and skips the test body.
        ASSERT_TRUE(testsupport::WriteFile(dir.filePath("system/SubmissionType/" + relative), content));
    }
    void SetUp() override
    {
        // A code attribute with a comma stays one entry, "fdast2,fdast3". An element without a
        // code still makes an entry, with an empty code, so this file yields three.
        Write("us/3.3/sequence-type.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sequence-types>\n"
              "  <sequence-type code=\"fdast1\">Original Application</sequence-type>\n"
              "  <sequence-type code=\"fdast2,fdast3\">Supplement</sequence-type>\n"
              "  <other>no code</other>\n</sequence-types>\n");
        Write("us/mixed/sequence-type.xml", "<t><s code=\"m\">Mixed</s></t>");
        // The folder is written in upper case while the case below asks for "eu". On a file system
        // that tells the two apart, the loader has to find the folder without regard to case.
        Write("EU/3.0.1/sequence-type.xml", "<t><s code=\"maa\">Marketing authorisation</s></t>");
        // The element "s" is never closed, so this file exists but cannot be parsed.
        Write("jp/1.0/sequence-type.xml", "<t><s code=\"j\">broken</t>");
    }
};

TEST_F(ModelSubmissionTypes, FileChosenByRegionVersionAndMixedFlag)
{
    const struct {
        const char* region;
        const char* version;
        bool mixed;
        std::vector<std::pair<const char*, const char*>> expected;
    } cases[] = {
        {"us", "3.3", false, {{"fdast1", "Original Application"}, {"fdast2,fdast3", "Supplement"}, {"", "no code"}}},
        {"us", "3.3", true, {{"m", "Mixed"}}},
        {"eu", "3.0.1", false, {{"maa", "Marketing authorisation"}}},
        {"us", "2.01", false, {}},
        {"us", "../../..", false, {}},
        {"", "", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.region) + "/" + c.version + (c.mixed ? " mixed" : ""));
        TApplicationInfo app;
        app.Region = "us";
        app.RegionDtdVersion = "3.3";
        // Fills the list with three entries first. Without them, a load that finds no file and
        // leaves old entries in place would look like one that empties the list.
        app.LoadAllSubmissionTypes();
        ASSERT_EQ(app.GetAllSubmissionTypes().size(), 3u);

        app.Region = U(c.region);
        app.RegionDtdVersion = U(c.version);
        // With the flag set, the file comes from the "mixed" folder and the version no longer
        // counts: the second case still says 3.3 but gets the entry "m".
        app.IsMixedDtd = c.mixed;
        app.LoadAllSubmissionTypes();
        const auto& types = app.GetAllSubmissionTypes();
        ASSERT_EQ(types.size(), c.expected.size()) << "earlier entries are dropped";
        for (std::size_t i = 0; i < types.size(); ++i) {
            EXPECT_EQ(types[i].Text, U(c.expected[i].first));
            // The code is held twice, as the text of the entry and in its object, and both have to
            // agree.
            EXPECT_EQ(types[i].Object->Code, U(c.expected[i].first));
            EXPECT_EQ(types[i].Object->Display, U(c.expected[i].second));
        }
    }
}

TEST_F(ModelSubmissionTypes, UnreadableFileThrowsWithAnEmptyList)
{
    TApplicationInfo app;
    app.Region = "us";
    app.RegionDtdVersion = "3.3";
    app.LoadAllSubmissionTypes();
    app.Region = "jp";
    app.RegionDtdVersion = "1.0";
    // A missing file just gives an empty list, but a broken one throws. The list filled by the
    // load before must be empty then too, so that no types of another region stay behind.
    EXPECT_THROW(app.LoadAllSubmissionTypes(), std::runtime_error);
    EXPECT_TRUE(app.GetAllSubmissionTypes().empty());
}

// ------------------------------------------------------------------------------------------ study files, node records

TEST(ModelStudyFile, CategoryStandsInOnlyForAFileWithoutCategories)
{
    TModelStore store;
    TSTFLeafInfo without;
    EXPECT_TRUE(without.AddStandInCategory(store));
    ASSERT_EQ(without.STFCategoryList.size(), 1u);
    for (const QString& text :
         {without.STFCategoryList[0]->Name, without.STFCategoryList[0]->InfoType, without.STFCategoryList[0]->Value})
        EXPECT_EQ(text, "Study Documents");

    TSTFLeafInfo with;
    auto* own = store.New<TSTFCategory>();
    own->Name = "species";
    with.STFCategoryList.push_back(own);
    EXPECT_FALSE(with.AddStandInCategory(store));
    ASSERT_EQ(with.STFCategoryList.size(), 1u);
    EXPECT_EQ(with.STFCategoryList[0], own);
    EXPECT_EQ(store.Count(), 2u);
}

// Nothing is assigned between construction and check, so these are the values a record has until
// some code sets it. Changing one changes the meaning of each untouched record: a leaf with Status
// 254, for example, is one whose lifecycle is still open.
TEST(ModelDefaults, ValuesTheOtherPartsRelyOn)
{
    TLeafInfo leaf;
    EXPECT_EQ(leaf.Status, 254) << "lifecycle not worked out yet";
    EXPECT_EQ(leaf.ChecksumVerifyStatus, cvsUnverified);
    TSTFDocContent doc;
    EXPECT_EQ(doc.LinkLeafInfo, nullptr) << "a reference that matches no leaf keeps none";
    EXPECT_EQ(doc.ParentContentBlock, nullptr);
    TSubmissionInfo seq;
    EXPECT_TRUE(seq.ShowCoverLetterMenu && seq.ShowAppForms);
    EXPECT_EQ(seq.InProcessType, iptNormal);
    TPDFLink link;
    EXPECT_EQ(link.PDFPageIndex, -1);
    EXPECT_EQ(link.DestPageIndex, -1);
    TItemNodeInfo record;
    EXPECT_FALSE(record.NeedFreeManually);
    EXPECT_EQ(record.STFDocContentIndex, 0);
}

TEST(ModelNodeRecord, TextsAreMadeByTheFirstWriteAndEveryCopyHasItsOwn)
{
    TItemNodeInfo record;
    EXPECT_TRUE(record.Texts().ReviewStatus.isEmpty());
    EXPECT_TRUE(record.Texts().NotLeafInfo.isEmpty());
    EXPECT_FALSE(record.HasTexts()) << "reading makes nothing";

    // The first call makes the texts, and the second has to return the same ones; if it made new
    // texts, the status set here would be lost.
    record.EditTexts().ReviewStatus = U("Q.C. Pass");
    record.EditTexts().NotLeafInfo = U("m1/us/cover.pdf");
    ASSERT_TRUE(record.HasTexts());
    EXPECT_EQ(record.Texts().ReviewStatus, "Q.C. Pass");
    EXPECT_EQ(record.Texts().NotLeafInfo, "m1/us/cover.pdf");
    // Read after another record was written to. This would fail if EditTexts wrote into the empty
    // texts that records without their own hand out.
    EXPECT_TRUE(TItemNodeInfo().Texts().ReviewStatus.isEmpty()) << "the empty texts stay empty";

    // The copy has to duplicate the texts, not share them. It starts with the same values, as the
    // unchanged NotLeafInfo shows, and then goes its own way.
    TItemNodeInfo copy = record;
    copy.EditTexts().ReviewStatus = U("Need Attention");
    EXPECT_EQ(copy.Texts().NotLeafInfo, "m1/us/cover.pdf");
    EXPECT_EQ(record.Texts().ReviewStatus, "Q.C. Pass") << "the copy's texts are its own";

    // Assigning replaces all the texts: none is kept from before, and none stays when the
    // source has none.
    TItemNodeInfo other;
    other.EditTexts().UserName = U("reviewer");
    other = record;
    EXPECT_EQ(other.Texts().ReviewStatus, "Q.C. Pass");
    EXPECT_TRUE(other.Texts().UserName.isEmpty());
    const TItemNodeInfo none;
    // Assigning from a record without texts takes the texts away altogether, so HasTexts turns
    // false again. Keeping an emptied set would give the same strings but fail that check.
    other = none;
    EXPECT_FALSE(other.HasTexts());
    EXPECT_TRUE(other.Texts().ReviewStatus.isEmpty());
}

TEST(ModelLeaf, ExtrasAreMadeByTheFirstWriteAndEveryCopyHasItsOwn)
{
    TLeafInfo leaf;
    EXPECT_TRUE(leaf.Extras().ActualChecksum.isEmpty());
    EXPECT_TRUE(leaf.Extras().STFFileTagList.empty());
    EXPECT_FALSE(leaf.HasExtras()) << "reading makes nothing";

    TSTFFileTag tag;
    leaf.EditExtras().ActualChecksum = U("d41d8cd98f00b204e9800998ecf8427e");
    // The list holds plain pointers and frees nothing: the tag is a local variable of this test.
    leaf.EditExtras().STFFileTagList.push_back(&tag);
    ASSERT_TRUE(leaf.HasExtras());

    TLeafInfo copy = leaf;
    // Both extras of the copy are emptied, the string and the list. If the copy shared them with
    // the original, the checks below would find them gone there as well.
    copy.EditExtras().ActualChecksum.clear();
    copy.EditExtras().STFFileTagList.clear();
    EXPECT_EQ(leaf.Extras().ActualChecksum, "d41d8cd98f00b204e9800998ecf8427e") << "the copy's extras are its own";
    ASSERT_EQ(leaf.Extras().STFFileTagList.size(), 1u);
    EXPECT_EQ(leaf.Extras().STFFileTagList[0], &tag);
}

namespace {
// The caller owns the new level until AddToChildList takes it over. The unnamed steps of a path
// are not made here: each call gives a single level without children.
std::unique_ptr<TNeESCumulative> Level(TLevelType type, const char* display, int depth, const char* parent,
                                       const char* path)
{
    auto l = std::make_unique<TNeESCumulative>();
    l->LevelType = type;
    l->DisplayString = U(display);
    l->LevelDepth = depth;
    l->ParentLevelDisplayStr = U(parent);
    l->RelativePath = U(path);
    return l;
}
} // namespace

// A folder is refused only when an existing child has the same type, name, depth, parent and path,
// with case taken into account. Each row differs from the folder "m1" in one of these, so a
// comparison that dropped one would show up in its own row. Files skip the comparison, so an equal
// one is added again.
TEST(ModelNeeS, FolderLevelsAreNotRepeatedFileLevelsAlwaysAre)
{
    const struct {
        const char* name;
        TLevelType type;
        const char* display;
        int depth;
        const char* parent;
        const char* path;
        bool appended;
    } cases[] = {
        {"equal folder", ltFolder, "m1", 1, "0000", "\\m1", false},
        {"equal file", ltFile, "cover.pdf", 2, "m1", "\\m1\\cover.pdf", true},
        {"other name", ltFolder, "m2", 1, "0000", "\\m1", true},
        {"other depth", ltFolder, "m1", 2, "0000", "\\m1", true},
        {"other parent", ltFolder, "m1", 1, "0001", "\\m1", true},
        {"other path", ltFolder, "m1", 1, "0000", "\\m1\\x", true},
        {"path differs in case", ltFolder, "m1", 1, "0000", "\\M1", true},
        {"folder equal to a file", ltFolder, "cover.pdf", 2, "m1", "\\m1\\cover.pdf", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TNeESCumulative root;
        auto folder = Level(ltFolder, "m1", 1, "0000", "\\m1");
        auto file = Level(ltFile, "cover.pdf", 2, "m1", "\\m1\\cover.pdf");
        // The pointer is passed by reference: it becomes null when the level is accepted and keeps
        // its object when the level is refused.
        ASSERT_NE(root.AddToChildList(folder), nullptr);
        ASSERT_NE(root.AddToChildList(file), nullptr);
        EXPECT_EQ(folder, nullptr) << "taken over";

        auto candidate = Level(c.type, c.display, c.depth, c.parent, c.path);
        // Taken before the call, because the owning pointer is null after a success and could no
        // longer say which object was added.
        TNeESCumulative* raw = candidate.get();
        TNeESCumulative* result = root.AddToChildList(candidate);
        EXPECT_EQ(result != nullptr, c.appended);
        EXPECT_EQ(root.ChildList.size(), c.appended ? 3u : 2u);
        if (c.appended) {
            EXPECT_EQ(result, raw);
            EXPECT_EQ(root.ChildList.back().get(), raw);
        } else {
            EXPECT_EQ(candidate.get(), raw) << "a refused level stays with the caller";
        }
    }
}

TEST(ModelNeeS, DestroyingALevelFreesItsSubtree)
{
    auto root = std::make_unique<TNeESCumulative>();
    auto child = Level(ltFolder, "m1", 1, "0000", "\\m1");
    // Once the child is handed over, the local pointer is null. The returned pointer is the way to
    // reach the level and add something below it.
    TNeESCumulative* m1 = root->AddToChildList(child);
    auto grandChild = Level(ltFile, "a.pdf", 2, "m1", "\\m1\\a.pdf");
    ASSERT_NE(m1->AddToChildList(grandChild), nullptr);
    root.reset(); // the sanitizer build reports a leak or a double free here
    SUCCEED();
}

// ------------------------------------------------------------------------------------------ filter, list and result records

TEST(ModelReguActivities, RefusedForSameTitleOrKnownSequence)
{
    TModelStore store;
    TSubmissionInfo* s0 = MakeSequence(store, "0000");
    TSubmissionInfo* s2 = MakeSequence(store, "0002");
    TReguActList list;
    auto first = std::make_unique<TReguActListItem>();
    first->actTitle = "Initial MAA";
    // The item lists two sequences while its submission is only the first. The row "Renewal" with
    // 0001 is therefore refused through this list, not through the submission.
    first->actSequenceList = {"0000", "0001"};
    first->actSubmInfo = s0;
    // The list owns its items, while the submission an item points to stays with the store.
    ASSERT_TRUE(TReguActListItem::AddToReguList(std::move(first), list));
    auto second = std::make_unique<TReguActListItem>();
    second->actTitle = "Variation";
    second->actSequenceList = {"0002"};
    second->actSubmInfo = s2;
    ASSERT_TRUE(TReguActListItem::AddToReguList(std::move(second), list));

    // Either a known title or a known sequence is enough for a refusal. Titles are compared
    // exactly, so "initial maa" does not count as "Initial MAA" and is added.
    const struct {
        const char* title;
        const char* sequence;
        bool added;
    } cases[] = {
        {"Initial MAA", "0009", false}, {"Renewal", "0001", false}, {"Renewal", "0002", false},
        {"initial maa", "0005", true},  {"Renewal", "0003", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " " + c.sequence);
        TReguActList copy;
        // The entries have a single owner, so the list cannot be copied as a whole. Each row gets
        // copies of the two entries, and an item it adds does not reach the next row.
        for (const auto& e : list) copy.push_back(std::make_unique<TReguActListItem>(*e));
        auto item = std::make_unique<TReguActListItem>();
        item->actTitle = U(c.title);
        item->actSubmInfo = MakeSequence(store, c.sequence);
        item->actSequenceList = {U(c.sequence)};
        EXPECT_EQ(TReguActListItem::AddToReguList(std::move(item), copy), c.added);
        EXPECT_EQ(copy.size(), c.added ? 3u : 2u);
    }
}

TEST(ModelFullTextSearch, FileNamesFromTheReply)
{
    // Each child of the root gives one name, even an empty child, so positions in the list match
    // those in the reply. Slashes become back-slashes, and text spread over nested elements is
    // joined: "x/y" and ".pdf" give "x\y.pdf".
    const struct {
        const char* name;
        const char* xml;
        bool ok;
        std::vector<const char*> files;
    } cases[] = {
        {"no children", "<result/>", true, {}},
        {"forward slashes",
         "<r><f>0000/m1/us/cover.pdf</f><f></f><f>a\\b/c.pdf</f></r>",
         true,
         {"0000\\m1\\us\\cover.pdf", "", "a\\b\\c.pdf"}},
        {"declaration of the original encoding",
         "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<r><file>0001/\xE6\x97\xA5\xE6\x9C\xAC.pdf</file></r>",
         true,
         {"0001\\\xE6\x97\xA5\xE6\x9C\xAC.pdf"}},
        {"text of nested elements", "<r><f><p>x/y</p>.pdf</f></r>", true, {"x\\y.pdf"}},
        {"not xml", "<r><f>", false, {}},
        {"empty reply", "", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFullTextSearchResult result;
        // A name left from an earlier reply has to be gone in every case, also when the text
        // cannot be parsed and the function returns false.
        result.FileNameList = {"left over"};
        // The reply is already decoded text at this point. An encoding named in its declaration,
        // such as UTF-16, must not be applied to it once more.
        result.ResultXML = U(c.xml);
        EXPECT_EQ(result.FromXML(), c.ok);
        EXPECT_EQ(result.FileNameList, ToList(c.files));
    }
}

class ModelTesselConst : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScopedEnv appData{"APPDATA", dir.path()};
    // The check is kept outside the fixture, so without this line later tests would go on writing
    // to a log.
    void TearDown() override { SetLogEnabledCheck({}); }
    QString Log() const
    {
        // Reads the log of the current day from the same place below APPDATA that WriteLog uses.
        return QString::fromUtf8(testsupport::ReadFile(
            LogFileNameForDate(dir.filePath("Brinmoor/TalveraCorvaneZ533/logs/"), QDate::currentDate())));
    }
};

TEST_F(ModelTesselConst, TakesTheNamedValuesOnly)
{
    // The order has to match the list built from the members further down, because the comparison
    // goes by position.
    const QStringList defaults = {"Closed",         "Open",      "Closed",  "Not Reviewed",
                                  "Need Attention", "Q.C. Pass", "Approved"};
    const struct {
        const char* name;
        const char* xml;
        std::vector<const char*> expected; // empty: defaults
    } cases[] = {
        {"only note_open",
         "<tessel_const><note_open>Offen</note_open></tessel_const>",
         {"Closed", "Offen", "Closed", "Not Reviewed", "Need Attention", "Q.C. Pass", "Approved"}},
        {"all seven under any root",
         "<x><review_status_approved>7</review_status_approved><note_close>1</note_close><note_open>2</note_open>"
         "<task_close>3</task_close><review_status_not_reviewed>4</review_status_not_reviewed>"
         "<review_status_need_attention>5</review_status_need_attention><review_status_qc_pass>6</review_status_qc_pass></x>",
         {"1", "2", "3", "4", "5", "6", "7"}},
        {"empty element empties",
         "<r><note_close/><task_close></task_close></r>",
         {"", "Open", "", "Not Reviewed", "Need Attention", "Q.C. Pass", "Approved"}},
        {"other names, other case and deeper elements are ignored",
         "<r><other>q</other><Note_Open>x</Note_Open><g><note_close>deep</note_close></g></r>",
         {}},
        {"not xml", "<r><note_open>x", {}},
    };
    // Without a check that returns true WriteLog writes nothing, and the single line expected at
    // the end would be missing.
    SetLogEnabledCheck([] { return true; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so a value that the text does not name shows its default and
        // not what the case before set.
        TTesselConst t;
        t.SetAllValueFromTessel(U(c.xml));
        const QStringList got = {t.NoteCloseValue,
                                 t.NoteOpenValue,
                                 t.TaskCloseValue,
                                 t.ReviewRtatusNotReviewed,
                                 t.ReviewRtatusNeedAttention,
                                 t.ReviewRtatusQCPass,
                                 t.RegulatoryApproved};
        // An empty expectation stands for the defaults. It cannot be confused with real values,
        // because a row that expects changes names all seven.
        EXPECT_EQ(got, c.expected.empty() ? defaults : ToList(c.expected));
    }
    const QStringList lines = Log().split("\r\n", Qt::SkipEmptyParts);
    // Five texts were read and one of them cannot be parsed. Names that are unknown, in another
    // case or too deep are passed over without a line in the log.
    ASSERT_EQ(lines.size(), 1) << "only the text that is not XML is logged";
    EXPECT_TRUE(lines[0].contains(" - Error message: ")) << lines[0].toStdString();
}
