// The search area of the main window: the search controller and what it asks of the window (the
// navigation pane's trees and pages, the places of the results pane, the content tabs, the module
// filter, the hand-off message's full-text address), carried out on TFrmMain.

#include "documents/DocumentTabs.h"
#include "foundation/HandshakeMsg.h"
#include "parsing/ParseModule.h"
#include "search/SearchController.h"
#include "search/SearchThread.h"
#include "shell/HandoffSession.h"
#include "shell/UMain.h"
#include "shell/UMainParts.h"
#include "trees/NavigationPane.h"
#include "trees/TreeFilters.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include <QAction>
#include <QList>
#include <QPair>
#include <QLayout>
#include <QToolButton>

#include <memory>

class TMainSearchHost : public QObject, public TSearchHost {
public:
    TMainSearchHost(const TMainWindowParts& Window, THandoffSession& Handoff, const TSearchResultsPane& Pane)
        : m_window(Window), m_handoff(Handoff), m_pane(Pane)
    { }

    TVirtualStringTree* Tree(TTreeKind Which) const override { return m_window.Navigation.Tree(Which); }

    TSearchResultsPane ResultsPane() const override { return m_pane; }

    QString AppDisplayInfo() const override { return m_window.TreeState.AppDisplayInfo; }

    QString FullTextUrl(const QString& Text) const override
    {
        THandoffSession& handoff = m_handoff;
        TFnGetFullTextSearch* fn = handoff.Message() ? handoff.Message()->FnGetFullTextSearch.get() : nullptr;
        if (!fn || !m_window.Services.HasCatalog() || !m_window.Services.Catalog().SupportsFullTextSearch)
            return QString();
        fn->SetParamsValue(HTTPEncode(Text));
        return fn->FormatCallbackFnURL(fn->GetParamValueList());
    }

    void ShowTreePage(TVirtualStringTree* Tree) override
    {
        TNavigationPane& nav = m_window.Navigation;
        if (Tree == nav.TocTree())
            nav.ShowPage(TNavigationPane::pgTOC);
        else if (Tree == nav.SequenceTree())
            nav.ShowPage(TNavigationPane::pgSequences);
        else if (Tree == nav.StudyOutlineTree() && nav.IsPageVisible(TNavigationPane::pgStudies)) {
            nav.ShowPage(TNavigationPane::pgStudies);
            // The study outline is built from the current view when first needed.
            TVirtualStringTree* toc = nav.TocTree();
            TVirtualNode* current = FindCurrentViewNode(toc);
            if (Tree->TopLevelCount() == 0 && m_window.Services.HasCatalog() && current) {
                TVirtualNode* root = AddKindNode(Tree, nullptr, ntApplication);
                BuildStudyTree(m_window.TreeState, *m_window.Services.ShownDocument(), toc, Tree, current, nullptr,
                               root);
            }
        }
    }

    TVirtualStringTree* ShownTree() const override
    {
        const TNavigationPane& nav = m_window.Navigation;
        if (nav.IsPageShown(TNavigationPane::pgTOC)) return nav.TocTree();
        if (nav.IsPageShown(TNavigationPane::pgSequences)) return nav.SequenceTree();
        if (nav.IsPageShown(TNavigationPane::pgStudies)) return nav.StudyOutlineTree();
        return nullptr;
    }

    void OpenFocusedItem() override { m_window.Steps.miOpenNewTabClick(); }

    void OpenRecord(PItemNodeInfo Record) override
    {
        TDocumentTabs& tabs = m_window.Documents;
        if (tabs.ActivateTabOf(Record)) {
            tabs.pcContentChange();
            return;
        }
        Record->NeedFreeManually = false;
        tabs.OpenDocFile(Record, true);
        tabs.pcContentChange();
    }

    bool IsModuleFiltered(int Module) const override { return IsModuleHidden(m_window.TreeState.GlobalFilter, Module); }

    void ShowFilteredModule(int Module) override
    {
        TGlobalFilter& filter = m_window.TreeState.GlobalFilter;
        bool* flags[5] = {&filter.Module1Filter, &filter.Module2Filter, &filter.Module3Filter, &filter.Module4Filter,
                          &filter.Module5Filter};
        *flags[Module - 1] = false;
        m_window.Steps.UpdateModuleFilterButtons();
        DoAllFilters(m_window.TreeState, m_window.Navigation.TocTree(), 0, false);
    }

private:
    const TMainWindowParts m_window;
    THandoffSession& m_handoff;
    const TSearchResultsPane m_pane;
};

void TFrmMain::CreateSearchControl()
{
    auto* host = new TMainSearchHost(Parts(), *m_handoff, {pnlApplistSR, pnlSR, pcBottom, tsSearchResult});
    SearchControl = new TSearchController(*this, *host, this);
    host->setParent(SearchControl);
    if (QLayout* below = pnlApplistSR->parentWidget()->layout()) below->addWidget(SearchControl->pnlThinBottom);
    connect(tbnSearch, &QToolButton::clicked, SearchControl, [this] { SearchControl->btnSearchClick(1000); });
    // While a search runs its commands and the studies list (which walks the study tree the search
    // reads) are hidden and the Search button disabled; afterwards each item is shown as the open
    // folder has it (no study items for Japan, a NeeS folder...). A search that follows a stopped
    // one runs on under the same state.
    struct SearchItems {
        bool hidden = false;
        QList<QPair<QAction*, bool>> shown; // each item and whether it was visible
    };
    auto items = std::make_shared<SearchItems>();
    connect(SearchControl, &TSearchController::searchingChanged, this, [this, items](bool searching) {
        if (searching == items->hidden) return;
        items->hidden = searching;
        if (searching) {
            items->shown.clear();
            for (QAction* a :
                 {Command("Search.TableOfContents"), Command("Search.Studies"), Command("Report.Studies")}) {
                items->shown << qMakePair(a, a->isVisible());
                a->setVisible(false);
            }
        } else {
            for (const auto& [a, visible] : std::as_const(items->shown)) a->setVisible(visible);
        }
        tbnSearch->setEnabled(!searching);
    });
}
