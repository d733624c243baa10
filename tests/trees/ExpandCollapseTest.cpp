// Expand All and Collapse All over a tree whose nodes fill on their first expansion (the
// placeholder is deleted and the real children come): everything below is reached, study
// composites are left closed where asked, and a tree that loses the walk's node stops the walk.

#include "foundation/EventPump.h"
#include "trees/ExpandCollapse.h"
#include "trees/VirtualTree.h"

#include <QCoreApplication>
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

} // namespace expand_collapse_test
