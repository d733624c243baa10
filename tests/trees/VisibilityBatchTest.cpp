// Visibility changes held in one batch reach the view when the batch closes: the rows the view
// shows afterwards are those whose nodes are visible, whatever happened to the nodes meanwhile, and
// a row hidden and shown again keeps its place but not what was expanded in it.

#include "trees/VirtualTree.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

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

// Rows first..last below top node `top`, as one change told to the view.
struct TopRange {
    int top, first, last;
    bool operator==(const TopRange&) const = default;
};
void PrintTo(const TopRange& r, std::ostream* os) { *os << "top " << r.top << " rows " << r.first << ".." << r.last; }

// The rows of a batch reach the view when it closes, each changed row once, per parent in as few
// ranges as leave out the rows shown before and after (the proxy would pass those on to the view,
// which looks each up among every row it lays out); a range goes on over rows hidden throughout.
TEST(VisibilityBatch, RowsReachTheViewOnceWhenTheBatchCloses)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> hiddenBefore; // (top, child) hidden before the batch
        std::vector<std::pair<int, int>> hide; // hidden in the batch
        std::vector<std::pair<int, int>> show; // shown in the batch
        std::vector<TopRange> told;
        int shown[3]; // children each top shows afterwards
    };
    const Case cases[] = {
        {"a shown row between two hidden ones",
         {},
         {{0, 1}, {0, 3}, {2, 0}},
         {},
         {{0, 1, 1}, {0, 3, 3}, {2, 0, 0}},
         {2, 4, 3}},
        {"a row hidden throughout between two hidden ones", {{1, 1}}, {{1, 0}, {1, 2}}, {}, {{1, 0, 2}}, {4, 1, 4}},
        {"rows shown and hidden in one parent, a shown row apart",
         {{0, 0}, {0, 2}},
         {{0, 3}},
         {{0, 0}, {0, 2}},
         {{0, 0, 0}, {0, 2, 3}},
         {3, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        for (auto [t, ch] : c.hiddenBefore) f.tree.SetIsVisible(f.child(t, ch), false);
        std::vector<TopRange> told;
        QObject::connect(f.tree.Model(), &QAbstractItemModel::dataChanged,
                         [&](const QModelIndex& first, const QModelIndex& last) {
                             const TVirtualNode* parent = f.tree.Model()->NodeOf(first)->Parent;
                             const int top = int(std::find(f.tops.begin(), f.tops.end(), parent) - f.tops.begin());
                             told.push_back({top, first.row(), last.row()});
                         });
        QSignalSpy passedOn(f.tree.Proxy(), &QAbstractItemModel::dataChanged);
        int shownBefore[3];
        for (int t = 0; t < 3; ++t) shownBefore[t] = f.shownChildren(t);
        {
            TVisibilityBatch batch(&f.tree);
            for (auto [t, ch] : c.hide) f.tree.SetIsVisible(f.child(t, ch), false);
            for (auto [t, ch] : c.show) f.tree.SetIsVisible(f.child(t, ch), true);
            EXPECT_TRUE(told.empty());
            for (int t = 0; t < 3; ++t)
                EXPECT_EQ(f.shownChildren(t), shownBefore[t]) << "the view saw a row change before the batch closed";
        }
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(passedOn.count(), 0) << "a row shown before and after reached the view";
        for (int t = 0; t < 3; ++t) EXPECT_EQ(f.shownChildren(t), c.shown[t]) << "top " << t;
    }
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
