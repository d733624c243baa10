// review-server: the review server on one port until interrupted.
//
//   review-server --port N [--host ADDRESS] [--data review.db] [--users users.xml] [--quiet]
//   review-server --hash-password        (reads a password from standard input)

#include "ReviewServer.h"

#include "foundation/Xml.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <mutex>

namespace {

const char kUsage[] =
    "Usage: review-server --port N [--host ADDRESS] [--data review.db] [--users users.xml] [--quiet]\n"
    "       review-server --hash-password\n"
    "  Serves the annotation web service at /Tessel/AnnotationWS and the user servlet at\n"
    "  /Tessel/UserService. Records live in memory and, with --data, in the SQLite database FILE.\n"
    "  --users names the users, task categories, task statuses and status words (XML).\n"
    "  --hash-password reads a password from standard input and prints the value of a user's\n"
    "  \"password-hash\" attribute.\n"
    "  Each request is printed as one line unless --quiet is given.\n";

// Compares text only and resolves nothing. The result decides just whether the warning below is
// printed; the server starts either way.
bool isLoopback(const QString& host)
{
    return host == QLatin1String("localhost") || host.startsWith(QLatin1String("127.")) || host == QLatin1String("::1");
}

} // namespace

int main(int argc, char** argv)
{
    // The stopSignals are taken by sigwait below; every thread started later inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocking has to come before anything that may start a thread. With the default action still
    // in force, SIGINT or SIGTERM would end the process at once and server.stop() would not run.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    xml::InitXmlLibrary();
    QTextStream out(stdout);
    QTextStream err(stderr);

    // Negative means unusable: -1 is "no --port given", -2 is "bad command line". Both end in the
    // usage text.
    int port = -1;
    bool quiet = false;
    QString host = QStringLiteral("127.0.0.1");
    reviewserver::ReviewServerOptions options;
    const QStringList args = app.arguments();
    // Hash mode applies only when it is the sole argument. Next to other options it falls through
    // to the loop below, which rejects it as unknown.
    if (args.size() == 2 && args[1] == QLatin1String("--hash-password")) {
        QTextStream in(stdin);
        const QString password = in.readLine();
        // readLine returns a null string at end of input, so this covers both closed input and a
        // blank line.
        if (password.isEmpty()) {
            err << "No password given on standard input\n";
            return 2;
        }
        out << reviewserver::HashReviewPassword(password) << "\n";
        return 0;
    }
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // An option in last place has no value and drops to the final else. With "--port 8080
        // --data", size is 4 and --data sits at index 3, so 3 + 1 < 4 fails and the usage text
        // appears.
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--port") && hasValue) {
            bool ok = false;
            port = args[++i].toInt(&ok);
            // 0 and 65535 pass; 70000 or "abc" becomes -2.
            if (!ok || port < 0 || port > 65535) port = -2;
        } else if (a == QLatin1String("--host") && hasValue) {
            host = args[++i];
        } else if (a == QLatin1String("--data") && hasValue) {
            options.dataFile = args[++i];
        } else if (a == QLatin1String("--users") && hasValue) {
            options.usersFile = args[++i];
        } else if (a == QLatin1String("--quiet")) {
            quiet = true;
        } else {
            // Stop here, because a later valid --port would overwrite the -2 and hide the error.
            port = -2;
            break;
        }
    }
    // Exit status 2 stands for bad usage or input, 1 for a server that could not load or listen.
    if (port < 0) {
        err << kUsage;
        return 2;
    }

    reviewserver::ReviewServer server(options);
    QString error;
    if (!server.loaded(&error)) {
        err << "Cannot start: " << error << "\n";
        return 1;
    }
    if (!isLoopback(host)) {
        err << "Warning: listening on " << host
            << ". The user servlet logs in whoever a hand-off names, without a password, and the requests\n"
               "travel unencrypted: run this server on a trusted network only.\n";
        // The stream is buffered and main soon blocks in sigwait, so without the flush the warning
        // could stay unseen until exit.
        err.flush();
    }
    // Guards out, which the observer and main both write to. It is declared after server and so
    // destroyed before it, which is why the observer is removed before main returns.
    std::mutex printing;
    if (!quiet)
        server.setRequestObserver([&out, &printing](const reviewserver::ReviewRequest& r) {
            std::lock_guard<std::mutex> lock(printing);
            out << r.summary() << "\n";
            out.flush();
        });
    if (!server.start(host, port)) {
        err << "Cannot listen on " << host << ":" << port << "\n";
        return 1;
    }
    {
        // Requests may already arrive once start has succeeded; the lock keeps their lines out of
        // the banner. The enclosing block must end before sigwait, or the observer would wait on
        // the mutex until shutdown.
        std::lock_guard<std::mutex> lock(printing);
        if (server.importedRecords() > 0)
            out << "Took over " << server.importedRecords() << " records from " << options.usersFile << "\n";
        out << "Review server at " << server.baseUrl() << "\n"
            << "  web service: " << server.serviceUrl() << "\n"
            << "  user servlet: " << server.servletUrl() << "\n"
            << "  records: " << (options.dataFile.isEmpty() ? QStringLiteral("in memory only") : options.dataFile)
            << "\n"
            << "  users:";
        for (const reviewserver::ReviewServerUser& u : server.users()) out << " " << u.userName;
        out << "\n  hand-off callbacks (add them to a hand-off message's <callbackfunctions>):\n"
            << server.handoffCallbacks(QStringLiteral("/apps/123456"), QStringLiteral("reviewer")) << "\n";
        out.flush();
    }

    int received = 0;
    // Main sleeps here until a signal comes; app.exec() is not called, so this thread runs no Qt
    // event loop.
    sigwait(&stopSignals, &received);
    // Detach the observer first, then stop: its lambda holds references to out and printing, both
    // locals of main.
    server.setRequestObserver({});
    server.stop();
    return 0;
}
