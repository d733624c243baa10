// The open as the user sees it in the window, from the folder's choice to the table of contents
// shown (read on the worker, the window's steps, the current view filled and expanded), beside
// the reader's open of the same folder (the read alone, as the window's worker runs it). Each
// open runs in a child process of its own, so that its peak memory is its own. One figure per
// line, its name first; the targets: the window's open at most 1.5 times the reader's, its peak
// memory at most 12 times the XML, its longest unserved gap at most 100 ms.
//
//   bench_window_open                      300 and 1,000 sequences of 200 leaves (generated)
//   bench_window_open --sizes 300,1000,3000
//                                          the sizes given (3,000 sequences: 600,000 leaves, about
//                                          45 s to generate and 3.1 GB of files)
//   bench_window_open --keep DIR           the applications are written into DIR/large-<N> and
//                                          reused by later runs
//   bench_window_open --runs N             each open N times (median shown, each run listed)
//   bench_window_open --hostile            the applications that grow one dimension, at the sizes
//                                          that froze the window: 60,000 new sibling sections
//                                          across sequences, a chain of 20,000 appends, 50,000
//                                          Japanese content blocks; targets 20 s and 600 MB
//   bench_window_open FOLDER               one folder as it stands

#include "BenchSupport.h"
#include "EctdGenerator.h"
#include "ScaleCases.h"

#include "common/widgets/UTalveraMessageBox.h"
#include "foundation/ConfigItem.h"
#include "foundation/Xml.h"
#include "foundation/widgets/CorvaneApplication.h"
#include "foundation/widgets/uOpenSubmErrorInfo.h"
#include "parsing/ParseModule.h"
#include "shell/Program.h"
#include "shell/UMain.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// The most memory this process has held since its program started (not carried over from the
// parent that started it); -1 when unknown.
long PeakOfThisProgramKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// What a child prints: "seconds processor-seconds window-thread-seconds gap-ms peak-KiB rows
// read-seconds" (the read: the window's, 0 for the reader, whose open is its read).
struct Figures {
    double seconds = -1;
    double readSeconds = 0;
    double cpu = 0;
    double windowCpu = 0;
    double gapMs = 0;
    double peakKiB = 0;
    int rows = 0;
};

// The reader's open, as the window's worker runs it (the read alone): with the DTD checks, which
// the window's configuration runs unless the user turned the warnings off.
int MeasureReader(const QString& folder)
{
    TDmParse catalog;
    const double cpuBefore = bench::CpuSeconds();
    double seconds = 0;
    const std::shared_ptr<TOpenedApplication> document =
        bench::TimedOpen(catalog, folder, &seconds, TConfigItem().ShowWarningInfo);
    if (!document) return 1;
    std::printf("%.3f %.3f %.3f %d %ld %d\n", seconds, bench::CpuSeconds() - cpuBefore, 0.0, 0, PeakOfThisProgramKiB(),
                document->ApplicationInfo->GetSubmissionCount());
    return 0;
}

// The open in the main window of the program, started as the program starts it (without its
// splash), with message boxes and warning windows answered.
int MeasureWindow(CorvaneApplication& app, const QString& folder)
{
    SetMessageDlgPresenter([](const QString& msg, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
        std::fprintf(stderr, "message: %s\n", qPrintable(msg));
        return int(mrOk);
    });
    int rc = 1;
    ProgramOptions options;
    options.runEventLoop = false;
    options.splashMilliseconds = 0;
    options.arguments = QStringList();
    options.onStarted = [&](TFrmMain* window) {
        SetWarningWindowPresenter([](TFrmOpenSubmErrorInfo& shown) { shown.btnOKClick(); });
        window->resize(1200, 800);
        QCoreApplication::processEvents();
        const double cpuBefore = bench::CpuSeconds();
        const double windowBefore = ThreadCpuSeconds();
        const bench::ServedTime served = bench::TimeServed([&] { window->OpenApplicationOrSequence(folder); });
        const double cpu = bench::CpuSeconds() - cpuBefore;
        const double windowCpu = ThreadCpuSeconds() - windowBefore;
        int rows = 0;
        if (auto* toc = window->findChild<TVirtualStringTree*>(QStringLiteral("VSTeCTDTOC")))
            if (TVirtualNode* current = FindCurrentViewNode(toc)) rows = current->ChildCount();
        std::printf("%.3f %.3f %.3f %lld %ld %d %.3f\n", served.seconds, cpu, windowCpu,
                    static_cast<long long>(served.longestGapMs), PeakOfThisProgramKiB(), rows,
                    window->OpenFolder().LastReadSeconds());
        std::fflush(stdout);
        rc = rows > 0 ? 0 : 3;
    };
    RunTalveraCorvane(app, options);
    SetMessageDlgPresenter({});
    return rc;
}

Figures RunChild(const QString& mode, const QString& folder, const QString& userFolder, int timeoutSeconds)
{
    Figures f;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The window's configuration and lists go to a folder of the bench's, not the user's.
    env.insert(QStringLiteral("APPDATA"), userFolder);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure"), mode, folder});
    if (!child.waitForFinished(timeoutSeconds * 1000)) {
        child.kill(); // the child this bench started
        child.waitForFinished(-1);
        return f;
    }
    const QStringList figures = QString::fromLocal8Bit(child.readAllStandardOutput()).simplified().split(u' ');
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || figures.size() < 6) {
        std::fprintf(stderr, "%s open of %s failed (exit %d)\n", qPrintable(mode), qPrintable(folder),
                     child.exitCode());
        return f;
    }
    f.seconds = figures[0].toDouble();
    f.cpu = figures[1].toDouble();
    f.windowCpu = figures[2].toDouble();
    f.gapMs = figures[3].toDouble();
    f.peakKiB = figures[4].toDouble();
    f.rows = figures[5].toInt();
    if (figures.size() > 6) f.readSeconds = figures[6].toDouble();
    return f;
}

// The run with the median time of `runs` (the first when they tie).
Figures Median(std::vector<Figures> runs)
{
    std::sort(runs.begin(), runs.end(), [](const Figures& a, const Figures& b) { return a.seconds < b.seconds; });
    return runs[runs.size() / 2];
}

void PrintRuns(const char* name, const std::vector<Figures>& runs)
{
    if (runs.size() < 2) return;
    QString list;
    for (const Figures& f : runs) list += QStringLiteral(" %1").arg(f.seconds, 0, 'f', 2);
    std::printf("%-34s%s s\n", name, qPrintable(list));
}

struct Targets {
    double ratio = 1.5; // the window's open over the reader's
    double memoryOverXml = 12;
    double gapMs = 100;
    double seconds = 0; // a bound of its own (0: none)
    double peakMiB = 0; // a bound of its own (0: none)
};

// Measures `folder` `runs` times each way, alternating, and prints the figures under `label`.
void MeasureFolder(const QString& label, const QString& folder, int runs, const Targets& targets, int timeout)
{
    const qint64 xmlBytes = bench::TotalSize(bench::XmlFiles(folder));
    std::printf("%-34s %s\n", "application", qPrintable(label));
    std::printf("%-34s %7.1f MB\n", "xml", double(xmlBytes) / 1e6);
    std::fflush(stdout);
    std::vector<Figures> reader, window;
    for (int r = 0; r < runs; ++r) {
        // Each open the first of its folder for a user of its own: the application list
        // identifies the folder, as it does at a user's first open.
        QTemporaryDir user;
        reader.push_back(RunChild(QStringLiteral("reader"), folder, user.path(), timeout));
        window.push_back(RunChild(QStringLiteral("window"), folder, user.path(), timeout));
    }
    const Figures rd = Median(reader);
    const Figures wd = Median(window);
    if (rd.seconds < 0)
        std::printf("%-34s failed or > %d s\n", "reader open", timeout);
    else {
        std::printf("%-34s %7.2f s\n", "reader open", rd.seconds);
        std::printf("%-34s %7.2f s\n", "reader open processor", rd.cpu);
        std::printf("%-34s %7.0f MiB\n", "reader open peak", rd.peakKiB / 1024.0);
        PrintRuns("reader open runs", reader);
    }
    if (wd.seconds < 0) {
        std::printf("%-34s failed or > %d s\n", "window open", timeout);
        std::fflush(stdout);
        return;
    }
    if (targets.seconds > 0)
        std::printf("%-34s %7.2f s   (target <= %.0f)\n", "window open", wd.seconds, targets.seconds);
    else
        std::printf("%-34s %7.2f s\n", "window open", wd.seconds);
    if (rd.seconds > 0)
        std::printf("%-34s %7.2f     (target <= %.1f)\n", "window open / reader open", wd.seconds / rd.seconds,
                    targets.ratio);
    // The window's open less its read (the steps before the read, a few milliseconds, count with
    // what follows it), as a median of its own: the read's time varies with the machine more than
    // the rest.
    std::vector<double> lessTheRead;
    for (const Figures& f : window)
        if (f.seconds >= 0 && f.readSeconds > 0) lessTheRead.push_back(f.seconds - f.readSeconds);
    if (!lessTheRead.empty()) {
        std::sort(lessTheRead.begin(), lessTheRead.end());
        std::printf("%-34s %7.2f s\n", "window open less the read", lessTheRead[lessTheRead.size() / 2]);
    }
    std::printf("%-34s %7.2f s\n", "window open processor", wd.cpu);
    std::printf("%-34s %7.2f s\n", "window open window thread", wd.windowCpu);
    std::printf("%-34s %7.0f ms  (target <= %.0f)\n", "window open gap", wd.gapMs, targets.gapMs);
    if (targets.peakMiB > 0)
        std::printf("%-34s %7.0f MiB (target <= %.0f)\n", "window open peak", wd.peakKiB / 1024.0, targets.peakMiB);
    else
        std::printf("%-34s %7.0f MiB\n", "window open peak", wd.peakKiB / 1024.0);
    if (xmlBytes > 0)
        std::printf("%-34s %7.1f     (target <= %.0f)\n", "window open peak / xml",
                    wd.peakKiB * 1024.0 / double(xmlBytes), targets.memoryOverXml);
    std::printf("%-34s %7d\n", "current view rows", wd.rows);
    PrintRuns("window open runs", window);
    std::fflush(stdout);
}

// The applications of the hostile classes that froze the window, at those sizes.
struct HostileCase {
    const char* name;
    int size;
};
constexpr HostileCase kHostileCases[] = {
    {"new-drug-substances", 60000},
    {"append-chain", 20000},
    {"jp-content-blocks", 50000},
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    CorvaneApplication app(argc, argv);
    xml::InitXmlLibrary();
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Measures the open in the window beside the reader's open."));
    cli.addHelpOption();
    cli.addOption({QStringLiteral("sizes"), QStringLiteral("Sequences of the generated applications, comma-separated."),
                   QStringLiteral("list"), QStringLiteral("300,1000")});
    cli.addOption({QStringLiteral("leaves-per-sequence"), QStringLiteral("Leaves of each generated sequence."),
                   QStringLiteral("n"), QStringLiteral("200")});
    cli.addOption(
        {QStringLiteral("runs"), QStringLiteral("Opens of each kind."), QStringLiteral("n"), QStringLiteral("1")});
    cli.addOption({QStringLiteral("timeout"), QStringLiteral("Seconds an open may take."), QStringLiteral("s"),
                   QStringLiteral("600")});
    cli.addOption({QStringLiteral("keep"), QStringLiteral("Writes the applications into DIR and reuses them."),
                   QStringLiteral("dir")});
    cli.addOption({QStringLiteral("hostile"), QStringLiteral("The applications that grow one dimension.")});
    cli.addOption({QStringLiteral("measure"), QStringLiteral("Internal: one open of FOLDER, reader or window."),
                   QStringLiteral("kind")});
    cli.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("An application folder to measure."));
    cli.process(app);

    if (cli.isSet(QStringLiteral("measure"))) {
        if (cli.positionalArguments().isEmpty()) return 2;
        const QString folder = cli.positionalArguments().first();
        return cli.value(QStringLiteral("measure")) == QLatin1String("reader") ? MeasureReader(folder)
                                                                               : MeasureWindow(app, folder);
    }

    const int runs = std::max(1, cli.value(QStringLiteral("runs")).toInt());
    const int timeout = cli.value(QStringLiteral("timeout")).toInt();
    QTemporaryDir tmp;
    const QString root = cli.isSet(QStringLiteral("keep")) ? cli.value(QStringLiteral("keep")) : tmp.path();

    if (!cli.positionalArguments().isEmpty()) {
        const QString folder = QFileInfo(cli.positionalArguments().first()).absoluteFilePath();
        MeasureFolder(folder, folder, runs, Targets(), timeout);
        return 0;
    }

    if (cli.isSet(QStringLiteral("hostile"))) {
        for (const HostileCase& c : kHostileCases) {
            const QString folder = root + QStringLiteral("/hostile-%1-%2").arg(QLatin1String(c.name)).arg(c.size);
            if (!QFileInfo::exists(folder)) {
                QString error;
                if (!ectdgen::WriteScaleCase(QLatin1String(c.name), c.size, folder, &error)) {
                    std::printf("%-34s generation failed: %s\n", c.name, qPrintable(error));
                    continue;
                }
            }
            Targets targets;
            targets.seconds = 20;
            targets.peakMiB = 600;
            MeasureFolder(QStringLiteral("%1 %2").arg(QLatin1String(c.name)).arg(c.size), folder, runs, targets,
                          timeout);
        }
        return 0;
    }

    const int perSequence = cli.value(QStringLiteral("leaves-per-sequence")).toInt();
    for (const QString& size : cli.value(QStringLiteral("sizes")).split(u',', Qt::SkipEmptyParts)) {
        const int sequences = size.trimmed().toInt();
        if (sequences <= 0) continue;
        const QString folder = root + QStringLiteral("/large-%1x%2").arg(sequences).arg(perSequence);
        if (!QFileInfo::exists(folder)) {
            QElapsedTimer t;
            t.start();
            const ectdgen::WriteResult written =
                ectdgen::WriteApplication(ectdgen::LargeApplication(sequences, sequences * perSequence), folder);
            if (!written.ok) {
                std::printf("generation failed: %s\n", qPrintable(written.error));
                continue;
            }
            std::printf("%-34s %7.1f s\n", "generated", t.elapsed() / 1000.0);
        }
        MeasureFolder(QStringLiteral("%1 sequences of %2 leaves").arg(sequences).arg(perSequence), folder, runs,
                      Targets(), timeout);
    }
    return 0;
}
