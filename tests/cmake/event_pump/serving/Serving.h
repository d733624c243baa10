#pragma once
// A model-layer header that is handed what serves the window: cmake/CheckNoEventPump.cmake
// passes it (names such as PumpEventsLater or a comment on PumpEvents are not calls).

#include "common/WindowServing.h"
#include "foundation/Xml.h"

// Unlike PumpEvents, the caller decides.
inline void walkServing(const xml::Node& root, TWindowServing* serving)
{
    for (xml::Node c = root.firstChild(); c; c = c.nextSibling()) ServeWindow(serving);
}
