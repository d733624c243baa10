#pragma once
// The shell's own part of the Properties dialogs (uDetail.h is the part the callers see): the
// dialog of leaves and sequences, whose regional pages uDetailSubmission.cpp fills, and what the
// dialogs' files share.

#include "foundation/LeafInfo.h"
#include "foundation/SubmissionInfo.h"
#include "foundation/DisplayLookups.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeView;
class QTreeWidget;
class TEu20Envelope;
class TEU30Envelope;
class TGC10Envelope;
class TGC15Envelope;
class TOpenedApplication;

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
    // The country lists of the EU and GC pages (uDetailSubmission.cpp).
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

// What the dialogs' files share.
namespace PropertiesDialogs {

// Runs a filled dialog: modally, or through the presenter the tests set (SetPropertiesPresenter).
void RunDialog(QDialog& dialog);
// The owner of the dialogs: the main window.
QWidget* DialogParent();
QString Text(const char* key, const char* fallback);

// The program's settings and the application's submission types, through the document the
// dialog shows a part of.
const TSettings* SettingsOf(const TFrmDetail& d);
const TAppSubmissionTypes& AppTypesOf(const TFrmDetail& d);

QString Joined(const QStringList& list, const QString& separator = QStringLiteral(", "));

// Display lookups that give the code itself without program settings.
template <class F> QString Lookup(const TFrmDetail& d, F f, const QString& code)
{
    const TSettings* s = SettingsOf(d);
    return s ? f(*s, code) : code;
}

void AddRow(QTreeWidget* view, const QStringList& texts);
// "code - name" of a country of the EU and GC lists.
QString CountryItem(const TFrmDetail& d, const QString& country);

} // namespace PropertiesDialogs
