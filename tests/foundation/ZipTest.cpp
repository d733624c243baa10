/*
 * Exercises zip extraction through two functions: ExtractZipArchive called directly, and
 * UnzipFileToLocalDir together with its reporter callback and log lines. The tests work in a
 * temporary folder of their own, extract to a subfolder of it and look at the return value and the
 * files left on disk. The two functions differ on entries that point outside the target: both
 * still extract the good ones, but the first returns true and lists the refused names, while the
 * second returns false and reports once.
 */
#include "foundation/Zip.h"
#include "common/ProgramLog.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>

namespace {

// Entry names go into the archive byte for byte, so a test can store backslashes, absolute paths
// and ".." parts.
bool makeZip(const QString& file, const QList<std::pair<QByteArray, QByteArray>>& entries)
{
    int err = 0;
    zip_t* z = zip_open(file.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return false;
    for (const auto& [name, data] : entries) {
        // The last argument of zip_source_buffer hands the buffer to libzip, which releases it
        // with free(), so it has to come from malloc. An empty entry still asks for 1 byte,
        // because malloc(0) may return null.
        void* copy = malloc(size_t(std::max<qsizetype>(data.size(), 1)));
        memcpy(copy, data.constData(), size_t(data.size()));
        zip_source_t* src = zip_source_buffer(z, copy, zip_uint64_t(data.size()), 1);
        if (zip_file_add(z, name.constData(), src, ZIP_FL_OVERWRITE) < 0) {
            // The archive takes over the source only when the add succeeds. After a failure the
            // source is still ours to free, and zip_discard drops the archive without writing it.
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
    }
    // libzip writes the file on closing, so an error in writing shows up here and not in the loop.
    return zip_close(z) == 0;
}

} // namespace

TEST(Zip, ExtractsWithRelativePathsAndOverwrites)
{
    QTemporaryDir dir;
    const QString zipFile = dir.filePath("pkg.zip");
    ASSERT_TRUE(makeZip(
        zipFile, {{"0000/index.xml", "<ectd/>"}, {"0000/m1/us/cover.pdf", "%PDF"}, {"0000\\m2\\win.pdf", "%PDF2"}}));
    const QString out = dir.filePath("out");
    testsupport::WriteFile(out + "/0000/index.xml", "old");
    QFile::setPermissions(out + "/0000/index.xml", QFileDevice::ReadOwner);
    QString error;
    ASSERT_TRUE(ExtractZipArchive(zipFile, out, &error)) << error.toStdString();
    EXPECT_EQ(testsupport::ReadFile(out + "/0000/index.xml"), "<ectd/>") << "read-only file replaced";
    EXPECT_EQ(testsupport::ReadFile(out + "/0000/m1/us/cover.pdf"), "%PDF");
    EXPECT_EQ(testsupport::ReadFile(out + "/0000/m2/win.pdf"), "%PDF2");
}

TEST(Zip, HostileEntriesAreRefusedAndGoodOnesExtracted)
{
    QTemporaryDir dir;
    const QString zipFile = dir.filePath("evil.zip");
    ASSERT_TRUE(makeZip(zipFile,
                        {{"../x", "escape"},
                         {"/abs", "absolute"},
                         {"a/../../y", "escape2"},
                         {"good/ok.txt", "ok"},
                         {"..\\z", "escape3"}}));
    // Two levels deep on purpose: "../x" would land in cache/x and "a/../../y" in cache/y, both
    // still inside the temporary folder and so visible in the listing below.
    const QString out = dir.filePath("cache/pkg");
    QStringList refused;
    QString error;
    EXPECT_TRUE(ExtractZipArchive(zipFile, out, &error, &refused)) << error.toStdString();
    EXPECT_EQ(testsupport::ListFilesRecursive(dir.path()), (QStringList{"cache/pkg/good/ok.txt", "evil.zip"}));
    // Four of the five entries, the backslash form of ".." among them; only good/ok.txt passes.
    EXPECT_EQ(refused.size(), 4);
}

TEST(Zip, BrokenArchiveGivesAnError)
{
    QTemporaryDir dir;
    testsupport::WriteFile(dir.filePath("bad.zip"), "not a zip");
    QString error;
    EXPECT_FALSE(ExtractZipArchive(dir.filePath("bad.zip"), dir.filePath("out"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ExtractZipArchive(dir.filePath("missing.zip"), dir.filePath("out"), &error));
}

// ---- UnzipFileToLocalDir: the extraction the program runs, with its reporter and log lines

namespace {

struct UnzipCase {
    const char* name;
    QList<std::pair<QByteArray, QByteArray>> entries; // empty: a damaged archive
    bool result;
    QStringList files; // below the work folder afterwards
    // Expected calls of the reporter, counted per archive and not per entry: zip_slip holds two
    // bad entries and still expects 1.
    int reports;
};

void PrintTo(const UnzipCase& c, std::ostream* os) { *os << c.name; }

class UnzipTest : public ::testing::TestWithParam<UnzipCase> { };

} // namespace

TEST_P(UnzipTest, ExtractsBelowTheTargetOnly)
{
    const UnzipCase& c = GetParam();
    QTemporaryDir dir;
    const QString zipFile = dir.filePath("pkg.zip");
    if (c.entries.isEmpty()) {
        ASSERT_TRUE(testsupport::WriteFile(zipFile, "PK\x03\x04 this is no archive"));
    } else {
        ASSERT_TRUE(makeZip(zipFile, c.entries));
    }
    ASSERT_TRUE(testsupport::WriteFile(dir.filePath("out/0000/index.xml"), "old"));
    QFile::setPermissions(dir.filePath("out/0000/index.xml"), QFileDevice::ReadOwner);

    QStringList reports;
    SetUnzipErrorReporter([&](const QString& m) { reports.append(m); });
    testsupport::LogCapture log;
    const bool ok = UnzipFileToLocalDir(zipFile, dir.filePath("out"));
    // The callback refers to the local list, so it is removed before a failing ASSERT can leave
    // the test and destroy that list.
    SetUnzipErrorReporter({});

    EXPECT_EQ(ok, c.result);
    QStringList files = testsupport::ListFilesRecursive(dir.path());
    files.removeAll("pkg.zip");
    EXPECT_EQ(files, c.files);
    if (c.result) {
        EXPECT_EQ(testsupport::ReadFile(dir.filePath("out/0000/index.xml")), "<ectd/>") << "read-only file replaced";
    }
    // Fatal on a mismatch, because reports[0] is read next.
    ASSERT_EQ(reports.size(), c.reports);
    if (c.reports) {
        EXPECT_TRUE(reports[0].endsWith(" [pkg.zip].")) << reports[0].toStdString();
    }
    const QStringList entries = log.lines();
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_TRUE(entries.last().endsWith("unzip file to " + dir.filePath("out") + " result is "
                                        + (c.result ? "True" : "False")));
    // The full archive path stands between carriage returns inside a single log entry, so the
    // search covers both separators.
    const qsizetype errorLines = std::count_if(entries.begin(), entries.end(), [&](const QString& e) {
        return e.contains(" - unzip file error. \r" + zipFile + "\r");
    });
    EXPECT_EQ(errorLines, c.reports);
    if (c.entries.isEmpty()) {
        EXPECT_EQ(entries.size(), 2) << "a damaged archive: two log lines";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnzipTest,
    ::testing::Values(
        UnzipCase{"package",
                  {{"0000/index.xml", "<ectd/>"}, {"0000/m5/stf.xml", "<stf/>"}, {"0000\\m1\\a.pdf", "%PDF"}},
                  true,
                  {"out/0000/index.xml", "out/0000/m1/a.pdf", "out/0000/m5/stf.xml"},
                  0},
        UnzipCase{"damaged", {}, false, {"out/0000/index.xml"}, 1},
        UnzipCase{"zip_slip",
                  {{"../escape.txt", "x"}, {"0000/../../escape2.txt", "y"}, {"good.txt", "ok"}},
                  false,
                  {"out/0000/index.xml", "out/good.txt"},
                  1}),
    [](const auto& info) { return std::string(info.param.name); });
