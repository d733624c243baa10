// Translating a form or frame from the language file, by each component's object name.
#include "foundation/LangModule.h"
#include "foundation/SplitFns.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

QStringList splitPieces(const QString& text)
{
    QStringList pieces;
    SplitToList(text, QLatin1Char('|'), pieces);
    return pieces;
}

// A page of a tab widget: its caption is the tab's text.
QTabWidget* owningTabWidget(QWidget* w)
{
    auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
    if (!stack) return nullptr;
    return qobject_cast<QTabWidget*>(stack->parentWidget());
}

} // namespace

void TDmLang::ChangeFormDisplayStrings(QWidget* form) const
{
    if (!form) return;
    const QString formName = form->objectName();
    if (form->isWindow()) {
        const QString caption = GetFormCaption(formName);
        if (!caption.isEmpty()) form->setWindowTitle(caption);
    }
    auto str = [&](const QString& component, const char* attr) {
        return GetFormStr(formName, component, QString::fromLatin1(attr));
    };

    const QList<QObject*> components = form->findChildren<QObject*>();
    for (QObject* obj : components) {
        const QString name = obj->objectName();
        if (name.isEmpty()) continue;

        if (auto* action = qobject_cast<QAction*>(obj)) {
            const QString caption = str(name, "Caption");
            if (!caption.isEmpty()) action->setText(caption);
            const QString hint = str(name, "Hint");
            if (!hint.isEmpty()) {
                action->setToolTip(hint);
                action->setStatusTip(hint);
            }
            continue;
        }
        auto* w = qobject_cast<QWidget*>(obj);
        if (!w) continue;

        if (auto* menu = qobject_cast<QMenu*>(w)) {
            const QString caption = str(name, "Caption");
            if (!caption.isEmpty()) menu->setTitle(caption);
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            const QString caption = str(name, "Caption");
            if (!caption.isEmpty()) label->setText(caption);
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            const QString text = str(name, "Text");
            if (!text.isEmpty()) edit->setText(text);
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            const QString caption = str(name, "Caption");
            if (!caption.isEmpty()) group->setTitle(caption);
        } else if (auto* tool = qobject_cast<QToolButton*>(w)) {
            const QString caption = str(name, "Caption");
            if (!caption.isEmpty()) tool->setText(caption);
            // The hint is applied below, as for every control.
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            const QString caption = str(name, "Caption");
            if (!caption.isEmpty()) button->setText(caption);
        } else if (auto* toolBar = qobject_cast<QToolBar*>(w)) {
            const QString caption = str(name, "Caption");
            if (!caption.isEmpty()) toolBar->setWindowTitle(caption);
        } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
            const QStringList pieces = splitPieces(str(name, "TitleCaptions"));
            for (int i = 0; i < pieces.size() && i < table->columnCount(); ++i)
                table->setHorizontalHeaderItem(i, new QTableWidgetItem(pieces[i]));
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
            const QStringList pieces = splitPieces(str(name, "Strings"));
            if (!pieces.isEmpty()) memo->setPlainText(pieces.join(QLatin1Char('\n')));
        } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
            const QStringList pieces = splitPieces(str(name, "Strings"));
            if (!pieces.isEmpty()) rich->setPlainText(pieces.join(QLatin1Char('\n')));
        } else if (auto* list = qobject_cast<QListWidget*>(w)) {
            const QStringList pieces = splitPieces(str(name, "Strings"));
            if (!pieces.isEmpty()) {
                list->clear();
                list->addItems(pieces);
            }
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            const QStringList pieces = splitPieces(str(name, "Strings"));
            if (!pieces.isEmpty()) {
                combo->clear();
                combo->addItems(pieces);
            }
        } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
            const QStringList pieces = splitPieces(str(name, "Strings"));
            QTreeWidgetItem* header = tree->headerItem();
            for (int i = 0; i < pieces.size() && i < tree->columnCount(); ++i) header->setText(i, pieces[i]);
        } else if (QTabWidget* tabs = owningTabWidget(w)) {
            const QString caption = str(name, "Caption");
            const int index = tabs->indexOf(w);
            if (!caption.isEmpty() && index >= 0) tabs->setTabText(index, caption);
        }

        // The document tab control takes the back and forward hints from the common texts.
        if (w->property("BackButtonHint").isValid()) {
            w->setProperty("BackButtonHint", GetCommonStr(QStringLiteral("str.back")));
            w->setProperty("ForwardButtonHint", GetCommonStr(QStringLiteral("str.forward")));
        }

        const QString hint = str(name, "Hint");
        if (!hint.isEmpty()) w->setToolTip(hint);
    }
}
