// Visibility changes held in one batch reach the view when the batch closes: the rows the view
// shows afterwards are those whose nodes are visible, whatever happened to the nodes meanwhile, and
// a row hidden and shown again keeps its place but not what was expanded in it.

#include "trees/VirtualTree.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace visibilitybatchtest {

// Three top nodes of four children each, every node with one grandchild; all expanded.
struct Fixture {
    TVirtualStringTree tree;
    std::vector<TVirtualNode*> tops;

    Fixture()
    {
        for (int t = 0; t < 3; ++t) {
            TVirtualNode* top = tree.AddChild(nullptr);
            tops.push_back(top);
            for (int c = 0; c < 4; ++c) tree.AddChild(tree.AddChild(top));
        }
        tree.resize(300, 600);
        tree.show();
        tree.expandAll();
    }
    TVirtualNode* child(int t, int c) const { return tops[std::size_t(t)]->Children[std::size_t(c)].get(); }
    // The rows under a top node as the view shows them.
    int shownChildren(int t) { return tree.model()->rowCount(tree.ViewIndexOf(tops[std::size_t(t)])); }
};

TEST(VisibilityBatch, RowsReachTheViewOnceWhenTheBatchCloses)
{
    Fixture f;
    QSignalSpy ranges(f.tree.Model(), &QAbstractItemModel::dataChanged);
    {
        TVisibilityBatch batch(&f.tree);
        f.tree.SetIsVisible(f.child(0, 1), false);
        f.tree.SetIsVisible(f.child(0, 3), false);
        f.tree.SetIsVisible(f.child(2, 0), false);
        EXPECT_EQ(ranges.count(), 0);
        EXPECT_EQ(f.shownChildren(0), 4) << "the view saw a row go before the batch closed";
    }
    EXPECT_EQ(ranges.count(), 2) << "one range per parent";
    EXPECT_EQ(f.shownChildren(0), 2);
    EXPECT_EQ(f.shownChildren(1), 4);
    EXPECT_EQ(f.shownChildren(2), 3);
}

TEST(VisibilityBatch, ARowHiddenAndShownAgainStaysButForgetsItsExpansion)
{
    Fixture f;
    QSignalSpy removed(f.tree.Proxy(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy collapsed(&f.tree, &TVirtualStringTree::nodeCollapsed);
    {
        TVisibilityBatch batch(&f.tree);
        f.tree.SetIsVisible(f.tops[1], false);
        f.tree.SetIsVisible(f.tops[1], true);
    }
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(collapsed.count(), 0);
    EXPECT_TRUE(f.tree.ViewIndexOf(f.tops[1]).isValid());
    EXPECT_FALSE(f.tree.IsExpanded(f.tops[1]));
    EXPECT_FALSE(f.tree.IsExpanded(f.child(1, 2))) << "a node below the row kept its expansion";
    EXPECT_TRUE(f.tree.IsExpanded(f.tops[0]));
    EXPECT_TRUE(f.tree.IsExpanded(f.child(0, 2)));
}

TEST(VisibilityBatch, NodesDeletedInTheBatchLeaveTheOthersRight)
{
    Fixture f;
    {
        TVisibilityBatch batch(&f.tree);
        f.tree.SetIsVisible(f.child(0, 0), false);
        f.tree.SetIsVisible(f.child(1, 1), false);
        f.tree.DeleteNode(f.child(0, 0));
        f.tree.DeleteChildren(f.tops[2]);
    }
    EXPECT_EQ(f.shownChildren(0), 3);
    EXPECT_EQ(f.shownChildren(1), 3);
    EXPECT_EQ(f.shownChildren(2), 0);
    EXPECT_FALSE(f.tree.ViewIndexOf(f.child(1, 1)).isValid());
}

} // namespace visibilitybatchtest
