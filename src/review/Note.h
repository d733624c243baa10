#pragma once
// A review note (or a reply to one) with the names of its attached files.

#include "review/AnnotatedObject.h"

#include <QByteArray>
#include <QList>
#include <QString>

enum TActionType { atNone, atAdded, atDeleted };

// An attached file's name and position; only `filename` and `itemIndex` are on the wire.
class TBaseContentFile {
public:
    TActionType actionType = atNone;
    QString longFileName;
    QString filename;
    QString itemIndex;

    void FromXML(const QString& StrXML);
};

class TContentFile {
public:
    QString id;
    QByteArray AttachedFile; // not on the wire
    TBaseContentFile baseContent;

    void FromXML(const QString& StrXML);
};

class TNote {
public:
    QString id;
    QString pid; // the note this one answers; empty for a first note
    TAnnotatedObject annotatedObject;
    QString comment; // CR LF line breaks
    QString author;
    QString hasContent;
    QList<TContentFile> contentFiles;
    QString createTime;
    QString isValid;
    QString isPublic = QStringLiteral("1");
    QString Status;
    bool hasAddedToTree = false; // the notes tree's own flag, never on the wire

    void FromXML(const QString& StrXML);
    QString ToXML() const;
};
