#pragma once
// The search commands of the main window and the search-result pane: opens the search dialog,
// runs the search it asks for (one at a time) and shows the hits in the bottom pane's result
// lists, where a click locates a hit in its tree, a double click opens it, the popup opens and
// removes rows and Export writes the visible list through the list writers.
//
// A row of a hit stands for the tree node it was found at: the controller keeps which tree and
// node each listed record belongs to (the records are left as they are); rows whose node goes
// away (a tree cleared or refilled) are removed with it.

#include "foundation/ItemNodeInfo.h"
#include "foundation/ReviewRecords.h"
#include "search/SearchThread.h"
#include "trees/TreeKind.h"

#include <QObject>
#include <QPointer>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QFrame;
class TFlyPanel;
class QLabel;
class QMenu;
class QAction;
class QTabWidget;
class QToolButton;
class QWidget;
class TfrmSearch;
class TMainWindowServices;
class TOpenedApplication;
class TReportListView;
class TVirtualStringTree;
struct TVirtualNode;

// Where the results pane sits in the window.
struct TSearchResultsPane {
    QWidget* PaneHost = nullptr; // the lower area that holds the pane
    QWidget* Pane = nullptr; // the results pane inside it
    QTabWidget* BottomPages = nullptr; // the pane's page control
    QWidget* ResultsPage = nullptr; // its "Search Results" page: the lists are placed on it
};

// What a search asks of the window around it; the status line and the document searched come
// from the window's services.
class TSearchHost {
public:
    virtual ~TSearchHost() = default;

    // A tree of the window (null when it has none). The table of contents and the study outline
    // are searched, a hit is located in the table of contents or the sequences, and a listed hit
    // goes when its node leaves any of the three.
    virtual TVirtualStringTree* Tree(TTreeKind Which) const = 0;
    // The places of the results pane; asked once, when the controller builds its part of the pane.
    virtual TSearchResultsPane ResultsPane() const = 0;

    // The application's caption (the title of an export of the results).
    virtual QString AppDisplayInfo() const = 0;
    // The full-text address for a search text ("" when the hand-off message has none).
    virtual QString FullTextUrl(const QString& SearchText) const = 0;
    // Shows the left page of a tree (table of contents, sequences, studies); builds the study
    // view when it is asked for and has not been built.
    virtual void ShowTreePage(TVirtualStringTree* Tree) = 0;
    // Which tree the left pane shows (null: another page).
    virtual TVirtualStringTree* ShownTree() const = 0;
    // Opens the focused item of the shown tree (the tree's "Open").
    virtual void OpenFocusedItem() = 0;
    // Opens a record in a content tab (activating a tab that already shows it).
    virtual void OpenRecord(PItemNodeInfo Record) = 0;
    // Whether a module is hidden by the module filter, and switching that filter off.
    virtual bool IsModuleFiltered(int Module) const = 0;
    virtual void ShowFilteredModule(int Module) = 0;
};

class TSearchController : public QObject {
    Q_OBJECT
public:
    // The lists go on the results page of the host's pane, the tools in the corner of its page
    // control, and the thin bar the pane minimises to is made on `Parent` for the window to place.
    // It makes and owns the search dialog, which asks `Host` for the full-text address.
    // The document searched is the one `Services` shows when the search starts; the status of a
    // search shows on `Services`' status line.
    TSearchController(TMainWindowServices& Services, TSearchHost& Host, QWidget* Parent);
    ~TSearchController() override;

    // Save dialog for the export (tests replace it): the chosen name, "" for cancel.
    std::function<QString(const QString& ProposedName)> AskExportFileName;

    TfrmSearch* Dialog() const { return m_dialog; }
    TSearchThread* Thread() const { return m_thread; }
    TReportListView* lvSearchResult = nullptr;
    TReportListView* lvSearchResultSTF = nullptr;
    TFlyPanel* pnlThinBottom = nullptr; // placed by the window below the lower area
    QLabel* lbSearching = nullptr;
    QToolButton* btnStopSearchEx = nullptr;
    QToolButton* sbtnExportSR = nullptr;
    QToolButton* sbtnCloseSR = nullptr;
    QMenu* PMSearchResult = nullptr;
    QAction* mniOpenSR = nullptr;
    QAction* mniRemoveSR = nullptr;
    QAction* mniRemoveAllSR = nullptr;

    bool isSearching() const;
    // False after each open until the dialog has been shown once.
    bool IsPreviousSearched = false;

    // ---- Commands ----
    // The Search tool button (tag 1000), "&Table of Contents..." (1001), "&Studies..." (1002).
    void btnSearchClick(int Tag);
    // Starts a search with these options (what the dialog's Search button does). A search that
    // runs is stopped first and its rows go: the list shows the new search's hits only.
    bool StartSearch(const TSearchOptions& Options);
    void btnStopSearchExClick();
    // Stops a search and waits for it, processing events (an Open or a close).
    void Shutdown();
    // A new application: rows cleared, the dialog filled again at its next showing.
    void ApplicationOpened();

    // ---- The pane ----
    void SearchResult1Click(); // show
    void btnCloseSRClick(); // minimise
    // A click on a table-of-contents row locates its node; while a search runs it waits for the
    // search's end (and then locates the row selected by then), as does the double click's open.
    void lvSearchResultClick();
    void lvSearchResultDblClick();
    // A click (or a double click's open) waits for the running search to end.
    bool IsClickWaiting() const { return m_clickWaiting; }
    void lvSearchResultSTFClick();
    // Sorts the table-of-contents hits by a column with the shared list order.
    void lvSearchResultColumnClick(int Column);
    void mniOpenSRClick();
    void mniRemoveSRClick();
    void mniRemoveAllSRClick();
    // Prepares the popup for the selected row of the visible list.
    void PMSearchResultPopup();
    void sbtnExportSRClick();
    // The caption of the results page: the text, and " [rows]" after a search or a removal.
    QString ResultsCaption(bool WithCount) const;

signals:
    // A search starts (true) or has ended (false): the window hides or shows its search commands.
    void searchingChanged(bool Searching);
    void searchEnded(bool Stopped);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The Search menu's commands and the View menu's "Search Results": made and owned here,
    // registered for the window to place.
    void CreateCommands();
    bool startNow(const TSearchOptions& Options);
    void onHit(TVirtualStringTree* Tree, TVirtualNode* Node);
    void onEnded(bool Stopped);
    void preparePane(bool Study);
    void setSearchingLabelVisible(bool Value);
    void forgetNodes(TVirtualNode* Node);
    TReportListView* visibleList() const;
    void locate(PItemNodeInfo Record);
    void setCaption(TReportListView* List);
    // The host's trees, asked for when used.
    TVirtualStringTree* tocTree() const { return m_host.Tree(tkToc); }
    TVirtualStringTree* sequenceTree() const { return m_host.Tree(tkSequences); }
    TVirtualStringTree* studyTree() const { return m_host.Tree(tkStudyOutline); }

    // Where a listed record was found.
    struct TPlace {
        TVirtualStringTree* Tree = nullptr;
        TVirtualNode* Node = nullptr;
    };

    TMainWindowServices& m_services;
    TSearchHost& m_host;
    // The pane's places (the host's, kept from the start).
    QWidget* m_paneHost = nullptr;
    QWidget* m_pane = nullptr;
    QTabWidget* m_pages = nullptr;
    TfrmSearch* m_dialog = nullptr;
    std::unique_ptr<TfrmSearch> m_ownedDialog;
    TSearchThread* m_thread = nullptr;
    TFullTextSearchResult m_fullText;
    QHash<const TItemNodeInfo*, TPlace> m_places; // every listed record
    QSet<const TItemNodeInfo*> m_listed; // leaf records already in the table-of-contents list
    // The document of the search that runs (or ran last); a search asked for while one runs.
    std::shared_ptr<TOpenedApplication> m_document;
    std::optional<TSearchOptions> m_pending;
    bool m_studyRun = false;
    // The sort state of a result list: the column sorted last and its direction. Clicking the
    // sorted column again turns the order round; another column sorts ascending.
    struct TSortState {
        int Column = -1;
        bool Ascending = true;
        // The direction of a sort by `column` clicked now.
        bool Click(int column)
        {
            Ascending = column == Column ? !Ascending : true;
            Column = column;
            return Ascending;
        }
    };
    TSortState m_tocSort; // lvSearchResult
    TSortState m_studySort; // lvSearchResultSTF
    // A click on a row, and the open of a double click, waiting for the search to end.
    bool m_clickWaiting = false;
    bool m_openWaiting = false;
};
