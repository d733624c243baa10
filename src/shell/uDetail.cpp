#include "shell/uDetail.h"

#include "foundation/DisplayLookups.h"
#include "common/FileKinds.h"
#include "common/Folders.h"
#include "foundation/HandshakeMsg.h"
#include "foundation/LangModule.h"
#include "foundation/Settings.h"
#include "foundation/widgets/ControlPositions.h"
#include "parsing/Envelopes.h"
#include "parsing/Lifecycle.h"
#include "parsing/ModelHelpers.h"
#include "parsing/ParseModule.h"
#include "parsing/USAdmin.h"
#include "checksum/ChecksumController.h"
#include "shell/HandoffSession.h"
#include "shell/ItemDisplayText.h"
#include "shell/UMain.h"
#include "shell/uSubmissionHistory.h"
#include "trees/TreeImages.h"

#include <QComboBox>
#include <QDialog>
#include <QPalette>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

class TEu20Envelope;
class TEU30Envelope;
class TGC10Envelope;
class TGC15Envelope;

// The one "Properties" dialog of leaves and sequences: one page per kind of data, of which a
// builder shows one or two.
class TFrmDetail : public QDialog {
public:
    TFrmDetail(std::shared_ptr<TOpenedApplication> document, QWidget* parent);

    // The application the dialog shows a part of (its catalog names the codes); kept while it shows.
    const std::shared_ptr<TOpenedApplication> Document;
    TLeafInfo* LeafInfo = nullptr;
    TSubmissionInfo* InternalSubmInfo = nullptr;
    QString InternalSeqNum;
    QTreeView* vstTree = nullptr;

    QTabWidget* pcDetail = nullptr;
    QPushButton* btnOK = nullptr;
    QLabel* lbContainerFile = nullptr;
    QTimer* Timer1 = nullptr;

    // Pages in index order.
    QWidget *tsSubmInfo = nullptr, *tsEnvelopes = nullptr, *tsLeaf = nullptr, *tsECTD = nullptr,
            *tsSubmissionInfo = nullptr, *tsStudy = nullptr, *tsJP = nullptr, *TabSubmDescriptor = nullptr,
            *tsGCSubmission = nullptr, *tsZASubmission = nullptr, *tsAUSubmission = nullptr, *tsTHSubmission = nullptr;

    // Leaf page.
    QLineEdit *EdtSequenceNumber = nullptr, *EdtCurrentStatus = nullptr, *EdtFileSize = nullptr,
              *EdtVerifyResult = nullptr;
    QPlainTextEdit *MMFolderTitle = nullptr, *MMCTDSection = nullptr, *MMRelativePath = nullptr, *MMRootPath = nullptr;
    QToolButton* btnLifecycleStatus = nullptr;
    // Technical page.
    QLineEdit *EdtOperation = nullptr, *EdtFontLibrary = nullptr, *EdtChecksum = nullptr, *EdtOrigUrl = nullptr,
              *EdtApplicationVersion = nullptr, *EdtKeywords = nullptr, *EdtLeafID = nullptr, *EdtVersion = nullptr,
              *EdtChecksumType = nullptr, *EdtXmlnsXlink = nullptr, *EdtlXlinkType = nullptr, *EdtXlinkRole = nullptr,
              *EdtXlinkHref = nullptr, *EdtXlinkShow = nullptr, *EdtXmlLang = nullptr, *EdtXlinkActuate = nullptr;
    // Study page.
    QLineEdit* EdtStudyNumber = nullptr;
    QPlainTextEdit* MMStudyTitle = nullptr;
    QTreeWidget *lvFileTags = nullptr, *lvProperties = nullptr;
    // US and TW page.
    QLineEdit *EdtCompanyName = nullptr, *EdtSubmDate = nullptr, *EdtAppNumber = nullptr, *EdtAppType = nullptr,
              *EdtSubmType = nullptr, *EdtSeqNumber = nullptr;
    QTreeWidget* lvProducts = nullptr;
    QListWidget* lstRelatedSeq = nullptr;
    QPlainTextEdit* MMSubmDescUS = nullptr;
    // EU and CH page.
    QGroupBox *gbEU = nullptr, *gbCH = nullptr;
    QComboBox* countryList = nullptr;
    QLabel* lbATC = nullptr;
    QLineEdit *EdtEuApplication = nullptr, *EdtEuApplicant = nullptr, *EdtEuAgencyName = nullptr, *EdtEuAtc = nullptr,
              *EdtEuSub = nullptr, *EdtEuProcedure = nullptr, *EdtEuInvName = nullptr, *EdtEuInn = nullptr,
              *EdtEuSeq = nullptr, *EdtSubmDesc = nullptr, *edtSubNumber = nullptr, *edtSubMode = nullptr,
              *EdtIndicationEU = nullptr, *EdtSDREU = nullptr;
    QListWidget* LBEURelatedSequence = nullptr;
    QPlainTextEdit* mmoTracking = nullptr;
    QLineEdit *edtCHApplication = nullptr, *edtCHTPA = nullptr, *edtCHApplicant = nullptr, *edtCHAgency = nullptr,
              *edtCHInvented = nullptr, *edtCHINN = nullptr, *edtDMFNum = nullptr, *edtDMFHolder = nullptr,
              *edtPMFNum = nullptr, *edtPMFHolder = nullptr, *edtCHECTDSeqNum = nullptr, *edtCHSubmType = nullptr,
              *edtCHSubmDesc = nullptr;
    QListWidget* lbCHRelated = nullptr;
    QTreeWidget* lvGalenicForm = nullptr;
    // CA page.
    QLineEdit *EdtCAApplicant = nullptr, *EdtCAPrudctName = nullptr, *EdtCASubmType = nullptr,
              *edtDescription = nullptr, *EdtCASubmDate = nullptr, *EdtCASubmID = nullptr,
              *EdtCASequenceNumber = nullptr;
    QLabel *lbDescription = nullptr, *lbSubmiDate = nullptr;
    QListWidget* lbCARelatedSequ = nullptr;
    // JP page.
    QLineEdit *EdtJpTitle = nullptr, *EdtJpID = nullptr, *EdtJPSubmNumber = nullptr, *EdtJPBrandName = nullptr,
              *EdtJpApplicant = nullptr, *EdtJpSubmDate = nullptr, *EdtJpSubmType = nullptr;
    QTreeWidget* LVJPCommonName = nullptr;
    // GC page.
    QComboBox* cbbGCCountryList = nullptr;
    QLineEdit *edtGCApplicationNumber = nullptr, *edtGCApplicant = nullptr, *edtGCAgency = nullptr, *edtGCAtc = nullptr,
              *edtGCSubmissionType = nullptr, *edtGCProcedureType = nullptr, *edtGCInventedName = nullptr,
              *edtGCInn = nullptr, *edtGCSequenceNumber = nullptr, *edtGCRelatedSeq = nullptr,
              *edtGCDescription = nullptr;
    // ZA page.
    QLineEdit *edtZAApplicationNumber = nullptr, *edtZAApplicant = nullptr, *edtZAProprietaryName = nullptr,
              *edtZADosageForm = nullptr, *edtZAInns = nullptr, *edtZASequenceNumber = nullptr,
              *edtZARelatedSequence = nullptr, *edtZASubmissionType = nullptr;
    QTreeWidget *lvZAMultipleApplications = nullptr, *lvZAEfficacy = nullptr;
    // AU page.
    QLineEdit *edtAUSubmissionID = nullptr, *edtAUARTGNumber = nullptr, *edtAUApplicant = nullptr,
              *edtAUSequenceNumber = nullptr, *edtAURelatedSequence = nullptr, *edtAUSubmissionType = nullptr,
              *edtAUANNs = nullptr, *edtAUProductNames = nullptr, *edtAURegActivityLead = nullptr,
              *edtAUSeqDesc = nullptr;
    // TH page.
    QLineEdit *edtTHSubmissionID = nullptr, *edtTHSequenceNumber = nullptr, *edtTHSequenceType = nullptr,
              *edtTHRegActivityLead = nullptr, *edtTHProductNames = nullptr, *edtTHINNs = nullptr,
              *edtTHLicensee = nullptr, *edtTHRelatedSequence = nullptr, *edtTHSeqDescription = nullptr,
              *edtTHLicenseeType = nullptr, *edtTHLicenseeName = nullptr, *edtTHContactEmail = nullptr;
    QLabel *lbTHLicenseeType = nullptr, *lbTHLicenseeName = nullptr, *lbTHContactEmail = nullptr;

    // Hides every page's tab, shows those given and makes the first one current.
    void ShowOnlyPages(std::initializer_list<QWidget*> pages);
    void SetTHLicenseeFieldsVisible(bool visible);

    void btnLifecycleStatusClick();
    void Timer1Timer();
    void countryListChange();
    void cbbGCCountryListChange();
    void FillEu20Envelope(const TEu20Envelope* e, bool opening);
    void FillEu30Envelope(const TEU30Envelope* e);
    void FillGC10Envelope(const TGC10Envelope* e);
    void FillGC11Envelope(const TGC15Envelope* e);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreatePages();
    bool m_filling = false;
};

// "Section Heading": the attributes of a section in a two-column grid.
class TFrmNodeDetail : public QDialog {
public:
    explicit TFrmNodeDetail(QWidget* parent = nullptr);
    QLabel* lblTitle = nullptr;
    QTableWidget* GridPropList = nullptr;
    QPushButton* btnOK = nullptr;
    // A press on a cell: sorts by its column when it is the title row (see the .cpp).
    void GridPropListMouseDown(int row, int column, bool rightButton = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The study ID, title and categories of a study.
class TFrmSTFLeafInfoDetail : public QDialog {
public:
    explicit TFrmSTFLeafInfoDetail(QWidget* parent = nullptr);
    QPlainTextEdit* LblStudyNumber = nullptr;
    QPlainTextEdit* lblTitle = nullptr;
    QTableWidget* vleDetail = nullptr;
    QPushButton* btnOK = nullptr;
    void vleDetailMouseDown(int row, int column, bool rightButton = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

namespace {

TPropertiesPresenter g_presenter;
std::function<void(TApplicationInfo*, const QString&)> g_chronology;

// The header sorting of the two small dialogs lasts as long as the program, one memory each.
struct HeaderSortMemory {
    int column = -1;
    bool ascending = true;
};
HeaderSortMemory g_nodeDetailSort;
HeaderSortMemory g_stfDetailSort;

void RunDialog(QDialog& dialog)
{
    if (g_presenter)
        g_presenter(dialog);
    else
        dialog.exec();
}

// The program's settings and the application's submission types, through the document the
// dialog shows a part of.
const TSettings* SettingsOf(const TFrmDetail& d) { return d.Document ? d.Document->Catalog().UserSettings : nullptr; }

const TAppSubmissionTypes& AppTypesOf(const TFrmDetail& d)
{
    static const TAppSubmissionTypes empty;
    return d.Document && d.Document->ApplicationInfo ? d.Document->ApplicationInfo->GetAllSubmissionTypes() : empty;
}

QString Joined(const QStringList& list, const QString& separator = QStringLiteral(", "))
{
    return list.join(separator);
}

// Display lookups that give the code itself without program settings.
template <class F> QString Lookup(const TFrmDetail& d, F f, const QString& code)
{
    const TSettings* s = SettingsOf(d);
    return s ? f(*s, code) : code;
}

QString Text(const char* key, const char* fallback) { return LangText(key, fallback); }

QLineEdit* AddEdit(QWidget* owner, QFormLayout* form, const char* name, const QString& label)
{
    auto* e = new QLineEdit(owner);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    auto* l = new QLabel(label, owner);
    l->setObjectName(QStringLiteral("lb") + QString::fromLatin1(name));
    form->addRow(l, e);
    return e;
}

QPlainTextEdit* AddMemo(QWidget* owner, QFormLayout* form, const char* name, const QString& label, int lines = 2)
{
    auto* m = new QPlainTextEdit(owner);
    m->setObjectName(QString::fromLatin1(name));
    m->setReadOnly(true);
    m->setFixedHeight(m->fontMetrics().lineSpacing() * lines + 12);
    form->addRow(new QLabel(label, owner), m);
    return m;
}

QListWidget* AddList(QWidget* owner, QFormLayout* form, const char* name, const QString& label)
{
    auto* l = new QListWidget(owner);
    l->setObjectName(QString::fromLatin1(name));
    l->setFixedHeight(l->fontMetrics().lineSpacing() * 3 + 10);
    form->addRow(new QLabel(label, owner), l);
    return l;
}

QTreeWidget* AddListView(QWidget* owner, QFormLayout* form, const char* name, const QString& label,
                         const QStringList& columns)
{
    auto* v = new QTreeWidget(owner);
    v->setObjectName(QString::fromLatin1(name));
    v->setRootIsDecorated(false);
    v->setHeaderLabels(columns);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setFixedHeight(v->fontMetrics().lineSpacing() * 5 + 10);
    if (label.isEmpty())
        form->addRow(v);
    else
        form->addRow(new QLabel(label, owner), v);
    return v;
}

void AddRow(QTreeWidget* view, const QStringList& texts) { view->addTopLevelItem(new QTreeWidgetItem(texts)); }

// A page of the page control: a scrolling form.
QFormLayout* AddPage(QTabWidget* tabs, QWidget*& page, const char* name, const QString& caption)
{
    page = new QWidget(tabs);
    page->setObjectName(QString::fromLatin1(name));
    auto* outer = new QVBoxLayout(page);
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    auto* form = new QFormLayout(inner);
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    tabs->addTab(page, caption);
    return form;
}

// A list view sorted by a clicked column; successive clicks on the view alternate, starting
// ascending (each view keeps its own direction).
void SortByColumn(QTreeWidget* view, int column)
{
    const char* const kNextDescending = "sortNextDescending";
    const bool ascending = !view->property(kNextDescending).toBool();
    view->sortItems(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    view->setProperty(kNextDescending, ascending);
}

// The exchange sort of the small dialogs: rows below the title row, ordinal comparison.
void SortTableRows(QTableWidget* table, int column, bool ascending)
{
    const int rows = table->rowCount();
    if (rows - 1 < 2) return;
    for (int i = 1; i < rows - 1; ++i)
        for (int j = i + 1; j < rows; ++j) {
            const QString a = table->item(i, column) ? table->item(i, column)->text() : QString();
            const QString b = table->item(j, column) ? table->item(j, column)->text() : QString();
            const int c = QString::compare(b, a, Qt::CaseSensitive);
            if (ascending ? c < 0 : c > 0)
                for (int col = 0; col < table->columnCount(); ++col) {
                    QTableWidgetItem* x = table->takeItem(i, col);
                    QTableWidgetItem* y = table->takeItem(j, col);
                    table->setItem(i, col, y);
                    table->setItem(j, col, x);
                }
        }
}

void HeaderPress(QTableWidget* table, HeaderSortMemory& memory, int row, int column, bool rightButton)
{
    if (rightButton || column < 0) return;
    if (column == memory.column) memory.ascending = !memory.ascending;
    if (row == 0) {
        SortTableRows(table, column, memory.ascending);
        memory.column = column;
    }
}

void SetCell(QTableWidget* t, int row, int column, const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    t->setItem(row, column, item);
}

QString CountryItem(const TFrmDetail& d, const QString& country)
{
    return country + QStringLiteral(" - ") + Lookup(d, GetDestinationCodeDisp, country);
}

TFrmMain* MainWindow() { return FrmMain; }

} // namespace

void SetPropertiesPresenter(TPropertiesPresenter presenter) { g_presenter = std::move(presenter); }

void SetChronologyReportHandler(std::function<void(TApplicationInfo*, const QString&)> handler)
{
    g_chronology = std::move(handler);
}

// ---- TFrmDetail ----

TFrmDetail::TFrmDetail(std::shared_ptr<TOpenedApplication> document, QWidget* parent)
    : QDialog(parent), Document(std::move(document))
{
    setObjectName(QStringLiteral("FrmDetail"));
    setWindowTitle(QStringLiteral("Properties"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    resize(566, 474);
    auto* layout = new QVBoxLayout(this);
    pcDetail = new QTabWidget(this);
    pcDetail->setObjectName(QStringLiteral("pcDetail"));
    layout->addWidget(pcDetail, 1);
    auto* bottom = new QHBoxLayout();
    lbContainerFile = new QLabel(QStringLiteral("Container File"), this);
    lbContainerFile->setObjectName(QStringLiteral("lbContainerFile"));
    lbContainerFile->hide();
    bottom->addWidget(lbContainerFile);
    bottom->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(btnOK);
    layout->addLayout(bottom);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    Timer1->setSingleShot(false);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    CreatePages();
}

void TFrmDetail::CreatePages()
{
    QFormLayout* f = AddPage(pcDetail, tsSubmInfo, "tsSubmInfo", QStringLiteral("Submission Information"));
    EdtCompanyName = AddEdit(tsSubmInfo, f, "EdtCompanyName", QStringLiteral("Company Name:"));
    EdtSubmDate = AddEdit(tsSubmInfo, f, "EdtSubmDate", QStringLiteral("Submission Date: (yyyymmdd)"));
    EdtAppNumber = AddEdit(tsSubmInfo, f, "EdtAppNumber", QStringLiteral("Application Number:"));
    EdtAppType = AddEdit(tsSubmInfo, f, "EdtAppType", QStringLiteral("Application Type:"));
    EdtSubmType = AddEdit(tsSubmInfo, f, "EdtSubmType", QStringLiteral("Submission Type:"));
    EdtSeqNumber = AddEdit(tsSubmInfo, f, "EdtSeqNumber", QStringLiteral("Sequence Number:"));
    lvProducts = AddListView(tsSubmInfo, f, "lvProducts", QStringLiteral("Products:"),
                             {QStringLiteral("Type"), QStringLiteral("Product Name")});
    connect(lvProducts->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (column > 0) SortByColumn(lvProducts, column);
    });
    lstRelatedSeq = AddList(tsSubmInfo, f, "lstRelatedSeq", QStringLiteral("Related Sequence(s):"));
    MMSubmDescUS = AddMemo(tsSubmInfo, f, "MMSubmDescUS", QStringLiteral("Description: "), 3);

    f = AddPage(pcDetail, tsEnvelopes, "tsEnvelopes", QStringLiteral("Envelopes"));
    countryList = new QComboBox(tsEnvelopes);
    countryList->setObjectName(QStringLiteral("countryList"));
    f->addRow(new QLabel(QStringLiteral("Country:"), tsEnvelopes), countryList);
    connect(countryList, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling) countryListChange();
    });
    gbEU = new QGroupBox(QStringLiteral("Envelope"), tsEnvelopes);
    gbEU->setObjectName(QStringLiteral("gbEU"));
    auto* eu = new QFormLayout(gbEU);
    EdtEuApplication = AddEdit(gbEU, eu, "EdtEuApplication", QStringLiteral("Application:"));
    EdtEuApplicant = AddEdit(gbEU, eu, "EdtEuApplicant", QStringLiteral("Applicant:"));
    EdtEuAgencyName = AddEdit(gbEU, eu, "EdtEuAgencyName", QStringLiteral("Agency Name:"));
    EdtEuAtc = AddEdit(gbEU, eu, "EdtEuAtc", QStringLiteral("ATC:"));
    lbATC = qobject_cast<QLabel*>(eu->labelForField(EdtEuAtc));
    lbATC->setObjectName(QStringLiteral("lbATC"));
    EdtEuSub = AddEdit(gbEU, eu, "EdtEuSub", QStringLiteral("Submission Type:"));
    EdtEuProcedure = AddEdit(gbEU, eu, "EdtEuProcedure", QStringLiteral("Procedure Type:"));
    EdtEuInvName = AddEdit(gbEU, eu, "EdtEuInvName", QStringLiteral("Invented Name:"));
    EdtEuInn = AddEdit(gbEU, eu, "EdtEuInn", QStringLiteral("INN:"));
    EdtIndicationEU = AddEdit(gbEU, eu, "EdtIndicationEU", QStringLiteral("Indication:"));
    EdtSDREU = AddEdit(gbEU, eu, "EdtSDREU", QStringLiteral("Strength/Dosage/ROA:"));
    EdtEuSeq = AddEdit(gbEU, eu, "EdtEuSeq", QStringLiteral("eCTD Sequence:"));
    LBEURelatedSequence = AddList(gbEU, eu, "LBEURelatedSequence", QStringLiteral("Related Sequence(s):"));
    EdtSubmDesc = AddEdit(gbEU, eu, "EdtSubmDesc", QStringLiteral("Submission Desc:"));
    mmoTracking = AddMemo(gbEU, eu, "mmoTracking", QStringLiteral("Tracking Number:"));
    edtSubNumber = AddEdit(gbEU, eu, "edtSubNumber", QStringLiteral("Submission Number:"));
    edtSubMode = AddEdit(gbEU, eu, "edtSubMode", QStringLiteral("Submission Mode:"));
    f->addRow(gbEU);
    gbCH = new QGroupBox(QStringLiteral("Envelope"), tsEnvelopes);
    gbCH->setObjectName(QStringLiteral("gbCH"));
    auto* ch = new QFormLayout(gbCH);
    edtCHApplication = AddEdit(gbCH, ch, "edtCHApplication", QStringLiteral("Application:"));
    edtCHTPA = AddEdit(gbCH, ch, "edtCHTPA", QStringLiteral("Paragraph 13 TPA:"));
    lbCHRelated = AddList(gbCH, ch, "lbCHRelated", QStringLiteral("Related Sequence(s):"));
    edtCHApplicant = AddEdit(gbCH, ch, "edtCHApplicant", QStringLiteral("Applicant:"));
    edtCHAgency = AddEdit(gbCH, ch, "edtCHAgency", QStringLiteral("Agency Name:"));
    edtCHInvented = AddEdit(gbCH, ch, "edtCHInvented", QStringLiteral("Invented Name:"));
    edtCHINN = AddEdit(gbCH, ch, "edtCHINN", QStringLiteral("INN:"));
    edtDMFNum = AddEdit(gbCH, ch, "edtDMFNum", QStringLiteral("DMF Number:"));
    edtDMFHolder = AddEdit(gbCH, ch, "edtDMFHolder", QStringLiteral("DMF Holder:"));
    edtPMFNum = AddEdit(gbCH, ch, "edtPMFNum", QStringLiteral("PMF Number:"));
    edtPMFHolder = AddEdit(gbCH, ch, "edtPMFHolder", QStringLiteral("PMF Holder:"));
    edtCHECTDSeqNum = AddEdit(gbCH, ch, "edtCHECTDSeqNum", QStringLiteral("eCTD Sequence:"));
    edtCHSubmType = AddEdit(gbCH, ch, "edtCHSubmType", QStringLiteral("Submission Type:"));
    lvGalenicForm =
        AddListView(gbCH, ch, "lvGalenicForm", QStringLiteral("Galenic Form:"),
                    {QStringLiteral("Name"), QStringLiteral("Swissmedic.#"), QStringLiteral("Galenic Name")});
    edtCHSubmDesc = AddEdit(gbCH, ch, "edtCHSubmDesc", QStringLiteral("Description:"));
    f->addRow(gbCH);

    f = AddPage(pcDetail, tsLeaf, "tsLeaf", QStringLiteral("Leaf Document Properties"));
    EdtSequenceNumber = AddEdit(tsLeaf, f, "EdtSequenceNumber", QStringLiteral("Sequence:"));
    MMFolderTitle = AddMemo(tsLeaf, f, "MMFolderTitle", QStringLiteral("Document Title:"));
    MMCTDSection = AddMemo(tsLeaf, f, "MMCTDSection", QStringLiteral("Section Heading:"));
    {
        auto* row = new QWidget(tsLeaf);
        // As high as its line: the form gives a growing field the page's spare height.
        row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        EdtCurrentStatus = new QLineEdit(row);
        EdtCurrentStatus->setObjectName(QStringLiteral("EdtCurrentStatus"));
        EdtCurrentStatus->setReadOnly(true);
        btnLifecycleStatus = new QToolButton(row);
        btnLifecycleStatus->setObjectName(QStringLiteral("btnLifecycleStatus"));
        btnLifecycleStatus->setToolTip(QStringLiteral("View lifecycle"));
        connect(btnLifecycleStatus, &QToolButton::clicked, this, [this] { btnLifecycleStatusClick(); });
        h->addWidget(EdtCurrentStatus, 1);
        h->addWidget(btnLifecycleStatus);
        f->addRow(new QLabel(QStringLiteral("Lifecycle Status:"), tsLeaf), row);
    }
    MMRelativePath = AddMemo(tsLeaf, f, "MMRelativePath", QStringLiteral("Relative Path:"));
    MMRootPath = AddMemo(tsLeaf, f, "MMRootPath", QStringLiteral("Application Path:"));
    EdtFileSize = AddEdit(tsLeaf, f, "EdtFileSize", QStringLiteral("File Size:"));
    EdtVerifyResult = AddEdit(tsLeaf, f, "EdtVerifyResult", QStringLiteral("Checksum:"));

    f = AddPage(pcDetail, tsECTD, "tsECTD", QStringLiteral("eCTD Technical Properties"));
    EdtOperation = AddEdit(tsECTD, f, "EdtOperation", QStringLiteral("operation:"));
    EdtFontLibrary = AddEdit(tsECTD, f, "EdtFontLibrary", QStringLiteral("font-library:"));
    EdtChecksum = AddEdit(tsECTD, f, "EdtChecksum", QStringLiteral("checksum:"));
    EdtOrigUrl = AddEdit(tsECTD, f, "EdtOrigUrl", QStringLiteral("modified-file:"));
    EdtApplicationVersion = AddEdit(tsECTD, f, "EdtApplicationVersion", QStringLiteral("app-version:"));
    EdtKeywords = AddEdit(tsECTD, f, "EdtKeywords", QStringLiteral("keywords:"));
    EdtLeafID = AddEdit(tsECTD, f, "EdtLeafID", QStringLiteral("ID:"));
    EdtVersion = AddEdit(tsECTD, f, "EdtVersion", QStringLiteral("version:"));
    EdtChecksumType = AddEdit(tsECTD, f, "EdtChecksumType", QStringLiteral("checksum-type:"));
    EdtXmlnsXlink = AddEdit(tsECTD, f, "EdtXmlnsXlink", QStringLiteral("xmlns:xlink:"));
    EdtlXlinkType = AddEdit(tsECTD, f, "EdtlXlinkType", QStringLiteral("xlink:type:"));
    EdtXlinkRole = AddEdit(tsECTD, f, "EdtXlinkRole", QStringLiteral("xlink:role:"));
    EdtXlinkHref = AddEdit(tsECTD, f, "EdtXlinkHref", QStringLiteral("xlink:href:"));
    EdtXlinkShow = AddEdit(tsECTD, f, "EdtXlinkShow", QStringLiteral("xlink:show:"));
    EdtXmlLang = AddEdit(tsECTD, f, "EdtXmlLang", QStringLiteral("xml:lang:"));
    EdtXlinkActuate = AddEdit(tsECTD, f, "EdtXlinkActuate", QStringLiteral("xlink:actuate:"));

    f = AddPage(pcDetail, tsSubmissionInfo, "tsSubmissionInfo", QStringLiteral("Submission Information"));
    EdtCAApplicant = AddEdit(tsSubmissionInfo, f, "EdtCAApplicant", QStringLiteral("Applicant:"));
    EdtCAPrudctName = AddEdit(tsSubmissionInfo, f, "EdtCAPrudctName", QStringLiteral("Product Name:"));
    EdtCASubmType = AddEdit(tsSubmissionInfo, f, "EdtCASubmType", QStringLiteral("Submission Type:"));
    edtDescription = AddEdit(tsSubmissionInfo, f, "edtDescription", QStringLiteral("Description:"));
    lbDescription = qobject_cast<QLabel*>(f->labelForField(edtDescription));
    lbDescription->setObjectName(QStringLiteral("lbDescription"));
    EdtCASubmDate = AddEdit(tsSubmissionInfo, f, "EdtCASubmDate", QStringLiteral("Submission Date:"));
    lbSubmiDate = qobject_cast<QLabel*>(f->labelForField(EdtCASubmDate));
    lbSubmiDate->setObjectName(QStringLiteral("lbSubmiDate"));
    for (QWidget* w : {static_cast<QWidget*>(lbDescription), static_cast<QWidget*>(edtDescription),
                       static_cast<QWidget*>(lbSubmiDate), static_cast<QWidget*>(EdtCASubmDate)})
        w->hide();
    EdtCASubmID = AddEdit(tsSubmissionInfo, f, "EdtCASubmID", QStringLiteral("Submission Identifier:"));
    EdtCASequenceNumber = AddEdit(tsSubmissionInfo, f, "EdtCASequenceNumber", QStringLiteral("Sequence Number:"));
    lbCARelatedSequ = AddList(tsSubmissionInfo, f, "lbCARelatedSequ", QStringLiteral("Related Sequence(s):"));

    f = AddPage(pcDetail, tsStudy, "tsStudy", QStringLiteral("Study Leaf Properties"));
    EdtStudyNumber = AddEdit(tsStudy, f, "EdtStudyNumber", QStringLiteral("Study ID: "));
    MMStudyTitle = AddMemo(tsStudy, f, "MMStudyTitle", QStringLiteral("Study Title: "));
    const QStringList tagColumns{QStringLiteral("Name"), QStringLiteral("InfoType"), QStringLiteral("Value")};
    lvFileTags = AddListView(tsStudy, f, "lvFileTags", QStringLiteral("Leaf-Tags"), tagColumns);
    lvProperties = AddListView(tsStudy, f, "lvProperties", QStringLiteral("Properties"), tagColumns);
    connect(lvFileTags->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { SortByColumn(lvFileTags, column); });
    connect(lvProperties->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { SortByColumn(lvProperties, column); });

    f = AddPage(pcDetail, tsJP, "tsJP", QStringLiteral("管理情報"));
    EdtJpTitle = AddEdit(tsJP, f, "EdtJpTitle", QStringLiteral("文書タイトル:"));
    EdtJpID = AddEdit(tsJP, f, "EdtJpID", QStringLiteral("文書 ID:"));
    EdtJPSubmNumber = AddEdit(tsJP, f, "EdtJPSubmNumber", QStringLiteral("申請番号:"));
    EdtJPBrandName = AddEdit(tsJP, f, "EdtJPBrandName", QStringLiteral("販売名:"));
    EdtJpApplicant = AddEdit(tsJP, f, "EdtJpApplicant", QStringLiteral("申請者名:"));
    EdtJpSubmDate = AddEdit(tsJP, f, "EdtJpSubmDate", QStringLiteral("申請日:"));
    EdtJpSubmType = AddEdit(tsJP, f, "EdtJpSubmType", QStringLiteral("申請区分:"));
    LVJPCommonName = AddListView(tsJP, f, "LVJPCommonName", QStringLiteral("一般名:"),
                                 {QStringLiteral("Sequence#"), QStringLiteral("Generic Name")});

    f = AddPage(pcDetail, TabSubmDescriptor, "TabSubmDescriptor", QStringLiteral("Record Descriptor"));

    f = AddPage(pcDetail, tsGCSubmission, "tsGCSubmission", QStringLiteral("GC Submission Information"));
    cbbGCCountryList = new QComboBox(tsGCSubmission);
    cbbGCCountryList->setObjectName(QStringLiteral("cbbGCCountryList"));
    f->addRow(new QLabel(QStringLiteral("Country:"), tsGCSubmission), cbbGCCountryList);
    connect(cbbGCCountryList, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling) cbbGCCountryListChange();
    });
    edtGCApplicationNumber =
        AddEdit(tsGCSubmission, f, "edtGCApplicationNumber", QStringLiteral("Application Number:"));
    edtGCApplicant = AddEdit(tsGCSubmission, f, "edtGCApplicant", QStringLiteral("Applicant:"));
    edtGCAgency = AddEdit(tsGCSubmission, f, "edtGCAgency", QStringLiteral("Agency Name:"));
    edtGCAtc = AddEdit(tsGCSubmission, f, "edtGCAtc", QStringLiteral("ATC:"));
    edtGCSubmissionType = AddEdit(tsGCSubmission, f, "edtGCSubmissionType", QStringLiteral("Submission Type:"));
    edtGCProcedureType = AddEdit(tsGCSubmission, f, "edtGCProcedureType", QStringLiteral("Procedure Type:"));
    edtGCInventedName = AddEdit(tsGCSubmission, f, "edtGCInventedName", QStringLiteral("Invented Name:"));
    edtGCInn = AddEdit(tsGCSubmission, f, "edtGCInn", QStringLiteral("INNs:"));
    edtGCSequenceNumber = AddEdit(tsGCSubmission, f, "edtGCSequenceNumber", QStringLiteral("Sequence Number:"));
    edtGCRelatedSeq = AddEdit(tsGCSubmission, f, "edtGCRelatedSeq", QStringLiteral("Related Sequences:"));
    edtGCDescription = AddEdit(tsGCSubmission, f, "edtGCDescription", QStringLiteral("Description:"));

    f = AddPage(pcDetail, tsZASubmission, "tsZASubmission", QStringLiteral("ZA Submission Information"));
    edtZAApplicationNumber =
        AddEdit(tsZASubmission, f, "edtZAApplicationNumber", QStringLiteral("Application Number:"));
    edtZAApplicant = AddEdit(tsZASubmission, f, "edtZAApplicant", QStringLiteral("Applicant:"));
    edtZAProprietaryName = AddEdit(tsZASubmission, f, "edtZAProprietaryName", QStringLiteral("Proprietary Name:"));
    edtZADosageForm = AddEdit(tsZASubmission, f, "edtZADosageForm", QStringLiteral("Dosage Form:"));
    edtZAInns = AddEdit(tsZASubmission, f, "edtZAInns", QStringLiteral("INNs:"));
    edtZASequenceNumber = AddEdit(tsZASubmission, f, "edtZASequenceNumber", QStringLiteral("Sequence Number:"));
    edtZARelatedSequence = AddEdit(tsZASubmission, f, "edtZARelatedSequence", QStringLiteral("Related Sequences:"));
    edtZASubmissionType = AddEdit(tsZASubmission, f, "edtZASubmissionType", QStringLiteral("Submission Type:"));
    lvZAMultipleApplications =
        AddListView(tsZASubmission, f, "lvZAMultipleApplications", QStringLiteral("Multiple Application:"),
                    {QStringLiteral("Proprietary Names"), QStringLiteral("Date Of Applications")});
    lvZAEfficacy = AddListView(tsZASubmission, f, "lvZAEfficacy", QStringLiteral("Efficacy:"),
                               {QStringLiteral("Description"), QStringLiteral("Data Type")});

    f = AddPage(pcDetail, tsAUSubmission, "tsAUSubmission", QStringLiteral("AU Submission Information"));
    edtAUSubmissionID = AddEdit(tsAUSubmission, f, "edtAUSubmissionID", QStringLiteral("Submission ID:"));
    edtAUARTGNumber = AddEdit(tsAUSubmission, f, "edtAUARTGNumber", QStringLiteral("ARTG Number:"));
    edtAUApplicant = AddEdit(tsAUSubmission, f, "edtAUApplicant", QStringLiteral("Applicant:"));
    edtAUSequenceNumber = AddEdit(tsAUSubmission, f, "edtAUSequenceNumber", QStringLiteral("Sequence Number:"));
    edtAURelatedSequence = AddEdit(tsAUSubmission, f, "edtAURelatedSequence", QStringLiteral("Related Sequence:"));
    edtAUSubmissionType = AddEdit(tsAUSubmission, f, "edtAUSubmissionType", QStringLiteral("Submission Type:"));
    edtAUANNs = AddEdit(tsAUSubmission, f, "edtAUANNs", QStringLiteral("ANNs:"));
    edtAUProductNames = AddEdit(tsAUSubmission, f, "edtAUProductNames", QStringLiteral("Product Names:"));
    edtAUProductNames->setReadOnly(false);
    edtAURegActivityLead = AddEdit(tsAUSubmission, f, "edtAURegActivityLead", QStringLiteral("Reg Activity Lead:"));
    edtAUSeqDesc = AddEdit(tsAUSubmission, f, "edtAUSeqDesc", QStringLiteral("Sequence Description:"));

    f = AddPage(pcDetail, tsTHSubmission, "tsTHSubmission", QStringLiteral("TH Submission Information"));
    edtTHSubmissionID = AddEdit(tsTHSubmission, f, "edtTHSubmissionID", QStringLiteral("Submission ID:"));
    edtTHSequenceNumber = AddEdit(tsTHSubmission, f, "edtTHSequenceNumber", QStringLiteral("Sequence Number:"));
    edtTHSequenceType = AddEdit(tsTHSubmission, f, "edtTHSequenceType", QStringLiteral("Submission Type:"));
    edtTHRegActivityLead =
        AddEdit(tsTHSubmission, f, "edtTHRegActivityLead", QStringLiteral("Regulatory Activity Lead:"));
    edtTHProductNames = AddEdit(tsTHSubmission, f, "edtTHProductNames", QStringLiteral("Product Names:"));
    edtTHINNs = AddEdit(tsTHSubmission, f, "edtTHINNs", QStringLiteral("INNs:"));
    edtTHLicensee = AddEdit(tsTHSubmission, f, "edtTHLicensee", QStringLiteral("Licensee:"));
    edtTHRelatedSequence = AddEdit(tsTHSubmission, f, "edtTHRelatedSequence", QStringLiteral("Related Sequence:"));
    edtTHSeqDescription = AddEdit(tsTHSubmission, f, "edtTHSeqDescription", QStringLiteral("Sequence Description:"));
    edtTHLicenseeType = AddEdit(tsTHSubmission, f, "edtTHLicenseeType", QStringLiteral("Licensee Type:"));
    lbTHLicenseeType = qobject_cast<QLabel*>(f->labelForField(edtTHLicenseeType));
    edtTHLicenseeName = AddEdit(tsTHSubmission, f, "edtTHLicenseeName", QStringLiteral("Licensee Name:"));
    lbTHLicenseeName = qobject_cast<QLabel*>(f->labelForField(edtTHLicenseeName));
    edtTHContactEmail = AddEdit(tsTHSubmission, f, "edtTHContactEmail", QStringLiteral("Contact email:"));
    lbTHContactEmail = qobject_cast<QLabel*>(f->labelForField(edtTHContactEmail));

    // Two pages are hidden in the form itself.
    pcDetail->setTabVisible(pcDetail->indexOf(tsStudy), false);
    pcDetail->setTabVisible(pcDetail->indexOf(TabSubmDescriptor), false);
}

void TFrmDetail::ShowOnlyPages(std::initializer_list<QWidget*> pages)
{
    for (int i = 0; i < pcDetail->count(); ++i) pcDetail->setTabVisible(i, false);
    for (QWidget* p : pages) pcDetail->setTabVisible(pcDetail->indexOf(p), true);
    if (pages.size()) pcDetail->setCurrentWidget(*pages.begin());
}

void TFrmDetail::SetTHLicenseeFieldsVisible(bool visible)
{
    for (QWidget* w : std::initializer_list<QWidget*>{lbTHLicenseeType, edtTHLicenseeType, lbTHLicenseeName,
                                                      edtTHLicenseeName, lbTHContactEmail, edtTHContactEmail})
        if (w) w->setVisible(visible);
}

void TFrmDetail::showEvent(QShowEvent* event)
{
    const bool application =
        Document && Document->BackboneInfoManager && Document->BackboneInfoManager->BackboneType == btApplication;
    if (!application) btnLifecycleStatus->setEnabled(false);
    lbATC->hide();
    EdtEuAtc->hide();
    if (DmLang) DmLang->ChangeFormDisplayStrings(this);
    RestoreControlPositions(this);
    QDialog::showEvent(event);
}

void TFrmDetail::btnLifecycleStatusClick()
{
    if (!LeafInfo) return;
    TFrmMain* main = MainWindow();
    auto* history = main ? qobject_cast<TFrmSubmissionHistory*>(main->SubmissionHistoryWindow()) : nullptr;
    if (!history) return;
    history->FillVersions(LeafInfo, vstTree);
    history->show();
    history->raise();
    Timer1->start();
}

void TFrmDetail::Timer1Timer()
{
    Timer1->stop();
    accept();
}

// ---- The country lists of the EU and GC pages ----

void TFrmDetail::countryListChange()
{
    if (!InternalSubmInfo || InternalSubmInfo->Region != QLatin1String("eu")) return;
    const int index = countryList->currentIndex();
    if (index < 0 || index >= int(InternalSubmInfo->EuEnvelopeList.size())) return;
    const QString version = InternalSubmInfo->M1DTDVersion;
    TEuEnvelope* e = InternalSubmInfo->EuEnvelopeList[size_t(index)];
    if (version < QLatin1String("3.0"))
        FillEu20Envelope(dynamic_cast<TEu20Envelope*>(e), false);
    else if (!EU30MapVersion(version).isEmpty())
        FillEu30Envelope(dynamic_cast<TEU30Envelope*>(e));
}

void TFrmDetail::cbbGCCountryListChange()
{
    if (!InternalSubmInfo || InternalSubmInfo->Region != QLatin1String("gc")) return;
    const int index = cbbGCCountryList->currentIndex();
    if (index < 0 || index >= int(InternalSubmInfo->GCEnvelopeList.size())) return;
    TGCEnvelope* e = InternalSubmInfo->GCEnvelopeList[size_t(index)];
    if (InternalSubmInfo->M1DTDVersion == QLatin1String("1.0"))
        FillGC10Envelope(dynamic_cast<TGC10Envelope*>(e));
    else if (InternalSubmInfo->M1DTDVersion == QLatin1String("1.1"))
        FillGC11Envelope(dynamic_cast<TGC15Envelope*>(e));
}

void TFrmDetail::FillEu20Envelope(const TEu20Envelope* e, bool opening)
{
    if (!e) return;
    EdtEuApplication->setText(Joined(e->ApplicationNumbers));
    EdtEuApplicant->setText(e->Applicant);
    if (!opening || !e->AgencyCode.trimmed().isEmpty())
        EdtEuAgencyName->setText(Lookup(*this, GetEUAgencyName, e->AgencyCode));
    else
        EdtEuAgencyName->setText(Joined(e->AgencyNames));
    EdtEuAtc->setText(Joined(e->Atcs));
    const TSettings* s = SettingsOf(*this);
    EdtEuSub->setText(s ? GetEUSubmTypeDisp(*s, AppTypesOf(*this), e->SubmissionType) : e->SubmissionType);
    EdtEuProcedure->setText(Lookup(*this, GetProcedureTypeDisp, e->ProcedureType));
    EdtEuInvName->setText(Joined(e->InventedNames));
    EdtEuInn->setText(Joined(e->Inns));
    EdtEuSeq->setText(e->SeqNumber);
    LBEURelatedSequence->clear();
    LBEURelatedSequence->addItems(e->RelatedSeqNumbers);
    EdtSubmDesc->setText(e->SubmissionDesc);
    mmoTracking->setPlainText(e->TrackingNumbers.join(u'\n'));
    edtSubNumber->setText(e->SubmissionNumber);
    edtSubMode->setText(e->SubmissionMode);
}

void TFrmDetail::FillEu30Envelope(const TEU30Envelope* e)
{
    if (!e) return;
    EdtEuApplication->setText(Joined(e->ApplicationNumbers));
    EdtEuApplicant->setText(e->Applicant);
    EdtEuAgencyName->setText(Lookup(*this, GetEUAgencyName, e->AgencyCode));
    EdtEuAtc->clear();
    const TSettings* s = SettingsOf(*this);
    const QString type = e->Submission ? e->Submission->SubType : QString();
    EdtEuSub->setText(s ? GetEUSubmTypeDisp(*s, AppTypesOf(*this), type) : type);
    EdtEuProcedure->setText(Lookup(*this, GetProcedureTypeDisp, e->ProcedureType));
    EdtEuInvName->setText(Joined(e->InventedNames));
    EdtEuInn->setText(Joined(e->Inns));
    EdtEuSeq->setText(e->SeqNumber);
    LBEURelatedSequence->clear();
    LBEURelatedSequence->addItems(e->RelatedSeqNumbers);
    EdtSubmDesc->setText(e->SubmissionDesc);
    const bool tracked = e->Submission && e->Submission->ProcedureTracking;
    mmoTracking->setPlainText(tracked ? e->Submission->ProcedureTracking->TrackNumbers.join(u'\n') : QString());
    edtSubNumber->setText(e->Submission ? e->Submission->SubNumber : QString());
    edtSubMode->setText(e->Submission ? e->Submission->SubMode : QString());
}

namespace {

template <class E> void FillGC(TFrmDetail& d, const E* e)
{
    if (!e) return;
    const TSettings* s = SettingsOf(d);
    d.edtGCApplicationNumber->setText(Joined(e->ApplicationNumbers));
    d.edtGCApplicant->setText(e->Applicant);
    d.edtGCAgency->setText(Lookup(d, GetGCAgencyName, e->AgencyCode));
    d.edtGCAtc->setText(Joined(e->Atcs));
    d.edtGCSubmissionType->setText(s ? GetGCSubmTypesDisp(*s, AppTypesOf(d), e->SubmissionType) : e->SubmissionType);
    d.edtGCProcedureType->setText(Lookup(d, GetProcedureTypeDisp, e->ProcedureType));
    d.edtGCInventedName->setText(Joined(e->InventedNames));
    d.edtGCInn->setText(Joined(e->Inns));
    d.edtGCSequenceNumber->setText(e->SequenceNumber);
    d.edtGCRelatedSeq->setText(Joined(e->RelatedSequences));
    d.edtGCDescription->setText(e->SubmissionDesc);
}

} // namespace

void TFrmDetail::FillGC10Envelope(const TGC10Envelope* e) { FillGC(*this, e); }
void TFrmDetail::FillGC11Envelope(const TGC15Envelope* e) { FillGC(*this, e); }

// ---- Regional pages ----

namespace {

QString SubmInfoCaption() { return Text("ectd.subm.info", "Submission Information"); }

void FillUS(TFrmDetail& d, TSubmissionInfo* s)
{
    d.ShowOnlyPages({d.tsSubmInfo});
    d.setWindowTitle(SubmInfoCaption());
    d.EdtCompanyName->setText(s->CompanyName);
    d.EdtSubmDate->setText(s->SubmissionDate);
    d.EdtAppNumber->setText(s->ApplicationNumber);
    const TSettings* settings = SettingsOf(d);
    d.EdtAppType->setText(settings ? GetApplicationTypeDisp(*settings, s->Region, s->M1DTDVersion, s->ApplicationType)
                                   : s->ApplicationType);
    QString type;
    if (VersionNumber(s->M1DTDVersion) >= 3.3) {
        QStringList types;
        if (s->USAdmin && s->USAdmin->US33Admin)
            for (const auto& app : s->USAdmin->US33Admin->ApplicationSet)
                if (app && app->SubmissionInfo)
                    types << (d.Document ? getFormatedSubmissionType(*d.Document, app->SubmissionInfo->SubmissionType,
                                                                     s->Region)
                                         : app->SubmissionInfo->SubmissionType);
        type = types.join(QStringLiteral(", "));
    } else {
        type = TDmParse::getFormatedSubmissionType(s->SubmissionType);
    }
    d.EdtSubmType->setText(type);
    d.EdtSeqNumber->setText(s->SequenceNumber);
    for (const TProductName* p : s->ProductNameList)
        if (p) AddRow(d.lvProducts, {p->ProdType, p->ProdName});
    d.lstRelatedSeq->addItems(s->RelatedSeqNumberList);
    d.MMSubmDescUS->appendPlainText(s->SequenceDescription);
}

void FillTW(TFrmDetail& d, TSubmissionInfo* s)
{
    d.ShowOnlyPages({d.tsSubmInfo});
    d.setWindowTitle(SubmInfoCaption());
    const TTWSubmission* t = s->TWSubmInfo;
    if (!t) return;
    d.EdtCompanyName->setText(t->CompanyName);
    d.EdtSubmDate->setText(t->SubmDate);
    d.EdtAppNumber->setText(t->ApplicationNum);
    d.EdtAppType->setText(t->ApplicationType.toUpper());
    d.EdtSubmType->setText(TDmParse::getFormatedSubmissionType(t->SubmType));
    d.EdtSeqNumber->setText(t->SequenceNum);
    for (const auto& p : t->ProductNameList)
        if (p) AddRow(d.lvProducts, {p->ProdType, p->ProdName});
    d.lstRelatedSeq->addItems(t->RelatedSeqNumList);
}

void FillEU(TFrmDetail& d, TSubmissionInfo* s)
{
    d.ShowOnlyPages({d.tsEnvelopes});
    d.setWindowTitle(SubmInfoCaption());
    d.InternalSubmInfo = s;
    d.gbCH->hide();
    d.gbEU->show();
    d.gbEU->raise();
    d.countryList->show();
    const QString version = s->M1DTDVersion;
    const bool before30 = version < QLatin1String("3.0");
    const bool is30 = !EU30MapVersion(version).isEmpty();
    QStringList items;
    if (before30 || is30)
        for (const TEnvelopeBase* e : s->EnvelopeList) {
            if (const auto* e20 = dynamic_cast<const TEu20Envelope*>(e))
                items << CountryItem(d, e20->Country);
            else if (const auto* e30 = dynamic_cast<const TEU30Envelope*>(e))
                items << CountryItem(d, e30->Country);
        }
    if (items.isEmpty()) items << QStringLiteral("<none>");
    d.countryList->addItems(items);
    d.countryList->setCurrentIndex(0);
    const bool hasRecord = (before30 || is30) && !s->EuEnvelopeList.empty();
    if (!hasRecord) {
        // A version whose envelope is not read shows the page with the sequence number only.
        d.edtSubNumber->setText(s->SequenceNumber);
        return;
    }
    if (before30)
        d.FillEu20Envelope(dynamic_cast<TEu20Envelope*>(s->EuEnvelopeList.front()), true);
    else
        d.FillEu30Envelope(dynamic_cast<TEU30Envelope*>(s->EuEnvelopeList.front()));
}

void FillCH(TFrmDetail& d, TSubmissionInfo* s)
{
    d.ShowOnlyPages({d.tsEnvelopes});
    d.setWindowTitle(SubmInfoCaption());
    d.InternalSubmInfo = s;
    d.gbEU->hide();
    d.countryList->hide();
    d.gbCH->show();
    d.gbCH->raise();
    const TCHEnvelope* e = s->CHEnvelopeList.empty() ? nullptr : s->CHEnvelopeList.front();
    if (!e) {
        d.edtCHECTDSeqNum->setText(s->SequenceNumber);
        return;
    }
    d.edtCHApplication->setText(Joined(e->ApplicationNumbers));
    // The backbone's DTD version chooses which paragraph-13 value the box shows.
    d.edtCHTPA->setText(s->DTDVersion < QLatin1String("1.2") ? e->Paragraph13Ltp : e->Paragraph13Tpa);
    d.lbCHRelated->addItems(e->RelatedECTDSequences);
    d.edtCHApplicant->setText(e->Applicant);
    d.edtCHAgency->setText(e->Agency);
    d.edtCHInvented->setText(Joined(e->InventedNames));
    d.edtCHINN->setText(Joined(e->Inns));
    d.edtDMFNum->setText(e->DmfNumber);
    d.edtDMFHolder->setText(e->DmfHolder);
    d.edtPMFNum->setText(e->PmfNumber);
    d.edtPMFHolder->setText(e->PmfHolder);
    d.edtCHECTDSeqNum->setText(e->ECTDSequence);
    const TSettings* settings = SettingsOf(d);
    d.edtCHSubmType->setText(settings ? GetCHSubmTypesDisp(*settings, AppTypesOf(d), s->SubmissionType)
                                      : s->SubmissionType);
    for (const auto& g : e->GalenicForms)
        if (g)
            AddRow(d.lvGalenicForm, {g->Name, g->SwissmedicNumber, g->GalenicName ? g->GalenicName->Name : QString()});
    d.edtCHSubmDesc->setText(e->SubmissionDesc);
}

void FillCA(TFrmDetail& d, TSubmissionInfo* s)
{
    d.ShowOnlyPages({d.tsSubmissionInfo});
    d.setWindowTitle(SubmInfoCaption());
    d.EdtCAApplicant->setText(s->Applicant);
    d.EdtCAPrudctName->setText(s->ProductNameString);
    const TSettings* settings = SettingsOf(d);
    d.EdtCASubmType->setText(settings ? GetCASubmTypeDisp(*settings, AppTypesOf(d), s->SubmissionType)
                                      : s->SubmissionType);
    const bool v22 = s->M1DTDVersion == QLatin1String("2.2");
    d.lbDescription->setVisible(v22);
    d.edtDescription->setVisible(v22);
    d.lbSubmiDate->setVisible(!v22);
    d.EdtCASubmDate->setVisible(!v22);
    if (v22)
        d.edtDescription->setText(s->SequenceDescription);
    else
        d.EdtCASubmDate->setText(s->SubmissionDate);
    d.EdtCASubmID->setText(s->SubmissionIdentifier);
    d.EdtCASequenceNumber->setText(s->SequenceNumber);
    d.lbCARelatedSequ->addItems(s->RelatedSeqNumberList);
}

void FillJP(TFrmDetail& d, TSubmissionInfo* s)
{
    d.ShowOnlyPages({d.tsJP});
    d.setWindowTitle(Text("msg.mainunit.jpheader.caption", "Header Information"));
    const TJPHeader* h = s->JPHeader;
    if (!h) return;
    d.EdtJpTitle->setText(h->DocTitle);
    d.EdtJpID->setText(h->DocID);
    d.EdtJPSubmNumber->setText(h->SubmissionNumber);
    QString brands;
    for (const auto& b : h->BrandNameList) {
        if (!b || brands.contains(b->BrandName, Qt::CaseInsensitive)) continue;
        brands += brands.isEmpty() ? b->BrandName : QStringLiteral(", ") + b->BrandName;
    }
    d.EdtJPBrandName->setText(brands);
    d.EdtJpApplicant->setText(h->Applicant);
    d.EdtJpSubmDate->setText(h->SubmissionDate);
    d.EdtJpSubmType->setText(h->SubmissionType);
    for (const auto& c : h->CommonNameList)
        if (c) AddRow(d.LVJPCommonName, {c->SequenceNumber, c->GenericName});
}

void FillGCPage(TFrmDetail& d, TSubmissionInfo* s)
{
    d.ShowOnlyPages({d.tsGCSubmission});
    d.setWindowTitle(SubmInfoCaption());
    d.InternalSubmInfo = s;
    QStringList items;
    for (const TEnvelopeBase* e : s->EnvelopeList) {
        if (const auto* g10 = dynamic_cast<const TGC10Envelope*>(e))
            items << CountryItem(d, g10->Country);
        else if (const auto* g15 = dynamic_cast<const TGC15Envelope*>(e))
            items << CountryItem(d, g15->Country);
    }
    if (items.isEmpty()) items << QStringLiteral("<") + Text("str.none", "none") + QStringLiteral(">");
    d.cbbGCCountryList->addItems(items);
    d.cbbGCCountryList->setCurrentIndex(0);
    if (s->GCEnvelopeList.empty()) {
        d.edtGCSequenceNumber->setText(s->SequenceNumber);
        return;
    }
    if (s->M1DTDVersion == QLatin1String("1.0"))
        d.FillGC10Envelope(dynamic_cast<TGC10Envelope*>(s->GCEnvelopeList.front()));
    else
        d.FillGC11Envelope(dynamic_cast<TGC15Envelope*>(s->GCEnvelopeList.front()));
}

template <class E> void FillZACommon(TFrmDetail& d, const E* e)
{
    const QString comma = QStringLiteral(",");
    d.edtZAApplicationNumber->setText(Joined(e->ApplicationNumbers, comma));
    d.edtZAApplicant->setText(e->Applicant);
    d.edtZAProprietaryName->setText(Joined(e->ProprietaryNames, comma));
    d.edtZADosageForm->setText(Joined(e->DosageForms, comma));
    d.edtZAInns->setText(Joined(e->Inns, comma));
    d.edtZASequenceNumber->setText(e->SequenceNumber);
    d.edtZARelatedSequence->setText(Joined(e->RelatedSequences, comma));
}

void FillZA(TFrmDetail& d, TSubmissionInfo* s)
{
    d.ShowOnlyPages({d.tsZASubmission});
    d.setWindowTitle(SubmInfoCaption());
    d.InternalSubmInfo = s;
    const TSettings* settings = SettingsOf(d);
    auto types = [&](const QString& code) {
        return settings ? GetZASubmTypesDisp(*settings, AppTypesOf(d), code) : code;
    };
    auto efficacies = [&](const TZASubmission* z) {
        if (!z) return;
        for (const auto& e : z->Efficacies)
            if (e) AddRow(d.lvZAEfficacy, {e->Desc, Lookup(d, GetEfficacyDataTypeDisp, e->DataType)});
    };
    TZAEnvelope* first = s->ZAEnvelopeList.empty() ? nullptr : s->ZAEnvelopeList.front();
    if (s->M1DTDVersion == QLatin1String("1.0")) {
        d.lvZAMultipleApplications->headerItem()->setText(1, QStringLiteral("Date Of Applications"));
        const auto* e = dynamic_cast<const TZA10Envelope*>(first);
        if (!e) return;
        FillZACommon(d, e);
        d.edtZASubmissionType->setText(e->ZASubmission ? types(e->ZASubmission->SubmissionType) : QString());
        for (const auto& m : e->MultipleApplications)
            if (m) AddRow(d.lvZAMultipleApplications, {m->ProprietaryNames, m->DateOfApplications});
        efficacies(e->ZASubmission.get());
    } else {
        d.lvZAMultipleApplications->headerItem()->setText(1, QStringLiteral("Application Numbers"));
        const auto* e = dynamic_cast<const TZA21Envelope*>(first);
        if (!e) return;
        FillZACommon(d, e);
        QStringList shown;
        for (const auto& z : e->ZASubmissions)
            if (z) shown << types(z->SubmissionType);
        d.edtZASubmissionType->setText(shown.join(QStringLiteral(",")));
        for (const auto& m : e->MultipleApplications)
            if (m) AddRow(d.lvZAMultipleApplications, {m->ProprietaryNames, m->ApplicationNumbers});
        for (const auto& z : e->ZASubmissions) efficacies(z.get());
    }
}

void FillAU(TFrmDetail& d, TSubmissionInfo* s)
{
    d.ShowOnlyPages({d.tsAUSubmission});
    d.setWindowTitle(SubmInfoCaption());
    d.InternalSubmInfo = s;
    const TAU30Envelope* e = s->AUEnvelopeList.empty() ? nullptr : s->AUEnvelopeList.front();
    if (!e) return;
    d.edtAUSubmissionID->setText(e->eSubID);
    d.edtAUARTGNumber->setText(Joined(e->ArtgNumbers));
    d.edtAUApplicant->setText(e->Applicant);
    d.edtAUSequenceNumber->setText(e->SequenceNumber);
    d.edtAURelatedSequence->setText(e->RelatedSequenceNumber);
    const QString typeCode = e->SequenceType ? e->SequenceType->Code : QString();
    d.edtAUSubmissionType->setText(d.Document ? getFormatedSubmissionType(*d.Document, typeCode, QStringLiteral("au"))
                                              : typeCode);
    d.edtAUANNs->setText(Joined(e->Aans));
    d.edtAUProductNames->setText(Joined(e->ProductNames));
    const QString lead = e->RegActivityLead ? e->RegActivityLead->Code : QString();
    const QString desc = e->SequenceDescription ? e->SequenceDescription->Code : QString();
    const TSettings* settings = SettingsOf(d);
    d.edtAURegActivityLead->setText(settings ? settings->AU30Feature.GetRegAcitvityLeadDisplay(lead) : lead);
    d.edtAUSeqDesc->setText(settings ? settings->AU30Feature.GetSeqDescDisplay(desc) : desc);
}

template <class E, class F> void FillTHFields(TFrmDetail& d, const E* e, const F* features)
{
    d.edtTHSubmissionID->setText(e->ESubmissionID);
    d.edtTHSequenceNumber->setText(e->SequenceNumber);
    d.edtTHSequenceType->setText(
        d.Document ? getFormatedSubmissionType(*d.Document, e->SequenceType, QStringLiteral("th")) : e->SequenceType);
    d.edtTHRegActivityLead->setText(features ? features->GetRegAcitvityLeadDisplay(e->RegActivityLead)
                                             : e->RegActivityLead);
    d.edtTHProductNames->setText(Joined(e->ProductNames));
    d.edtTHINNs->setText(Joined(e->Inns));
    d.edtTHLicensee->setText(e->Licensee);
    d.edtTHRelatedSequence->setText(e->RelatedSequence);
    d.edtTHSeqDescription->setText(e->SeqDescription);
}

void FillTH(TFrmDetail& d, TSubmissionInfo* s)
{
    d.ShowOnlyPages({d.tsTHSubmission});
    d.setWindowTitle(SubmInfoCaption());
    d.InternalSubmInfo = s;
    const bool v10 = s->M1DTDVersion == QLatin1String("1.0");
    d.SetTHLicenseeFieldsVisible(v10);
    TTHEnvelope* first = s->THEnvelopeList.empty() ? nullptr : s->THEnvelopeList.front();
    const TSettings* settings = SettingsOf(d);
    if (v10) {
        const auto* e = dynamic_cast<const TTH10Envelope*>(first);
        if (!e) return;
        FillTHFields(d, e, settings ? &settings->THFeature.TH10Features : nullptr);
        d.edtTHLicenseeType->setText(e->LicenseeType);
        d.edtTHLicenseeName->setText(e->LicenseeName);
        d.edtTHContactEmail->setText(e->Email);
    } else {
        const auto* e = dynamic_cast<const TTH092Envelope*>(first);
        if (!e) return;
        FillTHFields(d, e, settings ? &settings->THFeature.TH092Features : nullptr);
    }
}

using TPageFiller = void (*)(TFrmDetail&, TSubmissionInfo*);

// The page of a region and module-1 version; null when it has none.
TPageFiller PageFor(const TSubmissionInfo& s)
{
    const QString& r = s.Region;
    const QString& v = s.M1DTDVersion;
    if (r == QLatin1String("us")) return FillUS;
    if (r == QLatin1String("tw")) return FillTW;
    // Every EU version has its page; versions whose envelope is not read show it without
    // envelope data.
    if (r == QLatin1String("eu")) return FillEU;
    if (r == QLatin1String("ch")) return FillCH;
    if (r == QLatin1String("ca")) return FillCA;
    if (r == QLatin1String("jp")) return FillJP;
    if (r == QLatin1String("gc") && (v == QLatin1String("1.0") || v == QLatin1String("1.1"))) return FillGCPage;
    if (r == QLatin1String("za") && (v == QLatin1String("1.0") || v == QLatin1String("2.1"))) return FillZA;
    if (r == QLatin1String("au")) return FillAU;
    if (r == QLatin1String("th")
        && (v == QLatin1String("0.91") || v == QLatin1String("0.92") || v == QLatin1String("1.0")))
        return FillTH;
    return nullptr;
}

QWidget* DialogParent() { return FrmMain; }

} // namespace

void ShowSubmissionProperties(TSubmissionInfo* SubmInfo, std::shared_ptr<TOpenedApplication> Document)
{
    if (!SubmInfo) return;
    const TPageFiller fill = PageFor(*SubmInfo);
    if (!fill) return;
    TFrmDetail dialog(std::move(Document), DialogParent());
    fill(dialog, SubmInfo);
    RunDialog(dialog);
}

// ---- Leaves ----

void ShowLeafProperties(QTreeView* Tree, TLeafInfo* Leaf, const QString& FilePath, TSTFLeafInfo* STFLeafInfo,
                        TSTFDocContent* DocContent, std::shared_ptr<TOpenedApplication> Document)
{
    if (!Leaf && FilePath.isEmpty()) return;
    TFrmDetail d(std::move(Document), DialogParent());
    const TOpenedApplication* shown = d.Document.get();
    d.ShowOnlyPages({d.tsLeaf, d.tsECTD});
    const bool handoffWww = shown && shown->Catalog().HandshakeMsgProtocolType == ptWWW;

    if (!Leaf || !FilePath.isEmpty()) {
        // A file without leaf data: where it lies and its size.
        QString root = shown && shown->BackboneInfoManager
            ? GetParentFolderPath(shown->BackboneInfoManager->BackbonePath)
            : QString();
        root.replace(u'\\', u'/');
        if (!root.isEmpty() && !root.endsWith(u'/')) root += u'/';
        d.MMRootPath->setPlainText(root);
        d.MMRelativePath->setPlainText(PathAsShown(FilePath.startsWith(root) ? FilePath.mid(root.size()) : FilePath));
        if (QFileInfo(FilePath).isFile()) d.EdtFileSize->setText(FormatFileSize(QFileInfo(FilePath).size()));
        RunDialog(d);
        return;
    }

    if (shown) Leaf->Status = GetLeafLifecycleStatus(*shown, Leaf);
    d.LeafInfo = Leaf;
    d.vstTree = Tree;
    d.btnLifecycleStatus->setIcon(TreeImage(Leaf->Status));
    if (Leaf->operation == QLatin1String("new") && Leaf->Status == lsCurrent) d.btnLifecycleStatus->setEnabled(false);

    const QString seq = Leaf->SubmInfo ? Leaf->SubmInfo->SequenceNumber : QString();
    d.setWindowTitle(Text("msg.mainunit.leaf.doc.properties", "Leaf Document Properties") + QStringLiteral(" - ") + seq
                     + QStringLiteral(": ") + Leaf->ID);
    d.EdtSequenceNumber->setText(seq);
    d.MMFolderTitle->setPlainText(Leaf->title);
    d.MMCTDSection->setPlainText(Leaf->SectionValue);
    QString root = Leaf->url.left(std::max<qsizetype>(0, Leaf->url.size() - Leaf->relativePath.size()));
    // In hand-off mode the documents come from the server's document address.
    const THandshakeMsg* message = FrmMain && FrmMain->IsHandShakeProtocol() ? FrmMain->Handoff().Message() : nullptr;
    if (message && message->FnGetDocument && message->FnGetDocument->ProtocolType == ptWWW)
        root = message->FnGetDocument->CallbackFnURL.chopped(
            std::min<qsizetype>(3, message->FnGetDocument->CallbackFnURL.size()));
    d.MMRootPath->setPlainText(root);
    d.MMRelativePath->setPlainText(PathAsShown(Leaf->relativePath));
    QPalette red = d.EdtFileSize->palette();
    if (QFileInfo(Leaf->url).isFile()) {
        d.EdtFileSize->setText(FormatFileSize(QFileInfo(Leaf->url).size()));
    } else if (!handoffWww) {
        red.setColor(QPalette::Text, Qt::red);
        d.EdtFileSize->setPalette(red);
        d.EdtFileSize->setText(Text("msg.mainunit.file.not.found", "File not found"));
    }
    if (Leaf->operation != QLatin1String("delete")) {
        d.EdtCurrentStatus->setText(GetLifecycleStatusText(Leaf->Status));
    } else {
        d.EdtFileSize->clear();
        d.EdtCurrentStatus->setText(Text("str.na", "N/A"));
    }

    d.EdtOperation->setText(Leaf->operation);
    d.EdtFontLibrary->setText(Leaf->font_library());
    d.EdtChecksum->setText(Leaf->checksum);
    d.EdtOrigUrl->setText(Leaf->modified_file);
    d.EdtOrigUrl->setVisible(true);
    d.EdtApplicationVersion->setText(Leaf->application_version());
    d.EdtKeywords->setText(Leaf->keywords());
    d.EdtLeafID->setText(Leaf->ID);
    d.EdtVersion->setText(Leaf->Extras().version);
    d.EdtChecksumType->setText(Leaf->checksum_type());
    d.EdtXmlnsXlink->setText(Leaf->xmlns_xlink());
    d.EdtlXlinkType->setText(Leaf->xlink_type());
    d.EdtXlinkRole->setText(Leaf->xlink_role());
    d.EdtXlinkHref->setText(Leaf->xlink_href);
    d.EdtXlinkShow->setText(Leaf->xlink_show());
    d.EdtXmlLang->setText(Leaf->xml_lang());
    d.EdtXlinkActuate->setText(Leaf->xlink_actuate());
    d.lbContainerFile->setText(Leaf->containerFile);

    auto addRows = [](QTreeWidget* view, const auto& list) {
        for (const auto* item : list)
            if (item) AddRow(view, {item->Name, item->InfoType, item->Value});
    };
    if (STFLeafInfo && DocContent) {
        d.pcDetail->setTabVisible(d.pcDetail->indexOf(d.tsStudy), true);
        d.EdtStudyNumber->setText(STFLeafInfo->STFStudyID);
        d.MMStudyTitle->setPlainText(STFLeafInfo->STFTitle);
        addRows(d.lvFileTags, DocContent->STFFileTagList);
        addRows(d.lvProperties, DocContent->STFPropertyList);
    }
    if (Leaf->StudySection) {
        d.pcDetail->setTabVisible(d.pcDetail->indexOf(d.tsStudy), true);
        d.EdtStudyNumber->setText(Leaf->StudySection->StudyID);
        d.MMStudyTitle->setPlainText(Leaf->StudySection->StudyTitle);
        addRows(d.lvFileTags, Leaf->Extras().STFFileTagList);
        addRows(d.lvProperties, Leaf->Extras().STFPropertyList);
    }

    // Checksum: the first entry of the work list for the same document, else the leaf's own;
    // a list of another application is not looked at.
    const TLeafInfo* listed = nullptr;
    if (FrmMain && FrmMain->Checksum() && shown && FrmMain->Checksum()->WorkList().Document().get() == shown)
        for (const TLeafInfo* l : FrmMain->Checksum()->WorkList().Items())
            if (l && l->url == Leaf->url) {
                listed = l;
                break;
            }
    if (listed)
        d.EdtVerifyResult->setText(GetVerifyStatusText(listed->ChecksumVerifyStatus));
    else if (!handoffWww)
        d.EdtVerifyResult->setText(GetVerifyStatusText(Leaf->ChecksumVerifyStatus));

    RunDialog(d);
    if (FrmMain && FrmMain->SubmissionHistoryWindow() && FrmMain->SubmissionHistoryWindow()->isVisible())
        FrmMain->SubmissionHistoryWindow()->raise();
}

// ---- Sections and studies ----

namespace {

// The two-column grid of attribute and value rows shared by the section and study dialogs; a
// press on one of its cells goes to the dialog's event filter.
QTableWidget* MakePropertyGrid(QDialog* dialog, const char* name, int nameWidth, int valueWidth)
{
    auto* grid = new QTableWidget(1, 2, dialog);
    grid->setObjectName(QLatin1String(name));
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setColumnWidth(0, nameWidth);
    grid->setColumnWidth(1, valueWidth);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->viewport()->installEventFilter(dialog);
    return grid;
}

QPushButton* AddOkButton(QDialog* dialog, QVBoxLayout* layout)
{
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
    return ok;
}

// Calls `press` with the cell under a mouse press on the grid's viewport.
void ForwardCellPress(QTableWidget* grid, QObject* watched, QEvent* event,
                      const std::function<void(int, int, bool)>& press)
{
    if (watched != grid->viewport() || event->type() != QEvent::MouseButtonPress) return;
    auto* me = static_cast<QMouseEvent*>(event);
    const QModelIndex at = grid->indexAt(me->position().toPoint());
    if (at.isValid()) press(at.row(), at.column(), me->button() == Qt::RightButton);
}

} // namespace

TFrmNodeDetail::TFrmNodeDetail(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmNodeDetail"));
    setWindowTitle(QStringLiteral("Section Heading"));
    resize(423, 248);
    auto* layout = new QVBoxLayout(this);
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setWordWrap(true);
    layout->addWidget(lblTitle);
    GridPropList = MakePropertyGrid(this, "GridPropList", 153, 266);
    layout->addWidget(GridPropList, 1);
    btnOK = AddOkButton(this, layout);
}

void TFrmNodeDetail::GridPropListMouseDown(int row, int column, bool rightButton)
{
    HeaderPress(GridPropList, g_nodeDetailSort, row, column, rightButton);
}

bool TFrmNodeDetail::eventFilter(QObject* watched, QEvent* event)
{
    ForwardCellPress(GridPropList, watched, event,
                     [this](int row, int column, bool right) { GridPropListMouseDown(row, column, right); });
    return QDialog::eventFilter(watched, event);
}

TFrmSTFLeafInfoDetail::TFrmSTFLeafInfoDetail(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSTFLeafInfoDetail"));
    setWindowTitle(QStringLiteral("Section Heading"));
    resize(505, 352);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    LblStudyNumber = new QPlainTextEdit(this);
    LblStudyNumber->setObjectName(QStringLiteral("LblStudyNumber"));
    LblStudyNumber->setReadOnly(true);
    LblStudyNumber->setFixedHeight(LblStudyNumber->fontMetrics().lineSpacing() + 12);
    form->addRow(new QLabel(QStringLiteral("Study ID: "), this), LblStudyNumber);
    lblTitle = new QPlainTextEdit(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setReadOnly(true);
    lblTitle->setFixedHeight(lblTitle->fontMetrics().lineSpacing() * 3 + 12);
    form->addRow(new QLabel(QStringLiteral("Study Title: "), this), lblTitle);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Categories:"), this));
    vleDetail = MakePropertyGrid(this, "vleDetail", 156, 315);
    layout->addWidget(vleDetail, 1);
    btnOK = AddOkButton(this, layout);
}

void TFrmSTFLeafInfoDetail::vleDetailMouseDown(int row, int column, bool rightButton)
{
    HeaderPress(vleDetail, g_stfDetailSort, row, column, rightButton);
}

bool TFrmSTFLeafInfoDetail::eventFilter(QObject* watched, QEvent* event)
{
    ForwardCellPress(vleDetail, watched, event,
                     [this](int row, int column, bool right) { vleDetailMouseDown(row, column, right); });
    return QDialog::eventFilter(watched, event);
}

void ShowSectionProperties(TSectionInfo* Section)
{
    if (!Section) return;
    TFrmNodeDetail d(DialogParent());
    d.lblTitle->setText(Section->FriendlyName);
    d.GridPropList->setRowCount(1 + int(Section->PropertyValueObjectList.size()));
    SetCell(d.GridPropList, 0, 0, Text("str.attribute", "Attribute"));
    SetCell(d.GridPropList, 0, 1, Text("str.value", "Value"));
    QFont bold = d.GridPropList->font();
    bold.setBold(true);
    for (int c = 0; c < 2; ++c) d.GridPropList->item(0, c)->setFont(bold);
    int row = 1;
    for (const TPropertyValueObject* p : Section->PropertyValueObjectList) {
        SetCell(d.GridPropList, row, 0, p ? p->DisplayName : QString());
        SetCell(d.GridPropList, row, 1, p ? p->Value : QString());
        ++row;
    }
    if (DmLang) DmLang->ChangeFormDisplayStrings(&d);
    RunDialog(d);
}

namespace {

void ShowStudy(const QString& id, const QString& title, const std::vector<TSTFCategory*>& categories)
{
    TFrmSTFLeafInfoDetail d(DialogParent());
    if (DmLang) DmLang->ChangeFormDisplayStrings(&d);
    RestoreControlPositions(&d);
    d.setWindowTitle(Text("msg.mainunit.study.properties", "Study Properties"));
    d.vleDetail->setRowCount(1 + int(categories.size()));
    SetCell(d.vleDetail, 0, 0, Text("str.property", "Property"));
    SetCell(d.vleDetail, 0, 1, Text("str.value", "Value"));
    d.LblStudyNumber->setPlainText(id);
    d.lblTitle->setPlainText(title);
    int row = 1;
    for (const TSTFCategory* c : categories) {
        if (!c) continue;
        SetCell(d.vleDetail, row, 0, c->Name);
        SetCell(d.vleDetail, row, 1, QStringLiteral("[") + c->InfoType + QStringLiteral("] ") + c->Value);
        ++row;
    }
    d.vleDetail->setRowCount(row);
    RunDialog(d);
}

} // namespace

void ShowStudySectionProperties(TStudySection* Study)
{
    if (Study) ShowStudy(Study->StudyID, Study->StudyTitle, Study->STFCategoryList);
}

void ShowSTFProperties(TSTFLeafInfo* STFLeafInfo)
{
    if (STFLeafInfo) ShowStudy(STFLeafInfo->STFStudyID, STFLeafInfo->STFTitle, STFLeafInfo->STFCategoryList);
}

// ---- Dispatch ----

void ShowItemProperties(PItemNodeInfo Item, const QString& AppDisplayText,
                        const std::shared_ptr<TOpenedApplication>& Document, QTreeView* Tree)
{
    if (!Item) return;
    switch (Item->NodeType) {
    case ntApplication:
        if (Item->AppInfo && g_chronology) g_chronology(Item->AppInfo, AppDisplayText);
        break;
    case ntSubmission:
        ShowSubmissionProperties(Item->SubmInfo, Document);
        break;
    case ntSection:
        if (!Item->SectionInfo) break;
        if (Item->SectionInfo->IsM1SectionNode)
            ShowSubmissionProperties(Item->SectionInfo->SubmInfo, Document);
        else
            ShowSectionProperties(Item->SectionInfo);
        break;
    case ntLeaf:
        if (Item->LeafInfo || !Item->Texts().NotLeafInfo.isEmpty())
            ShowLeafProperties(Tree, Item->LeafInfo, Item->Texts().NotLeafInfo, nullptr, nullptr, Document);
        break;
    case ntPhysicsFile:
        if (Item->PhysicsFileInfo)
            ShowLeafProperties(Tree, Item->LeafInfo, Item->PhysicsFileInfo->LongFileName, nullptr, nullptr, Document);
        break;
    case ntSTFCompositeSection:
        ShowSTFProperties(Item->STFLeafInfo);
        break;
    case ntSTFLeaf:
        if (Item->STFLeafInfo && Item->STFDocContentIndex >= 0
            && Item->STFDocContentIndex < int(Item->STFLeafInfo->STFDocContentList.size())) {
            TSTFDocContent* content = Item->STFLeafInfo->STFDocContentList[size_t(Item->STFDocContentIndex)];
            if (content)
                ShowLeafProperties(Tree, content->LinkLeafInfo, QString(), Item->STFLeafInfo, content, Document);
        }
        break;
    case ntStudySection:
        ShowStudySectionProperties(Item->StudySection);
        break;
    default:
        break;
    }
}
