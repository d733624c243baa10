#include "foundation/widgets/CorvaneApplication.h"

#include "foundation/ProgramLog.h"
#include "foundation/widgets/UTalveraMessageBox.h"

#include <QMetaObject>
#include <exception>

CorvaneApplication::CorvaneApplication(int& argc, char** argv) : QApplication(argc, argv) { }

bool CorvaneApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        const QString msg = QString::fromUtf8(e.what());
        WriteLog(QStringLiteral("Exception raised: ") + msg);
        TalveraMessageDlg(msg, TalveraCaption(), mtError, {mbOK});
    } catch (...) {
        WriteLog(QStringLiteral("Unknown exception raised"));
        TalveraMessageDlg(QStringLiteral("Unknown error"), TalveraCaption(), mtError, {mbOK});
    }
    return false;
}

void CorvaneApplication::InstallLogFolderErrorReporter()
{
    SetLogFolderErrorReporter([](const QString& message) {
        if (!QCoreApplication::instance()) return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [message] { TalveraMessageDlg(message, TalveraCaption(), mtWarning, {mbOK}, true); }, Qt::QueuedConnection);
    });
}
