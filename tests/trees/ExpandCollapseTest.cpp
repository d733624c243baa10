// Expand All and Collapse All over a tree whose nodes fill on their first expansion (the
// placeholder is deleted and the real children come): everything below is reached, study
// composites are left closed where asked, and a tree that loses the walk's node stops the walk.

#include "foundation/EventPump.h"
#include "trees/ExpandCollapse.h"
#include "trees/VirtualTree.h"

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

} // namespace expand_collapse_test
