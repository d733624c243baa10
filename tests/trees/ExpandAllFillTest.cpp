// The sequence tree of the navigation pane as the user takes it: each sequence opened (its first
// expansion fills it and passes what came through the filters that are set), then the bar's
// "Expand All" on its sections. The rows shown afterwards, each leaf once, are those the same tree
// shows when every sequence is filled first and the filters are then applied to the whole tree:
// the filters and the empty-section settling stay right although each fill judges only what it
// added and settles only that and the nodes above it.

#include "foundation/ConfigItem.h"
#include "foundation/EventPump.h"
#include "foundation/widgets/MainWindowServices.h"
#include "parsing/ParseModule.h"
#include "support/TestParse.h"
#include "support/SequenceTreeWindow.h"
#include "support/StubServices.h"
#include "support/TestSupport.h"
#include "trees/ExpandCollapse.h"
#include "trees/NavigationPane.h"
#include "trees/TocDisplay.h"
#include "trees/TreeExpansion.h"
#include "trees/TreeFilters.h"
#include "trees/TreeHost.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace expand_all_fill_test {

namespace {

using ectdgen::Operation;

const QString kCover = "m1-regional/m1-2-cover-letters";
const QString kQos = "m2-common-technical-document-summaries/m2-3-quality-overall-summary";
const QString kM3 = "m3-quality/m3-2-body-of-data/m3-2-a-appendices/m3-2-a-1-facilities-and-equipment";
const QString kM5 =
    "m5-clinical-study-reports/m5-3-clinical-study-reports/m5-3-5-reports-of-efficacy-and-safety-studies";

using testsupport::StubServices;

ectdgen::LeafDescription leaf(const QString& id, const QString& section)
{
    ectdgen::LeafDescription l;
    l.id = id;
    l.section = section;
    l.title = "Document " + id;
    return l;
}

// Six US 2.01 sequences; each adds a leaf to module 1 and to one other module, so that a module
// or section filter empties some sequences and leaves others; 0004 replaces and 0005 appends.
ectdgen::ApplicationDescription application()
{
    ectdgen::ApplicationDescription app;
    app.region = "us";
    app.m1Version = "2.01";
    const QString others[] = {kQos, kM3, kM5, kQos, kM3, kM5};
    for (int i = 0; i < 6; ++i) {
        ectdgen::SequenceDescription s;
        s.number = QString("%1").arg(i, 4, 10, QChar('0'));
        s.date = QString("2024-0%1-10").arg(i + 1);
        s.submissionType = i == 0 ? "original-application" : "amendment";
        s.leaves = {leaf("cover" + s.number, kCover), leaf("doc" + s.number, others[i])};
        app.sequences << s;
    }
    ectdgen::LeafDescription replace;
    replace.operation = Operation::Replace;
    replace.id = "qos-new";
    replace.modifiedId = "doc0000";
    app.sequences[4].leaves << replace;
    ectdgen::LeafDescription append;
    append.operation = Operation::Append;
    append.id = "csr-app";
    append.modifiedId = "doc0002";
    app.sequences[5].leaves << append;
    return app;
}

// The window around the pane: the open application, its sequence tree as the window builds it
// (an application node and one lazily filled node per sequence) and the bar's Expand All wired
// as the window wires it.
struct Window : testsupport::SequenceTreeWindow {
    int expandAllRequests = 0;

    explicit Window(const QString& folder) : SequenceTreeWindow(folder)
    {
        QObject::connect(&pane, &TNavigationPane::expandAllRequested, [this] {
            ++expandAllRequests;
            if (TVirtualStringTree* t = pane.SequenceTree()) ExpandAllTocNode(t, t->FocusedNode());
        });
        // What the window does once an application is open.
        pane.SetFilterBarEnabled(true);
        pane.SetExpandButtonsEnabled(true);
        ShowSequencePage();
    }

    void SetFilter(const std::function<void(TTreeHost&)>& set, bool showEmpty)
    {
        host.ConfigItem.ShowEmptySections = showEmpty;
        if (set) set(host);
        host.GlobalFilter.Filtered = IsAnyFilterOn(host);
        ASSERT_TRUE(DoAllFilters(host, tree, ftSequences, false));
    }

    // The user's road: each sequence opened by its arrow (its first expansion fills it and
    // passes its rows through the filters), then Expand All with each of its top sections focused.
    void OpenEverySequenceAndExpandAll()
    {
        tree->SetExpanded(appNode, true);
        auto* button = body.findChild<QToolButton*>("btnOpenNodesv");
        ASSERT_NE(button, nullptr);
        for (TVirtualNode* seq : sequences) {
            if (!seq->Visible) continue; // a sequence the filter hides is not there to open
            tree->SetExpanded(seq, true);
            ASSERT_FALSE(HasLoadingChild(seq));
            for (TVirtualNode* top = seq->FirstChild(); top; top = top->NextSibling()) {
                if (top->Data.NodeType != ntSection || !top->Visible) continue; // a hidden row cannot be focused
                tree->SetFocusedNode(top);
                ASSERT_EQ(tree->FocusedNode(), top);
                ASSERT_TRUE(button->isVisible() && button->isEnabled()) << "Expand All is offered on a section";
                const int before = expandAllRequests;
                QTest::mouseClick(button, Qt::LeftButton);
                ASSERT_EQ(expandAllRequests, before + 1);
            }
        }
    }

    // Whether every shown node with children at or below `node` is expanded (a hidden row is
    // not there to expand).
    bool AllExpandedBelow(TVirtualNode* node)
    {
        bool all = true;
        tree->Walk(node, [&](TVirtualNode* n) {
            for (TVirtualNode* p = n; p && p->Parent; p = p->Parent)
                if (!p->Visible) return;
            if (n->ChildCount() > 0 && !tree->IsExpanded(n)) all = false;
        });
        return all;
    }

    // The rows shown, each as the path of texts from the application node down.
    QStringList ShownRows()
    {
        QStringList rows;
        tree->Walk(nullptr, [&](TVirtualNode* n) {
            QStringList path;
            for (TVirtualNode* p = n; p && p->Parent; p = p->Parent) {
                if (!p->Visible) return;
                path.prepend(tree->Display()->GetText(tree, p));
            }
            rows << path.join(" / ");
        });
        return rows;
    }
};

bool shown(const TVirtualNode* n)
{
    for (; n && n->Parent; n = n->Parent)
        if (!n->Visible) return false;
    return true;
}

// The generated document leaves shown (the regional files' own leaves left out), sorted; a leaf
// shown twice is listed twice.
QStringList shownLeafIds(TVirtualStringTree* tree, const QStringList& documents)
{
    QStringList ids;
    tree->Walk(nullptr, [&](TVirtualNode* n) {
        if (n->Data.NodeType == ntLeaf && n->Data.LeafInfo && shown(n) && documents.contains(n->Data.LeafInfo->ID))
            ids << n->Data.LeafInfo->ID;
    });
    ids.sort();
    return ids;
}

QStringList shownSequenceNumbers(const QList<TVirtualNode*>& sequences)
{
    QStringList numbers;
    for (const TVirtualNode* s : sequences)
        if (shown(s)) numbers << s->Data.SubmInfo->SequenceNumber;
    return numbers;
}

struct Case {
    const char* name;
    std::function<void(TTreeHost&)> set;
    bool showEmpty;
    QString leaves; // the document leaves shown, sorted
    const char* sequences; // the sequence nodes shown
};

QStringList listOf(const QString& csv) { return csv.split(',', Qt::SkipEmptyParts); }

const QString kDocuments = "cover0000,cover0001,cover0002,cover0003,cover0004,cover0005,csr-app,doc0000,doc0001,"
                           "doc0002,doc0003,doc0004,doc0005,qos-new";

} // namespace

TEST(ExpandAllFill, TheSequenceTreeShowsTheRowsOfAWholeTreePassEachOnce)
{
    QTemporaryDir dir;
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    const auto written = ectdgen::WriteApplication(application(), dir.path(), options);
    ASSERT_TRUE(written.ok) << written.error.toStdString();

    const Case cases[] = {
        {"no filter", {}, false, kDocuments, "0000,0001,0002,0003,0004,0005"},
        {"no filter, empty sections shown", {}, true, kDocuments, "0000,0001,0002,0003,0004,0005"},
        // Without module 1 the sequences holding only a module-1 leaf besides module 2 ones
        // keep their other module; none is left empty.
        {"module 1 hidden", [](TTreeHost& h) { h.GlobalFilter.Module1Filter = true; }, false,
         "csr-app,doc0000,doc0001,doc0002,doc0003,doc0004,doc0005,qos-new", "0000,0001,0002,0003,0004,0005"},
        // Modules 1 and 2 hidden: 0000 and 0003 keep only their metadata.
        {"modules 1 and 2 hidden",
         [](TTreeHost& h) { h.GlobalFilter.Module1Filter = h.GlobalFilter.Module2Filter = true; }, false,
         "csr-app,doc0001,doc0002,doc0004,doc0005", "0000,0001,0002,0003,0004,0005"},
        {"sequences 0001 and 0004 hidden",
         [](TTreeHost& h) {
             h.GlobalFilter.SequenceFilters = {"0001", "0004"};
         },
         false, "cover0000,cover0002,cover0003,cover0005,csr-app,doc0000,doc0002,doc0003,doc0005",
         "0000,0002,0003,0005"},
        // The section filter leaves module 2 of 0000, 0003 and 0004 empty: hidden, or shown with
        // empty sections shown.
        {"quality overall summary hidden, empty hidden",
         [](TTreeHost& h) {
             h.GlobalFilter.Module1Filter = true;
             h.FilteredSectionsNameList = {"m2-3-quality-overall-summary"};
         },
         false, "csr-app,doc0001,doc0002,doc0004,doc0005", "0000,0001,0002,0003,0004,0005"},
        {"quality overall summary hidden, empty shown",
         [](TTreeHost& h) {
             h.GlobalFilter.Module1Filter = true;
             h.FilteredSectionsNameList = {"m2-3-quality-overall-summary"};
         },
         true, "csr-app,doc0001,doc0002,doc0004,doc0005", "0000,0001,0002,0003,0004,0005"},
        {"operations replace and append hidden",
         [](TTreeHost& h) { h.GlobalFilter.OperationReplaceFilter = h.GlobalFilter.OperationAppendFilter = true; },
         false,
         "cover0000,cover0001,cover0002,cover0003,cover0004,cover0005,doc0000,doc0001,doc0002,doc0003,doc0004,"
         "doc0005",
         "0000,0001,0002,0003,0004,0005"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reference: every sequence filled first, then one pass over the whole tree.
        QStringList reference;
        {
            Window w(dir.path());
            w.SetFilter(c.set, c.showEmpty);
            auto* display = dynamic_cast<TTocDisplay*>(w.tree->Display());
            for (TVirtualNode* s : w.sequences)
                ASSERT_TRUE(FillNodeOnFirstExpansion(w.parse.Document(), w.tree, s, display));
            w.tree->SetExpanded(w.appNode, true);
            ASSERT_TRUE(DoAllFilters(w.host, w.tree, ftSequences, false));
            reference = w.ShownRows();
        }
        Window w(dir.path());
        w.SetFilter(c.set, c.showEmpty);
        w.OpenEverySequenceAndExpandAll();
        EXPECT_FALSE(BusyGuard::IsBusy());
        for (TVirtualNode* s : w.sequences)
            for (TVirtualNode* top = s->FirstChild(); top; top = top->NextSibling())
                if (top->Data.NodeType == ntSection && top->Visible) {
                    EXPECT_TRUE(w.AllExpandedBelow(top));
                }
        EXPECT_EQ(w.ShownRows(), reference);
        EXPECT_EQ(shownLeafIds(w.tree, listOf(kDocuments)), listOf(c.leaves));
        EXPECT_EQ(shownSequenceNumbers(w.sequences), listOf(c.sequences));
    }
}

// What the view is told while the user opens every sequence and takes Expand All on its sections,
// over applications of a few or many leaves per sequence with modules 1 and 3 filtered out: the
// rows each fill's pass hides or shows reach the view when the pass ends, each row once, in ranges
// that leave out every row the pass left shown (the proxy would pass such a row on to the view,
// which looks it up among every row it lays out); the proxy never judges every row again.
TEST(ExpandAllFill, EachPassTellsTheViewOnceWhateverTheRowsItChanges)
{
    struct SizeCase {
        int sequences;
        int leaves; // in all
    };
    const SizeCase sizes[] = {{4, 24}, {4, 240}, {10, 600}};
    for (const SizeCase& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.sequences << " sequences, " << size.leaves << " leaves");
        QTemporaryDir dir;
        ectdgen::WriteOptions options;
        options.dtdDir = testsupport::DtdDir();
        const auto written = ectdgen::WriteApplication(
            ectdgen::LargeApplication(size.sequences, size.leaves, "us", "2.01"), dir.path(), options);
        ASSERT_TRUE(written.ok) << written.error.toStdString();
        const auto hideModules = [](TTreeHost& h) {
            h.GlobalFilter.Module1Filter = h.GlobalFilter.Module3Filter = true;
        };

        QStringList reference;
        {
            Window w(dir.path());
            w.SetFilter(hideModules, false);
            auto* display = dynamic_cast<TTocDisplay*>(w.tree->Display());
            for (TVirtualNode* s : w.sequences)
                ASSERT_TRUE(FillNodeOnFirstExpansion(w.parse.Document(), w.tree, s, display));
            w.tree->SetExpanded(w.appNode, true);
            ASSERT_TRUE(DoAllFilters(w.host, w.tree, ftSequences, false));
            reference = w.ShownRows();
        }

        Window w(dir.path());
        w.SetFilter(hideModules, false);
        TVirtualTreeModel* model = w.tree->Model();
        int batches = 0, ranges = 0, rowsToldTwice = 0, rowsChangedOutsideBatch = 0, needlessSplits = 0;
        QHash<const TVirtualNode*, std::vector<std::pair<int, int>>> rangesOfBatch; // by parent
        bool batchOpen = false;
        QObject::connect(model, &QAbstractItemModel::dataChanged,
                         [&](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                             if (!roles.contains(TVirtualTreeModel::VisibleRole)) return;
                             ++ranges;
                             batchOpen = true;
                             rangesOfBatch[model->NodeOf(first)->Parent].emplace_back(first.row(), last.row());
                         });
        // When the pass ends: no row told twice, and a parent's rows split only around a row the
        // pass left shown (a row between two ranges is one the pass did not change).
        QObject::connect(model, &TVirtualTreeModel::visibilityChanged, [&] {
            ++batches;
            batchOpen = false;
            for (auto it = rangesOfBatch.begin(); it != rangesOfBatch.end(); ++it) {
                std::vector<std::pair<int, int>>& told = it.value();
                std::sort(told.begin(), told.end());
                for (std::size_t k = 1; k < told.size(); ++k) {
                    const int gapFirst = told[k - 1].second + 1, gapLast = told[k].first - 1;
                    if (gapLast < gapFirst - 1) rowsToldTwice += gapFirst - 1 - gapLast;
                    bool shownBetween = false;
                    for (int row = gapFirst; row <= gapLast; ++row)
                        shownBetween = shownBetween || it.key()->Children[std::size_t(row)]->Visible;
                    if (!shownBetween) ++needlessSplits;
                }
            }
            rangesOfBatch.clear();
        });
        int hiddenByPasses = 0;
        QObject::connect(w.tree->Proxy(), &QAbstractItemModel::rowsRemoved,
                         [&](const QModelIndex&, int first, int last) { hiddenByPasses += last - first + 1; });
        const int fullRefreshesBefore = w.tree->Proxy()->VisibilityRefreshes();
        w.OpenEverySequenceAndExpandAll();
        if (batchOpen) ++rowsChangedOutsideBatch;

        EXPECT_EQ(w.ShownRows(), reference);
        EXPECT_GT(hiddenByPasses, size.sequences) << "the filters hid rows the view had shown";
        EXPECT_GE(batches, 1);
        EXPECT_LE(batches, size.sequences) << "more than one batch per sequence's pass";
        EXPECT_EQ(rowsToldTwice, 0) << "a row reached the view twice in one pass";
        EXPECT_EQ(needlessSplits, 0) << "a parent's rows reached the view in more pieces than the shown rows ask";
        EXPECT_EQ(rowsChangedOutsideBatch, 0);
        EXPECT_GE(ranges, batches);
        EXPECT_EQ(w.tree->Proxy()->VisibilityRefreshes(), fullRefreshesBefore) << "every row judged again";
    }
}

} // namespace expand_all_fill_test

namespace expand_all_fill_test {

// With no filter on, a sequence's rows join the tree already judged: the user's road (each
// sequence opened, then Expand All on its sections) shows the rows of the road where they join as
// built and the pass after each fill hides what it hides (empty sections, here "1.1 Forms"), and
// the model tells the view of no row below a sequence shown only to be hidden. With a filter on,
// the rows join as built on both roads.
TEST(ExpandAllFill, RowsJudgedBeforeTheyJoinAreTheRowsThePassAfterTheFillLeaves)
{
    struct FilterCase {
        const char* name;
        std::function<void(TTreeHost&)> set;
        bool showEmpty;
        bool judgedBeforeJoining;
    };
    const FilterCase cases[] = {
        {"no filter, empty sections hidden", {}, false, true},
        {"no filter, empty sections shown", {}, true, true},
        {"module 3 hidden", [](TTreeHost& h) { h.GlobalFilter.Module3Filter = true; }, false, false},
    };
    QTemporaryDir dir;
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    const auto written = ectdgen::WriteApplication(ectdgen::LargeApplication(6, 180), dir.path(), options);
    ASSERT_TRUE(written.ok) << written.error.toStdString();
    // The rows below a sequence the model told the view were hidden or shown again.
    const auto countChangedRows = [](Window& w, int& count) {
        TVirtualTreeModel* model = w.tree->Model();
        QObject::connect(
            model, &QAbstractItemModel::dataChanged,
            [model, &w, &count](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                const TVirtualNode* parent = model->NodeOf(first)->Parent;
                if (roles.contains(TVirtualTreeModel::VisibleRole) && parent != w.appNode
                    && parent != w.tree->RootNode())
                    count += last.row() - first.row() + 1;
            });
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows joining as built: every sequence filled, then its subtree pass.
        QStringList reference;
        int hiddenAfterJoining = 0;
        {
            Window w(dir.path());
            w.SetFilter(c.set, c.showEmpty);
            countChangedRows(w, hiddenAfterJoining);
            auto* display = dynamic_cast<TTocDisplay*>(w.tree->Display());
            w.tree->SetExpanded(w.appNode, true);
            for (TVirtualNode* s : w.sequences) {
                ASSERT_TRUE(FillNodeOnFirstExpansion(w.parse.Document(), w.tree, s, display));
                ASSERT_TRUE(DoAllFilters(w.host, w.tree, s, ftSequences));
            }
            reference = w.ShownRows();
        }
        if (!c.showEmpty) {
            ASSERT_GT(hiddenAfterJoining, 0) << "the passes hid none of the rows that joined";
        }

        Window w(dir.path());
        w.SetFilter(c.set, c.showEmpty);
        int changedOnTheRoad = 0;
        countChangedRows(w, changedOnTheRoad);
        w.OpenEverySequenceAndExpandAll();
        EXPECT_FALSE(BusyGuard::IsBusy());
        EXPECT_EQ(w.ShownRows(), reference);
        if (c.judgedBeforeJoining)
            EXPECT_EQ(changedOnTheRoad, 0) << "rows below a sequence hidden after they joined";
        else
            EXPECT_GT(changedOnTheRoad, 0);
    }
}

// "*" on the Sequences page, as the user presses it on the application node: every sequence
// fills and every row below it is expanded, as Expand All does, under the busy cursor and the busy
// guard; the rows are those of a whole-tree pass. Pressed while another long step runs, it does
// nothing.
TEST(ExpandAllFill, TheStarKeyExpandsTheSubtreeAsExpandAllDoesUnderTheBusySign)
{
    QTemporaryDir dir;
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    ASSERT_TRUE(ectdgen::WriteApplication(application(), dir.path(), options).ok);
    QStringList reference;
    {
        Window w(dir.path());
        w.SetFilter({}, false);
        auto* display = dynamic_cast<TTocDisplay*>(w.tree->Display());
        for (TVirtualNode* s : w.sequences)
            ASSERT_TRUE(FillNodeOnFirstExpansion(w.parse.Document(), w.tree, s, display));
        w.tree->SetExpanded(w.appNode, true);
        ASSERT_TRUE(DoAllFilters(w.host, w.tree, ftSequences, false));
        reference = w.ShownRows();
    }

    Window w(dir.path());
    w.SetFilter({}, false);
    w.tree->setFocus();
    w.tree->SetFocusedNode(w.appNode);
    {
        // Another long step under way: nothing starts.
        const BusyGuard other(QStringLiteral("another step"));
        QTest::keyClick(w.tree, Qt::Key_Asterisk);
        EXPECT_FALSE(w.tree->IsExpanded(w.appNode));
        EXPECT_TRUE(HasLoadingChild(w.sequences.front()));
    }
    int fills = 0;
    int fillsUnderTheBusySign = 0;
    QObject::connect(w.tree, &TVirtualStringTree::nodeExpanded, [&](TVirtualNode* n) {
        if (n->Data.NodeType != ntSubmission) return;
        ++fills;
        const QCursor* cursor = QGuiApplication::overrideCursor();
        if (BusyGuard::IsBusy() && cursor && cursor->shape() == Qt::BusyCursor) ++fillsUnderTheBusySign;
    });
    QTest::keyClick(w.tree, Qt::Key_Asterisk);
    EXPECT_EQ(fills, w.sequences.size());
    EXPECT_EQ(fillsUnderTheBusySign, fills);
    for (TVirtualNode* s : w.sequences) EXPECT_FALSE(HasLoadingChild(s));
    EXPECT_TRUE(w.AllExpandedBelow(w.appNode));
    EXPECT_EQ(w.ShownRows(), reference);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(BusyGuard::IsBusy());
}

} // namespace expand_all_fill_test
