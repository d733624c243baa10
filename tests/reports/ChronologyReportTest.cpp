// The chronology report: its rows for the generated US application (with a sequence whose US 3.3
// application set holds two applications), the Swiss layout, the three exports compared with
// golden files under an English and a German locale, and the window's sorting and export
// choices as the user clicks them.

#include "support/TestParse.h"
#include "foundation/SubmissionInfo.h"
#include "common/FileKinds.h"
#include "foundation/LangModule.h"
#include "foundation/Zip.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/Envelopes.h"
#include "parsing/ParseModule.h"
#include "parsing/USAdmin.h"
#include "reports/uSubmissionInfoList.h"

#include "EctdGenerator.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <memory>

using testsupport::ReadFile;

// This file's own helpers and tests, apart from those of the files compiled with it.
namespace chronology_report_test {

namespace {

QString Utf16File(const QString& path)
{
    const QByteArray bytes = ReadFile(path);
    if (bytes.size() < 2 || bytes.left(2) != QByteArray("\xFF\xFE", 2)) return QStringLiteral("<no UTF-16 BOM>");
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
}

QString Golden(const QString& name)
{
    // The golden files are UTF-8 with LF; the exports end their lines with CR LF.
    QString text = QString::fromUtf8(ReadFile(testsupport::SourceDir() + "/tests/data/chronology/" + name));
    return text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

// Every row as "caption | sub-items..." and the column captions.
QStringList Rows(const TReportList& list)
{
    QStringList rows;
    QStringList head;
    for (const TReportColumn& c : list.Columns) head << c.Caption;
    rows << head.join(" | ");
    for (const TReportRow& r : list.Rows) rows << (QStringList{r.Caption} + r.SubItems).join(" | ");
    return rows;
}

// The sample US application read into the model, with a second application added to the US 3.3
// application set of sequence 0001.
struct OpenApp {
    testsupport::ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    QTemporaryDir dir;
    TestParse parse;
    bool ok = false;

    explicit OpenApp(const ectdgen::ApplicationDescription& app)
    {
        ectdgen::WriteOptions options;
        options.dtdDir = testsupport::DtdDir();
        if (!ectdgen::WriteApplication(app, dir.path(), options).ok) return;
        parse.ReadApplicationFolder(dir.path());
        ok = parse.ApplicationInfo && parse.ApplicationInfo->GetSubmissionCount() == int(app.sequences.size());
    }

    TSubmissionInfo* Sequence(const char* number) const
    {
        return parse.ApplicationInfo->GetSubmissionBySequenceNum(QString::fromLatin1(number));
    }
};

void AddSecondApplication(TSubmissionInfo* s, const QString& type)
{
    ASSERT_NE(s->USAdmin, nullptr);
    ASSERT_EQ(s->USAdmin->US33Admin->ApplicationSet.size(), 1u);
    auto second = std::make_unique<TUS33Application>();
    second->SubmissionInfo->SubmissionType = type;
    s->USAdmin->US33Admin->ApplicationSet.push_back(std::move(second));
}

// A German number format for the lifetime of the object (decimal comma).
struct GermanLocale {
    QLocale saved;
    std::string savedC = std::setlocale(LC_NUMERIC, nullptr);
    GermanLocale()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    }
    ~GermanLocale()
    {
        QLocale::setDefault(saved);
        std::setlocale(LC_NUMERIC, savedC.c_str());
    }
};

// The texts of a written spreadsheet's cells, in the order the workbook stores them.
QString SheetStrings(const QString& xlsx)
{
    QTemporaryDir out;
    if (!ExtractZipArchive(xlsx, out.path())) return QStringLiteral("<not a workbook>");
    return QString::fromUtf8(ReadFile(out.filePath("xl/sharedStrings.xml")));
}

class ChronologyTest : public ::testing::Test {
protected:
    QStringList messages;
    void SetUp() override
    {
        SetMessageDlgPresenter([this](const QString& msg, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
            messages << msg;
            return int(mrOk);
        });
    }
    void TearDown() override
    {
        SetMessageDlgPresenter({});
        TFrmSubmissionInfoList::SetExportFileChooser({});
        TFrmSubmissionInfoList::SetPresenter({});
    }
};

} // namespace

TEST_F(ChronologyTest, RowsAndTheThreeExportsMatchTheGoldenFilesUnderTwoLocales)
{
    OpenApp open(ectdgen::SampleUsApplication());
    ASSERT_TRUE(open.ok);
    AddSecondApplication(open.Sequence("0001"), QStringLiteral("fdast2"));

    QTemporaryDir out;
    QStringList texts, htmls, sheets, rows;
    for (int pass = 0; pass < 2; ++pass) {
        std::unique_ptr<GermanLocale> german;
        if (pass == 1) german = std::make_unique<GermanLocale>();
        const TReportList list =
            BuildChronologyList(&open.parse.Document(), open.parse.ApplicationInfo, QStringLiteral("us"));
        rows << Rows(list).join("\n");
        const QString base = out.filePath(QString("pass%1").arg(pass));
        ASSERT_TRUE(ExportChronologyToText(base + ".txt", list, QStringLiteral("123456")));
        ASSERT_TRUE(ExportChronologyToHtml(base + ".html", list, QStringLiteral("123456")));
        ASSERT_TRUE(ExportChronologyToExcel(base + ".xls", list, QStringLiteral("123456")));
        texts << Utf16File(base + ".txt");
        htmls << Utf16File(base + ".html");
        sheets << SheetStrings(base + ".xlsx");
    }
    // Newest sequence first; sequence 0001 lists both applications of its set.
    EXPECT_EQ(rows[0], Golden("rows.txt").replace("\r\n", "\n").trimmed());
    EXPECT_EQ(texts[0], Golden("chronology.txt"));
    EXPECT_EQ(htmls[0], Golden("chronology.html"));
    for (const QString& cell : {QStringLiteral("123456"), QStringLiteral("Sequence")})
        EXPECT_TRUE(sheets[0].contains(cell)) << cell.toStdString();
    EXPECT_TRUE(sheets[0].contains(open.Sequence("0001")->SubmissionDate.isEmpty()
                                       ? QStringLiteral("0001")
                                       : open.Sequence("0001")->SubmissionDate));
    // The German number format changes nothing.
    EXPECT_EQ(rows[1], rows[0]);
    EXPECT_EQ(texts[1], texts[0]);
    EXPECT_EQ(htmls[1], htmls[0]);
    EXPECT_EQ(sheets[1], sheets[0]);
}

TEST_F(ChronologyTest, SwissLayoutNamesTheAgencyAndAnEmptyAgencyCellWithoutEnvelope)
{
    OpenApp open(ectdgen::SmallApplication("ch", "1.5"));
    ASSERT_TRUE(open.ok);
    // One sequence without its envelope record.
    TSubmissionInfo* bare = open.Sequence("0000");
    ASSERT_NE(bare, nullptr);
    bare->CHEnvelopeList.clear();
    const TReportList list =
        BuildChronologyList(&open.parse.Document(), open.parse.ApplicationInfo, QStringLiteral("ch"));
    ASSERT_EQ(list.RowCount(), 2);
    EXPECT_EQ(list.Columns[0].Caption, LangText("ectd.agency", "Agency"));
    EXPECT_EQ(list.Columns[3].Caption, LangText("ectd.applicant", "Applicant"));
    EXPECT_EQ(list.Rows[0].SubItems.value(0), "0001");
    EXPECT_EQ(list.Rows[0].Caption, "CH-Swissmedic");
    EXPECT_EQ(list.Rows[1].SubItems.value(0), "0000");
    EXPECT_EQ(list.Rows[1].Caption, QString());
    EXPECT_EQ(list.Rows[0].SubItems.value(2), ectdgen::SmallApplication("ch", "1.5").applicant);
}

TEST_F(ChronologyTest, HeaderClicksAlternateAndOnlyTheThreeEndingsExport)
{
    OpenApp open(ectdgen::SampleUsApplication());
    ASSERT_TRUE(open.ok);
    QTemporaryDir out;
    QStringList chosen;
    QString answer;
    TFrmSubmissionInfoList::SetExportFileChooser([&](const QString& proposed) {
        chosen << proposed;
        return answer;
    });
    bool ran = false;
    TFrmSubmissionInfoList::SetPresenter([&](TFrmSubmissionInfoList& form) {
        ran = true;
        EXPECT_EQ(form.lblAN->text(), "Application 123456");
        auto sequences = [&] {
            QStringList s;
            for (const TReportRow& r : form.lbReport->List().Rows) s << r.SubItems.value(0);
            return s.join(",");
        };
        EXPECT_EQ(sequences(), "0003,0002,0001,0000");
        QHeaderView* header = form.lbReport->header();
        emit header->sectionClicked(1);
        EXPECT_EQ(sequences(), "0000,0001,0002,0003");
        emit header->sectionClicked(1);
        EXPECT_EQ(sequences(), "0003,0002,0001,0000");
        // Another column goes on alternating: ascending now.
        emit header->sectionClicked(0);
        emit header->sectionClicked(1);
        EXPECT_EQ(sequences(), "0003,0002,0001,0000");

        // "report.csv" is no export: nothing written, and the user is told so.
        answer = out.filePath("report.csv");
        form.btnExport->click();
        EXPECT_FALSE(QFileInfo::exists(answer));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QDir::toNativeSeparators(answer))) << messages[0].toStdString();
        // A cancelled dialog writes nothing and says nothing.
        answer.clear();
        form.btnExport->click();
        EXPECT_EQ(messages.size(), 1);
        // The rows are written as sorted now.
        answer = out.filePath("Report.TXT");
        form.btnExport->click();
        ASSERT_EQ(messages.size(), 2);
        const QStringList lines = Utf16File(answer).split("\r\n");
        ASSERT_GE(lines.size(), 6);
        EXPECT_TRUE(lines[4].mid(20).startsWith("0003")) << lines[4].toStdString();
        // ".html" and ".htm" are both HTML.
        for (const char* name : {"report.html", "report.htm"}) {
            answer = out.filePath(name);
            form.btnExport->click();
            EXPECT_TRUE(Utf16File(answer).contains("<td>0000</td>")) << name;
        }
        EXPECT_EQ(messages.size(), 4);
    });
    ShowChronologyReport(open.parse.Shared(), open.parse.ApplicationInfo, "Application 123456");
    EXPECT_TRUE(ran);
    EXPECT_EQ(chosen.size(), 5);
}

// Texts from the submission are escaped in the HTML export; an empty type keeps its cell.
TEST_F(ChronologyTest, HtmlExportEscapesSubmissionTexts)
{
    TReportList list;
    list.Columns = {{"Submission Date", 100}, {"Sequence", 90}, {"Submission Type", 150}, {"Company Name", 260}};
    TReportRow row;
    row.Caption = "2024-01-02";
    row.SubItems = QStringList{"0000", " ", "Smith & Sons <Pharma>"};
    list.Rows << row;
    QTemporaryDir out;
    ASSERT_TRUE(ExportChronologyToHtml(out.filePath("r.html"), list, "A&B"));
    const QString html = Utf16File(out.filePath("r.html"));
    EXPECT_TRUE(html.contains("<td>Smith &amp; Sons &lt;Pharma&gt;</td>")) << html.toStdString();
    EXPECT_TRUE(html.contains("<td>&nbsp;</td>"));
    EXPECT_TRUE(html.contains("<td colspan=\"3\">A&amp;B</td>"));
    EXPECT_FALSE(html.contains("<Pharma>"));
}

} // namespace chronology_report_test
