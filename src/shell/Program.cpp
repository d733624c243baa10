/*
 * Runs the program from the finished application object to its exit code. The order is fixed: XML
 * library and log reporter, then the language module, which the check of the required files needs,
 * then the main window, configuration update and event loop. DmLang, FrmMain and frmSearch are
 * globals filled here and set back to null before the return. A failed file check returns 1 before
 * a window exists.
 */
#include "shell/Program.h"

#include "common/Folders.h"
#include "foundation/LangModule.h"
#include "common/ProgramLog.h"
#include "foundation/Xml.h"
#include "foundation/widgets/CorvaneApplication.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "search/SearchController.h"
#include "search/SearchUnit.h"
#include "shell/Startup.h"
#include "shell/UMain.h"
#include "trees/NavigationPane.h"
#include "trees/VirtualTree.h"
#include "shell/uSplash.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>

namespace {

const QString kLocalTitle = QStringLiteral("Talvera Corvane Desktop Edition by Brinmoor");

void showSplash(int milliseconds)
{
    TFrmSplash splash;
    splash.LoadPictureFrom(GetAppDir() + QStringLiteral("splash.bmp"));
    splash.adjustSize();
    splash.show();
    splash.repaint();
    QEventLoop wait;
    QTimer::singleShot(milliseconds, &wait, &QEventLoop::quit);
    // User input is held back while the splash shows, but timers and repaints still run, so the
    // single-shot timer can end this nested loop. With the default of 1000 the start pauses for
    // about a second.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    splash.hide();
}

} // namespace

int RunTalveraCorvane(CorvaneApplication& app, const ProgramOptions& options)
{
    xml::InitXmlLibrary();
    CorvaneApplication::InstallLogFolderErrorReporter();

    DmLang = new TDmLang(&app);
    const StartupCheckResult check = CheckRequiredProgramFiles(GetAppDir(), DmLang);
    if (!check.ok) {
        TalveraMessageDlg(check.message, TalveraCaption(), mtError, {mbOK});
        delete DmLang;
        DmLang = nullptr;
        return 1;
    }
    InstallUnzipErrorReporter();

    FrmMain = new TFrmMain(nullptr, options.arguments ? &*options.arguments : nullptr);
    // Closing must not free the window: its exit code is still read after the event loop, and it
    // is deleted by hand below.
    FrmMain->setAttribute(Qt::WA_DeleteOnClose, false);
    QObject::connect(FrmMain, &TFrmMain::MainWindowClosed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // The search dialog belongs to the window's search commands.
    frmSearch = FrmMain->Search()->Dialog();

    if (options.splashMilliseconds > 0) showSplash(options.splashMilliseconds);

    QGuiApplication::setApplicationDisplayName(QString());
    app.setApplicationName(kLocalTitle);
    FrmMain->setWindowTitle(kLocalTitle);
    FrmMain->show();
    TMainWindowServices& window = *FrmMain;
    DmLang->ChangeApplicationLanguage(window.Config().ApplicationLang);

    InstallUpdateEnv env;
    env.runningExe = QCoreApplication::applicationFilePath();
    env.runningVersion = GetAppVersion();
    env.helpDir = GetHelpDir(window.Config().ApplicationLang);
    env.confirm = [](const QString& q) {
        return TalveraMessageDlg(q, TalveraCaption(), mtConfirmation, {mbYes, mbNo}) == mrYes;
    };
    env.moveToTrash = [](const QString& path) { return QFile::moveToTrash(path); };
    env.warn = [](const QString& t) { TalveraMessageDlg(t, TalveraCaption(), mtWarning, {mbOK}); };
    env.text = [](const QString& key) { return LangText(key); };
    // Pending saves go out first, because UpdateInstallation gets the configuration file's name as
    // well as the values in memory.
    FrmMain->FlushConfigSaves();
    UpdateInstallation(GetConfigFileName(), window.Config(), env);

    if (options.onStarted) options.onStarted(FrmMain);
    int rc = 0;
    // Start-up may already have decided that the program ends (a missing hand-off message
    // file): then the message loop does not start at all.
    if (options.runEventLoop && !FrmMain->IsEndRequested()) rc = app.exec();
    // A start that failed (the hand-off message was not read) ends the program with 1.
    if (rc == 0) rc = FrmMain->StartupExitCode();

    // The dialog was obtained from the window, so this pointer is cleared before the window goes.
    frmSearch = nullptr;
    delete FrmMain;
    FrmMain = nullptr;
    delete DmLang;
    DmLang = nullptr;
    InstallUnzipErrorReporter(false);
    return rc;
}
