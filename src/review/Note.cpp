#include "review/Note.h"

#include "foundation/Xml.h"
#include "review/XmlModule.h"

void TBaseContentFile::FromXML(const QString& StrXML)
{
    ReadRecordXML(StrXML, QStringLiteral("baseContent"), [this](const xml::Node& c) {
        const QString n = c.name();
        if (n == QLatin1String("fileName"))
            filename = ChildText(c);
        else if (n == QLatin1String("itemIndex"))
            itemIndex = ChildText(c);
    });
}

void TContentFile::FromXML(const QString& StrXML)
{
    ReadRecordXML(StrXML, QStringLiteral("contentFile"), [this](const xml::Node& c) {
        const QString n = c.name();
        if (n == QLatin1String("id"))
            id = ChildText(c);
        else if (n == QLatin1String("baseContent"))
            baseContent.FromXML(ChildXML(c));
    });
}

void TNote::FromXML(const QString& StrXML)
{
    ReadRecordXML(StrXML, QStringLiteral("note"), [this](const xml::Node& c) {
        const QString n = c.name();
        if (n == QLatin1String("id"))
            id = ChildText(c);
        else if (n == QLatin1String("pid"))
            pid = ChildText(c);
        else if (n == QLatin1String("annotatedObject"))
            annotatedObject.FromXML(ChildXML(c));
        else if (n == QLatin1String("comment"))
            comment = ToCRLF(DecodeXMLEntities(ChildText(c)));
        else if (n == QLatin1String("author"))
            author = DecodeXMLEntities(ChildText(c));
        else if (n == QLatin1String("status"))
            Status = ChildText(c);
        else if (n == QLatin1String("hasContent"))
            hasContent = ChildText(c);
        else if (n == QLatin1String("createTime"))
            createTime = ChildText(c);
        else if (n == QLatin1String("isValid"))
            isValid = ChildText(c);
        else if (n == QLatin1String("isPublic"))
            isPublic = ChildText(c);
        else if (n == QLatin1String("contentFiles")) {
            contentFiles.clear();
            for (const xml::Node& f : c.childElements()) {
                TContentFile file;
                file.FromXML(ChildXML(f));
                contentFiles.append(file);
            }
        }
    });
}

QString TNote::ToXML() const
{
    return QLatin1String(kReviewXMLDeclaration) + QStringLiteral("<note>")
        + PlainElementWhenSet(QStringLiteral("id"), id) + PlainElementWhenSet(QStringLiteral("pid"), pid)
        + annotatedObject.ToXML() + CDATALinesElement(QStringLiteral("comment"), ToCRLF(comment))
        + CDATAElement(QStringLiteral("author"), author) + PlainElement(QStringLiteral("status"), Status)
        + PlainElement(QStringLiteral("createTime"), createTime) + PlainElement(QStringLiteral("isPublic"), isPublic)
        + QStringLiteral("</note>");
}
