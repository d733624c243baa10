// The window's commands as the user meets them: every registered command shows once, in its menu
// and at its place there, whoever made it; and a command chosen from its menu reaches the
// controller that owns it.

#include "EctdGenerator.h"
#include "checksum/ChecksumController.h"
#include "checksum/uVerifyResult.h"
#include "documents/DocumentTabs.h"
#include "foundation/widgets/CommandRegistry.h"
#include "foundation/widgets/uConfig.h"
#include "documents/uPrintList.h"
#include "reports/ReportsController.h"
#include "reports/uSubmissionInfoList.h"
#include "search/SearchController.h"
#include "search/SearchUnit.h"
#include "shell/ShellDialogs.h"
#include "shell/uSubmissionHistory.h"
#include "shell/UMain.h"
#include "shell/WindowLookup.h"
#include "support/MainWindowFixture.h"
#include "support/RecordingDesktopServices.h"
#include "trees/FilterCommands.h"
#include "trees/NavigationPane.h"
#include "trees/TreeHost.h"
#include "trees/VirtualTree.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <functional>

#include <gtest/gtest.h>

namespace {

class CommandLayoutTest : public testsupport::MainWindowFixture { };

// The registered commands of `menu` (separators too), by object name, in the menu's order.
QStringList RegisteredIn(const QMenu& menu, const TCommandRegistry& commands)
{
    QStringList out;
    for (QAction* a : menu.actions())
        if (!commands.IdOf(a).isEmpty()) out << a->objectName();
    return out;
}

// Every action of the menu bar's menus and of their submenus.
QList<QAction*> MenuBarActions(const QMenuBar& bar)
{
    QList<QAction*> out;
    QList<QMenu*> menus;
    for (QAction* top : bar.actions())
        if (top->menu()) menus << top->menu();
    while (!menus.isEmpty()) {
        QMenu* m = menus.takeFirst();
        for (QAction* a : m->actions()) {
            out << a;
            if (a->menu()) menus << a->menu();
        }
    }
    return out;
}

} // namespace

// The menus as they have always been laid out: each menu's registered commands in order.
TEST_F(CommandLayoutTest, EveryRegisteredCommandShowsOnceAtItsPlace)
{
    auto w = createWindow();
    TCommandRegistry& commands = Services(*w).Commands();
    const QList<std::pair<const char*, QStringList>> layout = {
        {"File1", {"OpenO1", "AddInprogressSequence1", "MyBriefcase1", "N2", "N3", "ExitX1"}},
        {"View1",
         {"TOC1",
          "FolderView1",
          "CurrentView1",
          "CumulativeView1",
          "SwitchView1",
          "N4",
          "HierarchicalDisplay1",
          "SequentialDisplay1",
          "N5",
          "ApplicationList1",
          "ViewingHistory1",
          "Favorites1",
          "N6",
          "SearchResults1",
          "OfflineWorkspace1",
          "TrackingTable1",
          "Filters1",
          "GroupByRelatedSequence2",
          "N7",
          "Options1"}},
        {"Search1", {"SearchTOC1", "SearchStudies1"}},
        {"Report1",
         {"Studies1", "RegulatoryActivities1", "N1", "CrossReferences1", "Chronology1", "SectionAttributes1",
          "PromotionalMaterials1", "N18", "ChecksumVerificationReport1"}},
        {"Discover1", {"FindNew1", "PrintJob1"}},
        // The document tabs fill the Document menu.
        {"Document1", {}},
        {"NeeS1", {"OC1", "M11", "M21", "M31", "M41", "M51"}},
        {"Collaboration1",
         {"NotesAndTasks1", "miReviewStatusReport", "ReviewTasksReport1", "miReviewCommentReport1", "miMyDocumentList",
          "CommentSearch1"}},
        {"Help1", {"OnlineHelp1", "Updates1", "N8", "AboutA1"}},
    };
    QStringList menuOrder;
    for (QAction* top : w->menuBar()->actions()) menuOrder << top->menu()->objectName();
    QStringList expectedOrder;
    for (const auto& [menu, names] : layout) expectedOrder << menu;
    EXPECT_EQ(menuOrder, expectedOrder);
    for (const auto& [menu, names] : layout) {
        auto* m = Named<QMenu>(*w, menu);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(RegisteredIn(*m, commands), names) << menu;
    }
    // The tree popup's first items, before those the tree commands add.
    auto* popup = Named<QMenu>(*w, "pmVSTeCTD");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(RegisteredIn(*popup, commands).mid(0, 5),
              QStringList({"HierarchicalDisplay2", "SequentialDisplay2", "PromotionalMaterials2", "ValidateV1",
                           "Viewthissectiononly1"}));

    // Each registered command shows exactly once, in the menu its place names; the document tabs
    // put their "Close All Tabs" in the Document menu themselves, with their entries, once a tab
    // is open.
    const QList<QAction*> shown = MenuBarActions(*w->menuBar()) + popup->actions();
    for (const QString& id : commands.Ids()) {
        if (id == QLatin1String("Document.CloseAllTabs")) continue;
        QAction* a = commands.Action(id);
        EXPECT_EQ(shown.count(a), 1) << id.toStdString();
        QWidget* container = commands.ContainerOf(id);
        ASSERT_NE(container, nullptr) << id.toStdString();
        EXPECT_TRUE(container->actions().contains(a)) << id.toStdString();
    }
}

// The tree menu's items in the order they have always had, whichever controller made each (the
// window lays the popup out by id, as it does its menus); "-" is a separator of its own.
TEST_F(CommandLayoutTest, TheTreeMenuShowsEachItemOnceAtItsPlace)
{
    auto w = createWindow();
    auto* popup = Named<QMenu>(*w, "pmVSTeCTD");
    ASSERT_NE(popup, nullptr);
    QStringList items;
    for (QAction* a : popup->actions())
        items << (a->isSeparator() && a->objectName().isEmpty() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(items,
              QStringList({"HierarchicalDisplay2",
                           "SequentialDisplay2",
                           "PromotionalMaterials2",
                           "ValidateV1",
                           "Viewthissectiononly1",
                           "-",
                           "ViewRevisions1",
                           "Properties1",
                           "-",
                           "Open1",
                           "OpenInNewWindow1",
                           "OpeninDefaultPDFReader1",
                           "OpeninIEBrowser1",
                           "LocateinWindowsExplorer1",
                           "CopyLink1",
                           "LeafListreferrencedthesamefile1",
                           "N30",
                           "OpenCoverLetter1",
                           "OpenApplicationForm1",
                           "ActivityView1",
                           "TrackingTable2",
                           "SwitchViewType",
                           "-",
                           "ExpandAll2",
                           "CollapseAll2",
                           "-",
                           "miAddToPrint",
                           "AddToOfflineWorkspace1",
                           "miAddToMyDocumentList",
                           "ExporttoWordDocument1",
                           "mniSaveSection",
                           "mniExportCurrentView",
                           "-",
                           "miNotes",
                           "miTasks",
                           "miSetReviewStatus",
                           "miSetReviewStatusLeaf",
                           "SetRegulatoryStatus1"}));
    // Every item is a command of the window's registry, the two status submenus included.
    TCommandRegistry& commands = Services(*w).Commands();
    for (QAction* a : popup->actions()) EXPECT_FALSE(commands.IdOf(a).isEmpty()) << a->objectName().toStdString();
    EXPECT_NE(commands.Action("TreeMenu.SetReviewStatus")->menu(), nullptr);
}

namespace {

ectdgen::ApplicationDescription EuApplication()
{
    ectdgen::ApplicationDescription a;
    a.region = "eu";
    a.m1Version = "2.0";
    a.applicationNumber = "EMEA/H/C/004711";
    a.country = "de";
    ectdgen::SequenceDescription s0;
    s0.number = "0000";
    s0.date = "2024-01-10";
    s0.leaves = {ectdgen::Leaf("qos", "m2-common-technical-document-summaries/m2-3-quality-overall-summary",
                               "Quality overall summary")};
    a.sequences = {s0};
    return a;
}

} // namespace

// Each command moved to its controller, chosen from the menu it shows in, reaches that controller:
// the controller owns the action, and the command does what the controller does for it.
TEST_F(CommandLayoutTest, EachCommandChosenFromItsMenuReachesItsController)
{
    const QString folder = data.filePath("app");
    const ectdgen::WriteResult written = ectdgen::WriteApplication(EuApplication(), folder);
    ASSERT_TRUE(written.ok) << written.error.toStdString();
    auto w = openWindow(folder);
    ASSERT_GT(w->Navigation().TocTree()->TopLevelCount(), 0);
    TCommandRegistry& commands = Services(*w).Commands();

    // What the controllers show, recorded instead of shown.
    QStringList shown;
    auto* reports = Named<TReportsController>(*w, "ReportsController");
    ASSERT_NE(reports, nullptr);
    reports->ShowModal = [&](QDialog& window) { shown << window.metaObject()->className(); };
    auto* dialogs = w->findChild<TShellDialogs*>();
    ASSERT_NE(dialogs, nullptr);
    struct PresentersReset {
        ~PresentersReset()
        {
            TShellDialogs::SetOptionsPresenter({});
            TShellDialogs::SetAboutPresenter({});
        }
    } presentersReset;
    TShellDialogs::SetOptionsPresenter([&](TFrmConfig&) { shown << "TFrmConfig"; });
    TShellDialogs::SetAboutPresenter([&](QWidget&) { shown << "about"; });
    RecordingDesktopServices desktop;
    TSearchController* search = w->Search();
    ASSERT_NE(search, nullptr);
    auto* results = Named<QWidget>(*w, "pnlSR");
    ASSERT_NE(results, nullptr);

    struct Road {
        const char* id;
        QObject* owner;
        std::function<bool()> reached;
        // Brings the window where the command's effect shows (nothing: as it is).
        std::function<void()> before = {};
    };
    const auto showed = [&](const char* what) {
        return [&shown, what] { return shown.contains(QString::fromLatin1(what)); };
    };
    // What goes to the desktop (a browser, the help page) or, without a program for it, to a
    // message.
    qsizetype toldBefore = 0;
    const auto told = [&] { return desktop.calls.size() + messages.size() > toldBefore; };
    const auto countTold = [&] { toldBefore = desktop.calls.size() + messages.size(); };
    const auto searchPage = [search](int page) {
        return [search, page] {
            return search->Dialog()->isVisible() && search->Dialog()->PageControl1->currentIndex() == page;
        };
    };
    auto* trees = Named<QObject>(*w, "TreeCommands");
    ASSERT_NE(trees, nullptr);
    TNavigationPane& nav = w->Navigation();
    const auto pageShown = [&nav](TNavigationPane::TPage page) {
        return [&nav, page] { return nav.IsPageShown(page); };
    };
    auto* bottom = Named<QTabWidget>(*w, "pcBottom");
    ASSERT_NE(bottom, nullptr);
    const auto bookmarksShown = [bottom, results] {
        return results->isVisible() && bottom->currentWidget()->objectName() == "tsOfflineList";
    };
    const auto searchResultsInFront = [bottom] { bottom->setCurrentIndex(0); };
    auto* items = Named<QObject>(*w, "ItemCommands");
    ASSERT_NE(items, nullptr);
    struct ItemPresentersReset {
        ~ItemPresentersReset()
        {
            TFrmPrintList::SetPresenter({});
            TFrmSubmissionInfoList::SetPresenter({});
        }
    } itemPresentersReset;
    TFrmPrintList::SetPresenter([&](TFrmPrintList&) { shown << "TFrmPrintList"; });
    TFrmSubmissionInfoList::SetPresenter([&](TFrmSubmissionInfoList&) { shown << "TFrmSubmissionInfoList"; });
    auto* appList = Named<QObject>(*w, "AppListPane");
    ASSERT_NE(appList, nullptr);
    auto* listArea = Named<QWidget>(*w, "pnlApplist");
    auto* listPages = Named<QTabWidget>(*w, "pcApplist");
    auto* closeList = Named<QToolButton>(*w, "sbCloseApplist");
    ASSERT_TRUE(listArea && listPages && closeList);
    const auto listPageShown = [listArea, listPages](const char* page) {
        return [listArea, listPages, page] {
            return listArea->isVisible() && listPages->currentWidget()->objectName() == QLatin1String(page);
        };
    };
    const auto closeListArea = [closeList] { closeList->click(); };
    // The folder dialog of Open and Add Sequence, cancelled.
    QStringList folderDialogs;
    struct FolderDialogReset {
        ~FolderDialogReset() { SetFolderDialogPresenter({}); }
    } folderDialogReset;
    SetFolderDialogPresenter([&](const QString& caption, QString&) {
        folderDialogs << caption;
        return false;
    });
    const auto folderDialogShown = [&folderDialogs] { return !folderDialogs.isEmpty(); };
    const auto noFolderDialog = [&folderDialogs] { folderDialogs.clear(); };
    auto* windowCommands = Named<QObject>(*w, "WindowCommands");
    ASSERT_NE(windowCommands, nullptr);
    const auto tocView = [&w](TTOCViewType view) { return [&w, view] { return w->TreeState().TOCViewType == view; }; };
    // The filter settings dialog, cancelled when it shows.
    bool filterSettingsShown = false;
    const auto answerFilterSettings = [&] {
        QTimer::singleShot(0, w.get(), [&] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                filterSettingsShown = QByteArray(dialog->metaObject()->className()) == "TFrmFiltersSetting";
                dialog->close();
            }
        });
    };
    TChecksumController* checksum = w->Checksum();
    ASSERT_NE(checksum, nullptr);
    const auto checksumReportShown = [] { return FrmVerifyResult && FrmVerifyResult->isVisible(); };
    // The application has no file that two leaves share: the cross-references say so.
    auto* crossReferences = Named<QObject>(*w, "CrossReferenceController");
    ASSERT_NE(crossReferences, nullptr);
    qsizetype messagesBefore = 0;
    const auto countMessages = [&] { messagesBefore = messages.size(); };
    const auto saidSomething = [&] { return messages.size() > messagesBefore; };
    const QList<Road> roads = {
        {"View.TrackingTable", reports, showed("TFrmSubmissionMatrix")},
        {"Report.Studies", reports, showed("TFrmStudyList")},
        {"Report.RegulatoryActivities", reports, showed("TFrmReguActivityList")},
        {"Report.SectionAttributes", reports, showed("TFrmSectionAttr")},
        {"Report.PromotionalMaterials", reports, showed("TFrmPromotionalMaterailRpt")},
        {"View.Options", dialogs, showed("TFrmConfig")},
        {"Help.OnlineHelp", dialogs, told, countTold},
        {"Help.Updates", dialogs, told, countTold},
        {"Help.About", dialogs, showed("about")},
        // The search dialog on the page of its command.
        {"Search.TableOfContents", search, searchPage(0)},
        {"Search.Studies", search, searchPage(1)},
        {"View.SearchResults", search, [results] { return results->isVisible(); }},
        {"View.FolderView", trees, pageShown(TNavigationPane::pgFolders)},
        {"View.TableOfContents", trees, pageShown(TNavigationPane::pgTOC)},
        {"View.MyBriefcase", trees, bookmarksShown, searchResultsInFront},
        {"File.Bookmarks", trees, bookmarksShown, searchResultsInFront},
        {"Tools.PrintJob", items, showed("TFrmPrintList")},
        {"Report.Chronology", items, showed("TFrmSubmissionInfoList")},
        // Each page of the list brings the list's area back, closed before.
        {"View.ViewingHistory", appList, listPageShown("tsViewinghistory"), closeListArea},
        {"View.Favorites", appList, listPageShown("tsFavorites"), closeListArea},
        {"View.ApplicationList", appList, listPageShown("tsApplist"), closeListArea},
        {"File.Open", &w->OpenFolder(), folderDialogShown, noFolderDialog},
        {"File.AddSequence", Named<QObject>(*w, "AddSequence"), folderDialogShown, noFolderDialog},
        // The table of contents in the other view, then back in each of them.
        {"View.SwitchView", windowCommands, tocView(vtCumulativeView)},
        {"View.CurrentView", windowCommands, tocView(vtCurrentView)},
        {"View.CumulativeView", windowCommands, tocView(vtCumulativeView)},
        {"View.Filters", windowCommands, [&] { return filterSettingsShown; }, answerFilterSettings},
        {"Report.ChecksumVerification", checksum, checksumReportShown},
        {"Report.CrossReferences", crossReferences, saidSomething, countMessages},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.id);
        QAction* command = commands.Action(QString::fromLatin1(road.id));
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->parent(), road.owner) << "owned by its controller";
        auto* menu = qobject_cast<QMenu*>(commands.ContainerOf(QString::fromLatin1(road.id)));
        ASSERT_NE(menu, nullptr);
        const QList<QAction*> entries = menu->actions();
        const qsizetype at = entries.indexOf(command);
        ASSERT_GE(at, 0) << "in its menu";
        if (road.before) road.before();
        ASSERT_FALSE(road.reached()) << "not there before the command";
        entries[at]->trigger();
        // The studies list follows the study page's change with a timer of its own.
        EXPECT_TRUE(road.reached() || testsupport::SpinUntil(road.reached, 15000));
        if (search->Dialog()->isVisible()) search->Dialog()->hide();
        if (FrmVerifyResult) FrmVerifyResult->hide();
    }
    // Each view command checks its own item.
    EXPECT_TRUE(commands.Action("View.CumulativeView")->isChecked());
    EXPECT_FALSE(commands.Action("View.CurrentView")->isChecked());
    // The tree menu's promotional materials go to the same report.
    shown.clear();
    auto* popup = Named<QMenu>(*w, "pmVSTeCTD");
    ASSERT_NE(popup, nullptr);
    QAction* promotional = commands.Action("TreeMenu.PromotionalMaterials");
    ASSERT_TRUE(popup->actions().contains(promotional));
    EXPECT_EQ(promotional->parent(), reports);
    promotional->trigger();
    EXPECT_EQ(shown, QStringList({"TFrmPromotionalMaterailRpt"}));

    // "View this section only" of the tree menu, on a section of the table of contents, is the
    // filter commands': the mode goes on, and off again.
    auto* filters = Named<TFilterCommands>(*w, "FilterCommands");
    ASSERT_NE(filters, nullptr);
    QAction* sectionOnly = commands.Action("TreeMenu.ViewThisSectionOnly");
    ASSERT_TRUE(popup->actions().contains(sectionOnly));
    EXPECT_EQ(sectionOnly->parent(), filters);
    nav.ShowPage(TNavigationPane::pgTOC);
    commands.Action("View.CurrentView")->trigger();
    TVirtualStringTree* toc = nav.TocTree();
    TVirtualNode* section = nullptr;
    // A section shown in the current view: it and every node above it visible.
    const auto inSight = [](const TVirtualNode* n) {
        for (; n && n->Parent; n = n->Parent)
            if (!n->Visible) return false;
        return true;
    };
    toc->Walk(nullptr, [&section, &inSight](TVirtualNode* n) {
        if (!section && n->Data.NodeType == ntSection && inSight(n)) section = n;
    });
    ASSERT_NE(section, nullptr);
    toc->SetFocusedNode(section);
    ASSERT_EQ(toc->FocusedNode(), section);
    emit popup->aboutToShow();
    ASSERT_TRUE(sectionOnly->isVisible()) << "offered for a section";
    sectionOnly->trigger();
    EXPECT_TRUE(filters->IsSectionOnly(true));
    sectionOnly->trigger();
    EXPECT_FALSE(filters->IsSectionOnly(true));

    // The Document menu's "Close All Tabs" is the document tabs', shown with their entries.
    w->Documents().AddContentTab(new QLabel("a"), "a.pdf", nullptr, 2);
    QAction* closeAll = commands.Action("Document.CloseAllTabs");
    ASSERT_NE(closeAll, nullptr);
    EXPECT_EQ(closeAll->objectName(), "CloseAllTabs1");
    EXPECT_EQ(closeAll->parent(), &w->Documents());
    ASSERT_TRUE(Named<QMenu>(*w, "Document1")->actions().contains(closeAll));
    closeAll->trigger();
    EXPECT_EQ(w->Documents().Count(), 0);

    // Exit, last: the window closes.
    QAction* exit = commands.Action("File.Exit");
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->parent(), windowCommands);
    ASSERT_TRUE(Named<QMenu>(*w, "File1")->actions().contains(exit));
    ASSERT_TRUE(w->isVisible());
    exit->trigger();
    EXPECT_TRUE(testsupport::SpinUntil([&w] { return !w->isVisible(); }, 15000));
}
