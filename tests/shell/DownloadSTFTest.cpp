// The study-tagging-file package download of hand-off mode: it writes inside the cache root
// only, raises its finished flag in every case, and a close during the download ends it soon.

#include "common/Http.h"
#include "foundation/LangModule.h"
#include "foundation/Timer.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/ParseModule.h"
#include "shell/DownloadSTF.h"
#include "shell/HandoffSession.h"
#include "shell/UMain.h"
#include "shell/WindowLookup.h"
#include "shell/uDetail.h"
#include "support/HandoffServer.h"
#include "support/TestSupport.h"
#include "foundation/Zip.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using testsupport::HandoffLayout;
using testsupport::HandoffReply;
using testsupport::HandoffServer;
using testsupport::ScopedEnv;
using testsupport::SpinUntil;
using testsupport::WriteFile;

namespace {

// Starts `download` and serves its results until it has ended; false when it is still running
// after `ms`.
bool runToEnd(TDownloadSTF& download, int ms)
{
    // A refused start gives false at once, so a caller sees the same result as for a download that
    // overran its time.
    if (!download.Start()) return false;
    return SpinUntil([&download] { return !download.IsRunning(); }, ms);
}

// Every file below `dir`, relative to it, sorted.
QStringList filesBelow(const QString& dir)
{
    QStringList out;
    // Hidden and system files are listed too, so a partial copy under a dot name would still show
    // up. Folders themselves are not listed, so an empty one has to be checked for separately.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(dir).relativeFilePath(it.next());
    // The iterator promises no order, and the callers compare whole lists.
    out.sort();
    return out;
}

// Each test gets its own server and a temporary folder with the cache root one level down, so a
// write that climbs out of the root lands where the test can see it. The time-outs and presenters
// are process-wide, so what SetUp changes TearDown has to put back.
class DownloadSTFTest : public ::testing::Test {
protected:
    testsupport::LogCapture log;
    QTemporaryDir outer;
    HandoffServer server;
    THttpTimeouts savedTimeouts;
    // Filled by the reporter set in SetUp. It counts over the whole test, not per download.
    QStringList unzipErrors;
    // What the Finished signal of the latest run() carried; false as well when no signal came.
    bool lastUnpacked = false;

    QString root() const { return outer.filePath("dfs"); }

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        ASSERT_TRUE(server.addApplication(ectdgen::SampleUsApplication()).ok);
        ASSERT_TRUE(QDir().mkpath(root()));
        // Must be read before the next line replaces the values, or TearDown would restore the
        // test's own.
        savedTimeouts = GetHttpTimeouts();
        SetHttpTimeouts({1000, 20000, 5000});
        // The lambda holds this fixture, so TearDown must remove it before the fixture goes.
        SetUnzipErrorReporter([this](const QString& m) { unzipErrors << m; });
    }
    void TearDown() override
    {
        // Only the window test sets this presenter. Clearing it here also covers a test that a
        // failed ASSERT ends early.
        SetWarningWindowPresenter({});
        SetUnzipErrorReporter({});
        SetHttpTimeouts(savedTimeouts);
    }

    // Runs one download to its end; the finished flag it raised.
    bool run(const QString& zip, const QString& folder)
    {
        // Declared before the download, which keeps a pointer to it, so that it is destroyed after
        // it.
        std::atomic<bool> finished{false};
        TDownloadSTF download(root(), &finished);
        download.ZipURL = server.callbackUrl("get-stf");
        download.ZipFileName = zip;
        download.UnzipedFolder = folder;
        QList<bool> ends;
        QObject::connect(&download, &TDownloadSTF::Finished, [&ends](bool unpacked) { ends << unpacked; });
        EXPECT_TRUE(runToEnd(download, 15000));
        // Holds for refused and failed downloads too, because those cases also go through run().
        EXPECT_EQ(ends.size(), 1) << "one end, delivered on the main thread";
        lastUnpacked = !ends.isEmpty() && ends.first();
        return finished;
    }
};

} // namespace

TEST_F(DownloadSTFTest, ThePackageIsUnpackedIntoItsFolderInsideTheCacheRoot)
{
    const QStringList entries = HandoffServer::zipEntryNames(server.stfPackage());
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_TRUE(run(root() + "/123456.stf", root() + "/123456"));
    EXPECT_TRUE(lastUnpacked);
    ASSERT_EQ(server.requestsTo("get-stf").size(), 1);
    EXPECT_TRUE(server.requestsTo("get-stf")[0].target.endsWith("&STFOnly=true"));
    // The package file stays beside its folder after unpacking. An entry "a/b.xml" is expected as
    // "123456/a/b.xml", and entries ending in "/" are left out because filesBelow lists files
    // only.
    QStringList expected{"123456.stf"};
    for (const QString& e : entries)
        if (!e.endsWith('/')) expected << "123456/" + e;
    expected.sort();
    EXPECT_EQ(filesBelow(root()), expected);
    // The same files seen from one level up: anything written beside the root would be an extra
    // line here. The common prefix keeps the order, so no second sort is needed.
    EXPECT_EQ(filesBelow(outer.path()), [&] {
        QStringList l;
        for (const QString& e : expected) l << "dfs/" + e;
        return l;
    }());
    const QString lines = log.lines().join("\n");
    EXPECT_TRUE(lines.contains("Downloading STF zip cost seconds: "));
    EXPECT_TRUE(lines.contains("] exists and preparing to be unzipped."));
    EXPECT_TRUE(lines.contains("Finished unzipped zip file in thread TDownloadSTF."));
    EXPECT_TRUE(unzipErrors.isEmpty());
}

TEST_F(DownloadSTFTest, NothingIsWrittenOutsideTheCacheRoot)
{
    struct Case {
        const char* name;
        QString zip, folder;
        // A bad package path is refused before anything is requested, hence 0. With only the
        // folder bad, the package is still fetched, hence 1, but not unpacked.
        int requests;
    };
    // The climbing paths begin with the text of the root, yet "dfs/../evil.stf" resolves to a
    // place beside it, so comparing the unresolved text would not catch them.
    const Case cases[] = {
        {"package file climbs out", root() + "/../evil.stf", root() + "/123456", 0},
        {"package file elsewhere", outer.filePath("elsewhere/123456.stf"), root() + "/123456", 0},
        {"package file is the root itself", root(), root() + "/123456", 0},
        {"folder climbs out", root() + "/123456.stf", root() + "/../unpacked", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        // Starts each case from an empty root, so nothing left by the case before can affect it.
        QDir(root()).removeRecursively();
        QDir().mkpath(root());
        EXPECT_TRUE(run(c.zip, c.folder));
        EXPECT_FALSE(lastUnpacked);
        EXPECT_EQ(server.requestsTo("get-stf").size(), c.requests);
        // The look-ahead keeps only paths that do not start with "dfs/": "evil.stf" stays,
        // "dfs/123456.stf" is dropped.
        QStringList outside = filesBelow(outer.path()).filter(QRegularExpression("^(?!dfs/)"));
        EXPECT_TRUE(outside.isEmpty()) << outside.join(",").toStdString();
        // An empty folder would not appear in the file list above.
        EXPECT_FALSE(QFileInfo::exists(outer.filePath("unpacked")));
        EXPECT_FALSE(log.lines().join("\n").contains("Finished unzipped zip file in thread TDownloadSTF."));
    }
}

TEST_F(DownloadSTFTest, AHostilePackageKeepsItsEscapingEntriesOut)
{
    // The hostile table-of-contents package of the server stands in for a study package that
    // holds "../x" and "/abs".
    auto p = server.package();
    p.layout = HandoffLayout::Hostile;
    server.setPackage(p);
    const QStringList entries = HandoffServer::zipEntryNames(server.tocPackage());
    // Without these two entries the checks below would pass and prove nothing.
    ASSERT_TRUE(entries.contains("../x"));
    ASSERT_TRUE(entries.contains("/abs"));
    std::atomic<bool> finished{false};
    {
        TDownloadSTF download(root(), &finished);
        download.ZipURL = server.callbackUrl("get-toc");
        download.ZipFileName = root() + "/123456/p.stf";
        // The folder lies two levels below the root, so "../x" would land in "123456/x", still
        // inside the root. The test thus shows that entries are held to the unpack folder, not
        // just to the root.
        download.UnzipedFolder = root() + "/123456/p";
        ASSERT_TRUE(runToEnd(download, 15000));
    }
    EXPECT_TRUE(finished);
    EXPECT_FALSE(QFileInfo::exists(root() + "/123456/x"));
    EXPECT_FALSE(QFileInfo::exists(root() + "/123456/p/abs"));
    // The sound entries of the same package are still unpacked.
    EXPECT_TRUE(QFileInfo(root() + "/123456/p/0000/index.xml").isFile());
    // Two escaping entries give one report, not one each.
    EXPECT_EQ(unzipErrors.size(), 1);
    // The prefix "dfs/123456/p" allows both the folder "p" and the package file "p.stf".
    const QStringList outside = filesBelow(outer.path()).filter(QRegularExpression("^(?!dfs/123456/p)"));
    EXPECT_TRUE(outside.isEmpty()) << outside.join(",").toStdString();
}

TEST_F(DownloadSTFTest, FailuresStillRaiseTheFlag)
{
    struct Case {
        const char* name;
        HandoffReply reply;
        const char* logged;
    };
    const Case cases[] = {
        {"empty body", HandoffReply::EmptyBody, "Downloading STF zip cost seconds: "},
        {"HTTP 500", HandoffReply::Http500, "TDownloadSTF-URLDownloadToFile() error msg:  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply("get-stf", c.reply);
        EXPECT_TRUE(run(root() + "/123456.stf", root() + "/123456"));
        EXPECT_FALSE(lastUnpacked);
        // An empty reply must not leave a package file of zero bytes either.
        EXPECT_FALSE(QFileInfo::exists(root() + "/123456.stf"));
        EXPECT_FALSE(QFileInfo::exists(root() + "/123456"));
        const QString lines = log.lines().join("\n");
        EXPECT_TRUE(lines.contains(c.logged)) << lines.toStdString();
        EXPECT_FALSE(lines.contains("exists and preparing to be unzipped"));
    }

    // A package that cannot be unpacked: logged and reported, the flag still raised.
    server.setReply("get-stf", HandoffReply::Normal);
    std::atomic<bool> finished{false};
    {
        TDownloadSTF download(root(), &finished);
        // This reply downloads without error but is no package, so the failure comes at the
        // unpacking step.
        download.ZipURL = server.messageUrl();
        download.ZipFileName = root() + "/broken.stf";
        download.UnzipedFolder = root() + "/broken";
        ASSERT_TRUE(runToEnd(download, 15000));
    }
    EXPECT_TRUE(finished);
    // The count also covers the loop above, so the two failed downloads reported no unzip error.
    EXPECT_EQ(unzipErrors.size(), 1);
}

TEST_F(DownloadSTFTest, AStopDuringTheDownloadEndsItSoonWithoutAPackage)
{
    server.setReply("get-stf", HandoffReply::Delay, 30000);
    std::atomic<bool> finished{false};
    TDownloadSTF download(root(), &finished);
    download.ZipURL = server.callbackUrl("get-stf");
    download.ZipFileName = root() + "/123456.stf";
    download.UnzipedFolder = root() + "/123456";
    ASSERT_TRUE(download.Start());
    // Waits until the server has the request, so the stop meets a transfer under way and not one
    // yet to begin.
    ASSERT_TRUE(SpinUntil([this] { return server.requestsTo("get-stf").size() == 1; }, 20000));
    EXPECT_FALSE(download.Start()) << "one download at a time";
    QElapsedTimer clock;
    clock.start();
    download.RequestStop();
    // Waits longer than the limit checked next, so an end after 12 s fails on the time and the
    // later checks still run.
    ASSERT_TRUE(SpinUntil([&download] { return !download.IsRunning(); }, 15000));
    EXPECT_LT(clock.elapsed(), 10000) << "well before the 20 s time-out and the server's 30 s";
    EXPECT_TRUE(finished);
    EXPECT_FALSE(QFileInfo::exists(root() + "/123456.stf"));
    EXPECT_FALSE(QFileInfo::exists(root() + "/123456"));
}

TEST_F(DownloadSTFTest, ClosingTheWindowDuringTheDownloadWaitsForItAndLeavesNoPackage)
{
    QTemporaryDir app, user, home;
    ScopedEnv appDir{"CORVANE_APP_DIR", app.path()};
    ScopedEnv appData{"APPDATA", user.path()};
    ScopedEnv homeDir{"HOME", home.path()};
    ASSERT_TRUE(testsupport::MakeProgramFolder(app.path()));
    // Points the window's cache at the fixture's root, so its files land where the checks look.
    ASSERT_TRUE(WriteFile(app.path() + "/system/CacheConfig.xml",
                          "<CacheConfig><CachePath>" + root().toUtf8() + "</CachePath><LatestToCVer/></CacheConfig>"));
    // The global is lent a local object and must get its old value back before that object is
    // destroyed.
    TDmLang* savedLang = DmLang;
    auto lang = std::make_unique<TDmLang>();
    DmLang = lang.get();
    const QString savedName = QGuiApplication::applicationDisplayName();
    QStringList boxes;
    // Answers every message box with OK, so none can block the test, and keeps the text for the
    // check at the end.
    SetMessageDlgPresenter([&](const QString& m, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
        boxes << m;
        return int(mrOk);
    });
    server.setReply("get-stf", HandoffReply::Delay, 15000);
    {
        const QStringList args{"rurev://" + server.messageUrl()};
        SetWarningWindowPresenter([](TFrmOpenSubmErrorInfo&) {});
        auto w = std::make_unique<TFrmMain>(nullptr, &args);
        w->show();
        TFrmMain* p = w.get();
        // The table of contents comes at once (on the session's worker); the study package does not.
        ASSERT_TRUE(
            SpinUntil([p] { return !Named<TTimer>(*p, "TimerOpenApp")->Enabled() && !p->Handoff().IsBusy(); }, 10000));
        // The session is idle by now, so the one worker left is the study download.
        EXPECT_EQ(p->RunningWorkerThreadCount(), 1);
        EXPECT_FALSE(p->Handoff().DownloadSTFFinished);
        EXPECT_EQ(server.requestsTo("get-stf").size(), 1) << "the study package is being fetched";
        QElapsedTimer clock;
        clock.start();
        w->close();
        // Destroying the window is part of the measured time, and the checks after this block need
        // it gone.
        w.reset();
        // Half of the server's delay, so a close that waited for the reply would fail.
        EXPECT_LT(clock.elapsed(), 7500) << "well before the server's 15 s";
    }
    EXPECT_FALSE(QFileInfo::exists(root() + "/123456.stf"));
    EXPECT_FALSE(log.lines().join("\n").contains("exists and preparing to be unzipped"));
    const QStringList outside = filesBelow(outer.path()).filter(QRegularExpression("^(?!dfs/)"));
    EXPECT_TRUE(outside.isEmpty()) << outside.join(",").toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
    // The presenter refers to the local list of boxes and must go before the test returns.
    SetMessageDlgPresenter({});
    QGuiApplication::setApplicationDisplayName(savedName);
    DmLang = savedLang;
}

// A study package past the download limit, announced or endless, is refused: no package file and
// no partial copy is left, nothing is unpacked, and the finished flag still goes up.
TEST_F(DownloadSTFTest, APackagePastTheDownloadLimitLeavesNothing)
{
    // TearDown does not restore this limit. The loop uses EXPECT, not ASSERT, so a failed check
    // still reaches the line that does.
    const qint64 savedLimit = GetHttpDownloadLimit();
    // 256 * 1024 is 262144, the number looked for in the log at the end.
    SetHttpDownloadLimit(256 * 1024);
    for (const HandoffReply reply : {HandoffReply::Endless, HandoffReply::Large}) {
        server.setReply("get-stf", reply);
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(run(root() + "/123456.stf", root() + "/123456"));
        EXPECT_FALSE(lastUnpacked);
        EXPECT_LT(clock.elapsed(), 5000);
        // Looks at the whole outer folder, so a partial copy is found under any name.
        EXPECT_TRUE(filesBelow(outer.path()).isEmpty()) << filesBelow(outer.path()).join(' ').toStdString();
    }
    SetHttpDownloadLimit(savedLimit);
    // 64 MiB is 256 times the limit, which leaves ample room for data already sent when the client
    // breaks off.
    EXPECT_LT(server.bytesSent(), qint64(64) * 1024 * 1024) << "the transfer ended at the limit";
    EXPECT_TRUE(log.lines().join("\n").contains("The reply is larger than 262144 bytes"));
}
