#include "review/AuthorityReviewNote.h"

#include "foundation/Xml.h"
#include "review/XmlModule.h"

void TAuthorityReviewNote::FromXML(const QString& StrXML)
{
    ReadRecordXML(StrXML, QStringLiteral("authorityReviewNote"), [this](const xml::Node& c) {
        const QString n = c.name();
        if (n == QLatin1String("id"))
            id = ChildText(c);
        else if (n == QLatin1String("annotatedObject"))
            annotatedObject.FromXML(ChildXML(c));
        else if (n == QLatin1String("status"))
            status = ChildText(c);
        else if (n == QLatin1String("description"))
            description = ToCRLF(DecodeXMLEntities(ChildText(c)));
        else if (n == QLatin1String("modifiedUser"))
            modifiedUser = DecodeXMLEntities(ChildText(c));
        else if (n == QLatin1String("modifiedDate"))
            modifiedDate = ChildText(c);
        else if (n == QLatin1String("createTime"))
            createTime = ChildText(c);
        else if (n == QLatin1String("dateOfSubmission"))
            dateOfSubmission = ChildText(c);
        else if (n == QLatin1String("dateOfApproval"))
            dateOfApproval = ChildText(c);
    });
}

QString TAuthorityReviewNote::ToXML() const
{
    return QLatin1String(kReviewXMLDeclaration) + QStringLiteral("<authorityReviewNote>")
        + PlainElementWhenSet(QStringLiteral("id"), id) + annotatedObject.ToXML()
        + PlainElement(QStringLiteral("status"), status)
        + CDATALinesElement(QStringLiteral("description"), ToCRLF(description))
        + CDATAElement(QStringLiteral("modifiedUser"), modifiedUser)
        + PlainElement(QStringLiteral("modifiedDate"), modifiedDate)
        + PlainElement(QStringLiteral("createTime"), createTime)
        + PlainElement(QStringLiteral("dateOfSubmission"), dateOfSubmission)
        + PlainElement(QStringLiteral("dateOfApproval"), dateOfApproval) + QStringLiteral("</authorityReviewNote>");
}
