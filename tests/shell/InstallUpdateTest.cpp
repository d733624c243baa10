/*
 * Exercises UpdateInstallation against real files in a temporary folder, with callbacks standing
 * in for the user's answer, the trash and the warnings. A test lays out an old installation, saves
 * a config that points at it, then runs the update and checks both the recorded callbacks and the
 * config read back from disk. The config has to be written before the run, because the update
 * takes the recorded release, program path and home page from it.
 */
#include "foundation/ConfigItem.h"
#include "shell/Startup.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::WriteFile;

namespace {

struct Fixture {
    QTemporaryDir dir;
    QString config() const { return dir.filePath("user/config.xml"); }
    QString oldFolder() const { return dir.filePath("old/"); }
    QString newExe() const { return dir.filePath("new/TalveraCorvane"); }
    QStringList questions;
    QStringList trashed;
    QStringList warnings;

    // The program file alone does not make a folder count as an installation, so the other entries
    // matter as much as the executable.
    void makeOldInstallation()
    {
        WriteFile(oldFolder() + "TalveraCorvane.exe", "old");
        WriteFile(oldFolder() + "system/UserSettings.xml", "<x/>");
        WriteFile(oldFolder() + "languages/language_en.xml", "<x/>");
        WriteFile(oldFolder() + "docs/help/index.html", "<html/>");
        WriteFile(oldFolder() + "splash.bmp", "bmp");
    }

    // A failed ASSERT here leaves only this helper; the calling test is marked failed but carries
    // on.
    void writeConfig(const QString& release, const QString& exe, const QString& home)
    {
        TConfigItem c;
        c.ReleaseNumber = release;
        c.AppFileName = exe;
        c.Homepage = home;
        ASSERT_TRUE(WriteConfigItemToFile(config(), c));
    }

    // The callbacks capture this fixture, so the returned environment must not outlive it. Nothing
    // is really deleted: moveToTrash just records the path and reports success.
    InstallUpdateEnv env(bool answer, const QString& version = "5.3.3.1136")
    {
        InstallUpdateEnv e;
        e.runningExe = newExe();
        e.runningVersion = version;
        e.helpDir = dir.filePath("new/docs/en/help/");
        e.confirm = [this, answer](const QString& q) {
            questions << q;
            return answer;
        };
        e.moveToTrash = [this](const QString& p) {
            trashed << p;
            return true;
        };
        e.warn = [this](const QString& w) { warnings << w; };
        e.text = [](const QString&) { return QString(); };
        return e;
    }

    // Returns a second item loaded from disk after the update, so the tests see what was saved and
    // not merely what changed in memory.
    TConfigItem run(const InstallUpdateEnv& e, bool* written = nullptr)
    {
        TConfigItem c;
        LoadConfigItemFromFile(config(), c);
        const bool w = UpdateInstallation(config(), c, e);
        if (written) *written = w;
        TConfigItem back;
        LoadConfigItemFromFile(config(), back);
        return back;
    }
};

} // namespace

TEST(InstallUpdate, NoConfigMeansNothingWritten)
{
    Fixture f;
    TConfigItem c;
    EXPECT_FALSE(UpdateInstallation(f.config(), c, f.env(true)));
    EXPECT_FALSE(QFileInfo::exists(f.config()));
    EXPECT_TRUE(f.questions.isEmpty());
}

// The recorded release is older, yet no question comes, because the recorded program path is the
// running one.
TEST(InstallUpdate, SameProgramPathAsksNothingButRewritesReleaseAndPaths)
{
    Fixture f;
    f.writeConfig("1.0.0.1", f.newExe(), "");
    WriteFile(f.newExe(), "exe");
    bool written = false;
    const TConfigItem back = f.run(f.env(true), &written);
    EXPECT_TRUE(written);
    EXPECT_TRUE(f.questions.isEmpty());
    EXPECT_EQ(back.ReleaseNumber, "5.3.3.1136");
    EXPECT_EQ(back.AppFileName, f.newExe());
    EXPECT_EQ(back.LocalHelpFileName, f.dir.filePath("new/docs/en/help/TalveraCorvane.chm"));
    EXPECT_EQ(back.Homepage, f.dir.filePath("new/docs/en/help/index.html"));
}

struct ReleaseCase {
    const char* recorded;
    const char* running;
    bool asked;
};

class OldInstallationTest : public ::testing::TestWithParam<ReleaseCase> { };

TEST_P(OldInstallationTest, AsksOnlyForOlderReleasesComparedAsNumbers)
{
    const ReleaseCase& c = GetParam();
    Fixture f;
    f.makeOldInstallation();
    f.writeConfig(c.recorded, f.oldFolder() + "TalveraCorvane.exe", "");
    f.run(f.env(false, c.running));
    EXPECT_EQ(f.questions.size(), c.asked ? 1 : 0) << c.recorded << " vs " << c.running;
    EXPECT_TRUE(f.trashed.isEmpty()) << "answered No";
}

// The first pair tells numbers from text: 999 is below 1136, but as text "999" sorts after "1136"
// and no question would come. Equal releases do not ask, a shorter number such as 4.9 still
// compares, and an empty one counts as older.
INSTANTIATE_TEST_SUITE_P(Releases, OldInstallationTest,
                         ::testing::Values(ReleaseCase{"5.3.3.999", "5.3.3.1136", true},
                                           ReleaseCase{"5.3.3.1136", "5.3.3.999", false},
                                           ReleaseCase{"5.3.3.1136", "5.3.3.1136", false},
                                           ReleaseCase{"4.9", "5.0.0.0", true}, ReleaseCase{"", "5.0.0.0", true}));

TEST(InstallUpdate, YesMovesTheOldInstallationToTrashAndFixesTheHomePage)
{
    Fixture f;
    f.makeOldInstallation();
    f.writeConfig("5.3.3.999", f.oldFolder() + "TalveraCorvane.exe", f.oldFolder() + "docs/help/index.html");
    const TConfigItem back = f.run(f.env(true));
    ASSERT_EQ(f.questions.size(), 1);
    EXPECT_TRUE(f.questions[0].contains("located at <" + f.oldFolder() + ">"));
    // The list comparison is order-sensitive: the folders go first and the program file last.
    const QStringList expected = {f.oldFolder() + "system", f.oldFolder() + "docs", f.oldFolder() + "languages",
                                  f.oldFolder() + "splash.bmp", f.oldFolder() + "TalveraCorvane.exe"};
    EXPECT_EQ(f.trashed, expected);
    EXPECT_TRUE(f.warnings.isEmpty());
    EXPECT_EQ(back.Homepage, f.dir.filePath("new/docs/en/help/index.html"));
}

TEST(InstallUpdate, FailedRemovalWarnsOnceAndUserHomePageSurvives)
{
    Fixture f;
    f.makeOldInstallation();
    f.writeConfig("1.0", f.oldFolder() + "TalveraCorvane.exe", "https://intranet.example.com/start");
    InstallUpdateEnv e = f.env(true);
    // Every move fails, yet a single warning is expected for the whole run.
    e.moveToTrash = [](const QString&) { return false; };
    const TConfigItem back = f.run(e);
    EXPECT_EQ(f.warnings, QStringList{"Some files can not be removed at this time. You have to remove them manually."});
    EXPECT_EQ(back.Homepage, "https://intranet.example.com/start");
}

// The release is older and the answer would be Yes, so only the missing installation files can
// hold the question back.
TEST(InstallUpdate, FolderThatIsNoInstallationIsNeverOffered)
{
    Fixture f;
    WriteFile(f.oldFolder() + "TalveraCorvane.exe", "something else");
    f.writeConfig("1.0", f.oldFolder() + "TalveraCorvane.exe", "");
    f.run(f.env(true));
    EXPECT_TRUE(f.questions.isEmpty());
    EXPECT_TRUE(f.trashed.isEmpty());
}
