/*
 * Turns a TReportList, or loose cells, into an HTML table, padded text or an .xlsx workbook. The
 * HTML and text writers first collect every line in a QStringList and hand it to WriteUtf16Lines
 * in one go, so the target is not touched while the content is still being built. The spreadsheet
 * writers fill a Sheet, which remembers a failed cell write and reports it only from close(). The
 * caller therefore learns of success or failure from the last call of each writer.
 */
#include "exports/ListExport.h"

#include "foundation/LangModule.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <xlsxwriter.h>

namespace {

const QString kTableStart = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"1\">");

// Leaves the body and the table open; the caller adds its rows and must finish with htmlTail(),
// which closes them.
QStringList htmlHead(const QString& title)
{
    return {QStringLiteral("<html>"),   QStringLiteral("<head>"),  QStringLiteral("<title>"), HtmlEscape(title),
            QStringLiteral("</title>"), QStringLiteral("</head>"), QStringLiteral("<body>"),  kTableStart};
}

QStringList htmlTail() { return {QStringLiteral("</table>"), QStringLiteral("</body>"), QStringLiteral("</html>")}; }

bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

// A value that names an existing file or a web address is written as a link to itself.
bool isLinkValue(const QString& v)
{
    // Blank values are turned away before the file system is asked.
    if (isBlank(v)) return false;
    const QString lower = v.toLower();
    if (lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://"))) return true;
    // Tests the value as given, not the lower-cased copy, since file names can be case-sensitive.
    // A relative name is looked up from the current directory, and a folder does not count.
    return QFileInfo(v).isFile();
}

QString cell(const QString& v)
{
    // The entity for a blank cell stays outside HtmlEscape, which would turn its "&" into "&amp;".
    return QStringLiteral("<td>") + (isBlank(v) ? QStringLiteral("&nbsp;") : HtmlEscape(v)) + QStringLiteral("</td>");
}

// ---- Spreadsheets ----

class Sheet {
public:
    // Each step that fails leaves its pointer null, so ok() is false and write() does nothing.
    explicit Sheet(const QString& fileName)
    {
        // The library takes a narrow file name; the named array keeps the bytes alive during the
        // call.
        const QByteArray name = QFile::encodeName(fileName);
        lxw_workbook_options options{};
        // In constant-memory mode the library wants rows in ascending order. ExportCellsToExcel
        // passes cells in whatever order it is given, so the whole sheet is kept in memory.
        options.constant_memory = LXW_FALSE;
        m_book = workbook_new_opt(name.constData(), &options);
        if (!m_book) return;
        m_sheet = workbook_add_worksheet(m_book, "Sheet1");
        m_text = workbook_add_format(m_book);
        if (m_text) format_set_num_format_index(m_text, 49); // the built-in text format "@"
        // Every cell of the sheet is text, also those filled later by hand.
        if (m_sheet && m_text) worksheet_set_column(m_sheet, 0, LXW_COL_MAX - 1, LXW_DEF_COL_WIDTH, m_text);
    }
    // Covers a Sheet dropped without close(). workbook_close also frees the workbook, so close()
    // nulls m_book to keep this from running a second time on the same pointer.
    ~Sheet()
    {
        if (m_book) workbook_close(m_book);
    }
    bool ok() const { return m_book && m_sheet && m_text && m_error == LXW_NO_ERROR; }
    // A blank value leaves the cell empty.
    void write(int row, int column, const QString& value)
    {
        // Because ok() includes m_error, the first failed write stops all later ones and its error
        // is the one that is kept.
        if (!ok() || isBlank(value)) return;
        const QByteArray utf8 = value.toUtf8();
        const lxw_error e = worksheet_write_string(m_sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                                                   utf8.constData(), m_text);
        if (e != LXW_NO_ERROR) m_error = e;
    }
    // Writes the file; false with the reason when that or an earlier step failed.
    bool close(QString* error)
    {
        if (!m_book) {
            if (error) *error = QStringLiteral("the workbook could not be created");
            return false;
        }
        // An earlier write error decides the result. The workbook is still closed here because
        // that call releases it; what it returns is ignored.
        if (m_error != LXW_NO_ERROR) {
            if (error) *error = QString::fromUtf8(lxw_strerror(m_error));
            workbook_close(m_book);
            m_book = nullptr;
            return false;
        }
        const lxw_error e = workbook_close(m_book);
        // Cleared before the result is looked at, so that the destructor skips the freed workbook
        // on both outcomes.
        m_book = nullptr;
        if (e != LXW_NO_ERROR) {
            if (error) *error = QString::fromUtf8(lxw_strerror(e));
            return false;
        }
        return true;
    }

private:
    // Owns the worksheet and the format as well; both pointers below are dead once it is closed.
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_text = nullptr;
    lxw_error m_error = LXW_NO_ERROR;
};

} // namespace

// Falls back to the English label when no language module is loaded or its text is empty.
QString ExportLabel()
{
    const QString text = DmLang ? DmLang->GetCommonStr(QStringLiteral("ectd.application.number")) : QString();
    return text.isEmpty() ? QStringLiteral("Application Number") : text;
}

// Works through the text once, character by character, so the "&" of an entity just added is not
// escaped again: "a<b&c" becomes "a&lt;b&amp;c".
QString HtmlEscape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        // Quotes are replaced because the result is also placed inside quoted attributes such as
        // href.
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// With width 20, a text of 5 units gets 15 blanks; one of 20 or more gets none.
QString PadToWidth(const QString& text, int width)
{
    return text.size() >= width ? text : text + QString(width - text.size(), QLatin1Char(' '));
}

bool WriteUtf16Lines(const QString& fileName, const QStringList& lines, QString* error)
{
    // The byte-order mark, low byte first to match the loop below.
    QByteArray bytes("\xFF\xFE", 2);
    for (const QString& line : lines) {
        const QString l = line + QStringLiteral("\r\n");
        for (const QChar c : l) {
            // Splitting by hand gives the same bytes on any host: "A" (0x0041) is written as 41
            // 00. Characters beyond 16 bits pass through as their two surrogate units.
            bytes.append(static_cast<char>(c.unicode() & 0xFF));
            bytes.append(static_cast<char>(c.unicode() >> 8));
        }
    }
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed export
    // leaves an existing file as it was.
    QSaveFile file(fileName);
    // The order matters: commit() is reached only after the open and a complete write.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

// "list.xls" becomes "list.xlsx". A name already ending in ".xlsx" does not end in ".xls" and
// stays as it is, as does one without an extension.
QString SpreadsheetFileName(const QString& fileName)
{
    if (fileName.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive)) return fileName + QLatin1Char('x');
    return fileName;
}

// "a/b\c" becomes "a_b_c", so the text cannot lead into another folder; other characters are kept.
QString ExportFileNameFromText(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('/'), QLatin1Char('_'));
    out.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return out;
}

int ExportListViewToHtml(const QString& FileName, const TReportList& List, const QString& Title, QString* error)
{
    QStringList lines = htmlHead(Title);
    // The label takes one cell and the title spans the rest, counted over all columns of the list:
    // six columns give colspan 5. The number is filled in before the title is appended, so a "%1"
    // in the title is left alone.
    lines << QStringLiteral("<tr>")
          << QStringLiteral("<td><b>") + HtmlEscape(ExportLabel()) + QStringLiteral(": </b></td>")
          << QStringLiteral("<td colspan=\"%1\">").arg(List.ColumnCount() - 1) + HtmlEscape(Title)
            + QStringLiteral("</td>")
          << QStringLiteral("</tr>");
    lines << QStringLiteral("<tr>");
    for (const TReportColumn& c : List.Columns)
        if (!c.IsPicture()) lines << QStringLiteral("<td><b>") + HtmlEscape(c.Caption) + QStringLiteral("</b></td>");
    lines << QStringLiteral("</tr>");
    for (const TReportRow& row : List.Rows) {
        lines << QStringLiteral("<tr>");
        for (int c = 0; c < List.ColumnCount(); ++c) {
            // The heading loop skips the same columns, which keeps values under their captions.
            if (List.IsPictureColumn(c)) continue;
            const QString v = row.Value(c);
            if (isLinkValue(v)) {
                // Escaped once and used both as link target and as visible text.
                const QString e = HtmlEscape(v);
                lines << QStringLiteral("<td><a href=\"") + e + QStringLiteral("\">") + e + QStringLiteral("</a></td>");
            } else {
                lines << cell(v);
            }
        }
        lines << QStringLiteral("</tr>");
    }
    lines << htmlTail();
    return WriteUtf16Lines(FileName, lines, error) ? 1 : 0;
}

int ExportListViewToText(const QString& FileName, const TReportList& List, const QString& Title, QString* error)
{
    const int n = List.ColumnCount();
    // The last column but one gets 40 characters, the others 20: with five columns that is column
    // 3. A one-column list has no such column and uses 20.
    auto width = [n](int c) { return c == n - 2 ? 40 : 20; };
    // Captions and rows share this helper and so the same widths. Picture columns are not skipped
    // here; they keep their place in the line.
    auto line = [&](const std::function<QString(int)>& value) {
        QString out;
        for (int c = 0; c < n; ++c) out += PadToWidth(value(c), width(c));
        return out;
    };
    QStringList lines{QString(), ExportLabel() + QStringLiteral(": ") + Title, QString()};
    lines << line([&](int c) { return List.Columns.at(c).Caption; });
    for (const TReportRow& row : List.Rows) lines << line([&](int c) { return row.Value(c); });
    lines << QString();
    return WriteUtf16Lines(FileName, lines, error) ? 1 : 0;
}

int ExportListViewToExcel(const QString& FileName, const TReportList& List, const QString& Title, QString* error)
{
    Sheet sheet(SpreadsheetFileName(FileName));
    sheet.write(0, 0, ExportLabel());
    sheet.write(0, 1, Title);
    // Picture columns are left out wherever they stand, so every value sits under its heading.
    QList<int> shown;
    // Maps sheet columns to list columns: if only list column 0 is a picture column, shown starts
    // with 1 and sheet column 0 takes list column 1.
    for (int c = 0; c < List.ColumnCount(); ++c)
        if (!List.IsPictureColumn(c)) shown << c;
    for (int i = 0; i < shown.size(); ++i) sheet.write(1, i, List.Columns.at(shown.at(i)).Caption);
    // Sheet row 0 holds label and title and row 1 the captions, so list row 0 lands in sheet row
    // 2.
    for (int r = 0; r < List.RowCount(); ++r)
        for (int i = 0; i < shown.size(); ++i) sheet.write(r + 2, i, List.Rows.at(r).Value(shown.at(i)));
    return sheet.close(error) ? 1 : 0;
}

bool WriteTextWorkbook(const QString& FileName, const QList<QStringList>& Cells, QString* error)
{
    Sheet sheet(SpreadsheetFileName(FileName));
    // Rows may differ in length; each is written as far as it goes.
    for (int r = 0; r < Cells.size(); ++r)
        for (int c = 0; c < Cells.at(r).size(); ++c) sheet.write(r, c, Cells.at(r).at(c));
    return sheet.close(error);
}

int ExportVerifyReportToHtml(const QString& FileName, const TReportList& List, const QString& Title,
                             const QString& StatusCaption, const std::function<QString(int row)>& StatusOf,
                             QString* error)
{
    QStringList lines = htmlHead(Title);
    lines << QStringLiteral("<tr>")
          << QStringLiteral("<td><b>") + HtmlEscape(ExportLabel()) + QStringLiteral(": </b></td>")
          << QStringLiteral("<td colspan=\"%1\">").arg(List.ColumnCount() - 1) + HtmlEscape(Title)
            + QStringLiteral("</td>")
          << QStringLiteral("</tr>");
    lines << QStringLiteral("<tr>");
    for (const TReportColumn& c : List.Columns)
        if (!c.IsPicture()) lines << QStringLiteral("<td><b>") + HtmlEscape(c.Caption) + QStringLiteral("</b></td>");
    lines << QStringLiteral("<td><b>") + HtmlEscape(StatusCaption) + QStringLiteral("</b></td>")
          << QStringLiteral("</tr>");
    for (int r = 0; r < List.RowCount(); ++r) {
        const TReportRow& row = List.Rows.at(r);
        lines << QStringLiteral("<tr>");
        // Starts at sub-item 1, which is list column 2, and does not ask IsPicture. Values and
        // headings line up when columns 0 and 1 are the picture columns and the others are not.
        for (int i = 1; i < row.SubItems.size(); ++i) lines << cell(row.SubItems.at(i));
        // StatusOf may be an empty function; the status cell is then blank.
        lines << cell(StatusOf ? StatusOf(r) : QString()) << QStringLiteral("</tr>");
    }
    lines << htmlTail();
    return WriteUtf16Lines(FileName, lines, error) ? 1 : 0;
}

int ExportVerifyReportToExcel(const QString& FileName, const TReportList& List, const QString& Title,
                              const QString& StatusCaption, const std::function<QString(int row)>& StatusOf,
                              QString* error)
{
    Sheet sheet(SpreadsheetFileName(FileName));
    sheet.write(0, 0, ExportLabel() + QStringLiteral(": ") + Title);
    // Captions and values start in sheet column 1; below the title, column 0 stays empty.
    int col = 1;
    for (const TReportColumn& c : List.Columns)
        if (!c.IsPicture()) sheet.write(1, col++, c.Caption);
    // After the loop col is the first free column: four captions fill 1 to 4 and the status goes
    // to 5.
    sheet.write(1, col, StatusCaption);
    for (int r = 0; r < List.RowCount(); ++r) {
        const TReportRow& row = List.Rows.at(r);
        int column = 1;
        for (int i = 1; i < row.SubItems.size(); ++i) sheet.write(r + 2, column++, row.SubItems.at(i));
        // Uses the fixed col rather than the running column, so the status stays under its caption
        // even when a row has fewer sub-items.
        sheet.write(r + 2, col, StatusOf ? StatusOf(r) : QString());
    }
    return sheet.close(error) ? 1 : 0;
}

int ExportCellsToExcel(const QString& FileName, const QList<TSheetCell>& Cells, QString* error)
{
    Sheet sheet(SpreadsheetFileName(FileName));
    // Cells may come in any order. For a repeated position the later value wins, but a blank one
    // does not clear an earlier value because write() skips it.
    for (const TSheetCell& c : Cells) sheet.write(c.Row, c.Column, c.Value);
    return sheet.close(error) ? 1 : 0;
}
