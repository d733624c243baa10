#pragma once
// A review server: the annotation web service (SOAP 1.1, document/literal, every operation the
// review client calls) at "/Tessel/AnnotationWS" and the user servlet at "/Tessel/UserService"
// ("?command=" + "login&username=...&password=...", "get_all_users",
// "get_all_review_task_users"), on cpp-httplib.
//
// Records are kept in memory and, with a database, in SQLite (ReviewStore): each change is one
// transaction, committed before the reply. Users, their rights and passwords, the task
// categories and statuses and the status words ("tessel_const") come from a users file read at
// start, or are the defaults, or are set by the caller. The indication replies carry a
// "lastModifiedTime" that is the server's change counter; asked with one, they answer only the
// items changed since.
//
// Writes are checked against the rights and the ownership of the user the record names (the
// protocol names no other): a note's author, a task's creator, a review status's user, a
// document list entry's user. The web-service log-in checks the password; the servlet log-in
// trusts the hand-off that names the user, so the server belongs on a trusted network.
//
// Slow or large requests are cut off (BoundedHttpServer). Tests run it in-process on 127.0.0.1:
// a bounded summary of every request is kept, and any operation or servlet command can be told
// to answer with a fault instead.

#include "HttpLimits.h"
#include "review/Note.h"
#include "review/ReviewStatus.h"
#include "review/SoapEnvelope.h"
#include "review/Task.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace reviewserver {

struct ReviewServerUser {
    QString userName;
    // The web-service log-in needs a password: this one, or the one `passwordHash` stands for
    // (HashReviewPassword). A user with neither cannot log in through the web service. The
    // servlet log-in checks no password.
    std::optional<QString> password;
    QString passwordHash;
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
// rights), "reader" (read-only) and "guest" (no review functions); none has a password.
QList<ReviewServerUser> DefaultReviewUsers();

// "pbkdf2-sha256$<iterations>$<salt, base64>$<key, base64>" for a password; and whether a
// password matches such a text.
QString HashReviewPassword(const QString& password);
bool CheckReviewPassword(const QString& password, const QString& hash);

// The words the server uses for statuses, sent by getAnnoFlagWS as "tessel_const".
struct ReviewServerConstants {
    QString noteClose = QStringLiteral("Closed");
    QString noteOpen = QStringLiteral("Open");
    QString taskClose = QStringLiteral("Closed");
    QString reviewStatusNotReviewed = QStringLiteral("Not Reviewed");
    QString reviewStatusNeedAttention = QStringLiteral("Need Attention");
    QString reviewStatusQcPass = QStringLiteral("Q.C. Pass");
    QString reviewStatusApproved = QStringLiteral("Approved");
};

struct ReviewServerOptions {
    // The SQLite database of the records; empty: in memory only.
    QString dataFile;
    // The users file ("reviewServer" root: "users", "taskCategories", "taskStatuses",
    // "constants"); empty: the defaults. A data file of an earlier version (the same root with
    // "notes", "tasks", "reviewStatuses", "myReviewStatuses") also gives its records to a
    // database that has none yet.
    QString usersFile;
    HttpLimits limits;
};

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

// What the server keeps of a request: texts longer than kLoggedTextLimit are cut there.
struct ReviewRequest {
    QString method;
    QString target; // as on the request line
    QString path;
    QString contentType;
    QString soapAction; // the header's value as sent; empty when the header is missing
    bool hasSoapAction = false;
    QByteArray body; // its first kLoggedTextLimit bytes
    qint64 bodySize = 0;
    // SOAP requests: the body element and its parameters.
    QString operation;
    QString namespaceUri;
    TSoapParameters parameters;
    // Servlet requests: the command and its decoded query values.
    QString servletCommand;
    QList<std::pair<QString, QString>> query;

    // The reply's HTTP status; 0 while the request is being answered.
    int status = 0;
    // The order of arrival, from 1.
    qint64 serial = 0;

    QString parameter(const QString& name) const;
    QString queryValue(const QString& name) const;
    // One line: method, path, operation or command, the user named, status and body size.
    QString summary() const;
};

inline constexpr int kLoggedTextLimit = 16 * 1024;
inline constexpr int kLoggedRequestLimit = 1000;

class ReviewServer {
public:
    explicit ReviewServer(const ReviewServerOptions& options = ReviewServerOptions());
    // A server whose records are kept in the database `dataFile`.
    explicit ReviewServer(const QString& dataFile);
    ~ReviewServer();
    ReviewServer(const ReviewServer&) = delete;
    ReviewServer& operator=(const ReviewServer&) = delete;

    // False with `error` when the users file or the database cannot be read.
    bool loaded(QString* error = nullptr) const;
    // Records taken over from an earlier version's data file given as the users file.
    int importedRecords() const;

    // Starts answering on host:port in a thread of its own (port 0: a free port). False when
    // the address cannot be bound.
    bool start(const QString& host = QStringLiteral("127.0.0.1"), int port = 0);
    void stop();
    int port() const;
    QString baseUrl() const; // "http://<host>:<port>"
    QString serviceUrl() const; // baseUrl() + "/Tessel/AnnotationWS"
    QString servletUrl() const; // baseUrl() + "/Tessel/UserService?command="

    // The two "fn" elements of a hand-off message that name this server, or the server at
    // `baseUrl` ("http://host:port").
    QString handoffCallbacks(const QString& ectdPath, const QString& currentUser) const;
    static QString handoffCallbacks(const QString& baseUrl, const QString& ectdPath, const QString& currentUser);

    void setUsers(const QList<ReviewServerUser>& users);
    QList<ReviewServerUser> users() const;
    void setTaskCategories(const QStringList& names);
    void setTaskStatuses(const QStringList& names);
    void setConstants(const ReviewServerConstants& constants);
    ReviewServerConstants constants() const;
    // Called, on the serving thread, after each request is answered.
    void setRequestObserver(std::function<void(const ReviewRequest&)> observer);

    // How an operation ("saveNoteWS") or a servlet command ("login", "get_all_users",
    // "get_all_review_task_users") answers from now on; "*" for all of them.
    void setFault(const QString& name, ReviewFault fault, int delayMs = 0);
    // The result an operation or servlet command answers from now on, whatever is asked.
    void setReply(const QString& name, const QString& result);
    void clearFaults();

    // The last kLoggedRequestLimit requests.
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
