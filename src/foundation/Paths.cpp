/*
 * Converts, compares and joins paths. Most helpers work on the text alone; ResolveCaseInsensitive
 * and SortedEntryNames also look at the disk. Input may use either separator, because the helpers
 * that inspect a path pass it through ToDiskPath first, and IsInsideFolder and SafeJoin build on
 * CleanPath.
 */
#include "foundation/Paths.h"

#include <QFileInfo>

namespace paths {

QString CleanPath(const QString& path)
{
    if (path.isEmpty()) return path;
    return QDir::cleanPath(ToDiskPath(path));
}

QString ToDiskPath(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

QString ToDocumentPath(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return p;
}

QString WithTrailingSlash(const QString& path)
{
    // "a\b//" becomes "a/b//", loses one "/" and is returned as "a/b/". An empty path comes back
    // as "/".
    QString p = ToDiskPath(path);
    while (p.size() > 1 && p.endsWith(QLatin1String("//"))) p.chop(1);
    if (!p.endsWith(QLatin1Char('/'))) p += QLatin1Char('/');
    return p;
}

QString ResolveCaseInsensitive(const QString& path)
{
    const QString disk = ToDiskPath(path);
    // An exact hit skips the directory listings below, which are the costly part.
    if (disk.isEmpty() || QFileInfo::exists(disk)) return disk;

    const QString clean = QDir::cleanPath(disk);
    const bool absolute = clean.startsWith(QLatin1Char('/'));
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QString();
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        const QString candidate = current.isEmpty()
            ? part
            : (current.endsWith(QLatin1Char('/')) ? current + part : current + QLatin1Char('/') + part);
        // An exact spelling wins over one that differs in case. Leading ".." parts survive
        // cleanPath and are taken as they stand, since the listing below leaves them out.
        if (part == QLatin1String("..") || part == QLatin1String(".") || QFileInfo::exists(candidate)) {
            current = candidate;
            continue;
        }
        QDir dir(current.isEmpty() ? QStringLiteral(".") : current);
        const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QString match;
        // When several entries differ only in case, the first one listed is taken.
        for (const QString& n : names) {
            if (n.compare(part, Qt::CaseInsensitive) == 0) {
                match = n;
                break;
            }
        }
        // One unmatched component gives up the whole search: the caller gets the original spelling
        // with "/" separators, not a half-corrected path.
        if (match.isEmpty()) return disk;
        current = current.isEmpty()
            ? match
            : (current.endsWith(QLatin1Char('/')) ? current + match : current + QLatin1Char('/') + match);
    }
    return current;
}

QStringList SortedEntryNames(const QString& dir, QDir::Filters filters, const QStringList& nameFilters)
{
    QDir d(ToDiskPath(dir));
    QStringList names = nameFilters.isEmpty() ? d.entryList(filters | QDir::NoDotAndDotDot)
                                              : d.entryList(nameFilters, filters | QDir::NoDotAndDotDot);
    // Names equal but for case are ordered by exact comparison, "A.pdf" before "a.pdf", so the
    // result does not depend on the order of the listing.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

bool IsInsideFolder(const QString& path, const QString& folder)
{
    const QString p = CleanPath(path);
    const QString f = CleanPath(folder);
    if (f.isEmpty()) return false;
    if (p == f) return true;
    // The "/" at the end keeps "/data/app2" from counting as inside "/data/app". The root folder
    // already ends in one and gets no second.
    const QString prefix = f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/');
    return p.startsWith(prefix);
}

std::optional<QString> SafeJoin(const QString& root, const QString& relative)
{
    const QString rel = ToDiskPath(relative);
    if (rel.startsWith(QLatin1Char('/'))) return std::nullopt;
    if (rel.size() >= 2 && rel[1] == QLatin1Char(':')) return std::nullopt; // "C:..."
    // Walk the components ourselves so that "a/../../b" is refused even when it would
    // land back inside by accident of the root's own name.
    QStringList kept;
    for (const QString& part : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            // In "a/../../b" the first ".." takes back "a" and the second finds nothing left, so
            // the path is refused.
            if (kept.isEmpty()) return std::nullopt;
            kept.removeLast();
            continue;
        }
        kept.append(part);
    }
    const QString base = CleanPath(root);
    // An empty relative path, or one such as "a/..", means the root itself.
    if (kept.isEmpty()) return base;
    return (base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/')) + kept.join(QLatin1Char('/'));
}

} // namespace paths
