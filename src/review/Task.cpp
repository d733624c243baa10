#include "review/Task.h"

#include "foundation/Xml.h"
#include "review/XmlModule.h"

void TTask::FromXML(const QString& StrXML)
{
    ReadRecordXML(StrXML, QStringLiteral("task"), [this](const xml::Node& c) {
        const QString n = c.name();
        if (n == QLatin1String("id"))
            id = ChildText(c);
        else if (n == QLatin1String("annotatedObject"))
            AnnotatedObject.FromXML(ChildXML(c));
        else if (n == QLatin1String("jobDescription"))
            jobDescription = ToCRLF(DecodeXMLEntities(ChildText(c)));
        else if (n == QLatin1String("status"))
            status = ChildText(c);
        else if (n == QLatin1String("taskCategory"))
            taskCategory = ChildText(c);
        else if (n == QLatin1String("dueDate"))
            dueDate = ChildText(c);
        else if (n == QLatin1String("createdBy"))
            createdBy = DecodeXMLEntities(ChildText(c));
        else if (n == QLatin1String("createTime"))
            createTime = ChildText(c);
        else if (n == QLatin1String("assignedTo"))
            assignedTo = DecodeXMLEntities(ChildText(c));
        else if (n == QLatin1String("notification"))
            notification = ChildText(c);
        else if (n == QLatin1String("isValid"))
            isValid = ChildText(c);
        else if (n == QLatin1String("isPublic"))
            isPublic = ChildText(c);
    });
}

QString TTask::ToXML() const
{
    return QLatin1String(kReviewXMLDeclaration) + QStringLiteral("<task>")
        + PlainElementWhenSet(QStringLiteral("id"), id) + AnnotatedObject.ToXML()
        + CDATALinesElement(QStringLiteral("jobDescription"), ToCRLF(jobDescription))
        + PlainElement(QStringLiteral("status"), status) + PlainElement(QStringLiteral("taskCategory"), taskCategory)
        + PlainElement(QStringLiteral("dueDate"), dueDate) + CDATAElement(QStringLiteral("createdBy"), createdBy)
        + PlainElement(QStringLiteral("createTime"), createTime)
        + CDATAElement(QStringLiteral("assignedTo"), assignedTo)
        + PlainElement(QStringLiteral("notification"), notification)
        + PlainElement(QStringLiteral("isPublic"), isPublic) + QStringLiteral("</task>");
}
