#pragma once
// A remembered set of tree nodes (the nodes a filter pass hid, the nodes "View this section only"
// keeps out), each with the tree it belongs to. A node leaves the list when the tree deletes it
// or the tree itself goes, so the list never hands out a freed node, and a node is only ever
// handed back for its own tree.

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QSet>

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
    bool Contains(const TVirtualStringTree* tree, const TVirtualNode* node) const;
    // Takes the node (only that node) of `tree` off the list.
    void Remove(const TVirtualStringTree* tree, const TVirtualNode* node);
    // The listed nodes of `tree`, in the order they were added.
    QList<TVirtualNode*> Nodes(const TVirtualStringTree* tree) const;
    // Every tree's entries, or only those of `tree`.
    void Clear();
    void Clear(const TVirtualStringTree* tree);
    // Entries whose tree still exists.
    int Count() const;
    bool IsEmpty() const { return Count() == 0; }

private:
    struct Entry {
        QPointer<TVirtualStringTree> Tree;
        TVirtualNode* Node = nullptr;
    };
    void Watch(TVirtualStringTree* tree);
    void Forget(const TVirtualStringTree* tree, const TVirtualNode* deleted);
    void Reindex();

    std::vector<Entry> m_entries;
    // The listed nodes (a node belongs to one tree only), for quick look-ups.
    QSet<const TVirtualNode*> m_index;
    std::vector<std::pair<QPointer<TVirtualTreeModel>, QMetaObject::Connection>> m_watches;
};
