/*
 * Gives the benchmarks a common path: the command line names or describes an application, which is
 * generated if needed, read under a stopwatch, and set beside the time of an external tool over
 * the same files. The options must be registered and the parser run before ApplicationFolder reads
 * them. The remaining functions take figures from the system: getrusage for processor time and
 * peak memory, /proc for resident memory, and a timer on the event loop for the time it went
 * unserved.
 */
#include "BenchSupport.h"

#include "EctdGenerator.h"
#include "parsing/ApplicationReader.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace bench {

void AddApplicationOptions(QCommandLineParser& cli)
{
    cli.addOption({QStringLiteral("sequences"), QStringLiteral("Sequences to generate."), QStringLiteral("n"),
                   QStringLiteral("300")});
    cli.addOption({QStringLiteral("leaves"), QStringLiteral("Leaves to generate in all."), QStringLiteral("n"),
                   QStringLiteral("60000")});
    cli.addOption({QStringLiteral("region"), QStringLiteral("Region to generate."), QStringLiteral("code"),
                   QStringLiteral("us")});
    cli.addOption(
        {QStringLiteral("version"), QStringLiteral("Module 1 version."), QStringLiteral("v"), QStringLiteral("3.3")});
    cli.addPositionalArgument(QStringLiteral("folder"),
                              QStringLiteral("Application folder to measure instead of a generated one (generated "
                                             "there first when it does not exist)."));
}

// A folder that already exists is returned as it is, so the size, region and version options then
// have no effect. With no argument the result lies inside `tmp`, which must therefore outlive
// every use of the path.
QString ApplicationFolder(const QCommandLineParser& cli, const QTemporaryDir& tmp)
{
    const QStringList args = cli.positionalArguments();
    QString folder =
        args.isEmpty() ? tmp.filePath(QStringLiteral("application")) : QFileInfo(args.first()).absoluteFilePath();
    if (!args.isEmpty() && QFileInfo::exists(folder)) return folder;
    QElapsedTimer t;
    t.start();
    const auto description = ectdgen::LargeApplication(
        cli.value(QStringLiteral("sequences")).toInt(), cli.value(QStringLiteral("leaves")).toInt(),
        cli.value(QStringLiteral("region")), cli.value(QStringLiteral("version")));
    const auto written = ectdgen::WriteApplication(description, folder);
    if (!written.ok) {
        std::fprintf(stderr, "generation failed: %s\n", qPrintable(written.error));
        return {};
    }
    std::printf("generated            %d sequences, %lld leaves in %.1f s\n", int(description.sequences.size()),
                static_cast<long long>(written.leaves.size()), t.elapsed() / 1000.0);
    // Shows the line before the long measurement starts, even when the output goes to a pipe or a
    // file.
    std::fflush(stdout);
    return folder;
}

std::shared_ptr<TOpenedApplication> TimedOpen(TDmParse& catalog, const QString& folder, double* seconds, bool dtdChecks)
{
    // A copy, so that the choice made for this open does not stay in the catalog.
    TReadOptions options = catalog.ReadOptions;
    options.ShowWarningInfo = dtdChecks;
    // An index.xml directly in the folder marks a single sequence; without one the folder is read
    // as a whole application.
    const TBackboneType kind = QFileInfo::exists(folder + QStringLiteral("/index.xml")) ? btSubmission : btApplication;
    QElapsedTimer t;
    t.start();
    TApplicationReader reader(catalog.NewDocument(options));
    std::shared_ptr<TOpenedApplication> document = reader.ReadApplication(folder, kind);
    if (seconds) *seconds = t.elapsed() / 1000.0;
    return document;
}

QStringList XmlFiles(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    // The directory walk promises no order; sorting hands the files over in the same order in each
    // run.
    files.sort();
    return files;
}

qint64 TotalSize(const QStringList& files)
{
    qint64 n = 0;
    for (const QString& f : files) n += QFileInfo(f).size();
    return n;
}

double SecondsOfTool(const QString& program, const QStringList& arguments, const QStringList& files)
{
    return TimeOfTool(program, arguments, files).wallSeconds;
}

namespace {
// Processor time of the children this process has waited for.
double childrenCpuSeconds()
{
    // The counter adds up over the life of the process, so a caller takes the difference of two
    // readings. Seconds and microseconds are summed apart: 2 s 300,000 µs user and 0 s 500,000 µs
    // system give 2.8.
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
} // namespace

// An empty file list starts no process and gives times near zero, not -1. A batch that cannot
// start ends the run and discards what earlier batches measured.
ToolTime TimeOfTool(const QString& program, const QStringList& arguments, const QStringList& files)
{
    QElapsedTimer t;
    t.start();
    const double cpuBefore = childrenCpuSeconds();
    // 1,200 files make three runs, of 500, 500 and 200; the time of starting the tool is counted
    // for each.
    for (qsizetype i = 0; i < files.size(); i += 500) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start(program, arguments + files.mid(i, 500));
        if (!p.waitForStarted()) {
            std::fprintf(stderr, "%s cannot be started\n", qPrintable(program));
            return {};
        }
        // No time limit, as the default of 30 seconds could cut a long batch short. The wait also
        // matters for the processor time: a child counts only once it has been waited for.
        p.waitForFinished(-1);
    }
    return {t.elapsed() / 1000.0, childrenCpuSeconds() - cpuBefore};
}

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double SystemCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) / 1e6;
}

long PeakMemoryKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux gives this figure in KiB, so it needs no conversion.
    return u.ru_maxrss;
}

double ResidentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2) return -1;
    // The second field is the resident size in pages: 25,600 pages of 4,096 bytes give 100 MiB.
    return fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

ServedTime TimeServed(const std::function<void()>& start, const std::function<bool()>& busy)
{
    ServedTime result;
    QElapsedTimer gap;
    QTimer heartbeat;
    heartbeat.setInterval(10);
    // restart() returns the time since the last beat and begins the next gap in one step.
    QObject::connect(&heartbeat, &QTimer::timeout,
                     [&] { result.longestGapMs = std::max(result.longestGapMs, gap.restart()); });
    // Serves what was queued earlier, so that it is not charged to the measured work.
    QCoreApplication::processEvents();
    heartbeat.start();
    QElapsedTimer t;
    t.start();
    gap.start();
    start();
    // Read without restarting: the gap stays open until the next beat. If `start` blocks for 300
    // ms, 300 is recorded here, and the first beat afterwards records the slightly longer whole.
    result.longestGapMs = std::max(result.longestGapMs, gap.elapsed()); // the command itself
    while (busy && busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();
    result.seconds = t.elapsed() / 1000.0;
    // Covers the stretch since the last beat, which no later beat would record.
    result.longestGapMs = std::max(result.longestGapMs, gap.elapsed());
    heartbeat.stop();
    return result;
}

} // namespace bench
