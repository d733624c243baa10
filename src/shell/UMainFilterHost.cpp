#include "shell/UMainFilterHost.h"

#include "foundation/OpenedApplication.h"
#include "shell/UMain.h"
#include "trees/ActivityView.h"
#include "trees/NavigationPane.h"

TMainFilterHost::TMainFilterHost(TFrmMain& Window) : m_window(Window) { }

TVirtualStringTree* TMainFilterHost::TocTree() const { return m_window.Navigation().TocTree(); }

TVirtualStringTree* TMainFilterHost::SequenceTree() const { return m_window.Navigation().SequenceTree(); }

QString TMainFilterHost::Region() const
{
    const TOpenedApplication* shown = m_window.ShownApplication();
    return shown && shown->ApplicationInfo ? shown->ApplicationInfo->Region : QString();
}

void TMainFilterHost::WriteConfig() { m_window.WriteConfigItemToXml(m_window.TreeState().ConfigItem); }

void TMainFilterHost::SetFilterSettingsBtnStatus(bool On) { m_window.SetFilterSettingsBtnStatus(On); }

void TMainFilterHost::UpdateModuleFilterButtons() { m_window.UpdateModuleFilterButtons(); }

void TMainFilterHost::ResetToCurrentView() { m_window.ResetToCurrentView(); }

void TMainFilterHost::ResetAllFilters() { m_window.ResetAllFilters(); }

void TMainFilterHost::ActivityFilters(bool Full)
{
    if (TActivityView* activities = m_window.ActivityView()) activities->DoAllAVFilters(Full);
}

void TMainFilterHost::ShowViewMode(const QString& Category)
{
    if (TActivityView* activities = m_window.ActivityView()) activities->ShowViewMode(Category);
}
