#include "review/SoapEnvelope.h"

#include "foundation/Xml.h"

#include <libxml/tree.h>

namespace {

// The namespace address of an element. The XML layer takes elements of a default namespace out
// of it after loading, so an unprefixed name looks for the nearest default declaration.
QString nsOf(const xml::Node& n)
{
    const xmlNode* raw = n.raw();
    if (!raw) return {};
    if (raw->ns && raw->ns->href) return QString::fromUtf8(reinterpret_cast<const char*>(raw->ns->href));
    for (const xmlNode* e = raw; e && e->type == XML_ELEMENT_NODE; e = e->parent)
        for (const xmlNs* d = e->nsDef; d; d = d->next)
            if (!d->prefix) return d->href ? QString::fromUtf8(reinterpret_cast<const char*>(d->href)) : QString();
    return {};
}

bool isSoap(const xml::Node& n, const char* localName)
{
    return n.isElement() && n.localName() == QLatin1String(localName)
        && nsOf(n) == QLatin1String(kSoapEnvelopeNamespace);
}

QByteArray envelope(const QString& body)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                           "<soap:Envelope xmlns:soap=\"")
            + QLatin1String(kSoapEnvelopeNamespace) + QStringLiteral("\"><soap:Body>") + body
            + QStringLiteral("</soap:Body></soap:Envelope>"))
        .toUtf8();
}

} // namespace

QString EscapeSoapText(const QString& text)
{
    QString s;
    s.reserve(text.size() + 16);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case '&':
            s += QLatin1String("&amp;");
            break;
        case '<':
            s += QLatin1String("&lt;");
            break;
        case '>':
            s += QLatin1String("&gt;");
            break;
        case '"':
            s += QLatin1String("&quot;");
            break;
        case '\'':
            s += QLatin1String("&apos;");
            break;
        case '\r':
            s += QLatin1String("&#13;");
            break;
        default:
            // XML 1.0 carries tab and line feed of the control characters, and no U+FFFE, U+FFFF.
            if ((u < 0x20 && u != '\t' && u != '\n') || u == 0xFFFE || u == 0xFFFF) break;
            s += c;
        }
    }
    return s;
}

QByteArray WriteSoapRequest(const QString& namespaceUri, const QString& operation, const TSoapParameters& parameters)
{
    QString body = QStringLiteral("<ns:") + operation + QStringLiteral(" xmlns:ns=\"") + EscapeSoapText(namespaceUri)
        + QStringLiteral("\">");
    for (const auto& [name, value] : parameters)
        body += QLatin1Char('<') + name + QLatin1Char('>') + EscapeSoapText(value) + QStringLiteral("</") + name
            + QLatin1Char('>');
    body += QStringLiteral("</ns:") + operation + QLatin1Char('>');
    return envelope(body);
}

QByteArray WriteSoapResponse(const QString& namespaceUri, const QString& operation, const QString& result,
                             bool hasReturn)
{
    QString body = QStringLiteral("<ns:") + operation + QStringLiteral("Response xmlns:ns=\"")
        + EscapeSoapText(namespaceUri) + QStringLiteral("\">");
    if (hasReturn) body += QStringLiteral("<return>") + EscapeSoapText(result) + QStringLiteral("</return>");
    body += QStringLiteral("</ns:") + operation + QStringLiteral("Response>");
    return envelope(body);
}

QByteArray WriteSoapFault(const QString& faultCode, const QString& faultString)
{
    return envelope(QStringLiteral("<soap:Fault><faultcode>") + EscapeSoapText(faultCode)
                    + QStringLiteral("</faultcode><faultstring>") + EscapeSoapText(faultString)
                    + QStringLiteral("</faultstring></soap:Fault>"));
}

QString TSoapMessage::part(const QString& name) const
{
    for (const auto& [n, v] : parts)
        if (n == name) return v;
    return {};
}

bool ReadSoapMessage(const QByteArray& bytes, TSoapMessage* message, QString* error)
{
    *message = TSoapMessage();
    xml::Document doc;
    xml::ParseError parseError;
    if (!doc.loadFromBytes(bytes, &parseError)) {
        *error = QStringLiteral("The SOAP message is not well-formed XML: ") + parseError.message;
        return false;
    }
    if (doc.raw() && doc.raw()->intSubset) {
        *error = QStringLiteral("The SOAP message holds a document type declaration");
        return false;
    }
    const xml::Node root = doc.documentElement();
    if (!isSoap(root, "Envelope")) {
        *error = QStringLiteral("The message is not a SOAP 1.1 envelope");
        return false;
    }
    xml::Node body;
    for (const xml::Node& c : root.childElements())
        if (isSoap(c, "Body")) {
            body = c;
            break;
        }
    xml::Node content;
    if (body)
        for (const xml::Node& c : body.childElements()) {
            content = c;
            break;
        }
    if (!content) {
        *error = QStringLiteral("The SOAP message has no body element");
        return false;
    }
    if (isSoap(content, "Fault")) {
        message->isFault = true;
        for (const xml::Node& c : content.childElements()) {
            if (c.localName() == QLatin1String("faultcode")) message->faultCode = c.text().trimmed();
            if (c.localName() == QLatin1String("faultstring")) message->faultString = c.text();
        }
        return true;
    }
    message->operation = content.localName();
    message->namespaceUri = nsOf(content);
    for (const xml::Node& c : content.childElements()) message->parts.append({c.localName(), c.text()});
    return true;
}
