// The open of a large application cancelled in the main window as the user does it (the loading
// window's Cancel), at several moments: while the sequences are read, as soon as the new table of
// contents stands, once the current view's top sections show, and once half of them have their
// rows. For each moment, the time from the click to the window being idle (the open returned, no
// folder open, the loading window gone and what the cancel left queued served) and the longest
// time the window went unserved meanwhile. Then the roads of hand-off mode that wait for a server
// (a hand-off server in this process on 127.0.0.1 that does not answer): the longest unserved gap
// while the table-of-contents package is awaited and the time from its progress window's Cancel
// to an idle window; the longest gap while a keep-alive request waits, and the time the window
// takes to close meanwhile. One figure per line, each the median of the runs with their range;
// the target: at most 100 ms on a quiet machine.
//
//   bench_cancel_open                      generate 300 sequences / 60,000 leaves, then measure
//   bench_cancel_open --sequences 1000     1,000 sequences / 60,000 leaves
//   bench_cancel_open --runs 5 ...         each moment five times (default three)
//   bench_cancel_open FOLDER               an application folder (generated there first when it
//                                          does not exist)

#include "EctdGenerator.h"
#include "common/Http.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "foundation/LangModule.h"
#include "foundation/Timer.h"
#include "foundation/widgets/CorvaneApplication.h"
#include "foundation/widgets/uLoading.h"
#include "foundation/widgets/uOpenSubmErrorInfo.h"
#include "foundation/Xml.h"
#include "parsing/ParseModule.h"
#include "shell/UMain.h"
#include "trees/VirtualTree.h"

#include "BenchSupport.h"
#include "handoff-server/HandoffServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

enum class Moment { Reading, TreeStands, TopSections, HalfTheRows };

struct MomentRoad {
    Moment moment;
    const char* name;
};

const MomentRoad kMoments[] = {
    {Moment::Reading, "cancel while reading"},
    {Moment::TreeStands, "cancel as the tree stands"},
    {Moment::TopSections, "cancel once top sections show"},
    {Moment::HalfTheRows, "cancel at half the rows"},
};

// The current view's node of the table of contents; null before it stands.
TVirtualNode* currentViewNode(const TVirtualStringTree* toc)
{
    TVirtualNode* app = toc->GetFirst();
    if (!app) return nullptr;
    for (const auto& c : app->Children)
        if (c->Data.NodeType == ntCurrent) return c.get();
    return nullptr;
}

// How many of the current view's top sections have their rows.
int sectionsWithRows(const TVirtualNode* current, int* sections)
{
    int withRows = 0;
    *sections = 0;
    for (const auto& c : current->Children) {
        if (c->Data.NodeType != ntSection) continue;
        ++*sections;
        if (c->ChildCount() > 0) ++withRows;
    }
    return withRows;
}

struct CancelRun {
    bool came = false; // the moment came while the open ran
    // What the window shows afterwards is what it should: the application shown before when the
    // read was cancelled, no folder when the table of contents was being built.
    bool showsWhatItShould = false;
    qint64 toIdleMs = 0;
    qint64 longestGapMs = 0;
};

// One open of `folder`, cancelled at `moment` with the loading window's Cancel.
CancelRun cancelledOpen(TFrmMain& window, const QString& folder, Moment moment)
{
    TFrmLoading* loading = static_cast<TMainWindowServices&>(window).LoadingWindow();
    auto* toc = window.findChild<TVirtualStringTree*>(QStringLiteral("VSTeCTDTOC"));
    const std::shared_ptr<TOpenedApplication> before = window.ShownDocument();
    CancelRun run;
    QElapsedTimer sinceClick, gap;
    bool clicked = false;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (clicked) {
            run.longestGapMs = std::max(run.longestGapMs, gap.restart());
            return;
        }
        if (!loading->isVisible() || !loading->btnCancel->isVisible() || !loading->btnCancel->isEnabled()) return;
        bool due = false;
        if (moment == Moment::Reading) {
            due = loading->Progress->isVisible() && loading->Progress->maximum() > 0
                && loading->Progress->value() >= loading->Progress->maximum() / 2
                && loading->Progress->value() < loading->Progress->maximum();
        } else if (window.ShownDocument() != before && toc->GetFirst()) {
            const TVirtualNode* current = currentViewNode(toc);
            int sections = 0;
            const int withRows = current ? sectionsWithRows(current, &sections) : 0;
            switch (moment) {
            case Moment::TreeStands:
                due = true;
                break;
            case Moment::TopSections:
                due = sections > 0;
                break;
            case Moment::HalfTheRows:
                due = sections > 0 && withRows * 2 >= sections && withRows < sections;
                break;
            case Moment::Reading:
                break;
            }
        }
        if (!due) return;
        clicked = true;
        run.came = true;
        sinceClick.start();
        gap.start();
        loading->btnCancel->click();
    });
    poll.start();
    window.OpenApplicationOrSequence(folder);
    if (clicked) {
        // Idle: what was queued before this point has been served.
        bool served = false;
        QTimer::singleShot(0, [&served] { served = true; });
        while (!served) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        run.toIdleMs = sinceClick.elapsed();
        run.longestGapMs = std::max(run.longestGapMs, gap.elapsed());
    }
    poll.stop();
    run.showsWhatItShould = moment == Moment::Reading
        ? window.ShownDocument() == before
        : window.ShownApplication()->ApplicationInfo->GetSubmissionCount() == 0;
    return run;
}

// Serves the event loop until `done` answers true or `ms` have passed; whether it did.
bool serveUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return done();
}

// The longest time between two beats of a 10 ms heartbeat while the event loop is served for `ms`.
qint64 longestGapWhileServed(int ms)
{
    QElapsedTimer gap;
    qint64 longest = 0;
    QTimer heartbeat;
    heartbeat.setInterval(10);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { longest = std::max(longest, gap.restart()); });
    gap.start();
    heartbeat.start();
    serveUntil([] { return false; }, ms);
    return std::max(longest, gap.elapsed());
}

// Serves what is queued now; how long that took.
qint64 timeToIdle(const QElapsedTimer& since)
{
    bool served = false;
    QTimer::singleShot(0, [&served] { served = true; });
    while (!served) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return since.elapsed();
}

std::unique_ptr<TFrmMain> startWindow(const QStringList& arguments)
{
    auto window = std::make_unique<TFrmMain>(nullptr, &arguments);
    SetWarningWindowPresenter([](TFrmOpenSubmErrorInfo& shown) { shown.btnOKClick(); });
    window->show();
    return window;
}

struct HandoffFigures {
    std::vector<qint64> downloadGaps, downloadCancels, keepAliveGaps, keepAliveCloses;
};

// The window started from the hand-off server while its table-of-contents package does not come:
// the gap while it waits, then its progress window's Cancel.
void slowPackageRun(handoffserver::HandoffServer& server, HandoffFigures& figures)
{
    server.setMessageOptions({});
    server.setReply(QStringLiteral("get-toc"), handoffserver::HandoffReply::Delay, 20000);
    auto window = startWindow({QStringLiteral("rurev://") + server.messageUrl()});
    QProgressDialog* progress = nullptr;
    if (!serveUntil(
            [&] {
                progress = window->findChild<QProgressDialog*>(QStringLiteral("frmDownloadProgress"));
                return progress && progress->isVisible();
            },
            10000)) {
        std::fprintf(stderr, "the hand-off download showed no progress window\n");
        return;
    }
    figures.downloadGaps.push_back(longestGapWhileServed(1000));
    auto* cancel = progress->findChild<QPushButton*>(QStringLiteral("btnCancel"));
    if (!cancel) return;
    QElapsedTimer sinceClick;
    sinceClick.start();
    cancel->click();
    if (!serveUntil([&] { return window->RunningWorkerThreadCount() == 0 && !progress->isVisible(); }, 20000)) {
        std::fprintf(stderr, "the hand-off download went on after its Cancel\n");
        return;
    }
    figures.downloadCancels.push_back(timeToIdle(sinceClick));
}

// The window open in hand-off mode while the server holds every keep-alive request: the gap
// meanwhile, then the window closed.
void slowKeepAliveRun(handoffserver::HandoffServer& server, HandoffFigures& figures)
{
    handoffserver::HandoffMessageOptions options;
    options.keepAliveTimeout = QStringLiteral("1");
    server.setMessageOptions(options);
    server.setReply(QStringLiteral("get-toc"), handoffserver::HandoffReply::Normal);
    server.setReply(QStringLiteral("keep-alive"), handoffserver::HandoffReply::Delay, 30000);
    auto window = startWindow({QStringLiteral("rurev://") + server.messageUrl()});
    if (!serveUntil(
            [&] {
                auto* open = window->findChild<TTimer*>(QStringLiteral("TimerOpenApp"));
                return open && !open->Enabled() && window->RunningWorkerThreadCount() == 0;
            },
            20000)) {
        std::fprintf(stderr, "the hand-off package did not open\n");
        return;
    }
    // The first keep-alive goes a second after the open and is held from then on.
    server.clearRequests();
    serveUntil([&] { return !server.requestsTo(QStringLiteral("keep-alive")).isEmpty(); }, 5000);
    figures.keepAliveGaps.push_back(longestGapWhileServed(2000));
    QElapsedTimer closing;
    closing.start();
    window->close();
    window.reset();
    figures.keepAliveCloses.push_back(timeToIdle(closing));
}

void printFigure(const char* name, std::vector<qint64> values, const char* target)
{
    std::sort(values.begin(), values.end());
    const qint64 median = values[values.size() / 2];
    std::printf("%-34s %7lld ms%s   (%lld to %lld in %d runs)\n", name, static_cast<long long>(median), target,
                static_cast<long long>(values.front()), static_cast<long long>(values.back()), int(values.size()));
}

// Qt's messages, but the offscreen platform's notes on what it cannot do with windows.
QtMessageHandler s_qtHandler = nullptr;
void dropPlatformNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("This plugin does not support"))) return;
    if (s_qtHandler) s_qtHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    s_qtHandler = qInstallMessageHandler(dropPlatformNotes);
    // The program's settings and logs go to a folder of this run, not the user's.
    QTemporaryDir user;
    qputenv("APPDATA", QFile::encodeName(user.path()));
    CorvaneApplication app(argc, argv);
    xml::InitXmlLibrary();
    QCommandLineParser cli;
    cli.addHelpOption();
    bench::AddApplicationOptions(cli);
    cli.addOption(
        {QStringLiteral("runs"), QStringLiteral("Runs of each moment."), QStringLiteral("n"), QStringLiteral("3")});
    cli.process(app);
    QTemporaryDir tmp;
    const QString folder = bench::ApplicationFolder(cli, tmp);
    if (folder.isEmpty()) return 1;
    const int runs = std::max(1, cli.value(QStringLiteral("runs")).toInt());

    TDmLang lang;
    DmLang = &lang;
    QStringList boxes;
    SetMessageDlgPresenter([&boxes](const QString& msg, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
        boxes << msg;
        return int(mrOk);
    });
    const QStringList arguments;
    auto window = std::make_unique<TFrmMain>(nullptr, &arguments);
    SetWarningWindowPresenter([](TFrmOpenSubmErrorInfo& shown) { shown.btnOKClick(); });
    window->resize(1000, 700);
    window->show();
    QCoreApplication::processEvents();

    // A whole open first: the files are in the page cache for every run after it.
    QElapsedTimer whole;
    whole.start();
    window->OpenApplicationOrSequence(folder);
    const double openSeconds = whole.elapsed() / 1000.0;
    const int sequences = window->ShownApplication()->ApplicationInfo->GetSubmissionCount();
    std::printf("sequences                          %7d\n", sequences);
    std::printf("open in the window                 %7.2f s\n", openSeconds);
    std::fflush(stdout);
    if (sequences == 0) {
        std::fprintf(stderr, "the application did not open: %s\n", qPrintable(boxes.join(QLatin1Char('\n'))));
        return 1;
    }

    int failures = 0;
    for (const MomentRoad& road : kMoments) {
        std::vector<qint64> toIdle, gaps;
        for (int r = 0; r < runs; ++r) {
            const CancelRun run = cancelledOpen(*window, folder, road.moment);
            if (!run.came) continue;
            if (!run.showsWhatItShould) {
                std::fprintf(stderr, "%s: the window does not show what it showed before the open\n", road.name);
                ++failures;
            }
            toIdle.push_back(run.toIdleMs);
            gaps.push_back(run.longestGapMs);
        }
        if (toIdle.empty()) {
            std::printf("%-34s   (the moment did not come in %d opens)\n", road.name, runs);
            continue;
        }
        printFigure(road.name, toIdle, "  (target <= 100)");
        printFigure((QByteArray(road.name) + " gap").constData(), gaps, "");
        std::fflush(stdout);
    }
    window.reset();

    // Hand-off mode: the package comes from the server into a cache below this run's home folder.
    qputenv("HOME", QFile::encodeName(user.path()));
    SetHttpTimeouts({500, 30000, 30000});
    handoffserver::HandoffServer server;
    const ectdgen::WriteResult sample = server.addApplication(ectdgen::SampleUsApplication());
    if (!server.isListening() || !sample.ok) {
        std::fprintf(stderr, "the hand-off server did not start: %s\n", qPrintable(sample.error));
        return 1;
    }
    HandoffFigures handoff;
    for (int r = 0; r < runs; ++r) slowPackageRun(server, handoff);
    for (int r = 0; r < runs; ++r) slowKeepAliveRun(server, handoff);
    const auto printAll = [](const char* name, const std::vector<qint64>& values) {
        if (values.empty())
            std::printf("%-34s   (not measured)\n", name);
        else
            printFigure(name, values, "  (target <= 100)");
    };
    printAll("hand-off package awaited gap", handoff.downloadGaps);
    printAll("hand-off package cancel", handoff.downloadCancels);
    printAll("keep-alive awaited gap", handoff.keepAliveGaps);
    printAll("close with a keep-alive awaited", handoff.keepAliveCloses);
    std::fflush(stdout);
    if (!boxes.isEmpty()) {
        std::fprintf(stderr, "message boxes shown: %s\n", qPrintable(boxes.join(QLatin1Char('\n'))));
        ++failures;
    }
    SetMessageDlgPresenter({});
    DmLang = nullptr;
    return failures == 0 ? 0 : 1;
}
