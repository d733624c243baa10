/*
 * Finds the sections that carry property values and shows them in a two-level tree, sequences on
 * top and their sections below. The collector is a free function that hands back plain section
 * pointers; the window reads them, its caption and the region from public fields. Those fields
 * must be filled before the window is first shown, because the tree is built once, on that show.
 * Each tree item stores the address of a node record owned by the window, and clicks, captions and
 * both exports read that record back. The exports walk the tree items, so they follow the tree's
 * order.
 */
#include "reports/USectionAttrList.h"

#include "foundation/LangModule.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/ParseModule.h"
#include "exports/ListExport.h"
#include "trees/TreeImages.h"
#include "trees/TreeOperations.h"

#include <QHBoxLayout>
#include <QSet>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The section and every section below it, parents first, each once.
void addAttributed(TSectionInfo* section, std::vector<TSectionInfo*>& out, QSet<const TSectionInfo*>& seen)
{
    // One set serves the whole run, so a section reached both from a sequence's node list and as a
    // child of another section is added only at its first place. It also ends the recursion if a
    // section can be reached from itself.
    if (!section || seen.contains(section)) return;
    seen.insert(section);
    // A section without values is left out of the result, but the walk still goes on to its
    // children.
    if (!section->PropertyValueObjectList.empty()) out.push_back(section);
    for (const TChildeCTDObj& child : section->ChildECTDsList)
        if (child.objType == ntSection) addAttributed(child.As<TSectionInfo>(), out, seen);
}

} // namespace

std::vector<TSectionInfo*> CollectAttributedSections(const TOpenedApplication& Parse, const std::atomic<bool>* stop,
                                                     const TReportProgress& progress)
{
    std::vector<TSectionInfo*> out;
    // Without a manager the type is btNone, which matches neither branch below, so the result is
    // empty.
    const TBackboneType type = Parse.BackboneInfoManager ? Parse.BackboneInfoManager->BackboneType : btNone;
    // The sequences are gathered first so that their number is known for the progress calls.
    std::vector<const TSubmissionInfo*> sequences;
    if (type == btApplication && Parse.ApplicationInfo) {
        for (const TSubmissionInfo* s : Parse.ApplicationInfo->GetSubmissionList()) sequences.push_back(s);
    } else if (type == btSubmission && Parse.SubmissionInfo) {
        sequences.push_back(Parse.SubmissionInfo);
    }
    QSet<const TSectionInfo*> seen;
    const int total = int(sequences.size());
    for (int i = 0; i < total; ++i) {
        // The flag is tested between sequences: one already begun is finished, and the sections
        // found so far are returned.
        if (stop && stop->load()) break;
        if (const TSubmissionInfo* s = sequences[size_t(i)])
            for (PItemNodeInfo r : s->ItemNodeInfoList)
                if (r && r->NodeType == ntSection) addAttributed(r->SectionInfo, out, seen);
        // A null sequence still counts as a step, so a full run over three sequences reports 1, 2
        // and 3 of 3.
        if (progress) progress(i + 1, total);
    }
    return out;
}

// Only builds and connects the widgets. The caption and the tree wait for FormShow, since the
// public fields are still empty here.
TFrmSectionAttr::TFrmSectionAttr(QWidget* parent)
    : TReportWindow(parent, "FrmSectionAttr", QStringLiteral("List of Section Attributes"))
{
    resize(640, 560);
    auto* layout = new QVBoxLayout(this);
    lbAppInfo = NewLabel("lbAppInfo", QString());
    layout->addWidget(lbAppInfo);
    vstSectionAttr = new QTreeWidget(this);
    vstSectionAttr->setObjectName(QStringLiteral("vstSectionAttr"));
    vstSectionAttr->setHeaderHidden(true);
    vstSectionAttr->setColumnCount(1);
    vstSectionAttr->setRootIsDecorated(true);
    vstSectionAttr->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(vstSectionAttr, 1);
    AddExportRow(layout, "btnExport", btnExport, btnOK);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
    connect(vstSectionAttr, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { vstSectionAttrClick(item); });
    // Copied into both connections below, so it outlives the constructor; it swaps the open and
    // closed picture as a node is expanded or collapsed.
    auto setImage = [this](QTreeWidgetItem* item, bool expanded) {
        const TItemNodeInfo* r = RecordOf(item);
        if (!r) return;
        // Sequence nodes show a sequence picture, section nodes a section picture.
        item->setIcon(0, TreeImage(r->NodeType == ntSubmission ? (expanded ? 3 : 2) : (expanded ? 1 : 0)));
    };
    connect(vstSectionAttr, &QTreeWidget::itemExpanded, this, [setImage](QTreeWidgetItem* i) { setImage(i, true); });
    connect(vstSectionAttr, &QTreeWidget::itemCollapsed, this, [setImage](QTreeWidgetItem* i) { setImage(i, false); });
}

void TFrmSectionAttr::showEvent(QShowEvent* event)
{
    FormShow();
    TReportWindow::showEvent(event);
}

void TFrmSectionAttr::FormShow()
{
    // A window can be shown many times. Fields changed after the first show reach the tree only
    // through a direct call of BuildSectionTree.
    if (m_built) return;
    m_built = true;
    // The language pass runs before the caption is set, so DisplayInfo is the last text put into
    // the label.
    if (DmLang) DmLang->ChangeFormDisplayStrings(this);
    lbAppInfo->setText(DisplayInfo);
    BuildSectionTree();
}

// Turns the number stored under Qt::UserRole back into a pointer. An item without that data yields
// 0 and so null. The pointer is good only while m_records holds the record.
const TItemNodeInfo* TFrmSectionAttr::RecordOf(const QTreeWidgetItem* Item) const
{
    return Item ? reinterpret_cast<const TItemNodeInfo*>(Item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

QString TFrmSectionAttr::NodeText(const TItemNodeInfo* Record) const
{
    if (!Record) return QString();
    if (Record->NodeType == ntSubmission) return Record->Texts().displayText;
    if (!Record->SectionInfo) return QString();
    // For region "jp" the m1 section gets a number in front: a composite name "X" is shown as "1.
    // X". ExportToExcel applies the same test by itself, so change both together.
    if (Region == QLatin1String("jp") && Record->SectionInfo->TagName == QLatin1String("m1"))
        return QStringLiteral("1. ") + Record->SectionInfo->CompositeName;
    return Record->SectionInfo->CompositeName;
}

void TFrmSectionAttr::BuildSectionTree()
{
    // The items go before the records, because they hold plain addresses into them.
    vstSectionAttr->clear();
    m_records.clear();
    // Sequence nodes are found by number, so sections of one sequence share a node even when they
    // do not follow one another in the list.
    QHash<QString, QTreeWidgetItem*> sequenceNodes;
    auto newItem = [this](std::unique_ptr<TItemNodeInfo> record, QTreeWidgetItem* parent) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(vstSectionAttr);
        // The address stays valid after the move below and as the vector grows, since only the
        // owning pointer moves, not the record. The record must be filled in before this call,
        // because NodeText reads it at once.
        item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(record.get())));
        item->setText(0, NodeText(record.get()));
        m_records.push_back(std::move(record));
        return item;
    };
    for (TSectionInfo* section : ASectionList) {
        // A section without a sequence has no node to stand under, so it appears neither in the
        // tree nor in the exports.
        if (!section || !section->SubmInfo) continue;
        const QString number = section->SubmInfo->SequenceNumber;
        QTreeWidgetItem* seq = sequenceNodes.value(number);
        if (!seq) {
            auto record = std::make_unique<TItemNodeInfo>();
            record->NodeType = ntSubmission;
            record->EditTexts().displayText = number;
            seq = newItem(std::move(record), nullptr);
            sequenceNodes.insert(number, seq);
        }
        auto record = std::make_unique<TItemNodeInfo>();
        record->NodeType = ntSection;
        record->SectionInfo = section;
        record->SubmInfo = section->SubmInfo;
        newItem(std::move(record), seq);
    }
    vstSectionAttr->expandAll();
    // Sets the first pictures directly: 3 for the expanded sequences and 0 for the sections, which
    // have no children here.
    for (QTreeWidgetItem* item : allItems()) {
        const TItemNodeInfo* r = RecordOf(item);
        item->setIcon(0, TreeImage(r && r->NodeType == ntSubmission ? 3 : (item->childCount() ? 1 : 0)));
    }
    btnExport->setEnabled(vstSectionAttr->topLevelItemCount() > 0);
}

// Goes two levels deep, which is as deep as BuildSectionTree goes. Each sequence comes just before
// its own sections, and the exports rely on that order to group them.
QList<QTreeWidgetItem*> TFrmSectionAttr::allItems() const
{
    QList<QTreeWidgetItem*> out;
    for (int i = 0; i < vstSectionAttr->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = vstSectionAttr->topLevelItem(i);
        out << top;
        for (int c = 0; c < top->childCount(); ++c) out << top->child(c);
    }
    return out;
}

void TFrmSectionAttr::vstSectionAttrClick(QTreeWidgetItem* Item)
{
    const TItemNodeInfo* r = RecordOf(Item);
    if (!r || r->NodeType != ntSection || !r->SectionInfo) return;
    // The record still belongs to this window; a receiver must not keep it past the next
    // BuildSectionTree or the window's end.
    emit sectionLocateRequested(r);
}

QString TFrmSectionAttr::ProposedFileName() const
{
    QString out;
    // The first section stands for the whole list. Type "nda", number "123456" and title "List of
    // Section Attributes" give "NDA 123456 List of Section Attributes"; without a first section
    // the title alone is used.
    if (!ASectionList.empty() && ASectionList.front() && ASectionList.front()->SubmInfo) {
        const TSubmissionInfo* s = ASectionList.front()->SubmInfo;
        out = s->ApplicationType.toUpper() + QLatin1Char(' ') + s->ApplicationNumber + QLatin1Char(' ');
    }
    return ExportFileNameFromText((out + windowTitle()).trimmed());
}

void TFrmSectionAttr::btnExportClick()
{
    const QString fileName =
        ChooseExportTarget(ProposedFileName(), QStringLiteral("Export"),
                           QStringLiteral("Html Files (*.html);;Excel File (*.xlsx)"), QStringLiteral("html"));
    if (fileName.isEmpty()) return;
    const QString kind = ReportExportKind(fileName);
    QString error;
    bool written = false;
    if (kind == QLatin1String("html")) {
        if (vstSectionAttr->topLevelItemCount() == 0) return;
        written = ExportToHTML(fileName, &error);
        if (!written) TalveraMessageDlg(error, TalveraCaption(), mtError, {mbOK});
    } else if (kind == QLatin1String("xls")) {
        written = ExportToExcel(fileName, &error);
        if (!written)
            TalveraMessageDlg(ReportText("msg.chronology.report.export.excel.error",
                                         QStringLiteral("An error occurred while the spreadsheet was written.")),
                              TalveraCaption(), mtWarning, {mbOK});
    } else {
        return;
    }
    if (written && OfferExportedFile)
        OfferExportedFile(kind == QLatin1String("xls") ? SpreadsheetFileName(fileName) : fileName);
}

bool TFrmSectionAttr::ExportToHTML(const QString& FileName, QString* error) const
{
    QStringList lines{QStringLiteral("<html>"),
                      QStringLiteral("<head>"),
                      QStringLiteral("<title>"),
                      HtmlEscape(DisplayInfo),
                      QStringLiteral("</title>"),
                      QStringLiteral("<style type=\"text/css\">"),
                      QStringLiteral("h1 {font-size: 100%;font-style:normal;}")};
    // The indent grows by 5 mm a level, from 5 mm for h2 to 25 mm for h6.
    for (int i = 2; i <= 6; ++i)
        lines << QStringLiteral("h%1 {text-indent: %2mm;font-size: 100%;font-style:normal;}").arg(i).arg((i - 1) * 5);
    lines << QStringLiteral("h7 {text-indent: 35mm;font-size: 100%;font-style:normal;}")
          << QStringLiteral("h8 {text-indent: 40mm;font-size: 100%;font-style:normal;}")
          << QStringLiteral("body {font-family: sans-serif;font-size: 100%;font-style:normal;}")
          << QStringLiteral("</style>") << QStringLiteral("</head>") << QStringLiteral("<body>")
          << QStringLiteral("<h1>") + HtmlEscape(DisplayInfo) + QStringLiteral("</h1>");
    for (const QTreeWidgetItem* item : allItems()) {
        const TItemNodeInfo* r = RecordOf(item);
        // Sequences become h2 and sections h3, so sections stand 5 mm further in.
        const QString h = r && r->NodeType == ntSubmission ? QStringLiteral("h2") : QStringLiteral("h3");
        lines << QStringLiteral("<div><") + h + QLatin1Char('>') << HtmlEscape(NodeText(r))
              << QStringLiteral("</") + h + QStringLiteral("></div>");
    }
    lines << QStringLiteral("</body>") << QStringLiteral("</html>");
    return WriteUtf16Lines(FileName, lines, error);
}

bool TFrmSectionAttr::ExportToExcel(const QString& FileName, QString* error) const
{
    // Everything goes into column 0, with the caption in row 0. A sequence with one section
    // holding two values then fills rows 1, 2, 3 and 4.
    QList<TSheetCell> cells{{0, 0, DisplayInfo}};
    int row = 0;
    for (const QTreeWidgetItem* item : allItems()) {
        const TItemNodeInfo* r = RecordOf(item);
        if (!r) continue;
        ++row;
        if (r->NodeType == ntSubmission) {
            cells.append({row, 0, r->Texts().displayText});
            continue;
        }
        const TSectionInfo* s = r->SectionInfo;
        if (!s) continue;
        const bool jpM1 = Region == QLatin1String("jp") && s->TagName == QLatin1String("m1");
        cells.append({row, 0, (jpM1 ? QStringLiteral("1. ") : QString()) + s->FriendlyName});
        for (const TPropertyValueObject* p : s->PropertyValueObjectList) {
            // Skipped before the row is advanced, so an empty value leaves no gap in the sheet.
            if (!p || p->Value.isEmpty()) continue;
            ++row;
            cells.append({row, 0, p->Value});
        }
    }
    return ExportCellsToExcel(FileName, cells, error) == 1;
}
