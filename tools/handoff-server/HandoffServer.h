#pragma once
// A hand-off (submission) server: what starts the viewer in server hand-off mode. The
// handoff-server program runs it on an application folder; tests run it in-process on
// 127.0.0.1 with a free port.
//
// It serves, for one package at a time, the hand-off message and its callbacks:
//   POST <base>/dfs/handoff?ticket=1                      the hand-off message (messageUrl())
//   POST <base>/dfs/get-toc;jsessionid=S?ectdNum=N         the table-of-contents package (zip)
//   POST <base>/dfs/get-stf;jsessionid=S?ectdNum=N&STFOnly=true   the study-tagging-file package
//   POST <base>/dfs/get-document;jsessionid=S?path=P||&ectdNum=N&relativepath=R   one document
//   GET  <base>/dfs/keep-alive;jsessionid=S               "OK"
//   POST <base>/dfs/getfulltextsearch;jsessionid=S?ectdNum=N&searchstring=T   the files found
// HEAD is answered for all of them (200 when the target exists). Packages are zipped on the fly
// from the application folders the server knows: those written with ectdgen below its site
// folder ("<site>/<application number>/<sequence>/...") and those it is given to serve. The
// table-of-contents package holds the XML, DTD and checksum files that are no study tagging
// files; the study package holds the study tagging files (those ectdgen wrote as such, and in a
// folder given to serve every XML file whose root element is "ectd:study"). Documents are looked
// up in the application folder the decoded "path=" value names, by the decoded relative path
// ("+" a blank, "\" a folder separator); a path that leaves that folder is answered 404.
//
// The last requests are logged (method, raw target as on the request line, headers) for tests
// to assert on. Each callback can be told to answer with an empty body, HTTP 500, after a delay,
// with a body that never ends or with one announced as 1 GiB (the last two stream until the
// client stops reading; bytesSent() counts what went out). Slow or large requests are cut off
// (BoundedHttpServer).

#include "review-server/HttpLimits.h"

#include <EctdGenerator.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

namespace handoffserver {

struct HandoffRequest {
    QString method;
    // The request target exactly as on the request line: path and query.
    QString target;
    QList<std::pair<QString, QString>> headers;

    // The first value of a header (name ignoring case); "" when absent.
    QString header(const QString& name) const;
    // "get-toc", "get-stf", "get-document", "keep-alive", "handoff" or the last path segment.
    QString callback() const;
};

// Endless: a body that never ends (chunked, no length). Large: a body announced as 1 GiB.
enum class HandoffReply { Normal, EmptyBody, Http500, Delay, Endless, Large, NotAZip };

enum class HandoffLayout {
    Plain, // the package's files at the zip's root
    NestedToc, // the zip holds "<application number>.toc", a zip of the plain package
    NeeS, // a NeeS application ("0000/ctd-toc.pdf", one "<module>-toc.pdf" per module)
    Hostile // the plain package plus the entries "../x" and "/abs"
};

struct HandoffPackage {
    QString applicationNumber = QStringLiteral("123456");
    // Empty: the whole application; "0003": that sequence alone.
    QString sequence;
    // The versions the message announces. For a folder given to serveApplication they are worked
    // out from that folder's sequences instead (see servedFolder).
    QString tocVersion = QStringLiteral("1");
    QString stfVersion = QStringLiteral("1");
    // The folder serveApplication serves (empty for the applications of the site): the message
    // announces a version made from its sequence folders and their index files' sizes and times,
    // so that a viewer keeps its cached copy only while the served sequences stay as they were.
    QString servedFolder;
    HandoffLayout layout = HandoffLayout::Plain;
    // "asType"; empty: "APPLICATION", "SUBMISSION" or "NEESAPPLICATION" as the above say.
    QString tocType;

    QString TocType() const;
    // The "application-number" parameter: "123456" or "123456;0003".
    QString ApplicationNumberParam() const;
    // The package folder relative to the site: "/123456" or "/123456/0003".
    QString SitePath() const;
};

// The version of the sequences of an application folder (or of the one sequence `sequence`): the
// same while the sequence folders and the sizes and times of their index files stay the same,
// another one when a sequence is added, removed or written again, or for another folder.
QString ServedSequencesVersion(const QString& folder, const QString& sequence = QString());

struct HandoffMessageOptions {
    QString sessionId = QStringLiteral("A1B2C3D4E5");
    // "protocoltype" of every callback; empty: the attribute is left out.
    QString protocolType = QStringLiteral("www");
    bool stfCallback = true;
    bool documentCallback = true;
    bool keepAliveCallback = true;
    // A "getfulltextsearch" callback (one parameter, "searchstring").
    bool fullTextCallback = false;
    QString keepAliveTimeout = QStringLiteral("300");
    // Further "fn" elements (review callbacks and the like), inserted as written.
    QString extraCallbacks;
};

struct HandoffServerOptions {
    QString host = QStringLiteral("127.0.0.1");
    int port = 0; // 0: a free port
    reviewserver::HttpLimits limits;
};

inline constexpr int kLoggedHandoffRequests = 1000;

class HandoffServer {
public:
    HandoffServer();
    explicit HandoffServer(const HandoffServerOptions& options);
    ~HandoffServer();
    HandoffServer(const HandoffServer&) = delete;
    HandoffServer& operator=(const HandoffServer&) = delete;

    bool isListening() const;
    int port() const;
    QString baseUrl() const; // "http://<host>:<port>"
    QString siteFolder() const;

    // Writes an application with ectdgen to "<site>/<its application number>".
    ectdgen::WriteResult addApplication(const ectdgen::ApplicationDescription& app);
    // Serves an application folder as it is, under `applicationNumber` (the folder's name when
    // empty), and makes it the package. False, with `error`, when the folder holds no sequence
    // folder with an "index.xml" and no "ctd-toc.pdf".
    bool serveApplication(const QString& folder, const QString& applicationNumber = QString(),
                          QString* error = nullptr);

    void setPackage(const HandoffPackage& package);
    HandoffPackage package() const;
    // Options of the message served at messageUrl() (and the default of handoffMessage()).
    void setMessageOptions(const HandoffMessageOptions& options);

    // The address of a callback as the message gives it ("get-toc", "get-stf", "get-document",
    // "keep-alive").
    QString callbackUrl(const QString& callback) const;
    QString messageUrl() const;
    QByteArray handoffMessage() const;
    QByteArray handoffMessage(const HandoffMessageOptions& options) const;

    // The zips the package callbacks send for the current package, and their entry names.
    QByteArray tocPackage() const;
    QByteArray stfPackage() const;
    static QStringList zipEntryNames(const QByteArray& zip);

    // The files the full-text callback names in its reply (relative paths as the server writes
    // them, "/" separated), whatever is searched for.
    void setFullTextAnswer(const QStringList& files);

    // How a callback answers from now on ("handoff" for the message).
    void setReply(const QString& callback, HandoffReply reply, int delayMs = 0);

    // The last kLoggedHandoffRequests requests.
    // Body bytes the Endless and Large replies have sent.
    qint64 bytesSent() const;

    QList<HandoffRequest> requests() const;
    QList<HandoffRequest> requestsTo(const QString& callback) const;
    void clearRequests();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace handoffserver
