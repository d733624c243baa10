#include "review/TesselInterface.h"

#include "common/FileKinds.h"
#include "common/Http.h"
#include "common/ProgramLog.h"
#include "foundation/Xml.h"
#include "review/XmlModule.h"

#include <exception>
#include <functional>
#include <stdexcept>

namespace {

bool isNone(const QString& reply)
{
    const QString t = reply.trimmed();
    return t.isEmpty() || t == QLatin1String("<null/>");
}

QString messageOf(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Reads a list reply: throws when it is not well-formed; nothing happens when its root is not
// `rootName`; otherwise `onRoot` sees the root and `onChild` every child element named
// `childName` (every child element when `childName` is empty), in order.
void readList(const QString& text, const QString& rootName, const QString& childName,
              const std::function<void(const xml::Node&)>& onChild,
              const std::function<void(const xml::Node&)>& onRoot = {})
{
    xml::Document doc;
    xml::ParseError error;
    if (!doc.loadFromBytes(text.toUtf8(), &error)) throw std::runtime_error(error.message.toStdString());
    const xml::Node root = doc.documentElement();
    if (root.isNull() || root.name() != rootName) return;
    if (onRoot) onRoot(root);
    for (const xml::Node& c : root.childElements())
        if (childName.isEmpty() || c.name() == childName) onChild(c);
}

template <typename T> QString listBody(const QList<T>& list)
{
    QString s = QStringLiteral("<list>");
    for (const T& entry : list) s += entry.ToXML();
    return s + QStringLiteral("</list>");
}

// The text of the first child element named `name`.
QString childText(const xml::Node& parent, const QString& name, bool* found = nullptr)
{
    const xml::Node c = parent.firstChildElement(name);
    if (found) *found = bool(c);
    return c ? ChildText(c) : QString();
}

} // namespace

bool TTesselInterface::SetServiceURL(const QString& StrUrl)
{
    ServiceUrl = StrUrl;
    InterAnno = GetAnnotationWSProxy(ServiceUrl);
    return InterAnno != nullptr;
}

IAnnotationWS& TTesselInterface::proxy()
{
    if (!InterAnno) throw EHttpError(QStringLiteral("The review web service has no address"));
    return *InterAnno;
}

QByteArray TTesselInterface::servletRequest(const QString& url)
{
    TReviewWaitCursor wait;
    return HttpPostToStream(url);
}

// --- users ---------------------------------------------------------------------------------

std::unique_ptr<TUser> TTesselInterface::VerfiyLogin(const QString& TesselServiceURL, const QString& userName)
{
    const QString url = TesselServiceURL + QStringLiteral("login&username=")
        + EscapeLoginParam(userName)
        // The servlet takes no password: the servers expect "null".
        + QStringLiteral("&password=null");
    const QByteArray reply = servletRequest(url);
    if (reply.trimmed().isEmpty()) return nullptr;
    xml::Document doc;
    xml::ParseError error;
    if (!doc.loadFromBytes(reply, &error))
        throw EHttpError(QStringLiteral("The user servlet's reply is not well-formed: ") + error.message);
    try {
        const QString text = doc.documentElement().toString().trimmed();
        if (isNone(text)) return nullptr;
        auto user = std::make_unique<TUser>();
        user->FromXML(text);
        return user;
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("VerifyLogin error: ") + messageOf(e));
    }
    return nullptr;
}

std::unique_ptr<TUser> TTesselInterface::VerfiyLogin(const QString& TesselServiceURL, const QString& userName,
                                                     const QString& password)
{
    try {
        const std::shared_ptr<IAnnotationWS> ws = GetAnnotationWSProxy(TesselServiceURL);
        const QString reply = ws->loginWS(EscapeLoginParam(userName), password);
        if (isNone(reply)) return nullptr;
        auto user = std::make_unique<TUser>();
        user->FromXML(reply);
        return user;
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("VerifyLogin error: ") + messageOf(e));
    }
    return nullptr;
}

std::optional<QList<TUserNameItem>> TTesselInterface::servletUserNames(const QString& url)
{
    QString address = url;
    address.replace(QLatin1String("%"), QLatin1String("%25"));
    const QByteArray reply = servletRequest(address);
    if (reply.trimmed().isEmpty()) return QList<TUserNameItem>();
    xml::Document doc;
    xml::ParseError error;
    if (!doc.loadFromBytes(reply, &error))
        throw EHttpError(QStringLiteral("The user servlet's reply is not well-formed: ") + error.message);
    try {
        return GetCommonUserNames(doc.documentElement().toString().trimmed());
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("GetAllUserNames()-error: ") + messageOf(e));
    }
    return std::nullopt;
}

std::optional<QList<TUserNameItem>> TTesselInterface::GetAllUserNames(const QString& UserServiceServlet)
{
    return servletUserNames(UserServiceServlet + QStringLiteral("get_all_users"));
}

std::optional<QList<TUserNameItem>> TTesselInterface::GetAllReviewTaskUserNames(const QString& UserServiceServlet)
{
    return servletUserNames(UserServiceServlet + QStringLiteral("get_all_review_task_users"));
}

QList<TUserNameItem> TTesselInterface::GetAllUserNames() { return GetCommonUserNames(proxy().getAllUsersWS()); }

QList<TUserNameItem> TTesselInterface::GetAllReviewTaskUserNames()
{
    return GetCommonUserNames(proxy().getAllReviewTaskUsersWS());
}

QList<TUserNameItem> TTesselInterface::GetCommonUserNames(const QString& XML)
{
    QList<TUserNameItem> items;
    try {
        readList(XML, QStringLiteral("usernames"), QString(), [&items](const xml::Node& c) {
            TUserNameItem item;
            bool found = false;
            const QString name = childText(c, QStringLiteral("username"), &found);
            if (found && !name.isEmpty()) item.userName = name;
            const QString display = childText(c, QStringLiteral("displayname"), &found);
            if (found && !display.isEmpty()) item.displayname = display;
            items.append(item);
        });
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Error message: ") + messageOf(e));
    }
    return items;
}

// --- notes and tasks -------------------------------------------------------------------------

QList<TNote> TTesselInterface::QueryNotes(const TAnnotatedObject& AnnotatedObject)
{
    QList<TNote> notes;
    const QString reply = proxy().getNotesByQueryWS(AnnotatedObject.ToXML(), ReviewUserName());
    if (reply.trimmed().isEmpty()) return notes;
    readList(reply, QStringLiteral("notes"), QStringLiteral("note"), [&notes](const xml::Node& c) {
        TNote note;
        note.FromXML(ChildXML(c));
        notes.append(note);
    });
    return notes;
}

QList<TNote> TTesselInterface::GetAllNotes(const TAnnotatedObject& AnnotatedObject)
{
    try {
        return QueryNotes(AnnotatedObject);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral(" TTesselInterface.GetAllNotes() error message: ") + messageOf(e));
    }
    return {};
}

QString TTesselInterface::SaveNote(const TNote& ANote) { return QString::number(proxy().saveNoteWS(ANote.ToXML())); }

void TTesselInterface::DeleteNote(const TNote& ANote) { proxy().deleteNoteWS(ANote.ToXML()); }

QList<TTask> TTesselInterface::GetAllTasks(const TAnnotatedObject& AnnotatedObject)
{
    QList<TTask> tasks;
    const QString reply = proxy().getTaskByQueryWS(AnnotatedObject.ToXML(), ReviewUserName());
    if (reply.trimmed().isEmpty()) return tasks;
    try {
        readList(reply, QStringLiteral("tasks"), QStringLiteral("task"), [&tasks](const xml::Node& c) {
            TTask task;
            task.FromXML(ChildXML(c));
            tasks.append(task);
        });
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("TTesselInterface.GetAllTasks() error message: ") + messageOf(e));
    }
    return tasks;
}

void TTesselInterface::SaveTask(const TTask& ATask) { proxy().saveTaskWS(ATask.ToXML()); }

void TTesselInterface::DeleteTask(const TTask& ATask) { proxy().deleteTaskWS(ATask.ToXML()); }

namespace {

QStringList readNames(const QString& reply, const QString& rootName, const QString& logText)
{
    QStringList names;
    try {
        readList(reply, rootName, QStringLiteral("name"), [&names](const xml::Node& c) { names.append(ChildText(c)); });
    } catch (const std::exception& e) {
        WriteLog(logText + messageOf(e));
    }
    return names;
}

} // namespace

QStringList TTesselInterface::GetAllTaskCategories()
{
    return readNames(proxy().getAllTaskCategoryWS(), QStringLiteral("taskCategory"), QStringLiteral("Error message: "));
}

QStringList TTesselInterface::GetAllTaskStatuses()
{
    return readNames(proxy().getAllTaskStatusesWS(), QStringLiteral("taskStatus"), QStringLiteral("Error message: "));
}

// --- review statuses ---------------------------------------------------------------------------

QStringList TTesselInterface::GetAllReviewStatus()
{
    return readNames(QStringLiteral("<reviewStatus><name>Not Reviewed</name><name>Need Attention</name>"
                                    "<name>Q.C. Pass</name></reviewStatus>"),
                     QStringLiteral("reviewStatus"), QStringLiteral("TTesselInterface.GetAllReviewStatus: "));
}

std::unique_ptr<TReviewStatus> TTesselInterface::GetReviewStatus(const TAnnotatedObject& AnnotatedObject)
{
    const QString reply = proxy().getSingleReviewStatus(AnnotatedObject.ToXML());
    if (isNone(reply)) return nullptr;
    auto status = std::make_unique<TReviewStatus>();
    status->FromXML(reply);
    return status;
}

void TTesselInterface::SaveReviewStatus(const TReviewStatus& ReviewStatus)
{
    proxy().updateReviewStatusWS(ReviewStatus.ToXML());
}

bool TTesselInterface::UpdateReviewStatusList(const QList<TReviewStatus>& ReviewStatusList)
{
    try {
        proxy().updateReviewStatusListWS(listBody(ReviewStatusList));
        return true;
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("UpdateReviewStatusList error: ") + messageOf(e));
    }
    return false;
}

void TTesselInterface::GetMyReviewStatusList(QList<TMyReviewStatus>& List, const QString& userName)
{
    QString reply = proxy().getMyReviewStatusListWS(userName);
    List.clear();
    if (isNone(reply)) return;
    // Some servers send bare ampersands; a reply that is well-formed is read as it is.
    if (!IsWellFormedXML(reply)) reply = EscapeBareAmpersands(reply);
    try {
        readList(reply, QStringLiteral("list"), QStringLiteral("myReviewStatus"), [&List](const xml::Node& c) {
            TMyReviewStatus entry;
            entry.FromXML(ChildXML(c));
            List.append(entry);
        });
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Error message: ") + messageOf(e));
    }
}

void TTesselInterface::SaveOrUpdateMyReviewStatusList(const QList<TMyReviewStatus>& MyReviewStatusList)
{
    try {
        proxy().saveOrUpdateMyReviewStatusListWS(listBody(MyReviewStatusList));
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("SaveOrUpdateMyReviewStatusList error: ") + messageOf(e));
    }
}

void TTesselInterface::RemoveMyReviewSatusList(const QList<TMyReviewStatus>& MyReviewStatusList)
{
    try {
        proxy().deleteMyReviewSatusListWS(listBody(MyReviewStatusList));
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("RemoveMyReviewSatusList error: ") + messageOf(e));
    }
}

// --- indications ------------------------------------------------------------------------------

QString TTesselInterface::GetAppAnnoXMLString(const QString& eCTDRegion, const QString& eCTDPath,
                                              const QString& eCTDNum, const QString& eCTDSeqNum) const
{
    return QStringLiteral("<annotatedObject><objectType></objectType>")
        + CDATAElement(QStringLiteral("ectdNum"), eCTDNum) + PlainElement(QStringLiteral("ectdSeqNum"), eCTDSeqNum)
        + QStringLiteral("<sectionName></sectionName><leafId></leafId><relativePath></relativePath><pageNum></pageNum>")
        + CDATAElement(QStringLiteral("eCTDPath"), eCTDPath) + PlainElement(QStringLiteral("region"), eCTDRegion)
        + QStringLiteral("</annotatedObject>");
}

namespace {

// Reads an indication reply into `list`; the root's "lastModifiedTime", when it has a value,
// goes to `stamp`.
template <typename T>
void readIndications(const QString& reply, const QString& rootName, QString& stamp, QList<T>& list,
                     const std::function<void(T&, const QString&, const xml::Node&)>& field)
{
    readList(
        reply, rootName, QStringLiteral("item"),
        [&](const xml::Node& item) {
            T entry;
            for (const xml::Node& c : item.childElements()) {
                const QString n = c.name();
                if (n == QLatin1String("annotatedObject"))
                    entry.AnnotatedObject.FromXML(ChildXML(c));
                else
                    field(entry, n, c);
            }
            list.append(entry);
        },
        [&stamp](const xml::Node& root) {
            const QString value = root.attribute(QStringLiteral("lastModifiedTime"));
            if (!value.isEmpty()) stamp = value;
        });
}

} // namespace

QList<TNoteIndication> TTesselInterface::GetNoteIndications(const QString& eCTDRegion, const QString& eCTDPath,
                                                            const QString& eCTDNum, const QString& eCTDSeqNum,
                                                            bool withTimeStamp)
{
    QList<TNoteIndication> list;
    const QString key = GetAppAnnoXMLString(eCTDRegion, eCTDPath, eCTDNum, eCTDSeqNum);
    QString reply;
    try {
        reply = proxy().getNoteIndicationWS(key, withTimeStamp ? NoteTimeStamp : QString(), ReviewUserName());
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("InterAnno.getNoteIndicationWS exception in GetNoteIndications():") + messageOf(e));
        return list;
    }
    if (isNone(reply)) return list;
    try {
        readIndications<TNoteIndication>(reply, QStringLiteral("note-indication"), NoteTimeStamp, list,
                                         [](TNoteIndication& e, const QString& n, const xml::Node& c) {
                                             if (n == QLatin1String("noteCount"))
                                                 e.count = ChildText(c);
                                             else if (n == QLatin1String("openNoteCount"))
                                                 e.openNoteCount = ChildText(c);
                                             else if (n == QLatin1String("myOpenNoteCount"))
                                                 e.myOpenNoteCount = ChildText(c);
                                             else if (n == QLatin1String("author"))
                                                 e.author = ChildText(c);
                                         });
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("TTesselInterface.GetNoteIndications() error message: ") + messageOf(e));
    }
    return list;
}

QList<TTaskIndication> TTesselInterface::GetTaskIndications(const QString& eCTDRegion, const QString& eCTDPath,
                                                            const QString& eCTDNum, const QString& eCTDSeqNum,
                                                            bool withTimeStamp)
{
    QList<TTaskIndication> list;
    const QString key = GetAppAnnoXMLString(eCTDRegion, eCTDPath, eCTDNum, eCTDSeqNum);
    const QString reply = proxy().getTaskIndicationWS(key, withTimeStamp ? TaskTimeStamp : QString(), ReviewUserName());
    if (isNone(reply)) return list;
    try {
        readIndications<TTaskIndication>(reply, QStringLiteral("task-indication"), TaskTimeStamp, list,
                                         [](TTaskIndication& e, const QString& n, const xml::Node& c) {
                                             if (n == QLatin1String("taskCount"))
                                                 e.count = ChildText(c);
                                             else if (n == QLatin1String("openTaskCount"))
                                                 e.openTaskCount = ChildText(c);
                                             else if (n == QLatin1String("myOpenTaskCount"))
                                                 e.myOpenTaskCount = ChildText(c);
                                             else if (n == QLatin1String("createdBy"))
                                                 e.createdBy = ChildText(c);
                                             else if (n == QLatin1String("assignedTo"))
                                                 e.assignedTo = ChildText(c);
                                         });
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("TTesselInterface.GetTaskIndications() error message: ") + messageOf(e));
    }
    return list;
}

QList<TReviewStatusIndication>
TTesselInterface::GetReviewStatusIndications(const QString& eCTDRegion, const QString& eCTDPath, const QString& eCTDNum,
                                             const QString& eCTDSeqNum, bool withTimeStamp)
{
    QList<TReviewStatusIndication> list;
    const QString key = GetAppAnnoXMLString(eCTDRegion, eCTDPath, eCTDNum, eCTDSeqNum);
    const QString reply = proxy().getReviewStatusIndicationWS(key, withTimeStamp ? ReviewStatusTimeStamp : QString());
    if (isNone(reply)) return list;
    try {
        readIndications<TReviewStatusIndication>(reply, QStringLiteral("status-indication"), ReviewStatusTimeStamp,
                                                 list,
                                                 [](TReviewStatusIndication& e, const QString& n, const xml::Node& c) {
                                                     if (n == QLatin1String("status"))
                                                         e.status = ChildText(c);
                                                     else if (n == QLatin1String("userName"))
                                                         e.userName = ChildText(c);
                                                 });
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("TTesselInterface.GetReviewStatusIndications() error message: ") + messageOf(e));
    }
    return list;
}

QString TTesselInterface::GetAnnoFlagConst() { return proxy().getAnnoFlagWS(); }

QString TTesselInterface::DoTest() { return proxy().test(); }
