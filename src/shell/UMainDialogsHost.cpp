// The main window's part of its dialogs (TShellDialogsHost): the views the Options dialog brings
// up to date, the start pages and positions a new language restores, the tab the revisions
// window opens.

#include "documents/DocumentTabs.h"
#include "foundation/widgets/ControlPositions.h"
#include "search/SearchController.h"
#include "shell/ShellDialogs.h"
#include "shell/UMain.h"
#include "shell/uSubmissionHistory.h"
#include "trees/NavigationPane.h"
#include "trees/VirtualTree.h"

#include <QAction>
#include <QDateTime>

// A class of the window, so that it may call the window's own steps.
class TFrmMain::TDialogsHost final : public QObject, public TShellDialogsHost {
public:
    explicit TDialogsHost(TFrmMain& Window) : m_window(Window) { }

    TTreeHost& TreeState() override { return m_window.TreeState(); }
    QString ApplicationDisplayText() const override { return m_window.m_treeState.AppDisplayInfo; }
    TActivityView* Activities() override { return m_window.ActivityControl; }
    bool WriteConfig(TConfigItem& Config) override { return m_window.WriteConfigItemToXml(Config); }

    void OpenInNewTab(PItemNodeInfo Record, QTreeView* Tree) override
    {
        m_window.Documents().OpenDocFile(Record, true, TTreeRow{qobject_cast<TVirtualStringTree*>(Tree), nullptr});
    }
    void ShowStartPages() override { m_window.ShowStartPages(); }
    void ShowHelpPage(const QString& Page) override { m_window.ShowLocalPage(Page); }
    void RestoreWindowPositions() override
    {
        RestoreControlPositions(&m_window);
        m_window.SetPCLeftWidth();
    }
    void ResetLifecycleMode() override
    {
        m_window.LifecycleModel = lmDoNotCascade;
        m_window.ShowLifecycleModeInStatusBar();
    }
    void MarkStudyTreesOutOfDate() override { m_window.needToRefreshSTF = true; }
    void CloseAllDocuments() override { m_window.Documents().CloseAllTabs1Click(nullptr); }
    void ResetSearch() override
    {
        if (!m_window.SearchControl) return;
        m_window.SearchControl->btnStopSearchExClick();
        m_window.SearchControl->ApplicationOpened();
    }
    void RebuildTableOfContents(const QString& Region) override
    {
        m_window.ClearTree(m_window.Navigation().TocTree());
        m_window.BuildTableOfContents(Region, QDateTime::currentMSecsSinceEpoch());
    }
    void RebuildSequenceTree() override
    {
        m_window.ClearTree(m_window.Navigation().SequenceTree());
        m_window.m_treeState.SetSequencesFiltered(false);
        m_window.SequencesPageShown();
    }

private:
    TFrmMain& m_window;
};

void TFrmMain::CreateShellDialogs()
{
    auto* host = new TDialogsHost(*this);
    TShellDialogsWidgets widgets;
    widgets.TreeMenu = pmVSTeCTD;
    widgets.ResultPages = pcBottom;
    widgets.History = qobject_cast<TFrmSubmissionHistory*>(FrmSubmissionHistory);
    auto* dialogs = new TShellDialogs(*this, *host, Navigation(), widgets, this);
    // The host goes with the dialogs it serves.
    host->setParent(dialogs);
    // While the revisions window shows, it follows the document of the active tab.
    connect(m_documents, &TDocumentTabs::activeDocumentShown, dialogs, &TShellDialogs::FollowActiveDocument);
    connect(m_documents, &TDocumentTabs::pagePropertiesRequested, dialogs, &TShellDialogs::ShowPageProperties);
}
