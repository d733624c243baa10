// The rows the tree view shows are the visible nodes below visible nodes, whatever was done to the
// nodes on the way: nodes added, deleted, hidden and shown (alone or in batches, with nodes deleted
// inside a batch), moved within the tree or out of it and back, placeholders replaced in place,
// sorted, expanded and collapsed. Each table row is a seed for a long random run over a small tree;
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

struct RandomRun {
    TVirtualStringTree tree;
    std::mt19937 random;
    QStringList warnings;
    QtMessageHandler previous = nullptr;

    explicit RandomRun(unsigned seed) : random(seed)
    {
        tree.resize(300, 400);
        tree.show();
        s_checkerWarnings = &warnings;
        previous = qInstallMessageHandler(keepCheckerWarnings);
    }
    ~RandomRun()
    {
        qInstallMessageHandler(previous);
        s_checkerWarnings = nullptr;
    }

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
            if (chance(25)) tree.SetIsVisible(n, false);
        }
    }
    void toggle(TVirtualNode* n)
    {
        if (n) tree.SetIsVisible(n, !n->Visible);
    }

    // One random step; its name for the trace.
    std::string step()
    {
        const std::size_t size = nodes().size();
        switch (pick(12)) {
        case 0:
        case 1:
            if (size > 80) break;
            addBelow(anyParent(), 1 + pick(3));
            return "add";
        case 2:
            if (size < 10) break;
            tree.DeleteNode(anyNode());
            return "delete";
        case 3:
            toggle(anyNode());
            return "toggle";
        case 4: {
            TVisibilityBatch batch(&tree);
            const int changes = 1 + pick(6);
            for (int k = 0; k < changes; ++k) toggle(anyNode());
            if (chance(25) && size > 10) tree.DeleteNode(anyNode());
            if (chance(25)) addBelow(anyParent(), 1);
            for (int k = 0; k < changes; ++k) toggle(anyNode());
            return "batch";
        }
        case 5: {
            TVirtualNode* n = anyNode();
            if (!n) break;
            tree.Model()->MoveNode(n, anyParent(), pick(4) - 1);
            return "move";
        }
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
        if (shown) ASSERT_EQ(model->rowCount(parentRow), row);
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
        ASSERT_TRUE(run.warnings.isEmpty()) << run.warnings.join('\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, VisibleNodesProxy, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

} // namespace visiblenodesproxytest
