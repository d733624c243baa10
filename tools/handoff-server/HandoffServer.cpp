/*
 * Runs an HTTP server in its own thread that hands out an application package: an XML handshake
 * message, the zip packages and documents its callback addresses lead to, and failure replies on
 * demand. Setup calls fill the state in Impl; a request enters Impl::handle, which logs it, copies
 * the state under the mutex, applies a reply set for that callback, and otherwise answers by the
 * last segment of the path. Files come either from folders served in place or from a temporary
 * site folder that addApplication writes to. The mutex is not recursive, so the helpers that lock
 * it must be called without it held. The constructor binds the port before the thread starts, and
 * the destructor raises the stop flag before it stops the server and joins the thread.
 */
#include "HandoffServer.h"

#include "BoundedHttpServer.h"
#include "common/Paths.h"
#include "foundation/Xml.h"

#include <PdfBuilder.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHostInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace handoffserver {

namespace {

// What handle() does for one callback. The defaults matter: replies.value() gives this for a
// callback that was never set, which means a normal answer.
struct ReplySetting {
    HandoffReply reply = HandoffReply::Normal;
    int delayMs = 0;
};

using ZipEntries = QList<std::pair<QString, QByteArray>>;

// 1 January 2000, 00:00 UTC.
constexpr time_t kEntryTime = 946684800;

// A zip of the given entries, names as given (hostile ones included).
QByteArray buildZip(const ZipEntries& entries)
{
    // The archive is built in memory: target is a growing buffer that libzip writes to and that is
    // read back at the end. A failure at any checked step gives an empty array, not a partial
    // archive.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target) return {};
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(target);
        return {};
    }
    // The archive takes over the reference to target and drops it on zip_close or zip_discard.
    // This second reference keeps the buffer alive so that it can be read after the close; it is
    // why each later exit frees target once more.
    zip_source_keep(target);
    for (const auto& [name, data] : entries) {
        // At least one byte is asked for, because malloc(0) may return null and an empty file is a
        // valid entry. The last argument of zip_source_buffer, 1, hands the copy to libzip, which
        // frees it with free(), so it has to come from malloc. The copy is needed because the data
        // is read only at zip_close.
        void* copy = std::malloc(size_t(std::max<qsizetype>(data.size(), 1)));
        std::memcpy(copy, data.constData(), size_t(data.size()));
        zip_source_t* source = zip_source_buffer(archive, copy, zip_uint64_t(data.size()), 1);
        const zip_int64_t added =
            source ? zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
        // The source belongs to the archive only once zip_file_add has succeeded; until then it
        // has to be freed here. With ZIP_FL_OVERWRITE a repeated name replaces the earlier entry
        // instead of failing.
        if (added < 0) {
            if (source) zip_source_free(source);
            zip_discard(archive);
            zip_source_free(target);
            return {};
        }
        // One time for every entry (libzip gives the time of the call): the same package is the
        // same bytes whenever it is asked for.
        if (zip_file_set_mtime(archive, zip_uint64_t(added), kEntryTime, 0) < 0) {
            zip_discard(archive);
            zip_source_free(target);
            return {};
        }
    }
    // The entries are written to target here. When zip_close fails the archive stays open, so it
    // still has to be discarded.
    if (zip_close(archive) < 0) {
        zip_discard(archive);
        zip_source_free(target);
        return {};
    }
    QByteArray bytes;
    zip_stat_t st;
    if (zip_source_stat(target, &st) == 0 && zip_source_open(target) == 0) {
        bytes.resize(qsizetype(st.size));
        zip_source_read(target, bytes.data(), st.size);
        zip_source_close(target);
    }
    zip_source_free(target);
    return bytes;
}

// Files of the table-of-contents package: the XML, DTD and checksum files.
bool isTocFile(const QString& name)
{
    // The suffix is compared in lower case, so "INDEX.XML" counts. Any .txt file is taken, not
    // just index-md5.txt, while PDF leaves are left out.
    const QString ext = QFileInfo(name).suffix().toLower();
    return ext == QLatin1String("xml") || ext == QLatin1String("dtd") || ext == QLatin1String("mod")
        || ext == QLatin1String("ent") || ext == QLatin1String("txt");
}

// The real path of `file` when it is a regular file whose real path lies inside the real path of
// `folder`; empty otherwise (a link that leads outside the folder, a folder, a device, a pipe).
QString realFileInside(const QString& file, const QString& folder)
{
    // canonicalFilePath() resolves links and ".." and is empty for a path that does not exist, so
    // a missing file ends in the empty result too. Both sides are resolved, otherwise a root
    // reached through a link would never match.
    const QString real = QFileInfo(file).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty() || root.isEmpty() || !paths::IsInsideFolder(real, root)) return QString();
    struct stat st { };
    if (::lstat(QFile::encodeName(real).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return QString();
    return real;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Whether an XML file is a study tagging file: its root element is "ectd:study".
bool isStudyTaggingFile(const QString& path)
{
    if (QFileInfo(path).suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) != 0) return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // Only the first 4096 bytes are looked at; a root element that starts later is not found and
    // the file counts as an ordinary one.
    const QByteArray head = f.read(4096);
    // The first element after the declaration, comments and the document type.
    qsizetype at = 0;
    while ((at = head.indexOf('<', at)) >= 0) {
        if (head.mid(at, 2) == "<?" || head.mid(at, 2) == "<!") {
            ++at;
            continue;
        }
        // The name fills the 10 bytes after "<", so the byte at at + 11 has to end it.
        // "<ectd:study xmlns" has a space there and matches; "<ectd:study-x" has a hyphen and does
        // not. A head that stops right after the name does not match either.
        return head.mid(at + 1, 10) == "ectd:study" && at + 11 < head.size()
            && !std::isalnum(static_cast<unsigned char>(head[at + 11])) && head[at + 11] != '-';
    }
    return false;
}

QByteArray pdf(const QString& title)
{
    ectdgen::PdfDocument doc;
    doc.title = title;
    return ectdgen::BuildPdf(doc);
}

// Query parameters of a raw target, values kept encoded.
QList<std::pair<QString, QString>> queryParams(const QString& target)
{
    QList<std::pair<QString, QString>> out;
    const int q = target.indexOf(QLatin1Char('?'));
    if (q < 0) return out;
    // Splitting comes before decoding, so an encoded "%26" inside a value does not cut it in two.
    // Each piece is split at its first "=": "a=b=c" gives "a" and "b=c", and a piece without "="
    // gets an empty value.
    for (const QString& piece : target.mid(q + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const int eq = piece.indexOf(QLatin1Char('='));
        out.append(eq < 0 ? std::pair{piece, QString()} : std::pair{piece.left(eq), piece.mid(eq + 1)});
    }
    return out;
}

QString decodeForm(const QString& value)
{
    QByteArray bytes = value.toUtf8();
    // Plus signs become spaces before the percent codes are decoded, so that an encoded plus
    // survives: "a+b%2Bc" gives "a b+c". The other order would turn both into spaces.
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

QString callbackOfTarget(const QString& target)
{
    // The query goes first, so that slashes and semicolons in its values play no part, then the
    // session suffix, then the folders: "/dfs/get-toc;jsessionid=5?ectdNum=1" gives "get-toc". The
    // folders before the name are not checked.
    QString path =
        target.left(target.indexOf(QLatin1Char('?')) >= 0 ? target.indexOf(QLatin1Char('?')) : target.size());
    const int semicolon = path.indexOf(QLatin1Char(';'));
    if (semicolon >= 0) path = path.left(semicolon);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

// Names are compared without regard to case and the first match wins. A missing header gives an
// empty string, just as one with an empty value does.
QString HandoffRequest::header(const QString& name) const
{
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    return QString();
}

QString HandoffRequest::callback() const { return callbackOfTarget(target); }

// A type set by hand wins. Otherwise it follows from the layout and from whether the package is
// one sequence or the whole application, which an empty sequence stands for.
QString HandoffPackage::TocType() const
{
    if (!tocType.isEmpty()) return tocType;
    if (layout == HandoffLayout::NeeS)
        return sequence.isEmpty() ? QStringLiteral("NEESAPPLICATION") : QStringLiteral("NEESSUBMISSION");
    return sequence.isEmpty() ? QStringLiteral("APPLICATION") : QStringLiteral("SUBMISSION");
}

// With application number 123456 and sequence 0001 this is "123456;0001"; for a whole application
// it is "123456" alone. serveApplication() refuses numbers with a semicolon, so the separator
// stays unambiguous there.
QString HandoffPackage::ApplicationNumberParam() const
{
    return sequence.isEmpty() ? applicationNumber : applicationNumber + QLatin1Char(';') + sequence;
}

// Gives "/123456/0001", or "/123456" without a sequence. callbackUrl() puts it into the
// get-document address and documentFile() takes it apart again.
QString HandoffPackage::SitePath() const
{
    return QLatin1Char('/') + applicationNumber + (sequence.isEmpty() ? QString() : QLatin1Char('/') + sequence);
}

// State shared by the caller's threads and the server's handler threads. The options and the port
// are settled before the server thread starts and are read without a lock.
struct HandoffServer::Impl {
    explicit Impl(const HandoffServerOptions& o) : options(o), server(o.limits) { }

    HandoffServerOptions options;
    reviewserver::BoundedHttpServer server;
    std::thread thread;
    // Stays -1 unless the constructor manages to bind; isListening() goes by that.
    int port = -1;
    // Read by delayed and streaming replies while they run, outside the mutex, so that shutting
    // down does not have to wait for them to finish.
    std::atomic<bool> stopping{false};
    // Counts only what the Endless and Large replies have written; ordinary answers do not add to
    // it.
    std::atomic<qint64> streamed{0};
    // Deleted from disk along with Impl, which happens after the destructor of HandoffServer has
    // joined the server thread.
    QTemporaryDir site;
    // Application folders served as they are, by application number; their study tagging
    // files are told by their content.
    QHash<QString, QString> servedFolders;

    // Guards the members below it and servedFolders above. It is not recursive:
    // applicationFolder() and served() lock it, so neither they nor packageFolder(),
    // packageFiles(), tocPackage() and documentFile(), which build on them, may be called with it
    // held.
    mutable std::mutex mutex;
    HandoffPackage package;
    HandoffMessageOptions messageOptions;
    QSet<QString> stfFiles; // relative to the site, "/" separators
    QHash<QString, ReplySetting> replies;
    QStringList fullTextFiles;
    QList<HandoffRequest> requests;

    QString base() const
    {
        QString host = options.host;
        // An address that listens on every interface is reached by the machine's name.
        if (host == QLatin1String("0.0.0.0")) host = QHostInfo::localHostName();
        return QStringLiteral("http://%1:%2").arg(host).arg(port);
    }

    // A folder registered by serveApplication() takes precedence over one of the same number in
    // the temporary site. For an unknown number this is just a path that need not exist.
    QString applicationFolder(const QString& number) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return servedFolders.value(number, site.path() + QLatin1Char('/') + number);
    }

    bool served(const QString& number) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return servedFolders.contains(number);
    }

    // Takes no lock and works only on its arguments, because HandoffServer::callbackUrl() calls it
    // with the mutex held. The text "{1}" stays in the address literally, as the place for the
    // value that messageBytes() names in param-order.
    QString callbackUrl(const QString& callback, const HandoffPackage& p, const HandoffMessageOptions& o) const
    {
        const QString session = QStringLiteral(";jsessionid=") + o.sessionId;
        const QString root = base() + QStringLiteral("/dfs/") + callback + session;
        if (callback == QLatin1String("get-toc") || callback == QLatin1String("get-stf"))
            return root + QStringLiteral("?ectdNum=") + p.applicationNumber;
        if (callback == QLatin1String("getfulltextsearch"))
            return root + QStringLiteral("?ectdNum=") + p.applicationNumber + QStringLiteral("&searchstring={1}");
        // The slashes of the site path are encoded, so sequence 0001 of 123456 becomes
        // "path=%2F123456%2F0001||". documentFile() cuts the two bars off again before it decodes
        // the value.
        if (callback == QLatin1String("get-document"))
            return root + QStringLiteral("?path=") + QString::fromLatin1(QUrl::toPercentEncoding(p.SitePath()))
                + QStringLiteral("||&ectdNum=") + p.applicationNumber + QStringLiteral("&relativepath={1}");
        return root;
    }

    QString packageFolder(const HandoffPackage& p) const
    {
        return applicationFolder(p.applicationNumber)
            + (p.sequence.isEmpty() ? QString() : QLatin1Char('/') + p.sequence);
    }

    // The files of a package folder that the table-of-contents or the study package carries.
    ZipEntries packageFiles(const HandoffPackage& p, bool studyFiles) const
    {
        ZipEntries entries;
        const QString folder = packageFolder(p);
        const QString appFolder = applicationFolder(p.applicationNumber);
        // Study files in the temporary site are known from addApplication(). A folder served in
        // place has no such record, so its XML files are opened and judged by their root element.
        const bool detect = served(p.applicationNumber);
        QStringList names;
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) names.append(QDir(folder).relativeFilePath(it.next()));
        // The order in which a directory is walked is not fixed; sorting keeps the entry order,
        // and with it the bytes of the zip, the same from call to call.
        names.sort();
        QSet<QString> stf;
        {
            // The set is copied so that the lock is not held while files are read from disk.
            std::lock_guard<std::mutex> lock(mutex);
            stf = stfFiles;
        }
        for (const QString& name : names) {
            const QString file = folder + QLatin1Char('/') + name;
            // stfFiles holds paths that begin with the application number, while name is relative
            // to the package folder. For sequence 0001 the name "m4/stf.xml" has to become
            // "123456/0001/m4/stf.xml" before it can be looked up.
            const QString known = p.applicationNumber + QLatin1Char('/') + QDir(appFolder).relativeFilePath(file);
            // The limit is the application folder, not the sequence folder: a link into another
            // sequence of the same application is followed, one that leads out of the application
            // is skipped.
            if (realFileInside(file, appFolder).isEmpty()) continue;
            const bool isStf = stf.contains(known) || (detect && isStudyTaggingFile(file));
            // The two packages do not overlap: a study tagging file goes into the study package
            // only, though its .xml suffix would also pass isTocFile().
            if (studyFiles ? isStf : (!isStf && isTocFile(name)))
                entries.append({name, readFile(folder + QLatin1Char('/') + name)});
        }
        return entries;
    }

    // Every file of a folder, by its relative path.
    static ZipEntries allFiles(const QString& folder)
    {
        QStringList names;
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) names.append(QDir(folder).relativeFilePath(it.next()));
        names.sort();
        ZipEntries entries;
        for (const QString& name : names) {
            // Here the limit is the given folder itself, which is tighter than in packageFiles():
            // for a single sequence, a link into a neighbouring sequence is left out.
            const QString real = realFileInside(folder + QLatin1Char('/') + name, folder);
            if (!real.isEmpty()) entries.append({name, readFile(real)});
        }
        return entries;
    }

    // Must be called without the mutex held, as the folder lookups below take it.
    QByteArray tocPackage(const HandoffPackage& p) const
    {
        switch (p.layout) {
        case HandoffLayout::Plain:
            return buildZip(packageFiles(p, false));
        case HandoffLayout::NestedToc:
            // The real package is wrapped whole as the single entry of an outer zip, so a client
            // has to unpack twice.
            return buildZip({{p.applicationNumber + QStringLiteral(".toc"), buildZip(packageFiles(p, false))}});
        case HandoffLayout::Hostile: {
            ZipEntries entries = packageFiles(p, false);
            // Two entries whose names point outside the folder a client unpacks to are added
            // behind the normal files; buildZip() writes such names unchanged.
            entries.append({QStringLiteral("../x"), "escaped"});
            entries.append({QStringLiteral("/abs"), "absolute"});
            return buildZip(entries);
        }
        case HandoffLayout::NeeS:
            // A served folder goes out with all its files, PDFs included, since here the table of
            // contents is itself a PDF. Without one, a fixed set of generated PDFs under 0000 is
            // sent, whatever the sequence in p.
            if (served(p.applicationNumber)) return buildZip(allFiles(packageFolder(p)));
            return buildZip({{QStringLiteral("0000/ctd-toc.pdf"), pdf(QStringLiteral("CTD table of contents"))},
                             {QStringLiteral("0000/m1/m1-toc.pdf"), pdf(QStringLiteral("Module 1 table of contents"))},
                             {QStringLiteral("0000/m1/cover-letter.pdf"), pdf(QStringLiteral("Cover letter"))},
                             {QStringLiteral("0000/m2/m2-toc.pdf"), pdf(QStringLiteral("Module 2 table of contents"))},
                             {QStringLiteral("0000/m2/quality-overall-summary.pdf"),
                              pdf(QStringLiteral("Quality overall summary"))}});
        }
        return {};
    }

    // The document a "get-document" target names; empty when it is missing or leaves the site.
    QString documentFile(const QString& target) const
    {
        QString sitePath;
        QString relative;
        bool hasRelative = false;
        for (const auto& [name, value] : queryParams(target)) {
            if (name == QLatin1String("path")) {
                QString v = value;
                // The bars are removed while the value is still encoded, so only literal ones at
                // the very end are taken off.
                if (v.endsWith(QLatin1String("||"))) v.chop(2);
                sitePath = decodeForm(v);
            } else if (name.compare(QLatin1String("relativepath"), Qt::CaseInsensitive) == 0) {
                relative = decodeForm(value);
                hasRelative = true;
            }
        }
        // A request that has no relativepath at all is refused; an empty path value fails further
        // down, for want of an application number.
        if (!hasRelative) return QString();
        while (sitePath.startsWith(QLatin1Char('/'))) sitePath.remove(0, 1);
        // "<application number>[/<sequence>]": looked up in that application's folder only.
        const int slash = sitePath.indexOf(QLatin1Char('/'));
        // The first segment chooses the application and the rest is a folder inside it:
        // "123456/0001" gives number 123456 and below "0001".
        const QString number = slash < 0 ? sitePath : sitePath.left(slash);
        // applicationFolder() appends an unknown number to the site path as it is, so "." would
        // name the site itself and ".." its parent.
        if (number.isEmpty() || number == QLatin1String(".") || number == QLatin1String("..")
            || number.contains(QLatin1Char('\\')))
            return QString();
        const QString appFolder = applicationFolder(number);
        if (!QFileInfo(appFolder).isDir()) return QString();
        const QString below = slash < 0 ? QString() : sitePath.mid(slash + 1);
        // With nothing below the number, the application folder itself is the base for the
        // relative path. SafeJoin gives no value for a path it does not accept, and the request
        // then ends as not found.
        const auto folder = below.isEmpty() ? std::optional<QString>(appFolder) : paths::SafeJoin(appFolder, below);
        if (!folder) return QString();
        const auto file = paths::SafeJoin(*folder, paths::ToDiskPath(relative));
        // Where the file really lies counts: a link inside the folder that leads out of it is
        // not served.
        return file ? realFileInside(*file, appFolder) : QString();
    }

    // Answers every request the server passes on, on one of its handler threads, so several calls
    // can run at once. The method is logged but not checked: GET and POST get the same answer.
    void handle(const httplib::Request& req, httplib::Response& res)
    {
        HandoffRequest logged;
        logged.method = QString::fromStdString(req.method);
        logged.target = QString::fromStdString(req.target);
        for (const auto& [name, value] : req.headers)
            logged.headers.append({QString::fromStdString(name), QString::fromStdString(value)});
        const QString callback = logged.callback();

        HandoffPackage p;
        HandoffMessageOptions options;
        ReplySetting reply;
        {
            // One lock covers the log entry and the copies, so a request sees one consistent
            // package, set of options and reply even if a setter runs meanwhile. The log keeps the
            // newest kLoggedHandoffRequests entries and drops the oldest.
            std::lock_guard<std::mutex> lock(mutex);
            requests.append(logged);
            while (requests.size() > kLoggedHandoffRequests) requests.removeFirst();
            p = package;
            options = messageOptions;
            reply = replies.value(callback);
        }

        // Delay is the one special reply that does not return: after the wait the normal answer
        // follows, made from the package copied before it. The wait is cut into 10 ms naps so that
        // it ends soon after stopping is set.
        if (reply.reply == HandoffReply::Delay) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(reply.delayMs);
            while (!stopping && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else if (reply.reply == HandoffReply::Http500) {
            res.status = 500;
            res.set_content("Internal Server Error", "text/plain");
            return;
        } else if (reply.reply == HandoffReply::EmptyBody) {
            res.status = 200;
            res.set_content("", "application/octet-stream");
            return;
        } else if (reply.reply == HandoffReply::NotAZip) {
            res.status = 200;
            res.set_content("This is no zip archive.", "application/octet-stream");
            return;
        } else if (reply.reply == HandoffReply::Endless || reply.reply == HandoffReply::Large) {
            // Zeros for as long as the client reads them.
            auto chunk = std::make_shared<std::string>(64 * 1024, '\0');
            res.status = 200;
            if (reply.reply == HandoffReply::Endless) {
                // The provider is called after handle() has returned, so it holds the chunk
                // through a shared pointer instead of a local buffer. It never reports the end of
                // the data; returning false, on shutdown or when the client is gone, is what
                // breaks off the transfer.
                res.set_chunked_content_provider("application/octet-stream",
                                                 [this, chunk](size_t, httplib::DataSink& sink) {
                                                     if (stopping || !sink.is_writable()) return false;
                                                     if (!sink.write(chunk->data(), chunk->size())) return false;
                                                     streamed += qint64(chunk->size());
                                                     return true;
                                                 });
            } else {
                // 1 GiB, which is 16384 chunks of 64 KiB. Unlike the endless reply, this one
                // announces its length to the client beforehand.
                const size_t length = size_t(1) << 30;
                res.set_content_provider(length, "application/octet-stream",
                                         [this, chunk](size_t offset, size_t wanted, httplib::DataSink& sink) {
                                             if (stopping || !sink.is_writable()) return false;
                                             (void)offset;
                                             // wanted is what is still missing, which near the end
                                             // may be less than a chunk; sending more than that
                                             // would exceed the announced length.
                                             const size_t n = std::min(wanted, chunk->size());
                                             if (!sink.write(chunk->data(), n)) return false;
                                             streamed += qint64(n);
                                             return true;
                                         });
            }
            return;
        }

        QByteArray body;
        const char* type = "application/octet-stream";
        if (callback == QLatin1String("handoff")) {
            body = messageBytes(p, options);
            type = "text/xml";
        } else if (callback == QLatin1String("get-toc")) {
            body = tocPackage(p);
        } else if (callback == QLatin1String("get-stf")) {
            body = buildZip(packageFiles(p, true));
        } else if (callback == QLatin1String("get-document")) {
            const QString file = documentFile(logged.target);
            // A missing file and one outside the application look the same to the client: both are
            // a 404.
            if (file.isEmpty()) {
                res.status = 404;
                res.set_content("Not Found", "text/plain");
                return;
            }
            body = readFile(file);
        } else if (callback == QLatin1String("getfulltextsearch")) {
            xml::Document doc;
            xml::Node root = doc.createRoot(QStringLiteral("fulltext-search-result"));
            QStringList files;
            {
                // Read now rather than with the other state, so a delayed search answers with the
                // list as it is after the wait.
                std::lock_guard<std::mutex> lock(mutex);
                files = fullTextFiles;
            }
            for (const QString& f : files) root.appendElement(QStringLiteral("file")).setText(f);
            body = doc.toBytes(false);
            type = "text/xml";
        } else if (callback == QLatin1String("keep-alive")) {
            body = "OK";
            type = "text/plain";
        } else {
            // An unknown callback has been logged all the same, and a reply set for its name would
            // have been applied before this point.
            res.status = 404;
            res.set_content("Not Found", "text/plain");
            return;
        }
        res.status = 200;
        res.set_content(body.toStdString(), type);
    }

    // Takes no lock, because handoffMessage() calls it with the mutex held; it must therefore not
    // use applicationFolder() or served(). All it needs comes in as arguments.
    QByteArray messageBytes(const HandoffPackage& p, const HandoffMessageOptions& o) const
    {
        xml::Document doc;
        xml::Node root = doc.createRoot(QStringLiteral("handshake-message"));
        xml::Node functions = root.appendElement(QStringLiteral("callbackfunctions"));
        // Adds one callback entry: params are names with fixed values, order lists the names whose
        // values the client supplies. The two callbacks with an order are the two whose address
        // contains "{1}".
        auto addFn = [&](const QString& name, const QList<std::pair<QString, QString>>& params,
                         const QStringList& order) {
            xml::Node fn = functions.appendElement(QStringLiteral("fn"));
            fn.setAttribute(QStringLiteral("name"), name);
            fn.setAttribute(QStringLiteral("callback-encoding"), QStringLiteral("UTF-8"));
            if (!o.protocolType.isEmpty()) fn.setAttribute(QStringLiteral("protocoltype"), o.protocolType);
            fn.appendElement(QStringLiteral("callback-fn")).setText(callbackUrl(name, p, o));
            xml::Node orderList = fn.appendElement(QStringLiteral("callback-parameters"));
            for (const QString& n : order) orderList.appendElement(QStringLiteral("param-order")).setText(n);
            xml::Node paramList = fn.appendElement(QStringLiteral("parameters"));
            for (const auto& [n, v] : params) {
                xml::Node param = paramList.appendElement(QStringLiteral("param"));
                param.setAttribute(QStringLiteral("name"), n);
                param.setText(v);
            }
        };
        // For a folder served in place the version is worked out anew for each message, so a
        // changed index file shows up as a new version. It is empty when nothing is served or the
        // folder is gone, and then the version set in the package is used.
        const QString served =
            p.servedFolder.isEmpty() ? QString() : ServedSequencesVersion(p.servedFolder, p.sequence);
        addFn(QStringLiteral("get-toc"),
              {{QStringLiteral("toc-version"), served.isEmpty() ? p.tocVersion : served},
               {QStringLiteral("asType"), p.TocType()},
               {QStringLiteral("application-number"), p.ApplicationNumberParam()}},
              {});
        if (o.stfCallback)
            addFn(QStringLiteral("get-stf"),
                  {{QStringLiteral("stf-version"), served.isEmpty() ? p.stfVersion : served},
                   {QStringLiteral("asType"), p.TocType()},
                   {QStringLiteral("application-number"), p.ApplicationNumberParam()}},
                  {});
        if (o.documentCallback) addFn(QStringLiteral("get-document"), {}, {QStringLiteral("relativepath")});
        if (o.keepAliveCallback)
            addFn(QStringLiteral("keep-alive"), {{QStringLiteral("timeout"), o.keepAliveTimeout}}, {});
        if (o.fullTextCallback) addFn(QStringLiteral("getfulltextsearch"), {}, {QStringLiteral("searchstring")});
        QByteArray bytes = doc.toBytes(true);
        // The extra callbacks are raw XML text, put in unparsed just before the closing tag, so
        // they may be malformed. get-toc is written in every message, so the element is never
        // empty and has a closing tag to find.
        if (!o.extraCallbacks.isEmpty()) {
            const int at = bytes.lastIndexOf("</callbackfunctions>");
            if (at >= 0) bytes.insert(at, o.extraCallbacks.toUtf8());
        }
        return bytes;
    }
};

QString ServedSequencesVersion(const QString& folder, const QString& sequence)
{
    // The resolved path goes into the hash, so one folder reached through different links has one
    // version, while equal copies in two places have two.
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty()) return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(root.toUtf8());
    QStringList sequences;
    // An empty sequence stands for the whole application: every subfolder is covered, in name
    // order so that the hash does not depend on the order on disk.
    if (!sequence.isEmpty())
        sequences << sequence;
    else
        sequences = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : std::as_const(sequences)) {
        // The index files a sequence is read from (a NeeS sequence has its table-of-contents PDF).
        for (const char* index : {"index.xml", "index-md5.txt", "ctd-toc.pdf"}) {
            const QFileInfo file(root + QLatin1Char('/') + name + QLatin1Char('/') + QLatin1String(index));
            if (!file.isFile()) continue;
            // Each index file adds a line of name, size and modification time, such as
            // "0001/index.xml 5120 90000"; the contents are not read. An absent file adds nothing,
            // so one that appears or vanishes changes the version.
            hash.addData(QStringLiteral("\n%1/%2 %3 %4")
                             .arg(name, QLatin1String(index))
                             .arg(file.size())
                             .arg(file.lastModified().toMSecsSinceEpoch())
                             .toUtf8());
        }
    }
    // Short enough for the cache's file names, long enough not to meet another version.
    return QString::fromLatin1(hash.result().toHex().left(16));
}

HandoffServer::HandoffServer() : HandoffServer(HandoffServerOptions()) { }

HandoffServer::HandoffServer(const HandoffServerOptions& options) : d(std::make_unique<Impl>(options))
{
    // The handler returns Handled for each request, so no routes are looked up. It captures this,
    // so the object must stay where it is while the server runs.
    d->server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        d->handle(req, res);
        return httplib::Server::HandlerResponse::Handled;
    });
    const std::string host = options.host.toStdString();
    // Port 0 lets the system choose a free port and returns it; a fixed port is kept only if the
    // bind succeeds. Binding here, before the thread exists, means that the port is known when the
    // constructor returns.
    if (options.port == 0)
        d->port = d->server.bind_to_any_port(host);
    else
        d->port = d->server.bind_to_port(host, options.port) ? options.port : -1;
    // After a failed bind no thread is started. The object can still be used to build messages and
    // packages, and isListening() tells the difference.
    if (d->port <= 0) return;
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    // stop() only ends a server that is already running.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!d->server.is_running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HandoffServer::~HandoffServer()
{
    // The flag comes first so that delayed and endless replies end by themselves; the join would
    // otherwise wait for them. The thread is not joinable when the bind failed.
    d->stopping = true;
    d->server.stop();
    if (d->thread.joinable()) d->thread.join();
}

bool HandoffServer::isListening() const { return d->port > 0; }
int HandoffServer::port() const { return d->port; }
QString HandoffServer::baseUrl() const { return d->base(); }
QString HandoffServer::siteFolder() const { return d->site.path(); }

// Serves an existing folder in place and makes it the current package. All checks on disk come
// before the lock, and a failed call changes nothing but the error text.
bool HandoffServer::serveApplication(const QString& folder, const QString& applicationNumber, QString* error)
{
    const QFileInfo info(folder);
    const auto fail = [error](const QString& text) {
        if (error) *error = text;
        return false;
    };
    if (!info.isDir()) return fail(QStringLiteral("There is no folder %1").arg(folder));
    const QString path = info.canonicalFilePath();
    // Either a table-of-contents PDF in 0000 or an index.xml in any direct subfolder is enough.
    bool sequences = QFileInfo::exists(path + QStringLiteral("/0000/ctd-toc.pdf"));
    for (const QFileInfo& sub : QDir(path).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        sequences = sequences || QFileInfo::exists(sub.filePath() + QStringLiteral("/index.xml"));
    if (!sequences)
        return fail(QStringLiteral("%1 holds no sequence folder with an index.xml: it is no eCTD application folder")
                        .arg(folder));
    // The default is the last part of the folder as it was passed in, not of its resolved path. It
    // is empty for a path that ends in a slash, and an empty number is refused next.
    const QString number = applicationNumber.isEmpty() ? info.fileName() : applicationNumber;
    // The number becomes a path segment and is joined to the sequence with a semicolon, so it may
    // hold none of these separators. Refusing a leading dot also rules out "." and "..".
    if (number.isEmpty() || number.contains(QLatin1Char('/')) || number.contains(QLatin1Char('\\'))
        || number.contains(QLatin1Char(';')) || number.startsWith(QLatin1Char('.')))
        return fail(QStringLiteral("\"%1\" cannot be an application number").arg(number));
    HandoffPackage p;
    p.applicationNumber = number;
    p.servedFolder = path;
    // NeeS is chosen only when 0000 has the PDF and no index.xml; with both present the default
    // layout stays.
    if (QFileInfo::exists(path + QStringLiteral("/0000/ctd-toc.pdf"))
        && !QFileInfo::exists(path + QStringLiteral("/0000/index.xml")))
        p.layout = HandoffLayout::NeeS;
    std::lock_guard<std::mutex> lock(d->mutex);
    // An application served earlier under another number stays reachable for get-document; the
    // same number is pointed at the new folder. The package is replaced whole, so a sequence set
    // before is gone.
    d->servedFolders.insert(number, path);
    d->package = p;
    return true;
}

// Writes the application into the temporary site and notes its study files. It does not change the
// current package; setPackage() has to name the application before the message offers it.
ectdgen::WriteResult HandoffServer::addApplication(const ectdgen::ApplicationDescription& app)
{
    const QString folder = d->site.path() + QLatin1Char('/') + app.applicationNumber;
    ectdgen::WriteResult result = ectdgen::WriteApplication(app, folder);
    std::lock_guard<std::mutex> lock(d->mutex);
    // The key has to have the form that packageFiles() looks up: the number, a slash and the path
    // inside the application folder.
    for (const ectdgen::WrittenLeaf& leaf : result.leaves)
        if (leaf.studyFile) d->stfFiles.insert(app.applicationNumber + QLatin1Char('/') + leaf.file);
    return result;
}

void HandoffServer::setPackage(const HandoffPackage& package)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->package = package;
}

// Returns a copy with the lock already released, which lets the callers below go on to functions
// that lock again.
HandoffPackage HandoffServer::package() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->package;
}

void HandoffServer::setMessageOptions(const HandoffMessageOptions& options)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->messageOptions = options;
}

QString HandoffServer::callbackUrl(const QString& callback) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->callbackUrl(callback, d->package, d->messageOptions);
}

QString HandoffServer::messageUrl() const { return d->base() + QStringLiteral("/dfs/handoff?ticket=1"); }

// The lock may be held throughout because messageBytes() never takes it.
QByteArray HandoffServer::handoffMessage() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->messageBytes(d->package, d->messageOptions);
}

// Uses the given options for this one message and leaves the stored ones as they are.
QByteArray HandoffServer::handoffMessage(const HandoffMessageOptions& options) const
{
    return d->messageBytes(package(), options);
}

// Goes through package() rather than holding the lock, since the package builder locks the mutex
// itself and would deadlock.
QByteArray HandoffServer::tocPackage() const { return d->tocPackage(package()); }
QByteArray HandoffServer::stfPackage() const { return buildZip(d->packageFiles(package(), true)); }

// Lists the names as stored, in archive order, odd ones such as "../x" included. Data that cannot
// be opened as a zip gives an empty list.
QStringList HandoffServer::zipEntryNames(const QByteArray& zip)
{
    QStringList names;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 means that libzip neither copies nor frees the bytes, so zip has to outlive the
    // archive; it does, as the archive is discarded before the return.
    zip_source_t* source = zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &error);
    if (!source) return names;
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        zip_source_free(source);
        return names;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* name = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS))
            names.append(QString::fromUtf8(name));
    // Nothing was changed, so the archive is dropped without writing; this releases the source
    // too.
    zip_discard(archive);
    return names;
}

void HandoffServer::setFullTextAnswer(const QStringList& files)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->fullTextFiles = files;
}

// Holds for all later requests to the callback until it is set again; HandoffReply::Normal brings
// the ordinary answer back. delayMs matters only for Delay. The key is the bare name, such as
// "get-toc".
void HandoffServer::setReply(const QString& callback, HandoffReply reply, int delayMs)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->replies[callback] = ReplySetting{reply, delayMs};
}

// Stays 0 unless an Endless or Large reply has run, and can be read while one is still streaming.
qint64 HandoffServer::bytesSent() const { return d->streamed.load(); }

// A copy of the log, oldest first, which later requests do not change.
QList<HandoffRequest> HandoffServer::requests() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->requests;
}

QList<HandoffRequest> HandoffServer::requestsTo(const QString& callback) const
{
    // Filters a copy of the log by the name taken from each target, so session suffix and query do
    // not matter. requests() does the locking, so it must not be held here.
    QList<HandoffRequest> out;
    for (const HandoffRequest& r : requests())
        if (r.callback() == callback) out.append(r);
    return out;
}

// Empties the log only; set replies and the count of streamed bytes stay.
void HandoffServer::clearRequests()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->requests.clear();
}

} // namespace handoffserver
