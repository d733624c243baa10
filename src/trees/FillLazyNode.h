#pragma once
// Filling a lazily filled node of a table-of-contents tree without expanding it in the view, for
// the walks over a whole tree (search, exports).

class TOpenedApplication;
class TVirtualStringTree;
struct TVirtualNode;

// Fills a lazily filled sequence or current-view node of a table-of-contents tree through the
// model (the view is not expanded), then lets the tree's filters judge the new nodes, as the
// first expansion does. Main thread.
void FillLazyNode(TOpenedApplication& Document, TVirtualStringTree* Tree, TVirtualNode* Node);
// The same for the document the tree's host shows; nothing when it shows none.
void FillLazyNode(TVirtualStringTree* Tree, TVirtualNode* Node);
