/*
 * Tests the catalog that TDmParse builds when constructed: title lists, attribute display names
 * and the defaults handed to new documents. The system folder is found through CORVANE_APP_DIR, so
 * each test sets that variable before creating the catalog. The first test uses the shipped data,
 * the second an empty folder, and the fixture tests use small title files written for the purpose.
 * Lookups fall back to the name they were given when a list has no entry.
 */
#include "common/ProgramLog.h"
#include "parsing/ParseModule.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::LogCapture;
using testsupport::ScopedEnv;
using testsupport::WriteFile;

TEST(ParseModule, ShippedDataLoadsWithoutALogLine)
{
    ScopedEnv app("CORVANE_APP_DIR", testsupport::SourceDir());
    // The capture has to exist before the catalog, because loading happens in the constructor.
    LogCapture log;
    TDmParse p;
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join("\n").toStdString();
    for (const char* region : {"us", "eu", "ca", "jp", "au", "ch", "tw", "za", "gc", "th"}) {
        // A null list ends the test here, before the next lines dereference it.
        ASSERT_NE(p.TitleListOf(region), nullptr);
        // Every region covers the ICH modules 2 to 5 and some module 1.
        EXPECT_GT(p.TitleListOf(region)->count(), 160) << region;
        EXPECT_EQ(p.GetTitleFromTitleList("m2-3-quality-overall-summary", region, false), "2.3 Quality Overall Summary")
            << region;
        // Both sides are booleans: for za, gc and th the attribute name must come back unchanged,
        // and for the other seven regions it must be replaced by a display name.
        EXPECT_EQ(p.GetAttrDisplayName("m3-2-s-drug-substance", "substance", region) == "substance",
                  QString(region) == "za" || QString(region) == "gc" || QString(region) == "th")
            << region;
    }
    EXPECT_FALSE(p.UserSettings->EUSubmTypes.isEmpty());
}

TEST(ParseModule, CreationDefaults)
{
    QTemporaryDir empty;
    ScopedEnv app("CORVANE_APP_DIR", empty.path());
    TDmParse p;
    const std::shared_ptr<TOpenedApplication> document = p.NewDocument();
    EXPECT_EQ(document->STFFileVersion, "2.2");
    EXPECT_EQ(p.HandshakeMsgProtocolType, ptNone);
    EXPECT_TRUE(document->SaveCompiledToc);
    EXPECT_FALSE(p.SupportsFullTextSearch);
    EXPECT_TRUE(p.USTitleList.isEmpty()) << "empty system folder: empty lists, no failure";
    EXPECT_TRUE(p.UserSettings->EUSubmTypes.isEmpty());
    EXPECT_TRUE(p.HandoffInfo->THBackboneTitleURL.endsWith("/system/TH-NodeTitle.xml"));
    EXPECT_TRUE(p.HandoffInfo->USBackboneTitleUrl.startsWith(empty.path()));
    // Every document of the catalog starts with the title paths.
    EXPECT_EQ(document->BackboneInfoManager->THBackboneTitleURL, p.HandoffInfo->THBackboneTitleURL);
    EXPECT_EQ(document->BackboneInfoManager->BackboneType, btNone);
}

// Member order matters: env reads the path of app, and on destruction the catalog goes first, then
// the variable, then the folder.
class TitleListTest : public ::testing::Test {
protected:
    QTemporaryDir app;
    ScopedEnv env{"CORVANE_APP_DIR", app.path()};
    std::unique_ptr<TDmParse> p;
    void SetUp() override
    {
        // Five title elements and a comment. An attribute becomes a display name entry under
        // "tag|attribute", such as "pi-doc|lang".
        WriteFile(app.filePath("system/EU-NodeTitle.xml"), R"(<titles>
  <!-- comment -->
  <m1-2-applvar country="Country">1.2 Application Form</m1-2-applvar>
  <m1-2-foapplvar>1.2 Old Application Form</m1-2-foapplvar>
  <pi-doc lang="Language" type="Type">Product Information</pi-doc>
  <m1-administrative-information-and-prescribing-information>1 Administrative</m1-administrative-information-and-prescribing-information>
  <specific country="Country">Specific</specific>
</titles>)");
        WriteFile(app.filePath("system/ZA-NodeTitle.xml"), "<t><specific country=\"Country\">Specific</specific></t>");
        // A title element without content stops the reading of its file there.
        WriteFile(app.filePath("system/US-NodeTitle.xml"), "<t><a>A</a><b/><c>C</c></t>");
        p = std::make_unique<TDmParse>();
    }
};

TEST_F(TitleListTest, ReadsTitlesAndDisplayNames)
{
    EXPECT_EQ(p->EUTitleList.value("m1-2-applvar"), "1.2 Application Form");
    EXPECT_EQ(p->EUDisplayNameList.value("m1-2-applvar|country"), "Country");
    EXPECT_EQ(p->EUDisplayNameList.value("pi-doc|lang"), "Language");
    // The file only has lang; the reader stores it under xml:lang as well.
    EXPECT_EQ(p->EUDisplayNameList.value("pi-doc|xml:lang"), "Language");
    EXPECT_EQ(p->EUTitleList.count(), 5) << "comments are not entries";
    EXPECT_EQ(p->USTitleList.value("a"), "A");
    // value() gives an empty text for a missing key, so "c" was never stored.
    EXPECT_EQ(p->USTitleList.value("c"), "") << "reading stopped at the empty element";
    // Reading again changes nothing.
    p->ParseTitleList();
    EXPECT_EQ(p->EUTitleList.count(), 5);
}

TEST_F(TitleListTest, TitleLookupsByName)
{
    struct Case {
        const char* tag;
        const char* region;
        bool curr;
        const char* expected;
    };
    // Tags are matched ignoring case but regions are not: "EU" finds no list and the tag comes
    // back. With curr set, the foapplvar tag takes the applvar title. "m1-regional" is first
    // exchanged for the long administrative tag, so za, which has no title for it, returns that
    // long tag and not "m1-regional".
    const Case cases[] = {
        {"M1-2-APPLVAR", "eu", false, "1.2 Application Form"},
        {"m1-2-applvar", "EU", false, "m1-2-applvar"},
        {"m1-2-foapplvar", "eu", true, "1.2 Application Form"},
        {"m1-2-foapplvar", "eu", false, "1.2 Old Application Form"},
        {"m1-regional", "eu", false, "1 Administrative"},
        {"m1-regional", "za", false, "m1-administrative-information-and-prescribing-information"},
        {"unknown", "eu", false, "unknown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p->GetTitleFromTitleList(c.tag, c.region, c.curr), c.expected) << c.tag << " " << c.region;
}

TEST_F(TitleListTest, TitleOfSectionObjectsAndAttributeNames)
{
    TSectionInfo plain;
    plain.TagName = "m1-3-pi";
    plain.CompositeName = "1.3 PI <de>";
    // This tag has no entry in the EU list, and the composite name is returned with its "<de>"
    // suffix.
    EXPECT_EQ(p->GetTitleFromTitleList(&plain, "eu", true), "1.3 PI <de>");
    TSectionInfo renamed;
    renamed.TagName = "m1-2-foapplvar";
    renamed.CompositeName = "ignored";
    EXPECT_EQ(p->GetTitleFromTitleList(&renamed, "eu", true), "1.2 Application Form");
    // The lookup also writes to the section: its old tag has been replaced by the current one, so
    // callers must expect TagName to change.
    EXPECT_EQ(renamed.TagName, "m1-2-applvar");
    EXPECT_EQ(p->GetTitleFromTitleList(nullptr, "eu", true), "");

    EXPECT_EQ(p->GetAttrDisplayName("specific", "country", "eu"), "Country");
    EXPECT_EQ(p->GetAttrDisplayName("specific", "country", "za"), "country") << "za names are not used";
    EXPECT_EQ(p->GetAttrDisplayName("specific", "other", "eu"), "other");
}
