#pragma once
// A window-layer header with places that serve the event loop: places.txt lists them all (the
// check passes), stale-places.txt lists the first and one that is not here (the check names the
// nested loop it misses and the place it does not find). The busy guard's header is no fault in
// the window's layers.

#include "foundation/EventPump.h"

#include <QEventLoop>

inline void showStatusNow() { PumpEventsNow(); }

inline void waitNested()
{
    QEventLoop loop;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
