// The web views as the viewer gets them: a module loaded the first time a web page is shown.
// This program does not link them in; it loads the module the build made beside the programs.
// Each case runs in a process of its own (the module is loaded once per process).

#include "common/widgets/UTalveraMessageBox.h"
#include "documents/OpenFile.h"
#include "documents/WebFrame.h"
#include "foundation/widgets/DblClickPageControl.h"
#include "foundation/widgets/uConfig.h"
#include "shell/ShellDialogs.h"
#include "shell/uSubmissionHistory.h"
#include "support/MainWindowFixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

class WebModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        page = dir.filePath(QStringLiteral("page.html"));
        QFile f(page);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><body><p>shown</p></body></html>");
        SetMessageDlgPresenter([this](const QString& msg, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
            messages << msg;
            return int(mrOk);
        });
    }
    void TearDown() override { SetMessageDlgPresenter({}); }

    QTemporaryDir dir;
    QString page;
    QStringList messages;
};

TEST_F(WebModule, ATabShowsItsWebDocumentThroughTheLoadedModule)
{
    SetWebModulePath(QStringLiteral(CORVANE_WEB_MODULE));
    QString why;
    ASSERT_NE(WebParts(&why), nullptr) << why.toStdString();
    TBRMRPageControl pages;
    TOpenIEBrowser doc(&pages);
    ASSERT_NE(doc.AFrameIEBrowser, nullptr);
    EXPECT_STREQ(doc.AFrameIEBrowser->metaObject()->className(), "TFrameWebBrowser");
    pages.resize(400, 300);
    pages.show();
    bool finished = false;
    bool loaded = false;
    QObject::connect(doc.AFrameIEBrowser, &TWebFrame::navigateComplete, [&](TWebFrame*, bool ok) {
        finished = true;
        loaded = ok;
    });
    ASSERT_TRUE(doc.OpenFile(page, QString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 60000));
    EXPECT_TRUE(loaded);
    EXPECT_EQ(QDir::cleanPath(doc.AFrameIEBrowser->LocationURL()), QDir::cleanPath(page));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(WebModule, WithoutTheModuleAWebDocumentIsNotShownAndTheUserToldWhy)
{
    const QString missing = dir.filePath(QStringLiteral("elsewhere/corvane-web.so"));
    SetWebModulePath(missing);
    TBRMRPageControl pages;
    TOpenIEBrowser doc(&pages);
    EXPECT_EQ(doc.AFrameIEBrowser, nullptr);
    EXPECT_EQ(doc.Frame(), nullptr);
    EXPECT_FALSE(doc.OpenFile(page, QString()));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(page)) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("corvane-web.so"))) << messages[0].toStdString();
    // Asked again, the reason stays; the module is not sought again.
    QString why;
    EXPECT_EQ(WebParts(&why), nullptr);
    EXPECT_TRUE(why.contains(QStringLiteral("corvane-web.so"))) << why.toStdString();
}

// Chosen in the Options dialog without the module, a web home page shows as its address in the
// start page, a link the desktop's browser opens; the window goes on.
class WebModuleWindow : public testsupport::MainWindowFixture { };

TEST_F(WebModuleWindow, WithoutTheModuleAWebHomePageShowsAsALink)
{
    QTemporaryDir elsewhere;
    SetWebModulePath(elsewhere.filePath(QStringLiteral("corvane-web.so")));
    const QString home = QStringLiteral("https://intranet.example/start.html");
    auto w = startWindow();
    TShellDialogs::SetOptionsPresenter([&](TFrmConfig& d) {
        d.UrlReachable = [](const QString&) { return true; };
        d.EdtHome->setText(home);
        d.btnOK->click();
    });
    auto* options = w->findChild<QAction*>(QStringLiteral("Options1"));
    ASSERT_NE(options, nullptr);
    options->trigger();
    TShellDialogs::SetOptionsPresenter({});

    auto* content = w->findChild<QStackedWidget*>(QStringLiteral("pnlContent"));
    auto* start = w->findChild<QTextBrowser*>(QStringLiteral("WebBrowserMain"));
    ASSERT_NE(content, nullptr);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(content->currentWidget(), start);
    EXPECT_TRUE(start->toHtml().contains(QStringLiteral("href=\"%1\"").arg(home))) << start->toHtml().toStdString();
    EXPECT_TRUE(start->openExternalLinks());
    EXPECT_EQ(w->findChild<TWebHomePage*>(), nullptr);
    QString why;
    EXPECT_EQ(WebParts(&why), nullptr);
    EXPECT_TRUE(why.contains(QStringLiteral("corvane-web.so"))) << why.toStdString();
}

} // namespace
