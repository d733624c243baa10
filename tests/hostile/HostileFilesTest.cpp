// Hostile inputs met outside the XML readers: documents that lie outside the application,
// folders and files that cannot be read, and zip packages that try to write elsewhere or unpack
// without end.

#include "support/TestParse.h"
#include "common/FileKinds.h"
#include "foundation/Zip.h"
#include "parsing/DocumentLocation.h"
#include "parsing/ParseModule.h"
#include "support/TestSupport.h"

#include "EctdGenerator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using testsupport::ScopedEnv;

namespace {

// Opens an application inside the test process and keeps the result for lookups. The member order
// matters: appDir comes first, so the environment variable is set before TestParse is built and
// outlives it.
struct Opened {
    ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    TestParse parse;
    explicit Opened(const QString& folder)
    {
        // The type has to be set before the fill, which starts reading the folder at once.
        parse.BackboneInfoManager->BackboneType = btApplication;
        parse.FillBackboneInfoList(folder);
    }
    // Carries a pointer to the document held by `parse`, so the context must not outlive this
    // object.
    TLocationContext Locations() const { return TLocationContext{nullptr, &parse.Document()}; }
    // Walks the submissions in order and returns the first leaf whose href contains the text, or
    // null when none does. A short part such as ".pdf" can match many leaves, so pass enough of
    // the path to single one out.
    TLeafInfo* leafWithHref(const QString& hrefPart) const
    {
        for (TSubmissionInfo* s : parse.ApplicationInfo->GetSubmissionList())
            for (TItemNodeInfo* rec : s->ItemNodeInfoList)
                if (rec->NodeType == ntLeaf && rec->LeafInfo && rec->LeafInfo->xlink_href.contains(hrefPart))
                    return rec->LeafInfo;
        return nullptr;
    }
};

class HostileDocuments : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString app, outside;
    void SetUp() override
    {
        app = tmp.filePath("app");
        outside = tmp.filePath("outside");
        ectdgen::WriteOptions options;
        options.dtdDir = testsupport::DtdDir();
        ASSERT_TRUE(ectdgen::WriteApplication(ectdgen::SmallApplication("us", "3.3"), app, options).ok);
        // The file really exists, so a refusal to open it cannot be explained by an absent file.
        ASSERT_TRUE(testsupport::WriteFile(outside + "/secret.pdf", "%PDF-1.4 outside"));
    }
    // Points the first document leaf of 0000's backbone at `href`.
    void setFirstHref(const QString& href)
    {
        const QString file = app + "/0000/index.xml";
        QByteArray text = testsupport::ReadFile(file);
        const qsizetype leaf = text.indexOf("<leaf ", text.indexOf("<m2"));
        // Twelve is the length of `xlink:href="`. If it is not found, -1 + 12 gives 11 and the
        // ASSERT_GT below fails before anything is replaced.
        const qsizetype at = text.indexOf("xlink:href=\"", leaf) + 12;
        const qsizetype end = text.indexOf('"', at);
        ASSERT_GT(at, 12);
        // The href goes in as it is, without XML escaping, so callers must not pass quotes, '&' or
        // '<'.
        text.replace(at, end - at, href.toUtf8());
        ASSERT_TRUE(testsupport::WriteFile(file, text));
    }
};

} // namespace

TEST_F(HostileDocuments, HrefClimbingOutShowsItsPathButIsNotOpened)
{
    // From app/0000 the two steps up lead past app to the temporary folder, where "outside" lies
    // beside it.
    setFirstHref("../../outside/secret.pdf");
    Opened o(app);
    const TLeafInfo* out = o.leafWithHref("outside/secret.pdf");
    ASSERT_NE(out, nullptr);
    // Resolved as written, for display.
    EXPECT_EQ(QFileInfo(out->url).canonicalFilePath(), QFileInfo(outside + "/secret.pdf").canonicalFilePath());
    EXPECT_FALSE(IsOpenableLocalDocument(out->url, o.Locations()));
    // A document of the application still opens.
    const TLeafInfo* inside = o.leafWithHref(".pdf");
    // Ends with the last leaf, other than the outside one, whose file exists. The first guess
    // above is kept only if no such leaf is found, since it may be the outside leaf itself.
    for (TSubmissionInfo* s : o.parse.ApplicationInfo->GetSubmissionList())
        for (TItemNodeInfo* rec : s->ItemNodeInfoList)
            if (rec->NodeType == ntLeaf && rec->LeafInfo && rec->LeafInfo != out
                && QFileInfo(rec->LeafInfo->url).isFile())
                inside = rec->LeafInfo;
    ASSERT_NE(inside, nullptr);
    // The counterpart to the refusals: a check that turned down every path would fail here.
    EXPECT_TRUE(IsOpenableLocalDocument(inside->url, o.Locations())) << inside->url.toStdString();
    // An absolute reference is not opened either.
    EXPECT_FALSE(IsOpenableLocalDocument("/etc/passwd", o.Locations()));
}

TEST_F(HostileDocuments, DocumentThroughALinkToAnOutsideFolderIsNotOpened)
{
    ASSERT_TRUE(QFile::link(outside, app + "/0000/linked"));
    setFirstHref("linked/secret.pdf");
    Opened o(app);
    const TLeafInfo* leaf = o.leafWithHref("linked/secret.pdf");
    ASSERT_NE(leaf, nullptr);
    // The file is reachable through the link, so the refusal on the next line is about where it
    // really lies, not about whether it exists.
    EXPECT_TRUE(QFileInfo(leaf->url).isFile());
    EXPECT_FALSE(IsOpenableLocalDocument(leaf->url, o.Locations()));
}

TEST_F(HostileDocuments, UnreadableIndexGivesAWarning)
{
    if (::geteuid() == 0) GTEST_SKIP() << "running as root: a file without read permission is still readable";
    ASSERT_EQ(::chmod(QFile::encodeName(app + "/0000/index.xml").constData(), 0), 0);
    Opened o(app);
    // The sequence left is 0001; one unreadable index must not take the other sequence with it.
    EXPECT_EQ(o.parse.ApplicationInfo->GetSubmissionCount(), 1);
    EXPECT_TRUE(o.parse.Document().BrokenSubmissionsInfoList.join("\n").contains("0000"))
        << o.parse.Document().BrokenSubmissionsInfoList.join("|").toStdString();
}

TEST_F(HostileDocuments, UnlistableApplicationFolderGivesAWarning)
{
    if (::geteuid() == 0) GTEST_SKIP() << "running as root: a folder without permissions can still be listed";
    // Opened reads the folder in its constructor, while access is off. The permissions come back
    // right after that, before any check, so the temporary folder can be removed at the end.
    ASSERT_EQ(::chmod(QFile::encodeName(app).constData(), 0), 0);
    Opened o(app);
    ::chmod(QFile::encodeName(app).constData(), 0755);
    EXPECT_EQ(o.parse.ApplicationInfo->GetSubmissionCount(), 0);
    EXPECT_TRUE(o.parse.Document().BrokenSubmissionsInfoList.join("\n").contains("cannot be listed"));
}

// ---- Zip packages ----

namespace {

// For a symlink entry `data` holds the link's target, which is how zip archives store links.
struct Entry {
    QByteArray name;
    QByteArray data;
    bool symlink = false;
};

// libzip source callback that produces zero bytes without holding them in memory. `state` is a
// heap counter of the bytes still due. With 10000 left and reads of 8192, it returns 8192, then
// 1808, then 0, which libzip takes as the end.
zip_int64_t zeroSource(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto* left = static_cast<zip_uint64_t*>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        return 0;
    case ZIP_SOURCE_READ: {
        const zip_uint64_t n = std::min(len, *left);
        std::memset(data, 0, n);
        *left -= n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        // No size is filled in, so libzip does not know the length beforehand and reads until the
        // callback returns 0.
        zip_stat_init(st);
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return 0;
    case ZIP_SOURCE_FREE:
        // libzip sends this command when it lets go of the source, so the counter allocated in
        // makeZip is freed here and nowhere else.
        delete left;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // The list must end with -1. Seeking is not offered, so the source is read once from front
        // to back.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

// Writes a zip; `zeros` > 0 adds "bomb.bin" of that many zero bytes.
bool makeZip(const QString& file, const QList<Entry>& entries, qint64 zeros = 0)
{
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return false;
    for (const Entry& e : entries) {
        // The buffer must come from malloc because libzip releases it with free. At least one byte
        // is asked for, since malloc(0) may return null.
        void* copy = malloc(size_t(std::max<qsizetype>(e.data.size(), 1)));
        memcpy(copy, e.data.constData(), size_t(e.data.size()));
        // The final 1 hands the buffer to the source. It has to stay alive until zip_close, which
        // is when the entry data is read and compressed.
        zip_source_t* src = zip_source_buffer(z, copy, zip_uint64_t(e.data.size()), 1);
        // Duplicate names are written with the library's own low-level call.
        const zip_int64_t index = zip_file_add(z, e.name.constData(), src, ZIP_FL_ENC_UTF_8);
        // A successful add passes the source to the archive; after a failed one it still belongs
        // to the caller and must be freed here. zip_discard then drops the archive without writing
        // it.
        if (index < 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
        // The upper 16 bits of the external attributes hold the Unix mode: 0120000 marks a
        // symbolic link and 0777 its permissions. Without them the entry would be a plain file
        // containing a path.
        if (e.symlink) zip_file_set_external_attributes(z, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, (0120777u) << 16);
    }
    if (zeros > 0) {
        zip_source_t* src = zip_source_function(z, zeroSource, new zip_uint64_t(zip_uint64_t(zeros)));
        if (zip_file_add(z, "bomb.bin", src, 0) < 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
    }
    if (zip_close(z) != 0) return false;
    // libzip writes no two entries of one name: "sam~.txt" is renamed in the written bytes (the
    // local and the central header), which keeps every offset and checksum.
    QByteArray bytes = testsupport::ReadFile(file);
    if (bytes.contains("sam~.txt")) bytes.replace("sam~.txt", "same.txt");
    return testsupport::WriteFile(file, bytes);
}

struct ZipRow {
    const char* name;
    QList<Entry> entries;
    qint64 zeros;
    bool extracts; // ExtractZipArchive's result
    QStringList refused; // entries it refuses
    QStringList written; // files below the target afterwards (besides what the row made)
};

void PrintTo(const ZipRow& r, std::ostream* os) { *os << r.name; }

class HostileZip : public ::testing::TestWithParam<ZipRow> { };

} // namespace

TEST_P(HostileZip, WritesNothingOutsideAndRefusesWhatItMust)
{
    const ZipRow& row = GetParam();
    QTemporaryDir tmp;
    const QString zipFile = tmp.filePath("pkg.zip");
    ASSERT_TRUE(makeZip(zipFile, row.entries, row.zeros));
    const QString target = tmp.filePath("cache/pkg");
    QStringList refused;
    QString error;
    EXPECT_EQ(ExtractZipArchive(zipFile, target, &error, &refused), row.extracts) << error.toStdString();
    EXPECT_EQ(refused, row.refused);
    // Lists the whole temporary folder and not just the target, so a file that slipped out is
    // seen: "../evil.txt" taken from cache/pkg would land as cache/evil.txt and break the
    // comparison.
    QStringList all = testsupport::ListFilesRecursive(tmp.path());
    all.removeAll("pkg.zip");
    QStringList expected;
    for (const QString& w : row.written) expected << "cache/pkg/" + w;
    EXPECT_EQ(all, expected) << "files outside the target or unexpected files";
    if (!row.extracts) {
        EXPECT_FALSE(error.isEmpty());
    }
}

// Refusing an entry and failing the archive are different results. The first four rows leave out
// the bad entry, unpack the rest and return true; the bomb fails as a whole, and even its harmless
// ok.txt must not be there. In the duplicate row "sam~.txt" has become a second "same.txt", so one
// copy is written and one refused.
INSTANTIATE_TEST_SUITE_P(
    Rows, HostileZip,
    ::testing::Values(
        ZipRow{"zip_slip",
               {{"../evil.txt", "x"}, {"a/../../evil2.txt", "x"}, {"ok.txt", "ok"}},
               0,
               true,
               {"../evil.txt", "a/../../evil2.txt"},
               {"ok.txt"}},
        ZipRow{"absolute_entries",
               {{"/tmp/corvane-absolute.txt", "x"}, {"ok.txt", "ok"}},
               0,
               true,
               {"/tmp/corvane-absolute.txt"},
               {"ok.txt"}},
        ZipRow{"symlink_entries", {{"link", "/etc/passwd", true}, {"ok.txt", "ok"}}, 0, true, {"link"}, {"ok.txt"}},
        ZipRow{"duplicate_names", {{"same.txt", "first"}, {"sam~.txt", "second"}}, 0, true, {"same.txt"}, {"same.txt"}},
        ZipRow{"zip_bomb", {{"ok.txt", "ok"}}, qint64(300) * 1024 * 1024, false, {}, {}}),
    [](const ::testing::TestParamInfo<ZipRow>& info) { return std::string(info.param.name); });

TEST(HostileZipTarget, NeverWritesThroughALinkAlreadyInTheTarget)
{
    QTemporaryDir tmp;
    const QString target = tmp.filePath("cache/pkg");
    const QString outside = tmp.filePath("outside");
    ASSERT_TRUE(testsupport::WriteFile(outside + "/victim.txt", "untouched"));
    // Takes away the owner's write bit, so that a permission change made through the link would
    // leave a trace that can be checked below.
    ASSERT_TRUE(QFile::setPermissions(outside + "/victim.txt", QFileDevice::ReadOwner));
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_TRUE(QFile::link(outside, target + "/dir")); // a folder link
    ASSERT_TRUE(QFile::link(outside + "/victim.txt", target + "/file.txt")); // a file link
    const QString zipFile = tmp.filePath("pkg.zip");
    ASSERT_TRUE(makeZip(zipFile, {{"dir/new.txt", "through the folder link"}, {"file.txt", "replaces the link"}}));
    QStringList refused;
    QString error;
    EXPECT_TRUE(ExtractZipArchive(zipFile, target, &error, &refused)) << error.toStdString();
    // The two links are treated differently: an entry below a linked folder is refused, while an
    // entry whose own name is a link replaces that link with a regular file. Neither makes the
    // call fail.
    EXPECT_EQ(refused, QStringList{"dir/new.txt"});
    EXPECT_FALSE(QFileInfo::exists(outside + "/new.txt"));
    EXPECT_EQ(testsupport::ReadFile(outside + "/victim.txt"), "untouched");
    // Write permission must still be off: making the old file writable before replacing it would
    // have followed the link to the victim.
    EXPECT_EQ(QFile::permissions(outside + "/victim.txt") & QFileDevice::WriteOwner, QFileDevice::Permissions());
    EXPECT_FALSE(QFileInfo(target + "/file.txt").isSymLink());
    EXPECT_EQ(testsupport::ReadFile(target + "/file.txt"), "replaces the link");
}

TEST(HostileZipTarget, LimitsComeFromTheProgramSettingsAndAreCheckedBeforeWriting)
{
    QTemporaryDir tmp;
    const QString zipFile = tmp.filePath("pkg.zip");
    ASSERT_TRUE(makeZip(zipFile, {{"a.txt", QByteArray(4096, 'a')}, {"b.txt", QByteArray(4096, 'b')}}));
    const TZipLimits saved = ZipLimits();
    TZipLimits small;
    // Either file fits with its 4096 bytes, but together they need 8192, so only a check on the
    // sum refuses the package.
    small.MaxUnpackedBytes = 6000;
    SetZipLimits(small);
    QString error;
    EXPECT_FALSE(ExtractZipArchive(zipFile, tmp.filePath("out"), &error));
    // The limits are shared by all extractions in the process, so they are put back before the
    // checks. The second extraction below needs them to succeed.
    SetZipLimits(saved);
    EXPECT_TRUE(error.contains("unpacks to more than")) << error.toStdString();
    // a.txt alone would have fitted, so its absence shows that the sizes were added up first.
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("out/a.txt"))) << "refused before anything was written";
    EXPECT_TRUE(ExtractZipArchive(zipFile, tmp.filePath("out"), &error)) << error.toStdString();

    // The shipped settings name the limits.
    TSettings settings;
    // `settings` itself is not looked at: parsing also sets the limits that ZipLimits() returns.
    // 65536 MiB is 64 GiB, or 68719476736 bytes.
    ASSERT_TRUE(ParseUserSettings(testsupport::SourceDir() + "/system/UserSettings.xml", settings));
    EXPECT_EQ(ZipLimits().MaxUnpackedBytes, qint64(65536) * 1024 * 1024);
    EXPECT_EQ(ZipLimits().MaxRatio, 100);
    SetZipLimits(saved);
}

TEST(HostileZipTarget, UnzipFailureReachesTheUserWithThePackageName)
{
    QTemporaryDir tmp;
    const QString zipFile = tmp.filePath("bomb.zip");
    ASSERT_TRUE(makeZip(zipFile, {}, qint64(300) * 1024 * 1024));
    QString shown;
    // The callback writes to a local variable by reference, so it has to be removed again before
    // `shown` goes out of scope.
    SetUnzipErrorReporter([&](const QString& message) { shown = message; });
    EXPECT_FALSE(UnzipFileToLocalDir(zipFile, tmp.filePath("out")));
    SetUnzipErrorReporter(nullptr);
    EXPECT_TRUE(shown.contains("times its size")) << shown.toStdString();
    // The message ends with the bare file name of the package, without its folder.
    EXPECT_TRUE(shown.endsWith(" [bomb.zip].")) << shown.toStdString();
}

TEST(HostileProductInformation, EachPackageUnpacksIntoAFreshFolder)
{
    QTemporaryDir tmp;
    ScopedEnv appData{"APPDATA", tmp.path()};
    const QString first = tmp.filePath("first.zip");
    const QString second = tmp.filePath("second.zip");
    ASSERT_TRUE(makeZip(first, {{"Pim.xml", "<pim/>"}}));
    ASSERT_TRUE(makeZip(second, {{"other.xml", "<other/>"}}));
    // The argument is evaluated first, so the folder has been reset before the package is unpacked
    // into it.
    UnzipFileToLocalDir(first, ResetBriefcaseFolder());
    // Makes the later check meaningful: Pim.xml has to have been there before its absence can
    // prove anything.
    ASSERT_TRUE(QFileInfo::exists(GetBriefcaseFolder() + "Pim.xml"));
    // A later package without its file leaves none behind from the earlier one.
    UnzipFileToLocalDir(second, ResetBriefcaseFolder());
    EXPECT_FALSE(QFileInfo::exists(GetBriefcaseFolder() + "Pim.xml"));
    EXPECT_TRUE(QFileInfo::exists(GetBriefcaseFolder() + "other.xml"));
}
