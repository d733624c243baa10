#include "trees/ExpandCollapse.h"

#include "foundation/EventPump.h"
#include "trees/VirtualTree.h"

#include <QPointer>

#include <deque>
#include <vector>

namespace {

// The view's own way to put the laying out of rows off until the event loop runs again: expanding
// or collapsing many nodes meanwhile costs one layout instead of one per node.
struct LayoutDeferral : QTreeView {
    using QAbstractItemView::scheduleDelayedItemsLayout;
};

void deferLayout(TVirtualStringTree* tree) { (tree->*(&LayoutDeferral::scheduleDelayedItemsLayout))(); }

bool isAtOrBelow(const TVirtualNode* node, const TVirtualNode* top)
{
    for (const TVirtualNode* n = node; n; n = n->Parent)
        if (n == top) return true;
    return false;
}

// One Expand All or Collapse All over the nodes `pending` holds: the rows are laid out once (and,
// unless the tree's painting is held back, again whenever the window is let repaint) and the
// window is served on the way. A node the tree deletes meanwhile (a placeholder a lazy fill
// replaces, a subtree a close takes) leaves `pending`; the walk stops when its top node goes.
class BulkWalk {
public:
    template <class Pending>
    BulkWalk(TVirtualStringTree* tree, TVirtualNode* top, Pending& pending)
        : m_tree(tree), m_busy(QStringLiteral("expand"))
    {
        // With the painting held back, the rows are laid out once, after the walk.
        if (tree->IsUpdating()) {
            tree->HoldLayout();
            m_held = tree;
        }
        m_watch = QObject::connect(tree->Model(), &TVirtualTreeModel::nodesAboutToBeDeleted,
                                   [this, top, &pending](TVirtualNode* deleted) {
                                       if (isAtOrBelow(top, deleted)) m_aborted = true;
                                       std::erase_if(pending, [&](TVirtualNode* n) { return isAtOrBelow(n, deleted); });
                                   });
    }
    ~BulkWalk()
    {
        QObject::disconnect(m_watch);
        if (m_held) m_held->ReleaseLayout();
    }
    BulkWalk(const BulkWalk&) = delete;
    BulkWalk& operator=(const BulkWalk&) = delete;

    // Sets the node's state with the layout put off; false once the walk must stop.
    bool Set(TVirtualNode* node, bool expanded)
    {
        if (m_aborted) return false;
        deferLayout(m_tree);
        m_tree->SetExpanded(node, expanded);
        if (++m_sincePump >= 64) {
            m_sincePump = 0;
            PumpEvents();
        }
        return !m_aborted;
    }
    bool Aborted() const { return m_aborted; }

private:
    TVirtualStringTree* m_tree;
    BusyGuard m_busy;
    QMetaObject::Connection m_watch;
    bool m_aborted = false;
    QPointer<TVirtualStringTree> m_held; // the tree whose layout the walk holds
    int m_sincePump = 0;
};

// Expands `top` and its subtree, parents before children, one level after the other. A lazily
// filled node fills when it expands (its handler may replace the placeholder), so children are
// read after the expansion. Level by level, the nodes that fill (sequences, current views) are
// filled before the rows below any of them are expanded: each fill's row changes then cost the
// view work over the few rows expanded so far, not over every row an earlier fill expanded.
void Expand(TVirtualStringTree* tree, TVirtualNode* top, bool skipStudies)
{
    std::deque<TVirtualNode*> pending{top};
    BulkWalk walk(tree, top, pending);
    while (!pending.empty() && !walk.Aborted()) {
        TVirtualNode* node = pending.front();
        pending.pop_front();
        if (!node || node->Data.NodeType == ntTempLoading) continue;
        if (skipStudies && node->Data.NodeType == ntSTFCompositeSection) continue;
        if (node->ChildCount() > 0 && !tree->IsExpanded(node) && !walk.Set(node, true)) return;
        for (auto& c : node->Children) pending.push_back(c.get());
    }
}

} // namespace

void FullExpand(TVirtualStringTree* Tree, TVirtualNode* Node)
{
    if (Tree && Node) Expand(Tree, Node, false);
}

void ExpandSubtreeSkippingStudies(TVirtualStringTree* Tree, TVirtualNode* Node)
{
    if (!Tree || !Node) return;
    TTreeUpdateScope update(Tree);
    Expand(Tree, Node, true);
}

void FullCollapse(TVirtualStringTree* Tree, TVirtualNode* Node)
{
    if (!Tree || !Node) return;
    // Children before their parents, as before: the expanded nodes below, then the node.
    std::vector<TVirtualNode*> order;
    for (std::vector<TVirtualNode*> stack{Node}; !stack.empty();) {
        TVirtualNode* n = stack.back();
        stack.pop_back();
        order.push_back(n);
        for (auto& c : n->Children) stack.push_back(c.get());
    }
    BulkWalk walk(Tree, Node, order);
    while (!order.empty() && !walk.Aborted()) {
        TVirtualNode* n = order.back();
        order.pop_back();
        if (Tree->IsExpanded(n) && !walk.Set(n, false)) return;
    }
}

void ExpandAllTocNode(TVirtualStringTree* Tree, TVirtualNode* Node)
{
    if (!Node) return;
    switch (Node->Data.NodeType) {
    case ntSTFCompositeSection:
    case ntSTFSection:
        FullExpand(Tree, Node);
        break;
    case ntSTFLeaf:
        break;
    default:
        ExpandSubtreeSkippingStudies(Tree, Node);
    }
}
