#include "review/User.h"

#include "foundation/Xml.h"
#include "review/XmlModule.h"

void TUserPrivilege::FromXML(const QString& StrXML)
{
    ReadRecordXML(StrXML, QStringLiteral("privilege"), [this](const xml::Node& c) {
        const QString n = c.name();
        if (n == QLatin1String("reviewNote"))
            reviewNote = ChildText(c);
        else if (n == QLatin1String("createTask"))
            createTask = ChildText(c);
        else if (n == QLatin1String("reviewStatus"))
            reviewStatus = ChildText(c);
    });
}

void TUserDisplay::FromXML(const QString& StrXML)
{
    ReadRecordXML(StrXML, QStringLiteral("displayName"), [this](const xml::Node& c) {
        const QString n = c.name();
        if (n == QLatin1String("firstName"))
            firstName = DecodeXMLEntities(ChildText(c));
        else if (n == QLatin1String("middleName"))
            midName = DecodeXMLEntities(ChildText(c));
        else if (n == QLatin1String("lastName"))
            lastName = DecodeXMLEntities(ChildText(c));
    });
}

void TUser::FromXML(const QString& StrXML)
{
    ReadRecordXML(StrXML, QStringLiteral("user"), [this](const xml::Node& c) {
        const QString n = c.name();
        const auto flag = [&c] { return ChildText(c) == QLatin1String("1"); };
        if (n == QLatin1String("id"))
            id = ChildText(c);
        else if (n == QLatin1String("groupId"))
            groupId = ChildText(c);
        else if (n == QLatin1String("groupName"))
            groupName = ChildText(c);
        else if (n == QLatin1String("isAdminUser"))
            isAdminUser = flag();
        else if (n == QLatin1String("isActive"))
            isActive = flag();
        else if (n == QLatin1String("isInlineUser"))
            isInlineUser = flag();
        else if (n == QLatin1String("password"))
            password = ChildText(c);
        else if (n == QLatin1String("privilege"))
            privilege.FromXML(ChildXML(c));
        else if (n == QLatin1String("displayName"))
            displayName.FromXML(ChildXML(c));
        else if (n == QLatin1String("domain__username")) {
            domainUserName = DecodeXMLEntities(ChildText(c));
            userName = domainUserName;
        } else if (n == QLatin1String("domainName"))
            domainName = ChildText(c);
        else if (n == QLatin1String("using__agent"))
            usingAgent = flag();
    });
}
