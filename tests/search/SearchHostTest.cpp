// The search controller with a stub host: what a search asks of the window around it. It reports
// its status on the services' status line, switches off the module filter that hides a hit, shows
// the tree page of a clicked hit and focuses its node, opens the focused item on a double click,
// opens the record from the popup's Open, and builds the study page when the dialog turns to it.

#include "foundation/ItemNodeInfo.h"
#include "parsing/ParseModule.h"
#include "search/SearchController.h"
#include "search/SearchThread.h"
#include "search/SearchUnit.h"
#include "exports/ReportList.h"
#include "trees/TocDisplay.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeFilters.h"
#include "trees/TreeHost.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"
#include "support/SampleApplicationRead.h"
#include "support/StubServices.h"
#include "support/TestParse.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace searchhosttest {

bool WaitUntil(const std::function<bool()>& done, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// The window the trees sit in, and the state their display reads.
// The window as the search sees it, recording what it is asked to do.
class StubSearchHost : public TSearchHost {
public:
    mutable QStringList steps;
    TVirtualStringTree* shown = nullptr; // what ShownTree answers
    TVirtualStringTree* trees[tkNeeS + 1] = {}; // what Tree answers, by kind
    TSearchResultsPane pane; // what ResultsPane answers
    QSet<int> hiddenModules;
    std::function<QString(TVirtualStringTree*)> treeName;

    TVirtualStringTree* Tree(TTreeKind Which) const override { return trees[Which]; }
    TSearchResultsPane ResultsPane() const override { return pane; }
    QString AppDisplayInfo() const override { return QStringLiteral("the application"); }
    QString FullTextUrl(const QString& Text) const override
    {
        steps << "full text " + Text;
        return QString();
    }
    void ShowTreePage(TVirtualStringTree* Tree) override { steps << "page " + treeName(Tree); }
    TVirtualStringTree* ShownTree() const override { return shown; }
    void OpenFocusedItem() override { steps << "open focused"; }
    void OpenRecord(PItemNodeInfo Record) override
    {
        steps << "open " + (Record && Record->LeafInfo ? Record->LeafInfo->title : QStringLiteral("?"));
    }
    bool IsModuleFiltered(int Module) const override { return hiddenModules.contains(Module); }
    void ShowFilteredModule(int Module) override
    {
        steps << QStringLiteral("show module %1").arg(Module);
        hiddenModules.remove(Module);
    }
};

// The sample US application in a table-of-contents tree as the window fills it, an empty study
// tree, the bottom pane's pages and a search controller over them.
class SearchHostTest : public ::testing::Test, protected testsupport::SampleApplicationRead {
protected:
    testsupport::StubServices services{&parse.Catalog(), &hub};
    TVirtualStringTree* toc = newTree("VSTeCTDTOC");
    TVirtualStringTree* study = newTree("VSTSTF");
    QWidget* paneHost = new QWidget(&window);
    QWidget* pane = new QWidget(paneHost);
    QTabWidget* pages = new QTabWidget(pane);
    QWidget* results = new QWidget;
    StubSearchHost host;
    std::unique_ptr<TSearchController> search;

    void SetUp() override
    {
        ASSERT_TRUE(ReadSampleApplication());
        AddApplicationToTreeView(parse.Document(), toc, nullptr);
        ASSERT_NE(toc->GetFirst(), nullptr);
        SetTreesStateOfAnOpen();
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(toc);
        layout->addWidget(study);
        layout->addWidget(paneHost);
        (new QVBoxLayout(pane))->addWidget(pages);
        (new QVBoxLayout(paneHost))->addWidget(pane);
        pages->addTab(results, QStringLiteral("Search Results"));
        host.treeName = [this](TVirtualStringTree* tree) {
            return tree == toc  ? QStringLiteral("toc")
                : tree == study ? QStringLiteral("studies")
                                : QStringLiteral("?");
        };
        host.trees[tkToc] = toc;
        host.trees[tkStudyOutline] = study;
        host.pane = {paneHost, pane, pages, results};
        search = std::make_unique<TSearchController>(services, host, &window);
        window.resize(900, 900);
        window.show();
    }
    void TearDown() override
    {
        search.reset();
        ForgetSampleApplication();
    }

    TVirtualStringTree* newTree(const char* name)
    {
        auto* tree = new TVirtualStringTree(&window);
        tree->setObjectName(QString::fromLatin1(name));
        tree->SetDisplay(display);
        return tree;
    }
    // Searches the table of contents for `text` and waits for the search to end.
    void searchFor(const QString& text)
    {
        TSearchOptions options;
        options.searchCriteria = text;
        options.Region = QStringLiteral("us");
        bool ended = false;
        QObject::connect(search.get(), &TSearchController::searchEnded, [&ended](bool) { ended = true; });
        ASSERT_TRUE(search->StartSearch(options));
        ASSERT_TRUE(WaitUntil([&] { return ended; }));
    }
    // The row of the table-of-contents list whose title is `title` (-1: none).
    int rowTitled(const QString& title) const
    {
        const TReportListModel* model = search->lvSearchResult->ReportModel();
        for (int i = 0; i < model->rowCount(); ++i)
            if (model->Row(i)->Value(3) == title) return i;
        return -1;
    }
    QPoint rowCentre(int row) const
    {
        TReportListView* list = search->lvSearchResult;
        return list->visualRect(list->model()->index(row, 3)).center();
    }
};

TEST_F(SearchHostTest, ASearchReportsItsStatusOnTheServicesAndClearsItOnceEnded)
{
    searchFor(QStringLiteral("cover"));
    EXPECT_EQ(services.statusTexts, (QStringList{"Preparing search...", "Searching...", "The search is completed."}));
    EXPECT_EQ(search->lvSearchResult->ReportModel()->rowCount(), 4);
    // A second later the status line is cleared.
    EXPECT_TRUE(WaitUntil([this] { return services.statusTexts.size() == 4; }, 5000));
    EXPECT_EQ(services.statusTexts.value(3), QString());
}

// Only a module that hides a hit is shown again, and only once; the others stay hidden.
TEST_F(SearchHostTest, AHitInAModuleTheFilterHidesSwitchesThatModuleOn)
{
    host.hiddenModules = {2, 3};
    searchFor(QStringLiteral("drug"));
    ASSERT_GE(search->lvSearchResult->ReportModel()->rowCount(), 2);
    EXPECT_EQ(host.steps, QStringList{"show module 3"});
    EXPECT_EQ(host.hiddenModules, QSet<int>{2});
}

TEST_F(SearchHostTest, AClickedHitShowsItsTreePageAndTheOpenCommandsGoToTheHost)
{
    searchFor(QStringLiteral("drug substance"));
    const int row = rowTitled(QStringLiteral("Drug substance tests and limits"));
    ASSERT_GE(row, 0);
    host.shown = toc;
    TReportListView* list = search->lvSearchResult;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(row));
    EXPECT_EQ(host.steps, QStringList{"page toc"});
    TVirtualNode* focused = toc->FocusedNode();
    ASSERT_NE(focused, nullptr);
    ASSERT_NE(focused->Data.LeafInfo, nullptr);
    EXPECT_EQ(focused->Data.LeafInfo->title, "Drug substance tests and limits");

    host.steps.clear();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rowCentre(row));
    EXPECT_EQ(host.steps.count("open focused"), 1);
    EXPECT_EQ(host.steps.last(), "open focused");

    host.steps.clear();
    search->mniOpenSR->trigger();
    EXPECT_EQ(host.steps, QStringList{"open Drug substance tests and limits"});
}

TEST_F(SearchHostTest, TheDialogTurningToStudiesShowsTheStudyPageWhileTheStatusSaysSo)
{
    search->Dialog()->PageControl1->setCurrentIndex(1);
    EXPECT_EQ(host.steps, QStringList{"page studies"});
    EXPECT_EQ(services.statusTexts, (QStringList{"Building the study view...", QString()}));
    search->Dialog()->PageControl1->setCurrentIndex(0);
    EXPECT_EQ(host.steps, (QStringList{"page studies", "page toc"}));
}

} // namespace searchhosttest
