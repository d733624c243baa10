#pragma once
// The checksum verification report: the progress of a run, one row per checked file, the
// details of the selected row, sorting by column and the HTML or spreadsheet report. Created
// hidden at start-up; closing it only hides it.

#include "exports/ReportList.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class TOpenedApplication;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TLeafInfo;

class TFrmVerifyResult : public QWidget {
    Q_OBJECT
public:
    // `HandShakeProtocol` answers whether the program runs in server hand-off mode, asked each time
    // a row's details are shown: then the "Verification Result" field stays empty (its colour
    // still tells).
    explicit TFrmVerifyResult(std::function<bool()> HandShakeProtocol, QWidget* parent = nullptr);

    // The heading of the exports: the open application's display text.
    QString DisplayCaption;
    // The application the rows' leaves belong to (the owner's work list keeps it while they are
    // shown); unset or null: none.
    std::function<const TOpenedApplication*()> RowsDocument;
    // Asks for the export file name; the default shows a save dialog. "" cancels.
    std::function<QString(const QString& proposed)> ChooseExportFile;

    void ClearAllEditValues();
    // Removes every row and the details.
    void ClearRows();
    // One row for a checked entry: nothing for null or a "delete" leaf. Rows stand in sequence
    // order; the rows of one sequence in the order they came.
    void AddVerifyResultRow(TLeafInfo* Leaf);
    // With Show: progress controls shown, bar at Position of Max, LblInfo = Info, caption set.
    // Without: the controls hidden, LblInfo emptied, caption set.
    void ShowVerifyProgress(bool Show, int Max, int Position, const QString& Info, const QString& Caption);
    // Shows the window (normal state) when hidden. The first time it opens over `Anchor` (the
    // main window) at a size that fits the screen.
    void ShowVerifyResultWindow();
    QPointer<QWidget> Anchor;
    // The details of a row (lvHistoryClick / lvHistoryChange).
    void ShowRowDetails(int Row);
    // Sorts by a column (nothing for the two picture columns), then inverts the direction.
    void lvHistoryColumnClick(int Column);
    // "Export": chooses a file and writes the report; the name's ending picks the format.
    void btnExportClick();
    // Writes the report to `FileName` by its ending (".html" or ".htm", ".xls"/".xlsx"); answers
    // what the user is told ("" when nothing was written because of the ending or an empty list).
    QString ExportReport(const QString& FileName, bool* ok = nullptr, QString* Written = nullptr);
    // After a written export: asks whether to open the file written, as the other exports do
    // (AskOpenExportedFile).
    std::function<void(const QString& fileName)> OfferExportedFile;
    // The status text of a row's entry.
    QString StatusTextOfRow(int Row) const;

    QLabel* LblStatus = nullptr;
    TReportListView* lvHistory = nullptr;
    QGroupBox* gbDetail = nullptr;
    QLineEdit* EdtSequence = nullptr;
    QLineEdit* EdtId = nullptr;
    QLabel* lbVResult = nullptr;
    QLineEdit* EdtVS = nullptr;
    QLineEdit* EdtTitle = nullptr;
    QLineEdit* EdtFile = nullptr;
    QLineEdit* EdtStatedChecksum = nullptr;
    QLineEdit* EdtActualChecksum = nullptr;
    QLabel* LblInfo = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* BtnCancel = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnOK = nullptr;

signals:
    void cancelRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    const TLeafInfo* leafOfRow(int Row) const;
    bool m_textsApplied = false;
    bool m_captionSet = false;
    bool m_placed = false;
    // The direction of the list's next sort.
    bool m_sortAscending = true;
    void placeOverAnchor();
    std::function<bool()> m_handShakeProtocol;
};

extern TFrmVerifyResult* FrmVerifyResult;
