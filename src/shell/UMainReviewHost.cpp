#include "shell/UMainReviewHost.h"

#include "documents/DocumentStepping.h"
#include "documents/DocumentTabs.h"
#include "foundation/Timer.h"
#include "review/session/ReviewSession.h"
#include "trees/ActivityView.h"
#include "trees/NavigationPane.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include <QAbstractItemModel>
#include <QFrame>
#include <QMenu>
#include <QVBoxLayout>

TMainReviewHost::TMainReviewHost(const TMainWindowParts& Window, TTimer* RefreshNotes, QFrame* DocumentDock,
                                 QObject* Owner, QObject* Parent)
    : QObject(Parent), m_window(Window), m_owner(Owner), m_refreshTimer(RefreshNotes), m_dock(DocumentDock)
{
    setObjectName(QStringLiteral("MainReviewHost"));
    m_commands = new TReviewCommands(*this, this);
    if (m_refreshTimer) connect(m_refreshTimer, &TTimer::OnTimer, m_commands, &TReviewCommands::TimerRefreshNotesTimer);
    // The notes and tasks window lets go of its item as soon as the item's node or tab is gone.
    for (TVirtualStringTree* tree : Window.Navigation.Trees()) {
        if (!tree) continue;
        connect(tree->Model(), &QAbstractItemModel::rowsRemoved, m_commands, &TReviewCommands::ForgetItemIfGone);
        connect(tree->Model(), &QAbstractItemModel::modelReset, m_commands, &TReviewCommands::ForgetItemIfGone);
    }
    connect(&Window.Documents, &TDocumentTabs::activeTabChanged, m_commands, &TReviewCommands::ActiveTabChanged);
    QMenu* tabMenu = Window.Documents.TabMenu();
    connect(tabMenu, &QMenu::aboutToShow, m_commands,
            [this, tabMenu] { m_commands->HideTabMenuItemsByRights(tabMenu); });
}

TMainWindowServices& TMainReviewHost::Services() { return m_window.Services; }

TVirtualStringTree* TMainReviewHost::Tree(TTree Which)
{
    TNavigationPane& nav = m_window.Navigation;
    switch (Which) {
    case rtToc:
        return nav.TocTree();
    case rtSequences:
        return nav.SequenceTree();
    case rtFolders:
        return nav.FolderTree();
    case rtActivities:
        return m_window.Activities ? m_window.Activities->GetAVTreeInOpened() : nullptr;
    case rtStudyOutline:
        return nav.StudyOutlineTree();
    case rtStudyCategory:
        return nav.StudyCategoryTree();
    case rtNeeS:
        return nav.NeeSTree();
    }
    return nullptr;
}

QList<TVirtualStringTree*> TMainReviewHost::Trees() { return m_window.Navigation.Trees(); }

void TMainReviewHost::SetRefreshTimer(bool On)
{
    if (m_refreshTimer) m_refreshTimer->SetEnabled(On);
}

void TMainReviewHost::PlaceToolStrip(QFrame* Strip)
{
    if (!m_dock) return;
    if (auto* box = qobject_cast<QVBoxLayout*>(m_dock->layout())) box->insertWidget(0, Strip);
}

bool TMainReviewHost::IsPageShown(TNavigationPane::TPage Page) { return m_window.Navigation.IsPageShown(Page); }

bool TMainReviewHost::StudyCategoryInFront() { return m_window.TreeState.StudyTreeInFront() == wiCategory; }

bool TMainReviewHost::CumulativeView() { return m_window.TreeState.TOCViewType != vtCurrentView; }

QList<PItemNodeInfo> TMainReviewHost::TabRecords() { return m_window.Documents.Entries(); }

PItemNodeInfo TMainReviewHost::ActiveTabRecord()
{
    const TDocumentTabs& tabs = m_window.Documents;
    const int tab = tabs.CurrentIndex();
    return tab >= 0 && tab < tabs.Entries().size() ? tabs.Entries()[tab] : nullptr;
}

int TMainReviewHost::CurrentPage()
{
    return m_window.Documents.Count() > 0 ? m_window.Documents.GetCurrentPageNum() : 0;
}

TReviewIndicationJobs* TMainReviewHost::IndicationJobs() { return m_window.ReviewJobs; }

void TMainReviewHost::ExpandSequences(TVirtualStringTree* Tree) { ExpandSubmissionNodes(m_window.TreeState, Tree); }

bool TMainReviewHost::ApplyUserRights(QObject* NotesPane)
{
    return TTesselGlobal::GlobalCtrlWithUserPrivilege(TesselGlobalInstance ? TesselGlobalInstance->GlobalUser : nullptr,
                                                      m_owner, NotesPane);
}
