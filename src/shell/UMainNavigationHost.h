#pragma once
// The main window's side of the navigation pane: what the trees' state, which the pane owns, asks
// of the window around the trees.

#include "trees/NavigationPane.h"

#include <QObject>

class TMainWindowSteps;

class TMainNavigationHost : public QObject, public TNavigationHost {
public:
    // Freed with `Parent` (the pane it serves).
    TMainNavigationHost(TMainWindowSteps& Window, QObject* Parent);

    TReviewIndications ReviewIndications() const override;
    void SetFilterSettingsBtnStatus(bool On) override;
    void ShowLoadingWindow(bool Show) override;
    void ShowViewTypeInStatusBar() override;

private:
    TMainWindowSteps& m_window;
};
