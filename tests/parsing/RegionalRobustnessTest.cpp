// Regional files that lack parts, are mutated or cannot be read at all: the sequence is still
// read, with what can be read, and the user is told where a file could not be read.

#include "support/TestParse.h"
#include "foundation/HandshakeMsg.h"
#include "foundation/LangModule.h"
#include "foundation/Xml.h"
#include "parsing/CurrentView.h"
#include "parsing/DocumentLocation.h"
#include "parsing/Envelopes.h"
#include "parsing/ParseModule.h"
#include "parsing/USAdmin.h"
#include "support/TestSupport.h"

#include "EctdGenerator.h"
#include "parsing/DisplayFormatting.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using testsupport::ScopedEnv;

namespace {

// A parser with its surroundings, made anew for each reading so that nothing is carried over from
// the one before.
struct Reader {
    // Declared before parse on purpose: members are built in this order, so the variable is
    // already set when the parser is constructed.
    ScopedEnv app{"CORVANE_APP_DIR", testsupport::SourceDir()};
    TestParse parse;
    // Callers that compare sequential and threaded reading pass 1 and 4; the others leave the
    // count at 0.
    explicit Reader(int threads = 0) { parse.ReadOptions().ReadingThreadCount = threads; }

    // The order matters. Old warnings go first so that warnings() tells only of this reading, and
    // the type is set before the call that reads the folder, because the folder given is that of a
    // whole application.
    void open(const QString& folder)
    {
        parse.Document().BrokenSubmissionsInfoList.clear();
        parse.BackboneInfoManager->BackboneType = btApplication;
        parse.FillBackboneInfoList(folder);
    }
    // Tests assert that the result is not null before they read from it.
    TSubmissionInfo* sequence(const QString& number) const
    {
        return parse.ApplicationInfo->GetSubmissionBySequenceNum(number);
    }
    // One text for searching and for failure messages. Entries can contain carriage returns
    // themselves, so a line here is not the same as an entry.
    QString warnings() const { return parse.Document().BrokenSubmissionsInfoList.join(QStringLiteral("\n")); }
};

// Writes the application with the DTDs from the test tree. Without faults the result is whole;
// callers must check ok, since a failed write is only reported there.
ectdgen::WriteResult generate(const ectdgen::ApplicationDescription& app, const QString& folder,
                              const ectdgen::FaultOptions& faults = {})
{
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    options.faults = faults;
    return ectdgen::WriteApplication(app, folder, options);
}

// For folder "p", sequence "0003" and region "eu" this gives p/0003/m1/eu/eu-regional.xml.
QString regionalFile(const QString& folder, const QString& sequence, const QString& region)
{
    return folder + QLatin1Char('/') + sequence + QLatin1Char('/') + ectdgen::RegionalFilePath(region);
}

// Removes every element `xpath` selects (relative to the root) from an XML file.
bool deleteElements(const QString& file, const QString& xpath)
{
    xml::Document doc;
    if (!doc.load(file)) return false;
    // Paths start at the root element, so "admin" means its direct child and the root's own name
    // is left out.
    const QList<xml::Node> found = doc.documentElement().selectNodes(xpath);
    // Finding nothing counts as failure. Otherwise a path with a slip in it would leave the file
    // whole, and the test would pass without having tested anything.
    if (found.isEmpty()) return false;
    // The nodes are collected before the first one is removed, so removing does not disturb the
    // search. The loop variable is a copy because the list is const.
    for (xml::Node n : found) n.remove();
    return doc.save(file, false);
}

// Everything the readers and the services that show a sequence use, run over the open folder.
void useEverySequence(TestParse& parse)
{
    // Nothing is compared here. The calls are made to show that each of them copes with the
    // records left empty, and the casts to void mark the results as dropped on purpose.
    for (TSubmissionInfo* s : parse.ApplicationInfo->GetSubmissionList()) {
        (void)GetFormatSubmissionCaption(parse.Document(), s);
        (void)getFormatedSubmissionType(parse.Document(), s->SubmissionType, s->Region);
        (void)GetFormatEUSubmissionType(parse.Document(), s);
        (void)GetFormatEUSubmissionDesc(s);
        for (TEuEnvelope* e : s->EuEnvelopeList) {
            (void)GetEUEnvelopECTDNumbers(parse.Document(), e);
            (void)GetEUEnvelopSeqNumber(e);
        }
        // Only leaf nodes that have their LeafInfo can be asked for an address; the test for null
        // comes before the pointer is used.
        for (const auto* rec : s->ItemNodeInfoList)
            if (rec->NodeType == ntLeaf && rec->LeafInfo)
                (void)GetLeafURL(rec->LeafInfo, TLocationContext::Of(&parse.Document()));
    }
    (void)parse.GetAllSequences();
    (void)BuildMergedView(parse.Document());
}

// ---- Sub-records the map leaves empty --------------------------------------------------------

struct MissingPartCase {
    // Also the gtest name of the case, so only letters, digits and underscores are possible.
    const char* name;
    // Given to the generator and also compared with the Region of the sequence that was read.
    const char* region;
    const char* version;
    const char* xpath; // below the regional root of sequence 0000
    // Gets the damaged sequence, the reader, and the application number the generator wrote. A
    // fatal assertion inside it leaves only the check, not the test.
    std::function<void(const TSubmissionInfo& s, const Reader& r, const QString& appNumber)> check;
};

void PrintTo(const MissingPartCase& c, std::ostream* os) { *os << c.name; }

class MissingRegionalPart : public ::testing::TestWithParam<MissingPartCase> { };

// Lets the checks look into the 3.3 data even when it was never filled. If either pointer is null
// an empty record is returned; it is static, so the reference stays valid after the call. In
// "us33_without_admin" this makes the application set simply empty.
const TUS33Admin& us33(const TSubmissionInfo& s)
{
    static const TUS33Admin none;
    return s.USAdmin && s.USAdmin->US33Admin ? *s.USAdmin->US33Admin : none;
}

} // namespace

// Writes a small application, takes one part out of the regional file of sequence 0000, reads the
// folder and then asks what became of the fields that part would have filled. Sequence 0001 is
// left whole.
TEST_P(MissingRegionalPart, SequenceIsReadWithoutIt)
{
    const MissingPartCase& c = GetParam();
    QTemporaryDir dir;
    const auto app = ectdgen::SmallApplication(c.region, c.version);
    ASSERT_TRUE(generate(app, dir.path()).ok);
    // Done before the reader is created, so the parser only ever sees the damaged file.
    ASSERT_TRUE(deleteElements(regionalFile(dir.path(), "0000", c.region), QString::fromLatin1(c.xpath))) << c.xpath;

    Reader r;
    r.open(dir.path());
    // Both sequences have to survive. The warnings are added to the message because they tell why
    // one was dropped.
    ASSERT_EQ(r.parse.ApplicationInfo->GetSubmissionCount(), 2) << r.warnings().toStdString();
    const TSubmissionInfo* s = r.sequence("0000");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Region, c.region);
    // The sections come from the backbone as well, so a gap in the regional file must not empty
    // the list.
    EXPECT_FALSE(s->SectionsList.empty());
    c.check(*s, r, app.applicationNumber);
    useEverySequence(r.parse);
}

// The 3.3 rows show where values come from. Without submission-information the type is empty but
// the number stays; without application-information the type stays and the number falls back to
// the folder's name. The "*" in "us33_without_both" removes the two children together and keeps
// the empty application element, so the set still has one entry.
INSTANTIATE_TEST_SUITE_P(
    Table, MissingRegionalPart,
    ::testing::Values(
        MissingPartCase{"us33_without_submission_information", "us", "3.3",
                        "admin/application-set/application/submission-information",
                        [](const TSubmissionInfo& s, const Reader& r, const QString& number) {
                            ASSERT_EQ(us33(s).ApplicationSet.size(), 1u);
                            EXPECT_EQ(us33(s).ApplicationSet[0]->SubmissionInfo, nullptr);
                            EXPECT_EQ(s.ApplicationNumber, number);
                            EXPECT_EQ(s.SubmissionType, "") << "no submission information, no type";
                            // The caption depends on the number alone and is not affected by the
                            // missing type.
                            EXPECT_EQ(r.parse.ApplicationInfo->Caption, number);
                        }},
        MissingPartCase{"us33_without_application_information", "us", "3.3",
                        "admin/application-set/application/application-information",
                        [](const TSubmissionInfo& s, const Reader& r, const QString&) {
                            ASSERT_EQ(us33(s).ApplicationSet.size(), 1u);
                            EXPECT_EQ(us33(s).ApplicationSet[0]->ApplicationInfo, nullptr);
                            EXPECT_FALSE(s.SubmissionType.isEmpty());
                            EXPECT_EQ(s.ApplicationType, "");
                            // The application was written straight into the temporary directory,
                            // so the name expected here is the generated one of that directory.
                            EXPECT_EQ(s.ApplicationNumber, r.parse.ApplicationInfo->PhysicalFolderName)
                                << "without a number of its own the folder's name stands";
                        }},
        MissingPartCase{"us33_without_both", "us", "3.3", "admin/application-set/application/*",
                        [](const TSubmissionInfo& s, const Reader&, const QString&) {
                            ASSERT_EQ(us33(s).ApplicationSet.size(), 1u);
                            EXPECT_EQ(s.SubmissionType, "");
                        }},
        MissingPartCase{"us33_without_application_set", "us", "3.3", "admin/application-set",
                        [](const TSubmissionInfo& s, const Reader& r, const QString&) {
                            EXPECT_TRUE(us33(s).ApplicationSet.empty());
                            EXPECT_EQ(s.ApplicationNumber, r.parse.ApplicationInfo->PhysicalFolderName);
                        }},
        MissingPartCase{"us33_without_applicant_info", "us", "3.3", "admin/applicant-info",
                        [](const TSubmissionInfo& s, const Reader&, const QString& number) {
                            EXPECT_EQ(us33(s).ApplicantInfo, nullptr);
                            EXPECT_EQ(s.Applicant, "");
                            // The number is held in the application set, so losing the applicant
                            // does not touch it.
                            EXPECT_EQ(s.ApplicationNumber, number);
                        }},
        MissingPartCase{"us33_contact_without_name", "us", "3.3",
                        "admin/applicant-info/applicant-contacts/applicant-contact/applicant-contact-name",
                        [](const TSubmissionInfo& s, const Reader&, const QString&) {
                            ASSERT_NE(us33(s).ApplicantInfo, nullptr);
                            ASSERT_EQ(us33(s).ApplicantInfo->US33ApplicantContacts.size(), 1u);
                            // The contact itself is kept as an entry; only its name is null. Code
                            // that walks the contacts has to allow for that.
                            EXPECT_EQ(us33(s).ApplicantInfo->US33ApplicantContacts[0]->AppContactName, nullptr);
                        }},
        MissingPartCase{"us33_without_form", "us", "3.3",
                        "admin/application-set/application/submission-information/form",
                        [](const TSubmissionInfo& s, const Reader&, const QString&) {
                            ASSERT_EQ(us33(s).ApplicationSet.size(), 1u);
                            ASSERT_NE(us33(s).ApplicationSet[0]->SubmissionInfo, nullptr);
                            // The form is null while the submission information around it is still
                            // filled, so each level needs its own check.
                            EXPECT_EQ(us33(s).ApplicationSet[0]->SubmissionInfo->US33Form, nullptr);
                            EXPECT_EQ(s.SequenceNumber, "0000");
                        }},
        MissingPartCase{"us33_form_leaf_without_title", "us", "3.3",
                        "admin/application-set/application/submission-information/form/leaf/title",
                        [](const TSubmissionInfo& s, const Reader&, const QString&) {
                            ASSERT_EQ(us33(s).ApplicationSet.size(), 1u);
                            const TUS33Form* form = us33(s).ApplicationSet[0]->SubmissionInfo->US33Form.get();
                            ASSERT_NE(form, nullptr);
                            ASSERT_FALSE(form->LeafList.empty());
                            // A title that is absent is a null pointer, not an empty text.
                            EXPECT_EQ(form->LeafList[0]->Title, nullptr);
                        }},
        MissingPartCase{"us33_without_admin", "us", "3.3", "admin",
                        [](const TSubmissionInfo& s, const Reader& r, const QString&) {
                            EXPECT_TRUE(us33(s).ApplicationSet.empty());
                            EXPECT_EQ(s.ApplicationNumber, r.parse.ApplicationInfo->PhysicalFolderName);
                        }},
        MissingPartCase{"us201_without_application_information", "us", "2.01", "admin/application-information",
                        [](const TSubmissionInfo& s, const Reader&, const QString& number) {
                            EXPECT_EQ(s.SubmissionType, "");
                            EXPECT_EQ(s.SequenceNumber, "0000");
                            // In version 2.01 the number is held in product-description, so it
                            // survives the loss of application-information. The next row removes
                            // that part instead and expects the folder's name.
                            EXPECT_EQ(s.ApplicationNumber, number);
                        }},
        MissingPartCase{"us201_without_product_description", "us", "2.01", "admin/product-description",
                        [](const TSubmissionInfo& s, const Reader& r, const QString&) {
                            EXPECT_EQ(s.ApplicationNumber, r.parse.ApplicationInfo->PhysicalFolderName);
                        }},
        MissingPartCase{"eu301_envelope_without_submission", "eu", "3.0.1", "eu-envelope/envelope/submission",
                        [](const TSubmissionInfo& s, const Reader& r, const QString&) {
                            // The envelope read comes first (a country section without one adds an empty one).
                            ASSERT_GE(s.EuEnvelopeList.size(), 1u);
                            // The list holds pointers to a base type. The cast gives null for an
                            // envelope of another kind, which the next line turns into a clear
                            // failure.
                            const auto* e = dynamic_cast<const TEU30Envelope*>(s.EuEnvelopeList[0]);
                            ASSERT_NE(e, nullptr);
                            EXPECT_EQ(e->Submission, nullptr);
                            EXPECT_EQ(s.SubmissionType, "");
                            // The formatter is called with an envelope whose Submission is null
                            // and has to return an empty text.
                            EXPECT_EQ(GetFormatEUSubmissionType(r.parse.Document(), &s), "");
                        }},
        MissingPartCase{"au31_without_code_blocks", "au", "3.1",
                        "au-envelope/*[self::sequence-type or self::reg-activity-lead or self::sequence-description]",
                        [](const TSubmissionInfo& s, const Reader&, const QString& number) {
                            ASSERT_EQ(s.AUEnvelopeList.size(), 1u);
                            // The three code blocks are taken out with one path. Each pointer then
                            // stays null, and the envelope and its number remain.
                            EXPECT_EQ(s.AUEnvelopeList[0]->SequenceType, nullptr);
                            EXPECT_EQ(s.AUEnvelopeList[0]->SequenceDescription, nullptr);
                            EXPECT_EQ(s.SubmissionType, "");
                            EXPECT_EQ(s.ApplicationNumber, number);
                        }},
        MissingPartCase{"za21_without_submissions", "za", "2.1", "za-envelope/submission",
                        [](const TSubmissionInfo& s, const Reader&, const QString&) {
                            // The envelope counts even with no submission left in it.
                            ASSERT_EQ(s.ZAEnvelopeList.size(), 1u);
                            EXPECT_EQ(s.SubmissionType, "");
                        }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Every element deleted in turn ---------------------------------------------------------

namespace {

struct MutationCase {
    const char* region;
    const char* version;
};

void PrintTo(const MutationCase& c, std::ostream* os) { *os << c.region << " " << c.version; }

class RegionalMutation : public ::testing::TestWithParam<MutationCase> { };

} // namespace

// Goes through the regional file of sequence 0000, takes out one element per round and reads the
// whole application again. The file is put back at the end of each round, so the damage never adds
// up.
TEST_P(RegionalMutation, DeletingAnyOneElementKeepsBothSequences)
{
    const MutationCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(generate(ectdgen::SmallApplication(c.region, c.version), dir.path()).ok);
    const QString file = regionalFile(dir.path(), "0000", c.region);
    // Kept as raw bytes, so that putting it back restores exactly what the generator wrote and not
    // a version saved by the XML code.
    const QByteArray original = testsupport::ReadFile(file);

    xml::Document doc;
    ASSERT_TRUE(doc.load(file));
    const QString scope = QStringLiteral("//*");
    // Counted once on the whole file. The index stays valid in each round because the same search
    // is run on a restored copy.
    const int count = doc.documentElement().selectNodes(scope).size();
    // Guards against a search that finds next to nothing, which would let the loop pass with
    // hardly a round.
    ASSERT_GT(count, 3);

    // Index -1 deletes the root element: what remains is no XML document.
    for (int i = -1; i < count; ++i) {
        SCOPED_TRACE("element " + std::to_string(i));
        // Loaded afresh each time, since removing a node changes the document in memory.
        xml::Document mutated;
        ASSERT_TRUE(mutated.load(file));
        QString deleted = QStringLiteral("root");
        if (i >= 0) {
            xml::Node victim = mutated.documentElement().selectNodes(scope)[i];
            // The name is taken before the node is removed, for use in the trace below.
            deleted = victim.name();
            victim.remove();
            ASSERT_TRUE(mutated.save(file, false));
        } else {
            // Finds the end of the XML declaration, then the first "<" after it, and keeps what
            // lies before. For "<?xml ...?>" followed by a line break and the rest, only the
            // declaration and the line break remain.
            testsupport::WriteFile(file, original.left(original.indexOf("<", original.indexOf("?>"))));
        }
        SCOPED_TRACE(deleted.toStdString());

        Reader r;
        r.open(dir.path());
        // Fatal, so a round that loses a sequence ends the whole test; the two traces tell which
        // element was missing.
        ASSERT_EQ(r.parse.ApplicationInfo->GetSubmissionCount(), 2) << r.warnings().toStdString();
        for (const TSubmissionInfo* s : r.parse.ApplicationInfo->GetSubmissionList()) {
            EXPECT_EQ(s->Region, c.region);
            EXPECT_FALSE(s->SectionsList.empty()) << "the backbone's modules stay";
        }
        // A warning is required only when the file is no longer XML. With a single element gone it
        // is still well formed, and nothing is said here about warnings.
        if (i < 0) {
            EXPECT_TRUE(r.warnings().contains(ectdgen::RegionalFilePath(c.region))) << r.warnings().toStdString();
        }
        useEverySequence(r.parse);
        // Has to come after the last use of the reader, and before the next round loads the file.
        testsupport::WriteFile(file, original);
    }
}

// No name function is given, so gtest numbers the cases, and PrintTo adds region and version to
// the output. The United States and the EU appear with several versions because each has its own
// structure.
INSTANTIATE_TEST_SUITE_P(Regions, RegionalMutation,
                         ::testing::Values(MutationCase{"us", "3.3"}, MutationCase{"us", "2.01"},
                                           MutationCase{"eu", "3.0.1"}, MutationCase{"eu", "3.0.4"},
                                           MutationCase{"eu", "2.0"}, MutationCase{"ca", "2.2"},
                                           MutationCase{"jp", "1.0"}, MutationCase{"au", "3.1"},
                                           MutationCase{"ch", "1.5"}, MutationCase{"gc", "1.1"},
                                           MutationCase{"za", "2.1"}, MutationCase{"th", "1.0"},
                                           MutationCase{"tw", "1.0"}));

// ---- A regional file that is no XML ---------------------------------------------------------

TEST(RegionalRobustness, UnreadableRegionalFileIsAWarningAndTheSequenceStaysWithItsBackbone)
{
    // Three sequences, each in another state: 0000 is whole, 0001 has a broken regional file, and
    // 0002 a broken index.xml. The two kinds of damage can so be compared in one reading.
    QTemporaryDir dir;
    auto app = ectdgen::SmallApplication("us", "3.3");
    app.sequences.append(ectdgen::SequenceDescription{"0002", "", "", "", "", {}, {}});
    ectdgen::FaultOptions faults;
    faults.brokenIndexSequence = "0002";
    ASSERT_TRUE(generate(app, dir.path(), faults).ok);
    const QString broken = regionalFile(dir.path(), "0001", "us");
    // Cut off inside a tag on the second line, so the parser must fail, and after the root element
    // has already begun.
    testsupport::WriteFile(broken, "<?xml version=\"1.0\"?>\n<fda-regional:fda-regional><admin><broken");

    // The warnings are compared with English sentences, so the English texts have to be loaded
    // before anything is read.
    TDmLang lang;
    lang.LoadLanguageFile(testsupport::SourceDir() + "/languages/language_en.xml");
    // A global pointer to a local object. It is set back to null at the end because lang does not
    // outlive the test.
    DmLang = &lang;
    // Run once with one thread and once with four, with the same expectations for both.
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        Reader r(threads);
        r.open(dir.path());
        const TSubmissionInfo* s = r.sequence("0001");
        ASSERT_NE(s, nullptr) << "the sequence stays listed";
        // The region is known without the content of the file, while the version in the next check
        // is not.
        EXPECT_EQ(s->Region, "us");
        EXPECT_EQ(s->M1DTDVersion, "");
        EXPECT_EQ(s->RegionXmlFileName, broken);
        // Its modules 2 to 5 are there, its module 1 is not.
        QStringList modules;
        // Children can be of other kinds; As gives null for those, and they are passed over.
        for (const TChildeCTDObj& child : s->SectionsList)
            if (const auto* section = child.As<TSectionInfo>()) modules << section->TagName;
        // Without this check the loop below would also pass on an empty list.
        EXPECT_FALSE(modules.isEmpty());
        for (const QString& m : modules) EXPECT_FALSE(m.startsWith("m1")) << m.toStdString();
        EXPECT_EQ(s->ApplicationNumber, r.parse.ApplicationInfo->PhysicalFolderName);

        // Told like a broken index.xml: the text, a carriage return, the file, the parser's words,
        // then an empty line.
        const QStringList& w = r.parse.Document().BrokenSubmissionsInfoList;
        // The path is escaped because its dots and separators would otherwise act as pattern
        // characters. The line number and the parser's words are left open, since they depend on
        // the parser.
        const int at = w.indexOf(QRegularExpression("^The regional backbone file cannot be read\\.\r"
                                                    + QRegularExpression::escape(broken) + " \\(line \\d+: .+\\)$"));
        ASSERT_GE(at, 0) << r.warnings().toStdString();
        EXPECT_EQ(w.value(at + 1), "");
        const QString index = dir.filePath("0002/index.xml");
        EXPECT_GE(w.indexOf(QRegularExpression("^The index.xml of this sequence cannot be read:\r"
                                               + QRegularExpression::escape(index) + " \\(line \\d+: .+\\)$")),
                  0)
            << r.warnings().toStdString();
    }
    DmLang = nullptr;
}

// ---- Warnings in hand-off mode name the document's address -------------------------------------

TEST(RegionalRobustness, HandOffWarningsNameTheDocumentAddressNotTheCache)
{
    // Stands for the local cache. Its path is the text that must not show up in any warning.
    QTemporaryDir cache;
    const QString package = cache.filePath("123456");
    // (In a US 3.3 application the address of a sequence outside the application moves up one
    // folder, as any such document's does; an EU one keeps it plain.)
    auto app = ectdgen::SmallApplication("eu", "3.0.1");
    // The same number is used for the folder, the application and the address, so the three agree.
    app.applicationNumber = "123456";
    app.sequences.append(ectdgen::SequenceDescription{"0002", "", "", "", "", {}, {}});
    app.sequences.append(ectdgen::SequenceDescription{"0003", "", "", "", "", {}, {}});
    ectdgen::FaultOptions faults;
    // With the broken regional file of 0003 and the folder that is no sequence, this makes three
    // warnings of different origin, and each has to name its place in the form of an address.
    faults.brokenIndexSequence = "0002";
    ASSERT_TRUE(generate(app, package, faults).ok);
    testsupport::WriteFile(regionalFile(package, "0003", "eu"), "<eu:eu-backbone><broken");
    QDir().mkpath(package + "/not-a-sequence");

    // Sets up hand-off mode. The "{1}" in the address stands for the relative path, the first
    // entry in the parameter list.
    THandshakeMsg msg;
    msg.FnGetDocument = std::make_unique<TFnGetDocument>();
    msg.FnGetDocument->ProtocolType = ptWWW;
    msg.FnGetDocument->CallbackFnURL = "http://127.0.0.1:9/dfs/get-document?path=%2F123456||&relativepath={1}";
    msg.FnGetDocument->CallbackParamList = {"relativepath"};
    // Global, and pointing to a local object, so it is cleared below. That also switches the last
    // reading of this test back to local mode.
    HandshakeMsgInstance = &msg;
    // The callback address without its placeholder; a relative path put behind it gives the full
    // text expected in a warning.
    const QString base = "http://127.0.0.1:9/dfs/get-document?path=%2F123456||&relativepath=";

    QStringList results;
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        Reader r(threads);
        // Set before the folder is opened, so that it is in place while the warnings are formed.
        r.parse.BackboneInfoManager->EctdNum = "123456";
        r.open(package);
        // Four sequences were written. 0002 drops out because its index cannot be read, 0003 stays
        // although its regional file is broken, and the extra folder does not count.
        EXPECT_EQ(r.parse.ApplicationInfo->GetSubmissionCount(), 3);
        const QString w = r.warnings();
        // The relative part is written with backslashes, even though the files lie under a path
        // with forward slashes.
        EXPECT_TRUE(w.contains("\r" + base + "0002\\index.xml")) << w.toStdString();
        EXPECT_TRUE(w.contains("\r" + base + "0003\\m1\\eu\\eu-regional.xml")) << w.toStdString();
        EXPECT_TRUE(w.contains("\r" + base + "not-a-sequence")) << w.toStdString();
        EXPECT_FALSE(w.contains(cache.path())) << "the local cache is no place the user can look up";
        // U+FDD0 is a Unicode noncharacter, so it would not turn up by itself in a path or a
        // message.
        EXPECT_FALSE(w.contains(QChar(0xFDD0))) << "no location is left unformed";
        results << w;
    }
    // The first entry comes from one thread, the second from four. Comparing the whole text also
    // fixes the order of the warnings.
    EXPECT_EQ(results[0], results[1]) << "read ahead on threads or one after the other: the same warnings";
    HandshakeMsgInstance = nullptr;

    // In local mode the same warnings name the files themselves.
    Reader local;
    // Must come after the global pointer is cleared, otherwise this reading would name addresses
    // too.
    local.open(package);
    EXPECT_TRUE(local.warnings().contains(package + "/0002/index.xml")) << local.warnings().toStdString();
}

// ---- EU module 1 versions read with the 3.0.1 map ---------------------------------------------

TEST(RegionalRobustness, EuVersionsAfter301AreReadWithItsMap)
{
    // Three later versions go through the same checks, which shows that they end up in the same
    // record types as 3.0.1.
    for (const char* version : {"3.0.2", "3.0.3", "3.0.4"}) {
        SCOPED_TRACE(version);
        ectdgen::ApplicationDescription app = ectdgen::SmallApplication("eu", version);
        app.country = "de";
        app.inn = "examplinib";
        // The two sequences get different types, so mixing them up would be noticed.
        app.sequences[0].submissionType = "initial-maa";
        app.sequences[1].submissionType = "var-type2";
        QTemporaryDir dir;
        ASSERT_TRUE(generate(app, dir.path()).ok);

        Reader r;
        r.open(dir.path());
        ASSERT_EQ(r.parse.ApplicationInfo->GetSubmissionCount(), 2) << r.warnings().toStdString();
        EXPECT_EQ(r.parse.ApplicationInfo->RegionDtdVersion, version);
        for (const char* number : {"0000", "0001"}) {
            const TSubmissionInfo* s = r.sequence(number);
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->M1DTDVersion, version);
            ASSERT_GE(s->EuEnvelopeList.size(), 1u);
            // Succeeds only if the envelope was built as the 3.0 kind, whatever later version the
            // file states.
            const auto* e = dynamic_cast<const TEU30Envelope*>(s->EuEnvelopeList[0]);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->Country, "de");
            EXPECT_EQ(e->Inns, QStringList{"examplinib"});
            EXPECT_EQ(s->ApplicationNumber, app.applicationNumber);
            EXPECT_EQ(s->SequenceNumber, number);
        }
        // Read without a further check, since the loop above has already asserted that both
        // sequences exist.
        EXPECT_EQ(r.sequence("0000")->SubmissionType, "initial-maa");
        EXPECT_EQ(r.sequence("0001")->SubmissionType, "var-type2");
        // Only asks that some text comes back; the wording is not fixed here.
        EXPECT_FALSE(GetFormatEUSubmissionType(r.parse.Document(), r.sequence("0001")).isEmpty());
        EXPECT_EQ(r.parse.ApplicationInfo->Caption, "examplinib") << "the caption of an EU application: its INNs";
    }
}
