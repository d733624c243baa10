#pragma once
// The study list: the studies of the study tagging files (modules 4 and 5) with type, ID and
// title, narrowed by type and by a search text; a click shows the study in the study tree; the
// list, or one row of it, is exported to HTML or a spreadsheet.

#include "foundation/ListRecords.h"
#include "reports/ReportCollect.h"
#include "reports/ReportWindow.h"

#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class TReportListView;
class TVirtualStringTree;
struct TVirtualNode;

using TStudyList = std::vector<std::unique_ptr<TStudyListItem>>;

// The studies of the study tree in tree order: every study composite, and, for the regions whose
// node extensions stand for studies ("eu", "za", "gc", "ca", "ch", "au", "th"), every
// node-extension section of module 4 or 5.
TStudyList CollectStudies(const TVirtualStringTree* StudyTree, const QString& Region,
                          const std::atomic<bool>* stop = nullptr, const TReportProgress& progress = {});

class TFrmStudyList : public TReportWindow {
    Q_OBJECT
public:
    explicit TFrmStudyList(QWidget* parent = nullptr);

    QString DisplayCaption;
    // The title of the exports of the whole list (the application's caption).
    QString ApplicationCaption;
    TStudyList StudyList;
    // The information box of a search without result.
    std::function<void(const QString& Text)> ShowInformation;

    QLabel* lbAppInfo = nullptr;
    QLineEdit* edtSearch = nullptr;
    QPushButton* btnSearch = nullptr;
    QCheckBox* cbNonC = nullptr;
    QCheckBox* cbClinical = nullptr;
    TReportListView* lvStudyList = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnExportStudy = nullptr;
    QMenu* pmStudyList = nullptr;
    QAction* ExportStudyList1 = nullptr;

    static QString PlaceholderText() { return QStringLiteral("Study ID, Study Title or Categories..."); }

    void FormShow();
    void ShowStudyRows();
    void cbNonCClick();
    void btnSearchClick();
    void lvStudyListClick(int Row);
    void lvStudyListColumnClick(int Column);
    void btnExportStudyClick();
    void ExportStudyList1Click();
    bool InvisibleStudyID() const { return m_invisibleStudyID; }
    // Writes all rows or only the selected one.
    bool ExportToHTML(const QString& FileName, bool SelectedOnly, const QString& Title, QString* error = nullptr) const;
    bool ExportToExcel(const QString& FileName, bool SelectedOnly, const QString& Title,
                       QString* error = nullptr) const;

signals:
    // A click on a row: show the study's node in the study tree.
    void studyLocateRequested(TStudyListItem* Item);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The direction of the list's next sort.
    bool m_sortAscending = true;
    void rebuildColumns();
    void addRow(const TStudyListItem& item);
    void showRowsWhere(const std::function<bool(const TStudyListItem&)>& keep);
    void updateExport();
    void exportTo(const QString& proposed, bool selectedOnly, const QString& title);
    bool m_invisibleStudyID = true;
    bool m_built = false;
    bool m_placeholder = true;
};
