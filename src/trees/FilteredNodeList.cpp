/*
 * Keeps nodes of several trees in the order they were added, with m_index mapping each listed node
 * to its slot in m_entries. Dropping a node only empties its slot, so the other positions stay
 * valid until Compact rebuilds both containers. Watch connects to the tree's model so that nodes
 * are forgotten just before they are deleted. Entries whose tree is gone count as absent and leave
 * at the next compaction.
 */
#include "trees/FilteredNodeList.h"

#include "trees/VirtualTree.h"

#include <algorithm>

namespace {

// A node counts as part of its own subtree.
bool isInSubtree(const TVirtualNode* node, const TVirtualNode* top)
{
    for (const TVirtualNode* n = node; n; n = n->Parent)
        if (n == top) return true;
    return false;
}

// The nodes of the subtree of `top`, unless there are more than `limit` of them.
bool collectSubtree(const TVirtualNode* top, std::size_t limit, std::vector<const TVirtualNode*>& out)
{
    std::vector<const TVirtualNode*> stack{top};
    while (!stack.empty()) {
        const TVirtualNode* n = stack.back();
        stack.pop_back();
        out.push_back(n);
        // With a limit of 3, the fourth node ends the walk. The output is then incomplete and must
        // not be used.
        if (out.size() > limit) return false;
        for (const auto& child : n->Children) stack.push_back(child.get());
    }
    return true;
}

} // namespace

TFilteredNodeList::~TFilteredNodeList()
{
    // The connections have no receiver object that would end them, and their lambda holds this
    // pointer, so they must not outlive the list.
    for (auto& [model, connection] : m_watches) QObject::disconnect(connection);
}

void TFilteredNodeList::Watch(TVirtualStringTree* tree)
{
    TVirtualTreeModel* model = tree->Model();
    for (const auto& w : m_watches)
        if (w.first == model) return;
    // Watches of models that are gone are dropped on the way.
    m_watches.erase(std::remove_if(m_watches.begin(), m_watches.end(), [](const auto& w) { return w.first.isNull(); }),
                    m_watches.end());
    // The model may still signal after the tree is gone; the guarded pointer then turns the call
    // into nothing.
    QPointer<TVirtualStringTree> guardedTree(tree);
    m_watches.emplace_back(
        model,
        QObject::connect(model, &TVirtualTreeModel::nodesAboutToBeDeleted, [this, guardedTree](TVirtualNode* node) {
            if (guardedTree) Forget(guardedTree.data(), node);
        }));
}

void TFilteredNodeList::Compact()
{
    std::vector<Entry> kept;
    // The min keeps the unsigned subtraction from wrapping around.
    kept.reserve(m_entries.size() - std::min(m_dropped, m_entries.size()));
    m_index.clear();
    for (Entry& e : m_entries) {
        if (!e.Node || e.Tree.isNull()) continue;
        // The index takes the position in the new vector, so the survivors keep their order.
        m_index.insert(e.Node, kept.size());
        kept.push_back(std::move(e));
    }
    m_entries.swap(kept);
    m_dropped = 0;
}

void TFilteredNodeList::CompactIfSparse()
{
    // Compacting costs a full walk, so it waits for more than 64 empty slots that also make up
    // over half: 65 of 129 trigger it, 65 of 130 do not.
    if (m_dropped > 64 && m_dropped * 2 > m_entries.size()) Compact();
}

bool TFilteredNodeList::Drop(const TVirtualStringTree* tree, const TVirtualNode* node)
{
    const auto it = m_index.constFind(node);
    if (it == m_index.constEnd()) return false;
    Entry& e = m_entries[*it];
    // The address alone is not enough, as it may belong to an entry made for another tree.
    if (e.Tree.isNull() || e.Tree.data() != tree) return false;
    e.Node = nullptr;
    m_index.erase(it);
    ++m_dropped;
    return true;
}

void TFilteredNodeList::Forget(const TVirtualStringTree* tree, const TVirtualNode* deleted)
{
    if (m_index.isEmpty()) return;
    // Called while the deleted subtree still exists. A small subtree is looked up node by node;
    // otherwise the listed nodes' parents are followed.
    std::vector<const TVirtualNode*> subtree;
    // The limit bounds the walk by the list's size: with 10 listed nodes and 5000 deleted ones, it
    // stops at the eleventh and the parents of the 10 are followed instead.
    if (collectSubtree(deleted, m_index.size(), subtree)) {
        for (const TVirtualNode* n : subtree) Drop(tree, n);
    } else {
        for (Entry& e : m_entries)
            if (e.Node && !e.Tree.isNull() && e.Tree.data() == tree && isInSubtree(e.Node, deleted)) {
                m_index.remove(e.Node);
                e.Node = nullptr;
                ++m_dropped;
            }
    }
    CompactIfSparse();
}

void TFilteredNodeList::Remove(const TVirtualStringTree* tree, const TVirtualNode* node)
{
    if (Drop(tree, node)) CompactIfSparse();
}

void TFilteredNodeList::Remove(const TVirtualStringTree* tree, const std::vector<TVirtualNode*>& nodes)
{
    bool dropped = false;
    // Drop stands first in the expression; the other way round, the first success would skip it
    // for the remaining nodes.
    for (const TVirtualNode* n : nodes) dropped = Drop(tree, n) || dropped;
    if (dropped) CompactIfSparse();
}

void TFilteredNodeList::Reserve(std::size_t more)
{
    m_entries.reserve(m_entries.size() + more);
    m_index.reserve(qsizetype(std::size_t(m_index.size()) + more));
}

void TFilteredNodeList::Add(TVirtualStringTree* tree, TVirtualNode* node)
{
    if (!tree || !node) return;
    const auto it = m_index.constFind(node);
    if (it != m_index.constEnd()) {
        Entry& old = m_entries[*it];
        // Adding a node twice for the same tree changes nothing.
        if (!old.Tree.isNull() && old.Tree.data() == tree) return;
        // The entry of a tree that is gone, whose node's memory now holds a node of another tree.
        old.Node = nullptr;
        ++m_dropped;
    }
    Watch(tree);
    // The size before push_back is the slot the new entry gets, so this must come first. Inserting
    // also replaces a stale position stored under the same address.
    m_index.insert(node, m_entries.size());
    m_entries.push_back({QPointer<TVirtualStringTree>(tree), node});
}

bool TFilteredNodeList::Contains(const TVirtualStringTree* tree, const TVirtualNode* node) const
{
    const auto it = m_index.constFind(node);
    if (it == m_index.constEnd()) return false;
    const Entry& e = m_entries[*it];
    return !e.Tree.isNull() && e.Tree.data() == tree;
}

QList<TVirtualNode*> TFilteredNodeList::Nodes(const TVirtualStringTree* tree) const
{
    QList<TVirtualNode*> nodes;
    for (const Entry& e : m_entries)
        if (e.Node && !e.Tree.isNull() && e.Tree.data() == tree) nodes << e.Node;
    return nodes;
}

void TFilteredNodeList::Clear()
{
    m_entries.clear();
    m_index.clear();
    m_dropped = 0;
}

void TFilteredNodeList::Clear(const TVirtualStringTree* tree)
{
    for (Entry& e : m_entries)
        if (e.Node && (e.Tree.isNull() || e.Tree.data() == tree)) e.Node = nullptr;
    // Called unconditionally because the index still holds the nodes just emptied; it also sets
    // the drop count, which the loop does not raise.
    Compact();
}

int TFilteredNodeList::Count() const
{
    // The vector's size would also count emptied slots and entries of trees that are gone.
    return int(
        std::count_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return e.Node && !e.Tree.isNull(); }));
}
