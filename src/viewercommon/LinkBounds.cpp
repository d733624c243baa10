/*
 * Checks whether a path lies within given folders by comparing it twice, once as written and once
 * with symbolic links resolved. DefaultLinkBound and UsableLinkBounds supply such folders, and
 * UsableLinkBounds uses the check itself to turn down a list that does not hold the document.
 */
#include "viewercommon/LinkBounds.h"

#include "common/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The folder where its symbolic links lead; the cleaned folder when it does not exist.
QString RealFolder(const QString& folder)
{
    const QString real = QFileInfo(folder).canonicalFilePath();
    return real.isEmpty() ? paths::CleanPath(folder) : real;
}

} // namespace

bool IsInsideLinkBounds(const QString& path, const QStringList& folders)
{
    if (path.trimmed().isEmpty()) return false;
    const QString clean = paths::CleanPath(QFileInfo(paths::ToDiskPath(path)).absoluteFilePath());
    const QString real = QFileInfo(clean).canonicalFilePath();
    for (const QString& folder : folders) {
        if (folder.trimmed().isEmpty()) continue;
        const QString bound = paths::CleanPath(QFileInfo(paths::ToDiskPath(folder)).absoluteFilePath());
        if (!paths::IsInsideFolder(clean, bound)) continue;
        // A path that does not exist has no canonical form, so only its written place counts for
        // it.
        if (real.isEmpty() || paths::IsInsideFolder(real, RealFolder(bound))) return true;
    }
    return false;
}

QString DefaultLinkBound(const QString& documentFile)
{
    static const QRegularExpression sequence(QStringLiteral("^[0-9]{4}$"));
    const QString file = paths::CleanPath(QFileInfo(paths::ToDiskPath(documentFile)).absoluteFilePath());
    const QString own = QFileInfo(file).absolutePath();
    QDir dir(own);
    // For /a/0003/m1/x.pdf the walk tests m1, then 0003, and returns /a/0003.
    do {
        if (sequence.match(dir.dirName()).hasMatch()) return paths::CleanPath(dir.absolutePath());
    } while (dir.cdUp() && !dir.isRoot());
    return own;
}

QStringList UsableLinkBounds(const QStringList& folders, const QString& documentFile)
{
    QStringList usable;
    for (const QString& folder : folders) {
        const QString path = paths::ToDiskPath(folder.trimmed());
        if (!QDir::isAbsolutePath(path)) continue;
        const QString clean = paths::CleanPath(path);
        // The list holds cleaned paths, so the same folder given twice is kept once.
        if (QDir(clean).isRoot() || !QFileInfo(clean).isDir() || usable.contains(clean)) continue;
        usable.append(clean);
    }
    if (!IsInsideLinkBounds(documentFile, usable)) return {};
    return usable;
}
