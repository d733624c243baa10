#pragma once
// The close message between the programs, over local sockets in place of window messages.
//
// Each viewer window listens on a local socket of its own in a private per-user folder (mode
// 0700, so no other user can reach it), named after its window class, its process and a serial
// number. On a connection it answers its class and its caption, or takes a message
// (message, wParam, lParam) together with the caption the sender expects: a window whose caption
// differs ignores it. The main program finds the viewers by class and caption and sends them
// (2042, 0, 99) at exit.
//
// A window may also carry a key, the name its starter knows it by (given in the hand-off file);
// a message sent with that key reaches the window whatever its caption has become, so a viewer
// whose caption followed a link is still closed at exit.
//
// Protocol: one JSON object per line each way. {"op":"query"} is answered with
// {"class":...,"caption":...,"key":...}; {"op":"send","message":m,"wParam":w,"lParam":l,
// "caption":c[,"key":k]} with {"accepted":true|false}.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QLocalServer;
class QWidget;

// The class name of the viewer's window, by which the main program finds it.
inline constexpr char kViewerWindowClass[] = "TPPDFViewer";
// WM_USER + 1018: close the viewer; only with lParam 99.
inline constexpr int WM_CLOSE_PDF_VIEWER_MESSAGE = 2042;
inline constexpr qint64 kClosePDFViewerLParam = 99;

// The viewer window's caption: "Talvera Corvane PDF Viewer - " + what it shows, where a text
// longer than kMaxCaptionShown characters keeps its start and its end around an ellipsis (a
// window system refuses titles of megabytes). The main program remembers the same text.
inline constexpr int kMaxCaptionShown = 400;
QString ElideShownText(const QString& text, int maxChars = kMaxCaptionShown);
QString ViewerWindowCaptionFor(const QString& shown);

// The folder of the sockets: $XDG_RUNTIME_DIR/TalveraCorvane when that is set, else
// <temp>/TalveraCorvane-<user id>. Created with mode 0700; an existing folder must belong to the
// user (its mode is then set to 0700). Empty (with a reason) when no safe folder can be had.
QString ViewerSocketFolder(QString* errorText = nullptr);

// Serves one window: answers its class and caption, and hands each message whose caption
// matches the window's own to `handler` (default: close the window on
// (WM_CLOSE_PDF_VIEWER_MESSAGE, any, 99)).
class TViewerMessageServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(int message, qint64 wParam, qint64 lParam)>;

    TViewerMessageServer(QWidget* window, const QString& windowClass, QObject* parent = nullptr);
    ~TViewerMessageServer() override;

    // Starts listening; false (with a reason) when the socket cannot be made.
    bool Listen(QString* errorText = nullptr);
    QString SocketPath() const;
    void SetHandler(Handler handler) { m_handler = std::move(handler); }
    // The key the window's starter knows it by; empty: none.
    void SetWindowKey(const QString& key) { m_key = key; }
    QString WindowKey() const { return m_key; }

signals:
    // A message reached the window (its caption matched).
    void messageReceived(int message, qint64 wParam, qint64 lParam);

private:
    void serve();

    QWidget* m_window;
    QString m_class;
    QLocalServer* m_server = nullptr;
    Handler m_handler;
    QString m_key;
};

// A window found through its socket.
struct TViewerWindowInfo {
    QString SocketPath;
    QString WindowClass;
    QString Caption;
    QString WindowKey; // empty when its starter gave none
};

// The windows of class `windowClass` that answer, each asked with a time-out of `timeoutMs`.
// Sockets nobody listens on any more are removed.
QList<TViewerWindowInfo> FindViewerWindows(const QString& windowClass, int timeoutMs = 1000);
// Sends a message to the window behind `socketPath`, which acts on it only when its caption is
// `caption`, or when `windowKey` is not empty and is the window's key. True when the window
// accepted it.
bool SendViewerMessage(const QString& socketPath, int message, qint64 wParam, qint64 lParam, const QString& caption,
                       int timeoutMs = 1000, const QString& windowKey = QString());
// The main program's exit: sends (2042, 0, 99) to every viewer window whose caption, or whose
// key, is one of `captions` (the captions the windows were started with). Returns how many
// accepted. A viewer that has ended refuses at once; `timeoutMs` is for one that is slow to
// answer, as on a machine whose every core is busy.
int CloseViewerWindows(const QStringList& captions, int timeoutMs = 5000);
