#pragma once
// The list behind every report-style list window (search results, checksum report, the lists and
// the review reports): columns with caption and width, rows with a caption, sub-items, pictures
// and the record they stand for. Windows show it through TReportListModel; the exporters read it
// and never touch a widget.
//
// Column 0 of a row is its caption, column i (i >= 1) its sub-item i - 1. A column whose caption
// is blank after trimming is a picture column.

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTreeView>

#include <functional>

struct TReportColumn {
    QString Caption;
    int Width = 80; // pixels in a window
    bool IsPicture() const { return Caption.trimmed().isEmpty(); }
};

struct TReportRow {
    QString Caption;
    QStringList SubItems;
    int ImageIndex = -1; // the picture of column 0; -1: none
    QList<int> SubItemImages; // the picture of column i (i >= 1) at i - 1; -1 or missing: none
    const void* Data = nullptr; // the record the row stands for (not owned)

    // Caption for column 0, sub-item column - 1 otherwise; "" past the end.
    QString Value(int column) const;
    int Image(int column) const;
};

class TReportList {
public:
    QList<TReportColumn> Columns;
    QList<TReportRow> Rows;

    int ColumnCount() const { return static_cast<int>(Columns.size()); }
    int RowCount() const { return static_cast<int>(Rows.size()); }
    bool IsPictureColumn(int column) const;

    // Sorts the rows by one column with the shared list comparison (CompareListTexts), turned
    // round when not `ascending`; stable, so rows of equal value keep their order.
    void SortByColumn(int column, bool ascending = true);
};

// The list as a Qt model: column captions as headers, values as display texts, pictures through
// `ImageProvider` (which turns a picture number into an icon), the row's record as Qt::UserRole.
class TReportListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TReportListModel(QObject* parent = nullptr);

    const TReportList& List() const { return m_list; }
    void SetColumns(const QList<TReportColumn>& columns);
    void AddRow(const TReportRow& row);
    void InsertRow(int at, const TReportRow& row); // `at` is clamped to the list
    void Clear(); // the rows; the columns stay
    void RemoveRow(int row); // nothing for a row outside the list
    void SortByColumn(int column, bool ascending = true); // CompareListTexts order
    const TReportRow* Row(int row) const;

    std::function<QVariant(int image)> ImageProvider;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TReportList m_list;
};

// A read-only, whole-row, report-style view over a TReportListModel that it owns.
class TReportListView : public QTreeView {
    Q_OBJECT
public:
    explicit TReportListView(QWidget* parent = nullptr);
    TReportListModel* ReportModel() const { return m_model; }
    const TReportList& List() const { return m_model->List(); }
    // Removes every row.
    void clear();
    void SetColumns(const QList<TReportColumn>& columns);
    // The row of the current item; -1 without one.
    int CurrentRow() const;
    void SetCurrentRow(int row);

private:
    TReportListModel* m_model = nullptr;
};
