#pragma once
// Small controls made with their component name, so that the language and position files find
// them: a flat tool button, a plain panel, a tab page and a list of rows.

#include <QFrame>
#include <QString>
#include <QStringList>

class QAction;
class QIcon;
class QMenu;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QWidget;

QToolButton* NewNamedToolButton(QWidget* parent, const char* name, const QString& caption, const QIcon& icon,
                                const QString& hint = QString());
QFrame* NewNamedPanel(QWidget* parent, const char* name, QFrame::Shape shape = QFrame::NoFrame);
// A page added to `tabs` under `caption`, its children laid out top to bottom without margins.
QWidget* NewNamedTabPage(QTabWidget* tabs, const char* name, const QString& caption);
// A flat list of whole-row selections with the column headers given.
QTreeWidget* NewNamedListView(QWidget* parent, const char* name, const QStringList& columns);
// A menu item at the end of `menu`.
QAction* AddNamedAction(QMenu* menu, const char* name, const QString& caption);
