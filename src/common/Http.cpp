/*
 * Sends single HTTP requests through libcurl and finds, decodes and encodes the relative paths
 * carried in addresses. The public request functions fill a Sink with the destination, the limit
 * and the stop flag and hand it to perform, which makes a fresh client for each request. The
 * library's callbacks write into that Sink, and perform turns what they left there into an
 * EHttpError. UrlExists turns the error into false, while the other request functions let it
 * through. Timeouts and the download limit are shared by the whole process and may be changed from
 * any thread; a request takes its values when it starts.
 */
#include "common/Http.h"

#include "common/Folders.h"
#include "common/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <atomic>

#include <curl/curl.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The base class keeps the text as UTF-8, and Message reads it back as UTF-8, so non-ASCII file
// names in a message survive.
EHttpError::EHttpError(const QString& message, int statusCode, Kind kind)
    : std::runtime_error(message.toStdString()), m_statusCode(statusCode), m_kind(kind)
{ }

QString EHttpError::Message() const { return QString::fromUtf8(what()); }

namespace {

// Guards g_timeouts, which has several fields and must be copied as a whole; the limit below is
// one number and needs only an atomic.
std::mutex g_timeoutMutex;
THttpTimeouts g_timeouts;
std::atomic<qint64> g_downloadLimit{kDefaultHttpDownloadLimit};

// Replies kept in memory larger than this are refused (a hand-off message, a search reply or a
// servlet answer is far smaller).
constexpr qsizetype kMaxMemoryReply = qsizetype(256) * 1024 * 1024;

// Requests may start on several threads at once; call_once lets one of them set up the library
// while the others wait for it to finish.
void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlCleanup {
    void operator()(CURL* c) const
    {
        if (c) curl_easy_cleanup(c);
    }
};
struct SlistCleanup {
    void operator()(curl_slist* l) const
    {
        if (l) curl_slist_free_all(l);
    }
};

enum class Method { Head, Post, Get };

// Where the reply body goes; exactly one of the two is set.
struct Sink {
    QByteArray* memory = nullptr;
    QSaveFile* file = nullptr;
    // Bytes accepted so far, for either destination. HttpPostToFile takes 0 after a successful
    // request as an empty reply.
    qint64 received = 0;
    // The most a file may receive.
    qint64 limit = kDefaultHttpDownloadLimit;
    // The library reports a refused block with the same code as a failed disk write; this flag
    // lets perform tell them apart.
    bool tooLarge = false;
    // The reason is left here for perform to throw, because an exception must not pass through the
    // C library that calls writeBody.
    QString error;
    // Set from another thread to abandon the transfer.
    const std::atomic<bool>* cancel = nullptr;
    // Belongs to the caller, like the stop flag, and must outlive the transfer.
    const std::function<void(qint64, qint64)>* progress = nullptr;
};

QString tooLargeText(qint64 limit) { return QStringLiteral("The reply is larger than %1 bytes").arg(limit); }

int checkCancel(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    const auto* sink = static_cast<const Sink*>(user);
    // A non-zero return makes the library give up with CURLE_ABORTED_BY_CALLBACK, the same code
    // performStoppable uses, so both ways of stopping end alike.
    if (sink->cancel && sink->cancel->load()) return 1;
    // The total is 0 as long as the server has not announced a length.
    if (sink->progress && *sink->progress) (*sink->progress)(qint64(now), qint64(total));
    return 0;
}

// Returning less than was offered makes the library end the transfer with an error. The limit is
// tested before the block is stored, so the destination never exceeds it: with a limit of 1000 and
// 900 bytes held, a block of 200 is refused whole. This also covers replies that announce no
// length.
size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->memory) {
        if (sink->memory->size() + qint64(n) > sink->limit) {
            sink->tooLarge = true;
            sink->error = tooLargeText(sink->limit);
            return 0;
        }
        sink->memory->append(data, qsizetype(n));
    } else if (sink->file) {
        if (sink->received + qint64(n) > sink->limit) {
            sink->tooLarge = true;
            sink->error = tooLargeText(sink->limit);
            return 0;
        }
        if (sink->file->write(data, qint64(n)) != qint64(n)) {
            sink->error = QStringLiteral("Cannot write %1: %2").arg(sink->file->fileName(), sink->file->errorString());
            return 0;
        }
    }
    sink->received += qint64(n);
    return n;
}

// Keeps the status line of the last reply ("HTTP/1.1 500 Internal Server Error").
size_t readHeader(char* data, size_t size, size_t count, void* user)
{
    const size_t n = size * count;
    const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
    // The library calls this for each header line, and an interim "100 Continue" is overwritten by
    // the final status line.
    if (line.startsWith("HTTP/")) *static_cast<QString*>(user) = QString::fromLatin1(line);
    return n;
}

struct MultiCleanup {
    void operator()(CURLM* m) const
    {
        if (m) curl_multi_cleanup(m);
    }
};

// How often a transfer that waits for its server looks at its stop flag. A transfer left to
// itself looks only as often as the library calls the progress function, which is once a second
// while nothing comes.
constexpr int kStopCheckMs = 10;

// curl_easy_perform with the stop flag looked at every few milliseconds however long the server
// takes: the transfer ends as CURLE_ABORTED_BY_CALLBACK soon after it is set.
CURLcode performStoppable(CURL* c, const std::atomic<bool>& stop)
{
    std::unique_ptr<CURLM, MultiCleanup> multi(curl_multi_init());
    // If the waiting loop cannot be set up, the plain call still does the transfer, and the flag
    // is then seen through checkCancel.
    if (!multi || curl_multi_add_handle(multi.get(), c) != CURLM_OK) return curl_easy_perform(c);
    CURLcode code = CURLE_OK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        // Nothing running means the transfer has ended, well or badly; its real result comes only
        // in the message read below.
        if (running == 0) {
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi.get(), &left))
                if (message->msg == CURLMSG_DONE && message->easy_handle == c) code = message->data.result;
            break;
        }
        // Looked at after the work of this round, so a transfer that has just finished counts as
        // finished even if the flag was set meanwhile.
        if (stop.load()) {
            code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        // Returns as soon as the connection has something to do, so the short wait delays only the
        // look at the flag, not the data.
        if (curl_multi_poll(multi.get(), nullptr, 0, kStopCheckMs, nullptr) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
    }
    // The handle has to leave the multi handle before either is cleaned up; the multi goes at the
    // end of this function, the handle later in perform.
    curl_multi_remove_handle(multi.get(), c);
    return code;
}

// Runs one request with a client of its own; throws EHttpError on any failure.
void perform(Method method, const QString& url, const QStringList& headerLines, int totalMs, Sink& sink)
{
    initCurlOnce();
    const THttpTimeouts timeouts = GetHttpTimeouts();
    std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
    if (!curl) throw EHttpError(QStringLiteral("Cannot create an HTTP client"));
    CURL* c = curl.get();

    const QByteArray urlBytes = url.toUtf8();
    const QByteArray userAgent = QStringLiteral("TalveraCorvane/%1").arg(GetAppVersion()).toUtf8();
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    QString statusLine;

    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    // An address with another scheme, such as "file:", fails here instead of being read.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps the library from using signals for its timeouts, which is needed when requests run on
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    // libcurl reads 0 as its own default, for the total time below as no limit at all; a setting
    // of 0 or less therefore becomes 1 ms.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(std::max(1, timeouts.ConnectMs)));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(std::max(1, totalMs)));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Requests to this machine go direct even when the environment names a proxy.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    // A redirect is not followed, so a 302 reaches the status test at the end and is reported as
    // an error.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(c, CURLOPT_USERAGENT, userAgent.constData());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &readHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &statusLine);
    // A reply that announces more than it may have is refused before its body comes.
    if (sink.file || sink.memory) curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(sink.limit));
    if (sink.cancel || sink.progress) {
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &checkCancel);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &sink);
        // Progress calls are off by default; without this line checkCancel would not be called.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }

    switch (method) {
    case Method::Head:
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
        break;
    case Method::Post:
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // The parameters travel in the address, so the body is empty. It must still be given: a
        // POST without one makes the library read the body from standard input.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, "");
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, 0L);
        break;
    case Method::Get:
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
        break;
    }

    // The library keeps only a pointer to this list, so it has to live until the transfer is over.
    std::unique_ptr<curl_slist, SlistCleanup> headers;
    QList<QByteArray> headerBytes;
    for (const QString& line : headerLines) {
        headerBytes.append(line.toUtf8());
        // Appending returns the head of the list, so ownership is released to the call and taken
        // back from its result.
        headers.reset(curl_slist_append(headers.release(), headerBytes.last().constData()));
    }
    if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    const CURLcode code = sink.cancel ? performStoppable(c, *sink.cancel) : curl_easy_perform(c);
    if (code != CURLE_OK) {
        // The most specific cause is tested first. Stopping comes before all others, so a transfer
        // the user ended is not shown as a failure of the server or the disk.
        if (code == CURLE_ABORTED_BY_CALLBACK)
            throw EHttpError(QStringLiteral("The transfer was stopped"), 0, EHttpError::Stopped);
        // The flag covers a body that grew too large while it came, the code a length announced in
        // advance.
        if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
            throw EHttpError(tooLargeText(sink.limit), 0, EHttpError::TooLarge);
        if (!sink.error.isEmpty()) throw EHttpError(sink.error);
        const QString detail =
            errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl_easy_strerror(code));
        throw EHttpError(detail);
    }
    // The library counts any complete reply as a success, a 404 or 500 too. The body of such a
    // reply is already in the sink by now, so the caller has to drop it when this throws.
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        const QString text = statusLine.isEmpty() ? QStringLiteral("HTTP error %1").arg(status) : statusLine;
        throw EHttpError(text, int(status));
    }
}

} // namespace

void SetHttpTimeouts(const THttpTimeouts& timeouts)
{
    std::lock_guard<std::mutex> lock(g_timeoutMutex);
    g_timeouts = timeouts;
}

THttpTimeouts GetHttpTimeouts()
{
    std::lock_guard<std::mutex> lock(g_timeoutMutex);
    return g_timeouts;
}

// A limit below 1 is raised to 1.
void SetHttpDownloadLimit(qint64 bytes) { g_downloadLimit.store(std::max<qint64>(1, bytes)); }

qint64 GetHttpDownloadLimit() { return g_downloadLimit.load(); }

// Works on the UTF-8 bytes, so one character may give several escapes. "m1\a b.pdf" becomes
// "m1%5Ca+b.pdf". The space is "+", which suits a query value but not the path part of an address.
QString EncodeRelativePath(const QString& Text)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = Text.toUtf8();
    QString out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        const bool keep = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '*'
            || b == '-' || b == '.' || b == '_' || b == '\'';
        if (keep) {
            out += QLatin1Char(char(b));
        } else if (b == ' ') {
            out += QLatin1Char('+');
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 0x0F]);
        }
    }
    return out;
}

QString DecodeURLText(const QString& Text)
{
    QString plus = Text;
    // Must happen before the percent escapes are decoded, or an escaped plus would become a space:
    // "a+b%2Bc" gives "a b+c".
    plus.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QString::fromUtf8(QByteArray::fromPercentEncoding(plus.toUtf8()));
}

// The value is taken to run to the end of the text, less one closing "}".
// "x?RelativePath=m1\a.pdf}" gives the path "m1\a.pdf" and position 15. Both outputs may be null
// and are left untouched when the key is not found.
bool FindRelativePathParam(const QString& URL, QString* Path, int* Position)
{
    static const QString key = QStringLiteral("relativepath=");
    // Most addresses are plain paths: those without "=" are passed over at once.
    if (!URL.contains(QLatin1Char('='))) return false;
    const int keyPos = URL.indexOf(key, 0, Qt::CaseInsensitive);
    if (keyPos < 0) return false;
    QString rest = URL.mid(keyPos + key.size());
    if (rest.endsWith(QLatin1Char('}'))) rest.chop(1);
    if (Path) *Path = rest;
    if (Position) *Position = keyPos + key.size();
    return true;
}

// Tries the parameter first, then takes a full web address whole, and last looks for a sequence
// folder. When it returns false, `Path` has not been written.
bool RelativePathOfLocation(const QString& URL, QString* Path)
{
    if (FindRelativePathParam(URL, Path)) return true;
    if (URL.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || URL.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        if (Path) *Path = URL;
        return true;
    }

    // The sequence numbers are tried from "0000" upwards and the first one found as a folder
    // wins: that is the lowest number among the "\NNNN\" folders of the path, taken at its
    // first occurrence. Occurrences may share their back-slashes ("\0001\0002\"). "/" reads as "\".
    const char16_t* const text = QStringView(URL).utf16();
    const qsizetype size = URL.size();
    const auto separator = [text](qsizetype i) { return text[i] == u'\\' || text[i] == u'/'; };
    int best = -1;
    qsizetype bestPos = -1;
    // The separator at `i` considered as the start of a sequence folder.
    const auto consider = [&](qsizetype i) {
        // The closing separator must exist, so a sequence number at the very end of the text does
        // not count. This test also keeps the digit loop inside the text.
        if (i + 5 >= size || !separator(i + 5)) return;
        int value = 0;
        for (qsizetype k = i + 1; k <= i + 4; ++k) {
            const char16_t c = text[k];
            if (c < u'0' || c > u'9') return;
            value = value * 10 + (c - u'0');
        }
        // Strictly smaller, so of equal numbers the first stays. "x\0003\m1\0001\a.pdf" gives
        // "0001\a.pdf", though "0003" comes earlier.
        if (best < 0 || value < best) {
            best = value;
            bestPos = i + 1;
        }
    };
    // Every leaf's location goes through here: its separators are found eight characters at a
    // time, in order.
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i slash = _mm_set1_epi16(u'/');
    const __m128i backslash = _mm_set1_epi16(u'\\');
    for (; i + 8 <= size; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        unsigned mask =
            unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(chunk, slash), _mm_cmpeq_epi16(chunk, backslash))));
        while (mask) {
            // Each character gives two mask bits, so halving the bit number gives its place: a
            // separator at index 2 sets bits 4 and 5, and 4 / 2 is 2.
            const int bit = std::countr_zero(mask);
            consider(i + bit / 2);
            mask &= ~(3u << bit); // a character sets two bits
        }
    }
#endif
    // Takes the last characters that do not fill a block of eight, or the whole text where the
    // block loop is not compiled.
    for (; i < size; ++i)
        if (separator(i)) consider(i);
    if (bestPos < 0) return false;
    if (Path) {
        // Copied from there in one pass, "/" written as "\".
        QString relative(URL.size() - bestPos, Qt::Uninitialized);
        auto* out = reinterpret_cast<char16_t*>(relative.data());
        for (qsizetype i = bestPos; i < URL.size(); ++i) out[i - bestPos] = text[i] == u'/' ? u'\\' : text[i];
        *Path = std::move(relative);
    }
    return true;
}

// When no sequence folder is found, the part after `EctdNum` and a separator is taken, or without
// a number the part after the first separator: "a/m1/b.pdf" gives "m1\b.pdf". If neither is found,
// the whole text comes back with back-slashes.
QString GetRelativePathFromURL(const QString& URL, const QString& EctdNum)
{
    QString relative;
    if (RelativePathOfLocation(URL, &relative)) return relative;
    QString path = URL;
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (EctdNum.isEmpty()) {
        const int slash = path.indexOf(QLatin1Char('\\'));
        return slash >= 0 ? path.mid(slash + 1) : path;
    }
    const QString marker = EctdNum + QLatin1Char('\\');
    const int at = path.indexOf(marker);
    return at >= 0 ? path.mid(at + marker.size()) : path;
}

// Expects the path unencoded, since a "%" in it becomes "%25". "x y?relativepath=m1\a b.pdf"
// becomes "x%20y?relativepath=m1\a+b.pdf".
QString EncodeRequestURL(const QString& URL)
{
    QString url = URL;
    QString relative;
    int position = 0;
    // Only the path that follows the key is encoded: the same text elsewhere in the address
    // (a host, a "path=" value) is left alone.
    if (FindRelativePathParam(url, &relative, &position) && !relative.isEmpty()) {
        QString encoded = EncodeRelativePath(relative);
        // The separators of the path are sent as plain back-slashes, so their escape is undone.
        encoded.replace(QLatin1String("%5C"), QLatin1String("\\"));
        // Replaces exactly the length that was found, so a closing "}" left out of `relative`
        // stays in the address.
        url.replace(position, relative.size(), encoded);
    }
    url.replace(QLatin1Char(' '), QLatin1String("%20"));
    return url;
}

// Spaces are written as "%20" before the "?" and as "+" after it. A timeout, a refused connection
// and a status outside 200 to 299 all give false, so false does not prove that the address is
// missing.
bool UrlExists(const QString& URL)
{
    QString url = URL;
    const int question = url.indexOf(QLatin1Char('?'));
    if (question >= 0) {
        QString head = url.left(question + 1);
        QString tail = url.mid(question + 1);
        head.replace(QLatin1Char(' '), QLatin1String("%20"));
        tail.replace(QLatin1Char(' '), QLatin1Char('+'));
        url = head + tail;
    } else {
        url.replace(QLatin1Char(' '), QLatin1String("%20"));
    }
    try {
        // No destination is set, as a HEAD reply has no body.
        Sink sink;
        perform(Method::Head, url, {}, GetHttpTimeouts().OtherTotalMs, sink);
        return true;
    } catch (const EHttpError&) {
        return false;
    }
}

bool HttpPostToFile(const QString& URL, const QString& FileName)
{
    return HttpPostToFile(URL, FileName, THttpTransfer());
}

bool HttpPostToFile(const QString& URL, const QString& FileName, const std::atomic<bool>* Cancel)
{
    THttpTransfer transfer;
    transfer.Stop = Cancel;
    return HttpPostToFile(URL, FileName, transfer);
}

bool HttpPostToFile(const QString& URL, const QString& FileName, const THttpTransfer& Transfer)
{
    const QString target = paths::ToDiskPath(FileName);
    // The reply goes to a temporary file that replaces the target only at commit, so a failed
    // transfer leaves an earlier file as it was.
    QSaveFile out(target);
    // Without this Qt may write straight into the target where no temporary file can be made, and
    // a broken transfer would damage it.
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        throw EHttpError(QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()));
    Sink sink;
    sink.file = &out;
    sink.limit = GetHttpDownloadLimit();
    sink.cancel = Transfer.Stop;
    // An empty function is not passed on, so with no stop flag either the progress callback is not
    // installed.
    if (Transfer.Progress) sink.progress = &Transfer.Progress;
    try {
        perform(Method::Post, EncodeRequestURL(URL), {}, GetHttpTimeouts().DownloadTotalMs, sink);
    } catch (...) {
        out.cancelWriting();
        throw;
    }
    // An empty reply is no error but means there is no document: an earlier file of that name is
    // removed, and the caller gets false.
    if (sink.received == 0) {
        out.cancelWriting();
        // exists() follows links and is false for one whose target is gone, so the link itself is
        // asked about too.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
            QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
            QFile::remove(target);
        }
        return false;
    }
    if (!out.commit()) throw EHttpError(QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()));
    return true;
}

QByteArray HttpPostToStream(const QString& URL) { return HttpPostToStream(URL, kMaxMemoryReply, nullptr); }

QByteArray HttpPostToStream(const QString& URL, qint64 MaxBytes, const std::atomic<bool>* Stop)
{
    QByteArray body;
    Sink sink;
    sink.memory = &body;
    // A caller can lower the memory limit but not raise it; 0 or less becomes 1 byte.
    sink.limit = std::clamp<qint64>(MaxBytes, 1, kMaxMemoryReply);
    sink.cancel = Stop;
    perform(Method::Post, EncodeRequestURL(URL), {}, GetHttpTimeouts().OtherTotalMs, sink);
    return body;
}

// Unlike the POST functions, this sends the address as given, so the caller has to encode it
// first.
QByteArray HttpGet(const QString& URL, const QStringList& HeaderLines, const std::atomic<bool>* Stop)
{
    QByteArray body;
    Sink sink;
    sink.memory = &body;
    sink.limit = kMaxMemoryReply;
    sink.cancel = Stop;
    perform(Method::Get, URL, HeaderLines, GetHttpTimeouts().OtherTotalMs, sink);
    return body;
}

// Gives whole header lines, the form HttpGet takes as `HeaderLines`.
QStringList SessionCookieHeaderLines(const QString& SessionID)
{
    return {QStringLiteral("Content-Type: application/x-www-form-urlencoded"),
            QStringLiteral("Cookie:JSESSIONID=") + SessionID + QLatin1Char(';')};
}
