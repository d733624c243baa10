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

QString GetAbsolutePathEx(const QString& BasePath, const QString& RelativePath)
{
    QString base = BasePath;
    if (!base.endsWith(QLatin1Char('/')) && !base.endsWith(QLatin1Char('\\'))) base += QLatin1Char('/');
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString reference = RelativePath;
    reference.replace(QLatin1Char('\\'), QLatin1Char('/'));

    // Most references name no "./" or "../" at all: those are joined without a search.
    const auto hasDotSlash = [](const QString& text) {
        for (qsizetype i = 1; i < text.size(); ++i)
            if (text[i] == QLatin1Char('/') && text[i - 1] == QLatin1Char('.')) return true;
        return false;
    };
    // Made at its size at once: every leaf keeps its path for the whole open.
    if (!hasDotSlash(base) && !hasDotSlash(reference)) return QString(base % reference);

    static const QString up = QStringLiteral("../");
    const int climbs = int(reference.count(up));
    if (climbs > 0) {
        base.chop(1);
        for (int i = 0; i < climbs; ++i) {
            const int slash = int(base.lastIndexOf(QLatin1Char('/')));
            if (slash < 0) break;
            base.truncate(slash);
        }
        base += QLatin1Char('/');
    }
    reference.remove(up);
    QString result = base + reference;
    result.remove(QStringLiteral("./"));
    return result;
}

QString EncodePathStr(const QString& Text)
{
    static const QString key = QStringLiteral("path=");
    if (Text.startsWith(key, Qt::CaseInsensitive))
        return Text.left(key.size()) + EncodeRelativePath(Text.mid(key.size()));
    return EncodeRelativePath(Text);
}

QString GetPathStr(const QString& URL)
{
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
    masked.replace(ids, QStringLiteral("\\1***"));
    return MaskSessionIds(masked);
}
