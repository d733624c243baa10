#pragma once
// The main window: a frame (menus, tool bars, status line, loading window, panes) that owns one
// controller per area and serves them through TMainWindowServices: the document tabs
// (documents/DocumentTabs.h), the hand-off session (HandoffSession.h) and the opening of a
// folder (OpenFolder.h), whose steps on the window's areas it carries out as TOpenFolderHost.
// A new area (search, checksum, reports, review) gets its controller the same way: its own
// header and widgets, the services in its constructor, signals back to the frame. The navigation
// pane (trees/NavigationPane.h) owns the left side's widgets and the handlers of its trees.
// A controller makes the actions of its menu commands and registers them in the window's command
// registry (foundation/widgets/CommandRegistry.h); the window says where each id goes
// (MenuLayout), puts its separators between them and shows or hides the commands by id as the
// open folder asks. The window makes no command of its own: Exit, the table of contents' views and
// the filter settings are TWindowCommands' (WindowCommands.h). Still here: the window messages of
// the worker threads.

#include "foundation/ItemNodeInfo.h"
#include "foundation/ModelEnums.h"
#include "foundation/ConfigItem.h"
#include "foundation/widgets/CommandRegistry.h"
#include "foundation/widgets/FlyPanel.h"
#include "foundation/widgets/MainWindowServices.h"
#include "shell/OpenFolder.h"
#include "shell/UMainParts.h"
#include "trees/TreeHost.h"

#include <QEvent>
#include <QList>
#include <utility>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPoint;
class QProgressBar;
class QStackedWidget;
class QStatusBar;
class QTabWidget;
class QTextBrowser;
class QToolBar;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QUrl;
class QWidget;
struct TVirtualNode;
using PVirtualNode = TVirtualNode*;

class TDocumentStepping;
class TDocumentTabs;
class TWebHomePage;
class THandoffSession;
class TNavigationPane;
class TCacheConfig;
class TConfigSaver;
class TChecksumController;
class TReportsController;
class TCrossReferenceController;
class TExportController;
class TReviewReports;
class TSearchController;
class TFilterCommands;
class TWindowCommands;
class TSequenceView;
class TActivityView;
class TStudyViews;
class TStudyCommands;
class TAppListPane;
class TAddSequence;
class TDocumentInfo;
class TTreeCommands;
class TItemCommands;
class TFrmLoading;
class TFrmOpenSubmErrorInfo;
class THandshakeMsg;
class TTesselGlobal;
class TReviewCommands;
class TReviewIndicationJobs;
class TTimer;
class TTocDisplay;
class TVirtualStringTree;
struct TVirtualNode;

// ---------------------------------------------------------------------------------------------
// Window messages received by the main window. Worker threads post them as events whose type is
// the message number.

enum : int {
    WM_USER = 1024,
    WM_TESSEL_UPDATE_END = WM_USER + 1017, // 2041: the review start-up thread ended
    WM_CLOSE_PDF_VIEWER = WM_USER + 1018, // 2042: sent to the PDF viewers at exit (lParam 99)
};

class TWindowMessageEvent : public QEvent {
public:
    TWindowMessageEvent(int message, qintptr wParam = 0, qintptr lParam = 0)
        : QEvent(QEvent::Type(message)), WParam(wParam), LParam(lParam)
    { }
    int Message() const { return int(type()); }
    qintptr WParam;
    qintptr LParam;
};

// Posts a window message to `window`; callable from any thread.
void PostWindowMessage(QObject* window, int message, qintptr wParam = 0, qintptr lParam = 0);

// ---------------------------------------------------------------------------------------------
// Command line and installation language

enum TCommandLineKind {
    clkNone, // no argument: local mode
    clkFolder, // an existing folder: local mode, opened once the window shows
    clkOther, // anything else (a missing folder, a file): local mode, nothing opens
    clkHandshakeAddress, // "rurev://" + address (the scheme in any case)
    clkHandshakeFile, // an existing file ending ".rurev" (any case)
    clkMissingHandshakeFile // a ".rurev" file that does not exist
};

struct TCommandLineArgument {
    TCommandLineKind Kind = clkNone;
    // The address after "rurev://", or the argument itself.
    QString Value;
};

TCommandLineArgument ClassifyCommandLineArgument(const QString& argument);

// "" when the file is missing; else [InstallSettings] InstallLanguage, default "en", "cs" read
// as "zh-CN".
QString ReadInstallLanguage(const QString& IniFile);
void WriteInstallLanguage(const QString& IniFile, const QString& Lang);
// True when either file is missing, or when the program file's language ("cs" read as "zh-CN")
// differs from the user file's (taken as written).
bool InstallLanguageChanged(const QString& ProgramIni, const QString& UserIni);

// ---------------------------------------------------------------------------------------------
// Open procedure helpers

constexpr int kMaxReopenEntries = 9;

// `folder` made absolute (against the working folder) and clean; empty stays empty.
QString AbsoluteFolderPath(const QString& folder);
// Moves `folder`, absolute and with a trailing "/", to the front of the reopen list (an equal
// entry removed first); drops the last entry when more than nine remain.
void AddToReopenList(QStringList& list, const QString& folder);

// The lines of the "Warning Information" window: each non-blank warning becomes "[n]" and the
// warning on the next line, n counting the non-blank warnings from 1; blank lines stay.
QStringList NumberWarningLines(const QStringList& warnings);

// The folder dialog: starts at `Folder` (cleared first when it is no existing folder); on OK
// `Folder` is the chosen path and the answer true; on Cancel false and `Folder` unchanged.
bool BrowseForFolder(const QString& Caption, const QString& Root, QString& Folder, bool NewStyle, QWidget* OwnerWindow);
// Replaces the folder dialog (tests). Pass {} to restore.
using TFolderDialogPresenter = std::function<bool(const QString& caption, QString& folder)>;
void SetFolderDialogPresenter(TFolderDialogPresenter presenter);

// Shows a home page that is a web address: by default the page itself, in a web view of the
// content area. Tests that run without the web engine replace it (the content area then shows the
// address as a link); {} restores the view.
using THomePagePresenter = std::function<void(const QUrl& address)>;
void SetHomePagePresenter(THomePagePresenter presenter);

// Shows the filled "Warning Information" window after an open: by default modal. Tests and benches
// that run unattended replace it; {} restores the modal window.
using TWarningWindowPresenter = std::function<void(TFrmOpenSubmErrorInfo& window)>;
void SetWarningWindowPresenter(TWarningWindowPresenter presenter);

// ---------------------------------------------------------------------------------------------

// The main window's size, place, maximised state and pane width, kept in the per-user folder
// ("window.ini") between runs; the saved ones are fitted to the screen the window is on.
QString WindowLayoutFileName();
// Where the main window opens when no layout was saved: a part of the screen's available area.
QRect FirstRunGeometry(const QRect& Area);

// ---------------------------------------------------------------------------------------------

// The main window. The hosts of its areas get what they use in a TMainWindowParts (Parts()) when
// the window makes them; the window's own steps they ask for it serves as TMainWindowSteps.
class TFrmMain : public QMainWindow, public TMainWindowServices, public TOpenFolderHost, private TMainWindowSteps {
    Q_OBJECT
    // The application the window shows (an empty one before the first open): every area reads
    // it here and hears when it is replaced. Made first of the window's parts.
    TDocumentHub m_hub;
    // The program's commands: the controllers register theirs, the window lays them out in its
    // menus (MenuLayout).
    TCommandRegistry m_commands;
    // The program's catalog, made when the window is created and let go when it goes.
    std::unique_ptr<TDmParse> m_catalog;
    // The navigation area (UMainNavigationHost.cpp): the pane is made first of the window's parts,
    // before the menus and controls that read the trees' state, which the pane owns.
    TNavigationPane* const m_nav;
    TTreeHost& m_treeState;
    TNavigationPane* CreateNavigationPane();
    // What the hosts of the window's areas are made with.
    TMainWindowParts Parts();

public:
    // `arguments`: the command line without the program name; null reads the application's.
    explicit TFrmMain(QWidget* parent = nullptr, const QStringList* arguments = nullptr);
    ~TFrmMain() override;

    // False when the file could not be written (the old file then stays as it was).
    bool WriteConfigItemToXml(TConfigItem& config) override;
    // Writes the saves of the settings still on their way (SaveConfig), before the file is
    // written otherwise.
    void FlushConfigSaves();

    // True once start-up decided the program must end (an unreadable hand-off message).
    bool IsEndRequested() const { return m_endRequested; }
    // What the program's run ends with when start-up failed (the hand-off message was not read):
    // 1; else 0.
    int StartupExitCode() const { return m_startupExitCode; }

    // ---- Navigation pane, commands ----
    void OpenApplicationOrSequence(const QString& Folder);

    // ---- Document tabs ----
    // The document tabs: their page control, tab menu, history and link following.
    TDocumentTabs& Documents() const { return *m_documents; }
    // 5 when no document tab is open or the open folder is NeeS; otherwise the answer to the
    // close question (Yes 6 bookmarks and closes, No 7 closes, Cancel 2 keeps them).
    int ConfirmCloseOpenedDocuments() override;

    int RunningWorkerThreadCount() const;

    // The application shown (an empty one before the first open); null without a catalog.
    TOpenedApplication* ShownApplication() const;

    // What the trees read and write: the configuration, the view types, the filters and the
    // building flags.
    TTreeHost& TreeState() { return m_treeState; }
    // The navigation pane: its pages, trees, filter tool bar, collapse and restore.
    TNavigationPane& Navigation() const { return *m_nav; }
    // The server hand-off session: its message, package cache, downloads and keep-alive.
    THandoffSession& Handoff() const { return *m_handoff; }
    // Opening a folder: the Open command, the reopen list and the open's steps.
    TOpenFolder& OpenFolder() const { return *m_openFolder; }

    // ---- The window's state and parts, for its companion windows ----
    const QStringList& ReviewStatuses() const { return ReviewStatusList; }
    TChecksumController* Checksum() const { return ChecksumControl; }
    TSearchController* Search() const { return SearchControl; }
    QWidget* SubmissionHistoryWindow() const { return FrmSubmissionHistory; }

private:
    TDocumentTabs* m_documents = nullptr;
    TDocumentStepping* m_stepping = nullptr;
    THandoffSession* m_handoff = nullptr;
    TOpenFolder* m_openFolder = nullptr;
    // The tree area: the item commands (their tree menu items take a place in the tree commands'
    // popup).
    TItemCommands* ItemControl = nullptr;

public:
signals:
    // A document was asked to open in a content tab.
    void documentOpenRequested(PItemNodeInfo record, bool NewTab);
    // The window closed: the program ends, whatever other window still shows.
    void MainWindowClosed();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // What the read of a folder follows: the stored configuration's switches (the node-title
    // files read again first), and the hand-off package's locations in hand-off mode.
    TReadOptions ReadOptionsForOpen() override;
    std::optional<THandoffLocations> HandoffLocationsForOpen() override;
    // The problems the read found join BrokenSubmissionsInfoList, told after the open.
    void TakeReadDocument(TOpenedApplication& Read) override;
    // The hub shows `Shown` (null: an empty application of the catalog).
    void SetShownDocument(std::shared_ptr<TOpenedApplication> Shown) override;

private:
    // ---- The study page's commands and the dialogs (Properties, Options, about, help), each
    // with the window's part of them (UMainStudyHost.cpp, UMainDialogsHost.cpp) ----
    void CreateStudyCommands();
    // Exit, the views of the table of contents and the filter settings (UMainWindowCommandsHost.cpp).
    void CreateWindowCommands();
    void CreateShellDialogs();
    void RestoreWindowPositions() override;
    void ResetLifecycleMode() override;
    void MarkStudyTreesOutOfDate() override;

    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormDestroy();
    void CreateControls();
    void CreateMenus();
    // Each menu of the menu bar, and the tree menu, with the ids of its commands in order.
    QList<std::pair<QMenu*, QStringList>> MenuLayout() const;
    // The registered command `Id` (a controller's; or a separator of the window's menus).
    QAction* Command(const char* Id) const;
    void CreateTimers();
    void ShowStartPages() override;
    // A local page of the program (its help): in the start pane when no document is open, else
    // in a tab of its own beside the documents.
    void ShowLocalPage(const QString& Page) override;
    void ApplyInstallationLanguage();

    void WMTesselUpdateEnd(TWindowMessageEvent* message);
    // The window's look in hand-off mode: the title, and no local-only commands.
    void ApplyHandoffLook(const QString& Title);
    void TimerTesselTimer();
    // After a hand-off open that names a review server: the review log-in, then the end message.
    void StartReviewSession() override;
    // A review-status entry of a tree popup chosen (its caption, "&" allowed): the status of the
    // focused item of the shown page's tree is sent to the review server and shown at once.
    void SetReviewStatusMenuClick(const QString& Caption) override;

    // The navigation pane takes the width of the user-interface language.
    void SetPCLeftWidth();
    // The review commands of the menus and the trees' popups, shown for a review user.
    void SetTesselMenuOptionsVisible(bool isVisible);
    // What the content area shows without documents: the home page's web view when the home page
    // is a web address, else the start page.
    QWidget* StartPageWidget() const;
    // Adds every open document to the bookmarks (before the tabs are closed).
    void AddOpenDocumentsToBookmarks();
    void ShowWarningInformation() override;

    // ---- The window's part of the open's steps (TOpenFolderHost) ----
    bool CloseDocumentsBeforeOpen() override;
    void ResetWindowForOpen() override;
    void ShowOpenModeLook(bool Handoff) override;
    void CloseDocumentsOfPreviousFolder() override;
    void ShowFolderKind(TBackboneType Kind) override;
    void ShowNeeSFolder();
    void PrepareForReading() override;
    void ShowReadingResult() override;
    void BuildTableOfContents(const QString& Region, qint64 ReadStart) override;
    void ApplyFiltersAfterOpen() override;
    void ReportOpenWarnings() override;
    void FinishOpen(const QString& Region) override;
    void RequestEndAtStartup();
    // Reads the hand-off message on the session's worker, with the loading window and its Cancel;
    // StartInMode follows when it is read, HandoffFailed when not.
    void StartReadingHandshakeMessage(const TCommandLineArgument& arg);
    // The hand-off message could not be read: `logLine` is logged, the user told of `cause` in
    // the hand-off failure message, and the program ends.
    void HandoffFailed(const QString& logLine, const QString& cause);
    // What the start does once the mode is known: the local lists and a folder named on the
    // command line, the review menus, the hand-off session.
    void StartInMode();
    void ClearTree(TVirtualStringTree* tree) override;

    // ---- Trees ----
    void SetupTrees();
    // The activity and study pages (UMainViews.cpp).
    void SetupActivityAndStudyViews();
    void SetupActivityFilters();
    void SetupActivityPopup();
    // "&Lifecycle" of the activity popup: the versions of the focused leaf.
    void miAVLifecycleClick();
    void OpenViewNode(TVirtualStringTree* Tree, TVirtualNode* Node) override;
    void VSTeCTDTOCKeyPress(TVirtualStringTree* tree, TVirtualNode* node);
    // Every road to the current or cumulative view (View menu, switch command, tool button).
    void SwitchTOCViewType(TTOCViewType type) override;
    // The view items' checks, the switch's caption and hint, and the view-mode panel.
    void UpdateViewSwitchControls();
    void Filters1Click() override;
    void ServeCloseRequestedWhileBusy() override;
    void miOpenNewTabClick() override;
    // Forgets the node a jump was to go to when it is freed.
    void ForgetJumpTarget(TVirtualNode* Node);
    TVirtualStringTree* TocTree() const;
    TReviewIndications ReviewIndications() const override;

    QStringList m_arguments;
    // Filter settings accepted while the table of contents was not in front: applied when it is.
    bool m_tocFilterPending = false;
    bool m_shown = false;
    bool m_hasHandshakeMsg = false;
    bool m_endRequested = false;
    int m_startupExitCode = 0;
    bool m_closeRequestedWhileBusy = false;
    // The hand-off package step ended while an open ran: the review session starts once the
    // opens have ended.
    bool m_reviewStartAfterOpens = false;
    bool m_destroyed = false;
    std::vector<QPointer<TWorker>> m_workers;

    // ---- Own state ----
    QWidget* FrmPDFLinks = nullptr;
    qint64 timeBegin = 0;
    TFrmLoading* frmLoading = nullptr;
    bool LoadSTFView = true;
    QStringList ReviewStatusList;
    bool needToRefreshSTF = false;
    TLifecycleModel LifecycleModel = lmCascade;
    TChecksumController* ChecksumControl = nullptr; // the checksum commands and their report
    TCrossReferenceController* CrossRefControl = nullptr; // leaves sharing a file, their window and commands
    TReportsController* ReportsControl = nullptr; // the report commands (lists of the Report menu)
    TSearchController* SearchControl = nullptr; // the search commands and the results pane
    TExportController* ExportControl = nullptr; // the table-of-contents and folder exports
    TReviewReports* ReviewReports = nullptr; // the review report windows
    TAppListPane* AppListControl = nullptr; // the application list pane and discovery (local mode)
    TAddSequence* AddSequenceControl = nullptr; // "Add Sequence..."
    TDocumentInfo* DocumentInfoControl = nullptr; // bookmarks and print-list entries
    TTreeCommands* TreeControl = nullptr; // tree popups, expand and collapse, folder and NeeS views, bookmarks pane
    TReviewCommands* ReviewControl = nullptr; // the review commands and the notes and tasks window
    QStringList BrokenSubmissionsInfoList;

    // The hand-off message's source (the first command-line argument; empty without one).
    QString HandshakeMsgXMLFileName;

    // ---- Companion windows and the review session (created by FormCreate) ----
    QWidget* FrmReviewStatusReport = nullptr;
    QWidget* FrmReferrencedSF = nullptr;
    QWidget* FrmSubmissionHistory = nullptr;
    QWidget* FrmFlowNotesTasks = nullptr;

    // ---- Controls ----
    QMenu* File1 = nullptr;
    QMenu* View1 = nullptr;
    QMenu* Search1 = nullptr;
    QMenu* Report1 = nullptr;
    QAction* N1 = nullptr;
    QAction* N18 = nullptr;
    QMenu* Discover1 = nullptr; // the Tools menu
    QMenu* Document1 = nullptr;
    QMenu* NeeS1 = nullptr;
    QMenu* Collaboration1 = nullptr;
    QMenu* Help1 = nullptr;
    QMenu* pmVSTeCTD = nullptr; // the tree menu
    TFilterCommands* FilterControl = nullptr; // module buttons, categories, section-only mode
    TWindowCommands* WindowControl = nullptr; // Exit, the table of contents' views, the filter settings
    TSequenceView* SequenceControl = nullptr; // the "Sequences" page
    TActivityView* ActivityControl = nullptr; // the "Regulatory Activity View" page
    TStudyViews* StudyControl = nullptr; // the "Study View" page
    TStudyCommands* StudyCommands = nullptr; // the study page's popups and commands

    QWidget* pnlTop = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* btnOpen = nullptr;
    QToolButton* tbnPrintJob = nullptr;
    QToolButton* tbnBookmarks = nullptr;
    QToolButton* tbnSearch = nullptr;
    QWidget* PnlTopBar = nullptr;
    QToolButton* tbnTools = nullptr;

    QStackedWidget* pnlContent = nullptr;
    QTextBrowser* WebBrowserMain = nullptr; // the start page
    QPointer<TWebHomePage> m_homePageView; // made for the first home page that is a web address
    bool m_homePageOnWeb = false; // the home page shown is a web address, in m_homePageView

    QFrame* pnlApplistSR = nullptr;
    QFrame* pnlToolApplist = nullptr;
    QToolButton* sbHideApplist = nullptr;
    QToolButton* sbCloseApplist = nullptr;
    TFlyPanel* FlyPanelThinApplist = nullptr;
    QFrame* pnlSR = nullptr;
    QTabWidget* pcBottom = nullptr;
    QWidget* tsSearchResult = nullptr; // the results page; its lists are the search controller's
    QTreeWidget* lvOfflineList = nullptr;

    QStatusBar* StatusBar1 = nullptr;
    QLabel* RzStatusPane1 = nullptr;
    QLabel* RzGlyphStatus1 = nullptr;
    QLabel* RzStatusPane2 = nullptr;
    QLabel* STViewMode = nullptr;
    QLabel* STLOM = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    TTimer* TimerTessel = nullptr;
    TTimer* TimerRefreshNotes = nullptr;
    TTimer* TimerBuildStudyList = nullptr;
    // The review indications of the trees, asked on threads of their own (ReviewThreads.h).
    TReviewIndicationJobs* ReviewJobs = nullptr;

private:
    // ---- Used by the window alone (and, for the overrides, through its interfaces) ----
    // The top bar follows the navigation pane's width.
    void pnlAllLeftResize();
    void CreateChecksumControl();
    void CreateReportsControl();
    void CreateSearchControl();
    void CreateExportControl();
    void CreateReviewReports();
    void CreateAppListControl();
    void CreateReviewControl();
    void SequencesPageShown() override;
    void TocPageShown();
    void SetupFilterCommands();

    // ---- Configuration ----
    void LoadConfigItemFromXml(TConfigItem& config);
    ModuleFilterFlags ModuleFilterFlagsToSave() const;
    std::unique_ptr<TConfigSaver> m_configSaver;

    // ---- Mode, status and loading window ----
    // True exactly when a hand-off message was read at start.
    bool IsHandShakeProtocol() const override { return m_hasHandshakeMsg; }
    void ShowStatusText(const QString& Text) override;
    void ShowLoading() override;
    void SetLoadingClose(QObject* Sender = nullptr) override;
    // The application list's part of the lower area: hidden, to its thin bar when `toThinBar`
    // (the area goes too unless the search results show in it); shown again.
    void HideAppList(bool toThinBar);
    void ShowAppList();
    // The lower area's height: at most a third of the right side.
    void LimitLowerAreaHeight();
    void tbnToolsMouseEnter();
    void tbnToolsMouseLeave();

    // ---- Commands ----
    void ExitX1Click() override;
    void ResetViewsAfterOpen(const QString& Region);
    void UpdateMenusForBackbone();
    void SetOpenCommandsVisible(bool Value);
    void ResetNeeSTocFlags();
    void SetFilterSettingsBtnStatus(bool AONOrOFF) override;
    void UpdateModuleFilterButtons() override;
    // For the table-of-contents and study pages the table of contents' view, for the activity
    // page the activity trees' view; nothing for the other pages.
    void ShowViewTypeInStatusBar() override;
    void ShowLoadingWindow(bool Show) override;
    // The lifecycle-mode panel: the text of the window's LifecycleModel.
    void ShowLifecycleModeInStatusBar();
    void ResetAllFilters() override;
    void ResetToCurrentView() override;
    // Hides the top information bar's labels, tools, country list and status picture.
    void ClearTopLine();

    // ---- Server hand-off mode ----
    // POSTs `Url` into `FileName` (its folder created when missing); false on an empty reply or
    // any error, which is logged.
    bool DownloadFileFromServer(const QString& Url, const QString& FileName) override;
    // The hand-off session's study package is on its way.
    bool StudyPackageArriving() const override;

    // ---- Worker threads ----
    // Lets the window stop a worker at close and wait for it.
    void RegisterWorker(TWorker* worker) override;
    // Asks every registered worker to stop (no waiting).
    void StopWorkerThreads();
    // Waits for every registered worker to end while serving its hand-overs to this thread.
    void WaitForWorkerThreads();

    // ---- The catalog and the application shown ----
    TDmParse& Catalog() override;
    TDocumentHub& Hub() const override { return const_cast<TDocumentHub&>(m_hub); }
    // False only before the window made the catalog and after it let it go.
    bool HasCatalog() const override;

    // ---- Main window services (for the controllers) ----
    QWidget* MessageOwner() override { return this; }
    TConfigItem& Config() override { return m_treeState.ConfigItem; }
    // Written off the window's thread (TConfigSaver).
    void SaveConfig() override;
    TFrmLoading* LoadingWindow() override { return frmLoading; }
    TCommandRegistry& Commands() override { return m_commands; }
    void SaveWindowLayout() const;
    void RestoreWindowLayout();
    // The pane width saved last (after the language's own width was set).
    void RestoreNavigationPaneWidth();
    void CreateReviewJobs();
    // The first indications after the log-in, for the trees that hold nodes.
    void StartFirstReviewIndications();
    // The review indications of the sequence tree alone (after it was built).
    void StartSequenceTreeReviewIndications();
    // The view menu items, the cumulative switch and the view-type status pane of the shown page.
    void ShowPageViewControls();
    void DestroyReviewJobs();
    // The review filter buttons and the report entries by the user's rights; all of them, both
    // review-filter tool bars and the Collaboration menu hidden without a user.
    void SetReviewFilterButtonsByPrivilege();
    void HideReviewFilterControls();
};

extern TFrmMain* FrmMain;
