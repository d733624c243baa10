// handoff-server: serves one application folder in hand-off mode until interrupted, and prints
// the address to start the viewer with.
//
//   handoff-server --app FOLDER [--number N] [--port N] [--host ADDRESS]
//                  [--review http://HOST:PORT] [--user NAME] [--ectd-path PATH]

#include "HandoffServer.h"
#include "ReviewServer.h"

#include "foundation/Xml.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>

namespace {

const char kUsage[] = "Usage: handoff-server --app FOLDER [--number N] [--port N] [--host ADDRESS]\n"
                      "                      [--review http://HOST:PORT] [--user NAME] [--ectd-path PATH]\n"
                      "  Serves the eCTD application in FOLDER (one folder per sequence, as ectdgen writes them) in\n"
                      "  hand-off mode and prints the rurev:// address to start the viewer with. N is the\n"
                      "  application number the viewer sees (the folder's name by default). With --review the\n"
                      "  hand-off names that review server (as review-server prints it), the user NAME (default\n"
                      "  \"reviewer\") and the application's path on the review server (default /apps/N).\n"
                      "  --port 0 (the default) takes a free port.\n";

bool isLoopback(const QString& host)
{
    return host == QLatin1String("localhost") || host.startsWith(QLatin1String("127.")) || host == QLatin1String("::1");
}

} // namespace

// Checks the whole command line before a socket is opened, then starts the server, gives it the
// folder, sets the message and prints the address. Returns 2 for a bad command line, 1 when the
// server cannot listen or the folder cannot be served, and 0 after SIGINT or SIGTERM.
int main(int argc, char** argv)
{
    // Blocked before any other thread exists, because new threads inherit the mask. A thread that
    // left these signals unblocked could take one, and its default action would end the process
    // without reaching sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    xml::InitXmlLibrary();
    QTextStream out(stdout);
    QTextStream err(stderr);

    handoffserver::HandoffServerOptions options;
    QString folder, number, review, ectdPath;
    QString user = QStringLiteral("reviewer");
    bool usage = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // An option given last without its value falls through to the usage text. The value is
        // taken whatever it looks like: "--app --port 8080" makes "--port" the folder, and "8080"
        // is then refused as unknown.
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--app") && hasValue) {
            folder = args[++i];
        } else if (a == QLatin1String("--number") && hasValue) {
            number = args[++i];
        } else if (a == QLatin1String("--port") && hasValue) {
            bool ok = false;
            options.port = args[++i].toInt(&ok);
            // A bad port stays an error even if a later --port is valid: "80a" and "65536" are
            // refused, 0 is allowed.
            usage = usage || !ok || options.port < 0 || options.port > 65535;
        } else if (a == QLatin1String("--host") && hasValue) {
            options.host = args[++i];
        } else if (a == QLatin1String("--review") && hasValue) {
            review = args[++i];
        } else if (a == QLatin1String("--user") && hasValue) {
            user = args[++i];
        } else if (a == QLatin1String("--ectd-path") && hasValue) {
            ectdPath = args[++i];
        } else {
            usage = true;
        }
    }
    if (usage || folder.isEmpty()) {
        err << kUsage;
        return 2;
    }
    if (!review.isEmpty() && !review.startsWith(QLatin1String("http://"))
        && !review.startsWith(QLatin1String("https://"))) {
        err << "The review server's address begins with http:// or https://: " << review << "\n";
        return 2;
    }

    handoffserver::HandoffServer server(options);
    if (!server.isListening()) {
        err << "Cannot listen on " << options.host << ":" << options.port << "\n";
        return 1;
    }
    QString error;
    if (!server.serveApplication(folder, number, &error)) {
        err << "Cannot serve " << folder << ": " << error << "\n";
        return 1;
    }
    // Read back from the server, since `number` is empty without --number: the folder
    // "/data/123456" then gives application 123456 and the path "/apps/123456".
    const handoffserver::HandoffPackage package = server.package();
    if (ectdPath.isEmpty()) ectdPath = QStringLiteral("/apps/") + package.applicationNumber;
    // Without --review the default message stays, and --user and --ectd-path have no effect on it.
    if (!review.isEmpty()) {
        handoffserver::HandoffMessageOptions message;
        message.extraCallbacks = reviewserver::ReviewServer::handoffCallbacks(review, ectdPath, user);
        server.setMessageOptions(message);
    }
    if (!isLoopback(options.host))
        err << "Warning: listening on " << options.host
            << ". Whoever reaches this server gets the application's documents and is logged in to the review\n"
               "server as "
            << user << ": run it on a trusted network only.\n";
    out << "Hand-off server at " << server.baseUrl() << " serving " << folder << " as application "
        << package.applicationNumber << "\n";
    if (!review.isEmpty())
        out << "  review server " << review << ", user " << user << ", application path " << ectdPath << "\n";
    else
        out << "  without a review server (give --review to log in to one)\n";
    out << "Start the viewer with:\n"
        << "  build/bin/TalveraCorvane 'rurev://" << server.messageUrl() << "'\n"
        << "rurev://" << server.messageUrl() << "\n";
    // The stream buffers its text and sigwait blocks, so without this the address could stay
    // unseen until exit.
    out.flush();

    int received = 0;
    // A signal that came during start-up is still pending and ends the wait at once.
    sigwait(&stopSignals, &received);
    return 0;
}
