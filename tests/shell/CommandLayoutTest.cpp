// The window's commands as the user meets them: every registered command shows once, in its menu
// and at its place there, whoever made it.

#include "foundation/widgets/CommandRegistry.h"
#include "shell/UMain.h"
#include "shell/WindowLookup.h"
#include "support/MainWindowFixture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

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
        {"Collaboration1", {"NotesAndTasks1", "miReviewStatusReport"}},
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

    // Each registered command shows exactly once, in the menu its place names.
    const QList<QAction*> shown = MenuBarActions(*w->menuBar()) + popup->actions();
    for (const QString& id : commands.Ids()) {
        QAction* a = commands.Action(id);
        EXPECT_EQ(shown.count(a), 1) << id.toStdString();
        QWidget* container = commands.ContainerOf(id);
        ASSERT_NE(container, nullptr) << id.toStdString();
        EXPECT_TRUE(container->actions().contains(a)) << id.toStdString();
    }
}
