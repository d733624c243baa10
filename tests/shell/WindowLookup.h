#pragma once
// Controls of the main window found as a user-level test finds them: by their object names; and
// the window's services, which it serves through TMainWindowServices.

#include "foundation/widgets/DblClickPageControl.h"
#include "shell/UMain.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

// The named control of the window, or of one of its parts (a failure when there is none).
template <class T> T* Named(const QObject& w, const char* name)
{
    T* found = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The item of the tree menu named `name`, also in one of its submenus, as the user finds it there
// (its items belong to the controllers that make them, not to the menu); null when there is none.
inline QAction* TreeMenuItem(const TFrmMain& w, const char* name)
{
    QList<QMenu*> menus{Named<QMenu>(w, "pmVSTeCTD")};
    while (!menus.isEmpty())
        for (QAction* a : menus.takeFirst()->actions()) {
            if (a->objectName() == QLatin1String(name)) return a;
            if (a->menu()) menus << a->menu();
        }
    return nullptr;
}

// The page control of the document tabs.
inline TBRMRPageControl* Tabs(const TFrmMain& w) { return Named<TBRMRPageControl>(w, "pcContent"); }

// A window of the program without a parent (a companion window of the main window), by its object
// name (a failure when there is none).
inline QWidget* TopLevelNamed(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name)) return w;
    ADD_FAILURE() << "no window " << name;
    return nullptr;
}

// The services the window serves the program's areas with.
inline TMainWindowServices& Services(TFrmMain& w) { return w; }
inline const TMainWindowServices& Services(const TFrmMain& w) { return w; }
