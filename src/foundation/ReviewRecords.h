#pragma once
// Records of what the review server answers: the full-text search result and the words it uses
// for statuses.

#include <QString>
#include <QStringList>

class TFullTextSearchResult {
public:
    QString ResultXML;
    QStringList FileNameList;

    void ClearFileNameList();
    // FileNameList := the texts of the root's child elements, in order (empty ones too), with
    // "/" turned into "\". Answers false, with an empty list, when ResultXML is not XML.
    bool FromXML();
    QString GetRelativeFileName(const QString& OriginFileName) const;
};

// The words the review server uses for statuses.
class TTesselConst {
public:
    QString NoteCloseValue = QStringLiteral("Closed");
    QString NoteOpenValue = QStringLiteral("Open");
    QString TaskCloseValue = QStringLiteral("Closed");
    QString ReviewRtatusNotReviewed = QStringLiteral("Not Reviewed");
    QString ReviewRtatusNeedAttention = QStringLiteral("Need Attention");
    QString ReviewRtatusQCPass = QStringLiteral("Q.C. Pass");
    QString RegulatoryApproved = QStringLiteral("Approved");

    // Takes the values the text names ("note_close", "note_open", "task_close",
    // "review_status_not_reviewed", "review_status_need_attention", "review_status_qc_pass",
    // "review_status_approved" below any root), empty ones too; a text that is not XML
    // changes nothing and is logged.
    void SetAllValueFromTessel(const QString& XMLString);
};
