// The submission-type lists shipped in system/SubmissionType, one per region and module-1 version
// the program reads, loaded as an opened application loads them.

#include "foundation/ApplicationInfo.h"
#include "foundation/DisplayLookups.h"
#include "common/Folders.h"
#include "foundation/Settings.h"
#include "support/TestSupport.h"

#include <QSet>
#include <gtest/gtest.h>

using testsupport::ScopedEnv;

class ShippedSubmissionTypesTest : public ::testing::Test {
protected:
    ScopedEnv app{"CORVANE_APP_DIR", testsupport::SourceDir()};
    TSettings settings;
    void SetUp() override { ASSERT_TRUE(ParseUserSettings(GetSystemDir() + "UserSettings.xml", settings)); }

    // The settings' display of a single code of the region, or empty when the settings lack it.
    QString settingsDisplay(const QString& region, const QString& version, const QString& code) const
    {
        const auto pick = [&](const StringList& codes, const StringList& disps) {
            const int i = codes.indexOf(code);
            return i >= 0 && i < disps.count() ? disps[i] : QString();
        };
        if (region == "eu") return pick(settings.EUSubmTypeNames, settings.EUSubmTypeValueEX);
        if (region == "ca") return pick(settings.CASubmTypes, settings.CASubmTpesDisp);
        if (region == "us" && version == "3.3") {
            const QString d = settings.US33Feature.GetUS33SubmissionTypeDisp(code);
            return d == code ? QString() : d;
        }
        if (region == "us") return pick(settings.SubmissionTypeNames, settings.SubmissionTypeValues);
        return {};
    }
};

// Every region and version whose sequences the program reads with submission-type codes finds its
// list, and a list and the settings never disagree on a code's display.
TEST_F(ShippedSubmissionTypesTest, EveryReadVersionHasItsListAgreeingWithTheSettings)
{
    const struct {
        const char* region;
        const char* version;
        bool mixed;
    } cases[] = {
        {"us", "2.01", false},  {"us", "3.3", false},   {"us", "3.3", true},    {"eu", "1.3", false},
        {"eu", "1.4", false},   {"eu", "2.0", false},   {"eu", "3.0", false},   {"eu", "3.0.1", false},
        {"eu", "3.0.2", false}, {"eu", "3.0.3", false}, {"eu", "3.0.4", false}, {"eu", "3.0.4", true},
        {"ca", "1.0", false},   {"ca", "2.2", false},   {"ca", "2.2", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.region) + " " + c.version + (c.mixed ? " mixed" : ""));
        TApplicationInfo a;
        a.Region = c.region;
        a.RegionDtdVersion = c.version;
        a.IsMixedDtd = c.mixed;
        ASSERT_NO_THROW(a.LoadAllSubmissionTypes());
        const auto& types = a.GetAllSubmissionTypes();
        EXPECT_FALSE(types.empty());
        QSet<QString> seen;
        for (const auto& t : types) {
            EXPECT_FALSE(t.Object->Display.trimmed().isEmpty()) << t.Object->Code.toStdString();
            for (const QString& code : t.Object->Code.split(',')) {
                EXPECT_FALSE(code.trimmed().isEmpty()) << t.Object->Code.toStdString();
                EXPECT_FALSE(seen.contains(code.trimmed())) << code.toStdString() << " listed twice";
                seen << code.trimmed();
            }
            if (c.mixed || t.Object->Code.contains(',')) continue; // a merged entry names the shared display
            const QString expected = settingsDisplay(c.region, c.version, t.Object->Code);
            if (!expected.isEmpty()) {
                EXPECT_EQ(t.Object->Display.toStdString(), expected.toStdString()) << t.Object->Code.toStdString();
            }
        }
    }
}

TEST_F(ShippedSubmissionTypesTest, OpenedApplicationsShowTheirVersionsTexts)
{
    const struct {
        const char* region;
        const char* version;
        const char* code;
        const char* expected;
    } cases[] = {
        {"eu", "3.0", "psusa", "PSUR Single Assessment Procedure"},
        {"eu", "3.0.4", "var-type1ain", "Variation Type IAIN"},
        {"eu", "1.4", "initial-maa", "Initial Marketing Authorisation Application"},
        {"ca", "1.0", "SNDS", "Supplement to a New Drug Submission"},
        {"ca", "2.2", "NC", "Notifiable Change"},
    };
    for (const auto& c : cases) {
        TApplicationInfo a;
        a.Region = c.region;
        a.RegionDtdVersion = c.version;
        a.LoadAllSubmissionTypes();
        const QString shown = QString(c.region) == "eu"
            ? GetEUSubmTypeDisp(settings, a.GetAllSubmissionTypes(), c.code)
            : GetCASubmTypeDisp(settings, a.GetAllSubmissionTypes(), c.code);
        EXPECT_EQ(shown, c.expected) << c.region << " " << c.version << " " << c.code;
    }
}
