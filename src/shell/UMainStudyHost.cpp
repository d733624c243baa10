// The main window's part of the study page's commands (TStudyCommandsHost): what the commands
// ask of the window's state and what they hand to the window's other areas.

#include "documents/DocumentTabs.h"
#include "foundation/Timer.h"
#include "checksum/ChecksumController.h"
#include "reports/ReportsController.h"
#include "shell/BookmarksPane.h"
#include "shell/CrossReferenceController.h"
#include "shell/DocumentInfo.h"
#include "review/session/ReviewCommands.h"
#include "shell/StudyCommands.h"
#include "shell/TreeCommands.h"
#include "shell/UMain.h"
#include "shell/UMainParts.h"
#include "shell/uSubmissionHistory.h"
#include "trees/NavigationPane.h"
#include "trees/StudyViews.h"
#include "trees/VirtualTree.h"

#include <QAction>

// Serves the study commands from the parts the window hands it.
class TMainWindowStudyHost final : public QObject, public TStudyCommandsHost {
public:
    // `LoadStudyView`: the window's mark that the study page is still to be built; `SwitchView`:
    // the View menu's switch between the current and the cumulative view; `ListTimer`: the
    // window's timer that shows the studies list.
    TMainWindowStudyHost(const TMainWindowParts& Window, bool& LoadStudyView, QAction* SwitchView, TTimer* ListTimer)
        : m_window(Window), m_loadStudyView(LoadStudyView), m_switchView(SwitchView), m_listTimer(ListTimer)
    {
        setObjectName(QStringLiteral("MainStudyHost"));
    }

    // The pane keeps the trees, so a command asks here for the one of a given kind instead of
    // holding a pointer of its own.
    TVirtualStringTree* Tree(TTreeKind Which) override { return m_window.Navigation.Tree(Which); }
    void SetStudyListTimer(bool On) override
    {
        // The timer may be null. The request is then dropped, and CreateStudyCommands tests the
        // same pointer before it connects the tick.
        if (m_listTimer) m_listTimer->SetEnabled(On);
    }

    // Read from the shared tree state at each call, so a change made by
    // TFrmMain::SwitchTOCViewType is seen by the next command.
    TTOCViewType ViewType() const override { return m_window.TreeState.TOCViewType; }
    TReviewIndications ReviewIndications() const override { return m_window.Steps.ReviewIndications(); }
    QStringList ReviewStatuses() const override { return m_window.ReviewStatuses; }
    QString ApplicationDisplayText() const override { return m_window.TreeState.AppDisplayInfo; }
    TFrmSubmissionHistory* RevisionsWindow() override
    {
        // The window's pointer has a more general type. The cast yields null when there is no such
        // window or it is of another class, so a caller has to test the result.
        return qobject_cast<TFrmSubmissionHistory*>(m_window.RevisionsWindow);
    }
    TFrmReferrencedSF* CrossReferenceWindow() override
    {
        return m_window.CrossReferences ? m_window.CrossReferences->Window() : nullptr;
    }

    // The first node stands for the whole answer: a tree without one has no table of contents
    // loaded.
    bool HasTableOfContents() const override { return m_window.Navigation.TocTree()->GetFirst() != nullptr; }
    bool IsStudyPageVisible() const override { return m_window.Navigation.IsPageVisible(TNavigationPane::pgStudies); }
    bool IsStudyPageShown() const override { return m_window.Navigation.IsPageShown(TNavigationPane::pgStudies); }
    void ShowStudyPage() override { m_window.Navigation.ShowPage(TNavigationPane::pgStudies); }
    // The flag passed is the window's own, not a copy from construction time, so a rebuild asked
    // for by SwitchTOCViewType counts here. Without a study view the answer is false and nothing
    // is built.
    bool BuildStudyPage() override { return m_window.Studies && m_window.Studies->PageShown(m_loadStudyView); }
    void SwitchView() override
    {
        // Triggering the menu's action runs whatever is connected to it, so the study page and the
        // View menu share one path for the switch.
        if (m_switchView) m_switchView->trigger();
    }

    void OpenNode(TVirtualStringTree* Tree, TVirtualNode* Node) override
    {
        // Steps has no null test because it is not a pointer. The test on the study view drops the
        // request when there are no study trees a node could come from.
        if (m_window.Studies) m_window.Steps.OpenViewNode(Tree, Node);
    }
    void OpenInNewWindow(PItemNodeInfo Record) override { m_window.Documents.OpenItemInNewWindow(Record); }
    void OpenOutside(PItemNodeInfo Record, bool InBrowser) override
    {
        m_window.Documents.OpenItemOutside(Record, InBrowser);
    }
    void LocateInFileManager(PItemNodeInfo Record) override { m_window.Documents.LocateItemInExplorer(Record); }
    void ExpandAll(bool Outline) override
    {
        // The two tests exclude each other: the outline belongs to the tree commands, the other
        // tree to the study view. With Outline true and no tree commands nothing happens, and the
        // study view is not tried instead.
        if (Outline && m_window.TreeCommands) m_window.TreeCommands->btnOpenNodeClick();
        if (!Outline && m_window.Studies) m_window.Studies->ExpandCurClick();
    }
    void CollapseAll(bool Outline) override
    {
        // Same split as in ExpandAll. Keep the two in step, or a tree could be expanded by one
        // part and collapsed by another.
        if (Outline && m_window.TreeCommands) m_window.TreeCommands->btnCloseNodeClick();
        if (!Outline && m_window.Studies) m_window.Studies->CollapseCurClick();
    }
    void ShowStudiesReport() override
    {
        if (m_window.Reports) m_window.Reports->DisplayStudyList1Click();
    }
    void ShowTrackingTable() override
    {
        if (m_window.Reports) m_window.Reports->SubmissionMatrix1Click();
    }
    void ShowStudyList() override
    {
        if (m_window.Reports) m_window.Reports->ShowStudyList();
    }
    void AddToPrintJob(PItemNodeInfo Record) override
    {
        // The receiver takes a list of records, so the single one is wrapped in a list of one.
        if (m_window.DocumentInfo) m_window.DocumentInfo->AddToPrintList({Record});
    }
    void AddToBookmarks(PItemNodeInfo Record, QTreeView* Tree) override
    {
        // Leaving here also keeps the bookmarks page from coming to the front when nothing could
        // be added.
        if (!m_window.DocumentInfo) return;
        m_window.DocumentInfo->AddToOfflineList(Record, Tree);
        // The record is added before the page is shown. Both the tree commands and their pane may
        // be absent, in which case the bookmark is still added but no page is raised.
        if (m_window.TreeCommands && m_window.TreeCommands->Bookmarks())
            m_window.TreeCommands->Bookmarks()->ShowBookmarksPage();
    }
    void VerifyChecksum(PItemNodeInfo Record) override
    {
        if (m_window.Checksum) m_window.Checksum->VerifyItem(Record);
    }
    void AddToDocumentList(TVirtualStringTree* Tree) override
    {
        // The tree is passed along so that the review commands act on the one the user chose from.
        // Without review commands this and the three requests below do nothing.
        if (m_window.ReviewCommands) m_window.ReviewCommands->miAddToMyDocumentListClick(Tree);
    }
    void ShowNotes() override
    {
        if (m_window.ReviewCommands) m_window.ReviewCommands->miNotesClick();
    }
    void ShowTasks() override
    {
        if (m_window.ReviewCommands) m_window.ReviewCommands->miTasksClick();
    }
    void ShowSetReviewStatus() override
    {
        if (m_window.ReviewCommands) m_window.ReviewCommands->miSetReviewStatusClick();
    }
    void SetReviewStatus(const QString& Caption) override { m_window.Steps.SetReviewStatusMenuClick(Caption); }

private:
    // Held by value, so the struct given to the constructor may be a temporary. The parts it leads
    // to are not copied and have to outlive this host.
    const TMainWindowParts m_window;
    // Bound to the window's LoadSTFView. The flag must live as long as the host, and
    // BuildStudyPage depends on seeing changes made after construction.
    bool& m_loadStudyView;
    // This and the timer below may be null, so each use tests them first.
    QAction* m_switchView;
    TTimer* m_listTimer;
};

// Call this after the timer and the study view have been made, as SetupActivityAndStudyViews does
// for the latter: the connections below are set up just for those that exist at this moment. From
// then on the page change handler in SetupActivityAndStudyViews goes through StudyCommands instead
// of calling the study view directly.
void TFrmMain::CreateStudyCommands()
{
    // The host comes first because the commands take it by reference. It has no parent until the
    // commands exist to own it.
    auto* host = new TMainWindowStudyHost(Parts(), LoadSTFView, Command("View.SwitchView"), TimerBuildStudyList);
    StudyCommands = new TStudyCommands(*this, *host, this);
    // The host goes with the commands it serves.
    host->setParent(StudyCommands);
    // StudyCommands is the context object of the connection, so a tick is no longer delivered once
    // the commands are gone.
    if (TimerBuildStudyList)
        connect(TimerBuildStudyList, &TTimer::OnTimer, StudyCommands,
                [this] { StudyCommands->TimerBuildStudyListTimer(); });
    // The outline is built behind the "Please wait..." window.
    if (StudyControl)
        connect(StudyControl, &TStudyViews::buildProgress, StudyCommands,
                [this](bool Starting) { StudyCommands->ShowBuildProgress(Starting); });
}
