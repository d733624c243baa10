#pragma once
// SOAP 1.1 document/literal messages of the annotation web service, written and read by the
// client and by the review server alike.
//
// A request's body holds one element, the operation, in the service namespace; its children are
// the parameters, unqualified, each holding a text. A reply's body holds "<operation>Response"
// with an unqualified "return" child (missing for operations without a result), or a SOAP
// fault. Every text is escaped when written (a CR as a character reference, so that CR LF
// arrives as sent); characters XML cannot carry are left out. Reading never touches the
// network and expands no entities.

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

using TSoapParameters = QList<std::pair<QString, QString>>;

inline constexpr char kSoapEnvelopeNamespace[] = "http://schemas.xmlsoap.org/soap/envelope/";

// The text escaped for an element or attribute of a SOAP message.
QString EscapeSoapText(const QString& text);

QByteArray WriteSoapRequest(const QString& namespaceUri, const QString& operation, const TSoapParameters& parameters);
// `hasReturn` false: a reply without result.
QByteArray WriteSoapResponse(const QString& namespaceUri, const QString& operation, const QString& result,
                             bool hasReturn = true);
QByteArray WriteSoapFault(const QString& faultCode, const QString& faultString);

// One SOAP message as read.
struct TSoapMessage {
    // The body's element: its local name and namespace address.
    QString operation;
    QString namespaceUri;
    // Its child elements, local name and text, in order.
    TSoapParameters parts;
    bool isFault = false;
    QString faultCode;
    QString faultString;

    // The text of the first part with this name; "" when absent.
    QString part(const QString& name) const;
};

// False, with `error` set, when the bytes are no SOAP 1.1 envelope with a body element.
bool ReadSoapMessage(const QByteArray& bytes, TSoapMessage* message, QString* error);
