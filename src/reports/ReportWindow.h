#pragma once
// What the report windows share: a modal window over the main window with the application's
// display text as heading, the question for an export file and the offer to open a written one.
// Tests replace the two questions through the std::function members.

#include <QDialog>
#include <QString>

#include <functional>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class TReportList;

class TReportWindow : public QDialog {
    Q_OBJECT
public:
    TReportWindow(QWidget* parent, const char* objectName, const QString& caption);

    // Asks for the export file: (proposed name, dialog title, name filters, default suffix);
    // empty when cancelled.
    std::function<QString(const QString& proposed, const QString& title, const QString& filters, const QString& suffix)>
        ChooseExportFile;
    // ChooseExportFile, then the name that is really written (a ".xls" name becomes ".xlsx", a
    // name without suffix gets the suffix of its type) with the overwrite question for it; empty
    // when cancelled, refused or of no offered kind.
    QString ChooseExportTarget(const QString& proposed, const QString& title, const QString& filters,
                               const QString& suffix);
    // After a written export: offers to open the file (AskOpenExportedFile).
    std::function<void(const QString& fileName)> OfferExportedFile;
    // Writes `list` under `title` to the chosen `fileName`, as an HTML page or a spreadsheet by its
    // ending (any other ending writes nothing); a failure is told, a written file offered.
    void WriteListExport(const QString& fileName, const TReportList& list, const QString& title);

    // A named push button.
    QPushButton* NewButton(const char* name, const QString& caption);
    // A named label.
    QLabel* NewLabel(const char* name, const QString& caption);
    // The row at the foot of a report: its export button, named `exportName`, and OK, on the
    // right; added to `layout` and answered, so that a window can put more in front.
    QHBoxLayout* AddExportRow(QBoxLayout* layout, const char* exportName, QPushButton*& exportButton,
                              QPushButton*& okButton);
};

// The export kind of a chosen file name by its lower-cased ending: "html" for ".html" or ".htm",
// "xls" for ".xls" or ".xlsx"; empty for any other ending, which writes nothing. With
// `trackingKinds` the tracking table's ".txt" is "txt" as well.
QString ReportExportKind(const QString& fileName, bool trackingKinds = false);

// A common language text, or `fallback` when the language file has none.
QString ReportText(const char* key, const QString& fallback);
