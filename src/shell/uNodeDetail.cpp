// The Properties dialogs of sections and studies: attribute and value rows in a two-column grid.

#include "shell/uDetail.h"
#include "shell/uDetailDialog.h"

#include "foundation/LangModule.h"
#include "foundation/widgets/ControlPositions.h"
#include "parsing/ParseModule.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

using namespace PropertiesDialogs;

namespace {

// The header sorting of each kind of grid dialog lasts as long as the program.
struct HeaderSortMemory {
    int column = -1;
    bool ascending = true;
};
HeaderSortMemory g_nodeDetailSort;
HeaderSortMemory g_stfDetailSort;

// The exchange sort of the grids: rows below the title row, ordinal comparison.
void SortTableRows(QTableWidget* table, int column, bool ascending)
{
    const int rows = table->rowCount();
    if (rows - 1 < 2) return;
    for (int i = 1; i < rows - 1; ++i)
        for (int j = i + 1; j < rows; ++j) {
            const QString a = table->item(i, column) ? table->item(i, column)->text() : QString();
            const QString b = table->item(j, column) ? table->item(j, column)->text() : QString();
            const int c = QString::compare(b, a, Qt::CaseSensitive);
            if (ascending ? c < 0 : c > 0)
                for (int col = 0; col < table->columnCount(); ++col) {
                    QTableWidgetItem* x = table->takeItem(i, col);
                    QTableWidgetItem* y = table->takeItem(j, col);
                    table->setItem(i, col, y);
                    table->setItem(j, col, x);
                }
        }
}

void SetCell(QTableWidget* t, int row, int column, const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    t->setItem(row, column, item);
}

using TPropertyRows = QList<std::pair<QString, QString>>;

// A dialog of attribute and value rows: a two-column grid whose first row titles the columns,
// and an OK button under it. A left press on a title sorts the rows below by that column; a
// press on any cell of the column sorted last turns the order of its next sort. The dialogs of
// one kind share that memory.
class TPropertyGridDialog : public QDialog {
public:
    QTableWidget* Grid = nullptr;
    QPushButton* btnOK = nullptr;

    // The title row and the rows (name, value).
    void SetRows(const QString& NameTitle, const QString& ValueTitle, const TPropertyRows& Rows)
    {
        Grid->setRowCount(1 + int(Rows.size()));
        SetCell(Grid, 0, 0, NameTitle);
        SetCell(Grid, 0, 1, ValueTitle);
        int row = 1;
        for (const auto& [name, value] : Rows) {
            SetCell(Grid, row, 0, name);
            SetCell(Grid, row, 1, value);
            ++row;
        }
    }

    void GridMouseDown(int row, int column, bool rightButton)
    {
        if (rightButton || column < 0) return;
        if (column == m_sort.column) m_sort.ascending = !m_sort.ascending;
        if (row == 0) {
            SortTableRows(Grid, column, m_sort.ascending);
            m_sort.column = column;
        }
    }

protected:
    TPropertyGridDialog(QWidget* parent, const char* name, QSize size, HeaderSortMemory& sort)
        : QDialog(parent), m_sort(sort)
    {
        setObjectName(QLatin1String(name));
        setWindowTitle(QStringLiteral("Section Heading"));
        resize(size);
    }

    // The grid (its columns `nameWidth` and `valueWidth` wide) added to `layout`, the OK button
    // below it.
    void AddGridAndOk(QVBoxLayout* layout, const char* gridName, int nameWidth, int valueWidth)
    {
        Grid = new QTableWidget(1, 2, this);
        Grid->setObjectName(QLatin1String(gridName));
        Grid->horizontalHeader()->hide();
        Grid->verticalHeader()->hide();
        Grid->setColumnWidth(0, nameWidth);
        Grid->setColumnWidth(1, valueWidth);
        Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        Grid->viewport()->installEventFilter(this);
        layout->addWidget(Grid, 1);
        btnOK = new QPushButton(QStringLiteral("OK"), this);
        btnOK->setObjectName(QStringLiteral("btnOK"));
        btnOK->setDefault(true);
        connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
        layout->addWidget(btnOK, 0, Qt::AlignRight);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (Grid && watched == Grid->viewport() && event->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(event);
            const QModelIndex at = Grid->indexAt(me->position().toPoint());
            if (at.isValid()) GridMouseDown(at.row(), at.column(), me->button() == Qt::RightButton);
        }
        return QDialog::eventFilter(watched, event);
    }

private:
    HeaderSortMemory& m_sort;
};

// "Section Heading": the attributes of a section.
class TFrmNodeDetail : public TPropertyGridDialog {
public:
    explicit TFrmNodeDetail(QWidget* parent)
        : TPropertyGridDialog(parent, "FrmNodeDetail", QSize(423, 248), g_nodeDetailSort)
    {
        auto* layout = new QVBoxLayout(this);
        lblTitle = new QLabel(this);
        lblTitle->setObjectName(QStringLiteral("lblTitle"));
        lblTitle->setWordWrap(true);
        layout->addWidget(lblTitle);
        AddGridAndOk(layout, "GridPropList", 153, 266);
    }
    QLabel* lblTitle = nullptr;
};

// The study ID, title and categories of a study.
class TFrmSTFLeafInfoDetail : public TPropertyGridDialog {
public:
    explicit TFrmSTFLeafInfoDetail(QWidget* parent)
        : TPropertyGridDialog(parent, "FrmSTFLeafInfoDetail", QSize(505, 352), g_stfDetailSort)
    {
        auto* layout = new QVBoxLayout(this);
        auto* form = new QFormLayout();
        LblStudyNumber = AddText(form, "LblStudyNumber", QStringLiteral("Study ID: "), 1);
        lblTitle = AddText(form, "lblTitle", QStringLiteral("Study Title: "), 3);
        layout->addLayout(form);
        layout->addWidget(new QLabel(QStringLiteral("Categories:"), this));
        AddGridAndOk(layout, "vleDetail", 156, 315);
    }
    QPlainTextEdit* LblStudyNumber = nullptr;
    QPlainTextEdit* lblTitle = nullptr;

private:
    QPlainTextEdit* AddText(QFormLayout* form, const char* name, const QString& label, int lines)
    {
        auto* text = new QPlainTextEdit(this);
        text->setObjectName(QLatin1String(name));
        text->setReadOnly(true);
        text->setFixedHeight(text->fontMetrics().lineSpacing() * lines + 12);
        form->addRow(new QLabel(label, this), text);
        return text;
    }
};

void ShowStudy(const QString& id, const QString& title, const std::vector<TSTFCategory*>& categories)
{
    TFrmSTFLeafInfoDetail d(DialogParent());
    if (DmLang) DmLang->ChangeFormDisplayStrings(&d);
    RestoreControlPositions(&d);
    d.setWindowTitle(Text("msg.mainunit.study.properties", "Study Properties"));
    TPropertyRows rows;
    for (const TSTFCategory* c : categories)
        if (c) rows.append({c->Name, QStringLiteral("[") + c->InfoType + QStringLiteral("] ") + c->Value});
    d.SetRows(Text("str.property", "Property"), Text("str.value", "Value"), rows);
    d.LblStudyNumber->setPlainText(id);
    d.lblTitle->setPlainText(title);
    RunDialog(d);
}

} // namespace

void ShowSectionProperties(TSectionInfo* Section)
{
    if (!Section) return;
    TFrmNodeDetail d(DialogParent());
    d.lblTitle->setText(Section->FriendlyName);
    TPropertyRows rows;
    for (const TPropertyValueObject* p : Section->PropertyValueObjectList)
        rows.append(p ? std::pair{p->DisplayName, p->Value} : std::pair<QString, QString>{});
    d.SetRows(Text("str.attribute", "Attribute"), Text("str.value", "Value"), rows);
    QFont bold = d.Grid->font();
    bold.setBold(true);
    for (int c = 0; c < 2; ++c) d.Grid->item(0, c)->setFont(bold);
    if (DmLang) DmLang->ChangeFormDisplayStrings(&d);
    RunDialog(d);
}

void ShowStudySectionProperties(TStudySection* Study)
{
    if (Study) ShowStudy(Study->StudyID, Study->StudyTitle, Study->STFCategoryList);
}

void ShowSTFProperties(TSTFLeafInfo* STFLeafInfo)
{
    if (STFLeafInfo) ShowStudy(STFLeafInfo->STFStudyID, STFLeafInfo->STFTitle, STFLeafInfo->STFCategoryList);
}
