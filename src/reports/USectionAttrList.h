#pragma once
// The list of section attributes: sequence by sequence, the sections that carry attributes. A
// click on a section shows it in the sequence view; the list is exported to HTML or a
// spreadsheet.

#include "foundation/ItemNodeInfo.h"
#include "foundation/SectionInfo.h"
#include "reports/ReportCollect.h"
#include "reports/ReportWindow.h"

#include <QStringList>

#include <memory>
#include <vector>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class TOpenedApplication;

// The attributed sections: for an application every sequence in the application's order, for a
// single sequence that one, each through the sections of its ItemNodeInfoList and the sections
// below them, parents first; nothing for other backbone kinds. Stops early when `stop` is set.
std::vector<TSectionInfo*> CollectAttributedSections(const TOpenedApplication& Parse,
                                                     const std::atomic<bool>* stop = nullptr,
                                                     const TReportProgress& progress = {});

class TFrmSectionAttr : public TReportWindow {
    Q_OBJECT
public:
    explicit TFrmSectionAttr(QWidget* parent = nullptr);

    QString DisplayInfo;
    QString Region; // the application's region
    std::vector<TSectionInfo*> ASectionList;

    QLabel* lbAppInfo = nullptr;
    QTreeWidget* vstSectionAttr = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnExport = nullptr;

    void FormShow();
    void BuildSectionTree();
    void vstSectionAttrClick(QTreeWidgetItem* Item);
    void btnExportClick();
    // The node record of a tree item (a sequence node or a copy of the section's record).
    const TItemNodeInfo* RecordOf(const QTreeWidgetItem* Item) const;
    QString NodeText(const TItemNodeInfo* Record) const;
    // The proposed export name.
    QString ProposedFileName() const;
    bool ExportToHTML(const QString& FileName, QString* error = nullptr) const;
    bool ExportToExcel(const QString& FileName, QString* error = nullptr) const;

signals:
    // A click on a section node: show the section in the sequence view.
    void sectionLocateRequested(const TItemNodeInfo* Record);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Every node in tree order.
    QList<QTreeWidgetItem*> allItems() const;
    std::vector<std::unique_ptr<TItemNodeInfo>> m_records;
    bool m_built = false;
};
