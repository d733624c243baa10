#pragma once
// The review status of an item, and an entry of the user's own document list.

#include "review/AnnotatedObject.h"

#include <QString>

class TReviewStatus {
public:
    QString id;
    QString status;
    TAnnotatedObject annotatedObject;
    QString username;

    void FromXML(const QString& StrXML);
    // Carries the logged-in user's name (ReviewUserName()), whoever set the status before.
    QString ToXML() const;
};

class TMyReviewStatus {
public:
    QString id;
    TReviewStatus reviewStatus;
    QString userName;

    void FromXML(const QString& StrXML);
    QString ToXML() const;
};
