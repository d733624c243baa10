// The save question shared by every export: the chosen type decides the suffix of a name without
// one, a typed suffix decides otherwise, ".xls" is written as ".xlsx", and the overwrite question
// names the file that is really written. Then the roads of the chronology report and the checksum
// report through that question, as the user answers the dialog.

#include "foundation/Zip.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "exports/ExportFile.h"
#include "exports/ReportList.h"
#include "reports/uSubmissionInfoList.h"
#include "checksum/uVerifyResult.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace export_file_test {

namespace {

const QString kThreeTypes = QStringLiteral("TXT File (*.txt);;HTML File (*.html);;Excel File (*.xlsx)");

struct ResolveCase {
    const char* typed;
    int chosen;
    const char* written; // "" when nothing is written
    const char* suffix;
};

void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.typed << " / type " << c.chosen; }

class ResolveTest : public ::testing::TestWithParam<ResolveCase> { };

// Answers the dialog with a name and a type, records every message box and answers it.
struct Answers {
    QStringList asked;
    int reply = mrYes;
    QString typed;
    int chosen = 0;
    QList<TExportDialogRequest> requests;
    Answers()
    {
        SetMessageDlgPresenter([this](const QString& msg, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
            asked << msg;
            return reply;
        });
        SetExportDialogPresenter([this](const TExportDialogRequest& r) {
            requests << r;
            return TExportDialogAnswer{typed, chosen};
        });
    }
    ~Answers()
    {
        SetMessageDlgPresenter({});
        SetExportDialogPresenter({});
    }
};

QString SheetStrings(const QString& xlsx)
{
    QTemporaryDir out;
    if (!ExtractZipArchive(xlsx, out.path())) return QStringLiteral("<not a workbook>");
    return QString::fromUtf8(testsupport::ReadFile(out.filePath("xl/sharedStrings.xml")));
}

TReportList SmallList()
{
    TReportList list;
    list.Columns = {{"Submission Date", 100}, {"Sequence", 90}, {"Submission Type", 150}, {"Company Name", 260}};
    TReportRow row;
    row.Caption = "2024-01-02";
    row.SubItems = QStringList{"0000", "Original", "Exampla"};
    list.Rows << row;
    return list;
}

} // namespace

TEST_P(ResolveTest, TheWrittenNameFollowsTheTypedSuffixOrTheChosenType)
{
    const ResolveCase& c = GetParam();
    const TExportTarget t = ResolveExportTarget(QString::fromUtf8(c.typed), ExportFileTypes(kThreeTypes), c.chosen);
    EXPECT_EQ(t.FileName, QString::fromUtf8(c.written));
    EXPECT_EQ(t.Suffix, QString::fromUtf8(c.suffix));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveTest,
    ::testing::Values(ResolveCase{"/d/chrono2", 0, "/d/chrono2.txt", "txt"},
                      ResolveCase{"/d/chrono2", 1, "/d/chrono2.html", "html"},
                      ResolveCase{"/d/chrono2", 2, "/d/chrono2.xlsx", "xlsx"},
                      // A typed suffix decides, whatever type is chosen.
                      ResolveCase{"/d/r.HTML", 0, "/d/r.HTML", "html"}, ResolveCase{"/d/r.txt", 2, "/d/r.txt", "txt"},
                      ResolveCase{"/d/X.xls", 0, "/d/X.xlsx", "xlsx"}, ResolveCase{"/d/X.XLS", 1, "/d/X.XLSx", "xlsx"},
                      ResolveCase{"/d/X.xlsx", 0, "/d/X.xlsx", "xlsx"},
                      // ".htm" is HTML too; a suffix of another kind writes nothing.
                      ResolveCase{"/d/r.htm", 1, "/d/r.htm", "html"}, ResolveCase{"/d/r.HTM", 0, "/d/r.HTM", "html"},
                      ResolveCase{"/d/r.csv", 0, "", ""},
                      // A dot that starts no suffix: the chosen type is added.
                      ResolveCase{"/d/Report v1.2", 1, "/d/Report v1.2.html", "html"},
                      ResolveCase{"/d.x/report", 0, "/d.x/report.txt", "txt"},
                      ResolveCase{"/d/report.", 0, "/d/report.txt", "txt"}, ResolveCase{"", 0, "", ""}));

// A list that offers ".htm" takes ".html" as well; either keeps the name typed.
TEST(ExportResolve, HtmlAndHtmAreOneFormat)
{
    const QList<TExportFileType> htm = ExportFileTypes("TXT File (*.txt);;HTML File (*.htm);;Excel File (*.xlsx)");
    const TExportTarget t = ResolveExportTarget("/d/matrix.html", htm, 0);
    EXPECT_EQ(t.FileName, "/d/matrix.html");
    EXPECT_EQ(t.Suffix, "htm");
    EXPECT_EQ(ResolveExportTarget("/d/matrix", htm, 1).FileName, "/d/matrix.htm");
    // No HTML type offered: neither ending is written.
    EXPECT_TRUE(ResolveExportTarget("/d/r.htm", ExportFileTypes("Excel File (*.xlsx)"), 0).IsEmpty());
}

TEST(ExportFileTypes, TheSuffixIsTheFirstPatternOfEachFilter)
{
    const QList<TExportFileType> types = ExportFileTypes(QStringLiteral("Html File (*.HTML);;Excel File (*.xlsx)"));
    ASSERT_EQ(types.size(), 2);
    EXPECT_EQ(types[0].Filter, "Html File (*.HTML)");
    EXPECT_EQ(types[0].Suffix, "html");
    EXPECT_EQ(types[1].Suffix, "xlsx");
}

// The old ".xls" road: an existing "X.xlsx" is replaced only after a question that names it.
TEST(ExportOverwrite, TheQuestionNamesTheFileThatIsWrittenAndNoKeepsIt)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath("X.xlsx");
    ASSERT_TRUE(testsupport::WriteFile(existing, "keep me"));
    Answers answers;
    answers.typed = dir.filePath("X.xls");
    answers.chosen = 0;
    answers.reply = mrNo;
    TExportDialogRequest request;
    request.Types = ExportFileTypes(kThreeTypes);
    EXPECT_TRUE(AskExportTarget(request).IsEmpty());
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_TRUE(answers.asked[0].contains(QDir::toNativeSeparators(existing))) << answers.asked[0].toStdString();

    answers.reply = mrYes;
    const TExportTarget t = AskExportTarget(request);
    EXPECT_EQ(t.FileName, existing);
    EXPECT_EQ(answers.asked.size(), 2);

    // A file that does not exist yet is not asked about.
    answers.typed = dir.filePath("new");
    answers.chosen = 1;
    EXPECT_EQ(AskExportTarget(request).FileName, dir.filePath("new.html"));
    EXPECT_EQ(answers.asked.size(), 2);
    // A name given by a caller's own chooser: asked only when the written name differs.
    ASSERT_TRUE(testsupport::WriteFile(dir.filePath("same.txt"), "x"));
    EXPECT_EQ(ConfirmExportTarget(dir.filePath("same.txt"), request.Types).FileName, dir.filePath("same.txt"));
    EXPECT_EQ(answers.asked.size(), 2);
    answers.reply = mrNo;
    EXPECT_TRUE(ConfirmExportTarget(dir.filePath("X.xls"), request.Types).IsEmpty());
    EXPECT_EQ(answers.asked.size(), 3);
    EXPECT_EQ(testsupport::ReadFile(existing), QByteArray("keep me"));
}

TEST(ExportOpenQuestion, TheQuestionNamesTheFile)
{
    Answers answers;
    answers.reply = mrNo;
    AskOpenExportedFile(QStringLiteral("/tmp/out/report.html"));
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_TRUE(answers.asked[0].contains(QDir::toNativeSeparators("/tmp/out/report.html")));
}

// The chronology window on the user's road: the Export button, the dialog answered by type and
// name, the success message naming the file, the spreadsheet's first cell.
TEST(ChronologyExportRoad, TheChosenTypeDecidesAndTheMessageNamesTheFile)
{
    QTemporaryDir dir;
    Answers answers;
    TFrmSubmissionInfoList form;
    form.lbReport->SetColumns(SmallList().Columns);
    for (const TReportRow& r : SmallList().Rows) form.lbReport->ReportModel()->AddRow(r);

    // "TXT File" chosen, "chrono2" typed: "chrono2.txt" is written.
    answers.typed = dir.filePath("chrono2");
    answers.chosen = 0;
    form.btnExport->click();
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].Types[2].Filter, "Excel File (*.xlsx)");
    EXPECT_EQ(answers.requests[0].SelectedType, 2);
    EXPECT_TRUE(QFileInfo(dir.filePath("chrono2.txt")).isFile());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("chrono2.xlsx")));
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_TRUE(answers.asked[0].contains(QDir::toNativeSeparators(dir.filePath("chrono2.txt"))));

    // "X.xls" over an existing "X.xlsx": the question names "X.xlsx"; No keeps it.
    const QString existing = dir.filePath("X.xlsx");
    ASSERT_TRUE(testsupport::WriteFile(existing, "keep me"));
    answers.typed = dir.filePath("X.xls");
    answers.reply = mrNo;
    form.btnExport->click();
    ASSERT_EQ(answers.asked.size(), 2);
    EXPECT_TRUE(answers.asked[1].contains(QDir::toNativeSeparators(existing)));
    EXPECT_EQ(testsupport::ReadFile(existing), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("X.xls")));

    // Yes: the workbook replaces it and the message names it.
    answers.reply = mrYes;
    form.btnExport->click();
    ASSERT_EQ(answers.asked.size(), 4);
    EXPECT_TRUE(answers.asked[3].contains(QDir::toNativeSeparators(existing))) << answers.asked[3].toStdString();
    const QString strings = SheetStrings(existing);
    EXPECT_TRUE(strings.contains("Exampla")) << strings.toStdString();
}

namespace {

struct TypedEndingCase {
    const char* typed;
    const char* written; // "" when nothing is written
    const char* startsWith; // the written file's first text (UTF-16 after its mark)
};
void PrintTo(const TypedEndingCase& c, std::ostream* os) { *os << c.typed; }

class ChronologyTypedEnding : public ::testing::TestWithParam<TypedEndingCase> { };

} // namespace

// The chronology window's Export with a name typed with its ending: ".htm" writes HTML as ".html"
// does; an ending the export does not write leaves no file and tells the user so, naming the
// file and the endings it writes.
TEST_P(ChronologyTypedEnding, TheTypedEndingIsWrittenOrTheUserIsTold)
{
    const TypedEndingCase& c = GetParam();
    QTemporaryDir dir;
    Answers answers;
    answers.reply = mrNo; // not opened
    TFrmSubmissionInfoList form;
    form.lbReport->SetColumns(SmallList().Columns);
    for (const TReportRow& r : SmallList().Rows) form.lbReport->ReportModel()->AddRow(r);
    answers.typed = dir.filePath(c.typed);
    answers.chosen = 2; // "Excel File" shown: the typed ending decides
    form.btnExport->click();
    ASSERT_EQ(answers.asked.size(), 1);
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    if (*c.written) {
        EXPECT_EQ(files, QStringList{c.written});
        const QByteArray bytes = testsupport::ReadFile(dir.filePath(c.written));
        ASSERT_GE(bytes.size(), 2);
        const QString text =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
        EXPECT_TRUE(text.startsWith(c.startsWith)) << text.left(40).toStdString();
        EXPECT_TRUE(answers.asked[0].contains(QDir::toNativeSeparators(dir.filePath(c.written))));
    } else {
        EXPECT_TRUE(files.isEmpty()) << files.join(",").toStdString();
        EXPECT_TRUE(answers.asked[0].contains(QDir::toNativeSeparators(dir.filePath(c.typed))))
            << answers.asked[0].toStdString();
        EXPECT_TRUE(answers.asked[0].contains(".txt, .html, .xlsx")) << answers.asked[0].toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, ChronologyTypedEnding,
                         ::testing::Values(TypedEndingCase{"c.htm", "c.htm", "<html>"},
                                           TypedEndingCase{"c.HTML", "c.HTML", "<html>"},
                                           TypedEndingCase{"c.csv", "", ""}, TypedEndingCase{"c.pdf", "", ""}));

TEST(ChronologyExportRoad, TheSpreadsheetHoldsLabelAndNumberInA1)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("c.xlsx");
    ASSERT_TRUE(ExportChronologyToExcel(file, SmallList(), QStringLiteral("123456")));
    QTemporaryDir out;
    ASSERT_TRUE(ExtractZipArchive(file, out.path()));
    const QString sheet = QString::fromUtf8(testsupport::ReadFile(out.filePath("xl/worksheets/sheet1.xml")));
    const QString strings = QString::fromUtf8(testsupport::ReadFile(out.filePath("xl/sharedStrings.xml")));
    // A1 holds string 0 and no B1 cell exists.
    EXPECT_TRUE(sheet.contains("<c r=\"A1\" s=\"1\" t=\"s\"><v>0</v></c>")) << sheet.toStdString();
    EXPECT_FALSE(sheet.contains("r=\"B1\"")) << sheet.toStdString();
    EXPECT_TRUE(strings.contains("<t>Application Number: 123456</t>")) << strings.toStdString();
    EXPECT_TRUE(sheet.contains("r=\"A3\""));
}

// The checksum report: "Excel File" chosen with a name without suffix writes a workbook.
TEST(ChecksumExportRoad, TheChosenExcelTypeWritesAWorkbook)
{
    QTemporaryDir dir;
    Answers answers;
    TFrmVerifyResult report([] { return false; });
    TReportRow row;
    row.Caption = "Cover";
    row.SubItems = QStringList{"cover.pdf"};
    report.lvHistory->ReportModel()->AddRow(row);
    QString offered;
    report.OfferExportedFile = [&](const QString& f) { offered = f; };
    answers.typed = dir.filePath("checksum");
    answers.chosen = 1;
    report.btnExport->click();
    EXPECT_EQ(offered, dir.filePath("checksum.xlsx"));
    EXPECT_TRUE(QFileInfo(dir.filePath("checksum.xlsx")).isFile());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("checksum.html")));
}

} // namespace export_file_test
