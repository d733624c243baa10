// The main window's controls: menus, tool bars, the place of the navigation pane, the document
// tabs, the application-list and search-result panes, the status bar and the timers.

#include "shell/UMain.h"
#include "shell/UMainNavigationHost.h"

#include "documents/BrowserProgress.h"
#include "documents/DocumentStepping.h"
#include "documents/DocumentTabs.h"
#include "shell/AppListPane.h"
#include "shell/DocumentInfo.h"
#include "shell/HandoffSession.h"

#include "foundation/EventPump.h"
#include "foundation/Timer.h"
#include "foundation/widgets/CommandRegistry.h"
#include "foundation/widgets/DblClickPageControl.h"
#include "foundation/widgets/FlyPanel.h"
#include "trees/NavigationPane.h"
#include "foundation/widgets/NamedControls.h"
#include "trees/VirtualTree.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kTopStripHeight = 34;

QMenu* addMenu(QMenuBar* bar, QWidget* owner, const char* name, const QString& caption)
{
    auto* m = new QMenu(caption, owner);
    m->setObjectName(QString::fromLatin1(name));
    bar->addMenu(m);
    return m;
}

// Every tab stays in sight beside the corner buttons, none scrolled away: with whole captions the
// pane is laid out wide enough for them; otherwise a narrow pane shortens the captions.
void ShowAllTabs(QTabWidget* tabs, bool wholeCaptions)
{
    tabs->setUsesScrollButtons(false);
    tabs->setElideMode(wholeCaptions ? Qt::ElideNone : Qt::ElideRight);
}

// A small letter badge: the pictures of the document-kind and status icons of the tabs.
QPixmap badge(const QColor& colour, const QString& letters)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colour.darker(130));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QFont f = p.font();
    f.setPixelSize(letters.size() > 2 ? 6 : 8);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letters);
    return pm;
}

// Document-kind icons at the positions the display formatting gives them, and the lifecycle
// status icons at the status numbers.
QList<QPixmap> documentImages()
{
    QList<QPixmap> images;
    for (int i = 0; i < 27; ++i) images << badge(QColor(0x90, 0x90, 0x90), QString());
    images[2] = badge(QColor(0xc0, 0x39, 0x2b), QStringLiteral("PDF"));
    images[3] = badge(QColor(0x2b, 0x57, 0x9a), QStringLiteral("W"));
    images[4] = badge(QColor(0x8e, 0x44, 0xad), QStringLiteral("XML"));
    images[5] = badge(QColor(0x16, 0xa0, 0x85), QStringLiteral("SAS"));
    images[6] = badge(QColor(0x7f, 0x8c, 0x8d), QStringLiteral("D"));
    images[8] = badge(QColor(0x27, 0xae, 0x60), QStringLiteral("N"));
    images[9] = badge(QColor(0x29, 0x80, 0xb9), QStringLiteral("A"));
    images[10] = badge(QColor(0x29, 0x80, 0xb9), QStringLiteral("A"));
    images[11] = badge(QColor(0x79, 0x55, 0x48), QStringLiteral("ZIP"));
    images[12] = badge(QColor(0x95, 0xa5, 0xa6), QStringLiteral("?"));
    images[15] = badge(QColor(0x34, 0x49, 0x5e), QStringLiteral("TXT"));
    images[16] = badge(QColor(0xe6, 0x7e, 0x22), QStringLiteral("R"));
    images[17] = badge(QColor(0x27, 0xae, 0x60), QStringLiteral("C"));
    images[18] = badge(QColor(0xc0, 0x39, 0x2b), QStringLiteral("X"));
    images[21] = badge(QColor(0x27, 0xae, 0x60), QStringLiteral("C"));
    images[22] = badge(QColor(0xe6, 0x7e, 0x22), QStringLiteral("WEB"));
    images[23] = badge(QColor(0x21, 0x73, 0x46), QStringLiteral("X"));
    images[24] = badge(QColor(0x16, 0xa0, 0x85), QStringLiteral("JPG"));
    images[25] = badge(QColor(0x16, 0xa0, 0x85), QStringLiteral("GIF"));
    images[26] = badge(QColor(0x16, 0xa0, 0x85), QStringLiteral("PNG"));
    return images;
}

} // namespace

void TFrmMain::CreateMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    TCommandRegistry& commands = m_commands;
    // The commands are the controllers'; the window lays them out, with its separators between
    // them.
    const auto separator = [this, &commands](const char* id, const char* name) {
        auto* a = new QAction(this);
        a->setSeparator(true);
        a->setObjectName(QString::fromLatin1(name));
        commands.Register(QString::fromLatin1(id), a);
        return a;
    };

    File1 = addMenu(bar, this, "File1", QStringLiteral("&File"));
    View1 = addMenu(bar, this, "View1", QStringLiteral("&View"));
    Search1 = addMenu(bar, this, "Search1", QStringLiteral("&Search"));
    Report1 = addMenu(bar, this, "Report1", QStringLiteral("&Report"));
    Discover1 = addMenu(bar, this, "Discover1", QStringLiteral("&Tools"));
    Document1 = addMenu(bar, this, "Document1", QStringLiteral("&Document"));
    NeeS1 = addMenu(bar, this, "NeeS1", QStringLiteral("&NeeS"));
    Collaboration1 = addMenu(bar, this, "Collaboration1", QStringLiteral("&Collaboration"));
    Help1 = addMenu(bar, this, "Help1", QStringLiteral("&Help"));
    // The tree menu: the popup of the table of contents and of the sequences.
    pmVSTeCTD = new QMenu(this);
    pmVSTeCTD->setObjectName(QStringLiteral("pmVSTeCTD"));
    // Where each command goes: its menu and its place there. A command registered later (its
    // controller made after the menus) takes its place when it comes.
    for (const auto& [menu, ids] : MenuLayout()) commands.Place(menu, ids);

    // The open controller's commands: Open and the reopen entries between their separators.
    m_openFolder = new TOpenFolder(*this, *this, this);
    m_openFolder->AttachReopenMenu(File1, Command("File.ReopenStart"), Command("File.ReopenEnd"));
    CreateWindowCommands();

    separator("View.DisplaySeparator", "N4");
    separator("View.ListsSeparator", "N5");
    separator("View.PanesSeparator", "N6");
    separator("View.OptionsSeparator", "N7");

    N1 = separator("Report.ListsSeparator", "N1");
    N18 = separator("Report.ChecksumSeparator", "N18");

    // The Document menu is the document tabs': their entries and "Close All Tabs" when tabs are open.
    // The tabs' page control is placed with the other controls.
    m_documents = new TDocumentTabs(*this, nullptr, this);
    m_documents->SetTocTree(m_nav->TocTree());
    m_documents->AttachDocumentMenu(Document1);

    separator("Help.AboutSeparator", "N8");

    for (const char* id : {"TreeMenu.RevisionsSeparator", "TreeMenu.OpenSeparator", "TreeMenu.ExpandSeparator",
                           "TreeMenu.AddToSeparator", "TreeMenu.ReviewSeparator"})
        separator(id, "");
}

QAction* TFrmMain::Command(const char* Id) const
{
    QAction* a = m_commands.Action(QString::fromLatin1(Id));
    Q_ASSERT_X(a, "TFrmMain::Command", Id);
    return a;
}

QList<std::pair<QMenu*, QStringList>> TFrmMain::MenuLayout() const
{
    return {
        {File1, {"File.Open", "File.AddSequence", "File.Bookmarks", "File.ReopenStart", "File.ReopenEnd", "File.Exit"}},
        {View1,
         {"View.TableOfContents",
          "View.FolderView",
          "View.CurrentView",
          "View.CumulativeView",
          "View.SwitchView",
          "View.DisplaySeparator",
          "View.HierarchicalDisplay",
          "View.SequentialDisplay",
          "View.ListsSeparator",
          "View.ApplicationList",
          "View.ViewingHistory",
          "View.Favorites",
          "View.PanesSeparator",
          "View.SearchResults",
          "View.MyBriefcase",
          "View.TrackingTable",
          "View.Filters",
          "View.GroupByRelatedSequence",
          "View.OptionsSeparator",
          "View.Options"}},
        {Search1, {"Search.TableOfContents", "Search.Studies"}},
        {Report1,
         {"Report.Studies", "Report.RegulatoryActivities", "Report.ListsSeparator", "Report.CrossReferences",
          "Report.Chronology", "Report.SectionAttributes", "Report.PromotionalMaterials", "Report.ChecksumSeparator",
          "Report.ChecksumVerification"}},
        {Discover1, {"Tools.DiscoverSubmissions", "Tools.PrintJob"}},
        {NeeS1, {"NeeS.CtdToc", "NeeS.M1Toc", "NeeS.M2Toc", "NeeS.M3Toc", "NeeS.M4Toc", "NeeS.M5Toc"}},
        {Collaboration1,
         {"Collaboration.NotesAndTasks", "Collaboration.ReviewStatusReport", "Collaboration.TasksReport",
          "Collaboration.NotesReport", "Collaboration.MyDocumentList", "Collaboration.CommentSearch"}},
        {Help1, {"Help.OnlineHelp", "Help.Updates", "Help.AboutSeparator", "Help.About"}},
        // Which of its items show, and how, the tree commands work out each time it pops up.
        {pmVSTeCTD,
         {"TreeMenu.HierarchicalDisplay",
          "TreeMenu.SequentialDisplay",
          "TreeMenu.PromotionalMaterials",
          "TreeMenu.VerifyChecksum",
          "TreeMenu.ViewThisSectionOnly",
          "TreeMenu.RevisionsSeparator",
          "TreeMenu.ViewRevisions",
          "TreeMenu.Properties",
          "TreeMenu.OpenSeparator",
          "TreeMenu.Open",
          "TreeMenu.OpenInNewWindow",
          "TreeMenu.OpenInPdfReader",
          "TreeMenu.OpenInBrowser",
          "TreeMenu.Locate",
          "TreeMenu.CopyLink",
          "TreeMenu.LeavesReferencingSameFile",
          "TreeMenu.CoverLetterSeparator",
          "TreeMenu.OpenCoverLetter",
          "TreeMenu.OpenApplicationForm",
          "TreeMenu.RegulatoryActivityView",
          "TreeMenu.TrackingTable",
          "TreeMenu.SwitchView",
          "TreeMenu.ExpandSeparator",
          "TreeMenu.ExpandAll",
          "TreeMenu.CollapseAll",
          "TreeMenu.AddToSeparator",
          "TreeMenu.AddToPrintJob",
          "TreeMenu.AddToBookmarks",
          "TreeMenu.AddToDocumentList",
          "TreeMenu.ExportTableOfContents",
          "TreeMenu.ExportSection",
          "TreeMenu.ExportBaseline",
          "TreeMenu.ReviewSeparator",
          "TreeMenu.Notes",
          "TreeMenu.Tasks",
          "TreeMenu.SetReviewStatusDialog",
          "TreeMenu.SetReviewStatus",
          "TreeMenu.SetRegulatoryStatus"}},
    };
}

TNavigationPane* TFrmMain::CreateNavigationPane()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("pnlMain"));
    setCentralWidget(central);
    auto* mainLayout = new QVBoxLayout(central);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    // Body: thin bar, navigation pane, splitter, then (CreateControls) the documents with the list
    // panes below.
    auto* body = new QWidget(central);
    body->setObjectName(QStringLiteral("pnlBody"));
    auto* bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    mainLayout->addWidget(body, 1);

    auto* host = new TMainNavigationHost(*this, nullptr);
    auto* pane = new TNavigationPane(*this, *host, body, bodyLayout, this);
    host->setParent(pane);
    return pane;
}

void TFrmMain::CreateControls()
{
    QStyle* st = style();
    QWidget* central = centralWidget();
    auto* mainLayout = static_cast<QVBoxLayout*>(central->layout());
    // The body with the navigation pane is there already (CreateNavigationPane).
    QWidget* body = mainLayout->itemAt(0)->widget();
    auto* bodyLayout = static_cast<QHBoxLayout*>(body->layout());

    // Top strip, above the body: the main tool bar and, placed beside it, the document information
    // bar.
    pnlTop = new QWidget(central);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setFixedHeight(kTopStripHeight);
    mainLayout->insertWidget(0, pnlTop);

    ToolBar1 = new QToolBar(pnlTop);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(20, 20));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    btnOpen = NewNamedToolButton(ToolBar1, "btnOpen", QStringLiteral("Open Application/Sequence"),
                                 st->standardIcon(QStyle::SP_DirOpenIcon));
    tbnPrintJob = NewNamedToolButton(ToolBar1, "tbnPrintJob", QStringLiteral("Print Job"),
                                     st->standardIcon(QStyle::SP_FileDialogDetailedView));
    tbnBookmarks = NewNamedToolButton(ToolBar1, "tbnBookmarks", QStringLiteral("Bookmarks"),
                                      st->standardIcon(QStyle::SP_DialogSaveButton));
    tbnSearch = NewNamedToolButton(ToolBar1, "tbnSearch", QStringLiteral("Search"),
                                   st->standardIcon(QStyle::SP_FileDialogContentsView));
    for (QToolButton* b : {btnOpen, tbnPrintJob, tbnBookmarks, tbnSearch}) ToolBar1->addWidget(b);
    ToolBar1->adjustSize();
    ToolBar1->move(0, (kTopStripHeight - ToolBar1->height()) / 2);
    // The tool bar's Open is the File menu's.
    connect(btnOpen, &QToolButton::clicked, Command("File.Open"), &QAction::trigger);

    // The top information bar and the bookmarks' list are the document information's.
    DocumentInfoControl = new TDocumentInfo(*this, pnlTop, this);
    DocumentInfoControl->setObjectName(QStringLiteral("DocumentInfo"));
    PnlTopBar = DocumentInfoControl->TopBar();
    lvOfflineList = DocumentInfoControl->BookmarksList();
    QWidget* toolsPlace = DocumentInfoControl->TopBarToolsPlace();
    tbnTools = NewNamedToolButton(toolsPlace, "tbnTools", QStringLiteral("Tools"),
                                  st->standardIcon(QStyle::SP_FileDialogListView));
    tbnTools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbnTools->setMenu(m_documents->TabMenu());
    tbnTools->setPopupMode(QToolButton::MenuButtonPopup);
    tbnTools->installEventFilter(this);
    toolsPlace->layout()->addWidget(tbnTools);

    connect(m_nav, &TNavigationPane::geometryChanged, this, [this] { pnlAllLeftResize(); });
    connect(m_nav, &TNavigationPane::tocMenuRequested, this, [this](const QPoint& at) { pmVSTeCTD->popup(at); });

    auto* right = new QWidget(body);
    right->setObjectName(QStringLiteral("pnlRight"));
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    bodyLayout->addWidget(right, 1);
    // The document panel with Prev and Next at the right of the documents.
    m_stepping =
        new TDocumentStepping(*m_documents, m_treeState.JumpToNode,
                              {[this] { return m_nav->NeeSTree(); }, [this] { return m_nav->FolderTree(); }}, body);
    bodyLayout->addWidget(m_stepping->Panel());

    pnlContent = new QStackedWidget(right);
    pnlContent->setObjectName(QStringLiteral("pnlContent"));
    WebBrowserMain = new QTextBrowser(pnlContent);
    WebBrowserMain->setObjectName(QStringLiteral("WebBrowserMain"));
    WebBrowserMain->setOpenExternalLinks(true);
    WebBrowserMain->setFrameShape(QFrame::NoFrame);
    m_documents->SetTabImages(documentImages());
    pnlContent->addWidget(WebBrowserMain);
    pnlContent->addWidget(m_documents->PageControlWidget());
    pnlContent->setCurrentWidget(WebBrowserMain);
    rightLayout->addWidget(pnlContent, 1);
    connect(m_documents, &TDocumentTabs::startPageRequested, this, [this] {
        ClearTopLine();
        pnlContent->setCurrentWidget(StartPageWidget());
    });
    connect(m_documents, &TDocumentTabs::tabsShown, this,
            [this] { pnlContent->setCurrentWidget(m_documents->PageControlWidget()); });
    connect(m_documents, &TDocumentTabs::documentOpenRequested, this, &TFrmMain::documentOpenRequested);
    for (TVirtualStringTree* tree : m_nav->Trees())
        if (tree) {
            m_documents->WatchTree(tree);
            connect(tree->Model(), &TVirtualTreeModel::nodesAboutToBeDeleted, this,
                    [this](TVirtualNode* node) { ForgetJumpTarget(node); });
        }

    // Application list and search results below the documents.
    pnlApplistSR = NewNamedPanel(right, "pnlApplistSR", QFrame::StyledPanel);
    pnlApplistSR->setMinimumHeight(200);
    pnlApplistSR->setMaximumHeight(260);
    auto* sr = new QHBoxLayout(pnlApplistSR);
    sr->setContentsMargins(0, 0, 0, 0);
    sr->setSpacing(4);
    // The application list pane makes its own widgets; the window lays them out.
    AppListControl = new TAppListPane(*this, pnlApplistSR, this);
    AppListControl->setObjectName(QStringLiteral("AppListPane"));
    sr->addWidget(AppListControl->Widget(), 3);

    pnlSR = NewNamedPanel(pnlApplistSR, "pnlSR");
    auto* srl = new QVBoxLayout(pnlSR);
    srl->setContentsMargins(0, 0, 0, 0);
    pcBottom = new QTabWidget(pnlSR);
    pcBottom->setObjectName(QStringLiteral("pcBottom"));
    pcBottom->setDocumentMode(true);
    ShowAllTabs(pcBottom, true);
    tsSearchResult = NewNamedTabPage(pcBottom, "tsSearchResult", QStringLiteral("Search Results"));
    QWidget* bookmarks = NewNamedTabPage(pcBottom, "tsOfflineList", QStringLiteral("Bookmarks"));
    bookmarks->layout()->addWidget(lvOfflineList);
    srl->addWidget(pcBottom);
    sr->addWidget(pnlSR, 2);
    // The results pane shows when a search or the bookmarks ask for it.
    pnlSR->hide();

    // Minimise and close of the application list, at the right of its page tabs.
    pnlToolApplist = NewNamedPanel(AppListControl->Pages(), "pnlToolApplist");
    auto* tools = new QHBoxLayout(pnlToolApplist);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(0);
    sbHideApplist = NewNamedToolButton(pnlToolApplist, "sbHideApplist", QStringLiteral("_"),
                                       st->standardIcon(QStyle::SP_TitleBarMinButton), QStringLiteral("Minimize"));
    sbCloseApplist = NewNamedToolButton(pnlToolApplist, "sbCloseApplist", QStringLiteral("x"),
                                        st->standardIcon(QStyle::SP_TitleBarCloseButton), QStringLiteral("Close"));
    tools->addWidget(sbHideApplist);
    tools->addWidget(sbCloseApplist);
    AppListControl->Pages()->setCornerWidget(pnlToolApplist, Qt::TopRightCorner);
    rightLayout->addWidget(pnlApplistSR);

    FlyPanelThinApplist = NewFlyPanel(right, "FlyPanelThinApplist", QFrame::StyledPanel);
    ColourOnHover(FlyPanelThinApplist, palette().color(QPalette::Button), QColor(255, 231, 162));
    FlyPanelThinApplist->setFixedHeight(22);
    FlyPanelThinApplist->setCursor(Qt::PointingHandCursor);
    auto* thinApp = new QHBoxLayout(FlyPanelThinApplist);
    thinApp->setContentsMargins(6, 0, 6, 0);
    auto* thinAppLabel = new QLabel(QStringLiteral("Application List"), FlyPanelThinApplist);
    thinAppLabel->setObjectName(QStringLiteral("rzlbApplist"));
    thinApp->addWidget(thinAppLabel);
    thinApp->addStretch(1);
    FlyPanelThinApplist->installEventFilter(this);
    FlyPanelThinApplist->hide();
    rightLayout->addWidget(FlyPanelThinApplist);
    connect(sbHideApplist, &QToolButton::clicked, this, [this] { HideAppList(true); });
    connect(sbCloseApplist, &QToolButton::clicked, this, [this] { HideAppList(false); });

    // Status bar.
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);
    RzStatusPane1 = new QLabel(StatusBar1);
    RzStatusPane1->setObjectName(QStringLiteral("RzStatusPane1"));
    RzStatusPane1->setMinimumWidth(300);
    RzGlyphStatus1 = new QLabel(StatusBar1);
    RzGlyphStatus1->setObjectName(QStringLiteral("RzGlyphStatus1"));
    RzStatusPane2 = new QLabel(StatusBar1);
    RzStatusPane2->setObjectName(QStringLiteral("RzStatusPane2"));
    RzStatusPane2->setMinimumWidth(120);
    // The table of contents' view mode; the status bar names the view of the page shown
    // (RzStatusPane2), so this label is not shown beside it.
    STViewMode = new QLabel(this);
    STViewMode->setObjectName(QStringLiteral("STViewMode"));
    STViewMode->hide();
    STLOM = new QLabel(StatusBar1);
    STLOM->setObjectName(QStringLiteral("STLOM"));
    ProgressBar1 = new QProgressBar(StatusBar1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setMaximumWidth(160);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
    StatusBar1->addWidget(RzStatusPane1, 1);
    StatusBar1->addPermanentWidget(RzGlyphStatus1);
    StatusBar1->addPermanentWidget(RzStatusPane2);
    StatusBar1->addPermanentWidget(STLOM);
    StatusBar1->addPermanentWidget(ProgressBar1);
    // The loading of the web tabs' pages.
    (new TBrowserProgress(ProgressBar1, this))->Watch(m_documents);
}

void TFrmMain::CreateTimers()
{
    auto make = [this](const char* name, int interval) {
        auto* t = new TTimer(this, interval);
        t->setObjectName(QString::fromLatin1(name));
        return t;
    };
    m_handoff = new THandoffSession(*this, this);
    // In hand-off mode the package is the only folder: no command opens a local one (Add Sequence
    // comes back once the package is open).
    connect(m_handoff, &THandoffSession::handoffLookRequested, this, [this](const QString& title) {
        SetOpenCommandsVisible(false);
        ApplyHandoffLook(title);
    });
    connect(m_handoff, &THandoffSession::openFolderRequested, this,
            [this](const QString& folder) { OpenApplicationOrSequence(folder); });
    // The review log-in follows the package step on every road, also when nothing was opened. A
    // package that came while another folder was read opens after that read: the session waits
    // for it, so that it starts for the application that ends up shown.
    connect(m_handoff, &THandoffSession::reviewStartRequested, this, [this] {
        if (m_openFolder->IsRunning())
            m_reviewStartAfterOpens = true;
        else
            StartReviewSession();
    });
    connect(m_openFolder, &TOpenFolder::opensEnded, this, [this] {
        if (std::exchange(m_reviewStartAfterOpens, false)) StartReviewSession();
    });
    TimerTessel = make("TimerTessel", 20);
    TimerRefreshNotes = make("TimerRefreshNotes", 200);
    // The studies list's timer is armed and handled by the study commands.
    TimerBuildStudyList = make("TimerBuildStudyList", 50);
    connect(TimerTessel, &TTimer::OnTimer, this, [this] { TimerTesselTimer(); });
}

// ---- Navigation pane and top bar ----

void TFrmMain::pnlAllLeftResize()
{
    if (!PnlTopBar) return;
    const int thin = m_nav->ThinBarWidth();
    const int all = m_nav->PaneWidth();
    const int content = pnlContent->width();
    const int toolBar = ToolBar1->width();
    int leftEdge = thin + all - toolBar - 26;
    int width = content;
    if (leftEdge < 0) {
        leftEdge = 0;
        width = thin + all + content - toolBar;
    }
    PnlTopBar->setGeometry(leftEdge, 0, std::max(0, width), kTopStripHeight);
    // The tool bar stays visible in front of the information bar.
    ToolBar1->raise();
}

void TFrmMain::SetPCLeftWidth() { m_nav->SetWidthForLanguage(m_treeState.ConfigItem.ApplicationLang); }

void TFrmMain::tbnToolsMouseEnter() { tbnTools->setPopupMode(QToolButton::InstantPopup); }

void TFrmMain::tbnToolsMouseLeave() { tbnTools->setPopupMode(QToolButton::MenuButtonPopup); }

bool TFrmMain::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    if (watched == tbnTools) {
        if (t == QEvent::Enter)
            tbnToolsMouseEnter();
        else if (t == QEvent::Leave)
            tbnToolsMouseLeave();
    } else if (watched == FlyPanelThinApplist && t == QEvent::MouseButtonPress) {
        ShowAppList();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// The application list's part of the lower area: minimised to its thin bar or closed, the
// search results (when shown) keeping the area; shown again from its bar or the View menu.
void TFrmMain::HideAppList(bool toThinBar)
{
    AppListControl->Widget()->hide();
    FlyPanelThinApplist->setVisible(toThinBar);
    if (!pnlSR->isVisibleTo(pnlApplistSR)) pnlApplistSR->hide();
}

void TFrmMain::ShowAppList()
{
    FlyPanelThinApplist->hide();
    AppListControl->Widget()->show();
    pnlApplistSR->show();
    LimitLowerAreaHeight();
}

void TFrmMain::LimitLowerAreaHeight()
{
    // The lower area takes at most a third of the right side; the documents keep the rest.
    if (QWidget* right = pnlApplistSR ? pnlApplistSR->parentWidget() : nullptr) {
        const int third = std::max(90, right->height() / 3);
        pnlApplistSR->setMinimumHeight(std::min(200, third));
        pnlApplistSR->setMaximumHeight(std::min(260, third));
    }
}

void TFrmMain::ShowLocalPage(const QString& Page)
{
    if (m_documents->Count() > 0) {
        m_documents->OpenProgramPage(Page);
        return;
    }
    ClearTopLine();
    WebBrowserMain->setSource(QUrl::fromLocalFile(Page));
    pnlContent->setCurrentWidget(WebBrowserMain);
}

void TFrmMain::ClearTopLine() { DocumentInfoControl->ClearTopLine(); }
