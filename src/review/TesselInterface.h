#pragma once
// The one class through which the program talks to the review server: it turns the review
// records into the texts the annotation web service carries, calls the operation and reads the
// reply back into records; it also speaks to the server's user servlet.
//
// Every call is synchronous and keeps to the review time-outs (GetReviewTimeouts). The window's
// changes and the background requests call it on workers (TWorker); a call on the main thread
// shows the wait cursor. Calls on one object may overlap as long as nothing re-binds it
// (SetServiceURL) or sets its stamps (SetTimeStamps) meanwhile. Methods that the comments mark "raises" let EHttpError (an
// ESoapFault for a SOAP fault) through to the caller, which must catch it; every other failure
// is written to the log and the method returns what it has.

#include "review/AnnotatedObject.h"
#include "review/AnnotationWS.h"
#include "review/Note.h"
#include "review/ReviewStatus.h"
#include "review/Task.h"
#include "review/User.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class TNoteIndication {
public:
    TAnnotatedObject AnnotatedObject;
    QString count;
    QString openNoteCount;
    QString myOpenNoteCount;
    QString author;
};

class TTaskIndication {
public:
    TAnnotatedObject AnnotatedObject;
    QString count;
    QString openTaskCount;
    QString myOpenTaskCount;
    QString createdBy;
    QString assignedTo;
};

class TReviewStatusIndication {
public:
    TAnnotatedObject AnnotatedObject;
    QString status;
    QString userName;
};

class TUserNameItem {
public:
    QString userName;
    QString displayname;
};

class TTesselInterface {
public:
    TTesselInterface() = default;

    // Binds the web service to StrUrl (the default address when empty); true when bound.
    bool SetServiceURL(const QString& StrUrl);
    QString ServiceURL() const { return ServiceUrl; }

    // Servlet form: raises for the request and for a reply that is not well-formed; null for
    // "<null/>", an empty reply or a reply that cannot be read.
    std::unique_ptr<TUser> VerfiyLogin(const QString& TesselServiceURL, const QString& userName);
    // SOAP form (loginWS on a proxy for TesselServiceURL): null on any failure.
    std::unique_ptr<TUser> VerfiyLogin(const QString& TesselServiceURL, const QString& userName,
                                       const QString& password);

    // Servlet forms: raise for the request and an ill-formed reply; nullopt when the names
    // cannot be read.
    std::optional<QList<TUserNameItem>> GetAllUserNames(const QString& UserServiceServlet);
    std::optional<QList<TUserNameItem>> GetAllReviewTaskUserNames(const QString& UserServiceServlet);
    // Web-service forms; raise.
    QList<TUserNameItem> GetAllUserNames();
    QList<TUserNameItem> GetAllReviewTaskUserNames();
    // A "usernames" list read from XML.
    QList<TUserNameItem> GetCommonUserNames(const QString& XML);

    // The notes of an item; a failure is logged and gives none.
    QList<TNote> GetAllNotes(const TAnnotatedObject& AnnotatedObject);
    // The same; a failure raises.
    QList<TNote> QueryNotes(const TAnnotatedObject& AnnotatedObject);
    QString SaveNote(const TNote& ANote); // raises; the new note's id
    void DeleteNote(const TNote& ANote); // raises

    QList<TTask> GetAllTasks(const TAnnotatedObject& AnnotatedObject); // raises for the call
    void SaveTask(const TTask& ATask); // raises
    void DeleteTask(const TTask& ATask); // raises
    QStringList GetAllTaskCategories(); // raises for the call
    QStringList GetAllTaskStatuses(); // raises for the call

    // "Not Reviewed", "Need Attention", "Q.C. Pass", without asking the server.
    QStringList GetAllReviewStatus();
    std::unique_ptr<TReviewStatus> GetReviewStatus(const TAnnotatedObject& AnnotatedObject); // raises
    void SaveReviewStatus(const TReviewStatus& ReviewStatus); // raises
    bool UpdateReviewStatusList(const QList<TReviewStatus>& ReviewStatusList);

    void GetMyReviewStatusList(QList<TMyReviewStatus>& List, const QString& userName); // raises for the call
    void SaveOrUpdateMyReviewStatusList(const QList<TMyReviewStatus>& MyReviewStatusList);
    void RemoveMyReviewSatusList(const QList<TMyReviewStatus>& MyReviewStatusList);

    // With withTimeStamp only what changed since the last reply's "lastModifiedTime".
    QList<TNoteIndication> GetNoteIndications(const QString& eCTDRegion, const QString& eCTDPath,
                                              const QString& eCTDNum, const QString& eCTDSeqNum, bool withTimeStamp);
    QList<TTaskIndication> GetTaskIndications(const QString& eCTDRegion, const QString& eCTDPath,
                                              const QString& eCTDNum, const QString& eCTDSeqNum,
                                              bool withTimeStamp); // raises for the call
    QList<TReviewStatusIndication> GetReviewStatusIndications(const QString& eCTDRegion, const QString& eCTDPath,
                                                              const QString& eCTDNum, const QString& eCTDSeqNum,
                                                              bool withTimeStamp); // raises for the call

    // The key of a whole application (empty eCTDSeqNum) or of one sequence.
    QString GetAppAnnoXMLString(const QString& eCTDRegion, const QString& eCTDPath, const QString& eCTDNum,
                                const QString& eCTDSeqNum) const;

    QString GetAnnoFlagConst(); // raises
    QString DoTest(); // raises

    // The stamps the next requests with withTimeStamp send (those of an earlier reply, kept by
    // the review session); an empty stamp asks for everything.
    void SetTimeStamps(const QString& note, const QString& task, const QString& reviewStatus)
    {
        NoteTimeStamp = note;
        TaskTimeStamp = task;
        ReviewStatusTimeStamp = reviewStatus;
    }
    QString GetNoteTimeStamp() const { return NoteTimeStamp; }
    QString GetTaskTimeStamp() const { return TaskTimeStamp; }
    QString GetReviewStatusTimeStamp() const { return ReviewStatusTimeStamp; }

private:
    IAnnotationWS& proxy();
    QByteArray servletRequest(const QString& url);
    std::optional<QList<TUserNameItem>> servletUserNames(const QString& url);

    QString ServiceUrl;
    std::shared_ptr<IAnnotationWS> InterAnno;
    QString NoteTimeStamp;
    QString TaskTimeStamp;
    QString ReviewStatusTimeStamp;
};
