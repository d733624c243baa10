/*
 * Shows a grid of sequences against countries, with an X where a sequence has an envelope for the
 * country, and above it the fields of one envelope. FormShow builds the grid once; a selected row
 * leads through ShowSequenceEnvelopes and FillCountryList to the country box, and a chosen country
 * leads to ShowEnvelope. EUEnvelopeKind decides by DTD version which envelope class counts. Rows
 * and country entries hold plain pointers into the opened application, which must outlive the
 * window. The exports write the grid in its current sort order, without the envelope fields.
 */
#include "reports/uSubmissionMatrix.h"

#include "foundation/DisplayLookups.h"
#include "foundation/LangModule.h"
#include "foundation/Settings.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "foundation/widgets/uExportedResultDialog.h"
#include "parsing/Envelopes.h"
#include "parsing/ParseModule.h"
#include "exports/ListExport.h"
#include "exports/ReportList.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// Gives 2 for versions whose envelopes are TEu20Envelope, 3 for TEU30Envelope and 0 for a version
// that is not handled, at which the callers stop. The comparison is one of texts, not of numbers:
// "1.4" sorts before "3.0" and gives 2, "3.0.1" gives 3 and "3.1" gives 0. An empty version sorts
// first and so gives 2.
int EUEnvelopeKind(const QString& M1DTDVersion)
{
    if (M1DTDVersion < QLatin1String("3.0")) return 2;
    if (M1DTDVersion == QLatin1String("3.0") || M1DTDVersion == QLatin1String("3.0.1")) return 3;
    return 0;
}

namespace {

// The country is read from the two concrete classes, so the envelope's real class has to be found
// first. A null pointer fails both casts and gives an empty text, as does another class.
QString envelopeCountry(const TEuEnvelope* e)
{
    if (const auto* old = dynamic_cast<const TEu20Envelope*>(e)) return old->Country;
    if (const auto* e30 = dynamic_cast<const TEU30Envelope*>(e)) return e30->Country;
    return QString();
}

// Invented names A and B with the second list holding C give "A,B (C)"; if one list is blank the
// other stands alone, without brackets. Trimming serves the test only, and the returned text keeps
// its spaces.
QString productText(const QStringList& inventedNames, const QStringList& inns)
{
    const QString i = inventedNames.join(QLatin1Char(','));
    const QString n = inns.join(QLatin1Char(','));
    const bool hasI = !i.trimmed().isEmpty();
    const bool hasN = !n.trimmed().isEmpty();
    if (hasI && hasN) return i + QStringLiteral(" (") + n + QLatin1Char(')');
    if (hasI) return i;
    if (hasN) return n;
    return QString();
}

// Read-only instead of disabled, so the user can still select and copy the text.
QLineEdit* envelopeEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    return e;
}

} // namespace

// Returns one entry per matching envelope in the order of the envelope list, with repeated and
// empty countries left in; FormShow filters them when it makes the columns. A null sequence or an
// unhandled version gives an empty list.
QStringList GetSequenceCountries(const TSubmissionInfo* SubmInfo)
{
    QStringList out;
    if (!SubmInfo) return out;
    const int kind = EUEnvelopeKind(SubmInfo->M1DTDVersion);
    if (kind == 0) return out;
    for (const TEuEnvelope* e : SubmInfo->EuEnvelopeList) {
        // An envelope counts only if its class fits the DTD version. FillCountryList applies the
        // same test, so the marks in the grid and the entries of the country box agree.
        if (kind == 2 && !dynamic_cast<const TEu20Envelope*>(e)) continue;
        if (kind == 3 && !dynamic_cast<const TEU30Envelope*>(e)) continue;
        out << envelopeCountry(e);
    }
    return out;
}

TFrmSubmissionMatrix::TFrmSubmissionMatrix(TOpenedApplication& Parse, QWidget* parent)
    : TReportWindow(parent, "FrmSubmissionMatrix", QStringLiteral("Tracking Table")), m_parse(Parse)
{
    resize(760, 560);
    auto* layout = new QVBoxLayout(this);
    gbEnvelope = new QGroupBox(QStringLiteral("Envelope:"), this);
    gbEnvelope->setObjectName(QStringLiteral("gbEnvelope"));
    auto* grid = new QGridLayout(gbEnvelope);
    CbCountryList = new QComboBox(gbEnvelope);
    CbCountryList->setObjectName(QStringLiteral("CbCountryList"));
    // Stays hidden until FillCountryList has a sequence with a handled version to show.
    CbCountryList->setVisible(false);
    grid->addWidget(CbCountryList, 0, 0, 1, 4);
    // Puts a label and its field into neighbouring grid columns and returns the label; only lbATC
    // is kept, because FormShow hides it together with its field.
    auto add = [&](int row, int col, const char* labelName, const QString& caption, QLineEdit* edit) {
        auto* label = new QLabel(caption, gbEnvelope);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, row, col);
        grid->addWidget(edit, row, col + 1);
        return label;
    };
    EdtAgency = envelopeEdit(gbEnvelope, "EdtAgency");
    EdtApplicant = envelopeEdit(gbEnvelope, "EdtApplicant");
    EdtProduct = envelopeEdit(gbEnvelope, "EdtProduct");
    EdtATC = envelopeEdit(gbEnvelope, "EdtATC");
    EdtAppNum = envelopeEdit(gbEnvelope, "EdtAppNum");
    EdtProcType = envelopeEdit(gbEnvelope, "EdtProcType");
    EdtSequNum = envelopeEdit(gbEnvelope, "EdtSequNum");
    EdtSubmType = envelopeEdit(gbEnvelope, "EdtSubmType");
    edtTracking = envelopeEdit(gbEnvelope, "edtTracking");
    add(1, 0, "lbAgency", QStringLiteral("Agency:"), EdtAgency);
    add(1, 2, "lbApplicant", QStringLiteral("Applicant:"), EdtApplicant);
    add(2, 0, "lbProduct", QStringLiteral("Product:"), EdtProduct);
    lbATC = add(2, 2, "lbATC", QStringLiteral("ATC:"), EdtATC);
    add(3, 0, "lbAppNum", QStringLiteral("Application#:"), EdtAppNum);
    add(3, 2, "lbProcType", QStringLiteral("Procedure Type:"), EdtProcType);
    add(4, 0, "lbSequNum", QStringLiteral("Sequence#:"), EdtSequNum);
    add(4, 2, "lbSubmType", QStringLiteral("Submission Type:"), EdtSubmType);
    add(5, 0, "lbTracking", QStringLiteral("Tracking Number:"), edtTracking);
    layout->addWidget(gbEnvelope);

    LVMatrix = new TReportListView(this);
    LVMatrix->setObjectName(QStringLiteral("LVMatrix"));
    LVMatrix->setAlternatingRowColors(true);
    layout->addWidget(LVMatrix, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnExport = NewButton("btnExport", QStringLiteral("&Export"));
    btnClose = NewButton("btnClose", QStringLiteral("&Close"));
    buttons->addWidget(btnExport);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);

    // A default that can be replaced after construction, for example to receive the result without
    // a window. It is called for failures too, so a replacement has to look at Successful itself.
    ShowExportResult = [this](const TExportResult& result, const QString& fileName) {
        if (!result.Successful) {
            TalveraMessageDlg(result.ErrorStr, TalveraCaption(), mtWarning, {mbOK});
            return;
        }
        TFrmExportedResultDialog dialog(this);
        dialog.DisplayingInfo =
            ReportText("msg.submission.matrix.export.succ", QStringLiteral("The tracking table was exported to:"))
            + QStringLiteral(" \r") + fileName;
        dialog.FileName = fileName;
        dialog.exec();
    };

    // The connection is to the selection model that the view has now; setting another model on the
    // view would bring a new selection model and leave this connection behind.
    connect(LVMatrix->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { LVMatrixChange(); });
    connect(LVMatrix->header(), &QHeaderView::sectionClicked, this, [this](int c) { LVMatrixColumnClick(c); });
    connect(CbCountryList, &QComboBox::currentIndexChanged, this, [this] { CbCountryListChange(); });
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmSubmissionMatrix::showEvent(QShowEvent* event)
{
    // The grid is filled before the base class handles the event, so the window does not come up
    // empty.
    FormShow();
    TReportWindow::showEvent(event);
}

void TFrmSubmissionMatrix::FormShow()
{
    // A later show keeps the rows, the sort order and the selection of the first one.
    if (m_built) return;
    m_built = true;
    // Starts as if the list were sorted ascending by column 0: a first click on the sequence
    // column turns it to descending, and a first click on another column sorts that one ascending.
    nOriginalIndex = 0;
    nSortDescOrAsc = 1;
    if (DmLang) DmLang->ChangeFormDisplayStrings(this);

    const TApplicationInfo* app = m_parse.ApplicationInfo;
    QList<TReportColumn> columns{{ReportText("ectd.sequence", QStringLiteral("Sequence")), 70}};
    QStringList countries;
    // The countries of all sequences are gathered before a row is added, because the columns must
    // be known first. The application's version decides whether to look at all, then each "eu"
    // sequence is read by its own version. A country found in several sequences gives one column.
    if (app && EUEnvelopeKind(app->RegionDtdVersion) != 0) {
        for (const TSubmissionInfo* s : app->GetSubmissionList())
            if (s && s->Region == QLatin1String("eu"))
                for (const QString& c : GetSequenceCountries(s))
                    if (!c.isEmpty() && !countries.contains(c)) countries << c;
    }
    std::sort(countries.begin(), countries.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // A two-letter code such as "de" gets 30, a longer one 45.
    for (const QString& c : countries) columns.append({c, c.size() > 2 ? 45 : 30});
    LVMatrix->SetColumns(columns);

    // Rows are added only for a backbone of type btApplication; otherwise the grid keeps its
    // headings and stays empty.
    if (app && m_parse.BackboneInfoManager && m_parse.BackboneInfoManager->BackboneType == btApplication) {
        for (const TSubmissionInfo* s : app->GetSubmissionList()) {
            if (!s) continue;
            TReportRow row;
            row.Caption = s->SequenceNumber;
            // The cells follow the same sorted country list as the columns, which is what puts
            // each mark under its heading: with columns at, de and fr, a sequence that has only de
            // gets a space, an X and a space.
            const QStringList own = GetSequenceCountries(s);
            for (const QString& c : countries)
                row.SubItems << (own.contains(c) ? QStringLiteral("X") : QStringLiteral(" "));
            row.Data = s;
            LVMatrix->ReportModel()->AddRow(row);
        }
    }
    // Making the first row current fires the row change connected in the constructor, which fills
    // the envelope fields at once.
    if (LVMatrix->List().RowCount() > 0) LVMatrix->SetCurrentRow(0);
    // ShowEnvelope still writes to the hidden ATC field, so the field must exist although it is
    // not seen.
    lbATC->setVisible(false);
    EdtATC->setVisible(false);
}

void TFrmSubmissionMatrix::LVMatrixChange()
{
    const int row = LVMatrix->CurrentRow();
    // There may be no current row, for instance while the list is emptied for a sort, so the index
    // is checked before it is used.
    if (row < 0 || row >= LVMatrix->List().RowCount()) return;
    ShowSequenceEnvelopes(static_cast<const TSubmissionInfo*>(LVMatrix->List().Rows.at(row).Data));
}

void TFrmSubmissionMatrix::ShowSequenceEnvelopes(const TSubmissionInfo* SubmInfo)
{
    if (!SubmInfo || EUEnvelopeKind(SubmInfo->M1DTDVersion) == 0) return;
    FillCountryList(SubmInfo);
}

void TFrmSubmissionMatrix::FillCountryList(const TSubmissionInfo* SubmInfo)
{
    // Clearing the box and adding its first entry change the current index, and each change would
    // call CbCountryListChange on a half-filled box. Signals therefore stay blocked to the end of
    // the method, and the direct call below shows the chosen envelope once.
    const QSignalBlocker block(CbCountryList);
    CbCountryList->setVisible(true);
    CbCountryList->clear();
    // A sequence without a matching envelope then shows empty fields, not those of the sequence
    // before it.
    ClearEnvelope();
    const TSettings* settings = m_parse.Catalog().UserSettings;
    const int kind = EUEnvelopeKind(SubmInfo->M1DTDVersion);
    QList<QPair<QString, const TEuEnvelope*>> entries;
    for (const TEuEnvelope* e : SubmInfo->EuEnvelopeList) {
        if (kind == 2 && !dynamic_cast<const TEu20Envelope*>(e)) continue;
        if (kind == 3 && !dynamic_cast<const TEU30Envelope*>(e)) continue;
        const QString country = envelopeCountry(e);
        const QString name = settings ? GetDestinationCodeDisp(*settings, country) : country;
        // A code "de" with the display name "Germany" reads "de - Germany"; without settings it
        // reads "de - de". The code stands first, so it also leads the sort.
        entries.append({country + QStringLiteral(" - ") + name, e});
    }
    // The list is sorted.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
    // After the sort the position in the box no longer matches the envelope list, so each entry
    // carries its envelope's address as an integer. CbCountryListChange turns it back into a
    // pointer and must use the same type, quintptr, to do so.
    for (const auto& entry : entries)
        CbCountryList->addItem(entry.first, QVariant::fromValue(reinterpret_cast<quintptr>(entry.second)));
    if (CbCountryList->count() > 0) {
        CbCountryList->setCurrentIndex(0);
        CbCountryListChange();
    }
}

void TFrmSubmissionMatrix::CbCountryListChange()
{
    const int index = CbCountryList->currentIndex();
    // An empty box has the index -1 and no envelope to show.
    if (index < 0) return;
    ShowEnvelope(reinterpret_cast<const TEuEnvelope*>(CbCountryList->itemData(index).value<quintptr>()));
}

void TFrmSubmissionMatrix::ClearEnvelope()
{
    for (QLineEdit* e :
         {EdtAgency, EdtApplicant, EdtProduct, EdtATC, EdtAppNum, EdtProcType, EdtSequNum, EdtSubmType, edtTracking})
        e->clear();
}

// Fills the fields from whichever of the two classes the envelope has; null or another class
// leaves fields and title as they are. The three lambdas turn codes into display names and return
// the code itself without settings; the submission type also needs the application's type table.
void TFrmSubmissionMatrix::ShowEnvelope(const TEuEnvelope* Envelope)
{
    if (!Envelope) return;
    const TSettings* settings = m_parse.Catalog().UserSettings;
    const TApplicationInfo* app = m_parse.ApplicationInfo;
    auto agency = [&](const QString& code) { return settings ? GetEUAgencyName(*settings, code) : code; };
    auto procedure = [&](const QString& code) { return settings ? GetProcedureTypeDisp(*settings, code) : code; };
    auto submType = [&](const QString& code) {
        return settings && app ? GetEUSubmTypeDisp(*settings, app->GetAllSubmissionTypes(), code) : code;
    };
    QString product;
    if (const auto* e = dynamic_cast<const TEu20Envelope*>(Envelope)) {
        product = productText(e->InventedNames, e->Inns);
        // Agency names given in the envelope take precedence; the code is looked up only when
        // there are none.
        EdtAgency->setText(!e->AgencyNames.isEmpty() ? e->AgencyNames.join(QLatin1Char(',')) : agency(e->AgencyCode));
        EdtApplicant->setText(e->Applicant);
        EdtSequNum->setText(e->SeqNumber);
        EdtAppNum->setText(e->ApplicationNumbers.join(QLatin1Char(',')));
        EdtProcType->setText(procedure(e->ProcedureType));
        EdtSubmType->setText(submType(e->SubmissionType));
        EdtATC->setText(e->Atcs.join(QLatin1Char(',')));
        edtTracking->setText(e->TrackingNumbers.isEmpty() ? QString() : e->TrackingNumbers.first());
    } else if (const auto* e30 = dynamic_cast<const TEU30Envelope*>(Envelope)) {
        product = productText(e30->InventedNames, e30->Inns);
        EdtAgency->setText(agency(e30->AgencyCode));
        EdtApplicant->setText(e30->Applicant);
        EdtSequNum->setText(e30->SeqNumber);
        EdtAppNum->setText(e30->ApplicationNumbers.join(QLatin1Char(',')));
        EdtProcType->setText(procedure(e30->ProcedureType));
        // Submission may be null in this class. The type is then looked up with an empty code, and
        // the tracking number below stays empty.
        EdtSubmType->setText(submType(e30->Submission ? e30->Submission->SubType : QString()));
        // Nothing is read for ATC in this class, so the value of an envelope shown earlier has to
        // be removed.
        EdtATC->clear();
        const QStringList tracks = e30->Submission && e30->Submission->ProcedureTracking
            ? e30->Submission->ProcedureTracking->TrackNumbers
            : QStringList();
        // The field has room for one number, so the first of the list is shown.
        edtTracking->setText(tracks.isEmpty() ? QString() : tracks.first());
    } else {
        return;
    }
    EdtProduct->setText(product);
    // The title does more than name the window: it is the name proposed for the export and the
    // heading inside each exported file. With product "A (C)" it reads "Tracking Table - A (C)"
    // where no translation applies.
    if (!product.isEmpty())
        setWindowTitle(ReportText("msg.submission.matrix.caption", QStringLiteral("Tracking Table"))
                       + QStringLiteral(" - ") + product);
}

void TFrmSubmissionMatrix::LVMatrixColumnClick(int Column)
{
    nSortColIndex = Column;
    // Works as a factor: 1 for ascending, -1 for descending. After opening, clicks on columns 0, 0
    // and 2 give -1, 1 and 1, because a change of column starts ascending again.
    nSortDescOrAsc = Column == nOriginalIndex ? -nSortDescOrAsc : 1;
    const TReportList& list = LVMatrix->List();
    const void* selected = nullptr;
    // The selection is remembered by the row's Data pointer, since its index changes with the
    // sort; it must be read before the list is cleared.
    if (LVMatrix->CurrentRow() >= 0) selected = list.Rows.at(LVMatrix->CurrentRow()).Data;
    // A copy is needed because `list` refers to the view's own rows, which clear() removes before
    // they are added again.
    QList<TReportRow> rows = list.Rows;
    const int direction = nSortDescOrAsc;
    // Multiplying by the direction reverses the order but leaves equal cells equal, and the stable
    // sort keeps those in their former order. Sorting by sequence and then by a country thus
    // leaves the sequences ordered within the marked and within the unmarked rows.
    std::stable_sort(rows.begin(), rows.end(), [Column, direction](const TReportRow& a, const TReportRow& b) {
        return a.Value(Column).compare(b.Value(Column), Qt::CaseInsensitive) * direction < 0;
    });
    LVMatrix->clear();
    int keep = -1;
    for (int i = 0; i < rows.size(); ++i) {
        LVMatrix->ReportModel()->AddRow(rows.at(i));
        if (rows.at(i).Data == selected) keep = i;
    }
    if (keep >= 0) LVMatrix->SetCurrentRow(keep);
    nOriginalIndex = Column;
}

void TFrmSubmissionMatrix::btnExportClick()
{
    const QString title = ReportText("str.export.tracking.table", QStringLiteral("Export Submission Matrix"));
    const QString fileName = ChooseExportTarget(
        windowTitle(), title, QStringLiteral("Text File (*.txt);;Html Files (*.htm);;Excel File (*.xlsx)"),
        QStringLiteral("xlsx"));
    if (fileName.isEmpty()) return;
    // The kind, not the suffix, selects the writer; the spreadsheet offered as *.xlsx goes by the
    // kind "xls". An unknown kind ends without a result window.
    const QString kind = ReportExportKind(fileName, true);
    TExportResult result;
    if (kind == QLatin1String("txt"))
        result = ExportToText(fileName);
    else if (kind == QLatin1String("html"))
        result = ExportToHTML(fileName);
    else if (kind == QLatin1String("xls"))
        result = ExportToExcel(fileName);
    else
        return;
    if (ShowExportResult)
        ShowExportResult(result, kind == QLatin1String("xls") ? SpreadsheetFileName(fileName) : fileName);
}

// Gives the grid as lines for the text or the HTML export, both read from the view's list, so they
// follow the sort order on screen.
QStringList TFrmSubmissionMatrix::tableLines(bool html) const
{
    const TReportList& list = LVMatrix->List();
    QStringList lines;
    if (!html) {
        auto line = [&](const std::function<QString(int)>& value) {
            QString out;
            // The sequence is padded to 12 characters and each country to 4, so the first country
            // starts after 12 characters and the second after 16, in the heading as in the rows.
            for (int c = 0; c < list.ColumnCount(); ++c) out += PadToWidth(value(c), c == 0 ? 12 : 4);
            return out;
        };
        lines << QString() << windowTitle() << QString();
        lines << line([&](int c) { return list.Columns.at(c).Caption; });
        for (const TReportRow& row : list.Rows) lines << line([&](int c) { return row.Value(c); });
        lines << QString();
        return lines;
    }
    const QString caption = HtmlEscape(windowTitle());
    lines << QStringLiteral("<html>") << QStringLiteral("<head>") << QStringLiteral("<title>") << caption
          << QStringLiteral("</title>") << QStringLiteral("</head>") << QStringLiteral("<body>") << caption
          << QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"1\">") << QStringLiteral("<tr>");
    for (const TReportColumn& c : list.Columns)
        lines << QStringLiteral("<td>") + HtmlEscape(c.Caption) + QStringLiteral("</td>");
    lines << QStringLiteral("</tr>");
    for (const TReportRow& row : list.Rows) {
        lines << QStringLiteral("<tr>");
        for (int c = 0; c < list.ColumnCount(); ++c) {
            const QString v = row.Value(c);
            // A country without an envelope holds a single space; the trimmed test catches it and
            // writes a non-breaking space, so that the cell does not count as empty and keeps its
            // border.
            lines << QStringLiteral("<td>") + (v.trimmed().isEmpty() ? QStringLiteral("&nbsp;") : HtmlEscape(v))
                    + QStringLiteral("</td>");
        }
        lines << QStringLiteral("</tr>");
    }
    lines << QStringLiteral("</table>") << QStringLiteral("</body>") << QStringLiteral("</html>");
    return lines;
}

// Shows no message itself: the writer puts its error into the result, and ShowExportResult deals
// with it.
TExportResult TFrmSubmissionMatrix::ExportToText(const QString& FileName) const
{
    TExportResult r;
    r.Successful = WriteUtf16Lines(FileName, tableLines(false), &r.ErrorStr);
    return r;
}

TExportResult TFrmSubmissionMatrix::ExportToHTML(const QString& FileName) const
{
    TExportResult r;
    r.Successful = WriteUtf16Lines(FileName, tableLines(true), &r.ErrorStr);
    return r;
}

TExportResult TFrmSubmissionMatrix::ExportToExcel(const QString& FileName) const
{
    const TReportList& list = LVMatrix->List();
    // Cells are given as row, column and text, counted from 0. The title is in row 0, row 1 stays
    // free, the captions are in row 2 and the data begin in row 3, so the second sequence (r = 1)
    // lands in row 4.
    QList<TSheetCell> cells{{0, 0, windowTitle()}};
    for (int c = 0; c < list.ColumnCount(); ++c) cells.append({2, c, list.Columns.at(c).Caption});
    for (int r = 0; r < list.RowCount(); ++r)
        for (int c = 0; c < list.ColumnCount(); ++c) cells.append({r + 3, c, list.Rows.at(r).Value(c)});
    TExportResult result;
    QString error;
    // Only the return value 1 counts as success. On failure the result gets a general translated
    // text, not the writer's own.
    result.Successful = ExportCellsToExcel(FileName, cells, &error) == 1;
    if (!result.Successful)
        result.ErrorStr = ReportText("msg.chronology.report.export.excel.error",
                                     QStringLiteral("An error occurred while the spreadsheet was written."));
    return result;
}
