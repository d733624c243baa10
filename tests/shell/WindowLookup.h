#pragma once
// Controls of the main window found as a user-level test finds them: by their object names.

#include "foundation/widgets/DblClickPageControl.h"
#include "shell/UMain.h"

#include <QString>

#include <gtest/gtest.h>

// The named control of the window (a failure when there is none).
template <class T> T* Named(const TFrmMain& w, const char* name)
{
    T* found = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The page control of the document tabs.
inline TBRMRPageControl* Tabs(const TFrmMain& w) { return Named<TBRMRPageControl>(w, "pcContent"); }
