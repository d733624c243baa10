// The report windows opened through their commands on generated applications: the tracking
// table, the section attribute list, the study list, the regulatory activity list, the
// promotional material report and the PDF links list. Each checks its rows against the
// application's known content and its exports against golden files in tests/data/reports.

#include "documents/DocumentTabs.h"
#include "foundation/LangModule.h"
#include "foundation/Zip.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "foundation/widgets/uOpenSubmErrorInfo.h"
#include "parsing/ParseModule.h"
#include "support/RecordingDesktopServices.h"
#include "exports/ReportList.h"
#include "reports/ReportsController.h"
#include "reports/UPDFLinks.h"
#include "reports/UPromotionalMaterialReport.h"
#include "reports/UReguActivtityList.h"
#include "reports/USectionAttrList.h"
#include "reports/UStudyList.h"
#include "reports/uSTFFileNameList.h"
#include "reports/uSubmissionMatrix.h"
#include "shell/UMain.h"
#include "shell/WindowLookup.h"
#include "trees/NavigationPane.h"
#include "trees/TreeBuilding.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"
#include "PdfBuilder.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using testsupport::ScopedEnv;

namespace {

using Rows = QList<QStringList>;

// Every row of a report list as its column values.
Rows RowsOf(const TReportList& list)
{
    // Each row gets as many values as the list has columns, whether or not a cell is filled, so a
    // whole table can be compared with a literal one.
    Rows out;
    for (const TReportRow& row : list.Rows) {
        QStringList values;
        for (int c = 0; c < list.ColumnCount(); ++c) values << row.Value(c);
        out << values;
    }
    return out;
}

QStringList CaptionsOf(const TReportList& list)
{
    // In the order of the columns, which lets a test check the headers and their sequence in one
    // comparison.
    QStringList out;
    for (const TReportColumn& c : list.Columns) out << c.Caption;
    return out;
}

std::string Show(const Rows& rows)
{
    // For failure messages: each row is put on a line of its own in brackets, so a row of "0001"
    // and "X" reads [0001 | X]. Cells that hold a blank stay visible between the bars.
    QStringList lines;
    for (const QStringList& r : rows) lines << "[" + r.join(" | ") + "]";
    return lines.join("\n").toStdString();
}

// The text of a written UTF-16 file after checking its byte-order mark and its CR LF line ends;
// lines joined by "\n".
QString ReadUtf16Export(const QString& path)
{
    const QByteArray bytes = testsupport::ReadFile(path);
    // FF FE is the mark of little-endian UTF-16.
    EXPECT_TRUE(bytes.startsWith("\xFF\xFE")) << path.toStdString();
    // Skips the two bytes of the mark and counts in units of two bytes: a file of 10 bytes holds 4
    // units. The units are read in the byte order of the machine the test runs on.
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    EXPECT_TRUE(text.endsWith("\r\n"));
    // Each CR LF also counts as one LF, so the numbers are equal only if no LF stands alone.
    // "a\r\nb\n" would give 1 and 2.
    EXPECT_EQ(text.count("\r\n"), text.count('\n')) << "every line ends in CR LF";
    QString lines = text;
    lines.replace("\r\n", "\n");
    return lines;
}

// Compares an export with its golden file (UTF-8, "\n" line ends); `replacements` turn run-time
// texts (folders) into the placeholders the golden file holds.
void ExpectGolden(const QString& exported, const QString& golden,
                  const QList<QPair<QString, QString>>& replacements = {})
{
    QString text = ReadUtf16Export(exported);
    // Applied to the exported text alone and in the given order. The golden file already holds the
    // placeholders.
    for (const auto& r : replacements) text.replace(r.first, r.second);
    const QString goldenPath = testsupport::SourceDir() + "/tests/data/reports/" + golden;
    // With the variable set, the golden file is rewritten from this very export, so the comparison
    // below then passes by itself. Look through the changed files before keeping them.
    if (qEnvironmentVariableIsSet("CORVANE_WRITE_GOLDEN")) testsupport::WriteFile(goldenPath, text.toUtf8());
    const QString expected = QString::fromUtf8(testsupport::ReadFile(goldenPath));
    EXPECT_EQ(text, expected) << golden.toStdString();
}

// The shared strings of a written workbook.
QString WorkbookStrings(const QString& xlsx)
{
    QTemporaryDir dir;
    QString error;
    // An archive that cannot be unpacked gives a text with the reason, in which the strings looked
    // for by the caller are not found, so its checks fail.
    if (!ExtractZipArchive(xlsx, dir.path(), &error)) return "unreadable: " + error;
    // This is the raw XML of the part, so special characters are still escaped: "<One>" has to be
    // looked for as "&lt;One&gt;".
    return QString::fromUtf8(testsupport::ReadFile(dir.filePath("xl/sharedStrings.xml")));
}

// Leaves the list of leaves empty for the caller to fill. The related numbers name earlier
// sequences, which is what groups sequences into one activity.
ectdgen::SequenceDescription Sequence(const QString& number, const QString& date, const QStringList& related = {})
{
    ectdgen::SequenceDescription s;
    s.number = number;
    s.date = date;
    s.relatedSequences = related;
    return s;
}

// Sections are given as paths of their element names. Attributes follow a name in brackets, parted
// by semicolons, as in [substance=examplinib;manufacturer=Maker].
const QString kQos = "m2-common-technical-document-summaries/m2-3-quality-overall-summary";
const QString kBody = "m3-quality/m3-2-body-of-data";

class ReportsTest : public testsupport::MainWindowFixture {
protected:
    // Held by the fixture so that runCommand can reach it and TearDown can destroy it at the right
    // moment. It is null until open() has run.
    std::unique_ptr<TFrmMain> w;

    ReportsTest() { answer = mrNo; }
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // A fatal failure in the base SetUp returns only from there, so it has to be asked about
        // before going on.
        if (HasFatalFailure()) return;
        // The section titles and attribute names of the regions the tests use.
        for (const char* file : {"system/US-NodeTitle.xml", "system/EU-NodeTitle.xml"}) {
            // QFile::copy does not overwrite an existing file, so any copy already there is
            // removed first.
            QFile::remove(app.filePath(file));
            ASSERT_TRUE(QFile::copy(testsupport::SourceDir() + "/" + file, app.filePath(file))) << file;
        }
    }
    void TearDown() override
    {
        // The window goes first, while what the base fixture set up for it is still in place.
        w.reset();
        MainWindowFixture::TearDown();
    }
    // Writes the application and opens it in a new main window.
    void open(const ectdgen::ApplicationDescription& description, const std::function<void(const QString&)>& edit = {})
    {
        // The folder is the same at each call, so a test that opens a second application has to
        // remove the first one's files before.
        const QString folder = data.filePath("app");
        const ectdgen::WriteResult written = ectdgen::WriteApplication(description, folder);
        ASSERT_TRUE(written.ok) << written.error.toStdString();
        // The one moment to change the files: they are written, and the window has not read them
        // yet.
        if (edit) edit(folder);
        w = openWindow(folder);
        // Catches an application that did not open. Like any ASSERT in a helper it ends only this
        // function, so the test itself goes on.
        ASSERT_GT(w->Navigation().TocTree()->TopLevelCount(), 0);
    }
    // Expands every node of a tree, as a user opening each section does (sections are read when
    // their node is first expanded).
    static void expandAll(TVirtualStringTree* tree)
    {
        // The next node is asked for after the current one has been expanded, so children made by
        // the expansion are visited too and one pass reaches the whole depth.
        for (TVirtualNode* n = tree->GetFirst(); n; n = TVirtualStringTree::GetNext(n)) tree->SetExpanded(n, true);
    }
    // Triggers the command and hands the report window it shows to `look` (the window is not
    // run modally; it is closed afterwards).
    template <class Window> bool runCommand(QAction* command, const std::function<void(Window&)>& look)
    {
        // Stays false when the command shows no window or one of another class, and callers turn
        // that into a failure.
        bool shown = false;
        // Stands in for the modal run. It refers to shown and look of this call, so it counts on
        // the window coming up before the function returns; the wait below is part of that.
        Named<TReportsController>(*w, "ReportsController")->ShowModal = [&](QDialog& window) {
            auto* report = qobject_cast<Window*>(&window);
            if (!report) return;
            shown = true;
            window.show();
            look(*report);
            window.close();
        };
        EXPECT_TRUE(command->isEnabled()) << command->objectName().toStdString();
        command->trigger();
        // The studies list follows the study page's change with a timer of its own.
        if (!shown) testsupport::SpinUntil([&shown] { return shown; }, 15000);
        return shown;
    }
};

// ---- Tracking table ----

// A second envelope, for another country, in the regional file of one sequence.
void AddEuCountry(const QString& appFolder, const QString& sequence, const QString& fromCountry, const QString& country)
{
    const QString path = appFolder + "/" + sequence + "/" + ectdgen::RegionalFilePath("eu");
    QString xml = QString::fromUtf8(testsupport::ReadFile(path));
    const QString open = QString("<envelope country=\"%1\">").arg(fromCountry);
    const int start = xml.indexOf(open);
    // The search for the closing tag starts at the envelope found, so the end belongs to that one.
    // Adding the tag's length puts it just behind the closing tag.
    const int end = xml.indexOf("</envelope>", start) + QString("</envelope>").size();
    // If the country is not in the file, start is -1 and the end computed from it is meaningless,
    // so the test stops before either is used.
    ASSERT_GE(start, 0);
    QString second = xml.mid(start, end - start);
    // The copy differs from the first envelope in its country only; all the rest is the same.
    second.replace(open, QString("<envelope country=\"%1\">").arg(country));
    // Inserted directly behind the envelope it was copied from, which leaves the first one and all
    // that follows untouched.
    xml.insert(end, "\n    " + second);
    ASSERT_TRUE(testsupport::WriteFile(path, xml.toUtf8()));
}

// Four sequences, of which 0001 and 0002 are related to 0000 while 0003 stands alone. The activity
// test relies on this to get two activities, and the tracking test adds further countries to it.
ectdgen::ApplicationDescription EuApplication(const QString& m1Version)
{
    ectdgen::ApplicationDescription a;
    a.region = "eu";
    a.m1Version = m1Version;
    a.applicationNumber = "EMEA/H/C/004711";
    a.country = "de";
    ectdgen::SequenceDescription s0 = Sequence("0000", "2024-01-10");
    s0.leaves = {ectdgen::Leaf("qos", kQos, "Quality overall summary")};
    ectdgen::SequenceDescription s1 = Sequence("0001", "2024-02-10", {"0000"});
    s1.leaves = {ectdgen::Leaf("qos1", kQos, "Quality overall summary 2")};
    ectdgen::SequenceDescription s2 = Sequence("0002", "2024-03-10", {"0000"});
    s2.leaves = {ectdgen::Leaf("qos2", kQos, "Quality overall summary 3")};
    ectdgen::SequenceDescription s3 = Sequence("0003", "2024-04-10");
    s3.leaves = {ectdgen::Leaf("qos3", kQos, "Quality overall summary 4")};
    a.sequences = {s0, s1, s2, s3};
    return a;
}

TEST_F(ReportsTest, TrackingTableMarksTheCountriesOfEachSequenceAndExports)
{
    // The added envelopes make the rows differ: fr for 0001 only and at for 0003 only, while
    // common and de are in all four.
    open(EuApplication("2.0"), [](const QString& folder) {
        AddEuCountry(folder, "0001", "de", "fr");
        AddEuCountry(folder, "0003", "de", "at");
    });
    ASSERT_TRUE(runCommand<TFrmSubmissionMatrix>(Named<QAction>(*w, "TrackingTable1"), [&](TFrmSubmissionMatrix& m) {
        const TReportList& list = m.LVMatrix->List();
        // Every generated sequence also has an envelope for "common".
        EXPECT_EQ(CaptionsOf(list), QStringList({"Sequence", "at", "common", "de", "fr"}));
        // Rows in the order of the application's sequences, then sorted by the first header:
        // the first click sorts descending.
        Rows rows = RowsOf(list);
        // Sorted here so that the comparison is about the marks and does not depend on the order
        // the table starts with.
        std::sort(rows.begin(), rows.end());
        // A country without an envelope in the sequence is a single blank, not an empty text. The
        // country columns stand in alphabetical order, so the added at comes ahead of common.
        EXPECT_EQ(rows,
                  Rows({{"0000", " ", "X", "X", " "},
                        {"0001", " ", "X", "X", "X"},
                        {"0002", " ", "X", "X", " "},
                        {"0003", "X", "X", "X", " "}}))
            << Show(rows);
        m.LVMatrixColumnClick(0);
        EXPECT_EQ(RowsOf(list).first().first(), "0003");
        // The envelope group follows the selected row: 0001 has two envelopes.
        int row0001 = -1;
        // The click above has turned the order round, so the row of 0001 is looked up by its
        // caption rather than taken as row 1.
        for (int r = 0; r < list.RowCount(); ++r)
            if (list.Rows.at(r).Caption == "0001") row0001 = r;
        m.LVMatrix->SetCurrentRow(row0001);
        // 0001 holds common, de and the added fr, so the box has three entries and index 2 is fr.
        ASSERT_EQ(m.CbCountryList->count(), 3);
        EXPECT_TRUE(m.CbCountryList->itemText(0).startsWith("common - "));
        EXPECT_EQ(m.EdtSequNum->text(), "0001");
        m.CbCountryList->setCurrentIndex(2);
        EXPECT_TRUE(m.CbCountryList->currentText().startsWith("fr - "));
        EXPECT_FALSE(m.EdtATC->isVisible());
        // The title is changed to a known text because it is written into the exports, as the
        // workbook check further down shows.
        m.setWindowTitle("Exampla tracking");

        // ".html" and ".htm" write HTML; ".txt" and ".xls" write their kinds.
        QStringList results;
        // Collects the file name on success and the error text otherwise, so the comparison below
        // shows the reason for a failed export.
        m.ShowExportResult = [&](const TExportResult& r, const QString& file) {
            results << (r.Successful ? file : r.ErrorStr);
        };
        for (const QString& name : {"matrix.html", "matrix.htm", "matrix.txt", "matrix.xls"}) {
            // Answers in place of the file dialog. It is set again for each name, and the ending
            // of that name decides the kind of file written.
            m.ChooseExportFile = [&](const QString&, const QString&, const QString&, const QString&) {
                return data.filePath(name);
            };
            m.btnExportClick();
        }
        // The four names come back in the order chosen, except that the ".xls" one is reported as
        // ".xlsx", the file really written.
        EXPECT_EQ(results,
                  QStringList({data.filePath("matrix.html"), data.filePath("matrix.htm"), data.filePath("matrix.txt"),
                               data.filePath("matrix.xlsx")}));
        ExpectGolden(data.filePath("matrix.htm"), "tracking-table.htm");
        // Both endings must give the same text, so they share one golden file.
        ExpectGolden(data.filePath("matrix.html"), "tracking-table.htm");
        ExpectGolden(data.filePath("matrix.txt"), "tracking-table.txt");
        const QString strings = WorkbookStrings(data.filePath("matrix.xlsx"));
        for (const char* text : {"Exampla tracking", "Sequence", "0003", "X", "fr"})
            EXPECT_TRUE(strings.contains(text)) << text;
    }));
}

TEST_F(ReportsTest, TrackingTableRefusesAnotherRegion)
{
    open(ectdgen::SmallApplication("us", "3.3"));
    bool shown = false;
    // Takes any window at all as shown, whatever its class, because here none may come up.
    Named<TReportsController>(*w, "ReportsController")->ShowModal = [&](QDialog&) { shown = true; };
    // A hidden QAction counts as disabled and trigger() would do nothing. Making it visible lets
    // the call get as far as the command's own refusal.
    Named<QAction>(*w, "TrackingTable1")->setVisible(true);
    Named<QAction>(*w, "TrackingTable1")->trigger();
    EXPECT_FALSE(shown);
    // One message and no more, and it has to name the region the table is for.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains("EU")) << messages.first().toStdString();
}

// ---- Section attributes ----

TEST_F(ReportsTest, SectionAttributesListsTheAttributedSectionsBySequence)
{
    ectdgen::ApplicationDescription a;
    a.region = "us";
    a.m1Version = "3.3";
    ectdgen::SequenceDescription s0 = Sequence("0000", "2024-01-15");
    // The angle brackets in the manufacturer's name test the escaping: the name shown keeps them,
    // while the exports have to write them as entities.
    s0.leaves = {ectdgen::Leaf("qos", kQos, "QOS"),
                 ectdgen::Leaf("ds-control",
                               kBody
                                   + "/m3-2-s-drug-substance[substance=examplinib;manufacturer=Maker <One>]"
                                     "/m3-2-s-4-control-of-drug-substance/m3-2-s-4-1-specification",
                               "Drug substance limits")};
    ectdgen::SequenceDescription s1 = Sequence("0001", "2024-02-15");
    s1.leaves = {ectdgen::Leaf("prod",
                               kBody
                                   + "/m3-2-p-drug-product[product-name=Exampla;dosageform=tablet;manufacturer=]"
                                     "/m3-2-p-1-description-and-composition-of-the-drug-product",
                               "Description")};
    a.sequences = {s0, s1};
    open(a);
    // Here the Sequences tree is read completely before the report runs. The case of trees not
    // read yet has its own test further down.
    w->Navigation().ShowPage(TNavigationPane::pgSequences);
    expandAll(w->Navigation().SequenceTree());
    ASSERT_TRUE(runCommand<TFrmSectionAttr>(Named<QAction>(*w, "SectionAttributes1"), [&](TFrmSectionAttr& f) {
        // Puts the tree into one line per sequence, such as "0001: first; second", so that order
        // and nesting are compared together.
        QStringList shape;
        for (int i = 0; i < f.vstSectionAttr->topLevelItemCount(); ++i) {
            QTreeWidgetItem* seq = f.vstSectionAttr->topLevelItem(i);
            QStringList children;
            for (int c = 0; c < seq->childCount(); ++c) children << seq->child(c)->text(0);
            shape << seq->text(0) + ": " + children.join("; ");
        }
        // In the order of the application's sequences (newest first); the empty manufacturer is
        // not part of the name.
        EXPECT_EQ(shape,
                  QStringList({"0001: 3.2.P Drug Product <Exampla, tablet>",
                               "0000: 3.2.S Drug Substance <examplinib, Maker <One>>"}))
            << shape.join("\n").toStdString();
        // Stops the test if a row is missing, since the lines below take the first sequence and
        // its first child without asking.
        ASSERT_EQ(shape.size(), 2);
        EXPECT_TRUE(f.btnExport->isEnabled());

        // A click on a sequence does nothing; on a section it shows the section in the sequence view.
        w->Navigation().ShowPage(TNavigationPane::pgTOC);
        f.vstSectionAttrClick(f.vstSectionAttr->topLevelItem(0));
        EXPECT_TRUE(w->Navigation().IsPageShown(TNavigationPane::pgTOC));
        QTreeWidgetItem* section = f.vstSectionAttr->topLevelItem(0)->child(0);
        // Sent as the tree's signal and not as a direct call, so the connection between tree and
        // window is tested as well.
        emit f.vstSectionAttr->itemClicked(section, 0);
        EXPECT_TRUE(w->Navigation().IsPageShown(TNavigationPane::pgSequences));
        TVirtualNode* focused = w->Navigation().SequenceTree()->FocusedNode();
        ASSERT_NE(focused, nullptr);
        ASSERT_NE(TVirtualStringTree::GetNodeData(focused)->SectionInfo, nullptr);
        // Compared by name, which does not ask for the list and the Sequences tree to share one
        // record.
        EXPECT_EQ(TVirtualStringTree::GetNodeData(focused)->SectionInfo->CompositeName,
                  f.RecordOf(section)->SectionInfo->CompositeName);

        // Answers in place of the file dialog; the ending ".html" picks the kind of export.
        f.ChooseExportFile = [&](const QString&, const QString&, const QString&, const QString&) {
            return data.filePath("attributes.html");
        };
        QStringList offered;
        f.OfferExportedFile = [&](const QString& file) { offered << file; };
        f.DisplayInfo = "Application 123456";
        f.btnExportClick();
        ExpectGolden(data.filePath("attributes.html"), "section-attributes.html", {});
        f.ChooseExportFile = [&](const QString&, const QString&, const QString&, const QString&) {
            return data.filePath("attributes.xls");
        };
        f.btnExportClick();
        // The file offered is the one written, so the ".xls" choice shows up here as ".xlsx".
        EXPECT_EQ(offered, QStringList({data.filePath("attributes.html"), data.filePath("attributes.xlsx")}));
        const QString strings = WorkbookStrings(data.filePath("attributes.xlsx"));
        // Each non-empty attribute value has a row; the empty manufacturer none.
        for (const char* text :
             {"Application 123456", "0000", "0001", "examplinib", "Maker &lt;One&gt;", "Exampla", "tablet"})
            EXPECT_TRUE(strings.contains(text)) << text;
    }));
}

// ---- Promotional materials ----

TEST_F(ReportsTest, PromotionalMaterialsListAudiencesGroupsAndMaterials)
{
    ectdgen::ApplicationDescription a;
    a.region = "us";
    a.m1Version = "3.3";
    const QString pm = "m1-regional/m1-15-promotional-material";
    ectdgen::SequenceDescription s0 = Sequence("0000", "2024-01-15");
    // Both materials lie under the same audience and the same document type, so they must come out
    // as two rows under one shared pair of headings. The third leaf is in no promotional section
    // and must add no row.
    s0.leaves = {
        ectdgen::Leaf(
            "pm1",
            pm
                + "[promotional-material-audience-type=consumer]/m1-15-2-materials[promotional-material-doc-type=material]"
                  "/m1-15-2-1-material[promotional-material-type=print;material-id=MAT-1;issue-date=20240301]",
            "Print ad"),
        ectdgen::Leaf(
            "pm2",
            pm
                + "[promotional-material-audience-type=consumer]/m1-15-2-materials[promotional-material-doc-type=material]"
                  "/m1-15-2-1-material[material-id=MAT-2]",
            "Leaflet"),
        ectdgen::Leaf("qos", kQos, "QOS")};
    a.sequences = {s0};
    open(a);
    expandAll(w->Navigation().TocTree());
    ASSERT_TRUE(runCommand<TFrmPromotionalMaterailRpt>(
        Named<QAction>(*w, "PromotionalMaterials1"), [&](TFrmPromotionalMaterailRpt& r) {
            const TReportList& list = r.lvPromotionalMt->List();
            Rows rows = RowsOf(list);
            // Replaces a title by "TITLE" if there is any text ahead of " <", so the test does not
            // depend on the wording. An empty title stays empty and makes the comparison fail.
            for (QStringList& row : rows) row[0] = row[0].section(" <", 0, 0).isEmpty() ? row[0] : "TITLE";
            // Each level of the sections has a row of its own that fills only its own columns. The
            // issue date 20240301 is shown as 03/01/2024, and attributes that were not given stay
            // empty.
            EXPECT_EQ(rows,
                      Rows({{"TITLE", "consumer", "", "", "", ""},
                            {"TITLE", "", "material", "", "", ""},
                            {"TITLE", "", "", "print", "MAT-1", "03/01/2024"},
                            {"TITLE", "", "", "", "MAT-2", ""}}))
                << Show(RowsOf(list));
            r.ApplicationInfo = "Application 123456";
            r.ChooseExportFile = [&](const QString&, const QString&, const QString&, const QString&) {
                return data.filePath("promo.html");
            };
            r.OfferExportedFile = [](const QString&) {};
            r.btnExportClick();
            // The export holds the real titles, so each caption is turned into the placeholder the
            // golden file has in its place.
            QList<QPair<QString, QString>> titles;
            for (const TReportRow& row : list.Rows) titles << qMakePair(row.Caption, QString("TITLE"));
            ExpectGolden(data.filePath("promo.html"), "promotional-materials.html", titles);
        }));
}

// The reports read every section of the application, also below tree nodes not read yet (a node
// holding only its placeholder), and they leave the trees as they are.
struct UnexpandedCase {
    // Put into the trace of each failure, to tell which pass of the loop it came from.
    const char* name;
    QList<QStringList> sequences; // per sequence, its leaf paths
    Rows promotional; // the rows after the title column
    QStringList attributes; // the section attribute list's module-3 sections by sequence
};

// The fields of collected records: audience, document type, type, material id, issue date.
Rows FieldsOf(const QList<TPromotionalMaterialRecord>& records)
{
    Rows out;
    for (const TPromotionalMaterialRecord& r : records)
        out << QStringList{r.PMSectionTagName, r.PMAudienceType, r.PMDocType, r.PMType, r.MaterialID, r.IssueDate};
    return out;
}

TEST_F(ReportsTest, ReportsListEverySectionWhenTheTreesAreNotExpanded)
{
    const QString pm = "m1-regional/m1-15-promotional-material";
    // These paths end at the section of a single material, so a case can add that material's own
    // attributes in brackets right behind them.
    const QString consumerMat = pm
        + "[promotional-material-audience-type=consumer]"
          "/m1-15-2-materials[promotional-material-doc-type=material]/m1-15-2-1-material";
    const QString proMat = pm
        + "[promotional-material-audience-type=professional]"
          "/m1-15-2-materials[promotional-material-doc-type=material]/m1-15-2-1-material";
    const QString substance = kBody
        + "/m3-2-s-drug-substance[substance=examplinib;manufacturer=Maker]"
          "/m3-2-s-4-control-of-drug-substance/m3-2-s-4-1-specification";
    // In the second case the consumer materials come from two sequences but share one pair of
    // headings, with MAT-1 of 0000 ahead of MAT-2 of 0001. The drug substance is only in 0001, so
    // 0000 is missing from the attributes expected.
    const QList<UnexpandedCase> cases = {
        {"one sequence",
         {{consumerMat + "[promotional-material-type=print;material-id=MAT-1;issue-date=20240301]", substance}},
         {{"consumer", "", "", "", ""}, {"", "material", "", "", ""}, {"", "", "print", "MAT-1", "03/01/2024"}},
         {"0000: 3.2.S Drug Substance <examplinib, Maker>"}},
        {"materials spread over two sequences",
         {{consumerMat + "[material-id=MAT-1]"},
          {consumerMat + "[material-id=MAT-2]", proMat + "[material-id=MAT-3]", substance}},
         {{"consumer", "", "", "", ""},
          {"", "material", "", "", ""},
          {"", "", "", "MAT-1", ""},
          {"", "", "", "MAT-2", ""},
          {"professional", "", "", "", ""},
          {"", "material", "", "", ""},
          {"", "", "", "MAT-3", ""}},
         {"0001: 3.2.S Drug Substance <examplinib, Maker>"}},
    };
    for (const UnexpandedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The window of the case before has to go first, because the folder it shows is deleted on
        // the next line and written again.
        w.reset();
        QDir(data.filePath("app")).removeRecursively();
        ectdgen::ApplicationDescription a;
        a.region = "us";
        a.m1Version = "3.3";
        for (int i = 0; i < c.sequences.size(); ++i) {
            ectdgen::SequenceDescription s =
                Sequence(QString("%1").arg(i, 4, 10, QChar('0')), QString("2024-0%1-15").arg(i + 1));
            int n = 0;
            for (const QString& path : c.sequences[i]) {
                ++n;
                // The ID carries the sequence as well as the place in it, as in leaf-1-2, so no
                // two leaves of the application share one.
                s.leaves << ectdgen::Leaf(QString("leaf-%1-%2").arg(i).arg(n), path,
                                          QString("Document %1-%2").arg(i).arg(n));
            }
            a.sequences << s;
        }
        open(a);
        // Whatever the Sequences page has not read yet stays unread.
        TVirtualStringTree* sequences = w->Navigation().SequenceTree();
        QList<TVirtualNode*> unread;
        // Remembers the nodes themselves, so that the same ones can be asked again after both
        // reports have run.
        for (TVirtualNode* n = sequences->GetFirst(); n; n = TVirtualStringTree::GetNext(n))
            if (HasLoadingChild(n)) unread << n;

        Rows shown;
        ASSERT_TRUE(runCommand<TFrmPromotionalMaterailRpt>(
            Named<QAction>(*w, "PromotionalMaterials1"), [&](TFrmPromotionalMaterailRpt& r) {
                for (const TReportRow& row : r.lvPromotionalMt->List().Rows) {
                    EXPECT_FALSE(row.Value(0).isEmpty()) << "every row names its section";
                    QStringList values;
                    // Starts at column 1, since the title is only checked for being there and the
                    // expected rows leave it out.
                    for (int col = 1; col < r.lvPromotionalMt->List().ColumnCount(); ++col) values << row.Value(col);
                    shown << values;
                }
            }));
        EXPECT_EQ(shown, c.promotional) << Show(shown);
        QStringList shape;
        ASSERT_TRUE(runCommand<TFrmSectionAttr>(Named<QAction>(*w, "SectionAttributes1"), [&](TFrmSectionAttr& f) {
            for (int i = 0; i < f.vstSectionAttr->topLevelItemCount(); ++i) {
                QTreeWidgetItem* seq = f.vstSectionAttr->topLevelItem(i);
                QStringList children;
                for (int k = 0; k < seq->childCount(); ++k)
                    if (seq->child(k)->text(0).startsWith("3.2")) children << seq->child(k)->text(0);
                // A sequence that has no such section is left out of the comparison entirely.
                if (!children.isEmpty()) shape << seq->text(0) + ": " + children.join("; ");
            }
        }));
        EXPECT_EQ(shape, c.attributes) << shape.join("\n").toStdString();
        // The placeholder must still be in place. A report that expanded nodes in order to read
        // them would have replaced it.
        for (TVirtualNode* n : unread) EXPECT_TRUE(HasLoadingChild(n)) << "the report read nothing into the tree";

        // A current view not read yet gives the records the read one gives, and stays unread.
        const QList<TPromotionalMaterialRecord> read =
            CollectPromotionalMaterials(w->Navigation().TocTree(), nullptr, FrmMain->ShownApplication());
        ASSERT_FALSE(read.isEmpty());
        // Builds the least tree the collector can start from: an application node and below it a
        // current view that holds nothing but its placeholder.
        TVirtualStringTree scratch;
        TVirtualNode* app = scratch.AddChild(nullptr);
        app->Data.NodeType = ntApplication;
        TVirtualNode* current = scratch.AddChild(app);
        current->Data.NodeType = ntCurrent;
        AddLoadingNode(&scratch, current);
        // With nothing below the current view, the records can only come from the application
        // passed in, and they must equal those gathered above.
        EXPECT_EQ(FieldsOf(CollectPromotionalMaterials(&scratch, nullptr, FrmMain->ShownApplication())), FieldsOf(read))
            << Show(FieldsOf(CollectPromotionalMaterials(&scratch, nullptr, FrmMain->ShownApplication()))) << "\n"
            << Show(FieldsOf(read));
        // The collector must not fill the view on the way, so the placeholder has to be there
        // afterwards.
        EXPECT_TRUE(HasLoadingChild(current));
        // Without an application there is nothing to read behind the placeholder, so the answer is
        // an empty list and not a failure.
        EXPECT_TRUE(CollectPromotionalMaterials(&scratch, nullptr, nullptr).isEmpty()) << "no model, no records";
    }
}

TEST(PromotionalMaterialsCollect, AnEmptyTreeOrOneWithoutModuleOneGivesNoRecord)
{
    TVirtualStringTree tree;
    // A tree without a single node is a valid input; the second and third arguments are left to
    // their defaults here.
    EXPECT_TRUE(CollectPromotionalMaterials(&tree).isEmpty());
    TVirtualNode* root = tree.AddChild(nullptr);
    // Two nested nodes that were given no type, so the search finds neither a view nor a
    // promotional section to start from.
    tree.AddChild(root);
    EXPECT_TRUE(CollectPromotionalMaterials(&tree).isEmpty());
}

// ---- Study list ----

ectdgen::ApplicationDescription StudyApplication()
{
    ectdgen::ApplicationDescription a;
    a.region = "us";
    a.m1Version = "3.3";
    const QString tox =
        "m4-nonclinical-study-reports/m4-2-study-reports/m4-2-3-toxicology/m4-2-3-2-repeat-dose-toxicity";
    const QString csr =
        "m5-clinical-study-reports/m5-3-clinical-study-reports/m5-3-5-reports-of-efficacy-and-safety-studies"
        "[indication=hypertension]/m5-3-5-1-study-reports-of-controlled-clinical-studies-pertinent-to-the-"
        "claimed-indication";
    // Makes a study with a single category and a single document whose title is derived from the
    // study's own.
    auto study = [](const QString& id, const QString& title, const QString& category, const QString& value) {
        ectdgen::StudyDescription st;
        st.studyId = id;
        st.title = title;
        st.categories = {{category, "ich", value}};
        ectdgen::StudyDocument d;
        d.title = title + " report";
        st.documents = {d};
        return st;
    };
    // The leaf gets no title of its own; the study attached on the next line brings the title the
    // list shows.
    ectdgen::LeafDescription nonclinical = ectdgen::Leaf("stf-tox", tox, QString());
    // The value ABCD appears in no ID and no title, which lets the search test prove that category
    // values are searched.
    nonclinical.study = study("TOX-12", "Rat toxicity", "species", "ABCD");
    ectdgen::LeafDescription clinical = ectdgen::Leaf("stf-csr", csr, QString());
    clinical.study = study("EX-301", "Study EX-301", "type-of-control", "placebo");
    ectdgen::SequenceDescription s0 = Sequence("0000", "2024-01-15");
    // The first leaf has no study, so the list must show two rows for these three leaves.
    s0.leaves = {ectdgen::Leaf("qos", kQos, "QOS"), nonclinical, clinical};
    a.sequences = {s0};
    return a;
}

TEST_F(ReportsTest, StudyListFiltersSearchesLocatesAndExports)
{
    open(StudyApplication());
    ASSERT_TRUE(runCommand<TFrmStudyList>(Named<QAction>(*w, "Studies1"), [&](TFrmStudyList& f) {
        const TReportList& list = f.lvStudyList->List();
        // The first column has no caption, which is why the rows below begin with an empty text.
        EXPECT_EQ(CaptionsOf(list), QStringList({"", "Study Type", "Study ID", "Title"}));
        Rows rows = RowsOf(list);
        // In the order of the modules: the study of module 4 is ahead of the one of module 5.
        EXPECT_EQ(rows,
                  Rows({{"", "Nonclinical", "TOX-12", "Rat toxicity"}, {"", "Clinical", "EX-301", "Study EX-301"}}))
            << Show(rows);
        EXPECT_TRUE(f.btnExportStudy->isEnabled());

        // The type boxes.
        f.cbClinical->click();
        EXPECT_EQ(RowsOf(list), Rows({{"", "Nonclinical", "TOX-12", "Rat toxicity"}}));
        f.cbNonC->click();
        EXPECT_EQ(list.RowCount(), 0);
        // The export follows the list: with no row there is nothing to write, so the button goes
        // off.
        EXPECT_FALSE(f.btnExportStudy->isEnabled());
        f.edtSearch->setText("tox");
        // The text would match TOX-12, so the empty result comes from the boxes and not from the
        // search.
        f.btnSearchClick(); // nothing with neither type checked
        EXPECT_EQ(list.RowCount(), 0);
        // Both types are switched on again, so the searches that follow are not limited by them.
        f.cbNonC->click();
        f.cbClinical->click();

        // A search text found only in a category value.
        f.edtSearch->setFocus();
        // Matches the species value ABCD, although the text is in small letters and only a part of
        // it.
        f.edtSearch->setText("abc");
        f.btnSearchClick();
        EXPECT_EQ(RowsOf(list), Rows({{"", "Nonclinical", "TOX-12", "Rat toxicity"}}));
        QStringList informed;
        // Replaces the message box and collects its text, so the test is not stopped by a dialog.
        f.ShowInformation = [&](const QString& t) { informed << t; };
        f.edtSearch->setText("nothing like it");
        f.btnSearchClick();
        EXPECT_EQ(list.RowCount(), 0);
        // A search without a hit informs the user exactly once, and the searches before it are not
        // counted because the hook was set after them.
        EXPECT_EQ(informed.size(), 1);
        // A blank search lists every study, whatever the type boxes say.
        f.cbClinical->click();
        f.edtSearch->setText("  ");
        f.btnSearchClick();
        EXPECT_EQ(list.RowCount(), 2);

        // A click on a row focuses the study in the study tree.
        w->Navigation().ShowPage(TNavigationPane::pgTOC);
        const QModelIndex second = f.lvStudyList->model()->index(1, 0);
        ASSERT_TRUE(second.isValid());
        // A real mouse event on the middle of the second row, so the way from the view through its
        // signal to the tree is tested, and not just the handler.
        QTest::mouseClick(f.lvStudyList->viewport(), Qt::LeftButton, {}, f.lvStudyList->visualRect(second).center());
        TVirtualNode* focused = w->Navigation().StudyOutlineTree()->FocusedNode();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(TVirtualStringTree::GetNodeData(focused)->NodeType, ntSTFCompositeSection);
        // The second row is the clinical study, so the node found has to carry its ID.
        EXPECT_EQ(TVirtualStringTree::GetNodeData(focused)->STFLeafInfo->STFStudyID, "EX-301");
        EXPECT_TRUE(w->Navigation().IsPageShown(TNavigationPane::pgStudies));

        // The popup's export writes the selected row only.
        f.lvStudyList->SetCurrentRow(1);
        f.ChooseExportFile = [&](const QString& proposed, const QString&, const QString&, const QString&) {
            // Checks the file name the window proposes on the way, then answers for the file
            // dialog.
            EXPECT_EQ(proposed, "Studies");
            return data.filePath("study.html");
        };
        f.OfferExportedFile = [](const QString&) {};
        f.DisplayCaption = "Application 123456";
        // The popup is not opened on screen, so its preparation is started by hand. It decides
        // whether the export of the selected row is offered.
        emit f.pmStudyList->aboutToShow();
        ASSERT_TRUE(f.ExportStudyList1->isVisible());
        f.ExportStudyList1->trigger();
        // Row 1 was selected, and the golden file holds that row only, although the list still has
        // both.
        ExpectGolden(data.filePath("study.html"), "study-list-one-row.html");
    }));
}

TEST(StudyListWindow, OnlyNodeExtensionsGiveThreeColumnsWithTheTitlesUnderStudyId)
{
    // Needs no main window: the studies are put into the list directly, and the window owns them
    // from then on.
    TFrmStudyList f;
    for (const char* title : {"Extension A", "Extension B"}) {
        auto item = std::make_unique<TStudyListItem>();
        // Both items carry the same marker in place of an ID. One item with a real ID would be
        // enough to need the ID column.
        item->StudyID = "node-extension";
        item->StudyTitle = title;
        item->StudyType = "Clinical";
        f.StudyList.push_back(std::move(item));
    }
    // The rows and columns are built from the list at this call, so the items have to be in it
    // before.
    f.ShowStudyRows();
    EXPECT_TRUE(f.InvisibleStudyID());
    // The title column is gone and the titles stand under Study ID, so the marker itself is not
    // shown to the user.
    EXPECT_EQ(CaptionsOf(f.lvStudyList->List()), QStringList({"", "Study Type", "Study ID"}));
    EXPECT_EQ(RowsOf(f.lvStudyList->List()), Rows({{"", "Clinical", "Extension A"}, {"", "Clinical", "Extension B"}}));
}

// ---- Regulatory activities ----

TEST_F(ReportsTest, RegulatoryActivitiesGroupRelatedSequencesAndOpenTheActivity)
{
    open(EuApplication("2.0"));
    TSubmissionInfo* opened = nullptr;
    // Records the sequence the report asks to open, which is checked once the window has gone.
    QObject::connect(Named<TReportsController>(*w, "ReportsController"), &TReportsController::activityViewRequested,
                     [&](TSubmissionInfo* s) { opened = s; });
    ASSERT_TRUE(
        runCommand<TFrmReguActivityList>(Named<QAction>(*w, "RegulatoryActivities1"), [&](TFrmReguActivityList& f) {
            const TReportList& list = f.lvReguActList->List();
            Rows rows = RowsOf(list);
            // Has to hold before the rows are indexed below, and the message lists what was found
            // instead.
            ASSERT_EQ(rows.size(), 2) << Show(rows);
            // Column 4 lists the sequences of an activity. Sorting by it here keeps the checks
            // free of the order the window starts with.
            std::sort(rows.begin(), rows.end(), [](const QStringList& a, const QStringList& b) { return a[4] < b[4]; });
            // 0001 and 0002 name 0000 as related, so the three form one activity. 0003 names none
            // and is one by itself.
            EXPECT_EQ(rows[0][4], "0000,0001,0002");
            EXPECT_TRUE(rows[0][1].endsWith("- 0000")) << rows[0][1].toStdString();
            EXPECT_EQ(rows[1][4], "0003");
            EXPECT_TRUE(rows[1][1].endsWith("- 0003")) << rows[1][1].toStdString();

            f.ChooseExportFile = [&](const QString&, const QString&, const QString&, const QString&) {
                return data.filePath("activities.html");
            };
            f.OfferExportedFile = [](const QString&) {};
            f.DisplayCaption = "Application EMEA/H/C/004711";
            // Gives the export a fixed order for the golden file, and makes row 0 the activity of
            // 0000 for the steps below.
            f.lvReguActListColumnClick(4); // by units, ascending
            f.btnExportClick();
            ExpectGolden(data.filePath("activities.html"), "regulatory-activities.html");

            // Opening: the button waits for a row.
            EXPECT_FALSE(f.btnOpenActivity->isEnabled());
            f.lvReguActList->SetCurrentRow(0);
            // The button goes on through the handler of the mouse, which is called here for the
            // row just selected.
            f.lvReguActListMouseDown(0);
            EXPECT_TRUE(f.btnOpenActivity->isEnabled());
            // The main window answers by showing its activity page.
            ASSERT_TRUE(w->Navigation().IsPageVisible(TNavigationPane::pgActivities));
            // Leaves the activity page, so that its return can only be the main window's answer to
            // the button.
            w->Navigation().ShowPage(TNavigationPane::pgTOC);
            f.btnOpenActivity->click();
            EXPECT_EQ(f.result(), QDialog::Accepted);
            EXPECT_TRUE(w->Navigation().IsPageShown(TNavigationPane::pgActivities));
        }));
    ASSERT_NE(opened, nullptr);
    // An activity is opened by the sequence that began it, here the first of "0000,0001,0002".
    EXPECT_EQ(opened->SequenceNumber, "0000");
}

TEST(RegulatoryActivityDate, FormattedDatesAreWrittenWithSlashes)
{
    // A date with dashes and one without them give the same text, and an empty date stays empty
    // instead of becoming bare slashes.
    EXPECT_EQ(ActivityDateText("2024-05-14"), "2024/05/14");
    EXPECT_EQ(ActivityDateText("20240514"), "2024/05/14");
    EXPECT_EQ(ActivityDateText(""), "");
}

// ---- PDF links ----

class PdfLinksTest : public ReportsTest {
protected:
    QString folder;
    QString pdf;

    // A document with a link of every kind, a missing target and one whose case differs on disk.
    void writeDocuments(bool withLinks)
    {
        folder = data.filePath("docs");
        using A = ectdgen::PdfLinkAnnotation;
        ectdgen::PdfDocument target;
        target.title = "Target";
        ASSERT_TRUE(testsupport::WriteFile(folder + "/target.pdf", ectdgen::BuildPdf(target)));
        // The link names other.pdf while the file on disk is OTHER.PDF, so on a file system that
        // tells case apart an exact look-up would fail.
        ASSERT_TRUE(testsupport::WriteFile(folder + "/OTHER.PDF", ectdgen::BuildPdf(target)));
        ASSERT_TRUE(testsupport::WriteFile(folder + "/notes.txt", "notes"));
        ectdgen::PdfDocument doc;
        doc.title = "Links";
        doc.pages = 2;
        if (withLinks) {
            // The page of the target counts from zero, so 1 is the second page. The double click
            // test expects the tab on page 2 for this link.
            doc.links = {A{A::Action::GoTo, QString(), 1, QString(), "page two"},
                         A{A::Action::GoToR, "target.pdf", 0, QString(), "target"},
                         A{A::Action::Launch, "notes.txt", 0, QString(), "notes"},
                         A{A::Action::Uri, "https://example.org/a", 0, QString(), "web"},
                         A{A::Action::GoToR, "missing.pdf", 0, QString(), "missing"},
                         A{A::Action::GoToR, "other.pdf", 0, QString(), "other case"}};
            // Brings the number of links to 11, so an index has two digits. Only then does sorting
            // by number differ from sorting by text, where "11" would stand before "2".
            for (int i = 0; i < 5; ++i)
                doc.links << A{A::Action::Uri, QString("https://example.org/%1").arg(i), 0, QString(), "more"};
        }
        pdf = folder + "/links.pdf";
        ASSERT_TRUE(testsupport::WriteFile(pdf, ectdgen::BuildPdf(doc)));
    }
    // Opens the document in a tab and runs "PDF Links..." from the tab menu.
    bool runPdfLinks(const std::function<void(TFrmPDFLinks&)>& look)
    {
        // The record opened in the tab points to this local, so the tabs have to be closed before
        // the function returns, as is done at its end.
        TPhysicsFileInfo info;
        info.LongFileName = pdf;
        info.FileName = "links.pdf";
        auto item = std::make_unique<TItemNodeInfo>();
        item->NodeType = ntPhysicsFile;
        item->PhysicsFileInfo = &info;
        w->Documents().OpenDocFile(item.get(), true);
        EXPECT_EQ(w->Documents().Count(), 1);
        // Prepares the menu as if it were opening, which settles whether the command is visible
        // for the current tab.
        emit w->Documents().TabMenu()->aboutToShow();
        QAction* command = w->Documents().TabMenu()->findChild<QAction*>("PDFLinks1");
        if (!command) {
            // findChild sees only actions the menu owns. An action added to the menu but owned by
            // another object is found through the menu's list.
            for (QAction* a : w->Documents().TabMenu()->actions())
                if (a->objectName() == "PDFLinks1") command = a;
        }
        EXPECT_NE(command, nullptr);
        if (!command) return false;
        EXPECT_TRUE(command->isVisible());
        const bool shown = runCommand<TFrmPDFLinks>(command, look);
        // Closed while info and item still exist, since both are destroyed when the function ends.
        w->Documents().CloseAllTabs1Click();
        return shown;
    }
};

TEST_F(PdfLinksTest, EveryLinkKindIsListedWithItsTargetAndStatus)
{
    open(ectdgen::SmallApplication("us", "3.3"));
    writeDocuments(true);
    // Has to exist before a link is followed: it records the calls, so the address can be checked
    // afterwards.
    RecordingDesktopServices desktop;
    ASSERT_TRUE(runPdfLinks([&](TFrmPDFLinks& f) {
        const TReportList& list = f.lvPDFLinks->List();
        EXPECT_EQ(CaptionsOf(list),
                  QStringList({"Source Page Number", "Hyperlink Index", "Hyperlink Type", "Target File", "Status"}));
        Rows rows = RowsOf(list);
        // Six links of different kinds and five more web addresses. The rows are indexed below, so
        // the count must be right first.
        ASSERT_EQ(rows.size(), 11) << Show(rows);
        // A document outside any sequence folder is shown by its path below the root.
        auto shown = [&](const QString& name) { return QString(folder + "/" + name).mid(1); };
        // A link within the document names the document itself as its target and has no status,
        // since there is no other file to look for.
        EXPECT_EQ(rows[0], QStringList({"1", "1", "goto", shown("links.pdf"), ""}));
        EXPECT_EQ(rows[1], QStringList({"1", "2", "gotor", shown("target.pdf"), "valid"}));
        EXPECT_EQ(rows[2], QStringList({"1", "3", "launch", shown("notes.txt"), "valid"}));
        EXPECT_EQ(rows[3], QStringList({"1", "4", "uri", "https://example.org/a", ""}));
        EXPECT_EQ(rows[4], QStringList({"1", "5", "gotor", shown("missing.pdf"), "file not exist"}));
        // The link is to other.pdf and the file is OTHER.PDF, and it must still count as found.
        EXPECT_EQ(rows[5][4], "valid") << "a target whose letter case differs on disk";
        // Only the missing file is faulty. The empty status of a web address is not, although it
        // does not say "valid" either.
        EXPECT_FALSE(f.IsFaultyStatus(1));
        EXPECT_TRUE(f.IsFaultyStatus(4));
        EXPECT_FALSE(f.IsFaultyStatus(3));

        // Hyperlink Index sorts as a number: the first click ascending, the second descending.
        f.lvPDFLinksColumnClick(1);
        // Compared as text the last index would be "9"; as numbers it is "11".
        EXPECT_EQ(RowsOf(list).last()[1], "11");
        f.lvPDFLinksColumnClick(1);
        EXPECT_EQ(RowsOf(list).first()[1], "11");
        EXPECT_EQ(RowsOf(list).last()[1], "1");
        // A third click brings the ascending order back, so rows 3 and 4 below are again the web
        // address and the missing file.
        f.lvPDFLinksColumnClick(1);

        // A missing target keeps the window open; a web link goes to the browser and closes it.
        f.lvPDFLinksDblClick(4);
        EXPECT_FALSE(f.CanClose);
        EXPECT_TRUE(f.isVisible());
        f.lvPDFLinksDblClick(3);
        EXPECT_TRUE(f.CanClose);
        EXPECT_FALSE(f.isVisible());
        ASSERT_FALSE(desktop.calls.isEmpty());
        EXPECT_EQ(desktop.calls.last().name, "openWebAddress");
        EXPECT_EQ(desktop.calls.last().arguments, QStringList({"https://example.org/a"}));
    }));
}

// A double click on a row follows its link: a page of the document goes to that page of the tab,
// a web address to the browser, and both close the window; a missing file keeps it open.
TEST_F(PdfLinksTest, ADoubleClickOnARowFollowsItsLinkInTheMainWindow)
{
    open(ectdgen::SmallApplication("us", "3.3"));
    writeDocuments(true);
    // The rows are those of the order in which the links were written: 0 is the page link, 3 the
    // web address and 4 the missing file.
    const struct {
        const char* name;
        int row;
        int page; // the tab's page afterwards (one-based)
        QString address; // what the browser was given ("" for nothing)
        bool closed;
    } cases[] = {
        {"a page of the document", 0, 2, "", true},
        {"a web address", 3, 1, "https://example.org/a", true},
        {"a missing file", 4, 1, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so that an address opened in one case is not counted in the next.
        RecordingDesktopServices desktop;
        ASSERT_TRUE(runPdfLinks([&](TFrmPDFLinks& f) {
            // The document loads after the tab has opened, and its pages can only be asked about
            // once that is over.
            ASSERT_TRUE(testsupport::SpinUntil([&] { return !w->Documents().IsLoading(); }, 20000));
            ASSERT_EQ(w->Documents().GetCurrentPageNum(), 1);
            const QModelIndex index = f.lvPDFLinks->model()->index(c.row, 0);
            ASSERT_TRUE(index.isValid());
            // The row has to be in view, as the mouse position is taken from where it is drawn.
            f.lvPDFLinks->scrollTo(index);
            const QPoint at = f.lvPDFLinks->visualRect(index).center();
            // The view takes a double click for one only on the row that was pressed before, so a
            // single click on the same spot comes first.
            QTest::mouseClick(f.lvPDFLinks->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(f.lvPDFLinks->viewport(), Qt::LeftButton, {}, at);
            EXPECT_EQ(f.isVisible(), !c.closed);
            EXPECT_EQ(w->Documents().GetCurrentPageNum(), c.page);
            QStringList addresses;
            // Keeps only the web addresses, as other calls to the desktop do not matter here.
            for (const auto& call : desktop.calls)
                if (call.name == "openWebAddress") addresses << call.arguments;
            EXPECT_EQ(addresses, c.address.isEmpty() ? QStringList() : QStringList{c.address});
        }));
    }
}

TEST_F(PdfLinksTest, ADocumentWithoutLinksSaysSoAfterFilling)
{
    open(ectdgen::SmallApplication("us", "3.3"));
    writeDocuments(false);
    ASSERT_TRUE(runPdfLinks([&](TFrmPDFLinks& f) {
        QStringList notices;
        // The notice comes only after events have been processed, so there is still time to put
        // the hook in at this point.
        f.ShowNoLinks = [&](const QString& t) { notices << t; };
        EXPECT_EQ(f.lvPDFLinks->List().RowCount(), 0);
        // Waits for the notice and not for rows, since a document without links adds none to wait
        // for.
        ASSERT_TRUE(testsupport::SpinUntil([&] { return !notices.isEmpty(); }, 20000));
        EXPECT_EQ(notices, QStringList({"There is no hyperlink in this PDF document."}));
    }));
}

// Outside any sequence folder, a target is cut after the application number of the application
// the window shows.
TEST_F(PdfLinksTest, ATargetOutsideTheSequencesIsCutAfterTheNumberOfTheApplicationShown)
{
    open(ectdgen::SmallApplication("us", "3.3"));
    writeDocuments(true);
    const std::shared_ptr<TOpenedApplication> shown = w->ShownDocument();
    ASSERT_TRUE(shown && shown->BackboneInfoManager);
    // The number is set to the name of the folder the documents lie in, so it occurs in their path
    // and the cut can be seen.
    shown->BackboneInfoManager->EctdNum = "docs";
    RecordingDesktopServices desktop;
    ASSERT_TRUE(runPdfLinks([&](TFrmPDFLinks& f) {
        const Rows rows = RowsOf(f.lvPDFLinks->List());
        ASSERT_GE(rows.size(), 2) << Show(rows);
        // With the number found in the path, the part ahead of it is dropped and the folder it
        // names stays. Without a match the test for the link kinds gets the whole path.
        EXPECT_EQ(rows[1][3], QString("docs/target.pdf"));
    }));
}

TEST(PDFLinksShownPath, APathOutsideTheApplicationKeepsItsFolderName)
{
    // Shown with "/" between folders, as every path the program shows.
    EXPECT_EQ(ShownLinkPath("/data/app/0000/m1/a.pdf", btApplication, "/data/app", ""), "0000/m1/a.pdf");
    // Outside the application's folder the name in front of the sequence folder is kept, so the
    // file cannot be taken for one of the application's own 0001.
    EXPECT_EQ(ShownLinkPath("/elsewhere/0001/m2/b.pdf", btApplication, "/data/app", ""), "elsewhere/0001/m2/b.pdf");
    // The same path for a NeeS application starts at the sequence folder, without the name in
    // front.
    EXPECT_EQ(ShownLinkPath("/elsewhere/0001/m2/b.pdf", btNeeSApp, "/data/app", ""), "0001/m2/b.pdf");
}

// A path without a sequence folder is cut after the application number of the document the
// window was given, not after that of any other application.
TEST(PDFLinksShownPath, APathWithoutASequenceFolderIsCutAfterTheGivenApplicationNumber)
{
    // Three outcomes for one path: the number found in it cuts all up to and including its folder,
    // a number that is not in it leaves the path whole, and an empty number drops only the leading
    // slash.
    struct Case {
        const char* ectdNum;
        const char* expected;
    } const cases[] = {
        {"123456", "m1/a.pdf"},
        {"654321", "/srv/123456/m1/a.pdf"},
        {"", "srv/123456/m1/a.pdf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShownLinkPath("/srv/123456/m1/a.pdf", btNeeSApp, "/data/app", c.ectdNum), c.expected) << c.ectdNum;
}

// ---- Study-file errors ----

TEST(STFFileNameListWindow, ListsTheMissingFilesOneALine)
{
    TFrmSTFFileNameList f;
    // Given with backslashes and shown with "/" like other paths in the program. The lines are
    // joined by a line break, with none after the last.
    f.SetFileNames({"0000\\m5\\stf-1.xml", "0001\\m4\\stf-2.xml"});
    EXPECT_EQ(f.mmSTFError->toPlainText(), "0000/m5/stf-1.xml\n0001/m4/stf-2.xml");
    // The text is a report to read and copy, so the user must not be able to change it.
    EXPECT_TRUE(f.mmSTFError->isReadOnly());
}

} // namespace
