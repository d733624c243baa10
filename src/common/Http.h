#pragma once
// Plain HTTP functions on libcurl: reachability test (HEAD), POST with an empty body into a file
// or into memory, and the GET of the hand-off keep-alive. Each call makes its own client and
// shares nothing, so they may run on the main thread and on worker threads at once.
//
// Every request: TLS when the address starts with "https" (any case), peer and host name
// verified; a connect and a total time-out (SetHttpTimeouts); no proxy for loopback addresses;
// only http and https; redirects are not followed; a reply status outside 200-299 is an error.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <stdexcept>

// A failed request (connection, TLS, time-out, HTTP status) or a file that cannot be written.
// what() is the UTF-8 message; Message() the same as QString.
class EHttpError : public std::runtime_error {
public:
    enum Kind {
        Failed, // the request or the file failed
        Stopped, // the caller's stop flag ended the transfer
        TooLarge // the reply passed the download limit
    };
    EHttpError(const QString& message, int statusCode = 0, Kind kind = Failed);
    QString Message() const;
    // The HTTP status of an error reply; 0 when the request did not get that far.
    int StatusCode() const { return m_statusCode; }
    Kind ErrorKind() const { return m_kind; }

private:
    int m_statusCode;
    Kind m_kind;
};

struct THttpTimeouts {
    int ConnectMs = 10000;
    // Total time of a download into a file (HttpPostToFile).
    int DownloadTotalMs = 120000;
    // Total time of every other request.
    int OtherTotalMs = 30000;
};

// Process-wide time-outs; values below 1 ms are taken as 1 ms.
void SetHttpTimeouts(const THttpTimeouts& timeouts);
THttpTimeouts GetHttpTimeouts();

// The largest reply body a download into a file may have (packages and documents); a larger one
// is refused, announced or not. Process-wide; 2 GiB unless set (the settings set it); values
// below 1 are taken as 1.
constexpr qint64 kDefaultHttpDownloadLimit = qint64(2048) * 1024 * 1024;
void SetHttpDownloadLimit(qint64 bytes);
qint64 GetHttpDownloadLimit();

// What the caller of a long transfer may watch and stop. Both are used from the transfer's own
// thread: `Progress` gets the bytes received so far and the announced total (0 when unknown)
// every now and then; setting *Stop ends the transfer soon.
struct THttpTransfer {
    const std::atomic<bool>* Stop = nullptr;
    std::function<void(qint64 received, qint64 total)> Progress;
};

// True when a HEAD request to `URL` is answered with a success status. Blanks are escaped
// first: up to the first "?" as "%20", after it as "+"; nothing else changes. Never throws.
bool UrlExists(const QString& URL);

// URL encoding of a path: UTF-8; ASCII letters, digits and "*", "-", ".", "_", "'" stay, a
// blank becomes "+", every other byte "%" + two upper-case hexadecimal digits.
QString EncodeRelativePath(const QString& Text);
// The reverse: "%XX" sequences decoded, "+" read as a blank, the bytes read as UTF-8.
QString DecodeURLText(const QString& Text);

// The relative document path that an address carries: everything after its first
// "relativepath=" (any case) to the end, without a final "}". False (and nothing set) when the
// address holds no such key. `Position` receives where the path starts.
bool FindRelativePathParam(const QString& URL, QString* Path, int* Position = nullptr);

// The relative document path ("0003\m1\us\cover.pdf") of a location, as far as the location
// alone names it:
// - a text holding "relativepath=" (any case): everything after the first such key, without a
//   final "}";
// - an "http://" or "https://" address without that key: unchanged;
// - a local path (either separator) that runs through a sequence folder ("\NNNN\"): the path
//   from the lowest-numbered one, taken at its first occurrence, with "\" separators.
// False for any other location (`Path` then untouched); `Path` may be null to ask only whether.
bool RelativePathOfLocation(const QString& URL, QString* Path);
// RelativePathOfLocation; for a local path through no sequence folder the part after `EctdNum`
// + "\" (the hand-off application number) when that occurs, else the path itself; with an
// empty `EctdNum`, the part after the first "\". "/" is read as "\".
QString GetRelativePathFromURL(const QString& URL, const QString& EctdNum);

// The address made ready for a request: when it holds "relativepath=" (any case), the relative
// document path after that key is percent-encoded (EncodeRelativePath) except its back-slashes,
// which travel unencoded; then every remaining blank becomes "%20".
QString EncodeRequestURL(const QString& URL);

// POST with an empty body to EncodeRequestURL(URL); the reply body goes to `FileName`, whose
// folder must exist. True when the body has at least one byte. An empty body leaves no file of
// that name (an existing one is deleted); a failed, stopped or refused request (a body past the
// download limit) leaves an existing file as it was and nothing of the partial body: the body is
// written beside the file and takes its name only when complete. Throws EHttpError.
bool HttpPostToFile(const QString& URL, const QString& FileName);
// The same; setting *Cancel from another thread ends the transfer soon with EHttpError.
bool HttpPostToFile(const QString& URL, const QString& FileName, const std::atomic<bool>* Cancel);
bool HttpPostToFile(const QString& URL, const QString& FileName, const THttpTransfer& Transfer);

// POST with an empty body to EncodeRequestURL(URL); the reply body (empty is no error).
// Throws EHttpError.
QByteArray HttpPostToStream(const QString& URL);
// The same for a reply of at most `MaxBytes` (a longer one, announced or not, is refused with
// EHttpError::TooLarge as soon as it is seen to be); setting *Stop from another thread ends the
// request soon (EHttpError::Stopped).
QByteArray HttpPostToStream(const QString& URL, qint64 MaxBytes, const std::atomic<bool>* Stop);

// GET of `URL` as given, with extra request header lines ("Name: value", sent as written); the
// reply body. Setting *Stop from another thread ends the request soon. Throws EHttpError.
QByteArray HttpGet(const QString& URL, const QStringList& HeaderLines = QStringList(),
                   const std::atomic<bool>* Stop = nullptr);

// The header lines of the hand-off session: the form content type and
// "Cookie:JSESSIONID=" + SessionID + ";".
QStringList SessionCookieHeaderLines(const QString& SessionID);
