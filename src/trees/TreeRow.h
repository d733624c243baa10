#pragma once
// A row of a tree kept beside a record by whoever holds a copy of the record (a tab, a bookmark, a
// list of found items): the tree it was shown in and its node there. The tree may go (the pointer
// then reads null); the node is cleared by the holder when the tree frees it
// (TVirtualTreeModel::nodesAboutToBeDeleted).

#include <QPointer>

#include "trees/VirtualTree.h"

struct TTreeRow {
    QPointer<TVirtualStringTree> Tree;
    TVirtualNode* Node = nullptr;
};
