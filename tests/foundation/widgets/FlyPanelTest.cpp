// The thin bars' panel: it tells the mouse coming onto it and going, once each, in order.

#include "foundation/widgets/FlyPanel.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStringList>

#include <memory>

#include <gtest/gtest.h>

namespace {

struct HoverCase {
    const char* name;
    QList<QEvent::Type> events;
    QStringList told;
};

void PrintTo(const HoverCase& c, std::ostream* os) { *os << c.name; }

class FlyPanelHover : public ::testing::TestWithParam<HoverCase> { };

} // namespace

TEST_P(FlyPanelHover, TellsEachEnterAndLeave)
{
    TFlyPanel panel;
    panel.resize(40, 200);
    QStringList told;
    QObject::connect(&panel, &TFlyPanel::OnMouseEnter, [&] { told << "enter"; });
    QObject::connect(&panel, &TFlyPanel::OnMouseLeave, [&] { told << "leave"; });
    for (QEvent::Type t : GetParam().events) {
        if (t == QEvent::Enter) {
            QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(&panel, &e);
        } else if (t == QEvent::MouseButtonPress) {
            QMouseEvent e(t, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&panel, &e);
        } else if (t == QEvent::Resize) {
            QResizeEvent e(QSize(40, 220), panel.size());
            QApplication::sendEvent(&panel, &e);
        } else {
            QEvent e(t);
            QApplication::sendEvent(&panel, &e);
        }
    }
    EXPECT_EQ(told, GetParam().told);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, FlyPanelHover,
    ::testing::Values(HoverCase{"onto", {QEvent::Enter}, {"enter"}},
                      HoverCase{"onto and away", {QEvent::Enter, QEvent::Leave}, {"enter", "leave"}},
                      HoverCase{"twice",
                                {QEvent::Enter, QEvent::Leave, QEvent::Enter, QEvent::Leave},
                                {"enter", "leave", "enter", "leave"}},
                      HoverCase{"a click is no hover", {QEvent::MouseButtonPress, QEvent::Resize}, {}}));

TEST(FlyPanel, ColourOnHoverFollowsTheMouse)
{
    auto* panel = NewFlyPanel(nullptr, "FlyPanelTest", QFrame::StyledPanel);
    std::unique_ptr<TFlyPanel> owner(panel);
    EXPECT_EQ(panel->objectName(), "FlyPanelTest");
    EXPECT_EQ(panel->frameShape(), QFrame::StyledPanel);
    const QColor normal(128, 128, 128), hot(149, 149, 149);
    ColourOnHover(panel, normal, hot);
    EXPECT_TRUE(panel->autoFillBackground());
    EXPECT_EQ(panel->palette().color(QPalette::Window), normal);
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(panel, &enter);
    EXPECT_EQ(panel->palette().color(QPalette::Window), hot);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(panel, &leave);
    EXPECT_EQ(panel->palette().color(QPalette::Window), normal);
}
