/*
 * Hashes files and strings with MD5 through one OpenSSL context per call. FileMD5 does the reading
 * and reports failure through its return value; GetFileMD5 wraps it, turning a missing file into
 * an empty result and other failures into an exception. Both the file and the string path start
 * with newMd5 and end in finish, which formats the digest as text.
 */
#include "foundation/md5.h"

#include <QFile>

#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::size_t kChunk = 1 << 20;

struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// Each byte gives two digits, high half first: 0xAF becomes "af".
QString hex(const unsigned char* digest, unsigned int n)
{
    static const char digits[] = "0123456789abcdef";
    QString out(static_cast<qsizetype>(n) * 2, Qt::Uninitialized);
    for (unsigned int i = 0; i < n; ++i) {
        out[2 * i] = QLatin1Char(digits[digest[i] >> 4]);
        out[2 * i + 1] = QLatin1Char(digits[digest[i] & 15]);
    }
    return out;
}

// Null when the context cannot be allocated or MD5 cannot be started, so callers must test it
// before updating.
MdCtx newMd5()
{
    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return nullptr;
    return ctx;
}

QString finish(EVP_MD_CTX* ctx)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_DigestFinal_ex(ctx, digest, &n) != 1) return QString();
    return hex(digest, n);
}

} // namespace

std::optional<QString> FileMD5(const QString& FileName, QString* error, const std::atomic<bool>* stop)
{
    const QByteArray path = QFile::encodeName(FileName);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    MdCtx ctx = newMd5();
    if (!ctx) {
        ::close(fd);
        if (error) *error = QStringLiteral("MD5 is not available");
        return std::nullopt;
    }
    // One buffer per thread, kept between calls, so parallel hashing shares nothing and repeated
    // calls do not allocate again.
    thread_local std::vector<unsigned char> buffer(kChunk);
    for (;;) {
        if (stop && stop->load(std::memory_order_relaxed)) {
            ::close(fd);
            if (error) *error = QStringLiteral("stopped");
            return std::nullopt;
        }
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            // A read interrupted by a signal is retried through the top of the loop, so `stop` is
            // looked at again first.
            if (errno == EINTR) continue;
            // Saved first, since close may overwrite errno.
            const int e = errno;
            ::close(fd);
            if (error) *error = QString::fromLocal8Bit(std::strerror(e));
            return std::nullopt;
        }
        if (n == 0) break;
        EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    return finish(ctx.get());
}

QString GetFileMD5(const QString& FileName)
{
    if (!QFile::exists(FileName)) return QString();
    QString error;
    std::optional<QString> digest = FileMD5(FileName, &error);
    if (!digest) throw std::runtime_error(("Cannot read " + FileName + ": " + error).toStdString());
    return *digest;
}

QString GetStringMD5(const QString& AStr)
{
    QByteArray bytes;
    bytes.reserve(AStr.size());
    // "Aé" is hashed as the bytes 41 3F; a character stored as a surrogate pair counts as two "?".
    for (const QChar c : AStr) bytes.append(c.unicode() < 128 ? static_cast<char>(c.unicode()) : '?');
    MdCtx ctx = newMd5();
    if (!ctx) return QString();
    EVP_DigestUpdate(ctx.get(), bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return finish(ctx.get());
}
