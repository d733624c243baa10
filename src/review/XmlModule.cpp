#include "review/XmlModule.h"

#include "common/ProgramLog.h"
#include "foundation/Xml.h"

#include <QRegularExpression>

#include <exception>
#include <mutex>
#include <utility>

namespace {

const QString kCDATAOpen = QStringLiteral("<![CDATA[");
const QString kCDATAClose = QStringLiteral("]]>");

// The name is read by the review calls on workers while the main thread may set it.
std::mutex g_reviewUserNameMutex;

QString& reviewUserName()
{
    static QString name;
    return name;
}

} // namespace

QString WrapCDATA(const QString& Text)
{
    QString body = Text;
    // "]]>" would end the section early: close after "]]" and open a new section for ">".
    body.replace(kCDATAClose, QStringLiteral("]]]]><![CDATA[>"));
    return kCDATAOpen + body + kCDATAClose;
}

QString DecodeXMLEntities(const QString& Text)
{
    static const std::pair<QLatin1String, QChar> entities[] = {
        {QLatin1String("&amp;"), QLatin1Char('&')},  {QLatin1String("&lt;"), QLatin1Char('<')},
        {QLatin1String("&gt;"), QLatin1Char('>')},   {QLatin1String("&apos;"), QLatin1Char('\'')},
        {QLatin1String("&quot;"), QLatin1Char('"')},
    };
    if (!Text.contains(QLatin1Char('&'))) return Text;
    QString s;
    s.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        bool replaced = false;
        if (c == QLatin1Char('&'))
            for (const auto& [entity, character] : entities)
                if (QStringView(Text).mid(i).startsWith(entity)) {
                    s += character;
                    i += entity.size() - 1;
                    replaced = true;
                    break;
                }
        if (!replaced) s += c;
    }
    return s;
}

QString EscapeXMLText(const QString& Text)
{
    QString s;
    s.reserve(Text.size());
    for (const QChar c : Text) {
        if (c == QLatin1Char('&'))
            s += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            s += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            s += QLatin1String("&gt;");
        else
            s += c;
    }
    return s;
}

namespace {

// Whether XML 1.0 carries the character at `i` as it is (a surrogate only as half of a pair);
// a CR only where line breaks may change their form.
bool carriedByXml(const QString& text, qsizetype i, bool lines)
{
    const char16_t u = text.at(i).unicode();
    if (u < 0x20) return u == '\t' || u == '\n' || (u == '\r' && lines);
    if (u == 0xFFFE || u == 0xFFFF) return false;
    if (QChar::isHighSurrogate(u)) return i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
    if (QChar::isLowSurrogate(u)) return i > 0 && text.at(i - 1).isHighSurrogate();
    return true;
}

bool startsEntity(const QString& text, qsizetype i)
{
    const QStringView rest = QStringView(text).mid(i + 1);
    for (const char* name : {"amp;", "lt;", "gt;", "apos;", "quot;"})
        if (rest.startsWith(QLatin1String(name))) return true;
    return false;
}

// A reference "&#x" + hex + ";" or "&#" + decimal + ";" at `i`: its code and length.
bool readReference(const QString& text, qsizetype i, char32_t* code, qsizetype* length)
{
    if (i + 3 >= text.size() || text.at(i) != QLatin1Char('&') || text.at(i + 1) != QLatin1Char('#')) return false;
    qsizetype j = i + 2;
    int base = 10;
    if (text.at(j) == QLatin1Char('x')) {
        base = 16;
        ++j;
    }
    const qsizetype digitsFrom = j;
    char32_t value = 0;
    while (j < text.size() && j - digitsFrom < 8) {
        const char16_t u = text.at(j).unicode();
        int digit = -1;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if ((u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F'))
            digit = (u | 0x20) - 'a' + 10;
        if (digit < 0 || digit >= base) break;
        value = value * char32_t(base) + char32_t(digit);
        ++j;
    }
    if (j == digitsFrom || j >= text.size() || text.at(j) != QLatin1Char(';') || value > 0x10FFFF) return false;
    *code = value;
    *length = j + 1 - i;
    return true;
}

} // namespace

QString EncodeReviewText(const QString& Text, bool decodedField, bool lines)
{
    QString s;
    s.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (c == QLatin1Char('&')) {
            if (i + 1 < Text.size() && Text.at(i + 1) == QLatin1Char('#'))
                s += QLatin1String("&#x26;");
            else if (decodedField && startsEntity(Text, i))
                s += QLatin1String("&amp;");
            else
                s += c;
        } else if (!carriedByXml(Text, i, lines)) {
            s += QLatin1String("&#x") + QString::number(uint(c.unicode()), 16).toUpper() + QLatin1Char(';');
        } else {
            s += c;
        }
    }
    return s;
}

QString DecodeReviewText(const QString& Text)
{
    if (!Text.contains(QLatin1String("&#"))) return Text;
    QString s;
    s.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        char32_t code = 0;
        qsizetype length = 0;
        if (readReference(Text, i, &code, &length)) {
            if (QChar::requiresSurrogates(code)) {
                s += QChar(QChar::highSurrogate(code));
                s += QChar(QChar::lowSurrogate(code));
            } else {
                s += QChar(char16_t(code));
            }
            i += length - 1;
        } else {
            s += Text.at(i);
        }
    }
    return s;
}

bool IsWellFormedXML(const QString& Text)
{
    xml::Document doc;
    xml::ParseError error;
    return doc.loadFromBytes(Text.toUtf8(), &error) && !doc.documentElement().isNull();
}

QString EscapeBareAmpersands(const QString& Text)
{
    static const QRegularExpression reference(
        QStringLiteral(R"(\G&(?:[A-Za-z_][A-Za-z0-9._-]*|#[0-9]+|#x[0-9A-Fa-f]+);)"));
    QString s;
    s.reserve(Text.size() + 16);
    qsizetype i = 0;
    while (i < Text.size()) {
        if (QStringView(Text).mid(i).startsWith(kCDATAOpen)) {
            const qsizetype close = Text.indexOf(kCDATAClose, i + kCDATAOpen.size());
            const qsizetype end = close < 0 ? Text.size() : close + kCDATAClose.size();
            s += QStringView(Text).mid(i, end - i);
            i = end;
            continue;
        }
        const QChar c = Text.at(i);
        if (c == QLatin1Char('&') && !reference.match(Text, i).hasMatch())
            s += QLatin1String("&amp;");
        else
            s += c;
        ++i;
    }
    return s;
}

QString ToCRLF(const QString& Text)
{
    if (!Text.contains(QLatin1Char('\r')) && !Text.contains(QLatin1Char('\n'))) return Text;
    QString s;
    s.reserve(Text.size() + 16);
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (c == QLatin1Char('\r')) {
            s += QLatin1String("\r\n");
            if (i + 1 < Text.size() && Text.at(i + 1) == QLatin1Char('\n')) ++i;
        } else if (c == QLatin1Char('\n')) {
            s += QLatin1String("\r\n");
        } else {
            s += c;
        }
    }
    return s;
}

int ReviewTextBytes(const QString& Text) { return int(Text.toUtf8().size()); }

bool ReviewTextExceedsLimit(const QString& Text, int maxBytes) { return ReviewTextBytes(Text) > maxBytes; }

QString FormatReviewDateTime(const QDateTime& value)
{
    return value.isValid() ? value.toString(QStringLiteral("MM-dd-yyyy HH:mm:ss")) : QString();
}

QString FormatReviewDate(const QDate& value)
{
    return value.isValid() ? value.toString(QStringLiteral("MM-dd-yyyy")) : QString();
}

QDateTime ParseReviewDateTime(const QString& text)
{
    static const QRegularExpression mdy(
        QStringLiteral(R"(^(\d{1,2})[-/](\d{1,2})[-/](\d{4})(?:[ T]+(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.\d+)?)?)?$)"));
    static const QRegularExpression ymd(
        QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T]+(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.\d+)?)?)?$)"));
    const QString t = text.trimmed();
    int year = 0, month = 0, day = 0;
    QRegularExpressionMatch m = mdy.match(t);
    if (m.hasMatch()) {
        month = m.captured(1).toInt();
        day = m.captured(2).toInt();
        year = m.captured(3).toInt();
    } else {
        m = ymd.match(t);
        if (!m.hasMatch()) return {};
        year = m.captured(1).toInt();
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
    }
    const QDate date(year, month, day);
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid()) return {};
    return QDateTime(date, time);
}

void SetReviewUserName(const QString& userName)
{
    std::lock_guard<std::mutex> lock(g_reviewUserNameMutex);
    reviewUserName() = userName;
}

QString ReviewUserName()
{
    std::lock_guard<std::mutex> lock(g_reviewUserNameMutex);
    return reviewUserName();
}

bool ReadRecordXML(const QString& StrXML, const QString& rootName,
                   const std::function<void(const xml::Node& child)>& onChild)
{
    try {
        xml::Document doc;
        xml::ParseError error;
        if (!doc.loadFromBytes(StrXML.toUtf8(), &error)) {
            WriteLog(QStringLiteral("Error message: ") + error.message);
            return false;
        }
        const xml::Node root = doc.documentElement();
        if (root.isNull() || root.name() != rootName) return false;
        for (xml::Node child = root.firstChild(); child; child = child.nextSibling())
            if (child.isElement()) onChild(child);
        return true;
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Error message: ") + QString::fromUtf8(e.what()));
    }
    return false;
}

QString ChildText(const xml::Node& child) { return DecodeReviewText(child.text()); }

QString ChildXML(const xml::Node& child) { return child.toString(false); }

QString PlainElement(const QString& name, const QString& text)
{
    return QLatin1Char('<') + name + QLatin1Char('>') + EscapeXMLText(EncodeReviewText(text, false))
        + QLatin1String("</") + name + QLatin1Char('>');
}

QString CDATAElement(const QString& name, const QString& text)
{
    return QLatin1Char('<') + name + QLatin1Char('>') + WrapCDATA(EncodeReviewText(text, true)) + QLatin1String("</")
        + name + QLatin1Char('>');
}

QString CDATALinesElement(const QString& name, const QString& text)
{
    return QLatin1Char('<') + name + QLatin1Char('>') + WrapCDATA(EncodeReviewText(text, true, true))
        + QLatin1String("</") + name + QLatin1Char('>');
}

QString CDATAElementAsIs(const QString& name, const QString& text)
{
    return QLatin1Char('<') + name + QLatin1Char('>') + WrapCDATA(EncodeReviewText(text, false)) + QLatin1String("</")
        + name + QLatin1Char('>');
}

QString PlainElementWhenSet(const QString& name, const QString& text)
{
    return text.trimmed().isEmpty() ? QString() : PlainElement(name, text);
}
