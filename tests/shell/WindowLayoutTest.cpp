// The main window as a user sees it at its first-run size on a 1280 × 800 screen (1024 × 640):
// the items of a main menu each have an accelerator of their own, the lower area's page tabs show
// whole beside their buttons with no button lying on another, and the application list minimises
// and closes apart from the search results beside it.

#include "foundation/widgets/CommandRegistry.h"
#include "shell/UMain.h"
#include "shell/WindowLookup.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

class WindowLayoutTest : public testsupport::MainWindowFixture {
protected:
    // Opened on the sample at the first-run size of a 1280 × 800 screen.
    std::unique_ptr<TFrmMain> openWindow()
    {
        auto w = startWindow();
        w->OpenApplicationOrSequence(testsupport::SourceDir() + "/samples/us-application");
        // The window's first showing sizes it for the (test's) screen: the size is set after.
        w->resize(1024, 640);
        settle();
        return w;
    }
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QApplication::processEvents();
        }
    }
};

QRect GlobalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

QString Describe(const QWidget* w)
{
    const auto* b = qobject_cast<const QAbstractButton*>(w);
    return w->objectName() + (b ? " \"" + b->text() + "\"" : QString());
}

} // namespace

TEST_F(WindowLayoutTest, EveryCommandOfAMenuHasAnAcceleratorOfItsOwn)
{
    auto w = openWindow();
    // The review commands, as a review user's window shows them.
    Named<QMenu>(*w, "Collaboration1")->menuAction()->setVisible(true);
    for (const char* id : {"Collaboration.NotesAndTasks", "Collaboration.ReviewStatusReport"})
        Services(*w).Commands().Action(QString::fromLatin1(id))->setVisible(true);
    // Menus whose items are all commands (the File menu lists folders, the Document menu the tabs,
    // the NeeS menu the table-of-contents documents by their names).
    const QStringList commandMenus = {"View1", "Search1", "Report1", "Discover1", "Collaboration1"};
    QMap<QKeySequence, QString> titles;
    int menus = 0;
    for (QAction* entry : w->menuBar()->actions()) {
        QMenu* menu = entry->menu();
        if (!menu || !entry->isVisible()) continue;
        ++menus;
        const QKeySequence title = QKeySequence::mnemonic(entry->text());
        EXPECT_FALSE(title.isEmpty()) << entry->text().toStdString();
        EXPECT_FALSE(titles.contains(title))
            << entry->text().toStdString() << " and " << titles.value(title).toStdString();
        titles.insert(title, entry->text());

        emit menu->aboutToShow();
        SCOPED_TRACE(menu->objectName().toStdString());
        QMap<QKeySequence, QString> seen;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible() || a->text().isEmpty()) continue;
            const QKeySequence key = QKeySequence::mnemonic(a->text());
            if (commandMenus.contains(menu->objectName())) {
                EXPECT_FALSE(key.isEmpty()) << a->text().toStdString() << " has none";
            }
            if (key.isEmpty()) continue;
            EXPECT_FALSE(seen.contains(key)) << a->text().toStdString() << " and " << seen.value(key).toStdString();
            seen.insert(key, a->text());
        }
    }
    EXPECT_GE(menus, 8);
}

TEST_F(WindowLayoutTest, TheLowerAreasTabsShowWholeAndNoButtonLiesOnAnother)
{
    auto w = openWindow();
    // The search results and bookmarks beside the application list.
    Named<QAction>(*w, "SearchResults1")->trigger();
    Named<QAction>(*w, "ApplicationList1")->trigger();
    settle();
    auto* area = Named<QFrame>(*w, "pnlApplistSR");
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(area->isVisible());
    EXPECT_LE(w->width(), 1024) << "the window grew for the lower area";

    QList<QWidget*> buttons;
    struct Pane {
        const char* name;
        bool wholeCaptions; // beside the results the application list's captions may be shortened
    };
    for (const Pane& p : {Pane{"pcApplist", false}, Pane{"pcBottom", true}}) {
        SCOPED_TRACE(p.name);
        auto* pages = Named<QTabWidget>(*w, p.name);
        ASSERT_NE(pages, nullptr);
        ASSERT_TRUE(pages->isVisible());
        QTabBar* bar = pages->tabBar();
        for (int i = 0; i < bar->count(); ++i) {
            const QRect tab = bar->tabRect(i);
            EXPECT_TRUE(bar->rect().contains(tab)) << bar->tabText(i).toStdString() << " is cut";
            if (p.wholeCaptions) {
                EXPECT_GE(tab.width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i)))
                    << bar->tabText(i).toStdString();
            }
        }
        QWidget* corner = pages->cornerWidget(Qt::TopRightCorner);
        ASSERT_NE(corner, nullptr);
        EXPECT_FALSE(GlobalRect(corner).intersects(GlobalRect(bar))) << "the buttons lie on the tabs";
        for (QAbstractButton* b : corner->findChildren<QAbstractButton*>())
            if (b->isVisible()) {
                EXPECT_GE(b->width(), b->sizeHint().width()) << Describe(b).toStdString() << " is clipped";
                EXPECT_TRUE(corner->rect().contains(b->geometry())) << Describe(b).toStdString();
                buttons << b;
            }
    }
    // Export, Clear and the pane's minimise button, and the application list's two.
    EXPECT_GE(buttons.size(), 5);
    for (int i = 0; i < buttons.size(); ++i)
        for (int j = i + 1; j < buttons.size(); ++j)
            EXPECT_FALSE(GlobalRect(buttons[i]).intersects(GlobalRect(buttons[j])))
                << Describe(buttons[i]).toStdString() << " lies on " << Describe(buttons[j]).toStdString();
}

TEST_F(WindowLayoutTest, TheApplicationListMinimisesAndClosesApartFromTheSearchResults)
{
    auto w = openWindow();
    auto* area = Named<QFrame>(*w, "pnlApplistSR");
    auto* list = Named<QFrame>(*w, "pnlApplist");
    auto* results = Named<QFrame>(*w, "pnlSR");
    auto* bar = Named<QFrame>(*w, "FlyPanelThinApplist");
    ASSERT_TRUE(area && list && results && bar);
    // An open minimises the list to its bar; the results pane is not shown yet.
    EXPECT_FALSE(area->isVisible());
    EXPECT_TRUE(bar->isVisible());

    Named<QAction>(*w, "SearchResults1")->trigger();
    EXPECT_TRUE(results->isVisible());
    EXPECT_FALSE(list->isVisible()) << "minimised, the list stays so";
    QTest::mouseClick(bar, Qt::LeftButton);
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(bar->isVisible());

    struct Case {
        const char* button;
        bool barShown;
    };
    for (const Case& c : {Case{"sbHideApplist", true}, Case{"sbCloseApplist", false}}) {
        SCOPED_TRACE(c.button);
        Named<QAction>(*w, "ApplicationList1")->trigger();
        ASSERT_TRUE(list->isVisible() && results->isVisible());
        Named<QAbstractButton>(*w, c.button)->click();
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(bar->isVisible(), c.barShown);
        EXPECT_TRUE(results->isVisible()) << "the search results stay";
        EXPECT_TRUE(area->isVisible());
    }

    // With the results pane minimised too, nothing of the area is left.
    Named<QAction>(*w, "ApplicationList1")->trigger();
    Named<QAbstractButton>(*w, "sbtnCloseSR")->click();
    EXPECT_TRUE(list->isVisible());
    Named<QAbstractButton>(*w, "sbHideApplist")->click();
    EXPECT_FALSE(area->isVisible());
    EXPECT_TRUE(bar->isVisible());
}
