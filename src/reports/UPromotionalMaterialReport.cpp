/*
 * Gathers the promotional-material sections of module 1 into flat records and shows them in a list
 * that can be exported. The collector goes down four levels, from module 1 through audience and
 * material group to the single material, and takes the children from the tree where a node is
 * filled and from the model where it is not. The records come out with a parent ahead of its
 * children, and their tag name later tells the window which columns to fill. The window expects
 * PMSectionList and ApplicationInfo to be set before it is first shown, since its rows are built
 * once.
 */
#include "reports/UPromotionalMaterialReport.h"

#include "foundation/ItemNodeInfo.h"
#include "foundation/ModelEnums.h"
#include "foundation/SectionInfo.h"
#include "foundation/SubmissionInfo.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/ParseModule.h"
#include "exports/ListExport.h"
#include "exports/ReportList.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A section met on the walk: its tree node when the tree holds one, and the section. A node the
// tree has not filled yet stands for the same sections of every sequence it will show: the walk
// below it reads them from the model, the sections of equal tag and attributes taken as one.
struct TWalkedSection {
    // Null for a section that came from the model. Everything below such a section is then read
    // from the model too.
    TVirtualNode* Node = nullptr;
    QList<TSectionInfo*> Sections;
    // The first section stands for the whole group when a title or attribute is read; null when
    // the group is empty.
    TSectionInfo* Section() const { return Sections.value(0); }
};

// A null node and a node without children also count as not filled, so the caller turns to the
// model for them.
bool isFilled(const TVirtualNode* node)
{
    const TVirtualNode* first = node ? node->FirstChild() : nullptr;
    return first && first->Data.NodeType != ntTempLoading;
}

// What makes two sequences' sections the same row of a merged view.
QString sameSectionKey(const TSectionInfo* s)
{
    // Tag name followed by the attributes in their stored order, with a control character ahead of
    // each pair so that neighbouring pairs do not run together. Two "m1-15-2-1-material" sections
    // whose material-id is A1 in one and A2 in the other get different keys and stay separate
    // rows.
    QString key = s->TagName;
    for (const TPropertyValueObject* p : s->PropertyValueObjectList)
        if (p) key += QChar(0x1f) + p->PropertyName + QLatin1Char('=') + p->Value;
    return key;
}

// The child sections of `sections` (one section per sequence), merged in the order first met.
QList<TWalkedSection> mergedChildren(const QList<TSectionInfo*>& sections)
{
    QList<TWalkedSection> out;
    // Maps a key to a position in `out`. A position stays good while the list grows, whereas a
    // pointer to an element might not.
    QHash<QString, qsizetype> index;
    for (const TSectionInfo* parent : sections) {
        if (!parent) continue;
        for (const TChildeCTDObj& child : parent->ChildECTDsList) {
            if (child.objType != ntSection) continue;
            TSectionInfo* s = child.As<TSectionInfo>();
            if (!s) continue;
            const QString key = sameSectionKey(s);
            const auto found = index.constFind(key);
            if (found != index.constEnd()) {
                // Same key met again: the section joins the existing entry, so its own children
                // are still visited when the next level is merged. For sections with keys X, Y and
                // X the result is two entries, X holding two sections and Y one.
                out[*found].Sections << s;
            } else {
                index.insert(key, out.size());
                out << TWalkedSection{nullptr, {s}};
            }
        }
    }
    return out;
}

// The child sections of a walked section: the tree's children once the node has been filled, else
// (a node not expanded yet holds only its placeholder) the model's.
QList<TWalkedSection> childSections(const TWalkedSection& parent)
{
    QList<TWalkedSection> out;
    if (isFilled(parent.Node)) {
        for (TVirtualNode* n = parent.Node->FirstChild(); n; n = n->NextSibling()) {
            const PItemNodeInfo r = TVirtualStringTree::GetNodeData(n);
            // Nodes that are not sections, or have no section record, are left out, so the entries
            // returned here have a section that can be read without a null test.
            if (r && r->NodeType == ntSection && r->SectionInfo) out << TWalkedSection{n, {r->SectionInfo}};
        }
        return out;
    }
    return mergedChildren(parent.Sections);
}

// The sequences a top node not filled yet will show, oldest first: every sequence of the
// application below the current view, the node's own below a sequence node.
QList<const TSubmissionInfo*> sequencesOf(TVirtualNode* top, const TOpenedApplication* Parse)
{
    QList<const TSubmissionInfo*> out;
    const PItemNodeInfo r = TVirtualStringTree::GetNodeData(top);
    if (!r) return out;
    if (r->NodeType == ntSubmission && r->SubmInfo) {
        out << r->SubmInfo;
    } else if (r->NodeType == ntCurrent && Parse && Parse->ApplicationInfo) {
        // Walked from the back of the submission list. This order decides which sequence's section
        // comes first in a merged entry and so supplies its title and attribute values.
        const auto& list = Parse->ApplicationInfo->GetSubmissionList();
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (*it) out << *it;
    }
    return out;
}

QString attributeValue(const TSectionInfo* s, const char* name)
{
    for (const TPropertyValueObject* p : s->PropertyValueObjectList)
        if (p && p->PropertyName == QLatin1String(name)) return p->Value;
    // A missing attribute gives the same empty text as one with an empty value, and the cell stays
    // blank.
    return QString();
}

} // namespace

// Returns an empty list when the tree is null or empty, when the first top node has no child, or
// when no module 1 is found. `Parse` is needed only where the node is the unfilled current view;
// without it that case yields nothing.
QList<TPromotionalMaterialRecord> CollectPromotionalMaterials(const TVirtualStringTree* Tree,
                                                              const std::atomic<bool>* stop,
                                                              const TOpenedApplication* Parse)
{
    QList<TPromotionalMaterialRecord> out;
    if (!Tree || !Tree->GetFirst()) return out;
    TVirtualNode* c = Tree->GetFirst()->FirstChild();
    if (!c) return out;
    TWalkedSection m;
    if (isFilled(c)) {
        // Stops at the first module-1 node, because setting m.Node ends the loop.
        for (TVirtualNode* n = c->FirstChild(); n && !m.Node; n = n->NextSibling())
            if (IsModule1Node(Tree, n)) {
                const PItemNodeInfo r = TVirtualStringTree::GetNodeData(n);
                m = TWalkedSection{n, {r ? r->SectionInfo : nullptr}};
            }
        if (!m.Node || !m.Section()) return out;
    } else {
        // Not expanded yet: the module-1 section of each sequence the node will show.
        for (const TSubmissionInfo* s : sequencesOf(c, Parse))
            for (const TChildeCTDObj& top : s->SectionsList) {
                TSectionInfo* section = top.objType == ntSection ? top.As<TSectionInfo>() : nullptr;
                if (section && section->TagName.startsWith(QLatin1String("m1"))) {
                    m.Sections << section;
                    // One module-1 section per sequence; the first whose tag begins with "m1" is
                    // taken.
                    break;
                }
            }
        if (m.Sections.isEmpty()) return out;
    }
    // Fills the tag and title common to the three kinds of record. It reads the section without a
    // test, which holds for entries from childSections.
    auto record = [](const TWalkedSection& w) {
        TPromotionalMaterialRecord r;
        r.PMSectionTagName = w.Section()->TagName;
        r.PMSectionTitle = w.Section()->CompositeName;
        return r;
    };
    for (const TWalkedSection& a : childSections(m)) {
        // Checked once per child section of module 1. A stopped run returns the records found up
        // to then.
        if (stop && stop->load()) break;
        // An audience section without attributes is passed over together with everything below it.
        if (a.Section()->TagName != QLatin1String("m1-15-promotional-material")
            || a.Section()->PropertyValueObjectList.empty())
            continue;
        TPromotionalMaterialRecord ra = record(a);
        // The first attribute is taken as the audience whatever its name, unlike the material
        // level below, where values are looked up by name.
        ra.PMAudienceType = a.Section()->PropertyValueObjectList.front()->Value;
        // Added before its children are visited, so the list reads as an outline: one audience
        // with one group of two materials gives four records, in the order audience, group,
        // material, material.
        out << ra;
        for (const TWalkedSection& b : childSections(a)) {
            if (b.Section()->TagName != QLatin1String("m1-15-2-materials")
                || b.Section()->PropertyValueObjectList.empty())
                continue;
            TPromotionalMaterialRecord rb = record(b);
            rb.PMDocType = b.Section()->PropertyValueObjectList.front()->Value;
            out << rb;
            for (const TWalkedSection& d : childSections(b)) {
                // Attributes are not required at this level: a material without them is still
                // listed, with blank cells.
                if (d.Section()->TagName != QLatin1String("m1-15-2-1-material")) continue;
                TPromotionalMaterialRecord rd = record(d);
                rd.PMType = attributeValue(d.Section(), "promotional-material-type");
                rd.MaterialID = attributeValue(d.Section(), "material-id");
                rd.IssueDate = attributeValue(d.Section(), "issue-date");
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
    // A row shows only its own level's values, so its place under its parent is what tells which
    // audience and group it belongs to; sorting would lose that.
    lvPromotionalMt->setSortingEnabled(false);
    layout->addWidget(lvPromotionalMt, 1);
    // Creates btnExport and btnOK, so the connections below must come after it.
    AddExportRow(layout, "btnExport", btnExport, btnOK);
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
    // Later shows keep the rows of the first one; a changed PMSectionList appears only if
    // ShowMaterialRows is called again.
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
        // One blank for each column after the section name, so that the indexes 0 to 4 below
        // exist. Index 0 is "PM Audience Type" and index 4 is "Issue Date".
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
    const QString fileName =
        ChooseExportTarget(ExportFileNameFromText(windowTitle() + QStringLiteral(" - ") + ApplicationInfo),
                           QStringLiteral("Export Promotional Material List"),
                           QStringLiteral("Html Files (*.html);;Excel File (*.xlsx)"), QStringLiteral("html"));
    // An empty name ends the export with nothing written.
    if (fileName.isEmpty()) return;
    WriteListExport(fileName, lvPromotionalMt->List(), ApplicationInfo);
}
