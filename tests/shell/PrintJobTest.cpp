// The print job as the user reaches it: "Add To Print Job" from the tree menu and the tab menu,
// the window opened from the tool button with the page counts of the generated PDFs, documents
// added twice, printing through a fake "lp" first on the search path (its arguments, another
// printer, a cancelled choice, a failing lp, no printer at all), and the chronology report
// reached through the Report menu and through Properties of the application item.

#include "EctdGenerator.h"
#include "PdfBuilder.h"

#include "documents/DocumentTabs.h"
#include "documents/uPrintList.h"
#include "foundation/EventPump.h"
#include "foundation/widgets/WorkerWait.h"
#include "foundation/LangModule.h"
#include "foundation/OfflineWorkspace.h"
#include "shell/DocumentInfo.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/ParseModule.h"
#include "reports/uSubmissionInfoList.h"
#include "shell/UMain.h"
#include "shell/WindowLookup.h"
#include "shell/uDetail.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"
#include "trees/NavigationPane.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using testsupport::ScopedEnv;

namespace {

// Two sequences: a three-page quality summary and a one-page clinical overview, then a
// two-page replacement of the summary.
ectdgen::ApplicationDescription PagedApplication()
{
    ectdgen::ApplicationDescription app;
    app.region = "us";
    app.m1Version = "3.3";
    ectdgen::SequenceDescription s0;
    s0.number = "0000";
    ectdgen::LeafDescription qos;
    qos.section = "m2-common-technical-document-summaries/m2-3-quality-overall-summary";
    qos.id = "qos";
    qos.title = "Quality overall summary";
    qos.pages = 3;
    ectdgen::LeafDescription co;
    co.section = "m2-common-technical-document-summaries/m2-5-clinical-overview";
    co.id = "co";
    co.title = "Clinical overview";
    co.pages = 1;
    s0.leaves = {qos, co};
    ectdgen::SequenceDescription s1;
    s1.number = "0001";
    ectdgen::LeafDescription rep;
    rep.operation = ectdgen::Operation::Replace;
    rep.modifiedId = "qos";
    rep.id = "qos2";
    rep.title = "Quality overall summary, revised";
    rep.pages = 2;
    s1.leaves = {rep};
    app.sequences = {s0, s1};
    return app;
}

// Runs the tree menu's "Add To Print Job" on the current view of the table of contents (the
// application item itself does not offer it).
void AddCurrentViewToPrintJob(TFrmMain& w)
{
    TVirtualStringTree* toc = w.Navigation().TocTree();
    ASSERT_NE(toc->GetFirst(), nullptr);
    TVirtualNode* current = FindCurrentViewNode(toc);
    ASSERT_NE(current, nullptr);
    toc->SetFocusedNode(current);
    emit Named<QMenu>(w, "pmVSTeCTD")->aboutToShow();
    auto* add = w.findChild<QAction*>("miAddToPrint");
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(add->isVisible());
    ASSERT_TRUE(add->isEnabled());
    add->trigger();
}

// The columns of the job window: size and pages (counted from the local files).
constexpr int kPrintJobSizeColumn = 4;
constexpr int kPrintJobPagesColumn = 5;

class PrintJobTest : public testsupport::MainWindowFixture {
protected:
    QTemporaryDir bin;
    ScopedEnv sourceAppDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    ScopedEnv path{"PATH", bin.path() + ":" + qEnvironmentVariable("PATH")};

    PrintJobTest()
    {
        windowSize = {};
        confirmWarnings = false;
    }
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ectdgen::WriteOptions options;
        options.dtdDir = testsupport::DtdDir();
        ASSERT_TRUE(ectdgen::WriteApplication(PagedApplication(), data.filePath("app"), options).ok);
    }
    void TearDown() override
    {
        TFrmPrintList::SetPresenter({});
        TFrmPrintList::SetPrinterChooser({});
        TFrmSubmissionInfoList::SetPresenter({});
        SetPropertiesPresenter({});
        MainWindowFixture::TearDown();
    }

    // A fake lpstat naming the printers (the first is the default; none: no default), and a fake
    // lp that writes its arguments, one a line, to lp.args and ends with `lpExit`.
    void FakePrinters(const QStringList& printers, int lpExit = 0)
    {
        QString lpstat = "#!/bin/sh\nif [ \"$1\" = -e ]; then\n";
        for (const QString& p : printers) lpstat += "  echo " + p + "\n";
        lpstat += "  exit 0\nfi\n";
        lpstat += printers.isEmpty() ? QString("echo 'no system default destination'\n")
                                     : "echo 'system default destination: " + printers.front() + "'\n";
        const QString lp = QString("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '%1'; done\necho --- >> '%1'\n"
                                   "[ %2 -eq 0 ] || echo 'lp: Error - printer not found' >&2\nexit %2\n")
                               .arg(bin.filePath("lp.args"))
                               .arg(lpExit);
        for (const auto& [name, text] : {std::pair{QString("lpstat"), lpstat}, std::pair{QString("lp"), lp}}) {
            ASSERT_TRUE(testsupport::WriteFile(bin.filePath(name), text.toUtf8()));
            QFile::setPermissions(bin.filePath(name), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    QStringList LpCalls() const
    {
        const QString text = QString::fromUtf8(testsupport::ReadFile(bin.filePath("lp.args")));
        QStringList calls = text.split("---\n", Qt::SkipEmptyParts);
        for (QString& c : calls) c = c.trimmed().replace('\n', ' ');
        return calls;
    }

    std::unique_ptr<TFrmMain> window() { return openWindow(data.filePath("app")); }

    static void AddWholeApplication(TFrmMain& w) { AddCurrentViewToPrintJob(w); }

    static QStringList Rows(const TFrmPrintList& list)
    {
        QStringList rows;
        for (int i = 0; i < list.lvPrintList->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* r = list.lvPrintList->topLevelItem(i);
            rows << r->text(1) + "|" + r->text(2) + "|" + r->text(5);
        }
        rows.sort();
        return rows;
    }
};

} // namespace

TEST_F(PrintJobTest, TreeAndTabMenusAddEachDocumentOnceWithItsPageCount)
{
    auto w = window();
    AddWholeApplication(*w);
    AddWholeApplication(*w); // the same documents again add nothing

    // The tool button opens the window; the pages are counted on showing.
    QStringList shown;
    QString totals;
    int runs = 0;
    TFrmPrintList::SetPresenter([&](TFrmPrintList& list) {
        ++runs;
        shown = Rows(list);
        totals = list.lblTotalInfo->text();
        // Local files have a size and a page count.
        EXPECT_FALSE(list.lvPrintList->isColumnHidden(kPrintJobSizeColumn));
        EXPECT_FALSE(list.lvPrintList->isColumnHidden(kPrintJobPagesColumn));
        // "File Location" names the file as this system writes paths.
        for (int i = 0; i < list.lvPrintList->topLevelItemCount(); ++i) {
            const QString location = list.lvPrintList->topLevelItem(i)->text(3);
            EXPECT_FALSE(location.contains('\\')) << location.toStdString();
            EXPECT_TRUE(QFileInfo(location).isFile()) << location.toStdString();
        }
    });
    ASSERT_TRUE(Named<QToolButton>(*w, "tbnPrintJob")->isEnabled());
    Named<QToolButton>(*w, "tbnPrintJob")->click();
    ASSERT_EQ(runs, 1);
    // The current view shows the revised summary in place of the replaced one.
    EXPECT_EQ(shown, (QStringList{"0000|Clinical overview|1", "0001|Quality overall summary, revised|2"}));
    EXPECT_EQ(totals,
              LangText("str.files", "Files:") + " 2" + QString(12, ' ') + LangText("str.pages", "Pages:") + " 3");

    // The tab menu adds the document of the active tab, once.
    TItemNodeInfo* original = nullptr;
    for (TSubmissionInfo* s : FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionList())
        for (TItemNodeInfo* r : s->ItemNodeInfoList)
            if (r && r->NodeType == ntLeaf && r->LeafInfo && r->LeafInfo->ID == "qos") original = r;
    ASSERT_NE(original, nullptr);
    w->Documents().OpenDocFile(original, true);
    emit w->Documents().TabMenu()->aboutToShow();
    auto* tabAdd = w->findChild<QAction*>("miAddToPrintJob");
    ASSERT_NE(tabAdd, nullptr);
    ASSERT_TRUE(tabAdd->isEnabled());
    tabAdd->trigger();
    tabAdd->trigger();
    Named<QAction>(*w, "PrintJob1")->trigger();
    ASSERT_EQ(runs, 2);
    EXPECT_EQ(shown,
              (QStringList{"0000|Clinical overview|1", "0000|Quality overall summary|3",
                           "0001|Quality overall summary, revised|2"}));
    EXPECT_TRUE(totals.endsWith(" 6")) << totals.toStdString();

    // Remove Selected and Remove All update the totals.
    TFrmPrintList::SetPresenter([&](TFrmPrintList& list) {
        list.lvPrintList->topLevelItem(0)->setSelected(true);
        list.btnDel->click();
        EXPECT_EQ(list.lvPrintList->topLevelItemCount(), 2);
        EXPECT_TRUE(list.lblTotalInfo->text().contains(" 2" + QString(12, ' ')));
        list.btnDelAll->click();
        EXPECT_EQ(list.lvPrintList->topLevelItemCount(), 0);
        EXPECT_TRUE(list.lblTotalInfo->text().endsWith(" 0"));
    });
    Named<QToolButton>(*w, "tbnPrintJob")->click();
}

// "Add To Print Job" of the current view of an application of thousands of documents, as the user
// takes it from the tree menu: the documents are looked at on a worker while the window is
// served (a posted call runs, with the command still under way), a click on the tool button of
// the print job starts nothing inside it, the rows join in batches with the totals in step, and Esc
// stops it with the rows added so far kept and counted. Added again, the documents listed already
// are skipped and the others join; a third time adds nothing.
TEST_F(PrintJobTest, AddingThousandsOfDocumentsRunsOffTheWindowsThreadAndCancelKeepsACountedList)
{
    QTemporaryDir large;
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    ASSERT_TRUE(ectdgen::WriteApplication(ectdgen::LargeApplication(3, 4500), large.path(), options).ok);
    auto w = openWindow(large.path());
    int presented = 0;
    TFrmPrintList::SetPresenter([&presented](TFrmPrintList&) { ++presented; });
    QTreeWidget* list = FrmPrintList->lvPrintList;
    auto filesShown = [] {
        const QString text = FrmPrintList->lblTotalInfo->text();
        return text.mid(text.indexOf(' ') + 1).section(' ', 0, 0).toInt();
    };

    // At the first batch of rows (handed over by the worker while the command waits): the totals
    // count them, a click on the print job's tool button starts nothing, and Esc stops the command.
    int firstBatch = 0;
    int filesShownMeanwhile = -1;
    int rowsMeanwhile = -2;
    bool servedWhileWaiting = false;
    const QMetaObject::Connection watch =
        QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, w.get(), [&] {
            if (firstBatch > 0) return;
            firstBatch = list->topLevelItemCount();
            servedWhileWaiting = TWorkerWait::IsWaiting() && BusyGuard::IsBusy();
            // Esc now: on a busy machine the worker may have handed over every batch already.
            QTest::keyClick(w.get(), Qt::Key_Escape);
            QMetaObject::invokeMethod(
                w.get(),
                [&] {
                    filesShownMeanwhile = filesShown();
                    rowsMeanwhile = list->topLevelItemCount();
                    QTest::mouseClick(Named<QToolButton>(*w, "tbnPrintJob"), Qt::LeftButton);
                },
                Qt::QueuedConnection);
        });
    AddCurrentViewToPrintJob(*w);
    QObject::disconnect(watch);
    EXPECT_TRUE(servedWhileWaiting) << "the rows came while the command waited for its worker";
    EXPECT_EQ(presented, 0) << "the print job window did not open inside the command";
    ASSERT_GT(firstBatch, 0);
    EXPECT_EQ(filesShownMeanwhile, rowsMeanwhile) << "the totals follow the rows while they join";
    const int kept = list->topLevelItemCount();
    EXPECT_EQ(kept, firstBatch) << "no row joined after Esc";
    EXPECT_LT(kept, 2500) << "Esc stopped the command";
    EXPECT_EQ(filesShown(), kept);

    // Again, to its end: every document of the view once.
    AddCurrentViewToPrintJob(*w);
    const int all = list->topLevelItemCount();
    EXPECT_GT(all, kept);
    QSet<QString> locations;
    for (int i = 0; i < all; ++i) locations.insert(list->topLevelItem(i)->text(3));
    EXPECT_EQ(locations.size(), all) << "no document is listed twice";
    EXPECT_EQ(filesShown(), all);
    AddCurrentViewToPrintJob(*w);
    EXPECT_EQ(list->topLevelItemCount(), all);
    EXPECT_FALSE(BusyGuard::IsBusy());
}

// "Add To Bookmarks" of the current view of an application of thousands of documents, from the
// tree menu: the command waits for its worker (a call posted before it runs inside the wait), every
// document becomes one bookmark, in the pane and in the file alike; taken again, nothing is added
// and one notice tells of the bookmarks there already.
TEST_F(PrintJobTest, BookmarkingThousandsOfDocumentsWritesTheFileOnceAndTellsDuplicatesOnce)
{
    QTemporaryDir large;
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    ASSERT_TRUE(ectdgen::WriteApplication(ectdgen::LargeApplication(3, 3000), large.path(), options).ok);
    auto w = openWindow(large.path());
    TVirtualStringTree* toc = w->Navigation().TocTree();
    TVirtualNode* current = FindCurrentViewNode(toc);
    ASSERT_NE(current, nullptr);
    auto bookmark = [&] {
        toc->SetFocusedNode(current);
        emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
        auto* add = w->findChild<QAction*>("AddToOfflineWorkspace1");
        ASSERT_NE(add, nullptr);
        ASSERT_TRUE(add->isVisible() && add->isEnabled());
        add->trigger();
    };
    bool waited = false;
    QMetaObject::invokeMethod(
        w.get(), [&waited] { waited = TWorkerWait::IsWaiting(); }, Qt::QueuedConnection);
    bookmark();
    EXPECT_TRUE(waited) << "the command waited for its worker, the window served";
    const int rows = Named<QTreeWidget>(*w, "lvOfflineList")->topLevelItemCount();
    EXPECT_GT(rows, 1000);
    const QString file = Named<TDocumentInfo>(*w, "DocumentInfo")->OfflineInfoFileName();
    EXPECT_EQ(int(LoadOfflineNodeInfos(file).size()), rows) << "the pane and the file stay in step";
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();

    bookmark();
    EXPECT_EQ(Named<QTreeWidget>(*w, "lvOfflineList")->topLevelItemCount(), rows);
    EXPECT_EQ(int(LoadOfflineNodeInfos(file).size()), rows);
    ASSERT_EQ(messages.size(), 1) << "one notice for the command";
    EXPECT_TRUE(messages[0].startsWith(LangText("msg.bookmark.exists"))) << messages[0].toStdString();
}

namespace {

class PrintJobHandoffTest : public testsupport::HandoffWindowFixture {
protected:
    void TearDown() override
    {
        TFrmPrintList::SetPresenter({});
        HandoffWindowFixture::TearDown();
    }
};

} // namespace

// A server's documents are not on disk: the job window of a hand-off window shows neither their
// size nor a page count.
TEST_F(PrintJobHandoffTest, TheJobOfAHandOffWindowHasNoSizeOrPageColumns)
{
    auto w = startHandoff();
    ASSERT_TRUE(Services(*w).IsHandShakeProtocol());
    AddCurrentViewToPrintJob(*w);
    int runs = 0;
    int rows = 0;
    bool sizeHidden = false;
    bool pagesHidden = false;
    TFrmPrintList::SetPresenter([&](TFrmPrintList& list) {
        ++runs;
        rows = list.lvPrintList->topLevelItemCount();
        sizeHidden = list.lvPrintList->isColumnHidden(kPrintJobSizeColumn);
        pagesHidden = list.lvPrintList->isColumnHidden(kPrintJobPagesColumn);
    });
    ASSERT_TRUE(Named<QToolButton>(*w, "tbnPrintJob")->isEnabled());
    Named<QToolButton>(*w, "tbnPrintJob")->click();
    ASSERT_EQ(runs, 1);
    EXPECT_GT(rows, 0);
    EXPECT_TRUE(sizeHidden);
    EXPECT_TRUE(pagesHidden);
}

// The rows point into the records of the open application: opening another one empties the job.
TEST_F(PrintJobTest, OpeningAnotherApplicationEmptiesTheJob)
{
    auto w = window();
    AddWholeApplication(*w);
    ASSERT_EQ(FrmPrintList->lvPrintList->topLevelItemCount(), 2);
    QTemporaryDir other;
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    ASSERT_TRUE(ectdgen::WriteApplication(ectdgen::SmallApplication("us", "2.01"), other.path(), options).ok);
    w->OpenApplicationOrSequence(other.path());
    EXPECT_EQ(FrmPrintList->lvPrintList->topLevelItemCount(), 0);
    int runs = 0;
    TFrmPrintList::SetPresenter([&](TFrmPrintList& list) {
        ++runs;
        EXPECT_EQ(list.lvPrintList->topLevelItemCount(), 0);
    });
    Named<QToolButton>(*w, "tbnPrintJob")->click();
    EXPECT_EQ(runs, 1);
}

TEST_F(PrintJobTest, PageCountsOfPdfsThatPopplerReadsAndOfBrokenFiles)
{
    QTemporaryDir dir;
    ectdgen::PdfDocument doc;
    doc.title = "Three pages";
    doc.pages = 3;
    ASSERT_TRUE(testsupport::WriteFile(dir.filePath("three.pdf"), ectdgen::BuildPdf(doc)));
    EXPECT_EQ(TFrmPrintList::GetPDFPageCount(dir.filePath("three.pdf")), 3);
    // A file poppler cannot read: its page objects, not its page tree, are counted.
    ASSERT_TRUE(testsupport::WriteFile(dir.filePath("cut.pdf"),
                                       "%PDF-1.4\n1 0 obj << /Type /Pages /Count 2 >> endobj\n"
                                       "2 0 obj << /Type/Page >> endobj\n3 0 obj << /TYPE /page\n>> endobj\n"));
    EXPECT_EQ(TFrmPrintList::GetPDFPageCount(dir.filePath("cut.pdf")), 2);
    ASSERT_TRUE(testsupport::WriteFile(dir.filePath("empty.pdf"), "not a pdf"));
    EXPECT_EQ(TFrmPrintList::GetPDFPageCount(dir.filePath("empty.pdf")), 1);
    EXPECT_EQ(TFrmPrintList::GetPDFPageCount(dir.filePath("missing.pdf")), 1);
    EXPECT_EQ(TFrmPrintList::GetWordPageCount(dir.filePath("missing.docx")), "1");
}

TEST_F(PrintJobTest, PrintAllHandsEachDocumentToLpOnTheChosenPrinter)
{
    FakePrinters({"office", "lab"});
    auto w = window();
    AddWholeApplication(*w);
    QStringList files;
    for (int i = 0; i < FrmPrintList->lvPrintList->topLevelItemCount(); ++i)
        files
            << QFileInfo(TFrmPrintList::LeafOfRow(FrmPrintList->lvPrintList->topLevelItem(i))->url).absoluteFilePath();
    ASSERT_EQ(files.size(), 2);

    struct Case {
        const char* name;
        std::optional<QString> choice;
        QString expectedPrefix;
    };
    const Case cases[] = {
        {"another printer", QString("lab"), "-d lab "},
        {"the default printer", QString("office"), ""},
        {"cancelled choice prints on the default", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(bin.filePath("lp.args"));
        QStringList offered;
        TFrmPrintList::SetPrinterChooser([&](const QStringList& printers, const QString& current) {
            offered = printers;
            offered << "default=" + current;
            return c.choice;
        });
        TFrmPrintList::SetPresenter([](TFrmPrintList& list) { list.btnPrint->click(); });
        Named<QToolButton>(*w, "tbnPrintJob")->click();
        EXPECT_EQ(offered, (QStringList{"office", "lab", "default=office"}));
        QStringList expected;
        for (const QString& f : files) expected << c.expectedPrefix + f;
        EXPECT_EQ(LpCalls(), expected);
        EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
        // The rows stay for the next print.
        EXPECT_EQ(FrmPrintList->lvPrintList->topLevelItemCount(), 2);
    }
}

TEST_F(PrintJobTest, AFailingLpAndAMissingPrinterAreTold)
{
    FakePrinters({"office"}, 1);
    auto w = window();
    AddWholeApplication(*w);
    TFrmPrintList::SetPrinterChooser([](const QStringList&, const QString& current) { return current; });
    TFrmPrintList::SetPresenter([](TFrmPrintList& list) { list.btnPrint->click(); });
    Named<QToolButton>(*w, "tbnPrintJob")->click();
    EXPECT_EQ(LpCalls().size(), 2);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("Clinical overview")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("Quality overall summary, revised"));

    // No printer set up: the user is told, lp is not run.
    messages.clear();
    QFile::remove(bin.filePath("lp.args"));
    FakePrinters({});
    Named<QToolButton>(*w, "tbnPrintJob")->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("printer")) << messages[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(bin.filePath("lp.args")));
}

TEST_F(PrintJobTest, ChronologyFromTheReportMenuAndFromPropertiesOfTheApplication)
{
    auto w = window();
    int shown = 0;
    QStringList sequences;
    TFrmSubmissionInfoList::SetPresenter([&](TFrmSubmissionInfoList& form) {
        ++shown;
        sequences.clear();
        for (const TReportRow& r : form.lbReport->List().Rows) sequences << r.SubItems.value(0);
        EXPECT_EQ(form.lblAN->text(), w->TreeState().AppDisplayInfo);
    });
    // Properties of the application item.
    TVirtualStringTree* toc = w->Navigation().TocTree();
    TVirtualNode* app = nullptr;
    toc->Walk(nullptr, [&](TVirtualNode* n) {
        if (!app && n->Data.NodeType == ntApplication) app = n;
    });
    ASSERT_NE(app, nullptr);
    toc->SetFocusedNode(app);
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    auto* properties = w->findChild<QAction*>("Properties1");
    ASSERT_NE(properties, nullptr);
    ASSERT_TRUE(properties->isEnabled());
    properties->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(sequences, (QStringList{"0001", "0000"}));

    // The Report menu offers the report for EU applications.
    QTemporaryDir eu;
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    ASSERT_TRUE(ectdgen::WriteApplication(ectdgen::SmallApplication("eu", "3.0.1"), eu.path(), options).ok);
    w->OpenApplicationOrSequence(eu.path());
    ASSERT_TRUE(Named<QAction>(*w, "Chronology1")->isEnabled());
    Named<QAction>(*w, "Chronology1")->trigger();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(sequences, (QStringList{"0001", "0000"}));
}
