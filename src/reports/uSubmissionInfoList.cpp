/*
 * Turns the submissions of one application into a table of four columns, shows it in a dialog and
 * writes it to text, HTML or a workbook. BuildChronologyList does the conversion without a widget,
 * ShowInfoToLV copies its result into the list view on the first show, and the export reads the
 * list back from that view. Each row keeps a plain pointer to its submission, so the application
 * data must outlive the rows. Two hooks shared by all windows of this kind can replace the save
 * dialog and the modal run.
 */
#include "reports/uSubmissionInfoList.h"

#include "foundation/ApplicationInfo.h"
#include "foundation/SubmissionInfo.h"
#include "foundation/DisplayLookups.h"
#include "common/FileKinds.h"
#include "foundation/LangModule.h"
#include "foundation/OpenedApplication.h"
#include "foundation/widgets/ControlPositions.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/Envelopes.h"
#include "parsing/ParseModule.h"
#include "parsing/USAdmin.h"
#include "exports/ExportFile.h"
#include "exports/ListExport.h"
#include "parsing/DisplayFormatting.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Both hooks outlive the window they were set for: a function set once serves later windows too,
// until it is replaced. An empty one selects the built-in behaviour.
std::function<QString(const QString&)> g_chooser;
std::function<void(TFrmSubmissionInfoList&)> g_presenter;

const QString kCaption = QStringLiteral("Talvera Corvane");

// A reference is returned, so the fallback has to be static; a local table would be gone before
// the caller reads it. With a null application the type lookups get an empty table and need no
// check of their own.
const TAppSubmissionTypes& AppTypes(const TApplicationInfo* app)
{
    static const TAppSubmissionTypes empty;
    return app ? app->GetAllSubmissionTypes() : empty;
}

// Chooses the text by the submission's own region, not by that of the application. Without a
// document there is no catalog to look in and the type is returned as read; an "eu" type also
// stays as read when the settings are missing.
QString SubmissionTypeText(const TOpenedApplication* document, const TApplicationInfo* app, const TSubmissionInfo* s)
{
    if (!document) return s->SubmissionType;
    const TSettings* settings = document->Catalog().UserSettings;
    if (s->Region == QLatin1String("eu"))
        return settings ? GetEUSubmTypeDisp(*settings, AppTypes(app), s->SubmissionType) : s->SubmissionType;
    // From DTD version 3.3 on, a US submission can hold a set of applications with a type each, so
    // the formatted types are joined: two entries of types A and B give "A, B". Null entries and
    // those without submission info are skipped, and repeated types are kept. A lower version, or
    // missing US data, goes on to the single type below.
    if (s->Region == QLatin1String("us") && VersionNumber(s->M1DTDVersion) >= 3.3 && s->USAdmin
        && s->USAdmin->US33Admin) {
        QStringList types;
        for (const auto& entry : s->USAdmin->US33Admin->ApplicationSet)
            if (entry && entry->SubmissionInfo)
                types << getFormatedSubmissionType(*document, entry->SubmissionInfo->SubmissionType, s->Region);
        return types.join(QStringLiteral(", "));
    }
    return getFormatedSubmissionType(*document, s->SubmissionType, s->Region);
}

QString Text(const char* key, const char* fallback) { return LangText(key, fallback); }

} // namespace

// The sequence and the type keep columns 1 and 2 in each layout; columns 0 and 3 change their
// meaning and caption with the region. A null AppInfo gives the columns without rows, so the
// caller can still set up the list's header.
TReportList BuildChronologyList(const TOpenedApplication* Document, const TApplicationInfo* AppInfo,
                                const QString& Region)
{
    TReportList list;
    list.Columns = {{Text("ectd.subm.date", "Submission Date"), 100},
                    {Text("ectd.sequence", "Sequence"), 90},
                    {Text("ectd.subm.type", "Submission Type"), 150},
                    {Text("ectd.company.name", "Company Name"), 260}};
    if (!AppInfo) return list;
    const TSettings* settings = Document ? Document->Catalog().UserSettings : nullptr;
    for (int i = 0; i < AppInfo->GetSubmissionCount(); ++i) {
        const TSubmissionInfo* s = AppInfo->GetSubmissionByIndex(i);
        // A null entry gives no row, so a row's number can differ from the submission's index;
        // row.Data is the link back.
        if (!s) continue;
        TReportRow row;
        // The "tw" and "ch" layouts hang on the Region argument and so hold for the whole list,
        // while the last branch looks at the region of each submission.
        if (Region == QLatin1String("tw")) {
            list.Columns[3].Caption = Text("ectd.company.name", "Company Name");
            if (const TTWSubmission* tw = s->TWSubmInfo) {
                row.Caption = tw->SubmDate;
                row.SubItems << tw->SequenceNum
                             << (settings ? GetTWSubmTypeDisp(*settings, AppTypes(AppInfo), tw->SubmType)
                                          : tw->SubmType)
                             << tw->CompanyName;
            } else {
                // The two blanks stand for type and company: each branch adds three sub-items,
                // which together with the caption fill the four columns.
                row.SubItems << s->SequenceNumber << QString() << QString();
            }
        } else if (Region == QLatin1String("ch")) {
            list.Columns[0].Caption = Text("ectd.agency", "Agency");
            list.Columns[3].Caption = Text("ectd.applicant", "Applicant");
            // The first envelope alone gives the agency; with no envelope, or a null first one,
            // the cell stays empty.
            if (!s->CHEnvelopeList.empty() && s->CHEnvelopeList.front())
                row.Caption = s->CHEnvelopeList.front()->Agency;
            row.SubItems << s->SequenceNumber
                         << (settings ? GetCHSubmTypesDisp(*settings, AppTypes(AppInfo), s->SubmissionType)
                                      : s->SubmissionType)
                         << s->Applicant;
        } else {
            row.Caption = s->SubmissionDate;
            row.SubItems << s->SequenceNumber << SubmissionTypeText(Document, AppInfo, s);
            // The last column takes its value from Applicant for "ca" and "jp" and from
            // CompanyName otherwise, and the heading is set along with the value.
            if (s->Region == QLatin1String("ca") || s->Region == QLatin1String("jp")) {
                row.SubItems << s->Applicant;
                list.Columns[3].Caption = Text("ectd.applicant", "Applicant");
            } else {
                row.SubItems << s->CompanyName;
                list.Columns[3].Caption = Text("ectd.company.name", "Company Name");
            }
        }
        // Borrowed, not owned: the pointer must not be followed once the application is freed.
        row.Data = s;
        list.Rows << row;
    }
    return list;
}

bool ExportChronologyToText(const QString& FileName, const TReportList& List, const QString& AppCaption, QString* error)
{
    // The shared text layout: the heading line, then every cell padded to 20 characters, the
    // submission type (second to last) to 40.
    return ExportListViewToText(FileName, List, AppCaption, error) == 1;
}

// Builds the page as a list of lines and hands them to the writer in one go. The first table row
// is made as wide as the others: with four columns the label takes one cell and the caption spans
// the other three. Captions and values pass through HtmlEscape, since characters such as "<" or
// "&" in them would otherwise be read as markup.
bool ExportChronologyToHtml(const QString& FileName, const TReportList& List, const QString& AppCaption, QString* error)
{
    QStringList lines{
        QStringLiteral("<html>"),
        QStringLiteral("<head>"),
        QStringLiteral("<title>"),
        HtmlEscape(Text("msg.chronology.report.caption", "Chronology Report") + QStringLiteral(" -- ") + AppCaption),
        QStringLiteral("</title>"),
        QStringLiteral("</head>"),
        QStringLiteral("<body>"),
        QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"1\">"),
        QStringLiteral("<tr>"),
        QStringLiteral("<td><b>") + HtmlEscape(ExportLabel()) + QStringLiteral(": </b></td>"),
        QStringLiteral("<td colspan=\"%1\">").arg(List.ColumnCount() - 1) + HtmlEscape(AppCaption)
            + QStringLiteral("</td>"),
        QStringLiteral("</tr>"),
        QStringLiteral("<tr>")};
    for (const TReportColumn& c : List.Columns)
        lines << QStringLiteral("<td><b>") + HtmlEscape(c.Caption) + QStringLiteral("</b></td>");
    lines << QStringLiteral("</tr>");
    for (const TReportRow& row : List.Rows) {
        lines << QStringLiteral("<tr>");
        // Runs over the list's columns, not over the row's own values, so each table row has as
        // many cells as the heading row.
        for (int c = 0; c < List.ColumnCount(); ++c) {
            const QString v = row.Value(c);
            // An empty sub-item keeps its cell's frame; the first cell is written as it is.
            const bool blank = c > 0 && v.trimmed().isEmpty();
            lines << QStringLiteral("<td>") + (blank ? QStringLiteral("&nbsp;") : HtmlEscape(v))
                    + QStringLiteral("</td>");
        }
        lines << QStringLiteral("</tr>");
    }
    lines << QStringLiteral("</table>") << QStringLiteral("</body>") << QStringLiteral("</html>");
    return WriteUtf16Lines(FileName, lines, error);
}

bool ExportChronologyToExcel(const QString& FileName, const TReportList& List, const QString& AppCaption,
                             QString* error)
{
    // A1 holds the label and the number together; row 2 the captions; the rows from row 3.
    QList<QStringList> cells;
    // The cells are handed over as text, so a sequence number such as "0001" reaches the writer
    // with its leading zeros.
    cells << QStringList{ExportLabel() + QStringLiteral(": ") + AppCaption};
    QStringList captions;
    for (const TReportColumn& c : List.Columns) captions << c.Caption;
    cells << captions;
    for (const TReportRow& row : List.Rows) {
        QStringList values;
        for (int c = 0; c < List.ColumnCount(); ++c) values << row.Value(c);
        cells << values;
    }
    return WriteTextWorkbook(FileName, cells, error);
}

// ---- The window ----

TFrmSubmissionInfoList::TFrmSubmissionInfoList(std::shared_ptr<const TOpenedApplication> Document, QWidget* parent)
    : QDialog(parent), Document(std::move(Document))
{
    // The constructor makes the widgets but no rows: AppInfo and AppDisplayText are set by the
    // caller afterwards, and the first show reads them.
    setObjectName(QStringLiteral("FrmSubmissionInfoList"));
    setWindowTitle(Text("msg.chronology.report.caption", "Chronology Report"));
    // Belongs before the first show, because setWindowFlags hides a window that is already
    // visible.
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    lblAN = new QLabel(QStringLiteral("Application Number:"), this);
    lblAN->setObjectName(QStringLiteral("lblAN"));
    layout->addWidget(lblAN);
    lbReport = new TReportListView(this);
    lbReport->setObjectName(QStringLiteral("lbReport"));
    lbReport->setMinimumSize(640, 300);
    layout->addWidget(lbReport);
    auto* buttons = new QHBoxLayout;
    btnExport = new QPushButton(QStringLiteral("&Export"), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    buttons->addWidget(btnExport);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
    // A header view sends sectionClicked only while its sections are clickable, so the sorting
    // below depends on this setting.
    lbReport->header()->setSectionsClickable(true);
    connect(lbReport->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { lbReportColumnClick(column); });
}

void TFrmSubmissionInfoList::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Show events can come more than once, for instance when a minimized window is restored. The
    // flag keeps the first filling, so the rows are not rebuilt and the user's sort order is not
    // lost.
    if (m_filled) return;
    m_filled = true;
    // Translation goes before ShowInfoToLV, so that AppDisplayText is the last text put into
    // lblAN.
    if (DmLang) DmLang->ChangeFormDisplayStrings(this);
    RestoreControlPositions(this);
    ShowInfoToLV();
    // Kept for the heading of the exports; empty when no application is open.
    AppCaption = Document && Document->ApplicationInfo ? Document->ApplicationInfo->Caption : QString();
}

// Clears the list before it fills it, so a repeated call does not double the rows. The rows come
// from AppInfo, while region, settings and display names come from Document.
void TFrmSubmissionInfoList::ShowInfoToLV()
{
    lblAN->setText(AppDisplayText);
    lbReport->clear();
    const QString region = Document && Document->ApplicationInfo ? Document->ApplicationInfo->Region : QString();
    const TReportList list = BuildChronologyList(Document.get(), AppInfo, region);
    lbReport->SetColumns(list.Columns);
    for (const TReportRow& row : list.Rows) lbReport->ReportModel()->AddRow(row);
}

// The direction flips after each click, whichever column was hit: clicks on date, date and type
// sort ascending, descending and ascending.
void TFrmSubmissionInfoList::lbReportColumnClick(int column)
{
    lbReport->ReportModel()->SortByColumn(column, m_sortAscending);
    m_sortAscending = !m_sortAscending;
}

void TFrmSubmissionInfoList::btnExportClick()
{
    const QString proposed = Text("msg.chronology.report.caption", "Chronology Report");
    const QList<TExportFileType> types =
        ExportFileTypes(QStringLiteral("Text File (*.txt);;Html Files (*.html);;Excel File (*.xlsx)"));
    TExportTarget target;
    // The hook and the dialog get the same proposed name, types and selected type, and both end in
    // a TExportTarget, so the code below does not depend on where the name came from. An empty
    // name from the hook counts as cancelled.
    if (g_chooser) {
        const QString name = g_chooser(proposed);
        if (name.isEmpty()) return;
        target = ConfirmExportTarget(name, types, 2);
    } else {
        TExportDialogRequest request;
        request.Parent = this;
        request.Title = Text("str.export.chronology.report", "Export Chronology Report");
        request.ProposedName = proposed;
        request.Types = types;
        request.SelectedType = 2;
        target = AskExportTarget(request);
    }
    if (target.IsEmpty()) return;
    const QString& name = target.FileName;
    // Taken from the view instead of being built again, so the file gets the rows that the window
    // holds.
    const TReportList& list = lbReport->List();
    QString error;
    // The suffix of the confirmed target selects the writer. Each writer reports through its
    // return value, and the message is shown here, so the writers can be used without a window.
    if (target.Suffix == QLatin1String("txt")) {
        if (ExportChronologyToText(name, list, AppCaption, &error))
            TalveraMessageDlg(
                ExportWrittenText(Text("msg.chronology.report.export.txt.succ", "The report has been exported."), name),
                kCaption, mtInformation, {mbOK});
        else
            TalveraMessageDlg(Text("msg.chronology.report.export.error", "The report cannot be written:")
                                  + QLatin1Char(' ') + error,
                              kCaption, mtWarning, {mbOK});
    } else if (target.Suffix == QLatin1String("html")) {
        if (ExportChronologyToHtml(name, list, AppCaption, &error))
            TalveraMessageDlg(
                ExportWrittenText(Text("msg.chronology.report.export.html.succ", "The report has been exported."),
                                  name),
                kCaption, mtInformation, {mbOK});
        else
            TalveraMessageDlg(Text("msg.chronology.report.export.error", "The report cannot be written:")
                                  + QLatin1Char(' ') + error,
                              kCaption, mtWarning, {mbOK});
    } else if (target.Suffix == QLatin1String("xlsx")) {
        // The success message names the file through SpreadsheetFileName, and the failure message
        // is a general text without the writer's own error.
        if (ExportChronologyToExcel(name, list, AppCaption, &error))
            TalveraMessageDlg(
                ExportWrittenText(Text("msg.chronology.report.export.excel.succ", "The report has been exported."),
                                  SpreadsheetFileName(name)),
                kCaption, mtInformation, {mbOK});
        else
            TalveraMessageDlg(Text("msg.chronology.report.export.excel.error",
                                   "An error occurred while the spreadsheet was written."),
                              kCaption, mtWarning, {mbOK});
    }
}

void TFrmSubmissionInfoList::SetExportFileChooser(std::function<QString(const QString&)> chooser)
{
    g_chooser = std::move(chooser);
}

void TFrmSubmissionInfoList::SetPresenter(std::function<void(TFrmSubmissionInfoList&)> presenter)
{
    g_presenter = std::move(presenter);
}

// Takes over the caller's share of Document and moves it into the form, which keeps the
// application alive while the window is up. AppInfo is only borrowed and has to stay valid for the
// whole call.
void ShowChronologyReport(std::shared_ptr<const TOpenedApplication> Document, const TApplicationInfo* AppInfo,
                          const QString& AppDisplayText, QWidget* parent)
{
    if (!AppInfo) return;
    TFrmSubmissionInfoList form(std::move(Document), parent);
    // Both fields must be set before the window is shown, since the first show builds the rows
    // from them and later ones do not.
    form.AppInfo = AppInfo;
    form.AppDisplayText = AppDisplayText;
    // show() delivers the show event before it returns, so the presenter gets a form whose rows
    // are already filled. This path starts no event loop of its own, whereas exec() blocks until
    // the user closes the window.
    if (g_presenter) {
        form.show();
        g_presenter(form);
        form.close();
    } else {
        form.exec();
    }
}
