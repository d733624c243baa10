// The main window's part of its dialogs (TShellDialogsHost): the views the Options dialog brings
// up to date, the start pages and positions a new language restores, the tab the revisions
// window opens.

#include "documents/DocumentTabs.h"
#include "foundation/widgets/ControlPositions.h"
#include "foundation/widgets/MainWindowServices.h"
#include "search/SearchController.h"
#include "shell/OpenFolder.h"
#include "shell/ShellDialogs.h"
#include "shell/UMain.h"
#include "shell/UMainParts.h"
#include "shell/uSubmissionHistory.h"
#include "trees/NavigationPane.h"
#include "trees/VirtualTree.h"

#include <QAction>
#include <QDateTime>

// Serves the dialogs from the parts the window hands it and the window's steps.
class TMainDialogsHost final : public QObject, public TShellDialogsHost {
public:
    explicit TMainDialogsHost(const TMainWindowParts& Window) : m_window(Window) { }

    TTreeHost& TreeState() override { return m_window.TreeState; }
    QString ApplicationDisplayText() const override { return m_window.TreeState.AppDisplayInfo; }
    TActivityView* Activities() override { return m_window.Activities; }
    bool WriteConfig(TConfigItem& Config) override { return m_window.Steps.WriteConfigItemToXml(Config); }

    void OpenInNewTab(PItemNodeInfo Record, QTreeView* Tree) override
    {
        m_window.Documents.OpenDocFile(Record, true, TTreeRow{qobject_cast<TVirtualStringTree*>(Tree), nullptr});
    }
    void ShowStartPages() override { m_window.Steps.ShowStartPages(); }
    void ShowHelpPage(const QString& Page) override { m_window.Steps.ShowLocalPage(Page); }
    void RestoreWindowPositions() override { m_window.Steps.RestoreWindowPositions(); }
    void ResetLifecycleMode() override { m_window.Steps.ResetLifecycleMode(); }
    void MarkStudyTreesOutOfDate() override { m_window.Steps.MarkStudyTreesOutOfDate(); }
    void CloseAllDocuments() override { m_window.Documents.CloseAllTabs1Click(nullptr); }
    void ResetSearch() override
    {
        if (!m_window.Search) return;
        m_window.Search->btnStopSearchExClick();
        m_window.Search->ApplicationOpened();
    }
    void RebuildTableOfContents(const QString& Region) override
    {
        m_window.Steps.ClearTree(m_window.Navigation.TocTree());
        m_window.OpenSteps.BuildTableOfContents(Region, QDateTime::currentMSecsSinceEpoch());
    }
    void RebuildSequenceTree() override
    {
        m_window.Steps.ClearTree(m_window.Navigation.SequenceTree());
        m_window.TreeState.SetSequencesFiltered(false);
        m_window.Steps.SequencesPageShown();
    }
    QMenu* TreeMenu() override { return m_window.TreeMenu; }
    QTabWidget* ResultPages() override { return m_window.BottomPane; }
    TFrmSubmissionHistory* RevisionsWindow() override
    {
        return qobject_cast<TFrmSubmissionHistory*>(m_window.RevisionsWindow);
    }

private:
    const TMainWindowParts m_window;
};

void TFrmMain::CreateShellDialogs()
{
    auto* host = new TMainDialogsHost(Parts());
    auto* dialogs = new TShellDialogs(*this, *host, Navigation(), this);
    // The host goes with the dialogs it serves.
    host->setParent(dialogs);
    // While the revisions window shows, it follows the document of the active tab.
    connect(m_documents, &TDocumentTabs::activeDocumentShown, dialogs, &TShellDialogs::FollowActiveDocument);
    connect(m_documents, &TDocumentTabs::pagePropertiesRequested, dialogs, &TShellDialogs::ShowPageProperties);
}

void TFrmMain::RestoreWindowPositions()
{
    RestoreControlPositions(this);
    SetPCLeftWidth();
}

void TFrmMain::ResetLifecycleMode()
{
    LifecycleModel = lmDoNotCascade;
    ShowLifecycleModeInStatusBar();
}

void TFrmMain::MarkStudyTreesOutOfDate() { needToRefreshSTF = true; }
