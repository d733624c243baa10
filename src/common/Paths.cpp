/*
 * Converts paths between the "/" and "\" forms, joins references onto folders and decides whether
 * a path stays within permitted folders. The free functions work on the text of a path, apart from
 * ResolveCaseInsensitive and SortedEntryNames, which ask the disk. ReadBounds builds on them:
 * AddFolder stores a folder both as written and with its links followed, and Resolve screens a
 * reference, joins it, matches its letter case and hands the result to Admits, which compares both
 * forms. The checks just read the folder list, so it has to be filled before several threads share
 * the object.
 */
#include "common/Paths.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

namespace paths {

QString CleanPath(const QString& path)
{
    // Empty stays empty; IsInsideFolder relies on this to refuse an empty folder.
    if (path.isEmpty()) return path;
    return QDir::cleanPath(ToDiskPath(path));
}

QString ToDiskPath(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

QString AsShown(const QString& path) { return ToDiskPath(path); }

QString ToDocumentPath(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return p;
}

QString WithTrailingSlash(const QString& path)
{
    QString p = ToDiskPath(path);
    while (p.size() > 1 && p.endsWith(QLatin1String("//"))) p.chop(1);
    if (!p.endsWith(QLatin1Char('/'))) p += QLatin1Char('/');
    return p;
}

// Walks the cleaned path from the left and lists a directory only for a component that does not
// exist as written. With "m1" on disk, "/data/M1/us" keeps "/data", finds "m1" for "M1", then
// tests "/data/m1/us".
QString ResolveCaseInsensitive(const QString& path)
{
    const QString disk = ToDiskPath(path);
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
        // An exact name wins over one differing in case. After cleanPath, ".." can only lead a
        // relative path, and it is kept without a look at the disk.
        if (part == QLatin1String("..") || part == QLatin1String(".") || QFileInfo::exists(candidate)) {
            current = candidate;
            continue;
        }
        QDir dir(current.isEmpty() ? QStringLiteral(".") : current);
        const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QString match;
        for (const QString& n : names) {
            if (n.compare(part, Qt::CaseInsensitive) == 0) {
                match = n;
                break;
            }
        }
        // One component without a match gives up the whole walk: the caller gets its own spelling
        // back, not a half-corrected path.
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
    // Names equal but for case are ordered by code unit, so "A.pdf" comes before "a.pdf" and the
    // order does not depend on the directory listing.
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
    // The separator belongs to the prefix: without it "/data/app10" would count as inside
    // "/data/app1". The root already ends with one.
    const QString prefix = f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/');
    return p.startsWith(prefix);
}

std::optional<QString> SafeJoin(const QString& root, const QString& relative)
{
    const QString rel = ToDiskPath(relative);
    // After ToDiskPath this also catches "\name" and "\\server\share".
    if (rel.startsWith(QLatin1Char('/'))) return std::nullopt;
    if (rel.size() >= 2 && rel[1] == QLatin1Char(':')) return std::nullopt; // "C:..."
    // Walk the components ourselves so that "a/../../b" is refused even when it would
    // land back inside by accident of the root's own name.
    QStringList kept;
    for (const QString& part : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            // For "a/../../b" the first ".." removes "a" and the second finds nothing left, so the
            // path is refused; "a/../b" gives "b" below the root.
            if (kept.isEmpty()) return std::nullopt;
            kept.removeLast();
            continue;
        }
        kept.append(part);
    }
    const QString base = CleanPath(root);
    if (kept.isEmpty()) return base;
    return (base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/')) + kept.join(QLatin1Char('/'));
}

// Does not check where the result lies: "../../x" may climb out of the folder. ReadBounds::Resolve
// therefore screens the reference before this call and tests the result after it.
QString JoinReference(const QString& baseFolder, const QString& reference)
{
    QString joined = ToDiskPath(baseFolder);
    if (!joined.isEmpty() && !joined.endsWith(QLatin1Char('/'))) joined += QLatin1Char('/');
    joined += ToDiskPath(reference);
    return CleanPath(joined);
}

namespace {

// `path` absolute and cleaned.
QString absoluteClean(const QString& path)
{
    const QString disk = ToDiskPath(path);
    if (disk.startsWith(QLatin1Char('/'))) return QDir::cleanPath(disk);
    return QDir::cleanPath(QFileInfo(disk).absoluteFilePath());
}

// Where `clean` (absolute, cleaned) really lies: the links of its deepest existing part resolved,
// the parts that do not exist (yet) added as written; a link whose target does not exist counts
// as its target. Empty when the links go round in circles.
QString realPathOf(const QString& clean)
{
    QString existing = clean;
    QString rest;
    // Each round resolves the path, replaces a link by its target, or moves the last component to
    // `rest`. If "/data/app" leads to "/mnt/app" and holds no "0001", "/data/app/0001/m1" becomes
    // "/mnt/app/0001/m1". Only followed links are counted, since dropping components ends by
    // itself while links in a circle would not.
    for (int danglingLinks = 0; danglingLinks < 40;) {
        // realpath itself: QFileInfo::canonicalFilePath gives the path back for links in a circle.
        if (char* resolved = ::realpath(QFile::encodeName(existing).constData(), nullptr)) {
            // Decoded into a QString before the buffer, which realpath allocated, is freed.
            const QString real = QFile::decodeName(resolved);
            std::free(resolved);
            return rest.isEmpty() ? real : QDir::cleanPath(real + QLatin1Char('/') + rest);
        }
        const QFileInfo info(existing);
        // realpath also fails on a link whose target is missing. The link must be followed here;
        // dropped as a missing name, it would seem to lie in its own folder instead of where it
        // points.
        if (info.isSymLink()) {
            existing = QDir::cleanPath(info.symLinkTarget());
            ++danglingLinks;
            continue;
        }
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0) return QString();
        const QString part = existing.mid(slash + 1);
        rest = rest.isEmpty() ? part : part + QLatin1Char('/') + rest;
        existing.truncate(slash);
    }
    return QString();
}

bool isSequenceFolderName(QStringView name)
{
    if (name.size() != 4) return false;
    for (QChar c : name)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// Whether `clean` lies inside `folder` under `rule` (both absolute and cleaned).
bool insideUnder(const QString& clean, const QString& folder, ReadBounds::Rule rule)
{
    // An empty `folder` is the `real` of a folder that did not exist when added; it admits
    // nothing.
    if (folder.isEmpty() || !IsInsideFolder(clean, folder)) return false;
    if (rule == ReadBounds::Rule::AnyPath) return true;
    if (clean.size() == folder.size()) return false; // the folder itself holds no sequence
    // Cuts out the first component below the folder: for "/data/app" and "/data/app/0003/m1" it
    // spans positions 10 to 14, "0003", which passes; "/data/app/util/x" yields "util" and does
    // not.
    const qsizetype start = folder.endsWith(QLatin1Char('/')) ? folder.size() : folder.size() + 1;
    qsizetype end = clean.indexOf(QLatin1Char('/'), start);
    if (end < 0) end = clean.size();
    return isSequenceFolderName(QStringView(clean).mid(start, end - start));
}

// Why a reference may not be joined at all ("" when it may).
QString referenceRefusal(const QString& reference)
{
    if (reference.trimmed().isEmpty()) return QStringLiteral("it is empty");
    const QString ref = ToDiskPath(reference);
    if (ref.startsWith(QLatin1Char('/'))) return QStringLiteral("it is an absolute path");
    const QStringList parts = ref.split(QLatin1Char('/'));
    // "C:", "file:", "http:": a drive or an address, never a folder of the submission.
    if (parts.first().contains(QLatin1Char(':'))) return QStringLiteral("it is an absolute path or an address");
    for (const QString& part : parts) {
        // ".." passes here because it may be legitimate; Resolve judges where it leads once the
        // path is joined.
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")) continue;
        if (part.contains(QChar(0))) return QStringLiteral("it holds a null character");
        auto onlyDots = [](const QString& text) {
            for (QChar c : text)
                if (c != QLatin1Char('.')) return false;
            return !text.isEmpty();
        };
        if (onlyDots(part)) return QStringLiteral("its part \"%1\" is no folder name").arg(part);
        if (part.contains(QLatin1Char('%'))) {
            // Decoded for the test only; the joined path keeps the part as written. "%2e%2e"
            // decodes to ".." and "a%2Fb" to "a/b", both refused, while "my%20file.pdf" passes.
            const QString decoded = QString::fromUtf8(QByteArray::fromPercentEncoding(part.toUtf8()));
            if (onlyDots(decoded) || decoded.contains(QLatin1Char('/')) || decoded.contains(QLatin1Char('\\')))
                return QStringLiteral("its part \"%1\" is an encoded \"%2\"").arg(part, decoded);
        }
    }
    return QString();
}

} // namespace

void ReadBounds::AddFolder(const QString& folder, Rule rule)
{
    Folder f;
    f.clean = absoluteClean(folder);
    f.rule = rule;
    // The same folder may stand in the list once under each rule, and the wider one then decides.
    // Adding a known pair again does not resolve its links anew; that takes Clear first.
    for (const Folder& known : m_folders)
        if (known.clean == f.clean && known.rule == f.rule) return;
    // A folder that is not there has nothing to read: it admits nothing.
    if (QFileInfo(f.clean).isDir()) f.real = realPathOf(f.clean);
    m_folders.push_back(std::move(f));
}

QStringList ReadBounds::Folders() const
{
    QStringList out;
    for (const Folder& f : m_folders) out.append(f.clean);
    return out;
}

QString ReadBounds::describe() const
{
    QStringList names;
    for (const Folder& f : m_folders)
        names.append(f.rule == Rule::SequenceFoldersOnly ? QStringLiteral("the sequence folders of %1").arg(f.clean)
                                                         : f.clean);
    names.removeDuplicates();
    return names.join(QStringLiteral(" and "));
}

bool ReadBounds::lexicallyInside(const QString& clean) const
{
    for (const Folder& f : m_folders)
        if (insideUnder(clean, f.clean, f.rule)) return true;
    return false;
}

// `why` is written only on refusal. Both tests are needed: a link "/data/app/0001/x" to "/etc/x"
// is inside as written, yet its real place is not.
bool ReadBounds::Admits(const QString& path, QString* why) const
{
    if (m_folders.empty()) {
        if (why) *why = QStringLiteral("no folder is open to read from");
        return false;
    }
    const QString clean = absoluteClean(path);
    if (!lexicallyInside(clean)) {
        if (why) *why = QStringLiteral("it lies outside %1").arg(describe());
        return false;
    }
    const QString real = realPathOf(clean);
    if (real.isEmpty()) {
        if (why) *why = QStringLiteral("its symbolic links go round in circles");
        return false;
    }
    // Real place is compared with real folder, so a folder that is itself reached through a link
    // still admits its files. The folder matching here may be another than the one that matched as
    // written.
    for (const Folder& f : m_folders)
        if (insideUnder(real, f.real, f.rule)) return true;
    if (why) *why = QStringLiteral("a symbolic link leads it to %1, outside %2").arg(real, describe());
    return false;
}

// With base "/data/app/0001/m1", "..\..\0000\M1\a.pdf" joins to "/data/app/0000/M1/a.pdf" and may
// come back with "m1" if the disk spells it so. The result can name a file that does not exist, so
// callers still have to handle a failed open.
std::optional<QString> ReadBounds::Resolve(const QString& baseFolder, const QString& reference, QString* why) const
{
    // Tested on the raw text, because joining would hide a leading separator behind the base
    // folder.
    if (const QString refusal = referenceRefusal(reference); !refusal.isEmpty()) {
        if (why) *why = refusal;
        return std::nullopt;
    }
    const QString joined = JoinReference(baseFolder, reference);
    // Outside as written: refused before anything is asked of the file system there.
    if (!lexicallyInside(absoluteClean(joined))) {
        if (why) *why = QStringLiteral("it leads outside %1").arg(describe());
        return std::nullopt;
    }
    const QString file = ResolveCaseInsensitive(joined);
    // Admits gets the spelling found on disk, the one the caller will open, since its links may
    // differ from those of the name as written.
    if (!Admits(file, why)) return std::nullopt;
    return file;
}

} // namespace paths
