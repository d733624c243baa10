#include "foundation/Zip.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

namespace {

bool makeZip(const QString& file, const QList<std::pair<QByteArray, QByteArray>>& entries)
{
    int err = 0;
    zip_t* z = zip_open(file.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return false;
    for (const auto& [name, data] : entries) {
        void* copy = malloc(size_t(std::max<qsizetype>(data.size(), 1)));
        memcpy(copy, data.constData(), size_t(data.size()));
        zip_source_t* src = zip_source_buffer(z, copy, zip_uint64_t(data.size()), 1);
        if (zip_file_add(z, name.constData(), src, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
    }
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
    const QString out = dir.filePath("cache/pkg");
    QStringList refused;
    QString error;
    EXPECT_TRUE(ExtractZipArchive(zipFile, out, &error, &refused)) << error.toStdString();
    EXPECT_EQ(testsupport::ListFilesRecursive(dir.path()), (QStringList{"cache/pkg/good/ok.txt", "evil.zip"}));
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
