#pragma once
// The main window's commands that belong to no area of their own: Exit, the table of contents'
// two views with their switch, and the filter settings and grouping option of the View menu. The
// controller makes and owns their actions and registers them in the window's command registry;
// what a command means for the window, its host carries out.

#include "foundation/ModelEnums.h"

#include <QObject>
#include <QString>

class QAction;
class TCommandRegistry;

// What these commands ask of the window.
class TWindowCommandsHost {
public:
    virtual ~TWindowCommandsHost() = default;
    // Closes the window, which ends the program (a close asked for while a step runs waits for it).
    virtual void CloseWindow() = 0;
    // The view of the table of contents shown.
    virtual TTOCViewType TocViewType() const = 0;
    // Shows the table of contents in `Type` where it has the two views; the view controls follow.
    virtual void SwitchTocViewType(TTOCViewType Type) = 0;
    // The filter settings dialog.
    virtual void ShowFilterSettings() = 0;
};

class TWindowCommands : public QObject {
    Q_OBJECT
public:
    // Makes the commands, each registered in `Commands` under its id: "File.Exit",
    // "View.CurrentView", "View.CumulativeView", "View.SwitchView", "View.Filters" and
    // "View.GroupByRelatedSequence".
    TWindowCommands(TCommandRegistry& Commands, TWindowCommandsHost& Host, QObject* Parent);

    // The view items check `Type`'s item; the switch command gets `SwitchCaption` (the other view).
    void ShowViewType(TTOCViewType Type, const QString& SwitchCaption);
    // "S&witch to ... View": the view that is not shown.
    void SwitchViewClick();

private:
    TWindowCommandsHost& m_host;
    QAction* m_current = nullptr;
    QAction* m_cumulative = nullptr;
    QAction* m_switch = nullptr;
};
