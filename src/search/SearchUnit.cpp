/*
 * Builds the modal search dialog with its table-of-contents and study pages, and turns the state
 * of its widgets into a TSearchOptions. PrepareForApplication fills the lists for one application,
 * InitSubmissionList sets the sequences, SelectPage picks the page, and FormShow adapts the
 * controls to the region at each showing. A click on Search runs GeneralSearch or StudySearch, and
 * valid options leave through searchRequested before the dialog closes. The flag m_settingChecks
 * is shared by the check handlers and keeps changes made by code from being treated as user
 * clicks.
 */
#include "search/SearchUnit.h"

#include "foundation/LangModule.h"
#include "common/ProgramLog.h"
#include "foundation/Settings.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/ModelHelpers.h"
#include "parsing/ApplicationReader.h"
#include "parsing/ValidValues.h"
#include "trees/TreeFilters.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmSearch* frmSearch = nullptr;

namespace {

// The stored pointer is borrowed from the object in m_validValues, so an entry or value node may
// be read through it just as long as that object is kept.
constexpr int kValueRole = Qt::UserRole + 1; // the TValidValueItem* of an entry or value node
constexpr int kCodeRole = Qt::UserRole + 2; // the code of a carried submission type
// Entries added from plain settings texts never set this role. Their data is then an invalid
// QVariant, whose toInt() gives 0, the "none" case.
constexpr int kKindRole = Qt::UserRole + 3; // 0 none, 1 TSubmissionType, 2 US 3.3 type
constexpr int kLevelRole = Qt::UserRole + 4; // category tree: 1 category, 2 value

// Returns the pointer it was given, so that a widget can be created, named and stored in its
// member in a single expression.
template <class W> W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The constructor puts the item into the list at once, so setting its flags and check state
// already raises itemChanged. Callers either block the list's signals or hold m_settingChecks. In
// a sorted list the row is not known beforehand, so callers add further data through the returned
// pointer, not by row.
QListWidgetItem* addCheckItem(QListWidget* list, const QString& text, bool checked)
{
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TAllCheckBox::TAllCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) { setTristate(true); }

// Qt calls this on a click. The plain tristate cycle would let the user reach the grayed state;
// here a click just swaps checked and unchecked, and gray is set by UpdateAllBox alone. A click on
// a gray box still emits clicked, which ApplyAllBox then ignores.
void TAllCheckBox::nextCheckState()
{
    if (checkState() == Qt::PartiallyChecked) return; // a grayed box stays as it is
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// ---------------------------------------------------------------------------------------------

TfrmSearch::TfrmSearch(TFullTextAddress FullTextAddress, QWidget* parent)
    : QDialog(parent), m_fullTextAddress(std::move(FullTextAddress))
{
    setObjectName(QStringLiteral("frmSearch"));
    setWindowTitle(QStringLiteral("Search"));
    setModal(true);
    // Every widget below is created with a Qt parent, which owns and deletes it; the members are
    // plain pointers for later access.
    auto* layout = new QVBoxLayout(this);
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    layout->addWidget(PageControl1);

    // ---- Table of contents ----
    tsTOC = named(new QWidget(PageControl1), "tsTOC");
    PageControl1->addTab(tsTOC, QStringLiteral("Table of Contents Search"));
    auto* toc = new QGridLayout(tsTOC);
    auto* gbSearch = named(new QGroupBox(QStringLiteral(" Search String  "), tsTOC), "gbSearchString");
    auto* gs = new QVBoxLayout(gbSearch);
    edtSearch = named(new QLineEdit(gbSearch), "edtSearch");
    chkSections = named(new QCheckBox(QStringLiteral("Include section headings"), gbSearch), "chkSections");
    cbReplaceOrDel =
        named(new QCheckBox(QStringLiteral("Include replaced or deleted documents"), gbSearch), "cbReplaceOrDel");
    cbSearchInPDF = named(new QCheckBox(QStringLiteral("Full-text search (This will take a long time)"), gbSearch),
                          "cbSearchInPDF");
    // The element type is spelled out because the braces mix a line edit with check boxes, from
    // which no common type can be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{edtSearch, chkSections, cbReplaceOrDel, cbSearchInPDF})
        gs->addWidget(w);
    toc->addWidget(gbSearch, 0, 0, 1, 2);

    auto* gbModules = named(new QGroupBox(QStringLiteral(" Modules "), tsTOC), "gbModules");
    auto* gm = new QVBoxLayout(gbModules);
    // The order of both arrays matters: index i becomes cbM[i] and later Options.Modules[i], so
    // index 0 has to stay m1 and index 4 m5.
    const char* moduleNames[5] = {"cbM1", "cbM2", "cbM3", "cbM4", "cbM5"};
    const char* moduleTexts[5] = {"1. Regional Administrative Information", "2. Summaries", "3. Quality",
                                  "4. Nonclinical Study Reports", "5. Clinical Study Reports"};
    for (int i = 0; i < 5; ++i) {
        cbM[i] = named(new QCheckBox(QString::fromLatin1(moduleTexts[i]), gbModules), moduleNames[i]);
        cbM[i]->setChecked(true);
        gm->addWidget(cbM[i]);
    }
    toc->addWidget(gbModules, 1, 0);

    auto* gbDates = named(new QGroupBox(QStringLiteral(" Submission Dates "), tsTOC), "gbDates");
    auto* gd = new QGridLayout(gbDates);
    chkDateFrom = named(new QCheckBox(QStringLiteral("From"), gbDates), "chkDateFrom");
    dtpDateFrom = named(new QDateEdit(QDate::currentDate(), gbDates), "dtpDateFrom");
    chkDateTo = named(new QCheckBox(QStringLiteral("To"), gbDates), "chkDateTo");
    dtpDateTo = named(new QDateEdit(QDate::currentDate(), gbDates), "dtpDateTo");
    // The date fields start disabled to match their unchecked boxes; the toggled connections below
    // then keep each field enabled exactly while its box is checked.
    for (QDateEdit* d : {dtpDateFrom, dtpDateTo}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setEnabled(false);
    }
    connect(chkDateFrom, &QCheckBox::toggled, dtpDateFrom, &QWidget::setEnabled);
    connect(chkDateTo, &QCheckBox::toggled, dtpDateTo, &QWidget::setEnabled);
    gd->addWidget(chkDateFrom, 0, 0);
    gd->addWidget(dtpDateFrom, 0, 1);
    gd->addWidget(chkDateTo, 1, 0);
    gd->addWidget(dtpDateTo, 1, 1);
    toc->addWidget(gbDates, 2, 0);

    // Builds a titled group with a check list and its "All" box. The list and box come back
    // through the reference parameters, and they must be set before wireAllBox, which captures the
    // two pointers by value. The group itself is returned for the caller to place.
    auto listGroup = [this](QWidget* parent, const char* groupName, const QString& caption, const char* listName,
                            const char* boxName, QListWidget*& list, TAllCheckBox*& box) {
        auto* group = named(new QGroupBox(caption, parent), groupName);
        auto* l = new QVBoxLayout(group);
        list = named(new QListWidget(group), listName);
        box = named(new TAllCheckBox(QStringLiteral("All"), group), boxName);
        l->addWidget(list);
        l->addWidget(box);
        wireAllBox(list, box);
        return group;
    };
    toc->addWidget(listGroup(tsTOC, "gbSubmissionTypes", QStringLiteral(" Submission Types "), "clbST", "cbCheckAllST",
                             clbST, cbCheckAllST),
                   1, 1);
    toc->addWidget(listGroup(tsTOC, "gbSequences", QStringLiteral("Sequences"), "clbSubmissions", "ckbAll",
                             clbSubmissions, ckbAll),
                   2, 1);
    // Kept in a member, unlike the other two groups on this page, because PrepareForApplication
    // shows or hides it.
    gbCountries = listGroup(tsTOC, "gbCountries", QStringLiteral(" Countries "), "clbCountries", "cbAllCountries",
                            clbCountries, cbAllCountries);
    toc->addWidget(gbCountries, 3, 0, 1, 2);

    // ---- Studies ----
    tsSS = named(new QWidget(PageControl1), "tsSS");
    PageControl1->addTab(tsSS, QStringLiteral("Study Search"));
    auto* ss = new QVBoxLayout(tsSS);
    gbSSS = named(new QGroupBox(QStringLiteral(" Search String (Study Number/Study Title)"), tsSS), "gbSSS");
    auto* gss = new QVBoxLayout(gbSSS);
    EdtSearchSTF = named(new QLineEdit(gbSSS), "EdtSearchSTF");
    auto* kinds = new QHBoxLayout;
    CBNonClinical = named(new QCheckBox(QStringLiteral("Non-clinical"), gbSSS), "CBNonClinical");
    CBClinical = named(new QCheckBox(QStringLiteral("Clinical"), gbSSS), "CBClinical");
    CBNonClinical->setChecked(true);
    CBClinical->setChecked(true);
    kinds->addWidget(CBNonClinical);
    kinds->addWidget(CBClinical);
    kinds->addStretch(1);
    gss->addWidget(EdtSearchSTF);
    gss->addLayout(kinds);
    ss->addWidget(gbSSS);
    gbStudyIC = named(new QGroupBox(QStringLiteral("Study Category"), tsSS), "gbStudyIC");
    auto* gic = new QVBoxLayout(gbStudyIC);
    VSTCategory = named(new QTreeWidget(gbStudyIC), "VSTCategory");
    VSTCategory->setHeaderHidden(true);
    VSTCategory->setColumnCount(1);
    gic->addWidget(VSTCategory);
    ss->addWidget(gbStudyIC, 1);
    // VSTCategoryChecked changes further nodes, and each change raises itemChanged again. Without
    // the flag the handler would call itself for its own changes.
    connect(VSTCategory, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (!m_settingChecks) VSTCategoryChecked(item);
    });
    gbStudyDFT = listGroup(tsSS, "gbStudyDFT", QStringLiteral("Study Document File Tag"), "clbFileTag", "cbAllFileTag",
                           clbFileTag, cbAllFileTag);
    clbFileTag->setSortingEnabled(true);
    // Setting the state by code does not emit clicked, so this does not touch the still empty
    // list.
    cbAllFileTag->setCheckState(Qt::Checked);
    ss->addWidget(gbStudyDFT, 1);

    // ---- Below the pages ----
    lblWait = named(new QLabel(QStringLiteral("Preparing search, please wait..."), this), "lblWait");
    lblWait->hide();
    layout->addWidget(lblWait);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnSearch = named(new QPushButton(QStringLiteral("Search"), this), "btnSearch");
    btnSearch->setDefault(true);
    btnCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
    buttons->addWidget(btnSearch);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after both tabs are in place: adding the first tab already makes it current and
    // emits currentChanged, which would otherwise run the page change, and its pageChanged signal,
    // during construction.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) { PageControl1Change(page); });
}

// Page 1 is the study page, by the order in which the constructor adds the tabs. IsStudy and the
// caption follow the page here, whether the user or SelectPage chose it.
void TfrmSearch::PageControl1Change(int Page)
{
    IsStudy = Page == 1;
    setWindowTitle(IsStudy ? LangText("msg.searchunit.study.search", "Study Search")
                           : LangText("msg.searchunit.toc.search", "Table of Contents Search"));
    emit pageChanged(Page);
}

TfrmSearch::~TfrmSearch() = default;

// Links a list and its "All" box in both directions. The box side listens to clicked and not to a
// state signal, so that states set by UpdateAllBox or PrepareForApplication are not pushed back
// onto the items.
void TfrmSearch::wireAllBox(QListWidget* List, TAllCheckBox* Box)
{
    connect(List, &QListWidget::itemChanged, this, [this, List, Box](QListWidgetItem*) {
        if (!m_settingChecks) UpdateAllBox(List, Box);
    });
    connect(Box, &QCheckBox::clicked, this, [this, List, Box] {
        m_settingChecks = true;
        ApplyAllBox(List, Box);
        m_settingChecks = false;
    });
}

// Derives the box from the items: with 5 entries, 0 checked gives unchecked, 5 gives checked and 2
// gives gray. Zero is tested first, so an empty list gives unchecked although its count also
// equals the number checked.
void TfrmSearch::UpdateAllBox(QListWidget* List, QCheckBox* Box)
{
    int checked = 0;
    for (int i = 0; i < List->count(); ++i) checked += List->item(i)->checkState() == Qt::Checked ? 1 : 0;
    const QSignalBlocker block(Box);
    if (checked == 0)
        Box->setCheckState(Qt::Unchecked);
    else if (checked == List->count())
        Box->setCheckState(Qt::Checked);
    else
        Box->setCheckState(Qt::PartiallyChecked);
}

// Copies the state of the box to every item. Gray names no single state for the items, so it
// leaves a mixed selection as it is. The list's signals are blocked, as otherwise each item
// changed would raise itemChanged.
void TfrmSearch::ApplyAllBox(QListWidget* List, QCheckBox* Box)
{
    if (Box->checkState() == Qt::PartiallyChecked) return;
    const QSignalBlocker block(List);
    for (int i = 0; i < List->count(); ++i) List->item(i)->setCheckState(Box->checkState());
    List->viewport()->update();
}

// Replaces the sequences, all unchecked. A single sequence is checked at once, as there is nothing
// to choose. With three sequences the box ends up unchecked, not gray, so GeneralSearch applies no
// sequence filter until the user checks some of them.
void TfrmSearch::InitSubmissionList(const QStringList& lstSubm)
{
    const QSignalBlocker block(clbSubmissions);
    clbSubmissions->clear();
    for (const QString& s : lstSubm) addCheckItem(clbSubmissions, s, false);
    if (clbSubmissions->count() == 1) CheckAllSubmissions();
    UpdateAllBox(clbSubmissions, ckbAll);
}

// With the signals blocked the box is not updated item by item, hence the explicit update at the
// end. When InitSubmissionList calls this, the inner blocker restores the outer blocked state and
// does not release it.
void TfrmSearch::CheckAllSubmissions()
{
    const QSignalBlocker block(clbSubmissions);
    for (int i = 0; i < clbSubmissions->count(); ++i) clbSubmissions->item(i)->setCheckState(Qt::Checked);
    UpdateAllBox(clbSubmissions, ckbAll);
}

// Appends to the list passed in without clearing it, so the caller has to hand over an empty one
// to get just the checked sequences.
void TfrmSearch::GetCheckedSubmissions(QStringList& lstSubm) const
{
    for (int i = 0; i < clbSubmissions->count(); ++i)
        if (clbSubmissions->item(i)->checkState() == Qt::Checked) lstSubm << clbSubmissions->item(i)->text();
}

// Keeps the valid values for the last key and reads them again when the key changes. An
// application without ApplicationInfo counts as not US 3.3 and is keyed by its study-file version.
void TfrmSearch::LoadValidValues(TOpenedApplication& Parse)
{
    const bool is33 = Parse.ApplicationInfo && Parse.ApplicationInfo->ContainsUS33Sequence;
    // The file depends on the application: US 3.3, or the study-file version.
    const QString key = is33 ? QStringLiteral("3.3") : QStringLiteral("stf ") + Parse.STFFileVersion;
    // The object is tested as well as the key: after a failed read the key is stored but the
    // object is null, so the next call tries again.
    if (m_validValues && key == m_validValuesKey) return;
    try {
        TApplicationReader reader(Parse);
        m_validValues = is33 ? reader.ParseValidValueObject33() : reader.ParseValidValueObject();
    } catch (const std::exception& e) {
        // Drops values that belong to the previous key. PrepareForApplication then finds null and
        // leaves the category tree and the tag list empty.
        m_validValues.reset();
        WriteLog(QStringLiteral("TfrmSearch: the valid values could not be read: ") + QString::fromUtf8(e.what()));
    }
    m_validValuesKey = key;
}

// Resets the dialog for an application; the search texts keep their content. Region must be set
// before the call, as it selects the settings list of submission types. The check handlers stay
// silent until the flag is cleared at the end, so the "All" boxes are brought into line
// explicitly.
void TfrmSearch::PrepareForApplication(TOpenedApplication& Parse)
{
    m_settingChecks = true;
    cbReplaceOrDel->setChecked(true);
    for (QCheckBox* b : cbM) b->setChecked(true);

    // Submission types.
    clbST->clear();
    // Stays on for later calls too, so each type goes to its sorted place as it is added.
    clbST->setSortingEnabled(true);
    TApplicationInfo* app = Parse.ApplicationInfo;
    bool any = false;
    if (app) {
        for (const auto& entry : app->GetAllSubmissionTypes()) {
            const TSubmissionType* t = entry.Object.get();
            if (!t) continue;
            QListWidgetItem* item = addCheckItem(clbST, t->Display, false);
            item->setData(kCodeRole, t->Code);
            item->setData(kKindRole, 1);
            any = true;
        }
    }
    // The settings are a fallback for an application that supplied no types of its own; the two
    // sources are never mixed. A region without a branch below leaves the list empty.
    if (!any && Parse.Catalog().UserSettings) {
        const TSettings& st = *Parse.Catalog().UserSettings;
        QStringList texts;
        if (Region == QLatin1String("eu"))
            texts = st.EUSubmTpesDisp.items();
        else if (Region == QLatin1String("ch"))
            texts = st.CHSubmTypesDisp.items();
        else if (Region == QLatin1String("za"))
            texts = st.ZASubmTypesDisp.items();
        else if (Region == QLatin1String("gc"))
            texts = st.GCSubmTypesDisp.items();
        else if (Region == QLatin1String("tw"))
            texts = st.TWSubmTpesDisp.items();
        else if (Region == QLatin1String("ca"))
            texts = st.CASubmTpesDisp.items();
        else if (Region == QLatin1String("jp"))
            FillSubmissionTypeList(Parse, texts);
        else if (Region == QLatin1String("us")) {
            // A missing application or a version that is not a number keeps ok false and takes the
            // older list. For example "2.01" also takes the older list, while "3.3" is not below
            // 3.3 and takes the US 3.3 types with their codes.
            bool ok = false;
            const double version = app ? app->RegionDtdVersion.toDouble(&ok) : 0.0;
            if (!ok || version < 3.3) {
                texts = st.USSubmTpesDisp.items();
            } else {
                for (const auto* t : st.US33Feature.SubmissionTypes) {
                    if (!t) continue;
                    QListWidgetItem* item = addCheckItem(clbST, t->Display, false);
                    item->setData(kCodeRole, t->Code);
                    item->setData(kKindRole, 2);
                }
            }
        }
        // These entries carry neither code nor kind, so GeneralSearch passes on their text with
        // both type flags false.
        for (const QString& t : texts) addCheckItem(clbST, t, false);
    }
    clbSubmissions->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // Countries of the application's envelopes.
    clbCountries->clear();
    for (const QString& c : GetAllCountries(Parse)) addCheckItem(clbCountries, c, true);
    gbCountries->setVisible(clbCountries->count() > 0);

    // Starts with everything checked, which means no filter. Setting the box by code emits no
    // clicked signal, so ApplyAllBox is called to carry the state to the items, including the
    // types added unchecked above.
    for (auto [list, box] :
         {std::pair{clbST, cbCheckAllST}, std::pair{clbSubmissions, ckbAll}, std::pair{clbCountries, cbAllCountries}}) {
        box->setCheckState(Qt::Checked);
        ApplyAllBox(list, box);
    }
    // Unchecking also disables the date fields through toggled; the dates in them are kept.
    chkDateFrom->setChecked(false);
    chkDateTo->setChecked(false);

    // Study categories and file tags.
    LoadValidValues(Parse);
    // Must follow LoadValidValues closely: when that call replaces the object, the old entries
    // still hold pointers into the previous one.
    VSTCategory->clear();
    clbFileTag->clear();
    if (const TValidValueObject* vv = m_validValues.get()) {
        for (const auto& category : vv->ValidValueCategoryList) {
            auto* node = new QTreeWidgetItem(VSTCategory, QStringList{category->name});
            node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
            node->setCheckState(0, Qt::Checked);
            node->setData(0, kLevelRole, 1);
            for (const auto& item : category->ValidValueItemList) {
                auto* value = new QTreeWidgetItem(
                    node, QStringList{QLatin1Char('[') + item->Realm + QLatin1Char(']') + item->Value});
                value->setFlags(value->flags() | Qt::ItemIsUserCheckable);
                value->setCheckState(0, Qt::Checked);
                value->setData(0, kLevelRole, 2);
                // Stored as const void*, and StudySearch has to read it back as exactly that type
                // before casting; asking the QVariant for an unrelated type would yield null.
                value->setData(0, kValueRole, QVariant::fromValue(static_cast<const void*>(item.get())));
            }
        }
        // Sorts the values inside each category as well. Their labels begin with the realm in
        // brackets, as in "[us]" before the value, so values of one realm stand together.
        VSTCategory->sortItems(0, Qt::AscendingOrder);
        if (vv->ValidValueFileTag)
            for (const auto& item : vv->ValidValueFileTag->ValidValueItemList) {
                QListWidgetItem* entry = addCheckItem(
                    clbFileTag, QStringLiteral("[") + item->Realm + QStringLiteral("] ") + item->Value, true);
                entry->setData(kValueRole, QVariant::fromValue(static_cast<const void*>(item.get())));
            }
    }
    // Every tag was added checked, so the box becomes checked, or unchecked when there are no
    // tags.
    UpdateAllBox(clbFileTag, cbAllFileTag);
    m_settingChecks = false;
}

// Keeps a category and its values consistent. Checking a value checks its category; unchecking one
// clears the category just when no other value is left checked. With 3 values and one unchecked,
// the category therefore stays checked, so a checked category does not mean that all its values
// are.
void TfrmSearch::VSTCategoryChecked(QTreeWidgetItem* item)
{
    m_settingChecks = true;
    const Qt::CheckState state = item->checkState(0);
    if (QTreeWidgetItem* category = item->parent()) {
        if (state == Qt::Checked) {
            category->setCheckState(0, Qt::Checked);
        } else {
            bool anyChecked = false;
            for (int i = 0; i < category->childCount(); ++i)
                anyChecked = anyChecked || category->child(i)->checkState(0) == Qt::Checked;
            if (!anyChecked) category->setCheckState(0, Qt::Unchecked);
        }
    }
    // Has an effect for a category node alone, whose state goes to all its values; value nodes
    // have no children.
    for (int i = 0; i < item->childCount(); ++i) item->child(i)->setCheckState(0, state);
    m_settingChecks = false;
    VSTCategory->viewport()->update();
}

// Either way PageControl1Change runs: setCurrentIndex reaches it through currentChanged, which Qt
// does not emit when the index stays the same.
void TfrmSearch::SelectPage(int Page)
{
    // The page shown already runs its change too: the caption names it also at the first showing.
    if (PageControl1->currentIndex() == Page)
        PageControl1Change(Page);
    else
        PageControl1->setCurrentIndex(Page);
}

// Qt also sends show events when a minimised window is restored, so FormShow can run several times
// for one opening and has to remain repeatable.
void TfrmSearch::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmSearch::FormShow()
{
    // Hiding the box does not uncheck it, which is why GeneralSearch tests FullTextAvailable
    // again.
    cbSearchInPDF->setVisible(FullTextAvailable);
    cbSearchInPDF->setEnabled(FullTextAvailable);
    const QString& appRegion = ApplicationRegion;
    // Hiding the tab keeps its index, so page 1 still means the study page everywhere else.
    PageControl1->setTabVisible(1, appRegion != QLatin1String("jp"));
    const bool noStudyGroups =
        QStringList{QStringLiteral("eu"), QStringLiteral("ca"), QStringLiteral("au"), QStringLiteral("za"),
                    QStringLiteral("gc"), QStringLiteral("ch"), QStringLiteral("th")}
            .contains(appRegion);
    // Hidden groups keep their entries and check states, and StudySearch still counts and passes
    // them on.
    gbStudyIC->setVisible(!noStudyGroups);
    gbStudyDFT->setVisible(!noStudyGroups);
    gbSSS->setTitle(noStudyGroups ? LangText("str.search.node.extension",
                                             " Search String (Node Extension/Study Number/Study Title)")
                                  : QStringLiteral(" Search String (Study Number/Study Title)"));
    if (DmLang) DmLang->ChangeFormDisplayStrings(this);
    (IsStudy ? EdtSearchSTF : edtSearch)->setFocus();
}

// Fills Options from the first page. On an empty search text it warns, returns the focus to the
// field and gives false with Options untouched, so the dialog can stay open.
bool TfrmSearch::GeneralSearch(TSearchOptions& Options)
{
    // Trimming serves this test alone; a text of blanks is refused, but blanks around a real text
    // are passed on.
    if (edtSearch->text().trimmed().isEmpty()) {
        TalveraMessageDlg(LangText("msg.searchunit.input.searchstring", "Please enter a search string."),
                          TalveraCaption(), mtWarning, {mbOK});
        edtSearch->setFocus();
        return false;
    }
    Options = TSearchOptions();
    Options.IsStudy = false;
    Options.searchCriteria = edtSearch->text();
    Options.IncludeSections = chkSections->isChecked();
    Options.SearcheRepOrDel = cbReplaceOrDel->isChecked();
    for (int i = 0; i < 5; ++i) Options.Modules[i] = cbM[i]->isChecked();
    Options.Region = Region;
    // A list filters only while some, not all, of its entries are checked.
    Options.FilterSequences = ckbAll->checkState() == Qt::PartiallyChecked;
    QStringList sequences;
    GetCheckedSubmissions(sequences);
    Options.CheckedSequences = QSet<QString>(sequences.begin(), sequences.end());
    Options.FilterSubmissionTypes = cbCheckAllST->checkState() == Qt::PartiallyChecked;
    for (int i = 0; i < clbST->count(); ++i) {
        const QListWidgetItem* item = clbST->item(i);
        if (item->checkState() != Qt::Checked) continue;
        TSearchTypeEntry entry;
        entry.Text = item->text();
        entry.Code = item->data(kCodeRole).toString();
        entry.HasSubmissionType = item->data(kKindRole).toInt() == 1;
        entry.IsUS33Type = item->data(kKindRole).toInt() == 2;
        Options.CheckedTypes << entry;
    }
    // An unchecked box leaves the default null date, whatever its disabled field shows.
    if (chkDateFrom->isChecked()) Options.DateFrom = dtpDateFrom->date();
    if (chkDateTo->isChecked()) Options.DateTo = dtpDateTo->date();
    Options.FilterCountries = clbCountries->count() > 0 && cbAllCountries->checkState() == Qt::PartiallyChecked;
    for (int i = 0; i < clbCountries->count(); ++i)
        if (clbCountries->item(i)->checkState() == Qt::Checked)
            Options.CheckedCountries << clbCountries->item(i)->text();
    Options.isFullTextSearch = FullTextAvailable && cbSearchInPDF->isChecked();
    // The address is built from the text as typed, and just when a full-text search will run.
    if (Options.isFullTextSearch) Options.fullTextSearchCallbackURL = m_fullTextAddress(Options.searchCriteria);
    return true;
}

// Fills Options from the study page. It needs a search text and at least one of the two study
// kinds; otherwise it warns and returns false before touching Options.
bool TfrmSearch::StudySearch(TSearchOptions& Options)
{
    if (EdtSearchSTF->text().trimmed().isEmpty()) {
        TalveraMessageDlg(LangText("msg.searchunit.input.searchstring", "Please enter a search string."),
                          TalveraCaption(), mtWarning, {mbOK});
        EdtSearchSTF->setFocus();
        return false;
    }
    if (!CBNonClinical->isChecked() && !CBClinical->isChecked()) {
        TalveraMessageDlg(
            LangText("msg.searchunit.must.choose.clinical.option", "Please choose non-clinical, clinical or both."),
            TalveraCaption(), mtWarning, {mbOK});
        EdtSearchSTF->setFocus();
        return false;
    }
    Options = TSearchOptions();
    Options.IsStudy = true;
    Options.Region = Region;
    Options.StudyCriteria = EdtSearchSTF->text();
    Options.NonClinical = CBNonClinical->isChecked();
    Options.Clinical = CBClinical->isChecked();
    // Counts the value nodes, not the categories. Two categories with 3 and 2 values, one of them
    // unchecked, give allAttr 5 and checkedAttr 4, which tells a full selection from a partial
    // one.
    for (int c = 0; c < VSTCategory->topLevelItemCount(); ++c) {
        QTreeWidgetItem* category = VSTCategory->topLevelItem(c);
        for (int v = 0; v < category->childCount(); ++v) {
            QTreeWidgetItem* value = category->child(v);
            ++Options.allAttr;
            if (value->checkState(0) != Qt::Checked) continue;
            ++Options.checkedAttr;
            // Passes on a borrowed pointer, so the options must not be used after the valid values
            // in m_validValues have been released.
            Options.CheckedCategoryValues
                << static_cast<const TValidValueItem*>(value->data(0, kValueRole).value<const void*>());
        }
    }
    // The same pair of counts for the file tags; with no tags both are 0.
    Options.allFT = clbFileTag->count();
    for (int i = 0; i < clbFileTag->count(); ++i) {
        if (clbFileTag->item(i)->checkState() != Qt::Checked) continue;
        ++Options.checkedFT;
        Options.CheckedFileTags << static_cast<const TValidValueItem*>(
            clbFileTag->item(i)->data(kValueRole).value<const void*>());
    }
    return true;
}

// Reads the page actually shown to choose the check to run. A refused input returns early with the
// dialog still open; otherwise the dialog ends as accepted, or as rejected after an exception,
// which is logged.
void TfrmSearch::btnSearchClick()
{
    try {
        TSearchOptions options;
        const bool ok = PageControl1->currentIndex() == 1 ? StudySearch(options) : GeneralSearch(options);
        if (!ok) return;
        IsStudy = options.IsStudy;
        // Hidden before the signal, since directly connected slots run inside the emit and the
        // modal dialog would otherwise stay on screen until they return.
        hide();
        emit searchRequested(options);
        // The dialog ends whatever happened above.
        done(QDialog::Accepted);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("TfrmSearch.btnSearchClick(), error msg: ") + QString::fromUtf8(e.what()));
        done(QDialog::Rejected);
    }
}
