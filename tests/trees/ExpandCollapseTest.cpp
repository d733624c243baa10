// Expand All and Collapse All over a tree whose nodes fill on their first expansion (the
// placeholder is deleted and the real children come): everything below is reached, study
// composites are left closed where asked, and a tree that loses the walk's node stops the walk.

#include "foundation/EventPump.h"
#include "trees/ExpandCollapse.h"
#include "trees/VirtualTree.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace expand_collapse_test {
namespace {

// An application node with five lazily filled sequences; a fill gives each three sections of two
// leaves and a study composite holding one study section.
struct LazyTree {
    TVirtualStringTree tree;
    TVirtualNode* top = nullptr;
    int fills = 0;
    bool busyDuringFill = true;
    std::function<void(int)> onFill; // called with the fill's number, after the fill

    LazyTree()
    {
        top = AddKindNode(&tree, nullptr, ntApplication);
        for (int i = 0; i < 5; ++i) AddKindNode(&tree, AddKindNode(&tree, top, ntSubmission), ntTempLoading);
        QObject::connect(&tree, &TVirtualStringTree::nodeExpanded, [this](TVirtualNode* n) {
            if (n->Data.NodeType != ntSubmission || !n->FirstChild() || n->FirstChild()->Data.NodeType != ntTempLoading)
                return;
            busyDuringFill = busyDuringFill && BusyGuard::IsBusy();
            tree.DeleteNode(n->FirstChild());
            for (int s = 0; s < 3; ++s) {
                TVirtualNode* section = AddKindNode(&tree, n, ntSection);
                AddKindNode(&tree, section, ntLeaf);
                AddKindNode(&tree, section, ntLeaf);
            }
            AddKindNode(&tree, AddKindNode(&tree, n, ntSTFCompositeSection), ntSTFSection);
            ++fills;
            if (onFill) onFill(fills);
        });
    }

    // The nodes with children, split by whether they are expanded.
    void Count(int& expanded, int& closed)
    {
        expanded = closed = 0;
        tree.Walk(nullptr, [&](TVirtualNode* n) {
            if (n->ChildCount() == 0) return;
            (tree.IsExpanded(n) ? expanded : closed)++;
        });
    }
};

} // namespace

TEST(ExpandCollapse, ExpandAllReachesEveryNodeThatFillsOnTheWay)
{
    struct Case {
        const char* name;
        void (*expand)(TVirtualStringTree*, TVirtualNode*);
        int expanded; // nodes with children expanded afterwards
        int closed;
    };
    // 1 application + 5 sequences + 15 sections + 5 composites (+ 5 study sections, no children).
    const Case cases[] = {
        {"FullExpand", FullExpand, 26, 0},
        {"ExpandSubtreeSkippingStudies", ExpandSubtreeSkippingStudies, 21, 5},
        {"ExpandAllTocNode", ExpandAllTocNode, 21, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LazyTree t;
        c.expand(&t.tree, t.top);
        EXPECT_EQ(t.fills, 5) << "every sequence filled";
        EXPECT_TRUE(t.busyDuringFill) << "the walk holds the busy guard";
        EXPECT_FALSE(BusyGuard::IsBusy());
        int expanded = 0, closed = 0;
        t.Count(expanded, closed);
        EXPECT_EQ(expanded, c.expanded);
        EXPECT_EQ(closed, c.closed);

        FullCollapse(&t.tree, t.top);
        t.Count(expanded, closed);
        EXPECT_EQ(expanded, 0) << "Collapse All closes every node below";
        EXPECT_EQ(closed, c.expanded + c.closed);
    }
}

TEST(ExpandCollapse, AWalkWhoseTopNodeIsDeletedStops)
{
    struct Case {
        const char* name;
        bool deleteTop; // else: the sequence after the filled one goes
        int fills;
    };
    const Case cases[] = {{"top deleted at the second fill", true, 2}, {"a later sequence deleted", false, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LazyTree t;
        t.onFill = [&](int fill) {
            if (fill != 2) return;
            if (c.deleteTop)
                t.tree.DeleteNode(t.top);
            else
                t.tree.DeleteNode(t.top->Children[2].get());
        };
        FullExpand(&t.tree, t.top);
        EXPECT_EQ(t.fills, c.fills);
        EXPECT_FALSE(BusyGuard::IsBusy());
        if (!c.deleteTop) {
            int expanded = 0, closed = 0;
            t.Count(expanded, closed);
            EXPECT_EQ(expanded + closed, 1 + 4 * 5);
            EXPECT_EQ(closed, 0);
        }
    }
}

// Expand All fills the lazily filled nodes of one level before it expands any row below them: a
// fill's row changes then cost the view work over the few rows expanded so far, not over every
// row an earlier fill expanded (the view's bookkeeping of expanded rows is walked per change).
TEST(ExpandCollapse, ExpandAllFillsEveryNodeOfALevelBeforeExpandingBelowThem)
{
    struct Case {
        const char* name;
        void (*expand)(TVirtualStringTree*, TVirtualNode*);
        int expanded; // nodes with children expanded afterwards
    };
    const Case cases[] = {
        {"FullExpand", FullExpand, 26},
        {"ExpandSubtreeSkippingStudies", ExpandSubtreeSkippingStudies, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LazyTree t;
        std::vector<int> expandedSectionsAtFill;
        t.onFill = [&](int) {
            int sections = 0;
            t.tree.Walk(t.top, [&](TVirtualNode* n) {
                if (n->Data.NodeType == ntSection && t.tree.IsExpanded(n)) ++sections;
            });
            expandedSectionsAtFill.push_back(sections);
        };
        c.expand(&t.tree, t.top);
        EXPECT_EQ(expandedSectionsAtFill, std::vector<int>(5, 0));
        int expanded = 0, closed = 0;
        t.Count(expanded, closed);
        EXPECT_EQ(expanded, c.expanded) << "every node below expanded in the end";
    }
}

// Expand All with the tree's painting held back, on a shown tree whose fills serve the window:
// the rows are laid out once, after the walk, not at every served event; the rows are in place
// afterwards. Without the painting held (a walk the user watches) the served events lay the rows
// out as they come.
TEST(ExpandCollapse, AWalkWithThePaintingHeldBackLaysTheRowsOutOnceAfterIt)
{
    struct Case {
        const char* name;
        void (*expand)(TVirtualStringTree*, TVirtualNode*);
        bool laidOutOnTheWay;
        int rows; // shown afterwards: the application, and per sequence its row, 3 sections of 2
            // leaves, the study composite and, when it is expanded, its study section
    };
    const Case cases[] = {
        {"ExpandSubtreeSkippingStudies (painting held)", ExpandSubtreeSkippingStudies, false, 1 + 5 * 11},
        {"FullExpand (painting shown)", FullExpand, true, 1 + 5 * 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LazyTree t;
        t.tree.resize(300, 400);
        t.tree.show();
        QCoreApplication::processEvents();
        int layoutsOnTheWay = 0;
        int layoutsBefore = 0;
        bool first = true;
        t.onFill = [&](int) {
            // What a long fill does on the way: serve the window.
            if (first) layoutsBefore = t.tree.Layouts();
            first = false;
            PumpEventsNow();
            layoutsOnTheWay = t.tree.Layouts() - layoutsBefore;
        };
        c.expand(&t.tree, t.top);
        if (c.laidOutOnTheWay)
            EXPECT_GT(layoutsOnTheWay, 0);
        else
            EXPECT_EQ(layoutsOnTheWay, 0);
        QCoreApplication::processEvents();
        // Every row in place: the last leaf of the last sequence has a place on the view.
        TVirtualNode* last = t.top->LastChild();
        ASSERT_NE(last, nullptr);
        TVirtualNode* section = last->FirstChild();
        ASSERT_NE(section, nullptr);
        EXPECT_TRUE(t.tree.IsExpanded(section));
        EXPECT_TRUE(t.tree.visualRect(t.tree.ViewIndexOf(section->LastChild())).isValid());
        int rows = 0;
        for (QModelIndex i = t.tree.Proxy()->index(0, 0); i.isValid(); i = t.tree.indexBelow(i)) ++rows;
        EXPECT_EQ(rows, c.rows) << "every row shown below the expanded nodes";
    }
}

namespace {

// A tree that notes how many rows the largest of its full layouts laid out.
struct LayoutCountingTree : TVirtualStringTree {
    int largestLayout = 0;
    void doItemsLayout() override
    {
        TVirtualStringTree::doItemsLayout();
        int rows = 0;
        for (QModelIndex i = Proxy()->index(0, 0); i.isValid(); i = indexBelow(i)) ++rows;
        largestLayout = std::max(largestLayout, rows);
    }
};

// An application of many lazily filled sequences, each of sections of many leaves: too many rows
// for one layout after Expand All.
struct WideLazyTree {
    static constexpr int kSequences = 120;
    static constexpr int kSections = 8;
    static constexpr int kLeaves = 50;
    static constexpr int kRows = 1 + kSequences * (1 + kSections * (1 + kLeaves));
    LayoutCountingTree tree;
    TVirtualNode* top = nullptr;
    std::vector<TVirtualNode*> sequences;
    int fills = 0;

    WideLazyTree()
    {
        top = AddKindNode(&tree, nullptr, ntApplication);
        for (int i = 0; i < kSequences; ++i) {
            sequences.push_back(AddKindNode(&tree, top, ntSubmission));
            AddKindNode(&tree, sequences.back(), ntTempLoading);
        }
        QObject::connect(&tree, &TVirtualStringTree::nodeExpanded, [this](TVirtualNode* n) {
            if (n->Data.NodeType != ntSubmission || !n->FirstChild() || n->FirstChild()->Data.NodeType != ntTempLoading)
                return;
            tree.DeleteNode(n->FirstChild());
            for (int s = 0; s < kSections; ++s) {
                TVirtualNode* section = AddKindNode(&tree, n, ntSection);
                for (int l = 0; l < kLeaves; ++l) AddKindNode(&tree, section, ntLeaf);
            }
            ++fills;
        });
        tree.resize(300, 400);
        tree.show();
        QCoreApplication::processEvents();
    }

    // The nodes in the order of the view's rows.
    std::vector<TVirtualNode*> Rows()
    {
        std::vector<TVirtualNode*> rows;
        for (QModelIndex i = tree.Proxy()->index(0, 0); i.isValid(); i = tree.indexBelow(i))
            rows.push_back(tree.NodeOfViewIndex(i));
        return rows;
    }
    // Whether the node or any node below it is expanded.
    bool AnyExpanded(TVirtualNode* node)
    {
        bool any = false;
        tree.Walk(node, [&](TVirtualNode* n) { any = any || tree.IsExpanded(n); });
        return any;
    }
    bool AllExpanded(TVirtualNode* node)
    {
        bool all = true;
        tree.Walk(node, [&](TVirtualNode* n) { all = all && (n->ChildCount() == 0 || tree.IsExpanded(n)); });
        return all;
    }
};

} // namespace

// Expand All with the painting held back over more rows than one layout should take: the view
// never lays the whole subtree out at once, and afterwards every row is in place, in the order of
// the tree.
TEST(ExpandCollapse, ExpandAllOfALargeSubtreeLaysTheRowsOutInPiecesAndShowsEveryRow)
{
    WideLazyTree t;
    ExpandSubtreeSkippingStudies(&t.tree, t.top);
    QCoreApplication::processEvents();
    EXPECT_EQ(t.fills, WideLazyTree::kSequences);
    EXPECT_FALSE(BusyGuard::IsBusy());
    EXPECT_TRUE(t.AllExpanded(t.top));
    std::vector<TVirtualNode*> inTreeOrder;
    t.tree.Walk(nullptr, [&](TVirtualNode* n) { inTreeOrder.push_back(n); });
    ASSERT_EQ(int(inTreeOrder.size()), WideLazyTree::kRows);
    EXPECT_TRUE(t.Rows() == inTreeOrder) << "every node one row, in the order of the tree";
    EXPECT_GT(t.tree.largestLayout, 0);
    EXPECT_LT(t.tree.largestLayout, WideLazyTree::kRows / 2) << "no layout of the whole subtree in one piece";
    // A row near the end has its place.
    EXPECT_TRUE(t.tree.visualRect(t.tree.ViewIndexOf(t.sequences.back()->LastChild()->LastChild())).isValid());
}

// While the pieces are opened again, the scroll bars and the header are fitted to the rows once,
// after the last piece, not at each one; a row scrolled to meanwhile comes into view all the same,
// and the row current before Expand All stays current. The scroll bar afterwards reaches as far as
// after a layout of every row.
TEST(ExpandCollapse, TheRowsLaidOutInPiecesFitTheScrollBarsOnceAndAScrollMeanwhileStillReachesItsRow)
{
    WideLazyTree t;
    t.tree.SetFocusedNode(t.sequences[1]);
    TVirtualNode* scrolledTo = nullptr;
    int fitsWhileReopening = -1;
    QTimer heartbeat;
    heartbeat.setInterval(0);
    bool held = false;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        // The pieces are being opened again once every sequence is filled and the last is closed.
        if (scrolledTo || t.fills != WideLazyTree::kSequences || t.tree.IsExpanded(t.sequences.back())) return;
        if (!held) {
            // Every piece closed: a window slow to serve, so that the next piece opened lets it serve again.
            held = true;
            QThread::msleep(60);
            return;
        }
        for (auto it = t.sequences.rbegin(); it != t.sequences.rend(); ++it)
            if (t.tree.IsExpanded(*it) && it != t.sequences.rbegin()) {
                scrolledTo = (*it)->LastChild()->LastChild();
                break;
            }
        if (!scrolledTo) return;
        fitsWhileReopening = t.tree.GeometryUpdates();
        t.tree.scrollTo(t.tree.ViewIndexOf(scrolledTo));
    });
    heartbeat.start();
    const int fitsBefore = t.tree.GeometryUpdates();
    ExpandSubtreeSkippingStudies(&t.tree, t.top);
    heartbeat.stop();
    ASSERT_NE(scrolledTo, nullptr) << "the window was served while the pieces were opened again";
    EXPECT_TRUE(t.AllExpanded(t.top));
    EXPECT_EQ(t.tree.FocusedNode(), t.sequences[1]);
    EXPECT_TRUE(t.tree.viewport()->rect().intersects(t.tree.visualRect(t.tree.ViewIndexOf(scrolledTo))))
        << "the row scrolled to is out of view";
    EXPECT_LT(t.tree.GeometryUpdates() - fitsBefore, WideLazyTree::kSequences / 4)
        << "the scroll bars were fitted at each piece";
    EXPECT_GT(t.tree.GeometryUpdates(), fitsWhileReopening) << "never fitted after the last piece";
    const int reach = t.tree.verticalScrollBar()->maximum();
    t.tree.doItemsLayout();
    EXPECT_EQ(t.tree.verticalScrollBar()->maximum(), reach);
    EXPECT_GT(reach, WideLazyTree::kRows / 2);
}

// What the window serves while the rows are laid out in pieces (some sequences closed for the
// while, reopened one after the other) may close or clear the tree: the tree ends as that command
// leaves it, never with pieces still closed below nodes the Expand All opened.
TEST(ExpandCollapse, ACommandServedWhileTheRowsAreLaidOutInPiecesLeavesAConsistentTree)
{
    enum class Served { CollapseAll, CollapseOneSequence, HideOneSequence, ClearTree };
    struct Case {
        const char* name;
        Served served;
    };
    const Case cases[] = {
        {"Collapse All on the application", Served::CollapseAll},
        {"Collapse All on one sequence", Served::CollapseOneSequence},
        {"one sequence hidden (a filter or a view switch)", Served::HideOneSequence},
        {"the tree cleared (the application closed)", Served::ClearTree},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WideLazyTree t;
        TVirtualNode* last = t.sequences.back();
        TVirtualNode* collapsed = t.sequences[5]; // the sequence a served command closes or hides
        bool served = false;
        QTimer heartbeat;
        heartbeat.setInterval(0);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            // Every sequence filled (so expanded once) and the last one closed again: the pieces
            // are being reopened.
            if (served || t.fills != WideLazyTree::kSequences || t.tree.IsExpanded(last)) return;
            served = true;
            switch (c.served) {
            case Served::CollapseAll:
                FullCollapse(&t.tree, t.top);
                break;
            case Served::CollapseOneSequence:
                FullCollapse(&t.tree, collapsed);
                break;
            case Served::HideOneSequence:
                t.tree.SetIsVisible(collapsed, false);
                break;
            case Served::ClearTree:
                t.tree.Clear();
                break;
            }
        });
        heartbeat.start();
        ExpandSubtreeSkippingStudies(&t.tree, t.top);
        QCoreApplication::processEvents();
        heartbeat.stop();
        ASSERT_TRUE(served) << "the window was served while the pieces were reopened";
        EXPECT_FALSE(BusyGuard::IsBusy());
        switch (c.served) {
        case Served::CollapseAll:
            EXPECT_FALSE(t.AnyExpanded(t.top));
            EXPECT_EQ(t.Rows().size(), 1u);
            break;
        case Served::CollapseOneSequence: {
            EXPECT_FALSE(t.AnyExpanded(collapsed));
            for (TVirtualNode* s : t.sequences)
                if (s != collapsed) {
                    EXPECT_TRUE(t.AllExpanded(s));
                }
            EXPECT_EQ(int(t.Rows().size()),
                      WideLazyTree::kRows - WideLazyTree::kSections * (1 + WideLazyTree::kLeaves));
            break;
        }
        case Served::HideOneSequence: {
            for (TVirtualNode* s : t.sequences)
                if (s != collapsed) {
                    EXPECT_TRUE(t.AllExpanded(s));
                }
            EXPECT_EQ(int(t.Rows().size()),
                      WideLazyTree::kRows - 1 - WideLazyTree::kSections * (1 + WideLazyTree::kLeaves));
            break;
        }
        case Served::ClearTree:
            EXPECT_EQ(t.tree.GetFirst(), nullptr);
            EXPECT_TRUE(t.Rows().empty());
            break;
        }
    }
}

} // namespace expand_collapse_test
