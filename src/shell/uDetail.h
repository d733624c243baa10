#pragma once
// The Properties dialogs of the items of the trees and lists: the regional page of a sequence,
// the leaf document dialog (with its "View lifecycle" button), the section dialog and the two
// study dialogs. Each is modal, made for one call and freed when it closes; nothing in it can be
// edited. ShowItemProperties picks the dialog by the kind of item.

#include "foundation/DefineUnit.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTimer;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QWidget;
class TOpenedApplication;
class TEu20Envelope;
class TEU30Envelope;
class TGC10Envelope;
class TGC15Envelope;

// The one "Properties" dialog of leaves and sequences: one page per kind of data, of which a
// builder shows one or two.
class TFrmDetail : public QDialog {
    Q_OBJECT
public:
    explicit TFrmDetail(QWidget* parent = nullptr);

    // The application the dialog shows a part of (its catalog names the codes); kept while it shows.
    std::shared_ptr<TOpenedApplication> Document;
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
    Q_OBJECT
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
    Q_OBJECT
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

// The entry of every Properties command.
// `Document`: the application the item belongs to (the one shown).
// `Tree`: the tree the item is shown in (the leaf dialog's revisions follow it), or null.
void ShowItemProperties(PItemNodeInfo Item, const QString& AppDisplayText,
                        const std::shared_ptr<TOpenedApplication>& Document, QTreeView* Tree = nullptr);
void ShowLeafProperties(QTreeView* Tree, TLeafInfo* Leaf, const QString& FilePath, TSTFLeafInfo* STFLeafInfo,
                        TSTFDocContent* DocContent, std::shared_ptr<TOpenedApplication> Document);
void ShowSectionProperties(TSectionInfo* Section);
void ShowStudySectionProperties(TStudySection* Study);
void ShowSTFProperties(TSTFLeafInfo* STFLeafInfo);
// The regional page of a sequence; nothing for a region or module-1 version it has no page for.
void ShowSubmissionProperties(TSubmissionInfo* SubmInfo, std::shared_ptr<TOpenedApplication> Document);

// How the dialogs are run: modally by default. Tests replace it to read the filled dialog (and
// may click in it) instead; pass {} to restore.
using TPropertiesPresenter = std::function<void(QDialog& dialog)>;
void SetPropertiesPresenter(TPropertiesPresenter presenter);
// What an application item's Properties does (the chronology report, built elsewhere); not set:
// nothing.
void SetChronologyReportHandler(std::function<void(TApplicationInfo*, const QString&)> handler);
