#include "foundation/widgets/NamedControls.h"

#include <QIcon>
#include <QMenu>
#include <QToolButton>

QToolButton* NewNamedToolButton(QWidget* parent, const char* name, const QString& caption, const QIcon& icon,
                                const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setIcon(icon);
    b->setToolTip(hint.isEmpty() ? caption : hint);
    b->setAutoRaise(true);
    return b;
}

QFrame* NewNamedPanel(QWidget* parent, const char* name, QFrame::Shape shape)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameShape(shape);
    return f;
}

QAction* AddNamedAction(QMenu* menu, const char* name, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}
