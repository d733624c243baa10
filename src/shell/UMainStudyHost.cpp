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
#include "shell/uSubmissionHistory.h"
#include "trees/NavigationPane.h"
#include "trees/StudyViews.h"
#include "trees/VirtualTree.h"

#include <QAction>

// A friend of the window: it serves the study commands from the window's private parts.
class TMainWindowStudyHost final : public QObject, public TStudyCommandsHost {
public:
    explicit TMainWindowStudyHost(TFrmMain& Window) : m_window(Window) { }

    TTOCViewType ViewType() const override { return m_window.m_treeState.TOCViewType; }
    TReviewIndications ReviewIndications() const override { return m_window.ReviewIndications(); }
    QStringList ReviewStatuses() const override { return m_window.ReviewStatusList; }
    QString ApplicationDisplayText() const override { return m_window.m_treeState.AppDisplayInfo; }
    TFrmSubmissionHistory* RevisionsWindow() override
    {
        return qobject_cast<TFrmSubmissionHistory*>(m_window.FrmSubmissionHistory);
    }
    TFrmReferrencedSF* CrossReferenceWindow() override
    {
        return m_window.CrossRefControl ? m_window.CrossRefControl->Window() : nullptr;
    }

    bool HasTableOfContents() const override { return m_window.Navigation().TocTree()->GetFirst() != nullptr; }
    bool IsStudyPageVisible() const override { return m_window.Navigation().IsPageVisible(TNavigationPane::pgStudies); }
    bool IsStudyPageShown() const override { return m_window.Navigation().IsPageShown(TNavigationPane::pgStudies); }
    void ShowStudyPage() override { m_window.Navigation().ShowPage(TNavigationPane::pgStudies); }
    bool BuildStudyPage() override
    {
        return m_window.StudyControl && m_window.StudyControl->PageShown(m_window.LoadSTFView);
    }
    void SwitchView() override
    {
        if (m_window.SwitchView1) m_window.SwitchView1->trigger();
    }

    void OpenNode(TVirtualStringTree* Tree, TVirtualNode* Node) override
    {
        if (m_window.StudyControl) m_window.OpenViewNode(Tree, Node);
    }
    void OpenInNewWindow(PItemNodeInfo Record) override { m_window.Documents().OpenItemInNewWindow(Record); }
    void OpenOutside(PItemNodeInfo Record, bool InBrowser) override
    {
        m_window.Documents().OpenItemOutside(Record, InBrowser);
    }
    void LocateInFileManager(PItemNodeInfo Record) override { m_window.Documents().LocateItemInExplorer(Record); }
    void ExpandAll(bool Outline) override
    {
        if (Outline && m_window.TreeControl) m_window.TreeControl->btnOpenNodeClick();
        if (!Outline && m_window.StudyControl) m_window.StudyControl->ExpandCurClick();
    }
    void CollapseAll(bool Outline) override
    {
        if (Outline && m_window.TreeControl) m_window.TreeControl->btnCloseNodeClick();
        if (!Outline && m_window.StudyControl) m_window.StudyControl->CollapseCurClick();
    }
    void ShowStudiesReport() override
    {
        if (m_window.ReportsControl) m_window.ReportsControl->DisplayStudyList1Click();
    }
    void ShowTrackingTable() override
    {
        if (m_window.ReportsControl) m_window.ReportsControl->SubmissionMatrix1Click();
    }
    void ShowStudyList() override
    {
        if (m_window.ReportsControl) m_window.ReportsControl->ShowStudyList();
    }
    void AddToPrintJob(PItemNodeInfo Record) override
    {
        if (m_window.DocumentInfoControl) m_window.DocumentInfoControl->AddToPrintList({Record});
    }
    void AddToBookmarks(PItemNodeInfo Record, QTreeView* Tree) override
    {
        if (!m_window.DocumentInfoControl) return;
        m_window.DocumentInfoControl->AddToOfflineList(Record, Tree);
        if (m_window.TreeControl && m_window.TreeControl->Bookmarks())
            m_window.TreeControl->Bookmarks()->ShowBookmarksPage();
    }
    void VerifyChecksum(PItemNodeInfo Record) override
    {
        if (m_window.ChecksumControl) m_window.ChecksumControl->VerifyItem(Record);
    }
    void AddToDocumentList(TVirtualStringTree* Tree) override
    {
        if (m_window.ReviewControl) m_window.ReviewControl->miAddToMyDocumentListClick(Tree);
    }
    void ShowNotes() override
    {
        if (m_window.ReviewControl) m_window.ReviewControl->miNotesClick();
    }
    void ShowTasks() override
    {
        if (m_window.ReviewControl) m_window.ReviewControl->miTasksClick();
    }
    void ShowSetReviewStatus() override
    {
        if (m_window.ReviewControl) m_window.ReviewControl->miSetReviewStatusClick();
    }
    void SetReviewStatus(const QString& Caption) override { m_window.SetReviewStatusMenuClick(Caption); }

private:
    TFrmMain& m_window;
};

void TFrmMain::CreateStudyCommands()
{
    auto* host = new TMainWindowStudyHost(*this);
    StudyCommands = new TStudyCommands(*this, *host, m_nav->StudyOutlineTree(), m_nav->StudyCategoryTree(),
                                       TimerBuildStudyList, this);
    // The host goes with the commands it serves.
    host->setParent(StudyCommands);
    // The outline is built behind the "Please wait..." window.
    if (StudyControl)
        connect(StudyControl, &TStudyViews::buildProgress, StudyCommands,
                [this](bool Starting) { StudyCommands->ShowBuildProgress(Starting); });
}
