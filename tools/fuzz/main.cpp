// corvane_fuzz: mutates generated applications of every region and version and opens each one
// through the real readers in a child process, counting crashes and hangs.
//
//   corvane_fuzz --seconds 120                run for two minutes (default)
//   corvane_fuzz --runs 10000 --jobs 4        stop after 10,000 mutated applications
//   corvane_fuzz --replay FOLDER              open one folder in this process (a saved crash)
//
// Every crash or hang is kept as a folder below --crashes (default "fuzz-findings") with the
// mutation that made it; the end prints "runs N", "crashes N" and "hangs N". The exit code is 1
// when anything was found.

#include "OpenThroughReaders.h"

#include "foundation/Xml.h"

#include "EctdGenerator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <QDateTime>

#include <algorithm>
#include <atomic>
#include <map>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

// One unmutated application on disk. Workers copy its folder and change the copy, so all of them
// can share it.
struct Origin {
    QString name; // "us-3.3-small"
    QString folder;
};

// Pairs of region code and module-1 version. Each pair gives two applications, so the 13 pairs
// make a corpus of up to 26. A new pair must be one that the generator can write.
const char* const kRegions[][2] = {{"us", "3.3"}, {"us", "2.01"}, {"eu", "2.0"}, {"eu", "3.0.1"}, {"eu", "1.4"},
                                   {"ca", "2.2"}, {"jp", "1.0"},  {"au", "3.1"}, {"ch", "1.5"},   {"gc", "1.1"},
                                   {"za", "2.1"}, {"th", "1.0"},  {"tw", "1.0"}};

// The corpus the mutants start from: a small and a larger application of every region and version.
QList<Origin> makeCorpus(const QString& folder)
{
    QList<Origin> origins;
    for (const auto& rv : kRegions) {
        const QString region = QString::fromLatin1(rv[0]);
        const QString version = QString::fromLatin1(rv[1]);
        for (int large = 0; large < 2; ++large) {
            const QString name = QStringLiteral("%1-%2-%3")
                                     .arg(region, version, large ? QStringLiteral("large") : QStringLiteral("small"));
            const QString target = folder + QLatin1Char('/') + name;
            // A folder that exists is taken as it is, which lets a --corpus folder serve many
            // runs. After a change to the generator, delete the folder to have it written anew.
            if (!QFileInfo::exists(target)) {
                const auto app = large ? ectdgen::LargeApplication(3, 30, region, version)
                                       : ectdgen::SmallApplication(region, version);
                const auto written = ectdgen::WriteApplication(app, target);
                if (!written.ok) {
                    std::fprintf(stderr, "corpus application %s not written: %s\n", qPrintable(name),
                                 qPrintable(written.error));
                    // A half-written folder would pass the exists test on the next start and be
                    // used as a complete application, so it is removed.
                    QDir(target).removeRecursively();
                    continue;
                }
            }
            origins.append({name, target});
        }
    }
    return origins;
}

// Copies files and creates the folders they need; empty folders are not carried over. Returns
// false at the first file that fails, leaving a partial copy behind.
bool copyTree(const QString& from, const QString& to)
{
    // Files of the previous run must go first: QFile::copy does not overwrite, and leftovers would
    // mix two mutants.
    QDir(to).removeRecursively();
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // Keeps the path below the source: with from "/c/us", the file "/c/us/0001/index.xml"
        // lands at to + "/0001/index.xml".
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(file, target)) return false;
    }
    return true;
}

QStringList xmlFilesOf(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    // Directory order depends on the file system. Sorting makes the same random number pick the
    // same file again, which --random relies on.
    files.sort();
    return files;
}

// Values put into attributes and element text: paths leading out of the folder, sequence numbers,
// operation names, versions and malformed text. The entry "\xc3\x28" is not valid UTF-8, so
// fromUtf8 turns its first byte into the replacement character. Adding or reordering entries
// changes what an earlier --random number produces.
const char* const kHostileValues[] = {"",
                                      "../../../../etc/passwd",
                                      "/etc/passwd",
                                      "0000",
                                      "9999",
                                      "..\\..\\x.pdf",
                                      "replace",
                                      "delete",
                                      "append",
                                      "new",
                                      "3.3",
                                      "2.01",
                                      "1.0",
                                      "x:y",
                                      "&#0;",
                                      "http://127.0.0.1:1/x",
                                      "\xc3\x28",
                                      "  ",
                                      "0001/index.xml#id"};

// Makes random changes to one XML file in place and logs them in words. Every choice comes from
// the one generator it holds, so equal start values and equal files give equal mutations. It has
// no lock: each worker thread needs its own.
class Mutator {
public:
    explicit Mutator(std::uint64_t start) : m_rng(start) { }

    // Gives a number from 0 to n - 1. For n of 1 or less it gives 0 without drawing from the
    // generator, so callers must rule out empty lists themselves before using it as an index.
    int pick(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    // Structural changes through the XML facade; false when the file does not load.
    bool mutateTree(const QString& file, QStringList& log)
    {
        xml::Document doc;
        if (!doc.load(file)) return false;
        std::vector<xml::Node> elements;
        collect(doc.documentElement(), elements);
        // A document without a root element has nothing to change here; returning false sends the
        // caller on to the byte changes.
        if (elements.empty()) return false;
        const int ops = 1 + pick(3);
        for (int op = 0; op < ops; ++op) {
            // Elements removed by an earlier step are gone from the tree: collect again.
            elements.clear();
            collect(doc.documentElement(), elements);
            if (elements.size() < 2) break;
            // The root comes first in the list and is left out, so that the document keeps it:
            // with five elements, pick(4) gives 0 to 3 and the index runs from 1 to 4.
            xml::Node e = elements[std::size_t(1 + pick(int(elements.size()) - 1))];
            const QString what = e.name();
            switch (pick(6)) {
            case 0:
                log << QStringLiteral("delete element %1").arg(what);
                e.remove();
                break;
            case 1:
                log << QStringLiteral("duplicate element %1").arg(what);
                if (e.parent()) e.parent().insertCopyBefore(e, e);
                break;
            case 2: {
                xml::Node other = elements[std::size_t(1 + pick(int(elements.size()) - 1))];
                // An element cannot be moved into its own subtree. The test also refuses a target
                // that contains the element, and such a step is spent without a change or a log
                // line.
                if (other == e || other.isAtOrBelow(e) || e.isAtOrBelow(other) || !other.parent()) break;
                log << QStringLiteral("move element %1 before %2").arg(what, other.name());
                other.parent().insertMovedBefore(e, other);
                break;
            }
            case 3: {
                const auto attrs = e.attributes();
                if (attrs.isEmpty()) break;
                const QString name = attrs[pick(int(attrs.size()))].first;
                // Namespace declarations are left alone, with or without a prefix, so names like
                // xmlns:xlink keep their meaning and the mutant gets past the parser more often.
                if (name.startsWith(QLatin1String("xmlns"))) break;
                const QString value = QString::fromUtf8(kHostileValues[pick(int(std::size(kHostileValues)))]);
                log << QStringLiteral("attribute %1/@%2 = '%3'").arg(what, name, value);
                e.setAttribute(name, value);
                break;
            }
            case 4: {
                const auto attrs = e.attributes();
                if (attrs.isEmpty()) break;
                const QString name = attrs[pick(int(attrs.size()))].first;
                if (name.startsWith(QLatin1String("xmlns"))) break;
                log << QStringLiteral("remove attribute %1/@%2").arg(what, name);
                e.removeAttribute(name);
                break;
            }
            case 5: {
                const QString value = QString::fromUtf8(kHostileValues[pick(int(std::size(kHostileValues)))]);
                log << QStringLiteral("text of %1 = '%2'").arg(what, value);
                e.setText(value);
                break;
            }
            }
        }
        // A failed save also returns false, so the caller then tries the byte changes on the same
        // file.
        return doc.save(file, true);
    }

    // Byte changes: flips, truncation, a cut-out range.
    void mutateBytes(const QString& file, QStringList& log)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return;
        QByteArray bytes = f.readAll();
        f.close();
        if (bytes.isEmpty()) return;
        switch (pick(3)) {
        case 0: {
            const int flips = 1 + pick(8);
            // Each flip inverts one bit of one byte. The same byte can be hit more than once, so
            // the logged number is the number of flips, not of differing bytes.
            for (int i = 0; i < flips; ++i) bytes[pick(int(bytes.size()))] ^= char(1 << pick(8));
            log << QStringLiteral("flip %1 bytes").arg(flips);
            break;
        }
        case 1: {
            // The position is at most size - 1, so at least the last byte is lost; position 0
            // leaves an empty file.
            const int at = pick(int(bytes.size()));
            log << QStringLiteral("truncate at %1").arg(at);
            bytes.truncate(at);
            break;
        }
        case 2: {
            const int at = pick(int(bytes.size()));
            const int length = 1 + pick(200);
            log << QStringLiteral("cut %1 bytes at %2").arg(length).arg(at);
            // A range reaching past the end is cut short there: removing 200 bytes at position 950
            // of 1000 takes away the last 50.
            bytes.remove(at, length);
            break;
        }
        }
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    }

private:
    // Lists the element and everything below it in document order, parents before children. It
    // recurses once per nesting level.
    static void collect(const xml::Node& n, std::vector<xml::Node>& out)
    {
        if (!n.isElement()) return;
        out.push_back(n);
        for (xml::Node c = n.firstChildElement(); c; c = c.nextSiblingElement()) collect(c, out);
    }

    std::mt19937_64 m_rng;
};

// Counters shared by all workers. The atomics are updated without a lock; the mutex guards
// runsByRegion alone.
struct Totals {
    std::atomic<int> runs{0};
    std::atomic<int> crashes{0};
    std::atomic<int> hangs{0};
    std::atomic<int> failed{0};
    std::atomic<long> peakRssKiB{0};
    std::mutex mutex;
    std::map<QString, int> runsByRegion;
};

} // namespace

int main(int argc, char** argv)
{
    // One run, started by the harness itself: the outcome on standard output.
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
        // Standard output must carry the encoded outcome and nothing else, because the parent
        // decodes it by line position.
        xml::InitXmlLibrary();
        const QByteArray out = fuzzopen::EncodeOutcome(fuzzopen::OpenThroughReaders(QString::fromLocal8Bit(argv[2])));
        std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout);
        return 0;
    }
    QCoreApplication app(argc, argv);
    QCommandLineParser cl;
    cl.setApplicationDescription(QStringLiteral("Opens mutated applications of every region through the readers."));
    cl.addHelpOption();
    cl.addOption({QStringLiteral("seconds"), QStringLiteral("How long to run (default 120)."), QStringLiteral("n"),
                  QStringLiteral("120")});
    cl.addOption({QStringLiteral("runs"), QStringLiteral("Stop after this many runs (0: no limit)."),
                  QStringLiteral("n"), QStringLiteral("0")});
    cl.addOption({QStringLiteral("jobs"), QStringLiteral("Runs at a time (default 2)."), QStringLiteral("n"),
                  QStringLiteral("2")});
    cl.addOption({QStringLiteral("random"),
                  QStringLiteral("Start of the random sequence, to repeat a run (default: the time)."),
                  QStringLiteral("n")});
    cl.addOption({QStringLiteral("timeout"), QStringLiteral("Seconds before a run counts as a hang (default 20)."),
                  QStringLiteral("n"), QStringLiteral("20")});
    cl.addOption(
        {QStringLiteral("corpus"), QStringLiteral("Corpus folder, generated when missing."), QStringLiteral("dir")});
    cl.addOption({QStringLiteral("crashes"), QStringLiteral("Where findings are kept (default fuzz-findings)."),
                  QStringLiteral("dir"), QStringLiteral("fuzz-findings")});
    cl.addOption({QStringLiteral("replay"), QStringLiteral("Open one folder in this process and print what it gave."),
                  QStringLiteral("dir")});
    cl.process(app);
    xml::InitXmlLibrary();

    // Here nothing shields the process: a crash ends it directly, which lets a debugger stop at
    // the spot, and no timeout applies.
    if (cl.isSet(QStringLiteral("replay"))) {
        const auto o = fuzzopen::OpenThroughReaders(cl.value(QStringLiteral("replay")));
        std::printf("sequences %d\nleaves %d\nstudy files %d\nwarnings %lld\n", o.sequences, o.leaves, o.studyFiles,
                    static_cast<long long>(o.warnings.size()));
        return 0;
    }

    // Holds the work folders and, without --corpus, the corpus too. It is deleted when main
    // returns, so anything worth keeping has to be copied to the findings folder.
    QTemporaryDir scratch;
    const QString corpus = cl.isSet(QStringLiteral("corpus")) ? cl.value(QStringLiteral("corpus"))
                                                              : scratch.filePath(QStringLiteral("corpus"));
    const QList<Origin> origins = makeCorpus(corpus);
    if (origins.isEmpty()) {
        std::fprintf(stderr, "no corpus application\n");
        return 2;
    }
    const QString findings = QDir(cl.value(QStringLiteral("crashes"))).absolutePath();
    const int seconds = cl.value(QStringLiteral("seconds")).toInt();
    const int maxRuns = cl.value(QStringLiteral("runs")).toInt();
    // Text that is no number converts to 0, which becomes one job here and a timeout of one second
    // below.
    const int jobs = std::max(1, cl.value(QStringLiteral("jobs")).toInt());
    const int timeout = std::max(1, cl.value(QStringLiteral("timeout")).toInt());
    // The number in use is printed before the first run, so a session started from the clock can
    // be repeated with --random.
    const std::uint64_t randomStart = cl.isSet(QStringLiteral("random"))
        ? cl.value(QStringLiteral("random")).toULongLong()
        : std::uint64_t(QDateTime::currentMSecsSinceEpoch());
    std::printf("corpus %lld\nrandom %llu\n", static_cast<long long>(origins.size()),
                static_cast<unsigned long long>(randomStart));
    std::fflush(stdout);

    Totals totals;
    QElapsedTimer clock;
    clock.start();
    // Body of one thread: takes a run number, copies an application, mutates it, opens it in a
    // child and records how that ended, until time or runs are used up.
    auto worker = [&](int job) {
        // Every job gets its own start value: with --random 5, job 0 starts at 5 and job 1 at
        // 7924. Repeating a session job for job therefore needs the same corpus.
        Mutator mutator(randomStart + std::uint64_t(job) * 7919);
        // One work folder per job, reused for each run, so that jobs do not overwrite each other's
        // mutants.
        const QString work = scratch.filePath(QStringLiteral("work%1").arg(job));
        for (;;) {
            // Checked between runs only. With 120 seconds and a timeout of 20, a run begun at
            // second 119 may go on until about second 139.
            if (clock.elapsed() >= qint64(seconds) * 1000) return;
            // The number is claimed before the limit is checked, so two workers cannot share one.
            // With --runs 10, numbers 0 to 9 run; a worker that draws 10 or more gives it back,
            // and the total ends at 10.
            const int run = totals.runs.fetch_add(1);
            if (maxRuns > 0 && run >= maxRuns) {
                totals.runs.fetch_sub(1);
                return;
            }
            const Origin& s = origins[mutator.pick(int(origins.size()))];
            if (!copyTree(s.folder, work)) {
                ++totals.failed;
                continue;
            }
            QStringList log{QStringLiteral("origin ") + s.name};
            const QStringList files = xmlFilesOf(work);
            const int changes = 1 + mutator.pick(2);
            for (int c = 0; c < changes && !files.isEmpty(); ++c) {
                const QString file = files[mutator.pick(int(files.size()))];
                log << QStringLiteral("file ") + file.mid(work.size() + 1);
                // One change in four goes straight to the bytes. The others do too when the tree
                // change returns false, for instance when an earlier byte change has left the file
                // unreadable as XML.
                if (mutator.pick(4) == 0 || !mutator.mutateTree(file, log)) mutator.mutateBytes(file, log);
            }
            // The child is this same program started anew with --child. A plain fork is ruled out
            // because other worker threads are running.
            const auto outcome = fuzzopen::RunOpenInChild(work, timeout, 0, QCoreApplication::applicationFilePath());
            {
                std::lock_guard lock(totals.mutex);
                // Keeps the first two parts of the name, so "us-3.3-small" and "us-3.3-large" are
                // both counted under "us-3.3".
                ++totals.runsByRegion[s.name.section(QLatin1Char('-'), 0, 1)];
            }
            long peak = totals.peakRssKiB.load();
            // Raises the shared peak without a lock. When another worker changed it in between,
            // the exchange fails and reloads peak, and the loop ends once the stored value is at
            // least as large.
            while (outcome.maxRssKiB > peak && !totals.peakRssKiB.compare_exchange_weak(peak, outcome.maxRssKiB)) { }
            if (outcome.kind == fuzzopen::ChildOutcome::Finished) continue;
            // No pipe or no process could be made. That says nothing about the readers, so it is
            // counted apart and does not affect the exit code.
            if (outcome.kind == fuzzopen::ChildOutcome::Failed) {
                ++totals.failed;
                continue;
            }
            const bool hang = outcome.kind == fuzzopen::ChildOutcome::Hung;
            (hang ? totals.hangs : totals.crashes)++;
            // Start number and run number make the name, for example "crash-5-12" for run 12 of
            // --random 5. Repeating a session can replace a folder of the same name.
            const QString kept = findings
                + QStringLiteral("/%1-%2-%3")
                      .arg(hang ? QStringLiteral("hang") : QStringLiteral("crash"))
                      .arg(randomStart)
                      .arg(run);
            copyTree(work, kept);
            // Written after the copy, since copyTree empties the target first. A negative number
            // in the signal line is an exit code with its sign turned.
            QFile note(kept + QStringLiteral("/MUTATION.txt"));
            if (note.open(QIODevice::WriteOnly))
                note.write(
                    (log.join(QLatin1Char('\n')) + QStringLiteral("\nsignal %1\n").arg(outcome.signal)).toUtf8());
            std::printf("%s: %s (signal %d)\n", hang ? "hang" : "crash", qPrintable(kept), outcome.signal);
            std::fflush(stdout);
        }
    };
    std::vector<std::thread> threads;
    for (int j = 0; j < jobs; ++j) threads.emplace_back(worker, j);
    // The workers use totals, clock, origins and scratch by reference, so all must have ended
    // before these are read for the summary or destroyed.
    for (auto& t : threads) t.join();

    for (const auto& [region, n] : totals.runsByRegion) std::printf("runs %s %d\n", qPrintable(region), n);
    std::printf("runs %d\ncrashes %d\nhangs %d\n", totals.runs.load(), totals.crashes.load(), totals.hangs.load());
    std::printf("failed runs %d\npeak child memory %.1f MB\nseconds %.1f\n", totals.failed.load(),
                double(totals.peakRssKiB.load()) / 1024.0, double(clock.elapsed()) / 1000.0);
    return totals.crashes.load() + totals.hangs.load() > 0 ? 1 : 0;
}
