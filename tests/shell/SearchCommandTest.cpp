// The search commands from the main window: the Search menu opens the dialog, its Search button
// fills the result pane in the bottom area, a row locates its node and opens it, the pane
// minimises and shows again, the results export through the list writers; Stop ends a search;
// an Open or a close while a search runs stops it first.

#include "foundation/LangModule.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "foundation/widgets/uOpenSubmErrorInfo.h"
#include "parsing/Lifecycle.h"
#include "exports/ReportList.h"
#include "search/SearchController.h"
#include "search/SearchUnit.h"
#include "shell/UMain.h"
#include "shell/WindowLookup.h"
#include "trees/NavigationPane.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using testsupport::ScopedEnv;

namespace {

bool WaitFor(const std::function<bool()>& done, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class SearchCommandTest : public testsupport::MainWindowFixture {
protected:
    std::unique_ptr<TFrmMain> openWindow(const ectdgen::ApplicationDescription& description)
    {
        const auto written = ectdgen::WriteApplication(description, data.filePath("app"));
        EXPECT_TRUE(written.ok) << written.error.toStdString();
        return MainWindowFixture::openWindow(data.filePath("app"));
    }
    // The menu command, then the dialog's Search button with `text`.
    static void searchFor(TFrmMain& w, const QString& text)
    {
        Named<QAction>(w, "SearchTOC1")->trigger();
        TfrmSearch* dialog = w.Search()->Dialog();
        ASSERT_TRUE(dialog->isVisible());
        dialog->edtSearch->setText(text);
        dialog->btnSearch->click();
    }
};

QStringList titles(const TReportList& list)
{
    QStringList t;
    for (const TReportRow& row : list.Rows) t << row.Value(2) + "|" + row.Value(3);
    t.sort();
    return t;
}

} // namespace

TEST_F(SearchCommandTest, TheMenuCommandSearchesAndTheRowsLocateAndOpenTheirDocuments)
{
    auto w = openWindow(ectdgen::SampleUsApplication());
    ASSERT_GT(w->Navigation().TocTree()->TopLevelCount(), 0);
    TSearchController* search = w->Search();
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(Named<QAction>(*w, "SearchTOC1")->isEnabled());
    EXPECT_TRUE(Named<QToolButton>(*w, "tbnSearch")->isEnabled());
    int requests = 0;
    PItemNodeInfo opened = nullptr;
    QObject::connect(w.get(), &TFrmMain::documentOpenRequested, [&](PItemNodeInfo r, bool) {
        ++requests;
        opened = r;
    });

    bool ended = false;
    QObject::connect(search, &TSearchController::searchEnded, [&](bool) { ended = true; });
    // The dialog refuses blanks and stays open.
    Named<QAction>(*w, "SearchTOC1")->trigger();
    search->Dialog()->edtSearch->setText("   ");
    search->Dialog()->btnSearch->click();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(search->Dialog()->isVisible());
    EXPECT_FALSE(search->isSearching());

    // Every sequence and type is checked at the first showing: the All boxes are checked.
    EXPECT_EQ(search->Dialog()->ckbAll->checkState(), Qt::Checked);
    EXPECT_EQ(search->Dialog()->clbSubmissions->count(), 4);
    search->Dialog()->edtSearch->setText("cover letter");
    search->Dialog()->btnSearch->click();
    EXPECT_FALSE(search->Dialog()->isVisible());
    EXPECT_TRUE(search->isSearching());
    EXPECT_FALSE(Named<QAction>(*w, "SearchTOC1")->isVisible()) << "no second search while one runs";
    EXPECT_TRUE(search->lbSearching->isVisible());
    ASSERT_TRUE(WaitFor([&] { return ended; }));
    EXPECT_TRUE(Named<QAction>(*w, "SearchTOC1")->isVisible());
    EXPECT_FALSE(search->lbSearching->isVisible());

    EXPECT_EQ(titles(search->lvSearchResult->List()),
              (QStringList{"0000|Cover letter", "0001|Cover letter", "0002|Cover letter", "0003|Cover letter"}));
    EXPECT_TRUE(Named<QFrame>(*w, "pnlSR")->isVisible());
    EXPECT_TRUE(Named<QTabWidget>(*w, "pcBottom")->tabText(0).endsWith(" [4]"))
        << Named<QTabWidget>(*w, "pcBottom")->tabText(0).toStdString();
    EXPECT_LE(Named<QFrame>(*w, "pnlApplistSR")->height(), 500);

    // A click locates the row's node in the table of contents; a double click opens it.
    search->lvSearchResult->SetCurrentRow(1);
    search->lvSearchResultClick();
    const auto* record = static_cast<const TItemNodeInfo*>(search->lvSearchResult->List().Rows.at(1).Data);
    TVirtualStringTree* toc = w->Navigation().TocTree();
    EXPECT_TRUE(w->Navigation().IsPageShown(TNavigationPane::pgTOC));
    ASSERT_NE(toc->FocusedNode(), nullptr);
    ASSERT_EQ(&toc->FocusedNode()->Data, record);
    search->lvSearchResultDblClick();
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(opened, record);

    // Remove a row: the caption counts what is left.
    search->PMSearchResultPopup();
    EXPECT_TRUE(search->mniRemoveSR->isVisible());
    search->mniRemoveSR->trigger();
    EXPECT_EQ(search->lvSearchResult->List().RowCount(), 3);
    EXPECT_TRUE(Named<QTabWidget>(*w, "pcBottom")->tabText(0).endsWith(" [3]"));

    // Export through the list writers, in the format of the name's ending.
    for (const char* ending : {".html", ".txt"}) {
        const QString file = data.filePath(QStringLiteral("results") + ending);
        QString proposed;
        search->AskExportFileName = [&](const QString& p) {
            proposed = p;
            return file;
        };
        search->sbtnExportSR->click();
        EXPECT_TRUE(proposed.startsWith("Corvane Search Results "));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << ending;
        const QByteArray bytes = f.readAll();
        ASSERT_GE(bytes.size(), 2) << ending;
        // UTF-16 LE after its byte-order mark.
        const QString text =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
        EXPECT_EQ(text.count("Cover letter"), 3) << ending;
    }

    // Minimise to the thin bar, and back by the View menu.
    search->sbtnCloseSR->click();
    EXPECT_FALSE(Named<QFrame>(*w, "pnlSR")->isVisible());
    EXPECT_TRUE(search->pnlThinBottom->isVisible());
    Named<QAction>(*w, "SearchResults1")->trigger();
    EXPECT_TRUE(Named<QFrame>(*w, "pnlSR")->isVisible());
    EXPECT_FALSE(search->pnlThinBottom->isVisible());
}

TEST_F(SearchCommandTest, StopEndsTheSearchAndAnOpenWaitsForIt)
{
    auto w = openWindow(ectdgen::LargeApplication(20, 3000));
    TSearchController* search = w->Search();
    search->Thread()->BatchMilliseconds = 1;
    // The search is over in a few milliseconds: its end is held back so that it can be stopped.
    search->Thread()->EndPauseMilliseconds = 60000;
    bool ended = false, stopped = false;
    QObject::connect(search, &TSearchController::searchEnded, [&](bool s) {
        ended = true;
        stopped = s;
    });
    ASSERT_TRUE(Named<QAction>(*w, "Studies1")->isEnabled());
    searchFor(*w, "e");
    ASSERT_TRUE(search->isSearching());
    // "Studies..." waits for the search.
    EXPECT_FALSE(Named<QAction>(*w, "Studies1")->isVisible());
    ASSERT_TRUE(WaitFor([&] { return search->lvSearchResult->List().RowCount() > 0; }));
    ASSERT_TRUE(search->btnStopSearchEx->isVisible());
    search->btnStopSearchEx->click();
    ASSERT_TRUE(WaitFor([&] { return ended; }, 5000));
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(Named<QAction>(*w, "Studies1")->isVisible());
    const int rows = search->lvSearchResult->List().RowCount();
    EXPECT_GT(rows, 0) << "the rows found so far stay";
    EXPECT_TRUE(Named<QTabWidget>(*w, "pcBottom")->tabText(0).endsWith(QStringLiteral(" [%1]").arg(rows)));

    // A search running while the same folder opens again: it is stopped first, and the rows of
    // the earlier open go.
    ended = false;
    searchFor(*w, "e");
    ASSERT_TRUE(search->isSearching());
    w->OpenApplicationOrSequence(data.filePath("app"));
    EXPECT_FALSE(search->isSearching());
    EXPECT_TRUE(ended);
    EXPECT_EQ(search->lvSearchResult->List().RowCount(), 0);

    // Closing the window during a search is clean.
    searchFor(*w, "e");
    ASSERT_TRUE(search->isSearching());
    w->close();
    w.reset();
}

namespace searchcommandtest {

struct SearchItemsCase {
    const char* name;
    const char* region;
    const char* version;
    bool studyItems; // the study search and "Studies..." belong to the open application
};
void PrintTo(const SearchItemsCase& c, std::ostream* os) { *os << c.name; }

} // namespace searchcommandtest

class SearchItemsWhileSearching : public SearchCommandTest,
                                  public ::testing::WithParamInterface<searchcommandtest::SearchItemsCase> { };

// While a search runs, "&Table of Contents...", "&Studies..." and "Studies..." are hidden and the
// Search button disabled; once it has ended they are back as the open application has them (no
// study items for Japan). The dialog opened from the menu on the table-of-contents page is named
// after that search.
TEST_P(SearchItemsWhileSearching, AreHiddenAndComeBackAsTheApplicationHasThem)
{
    const searchcommandtest::SearchItemsCase& c = GetParam();
    auto w = openWindow(ectdgen::LargeApplication(20, 3000, c.region, c.version));
    TSearchController* search = w->Search();
    ASSERT_GT(w->Navigation().TocTree()->TopLevelCount(), 0);
    auto state = [&] {
        return QStringList{Named<QAction>(*w, "SearchTOC1")->isVisible() ? "toc" : "-",
                           Named<QAction>(*w, "SearchStudies1")->isVisible() ? "studies" : "-",
                           Named<QAction>(*w, "Studies1")->isVisible() ? "list" : "-",
                           Named<QToolButton>(*w, "tbnSearch")->isEnabled() ? "button" : "-"};
    };
    const QStringList before{"toc", c.studyItems ? "studies" : "-", c.studyItems ? "list" : "-", "button"};
    EXPECT_EQ(state(), before);

    search->Thread()->BatchMilliseconds = 1;
    search->Thread()->EndPauseMilliseconds = 60000; // the end is held back until Stop
    bool ended = false;
    QObject::connect(search, &TSearchController::searchEnded, [&](bool) { ended = true; });
    Named<QAction>(*w, "SearchTOC1")->trigger();
    EXPECT_EQ(search->Dialog()->windowTitle(), LangText("msg.searchunit.toc.search", "Table of Contents Search"));
    search->Dialog()->edtSearch->setText("e");
    search->Dialog()->btnSearch->click();
    ASSERT_TRUE(search->isSearching());
    EXPECT_EQ(state(), (QStringList{"-", "-", "-", "-"}));
    search->btnStopSearchEx->click();
    ASSERT_TRUE(WaitFor([&] { return ended; }, 5000));
    EXPECT_EQ(state(), before);
}

INSTANTIATE_TEST_SUITE_P(Regions, SearchItemsWhileSearching,
                         ::testing::Values(searchcommandtest::SearchItemsCase{"us", "us", "3.3", true},
                                           searchcommandtest::SearchItemsCase{"jp", "jp", "1.0", false}));

// A click on a row while the search still runs waits for its end: the row is located in the table
// of contents only then; a double click's open waits likewise.
TEST_F(SearchCommandTest, AClickOnARowWhileTheSearchRunsWaitsForItsEnd)
{
    auto w = openWindow(ectdgen::LargeApplication(20, 3000));
    TSearchController* search = w->Search();
    TVirtualStringTree* toc = w->Navigation().TocTree();
    search->Thread()->BatchMilliseconds = 1;
    search->Thread()->EndPauseMilliseconds = 60000; // the end is held back until Stop
    bool ended = false;
    QObject::connect(search, &TSearchController::searchEnded, [&](bool) { ended = true; });
    int opens = 0;
    PItemNodeInfo opened = nullptr;
    QObject::connect(w.get(), &TFrmMain::documentOpenRequested, [&](PItemNodeInfo r, bool) {
        ++opens;
        opened = r;
    });
    toc->SetFocusedNode(toc->GetFirst());
    const TVirtualNode* focusedBefore = toc->FocusedNode();
    searchFor(*w, "cover letter");
    ASSERT_TRUE(WaitFor([&] { return search->lvSearchResult->List().RowCount() > 1; }));
    ASSERT_TRUE(search->isSearching());

    TReportListView* list = search->lvSearchResult;
    const QRect row1 = list->visualRect(list->model()->index(1, 2));
    ASSERT_TRUE(row1.isValid());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row1.center());
    EXPECT_EQ(list->CurrentRow(), 1);
    EXPECT_TRUE(search->IsClickWaiting());
    EXPECT_EQ(toc->FocusedNode(), focusedBefore) << "nothing is located while the search runs";
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row1.center());
    EXPECT_EQ(opens, 0) << "nothing is opened while the search runs";

    search->btnStopSearchEx->click();
    ASSERT_TRUE(WaitFor([&] { return ended; }, 5000));
    const auto* record = static_cast<const TItemNodeInfo*>(list->List().Rows.at(1).Data);
    ASSERT_NE(toc->FocusedNode(), nullptr);
    EXPECT_EQ(&toc->FocusedNode()->Data, record) << "the row is located once the search has ended";
    EXPECT_FALSE(search->IsClickWaiting());
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(opened, record);
}

namespace searchcommandtest {

// Rows of the table-of-contents list in their order, as "sequence|title".
QStringList RowsInOrder(const TReportList& list)
{
    QStringList t;
    for (const TReportRow& row : list.Rows) t << row.Value(2) + "|" + row.Value(3);
    return t;
}

} // namespace searchcommandtest

// A search over a few thousand documents from the menu: the window handles its events all the
// while (a timer keeps ticking), the hits are those of the search, Cancel ends a search at once,
// and a search started while another runs shows its own hits only, in its own order.
TEST_F(SearchCommandTest, ALargeSearchLeavesTheWindowServedAndASecondSearchReplacesTheFirst)
{
    auto w = openWindow(ectdgen::LargeApplication(20, 4000));
    TSearchController* search = w->Search();
    ASSERT_NE(search, nullptr);
    int ends = 0;
    bool stopped = false;
    QObject::connect(search, &TSearchController::searchEnded, [&](bool s) {
        ++ends;
        stopped = s;
    });

    // The cover letters alone: one per sequence.
    searchFor(*w, "cover letter");
    ASSERT_TRUE(WaitFor([&] { return ends == 1; }));
    EXPECT_FALSE(stopped);
    const QStringList covers = searchcommandtest::RowsInOrder(search->lvSearchResult->List());
    ASSERT_EQ(covers.size(), 20);
    for (const QString& row : covers) EXPECT_TRUE(row.contains("|Cover letter ")) << row.toStdString();

    // A search that finds thousands of documents, read in short steps: a timer of the window
    // ticks between them.
    search->Thread()->BatchMilliseconds = 1;
    QTimer ticker;
    int ticksWhileSearching = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ticksWhileSearching += search->isSearching() ? 1 : 0; });
    ticker.start(0);
    searchFor(*w, "e");
    ASSERT_TRUE(search->isSearching());
    ASSERT_TRUE(WaitFor([&] { return ends == 2; }));
    ticker.stop();
    EXPECT_FALSE(stopped);
    const QStringList all = searchcommandtest::RowsInOrder(search->lvSearchResult->List());
    EXPECT_GT(all.size(), 1000);
    for (const QString& row : covers) EXPECT_TRUE(all.contains(row)) << row.toStdString();
    // Found by the title or by the file's address.
    for (const TReportRow& row : search->lvSearchResult->List().Rows)
        EXPECT_TRUE(row.Value(3).contains('e', Qt::CaseInsensitive) || row.Value(4).contains('e', Qt::CaseInsensitive))
            << row.Value(3).toStdString();
    EXPECT_GE(ticksWhileSearching, 1) << "the window's events are handled while the search runs";

    // Cancel, pressed after the search's first step: it ends at once and no row comes after it.
    searchFor(*w, "e");
    QCoreApplication::processEvents();
    ASSERT_TRUE(search->isSearching());
    ASSERT_EQ(ends, 2);
    search->btnStopSearchEx->click();
    const int rowsAtCancel = search->lvSearchResult->List().RowCount();
    ASSERT_TRUE(WaitFor([&] { return ends == 3; }, 15000));
    EXPECT_TRUE(stopped);
    EXPECT_EQ(search->lvSearchResult->List().RowCount(), rowsAtCancel);
    EXPECT_LT(rowsAtCancel, all.size());

    // A second search asked of the controller while the first runs (the window hides its search
    // commands then): only the second's rows, the same as when it runs alone.
    searchFor(*w, "e");
    QCoreApplication::processEvents();
    ASSERT_TRUE(search->isSearching());
    ASSERT_EQ(ends, 3);
    search->btnSearchClick(1001);
    ASSERT_TRUE(search->Dialog()->isVisible());
    search->Dialog()->edtSearch->setText("cover letter");
    search->Dialog()->btnSearch->click();
    ASSERT_TRUE(WaitFor([&] { return ends == 4; }));
    EXPECT_FALSE(stopped);
    EXPECT_FALSE(search->isSearching());
    EXPECT_EQ(searchcommandtest::RowsInOrder(search->lvSearchResult->List()), covers);
    EXPECT_TRUE(Named<QTabWidget>(*w, "pcBottom")->tabText(0).endsWith(QStringLiteral(" [20]")));
}

TEST_F(SearchCommandTest, TheStudySearchFromItsMenuFindsTheStudyInTheStudyView)
{
    // The valid-values files the program ships.
    for (const char* name : {"STF-Valid-Values.xml", "STF-Valid-Values-1.0a.xml", "STF-Valid-Values-3.3.xml"}) {
        QFile::remove(app.filePath(QStringLiteral("system/") + name));
        ASSERT_TRUE(
            QFile::copy(testsupport::SourceDir() + "/system/" + name, app.filePath(QStringLiteral("system/") + name)));
    }
    auto w = openWindow(ectdgen::SampleUsApplication());
    TSearchController* search = w->Search();
    bool ended = false;
    QObject::connect(search, &TSearchController::searchEnded, [&](bool) { ended = true; });
    // The tool button opens the dialog on the page of the tree shown (the table of contents).
    Named<QToolButton>(*w, "tbnSearch")->click();
    ASSERT_TRUE(search->Dialog()->isVisible());
    EXPECT_EQ(search->Dialog()->PageControl1->currentIndex(), 0);
    search->Dialog()->btnCancel->click();
    EXPECT_FALSE(search->Dialog()->isVisible());

    Named<QAction>(*w, "SearchStudies1")->trigger();
    TfrmSearch* dialog = search->Dialog();
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->PageControl1->currentIndex(), 1);
    EXPECT_TRUE(w->Navigation().IsPageShown(TNavigationPane::pgStudies));
    // The category values of the valid-values file, all checked.
    ASSERT_GT(dialog->VSTCategory->topLevelItemCount(), 0);
    dialog->EdtSearchSTF->setText("placebo");
    dialog->btnSearch->click();
    ASSERT_TRUE(WaitFor([&] { return ended; }));
    const TReportList& rows = search->lvSearchResultSTF->List();
    ASSERT_EQ(rows.RowCount(), 1);
    EXPECT_EQ(rows.Rows.front().Caption, "EX-302");
    EXPECT_TRUE(search->lvSearchResultSTF->isVisibleTo(w.get()));
    EXPECT_FALSE(search->lvSearchResult->isVisibleTo(w.get()));

    // The row locates the study in the study view.
    search->lvSearchResultSTF->SetCurrentRow(0);
    search->lvSearchResultSTFClick();
    const auto* record = static_cast<const TItemNodeInfo*>(rows.Rows.front().Data);
    const TVirtualNode* focused = w->Navigation().StudyOutlineTree()->FocusedNode();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(&focused->Data, record);
}

// The result list sorts by a clicked column (again: the other way round); a row clicked while
// the Sequences page shows is located there, on that page; the export asks by the file's name
// whether to open it (".htm" names HTML as ".html" does), and a name of another kind (".csv")
// writes nothing and says so.
TEST_F(SearchCommandTest, ResultsSortLocateOnTheShownPageAndTheExportOffersTheFile)
{
    auto w = openWindow(ectdgen::SampleUsApplication());
    TSearchController* search = w->Search();
    bool ended = false;
    QObject::connect(search, &TSearchController::searchEnded, [&](bool) { ended = true; });
    searchFor(*w, "cover letter");
    ASSERT_TRUE(WaitFor([&] { return ended; }));
    ASSERT_EQ(search->lvSearchResult->List().RowCount(), 4);
    auto sequences = [&] {
        QStringList out;
        for (const TReportRow& r : search->lvSearchResult->List().Rows) out << r.Value(2);
        return out.join(",");
    };
    QHeaderView* header = search->lvSearchResult->header();
    emit header->sectionClicked(2);
    EXPECT_EQ(sequences(), "0000,0001,0002,0003");
    emit header->sectionClicked(2);
    EXPECT_EQ(sequences(), "0003,0002,0001,0000");
    // Another column starts ascending again; back on "Sequence" ascending after that.
    emit header->sectionClicked(3);
    emit header->sectionClicked(2);
    EXPECT_EQ(sequences(), "0000,0001,0002,0003");

    // The Sequences page shows: the hit of sequence 0001 is found in the sequence tree.
    TNavigationPane& nav = w->Navigation();
    nav.ShowPage(TNavigationPane::pgSequences);
    TVirtualStringTree* seq = nav.SequenceTree();
    search->lvSearchResult->SetCurrentRow(1);
    auto* record = static_cast<PItemNodeInfo>(const_cast<void*>(search->lvSearchResult->List().Rows.at(1).Data));
    search->lvSearchResultClick();
    EXPECT_TRUE(nav.IsPageShown(TNavigationPane::pgSequences));
    TVirtualNode* focused = seq->FocusedNode();
    ASSERT_NE(focused, nullptr);
    const TLeafInfo* shown = GetLeafInfoOfNode(TVirtualStringTree::GetNodeData(focused));
    const TLeafInfo* hit = GetLeafInfoOfNode(record);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(shown->ID, hit->ID);
    EXPECT_EQ(shown->url, hit->url);
    // Every sequence node is open; the row still stands for the node it was found at.
    ASSERT_NE(seq->GetFirst(), nullptr);
    for (const auto& c : seq->GetFirst()->Children) EXPECT_TRUE(seq->IsExpanded(c.get()));

    // The table of contents shown: located there.
    nav.ShowPage(TNavigationPane::pgTOC);
    search->lvSearchResultClick();
    EXPECT_TRUE(nav.IsPageShown(TNavigationPane::pgTOC));
    ASSERT_NE(nav.TocTree()->FocusedNode(), nullptr);
    EXPECT_EQ(&nav.TocTree()->FocusedNode()->Data, record) << "the row still stands for the node it was found at";

    // The export: ".csv" writes nothing and tells so; ".html" and ".htm" are written and offered
    // by their names.
    messages.clear();
    QString file = data.filePath("hits.csv");
    search->AskExportFileName = [&](const QString&) { return file; };
    search->sbtnExportSR->click();
    EXPECT_FALSE(QFile::exists(file));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QDir::toNativeSeparators(file))) << messages[0].toStdString();
    for (const char* name : {"hits.html", "hits.htm"}) {
        messages.clear();
        file = data.filePath(name);
        search->sbtnExportSR->click();
        EXPECT_TRUE(QFile::exists(file)) << name;
        ASSERT_EQ(messages.size(), 1) << name;
        EXPECT_TRUE(messages[0].contains(QDir::toNativeSeparators(file))) << messages[0].toStdString();
    }
}
