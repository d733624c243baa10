#pragma once
// The navigation pane: the page control of the window's left side with its trees (table of
// contents, sequences, regulatory activities, studies, folders and the NeeS table of contents),
// the pane's title bar and filter tool bar, the splitter at its right edge and the thin bar that
// stands in for it while it is collapsed. The window lays it out and reaches it only through
// this interface and its signals; its widgets keep their object names (the language and
// position files find them by name). The pane owns the state its trees read and write (State());
// its owner names that state the host of the trees inside its windows (SetTreeHost).

#include "trees/TreeHost.h"
#include "trees/TreeKind.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class TFlyPanel;
class QAction;
class QBoxLayout;
class QEvent;
class QFrame;
class QLabel;
class QMenu;
class QPoint;
class QTabWidget;
class QToolBar;
class QToolButton;
class QWidget;
class TMainWindowServices;
class TTocDisplay;
class TVirtualStringTree;
struct TVirtualNode;

// What the trees' state asks of the window around the pane.
class TNavigationHost {
public:
    virtual ~TNavigationHost() = default;
    // What the review session tells the trees about the logged-in user.
    virtual TReviewIndications ReviewIndications() const = 0;
    // The filter buttons show the filter on or off.
    virtual void SetFilterSettingsBtnStatus(bool On) = 0;
    // The loading window around a long fill of a tree: shown, then closed.
    virtual void ShowLoadingWindow(bool Show) = 0;
    // The status pane names the view (current or cumulative) of the page in front.
    virtual void ShowViewTypeInStatusBar() = 0;
};

class TNavigationPane : public QObject {
    Q_OBJECT
public:
    // The pages of the pane.
    enum TPage { pgTOC, pgSequences, pgActivities, pgStudies, pgFolders, pgNeeS };

    // Makes the thin bar, the pane and its splitter as children of `body` and adds them, in this
    // order, to `layout`. The pane makes the trees' state, which asks `host` (and the status line
    // of `services`) for what the window shows around the trees.
    TNavigationPane(TMainWindowServices& services, TNavigationHost& host, QWidget* body, QBoxLayout* layout,
                    QObject* parent);
    ~TNavigationPane() override;

    // The state the trees read and write: the configuration, the view types, the filters, the
    // building flags. It lives as long as the pane.
    TTreeHost& State() { return m_state; }
    const TTreeHost& State() const { return m_state; }

    // Gives the table-of-contents and sequence trees their display and handlers.
    void SetupTrees();

    // ---- Pages ----
    void ShowPage(TPage Page);
    bool IsPageShown(TPage Page) const;
    // The page shown.
    TPage ShownPage() const;
    void SetPageVisible(TPage Page, bool Visible);
    bool IsPageVisible(TPage Page) const;
    // Repaints the page control (after the texts changed).
    void RepaintPages();

    // ---- Trees ----
    TVirtualStringTree* TocTree() const { return VSTeCTDTOC; }
    TVirtualStringTree* SequenceTree() const { return VSTeCTDSV; }
    TVirtualStringTree* StudyOutlineTree() const { return VSTSTF; }
    TVirtualStringTree* StudyCategoryTree() const { return VSTSTFCategoryView; }
    TVirtualStringTree* FolderTree() const { return VSTFolder; }
    TVirtualStringTree* NeeSTree() const { return vstNeESCumulativeView; }
    // The tree of a kind.
    TVirtualStringTree* Tree(TTreeKind Kind) const;
    // The tree of the page shown when it is the table of contents or the sequences, else null.
    TVirtualStringTree* ShownTocTree() const;
    // The page that holds the sequence tree.
    QWidget* SequencePage() const { return tsSequenceView; }
    // The pane and its pages (companion windows are placed beside them).
    QWidget* Pane() const;
    QWidget* Pages() const;
    // Every tree of the pane.
    QList<TVirtualStringTree*> Trees() const;
    void SetStudyCategoryVisible(bool Visible);
    // The study page's tabs: the outline (0) and the categories (1).
    QTabWidget* StudyPages() const { return pcStudyView; }
    // The activity page, its instruction text and its current/cumulative switch.
    QWidget* ActivityPage() const { return tsActivityView; }
    QLabel* ActivityInstruction() const { return mmAVInstruction; }
    QToolButton* ActivitySwitch() const { return tbnAVCV; }
    // The lifecycle states of the table of contents worked out again (after a view change).
    void RefreshLifecycleStates();
    // The last mouse press in a tree hit no node.
    bool IsEmptyNodeAtXY() const { return m_emptyNodeAtXY; }
    // The activity page shows its instruction until an activity is built.
    void ShowActivityInstruction();

    // ---- Filter tool bars ----
    // The table-of-contents and sequence pages each have a filter tool bar of their own: the five
    // module buttons and the reverse button, the review toggles, the filter-settings button (with
    // the subject-matter menu) and Expand All / Collapse All. Both bars show the one filter state:
    // the module buttons, the filter button and the two copies of each review toggle go together.
    void SetFilterBarEnabled(bool Enabled);
    // The filter-settings buttons pressed or not, with their hint.
    void ShowFilterState(bool On, const QString& Hint);
    // The five module buttons of both bars: pressed while their module is hidden, with their hints.
    void ShowModuleFilters(const bool Hidden[5], const QStringList& Hints);
    // The pictures of the module buttons: 0 shown, 1 hidden, 2 partly shown.
    void ShowModulePictures(const int States[5]);
    // The picture state of module button N (0-4), and whether the filter button shows "on".
    int ModulePicture(int Index) const { return m_modulePictures[Index]; }
    bool FilterPictureOn() const { return m_filterPictureOn; }
    void ClearFilterButtons();
    // A module button (0-4; 5 the reverse button) and the filter-settings button of a page's bar
    // (`pgTOC` or `pgSequences`; null for other pages).
    QToolButton* ModuleButton(TPage Page, int Index) const;
    QToolButton* FilterSettingsButton(TPage Page) const;
    // The review toggle of tag 1-5 on a page's bar: hidden until a review session shows them.
    QToolButton* ReviewToggle(int Tag, TPage Page = pgTOC) const;
    void SetReviewTogglesVisible(bool Visible);
    // Both copies of a review toggle pressed or released. Pressed, the copy the user clicked takes
    // `Hint`; released, both copies do.
    void ShowReviewToggle(int Tag, bool Down, const QString& Hint);
    // The hint of a released review toggle (tag 1-5): what pressing it shows.
    static QString ReleasedToggleHint(int Tag);
    // The drop-down menu of the filter-settings buttons.
    void SetFilterMenu(QMenu* Menu);
    // The cumulative-view switch of the table of contents: pressed in the cumulative view.
    void ShowViewSwitch(bool Cumulative, const QString& Hint);
    void SetViewSwitchEnabled(bool Enabled);
    void SetViewSwitchVisible(bool Visible);
    // The hint of the activity page's switch.
    void SetActivitySwitchHint(const QString& Hint);
    // Expand All and Collapse All.
    void SetExpandButtonsEnabled(bool Enabled);

    // ---- Collapse, restore and width ----
    // The collapse button: the pane and its splitter give way to the thin bar.
    void Collapse();
    // A click on the thin bar: the pane comes back on the table of contents.
    void RestoreOnTableOfContents();
    // The restore button: the pane comes back on the page it showed.
    void Restore();
    // The width of the pane for the user-interface language ("en" 386, "fr" 406, "de" and "ja"
    // 466, "zh-CN" 336; any other leaves it).
    void SetWidthForLanguage(const QString& Lang);
    int ThinBarWidth() const;
    int PaneWidth() const;

signals:
    // The pane or the thin bar changed size or was shown or hidden.
    void geometryChanged();
    void filterSettingsRequested();
    // A module button (tags 1-5) or the reverse button (tag 6) was clicked.
    void moduleButtonClicked(int Tag);
    // A review toggle (tags 1-5) was pressed or released.
    void reviewToggleClicked(int Tag, bool Down);
    // Another page of the pane is shown.
    void pageChanged();
    void viewSwitchToggled(bool Cumulative);
    // The table of contents asked for its popup menu at a global position.
    void tocMenuRequested(const QPoint& Global);
    // The focused node of the table-of-contents or sequence tree changed.
    void focusedNodeChanged();
    // Enter on a node of the table-of-contents or sequence tree.
    void documentKeyPressed(TVirtualStringTree* Tree, TVirtualNode* Node);
    // A double click on a node of the table-of-contents or sequence tree.
    void nodeDoubleClicked();
    // A click in the table-of-contents or sequence tree: `Node` is the focused node of the tree
    // of the page in front (null: none).
    void treeClicked(TVirtualStringTree* Tree, TVirtualNode* Node);
    // The current-view node of a tree was filled: the tree is built (the cross-reference run
    // starts here).
    void currentViewFilled(TVirtualStringTree* Tree);
    // A step that held the window busy (a node's first fill) ended: a close asked for meanwhile
    // may happen now.
    void busyStepEnded();
    // The tool bar's "Expand All" and "Collapse All".
    void expandAllRequested();
    void collapseAllRequested();
    // A node of the table-of-contents or sequence tree got its children on its first expansion.
    void nodeFilled(TVirtualStringTree* Tree, TVirtualNode* Node);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateThinBar(QWidget* body, QBoxLayout* layout);
    void CreatePane(QWidget* body, QBoxLayout* layout);
    QWidget* PageWidget(TPage Page) const;
    void FlyPanelTOCMouseEnter();
    void FlyPanelTOCMouseLeave();
    void VSTeCTDTOCExpanded(TVirtualStringTree* tree, TVirtualNode* node);
    void VSTeCTDTOCChange(TVirtualNode* node);
    void VSTeCTDTOCClick();
    void VSTeCTDTOCMouseDown(TVirtualStringTree* tree, TVirtualNode* node);

    // The trees' state: it tells the pane's host and services what the trees ask of the window.
    class TState final : public TTreeHost {
    public:
        TState(TNavigationPane& Pane, TNavigationHost& Host, TDocumentHub& Hub)
            : TTreeHost(&Hub), m_pane(Pane), m_host(Host)
        { }
        TReviewIndications ReviewIndications() const override { return m_host.ReviewIndications(); }
        void ShowStatusText(const QString& Text) override;
        TVirtualStringTree* TocTree() const override { return m_pane.TocTree(); }
        void SetFilterSettingsBtnStatus(bool On) override { m_host.SetFilterSettingsBtnStatus(On); }
        void ShowLoadingWindow(bool Show) override { m_host.ShowLoadingWindow(Show); }
        void ShowViewTypeInStatusBar() override { m_host.ShowViewTypeInStatusBar(); }
        bool IsHandoff() const override;

    private:
        TNavigationPane& m_pane;
        TNavigationHost& m_host;
    };

    TMainWindowServices& m_services;
    TState m_state;
    std::shared_ptr<TTocDisplay> m_tocDisplay;
    bool m_emptyNodeAtXY = false;
    int m_modulePictures[5] = {};
    bool m_filterPictureOn = false;

    QFrame* pnlThinLeft = nullptr;
    TFlyPanel* FlyPanelTOC = nullptr;
    QLabel* rzlbTOC = nullptr;
    QToolButton* sbtnRecoverPCLeft = nullptr;
    QFrame* pnlAllLeft = nullptr;
    QLabel* lblNavigationPane = nullptr;
    QToolButton* btnHidePanel = nullptr;
    // One page's filter tool bar.
    struct TFilterBar {
        QToolBar* Bar = nullptr;
        QToolButton* Modules[6] = {}; // M1..M5 and the reverse button
        QToolBar* Review = nullptr; // the review toggles, a row below the bar
        QToolButton* Toggles[5] = {};
        QList<QAction*> ToggleActions;
        QToolButton* Settings = nullptr;
        QToolButton* Expand = nullptr;
        QToolButton* Collapse = nullptr;
    };
    void CreateFilterBar(TFilterBar& Bar, QWidget* Page, bool Toc);
    const TFilterBar* FilterBar(TPage Page) const;

    TFilterBar m_bars[2]; // table of contents, sequences
    QToolBar* ToolBar8 = nullptr; // the table of contents' filter tool bar
    QToolButton* tbnCumulativeView = nullptr;
    QToolButton* btnOpenNode = nullptr; // Expand All
    QToolButton* btnCloseNode = nullptr; // Collapse All
    // The copy of each review toggle the user clicked last (0 table of contents, 1 sequences).
    int m_toggleClickedOn[5] = {};
    QToolButton* tbnAVCV = nullptr;
    QTabWidget* pcLeft = nullptr;
    QWidget* tsTOC = nullptr;
    QWidget* tsSequenceView = nullptr;
    QWidget* tsActivityView = nullptr;
    QWidget* tsStudyView = nullptr;
    QWidget* tsFolderView = nullptr;
    QWidget* tsNeesCV = nullptr;
    TVirtualStringTree* VSTeCTDTOC = nullptr;
    TVirtualStringTree* VSTeCTDSV = nullptr;
    QTabWidget* pcStudyView = nullptr;
    TVirtualStringTree* VSTSTF = nullptr;
    TVirtualStringTree* VSTSTFCategoryView = nullptr;
    TVirtualStringTree* VSTFolder = nullptr;
    TVirtualStringTree* vstNeESCumulativeView = nullptr;
    QLabel* mmAVInstruction = nullptr;
    QFrame* Splitter1 = nullptr;
};
