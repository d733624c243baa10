#pragma once
// "Expand All" and "Collapse All" of the navigation trees, on the focused node.

class TVirtualStringTree;
struct TVirtualNode;

// The level (the top-level rows being 0) from which nodes stay closed: the view lays its expanded
// rows out by recursion, a level deeper for each level of rows, and no stack holds a chain of
// versions as long as a hostile application makes it.
inline constexpr int kDeepestExpandedLevel = 1000;

// Expands the node and everything below it (lazily filled nodes fill on the way), down to a
// level no real application reaches: a hostile chain of nested nodes stays closed below it.
void FullExpand(TVirtualStringTree* Tree, TVirtualNode* Node);
// Expands the node and everything below it, but leaves study-tagging-file composites closed and
// does not enter them.
void ExpandSubtreeSkippingStudies(TVirtualStringTree* Tree, TVirtualNode* Node);
// Collapses the node and everything below it.
void FullCollapse(TVirtualStringTree* Tree, TVirtualNode* Node);

// The table-of-contents rule for the focused node: a composite or study section expands fully, a
// study leaf not at all, any other node without its composites.
void ExpandAllTocNode(TVirtualStringTree* Tree, TVirtualNode* Node);
