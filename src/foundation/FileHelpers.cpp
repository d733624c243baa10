#include "foundation/FileHelpers.h"

#include "foundation/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace {

constexpr qint64 kCopyBlock = 8192;

bool hasWildcard(const QString& name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

} // namespace

int GetFileAttributes(const QString& fileName)
{
    if (fileName.isEmpty()) return 0;
    const QFileInfo fi(paths::ToDiskPath(fileName));
    if (!fi.exists() && !fi.isSymLink()) return 0;
    int attr = 0;
    if (fi.isDir()) attr |= faDirectory;
    if (fi.isSymLink()) attr |= faSymLink;
    if (fi.fileName().startsWith(QLatin1Char('.'))) attr |= faHidden;
    if (!fi.isWritable()) attr |= faReadOnly;
    return attr;
}

bool FileHasAttr(const QString& fileName, int attr)
{
    return (GetFileAttributes(fileName) & attr) == attr;
}

qint64 FindFileSize(const QString& fileName)
{
    if (fileName.isEmpty()) return -1;
    const QFileInfo full(QFileInfo(paths::ToDiskPath(fileName)).absoluteFilePath());
    QFileInfo match;
    if (hasWildcard(full.fileName())) {
        const QStringList names = paths::SortedEntryNames(full.absolutePath(),
                                                          QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                          {full.fileName()});
        if (names.isEmpty()) return -1;
        match = QFileInfo(full.absolutePath() + QLatin1Char('/') + names.first());
    } else {
        match = full;
    }
    if (!match.exists()) return -1;
    return match.isDir() ? 0 : match.size();
}

void CopyFileBuffered(const QString& fileName, const QString& destName)
{
    const QString source = paths::ToDiskPath(fileName);
    QString dest = QFileInfo(paths::ToDiskPath(destName)).absoluteFilePath();
    if (FileHasAttr(dest, faDirectory)) {
        if (!dest.endsWith(QLatin1Char('/'))) dest += QLatin1Char('/');
        dest += QFileInfo(source).fileName();
    }

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error(QStringLiteral("Cannot open file %1").arg(source).toStdString());

    // Creating the destination would empty the source when both are the same file.
    const QString canonicalSource = QFileInfo(source).canonicalFilePath();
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
        if (n < kCopyBlock) break;
    }
}
