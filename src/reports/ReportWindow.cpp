/*
 * Gives the report windows a common export path and their buttons and labels. An export starts
 * with ChooseExportTarget, which asks for a name and settles the one to write; WriteListExport
 * then picks the writer by the name's ending, reports a failure and offers the finished file. The
 * file question and the offer go through function members that the constructor fills, so they can
 * be exchanged afterwards.
 */
#include "reports/ReportWindow.h"

#include "foundation/LangModule.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "common/DesktopServices.h"
#include "exports/ExportFile.h"
#include "exports/ListExport.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TReportWindow::TReportWindow(QWidget* parent, const char* objectName, const QString& caption) : QDialog(parent)
{
    setObjectName(QString::fromLatin1(objectName));
    setWindowTitle(caption);
    setSizeGripEnabled(true);
    // The lambda uses this window as the dialog's parent, so the function must not be called once
    // the window is gone.
    ChooseExportFile = [this](const QString& proposed, const QString& title, const QString& filters,
                              const QString& suffix) {
        TExportDialogRequest request;
        request.Parent = this;
        request.Title = title;
        request.ProposedName = proposed;
        request.Types = ExportFileTypes(filters);
        for (int i = 0; i < request.Types.size(); ++i)
            if (request.Types[i].Suffix == suffix.toLower()) request.SelectedType = i;
        return AskExportTarget(request).FileName;
    };
    OfferExportedFile = [](const QString& fileName) { AskOpenExportedFile(fileName); };
}

QString TReportWindow::ChooseExportTarget(const QString& proposed, const QString& title, const QString& filters,
                                          const QString& suffix)
{
    if (!ChooseExportFile) return QString();
    const QString chosen = ChooseExportFile(proposed, title, filters, suffix);
    if (chosen.isEmpty()) return QString();
    const QList<TExportFileType> types = ExportFileTypes(filters);
    // Repeats the search of the default ChooseExportFile: the suffix may be in either case, and an
    // unknown one leaves the first type selected.
    int selected = 0;
    for (int i = 0; i < types.size(); ++i)
        if (types[i].Suffix == suffix.toLower()) selected = i;
    return ConfirmExportTarget(chosen, types, selected).FileName;
}

void TReportWindow::WriteListExport(const QString& fileName, const TReportList& list, const QString& title)
{
    const QString kind = ReportExportKind(fileName);
    QString error;
    int written = 0;
    if (kind == QLatin1String("html"))
        written = ExportListViewToHtml(fileName, list, title, &error);
    else if (kind == QLatin1String("xls"))
        written = ExportListViewToExcel(fileName, list, title, &error);
    else
        return;
    // A count of 0 is taken as failure, and the text in error is what the user is told.
    if (!written) {
        TalveraMessageDlg(error, TalveraCaption(), mtWarning, {mbOK});
        return;
    }
    // The spreadsheet may be stored under another name than the chosen one, so the offer has to
    // name the file SpreadsheetFileName gives.
    if (OfferExportedFile) OfferExportedFile(kind == QLatin1String("xls") ? SpreadsheetFileName(fileName) : fileName);
}

QPushButton* TReportWindow::NewButton(const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    // Qt makes push buttons in a dialog auto-default, and Enter in another field could then press
    // one.
    b->setAutoDefault(false);
    return b;
}

// Both buttons are children of the window, which deletes them. The two references only hand the
// pointers out; no click is connected here, so the caller has to do that.
QHBoxLayout* TReportWindow::AddExportRow(QBoxLayout* layout, const char* exportName, QPushButton*& exportButton,
                                         QPushButton*& okButton)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    exportButton = NewButton(exportName, QStringLiteral("Export"));
    okButton = NewButton("btnOK", QStringLiteral("OK"));
    row->addWidget(exportButton);
    row->addWidget(okButton);
    layout->addLayout(row);
    return row;
}

QLabel* TReportWindow::NewLabel(const char* name, const QString& caption)
{
    auto* l = new QLabel(caption, this);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QString ReportExportKind(const QString& fileName, bool trackingKinds)
{
    const QString lower = fileName.toLower();
    if (lower.endsWith(QLatin1String(".xls")) || lower.endsWith(QLatin1String(".xlsx"))) return QStringLiteral("xls");
    // ".htm" and ".html" are both HTML.
    if (lower.endsWith(QLatin1String(".html")) || lower.endsWith(QLatin1String(".htm"))) return QStringLiteral("html");
    if (trackingKinds && lower.endsWith(QLatin1String(".txt"))) return QStringLiteral("txt");
    return QString();
}

QString ReportText(const char* key, const QString& fallback)
{
    // A null DmLang counts like a missing text, so this also works without a language module.
    const QString text = DmLang ? DmLang->GetCommonStr(QString::fromLatin1(key)) : QString();
    return text.isEmpty() ? fallback : text;
}
