#include "shell/UMainTreeHost.h"

#include "shell/DocumentInfo.h"
#include "shell/UMain.h"
#include "trees/NavigationPane.h"
#include "trees/VirtualTree.h"

TMainItemHost::TMainItemHost(TFrmMain& Window) : m_window(Window) { }

TItemCommandsWidgets TMainItemHost::Widgets() const
{
    TItemCommandsWidgets w;
    w.TreeMenu = m_window.pmVSTeCTD;
    w.PrintJob = m_window.PrintJob1;
    w.PrintJobButton = m_window.tbnPrintJob;
    w.Chronology = m_window.Chronology1;
    return w;
}

TVirtualStringTree* TMainItemHost::MenuTree() const
{
    TNavigationPane& nav = m_window.Navigation();
    if (nav.IsPageShown(TNavigationPane::pgTOC)) return nav.TocTree();
    if (nav.IsPageShown(TNavigationPane::pgSequences)) return nav.SequenceTree();
    return nullptr;
}

bool TMainItemHost::HasTableOfContents() const
{
    TVirtualStringTree* toc = m_window.Navigation().TocTree();
    return toc && toc->GetFirst();
}

void TMainItemHost::AddToPrintList(const QList<PItemNodeInfo>& Records)
{
    if (m_window.DocumentInfoControl) m_window.DocumentInfoControl->AddToPrintList(Records);
}

QString TMainItemHost::ApplicationDisplayText() const { return m_window.m_treeState.AppDisplayInfo; }
