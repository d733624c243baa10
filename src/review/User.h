#pragma once
// The review user as the server describes it: rights, display name and account values. Read
// only; the program never sends a user.

#include <QString>

// Rights for notes, tasks and review statuses: "0" none (the functions are hidden), "1"
// read-only, anything else (the server sends "2") full rights.
class TUserPrivilege {
public:
    QString reviewNote;
    QString createTask;
    QString reviewStatus;

    void FromXML(const QString& StrXML);
};

class TUserDisplay {
public:
    QString firstName;
    QString midName;
    QString lastName;

    void FromXML(const QString& StrXML);
};

class TUser {
public:
    QString id;
    QString userName; // filled from "domain__username" only
    QString password;
    QString groupId;
    QString groupName;
    bool isAdminUser = false;
    bool isActive = false;
    bool isInlineUser = false;
    TUserPrivilege privilege;
    TUserDisplay displayName;
    QString domainUserName;
    QString domainName;
    bool usingAgent = false;

    void FromXML(const QString& StrXML);
};
