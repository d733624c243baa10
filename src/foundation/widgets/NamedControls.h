#pragma once
// Small controls made with their component name, so that the language and position files find
// them: a flat tool button and a plain panel.

#include <QFrame>
#include <QString>

class QAction;
class QIcon;
class QMenu;
class QToolButton;
class QWidget;

QToolButton* NewNamedToolButton(QWidget* parent, const char* name, const QString& caption, const QIcon& icon,
                                const QString& hint = QString());
QFrame* NewNamedPanel(QWidget* parent, const char* name, QFrame::Shape shape = QFrame::NoFrame);
// A menu item at the end of `menu`.
QAction* AddNamedAction(QMenu* menu, const char* name, const QString& caption);
