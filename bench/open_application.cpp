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
//
// The measurement runs in a child process so that the peak memory is that of the open alone.

#include "foundation/Xml.h"
#include "parsing/CurrentView.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"

#include "EctdGenerator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <map>

namespace {

QStringList xmlFiles(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    files.sort();
    return files;
}

qint64 totalSize(const QStringList& files)
{
    qint64 n = 0;
    for (const QString& f : files) n += QFileInfo(f).size();
    return n;
}

// xmllint --valid --noout over every XML file, in batches to stay below the argument limit.
double xmllintSeconds(const QStringList& files)
{
    QElapsedTimer t;
    t.start();
    for (qsizetype i = 0; i < files.size(); i += 500) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start(QStringLiteral("xmllint"),
                QStringList{QStringLiteral("--valid"), QStringLiteral("--noout")} + files.mid(i, 500));
        if (!p.waitForStarted()) {
            std::fprintf(stderr, "xmllint is not installed (apt-get install libxml2-utils)\n");
            return -1;
        }
        p.waitForFinished(-1);
    }
    return t.elapsed() / 1000.0;
}

long peakMemoryKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Resident memory of this process now.
double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2) return -1;
    return fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// Processor time of this process so far (user and system, all threads).
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Reads the folder (an application or one sequence) into the parser's open application.
void read(TDmParse& parse, const QString& folder)
{
    parse.BackboneInfoManager->BackboneType =
        QFileInfo::exists(folder + QStringLiteral("/index.xml")) ? btSubmission : btApplication;
    parse.FillBackboneInfoList(folder);
}

// Works out the lifecycle status of every document leaf of the open application; its leaves.
std::vector<TLeafInfo*> workOutStatuses(TDmParse& parse)
{
    InvalidateLifecycleIndex();
    std::vector<TLeafInfo*> leaves;
    for (TSubmissionInfo* s : parse.ApplicationInfo->GetSubmissionList())
        for (TItemNodeInfo* rec : s->ItemNodeInfoList)
            if (rec->NodeType == ntLeaf && rec->LeafInfo) leaves.push_back(rec->LeafInfo);
    StoreLeafLifecycleStatuses(leaves, false);
    return leaves;
}

// The measured part: read, merge, work out every status. Prints one line per figure.
int measure(const QString& folder, bool counts, int threads, int repeat)
{
    const QStringList files = xmlFiles(folder);
    const qint64 bytes = totalSize(files);
    const double floor = xmllintSeconds(files);

    QElapsedTimer t;
    t.start();
    const double cpuStart = cpuSeconds();
    TDmParse parse;
    DmParse = &parse;
    parse.ReadingThreadCount = threads;
    read(parse, folder);
    const double readSeconds = t.elapsed() / 1000.0;
    BuildMergedView(parse); // the merged documents are timed, then dropped as the viewer drops them
    const double mergeSeconds = t.elapsed() / 1000.0 - readSeconds;

    const std::vector<TLeafInfo*> allLeaves = workOutStatuses(parse);
    const double total = t.elapsed() / 1000.0;
    std::map<int, int> byStatus;
    const int leaves = int(allLeaves.size());
    for (const TLeafInfo* leaf : allLeaves) ++byStatus[leaf->Status];
    const double cpu = cpuSeconds() - cpuStart;
    const double lifecycleSeconds = total - readSeconds - mergeSeconds;

    std::printf("xml files            %lld (%.1f MB)\n", static_cast<long long>(files.size()), bytes / 1048576.0);
    std::printf("xmllint --valid      %.2f s   (floor)\n", floor);
    std::printf("open                 %.2f s   (read %.2f, merge %.2f, lifecycle %.2f)\n", total, readSeconds,
                mergeSeconds, lifecycleSeconds);
    const int threadsUsed = parse.ReadingThreads(parse.ApplicationInfo->GetSubmissionCount());
    std::printf("open cpu time        %.2f s   (%d threads, %d cores)\n", cpu, threadsUsed,
                QThread::idealThreadCount());
    if (floor > 0) {
        std::printf("ratio cpu/floor      %.2f    (target <= 2.5)\n", cpu / floor);
        std::printf("ratio open/floor     %.2f    (target <= 2.5 with --threads 1)\n", total / floor);
    }
    const long peak = peakMemoryKiB();
    std::printf("peak memory          %.1f MB = %.1f x the XML (target <= 12)\n", peak / 1024.0,
                peak * 1024.0 / double(bytes ? bytes : 1));
    if (counts) {
        int current = 0;
        for (const auto& [status, n] : byStatus)
            if (status == 8 || status == 9 || status == 10 || status == 17 || status == 21) current += n;
        std::printf("sequences            %d\n", parse.ApplicationInfo->GetSubmissionCount());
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
        const double first = residentMiB();
        std::printf("rss                  %.0f MB   (after open 1)\n", first);
        double last = first;
        for (int i = 2; i <= repeat; ++i) {
            parse.NewApplication();
            read(parse, folder);
            BuildMergedView(parse);
            workOutStatuses(parse);
            last = residentMiB();
            std::printf("rss                  %.0f MB   (after open %d)\n", last, i);
        }
        if (first > 0) std::printf("rss last/first       %.2f    (target <= 1.2)\n", last / first);
    }
    DmParse = nullptr;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    xml::InitXmlLibrary();
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Measures opening an eCTD application."));
    cli.addHelpOption();
    cli.addOption({QStringLiteral("sequences"), QStringLiteral("Sequences to generate."), QStringLiteral("n"),
                   QStringLiteral("300")});
    cli.addOption({QStringLiteral("leaves"), QStringLiteral("Leaves to generate."), QStringLiteral("n"),
                   QStringLiteral("60000")});
    cli.addOption({QStringLiteral("region"), QStringLiteral("Region to generate."), QStringLiteral("code"),
                   QStringLiteral("us")});
    cli.addOption(
        {QStringLiteral("version"), QStringLiteral("Module 1 version."), QStringLiteral("v"), QStringLiteral("3.3")});
    cli.addOption({QStringLiteral("threads"), QStringLiteral("Threads reading sequences (0: one per core)."),
                   QStringLiteral("n"), QStringLiteral("0")});
    cli.addOption({QStringLiteral("repeat"),
                   QStringLiteral("Opens in one process (prints the resident memory after each)."), QStringLiteral("n"),
                   QStringLiteral("1")});
    cli.addOption({QStringLiteral("measure-only"), QStringLiteral("Internal: measure FOLDER in this process.")});
    cli.addPositionalArgument(QStringLiteral("folder"),
                              QStringLiteral("Application folder to measure instead of a generated one."));
    cli.process(app);
    const QStringList args = cli.positionalArguments();

    if (cli.isSet(QStringLiteral("measure-only")) && !args.isEmpty())
        return measure(args.first(), true, cli.value(QStringLiteral("threads")).toInt(),
                       cli.value(QStringLiteral("repeat")).toInt());

    QTemporaryDir tmp;
    QString folder;
    if (!args.isEmpty()) folder = QFileInfo(args.first()).absoluteFilePath();
    // A folder that does not exist yet is generated there and kept, to be measured again.
    if (folder.isEmpty() || !QFileInfo::exists(folder)) {
        if (folder.isEmpty()) folder = tmp.filePath(QStringLiteral("application"));
        QElapsedTimer t;
        t.start();
        const auto desc = ectdgen::LargeApplication(
            cli.value(QStringLiteral("sequences")).toInt(), cli.value(QStringLiteral("leaves")).toInt(),
            cli.value(QStringLiteral("region")), cli.value(QStringLiteral("version")));
        const auto written = ectdgen::WriteApplication(desc, folder);
        if (!written.ok) {
            std::fprintf(stderr, "generation failed: %s\n", qPrintable(written.error));
            return 1;
        }
        std::printf("generated            %d sequences, %lld leaves in %.1f s\n", int(desc.sequences.size()),
                    static_cast<long long>(written.leaves.size()), t.elapsed() / 1000.0);
    }
    std::fflush(stdout);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--measure-only"), QStringLiteral("--threads"), cli.value(QStringLiteral("threads")),
                 QStringLiteral("--repeat"), cli.value(QStringLiteral("repeat")), folder});
    child.waitForFinished(-1);
    return child.exitCode();
}
