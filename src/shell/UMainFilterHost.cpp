/*
 * Carries the filter commands' requests to the main window: trees and page state come from the
 * navigation pane, resets and button pictures go to the window's steps, and view changes go to the
 * activity view.
 */
#include "shell/UMainFilterHost.h"

#include "foundation/OpenedApplication.h"
#include "foundation/widgets/MainWindowServices.h"
#include "shell/OpenFolder.h"
#include "trees/ActivityView.h"
#include "trees/NavigationPane.h"

TMainFilterHost::TMainFilterHost(const TMainWindowParts& Window) : m_window(Window) { }

TVirtualStringTree* TMainFilterHost::TocTree() const { return m_window.Navigation.TocTree(); }

TVirtualStringTree* TMainFilterHost::SequenceTree() const { return m_window.Navigation.SequenceTree(); }

QString TMainFilterHost::Region() const
{
    const TOpenedApplication* shown = m_window.Services.ShownDocument().get();
    // The region is empty both when no document is shown and when the one shown has no application
    // information, so callers cannot tell the two apart.
    return shown && shown->ApplicationInfo ? shown->ApplicationInfo->Region : QString();
}

void TMainFilterHost::WriteConfig() { m_window.Services.SaveConfig(); }

void TMainFilterHost::SetFilterSettingsBtnStatus(bool On) { m_window.Steps.SetFilterSettingsBtnStatus(On); }

void TMainFilterHost::UpdateModuleFilterButtons() { m_window.Steps.UpdateModuleFilterButtons(); }

void TMainFilterHost::ResetToCurrentView() { m_window.OpenSteps.ResetToCurrentView(); }

void TMainFilterHost::ResetAllFilters() { m_window.Steps.ResetAllFilters(); }

void TMainFilterHost::ActivityFilters(bool Full)
{
    // The activity view may be absent; the request is then dropped.
    if (TActivityView* activities = m_window.Activities) activities->DoAllAVFilters(Full);
}

bool TMainFilterHost::SequencesInFront() const { return m_window.Navigation.IsPageShown(TNavigationPane::pgSequences); }

void TMainFilterHost::ShowViewMode(const QString& Category)
{
    if (TActivityView* activities = m_window.Activities) activities->ShowViewMode(Category);
}
