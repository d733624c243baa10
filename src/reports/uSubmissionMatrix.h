#pragma once
// The tracking table (submission matrix) of an EU application: one row per sequence, one column
// per country of any EU envelope, "X" where the sequence has an envelope for the country; the
// envelope of the selected row and country below; exports to text, HTML and spreadsheet.

#include "reports/ReportWindow.h"

#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class TOpenedApplication;
class TEuEnvelope;
class TReportListView;
class TSubmissionInfo;

class TExportResult {
public:
    bool Successful = false;
    QString ErrorStr;
};

// The envelope kind a sequence's module 1 version reads: 2 for versions below "3.0", 3 for "3.0"
// and "3.0.1", 0 for any other (versions compared as texts).
int EUEnvelopeKind(const QString& M1DTDVersion);
// The countries of a sequence's EU envelopes (empty for a version of kind 0).
QStringList GetSequenceCountries(const TSubmissionInfo* SubmInfo);

class TFrmSubmissionMatrix : public TReportWindow {
    Q_OBJECT
public:
    TFrmSubmissionMatrix(TOpenedApplication& Parse, QWidget* parent = nullptr);

    TReportListView* LVMatrix = nullptr;
    QGroupBox* gbEnvelope = nullptr;
    QComboBox* CbCountryList = nullptr;
    QLineEdit* EdtAgency = nullptr;
    QLineEdit* EdtApplicant = nullptr;
    QLineEdit* EdtProduct = nullptr;
    QLineEdit* EdtATC = nullptr;
    QLabel* lbATC = nullptr;
    QLineEdit* EdtAppNum = nullptr;
    QLineEdit* EdtProcType = nullptr;
    QLineEdit* EdtSequNum = nullptr;
    QLineEdit* EdtSubmType = nullptr;
    QLineEdit* edtTracking = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnClose = nullptr;

    // Builds the columns and rows and selects the first row (done once when first shown).
    void FormShow();
    void LVMatrixChange();
    void LVMatrixColumnClick(int Column);
    void CbCountryListChange();
    void btnExportClick();
    // Shows the export result (tests replace it): the result dialog, or a warning.
    std::function<void(const TExportResult& Result, const QString& FileName)> ShowExportResult;

    TExportResult ExportToText(const QString& FileName) const;
    TExportResult ExportToHTML(const QString& FileName) const;
    TExportResult ExportToExcel(const QString& FileName) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowSequenceEnvelopes(const TSubmissionInfo* SubmInfo);
    void FillCountryList(const TSubmissionInfo* SubmInfo);
    void ShowEnvelope(const TEuEnvelope* Envelope);
    void ClearEnvelope();
    QStringList tableLines(bool html) const;

    TOpenedApplication& m_parse;
    bool m_built = false;
    int nSortColIndex = 0;
    int nOriginalIndex = 0;
    int nSortDescOrAsc = 1;
};
