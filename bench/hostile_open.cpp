// Opening applications that grow one dimension far beyond the usual (thousands of equal sibling
// sections, long lifecycle chains, namespace declarations by the hundred thousand, a title of line
// breaks, a study tagging file of unmatched references, DTDs that include themselves or list a
// huge choice): one line per case with the time of the open (read, merge, every leaf's lifecycle
// status, and the study tagging file read whole where the case has one) and its peak memory.
// Work that grows faster than the input shows as a figure far above the others.
//
//   bench_hostile_open                    every case at its default size
//   bench_hostile_open --case NAME        one case (repeatable)
//   bench_hostile_open --scale F          every size multiplied by F
//   bench_hostile_open --timeout S        seconds a case may take (default 120); longer shows "> S"
//   bench_hostile_open --keep DIR         the applications are written into DIR/<case> and kept
//
// Each case is opened in a child process, so that its peak memory is its own.

#include "foundation/Xml.h"
#include "parsing/ApplicationReader.h"
#include "parsing/CurrentView.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"

#include "BenchSupport.h"
#include "ScaleCases.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

// The most memory this process has held since it started its program (VmHWM: unlike the resource
// usage figure, not carried over from the parent that started it); -1 when unknown.
long PeakOfThisProgramKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

const ectdgen::ScaleCase* FindCase(const QList<ectdgen::ScaleCase>& cases, const QString& name)
{
    for (const ectdgen::ScaleCase& c : cases)
        if (c.name == name) return &c;
    return nullptr;
}

// The measured open, in this process; prints "seconds peak-KiB leaves warnings".
int Measure(const ectdgen::ScaleCase& c, const QString& folder)
{
    QElapsedTimer t;
    t.start();
    TDmParse catalog;
    TReadOptions options = catalog.ReadOptions;
    options.ShowWarningInfo = c.dtdCheck;
    const std::shared_ptr<TOpenedApplication> document = catalog.NewDocument(options);
    TApplicationReader parse(*document);
    parse.BackboneInfoManager->BackboneType = btApplication;
    parse.FillBackboneInfoList(folder);
    BuildMergedView(*document, *parse.ApplicationInfo, true);
    InvalidateLifecycleIndex(*document);
    std::vector<TLeafInfo*> leaves;
    for (TSubmissionInfo* s : parse.ApplicationInfo->GetSubmissionList())
        for (TItemNodeInfo* rec : s->ItemNodeInfoList)
            if (rec->NodeType == ntLeaf && rec->LeafInfo) leaves.push_back(rec->LeafInfo);
    StoreLeafLifecycleStatuses(*document, leaves, false);
    int linked = 0;
    if (!c.studyFile.isEmpty()) {
        // Owned by the open's store.
        const TSTFLeafInfo* study = parse.ParseSTFLeafInfo(folder + u'/' + c.studyFile, false);
        if (study)
            for (const TSTFDocContent* content : study->STFDocContentList)
                if (content && content->LinkLeafInfo) ++linked;
    }
    const double seconds = t.elapsed() / 1000.0;
    std::printf("%.3f %ld %d %d %d\n", seconds, PeakOfThisProgramKiB(), int(leaves.size()),
                int(document->BrokenSubmissionsInfoList.size() / 2), linked);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    xml::InitXmlLibrary();
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Measures opening applications that grow one dimension."));
    cli.addHelpOption();
    cli.addOption(
        {QStringLiteral("case"), QStringLiteral("A case to run (all when not given)."), QStringLiteral("name")});
    cli.addOption(
        {QStringLiteral("scale"), QStringLiteral("Factor on every size."), QStringLiteral("f"), QStringLiteral("1")});
    cli.addOption({QStringLiteral("timeout"), QStringLiteral("Seconds a case may take."), QStringLiteral("s"),
                   QStringLiteral("120")});
    cli.addOption({QStringLiteral("list"), QStringLiteral("Lists the cases.")});
    cli.addOption({QStringLiteral("keep"), QStringLiteral("Writes the applications into DIR/<case> and keeps them."),
                   QStringLiteral("dir")});
    cli.addOption({QStringLiteral("measure-only"), QStringLiteral("Internal: open FOLDER as case NAME here."),
                   QStringLiteral("name")});
    cli.process(app);
    const QList<ectdgen::ScaleCase> cases = ectdgen::ScaleCases();

    if (cli.isSet(QStringLiteral("measure-only"))) {
        const ectdgen::ScaleCase* c = FindCase(cases, cli.value(QStringLiteral("measure-only")));
        if (!c || cli.positionalArguments().isEmpty()) return 2;
        return Measure(*c, cli.positionalArguments().first());
    }
    if (cli.isSet(QStringLiteral("list"))) {
        for (const ectdgen::ScaleCase& c : cases)
            std::printf("%-26s %8d  %s\n", qPrintable(c.name), c.defaultSize, qPrintable(c.description));
        return 0;
    }

    QStringList wanted = cli.values(QStringLiteral("case"));
    for (const QString& name : wanted)
        if (!FindCase(cases, name)) {
            std::fprintf(stderr, "unknown case %s (see --list)\n", qPrintable(name));
            return 1;
        }
    const double scale = cli.value(QStringLiteral("scale")).toDouble();
    const int timeout = cli.value(QStringLiteral("timeout")).toInt();
    QTemporaryDir tmp;
    const QString root = cli.isSet(QStringLiteral("keep")) ? cli.value(QStringLiteral("keep")) : tmp.path();
    std::printf("%-26s %9s %11s %10s\n", "case", "size", "open s", "peak MB");
    for (const ectdgen::ScaleCase& c : cases) {
        if (!wanted.isEmpty() && !wanted.contains(c.name)) continue;
        const int size = std::max(1, int(c.defaultSize * scale));
        const QString folder = root + u'/' + c.name;
        QString error;
        if (!ectdgen::WriteScaleCase(c.name, size, folder, &error)) {
            std::printf("%-26s %9d  generation failed: %s\n", qPrintable(c.name), size, qPrintable(error));
            continue;
        }
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure-only"), c.name, folder});
        if (!child.waitForFinished(timeout * 1000)) {
            child.kill(); // the child this loop started
            child.waitForFinished(-1);
            std::printf("%-26s %9d %11s %10s\n", qPrintable(c.name), size,
                        qPrintable(QStringLiteral("> %1").arg(timeout)), "-");
            std::fflush(stdout);
            continue;
        }
        const QStringList figures = QString::fromLocal8Bit(child.readAllStandardOutput()).simplified().split(u' ');
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || figures.size() < 2) {
            std::printf("%-26s %9d  failed (exit %d)\n", qPrintable(c.name), size, child.exitCode());
            continue;
        }
        std::printf("%-26s %9d %11.2f %10.1f\n", qPrintable(c.name), size, figures[0].toDouble(),
                    figures[1].toDouble() / 1024.0);
        std::fflush(stdout);
    }
    return 0;
}
