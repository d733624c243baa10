#pragma once
// The promotional material report: the promotional-material sections of the US module 1 (1.15)
// in the table-of-contents tree, one row per audience, material group and material, exported to
// HTML or a spreadsheet.

#include "foundation/ListRecords.h"
#include "reports/ReportCollect.h"
#include "reports/ReportWindow.h"

#include <QList>

class QLabel;
class TReportListView;
class TOpenedApplication;
class TVirtualStringTree;
struct TVirtualNode;

// Walks the tree by its child links (expanding nothing): the module-1 section under the first
// child of the first top-level node, its audience sections, their material groups and materials.
// Below a node the tree has not filled yet, the sections come from `Parse`'s model: those of every
// sequence the node will show, equal ones once; the tree is left as it is.
QList<TPromotionalMaterialRecord> CollectPromotionalMaterials(const TVirtualStringTree* Tree,
                                                              const std::atomic<bool>* stop = nullptr,
                                                              const TOpenedApplication* Parse = nullptr);

class TFrmPromotionalMaterailRpt : public TReportWindow {
    Q_OBJECT
public:
    explicit TFrmPromotionalMaterailRpt(QWidget* parent = nullptr);

    QString ApplicationInfo;
    QList<TPromotionalMaterialRecord> PMSectionList;

    QLabel* lbAppInfo = nullptr;
    TReportListView* lvPromotionalMt = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnExport = nullptr;

    void FormShow();
    void ShowMaterialRows();
    void btnExportClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_built = false;
};
