#include "trees/FilteredNodeList.h"

#include "trees/VirtualTree.h"

#include <algorithm>

namespace {

bool isAtOrBelow(const TVirtualNode* node, const TVirtualNode* top)
{
    for (const TVirtualNode* n = node; n; n = n->Parent)
        if (n == top) return true;
    return false;
}

} // namespace

TFilteredNodeList::~TFilteredNodeList()
{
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
    QPointer<TVirtualStringTree> guardedTree(tree);
    m_watches.emplace_back(
        model,
        QObject::connect(model, &TVirtualTreeModel::nodesAboutToBeDeleted, [this, guardedTree](TVirtualNode* node) {
            if (guardedTree) Forget(guardedTree.data(), node);
        }));
}

void TFilteredNodeList::Reindex()
{
    m_index.clear();
    for (const Entry& e : m_entries) m_index.insert(e.Node);
}

void TFilteredNodeList::Forget(const TVirtualStringTree* tree, const TVirtualNode* deleted)
{
    if (m_entries.empty()) return;
    // Called while the deleted subtree still exists, so the entries' parents can be followed.
    const auto end = std::remove_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
        return e.Tree.isNull() || (e.Tree.data() == tree && isAtOrBelow(e.Node, deleted));
    });
    if (end == m_entries.end()) return;
    m_entries.erase(end, m_entries.end());
    Reindex();
}

void TFilteredNodeList::Remove(const TVirtualStringTree* tree, const TVirtualNode* node)
{
    const auto end = std::remove_if(m_entries.begin(), m_entries.end(),
                                    [&](const Entry& e) { return e.Tree.data() == tree && e.Node == node; });
    if (end == m_entries.end()) return;
    m_entries.erase(end, m_entries.end());
    Reindex();
}

void TFilteredNodeList::Add(TVirtualStringTree* tree, TVirtualNode* node)
{
    if (!tree || !node || Contains(tree, node)) return;
    Watch(tree);
    m_entries.push_back({QPointer<TVirtualStringTree>(tree), node});
    m_index.insert(node);
}

bool TFilteredNodeList::Contains(const TVirtualStringTree* tree, const TVirtualNode* node) const
{
    if (!m_index.contains(node)) return false;
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const Entry& e) { return !e.Tree.isNull() && e.Tree.data() == tree && e.Node == node; });
}

QList<TVirtualNode*> TFilteredNodeList::Nodes(const TVirtualStringTree* tree) const
{
    QList<TVirtualNode*> nodes;
    for (const Entry& e : m_entries)
        if (!e.Tree.isNull() && e.Tree.data() == tree) nodes << e.Node;
    return nodes;
}

void TFilteredNodeList::Clear()
{
    m_entries.clear();
    m_index.clear();
}

void TFilteredNodeList::Clear(const TVirtualStringTree* tree)
{
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const Entry& e) { return e.Tree.isNull() || e.Tree.data() == tree; }),
                    m_entries.end());
    Reindex();
}

int TFilteredNodeList::Count() const
{
    return int(std::count_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return !e.Tree.isNull(); }));
}
