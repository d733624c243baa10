#pragma once
// The key of an annotated item: an application, a sequence, a section, a leaf, a study entry or
// a document, as the review server stores its notes, tasks and review statuses under it.

#include <QString>

class TSectionInfo;

class TAnnotatedObject {
public:
    QString objectType; // "Submission", "Module", "Section", "Leaf", "Document", "NeeSSection",
        // "NeeSLeaf", "STFComposite", "STFSection", "STFLeaf"; empty for a whole
        // application or sequence
    QString ectdNum;
    QString ectdSeqNum; // empty for the whole application
    QString sectionName; // tag name + "_" + each attribute value of the section
    QString leafId;
    QString relativePath;
    QString pageNum; // empty for a whole document
    QString eCTDPath;
    QString ApplicationRegion;

    void FromXML(const QString& StrXML);
    QString ToXML() const;
    // Whether both keys name the same item (page number and server path never count).
    bool EqualTo(const TAnnotatedObject* OtherAnnotatedObject) const;
};

// The key text of a section: its tag name, then "_" and each of its attribute values in order.
QString ReviewSectionKey(const TSectionInfo* Section);
