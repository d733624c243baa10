// Server hand-off mode of the main window against the in-process hand-off server: the package
// cache (first start, cached start, a lost zip, a new version), failed downloads, hostile
// packages and the session keep-alive.

#include "common/Http.h"
#include "foundation/LangModule.h"
#include "foundation/Timer.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/ParseModule.h"
#include "shell/HandoffSession.h"
#include "exports/ReportList.h"
#include "search/SearchController.h"
#include "search/SearchUnit.h"
#include "shell/UMain.h"
#include "shell/uDetail.h"
#include "foundation/HandshakeMsg.h"
#include "trees/VirtualTree.h"
#include "shell/WindowLookup.h"
#include "documents/uPrintList.h"
#include "foundation/widgets/WorkerWait.h"
#include "foundation/widgets/uLoading.h"
#include "support/HandoffServer.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QTest>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTimer>
#include <QDialog>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using testsupport::HandoffLayout;
using testsupport::HandoffReply;
using testsupport::HandoffServer;
using testsupport::ReadFile;
using testsupport::ScopedEnv;
using testsupport::SpinUntil;
using testsupport::WriteFile;

namespace {

void spin(int ms)
{
    SpinUntil([] { return false; }, ms);
}

int sequenceCount()
{
    return FrmMain && Services(*FrmMain).HasCatalog() && FrmMain->ShownApplication()->ApplicationInfo
        ? FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionCount()
        : 0;
}

class HandoffTest : public testsupport::HandoffWindowFixture {
protected:
    qint64 savedDownloadLimit = GetHttpDownloadLimit();

    QString userCacheConfig() const { return user.path() + "/Brinmoor/TalveraCorvaneZ533/CacheConfig.xml"; }

    void TearDown() override
    {
        SetHttpDownloadLimit(savedDownloadLimit);
        HandoffWindowFixture::TearDown();
    }

    // Starts the main window with `argument` and waits until the package step and the study
    // package thread have ended.
    std::unique_ptr<TFrmMain> start(const QString& argument)
    {
        auto w = startHandoff(argument);
        if (FrmMain) {
            EXPECT_TRUE(FrmMain->Handoff().DownloadSTFFinished);
        }
        return w;
    }
    std::unique_ptr<TFrmMain> startFromServer() { return start("rurev://" + server.messageUrl()); }
};

} // namespace

TEST_F(HandoffTest, FirstStartDownloadsLaterStartsUseTheCache)
{
    {
        auto w = startFromServer();
        EXPECT_TRUE(Services(*w).IsHandShakeProtocol());
        EXPECT_EQ(w->windowTitle(), "Talvera Corvane Glimmer by Brinmoor");
        EXPECT_FALSE(Named<QAction>(*w, "ApplicationList1")->isVisible());
        EXPECT_FALSE(Named<QAction>(*w, "ViewingHistory1")->isVisible());
        EXPECT_FALSE(Named<QAction>(*w, "Favorites1")->isVisible());
        EXPECT_EQ(sequenceCount(), 4);
        EXPECT_EQ(FrmMain->ShownApplication()->CachedDocsPath, packageFolder() + "/");
        EXPECT_EQ(FrmMain->ShownApplication()->CompiledToCRegionalFileName, packageFolder() + "/123456.regional");
        EXPECT_TRUE(QFileInfo(packageFolder() + "/0000/index.xml").isFile());
        EXPECT_TRUE(QFileInfo(packageFolder() + ".toc").isFile());
        EXPECT_TRUE(QFileInfo(packageFolder() + ".stf").isFile());
        ASSERT_EQ(server.requestsTo("get-toc").size(), 1);
        ASSERT_EQ(server.requestsTo("get-stf").size(), 1);
        EXPECT_TRUE(server.requestsTo("get-stf")[0].target.endsWith("?ectdNum=123456&STFOnly=true"));
        const QString config = QString::fromUtf8(ReadFile(userCacheConfig()));
        EXPECT_TRUE(config.contains("<latest-toc-ver>1</latest-toc-ver>")) << config.toStdString();
        EXPECT_TRUE(config.contains("<latest-stf-ver>1</latest-stf-ver>")) << config.toStdString();
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
    }

    struct Step {
        const char* name;
        std::function<void()> before;
        int tocRequests, stfRequests;
    };
    const Step steps[] = {
        {"same versions: nothing fetched", [] {}, 0, 0},
        {"table-of-contents zip deleted", [this] { QFile::remove(packageFolder() + ".toc"); }, 1, 0},
        {"study zip deleted", [this] { QFile::remove(packageFolder() + ".stf"); }, 0, 1},
        // The old study files go with the package folder, which is filled again.
        {"new study version",
         [this] {
             WriteFile(packageFolder() + "/stale-study-file.xml", "old");
             auto p = server.package();
             p.stfVersion = "2";
             server.setPackage(p);
         },
         1, 1},
        {"new table-of-contents version",
         [this] {
             WriteFile(packageFolder() + "/123456.regional", "old view");
             WriteFile(packageFolder() + "/123456.index", "old view");
             auto p = server.package();
             p.tocVersion = "2";
             server.setPackage(p);
         },
         1, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.before();
        server.clearRequests();
        auto w = startFromServer();
        EXPECT_EQ(server.requestsTo("get-toc").size(), s.tocRequests);
        EXPECT_EQ(server.requestsTo("get-stf").size(), s.stfRequests);
        EXPECT_EQ(sequenceCount(), 4);
        EXPECT_TRUE(QFileInfo(packageFolder() + ".toc").isFile());
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(packageFolder() + "/stale-study-file.xml"));
    for (const char* f : {"/123456.regional", "/123456.index"})
        EXPECT_NE(ReadFile(packageFolder() + f), QByteArray("old view")) << f;
    EXPECT_TRUE(QString::fromUtf8(ReadFile(userCacheConfig())).contains("<latest-toc-ver>2</latest-toc-ver>"));
}

TEST_F(HandoffTest, TheOpenCommandsAreHiddenInHandOffModeOnly)
{
    // The tool bar shows a button through its action.
    auto openButtonShown = [](TFrmMain& w) {
        auto* bar =
            qobject_cast<QToolBar*>(Named<QToolButton>(*Named<QToolBar>(w, "ToolBar1"), "btnOpen")->parentWidget());
        EXPECT_NE(bar, nullptr);
        for (QAction* a : bar ? bar->actions() : QList<QAction*>())
            if (bar->widgetForAction(a) == Named<QToolButton>(*Named<QToolBar>(w, "ToolBar1"), "btnOpen"))
                return a->isVisible();
        return false;
    };
    auto visibleFileItems = [](TFrmMain& w) {
        QStringList out;
        for (QAction* a : Named<QMenu>(w, "File1")->actions())
            if (a->isVisible() && !a->isSeparator()) out << a->objectName();
        return out;
    };
    {
        auto local = startWindow();
        EXPECT_TRUE(visibleFileItems(*local).contains("OpenO1"));
        EXPECT_TRUE(openButtonShown(*local));
    }
    auto w = startFromServer();
    ASSERT_TRUE(Services(*w).IsHandShakeProtocol());
    const QStringList items = visibleFileItems(*w);
    for (const char* name : {"OpenO1", "MyBriefcase1"})
        EXPECT_FALSE(items.contains(name)) << name << " in " << items.join(",").toStdString();
    // Add Sequence adds to the package once it is open.
    EXPECT_TRUE(items.contains("AddInprogressSequence1")) << items.join(",").toStdString();
    EXPECT_FALSE(openButtonShown(*w));
    EXPECT_EQ(sequenceCount(), 4);
}

// In hand-off mode the main window names the edition; the message boxes and other windows are
// titled "Talvera Corvane" alone.
TEST_F(HandoffTest, MessageBoxesKeepTheirOwnTitleInHandOffMode)
{
    auto w = startFromServer();
    ASSERT_TRUE(Services(*w).IsHandShakeProtocol());
    EXPECT_EQ(w->windowTitle(), "Talvera Corvane Glimmer by Brinmoor");
    QDialog box;
    box.setWindowTitle(TalveraCaption());
    box.show();
    ASSERT_NE(box.windowHandle(), nullptr);
    EXPECT_EQ(box.windowHandle()->title(), "Talvera Corvane");
}

TEST_F(HandoffTest, TheCacheRootFollowsTheProgramTemplate)
{
    // The shipped template puts the cache below the home folder.
    ASSERT_TRUE(WriteFile(app.path() + "/system/CacheConfig.xml",
                          ReadFile(testsupport::SourceDir() + "/system/CacheConfig.xml")));
    {
        auto w = startFromServer();
    }
    EXPECT_TRUE(QFileInfo(home.path() + "/.cache/eCTDCache/dfs/123456/0000/index.xml").isFile());

    // A new root in the template moves the cache; the recorded versions stay, so the package
    // is fetched again only because its zip is not in the new place.
    ASSERT_TRUE(
        WriteFile(app.path() + "/system/CacheConfig.xml",
                  "<CacheConfig><CachePath>" + cacheRoot().toUtf8() + "</CachePath><LatestToCVer/></CacheConfig>"));
    server.clearRequests();
    {
        auto w = startFromServer();
    }
    EXPECT_TRUE(QFileInfo(packageFolder() + "/0000/index.xml").isFile());
    EXPECT_EQ(server.requestsTo("get-toc").size(), 1);
    EXPECT_TRUE(QString::fromUtf8(ReadFile(userCacheConfig())).contains(cacheRoot()));
}

namespace {
struct FailureCase {
    const char* name;
    HandoffReply reply;
    int delayMs;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
class HandoffFailure : public HandoffTest, public ::testing::WithParamInterface<FailureCase> { };
} // namespace

TEST_P(HandoffFailure, EndsWithTheMessageAndOpensNothing)
{
    const FailureCase& c = GetParam();
    server.setReply("get-toc", c.reply, c.delayMs);
    QElapsedTimer clock;
    clock.start();
    auto w = startFromServer();
    // A safety net only: the message shows the download failed, so no answer was waited for.
    EXPECT_LT(clock.elapsed(), 20000) << "well before the slow server's 30 s";
    EXPECT_EQ(boxes, QStringList{"Downloading backbone zip file failed."});
    EXPECT_EQ(sequenceCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(packageFolder() + "/0000"));
    EXPECT_FALSE(QString::fromUtf8(ReadFile(userCacheConfig())).contains("latest-toc-ver"));
}

INSTANTIATE_TEST_SUITE_P(Table, HandoffFailure,
                         ::testing::Values(FailureCase{"empty reply", HandoffReply::EmptyBody, 0},
                                           FailureCase{"HTTP 500", HandoffReply::Http500, 0},
                                           FailureCase{"slower than the time-out", HandoffReply::Delay, 30000}));

// The package is unpacked on the download's worker; one that is no zip archive ends the step with
// the unzip message, and nothing is opened.
TEST_F(HandoffTest, APackageThatIsNoZipEndsWithTheUnzipMessage)
{
    server.setReply("get-toc", HandoffReply::NotAZip, 0);
    auto w = startFromServer();
    ASSERT_EQ(boxes.size(), 1) << boxes.join("|").toStdString();
    EXPECT_TRUE(boxes.first().startsWith("Failed to open eCTD Application or Submission."))
        << boxes.first().toStdString();
    EXPECT_TRUE(boxes.first().contains("Unzip caching ZIP file error")) << boxes.first().toStdString();
    EXPECT_EQ(sequenceCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(packageFolder() + "/0000"));
    EXPECT_FALSE(w->Handoff().IsBusy()) << "the step is over";
}

TEST_F(HandoffTest, NestedPackagesAreUnpackedAndAHostileOneStaysInTheCache)
{
    testsupport::HandoffPackage p;
    p.layout = HandoffLayout::NestedToc;
    server.setPackage(p);
    {
        auto w = startFromServer();
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
        EXPECT_EQ(sequenceCount(), 4);
        EXPECT_TRUE(QFileInfo(packageFolder() + "/0000/index.xml").isFile());
        EXPECT_FALSE(QFileInfo::exists(packageFolder() + "/123456.toc")) << "the nested package is removed";
        EXPECT_EQ(FrmMain->ShownApplication()->CompiledToCRegionalFileName, packageFolder() + "/123456.regional");
    }

    QDir(cacheRoot()).removeRecursively();
    QFile::remove(userCacheConfig());
    p.layout = HandoffLayout::Hostile;
    server.setPackage(p);
    const QStringList outsideBefore = testsupport::ListFilesRecursive(cacheParent.path());
    auto w = startFromServer();
    EXPECT_EQ(sequenceCount(), 4);
    EXPECT_FALSE(QFileInfo::exists(cacheRoot() + "/x"));
    EXPECT_FALSE(QFileInfo::exists("/abs"));
    for (const QString& f : testsupport::ListFilesRecursive(cacheParent.path()))
        EXPECT_TRUE(f.startsWith("dfs/123456")) << f.toStdString();
    EXPECT_TRUE(outsideBefore.isEmpty());
}

namespace {
// The longest time between two ticks of a 10 ms timer while `wait` runs the event loop.
qint64 LongestGap(const std::function<void()>& wait)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    ticker.start();
    wait();
    ticker.stop();
    return std::max(longest, clock.elapsed() - last);
}

struct LimitCase {
    const char* name;
    HandoffReply reply;
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }
class HandoffDownloadLimit : public HandoffTest, public ::testing::WithParamInterface<LimitCase> { };
} // namespace

// A table-of-contents package past the download limit of the program's settings is refused:
// the download-failure message, nothing opened, nothing of the package left in the cache.
TEST_P(HandoffDownloadLimit, APackagePastTheLimitIsRefusedAndLeavesNothing)
{
    ASSERT_TRUE(WriteFile(app.path() + "/system/UserSettings.xml",
                          "<UserSettings><DOWNLOAD_MAX_MB>1</DOWNLOAD_MAX_MB></UserSettings>"));
    SetHttpTimeouts({500, 20000, 5000});
    server.setReply("get-toc", GetParam().reply);
    testsupport::LogCapture log;
    QElapsedTimer clock;
    clock.start();
    auto w = startFromServer();
    EXPECT_LT(clock.elapsed(), 15000) << "the transfer ended at the limit, not at the 20 s time-out";
    EXPECT_EQ(GetHttpDownloadLimit(), 1024 * 1024) << "the limit comes from the settings";
    EXPECT_EQ(boxes, QStringList{"Downloading backbone zip file failed."});
    EXPECT_EQ(sequenceCount(), 0);
    for (const QString& f : testsupport::ListFilesRecursive(cacheRoot()))
        EXPECT_FALSE(f.startsWith("123456.toc")) << f.toStdString();
    EXPECT_LT(server.bytesSent(), qint64(64) * 1024 * 1024) << "the transfer ended at the limit";
    EXPECT_TRUE(log.lines().join("\n").contains("The reply is larger than 1048576 bytes"));
    EXPECT_FALSE(QString::fromUtf8(ReadFile(userCacheConfig())).contains("latest-toc-ver"));
}

INSTANTIATE_TEST_SUITE_P(Table, HandoffDownloadLimit,
                         ::testing::Values(LimitCase{"a body that never ends", HandoffReply::Endless},
                                           LimitCase{"a body announced as 1 GiB", HandoffReply::Large}));

// The download runs beside the window: the window keeps being served, shows the download in its
// progress window, and Cancel there ends it without waiting for the server; nothing is opened or
// left behind. (How long the window goes unserved meanwhile is measured by bench_cancel_open.)
TEST_F(HandoffTest, TheDownloadShowsItsProgressAndCancelEndsItPromptly)
{
    SetHttpTimeouts({500, 30000, 30000});
    server.setReply("get-toc", HandoffReply::Delay, 20000);
    auto w = startWindow({"rurev://" + server.messageUrl()});
    TFrmMain* p = w.get();
    QProgressDialog* progress = nullptr;
    ASSERT_TRUE(SpinUntil(
        [&] {
            progress = p->findChild<QProgressDialog*>("frmDownloadProgress");
            return progress && progress->isVisible();
        },
        5000));
    EXPECT_EQ(p->RunningWorkerThreadCount() > 0, true);
    EXPECT_TRUE(progress->labelText().startsWith(LangText("str.downloading.toc")))
        << progress->labelText().toStdString();
    // Served while the server is silent: waiting for its answer would hold the window 20 s.
    const qint64 gap = LongestGap([] { spin(1000); });
    EXPECT_LT(gap, 5000) << "the window is served while the server is silent";

    auto* cancel = progress->findChild<QPushButton*>("btnCancel");
    ASSERT_NE(cancel, nullptr);
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(SpinUntil([p] { return p->RunningWorkerThreadCount() == 0; }, 15000));
    EXPECT_LT(clock.elapsed(), 10000) << "well before the server's 20 s";
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
    EXPECT_EQ(sequenceCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(packageFolder() + ".toc"));
    for (const QString& f : testsupport::ListFilesRecursive(cacheRoot()))
        EXPECT_FALSE(f.startsWith("123456.toc")) << f.toStdString();
}

// A keep-alive request the server answers slowly runs beside the window: events keep being
// served while it waits, and closing the window does not wait for the server.
TEST_F(HandoffTest, ASlowKeepAliveDoesNotHoldTheWindow)
{
    SetHttpTimeouts({500, 30000, 30000});
    testsupport::HandoffMessageOptions options;
    options.keepAliveTimeout = "1";
    server.setMessageOptions(options);
    server.setReply("keep-alive", HandoffReply::Delay, 30000);
    auto w = startFromServer();
    ASSERT_TRUE(Services(*w).IsHandShakeProtocol());
    EXPECT_EQ(sequenceCount(), 4);
    // Until the first keep-alive is under way (a second after the open on an idle machine; on a
    // busy one it may have gone while the open ended), and a second more while the server holds
    // it: the next waits for its answer.
    const qint64 gap = LongestGap([&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !server.requestsTo("keep-alive").isEmpty(); }, 20000));
        spin(1000);
    });
    EXPECT_GE(server.requestsTo("keep-alive").size(), 1);
    EXPECT_LE(server.requestsTo("keep-alive").size(), 2) << "one request at a time, the next a second after it";
    EXPECT_LT(gap, 5000) << "well below the server's 30 s";
    // A request is under way now or soon; the close does not wait for its answer.
    spin(1200);
    QElapsedTimer clock;
    clock.start();
    w.reset();
    EXPECT_LT(clock.elapsed(), 15000) << "well below the server's 30 s";
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(HandoffTest, KeepAliveSendsTheSessionCookieAtTheTimeout)
{
    testsupport::HandoffMessageOptions options;
    options.keepAliveTimeout = "1";
    server.setMessageOptions(options);
    // The message from a file this time.
    const QString file = home.filePath("message.rurev");
    ASSERT_TRUE(WriteFile(file, server.handoffMessage()));
    auto w = start(file);
    ASSERT_TRUE(Services(*w).IsHandShakeProtocol());
    EXPECT_EQ(Named<TTimer>(*w, "TimerKeepAlive")->Interval(), 1000);
    server.clearRequests();
    QElapsedTimer clock;
    clock.start();
    // Waited for, not timed: a busy machine only makes the beats later.
    SpinUntil([this] { return server.requestsTo("keep-alive").size() >= 2; }, 30000);
    const auto beats = server.requestsTo("keep-alive");
    ASSERT_GE(beats.size(), 2);
    // The second a second after the first has ended: never sooner than the interval.
    EXPECT_GE(clock.elapsed(), 900);
    for (const auto& r : beats) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.header("Cookie"), "JSESSIONID=A1B2C3D4E5;");
        EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");
    }
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(HandoffTest, KeepAliveIntervalFromTheMessage)
{
    struct Case {
        const char* timeout;
        bool callback;
        int interval;
        bool enabled;
    };
    const Case cases[] = {{"2", true, 2000, true}, {"soon", true, 300000, true}, {"1", false, 300000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeout);
        testsupport::HandoffMessageOptions options;
        options.keepAliveTimeout = c.timeout;
        options.keepAliveCallback = c.callback;
        server.setMessageOptions(options);
        auto w = startFromServer();
        EXPECT_EQ(Named<TTimer>(*w, "TimerKeepAlive")->Interval(), c.interval);
        EXPECT_EQ(Named<TTimer>(*w, "TimerKeepAlive")->Enabled(), c.enabled);
    }
}

TEST_F(HandoffTest, KeepAliveFailuresAreLoggedNotShown)
{
    testsupport::HandoffMessageOptions options;
    options.keepAliveTimeout = "1";
    server.setMessageOptions(options);
    auto w = startFromServer();
    server.setReply("keep-alive", HandoffReply::Http500);
    server.clearRequests();
    // Waited for, not timed: on a busy machine a beat and its failure take their time.
    SpinUntil([this] { return server.requestsTo("keep-alive").size() >= 2; }, 30000);
    EXPECT_GE(server.requestsTo("keep-alive").size(), 2) << "the next tick tries again";
    // Between a beat's start and its end the timer rests; after a failure it is armed again.
    auto* timer = Named<TTimer>(*w, "TimerKeepAlive");
    SpinUntil([timer] { return timer->Enabled(); }, 30000);
    EXPECT_TRUE(timer->Enabled());
    EXPECT_TRUE(boxes.isEmpty());
}

// The Properties of a leaf in hand-off mode: the application path is the server's document
// address (without its last three characters, the placeholder of the path); a document not yet
// fetched shows no size rather than "not found", and no checksum state.
TEST_F(HandoffTest, LeafPropertiesNameTheServerDocumentAddress)
{
    auto w = startFromServer();
    ASSERT_TRUE(Services(*w).IsHandShakeProtocol());
    const THandshakeMsg* message = w->Handoff().Message();
    ASSERT_NE(message, nullptr);
    ASSERT_TRUE(message->FnGetDocument);
    const QString address = message->FnGetDocument->CallbackFnURL;
    ASSERT_GT(address.size(), 3);

    auto* toc = Named<TVirtualStringTree>(*w, "VSTeCTDTOC");
    TVirtualNode* leaf = nullptr;
    for (int round = 0; round < 12 && !leaf; ++round) {
        QList<TVirtualNode*> collapsed;
        toc->Walk(nullptr, [&](TVirtualNode* n) {
            if (!leaf && n->Data.NodeType == ntLeaf && n->Data.LeafInfo && n->Data.LeafInfo->operation == "new"
                && !QFileInfo::exists(n->Data.LeafInfo->url))
                leaf = n;
            if (n->ChildCount() > 0 && !toc->IsExpanded(n)) collapsed << n;
        });
        for (TVirtualNode* n : collapsed) toc->SetExpanded(n, true);
    }
    ASSERT_NE(leaf, nullptr);
    toc->SetFocusedNode(leaf);
    QString root, size, checksum;
    int shown = 0;
    SetPropertiesPresenter([&](QDialog& d) {
        ++shown;
        root = d.findChild<QPlainTextEdit*>("MMRootPath")->toPlainText();
        size = d.findChild<QLineEdit*>("EdtFileSize")->text();
        checksum = d.findChild<QLineEdit*>("EdtVerifyResult")->text();
    });
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    auto* properties = w->findChild<QAction*>("Properties1");
    ASSERT_NE(properties, nullptr);
    properties->trigger();
    SetPropertiesPresenter({});
    ASSERT_EQ(shown, 1);
    EXPECT_EQ(root, address.chopped(3));
    EXPECT_EQ(size, "");
    EXPECT_EQ(checksum, "");
}

// The full-text search of hand-off mode: the dialog offers it when the message has the callback;
// the search posts the text to the server's address and lists the documents the server names
// beside those found by their titles.
TEST_F(HandoffTest, TheFullTextSearchAsksTheServerAndListsTheDocumentsItNames)
{
    testsupport::HandoffMessageOptions options;
    options.fullTextCallback = true;
    server.setMessageOptions(options);
    auto w = startFromServer();
    ASSERT_EQ(sequenceCount(), 4);
    ASSERT_TRUE(Services(*FrmMain).Catalog().SupportsFullTextSearch);
    // The server names the limits document by the path the model holds for it.
    QString limits;
    for (TSubmissionInfo* s : FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionList())
        for (TItemNodeInfo* r : s->ItemNodeInfoList)
            if (r && r->NodeType == ntLeaf && r->LeafInfo && r->LeafInfo->ID == "m3-s-limits")
                limits = r->LeafInfo->RelativePath();
    ASSERT_FALSE(limits.isEmpty());
    server.setFullTextAnswer({QString(limits).replace('\\', '/')});

    TSearchController* search = w->Search();
    bool ended = false;
    QObject::connect(search, &TSearchController::searchEnded, [&](bool) { ended = true; });
    Named<QAction>(*w, "SearchTOC1")->trigger();
    TfrmSearch* dialog = search->Dialog();
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->cbSearchInPDF->isVisible());
    dialog->cbSearchInPDF->setChecked(true);
    dialog->edtSearch->setText("cover letter");
    dialog->btnSearch->click();
    ASSERT_TRUE(SpinUntil([&] { return ended; }, 20000));

    const QList<testsupport::HandoffRequest> requests = server.requestsTo("getfulltextsearch");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.front().method, "POST");
    EXPECT_TRUE(requests.front().target.endsWith("?ectdNum=123456&searchstring=cover+letter"))
        << requests.front().target.toStdString();
    QStringList titles;
    for (const TReportRow& row : search->lvSearchResult->List().Rows) titles << row.Value(3);
    titles.sort();
    EXPECT_EQ(titles,
              (QStringList{"Cover letter", "Cover letter", "Cover letter", "Cover letter",
                           "Drug substance tests and limits"}));
}

// A PDF of a server that does not answer, opened from the table of contents with Enter: the window
// is served meanwhile (a posted call runs while the command waits), a click elsewhere starts
// nothing, the loading window shows with Cancel, and Cancel ends the wait with neither a tab nor a
// warning. The server answering again, the same road opens the document.
TEST_F(HandoffTest, ADocumentOfASilentServerLeavesTheWindowServedAndCancelEndsTheWait)
{
    auto w = startFromServer();
    ASSERT_EQ(sequenceCount(), 4);
    SetHttpTimeouts({500, 120000, 120000});
    server.setReply("get-document", HandoffReply::Delay, 60000);
    TVirtualStringTree* toc = Named<TVirtualStringTree>(*w, "VSTeCTDTOC");
    TVirtualNode* leafNode = nullptr;
    for (TVirtualNode* n = toc->GetFirst(); n && !leafNode; n = TVirtualStringTree::GetNext(n))
        if (n->Data.NodeType == ntLeaf && n->Data.LeafInfo && n->Data.LeafInfo->url.endsWith(".pdf")
            && n->Data.LeafInfo->operation == "new")
            leafNode = n;
    ASSERT_NE(leafNode, nullptr);
    for (TVirtualNode* p = leafNode->Parent; p; p = p->Parent) toc->SetExpanded(p, true);
    toc->setFocus();
    toc->SetFocusedNode(leafNode);

    bool servedWhileWaiting = false;
    QTimer::singleShot(0, w.get(), [&] {
        servedWhileWaiting = TWorkerWait::IsWaiting();
        // The print job's tool button: nothing may start inside the wait.
        QTest::mouseClick(Named<QToolButton>(*w, "tbnPrintJob"), Qt::LeftButton);
    });
    int printJobShown = 0;
    TFrmPrintList::SetPresenter([&printJobShown](TFrmPrintList&) { ++printJobShown; });
    TFrmLoading* loading = Services(*w).LoadingWindow();
    ASSERT_NE(loading, nullptr);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!loading->isVisible() || !loading->IsCancelShown()) return;
        watch.stop();
        loading->btnCancel->click();
    });
    watch.start(10);
    QTest::keyClick(toc, Qt::Key_Return);
    watch.stop();
    TFrmPrintList::SetPresenter({});
    EXPECT_TRUE(servedWhileWaiting);
    EXPECT_EQ(printJobShown, 0);
    EXPECT_FALSE(loading->isVisible());
    EXPECT_EQ(Tabs(*w)->count(), 0);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
    EXPECT_EQ(server.requestsTo("get-document").size(), 1);

    server.setReply("get-document", HandoffReply::Normal);
    QTest::keyClick(toc, Qt::Key_Return);
    ASSERT_TRUE(SpinUntil([&] { return Tabs(*w)->count() == 1; }, 30000));
    EXPECT_EQ(Tabs(*w)->tabText(0), leafNode->Data.LeafInfo->title);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
}
