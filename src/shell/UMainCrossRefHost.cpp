/*
 * Answers the questions the cross-reference commands ask of the main window by passing each one on
 * to the window part that knows. The host creates the controller and hands it itself, so calls run
 * both ways: navigation signals go straight to the controller, which comes back here for trees,
 * pages, tabs and windows. Nothing is cached; each answer is read from the window's parts at the
 * moment of the call.
 */
#include "shell/UMainCrossRefHost.h"

#include "documents/DocumentTabs.h"
#include "shell/uSubmissionHistory.h"
#include "trees/NavigationPane.h"
#include "trees/VirtualTree.h"
#include "trees/uReferrencedSF.h"

#include <QAction>
#include <QMenu>

TMainCrossRefHost::TMainCrossRefHost(const TMainWindowParts& Window, QObject* Parent)
    : QObject(Parent), m_window(Window)
{
    setObjectName(QStringLiteral("MainCrossRefHost"));
    // The window's parts are already stored in m_window here, so the controller can call back into
    // this host while it is being built.
    m_commands = new TCrossReferenceController(*this, this);
    TNavigationPane& nav = Window.Navigation;
    connect(&nav, &TNavigationPane::currentViewFilled, m_commands, &TCrossReferenceController::CurrentViewFilled);
    connect(&nav, &TNavigationPane::treeClicked, m_commands, &TCrossReferenceController::VSTeCTDTOCClick);
}

TMainWindowServices& TMainCrossRefHost::Services() { return m_window.Services; }

TTreeHost& TMainCrossRefHost::TreeState() { return m_window.TreeState; }

TVirtualStringTree* TMainCrossRefHost::Tree(TTreeKind Which) { return m_window.Navigation.Tree(Which); }

bool TMainCrossRefHost::IsPageShown(TNavigationPane::TPage Page) { return m_window.Navigation.IsPageShown(Page); }

bool TMainCrossRefHost::IsPageVisible(TNavigationPane::TPage Page) { return m_window.Navigation.IsPageVisible(Page); }

void TMainCrossRefHost::ShowPage(TNavigationPane::TPage Page) { m_window.Navigation.ShowPage(Page); }

void TMainCrossRefHost::RestoreNavigation() { m_window.Navigation.Restore(); }

// Gives null when no tab is current or the index has no entry, for example index 2 with two
// entries.
PItemNodeInfo TMainCrossRefHost::ActiveTabRecord()
{
    const TDocumentTabs& tabs = m_window.Documents;
    const int tab = tabs.CurrentIndex();
    return tab >= 0 && tab < tabs.Entries().size() ? tabs.Entries()[tab] : nullptr;
}

QTreeView* TMainCrossRefHost::ActiveTabTree() { return m_window.Documents.RowOf(ActiveTabRecord()).Tree; }

void TMainCrossRefHost::ShowRecordDocument(PItemNodeInfo Record, QTreeView* Tree)
{
    TDocumentTabs& tabs = m_window.Documents;
    if (tabs.ActivateTabOf(Record)) {
        tabs.pcContentChange();
        return;
    }
    // A record that already has a tab returned above; this path dereferences the record, so it
    // must not be null.
    Record->NeedFreeManually = false;
    tabs.OpenDocFile(Record, true, TTreeRow{qobject_cast<TVirtualStringTree*>(Tree), nullptr});
}

TFrmSubmissionHistory* TMainCrossRefHost::RevisionsWindow()
{
    return qobject_cast<TFrmSubmissionHistory*>(m_window.RevisionsWindow);
}

TFrmReferrencedSF* TMainCrossRefHost::CrossReferencesWindow()
{
    return qobject_cast<TFrmReferrencedSF*>(m_window.SharedFilesWindow);
}

QMenu* TMainCrossRefHost::TreeMenu() { return m_window.TreeMenu; }

QAction* TMainCrossRefHost::TabMenuCommand()
{
    return m_window.Documents.TabMenu()->findChild<QAction*>(QStringLiteral("miLeafListReferencedSameFile"));
}
