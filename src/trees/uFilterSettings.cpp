/*
 * Lets the user choose which sequences, dates, submission types, modules, countries and sections
 * are displayed, and turns those choices into the host's global filter. On first show, FormShow
 * fills the controls from that filter, the opened application and the user's section settings
 * file. While the dialog is open, handlers keep each "All" box in step with its list, and the
 * module boxes in step with the top level of the section tree. OK saves the section tree and
 * collects the hidden sections and countries; ApplyToGlobalFilter relies on both results, so it
 * has to run after OK. Guard members separate changes made by the code from those made by the
 * user.
 */
#include "trees/uFilterSettings.h"

#include "foundation/DisplayLookups.h"
#include "foundation/LangModule.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/ApplicationReader.h"
#include "trees/SectionFilterSettings.h"
#include "trees/TreeFilters.h"
#include "trees/TreeHost.h"
#include "parsing/DisplayFormatting.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// An "All" box: shown grayed when some items are checked, but a click only ever checks or
// unchecks it.
class TAllCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // Replaces Qt's three-step cycle, which would let a click land on the grayed state. A grayed
    // box becomes checked on the first click and unchecked on the next, so the "All" handlers get
    // a definite state to copy to their lists.
    void nextCheckState() override { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }
};

QCheckBox* makeBox(const char* name, const char* caption, QWidget* parent)
{
    auto* box = new QCheckBox(QString::fromLatin1(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QCheckBox* makeAllBox(const char* name, QWidget* parent)
{
    auto* box = new TAllCheckBox(QStringLiteral("All"), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setTristate(true);
    return box;
}

QListWidget* makeCheckList(const char* name, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return list;
}

QGroupBox* makeGroup(const char* name, const char* caption, QWidget* parent)
{
    auto* group = new QGroupBox(QString::fromLatin1(caption), parent);
    group->setObjectName(QString::fromLatin1(name));
    return group;
}

// The text is what the user sees, while the value under Qt::UserRole is the code that
// ApplyToGlobalFilter reads back for types and sequences. The list owns the returned item.
QListWidgetItem* addCheckItem(QListWidget* list, const QString& text, const QVariant& data, bool checked)
{
    auto* item = new QListWidgetItem(text);
    item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsAutoTristate);
    item->setData(Qt::UserRole, data);
    // Set before the item joins the list, so adding it does not raise itemChanged.
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    list->addItem(item);
    return item;
}

// "All" box state from its list: checked when every item is, unchecked when none, grayed otherwise.
void syncAllBox(QCheckBox* box, QListWidget* list)
{
    // With 2 of 3 items checked the box turns gray. The zero test comes first, so an empty list
    // gives an unchecked box although 0 also equals its count.
    int checked = 0;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked) ++checked;
    box->setCheckState(checked == 0 ? Qt::Unchecked : checked == list->count() ? Qt::Checked : Qt::PartiallyChecked);
}

void setAllItems(QListWidget* list, bool checked)
{
    // Each item whose state changes raises itemChanged, so callers set m_fillingLists around this
    // call to keep the per-item handlers quiet.
    for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

} // namespace

// ---------------------------------------------------------------------------------------------

TCheckedDatePicker::TCheckedDatePicker(QWidget* parent) : QWidget(parent)
{
    // The check box and the date editor are not linked: the date can be edited and read while the
    // box is unchecked, so callers must test Checked() before they use Date().
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_check = new QCheckBox(this);
    m_edit = new QDateEdit(this);
    m_edit->setCalendarPopup(true);
    m_edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_edit->setDate(QDate::currentDate());
    layout->addWidget(m_check);
    layout->addWidget(m_edit, 1);
}

bool TCheckedDatePicker::Checked() const { return m_check->isChecked(); }

void TCheckedDatePicker::SetChecked(bool checked) { m_check->setChecked(checked); }

QDate TCheckedDatePicker::Date() const { return m_edit->date(); }

void TCheckedDatePicker::SetDate(const QDate& date)
{
    // An invalid date leaves the previous one in place, which is the current day until another has
    // been set.
    if (date.isValid()) m_edit->setDate(date);
}

// ---------------------------------------------------------------------------------------------

TFrmFiltersSetting::TFrmFiltersSetting(TTreeHost& Host, TOpenedApplication& Parse, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_host(Host), m_parse(Parse)
{
    setObjectName(QStringLiteral("FrmFiltersSetting"));
    setWindowTitle(QStringLiteral("Filter Settings"));
    setModal(true);
    resize(708, 611);

    // Sequences.
    gbSequencesToDisp = makeGroup("gbSequencesToDisp", "Sequence(s) to display", this);
    cbAll2 = makeAllBox("cbAll2", gbSequencesToDisp);
    clbSequencesFilter = makeCheckList("clbSequencesFilter", gbSequencesToDisp);
    auto* seqLayout = new QVBoxLayout(gbSequencesToDisp);
    seqLayout->addWidget(cbAll2);
    seqLayout->addWidget(clbSequencesFilter, 1);

    // Submission dates.
    gbSubmissionDateRange = makeGroup("gbSubmissionDateRange", "Submission Date Range", this);
    lbFrom = new QLabel(QStringLiteral("From:"), gbSubmissionDateRange);
    lbFrom->setObjectName(QStringLiteral("lbFrom"));
    dtpDateFrom = new TCheckedDatePicker(gbSubmissionDateRange);
    dtpDateFrom->setObjectName(QStringLiteral("dtpDateFrom"));
    lbTO = new QLabel(QStringLiteral("To:"), gbSubmissionDateRange);
    lbTO->setObjectName(QStringLiteral("lbTO"));
    dtpDateTo = new TCheckedDatePicker(gbSubmissionDateRange);
    dtpDateTo->setObjectName(QStringLiteral("dtpDateTo"));
    auto* dateLayout = new QGridLayout(gbSubmissionDateRange);
    dateLayout->addWidget(lbFrom, 0, 0);
    dateLayout->addWidget(dtpDateFrom, 0, 1);
    dateLayout->addWidget(lbTO, 1, 0);
    dateLayout->addWidget(dtpDateTo, 1, 1);

    // Submission types.
    gbSubmType = makeGroup("gbSubmType", "Submission type(s) to display", this);
    cbAll3 = makeAllBox("cbAll3", gbSubmType);
    clbST = makeCheckList("clbST", gbSubmType);
    // Items take their place by display text as they are added, so row numbers do not follow the
    // order in which the codes arrive.
    clbST->setSortingEnabled(true);
    auto* typeLayout = new QVBoxLayout(gbSubmType);
    typeLayout->addWidget(cbAll3);
    typeLayout->addWidget(clbST, 1);

    // Modules.
    GBModules = makeGroup("GBModules", "Module(s) to display", this);
    cbM1 = makeBox("cbM1", "1. Regional Administrative Information", GBModules);
    cbM2 = makeBox("cbM2", "2. Summaries", GBModules);
    cbM3 = makeBox("cbM3", "3. Quality", GBModules);
    cbM4 = makeBox("cbM4", "4. Non-clinical Study Reports", GBModules);
    cbM5 = makeBox("cbM5", "5. Clinical Study Reports", GBModules);
    auto* moduleLayout = new QGridLayout(GBModules);
    moduleLayout->addWidget(cbM1, 0, 0);
    moduleLayout->addWidget(cbM2, 1, 0);
    moduleLayout->addWidget(cbM3, 2, 0);
    moduleLayout->addWidget(cbM4, 0, 1);
    moduleLayout->addWidget(cbM5, 1, 1);

    // Lifecycle operations (not shown: the operation filter does not apply to the views).
    GBOperations = makeGroup("GBOperations", "Choose Operation Attribute to Show", this);
    cbNew = makeBox("cbNew", "New", GBOperations);
    cbAppend = makeBox("cbAppend", "Append", GBOperations);
    cbReplace = makeBox("cbReplace", "Replace", GBOperations);
    cbDelete = makeBox("cbDelete", "Delete", GBOperations);
    // Starting values only; FormShow sets these boxes from the filter. Although the group stays
    // hidden, ApplyToGlobalFilter reads the boxes, so they carry the existing operation flags
    // through the dialog unchanged.
    for (QCheckBox* box : {cbNew, cbAppend, cbReplace, cbDelete}) box->setChecked(true);
    lbInst =
        new QLabel(QStringLiteral("Lifecycle operation filter settings are NOT \rapplied to Current/Cumulative views."),
                   GBOperations);
    lbInst->setObjectName(QStringLiteral("lbInst"));
    auto* opLayout = new QGridLayout(GBOperations);
    opLayout->addWidget(cbNew, 0, 0);
    opLayout->addWidget(cbAppend, 0, 1);
    opLayout->addWidget(cbReplace, 0, 2);
    opLayout->addWidget(cbDelete, 0, 3);
    opLayout->addWidget(lbInst, 1, 0, 1, 4);
    GBOperations->setVisible(false);

    // Countries.
    GBEUCountry = makeGroup("GBEUCountry", "Countries to display", this);
    cbAll1 = makeAllBox("cbAll1", GBEUCountry);
    clbCountries = makeCheckList("clbCountries", GBEUCountry);
    auto* countryLayout = new QVBoxLayout(GBEUCountry);
    countryLayout->addWidget(cbAll1);
    countryLayout->addWidget(clbCountries, 1);

    // Sections.
    gbSection = makeGroup("gbSection", "Section(s) to display", this);
    VSTSectionSet = new QTreeWidget(gbSection);
    VSTSectionSet->setObjectName(QStringLiteral("VSTSectionSet"));
    VSTSectionSet->setColumnCount(1);
    VSTSectionSet->header()->setVisible(false);
    // With this policy the tree emits customContextMenuRequested, which is what opens PMSection
    // through SectionTreeContextMenu.
    VSTSectionSet->setContextMenuPolicy(Qt::CustomContextMenu);
    PMSection = new QMenu(VSTSectionSet);
    PMSection->setObjectName(QStringLiteral("PMSection"));
    ExpandAll1 = PMSection->addAction(QStringLiteral("&Expand All"));
    ExpandAll1->setObjectName(QStringLiteral("ExpandAll1"));
    CollapseAll1 = PMSection->addAction(QStringLiteral("Co&llapse All"));
    CollapseAll1->setObjectName(QStringLiteral("CollapseAll1"));
    auto* sectionLayout = new QVBoxLayout(gbSection);
    sectionLayout->addWidget(VSTSectionSet);

    // Buttons.
    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto* left = new QVBoxLayout();
    left->addWidget(gbSequencesToDisp, 1);
    left->addWidget(gbSubmissionDateRange);
    left->addWidget(gbSubmType, 1);
    auto* right = new QVBoxLayout();
    right->addWidget(GBModules);
    right->addWidget(GBOperations);
    right->addWidget(GBEUCountry, 1);
    right->addWidget(gbSection, 2);
    auto* columns = new QHBoxLayout();
    columns->addLayout(left, 2);
    columns->addLayout(right, 3);
    auto* main = new QVBoxLayout(this);
    main->addLayout(columns, 1);
    main->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &TFrmFiltersSetting::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The "All" and module boxes are connected through clicked, which setChecked and setCheckState
    // do not emit. The code can therefore update these boxes without starting the handlers that
    // write back to the lists or the tree.
    connect(cbAll1, &QCheckBox::clicked, this, &TFrmFiltersSetting::cbAll1Click);
    connect(cbAll2, &QCheckBox::clicked, this, &TFrmFiltersSetting::cbAll2Click);
    connect(cbAll3, &QCheckBox::clicked, this, &TFrmFiltersSetting::cbAll3Click);
    // Unlike clicked, itemChanged is also raised when the code changes an item, so the three list
    // handlers run only while m_fillingLists is false.
    connect(clbCountries, &QListWidget::itemChanged, this, [this] {
        if (!m_fillingLists) clbCountriesClickCheck();
    });
    connect(clbSequencesFilter, &QListWidget::itemChanged, this, [this] {
        if (!m_fillingLists) clbSequencesFilterClickCheck();
    });
    connect(clbST, &QListWidget::itemChanged, this, [this] {
        if (!m_fillingLists) clbSTClickCheck();
    });
    // The number is captured by value, so each box passes its own module, 1 to 5, to the shared
    // handler.
    for (int m = 1; m <= 5; ++m) connect(ModuleBox(m), &QCheckBox::clicked, this, [this, m] { cbM1Click(m); });
    // A non-zero m_settingChecks means the code is changing the checks itself. Without this test,
    // each node updated by VSTSectionSetChecked would call it again.
    connect(VSTSectionSet, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (m_settingChecks == 0) VSTSectionSetChecked(item);
    });
    connect(VSTSectionSet, &QWidget::customContextMenuRequested, this, &TFrmFiltersSetting::SectionTreeContextMenu);
    connect(ExpandAll1, &QAction::triggered, this, &TFrmFiltersSetting::ExpandAll1Click);
    connect(CollapseAll1, &QAction::triggered, this, &TFrmFiltersSetting::CollapseAll1Click);
}

TFrmFiltersSetting::~TFrmFiltersSetting() = default;

// Maps module numbers 1 to 5 to their boxes. Any other number gives null, so callers must stay
// within that range before using the result.
QCheckBox* TFrmFiltersSetting::ModuleBox(int Module) const
{
    switch (Module) {
    case 1:
        return cbM1;
    case 2:
        return cbM2;
    case 3:
        return cbM3;
    case 4:
        return cbM4;
    case 5:
        return cbM5;
    default:
        return nullptr;
    }
}

QString TFrmFiltersSetting::Region() const
{
    // An open submission uses its own region when its information is present; otherwise the
    // application's region applies. An empty result matches none of the region tests, so the dates
    // stay available and the countries stay hidden.
    const TBackboneType type = m_parse.BackboneInfoManager->BackboneType;
    if (type == btSubmission && m_parse.SubmissionInfo) return m_parse.SubmissionInfo->Region;
    return m_parse.ApplicationInfo ? m_parse.ApplicationInfo->Region : QString();
}

void TFrmFiltersSetting::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Qt can send a show event more than once for the same dialog, for example after it was
    // hidden. Loading only the first time keeps choices the user has already made.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrmFiltersSetting::FormShow()
{
    if (DmLang) DmLang->ChangeFormDisplayStrings(this);
    TGlobalFilter& f = m_host.GlobalFilter;
    const QString region = Region();
    // Keeps the list handlers from running during the fill, as they would mark filters as set in
    // GlobalFilter without any action by the user.
    m_fillingLists = true;

    // 1. Submission types, sorted by their display texts.
    clbST->clear();
    InternalSTList.clear();
    // SubmissionTypeFilters names the types to show, whereas SequenceFilters below names the
    // sequences to hide, so the two membership tests have opposite senses.
    for (const QString& code : GetAllSubmissionTypes(m_parse))
        addCheckItem(clbST, getFormatedSubmissionType(m_parse, code, region), code,
                     f.SubmissionTypeFilters.contains(code));
    // Read back from the list rather than from GetAllSubmissionTypes, so that InternalSTList has
    // the same sorted order as the rows.
    for (int i = 0; i < clbST->count(); ++i) {
        TSubmissionType type;
        type.Code = clbST->item(i)->data(Qt::UserRole).toString();
        type.Display = clbST->item(i)->text();
        InternalSTList << type;
    }
    syncAllBox(cbAll3, clbST);

    // 2. Sequences, all checked but those filtered out.
    clbSequencesFilter->clear();
    if (m_parse.ApplicationInfo)
        for (const QString& seq : GetAllSequences(m_parse))
            addCheckItem(clbSequencesFilter, seq, seq, !f.SequenceFilters.contains(seq));
    syncAllBox(cbAll2, clbSequencesFilter);

    // 3. Countries by their display names, checked unless the country text names them.
    clbCountries->clear();
    EuCountryList = GetAllCountries(m_parse);
    if (!EuCountryList.isEmpty()) {
        try {
            EuCountryList.sort();
            for (const QString& code : EuCountryList) {
                const QString name = m_parse.Catalog().UserSettings
                    ? GetDestinationCodeDisp(*m_parse.Catalog().UserSettings, code)
                    : code;
                addCheckItem(clbCountries, name, code, !f.CountryFilterStr.contains(name, Qt::CaseSensitive));
            }
            syncAllBox(cbAll1, clbCountries);
        } catch (const std::exception&) { }
        // The earlier sort was by country code; this one orders the rows by the display names the
        // user sees.
        clbCountries->sortItems();
    }
    m_fillingLists = false;

    // 4. Modules and operations.
    isProcessing = true;
    // The module flags mean "hidden", so they are inverted for the boxes: a set Module3Filter
    // leaves cbM3 unchecked.
    for (int m = 1; m <= 5; ++m) ModuleBox(m)->setChecked(!IsModuleHidden(f, m));
    isProcessing = false;
    cbNew->setChecked(!f.OperationNewFilter);
    cbAppend->setChecked(!f.OperationAppendFilter);
    cbReplace->setChecked(!f.OperationReplaceFilter);
    cbDelete->setChecked(!f.OperationDeleteFilter);

    // 5. Dates, for the regions whose sequences carry a submission date.
    static const QStringList noDates{QStringLiteral("eu"), QStringLiteral("ch"), QStringLiteral("gc"),
                                     QStringLiteral("za"), QStringLiteral("au"), QStringLiteral("th")};
    // In the listed regions the else branch unchecks both ends and hides the group.
    // ApplyToGlobalFilter then finds no checked end and turns the date filter off.
    if (!noDates.contains(region)) {
        if (f.SubmissionDateFilter) {
            // The range in force is shown checked, so that confirming the dialog keeps it.
            dtpDateFrom->SetChecked(f.SubmDateFrom.isValid());
            dtpDateTo->SetChecked(f.SubmDateTo.isValid());
            if (f.SubmDateFrom.isValid()) dtpDateFrom->SetDate(f.SubmDateFrom.date());
            if (f.SubmDateTo.isValid()) dtpDateTo->SetDate(f.SubmDateTo.date());
        } else {
            const TBackboneInfoManager* b = m_parse.BackboneInfoManager;
            // With no filter in force, the pickers offer the first and last submission dates as
            // suggestions. They stay unchecked, so they do not limit anything until the user
            // checks one.
            if (b) {
                dtpDateFrom->SetDate(b->MinSubmissionDate.date());
                dtpDateTo->SetDate(b->MaxSubmissionDate.date());
            }
            dtpDateFrom->SetChecked(false);
            dtpDateTo->SetChecked(false);
            f.SubmDateFrom = QDateTime();
            f.SubmDateTo = QDateTime();
        }
    } else {
        dtpDateFrom->SetChecked(false);
        dtpDateTo->SetChecked(false);
        f.SubmDateFrom = QDateTime();
        f.SubmDateTo = QDateTime();
        gbSubmissionDateRange->setVisible(false);
    }

    // Countries only for EU and GCC applications.
    GBEUCountry->setVisible(region == QLatin1String("eu") || region == QLatin1String("gc"));
    GBOperations->setVisible(false);

    // 6. Sections.
    LoadSectionFilterTree();
    ApplyModuleFlagsToSectionTree();

    // 7. Japanese sequences carry no dates and types to choose from.
    if (region == QLatin1String("jp")) {
        // Disabled controls keep their checks, and ApplyToGlobalFilter still reads them, so the
        // values loaded above remain in effect.
        DisableGroup(gbSequencesToDisp);
        DisableGroup(gbSubmissionDateRange);
        DisableGroup(gbSubmType);
    }
}

// ---- Section tree ----

QTreeWidgetItem* TFrmFiltersSetting::AddSectionNode(QTreeWidgetItem* Parent, const TSectionFilterEntry& Entry,
                                                    int Level)
{
    // Either constructor appends the node, so the tree keeps the order of the entries. As the node
    // already belongs to the tree, the check set below raises itemChanged, and
    // LoadSectionFilterTree raises m_settingChecks for that reason.
    auto* item = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(VSTSectionSet);
    item->setText(0, Entry.Title);
    item->setData(0, TagNameRole, Entry.TagName);
    item->setData(0, ChangeFromRole, Entry.ChangeFrom);
    item->setData(0, LevelRole, Level);
    item->setData(0, InitiallyShownRole, Entry.Shown);
    // Automatic tristate would make Qt derive a parent's check from its children. It is switched
    // off because PropagateCheckStateUp and SetSubtreeCheckState apply the dialog's own two-state
    // rules.
    item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsAutoTristate);
    item->setCheckState(0, Entry.Shown ? Qt::Checked : Qt::Unchecked);
    for (const TSectionFilterEntry& child : Entry.Children) AddSectionNode(item, child, Level + 1);
    return item;
}

void TFrmFiltersSetting::LoadSectionFilterTree()
{
    ++m_settingChecks;
    VSTSectionSet->clear();
    // If there is no settings file name, or the user's file cannot be provided or read, the tree
    // stays empty. The methods that depend on it then return early, and the module boxes work on
    // their own.
    if (!GetSectionFilterSettingsFileName(m_parse).isEmpty() && EnsureUserSectionFilterSettingsFile(m_parse)) {
        std::vector<TSectionFilterEntry> modules;
        if (ReadSectionFilterSettings(GetUserSectionFilterSettingsFileName(m_parse), modules))
            for (const TSectionFilterEntry& m : modules) AddSectionNode(nullptr, m, 1);
    }
    --m_settingChecks;
}

// Takes the hidden flags from GlobalFilter and not from the boxes, because each
// VSTSectionSetChecked call rewrites the boxes from the tree. A module not yet reached may have
// its box changed for a moment, and its own pass then corrects it.
void TFrmFiltersSetting::ApplyModuleFlagsToSectionTree()
{
    if (VSTSectionSet->topLevelItemCount() == 0) return;
    // Modules are found by position: top-level node 0 is module 1, and so on up to 5 or the number
    // of nodes.
    for (int m = 1; m <= 5 && m <= VSTSectionSet->topLevelItemCount(); ++m) {
        QTreeWidgetItem* node = VSTSectionSet->topLevelItem(m - 1);
        if (IsModuleHidden(m_host.GlobalFilter, m)) {
            SetCheck(node, Qt::Unchecked);
            // SetCheck suppresses the itemChanged handler, so the handler is called directly to
            // spread the state to the module's sections and boxes.
            VSTSectionSetChecked(node);
        } else if (!IsFilterSectionListContainsMoudle(m_host, QStringLiteral("m%1-").arg(m))) {
            // A visible module is checked as a whole only if the host's list has no entry reported
            // for it. Otherwise the node keeps the mixed checks that came from the settings file.
            SetCheck(node, Qt::Checked);
            VSTSectionSetChecked(node);
        }
    }
}

void TFrmFiltersSetting::SetCheck(QTreeWidgetItem* Node, Qt::CheckState State)
{
    // The counter is raised only around this one change, so later changes by the user still reach
    // VSTSectionSetChecked.
    ++m_settingChecks;
    Node->setCheckState(0, State);
    --m_settingChecks;
}

void TFrmFiltersSetting::VSTSectionSetChecked(QTreeWidgetItem* Node)
{
    if (!Node) return;
    // A section first updates its ancestors; a module, at level 1, has none. The node's own state
    // is then copied to all its descendants, so checking a section whose children were mixed
    // checks every one of them.
    if (Node->data(0, LevelRole).toInt() != 1) PropagateCheckStateUp(Node);
    SetSubtreeCheckState(Node, Node->checkState(0));
    SyncModuleCheckBoxes();
    VSTSectionSet->viewport()->update();
}

void TFrmFiltersSetting::PropagateCheckStateUp(QTreeWidgetItem* Node)
{
    // A parent is checked as soon as one child is, and unchecked only when its last checked child
    // goes. With sections A and B both checked, unchecking A leaves the module checked, and
    // unchecking B as well unchecks it.
    for (QTreeWidgetItem* n = Node; n && n->parent(); n = n->parent()) {
        QTreeWidgetItem* parent = n->parent();
        if (n->checkState(0) != Qt::Unchecked) {
            SetCheck(parent, Qt::Checked);
        } else {
            bool anyChecked = false;
            for (int i = 0; i < parent->childCount() && !anyChecked; ++i)
                anyChecked = parent->child(i)->checkState(0) != Qt::Unchecked;
            if (!anyChecked) SetCheck(parent, Qt::Unchecked);
        }
        // The parent of a level 2 node is the module itself, which has just been updated, so the
        // climb ends here.
        if (n->data(0, LevelRole).toInt() <= 2) break;
    }
}

void TFrmFiltersSetting::SetSubtreeCheckState(QTreeWidgetItem* Node, Qt::CheckState State)
{
    SetCheck(Node, State);
    for (int i = 0; i < Node->childCount(); ++i) SetSubtreeCheckState(Node->child(i), State);
}

void TFrmFiltersSetting::SyncModuleCheckBoxes()
{
    isProcessing = true;
    for (int i = 0; i < VSTSectionSet->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = VSTSectionSet->topLevelItem(i);
        const QString title = node->text(0).trimmed();
        // Here the box is chosen by the first digit of the title, not by position: a node titled
        // "3. Quality" sets cbM3. A title that starts with none of the digits 1 to 5 leaves the
        // boxes alone.
        for (int m = 1; m <= 5; ++m)
            if (title.startsWith(QString::number(m))) ModuleBox(m)->setChecked(node->checkState(0) != Qt::Unchecked);
    }
    isProcessing = false;
}

void TFrmFiltersSetting::cbM1Click(int Module)
{
    // With an empty tree the box simply keeps its new state, which ApplyToGlobalFilter reads
    // directly.
    if (VSTSectionSet->topLevelItemCount() == 0 || isProcessing) return;
    if (Module < 1 || Module > VSTSectionSet->topLevelItemCount()) return;
    QTreeWidgetItem* node = VSTSectionSet->topLevelItem(Module - 1);
    // The module node takes the state of the box, and the call below passes it on to every section
    // beneath.
    SetCheck(node, ModuleBox(Module)->isChecked() ? Qt::Checked : Qt::Unchecked);
    VSTSectionSetChecked(node);
    VSTSectionSet->viewport()->update();
}

void TFrmFiltersSetting::SectionTreeContextMenu(const QPoint& Pos)
{
    if (VSTSectionSet->topLevelItemCount() == 0) return;
    // Expand and collapse act on the current item, so the node under the pointer is made current
    // first. A click on empty space keeps the earlier current item as the target.
    if (QTreeWidgetItem* item = VSTSectionSet->itemAt(Pos)) {
        VSTSectionSet->setCurrentItem(item);
        item->setSelected(true);
    }
    PMSection->popup(VSTSectionSet->viewport()->mapToGlobal(Pos));
}

void TFrmFiltersSetting::ExpandAll1Click()
{
    if (QTreeWidgetItem* item = VSTSectionSet->currentItem())
        VSTSectionSet->expandRecursively(VSTSectionSet->indexFromItem(item));
}

void TFrmFiltersSetting::CollapseAll1Click()
{
    QTreeWidgetItem* item = VSTSectionSet->currentItem();
    if (!item) return;
    QList<QTreeWidgetItem*> stack{item};
    // Descendants are collapsed too. If only the top node were closed, its inner branches would
    // appear still open the next time it is expanded.
    while (!stack.isEmpty()) {
        QTreeWidgetItem* n = stack.takeLast();
        n->setExpanded(false);
        for (int i = 0; i < n->childCount(); ++i) stack << n->child(i);
    }
}

void TFrmFiltersSetting::DisableGroup(QGroupBox* Group)
{
    Group->setEnabled(false);
    // Children of a disabled group are disabled anyway, but disabling each one explicitly means
    // that enabling the group again would not bring them back by itself.
    for (QWidget* w : Group->findChildren<QWidget*>()) w->setEnabled(false);
}

// ---- Lists ----

void TFrmFiltersSetting::cbAll1Click()
{
    if (isOnClickingCheck || cbAll1->checkState() == Qt::PartiallyChecked) return;
    // Holds back clbCountriesClickCheck, which would otherwise recount the list after each item
    // and turn the "All" box gray partway through.
    m_fillingLists = true;
    setAllItems(clbCountries, cbAll1->checkState() == Qt::Checked);
    m_fillingLists = false;
}

void TFrmFiltersSetting::cbAll2Click()
{
    if (isOnClickingCheck) return;
    m_fillingLists = true;
    setAllItems(clbSequencesFilter, cbAll2->checkState() == Qt::Checked);
    m_fillingLists = false;
    m_host.GlobalFilter.SequenceFilter = true;
}

void TFrmFiltersSetting::cbAll3Click()
{
    if (isOnClickingCheck) return;
    m_fillingLists = true;
    setAllItems(clbST, cbAll3->checkState() == Qt::Checked);
    m_fillingLists = false;
    m_host.GlobalFilter.SubmissionTypeFilter = true;
}

void TFrmFiltersSetting::clbCountriesClickCheck()
{
    // While this is set, cbAll1Click returns at once, so updating the "All" box cannot overwrite
    // the individual choices in the list. The sequence and type handlers below follow the same
    // pattern.
    isOnClickingCheck = true;
    syncAllBox(cbAll1, clbCountries);
    isOnClickingCheck = false;
    m_host.GlobalFilter.CountryFilter = true;
}

void TFrmFiltersSetting::clbSequencesFilterClickCheck()
{
    isOnClickingCheck = true;
    syncAllBox(cbAll2, clbSequencesFilter);
    isOnClickingCheck = false;
    m_host.GlobalFilter.SequenceFilter = true;
}

void TFrmFiltersSetting::clbSTClickCheck()
{
    isOnClickingCheck = true;
    syncAllBox(cbAll3, clbST);
    isOnClickingCheck = false;
    m_host.GlobalFilter.SubmissionTypeFilter = true;
}

// ---- OK ----

TSectionFilterEntry TFrmFiltersSetting::EntryOf(QTreeWidgetItem* Node) const
{
    TSectionFilterEntry entry;
    entry.TagName = Node->data(0, TagNameRole).toString();
    entry.Title = Node->text(0);
    entry.ChangeFrom = Node->data(0, ChangeFromRole).toString();
    // The entry takes the node's present check, not the state it was loaded with, so the saved
    // file reflects what the user sees.
    entry.Shown = Node->checkState(0) != Qt::Unchecked;
    for (int i = 0; i < Node->childCount(); ++i) entry.Children.push_back(EntryOf(Node->child(i)));
    return entry;
}

bool TFrmFiltersSetting::SaveSectionFilterSettings()
{
    const QString fileName = GetUserSectionFilterSettingsFileName(m_parse);
    // Only an existing file is rewritten. LoadSectionFilterTree arranges for the user's file, so
    // when that did not succeed there is nothing to save to.
    if (fileName.isEmpty() || !QFileInfo::exists(fileName)) return false;
    std::vector<TSectionFilterEntry> modules;
    for (int i = 0; i < VSTSectionSet->topLevelItemCount(); ++i)
        modules.push_back(EntryOf(VSTSectionSet->topLevelItem(i)));
    // The leading :: selects the free function; without it the member of the same name would hide
    // it and the call would not compile.
    return ::SaveSectionFilterSettings(fileName, modules);
}

void TFrmFiltersSetting::RebuildFilteredSectionsNameList()
{
    // Fills the host's own list in place, so it holds the new hidden sections as soon as OK is
    // handled.
    QStringList& list = m_host.FilteredSectionsNameList;
    list.clear();
    const int modules = std::min(5, VSTSectionSet->topLevelItemCount());
    for (int i = 0; i < modules; ++i) {
        QList<QTreeWidgetItem*> stack{VSTSectionSet->topLevelItem(i)};
        while (!stack.isEmpty()) {
            QTreeWidgetItem* n = stack.takeFirst();
            // Children are put in front in reverse order, so the first child is taken next and the
            // walk follows the order on screen. For children A and B, B is prepended first and
            // then A, giving A, B.
            for (int c = n->childCount() - 1; c >= 0; --c) stack.prepend(n->child(c));
            if (n->checkState(0) != Qt::Unchecked) continue;
            const QString tag = n->data(0, TagNameRole).toString().trimmed();
            if (tag.isEmpty() || list.contains(tag)) continue;
            list << tag;
            // A hidden section is listed under its ChangeFrom name as well, when it has one,
            // directly after its tag. Names already in the list are not repeated.
            const QString older = n->data(0, ChangeFromRole).toString().trimmed();
            if (!older.isEmpty() && !list.contains(older)) list << older;
        }
    }
}

void TFrmFiltersSetting::btnOkClick()
{
    // The order matters only when both ends are checked, and a range of a single day is accepted.
    // On a bad range the dialog stays open and nothing has been saved yet.
    if (dtpDateFrom->Checked() && dtpDateTo->Checked() && dtpDateFrom->Date() > dtpDateTo->Date()) {
        TalveraMessageDlg(
            LangText("str.filtertodate.before.filterfromdate", "The end of the date range lies before its start."),
            TalveraCaption(), mtWarning, {mbOK});
        dtpDateTo->Edit()->setFocus();
        return;
    }
    SaveSectionFilterSettings();
    RebuildFilteredSectionsNameList();
    QStringList unchecked;
    // Hidden countries are kept as display texts, not codes, because FormShow looks for those
    // texts in CountryFilterStr. Two unchecked rows, France and Spain, give "France,Spain"; when
    // all are checked the text is empty.
    for (int i = 0; i < clbCountries->count(); ++i)
        if (clbCountries->item(i)->checkState() != Qt::Checked) unchecked << clbCountries->item(i)->text();
    strCountries = unchecked.join(QLatin1Char(','));
    accept();
}

void TFrmFiltersSetting::ApplyToGlobalFilter()
{
    // Expects btnOkClick to have accepted the dialog, since strCountries and
    // FilteredSectionsNameList are prepared there.
    TGlobalFilter& f = m_host.GlobalFilter;
    const TBackboneInfoManager* b = m_parse.BackboneInfoManager;
    const QString region = Region();

    // Dates: a checked end is that day at 0:00; an unchecked one takes the open folder's extreme.
    if (dtpDateFrom->Checked() || dtpDateTo->Checked()) {
        // One checked end is enough to switch the filter on. If only the start is checked, at
        // 2020-03-01, the range runs from that day at 0:00 to MaxSubmissionDate. If both stored
        // ends are valid, the next dialog shows both as checked.
        f.SubmissionDateFilter = true;
        f.SubmDateFrom = dtpDateFrom->Checked() ? QDateTime(dtpDateFrom->Date(), QTime(0, 0))
                                                : (b ? b->MinSubmissionDate : QDateTime());
        f.SubmDateTo =
            dtpDateTo->Checked() ? QDateTime(dtpDateTo->Date(), QTime(0, 0)) : (b ? b->MaxSubmissionDate : QDateTime());
    } else {
        f.SubmissionDateFilter = false;
    }

    f.SubmissionTypeFilters.clear();
    int checkedTypes = 0;
    for (int i = 0; i < clbST->count(); ++i)
        if (clbST->item(i)->checkState() == Qt::Checked) {
            // Checked types are collected here, while the loop below collects unchecked sequences,
            // matching how FormShow reads the two lists.
            f.SubmissionTypeFilters << clbST->item(i)->data(Qt::UserRole).toString();
            ++checkedTypes;
        }
    f.SequenceFilters.clear();
    for (int i = 0; i < clbSequencesFilter->count(); ++i)
        if (clbSequencesFilter->item(i)->checkState() != Qt::Checked)
            f.SequenceFilters << clbSequencesFilter->item(i)->data(Qt::UserRole).toString();

    if (region == QLatin1String("eu") || region == QLatin1String("gc")) {
        f.CountryFilterStr = strCountries;
        // The flag follows the text, so checking every country again switches the country filter
        // off. In other regions both values stay as they were.
        f.CountryFilter = !strCountries.isEmpty();
    }

    // A checked box means "show" and a set flag means "hide", hence the inversion for the modules
    // and operations.
    f.Module1Filter = !cbM1->isChecked();
    f.Module2Filter = !cbM2->isChecked();
    f.Module3Filter = !cbM3->isChecked();
    f.Module4Filter = !cbM4->isChecked();
    f.Module5Filter = !cbM5->isChecked();
    f.OperationNewFilter = !cbNew->isChecked();
    f.OperationAppendFilter = !cbAppend->isChecked();
    f.OperationReplaceFilter = !cbReplace->isChecked();
    f.OperationDeleteFilter = !cbDelete->isChecked();

    // Filtered sums up whether anything is restricted. Types count through the comparison because
    // their list names what is shown: 4 of 6 checked sets it, 6 of 6 does not, and an empty list
    // gives 0 < 0, which is false.
    f.Filtered = f.Module1Filter || f.Module2Filter || f.Module3Filter || f.Module4Filter || f.Module5Filter
        || f.OperationNewFilter || f.OperationAppendFilter || f.OperationReplaceFilter || f.OperationDeleteFilter
        || checkedTypes < clbST->count() || f.SubmissionDateFilter || !m_host.FilteredSectionsNameList.isEmpty()
        || !f.SequenceFilters.isEmpty();
    // Comes after the country block above, so for EU and GCC it uses the value just computed from
    // strCountries.
    f.Filtered = f.Filtered || f.CountryFilter;
}
