#pragma once
// A regulatory-status note on an annotated item.

#include "review/AnnotatedObject.h"

#include <QString>

class TAuthorityReviewNote {
public:
    QString id;
    TAnnotatedObject annotatedObject;
    QString status;
    QString description; // CR LF line breaks
    QString modifiedUser;
    QString modifiedDate;
    QString createTime;
    QString dateOfSubmission;
    QString dateOfApproval;

    void FromXML(const QString& StrXML);
    QString ToXML() const;
};
