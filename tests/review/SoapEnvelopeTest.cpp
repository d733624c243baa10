/*
 * Puts SOAP envelopes through a round trip: WriteSoapRequest, WriteSoapResponse or WriteSoapFault
 * produce the bytes and ReadSoapMessage parses them back, so writer and reader are checked against
 * each other. Hand-written envelopes then test the reader alone, with input it has to accept and
 * input it has to refuse.
 */
#include "review/AnnotationWS.h"
#include "review/SoapEnvelope.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

const QString kNs = QString::fromLatin1(kAnnotationWSNamespace);

// The message is returned even when reading failed, so a caller that cares must pass ok.
TSoapMessage read(const QByteArray& bytes, bool* ok = nullptr, QString* error = nullptr)
{
    TSoapMessage m;
    QString e;
    const bool r = ReadSoapMessage(bytes, &m, &e);
    if (ok) *ok = r;
    if (error) *error = e;
    return m;
}

} // namespace

TEST(SoapEnvelope, EveryTextArrivesAsSent)
{
    // An XML parser turns a literal CR or CR LF into LF, so the second text survives only if the
    // writer encodes its carriage returns. The null string at the end passes the comparison
    // because QString treats null and empty as equal.
    const QStringList values{
        QStringLiteral("<note><comment><![CDATA[a & b]]></comment></note>"),
        QStringLiteral("line one\r\nline two\rthree\nfour"),
        QStringLiteral("\u00e4\u00f6\u00fc \u65e5\u672c \U0001F600 \"quoted\" 'single' > <"),
        QStringLiteral("&amp; stays &amp;"),
        QStringLiteral("]]> and <![CDATA["),
        QString(),
    };
    for (const QString& v : values) {
        const QByteArray request =
            WriteSoapRequest(kNs, QStringLiteral("saveNoteWS"), {{QStringLiteral("strNoteXML"), v}});
        bool ok = false;
        const TSoapMessage m = read(request, &ok);
        ASSERT_TRUE(ok) << v;
        EXPECT_EQ(m.operation, QStringLiteral("saveNoteWS"));
        EXPECT_EQ(m.namespaceUri, kNs);
        EXPECT_EQ(m.part(QStringLiteral("strNoteXML")), v);
        // A reply carries its single result in a part named "return" and adds "Response" to the
        // operation name.
        const TSoapMessage reply = read(WriteSoapResponse(kNs, QStringLiteral("getNotesByQueryWS"), v), &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(reply.operation, QStringLiteral("getNotesByQueryWSResponse"));
        EXPECT_EQ(reply.part(QStringLiteral("return")), v);
    }
    // Characters XML cannot carry are left out; the request stays well-formed.
    const QString controls =
        QStringLiteral("a") + QChar(0x01) + QStringLiteral("b") + QChar(0x1B) + QStringLiteral("\tc");
    bool ok = false;
    // U+0001 and U+001B are dropped, while the tab stays because XML 1.0 allows it.
    EXPECT_EQ(read(WriteSoapRequest(kNs, QStringLiteral("test"), {{QStringLiteral("p"), controls}}), &ok)
                  .part(QStringLiteral("p")),
              QStringLiteral("ab\tc"));
    EXPECT_TRUE(ok);
}

TEST(SoapEnvelope, RequestShape)
{
    const QString text =
        QString::fromUtf8(WriteSoapRequest(kNs, QStringLiteral("getNoteIndicationWS"),
                                           {{QStringLiteral("strAnnoObjectXml"), QStringLiteral("<a/>")},
                                            {QStringLiteral("lastModifiedTime"), QString()}}));
    EXPECT_TRUE(
        text.contains(QStringLiteral("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">")));
    // Only the operation element is in the service namespace; its parameters carry no prefix. The
    // null lastModifiedTime is still sent, as an empty element.
    EXPECT_TRUE(text.contains(QStringLiteral("<ns:getNoteIndicationWS xmlns:ns=\"") + kNs
                              + QStringLiteral("\">"
                                               "<strAnnoObjectXml>&lt;a/&gt;</strAnnoObjectXml>"
                                               "<lastModifiedTime></lastModifiedTime>")))
        << text;
    // Without a result the reply has no "return".
    const TSoapMessage none = read(WriteSoapResponse(kNs, QStringLiteral("deleteNoteWS"), QString(), false));
    EXPECT_EQ(none.operation, QStringLiteral("deleteNoteWSResponse"));
    EXPECT_TRUE(none.parts.empty());
}

TEST(SoapEnvelope, RepliesOfOtherStacksAreRead)
{
    // A default-namespace envelope and a qualified "return".
    bool ok = false;
    // Reading has to go by namespace and local name, since the envelope has no "soap" prefix here
    // and "return" has one.
    const TSoapMessage m =
        read("<Envelope xmlns=\"http://schemas.xmlsoap.org/soap/envelope/\"><Header/><Body>"
             "<r:testResponse xmlns:r=\"http://ws.tessel.talvera.com/\"><r:return>ok</r:return></r:testResponse>"
             "</Body></Envelope>",
             &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(m.operation, QStringLiteral("testResponse"));
    EXPECT_EQ(m.namespaceUri, kNs);
    EXPECT_EQ(m.part(QStringLiteral("return")), QStringLiteral("ok"));

    const TSoapMessage fault = read(WriteSoapFault(QStringLiteral("soap:Server"), QStringLiteral("No & way")), &ok);
    // A fault is a readable message: ok is true, and isFault tells it apart from a result.
    ASSERT_TRUE(ok);
    EXPECT_TRUE(fault.isFault);
    EXPECT_EQ(fault.faultCode, QStringLiteral("soap:Server"));
    EXPECT_EQ(fault.faultString, QStringLiteral("No & way"));
}

TEST(SoapEnvelope, WhatIsNoEnvelopeIsRefused)
{
    // The inputs fail for different reasons: "other namespace" is a SOAP 1.2 envelope, and "no
    // body element" has a Body with nothing in it.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"bare ampersand",
         "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
         "<x>&</x></soap:Body></soap:Envelope>"},
        {"other namespace",
         "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><x/>"
         "</soap:Body></soap:Envelope>"},
        {"no body element",
         "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body/>"
         "</soap:Envelope>"},
        {"document type",
         "<!DOCTYPE e [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
         "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
         "<r><return>&x;</return></r></soap:Body></soap:Envelope>"},
        {"plain text", "Internal Server Error"},
    };
    for (const auto& c : cases) {
        bool ok = true;
        QString error;
        const TSoapMessage m = read(c.bytes, &ok, &error);
        EXPECT_FALSE(ok) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        // The document-type case points an entity at a local file; "root:" in the part would mean
        // that the file's contents had been expanded into the message.
        EXPECT_FALSE(m.part(QStringLiteral("return")).contains(QStringLiteral("root:"))) << c.name;
    }
}
