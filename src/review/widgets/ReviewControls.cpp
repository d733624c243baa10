/*
 * Decides which notes a user may see, finds their nodes in the notes tree, and sets up and reads
 * the controls of the review windows. IsNoteHiddenFrom is the one visibility rule:
 * InitAllNotesList records its answer in `hasAddedToTree`, and GetCurrentNotesList uses it again
 * to pick the notes of a page. The choices travel as text: ShowPublic and ShowLevel set the
 * controls from it, and IsPublic and PageNum read it back.
 */
#include "review/widgets/ReviewControls.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIntValidator>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>

// The header writes the roles as plain numbers; the build stops here should they ever differ from
// Qt's.
static_assert(NotesTreeKindRole == Qt::UserRole + 1 && NotesTreeIdRole == Qt::UserRole + 2);

bool IsNoteHiddenFrom(const TNote& Note, const QString& UserName)
{
    if (Note.isPublic == QLatin1String("1")) return false;
    // The test for an empty author matters when `UserName` is empty too: the two would compare
    // equal and show a private note to nobody in particular.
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
    // Pages are compared as text, so a note whose page number is stored as "07" is not found for
    // page 7.
    const QString page = QString::number(CurrentPageNum);
    for (int i = 0; i < AllList.size(); ++i) {
        TNote& n = AllList[i];
        if (n.annotatedObject.pageNum != page || IsNoteHiddenFrom(n, UserName)) continue;
        // Cleared before the copy is made, so that the note in `AllList` and its copy in
        // `CurrentList` agree.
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
        // A node without a kind gives an invalid value, which toInt() turns into 0, the same as
        // nkNote; isValid() keeps such nodes out.
        if (!kind.isValid() || (kind.toInt() != nkNote && kind.toInt() != nkReply)) continue;
        if ((*it)->data(0, NotesTreeIdRole).toString() == PID) return *it;
    }
    return nullptr;
}

void SetComboDropDownWidth(QComboBox* ComboBox, int Width)
{
    if (!ComboBox) return;
    int width = Width;
    // For a box 120 wide and a `Width` of 80, a widest text of 150 gives 160; a `Width` of 200 is
    // taken as it is.
    if (Width < ComboBox->width()) {
        const QFontMetrics metrics(ComboBox->font());
        for (int i = 0; i < ComboBox->count(); ++i)
            width = std::max(width, metrics.horizontalAdvance(ComboBox->itemText(i)));
        width += 10;
    }
    // The list is never narrower than the box itself, as before.
    ComboBox->view()->setMinimumWidth(width);
}

TReviewChoices TReviewChoices::Create(QWidget* Parent, Qt::Orientation Orientation)
{
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    const auto direction = Orientation == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    TReviewChoices c;
    c.gbPP = named(new QGroupBox(Parent), "gbPP");
    // Radio buttons exclude each other within one parent, so each pair needs its own group box to
    // be chosen independently.
    c.rbPublic = named(new QRadioButton(QStringLiteral("Public"), c.gbPP), "rbPublic");
    c.rbPrivate = named(new QRadioButton(QStringLiteral("Private"), c.gbPP), "rbPrivate");
    c.rbPublic->setChecked(true);
    auto* pp = new QBoxLayout(direction, c.gbPP);
    pp->addWidget(c.rbPublic);
    pp->addWidget(c.rbPrivate);
    c.gbLevel = named(new QGroupBox(Parent), "gbLevel");
    c.rbDocLV = named(new QRadioButton(QStringLiteral("Entire Document"), c.gbLevel), "rbDocLV");
    c.rbPageLV = named(new QRadioButton(QStringLiteral("Page"), c.gbLevel), "rbPageLV");
    c.edtPageNum = named(new QLineEdit(c.gbLevel), "edtPageNum");
    // This limits typing only; the document's real page range is checked in PageRefusal, where the
    // page count is known.
    c.edtPageNum->setValidator(new QIntValidator(0, 999999, c.edtPageNum));
    c.rbDocLV->setChecked(true);
    auto* lv = new QBoxLayout(direction, c.gbLevel);
    lv->addWidget(c.rbDocLV);
    lv->addWidget(c.rbPageLV);
    lv->addWidget(c.edtPageNum);
    QLineEdit* page = c.edtPageNum;
    // A change of choice toggles both buttons, so each handler acts only on the one switched on.
    // The handlers capture the field itself, as `c` is a local that is gone after the return.
    QObject::connect(c.rbDocLV, &QRadioButton::toggled, page, [page](bool on) {
        if (on) page->setEnabled(false);
    });
    QObject::connect(c.rbPageLV, &QRadioButton::toggled, page, [page](bool on) {
        if (on) page->setEnabled(true);
    });
    return c;
}

void TReviewChoices::ShowPublic(const QString& IsPublic) const
{
    (IsPublic == QLatin1String("1") ? rbPublic : rbPrivate)->setChecked(true);
}

QString TReviewChoices::IsPublic() const { return rbPrivate->isChecked() ? QStringLiteral("0") : QStringLiteral("1"); }

void TReviewChoices::ShowLevel(const QString& PageNum) const
{
    if (PageNum.isEmpty()) return rbDocLV->setChecked(true);
    rbPageLV->setChecked(true);
    edtPageNum->setText(PageNum);
}

// A number left in the field is ignored once the entire document is chosen.
QString TReviewChoices::PageNum() const { return rbPageLV->isChecked() ? edtPageNum->text().trimmed() : QString(); }

TReviewChoices::TRefusal TReviewChoices::PageRefusal(int PageCount) const
{
    if (!rbPageLV->isChecked()) return {};
    const QString text = edtPageNum->text().trimmed();
    if (text.isEmpty()) return {"str.page.number.is.required", "Please enter the page number."};
    bool ok = false;
    const int page = text.toInt(&ok);
    // With 12 pages, "12" passes while "0", "13" and text that is no number are refused.
    if (PageCount > 0 && (!ok || page < 1 || page > PageCount))
        return {"str.input.valid.page.number", "Please enter a valid page number."};
    return {};
}

QString WithCRLF(QString Text)
{
    // Existing pairs are reduced to LF first; otherwise the second step would turn each CR LF into
    // CR CR LF.
    Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return Text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

QString WithLF(QString Text) { return Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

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
        // Actions are also looked up by name, which reaches a button that exists only as an
        // action.
        for (QAction* a : Window->findChildren<QAction*>(n)) a->setVisible(Value);
    }
}
