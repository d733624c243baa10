// The list writers: golden HTML and text files, the spreadsheet read back cell by cell.

#include "exports/ListExport.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>
#include <zip.h>

#include <map>

using testsupport::ReadFile;
using testsupport::SourceDir;

// This file's own helpers and tests, apart from those of the files compiled with it.
namespace list_export_test {

namespace {

// Two picture columns, non-ASCII text, an empty cell, markup in a value.
TReportList SampleList()
{
    TReportList list;
    // The first heading is empty and the second is one blank; the spreadsheet test expects neither
    // of them, so Sequence, third here, lands in column A.
    list.Columns = {{QString(), 20},
                    {QStringLiteral(" "), 20},
                    {QStringLiteral("Sequence"), 80},
                    {QStringLiteral("Title"), 300},
                    {QStringLiteral("File Path"), 200},
                    {QStringLiteral("Lifecycle Status"), 100}};
    TReportRow a;
    // Caption is the value of column 0 and SubItems[i] that of column i + 1, so six columns need
    // five sub-items.
    a.Caption = QStringLiteral(" ");
    a.SubItems = {QStringLiteral(" "), QStringLiteral("0000"), QString::fromUtf8("Résumé 概要 <b>x</b>"),
                  QStringLiteral("m1/us/cover.pdf"), QStringLiteral("new")};
    a.ImageIndex = 19;
    TReportRow b;
    b.Caption = QStringLiteral(" ");
    // The null string stands under File Path. It must come out as padding in the text file and as
    // no cell at all in the spreadsheet.
    b.SubItems = {QStringLiteral(" "), QStringLiteral("0001"), QStringLiteral("Q & A"), QString(),
                  QStringLiteral("replace")};
    list.Rows = {a, b};
    return list;
}

// The three markup characters must be escaped in HTML and in the workbook's XML, yet read back
// unchanged in cell B1.
const QString kTitle = QStringLiteral("A < B & C > D");

// Decodes a file that must start with the bytes FF FE. Without them it returns a marker instead of
// text, so a failed comparison shows the cause. The two BOM bytes are skipped, and the rest is
// read as 16-bit units in the machine's own byte order.
QString Utf16File(const QString& path)
{
    const QByteArray bytes = ReadFile(path);
    if (bytes.size() < 2 || bytes.left(2) != QByteArray("\xFF\xFE", 2)) return QStringLiteral("<no BOM>");
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
}

QString Golden(const char* name)
{
    return SourceDir() + QStringLiteral("/tests/data/search/") + QString::fromLatin1(name);
}

// ---- Reading an .xlsx back ----

QByteArray ZipEntry(const QString& zipPath, const char* entry)
{
    // An archive that won't open or an entry that isn't there gives empty bytes. The XML readers
    // then find no elements, and the test fails on its comparisons.
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &err);
    if (!z) return {};
    QByteArray out;
    zip_stat_t st;
    // The entry's uncompressed size is needed first, because the buffer has to be full length
    // before zip_fread writes into it.
    if (zip_stat(z, entry, 0, &st) == 0) {
        if (zip_file_t* f = zip_fopen(z, entry, 0)) {
            out.resize(static_cast<qsizetype>(st.size));
            zip_fread(f, out.data(), st.size);
            zip_fclose(f);
        }
    }
    zip_close(z);
    return out;
}

// What the tests compare, keyed by cell reference. A cell without a value is in cellStyle but not
// in cells; the numbers in cellStyle and columnStyle are indexes into styleNumFmt.
struct Workbook {
    QString sheetName;
    std::map<QString, QString> cells; // "A1" -> text
    std::map<QString, int> cellStyle; // "A1" -> style index
    std::vector<int> styleNumFmt; // style index -> number format id
    // Stays -1 when the sheet has no col element, which the format test checks before using it as
    // an index.
    int columnStyle = -1; // the style given to the columns
};

// Reads four parts of the package in turn. The shared strings must come before the sheet, since a
// text cell there holds only an index into them.
Workbook ReadWorkbook(const QString& path)
{
    Workbook wb;
    QStringList shared;
    QXmlStreamReader s(ZipEntry(path, "xl/sharedStrings.xml"));
    QString current;
    // One si may hold several t runs, so the runs are joined and stored at the closing tag. An
    // empty si is stored too; skipping it would shift the indexes of the strings after it.
    bool inSi = false;
    while (!s.atEnd()) {
        s.readNext();
        if (s.isStartElement() && s.name() == u"si") {
            inSi = true;
            current.clear();
        } else if (s.isStartElement() && s.name() == u"t" && inSi)
            current += s.readElementText();
        else if (s.isEndElement() && s.name() == u"si") {
            shared << current;
            inSi = false;
        }
    }
    QXmlStreamReader w(ZipEntry(path, "xl/workbook.xml"));
    while (!w.atEnd())
        if (w.readNext() == QXmlStreamReader::StartElement && w.name() == u"sheet" && wb.sheetName.isEmpty())
            wb.sheetName = w.attributes().value(QLatin1String("name")).toString();
    QXmlStreamReader st(ZipEntry(path, "xl/styles.xml"));
    // The styles part also has xf elements under cellStyleXfs. Cells index the cellXfs list alone,
    // so counting the others would shift the style numbers.
    bool inXfs = false;
    while (!st.atEnd()) {
        st.readNext();
        if (st.isStartElement() && st.name() == u"cellXfs")
            inXfs = true;
        else if (st.isEndElement() && st.name() == u"cellXfs")
            inXfs = false;
        else if (st.isStartElement() && inXfs && st.name() == u"xf")
            wb.styleNumFmt.push_back(st.attributes().value(QLatin1String("numFmtId")).toInt());
    }
    QXmlStreamReader x(ZipEntry(path, "xl/worksheets/sheet1.xml"));
    // Kept outside the loop because a c element's attributes are read on one pass and its v child
    // on a later one.
    QString ref, type;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"col")
            wb.columnStyle = x.attributes().value(QLatin1String("style")).toInt();
        if (x.isStartElement() && x.name() == u"c") {
            ref = x.attributes().value(QLatin1String("r")).toString();
            type = x.attributes().value(QLatin1String("t")).toString();
            wb.cellStyle[ref] = x.attributes().value(QLatin1String("s")).toInt();
        } else if (x.isStartElement() && x.name() == u"v") {
            const QString v = x.readElementText();
            // Type "s" means v is a shared string index; other types keep v as it stands. An index
            // out of range gives an empty string instead of a crash.
            wb.cells[ref] = type == u"s" ? shared.value(v.toInt()) : v;
        }
    }
    return wb;
}

} // namespace

TEST(ListExport, HtmlMatchesTheGoldenFileAndEscapesEveryText)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("list.html"));
    ASSERT_EQ(ExportListViewToHtml(out, SampleList(), kTitle), 1);
    EXPECT_EQ(Utf16File(out), Utf16File(Golden("list.html")));
    EXPECT_EQ(ReadFile(out), ReadFile(Golden("list.html"))); // BOM and CR LF byte for byte
    // The sample's title holds a raw b tag; finding it unescaped would mean a cell value went out
    // as markup.
    EXPECT_FALSE(Utf16File(out).contains(QStringLiteral("<b>x")));
}

TEST(ListExport, TextMatchesTheGoldenFileWithWidthsInUtf16Units)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("list.txt"));
    ASSERT_EQ(ExportListViewToText(out, SampleList(), kTitle), 1);
    EXPECT_EQ(ReadFile(out), ReadFile(Golden("list.txt")));
    const QStringList lines = Utf16File(out).split(QStringLiteral("\r\n"));
    // Six columns: 20 + 20 + 20 + 20 + 40 + 20; the non-ASCII title is padded like any other.
    ASSERT_GE(lines.size(), 6);
    // The line just before the first row. Rows a and b follow at indexes 4 and 5.
    EXPECT_EQ(lines.at(3).size(), 140);
    // File Path starts after four columns of 20. The title before it is 18 UTF-16 units but 24
    // bytes in UTF-8, so padding counted in bytes would move this offset.
    EXPECT_EQ(lines.at(4).indexOf(QStringLiteral("m1/us/cover.pdf")), 80);
    // Row b has no file path, and its line is full length only if the empty value is padded to 40
    // as well.
    EXPECT_EQ(lines.at(5).size(), 140);
}

TEST(ListExport, ExistingFilesAndWebAddressesBecomeEscapedLinks)
{
    QTemporaryDir dir;
    // The ampersand in the name makes escaping visible both in the href and in the link text.
    const QString doc = dir.filePath(QStringLiteral("a&b.pdf"));
    ASSERT_TRUE(testsupport::WriteFile(doc, "x"));
    TReportList list;
    list.Columns = {{QStringLiteral("Where"), 100}};
    // One value for each case: a file that exists, a web address with its scheme in capitals, and
    // a path where no file was written, which must stay plain text.
    for (const QString& v :
         {doc, QStringLiteral("HTTPS://example.org/?a=1&b=2"), dir.filePath(QStringLiteral("none.pdf"))}) {
        TReportRow r;
        r.Caption = v;
        list.Rows << r;
    }
    const QString out = dir.filePath(QStringLiteral("links.html"));
    ASSERT_EQ(ExportListViewToHtml(out, list, QStringLiteral("t")), 1);
    const QString html = Utf16File(out);
    const QString escapedDoc = HtmlEscape(doc);
    // arg() replaces both %1 marks, so the address and the shown text must be the same escaped
    // path.
    EXPECT_TRUE(html.contains(QStringLiteral("<td><a href=\"%1\">%1</a></td>").arg(escapedDoc)));
    EXPECT_TRUE(html.contains(QStringLiteral("<td><a href=\"HTTPS://example.org/?a=1&amp;b=2\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>%1</td>").arg(dir.filePath(QStringLiteral("none.pdf")))));
}

TEST(ListExport, SpreadsheetHoldsTextCellsUnderTheirHeadings)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("list.xlsx"));
    ASSERT_EQ(ExportListViewToExcel(out, SampleList(), kTitle), 1);
    const Workbook wb = ReadWorkbook(out);
    EXPECT_EQ(wb.sheetName, QStringLiteral("Sheet1"));
    // Row 1 holds the label and the title, row 2 the headings, and data starts in row 3. "0000"
    // must keep its zeros, which a numeric cell would lose.
    const std::map<QString, QString> expected{{"A1", "Application Number"},
                                              {"B1", kTitle},
                                              {"A2", "Sequence"},
                                              {"B2", "Title"},
                                              {"C2", "File Path"},
                                              {"D2", "Lifecycle Status"},
                                              {"A3", "0000"},
                                              {"B3", QString::fromUtf8("Résumé 概要 <b>x</b>")},
                                              {"C3", "m1/us/cover.pdf"},
                                              {"D3", "new"},
                                              {"A4", "0001"},
                                              {"B4", "Q & A"},
                                              {"D4", "replace"}};
    EXPECT_EQ(wb.cells, expected); // C4, the empty value, is no cell
    // Every cell, and every column for what is typed later, has the text format ("@" is 49).
    ASSERT_FALSE(wb.styleNumFmt.empty());
    for (const auto& [ref, style] : wb.cellStyle) {
        // ASSERT stops the test before the index below could run past the end; a negative style
        // turns into a huge number in the cast and is caught as well.
        ASSERT_LT(static_cast<std::size_t>(style), wb.styleNumFmt.size()) << ref.toStdString();
        EXPECT_EQ(wb.styleNumFmt[static_cast<std::size_t>(style)], 49) << ref.toStdString();
    }
    ASSERT_GE(wb.columnStyle, 0);
    EXPECT_EQ(wb.styleNumFmt[static_cast<std::size_t>(wb.columnStyle)], 49);
}

TEST(ListExport, AnXlsNameIsWrittenAsXlsx)
{
    QTemporaryDir dir;
    const QString asked = dir.filePath(QStringLiteral("report.XLS"));
    // Only an x is added and the case is kept: report.XLS becomes report.XLSx. A name already
    // ending in xlsx is unchanged.
    EXPECT_EQ(SpreadsheetFileName(asked), asked + QLatin1Char('x'));
    EXPECT_EQ(SpreadsheetFileName(QStringLiteral("a.xlsx")), QStringLiteral("a.xlsx"));
    ASSERT_EQ(ExportListViewToExcel(asked, SampleList(), kTitle), 1);
    // The exporter changes the name itself, so the file has to be looked for under the changed
    // name, not the one passed in.
    EXPECT_FALSE(QFile::exists(asked));
    EXPECT_EQ(ReadWorkbook(asked + QLatin1Char('x')).cells.at(QStringLiteral("B1")), kTitle);
}

TEST(ListExport, EmptyListsWriteHeadingsOnly)
{
    QTemporaryDir dir;
    TReportList list = SampleList();
    list.Rows.clear();
    ASSERT_EQ(ExportListViewToHtml(dir.filePath("e.html"), list, kTitle), 1);
    // One row element more than the headings need, even with no data rows.
    EXPECT_EQ(Utf16File(dir.filePath("e.html")).count(QStringLiteral("<tr>")), 2);
    ASSERT_EQ(ExportListViewToText(dir.filePath("e.txt"), list, kTitle), 1);
    EXPECT_EQ(Utf16File(dir.filePath("e.txt")).split(QStringLiteral("\r\n")).size(),
              6); // 5 lines + after the last CR LF
    ASSERT_EQ(ExportListViewToExcel(dir.filePath("e.xlsx"), list, kTitle), 1);
    // Two cells in row 1 and four headings in row 2; the two picture columns add none.
    EXPECT_EQ(ReadWorkbook(dir.filePath("e.xlsx")).cells.size(), 6u);
}

TEST(ListExport, UnwritableTargetsReportFailure)
{
    QString error;
    EXPECT_EQ(ExportListViewToHtml(QStringLiteral("/nonexistent-dir/x.html"), SampleList(), kTitle, &error), 0);
    EXPECT_FALSE(error.isEmpty());
    // Cleared so that the message from the HTML export can't satisfy the check on the spreadsheet
    // export.
    error.clear();
    EXPECT_EQ(ExportListViewToExcel(QStringLiteral("/nonexistent-dir/x.xlsx"), SampleList(), kTitle, &error), 0);
    EXPECT_FALSE(error.isEmpty());
}

TEST(ListExport, NamesFromSubmissionDataLoseSlashes)
{
    // Slash and backslash are each replaced by one underscore, while spaces stay.
    EXPECT_EQ(ExportFileNameFromText(QStringLiteral("NDA 123/456 \\ EU")), QStringLiteral("NDA 123_456 _ EU"));
}

TEST(ListExport, APictureColumnAmongTheOthersLeavesNoGapInTheSpreadsheet)
{
    QTemporaryDir dir;
    TReportList list;
    list.Columns = {{QStringLiteral("First"), 50}, {QString(), 20}, {QStringLiteral("Second"), 50}};
    TReportRow r;
    r.Caption = QStringLiteral("007");
    // The blank belongs to the picture column and "b" to Second. Leaving the column out must shift
    // heading and value alike, so that "b" lands in B3 under B2.
    r.SubItems = {QStringLiteral(" "), QStringLiteral("b")};
    list.Rows << r;
    const QString out = dir.filePath(QStringLiteral("mid.xlsx"));
    ASSERT_EQ(ExportListViewToExcel(out, list, QStringLiteral("t")), 1);
    const std::map<QString, QString> expected{
        {"A1", "Application Number"}, {"B1", "t"}, {"A2", "First"}, {"B2", "Second"}, {"A3", "007"}, {"B3", "b"}};
    EXPECT_EQ(ReadWorkbook(out).cells, expected);
}

} // namespace list_export_test

// A list sorts in the direction it is given: descending is the ascending order turned round, and
// rows of equal value keep their order either way.
TEST(ReportListSort, EachDirectionIsTheListsOwnAndRowsOfEqualValueKeepTheirOrder)
{
    TReportList list;
    list.Columns = {{"Name", 100}, {"Size", 80}};
    const auto row = [](const char* name, const char* size) {
        TReportRow r;
        r.Caption = QString::fromLatin1(name);
        r.SubItems = {QString::fromLatin1(size)};
        return r;
    };
    // Sizes whose order as text, or by number without the unit, would put "1.5 MB" first; by
    // magnitude it is the largest. Rows a and c tie.
    list.Rows = {row("a", "2 KB"), row("b", "900 Bytes"), row("c", "2 KB"), row("d", "1.5 MB")};
    // Captures the list by reference, so each call spells out the row order at that moment.
    const auto names = [&list] {
        QString s;
        for (const TReportRow& r : list.Rows) s += r.Caption;
        return s;
    };
    list.SortByColumn(1);
    EXPECT_EQ(names(), "bacd");
    // The tied rows stay a before c. Simply reversing "bacd" would give "dcab".
    list.SortByColumn(1, false);
    EXPECT_EQ(names(), "dacb");
    // Sorting by name downwards also puts c before a, which sets up the tie for the next sort.
    list.SortByColumn(0, false);
    EXPECT_EQ(names(), "dcba");
    // The same ascending sort as the first one, but c now precedes a, so the result depends on the
    // order the rows were in, not on their names.
    list.SortByColumn(1, true);
    EXPECT_EQ(names(), "bcad") << "rows of equal value keep the order they had";
}
