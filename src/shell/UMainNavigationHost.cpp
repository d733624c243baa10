/*
 * Passes what the navigation pane asks of its surroundings straight to the window's steps, holding
 * only a reference, so the window must outlive this host's last call.
 */
#include "shell/UMainNavigationHost.h"

#include "shell/UMainParts.h"

TMainNavigationHost::TMainNavigationHost(TMainWindowSteps& Window, QObject* Parent) : QObject(Parent), m_window(Window)
{ }

TReviewIndications TMainNavigationHost::ReviewIndications() const { return m_window.ReviewIndications(); }

void TMainNavigationHost::SetFilterSettingsBtnStatus(bool On) { m_window.SetFilterSettingsBtnStatus(On); }

void TMainNavigationHost::ShowLoadingWindow(bool Show) { m_window.ShowLoadingWindow(Show); }

void TMainNavigationHost::ShowViewTypeInStatusBar() { m_window.ShowViewTypeInStatusBar(); }
