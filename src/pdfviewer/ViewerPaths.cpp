/*
 * Reduces a file path or web address to a location inside the submission, and builds the server
 * address for a link target. relativePath separates web addresses from plain paths: an address
 * gives up its "relativepath=" value or loses the server part, and a plain path goes to
 * GetRelativePathBySequenceNumber, which tries the current folder, a sequence folder, the
 * application number and finally the module folder. GetJumpToURL goes the other way, through
 * TransformURL. The methods work from the public fields, so these must be filled first.
 */
#include "pdfviewer/ViewerPaths.h"

#include "common/Http.h"
#include "common/UrlPaths.h"

#include <QDir>

namespace {

const QLatin1Char kBack('\\');

bool StartsWithHttp(const QString& text) { return text.startsWith(QLatin1String("http"), Qt::CaseInsensitive); }

QString ToBackslashes(QString text)
{
    text.replace(QLatin1Char('/'), kBack);
    return text;
}

// A prefix that is only a drive ("C:") or the file-system root says nothing about where the
// application lies.
bool IsRootOnly(const QString& prefix)
{
    const QString t = prefix.trimmed();
    return t.isEmpty() || t == QLatin1String("\\") || (t.size() == 2 && t[1] == QLatin1Char(':'));
}

} // namespace

int GetDuplicateCharsCount(QChar keyChar, const QString& wholeStr) { return int(wholeStr.count(keyChar)); }

// Cuts from the end, one part per pass: "a\b\c" gives "a\b" at level 0 and "a" at level 1; level 2
// runs out of separators and gives an empty text.
QString GetPartialStrByLevel(const QString& orginalStr, QChar keyChar, int nLevel)
{
    if (nLevel < 0) return orginalStr;
    QString text = orginalStr;
    for (int i = 0; i <= nLevel; ++i) {
        const int at = int(text.lastIndexOf(keyChar));
        if (at < 0) return QString();
        text.truncate(at);
    }
    return text;
}

QString TViewerPaths::RelativePathVariableOf(const QString& relativePath)
{
    static const QString key = QStringLiteral("relativepath=");
    const int at = int(relativePath.indexOf(key, 0, Qt::CaseInsensitive));
    if (at < 0) return relativePath;
    QString rest = relativePath.mid(at + key.size());
    if (rest.endsWith(QLatin1Char('}'))) rest.chop(1);
    return rest;
}

QString TViewerPaths::FolderPart(const QString& path)
{
    const int at = int(
        std::max({path.lastIndexOf(kBack), path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char(':'))}));
    return at < 0 ? QString() : path.left(at + 1);
}

QString TViewerPaths::currentDirectory() const
{
    return ToBackslashes(CurrentDirectory.isEmpty() ? QDir::currentPath() : CurrentDirectory);
}

QString TViewerPaths::GetRelativePath(const QString& LeafURL) const { return relativePath(LeafURL, 0); }

QString TViewerPaths::relativePath(const QString& LeafURL, int depth) const
{
    if (!StartsWithHttp(LeafURL)) return GetRelativePathBySequenceNumber(LeafURL);
    static const QString key = QStringLiteral("relativepath=");
    if (LeafURL.contains(key, Qt::CaseInsensitive)) return RelativePathVariableOf(LeafURL);

    // The text before the servlet name is the server's root; without that name in the callback the
    // root is empty and the branch below is skipped.
    const int servlet = int(CallbackFnURL.indexOf(QLatin1String("getDocumentServlet")));
    const QString root = servlet < 0 ? QString() : CallbackFnURL.left(servlet);
    if (!root.isEmpty() && LeafURL.contains(root, Qt::CaseInsensitive)) {
        QString tail = LeafURL.mid(root.size());
        // The viewer's own document may be such an address itself: its relative path is then
        // not known, and the target is taken relative to the application.
        const QString own = depth == 0 ? relativePath(RelativePath, depth + 1) : QString();
        // A depth above 0 keeps the viewer's own address from being looked up again, which would
        // never end when RelativePath is itself such an address. The tail and the document's
        // folder then go through GetAbsolutePathEx, and the outcome is reduced once more.
        tail = relativePath(tail, depth + 1);
        tail = GetAbsolutePathEx(FolderPart(own), tail);
        return relativePath(tail, depth + 1);
    }
    return GetRelativePathBySequenceNumber(LeafURL);
}

QString TViewerPaths::GetRelativePathBySequenceNumber(const QString& LeafURL) const
{
    QString result = LeafURL;
    const QString leaf = ToBackslashes(LeafURL);
    const QString current = currentDirectory();

    if (!current.isEmpty() && leaf.contains(current, Qt::CaseInsensitive)) {
        result = leaf.mid(current.size() + 1);
    } else if (!leaf.startsWith(QLatin1String("\\\\"))) {
        QString prefix = leaf;
        for (;;) {
            const int at = int(prefix.lastIndexOf(kBack));
            if (at < 0) break;
            prefix.truncate(at);
            // An empty prefix is contained in every folder and "C:" in any on that drive, so going
            // on would give a meaningless match.
            if (IsRootOnly(prefix)) break;
            if (current.contains(prefix, Qt::CaseInsensitive)) {
                const QString tail = leaf.mid(prefix.size() + 1);
                // Counts the levels from the shared prefix down to the current folder. With
                // current "C:\app\0003\m1", leaf "C:\app\0003\m2\b.pdf" and RelativePathVariable
                // "0003\m1\a.pdf", the prefix is "C:\app\0003", n is 3 - 2 = 1, two parts are cut,
                // head is "0003" and the result "0003\m2\b.pdf".
                const int n = GetDuplicateCharsCount(kBack, current) - GetDuplicateCharsCount(kBack, prefix);
                const QString head = GetPartialStrByLevel(RelativePathVariable, kBack, n);
                result = head.isEmpty() ? tail : head + kBack + tail;
                break;
            }
        }
    }

    // Equal length stands for "nothing found yet": exchanging slashes keeps the length, while a
    // plain cut shortens it.
    if (result.size() == LeafURL.size()) {
        result = leaf;
        // Tries "\0000\" to "\9999\" in number order, so with two such folders in the path the
        // lower number wins, not the leftmost.
        for (int s = 0; s <= 9999; ++s) {
            const QString folder = QStringLiteral("\\%1\\").arg(s, 4, 10, QLatin1Char('0'));
            const int at = int(result.indexOf(folder));
            if (at >= 0) {
                result = result.mid(at + 1);
                break;
            }
        }
        if (result.size() == LeafURL.size()) {
            const QString number = eCTDNum + kBack;
            const int at = int(result.indexOf(number));
            if (at >= 0) {
                const QString rest = result.mid(at + number.size());
                bool hasSequence = false;
                for (int i = 0; i + 4 < rest.size() && !hasSequence; ++i)
                    hasSequence = IsSequenceNum(rest.mid(i, 4)) && rest[i + 4] == kBack;
                result = hasSequence ? rest : LeafURL;
            } else {
                result = GetRelativePathByMoudle(result);
            }
        }
    }
    return result;
}

QString TViewerPaths::GetRelativePathByMoudle(const QString& LeafURL) const
{
    // A path that already names the sequence folder stays as it is. Otherwise, with
    // RelativeSequence "0003", "x\m2\a.pdf" becomes "0003\m2\a.pdf".
    if (LeafURL.contains(RelativeSequence + kBack, Qt::CaseInsensitive)) return LeafURL;
    for (const char* module : {"\\m1\\", "\\m2\\", "\\m3\\", "\\m4\\", "\\m5\\"}) {
        const int at = int(LeafURL.indexOf(QLatin1String(module), 0, Qt::CaseInsensitive));
        if (at >= 0) return RelativeSequence + LeafURL.mid(at);
    }
    return LeafURL;
}

QString TViewerPaths::GetJumpToURL(const QString& SrcUrl, const QString& LinkUrl) const
{
    if (StartsWithHttp(LinkUrl)) return LinkUrl;
    // A single value is passed, so it is filled in only when CallbackParamList holds exactly one
    // name.
    return TransformURL(SrcUrl, {LinkUrl});
}

QString TViewerPaths::TransformURL(const QString& orgURL, const QStringList& toURLs) const
{
    QString result = orgURL;
    if (toURLs.size() == CallbackParamList.size()) {
        for (int i = 0; i < CallbackParamList.size(); ++i) {
            const QString name = CallbackParamList[i];
            result.replace(QStringLiteral("%1={%2}").arg(name).arg(i + 1), name + QLatin1Char('=') + toURLs[i],
                           Qt::CaseInsensitive);
        }
    }
    QString p = DecodeURLText(GetPathStr(result));
    if (p.endsWith(QLatin1Char('/'))) p.chop(1);
    // A slash fifth from the end is taken as the start of a sequence folder: "/app/0003" becomes
    // "/app".
    if (p.size() >= 5 && p.right(5).startsWith(QLatin1Char('/'))) {
        const QString q = p.left(p.size() - 5);
        result.replace(EncodePathStr(p), EncodePathStr(q), Qt::CaseInsensitive);
    }
    return result;
}
