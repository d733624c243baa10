#pragma once
// The window around a navigation pane as the trees' state sees it, recording what it is asked.

#include "trees/NavigationPane.h"

#include <QList>

namespace testsupport {

class StubNavigationHost : public TNavigationHost {
public:
    // What ReviewIndications answers.
    TReviewIndications indications;
    QList<bool> filterButtonStates; // each SetFilterSettingsBtnStatus
    QList<bool> loadingWindowStates; // each ShowLoadingWindow
    int viewTypeShown = 0; // the ShowViewTypeInStatusBar calls

    TReviewIndications ReviewIndications() const override { return indications; }
    void SetFilterSettingsBtnStatus(bool On) override { filterButtonStates << On; }
    void ShowLoadingWindow(bool Show) override { loadingWindowStates << Show; }
    void ShowViewTypeInStatusBar() override { ++viewTypeShown; }
};

} // namespace testsupport
