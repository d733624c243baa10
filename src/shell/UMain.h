#pragma once
// The main window: its controls, its creation, first showing, closing and destruction, the
// status line, the loading window, the navigation pane, the window messages of the worker
// threads, and the open procedure of a folder.

#include "foundation/DefineUnit.h"
#include "foundation/ConfigItem.h"
#include "trees/TreeHost.h"

#include <QEvent>
#include <QList>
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
class QThread;
class QToolBar;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QWidget;

class TBRMRPageControl;
class TFramePDF;
class TOpenFile;
struct PdfLink;
class TCacheConfig;
class TChecksumController;
class TFrmLoading;
class TFrmOpenSubmErrorInfo;
class THandshakeMsg;
class TProviderApp;
class TTesselGlobal;
class TTimer;
class TTocDisplay;
class TVirtualStringTree;
struct TVirtualNode;

// ---------------------------------------------------------------------------------------------
// Window messages received by the main window. Worker threads post them as events whose type is
// the message number.

enum : int {
    WM_USER = 1024,
    WM_THREAD_RS_END = WM_USER + 1001,      // 2025: a tree cross-reference thread ended
    WM_THREAD_FVRS_END = WM_USER + 1002,    // 2026: the folder-view cross-reference thread ended
    WM_TESSEL_UPDATE_END = WM_USER + 1017,  // 2041: the review start-up thread ended
    WM_CLOSE_PDF_VIEWER = WM_USER + 1018,   // 2042: sent to the PDF viewers at exit (lParam 99)
};

class TWindowMessageEvent : public QEvent {
public:
    TWindowMessageEvent(int message, qintptr wParam = 0, qintptr lParam = 0)
        : QEvent(QEvent::Type(message)), WParam(wParam), LParam(lParam)
    {
    }
    int Message() const { return int(type()); }
    qintptr WParam;
    qintptr LParam;
};

// Posts a window message to `window`; callable from any thread.
void PostWindowMessage(QObject* window, int message, qintptr wParam = 0, qintptr lParam = 0);

// ---------------------------------------------------------------------------------------------
// Command line and installation language

enum TCommandLineKind {
    clkNone,                // no argument: local mode
    clkFolder,              // an existing folder: local mode, opened by Timer2
    clkOther,               // anything else (a missing folder, a file): local mode, nothing opens
    clkHandshakeAddress,    // "rurev://" + address (the scheme in any case)
    clkHandshakeFile,       // an existing file ending ".rurev" (any case)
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

// Moves `folder`, with a trailing "/", to the front of the reopen list (an equal entry removed
// first); drops the last entry when more than nine remain.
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

// ---------------------------------------------------------------------------------------------

// Which application list the list pane shows.
enum TShowApplistType { altAll, altFavorites, altRecent };

class TFrmMain : public QMainWindow, public TTreeHost {
    Q_OBJECT
public:
    // `arguments`: the command line without the program name; null reads the application's.
    explicit TFrmMain(QWidget* parent = nullptr, const QStringList* arguments = nullptr);
    ~TFrmMain() override;

    // ---- Own state, in declaration order ----
    QWidget* FrmPDFLinks = nullptr;
    QList<PVirtualNode> aSequenceLvlFilteredNodesList;
    qint64 timeBegin = 0;
    TFrmLoading* frmLoading = nullptr;
    TShowApplistType ShowingApplistType = altAll;
    PVirtualNode JumpToNode = nullptr;
    bool IsJumpingToNearDoc = false;
    bool bIsOpeningDoc = false;
    QStringList PDFViewerHandleList;
    QList<TSubmissionInfo*> OpenedSubmissionList;
    TSubmissionInfo* AVSubmission = nullptr;
    QString OsAndIEVersion;
    bool isBuildingTOC = false;
    bool threadRSEnd = true;
    bool threadFVRSEnd = true;
    QList<QThread*> threadList;
    QPointer<QThread> aThreadFVReferencedSame;
    bool isManualCallStudyList = false;
    bool isDblClickOnSTFComposite = false;
    bool isDoubleClickToExpand = true;
    int currentGroupIndex = 0;
    QList<TNeESCumulative*> FolderStructList;   // owned with its entries
    bool IsReopen = false;
    QString ReopenPath;
    QStringList SequenceInAVList;
    quint8 RefreshFrom = 0;
    int nSortColIndex = 0;
    int nOriginalIndex = 0;
    int nSortDescOrAsc = 1;
    bool isEmptyNodeAtXY = false;
    QList<PVirtualNode> GotoNodeList;
    bool LoadSTFView = true;
    bool BuildingStudyView = false;
    int StandardHintHidePause = 0;
    int LastMouseMoveTabIndex = 0;
    int jumpToPDFPageIndex = -1;
    std::vector<std::unique_ptr<TProviderApp>> eCTDAppList;
    QStringList ReviewStatusList;
    std::vector<std::unique_ptr<TModelObject>> AllNotesList, CurrentNotesList;
    TCacheConfig* CachedConfig = nullptr;
    bool needToRefreshSTF = false;
    bool STFExpandAll = false;
    QList<PItemNodeInfo> OpenedItemNodeInfoList;   // by tab index
    QList<QObject*> OpenedDocObjList;              // by tab index
    TLifecycleModel LifecycleModel = lmCascade;
    int HistoryIndex = 0;
    QStringList HistoryList;
    QList<TLeafInfo*> VerifyLeafInfoList;         // its backbone-file entries belong to it
    QPointer<QThread> ValidateThread;
    bool isVerifing = false;
    TChecksumController* ChecksumControl = nullptr;  // the checksum commands and their report
    void CreateChecksumControl();
    bool isSearching = false;
    QStringList STFFileNameList;
    bool IsPreviousSearched = false;
    TOperationFilter OperationFilter;
    bool Is33 = false;
    QStringList BrokenSubmissionsInfoList;
    std::vector<std::unique_ptr<TValidationResult>> ValidationResultItems;
    bool ExportingContent = false;
    bool NavigateFromButton = false;

    // The hand-off message's source (the first command-line argument; empty without one).
    QString HandshakeMsgXMLFileName;

    // ---- Companion windows and the review session (created by FormCreate) ----
    QWidget* FrmReviewStatusReport = nullptr;
    QWidget* FrmReferrencedSF = nullptr;
    QWidget* FrmSubmissionHistory = nullptr;
    QWidget* FrmFlowNotesTasks = nullptr;

    // ---- Controls ----
    QMenu* File1 = nullptr;
    QAction* OpenO1 = nullptr;
    QAction* AddInprogressSequence1 = nullptr;
    QAction* MyBriefcase1 = nullptr;
    QAction* N2 = nullptr;          // separator before the reopen entries
    QAction* N3 = nullptr;          // separator after the reopen entries
    QAction* ExitX1 = nullptr;
    QMenu* View1 = nullptr;
    QAction* CurrentView1 = nullptr;
    QAction* CumulativeView1 = nullptr;
    QAction* SwitchView1 = nullptr;
    QAction* HierarchicalDisplay1 = nullptr;
    QAction* SequentialDisplay1 = nullptr;
    QAction* ApplicationList1 = nullptr;
    QAction* ViewingHistory1 = nullptr;
    QAction* Favorites1 = nullptr;
    QAction* SearchResults1 = nullptr;
    QAction* OfflineWorkspace1 = nullptr;
    QAction* TrackingTable1 = nullptr;
    QAction* Filters1 = nullptr;
    QAction* GroupByRelatedSequence2 = nullptr;
    QAction* Options1 = nullptr;
    QMenu* Search1 = nullptr;
    QAction* SearchTOC1 = nullptr;
    QAction* SearchStudies1 = nullptr;
    QMenu* Report1 = nullptr;
    QAction* Studies1 = nullptr;
    QAction* RegulatoryActivities1 = nullptr;
    QAction* N1 = nullptr;
    QAction* CrossReferences1 = nullptr;
    QAction* Chronology1 = nullptr;
    QAction* SectionAttributes1 = nullptr;
    QAction* N18 = nullptr;
    QAction* ChecksumVerificationReport1 = nullptr;
    QAction* PromotionalMaterials1 = nullptr;
    QMenu* Discover1 = nullptr;     // the Tools menu
    QAction* FindNew1 = nullptr;
    QAction* PrintJob1 = nullptr;
    QMenu* Document1 = nullptr;
    QAction* CloseAllTabs1 = nullptr;
    QMenu* NeeS1 = nullptr;
    QAction* OC1 = nullptr;
    QAction* M11 = nullptr;
    QAction* M21 = nullptr;
    QAction* M31 = nullptr;
    QAction* M41 = nullptr;
    QAction* M51 = nullptr;
    QMenu* Collaboration1 = nullptr;
    QAction* ReviewStatusReport1 = nullptr;
    QAction* NotesAndTasks1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* OnlineHelp1 = nullptr;
    QAction* Updates1 = nullptr;
    QAction* AboutA1 = nullptr;
    QMenu* pmVSTeCTD = nullptr;     // the tree menu
    QAction* HierarchicalDisplay2 = nullptr;
    QAction* SequentialDisplay2 = nullptr;
    QAction* PromotionalMaterials2 = nullptr;
    QAction* ValidateV1 = nullptr;
    QMenu* pmPageContent = nullptr; // the document menu of the top bar

    QWidget* pnlTop = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* btnOpen = nullptr;
    QToolButton* tbnPrintJob = nullptr;
    QToolButton* tbnBookmarks = nullptr;
    QToolButton* tbnSearch = nullptr;
    QFrame* PnlTopBar = nullptr;
    QComboBox* CbCountryList = nullptr;
    QLabel* imgStatus = nullptr;
    QLabel* LblTop01 = nullptr;
    QLabel* LblTop02 = nullptr;
    QLabel* LblTop03 = nullptr;
    QLabel* LblTop04 = nullptr;
    QWidget* rzmbTools = nullptr;
    QToolButton* tbnTools = nullptr;

    QFrame* pnlThinLeft = nullptr;
    QFrame* FlyPanelTOC = nullptr;
    QLabel* rzlbTOC = nullptr;
    QToolButton* sbtnRecoverPCLeft = nullptr;
    QFrame* pnlAllLeft = nullptr;
    QLabel* lblNavigationPane = nullptr;
    QToolButton* btnHidePanel = nullptr;
    QToolBar* ToolBar8 = nullptr;   // filter tool bar
    QToolButton* tbnM1 = nullptr;
    QToolButton* tbnM2 = nullptr;
    QToolButton* tbnM3 = nullptr;
    QToolButton* tbnM4 = nullptr;
    QToolButton* tbnM5 = nullptr;
    QToolButton* tbnFilterSettings = nullptr;
    QToolButton* tbnCumulativeView = nullptr;
    QToolButton* btnOpenNode = nullptr;     // Expand All
    QToolButton* btnCloseNode = nullptr;    // Collapse All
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
    TVirtualStringTree* VSTSTF = nullptr;
    TVirtualStringTree* VSTSTFCategoryView = nullptr;
    TVirtualStringTree* VSTFolder = nullptr;
    TVirtualStringTree* vstNeESCumulativeView = nullptr;
    QLabel* mmAVInstruction = nullptr;
    QFrame* Splitter1 = nullptr;

    QStackedWidget* pnlContent = nullptr;
    QTextBrowser* WebBrowserMain = nullptr;   // the start page
    TBRMRPageControl* pcContent = nullptr;

    QFrame* pnlApplistSR = nullptr;
    QFrame* pnlApplist = nullptr;
    QFrame* pnlApplistHint = nullptr;
    QTextBrowser* WebBrowserApplist = nullptr;
    QTabWidget* pcApplist = nullptr;
    QWidget* tsApplist = nullptr;
    QWidget* tsViewinghistory = nullptr;
    QWidget* tsFavorites = nullptr;
    QTreeWidget* lvAppList = nullptr;
    QTreeWidget* lvViewinghistory = nullptr;
    QTreeWidget* lvFavorites = nullptr;
    QFrame* pnlToolApplist = nullptr;
    QToolButton* sbHideApplist = nullptr;
    QToolButton* sbCloseApplist = nullptr;
    QFrame* FlyPanelThinApplist = nullptr;
    QFrame* pnlSR = nullptr;
    QTabWidget* pcBottom = nullptr;
    QTreeWidget* lvSearchResult = nullptr;
    QTreeWidget* lvStudySearchResult = nullptr;
    QTreeWidget* lvOfflineList = nullptr;

    QStatusBar* StatusBar1 = nullptr;
    QLabel* RzStatusPane1 = nullptr;
    QLabel* RzGlyphStatus1 = nullptr;
    QLabel* RzStatusPane2 = nullptr;
    QLabel* STViewMode = nullptr;
    QLabel* STLOM = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    TTimer* Timer2 = nullptr;
    TTimer* TimerOpenApp = nullptr;
    TTimer* TimerKeepAlive = nullptr;
    TTimer* TimerTessel = nullptr;
    TTimer* TimerRefreshNotes = nullptr;
    TTimer* TimerBuildStudyList = nullptr;
    TTimer* Timer3 = nullptr;
    TTimer* Timer4 = nullptr;

    // ---- Configuration ----
    void LoadConfigItemFromXml(TConfigItem& config);
    void WriteConfigItemToXml(TConfigItem& config);

    // ---- Mode, status and loading window ----
    // True exactly when a hand-off message was read at start.
    bool IsHandShakeProtocol() const { return m_hasHandshakeMsg; }
    void ShowStatusText(const QString& Text) override;
    void ShowLoading();
    void SetLoadingClose(QObject* Sender = nullptr);
    // True once start-up decided the program must end (an unreadable hand-off message).
    bool IsEndRequested() const { return m_endRequested; }

    // ---- Navigation pane and top bar ----
    void pnlAllLeftResize();
    void btnHidePanelClick();
    void FlyPanelTOCClick();
    void sbtnRecoverPCLeftClick();
    void SetPCLeftWidth();
    void FlyPanelTOCMouseEnter();
    void FlyPanelTOCMouseLeave();
    void tbnToolsMouseEnter();
    void tbnToolsMouseLeave();

    // ---- Commands ----
    void ExitX1Click();
    void btnOpenClick();
    void Timer2Timer();
    void RebuildReopenMenu();
    void ReopenItemClick(QAction* Sender);
    void OpenApplicationOrSequence(const QString& Folder);
    void ResetViewsAfterOpen(const QString& Region);
    void UpdateMenusForBackbone();
    void SetOpenCommandsVisible(bool Value);
    void ResetNeeSTocFlags();
    void SetTesselMenuOptionsVisible(bool isVisible);
    void SetFilterSettingsBtnStatus(bool AONOrOFF) override;
    void UpdateModuleFilterButtons();
    void ShowViewTypeInStatusBar();
    void ResetAllFilters();
    void ResetToCurrentView();

    // ---- Document tabs ----
    // Adds a content tab for a document page (the window takes the page over).
    int AddContentTab(QWidget* page, const QString& caption, PItemNodeInfo item, int imageIndex = -1);
    // 5 when no document tab is open or the open folder is NeeS; otherwise the answer to the
    // close question (Yes 6 bookmarks and closes, No 7 closes, Cancel 2 keeps them).
    int ConfirmCloseOpenedDocuments();
    void CloseAllTabs1Click(QObject* Sender = nullptr);
    void SetBackForwardHints();
    void pcContentTabImageClick(int TabIndex);
    void pcContentChange();

    // Frees the bookmark record (a TOfflineNodeInfo kept as the row's data, Qt::UserRole) of
    // every row of the bookmarks list, last row first.
    void FreeBookmarkListItems();

    // ---- Server hand-off mode ----
    // POSTs `Url` into `FileName` (its folder created when missing); false on an empty reply or
    // any error, which is logged.
    bool DownloadFileFromServer(const QString& Url, const QString& FileName);

    // ---- Worker threads ----
    // Lets the window stop a worker at close: `requestStop` sets the thread's stop flag.
    void RegisterWorkerThread(QThread* thread, std::function<void()> requestStop);
    // Asks every registered worker to stop (no waiting).
    void StopWorkerThreads();
    // Waits for every registered worker to end while serving its hand-overs to this thread.
    void WaitForWorkerThreads();
    int RunningWorkerThreadCount() const;

    // Shows the filled "Warning Information" window; modal by default, replaceable (tests).
    std::function<void(TFrmOpenSubmErrorInfo& window)> ShowWarningWindow;

    // ---- Documents ----
    // Documents in content tabs: opening by kind, the tab of an item or a file, closing, back
    // and forward, the Document menu, the tab menu and PDF links followed within a tab.

    // Opens the item's document in a new content tab, by its extension (NewTab false: the
    // location is resolved and a product-information package fetched, but no tab is made).
    void OpenDocFile(PItemNodeInfo ItemNodeInfo, bool NewTab);
    // The content tab that shows the item, or the document of that name; -1 when none.
    int GetOpenedPageIndex(const TItemNodeInfo* ItemNodeInfo) const;
    int GetOpenedPageIndex(const QString& FileName) const;
    // The location of a leaf's document: its url, or in hand-off mode the "get-document"
    // address filled with `Values` (one value per parameter; normally the relative path).
    void ResolveDocumentLocation(const TLeafInfo* Leaf, const QStringList& Values, QString& Location) const;
    // The tab routines: one new tab and document object each for the item.
    void OpenPDFInTab(const QString& RelativePath, PItemNodeInfo ItemNodeInfo, bool HookLinks);
    void OpenDocXPTInTab(const QString& RelativePath, PItemNodeInfo ItemNodeInfo);
    void OpenImageInTab(const QString& RelativePath, PItemNodeInfo ItemNodeInfo);
    void OpenTextInTab(const QString& RelativePath, PItemNodeInfo ItemNodeInfo);
    void OpenIEBrowserInTab(const QString& RelativePath, PItemNodeInfo ItemNodeInfo, bool HookEvents);
    // One-based page of the PDF in the active tab; 0 when the active tab shows no PDF.
    int GetCurrentPageNum() const;
    // The document object of a tab; null for a tab without one.
    TOpenFile* GetDocObjOfTab(int TabIndex) const;

    // Closes one tab: its entry, its document object (in hand-off mode first its downloaded
    // copy), its tab sheet.
    void CloseContentTab(int TabIndex);
    void pcContentDoubleClick(int X, int Y);
    void CloseThisTab1Click();
    void Closeothertabs1Click();
    // Back and forward of a tab (the page control's buttons, "Bac&k" and "&Forward").
    void pcContentBackButtonClick(int TabIndex);
    void pcContentForwardButtonClick(int TabIndex);
    void miBackClick();
    void miForwardClick();
    // The "&Document" menu: one radio item per tab, then "Close All Tabs".
    void UpdateDocumentItems();
    void DocumentItemClick(QAction* Sender);
    // Right click on the tab strip at a point of the tab bar.
    void pcContentMouseDown(const QPoint& TabBarPos);
    // The hint of a tab (title, path, status and size); empty when it has none.
    QString GetTabHint(int TabIndex) const;
    void pmPageContentPopup();
    void miCopyLinkTabClick();
    void mniLocateInWindowsExplore1Click();
    // Hides the top information bar's labels, tools, country list and status picture.
    void ClearTopLine();
    // A link clicked in the PDF of a tab; Cancel keeps the view from following it itself.
    void onFoxitHyperLink(TFramePDF* Sender, const PdfLink& Link, bool& Cancel);
    // The target to open for a link: the linked document, the document that replaced it, or
    // empty (not to be opened); Cancel when the question was closed without an answer.
    QString GetReplaceOrDeleteLinkURL(const QString& LinkedURL, bool& Cancel);

    // The tab menu.
    QAction* miNotes = nullptr;
    QAction* miTasks = nullptr;
    QAction* miSetReviewStatus = nullptr;
    QAction* miOpenInNewWindow = nullptr;
    QAction* mniOpenInDefaultPDFReader5 = nullptr;
    QAction* mniOpenInIEBrowser5 = nullptr;
    QAction* miCopyLinkTab = nullptr;
    QAction* miAddToPrintJob = nullptr;
    QAction* miAddToBookmarks = nullptr;
    QAction* miVerifyChecksum = nullptr;
    QAction* miLeafListReferencedSameFile = nullptr;
    QAction* mniLocateInWindowsExplore1 = nullptr;
    QAction* PDFLinks1 = nullptr;
    QAction* miBack = nullptr;
    QAction* miForward = nullptr;
    QAction* miPageProperties = nullptr;
    QAction* CloseThisTab1 = nullptr;
    QAction* Closeothertabs1 = nullptr;
    QAction* CloseAllTabs2 = nullptr;

private:
    // Wires the page control, the tab menu and the trees' node removal (called once the
    // controls exist).
    void SetupDocumentTabs();
    // The common steps of the tab routines; the new document object when a tab was made.
    TOpenFile* OpenInTab(const std::function<TOpenFile*(TBRMRPageControl*)>& Create, const QString& RelativePath,
                         PItemNodeInfo ItemNodeInfo, bool BrowserLocation);
    // Fetches and unpacks a zipped product-information package; false ends the opening.
    bool OpenPimPackage(QString& Location, const QString& RelativePath, const TLeafInfo* Leaf);
    // Makes the active tab's entry follow the document now shown in it (a link followed in the
    // same tab, back, forward); false when the document has no entry to show.
    bool FollowDocumentInActiveTab(const QString& Target, const QString& LongFileName);
    void StepPDFHistory(int TabIndex, bool Back);
    void SetTabLook(int TabIndex, const QString& Caption, int ImageIndex, int Tag);
    // A plain-file record owned by the window while a tab shows it.
    PItemNodeInfo NewPlainFileRecord(const QString& LongFileName, const QString& NotLeafInfo);
    void ReleaseTabRecord(PItemNodeInfo Record);
    // Keeps tab entries valid when tree nodes are freed: their records are copied.
    void TreeNodesAboutToBeDeleted(TVirtualNode* Node);
    QString DocumentMenuText(int Index) const;
    struct TOwnedTabRecord {
        std::unique_ptr<TItemNodeInfo> Record;
        std::unique_ptr<TPhysicsFileInfo> File;
    };
    std::vector<TOwnedTabRecord> m_ownedTabRecords;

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
    // Reads the folder into DmParse's model, collecting the problems for the user in
    // BrokenSubmissionsInfoList; false when no sequence could be read.
    virtual bool ReadFolderIntoModel(const QString& Folder);

private:
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormDestroy();
    void CreateControls();
    void CreateMenus();
    void CreateTimers();
    void ShowStartPages();
    void RebuildDocumentMenu();
    void ApplyInstallationLanguage();

    void WMThreadRSEnd(TWindowMessageEvent* message);
    void WMThreadFVRSEnd(TWindowMessageEvent* message);
    void WMTesselUpdateEnd(TWindowMessageEvent* message);
    void TimerOpenAppTimer();
    void TimerKeepAliveTimer();
    // The hand-off steps of the first showing: title, local-only commands, the open timer and
    // the session keep-alive.
    void FormShowHandoff();
    void TimerTesselTimer();

    // Reads the hand-off message named by the first argument (an address or a file) into
    // HandshakeMsgInstance; true when it has a "get-toc" callback.
    bool ReadHandshakeMessage(const QString& source, bool isLocalFile);
    // Releases the hand-off message (HandshakeMsgInstance) at destruction.
    void FreeHandshakeMessage();
    // Adds every open document to the bookmarks (before the tabs are closed).
    void AddOpenDocumentsToBookmarks();
    void ShowWarningInformation();
    void RequestEndAtStartup();
    void ClearTree(TVirtualStringTree* tree);

    // ---- Trees ----
    void SetupTrees();
    void VSTeCTDTOCExpanded(TVirtualStringTree* tree, TVirtualNode* node);
    void VSTeCTDTOCChange(TVirtualNode* node);
    void VSTeCTDTOCClick();
    void VSTeCTDTOCKeyPress(TVirtualStringTree* tree, TVirtualNode* node);
    void VSTeCTDTOCMouseDown(TVirtualStringTree* tree, TVirtualNode* node);
    void SwitchTOCViewType(TTOCViewType type);
    void Filters1Click();
    void ServeCloseRequestedWhileBusy();
    void miOpenNewTabClick();
    TVirtualStringTree* TocTree() const override;
    TReviewIndications ReviewIndications() const override;
    std::shared_ptr<TTocDisplay> TocDisplay;
    void SetLeftTabVisible(QWidget* page, bool visible);

    QStringList m_arguments;
    bool m_shown = false;
    bool m_hasHandshakeMsg = false;
    bool m_endRequested = false;
    bool m_closeRequestedWhileBusy = false;
    bool m_destroyed = false;
    struct WorkerEntry {
        QPointer<QThread> thread;
        std::function<void()> requestStop;
    };
    std::vector<WorkerEntry> m_workers;
    THandshakeMsg* m_handshakeMsg = nullptr;
    // The session cookie header lines of the keep-alive request (hand-off mode).
    QStringList m_sessionHeaderLines;
};

extern TFrmMain* FrmMain;
