// The main window: command line and mode, installation language, timers, window messages,
// status and loading window, the navigation pane, the open procedure (reopen list, kind of
// folder, the close-tabs question) and shut-down with a running worker thread.

#include "support/TestParse.h"
#include "foundation/LangModule.h"
#include "foundation/Timer.h"
#include "foundation/widgets/CorvaneApplication.h"
#include "foundation/widgets/DblClickPageControl.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "foundation/widgets/uLoading.h"
#include "foundation/widgets/WorkerWait.h"
#include "foundation/widgets/uConfig.h"
#include "foundation/widgets/uOpenSubmErrorInfo.h"
#include "parsing/ParseModule.h"
#include "foundation/ConfigItem.h"
#include "shell/Program.h"
#include "review/reports/ReviewReportWindows.h"
#include "review/session/ReviewSession.h"
#include "common/Worker.h"
#include "shell/UMain.h"
#include "shell/WindowLookup.h"
#include "shell/CrossReferenceController.h"
#include "trees/CrossReferenceJobs.h"
#include "documents/DocumentTabs.h"
#include "trees/NavigationPane.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"
#include "EctdGenerator.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScrollBar>
#include <QHeaderView>
#include <QWheelEvent>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <functional>

#include <sys/stat.h>
#include <iterator>
#include <memory>
#include <thread>

using testsupport::HandoffReply;
using testsupport::ReadFile;
using testsupport::ScopedEnv;
using testsupport::WriteFile;

namespace {

// Runs a nested event loop for about `ms` milliseconds. Timers, posted events and queued calls are
// served during that time, which a plain sleep would not do, so the timer tests can watch what
// fires. The quit timer has the loop as its context object, so it cannot fire into a loop that is
// gone.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Collects the lines of every file in the program's log folder below `userDir`, split at CR LF
// with empty lines dropped. A log folder that does not exist gives an empty list rather than an
// error, so a caller that expects a line fails at its own check.
QStringList logLines(const QString& userDir)
{
    QStringList out;
    const QString logs = userDir + "/Brinmoor/TalveraCorvaneZ533/logs";
    for (const QString& f : QDir(logs).entryList(QDir::Files))
        out += QString::fromUtf8(ReadFile(logs + "/" + f)).split("\r\n", Qt::SkipEmptyParts);
    return out;
}

// Compares only the end of each line, so the expected text need not contain what the logger writes
// in front of a message. An empty list gives false.
bool anyLineEndsWith(const QStringList& lines, const QString& tail)
{
    for (const QString& l : lines)
        if (l.endsWith(tail)) return true;
    return false;
}

// The settings file the window uses for a given APPDATA folder. A test that writes it before
// calling window() decides the settings the window starts with; one that reads it afterwards
// checks what was saved.
QString configFile(const QString& userDir) { return userDir + "/Brinmoor/TalveraCorvaneZ533/config.xml"; }

// One message box as the program asked for it. The presenter drops the box's caption and keeps the
// text, kind and buttons, which the tests compare.
struct Question {
    QString text;
    TMsgDlgType kind;
    TMsgDlgButtons buttons;
};

// A program and user folder, the English texts loaded, and message boxes and the folder dialog
// answered without windows.
class MainWindowTest : public testsupport::MainWindowFixture {
protected:
    // The message boxes of the whole test in the order asked. Nothing empties the list on its own,
    // so a test that counts boxes from a certain point clears it there first.
    QList<Question> questions;

    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // Installed after the base SetUp, so this presenter is the one in force when the test body
        // begins. It reads `answer` anew for each box, which lets a test change the reply after
        // the window has been made, as the close-tabs cases do.
        SetMessageDlgPresenter(
            [this](const QString& msg, const QString&, TMsgDlgType kind, const TMsgDlgButtons& buttons) {
                questions << Question{msg, kind, buttons};
                return answer;
            });
        // Returning false means the folder dialog was cancelled. A test that wants a folder chosen
        // installs its own presenter, which writes the path into the second argument and returns
        // true.
        SetFolderDialogPresenter([](const QString&, QString&) { return false; });
    }
    void TearDown() override
    {
        // Tests install folder presenters that capture their local variables by reference. Those
        // locals are gone once the test body has returned, so the presenter is cleared before the
        // base class takes the rest down.
        SetFolderDialogPresenter({});
        MainWindowFixture::TearDown();
    }
    // The window made with `args`, not shown yet.
    std::unique_ptr<TFrmMain> window(const QStringList& args = {}) { return createWindow(args); }
    // Makes a folder below the test's data folder and fills it with files that each hold just "x",
    // so an index.xml made here has the right name but is not XML. The path comes back without a
    // trailing slash, while the reopen list stores it with one; hence the added "/" in the
    // comparisons. Names such as "0000/index.xml" rely on WriteFile making the subfolder.
    QString folder(const QString& name, const QStringList& files = {})
    {
        const QString path = data.filePath(name);
        QDir().mkpath(path);
        for (const QString& f : files) WriteFile(path + "/" + f, "x");
        return path;
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Command line

namespace {

struct ArgCase {
    const char* name;
    const char* argument; // "%d" stands for a temporary folder
    TCommandLineKind kind;
    const char* value; // "%d" as above
};
// GoogleTest finds this function through the argument's type and uses it to print the parameter.
// Without it a failing case would be shown as raw bytes instead of its name. The other case tables
// have the same kind of function for the same reason.
void PrintTo(const ArgCase& c, std::ostream* os) { *os << c.name; }
class CommandLine : public ::testing::TestWithParam<ArgCase> { };

} // namespace

// The folder and files are made before the classification, because the result depends on what
// exists on disk: msg.rurev is a hand-off file, while gone.rurev with the same ending is reported
// as a missing one.
TEST_P(CommandLine, Classification)
{
    QTemporaryDir d;
    QDir().mkpath(d.filePath("app"));
    WriteFile(d.filePath("msg.rurev"), "<x/>");
    WriteFile(d.filePath("MSG2.RUREV"), "<x/>");
    WriteFile(d.filePath("plain.txt"), "x");
    const ArgCase& c = GetParam();
    QString arg = QString::fromUtf8(c.argument);
    arg.replace("%d", d.path());
    QString value = QString::fromUtf8(c.value);
    value.replace("%d", d.path());
    const TCommandLineArgument r = ClassifyCommandLineArgument(arg);
    EXPECT_EQ(r.Kind, c.kind);
    EXPECT_EQ(r.Value, value);
}

// An existing file without the hand-off ending and a folder that does not exist fall into the same
// kind, clkOther. Only an existing folder is clkFolder, and an empty argument is clkNone with an
// empty value.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    ::testing::Values(ArgCase{"none", "", clkNone, ""}, ArgCase{"existing folder", "%d/app", clkFolder, "%d/app"},
                      ArgCase{"missing folder", "%d/gone", clkOther, "%d/gone"},
                      ArgCase{"plain file", "%d/plain.txt", clkOther, "%d/plain.txt"},
                      ArgCase{"scheme lower case", "rurev://server:8080/handoff?id=7", clkHandshakeAddress,
                              "server:8080/handoff?id=7"},
                      ArgCase{"scheme upper case", "RUREV://Server/Msg.xml", clkHandshakeAddress, "Server/Msg.xml"},
                      ArgCase{"scheme mixed case", "RuReV://h", clkHandshakeAddress, "h"},
                      ArgCase{"hand-off file", "%d/msg.rurev", clkHandshakeFile, "%d/msg.rurev"},
                      ArgCase{"hand-off file upper case", "%d/MSG2.RUREV", clkHandshakeFile, "%d/MSG2.RUREV"},
                      ArgCase{"missing hand-off file", "%d/gone.rurev", clkMissingHandshakeFile, "%d/gone.rurev"}));

namespace {

// A hand-off message that cannot be read, by its size and shape, given on the command line as
// the submission server gives it.
struct EndCase {
    // Becomes part of the test's name through the function at the end of the table. It must
    // therefore be unique and made of letters and digits, without the spaces that the names in the
    // other tables have.
    const char* name;
    const char* argument; // "%d": a temporary folder; "%m": the hand-off server's message address
    const char* content; // the .rurev file's content ("%flood": 60,000 attributes, "%big": 17 MiB,
        // "%pipe": a named pipe); nullptr: no file
    HandoffReply reply; // the hand-off server's reply to the message request
    // Compared with the end of a log line after "%a" has been replaced by the value
    // ClassifyCommandLineArgument returns, which for an address no longer has the scheme in front.
    const char* logLine; // "%a": the argument as classified
    const char* cause; // part of the failure message and of the log
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

// Starts the whole program in this process through RunTalveraCorvane, with its own program and
// user folders, a local hand-off server and message boxes that are collected instead of shown. It
// does not build on MainWindowTest, because here the program itself makes and destroys the main
// window.
class ProgramEnds : public ::testing::TestWithParam<EndCase> {
protected:
    QTemporaryDir app;
    QTemporaryDir user;
    QTemporaryDir d;
    // The two environment objects are declared after the temporary folders they name. Members are
    // destroyed in reverse order, so these go first, while the folders still exist.
    ScopedEnv appDir{"CORVANE_APP_DIR", app.path()};
    ScopedEnv appData{"APPDATA", user.path()};
    testsupport::HandoffServer server;
    QStringList shown; // the message boxes
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no program is started
        // without its folder or its server. TearDown still runs in that case.
        ASSERT_TRUE(testsupport::MakeProgramFolder(app.path()));
        ASSERT_TRUE(server.isListening());
        // Every box is answered with OK at once, so no modal window can hold up the run. Only the
        // text is kept, and the table test expects exactly one.
        SetMessageDlgPresenter([this](const QString& text, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
            shown << text;
            return int(mrOk);
        });
    }
    // The presenter captures this fixture object, so it has to be removed before the object is
    // destroyed.
    void TearDown() override { SetMessageDlgPresenter({}); }
    // Runs the program as it is started, a watchdog closing it should it hang; its exit status.
    int run(const QString& argument, const std::function<void()>& whileRunning = {})
    {
        // The watchdog ends a run that would otherwise never return, by quitting the application
        // and closing the main window if there is one. It is a timer on the main thread, so it can
        // fire only while events are being served. The flag lets the test tell a run ended this
        // way from one that ended by itself.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            watchdogFired = true;
            QCoreApplication::quit();
            if (FrmMain) FrmMain->close();
        });
        watchdog.start(30000);
        QTimer poll;
        // The callback is called about every 20 ms whenever the program serves events, also while
        // it is still waiting for its message and no main window has been made. It therefore must
        // not assume that FrmMain is set.
        if (whileRunning) QObject::connect(&poll, &QTimer::timeout, whileRunning);
        poll.start(20);
        ProgramOptions options;
        options.runEventLoop = true;
        // Without a splash time the measured run holds only the program's own work, which the
        // tests' time limits refer to.
        options.splashMilliseconds = 0;
        options.arguments = QStringList{argument};
        // The cast is unchecked. It needs the test program's own main to have created the
        // application object as a CorvaneApplication, not as a plain QApplication.
        return RunTalveraCorvane(*static_cast<CorvaneApplication*>(qApp), options);
    }
    bool watchdogFired = false;
};

} // namespace

// Each case goes through the same steps: set the server's reply, write the message file if the
// case has one, run the program, then compare the exit status, the one message box and the log.
// The cause has to appear both in the box and in the log, while the full sentence with the
// argument is looked for in the log only.
TEST_P(ProgramEnds, WithTheHandOffFailureMessageNamingTheCause)
{
    const EndCase& c = GetParam();
    server.setReply(QStringLiteral("handoff"), c.reply);
    QString arg = QString::fromUtf8(c.argument);
    arg.replace("%d", d.path()).replace("%m", server.messageUrl());
    // A null content writes no file. This covers the address cases, where the argument is not a
    // path, and the case of the missing file.
    if (c.content) {
        const QByteArray content = c.content;
        if (content == "%flood") {
            QByteArray flood = "<handshake";
            // The attributes are named a0 to a59999, all different, so the element is well-formed
            // and cannot be refused for a repeated attribute. What is left to refuse is their
            // number, and the table expects the limit of 256 to be named.
            for (int i = 0; i < 60000; ++i) flood += " a" + QByteArray::number(i) + "=\"x\"";
            ASSERT_TRUE(WriteFile(arg, flood + "/>"));
        } else if (content == "%big") {
            // The comment alone is 17 * 1024 * 1024 = 17825792 bytes, above the 16777216 bytes
            // named in the expected message. The document is otherwise well-formed, so its size is
            // the reason for the refusal and not its syntax.
            ASSERT_TRUE(WriteFile(arg, "<handshake><!--" + QByteArray(17 * 1024 * 1024, 'x') + "--></handshake>"));
        } else if (content == "%pipe") {
            // Nobody opens this pipe for writing. An ordinary blocking open for reading would wait
            // for a writer without end, so the program has to recognise the kind of file before it
            // reads. The name is encoded for the file system because mkfifo takes bytes.
            ASSERT_EQ(::mkfifo(QFile::encodeName(arg).constData(), 0600), 0);
        } else {
            ASSERT_TRUE(WriteFile(arg, content));
        }
    }

    QElapsedTimer clock;
    clock.start();
    const int rc = run(arg);
    EXPECT_FALSE(watchdogFired);
    // The limit lies below the watchdog's 30 seconds, so a run that drags on but still ends just
    // before the watchdog fires fails as well.
    EXPECT_LT(clock.elapsed(), 25000);
    EXPECT_EQ(rc, 1) << "a start without its message ends with 1";
    // The global window pointer has to be null after the run, whether the window was never made or
    // was destroyed again. Later tests in the same process use this pointer.
    EXPECT_EQ(FrmMain, nullptr);
    // The user is told, and the log names the cause.
    ASSERT_EQ(shown.size(), 1) << shown.join("|").toStdString();
    // The assertion before it stops the test when the number of boxes is not one, so the index 0
    // exists here.
    EXPECT_TRUE(shown[0].contains("hand-off message could not be read")) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QString::fromUtf8(c.cause), Qt::CaseInsensitive)) << shown[0].toStdString();
    const TCommandLineArgument classified = ClassifyCommandLineArgument(arg);
    QString line = QString::fromUtf8(c.logLine);
    line.replace("%a", classified.Value);
    const QStringList log = logLines(user.path());
    EXPECT_TRUE(anyLineEndsWith(log, line)) << log.join("\n").toStdString();
    EXPECT_TRUE(log.join("\n").contains(QString::fromUtf8(c.cause), Qt::CaseInsensitive))
        << log.join("\n").toStdString();
}

// The first group fails while fetching from an address, the second while reading a file, and each
// has its own log sentence. The last case has its own sentence too, because the file is found
// missing before any reading. Causes are compared without regard to case, so "connect" also
// matches a message that begins with "Connection".
INSTANTIATE_TEST_SUITE_P(
    Table, ProgramEnds,
    ::testing::Values(
        EndCase{"AddressRefused", "rurev://127.0.0.1:9/handoff.xml", nullptr, HandoffReply::Normal,
                "Could not retrieve handshake message from the request URL: %a", "connect"},
        EndCase{"AddressInUpperCase", "RUREV://127.0.0.1:9/x", nullptr, HandoffReply::Normal,
                "Could not retrieve handshake message from the request URL: %a", "connect"},
        EndCase{"ServerMessageWithoutEnd", "rurev://%m", nullptr, HandoffReply::Endless,
                "Could not retrieve handshake message from the request URL: %a", "larger than 16777216 bytes"},
        EndCase{"ServerError", "rurev://%m", nullptr, HandoffReply::Http500,
                "Could not retrieve handshake message from the request URL: %a", "500"},
        EndCase{"ServerMessageNoXml", "rurev://%m", nullptr, HandoffReply::NotAZip,
                "Could not retrieve handshake message from the request URL: %a", "Start tag expected"},
        EndCase{
            "FileWithOtherCallbacksOnly", "%d/message.rurev",
            R"(<handshake><callbackfunctions><fn name="get-stf" protocoltype="www"><callback-fn>http://127.0.0.1:9/stf?p={1}</callback-fn></fn></callbackfunctions></handshake>)",
            HandoffReply::Normal, "Could not parse handshake message from the file: %a", "get-toc"},
        EndCase{"FileWithoutGetToc", "%d/Message.RUREV", "<handshake><callbackfunctions/></handshake>",
                HandoffReply::Normal, "Could not parse handshake message from the file: %a", "get-toc"},
        EndCase{"FileNotWellFormed", "%d/message.rurev", "<handshake><callbackfunctions>", HandoffReply::Normal,
                "Could not parse handshake message from the file: %a", "Premature end of data"},
        EndCase{"FileWithAnAttributeFlood", "%d/message.rurev", "%flood", HandoffReply::Normal,
                "Could not parse handshake message from the file: %a", "more than 256 attributes"},
        EndCase{"FileLargerThanAMessage", "%d/message.rurev", "%big", HandoffReply::Normal,
                "Could not parse handshake message from the file: %a", "larger than 16777216 bytes"},
        EndCase{"FileThatIsAPipe", "%d/message.rurev", "%pipe", HandoffReply::Normal,
                "Could not parse handshake message from the file: %a", "pipe"},
        EndCase{"MissingFile", "%d/missing.rurev", nullptr, HandoffReply::Normal,
                "The handshake message file does not exist: %a", "does not exist"}),
    [](const auto& info) { return std::string(info.param.name); });

// A message that is slow to come: the window is served meanwhile and shows the loading window,
// whose Cancel ends the program without a failure message.
TEST_F(ProgramEnds, ASlowMessageShowsTheLoadingWindowWhoseCancelEndsTheProgram)
{
    // The reply is held back for 60 seconds, twice the watchdog's 30. The message therefore cannot
    // arrive in time to end the wait, and a run that ends without the watchdog was ended by the
    // Cancel button.
    server.setReply(QStringLiteral("handoff"), HandoffReply::Delay, 60000);
    bool cancelled = false;
    // The callback searches the top-level windows, because the loading window belongs to the
    // program being run and the test has no pointer to it. That it is reached at all shows that
    // events are served while the message is awaited.
    const int rc = run("rurev://" + server.messageUrl(), [&] {
        if (cancelled) return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* loading = qobject_cast<TFrmLoading*>(w);
            // The window may exist before it is shown, or be shown before it offers Cancel. Such a
            // moment is passed over, and the next tick 20 ms later looks again.
            if (!loading || !loading->isVisible() || !loading->IsCancelShown()) continue;
            // Set before the click is sent, so a tick served while the click is being handled
            // returns at once instead of clicking a second time.
            cancelled = true;
            QTest::mouseClick(loading->btnCancel, Qt::LeftButton);
        }
    });
    EXPECT_TRUE(cancelled) << "no loading window with Cancel while the message came";
    EXPECT_FALSE(watchdogFired) << "the fetch was not stopped";
    // Cancelling ends with the same status as a failed message. The difference is that no message
    // box is shown, and the log says who ended the run.
    EXPECT_EQ(rc, 1);
    EXPECT_TRUE(shown.isEmpty()) << shown.join("|").toStdString();
    EXPECT_TRUE(logLines(user.path()).join("\n").contains("the user cancelled it"));
}

// The start is checked at two moments. When the window has just been shown, the folder must not be
// open yet and Timer2 must be armed with 500 ms. Later the poll timer waits until the folder has
// been opened and then closes the window, which lets RunTalveraCorvane return.
TEST(ProgramStart, AFolderArgumentOpensAfterHalfASecond)
{
    QTemporaryDir app, user, d;
    ScopedEnv appDir("CORVANE_APP_DIR", app.path());
    ScopedEnv appData("APPDATA", user.path());
    ASSERT_TRUE(testsupport::MakeProgramFolder(app.path()));
    SetMessageDlgPresenter(
        [](const QString&, const QString&, TMsgDlgType, const TMsgDlgButtons&) { return int(mrOk); });
    QDir().mkpath(d.filePath("seq"));
    WriteFile(d.filePath("seq/index.xml"), "<ectd/>");

    QElapsedTimer clock;
    // Stays at -1 until the folder has been seen open. The checks after the run use this to tell
    // "never opened" from "opened at once", which would be 0.
    qint64 openedAfter = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The window is looked up through the global pointer on each tick, since it may already be
        // destroyed while the timer is still running.
        if (!FrmMain) return;
        if (openedAfter < 0 && FrmMain && Services(*FrmMain).HasCatalog()
            && FrmMain->ShownApplication()->BackboneInfoManager->BackboneType == btSubmission) {
            openedAfter = clock.elapsed();
            FrmMain->close();
        } else if (clock.elapsed() > 10000) {
            // The way out when the folder never opens: after 10 seconds the window is closed, the
            // run ends normally, and the check of openedAfter reports the failure.
            FrmMain->close();
        }
    });
    ProgramOptions options;
    options.splashMilliseconds = 0;
    options.arguments = QStringList{d.filePath("seq")};
    options.onStarted = [&](TFrmMain* main) {
        EXPECT_FALSE(Services(*main).IsHandShakeProtocol());
        // The window already shows an empty application before any folder is open, so the pointer
        // must be set while the backbone type is still something other than a sequence.
        const TOpenedApplication* shown = main->ShownApplication();
        EXPECT_TRUE(shown && shown->BackboneInfoManager->BackboneType != btSubmission)
            << "the folder opens once the window shows, not before";
        EXPECT_TRUE(Named<TTimer>(*main, "Timer2")->Enabled());
        EXPECT_EQ(Named<TTimer>(*main, "Timer2")->Interval(), 500);
        // The clock is started before the poll timer, because the timer's handler asks it for the
        // elapsed time. The measured time therefore begins when the window is shown and not when
        // the program starts.
        clock.start();
        poll.start(20);
    };
    EXPECT_EQ(RunTalveraCorvane(*static_cast<CorvaneApplication*>(qApp), options), 0);
    // Removed here by hand, since this test has no fixture whose TearDown would do it for the
    // tests that follow.
    SetMessageDlgPresenter({});
    EXPECT_GE(openedAfter, 0) << "the folder was not opened";
    // The upper bound is loose on purpose for a slow machine. That the folder does not open too
    // early is shown by the checks in onStarted, not by this figure.
    EXPECT_LT(openedAfter, 5000);
    TConfigItem saved;
    ASSERT_TRUE(LoadConfigItemFromFile(configFile(user.path()), saved));
    // The entry is stored with a trailing slash although the argument had none.
    EXPECT_EQ(saved.ReopenList, QStringList{d.filePath("seq") + "/"});
}

// ---------------------------------------------------------------------------------------------
// Installation language

TEST(InstallLanguage, ReadingTheIniFiles)
{
    // A missing file and a missing key give different results: "" for no file, "en" for a file
    // without InstallLanguage. The value "cs" is turned into "zh-CN" when read. The comparison
    // below depends on all three.
    QTemporaryDir d;
    EXPECT_EQ(ReadInstallLanguage(d.filePath("missing.ini")), "");
    WriteFile(d.filePath("cs.ini"), "[InstallSettings]\r\nInstallLanguage=cs\r\n");
    EXPECT_EQ(ReadInstallLanguage(d.filePath("cs.ini")), "zh-CN");
    WriteFile(d.filePath("nokey.ini"), "[InstallSettings]\r\n");
    EXPECT_EQ(ReadInstallLanguage(d.filePath("nokey.ini")), "en");
    WriteInstallLanguage(d.filePath("new.ini"), "fr");
    EXPECT_EQ(ReadInstallLanguage(d.filePath("new.ini")), "fr");
    // The first argument is the program's file, the second the user's. With cs.ini against a
    // missing file, "zh-CN" is compared with "" and the language counts as changed. The same two
    // files the other way round also count as changed.
    EXPECT_TRUE(InstallLanguageChanged(d.filePath("cs.ini"), d.filePath("missing.ini")));
    EXPECT_TRUE(InstallLanguageChanged(d.filePath("missing.ini"), d.filePath("cs.ini")));
    EXPECT_TRUE(InstallLanguageChanged(d.filePath("cs.ini"), d.filePath("cs.ini")))
        << "the user file is taken as written";
    WriteFile(d.filePath("zh.ini"), "[InstallSettings]\r\nInstallLanguage=zh-CN\r\n");
    // The program's "cs" is read as "zh-CN" and so equals the user's "zh-CN". Had the user file
    // held "cs", it would have been compared as written and would differ, as the check above
    // shows.
    EXPECT_FALSE(InstallLanguageChanged(d.filePath("cs.ini"), d.filePath("zh.ini")));
    EXPECT_FALSE(InstallLanguageChanged(d.filePath("nokey.ini"), d.filePath("nokey.ini")));
}

namespace {

// One start of the window with a given state on disk. A null pointer means that the file does not
// exist, while an empty string means that the file exists without the language key; the two lead
// to different results.
struct LangCase {
    const char* name;
    const char* programIni; // InstallLanguage of the program file; "" no key; nullptr no file
    const char* userIni; // same for the per-user file
    const char* configLang; // app-language of an existing config.xml; nullptr no file
    const char* expected; // ApplicationLang after creation
    const char* savedLang; // app-language in config.xml afterwards; nullptr no file
    const char* userAfter; // the user file's language afterwards; nullptr no file
};
void PrintTo(const LangCase& c, std::ostream* os) { *os << c.name; }

// MainWindowTest is already a GoogleTest fixture, so the parameter is added with
// WithParamInterface. TestWithParam would bring in the Test base class a second time. The other
// parameterised window tests are built in the same way.
class InstallLanguageAtCreation : public MainWindowTest, public ::testing::WithParamInterface<LangCase> { };

// Null writes no file at all, "" writes the section without its key, and other text writes both.
void writeIni(const QString& file, const char* lang)
{
    if (!lang) return;
    QByteArray content = "[InstallSettings]\r\n";
    if (*lang) content += QByteArray("InstallLanguage=") + lang + "\r\n";
    WriteFile(file, content);
}

} // namespace

TEST_P(InstallLanguageAtCreation, TakesTheInstallersLanguageOnce)
{
    const LangCase& c = GetParam();
    const QString userDir = user.path() + "/Brinmoor/TalveraCorvaneZ533";
    // All files are written before the window is made, because the window compares the installer's
    // language with the user's while it is being created. Files written later would not be seen by
    // this test.
    writeIni(app.filePath("InstallHistory.ini"), c.programIni);
    writeIni(userDir + "/InstallHistory.ini", c.userIni);
    if (c.configLang) {
        TConfigItem config;
        config.ApplicationLang = c.configLang;
        ASSERT_TRUE(WriteConfigItemToFile(configFile(user.path()), config));
    }
    auto w = window();
    // The language in memory and the one in the saved file are checked separately. In the case
    // with no files at all the window uses English, yet no config.xml may appear.
    EXPECT_EQ(Services(*w).Config().ApplicationLang, QString(c.expected));
    if (c.savedLang) {
        TConfigItem saved;
        ASSERT_TRUE(LoadConfigItemFromFile(configFile(user.path()), saved));
        EXPECT_EQ(saved.ApplicationLang, QString(c.savedLang));
    } else {
        EXPECT_FALSE(QFileInfo::exists(configFile(user.path())));
    }
    if (c.userAfter) {
        // Read through QSettings instead of ReadInstallLanguage, so the raw value is seen.
        // ReadInstallLanguage would turn a stored "cs" into "zh-CN" and hide the difference.
        EXPECT_EQ(QSettings(userDir + "/InstallHistory.ini", QSettings::IniFormat)
                      .value("InstallSettings/InstallLanguage")
                      .toString(),
                  QString(c.userAfter));
    } else {
        EXPECT_FALSE(QFileInfo::exists(userDir + "/InstallHistory.ini"));
    }
}

// The installer's language is taken when the program's file exists and differs from the user's
// record, and the user's file then stores it. With "fr" and no user file, "fr" is used and
// written, so the next start finds no difference. With "de" in both files, a configured "ja"
// stays, which keeps a choice the user made later.
INSTANTIATE_TEST_SUITE_P(
    Table, InstallLanguageAtCreation,
    ::testing::Values(
        LangCase{"no program file keeps the configured language", nullptr, nullptr, "de", "de", "de", nullptr},
        LangCase{"nothing at all: English, nothing written", nullptr, nullptr, nullptr, "en", nullptr, nullptr},
        LangCase{"cs and zh-CN are the same", "cs", "zh-CN", "ja", "ja", "ja", "zh-CN"},
        LangCase{"a user file with cs counts as different", "cs", "cs", "ja", "zh-CN", "zh-CN", "zh-CN"},
        LangCase{"first start takes the installer's language", "fr", nullptr, nullptr, "fr", "fr", "fr"},
        LangCase{"a program file without the key means English", "", "de", "ja", "en", "en", "en"},
        LangCase{"same language: the options dialog's choice stays", "de", "de", "ja", "ja", "ja", "de"}));

// ---------------------------------------------------------------------------------------------
// Controls, timers, messages

TEST_F(MainWindowTest, CreatesItsNamedControlsTimersAndCompanions)
{
    // The window is created but not shown, so this test describes the state after construction
    // alone. Other tests and parts of the program find the controls by these object names, and
    // renaming one breaks such lookups without a compile error.
    auto w = window();
    const char* const names[] = {
        "File1",
        "OpenO1",
        "AddInprogressSequence1",
        "MyBriefcase1",
        "ExitX1",
        "View1",
        "Options1",
        "GroupByRelatedSequence2",
        "ApplicationList1",
        "ViewingHistory1",
        "Favorites1",
        "Report1",
        "CrossReferences1",
        "ChecksumVerificationReport1",
        "Discover1",
        "NeeS1",
        "OC1",
        "M11",
        "M51",
        "N1",
        "N18",
        "Collaboration1",
        "Document1",
        "CloseAllTabs1",
        "pmPageContent",
        "ToolBar1",
        "btnOpen",
        "ToolBar8",
        "PnlTopBar",
        "CbCountryList",
        "imgStatus",
        "LblTop01",
        "LblTop02",
        "LblTop03",
        "LblTop04",
        "rzmbTools",
        "tbnTools",
        "pnlThinLeft",
        "FlyPanelTOC",
        "rzlbTOC",
        "sbtnRecoverPCLeft",
        "pnlAllLeft",
        "btnHidePanel",
        "Splitter1",
        "pcLeft",
        "tsTOC",
        "tsSequenceView",
        "tsActivityView",
        "tsStudyView",
        "tsFolderView",
        "tsNeesCV",
        "VSTeCTDTOC",
        "VSTeCTDSV",
        "VSTSTF",
        "VSTSTFCategoryView",
        "VSTFolder",
        "vstNeESCumulativeView",
        "tbnCumulativeView",
        "tbnAVCV",
        "pcContent",
        "pnlApplistSR",
        "pnlApplist",
        "pnlToolApplist",
        "FlyPanelThinApplist",
        "tsApplist",
        "lvOfflineList",
        "StatusBar1",
        "RzStatusPane1",
        "RzGlyphStatus1",
        "RzStatusPane2",
        "ProgressBar1",
        "STLOM",
        "STViewMode",
        "FrmFlowNotesTasks",
    };
    for (const char* n : names) EXPECT_NE(w->findChild<QObject*>(n), nullptr) << n;
    EXPECT_EQ(Named<QAction>(*w, "OpenO1")->text(), "&Open Application/Sequence...");
    EXPECT_EQ(Named<QAction>(*w, "AddInprogressSequence1")->text(), "&Add Sequence...");
    EXPECT_EQ(Named<QAction>(*w, "MyBriefcase1")->text(), "&Bookmarks");
    EXPECT_EQ(Named<QLabel>(*w, "rzlbTOC")->text(), "Navigation Pane");
    EXPECT_EQ(Named<QToolButton>(*Named<QToolBar>(*w, "ToolBar1"), "btnOpen")->toolTip(), "Open Application/Sequence");

    // The intervals are in milliseconds and are set at construction, with all six timers still
    // switched off. Arming a timer later only has to enable it.
    const std::pair<const char*, int> timers[] = {
        {"Timer2", 500},     {"TimerOpenApp", 50},       {"TimerKeepAlive", 300000},
        {"TimerTessel", 20}, {"TimerRefreshNotes", 200}, {"TimerBuildStudyList", 50},
    };
    for (const auto& [name, interval] : timers) {
        auto* t = w->findChild<TTimer*>(name);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_EQ(t->Interval(), interval) << name;
        EXPECT_FALSE(t->Enabled()) << name << " is off until armed";
    }

    // The PDF links window is found among the top-level windows of the application, the other
    // companions through the main window. All of them are made in advance, must be windows of
    // their own, and stay hidden until needed.
    QWidget* pdfLinks = TopLevelNamed("FrmPDFLinks");
    QWidget* statusReport = Named<TReviewReports>(*w, "ReviewReports")->StatusReport();
    for (QWidget* companion :
         {pdfLinks, statusReport, Named<QWidget>(*w, "FrmReferrencedSF"), w->SubmissionHistoryWindow()}) {
        ASSERT_NE(companion, nullptr);
        EXPECT_FALSE(companion->isVisible());
        EXPECT_TRUE(companion->isWindow());
    }
    EXPECT_EQ(pdfLinks->objectName(), "FrmPDFLinks");
    ASSERT_NE(Services(*w).LoadingWindow(), nullptr);
    EXPECT_FALSE(Services(*w).LoadingWindow()->isVisible());
    ASSERT_NE(TesselGlobalInstance, nullptr);
    EXPECT_FALSE(TesselGlobalInstance->IsLoggedIn());
    EXPECT_TRUE(Services(*w).HasCatalog());
    ASSERT_NE(w->ShownDocument(), nullptr) << "an empty application is shown before the first open";
    // Compares addresses, not contents: the empty application must refer to the very catalog the
    // services hand out and not to a copy.
    EXPECT_EQ(&w->ShownDocument()->Catalog(), &Services(*w).Catalog());
    EXPECT_EQ(w->TreeState().TOCViewType, vtCurrentView);
    EXPECT_EQ(w->TreeState().JumpToNode, nullptr);
    const TCrossReferenceJobs& crossReferences =
        Named<TCrossReferenceController>(*w, "CrossReferenceController")->Jobs();
    EXPECT_FALSE(crossReferences.IsRunning(w->Navigation().TocTree()));
    EXPECT_FALSE(crossReferences.IsRunning(w->Navigation().FolderTree()));
    // Every tree of the window (the navigation pane's six and any of its companion windows) reads
    // the window's tree state, which is the navigation pane's; the configuration is part of it.
    EXPECT_EQ(&w->TreeState(), &w->Navigation().State());
    EXPECT_EQ(&Services(*w).Config(), &w->Navigation().State().ConfigItem);
    const QList<TVirtualStringTree*> trees = w->findChildren<TVirtualStringTree*>();
    // At least six, because companion windows may contribute trees of their own. The loop below
    // then checks every tree found, so a new tree that is not attached to the window's state fails
    // here.
    ASSERT_GE(trees.size(), 6);
    for (TVirtualStringTree* tree : trees)
        EXPECT_EQ(HostOfTree(tree), &w->TreeState()) << tree->objectName().toStdString();
}

TEST_F(MainWindowTest, FirstShowingLogsArmsTimer2AndHidesTheReviewMenus)
{
    // Everything checked here comes from the first showing and not from creation: Timer2, for
    // example, is off after construction and enabled after show().
    auto w = window();
    w->show();
    EXPECT_TRUE(anyLineEndsWith(logLines(user.path()), " - ===== Start to Loading all contents ====="));
    EXPECT_FALSE(Services(*w).IsHandShakeProtocol());
    EXPECT_FALSE(w->TreeState().IsHandoff());
    EXPECT_FALSE(w->IsEndRequested());
    EXPECT_TRUE(Named<TTimer>(*w, "Timer2")->Enabled());
    for (TTimer* t :
         {Named<TTimer>(*w, "TimerOpenApp"), Named<TTimer>(*w, "TimerKeepAlive"), Named<TTimer>(*w, "TimerTessel")})
        EXPECT_FALSE(t->Enabled());
    EXPECT_FALSE(Named<QMenu>(*w, "Collaboration1")->menuAction()->isVisible());
    EXPECT_FALSE(Named<QAction>(*w, "GroupByRelatedSequence2")->isVisible());
    EXPECT_EQ(Named<QTabWidget>(*w, "pcLeft")->currentWidget(), Named<QWidget>(*w, "tsTOC"));
    EXPECT_EQ(Tabs(*w)->BackButtonHint(), text("str.back"));
    EXPECT_EQ(Tabs(*w)->ForwardButtonHint(), text("str.forward"));
    // The menu text carries an ampersand that marks the shortcut letter. A tooltip would show it
    // literally, so it is removed before the comparison.
    QString hint = text("msg.mainunit.mi.to.cumulative.view");
    hint.remove('&');
    EXPECT_FALSE(hint.isEmpty());
    EXPECT_EQ(Named<QToolButton>(*w, "tbnCumulativeView")->toolTip(), hint);
}

TEST_F(MainWindowTest, ModuleFiltersSavedAsOnShowTheFilteredStateAtStart)
{
    TConfigItem config;
    // The flags count from zero while the filters and buttons count from one. Module[1] therefore
    // becomes Module2Filter and checks tbM2, and tbM1 must stay unchecked.
    ModuleFilterFlags flags;
    flags.Module[1] = true;
    ASSERT_TRUE(WriteConfigItemToFile(configFile(user.path()), config, &flags));
    auto w = window();
    // The saved filter is already in the tree state after creation; the buttons are compared only
    // after show().
    EXPECT_TRUE(w->TreeState().GlobalFilter.Module2Filter);
    w->show();
    EXPECT_TRUE(Named<QToolButton>(*w, "BtnFiltersSetting")->isChecked());
    EXPECT_EQ(Named<QToolButton>(*w, "BtnFiltersSetting")->toolTip(), text("msg.mainunit.filter.is.on"));
    EXPECT_TRUE(Named<QToolButton>(*w, "tbM2")->isChecked());
    EXPECT_FALSE(Named<QToolButton>(*w, "tbM1")->isChecked());
}

TEST_F(MainWindowTest, ATimerWithIntervalZeroNeverFires)
{
    // A plain QTimer with interval 0 fires on every pass of the event loop. TTimer has to treat 0
    // as "off" even when it is enabled, so 150 ms of served events must bring no tick.
    auto w = window();
    int ticks = 0;
    QObject::connect(Named<TTimer>(*w, "TimerKeepAlive"), &TTimer::OnTimer, w.get(), [&] { ++ticks; });
    Named<TTimer>(*w, "TimerKeepAlive")->SetInterval(0);
    Named<TTimer>(*w, "TimerKeepAlive")->SetEnabled(true);
    spin(150);
    EXPECT_EQ(ticks, 0);
    // The timer is still enabled, so giving it an interval is enough to start it. At 10 ms, about
    // fifteen ticks fit into 150 ms; asking for more than two leaves room for a slow machine and
    // still proves that it repeats.
    Named<TTimer>(*w, "TimerKeepAlive")->SetInterval(10);
    spin(150);
    EXPECT_GT(ticks, 2) << "the same timer with an interval fires and re-arms itself";
}

TEST_F(MainWindowTest, WindowMessagesOfTheWorkerThreads)
{
    auto w = window();
    // Shown by hand first, so that the last check sees the menu being hidden by the timer's
    // handler and not merely never shown.
    Named<QMenu>(*w, "Collaboration1")->menuAction()->setVisible(true);
    // The message is posted from another thread, and that thread is joined before the first check.
    // So the message is certainly waiting in the queue by then, while no event has been served
    // that could have handled it.
    std::thread poster([&] { PostWindowMessage(w.get(), 2041); });
    poster.join();
    EXPECT_FALSE(Named<TTimer>(*w, "TimerTessel")->Enabled()) << "handled on the main thread only";
    // Delivers just what is queued for this window. The timer is armed by this call but cannot
    // fire yet, since the event loop runs only in the wait below.
    QCoreApplication::sendPostedEvents(w.get());
    EXPECT_TRUE(Named<TTimer>(*w, "TimerTessel")->Enabled());
    EXPECT_EQ(Named<TTimer>(*w, "TimerTessel")->Interval(), 20);
    // Six times the timer's 20 ms. Afterwards the timer must be disabled again, which shows that
    // the handler switches it off and does not run over and over.
    spin(120);
    EXPECT_FALSE(Named<TTimer>(*w, "TimerTessel")->Enabled()) << "its handler runs once";
    EXPECT_FALSE(w->TreeState().UserHasPrivilege());
    EXPECT_FALSE(Named<QMenu>(*w, "Collaboration1")->menuAction()->isVisible())
        << "no review user: review menus hidden";
}

TEST_F(MainWindowTest, StatusTextAndLoadingWindow)
{
    auto w = window();
    Services(*w).ShowStatusText("Processing data, please wait...");
    EXPECT_EQ(Named<QLabel>(*w, "RzStatusPane1")->text(), "Processing data, please wait...");
    Services(*w).ShowStatusText("");
    EXPECT_EQ(Named<QLabel>(*w, "RzStatusPane1")->text(), "");

    Services(*w).ShowLoading();
    EXPECT_TRUE(Services(*w).LoadingWindow()->isVisible());
    Services(*w).SetLoadingClose();
    EXPECT_FALSE(Services(*w).LoadingWindow()->isVisible());
    // Closing a second time must leave the window hidden and do no harm.
    Services(*w).SetLoadingClose();
    EXPECT_FALSE(Services(*w).LoadingWindow()->isVisible());

    // A step that waits on its worker (an export) shows the window after a while and closes it
    // itself: closing it meanwhile leaves it open.
    TFrmLoading* loading = Services(*w).LoadingWindow();
    TWorker worker;
    TWorkerWait wait(loading, QStringLiteral("export"));
    // Written by the poll timer on the main thread and read by the job on the worker thread, hence
    // atomic. `keptOpen` needs no such care, as only the main thread touches it.
    std::atomic<bool> release{false};
    bool keptOpen = false;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    // This handler runs while wait.Run below is still on the stack, so the wait must serve events.
    // Once the loading window is visible it tries to close it, notes whether the window stayed,
    // and only then lets the job end.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (release) return;
        if (loading->isVisible()) {
            Services(*w).SetLoadingClose();
            keptOpen = loading->isVisible();
            release = true;
        } else if (waited.elapsed() > 30000) {
            release = true;
        }
    });
    poll.start(10);
    // Returns only after the job has ended. The job does nothing but wait for the release or a
    // stop request, so its length is decided by the poll timer and not by a guessed delay.
    wait.Run(worker, [&release](TWorker& job, const TWorkerWait::Progress&) {
        while (!release && !job.StopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    poll.stop();
    EXPECT_TRUE(keptOpen);
    EXPECT_FALSE(loading->isVisible()) << "the wait closed it at its end";
}

TEST_F(MainWindowTest, NavigationPaneCollapsesAndRestores)
{
    auto w = window();
    w->show();
    // A page other than the table of contents is chosen first, so the two ways back can be told
    // apart: the button keeps this page, while a click on the thin bar's caption switches to the
    // table of contents.
    Named<QTabWidget>(*w, "pcLeft")->setCurrentWidget(Named<QWidget>(*w, "tsFolderView"));
    QTest::mouseClick(Named<QToolButton>(*w, "btnHidePanel"), Qt::LeftButton);
    EXPECT_FALSE(Named<QWidget>(*w, "pnlAllLeft")->isVisible());
    EXPECT_TRUE(Named<QWidget>(*w, "pnlThinLeft")->isVisible());
    EXPECT_FALSE(Named<QWidget>(*w, "Splitter1")->isVisible());
    QTest::mouseClick(Named<QToolButton>(*w, "sbtnRecoverPCLeft"), Qt::LeftButton);
    EXPECT_TRUE(Named<QWidget>(*w, "pnlAllLeft")->isVisible());
    EXPECT_FALSE(Named<QWidget>(*w, "pnlThinLeft")->isVisible());
    EXPECT_TRUE(Named<QWidget>(*w, "Splitter1")->isVisible());
    EXPECT_EQ(Named<QTabWidget>(*w, "pcLeft")->currentWidget(), Named<QWidget>(*w, "tsFolderView"))
        << "the recover button keeps the page";
    EXPECT_EQ(Named<QWidget>(*w, "pnlAllLeft")->width(), 386);

    // The pane is collapsed a second time to try the other way back. The folder page is still the
    // current one here, so the change to tsTOC can only come from the click on the caption.
    QTest::mouseClick(Named<QToolButton>(*w, "btnHidePanel"), Qt::LeftButton);
    QTest::mouseClick(Named<QLabel>(*w, "rzlbTOC"), Qt::LeftButton);
    EXPECT_TRUE(Named<QWidget>(*w, "pnlAllLeft")->isVisible());
    EXPECT_EQ(Named<QTabWidget>(*w, "pcLeft")->currentWidget(), Named<QWidget>(*w, "tsTOC"))
        << "the thin bar restores on the table of contents";

    // The width follows the length of the captions in each language. English stands last so the
    // loop ends with the width the window had before, and each step starts from a different width
    // except between the two Chinese entries.
    const std::pair<const char*, int> widths[] = {{"fr", 406},    {"de", 466},    {"ja", 466},
                                                  {"zh-CN", 336}, {"zh-TW", 336}, {"en", 386}};
    for (const auto& [code, width] : widths) {
        w->Navigation().SetWidthForLanguage(code);
        EXPECT_EQ(Named<QWidget>(*w, "pnlAllLeft")->width(), width) << code;
    }
}

TEST_F(MainWindowTest, TopBarMovesToTheLeftEdgeInANarrowWindow)
{
    auto w = window();
    w->show();
    QCoreApplication::processEvents();
    // Measured instead of assumed, because the tool bar's width depends on style and font. The
    // expected positions below are all worked out from it.
    const int toolBar = Named<QToolBar>(*w, "ToolBar1")->width();
    Named<QWidget>(*w, "pnlAllLeft")->setFixedWidth(386);
    QCoreApplication::processEvents();
    // Emitted by hand so the top bar is laid out at once for the new pane width, without waiting
    // for the pane to report the change itself.
    emit w->Navigation().geometryChanged();
    const int thin = Named<QWidget>(*w, "pnlThinLeft")->width();
    // The bar starts where the left side ends, less the tool bar and a gap of 26. For example,
    // with a thin bar of 30 and a tool bar of 300 this gives 30 + 386 - 300 - 26 = 90.
    EXPECT_EQ(Named<QFrame>(*w, "PnlTopBar")->x(), thin + 386 - toolBar - 26);
    EXPECT_EQ(Named<QFrame>(*w, "PnlTopBar")->width(), Named<QStackedWidget>(*w, "pnlContent")->width());

    // Half the tool bar's width makes the same formula negative: with 30 and 300 it gives 30 + 150
    // - 300 - 26 = -146. The bar is then put at 0, and its width is what the left side and the
    // content leave beside the tool bar.
    Named<QWidget>(*w, "pnlAllLeft")->setFixedWidth(toolBar / 2);
    QCoreApplication::processEvents();
    emit w->Navigation().geometryChanged();
    EXPECT_EQ(Named<QFrame>(*w, "PnlTopBar")->x(), 0);
    EXPECT_EQ(Named<QFrame>(*w, "PnlTopBar")->width(),
              thin + toolBar / 2 + Named<QStackedWidget>(*w, "pnlContent")->width() - toolBar);
}

// ---------------------------------------------------------------------------------------------
// Opening a folder

TEST(ReopenList, NineAtMostNewestFirst)
{
    // Ten folders go in and nine remain: app10 is first, app2 last, and app1 has dropped out.
    // Adding app5 again moves it to the front without a second entry, giving 5, 10, 9, 8, 7, 6, 4,
    // 3, 2. Index 5 is then app6. The slash is added to paths that lack one, so "/data/app5/"
    // matches the earlier "/data/app5".
    QStringList list;
    for (int i = 1; i <= 10; ++i) AddToReopenList(list, QString("/data/app%1").arg(i));
    ASSERT_EQ(list.size(), 9);
    EXPECT_EQ(list.first(), "/data/app10/");
    EXPECT_EQ(list.last(), "/data/app2/");
    AddToReopenList(list, "/data/app5/");
    EXPECT_EQ(list.size(), 9);
    EXPECT_EQ(list.first(), "/data/app5/");
    EXPECT_EQ(list.count("/data/app5/"), 1);
    EXPECT_EQ(list[5], "/data/app6/") << "the others keep their order";
}

TEST_F(MainWindowTest, OpeningFoldersKeepsTheReopenListAndMenu)
{
    auto w = window();
    w->show();
    QStringList folders;
    for (int i = 1; i <= 10; ++i) {
        folders << folder(QString("app%1").arg(i), {"index.xml"});
        w->OpenApplicationOrSequence(folders.last());
    }
    // The newest comes first and app1 is missing, because ten folders were opened and the list
    // holds nine. `folders` counts from zero, so app10 is folders[9].
    QStringList expected;
    for (int i = 10; i >= 2; --i) expected << folders[i - 1] + "/";
    EXPECT_EQ(Services(*w).Config().ReopenList, expected);
    // The settings are written off the window's thread: what is on its way first.
    w->FlushConfigSaves();
    TConfigItem saved;
    ASSERT_TRUE(LoadConfigItemFromFile(configFile(user.path()), saved));
    EXPECT_EQ(saved.ReopenList, expected);
    EXPECT_EQ(saved.LastOpenedPath, folders.last());

    QStringList menu;
    const QList<QAction*> items = Named<QMenu>(*w, "File1")->actions();
    // Walks upwards from the Exit command. The item right above Exit is a separator, so the walk
    // starts two above it, and it stops at the separator that closes the group of reopen entries.
    // Prepending restores the order from top to bottom.
    for (int i = int(items.indexOf(Named<QAction>(*w, "ExitX1"))) - 2; i >= 0 && !items[i]->isSeparator(); --i)
        menu.prepend(items[i]->text());
    ASSERT_EQ(menu.size(), 9);
    EXPECT_EQ(menu.first(), "1. " + expected[0]);
    EXPECT_EQ(menu.last(), "9. " + expected[8]);

    // A reopen entry opens its folder, which moves to the front.
    auto* third = Named<QMenu>(*w, "File1")->findChild<QAction*>("ReopenItem3");
    ASSERT_NE(third, nullptr);
    // The third entry stands for expected[2], counted from zero. Opening it moves that folder to
    // the front and pushes the first two down one place; the entries behind it keep their
    // positions.
    third->trigger();
    EXPECT_EQ(Services(*w).Config().ReopenList.first(), expected[2]);
    EXPECT_EQ(Services(*w).Config().ReopenList.size(), 9);
    EXPECT_TRUE(questions.isEmpty());

    // A folder that is gone: a warning, and the list keeps the entry.
    QDir(expected[4]).removeRecursively();
    // After the move above, expected[4] is still the fifth entry, so before[4] is the folder just
    // removed and ReopenItem5 is its command.
    const QStringList before = Services(*w).Config().ReopenList;
    Named<QMenu>(*w, "File1")->findChild<QAction*>("ReopenItem5")->trigger();
    // The earlier check showed that no question had been asked so far, so this one box belongs to
    // the missing folder.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].kind, mtWarning);
    EXPECT_TRUE(questions[0].text.contains(before[4])) << questions[0].text.toStdString();
    EXPECT_EQ(Services(*w).Config().ReopenList, before);
}

TEST_F(MainWindowTest, TheOpenCommandAsksForAFolderStartingAtTheLastOne)
{
    auto w = window();
    const QString last = folder("last");
    const QString chosen = folder("chosen", {"index.xml"});
    // Set directly in the settings, so the dialog's starting folder can be told from any folder
    // this test opens.
    Services(*w).Config().LastOpenedPath = last;
    QString startedAt;
    QString caption;
    // The second argument works both ways: on entry it holds the folder the dialog starts in, on
    // return the one chosen. The start is therefore copied before it is overwritten.
    SetFolderDialogPresenter([&](const QString& c, QString& f) {
        caption = c;
        startedAt = f;
        f = chosen;
        return true;
    });
    Named<QAction>(*w, "OpenO1")->trigger();
    EXPECT_EQ(startedAt, last);
    EXPECT_EQ(caption, text("msg.mainunit.select.app.or.subm.folder"));
    EXPECT_EQ(FrmMain->ShownApplication()->BackboneInfoManager->BackboneType, btSubmission);
    EXPECT_EQ(FrmMain->ShownApplication()->BackboneInfoManager->BackbonePath, chosen);

    SetFolderDialogPresenter([&](const QString&, QString&) { return false; });
    // The list is taken after the successful open. An open that went on after the cancel would
    // change it or move an entry.
    const QStringList before = Services(*w).Config().ReopenList;
    Named<QAction>(*w, "OpenO1")->trigger();
    EXPECT_EQ(Services(*w).Config().ReopenList, before) << "cancelled: nothing opens";
}

namespace {

// A folder's files and what opening it must lead to: the type, the visible pages of the left pane
// and whether the sequence reader ran.
struct KindCase {
    const char* name;
    QStringList files;
    TBackboneType type;
    bool tocTab, activityTab, neesTab;
    bool readAttempted;
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }
class OpenKind : public MainWindowTest, public ::testing::WithParamInterface<KindCase> { };

} // namespace

TEST_P(OpenKind, DecidesTheBackboneType)
{
    const KindCase& c = GetParam();
    auto w = window();
    w->show();
    const QString path = folder("f", c.files);
    // The folder holds only tiny files that are not XML, so the type has to be decided by names
    // and places alone, before any content is understood.
    w->OpenApplicationOrSequence(path);
    const TBackboneInfoManager& m = *FrmMain->ShownApplication()->BackboneInfoManager;
    EXPECT_EQ(m.BackboneType, c.type);
    EXPECT_EQ(m.BackbonePath, path);
    EXPECT_EQ(Services(*w).Config().LastOpenedPath, path);
    // Asks the tab widget and not the page: a page that is merely not current is hidden too, while
    // its tab may well be visible.
    auto tabVisible = [&](QWidget* page) {
        return Named<QTabWidget>(*w, "pcLeft")->isTabVisible(Named<QTabWidget>(*w, "pcLeft")->indexOf(page));
    };
    EXPECT_EQ(tabVisible(Named<QWidget>(*w, "tsTOC")), c.tocTab);
    EXPECT_EQ(tabVisible(Named<QWidget>(*w, "tsActivityView")), c.activityTab);
    EXPECT_EQ(tabVisible(Named<QWidget>(*w, "tsNeesCV")), c.neesTab);
    if (c.neesTab) {
        EXPECT_EQ(Named<QTabWidget>(*w, "pcLeft")->currentWidget(), Named<QWidget>(*w, "tsNeesCV"));
    }
    // The sequence reader ran (and names the folder) only for eCTD folders; the index files of
    // this table are not XML, so each read also reports them in the warning window. (A single
    // sequence names the folder that holds it.)
    EXPECT_EQ(!FrmMain->ShownApplication()->ApplicationInfo->PhysicalFolderName.isEmpty(), c.readAttempted);
    EXPECT_EQ(!warningWindows.isEmpty(), c.readAttempted);
    EXPECT_FALSE(Services(*w).LoadingWindow()->isVisible());
    // The report and search menus are checked against the expected type from the table, because
    // they belong to eCTD folders and not to NeeS folders.
    const bool eCTD = c.type == btApplication || c.type == btSubmission;
    EXPECT_EQ(Named<QMenu>(*w, "Report1")->menuAction()->isVisible(), eCTD);
    EXPECT_EQ(Named<QMenu>(*w, "Search1")->menuAction()->isEnabled(), eCTD);
    EXPECT_FALSE(Named<QAction>(*w, "MyBriefcase1")->isVisible());
}

// Numbered subfolders with an index.xml make an application, and an index.xml at the top makes a
// single sequence. A ctd-toc.pdf inside a numbered folder makes a NeeS application, and one at the
// top a NeeS submission.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenKind,
    ::testing::Values(
        KindCase{"application",
                 {"0000/index.xml", "0001/index.xml", "0001/m1/us/cover.pdf"},
                 btApplication,
                 true,
                 true,
                 false,
                 true},
        KindCase{"single sequence", {"index.xml", "m1/us/cover.pdf"}, btSubmission, true, false, false, true},
        KindCase{"NeeS application",
                 {"0000/ctd-toc.pdf", "0000/m1/m1-toc.pdf", "0000/m2/m2-toc.pdf"},
                 btNeeSApp,
                 false,
                 false,
                 true,
                 false},
        KindCase{"NeeS submission", {"m1/cover.pdf", "ctd-toc.pdf"}, btNeeSSubm, false, false, true, false}));

TEST_F(MainWindowTest, OpeningAFolderWithoutSequencesShowsItAsNeeS)
{
    auto w = window();
    w->show();
    // A real sequence is opened first, so the table of contents is showing and the type is
    // btSubmission. The plain folder must replace this state and not just leave it.
    const QString sequence = folder("seq", {"index.xml"});
    w->OpenApplicationOrSequence(sequence);
    ASSERT_EQ(FrmMain->ShownApplication()->BackboneInfoManager->BackboneType, btSubmission);
    auto* pcLeft = Named<QTabWidget>(*w, "pcLeft");
    for (const QStringList& files : {QStringList{}, QStringList{"notes.txt"}, QStringList{"docs/a.pdf"}}) {
        SCOPED_TRACE(files.join(",").toStdString());
        // The number of files and the first letter of the first one keep the folders apart:
        // plain0, plain1n and plain1d. With a shared name, files from an earlier round would be
        // left in the folder.
        const QString chosen = folder("plain" + QString::number(files.size()) + files.value(0).left(1), files);
        SetFolderDialogPresenter([&](const QString&, QString& f) {
            f = chosen;
            return true;
        });
        // Cleared in each round, so the check for "no refusal" speaks only about the folder opened
        // in this round.
        questions.clear();
        Named<QAction>(*w, "OpenO1")->trigger();
        EXPECT_TRUE(questions.isEmpty()) << "no refusal";
        EXPECT_EQ(FrmMain->ShownApplication()->BackboneInfoManager->BackboneType, btNeeSSubm);
        EXPECT_EQ(FrmMain->ShownApplication()->BackboneInfoManager->BackbonePath, chosen);
        EXPECT_EQ(pcLeft->currentWidget(), Named<QWidget>(*w, "tsNeesCV"));
        EXPECT_FALSE(pcLeft->isTabVisible(pcLeft->indexOf(Named<QWidget>(*w, "tsTOC"))));
        EXPECT_EQ(Services(*w).Config().ReopenList.value(0), chosen + "/") << "the folder is remembered";
    }
}

// After an application (current view, lifecycle mode in the status bar): a plain folder of files
// says it is no eCTD application and names its files without a made-up sequence; a NeeS folder
// does not say so; both show the cumulative view the NeeS page shows in the status bar.
TEST_F(MainWindowTest, AFolderOfFilesSaysItIsNoApplicationAndTheStatusBarReadsItsView)
{
    // The real English file is loaded because texts are compared and searched here. An empty text
    // would be contained in every status line, which is also why the next assertion demands that
    // it is not empty.
    lang->LoadLanguageFile(testsupport::SourceDir() + "/languages/language_en.xml");
    auto w = window();
    w->show();
    const QString notEctd = text("msg.mainunit.folder.not.ectd");
    ASSERT_FALSE(notEctd.isEmpty());
    const struct {
        const char* name;
        QStringList files;
        bool isNeeS;
        QStringList fileNames; // the file rows of the NeeS tree
    } cases[] = {
        {"plain", {"a.pdf"}, false, {"a.pdf"}},
        {"nees", {"0000/ctd-toc.pdf"}, true, {"ctd-toc.pdf (0000)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An eCTD application is opened before each case, so the status bar shows the current view
        // and a lifecycle mode. The checks after the second open then prove that both were
        // replaced and not just never set.
        w->OpenApplicationOrSequence(folder(QString("app-") + c.name, {"0000/index.xml"}));
        ASSERT_EQ(FrmMain->ShownApplication()->BackboneInfoManager->BackboneType, btApplication);
        EXPECT_EQ(Named<QLabel>(*w, "RzStatusPane2")->text(), text("ectd.current.view"));
        EXPECT_FALSE(Named<QLabel>(*w, "STLOM")->text().isEmpty());

        const QString path = folder(c.name, c.files);
        w->OpenApplicationOrSequence(path);
        ASSERT_TRUE(FrmMain->ShownApplication()->BackboneInfoManager->BackboneType == btNeeSApp
                    || FrmMain->ShownApplication()->BackboneInfoManager->BackboneType == btNeeSSubm);
        EXPECT_EQ(Named<QLabel>(*w, "RzStatusPane2")->text(), text("ectd.cumulative.view"));
        EXPECT_TRUE(Named<QLabel>(*w, "STLOM")->text().isEmpty()) << Named<QLabel>(*w, "STLOM")->text().toStdString();
        const QString status = Named<QLabel>(*w, "RzStatusPane1")->text();
        // The notice must be there for the plain folder and absent for the NeeS folder; one
        // comparison covers both directions.
        EXPECT_EQ(status.contains(notEctd), !c.isNeeS) << status.toStdString();
        if (!c.isNeeS) {
            EXPECT_TRUE(status.endsWith(path)) << status.toStdString();
        }
        TVirtualStringTree* tree = w->Navigation().NeeSTree();
        QStringList files;
        // Starting from null walks the whole tree. Only physical files are collected, and their
        // displayed text is compared: "ctd-toc.pdf (0000)" names the sequence folder, while
        // "a.pdf" from the plain folder has nothing in brackets.
        tree->Walk(nullptr, [&](TVirtualNode* n) {
            if (n->Data.NodeType == ntPhysicsFile) files << tree->Display()->GetText(tree, n);
        });
        EXPECT_EQ(files, c.fileNames);
    }
}

namespace {

// One answer to the question whether the open documents shall be closed, with the number of tabs
// left and whether the second folder was opened.
struct CloseCase {
    const char* name;
    int answer;
    int tabsLeft;
    bool opened;
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }
class CloseTabsQuestion : public MainWindowTest, public ::testing::WithParamInterface<CloseCase> { };

} // namespace

TEST_P(CloseTabsQuestion, AnswersDecide)
{
    const CloseCase& c = GetParam();
    auto w = window();
    w->show();
    const QString first = folder("first", {"0000/index.xml"});
    w->OpenApplicationOrSequence(first);
    // These pointers become null by themselves when the labels are deleted. The tabs take over the
    // labels, so the test never deletes them and can still ask afterwards whether they exist.
    QPointer<QLabel> page1 = new QLabel("one");
    QPointer<QLabel> page2 = new QLabel("two");
    w->Documents().AddContentTab(page1, "cover.pdf", nullptr, 2);
    w->Documents().AddContentTab(page2, "form.pdf", nullptr, 2);
    EXPECT_EQ(Named<QStackedWidget>(*w, "pnlContent")->currentWidget(), Tabs(*w));
    // The answer is changed only after the first folder is open, so any box before this point is
    // neither counted nor answered with the value under test.
    questions.clear();
    answer = c.answer;

    const QString second = folder("second", {"index.xml"});
    w->OpenApplicationOrSequence(second);
    // Two tabs are open and still only one question may come, for all of them together.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].text, text("msg.mainunit.close.opended.docs"));
    EXPECT_FALSE(questions[0].text.isEmpty());
    EXPECT_EQ(questions[0].kind, mtConfirmation);
    EXPECT_EQ(questions[0].buttons, (TMsgDlgButtons{mbYes, mbNo, mbCancel}));
    EXPECT_EQ(Tabs(*w)->count(), c.tabsLeft);
    EXPECT_EQ(w->Documents().Entries().size(), c.tabsLeft);
    EXPECT_EQ(page1.isNull(), c.tabsLeft == 0) << "closing a tab frees its document";
    // Yes and No both go on and put the second folder at the front of the list. Cancel leaves the
    // first application shown, its entry in front, and both tabs open.
    EXPECT_EQ(Services(*w).Config().ReopenList.first(), (c.opened ? second : first) + "/");
    EXPECT_EQ(FrmMain->ShownApplication()->BackboneInfoManager->BackboneType, c.opened ? btSubmission : btApplication);
    if (c.tabsLeft == 0) {
        // With no tabs left, the content area goes back from the tab control to the start page.
        EXPECT_EQ(Named<QStackedWidget>(*w, "pnlContent")->currentWidget(), Named<QTextBrowser>(*w, "WebBrowserMain"));
    }
}

// Yes and No give the same result here: the tabs close and the folder opens. Cancel is the one
// answer that stops the open.
INSTANTIATE_TEST_SUITE_P(Table, CloseTabsQuestion,
                         ::testing::Values(CloseCase{"yes", mrYes, 0, true}, CloseCase{"no", mrNo, 0, true},
                                           CloseCase{"cancel", mrCancel, 2, false}));

TEST_F(MainWindowTest, NoQuestionWithoutTabsOrForANeeSFolder)
{
    auto w = window();
    // The value 5 is the reply that comes back without asking. It is given both when there are no
    // tabs and when the documents belong to a NeeS folder.
    EXPECT_EQ(w->ConfirmCloseOpenedDocuments(), 5);
    w->OpenApplicationOrSequence(folder("nees", {"0000/ctd-toc.pdf"}));
    ASSERT_EQ(FrmMain->ShownApplication()->BackboneInfoManager->BackboneType, btNeeSApp);
    w->Documents().AddContentTab(new QLabel("toc"), "ctd-toc.pdf", nullptr, 2);
    EXPECT_EQ(w->ConfirmCloseOpenedDocuments(), 5);
    // Asking for confirmation does not close anything by itself: the tab is still there and goes
    // only when the next folder is opened.
    EXPECT_EQ(Tabs(*w)->count(), 1);
    // Opening another folder after a NeeS folder closes its documents without asking.
    w->OpenApplicationOrSequence(folder("seq", {"index.xml"}));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(Tabs(*w)->count(), 0);
}

namespace {

// A window whose folder reader reports problems, as the sequence reader does.
class WarningReportingWindow : public TFrmMain {
public:
    using TFrmMain::TFrmMain;
    // Taken over by each read until the test changes it, so the same problems can be reported by
    // several opens in a row.
    QStringList warnings;
    // The folder of each read, in order, which shows that the hook ran and for which folder.
    QStringList readFolders;

protected:
    // Called with the document that has just been read. The list is replaced before the base class
    // is called, because the base class works on with the document and would otherwise take the
    // warnings of the real read.
    void TakeReadDocument(TOpenedApplication& Document) override
    {
        readFolders << Document.BackboneInfoManager->BackbonePath;
        // The read's own problems give way to the ones the test names.
        Document.BrokenSubmissionsInfoList = warnings;
        TFrmMain::TakeReadDocument(Document);
    }
};

} // namespace

TEST_F(MainWindowTest, CollectedWarningsShowNumberedAfterTheOpenWhileConfigured)
{
    // Made here instead of through window(), since the test needs its own subclass. The window
    // gets a pointer to the argument list, so the list is declared first and outlives it.
    const QStringList noArgs;
    WarningReportingWindow w(nullptr, &noArgs);
    w.warnings = {"Sequence 0002 has no index.xml.", "", "Sequence 0005: the regional file cannot be read."};
    QStringList shown;
    int shownCount = 0;
    bool uncheckBox = false;
    // Stands in for the user: it shows the window, copies its text, unticks the box when told to,
    // and presses OK by calling the handler. The count includes every showing in the test, so an
    // unexpected window is noticed even if its text looks right.
    SetWarningWindowPresenter([&](TFrmOpenSubmErrorInfo& window) {
        ++shownCount;
        window.show();
        shown = window.mmWarningInfo->toPlainText().split('\n');
        EXPECT_TRUE(window.chkShowWarnInfo->isChecked());
        if (uncheckBox) window.chkShowWarnInfo->setChecked(false);
        window.btnOKClick();
    });
    const QString app = folder("app", {"0001/index.xml"});
    w.OpenApplicationOrSequence(app);
    EXPECT_EQ(w.readFolders, QStringList{app});
    ASSERT_EQ(shownCount, 1);
    // The blank entry separates the two warnings and gets no number of its own, so the second
    // warning is numbered 2 although it is the third entry.
    EXPECT_EQ(shown,
              (QStringList{"[1]", "Sequence 0002 has no index.xml.", "", "[2]",
                           "Sequence 0005: the regional file cannot be read."}));
    EXPECT_FALSE(Services(w).LoadingWindow()->isVisible())
        << "no tree builder runs yet, so the open closes the loading window";
    // The warnings shown are forgotten: an open that finds none shows nothing.
    const QStringList found = std::exchange(w.warnings, {});
    w.OpenApplicationOrSequence(app);
    EXPECT_EQ(shownCount, 1);

    // Unchecking the box and OK store the switch; the next open shows nothing but still forgets
    // its warnings.
    w.warnings = found;
    uncheckBox = true;
    w.OpenApplicationOrSequence(app);
    EXPECT_EQ(shownCount, 2);
    EXPECT_FALSE(Services(w).Config().ShowWarningInfo);
    TConfigItem saved;
    ASSERT_TRUE(LoadConfigItemFromFile(configFile(user.path()), saved));
    EXPECT_FALSE(saved.ShowWarningInfo);
    // `w.warnings` is still set here, so this read does collect problems, but the switch is now
    // off and the count stays at 2.
    w.OpenApplicationOrSequence(app);
    EXPECT_EQ(shownCount, 2);
    w.warnings.clear();
    // The switch is turned on again with nothing to report. If the previous open had kept its
    // unseen warnings, they would appear now as a third window.
    Services(w).Config().ShowWarningInfo = true;
    w.OpenApplicationOrSequence(app);
    EXPECT_EQ(shownCount, 2) << "the warnings of the open that showed none were forgotten too";
}

// The Open command on an application that names files outside itself: the open goes on with
// what lies inside, and the "Warning Information" window names each refusal.
TEST_F(MainWindowTest, OpeningAnApplicationWithReferencesOutsideItNamesTheRefusals)
{
    const QString application = data.filePath("app");
    // The application is generated as a real one, so the reading succeeds and the only problems
    // are the two references that the test adds.
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    ASSERT_TRUE(ectdgen::WriteApplication(ectdgen::SmallApplication("us", "3.3"), application, options).ok);
    WriteFile(data.filePath("elsewhere/regional.xml"),
              testsupport::ReadFile(application + "/0000/m1/us/us-regional.xml"));
    QDir().mkpath(data.filePath("elsewhere/0002"));
    WriteFile(data.filePath("elsewhere/0002/index.xml"), testsupport::ReadFile(application + "/0001/index.xml"));
    // The third sequence folder is a symbolic link to a folder outside the application. That
    // folder holds a copy of a real index.xml, so it is the link that has to be refused and not an
    // unreadable file.
    ASSERT_TRUE(QFile::link(data.filePath("elsewhere/0002"), application + "/0002"));
    QByteArray index = testsupport::ReadFile(application + "/0000/index.xml");
    // A replacement that finds nothing changes nothing and says nothing. This check makes the test
    // fail here if the generator ever writes the reference differently.
    ASSERT_TRUE(index.contains("\"m1/us/us-regional.xml\""));
    // This spelling needs more than a single pass that deletes "../": from "....//" such a pass
    // leaves "../", and the path would become "../../elsewhere/regional.xml". Seen from app/0000
    // that is exactly the file written next to the application.
    index.replace("\"m1/us/us-regional.xml\"", "\"....//....//elsewhere/regional.xml\"");
    WriteFile(application + "/0000/index.xml", index);

    auto w = window();
    w->show();
    SetFolderDialogPresenter([&](const QString&, QString& f) {
        f = application;
        return true;
    });
    Named<QAction>(*w, "OpenO1")->trigger();

    // Sequences 0000 and 0001 are read, the linked 0002 is not. The reference refused in 0000 does
    // not cost the whole sequence.
    EXPECT_EQ(FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionCount(), 2);
    ASSERT_EQ(warningWindows.size(), 1);
    const QString shown = warningWindows[0];
    EXPECT_TRUE(shown.contains("....//....//elsewhere/regional.xml")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(application + "/0002")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("symbolic link")) << shown.toStdString();
    // The warning alone would not prove the refusal, so the read model is checked too: no sequence
    // may have taken the outside file as its regional file.
    for (TSubmissionInfo* s : FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionList())
        EXPECT_FALSE(s->RegionXmlFileName.contains("elsewhere")) << s->SequenceNumber.toStdString();
}

TEST(WarningLines, NumbersTheNonBlankLines)
{
    // Blank lines pass through unchanged, also those made of spaces, and do not use up a number.
    // Each number stands on a line of its own before its warning, so four lines become six.
    EXPECT_EQ(NumberWarningLines({"0003 has no index.xml", "", "0004: unreadable", "  "}),
              (QStringList{"[1]", "0003 has no index.xml", "", "[2]", "0004: unreadable", "  "}));
    EXPECT_TRUE(NumberWarningLines({}).isEmpty());
}

TEST_F(MainWindowTest, ClosingTheDocumentTabs)
{
    auto w = window();
    // Each tab gets a different image number, so the check of the second tab cannot be met by the
    // image of a neighbour.
    w->Documents().AddContentTab(new QLabel("a"), "a.pdf", nullptr, 2);
    w->Documents().AddContentTab(new QLabel("b"), "b.pdf", nullptr, 3);
    w->Documents().AddContentTab(new QLabel("c"), "c.pdf", nullptr, 4);
    EXPECT_EQ(Tabs(*w)->PageImageIndex(1), 3);
    // The menu's entries count from one, and the ampersand makes the digit the shortcut key.
    EXPECT_EQ(Named<QMenu>(*w, "Document1")->findChild<QAction*>("DocumentTab3")->text(), "&3. c.pdf");
    // A click on the image of the second tab closes it. Tab "c.pdf" moves from index 2 to index 1,
    // and the list of document objects must shrink together with the tabs.
    w->Documents().pcContentTabImageClick(1);
    EXPECT_EQ(Tabs(*w)->count(), 2);
    EXPECT_EQ(Tabs(*w)->tabText(1), "c.pdf");
    EXPECT_EQ(w->Documents().DocumentObjects().size(), 2);
    Named<QAction>(*w, "CloseAllTabs1")->trigger();
    EXPECT_EQ(Tabs(*w)->count(), 0);
    EXPECT_TRUE(w->Documents().DocumentObjects().isEmpty());
    EXPECT_EQ(Named<QLabel>(*w, "RzStatusPane1")->text(), "");
    EXPECT_EQ(Named<QStackedWidget>(*w, "pnlContent")->currentWidget(), Named<QTextBrowser>(*w, "WebBrowserMain"));
}

// ---------------------------------------------------------------------------------------------
// Shut-down

TEST_F(MainWindowTest, ClosingWhileAWorkerRunsWaitsForItAndServesItsHandOvers)
{
    // The worker lives outside the window but is registered with it. The job keeps handing calls
    // to the main thread and waiting for them, so a window that waited for the worker without
    // serving events would lock both threads up.
    auto w = window();
    w->show();
    std::atomic<bool> sawStop{false};
    std::atomic<int> handOvers{0};
    std::atomic<int> reads{0};
    // A plain pointer into the window's data, used by the job after the stop request. It is valid
    // only as long as the window waits for the worker before freeing its catalog, and this order
    // is what the test is about.
    TDmParse* catalog = &Services(*w).Catalog();
    // A shared pointer keeps the model alive for the job, in contrast to the catalog, for which
    // the job depends on the window.
    const std::shared_ptr<TOpenedApplication> model = FrmMain->ShownDocument();
    TWorker worker;
    // Collects one entry for each end of the worker, so both a missing end and a doubled one show
    // up in the comparison at the end.
    QList<bool> ends;
    QObject::connect(&worker, &TWorker::finished, [&](bool stopped) { ends << stopped; });
    ASSERT_TRUE(worker.Start([&](TWorker& job) {
        // The job looks at the stop request once per round, after its hand-over has been served.
        // The short sleep keeps it from filling the main thread's queue.
        while (!job.StopRequested()) {
            // Reads the model and hands a status text to the main thread, waiting for it.
            const QString path = model->BackboneInfoManager->BackbonePath;
            reads += path.size() >= 0 ? 1 : 0;
            // The blocking connection makes the worker wait until the main thread has run the
            // call. This is why closing has to go on serving events: the worker cannot reach its
            // next check of the stop request before.
            QMetaObject::invokeMethod(
                FrmMain, [&] { Services(*FrmMain).ShowStatusText(QString::number(handOvers)); },
                Qt::BlockingQueuedConnection);
            ++handOvers;
            QThread::msleep(1);
        }
        sawStop = true;
        // One more hand-over after the stop request: the main thread must still serve it.
        QMetaObject::invokeMethod(
            FrmMain, [&] { Services(*FrmMain).ShowStatusText("stopped"); }, Qt::BlockingQueuedConnection);
        ++reads;
        (void)catalog->UserSettings->LanguageFileName.size();
    }));
    // Registration makes the worker known to the window. Without it, closing would neither ask it
    // to stop nor wait for it.
    Services(*w).RegisterWorker(&worker);
    // The first hand-over served shows the worker runs (however slowly the build runs it).
    EXPECT_TRUE(testsupport::SpinUntil([&] { return handOvers.load() > 0; }, 30000));
    EXPECT_EQ(w->RunningWorkerThreadCount(), 1);

    EXPECT_TRUE(w->close());
    // Either sign is accepted, since the job may already have seen the request and ended by the
    // time close() returns.
    EXPECT_TRUE(worker.StopRequested() || sawStop) << "closing asks the worker to stop";
    // Destroying the window has to finish the wait. Afterwards the job has ended, its last
    // hand-over has been served and the global pointer is null again.
    w.reset();
    EXPECT_TRUE(sawStop) << "the job saw the stop request";
    EXPECT_FALSE(worker.IsRunning()) << "destruction waited for the worker";
    EXPECT_EQ(ends, QList<bool>{true}) << "its end was delivered, as stopped";
    EXPECT_EQ(FrmMain, nullptr);
}

namespace {

// Reads whether a command's signal has a receiver.
struct ActionReceivers : QAction {
    static bool Connected(QAction* a)
    {
        // Named through this class, the protected member is a member of QObject that any
        // QObject may be asked through (no cast of the action to a class it is not).
        const auto connected = &ActionReceivers::isSignalConnected;
        return (a->*connected)(QMetaMethod::fromSignal(&QAction::triggered))
            || (a->*connected)(QMetaMethod::fromSignal(&QAction::toggled));
    }
};

// Gathers the commands at the ends of the menu tree. Separators are left out, and a submenu's own
// entry is not collected, because it opens a menu and needs no receiver.
void CollectCommands(QMenu* menu, QList<QAction*>& out)
{
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        if (a->menu())
            CollectCommands(a->menu(), out);
        else
            out << a;
    }
}

} // namespace

TEST_F(MainWindowTest, EveryEnabledCommandDoesSomething)
{
    auto w = window();
    w->show();
    // The sample application is opened first, because many commands are disabled without one and
    // the check covers only enabled commands.
    w->OpenApplicationOrSequence(testsupport::SourceDir() + "/samples/us-application");
    ASSERT_EQ(FrmMain->ShownApplication()->BackboneInfoManager->BackboneType, btApplication);
    const QString doc = data.filePath("doc.txt");
    ASSERT_TRUE(WriteFile(doc, "text"));
    // A tree node's record built by hand, with just the fields an ordinary file needs. Opening it
    // gives a tab, so the commands that work on a document are prepared as well.
    TPhysicsFileInfo info;
    info.LongFileName = doc;
    info.FileName = "doc.txt";
    TItemNodeInfo item;
    item.NodeType = ntPhysicsFile;
    item.PhysicsFileInfo = &info;
    w->Documents().OpenDocFile(&item, true);
    ASSERT_EQ(w->Documents().Count(), 1);
    // Emitted without showing the menu, so whatever is prepared just before showing takes place
    // and the test is not held up by an open popup.
    emit w->Documents().TabMenu()->aboutToShow();

    QList<QAction*> commands;
    for (QAction* a : w->menuBar()->actions())
        if (a->menu()) CollectCommands(a->menu(), commands);
    CollectCommands(w->Documents().TabMenu(), commands);
    QStringList doNothing;
    for (QAction* a : commands) {
        // A disabled command may be unconnected; an enabled one without a receiver would do
        // nothing when chosen. The names are gathered so that one run reports all such commands.
        if (a->isEnabled() && !ActionReceivers::Connected(a)) doNothing << a->objectName() + " (" + a->text() + ")";
    }
    EXPECT_TRUE(doNothing.isEmpty()) << doNothing.join(", ").toStdString();
    // The commands that are built stay enabled and connected.
    for (const char* name : {"OpenO1", "ExitX1", "CloseAllTabs1", "CloseThisTab1", "miCopyLinkTab", "OfflineWorkspace1",
                             "TOC1", "FolderView1", "CrossReferences1", "PrintJob1", "SectionAttributes1"}) {
        // The loop above would also pass if a command were disabled or missing. These commands are
        // therefore named one by one and must exist, be enabled and be connected.
        auto* a = w->findChild<QAction*>(name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_TRUE(a->isEnabled()) << name;
        EXPECT_TRUE(ActionReceivers::Connected(a)) << name;
    }
    EXPECT_TRUE(Named<QToolButton>(*w, "tbnPrintJob")->isEnabled());
    EXPECT_TRUE(Named<QToolButton>(*w, "tbnBookmarks")->isEnabled());
    EXPECT_TRUE(Named<QToolButton>(*w, "tbnSearch")->isEnabled());
    EXPECT_TRUE(Named<QToolButton>(*Named<QToolBar>(*w, "ToolBar1"), "btnOpen")->isEnabled());
}

// Every menu and popup of the window, each prepared as its showing prepares it: an enabled
// command is connected, and no command is held disabled as one still to be built.
TEST_F(MainWindowTest, EveryEnabledCommandOfEveryPopupDoesSomething)
{
    auto w = window();
    w->show();
    w->OpenApplicationOrSequence(testsupport::SourceDir() + "/samples/us-application");
    ASSERT_EQ(FrmMain->ShownApplication()->BackboneInfoManager->BackboneType, btApplication);
    const QString doc = data.filePath("doc.txt");
    ASSERT_TRUE(WriteFile(doc, "text"));
    TPhysicsFileInfo info;
    info.LongFileName = doc;
    info.FileName = "doc.txt";
    TItemNodeInfo item;
    item.NodeType = ntPhysicsFile;
    item.PhysicsFileInfo = &info;
    w->Documents().OpenDocFile(&item, true);
    ASSERT_EQ(w->Documents().Count(), 1);

    // Found by searching all children of the window, so popups that hang in no menu bar are
    // included and a new menu is covered without being listed here.
    const QList<QMenu*> menus = w->findChildren<QMenu*>();
    ASSERT_GT(menus.size(), 10);
    QStringList names;
    for (QMenu* m : menus) names << m->objectName();
    for (const char* popup : {"pmVSTeCTD", "pmPageContent", "pmFV", "pmNeESCV", "PMActivityView", "PMSearchResult"})
        EXPECT_TRUE(names.contains(popup)) << popup;
    QList<QAction*> commands;
    for (QMenu* m : menus) {
        // Each menu is prepared in the same way as when it is shown. A submenu is itself in the
        // list, so its commands may be collected twice, which does no harm to the check.
        emit m->aboutToShow();
        CollectCommands(m, commands);
    }
    // These commands are left out of this check. CurrentView1, CumulativeView1 and SwitchView1 are
    // triggered directly by the test of the roads between the two views.
    const QStringList navigationPane{"CurrentView1",         "CumulativeView1",    "SwitchView1",
                                     "HierarchicalDisplay1", "SequentialDisplay1", "GroupByRelatedSequence2"};
    QStringList doNothing;
    for (QAction* a : commands) {
        if (navigationPane.contains(a->objectName())) continue;
        if (a->isEnabled() && !ActionReceivers::Connected(a)) doNothing << a->objectName() + " (" + a->text() + ")";
    }
    EXPECT_TRUE(doNothing.isEmpty()) << doNothing.join(", ").toStdString();
    // The NeeS view's shared-file command is one of them now.
    auto* nees = w->findChild<QAction*>("miNeESCVLeafsReferenceSameFile");
    ASSERT_NE(nees, nullptr);
    EXPECT_TRUE(ActionReceivers::Connected(nees));
}

TEST_F(MainWindowTest, OpeningTheBundledSampleReadsItsSequences)
{
    auto w = window();
    w->show();
    // Measures the open from outside, to give an upper bound for the reading time the window keeps
    // itself.
    QElapsedTimer opening;
    opening.start();
    w->OpenApplicationOrSequence(testsupport::SourceDir() + "/samples/us-application");
    const double openSeconds = double(opening.elapsed()) / 1000.0;
    ASSERT_TRUE(Services(*w).HasCatalog());
    // The read's time is kept for the open's figures: part of the open, in seconds.
    EXPECT_GT(w->OpenFolder().LastReadSeconds(), 0.0);
    // The elapsed time is counted in whole milliseconds and cut off, so an open of 120.9 ms reads
    // as 120. The extra 2 ms keeps a correct reading time from looking longer than the open.
    EXPECT_LE(w->OpenFolder().LastReadSeconds(), openSeconds + 0.002);
    EXPECT_EQ(FrmMain->ShownApplication()->BackboneInfoManager->BackboneType, btApplication);
    ASSERT_EQ(FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionCount(), 4);
    EXPECT_EQ(FrmMain->ShownApplication()->ApplicationInfo->Region, "us");
    // The sequences are held with the newest first: of the four in the sample, index 0 is 0003.
    EXPECT_EQ(FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionByIndex(0)->SequenceNumber, "0003");
    EXPECT_TRUE(warningWindows.isEmpty()) << warningWindows.join("|").toStdString();
    EXPECT_TRUE(questions.isEmpty());

    // The table of contents: the application node, its current view expanded and filled.
    TVirtualStringTree* toc = Named<TVirtualStringTree>(*w, "VSTeCTDTOC");
    ASSERT_EQ(toc->TopLevelCount(), 1);
    TVirtualNode* app = toc->GetFirst();
    EXPECT_EQ(app->Data.NodeType, ntApplication);
    EXPECT_TRUE(toc->IsExpanded(app));
    ASSERT_EQ(app->ChildCount(), 1);
    TVirtualNode* current = app->FirstChild();
    EXPECT_EQ(current->Data.NodeType, ntCurrent);
    EXPECT_TRUE(toc->IsExpanded(current));
    ASSERT_GT(current->ChildCount(), 1);
    // A node that has not been filled holds a placeholder child. Here the first child must be a
    // real one, so the open has filled the view and not just expanded it.
    EXPECT_NE(current->FirstChild()->Data.NodeType, ntTempLoading);
    EXPECT_EQ(w->TreeState().AppDisplayInfo, toc->model()->index(0, 0).data().toString());
    EXPECT_FALSE(Services(*w).LoadingWindow()->isVisible());

    // Enter on a leaf asks once for its document; on a section it does nothing.
    TVirtualNode* leaf = nullptr;
    TVirtualNode* section = current->FirstChild();
    // Takes the first leaf that the current view shows. A hidden leaf has no row and could receive
    // neither focus nor a click.
    toc->Walk(current, [&](TVirtualNode* n) {
        if (!leaf && n->Data.NodeType == ntLeaf && toc->IsVisible(n)) leaf = n;
    });
    ASSERT_NE(leaf, nullptr);
    // Records each request to open a document. The tests of key and mouse below count on this list
    // growing by exactly the requests they cause.
    QList<PItemNodeInfo> requested;
    QObject::connect(w.get(), &TFrmMain::documentOpenRequested,
                     [&](PItemNodeInfo record, bool) { requested << record; });
    // All nodes above the leaf are expanded first, from the nearest upwards, so the leaf has a row
    // of its own.
    for (TVirtualNode* n = leaf->Parent; n; n = n->Parent) toc->SetExpanded(n, true);
    toc->setFocus();
    toc->SetFocusedNode(section);
    QTest::keyClick(toc, Qt::Key_Return);
    EXPECT_TRUE(requested.isEmpty());
    toc->SetFocusedNode(leaf);
    QTest::keyClick(toc, Qt::Key_Return);
    ASSERT_EQ(requested.size(), 1);
    // The record itself need not be the node's own, so the leaf data it points to is compared.
    EXPECT_EQ(requested.front()->LeafInfo, leaf->Data.LeafInfo);
    const int tabs = Tabs(*w)->count();
    EXPECT_GE(tabs, 1);

    // A double click on the same leaf brings its tab to the front instead of opening another.
    Named<QTabWidget>(*w, "pcLeft")->setCurrentWidget(Named<QWidget>(*w, "tsTOC"));
    const QRect cell = toc->visualRect(toc->ViewIndexOf(leaf));
    ASSERT_TRUE(cell.isValid());
    const QPoint at(std::min(cell.center().x(), toc->viewport()->width() / 2), cell.center().y());
    // A real double click arrives as a click followed by the double-click event, so both are sent.
    // The tab count and the number of requests must stay the same, since this leaf already has its
    // tab.
    QTest::mouseClick(toc->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(toc->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(Tabs(*w)->count(), tabs);
    EXPECT_EQ(requested.size(), 1);
    // A double click on another document opens it in a new tab.
    TVirtualNode* other = nullptr;
    toc->Walk(current, [&](TVirtualNode* n) {
        // Looks for a different leaf that is a PDF, is visible and has a visible parent. It must
        // be a document that is not open yet, or the double click would only bring a tab to the
        // front.
        if (!other && n != leaf && n->Data.NodeType == ntLeaf && toc->IsVisible(n) && n->Parent->Visible
            && n->Data.LeafInfo->url.endsWith(".pdf"))
            other = n;
    });
    ASSERT_NE(other, nullptr);
    for (TVirtualNode* n = other->Parent; n; n = n->Parent) toc->SetExpanded(n, true);
    const QRect otherCell = toc->visualRect(toc->ViewIndexOf(other));
    ASSERT_TRUE(otherCell.isValid());
    // A real double click: a click, then the double-click event.
    // (The row is as wide as the widest caption: the click goes to its visible part.)
    const QPoint otherAt(std::min(otherCell.center().x(), toc->viewport()->width() / 2), otherCell.center().y());
    QTest::mouseClick(toc->viewport(), Qt::LeftButton, {}, otherAt);
    QTest::mouseDClick(toc->viewport(), Qt::LeftButton, {}, otherAt);
    ASSERT_EQ(requested.size(), 2);
    EXPECT_EQ(requested.back()->LeafInfo, other->Data.LeafInfo);
    EXPECT_EQ(Tabs(*w)->count(), tabs + 1);

    // The cumulative view shows superseded versions the current view hides.
    auto shownLeaves = [&] {
        // Counts leaves whose whole chain of ancestors is visible. A leaf can be marked visible
        // inside a hidden section, so its own flag is not enough. The invisible root, which has no
        // parent, ends the climb and is not asked.
        int n = 0;
        toc->Walk(current, [&](TVirtualNode* x) {
            bool visible = true;
            for (TVirtualNode* p = x; p && p->Parent; p = p->Parent) visible = visible && p->Visible;
            if (x->Data.NodeType == ntLeaf && visible) ++n;
        });
        return n;
    };
    const int inCurrentView = shownLeaves();
    Named<QToolButton>(*w, "tbnCumulativeView")->setChecked(true);
    EXPECT_EQ(w->TreeState().TOCViewType, vtCumulativeView);
    EXPECT_GT(shownLeaves(), inCurrentView);
    Named<QToolButton>(*w, "tbnCumulativeView")->setChecked(false);
    // Switching back has to give exactly the first number, so the cumulative view leaves no node
    // shown or hidden behind it.
    EXPECT_EQ(shownLeaves(), inCurrentView);

    // A single sequence of it: the application node holds the sequence node, filled.
    w->OpenApplicationOrSequence(testsupport::SourceDir() + "/samples/us-application/0001");
    EXPECT_EQ(FrmMain->ShownApplication()->BackboneInfoManager->BackboneType, btSubmission);
    ASSERT_EQ(FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionCount(), 1);
    EXPECT_EQ(FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionByIndex(0)->SequenceNumber, "0001");
    // The tree must hold one top node after the second open. The application opened before has to
    // be removed and not joined by the new one.
    ASSERT_EQ(toc->TopLevelCount(), 1);
    ASSERT_EQ(toc->GetFirst()->ChildCount(), 1);
    TVirtualNode* seq = toc->GetFirst()->FirstChild();
    EXPECT_EQ(seq->Data.NodeType, ntSubmission);
    ASSERT_GT(seq->ChildCount(), 0);
    EXPECT_EQ(seq->FirstChild()->Data.NodeType, ntMetadataRoot);
}

TEST_F(MainWindowTest, SavedModuleFiltersHideTheirModuleInTheCurrentViewOfAnOpenedApplication)
{
    TConfigItem config;
    ModuleFilterFlags flags;
    // Counts from zero: index 1 is module 2, which is why "m2" is expected among the hidden
    // sections.
    flags.Module[1] = true;
    ASSERT_TRUE(WriteConfigItemToFile(configFile(user.path()), config, &flags));
    auto w = window();
    w->show();
    w->OpenApplicationOrSequence(testsupport::SourceDir() + "/samples/us-application");
    EXPECT_TRUE(w->TreeState().GlobalFilter.Filtered);
    TVirtualNode* current = Named<TVirtualStringTree>(*w, "VSTeCTDTOC")->GetFirst()->FirstChild();
    ASSERT_NE(current, nullptr);
    QStringList shown, hidden;
    for (const auto& child : current->Children) {
        // Only sections with section data are sorted into the two lists. Other children of the
        // current view have no module name to compare.
        if (child->Data.NodeType != ntSection || !child->Data.SectionInfo) continue;
        (child->Visible ? shown : hidden) << child->Data.SectionInfo->TagName.left(2);
    }
    // Module 2 is filtered; module 4 holds only a deleted document, so it is empty in the
    // current view and hidden with the filter on.
    EXPECT_EQ(hidden, (QStringList{"m2", "m4"}));
    EXPECT_TRUE(shown.contains("m3"));
    EXPECT_TRUE(shown.contains("m5"));
    // The information box told the user the filter is on.
    ASSERT_FALSE(questions.isEmpty());
    // The box is among the questions because the fixture records every message box there, also
    // those that merely inform.
    EXPECT_EQ(questions.back().text, text("msg.mainunit.change.filter.setting"));
}

// Opening one application after another, as a user does all day: each open's model is freed
// once the next open has replaced it, while what is shown (tree texts, filters, tabs) belongs to
// the folder open at the time. Under the sanitizers this loop also catches any record still
// pointing into a freed model.
TEST_F(MainWindowTest, EachOpenFreesThePreviousModelAndShowsOnlyItsOwnFolder)
{
    TConfigItem config;
    ModuleFilterFlags flags;
    flags.Module[1] = true; // module 2 filtered, in every application opened
    ASSERT_TRUE(WriteConfigItemToFile(configFile(user.path()), config, &flags));
    auto w = window();
    w->show();
    const QString us = testsupport::SourceDir() + "/samples/us-application";
    const QString eu = testsupport::SourceDir() + "/samples/eu-sequence/0000";
    answer = mrNo; // "close the open documents?": close them, no bookmarks

    // Returns a pointer into the model that is shown at the time. It is good only until the next
    // open frees that model, so each round fetches its own and uses it before opening the other
    // folder.
    auto firstPdfLeaf = []() -> PItemNodeInfo {
        for (TSubmissionInfo* s : FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionList())
            for (PItemNodeInfo item : s->ItemNodeInfoList)
                if (item && item->NodeType == ntLeaf && item->LeafInfo && item->LeafInfo->url.endsWith(".pdf"))
                    return item;
        return nullptr;
    };
    // The module-2 sections at the top of the shown view: each found one hidden.
    auto moduleTwoHidden = [&w] {
        int found = 0;
        for (TVirtualNode* n = Named<TVirtualStringTree>(*w, "VSTeCTDTOC")->GetFirst(); n;
             n = TVirtualStringTree::GetNext(n)) {
            // A section counts as top-level when its parent is not a section itself. This works
            // for both folders, where the parent is either the current view or a single sequence.
            const bool top = n->Parent && n->Parent->Data.NodeType != ntSection;
            if (top && n->Data.NodeType == ntSection && n->Data.SectionInfo
                && n->Data.SectionInfo->TagName.startsWith("m2")) {
                ++found;
                if (n->Visible) return false;
            }
        }
        // Also false when no module 2 section was found, so a tree without one cannot pass as
        // "hidden".
        return found > 0;
    };

    // A weak pointer watches the model without keeping it alive. In the first round it is still
    // empty and counts as expired, so the first check of the loop has its effect from the second
    // round on.
    std::weak_ptr<TOpenedApplication> previous;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        w->OpenApplicationOrSequence(us);
        EXPECT_TRUE(previous.expired()) << "the model of the folder opened before is freed";
        ASSERT_EQ(FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionCount(), 4);
        EXPECT_EQ(FrmMain->ShownApplication()->BackboneInfoManager->BackboneType, btApplication);
        EXPECT_TRUE(w->TreeState().GlobalFilter.Filtered);
        EXPECT_TRUE(moduleTwoHidden());
        const PItemNodeInfo leaf = firstPdfLeaf();
        ASSERT_NE(leaf, nullptr);
        // Copied out of the model, like the tab's hint, so the comparisons do not depend on the
        // record staying where it is.
        const QString title = leaf->LeafInfo->title;
        w->Documents().OpenDocFile(leaf, true);
        ASSERT_EQ(w->Documents().Count(), 1);
        const QString hint = w->Documents().GetTabHint(0);
        EXPECT_TRUE(hint.contains(title)) << hint.toStdString();
        EXPECT_TRUE(hint.contains("Path: 0003/m1/us/")) << hint.toStdString();
        // The open tab is left in place on purpose. The next open has to close it, otherwise the
        // tab would keep this model alive and the check after that open would fail.
        previous = FrmMain->ShownDocument();

        // Another region and another kind of folder, a single sequence in place of an application.
        // Texts or filters left over from the first one would show in the region, the count or the
        // tab's path.
        w->OpenApplicationOrSequence(eu);
        EXPECT_TRUE(previous.expired()) << "no tab, tree or list keeps the previous model";
        EXPECT_EQ(w->Documents().Count(), 0);
        EXPECT_EQ(FrmMain->ShownApplication()->BackboneInfoManager->BackboneType, btSubmission);
        ASSERT_EQ(FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionCount(), 1);
        EXPECT_EQ(FrmMain->ShownApplication()->ApplicationInfo->Region, "eu");
        EXPECT_TRUE(moduleTwoHidden());
        const PItemNodeInfo euLeaf = firstPdfLeaf();
        ASSERT_NE(euLeaf, nullptr);
        w->Documents().OpenDocFile(euLeaf, true);
        ASSERT_EQ(w->Documents().Count(), 1);
        EXPECT_TRUE(w->Documents().GetTabHint(0).contains("Path: 0000/m1/eu/"))
            << w->Documents().GetTabHint(0).toStdString();
        previous = FrmMain->ShownDocument();
    }
}

// A tab whose tree node is freed keeps a copy of the node's record, and with it the model the
// record points into, for as long as the tab shows it.
TEST_F(MainWindowTest, ATabKeepsTheModelItsRecordPointsIntoUntilItCloses)
{
    auto w = window();
    w->show();
    w->OpenApplicationOrSequence(testsupport::SourceDir() + "/samples/us-application");
    TVirtualNode* leafNode = nullptr;
    for (TVirtualNode* n = Named<TVirtualStringTree>(*w, "VSTeCTDTOC")->GetFirst(); n && !leafNode;
         n = TVirtualStringTree::GetNext(n))
        if (n->Data.NodeType == ntLeaf && n->Data.LeafInfo && n->Data.LeafInfo->url.endsWith(".pdf")) leafNode = n;
    ASSERT_NE(leafNode, nullptr);
    // The tab is opened with the address of the node's own record, so clearing the tree below
    // takes away the very record the tab was given.
    w->Documents().OpenDocFile(&leafNode->Data, true);
    ASSERT_EQ(w->Documents().Count(), 1);
    std::weak_ptr<TOpenedApplication> model = FrmMain->ShownDocument();
    // Copied before the tree is cleared, because `leafNode` must not be used afterwards.
    const QString title = leafNode->Data.LeafInfo->title;

    // The trees and the window let the model go (as they do for the next open).
    Named<TVirtualStringTree>(*w, "VSTeCTDTOC")->Clear();
    // Called through the host interface that the window implements. With this and the cleared
    // tree, the tab is the last thing that still holds the model.
    static_cast<TOpenFolderHost&>(*w).SetShownDocument(nullptr);
    ASSERT_FALSE(model.expired()) << "the tab still shows a document of that model";
    EXPECT_TRUE(w->Documents().GetTabHint(0).contains(title));
    // Closing the tab releases the last hold, and the weak pointer must be expired at once,
    // without any event being served in between.
    w->Documents().CloseAllTabs1Click();
    EXPECT_TRUE(model.expired());
}

TEST_F(MainWindowTest, ACloseAskedForWhileTheCurrentViewFillsWaitsForTheFill)
{
    auto w = window();
    w->show();
    w->OpenApplicationOrSequence(testsupport::SourceDir() + "/samples/us-application");
    // A fresh current-view node, filled outside the open.
    AddApplicationToTreeView(*FrmMain->ShownApplication(), Named<TVirtualStringTree>(*w, "VSTeCTDTOC"), nullptr);
    // Expanding the application node shows its current view, which still holds only the loading
    // placeholder. The fill begins when that node is expanded itself.
    TVirtualNode* app = Named<TVirtualStringTree>(*w, "VSTeCTDTOC")->GetFirst();
    Named<TVirtualStringTree>(*w, "VSTeCTDTOC")->SetExpanded(app, true);
    TVirtualNode* current = app->FirstChild();
    ASSERT_TRUE(HasLoadingChild(current));
    bool closedDuringFill = false, askedDuringFill = false;
    // A zero timer fires at the next serving of events. The test serves none itself before the
    // expansion, so the close arrives in the middle of the fill, as soon as the filling code lets
    // events through.
    QTimer::singleShot(0, w.get(), [&] {
        askedDuringFill = HasLoadingChild(current);
        w->close();
        closedDuringFill = !w->isVisible();
    });
    // Returns only when the fill is done. The close asked for meanwhile must have been put off,
    // since it would take away the tree that is being filled.
    Named<TVirtualStringTree>(*w, "VSTeCTDTOC")->SetExpanded(current, true);
    EXPECT_TRUE(askedDuringFill) << "the close came while the placeholder still stood";
    EXPECT_FALSE(closedDuringFill) << "the window stays while the tree is being filled";
    EXPECT_FALSE(HasLoadingChild(current));
    EXPECT_GT(current->ChildCount(), 1);
    // The postponed close is carried out afterwards through the event loop, so the test waits up
    // to 5 seconds for it.
    QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 5000);
}

// ---------------------------------------------------------------------------------------------
// The navigation pane as the user meets it

namespace {

// The caption the English language file gives a control.
QString componentCaption(const char* name)
{
    // Takes the caption straight from the language file with a pattern and without the program's
    // own loader, so a mistake in the loader cannot hide itself. For tsTOC it finds the text
    // between `attrname="Caption">` and the next "<", which is "Table of Contents". Of the XML
    // entities only the ampersand is decoded.
    const QString file = QString::fromUtf8(ReadFile(testsupport::SourceDir() + "/languages/language_en.xml"));
    const QRegularExpression item(QStringLiteral("componentname=\"%1\" attrname=\"Caption\">([^<]*)<").arg(name));
    const QRegularExpressionMatch m = item.match(file);
    EXPECT_TRUE(m.hasMatch()) << name;
    return m.captured(1).replace("&amp;", "&");
}

// Counts the leaves below the tree's first node that are visible with all their ancestors. The
// number changes with the view and its filters but not with which nodes are expanded.
int shownLeavesOf(TVirtualStringTree* tree)
{
    int n = 0;
    tree->Walk(tree->GetFirst(), [&](TVirtualNode* x) {
        bool visible = true;
        for (TVirtualNode* p = x; p && p->Parent; p = p->Parent) visible = visible && p->Visible;
        if (x->Data.NodeType == ntLeaf && visible) ++n;
    });
    return n;
}

} // namespace

TEST_F(MainWindowTest, EveryRoadSwitchesBetweenTheCurrentAndTheCumulativeView)
{
    auto w = window();
    w->show();
    w->OpenApplicationOrSequence(testsupport::SourceDir() + "/samples/us-application");
    auto* toc = Named<TVirtualStringTree>(*w, "VSTeCTDTOC");
    auto* currentItem = Named<QAction>(*w, "CurrentView1");
    auto* cumulativeItem = Named<QAction>(*w, "CumulativeView1");
    auto* switchItem = Named<QAction>(*w, "SwitchView1");
    auto* switchButton = Named<QToolButton>(*w, "tbnCumulativeView");
    auto* viewMode = Named<QLabel>(*w, "STViewMode");
    auto* statusPane = Named<QLabel>(*w, "RzStatusPane2");
    ASSERT_TRUE(toc && currentItem && cumulativeItem && switchItem && switchButton && viewMode && statusPane);
    const int inCurrentView = shownLeavesOf(toc);

    // Each entry must change the view, also when a different control made the previous change. If
    // one control kept a state of its own, its next use would do nothing or go the wrong way. The
    // eight steps end in the current view again.
    const std::function<void()> roads[] = {
        [&] { cumulativeItem->trigger(); },
        [&] { currentItem->trigger(); }, // View menu
        [&] { switchItem->trigger(); },
        [&] { switchItem->trigger(); }, // the switch command
        [&] { QTest::mouseClick(switchButton, Qt::LeftButton); }, // the tool bar button
        [&] { QTest::mouseClick(switchButton, Qt::LeftButton); },
        [&] { switchItem->trigger(); },
        [&] { QTest::mouseClick(switchButton, Qt::LeftButton); },
    };
    bool cumulative = false;
    for (std::size_t i = 0; i < std::size(roads); ++i) {
        // The step is taken first and the expected state is then flipped, so step 0 expects the
        // cumulative view, step 1 the current one, and so on. After every step all the displays
        // must agree.
        roads[i]();
        cumulative = !cumulative;
        SCOPED_TRACE(i);
        EXPECT_EQ(w->TreeState().TOCViewType, cumulative ? vtCumulativeView : vtCurrentView);
        EXPECT_EQ(currentItem->isChecked(), !cumulative);
        EXPECT_EQ(cumulativeItem->isChecked(), cumulative);
        EXPECT_EQ(switchButton->isChecked(), cumulative);
        EXPECT_EQ(viewMode->text(), text(cumulative ? "ectd.cumulative" : "ectd.current"));
        EXPECT_EQ(statusPane->text(), text(cumulative ? "ectd.cumulative.view" : "ectd.current.view"));
        const QString other =
            text(cumulative ? "msg.mainunit.mi.to.current.view" : "msg.mainunit.mi.to.cumulative.view");
        EXPECT_FALSE(other.isEmpty());
        EXPECT_EQ(switchItem->text(), other);
        // The button offers the view that is not shown, with the same text as the menu command but
        // without its shortcut mark. The copy keeps `other` unchanged.
        EXPECT_EQ(switchButton->toolTip(), QString(other).remove('&'));
        if (cumulative)
            EXPECT_GT(shownLeavesOf(toc), inCurrentView);
        else
            EXPECT_EQ(shownLeavesOf(toc), inCurrentView);
    }

    // Choosing the view already shown keeps it, with one item ticked.
    currentItem->trigger();
    EXPECT_EQ(w->TreeState().TOCViewType, vtCurrentView);
    EXPECT_TRUE(currentItem->isChecked());
    EXPECT_FALSE(cumulativeItem->isChecked());
}

TEST_F(MainWindowTest, WithoutAnApplicationTheViewItemsKeepTheCurrentView)
{
    auto w = window();
    w->show();
    auto* cumulativeItem = Named<QAction>(*w, "CumulativeView1");
    // With no folder open there is no cumulative view to show. The tick that the trigger itself
    // may set has to be taken back, so that the menu agrees with the state.
    cumulativeItem->trigger();
    EXPECT_EQ(w->TreeState().TOCViewType, vtCurrentView);
    EXPECT_FALSE(cumulativeItem->isChecked());
    EXPECT_TRUE(Named<QAction>(*w, "CurrentView1")->isChecked());
}

TEST_F(MainWindowTest, TheLeftPagesCarryTheirCaptionsAndTheNeeSPageWaitsForANeeSFolder)
{
    auto w = window();
    w->show();
    auto* pages = Named<QTabWidget>(*w, "pcLeft");
    ASSERT_NE(pages, nullptr);
    const std::pair<const char*, const char*> captions[] = {
        {"tsTOC", "Table of Contents"}, {"tsSequenceView", "Sequences"}, {"tsActivityView", "Regulatory Activity View"},
        {"tsStudyView", "Study View"},  {"tsFolderView", "Folder View"}, {"tsNeesCV", "Table of Contents"},
    };
    for (const auto& [name, caption] : captions) {
        const int i = pages->indexOf(Named<QWidget>(*w, name));
        ASSERT_GE(i, 0) << name;
        // The expected text is compared with the language file and with the tab, so it is clear
        // which of the two is wrong when a caption changes. The NeeS page has the same caption as
        // tsTOC, which is why pages are found by name.
        EXPECT_EQ(componentCaption(name), caption) << name;
        EXPECT_EQ(pages->tabText(i), caption) << name;
    }
    const int nees = pages->indexOf(Named<QWidget>(*w, "tsNeesCV"));
    EXPECT_FALSE(pages->isTabVisible(nees)) << "nothing is open yet";
    w->OpenApplicationOrSequence(folder("nees", {"ctd-toc.pdf", "m1/cover.pdf"}));
    EXPECT_TRUE(pages->isTabVisible(nees));
    // Opening an eCTD application after the NeeS folder shows that the page is hidden again and
    // does not stay once it has been shown.
    w->OpenApplicationOrSequence(testsupport::SourceDir() + "/samples/us-application");
    EXPECT_FALSE(pages->isTabVisible(nees));
}

TEST_F(MainWindowTest, TreeTextsScrollSidewaysInsteadOfBeingCut)
{
    auto w = window();
    w->resize(1000, 700);
    w->show();
    w->OpenApplicationOrSequence(testsupport::SourceDir() + "/samples/us-application");
    auto* toc = Named<TVirtualStringTree>(*w, "VSTeCTDTOC");
    ASSERT_NE(toc, nullptr);
    // Made much narrower than the captions, so the tree has to offer a horizontal scroll bar.
    Named<QWidget>(*w, "pnlAllLeft")->setFixedWidth(140);
    QApplication::processEvents();
    QScrollBar* bar = toc->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the widest caption is wider than the narrow pane";
    EXPECT_GT(toc->header()->sectionSize(0), toc->viewport()->width());
    bar->setValue(0);
    const QPointF at(toc->viewport()->width() / 2, toc->viewport()->height() / 2);
    // The event is built by hand to carry the Shift key: the wheel turns along its vertical axis
    // by one notch of 120 units, and with Shift that has to move the tree sideways.
    QWheelEvent down(at, toc->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ShiftModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(toc->viewport(), &down);
    EXPECT_GT(bar->value(), 0) << "Shift with the wheel scrolls to the right";
    // Taken before the second turn, so the final check shows that a turn with Shift leaves the
    // vertical position alone.
    const int vertical = toc->verticalScrollBar()->value();
    QWheelEvent up(at, toc->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ShiftModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(toc->viewport(), &up);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(toc->verticalScrollBar()->value(), vertical);
}

TEST_F(MainWindowTest, TheCollapsedPaneShowsItsWholeCaption)
{
    auto w = window();
    w->resize(1000, 700);
    w->show();
    QTest::mouseClick(Named<QToolButton>(*w, "btnHidePanel"), Qt::LeftButton);
    auto* caption = Named<QLabel>(*w, "rzlbTOC");
    ASSERT_NE(caption, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(caption->isVisible());
    EXPECT_EQ(caption->text(), componentCaption("rzlbTOC"));
    // The text is drawn turned by a quarter, so the sides change places: the label's height must
    // hold the length of the text, and its width the height of the font.
    const QFontMetrics fm(caption->font());
    EXPECT_GE(caption->height(), fm.horizontalAdvance(caption->text())) << "the text runs upwards, whole";
    EXPECT_LE(caption->width(), Named<QWidget>(*w, "pnlThinLeft")->width());
    EXPECT_GE(caption->width(), fm.height());
    QTest::mouseClick(caption, Qt::LeftButton);
    EXPECT_TRUE(Named<QWidget>(*w, "pnlAllLeft")->isVisible());
}

TEST_F(MainWindowTest, TheModePanelNamesTheLifecycleModeAfterAnOpen)
{
    auto w = window();
    w->show();
    auto* mode = Named<QLabel>(*w, "STLOM");
    ASSERT_NE(mode, nullptr);
    w->OpenApplicationOrSequence(testsupport::SourceDir() + "/samples/us-application");
    EXPECT_EQ(w->ShownApplication()->LifecycleModel, lmDoNotCascade);
    // A missing text would be empty, and an empty label would then match it. This check excludes
    // that.
    EXPECT_FALSE(text("ectd.explicit.mode").isEmpty());
    EXPECT_EQ(mode->text(), text("ectd.explicit.mode"));
}

TEST_F(MainWindowTest, ThePaneTakesTheWidthOfTheLanguageWhenTheWindowShows)
{
    auto w = window();
    // Changed after the window has been made and before it is shown, which shows that the width is
    // chosen at showing time. French gives 406 where English would give 386.
    Services(*w).Config().ApplicationLang = "fr";
    w->show();
    EXPECT_EQ(Named<QWidget>(*w, "pnlAllLeft")->width(), 406);
}

// ---------------------------------------------------------------------------------------------
// The window's layout between runs

namespace {

// Drags the navigation pane's splitter by `dx` pixels, as the user does.
void dragNavigationSplitter(TFrmMain& w, int dx)
{
    // Presses in the middle of the handle, moves and releases, as a drag does. The move event is
    // built by hand so that it reports the left button as held. Its global position is given too,
    // because the handle travels with the mouse and its local coordinates shift.
    QWidget* splitter = Named<QWidget>(w, "Splitter1");
    const QPoint at = splitter->rect().center();
    QTest::mousePress(splitter, Qt::LeftButton, {}, at);
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(dx, 0)), splitter->mapToGlobal(QPointF(at + QPoint(dx, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(splitter, &move);
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, at + QPoint(dx, 0));
}

} // namespace

TEST_F(MainWindowTest, TheWindowKeepsItsLayoutBetweenRunsFittedToTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The largest size the window may take on this screen (never below what its controls need).
    auto fitting = [&](const TFrmMain& w) {
        return QSize(std::max(screen.width(), w.minimumSizeHint().width()),
                     std::max(screen.height(), w.minimumSizeHint().height()));
    };
    QSize firstSize;
    {
        // Each block is one run of the program: its window is closed and destroyed at the end of
        // the block, and the next one learns the layout only from the saved file.
        auto w = window();
        w->show();
        EXPECT_FALSE(QFileInfo::exists(WindowLayoutFileName()));
        // A little smaller than the screen, so the saved size can be restored without being cut
        // down, but never below what the controls need.
        w->resize(QSize(screen.width() - 20, screen.height() - 20).expandedTo(w->minimumSizeHint()));
        w->move(screen.topLeft() + QPoint(3, 4));
        firstSize = w->size();
        const int before = Named<QWidget>(*w, "pnlAllLeft")->width();
        dragNavigationSplitter(*w, -40);
        EXPECT_EQ(Named<QWidget>(*w, "pnlAllLeft")->width(), before - 40);
        w->close();
        EXPECT_TRUE(QFileInfo::exists(WindowLayoutFileName()));
    }
    {
        // The next run: the same size and pane width.
        auto w = window();
        w->show();
        EXPECT_EQ(w->size(), firstSize);
        // The new window starts with 386 for English and must take the saved width of 386 - 40 =
        // 346 instead.
        EXPECT_EQ(Named<QWidget>(*w, "pnlAllLeft")->width(), 386 - 40);
        EXPECT_FALSE(w->isMaximized());
        w->close();
    }
    {
        // Larger than the screen (another screen, another scale): brought back to this one.
        auto w = window();
        w->show();
        // Twice the screen in both directions is saved by this run. Nothing is checked here,
        // because the fitting is expected when the next run reads the file.
        w->resize(screen.width() * 2, screen.height() * 2);
        w->close();
    }
    {
        auto w = window();
        w->show();
        EXPECT_FALSE(w->isMaximized());
        EXPECT_LE(w->width(), fitting(*w).width());
        EXPECT_LE(w->height(), fitting(*w).height());
        w->close();
    }
}

// The first run (no saved layout) on the screen the test program was given: the window takes its
// share of the available area, fits inside it with its status bar, and no control asks for more
// than a small screen has. Run on its own screens by the next test; on the default screen as well.
TEST_F(MainWindowTest, FirstRunWindowFitsTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    auto w = window();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    QApplication::processEvents();
    EXPECT_FALSE(QFileInfo::exists(WindowLayoutFileName()));
    // What the window insists on: the larger of the size its controls ask for and the minimum that
    // was set. The window cannot be made smaller than this.
    const QSize need = w->minimumSizeHint().expandedTo(w->minimumSize());
    // No control forces the window beyond a screen of 1024 x 700 (four fifths of it, the
    // first-run share, is left to the window).
    EXPECT_LE(need.width(), 1024 * 4 / 5) << need.width();
    EXPECT_LE(need.height(), 700 * 4 / 5) << need.height();
    const QRect first = FirstRunGeometry(area);
    EXPECT_TRUE(area.contains(first));
    EXPECT_EQ(w->size(), first.size().expandedTo(need));
    // Full containment can be asked only where the required size fits the screen at all. On a
    // smaller screen the window keeps its minimum and reaches beyond the edge.
    if (need.width() <= area.width() && need.height() <= area.height()) {
        EXPECT_TRUE(area.contains(w->frameGeometry()))
            << w->frameGeometry().width() << "x" << w->frameGeometry().height();
        // The status bar's corner is turned into screen coordinates first, since the available
        // area is given in those.
        const QRect status(w->statusBar()->mapToGlobal(QPoint()), w->statusBar()->size());
        EXPECT_TRUE(area.contains(status));
    }
    // The largest dialog, Options, opens inside the screen as well.
    TConfigItem config;
    TFrmConfig options(
        config, nullptr, [](TConfigItem&) { return true; }, w.get());
    const QSize optionsNeed = options.minimumSizeHint().expandedTo(options.minimumSize());
    EXPECT_LE(optionsNeed.width(), 1024 * 4 / 5) << optionsNeed.width();
    EXPECT_LE(optionsNeed.height(), 700 * 4 / 5) << optionsNeed.height();
    options.show();
    QApplication::processEvents();
    if (optionsNeed.width() <= area.width() && optionsNeed.height() <= area.height()) {
        EXPECT_TRUE(area.contains(options.frameGeometry()))
            << options.frameGeometry().width() << "x" << options.frameGeometry().height();
    }
    options.hide();
    w->close();
}

// The same first run on screens given to a child run of this program: 1600 x 1000 at scale 2
// (800 x 500 logical), 1024 x 700, and a large one where the window keeps 1280 x 800.
TEST(MainWindowScreens, FirstRunFitsScreensAtAnyScale)
{
    // The variable marks a child run. Skipping here keeps a child from starting children of its
    // own if it is ever run with a wider filter.
    if (!qEnvironmentVariableIsEmpty("CORVANE_SCREEN_CHILD")) GTEST_SKIP() << "inside a child run";
    QTemporaryDir dir;
    const struct {
        int width, height;
        const char* scale;
    } screens[] = {{1600, 1000, "2"}, {1024, 700, "1"}, {2560, 1440, "1"}, {1280, 800, "1.5"}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(QString("%1x%2 at %3").arg(screen.width).arg(screen.height).arg(screen.scale).toStdString());
        // The width alone names the file, so every entry in the list needs a width of its own.
        const QString config = dir.filePath(QString("screen%1.json").arg(screen.width));
        WriteFile(config,
                  QString(R"({"screens": [{"name": "s", "x": 0, "y": 0, "width": %1, "height": %2,
                                      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                      .arg(screen.width)
                      .arg(screen.height)
                      .toUtf8());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("CORVANE_SCREEN_CHILD", "1");
        // Qt reads the scale when the application object is made, so it cannot be changed inside a
        // running test. This is the reason for a child process.
        env.insert("QT_SCALE_FACTOR", screen.scale);
        env.remove("QT_AUTO_SCREEN_SCALE_FACTOR");
        // The child runs its two tests whole, whichever shard of this program started it.
        env.remove("GTEST_TOTAL_SHARDS");
        env.remove("GTEST_SHARD_INDEX");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Runs this same program on a made-up screen of the offscreen platform, limited to two
        // tests: the one that checks the window and the one that prints the screen.
        child.start(QCoreApplication::applicationFilePath(),
                    {"-platform", "offscreen:configfile=" + config,
                     "--gtest_filter=MainWindowTest.FirstRunWindowFitsTheScreen:MainWindowScreens.ChildSeesItsScreen"});
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString out = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        // The count matters: a filter that matches nothing also ends with status 0, and skipped
        // tests are not counted as passed. Only "2 tests" shows that both of them ran.
        EXPECT_TRUE(out.contains("[  PASSED  ] 2 tests")) << out.toStdString();
        // Compares logical sizes, cut to whole numbers: 1600 x 1000 at 2 gives 800x500, and 1280 x
        // 800 at 1.5 gives 853x533. It proves that the child really had the screen and the scale
        // meant for it.
        EXPECT_TRUE(out.contains(QString("screen %1x%2")
                                     .arg(int(screen.width / QString(screen.scale).toDouble()))
                                     .arg(int(screen.height / QString(screen.scale).toDouble()))))
            << out.toStdString();
    }
}

// In a child run: the screen it was given, printed for the parent.
TEST(MainWindowScreens, ChildSeesItsScreen)
{
    if (qEnvironmentVariableIsEmpty("CORVANE_SCREEN_CHILD")) GTEST_SKIP() << "run by FirstRunFitsScreensAtAnyScale";
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    // The parent searches the child's output for this exact form, so the two texts have to be
    // changed together. It is flushed at once to keep its place among GoogleTest's own output.
    std::printf("screen %dx%d\n", g.width(), g.height());
    std::fflush(stdout);
    EXPECT_GT(g.width(), 0);
}

// The lower panel's buttons at the right of its page tabs ("Clear", "Export", minimise) are whole
// on both pages at every window size the screen allows.
TEST_F(MainWindowTest, TheLowerPanelsClearButtonIsNotClipped)
{
    auto w = window();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // The bookmarks command is there once an application is open.
    w->OpenApplicationOrSequence(testsupport::SourceDir() + "/samples/us-application");
    auto* pages = Named<QTabWidget>(*w, "pcBottom");
    auto* clear = Named<QToolButton>(*w, "sbtnClearAllResults");
    ASSERT_TRUE(pages && clear);
    for (const QSize size : {QSize(640, 480), QSize(800, 560), QSize(1024, 700)}) {
        // The window may stay larger than asked when its controls need more room; the checks apply
        // to whatever size results.
        w->resize(size);
        for (int page = 0; page < pages->count(); ++page) {
            SCOPED_TRACE(QString("%1x%2 page %3").arg(size.width()).arg(size.height()).arg(page).toStdString());
            pages->setCurrentIndex(page);
            Named<QToolButton>(*w, "tbnBookmarks")->click();
            // The page is set again because the click on the bookmarks command may have brought
            // another page to the front.
            pages->setCurrentIndex(page);
            QApplication::processEvents();
            ASSERT_TRUE(clear->isVisible());
            QWidget* strip = clear->parentWidget();
            // All buttons beside the clear button are checked, not just that one. Hidden ones are
            // passed over, since the buttons shown can differ between the pages.
            for (QToolButton* b : strip->findChildren<QToolButton*>()) {
                if (!b->isVisible()) continue;
                SCOPED_TRACE(b->objectName().toStdString());
                EXPECT_GE(b->width(), b->sizeHint().width());
                // A button may be lower than it would like when the tab bar is lower than that,
                // since it stands in the same row.
                EXPECT_GE(b->height(), std::min(b->sizeHint().height(), pages->tabBar()->height()));
                // The visible region is what remains after everything that covers or cuts the
                // button. It equals the full rectangle only when no edge is missing.
                EXPECT_EQ(b->visibleRegion(), QRegion(b->rect())) << "clipped";
            }
        }
    }
}

TEST_F(MainWindowTest, TheLowerPanelTakesAtMostAThirdOfTheRightSide)
{
    auto w = window();
    w->show();
    QWidget* right = Named<QWidget>(*w, "pnlRight");
    QWidget* lower = Named<QWidget>(*w, "pnlApplistSR");
    ASSERT_TRUE(right && lower);
    // The sizes run from a window where a third is the limit to one where the panel can have its
    // full height.
    for (const QSize size : {QSize(700, 420), QSize(900, 600), QSize(1000, 700), QSize(1200, 1000)}) {
        SCOPED_TRACE(size.height());
        w->resize(size);
        QApplication::processEvents();
        ASSERT_TRUE(lower->isVisible());
        EXPECT_LE(lower->height(), right->height() / 3 + 1) << lower->height() << " of " << right->height();
        // The panel gets 200 pixels or a third of the right side, whichever is less, and one pixel
        // is allowed for rounding. With a right side of 480 a third is 160, so 159 to 161 passes;
        // with 900 the range is 199 to 301.
        EXPECT_GE(lower->height(), std::min(200, right->height() / 3) - 1);
    }
}
