#pragma once
// The program's commands by id. A controller makes the actions of its commands (text, shortcut,
// icon, enabled and checked state), owns them and registers each here under an id such as
// "Report.Studies". The main window says where the ids go, each menu or tool bar with its ids in
// order; a command takes its place there as soon as both its action and its place are known,
// whichever comes first, so the window's menus do not depend on the order its controllers are
// made in. The registry owns no action: an action that goes (with its controller) leaves its
// menu and its id, which another action may then take.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QAction;
class QWidget;

class TCommandRegistry : public QObject {
    Q_OBJECT
public:
    enum TRegisterResult {
        crRegistered,
        crEmptyId,
        crNoAction,
        crIdTaken, // another living action has the id; the first one keeps it
        crActionTaken, // the action is registered under another id already
    };

    explicit TCommandRegistry(QObject* Parent = nullptr);
    ~TCommandRegistry() override;

    // Registers `Action` under `Id` and puts it in its place when the id has one. Anything but
    // crRegistered leaves the registry as it was and is reported by `refused`.
    TRegisterResult Register(const QString& Id, QAction* Action);
    // A new action owned by `Owner`, with the object name and text given, registered under `Id`
    // (a refusal reported as by Register): how a controller makes each of its commands.
    QAction* Add(QObject* Owner, const QString& Id, const QString& ObjectName, const QString& Caption);
    // The action of `Id`; null for an unknown id and once the action was destroyed.
    QAction* Action(const QString& Id) const;
    // The id of `Action`; empty when it is not registered.
    QString IdOf(const QAction* Action) const;
    // The ids of the living actions, in the order they were registered.
    QStringList Ids() const;

    // `Container` (a menu, a tool bar, any widget) shows the commands of `Ids` in this order, those
    // registered now at once, the others when they are registered. Refused (false, nothing
    // changes) when an id is empty, repeated or placed already, or the container is null.
    bool Place(QWidget* Container, const QStringList& Ids);
    // The container that `Id` was placed in (null: none, or it was destroyed).
    QWidget* ContainerOf(const QString& Id) const;

signals:
    // A registration was refused (see TRegisterResult).
    void refused(const QString& Id, TCommandRegistry::TRegisterResult Why);

private:
    struct TLayout {
        QPointer<QWidget> Container;
        QStringList Ids;
    };
    // Inserts the action of `Id` into its container among the commands present there: before
    // the first later one of the layout, else after the last earlier one, else at the end.
    void PutInPlace(const QString& Id);
    void Forget(const QString& Id, QAction* Action);

    QHash<QString, QAction*> m_actions;
    QStringList m_order;
    QList<TLayout> m_layouts;
    QHash<QString, int> m_layoutOf; // id -> index into m_layouts
};
