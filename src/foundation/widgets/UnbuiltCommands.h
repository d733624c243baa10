#pragma once
// Commands whose work is not built yet: they show, but stay disabled whatever enables the menus
// around them, so that a visible command always does something. Building a command removes it
// from the list that marks it.

#include <QAction>
#include <QVariant>

inline constexpr const char* kUnbuiltCommandProperty = "unbuiltCommand";

inline void KeepUnbuiltCommandDisabled(QAction* action)
{
    if (!action || action->property(kUnbuiltCommandProperty).toBool()) return;
    action->setProperty(kUnbuiltCommandProperty, true);
    action->setEnabled(false);
    QObject::connect(action, &QAction::enabledChanged, action, [action](bool enabled) {
        if (enabled) action->setEnabled(false);
    });
}
