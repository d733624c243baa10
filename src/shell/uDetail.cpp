// The Properties dialog of leaves and sequences: its pages, the leaf's and the file's pages
// filled here (the regional pages of a sequence in uDetailSubmission.cpp), and the dispatch of
// every Properties command.

#include "shell/uDetail.h"
#include "shell/uDetailDialog.h"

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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

using namespace PropertiesDialogs;

namespace {

TPropertiesPresenter g_presenter;
std::function<void(TApplicationInfo*, const QString&)> g_chronology;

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

TFrmMain* MainWindow() { return FrmMain; }

} // namespace

namespace PropertiesDialogs {

void RunDialog(QDialog& dialog)
{
    if (g_presenter)
        g_presenter(dialog);
    else
        dialog.exec();
}

QWidget* DialogParent() { return FrmMain; }

QString Text(const char* key, const char* fallback) { return LangText(key, fallback); }

const TSettings* SettingsOf(const TFrmDetail& d) { return d.Document ? d.Document->Catalog().UserSettings : nullptr; }

const TAppSubmissionTypes& AppTypesOf(const TFrmDetail& d)
{
    static const TAppSubmissionTypes empty;
    return d.Document && d.Document->ApplicationInfo ? d.Document->ApplicationInfo->GetAllSubmissionTypes() : empty;
}

QString Joined(const QStringList& list, const QString& separator) { return list.join(separator); }

void AddRow(QTreeWidget* view, const QStringList& texts) { view->addTopLevelItem(new QTreeWidgetItem(texts)); }

QString CountryItem(const TFrmDetail& d, const QString& country)
{
    return country + QStringLiteral(" - ") + Lookup(d, GetDestinationCodeDisp, country);
}

} // namespace PropertiesDialogs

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

// ---- Leaves and files ----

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
    QString root = Leaf->url.left(std::max<qsizetype>(0, Leaf->url.size() - Leaf->RelativePath().size()));
    // In hand-off mode the documents come from the server's document address.
    const THandshakeMsg* message = FrmMain && static_cast<TMainWindowServices*>(FrmMain)->IsHandShakeProtocol()
        ? FrmMain->Handoff().Message()
        : nullptr;
    if (message && message->FnGetDocument && message->FnGetDocument->ProtocolType == ptWWW)
        root = message->FnGetDocument->CallbackFnURL.chopped(
            std::min<qsizetype>(3, message->FnGetDocument->CallbackFnURL.size()));
    d.MMRootPath->setPlainText(root);
    d.MMRelativePath->setPlainText(PathAsShown(Leaf->RelativePath()));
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
    d.EdtChecksum->setText(Leaf->checksum());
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
