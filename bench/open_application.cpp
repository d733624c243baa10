// Opening a large application: how long reading, merging and working out every leaf's lifecycle
// status takes, against the floor of parsing and validating the same XML with xmllint.
//
//   bench_open_application                 generate 300 sequences / 60,000 leaves, then measure
//   bench_open_application --sequences N --leaves M [--region us --version 3.3]
//   bench_open_application FOLDER          measure an application folder, with counts to check
//                                          (generated there first when it does not exist)
//   ... --threads N                        read the sequences with N threads (default: one per core)
//   ... --repeat N                         open the same folder N times in one process and print
//                                          the resident memory after each open ("rss")
//   ... --runs N                           measure N times (default 3, 1 with --repeat) and show the
//                                          run with the median ratio, then the median and range of
//                                          each ratio over the runs
//
// Each measurement runs in a child process so that the peak memory is that of the open alone. The
// floor is measured again in each run, just before the open, so that a run's ratio compares the
// two under the same load of the machine.

#include "foundation/Xml.h"
#include "parsing/CurrentView.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"

#include "BenchSupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// Works out the lifecycle status of every document leaf of the open application; its leaves.
std::vector<TLeafInfo*> workOutStatuses(TOpenedApplication& parse)
{
    InvalidateLifecycleIndex(parse);
    std::vector<TLeafInfo*> leaves;
    for (TSubmissionInfo* s : parse.ApplicationInfo->GetSubmissionList())
        for (TItemNodeInfo* rec : s->ItemNodeInfoList)
            if (rec->NodeType == ntLeaf && rec->LeafInfo) leaves.push_back(rec->LeafInfo);
    StoreLeafLifecycleStatuses(parse, leaves, false);
    return leaves;
}

// The measured part: read, merge, work out every status. Prints one line per figure.
int measure(const QString& folder, bool counts, int threads, int repeat)
{
    const QStringList files = bench::XmlFiles(folder);
    const qint64 bytes = bench::TotalSize(files);
    // The processor-time ratio compares processor times: under load the tool's wall time grows
    // while its processor time does not.
    const bench::ToolTime tool =
        bench::TimeOfTool(QStringLiteral("xmllint"), {QStringLiteral("--valid"), QStringLiteral("--noout")}, files);
    const double floor = tool.wallSeconds;
    const double cpuFloor = tool.cpuSeconds;

    QElapsedTimer t;
    t.start();
    const double cpuStart = bench::CpuSeconds();
    const double systemStart = bench::SystemCpuSeconds();
    TDmParse catalog;
    catalog.ReadOptions.ReadingThreadCount = threads;
    std::shared_ptr<TOpenedApplication> document = bench::TimedOpen(catalog, folder);
    const double readSeconds = t.elapsed() / 1000.0;
    const double cpuOfRead = bench::CpuSeconds() - cpuStart;
    const long peakOfRead = bench::PeakMemoryKiB();
    const double residentAfterRead = bench::ResidentMiB();
    // The backbones were merged while they were read; the regional files are merged here. The
    // merged documents are timed, then dropped as the viewer drops them.
    BuildMergedView(*document, *document->ApplicationInfo, true);
    const double mergeSeconds = t.elapsed() / 1000.0 - readSeconds;
    const double cpuOfMerge = bench::CpuSeconds() - cpuStart - cpuOfRead;
    const long peakOfMerge = bench::PeakMemoryKiB();

    const std::vector<TLeafInfo*> allLeaves = workOutStatuses(*document);
    const double total = t.elapsed() / 1000.0;
    std::map<int, int> byStatus;
    const int leaves = int(allLeaves.size());
    for (const TLeafInfo* leaf : allLeaves) ++byStatus[leaf->Status];
    const double cpu = bench::CpuSeconds() - cpuStart;
    const double systemCpu = bench::SystemCpuSeconds() - systemStart;
    const double lifecycleSeconds = total - readSeconds - mergeSeconds;

    std::printf("xml files            %lld (%.1f MB)\n", static_cast<long long>(files.size()), bytes / 1048576.0);
    std::printf("xmllint --valid      %.2f s   (floor)\n", floor);
    std::printf("xmllint cpu time     %.2f s   (cpu floor)\n", cpuFloor);
    std::printf("open                 %.2f s   (read with the backbone merge %.2f, merge %.2f, lifecycle %.2f)\n",
                total, readSeconds, mergeSeconds, lifecycleSeconds);
    const int threadsUsed = document->Options.ReadingThreads(document->ApplicationInfo->GetSubmissionCount());
    std::printf("open cpu time        %.2f s   (%d threads, %d cores)\n", cpu, threadsUsed,
                QThread::idealThreadCount());
    std::printf("of it in the kernel  %.2f s   (mostly clearing fresh pages)\n", systemCpu);
    std::printf("cpu of the phases    %.2f s read, %.2f s merge, %.2f s lifecycle\n", cpuOfRead, cpuOfMerge,
                cpu - cpuOfRead - cpuOfMerge);
    if (cpuFloor > 0) std::printf("ratio cpu/floor      %.2f    (target <= 2.5)\n", cpu / cpuFloor);
    if (floor > 0) std::printf("ratio open/floor     %.2f    (target <= 2.5 with --threads 1)\n", total / floor);
    const long peak = bench::PeakMemoryKiB();
    std::printf("peak memory          %.1f MB = %.1f x the XML (target <= 12)\n", peak / 1024.0,
                peak * 1024.0 / double(bytes ? bytes : 1));
    // Where the peak lies: while reading, or while merging on top of what the reading keeps.
    std::printf("peak of the read     %.1f MB   (%.1f MB held after it)\n", peakOfRead / 1024.0, residentAfterRead);
    std::printf("peak of the merge    %.1f MB\n", peakOfMerge / 1024.0);
    if (counts) {
        int current = 0;
        for (const auto& [status, n] : byStatus)
            if (status == 8 || status == 9 || status == 10 || status == 17 || status == 21) current += n;
        std::printf("sequences            %d\n", document->ApplicationInfo->GetSubmissionCount());
        std::printf(
            "leaves               %d   (every document leaf; the leaf naming a sequence's regional file is none)\n",
            leaves);
        std::printf("leaves in force      %d\n", current);
        for (const auto& [status, n] : byStatus)
            std::printf("  status %-3d %-28s %d\n", status, qPrintable(GetLifecycleStatusText(std::uint8_t(status))),
                        n);
    }

    // Opening again in the same process, as a user opening one application after another: the
    // model of each open must go once the next one replaces it.
    if (repeat > 1) {
        const double first = bench::ResidentMiB();
        std::printf("rss                  %.0f MB   (after open 1)\n", first);
        double last = first;
        for (int i = 2; i <= repeat; ++i) {
            // The earlier application goes before the next is read, as when the user closes it.
            document.reset();
            document = bench::TimedOpen(catalog, folder);
            BuildMergedView(*document, *document->ApplicationInfo, true);
            workOutStatuses(*document);
            last = bench::ResidentMiB();
            std::printf("rss                  %.0f MB   (after open %d)\n", last, i);
        }
        if (first > 0) std::printf("rss last/first       %.2f    (target <= 1.2)\n", last / first);
    }
    return 0;
}

// What the parent reads of one measurement: its whole output and the ratios the targets are set on.
struct Run {
    QString output;
    double cpuRatio = 0;
    double openRatio = 0;
    double peakRatio = 0;
};

Run ParseRun(const QString& output)
{
    Run run;
    run.output = output;
    const auto figure = [&output](const QString& pattern) {
        const QRegularExpressionMatch m =
            QRegularExpression(pattern, QRegularExpression::MultilineOption).match(output);
        return m.hasMatch() ? m.captured(1).toDouble() : -1.0; // -1: not printed (no floor without xmllint)
    };
    run.cpuRatio = figure(QStringLiteral(R"(^ratio cpu/floor\s+([0-9.]+))"));
    run.openRatio = figure(QStringLiteral(R"(^ratio open/floor\s+([0-9.]+))"));
    run.peakRatio = figure(QStringLiteral(R"(^peak memory\s+[0-9.]+ MB = ([0-9.]+) x)"));
    return run;
}

// "name  median   (lowest to highest)" of one figure over the runs.
void PrintMedian(const char* name, const std::vector<Run>& runs, double Run::*figure)
{
    std::vector<double> values;
    for (const Run& r : runs) {
        if (r.*figure < 0) return;
        values.push_back(r.*figure);
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    std::printf("%-20s %.2f    (%.2f to %.2f over the runs)\n", name, median, values.front(), values.back());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    xml::InitXmlLibrary();
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Measures opening an eCTD application."));
    cli.addHelpOption();
    bench::AddApplicationOptions(cli);
    cli.addOption({QStringLiteral("threads"), QStringLiteral("Threads reading sequences (0: one per core)."),
                   QStringLiteral("n"), QStringLiteral("0")});
    cli.addOption({QStringLiteral("repeat"),
                   QStringLiteral("Opens in one process (prints the resident memory after each)."), QStringLiteral("n"),
                   QStringLiteral("1")});
    cli.addOption({QStringLiteral("runs"),
                   QStringLiteral("Measurements, each in its own process (default 3; 1 with --repeat)."),
                   QStringLiteral("n")});
    cli.addOption({QStringLiteral("measure-only"), QStringLiteral("Internal: measure FOLDER in this process.")});
    cli.process(app);
    const QStringList args = cli.positionalArguments();

    if (cli.isSet(QStringLiteral("measure-only")) && !args.isEmpty())
        return measure(args.first(), true, cli.value(QStringLiteral("threads")).toInt(),
                       cli.value(QStringLiteral("repeat")).toInt());

    QTemporaryDir tmp;
    const QString folder = bench::ApplicationFolder(cli, tmp);
    if (folder.isEmpty()) return 1;
    const int repeat = cli.value(QStringLiteral("repeat")).toInt();
    const int runs = cli.isSet(QStringLiteral("runs")) ? cli.value(QStringLiteral("runs")).toInt() : repeat > 1 ? 1 : 3;
    if (runs < 1) {
        std::fprintf(stderr, "--runs must be at least 1\n");
        return 1;
    }
    std::fflush(stdout);

    std::vector<Run> done;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--measure-only"), QStringLiteral("--threads"),
                     cli.value(QStringLiteral("threads")), QStringLiteral("--repeat"),
                     cli.value(QStringLiteral("repeat")), folder});
        const bool finished = child.waitForFinished(-1);
        const QByteArray output = child.readAllStandardOutput();
        if (!finished || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            std::fwrite(output.constData(), 1, std::size_t(output.size()), stdout);
            std::fprintf(stderr, "measurement %d failed\n", i + 1);
            return 1;
        }
        done.push_back(ParseRun(QString::fromLocal8Bit(output)));
    }
    // The run shown whole is the one with the median ratio the target is set on.
    const bool oneThread = cli.value(QStringLiteral("threads")).toInt() == 1;
    const auto ratioOf = [oneThread](const Run& r) { return oneThread ? r.openRatio : r.cpuRatio; };
    std::vector<const Run*> byRatio;
    for (const Run& r : done) byRatio.push_back(&r);
    std::sort(byRatio.begin(), byRatio.end(), [&](const Run* a, const Run* b) { return ratioOf(*a) < ratioOf(*b); });
    const Run& shown = *byRatio[byRatio.size() / 2];
    std::fputs(qPrintable(shown.output), stdout);
    if (runs > 1) {
        std::printf("runs                 %d   (the run shown has the median %s)\n", runs,
                    oneThread ? "ratio open/floor" : "ratio cpu/floor");
        PrintMedian("median cpu/floor", done, &Run::cpuRatio);
        PrintMedian("median open/floor", done, &Run::openRatio);
        PrintMedian("median peak / XML", done, &Run::peakRatio);
    }
    return 0;
}
