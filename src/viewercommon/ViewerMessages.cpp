/*
 * Lets programs of one user find open viewer windows and send them numbered messages over local
 * sockets. Each TViewerMessageServer listens on a socket of its own in a private folder;
 * FindViewerWindows() lists that folder and queries every socket found, and SendViewerMessage()
 * delivers to one of them. Requests and answers are single lines of JSON ended by a newline. A
 * server answers first and acts afterwards, so an accepted message has been queued but not
 * necessarily handled.
 */
#include "viewercommon/ViewerMessages.h"

#include "common/ProgramLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QWidget>

#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps the socket names of several servers in one process apart.
std::atomic<int> g_serial{0};

// Compact JSON escapes line breaks inside strings, so the newline added here can only mean the end
// of the message.
QByteArray Line(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n'; }

// One request and its answer on a connected socket; an empty object when it fails.
QJsonObject Ask(const QString& socketPath, const QJsonObject& request, int timeoutMs, bool* refused = nullptr)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs)) {
        // Separates "nobody listens at this path" from a slow or busy viewer; FindViewerWindows()
        // deletes the socket file only in the first case.
        if (refused)
            *refused = socket.error() == QLocalSocket::ConnectionRefusedError
                || socket.error() == QLocalSocket::ServerNotFoundError;
        return {};
    }
    socket.write(Line(request));
    socket.flush();
    QByteArray reply;
    // An answer may arrive in pieces. The timeout applies to each wait, so the whole exchange can
    // take longer than timeoutMs.
    while (!reply.contains('\n')) {
        if (!socket.waitForReadyRead(timeoutMs)) break;
        reply += socket.readAll();
    }
    socket.disconnectFromServer();
    // If the newline never came, left(-1) passes on all that was received; text cut short fails to
    // parse and gives the empty object.
    return QJsonDocument::fromJson(reply.left(reply.indexOf('\n'))).object();
}

} // namespace

QString ElideShownText(const QString& text, int maxChars)
{
    QString shown = text;
    // One line: a caption or a message names the text, it does not lay it out.
    for (QChar& c : shown)
        if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
    // Below 3 there is no room for a character on both sides of the ellipsis, and head would be 0,
    // making the index head - 1 below negative. Such limits return the text at full length.
    if (maxChars < 3 || shown.size() <= maxChars) return shown;
    // One place is reserved for the ellipsis: a limit of 10 leaves 9, split into 4 at the front
    // and 5 at the end.
    int head = (maxChars - 1) / 2;
    int tail = maxChars - 1 - head;
    // A character made of two UTF-16 units is kept whole or left out.
    if (shown.at(head - 1).isHighSurrogate()) --head;
    if (shown.at(shown.size() - tail).isLowSurrogate()) --tail;
    return shown.left(head) + QChar(0x2026) + shown.right(tail);
}

QString ViewerWindowCaptionFor(const QString& shown)
{
    return QStringLiteral("Talvera Corvane PDF Viewer - ") + ElideShownText(shown);
}

// Returns the folder that holds the sockets, creating it when needed, or an empty string with
// errorText set. Servers and searching programs both call it, so they agree on the place only
// while they see the same environment.
QString ViewerSocketFolder(QString* errorText)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The shared temporary folder is only the fallback, so the name there carries the user id to
    // keep users apart.
    const QString folder = !runtime.isEmpty() && QFileInfo(runtime).isDir()
        ? runtime + QStringLiteral("/TalveraCorvane")
        : QDir::tempPath() + QStringLiteral("/TalveraCorvane-%1").arg(::getuid());
    const QByteArray native = QFile::encodeName(folder);
    // An existing folder is the normal case after the first viewer, so EEXIST is no failure; what
    // exists is examined next.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        if (errorText) *errorText = QStringLiteral("Cannot create the folder %1.").arg(folder);
        return QString();
    }
    struct stat st { };
    // lstat() does not follow a symbolic link, so a link at this path fails the directory test
    // even if it points to a folder of this user.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        if (errorText) *errorText = QStringLiteral("The folder %1 does not belong to this user.").arg(folder);
        return QString();
    }
    // mkdir() does not change the mode of a folder that already existed, so wider or narrower
    // permissions are corrected here.
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0) {
        if (errorText) *errorText = QStringLiteral("Cannot make the folder %1 private.").arg(folder);
        return QString();
    }
    return folder;
}

TViewerMessageServer::TViewerMessageServer(QWidget* window, const QString& windowClass, QObject* parent)
    : QObject(parent), m_window(window), m_class(windowClass)
{
    // The initial handler reacts to one message only, and only if lParam carries the expected
    // value as well; other messages leave the window alone.
    m_handler = [this](int message, qint64, qint64 lParam) {
        if (message == WM_CLOSE_PDF_VIEWER_MESSAGE && lParam == kClosePDFViewerLParam && m_window) m_window->close();
    };
}

TViewerMessageServer::~TViewerMessageServer()
{
    if (m_server) m_server->close(); // removes the socket file
}

bool TViewerMessageServer::Listen(QString* errorText)
{
    const QString folder = ViewerSocketFolder(errorText);
    if (folder.isEmpty()) return false;
    // Gives names such as "class-4321-0". FindViewerWindows() filters by the class and the hyphen
    // after it, so both have to stay in front.
    const QString path = QStringLiteral("%1/%2-%3-%4")
                             .arg(folder, m_class)
                             .arg(QCoreApplication::applicationPid())
                             .arg(g_serial.fetch_add(1));
    // Process ids are reused, so a file of this name may remain from an ended process and would
    // make listen() fail.
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        if (errorText) *errorText = m_server->errorString();
        delete m_server;
        // With the pointer reset, SocketPath() returns an empty string and the destructor has
        // nothing to close.
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &TViewerMessageServer::serve);
    return true;
}

QString TViewerMessageServer::SocketPath() const { return m_server ? m_server->fullServerName() : QString(); }

void TViewerMessageServer::serve()
{
    // One newConnection signal can stand for several waiting clients, so the queue is emptied each
    // time.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A request may arrive in pieces; nothing is consumed until the line is complete, and
            // a later readyRead tries again.
            if (!socket->canReadLine()) return;
            const QJsonObject request = QJsonDocument::fromJson(socket->readLine().trimmed()).object();
            const QString op = request.value(QStringLiteral("op")).toString();
            const QString caption = m_window ? m_window->windowTitle() : QString();
            if (op == QLatin1String("query")) {
                socket->write(Line({{QStringLiteral("class"), m_class},
                                    {QStringLiteral("caption"), caption},
                                    {QStringLiteral("key"), m_key}}));
            } else if (op == QLatin1String("send")) {
                const QString key = request.value(QStringLiteral("key")).toString();
                // The title may have changed since the sender looked, so the message is taken only
                // if the caption still matches or the key does. An empty m_key matches nothing,
                // otherwise every request without a key would be accepted.
                const bool accepted = m_window
                    && (request.value(QStringLiteral("caption")).toString() == caption
                        || (!m_key.isEmpty() && key == m_key));
                socket->write(Line({{QStringLiteral("accepted"), accepted}}));
                socket->flush();
                if (accepted) {
                    const int message = request.value(QStringLiteral("message")).toInt();
                    // JSON numbers travel as doubles, so values are exact only up to 2^53 in
                    // magnitude.
                    const qint64 wParam = qint64(request.value(QStringLiteral("wParam")).toDouble());
                    const qint64 lParam = qint64(request.value(QStringLiteral("lParam")).toDouble());
                    // After this event: the handler may close the window and end the program.
                    QPointer<TViewerMessageServer> self(this);
                    QMetaObject::invokeMethod(
                        this,
                        [self, message, wParam, lParam] {
                            // The server may have been destroyed between the answer and this call.
                            if (!self) return;
                            emit self->messageReceived(message, wParam, lParam);
                            // Slots of messageReceived run before the handler, which may close the
                            // window.
                            if (self->m_handler) self->m_handler(message, wParam, lParam);
                        },
                        Qt::QueuedConnection);
                }
            }
            socket->flush();
        });
    }
}

QList<TViewerWindowInfo> FindViewerWindows(const QString& windowClass, int timeoutMs)
{
    QList<TViewerWindowInfo> found;
    const QString folder = ViewerSocketFolder();
    if (folder.isEmpty()) return found;
    const QDir dir(folder);
    // Sockets are neither regular files nor folders; QDir lists them only with the System filter.
    const QStringList names =
        dir.entryList({windowClass + QStringLiteral("-*")}, QDir::System | QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        bool refused = false;
        const QJsonObject reply = Ask(path, {{QStringLiteral("op"), QStringLiteral("query")}}, timeoutMs, &refused);
        if (reply.isEmpty()) {
            if (refused) QFile::remove(path); // left behind by a viewer that ended abruptly
            continue;
        }
        const QString cls = reply.value(QStringLiteral("class")).toString();
        // The name filter is only a prefix: "A-*" also finds sockets of a class called "A-B", so
        // the class reported by the viewer decides.
        if (cls != windowClass) continue;
        found.append({path, cls, reply.value(QStringLiteral("caption")).toString(),
                      reply.value(QStringLiteral("key")).toString()});
    }
    return found;
}

bool SendViewerMessage(const QString& socketPath, int message, qint64 wParam, qint64 lParam, const QString& caption,
                       int timeoutMs, const QString& windowKey)
{
    QJsonObject request{{QStringLiteral("op"), QStringLiteral("send")},
                        {QStringLiteral("message"), message},
                        {QStringLiteral("wParam"), double(wParam)},
                        {QStringLiteral("lParam"), double(lParam)},
                        {QStringLiteral("caption"), caption}};
    if (!windowKey.isEmpty()) request.insert(QStringLiteral("key"), windowKey);
    const QJsonObject reply = Ask(socketPath, request, timeoutMs);
    return reply.value(QStringLiteral("accepted")).toBool();
}

// Closes the viewers whose caption or key is in the list and returns how many accepted the
// message. The windows close later in their own programs, so some may still be open on return.
int CloseViewerWindows(const QStringList& captions, int timeoutMs)
{
    if (captions.isEmpty()) return 0;
    int closed = 0;
    for (const TViewerWindowInfo& window : FindViewerWindows(QString::fromLatin1(kViewerWindowClass), timeoutMs)) {
        const bool byCaption = captions.contains(window.Caption);
        const bool byKey = !window.WindowKey.isEmpty() && captions.contains(window.WindowKey);
        if (!byCaption && !byKey) continue;
        // The caption just queried is sent along, so a window retitled since then refuses unless
        // its key was what matched.
        if (SendViewerMessage(window.SocketPath, WM_CLOSE_PDF_VIEWER_MESSAGE, 0, kClosePDFViewerLParam, window.Caption,
                              timeoutMs, byKey ? window.WindowKey : QString()))
            ++closed;
        else
            WriteLog(QStringLiteral("The PDF viewer \"%1\" did not take the close message.").arg(window.Caption));
    }
    return closed;
}
