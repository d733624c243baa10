#include "ReviewServer.h"

#include "foundation/FileKinds.h"
#include "foundation/Xml.h"
#include "review/AnnotationWS.h"
#include "review/XmlModule.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QUrl>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace reviewserver {

namespace {

const QString kServicePath = QStringLiteral("/Tessel/AnnotationWS");
const QString kServletPath = QStringLiteral("/Tessel/UserService");

struct FaultSetting {
    ReviewFault fault = ReviewFault::None;
    int delayMs = 0;
    QString result; // of ReviewFault::Custom
};

// What the servlet's log-in escaping turned into text, turned back.
QString unescapeLoginParam(const QString& text)
{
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

QString decodeQueryValue(const QString& value)
{
    QString plus = value;
    plus.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QString::fromUtf8(QByteArray::fromPercentEncoding(plus.toUtf8()));
}

// The item a record belongs to: every key field but the page.
QString itemIdentity(const TAnnotatedObject& k)
{
    return QStringList{k.objectType, k.ectdNum,      k.ectdSeqNum, k.sectionName,
                       k.leafId,     k.relativePath, k.eCTDPath,   k.ApplicationRegion}
        .join(QChar(0x1F));
}

// Whether a key lies in the application (or sequence) of an application key.
bool inApplication(const TAnnotatedObject& app, const TAnnotatedObject& k)
{
    if (k.ectdNum != app.ectdNum) return false;
    if (!app.eCTDPath.isEmpty() && k.eCTDPath != app.eCTDPath) return false;
    if (!app.ApplicationRegion.isEmpty() && k.ApplicationRegion != app.ApplicationRegion) return false;
    return app.ectdSeqNum.isEmpty() || k.ectdSeqNum == app.ectdSeqNum;
}

// Whether a stored key answers a query key.
bool matchesQuery(const TAnnotatedObject& query, const TAnnotatedObject& k)
{
    if (query.objectType.isEmpty()) return inApplication(query, k);
    return query.EqualTo(&k);
}

QString keyWithoutPage(TAnnotatedObject k)
{
    k.pageNum.clear();
    return k.ToXML();
}

bool noteClosed(const TNote& n)
{
    const QString s = n.Status.trimmed().toLower();
    return s == QLatin1String("1") || s == QLatin1String("closed");
}

bool taskClosed(const TTask& t)
{
    const QString s = t.status.trimmed().toLower();
    return s == QLatin1String("closed") || s == QLatin1String("done") || s == QLatin1String("completed");
}

QString P(const char* name, const QString& text) { return PlainElement(QLatin1String(name), text); }
QString C(const char* name, const QString& text) { return CDATAElement(QLatin1String(name), text); }

// The server's own writers: every field, without declaration (they go into lists).
QString writeNote(const TNote& n)
{
    QString files;
    for (const TContentFile& f : n.contentFiles)
        files += QStringLiteral("<contentFile>") + P("id", f.id) + QStringLiteral("<baseContent>")
            + P("fileName", f.baseContent.filename) + P("itemIndex", f.baseContent.itemIndex)
            + QStringLiteral("</baseContent></contentFile>");
    return QStringLiteral("<note>") + P("id", n.id) + P("pid", n.pid) + n.annotatedObject.ToXML()
        + C("comment", n.comment) + C("author", n.author) + P("status", n.Status) + P("hasContent", n.hasContent)
        + P("createTime", n.createTime) + P("isValid", n.isValid) + P("isPublic", n.isPublic)
        + QStringLiteral("<contentFiles>") + files + QStringLiteral("</contentFiles></note>");
}

QString writeTask(const TTask& t)
{
    return QStringLiteral("<task>") + P("id", t.id) + t.AnnotatedObject.ToXML() + C("jobDescription", t.jobDescription)
        + P("status", t.status) + P("taskCategory", t.taskCategory) + P("dueDate", t.dueDate)
        + C("createdBy", t.createdBy) + P("createTime", t.createTime) + C("assignedTo", t.assignedTo)
        + P("notification", t.notification) + P("isValid", t.isValid) + P("isPublic", t.isPublic)
        + QStringLiteral("</task>");
}

QString writeReviewStatus(const TReviewStatus& r)
{
    return QStringLiteral("<reviewStatus>") + P("id", r.id) + C("username", r.username) + P("status", r.status)
        + r.annotatedObject.ToXML() + QStringLiteral("</reviewStatus>");
}

QString writeMyReviewStatus(const TMyReviewStatus& m)
{
    return QStringLiteral("<myReviewStatus>") + P("id", m.id) + C("userName", m.userName)
        + writeReviewStatus(m.reviewStatus) + QStringLiteral("</myReviewStatus>");
}

QString writeUser(const ReviewServerUser& u, int id)
{
    const auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    return QStringLiteral("<user>") + P("id", QString::number(id)) + P("groupId", QStringLiteral("1"))
        + C("groupName", u.groupName) + P("isAdminUser", flag(u.admin)) + P("isActive", QStringLiteral("1"))
        + P("isInlineUser", QStringLiteral("0")) + QStringLiteral("<privilege>") + P("reviewNote", u.reviewNote)
        + P("createTask", u.createTask) + P("reviewStatus", u.reviewStatus) + QStringLiteral("</privilege>")
        + QStringLiteral("<displayName>") + C("firstName", u.firstName) + C("middleName", u.middleName)
        + C("lastName", u.lastName) + QStringLiteral("</displayName>") + C("domain__username", u.userName)
        + P("domainName", QString()) + P("using__agent", QStringLiteral("0")) + QStringLiteral("</user>");
}

// Each record kept with the change counter of its last change.
template <typename T> struct Stored {
    T record;
    qint64 changed = 0;
};

// A bare "&" just inside the root element of an XML text (after any declaration).
QString withBareAmpersand(const QString& text)
{
    int at = 0;
    while (true) {
        const int open = text.indexOf(QLatin1Char('<'), at);
        if (open < 0) return text + QStringLiteral(" & ");
        if (text.mid(open, 2) == QLatin1String("<?")) {
            at = text.indexOf(QLatin1String("?>"), open) + 2;
            if (at < 2) return text + QStringLiteral(" & ");
            continue;
        }
        const int close = text.indexOf(QLatin1Char('>'), open);
        if (close < 0) return text + QStringLiteral(" & ");
        return text.left(close + 1) + QStringLiteral(" & ") + text.mid(close + 1);
    }
}

} // namespace

QString ReviewServerUser::displayName() const
{
    QStringList parts;
    for (const QString& p : {firstName, middleName, lastName})
        if (!p.trimmed().isEmpty()) parts << p.trimmed();
    return parts.isEmpty() ? userName : parts.join(QLatin1Char(' '));
}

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
    reader.reviewNote = reader.createTask = reader.reviewStatus = QStringLiteral("1");
    ReviewServerUser guest;
    guest.userName = QStringLiteral("guest");
    guest.firstName = QStringLiteral("Gail");
    guest.lastName = QStringLiteral("Guest");
    guest.reviewNote = guest.createTask = guest.reviewStatus = QStringLiteral("0");
    return {reviewer, author, reader, guest};
}

QString ReviewRequest::parameter(const QString& name) const
{
    for (const auto& [n, v] : parameters)
        if (n == name) return v;
    return {};
}

QString ReviewRequest::queryValue(const QString& name) const
{
    for (const auto& [n, v] : query)
        if (n == name) return v;
    return {};
}

struct ReviewServer::Impl {
    mutable std::mutex mutex;
    QString dataFile;
    QString loadError;
    httplib::Server server;
    std::thread thread;
    std::atomic<bool> stopping{false};
    QString host = QStringLiteral("127.0.0.1");
    int port = 0;

    QList<ReviewServerUser> users = DefaultReviewUsers();
    QStringList categories{QStringLiteral("Review"), QStringLiteral("Correction"), QStringLiteral("Question"),
                           QStringLiteral("Follow-up")};
    QStringList statuses{QStringLiteral("New"), QStringLiteral("In Progress"), QStringLiteral("Closed")};
    QList<Stored<TNote>> notes;
    QList<Stored<TTask>> tasks;
    QList<Stored<TReviewStatus>> reviewStatuses;
    QList<TMyReviewStatus> myReviewStatuses;
    // Items whose last record of a kind went away, with the change counter of that moment.
    std::map<QString, std::pair<QString, qint64>> removedNoteItems, removedTaskItems;
    qint64 counter = 0;
    qint64 nextId = 1;

    QHash<QString, FaultSetting> faults;
    QList<ReviewRequest> requests;

    // --- state helpers (mutex held) ---

    QString newId() { return QString::number(nextId++); }
    qint64 tick() { return ++counter; }
    static QString now() { return FormatReviewDateTime(QDateTime::currentDateTime()); }

    const ReviewServerUser* findUser(const QString& name) const
    {
        for (const ReviewServerUser& u : users)
            if (u.userName.compare(name, Qt::CaseInsensitive) == 0) return &u;
        return nullptr;
    }

    QString userNames(bool taskUsersOnly) const
    {
        QString x = QStringLiteral("<usernames>");
        for (const ReviewServerUser& u : users) {
            if (taskUsersOnly && u.createTask == QLatin1String("0")) continue;
            x += QStringLiteral("<user>") + C("username", u.userName) + C("displayname", u.displayName())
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

    // --- operations (mutex held); the result text, or throws a fault text ---

    QString saveNote(const QString& xmlText)
    {
        TNote n;
        n.isPublic.clear();
        n.FromXML(xmlText);
        if (n.annotatedObject.ectdNum.isEmpty() && n.comment.isEmpty())
            throw std::runtime_error("saveNoteWS: the note cannot be read");
        if (n.isPublic.isEmpty()) n.isPublic = QStringLiteral("1");
        if (n.id.trimmed().isEmpty()) {
            n.id = newId();
            if (n.createTime.trimmed().isEmpty()) n.createTime = now();
            n.isValid = QStringLiteral("1");
            n.hasContent = QStringLiteral("0");
            notes.append({n, tick()});
            return n.id;
        }
        for (Stored<TNote>& s : notes)
            if (s.record.id == n.id) {
                const TAnnotatedObject oldKey = s.record.annotatedObject;
                TNote& r = s.record;
                r.comment = n.comment;
                r.Status = n.Status;
                r.isPublic = n.isPublic;
                r.annotatedObject = n.annotatedObject;
                s.changed = tick();
                if (itemIdentity(oldKey) != itemIdentity(r.annotatedObject)) noteItemLeft(oldKey);
                return r.id;
            }
        throw std::runtime_error(QStringLiteral("saveNoteWS: there is no note %1").arg(n.id).toStdString());
    }

    // Keeps the key of an item without notes, so that the next indication request with a stamp
    // reports it as empty.
    void noteItemLeft(const TAnnotatedObject& key)
    {
        const QString item = itemIdentity(key);
        for (const Stored<TNote>& s : notes)
            if (itemIdentity(s.record.annotatedObject) == item) return;
        removedNoteItems[item] = {keyWithoutPage(key), counter};
    }

    void deleteNote(const QString& xmlText)
    {
        TNote n;
        n.FromXML(xmlText);
        if (n.id.trimmed().isEmpty()) return;
        QStringList gone{n.id};
        // A note goes with its replies.
        for (int i = 0; i < gone.size(); ++i)
            for (const Stored<TNote>& s : notes)
                if (s.record.pid == gone[i] && !gone.contains(s.record.id)) gone << s.record.id;
        QList<TAnnotatedObject> keys;
        for (auto it = notes.begin(); it != notes.end();) {
            if (gone.contains(it->record.id)) {
                keys << it->record.annotatedObject;
                it = notes.erase(it);
            } else {
                ++it;
            }
        }
        if (keys.isEmpty()) return;
        tick();
        for (const TAnnotatedObject& k : keys) noteItemLeft(k);
    }

    void saveTask(const QString& xmlText)
    {
        TTask t;
        t.FromXML(xmlText);
        if (t.id.trimmed().isEmpty()) {
            t.id = newId();
            if (t.createTime.trimmed().isEmpty()) t.createTime = now();
            t.isValid = QStringLiteral("1");
            tasks.append({t, tick()});
            return;
        }
        for (Stored<TTask>& s : tasks)
            if (s.record.id == t.id) {
                if (t.isValid.isEmpty()) t.isValid = s.record.isValid;
                if (t.createTime.isEmpty()) t.createTime = s.record.createTime;
                s.record = t;
                s.changed = tick();
                return;
            }
        throw std::runtime_error(QStringLiteral("saveTaskWS: there is no task %1").arg(t.id).toStdString());
    }

    void deleteTask(const QString& xmlText)
    {
        TTask t;
        t.FromXML(xmlText);
        for (auto it = tasks.begin(); it != tasks.end(); ++it)
            if (it->record.id == t.id) {
                const TAnnotatedObject k = it->record.AnnotatedObject;
                tasks.erase(it);
                tick();
                const QString item = itemIdentity(k);
                for (const Stored<TTask>& s : tasks)
                    if (itemIdentity(s.record.AnnotatedObject) == item) return;
                removedTaskItems[item] = {keyWithoutPage(k), counter};
                return;
            }
    }

    void updateReviewStatus(const TReviewStatus& r)
    {
        const QString item = itemIdentity(r.annotatedObject);
        for (Stored<TReviewStatus>& s : reviewStatuses)
            if (itemIdentity(s.record.annotatedObject) == item) {
                s.record.status = r.status;
                s.record.username = r.username;
                s.changed = tick();
                return;
            }
        TReviewStatus copy = r;
        copy.id = newId();
        reviewStatuses.append({copy, tick()});
    }

    QString singleReviewStatus(const QString& keyXml) const
    {
        TAnnotatedObject k;
        k.FromXML(keyXml);
        const QString item = itemIdentity(k);
        for (const Stored<TReviewStatus>& s : reviewStatuses)
            if (itemIdentity(s.record.annotatedObject) == item) return writeReviewStatus(s.record);
        return QStringLiteral("<null/>");
    }

    int saveMyList(const QString& xmlText)
    {
        int n = 0;
        ReadRecordXML(xmlText, QStringLiteral("list"), [&](const xml::Node& c) {
            if (c.name() != QLatin1String("myReviewStatus")) return;
            TMyReviewStatus m;
            m.FromXML(ChildXML(c));
            const QString item = itemIdentity(m.reviewStatus.annotatedObject);
            bool found = false;
            for (TMyReviewStatus& e : myReviewStatuses)
                if ((!m.id.isEmpty() && e.id == m.id)
                    || (e.userName == m.userName && itemIdentity(e.reviewStatus.annotatedObject) == item)) {
                    const QString id = e.id;
                    e = m;
                    e.id = id;
                    found = true;
                    break;
                }
            if (!found) {
                m.id = newId();
                myReviewStatuses.append(m);
            }
            ++n;
        });
        if (n) tick();
        return n;
    }

    int deleteMyList(const QString& xmlText)
    {
        int n = 0;
        ReadRecordXML(xmlText, QStringLiteral("list"), [&](const xml::Node& c) {
            if (c.name() != QLatin1String("myReviewStatus")) return;
            TMyReviewStatus m;
            m.FromXML(ChildXML(c));
            const QString item = itemIdentity(m.reviewStatus.annotatedObject);
            for (auto it = myReviewStatuses.begin(); it != myReviewStatuses.end(); ++it)
                if ((!m.id.isEmpty() && it->id == m.id)
                    || (m.id.isEmpty() && it->userName == m.userName
                        && itemIdentity(it->reviewStatus.annotatedObject) == item)) {
                    myReviewStatuses.erase(it);
                    ++n;
                    break;
                }
        });
        if (n) tick();
        return n;
    }

    // Items of an application to report: all with records, or with a stamp those changed since.
    template <typename R, typename KeyOf>
    QStringList changedItems(const QList<Stored<R>>& list, KeyOf keyOf, const TAnnotatedObject& app, bool since,
                             qint64 stamp, std::map<QString, TAnnotatedObject>& keys,
                             const std::map<QString, std::pair<QString, qint64>>* removed) const
    {
        QStringList items;
        for (const Stored<R>& s : list) {
            const TAnnotatedObject& k = keyOf(s.record);
            if (!inApplication(app, k)) continue;
            const QString item = itemIdentity(k);
            if (since && s.changed <= stamp) continue;
            if (!items.contains(item)) {
                items << item;
                TAnnotatedObject bare = k;
                bare.pageNum.clear();
                keys[item] = bare;
            }
        }
        if (since && removed)
            for (const auto& [item, entry] : *removed) {
                if (entry.second <= stamp || items.contains(item)) continue;
                TAnnotatedObject k;
                k.FromXML(entry.first);
                if (!inApplication(app, k)) continue;
                items << item;
                keys[item] = k;
            }
        return items;
    }

    QString noteIndications(const QString& appXml, const QString& stampText, const QString& userName,
                            bool withStamp) const
    {
        TAnnotatedObject app;
        app.FromXML(appXml);
        bool ok = false;
        const qint64 stamp = stampText.trimmed().toLongLong(&ok);
        std::map<QString, TAnnotatedObject> keys;
        const QStringList items = changedItems(
            notes, [](const TNote& n) -> const TAnnotatedObject& { return n.annotatedObject; }, app, ok, stamp, keys,
            &removedNoteItems);
        QString x = withStamp ? QStringLiteral("<note-indication lastModifiedTime=\"%1\">").arg(counter)
                              : QStringLiteral("<note-indication>");
        for (const QString& item : items) {
            int count = 0, open = 0, mine = 0;
            QString author;
            for (const Stored<TNote>& s : notes) {
                if (itemIdentity(s.record.annotatedObject) != item) continue;
                ++count;
                const bool isOpen = !noteClosed(s.record);
                open += isOpen;
                mine += isOpen && s.record.author == userName;
                author = s.record.author;
            }
            x += QStringLiteral("<item>") + keys[item].ToXML() + P("noteCount", QString::number(count))
                + P("openNoteCount", QString::number(open)) + P("myOpenNoteCount", QString::number(mine))
                + P("author", author) + QStringLiteral("</item>");
        }
        return x + QStringLiteral("</note-indication>");
    }

    QString taskIndications(const QString& appXml, const QString& stampText, const QString& userName,
                            bool withStamp) const
    {
        TAnnotatedObject app;
        app.FromXML(appXml);
        bool ok = false;
        const qint64 stamp = stampText.trimmed().toLongLong(&ok);
        std::map<QString, TAnnotatedObject> keys;
        const QStringList items = changedItems(
            tasks, [](const TTask& t) -> const TAnnotatedObject& { return t.AnnotatedObject; }, app, ok, stamp, keys,
            &removedTaskItems);
        QString x = withStamp ? QStringLiteral("<task-indication lastModifiedTime=\"%1\">").arg(counter)
                              : QStringLiteral("<task-indication>");
        for (const QString& item : items) {
            int count = 0, open = 0, mine = 0;
            QString createdBy, assignedTo;
            for (const Stored<TTask>& s : tasks) {
                if (itemIdentity(s.record.AnnotatedObject) != item) continue;
                ++count;
                const bool isOpen = !taskClosed(s.record);
                open += isOpen;
                mine += isOpen && s.record.assignedTo == userName;
                createdBy = s.record.createdBy;
                assignedTo = s.record.assignedTo;
            }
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
        for (const TMyReviewStatus& m : myReviewStatuses) {
            if (m.userName != userName) continue;
            // An entry names a document; the status it reports is the document's status as now.
            TMyReviewStatus current = m;
            const QString item = itemIdentity(m.reviewStatus.annotatedObject);
            for (const Stored<TReviewStatus>& s : reviewStatuses)
                if (itemIdentity(s.record.annotatedObject) == item) {
                    current.reviewStatus.status = s.record.status;
                    current.reviewStatus.id = s.record.id;
                    break;
                }
            x += writeMyReviewStatus(current);
        }
        if (x.isEmpty()) return QStringLiteral("<null/>");
        x = QStringLiteral("<list>") + x + QStringLiteral("</list>");
        // This service has always sent its ampersands unescaped.
        x.replace(QLatin1String("&amp;"), QLatin1String("&"));
        return x;
    }

    // Runs one operation; `hasReturn` false for operations without result. Throws a text for a
    // SOAP fault.
    QString run(const TSoapMessage& m, bool* hasReturn, bool withStamp, bool* changed)
    {
        const QString op = m.operation;
        const auto p = [&m](const char* name) { return m.part(QLatin1String(name)); };
        *hasReturn = true;
        *changed = false;
        if (op == QLatin1String("loginWS")) {
            const QString name = unescapeLoginParam(p("strUserName"));
            const ReviewServerUser* u = findUser(name);
            if (!u || (!u->password.isEmpty() && u->password != p("strPassword"))) return QStringLiteral("<null/>");
            return writeUser(*u, int(u - users.constData()) + 1);
        }
        if (op == QLatin1String("test")) return QStringLiteral("The review server is running.");
        if (op == QLatin1String("getAnnoFlagWS"))
            return QStringLiteral("<annoFlag><noteOpen>0</noteOpen><noteClosed>1</noteClosed><valid>1</valid>"
                                  "<invalid>0</invalid></annoFlag>");
        if (op == QLatin1String("getAllUsersWS")) return userNames(false);
        if (op == QLatin1String("getAllReviewTaskUsersWS")) return userNames(true);
        if (op == QLatin1String("getNotesByQueryWS")) {
            TAnnotatedObject q;
            q.FromXML(p("strObjAnnOnXML"));
            QString x = QStringLiteral("<notes>");
            for (const Stored<TNote>& s : notes)
                if (matchesQuery(q, s.record.annotatedObject)) x += writeNote(s.record);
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
            for (const Stored<TTask>& s : tasks)
                if (matchesQuery(q, s.record.AnnotatedObject)) x += writeTask(s.record);
            return x + QStringLiteral("</tasks>");
        }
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
            updateReviewStatus(r);
            return {};
        }
        if (op == QLatin1String("updateReviewStatusListWS")) {
            *hasReturn = false;
            *changed = true;
            ReadRecordXML(p("strReviewStatusXml"), QStringLiteral("list"), [this](const xml::Node& c) {
                if (c.name() != QLatin1String("reviewStatus")) return;
                TReviewStatus r;
                r.FromXML(ChildXML(c));
                updateReviewStatus(r);
            });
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
        throw std::runtime_error(QStringLiteral("Unknown operation %1").arg(op).toStdString());
    }

    // --- the data file ---

    QByteArray serialise() const
    {
        QString x =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<reviewServer counter=\"%1\" nextId=\"%2\">\n")
                .arg(counter)
                .arg(nextId);
        x += QStringLiteral("<users>\n");
        for (const ReviewServerUser& u : users)
            x += QStringLiteral(
                     "  <user name=\"%1\" password=\"%2\" firstName=\"%3\" middleName=\"%4\" lastName=\"%5\" "
                     "groupName=\"%6\" admin=\"%7\" reviewNote=\"%8\" createTask=\"%9\" reviewStatus=\"%10\"/>\n")
                     .arg(EscapeSoapText(u.userName), EscapeSoapText(u.password), EscapeSoapText(u.firstName),
                          EscapeSoapText(u.middleName), EscapeSoapText(u.lastName), EscapeSoapText(u.groupName),
                          u.admin ? QStringLiteral("1") : QStringLiteral("0"), EscapeSoapText(u.reviewNote),
                          EscapeSoapText(u.createTask))
                     .arg(EscapeSoapText(u.reviewStatus));
        x += QStringLiteral("</users>\n") + names("taskCategories", categories) + QLatin1Char('\n')
            + names("taskStatuses", statuses) + QStringLiteral("\n<notes>\n");
        for (const Stored<TNote>& s : notes)
            x += QStringLiteral("<stored changed=\"%1\">").arg(s.changed) + writeNote(s.record)
                + QStringLiteral("</stored>\n");
        x += QStringLiteral("</notes>\n<tasks>\n");
        for (const Stored<TTask>& s : tasks)
            x += QStringLiteral("<stored changed=\"%1\">").arg(s.changed) + writeTask(s.record)
                + QStringLiteral("</stored>\n");
        x += QStringLiteral("</tasks>\n<reviewStatuses>\n");
        for (const Stored<TReviewStatus>& s : reviewStatuses)
            x += QStringLiteral("<stored changed=\"%1\">").arg(s.changed) + writeReviewStatus(s.record)
                + QStringLiteral("</stored>\n");
        x += QStringLiteral("</reviewStatuses>\n<myReviewStatuses>\n");
        for (const TMyReviewStatus& m : myReviewStatuses) x += writeMyReviewStatus(m) + QLatin1Char('\n');
        x += QStringLiteral("</myReviewStatuses>\n</reviewServer>\n");
        return x.toUtf8();
    }

    bool save() const
    {
        if (dataFile.isEmpty()) return true;
        QSaveFile f(dataFile);
        if (!f.open(QIODevice::WriteOnly)) return false;
        f.write(serialise());
        return f.commit();
    }

    bool load()
    {
        if (dataFile.isEmpty() || !QFile::exists(dataFile)) return true;
        xml::Document doc;
        xml::ParseError error;
        if (!doc.load(dataFile, &error)) {
            loadError = error.message;
            return false;
        }
        const xml::Node root = doc.documentElement();
        if (root.name() != QLatin1String("reviewServer")) {
            loadError = QStringLiteral("The data file's root is not \"reviewServer\"");
            return false;
        }
        counter = root.attribute(QStringLiteral("counter")).toLongLong();
        nextId = qMax<qint64>(1, root.attribute(QStringLiteral("nextId")).toLongLong());
        if (const xml::Node u = root.firstChildElement(QStringLiteral("users"))) {
            users.clear();
            for (const xml::Node& e : u.childElements(QStringLiteral("user"))) {
                ReviewServerUser user;
                user.userName = e.attribute(QStringLiteral("name"));
                user.password = e.attribute(QStringLiteral("password"));
                user.firstName = e.attribute(QStringLiteral("firstName"));
                user.middleName = e.attribute(QStringLiteral("middleName"));
                user.lastName = e.attribute(QStringLiteral("lastName"));
                if (e.hasAttribute(QStringLiteral("groupName")))
                    user.groupName = e.attribute(QStringLiteral("groupName"));
                user.admin = e.attribute(QStringLiteral("admin")) == QLatin1String("1");
                for (auto [attr, field] :
                     {std::pair{"reviewNote", &user.reviewNote}, std::pair{"createTask", &user.createTask},
                      std::pair{"reviewStatus", &user.reviewStatus}})
                    if (e.hasAttribute(QLatin1String(attr))) *field = e.attribute(QLatin1String(attr));
                if (!user.userName.isEmpty()) users.append(user);
            }
        }
        const auto readNames = [&root](const char* name, QStringList& list) {
            if (const xml::Node n = root.firstChildElement(QLatin1String(name))) {
                list.clear();
                for (const xml::Node& e : n.childElements(QStringLiteral("name"))) list << e.text();
            }
        };
        readNames("taskCategories", categories);
        readNames("taskStatuses", statuses);
        const auto stored = [&root](const char* name, const std::function<void(const xml::Node&, qint64)>& take) {
            if (const xml::Node n = root.firstChildElement(QLatin1String(name)))
                for (const xml::Node& s : n.childElements(QStringLiteral("stored")))
                    if (const xml::Node r = s.firstChildElement())
                        take(r, s.attribute(QStringLiteral("changed")).toLongLong());
        };
        stored("notes", [this](const xml::Node& r, qint64 changed) {
            TNote n;
            n.FromXML(ChildXML(r));
            notes.append({n, changed});
        });
        stored("tasks", [this](const xml::Node& r, qint64 changed) {
            TTask t;
            t.FromXML(ChildXML(r));
            tasks.append({t, changed});
        });
        stored("reviewStatuses", [this](const xml::Node& r, qint64 changed) {
            TReviewStatus s;
            s.FromXML(ChildXML(r));
            reviewStatuses.append({s, changed});
        });
        if (const xml::Node n = root.firstChildElement(QStringLiteral("myReviewStatuses")))
            for (const xml::Node& e : n.childElements(QStringLiteral("myReviewStatus"))) {
                TMyReviewStatus m;
                m.FromXML(ChildXML(e));
                myReviewStatuses.append(m);
            }
        return true;
    }

    // --- HTTP ---

    FaultSetting faultFor(const QString& name) const
    {
        if (faults.contains(name)) return faults.value(name);
        return faults.value(QStringLiteral("*"));
    }

    void wait(int ms) const
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!stopping && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // The result as a fault that keeps the HTTP reply whole changes it.
    static QString faulted(const FaultSetting& setting, const QString& result)
    {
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

    std::pair<int, QByteArray> soap(const QByteArray& body, ReviewRequest* logged)
    {
        TSoapMessage m;
        QString error;
        if (!ReadSoapMessage(body, &m, &error)) return {500, WriteSoapFault(QStringLiteral("soap:Client"), error)};
        if (logged) {
            logged->operation = m.operation;
            logged->namespaceUri = m.namespaceUri;
            logged->parameters = m.parts;
        }
        FaultSetting fault;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (logged) requests.append(*logged);
            fault = faultFor(m.operation);
        }
        if (fault.fault == ReviewFault::Delay) wait(fault.delayMs);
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
        std::lock_guard<std::mutex> lock(mutex);
        bool hasReturn = true, changed = false;
        try {
            const QString result = run(m, &hasReturn, fault.fault != ReviewFault::MissingLastModified, &changed);
            if (changed) save();
            return {200,
                    WriteSoapResponse(QLatin1String(kAnnotationWSNamespace), m.operation, faulted(fault, result),
                                      hasReturn)};
        } catch (const std::exception& e) {
            return {500, WriteSoapFault(QStringLiteral("soap:Server"), QString::fromUtf8(e.what()))};
        }
    }

    std::pair<int, QByteArray> servlet(ReviewRequest& logged)
    {
        const QString command = logged.queryValue(QStringLiteral("command"));
        logged.servletCommand = command;
        FaultSetting fault;
        {
            std::lock_guard<std::mutex> lock(mutex);
            requests.append(logged);
            fault = faultFor(command);
        }
        if (fault.fault == ReviewFault::Delay) wait(fault.delayMs);
        if (fault.fault == ReviewFault::Http500 || fault.fault == ReviewFault::SoapFault)
            return {500, QByteArray("Internal Server Error")};
        std::lock_guard<std::mutex> lock(mutex);
        QString result;
        if (command == QLatin1String("login")) {
            const ReviewServerUser* u = findUser(unescapeLoginParam(logged.queryValue(QStringLiteral("username"))));
            result = u ? writeUser(*u, int(u - users.constData()) + 1) : QStringLiteral("<null/>");
        } else if (command == QLatin1String("get_all_users")) {
            result = userNames(false);
        } else if (command == QLatin1String("get_all_review_task_users")) {
            result = userNames(true);
        } else {
            return {404, QByteArray("Unknown command")};
        }
        return {200, faulted(fault, result).toUtf8()};
    }

    void handle(const httplib::Request& req, httplib::Response& res)
    {
        ReviewRequest logged;
        logged.method = QString::fromStdString(req.method);
        logged.target = QString::fromStdString(req.target);
        const int q = logged.target.indexOf(QLatin1Char('?'));
        logged.path = q >= 0 ? logged.target.left(q) : logged.target;
        logged.contentType = QString::fromStdString(req.get_header_value("Content-Type"));
        logged.hasSoapAction = req.has_header("SOAPAction");
        logged.soapAction = QString::fromStdString(req.get_header_value("SOAPAction"));
        logged.body = QByteArray::fromStdString(req.body);
        if (q >= 0)
            for (const QString& piece : logged.target.mid(q + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
                const int eq = piece.indexOf(QLatin1Char('='));
                logged.query.append({decodeQueryValue(eq >= 0 ? piece.left(eq) : piece),
                                     eq >= 0 ? decodeQueryValue(piece.mid(eq + 1)) : QString()});
            }

        std::pair<int, QByteArray> reply;
        const char* type = "text/xml; charset=utf-8";
        if (logged.method == QLatin1String("POST") && logged.path == kServicePath) {
            reply = soap(logged.body, &logged);
        } else if (logged.method == QLatin1String("POST") && logged.path.endsWith(QLatin1String("/UserService"))) {
            reply = servlet(logged);
        } else {
            {
                std::lock_guard<std::mutex> lock(mutex);
                requests.append(logged);
            }
            reply = {404, QByteArray("Not found")};
        }
        if (reply.second == "Internal Server Error" || reply.first == 404) type = "text/plain";
        res.status = reply.first;
        res.set_content(reply.second.toStdString(), type);
    }
};

ReviewServer::ReviewServer(const QString& dataFile) : d(std::make_unique<Impl>())
{
    d->dataFile = dataFile;
    if (d->load() && !dataFile.isEmpty() && !QFile::exists(dataFile)) d->save();
    d->server.set_keep_alive_max_count(1);
    d->server.set_payload_max_length(64 * 1024 * 1024);
    // Routes, not the pre-routing handler: that one runs before the body is read.
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) { d->handle(req, res); };
    d->server.Post(".*", handler);
    d->server.Get(".*", handler);
    d->server.Put(".*", handler);
    d->server.Delete(".*", handler);
}

ReviewServer::~ReviewServer() { stop(); }

bool ReviewServer::loaded(QString* error) const
{
    if (error) *error = d->loadError;
    return d->loadError.isEmpty();
}

bool ReviewServer::start(const QString& host, int port)
{
    if (d->thread.joinable()) return false;
    d->host = host;
    const std::string h = host.toStdString();
    if (port == 0) {
        d->port = d->server.bind_to_any_port(h);
    } else {
        d->port = d->server.bind_to_port(h, port) ? port : -1;
    }
    if (d->port <= 0) return false;
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!d->server.is_running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return d->server.is_running();
}

void ReviewServer::stop()
{
    d->stopping = true;
    d->server.stop();
    if (d->thread.joinable()) d->thread.join();
}

int ReviewServer::port() const { return d->port; }
QString ReviewServer::baseUrl() const { return QStringLiteral("http://%1:%2").arg(d->host).arg(d->port); }
QString ReviewServer::serviceUrl() const { return baseUrl() + kServicePath; }
QString ReviewServer::servletUrl() const { return baseUrl() + kServletPath + QStringLiteral("?command="); }

QString ReviewServer::handoffCallbacks(const QString& ectdPath, const QString& currentUser) const
{
    const auto fn = [](const QString& name, const QString& url, const QString& param, const QString& value) {
        return QStringLiteral("<fn name=\"%1\" protocoltype=\"www\" callback-encoding=\"UTF-8\"><callback-fn>%2"
                              "</callback-fn><callback-parameters/><parameters><param name=\"%3\">%4</param>"
                              "</parameters></fn>")
            .arg(name, EscapeSoapText(url), param, EscapeSoapText(value));
    };
    return fn(QStringLiteral("get-tessel-webservice"), serviceUrl(), QStringLiteral("ectd-path"), ectdPath)
        + fn(QStringLiteral("get-user-servlet"), servletUrl(), QStringLiteral("current-user"), currentUser);
}

void ReviewServer::setUsers(const QList<ReviewServerUser>& users)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->users = users;
    d->save();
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
    d->save();
}

void ReviewServer::setTaskStatuses(const QStringList& names)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->statuses = names;
    d->save();
}

void ReviewServer::setFault(const QString& name, ReviewFault fault, int delayMs)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->faults.insert(name, {fault, delayMs, QString()});
}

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
    return d->myReviewStatuses;
}

qint64 ReviewServer::changeCounter() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->counter;
}

std::pair<int, QByteArray> ReviewServer::handleSoap(const QByteArray& body) { return d->soap(body, nullptr); }

} // namespace reviewserver
