#pragma once
// The bookmarks page of the lower pane (`lvOfflineList`): its popup (open, remove, remove all),
// opening a bookmark, sorting by a column, and showing the page.

#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDocumentInfo;
class TDocumentTabs;
class TMainWindowServices;
class TOfflineNodeInfo;
class TVirtualStringTree;

// What the bookmarks page needs of its owner, which outlives it.
class TBookmarksPaneHost {
public:
    virtual ~TBookmarksPaneHost() = default;
    // The table-of-contents tree, in which an opened bookmark's item is shown.
    virtual TVirtualStringTree* BookmarksTocTree() = 0;
    // The search-results page: whether its shown lists hold rows, and emptying the shown list.
    virtual bool BookmarksSearchResultsShown() = 0;
    virtual void ClearBookmarksSearchResults() = 0;
};

class TBookmarksPane : public QObject {
    Q_OBJECT
public:
    TBookmarksPane(TMainWindowServices& Services, TBookmarksPaneHost& Host, TDocumentInfo& Info, TDocumentTabs& Tabs,
                   QTreeWidget* List, QTabWidget* Pages, QObject* Parent);

    // The pane's "Clear" button (`sbtnClearAllResults`), made by the window beside the pane's
    // other buttons.
    QToolButton* sbtnClearAllResults = nullptr;

    QMenu* PMOffline = nullptr;
    QAction* miOpen = nullptr; // "&Open"
    QAction* miRemove = nullptr; // "&Remove"
    QAction* miRemoveAll = nullptr; // "Remove &All"

    // The record of the selected row; null without one.
    TOfflineNodeInfo* SelectedBookmark() const;
    void PMOfflinePopup();
    void lvOfflineListDblClick();
    void MenuItem5Click();
    void MenuItem7Click();
    // A click on a column header: the same column again turns the order round.
    void SortListViewByColumn(int Column);
    void ShowBookmarksPage();
    // "Clear": after the user's OK, empties the bookmarks (bookmarks page) or the search results
    // (first page). True when something was emptied.
    bool ToolButton10Click();

signals:
    // The lower pane (the window's part) is to show: the bookmarks page is activated next.
    void paneRequested();
    // The table-of-contents page is to come to the front: a bookmarked tree item opens next.
    void tocPageRequested();

private:
    TMainWindowServices& m_services;
    TBookmarksPaneHost& m_host;
    TDocumentInfo& m_info;
    TDocumentTabs& m_tabs;
    QTreeWidget* m_list;
    QTabWidget* m_pages;
    int m_sortColumn = -1;
    int m_sortDirection = 1;
};
