// review-server: the review server on one port until interrupted.
//
//   review-server --port N [--host ADDRESS] [--data FILE]

#include "ReviewServer.h"

#include "foundation/Xml.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    // The stopSignals are taken by sigwait below; every thread started later inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    xml::InitXmlLibrary();
    QTextStream out(stdout);
    QTextStream err(stderr);

    int port = -1;
    QString host = QStringLiteral("127.0.0.1");
    QString data;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--port") && hasValue) {
            bool ok = false;
            port = args[++i].toInt(&ok);
            if (!ok || port < 0 || port > 65535) port = -2;
        } else if (a == QLatin1String("--host") && hasValue) {
            host = args[++i];
        } else if (a == QLatin1String("--data") && hasValue) {
            data = args[++i];
        } else {
            port = -2;
            break;
        }
    }
    if (port < 0) {
        err << "Usage: review-server --port N [--host ADDRESS] [--data FILE]\n"
               "  Serves the annotation web service at /Tessel/AnnotationWS and the user servlet at\n"
               "  /Tessel/UserService. Records live in memory and, with --data, in FILE.\n";
        return 2;
    }

    reviewserver::ReviewServer server(data);
    QString error;
    if (!server.loaded(&error)) {
        err << "Cannot read " << data << ": " << error << "\n";
        return 1;
    }
    if (!server.start(host, port)) {
        err << "Cannot listen on " << host << ":" << port << "\n";
        return 1;
    }
    out << "Review server at " << server.baseUrl() << "\n"
        << "  web service: " << server.serviceUrl() << "\n"
        << "  user servlet: " << server.servletUrl() << "\n"
        << "  users:";
    for (const reviewserver::ReviewServerUser& u : server.users()) out << " " << u.userName;
    out << "\n  hand-off callbacks (add them to a hand-off message's <callbackfunctions>):\n"
        << server.handoffCallbacks(QStringLiteral("/apps/123456"), QStringLiteral("reviewer")) << "\n";
    out.flush();

    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    return 0;
}
