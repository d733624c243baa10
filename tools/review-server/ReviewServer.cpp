/*
 * Answers the SOAP operations and servlet commands of a review client over HTTP, with the records
 * in memory and, when a data file is named, also in a database. A request passes from handle to
 * soap or servlet; soap hands the parsed message to run, which picks the operation by name. A
 * changing operation marks the records it touched, and persist writes those before the reply goes
 * out. One mutex guards records, settings and request log. A change counter stamps the changes, so
 * that a client sending back its last stamp can ask for what is newer. The constructor loads the
 * data, start refuses after a failed load, and stop joins the listening thread.
 */
#include "ReviewServer.h"

#include "BoundedHttpServer.h"
#include "ReviewStore.h"
#include "common/FileKinds.h"
#include "foundation/Xml.h"
#include "review/AnnotationWS.h"
#include "review/XmlModule.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace reviewserver {

namespace {

// Compared whole with the request's path, while the servlet is known by the end of its path alone:
// /Other/UserService reaches the servlet, but /Other/AnnotationWS is answered with 404.
const QString kServicePath = QStringLiteral("/Tessel/AnnotationWS");
const QString kServletPath = QStringLiteral("/Tessel/UserService");

// The four table names also serve as tags in Impl::touched, where persist compares them to find
// the list a record lives in. A new kind of record needs a name here and a branch there.
const QString kNotesTable = QStringLiteral("notes");
const QString kTasksTable = QStringLiteral("tasks");
const QString kStatusesTable = QStringLiteral("review_statuses");
const QString kMyListTable = QStringLiteral("my_review_statuses");

// What a test has set for one operation or command. A value built by default means no fault, and
// faultFor relies on that for names without a setting.
struct FaultSetting {
    ReviewFault fault = ReviewFault::None;
    // Read for ReviewFault::Delay alone.
    int delayMs = 0;
    QString result; // of ReviewFault::Custom
};

// A refused or failed operation: its text goes into the SOAP fault.
struct OperationError : std::runtime_error {
    // The text is kept as UTF-8 and read back with fromUtf8 in soap, so user names outside ASCII
    // reach the fault unharmed.
    explicit OperationError(const QString& text) : std::runtime_error(text.toStdString()) { }
};

// What the servlet's log-in escaping turned into text, turned back.
QString unescapeLoginParam(const QString& text)
{
    // Each escape is a percent code with the word "percent" between its two hex digits: %3D
    // travels as 3percentD, so a3percentDb becomes a=b. The match is by exact case, and a text
    // without any of these escapes comes back as it was.
    QString s = text;
    s.replace(QLatin1String("3percentD"), QLatin1String("="));
    s.replace(QLatin1String("2percent7"), QLatin1String("'"));
    s.replace(QLatin1String("3percentB"), QLatin1String(";"));
    s.replace(QLatin1String("2percent6"), QLatin1String("&"));
    s.replace(QLatin1String("2percent3"), QLatin1String("#"));
    s.replace(QLatin1String("2percentB"), QLatin1String("+"));
    s.replace(QLatin1String("2percent5"), QLatin1String("%"));
    return s;
}

// Plus signs must become spaces before the percent codes are decoded: a+b%2Bc gives "a b+c". In
// the other order the plus that %2B stands for would turn into a space too.
QString decodeQueryValue(const QString& value)
{
    QString plus = value;
    plus.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QString::fromUtf8(QByteArray::fromPercentEncoding(plus.toUtf8()));
}

// Bounds what the log keeps of a text, counted in UTF-16 units. A SOAP operation still works on
// the whole text, since run reads the message and not the log entry.
QString truncated(const QString& text) { return text.size() > kLoggedTextLimit ? text.left(kLoggedTextLimit) : text; }

// The item a record belongs to: every key field but the page.
QString itemIdentity(const TAnnotatedObject& k)
{
    // The separator U+001F keeps neighbouring fields apart: "1","23" and "12","3" would be the
    // same text without it. Identities are also stored in the database with the removed items, so
    // another field order or separator would no longer match the rows already there.
    return QStringList{k.objectType, k.ectdNum,      k.ectdSeqNum, k.sectionName,
                       k.leafId,     k.relativePath, k.eCTDPath,   k.ApplicationRegion}
        .join(QChar(0x1F));
}

// Whether a key lies in the application (or sequence) of an application key.
bool inApplication(const TAnnotatedObject& app, const TAnnotatedObject& k)
{
    // The number must agree; path, region and sequence narrow the match when the application key
    // gives them. A key with number 123 and no sequence takes in 123/0000 and 123/0001, one with
    // sequence 0001 just the second.
    if (k.ectdNum != app.ectdNum) return false;
    if (!app.eCTDPath.isEmpty() && k.eCTDPath != app.eCTDPath) return false;
    if (!app.ApplicationRegion.isEmpty() && k.ApplicationRegion != app.ApplicationRegion) return false;
    return app.ectdSeqNum.isEmpty() || k.ectdSeqNum == app.ectdSeqNum;
}

// Whether a stored key answers a query key.
bool matchesQuery(const TAnnotatedObject& query, const TAnnotatedObject& k)
{
    // A query without an object type asks for a whole application or sequence. One with a type
    // names a single object, and the key's own EqualTo decides.
    if (query.objectType.isEmpty()) return inApplication(query, k);
    return query.EqualTo(&k);
}

// Works on a copy, so the caller's key keeps its page. The text is kept with a removed item and
// parsed back into a key by changedItems.
QString keyWithoutPage(TAnnotatedObject k)
{
    k.pageNum.clear();
    return k.ToXML();
}

// Text that goes through PlainElement instead: ids, flags, counts, dates, status words and the
// user names inside indications.
QString P(const char* name, const QString& text) { return PlainElement(QLatin1String(name), text); }
// Fields the client decodes, and fields it reads as they stand.
QString C(const char* name, const QString& text) { return CDATAElement(QLatin1String(name), text); }
QString L(const char* name, const QString& text) { return CDATAElementAsIs(QLatin1String(name), text); }
// Comments and descriptions: their readers give every line break the form CR LF.
QString Lines(const char* name, const QString& text) { return CDATALinesElement(QLatin1String(name), text); }

// The server's own writers: every field, without declaration (they go into lists).
QString writeNote(const TNote& n)
{
    // This text is the reply to getNotesByQueryWS and also the row persist stores, which readStore
    // parses again. A field left out here is therefore gone after the next start, not just missing
    // from replies. Of a content file it keeps the id, the file name and the item index.
    QString files;
    for (const TContentFile& f : n.contentFiles)
        files += QStringLiteral("<contentFile>") + P("id", f.id) + QStringLiteral("<baseContent>")
            + P("fileName", f.baseContent.filename) + P("itemIndex", f.baseContent.itemIndex)
            + QStringLiteral("</baseContent></contentFile>");
    return QStringLiteral("<note>") + P("id", n.id) + P("pid", n.pid) + n.annotatedObject.ToXML()
        + Lines("comment", n.comment) + C("author", n.author) + P("status", n.Status) + P("hasContent", n.hasContent)
        + P("createTime", n.createTime) + P("isValid", n.isValid) + P("isPublic", n.isPublic)
        + QStringLiteral("<contentFiles>") + files + QStringLiteral("</contentFiles></note>");
}

// As with notes, the same text answers the client and becomes the database row, so a new task
// field has to be added here to outlive a restart.
QString writeTask(const TTask& t)
{
    return QStringLiteral("<task>") + P("id", t.id) + t.AnnotatedObject.ToXML()
        + Lines("jobDescription", t.jobDescription) + P("status", t.status) + P("taskCategory", t.taskCategory)
        + P("dueDate", t.dueDate) + C("createdBy", t.createdBy) + P("createTime", t.createTime)
        + C("assignedTo", t.assignedTo) + P("notification", t.notification) + P("isValid", t.isValid)
        + P("isPublic", t.isPublic) + QStringLiteral("</task>");
}

// Used for a single status, for its database row and, nested, inside an entry of a user's document
// list.
QString writeReviewStatus(const TReviewStatus& r)
{
    return QStringLiteral("<reviewStatus>") + P("id", r.id) + C("username", r.username) + P("status", r.status)
        + r.annotatedObject.ToXML() + QStringLiteral("</reviewStatus>");
}

// The nested status is the copy the entry was saved with; myList puts the document's present
// status into it before calling this.
QString writeMyReviewStatus(const TMyReviewStatus& m)
{
    return QStringLiteral("<myReviewStatus>") + P("id", m.id) + C("userName", m.userName)
        + writeReviewStatus(m.reviewStatus) + QStringLiteral("</myReviewStatus>");
}

// The id is the user's place in the users list plus one, so it shifts when users are put in
// another order. Neither the password nor its hash is written.
QString writeUser(const ReviewServerUser& u, int id)
{
    const auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    return QStringLiteral("<user>") + P("id", QString::number(id)) + P("groupId", QStringLiteral("1"))
        + L("groupName", u.groupName) + P("isAdminUser", flag(u.admin)) + P("isActive", QStringLiteral("1"))
        + P("isInlineUser", QStringLiteral("0")) + QStringLiteral("<privilege>") + P("reviewNote", u.reviewNote)
        + P("createTask", u.createTask) + P("reviewStatus", u.reviewStatus) + QStringLiteral("</privilege>")
        + QStringLiteral("<displayName>") + C("firstName", u.firstName) + C("middleName", u.middleName)
        + C("lastName", u.lastName) + QStringLiteral("</displayName>") + C("domain__username", u.userName)
        + P("domainName", QString()) + P("using__agent", QStringLiteral("0")) + QStringLiteral("</user>");
}

// The status words, in the form the client reads them.
QString writeConstants(const ReviewServerConstants& c)
{
    // readUsersFile reads the same element names from the users file, so a status word added here
    // needs its line in that table as well.
    return QStringLiteral("<tessel_const>") + P("note_close", c.noteClose) + P("note_open", c.noteOpen)
        + P("task_close", c.taskClose) + P("review_status_not_reviewed", c.reviewStatusNotReviewed)
        + P("review_status_need_attention", c.reviewStatusNeedAttention)
        + P("review_status_qc_pass", c.reviewStatusQcPass) + P("review_status_approved", c.reviewStatusApproved)
        + QStringLiteral("</tessel_const>");
}

// Each record kept with the change counter of its last change.
template <typename T> struct Stored {
    T record;
    // A record is newer than a client's stamp when this number is larger: with stamp 5, a record
    // changed at 5 is already known and one changed at 6 is reported.
    qint64 changed = 0;
};

// A bare "&" just inside the root element of an XML text (after any declaration).
QString withBareAmpersand(const QString& text)
{
    // Spoils a reply on purpose: a root element holding "x" comes to hold " & x", which no XML
    // parser accepts. A text in which no complete tag is found gets the ampersand at its end, so
    // the reply is broken in each case.
    int at = 0;
    while (true) {
        const int open = text.indexOf(QLatin1Char('<'), at);
        if (open < 0) return text + QStringLiteral(" & ");
        if (text.mid(open, 2) == QLatin1String("<?")) {
            // A missing "?>" gives -1 + 2 = 1, which the next line catches. A found one stands at
            // least one place after the "<" and gives 3 or more.
            at = text.indexOf(QLatin1String("?>"), open) + 2;
            if (at < 2) return text + QStringLiteral(" & ");
            continue;
        }
        // A root that closes itself, as the null reply does, has no inside, so there the ampersand
        // follows it.
        const int close = text.indexOf(QLatin1Char('>'), open);
        if (close < 0) return text + QStringLiteral(" & ");
        return text.left(close + 1) + QStringLiteral(" & ") + text.mid(close + 1);
    }
}

// Distinct texts in order of first appearance.
void addOnce(QStringList& list, const QString& text)
{
    if (!list.contains(text)) list << text;
}

// Written into each new hash, from which CheckReviewPassword takes the count again. Hashes made
// with another count therefore go on working after a change here.
constexpr int kPasswordIterations = 100000;

} // namespace

// Blank name parts are left out, so "Rita", "" and "Reviewer" give "Rita Reviewer" with a single
// space. A user without any name part is shown by the user name.
QString ReviewServerUser::displayName() const
{
    QStringList parts;
    for (const QString& p : {firstName, middleName, lastName})
        if (!p.trimmed().isEmpty()) parts << p.trimmed();
    return parts.isEmpty() ? userName : parts.join(QLatin1Char(' '));
}

// These users hold until setUsers, or a users element in the users file, replaces the whole list;
// the two are not merged.
QList<ReviewServerUser> DefaultReviewUsers()
{
    ReviewServerUser reviewer;
    reviewer.userName = QStringLiteral("reviewer");
    reviewer.firstName = QStringLiteral("Rita");
    reviewer.lastName = QStringLiteral("Reviewer");
    reviewer.admin = true;
    ReviewServerUser author;
    author.userName = QStringLiteral("author");
    author.firstName = QStringLiteral("Anton");
    author.lastName = QStringLiteral("Author");
    ReviewServerUser reader;
    reader.userName = QStringLiteral("reader");
    reader.firstName = QStringLiteral("Rene");
    reader.lastName = QStringLiteral("Reader");
    // With "1" a user is refused where Impl::writer asks for the full right "2", that is for
    // notes, tasks and review statuses, but may still save a document list, for which "1" is
    // enough.
    reader.reviewNote = reader.createTask = reader.reviewStatus = QStringLiteral("1");
    ReviewServerUser guest;
    guest.userName = QStringLiteral("guest");
    guest.firstName = QStringLiteral("Gail");
    guest.lastName = QStringLiteral("Guest");
    // With "0" every check in Impl::writer refuses the user, and userNames leaves the user out of
    // the list of people a task can go to.
    guest.reviewNote = guest.createTask = guest.reviewStatus = QStringLiteral("0");
    return {reviewer, author, reader, guest};
}

// Gives "pbkdf2-sha256$iterations$salt$key", salt and key in Base64, whose alphabet has no "$", so
// CheckReviewPassword can split the text at that sign. The salt is drawn anew on each call: the
// same password gives a different hash each time.
QString HashReviewPassword(const QString& password)
{
    QByteArray salt(16, Qt::Uninitialized);
    // fillRange counts 32-bit words, not bytes: 16 / 4 = 4 words fill the salt. The salt's size
    // has to stay a multiple of 4, or its last bytes would remain uninitialised.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), int(salt.size() / 4));
    const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                                              kPasswordIterations, 32);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(kPasswordIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

// A hash of another form counts as a wrong password and raises no error, so a mistyped entry in
// the users file shows itself only as a failed log-in.
bool CheckReviewPassword(const QString& password, const QString& hash)
{
    const QStringList parts = hash.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256")) return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // The upper bound keeps a hash with a huge count from holding a log-in, and with it the mutex,
    // for a very long time.
    if (!ok || iterations < 1 || iterations > 10000000) return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    // An empty expected key would ask for a derived key of no bytes; the two would be equal for
    // any password, so such a hash is refused here.
    if (salt.isEmpty() || expected.isEmpty()) return false;
    // Count and key length come from the hash and not from the constants above, so the comparison
    // follows whatever the hash was made with.
    const QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                                              iterations, quint64(expected.size()));
    // Compared in constant time.
    unsigned char diff = key.size() == expected.size() ? 0 : 1;
    // The differences are gathered without leaving the loop early; diff stays 0 when the lengths
    // and every byte agree.
    for (qsizetype i = 0; i < qMin(key.size(), expected.size()); ++i) diff |= uchar(key[i] ^ expected[i]);
    return diff == 0;
}

// Of parameters with the same name the first counts. A missing one and an empty one look alike to
// the caller, and long values are already cut for the log.
QString ReviewRequest::parameter(const QString& name) const
{
    for (const auto& [n, v] : parameters)
        if (n == name) return v;
    return {};
}

// First match wins, as in parameter: for command=a&command=b the servlet runs "a".
QString ReviewRequest::queryValue(const QString& name) const
{
    for (const auto& [n, v] : query)
        if (n == name) return v;
    return {};
}

QString ReviewRequest::summary() const
{
    // A SOAP request has an operation and a servlet request a command; a request that reached
    // neither has both empty, and its line then shows just method, path, status and size.
    QString what = !operation.isEmpty() ? operation : servletCommand;
    QString user;
    // The log-in command carries its user in the query. The SOAP operations name theirs in one of
    // two parts, and the first that is not empty is taken.
    if (servletCommand == QLatin1String("login"))
        user = unescapeLoginParam(queryValue(QStringLiteral("username")));
    else
        for (const char* name : {"userName", "strUserName"})
            if (user.isEmpty()) user = unescapeLoginParam(parameter(QLatin1String(name)));
    QString line = method + QLatin1Char(' ') + path;
    if (!what.isEmpty()) line += QLatin1Char(' ') + what;
    if (!user.isEmpty()) line += QStringLiteral(" user=") + user.left(80);
    // The numbers are filled into this literal before it joins the line, so a "%1" in a path or
    // user name is not taken for a place to fill. The bytes are those of the request's body, not
    // of the reply.
    line += QStringLiteral(" -> %1 (%2 bytes)").arg(status).arg(bodySize);
    // One line whatever the request held.
    for (QChar& c : line)
        if (c.unicode() < 0x20) c = QLatin1Char(' ');
    return line;
}

struct ReviewServer::Impl {
    explicit Impl(const ReviewServerOptions& o) : options(o), server(o.limits) { }

    // Not recursive: arrive and answered lock it themselves and must be called without it, while
    // the state helpers, the operations and the database functions expect it held. During load no
    // lock is needed, as no other thread knows the object yet.
    mutable std::mutex mutex;
    ReviewServerOptions options;
    // Empty means the data was loaded. Set once, by load in the constructor; start refuses to
    // listen while it holds a text.
    QString loadError;
    // Records taken over from the users file by takeEarlierRecords; stays 0 when the database
    // already had records.
    int imported = 0;
    BoundedHttpServer server;
    // Must be joined before it is destroyed, as a joinable std::thread ends the program in its
    // destructor. ReviewServer's destructor sees to that through stop.
    std::thread thread;
    // Atomic because wait reads it on worker threads without the mutex while stop sets it.
    std::atomic<bool> stopping{false};
    QString host = QStringLiteral("127.0.0.1");
    // 0 before start; afterwards the port really bound, or -1 when the given port could not be
    // had.
    int port = 0;

    // findUser hands out pointers into this list, and code compares those pointers to tell whether
    // two names mean the same user. They hold as long as the mutex is kept, since setUsers
    // replaces the list.
    QList<ReviewServerUser> users = DefaultReviewUsers();
    QStringList categories{QStringLiteral("Review"), QStringLiteral("Correction"), QStringLiteral("Question"),
                           QStringLiteral("Follow-up")};
    QStringList statuses{QStringLiteral("New"), QStringLiteral("In Progress"), QStringLiteral("Closed")};
    ReviewServerConstants constants;
    QList<Stored<TNote>> notes;
    QList<Stored<TTask>> tasks;
    QList<Stored<TReviewStatus>> reviewStatuses;
    QList<Stored<TMyReviewStatus>> myReviewStatuses;
    // Items whose last record of a kind went away, with the change counter of that moment.
    std::map<QString, std::pair<QString, qint64>> removedNoteItems, removedTaskItems;
    // Counts changes and not time, so two changes in the same instant stay apart. Clients get it
    // as lastModifiedTime and send it back as their stamp. It is stored with the records, so
    // stamps handed out before a restart stay comparable.
    qint64 counter = 0;
    // One sequence for notes, tasks, statuses and list entries together, so a new id is not shared
    // between kinds.
    qint64 nextId = 1;

    // The database, and what the change being made touched (table and record id; removed items
    // by kind and item).
    ReviewStore store;
    // A record named here but found in no list any more is a deleted one: persist removes its row.
    QList<std::pair<QString, QString>> touched;
    QList<std::pair<QString, QString>> touchedRemoved;

    // By operation or command name, with "*" for the names that have no setting of their own.
    QHash<QString, FaultSetting> faults;
    // Oldest first and bounded: arrive drops entries from the front beyond kLoggedRequestLimit.
    QList<ReviewRequest> requests;
    // Gives each logged request a number by which answered finds it again. A position in the list
    // would not do, as other requests arrive and old ones are dropped in between.
    qint64 serials = 0;
    // Copied under the mutex and called outside it, see answered.
    std::function<void(const ReviewRequest&)> observer;

    // --- state helpers (mutex held) ---

    QString newId() { return QString::number(nextId++); }
    qint64 tick() { return ++counter; }
    static QString now() { return FormatReviewDateTime(QDateTime::currentDateTime()); }
    // Call it for each record added, changed or deleted; a change not marked here stays in memory
    // and is gone after a restart. The record is looked up when persist runs, so it may be marked
    // before or after the change itself.
    void touch(const QString& table, const QString& id) { touched.append({table, id}); }

    // Case does not count: "Reviewer" finds "reviewer". Null for a blank or unknown name, so a
    // caller comparing two results must first know that one of them is not null.
    const ReviewServerUser* findUser(const QString& name) const
    {
        if (name.trimmed().isEmpty()) return nullptr;
        for (const ReviewServerUser& u : users)
            if (u.userName.compare(name, Qt::CaseInsensitive) == 0) return &u;
        return nullptr;
    }

    // The user a record names, when that user has the full right; otherwise the operation is
    // refused.
    const ReviewServerUser* writer(const QString& op, const QString& name, QString ReviewServerUser::*right,
                                   const char* what, const QString& needed = QStringLiteral("2")) const
    {
        const ReviewServerUser* u = findUser(name);
        if (!u) throw OperationError(QStringLiteral("%1: the record names no user of this server").arg(op));
        // For the full right the value must be exactly "2"; for the lesser one anything but "0"
        // passes. A user with "1" is thus refused for notes but accepted for saving a document
        // list.
        if (needed == QLatin1String("2") ? u->*right != needed : u->*right == QLatin1String("0"))
            throw OperationError(QStringLiteral("%1: %2 may not change %3").arg(op, u->userName, QLatin1String(what)));
        return u;
    }

    // A private note goes to its author only, a private task to its creator and the user it is
    // assigned to, as the client shows them; a reader who is no user of the server gets the public
    // ones.
    bool noteVisibleTo(const TNote& n, const QString& reader) const
    {
        // A note is public only when marked "1", a task unless marked "0": with the flag empty, a
        // note is private and a task public. saveNote turns a missing flag into "1" before the
        // note is kept.
        if (n.isPublic == QLatin1String("1")) return true;
        const ReviewServerUser* u = findUser(reader);
        // The check of u matters: an unknown reader and an author no longer in the users list both
        // give null, and without it they would pass for the same user.
        return u && findUser(n.author) == u;
    }

    bool taskVisibleTo(const TTask& t, const QString& reader) const
    {
        if (t.isPublic != QLatin1String("0")) return true;
        const ReviewServerUser* u = findUser(reader);
        // An unassigned task has a null assignee here, which cannot equal u once u is known not to
        // be null.
        return u && (findUser(t.createdBy) == u || findUser(t.assignedTo) == u);
    }

    bool noteClosed(const TNote& n) const
    {
        // Closed is the configured word, "1" or "closed", whatever the case and surrounding
        // blanks; any other status counts as open in the indications.
        const QString s = n.Status.trimmed();
        return s.compare(constants.noteClose, Qt::CaseInsensitive) == 0 || s == QLatin1String("1")
            || s.compare(QLatin1String("closed"), Qt::CaseInsensitive) == 0;
    }

    bool taskClosed(const TTask& t) const
    {
        // Besides the configured word, three common ones count, so "Closed" from the default list
        // of statuses is recognised even when the constant says something else.
        const QString s = t.status.trimmed();
        if (s.compare(constants.taskClose, Qt::CaseInsensitive) == 0) return true;
        for (const char* word : {"closed", "done", "completed"})
            if (s.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) return true;
        return false;
    }

    // Serves SOAP operations and servlet commands alike. With taskUsersOnly, users whose task
    // right is "0" are left out; those with "1" stay, since a task may be assigned to them though
    // they cannot write one.
    QString userNames(bool taskUsersOnly) const
    {
        QString x = QStringLiteral("<usernames>");
        for (const ReviewServerUser& u : users) {
            if (taskUsersOnly && u.createTask == QLatin1String("0")) continue;
            x += QStringLiteral("<user>") + L("username", u.userName) + L("displayname", u.displayName())
                + QStringLiteral("</user>");
        }
        return x + QStringLiteral("</usernames>");
    }

    static QString names(const char* root, const QStringList& list)
    {
        QString x = QLatin1Char('<') + QLatin1String(root) + QLatin1Char('>');
        for (const QString& n : list) x += P("name", n);
        return x + QStringLiteral("</") + QLatin1String(root) + QLatin1Char('>');
    }

    bool passwordMatches(const ReviewServerUser& u, const QString& given) const
    {
        // A hash goes before a plain password: when a user has both, the plain one is not looked
        // at. A user with neither cannot log in through loginWS.
        if (!u.passwordHash.isEmpty()) return CheckReviewPassword(given, u.passwordHash);
        if (!u.password) return false;
        const QByteArray a = u.password->toUtf8(), b = given.toUtf8();
        // Compared as in CheckReviewPassword, over the shorter length and with a difference in
        // length counted as a mismatch.
        unsigned char diff = a.size() == b.size() ? 0 : 1;
        for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i) diff |= uchar(a[i] ^ b[i]);
        return diff == 0;
    }

    // --- operations (mutex held); the result text, or throws OperationError ---

    QString saveNote(const QString& xmlText)
    {
        const QString op = QStringLiteral("saveNoteWS");
        TNote n;
        // Emptied before parsing, so that afterwards an empty flag means the client sent none, and
        // the default below can be told from a value that was sent.
        n.isPublic.clear();
        n.FromXML(xmlText);
        // An unreadable text leaves the fields empty. Either an application number or a comment is
        // enough for the note to count as read.
        if (n.annotatedObject.ectdNum.isEmpty() && n.comment.isEmpty())
            throw OperationError(QStringLiteral("saveNoteWS: the note cannot be read"));
        const ReviewServerUser* u = writer(op, n.author, &ReviewServerUser::reviewNote, "notes");
        if (n.isPublic.isEmpty()) n.isPublic = QStringLiteral("1");
        // No id means a new note. It takes the user's name as the users list spells it and keeps a
        // creation time the client sent; isValid and hasContent are set here whatever was sent.
        if (n.id.trimmed().isEmpty()) {
            n.id = newId();
            n.author = u->userName;
            if (n.createTime.trimmed().isEmpty()) n.createTime = now();
            n.isValid = QStringLiteral("1");
            n.hasContent = QStringLiteral("0");
            notes.append({n, tick()});
            touch(kNotesTable, n.id);
            return n.id;
        }
        for (Stored<TNote>& s : notes)
            if (s.record.id == n.id) {
                // Having the right to write notes is not enough for a change: the user named must
                // also be the note's stored author. Comparing users instead of names makes a
                // different case harmless.
                if (findUser(s.record.author) != u)
                    throw OperationError(QStringLiteral("saveNoteWS: note %1 is %2's").arg(n.id, s.record.author));
                // A copy, since the key is overwritten below and noteItemLeft needs the old one.
                const TAnnotatedObject oldKey = s.record.annotatedObject;
                TNote& r = s.record;
                // These four fields are all that an edit can change; author, parent, creation time
                // and flags stay as stored, whatever the client sent along.
                r.comment = n.comment;
                r.Status = n.Status;
                r.isPublic = n.isPublic;
                r.annotatedObject = n.annotatedObject;
                s.changed = tick();
                touch(kNotesTable, r.id);
                // Comes after the new key is set, so the note no longer counts for its old item,
                // and after the tick, so the removal carries this change's number. A move from
                // page 3 to page 4 of a document is no move here, as the identity leaves out the
                // page.
                if (itemIdentity(oldKey) != itemIdentity(r.annotatedObject)) noteItemLeft(oldKey);
                return r.id;
            }
        throw OperationError(QStringLiteral("saveNoteWS: there is no note %1").arg(n.id));
    }

    // Keeps the key of an item without notes, so that the next indication request with a stamp
    // reports it as empty.
    void noteItemLeft(const TAnnotatedObject& key)
    {
        const QString item = itemIdentity(key);
        for (const Stored<TNote>& s : notes)
            if (itemIdentity(s.record.annotatedObject) == item) return;
        // The entry carries the counter's present value, so callers must tick first; with an older
        // value a client that has just asked would not be told. A later removal overwrites the
        // entry. It remains when the item gets notes again, which is harmless to the counts, as
        // those are taken from the live notes.
        removedNoteItems[item] = {keyWithoutPage(key), counter};
        touchedRemoved.append({QStringLiteral("note"), item});
    }

    void deleteNote(const QString& xmlText)
    {
        TNote n;
        n.FromXML(xmlText);
        // A missing or unknown id ends quietly, so deleting the same note twice gives no fault;
        // persist then finds nothing touched and writes nothing.
        if (n.id.trimmed().isEmpty()) return;
        const auto stored =
            std::find_if(notes.cbegin(), notes.cend(), [&n](const Stored<TNote>& s) { return s.record.id == n.id; });
        if (stored == notes.cend()) return;
        // Both checks come before anything is erased. They concern the note that was named; its
        // replies go with it whoever wrote them.
        const ReviewServerUser* u =
            writer(QStringLiteral("deleteNoteWS"), n.author, &ReviewServerUser::reviewNote, "notes");
        if (findUser(stored->record.author) != u)
            throw OperationError(QStringLiteral("deleteNoteWS: note %1 is %2's").arg(n.id, stored->record.author));
        // The list grows while the loop below walks it, so replies to replies are found too: with
        // 2 answering 1 and 3 answering 2, it goes from 1 to 1, 2 to 1, 2, 3. The check for ids
        // already held ends the walk even if notes name each other as parents.
        QStringList gone{n.id};
        // A note goes with its replies.
        for (int i = 0; i < gone.size(); ++i)
            for (const Stored<TNote>& s : notes)
                if (s.record.pid == gone[i] && !gone.contains(s.record.id)) gone << s.record.id;
        QList<TAnnotatedObject> keys;
        // The keys are copied out before each erase, which destroys the record, and erase returns
        // the place to go on from.
        for (auto it = notes.begin(); it != notes.end();) {
            if (gone.contains(it->record.id)) {
                keys << it->record.annotatedObject;
                touch(kNotesTable, it->record.id);
                it = notes.erase(it);
            } else {
                ++it;
            }
        }
        // One number for the whole deletion. It has to lie between the erasing and noteItemLeft,
        // which looks for notes still left and records the counter.
        tick();
        for (const TAnnotatedObject& k : keys) noteItemLeft(k);
    }

    void saveTask(const QString& xmlText)
    {
        const QString op = QStringLiteral("saveTaskWS");
        TTask t;
        t.FromXML(xmlText);
        // Checked for new and existing tasks alike, before the id is looked at: the creator named
        // in the record must have the full task right.
        const ReviewServerUser* u = writer(op, t.createdBy, &ReviewServerUser::createTask, "tasks");
        if (t.id.trimmed().isEmpty()) {
            t.id = newId();
            t.createdBy = u->userName;
            if (t.createTime.trimmed().isEmpty()) t.createTime = now();
            t.isValid = QStringLiteral("1");
            tasks.append({t, tick()});
            touch(kTasksTable, t.id);
            return;
        }
        for (Stored<TTask>& s : tasks)
            if (s.record.id == t.id) {
                // The task is its creator's: the creator named must be the one stored.
                if (findUser(s.record.createdBy) != u)
                    throw OperationError(QStringLiteral("saveTaskWS: task %1 is %2's").arg(t.id, s.record.createdBy));
                const TAnnotatedObject oldKey = s.record.AnnotatedObject;
                // Unlike an edited note, a task is replaced as a whole, so assignee, due date and
                // the other fields take what was sent, even if empty. The creator stays as stored,
                // and validity and creation time fall back to the stored ones when the client
                // leaves them out.
                t.createdBy = s.record.createdBy;
                if (t.isValid.isEmpty()) t.isValid = s.record.isValid;
                if (t.createTime.isEmpty()) t.createTime = s.record.createTime;
                s.record = t;
                s.changed = tick();
                touch(kTasksTable, t.id);
                // After the record is replaced and the counter has moved on, for the reasons given
                // in saveNote.
                if (itemIdentity(oldKey) != itemIdentity(t.AnnotatedObject)) taskItemLeft(oldKey);
                return;
            }
        throw OperationError(QStringLiteral("saveTaskWS: there is no task %1").arg(t.id));
    }

    void taskItemLeft(const TAnnotatedObject& key)
    {
        // The counterpart of noteItemLeft for tasks, with the same demand on the order: first take
        // the task off the item, then tick, then call this.
        const QString item = itemIdentity(key);
        for (const Stored<TTask>& s : tasks)
            if (itemIdentity(s.record.AnnotatedObject) == item) return;
        removedTaskItems[item] = {keyWithoutPage(key), counter};
        touchedRemoved.append({QStringLiteral("task"), item});
    }

    void deleteTask(const QString& xmlText)
    {
        TTask t;
        t.FromXML(xmlText);
        // A task that does not exist is passed over without a fault. The erase below makes the
        // iterator unusable for the loop, which is why the branch returns.
        for (auto it = tasks.begin(); it != tasks.end(); ++it)
            if (it->record.id == t.id) {
                const ReviewServerUser* u =
                    writer(QStringLiteral("deleteTaskWS"), t.createdBy, &ReviewServerUser::createTask, "tasks");
                if (findUser(it->record.createdBy) != u)
                    throw OperationError(
                        QStringLiteral("deleteTaskWS: task %1 is %2's").arg(t.id, it->record.createdBy));
                // Copied, because the erase destroys the record the key lives in.
                const TAnnotatedObject k = it->record.AnnotatedObject;
                touch(kTasksTable, it->record.id);
                tasks.erase(it);
                tick();
                taskItemLeft(k);
                return;
            }
    }

    // Kept apart from updateReviewStatus so that a list can be checked to its end before the first
    // status is changed.
    void checkStatusWriter(const QString& op, const TReviewStatus& r) const
    {
        writer(op, r.username, &ReviewServerUser::reviewStatus, "review statuses");
    }

    void updateReviewStatus(const TReviewStatus& r)
    {
        // There is one status for each item, found by the item and not by an id the client sends.
        // A second save for the same document therefore overwrites status and user name instead of
        // adding a record.
        const QString item = itemIdentity(r.annotatedObject);
        for (Stored<TReviewStatus>& s : reviewStatuses)
            if (itemIdentity(s.record.annotatedObject) == item) {
                s.record.status = r.status;
                s.record.username = findUser(r.username) ? findUser(r.username)->userName : r.username;
                s.changed = tick();
                touch(kStatusesTable, s.record.id);
                return;
            }
        // A first status gets its id here, whatever id came with it.
        TReviewStatus copy = r;
        copy.id = newId();
        if (const ReviewServerUser* u = findUser(r.username)) copy.username = u->userName;
        reviewStatuses.append({copy, tick()});
        touch(kStatusesTable, copy.id);
    }

    QString singleReviewStatus(const QString& keyXml) const
    {
        TAnnotatedObject k;
        k.FromXML(keyXml);
        // The page is no part of the identity, so a query from any page of a document finds the
        // document's status.
        const QString item = itemIdentity(k);
        for (const Stored<TReviewStatus>& s : reviewStatuses)
            if (itemIdentity(s.record.annotatedObject) == item) return writeReviewStatus(s.record);
        return QStringLiteral("<null/>");
    }

    static QList<TMyReviewStatus> readMyList(const QString& xmlText)
    {
        QList<TMyReviewStatus> entries;
        // Children with another name are skipped, so they also do not count in the number the save
        // reports.
        ReadRecordXML(xmlText, QStringLiteral("list"), [&](const xml::Node& c) {
            if (c.name() != QLatin1String("myReviewStatus")) return;
            TMyReviewStatus m;
            m.FromXML(ChildXML(c));
            entries << m;
        });
        return entries;
    }

    // The stored entry an entry names: by id, or without one by user and item.
    Stored<TMyReviewStatus>* findEntry(const TMyReviewStatus& m, bool byUserAndItemToo)
    {
        // The first entry that fits by either rule is taken. With byUserAndItemToo, an entry for
        // the same user and document is found even when the client's id is unknown, which keeps a
        // save from adding the document twice; a deletion passes false, so a given id must match.
        // The pointer goes stale as soon as the list grows or shrinks.
        const QString item = itemIdentity(m.reviewStatus.annotatedObject);
        for (Stored<TMyReviewStatus>& e : myReviewStatuses) {
            if (!m.id.isEmpty() && e.record.id == m.id) return &e;
            if ((byUserAndItemToo || m.id.isEmpty()) && findUser(e.record.userName) == findUser(m.userName)
                && itemIdentity(e.record.reviewStatus.annotatedObject) == item)
                return &e;
        }
        return nullptr;
    }

    int saveMyList(const QString& xmlText)
    {
        const QString op = QStringLiteral("saveOrUpdateMyReviewStatusListWS");
        const QList<TMyReviewStatus> entries = readMyList(xmlText);
        // Every entry is checked before any is kept: the change is made whole or not at all.
        for (const TMyReviewStatus& m : entries) {
            const ReviewServerUser* u =
                writer(op, m.userName, &ReviewServerUser::reviewStatus, "a document list", QStringLiteral("1"));
            // An id may point at another user's entry; overwriting it would move that entry to
            // this user, so it is refused.
            if (const Stored<TMyReviewStatus>* e = findEntry(m, true); e && findUser(e->record.userName) != u)
                throw OperationError(QStringLiteral("%1: entry %2 is %3's").arg(op, e->record.id, e->record.userName));
        }
        for (TMyReviewStatus m : entries) {
            // Cannot be null here, since the loop above has passed each of these names through
            // writer. The stored spelling is what myList later compares with.
            m.userName = findUser(m.userName)->userName;
            if (Stored<TMyReviewStatus>* e = findEntry(m, true)) {
                const QString id = e->record.id;
                // The assignment also brings the client's id, which may be empty or different, so
                // the stored id is put back after it.
                e->record = m;
                e->record.id = id;
                // The entries of one call share the number that the tick after the loop makes
                // current: with the counter at 7 three entries get 8, and the counter then becomes
                // 8.
                e->changed = counter + 1;
                touch(kMyListTable, id);
            } else {
                // If the list names the same document twice, the second entry finds the one just
                // added and replaces it.
                m.id = newId();
                myReviewStatuses.append({m, counter + 1});
                touch(kMyListTable, m.id);
            }
        }
        if (!entries.isEmpty()) tick();
        return int(entries.size());
    }

    int deleteMyList(const QString& xmlText)
    {
        const QString op = QStringLiteral("deleteMyReviewSatusListWS");
        const QList<TMyReviewStatus> entries = readMyList(xmlText);
        for (const TMyReviewStatus& m : entries) {
            // An entry that is not stored is passed over without a check or fault; its deletion
            // then simply does not count in the result.
            if (const Stored<TMyReviewStatus>* e = findEntry(m, false)) {
                const ReviewServerUser* u = writer(op, m.userName, &ReviewServerUser::reviewStatus, "a document list");
                if (findUser(e->record.userName) != u)
                    throw OperationError(
                        QStringLiteral("%1: entry %2 is %3's").arg(op, e->record.id, e->record.userName));
            }
        }
        int n = 0;
        // Looked up afresh, as an earlier round may have removed it: if two entries both name id
        // 4, the first removes it, the second finds nothing, and the result is 1.
        for (const TMyReviewStatus& m : entries)
            if (Stored<TMyReviewStatus>* e = findEntry(m, false)) {
                // Copied out, because removeIf destroys the record it was read from while still
                // comparing ids.
                const QString id = e->record.id;
                touch(kMyListTable, id);
                myReviewStatuses.removeIf([&id](const Stored<TMyReviewStatus>& s) { return s.record.id == id; });
                ++n;
            }
        if (n) tick();
        return n;
    }

    // Items of an application to report: all with records, or with a stamp those changed since.
    // Without a stamp only items with a record the reader may see are reported; with one every
    // changed item is, so that a reader learns of records that went away or became private.
    template <typename R, typename KeyOf, typename Visible>
    QStringList changedItems(const QList<Stored<R>>& list, KeyOf keyOf, Visible visible, const TAnnotatedObject& app,
                             bool since, qint64 stamp, std::map<QString, TAnnotatedObject>& keys,
                             const std::map<QString, std::pair<QString, qint64>>* removed) const
    {
        // Shared by notes and tasks; keyOf and visible hide where a record keeps its key and who
        // may see it. Returns the identities in order of first appearance and fills keys with a
        // key for each, which the caller writes into its reply.
        QStringList items;
        for (const Stored<R>& s : list) {
            const TAnnotatedObject& k = keyOf(s.record);
            if (!inApplication(app, k)) continue;
            const QString item = itemIdentity(k);
            if (since && s.changed <= stamp) continue;
            if (!since && !visible(s.record)) continue;
            if (!items.contains(item)) {
                items << item;
                // The item stands for all pages of a document, so the page of whichever record
                // came first is dropped.
                TAnnotatedObject bare = k;
                bare.pageNum.clear();
                keys[item] = bare;
            }
        }
        if (since && removed)
            for (const auto& [item, entry] : *removed) {
                // With stamp 5, an item emptied at 7 is added and one emptied at 4 is not. Items
                // already listed through a live record are skipped, so none appears twice.
                if (entry.second <= stamp || items.contains(item)) continue;
                TAnnotatedObject k;
                k.FromXML(entry.first);
                if (!inApplication(app, k)) continue;
                items << item;
                keys[item] = k;
            }
        return items;
    }

    // One "item" per item and user: the client adds each indication's user to the item's users
    // and takes the counts of the last one, so every indication of an item carries the item's
    // counts and one of its users.
    QString noteIndications(const QString& appXml, const QString& stampText, const QString& userName,
                            bool withStamp) const
    {
        TAnnotatedObject app;
        app.FromXML(appXml);
        // Stays false when the stamp is empty or not a number, and the request is then answered as
        // a first one, with the items of the application that the reader has something to see in.
        bool ok = false;
        const qint64 stamp = stampText.trimmed().toLongLong(&ok);
        std::map<QString, TAnnotatedObject> keys;
        const auto visible = [&](const TNote& n) { return noteVisibleTo(n, userName); };
        const QStringList items = changedItems(
            notes, [](const TNote& n) -> const TAnnotatedObject& { return n.annotatedObject; }, visible, app, ok, stamp,
            keys, &removedNoteItems);
        // The present counter goes out as the stamp for the client's next request. It matches the
        // items below because the mutex is held throughout. withStamp is false when a test has set
        // ReviewFault::MissingLastModified.
        QString x = withStamp ? QStringLiteral("<note-indication lastModifiedTime=\"%1\">").arg(counter)
                              : QStringLiteral("<note-indication>");
        for (const QString& item : items) {
            int count = 0, open = 0, mine = 0;
            QStringList authors;
            for (const Stored<TNote>& s : notes) {
                // Counts and authors cover the notes this reader may see, even though with a stamp
                // the item itself may be listed because of a note the reader may not see.
                if (itemIdentity(s.record.annotatedObject) != item || !visible(s.record)) continue;
                ++count;
                const bool isOpen = !noteClosed(s.record);
                open += isOpen;
                mine += isOpen && s.record.author == userName;
                addOnce(authors, s.record.author);
            }
            // An item without visible notes still has to be written once, or the client would not
            // hear of its zero counts; hence one empty author. With two authors and three notes,
            // two of them open, the item is written twice, each time with 3 and 2.
            if (authors.isEmpty()) authors << QString();
            for (const QString& author : authors)
                x += QStringLiteral("<item>") + keys[item].ToXML() + P("noteCount", QString::number(count))
                    + P("openNoteCount", QString::number(open)) + P("myOpenNoteCount", QString::number(mine))
                    + P("author", author) + QStringLiteral("</item>");
        }
        return x + QStringLiteral("</note-indication>");
    }

    // Built like noteIndications, but each item is repeated for every distinct pair of creator and
    // assignee instead of every author.
    QString taskIndications(const QString& appXml, const QString& stampText, const QString& userName,
                            bool withStamp) const
    {
        TAnnotatedObject app;
        app.FromXML(appXml);
        bool ok = false;
        const qint64 stamp = stampText.trimmed().toLongLong(&ok);
        std::map<QString, TAnnotatedObject> keys;
        const auto visible = [&](const TTask& t) { return taskVisibleTo(t, userName); };
        const QStringList items = changedItems(
            tasks, [](const TTask& t) -> const TAnnotatedObject& { return t.AnnotatedObject; }, visible, app, ok, stamp,
            keys, &removedTaskItems);
        QString x = withStamp ? QStringLiteral("<task-indication lastModifiedTime=\"%1\">").arg(counter)
                              : QStringLiteral("<task-indication>");
        for (const QString& item : items) {
            int count = 0, open = 0, mine = 0;
            // Two tasks from A to B and one from A to C give two pairs, so the item is written
            // twice, both times with a count of 3.
            QList<std::pair<QString, QString>> people; // creator and assignee
            for (const Stored<TTask>& s : tasks) {
                if (itemIdentity(s.record.AnnotatedObject) != item || !visible(s.record)) continue;
                ++count;
                const bool isOpen = !taskClosed(s.record);
                open += isOpen;
                mine += isOpen && s.record.assignedTo == userName;
                const std::pair<QString, QString> pair{s.record.createdBy, s.record.assignedTo};
                if (!people.contains(pair)) people << pair;
            }
            // As with notes, one pair of empty names carries the zero counts of an item that has
            // no visible task left.
            if (people.isEmpty()) people.append({QString(), QString()});
            for (const auto& [createdBy, assignedTo] : people)
                x += QStringLiteral("<item>") + keys[item].ToXML() + P("taskCount", QString::number(count))
                    + P("openTaskCount", QString::number(open)) + P("myOpenTaskCount", QString::number(mine))
                    + P("createdBy", createdBy) + P("assignedTo", assignedTo) + QStringLiteral("</item>");
        }
        return x + QStringLiteral("</task-indication>");
    }

    QString statusIndications(const QString& appXml, const QString& stampText, bool withStamp) const
    {
        TAnnotatedObject app;
        app.FromXML(appXml);
        bool ok = false;
        const qint64 stamp = stampText.trimmed().toLongLong(&ok);
        QString x = withStamp ? QStringLiteral("<status-indication lastModifiedTime=\"%1\">").arg(counter)
                              : QStringLiteral("<status-indication>");
        // Statuses are open to every reader and no operation deletes one, so this needs neither a
        // visibility check nor a list of removed items. With stamp 12 a status changed at 12 is
        // left out and one changed at 13 is sent.
        for (const Stored<TReviewStatus>& s : reviewStatuses) {
            if (!inApplication(app, s.record.annotatedObject) || (ok && s.changed <= stamp)) continue;
            x += QStringLiteral("<item>") + s.record.annotatedObject.ToXML() + P("status", s.record.status)
                + P("userName", s.record.username) + QStringLiteral("</item>");
        }
        return x + QStringLiteral("</status-indication>");
    }

    QString myList(const QString& userName) const
    {
        QString x;
        for (const Stored<TMyReviewStatus>& stored : myReviewStatuses) {
            const TMyReviewStatus& m = stored.record;
            if (m.userName != userName) continue;
            // An entry names a document; the status it reports is the document's status as now.
            TMyReviewStatus current = m;
            const QString item = itemIdentity(m.reviewStatus.annotatedObject);
            for (const Stored<TReviewStatus>& s : reviewStatuses)
                if (itemIdentity(s.record.annotatedObject) == item) {
                    // Affects the reply alone; the stored entry keeps its copy, which is also what
                    // is reported when the document has no status record.
                    current.reviewStatus.status = s.record.status;
                    current.reviewStatus.id = s.record.id;
                    break;
                }
            x += writeMyReviewStatus(current);
        }
        // A user without entries gets the null element, not an empty list.
        if (x.isEmpty()) return QStringLiteral("<null/>");
        return QStringLiteral("<list>") + x + QStringLiteral("</list>");
    }

    // Runs one operation; `hasReturn` false for operations without result. Throws
    // OperationError for a SOAP fault.
    QString run(const TSoapMessage& m, bool* hasReturn, bool withStamp, bool* changed)
    {
        // The result goes out through faulted, so a set fault can replace it after the operation
        // has done its work. hasReturn and changed start with the values of an operation that
        // reads; each changing branch sets changed itself, and without that soap would not call
        // persist.
        const QString op = m.operation;
        const auto p = [&m](const char* name) { return m.part(QLatin1String(name)); };
        *hasReturn = true;
        *changed = false;
        if (op == QLatin1String("loginWS")) {
            const ReviewServerUser* u = findUser(unescapeLoginParam(p("strUserName")));
            // An unknown user and a wrong password give the same answer, and it is a null result,
            // not a fault.
            if (!u || !passwordMatches(*u, p("strPassword"))) return QStringLiteral("<null/>");
            // The distance from the start of the list is the user's position: the second user has
            // distance 1 and gets id 2.
            return writeUser(*u, int(u - users.constData()) + 1);
        }
        if (op == QLatin1String("test")) return QStringLiteral("The review server is running.");
        if (op == QLatin1String("getAnnoFlagWS")) return writeConstants(constants);
        if (op == QLatin1String("getAllUsersWS")) return userNames(false);
        if (op == QLatin1String("getAllReviewTaskUsersWS")) return userNames(true);
        if (op == QLatin1String("getNotesByQueryWS")) {
            TAnnotatedObject q;
            q.FromXML(p("strObjAnnOnXML"));
            QString x = QStringLiteral("<notes>");
            // Decides which private notes are included; a reader unknown to the server gets the
            // public ones.
            const QString reader = p("userName");
            for (const Stored<TNote>& s : notes)
                if (matchesQuery(q, s.record.annotatedObject) && noteVisibleTo(s.record, reader))
                    x += writeNote(s.record);
            return x + QStringLiteral("</notes>");
        }
        if (op == QLatin1String("saveNoteWS")) {
            *changed = true;
            return saveNote(p("strNoteXML"));
        }
        if (op == QLatin1String("deleteNoteWS")) {
            *hasReturn = false;
            *changed = true;
            deleteNote(p("strNoteXML"));
            return {};
        }
        if (op == QLatin1String("getTaskByQueryWS")) {
            TAnnotatedObject q;
            q.FromXML(p("strObjAnnOnXML"));
            QString x = QStringLiteral("<tasks>");
            const QString reader = p("userName");
            for (const Stored<TTask>& s : tasks)
                if (matchesQuery(q, s.record.AnnotatedObject) && taskVisibleTo(s.record, reader))
                    x += writeTask(s.record);
            return x + QStringLiteral("</tasks>");
        }
        // Neither operation returns anything, not even the id given to a new task; a client learns
        // it by querying again.
        if (op == QLatin1String("saveTaskWS") || op == QLatin1String("deleteTaskWS")) {
            *hasReturn = false;
            *changed = true;
            if (op == QLatin1String("saveTaskWS"))
                saveTask(p("strTaskXML"));
            else
                deleteTask(p("strTaskXML"));
            return {};
        }
        if (op == QLatin1String("getAllTaskCategoryWS")) return names("taskCategory", categories);
        if (op == QLatin1String("getAllTaskStatusesWS")) return names("taskStatus", statuses);
        if (op == QLatin1String("getNoteIndicationWS"))
            return noteIndications(p("strAnnoObjectXml"), p("lastModifiedTime"), p("userName"), withStamp);
        if (op == QLatin1String("getTaskIndicationWS"))
            return taskIndications(p("strAnnoObjectXml"), p("lastModifiedTime"), p("userName"), withStamp);
        if (op == QLatin1String("getReviewStatusIndicationWS"))
            return statusIndications(p("strAnnoObjectXml"), p("lastModifiedTime"), withStamp);
        if (op == QLatin1String("getSingleReviewStatus")) return singleReviewStatus(p("strObjAnnOnXML"));
        if (op == QLatin1String("updateReviewStatusWS")) {
            *hasReturn = false;
            *changed = true;
            TReviewStatus r;
            r.FromXML(p("strReviewStatusXml"));
            // Must precede the update, which itself checks no rights.
            checkStatusWriter(op, r);
            updateReviewStatus(r);
            return {};
        }
        if (op == QLatin1String("updateReviewStatusListWS")) {
            *hasReturn = false;
            *changed = true;
            QList<TReviewStatus> list;
            ReadRecordXML(p("strReviewStatusXml"), QStringLiteral("list"), [&list](const xml::Node& c) {
                if (c.name() != QLatin1String("reviewStatus")) return;
                TReviewStatus r;
                r.FromXML(ChildXML(c));
                list << r;
            });
            // Two loops, so that one refused entry leaves all statuses of the list as they were.
            for (const TReviewStatus& r : list) checkStatusWriter(op, r);
            for (const TReviewStatus& r : list) updateReviewStatus(r);
            return {};
        }
        if (op == QLatin1String("getMyReviewStatusListWS")) return myList(p("strUserName"));
        if (op == QLatin1String("saveOrUpdateMyReviewStatusListWS")) {
            *changed = true;
            return QString::number(saveMyList(p("strReviewStatusList")));
        }
        if (op == QLatin1String("deleteMyReviewSatusListWS")) {
            *changed = true;
            return QString::number(deleteMyList(p("strReviewStatusList")));
        }
        // Reaches the client as a SOAP fault like a refused change.
        throw OperationError(QStringLiteral("Unknown operation %1").arg(op));
    }

    // --- the database ---

    // Writes what the change touched in one transaction. On failure the records in memory are
    // read again from the database, which still holds the state before the change.
    bool persist(QString* error)
    {
        // Without a database, or when the operation found nothing to change, there is nothing to
        // write and the call succeeds. The lists of touched records are left as they are here;
        // soap empties them before the next operation.
        if (!store.isOpen() || (touched.isEmpty() && touchedRemoved.isEmpty())) return true;
        bool ok = store.begin(error);
        for (const auto& [table, id] : touched) {
            if (!ok) break;
            QString xml;
            qint64 changed = 0;
            // Looks the record up in its present state. A record touched twice in one operation is
            // thus written in its final form both times.
            const auto find = [&](const auto& list, auto write) {
                for (const auto& s : list)
                    if (s.record.id == id) {
                        xml = write(s.record);
                        changed = s.changed;
                        return;
                    }
            };
            if (table == kNotesTable)
                find(notes, writeNote);
            else if (table == kTasksTable)
                find(tasks, writeTask);
            else if (table == kStatusesTable)
                find(reviewStatuses, writeReviewStatus);
            else if (table == kMyListTable)
                find(myReviewStatuses, writeMyReviewStatus);
            // No text means the record is in no list any more, so its row goes; this is how
            // deletions reach the database.
            ok = xml.isEmpty() ? store.remove(table, id, error) : store.put(table, {id, changed, xml}, error);
        }
        for (const auto& [kind, item] : touchedRemoved) {
            if (!ok) break;
            const auto& map = kind == QLatin1String("note") ? removedNoteItems : removedTaskItems;
            const auto it = map.find(item);
            if (it != map.end()) ok = store.putRemovedItem({kind, item, it->second.first, it->second.second}, error);
        }
        // Counter and next id belong to the same transaction as the records: stored apart, a crash
        // in between could let a restart give out an id or stamp a second time. The chain stops at
        // the first failure, and the commit comes last.
        ok = ok && store.setMeta(QStringLiteral("counter"), QString::number(counter), error)
            && store.setMeta(QStringLiteral("nextId"), QString::number(nextId), error) && store.commit(error);
        touched.clear();
        touchedRemoved.clear();
        if (ok) return true;
        // Rolled back first, so that the read below sees the state before the change. Counter and
        // next id return to their stored values with it. An error of that read is dropped, since
        // the caller reports the one that caused it.
        store.rollback();
        QString ignored;
        readStore(&ignored);
        return false;
    }

    // The records in memory from the database.
    bool readStore(QString* error)
    {
        // Everything is emptied first, as this also runs after a failed change, when memory holds
        // records the database does not.
        notes.clear();
        tasks.clear();
        reviewStatuses.clear();
        myReviewStatuses.clear();
        removedNoteItems.clear();
        removedTaskItems.clear();
        // Shared by all the reads below: an error text from any of them makes the whole read fail.
        QString e;
        for (const ReviewStore::Row& r : store.rows(kNotesTable, &e)) {
            TNote n;
            n.FromXML(r.xml);
            notes.append({n, r.changed});
        }
        for (const ReviewStore::Row& r : store.rows(kTasksTable, &e)) {
            TTask t;
            t.FromXML(r.xml);
            tasks.append({t, r.changed});
        }
        for (const ReviewStore::Row& r : store.rows(kStatusesTable, &e)) {
            TReviewStatus s;
            s.FromXML(r.xml);
            reviewStatuses.append({s, r.changed});
        }
        for (const ReviewStore::Row& r : store.rows(kMyListTable, &e)) {
            TMyReviewStatus m;
            m.FromXML(r.xml);
            myReviewStatuses.append({m, r.changed});
        }
        for (const ReviewStore::RemovedItem& r : store.removedItems(&e))
            (r.kind == QLatin1String("note") ? removedNoteItems : removedTaskItems)[r.item] = {r.keyXml, r.changed};
        counter = store.meta(QStringLiteral("counter")).toLongLong();
        // A database without the value gives 0, and ids start at 1.
        nextId = qMax<qint64>(1, store.meta(QStringLiteral("nextId")).toLongLong());
        if (!e.isEmpty() && error) *error = e;
        return e.isEmpty();
    }

    // --- the users file ---

    bool readUsersFile(const QString& file, QString* error, bool takeRecords)
    {
        // takeRecords tells whether the file's records are wanted as well as its settings. The
        // error pointer must not be null here, unlike in readStore.
        xml::Document doc;
        xml::ParseError parseError;
        if (!doc.load(file, &parseError)) {
            *error = parseError.message;
            return false;
        }
        const xml::Node root = doc.documentElement();
        if (root.name() != QLatin1String("reviewServer")) {
            *error = QStringLiteral("The users file's root is not \"reviewServer\"");
            return false;
        }
        // When the element is there its users replace the default ones, even if it lists none;
        // when it is missing the defaults stay.
        if (const xml::Node u = root.firstChildElement(QStringLiteral("users"))) {
            users.clear();
            for (const xml::Node& e : u.childElements(QStringLiteral("user"))) {
                ReviewServerUser user;
                user.userName = e.attribute(QStringLiteral("name"));
                // Asked for by presence, since a user without a password differs from one whose
                // password is given: passwordMatches refuses the first at once.
                if (e.hasAttribute(QStringLiteral("password"))) user.password = e.attribute(QStringLiteral("password"));
                user.passwordHash = e.attribute(QStringLiteral("password-hash"));
                user.firstName = e.attribute(QStringLiteral("firstName"));
                user.middleName = e.attribute(QStringLiteral("middleName"));
                user.lastName = e.attribute(QStringLiteral("lastName"));
                if (e.hasAttribute(QStringLiteral("groupName")))
                    user.groupName = e.attribute(QStringLiteral("groupName"));
                user.admin = e.attribute(QStringLiteral("admin")) == QLatin1String("1");
                // A right not given in the file keeps the default of ReviewServerUser; the
                // pointers lead to the fields of the user being read.
                for (auto [attr, field] :
                     {std::pair{"reviewNote", &user.reviewNote}, std::pair{"createTask", &user.createTask},
                      std::pair{"reviewStatus", &user.reviewStatus}})
                    if (e.hasAttribute(QLatin1String(attr))) *field = e.attribute(QLatin1String(attr));
                // A user without a name could not be found by findUser, so the entry is dropped.
                if (!user.userName.isEmpty()) users.append(user);
            }
        }
        // A list in the file replaces the built-in one as a whole, and an empty element leaves an
        // empty list; without the element the built-in names stay.
        const auto readNames = [&root](const char* name, QStringList& list) {
            if (const xml::Node n = root.firstChildElement(QLatin1String(name))) {
                list.clear();
                for (const xml::Node& e : n.childElements(QStringLiteral("name"))) list << e.text();
            }
        };
        readNames("taskCategories", categories);
        readNames("taskStatuses", statuses);
        if (const xml::Node c = root.firstChildElement(QStringLiteral("tessel_const"))) {
            const std::pair<const char*, QString ReviewServerConstants::*> fields[] = {
                {"note_close", &ReviewServerConstants::noteClose},
                {"note_open", &ReviewServerConstants::noteOpen},
                {"task_close", &ReviewServerConstants::taskClose},
                {"review_status_not_reviewed", &ReviewServerConstants::reviewStatusNotReviewed},
                {"review_status_need_attention", &ReviewServerConstants::reviewStatusNeedAttention},
                {"review_status_qc_pass", &ReviewServerConstants::reviewStatusQcPass},
                {"review_status_approved", &ReviewServerConstants::reviewStatusApproved},
            };
            // Here each word stands for itself: a file that gives just note_close changes that
            // word and leaves the others at their defaults.
            for (const auto& [element, field] : fields)
                if (const xml::Node e = c.firstChildElement(QLatin1String(element))) constants.*field = e.text();
        }
        if (takeRecords) takeEarlierRecords(root);
        return true;
    }

    // The records of an earlier version's data file, for a database that has none yet.
    void takeEarlierRecords(const xml::Node& root)
    {
        // Each record sits in a "stored" element that carries its change number, and its first
        // child is the record. Wrappers without a child are skipped.
        const auto stored = [&root](const char* name, const std::function<void(const xml::Node&, qint64)>& take) {
            if (const xml::Node n = root.firstChildElement(QLatin1String(name)))
                for (const xml::Node& s : n.childElements(QStringLiteral("stored")))
                    if (const xml::Node r = s.firstChildElement())
                        take(r, s.attribute(QStringLiteral("changed")).toLongLong());
        };
        // Marking the records as touched is what brings them into the database: load calls persist
        // right after the users file is read.
        stored("notes", [this](const xml::Node& r, qint64 changed) {
            TNote n;
            n.FromXML(ChildXML(r));
            notes.append({n, changed});
            touch(kNotesTable, n.id);
        });
        stored("tasks", [this](const xml::Node& r, qint64 changed) {
            TTask t;
            t.FromXML(ChildXML(r));
            tasks.append({t, changed});
            touch(kTasksTable, t.id);
        });
        stored("reviewStatuses", [this](const xml::Node& r, qint64 changed) {
            TReviewStatus s;
            s.FromXML(ChildXML(r));
            reviewStatuses.append({s, changed});
            touch(kStatusesTable, s.id);
        });
        if (const xml::Node n = root.firstChildElement(QStringLiteral("myReviewStatuses")))
            for (const xml::Node& e : n.childElements(QStringLiteral("myReviewStatus"))) {
                TMyReviewStatus m;
                m.FromXML(ChildXML(e));
                // These entries carry no change number in the file, and nothing compares theirs
                // with a stamp, so 0 will do.
                myReviewStatuses.append({m, 0});
                touch(kMyListTable, m.id);
            }
        // Each record taken was marked once and nothing was marked before, so the length of the
        // list is their number.
        imported = int(touched.size());
        if (imported == 0) return;
        // Both move up to the file's values and not down, so new ids do not meet those of the
        // records taken and new changes are numbered after theirs.
        counter = qMax(counter, root.attribute(QStringLiteral("counter")).toLongLong());
        nextId = qMax(nextId, root.attribute(QStringLiteral("nextId")).toLongLong());
    }

    // The order matters: the database is read before the users file, because only an empty one
    // takes the file's records, and persist comes last to store them. A failure leaves its text,
    // with the file's name in front, in loadError.
    bool load()
    {
        QString error;
        const bool database = !options.dataFile.isEmpty();
        if (database && !store.open(options.dataFile, &error)) {
            loadError = options.dataFile + QStringLiteral(": ") + error;
            return false;
        }
        // True without a database as well: the records of the users file are then taken at each
        // start and kept in memory. With one they are taken once, as the next start finds the
        // database filled.
        const bool empty = !database || store.isEmpty();
        if (database && !readStore(&error)) {
            loadError = options.dataFile + QStringLiteral(": ") + error;
            return false;
        }
        if (!options.usersFile.isEmpty() && !readUsersFile(options.usersFile, &error, empty)) {
            loadError = options.usersFile + QStringLiteral(": ") + error;
            return false;
        }
        if (!persist(&error)) {
            loadError = options.dataFile + QStringLiteral(": ") + error;
            return false;
        }
        // Needed when there is no database, since persist then returns before it empties the list.
        touched.clear();
        return true;
    }

    // --- HTTP ---

    FaultSetting faultFor(const QString& name) const
    {
        // A setting for the name itself goes before "*", even if it is ReviewFault::None: with "*"
        // set to a fault and loginWS to None, log-ins work and all else fails. Needs the mutex.
        if (faults.contains(name)) return faults.value(name);
        return faults.value(QStringLiteral("*"));
    }

    void wait(int ms) const
    {
        // Sleeps in steps of 5 ms, so that stop need not wait out a long delay. Call it without
        // the mutex, or every other request would wait along with this one.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!stopping && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // The result as a fault that keeps the HTTP reply whole changes it.
    static QString faulted(const FaultSetting& setting, const QString& result)
    {
        // Faults that replace the whole HTTP reply have been answered before this is reached; here
        // they and ReviewFault::None leave the result alone. As it works on the finished result, a
        // changing operation has already taken effect and been stored.
        switch (setting.fault) {
        case ReviewFault::Custom:
            return setting.result;
        case ReviewFault::NullReply:
            return QStringLiteral("<null/>");
        case ReviewFault::EmptyReply:
            return QString();
        case ReviewFault::BareAmpersand:
            return withBareAmpersand(result);
        default:
            return result;
        }
    }

    // Returns the HTTP status and body. logged is null for a call from handleSoap, which then
    // leaves no trace in the request log.
    std::pair<int, QByteArray> soap(const QByteArray& body, ReviewRequest* logged)
    {
        TSoapMessage m;
        QString error;
        if (!ReadSoapMessage(body, &m, &error)) {
            // Even an unreadable message enters the log, though without operation or parameters.
            if (logged) arrive(*logged);
            return {500, WriteSoapFault(QStringLiteral("soap:Client"), error)};
        }
        // Logged before any delay or fault, so a test can see the request while its answer is
        // still held back. The fields must be filled first, because arrive stores a copy.
        if (logged) {
            logged->operation = m.operation;
            logged->namespaceUri = m.namespaceUri;
            for (const auto& [name, value] : m.parts) logged->parameters.append({name, truncated(value)});
            arrive(*logged);
        }
        FaultSetting fault;
        {
            // The setting is copied in a short lock of its own, which is released before the wait
            // below.
            std::lock_guard<std::mutex> lock(mutex);
            fault = faultFor(m.operation);
        }
        if (fault.fault == ReviewFault::Delay) wait(fault.delayMs);
        // This fault and the next are answered before run, so the operation leaves no change
        // behind, unlike with the faults that faulted applies.
        if (fault.fault == ReviewFault::Http500) return {500, QByteArray("Internal Server Error")};
        if (fault.fault == ReviewFault::SoapFault)
            return {
                500,
                WriteSoapFault(QStringLiteral("soap:Server"), QStringLiteral("Injected fault in %1").arg(m.operation))};
        if (m.isFault)
            return {500, WriteSoapFault(QStringLiteral("soap:Client"), QStringLiteral("A fault is no request"))};
        if (m.namespaceUri != QLatin1String(kAnnotationWSNamespace))
            return {500,
                    WriteSoapFault(QStringLiteral("soap:Client"),
                                   QStringLiteral("Unknown namespace \"%1\"").arg(m.namespaceUri))};
        // Held from the operation to the end of its storing, so changes happen one after another
        // and no other request sees a change that may still be taken back.
        std::lock_guard<std::mutex> lock(mutex);
        // Without a database persist does not empty these, so they may still hold the marks of the
        // previous change.
        touched.clear();
        touchedRemoved.clear();
        bool hasReturn = true, changed = false;
        try {
            const QString result = run(m, &hasReturn, fault.fault != ReviewFault::MissingLastModified, &changed);
            QString storeError;
            // Thrown and not returned, so a failed write ends in a SOAP fault like any refusal.
            // persist has by then restored memory and emptied the marks, which makes the handler
            // below skip its own reading.
            if (changed && !persist(&storeError))
                throw OperationError(QStringLiteral("%1: the change was not stored: %2").arg(m.operation, storeError));
            return {200,
                    WriteSoapResponse(QLatin1String(kAnnotationWSNamespace), m.operation, faulted(fault, result),
                                      hasReturn)};
        } catch (const std::exception& e) {
            // A refused change leaves nothing behind; the checks come before any change, and
            // should one have been made, memory is read again from the database.
            if ((!touched.isEmpty() || !touchedRemoved.isEmpty()) && store.isOpen()) {
                QString ignored;
                readStore(&ignored);
            }
            touched.clear();
            touchedRemoved.clear();
            return {500, WriteSoapFault(QStringLiteral("soap:Server"), QString::fromUtf8(e.what()))};
        }
    }

    // Takes the command from the query; the request's body plays no part in choosing or running
    // it. The command is set before arrive so that the log entry has it.
    std::pair<int, QByteArray> servlet(ReviewRequest& logged)
    {
        const QString command = logged.queryValue(QStringLiteral("command"));
        logged.servletCommand = command;
        arrive(logged);
        FaultSetting fault;
        {
            std::lock_guard<std::mutex> lock(mutex);
            fault = faultFor(command);
        }
        if (fault.fault == ReviewFault::Delay) wait(fault.delayMs);
        // The servlet answers without a SOAP envelope, so a SOAP fault set for it becomes a plain
        // 500.
        if (fault.fault == ReviewFault::Http500 || fault.fault == ReviewFault::SoapFault)
            return {500, QByteArray("Internal Server Error")};
        std::lock_guard<std::mutex> lock(mutex);
        QString result;
        if (command == QLatin1String("login")) {
            // The hand-off names the user; the servlet trusts it.
            const ReviewServerUser* u = findUser(unescapeLoginParam(logged.queryValue(QStringLiteral("username"))));
            result = u ? writeUser(*u, int(u - users.constData()) + 1) : QStringLiteral("<null/>");
        } else if (command == QLatin1String("get_all_users")) {
            result = userNames(false);
        } else if (command == QLatin1String("get_all_review_task_users")) {
            result = userNames(true);
        } else {
            // Returned past faulted, so a reply set for an unknown command does not replace the
            // 404.
            return {404, QByteArray("Unknown command")};
        }
        return {200, faulted(fault, result).toUtf8()};
    }

    ReviewRequest describe(const httplib::Request& req) const
    {
        ReviewRequest logged;
        logged.method = QString::fromStdString(req.method);
        // Path and query are taken from this cut text, so what lies beyond the limit is missing
        // from both, for the log and for the servlet alike.
        logged.target = truncated(QString::fromStdString(req.target));
        const int q = logged.target.indexOf(QLatin1Char('?'));
        logged.path = q >= 0 ? logged.target.left(q) : logged.target;
        logged.contentType = truncated(QString::fromStdString(req.get_header_value("Content-Type")));
        logged.hasSoapAction = req.has_header("SOAPAction");
        logged.soapAction = truncated(QString::fromStdString(req.get_header_value("SOAPAction")));
        if (q >= 0)
            for (const QString& piece : logged.target.mid(q + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
                // Split at the first "=" alone, so a=b=c gives the name "a" and the value "b=c". A
                // piece without one is a name with an empty value. The splitting at "&" comes
                // before the decoding, so an encoded "&" stays inside its value.
                const int eq = piece.indexOf(QLatin1Char('='));
                logged.query.append({decodeQueryValue(eq >= 0 ? piece.left(eq) : piece),
                                     eq >= 0 ? decodeQueryValue(piece.mid(eq + 1)) : QString()});
            }
        return logged;
    }

    // A request enters the log when it has been read, and gets its status when answered.
    void arrive(ReviewRequest& logged)
    {
        // Locks by itself, so the caller must not hold the mutex. The entry is a copy: what is set
        // on logged later, such as the status, does not show in the log until answered puts it
        // there.
        std::lock_guard<std::mutex> lock(mutex);
        logged.serial = ++serials;
        requests.append(logged);
        while (requests.size() > kLoggedRequestLimit) requests.removeFirst();
    }

    void answered(ReviewRequest& logged, int status)
    {
        std::function<void(const ReviewRequest&)> notify;
        logged.status = status;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Searched from the newest end, where a request just answered is most likely to be. It
            // may be missing, dropped by the limit or by clearRequests; the observer is told all
            // the same.
            for (qsizetype i = requests.size() - 1; i >= 0; --i)
                if (requests[i].serial == logged.serial) {
                    requests[i].status = status;
                    break;
                }
            notify = observer;
        }
        // Called without the mutex, so the observer may itself ask the server, for its requests or
        // notes say, without locking up. It runs on the thread that handles the request, and
        // several may run at once.
        if (notify) notify(logged);
    }

    // Runs on a worker thread for each request. reader is null for GET, which has no body to read.
    // On each path the request is logged once by arrive and finished once by answered.
    void handle(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader)
    {
        ReviewRequest logged = describe(req);
        std::string body;
        // On failure ReadBody has already put status and text into the response, so just the log
        // is left to do.
        if (reader && !server.ReadBody(*reader, &body, res)) {
            arrive(logged);
            answered(logged, res.status);
            return;
        }
        // The full length, while the body kept beside it is cut to the log's limit; a larger size
        // than body shows that something was cut.
        logged.bodySize = qint64(body.size());
        logged.body = QByteArray(body.data(), qsizetype(std::min<std::size_t>(body.size(), kLoggedTextLimit)));

        std::pair<int, QByteArray> reply;
        const char* type = "text/xml; charset=utf-8";
        // The query is not part of the path, so ?wsdl or the like behind the service path does not
        // matter to a POST.
        if (logged.method == QLatin1String("POST") && logged.path == kServicePath) {
            reply = soap(QByteArray::fromStdString(body), &logged);
        } else if (logged.method == QLatin1String("POST") && logged.path.endsWith(QLatin1String("/UserService"))) {
            reply = servlet(logged);
        } else {
            arrive(logged);
            reply = {404, QByteArray("Not found")};
        }
        // The injected HTTP 500 is told from a SOAP fault, which is also a 500 but XML, by its
        // text. Another wording in soap or servlet would have to be changed here as well.
        if (reply.second == "Internal Server Error" || reply.first == 404) type = "text/plain";
        res.status = reply.first;
        res.set_content(reply.second.toStdString(), type);
        // Comes before the reply is sent, as the server sends it once this handler returns: a
        // client that has its answer finds the status in the log already.
        answered(logged, reply.first);
    }
};

// A failed load does not throw; the object exists, and loaded tells the reason.
ReviewServer::ReviewServer(const ReviewServerOptions& options) : d(std::make_unique<Impl>(options))
{
    d->load();
    // The handlers keep this object's address, so it has to stay in place while the server runs.
    const auto withBody = [this](const httplib::Request& req, httplib::Response& res,
                                 const httplib::ContentReader& reader) { d->handle(req, res, &reader); };
    const auto withoutBody = [this](const httplib::Request& req, httplib::Response& res) {
        d->handle(req, res, nullptr);
    };
    // The pattern takes every path, so unknown ones also pass through handle and appear in the log
    // before they get their 404.
    d->server.Post(".*", withBody);
    d->server.Put(".*", withBody);
    d->server.Patch(".*", withBody);
    d->server.Delete(".*", withBody);
    d->server.Get(".*", withoutBody);
}

ReviewServer::ReviewServer(const QString& dataFile)
    : ReviewServer([&dataFile] {
          // The lambda runs at once, within the delegated call, so its reference to dataFile does
          // not outlive the argument.
          ReviewServerOptions o;
          o.dataFile = dataFile;
          return o;
      }())
{ }

// Before the members go, since the listening thread and the workers use them.
ReviewServer::~ReviewServer() { stop(); }

bool ReviewServer::loaded(QString* error) const
{
    if (error) *error = d->loadError;
    return d->loadError.isEmpty();
}

int ReviewServer::importedRecords() const { return d->imported; }

// Returns when the server is ready for connections. False if it was started before and not
// stopped, if the load failed, if the port could not be bound, or if it is not running within ten
// seconds.
bool ReviewServer::start(const QString& host, int port)
{
    if (d->thread.joinable() || !d->loadError.isEmpty()) return false;
    d->host = host;
    const std::string h = host.toStdString();
    // Port 0 lets the system choose a free one, which port and baseUrl then report; tests can so
    // run side by side.
    if (port == 0) {
        d->port = d->server.bind_to_any_port(h);
    } else {
        d->port = d->server.bind_to_port(h, port) ? port : -1;
    }
    if (d->port <= 0) return false;
    // The port is bound before the thread starts, so a bind that fails is known here and not just
    // on the other thread.
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!d->server.is_running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return d->server.is_running();
}

// May be called more than once and without a start, as just a joinable thread is joined.
void ReviewServer::stop()
{
    // Set first: a request held in wait would otherwise sleep to the end of its delay, and the
    // join below would last as long.
    d->stopping = true;
    d->server.stop();
    if (d->thread.joinable()) d->thread.join();
}

int ReviewServer::port() const { return d->port; }
QString ReviewServer::baseUrl() const
{
    // An address that listens on every interface is reached here on the loopback.
    const QString host = d->host == QLatin1String("0.0.0.0") ? QStringLiteral("127.0.0.1") : d->host;
    return QStringLiteral("http://%1:%2").arg(host).arg(d->port);
}
QString ReviewServer::serviceUrl() const { return baseUrl() + kServicePath; }
// Ends in the bare parameter, to which the caller adds the command.
QString ReviewServer::servletUrl() const { return baseUrl() + kServletPath + QStringLiteral("?command="); }

QString ReviewServer::handoffCallbacks(const QString& ectdPath, const QString& currentUser) const
{
    return handoffCallbacks(baseUrl(), ectdPath, currentUser);
}

// Takes the base address as an argument, so the text can also be made for a server reached under
// another address than the one it listens on.
QString ReviewServer::handoffCallbacks(const QString& baseUrl, const QString& ectdPath, const QString& currentUser)
{
    const auto fn = [](const QString& name, const QString& url, const QString& param, const QString& value) {
        // Addresses and values are escaped, while the names are literals from below that need
        // none. The four texts are filled in by one call of arg; with one call each, a "%4" inside
        // a path would be taken for a place to fill.
        return QStringLiteral("<fn name=\"%1\" protocoltype=\"www\" callback-encoding=\"UTF-8\"><callback-fn>%2"
                              "</callback-fn><callback-parameters/><parameters><param name=\"%3\">%4</param>"
                              "</parameters></fn>")
            .arg(name, EscapeSoapText(url), param, EscapeSoapText(value));
    };
    QString base = baseUrl;
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return fn(QStringLiteral("get-tessel-webservice"), base + kServicePath, QStringLiteral("ectd-path"), ectdPath)
        + fn(QStringLiteral("get-user-servlet"), base + kServletPath + QStringLiteral("?command="),
             QStringLiteral("current-user"), currentUser);
}

// Takes effect with the next request that gets the mutex. Records keep the names they have; those
// of a user no longer listed can be changed or deleted by no one, as the author must be found. The
// list is not written to the database.
void ReviewServer::setUsers(const QList<ReviewServerUser>& users)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->users = users;
}

QList<ReviewServerUser> ReviewServer::users() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->users;
}

void ReviewServer::setTaskCategories(const QStringList& names)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->categories = names;
}

void ReviewServer::setTaskStatuses(const QStringList& names)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->statuses = names;
}

void ReviewServer::setConstants(const ReviewServerConstants& constants)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->constants = constants;
}

ReviewServerConstants ReviewServer::constants() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->constants;
}

// The new observer holds for requests answered from now on; one being answered may still call the
// former, of which answered holds a copy.
void ReviewServer::setRequestObserver(std::function<void(const ReviewRequest&)> observer)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->observer = std::move(observer);
}

// A later setting for the same name replaces the earlier one, a reply set by setReply included.
// The name is an operation, a servlet command or "*".
void ReviewServer::setFault(const QString& name, ReviewFault fault, int delayMs)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->faults.insert(name, {fault, delayMs, QString()});
}

// The operation still runs and its changes are kept; just its result is exchanged. If it is
// refused, the client gets the fault and not this text.
void ReviewServer::setReply(const QString& name, const QString& result)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->faults.insert(name, {ReviewFault::Custom, 0, result});
}

void ReviewServer::clearFaults()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->faults.clear();
}

// A copy, so a caller may walk through it while requests go on arriving. Entries still being
// handled do not have their final status yet.
QList<ReviewRequest> ReviewServer::requests() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->requests;
}

void ReviewServer::clearRequests()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->requests.clear();
}

// Copies the records without their change numbers. Each caller holds the mutex around it, as the
// list must not change during the copying.
template <typename T> static QList<T> records(const QList<Stored<T>>& list)
{
    QList<T> out;
    for (const auto& s : list) out << s.record;
    return out;
}

QList<TNote> ReviewServer::notes() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return records(d->notes);
}

QList<TTask> ReviewServer::tasks() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return records(d->tasks);
}

QList<TReviewStatus> ReviewServer::reviewStatuses() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return records(d->reviewStatuses);
}

QList<TMyReviewStatus> ReviewServer::myReviewStatuses() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return records(d->myReviewStatuses);
}

// The stamp a client would get if it asked now; comparing it before and after a call shows whether
// the call changed anything.
qint64 ReviewServer::changeCounter() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->counter;
}

// Runs a message without HTTP: same faults, checks and storing as over the network, but no log
// entry and no call of the observer. It works without start.
std::pair<int, QByteArray> ReviewServer::handleSoap(const QByteArray& body) { return d->soap(body, nullptr); }

} // namespace reviewserver
