#include "shell/ItemCommands.h"

#include "documents/DocumentTabs.h"
#include "documents/uPrintList.h"
#include "parsing/ParseModule.h"
#include "search/uSubmissionInfoList.h"
#include "shell/DocumentInfo.h"
#include "shell/UMain.h"
#include "shell/uDetail.h"
#include "trees/NavigationPane.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

TItemCommands::TItemCommands(TFrmMain& window) : QObject(&window), m_window(window)
{
    setObjectName(QStringLiteral("ItemCommands"));
    // The program makes the print job window at start-up; a window made alone makes its own.
    if (!FrmPrintList) {
        m_ownPrintList = new TFrmPrintList();
        FrmPrintList = m_ownPrintList;
    }
    FrmPrintList->IsHandShakeProtocol = [this] { return m_window.IsHandShakeProtocol(); };

    QMenu* menu = window.pmVSTeCTD;
    miAddToPrint = menu->addAction(QStringLiteral("Add To Print &Job"));
    miAddToPrint->setObjectName(QStringLiteral("miAddToPrint"));
    connect(menu, &QMenu::aboutToShow, this, [this] {
        TVirtualStringTree* tree = MenuTree();
        miAddToPrint->setVisible(tree && TVirtualStringTree::GetNodeData(tree->FocusedNode()));
    });
    connect(miAddToPrint, &QAction::triggered, this, [this] { miAddToPrintClick(); });
    connect(&window.Documents(), &TDocumentTabs::addToPrintJobRequested, this, [this](PItemNodeInfo record) {
        if (m_window.DocumentInfoControl) m_window.DocumentInfoControl->AddToPrintList(record);
    });
    connect(window.PrintJob1, &QAction::triggered, this, [this] { miPrintClick(); });
    connect(window.tbnPrintJob, &QToolButton::clicked, this, [this] { miPrintClick(); });
    connect(window.Chronology1, &QAction::triggered, this, [this] { Chronology1Click(); });
    SetChronologyReportHandler([this](TApplicationInfo* app, const QString& text) {
        ShowChronologyReport(app, text, &m_window);
    });
}

TItemCommands::~TItemCommands()
{
    SetChronologyReportHandler({});
    if (m_ownPrintList) {
        if (FrmPrintList == m_ownPrintList) FrmPrintList = nullptr;
        delete m_ownPrintList;
    } else if (FrmPrintList) {
        FrmPrintList->IsHandShakeProtocol = {};
    }
}

TVirtualStringTree* TItemCommands::MenuTree() const
{
    TNavigationPane& nav = m_window.Navigation();
    if (nav.IsPageShown(TNavigationPane::pgTOC)) return nav.TocTree();
    if (nav.IsPageShown(TNavigationPane::pgSequences)) return nav.SequenceTree();
    return nullptr;
}

void TItemCommands::miAddToPrintClick() { AddSubtreeToPrintJob(MenuTree()); }

void TItemCommands::AddSubtreeToPrintJob(TVirtualStringTree* Tree)
{
    if (!Tree || !Tree->FocusedNode() || !m_window.DocumentInfoControl) return;
    TDocumentInfo* info = m_window.DocumentInfoControl;
    AddSubtreeToPrintList(Tree, Tree->FocusedNode(), [info](PItemNodeInfo r) { info->AddToPrintList(r); });
}

void TItemCommands::miPrintClick()
{
    if (FrmPrintList) FrmPrintList->ShowModal();
}

void TItemCommands::Chronology1Click()
{
    TVirtualStringTree* toc = m_window.Navigation().TocTree();
    if (!toc || !toc->GetFirst() || !DmParse || !DmParse->ApplicationInfo) return;
    ShowChronologyReport(DmParse->ApplicationInfo, m_window.AppDisplayInfo, &m_window);
}
