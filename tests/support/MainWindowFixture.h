#pragma once
// The main window under test: a program folder and a per-user folder of its own, a language
// module, the message boxes collected instead of shown, and the window started as the program
// starts it. The hand-off variant adds a hand-off server on 127.0.0.1 and a cache folder.

#include "EctdGenerator.h"
#include "common/Http.h"
#include "foundation/LangModule.h"
#include "foundation/Timer.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "foundation/widgets/uOpenSubmErrorInfo.h"
#include "shell/CrossReferenceController.h"
#include "shell/UMain.h"
#include "trees/CrossReferenceJobs.h"
#include "trees/NavigationPane.h"
#include "support/HandoffServer.h"
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QSize>
#include <QStringList>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

// Whether the window's background run that flags the leaves sharing a file, over the table of
// contents (`Folder`: over the folder view), has ended with its result written, or never started.
inline bool CrossReferenceRunEnded(const TFrmMain& w, bool Folder = false)
{
    const auto* controller = w.findChild<TCrossReferenceController*>(QStringLiteral("CrossReferenceController"));
    return controller && !controller->Jobs().IsRunning(Folder ? w.Navigation().FolderTree() : w.Navigation().TocTree());
}

class MainWindowFixture : public ::testing::Test {
protected:
    QTemporaryDir app, user, data;
    // A fixture that runs on the repository's own program folder declares a ScopedEnv of its own
    // for CORVANE_APP_DIR; `app` is then left empty.
    ScopedEnv appDir{"CORVANE_APP_DIR", app.path()};
    ScopedEnv appData{"APPDATA", user.path()};
    std::unique_ptr<TDmLang> lang;
    TDmLang* savedLang = DmLang;
    QStringList messages; // the message boxes shown, in order
    int answer = mrOk; // the button each message box is answered with
    QStringList warningWindows; // the texts of the "Warning Information" windows shown
    bool confirmWarnings = true; // each warning window answered with OK (else only recorded)
    QSize windowSize{1000, 700}; // the window's size before it is first shown (empty: its own)

    void SetUp() override
    {
        if (qEnvironmentVariable("CORVANE_APP_DIR") == app.path()) {
            ASSERT_TRUE(MakeProgramFolder(app.path()));
        }
        lang = std::make_unique<TDmLang>();
        DmLang = lang.get();
        SetMessageDlgPresenter([this](const QString& msg, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
            messages << msg;
            return answer;
        });
        SetWarningWindowPresenter([this](TFrmOpenSubmErrorInfo& shown) {
            warningWindows << shown.mmWarningInfo->toPlainText();
            if (confirmWarnings) shown.btnOKClick();
        });
    }
    void TearDown() override
    {
        SetWarningWindowPresenter({});
        SetMessageDlgPresenter({});
        DmLang = savedLang;
    }

    // The window made with `args` on its command line, its warning windows answered by the
    // fixture; not shown yet.
    std::unique_ptr<TFrmMain> createWindow(const QStringList& args = {})
    {
        return std::make_unique<TFrmMain>(nullptr, &args);
    }
    // The window made with `args`, sized and shown, as the program starts it.
    std::unique_ptr<TFrmMain> startWindow(const QStringList& args = {})
    {
        auto w = createWindow(args);
        if (!windowSize.isEmpty()) w->resize(windowSize);
        w->show();
        return w;
    }
    // A started window with the application or sequence in `folder` opened.
    std::unique_ptr<TFrmMain> openWindow(const QString& folder)
    {
        auto w = startWindow();
        w->OpenApplicationOrSequence(folder);
        return w;
    }
    // The text of `key` in the language module's common texts.
    QString text(const char* key) const { return lang->GetCommonStr(QString::fromLatin1(key)); }
    // The envelope maps the program ships, copied into the program folder `app`: the related
    // sequences are read through them.
    void copyEnvelopeMaps()
    {
        const QString maps = SourceDir() + QStringLiteral("/system/XPath");
        ASSERT_TRUE(QDir().mkpath(app.filePath(QStringLiteral("system/XPath"))));
        for (const QString& name : QDir(maps).entryList(QDir::Files))
            ASSERT_TRUE(
                QFile::copy(maps + QLatin1Char('/') + name, app.filePath(QStringLiteral("system/XPath/") + name)))
                << name.toStdString();
    }
};

// The window in hand-off mode: a hand-off server serving the sample US application, the program's
// cache below a folder of the test's, HOME of its own and short HTTP timeouts.
class HandoffWindowFixture : public MainWindowFixture {
protected:
    QTemporaryDir home, cacheParent;
    ScopedEnv homeDir{"HOME", home.path()};
    HandoffServer server;
    QStringList& boxes = messages; // the message boxes shown
    THttpTimeouts savedTimeouts = GetHttpTimeouts();
    QString savedDisplayName = QGuiApplication::applicationDisplayName();

    HandoffWindowFixture()
    {
        windowSize = {};
        confirmWarnings = false;
    }

    QString cacheRoot() const { return cacheParent.filePath("dfs"); }
    QString packageFolder() const { return cacheRoot() + "/123456"; }

    void SetUp() override
    {
        MainWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(
            WriteFile(app.path() + "/system/CacheConfig.xml",
                      "<CacheConfig><CachePath>" + cacheRoot().toUtf8() + "</CachePath><LatestToCVer/></CacheConfig>"));
        ASSERT_TRUE(server.isListening());
        const ectdgen::WriteResult written = server.addApplication(ectdgen::SampleUsApplication());
        ASSERT_TRUE(written.ok) << written.error.toStdString();
        // Far above what the local server takes even on a busy machine, well below the slow
        // server's delays.
        SetHttpTimeouts({5000, 10000, 10000});
    }
    void TearDown() override
    {
        SetHttpTimeouts(savedTimeouts);
        QGuiApplication::setApplicationDisplayName(savedDisplayName);
        MainWindowFixture::TearDown();
    }

    // The window started with `argument` (by default the server's message address); returns once
    // the open has run and no worker is left.
    std::unique_ptr<TFrmMain> startHandoff(const QString& argument = {})
    {
        auto w = startWindow({argument.isEmpty() ? "rurev://" + server.messageUrl() : argument});
        TFrmMain* p = w.get();
        EXPECT_TRUE(SpinUntil(
            [p] {
                auto* open = p->findChild<TTimer*>(QStringLiteral("TimerOpenApp"));
                return open && !open->Enabled() && p->RunningWorkerThreadCount() == 0;
            },
            30000));
        return w;
    }
};

} // namespace testsupport
