#pragma once
// A review server: the annotation web service (SOAP 1.1, document/literal, every operation the
// review client calls) at "/Tessel/AnnotationWS" and the user servlet at "/Tessel/UserService"
// ("?command=" + "login&username=...&password=...", "get_all_users",
// "get_all_review_task_users"), on cpp-httplib.
//
// Records are kept in memory and, with a data file, written to it after every change (and read
// from it at start). Users, their rights, the task categories and the task statuses come from
// the data file or are set by the caller. The indication replies carry a "lastModifiedTime"
// that is the server's change counter; asked with one, they answer only the items changed since.
//
// Tests run it in-process on 127.0.0.1: every request is logged, and any operation or servlet
// command can be told to answer with a fault instead.

#include "review/Note.h"
#include "review/ReviewStatus.h"
#include "review/SoapEnvelope.h"
#include "review/Task.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

namespace reviewserver {

struct ReviewServerUser {
    QString userName;
    QString password; // loginWS checks it when set; the servlet log-in does not
    QString firstName;
    QString middleName;
    QString lastName;
    QString groupName = QStringLiteral("Reviewers");
    bool admin = false;
    // "0" none, "1" read-only, "2" full.
    QString reviewNote = QStringLiteral("2");
    QString createTask = QStringLiteral("2");
    QString reviewStatus = QStringLiteral("2");

    QString displayName() const;
};

// The users a new server starts with: "reviewer" (full rights, administrator), "author" (full
// rights), "reader" (read-only) and "guest" (no review functions).
QList<ReviewServerUser> DefaultReviewUsers();

enum class ReviewFault {
    None,
    SoapFault, // HTTP 500 with a SOAP fault
    NullReply, // the result "<null/>"
    EmptyReply, // an empty result
    BareAmpersand, // the normal result with a bare "&" inside its root element
    MissingLastModified, // an indication reply without "lastModifiedTime"
    Delay, // the normal result after a delay
    Http500, // HTTP 500 with a plain-text body
    Custom // the result given to setReply
};

struct ReviewRequest {
    QString method;
    QString target; // as on the request line
    QString path;
    QString contentType;
    QString soapAction; // the header's value as sent; empty when the header is missing
    bool hasSoapAction = false;
    QByteArray body;
    // SOAP requests: the body element and its parameters.
    QString operation;
    QString namespaceUri;
    TSoapParameters parameters;
    // Servlet requests: the command and its decoded query values.
    QString servletCommand;
    QList<std::pair<QString, QString>> query;

    QString parameter(const QString& name) const;
    QString queryValue(const QString& name) const;
};

class ReviewServer {
public:
    // With a data file: records, users and lists are read from it when it exists and written to
    // it after each change. Without: the default users and lists, in memory only.
    explicit ReviewServer(const QString& dataFile = QString());
    ~ReviewServer();
    ReviewServer(const ReviewServer&) = delete;
    ReviewServer& operator=(const ReviewServer&) = delete;

    // False with `error` when the data file cannot be read.
    bool loaded(QString* error = nullptr) const;

    // Starts answering on host:port in a thread of its own (port 0: a free port). False when
    // the address cannot be bound.
    bool start(const QString& host = QStringLiteral("127.0.0.1"), int port = 0);
    void stop();
    int port() const;
    QString baseUrl() const; // "http://<host>:<port>"
    QString serviceUrl() const; // baseUrl() + "/Tessel/AnnotationWS"
    QString servletUrl() const; // baseUrl() + "/Tessel/UserService?command="

    // The two "fn" elements of a hand-off message that name this server.
    QString handoffCallbacks(const QString& ectdPath, const QString& currentUser) const;

    void setUsers(const QList<ReviewServerUser>& users);
    QList<ReviewServerUser> users() const;
    void setTaskCategories(const QStringList& names);
    void setTaskStatuses(const QStringList& names);

    // How an operation ("saveNoteWS") or a servlet command ("login", "get_all_users",
    // "get_all_review_task_users") answers from now on; "*" for all of them.
    void setFault(const QString& name, ReviewFault fault, int delayMs = 0);
    // The result an operation or servlet command answers from now on, whatever is asked.
    void setReply(const QString& name, const QString& result);
    void clearFaults();

    QList<ReviewRequest> requests() const;
    void clearRequests();

    QList<TNote> notes() const;
    QList<TTask> tasks() const;
    QList<TReviewStatus> reviewStatuses() const;
    QList<TMyReviewStatus> myReviewStatuses() const;
    // The change counter the indication replies carry.
    qint64 changeCounter() const;

    // One SOAP request handled without HTTP (the HTTP handler uses it too): the reply's status
    // and body.
    std::pair<int, QByteArray> handleSoap(const QByteArray& body);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace reviewserver
