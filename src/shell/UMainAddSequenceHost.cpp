/*
 * Answers the requests made while a sequence is added by passing them to the window's steps,
 * checksum controller, navigation pane and open steps. ClearTreesForRebuild empties the trees, so
 * it has to come before ShowRebuiltApplication builds the table of contents again.
 */
#include "shell/UMainTreeHost.h"

#include "checksum/ChecksumController.h"
#include "shell/UMain.h"
#include "trees/NavigationPane.h"
#include "trees/VirtualTree.h"

TMainAddSequenceHost::TMainAddSequenceHost(const TMainWindowParts& Window, QStringList& Warnings, QWidget* Owner)
    : m_window(Window), m_warnings(Warnings), m_owner(Owner)
{ }

int TMainAddSequenceHost::ConfirmCloseOpenedDocuments() { return m_window.Steps.ConfirmCloseOpenedDocuments(); }

bool TMainAddSequenceHost::ChooseFolder(const QString& Caption, QString& Folder)
{
    return BrowseForFolder(Caption, QString(), Folder, true, m_owner);
}

QStringList& TMainAddSequenceHost::AddWarnings() { return m_warnings; }

void TMainAddSequenceHost::ShowAddWarnings() { m_window.Steps.ShowWarningInformation(); }

void TMainAddSequenceHost::StopChecksumRun()
{
    // The window may have no checksum controller, and then there is no run to stop.
    if (m_window.Checksum) m_window.Checksum->Shutdown();
}

void TMainAddSequenceHost::ClearTreesForRebuild()
{
    m_window.TreeState.ClearHiddenByFilters();
    for (TVirtualStringTree* tree : m_window.Navigation.Trees()) tree->Clear();
    // The contents page comes forward first, so the NeeS page is not the current one when it is
    // hidden.
    m_window.Navigation.ShowPage(TNavigationPane::pgTOC);
    m_window.Navigation.SetPageVisible(TNavigationPane::pgNeeS, false);
}

void TMainAddSequenceHost::ShowRebuiltApplication(const QString& Region, qint64 ReadStart)
{
    TOpenFolderHost& open = m_window.OpenSteps;
    open.BuildTableOfContents(Region, ReadStart);
    open.FinishOpen(Region);
}

void TMainAddSequenceHost::RestartReviewSession() { m_window.Steps.StartReviewSession(); }
