#include "review/widgets/ReviewControls.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>

static_assert(NotesTreeKindRole == Qt::UserRole + 1 && NotesTreeIdRole == Qt::UserRole + 2);

namespace {

constexpr const char* kDropDownWidth = "dropDownWidth";

} // namespace

bool IsNoteHiddenFrom(const TNote& Note, const QString& UserName)
{
    if (Note.isPublic == QLatin1String("1")) return false;
    return Note.author.isEmpty() || Note.author != UserName;
}

void InitAllNotesList(QList<TNote>& AllList, const QString& UserName)
{
    for (TNote& n : AllList) n.hasAddedToTree = IsNoteHiddenFrom(n, UserName);
}

QList<int> GetCurrentNotesList(QList<TNote>& AllList, QList<TNote>& CurrentList, int CurrentPageNum,
                               const QString& UserName)
{
    QList<int> positions;
    const QString page = QString::number(CurrentPageNum);
    for (int i = 0; i < AllList.size(); ++i) {
        TNote& n = AllList[i];
        if (n.annotatedObject.pageNum != page || IsNoteHiddenFrom(n, UserName)) continue;
        n.hasAddedToTree = false;
        CurrentList.append(n);
        positions.append(i);
    }
    return positions;
}

QTreeWidgetItem* GetParentNode(const QTreeWidget* vstNotes, const QString& PID)
{
    if (!vstNotes) return nullptr;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(vstNotes)); *it; ++it) {
        const QVariant kind = (*it)->data(0, NotesTreeKindRole);
        if (!kind.isValid() || (kind.toInt() != nkNote && kind.toInt() != nkReply)) continue;
        if ((*it)->data(0, NotesTreeIdRole).toString() == PID) return *it;
    }
    return nullptr;
}

void SetComboDropDownWidth(QComboBox* ComboBox, int Width)
{
    if (!ComboBox) return;
    int width = Width;
    if (Width < ComboBox->width()) {
        const QFontMetrics metrics(ComboBox->font());
        for (int i = 0; i < ComboBox->count(); ++i)
            width = std::max(width, metrics.horizontalAdvance(ComboBox->itemText(i)));
        width += 10;
    }
    // The list is never narrower than the box itself, as before.
    ComboBox->view()->setMinimumWidth(width);
    ComboBox->setProperty(kDropDownWidth, width);
}

int ComboDropDownWidth(const QComboBox* ComboBox) { return ComboBox ? ComboBox->property(kDropDownWidth).toInt() : 0; }

void SetPageNoteTaskButtonsVisible(QWidget* Window, bool Value)
{
    if (!Window) return;
    for (const char* name : {"tbtnAddNotePLV", "tbtnAddTaskPLV"}) {
        const QString n = QString::fromLatin1(name);
        for (QWidget* w : Window->findChildren<QWidget*>(n)) {
            // A widget on a tool bar shows and hides through the bar's action for it.
            QAction* own = nullptr;
            if (auto* bar = qobject_cast<QToolBar*>(w->parentWidget()))
                for (QAction* a : bar->actions())
                    if (bar->widgetForAction(a) == w) own = a;
            if (own)
                own->setVisible(Value);
            else
                w->setVisible(Value);
        }
        for (QAction* a : Window->findChildren<QAction*>(n)) a->setVisible(Value);
    }
}
