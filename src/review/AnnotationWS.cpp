/*
 * Sends review operations as SOAP requests over HTTP and returns the text of each reply. The
 * operation methods name their parameters and go through Call, which writes the envelope, has post
 * transfer it, and checks the answer before handing back its "return" part. Failures leave as
 * exceptions, so a normal return means the server answered that very operation. The time-outs are
 * shared by all threads under a mutex, while the stop flag is held per thread and is picked up by
 * post when a transfer starts.
 */
#include "review/AnnotationWS.h"

#include "common/Folders.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace {

// Guards g_timeouts, so that a reader gets both values from the same SetReviewTimeouts call.
std::mutex g_timeoutMutex;
TReviewTimeouts g_timeouts;
// Null means that calls of this thread cannot be stopped early. The flag is only pointed to, so it
// must outlive the TReviewCallStop that set it.
thread_local const std::atomic<bool>* t_reviewCallStop = nullptr;

// libcurl calls this repeatedly during a transfer; a result other than 0 aborts it, and post then
// throws EHttpError.
int stopReviewTransfer(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

// A reply larger than this is refused.
constexpr qsizetype kMaxReply = qsizetype(64) * 1024 * 1024;

struct Reply {
    QByteArray body;
    QString statusLine;
    bool tooLarge = false;
};

// libcurl hands over the body in chunks and takes any result other than the chunk's size as a
// failure.
size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    auto* reply = static_cast<Reply*>(user);
    const size_t n = size * count;
    // The size is tested before appending, so the body never grows past the limit: a reply of
    // exactly 67108864 bytes passes, one byte more ends the transfer. The flag lets post tell this
    // from other write errors.
    if (reply->body.size() + qsizetype(n) > kMaxReply) {
        reply->tooLarge = true;
        return 0;
    }
    reply->body.append(data, qsizetype(n));
    return n;
}

size_t readHeader(char* data, size_t size, size_t count, void* user)
{
    const size_t n = size * count;
    const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
    // Header lines arrive one at a time. When a reply has several status lines, such as an interim
    // 100 before the final 200, the last one stays.
    if (line.startsWith("HTTP/")) static_cast<Reply*>(user)->statusLine = QString::fromLatin1(line);
    return n;
}

// Frees the handle and the header list on every way out of post, exceptions included. libcurl does
// not copy the list, so it has to live until the transfer is over.
struct CurlHandle {
    CURL* c = nullptr;
    curl_slist* headers = nullptr;
    ~CurlHandle()
    {
        if (headers) curl_slist_free_all(headers);
        if (c) curl_easy_cleanup(c);
    }
};

// POSTs one SOAP request; the reply's status and body.
long post(const QString& address, const QByteArray& body, Reply& reply)
{
    static std::once_flag once;
    // The global set-up must run once before any handle is made; threads that arrive during it
    // wait for it to finish.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    const THttpTimeouts http = GetHttpTimeouts();
    const TReviewTimeouts own = GetReviewTimeouts();
    // A review time-out of 0 or less gives way to the general one, and the result is raised to at
    // least 1, because libcurl reads 0 as its own default here and as no limit for the total. With
    // 0 for review and 5000 in general, 5000 applies.
    const long connectMs = std::max(1, own.ConnectMs > 0 ? own.ConnectMs : http.ConnectMs);
    const long totalMs = std::max(1, own.TotalMs > 0 ? own.TotalMs : http.OtherTotalMs);

    CurlHandle h;
    h.c = curl_easy_init();
    if (!h.c) throw EHttpError(QStringLiteral("Cannot create an HTTP client"));
    const QByteArray url = address.toUtf8();
    const QByteArray userAgent = QStringLiteral("TalveraCorvane/%1").arg(GetAppVersion()).toUtf8();
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h.c, CURLOPT_URL, url.constData());
    curl_easy_setopt(h.c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for time-outs, which is needed when transfers run in
    // several threads.
    curl_easy_setopt(h.c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h.c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h.c, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    curl_easy_setopt(h.c, CURLOPT_TIMEOUT_MS, totalMs);
    curl_easy_setopt(h.c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h.c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Requests to the local machine, where the default address points, bypass any configured
    // proxy.
    curl_easy_setopt(h.c, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    // A redirect is not followed; its 3xx status goes back to Call, which treats it as an error.
    curl_easy_setopt(h.c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h.c, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h.c, CURLOPT_USERAGENT, userAgent.constData());
    curl_easy_setopt(h.c, CURLOPT_POST, 1L);
    // libcurl keeps only the pointer, so body must stay unchanged until the transfer ends. The
    // explicit size below spares it from looking for a terminating zero.
    curl_easy_setopt(h.c, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(h.c, CURLOPT_POSTFIELDSIZE, long(body.size()));
    curl_easy_setopt(h.c, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(h.c, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(h.c, CURLOPT_HEADERFUNCTION, &readHeader);
    curl_easy_setopt(h.c, CURLOPT_HEADERDATA, &reply);
    // The progress callback runs only when NOPROGRESS is switched off, so all three options belong
    // together.
    if (t_reviewCallStop) {
        curl_easy_setopt(h.c, CURLOPT_XFERINFOFUNCTION, &stopReviewTransfer);
        curl_easy_setopt(h.c, CURLOPT_XFERINFODATA, t_reviewCallStop);
        curl_easy_setopt(h.c, CURLOPT_NOPROGRESS, 0L);
    }
    h.headers = curl_slist_append(h.headers, "Content-Type: text/xml; charset=utf-8");
    h.headers = curl_slist_append(h.headers, "SOAPAction: \"\"");
    h.headers = curl_slist_append(h.headers, "Accept: text/xml");
    // A name without a value removes the header that libcurl would add to larger posts, and with
    // it the wait for a "100 Continue" answer.
    h.headers = curl_slist_append(h.headers, "Expect:");
    curl_easy_setopt(h.c, CURLOPT_HTTPHEADER, h.headers);

    const CURLcode code = curl_easy_perform(h.c);
    if (code != CURLE_OK) {
        // This must come first, since libcurl itself would report the refused chunk merely as a
        // write error.
        if (reply.tooLarge) throw EHttpError(QStringLiteral("The reply is larger than %1 bytes").arg(kMaxReply));
        throw EHttpError(errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl_easy_strerror(code)));
    }
    // An HTTP error status such as 404 or 500 still counts as a completed transfer here; Call
    // judges it.
    long status = 0;
    curl_easy_getinfo(h.c, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

} // namespace

QString DefaultAnnotationWSAddress() { return QStringLiteral("http://127.0.0.1:8888/Tessel/AnnotationWS"); }

// The base class gets the combined message, for example "SOAP fault Server: No such user" for the
// code "Server" and the text "No such user"; both parts are also kept singly for callers that need
// to tell faults apart.
ESoapFault::ESoapFault(const QString& faultCode, const QString& faultString, int statusCode)
    : EHttpError(QStringLiteral("SOAP fault %1: %2").arg(faultCode, faultString), statusCode), m_faultCode(faultCode),
      m_faultString(faultString)
{ }

void SetReviewTimeouts(const TReviewTimeouts& timeouts)
{
    std::lock_guard<std::mutex> lock(g_timeoutMutex);
    g_timeouts = timeouts;
}

TReviewTimeouts GetReviewTimeouts()
{
    // The caller gets a copy, so a change made later affects the next request and not one under
    // way.
    std::lock_guard<std::mutex> lock(g_timeoutMutex);
    return g_timeouts;
}

IAnnotationWS::IAnnotationWS(const QString& address) : m_address(address) { }

QString IAnnotationWS::Call(const QString& operation, const TSoapParameters& parameters)
{
    // Lives to the end of the call, so the cursor is restored on exceptions too.
    TReviewWaitCursor wait;
    Reply reply;
    const long status =
        post(m_address, WriteSoapRequest(QLatin1String(kAnnotationWSNamespace), operation, parameters), reply);
    TSoapMessage message;
    QString error;
    // The body is parsed before the status is judged, but a parse failure is reported only after
    // it: a 404 with an HTML page raises the HTTP error, a 200 with the same page the "no SOAP
    // message" error.
    const bool read = ReadSoapMessage(reply.body, &message, &error);
    // SOAP 1.1 sends faults with status 500; their text says more than the status line.
    if (read && message.isFault) throw ESoapFault(message.faultCode, message.faultString, int(status));
    if (status < 200 || status > 299) {
        throw EHttpError(reply.statusLine.isEmpty() ? QStringLiteral("HTTP error %1").arg(status) : reply.statusLine,
                         int(status));
    }
    if (!read) throw EHttpError(QStringLiteral("%1: the reply is no SOAP message (%2)").arg(operation, error));
    // For "test" the reply must be named "testResponse"; any other name is refused.
    if (message.operation != operation + QLatin1String("Response"))
        throw EHttpError(QStringLiteral("%1: the reply answers \"%2\"").arg(operation, message.operation));
    return message.part(QStringLiteral("return"));
}

// Surrounding white space is allowed, so " 12 " gives 12. Empty text, other characters or a value
// outside the range of int throw, with at most 40 characters of the text quoted.
int IAnnotationWS::intResult(const QString& operation, const QString& text) const
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok) throw EHttpError(QStringLiteral("%1: the reply \"%2\" is no number").arg(operation, text.left(40)));
    return value;
}

QString IAnnotationWS::loginWS(const QString& strUserName, const QString& strPassword)
{
    return Call(QStringLiteral("loginWS"),
                {{QStringLiteral("strUserName"), strUserName}, {QStringLiteral("strPassword"), strPassword}});
}

QString IAnnotationWS::test() { return Call(QStringLiteral("test"), {}); }

QString IAnnotationWS::getAnnoFlagWS() { return Call(QStringLiteral("getAnnoFlagWS"), {}); }

QString IAnnotationWS::getAllUsersWS() { return Call(QStringLiteral("getAllUsersWS"), {}); }

QString IAnnotationWS::getAllReviewTaskUsersWS() { return Call(QStringLiteral("getAllReviewTaskUsersWS"), {}); }

QString IAnnotationWS::getNotesByQueryWS(const QString& strObjAnnOnXML, const QString& userName)
{
    return Call(QStringLiteral("getNotesByQueryWS"),
                {{QStringLiteral("strObjAnnOnXML"), strObjAnnOnXML}, {QStringLiteral("userName"), userName}});
}

int IAnnotationWS::saveNoteWS(const QString& strNoteXML)
{
    const QString op = QStringLiteral("saveNoteWS");
    // The name is kept in a variable because it serves both as the operation and in intResult's
    // error message.
    return intResult(op, Call(op, {{QStringLiteral("strNoteXML"), strNoteXML}}));
}

void IAnnotationWS::deleteNoteWS(const QString& strNoteXML)
{
    // The reply's text is dropped, but faults and HTTP errors still reach the caller as
    // exceptions.
    Call(QStringLiteral("deleteNoteWS"), {{QStringLiteral("strNoteXML"), strNoteXML}});
}

QString IAnnotationWS::getTaskByQueryWS(const QString& strObjAnnOnXML, const QString& userName)
{
    return Call(QStringLiteral("getTaskByQueryWS"),
                {{QStringLiteral("strObjAnnOnXML"), strObjAnnOnXML}, {QStringLiteral("userName"), userName}});
}

void IAnnotationWS::saveTaskWS(const QString& strTaskXML)
{
    Call(QStringLiteral("saveTaskWS"), {{QStringLiteral("strTaskXML"), strTaskXML}});
}

void IAnnotationWS::deleteTaskWS(const QString& strTaskXML)
{
    Call(QStringLiteral("deleteTaskWS"), {{QStringLiteral("strTaskXML"), strTaskXML}});
}

QString IAnnotationWS::getAllTaskCategoryWS() { return Call(QStringLiteral("getAllTaskCategoryWS"), {}); }

QString IAnnotationWS::getAllTaskStatusesWS() { return Call(QStringLiteral("getAllTaskStatusesWS"), {}); }

// The time is passed on as the text given; nothing here parses it or checks its format.
QString IAnnotationWS::getNoteIndicationWS(const QString& strAnnoObjectXml, const QString& lastModifiedTime,
                                           const QString& userName)
{
    return Call(QStringLiteral("getNoteIndicationWS"),
                {{QStringLiteral("strAnnoObjectXml"), strAnnoObjectXml},
                 {QStringLiteral("lastModifiedTime"), lastModifiedTime},
                 {QStringLiteral("userName"), userName}});
}

QString IAnnotationWS::getTaskIndicationWS(const QString& strAnnoObjectXml, const QString& lastModifiedTime,
                                           const QString& userName)
{
    return Call(QStringLiteral("getTaskIndicationWS"),
                {{QStringLiteral("strAnnoObjectXml"), strAnnoObjectXml},
                 {QStringLiteral("lastModifiedTime"), lastModifiedTime},
                 {QStringLiteral("userName"), userName}});
}

QString IAnnotationWS::getReviewStatusIndicationWS(const QString& strAnnoObjectXml, const QString& lastModifiedTime)
{
    return Call(QStringLiteral("getReviewStatusIndicationWS"),
                {{QStringLiteral("strAnnoObjectXml"), strAnnoObjectXml},
                 {QStringLiteral("lastModifiedTime"), lastModifiedTime}});
}

QString IAnnotationWS::getSingleReviewStatus(const QString& strObjAnnOnXML)
{
    return Call(QStringLiteral("getSingleReviewStatus"), {{QStringLiteral("strObjAnnOnXML"), strObjAnnOnXML}});
}

void IAnnotationWS::updateReviewStatusWS(const QString& strReviewStatusXml)
{
    Call(QStringLiteral("updateReviewStatusWS"), {{QStringLiteral("strReviewStatusXml"), strReviewStatusXml}});
}

void IAnnotationWS::updateReviewStatusListWS(const QString& strReviewStatusXml)
{
    Call(QStringLiteral("updateReviewStatusListWS"), {{QStringLiteral("strReviewStatusXml"), strReviewStatusXml}});
}

QString IAnnotationWS::getMyReviewStatusListWS(const QString& strUserName)
{
    return Call(QStringLiteral("getMyReviewStatusListWS"), {{QStringLiteral("strUserName"), strUserName}});
}

// Unlike saveNoteWS, a reply that is no number gives 0 instead of an exception, so 0 does not show
// that the server counted none.
int IAnnotationWS::saveOrUpdateMyReviewStatusListWS(const QString& strReviewStatusList)
{
    // The count the server answers is not needed.
    return Call(QStringLiteral("saveOrUpdateMyReviewStatusListWS"),
                {{QStringLiteral("strReviewStatusList"), strReviewStatusList}})
        .trimmed()
        .toInt();
}

// The spelling "Satus" goes out on the wire and is expected back in the reply's name, so it can
// change only together with the service.
int IAnnotationWS::deleteMyReviewSatusListWS(const QString& strReviewStatusList)
{
    // The count the server answers is not needed.
    return Call(QStringLiteral("deleteMyReviewSatusListWS"),
                {{QStringLiteral("strReviewStatusList"), strReviewStatusList}})
        .trimmed()
        .toInt();
}

// Each call makes a new proxy and contacts no server; an unreachable address shows up at the first
// operation.
std::shared_ptr<IAnnotationWS> GetAnnotationWSProxy(const QString& Addr)
{
    return std::make_shared<IAnnotationWS>(Addr.isEmpty() ? DefaultAnnotationWSAddress() : Addr);
}

// The former flag is saved before the body replaces it, so these objects can be nested. A null
// flag suspends an outer one for the lifetime of this object.
TReviewCallStop::TReviewCallStop(const std::atomic<bool>* stop) : m_previous(t_reviewCallStop)
{
    t_reviewCallStop = stop;
}

// Must run on the thread that made the object, and in reverse order when nested, or a wrong flag
// is put back.
TReviewCallStop::~TReviewCallStop() { t_reviewCallStop = m_previous; }

TReviewWaitCursor::TReviewWaitCursor()
{
    QCoreApplication* app = QCoreApplication::instance();
    // Override cursors may be set only from the thread of a GUI application, so calls from workers
    // or console programs skip this. Without an application the cast gives null and app is not
    // dereferenced.
    if (qobject_cast<QGuiApplication*>(app) && QThread::currentThread() == app->thread()) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_shown = true;
    }
}

TReviewWaitCursor::~TReviewWaitCursor()
{
    // Override cursors form a stack, so only an object that pushed one may pop it; otherwise it
    // would take away another's cursor.
    if (m_shown) QGuiApplication::restoreOverrideCursor();
}
