/*
 * Checks the mapper that fills record objects from XML through XPath expressions kept in ini map
 * files, where a section is named after a record class and a key after one of its fields. The
 * early tests write a small map into a temporary folder, load a document, run XPathIniObjectMapper
 * on one element and compare the fields; later ones enter through the Create functions, which pick
 * the record class and the map file from a version. The tests near the end run the maps of the
 * system folder against fixtures, check the field tables that give access to records by field
 * name, and read an administrative element through TTWSubmission::FromXML, which is given no map.
 */
#include "parsing/XPathMapper.h"

#include "foundation/SubmissionInfo.h"
#include "foundation/Xml.h"
#include "support/TestSupport.h"

#include <QDir>
#include <cstring>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A temporary map folder and the XML the maps are applied to.
class MapperTest : public ::testing::Test {
protected:
    // Removed with its content when the fixture is destroyed. GoogleTest builds a new fixture for
    // each test and each parameter, so a map written by one case cannot be found by another.
    QTemporaryDir dir;
    // Kept in the fixture so that the document still exists while a test body works with the node
    // Load returned. Another Load in the same test parses into this same object.
    xml::Document doc;

    // Map files go into the "maps" folder below the temporary folder.
    QString WriteMap(const QString& name, const QByteArray& ini)
    {
        // mkpath also succeeds when the folder is already there, so a test may write several maps.
        // The folder must exist even for a name starting with "../", because that path is resolved
        // through it.
        QDir().mkpath(MapDir());
        const QString path = MapDir() + name;
        EXPECT_TRUE(testsupport::WriteFile(path, ini));
        return path;
    }

    // Parses `text` and returns the element found by `xpath` from the root (the root itself
    // when empty).
    xml::Node Load(const QByteArray& text, const QString& xpath = QString())
    {
        // A parse failure is reported with EXPECT, because the fatal ASSERT macros need a function
        // returning void and this one returns a node.
        xml::ParseError e;
        EXPECT_TRUE(doc.loadFromBytes(text, &e)) << e.message.toStdString();
        xml::Node root = doc.documentElement();
        // The expression starts at the root element, so it leaves out the root's own name:
        // "gc-envelope/envelope", not "gc-backbone/gc-envelope/envelope".
        return xpath.isEmpty() ? root : root.selectSingleNode(xpath);
    }

    // The trailing slash is part of the contract: WriteMap and the tests append the file name
    // directly.
    QString MapDir() const { return dir.path() + QStringLiteral("/maps/"); }
};

// Holds one sample of each situation the text tests need: repeated elements to tell the first
// match from a list, attributes at two depths, an inn of blanks only, an inn with blanks around
// its text, and an element whose prefix is declared on the root.
const QByteArray kGulfEnvelope = R"(<gc:gc-backbone xmlns:gc="urn:gc">
  <gc-envelope>
    <envelope country="sa">
      <applicant>Acme Pharma</applicant>
      <agency code="SFDA"/>
      <submission type="variation" mode="single"/>
      <submission type="new" mode="grouped"/>
      <sequence>0001</sequence>
      <sequence>0002</sequence>
      <inn>Alpha</inn>
      <inn><![CDATA[   ]]></inn>
      <inn> Beta </inn>
      <gc:note>prefixed</gc:note>
    </envelope>
  </gc-envelope>
</gc:gc-backbone>)";

} // namespace

// ---------------------------------------------------------------- text fields

struct TextCase {
    // Written unchanged after "Applicant=" in the map, so it may be empty or malformed.
    const char* expression;
    // An empty string stands for every expression that yields no node.
    const char* expected;
};

// GoogleTest finds this overload through the parameter's type and uses it in its reports. The
// quotes keep the empty expression visible.
void PrintTo(const TextCase& c, std::ostream* os) { *os << '"' << c.expression << '"'; }

// Combines the plain fixture with WithParamInterface, since MapperTest is itself a Test for the
// TEST_F cases; deriving from TestWithParam as well would bring in a second Test base.
class MapperTextField : public MapperTest, public ::testing::WithParamInterface<TextCase> { };

// Each expression is evaluated from the envelope element, two levels below the root, and its
// result lands in a field that already holds a value. An expected "" therefore proves that the
// field was cleared and not merely skipped.
TEST_P(MapperTextField, TakesTheFirstSelectedNodeOrEmpties)
{
    const xml::Node envelope = Load(kGulfEnvelope, "gc-envelope/envelope");
    const QString map = WriteMap("map.ini", QByteArray("[TGC10Envelope]\nApplicant=") + GetParam().expression + "\n");
    TGC10Envelope env;
    env.Applicant = "previous";
    // On success the mapper returns the very object it was given; null is kept for a map file that
    // does not exist.
    ASSERT_EQ(XPathIniObjectMapper(&env, map, envelope), &env);
    EXPECT_EQ(env.Applicant, QString::fromUtf8(GetParam().expected));
}

// With "inn[normalize-space(.)!=''][2]" the first predicate drops the blank inn, leaving "Alpha"
// and " Beta ", and the second takes " Beta " with its blanks. "/envelope/@country" gives "sa"
// although the document's root is gc-backbone, so an absolute path starts at the element handed
// in. concat() yields a string and no node, and "applicant[" is no valid expression: both empty
// the field and do not make the mapping fail.
INSTANTIATE_TEST_SUITE_P(
    Expressions, MapperTextField,
    ::testing::Values(TextCase{"applicant", "Acme Pharma"}, TextCase{"@country", "sa"},
                      TextCase{"agency/@code", "SFDA"}, TextCase{"submission[@type='new']/@mode", "grouped"},
                      TextCase{"submission/@type", "variation"}, TextCase{"sequence", "0001"},
                      TextCase{"inn[normalize-space(.)!=''][2]", " Beta "}, TextCase{"applicant/text()", "Acme Pharma"},
                      TextCase{"gc:note", "prefixed"}, TextCase{"/envelope/@country", "sa"}, TextCase{"nothing", ""},
                      TextCase{"", ""}, TextCase{"concat(applicant, 'x')", ""}, TextCase{"applicant[", ""}));

// Text fields and lists differ when the map's section has no key for them. For a record that is
// filled twice this means that old texts disappear while old list entries stay.
TEST_F(MapperTest, FieldWithoutKeyIsEmptiedAndListWithoutKeyKept)
{
    const xml::Node envelope = Load(kGulfEnvelope, "gc-envelope/envelope");
    // Country is the sole key, so Applicant and Inns, both filled beforehand, show the two
    // behaviours side by side.
    const QString map = WriteMap("map.ini", "[TGC10Envelope]\nCountry=@country\n");
    TGC10Envelope env;
    env.Applicant = "previous";
    env.Inns = QStringList{"kept"};
    ASSERT_TRUE(XPathIniObjectMapper(&env, map, envelope));
    EXPECT_EQ(env.Country, "sa");
    EXPECT_EQ(env.Applicant, "");
    EXPECT_EQ(env.Inns, QStringList{"kept"});
}

// The three inn elements give two entries: the one holding only blanks is dropped, while " Beta "
// keeps its surrounding spaces. Blankness decides whether a node counts, but the stored text is
// not trimmed.
TEST_F(MapperTest, TextListSkipsBlankNodesKeepsTextUntrimmedAndAppends)
{
    const xml::Node envelope = Load(kGulfEnvelope, "gc-envelope/envelope");
    const QString map = WriteMap("map.ini", "[TGC10Envelope]\nInns=inn\nAtcs=nothing\n");
    TGC10Envelope env;
    // An entry put in beforehand shows that results are added behind what the list holds: "Zero"
    // stays first, then the matches follow in document order.
    env.Inns = QStringList{"Zero"};
    ASSERT_TRUE(XPathIniObjectMapper(&env, map, envelope));
    EXPECT_EQ(env.Inns, (QStringList{"Zero", "Alpha", " Beta "}));
    EXPECT_TRUE(env.Atcs.isEmpty());
}

// ---------------------------------------------------------------- map file reading

struct IniCase {
    const char* name;
    QByteArray ini;
    const char* expected; // value of [TGC10Envelope] Applicant
};

// Prints the short name in place of the ini text with its line breaks and byte order mark.
void PrintTo(const IniCase& c, std::ostream* os) { *os << c.name; }

class MapperIniFile : public MapperTest, public ::testing::WithParamInterface<IniCase> { };

// Runs the same envelope against differently written map files. Applicant ends up empty whenever
// the reader does not find exactly this key in exactly this section.
TEST_P(MapperIniFile, KeysAndValuesAreKeptAsWritten)
{
    const xml::Node envelope = Load(kGulfEnvelope, "gc-envelope/envelope");
    const QString map = WriteMap("map.ini", GetParam().ini);
    TGC10Envelope env;
    // A map without the wanted section or key is still a map: the mapper returns the object, and
    // the miss shows only in the empty field.
    ASSERT_TRUE(XPathIniObjectMapper(&env, map, envelope));
    EXPECT_EQ(env.Applicant, QString::fromUtf8(GetParam().expected));
}

// A line is split at its first "=", so the "=" inside [@type="new"] stays in the value and the
// expression finds "grouped". Section and key names are case-sensitive, and blanks around key and
// value are dropped. Of a repeated key the first counts: "@country" comes before "applicant",
// hence "sa". A byte order mark must be skipped, or the first line would not be recognised as a
// section header.
INSTANTIATE_TEST_SUITE_P(
    Lines, MapperIniFile,
    ::testing::Values(
        IniCase{"blanks_around_key_and_value", "[TGC10Envelope]\n  Applicant =  applicant  \n", "Acme Pharma"},
        IniCase{"crlf_and_bom", "\xEF\xBB\xBF[TGC10Envelope]\r\nApplicant=@country\r\n", "sa"},
        IniCase{"value_with_equals_and_brackets", "[TGC10Envelope]\nApplicant=submission[@type=\"new\"]/@mode\n",
                "grouped"},
        IniCase{"key_case_differs", "[TGC10Envelope]\napplicant=applicant\n", ""},
        IniCase{"section_case_differs", "[tgc10envelope]\nApplicant=applicant\n", ""},
        IniCase{"other_section", "[TGC15Envelope]\nApplicant=applicant\n[TGC10Envelope]\nCountry=@country\n", ""},
        IniCase{"comment_line", "[TGC10Envelope]\n;Applicant=applicant\n", ""},
        IniCase{"first_of_repeated_key", "[TGC10Envelope]\nApplicant=@country\nApplicant=applicant\n", "sa"},
        IniCase{"key_before_any_section", "Applicant=applicant\n[TGC10Envelope]\n", ""}));

// ---------------------------------------------------------------- object lists

const QByteArray kZASubmission = R"(<za-envelope>
  <submission type="new-application">
    <efficacy data-type="clinical"/>
    <efficacy data-type="pre-clinical"><desc>Second</desc></efficacy>
  </submission>
  <desc>Not an efficacy</desc>
</za-envelope>)";

// The value of a list key has the form Class(xpath): the class to create for each node the
// expression selects.
struct ListCase {
    const char* value;
    // Counts the items appended to the one the test puts into the list beforehand.
    int added;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << '"' << c.value << '"'; }

class MapperObjectList : public MapperTest, public ::testing::WithParamInterface<ListCase> { };

// Any value that does not name the list's item class adds nothing, and the mapping as a whole
// still succeeds.
TEST_P(MapperObjectList, CreatesItemsOnlyOfTheListsOwnClass)
{
    const xml::Node submission = Load(kZASubmission, "submission");
    // The map has sections for TEfficacy and for TTelephone. The TTelephone case thus yields no
    // item because the class does not belong to this list, not because its section is absent.
    const QString map = WriteMap("map.ini",
                                 QByteArray("[TZASubmission]\nEfficacies=") + GetParam().value
                                     + "\n[TEfficacy]\nDesc=desc\nDataType=@data-type\n"
                                       "[TTelephone]\nTelephoneNumber=desc\n");
    TZASubmission sub;
    sub.Efficacies.push_back(std::make_unique<TEfficacy>());
    // The raw pointer stays valid when the vector grows, since growth moves the owning unique_ptr
    // and not the record. It allows the check below that the first item is still the same object.
    TEfficacy* existing = sub.Efficacies.front().get();
    existing->Desc = "existing";
    ASSERT_TRUE(XPathIniObjectMapper(&sub, map, submission));
    // For "TEfficacy(efficacy)" two elements match, so the list grows from one item to three.
    ASSERT_EQ(int(sub.Efficacies.size()), 1 + GetParam().added);
    EXPECT_EQ(sub.Efficacies.front().get(), existing);
    EXPECT_EQ(existing->Desc, "existing") << "items already in the list are not mapped again";
}

// Besides the matching forms these are an expression selecting nothing, an unknown class, the
// right class in the wrong case, a class made for other lists, an expression without a class, and
// an empty value.
INSTANTIATE_TEST_SUITE_P(Values, MapperObjectList,
                         ::testing::Values(ListCase{"TEfficacy(efficacy)", 2},
                                           ListCase{"TEfficacy(efficacy[@data-type='clinical'])", 1},
                                           ListCase{"TEfficacy(nothing)", 0}, ListCase{"TUnknownThing(efficacy)", 0},
                                           ListCase{"tefficacy(efficacy)", 0}, ListCase{"TTelephone(efficacy)", 0},
                                           ListCase{"efficacy", 0}, ListCase{"", 0}));

// Follows two nested lists. Each new item becomes the starting point for the expressions in its
// class's section, so "@type" is read from the submission and "@data-type" from the efficacy.
TEST_F(MapperTest, EachListItemIsMappedFromItsOwnElement)
{
    const xml::Node envelope = Load(kZASubmission);
    const QString map = WriteMap("map.ini",
                                 "[TZA21Envelope]\nZASubmissions=TZASubmission(submission)\n"
                                 "[TZASubmission]\nSubmissionType=@type\nEfficacies=TEfficacy(efficacy)\n"
                                 "[TEfficacy]\nDesc=desc\nDataType=@data-type\n");
    TZA21Envelope env;
    ASSERT_TRUE(XPathIniObjectMapper(&env, map, envelope));
    ASSERT_EQ(env.ZASubmissions.size(), 1u);
    const TZASubmission& sub = *env.ZASubmissions[0];
    EXPECT_EQ(sub.SubmissionType, "new-application");
    ASSERT_EQ(sub.Efficacies.size(), 2u);
    EXPECT_EQ(sub.Efficacies[0]->DataType, "clinical");
    // The first efficacy has no desc, while its sibling and the envelope do. A search reaching
    // beyond the item's own element would return "Second" or "Not an efficacy" here.
    EXPECT_EQ(sub.Efficacies[0]->Desc, "") << "an item sees only its own element";
    EXPECT_EQ(sub.Efficacies[1]->DataType, "pre-clinical");
    EXPECT_EQ(sub.Efficacies[1]->Desc, "Second");
}

// ---------------------------------------------------------------- sub-records

struct SubCase {
    const char* name;
    QByteArray envelope;
    bool hasSubmission;
    // Looked at only when hasSubmission is true, because the tracking record belongs to the
    // submission record.
    bool hasTracking;
    // Compared only when hasTracking is true.
    QStringList tracking;
};

void PrintTo(const SubCase& c, std::ostream* os) { *os << c.name; }

class MapperSubRecord : public MapperTest, public ::testing::WithParamInterface<SubCase> { };

// A sub-record's key decides whether the record exists, but does not move the starting point: its
// own section is still evaluated from the envelope. This is the opposite of list items, which
// start at their own element.
TEST_P(MapperSubRecord, SelectedIsMappedFromTheSameElementElseFreed)
{
    const SubCase& c = GetParam();
    const xml::Node envelope = Load(c.envelope);
    // Because the starting point stays at the envelope, expressions in the nested sections repeat
    // the full path, such as "submission/@type" and "submission/tracking/number". Shortened to
    // "@type", the first would look for an attribute of the envelope.
    const QString map = WriteMap("map.ini",
                                 "[TEU30Envelope]\nCountry=@country\nSubmission=submission\n"
                                 "[TEU30Submission]\nSubType=submission/@type\nProcedureTracking=submission/tracking\n"
                                 "[TProcedureTracking]\nTrackNumbers=submission/tracking/number\n");
    TEU30Envelope env;
    ASSERT_TRUE(XPathIniObjectMapper(&env, map, envelope));
    EXPECT_EQ(env.Country, "de");
    // A new envelope already owns its sub-records, so a null pointer here means that the mapper
    // released the record when its key selected nothing.
    ASSERT_EQ(env.Submission != nullptr, c.hasSubmission);
    // Without a submission there is nothing further to compare, and the lines below would
    // dereference null.
    if (!env.Submission) return;
    EXPECT_EQ(env.Submission->SubType, "var-type1");
    ASSERT_EQ(env.Submission->ProcedureTracking != nullptr, c.hasTracking);
    if (env.Submission->ProcedureTracking) {
        EXPECT_EQ(env.Submission->ProcedureTracking->TrackNumbers, c.tracking);
    }
}

// The cases remove one level at a time: with both levels the numbers A-1 and A-2 are collected,
// without tracking the inner record goes, and without a submission the outer record goes together
// with everything it owns.
INSTANTIATE_TEST_SUITE_P(
    Envelopes, MapperSubRecord,
    ::testing::Values(
        SubCase{
            "with_tracking",
            R"(<envelope country="de"><submission type="var-type1"><tracking><number>A-1</number><number>A-2</number></tracking></submission></envelope>)",
            true, true, QStringList{"A-1", "A-2"}},
        SubCase{
            "without_tracking", R"(<envelope country="de"><submission type="var-type1"/></envelope>)", true, false, {}},
        SubCase{
            "without_submission", R"(<envelope country="de"><applicant>X</applicant></envelope>)", false, false, {}}));

// ---------------------------------------------------------------- missing map

TEST_F(MapperTest, MissingMapFileReturnsNullAndTouchesNothing)
{
    const xml::Node envelope = Load(R"(<envelope country="de"/>)");
    TEU30Envelope env;
    env.Country = "kept";
    env.Inns = QStringList{"inn"};
    // Remembers the address, so that the check below notices a sub-record that was released or
    // replaced as well as one that was emptied.
    TEU30Submission* submission = env.Submission.get();
    // No map has been written in this test, so even the folder is absent. The mapper must find
    // this out before it changes the first field.
    EXPECT_EQ(XPathIniObjectMapper(&env, MapDir() + "XPATH_NONE.ini", envelope), nullptr);
    EXPECT_EQ(env.Country, "kept");
    EXPECT_EQ(env.Inns, QStringList{"inn"});
    EXPECT_EQ(env.Submission.get(), submission);
    // A builder passes the same condition on: without its map it returns null and not an empty
    // envelope.
    EXPECT_EQ(CreateCHEnvelope(envelope, "1.0", MapDir()), nullptr);
}

// ---------------------------------------------------------------- builders and choosers

using Builder = std::unique_ptr<TRecord> (*)(const xml::Node&, const QString&, const QString&);

// Gives builders with different return types one common signature, so that they fit in one table.
// Pointers to functions returning unique_ptr<R> and unique_ptr<TRecord> do not convert into each
// other, but the returned value does. With the builder as a template argument, each instance is a
// plain function without state.
template <class R, std::unique_ptr<R> (*Fn)(const xml::Node&, const QString&, const QString&)>
std::unique_ptr<TRecord> Call(const xml::Node& n, const QString& v, const QString& d)
{
    return Fn(n, v, d);
}

struct BuilderCase {
    // Also becomes the test's name through the generator at the end of the suite, so it must be
    // unique and made of letters, digits and underscores.
    const char* name;
    Builder build;
    const char* version;
    // The one map file that exists during the case. A builder that looks for another name finds
    // nothing and returns null.
    const char* mapFile; // below the map folder
    const char* className; // expected class; "" when no envelope is expected
};

void PrintTo(const BuilderCase& c, std::ostream* os) { *os << c.name; }

class MapperBuilders : public MapperTest, public ::testing::WithParamInterface<BuilderCase> { };

// Writes one map under the case's file name, with a section for every class in question. The file
// therefore suits whichever class the builder picks, and the outcome depends only on the chosen
// class and file name.
TEST_P(MapperBuilders, ChooseClassAndMapFileByVersion)
{
    const BuilderCase& c = GetParam();
    const xml::Node envelope = Load(R"(<envelope marker="M"/>)");
    // Every envelope class the builders make reads its first text field from "marker".
    QByteArray ini;
    // Taking the first text field from each class's field table spares the test from naming
    // fields, and it keeps working when fields are added or reordered.
    for (const char* cls : {"TCHEnvelope", "TEU30Envelope", "TGC10Envelope", "TGC15Envelope", "TTH092Envelope",
                            "TTH10Envelope", "TUS33ApplicantInfo"}) {
        const TFieldTable* table = GetRecordFields(QString::fromLatin1(cls));
        ASSERT_TRUE(table) << cls;
        const auto text = std::find_if(table->begin(), table->end(),
                                       [](const TFieldDesc& f) { return f.Kind == TFieldKind::fkString; });
        ASSERT_NE(text, table->end()) << cls;
        ini += QByteArray("[") + cls + "]\n" + text->Name.toUtf8() + "=@marker\n";
    }
    // "." selects the starting element itself, so ApplicantInfo counts as present and is kept. Its
    // section is then read from the same element, where the marker attribute is.
    ini += "[TUS33Admin]\nApplicantInfo=.\n";
    WriteMap(QString::fromLatin1(c.mapFile), ini);
    // A folder a version could climb through.
    QDir().mkpath(MapDir() + "XPATH_EU_");
    // Pasted into a file name, the version "/../../XPATH_TH_1.0" gives
    // maps/XPATH_TH_/../../XPATH_TH_1.0.ini, which is the file the case puts beside the maps
    // folder. Where ".." is resolved through real folders, XPATH_TH_ must exist for that path to
    // lead anywhere; otherwise the null result would prove nothing about the version check.
    QDir().mkpath(MapDir() + "XPATH_TH_");

    const std::unique_ptr<TRecord> result = c.build(envelope, QString::fromLatin1(c.version), MapDir());
    // Cases without a class name expect no record at all, so there is nothing more to inspect.
    if (!*c.className) {
        EXPECT_EQ(result, nullptr);
        return;
    }
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->ClassName(), c.className);
    TRecord* mapped = result.get();
    // For this class the marker was mapped into the ApplicantInfo sub-record, so the check steps
    // down to it first.
    if (auto* admin = dynamic_cast<TUS33Admin*>(mapped)) {
        ASSERT_TRUE(admin->ApplicantInfo);
        mapped = admin->ApplicantInfo.get();
    }
    const TFieldTable& fields = mapped->Fields();
    // The same search as when the map was written, so it finds the same field. Reading "M" from it
    // proves that the map was applied and the record not just created.
    const auto text =
        std::find_if(fields.begin(), fields.end(), [](const TFieldDesc& f) { return f.Kind == TFieldKind::fkString; });
    ASSERT_NE(text, fields.end());
    EXPECT_EQ(*text->Text(*mapped), "M") << text->Name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Versions, MapperBuilders,
    ::testing::Values(
        BuilderCase{"ch_any_version", &Call<TCHEnvelope, &CreateCHEnvelope>, "9.9", "XPATH_CH.ini", "TCHEnvelope"},
        BuilderCase{"eu_3_0", &Call<TEU30Envelope, &CreateEU30Envelope>, "3.0", "XPATH_EU_3.0.ini", "TEU30Envelope"},
        BuilderCase{"eu_3_0_1", &Call<TEU30Envelope, &CreateEU30Envelope>, "3.0.1", "XPATH_EU_3.0.1.ini",
                    "TEU30Envelope"},
        BuilderCase{"eu_3_0_1_without_its_map", &Call<TEU30Envelope, &CreateEU30Envelope>, "3.0.1", "XPATH_EU_3.0.ini",
                    ""},
        // 3.0.2 to 3.0.4 share the element names of 3.0.1 and are read with its map.
        BuilderCase{"eu_3_0_2", &Call<TEU30Envelope, &CreateEU30Envelope>, "3.0.2", "XPATH_EU_3.0.1.ini",
                    "TEU30Envelope"},
        BuilderCase{"eu_3_0_3", &Call<TEU30Envelope, &CreateEU30Envelope>, "3.0.3", "XPATH_EU_3.0.1.ini",
                    "TEU30Envelope"},
        BuilderCase{"eu_3_0_4", &Call<TEU30Envelope, &CreateEU30Envelope>, "3.0.4", "XPATH_EU_3.0.1.ini",
                    "TEU30Envelope"},
        BuilderCase{"eu_3_0_4_reads_no_map_of_its_own_name", &Call<TEU30Envelope, &CreateEU30Envelope>, "3.0.4",
                    "XPATH_EU_3.0.4.ini", ""},
        BuilderCase{"eu_3_0_5", &Call<TEU30Envelope, &CreateEU30Envelope>, "3.0.5", "XPATH_EU_3.0.1.ini", ""},
        BuilderCase{"eu_3_1", &Call<TEU30Envelope, &CreateEU30Envelope>, "3.1", "XPATH_EU_3.1.ini", ""},
        BuilderCase{"gc_1_0", &Call<TGC10Envelope, &CreateGC10Envelope>, "1.0", "XPATH_GC.ini", "TGC10Envelope"},
        BuilderCase{"gc_1_1", &Call<TGC15Envelope, &CreateGC15Envelope>, "1.1", "XPATH_GC_1.1.ini", "TGC15Envelope"},
        BuilderCase{"gc_1_1_without_its_map", &Call<TGC15Envelope, &CreateGC15Envelope>, "1.1", "XPATH_GC.ini", ""},
        BuilderCase{"th_0_91", &Call<TTH092Envelope, &CreateTH092Envelope>, "0.91", "XPATH_TH_0.91.ini",
                    "TTH092Envelope"},
        BuilderCase{"th_0_92", &Call<TTH092Envelope, &CreateTH092Envelope>, "0.92", "XPATH_TH_0.92.ini",
                    "TTH092Envelope"},
        BuilderCase{"th_1_0", &Call<TTH10Envelope, &CreateTH10Envelope>, "1.0", "XPATH_TH_1.0.ini", "TTH10Envelope"},
        BuilderCase{"us_3_3", &Call<TUS33Admin, &CreateUS33Admin>, "3.3", "XPATH_US.ini", "TUS33Admin"},
        BuilderCase{"version_leading_out_of_the_folder", &Call<TEU30Envelope, &CreateEU30Envelope>,
                    "/../../XPATH_EU_3.0", "../XPATH_EU_3.0.ini", ""},
        BuilderCase{"th_version_leading_out_of_the_folder", &Call<TTH10Envelope, &CreateTH10Envelope>,
                    "/../../XPATH_TH_1.0", "../XPATH_TH_1.0.ini", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- whole envelopes

TEST_F(MapperTest, SwissEnvelopeWithGalenicFormsUnderAPrefixedRoot)
{
    // The prefixes ch and xlink are declared on the root, above the envelope handed to the
    // builder, and the map relies on both. The second galenic form lacks a galenic-name, to show
    // an absent sub-record inside a list item.
    const xml::Node envelope = Load(R"(<ch:ch-backbone xmlns:ch="urn:ch" xmlns:xlink="http://www.w3.org/1999/xlink">
  <ch-envelope>
    <envelope>
      <application><number>12345</number><number>67890</number></application>
      <applicant>Helvetia AG</applicant>
      <submission type="new"/><submission type="variation"/>
      <galenic-form xlink:href="a"><name>Tablet</name><swissmedic-number>001</swissmedic-number>
        <galenic-name lang="de">Tablette</galenic-name></galenic-form>
      <galenic-form xlink:href="b"><name>Syrup</name></galenic-form>
      <ch:sequence>0003</ch:sequence>
    </envelope>
  </ch-envelope>
</ch:ch-backbone>)",
                                    "ch-envelope/envelope");
    // One element feeds two fields: galenic-name fills the text list GalenicNames and, as a
    // sub-record, GalenicName. The section [TGalenicName] is evaluated from the galenic-form, so
    // it spells out "galenic-name/@lang", while the expressions of [TGalenicForm] start directly
    // at the list item.
    WriteMap("XPATH_CH.ini", R"([TCHEnvelope]
ApplicationNumbers=application/number
Applicant=applicant
SubmissionType=submission/@type
ECTDSequence=ch:sequence
GalenicForms=TGalenicForm(galenic-form)

[TGalenicForm]
Name=name
SwissmedicNumber=@xlink:href
GalenicNames=galenic-name
GalenicName=galenic-name

[TGalenicName]
Language=galenic-name/@lang
Name=galenic-name
)");
    // The version is left empty here; the Swiss builder reads the same map file as it does for
    // "9.9".
    const std::unique_ptr<TCHEnvelope> env = CreateCHEnvelope(envelope, QString(), MapDir());
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->ApplicationNumbers, (QStringList{"12345", "67890"}));
    EXPECT_EQ(env->Applicant, "Helvetia AG");
    // SubmissionType is a list in this class, so the attributes of both submission elements are
    // collected, not just the first.
    EXPECT_EQ(env->SubmissionType, (QStringList{"new", "variation"}));
    EXPECT_EQ(env->ECTDSequence, "0003");
    ASSERT_EQ(env->GalenicForms.size(), 2u);
    const TGalenicForm& tablet = *env->GalenicForms[0];
    EXPECT_EQ(tablet.Name, "Tablet");
    EXPECT_EQ(tablet.SwissmedicNumber, "a") << "prefixed attributes of a list item keep their namespace";
    EXPECT_EQ(tablet.GalenicNames, QStringList{"Tablette"});
    ASSERT_TRUE(tablet.GalenicName);
    EXPECT_EQ(tablet.GalenicName->Language, "de");
    EXPECT_EQ(tablet.GalenicName->Name, "Tablette");
    const TGalenicForm& syrup = *env->GalenicForms[1];
    EXPECT_EQ(syrup.Name, "Syrup");
    EXPECT_EQ(syrup.GalenicName, nullptr);
}

TEST_F(MapperTest, USAdministrativeBlockWithApplicationSet)
{
    // Two applications with different content show that list items do not share values: the second
    // has neither a cross reference nor a form. The nested application-number in the first could
    // be confused with the application's own number.
    const xml::Node admin = Load(
        R"(<fda-regional:fda-regional xmlns:fda-regional="http://www.ich.org/fda" xmlns:xlink="http://www.w3c.org/1999/xlink">
  <admin>
    <applicant-info>
      <id>123456789</id><company-name>Acme Inc</company-name><submission-description>Original</submission-description>
      <applicant-contacts>
        <applicant-contact>
          <applicant-contact-name applicant-contact-type-code="fdaact1">Jane Roe</applicant-contact-name>
          <telephones><telephone telephone-number-type="fdatnt1">555-0100</telephone><telephone telephone-number-type="fdatnt2">555-0101</telephone></telephones>
          <emails><email>jane@example.com</email></emails>
        </applicant-contact>
      </applicant-contacts>
    </applicant-info>
    <application-set>
      <application application-containing-files="true">
        <application-information application-type="nda"><application-number>111111</application-number>
          <cross-reference-application-number application-type="ind"><application-number>9999</application-number></cross-reference-application-number>
        </application-information>
        <submission-information>
          <submission-id submission-type="fdast1">111</submission-id>
          <sequence-number>0001</sequence-number>
          <form form-type="fdaft1"><leaf ID="L1" operation="new" xlink:href="m1/us/form.pdf"><title>Form</title></leaf></form>
        </submission-information>
      </application>
      <application application-containing-files="false">
        <application-information application-type="bla"><application-number>222222</application-number></application-information>
        <submission-information><submission-id submission-type="fdast2">222</submission-id><sequence-number>0007</sequence-number></submission-information>
      </application>
    </application-set>
  </admin>
</fda-regional:fda-regional>)",
        "admin");
    // The starting point changes only at list items. Under one application the sub-records for
    // submission and form all start at the application element, hence
    // "submission-information/form/@form-type". A telephone is a list item, so "." is its own
    // text. Title of a leaf is a sub-record, so [TUS33Title] again names the title element as seen
    // from the leaf.
    WriteMap("XPATH_US.ini", R"([TUS33Admin]
ApplicantInfo=applicant-info
ApplicationSet=TUS33Application(application-set/application)
[TUS33ApplicantInfo]
ID=applicant-info/id
CompanyName=applicant-info/company-name
SubmissionDesc=applicant-info/submission-description
US33ApplicantContacts=TUS33ApplicantContact(applicant-info/applicant-contacts/applicant-contact)
[TUS33ApplicantContact]
AppContactName=applicant-contact-name
Telephones=TTelephone(telephones/telephone)
Emails=emails/email
[TAppContactName]
ContactType=applicant-contact-name/@applicant-contact-type-code
ContactName=applicant-contact-name
[TTelephone]
TelephoneNumberType=@telephone-number-type
TelephoneNumber=.
[TUS33Application]
ContainingFiles=@application-containing-files
ApplicationInfo=application-information
SubmissionInfo=submission-information
[TUS33ApplicationInfo]
AppType=application-information/@application-type
AppNumber=application-information/application-number
CrossRefApps=TUS33CrossRefApps(application-information/cross-reference-application-number)
[TUS33CrossRefApps]
AppType=@application-type
AppNumber=application-number
[TUS33SubmissionInfo]
SubmissionID=submission-information/submission-id
SubmissionType=submission-information/submission-id/@submission-type
SequenceNumber=submission-information/sequence-number
US33Form=submission-information/form
[TUS33Form]
FormType=submission-information/form/@form-type
LeafList=TUS33Leaf(submission-information/form/leaf)
[TUS33Leaf]
ID=@ID
Operation=@operation
XlinkHref=@xlink:href
Title=title
LinkText=link-text
[TUS33Title]
Title=title
)");
    const std::unique_ptr<TUS33Admin> us = CreateUS33Admin(admin, "3.3", MapDir());
    ASSERT_NE(us, nullptr);
    ASSERT_TRUE(us->ApplicantInfo);
    EXPECT_EQ(us->ApplicantInfo->ID, "123456789");
    EXPECT_EQ(us->ApplicantInfo->CompanyName, "Acme Inc");
    EXPECT_EQ(us->ApplicantInfo->SubmissionDesc, "Original");
    ASSERT_EQ(us->ApplicantInfo->US33ApplicantContacts.size(), 1u);
    const TUS33ApplicantContact& contact = *us->ApplicantInfo->US33ApplicantContacts[0];
    ASSERT_TRUE(contact.AppContactName);
    EXPECT_EQ(contact.AppContactName->ContactType, "fdaact1");
    EXPECT_EQ(contact.AppContactName->ContactName, "Jane Roe");
    ASSERT_EQ(contact.Telephones.size(), 2u);
    EXPECT_EQ(contact.Telephones[1]->TelephoneNumberType, "fdatnt2");
    // Taken from the second telephone, which shows that "." is evaluated per item; from a shared
    // starting point both entries would hold the same text.
    EXPECT_EQ(contact.Telephones[1]->TelephoneNumber, "555-0101");
    EXPECT_EQ(contact.Emails, QStringList{"jane@example.com"});

    ASSERT_EQ(us->ApplicationSet.size(), 2u);
    const TUS33Application& first = *us->ApplicationSet[0];
    EXPECT_EQ(first.ContainingFiles, "true");
    EXPECT_EQ(first.ApplicationInfo->AppType, "nda");
    EXPECT_EQ(first.ApplicationInfo->AppNumber, "111111");
    ASSERT_EQ(first.ApplicationInfo->CrossRefApps.size(), 1u);
    // The cross reference yields its own 9999 and not the 111111 of the application around it,
    // since the item starts at its own element.
    EXPECT_EQ(first.ApplicationInfo->CrossRefApps[0]->AppNumber, "9999");
    EXPECT_EQ(first.SubmissionInfo->SubmissionType, "fdast1");
    EXPECT_EQ(first.SubmissionInfo->SequenceNumber, "0001");
    ASSERT_TRUE(first.SubmissionInfo->US33Form);
    EXPECT_EQ(first.SubmissionInfo->US33Form->FormType, "fdaft1");
    ASSERT_EQ(first.SubmissionInfo->US33Form->LeafList.size(), 1u);
    const TUS33Leaf& leaf = *first.SubmissionInfo->US33Form->LeafList[0];
    EXPECT_EQ(leaf.ID, "L1");
    EXPECT_EQ(leaf.XlinkHref, "m1/us/form.pdf");
    ASSERT_TRUE(leaf.Title);
    EXPECT_EQ(leaf.Title->Title, "Form");
    // The leaf has no link-text element, so the sub-record is released, whereas Title beside it is
    // kept and filled.
    EXPECT_EQ(leaf.LinkText, nullptr);

    const TUS33Application& second = *us->ApplicationSet[1];
    EXPECT_EQ(second.ApplicationInfo->AppNumber, "222222");
    // An empty list and a null form: nothing of the first application carries over into the
    // second.
    EXPECT_TRUE(second.ApplicationInfo->CrossRefApps.empty());
    EXPECT_EQ(second.SubmissionInfo->SequenceNumber, "0007");
    EXPECT_EQ(second.SubmissionInfo->US33Form, nullptr);
}

// ---------------------------------------------------------------- shipped maps

namespace {

// Creates a mappable envelope by class name. CreateRecordByClassName cannot do this, since it
// makes only the classes of list items, so the fixtures need a table of their own.
std::unique_ptr<TRecord> NewEnvelope(const QString& cls)
{
    // Built once, at the first call. The declared return type of std::function turns each concrete
    // unique_ptr into one to TRecord. A new envelope class needs an entry here before an
    // expectation file can name it.
    static const std::vector<std::pair<QString, std::function<std::unique_ptr<TRecord>()>>> classes = {
        {"TCHEnvelope", [] { return std::make_unique<TCHEnvelope>(); }},
        {"TEU30Envelope", [] { return std::make_unique<TEU30Envelope>(); }},
        {"TGC10Envelope", [] { return std::make_unique<TGC10Envelope>(); }},
        {"TGC15Envelope", [] { return std::make_unique<TGC15Envelope>(); }},
        {"TTH092Envelope", [] { return std::make_unique<TTH092Envelope>(); }},
        {"TTH10Envelope", [] { return std::make_unique<TTH10Envelope>(); }},
        {"TZA10Envelope", [] { return std::make_unique<TZA10Envelope>(); }},
        {"TZA21Envelope", [] { return std::make_unique<TZA21Envelope>(); }},
        {"TAU30Envelope", [] { return std::make_unique<TAU30Envelope>(); }},
        {"TUS33Admin", [] { return std::make_unique<TUS33Admin>(); }},
    };
    for (const auto& c : classes)
        if (c.first == cls) return c.second();
    // The caller asserts on null and reports the class name, so an unlisted class fails visibly.
    return nullptr;
}

// Every field of `record` as "Path = value" lines, lists with their counts, through the field
// tables alone.
void DescribeRecord(TRecord& record, const QString& path, QStringList& out)
{
    // Paths grow with the depth, for example "TCHEnvelope.GalenicForms[0].Name = Tablet".
    // Everything is reached through the accessors of the field table, so a wrong accessor shows up
    // as a wrong line.
    for (const TFieldDesc& f : record.Fields()) {
        const QString name = path + QLatin1Char('.') + f.Name;
        switch (f.Kind) {
        case TFieldKind::fkString:
            out << name + " = " + *f.Text(record);
            break;
        case TFieldKind::fkStringList: {
            const QStringList& list = *f.Texts(record);
            // Written for empty lists too, so that an expectation file can state that a list has
            // no entries.
            out << name + ".Count = " + QString::number(list.size());
            // The index is filled in before the entry is appended, so a "%1" inside the entry's
            // own text stays as it is.
            for (int i = 0; i < list.size(); ++i) out << name + QString("[%1] = ").arg(i) + list[i];
            break;
        }
        case TFieldKind::fkObject:
            // A released sub-record produces no line. Its absence shows only through the lines
            // that are then missing or no longer expected.
            if (TRecord* sub = f.Object(record)) DescribeRecord(*sub, name, out);
            break;
        case TFieldKind::fkObjectList:
            out << name + ".Count = " + QString::number(f.Count(record));
            for (int i = 0; i < f.Count(record); ++i)
                if (TRecord* item = f.Item(record, i)) DescribeRecord(*item, name + QString("[%1]").arg(i), out);
            break;
        }
    }
}

} // namespace

// The maps of the system folder against the regional fixtures and their expectation files
// (tests/data/xpath/README.md describes the format).
TEST(ShippedMaps, FillEveryFieldOfTheFixtures)
{
    // A fixture consists of three files with the same base name: the .expected and .xml files here
    // and the .ini map in the system folder.
    const QString data = testsupport::SourceDir() + "/tests/data/xpath/";
    const QString maps = testsupport::SourceDir() + "/system/XPath/";
    const QStringList expectations = QDir(data).entryList({"*.expected"}, QDir::Files, QDir::Name);
    // Without this check a wrong folder would give an empty loop and a passing test.
    ASSERT_FALSE(expectations.isEmpty());
    for (const QString& name : expectations) {
        const QString base = name.chopped(int(strlen(".expected")));
        SCOPED_TRACE(base.toStdString());
        xml::Document doc;
        ASSERT_TRUE(doc.load(data + base + ".xml"));
        // Blocks: the element handed to the mapper and the lines expected of its record.
        std::vector<std::pair<QString, QStringList>> blocks;
        for (const QString& line : QString::fromUtf8(testsupport::ReadFile(data + name)).split('\n')) {
            // Files with CRLF line ends leave a "\r" on each line after the split. It would spoil
            // the test for the closing bracket and each comparison.
            const QString l = QString(line).remove('\r');
            if (l.isEmpty() || l.startsWith('#')) continue;
            // A header such as "[a/b[@c]]" loses only its outermost brackets and becomes
            // "a/b[@c]", so predicates are allowed. Lines ahead of the first header belong to no
            // block and are dropped.
            if (l.startsWith('[') && l.endsWith(']'))
                blocks.push_back({l.mid(1, l.size() - 2), {}});
            else if (!blocks.empty())
                blocks.back().second << l;
        }
        ASSERT_FALSE(blocks.empty());
        for (const auto& [xpath, expected] : blocks) {
            SCOPED_TRACE(xpath.toStdString());
            ASSERT_FALSE(expected.isEmpty());
            const xml::Node element = doc.documentElement().selectSingleNode(xpath);
            ASSERT_FALSE(element.isNull());
            // The text before the first dot names the class: "TCHEnvelope.Applicant = X" gives
            // "TCHEnvelope". The first line of each block must therefore start with the envelope's
            // class.
            const QString cls = expected.first().section('.', 0, 0);
            std::unique_ptr<TRecord> record = NewEnvelope(cls);
            ASSERT_NE(record, nullptr) << cls.toStdString();
            // Each block gets a new record, because lists are appended to and would otherwise keep
            // entries of the block before.
            ASSERT_EQ(XPathIniObjectMapper(record.get(), maps + base + ".ini", element), record.get());
            QStringList actual;
            DescribeRecord(*record, cls, actual);
            // Compared as sets, so the order of lines in the expectation file is free. Nothing is
            // lost by this, since paths with their list indexes make the lines distinct.
            const QSet<QString> want(expected.begin(), expected.end());
            const QSet<QString> got(actual.begin(), actual.end());
            // Reports each difference in both directions without stopping, so one run shows all
            // lines to correct.
            for (const QString& missing : want - got) ADD_FAILURE() << "missing: " << missing.toStdString();
            for (const QString& extra : got - want) ADD_FAILURE() << "unexpected: " << extra.toStdString();
        }
    }
}

// ---------------------------------------------------------------- field tables

TEST(RecordFields, ItemClassesAreExactlyThoseTheMappedEnvelopesList)
{
    // Walk every class reachable from the mapped envelopes; each needs a field table with
    // usable accessors, and the item classes of their lists must be the factory's classes.
    const QStringList roots = {"TCHEnvelope",   "TEU30Envelope", "TGC10Envelope",  "TGC15Envelope", "TZA10Envelope",
                               "TZA21Envelope", "TAU30Envelope", "TTH092Envelope", "TTH10Envelope", "TUS33Admin"};
    // Each class is walked once. This also ends the recursion should a class contain itself,
    // directly or through others.
    QSet<QString> seen;
    // Gathered over all roots and compared with the factory's list only after the last walk.
    QSet<QString> listItems;
    // A std::function, because the lambda has to call itself. An ASSERT in it leaves only the
    // current call, so the walk of the remaining classes continues after a failure.
    std::function<void(TRecord&)> walk = [&](TRecord& obj) {
        const QString cls = obj.ClassName();
        if (seen.contains(cls)) return;
        seen.insert(cls);
        const TFieldTable* table = GetRecordFields(cls);
        ASSERT_NE(table, nullptr) << cls.toStdString();
        ASSERT_FALSE(table->empty()) << cls.toStdString();
        QSet<QString> names;
        for (const TFieldDesc& f : *table) {
            // A map addresses a field by its name alone, so two fields of the same name in one
            // class could not be told apart.
            EXPECT_FALSE(names.contains(f.Name)) << cls.toStdString() << "." << f.Name.toStdString();
            names.insert(f.Name);
            switch (f.Kind) {
            case TFieldKind::fkString:
                ASSERT_NE(f.Text(obj), nullptr);
                break;
            case TFieldKind::fkStringList:
                ASSERT_NE(f.Texts(obj), nullptr);
                break;
            case TFieldKind::fkObject: {
                // Sub-records must exist in a new owner: the mapper tests read a null pointer as
                // "released", which would mean nothing if it could also be the initial state.
                ASSERT_NE(f.Object(obj), nullptr) << "created with its owner: " << f.Name.toStdString();
                EXPECT_EQ(f.Object(obj)->ClassName(), f.ItemClass);
                walk(*f.Object(obj));
                break;
            }
            case TFieldKind::fkObjectList: {
                EXPECT_EQ(f.Count(obj), 0);
                // A list whose table entry names no item class is checked only for being empty at
                // the start; there is no class to create or to walk.
                if (f.ItemClass.isEmpty()) break;
                listItems.insert(f.ItemClass);
                // Made through the factory by name, so that the class name in the field table, the
                // factory and the record's own ClassName() are checked against each other.
                std::unique_ptr<TRecord> item = CreateRecordByClassName(f.ItemClass);
                ASSERT_NE(item, nullptr) << f.ItemClass.toStdString();
                EXPECT_EQ(item->ClassName(), f.ItemClass);
                walk(*item);
                break;
            }
            }
        }
    };
    for (const QString& root : roots) {
        std::unique_ptr<TRecord> obj;
        if (root == "TCHEnvelope")
            obj = std::make_unique<TCHEnvelope>();
        else if (root == "TEU30Envelope")
            obj = std::make_unique<TEU30Envelope>();
        else if (root == "TGC10Envelope")
            obj = std::make_unique<TGC10Envelope>();
        else if (root == "TGC15Envelope")
            obj = std::make_unique<TGC15Envelope>();
        else if (root == "TZA10Envelope")
            obj = std::make_unique<TZA10Envelope>();
        else if (root == "TZA21Envelope")
            obj = std::make_unique<TZA21Envelope>();
        else if (root == "TAU30Envelope")
            obj = std::make_unique<TAU30Envelope>();
        else if (root == "TTH092Envelope")
            obj = std::make_unique<TTH092Envelope>();
        else if (root == "TTH10Envelope")
            obj = std::make_unique<TTH10Envelope>();
        else
            obj = std::make_unique<TUS33Admin>();
        // The last branch above takes any name left over. This check makes a root added to the
        // list without its own branch fail, where TUS33Admin would otherwise be walked in its
        // place.
        ASSERT_EQ(obj->ClassName(), root);
        walk(*obj);
    }
    const QStringList factory = RecordItemClassNames();
    // Equality works both ways: it fails for a list item class the factory does not know, and also
    // for a factory class that no envelope lists any more.
    EXPECT_EQ(listItems, QSet<QString>(factory.begin(), factory.end()));
    EXPECT_EQ(CreateRecordByClassName("TCHEnvelope"), nullptr) << "only list item classes are made by name";
}

// Derived tables must begin with the fields of the base table, in the same order and at the same
// positions, followed by at least one field of their own.
TEST(RecordFields, InheritedFieldsComeFirst)
{
    const TFieldTable* base = GetRecordFields("TTHEnvelope");
    ASSERT_NE(base, nullptr);
    for (const char* derived : {"TTH092Envelope", "TTH10Envelope"}) {
        const TFieldTable* table = GetRecordFields(derived);
        ASSERT_NE(table, nullptr);
        ASSERT_GT(table->size(), base->size());
        for (size_t i = 0; i < base->size(); ++i) EXPECT_EQ((*table)[i].Name, (*base)[i].Name) << derived;
    }
    // The base fields reached through a derived table write into the derived object.
    TTH10Envelope env;
    *FindRecordField(env.Fields(), "ESubmissionID")->Text(env) = "TH-1";
    *FindRecordField(env.Fields(), "Email")->Text(env) = "a@b";
    // Read through the plain members, to show that accessors taken from the table point into this
    // very object.
    EXPECT_EQ(env.ESubmissionID, "TH-1");
    EXPECT_EQ(env.Email, "a@b");
}

// ---------------------------------------------------------------- Taiwanese administrative element

TEST(TWSubmission, FromXMLReadsAdministrativeElement)
{
    // Repeats date, prod-name and submission, to show which fields take the last value and which
    // collect them all.
    xml::Document doc;
    ASSERT_TRUE(doc.loadFromBytes(R"(<doh:doh xmlns:doh="urn:doh"><admin>
  <applicant-info><company-name>Formosa Co</company-name>
    <date-of-submission><date format="yyyymmdd">20240101</date><date format="yyyymmdd">20240202</date></date-of-submission></applicant-info>
  <product-description><application-number>TW-1</application-number>
    <prod-name type="proprietary">Brand</prod-name><prod-name>Generic</prod-name></product-description>
  <application-information application-type="nda">
    <submission submission-type="original" supplement-type="s1" other-type="o1">
      <sequence-number>0000</sequence-number><related-sequence-number>0001</related-sequence-number></submission>
    <submission submission-type="amendment">
      <sequence-number>0002</sequence-number><related-sequence-number>0003</related-sequence-number></submission>
  </application-information>
</admin></doh:doh>)"));
    TTWSubmission tw;
    tw.FromXML(doc.documentElement().firstChildElement());
    EXPECT_EQ(tw.CompanyName, "Formosa Co");
    // With two date elements the later one wins, so 20240101 is overwritten.
    EXPECT_EQ(tw.SubmDate, "20240202");
    EXPECT_EQ(tw.ApplicationNum, "TW-1");
    ASSERT_EQ(tw.ProductNameList.size(), 2u);
    EXPECT_EQ(tw.ProductNameList[0]->ProdName, "Brand");
    EXPECT_EQ(tw.ProductNameList[0]->ProdType, "proprietary");
    EXPECT_EQ(tw.ProductNameList[1]->ProdName, "Generic");
    EXPECT_EQ(tw.ProductNameList[1]->ProdType, "");
    EXPECT_EQ(tw.ApplicationType, "nda");
    // Single fields follow the last submission element, here the amendment. Its absent attributes
    // clear what the first one had set: supplement-type goes from "s1" to "".
    EXPECT_EQ(tw.SubmType, "amendment");
    EXPECT_EQ(tw.SupplementType, "") << "a missing attribute empties its field";
    EXPECT_EQ(tw.OtherType, "");
    EXPECT_EQ(tw.SequenceNum, "0002");
    // In contrast to SequenceNum, which ends as "0002", the related numbers of both submissions
    // are kept in document order.
    EXPECT_EQ(tw.RelatedSeqNumList, (QStringList{"0001", "0003"}));
}

// An absent element leaves its field alone, unlike an absent attribute on an element that is
// there. Reading into a used record thus mixes old and new values, and a caller wanting a clean
// result has to start with a new one.
TEST(TWSubmission, MissingElementsLeaveFieldsAndRecordIsNotEmptiedFirst)
{
    xml::Document doc;
    ASSERT_TRUE(doc.loadFromBytes(R"(<admin><applicant-info><company-name>New Co</company-name></applicant-info>
  <product-description><prod-name type="code">X-1</prod-name></product-description></admin>)"));
    TTWSubmission tw;
    tw.SequenceNum = "0005";
    tw.RelatedSeqNumList = QStringList{"0004"};
    // An empty product put in beforehand shows that FromXML appends: the product read from the
    // document lands at index 1.
    tw.ProductNameList.push_back(std::make_unique<TProductName>());
    tw.FromXML(doc.documentElement());
    EXPECT_EQ(tw.CompanyName, "New Co");
    EXPECT_EQ(tw.SequenceNum, "0005");
    EXPECT_EQ(tw.RelatedSeqNumList, QStringList{"0004"});
    // Empty because nothing has set it: the document has no application-information element and
    // the test gave the field no value.
    EXPECT_EQ(tw.ApplicationType, "");
    EXPECT_EQ(tw.SubmType, "");
    ASSERT_EQ(tw.ProductNameList.size(), 2u);
    EXPECT_EQ(tw.ProductNameList[1]->ProdType, "code");
}
