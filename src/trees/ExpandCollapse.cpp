#include "trees/ExpandCollapse.h"

#include "foundation/EventPump.h"
#include "trees/SequenceFilesAhead.h"
#include "trees/VirtualTree.h"

#include <QPointer>
#include <QSignalBlocker>

#include <deque>
#include <unordered_map>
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
        : m_tree(tree), m_alive(tree), m_top(top), m_busy(QStringLiteral("expand"))
    {
        // With the painting held back, the rows are laid out after the walk (see LayOutInPieces).
        if (tree->IsUpdating()) {
            tree->HoldLayout();
            m_held = tree;
        }
        m_watch = QObject::connect(
            tree->Model(), &TVirtualTreeModel::nodesAboutToBeDeleted, [this, top, &pending](TVirtualNode* deleted) {
                if (isAtOrBelow(top, deleted)) m_aborted = true;
                // A node without children (the placeholder each lazy fill replaces) is only
                // itself: no walk up from every node still to do.
                if (deleted->Children.empty()) {
                    std::erase(pending, deleted);
                    std::erase(m_pieces, deleted);
                    return;
                }
                std::erase_if(pending, [&](TVirtualNode* n) { return isAtOrBelow(n, deleted); });
                std::erase_if(m_pieces, [&](TVirtualNode* n) { return isAtOrBelow(n, deleted); });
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
    bool Set(TVirtualNode* node, bool expanded) { return SetShown(m_tree->ViewIndexOf(node), expanded); }
    // The same for a row of the view (the node's row, invalid when the node is hidden).
    bool SetShown(const QModelIndex& row, bool expanded)
    {
        if (m_aborted) return false;
        deferLayout(m_tree);
        if (row.isValid()) m_tree->setExpanded(row, expanded);
        if (++m_sincePump >= 64) {
            m_sincePump = 0;
            PumpEvents();
        }
        return !m_aborted;
    }
    bool Aborted() const { return m_aborted; }

    // With the layout held, the rows of the walk would be laid out in one piece after it: over a
    // large subtree, longer than the window may wait. Instead the subtree is cut into pieces of
    // at most kPieceRows rows (the highest expanded nodes with no more visible nodes below), the
    // pieces are closed, the rest is laid out, and the pieces are opened again one after the other, top
    // to bottom, the window served in between: each opening lays out only the piece's rows. A
    // piece below a node that something served meanwhile closed stays closed, as a Collapse All
    // leaves it; a piece the tree deletes is dropped.
    void LayOutInPieces()
    {
        if (!m_held || m_aborted || !m_alive || !m_tree->isVisible()) return;
        // The rows below each node are counted as if every node below the top were expanded, as
        // the walk left them (a node it skipped only makes a piece look larger than it is).
        const std::unordered_map<const TVirtualNode*, std::size_t> large = LargeSubtrees();
        const auto top = large.find(m_top);
        if (top == large.end() || top->second <= kOnePieceRows) return;
        const std::size_t rows = top->second;
        // Top to bottom: the rows after each piece opened are the few rows of the pieces still
        // closed, which the view moves as it inserts the piece's rows.
        std::vector<TVirtualNode*> stack{m_top};
        while (!stack.empty()) {
            TVirtualNode* n = stack.back();
            stack.pop_back();
            if (n != m_top && !large.contains(n)) {
                m_pieces.push_back(n);
                continue;
            }
            for (auto it = n->Children.rbegin(); it != n->Children.rend(); ++it)
                if ((*it)->Visible && !(*it)->Children.empty()) stack.push_back(it->get());
        }
        std::erase_if(m_pieces, [this](TVirtualNode* piece) { return !m_tree->IsExpanded(piece); });
        // Each opening costs the view work of its own besides the piece's rows: over many small
        // pieces (a wide subtree of short sections) that is more than one layout of all the rows.
        if (m_pieces.empty() || rows / m_pieces.size() < kSmallestMeanPiece) {
            m_pieces.clear();
            return;
        }
        deferLayout(m_tree);
        {
            const QSignalBlocker quiet(m_tree);
            for (TVirtualNode* piece : m_pieces) m_tree->SetExpanded(piece, false);
        }
        // A node closed by what the window serves (a Collapse All) keeps the pieces on its path
        // closed: nothing above or below it is opened again.
        const QMetaObject::Connection closedMeanwhile =
            QObject::connect(m_tree, &QTreeView::collapsed, [this](const QModelIndex& index) {
                const TVirtualNode* closed = m_tree->NodeOfViewIndex(index);
                std::erase_if(m_pieces, [closed](const TVirtualNode* piece) {
                    return isAtOrBelow(piece, closed) || isAtOrBelow(closed, piece);
                });
            });
        m_tree->doItemsLayout();
        // Served at once: the rows' count and the layout of the rest took their time.
        PumpEventsNow();
        // The scroll bars and the header fit the rows once, after the last piece (the painting is
        // held back meanwhile: nobody sees them).
        struct GeometriesHeld {
            QPointer<TVirtualStringTree> tree;
            explicit GeometriesHeld(TVirtualStringTree* t) : tree(t) { t->HoldGeometries(); }
            ~GeometriesHeld()
            {
                if (tree) tree->ReleaseGeometries();
            }
        } geometriesHeld(m_tree);
        while (!m_pieces.empty() && !m_aborted && m_alive) {
            TVirtualNode* piece = m_pieces.front();
            m_pieces.pop_front();
            if (!OpenAbove(piece)) continue;
            {
                const QSignalBlocker quiet(m_tree);
                m_tree->SetExpanded(piece, true);
            }
            PumpEvents();
        }
        QObject::disconnect(closedMeanwhile);
    }

private:
    // Up to this many rows are laid out in one piece (each opening of a piece costs the view a
    // little work of its own, many small pieces more than one layout of their rows).
    static constexpr std::size_t kOnePieceRows = 32768;
    static constexpr std::size_t kPieceRows = 2048;
    static constexpr std::size_t kSmallestMeanPiece = 128;

    // The visible nodes below the walk's top (itself included) with more than kPieceRows visible
    // nodes below them, each with that count.
    std::unordered_map<const TVirtualNode*, std::size_t> LargeSubtrees() const
    {
        std::unordered_map<const TVirtualNode*, std::size_t> large;
        struct Frame {
            TVirtualNode* node;
            std::size_t next = 0;
            std::size_t rows = 0;
        };
        std::vector<Frame> stack{{m_top}};
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.next < f.node->Children.size()) {
                TVirtualNode* c = f.node->Children[f.next++].get();
                if (!c->Visible) continue;
                ++f.rows;
                if (!c->Children.empty()) stack.push_back({c});
                continue;
            }
            const Frame done = f;
            stack.pop_back();
            if (done.rows > kPieceRows) large.emplace(done.node, done.rows);
            if (!stack.empty()) stack.back().rows += done.rows;
        }
        return large;
    }

    // Whether every node from the piece's parent up to the walk's top is still expanded.
    bool OpenAbove(TVirtualNode* piece) const
    {
        for (TVirtualNode* n = piece->Parent; n; n = n->Parent) {
            if (!m_tree->IsExpanded(n)) return false;
            if (n == m_top) return true;
        }
        return false;
    }

    TVirtualStringTree* m_tree;
    QPointer<TVirtualStringTree> m_alive;
    TVirtualNode* m_top;
    std::deque<TVirtualNode*> m_pieces; // closed for the layout, to be opened again
    BusyGuard m_busy;
    QMetaObject::Connection m_watch;
    bool m_aborted = false;
    QPointer<TVirtualStringTree> m_held; // the tree whose layout the walk holds
    int m_sincePump = 0;
};

// Expand All leaves closed the nodes kDeepestExpandedLevel below the top of the tree and deeper:
// besides its layout, the view walks up from each expanded row to the top at every removal of a
// row.

// Expands `top` and its subtree, parents before children, one level after the other. A lazily
// filled node fills when it expands (its handler may replace the placeholder), so children are
// read after the expansion. Level by level, the nodes that fill (sequences, current views) are
// filled before the rows below any of them are expanded: each fill's row changes then cost the
// view work over the few rows expanded so far, not over every row an earlier fill expanded.
void Expand(TVirtualStringTree* tree, TVirtualNode* top, bool skipStudies)
{
    std::deque<TVirtualNode*> pending{top};
    BulkWalk walk(tree, top, pending);
    // The sequences below an application fill one after the other as the walk reaches them:
    // their files are loaded meanwhile, ahead of their fills.
    std::unique_ptr<TSequenceFilesAhead> filesAhead;
    // The level of each node expanded, its children's one more (the top's walked up once).
    std::unordered_map<const TVirtualNode*, int> levels;
    const auto levelOf = [&](const TVirtualNode* node) {
        if (node != top && node->Parent)
            if (const auto known = levels.find(node->Parent); known != levels.end()) return known->second + 1;
        return node->Level(); // the top, or a node moved meanwhile
    };
    while (!pending.empty() && !walk.Aborted()) {
        TVirtualNode* node = pending.front();
        pending.pop_front();
        if (!node || node->Data.NodeType == ntTempLoading) continue;
        if (skipStudies && node->Data.NodeType == ntSTFCompositeSection) continue;
        if (node->ChildCount() == 0) continue;
        const int level = levelOf(node);
        if (level >= kDeepestExpandedLevel) continue;
        levels[node] = level;
        // The view passes over a row expanded already; asking it first would cost a lookup of
        // the row among those it keeps expanded, twice.
        if (node->ChildCount() > 0 && !walk.SetShown(tree->ViewIndexOf(node), true)) return;
        for (auto& c : node->Children) pending.push_back(c.get());
        if (!filesAhead && node->Data.NodeType == ntApplication)
            filesAhead = TSequenceFilesAhead::ForChildren(node, TSequenceFilesAhead::DocumentShownBy(tree));
    }
    filesAhead.reset();
    if (!walk.Aborted()) walk.LayOutInPieces();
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
