#include "review/ReviewStatus.h"

#include "foundation/Xml.h"
#include "review/XmlModule.h"

void TReviewStatus::FromXML(const QString& StrXML)
{
    ReadRecordXML(StrXML, QStringLiteral("reviewStatus"), [this](const xml::Node& c) {
        const QString n = c.name();
        if (n == QLatin1String("id"))
            id = ChildText(c);
        else if (n == QLatin1String("username"))
            username = DecodeXMLEntities(ChildText(c));
        else if (n == QLatin1String("status"))
            status = ChildText(c);
        else if (n == QLatin1String("annotatedObject"))
            annotatedObject.FromXML(ChildXML(c));
    });
}

QString TReviewStatus::ToXML() const
{
    return QStringLiteral("<reviewStatus>") + PlainElementWhenSet(QStringLiteral("id"), id)
        + CDATAElement(QStringLiteral("username"), ReviewUserName()) + PlainElement(QStringLiteral("status"), status)
        + annotatedObject.ToXML() + QStringLiteral("</reviewStatus>");
}

void TMyReviewStatus::FromXML(const QString& StrXML)
{
    ReadRecordXML(StrXML, QStringLiteral("myReviewStatus"), [this](const xml::Node& c) {
        const QString n = c.name();
        if (n == QLatin1String("id"))
            id = ChildText(c);
        else if (n == QLatin1String("userName"))
            userName = DecodeXMLEntities(ChildText(c));
        else if (n == QLatin1String("reviewStatus"))
            reviewStatus.FromXML(ChildXML(c));
    });
}

QString TMyReviewStatus::ToXML() const
{
    return QStringLiteral("<myReviewStatus>") + PlainElementWhenSet(QStringLiteral("id"), id)
        + CDATAElement(QStringLiteral("userName"), userName) + reviewStatus.ToXML()
        + QStringLiteral("</myReviewStatus>");
}
