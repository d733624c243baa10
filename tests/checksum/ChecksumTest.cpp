// Checksums: the digests, one entry's outcome, runs over lists (order, cancel, a file changing
// while it is read), the work list and its backbone items, and the worker pattern.

#include "checksum/ChecksumCheck.h"
#include "checksum/ChecksumList.h"
#include "common/Worker.h"
#include "foundation/BackboneInfo.h"
#include "foundation/md5.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <thread>

using testsupport::WriteFile;

// This file's own helpers and tests, apart from those of the files compiled with it.
namespace checksum_test {

namespace {

// Runs the checksum code and the worker against real temporary files and threads, with expected
// digests computed here through Qt's own hash class. A TChecksumJob carries an address and a
// stated checksum into CheckChecksumJob, which answers with a TChecksumOutcome; RunChecksumJobs
// does this for a vector of jobs and hands each outcome to a callback. TChecksumWorkList gathers
// TLeafInfo items, which ChecksumJobOf turns into such jobs. The worker tests play the main
// thread: posted results arrive only when that thread serves its events, through WaitFor,
// processEvents or the worker's Shutdown.
QString Md5Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Serves the calling thread's events between looks at `done`, because results posted to the main
// thread would not arrive if it merely slept. The condition is asked once more at the end, so one
// that came true in the last slice still counts; a timeout gives false instead of hanging the
// test.
bool WaitFor(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

} // namespace

TEST(Md5, DigestsAreLowerCaseHexOfTheBytes)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath("empty.pdf");
    const QString big = dir.filePath("big.bin");
    // The odd 17 bytes leave a short last chunk after three full ones, so a read that assumes
    // whole chunks gives another digest.
    QByteArray bytes(3 * 1024 * 1024 + 17, '\0');
    // The pattern repeats every 251 bytes, which does not divide 1 MiB: the second chunk starts at
    // phase 149, not 0. Chunks therefore differ, and one that is skipped, doubled or swapped shows
    // in the digest.
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 % 251);
    ASSERT_TRUE(WriteFile(empty, {}));
    ASSERT_TRUE(WriteFile(big, bytes));
    EXPECT_EQ(GetFileMD5(empty), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(GetFileMD5(big), Md5Of(bytes)); // across several 1 MiB chunks
    // A file that cannot be read gives an empty string, which keeps it apart from an empty file,
    // whose digest is the well-known one of zero bytes.
    EXPECT_EQ(GetFileMD5(dir.filePath("missing")), QString());
    EXPECT_EQ(GetStringMD5(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    // The expected digest is that of the two bytes "a?": the accented letter goes in as a question
    // mark, not as its UTF-8 bytes.
    EXPECT_EQ(GetStringMD5(QString::fromUtf8("aé")), Md5Of("a?"));
}

namespace {

// One row of the table for CheckChecksumJob. `content` also yields the right digest when the file
// is not written, so a missing file can still have a correct checksum stated for it.
struct JobCase {
    const char* name;
    QByteArray content; // written unless `missing`
    bool missing;
    QString stated; // "$" stands for the right digest, "$U" for it in capitals
    QString type;
    TChecksumVerifyStatus expected;
    bool digestKept; // ActualChecksum keeps its earlier value
};
// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// JobCase; failures then print the row's name instead of a dump of its bytes.
void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name; }

class ChecksumOutcome : public ::testing::TestWithParam<JobCase> { };

} // namespace

TEST_P(ChecksumOutcome, OfOneEntry)
{
    const JobCase& c = GetParam();
    QTemporaryDir dir;
    const QString file = dir.filePath("doc.pdf");
    if (!c.missing) {
        ASSERT_TRUE(WriteFile(file, c.content));
    }
    TChecksumJob job;
    job.url = file;
    job.checksumType = c.type;
    job.status = cvsUnverified;
    // A marker that is no digest, so the checks below can tell whether the outcome kept the old
    // value, cleared it or replaced it.
    job.actual = QStringLiteral("earlier");
    const QString right = Md5Of(c.content);
    // Turns the placeholders into digests: " $ " gives the right one with a blank on each side,
    // while any other text, the empty one included, is stated as it stands.
    job.checksum = c.stated == "$" ? right
        : c.stated == "$U"         ? right.toUpper()
        : c.stated == " $ "        ? " " + right + " "
                                   : c.stated;
    const TChecksumOutcome o = CheckChecksumJob(job);
    EXPECT_EQ(o.status, c.expected);
    // Three results are possible for the digest: kept when the type is not checked, emptied when
    // there is no file, and otherwise the one computed from the bytes, even when the comparison
    // fails.
    if (c.digestKept)
        EXPECT_EQ(o.actual, QStringLiteral("earlier"));
    else if (c.expected == cvsFileNotFound)
        EXPECT_EQ(o.actual, QString());
    else
        EXPECT_EQ(o.actual, right);
}

// The row names become parts of test names, where googletest takes only letters, digits and
// underscores, hence no blanks in them. The "wrong" row states 32 hex digits, so it fails by value
// and not by form.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChecksumOutcome,
    ::testing::Values(JobCase{"correct", "content", false, "$", "md5", cvsVerifiedSucc, false},
                      JobCase{"wrong", "content", false, "0123456789abcdef0123456789abcdef", "md5", cvsVerifiedFailed,
                              false},
                      JobCase{"upperCaseHex", "content", false, "$U", "MD5", cvsVerifiedSucc, false},
                      JobCase{"blanksAround", "content", false, " $ ", " md5 ", cvsVerifiedSucc, false},
                      JobCase{"noStatedChecksum", "content", false, "", "md5", cvsVerifiedFailed, false},
                      JobCase{"zeroBytes", "", false, "$", "md5", cvsVerifiedSucc, false},
                      JobCase{"missingFile", "content", true, "$", "md5", cvsFileNotFound, false},
                      JobCase{"otherType", "content", false, "$", "sha1", cvsUnverified, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChecksumRun, EmptyAddressesAndPresetBackboneItems)
{
    TChecksumJob empty;
    empty.url = QStringLiteral("  ");
    empty.checksumType = QStringLiteral("md5");
    EXPECT_EQ(CheckChecksumJob(empty).status, cvsEmptyUrl);
    TChecksumJob preset;
    // With the flag set the given status is the answer. The address below exists on many Linux
    // systems, so there a lookup of the file could not have led to "not found".
    preset.presetOutcome = true;
    preset.status = cvsFileNotFound;
    preset.url = QStringLiteral("/etc/hostname");
    EXPECT_EQ(CheckChecksumJob(preset).status, cvsFileNotFound);
}

TEST(ChecksumRun, OutcomesComeInListOrderWhateverTheThreads)
{
    QTemporaryDir dir;
    std::vector<TChecksumJob> jobs;
    for (int i = 0; i < 60; ++i) {
        // Big and small files mixed, so that later ones finish first.
        const QByteArray bytes(i % 7 == 0 ? 2 * 1024 * 1024 : 10 + i, static_cast<char>('a' + i % 26));
        const QString f = dir.filePath(QStringLiteral("f%1").arg(i));
        ASSERT_TRUE(WriteFile(f, bytes));
        // The braces fill the fields by their order in TChecksumJob. The address, the checksum and
        // the type are all strings, so swapping them there would still compile and silently break
        // these jobs.
        jobs.push_back(
            {f, i % 3 ? Md5Of(bytes) : QStringLiteral("bad"), QStringLiteral("md5"), false, cvsUnverified, {}});
    }
    // One thread and four must give the same sequence. With four, job 1 (11 bytes) can be done
    // long before job 0 (2 MiB), so its outcome has to be held back until job 0 is handed over.
    for (int threads : {1, 4}) {
        std::atomic<bool> stop{false};
        QList<int> order;
        // The callback appends to a plain list without a lock, so it relies on the calls not
        // overlapping, whatever the number of threads.
        const int n = RunChecksumJobs(jobs, threads, stop, [&](int i, const TChecksumOutcome& o) {
            order << i;
            EXPECT_EQ(o.status, i % 3 ? cvsVerifiedSucc : cvsVerifiedFailed) << i;
        });
        EXPECT_EQ(n, 60);
        QList<int> expected;
        for (int i = 0; i < 60; ++i) expected << i;
        EXPECT_EQ(order, expected) << threads;
    }
}

TEST(ChecksumRun, AStopHandsOverNothingMore)
{
    QTemporaryDir dir;
    std::vector<TChecksumJob> jobs;
    for (int i = 0; i < 40; ++i) {
        const QString f = dir.filePath(QStringLiteral("f%1").arg(i));
        ASSERT_TRUE(WriteFile(f, QByteArray(1000, 'x')));
        jobs.push_back({f, Md5Of(QByteArray(1000, 'x')), QStringLiteral("md5"), false, cvsUnverified, {}});
    }
    for (int threads : {1, 4}) {
        std::atomic<bool> stop{false};
        int seen = 0;
        // The stop is raised inside the tenth call. Other threads may have finished later jobs by
        // then, yet their outcomes must be dropped, and the returned count covers only what was
        // handed over.
        const int n = RunChecksumJobs(jobs, threads, stop, [&](int, const TChecksumOutcome&) {
            if (++seen == 10) stop = true;
        });
        EXPECT_EQ(n, 10);
        EXPECT_EQ(seen, 10);
    }
}

TEST(ChecksumRun, AFileChangedWhileItIsReadIsVerifiedOnlyWhenItsBytesMatch)
{
    QTemporaryDir dir;
    const QString f = dir.filePath("moving.bin");
    // Both contents have the same length and the file is rewritten in place, so its size gives no
    // hint of the change.
    const QByteArray before(24 * 1024 * 1024, 'a');
    const QByteArray after(24 * 1024 * 1024, 'b');
    ASSERT_TRUE(WriteFile(f, before));
    const QString stated = Md5Of(before);
    std::atomic<bool> quit{false};
    // Rewrites the file in place, half by half, while it is being hashed.
    std::thread writer([&] {
        // `quit` is looked at only between rounds, so a round that has begun writes both halves.
        // From the second round on the bytes are already the new ones, and only the file's times
        // move.
        for (int round = 0; round < 6 && !quit; ++round) {
            QFile out(f);
            // ReadWrite keeps the old bytes until they are overwritten; WriteOnly alone would
            // truncate the file first.
            if (!out.open(QIODevice::ReadWrite)) return;
            out.write(after.left(after.size() / 2));
            // Pushes the first half out of QFile's buffer before the pause, so a reader can meet a
            // file that is half new and half old.
            out.flush();
            QThread::msleep(2);
            out.write(after.mid(after.size() / 2));
            out.close();
        }
    });
    TChecksumJob job{f, stated, QStringLiteral("md5"), false, cvsUnverified, {}};
    // Only EXPECT checks may stand between the start of the thread and its join: an ASSERT would
    // leave the function, and destroying a joinable std::thread ends the program.
    for (int i = 0; i < 4; ++i) {
        const TChecksumOutcome o = CheckChecksumJob(job);
        // Verified only when what was read is what the checksum states. A write that began
        // before the read and is still copying its bytes during it leaves no trace in the file's
        // times, so the digest may be of bytes read across it (seen on a machine whose cores were
        // all busy): such a digest matches none of the file's states, and fails.
        EXPECT_EQ(o.status == cvsVerifiedSucc, o.actual == stated);
        // Whether this error turns up depends on timing, so its text is checked only when there is
        // one.
        if (!o.error.isEmpty()) {
            EXPECT_EQ(o.error, "the file kept changing while it was read");
        }
    }
    quit = true;
    // After the join no write is under way, which makes the last check independent of timing.
    writer.join();
    // Once it is still again the new content fails against the old checksum.
    const TChecksumOutcome last = CheckChecksumJob(job);
    EXPECT_EQ(last.status, cvsVerifiedFailed);
    EXPECT_EQ(last.actual, Md5Of(after));
}

// ---- The work list ----

namespace {

// A small sequence on disk with the records that describe it. `seq` points at `backbone` inside
// the same object, so the fixture must stay where it is and outlive the leaves and lists that use
// it.
struct SequenceFixture {
    QTemporaryDir dir;
    TBackboneInfo backbone;
    TSubmissionInfo seq;
    SequenceFixture(bool withMd5File = true, bool withRegional = true)
    {
        const QString folder = dir.filePath("app/0000");
        WriteFile(folder + "/index.xml", "<ectd/>");
        // The digest is followed by blanks and a second line, so a reader that takes the whole
        // text as the checksum would state the wrong one.
        if (withMd5File) WriteFile(folder + "/index-md5.txt", Md5Of("<ectd/>").toLatin1() + "  \nsecond line\n");
        if (withRegional) WriteFile(folder + "/m1/us/us-regional.xml", "<fda/>");
        backbone.BackboneUrl = folder + "/index.xml";
        backbone.BackboneRootUrl = folder;
        seq.BackboneInfo = &backbone;
        seq.SequenceNumber = "0000";
        // Path and checksum are set even when the regional file was not written; that is how the
        // missing-file case arises.
        seq.RegionXmlFileName = folder + "/m1/us/us-regional.xml";
        seq.RegionXmlCheckSum = Md5Of("<fda/>");
    }
};

} // namespace

TEST(ChecksumWorkList, BackboneItemsComeOncePerSequence)
{
    SequenceFixture s;
    TChecksumWorkList list;
    list.AddBackboneChecksumItems(&s.seq);
    // The second call for the same sequence must add nothing: the count stays at 2, the index
    // first and the regional file after it.
    list.AddBackboneChecksumItems(&s.seq);
    ASSERT_EQ(list.Count(), 2);
    const TLeafInfo* index = list.Items().at(0);
    const TLeafInfo* regional = list.Items().at(1);
    EXPECT_EQ(index->title, QStringLiteral("Index Backbone file"));
    EXPECT_EQ(index->checksum(), Md5Of("<ectd/>")); // first line, trimmed
    EXPECT_EQ(index->ChecksumVerifyItem, cviBackboneFile);
    EXPECT_EQ(index->checksum_type(), QStringLiteral("md5"));
    EXPECT_EQ(index->ChecksumVerifyStatus, cvsUnverified);
    EXPECT_EQ(regional->title, QStringLiteral("Regional Backbone file"));
    EXPECT_EQ(regional->checksum(), s.seq.RegionXmlCheckSum);
    // Carries the items on to the check, which proves that the addresses and checksums put in the
    // list fit the files on disk.
    EXPECT_EQ(CheckChecksumJob(ChecksumJobOf(*index)).status, cvsVerifiedSucc);
    EXPECT_EQ(CheckChecksumJob(ChecksumJobOf(*regional)).status, cvsVerifiedSucc);
}

TEST(ChecksumWorkList, MissingChecksumFileAndRegionalFilePresetTheirStatus)
{
    SequenceFixture s(false, false);
    TChecksumWorkList list;
    list.AddBackboneChecksumItems(&s.seq);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items().at(0)->ChecksumVerifyStatus, cvsVerifiedFailed);
    EXPECT_EQ(list.Items().at(1)->ChecksumVerifyStatus, cvsFileNotFound);
    // The index item is still checked (and fails: nothing was stated); the regional one is not.
    const TChecksumOutcome index = CheckChecksumJob(ChecksumJobOf(*list.Items().at(0)));
    EXPECT_EQ(index.status, cvsVerifiedFailed);
    EXPECT_EQ(index.actual, Md5Of("<ectd/>"));
    // Both items start with a status other than unverified, but only the regional one becomes a
    // preset job. Treating the index item likewise would lose the digest expected above.
    EXPECT_TRUE(ChecksumJobOf(*list.Items().at(1)).presetOutcome);
}

TEST(ChecksumWorkList, ALeafIsListedEachTimeAfterItsBackboneItems)
{
    SequenceFixture s;
    TLeafInfo a, b;
    for (TLeafInfo* l : {&a, &b}) {
        l->SubmInfo = &s.seq;
        l->SetChecksumType("md5");
    }
    a.ID = "a";
    a.url = s.dir.filePath("app/0000/a.pdf");
    b.ID = "b";
    b.url = s.dir.filePath("app/0000/b.pdf");
    // Starts with the wrong kind on purpose: adding the leaf has to set it to cviLeafFile, as
    // checked below.
    b.ChecksumVerifyItem = cviBackboneFile;
    TChecksumWorkList list;
    list.AddLeafToVerifyList(&a);
    list.AddLeafToVerifyList(&b);
    list.AddLeafToVerifyList(&a);
    // The backbone items come once; a leaf met again in its own container file is listed again.
    ASSERT_EQ(list.Count(), 5);
    EXPECT_EQ(list.Items().at(0)->ChecksumVerifyItem, cviBackboneFile);
    EXPECT_EQ(list.Items().at(1)->ChecksumVerifyItem, cviBackboneFile);
    // The list holds the addresses of the caller's own leaves. These live on the stack, so the
    // list must not delete them when it is cleared.
    EXPECT_EQ(list.Items().at(2), &a);
    EXPECT_EQ(list.Items().at(3), &b);
    EXPECT_EQ(list.Items().at(4), &a);
    EXPECT_EQ(b.ChecksumVerifyItem, cviLeafFile);
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
}

TEST(ChecksumWorkList, ASecondLeafIsLeftOutOnlyWhenTheSameDocumentCameFromAnotherContainer)
{
    // A second leaf is dropped only when three things meet: an equal ID that is not empty, the
    // same file and a different container. Each row that stays listed breaks one of them.
    struct Case {
        const char* name;
        QString id, otherId, container, otherContainer, file, otherFile;
        bool listed;
    };
    const QString idx = "app/0000/index.xml";
    const QString stf = "app/0000/m5/stf-1.xml";
    const Case cases[] = {
        {"same document, same container", "a", "a", idx, idx, "a.pdf", "a.pdf", true},
        {"same document, other container", "a", "a", idx, stf, "a.pdf", "a.pdf", false},
        {"other ID, other container", "a", "b", idx, stf, "a.pdf", "a.pdf", true},
        {"other file, other container", "a", "a", idx, stf, "a.pdf", "b.pdf", true},
        {"no ID, other container", "", "", idx, stf, "a.pdf", "a.pdf", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SequenceFixture s;
        TLeafInfo first, second;
        first.SubmInfo = second.SubmInfo = &s.seq;
        first.ID = c.id;
        second.ID = c.otherId;
        first.containerFile = s.dir.filePath(c.container);
        second.containerFile = s.dir.filePath(c.otherContainer);
        first.url = s.dir.filePath("app/0000/" + c.file);
        second.url = s.dir.filePath("app/0000/" + c.otherFile);
        TChecksumWorkList list;
        list.AddLeafToVerifyList(&first);
        list.AddLeafToVerifyList(&second);
        // Two backbone items come first, so the count is 3 with one leaf and 4 with both.
        ASSERT_EQ(list.Count(), c.listed ? 4 : 3);
        EXPECT_EQ(list.Items().at(2), &first);
        if (c.listed) {
            EXPECT_EQ(list.Items().at(3), &second);
        }
    }
}

// ---- The worker pattern ----

TEST(Worker, OneRunAtATimeAndResultsOnTheMainThread)
{
    TWorker worker;
    std::atomic<bool> release{false};
    QList<int> got;
    QList<bool> onMain;
    bool finished = false;
    QObject::connect(&worker, &TWorker::finished, [&](bool stopped) { finished = !stopped; });
    // The run holds on until `release` is set, so the worker is certain to be busy when the second
    // Start is tried. The posted function takes `i` by value because it runs later, when the loop
    // has moved on.
    ASSERT_TRUE(worker.Start([&](TWorker& w) {
        for (int i = 0; i < 5; ++i)
            w.Post([&, i] {
                got << i;
                onMain << (QThread::currentThread() == qApp->thread());
            });
        while (!release) QThread::msleep(1);
    }));
    EXPECT_TRUE(worker.IsRunning());
    // A Start during a run is refused with false and not queued; `got` below would not show it, so
    // the return value is checked.
    EXPECT_FALSE(worker.Start([](TWorker&) {}));
    release = true;
    ASSERT_TRUE(WaitFor([&] { return finished; }));
    EXPECT_EQ(got, (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(onMain, (QList<bool>(5, true)));
    EXPECT_FALSE(worker.IsRunning());
    // Once a run has ended the same object takes another.
    EXPECT_TRUE(worker.Start([](TWorker&) {}));
    ASSERT_TRUE(WaitFor([&] { return !worker.IsRunning(); }));
}

TEST(Worker, ShutdownStopsTheRunAndDeliversWhatItPosted)
{
    int delivered = 0;
    bool stoppedSeen = false;
    {
        TWorker worker;
        QObject::connect(&worker, &TWorker::finished, [&](bool stopped) { stoppedSeen = stopped; });
        worker.Start([&](TWorker& w) {
            while (!w.StopRequested()) {
                // The main thread serves no events while it sleeps, so these posts pile up until
                // Shutdown delivers them.
                w.Post([&] { ++delivered; });
                QThread::msleep(1);
            }
            // Posted after the stop request. At about one post per millisecond the loop reaches
            // nowhere near 1000 in 20 ms, so a total of 1000 or more shows that this last one came
            // through too.
            w.Post([&] { delivered += 1000; });
        });
        QThread::msleep(20);
        worker.Shutdown();
        EXPECT_FALSE(worker.IsRunning());
        EXPECT_GE(delivered, 1000);
    }
    EXPECT_TRUE(stoppedSeen);
}

TEST(Worker, AbandonStopsTheRunWithoutServingEventsAndDropsWhatItPosted)
{
    TWorker worker;
    int delivered = 0, timerFired = 0, finishedSeen = 0;
    QObject::connect(&worker, &TWorker::finished, [&](bool) { ++finishedSeen; });
    // Tells the main thread that at least one post is waiting; without it a zero count after
    // Abandon could simply mean that nothing had been posted yet.
    std::atomic<bool> posting{false};
    ASSERT_TRUE(worker.Start([&](TWorker& w) {
        while (!w.StopRequested()) {
            w.Post([&] { ++delivered; });
            posting.store(true);
            QThread::msleep(1);
        }
        w.Post([&] { delivered += 1000; });
    }));
    while (!posting.load()) QThread::msleep(1);
    // A zero timer fires at the next turn of the event loop, so it reveals whether Abandon served
    // any events.
    QTimer::singleShot(0, [&] { ++timerFired; });
    worker.Abandon();
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(timerFired, 0) << "no event is served while the run ends";
    // Serving events now fires the timer but brings neither the posts nor the finished signal:
    // they were dropped, not just delayed.
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(finishedSeen, 0);
    EXPECT_EQ(timerFired, 1);
    // The worker takes a new run.
    bool ran = false;
    ASSERT_TRUE(worker.Start([&](TWorker& w) { w.Post([&] { ran = true; }); }));
    // Ends the run and delivers its post before returning, so `ran` can be read at once.
    worker.Shutdown();
    EXPECT_TRUE(ran);
}

} // namespace checksum_test
