#pragma once
// A remembered set of tree nodes (the nodes a filter pass hid, the nodes "View this section only"
// keeps out), each with the tree it belongs to. A node leaves the list when the tree deletes it
// or the tree itself goes, so the list never hands out a freed node, and a node is only ever
// handed back for its own tree.

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>

#include <utility>
#include <vector>

class TVirtualStringTree;
class TVirtualTreeModel;
struct TVirtualNode;

class TFilteredNodeList {
public:
    TFilteredNodeList() = default;
    ~TFilteredNodeList();
    TFilteredNodeList(const TFilteredNodeList&) = delete;
    TFilteredNodeList& operator=(const TFilteredNodeList&) = delete;

    // Adds the node of `tree` unless it is listed already.
    void Add(TVirtualStringTree* tree, TVirtualNode* node);
    // Room for `more` nodes to be added (a pass about to hide many).
    void Reserve(std::size_t more);
    bool Contains(const TVirtualStringTree* tree, const TVirtualNode* node) const;
    // Takes the node (only that node) of `tree` off the list.
    void Remove(const TVirtualStringTree* tree, const TVirtualNode* node);
    // Takes the given nodes of `tree` off the list in one go.
    void Remove(const TVirtualStringTree* tree, const std::vector<TVirtualNode*>& nodes);
    // The listed nodes of `tree`, in the order they were added.
    QList<TVirtualNode*> Nodes(const TVirtualStringTree* tree) const;
    // Every tree's entries, or only those of `tree`.
    void Clear();
    void Clear(const TVirtualStringTree* tree);
    // Entries whose tree still exists.
    int Count() const;
    bool IsEmpty() const { return Count() == 0; }

private:
    // An entry taken off the list keeps its place with a null node until the list is compacted,
    // so that taking nodes off never moves the others.
    struct Entry {
        QPointer<TVirtualStringTree> Tree;
        TVirtualNode* Node = nullptr;
    };
    void Watch(TVirtualStringTree* tree);
    void Forget(const TVirtualStringTree* tree, const TVirtualNode* deleted);
    // Takes `node` off when it is listed for `tree`; false otherwise.
    bool Drop(const TVirtualStringTree* tree, const TVirtualNode* node);
    void CompactIfSparse();
    void Compact();

    std::vector<Entry> m_entries;
    // Where each listed node stands in m_entries (a node belongs to one tree only).
    QHash<const TVirtualNode*, std::size_t> m_index;
    std::size_t m_dropped = 0;
    std::vector<std::pair<QPointer<TVirtualTreeModel>, QMetaObject::Connection>> m_watches;
};
