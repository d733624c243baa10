/*
 * Collects the studies of a study tree and lists them in a window that can filter, search, sort
 * and export them. The collected items point back to the tree's nodes and records, so the tree
 * must stay unchanged while they are in use. The window keeps the items in StudyList, and its rows
 * hold plain addresses of them; filters and searches rebuild the rows and leave the items alone.
 * The rows are first built when the window is first shown, so the list and the captions must be
 * set before that. Exports write the rows the list view holds at that moment.
 */
#include "reports/UStudyList.h"

#include "common/FileKinds.h"
#include "foundation/LangModule.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "exports/ListExport.h"
#include "exports/ReportList.h"
#include "trees/TreeImages.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Used in two ways: as the tag name looked for in the tree, and as the StudyID that marks an item
// made from such a section. The code that builds columns and rows tests for this mark.
const QString kNodeExtension = QStringLiteral("node-extension");

// The match is exact and case-sensitive: "eu" is found, "EU" is not.
bool nodeExtensionRegion(const QString& region)
{
    static const QStringList regions{"eu", "za", "gc", "ca", "ch", "au", "th"};
    return regions.contains(region);
}

} // namespace

TStudyList CollectStudies(const TVirtualStringTree* StudyTree, const QString& Region, const std::atomic<bool>* stop,
                          const TReportProgress& progress)
{
    TStudyList out;
    if (!StudyTree || StudyTree->TopLevelCount() == 0) return out;
    const bool extensions = nodeExtensionRegion(Region);
    int visited = 0;
    for (TVirtualNode* node = StudyTree->GetFirst(); node; node = TVirtualStringTree::GetNext(node)) {
        // A stopped run returns the studies found so far.
        if (stop && stop->load()) break;
        // Reports at every 200th node, so 450 nodes give calls at 200 and 400. The total is passed
        // as 0 because the nodes are not counted beforehand.
        if (progress && ++visited % 200 == 0) progress(visited, 0);
        PItemNodeInfo r = TVirtualStringTree::GetNodeData(node);
        if (!r) continue;
        // Only the exact name "m4-" makes a study Nonclinical; any other module name, even an
        // empty one, gives Clinical. Both callers pass the parent of the study's node.
        auto typeOf = [&](TVirtualNode* n) {
            return GetParentModuleName(StudyTree, n) == QLatin1String("m4-") ? QStringLiteral("Nonclinical")
                                                                             : QStringLiteral("Clinical");
        };
        if (r->NodeType == ntSTFCompositeSection) {
            auto item = std::make_unique<TStudyListItem>();
            item->StudyType = typeOf(node->Parent);
            // A study without leaf info is still listed, with an empty ID and title.
            item->StudyID = r->STFLeafInfo ? r->STFLeafInfo->STFStudyID : QString();
            item->StudyTitle = r->STFLeafInfo ? r->STFLeafInfo->STFTitle : QString();
            item->itemNodeInfo = r;
            item->studyNode = node;
            out.push_back(std::move(item));
        } else if (extensions && r->NodeType == ntSection && r->SectionInfo
                   && r->SectionInfo->TagName == kNodeExtension) {
            const QString module = GetParentModuleName(StudyTree, node);
            // Extension sections count as studies only under m4 and m5; elsewhere in the tree they
            // are passed over.
            if (!module.startsWith(QLatin1String("m4")) && !module.startsWith(QLatin1String("m5"))) continue;
            auto item = std::make_unique<TStudyListItem>();
            item->StudyType = typeOf(node->Parent);
            item->StudyID = kNodeExtension;
            item->StudyTitle = r->SectionInfo->CompositeName;
            item->itemNodeInfo = r;
            item->studyNode = node;
            out.push_back(std::move(item));
        }
    }
    return out;
}

TFrmStudyList::TFrmStudyList(QWidget* parent) : TReportWindow(parent, "FrmStudyList", QStringLiteral("Studies"))
{
    resize(820, 560);
    auto* layout = new QVBoxLayout(this);
    lbAppInfo = NewLabel("lbAppInfo", QString());
    layout->addWidget(lbAppInfo);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(NewLabel("lbSearch", QStringLiteral("Search String:")));
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    // The filter handles the placeholder text and the Enter key for this field.
    edtSearch->installEventFilter(this);
    searchRow->addWidget(edtSearch, 1);
    btnSearch = NewButton("btnSearch", QStringLiteral("Search"));
    searchRow->addWidget(btnSearch);
    cbNonC = new QCheckBox(QStringLiteral("Nonclinical"), this);
    cbNonC->setObjectName(QStringLiteral("cbNonC"));
    cbNonC->setChecked(true);
    cbClinical = new QCheckBox(QStringLiteral("Clinical"), this);
    cbClinical->setObjectName(QStringLiteral("cbClinical"));
    cbClinical->setChecked(true);
    searchRow->addWidget(cbNonC);
    searchRow->addWidget(cbClinical);
    layout->addLayout(searchRow);
    lvStudyList = new TReportListView(this);
    lvStudyList->setObjectName(QStringLiteral("lvStudyList"));
    // Rows carry 1 for Nonclinical and 0 for Clinical (see addRow), which are turned into tree
    // pictures 24 and 25 here.
    lvStudyList->ReportModel()->ImageProvider = [](int image) { return QVariant(TreeImage(image == 1 ? 24 : 25)); };
    lvStudyList->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(lvStudyList, 1);
    AddExportRow(layout, "btnExportStudy", btnExportStudy, btnOK);
    pmStudyList = new QMenu(this);
    pmStudyList->setObjectName(QStringLiteral("pmStudyList"));
    ExportStudyList1 = pmStudyList->addAction(QStringLiteral("  &Export"));
    ExportStudyList1->setObjectName(QStringLiteral("ExportStudyList1"));

    // Kept as a callable member, which btnSearchClick tests before use, so it can be replaced or
    // emptied.
    ShowInformation = [this](const QString& text) { TalveraMessageDlg(text, TalveraCaption(), mtInformation, {mbOK}); };
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(); });
    // The clicked signal comes from the user and not from setChecked, so ticking a box in code
    // does not filter the list. Both boxes share one handler, which reads both states.
    connect(cbNonC, &QCheckBox::clicked, this, [this] { cbNonCClick(); });
    connect(cbClinical, &QCheckBox::clicked, this, [this] { cbNonCClick(); });
    connect(lvStudyList, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& i) { lvStudyListClick(i.row()); });
    connect(lvStudyList->header(), &QHeaderView::sectionClicked, this, [this](int c) { lvStudyListColumnClick(c); });
    connect(btnExportStudy, &QPushButton::clicked, this, [this] { btnExportStudyClick(); });
    connect(ExportStudyList1, &QAction::triggered, this, [this] { ExportStudyList1Click(); });
    // The menu entry exports the current row, so it is hidden when there is none.
    connect(pmStudyList, &QMenu::aboutToShow, this,
            [this] { ExportStudyList1->setVisible(lvStudyList->CurrentRow() >= 0); });
    // The position arrives in viewport coordinates, hence the mapping through the viewport and not
    // the list itself.
    connect(lvStudyList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pmStudyList->popup(lvStudyList->viewport()->mapToGlobal(pos)); });
}

void TFrmStudyList::showEvent(QShowEvent* event)
{
    FormShow();
    TReportWindow::showEvent(event);
}

bool TFrmStudyList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtSearch) {
        // Clears the field only while it shows the placeholder, so a search text the user typed
        // survives a change of focus.
        if (event->type() == QEvent::FocusIn && m_placeholder && edtSearch->text() == PlaceholderText()) {
            m_placeholder = false;
            edtSearch->clear();
            edtSearch->setStyleSheet(QStringLiteral("color: black"));
        } else if (event->type() == QEvent::FocusOut && edtSearch->text().trimmed().isEmpty()) {
            // A field left empty or with blanks only gets the placeholder back; the flag tells it
            // apart from typed text.
            m_placeholder = true;
            edtSearch->setText(PlaceholderText());
            edtSearch->setStyleSheet(QStringLiteral("color: silver"));
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                btnSearch->click();
                // The key press ends here, so it does not travel on to the dialog, where Enter
                // could also press a default button.
                return true;
            }
        }
    }
    return TReportWindow::eventFilter(watched, event);
}

void TFrmStudyList::FormShow()
{
    // Later shows keep the rows, the filter and the search text as they were.
    if (m_built) return;
    m_built = true;
    if (DmLang) DmLang->ChangeFormDisplayStrings(this);
    lbAppInfo->setText(DisplayCaption);
    if (m_placeholder) {
        edtSearch->setText(PlaceholderText());
        edtSearch->setStyleSheet(QStringLiteral("color: silver"));
    }
    ShowStudyRows();
    // Focus goes to the list because focus in the search field would clear the placeholder at
    // once.
    lvStudyList->setFocus();
}

void TFrmStudyList::rebuildColumns()
{
    // Stays true only if no item has an ID of its own, which includes an empty list. The Title
    // column is then left out and the wide Study ID column takes the titles.
    m_invisibleStudyID = true;
    for (const auto& item : StudyList)
        if (item->StudyID != kNodeExtension) m_invisibleStudyID = false;
    QList<TReportColumn> columns{{QString(), 25}, {QStringLiteral("Study Type"), 100}};
    if (m_invisibleStudyID) {
        columns.append({QStringLiteral("Study ID"), 380});
    } else {
        columns.append({QStringLiteral("Study ID"), 180});
        columns.append({QStringLiteral("Title"), 380});
    }
    lvStudyList->SetColumns(columns);
}

// The cells must match the columns chosen by rebuildColumns. In the four-column layout, study
// "S-01" titled "Tox" fills Study ID and Title, while an extension titled "Ext" puts "Ext" under
// Study ID and leaves Title empty. In the three-column layout the title stands under Study ID.
void TFrmStudyList::addRow(const TStudyListItem& item)
{
    TReportRow row;
    row.ImageIndex = item.StudyType == QLatin1String("Nonclinical") ? 1 : 0;
    row.SubItems << item.StudyType;
    const bool extension = item.StudyID == kNodeExtension;
    if (!m_invisibleStudyID) {
        row.SubItems << (extension ? item.StudyTitle : item.StudyID) << (extension ? QString() : item.StudyTitle);
    } else {
        row.SubItems << item.StudyTitle;
    }
    // The row keeps the address of the item, not a copy, so StudyList must not drop items while
    // their rows are shown.
    row.Data = &item;
    lvStudyList->ReportModel()->AddRow(row);
}

void TFrmStudyList::updateExport() { btnExportStudy->setEnabled(lvStudyList->List().RowCount() > 0); }

void TFrmStudyList::ShowStudyRows()
{
    lvStudyList->clear();
    rebuildColumns();
    for (const auto& item : StudyList) addRow(*item);
    updateExport();
}

// Leaves the columns alone: they depend on the whole StudyList, not on the rows kept, so a filter
// does not change the layout.
void TFrmStudyList::showRowsWhere(const std::function<bool(const TStudyListItem&)>& keep)
{
    lvStudyList->clear();
    for (const auto& item : StudyList)
        if (keep(*item)) addRow(*item);
    updateExport();
}

// With both boxes ticked the full list returns, with one only that type is kept, and with none the
// list is empty and export is disabled. The search text plays no part here.
void TFrmStudyList::cbNonCClick()
{
    const bool nonClinical = cbNonC->isChecked();
    const bool clinical = cbClinical->isChecked();
    if (nonClinical && clinical) {
        ShowStudyRows();
        return;
    }
    showRowsWhere([&](const TStudyListItem& item) {
        return (nonClinical && item.StudyType == QLatin1String("Nonclinical"))
            || (clinical && item.StudyType == QLatin1String("Clinical"));
    });
}

void TFrmStudyList::btnSearchClick()
{
    const bool nonClinical = cbNonC->isChecked();
    const bool clinical = cbClinical->isChecked();
    // With both types off no study could match, so the list stays as it is.
    if (!nonClinical && !clinical) return;
    const QString text = edtSearch->text();
    // The placeholder is ordinary text in the field, so it has to be ruled out here or it would be
    // searched for.
    if (text == PlaceholderText() || text.trimmed().isEmpty()) {
        ShowStudyRows();
        return;
    }
    // Both sides are put in upper case, so " tox " finds "Toxicology".
    const QString needle = text.trimmed().toUpper();
    showRowsWhere([&](const TStudyListItem& item) {
        const bool typeShown = (nonClinical && item.StudyType == QLatin1String("Nonclinical"))
            || (clinical && item.StudyType == QLatin1String("Clinical"));
        if (!typeShown) return false;
        if (item.StudyID.toUpper().contains(needle) || item.StudyTitle.toUpper().contains(needle)) return true;
        // Extension items carry no study categories, so for them the search ends with ID and
        // title.
        if (item.StudyID == kNodeExtension || !item.itemNodeInfo || !item.itemNodeInfo->STFLeafInfo) return false;
        // One hit in the name, info type or value of a category is enough to keep the study.
        for (const TSTFCategory* c : item.itemNodeInfo->STFLeafInfo->STFCategoryList)
            if (c
                && (c->Name.toUpper().contains(needle) || c->InfoType.toUpper().contains(needle)
                    || c->Value.toUpper().contains(needle)))
                return true;
        return false;
    });
    if (lvStudyList->List().RowCount() == 0 && ShowInformation)
        ShowInformation(ReportText("msg.no.search.results", QStringLiteral("No results were found.")));
}

void TFrmStudyList::lvStudyListClick(int Row)
{
    const TReportRow* row = lvStudyList->ReportModel()->Row(Row);
    if (!row || !row->Data) return;
    // The row stores a const pointer but the signal passes a changeable one. CollectStudies
    // creates the items as non-const objects, so the cast is allowed for them.
    emit studyLocateRequested(const_cast<TStudyListItem*>(static_cast<const TStudyListItem*>(row->Data)));
}

void TFrmStudyList::lvStudyListColumnClick(int Column)
{
    // Column 0 holds only the picture and has no text to sort by.
    if (Column == 0) return;
    lvStudyList->ReportModel()->SortByColumn(Column, m_sortAscending);
    // One direction serves all columns and turns after each sort, so a click on a different column
    // also sorts the opposite way to the last one.
    m_sortAscending = !m_sortAscending;
}

// Shared by the button and the context menu. An empty file name, or a kind other than the two
// handled, ends it without a message; a failed write shows one and offers no file.
void TFrmStudyList::exportTo(const QString& proposed, bool selectedOnly, const QString& title)
{
    const QString fileName =
        ChooseExportTarget(proposed, QStringLiteral("Export Study List"),
                           QStringLiteral("Html Files (*.html);;Excel File (*.xlsx)"), QStringLiteral("html"));
    if (fileName.isEmpty()) return;
    const QString kind = ReportExportKind(fileName);
    QString error;
    bool written = false;
    if (kind == QLatin1String("html")) {
        written = ExportToHTML(fileName, selectedOnly, title, &error);
        if (!written) TalveraMessageDlg(error, TalveraCaption(), mtError, {mbOK});
    } else if (kind == QLatin1String("xls")) {
        written = ExportToExcel(fileName, selectedOnly, title, &error);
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

// The button writes all rows under the application's caption; the menu command below writes one
// row under the window's own caption.
void TFrmStudyList::btnExportStudyClick() { exportTo(windowTitle(), false, ApplicationCaption); }

void TFrmStudyList::ExportStudyList1Click()
{
    if (lvStudyList->CurrentRow() < 0) return;
    exportTo(QStringLiteral("Studies"), true, DisplayCaption);
}

namespace {

// Works on a copy, so the list on screen is not touched. An index outside the rows, such as -1 for
// no current row, gives the columns without a row.
TReportList rowsToWrite(const TReportList& all, int selected, bool selectedOnly)
{
    if (!selectedOnly) return all;
    TReportList one;
    one.Columns = all.Columns;
    if (selected >= 0 && selected < all.RowCount()) one.Rows << all.Rows.at(selected);
    return one;
}

} // namespace

// The writer reports success as 1, and any other result counts as failure. Rows hidden by a filter
// or search are not in the list and so are not written.
bool TFrmStudyList::ExportToHTML(const QString& FileName, bool SelectedOnly, const QString& Title, QString* error) const
{
    return ExportListViewToHtml(FileName, rowsToWrite(lvStudyList->List(), lvStudyList->CurrentRow(), SelectedOnly),
                                Title, error)
        == 1;
}

bool TFrmStudyList::ExportToExcel(const QString& FileName, bool SelectedOnly, const QString& Title,
                                  QString* error) const
{
    return ExportListViewToExcel(FileName, rowsToWrite(lvStudyList->List(), lvStudyList->CurrentRow(), SelectedOnly),
                                 Title, error)
        == 1;
}
