#pragma once
// The application list pane of local mode: the pages "Application List", "Viewing History" and
// "Favorites" over the entries of "applist.xml" (AppListFile.h), their commands (open, add to
// favourites, remove, remove all, refresh) and "Discover Submissions...", which walks a folder
// tree on a worker thread and rebuilds the list. The pane makes its widgets (Widget(): the
// instructions above the three pages) and holds the list's entries; the window places the widget,
// and shows the list's area when the pane asks (listAreaRequested); opening a row asks the window
// to open the folder.

#include "shell/AppListFile.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QFrame;
class QLineEdit;
class QMenu;
class QTabWidget;
class QTextBrowser;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QUrl;
class QWidget;
class TMainWindowServices;
class TWorker;

class TAppListPane : public QObject {
    Q_OBJECT
public:
    // `parentWidget` holds the pane's widget until the window lays it out.
    TAppListPane(TMainWindowServices& services, QWidget* parentWidget, QObject* parent);
    ~TAppListPane() override;

    // The pane's widget ("pnlApplist") and its pages, for the window to place (the page tabs'
    // corner takes the window's buttons).
    QWidget* Widget() const { return m_root; }
    QTabWidget* Pages() const { return m_pages; }
    // The instructions shown above the list while it is empty.
    void SetInstructions(const QUrl& Page);
    // The pane as the window starts in local mode: the list's page in front, the instructions
    // gone when the list has rows.
    void ShowApplicationListPage();

    // ---- The list ----
    // The entries of the list, sorted by their opening time.
    const TAppList& Apps() const { return m_list; }
    void LoadAppListToTab(const QString& AXmlFile);
    void ClearAppListView(QTreeWidget* AListView);
    void FillApplicationList(QTreeWidget* View);
    void FillFavoritesList(QTreeWidget* View);
    void FillViewingHistoryList(QTreeWidget* View);
    bool IsAppInListView(const TProviderApp* App, QTreeWidget* View) const;
    // The opening of an application or NeeS folder (local mode), with its trailing "/". A folder
    // the list does not know yet is identified (its regional files read) on a worker, and joins
    // the list and the history when that is done; one the list knows is stamped at once (after
    // the openings still being recorded).
    void RecordApplicationOpened(const QString& Path);
    // Whether openings are still being recorded on the worker.
    bool IsRecordingOpenings() const;
    void AddAppToFavorites(QTreeWidget* View);
    void RemoveApplicationFromList(QTreeWidget* aListView, TProviderApp* aProviderApp, TOperationType aOperationType);
    void RemoveAllFromList(QTreeWidget* aListView, TOperationType aOperationType);
    void HideBrowserInApplist();
    void ClearECTDAppList();

    // ---- Commands ----
    // The View menu's "Application List", "Viewing History" and "Favorites".
    void ShowPage(QWidget* Page);
    void pcApplistChange();
    // Opens the selected row of the page shown ("Open" of the pop-up menu).
    void mniOpenAppListClick();
    void mniAddAppToFavoritesClick();
    void Removefromlist1Click();
    void tbtnRemoveAllClick();
    void tbtnRemoveAllVHClick();
    void tbtnRemoveAllFavClick();
    // Refresh: the discovery again when a discovery folder is configured, else the rows of
    // folders that no longer exist are dropped.
    void mniRefreshAppListClick();
    // "Discover Submissions...": asks for a folder and discovers it.
    void FindNew1Click();
    // Starts a discovery of `SubmissionsDir`; false (nothing started) while one runs.
    bool RunDiscoverSubmissionsThd(const QString& SubmissionsDir);
    bool IsDiscovering() const;
    // Stops a running discovery; the list file and the pane keep what they had.
    void StopDiscovery();
    // Stops a running discovery and waits for its end (shut-down).
    void ShutdownDiscovery();

    QMenu* pmAppList = nullptr;
    QAction* mniOpenAppList = nullptr;
    QAction* mniAddAppToFavorites = nullptr;
    QAction* Removefromlist1 = nullptr;
    QToolButton* tbtnRefresh = nullptr;
    QToolButton* tbtnRemoveAll = nullptr;
    QToolButton* tbtnRemoveAllVH = nullptr;
    QToolButton* tbtnRemoveAllFav = nullptr;
    QToolButton* tbtnStopDiscovery = nullptr;
    QLineEdit* edtApplistSearch = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    // Called on the main thread with each discovery status text, after the status line shows it
    // (the discovery goes on meanwhile; a Stop clicked here still keeps the earlier list).
    std::function<void(const QString&)> OnDiscoveryStatus;

signals:
    // A row asks for its folder to be opened.
    void openFolderRequested(const QString& Folder);
    // The discovery ended: `completed` false when it was stopped or failed.
    void discoveryFinished(bool completed);
    // A View menu command asks for the list's area (shown again when minimised or closed).
    void listAreaRequested();

private:
    // Tools > "Discover Submissions..." (disabled while a discovery runs) and the View menu's
    // pages of the list: made and owned here, registered for the window to place.
    void CreateCommands();
    QTreeWidget* ShownView() const;
    TProviderApp* EntryOf(QTreeWidgetItem* row) const;
    QTreeWidgetItem* NewRow(TProviderApp* app) const;
    void OpenRow(QTreeWidget* view, QTreeWidgetItem* row);
    TProviderApp* FirstEntryWithPath(const QString& path) const;
    // Drops the rows of every view that show `app` (it is about to be freed).
    void DropRowsOf(const TProviderApp* app);
    void SyncKnownApplications();
    void ShowDiscoveryStatus(const QString& Status);
    void ReloadAppListAfterDiscovery();
    void CreateWidgets(QWidget* parentWidget);
    void SetupView(QTreeWidget* view);
    QWidget* NewToolRow(QWidget* page, QLineEdit*& search, const char* searchName);
    void FilterRows(QTreeWidget* view, const QString& text);
    // The history shows `Path` (stamped `Now`) first; `Added`, a folder identified for the list.
    void ShowOpened(const QString& Path, const QString& Now, std::unique_ptr<TProviderApp> Added);
    void RecordNextOpening();

    TMainWindowServices& m_services;
    QWidget* m_root = nullptr;
    QFrame* m_hint = nullptr; // "pnlApplistHint", the instructions' panel
    QTextBrowser* m_instructions = nullptr;
    QTabWidget* m_pages = nullptr;
    QWidget* m_appPage = nullptr;
    QWidget* m_historyPage = nullptr;
    QWidget* m_favoritesPage = nullptr;
    QTreeWidget* m_appView = nullptr;
    QTreeWidget* m_historyView = nullptr;
    QTreeWidget* m_favoritesView = nullptr;
    TAppList m_list;
    QAction* m_findNew = nullptr;
    TWorker* m_discovery = nullptr;
    // Records the openings of folders the list does not know yet, one after the other.
    TWorker* m_recorder = nullptr;
    QList<std::pair<QString, QString>> m_openingsToRecord; // path, time
};
