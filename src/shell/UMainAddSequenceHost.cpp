#include "shell/UMainTreeHost.h"

#include "checksum/ChecksumController.h"
#include "shell/UMain.h"
#include "trees/NavigationPane.h"
#include "trees/VirtualTree.h"

TMainAddSequenceHost::TMainAddSequenceHost(TFrmMain& Window) : m_window(Window) { }

int TMainAddSequenceHost::ConfirmCloseOpenedDocuments() { return m_window.ConfirmCloseOpenedDocuments(); }

bool TMainAddSequenceHost::ChooseFolder(const QString& Caption, QString& Folder)
{
    return BrowseForFolder(Caption, QString(), Folder, true, &m_window);
}

QStringList& TMainAddSequenceHost::AddWarnings() { return m_window.BrokenSubmissionsInfoList; }

void TMainAddSequenceHost::ShowAddWarnings() { m_window.ShowWarningInformation(); }

void TMainAddSequenceHost::StopChecksumRun()
{
    if (m_window.ChecksumControl) m_window.ChecksumControl->Shutdown();
}

void TMainAddSequenceHost::ClearTreesForRebuild()
{
    TFrmMain& w = m_window;
    w.m_treeState.ClearHiddenByFilters();
    for (TVirtualStringTree* tree : w.Navigation().Trees()) tree->Clear();
    w.Navigation().ShowPage(TNavigationPane::pgTOC);
    w.Navigation().SetPageVisible(TNavigationPane::pgNeeS, false);
}

void TMainAddSequenceHost::ShowRebuiltApplication(const QString& Region, qint64 ReadStart)
{
    TOpenFolderHost& open = m_window;
    open.BuildTableOfContents(Region, ReadStart);
    open.FinishOpen(Region);
}

void TMainAddSequenceHost::RestartReviewSession() { m_window.StartReviewSession(); }
