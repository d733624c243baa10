/*
 * Application class that keeps exceptions from event handlers out of Qt's event loop and fits
 * dialogs to their screen as they open. The constructor installs a filter on the application
 * object, which therefore sees the events of the main thread's objects before they do. Log folder
 * errors take another path: a reporter queues them to the application object's thread for display.
 */
#include "foundation/widgets/CorvaneApplication.h"

#include "common/ProgramLog.h"
#include "common/widgets/UTalveraMessageBox.h"

#include <QDialog>
#include <QMetaObject>
#include <QScreen>
#include <exception>

namespace {

// Dialogs open inside the screen they are on: a size set for a larger screen (or a smaller
// scale) is brought down to the available area and the dialog moved into it.
class DialogScreenFit : public QObject {
public:
    using QObject::QObject;

protected:
    // Returns false for every event, so the dialog still receives its own Show event after being
    // fitted.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (dialog && dialog->isWindow()) FitWindowToScreen(dialog);
        }
        return false;
    }
};

} // namespace

void FitWindowToScreen(QWidget* window)
{
    if (!window) return;
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // A window not shown yet has no frame: it is taken to be as wide as its owner's.
    const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    // What the window frame adds around the content; size() excludes it, while the frame must fit
    // the screen as well.
    QSize margins = window->frameGeometry().size() - window->size();
    if (margins.isNull() && owner && owner->isVisible()) margins = owner->frameGeometry().size() - owner->size();
    margins = margins.expandedTo(QSize(0, 0));
    // In an area of 1280 x 720 with margins of 2 x 30, a window of 1400 x 800 becomes 1278 x 690.
    // The minimum size is applied last and wins, even if the window then exceeds the area.
    const QSize size = window->size().boundedTo(area.size() - margins).expandedTo(window->minimumSize());
    if (size != window->size()) window->resize(size);
    QRect frame(window->pos(), size + margins);
    // Right and bottom are corrected before left and top, so a window larger than the area ends
    // with its top left corner visible.
    if (frame.right() > area.right()) frame.moveRight(area.right());
    if (frame.bottom() > area.bottom()) frame.moveBottom(area.bottom());
    if (frame.left() < area.left()) frame.moveLeft(area.left());
    if (frame.top() < area.top()) frame.moveTop(area.top());
    if (frame.topLeft() != window->pos()) window->move(frame.topLeft());
}

CorvaneApplication::CorvaneApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    installEventFilter(new DialogScreenFit(this));
}

bool CorvaneApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        // Both handlers log before opening the message box, and the event then counts as not
        // handled.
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
    // The message is captured by value because the box opens later, from the event loop, when the
    // caller's string may be gone. Without an application object there is no loop to queue to, so
    // nothing is shown.
    SetLogFolderErrorReporter([](const QString& message) {
        if (!QCoreApplication::instance()) return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [message] { TalveraMessageDlg(message, TalveraCaption(), mtWarning, {mbOK}, true); }, Qt::QueuedConnection);
    });
}
