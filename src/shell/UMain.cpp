// The main window's lifecycle: creation, first showing (command line and mode), closing and
// destruction; the status line and loading window; the window messages of the worker threads;
// the installation language; and the worker threads' shut-down.

#include "shell/UMain.h"
#include "shell/ConfigSaver.h"
#include "shell/TreeCommands.h"

#include "trees/ActivityView.h"
#include "shell/AppListPane.h"
#include "shell/DocumentInfo.h"
#include "review/widgets/ReviewControls.h"
#include "trees/NavigationPane.h"

#include "documents/DocumentTabs.h"
#include "documents/DocumentStepping.h"
#include "shell/HandoffSession.h"

#include "foundation/widgets/ControlPositions.h"

#include "foundation/EventPump.h"
#include "foundation/widgets/WorkerWait.h"
#include "documents/DocumentDownload.h"
#include "documents/DocumentSteps.h"
#include "documents/WebFrame.h"
#include "common/Folders.h"
#include "foundation/LangModule.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "foundation/Timer.h"
#include "foundation/widgets/DblClickPageControl.h"
#include "foundation/widgets/uLoading.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/ParseModule.h"
#include "parsing/ProviderApp.h"
#include "checksum/ChecksumController.h"
#include "exports/ExportController.h"
#include "review/User.h"
#include "review/reports/ReviewReportWindows.h"
#include "search/SearchController.h"
#include "search/SearchUnit.h"
#include "checksum/uVerifyResult.h"
#include "review/widgets/FlowNotesAndTasks.h"
#include "review/session/ReviewCommands.h"
#include "shell/UMainReviewHost.h"
#include "review/session/ReviewSession.h"
#include "review/session/ReviewStartup.h"
#include "review/session/ReviewThreads.h"
#include "common/Worker.h"
#include "shell/CrossReferenceController.h"
#include "shell/UMainCrossRefHost.h"
#include "shell/ShellDialogs.h"
#include "shell/ItemCommands.h"
#include "shell/UMainTreeHost.h"
#include "shell/StudyCommands.h"
#include "trees/uReferrencedSF.h"
#include "shell/uSubmissionHistory.h"
#include "foundation/HandshakeMsg.h"
#include "trees/TreeFilters.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include <QAction>
#include <algorithm>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

TFrmMain* FrmMain = nullptr;
TTesselGlobal* TesselGlobalInstance = nullptr;

namespace {

// The review start-up's worker, while it runs or its end is on its way.
QList<TWorker*> reviewStartupWorkers(const QObject& window)
{
    return window.findChildren<TWorker*>(QString::fromLatin1(kReviewStartupWorkerName), Qt::FindDirectChildrenOnly);
}

const QString kInstallSection = QStringLiteral("InstallSettings");
const QString kInstallKey = QStringLiteral("InstallLanguage");

QString installLanguageValue(const QString& iniFile, bool readCsAsZh)
{
    QSettings ini(paths::ToDiskPath(iniFile), QSettings::IniFormat);
    QString lang = ini.value(kInstallSection + QLatin1Char('/') + kInstallKey, QStringLiteral("en")).toString();
    if (readCsAsZh && lang == QLatin1String("cs")) lang = QStringLiteral("zh-CN");
    return lang;
}

// A companion window of the main window: created with no owner, hidden until asked for.
QWidget* companionWindow(const char* name, const QString& caption)
{
    auto* w = new QWidget(nullptr, Qt::Window);
    w->setObjectName(QString::fromLatin1(name));
    w->setWindowTitle(caption);
    w->hide();
    return w;
}

} // namespace

void PostWindowMessage(QObject* window, int message, qintptr wParam, qintptr lParam)
{
    if (window) QCoreApplication::postEvent(window, new TWindowMessageEvent(message, wParam, lParam));
}

TCommandLineArgument ClassifyCommandLineArgument(const QString& argument)
{
    if (argument.isEmpty()) return {clkNone, QString()};
    if (argument.startsWith(QLatin1String("rurev://"), Qt::CaseInsensitive))
        return {clkHandshakeAddress, argument.mid(8)};
    if (argument.endsWith(QLatin1String(".rurev"), Qt::CaseInsensitive)) {
        // Whatever is there is read as the message (a pipe or a device is refused, and said so).
        const QFileInfo file(paths::ToDiskPath(argument));
        return {file.exists() && !file.isDir() ? clkHandshakeFile : clkMissingHandshakeFile, argument};
    }
    if (QFileInfo(paths::ToDiskPath(argument)).isDir()) return {clkFolder, argument};
    return {clkOther, argument};
}

QString ReadInstallLanguage(const QString& IniFile)
{
    if (!QFileInfo::exists(paths::ToDiskPath(IniFile))) return QString();
    return installLanguageValue(IniFile, true);
}

void WriteInstallLanguage(const QString& IniFile, const QString& Lang)
{
    QSettings ini(paths::ToDiskPath(IniFile), QSettings::IniFormat);
    ini.setValue(kInstallSection + QLatin1Char('/') + kInstallKey, Lang);
    ini.sync();
}

bool InstallLanguageChanged(const QString& ProgramIni, const QString& UserIni)
{
    if (!QFileInfo::exists(paths::ToDiskPath(ProgramIni)) || !QFileInfo::exists(paths::ToDiskPath(UserIni)))
        return true;
    return installLanguageValue(ProgramIni, true) != installLanguageValue(UserIni, false);
}

// ---------------------------------------------------------------------------------------------

TFrmMain::TFrmMain(QWidget* parent, const QStringList* arguments)
    : QMainWindow(parent), m_nav(CreateNavigationPane()), m_treeState(m_nav->State())
{
    setObjectName(QStringLiteral("FrmMain"));
    m_arguments = arguments ? *arguments : QCoreApplication::arguments().mid(1);
    if (!FrmMain) FrmMain = this;
    // The trees inside the window (its companion windows' too) find the pane's state through it.
    SetTreeHost(this, &m_treeState);
    CreateMenus();
    CreateControls();
    CreateTimers();
    SetupTrees();
    FormCreate();
    CreateChecksumControl();
    CreateReportsControl();
    CreateShellDialogs();
    auto* itemHost = new TMainItemHost(Parts());
    ItemControl = new TItemCommands(*this, *itemHost, Documents(), this);
    itemHost->setParent(ItemControl);
    CrossRefControl = (new TMainCrossRefHost(Parts(), this))->Commands();
    CreateExportControl();
    CreateReviewReports();
    CreateSearchControl();
    CreateAppListControl();
    auto* treeHost = new TMainTreeHost(Parts());
    TreeControl = new TTreeCommands(*this, *treeHost, Catalog(), Navigation(), Documents(), *DocumentInfoControl, this);
    treeHost->setParent(TreeControl);
    // The tool bar's buttons choose the commands of the menus.
    connect(tbnPrintJob, &QToolButton::clicked, Command("Tools.PrintJob"), &QAction::trigger);
    connect(tbnBookmarks, &QToolButton::clicked, Command("File.Bookmarks"), &QAction::trigger);
    connect(this, &TFrmMain::documentOpenRequested, this, [this](PItemNodeInfo, bool NewTab) {
        if (NewTab) ::SetPageNoteTaskButtonsVisible(this, false);
    });
    CreateStudyCommands();
}

void TFrmMain::CreateReviewControl()
{
    if (ReviewControl) return;
    QFrame* dock = m_stepping ? m_stepping->Panel() : nullptr;
    ReviewControl = (new TMainReviewHost(Parts(), TimerRefreshNotes, dock, this, this))->Commands();
    FrmFlowNotesTasks = ReviewControl->Pane();
    connect(m_documents, &TDocumentTabs::reviewNotesRequested, ReviewControl, &TReviewCommands::Notes1Click);
    connect(m_documents, &TDocumentTabs::reviewTasksRequested, ReviewControl, &TReviewCommands::Tasks1Click);
    connect(m_documents, &TDocumentTabs::reviewStatusRequested, ReviewControl, &TReviewCommands::NotReviewed1Click);
}

TMainWindowParts TFrmMain::Parts()
{
    return {*this,
            *this,
            *this,
            m_treeState,
            *m_nav,
            *m_documents,
            ChecksumControl,
            CrossRefControl,
            ReportsControl,
            SearchControl,
            ExportControl,
            DocumentInfoControl,
            TreeControl,
            ItemControl,
            ReviewControl,
            StudyCommands,
            ActivityControl,
            StudyControl,
            ReviewJobs,
            ReviewStatusList,
            FrmSubmissionHistory,
            FrmReferrencedSF,
            pmVSTeCTD,
            pcBottom,
            lvOfflineList};
}

TFrmMain::~TFrmMain()
{
    FormDestroy();
    SetLogEnabledCheck({});
    SetPositionLanguageProvider({});
    if (FrmMain == this) FrmMain = nullptr;
    // The state goes with the pane; the trees freed after it see no host.
    SetTreeHost(this, nullptr);
}

void TFrmMain::FormCreate()
{
    // Companion windows.
    FrmReviewStatusReport = companionWindow("FrmReviewStatusReport", QStringLiteral("Review Status Report"));
    frmLoading = new TFrmLoading(nullptr);
    // A close asked for while a command waited for its worker happens once the wait is over.
    connect(&TWorkerWait::Signals(), &TWorkerWaitSignals::waitEnded, this, [this] { ServeCloseRequestedWhileBusy(); });
    // Documents fetched from the server show their progress and Cancel there.
    SetDocumentStepsLoadingWindow([this] { return frmLoading; });
    FrmPDFLinks = companionWindow("FrmPDFLinks", QStringLiteral("PDF Links"));
    auto* shared = new TFrmReferrencedSF(this);
    auto* history = new TFrmSubmissionHistory(&m_hub, this);
    shared->SetBesidePane(m_nav->Pages(), m_nav->Pane());
    history->SetBesidePane(m_nav->Pages(), m_nav->Pane());
    FrmReferrencedSF = shared;
    FrmSubmissionHistory = history;

    // The parser object reads the settings and the section titles. Decimal numbers of data
    // files are read with "." by the readers themselves, whatever the locale.
    m_catalog = std::make_unique<TDmParse>();
    SetShownDocument(nullptr);

    // Configuration: the window's own defaults, then "config.xml".
    m_treeState.ConfigItem.ShowSequence = true;
    m_treeState.ConfigItem.ShowSubmissionDate = true;
    m_treeState.ConfigItem.ShowSubmissionType = true;
    m_treeState.ConfigItem.SubmissionArchiveOpenInNewWindow = true;
    m_treeState.ConfigItem.ShowWarningInfo = true;
    m_treeState.ConfigItem.USLifecycleModel = m_treeState.ConfigItem.AULifecycleModel =
        m_treeState.ConfigItem.TWLifecycleModel = lmDoNotCascade;
    m_treeState.ConfigItem.EULifecycleModel = m_treeState.ConfigItem.CALifecycleModel =
        m_treeState.ConfigItem.JPLifecycleModel = lmDoNotCascade;
    m_treeState.ConfigItem.CHLifecycleModel = lmDoNotCascade;
    m_treeState.ConfigItem.NeedLog = true;
    LoadConfigItemFromXml(m_treeState.ConfigItem);
    // The log writes from here on, while the configuration asks for it.
    SetLogEnabledCheck([this] { return m_treeState.ConfigItem.NeedLog; });

    // The installation's language, English when none is configured.
    ApplyInstallationLanguage();
    if (m_treeState.ConfigItem.ApplicationLang.isEmpty()) m_treeState.ConfigItem.ApplicationLang = QStringLiteral("en");

    // Language texts exist from here on.
    ResetNeeSTocFlags();
    if (DmLang) {
        const TSettings& s = *Catalog().UserSettings;
        if (!s.LanguageFileName.isEmpty())
            DmLang->SetLanguageFileSettings(s.LanguageFolderName, s.LanguageFileName, s.LanguageCategoryCommon);
        connect(DmLang, &TDmLang::languageChanged, this, [this] { m_treeState.GlobalFilter.CountryFilterStr.clear(); });
        DmLang->ChangeApplicationLanguage(m_treeState.ConfigItem.ApplicationLang);
    }

    // Program-wide objects.
    delete TesselGlobalInstance;
    TesselGlobalInstance = new TTesselGlobal(nullptr);
    CreateReviewControl();
    CreateReviewJobs();
}

void TFrmMain::ApplyInstallationLanguage()
{
    const QString programIni = GetAppDir() + QStringLiteral("InstallHistory.ini");
    const QString userIni = GetConfigFileDir() + QStringLiteral("InstallHistory.ini");
    if (!InstallLanguageChanged(programIni, userIni)) return;
    const QString lang = ReadInstallLanguage(programIni);
    if (lang.isEmpty()) return;
    m_treeState.ConfigItem.ApplicationLang = lang;
    WriteConfigItemToXml(m_treeState.ConfigItem);
    WriteInstallLanguage(userIni, m_treeState.ConfigItem.ApplicationLang);
}

void TFrmMain::LoadConfigItemFromXml(TConfigItem& config)
{
    FlushConfigSaves();
    ModuleFilterFlags flags;
    if (!LoadConfigItemFromFile(GetConfigFileName(), config, &flags)) return;
    m_treeState.GlobalFilter.Module1Filter = config.Module1Filter;
    m_treeState.GlobalFilter.Module2Filter = config.Module2Filter;
    m_treeState.GlobalFilter.Module3Filter = config.Module3Filter;
    m_treeState.GlobalFilter.Module4Filter = config.Module4Filter;
    m_treeState.GlobalFilter.Module5Filter = config.Module5Filter;
}

ModuleFilterFlags TFrmMain::ModuleFilterFlagsToSave() const
{
    ModuleFilterFlags flags;
    flags.Module[0] = m_treeState.GlobalFilter.Module1Filter;
    flags.Module[1] = m_treeState.GlobalFilter.Module2Filter;
    flags.Module[2] = m_treeState.GlobalFilter.Module3Filter;
    flags.Module[3] = m_treeState.GlobalFilter.Module4Filter;
    flags.Module[4] = m_treeState.GlobalFilter.Module5Filter;
    return flags;
}

void TFrmMain::FlushConfigSaves()
{
    if (m_configSaver) m_configSaver->Flush();
}

bool TFrmMain::WriteConfigItemToXml(TConfigItem& config)
{
    // Written here, after the saves still on their way.
    FlushConfigSaves();
    const ModuleFilterFlags flags = ModuleFilterFlagsToSave();
    return WriteConfigItemToFile(GetConfigFileName(), config, &flags);
}

void TFrmMain::SaveConfig()
{
    if (!m_configSaver) m_configSaver = std::make_unique<TConfigSaver>();
    const ModuleFilterFlags flags = ModuleFilterFlagsToSave();
    m_configSaver->Save(GetConfigFileName(), m_treeState.ConfigItem, &flags);
}

void TFrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    LimitLowerAreaHeight();
    pnlAllLeftResize();
}

void TFrmMain::FormShow()
{
    // The log marks the start; the open's timing counts from here.
    WriteLog(QStringLiteral("===== Start to Loading all contents ====="));
    timeBegin = QDateTime::currentMSecsSinceEpoch();

    // The first argument decides the mode: a hand-off message, by address or in a file, or local.
    // The message is read on a worker (the rest of the start waits for it); the window is laid
    // out meanwhile.
    HandshakeMsgXMLFileName = m_arguments.value(0);
    const TCommandLineArgument arg = ClassifyCommandLineArgument(HandshakeMsgXMLFileName);
    if (arg.Kind == clkHandshakeAddress || arg.Kind == clkHandshakeFile) StartReadingHandshakeMessage(arg);

    // The table of contents shown.
    m_nav->ShowPage(TNavigationPane::pgTOC);
    pnlAllLeftResize();

    ShowStartPages();

    // Module filters saved as on show the filtered state before any folder is open.
    if (m_treeState.GlobalFilter.Module1Filter || m_treeState.GlobalFilter.Module2Filter
        || m_treeState.GlobalFilter.Module3Filter || m_treeState.GlobalFilter.Module4Filter
        || m_treeState.GlobalFilter.Module5Filter) {
        SetFilterSettingsBtnStatus(true);
        UpdateModuleFilterButtons();
    }

    // The current view, and the archive address from the user's settings.
    m_treeState.AVViewType = vtCurrentView;
    m_treeState.ConfigItem.SubmissionArchiveAddress = Catalog().UserSettings->SubmArchiveDefaultAddress;

    // Texts, then the saved control positions of the configured language.
    if (DmLang) DmLang->ChangeFormDisplayStrings(this);
    SetPositionLanguageProvider([this] { return m_treeState.ConfigItem.ApplicationLang; });
    RestoreControlPositions(this);
    SetPCLeftWidth();
    RestoreNavigationPaneWidth();
    m_documents->SetBackForwardHints();
    m_nav->RepaintPages();
    UpdateMenusForBackbone();

    // The switch buttons' hints.
    QString toCumulative = LangText("msg.mainunit.mi.to.cumulative.view");
    toCumulative.remove(QLatin1Char('&'));
    m_nav->ShowViewSwitch(false, toCumulative);
    m_nav->SetActivitySwitchHint(toCumulative);

    Command("View.GroupByRelatedSequence")->setVisible(false);

    switch (arg.Kind) {
    case clkHandshakeAddress:
    case clkHandshakeFile:
        break; // StartInMode follows the message
    case clkMissingHandshakeFile:
        HandoffFailed(QStringLiteral("The handshake message file does not exist: ") + arg.Value,
                      QStringLiteral("the file does not exist"));
        break;
    case clkNone:
    case clkFolder:
    case clkOther:
        StartInMode();
        break;
    }
}

void TFrmMain::StartReadingHandshakeMessage(const TCommandLineArgument& arg)
{
    const bool fromServer = arg.Kind == clkHandshakeAddress;
    connect(
        m_handoff, &THandoffSession::handshakeMessageRead, this,
        [this, fromServer, value = arg.Value](bool ok, bool cancelled, const QString& failure) {
            SetLoadingClose();
            frmLoading->setWindowModality(Qt::NonModal);
            if (ok) {
                m_hasHandshakeMsg = true;
                StartInMode();
                return;
            }
            const QString line = fromServer
                ? QStringLiteral("Could not retrieve handshake message from the request URL: ")
                : QStringLiteral("Could not parse handshake message from the file: ");
            if (cancelled) {
                WriteLog(line + value);
                m_startupExitCode = 1;
                close();
                return;
            }
            HandoffFailed(line + value, failure);
        },
        Qt::SingleShotConnection);
    // The loading window holds the program until the message is there; its Cancel ends it.
    ShowStatusText(LangText("str.loading"));
    frmLoading->setWindowModality(Qt::ApplicationModal);
    ShowLoading();
    frmLoading->ShowCancel([this] { m_handoff->CancelReadingHandshakeMessage(); });
    m_handoff->StartReadingHandshakeMessage(arg.Value, !fromServer, HandshakeMsgXMLFileName);
}

void TFrmMain::HandoffFailed(const QString& logLine, const QString& cause)
{
    WriteLog(logLine);
    m_startupExitCode = 1;
    // The program cannot go on without the message: the user is told why before it ends.
    TalveraMessageDlg(FormatLangText(LangText("msg.handoff.failed",
                                              "The program was started to show a submission from a server, but "
                                              "the server's hand-off message could not be read (%s). The program "
                                              "ends."),
                                     {cause}),
                      TalveraCaption(), mtError, {mbOK});
    RequestEndAtStartup();
}

void TFrmMain::StartInMode()
{
    // Local mode: the reopen menu, the application list and a folder named on the command line.
    if (!IsHandShakeProtocol()) {
        m_openFolder->RebuildReopenMenu();
        AppListControl->LoadAppListToTab(GetAppListFileName());
        pnlApplistSR->show();
        AppListControl->ShowApplicationListPage();
        m_openFolder->OpenCommandLineFolderLater(m_arguments.value(0));
    }

    // Without a review server address the review menus stay hidden.
    const QString reviewAddress = Catalog().HandoffInfo->TesselWebServiceURL;
    if (!reviewAddress.isEmpty()) {
        SetTesselMenuOptionsVisible(true);
        TesselGlobalInstance->TesselWebServiceURL = reviewAddress;
    } else {
        SetTesselMenuOptionsVisible(false);
    }

    // Hand-off mode starts its session.
    if (IsHandShakeProtocol()) m_handoff->Start(timeBegin);
}

namespace {

THomePagePresenter& homePagePresenter()
{
    static THomePagePresenter presenter;
    return presenter;
}

} // namespace

void SetHomePagePresenter(THomePagePresenter presenter) { homePagePresenter() = std::move(presenter); }

QWidget* TFrmMain::StartPageWidget() const
{
    if (m_homePageOnWeb && m_homePageView) return m_homePageView;
    return WebBrowserMain;
}

void TFrmMain::ShowStartPages()
{
    const QString help = GetHelpDir(m_treeState.ConfigItem.ApplicationLang);
    const QString home = m_treeState.ConfigItem.Homepage;
    QString page = help + QStringLiteral("index.html");
    const bool web = home.startsWith(QLatin1String("http://")) || home.startsWith(QLatin1String("https://"));
    if (!home.isEmpty() && (QFileInfo(paths::ToDiskPath(home)).isFile() || web)) page = home;
    m_homePageOnWeb = false;
    if (page == home && web) {
        // A web address: the page itself. Where it is shown elsewhere, or the web views cannot be
        // loaded (the reason is in the log), the start page shows the address, to open outside.
        const auto showAddress = [&] {
            WebBrowserMain->setHtml(QStringLiteral("<p><a href=\"%1\">%1</a></p>").arg(page.toHtmlEscaped()));
        };
        if (homePagePresenter()) {
            showAddress();
            homePagePresenter()(QUrl(page));
        } else {
            const TWebParts* webParts = m_homePageView ? nullptr : WebParts();
            if (webParts) {
                // Its server is let through when the web engine has yet to start.
                webParts->AdmitWebHomePage(QUrl(page));
                m_homePageView = webParts->NewHomePage(pnlContent);
                pnlContent->addWidget(m_homePageView);
            }
            if (m_homePageView) {
                m_homePageView->ShowPage(QUrl(page));
                m_homePageOnWeb = true;
            } else {
                showAddress();
            }
        }
    } else if (QFileInfo(paths::ToDiskPath(page)).isFile()) {
        WebBrowserMain->setSource(QUrl::fromLocalFile(paths::ToDiskPath(page)));
    }
    // A web page shown before is left.
    if (!m_homePageOnWeb && m_homePageView && !m_homePageView->Address().isEmpty()) m_homePageView->Clear();
    const QString applist = help + QStringLiteral("applistinstructions.html");
    if (QFileInfo(applist).isFile()) AppListControl->SetInstructions(QUrl::fromLocalFile(applist));
    pnlContent->setCurrentWidget(m_documents->Count() > 0 ? m_documents->PageControlWidget() : StartPageWidget());
    RestoreWindowLayout();
}

namespace {

const char* const kLayoutGeometry = "window/geometry";
const char* const kLayoutPaneWidth = "window/navigationpanewidth";

// The part of the screen the window may take: the available area of the screen it is on.
QRect AvailableArea(const QWidget* w)
{
    const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

} // namespace

QString WindowLayoutFileName() { return GetConfigFileDir() + QStringLiteral("window.ini"); }

void TFrmMain::SaveWindowLayout() const
{
    QSettings ini(WindowLayoutFileName(), QSettings::IniFormat);
    ini.setValue(QLatin1String(kLayoutGeometry), saveGeometry());
    if (m_nav && m_nav->PaneWidth() > 0) ini.setValue(QLatin1String(kLayoutPaneWidth), m_nav->PaneWidth());
    ini.sync();
}

QRect FirstRunGeometry(const QRect& Area)
{
    // Four fifths of the available area, at most 1280 x 800, centred on it.
    QRect frame(QPoint(), QSize(Area.width() * 4 / 5, Area.height() * 4 / 5).boundedTo(QSize(1280, 800)));
    frame.moveCenter(Area.center());
    return frame;
}

void TFrmMain::RestoreWindowLayout()
{
    // The first-run share of the screen, never below what the controls need, centred on it.
    const QRect area = AvailableArea(this);
    QRect first = FirstRunGeometry(area);
    first.setSize(first.size().expandedTo(minimumSizeHint().expandedTo(minimumSize())));
    first.moveCenter(area.center());
    if (first.left() < area.left()) first.moveLeft(area.left());
    if (first.top() < area.top()) first.moveTop(area.top());
    resize(first.size());
    move(first.topLeft());

    const QString file = WindowLayoutFileName();
    if (!QFileInfo::exists(file)) return;
    QSettings ini(file, QSettings::IniFormat);
    const QByteArray geometry = ini.value(QLatin1String(kLayoutGeometry)).toByteArray();
    if (!geometry.isEmpty() && restoreGeometry(geometry) && !isMaximized() && !isFullScreen()) {
        // A layout saved on a larger screen or at a smaller scale is brought inside this one.
        const QRect now = AvailableArea(this);
        QRect frame(pos(), size());
        frame.setSize(frame.size().boundedTo(now.size()));
        if (frame.right() > now.right()) frame.moveRight(now.right());
        if (frame.bottom() > now.bottom()) frame.moveBottom(now.bottom());
        if (frame.left() < now.left()) frame.moveLeft(now.left());
        if (frame.top() < now.top()) frame.moveTop(now.top());
        resize(frame.size());
        move(frame.topLeft());
    }
}

void TFrmMain::RestoreNavigationPaneWidth()
{
    const QString file = WindowLayoutFileName();
    if (!QFileInfo::exists(file)) return;
    QSettings ini(file, QSettings::IniFormat);
    bool ok = false;
    const int paneWidth = ini.value(QLatin1String(kLayoutPaneWidth)).toInt(&ok);
    if (ok && paneWidth > 0) {
        // The pane keeps room for the documents beside it.
        if (QWidget* pane = findChild<QWidget*>(QStringLiteral("pnlAllLeft")))
            pane->setFixedWidth(std::clamp(paneWidth, 150, std::max(150, width() / 2)));
    }
}

void TFrmMain::RequestEndAtStartup()
{
    // The program's entry does not start the message loop once this is set; a loop that runs
    // anyway closes the window (and with it the program) at its first turn.
    m_endRequested = true;
    QTimer::singleShot(0, this, [this] { close(); });
}

void TFrmMain::ExitX1Click() { close(); }

void TFrmMain::closeEvent(QCloseEvent* event)
{
    if (BusyGuard::IsBusy()) {
        // A long step is running: the window closes as soon as it ends; an open ends early.
        m_closeRequestedWhileBusy = true;
        if (m_openFolder) m_openFolder->StopOpen();
        TWorkerWait::StopAll();
        event->ignore();
        return;
    }
    FormCloseQuery();
    SaveWindowLayout();
    event->accept();
    emit MainWindowClosed();
}

bool TFrmMain::FormCloseQuery()
{
    // Workers are asked to stop; the cross-reference threads to end.
    StopWorkerThreads();
    if (CrossRefControl) CrossRefControl->Shutdown();
    if (ChecksumControl) ChecksumControl->Stop();
    if (SearchControl) SearchControl->btnStopSearchExClick();
    if (AppListControl) AppListControl->StopDiscovery();
    // The viewers started from here whose caption is still the one remembered.
    m_documents->CloseViewerWindows();
    return true;
}

void TFrmMain::FormDestroy()
{
    if (m_destroyed) return;
    m_destroyed = true;
    // From here on the controllers' signals find no window: they may still fire while the
    // widgets below go (a pane hidden during destruction reports its geometry).
    for (QObject* controller : std::initializer_list<QObject*>{m_nav, m_documents, m_handoff, m_openFolder,
                                                               ChecksumControl, SearchControl, AppListControl})
        if (controller) controller->disconnect(this);

    delete FrmPDFLinks;
    FrmPDFLinks = nullptr;
    delete FrmReviewStatusReport;
    FrmReviewStatusReport = nullptr;
    SetDocumentStepsLoadingWindow({});
    delete frmLoading;
    frmLoading = nullptr;
    delete FrmSubmissionHistory;
    FrmSubmissionHistory = nullptr;

    // Workers stop before anything they read is freed; their hand-overs are served meanwhile.
    if (ChecksumControl) ChecksumControl->Shutdown();
    if (SearchControl) SearchControl->Shutdown();
    if (AppListControl) AppListControl->ShutdownDiscovery();
    if (CrossRefControl) CrossRefControl->Shutdown();
    m_handoff->Shutdown();
    for (TWorker* w : reviewStartupWorkers(*this)) w->Shutdown();
    if (ReviewControl) ReviewControl->Shutdown();
    StopWorkerThreads();
    WaitForWorkerThreads();

    m_documents->CloseAllTabs1Click(nullptr);
    // Its records may be shown by tabs: it goes after them.
    delete FrmReferrencedSF;
    FrmReferrencedSF = nullptr;
    m_treeState.FilteredSectionsNameList.clear();
    // The trees point into the model freed below: their nodes go first (the study records
    // listed in their sequences take themselves out of those lists as they go).
    if (ActivityControl) ActivityControl->Clear();
    for (TVirtualStringTree* tree : m_nav->Trees()) tree->Clear();
    DestroyReviewJobs();
    delete TesselGlobalInstance;
    TesselGlobalInstance = nullptr;
    m_treeState.ClearFilteredReviewNames();
    m_treeState.HiddenBySectionOnly().Clear();
    BrokenSubmissionsInfoList.clear();
    if (DocumentInfoControl) DocumentInfoControl->ClearRows();
    m_treeState.ClearCrossReferencedLeaves();
    m_treeState.ClearHiddenByFilters();
    // Every holder drops what it holds of the application shown, which then goes; it refers to
    // the catalog, which goes after it.
    m_hub.Replace(nullptr);
    m_catalog.reset();
    m_handoff->FreeHandshakeMessage();
}

// ---- Hand-off mode ----

void TFrmMain::ApplyHandoffLook(const QString& Title)
{
    setWindowTitle(Title);
    pnlApplistSR->hide();
    FlyPanelThinApplist->hide();
    Command("View.ApplicationList")->setVisible(false);
    Command("View.ViewingHistory")->setVisible(false);
    Command("View.Favorites")->setVisible(false);
}

bool TFrmMain::DownloadFileFromServer(const QString& Url, const QString& FileName)
{
    // On a worker, the window served and the loading window's Cancel offered meanwhile.
    return DownloadURLToFile(Url, FileName);
}

// ---- Status line and loading window ----

void TFrmMain::ShowStatusText(const QString& Text) { RzStatusPane1->setText(Text); }

void TFrmMain::ShowLoading()
{
    if (frmLoading && !frmLoading->isVisible()) frmLoading->show();
}

void TFrmMain::SetLoadingClose(QObject*)
{
    // A step waiting on its worker (an export, the print job) closes the window it showed itself.
    if (frmLoading && frmLoading->isVisible() && !TWorkerWait::ShowsLoadingWindow(frmLoading)) frmLoading->close();
}

void TFrmMain::ShowLoadingWindow(bool Show)
{
    if (Show)
        ShowLoading();
    else
        SetLoadingClose();
}

// ---- Window messages ----

bool TFrmMain::event(QEvent* event)
{
    switch (int(event->type())) {
    case WM_TESSEL_UPDATE_END:
        WMTesselUpdateEnd(static_cast<TWindowMessageEvent*>(event));
        return true;
    default:
        break;
    }
    return QMainWindow::event(event);
}

void TFrmMain::WMTesselUpdateEnd(TWindowMessageEvent*)
{
    TimerTessel->SetInterval(20);
    TimerTessel->SetEnabled(true);
}

// ---- Timers ----

// ---- Worker threads ----

void TFrmMain::RegisterWorker(TWorker* worker)
{
    if (worker) m_workers.push_back(QPointer<TWorker>(worker));
}

TDmParse& TFrmMain::Catalog() { return *m_catalog; }

bool TFrmMain::HasCatalog() const { return m_catalog != nullptr; }

bool TFrmMain::StudyPackageArriving() const { return m_handoff && m_handoff->StudyPackageArriving(); }

TOpenedApplication* TFrmMain::ShownApplication() const { return m_hub.Current().get(); }

void TFrmMain::StopWorkerThreads()
{
    for (const QPointer<TWorker>& w : m_workers)
        if (w) w->RequestStop();
}

void TFrmMain::WaitForWorkerThreads()
{
    // A worker's posted results, and any hand-over it waits for, are served while it is waited for.
    for (const QPointer<TWorker>& w : m_workers)
        if (w) w->Shutdown();
    m_workers.clear();
}

int TFrmMain::RunningWorkerThreadCount() const
{
    int n = 0;
    for (const QPointer<TWorker>& w : m_workers)
        if (w && w->IsRunning()) ++n;
    // The hand-off package download runs on the session's own worker, the review requests on
    // those of the review jobs and commands.
    if (m_handoff && m_handoff->IsBusy()) ++n;
    if (ReviewJobs) n += ReviewJobs->Running();
    for (const TWorker* w : reviewStartupWorkers(*this))
        if (w->IsRunning()) ++n;
    if (ReviewControl && ReviewControl->IsCallRunning()) ++n;
    return n;
}
