// The main window's side of the table-of-contents trees: the view switch, the filter settings and
// the opening of a tree's document.

#include "shell/UMain.h"
#include "shell/UMainFilterHost.h"
#include "shell/WindowCommands.h"

#include "documents/DocumentTabs.h"

#include "foundation/EventPump.h"
#include "foundation/Timer.h"
#include "foundation/widgets/DblClickPageControl.h"
#include "foundation/LangModule.h"
#include "common/ProgramLog.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/ParseModule.h"
#include "trees/ActivityView.h"
#include "trees/FilterCommands.h"
#include "trees/NavigationPane.h"
#include "trees/SequenceView.h"
#include "trees/TocDisplay.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeExpansion.h"
#include "trees/TreeFilters.h"
#include "trees/uFilterSettings.h"
#include "trees/VirtualTree.h"

#include <QApplication>
#include <QCursor>
#include <QToolButton>
#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>

#include <exception>

// The order matters. The pane sets up its trees before anything is connected, and the filter
// commands are made before the activity view, because SetupActivityFilters takes its menu from
// FilterControl.
void TFrmMain::SetupTrees()
{
    m_nav->SetupTrees();
    // Moving the focus switches the notes timer off, so a tick still waiting for the former node
    // does not come.
    connect(m_nav, &TNavigationPane::focusedNodeChanged, this, [this] {
        if (TimerRefreshNotes) TimerRefreshNotes->SetEnabled(false);
    });
    connect(m_nav, &TNavigationPane::documentKeyPressed, this,
            [this](TVirtualStringTree* tree, TVirtualNode* node) { VSTeCTDTOCKeyPress(tree, node); });
    // Serves the table of contents and the sequence tree. The activity and study views report
    // their nodes through nodeOpenRequested and OpenViewNode instead.
    connect(m_nav, &TNavigationPane::nodeDoubleClicked, this, [this] { miOpenNewTabClick(); });
    connect(m_nav, &TNavigationPane::busyStepEnded, this, [this] { ServeCloseRequestedWhileBusy(); });
    connect(m_nav, &TNavigationPane::filterSettingsRequested, this, [this] { Filters1Click(); });
    connect(m_nav, &TNavigationPane::viewSwitchToggled, this,
            [this](bool cumulative) { SwitchTOCViewType(cumulative ? vtCumulativeView : vtCurrentView); });
    SetupFilterCommands();
    SetupActivityAndStudyViews();
}

// Changes the view of the table of contents and brings everything that depends on it along:
// lifecycle states, filters, the study page and the controls. A request that is refused still
// reaches the last two calls, so a switch the user has just toggled goes back to the view really
// shown.
void TFrmMain::SwitchTOCViewType(TTOCViewType type)
{
    // Only an application with a table of contents has the two views.
    const bool application = ShownApplication() && ShownApplication()->BackboneInfoManager
        && ShownApplication()->BackboneInfoManager->BackboneType == btApplication && m_nav->TocTree()->GetFirst();
    // Asking for the view already shown does no work. During a busy step or a running filter pass
    // the tree is being worked on, and a second pass over it must not start.
    if (application && m_treeState.TOCViewType != type && !BusyGuard::IsBusy()
        && !IsFilterPassRunning(m_nav->TocTree())) {
        // Set before the two passes below, since they have to work for the new view.
        m_treeState.TOCViewType = type;
        m_nav->RefreshLifecycleStates();
        // The lifecycle pass shows every version of the new view; the filters then hide again
        // what they hide.
        DoAllFilters(m_treeState, m_nav->TocTree(), 0, false);
        m_nav->TocTree()->viewport()->update();
        // The study page was built for the former view. The flag reaches the study view at the
        // page's next showing and marks it as still to be built.
        LoadSTFView = true;
    }
    UpdateViewSwitchControls();
    ShowViewTypeInStatusBar();
}

// The hint names the view a click leads to, while the status bar names the one shown. In the
// current view, for example, the hint is the text for going to the cumulative view, the pane's
// switch is up and the label reads "ectd.current".
void TFrmMain::UpdateViewSwitchControls()
{
    const bool current = m_treeState.TOCViewType == vtCurrentView;
    QString hint = LangText(current ? "msg.mainunit.mi.to.cumulative.view" : "msg.mainunit.mi.to.current.view");
    WindowControl->ShowViewType(m_treeState.TOCViewType, hint);
    // The ampersand marks a menu's shortcut letter. It is removed after the window commands got
    // the text and before the pane gets it, where it would be a stray character.
    hint.remove(QLatin1Char('&'));
    m_nav->ShowViewSwitch(!current, hint);
    STViewMode->setText(LangText(current ? "ectd.current" : "ectd.cumulative"));
}

// Lets the user edit the filter settings and applies them right away to the page in front only.
// The other pages lose their filtered mark and catch up when shown: TocPageShown,
// SequencesPageShown and the page change handler in SetupActivityAndStudyViews look at these
// marks.
void TFrmMain::Filters1Click()
{
    if (!HasCatalog() || !ShownApplication()->ApplicationInfo || !m_nav->TocTree()->GetFirst() || BusyGuard::IsBusy()
        || IsFilterPassRunning(m_nav->TocTree())) {
        // The click may have changed the button's look, so it is set again from the filter really
        // in force before leaving.
        SetFilterSettingsBtnStatus(m_treeState.GlobalFilter.Filtered);
        return;
    }
    TFrmFiltersSetting dialog(m_treeState, *ShownApplication(), this);
    if (dialog.exec() == QDialog::Accepted) {
        // The dialog's choices take effect just on acceptance. They go into the global filter
        // first, because the passes below work from the shared tree state.
        dialog.ApplyToGlobalFilter();
        WriteConfigItemToXml(m_treeState.ConfigItem);
        m_treeState.isForFilter = true;
        m_treeState.SetTocFiltered(false);
        // Tells TocPageShown that accepted settings still wait for the table of contents. The
        // cleared filtered mark alone does not make it run a pass.
        m_tocFilterPending = true;
        m_treeState.SetSequencesFiltered(false);
        m_treeState.SetActivitiesFiltered(false);
        // The activity view filters its own groups, so this case ends here. The table of contents
        // stays pending, and the sequence tree stays unmarked until its page is shown.
        if (m_nav->IsPageShown(TNavigationPane::pgActivities)) {
            ActivityControl->DoAllAVFilters(true);
            m_treeState.SetActivitiesFiltered(true);
            UpdateModuleFilterButtons();
            SetFilterSettingsBtnStatus(m_treeState.GlobalFilter.Filtered);
            ServeCloseRequestedWhileBusy();
            return;
        }
        // Each remaining page but the sequences leads to the table of contents, so accepting
        // settings with the study page in front filters that tree at once.
        TVirtualStringTree* tree =
            m_nav->IsPageShown(TNavigationPane::pgSequences) ? m_nav->SequenceTree() : m_nav->TocTree();
        // The number goes with the tree: 0 for the table of contents, 1 for the sequences.
        // TocPageShown and SequencesPageShown pass the same values.
        DoAllFilters(m_treeState, tree, tree == m_nav->SequenceTree() ? 1 : 0, true);
        if (tree == m_nav->SequenceTree())
            m_treeState.SetSequencesFiltered(true);
        else {
            m_treeState.SetTocFiltered(true);
            m_tocFilterPending = false;
        }
        UpdateModuleFilterButtons();
    }
    SetFilterSettingsBtnStatus(m_treeState.GlobalFilter.Filtered);
    ServeCloseRequestedWhileBusy();
}

void TFrmMain::VSTeCTDTOCKeyPress(TVirtualStringTree* tree, TVirtualNode* node)
{
    if (!node) return;
    const TNodeType kind = node->Data.NodeType;
    // Just these four kinds stand for something that opens in a tab; a key on another node does
    // nothing.
    if (kind != ntLeaf && kind != ntPhysicsFile && kind != ntSTFCompositeSection && kind != ntSTFLeaf) return;
    // A document that already has a tab is brought to the front instead of being opened a second
    // time.
    if (m_documents->ActivateTabOf(&node->Data)) {
        m_documents->pcContentChange();
        return;
    }
    // The record is a member of the tree node and goes with it, so it must not be freed on its
    // own.
    node->Data.NeedFreeManually = false;
    m_documents->OpenDocFile(&node->Data, true, TTreeRow{tree, node});
}

void TFrmMain::miOpenNewTabClick()
{
    // While nodes are being removed or the hierarchy is built, the focused node may not last. A
    // double click on the empty area must not open the node that merely still has the focus.
    if (m_treeState.IsRemovingNonChildNodes() || m_treeState.IsBuildingHierarchical() || m_nav->IsEmptyNodeAtXY())
        return;
    TVirtualStringTree* tree = nullptr;
    if (m_nav->IsPageShown(TNavigationPane::pgTOC))
        tree = m_nav->TocTree();
    else if (m_nav->IsPageShown(TNavigationPane::pgSequences))
        tree = m_nav->SequenceTree();
    if (!tree) return;
    TVirtualNode* node = tree->FocusedNode();
    if (!node) return;
    TItemNodeInfo& record = node->Data;
    // Set before the kind is looked at, so a double-clicked folder becomes the jump target too.
    // OpenViewNode differs: it sets the target for nodes it can open.
    m_treeState.JumpToNode = node;
    if (record.NodeType == ntMetadataRoot) {
        // This node has no document. A double click unfolds its whole branch, and does nothing if
        // it is already open.
        if (!tree->IsExpanded(node)) tree->expandRecursively(tree->ViewIndexOf(node));
        return;
    }
    if (record.NodeType != ntLeaf && record.NodeType != ntSTFLeaf && record.NodeType != ntSTFCompositeSection
        && record.NodeType != ntPhysicsFile)
        return;
    if (m_documents->ActivateTabOf(&record)) {
        m_documents->pcContentChange();
        return;
    }
    record.NeedFreeManually = false;
    m_documents->OpenDocFile(&record, true, TTreeRow{tree, node});
    m_documents->pcContentChange();
}

// Must be called while Node still exists. Deleting a node takes its descendants along, so a target
// two levels below Node has to be cleared as well as Node itself.
void TFrmMain::ForgetJumpTarget(TVirtualNode* Node)
{
    TVirtualNode*& jumpTarget = m_treeState.JumpToNode;
    if (!Node || !jumpTarget) return;
    // GetNext is given Node as the limit, which keeps the walk inside its branch. The walk stops
    // at the first match, as there is a single target.
    for (TVirtualNode* n = Node; n; n = TVirtualStringTree::GetNext(n, Node))
        if (n == jumpTarget) {
            jumpTarget = nullptr;
            return;
        }
}

TVirtualStringTree* TFrmMain::TocTree() const { return m_nav->TocTree(); }

// ---- Filter commands and the "Sequences" page ----

void TFrmMain::SetupFilterCommands()
{
    // The filter area's host (UMainFilterHost.cpp) goes with the commands it serves.
    auto* filterHost = new TMainFilterHost(Parts());
    FilterControl = new TFilterCommands(m_treeState, *filterHost, this, &m_commands);
    FilterControl->setObjectName(QStringLiteral("FilterCommands"));
    filterHost->setParent(FilterControl);
    m_nav->SetFilterMenu(FilterControl->Menu());
    // The commands need an open table of contents and no pass or open under way.
    auto ready = [this] {
        // Evaluated at each click or menu opening rather than once, since applications open and
        // busy steps begin after this setup.
        return ShownApplication() && ShownApplication()->ApplicationInfo && m_nav->TocTree()->GetFirst()
            && !BusyGuard::IsBusy();
    };
    // The buttons are updated even when the click was refused, so one pressed too early shows the
    // real filter state again.
    connect(m_nav, &TNavigationPane::moduleButtonClicked, this, [this, ready](int tag) {
        if (ready()) FilterControl->ModuleButtonClick(tag);
        UpdateModuleFilterButtons();
        ServeCloseRequestedWhileBusy();
    });
    // The review toggles: each page's bar holds a copy of each, both go down and up together. The
    // review session shows them.
    connect(m_nav, &TNavigationPane::reviewToggleClicked, this, [this, ready](int tag, bool down) {
        // Not ready means the toggle cannot take effect, so it is shown released whatever the
        // click asked for.
        if (!ready()) down = false;
        m_nav->ShowReviewToggle(tag, down,
                                down ? LangTextOrKey("str.turn.off.filter") : TNavigationPane::ReleasedToggleHint(tag));
        // The toggle is shown in its new state before the filter runs. The button state is read
        // afterwards, when the filter may have changed.
        if (ready()) FilterControl->ReviewToggleClick(tag, down);
        SetFilterSettingsBtnStatus(m_treeState.GlobalFilter.Filtered);
        ServeCloseRequestedWhileBusy();
    });
    connect(FilterControl->Menu(), &QMenu::aboutToShow, this, [this, ready] {
        for (QAction* a : FilterControl->Menu()->actions()) a->setEnabled(ready());
    });

    // Made before the page change is connected, because SequencesPageShown uses it without a test.
    SequenceControl = new TSequenceView(m_hub, m_nav->SequencePage(), m_nav->SequenceTree(), this);
    // Handles the sequence page and the table of contents. SetupActivityAndStudyViews connects a
    // second handler for the other two pages, which runs after this one because it is connected
    // later.
    connect(m_nav, &TNavigationPane::pageChanged, this, [this] {
        ShowPageViewControls();
        if (m_nav->IsPageShown(TNavigationPane::pgSequences)) SequencesPageShown();
        if (m_nav->IsPageShown(TNavigationPane::pgTOC)) TocPageShown();
    });
}

void TFrmMain::TocPageShown()
{
    // Filter settings accepted while another page was in front apply to the table of contents
    // as it comes to the front.
    if (!m_tocFilterPending || m_treeState.IsTocFiltered() || !m_nav->TocTree()->GetFirst() || BusyGuard::IsBusy()
        || IsFilterPassRunning(m_nav->TocTree()))
        return;
    m_treeState.isForFilter = true;
    // Unlike Filters1Click, which passes true, a late pass hands on whether the global filter is
    // on.
    DoAllFilters(m_treeState, m_nav->TocTree(), 0, m_treeState.GlobalFilter.Filtered);
    m_treeState.SetTocFiltered(true);
    // With the filtered mark set and the pending flag cleared, further showings of the page cost
    // nothing until new settings are accepted.
    m_tocFilterPending = false;
    UpdateModuleFilterButtons();
}

// Builds the sequence tree if needed and then filters it, in that order, since the pass needs
// nodes to work on.
void TFrmMain::SequencesPageShown()
{
    if (BusyGuard::IsBusy() || IsFilterPassRunning(m_nav->SequenceTree())) return;
    // The shared pointer keeps the application alive while PageShown works with the raw one taken
    // from it.
    const std::shared_ptr<TOpenedApplication> shown = ShownDocument();
    const bool application = shown && shown->BackboneInfoManager->BackboneType == btApplication;
    if (!application) return;
    if (!m_nav->SequenceTree()->GetFirst()) SequenceControl->Clear();
    // A tree built now gets the review indications of its sequences.
    if (SequenceControl->PageShown(shown.get(), m_nav->TocTree()->GetFirst() != nullptr))
        StartSequenceTreeReviewIndications();
    // A tree that is still empty is not marked as filtered, so the pass is made up for at a later
    // showing, when there are nodes.
    if (!m_treeState.IsSequencesFiltered() && m_nav->SequenceTree()->GetFirst()) {
        m_treeState.isForFilter = true;
        DoAllFilters(m_treeState, m_nav->SequenceTree(), 1, m_treeState.GlobalFilter.Filtered);
        m_treeState.SetSequencesFiltered(true);
    }
}

void TFrmMain::ShowPageViewControls()
{
    // Nothing changes before an application is open.
    if (!m_nav->TocTree()->GetFirst()) return;
    // As in SwitchTOCViewType, only an application backbone has two views; for another document
    // the controls are hidden.
    const bool application = ShownApplication() && ShownApplication()->BackboneInfoManager
        && ShownApplication()->BackboneInfoManager->BackboneType == btApplication;
    // The activity and study pages fall through both branches and keep the controls as the page
    // before left them.
    if (m_nav->IsPageShown(TNavigationPane::pgSequences)) {
        // The sequences are shown as they are: the table of contents' two views do not apply.
        Command("View.CurrentView")->setVisible(false);
        Command("View.CumulativeView")->setVisible(false);
        m_nav->SetViewSwitchVisible(false);
    } else if (m_nav->IsPageShown(TNavigationPane::pgTOC)) {
        Command("View.CurrentView")->setVisible(application);
        Command("View.CumulativeView")->setVisible(application);
        m_nav->SetViewSwitchVisible(application);
    }
    ShowViewTypeInStatusBar();
}
