#include "trees/ExpandCollapse.h"

#include "trees/VirtualTree.h"

#include <vector>

namespace {

void Expand(TVirtualStringTree* tree, TVirtualNode* node, bool skipStudies)
{
    if (!node || node->Data.NodeType == ntTempLoading) return;
    if (skipStudies && node->Data.NodeType == ntSTFCompositeSection) return;
    if (node->ChildCount() > 0 && !tree->IsExpanded(node)) tree->SetExpanded(node, true);
    // The expansion may have replaced a placeholder by the real children: walk what is there now.
    std::vector<TVirtualNode*> children;
    for (auto& c : node->Children) children.push_back(c.get());
    for (TVirtualNode* c : children) Expand(tree, c, skipStudies);
}

} // namespace

void FullExpand(TVirtualStringTree* Tree, TVirtualNode* Node) { Expand(Tree, Node, false); }

void ExpandSubtreeSkippingStudies(TVirtualStringTree* Tree, TVirtualNode* Node)
{
    TTreeUpdateScope update(Tree);
    Expand(Tree, Node, true);
}

void FullCollapse(TVirtualStringTree* Tree, TVirtualNode* Node)
{
    if (!Node) return;
    for (auto& c : Node->Children) FullCollapse(Tree, c.get());
    if (Tree->IsExpanded(Node)) Tree->SetExpanded(Node, false);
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
