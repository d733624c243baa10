// The rows the tree view shows are the visible nodes below visible nodes, whatever was done to the
// nodes on the way: nodes added, deleted, hidden and shown (alone or in batches, with nodes deleted
// inside a batch), moved within the tree or out of it and back, placeholders replaced in place,
// sorted, expanded and collapsed. Each table row numbers one long random run over a small tree;
// after every step the proxy's rows are compared with the nodes' flags, the view's own rows (as it
// lays them out) with the visible nodes below its expanded rows, and Qt's model checker watches
// every signal the proxy sends.

#include "trees/VirtualTree.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QStringList>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace visiblenodesproxytest {

QStringList* s_checkerWarnings = nullptr;

void keepCheckerWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (s_checkerWarnings && type != QtDebugMsg && context.category
        && QByteArray(context.category).startsWith("qt.modeltest"))
        s_checkerWarnings->append(message);
}

// What Qt's model checker reports while this lives.
struct CheckerWarnings {
    QStringList list;
    QtMessageHandler previous;
    CheckerWarnings() : previous(qInstallMessageHandler(keepCheckerWarnings)) { s_checkerWarnings = &list; }
    ~CheckerWarnings()
    {
        qInstallMessageHandler(previous);
        s_checkerWarnings = nullptr;
    }
    CheckerWarnings(const CheckerWarnings&) = delete;
    CheckerWarnings& operator=(const CheckerWarnings&) = delete;
};

// A tree and the random choices of a run over it.
struct RandomTree {
    TVirtualStringTree tree;
    std::mt19937 random;
    int hiddenPercent; // of the nodes added

    RandomTree(unsigned run, int hidden) : random(run), hiddenPercent(hidden) { }

    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }
    bool chance(int percent) { return pick(100) < percent; }

    std::vector<TVirtualNode*> nodes() const
    {
        std::vector<TVirtualNode*> all;
        tree.Walk(nullptr, [&](TVirtualNode* n) { all.push_back(n); });
        return all;
    }
    TVirtualNode* anyNode()
    {
        const std::vector<TVirtualNode*> all = nodes();
        return all.empty() ? nullptr : all[std::size_t(pick(int(all.size())))];
    }
    // A node or the root, as a parent.
    TVirtualNode* anyParent()
    {
        TVirtualNode* n = chance(20) ? nullptr : anyNode();
        return n ? n : tree.RootNode();
    }
    void addBelow(TVirtualNode* parent, int count)
    {
        for (int k = 0; k < count; ++k) {
            TVirtualNode* n = tree.Model()->InsertChild(parent, pick(parent->ChildCount() + 1));
            if (chance(hiddenPercent)) tree.SetIsVisible(n, false);
        }
    }
    void toggle(TVirtualNode* n)
    {
        if (n) tree.SetIsVisible(n, !n->Visible);
    }

    // Steps both runs take, each returning its name for the trace ("nothing" when it did nothing).
    std::string addSome(std::size_t most)
    {
        if (nodes().size() > most) return "nothing";
        addBelow(anyParent(), 1 + pick(3));
        return "add";
    }
    std::string deleteOne()
    {
        if (nodes().size() < 10) return "nothing";
        tree.DeleteNode(anyNode());
        return "delete";
    }
    std::string toggleOne()
    {
        toggle(anyNode());
        return "toggle";
    }
    std::string moveOne()
    {
        TVirtualNode* n = anyNode();
        if (!n) return "nothing";
        tree.Model()->MoveNode(n, anyParent(), pick(4) - 1);
        return "move";
    }
};

struct RandomRun : RandomTree {
    CheckerWarnings warnings;

    explicit RandomRun(unsigned run) : RandomTree(run, 25)
    {
        tree.resize(300, 400);
        tree.show();
    }

    // One random step; its name for the trace.
    std::string step()
    {
        const std::size_t size = nodes().size();
        switch (pick(12)) {
        case 0:
        case 1:
            return addSome(80);
        case 2:
            return deleteOne();
        case 3:
            return toggleOne();
        case 4: {
            TVisibilityBatch batch(&tree);
            const int changes = 1 + pick(6);
            for (int k = 0; k < changes; ++k) toggle(anyNode());
            if (chance(25) && size > 10) tree.DeleteNode(anyNode());
            if (chance(25)) addBelow(anyParent(), 1);
            for (int k = 0; k < changes; ++k) toggle(anyNode());
            return "batch";
        }
        case 5:
            return moveOne();
        case 6: {
            // Out of the tree to a staging node, changed there unseen, and back somewhere.
            TVirtualNode* n = anyNode();
            if (!n) break;
            TVirtualNode staging;
            staging.Staging = true;
            tree.Model()->MoveNode(n, &staging, 0);
            addBelow(n, pick(3));
            if (n->ChildCount() > 0 && chance(50)) tree.DeleteNode(n->Children.front().get());
            if (chance(50)) toggle(n);
            for (auto& c : n->Children)
                if (chance(30)) toggle(c.get());
            tree.Model()->AdoptChildren(anyParent(), &staging);
            return "out and back";
        }
        case 7: {
            // A childless node replaced by rows built apart (a lazy node's placeholder).
            std::vector<TVirtualNode*> leaves;
            for (TVirtualNode* n : nodes())
                if (n->Children.empty()) leaves.push_back(n);
            if (leaves.empty()) break;
            TVirtualNode* placeholder = leaves[std::size_t(pick(int(leaves.size())))];
            TVirtualNode staging;
            staging.Staging = true;
            staging.Parent = placeholder->Parent;
            addBelow(&staging, 1 + pick(3));
            for (auto& c : staging.Children) addBelow(c.get(), pick(3));
            tree.Model()->ReplaceWithChildren(placeholder, &staging);
            return "replace";
        }
        case 8:
            if (TVirtualNode* n = anyNode()) tree.SetExpanded(n, chance(70));
            return "expand";
        case 9:
            tree.Sort(anyParent(), chance(50));
            return "sort";
        case 10:
            if (size < 20) break;
            tree.DeleteChildren(anyNode());
            return "delete children";
        case 11:
            if (TVirtualNode* n = anyNode(); n && n->Visible) tree.SetFocusedNode(n);
            QApplication::processEvents();
            return "focus";
        }
        return "nothing";
    }

    // Every node has a row exactly when it and every node above it are visible, among its
    // visible siblings in order; the rows lead back to their nodes.
    void checkMapping(TVirtualNode* parent, bool shown)
    {
        const QAbstractItemModel* model = tree.model();
        const QModelIndex parentRow = parent == tree.RootNode() ? QModelIndex() : tree.ViewIndexOf(parent);
        int row = 0;
        for (const auto& child : parent->Children) {
            TVirtualNode* c = child.get();
            const bool childShown = shown && c->Visible;
            const QModelIndex i = tree.ViewIndexOf(c);
            ASSERT_EQ(i.isValid(), childShown);
            if (childShown) {
                ASSERT_EQ(i.row(), row);
                ASSERT_EQ(i.parent(), parentRow);
                ASSERT_EQ(model->index(row, 0, parentRow), i);
                ASSERT_EQ(tree.NodeOfViewIndex(i), c);
                ++row;
            }
            checkMapping(c, childShown);
        }
        if (shown) {
            ASSERT_EQ(model->rowCount(parentRow), row);
        }
    }

    // The rows the view lays out, top to bottom: the visible nodes below its expanded rows.
    void checkRows()
    {
        std::vector<TVirtualNode*> expected;
        std::vector<TVirtualNode*> stack;
        auto pushVisibleChildren = [&](TVirtualNode* parent) {
            for (auto it = parent->Children.rbegin(); it != parent->Children.rend(); ++it)
                if ((*it)->Visible) stack.push_back(it->get());
        };
        pushVisibleChildren(tree.RootNode());
        while (!stack.empty()) {
            TVirtualNode* n = stack.back();
            stack.pop_back();
            expected.push_back(n);
            if (tree.IsExpanded(n)) pushVisibleChildren(n);
        }
        std::vector<TVirtualNode*> laidOut;
        for (QModelIndex i = tree.model()->index(0, 0); i.isValid(); i = tree.indexBelow(i))
            laidOut.push_back(tree.NodeOfViewIndex(i));
        ASSERT_EQ(laidOut, expected);
    }
};

class VisibleNodesProxy : public ::testing::TestWithParam<unsigned> { };

TEST_P(VisibleNodesProxy, TheViewShowsTheVisibleNodesAfterEveryStep)
{
    RandomRun run(GetParam());
    QAbstractItemModelTester checker(run.tree.model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    run.addBelow(run.tree.RootNode(), 6);
    for (TVirtualNode* top : run.nodes()) run.addBelow(top, 3);
    run.tree.expandAll();
    for (int k = 0; k < 2000; ++k) {
        const std::string what = run.step();
        SCOPED_TRACE("step " + std::to_string(k) + ": " + what);
        run.checkMapping(run.tree.RootNode(), true);
        if (HasFatalFailure()) return;
        run.checkRows();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(run.warnings.list.isEmpty()) << run.warnings.list.join('\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, VisibleNodesProxy, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

// ---- Read top-down, as the view reads the rows ----------------------------------------------
// The run above asks for the row of every node (hidden ones too) after every step, which judges
// every parent with children: a parent is never judged for the first time inside a visibility
// batch. Here the rows are read top-down through the proxy's own rows only, and questions about
// single rows (what IsExpanded, KeepsRow and the delegate ask) are steps of their own, also inside
// batches, which also change the same nodes twice.

// The visible nodes below visible nodes, as (depth, node) in pre-order.
std::vector<std::pair<int, TVirtualNode*>> expectedRows(TVirtualNode* root)
{
    std::vector<std::pair<int, TVirtualNode*>> out;
    std::vector<std::pair<int, TVirtualNode*>> stack;
    for (auto it = root->Children.rbegin(); it != root->Children.rend(); ++it)
        if ((*it)->Visible) stack.emplace_back(0, it->get());
    while (!stack.empty()) {
        auto [d, n] = stack.back();
        stack.pop_back();
        out.emplace_back(d, n);
        for (auto it = n->Children.rbegin(); it != n->Children.rend(); ++it)
            if ((*it)->Visible) stack.emplace_back(d + 1, it->get());
    }
    return out;
}

// The proxy's rows, read top-down through rowCount and index only.
std::vector<std::pair<int, TVirtualNode*>> proxyRows(TVirtualStringTree& tree)
{
    const QAbstractItemModel* m = tree.model();
    std::vector<std::pair<int, TVirtualNode*>> out;
    std::vector<std::pair<int, QModelIndex>> stack;
    for (int r = m->rowCount() - 1; r >= 0; --r) stack.emplace_back(0, m->index(r, 0));
    while (!stack.empty()) {
        auto [d, i] = stack.back();
        stack.pop_back();
        out.emplace_back(d, tree.NodeOfViewIndex(i));
        for (int r = m->rowCount(i) - 1; r >= 0; --r) stack.emplace_back(d + 1, m->index(r, 0, i));
    }
    return out;
}

TEST(VisibleNodesProxyBatches, ARowHiddenAndShownAgainInABatchKeepsItsRowWhenItsParentWasFirstAskedForMidBatch)
{
    TVirtualStringTree tree; // `top` collapsed: nothing has asked for the rows below `mid`
    TVirtualNode* top = tree.AddChild(nullptr);
    top = tree.AddChild(top); // mid
    TVirtualNode* x = tree.AddChild(top);
    ASSERT_FALSE(top->ChildrenJudged) << "scenario: the view has not asked for top's rows yet";
    {
        TVisibilityBatch batch(&tree);
        tree.SetIsVisible(x, false);
        (void)tree.IsExpanded(x); // a question about a row inside the batch (a pass, a served event)
        tree.SetIsVisible(x, true);
    }
    EXPECT_TRUE(tree.ViewIndexOf(x).isValid());
    EXPECT_EQ(tree.model()->rowCount(tree.ViewIndexOf(top)), 1);
}

TEST(VisibleNodesProxyBatches, ARowShownAndHiddenAgainInABatchHasNoRowWhenItsParentWasFirstAskedForMidBatch)
{
    TVirtualStringTree tree;
    TVirtualNode* top = tree.AddChild(nullptr);
    top = tree.AddChild(top); // mid, below a collapsed row
    TVirtualNode* x = tree.AddChild(top);
    tree.SetIsVisible(x, false);
    ASSERT_FALSE(top->ChildrenJudged) << "scenario: the view has not asked for top's rows yet";
    {
        TVisibilityBatch batch(&tree);
        tree.SetIsVisible(x, true);
        (void)tree.IsExpanded(x);
        tree.SetIsVisible(x, false);
    }
    EXPECT_FALSE(tree.ViewIndexOf(x).isValid());
    EXPECT_EQ(tree.model()->rowCount(tree.ViewIndexOf(top)), 0);
}

TEST(VisibleNodesProxyBatches, ARepaintInsideABatchDoesNotLoseARowHiddenAndShownAgain)
{
    TVirtualStringTree tree;
    TVirtualNode* top = tree.AddChild(nullptr);
    TVirtualNode* x = tree.AddChild(top);
    ASSERT_TRUE(tree.ViewIndexOf(x).isValid());
    {
        TVisibilityBatch batch(&tree);
        tree.SetIsVisible(x, false);
        tree.RepaintNode(x); // its text changed meanwhile (a served event)
        tree.SetIsVisible(x, true);
    }
    EXPECT_TRUE(tree.ViewIndexOf(x).isValid());
    EXPECT_EQ(tree.model()->rowCount(tree.ViewIndexOf(top)), 1);
}

TEST(VisibleNodesProxyBatches, ARowMovedInABatchFromAParentNeverAskedForKeepsTheVisibilityTheViewWasToldOf)
{
    TVirtualStringTree tree;
    // Below a collapsed row: nothing has asked for the rows of `from`.
    TVirtualNode* from = tree.AddChild(tree.AddChild(nullptr));
    TVirtualNode* x = tree.AddChild(from);
    TVirtualNode* to = tree.AddChild(nullptr);
    TVirtualNode* kept = tree.AddChild(to);
    ASSERT_TRUE(tree.ViewIndexOf(kept).isValid());
    {
        TVisibilityBatch batch(&tree);
        tree.SetIsVisible(x, false);
        tree.Model()->MoveNode(x, to, 0);
        tree.SetIsVisible(x, true); // hidden and shown again: the batch's end tells nothing of it
    }
    EXPECT_TRUE(tree.ViewIndexOf(x).isValid());
    EXPECT_EQ(tree.model()->rowCount(tree.ViewIndexOf(to)), 2);
}

TEST(VisibleNodesProxyBatches, AFullRefreshJudgesAgainTheNodesBelowAParentNeverAskedFor)
{
    TVirtualStringTree tree;
    // A hidden subtree built apart joins the tree: nothing below `a` has been asked for.
    TVirtualNode staging;
    staging.Staging = true;
    TVirtualNode* a = tree.AddChild(&staging);
    a->Visible = false;
    TVirtualNode* y = tree.AddChild(a);
    TVirtualNode* x = tree.AddChild(y);
    x->Visible = false;
    TVirtualNode* d = tree.AddChild(x);
    tree.Model()->AdoptChildren(nullptr, &staging);
    TVirtualNode* other = tree.AddChild(nullptr);
    ASSERT_FALSE(a->ChildrenJudged) << "scenario: nothing asked for a's rows";
    (void)tree.IsExpanded(d); // a question about a row below hidden rows
    {
        TVisibilityBatch batch(&tree);
        tree.SetIsVisible(x, true);
        tree.DeleteNode(other); // a node deleted inside the batch: every row is judged again
    }
    tree.SetIsVisible(a, true);
    EXPECT_TRUE(tree.ViewIndexOf(x).isValid());
    EXPECT_EQ(tree.model()->rowCount(tree.ViewIndexOf(y)), 1);
    EXPECT_TRUE(tree.ViewIndexOf(d).isValid());
}

// A random run like VisibleNodesProxyTest's, checked top-down only, with single-row questions
// as steps and inside batches, and batches that change the same nodes twice.
struct QuietRun : RandomTree {
    explicit QuietRun(unsigned run) : RandomTree(run, 30) { }
    void ask()
    {
        if (TVirtualNode* n = anyNode()) (void)tree.IsExpanded(n);
    }
    std::string step()
    {
        const std::size_t size = nodes().size();
        switch (pick(8)) {
        case 0:
        case 1:
            return addSome(60);
        case 2:
            return deleteOne();
        case 3:
            return toggleOne();
        case 4: {
            std::vector<TVirtualNode*> changed;
            TVisibilityBatch batch(&tree);
            for (int k = 0, n = 1 + pick(6); k < n; ++k)
                if (TVirtualNode* c = anyNode()) {
                    tree.SetIsVisible(c, !c->Visible);
                    changed.push_back(c);
                }
            for (int k = 0, n = pick(4); k < n; ++k) ask();
            if (chance(25) && size > 10) {
                TVirtualNode* gone = anyNode();
                std::erase_if(changed, [&](TVirtualNode* c) {
                    for (TVirtualNode* p = c; p; p = p->Parent)
                        if (p == gone) return true;
                    return false;
                });
                tree.DeleteNode(gone);
            }
            for (TVirtualNode* c : changed)
                if (chance(60)) tree.SetIsVisible(c, !c->Visible);
            return "batch";
        }
        case 5:
            ask();
            return "ask";
        case 6:
            tree.Sort(anyParent(), chance(50));
            return "sort";
        case 7:
            return moveOne();
        }
        return "nothing";
    }
};

class VisibleNodesProxyQuiet : public ::testing::TestWithParam<unsigned> { };

TEST_P(VisibleNodesProxyQuiet, TheProxysRowsAreTheVisibleNodesReadTopDown)
{
    QuietRun run(GetParam());
    CheckerWarnings warnings;
    QAbstractItemModelTester checker(run.tree.model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    run.addBelow(run.tree.RootNode(), 5);
    for (int k = 0; k < 1500; ++k) {
        const std::string what = run.step();
        SCOPED_TRACE("step " + std::to_string(k) + ": " + what);
        ASSERT_EQ(proxyRows(run.tree), expectedRows(run.tree.RootNode()));
        ASSERT_TRUE(warnings.list.isEmpty()) << warnings.list.join('\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, VisibleNodesProxyQuiet, ::testing::Range(1u, 21u));

} // namespace visiblenodesproxytest
