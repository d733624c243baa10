#include "search/UPromotionalMaterialReport.h"

#include "foundation/DefineUnit.h"
#include "foundation/widgets/UTalveraMessageBox.h"
#include "search/ListExport.h"
#include "search/ReportList.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const TSectionInfo* sectionOf(TVirtualNode* node, const char* tagName)
{
    const PItemNodeInfo r = TVirtualStringTree::GetNodeData(node);
    if (!r || r->NodeType != ntSection || !r->SectionInfo) return nullptr;
    return r->SectionInfo->TagName == QLatin1String(tagName) ? r->SectionInfo : nullptr;
}

QString attributeValue(const TSectionInfo* s, const char* name)
{
    for (const TPropertyValueObject* p : s->PropertyValueObjectList)
        if (p && p->PropertyName == QLatin1String(name)) return p->Value;
    return QString();
}

} // namespace

QList<TPromotionalMaterialRecord> CollectPromotionalMaterials(const TVirtualStringTree* Tree,
                                                              const std::atomic<bool>* stop)
{
    QList<TPromotionalMaterialRecord> out;
    if (!Tree || !Tree->GetFirst()) return out;
    TVirtualNode* c = Tree->GetFirst()->FirstChild();
    if (!c) return out;
    TVirtualNode* m = nullptr;
    for (TVirtualNode* n = c->FirstChild(); n && !m; n = n->NextSibling())
        if (IsModule1Node(Tree, n)) m = n;
    if (!m) return out;
    auto record = [Tree](TVirtualNode* node, const TSectionInfo* s) {
        TPromotionalMaterialRecord r;
        r.PMSectionTagName = s->TagName;
        r.PMSectionTitle = s->CompositeName;
        r.PMSectionNode = node;
        r.PMSectionTree = const_cast<TVirtualStringTree*>(Tree);
        return r;
    };
    for (TVirtualNode* a = m->FirstChild(); a; a = a->NextSibling()) {
        if (stop && stop->load()) break;
        const TSectionInfo* audience = sectionOf(a, "m1-15-promotional-material");
        if (!audience || audience->PropertyValueObjectList.empty()) continue;
        TPromotionalMaterialRecord ra = record(a, audience);
        ra.PMAudienceType = audience->PropertyValueObjectList.front()->Value;
        out << ra;
        for (TVirtualNode* b = a->FirstChild(); b; b = b->NextSibling()) {
            const TSectionInfo* group = sectionOf(b, "m1-15-2-materials");
            if (!group || group->PropertyValueObjectList.empty()) continue;
            TPromotionalMaterialRecord rb = record(b, group);
            rb.PMDocType = group->PropertyValueObjectList.front()->Value;
            out << rb;
            for (TVirtualNode* d = b->FirstChild(); d; d = d->NextSibling()) {
                const TSectionInfo* material = sectionOf(d, "m1-15-2-1-material");
                if (!material) continue;
                TPromotionalMaterialRecord rd = record(d, material);
                rd.PMType = attributeValue(material, "promotional-material-type");
                rd.MaterialID = attributeValue(material, "material-id");
                rd.IssueDate = attributeValue(material, "issue-date");
                out << rd;
            }
        }
    }
    return out;
}

TFrmPromotionalMaterailRpt::TFrmPromotionalMaterailRpt(QWidget* parent)
    : TReportWindow(parent, "FrmPromotionalMaterailRpt", QStringLiteral("Promotional Materials"))
{
    resize(980, 480);
    auto* layout = new QVBoxLayout(this);
    lbAppInfo = NewLabel("lbAppInfo", QString());
    layout->addWidget(lbAppInfo);
    lvPromotionalMt = new TReportListView(this);
    lvPromotionalMt->setObjectName(QStringLiteral("lvPromotionalMt"));
    lvPromotionalMt->SetColumns({{QStringLiteral("Section Name"), 260},
                                 {QStringLiteral("PM Audience Type"), 160},
                                 {QStringLiteral("PM Doc Type"), 160},
                                 {QStringLiteral("PM Type"), 160},
                                 {QStringLiteral("Material ID"), 100},
                                 {QStringLiteral("Issue Date"), 100}});
    lvPromotionalMt->setSortingEnabled(false);
    layout->addWidget(lvPromotionalMt, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnExport = NewButton("btnExport", QStringLiteral("Export"));
    btnOK = NewButton("btnOK", QStringLiteral("OK"));
    buttons->addWidget(btnExport);
    buttons->addWidget(btnOK);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
}

void TFrmPromotionalMaterailRpt::showEvent(QShowEvent* event)
{
    FormShow();
    TReportWindow::showEvent(event);
}

void TFrmPromotionalMaterailRpt::FormShow()
{
    if (m_built) return;
    m_built = true;
    lbAppInfo->setText(ApplicationInfo);
    ShowMaterialRows();
}

void TFrmPromotionalMaterailRpt::ShowMaterialRows()
{
    lvPromotionalMt->clear();
    for (const TPromotionalMaterialRecord& r : PMSectionList) {
        TReportRow row;
        row.Caption = r.PMSectionTitle;
        row.SubItems = {QString(), QString(), QString(), QString(), QString()};
        if (r.PMSectionTagName == QLatin1String("m1-15-promotional-material")) {
            row.SubItems[0] = r.PMAudienceType;
        } else if (r.PMSectionTagName == QLatin1String("m1-15-2-materials")) {
            row.SubItems[1] = r.PMDocType;
        } else if (r.PMSectionTagName == QLatin1String("m1-15-2-1-material")) {
            row.SubItems[2] = r.PMType;
            row.SubItems[3] = r.MaterialID;
            row.SubItems[4] = r.IssueDate;
        }
        lvPromotionalMt->ReportModel()->AddRow(row);
    }
}

void TFrmPromotionalMaterailRpt::btnExportClick()
{
    const QString fileName = ChooseExportFile(ExportFileNameFromText(windowTitle() + QStringLiteral(" - ") + ApplicationInfo),
                                              QStringLiteral("Export Promotional Material List"),
                                              QStringLiteral("Html Files (*.html);;Excel File (*.xlsx)"),
                                              QStringLiteral("html"));
    if (fileName.isEmpty()) return;
    const QString kind = ReportExportKind(fileName);
    QString error;
    int written = 0;
    if (kind == QLatin1String("html"))
        written = ExportListViewToHtml(fileName, lvPromotionalMt->List(), ApplicationInfo, &error);
    else if (kind == QLatin1String("xls"))
        written = ExportListViewToExcel(fileName, lvPromotionalMt->List(), ApplicationInfo, &error);
    else return;
    if (!written) {
        TalveraMessageDlg(error, TalveraCaption(), mtWarning, {mbOK});
        return;
    }
    if (OfferExportedFile) OfferExportedFile(kind == QLatin1String("xls") ? SpreadsheetFileName(fileName) : fileName);
}
