#pragma once
// The main window opened in hand-off mode against a hand-off server and the in-process review
// server, both on 127.0.0.1: a program folder and per-user folders of their own, a language
// module, short HTTP timeouts and the message boxes collected instead of shown.

#include "EctdGenerator.h"
#include "ReviewServer.h"
#include "common/Http.h"
#include "foundation/LangModule.h"
#include "foundation/Timer.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "foundation/widgets/uOpenSubmErrorInfo.h"
#include "shell/UMain.h"
#include "shell/WindowLookup.h"
#include "support/HandoffServer.h"
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class ReviewWindowFixture : public ::testing::Test {
protected:
    QTemporaryDir app, user, home, cacheParent;
    testsupport::ScopedEnv appDir{"CORVANE_APP_DIR", app.path()};
    testsupport::ScopedEnv appData{"APPDATA", user.path()};
    testsupport::ScopedEnv homeDir{"HOME", home.path()};
    testsupport::HandoffServer server;
    reviewserver::ReviewServer review;
    std::unique_ptr<TDmLang> lang;
    TDmLang* savedLang = nullptr;
    THttpTimeouts savedTimeouts;
    QString savedDisplayName;
    QStringList boxes; // the messages shown

    void SetUp() override
    {
        ASSERT_TRUE(testsupport::MakeProgramFolder(app.path()));
        ASSERT_TRUE(testsupport::WriteFile(app.path() + "/system/CacheConfig.xml",
                                           "<CacheConfig><CachePath>" + cacheParent.filePath("dfs").toUtf8()
                                               + "</CachePath><LatestToCVer/></CacheConfig>"));
        ASSERT_TRUE(server.isListening());
        ASSERT_TRUE(server.addApplication(ectdgen::SampleUsApplication()).ok);
        ASSERT_TRUE(review.start());
        savedLang = DmLang;
        lang = std::make_unique<TDmLang>();
        DmLang = lang.get();
        savedTimeouts = GetHttpTimeouts();
        SetHttpTimeouts({500, 1500, 1500});
        savedDisplayName = QGuiApplication::applicationDisplayName();
        SetMessageDlgPresenter([this](const QString& msg, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
            boxes << msg;
            return int(mrOk);
        });
    }
    void TearDown() override
    {
        SetMessageDlgPresenter({});
        SetHttpTimeouts(savedTimeouts);
        QGuiApplication::setApplicationDisplayName(savedDisplayName);
        DmLang = savedLang;
    }

    // The window opened from the hand-off server's message, which names the review server and
    // `userName` (no review server when `withReview` is false); returns once the open and the
    // review start-up are over.
    std::unique_ptr<TFrmMain> openWindow(const QString& userName, bool withReview = true)
    {
        testsupport::HandoffMessageOptions options;
        if (withReview) options.extraCallbacks = review.handoffCallbacks("/apps/123456", userName);
        server.setMessageOptions(options);
        const QStringList args{"rurev://" + server.messageUrl()};
        auto w = std::make_unique<TFrmMain>(nullptr, &args);
        w->ShowWarningWindow = [](TFrmOpenSubmErrorInfo&) {};
        w->show();
        TFrmMain* p = w.get();
        EXPECT_TRUE(testsupport::SpinUntil(
            [p] { return !Named<TTimer>(*p, "TimerOpenApp")->Enabled() && p->RunningWorkerThreadCount() == 0; },
            10000));
        // The end message of the review start-up arms the menu pass once.
        testsupport::SpinUntil([] { return false; }, 200);
        return w;
    }
};
