#pragma once
// A review task on an annotated item.

#include "review/AnnotatedObject.h"

#include <QString>

class TTask {
public:
    QString id;
    TAnnotatedObject AnnotatedObject;
    QString taskCategory;
    QString jobDescription; // CR LF line breaks
    QString assignedTo;
    QString dueDate;
    QString notification;
    QString status;
    QString createTime;
    QString createdBy;
    QString isValid;
    QString isPublic = QStringLiteral("1");

    void FromXML(const QString& StrXML);
    QString ToXML() const;
};
