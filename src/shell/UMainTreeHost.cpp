/*
 * Answers what the tree commands ask by passing each question or request on to the part of the
 * main window that does the work. Parts held as pointers are tested at the call: a request to an
 * absent one does nothing, and a question gets null or false. The tree state, the navigation pane
 * and the window's steps are used without a test. Nothing is cached here, so an answer reflects
 * the part's state at the time of the call.
 */
#include "shell/UMainTreeHost.h"

#include "checksum/ChecksumController.h"
#include "exports/ExportController.h"
#include "exports/ReportList.h"
#include "reports/ReportsController.h"
#include "search/SearchController.h"
#include "shell/CrossReferenceController.h"
#include "review/session/ReviewCommands.h"
#include "shell/ShellDialogs.h"
#include "shell/UMain.h"
#include "shell/uSubmissionHistory.h"
#include "trees/ActivityView.h"
#include "trees/NavigationPane.h"

#include <QToolButton>

TMainTreeHost::TMainTreeHost(const TMainWindowParts& Window) : m_window(Window) { }

// Hands out the window's own state, not a copy, so what a command changes in it is seen by the
// other areas.
TTreeHost& TMainTreeHost::TreeState() { return m_window.TreeState; }

TVirtualStringTree* TMainTreeHost::OpenActivityTree() const
{
    return m_window.Activities ? m_window.Activities->GetAVTreeInOpened() : nullptr;
}

bool TMainTreeHost::IsVerifying() const { return m_window.Checksum && m_window.Checksum->isVerifing(); }

QStringList TMainTreeHost::ReviewStatuses() const { return m_window.ReviewStatuses; }

void TMainTreeHost::SetReviewStatus(const QString& Status) { m_window.Steps.SetReviewStatusMenuClick(Status); }

void TMainTreeHost::ShowNotes()
{
    if (m_window.ReviewCommands) m_window.ReviewCommands->miNotesClick();
}

void TMainTreeHost::ShowTasks()
{
    if (m_window.ReviewCommands) m_window.ReviewCommands->miTasksClick();
}

void TMainTreeHost::ShowSetReviewStatus()
{
    if (m_window.ReviewCommands) m_window.ReviewCommands->miSetReviewStatusClick();
}

void TMainTreeHost::AddToMyDocumentList(TVirtualStringTree* Tree)
{
    if (m_window.ReviewCommands) m_window.ReviewCommands->miAddToMyDocumentListClick(Tree);
}

void TMainTreeHost::ShowLeavesReferencingFile(TVirtualStringTree* FileTree)
{
    if (m_window.CrossReferences) m_window.CrossReferences->LeafListreferencedthesamefile2Click(FileTree);
}

void TMainTreeHost::MarkSharedFiles(TVirtualStringTree* FolderTree)
{
    if (m_window.CrossReferences) m_window.CrossReferences->StartFolderRun(FolderTree);
}

void TMainTreeHost::ShowTrackingTable()
{
    if (m_window.Reports) m_window.Reports->SubmissionMatrix1Click();
}

void TMainTreeHost::ShowRegulatoryActivity(TSubmissionInfo* Sequence)
{
    // The page comes to the front even without an activity view; only building the view for the
    // sequence depends on one.
    m_window.Navigation.ShowPage(TNavigationPane::pgActivities);
    if (m_window.Activities) m_window.Activities->BuildActivityView(Sequence);
}

// This is a bare pointer into a tree. TFrmMain::ForgetJumpTarget resets it when the activity trees
// are about to delete the node or a parent of it.
void TMainTreeHost::SetJumpTarget(TVirtualNode* Node) { m_window.TreeState.JumpToNode = Node; }

void TMainTreeHost::ShowSearchResults()
{
    if (m_window.Search) m_window.Search->SearchResult1Click();
}

bool TMainTreeHost::HasSearchResults() const
{
    const TSearchController* search = m_window.Search;
    // One filled list is enough: 0 rows in the first and 3 in the second give true, two empty
    // lists give false.
    return search
        && (search->lvSearchResult->ReportModel()->rowCount() > 0
            || search->lvSearchResultSTF->ReportModel()->rowCount() > 0);
}

void TMainTreeHost::ClearSearchResults()
{
    if (m_window.Search) m_window.Search->mniRemoveAllSRClick();
}

QMenu* TMainTreeHost::TreeMenu() { return m_window.TreeMenu; }

QTreeWidget* TMainTreeHost::BookmarksList() { return m_window.BookmarksList; }

QTabWidget* TMainTreeHost::BottomPane() { return m_window.BottomPane; }

// The export button marks the position. A caller gets null when there is no search controller and
// has to cope with that.
QWidget* TMainTreeHost::ClearGoesBefore() { return m_window.Search ? m_window.Search->sbtnExportSR : nullptr; }
