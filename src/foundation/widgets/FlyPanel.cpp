#include "foundation/widgets/FlyPanel.h"

#include <QEnterEvent>
#include <QPalette>

void TFlyPanel::enterEvent(QEnterEvent* event)
{
    QFrame::enterEvent(event);
    emit OnMouseEnter();
}

void TFlyPanel::leaveEvent(QEvent* event)
{
    QFrame::leaveEvent(event);
    emit OnMouseLeave();
}

TFlyPanel* NewFlyPanel(QWidget* parent, const char* name, QFrame::Shape shape)
{
    auto* panel = new TFlyPanel(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(shape);
    return panel;
}

namespace {

void fill(QWidget* w, const QColor& colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace

void ColourOnHover(TFlyPanel* panel, const QColor& normal, const QColor& hot)
{
    if (!panel) return;
    fill(panel, normal);
    QObject::connect(panel, &TFlyPanel::OnMouseEnter, panel, [panel, hot] { fill(panel, hot); });
    QObject::connect(panel, &TFlyPanel::OnMouseLeave, panel, [panel, normal] { fill(panel, normal); });
}
