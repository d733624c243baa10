/*
 * Builds the page for a study and fills it in separate steps. The constructor makes the widgets
 * with no study data, FillStudyInfo adds the number, title and categories, and FillStudySTFList
 * adds the rows for the study's files. Each row carries the address of its matching tree item as
 * an integer; the menu and a double click read it back through SelectedItem and emit a signal,
 * leaving the opening to whoever is connected. The tree items are not owned here, so they must
 * live as long as the rows that point to them. Both fill functions append without clearing, so
 * each expects a fresh page.
 */
#include "documents/UFrameStudyInfo.h"

#include "foundation/OpenedApplication.h"

#include "foundation/LangModule.h"
#include "foundation/widgets/ControlPositions.h"
#include "parsing/DocumentLocation.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "trees/TreeImages.h"

#include <QAction>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTreeWidget>

namespace {

constexpr int kStudyFileImage = 38;
constexpr int kDeleteImage = 18;

// The height is fixed once from the font in use at creation: with a line spacing of 16 pixels,
// three lines give 16 * 3 + 12 = 60. A larger font set later does not enlarge the box.
QPlainTextEdit* Memo(QWidget* parent, const char* name, int lines)
{
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setReadOnly(true);
    m->setFixedHeight(m->fontMetrics().lineSpacing() * lines + 12);
    return m;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Spaces alone count as blank, so FindTreeItem does not treat such an ID as set.
bool Blank(const QString& s) { return s.trimmed().isEmpty(); }

// The tree item of a study file: the first study-file leaf item over the sequences with the same
// ID (both IDs set) or, otherwise, the same location.
PItemNodeInfo FindTreeItem(const TLeafInfo* leaf, const std::vector<TSubmissionInfo*>& sequences)
{
    for (const TSubmissionInfo* s : sequences) {
        if (!s) continue;
        for (TItemNodeInfo* item : s->ItemNodeInfoList) {
            if (!item || item->NodeType != ntLeaf || !item->LeafInfo || !IsSTFLeaf(item->LeafInfo)) continue;
            const TLeafInfo* other = item->LeafInfo;
            // Two set IDs decide alone: "a1" and "a2" do not match even at the same location. The
            // location is compared only when at least one ID is blank.
            const bool match = !Blank(leaf->ID) && !Blank(other->ID) ? leaf->ID == other->ID : leaf->url == other->url;
            if (match) return item;
        }
    }
    return nullptr;
}

} // namespace

TFrameStudy::TFrameStudy(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrameStudy"));
    // Its saved control positions are applied as it is filled.
    MarkAsFrame(this);
    auto* grid = new QGridLayout(this);
    lbStudyID = Label(this, "lbStudyID", QStringLiteral("Study ID: "));
    lbStudyTitle = Label(this, "lbStudyTitle", QStringLiteral("Study Title: "));
    lbCategory = Label(this, "lbCategory", QStringLiteral("Categories:"));
    lbSTFList = Label(this, "lbSTFList", QStringLiteral("STF List:"));
    LblStudyNumber = Memo(this, "LblStudyNumber", 1);
    lblTitle1 = Memo(this, "lblTitle1", 3);
    lblTitle1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    vleDetail = new QTableWidget(0, 2, this);
    vleDetail->setObjectName(QStringLiteral("vleDetail"));
    vleDetail->setHorizontalHeaderLabels({QStringLiteral("Attribute"), QStringLiteral("Value")});
    vleDetail->setColumnWidth(0, 156);
    vleDetail->setColumnWidth(1, 551);
    vleDetail->setSelectionBehavior(QAbstractItemView::SelectRows);
    vleDetail->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vleDetail->verticalHeader()->hide();
    lvHistory = new QTreeWidget(this);
    lvHistory->setObjectName(QStringLiteral("lvHistory"));
    lvHistory->setHeaderLabels({QString(), QString(), QStringLiteral("Sequence/ID"), QStringLiteral("Title"),
                                QStringLiteral("Operation"), QStringLiteral("Path"), QStringLiteral("Status")});
    // One width for each header label above. A change of columns must also change the labels, the
    // loop's bound and the column numbers used in FillStudySTFList.
    const int widths[] = {20, 20, 110, 280, 65, 130, 80};
    for (int c = 0; c < 7; ++c) lvHistory->setColumnWidth(c, widths[c]);
    lvHistory->setRootIsDecorated(false);
    lvHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without this policy the view never emits customContextMenuRequested, and the menu below
    // would not appear.
    lvHistory->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->addWidget(lbStudyID, 0, 0);
    grid->addWidget(LblStudyNumber, 0, 1);
    grid->addWidget(lbStudyTitle, 1, 0, Qt::AlignTop);
    grid->addWidget(lblTitle1, 1, 1);
    grid->addWidget(lbCategory, 2, 0, Qt::AlignTop);
    grid->addWidget(vleDetail, 2, 1);
    grid->addWidget(lbSTFList, 3, 0, 1, 2);
    grid->addWidget(lvHistory, 4, 0, 1, 2);
    grid->setRowStretch(4, 1);

    pmSTF = new QMenu(this);
    pmSTF->setObjectName(QStringLiteral("pmSTF"));
    STFOpen1 = pmSTF->addAction(TreeImage(3), QStringLiteral("Open"));
    STFOpen1->setObjectName(QStringLiteral("STFOpen1"));
    STFProperties1 = pmSTF->addAction(TreeImage(23), QStringLiteral("Properties..."));
    STFProperties1->setObjectName(QStringLiteral("STFProperties1"));
    STFOpen1->setVisible(false);
    STFProperties1->setVisible(false);
    connect(pmSTF, &QMenu::aboutToShow, this, [this] {
        // An item can stay current after it has been deselected, so both conditions are checked,
        // as in SelectedItem. A selected row without a tree item still shows the commands, but
        // they emit nothing.
        const bool selected = lvHistory->currentItem() && lvHistory->currentItem()->isSelected();
        STFOpen1->setVisible(selected);
        STFProperties1->setVisible(selected);
    });
    // The position arrives in coordinates of the scrolled viewport, not of the whole widget, hence
    // the mapping through viewport().
    connect(lvHistory, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmSTF->popup(lvHistory->viewport()->mapToGlobal(at)); });
    connect(STFOpen1, &QAction::triggered, this, [this] { STFOpen1Click(); });
    connect(STFProperties1, &QAction::triggered, this, [this] { STFProperties1Click(); });
    connect(lvHistory, &QTreeWidget::itemDoubleClicked, this, [this] { STFOpen1Click(); });
}

// A null list, a row out of range (such as -1 for an item that is not top-level) and a row with no
// stored address all give null. The type read here must stay the quintptr that FillStudySTFList
// stores.
PItemNodeInfo TFrameStudy::ItemOfRow(const QTreeWidget* list, int row)
{
    const QTreeWidgetItem* item =
        list && row >= 0 && row < list->topLevelItemCount() ? list->topLevelItem(row) : nullptr;
    return item ? reinterpret_cast<PItemNodeInfo>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

PItemNodeInfo TFrameStudy::SelectedItem() const
{
    QTreeWidgetItem* current = lvHistory->currentItem();
    if (!current || !current->isSelected()) return nullptr;
    return ItemOfRow(lvHistory, lvHistory->indexOfTopLevelItem(current));
}

void TFrameStudy::STFOpen1Click()
{
    if (PItemNodeInfo item = SelectedItem()) emit openRequested(item);
}

void TFrameStudy::STFProperties1Click()
{
    if (PItemNodeInfo item = SelectedItem()) emit propertiesRequested(item);
}

void FillStudyInfo(TFrameStudy* Frame, const TSTFLeafInfo* Study)
{
    if (!Frame || !Study) return;
    if (DmLang) DmLang->ChangeFormDisplayStrings(Frame);
    RestoreControlPositions(Frame);
    Frame->LblStudyNumber->setPlainText(Study->STFStudyID);
    Frame->lblTitle1->setPlainText(Study->STFTitle);
    for (const TSTFCategory* c : Study->STFCategoryList) {
        if (!c) continue;
        // The count before the insertion is the index of the new last row.
        const int row = Frame->vleDetail->rowCount();
        Frame->vleDetail->insertRow(row);
        Frame->vleDetail->setItem(row, 0, new QTableWidgetItem(c->Name));
        // An information type "abc" with the value "xyz" is shown as "[abc] xyz".
        Frame->vleDetail->setItem(
            row, 1, new QTableWidgetItem(QLatin1Char('[') + c->InfoType + QStringLiteral("] ") + c->Value));
    }
}

void FillStudySTFList(TFrameStudy* Frame, const TSTFLeafInfo* Study, const TOpenedApplication* Document)
{
    if (!Frame || !Study) return;
    // Gives Sequences something to refer to without an application; FindTreeItem then finds
    // nothing and the rows hold null.
    static const std::vector<TSubmissionInfo*> none;
    const QString Region = Document ? Document->ApplicationInfo->Region : QString();
    const std::vector<TSubmissionInfo*>& Sequences = Document ? Document->ApplicationInfo->GetSubmissionList() : none;
    bool captionChanged = false;
    for (const TLeafInfo* leaf : Study->STFLeafInfoList) {
        if (!leaf) break;
        auto* row = new QTreeWidgetItem;
        row->setText(0, QStringLiteral(" "));
        row->setText(1, QStringLiteral(" "));
        row->setIcon(1, TreeImage(kStudyFileImage));
        const QString sequence = leaf->SubmInfo ? leaf->SubmInfo->SequenceNumber : QString();
        // With sequence "0001", a regional file of a "jp" application reads "0001-" and its link,
        // any other file "0001/" and its ID. A file without a submission starts with the
        // separator.
        if (Region == QLatin1String("jp") && IsRegionalLeaf(leaf)) {
            row->setText(2, sequence + QLatin1Char('-') + leaf->xlink_href);
            // The header is shared by all rows, so the first such file renames it and later ones
            // leave it alone.
            if (!captionChanged) {
                captionChanged = true;
                Frame->lvHistory->headerItem()->setText(
                    2, LangText("ectd.sequence", "Sequence") + QLatin1Char('/') + LangText("ectd.link", "Link"));
            }
        } else {
            row->setText(2, sequence + QLatin1Char('/') + leaf->ID);
        }
        row->setText(3, leaf->title);
        row->setText(4, leaf->operation);
        row->setText(5, GetLeafURL(leaf, TLocationContext::Of(Document)));
        if (leaf->operation != QLatin1String("delete")) {
            // Without an application there is nothing to work the state out from, so the file
            // counts as current.
            const std::uint8_t status = Document ? GetLeafLifecycleStatus(*Document, leaf) : std::uint8_t(lsCurrent);
            row->setText(6, GetLifecycleStatusText(status));
            // The status number serves directly as the picture index. Only a "new" file that is
            // still current goes without a picture; a current file with another operation gets
            // one.
            if (!(leaf->operation == QLatin1String("new") && status == lsCurrent)) row->setIcon(0, TreeImage(status));
        } else {
            row->setText(6, QStringLiteral("N/A"));
            row->setIcon(0, TreeImage(kDeleteImage));
        }
        // Searched afresh for each file, so the cost grows with files times tree items. No match
        // is stored as 0, which ItemOfRow returns as null.
        row->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(FindTreeItem(leaf, Sequences))));
        // The list takes ownership of the row here.
        Frame->lvHistory->addTopLevelItem(row);
    }
}
