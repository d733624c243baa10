/*
 * Tells the tree item commands which tree the menu acts on and supplies the display text, print
 * list and menu they need from the window.
 */
#include "shell/UMainTreeHost.h"

#include "shell/DocumentInfo.h"
#include "shell/UMain.h"
#include "trees/NavigationPane.h"
#include "trees/VirtualTree.h"

TMainItemHost::TMainItemHost(const TMainWindowParts& Window) : m_window(Window) { }

TVirtualStringTree* TMainItemHost::MenuTree() const
{
    TNavigationPane& nav = m_window.Navigation;
    // The page in front decides the tree; on pages other than these two the result is null.
    if (nav.IsPageShown(TNavigationPane::pgTOC)) return nav.TocTree();
    if (nav.IsPageShown(TNavigationPane::pgSequences)) return nav.SequenceTree();
    return nullptr;
}

bool TMainItemHost::HasTableOfContents() const
{
    TVirtualStringTree* toc = m_window.Navigation.TocTree();
    // A tree that exists but has no first node counts as no table of contents.
    return toc && toc->GetFirst();
}

void TMainItemHost::AddToPrintList(const QList<PItemNodeInfo>& Records)
{
    if (m_window.DocumentInfo) m_window.DocumentInfo->AddToPrintList(Records);
}

QString TMainItemHost::ApplicationDisplayText() const { return m_window.TreeState.AppDisplayInfo; }

QMenu* TMainItemHost::TreeMenu() const { return m_window.TreeMenu; }
