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

#include "foundation/ItemNodeInfo.h"
#include "foundation/Xml.h"
#include "parsing/ParseModule.h"
#include "checksum/ChecksumCheck.h"
#include "checksum/ChecksumList.h"

#include "BenchSupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>

namespace {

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
    bench::AddApplicationOptions(cli);
    cli.addOption({QStringLiteral("threads"),
                   QStringLiteral("Files hashed at once in the second run (0: the default)."), QStringLiteral("n"),
                   QStringLiteral("0")});
    cli.process(app);
    QTemporaryDir tmp;
    const QString folder = bench::ApplicationFolder(cli, tmp);
    if (folder.isEmpty()) return 1;

    // The work list the command builds for the whole application.
    TDmParse catalog;
    const std::shared_ptr<TOpenedApplication> document = bench::TimedOpen(catalog, folder);
    TOpenedApplication& parse = *document;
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

    const QString md5sum = QStringLiteral("md5sum");
    bench::SecondsOfTool(md5sum, {}, files); // both measurements start from a warm cache
    int counts[5] = {0, 0, 0, 0, 0};
    int unused[5] = {0, 0, 0, 0, 0};
    const double floor = bench::SecondsOfTool(md5sum, {}, files);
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
