#pragma once
// The chronology report: one row per sequence of the open application with its submission date,
// sequence number, submission type and company (applicant, agency), sortable by column and
// exported to text, HTML or a spreadsheet.

#include "exports/ReportList.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class TApplicationInfo;
class TOpenedApplication;

// The rows and column captions of the report for `AppInfo`, by the open application's region
// `Region` (the region decides the Swiss and Taiwanese layouts; each sequence's own region the
// type and company columns). Reads no widget.
// `Document` (the application shown) gives the catalog's display names of the submission types
// and the region's type texts; null: the types as read.
TReportList BuildChronologyList(const TOpenedApplication* Document, const TApplicationInfo* AppInfo,
                                const QString& Region);

// The three writers; true when the file was written (`error` tells why not).
bool ExportChronologyToText(const QString& FileName, const TReportList& List, const QString& AppCaption,
                            QString* error = nullptr);
bool ExportChronologyToHtml(const QString& FileName, const TReportList& List, const QString& AppCaption,
                            QString* error = nullptr);
bool ExportChronologyToExcel(const QString& FileName, const TReportList& List, const QString& AppCaption,
                             QString* error = nullptr);

class TFrmSubmissionInfoList : public QDialog {
    Q_OBJECT
public:
    // A report on `Document`: the application shown (its region and caption, the catalog's type
    // names), kept while the window is up.
    explicit TFrmSubmissionInfoList(std::shared_ptr<const TOpenedApplication> Document = nullptr,
                                    QWidget* parent = nullptr);

    const std::shared_ptr<const TOpenedApplication> Document;
    const TApplicationInfo* AppInfo = nullptr; // not owned
    QString AppDisplayText;

    QLabel* lblAN = nullptr;
    TReportListView* lbReport = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnExport = nullptr;

    void ShowInfoToLV();
    void lbReportColumnClick(int column);
    void btnExportClick();

    // The save dialog; tests answer it. Returns the chosen name, "" when cancelled.
    static void SetExportFileChooser(std::function<QString(const QString& proposed)> chooser);
    // How the window is run: modally by default; tests read and drive it. {} restores.
    static void SetPresenter(std::function<void(TFrmSubmissionInfoList&)> presenter);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString AppCaption;
    bool m_filled = false;
    // The direction of the list's next sort.
    bool m_sortAscending = true;
};

// Opens the report for an application (nothing without one) and frees it afterwards.
void ShowChronologyReport(std::shared_ptr<const TOpenedApplication> Document, const TApplicationInfo* AppInfo,
                          const QString& AppDisplayText, QWidget* parent = nullptr);
