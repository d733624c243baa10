// Identification of submission folders for the application list.

#include "common/ProgramLog.h"
#include "foundation/RegionalCodeLists.h"
#include "parsing/ProviderApp.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::ScopedEnv;
using testsupport::WriteFile;

namespace {

using Files = QList<std::pair<QString, QByteArray>>;

// Puts each content under root, where cleanPath folds doubled slashes. The function must return
// void because a fatal gtest assertion expands to a plain return. A failed write therefore ends
// only this helper: the files after it are not written, the test is marked failed and its caller
// carries on.
void writeFiles(const QString& root, const Files& files)
{
    for (const auto& [relative, content] : files)
        ASSERT_TRUE(WriteFile(QDir::cleanPath(root + "/" + relative), content)) << relative.toStdString();
}

// A backbone whose first module-1 leaf points at `href` (no xlink:href at all when null).
QByteArray backbone(const char* href)
{
    // A null href gives a leaf that exists but has no reference, which is not the same as an empty
    // one.
    const QByteArray leaf =
        href ? QByteArray("<leaf ID=\"r\" xlink:href=\"") + href + "\"/>" : QByteArray("<leaf ID=\"r\"/>");
    // The module 2 leaf has a reference of its own, m2/x.pdf, which no test writes to disk. A
    // reader that took the first xlink:href found anywhere would pick it up when the module 1 leaf
    // has none, and the "keptreference" case would then fail.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- backbone -->
<ectd:ectd xmlns:ectd="http://www.ich.org/ectd" xmlns:xlink="http://www.w3c.org/1999/xlink" dtd-version="3.2">
<m1-administrative-information-and-prescribing-information>)"
        + leaf + R"(</m1-administrative-information-and-prescribing-information>
<m2-common-technical-document-summaries><leaf ID="x" xlink:href="m2/x.pdf"/></m2-common-technical-document-summaries>
</ectd:ectd>)";
}

// A US regional file of version 2.01, where a single application number sits under
// product-description and there is no application set.
QByteArray us201(const char* number, const char* description)
{
    // The first literal is wrapped in a QByteArray because two plain character pointers cannot be
    // joined with +.
    return QByteArray(
               R"(<fda-regional:fda-regional xmlns:fda-regional="http://www.ich.org/fda" dtd-version="2.01"><admin>
<applicant-info><company-name>Co</company-name><submission-description>)")
        + description + R"(</submission-description></applicant-info>
<product-description><application-number>)"
        + number + R"(</application-number></product-description></admin>
<m1-regional/></fda-regional:fda-regional>)";
}

// Applications: (number, containing-files attribute or null, sequence number).
QByteArray us33(const QList<std::tuple<const char*, const char*, const char*>>& applications, const char* description)
{
    // The application elements follow the order of the list. The order matters, since the expected
    // secondary sequences are compared by position.
    QByteArray set;
    for (const auto& [number, containing, sequence] : applications) {
        set += "<application";
        // Null leaves the attribute out altogether, which the "us33" case uses for application
        // 444444. That application is expected to be handled like those marked "false" or "0", as
        // one that does not contain the files.
        if (containing) set += QByteArray(" application-containing-files=\"") + containing + "\"";
        set += QByteArray("><application-information><application-number>") + number
            + "</application-number></application-information><submission-information><sequence-number>" + sequence
            + "</sequence-number></submission-information></application>";
    }
    // The description is wrapped for the same reason as in us201: one side of the first + has to
    // be a QByteArray.
    return R"(<fda-regional:fda-regional xmlns:fda-regional="http://www.ich.org/fda" dtd-version="3.3"><admin>
<applicant-info><submission-description>)"
        + QByteArray(description) + R"(</submission-description></applicant-info>
<application-set>)"
        + set + "</application-set></admin><m1-regional/></fda-regional:fda-regional>";
}

// The first envelope carries two numbers. EU/1/19/001 is the expected ID, so the application's
// number goes before the tracking number EMEA/H/C/000123, which counts only when it stands alone,
// as in the "eutracking" case. The French envelope is there to show that a later envelope does not
// replace the first one's number or description.
const QByteArray kEu = R"(<eu:eu-backbone xmlns:eu="http://europa.eu.int" dtd-version="3.0.1"><eu-envelope>
<envelope country="de"><submission><tracking><number>EMEA/H/C/000123</number></tracking></submission>
<application><number>EU/1/19/001</number></application><submission-description>Initial MAA</submission-description></envelope>
<envelope country="fr"><application><number>FR-2</number></application><submission-description>Other</submission-description></envelope>
</eu-envelope><m1-eu/></eu:eu-backbone>)";

// One expected entry of MyOtherSequencesList: a sequence that belongs to another application but
// whose files lie in this folder. With folder "0001" the expected path is the application folder
// followed by "/0001", without a closing slash.
struct Secondary {
    const char* application;
    const char* sequence;
    const char* folder; // relative to the application folder
};

// One row of the table below. The strings are literals, so the plain pointers stay valid for the
// whole run.
struct IdentifyCase {
    // Serves both as the name of the folder created on disk and as the gtest name of the case. It
    // must therefore be unique in the table and consist of letters, digits and underscores.
    const char* name;
    Files files;
    // "NeeS" is expected for the folder with PDF tables of contents and no index.xml. A folder
    // with nothing in it still comes out as "eCTD".
    const char* format;
    // The folder's name is the fallback when no usable number is found. For Japan "ABCDEF-0000"
    // yields "ABCDEF", while "AB-01" is too short and falls back to "jpshort". The Thai case also
    // expects the folder's name, although its file has a submission-id.
    const char* id; // "@" stands for the folder's own name
    // Empty when the regional file gives none. Where a file repeats the element, the first one
    // counts: "New registration" for South Africa and "First name" for Taiwan.
    const char* description;
    // Empty when no regional file could be matched to a region, as in the "euprefix" and "nees"
    // cases.
    const char* region;
    // In the order in which the sequences are read, and within one sequence in the order of its
    // application elements.
    QList<Secondary> secondaries;
};

// Found by gtest through argument-dependent lookup, so it has to stay in the namespace of
// IdentifyCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const IdentifyCase& c, std::ostream* os) { *os << c.name; }

class IdentifyTest : public ::testing::TestWithParam<IdentifyCase> { };

} // namespace

// Builds the folder of one row on disk, identifies it and compares every expected field, including
// those that must stay at their unset values.
TEST_P(IdentifyTest, Identifies)
{
    const IdentifyCase& c = GetParam();
    QTemporaryDir tmp;
    const QString folder = tmp.path() + "/" + c.name;
    // The "empty" case writes no files, so the folder has to be created here or it would not exist
    // at all.
    ASSERT_TRUE(QDir().mkpath(folder));
    writeFiles(folder, c.files);

    // The Australian file holds only the code "au-seq-desc-1", and the readable description comes
    // from this list. It is handed over for every region, but only the "au" case has a code to
    // look up.
    TAU30Features au;
    auto* code = new TAUSequenceDescription;
    code->Code = "au-seq-desc-1";
    code->Display = "Initial application";
    au.SequenceDescriptions.append(code);

    // The folder is passed without a closing slash, yet PathOrURL is expected to end with one.
    const auto app = IdentifySubmissionFolder(folder, &au);
    // Fatal, because every line below dereferences the result.
    ASSERT_TRUE(app);
    EXPECT_EQ(app->Format, c.format);
    // Both sides are turned into QString so that the text is compared and not the pointers.
    EXPECT_EQ(app->ID, QString(c.id) == "@" ? QString(c.name) : QString(c.id));
    EXPECT_EQ(app->Description, c.description);
    EXPECT_EQ(app->Region, c.region);
    EXPECT_EQ(app->PathOrURL, folder + "/");
    // Nothing is written to the folder between the call and this line, so asking the file system
    // again gives the same time.
    EXPECT_EQ(app->LastModifyDateTime, QFileInfo(folder).lastModified());
    // Needed beside the comparison above: two invalid date-times compare as equal, so that line
    // alone would also pass if neither time could be read.
    EXPECT_TRUE(app->LastModifyDateTime.isValid());
    EXPECT_EQ(app->OpenedDatetime, "");
    EXPECT_FALSE(app->IsInFavorites);
    EXPECT_FALSE(app->isPrimaryApplication);
    EXPECT_TRUE(app->CrossRefAppsList.empty());
    // Fatal, since the loop indexes MyOtherSequencesList with the positions of the expected list
    // and would run past its end if it were shorter.
    ASSERT_EQ(app->MyOtherSequencesList.size(), std::size_t(c.secondaries.size()));
    for (qsizetype i = 0; i < c.secondaries.size(); ++i) {
        const TSecondarySequence& s = *app->MyOtherSequencesList[std::size_t(i)];
        EXPECT_EQ(s.ApplicationNum, c.secondaries[i].application) << i;
        EXPECT_EQ(s.SequenceNum, c.secondaries[i].sequence) << i;
        EXPECT_EQ(s.SequencePath, folder + "/" + c.secondaries[i].folder) << i;
    }
}

// Each row lists name, files, format, ID, description, region and secondaries. In "us33", sequence
// 0000 names the folder 111111 ("true") and gives 222222 as a secondary. In 0001, "1" marks 333333
// as containing the files, so only 444444 and 555555 are added; the ID stays that of 0000.
// Sequence 0002 has a single application, which adds nothing although it is marked "false". The
// same rule lets 777777 name the folder in "us33single".
INSTANTIATE_TEST_SUITE_P(
    Regions, IdentifyTest,
    ::testing::Values(
        // The first readable sequence gives ID and description; later ones are not read.
        IdentifyCase{"us201",
                     {{"0000/index.xml", backbone("m1/us/us-regional.xml")},
                      {"0000/m1/us/us-regional.xml", "<broken"},
                      {"0001/index.xml", backbone("m1/us/us-regional.xml")},
                      {"0001/m1/us/us-regional.xml", us201("123456", "Original application")},
                      {"0002/index.xml", backbone("m1/us/us-regional.xml")},
                      {"0002/m1/us/us-regional.xml", us201("999999", "Later")}},
                     "eCTD",
                     "123456",
                     "Original application",
                     "US",
                     {}},
        // Two applications: the one containing the files names the folder, the others are
        // sequences of other applications; every sequence is read.
        IdentifyCase{"us33",
                     {{"0000/index.xml", backbone("m1/us/us-regional.xml")},
                      {"0000/m1/us/us-regional.xml",
                       us33({{"222222", "false", "0005"}, {"111111", "true", "0000"}}, "Cross-reference submission")},
                      {"0001/index.xml", backbone("m1/us/us-regional.xml")},
                      {"0001/m1/us/us-regional.xml",
                       us33({{"333333", "1", "0001"}, {"444444", nullptr, "0002"}, {"555555", "0", "0007"}}, "Later")},
                      {"0002/index.xml", backbone("m1/us/us-regional.xml")},
                      {"0002/m1/us/us-regional.xml", us33({{"666666", "false", "0003"}}, "Single")}},
                     "eCTD",
                     "111111",
                     "Cross-reference submission",
                     "US",
                     {{"222222", "0005", "0000"}, {"444444", "0002", "0001"}, {"555555", "0007", "0001"}}},
        IdentifyCase{"us33single",
                     {{"0000/index.xml", backbone("m1/us/us-regional.xml")},
                      {"0000/m1/us/us-regional.xml", us33({{"777777", "false", "0000"}}, "Only one")}},
                     "eCTD",
                     "777777",
                     "Only one",
                     "US",
                     {}},
        // Other regions stop at the first sequence whose regional file exists.
        IdentifyCase{"eu",
                     {{"0000/index.xml", backbone("m1/eu/eu-regional.xml")},
                      {"0001/index.xml", backbone("m1/eu/eu-regional.xml")},
                      {"0001/m1/eu/eu-regional.xml", kEu},
                      {"0002/index.xml", backbone("m1/eu/eu-regional.xml")},
                      {"0002/m1/eu/eu-regional.xml", "<eu:eu-backbone xmlns:eu=\"urn:eu\"/>"}},
                     "eCTD",
                     "EU/1/19/001",
                     "Initial MAA",
                     "EU",
                     {}},
        IdentifyCase{"eutracking",
                     {{"0000/index.xml", backbone("m1/eu/eu-regional.xml")},
                      {"0000/m1/eu/eu-regional.xml", R"(<eu:eu-backbone xmlns:eu="urn:eu"><eu-envelope><envelope>
<submission><tracking><number>EMEA/H/C/000999</number></tracking></submission></envelope></eu-envelope></eu:eu-backbone>)"}},
                     "eCTD",
                     "EMEA/H/C/000999",
                     "",
                     "EU",
                     {}},
        // A sequence without a reference of its own keeps the previous one.
        IdentifyCase{"keptreference",
                     {{"0000/index.xml", backbone("m1/eu/eu-regional.xml")},
                      {"0001/index.xml", backbone(nullptr)},
                      {"0001/m1/eu/eu-regional.xml", kEu}},
                     "eCTD",
                     "EU/1/19/001",
                     "Initial MAA",
                     "EU",
                     {}},
        IdentifyCase{"ca",
                     {{"0000/index.xml", backbone("m1/ca/ca-regional.xml")},
                      {"0000/m1/ca/ca-regional.xml", R"(<hcsc_ectd><ectd-regulatory-transaction-information>
<dossier-identifier>e123456</dossier-identifier><sequence-description>Initial</sequence-description>
</ectd-regulatory-transaction-information><m1-administrative-and-product-information/></hcsc_ectd>)"}},
                     "eCTD",
                     "e123456",
                     "Initial",
                     "CA",
                     {}},
        IdentifyCase{
            "caold",
            {{"0000/index.xml", backbone("m1/ca/ca-regional.xml")},
             {"0000/m1/ca/ca-regional.xml", R"(<hcsc:ectd xmlns:hcsc="urn:hc"><introduction><ectd-submission-info>
<submission-identifier>HC-77</submission-identifier></ectd-submission-info></introduction></hcsc:ectd>)"}},
            "eCTD",
            "HC-77",
            "",
            "CA",
            {}},
        IdentifyCase{
            "jp",
            {{"0000/index.xml", backbone("m1/jp/jp-regional.xml")},
             {"0000/m1/jp/jp-regional.xml",
              "<universal><document-identifier><doc-id>ABCDEF-0000</doc-id></document-identifier><document/></universal>"}},
            "eCTD",
            "ABCDEF",
            "",
            "JP",
            {}},
        IdentifyCase{"jpshort",
                     {{"0000/index.xml", backbone("m1/jp/jp-regional.xml")},
                      {"0000/m1/jp/jp-regional.xml",
                       "<universal><document-identifier><doc-id>AB-01</doc-id></document-identifier></universal>"}},
                     "eCTD",
                     "@",
                     "",
                     "JP",
                     {}},
        IdentifyCase{"au",
                     {{"0000/index.xml", backbone("m1/au/au-regional.xml")},
                      {"0000/m1/au/au-regional.xml", R"(<tga_ectd><au-envelope><esub-id>e000123</esub-id>
<sequence-description code="au-seq-desc-1"/></au-envelope><m1-au/></tga_ectd>)"}},
                     "eCTD",
                     "e000123",
                     "Initial application",
                     "AU",
                     {}},
        IdentifyCase{"th",
                     {{"0000/index.xml", backbone("m1/th/th-regional.xml")},
                      {"0000/m1/th/th-regional.xml", R"(<th_ectd><envelope><submission-id>TH-1</submission-id>
<seq-description>New drug</seq-description></envelope><m1-th/></th_ectd>)"}},
                     "eCTD",
                     "@",
                     "New drug",
                     "TH",
                     {}},
        IdentifyCase{"ch",
                     {{"0000/index.xml", backbone("m1/ch/ch-regional.xml")},
                      {"0000/m1/ch/ch-regional.xml", R"(<ch:ch-backbone xmlns:ch="urn:ch"><ch-envelope><envelope>
<application-number>65432</application-number><application-number>65433</application-number>
<submission-description>Neuzulassung</submission-description></envelope></ch-envelope></ch:ch-backbone>)"}},
                     "eCTD",
                     "65432",
                     "Neuzulassung",
                     "CH",
                     {}},
        IdentifyCase{"za",
                     {{"0000/index.xml", backbone("m1/za/za-regional.xml")},
                      {"0000/m1/za/za-regional.xml", R"(<mcc:za-backbone xmlns:mcc="urn:za"><za-envelope>
<application-number>A40/1</application-number><submission><efficacy description="New registration"/>
<efficacy description="second"/></submission></za-envelope></mcc:za-backbone>)"}},
                     "eCTD",
                     "A40/1",
                     "New registration",
                     "ZA",
                     {}},
        IdentifyCase{"gc",
                     {{"0000/index.xml", backbone("m1/gc/gc-regional.xml")},
                      {"0000/m1/gc/gc-regional.xml", R"(<gc:gc-backbone xmlns:gc="urn:gc"><gc-envelope><envelope>
<application><number>GCC-5</number></application><submission-description>New</submission-description></envelope>
</gc-envelope></gc:gc-backbone>)"}},
                     "eCTD",
                     "GCC-5",
                     "New",
                     "GC",
                     {}},
        IdentifyCase{"tw",
                     {{"0000/index.xml", backbone("m1/tw/tw-regional.xml")},
                      {"0000/m1/tw/tw-regional.xml", R"(<doh:doh xmlns:doh="urn:tw"><admin><product-description>
<application-number>TW-9</application-number><prod-name>First name</prod-name><prod-name>Second</prod-name>
</product-description></admin></doh:doh>)"}},
                     "eCTD",
                     "TW-9",
                     "First name",
                     "TW",
                     {}},
        // A root written with another prefix matches no region.
        IdentifyCase{
            "euprefix",
            {{"0000/index.xml", backbone("m1/eu/eu-regional.xml")},
             {"0000/m1/eu/eu-regional.xml",
              QByteArray(kEu).replace("eu:eu-backbone", "eu2:eu-backbone").replace("xmlns:eu=", "xmlns:eu2=")}},
            "eCTD",
            "@",
            "",
            "",
            {}},
        IdentifyCase{"nees",
                     {{"0000/ctd-toc.pdf", "%PDF"}, {"0000/m1/m1-toc.pdf", "%PDF"}, {"0000/m2/m2-toc.pdf", "%PDF"}},
                     "NeeS",
                     "@",
                     "",
                     "",
                     {}},
        IdentifyCase{"empty", {}, "eCTD", "@", "", "", {}},
        // Sequence folders are exactly four digits.
        IdentifyCase{"notsequences",
                     {{"00001/index.xml", backbone("m1/eu/eu-regional.xml")},
                      {"00001/m1/eu/eu-regional.xml", kEu},
                      {"abcd/index.xml", backbone("m1/eu/eu-regional.xml")},
                      {"abcd/m1/eu/eu-regional.xml", kEu}},
                     "eCTD",
                     "@",
                     "",
                     "",
                     {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The index lies in apps/123456/0000, so three steps up lead through apps/123456 and apps to the
// temporary root, and from there into elsewhere. The file does exist there, which means an empty
// region can only come from its place and not from its absence.
TEST(Identify, RegionalFileOutsideTheApplicationIsNotRead)
{
    QTemporaryDir tmp;
    // Sends the log into the temporary directory, where it can be read back. Declared after tmp,
    // so it is destroyed first, while the directory still exists.
    ScopedEnv appData("APPDATA", tmp.path() + "/user");
    // The log is part of what is tested, so it has to be on before the first call. The setting
    // outlives this test, which is why it is taken back right after the two calls.
    SetLogEnabledCheck([] { return true; });
    // The last part of this path is also the ID expected when the regional file is refused.
    const QString folder = tmp.path() + "/apps/123456";
    writeFiles(tmp.path(),
               {{"apps/123456/0000/index.xml", backbone("../../../elsewhere/eu-regional.xml")},
                {"elsewhere/eu-regional.xml", kEu}});
    // The same file inside the application is read.
    writeFiles(tmp.path(),
               {{"apps/654321/0000/index.xml", backbone("../0000/m1/eu-regional.xml")},
                {"apps/654321/0000/m1/eu-regional.xml", kEu}});

    // Called without an Australian code list, which is optional.
    const auto outside = IdentifySubmissionFolder(folder);
    const auto inside = IdentifySubmissionFolder(tmp.path() + "/apps/654321");
    SetLogEnabledCheck({});

    // Refusing the file does not fail the call. The folder is still listed under its own name,
    // with no region and no description.
    EXPECT_EQ(outside->Region, "");
    EXPECT_EQ(outside->ID, "123456");
    EXPECT_EQ(outside->Description, "");
    // This reference also begins with "..", but it goes up one folder and straight back into 0000.
    // What counts is where a path ends, not whether it has steps upward.
    EXPECT_EQ(inside->Region, "EU");
    EXPECT_EQ(inside->ID, "EU/1/19/001");
    const QStringList logFiles = testsupport::ListFilesRecursive(tmp.path() + "/user");
    // Fatal, because the first entry is read next.
    ASSERT_EQ(logFiles.size(), 1);
    const QString log = QString::fromUtf8(testsupport::ReadFile(tmp.path() + "/user/" + logFiles[0]));
    // Exactly one: the outside reference is reported once, and the harmless one in the second
    // application must not be reported.
    EXPECT_EQ(log.count("lies outside the application folder"), 1) << log.toStdString();
}

// A regional file reached by a reference that only looks like staying inside, or through a link
// out of the application, is not read either; one in another sequence of the application is.
TEST(Identify, RegionalFileBehindATrickOrALinkIsNotRead)
{
    QTemporaryDir tmp;
    // Cutting every "../" out of "....//....//" once would leave "../../", which leads from
    // dots/0000 to the temporary root and on to the existing file in elsewhere. The case fails if
    // references are cleaned in that way.
    writeFiles(tmp.path(),
               {{"elsewhere/eu-regional.xml", kEu},
                {"dots/0000/index.xml", backbone("....//....//elsewhere/eu-regional.xml")},
                {"linked/0000/index.xml", backbone("m1/eu-regional.xml")},
                {"other/0000/index.xml", backbone("../0001/m1/eu-regional.xml")},
                {"other/0001/m1/eu-regional.xml", kEu}});
    // A sequence folder that is a link to another application's.
    ASSERT_TRUE(QDir().mkpath(tmp.filePath("seqlink")));
    // Here the sequence folder itself is the link. The regional file is then reached by a plain
    // reference, and only the resolved path shows that it belongs to another application.
    ASSERT_TRUE(QFile::link(tmp.filePath("other/0001"), tmp.filePath("seqlink/0001")));
    // Written through the real folder, but visible through the link as seqlink/0001/index.xml as
    // well. Without it the linked folder would have no index and the case would prove nothing.
    writeFiles(tmp.path(), {{"other/0001/index.xml", backbone("m1/eu-regional.xml")}});
    // Creating a link does not create its parent folder, so m1 has to be there first.
    ASSERT_TRUE(QDir().mkpath(tmp.filePath("linked/0000/m1")));
    ASSERT_TRUE(QFile::link(tmp.filePath("elsewhere/eu-regional.xml"), tmp.filePath("linked/0000/m1/eu-regional.xml")));

    EXPECT_EQ(IdentifySubmissionFolder(tmp.filePath("dots"))->Region, "");
    EXPECT_EQ(IdentifySubmissionFolder(tmp.filePath("linked"))->Region, "");
    EXPECT_EQ(IdentifySubmissionFolder(tmp.filePath("seqlink"))->Region, "");
    // The counterpart to the refusals: sequence 0000 points to a file in its neighbour 0001, which
    // is still within the same application.
    const auto other = IdentifySubmissionFolder(tmp.filePath("other"));
    EXPECT_EQ(other->Region, "EU");
    EXPECT_EQ(other->ID, "EU/1/19/001");
}

// Pins down which folders count as sequences, the order of the result and the form of the paths.
TEST(Identify, SequenceIndexFiles)
{
    QTemporaryDir tmp;
    // 0001 is written before 0000, so the order of creation differs from the sorted order
    // expected. The other entries each miss one condition: "abc" and "12345" are not four digits,
    // 0002 has no index, and 0003 is a file. 0010 is accepted in spite of its capitals.
    writeFiles(tmp.path(),
               {{"0001/index.xml", "<a/>"},
                {"0000/index.xml", "<a/>"},
                {"abc/index.xml", "<a/>"},
                {"12345/index.xml", "<a/>"},
                {"0002/other.xml", "<a/>"},
                {"0003", "a file"},
                {"0010/INDEX.XML", "<a/>"}});
    const QString root = tmp.path();
    // The path for 0010 is expected with "index.xml" in small letters, although the file was
    // written as INDEX.XML.
    const QStringList expected = {root + "/0000/index.xml", root + "/0001/index.xml", root + "/0010/index.xml"};
    EXPECT_EQ(GetSequenceIndexFiles(root), expected);
    // A closing slash on the root must not lead to a doubled one in the paths.
    EXPECT_EQ(GetSequenceIndexFiles(root + "/"), expected);
    EXPECT_TRUE(GetSequenceIndexFiles(root + "/missing").isEmpty());
}

// Checks the two questions asked of a folder side by side: whether it holds an index itself, and
// whether it holds sequences that do.
TEST(Identify, FolderTests)
{
    QTemporaryDir tmp;
    writeFiles(tmp.path(),
               {{"app/0000/index.xml", "<a/>"},
                {"seq/index.xml", "<a/>"},
                {"upper/INDEX.XML", "<a/>"},
                {"files/readme.txt", "x"},
                {"deep/x/0000/index.xml", "<a/>"}});
    // This folder has no file that would bring it into being, so it is made by itself.
    ASSERT_TRUE(QDir().mkpath(tmp.path() + "/empty"));
    struct Case {
        const char* folder;
        // True only for an index directly in the folder, whatever the case of its name.
        bool hasIndex;
        // True only when a sequence folder with an index is a direct child. "deep" has one two
        // levels down and does not count.
        bool application;
    };
    const Case cases[] = {
        {"app", false, true},    {"app/", false, true},   {"seq", true, false},      {"upper", true, false},
        {"files", false, false}, {"empty", false, false}, {"missing", false, false}, {"deep", false, false},
    };
    for (const Case& c : cases) {
        const QString folder = tmp.path() + "/" + c.folder;
        EXPECT_EQ(HasIndexXml(folder), c.hasIndex) << c.folder;
        EXPECT_EQ(IsApplicationFolder(folder), c.application) << c.folder;
    }
}

// Covers both kinds of separator, closing separators, and paths that have no name in them.
TEST(Identify, LastFolderName)
{
    // Blanks around the name are dropped, so "/data/ spaced /" gives "spaced", but the one inside
    // "NDA 1" stays. A path of separators alone gives an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"/data/apps/123456/", "123456"},
        {"/data/apps/123456", "123456"},
        {"C:\\apps\\NDA 1\\", "NDA 1"},
        {"/data/ spaced /", "spaced"},
        {"name", "name"},
        {"", ""},
        {"//", ""},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(GetLastFolderName(path), expected) << path;
}
