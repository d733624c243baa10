/*
 * Builds standard Qt controls in one call, setting the object name along with the look that kind
 * of control needs. Ownership follows Qt's parent rule: the parent, tab widget or menu passed in
 * deletes the control, and the caller keeps a plain pointer.
 */
#include "foundation/widgets/NamedControls.h"

#include <QIcon>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

QToolButton* NewNamedToolButton(QWidget* parent, const char* name, const QString& caption, const QIcon& icon,
                                const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setIcon(icon);
    // Without a hint of its own the button shows its caption as the tool tip.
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

QWidget* NewNamedTabPage(QTabWidget* tabs, const char* name, const QString& caption)
{
    auto* w = new QWidget(tabs);
    w->setObjectName(QString::fromLatin1(name));
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    tabs->addTab(w, caption);
    return w;
}

QTreeWidget* NewNamedListView(QWidget* parent, const char* name, const QStringList& columns)
{
    auto* l = new QTreeWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setRootIsDecorated(false);
    // Equal heights let the view measure one row for the whole list; rows of differing heights
    // would be laid out wrongly.
    l->setUniformRowHeights(true);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setColumnCount(int(columns.size()));
    l->setHeaderLabels(columns);
    return l;
}

QAction* AddNamedAction(QMenu* menu, const char* name, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}
