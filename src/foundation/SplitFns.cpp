#include "foundation/SplitFns.h"

void SplitToList(const QString& text, QChar separator, QStringList& list)
{
    list.append(text.split(separator, Qt::SkipEmptyParts));
}

namespace {

bool isBlankOrControl(QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; }

} // namespace

QStringList SplitDelimitedText(const QString& text, QChar delimiter)
{
    const QChar quote = QLatin1Char('"');
    QStringList items;
    const qsizetype n = text.size();
    // A NUL character ends the text, as it ends the string the rules come from.
    auto at = [&](qsizetype i) { return i < n ? text[i] : QChar(0); };
    qsizetype p = 0;
    while (isBlankOrControl(at(p))) ++p;
    while (!at(p).isNull()) {
        QString item;
        if (at(p) == quote) {
            ++p;
            while (!at(p).isNull()) {
                if (at(p) == quote) {
                    if (at(p + 1) == quote) {
                        item += quote;
                        p += 2;
                        continue;
                    }
                    ++p; // closing quote
                    break;
                }
                item += at(p);
                ++p;
            }
        } else {
            const qsizetype start = p;
            while (at(p).unicode() > 32 && at(p) != delimiter) ++p;
            item = text.mid(start, p - start);
        }
        items.append(item);
        while (isBlankOrControl(at(p))) ++p;
        if (at(p) == delimiter) {
            if (at(p + 1).isNull()) items.append(QString());
            do {
                ++p;
            } while (isBlankOrControl(at(p)));
        }
    }
    return items;
}
