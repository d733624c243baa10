// Display texts of model values: submission types of each region, sequence and leaf captions,
// dates, document icons and the section-filter settings file.

#include "support/TestParse.h"
#include "foundation/LangModule.h"
#include "parsing/Envelopes.h"
#include "parsing/ParseModule.h"
#include "parsing/USAdmin.h"
#include "support/TestSupport.h"
#include "parsing/DisplayFormatting.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::ScopedEnv;

namespace {

// A parser object over the shipped settings, with the regions whose shipped code lists are empty
// given a few codes, and an application of the given region and module 1 version.
class DisplayTest : public ::testing::Test {
protected:
    // Members are built from top to bottom, so the folder variable is already set when p is
    // constructed and stays set until p is destroyed. Swapping the two lines would let the parser
    // start with whatever folder the environment names.
    ScopedEnv app{"CORVANE_APP_DIR", testsupport::SourceDir()};
    TestParse p;

    void SetUp() override
    {
        // Codes and display texts are kept in two separate lists with only their order to link
        // them, so a code and its text have to be added together.
        TSettings& s = *p.UserSettings;
        s.ZASubmTypes.add("za-new");
        s.ZASubmTypesDisp.add("New Application");
        s.GCSubmTypes.add("gcc-variation");
        s.GCSubmTypesDisp.add("Variation");
        s.CHSubmTypes.add("ch-extension");
        s.CHSubmTypesDisp.add("Extension");
        s.TWSubmTypes.add("tw-nda");
        s.TWSubmTpesDisp.add("New Drug Application");
    }
    // One test puts the address of a local TSubmissionInfo in this list, and that object is gone
    // once the test body returns. Emptying the list here drops the address before p is destroyed.
    void TearDown() override { p.ApplicationInfo->ClearSubmissionList(); }
    // Sets region and version only and loads no list of types. A test that wants the application's
    // own list calls LoadAllSubmissionTypes afterwards, since the folder read depends on both
    // values.
    void application(const char* region, const char* version)
    {
        p.ApplicationInfo->Region = region;
        p.ApplicationInfo->RegionDtdVersion = version;
    }
};

struct TypeCase {
    const char* region;
    const char* version; // module 1 version of the application
    const char* code;
    const char* expected;
};
// GoogleTest finds this by argument lookup and prints it for a failing row. Without it the
// parameter would appear as raw bytes.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.region << " " << c.version << " " << c.code; }

class SubmissionTypeDisplay : public DisplayTest, public ::testing::WithParamInterface<TypeCase> { };

} // namespace

TEST_P(SubmissionTypeDisplay, ByRegion)
{
    const TypeCase& c = GetParam();
    application(c.region, c.version);
    // The version reaches the lookup only through the document, so application() must run first:
    // fdast2 reads "Efficacy Supplement" under us 3.3 but "Fdast2" under us 2.01.
    EXPECT_EQ(getFormatedSubmissionType(p.Document(), QString::fromUtf8(c.code), QString::fromLatin1(c.region)),
              QString::fromUtf8(c.expected));
}

// Unknown codes end in one of two ways. For eu, ca, us 3.3, jp, za, gc, ch and tw the code comes
// back unchanged; for us 2.01, th, au and the unknown region xx it is split at its hyphens and
// capitalised.
INSTANTIATE_TEST_SUITE_P(
    Table, SubmissionTypeDisplay,
    ::testing::Values(
        TypeCase{"eu", "3.0.1", "var-type1a", "Variation Type IA"},
        TypeCase{"eu", "3.0.1", "initial-maa", "Initial Marketing Authorisation Application"},
        TypeCase{"eu", "3.0.1", "no-such-type", "no-such-type"}, TypeCase{"ca", "2.2", "NDS", "New Drug Submission"},
        TypeCase{"ca", "2.2", "XYZ", "XYZ"}, TypeCase{"us", "3.3", "fdast2", "Efficacy Supplement"},
        TypeCase{"us", "3.3", "fdast99", "fdast99"},
        TypeCase{"us", "2.01", "labeling-supplement", "Labeling Supplement"},
        TypeCase{"us", "2.01", "fdast2", "Fdast2"}, TypeCase{"jp", "1.0", "new-drug", "new-drug"},
        TypeCase{"za", "2.1", "za-new", "New Application"}, TypeCase{"za", "2.1", "za-other", "za-other"},
        TypeCase{"gc", "1.5", "gcc-variation", "Variation"}, TypeCase{"gc", "1.5", "gcc-other", "gcc-other"},
        TypeCase{"ch", "1.4", "ch-extension", "Extension"}, TypeCase{"ch", "1.4", "ch-other", "ch-other"},
        TypeCase{"tw", "1.0", "tw-nda", "New Drug Application"}, TypeCase{"tw", "1.0", "tw-other", "tw-other"},
        TypeCase{"th", "1.0", "new-chemical-entity", "New Chemical Entity"},
        TypeCase{"au", "3.1", "extension-of-indications", "Extension Of Indications"},
        TypeCase{"xx", "1.0", "supplement--labeling", "Supplement Labeling"}));

TEST(SubmissionTypeWords, SeparatorsAndCapitals)
{
    // Without a document there is no list to consult, only the splitting into words. Empty parts
    // are dropped, so a lone hyphen gives an empty text, and only the first letter of a part
    // changes: mixedCase becomes MixedCase.
    const std::pair<const char*, const char*> cases[] = {
        {"labeling-supplement", "Labeling Supplement"},
        {"supplement--labeling", "Supplement Labeling"},
        {"-", ""},
        {"", ""},
        {"annual", "Annual"},
        {"-leading-and-trailing-", "Leading And Trailing"},
        {"mixedCase-x", "MixedCase X"},
    };
    for (const auto& [code, words] : cases) EXPECT_EQ(getFormatedSubmissionType(QString(code)), QString(words)) << code;
}

TEST_F(DisplayTest, ApplicationTypeListComesFirstAndCommaCodesMatchEachPart)
{
    QTemporaryDir sys;
    // The path carries region and version below the program folder, which is how the loader finds
    // the list that belongs to eu 3.0.1.
    testsupport::WriteFile(sys.filePath("system/SubmissionType/eu/3.0.1/sequence-type.xml"),
                           R"(<types><type code="a, b">Both</type><type code="var-type1a">Own Variation</type>
                              <type code="blank"> </type></types>)");
    {
        // The other program folder applies only inside this block. The lookups below run with the
        // shipped folder again, so the entries of this small file can come only from the list
        // already loaded.
        ScopedEnv other("CORVANE_APP_DIR", sys.path());
        application("eu", "3.0.1");
        p.ApplicationInfo->LoadAllSubmissionTypes();
    }
    // The entry with code "a, b" counts once; its two codes are told apart at lookup, not when the
    // file is loaded.
    ASSERT_EQ(p.ApplicationInfo->GetAllSubmissionTypes().size(), 3u);
    EXPECT_EQ(getFormatedSubmissionType(p.Document(), "b", "eu"), "Both");
    // The application's list is asked before the region argument matters, so even the unknown
    // region zz finds the entry.
    EXPECT_EQ(getFormatedSubmissionType(p.Document(), "a", "zz"), "Both");
    EXPECT_EQ(getFormatedSubmissionType(p.Document(), "var-type1a", "eu"), "Own Variation");
    EXPECT_EQ(getFormatedSubmissionType(p.Document(), "c", "eu"), "c")
        << "not in the application's list: the region's lookup";
    EXPECT_EQ(getFormatedSubmissionType(p.Document(), "blank", "xx"), "Blank")
        << "a blank display falls through to the region";
    EXPECT_EQ(getFormatedSubmissionType(p.Document(), "a, b", "xx"), "A, b")
        << "the whole text is not one of the parts";
}

TEST(SubmissionDate, Forms)
{
    // The short form is turned round and gets the century 20 whatever the year, so 01-jan-99
    // becomes 2099-01-01. Month names match in any case and an unknown one stays as it is. A text
    // without hyphens is cut into year, month and day, so "2012" keeps both hyphens with nothing
    // after them.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"14-May-12", "2012-05-14"},
        {"20120514", "2012-05-14"},
        {"2012-05-14", "2012-05-14"},
        {"14-Xyz-12", "2012-Xyz-14"},
        {"01-jan-99", "2099-01-01"},
        {"2012", "2012--"},
        {"31-DEC-05", "2005-12-31"},
        {"1-May-2012", "1-May-2012"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(getFormattedSubmissionDate(in), QString(out)) << in;
}

TEST(DocumentIcons, TreesAndReviewLists)
{
    // Endings match in any case, and one closing brace after the ending is tolerated while two are
    // not. 12 is the picture for what is not recognised, including an empty url.
    const std::pair<const char*, int> trees[] = {
        {"0000/m1/us/cover.pdf", 2},
        {"x/.PDF}", 2},
        {"a.doc", 3},
        {"a.docx", 3},
        {"a.rtf", 3},
        {"index.xml", 4},
        {"data.xpt", 5},
        {"prog.sas", 5},
        {"a.zip", 11},
        {"a.rar", 11},
        {"a.txt", 15},
        {"a.htm", 22},
        {"a.HTML", 22},
        {"a.xls", 23},
        {"a.xlsx", 23},
        {"a.jpg", 24},
        {"a.jpeg", 24},
        {"a.gif", 25},
        {"a.png", 26},
        {"a.tar", 12},
        {"", 12},
        {"a.pdf}}", 12},
    };
    for (const auto& [url, icon] : trees) EXPECT_EQ(GetImageIndex(url), icon) << url;
    // The review lists number their pictures differently, so an index must not be carried from one
    // function to the other: 12 is xml here but the fallback above. Here rtf shares the picture of
    // txt instead of doc, and the fallback is 21.
    const std::pair<const char*, int> notes[] = {
        {"a.pdf", 10}, {"a.PDF", 10}, {"a.docx", 11}, {"a.xml", 12},  {"a.xpt", 13}, {"a.zip", 14},
        {"a.txt", 15}, {"a.rtf", 15}, {"a.htm", 16},  {"a.html", 16}, {"a.xls", 17}, {"a.jpg", 18},
        {"jpeg", 18},  {"a.gif", 19}, {"a.png", 20},  {"a.tar", 21},  {"", 21},
    };
    for (const auto& [url, icon] : notes) EXPECT_EQ(GetImageIndexForNotes(url), icon) << url;
}

TEST_F(DisplayTest, SequenceCaptionsByRegion)
{
    TSubmissionInfo us;
    us.Region = "us";
    us.M1DTDVersion = "2.01";
    us.SequenceNumber = "0003";
    us.SubmissionType = "labeling-supplement";
    us.SubmissionDate = "20120514";
    application("us", "2.01");
    // The submission has a date, but with a type present the caption leaves it out.
    EXPECT_EQ(GetFormatSubmissionCaption(p.Document(), &us), "0003 <Labeling Supplement>");

    TSubmissionInfo us33;
    us33.Region = "us";
    us33.M1DTDVersion = "3.3";
    us33.SequenceNumber = "0007";
    TUSAdmin admin;
    // In version 3.3 the types come from the applications of the admin record, joined in the order
    // of the set. The submission's own SubmissionType stays empty here, so it cannot be the
    // source.
    for (const char* code : {"fdast2", "fdast1"}) {
        auto a = std::make_unique<TUS33Application>();
        a->SubmissionInfo->SubmissionType = code;
        admin.US33Admin->ApplicationSet.push_back(std::move(a));
    }
    us33.USAdmin = &admin;
    application("us", "3.3");
    EXPECT_EQ(GetFormatSubmissionCaption(p.Document(), &us33), "0007 <Efficacy Supplement, Original Application>");

    TSubmissionInfo ca;
    ca.Region = "ca";
    ca.SequenceNumber = "0001";
    ca.SubmissionType = "NDS";
    ca.SequenceDescription = "Initial filing";
    application("ca", "2.2");
    EXPECT_EQ(GetFormatSubmissionCaption(p.Document(), &ca), "0001 <New Drug Submission>(Initial filing)");

    // The document still stands at ca 2.2 from here on. The captions below follow the Region of
    // the submission passed in, not that of the open application.
    TSubmissionInfo jp;
    jp.Region = "jp";
    jp.SequenceNumber = "0002";
    jp.ApplicationNumber = "123456";
    jp.SubmissionType = "x";
    jp.SubmissionDate = "20110101";
    EXPECT_EQ(GetFormatSubmissionCaption(p.Document(), &jp), "123456-0002");
    TJPHeader header;
    header.DocID = "JP-DOC-42";
    jp.JPHeader = &header;
    EXPECT_EQ(GetFormatSubmissionCaption(p.Document(), &jp), "JP-DOC-42");

    TSubmissionInfo other;
    other.Region = "";
    other.SequenceNumber = "0004";
    other.SubmissionDate = "14-May-12";
    // The date stands in only when there is no type. With neither, the brackets go too and the
    // bare number is left.
    EXPECT_EQ(GetFormatSubmissionCaption(p.Document(), &other), "0004 <(2012-05-14)>");
    other.SubmissionDate.clear();
    EXPECT_EQ(GetFormatSubmissionCaption(p.Document(), &other), "0004");

    TSubmissionInfo tw;
    tw.Region = "tw";
    tw.SequenceNumber = "ignored";
    TTWSubmission twInfo;
    // Number and type are taken from the Taiwanese record, which the value "ignored" above makes
    // visible.
    twInfo.SequenceNum = "0005";
    twInfo.SubmType = "new-drug-application";
    tw.TWSubmInfo = &twInfo;
    EXPECT_EQ(GetFormatSubmissionCaption(p.Document(), &tw), "0005 <New Drug Application>");

    TSubmissionInfo ch;
    ch.Region = "ch";
    ch.SequenceNumber = "0006";
    // One field can hold several codes. They are split at the comma and looked up one by one, so
    // an unknown code stays as it is beside a translated one.
    ch.SubmissionType = "ch-extension, ch-unknown";
    EXPECT_EQ(GetFormatSubmissionCaption(p.Document(), &ch), "0006 <Extension, ch-unknown>");
}

TEST_F(DisplayTest, EuCaptionListsEachTypeAndDescriptionOnce)
{
    application("eu", "2.0");
    auto envelope = [](const char* type, const char* desc) {
        auto e = std::make_unique<TEu20Envelope>();
        e->SubmissionType = type;
        e->SubmissionDesc = desc;
        return e;
    };
    // Owns the envelopes, while the submission's list holds plain pointers to them. It is declared
    // before that submission and so outlives it.
    std::vector<std::unique_ptr<TEu20Envelope>> owned;
    owned.push_back(envelope("var-type1a", "Update of section 4.8"));
    // The type differs from the first only in case and is dropped as a duplicate. The description
    // contains the first one but is longer, so it is kept.
    owned.push_back(envelope("VAR-TYPE1A", "update of section 4.8 and the leaflet"));
    owned.push_back(envelope("var-type2", "Update of section 4.8"));
    owned.push_back(envelope("var-type2", " "));
    TSubmissionInfo eu;
    eu.Region = "eu";
    eu.M1DTDVersion = "2.0";
    eu.SequenceNumber = "0010";
    for (auto& e : owned) eu.EuEnvelopeList.push_back(e.get());
    EXPECT_EQ(GetFormatEUSubmissionType(p.Document(), &eu), "Variation Type IA, Variation Type II");
    EXPECT_EQ(GetFormatEUSubmissionDesc(&eu), "Update of section 4.8, update of section 4.8 and the leaflet");
    EXPECT_EQ(
        GetFormatSubmissionCaption(p.Document(), &eu),
        "0010 <Variation Type IA, Variation Type II>(Update of section 4.8, update of section 4.8 and the leaflet)");

    // The longer description first: the shorter one occurs in it and is left out.
    std::swap(eu.EuEnvelopeList[0], eu.EuEnvelopeList[1]);
    EXPECT_EQ(GetFormatEUSubmissionDesc(&eu), "update of section 4.8 and the leaflet");

    TEU30Envelope e30;
    e30.Submission->SubType = "initial-maa";
    e30.SubmissionDesc = "Initial";
    TSubmissionInfo eu30;
    // The version text alone selects the envelope family here, as Region is left empty. It must
    // match the class of the objects in the list.
    eu30.M1DTDVersion = "3.0.1";
    eu30.EuEnvelopeList.push_back(&e30);
    EXPECT_EQ(GetFormatEUSubmissionType(p.Document(), &eu30), "Initial Marketing Authorisation Application");
    eu30.M1DTDVersion = "3.1";
    EXPECT_EQ(GetFormatEUSubmissionType(p.Document(), &eu30), "") << "a version outside both families";
    EXPECT_EQ(GetFormatEUSubmissionDesc(&eu30), "");
}

TEST_F(DisplayTest, LeafCaptionFollowsTheDisplaySwitches)
{
    application("us", "2.01");
    TBackboneInfo backbone;
    // A leaf finds its sequence by comparing its container file with this url, so the two texts
    // have to agree.
    backbone.BackboneUrl = "/data/app/0003/index.xml";
    TSubmissionInfo s;
    s.Region = "us";
    s.M1DTDVersion = "2.01";
    s.SequenceNumber = "0003";
    s.SubmissionDate = "20120514";
    s.SubmissionType = "labeling-supplement";
    s.BackboneInfo = &backbone;
    p.ApplicationInfo->AddToSubmissionList(&s);

    TLeafInfo leaf;
    leaf.title = "Cover letter";
    leaf.containerFile = "/data/app/0003/index.xml";
    TItemNodeInfo node;
    node.NodeType = ntLeaf;
    node.LeafInfo = &leaf;

    struct Case {
        bool seq, date, type;
        const char* expected;
    } cases[] = {
        {true, true, true, "Cover letter <0003/2012-05-14/Labeling Supplement>"},
        {false, true, false, "Cover letter <2012-05-14>"},
        {false, false, true, "Cover letter <Labeling Supplement>"},
        {true, false, false, "Cover letter <0003>"},
        {false, false, false, "Cover letter"},
    };
    for (const Case& c : cases) {
        // The sequence text is written only when its switch is on. Without this reset the "0003"
        // of the first case would still be there in the second, where an empty text is expected.
        // Date and type texts are filled whatever the switches say.
        node.EditTexts().colorSequenceText.clear();
        EXPECT_EQ(GetFormattedLeafTitle(p.Document(), &node, {c.seq, c.date, c.type}), QString(c.expected));
        EXPECT_EQ(node.Texts().colorSDateText, "2012-05-14");
        EXPECT_EQ(node.Texts().colorSTypeText, "Labeling Supplement");
        EXPECT_EQ(node.Texts().colorSequenceText, c.seq ? "0003" : "");
    }

    leaf.operation = "delete";
    QTemporaryDir dir;
    testsupport::WriteFile(dir.filePath("l.xml"),
                           R"(<l><category name="common"><s name="str.delete.Upper">DELETED</s></category></l>)");
    TDmLang lang;
    lang.LoadLanguageFile(dir.filePath("l.xml"));
    // DmLang is a global pointer and lang is a local object, so the old value has to be back
    // before this test ends. The check in between is an EXPECT, which does not return early and
    // skip the restoring line.
    TDmLang* saved = DmLang;
    DmLang = &lang;
    EXPECT_EQ(GetFormattedLeafTitle(p.Document(), &node, {true, false, false}), "[DELETED] <0003>");
    DmLang = saved;

    leaf.containerFile = "/elsewhere/0009/index.xml";
    EXPECT_EQ(GetFormattedLeafTitle(p.Document(), &node, {}), "") << "a container of no open sequence";
    leaf.containerFile = " ";
    EXPECT_EQ(GetFormattedLeafTitle(p.Document(), &node, {}), "");
    // The container is valid again, so the empty result that follows can come only from the node
    // type.
    leaf.containerFile = "/data/app/0003/index.xml";
    node.NodeType = ntSection;
    EXPECT_EQ(GetFormattedLeafTitle(p.Document(), &node, {}), "");
    EXPECT_EQ(GetFormattedLeafTitle(p.Document(), nullptr, {}), "");
}

TEST_F(DisplayTest, SectionFilterSettingsFileOfTheOpenRegion)
{
    struct Case {
        TBackboneType type;
        const char* region;
        const char* encoding;
        const char* file;
    } cases[] = {
        {btApplication, "us", "", "US_FiltersSettings.xml"},
        {btApplication, "eu", "", "EU_FiltersSettings.xml"},
        {btApplication, "ch", "", "CH_FiltersSettings.xml"},
        {btApplication, "za", "", "ZA_FiltersSettings.xml"},
        {btApplication, "gc", "", "GC_FiltersSettings.xml"},
        {btApplication, "ca", "", "CA_FiltersSettings.xml"},
        {btApplication, "jp", "", "JP_FiltersSettings.xml"},
        {btApplication, "au", "", "AU_FiltersSettings.xml"},
        {btApplication, "th", "", "TH_FiltersSettings.xml"},
        {btApplication, "tw", "BIG5", "TW_FiltersSettings-TW.xml"},
        {btApplication, "tw", "utf-8", "TW_FiltersSettings-EN.xml"},
        {btApplication, "xx", "", "US_FiltersSettings.xml"},
        {btSubmission, "ca", "", "CA_FiltersSettings.xml"},
        {btNeeSApp, "eu", "", "US_FiltersSettings.xml"},
        {btNeeSSubm, "jp", "", "US_FiltersSettings.xml"},
        {btNone, "eu", "", "US_FiltersSettings.xml"},
    };
    for (const Case& c : cases) {
        p.BackboneInfoManager->BackboneType = c.type;
        p.BackboneInfoManager->BackboneEncoding = c.encoding;
        // The region not under test is set to "us", so reading the wrong object would show up as
        // the US file. For the NeeS and btNone rows the application then gets the row's region
        // after all, which proves that it is ignored.
        p.ApplicationInfo->Region = c.type == btApplication ? c.region : "us";
        p.SubmissionInfo->Region = c.type == btSubmission ? c.region : "us";
        if (c.type != btApplication && c.type != btSubmission) p.ApplicationInfo->Region = c.region;
        EXPECT_EQ(GetSectionFilterSettingsFileName(p.Document()), QString(c.file)) << c.region << " " << c.type;
    }
}

TEST_F(DisplayTest, EnvelopeNumbersAndSectionPathNames)
{
    p.ApplicationInfo->AppFolderName = "EMEA-H-C-1234";
    TEu20Envelope e20;
    e20.SeqNumber = "0004";
    EXPECT_EQ(GetEUEnvelopECTDNumbers(p.Document(), &e20), "EMEA-H-C-1234");
    e20.ApplicationNumbers = {"PL 1234/0001", "PL 1234/0002"};
    // Each number is followed by a space, the last one included, so the result ends in a space.
    EXPECT_EQ(GetEUEnvelopECTDNumbers(p.Document(), &e20), "PL 1234/0001 PL 1234/0002 ");
    TEU30Envelope e30;
    e30.SeqNumber = "0005";
    e30.ApplicationNumbers = {"ignored"};
    // A version 3.0 envelope yields the folder name even when it has numbers of its own.
    EXPECT_EQ(GetEUEnvelopECTDNumbers(p.Document(), &e30), "EMEA-H-C-1234");
    EXPECT_EQ(GetEUEnvelopSeqNumber(&e20), "0004");
    EXPECT_EQ(GetEUEnvelopSeqNumber(&e30), "0005");
    EXPECT_EQ(GetEUEnvelopECTDNumbers(p.Document(), nullptr), "");
    EXPECT_EQ(GetEUEnvelopSeqNumber(nullptr), "");

    TSectionInfo section;
    section.TagName = "m3-2-s-drug-substance";
    TPropertyValueObject substance, manufacturer, empty;
    substance.Value = "paracetamol";
    manufacturer.Value = "Acme";
    // The property without a value is skipped together with its underscore, so no double
    // underscore appears between the two names.
    section.PropertyValueObjectList = {&substance, &empty, &manufacturer};
    EXPECT_EQ(GetSectionPathName(&section), "m3-2-s-drug-substance_paracetamol_Acme");
    EXPECT_EQ(GetSectionPathName(nullptr), "");
}
