/*
 * Unpacks a zip archive into a folder through libzip, under size limits shared by the process.
 * ExtractZipArchive first adds up the sizes the archive states and checks them against the limits
 * and the free disk space, then writes entry by entry while counting the real bytes. An entry that
 * would land outside the folder or pass through a link is skipped and listed, whereas an exceeded
 * limit, an I/O error or a cancellation ends the run. UnzipFileToLocalDir wraps this, counts
 * skipped entries as failure and passes the message to an installed reporter. Limits and reporter
 * each sit behind their own mutex and are copied out before use.
 */
#include "foundation/Zip.h"

#include "common/Paths.h"
#include "common/ProgramLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// zip_discard closes without writing anything back, which suits an archive opened read-only.
struct ArchiveCloser {
    void operator()(zip_t* z) const
    {
        if (z) zip_discard(z);
    }
};
struct EntryCloser {
    void operator()(zip_file_t* f) const
    {
        if (f) zip_fclose(f);
    }
};

std::mutex g_limitsMutex;
TZipLimits g_limits;
std::mutex g_unzipReporterMutex;
std::function<void(const QString&)> g_unzipReporter;

// Whether the entry is stored as a symbolic link (Unix mode in the external attributes).
bool isSymlinkEntry(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0) return false;
    // Only entries made on Unix keep a file mode in the upper 16 bits. Attributes 0xA1FF0000, for
    // example, give mode 0120777, a symbolic link.
    if (opsys != ZIP_OPSYS_UNIX) return false;
    const mode_t mode = mode_t(attributes >> 16);
    return S_ISLNK(mode);
}

// Whether a folder on the way from `root` (exclusive) to `target` (inclusive of its folders, not
// of the file itself) is a symbolic link or something else than a folder.
bool pathRunsThroughLink(const QString& root, const QString& target)
{
    // Needs `target` to start with `root` and a slash. With root "/out" and target "/out/a/b.txt"
    // the rest is "a/b.txt", and only "/out/a" is examined.
    const QString rest = target.mid(root.size() + 1);
    const QStringList parts = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString at = root;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        at += QLatin1Char('/') + parts[i];
        struct stat st { };
        if (::lstat(QFile::encodeName(at).constData(), &st) != 0) return false; // made fresh below
        if (!S_ISDIR(st.st_mode)) return true;
    }
    return false;
}

QString describeBytes(qint64 n) { return QStringLiteral("%1 MB").arg(double(n) / (1024.0 * 1024.0), 0, 'f', 1); }

} // namespace

TZipLimits ZipLimits()
{
    std::lock_guard lock(g_limitsMutex);
    return g_limits;
}

void SetZipLimits(const TZipLimits& limits)
{
    std::lock_guard lock(g_limitsMutex);
    g_limits = limits;
}

// True means the archive was read to its end, even when entries were refused, so a caller that
// cares must look at `refused`. `error`, `refused` and `stop` may each be null.
bool ExtractZipArchive(const QString& zipFileName, const QString& localDir, QString* error, QStringList* refused,
                       const std::atomic<bool>* stop)
{
    auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    auto fail = [&](const QString& message) {
        if (error) *error = message;
        return false;
    };
    auto refuse = [&](const QString& name, const QString& why) {
        // The name is appended after arg() has run, so a "%1" inside it stays as it is.
        WriteLog(QStringLiteral("Zip entry refused, %1: ").arg(why) + name);
        if (refused) refused->append(name);
    };
    const QString zipPath = paths::ToDiskPath(zipFileName);
    int code = 0;
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &code));
    if (!archive) {
        // The message belongs to `ze`, so it is copied into a QString before zip_error_fini
        // releases it.
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        const QString message = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return fail(message);
    }
    const QString root = paths::CleanPath(localDir);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);

    // What the archive says it holds, checked before anything is written.
    const TZipLimits limits = ZipLimits();
    // At least 1, because the ratio check divides by it.
    const qint64 archiveSize = std::max<qint64>(1, QFileInfo(zipPath).size());
    qint64 declared = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // Both the single size and the sum are capped at one byte above the limit, so a huge
        // unsigned size cannot turn negative. With a limit of 100, sizes 60 and 70 give 60, then
        // 101, which is refused. Entries without a stated size add nothing.
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
            declared = std::min<qint64>(
                limits.MaxUnpackedBytes + 1,
                declared + qint64(std::min<zip_uint64_t>(st.size, zip_uint64_t(limits.MaxUnpackedBytes) + 1)));
    }
    // An empty answer means within limits. The division drops the remainder: with MaxRatio 100 and
    // an archive of 1000 bytes, 100999 unpacked bytes still pass and 101000 do not, once above
    // RatioFreeBytes.
    auto tooMuch = [&](qint64 unpacked) -> QString {
        if (unpacked > limits.MaxUnpackedBytes)
            return QStringLiteral("The archive unpacks to more than %1").arg(describeBytes(limits.MaxUnpackedBytes));
        if (unpacked > limits.RatioFreeBytes && unpacked / archiveSize > limits.MaxRatio)
            return QStringLiteral("The archive unpacks to more than %1 times its size").arg(limits.MaxRatio);
        return QString();
    };
    if (const QString why = tooMuch(declared); !why.isEmpty()) {
        WriteLog(QStringLiteral("Zip archive refused: ") + why + QStringLiteral(": ") + zipPath);
        return fail(why);
    }
    if (!QDir().mkpath(root)) return fail(QStringLiteral("Cannot create folder ") + root);
    // Asked after mkpath, since the volume is looked up through an existing folder.
    const QStorageInfo storage(root);
    if (storage.isValid() && storage.bytesAvailable() >= 0 && declared > storage.bytesAvailable())
        return fail(QStringLiteral("Not enough free disk space: the archive unpacks to %1, %2 are free")
                        .arg(describeBytes(declared), describeBytes(storage.bytesAvailable())));

    qint64 written = 0;
    // Holds joined target paths, not raw names, so two spellings that lead to one path count as
    // duplicates. Without it the later entry would replace the earlier one.
    QSet<QString> seen;
    for (zip_int64_t i = 0; i < count; ++i) {
        if (stopped()) return fail(QStringLiteral("The unpacking was cancelled"));
        const char* rawName = zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!rawName) continue;
        const QString name = QString::fromUtf8(rawName);
        const bool isDir = name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'));
        const auto target = paths::SafeJoin(root, name);
        // A folder entry that resolves to the root itself is passed over silently, as there is
        // nothing to create; a file entry doing so is refused.
        if (!target || *target == root) {
            if (!isDir || !target) refuse(name, QStringLiteral("it leaves the target folder"));
            continue;
        }
        if (isSymlinkEntry(archive.get(), zip_uint64_t(i))) {
            refuse(name, QStringLiteral("it is a symbolic link"));
            continue;
        }
        // The check leaves out the last path part, so a folder entry gets a dummy "/x" to have
        // itself examined too. It must come before the mkpath calls, which would follow a link.
        if (pathRunsThroughLink(root, *target + (isDir ? QStringLiteral("/x") : QString()))) {
            refuse(name, QStringLiteral("its folder is a symbolic link or a file"));
            continue;
        }
        if (isDir) {
            QDir().mkpath(*target);
            continue;
        }
        if (seen.contains(*target)) {
            refuse(name, QStringLiteral("an entry of the same name was extracted already"));
            continue;
        }
        seen.insert(*target);
        QDir().mkpath(QFileInfo(*target).absolutePath());
        // Opened before the old file is removed, so an entry that cannot be opened leaves that
        // file in place.
        std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive.get(), zip_uint64_t(i), 0));
        if (!entry)
            return fail(
                QStringLiteral("Cannot read entry %1: %2").arg(name, QString::fromUtf8(zip_strerror(archive.get()))));
        const QByteArray native = QFile::encodeName(*target);
        struct stat existing { };
        if (::lstat(native.constData(), &existing) == 0) {
            if (S_ISDIR(existing.st_mode))
                return fail(QStringLiteral("Cannot write %1: a folder of that name exists").arg(*target));
            // Removed, never followed: a link is dropped, not the file it points to.
            if (::unlink(native.constData()) != 0)
                return fail(
                    QStringLiteral("Cannot write %1: %2").arg(*target, QString::fromLocal8Bit(std::strerror(errno))));
        }
        // O_EXCL makes the open fail if anything, even a link, has appeared at this path since the
        // unlink, so the data goes only into a newly created file. The mode stored in the archive
        // is not applied.
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0)
            return fail(
                QStringLiteral("Cannot write %1: %2").arg(*target, QString::fromLocal8Bit(std::strerror(errno))));
        QFile out;
        // From here `out` closes the descriptor; when open fails it has not taken it over, hence
        // the close by hand.
        if (!out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return fail(QStringLiteral("Cannot write %1: %2").arg(*target, out.errorString()));
        }
        char buffer[64 * 1024];
        for (;;) {
            if (stopped()) return fail(QStringLiteral("The unpacking was cancelled"));
            const zip_int64_t n = zip_fread(entry.get(), buffer, sizeof buffer);
            if (n < 0)
                return fail(QStringLiteral("Cannot read entry %1: %2")
                                .arg(name, QString::fromUtf8(zip_file_strerror(entry.get()))));
            if (n == 0) break;
            // Counted across all entries and before the write, so the block that breaks the limit
            // never reaches the disk.
            written += n;
            // The sizes an archive states may lie; what is really unpacked counts.
            if (const QString why = tooMuch(written); !why.isEmpty()) {
                out.close();
                // Only the entry in progress is deleted; files from earlier entries stay.
                QFile::remove(*target);
                WriteLog(QStringLiteral("Zip archive refused: ") + why + QStringLiteral(": ") + zipPath);
                return fail(why);
            }
            if (out.write(buffer, n) != n)
                return fail(QStringLiteral("Cannot write %1: %2").arg(*target, out.errorString()));
        }
    }
    return true;
}

void SetUnzipErrorReporter(std::function<void(const QString& message)> reporter)
{
    std::lock_guard<std::mutex> lock(g_unzipReporterMutex);
    g_unzipReporter = std::move(reporter);
}

bool UnzipFileToLocalDir(const QString& ZipFileName, const QString& LocalDir, const std::atomic<bool>* Stop)
{
    QString error;
    QStringList refused;
    bool ok = ExtractZipArchive(ZipFileName, LocalDir, &error, &refused, Stop);
    // A failure while the stop flag is set counts as a cancellation: it is logged, but the
    // reporter is not called.
    if (!ok && Stop && Stop->load()) {
        WriteLog(QStringLiteral("The unpacking of %1 was cancelled.").arg(ZipFileName));
        return false;
    }
    // The accepted entries are already on disk at this point; only the result turns to failure.
    if (ok && !refused.isEmpty()) {
        ok = false;
        error = QStringLiteral("The archive holds entries outside the target folder: ")
            + refused.join(QStringLiteral(", "));
    }
    if (!ok) {
        std::function<void(const QString&)> reporter;
        {
            // Copied under the lock and called outside it, so a reporter may itself call
            // SetUnzipErrorReporter without a deadlock.
            std::lock_guard<std::mutex> lock(g_unzipReporterMutex);
            reporter = g_unzipReporter;
        }
        if (reporter)
            reporter(error + QStringLiteral(" [") + QFileInfo(paths::ToDiskPath(ZipFileName)).fileName()
                     + QStringLiteral("]."));
        WriteLog(QStringLiteral("unzip file error. ") + QLatin1Char('\r') + ZipFileName + QLatin1Char('\r') + error);
    }
    WriteLog(QStringLiteral("unzip file to ") + LocalDir + QStringLiteral(" result is ")
             + (ok ? QStringLiteral("True") : QStringLiteral("False")));
    return ok;
}
