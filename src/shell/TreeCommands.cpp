/*
 * Carries the commands of the navigation trees, from the menus and popups to the panes that do the
 * work. The constructor makes the commands first, then wires the folder and NeeS trees, the
 * navigation pane and the bookmarks pane to them. When a popup is about to show, facts about the
 * focused node are gathered into an input record, a separate function turns that into a state for
 * each item, and the state is applied to the actions. A chosen command looks up the tree and its
 * focused node again at that moment. Actions of the table-of-contents popup are found by id in the
 * command registry shared with other controllers, so a state written here also reaches actions
 * made elsewhere.
 */
#include "shell/TreeCommands.h"

#include "documents/DocumentTabs.h"
#include "foundation/EventPump.h"
#include "foundation/LangModule.h"
#include "foundation/OpenedApplication.h"
#include "common/Paths.h"
#include "foundation/widgets/CommandRegistry.h"
#include "foundation/widgets/MainWindowServices.h"
#include "foundation/widgets/NamedControls.h"
#include "parsing/DocumentLocation.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "shell/BookmarksPane.h"
#include "shell/DocumentInfo.h"
#include "trees/ExpandCollapse.h"
#include "trees/NavigationPane.h"
#include "trees/TreeImages.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"
#include "parsing/DisplayFormatting.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QMenu>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <array>
#include <functional>
#include <iterator>
#include <utility>

namespace {

QAction* treeCommandsItem(QMenu* menu, const char* name, const char* caption)
{
    return AddNamedAction(menu, name, QString::fromUtf8(caption));
}

// Shows an item as the popup's answer says; texts come from the language file.
void treeCommandsApply(QAction* a, const TPopupItemState& s)
{
    // A popup may lack an item the answer speaks of; its slot is then null and is passed over.
    if (!a) return;
    a->setVisible(s.Visible);
    a->setEnabled(s.Enabled);
    // An empty key or a negative image means "leave as is", not "clear": a caption or picture set
    // at an earlier showing stays until another answer replaces it.
    if (!s.CaptionKey.isEmpty()) a->setText(LangTextOrKey(s.CaptionKey.toLatin1().constData()));
    if (s.Image >= 0) a->setIcon(MenuImage(s.Image));
}

bool treeCommandsIsNeeS(TBackboneType t) { return t == btNeeSApp || t == btNeeSSubm; }

// The review-status submenu, emptied and filled with the statuses the user may set (all but the
// regulatory approval), each with the picture of its status.
void treeCommandsFillStatusMenu(QMenu* menu, const QStringList& statuses, const TTesselConst& words,
                                const std::function<void(const QString&)>& set)
{
    if (!menu) return;
    // Runs at each showing of the popup. Clearing deletes the actions the menu owns, and their
    // connections with them, so statuses neither pile up nor fire twice.
    menu->clear();
    for (const QString& status : statuses) {
        // The approval is left out whatever its letter case, while the picture tests below need an
        // exact match. A status that differs from its catalog word only in case therefore gets
        // picture 0, the one for statuses not named here.
        if (status.toUpper() == words.RegulatoryApproved.toUpper()) continue;
        QAction* a = menu->addAction(status);
        if (status == words.ReviewRtatusNeedAttention)
            a->setIcon(MenuImage(46));
        else if (status == words.ReviewRtatusQCPass)
            a->setIcon(MenuImage(47));
        else if (status != words.ReviewRtatusNotReviewed)
            a->setIcon(MenuImage(0));
        // The status is captured by value, because the loop's reference is gone by the time the
        // item is clicked. The menu as context object ends the connection when the menu is
        // deleted.
        QObject::connect(a, &QAction::triggered, menu, [set, status] { set(status); });
    }
}

// The review words of the catalog (defaults when it has none).
const TTesselConst& treeCommandsWords(const TDmParse& catalog)
{
    // Static, because the function returns a reference: a local object would be gone before the
    // caller reads it.
    static const TTesselConst fallback;
    return catalog.TesselConst ? *catalog.TesselConst : fallback;
}

} // namespace

// The order of the body matters. The bookmarks pane has to exist before CreateClearButton, which
// stores the button in it. Handlers that name pmFV, pmNeESCV or m_bookmarks read those members
// only when they run, so they may be connected at any point in here.
TTreeCommands::TTreeCommands(TMainWindowServices& Services, TTreeCommandsHost& Host, TDmParse& Catalog,
                             TNavigationPane& Nav, TDocumentTabs& Tabs, TDocumentInfo& Info, QObject* Parent)
    : QObject(Parent), m_services(Services), m_host(Host), m_catalog(Catalog), m_nav(Nav), m_tabs(Tabs), m_info(Info),
      m_bottomPane(Host.BottomPane())
{
    setObjectName(QStringLiteral("TreeCommands"));
    CreateCommands();
    CreateTocItems();
    CreateFolderMenus();

    // The trees keep their display: it asks the window, which outlives them, not this controller.
    m_folderDisplay = std::make_shared<TFolderDisplay>(
        [&services = m_services] {
            const std::shared_ptr<TOpenedApplication> shown = services.ShownDocument();
            return shown && shown->ApplicationInfo ? shown->ApplicationInfo->Region : QString();
        },
        [&state = m_host.TreeState()] { return state.HasAnyNeeSTocPdf(); });
    for (TVirtualStringTree* tree : {m_nav.FolderTree(), m_nav.NeeSTree()}) {
        tree->SetDisplay(m_folderDisplay);
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        // The button is ignored on purpose of the popups: a right press moves the focus as a left
        // one does, so a popup, which reads the focused node, answers for the row under the
        // pointer.
        connect(tree, &TVirtualStringTree::mousePressedAt, this,
                [tree](TVirtualNode* node, Qt::MouseButton) { tree->SetFocusedNode(node); });
        connect(tree, &TVirtualStringTree::nodeDoubleClicked, this, [this, tree] { OpenFocusedFile(tree); });
        connect(tree, &TVirtualStringTree::enterPressed, this, [this, tree] { OpenFocusedFile(tree); });
    }
    // A scroll area reports the requested point in the coordinates of its viewport, so the
    // viewport and not the tree itself turns it into a screen position.
    connect(m_nav.FolderTree(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { pmFV->popup(m_nav.FolderTree()->viewport()->mapToGlobal(p)); });
    connect(m_nav.NeeSTree(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { pmNeESCV->popup(m_nav.NeeSTree()->viewport()->mapToGlobal(p)); });

    connect(&m_nav, &TNavigationPane::expandAllRequested, this, [this] { btnOpenNodeClick(); });
    connect(&m_nav, &TNavigationPane::collapseAllRequested, this, [this] { btnCloseNodeClick(); });
    // Showing the folder page is what fills its tree, through FolderPageShown; until then the tree
    // may be empty. The expand buttons are enabled here for the folder and NeeS pages alone.
    connect(&m_nav, &TNavigationPane::pageChanged, this, [this] {
        if (m_nav.IsPageShown(TNavigationPane::pgFolders)) FolderPageShown();
        if (m_nav.IsPageShown(TNavigationPane::pgFolders) || m_nav.IsPageShown(TNavigationPane::pgNeeS))
            m_nav.SetExpandButtonsEnabled(true);
    });

    // Bookmarks.
    m_bookmarks = new TBookmarksPane(m_services, *this, m_info, m_tabs, m_host.BookmarksList(), m_bottomPane, this);
    connect(m_bookmarks, &TBookmarksPane::paneRequested, this, [this] { m_host.ShowSearchResults(); });
    connect(m_bookmarks, &TBookmarksPane::tocPageRequested, this, [this] {
        if (!m_nav.IsPageShown(TNavigationPane::pgTOC)) m_nav.ShowPage(TNavigationPane::pgTOC);
    });
    // Has to follow the making of m_bookmarks, as the button is stored in that object.
    CreateClearButton(m_host.ClearGoesBefore());
    // "Add To Bookmarks" of the tab menu shows the page after the bookmark was added.
    connect(&m_tabs, &TDocumentTabs::addToBookmarksRequested, this, [this] { m_bookmarks->ShowBookmarksPage(); });
}

// The window may have deleted its widgets first. The guarded pointers are null in that case, and
// deleting null does nothing, so either order of destruction works.
TTreeCommands::~TTreeCommands()
{
    // The submenus are the window's widgets; their items leave the popup and the commands with
    // this controller.
    for (const QPointer<QMenu>& menu : m_statusMenus) delete menu.data();
}

// Turns an item into its key in the command registry, for example piOpen into "TreeMenu.Open".
// Registration and lookup both come through here, so a changed text stays consistent within this
// class but breaks whoever uses the literal id elsewhere. A value without a row gives an empty
// string.
QString TTreeCommands::TocItemId(TTocPopupItem Item)
{
    static const std::pair<TTocPopupItem, const char*> ids[] = {
        {piHierarchicalDisplay, "HierarchicalDisplay"},
        {piSequentialDisplay, "SequentialDisplay"},
        {piVerifyChecksum, "VerifyChecksum"},
        {piViewThisSectionOnly, "ViewThisSectionOnly"},
        {piViewRevisions, "ViewRevisions"},
        {piChronology, "Properties"},
        {piOpen, "Open"},
        {piOpenInNewWindow, "OpenInNewWindow"},
        {piOpenInDefaultPDFReader, "OpenInPdfReader"},
        {piOpenInBrowser, "OpenInBrowser"},
        {piLocate, "Locate"},
        {piCopyLink, "CopyLink"},
        {piLeafsReferenceSameFile, "LeavesReferencingSameFile"},
        {piSeparatorBeforeCoverLetter, "CoverLetterSeparator"},
        {piOpenCoverLetter, "OpenCoverLetter"},
        {piOpenApplicationForm, "OpenApplicationForm"},
        {piRegulatoryActivityView, "RegulatoryActivityView"},
        {piTrackingTable, "TrackingTable"},
        {piSwitchView, "SwitchView"},
        {piExpandAll, "ExpandAll"},
        {piCollapseAll, "CollapseAll"},
        {piAddToPrintJob, "AddToPrintJob"},
        {piAddToBookmarks, "AddToBookmarks"},
        {piAddToDocumentList, "AddToDocumentList"},
        {piExportTOC, "ExportTableOfContents"},
        {piExportSection, "ExportSection"},
        {piExportBaseline, "ExportBaseline"},
        {piNotes, "Notes"},
        {piTasks, "Tasks"},
        {piSetReviewStatusDialog, "SetReviewStatusDialog"},
        {piSetReviewStatusMenu, "SetReviewStatus"},
        {piSetRegulatoryStatus, "SetRegulatoryStatus"},
    };
    // Compares the number of rows only. An item listed twice in place of another would still
    // compile, and the one left out would get the empty id, so a new enumerator needs its own row.
    static_assert(std::size(ids) == piItemCount, "an id for each item of the popup");
    for (const auto& [item, id] : ids)
        if (item == Item) return QStringLiteral("TreeMenu.") + QLatin1String(id);
    return QString();
}

// Looked up at each call instead of being kept, so it also finds actions that other controllers
// registered, even later than this one. The result can be null when nobody registered the id,
// which pmTOCPopup allows for.
QAction* TTreeCommands::TocItem(TTocPopupItem Item) const { return m_services.Commands().Action(TocItemId(Item)); }

void TTreeCommands::CreateCommands()
{
    TCommandRegistry& commands = m_services.Commands();
    const auto command = [this, &commands](const char* id, const char* name, const QString& caption) {
        return commands.Add(this, QString::fromLatin1(id), QString::fromLatin1(name), caption);
    };
    // The View menu's page commands.
    connect(command("View.TableOfContents", "TOC1", QStringLiteral("Table of &Content")), &QAction::triggered, this,
            [this] { m_nav.ShowPage(TNavigationPane::pgTOC); });
    connect(command("View.FolderView", "FolderView1", QStringLiteral("Fol&der View")), &QAction::triggered, this,
            [this] {
                // The page can be hidden; the command then does nothing instead of bringing up a
                // page that is not offered.
                if (m_nav.IsPageVisible(TNavigationPane::pgFolders)) m_nav.ShowPage(TNavigationPane::pgFolders);
            });
    // The displays of the sequence tree, in the View menu and in the tree menu.
    m_hierarchical1 =
        command("View.HierarchicalDisplay", "HierarchicalDisplay1", QStringLiteral("&Hierarchical Display"));
    m_sequential1 = command("View.SequentialDisplay", "SequentialDisplay1", QStringLiteral("Se&quential Display"));
    m_hierarchical2 =
        command("TreeMenu.HierarchicalDisplay", "HierarchicalDisplay2", QStringLiteral("&Hierarchical Display"));
    m_sequential2 = command("TreeMenu.SequentialDisplay", "SequentialDisplay2", QStringLiteral("Se&quential Display"));
    // Both sequential items share one handler. It is told which of them was clicked, since it has
    // to work out the tick that item had before the click.
    for (QAction* sequential : {m_sequential1, m_sequential2})
        connect(sequential, &QAction::triggered, this,
                [this, sequential](bool checked) { SequenceViewClick(sequential, checked); });
    // The bookmarks page: View > "My Briefcase" (ticked by the page's showing) and File >
    // "Bookmarks".
    m_bookmarksItem = command("View.MyBriefcase", "OfflineWorkspace1", QStringLiteral("My &Briefcase"));
    QAction* bookmarks = command("File.Bookmarks", "MyBriefcase1", QStringLiteral("&Bookmarks"));
    bookmarks->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogSaveButton));
    for (QAction* a : {m_bookmarksItem, bookmarks})
        connect(a, &QAction::triggered, this, [this] { OfflineWorkspace1Click(); });
    // The NeeS menu: "CTD TOC", "M1 TOC" .. "M5 TOC".
    const char* const nees[][3] = {{"NeeS.CtdToc", "OC1", "CTD TOC"}, {"NeeS.M1Toc", "M11", "M1 TOC"},
                                   {"NeeS.M2Toc", "M21", "M2 TOC"},   {"NeeS.M3Toc", "M31", "M3 TOC"},
                                   {"NeeS.M4Toc", "M41", "M4 TOC"},   {"NeeS.M5Toc", "M51", "M5 TOC"}};
    // The row number is the argument of OpenNeesTocPdf, so the order of the table carries meaning:
    // row 0 is "CTD TOC" and row 3 is "M3 TOC". Moving a row changes which table of contents its
    // command opens.
    for (int i = 0; i < 6; ++i)
        connect(command(nees[i][0], nees[i][1], QString::fromLatin1(nees[i][2])), &QAction::triggered, this,
                [this, i] { OpenNeesTocPdf(i); });
}

// This and the next two methods are what the bookmarks pane asks of its surroundings; it receives
// this controller by reference in the constructor.
TVirtualStringTree* TTreeCommands::BookmarksTocTree() { return m_nav.TocTree(); }

bool TTreeCommands::BookmarksSearchResultsShown() { return m_host.HasSearchResults(); }

void TTreeCommands::ClearBookmarksSearchResults() { m_host.ClearSearchResults(); }

void TTreeCommands::CreateClearButton(QWidget* Before)
{
    // "Clear" sits with the pane's other buttons at the right of its page tabs, before "Export".
    QWidget* strip = m_bottomPane->cornerWidget(Qt::TopRightCorner);
    // Null when the pane has no corner strip, when the strip has no layout, or when its layout is
    // not a box layout. In each of these cases the button itself becomes the corner widget below.
    auto* row = strip ? qobject_cast<QBoxLayout*>(strip->layout()) : nullptr;
    QWidget* host = strip ? strip : m_bottomPane;
    auto* clear = new QToolButton(host);
    clear->setObjectName(QStringLiteral("sbtnClearAllResults"));
    clear->setText(QStringLiteral("Clear"));
    clear->setAutoRaise(true);
    if (row) {
        // The position is -1 both when no neighbour was given and when the neighbour is not in
        // this row; the button then goes to the end.
        const int at = Before ? row->indexOf(Before) : -1;
        row->insertWidget(at < 0 ? row->count() : at, clear);
    } else {
        m_bottomPane->setCornerWidget(clear, Qt::TopRightCorner);
    }
    m_bookmarks->sbtnClearAllResults = clear;
    connect(clear, &QToolButton::clicked, this, [this] { m_bookmarks->ToolButton10Click(); });
}

void TTreeCommands::CreateTocItems()
{
    // Made and owned here, registered for the window to place in the popup; the popup's other
    // items are other areas' commands.
    TCommandRegistry& commands = m_services.Commands();
    // Holds only the actions that item() makes in this function. Slots of other controllers'
    // items, and those of the separator and the submenus, stay null, so the connections below may
    // use only items made through item(). Everything else has to be fetched with TocItem.
    std::array<QAction*, piItemCount> t{};
    const auto item = [this, &commands, &t](TTocPopupItem i, const char* name, const char* caption) {
        t[size_t(i)] = commands.Add(this, TocItemId(i), QString::fromLatin1(name), QString::fromUtf8(caption));
    };
    item(piOpen, "Open1", "&Open");
    item(piOpenInNewWindow, "OpenInNewWindow1", "Open in &New Window");
    item(piOpenInDefaultPDFReader, "OpeninDefaultPDFReader1", "Open in &Default PDF Reader");
    item(piOpenInBrowser, "OpeninIEBrowser1", "Open in Web &Browser");
    item(piLocate, "LocateinWindowsExplorer1", "&Locate in File Manager");
    item(piCopyLink, "CopyLink1", "&Copy Link");
    // The separator is registered under an id like a command, which lets the popup's answer show
    // or hide it together with the item it precedes.
    auto* coverLetterSeparator = new QAction(this);
    coverLetterSeparator->setSeparator(true);
    coverLetterSeparator->setObjectName(QStringLiteral("N30"));
    commands.Register(TocItemId(piSeparatorBeforeCoverLetter), coverLetterSeparator);
    item(piRegulatoryActivityView, "ActivityView1", "&Regulatory Activity View");
    t[piRegulatoryActivityView]->setVisible(false); // offered for a sequence, as the popup's answer says
    item(piTrackingTable, "TrackingTable2", "&Tracking Table");
    item(piSwitchView, "SwitchViewType", "Switch to Cu&mulative View");
    item(piExpandAll, "ExpandAll2", "&Expand All");
    item(piCollapseAll, "CollapseAll2", "Co&llapse All");
    item(piAddToBookmarks, "AddToOfflineWorkspace1", "Add To &Bookmarks");
    item(piAddToDocumentList, "miAddToMyDocumentList", "Add To My &Document List");
    item(piNotes, "miNotes", "&Notes...");
    item(piTasks, "miTasks", "&Tasks...");
    item(piSetReviewStatusDialog, "miSetReviewStatus", "&Set Review Status...");
    // The two submenus: the review statuses (filled as the popup shows) and the regulatory one.
    const auto submenu = [this, &commands](TTocPopupItem i, const char* name, const QString& title) {
        // The window is the parent, not this controller, so the menu would outlive it; this is why
        // the pointers are kept in m_statusMenus for the destructor. In the popup and in the
        // registry the submenu is represented by its menu action.
        auto* menu = new QMenu(title, m_services.MessageOwner());
        menu->menuAction()->setObjectName(QString::fromLatin1(name));
        commands.Register(TocItemId(i), menu->menuAction());
        return menu;
    };
    m_statusMenus[0] = submenu(piSetReviewStatusMenu, "miSetReviewStatusLeaf", QStringLiteral("Set &Review Status"));
    QMenu* regulatory = submenu(piSetRegulatoryStatus, "SetRegulatoryStatus1", QStringLiteral("Set Regulatory Status"));
    m_statusMenus[1] = regulatory;
    QAction* approved = regulatory->addAction(QStringLiteral("Approved"));
    approved->setObjectName(QStringLiteral("mniRegulatoryApproved1"));
    // The catalog's word is read at the click, not when the menu is built, so a catalog filled
    // later is respected.
    connect(approved, &QAction::triggered, this,
            [this] { m_host.SetReviewStatus(treeCommandsWords(m_catalog).RegulatoryApproved); });

    // The record is looked up when a command runs, on the page then in front, and a null result
    // makes the command do nothing. The handlers capture tabs by reference; it names the object
    // behind m_tabs, not a local, so it remains valid after this function returns.
    auto record = [this] { return FocusedRecord(ShownTree()); };
    TDocumentTabs& tabs = m_tabs;
    connect(t[piOpen], &QAction::triggered, this, [this] { OpenFocusedFile(ShownTree()); });
    connect(t[piOpenInNewWindow], &QAction::triggered, this, [&tabs, record] {
        if (auto* r = record()) tabs.OpenItemInNewWindow(r);
    });
    connect(t[piOpenInDefaultPDFReader], &QAction::triggered, this, [&tabs, record] {
        if (auto* r = record()) tabs.OpenItemOutside(r, false);
    });
    connect(t[piOpenInBrowser], &QAction::triggered, this, [&tabs, record] {
        if (auto* r = record()) tabs.OpenItemOutside(r, true);
    });
    connect(t[piLocate], &QAction::triggered, this, [&tabs, record] {
        if (auto* r = record()) tabs.LocateItemInExplorer(r);
    });
    // The same as the View menu's switch, whoever made it.
    connect(t[piSwitchView], &QAction::triggered, this, [this] {
        // Triggering the action instead of calling the host keeps one path for the switch: a
        // disabled action ignores the trigger, and without a registered action nothing happens.
        if (QAction* viewMenu = m_services.Commands().Action(QStringLiteral("View.SwitchView"))) viewMenu->trigger();
    });
    connect(t[piCopyLink], &QAction::triggered, this, [this] { miCopyLinkClick(); });
    // The same window as the View menu's "&Tracking Table".
    connect(t[piTrackingTable], &QAction::triggered, this, [this] { m_host.ShowTrackingTable(); });
    // The activity of the sequence focused in the sequence tree.
    connect(t[piRegulatoryActivityView], &QAction::triggered, this, [this] {
        // Reads the sequence tree directly, whatever page is shown. Anything but a sequence node
        // with its submission information is ignored, as is a click while the application is busy.
        const TVirtualNode* node = m_nav.SequenceTree()->FocusedNode();
        if (!node || node->Data.NodeType != ntSubmission || !node->Data.SubmInfo || BusyGuard::IsBusy()) return;
        m_host.ShowRegulatoryActivity(node->Data.SubmInfo);
    });
    connect(t[piExpandAll], &QAction::triggered, this, [this] { btnOpenNodeClick(); });
    connect(t[piCollapseAll], &QAction::triggered, this, [this] { btnCloseNodeClick(); });
    connect(t[piAddToBookmarks], &QAction::triggered, this, [this] { AddToOfflineWorkspace1Click(); });
    // The review commands of the focused item.
    connect(t[piNotes], &QAction::triggered, this, [this] { m_host.ShowNotes(); });
    connect(t[piTasks], &QAction::triggered, this, [this] { m_host.ShowTasks(); });
    connect(t[piSetReviewStatusDialog], &QAction::triggered, this, [this] { m_host.ShowSetReviewStatus(); });
    connect(t[piAddToDocumentList], &QAction::triggered, this, [this] { m_host.AddToMyDocumentList(ShownTree()); });
    // Shown last (the window makes this controller after the others whose items the popup shows):
    // the answer replaces whatever the menu's other handlers set.
    if (QMenu* menu = m_host.TreeMenu()) connect(menu, &QMenu::aboutToShow, this, [this] { pmTOCPopup(); });
}

void TTreeCommands::CreateFolderMenus()
{
    // Builds one popup and fills its array, which is indexed by TFolderPopupItem. Each enumerator
    // needs an entry here, because later code, such as the connections below and pmNeESCVPopup,
    // uses the slots without testing them for null.
    auto build = [this](const char* menuName, std::array<QAction*, fpItemCount>& a) {
        auto* m = new QMenu(m_services.MessageOwner());
        m->setObjectName(QString::fromLatin1(menuName));
        const QString p = QString::fromLatin1(menuName).mid(2); // "FV" or "NeESCV"
        auto add = [&](TFolderPopupItem i, const char* name, const char* caption) {
            // The prefix keeps the object names of the two popups apart: "pmFV" with "Open" gives
            // "miFVOpen", while "pmNeESCV" gives "miNeESCVOpen".
            a[i] = treeCommandsItem(m, (QStringLiteral("mi") + p + QString::fromLatin1(name)).toLatin1().constData(),
                                    caption);
        };
        add(fpOpen, "Open", "&Open");
        add(fpOpenInNewWindow, "OpenInNewWindow", "Open in &New Window");
        add(fpOpenInDefaultPDFReader, "OpenInDefaultPDFReader", "Open in &Default PDF Reader");
        add(fpOpenInBrowser, "OpenInIEBrowser", "Open in Web &Browser");
        add(fpLocate, "Locate", "&Locate in File Manager");
        add(fpLeafsReferenceSameFile, "LeafsReferenceSameFile", "Leaves referencing the same file");
        m->addSeparator();
        add(fpExpandAll, "ExpandAll", "Expand All");
        add(fpCollapseAll, "CollapseAll", "Collapse All");
        m->addSeparator();
        add(fpNotes, "Notes", "Notes...");
        add(fpTasks, "Tasks", "Tasks...");
        add(fpSetReviewStatusDialog, "SetReviewStatus", "Set Review Status...");
        // Only the submenu's action is kept; ApplyFolderPopup reaches the menu through it and
        // fills it when the popup shows, so it is empty until then.
        a[fpSetReviewStatusMenu] = m->addMenu(QStringLiteral("Set Review Status"))->menuAction();
        // The leaves that name the focused file of this view's tree.
        const bool nees = &a == &m_nees;
        connect(a[fpLeafsReferenceSameFile], &QAction::triggered, this,
                [this, nees] { m_host.ShowLeavesReferencingFile(nees ? m_nav.NeeSTree() : m_nav.FolderTree()); });
        connect(a[fpNotes], &QAction::triggered, this, [this] { m_host.ShowNotes(); });
        connect(a[fpTasks], &QAction::triggered, this, [this] { m_host.ShowTasks(); });
        connect(a[fpSetReviewStatusDialog], &QAction::triggered, this, [this] { m_host.ShowSetReviewStatus(); });
        return m;
    };
    pmFV = build("pmFV", m_fv);
    pmNeESCV = build("pmNeESCV", m_nees);
    connect(pmFV, &QMenu::aboutToShow, this, [this] { pmFVPopup(); });
    connect(pmNeESCV, &QMenu::aboutToShow, this, [this] { pmNeESCVPopup(); });
    TDocumentTabs& tabs = m_tabs;
    for (auto* items : {&m_fv, &m_nees}) {
        // The array's address tells which popup is being wired. The flag is copied into the
        // handlers, since the loop variable does not live as long as they do.
        const bool nees = items == &m_nees;
        auto tree = [this, nees] { return nees ? m_nav.NeeSTree() : m_nav.FolderTree(); };
        // Takes its own copy of tree, and the handlers copy record in turn, so nothing refers to
        // the locals of this loop once it has ended.
        auto record = [this, tree] { return FocusedRecord(tree()); };
        connect((*items)[fpOpen], &QAction::triggered, this, [this, tree] { OpenFocusedFile(tree()); });
        connect((*items)[fpOpenInNewWindow], &QAction::triggered, this, [&tabs, record] {
            if (auto* r = record()) tabs.OpenItemInNewWindow(r);
        });
        connect((*items)[fpOpenInDefaultPDFReader], &QAction::triggered, this, [&tabs, record] {
            if (auto* r = record()) tabs.OpenItemOutside(r, false);
        });
        connect((*items)[fpOpenInBrowser], &QAction::triggered, this, [&tabs, record] {
            if (auto* r = record()) tabs.OpenItemOutside(r, true);
        });
        connect((*items)[fpLocate], &QAction::triggered, this, [&tabs, record] {
            if (auto* r = record()) tabs.LocateItemInExplorer(r);
        });
        connect((*items)[fpExpandAll], &QAction::triggered, this, [this] { btnOpenNodeClick(); });
        connect((*items)[fpCollapseAll], &QAction::triggered, this, [this] { btnCloseNodeClick(); });
    }
}

// Callers treat null as "nothing focused". The record is not a copy but the tree's own data, so it
// must not be kept beyond the life of its node.
TItemNodeInfo* TTreeCommands::FocusedRecord(TVirtualStringTree* Tree) const
{
    return Tree ? TVirtualStringTree::GetNodeData(Tree->FocusedNode()) : nullptr;
}

// Decides which tree the commands work on. On the studies page the tree in front counts, and any
// answer other than the category tree selects the outline. A page without a tree gives null, so
// each caller has to test the result.
TVirtualStringTree* TTreeCommands::ShownTree() const
{
    switch (m_nav.ShownPage()) {
    case TNavigationPane::pgTOC:
        return m_nav.TocTree();
    case TNavigationPane::pgSequences:
        return m_nav.SequenceTree();
    case TNavigationPane::pgFolders:
        return m_nav.FolderTree();
    case TNavigationPane::pgNeeS:
        return m_nav.NeeSTree();
    case TNavigationPane::pgStudies:
        return m_host.TreeState().StudyTreeInFront() == wiCategory ? m_nav.StudyCategoryTree()
                                                                   : m_nav.StudyOutlineTree();
    case TNavigationPane::pgActivities:
        return m_host.OpenActivityTree();
    default:
        return nullptr;
    }
}

// Narrower than ShownTree: pages other than these two give null, and AddToOfflineWorkspace1Click
// then adds nothing.
TVirtualStringTree* TTreeCommands::TocOrSequenceTreeShown() const
{
    if (m_nav.IsPageShown(TNavigationPane::pgTOC)) return m_nav.TocTree();
    if (m_nav.IsPageShown(TNavigationPane::pgSequences)) return m_nav.SequenceTree();
    return nullptr;
}

QString TTreeCommands::Region() const
{
    const std::shared_ptr<TOpenedApplication> shown = m_services.ShownDocument();
    return shown && shown->ApplicationInfo ? shown->ApplicationInfo->Region : QString();
}

// With no application open the answer is btNone, which is neither a NeeS type nor btApplication,
// so the commands that ask for one of those stop by themselves.
TBackboneType TTreeCommands::BackboneShown() const
{
    const std::shared_ptr<TOpenedApplication> shown = m_services.ShownDocument();
    return shown && shown->BackboneInfoManager ? shown->BackboneInfoManager->BackboneType : btNone;
}

// ---- The table-of-contents popup ----

TTocPopupInput TTreeCommands::TocPopupInputFor(TVirtualStringTree* Tree, TVirtualNode* Node) const
{
    // Gathers what the answer depends on. Without a node the record returns with its defaults and
    // HasFocusedNode false; in the same way, the leaf's fields keep their defaults for a node that
    // has no leaf.
    TTocPopupInput in;
    in.HasFocusedNode = Node != nullptr;
    if (!Node) return in;
    const TItemNodeInfo& r = Node->Data;
    in.Kind = r.NodeType;
    const TTreeHost& state = m_host.TreeState();
    in.OnTocPage = Tree == m_nav.TocTree();
    in.SectionOnly = state.IsSectionOnly(in.OnTocPage);
    in.UnderCurrentView = IsNodeUnderCurrentView(Tree, Node);
    in.Backbone = BackboneShown();
    in.Region = Region();
    // The sequence is looked for in the node's own record, then in its leaf, then in the nearest
    // node above that has one. The walk ends before the root node. It may find nothing, so each
    // use of the pointer below tests it.
    const TSubmissionInfo* s = r.SubmInfo;
    if (!s && r.LeafInfo) s = r.LeafInfo->SubmInfo;
    // A section knows its sequence through the sequence node above it.
    for (const TVirtualNode* p = Node->Parent; !s && p && p != Tree->RootNode(); p = p->Parent) s = p->Data.SubmInfo;
    in.SequenceRegion = s ? s->Region : in.Region;
    in.ShowCoverLetterMenu = s && s->ShowCoverLetterMenu;
    in.View = state.TOCViewType;
    in.IsModuleNode = IsModuleNode(Node, Tree);
    in.IsModule1Node = IsModule1Node(Tree, Node);
    in.SectionHasAttributes = r.SectionInfo && !r.SectionInfo->PropertyValueObjectList.empty();
    in.HasChildren = Node->ChildCount() > 0;
    TLeafInfo* leaf = GetLeafInfoOfNode(&r);
    in.HasLinkedLeaf = leaf != nullptr;
    if (leaf) {
        in.Operation = leaf->operation;
        // Asking for the input also changes the leaf: its status is worked out anew from the open
        // application and stored, so the popup does not rely on an older value. With no
        // application open the stored status is used.
        if (const std::shared_ptr<TOpenedApplication> shown = m_services.ShownDocument())
            leaf->Status = GetLeafLifecycleStatus(*shown, leaf);
        in.LifecycleStatus = leaf->Status;
        in.ImageIndex = GetImageIndex(leaf->url);
        in.ReferSameFile = leaf->referSameFile;
        // Spaces at the ends and letter case do not matter: "Report.PDF " counts as a PDF. The
        // picture above is chosen from url, whereas this test reads the original address.
        in.OriginalUrlIsPdf = leaf->OriginalURL().trimmed().endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
    }
    in.Handoff = m_services.IsHandShakeProtocol();
    in.Review = state.ReviewIndications();
    // Being logged in to the review session is taken to mean that its address is known; both
    // folder popups do the same.
    in.ReviewAddressKnown = in.Review.LoggedIn;
    in.Verifying = m_host.IsVerifying();
    return in;
}

void TTreeCommands::pmTOCPopup()
{
    // The popup serves two trees. Any page other than the sequences page falls back to the table
    // of contents.
    TVirtualStringTree* tree = m_nav.IsPageShown(TNavigationPane::pgSequences) ? m_nav.SequenceTree() : m_nav.TocTree();
    TVirtualNode* node = tree->FocusedNode();
    const TTocPopupInput in = TocPopupInputFor(tree, node);
    const TTocPopupState state = TocPopupItems(in);
    // A module-1 section offers its sequence's information under "Properties".
    const bool m1Section = in.IsModule1Node && node && node->Data.SectionInfo;
    // The mark is written to the section's own record and is not taken back here, so it remains
    // after the popup has closed.
    if (m1Section) node->Data.SectionInfo->IsM1SectionNode = true;

    std::array<QAction*, piItemCount> items{};
    // Fetched by id, so the list mixes actions of this class with those of other controllers. An
    // item nobody registered stays null and is skipped in the steps below.
    for (int i = 0; i < piItemCount; ++i) items[size_t(i)] = TocItem(TTocPopupItem(i));
    // Whether another controller lets its command run this time. Those controllers ran before
    // this (they were connected first). An action hidden at its last showing reads as disabled
    // whatever its controller set since, so it is shown before it is asked.
    const auto controllerAllows = [](QAction* a) {
        a->setVisible(true);
        return a->isEnabled();
    };
    // The cross-reference and export controllers say on every showing whether their command can
    // run; what the Properties dialog and the revisions window can show narrows their items too.
    std::array<bool, piItemCount> allowed;
    // True by default: an item whose controller is not asked below depends on the popup's answer
    // alone.
    allowed.fill(true);
    for (TTocPopupItem i : {piLeafsReferenceSameFile, piExportTOC, piExportSection, piExportBaseline})
        if (QAction* a = items[i]) allowed[i] = controllerAllows(a);
    // The controller is asked first, so the action has been made visible in either case. For a
    // module-1 section its refusal is then overruled, but the item still needs the answer's own
    // Enabled: refusal with m1Section true gives allowed true, and the answer decides.
    if (QAction* a = items[piChronology]) allowed[piChronology] = controllerAllows(a) || m1Section;
    if (QAction* a = items[piViewRevisions]) allowed[piViewRevisions] = controllerAllows(a);
    // The answer governs every item, also those whose command another controller made; where
    // that controller's "no" stands, it still disables the item the answer shows.
    for (int i = 0; i < piItemCount; ++i) {
        QAction* a = items[size_t(i)];
        if (!a) continue;
        // Also undoes the temporary showing done by controllerAllows, as the visibility is set
        // again from the answer.
        treeCommandsApply(a, state[size_t(i)]);
        // Replaces the state just applied by the stricter of the two: an answer of true with a
        // controller's false leaves the item disabled. The result stays on the action, so a
        // controller that is asked must set its state anew before each showing, or this value
        // would be read back as its own.
        a->setEnabled(state[size_t(i)].Enabled && allowed[size_t(i)]);
    }
    // The Tag is not among the things treeCommandsApply transfers, so it is put on the action
    // separately, as a dynamic property.
    if (QAction* a = items[piViewThisSectionOnly]) a->setProperty("Tag", state[piViewThisSectionOnly].Tag);
    if (state[piSetReviewStatusMenu].Visible && items[piSetReviewStatusMenu])
        FillReviewStatusMenu(items[piSetReviewStatusMenu]->menu());
    // The other items of the menu are no part of this popup's answer and stay as they are.
}

void TTreeCommands::miCopyLinkClick()
{
    TVirtualStringTree* tree = TocOrSequenceTreeShown();
    const TLeafInfo* leaf = GetLeafInfoOfNode(FocusedRecord(tree));
    if (!leaf) return;
    // In hand-off mode the document's server address, else its path.
    const QString text = m_services.IsHandShakeProtocol()
        ? GetLeafURL(leaf, TLocationContext::Of(m_services.ShownDocument().get()))
        : leaf->url;
    // An empty link leaves the clipboard as it was, so what the user copied earlier is not lost.
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

// ---- Folder and NeeS popups ----

void TTreeCommands::ApplyFolderPopup(const std::array<QAction*, fpItemCount>& Items, const TFolderPopupState& State)
{
    // Items and State run over the same enumeration, so equal indexes mean the same item.
    for (int i = 0; i < fpItemCount; ++i) treeCommandsApply(Items[size_t(i)], State[size_t(i)]);
    if (State[fpSetReviewStatusMenu].Visible) FillReviewStatusMenu(Items[fpSetReviewStatusMenu]->menu());
}

void TTreeCommands::FillReviewStatusMenu(QMenu* Menu)
{
    // Shared by the three popups. The host is asked for the statuses at each showing, so a changed
    // list appears the next time a popup opens.
    treeCommandsFillStatusMenu(Menu, m_host.ReviewStatuses(), treeCommandsWords(m_catalog),
                               [this](const QString& status) { m_host.SetReviewStatus(status); });
}

void TTreeCommands::pmFVPopup()
{
    TVirtualStringTree* tree = m_nav.FolderTree();
    TFolderPopupInput in;
    const TItemNodeInfo* r = FocusedRecord(tree);
    in.HasFocusedNode = r != nullptr;
    in.NeeS = false;
    if (r) {
        in.Kind = r->NodeType;
        // A node without file information leaves the name, the picture and the shared-file mark at
        // their defaults, and the answer is then worked out from the node's kind and the session.
        if (r->PhysicsFileInfo) {
            in.FileName = r->PhysicsFileInfo->LongFileName;
            in.ImageIndex = GetImageIndex(in.FileName);
            in.ReferSameFile = r->PhysicsFileInfo->referSameFile;
        }
    }
    in.Region = Region();
    in.Handoff = m_services.IsHandShakeProtocol();
    in.Review = m_host.TreeState().ReviewIndications();
    in.ReviewAddressKnown = in.Review.LoggedIn;
    ApplyFolderPopup(m_fv, FolderPopupItems(in));
}

void TTreeCommands::pmNeESCVPopup()
{
    TVirtualStringTree* tree = m_nav.NeeSTree();
    const TItemNodeInfo* r = FocusedRecord(tree);
    // Without a focused node nothing is offered.
    if (!r) {
        // Hides the items directly, without asking FolderPopupItems. No slot is tested for null,
        // so the array must be completely filled.
        for (QAction* a : m_nees) a->setVisible(false);
        return;
    }
    // Region and ReferSameFile are not set for this view and keep their defaults, unlike in
    // pmFVPopup.
    TFolderPopupInput in;
    in.HasFocusedNode = true;
    in.NeeS = true;
    in.Kind = r->NodeType;
    if (r->PhysicsFileInfo) {
        in.FileName = r->PhysicsFileInfo->LongFileName;
        in.ImageIndex = GetImageIndex(in.FileName);
    }
    in.Handoff = m_services.IsHandShakeProtocol();
    in.Review = m_host.TreeState().ReviewIndications();
    in.ReviewAddressKnown = in.Review.LoggedIn;
    ApplyFolderPopup(m_nees, FolderPopupItems(in));
}

// ---- Expand All, Collapse All ----

void TTreeCommands::btnOpenNodeClick()
{
    TNavigationPane& nav = m_nav;
    TVirtualStringTree* tree = ShownTree();
    TVirtualNode* node = tree ? tree->FocusedNode() : nullptr;
    // Leaves before the cursor is changed. Any return added after the override needs its own
    // restore, because override cursors are stacked and one left behind stays for the whole
    // application.
    if (!node || BusyGuard::IsBusy()) return;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    switch (nav.ShownPage()) {
    case TNavigationPane::pgFolders:
    case TNavigationPane::pgNeeS:
        FullExpand(tree, node);
        break;
    default:
        ExpandAllTocNode(tree, node);
        // A declaration straight under a label is allowed here only because no other label
        // follows. A case added below this one would jump past the initialisation and not compile,
        // unless this branch gets its own braces.
        const TTreeHost& state = m_host.TreeState();
        if (nav.IsPageShown(TNavigationPane::pgStudies) && state.StudyTreeInFront() == wiOutline) {
            // Done after the expansion and in this order, deletion before addition; the other way
            // round, the placeholders just added would be the ones removed.
            DeletePlaceholders(state, nav.StudyOutlineTree(), nav.StudyCategoryTree());
            AddPlaceholders(state, nav.StudyOutlineTree(), nav.StudyCategoryTree());
        }
        break;
    }
    QApplication::restoreOverrideCursor();
}

void TTreeCommands::btnCloseNodeClick()
{
    TVirtualStringTree* tree = ShownTree();
    TVirtualNode* node = tree ? tree->FocusedNode() : nullptr;
    if (!node) return;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    FullCollapse(tree, node);
    QApplication::restoreOverrideCursor();
}

// ---- Folder view and NeeS ----

void TTreeCommands::FolderPageShown()
{
    TVirtualStringTree* tree = m_nav.FolderTree();
    // A tree that already has rows is kept as it stands, so returning to the page is cheap. To
    // have the folders read again, the tree must be emptied first.
    if (!tree->GetFirst()) {
        TTreeHost& state = m_host.TreeState();
        const QString lastOpened = m_services.Config().LastOpenedPath;
        AddFolderToFolderView(tree, lastOpened, state);
        // The sequence folders added to the open application from elsewhere follow it.
        const std::shared_ptr<TOpenedApplication> shown = m_services.ShownDocument();
        // The path of the last opened application is also what the other folders are compared with
        // below, so without it the step is skipped.
        if (shown && shown->BackboneInfoManager && !lastOpened.trimmed().isEmpty()) {
            TBackboneInfoManager& manager = *shown->BackboneInfoManager;
            for (int i = 0; i < manager.GetBackboneInfoCount(); ++i) {
                const TBackboneInfo* bb = manager.GetBackboneInfoByIndex(i);
                // Folders inside the one already added would appear twice, so they are left out.
                // With "/data/app" opened, a backbone in "/data/app/0001" is skipped while one in
                // "/extra/0002" is added. Only backbones marked iptInProcess with a root path are
                // considered.
                if (bb && bb->InProcessType == iptInProcess && !bb->BackboneRootUrl.trimmed().isEmpty()
                    && !paths::IsInsideFolder(bb->BackboneRootUrl, lastOpened))
                    AddFolderToFolderView(tree, bb->BackboneRootUrl, state);
            }
        }
        // The files that leaves share are marked once the tree stands.
        m_host.MarkSharedFiles(tree);
    }
    // Runs at each showing of the page, not just after filling, so the focus returns to the first
    // row every time.
    if (TVirtualNode* first = tree->GetFirst()) tree->SetFocusedNode(first);
}

void TTreeCommands::BuildNeESCumulativeView(const QString& Folder)
{
    const TBackboneType type = BackboneShown();
    // For any other type of backbone, or with nothing open, the tree and its entries are left
    // untouched.
    if (!treeCommandsIsNeeS(type)) return;
    TVirtualStringTree* tree = m_nav.NeeSTree();
    ::BuildNeESCumulativeView(tree, Folder, type, m_neesEntries, m_host.TreeState());
    // The popup and the expand commands work from the focused node, so a freshly built tree is
    // given one.
    if (TVirtualNode* first = tree->GetFirst()) tree->SetFocusedNode(first);
}

void TTreeCommands::OpenNeesTocPdf(int Index)
{
    // Index is a row of the NeeS table in CreateCommands, 0 to 5. The callback ignores the node it
    // is given and opens the tree's focused node, so it relies on the focus having been moved
    // before it is called.
    TVirtualStringTree* tree = m_nav.NeeSTree();
    ::OpenNeesTocPdf(tree, Index, [this, tree](TVirtualNode*) { OpenFocusedFile(tree); });
}

void TTreeCommands::OpenFocusedFile(TVirtualStringTree* Tree)
{
    TVirtualNode* node = Tree ? Tree->FocusedNode() : nullptr;
    if (!node) return;
    TItemNodeInfo& record = node->Data;
    const TNodeType kind = record.NodeType;
    // Only nodes that stand for a document go on. Double-clicking or pressing Enter on any other
    // kind opens nothing.
    if (kind != ntLeaf && kind != ntSTFLeaf && kind != ntSTFCompositeSection && kind != ntPhysicsFile) return;
    // Set before the tab is looked for, so the target is updated both when a tab is reused and
    // when a new one is opened.
    m_host.SetJumpTarget(node);
    TDocumentTabs& tabs = m_tabs;
    // A record that already has a tab is brought to the front instead of being opened twice. Both
    // paths then call pcContentChange themselves, so the page change is handled the same way in
    // each.
    if (tabs.ActivateTabOf(&record)) {
        tabs.pcContentChange();
        return;
    }
    // The record is part of the tree node and goes away with it, so it must not be marked as one
    // to be freed by hand.
    record.NeedFreeManually = false;
    tabs.OpenDocFile(&record, true, TTreeRow{Tree, node});
    tabs.pcContentChange();
}

// ---- Bookmarks ----

void TTreeCommands::AddToOfflineWorkspace1Click()
{
    TVirtualStringTree* tree = TocOrSequenceTreeShown();
    TVirtualNode* node = tree ? tree->FocusedNode() : nullptr;
    if (!node || BusyGuard::IsBusy()) return;
    // Collects pointers to the records held by the tree's nodes, not copies, and passes them on in
    // one call once the whole subtree has been walked.
    QList<PItemNodeInfo> records;
    AddSubtreeToOfflineList(tree, node, [&records](PItemNodeInfo r) { records << r; });
    m_info.AddToOfflineList(records, tree);
    m_bookmarks->ShowBookmarksPage();
}

void TTreeCommands::OfflineWorkspace1Click()
{
    if (m_bookmarksItem) {
        // An action shows no tick until it is checkable, so this comes first. Clicking an item
        // that is already ticked unticks it before the handler runs; setting the tick here puts it
        // back, so the item stays ticked however often it is chosen.
        m_bookmarksItem->setCheckable(true);
        m_bookmarksItem->setChecked(true);
    }
    m_bookmarks->ShowBookmarksPage();
}

void TTreeCommands::SequenceViewClick(QAction* Sender, bool Checked)
{
    // The View menu's item is the measure of the current display; the popup's item only follows
    // it.
    QAction* menuItem = m_sequential1;
    if (!menuItem) return;
    // A tickable item has changed its tick before this runs: the View menu's state before the click.
    const bool wasSequential = menuItem->isCheckable() && (Sender == menuItem ? !Checked : menuItem->isChecked());
    TVirtualStringTree* sequences = m_nav.SequenceTree();
    const std::shared_ptr<TOpenedApplication> shown = m_services.ShownDocument();
    const bool application = BackboneShown() == btApplication;
    // Nothing is rearranged for another backbone type, for a tree that is already sequential, or
    // for an empty one.
    if (!application || wasSequential || !sequences || sequences->TopLevelCount() == 0) {
        // Undoes the tick made by the click. If the View menu's item was ticked, the click made
        // Checked false, so wasSequential is true and the tick returns. For the popup's item the
        // opposite of Checked is its earlier state. Setting a tick emits no triggered signal, so
        // this handler is not entered again.
        if (Sender && Sender->isCheckable()) Sender->setChecked(Sender == menuItem ? wasSequential : !Checked);
        return;
    }
    // Both sequential items are ticked whichever was clicked, so the View menu and the popup
    // agree. They become checkable here if they were not yet, which is why wasSequential asks for
    // that first.
    for (QAction* item : {m_sequential1, m_sequential2}) {
        if (!item) continue;
        item->setCheckable(true);
        item->setChecked(true);
    }
    for (QAction* item : {m_hierarchical1, m_hierarchical2})
        if (item && item->isCheckable()) item->setChecked(false);
    FlattenSequenceNodes(sequences);
    // The pointer can be used without a test: BackboneShown gives btApplication only with a
    // document open, and any other type has returned above. The three steps run in sequence on the
    // same tree, each taking the nodes as the one before left them.
    OrderSequenceNodes(*shown, sequences);
    RemoveDuplicateSequenceNodes(sequences);
}
