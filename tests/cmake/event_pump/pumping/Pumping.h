#pragma once
// A model-layer header that serves the event loop itself: cmake/CheckNoEventPump.cmake must
// name it.

#include "foundation/Xml.h"

inline void walkPumping(const xml::Node& root)
{
    for (xml::Node c = root.firstChild(); c; c = c.nextSibling()) PumpEvents();
}
