/*
 * Checks how ParseUserSettings turns an XML settings file into a TSettings object, and how the
 * display lookups then turn codes from those lists into texts. Some fixtures load the shipped
 * system/UserSettings.xml and compare it with rules, known texts and the agencies' own files.
 * Others write a small XML body into a temporary folder and parse that, so a rule can be tried
 * with a few entries. Tables of rows drive most checks, with pointers to members or small
 * functions naming the list under test. The log check and the HTTP download limit are process-wide
 * state, so the tests that change them put them back.
 */
#include "foundation/DisplayLookups.h"
#include "common/Folders.h"
#include "common/Http.h"
#include "foundation/LangModule.h"
#include "common/ProgramLog.h"
#include "foundation/RegionalCodeLists.h"
#include "foundation/Settings.h"
#include "foundation/SplitFns.h"
#include "foundation/Xml.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using testsupport::ScopedEnv;

namespace {

// Every string list of the settings with the element that fills it.
struct ListField {
    // Compared byte for byte in listOf, and the reader also treats element names as
    // case-sensitive, so the spelling here must equal the one in the file, including mixed styles
    // such as Application_Types.
    const char* element;
    // A pointer to member names the list without tying it to an object, so one table serves the
    // fixture's settings as well as a second TSettings made inside a test; it is applied as
    // s.*f.field.
    StringList TSettings::*field;
};

// Drives both listOf and totalEntries. A list that the reader fills but that has no row here goes
// uncounted, and a test expecting zero entries would then not notice text landing in it. Pairings
// do not follow one pattern: EU_SUBMISSION_TYPE_VALUES fills EUSubmTypeValue, while
// TW_SUBMISSION_TYPE_VALUES fills TWSubmTypeValueEX, so copy a row with care.
const ListField kListFields[] = {
    {"jp_subm_types", &TSettings::JPSubmTypes},
    {"jp_subm_types_disp", &TSettings::JPSubmTypesDisp},
    {"au_subm_types", &TSettings::AUSubmTypes},
    {"au_subm_types_disp", &TSettings::AUSubmTypesDisp},
    {"eu_subm_types", &TSettings::EUSubmTypes},
    {"eu_subm_types_disp", &TSettings::EUSubmTpesDisp},
    {"ch_subm_types", &TSettings::CHSubmTypes},
    {"ch_subm_types_disp", &TSettings::CHSubmTypesDisp},
    {"us_subm_types", &TSettings::USSubmTypes},
    {"us_subm_types_disp", &TSettings::USSubmTpesDisp},
    {"ca_subm_types", &TSettings::CASubmTypes},
    {"ca_subm_types_disp", &TSettings::CASubmTpesDisp},
    {"tw_subm_types", &TSettings::TWSubmTypes},
    {"tw_subm_types_disp", &TSettings::TWSubmTpesDisp},
    {"au_subm_types_names", &TSettings::AUSubmTypesNames},
    {"au_subm_types_names_ex", &TSettings::AUSubmTypesNamesEX},
    {"EU_SUBMISSION_TYPE_NAMES", &TSettings::EUSubmTypeNames},
    {"EU_SUBMISSION_TYPE_VALUES_EX", &TSettings::EUSubmTypeValueEX},
    {"EU_SUBMISSION_TYPE_VALUES", &TSettings::EUSubmTypeValue},
    {"CH_SUBMISSION_TYPE_NAMES", &TSettings::CHSubmTypeNames},
    {"CH_SUBMISSION_TYPE_VALUES_EX", &TSettings::CHSubmTypeValueEX},
    {"CH_SUBMISSION_TYPE_VALUES", &TSettings::CHSubmTypeValue},
    {"Application_Types", &TSettings::ApplicationTypes},
    {"Application_Types_Disp", &TSettings::ApplicationTypesDisp},
    {"TW_SUBMISSION_TYPE_NAMES", &TSettings::TWSubmTypeNames},
    {"TW_SUBMISSION_TYPE_VALUES", &TSettings::TWSubmTypeValueEX},
    {"PROCEDURE_TYPE_NAMES", &TSettings::ProcedureTypeNames},
    {"PROCEDURE_TYPE_VALUES", &TSettings::ProcedureTypeValues},
    {"DESTINATION_CODE_NAMES", &TSettings::DestinationCodeNames},
    {"DESTINATION_CODE_VALUES", &TSettings::DestinationCodeValues},
    {"SUBMISSION_TYPE_NAMES", &TSettings::SubmissionTypeNames},
    {"SUBMISSION_TYPE_VALUES", &TSettings::SubmissionTypeValues},
    {"CA_SUBMISSION_TYPE_NAMES", &TSettings::CASubmissionTypeNames},
    {"CA_SUBMISSION_TYPE_VALUES", &TSettings::CASubmissionTypeValues},
    {"USModulesName", &TSettings::USModulesName},
    {"EUModulesName", &TSettings::EUModulesName},
    {"CAModulesName", &TSettings::CAModulesName},
    {"JPModulesName", &TSettings::JPModulesName},
    {"AUModulesName", &TSettings::AUModulesName},
    {"THModulesName", &TSettings::THModulesName},
    {"CHModulesName", &TSettings::CHModulesName},
    {"TWModulesName", &TSettings::TWModulesName},
    {"ZAModulesName", &TSettings::ZAModulesName},
    {"za_subm_types", &TSettings::ZASubmTypes},
    {"za_subm_types_disp", &TSettings::ZASubmTypesDisp},
    {"GCModulesName", &TSettings::GCModulesName},
    {"gc_subm_types", &TSettings::GCSubmTypes},
    {"gc_subm_types_disp", &TSettings::GCSubmTypesDisp},
    {"ignored_errors_list", &TSettings::IgnoredErrsList},
    {"lang_codes", &TSettings::LangCodeList},
    {"lang_names", &TSettings::LangNameList},
    {"leaf_attributes", &TSettings::LeafAttrList},
    {"EU_SUBMISSION_UNIT_TYPE_NAMES", &TSettings::EUSubmUnitTypeNames},
    {"EU_SUBMISSION_UNIT_TYPE_VALUES", &TSettings::EUSubmUnitTypeValues},
    {"EU_AGENCY_CODES", &TSettings::EUAgencyCodes},
    {"EU_AGENCY_NAMES", &TSettings::EUAgencyNames},
    {"GC_AGENCY_CODES", &TSettings::GCAgencyCodes},
    {"GC_AGENCY_NAMES", &TSettings::GCAgencyNames},
    {"GC_SUBMISSION_UNIT_TYPE_NAMES", &TSettings::GCSubmUnitTypeNames},
    {"GC_SUBMISSION_UNIT_TYPE_VALUES", &TSettings::GCSubmUnitTypeValues},
    {"CanBeOpenedFileExt", &TSettings::CanBeOpenedFileExt},
    {"MSOfficeExtension", &TSettings::MSOfficeExtList},
    {"ImagesExtension", &TSettings::ImagesExtList},
    {"MediaExtension", &TSettings::MediaExtList},
    {"IEBrowserExtension", &TSettings::WebBrowserExtList},
    {"TextExtension", &TSettings::TextExtList},
    {"SASExtension", &TSettings::SASExtlist},
    {"za_efficacy_data_type", &TSettings::EfficacyDataType},
    {"za_efficacy_data_type_disp", &TSettings::EfficacyDTDisp},
};

// Finds the list by a linear search over kListFields and returns a reference into s, so the result
// is valid as long as s lives. An element that is not in the table is a mistake in the test
// itself: it is reported as a failure, and the caller carries on with an empty list instead of
// crashing.
const StringList& listOf(const TSettings& s, const char* element)
{
    for (const ListField& f : kListFields)
        if (qstrcmp(f.element, element) == 0) return s.*f.field;
    ADD_FAILURE() << "unknown list element " << element;
    // Static because the function returns a reference; a plain local would be gone by the time the
    // caller looks at it.
    static const StringList none;
    return none;
}

// Total number of entries in every list, holder and history of the settings.
int totalEntries(const TSettings& s)
{
    // Counts list entries and nothing else. Single texts such as OnlineHelpURL or LanguageFileName
    // are not part of the sum, so a total of 0 does not mean that those are empty too.
    int n = 0;
    for (const ListField& f : kListFields) n += (s.*f.field).count();
    n += int(s.UISettingNames.size()) + int(s.LanguagesList.size());
    // The eight histories have one type, so their addresses form a list the loop can deduce; going
    // through pointers avoids copying the lists.
    for (const auto* l :
         {&s.CAeCTDSpecUniqueList, &s.AUeCTDSpecUniqueList, &s.GCeCTDSpecUniqueList, &s.ZAeCTDSpecUniqueList,
          &s.THeCTDSpecUniqueList, &s.EUeCTDSpecUniqueList, &s.USeCTDSpecUniqueList, &s.CHeCTDSpecUniqueList})
        n += int(l->size());
    const TUS33Features& us = s.US33Feature;
    n += int(us.ApplicantContactTypes.size() + us.ApplicationTypes.size() + us.FormTypes.size()
             + us.PromotionalMaterialAudienceTypes.size() + us.PromotionalMaterialDocTypes.size()
             + us.PromotionalMaterialTypes.size() + us.SubmissionSubTypes.size() + us.SubmissionTypes.size()
             + us.SupplementEffectiveDateTypes.size() + us.TelephoneNumberTypes.size());
    n += int(s.AU30Feature.RegActivityLeads.size() + s.AU30Feature.SequenceDescriptions.size());
    // The 0.91/0.92 and the 1.0 leads are separate lists filled by separate elements, so both are
    // added.
    n += int(s.THFeature.TH092Features.RegActivityLeads.size() + s.THFeature.TH10Features.RegActivityLeads.size());
    return n;
}

// The body goes between the root tags as it is, with no escaping. A test can therefore pass
// several settings side by side, loose text below the root, or XML that is deliberately not well
// formed.
QByteArray settingsXml(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<UserSettings>\n" + body + "\n</UserSettings>\n";
}

} // namespace

// Each test gets its own per-user folder with the log switched on, so every log line a reading
// writes can be counted.
class SettingsTest : public ::testing::Test {
protected:
    // Must stay the first member: members are constructed in the order of declaration, and appData
    // needs the folder's path. Destruction runs the other way round, so the folder is removed
    // last.
    QTemporaryDir dir;
    // Nothing in the fixture creates the "appdata" folder, only the path is set. That lets a test
    // take the existence of logDir() as a sign that something was logged.
    ScopedEnv appData{"APPDATA", dir.filePath("appdata")};
    // GoogleTest builds a new fixture object for each test, so this starts out empty. Several
    // read() calls within one test work on the same object, which is how the tests see what a
    // second reading empties and what it keeps.
    TSettings settings;

    void SetUp() override
    {
        // Turns logging on for the test. If it were off, a test that expects no log lines would
        // pass even when the reader reported an error.
        SetLogEnabledCheck([] { return true; });
    }
    // The check is installed through a free function and would outlive the fixture, so an empty
    // function takes its place after each test.
    void TearDown() override { SetLogEnabledCheck({}); }

    // Has to be the folder the log derives from APPDATA. If the two drift apart, tests that expect
    // a line fail, but those that expect none go on passing without proving anything, so change
    // this path together with the program's.
    QString logDir() const { return dir.filePath("appdata/Brinmoor/TalveraCorvaneZ533/logs"); }
    QStringList logLines() const
    {
        // Collects the lines of every file in the log folder. Log lines end in CR LF, so
        // "A\r\nB\r\n" splits into "A", "B" and an empty rest, which SkipEmptyParts drops. A
        // folder that does not exist lists no files and gives an empty result, so callers need no
        // check of their own.
        QStringList lines;
        for (const QString& f : QDir(logDir()).entryList(QDir::Files))
            lines += QString::fromUtf8(testsupport::ReadFile(logDir() + "/" + f)).split("\r\n", Qt::SkipEmptyParts);
        return lines;
    }
    // Returns the path so that the caller can hand it to the parser. With the default name,
    // repeated calls in one test go to the same file, so each reading sees the latest body.
    QString write(const QByteArray& body, const QString& name = "UserSettings.xml")
    {
        const QString path = dir.filePath(name);
        // EXPECT and not ASSERT, because ASSERT macros return without a value and do not compile
        // in a function that returns one.
        EXPECT_TRUE(testsupport::WriteFile(path, settingsXml(body)));
        return path;
    }
    // Passes on the parser's result: true when the file was read to its end, false for a file that
    // is missing, is not well formed or has an entry lacking a required attribute. Tests assert
    // the value they need, since settings may be partly filled after a false.
    bool read(const QByteArray& body) { return ParseUserSettings(write(body), settings); }
};

// ---- The shipped settings file ----
//
// These tests read system/UserSettings.xml through the reader and check what the program then
// shows, through the fields and lookups the rest of the program uses.

namespace {

int countOf(const StringList& l) { return l.count(); }
// The coded entries are kept as lists of pointers and the plain texts as StringList. The two
// overloads give both an int count, so the rows of kRequiredLists can be written alike.
template <typename T> int countOf(const QList<T*>& l) { return int(l.size()); }

// A code list that a region's published module-1 specification defines. The shipped file must
// fill it, unless the row names why the agency's list is not published here: such a list stays
// empty (codes are never made up), and the row fails once it is filled, so that the agency's file
// the new codes come from is added to the project and compared with like the US and GCC lists.
struct RequiredList {
    // Used in failure messages, as is the list name; neither takes part in the check.
    const char* region;
    const char* list;
    // A function and not a pointer to member, because many of the lists sit inside US33Feature,
    // AU30Feature or THFeature, and because two rows ask for the presence of a code instead of a
    // length.
    std::function<int(const TSettings&)> size;
    // Left out in a row, it is null and the list must have entries. When set, the list must have
    // exactly none, and the text becomes part of the failure message, so it should read on from
    // "its codes are".
    const char* notPublishedHere = nullptr;
};

// The GCC procedure types and destinations live in the same lists as the EU ones, so their length
// would say nothing about the GCC. Those two rows return 1 or 0 instead: if indexOf("gcc") gives
// 4, the comparison with 0 yields 1 and the row passes; a missing code gives -1, hence 0, and the
// row fails.
const RequiredList kRequiredLists[] = {
    {"us", "2.01 submission types", [](const TSettings& s) { return countOf(s.USSubmTypes); }},
    {"us", "2.01 submission type names", [](const TSettings& s) { return countOf(s.SubmissionTypeNames); }},
    {"us", "2.01 application types", [](const TSettings& s) { return countOf(s.ApplicationTypes); }},
    {"us", "3.3 application types", [](const TSettings& s) { return countOf(s.US33Feature.ApplicationTypes); }},
    {"us", "3.3 submission types", [](const TSettings& s) { return countOf(s.US33Feature.SubmissionTypes); }},
    {"us", "3.3 submission sub-types", [](const TSettings& s) { return countOf(s.US33Feature.SubmissionSubTypes); }},
    {"us", "3.3 applicant contact types",
     [](const TSettings& s) { return countOf(s.US33Feature.ApplicantContactTypes); }},
    {"us", "3.3 telephone number types",
     [](const TSettings& s) { return countOf(s.US33Feature.TelephoneNumberTypes); }},
    {"us", "3.3 form types", [](const TSettings& s) { return countOf(s.US33Feature.FormTypes); }},
    {"us", "3.3 promotional material audience types",
     [](const TSettings& s) { return countOf(s.US33Feature.PromotionalMaterialAudienceTypes); }},
    {"us", "3.3 promotional material document types",
     [](const TSettings& s) { return countOf(s.US33Feature.PromotionalMaterialDocTypes); }},
    {"us", "3.3 promotional material types",
     [](const TSettings& s) { return countOf(s.US33Feature.PromotionalMaterialTypes); }},
    {"us", "3.3 supplement effective date types",
     [](const TSettings& s) { return countOf(s.US33Feature.SupplementEffectiveDateTypes); }},
    {"eu", "submission types", [](const TSettings& s) { return countOf(s.EUSubmTypeNames); }},
    {"eu", "submission types (search)", [](const TSettings& s) { return countOf(s.EUSubmTypes); }},
    {"eu", "submission unit types", [](const TSettings& s) { return countOf(s.EUSubmUnitTypeNames); }},
    {"eu", "agencies", [](const TSettings& s) { return countOf(s.EUAgencyCodes); }},
    {"eu", "procedure types", [](const TSettings& s) { return countOf(s.ProcedureTypeNames); }},
    {"eu", "destinations", [](const TSettings& s) { return countOf(s.DestinationCodeNames); }},
    {"eu", "document languages", [](const TSettings& s) { return countOf(s.LangCodeList); }},
    {"ca", "regulatory activity types", [](const TSettings& s) { return countOf(s.CASubmTypes); }},
    {"ca", "submission type names", [](const TSettings& s) { return countOf(s.CASubmissionTypeNames); }},
    {"ch", "submission types", [](const TSettings& s) { return countOf(s.CHSubmTypes); },
     "not published here: no Swissmedic module-1 list was found"},
    {"tw", "submission types", [](const TSettings& s) { return countOf(s.TWSubmTypes); },
     "not published here: nothing was found of the DOH format (doh:doh) the program reads"},
    {"za", "submission types", [](const TSettings& s) { return countOf(s.ZASubmTypes); }},
    {"za", "efficacy data types", [](const TSettings& s) { return countOf(s.EfficacyDataType); },
     "not published here: no SAHPRA module-1 list was found"},
    {"gc", "submission types", [](const TSettings& s) { return countOf(s.GCSubmTypes); }},
    {"gc", "submission unit types", [](const TSettings& s) { return countOf(s.GCSubmUnitTypeNames); }},
    {"gc", "agencies", [](const TSettings& s) { return countOf(s.GCAgencyCodes); }},
    {"gc", "procedure types", [](const TSettings& s) { return int(s.ProcedureTypeNames.indexOf("gcc") >= 0); }},
    {"gc", "destinations", [](const TSettings& s) { return int(s.DestinationCodeNames.indexOf("sa") >= 0); }},
    {"au", "3.0 regulatory activity leads", [](const TSettings& s) { return countOf(s.AU30Feature.RegActivityLeads); },
     "not published here: the TGA's reg-activity-lead.xml was not found"},
    {"au", "3.0 sequence descriptions", [](const TSettings& s) { return countOf(s.AU30Feature.SequenceDescriptions); },
     "not published here: the TGA's sequence-description.xml was not found"},
    {"th", "0.91/0.92 regulatory activity leads",
     [](const TSettings& s) { return countOf(s.THFeature.TH092Features.RegActivityLeads); },
     "not published here: no Thai FDA module-1 list was found"},
    {"th", "1.0 regulatory activity leads",
     [](const TSettings& s) { return countOf(s.THFeature.TH10Features.RegActivityLeads); }},
};

// The code and display lists that are read side by side.
struct ParallelLists {
    const char* what;
    // Entry i of this list belongs to entry i of disps. Nothing but the position links them, so an
    // insertion or removal in one list has to be made in the other as well.
    StringList TSettings::*codes;
    StringList TSettings::*disps;
};

// EUSubmTypeNames appears twice because two display lists run beside it, EUSubmTypeValueEX and
// EUSubmTypeValue. A pair in which both lists are empty passes, as 0 equals 0; whether a list may
// be empty is decided by kRequiredLists.
const ParallelLists kParallelLists[] = {
    {"eu submission types", &TSettings::EUSubmTypeNames, &TSettings::EUSubmTypeValueEX},
    {"eu submission types, short", &TSettings::EUSubmTypeNames, &TSettings::EUSubmTypeValue},
    {"eu search list", &TSettings::EUSubmTypes, &TSettings::EUSubmTpesDisp},
    {"us search list", &TSettings::USSubmTypes, &TSettings::USSubmTpesDisp},
    {"ca", &TSettings::CASubmTypes, &TSettings::CASubmTpesDisp},
    {"tw", &TSettings::TWSubmTypes, &TSettings::TWSubmTpesDisp},
    {"ch", &TSettings::CHSubmTypes, &TSettings::CHSubmTypesDisp},
    {"za", &TSettings::ZASubmTypes, &TSettings::ZASubmTypesDisp},
    {"gc", &TSettings::GCSubmTypes, &TSettings::GCSubmTypesDisp},
    {"jp", &TSettings::JPSubmTypes, &TSettings::JPSubmTypesDisp},
    {"au", &TSettings::AUSubmTypes, &TSettings::AUSubmTypesDisp},
    {"au names", &TSettings::AUSubmTypesNames, &TSettings::AUSubmTypesNamesEX},
    {"us 2.01 application types", &TSettings::ApplicationTypes, &TSettings::ApplicationTypesDisp},
    {"procedure types", &TSettings::ProcedureTypeNames, &TSettings::ProcedureTypeValues},
    {"destinations", &TSettings::DestinationCodeNames, &TSettings::DestinationCodeValues},
    {"us 2.01 submission types", &TSettings::SubmissionTypeNames, &TSettings::SubmissionTypeValues},
    {"ca names", &TSettings::CASubmissionTypeNames, &TSettings::CASubmissionTypeValues},
    {"ch names", &TSettings::CHSubmTypeNames, &TSettings::CHSubmTypeValueEX},
    {"tw names", &TSettings::TWSubmTypeNames, &TSettings::TWSubmTypeValueEX},
    {"eu submission units", &TSettings::EUSubmUnitTypeNames, &TSettings::EUSubmUnitTypeValues},
    {"eu agencies", &TSettings::EUAgencyCodes, &TSettings::EUAgencyNames},
    {"gc agencies", &TSettings::GCAgencyCodes, &TSettings::GCAgencyNames},
    {"gc submission units", &TSettings::GCSubmUnitTypeNames, &TSettings::GCSubmUnitTypeValues},
    {"languages", &TSettings::LangCodeList, &TSettings::LangNameList},
    {"za efficacy", &TSettings::EfficacyDataType, &TSettings::EfficacyDTDisp},
};

} // namespace

// Base of the tests that look at the real file. SetUp parses it anew for each test, so a test may
// use the settings freely without affecting the next one.
class ShippedSettingsTest : public SettingsTest {
protected:
    // Points the program's folder at the source tree, so that GetSystemDir() and GetDTDFileDir()
    // lead to the files kept there. Being a member, it is in place before SetUp asks for the path.
    ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    // An empty list of application submission types. The submission-type lookups prefer an
    // application's own types when there are any, so passing this one makes them answer from the
    // settings.
    const TAppSubmissionTypes none;
    void SetUp() override
    {
        // Runs first so that logging is on before the file is parsed; in the other order
        // ReadsWithoutALogLine could not see a complaint of the reader.
        SettingsTest::SetUp();
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so one unreadable
        // file gives one clear message per test instead of a long run of mismatches.
        ASSERT_TRUE(ParseUserSettings(GetSystemDir() + "UserSettings.xml", settings));
    }
};

TEST_F(ShippedSettingsTest, ReadsWithoutALogLine)
{
    // The reading already took place in SetUp, and this looks at what it left behind. Asking for
    // the folder is stricter than counting lines: even an empty log file would fail the test.
    EXPECT_FALSE(QFileInfo::exists(logDir())) << "reading the shipped file writes no log line";
}

TEST_F(ShippedSettingsTest, EveryListTheRegionalSpecificationsDefineIsFilled)
{
    // Uses EXPECT so that one run reports every row that is out of step. Both directions are
    // checked: a list that should have codes but lost them, and a list that was filled although
    // its row still says the agency's codes are not available.
    for (const RequiredList& r : kRequiredLists) {
        const int n = r.size(settings);
        if (r.notPublishedHere)
            EXPECT_EQ(n, 0) << r.region << " " << r.list << " is filled, but its codes are " << r.notPublishedHere
                            << ": add the agency's file and compare the list with it";
        else
            EXPECT_GT(n, 0) << r.region << " " << r.list << " is empty";
    }
}

// Guards the conditions the lookups depend on. They find a code's position and take the display at
// the same position, so unequal lengths, repeats or stray blanks in the file would show users a
// wrong text or a bare code.
TEST_F(ShippedSettingsTest, CodeListsAreParallelUniqueAndUnpadded)
{
    for (const ParallelLists& p : kParallelLists) {
        // The dot in p.codes binds tighter than the .* operator, so this reads the pointer from p
        // first and then applies it to settings. Calling a method on the result, as with disps
        // below, needs the extra parentheses.
        const StringList& codes = settings.*p.codes;
        EXPECT_EQ(codes.count(), (settings.*p.disps).count()) << p.what;
        for (int i = 0; i < codes.count(); ++i) {
            EXPECT_FALSE(codes[i].isEmpty()) << p.what;
            // The reader keeps blanks around a text. A code written as " de" in the file would be
            // stored that way, and a search for "de" would miss it.
            EXPECT_EQ(codes[i], codes[i].trimmed()) << p.what;
            // A repeated code would hide its second display.
            EXPECT_EQ(codes.indexOf(codes[i]), i) << p.what << ": " << codes[i].toStdString() << " repeats";
            EXPECT_FALSE((settings.*p.disps)[i].trimmed().isEmpty()) << p.what << ": " << codes[i].toStdString();
        }
    }
    // A generic lambda, so that it takes any list of pointers to entries with a Code and a
    // Display. Repeats are found by an exact, case-sensitive comparison, which agrees with the
    // lookups of these lists: they do not find "FDAFT1" when the code is "fdaft1".
    const auto checkCoded = [](const char* what, const auto& entries) {
        QStringList seen;
        for (const auto* e : entries) {
            EXPECT_FALSE(e->Code.isEmpty()) << what;
            EXPECT_FALSE(e->Display.isEmpty()) << what << ": " << e->Code.toStdString();
            EXPECT_FALSE(seen.contains(e->Code)) << what << ": " << e->Code.toStdString() << " repeats";
            seen << e->Code;
        }
    };
    // Adds the status check that applies to the US 3.3 entries. The two allowed words are a rule
    // for the shipped file, not for the reader: the reading tests below use "current" and
    // "retired" and expect them to be stored as written.
    const auto checkUS = [&](const char* what, const auto& entries) {
        checkCoded(what, entries);
        for (const TUS33MetaTypeMap* e : entries)
            EXPECT_TRUE(e->Status == "active" || e->Status == "inactive") << what << ": " << e->Code.toStdString();
    };
    // The StringList members are covered by kParallelLists; the lists of coded entries have other
    // types and are therefore named one by one. A new list of this kind needs its own line here.
    const TUS33Features& us = settings.US33Feature;
    checkUS("us33 applicant contact types", us.ApplicantContactTypes);
    checkUS("us33 application types", us.ApplicationTypes);
    checkUS("us33 form types", us.FormTypes);
    checkUS("us33 audience types", us.PromotionalMaterialAudienceTypes);
    checkUS("us33 promotional document types", us.PromotionalMaterialDocTypes);
    checkUS("us33 promotional material types", us.PromotionalMaterialTypes);
    checkUS("us33 submission sub-types", us.SubmissionSubTypes);
    checkUS("us33 submission types", us.SubmissionTypes);
    checkUS("us33 supplement effective date types", us.SupplementEffectiveDateTypes);
    checkUS("us33 telephone number types", us.TelephoneNumberTypes);
    // These entries have no Status, so the plain check is used. Where kRequiredLists expects a
    // list to be empty, the call has nothing to go through until codes are added, and then it
    // applies at once.
    checkCoded("au30 activity leads", settings.AU30Feature.RegActivityLeads);
    checkCoded("au30 sequence descriptions", settings.AU30Feature.SequenceDescriptions);
    checkCoded("th 0.9x activity leads", settings.THFeature.TH092Features.RegActivityLeads);
    checkCoded("th 1.0 activity leads", settings.THFeature.TH10Features.RegActivityLeads);
}

// Known codes of each region come out as the regional specifications publish their texts.
TEST_F(ShippedSettingsTest, KnownCodesShowTheirPublishedTexts)
{
    // The rows pin down behaviour as well as texts. The Canadian "nds" comes back unchanged
    // because that list is case-sensitive and holds "NDS". Of the rows with two codes,
    // "var-type1,psusa" is joined with a comma and a blank for the GCC, while "fdaat1,fdaat3" is
    // joined with a bare comma for US 3.3.
    const struct {
        const char* region;
        // The lookups differ in their parameters, and some are methods of US33Feature or
        // TH10Features. Wrapping each in a function of the code alone lets a single loop run them
        // all.
        std::function<QString(const QString&)> lookup;
        const char* code;
        const char* expected;
    } cases[] = {
        {"eu", [&](const QString& c) { return GetEUSubmTypeDisp(settings, none, c); }, "var-type2",
         "Variation Type II"},
        {"eu", [&](const QString& c) { return GetEUSubmTypeDisp(settings, none, c); }, "psusa",
         "PSUR Single Assessment Procedure"},
        {"eu", [&](const QString& c) { return GetEUSubmTypeDisp(settings, none, c); }, "initial-maa",
         "Initial Marketing Authorisation Application"},
        {"eu", [&](const QString& c) { return GetEUAgencyName(settings, c); }, "DE-BFARM",
         "Germany - BfArM - Bundesinstitut für Arzneimittel und Medizinprodukte"},
        {"eu", [&](const QString& c) { return GetEUAgencyName(settings, c); }, "EU-EMA",
         "EMA - European Medicines Agency"},
        {"eu", [&](const QString& c) { return GetEUSubmUnitTypeDisp(settings, c); }, "validation-response",
         "Response to Validation Issues"},
        {"eu", [&](const QString& c) { return GetProcedureTypeDisp(settings, c); }, "mutual-recognition",
         "Mutual Recognition Procedure (MRP)"},
        {"eu", [&](const QString& c) { return GetDestinationCodeDisp(settings, c); }, "el", "Greece"},
        {"eu", [&](const QString& c) { return GetLanguageDisp(settings, c); }, "sv", "Swedish"},
        {"gc", [&](const QString& c) { return GetDestinationCodeDisp(settings, c); }, "sa", "Saudi Arabia"},
        {"gc", [&](const QString& c) { return GetDestinationCodeDisp(settings, c); }, "ae", "United Arab Emirates"},
        {"gc", [&](const QString& c) { return GetGCAgencyName(settings, c); }, "SA-SFDA",
         "KSA - Saudi Food & Drug Authority"},
        {"gc", [&](const QString& c) { return GetGCAgencyName(settings, c); }, "QA-NHA",
         "QATAR - National Health Authority"},
        {"gc", [&](const QString& c) { return GetGCSubmTypesDisp(settings, none, c); }, "new-nce",
         "New Marketing Authorization Application - New chemical entity"},
        {"gc", [&](const QString& c) { return GetGCSubmTypesDisp(settings, none, c); }, "var-type1,psusa",
         "Variation Type I, PSUR Single Assessment procedure"},
        {"gc", [&](const QString& c) { return GetGCSubmUnitTypeDisp(settings, c); }, "correction",
         "Correction to the published annexes in GCC"},
        {"gc", [&](const QString& c) { return GetGCSubmUnitTypeDisp(settings, c); }, "closing",
         "Provision of the final documents"},
        {"gc", [&](const QString& c) { return GetProcedureTypeDisp(settings, c); }, "gcc", "GCC Procedure"},
        {"gc", [&](const QString& c) { return GetProcedureTypeDisp(settings, c); }, "national", "National Procedure"},
        {"za", [&](const QString& c) { return GetZASubmTypesDisp(settings, none, c); }, "na-nce-ph",
         "New Application - New Chemical Entity, Pharmaceutical"},
        {"za", [&](const QString& c) { return GetZASubmTypesDisp(settings, none, c); }, "post-reg-pa-insp",
         "Post-registration - Pharmaceutical and Analytical, and Inspectorate"},
        {"th", [&](const QString& c) { return settings.THFeature.TH10Features.GetRegAcitvityLeadDisplay(c); },
         "Medical-Devices", "Medical Devices"},
        {"ca", [&](const QString& c) { return GetCASubmTypeDisp(settings, none, c); }, "NDS", "New Drug Submission"},
        {"ca", [&](const QString& c) { return GetCASubmTypeDisp(settings, none, c); }, "SANDS",
         "Supplement to an Abbreviated New Drug Submission"},
        {"ca", [&](const QString& c) { return GetCASubmTypeDisp(settings, none, c); }, "nds", "nds"},
        {"us", [&](const QString& c) { return GetApplicationTypeDisp(settings, "us", "2.01", c); }, "bla",
         "Biologics License Application (BLA)"},
        {"us", [&](const QString& c) { return GetApplicationTypeDisp(settings, "us", "3.3", c); }, "fdaat1,fdaat3",
         "New Drug Application (NDA),Biologic License Application (BLA)"},
        {"us", [&](const QString& c) { return GetApplicationTypeDisp(settings, "us", "3.3", c); }, "fdaat10",
         "Premarket Notification 510k (510K)"},
        {"us", [&](const QString& c) { return settings.US33Feature.GetUS33FormTypeDisp(c); }, "fdaft1",
         "Form FDA 1571: Investigational New Drug Application (IND)"},
        {"us", [&](const QString& c) { return settings.US33Feature.GetUS33FormTypeDisp(c); }, "fdaft11",
         "Form FDA 3938: Drug Master File"},
        {"us", [&](const QString& c) { return settings.US33Feature.GetUS33SubmissionTypeDisp(c); }, "fdast1",
         "Original Application"},
        {"us", [&](const QString& c) { return settings.US33Feature.GetUS33SubmissionTypeDisp(c); }, "fdast11",
         "REMS Supplement"},
        // Sub-types start with "Original": fdasst1 is not "Presubmission".
        {"us", [&](const QString& c) { return settings.US33Feature.GetUS33SubmissionSubTypeDisp(c); }, "fdasst1",
         "Original"},
        {"us", [&](const QString& c) { return settings.US33Feature.GetUS33SubmissionSubTypeDisp(c); }, "fdasst2",
         "Presubmission"},
        {"us", [&](const QString& c) { return settings.US33Feature.GetUS33SubmissionSubTypeDisp(c); }, "fdasst7",
         "Correspondence"},
        {"us", [&](const QString& c) { return settings.US33Feature.GetUS33TelephoneNumberTypeDisp(c); }, "fdatnt2",
         "Fax Telephone Number"},
        {"us", [&](const QString& c) { return settings.US33Feature.GetUS33TelephoneNumberTypeDisp(c); }, "fdatnt3",
         "Mobile Telephone Number"},
        {"us", [&](const QString& c) { return settings.US33Feature.GetUS33ApplicantContactTypeDisp(c); }, "fdaact3",
         "United States Agent"},
        {"us", [&](const QString& c) { return settings.US33Feature.GetUS33SupplementEffectiveDateTypeDisp(c); },
         "fdasedt2", "Changes Being Effected-0 (CBE-0)"},
        // Promotional-material document types are the doc-type codes, not the section names below 1.15.2.
        {"us", [&](const QString& c) { return GetDisplayByCode(c, settings.US33Feature.PromotionalMaterialDocTypes); },
         "fdapmdt1", "Promotional 2253"},
        {"us", [&](const QString& c) { return GetDisplayByCode(c, settings.US33Feature.PromotionalMaterialDocTypes); },
         "fdapmdt6", "Pre-Dissemination Review of Television Ads"},
        // An inactive code still shows its text in a submission that uses it.
        {"us", [&](const QString& c) { return GetDisplayByCode(c, settings.US33Feature.PromotionalMaterialTypes); },
         "fdapmt17", "Other"},
        {"us", [&](const QString& c) { return GetDisplayByCode(c, settings.US33Feature.PromotionalMaterialTypes); },
         "fdapmt47", "PDURS"},
        {"us",
         [&](const QString& c) { return GetDisplayByCode(c, settings.US33Feature.PromotionalMaterialAudienceTypes); },
         "fdapmat2", "Professional"},
    };
    // The expected texts contain characters outside ASCII, such as the ü in the German agency's
    // name, so they are decoded as UTF-8 explicitly before the comparison.
    for (const auto& c : cases) EXPECT_EQ(c.lookup(c.code), QString::fromUtf8(c.expected)) << c.region << " " << c.code;
}

// Complements the table of known texts: it knows no text itself, but goes through the whole of
// each list and so catches a lookup that reads from another region's list or is off by one
// position.
TEST_F(ShippedSettingsTest, EveryCodeOfAListShowsItsOwnDisplay)
{
    // Each shipped code list, looked up entry by entry, gives the display at the same position;
    // a code no list holds comes back unchanged.
    const struct {
        const char* what;
        // References to the lists in the fixture's settings, so nothing is copied; the settings
        // outlive the table.
        const StringList& codes;
        const StringList& disps;
        std::function<QString(const QString&)> lookup;
    } cases[] = {
        {"eu", settings.EUSubmTypeNames, settings.EUSubmTypeValueEX,
         [&](const QString& c) { return GetEUSubmTypeDisp(settings, none, c); }},
        {"ca", settings.CASubmTypes, settings.CASubmTpesDisp,
         [&](const QString& c) { return GetCASubmTypeDisp(settings, none, c); }},
        {"tw", settings.TWSubmTypes, settings.TWSubmTpesDisp,
         [&](const QString& c) { return GetTWSubmTypeDisp(settings, none, c); }},
        {"ch", settings.CHSubmTypes, settings.CHSubmTypesDisp,
         [&](const QString& c) { return GetCHSubmTypesDisp(settings, none, c); }},
        {"za", settings.ZASubmTypes, settings.ZASubmTypesDisp,
         [&](const QString& c) { return GetZASubmTypesDisp(settings, none, c); }},
        {"gc", settings.GCSubmTypes, settings.GCSubmTypesDisp,
         [&](const QString& c) { return GetGCSubmTypesDisp(settings, none, c); }},
        {"eu agency", settings.EUAgencyCodes, settings.EUAgencyNames,
         [&](const QString& c) { return GetEUAgencyName(settings, c); }},
        {"gc agency", settings.GCAgencyCodes, settings.GCAgencyNames,
         [&](const QString& c) { return GetGCAgencyName(settings, c); }},
        {"eu unit", settings.EUSubmUnitTypeNames, settings.EUSubmUnitTypeValues,
         [&](const QString& c) { return GetEUSubmUnitTypeDisp(settings, c); }},
        {"gc unit", settings.GCSubmUnitTypeNames, settings.GCSubmUnitTypeValues,
         [&](const QString& c) { return GetGCSubmUnitTypeDisp(settings, c); }},
        {"destination", settings.DestinationCodeNames, settings.DestinationCodeValues,
         [&](const QString& c) { return GetDestinationCodeDisp(settings, c); }},
        {"procedure", settings.ProcedureTypeNames, settings.ProcedureTypeValues,
         [&](const QString& c) { return GetProcedureTypeDisp(settings, c); }},
        {"language", settings.LangCodeList, settings.LangNameList,
         [&](const QString& c) { return GetLanguageDisp(settings, c); }},
        {"efficacy", settings.EfficacyDataType, settings.EfficacyDTDisp,
         [&](const QString& c) { return GetEfficacyDataTypeDisp(settings, c); }},
        {"us 2.01 application", settings.ApplicationTypes, settings.ApplicationTypesDisp,
         [&](const QString& c) { return GetApplicationTypeDisp(settings, "us", "2.01", c); }},
    };
    // Lists that are empty in the shipped file skip the inner loop and still get the check of an
    // unknown code. That code holds neither a comma nor a blank, so the lookups that split their
    // input treat it as one code and return it whole.
    for (const auto& c : cases) {
        for (int i = 0; i < c.codes.count(); ++i) EXPECT_EQ(c.lookup(c.codes[i]), c.disps[i]) << c.what;
        EXPECT_EQ(c.lookup("no-such-code"), "no-such-code") << c.what;
    }
    // The US 3.3 displays come from entry objects instead of parallel lists, so they do not fit
    // the table above. Here the entry itself supplies both the code to look up and the text to
    // expect.
    for (const TUS33ApplicationType* t : settings.US33Feature.ApplicationTypes)
        EXPECT_EQ(GetApplicationTypeDisp(settings, "us", "3.3", t->Code), t->Display);
    const TUS33Features& us = settings.US33Feature;
    for (const TUS33FormType* t : us.FormTypes) EXPECT_EQ(us.GetUS33FormTypeDisp(t->Code), t->Display);
    for (const TUS33SubmissionType* t : us.SubmissionTypes)
        EXPECT_EQ(us.GetUS33SubmissionTypeDisp(t->Code), t->Display);
    for (const TUS33SubmissionSubType* t : us.SubmissionSubTypes)
        EXPECT_EQ(us.GetUS33SubmissionSubTypeDisp(t->Code), t->Display);
    for (const TUS33ApplicantContactType* t : us.ApplicantContactTypes)
        EXPECT_EQ(us.GetUS33ApplicantContactTypeDisp(t->Code), t->Display);
    for (const TUS33TelephoneNumberType* t : us.TelephoneNumberTypes)
        EXPECT_EQ(us.GetUS33TelephoneNumberTypeDisp(t->Code), t->Display);
    for (const TUS33SupplementEffectiveDateType* t : us.SupplementEffectiveDateTypes)
        EXPECT_EQ(us.GetUS33SupplementEffectiveDateTypeDisp(t->Code), t->Display);
}

// ---- The agencies' own files ----
//
// The US 3.3 lists are the FDA's valid-values files (copies in tests/data/regional/us), the GCC
// lists those of the GCC module-1 DTD package the program ships in system/DTDFile: codes, order,
// texts and (US) status are compared, so that an edit of the settings cannot drift from them.

namespace {

// One "code | display | status" line per entry.
QStringList codeDisplayStatus(const QList<TUS33MetaTypeMap*>& entries)
{
    // Joining the three values into one string lets a single comparison of two string lists cover
    // code, text, status and order, with the differing entry readable in the message. The
    // separator must be the one fdaValidValues uses, and another test splits at it too.
    QStringList lines;
    for (const TUS33MetaTypeMap* e : entries) lines << e->Code + " | " + e->Display + " | " + e->Status;
    return lines;
}

template <typename Entry> QList<TUS33MetaTypeMap*> asMaps(const QList<Entry*>& entries)
{
    // A list of pointers to a derived type does not convert to a list of pointers to its base,
    // although each pointer does. The range constructor converts them one at a time. The entries
    // themselves are not copied, so the settings must outlive the result.
    return QList<TUS33MetaTypeMap*>(entries.begin(), entries.end());
}

// The entries of an FDA valid-values file ("code-display" children of its root), in file order.
QStringList fdaValidValues(const QString& file, QString* version)
{
    // Gives the lines in the same form as codeDisplayStatus, so the two can be compared directly.
    // If the file cannot be loaded, the failure is recorded here, the result is empty and version
    // is left as the caller set it.
    xml::Document doc;
    if (!doc.load(file)) {
        ADD_FAILURE() << "cannot read " << file.toStdString();
        return {};
    }
    const xml::Node root = doc.documentElement();
    *version = root.attribute("version-number");
    QStringList lines;
    for (const xml::Node& e : root.childElements("code-display"))
        lines << e.attribute("code") + " | " + e.attribute("display") + " | " + e.attribute("status");
    return lines;
}

// The values of an enumerated attribute of a DTD ("<!ATTLIST element attribute (a | b) ...>").
QStringList dtdEnumeration(const QString& dtd, const QString& element, const QString& attribute)
{
    // For "submission" and "type" this finds a declaration such as <!ATTLIST submission type (a |
    // b) and captures "a | b". The blank required after the element name keeps "submission" from
    // matching "submission-unit". The attribute has to be the first one declared in that ATTLIST.
    // Since [^)] and \s also match line ends, the enumeration may run over several lines. Names
    // are escaped so that they are matched literally.
    const QRegularExpression declared(
        QStringLiteral("<!ATTLIST\\s+%1\\s+%2\\s*\\(([^)]*)\\)")
            .arg(QRegularExpression::escape(element), QRegularExpression::escape(attribute)));
    QStringList values;
    // Splitting "a | b" gives "a " and " b", hence the trimming. When nothing matches, the capture
    // is empty and so is the result; callers notice by comparing with a count or a fixed list.
    for (const QString& v : declared.match(dtd).captured(1).split('|', Qt::SkipEmptyParts)) values << v.trimmed();
    return values;
}

// The values of a parameter entity that holds an enumeration ("<!ENTITY % name "(a|b)">").
QStringList dtdEntityEnumeration(const QString& dtd, const QString& name)
{
    // For "env-countries" this matches <!ENTITY % env-countries "(a|b)" and captures "a|b". The
    // opening parenthesis must follow the quotation mark directly. The first percent sign is part
    // of the DTD syntax: arg() replaces a percent sign followed by a digit, so it leaves this one
    // alone and fills in %1.
    const QRegularExpression declared(
        QStringLiteral("<!ENTITY\\s+%\\s+%1\\s+\"\\(([^)]*)\\)\"").arg(QRegularExpression::escape(name)));
    QStringList values;
    for (const QString& v : declared.match(dtd).captured(1).split('|', Qt::SkipEmptyParts)) values << v.trimmed();
    return values;
}

// Walks the whole subtree depth first and appends matches to out in document order. A match is
// searched as well, so nested elements of the same name are found too. Names are compared as
// written, prefix included. The node passed in is not itself a candidate, and out is not cleared
// first.
void collectElements(const xml::Node& node, const QString& name, QList<xml::Node>& out)
{
    for (const xml::Node& child : node.childElements()) {
        if (child.name() == name) out << child;
        collectElements(child, name, out);
    }
}

// The texts a stylesheet's template of `mode` shows per code: each "xsl:when" tests "@x='code'".
// Runs of blanks count as one, as the page the stylesheet writes shows them.
QMap<QString, QString> stylesheetTexts(const xml::Node& stylesheet, const QString& mode)
{
    // Takes "@type='gcc'" apart and captures "gcc". The anchors at both ends reject longer
    // conditions, for instance two tests joined by "or", so such a branch adds no text and its
    // code is later reported as having none.
    static const QRegularExpression test(QStringLiteral("^@[\\w-]+='([^']*)'$"));
    QMap<QString, QString> texts;
    for (const xml::Node& t : stylesheet.childElements("xsl:template")) {
        // Several templates may match different nodes under the same mode; all of them add to one
        // map, and for a code that occurs twice the later text replaces the earlier.
        if (t.attribute("mode") != mode) continue;
        // An xsl:when stands inside an xsl:choose, never directly below the template, so looking
        // at the template's own children would find nothing.
        QList<xml::Node> whens;
        collectElements(t, "xsl:when", whens);
        for (const xml::Node& w : whens) {
            const QRegularExpressionMatch m = test.match(w.attribute("test"));
            if (m.hasMatch()) texts.insert(m.captured(1), w.text().simplified());
        }
    }
    return texts;
}

} // namespace

TEST_F(ShippedSettingsTest, UsListsAreTheFdaValidValuesFiles)
{
    const TUS33Features& us = settings.US33Feature;
    const struct {
        const char* file;
        // Built with asMaps so that lists of different entry types fit one column. It holds
        // pointers into the settings, not copies of the entries.
        QList<TUS33MetaTypeMap*> entries;
        // The version and the count describe the copy in the test data. When that file is replaced
        // by a newer one, these two values have to be changed along with the settings.
        const char* version;
        int count;
    } lists[] = {
        {"form-type.xml", asMaps(us.FormTypes), "1.4", 11},
        {"promotional-material-doc-type.xml", asMaps(us.PromotionalMaterialDocTypes), "1.2", 6},
        {"promotional-material-type.xml", asMaps(us.PromotionalMaterialTypes), "1.3", 47},
        {"supplement-effective-date-type.xml", asMaps(us.SupplementEffectiveDateTypes), "1.1", 3},
        {"submission-type.xml", asMaps(us.SubmissionTypes), "1.3", 11},
        {"submission-sub-type.xml", asMaps(us.SubmissionSubTypes), "1.1", 7},
        {"application-type.xml", asMaps(us.ApplicationTypes), "1.1", 10},
        {"applicant-contact-type.xml", asMaps(us.ApplicantContactTypes), "1.2", 4},
        {"telephone-number-type.xml", asMaps(us.TelephoneNumberTypes), "1.1", 3},
        {"promotional-material-audience-type.xml", asMaps(us.PromotionalMaterialAudienceTypes), "1.1", 2},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.file);
        // A fresh string in each round: fdaValidValues does not touch it when loading fails, so an
        // old value would otherwise pass for the version of the current file.
        QString version;
        const QStringList fda =
            fdaValidValues(testsupport::SourceDir() + "/tests/data/regional/us/fda-valid-values/" + l.file, &version);
        EXPECT_EQ(version, l.version);
        EXPECT_EQ(fda.size(), l.count);
        EXPECT_EQ(codeDisplayStatus(l.entries), fda) << "codes, texts, status and order of the FDA's file";
    }
    // The FDA retired three promotional material types; they stay listed.
    QStringList inactive;
    for (const TUS33PromotionalMaterialType* t : us.PromotionalMaterialTypes)
        if (t->Status == "inactive") inactive << t->Code;
    // Pins both which codes are inactive and their order in the list. Dropping one of them from
    // the settings would leave submissions that use it showing the bare code.
    EXPECT_EQ(inactive, (QStringList{"fdapmt17", "fdapmt20", "fdapmt34"}));
}

// An open US 3.3 application lists its submission types from system/SubmissionType: the FDA's
// codes and texts in the FDA's order; the list of applications that mix 2.01 and 3.3 sequences
// gives every FDA code its FDA text.
TEST_F(ShippedSettingsTest, UsApplicationSubmissionTypesAreTheFdaFile)
{
    // Required by the signature of fdaValidValues; the version is not looked at here because
    // UsListsAreTheFdaValidValuesFiles already does so.
    QString version;
    QStringList fda;
    for (const QString& line : fdaValidValues(
             testsupport::SourceDir() + "/tests/data/regional/us/fda-valid-values/submission-type.xml", &version))
        fda << line.section(" | ", 0, 1);
    // Stops here if the reference is incomplete. With an empty reference, an equally empty list
    // from the application would count as a match below.
    ASSERT_EQ(fda.size(), 11);

    // LoadAllSubmissionTypes takes no arguments and works from the object's own fields, so the
    // region and DTD version must be set before it is called.
    TApplicationInfo app;
    app.Region = "us";
    app.RegionDtdVersion = "3.3";
    app.LoadAllSubmissionTypes();
    QStringList listed;
    for (const auto& entry : app.GetAllSubmissionTypes()) listed << entry.Object->Code + " | " + entry.Object->Display;
    EXPECT_EQ(listed, fda);

    // Changing the flag alone does not rebuild the list, so the types are loaded a second time.
    // This list is checked code by code through GetAppSubmTypeDisp and not as a whole, because it
    // also has to serve 2.01 sequences and may hold more than the FDA's entries.
    app.IsMixedDtd = true;
    app.LoadAllSubmissionTypes();
    ASSERT_FALSE(app.GetAllSubmissionTypes().empty());
    for (const QString& line : fda) {
        // Each line has the form "code | text", so section 0 is what the lookup receives and
        // section 1 what it must return.
        const QString code = line.section(" | ", 0, 0);
        EXPECT_EQ(GetAppSubmTypeDisp(app.GetAllSubmissionTypes(), code), line.section(" | ", 1, 1))
            << code.toStdString();
    }
}

TEST_F(ShippedSettingsTest, GccListsAreThoseOfTheGccDtdPackage)
{
    // Hides the fixture's temporary folder of the same name for the rest of this test. File names
    // are appended without a separator, so the value has to end in one.
    const QString dir = GetDTDFileDir();
    const QString envelope = QString::fromUtf8(testsupport::ReadFile(dir + "gc-envelope.mod"));
    const QString regional = QString::fromUtf8(testsupport::ReadFile(dir + "gc-regional.dtd"));
    // Makes sure that the package is the one the numbers below were taken from. Both searches are
    // for literal text, and the second includes the exact run of blanks in the DTD, so even a
    // reformatted file stops the test here.
    ASSERT_TRUE(envelope.contains("Version 1.2")) << "gc-envelope.mod 1.2";
    ASSERT_TRUE(regional.contains("dtd-version    CDATA #FIXED   \"1.1\"")) << "gc-regional.dtd 1.1";
    xml::Document xsl;
    ASSERT_TRUE(xsl.load(dir + "gc-regional.xsl"));
    const xml::Node sheet = xsl.documentElement();

    // The GCC's own lists: the DTD's codes in its order, the stylesheet's texts.
    const struct {
        const char* what;
        // The codes and texts are held by value because the helpers build them on the spot; the
        // two shipped lists are references into the settings.
        QStringList codes;
        QMap<QString, QString> texts;
        const StringList& shippedCodes;
        const StringList& shippedTexts;
        int count;
    } lists[] = {
        {"submission types", dtdEnumeration(envelope, "submission", "type"), stylesheetTexts(sheet, "submission"),
         settings.GCSubmTypes, settings.GCSubmTypesDisp, 17},
        {"submission unit types", dtdEnumeration(envelope, "submission-unit", "type"),
         stylesheetTexts(sheet, "submission-unit"), settings.GCSubmUnitTypeNames, settings.GCSubmUnitTypeValues, 6},
        {"agencies", dtdEnumeration(envelope, "agency", "code"), stylesheetTexts(sheet, "agency"),
         settings.GCAgencyCodes, settings.GCAgencyNames, 7},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.what);
        // Also guards the helpers: if a pattern no longer matches the DTD, the list is empty and
        // this check says so, whatever the settings hold.
        EXPECT_EQ(l.codes.size(), l.count);
        EXPECT_EQ(l.shippedCodes.items(), l.codes) << "codes and order of the DTD";
        // Must hold before the loop, which uses one index for both shipped lists.
        ASSERT_EQ(l.shippedTexts.count(), l.shippedCodes.count());
        for (int i = 0; i < l.shippedCodes.count(); ++i) {
            const QString code = l.shippedCodes[i];
            // QMap::value() returns an empty string for a missing key, which would look like a
            // wrong text. Asserting the key first tells the two cases apart and names the code.
            ASSERT_TRUE(l.texts.contains(code)) << code.toStdString() << " has no text in the stylesheet";
            EXPECT_EQ(l.shippedTexts[i].toStdString(), l.texts.value(code).toStdString()) << code.toStdString();
        }
    }

    // Procedure types and countries share the lists of the EU envelope.
    const QStringList procedures = dtdEnumeration(envelope, "procedure", "type");
    // The fixed list keeps the loop below from passing without doing anything when no procedure
    // type was found in the DTD.
    EXPECT_EQ(procedures, (QStringList{"gcc", "national"}));
    const QMap<QString, QString> procedureTexts = stylesheetTexts(sheet, "procedure");
    for (const QString& p : procedures) EXPECT_EQ(GetProcedureTypeDisp(settings, p), procedureTexts.value(p));

    const QStringList countries = dtdEntityEnumeration(envelope, "env-countries");
    EXPECT_EQ(countries, (QStringList{"ae", "common", "bh", "kw", "om", "qa", "sa", "ye"}));
    EXPECT_EQ(dtdEntityEnumeration(regional, "countries"), countries) << "envelope and sections name the same";
    // Walks the DTD's countries and requires their positions in the destination list to rise. With
    // "ae" at 30 and "bh" at 31 the check passes; "kw" at 29 after that would fail. Other
    // destinations may lie between them. Starting at -1 lets the first country stand at position
    // 0.
    int previous = -1;
    for (const QString& c : countries) {
        const int at = settings.DestinationCodeNames.indexOf(c);
        ASSERT_GE(at, 0) << c.toStdString() << " is no destination";
        // A lookup returns the code itself when it has no display, so a result that differs from
        // the code shows that the country has a text.
        EXPECT_NE(GetDestinationCodeDisp(settings, c), c);
        // Skips both the comparison and the update of previous, so the position of "common"
        // affects neither its neighbours nor the countries after it.
        if (c == "common") continue; // shared with the EU, listed with its countries
        EXPECT_GT(at, previous) << c.toStdString() << " out of the DTD's order";
        previous = at;
    }

    // The DTD set ectdgen and the tests write into util/dtd is the same package.
    for (const char* file : {"gc-regional.dtd", "gc-envelope.mod", "gc-leaf.mod"})
        EXPECT_EQ(testsupport::ReadFile(dir + "gc-1.1/" + file), testsupport::ReadFile(dir + file)) << file;
}

TEST_F(ShippedSettingsTest, SectionChangeHistoriesAreWellFormed)
{
    const struct {
        const char* region;
        // References into the settings. Every region's history has the same entry type, so one
        // loop can apply the same rules to all eight.
        const QList<TeCTDSpec*>& changes;
    } histories[] = {
        {"ca", settings.CAeCTDSpecUniqueList}, {"au", settings.AUeCTDSpecUniqueList},
        {"gc", settings.GCeCTDSpecUniqueList}, {"za", settings.ZAeCTDSpecUniqueList},
        {"th", settings.THeCTDSpecUniqueList}, {"eu", settings.EUeCTDSpecUniqueList},
        {"us", settings.USeCTDSpecUniqueList}, {"ch", settings.CHeCTDSpecUniqueList},
    };
    for (const auto& h : histories) {
        // Starts afresh for each region, since two regions may rename a section of the same name
        // independently.
        QStringList renamed;
        for (const TeCTDSpec* c : h.changes) {
            EXPECT_NE(c->preVerSpecName, c->currVerSpecName) << h.region;
            EXPECT_FALSE(c->preVerSpecName.isEmpty()) << h.region;
            EXPECT_FALSE(c->currVerSpecName.isEmpty()) << h.region;
            // Versions are compared as text, character by character: "2.01" comes before "3.3"
            // because '2' sorts before '3'. Equal versions fail as well, since the result must be
            // below 0.
            EXPECT_LT(QString::compare(c->FromVersion, c->ToVersion), 0)
                << h.region << ": " << c->preVerSpecName.toStdString() << " renamed to an older version";
            // Each old name may occur once in a region's history; with two entries for it, the new
            // name would depend on which of them is found first.
            EXPECT_FALSE(renamed.contains(c->preVerSpecName)) << h.region << ": renamed twice";
            renamed << c->preVerSpecName;
        }
    }
    // The US 3.3 DTD renamed sections of the 2.01 DTD; every one keeps its section number.
    ASSERT_EQ(settings.USeCTDSpecUniqueList.size(), 11);
    for (const TeCTDSpec* c : settings.USeCTDSpecUniqueList) {
        EXPECT_EQ(c->FromVersion, "2.01");
        EXPECT_EQ(c->ToVersion, "3.3");
    }
    EXPECT_TRUE(settings.EUeCTDSpecUniqueList.isEmpty()) << "the shipped EU DTDs rename no module-1 section";
}

// The shipped file names no placeholder address: an address is either left out or a real one.
TEST_F(ShippedSettingsTest, WebAddressesAreRealOrLeftOut)
{
    for (const QString& address : {settings.OnlineHelpURL, settings.SubmArchiveDefaultAddress, settings.CompanyWebsite,
                                   settings.CorvaneHelperURL}) {
        if (address.isEmpty()) continue;
        const QUrl url(address);
        // The scheme is tested besides isValid() because QUrl also accepts a text without one,
        // such as a bare host name, and treats it as a relative path. Such a text has no scheme
        // and fails here.
        EXPECT_TRUE(url.isValid() && url.scheme() == "https") << address.toStdString();
        EXPECT_FALSE(url.host().contains("example")) << address.toStdString();
    }
}

TEST_F(ShippedSettingsTest, LanguageSettingsFindEveryListedLanguageFile)
{
    // Fatal because first() on the next line needs at least one entry.
    ASSERT_FALSE(settings.LanguagesList.isEmpty());
    EXPECT_EQ(settings.LanguagesList.first()->LanguageName, "en") << "English is the default language";
    // The placeholder stands for the language name. Without it the languages could not have
    // separate files, and with two of them a single name would not fill the pattern.
    EXPECT_EQ(settings.LanguageFileName.count("%s"), 1);
    EXPECT_TRUE(settings.LanguageFolderName.endsWith('\\') || settings.LanguageFolderName.endsWith('/'));

    // One object serves all languages. The folder, file pattern and common category are set once;
    // then in each round ApplicationLanguage has to be assigned before GetLangFileName(), which
    // takes no argument and forms the path from the object's state.
    TDmLang lang;
    lang.SetLanguageFileSettings(settings.LanguageFolderName, settings.LanguageFileName,
                                 settings.LanguageCategoryCommon);
    for (const TLanguageType* language : settings.LanguagesList) {
        EXPECT_FALSE(language->LanguageDisplay.isEmpty());
        lang.ApplicationLanguage = language->LanguageName;
        EXPECT_TRUE(QFileInfo::exists(lang.GetLangFileName())) << lang.GetLangFileName().toStdString();
        lang.LoadLanguageFile(lang.GetLangFileName());
        // Loading a file is not enough to show that the settings fit it. The category name is
        // stored in the settings, while the categories themselves are in the language files, so a
        // rename on one side alone would go unnoticed without this search.
        const bool hasCommon = std::any_of(lang.Items().begin(), lang.Items().end(), [&](const TLangStringItem& i) {
            return i.Category == settings.LanguageCategoryCommon;
        });
        EXPECT_TRUE(hasCommon) << "the common category named by the settings exists";
    }
}

// ---- Reading rules ----

TEST_F(SettingsTest, OnlyLanguagesGiveTwoEntriesInOrderAndNothingElse)
{
    ASSERT_TRUE(read(
        R"(<languages><language name="en">English</language><language name="zh-CN">Chinese</language></languages>)"));
    ASSERT_EQ(settings.LanguagesList.size(), 2);
    EXPECT_EQ(settings.LanguagesList[0]->LanguageName, "en");
    EXPECT_EQ(settings.LanguagesList[0]->LanguageDisplay, "English");
    EXPECT_EQ(settings.LanguagesList[1]->LanguageName, "zh-CN");
    EXPECT_EQ(settings.LanguagesList[1]->LanguageDisplay, "Chinese");
    // The two languages are the only entries counted over all lists, which shows that the element
    // fills no other list.
    EXPECT_EQ(totalEntries(settings), 2);
    EXPECT_TRUE(settings.LanguageFolderName.isEmpty());
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(SettingsTest, ListChildrenOfAnyNameAddTheirTextsInOrder)
{
    // The expected entries follow one by one: "a" and "b" from the first two children, an empty
    // text from x, "  padded  " from y, "cd" from z because nested text is joined, then "e" and
    // "loose text" from the second lang_codes element. The XML comment and the line breaks between
    // children add nothing.
    ASSERT_TRUE(read(R"(<lang_codes>
        <item>a</item><code>b</code><!-- not an entry --><x/><y>  padded  </y><z><inner>c</inner>d</z>
      </lang_codes>
      <lang_codes><item>e</item>loose text</lang_codes>
      <lang_names/><leaf_attributes></leaf_attributes>)"));
    EXPECT_TRUE(settings.LangNameList.isEmpty()) << "an empty list element adds nothing";
    EXPECT_TRUE(settings.LeafAttrList.isEmpty());
    EXPECT_EQ(settings.LangCodeList.items(), QStringList({"a", "b", "", "  padded  ", "cd", "e", "loose text"}))
        << "an empty child adds an empty text; texts are not trimmed; a repeated list element adds; "
           "a text child counts like an element";
}

TEST_F(SettingsTest, ElementNamesAreCaseSensitiveAndUnknownOnesIgnored)
{
    // The accepted spelling comes first and two others follow. Since a repeated value replaces the
    // earlier one, a reader that ignored case would end with "mixed", so the order of these lines
    // is part of the test.
    ASSERT_TRUE(read(R"(root text is ignored
      <LANGUAGE_FILENAME>language_%s.xml</LANGUAGE_FILENAME>
      <language_filename>lower</language_filename>
      <Language_FileName>mixed</Language_FileName>
      <LANGUAGES><language name="xx">ignored</language></LANGUAGES>
      <Lang_Codes><item>ignored</item></Lang_Codes>
      <something_else><item>ignored</item></something_else>)"));
    EXPECT_EQ(settings.LanguageFileName, "language_%s.xml");
    EXPECT_EQ(totalEntries(settings), 0);
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(SettingsTest, AnyRootNameIsAccepted)
{
    // Written without settingsXml(), which would add the usual root element and the XML
    // declaration; this file has neither.
    const QString path = dir.filePath("other.xml");
    ASSERT_TRUE(testsupport::WriteFile(
        path, "<anything><LANGUAGE_CATEGORY_COMMON>common</LANGUAGE_CATEGORY_COMMON></anything>"));
    ASSERT_TRUE(ParseUserSettings(path, settings));
    EXPECT_EQ(settings.LanguageCategoryCommon, "common");
}

TEST_F(SettingsTest, ValueElementsTakeTheirTextAsWritten)
{
    ASSERT_TRUE(read(R"(<OnlineHelpURL/>
      <Company_Website>first</Company_Website>
      <Company_Website> https://example.org/ </Company_Website>
      <LANGUAGE_FOLDER_NAME>languages\</LANGUAGE_FOLDER_NAME>)"));
    EXPECT_EQ(settings.OnlineHelpURL, "") << "present and empty";
    EXPECT_EQ(settings.SubmArchiveDefaultAddress, "") << "absent";
    EXPECT_EQ(settings.CompanyWebsite, " https://example.org/ ") << "a repeated value replaces, untrimmed";
    EXPECT_EQ(settings.LanguageFolderName, "languages\\");
}

TEST_F(SettingsTest, EntriesHistoriesAndUserInterfaceSettingsTakeTheirAttributes)
{
    ASSERT_TRUE(read(R"(
      <UISettingName><us>US_FiltersSettings.xml</us><eu/></UISettingName>
      <EU_SECTION_CHANGE_HISTORY><c from="old" to="new" fromversion="1.4" toversion="2.0"/></EU_SECTION_CHANGE_HISTORY>
      <us33-submission-type><e code="fdast1" display="Original Application" status="current"/></us33-submission-type>
      <us33-submission-type><e code="fdast2" display="Efficacy Supplement" status="retired"/></us33-submission-type>
      <au30-sequence-description><e code="seq-desc-1" display="Initial"/></au30-sequence-description>
      <th10-reg-activity-lead><e code="th-1" display="Lead one"/></th10-reg-activity-lead>)"));
    ASSERT_EQ(settings.UISettingNames.size(), 2u);
    // The name of the child element is the key, stored both as the entry's Text and in NodeName,
    // and its content is the file name. An empty child such as eu still makes an entry, with an
    // empty FileName.
    EXPECT_EQ(settings.UISettingNames[0].Text, "us");
    EXPECT_EQ(settings.UISettingNames[0].Object->NodeName, "us");
    EXPECT_EQ(settings.UISettingNames[0].Object->FileName, "US_FiltersSettings.xml");
    EXPECT_EQ(settings.UISettingNames[1].Object->FileName, "");
    ASSERT_EQ(settings.EUeCTDSpecUniqueList.size(), 1);
    // Shows which attribute goes where: "from" and "to" fill the previous and the current section
    // name, "fromversion" and "toversion" the two versions. Swapping a pair would turn renames
    // around without any error from the reader.
    const TeCTDSpec* change = settings.EUeCTDSpecUniqueList[0];
    EXPECT_EQ(change->preVerSpecName, "old");
    EXPECT_EQ(change->currVerSpecName, "new");
    EXPECT_EQ(change->FromVersion, "1.4");
    EXPECT_EQ(change->ToVersion, "2.0");
    ASSERT_EQ(settings.US33Feature.SubmissionTypes.size(), 2) << "a repeated entry element adds";
    EXPECT_EQ(settings.US33Feature.SubmissionTypes[1]->Status, "retired");
    EXPECT_EQ(settings.AU30Feature.GetSeqDescDisplay("seq-desc-1"), "Initial");
    EXPECT_EQ(settings.THFeature.TH10Features.GetRegAcitvityLeadDisplay("th-1"), "Lead one");
    EXPECT_EQ(settings.THFeature.TH092Features.GetRegAcitvityLeadDisplay("th-1"), "th-1")
        << "a version 1.0 code does not count for 0.91/0.92";
}

// An entry without an attribute its kind requires ends the reading at that point.
struct MissingAttributeCase {
    // Also serves as the suffix of the generated test name, so it must be unique among the cases
    // and use letters, digits or underscores, as GoogleTest requires.
    const char* name;
    const char* broken; // the setting element with the faulty entry
    const char* attribute; // named in the log line
};

// GoogleTest finds this function by its name and argument type. Without it a failing case would be
// described by the raw bytes of the struct.
void PrintTo(const MissingAttributeCase& c, std::ostream* os) { *os << c.name; }

// Combines the settings fixture with a parameter, so each case runs with its own folder, its own
// settings and its own log, and the count of log lines starts from nothing.
class SettingsMissingAttributeTest : public SettingsTest,
                                     public ::testing::WithParamInterface<MissingAttributeCase> { };

TEST_P(SettingsMissingAttributeTest, EndsTheReadingKeepsWhatWasReadAndLogsOnce)
{
    const MissingAttributeCase& c = GetParam();
    // Places the broken element between two good lists. The reader works in document order, so the
    // first list shows that earlier settings survive and the last one that nothing after the error
    // is read.
    const QByteArray body = QByteArray("<lang_codes><item>before</item></lang_codes>\n") + c.broken
        + "\n<lang_names><item>after</item></lang_names>";
    EXPECT_FALSE(read(body));
    EXPECT_EQ(settings.LangCodeList.items(), QStringList({"before"}));
    EXPECT_TRUE(settings.LangNameList.isEmpty()) << "settings after the fault are not read";
    const QStringList lines = logLines();
    // Fatal because the first line is accessed next. Exactly one line also means that the error is
    // not logged a second time on the way out.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(" - Error occured in ParseUserSettings(): ")) << lines[0].toStdString();
    // The attribute is searched with its quotation marks, so the message has to name it as a
    // quoted word; a mere occurrence of "code" or "name" in other text is not enough.
    EXPECT_TRUE(lines[0].contains(QString("\"%1\"").arg(c.attribute))) << lines[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Entries, SettingsMissingAttributeTest,
    ::testing::Values(
        MissingAttributeCase{"UsFormTypeWithoutStatus",
                             R"(<us33-form-type><e code="fdaft1" display="Form FDA 1571"/></us33-form-type>)",
                             "status"},
        MissingAttributeCase{"AuLeadWithoutDisplay",
                             R"(<au30-reg-activity-lead><e code="x"/></au30-reg-activity-lead>)", "display"},
        MissingAttributeCase{"ThLeadWithoutCode",
                             R"(<th092-reg-activity-lead><e display="x"/></th092-reg-activity-lead>)", "code"},
        MissingAttributeCase{"LanguageWithoutName", R"(<languages><language>English</language></languages>)", "name"},
        MissingAttributeCase{
            "HistoryWithoutToVersion",
            R"(<CH_SECTION_CHANGE_HISTORY><c from="a" to="b" fromversion="1.0"/></CH_SECTION_CHANGE_HISTORY>)",
            "toversion"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, EntriesBeforeTheFaultyOneInTheSameElementStay)
{
    // Here the error lies inside an element that has already given a good entry. fdaft1 is
    // complete and kept, fdaft2 lacks its status and ends the reading, and fdaft3 is not reached
    // although it is complete. The size of 1 shows that entries are added one by one and are not
    // withdrawn when a later one fails.
    EXPECT_FALSE(read(R"(<us33-form-type>
        <e code="fdaft1" display="Form FDA 1571" status="current"/>
        <e code="fdaft2" display="Form FDA 356h"/>
        <e code="fdaft3" display="never read" status="current"/>
      </us33-form-type>)"));
    ASSERT_EQ(settings.US33Feature.FormTypes.size(), 1);
    EXPECT_EQ(settings.US33Feature.GetUS33FormTypeDisp("fdaft1"), "Form FDA 1571");
    EXPECT_EQ(logLines().size(), 1);
}

TEST_F(SettingsTest, MalformedFileLogsOneLine)
{
    // The tag is not closed before the root ends, so the file is not well formed. Unlike a missing
    // attribute, this leaves nothing behind: even the complete lang_codes element in front of it
    // adds no entry.
    EXPECT_FALSE(read("<lang_codes><item>a</item></lang_codes><unclosed>"));
    EXPECT_EQ(totalEntries(settings), 0);
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(" - Error occured in ParseUserSettings(): ")) << lines[0].toStdString();
    // Takes whatever follows the marker in the line, so the test asks for some explanation without
    // depending on the XML library's wording.
    EXPECT_GT(lines[0].section("ParseUserSettings(): ", 1).size(), 0) << "the error's message follows";
}

TEST_F(SettingsTest, MissingFileReadsNothingAndLogsNothing)
{
    // A first reading fills lists that a new reading empties and lists it keeps.
    ASSERT_TRUE(read(R"(<lang_codes><item>en</item></lang_codes>
      <Application_Types><item>nda</item></Application_Types>
      <us33-form-type><e code="a" display="A" status="current"/></us33-form-type>
      <languages><language name="en">English</language></languages>
      <LANGUAGE_FILENAME>language_%s.xml</LANGUAGE_FILENAME>)"));
    // A missing file is an ordinary case for the reader: it returns false without logging. The
    // object is changed all the same, because most lists are emptied before the file is looked
    // for. Callers must not expect the earlier values to survive a failed reading.
    EXPECT_FALSE(ParseUserSettings(dir.filePath("absent/UserSettings.xml"), settings));
    EXPECT_TRUE(settings.LangCodeList.isEmpty());
    EXPECT_TRUE(settings.LanguagesList.isEmpty());
    EXPECT_TRUE(settings.US33Feature.FormTypes.isEmpty());
    // Part of the contract of a repeated reading: these lists and the single texts keep their
    // earlier contents, so after a failed reading one object can hold a mixture of emptied and old
    // settings.
    EXPECT_EQ(settings.ApplicationTypes.count(), 1) << "the application-type lists are not emptied";
    EXPECT_EQ(settings.LanguageFileName, "language_%s.xml") << "texts are not emptied";
    EXPECT_FALSE(QFileInfo::exists(logDir()));

    // The same on an object that was not filled before, so the empty result cannot stem from the
    // clearing tested above.
    TSettings fresh;
    EXPECT_FALSE(ParseUserSettings(dir.filePath("absent.xml"), fresh));
    EXPECT_EQ(totalEntries(fresh), 0);
    EXPECT_TRUE(fresh.OnlineHelpURL.isEmpty());
    EXPECT_FALSE(ParseUserSettings(dir.path(), fresh)) << "a folder is no settings file";
    EXPECT_FALSE(QFileInfo::exists(logDir()));
}

// ---- Case rules of the lists ----

TEST_F(SettingsTest, CodeListsCompareUnderTheirOwnCaseRule)
{
    // States for each list whether "abc" finds "ABC". The rule decides what a user sees: under a
    // case-sensitive rule a code in other letters is shown as it is, otherwise it gets its display
    // text.
    const struct {
        const char* element;
        bool caseSensitive;
    } cases[] = {
        {"ca_subm_types", true},
        {"EU_SUBMISSION_TYPE_NAMES", true},
        {"tw_subm_types", true},
        {"ch_subm_types", true},
        {"PROCEDURE_TYPE_NAMES", true},
        {"DESTINATION_CODE_NAMES", true},
        {"eu_subm_types", true},
        {"us_subm_types", true},
        {"jp_subm_types", true},
        {"Application_Types", false},
        {"za_subm_types", false},
        {"gc_subm_types", false},
        {"EU_AGENCY_CODES", false},
        {"GC_AGENCY_CODES", false},
        {"EU_SUBMISSION_UNIT_TYPE_NAMES", false},
        {"GC_SUBMISSION_UNIT_TYPE_NAMES", false},
        {"lang_codes", false},
        {"za_efficacy_data_type", false},
        {"CanBeOpenedFileExt", false},
        {"MSOfficeExtension", false},
    };
    QByteArray body;
    // Starting with a QByteArray makes the plus signs join strings; two plain character pointers
    // cannot be added.
    for (const auto& c : cases) body += QByteArray("<") + c.element + "><item>ABC</item></" + c.element + ">";
    ASSERT_TRUE(read(body));
    for (const auto& c : cases) {
        const StringList& list = listOf(settings, c.element);
        EXPECT_EQ(list.indexOf("ABC"), 0) << c.element;
        // indexOf gives the position or -1. With one entry per list, a list that ignores case
        // answers 0 and a case-sensitive one -1. The search with the exact spelling just before
        // rules out that -1 merely means an empty list.
        EXPECT_EQ(list.indexOf("abc"), c.caseSensitive ? -1 : 0) << c.element;
    }
}

// ---- Delimited lists ----

TEST(SplitDelimitedText, NonStrictCommaRules)
{
    // Non-strict means that blanks separate items as well as the comma, so "a b" gives two items,
    // while a blank next to a comma adds none: "a, b" also gives two. Empty items between commas
    // and after a final comma are kept, so "a,b," gives three. Quotation marks hold an item
    // together, and a doubled mark inside them stands for one. An input of nothing but blanks
    // gives no items at all.
    const struct {
        const char* text;
        QStringList items;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"a", {"a"}},
        {"a,b", {"a", "b"}},
        {"a, b", {"a", "b"}},
        {"a b", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"a,b,", {"a", "b", ""}},
        {",a", {"", "a"}},
        {"\"x, y\",z", {"x, y", "z"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"  a  ,  b  ", {"a", "b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitDelimitedText(c.text, QLatin1Char(',')), c.items) << c.text;
}

// ---- Regional code lists ----

class RegionalCodeListsTest : public SettingsTest {
protected:
    void SetUp() override
    {
        // The base comes first here as well, since read() needs its temporary folder and its log.
        // The data that follows is made to tell lookups apart: fdast1 occurs twice with different
        // texts, and th-lead stands in both Thai lists with a text of its own in each.
        SettingsTest::SetUp();
        ASSERT_TRUE(read(R"(
          <us33-submission-type>
            <e code="fdast1" display="Original Application" status="current"/>
            <e code="fdast4" display="Labeling Supplement" status="current"/>
            <e code="fdast1" display="second wins never" status="current"/>
          </us33-submission-type>
          <us33-application-type><e code="fdaat1" display="NDA" status="current"/><e code="fdaat3" display="BLA" status="current"/></us33-application-type>
          <us33-applicant-contact-type><e code="fdaact1" display="Regulatory" status="current"/></us33-applicant-contact-type>
          <us33-form-type><e code="fdaft1" display="Form FDA 1571" status="current"/></us33-form-type>
          <us33-submission-sub-type><e code="fdasst3" display="Amendment" status="current"/></us33-submission-sub-type>
          <us33-supplement-effective-date-type><e code="fdased1" display="CBE-0" status="current"/></us33-supplement-effective-date-type>
          <us33-telephone-number-type><e code="fdatnt3" display="Fax" status="current"/></us33-telephone-number-type>
          <au30-reg-activity-lead><e code="au-lead-1" display="Prescription Medicines"/></au30-reg-activity-lead>
          <au30-sequence-description><e code="au-seq-1" display="Initial Application"/></au30-sequence-description>
          <th092-reg-activity-lead><e code="th-lead" display="Lead 0.92"/></th092-reg-activity-lead>
          <th10-reg-activity-lead><e code="th-lead" display="Lead 1.0"/></th10-reg-activity-lead>)"));
    }
};

TEST_F(RegionalCodeListsTest, SingleCodeLookups)
{
    // References to the filled lists, used by the lambdas in the table. They stay valid because
    // the fixture's settings are not read again during the test.
    const TUS33Features& us = settings.US33Feature;
    const TAU30Features& au = settings.AU30Feature;
    const TTHFeatures& th = settings.THFeature;
    // Besides one hit per list, the rows hold near misses: a code of another list, other letter
    // case and a leading blank. Each of them comes back exactly as given, which shows that these
    // lookups neither trim, nor ignore case, nor search a neighbouring list.
    const struct {
        const char* what;
        std::function<QString(const QString&)> lookup;
        const char* code;
        const char* expected;
    } cases[] = {
        {"us contact", [&](const QString& c) { return us.GetUS33ApplicantContactTypeDisp(c); }, "fdaact1",
         "Regulatory"},
        {"us form", [&](const QString& c) { return us.GetUS33FormTypeDisp(c); }, "fdaft1", "Form FDA 1571"},
        {"us sub-type", [&](const QString& c) { return us.GetUS33SubmissionSubTypeDisp(c); }, "fdasst3", "Amendment"},
        {"us effective date", [&](const QString& c) { return us.GetUS33SupplementEffectiveDateTypeDisp(c); }, "fdased1",
         "CBE-0"},
        {"us telephone", [&](const QString& c) { return us.GetUS33TelephoneNumberTypeDisp(c); }, "fdatnt3", "Fax"},
        {"us form, other list's code", [&](const QString& c) { return us.GetUS33FormTypeDisp(c); }, "fdatnt3",
         "fdatnt3"},
        {"us form, case differs", [&](const QString& c) { return us.GetUS33FormTypeDisp(c); }, "FDAFT1", "FDAFT1"},
        {"us form, padded", [&](const QString& c) { return us.GetUS33FormTypeDisp(c); }, " fdaft1", " fdaft1"},
        {"us submission, first wins", [&](const QString& c) { return us.GetUS33SubmissionTypeDisp(c); }, "fdast1",
         "Original Application"},
        {"au lead", [&](const QString& c) { return au.GetRegAcitvityLeadDisplay(c); }, "au-lead-1",
         "Prescription Medicines"},
        {"au sequence", [&](const QString& c) { return au.GetSeqDescDisplay(c); }, "au-seq-1", "Initial Application"},
        {"au sequence, lead code", [&](const QString& c) { return au.GetSeqDescDisplay(c); }, "au-lead-1", "au-lead-1"},
        {"th 0.92", [&](const QString& c) { return th.TH092Features.GetRegAcitvityLeadDisplay(c); }, "th-lead",
         "Lead 0.92"},
        {"th 1.0", [&](const QString& c) { return th.TH10Features.GetRegAcitvityLeadDisplay(c); }, "th-lead",
         "Lead 1.0"},
        {"th unknown", [&](const QString& c) { return th.TH10Features.GetRegAcitvityLeadDisplay(c); }, "th-x", "th-x"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.lookup(c.code), c.expected) << c.what;
}

TEST_F(RegionalCodeListsTest, UsCodeListsJoinDisplaysWithCommas)
{
    const TUS33Features& us = settings.US33Feature;
    // The input is cut at commas and each piece is looked up alone, with blanks around it removed.
    // So "fdast1, fdast4" loses its blank in the result, "fdast1,fdast99" keeps the unknown piece
    // as it is, and "fdast4," ends in a comma because the empty last piece is kept.
    const struct {
        const char* codes;
        const char* expected;
    } cases[] = {
        {"fdast1,fdast4", "Original Application,Labeling Supplement"},
        {"fdast1, fdast4", "Original Application,Labeling Supplement"},
        {"fdast1,fdast99", "Original Application,fdast99"},
        {"fdast1 fdast4", "fdast1 fdast4"}, // no comma: one code
        {"fdast4,", "Labeling Supplement,"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(us.GetUS33SubmissionTypeDisp(c.codes), c.expected) << c.codes;
    EXPECT_EQ(us.GetUS33ApplicationTypeDisp("fdaat1,fdaat3"), "NDA,BLA");
}

TEST_F(RegionalCodeListsTest, ClearMakesEveryCodeComeBackUnchanged)
{
    // Each region is cleared by its own method. Clearing THFeature has to empty both of its
    // version lists, which is why both are asked below. The input with two codes is split and
    // joined again with the same comma, so it too comes back unchanged.
    settings.US33Feature.Clear();
    settings.AU30Feature.Clear();
    settings.THFeature.Clear();
    EXPECT_EQ(settings.US33Feature.GetUS33SubmissionTypeDisp("fdast1,fdast4"), "fdast1,fdast4");
    EXPECT_EQ(settings.US33Feature.GetUS33FormTypeDisp("fdaft1"), "fdaft1");
    EXPECT_EQ(settings.AU30Feature.GetRegAcitvityLeadDisplay("au-lead-1"), "au-lead-1");
    EXPECT_EQ(settings.THFeature.TH092Features.GetRegAcitvityLeadDisplay("th-lead"), "th-lead");
    EXPECT_EQ(settings.THFeature.TH10Features.GetRegAcitvityLeadDisplay("th-lead"), "th-lead");
}

// ---- Code-to-display lookups ----

namespace {

using AppLookup = QString (*)(const TSettings&, const TAppSubmissionTypes&, const QString&);

// Builds a list like the one an open application supplies. The code is stored twice, as the
// entry's text and in the object, and may itself hold several codes separated by commas.
TAppSubmissionTypes appTypes(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    TAppSubmissionTypes list;
    for (const auto& [code, display] : entries) {
        auto t = std::make_unique<TSubmissionType>();
        t->Code = code;
        t->Display = display;
        // The list takes over the object, and t is empty afterwards, so Code and Display have to
        // be set before this line.
        list.push_back({code, std::move(t)});
    }
    return list;
}

} // namespace

class DisplayLookupsTest : public SettingsTest {
protected:
    // Passed where a test wants the settings to answer, since a list with entries would take their
    // place.
    const TAppSubmissionTypes noAppTypes;
    void SetUp() override
    {
        SettingsTest::SetUp();
        // Small lists with deliberate gaps and overlaps. The Canadian codes are three but their
        // displays two, so "NC" has none. "maa" stands beside "initial-maa" to catch a search for
        // part of a code. The EU and GCC units share "initial" with different texts, and
        // "correction" exists for the GCC alone.
        ASSERT_TRUE(read(R"(
          <EU_SUBMISSION_TYPE_NAMES><i>initial-maa</i><i>var-type2</i><i>maa</i></EU_SUBMISSION_TYPE_NAMES>
          <EU_SUBMISSION_TYPE_VALUES_EX><i>Initial MAA</i><i>Variation Type II</i><i>MAA</i></EU_SUBMISSION_TYPE_VALUES_EX>
          <ca_subm_types><i>NDS</i><i>SNDS</i><i>NC</i></ca_subm_types>
          <ca_subm_types_disp><i>New Drug Submission</i><i>Supplement to a New Drug Submission</i></ca_subm_types_disp>
          <tw_subm_types><i>new-drug</i></tw_subm_types>
          <tw_subm_types_disp><i>New Drug</i></tw_subm_types_disp>
          <ch_subm_types><i>new-application</i><i>variation-type-ii</i></ch_subm_types>
          <ch_subm_types_disp><i>New Application</i><i>Variation Type II</i></ch_subm_types_disp>
          <gc_subm_types><i>new-application</i><i>renewal</i></gc_subm_types>
          <gc_subm_types_disp><i>New Application</i><i>Renewal</i></gc_subm_types_disp>
          <za_subm_types><i>a</i><i>b</i></za_subm_types>
          <za_subm_types_disp><i>Type A</i><i>Type B</i></za_subm_types_disp>
          <EU_AGENCY_CODES><i>DE-BFARM</i></EU_AGENCY_CODES><EU_AGENCY_NAMES><i>Germany - BfArM</i></EU_AGENCY_NAMES>
          <GC_AGENCY_CODES><i>SA-SFDA</i></GC_AGENCY_CODES><GC_AGENCY_NAMES><i>Saudi Food and Drug Authority</i></GC_AGENCY_NAMES>
          <EU_SUBMISSION_UNIT_TYPE_NAMES><i>initial</i></EU_SUBMISSION_UNIT_TYPE_NAMES>
          <EU_SUBMISSION_UNIT_TYPE_VALUES><i>Initial Submission</i></EU_SUBMISSION_UNIT_TYPE_VALUES>
          <GC_SUBMISSION_UNIT_TYPE_NAMES><i>initial</i><i>correction</i></GC_SUBMISSION_UNIT_TYPE_NAMES>
          <GC_SUBMISSION_UNIT_TYPE_VALUES><i>GCC initial</i><i>GCC correction</i></GC_SUBMISSION_UNIT_TYPE_VALUES>
          <DESTINATION_CODE_NAMES><i>de</i><i>common</i></DESTINATION_CODE_NAMES>
          <DESTINATION_CODE_VALUES><i>Germany</i><i>Common</i></DESTINATION_CODE_VALUES>
          <PROCEDURE_TYPE_NAMES><i>centralised</i></PROCEDURE_TYPE_NAMES>
          <PROCEDURE_TYPE_VALUES><i>Centralised Procedure</i></PROCEDURE_TYPE_VALUES>
          <lang_codes><i>de</i></lang_codes><lang_names><i>German</i></lang_names>
          <za_efficacy_data_type><i>bioequivalence</i></za_efficacy_data_type>
          <za_efficacy_data_type_disp><i>Bioequivalence Study</i></za_efficacy_data_type_disp>
          <Application_Types><i>nda</i><i>bla</i></Application_Types>
          <Application_Types_Disp><i>New Drug Application</i><i>Biologics License Application</i></Application_Types_Disp>
          <us33-application-type><e code="fdaat1" display="NDA" status="current"/><e code="fdaat3" display="BLA" status="current"/></us33-application-type>)"));
    }
};

TEST_F(DisplayLookupsTest, SubmissionTypesPerRegionFromTheSettings)
{
    // The EU, Canadian and Taiwanese lookups take the input as one code. The Swiss, GCC and South
    // African ones split it by the rules of SplitDelimitedText and join the results with a comma
    // and a blank: "renewal x" becomes "Renewal, x", and "a,b," has an empty third item, so the
    // result ends in ", ".
    const struct {
        const char* region;
        // A plain function pointer is enough, as the six lookups have the same signature and the
        // settings and types are passed in the loop.
        AppLookup lookup;
        const char* code;
        const char* expected;
    } cases[] = {
        {"eu", GetEUSubmTypeDisp, "var-type2", "Variation Type II"},
        {"eu", GetEUSubmTypeDisp, "maa", "MAA"},
        {"eu", GetEUSubmTypeDisp, "VAR-TYPE2", "VAR-TYPE2"}, // case-sensitive list
        {"eu", GetEUSubmTypeDisp, "unknown", "unknown"},
        {"ca", GetCASubmTypeDisp, "NDS", "New Drug Submission"},
        {"ca", GetCASubmTypeDisp, "nds", "nds"}, // case-sensitive list
        {"ca", GetCASubmTypeDisp, "NC", "NC"}, // display list too short
        {"tw", GetTWSubmTypeDisp, "new-drug", "New Drug"},
        {"tw", GetTWSubmTypeDisp, "other", "other"},
        {"ch", GetCHSubmTypesDisp, "new-application", "New Application"},
        {"ch", GetCHSubmTypesDisp, "new-application,variation-type-ii", "New Application, Variation Type II"},
        {"ch", GetCHSubmTypesDisp, "NEW-APPLICATION", "NEW-APPLICATION"}, // case-sensitive list
        {"gc", GetGCSubmTypesDisp, "RENEWAL", "Renewal"}, // ignores case
        {"gc", GetGCSubmTypesDisp, "renewal x", "Renewal, x"}, // a blank separates codes
        {"za", GetZASubmTypesDisp, "a,b,", "Type A, Type B, "}, // final comma: empty item
        {"za", GetZASubmTypesDisp, "a,,b", "Type A, , Type B"},
        {"za", GetZASubmTypesDisp, "\"a,b\"", "a,b"}, // quoted code stays whole
        {"za", GetZASubmTypesDisp, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.lookup(settings, noAppTypes, c.code), c.expected) << c.region << " " << c.code;
}

TEST_F(DisplayLookupsTest, OtherCodesPerList)
{
    using Lookup = QString (*)(const TSettings&, const QString&);
    // Pairs of rows show the case rule of each list: agencies, submission units, languages and
    // efficacy types ignore case, while destinations and procedures do not, so "DE" finds German
    // as a language but no country. "correction" is asked of the EU list to show that it does not
    // fall back to the GCC list.
    const struct {
        const char* what;
        Lookup lookup;
        const char* code;
        const char* expected;
    } cases[] = {
        {"eu agency", GetEUAgencyName, "DE-BFARM", "Germany - BfArM"},
        {"eu agency, other case", GetEUAgencyName, "de-bfarm", "Germany - BfArM"},
        {"eu agency, unknown", GetEUAgencyName, "XX-NONE", "XX-NONE"},
        {"gc agency", GetGCAgencyName, "sa-sfda", "Saudi Food and Drug Authority"},
        {"eu submission unit", GetEUSubmUnitTypeDisp, "INITIAL", "Initial Submission"},
        {"eu submission unit, a GCC code", GetEUSubmUnitTypeDisp, "correction", "correction"},
        {"gc submission unit", GetGCSubmUnitTypeDisp, "initial", "GCC initial"},
        {"gc submission unit, other case", GetGCSubmUnitTypeDisp, "Correction", "GCC correction"},
        {"destination", GetDestinationCodeDisp, "de", "Germany"},
        {"destination, other case", GetDestinationCodeDisp, "DE", "DE"},
        {"destination, unknown", GetDestinationCodeDisp, "zz", "zz"},
        {"procedure", GetProcedureTypeDisp, "centralised", "Centralised Procedure"},
        {"procedure, other case", GetProcedureTypeDisp, "Centralised", "Centralised"},
        {"language", GetLanguageDisp, "DE", "German"},
        {"language, unknown", GetLanguageDisp, "xx", "xx"},
        {"efficacy", GetEfficacyDataTypeDisp, "Bioequivalence", "Bioequivalence Study"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.lookup(settings, c.code), c.expected) << c.what;
}

TEST_F(DisplayLookupsTest, ApplicationTypeByRegionAndVersion)
{
    // The version is read as a number, so "3.30" equals "3.3", and an empty or unreadable one
    // counts as 0 and leads to the settings list. The two sources exclude each other: under US 3.3
    // the code "nda" stays as it is although the settings know it, and under 2.01 the same holds
    // for "fdaat1".
    const struct {
        const char* region;
        const char* version;
        const char* code;
        const char* expected;
    } cases[] = {
        {"us", "2.01", "NDA", "New Drug Application"}, // settings list, ignoring case
        {"us", "2.01", "fdaat1", "fdaat1"},
        {"us", "3.3", "fdaat1", "NDA"},
        {"us", "3.30", "fdaat1,fdaat3", "NDA,BLA"},
        {"us", "3.3", "nda", "nda"}, // the US 3.3 list only
        {"us", "", "nda", "New Drug Application"}, // no version reads as 0
        {"us", "abc", "nda", "New Drug Application"},
        {"eu", "3.3", "fdaat1", "fdaat1"}, // other regions use the settings list
        {"eu", "3.0.1", "bla", "Biologics License Application"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetApplicationTypeDisp(settings, c.region, c.version, c.code), c.expected)
            << c.region << " " << c.version << " " << c.code;
}

TEST_F(DisplayLookupsTest, ApplicationSubmissionTypesTakePrecedence)
{
    // The first entry carries two codes, and either of them alone must find it. The last consists
    // of commas, which split into empty codes; looking up an empty text must still return an empty
    // text and not that entry's display.
    const TAppSubmissionTypes app = appTypes({{"initial-maa, maa", "Marketing Authorisation Application"},
                                              {"var-type2", "Type II Variation"},
                                              {",,", "empty codes never match"}});
    // As soon as the application has types, the settings are not consulted, not even for a code it
    // lacks: "NDS" comes back bare although the Canadian list has a text for it. In "maa
    // var-type2,a" the first two codes get the application's texts, and "a" stays "a" where the
    // settings would give "Type A".
    const struct {
        AppLookup lookup;
        const char* code;
        const char* expected;
    } cases[] = {
        {GetEUSubmTypeDisp, "maa", "Marketing Authorisation Application"}, // settings hold "MAA"
        {GetEUSubmTypeDisp, "initial-maa", "Marketing Authorisation Application"},
        {GetEUSubmTypeDisp, "var-type2", "Type II Variation"},
        {GetEUSubmTypeDisp, "Var-Type2", "Var-Type2"},
        {GetEUSubmTypeDisp, "", ""},
        {GetCASubmTypeDisp, "NDS", "NDS"}, // the application's list replaces the settings
        {GetZASubmTypesDisp, "maa var-type2,a", "Marketing Authorisation Application, Type II Variation, a"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.lookup(settings, app, c.code), c.expected) << c.code;
    // Asks the helper directly, without any settings, to show that the text comes from the
    // application's list.
    EXPECT_EQ(GetAppSubmTypeDisp(app, "maa"), "Marketing Authorisation Application");
}

TEST_F(DisplayLookupsTest, SuccessiveLookupsGiveEachCodeItsOwnDisplay)
{
    // The first code is asked again after another one, so a lookup that keeps its last result or
    // position between calls would give itself away in the second or third line.
    EXPECT_EQ(GetEUSubmTypeDisp(settings, noAppTypes, "initial-maa"), "Initial MAA");
    EXPECT_EQ(GetEUSubmTypeDisp(settings, noAppTypes, "var-type2"), "Variation Type II");
    EXPECT_EQ(GetEUSubmTypeDisp(settings, noAppTypes, "initial-maa"), "Initial MAA");
}

TEST(DisplayLookupsEmpty, EveryLookupReturnsItsInput)
{
    // Made without the fixture, since nothing is read or logged: these are the settings as they
    // are before any file is loaded.
    const TSettings empty;
    const TAppSubmissionTypes none;
    // The blank matters. These three take "A B" as one unknown code and return it untouched, while
    // the three in the next loop split it into two unknown codes and join them again as "A, B".
    for (AppLookup single : {GetEUSubmTypeDisp, GetCASubmTypeDisp, GetTWSubmTypeDisp})
        EXPECT_EQ(single(empty, none, "A B"), "A B");
    for (AppLookup list : {GetCHSubmTypesDisp, GetGCSubmTypesDisp, GetZASubmTypesDisp})
        EXPECT_EQ(list(empty, none, "A B"), "A, B");
    using Lookup = QString (*)(const TSettings&, const QString&);
    for (Lookup l : {GetEUAgencyName, GetGCAgencyName, GetEUSubmUnitTypeDisp, GetGCSubmUnitTypeDisp,
                     GetDestinationCodeDisp, GetProcedureTypeDisp, GetLanguageDisp, GetEfficacyDataTypeDisp})
        EXPECT_EQ(l(empty, "code"), "code");
    // Two calls because US 3.3 and 2.01 take their texts from different lists, and both have to
    // cope with an empty one.
    EXPECT_EQ(GetApplicationTypeDisp(empty, "us", "3.3", "fdaat1"), "fdaat1");
    EXPECT_EQ(GetApplicationTypeDisp(empty, "us", "2.01", "nda"), "nda");
}

// The download limit of hand-off mode: DOWNLOAD_MAX_MB in megabytes, made the HTTP functions'
// limit when the file is read; anything but a positive number gives the built-in 2 GiB. The
// shipped file says 2048.
TEST_F(SettingsTest, TheDownloadLimitIsReadAndApplied)
{
    // The limit belongs to the HTTP functions and not to the settings object, so it would stay
    // changed for later tests in the same process; it is kept here and put back at the end.
    const qint64 saved = GetHttpDownloadLimit();
    const struct {
        const char* body;
        qint64 limit;
    } cases[] = {
        {"<DOWNLOAD_MAX_MB>5</DOWNLOAD_MAX_MB>", qint64(5) * 1024 * 1024},
        {"<DOWNLOAD_MAX_MB> 3 </DOWNLOAD_MAX_MB>", qint64(3) * 1024 * 1024},
        {"<DOWNLOAD_MAX_MB>0</DOWNLOAD_MAX_MB>", kDefaultHttpDownloadLimit},
        {"<DOWNLOAD_MAX_MB>-7</DOWNLOAD_MAX_MB>", kDefaultHttpDownloadLimit},
        {"<DOWNLOAD_MAX_MB>lots</DOWNLOAD_MAX_MB>", kDefaultHttpDownloadLimit},
        {"", kDefaultHttpDownloadLimit},
    };
    for (const auto& c : cases) {
        // A value that no row expects. Without it, a reader that ignored a faulty or absent
        // element would leave the limit from the round before, and the rows that expect the
        // default could pass by chance.
        SetHttpDownloadLimit(1);
        ASSERT_TRUE(read(c.body)) << c.body;
        // For the first row, 5 megabytes give 5 * 1024 * 1024 = 5242880 bytes. Blanks around the
        // number are accepted, as " 3 " shows. Zero, a negative number, a word and a missing
        // element all lead to the default, and the reading itself still succeeds.
        EXPECT_EQ(GetHttpDownloadLimit(), c.limit) << c.body;
    }
    SetHttpDownloadLimit(1);
    TSettings shipped;
    // The path is put together from the source folder, because this fixture, unlike
    // ShippedSettingsTest, does not set CORVANE_APP_DIR.
    ASSERT_TRUE(ParseUserSettings(testsupport::SourceDir() + "/system/UserSettings.xml", shipped));
    EXPECT_EQ(shipped.DownloadMaxMB, "2048");
    // 2048 * 1024 * 1024 is 2147483648, one more than a signed 32-bit integer can hold, so the
    // first factor is made 64 bits wide before multiplying. DownloadMaxMB itself stays the text
    // from the file.
    EXPECT_EQ(GetHttpDownloadLimit(), qint64(2048) * 1024 * 1024);
    SetHttpDownloadLimit(saved);
}
