#include "review/XmlModule.h"

#include "foundation/ProgramLog.h"
#include "foundation/Xml.h"

#include <QRegularExpression>

#include <exception>

namespace {

const QString kCDATAOpen = QStringLiteral("<![CDATA[");
const QString kCDATAClose = QStringLiteral("]]>");

QString& reviewUserName()
{
    static QString name;
    return name;
}

} // namespace

QString WrapCDATA(const QString& Text)
{
    if (Text.startsWith(kCDATAOpen, Qt::CaseSensitive)) return Text;
    QString body = Text;
    // "]]>" would end the section early: close after "]]" and open a new section for ">".
    body.replace(kCDATAClose, QStringLiteral("]]]]><![CDATA[>"));
    return kCDATAOpen + body + kCDATAClose;
}

QString DecodeXMLEntities(const QString& Text)
{
    QString s = Text;
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&apos;"), QLatin1String("'"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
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

void SetReviewUserName(const QString& userName) { reviewUserName() = userName; }

QString ReviewUserName() { return reviewUserName(); }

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

QString ChildText(const xml::Node& child) { return child.text(); }

QString ChildXML(const xml::Node& child) { return child.toString(false); }

QString PlainElement(const QString& name, const QString& text)
{
    return QLatin1Char('<') + name + QLatin1Char('>') + EscapeXMLText(text) + QLatin1String("</") + name
        + QLatin1Char('>');
}

QString CDATAElement(const QString& name, const QString& text)
{
    return QLatin1Char('<') + name + QLatin1Char('>') + WrapCDATA(text) + QLatin1String("</") + name + QLatin1Char('>');
}

QString PlainElementWhenSet(const QString& name, const QString& text)
{
    return text.trimmed().isEmpty() ? QString() : PlainElement(name, text);
}
