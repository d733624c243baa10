#pragma once
// The main window's commands of the navigation trees: the table-of-contents popup (its items
// worked out by TocPopupItems), the folder-view and NeeS popups, "Expand All" and "Collapse All",
// the folder page, the NeeS cumulative view with the NeeS menu, the View menu's page commands,
// and the bookmarks commands (adding from a tree, the bookmarks page and its list).

#include "trees/FolderViews.h"
#include "trees/TocPopup.h"

#include <QObject>
#include <QSet>

#include <array>
#include <memory>

class QAction;
class QMenu;
class TBookmarksPane;
class TFrmMain;
class TFolderDisplay;
class TVirtualStringTree;
struct TVirtualNode;

class TTreeCommands : public QObject {
    Q_OBJECT
public:
    explicit TTreeCommands(TFrmMain& Window);
    ~TTreeCommands() override;

    // The table-of-contents popup's item for each entry of TocPopupItems.
    QAction* TocItem(TTocPopupItem Item) const { return m_toc[size_t(Item)]; }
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
    void CreateTocItems();
    void CreateFolderMenus();
    void CreateClearButton();
    TItemNodeInfo* FocusedRecord(TVirtualStringTree* Tree) const;
    void ApplyFolderPopup(const std::array<QAction*, fpItemCount>& Items, const TFolderPopupState& State);

    TFrmMain& m_window;
    std::array<QAction*, piItemCount> m_toc{};
    // Items whose command another controller made: placed here and shown as the popup's answer
    // says.
    QSet<QAction*> m_adopted;
    // Of those, the items whose controller enables them on every showing by whether their
    // command can run.
    QSet<QAction*> m_controllerEnables;
    std::array<QAction*, fpItemCount> m_fv{};
    std::array<QAction*, fpItemCount> m_nees{};
    TNeESList m_neesEntries;
    std::shared_ptr<TFolderDisplay> m_folderDisplay;
    TBookmarksPane* m_bookmarks = nullptr;
};
