#include "parsing/DocumentLocation.h"

#include "parsing/ParseModule.h"

namespace {

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

} // namespace

bool IsSequenceNum(const QString& Text)
{
    if (Text.size() != 4) return false;
    for (QChar c : Text)
        if (!isAsciiDigit(c)) return false;
    return true;
}

QString GetRelativePathFromURL(const QString& URL, const QString& EctdNum)
{
    static const QString key = QStringLiteral("relativepath=");
    const int keyPos = URL.indexOf(key, 0, Qt::CaseInsensitive);
    if (keyPos >= 0) {
        QString rest = URL.mid(keyPos + key.size());
        if (rest.endsWith(QLatin1Char('}'))) rest.chop(1);
        return rest;
    }
    if (URL.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || URL.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return URL;

    QString path = URL;
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));

    // The sequence numbers are tried from "0000" upwards and the first one found as a folder
    // wins: that is the lowest number among the "\NNNN\" folders of the path, taken at its
    // first occurrence. Occurrences may share their back-slashes ("\0001\0002\").
    int best = -1;
    int bestPos = -1;
    for (int i = 0; i + 5 < path.size(); ++i) {
        if (path[i] != QLatin1Char('\\') || path[i + 5] != QLatin1Char('\\')) continue;
        const QString number = path.mid(i + 1, 4);
        if (!IsSequenceNum(number)) continue;
        const int value = number.toInt();
        if (best < 0 || value < best) {
            best = value;
            bestPos = i + 1;
        }
    }
    if (bestPos >= 0) return path.mid(bestPos);

    if (EctdNum.isEmpty()) {
        const int slash = path.indexOf(QLatin1Char('\\'));
        return slash >= 0 ? path.mid(slash + 1) : path;
    }
    const QString marker = EctdNum + QLatin1Char('\\');
    const int at = path.indexOf(marker);
    return at >= 0 ? path.mid(at + marker.size()) : path;
}

QString GetRelativePathFromURL(const QString& URL)
{
    const QString ectdNum = (DmParse && DmParse->BackboneInfoManager) ? DmParse->BackboneInfoManager->EctdNum : QString();
    return GetRelativePathFromURL(URL, ectdNum);
}
