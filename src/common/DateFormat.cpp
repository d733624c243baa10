/*
 * Translates Delphi date patterns to Qt ones token by token, and writes and reads the fixed
 * month-day-year form. The translator walks the pattern by runs of one letter, ignoring case, and
 * keeps a single flag between runs to tell minutes from months. The month-day-year pair uses Qt
 * patterns directly and does not go through the translator.
 */
#include "common/DateFormat.h"

QString DelphiToQtDateFormat(const QString& f)
{
    // Delphi: "m"/"mm" are months unless they follow an hour token, in which case they are
    // minutes; "n"/"nn" are always minutes; "am/pm" is "AP". Quoted text passes through.
    QString out;
    // Separators leave this flag alone, so in "hh:mm" the "mm" still counts as following the hour.
    // The other date and time tokens clear it: "yyyy-mm-dd hh:mm" becomes "yyyy-MM-dd hh:mm".
    bool lastWasHour = false;
    for (int i = 0; i < f.size();) {
        const QChar c = f[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // With no closing quote, the rest of the pattern is taken as literal text.
            const int end = f.indexOf(c, i + 1);
            const QString lit = f.mid(i + 1, end < 0 ? -1 : end - i - 1);
            out += QLatin1Char('\'') + lit + QLatin1Char('\'');
            i = end < 0 ? f.size() : end + 1;
            continue;
        }
        int run = 1;
        while (i + run < f.size() && f[i + run].toLower() == c.toLower()) ++run;
        const QChar lc = c.toLower();
        if (lc == QLatin1Char('y')) {
            // Qt knows two-digit and four-digit years, so a run of three or more becomes "yyyy".
            out += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            lastWasHour = false;
        } else if (lc == QLatin1Char('m')) {
            const QString tok = QString(std::min(run, 4), lastWasHour ? QLatin1Char('m') : QLatin1Char('M'));
            out += tok;
            lastWasHour = false;
        } else if (lc == QLatin1Char('n')) {
            out += QString(std::min(run, 2), QLatin1Char('m'));
            lastWasHour = false;
        } else if (lc == QLatin1Char('d')) {
            out += QString(std::min(run, 4), QLatin1Char('d'));
            lastWasHour = false;
        } else if (lc == QLatin1Char('h')) {
            out += QString(std::min(run, 2), QLatin1Char('h'));
            lastWasHour = true;
        } else if (lc == QLatin1Char('s')) {
            out += QString(std::min(run, 2), QLatin1Char('s'));
            lastWasHour = false;
        } else if (lc == QLatin1Char('z')) {
            out += QStringLiteral("zzz");
            lastWasHour = false;
        } else {
            out += f.mid(i, run);
        }
        i += run;
    }
    return out;
}

QString FormatDelphiDateTime(const QDateTime& value, const QString& delphiFormat)
{
    return value.toString(DelphiToQtDateFormat(delphiFormat));
}

QString FormatMDYDateTime(const QDateTime& value)
{
    QString s = value.date().toString(QStringLiteral("MM-dd-yyyy"));
    // Text without a time part therefore stands for midnight, which is how ParseMDYDateTime reads
    // it back.
    if (value.time() != QTime(0, 0)) s += QLatin1Char(' ') + value.time().toString(QStringLiteral("hh:mm:ss"));
    return s;
}

QDateTime ParseMDYDateTime(const QString& text)
{
    const QString t = text.trimmed();
    QDateTime dt = QDateTime::fromString(t, QStringLiteral("MM-dd-yyyy hh:mm:ss"));
    // Text that fits neither form leaves the date invalid, and so the result; callers have to test
    // isValid().
    if (!dt.isValid()) dt = QDateTime(QDate::fromString(t, QStringLiteral("MM-dd-yyyy")), QTime(0, 0));
    return dt;
}
