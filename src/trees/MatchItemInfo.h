#pragma once
// Finding the node of a tree that shows a given item (a leaf, a sequence or a section), loading
// the lazily filled branches on its way, and showing it there: focused, selected and flashed.

#include "foundation/ItemNodeInfo.h"

class TVirtualStringTree;
struct TVirtualNode;

// The first node (tree order) of the item's kind that shows the same item: leaves with equal ID,
// url and operation; sequences with equal sequence number and submission type; sections with
// the same tag name and then the same properties, or else the same names. Null when none.
TVirtualNode* FindItemNode(TVirtualStringTree* Tree, const TItemNodeInfo* Item);

// Finds the item's node (FindItemNode) and shows it: the node is focused, selected, scrolled to
// and flashed, and the tree takes the keyboard focus (not for a section matched only by its
// names). The node; null for an empty tree, no item or no such node.
TVirtualNode* MatchItemInfoToATreeV(const TItemNodeInfo* Item, TVirtualStringTree* Tree);
