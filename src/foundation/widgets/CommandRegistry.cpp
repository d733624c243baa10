/*
 * Joins two independent facts about a command id: its action (Register) and its slot in a
 * container (Place). Whichever arrives second triggers PutInPlace, which works out the position
 * from the layout and the actions already in the container. When an action is destroyed, Forget
 * drops its id but the layout stays, so a later action under the same id returns to the same slot.
 */
#include "foundation/widgets/CommandRegistry.h"

#include <QAction>
#include <QWidget>

TCommandRegistry::TCommandRegistry(QObject* Parent) : QObject(Parent) { }

TCommandRegistry::~TCommandRegistry() = default;

TCommandRegistry::TRegisterResult TCommandRegistry::Register(const QString& Id, QAction* Action)
{
    TRegisterResult result = crRegistered;
    // The first reason that applies is the one reported. The null test must come before IdOf,
    // which would otherwise search for a null action.
    if (Id.isEmpty())
        result = crEmptyId;
    else if (!Action)
        result = crNoAction;
    else if (m_actions.contains(Id))
        result = crIdTaken;
    else if (!IdOf(Action).isEmpty())
        result = crActionTaken;
    if (result != crRegistered) {
        emit refused(Id, result);
        return result;
    }
    m_actions.insert(Id, Action);
    m_order << Id;
    // The action may go before the registry (its controller is let go first) or after it.
    connect(Action, &QObject::destroyed, this, [this, Id, Action] { Forget(Id, Action); });
    PutInPlace(Id);
    return crRegistered;
}

QAction* TCommandRegistry::Add(QObject* Owner, const QString& Id, const QString& ObjectName, const QString& Caption)
{
    // The action is returned even when Register refuses it; it then belongs to `Owner` but has no
    // id and no place.
    auto* action = new QAction(Caption, Owner);
    action->setObjectName(ObjectName);
    Register(Id, action);
    return action;
}

void TCommandRegistry::Forget(const QString& Id, QAction* Action)
{
    // Runs while the action is being destroyed, so the pointer is only compared, never
    // dereferenced. The comparison keeps an entry that meanwhile belongs to another action.
    if (m_actions.value(Id) != Action) return;
    m_actions.remove(Id);
    m_order.removeOne(Id);
}

QAction* TCommandRegistry::Action(const QString& Id) const { return m_actions.value(Id); }

QString TCommandRegistry::IdOf(const QAction* Action) const
{
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        if (it.value() == Action) return it.key();
    return QString();
}

QStringList TCommandRegistry::Ids() const { return m_order; }

bool TCommandRegistry::Place(QWidget* Container, const QStringList& Ids)
{
    if (!Container) return false;
    // All ids are checked before anything is stored, so a refusal leaves no half-made layout.
    QStringList seen;
    for (const QString& id : Ids) {
        if (id.isEmpty() || seen.contains(id) || m_layoutOf.contains(id)) return false;
        seen << id;
    }
    // Layouts are only ever appended, so the indexes kept in m_layoutOf stay valid.
    const int index = int(m_layouts.size());
    m_layouts.append({Container, Ids});
    for (const QString& id : Ids) m_layoutOf.insert(id, index);
    for (const QString& id : Ids)
        if (m_actions.contains(id)) PutInPlace(id);
    return true;
}

QWidget* TCommandRegistry::ContainerOf(const QString& Id) const
{
    const auto it = m_layoutOf.constFind(Id);
    return it == m_layoutOf.cend() ? nullptr : m_layouts[*it].Container.data();
}

void TCommandRegistry::PutInPlace(const QString& Id)
{
    const auto at = m_layoutOf.constFind(Id);
    if (at == m_layoutOf.cend()) return;
    const TLayout& layout = m_layouts[*at];
    QWidget* container = layout.Container;
    QAction* action = m_actions.value(Id);
    if (!container || !action) return;
    const QList<QAction*> present = container->actions();
    const qsizetype own = layout.Ids.indexOf(Id);
    // Before the first later command of the layout that is there.
    for (qsizetype i = own + 1; i < layout.Ids.size(); ++i) {
        // With the layout A, B, C and only A and C present, B finds C here and goes in before it.
        QAction* later = m_actions.value(layout.Ids[i]);
        if (later && present.contains(later)) {
            container->insertAction(later, action);
            return;
        }
    }
    // Else right after the last earlier one, before whatever else follows it.
    for (qsizetype i = own - 1; i >= 0; --i) {
        QAction* earlier = m_actions.value(layout.Ids[i]);
        const qsizetype where = earlier ? present.indexOf(earlier) : -1;
        if (where < 0) continue;
        // With the layout A, B and a container holding A and then a foreign action X, B goes in
        // before X. When nothing follows A, the null makes insertAction append.
        container->insertAction(where + 1 < present.size() ? present[where + 1] : nullptr, action);
        return;
    }
    container->addAction(action);
}
