/*
 * Joins relative references onto folders and rewrites addresses for callbacks and for the log. The
 * join works on text alone: both separators become "/", a reference and base without "./" are
 * simply concatenated, and otherwise the base loses one name for each "../" before the markers are
 * removed. MaskedURL applies its own list of keys and then the masking the log uses.
 */
#include "common/UrlPaths.h"

#include "common/Http.h"
#include "common/ProgramLog.h"

#include <QRegularExpression>
#include <QStringBuilder>

bool IsSequenceNum(const QString& Text)
{
    if (Text.size() != 4) return false;
    for (QChar c : Text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

namespace {

// Whether "./" (or "../") stands anywhere in the text.
bool hasDotSlash(QStringView text)
{
    for (qsizetype i = 1; i < text.size(); ++i)
        if (text[i] == u'/' && text[i - 1] == u'.') return true;
    return false;
}

} // namespace

TAbsolutePathBase::TAbsolutePathBase(const QString& BasePath) : m_folder(BasePath)
{
    if (!m_folder.endsWith(QLatin1Char('/')) && !m_folder.endsWith(QLatin1Char('\\'))) m_folder += QLatin1Char('/');
    m_folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    m_hasDotSlash = hasDotSlash(m_folder);
}

QString GetAbsolutePathEx(const QString& BasePath, const QString& RelativePath)
{
    return GetAbsolutePathEx(TAbsolutePathBase(BasePath), RelativePath);
}

QString GetAbsolutePathEx(const TAbsolutePathBase& Base, const QString& RelativePath)
{
    QString reference = RelativePath;
    reference.replace(QLatin1Char('\\'), QLatin1Char('/'));

    // Most references name no "./" or "../" at all: those are joined without a search.
    // Made at its size at once: every leaf keeps its path for the whole open.
    if (!Base.m_hasDotSlash && !hasDotSlash(reference)) return QString(Base.m_folder % reference);

    QString base = Base.m_folder;
    static const QString up = QStringLiteral("../");
    const int climbs = int(reference.count(up));
    // Base "a/b/c/" with "../../x/y" has two climbs: "a/b/c" is cut to "a/b", then to "a", and the
    // result is "a/x/y".
    if (climbs > 0) {
        // Without this, the first climb would find the closing "/" and remove no name.
        base.chop(1);
        for (int i = 0; i < climbs; ++i) {
            const int slash = int(base.lastIndexOf(QLatin1Char('/')));
            // The first name is kept when the reference climbs further than the base is deep.
            if (slash < 0) break;
            base.truncate(slash);
        }
        base += QLatin1Char('/');
    }
    // This goes before "./" is removed, since removing "./" first would leave a "." behind from
    // each "../".
    reference.remove(up);
    QString result = base + reference;
    result.remove(QStringLiteral("./"));
    return result;
}

QString EncodePathStr(const QString& Text)
{
    static const QString key = QStringLiteral("path=");
    // The key is copied from the text, not from the constant, so its case is kept.
    if (Text.startsWith(key, Qt::CaseInsensitive))
        return Text.left(key.size()) + EncodeRelativePath(Text.mid(key.size()));
    return EncodeRelativePath(Text);
}

QString GetPathStr(const QString& URL)
{
    // The search minds case, unlike EncodePathStr. "x?path=a/b||1" gives "path=a/b".
    const int start = int(URL.indexOf(QLatin1String("path=")));
    const int end = int(URL.indexOf(QLatin1String("||")));
    if (start < 0 || end < 0 || end < start) return QString();
    return URL.mid(start, end - start);
}

QString MaskedURL(const QString& URL)
{
    static const QRegularExpression ids(QStringLiteral("((?:jsessionid|sessionid|session|sid|token)=)[^&;#|}]*"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString masked = URL;
    // A value runs up to the next "&", ";", "#", "|" or "}", so a "?" inside it is masked too:
    // "sid=ab?x=1&y=2" becomes "sid=***&y=2".
    masked.replace(ids, QStringLiteral("\\1***"));
    return MaskSessionIds(masked);
}
