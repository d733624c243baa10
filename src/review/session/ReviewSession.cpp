/*
 * Logs users in, keeps the current one and turns a user's rights into hidden or locked controls.
 * The login functions only return the user and fetch the list of user names; SetGlobalUser is what
 * makes a user the current one and passes the name on to the review records. Rights are computed
 * elsewhere as a list of changes, which are applied here by object name to the main window or the
 * notes pane.
 */
#include "review/session/ReviewSession.h"

#include "review/ReviewPrivileges.h"
#include "review/User.h"
#include "review/XmlModule.h"

#include <QAction>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>

#include <memory>

namespace {

QTabWidget* tabWidgetOf(QWidget* page)
{
    // A QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the page's
    // grandparent. Any other widget gives null.
    QWidget* stack = page ? page->parentWidget() : nullptr;
    return stack && qobject_cast<QStackedWidget*>(stack) ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
}

void applyChange(QObject* root, const TPrivilegeChange& change)
{
    if (!root) return;
    QList<QObject*> found = root->findChildren<QObject*>(change.objectName);
    // findChildren leaves out the root itself, so it is added when it bears the name.
    if (root->objectName() == change.objectName) found.prepend(root);
    for (QObject* o : found) {
        const bool hide = change.kind == TPrivilegeChange::Hide;
        // A QMenu is also a QWidget, so it has to be tested first; its entry in a parent menu is
        // controlled through its menuAction.
        if (auto* menu = qobject_cast<QMenu*>(o)) {
            if (hide)
                menu->menuAction()->setVisible(false);
            else
                menu->menuAction()->setEnabled(false);
        } else if (auto* action = qobject_cast<QAction*>(o)) {
            if (hide)
                action->setVisible(false);
            else
                action->setEnabled(false);
        } else if (auto* widget = qobject_cast<QWidget*>(o)) {
            // Hiding only the page would leave its tab in the bar, so the tab is hidden instead.
            if (QTabWidget* tabs = tabWidgetOf(widget); tabs && hide) {
                const int index = tabs->indexOf(widget);
                if (index >= 0) tabs->setTabVisible(index, false);
            } else if (hide) {
                widget->setVisible(false);
            } else {
                widget->setEnabled(false);
            }
        }
    }
}

} // namespace

TTesselGlobal::TTesselGlobal(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("TesselGlobalInstance"));
}

TTesselGlobal::~TTesselGlobal() { delete GlobalUser; }

void TTesselGlobal::SetGlobalUser(std::unique_ptr<TUser> user)
{
    // The earlier user is freed here, so pointers to it must not be kept across this call. A null
    // user clears the name.
    delete GlobalUser;
    GlobalUser = user.release();
    // The review records and requests name the logged-in user.
    SetReviewUserName(GlobalUser ? GlobalUser->userName : QString());
}

std::unique_ptr<TUser> TTesselGlobal::LoginTessel(const QString& TesselServiceURL, const QString& UserName)
{
    std::unique_ptr<TUser> user = TesselInteface.VerfiyLogin(TesselServiceURL, UserName, QString());
    // A failed login leaves the service address and the user names as they were.
    if (user) {
        TesselInteface.SetServiceURL(TesselServiceURL);
        UserNameItems = TesselInteface.GetAllUserNames();
    }
    return user;
}

std::unique_ptr<TUser> TTesselGlobal::LoginServiceServlet(const QString& UserServiceServlet, const QString& UserName)
{
    std::unique_ptr<TUser> user = TesselInteface.VerfiyLogin(UserServiceServlet, UserName);
    if (user) UserNameItems = TesselInteface.GetAllUserNames(UserServiceServlet);
    return user;
}

bool TTesselGlobal::GlobalCtrlWithUserPrivilege(const TUser* AUser, QObject* mainWindow, QObject* notesPane)
{
    const TPrivilegeResult result = PrivilegeControlChanges(AUser);
    for (const TPrivilegeChange& change : result.changes) {
        if (change.inPane)
            applyChange(notesPane, change);
        else
            applyChange(mainWindow, change);
    }
    // This comes after the changes, because hiding the current tab makes QTabWidget pick another
    // one.
    if (notesPane && !result.paneActivePage.isEmpty()) {
        if (auto* page = notesPane->findChild<QWidget*>(result.paneActivePage))
            if (QTabWidget* tabs = tabWidgetOf(page)) tabs->setCurrentWidget(page);
    }
    return result.hasAnyRight;
}
