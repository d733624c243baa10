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

TMainTreeHost::TMainTreeHost(const TMainWindowParts& Window) : m_window(Window) { }

TTreeCommandsWidgets TFrmMain::TreeCommandsWidgets() const
{
    const TFrmMain& w = *this;
    TTreeCommandsWidgets t;
    t.TreeMenu = w.pmVSTeCTD;
    t.SwitchView = w.Command("View.SwitchView");
    t.ViewThisSectionOnly = w.Command("TreeMenu.ViewThisSectionOnly");
    t.VerifyChecksum = w.Command("TreeMenu.VerifyChecksum");
    // The tree popup's items that the other controllers made.
    auto& made = t.MadeElsewhere;
    if (TCrossReferenceController* crossRef = w.CrossRefControl)
        made[piLeafsReferenceSameFile] = crossRef->LeafListreferrencedthesamefile1;
    if (auto* dialogs = w.findChild<TShellDialogs*>(QString(), Qt::FindDirectChildrenOnly)) {
        made[piViewRevisions] = dialogs->ViewRevisions1;
        made[piChronology] = dialogs->Properties1;
    }
    if (TItemCommands* items = w.ItemControl) {
        made[piOpenCoverLetter] = items->OpenCoverLetter1;
        made[piOpenApplicationForm] = items->OpenApplicationForm1;
        made[piAddToPrintJob] = items->miAddToPrint;
    }
    if (TExportController* exports = w.ExportControl) {
        made[piExportTOC] = exports->ExporttoWordDocument1;
        made[piExportSection] = exports->mniSaveSection;
        made[piExportBaseline] = exports->mniExportCurrentView;
    }
    t.BookmarksList = w.lvOfflineList;
    t.BottomPane = w.pcBottom;
    if (w.SearchControl) t.ClearGoesBefore = w.SearchControl->sbtnExportSR;
    t.BookmarksButton = w.tbnBookmarks;
    return t;
}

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
    m_window.Navigation.ShowPage(TNavigationPane::pgActivities);
    if (m_window.Activities) m_window.Activities->BuildActivityView(Sequence);
}

void TMainTreeHost::SetJumpTarget(TVirtualNode* Node) { m_window.TreeState.JumpToNode = Node; }

void TMainTreeHost::ShowSearchResults()
{
    if (m_window.Search) m_window.Search->SearchResult1Click();
}

bool TMainTreeHost::HasSearchResults() const
{
    const TSearchController* search = m_window.Search;
    return search
        && (search->lvSearchResult->ReportModel()->rowCount() > 0
            || search->lvSearchResultSTF->ReportModel()->rowCount() > 0);
}

void TMainTreeHost::ClearSearchResults()
{
    if (m_window.Search) m_window.Search->mniRemoveAllSRClick();
}
