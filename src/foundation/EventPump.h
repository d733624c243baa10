#pragma once
// Long work on the main thread lets the window repaint through one throttled helper, and a busy
// guard keeps a second Open or a close from re-entering while it runs.

#include "common/WindowServing.h"

#include <QString>

// Processes pending events (user input excluded, but for what a PumpUserInput lets through) at
// most every 40 ms.
void PumpEvents();
// Same, without the throttle (after a step the user must see at once).
void PumpEventsNow();
// The window served by PumpEvents, for the model layer's long steps on the main thread.
TWindowServing& EventPumpServing();

class QObject;

// While one lives, the pump delivers user input too, through `gate`: an event filter put on the
// application for that time, which lets through only what may answer during the long step (the
// loading window's Cancel) and swallows the rest. Main thread; nests.
class PumpUserInput {
public:
    explicit PumpUserInput(QObject* gate);
    ~PumpUserInput();
    PumpUserInput(const PumpUserInput&) = delete;
    PumpUserInput& operator=(const PumpUserInput&) = delete;

private:
    QObject* m_gate;
};

class BusyGuard {
public:
    explicit BusyGuard(const QString& what = QString());
    ~BusyGuard();
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

    // True while any guard is alive on the main thread.
    static bool IsBusy();
    // What the running guard was created for ("" when idle).
    static QString CurrentWork();

private:
    QString m_previous;
};
