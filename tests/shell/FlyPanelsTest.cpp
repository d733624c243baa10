// The main window's thin bars light up while the mouse is on them: the navigation pane's bar
// after the pane is folded, the application list's after the list is minimised.

#include "foundation/LangModule.h"
#include "foundation/widgets/FlyPanel.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "shell/UMain.h"
#include "shell/WindowLookup.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using testsupport::ScopedEnv;

namespace {

class FlyPanelsTest : public testsupport::MainWindowFixture {
protected:
    std::unique_ptr<TFrmMain> w;

    void SetUp() override
    {
        MainWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        w = startWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    }
    void TearDown() override
    {
        w.reset();
        MainWindowFixture::TearDown();
    }
    template <class T> T* named(const char* name) const { return w->findChild<T*>(QString::fromLatin1(name)); }
    static QColor colourOf(const QWidget* panel) { return panel->palette().color(QPalette::Window); }
    static void moveOnto(QWidget* target) { QTest::mouseMove(target, target->rect().center()); }
    // Moves with a button held send no enter event, and QTest's double click leaves the button
    // held for the moves after it (an earlier test's in this program may have been the last
    // mouse action): the button is let go first. Qt sends no enter event either for a move to
    // where the pointer already was: the pointer first goes elsewhere.
    void enter(QWidget* target) const
    {
        QWidget* content = named<QStackedWidget>("pnlContent");
        QTest::mouseRelease(content, Qt::LeftButton, {}, content->rect().center());
        moveOnto(content);
        moveOnto(target);
    }
};

} // namespace

TEST_F(FlyPanelsTest, TheNavigationBarLightsUpWhileTheMouseIsOnIt)
{
    auto* bar = named<TFlyPanel>("FlyPanelTOC");
    auto* hide = named<QToolButton>("btnHidePanel");
    auto* label = named<QLabel>("rzlbTOC");
    ASSERT_TRUE(bar && hide && label);
    hide->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible(); }, 20000));
    const QColor normal(128, 128, 128), hot(149, 149, 149);
    EXPECT_EQ(colourOf(bar), normal);

    enter(bar);
    EXPECT_TRUE(QTest::qWaitFor([&] { return colourOf(bar) == hot; }, 20000)) << colourOf(bar).name().toStdString();
    // Its label lies on it: the bar stays lit.
    moveOnto(label);
    QApplication::processEvents();
    EXPECT_EQ(colourOf(bar), hot);
    moveOnto(named<QStackedWidget>("pnlContent"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return colourOf(bar) == normal; }, 20000)) << colourOf(bar).name().toStdString();
}

TEST_F(FlyPanelsTest, TheApplicationListBarLightsUpWhileTheMouseIsOnIt)
{
    auto* bar = named<TFlyPanel>("FlyPanelThinApplist");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(Named<QToolButton>(*w, "sbHideApplist"), nullptr);
    Named<QToolButton>(*w, "sbHideApplist")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible(); }, 20000));
    const QColor normal = colourOf(bar);
    const QColor hot(255, 231, 162);
    ASSERT_NE(normal, hot);

    enter(bar);
    EXPECT_TRUE(QTest::qWaitFor([&] { return colourOf(bar) == hot; }, 20000)) << colourOf(bar).name().toStdString();
    moveOnto(named<QStackedWidget>("pnlContent"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return colourOf(bar) == normal; }, 20000)) << colourOf(bar).name().toStdString();
}
