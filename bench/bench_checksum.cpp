// Checksum verification throughput: every leaf and backbone file of an application checked as
// the "Verify Checksum" command checks them, against md5sum over the same files in the same run.
//
//   bench_checksum                 generate 300 sequences / 60,000 leaves, then measure
//   bench_checksum FOLDER          measure an application folder, with the counts to check by hand
//   ... --sequences N --leaves M   the size of the generated application
//   ... --threads N                files hashed at once in the second run (default: one per core, at most 8)
//
// Prints "name value" lines; "ratio md5sum/checksum" is md5sum's time over ours with the default
// number of threads ("ratio md5sum/checksum_1thread" with one).

#include "foundation/Xml.h"
#include "parsing/ParseModule.h"
#include "search/ChecksumCheck.h"
#include "search/ChecksumList.h"

#include "EctdGenerator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>

namespace {

// md5sum over the files in batches below the argument limit; seconds.
double md5sumSeconds(const QStringList& files)
{
    QElapsedTimer t;
    t.start();
    for (qsizetype i = 0; i < files.size(); i += 500) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start(QStringLiteral("md5sum"), files.mid(i, 500));
        if (!p.waitForStarted()) {
            std::fprintf(stderr, "md5sum cannot be started\n");
            return -1;
        }
        p.waitForFinished(-1);
    }
    return t.elapsed() / 1000.0;
}

double checksumSeconds(const std::vector<TChecksumJob>& jobs, int threads, int counts[5])
{
    std::atomic<bool> stop{false};
    QElapsedTimer t;
    t.start();
    RunChecksumJobs(jobs, threads, stop, [&](int, const TChecksumOutcome& o) { ++counts[o.status]; });
    return t.elapsed() / 1000.0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    xml::InitXmlLibrary();
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Measures checksum verification."));
    cli.addHelpOption();
    cli.addOption({QStringLiteral("sequences"), QStringLiteral("Sequences to generate."), QStringLiteral("n"),
                   QStringLiteral("300")});
    cli.addOption({QStringLiteral("leaves"), QStringLiteral("Leaves to generate."), QStringLiteral("n"),
                   QStringLiteral("60000")});
    cli.addOption({QStringLiteral("threads"),
                   QStringLiteral("Files hashed at once in the second run (0: the default)."), QStringLiteral("n"),
                   QStringLiteral("0")});
    cli.addPositionalArgument(QStringLiteral("folder"),
                              QStringLiteral("Application folder to measure instead of a generated one."));
    cli.process(app);
    const QStringList args = cli.positionalArguments();

    QTemporaryDir tmp;
    QString folder;
    if (!args.isEmpty()) {
        folder = QFileInfo(args.first()).absoluteFilePath();
    } else {
        folder = tmp.filePath(QStringLiteral("application"));
        QElapsedTimer t;
        t.start();
        const auto desc = ectdgen::LargeApplication(cli.value(QStringLiteral("sequences")).toInt(),
                                                    cli.value(QStringLiteral("leaves")).toInt());
        const auto written = ectdgen::WriteApplication(desc, folder);
        if (!written.ok) {
            std::fprintf(stderr, "generation failed: %s\n", qPrintable(written.error));
            return 1;
        }
        std::printf("generated %d sequences, %lld leaves in %.1f s\n", int(desc.sequences.size()),
                    static_cast<long long>(written.leaves.size()), t.elapsed() / 1000.0);
    }

    // The work list the command builds for the whole application.
    TDmParse parse;
    DmParse = &parse;
    parse.BackboneInfoManager->BackboneType =
        QFileInfo::exists(folder + QStringLiteral("/index.xml")) ? btSubmission : btApplication;
    parse.FillBackboneInfoList(folder);
    TChecksumWorkList list;
    for (TSubmissionInfo* s : parse.ApplicationInfo->GetSubmissionList())
        for (TItemNodeInfo* rec : s->ItemNodeInfoList)
            if (rec->NodeType == ntLeaf && rec->LeafInfo) list.AddLeafToVerifyList(rec->LeafInfo);
    std::vector<TChecksumJob> jobs;
    QStringList files;
    QSet<QString> seen;
    qint64 bytes = 0;
    for (const TLeafInfo* leaf : list.Items()) {
        jobs.push_back(ChecksumJobOf(*leaf));
        const QFileInfo info(leaf->url);
        if (!info.isFile() || seen.contains(leaf->url)) continue;
        seen.insert(leaf->url);
        files << leaf->url;
        bytes += info.size();
    }
    DmParse = nullptr;

    md5sumSeconds(files); // both measurements start from a warm cache
    int counts[5] = {0, 0, 0, 0, 0};
    int unused[5] = {0, 0, 0, 0, 0};
    const double floor = md5sumSeconds(files);
    const double one = checksumSeconds(jobs, 1, unused);
    const int threads = cli.value(QStringLiteral("threads")).toInt();
    const double many = checksumSeconds(jobs, threads, counts);

    std::printf("entries %lld\n", static_cast<long long>(jobs.size()));
    std::printf("files %lld\n", static_cast<long long>(files.size()));
    std::printf("megabytes %.1f\n", bytes / 1048576.0);
    std::printf("md5sum_seconds %.3f\n", floor);
    std::printf("checksum_1thread_seconds %.3f\n", one);
    std::printf("checksum_seconds %.3f\n", many);
    std::printf("threads %d\n", threads > 0 ? threads : DefaultChecksumThreads());
    if (one > 0) std::printf("ratio md5sum/checksum_1thread %.2f\n", floor / one);
    if (many > 0) std::printf("ratio md5sum/checksum %.2f\n", floor / many);
    std::printf("verified %d\n", counts[cvsVerifiedSucc]);
    std::printf("failed %d\n", counts[cvsVerifiedFailed]);
    std::printf("not found %d\n", counts[cvsFileNotFound]);
    std::printf("empty address %d\n", counts[cvsEmptyUrl]);
    std::printf("not checked %d\n", counts[cvsUnverified]);
    return 0;
}
