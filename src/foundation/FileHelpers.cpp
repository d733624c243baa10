/*
 * Reports file attributes, copies files, and reads files under a limit on kind and size. The
 * bounded functions build on each other: the check by name comes first, opening repeats it on the
 * descriptor, and reading enforces the limit once more on the bytes that arrive. Copying throws
 * when either file can't be opened, while the bounded functions report through their result and an
 * optional error text.
 */
#include "foundation/FileHelpers.h"

#include "common/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kCopyBlock = 8192;

} // namespace

int GetFileAttributes(const QString& fileName)
{
    if (fileName.isEmpty()) return 0;
    const QFileInfo fi(paths::ToDiskPath(fileName));
    // exists() follows links and is false for one whose target is gone; the second test lets such
    // a link still report its attributes.
    if (!fi.exists() && !fi.isSymLink()) return 0;
    int attr = 0;
    if (fi.isDir()) attr |= faDirectory;
    if (fi.isSymLink()) attr |= faSymLink;
    if (fi.fileName().startsWith(QLatin1Char('.'))) attr |= faHidden;
    if (!fi.isWritable()) attr |= faReadOnly;
    return attr;
}

// A combined mask needs all its bits: faDirectory with faHidden is 0x12, which a visible folder
// (0x10) doesn't satisfy.
bool FileHasAttr(const QString& fileName, int attr) { return (GetFileAttributes(fileName) & attr) == attr; }

void CopyFileBuffered(const QString& fileName, const QString& destName)
{
    const QString source = paths::ToDiskPath(fileName);
    QString dest = QFileInfo(paths::ToDiskPath(destName)).absoluteFilePath();
    // The file name has to be appended before the same-file test below, so that copying a file
    // into its own folder is recognised.
    if (FileHasAttr(dest, faDirectory)) {
        if (!dest.endsWith(QLatin1Char('/'))) dest += QLatin1Char('/');
        dest += QFileInfo(source).fileName();
    }

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot open file %1").arg(source).toStdString());

    // Creating the destination would empty the source when both are the same file.
    const QString canonicalSource = QFileInfo(source).canonicalFilePath();
    // Canonical paths resolve links, so a link to the source counts as the source. A destination
    // that doesn't exist yet has an empty canonical path and never matches.
    if (!canonicalSource.isEmpty() && canonicalSource == QFileInfo(dest).canonicalFilePath()) return;

    QFile out(dest);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        in.close();
        throw std::runtime_error(QStringLiteral("Cannot create file %1").arg(dest).toStdString());
    }
    QByteArray block(int(kCopyBlock), Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(block.data(), kCopyBlock);
        if (n > 0 && out.write(block.constData(), n) != n) break;
        // A short block ends the copy: 20000 bytes go as 8192, 8192 and 3616. After an exact
        // multiple, one more read returns 0 and nothing is written; a read error gives -1 and
        // stops here too.
        if (n < kCopyBlock) break;
    }
}

namespace {

QString describeKind(mode_t mode)
{
    if (S_ISDIR(mode)) return QStringLiteral("a folder");
    if (S_ISFIFO(mode)) return QStringLiteral("a pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("a device");
    if (S_ISSOCK(mode)) return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

bool checkStat(const QString& fileName, const struct stat& st, qint64 maxBytes, QString* error)
{
    if (!S_ISREG(st.st_mode)) {
        if (error) *error = QStringLiteral("%1 is %2, not read").arg(fileName, describeKind(st.st_mode));
        return false;
    }
    // A file of exactly `maxBytes` passes.
    if (qint64(st.st_size) > maxBytes) {
        if (error) *error = QStringLiteral("%1 is larger than %2 bytes, not read").arg(fileName).arg(maxBytes);
        return false;
    }
    return true;
}

} // namespace

bool IsBoundedRegularFile(const QString& fileName, qint64 maxBytes, QString* error)
{
    struct stat st { };
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0) {
        if (error)
            *error =
                QStringLiteral("Cannot open file %1: %2").arg(fileName, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return checkStat(fileName, st, maxBytes, error);
}

int OpenBoundedRegularFile(const QString& fileName, qint64 maxBytes, QString* error)
{
    const QByteArray native = QFile::encodeName(fileName);
    // Checked before opening: opening a FIFO for reading blocks until a writer comes.
    if (!IsBoundedRegularFile(fileName, maxBytes, error)) return -1;
    // O_NONBLOCK keeps the open from waiting should the name have become a FIFO since the check,
    // O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the
    // descriptor out of programs started later.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (error)
            *error =
                QStringLiteral("Cannot open file %1: %2").arg(fileName, QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    // The name may have been swapped for something else between the two looks.
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !checkStat(fileName, st, maxBytes, error)) {
        // checkStat writes its own message, which stays; a failed fstat writes none.
        if (error && error->isEmpty()) *error = QStringLiteral("Cannot read file %1").arg(fileName);
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<QByteArray> ReadBoundedRegularFile(const QString& fileName, qint64 maxBytes, QString* error)
{
    const int fd = OpenBoundedRegularFile(fileName, maxBytes, error);
    if (fd < 0) return std::nullopt;
    // Closes the descriptor on every way out below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st { };
    // The size only sets the first buffer, so without it reading starts with one byte and grows.
    if (::fstat(fd, &st) != 0) st.st_size = 0;
    QByteArray bytes;
    // One byte more than the file holds, so that the read that finds its end needs no larger copy.
    bytes.resize(qsizetype(std::min<qint64>(maxBytes + 1, qint64(st.st_size) + 1)));
    qint64 got = 0;
    for (;;) {
        if (got == bytes.size()) {
            // One byte over the limit is proof enough that the file is too large, so reading stops
            // there.
            if (got >= maxBytes + 1) break;
            // Grows by doubling, but by at least 65536 bytes and never past the limit plus one:
            // with a high limit, 1 becomes 65537, then 131074.
            bytes.resize(qsizetype(std::min<qint64>(maxBytes + 1, std::max<qint64>(got * 2, got + 65536))));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, std::size_t(bytes.size() - got));
        if (n < 0) {
            if (errno == EINTR) continue;
            if (error)
                *error = QStringLiteral("Cannot read file %1: %2")
                             .arg(fileName, QString::fromLocal8Bit(std::strerror(errno)));
            return std::nullopt;
        }
        // The buffer always has room at this point, so 0 can only mean the end of the file.
        if (n == 0) break;
        got += n;
    }
    if (got > maxBytes) {
        if (error) *error = QStringLiteral("%1 is larger than %2 bytes, not read").arg(fileName).arg(maxBytes);
        return std::nullopt;
    }
    // Drops the spare byte and whatever else was not filled.
    bytes.resize(qsizetype(got));
    return bytes;
}
