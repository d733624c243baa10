/*
 * Checks how the program starts and ends, using temporary program folders from which chosen files
 * are left out. The first tests call the check of required files directly and compare its message.
 * The later ones run the whole program, with environment variables pointing it to temporary
 * folders and a presenter that records message boxes instead of showing them. Checks on the living
 * main window sit in a callback handed over in ProgramOptions; what the end of the program leaves
 * behind is checked after the run returns.
 */
#include "foundation/LangModule.h"
#include "foundation/widgets/CorvaneApplication.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "shell/Program.h"
#include "shell/Startup.h"
#include "shell/UMain.h"
#include "shell/WindowLookup.h"
#include "trees/NavigationPane.h"
#include "parsing/ParseModule.h"
#include "documents/uPrintList.h"
#include "search/SearchUnit.h"
#include "checksum/uVerifyResult.h"
#include "support/TestSupport.h"
#include "foundation/Zip.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <thread>

using testsupport::ScopedEnv;
using testsupport::WriteFile;

namespace {

struct CheckCase {
    const char* name;
    // Paths relative to the program folder, with forward slashes.
    QStringList leaveOut;
    const char* expected; // "%app%" stands for the program folder; nullptr: passes
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CheckCase. It makes a failed case print its name instead of raw bytes.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class StartupCheckTest : public ::testing::TestWithParam<CheckCase> { };

} // namespace

TEST_P(StartupCheckTest, NamesTheFirstMissingFile)
{
    const CheckCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(testsupport::MakeProgramFolder(dir.path(), c.leaveOut));
    // With no language object the check falls back to its built-in English text, which the table
    // expects.
    const StartupCheckResult r = CheckRequiredProgramFiles(dir.path(), nullptr);
    if (!c.expected) {
        EXPECT_TRUE(r.ok) << r.message.toStdString();
        return;
    }
    EXPECT_FALSE(r.ok);
    QString expected = QString::fromUtf8(c.expected);
    // The temporary folder's path is known only at run time, so the table holds a placeholder:
    // "'%app%/system/'" becomes the real path followed by "/system/".
    expected.replace("%app%", dir.path());
    EXPECT_EQ(r.message, expected);
}

// Two rows leave out two files to pin the order of the check. The language file is named ahead of
// US-NodeTitle.xml, and EU-NodeTitle.xml ahead of CA-NodeTitle.xml, so the order is not
// alphabetical.
INSTANTIATE_TEST_SUITE_P(
    Table, StartupCheckTest,
    ::testing::Values(
        CheckCase{"all present", {}, nullptr},
        CheckCase{"language file missing",
                  {"languages/language_en.xml", "system/US-NodeTitle.xml"},
                  "The default language file (language_en.xml) does not exist. The program will be terminated."},
        CheckCase{"two system files missing",
                  {"system/CA-NodeTitle.xml", "system/EU-NodeTitle.xml"},
                  "'EU-NodeTitle.xml' does not exist in '%app%/system/' . The program will be terminated."},
        CheckCase{"valid values missing",
                  {"system/STF-Valid-Values.xml"},
                  "'STF-Valid-Values.xml' does not exist in '%app%/system/' . The program will be terminated."},
        CheckCase{
            "filter file missing",
            {"system/SectionFilterSettingsFile/JP_FiltersSettings.xml"},
            "'JP_FiltersSettings.xml' does not exist in '%app%/system/SectionFilterSettingsFile/' . The program will be terminated."}));

TEST(Startup, LanguageTextReplacesTheBuiltInMessage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(testsupport::MakeProgramFolder(dir.path(), {"system/STF-Valid-Values.xml"}));
    TDmLang lang;
    // The first %s takes the file name and the second the folder with its closing slash. The
    // loaded text replaces the whole message, so the sentence about termination is gone too.
    WriteFile(
        dir.filePath("l.xml"),
        R"(<l><category name="common"><s name="msg.project.warning.filenotexist">Missing %s in %s</s></category></l>)");
    lang.LoadLanguageFile(dir.filePath("l.xml"));
    EXPECT_EQ(CheckRequiredProgramFiles(dir.path(), &lang).message,
              "Missing STF-Valid-Values.xml in " + dir.path() + "/system/");
}

// The two folders are declared before the variables that take their paths, and must stay so
// because members are initialised in order of declaration.
class ProgramRunTest : public ::testing::Test {
protected:
    QTemporaryDir app;
    QTemporaryDir user;
    ScopedEnv appDir{"CORVANE_APP_DIR", app.path()};
    ScopedEnv appData{"APPDATA", user.path()};
    // One entry per message box, as "title|text|kind" with the kind as a number.
    QStringList shown;
    void SetUp() override
    {
        SetMessageDlgPresenter(
            [this](const QString& msg, const QString& title, TMsgDlgType kind, const TMsgDlgButtons&) {
                shown << title + "|" + msg + "|" + QString::number(kind);
                // Answers at once, so a box cannot block the run.
                return int(mrOk);
            });
    }
    // The presenter captures this fixture and would outlive it if not cleared.
    void TearDown() override { SetMessageDlgPresenter({}); }
};

TEST_F(ProgramRunTest, MissingFileEndsWithErrorBoxAndWritesNothing)
{
    ASSERT_TRUE(testsupport::MakeProgramFolder(app.path(), {"system/US-NodeTitle.xml"}));
    // The cast holds only if the test executable's main created a CorvaneApplication; a plain
    // QApplication here would be undefined behaviour.
    const int rc = RunTalveraCorvane(*static_cast<CorvaneApplication*>(qApp), {false, 0, {}, {}});
    EXPECT_NE(rc, 0);
    // Asserted, because the next check reads the first entry.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0],
              "Talvera Corvane|'US-NodeTitle.xml' does not exist in '" + app.path()
                  + "/system/' . The program will be terminated.|" + QString::number(mtError));
    EXPECT_TRUE(testsupport::ListFilesRecursive(user.path()).isEmpty());
    // The line above looks for files; this one also catches an empty folder created in the user's
    // directory.
    EXPECT_TRUE(QDir(user.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(DmLang, nullptr);
}

TEST_F(ProgramRunTest, StartsWithTitleHiddenCompanionsAndNoConfigWritten)
{
    ASSERT_TRUE(testsupport::MakeProgramFolder(app.path()));
    // Set by the callback. If the run ended without calling it, its expectations would be skipped
    // silently.
    bool checked = false;
    ProgramOptions options{false,
                           0,
                           [&](TFrmMain* main) {
                               checked = true;
                               EXPECT_EQ(main->windowTitle(), "Talvera Corvane Desktop Edition by Brinmoor");
                               EXPECT_TRUE(main->isVisible());
                               EXPECT_EQ(main->objectName(), "FrmMain");
                               EXPECT_TRUE(Services(*main).HasCatalog()) << "the main window creates the parser object";
                               // The assertions in this lambda leave the lambda alone. The run
                               // then goes on to its end, and the checks after it still apply.
                               ASSERT_NE(frmSearch, nullptr);
                               // Compares pointers: the search window must work on the navigation
                               // pane's own trees.
                               EXPECT_EQ(frmSearch->myVSTeCTD, main->Navigation().TocTree());
                               EXPECT_EQ(frmSearch->myVSTSequence, main->Navigation().SequenceTree());
                               EXPECT_FALSE(frmSearch->isVisible());
                               ASSERT_NE(FrmPrintList, nullptr);
                               EXPECT_FALSE(FrmPrintList->isVisible());
                               ASSERT_NE(FrmVerifyResult, nullptr);
                               EXPECT_EQ(FrmVerifyResult->windowTitle(), "Checksum Verification Report");
                               EXPECT_FALSE(FrmVerifyResult->isVisible());
                           },
                           {}};
    const int rc = RunTalveraCorvane(*static_cast<CorvaneApplication*>(qApp), options);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(shown.isEmpty()) << shown.join("\n").toStdString();
    EXPECT_FALSE(QFileInfo::exists(user.filePath("Brinmoor/TalveraCorvaneZ533/config.xml")));
    // The global must be cleared by the time the run returns, or later code would find a pointer
    // to a destroyed window.
    EXPECT_EQ(FrmMain, nullptr);
}

TEST_F(ProgramRunTest, FailedUnzipIsShownInTheMessageBoxOnTheMainThread)
{
    ASSERT_TRUE(testsupport::MakeProgramFolder(app.path()));
    QTemporaryDir work;
    const QString zip = work.filePath("study-package.stf");
    // Starts with the signature of a ZIP entry, so the file looks like an archive at first and
    // fails when read on. The space after \x04 also ends the hex escape.
    ASSERT_TRUE(WriteFile(zip, "PK\x03\x04 this is no archive"));
    QStringList threads;
    // Takes the place of the fixture's presenter to note the calling thread as well. It captures
    // locals of this test, and TearDown removes it.
    SetMessageDlgPresenter([&](const QString& msg, const QString& title, TMsgDlgType kind, const TMsgDlgButtons&) {
        shown << title + "|" + msg + "|" + QString::number(kind);
        threads << (QThread::currentThread() == qApp->thread() ? "main" : "worker");
        return int(mrOk);
    });
    bool started = false;
    ProgramOptions options{false,
                           0,
                           [&](TFrmMain*) {
                               started = true;
                               // As the study package's download thread does: extraction on a worker thread, which
                               // does not wait for the box.
                               std::thread worker(
                                   [&] { EXPECT_FALSE(UnzipFileToLocalDir(zip, work.filePath("out"))); });
                               // The main thread stands still here. If the worker waited for its
                               // box to be shown by the main thread, neither could go on. After
                               // the join the list can be read without a race.
                               worker.join();
                               EXPECT_TRUE(shown.isEmpty()) << "the box is shown by the main thread, later";
                               // And as a product-information document opened in a tab: on the main thread.
                               EXPECT_FALSE(UnzipFileToLocalDir(zip, work.filePath("out2")));
                               QElapsedTimer waited;
                               waited.start();
                               // Reports reach the presenter through the event loop, so events are
                               // processed until both have come. The 30 seconds are a limit for a
                               // failing run, not a normal wait.
                               while (shown.size() < 2 && waited.elapsed() < 30000)
                                   QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                           },
                           {}};
    EXPECT_EQ(RunTalveraCorvane(*static_cast<CorvaneApplication*>(qApp), options), 0);
    ASSERT_TRUE(started);
    // Both failures must have been shown, one from the worker and one from the main thread.
    ASSERT_EQ(shown.size(), 2) << shown.join("\n").toStdString();
    for (const QString& s : shown) {
        EXPECT_TRUE(s.startsWith("Talvera Corvane|")) << s.toStdString();
        EXPECT_TRUE(s.endsWith(" [study-package.stf].|" + QString::number(mtError))) << s.toStdString();
        // The literal is a box with an empty message and a one-digit kind, 39 characters long.
        // Anything longer has text of its own before the file name.
        EXPECT_GT(s.size(), QString("Talvera Corvane| [study-package.stf].|0").size())
            << "the error's own message leads";
    }
    EXPECT_EQ(threads, (QStringList{"main", "main"}));

    // The program's end removes the reporter: nothing is shown any more.
    EXPECT_FALSE(UnzipFileToLocalDir(zip, work.filePath("out3")));
    // Gives a report that was queued after all the chance to arrive; without it the count below
    // would prove nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.size(), 2);
}
