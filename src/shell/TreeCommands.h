#pragma once
// The main window's commands of the navigation trees: the table-of-contents popup (its items
// worked out by TocPopupItems, each a command registered under a "TreeMenu." id), the folder-view
// and NeeS popups, "Expand All" and "Collapse All", the folder page, the NeeS cumulative view with
// the NeeS menu, the View menu's page commands, and the bookmarks commands (adding from a tree, the
// bookmarks page and its list).

#include "shell/BookmarksPane.h"
#include "trees/FolderViews.h"
#include "trees/TocPopup.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <memory>

class QAction;
class QMenu;
class QTabWidget;
class QTreeWidget;
class TDmParse;
class TDocumentInfo;
class TDocumentTabs;
class TFolderDisplay;
class TMainWindowServices;
class TNavigationPane;
class TSubmissionInfo;
class TTreeHost;
class TVirtualStringTree;
struct TVirtualNode;

// What the tree commands need of the window and of the other areas' controllers.
class TTreeCommandsHost {
public:
    virtual ~TTreeCommandsHost() = default;

    // The trees' shared state (view type, section-only modes, the study tree in front, the review
    // indications), which the tree functions read and write.
    virtual TTreeHost& TreeState() = 0;
    // The tree of the activity group shown on the activity page (null without one).
    virtual TVirtualStringTree* OpenActivityTree() const = 0;
    // A checksum verification runs.
    virtual bool IsVerifying() const = 0;
    // The review statuses the user may choose, and choosing one for the focused item.
    virtual QStringList ReviewStatuses() const = 0;
    virtual void SetReviewStatus(const QString& Status) = 0;
    // The review commands of the focused item.
    virtual void ShowNotes() = 0;
    virtual void ShowTasks() = 0;
    virtual void ShowSetReviewStatus() = 0;
    virtual void AddToMyDocumentList(TVirtualStringTree* Tree) = 0;
    // The leaves that name the focused file of a folder or NeeS tree, in their window.
    virtual void ShowLeavesReferencingFile(TVirtualStringTree* FileTree) = 0;
    // The files of a folder tree that leaves share are marked (a run in the background).
    virtual void MarkSharedFiles(TVirtualStringTree* FolderTree) = 0;
    // The tracking table window.
    virtual void ShowTrackingTable() = 0;
    // The regulatory activity page, built for the activity of `Sequence` and brought to the front.
    virtual void ShowRegulatoryActivity(TSubmissionInfo* Sequence) = 0;
    // The node a document opened from a tree was opened from (where a later jump returns).
    virtual void SetJumpTarget(TVirtualNode* Node) = 0;
    // The search results in the bottom pane: shown, whether there are any, removed.
    virtual void ShowSearchResults() = 0;
    virtual bool HasSearchResults() const = 0;
    virtual void ClearSearchResults() = 0;

    // The table-of-contents popup, whose items the answer for the focused node sets each time
    // it is about to show (null: the window has none).
    virtual QMenu* TreeMenu() = 0;
    // The bookmarks: their list and the bottom pane that holds its page; asked once, when the
    // commands are made.
    virtual QTreeWidget* BookmarksList() = 0;
    virtual QTabWidget* BottomPane() = 0;
    // The button of the bottom pane's strip that the bookmarks' "Clear" goes before (the search
    // results' "Export"); null: at the end.
    virtual QWidget* ClearGoesBefore() { return nullptr; }
};

class TTreeCommands : public QObject, private TBookmarksPaneHost {
    Q_OBJECT
public:
    TTreeCommands(TMainWindowServices& Services, TTreeCommandsHost& Host, TDmParse& Catalog, TNavigationPane& Nav,
                  TDocumentTabs& Tabs, TDocumentInfo& Info, QObject* Parent);
    ~TTreeCommands() override;

    // The id in the window's commands of the table-of-contents popup's item for each entry of
    // TocPopupItems. This controller makes most of them; the others are the commands of other
    // areas (Properties, Add To Print Job, the exports, ...), found by their id when the popup
    // shows, whoever made them and whenever.
    static QString TocItemId(TTocPopupItem Item);
    // The popup's item (null while no controller registered it).
    QAction* TocItem(TTocPopupItem Item) const;
    QMenu* pmFV = nullptr;
    QMenu* pmNeESCV = nullptr;
    QAction* FolderItem(TFolderPopupItem Item) const { return m_fv[size_t(Item)]; }
    QAction* NeeSItem(TFolderPopupItem Item) const { return m_nees[size_t(Item)]; }
    TBookmarksPane* Bookmarks() const { return m_bookmarks; }

    // The answer for the focused node of the table-of-contents or sequence page.
    TTocPopupInput TocPopupInputFor(TVirtualStringTree* Tree, TVirtualNode* Node) const;
    void pmTOCPopup();
    // "&Copy Link": the focused document's location on the clipboard.
    void miCopyLinkClick();
    void pmFVPopup();
    void pmNeESCVPopup();
    // The tree of the page shown (for the activity page: the open group's tree).
    TVirtualStringTree* ShownTree() const;
    void btnOpenNodeClick();
    // View > "Sequential Display" (and the popup's item): for an application whose sequence tree
    // is not shown sequentially yet, ticks both items, unticks the hierarchical ones and lays the
    // sequence tree out flat, in sequence order, each sequence once. Otherwise the click changes
    // nothing (the item keeps its tick). `Sender` is the item clicked, `Checked` its new state.
    void SequenceViewClick(QAction* Sender, bool Checked);
    void btnCloseNodeClick();
    // The folder page shown: built from the last opened folder on its first showing.
    void FolderPageShown();
    // The NeeS road of the open: the cumulative view of the folder.
    void BuildNeESCumulativeView(const QString& Folder);
    // "CTD TOC" (0), "M1 TOC" .. "M5 TOC" (1 .. 5).
    void OpenNeesTocPdf(int Index);
    // Opens the focused file of the folder or NeeS tree in a tab (the trees' "&Open").
    void OpenFocusedFile(TVirtualStringTree* Tree);
    void AddToOfflineWorkspace1Click();
    void OfflineWorkspace1Click();
    // Empties a "Set Review Status" submenu and fills it with the statuses the user may set.
    void FillReviewStatusMenu(QMenu* Menu);

private:
    // The commands of the menu bar and the tree menu that are the trees': the View menu's pages,
    // displays and "My Briefcase", File > "Bookmarks", the NeeS menu. Made and owned here,
    // registered for the window to place.
    void CreateCommands();
    void CreateTocItems();
    void CreateFolderMenus();
    void CreateClearButton(QWidget* Before);
    TItemNodeInfo* FocusedRecord(TVirtualStringTree* Tree) const;
    void ApplyFolderPopup(const std::array<QAction*, fpItemCount>& Items, const TFolderPopupState& State);
    // The tree of the table-of-contents or sequence page, whichever is shown (else null).
    TVirtualStringTree* TocOrSequenceTreeShown() const;
    // The region of the application shown ("" when none is open).
    QString Region() const;
    TBackboneType BackboneShown() const;

    TMainWindowServices& m_services;
    TTreeCommandsHost& m_host;
    TDmParse& m_catalog;
    TNavigationPane& m_nav;
    TDocumentTabs& m_tabs;
    TDocumentInfo& m_info;
    QAction* m_sequential1 = nullptr;
    QAction* m_sequential2 = nullptr;
    QAction* m_hierarchical1 = nullptr;
    QAction* m_hierarchical2 = nullptr;
    QAction* m_bookmarksItem = nullptr;
    QTabWidget* m_bottomPane = nullptr;
    // The popup's two submenus (review and regulatory status); their items go with them.
    std::array<QPointer<QMenu>, 2> m_statusMenus;
    std::array<QAction*, fpItemCount> m_fv{};
    std::array<QAction*, fpItemCount> m_nees{};
    TNeESList m_neesEntries;
    std::shared_ptr<TFolderDisplay> m_folderDisplay;
    TBookmarksPane* m_bookmarks = nullptr;

    // What the bookmarks page asks of these commands.
    TVirtualStringTree* BookmarksTocTree() override;
    bool BookmarksSearchResultsShown() override;
    void ClearBookmarksSearchResults() override;
};
