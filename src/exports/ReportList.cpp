/*
 * Holds a report list, wraps it in a flat Qt table model and shows that in a tree view. The model
 * hands its list out as const and changes it only through its own methods, which announce each
 * change to the attached views with Qt's begin and end calls. The view owns the model and passes
 * its calls on to it. Rows may be shorter than the column list; the accessors return defaults for
 * what is absent.
 */
#include "exports/ReportList.h"

#include "common/FileKinds.h"

#include <QHeaderView>

#include <algorithm>

// With two sub-items, column 2 reads index 1, while column 3 asks for index 2 and gets an empty
// text.
QString TReportRow::Value(int column) const
{
    if (column == 0) return Caption;
    if (column < 0 || column - 1 >= SubItems.size()) return QString();
    return SubItems.at(column - 1);
}

// Follows the same column shift as Value(); data() takes any negative number as no picture.
int TReportRow::Image(int column) const
{
    if (column == 0) return ImageIndex;
    if (column < 0 || column - 1 >= SubItemImages.size()) return -1;
    return SubItemImages.at(column - 1);
}

bool TReportList::IsPictureColumn(int column) const
{
    return column >= 0 && column < Columns.size() && Columns.at(column).IsPicture();
}

void TReportList::SortByColumn(int column, bool ascending)
{
    std::stable_sort(Rows.begin(), Rows.end(), [column, ascending](const TReportRow& a, const TReportRow& b) {
        // Equal values give 0 and so false in both directions, which std::stable_sort needs. It
        // also means that a descending sort keeps ties in their present order instead of reversing
        // them.
        const int order = CompareListTexts(a.Value(column), b.Value(column), column);
        return ascending ? order < 0 : order > 0;
    });
}

// ---- Model ----

TReportListModel::TReportListModel(QObject* parent) : QAbstractTableModel(parent) { }

void TReportListModel::SetColumns(const QList<TReportColumn>& columns)
{
    // A full reset, as the number of columns may change; the rows stay in the list.
    beginResetModel();
    m_list.Columns = columns;
    endResetModel();
}

void TReportListModel::AddRow(const TReportRow& row)
{
    const int n = m_list.RowCount();
    // Must come before the append, since views still expect the old row count at this point.
    beginInsertRows({}, n, n);
    m_list.Rows.append(row);
    endInsertRows();
}

void TReportListModel::InsertRow(int at, const TReportRow& row)
{
    // With three rows, -5 inserts at 0 and 99 at 3, which appends.
    const int n = std::clamp(at, 0, m_list.RowCount());
    beginInsertRows({}, n, n);
    m_list.Rows.insert(n, row);
    endInsertRows();
}

void TReportListModel::Clear()
{
    // An empty list sends no reset, so views are not disturbed for nothing.
    if (m_list.Rows.isEmpty()) return;
    beginResetModel();
    m_list.Rows.clear();
    endResetModel();
}

void TReportListModel::RemoveRow(int row)
{
    // Checked before the begin call, because Qt must not be told of rows that do not exist.
    if (row < 0 || row >= m_list.Rows.size()) return;
    beginRemoveRows(QModelIndex(), row, row);
    m_list.Rows.removeAt(row);
    endRemoveRows();
}

void TReportListModel::SortByColumn(int column, bool ascending)
{
    emit layoutAboutToBeChanged();
    m_list.SortByColumn(column, ascending);
    emit layoutChanged();
}

// The pointer leads into the list itself; do not keep it past a change to the rows.
const TReportRow* TReportListModel::Row(int row) const
{
    return row >= 0 && row < m_list.RowCount() ? &m_list.Rows.at(row) : nullptr;
}

// Rows have no children, so any valid parent answers 0; a tree view would otherwise look for
// nested rows.
int TReportListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_list.RowCount(); }

int TReportListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_list.ColumnCount();
}

QVariant TReportListModel::data(const QModelIndex& index, int role) const
{
    const TReportRow* row = index.isValid() ? Row(index.row()) : nullptr;
    if (!row) return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_list.IsPictureColumn(index.column()) ? QVariant() : QVariant(row->Value(index.column()));
    case Qt::DecorationRole: {
        const int image = row->Image(index.column());
        // Without an ImageProvider the list shows no pictures.
        return image >= 0 && ImageProvider ? ImageProvider(image) : QVariant();
    }
    case Qt::UserRole:
        // QVariant carries the record as a plain void*, hence the cast; readers fetch it as void*
        // and should treat it as const.
        return QVariant::fromValue(const_cast<void*>(row->Data));
    default:
        return {};
    }
}

QVariant TReportListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_list.ColumnCount()) return {};
    if (role == Qt::DisplayRole) return m_list.Columns.at(section).Caption;
    return {};
}

// ---- View ----

TReportListView::TReportListView(QWidget* parent) : QTreeView(parent), m_model(new TReportListModel(this))
{
    // The model has this view as its parent and is deleted with it.
    setModel(m_model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Lets the tree view measure one row instead of each, which holds only while all rows are
    // equally high.
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(true);
}

void TReportListView::clear() { m_model->Clear(); }

void TReportListView::SetColumns(const QList<TReportColumn>& columns)
{
    m_model->SetColumns(columns);
    // Widths can be set only after the model has its columns, because the header has no sections
    // before that.
    for (int i = 0; i < columns.size(); ++i) setColumnWidth(i, columns.at(i).Width);
}

int TReportListView::CurrentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TReportListView::SetCurrentRow(int row)
{
    // A row outside the list leaves the current item unchanged.
    if (row < 0 || row >= m_model->rowCount()) return;
    setCurrentIndex(m_model->index(row, 0));
}
