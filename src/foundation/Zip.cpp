#include "foundation/Zip.h"

#include "foundation/Paths.h"
#include "foundation/ProgramLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <memory>

namespace {

struct ArchiveCloser {
    void operator()(zip_t* z) const { if (z) zip_discard(z); }
};
struct EntryCloser {
    void operator()(zip_file_t* f) const { if (f) zip_fclose(f); }
};

} // namespace

bool ExtractZipArchive(const QString& zipFileName, const QString& localDir, QString* error, QStringList* refused)
{
    auto fail = [&](const QString& message) {
        if (error) *error = message;
        return false;
    };
    int code = 0;
    std::unique_ptr<zip_t, ArchiveCloser> archive(
        zip_open(QFile::encodeName(paths::ToDiskPath(zipFileName)).constData(), ZIP_RDONLY, &code));
    if (!archive) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        const QString message = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return fail(message);
    }
    const QString root = paths::CleanPath(localDir);
    if (!QDir().mkpath(root)) return fail(QStringLiteral("Cannot create folder ") + root);

    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* rawName = zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!rawName) continue;
        const QString name = QString::fromUtf8(rawName);
        const bool isDir = name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'));
        const auto target = paths::SafeJoin(root, name);
        if (!target || *target == root) {
            if (!isDir || !target) {
                WriteLog(QStringLiteral("Zip entry refused, it leaves the target folder: ") + name);
                if (refused) refused->append(name);
            }
            continue;
        }
        if (isDir) {
            QDir().mkpath(*target);
            continue;
        }
        QDir().mkpath(QFileInfo(*target).absolutePath());
        std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive.get(), zip_uint64_t(i), 0));
        if (!entry) return fail(QStringLiteral("Cannot read entry %1: %2").arg(name, QString::fromUtf8(zip_strerror(archive.get()))));
        if (QFileInfo::exists(*target)) {
            QFile::setPermissions(*target, QFile::permissions(*target) | QFileDevice::WriteOwner);
            QFile::remove(*target);
        }
        QFile out(*target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(QStringLiteral("Cannot write %1: %2").arg(*target, out.errorString()));
        char buffer[64 * 1024];
        for (;;) {
            const zip_int64_t n = zip_fread(entry.get(), buffer, sizeof buffer);
            if (n < 0) return fail(QStringLiteral("Cannot read entry %1: %2").arg(name, QString::fromUtf8(zip_file_strerror(entry.get()))));
            if (n == 0) break;
            if (out.write(buffer, n) != n) return fail(QStringLiteral("Cannot write %1: %2").arg(*target, out.errorString()));
        }
    }
    return true;
}
