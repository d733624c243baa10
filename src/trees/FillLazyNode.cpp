/*
 * Fills one lazily filled node through the model, then runs the filters over the rows it gained.
 * The form without a document takes it from the tree's host and passes control to the other, which
 * needs a tree shown by a TTocDisplay and does nothing otherwise.
 */
#include "trees/FillLazyNode.h"

#include "foundation/OpenedApplication.h"
#include "trees/TocDisplay.h"
#include "trees/TreeExpansion.h"
#include "trees/TreeFilters.h"
#include "trees/TreeHost.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

void FillLazyNode(TOpenedApplication& Document, TVirtualStringTree* Tree, TVirtualNode* Node)
{
    auto* display = Tree ? dynamic_cast<TTocDisplay*>(Tree->Display()) : nullptr;
    if (!display || !Node) return;
    const TNodeType kind = Node->Data.NodeType;
    TTreeHost* host = HostOfTree(Tree);
    const int treeType = Tree->objectName() == QLatin1String("VSTeCTDSV") ? 1 : 0;
    // A sequence's rows are judged as they join when the subtree pass follows the fill.
    std::function<void(TVirtualNode*)> judgeRows;
    if (host && !host->IsBuildingHierarchical() && kind == ntSubmission)
        judgeRows = [host, Tree, treeType](TVirtualNode* rows) { JudgeRowsBeforeJoining(*host, Tree, rows, treeType); };
    const bool filled = FillNodeOnFirstExpansion(Document, Tree, Node, display, judgeRows);
    // A node that gained nothing is still judged while a filter is on. During a hierarchical build
    // no pass runs here.
    if (!host || host->IsBuildingHierarchical() || !(filled || host->GlobalFilter.Filtered)) return;
    host->isForFilter = true;
    // A current-view node gets a pass over the whole tree, other kinds only one over their own
    // subtree.
    if (kind == ntCurrent)
        DoAllFilters(*host, Tree, treeType, false);
    else
        DoAllFilters(*host, Tree, Node, treeType);
    if (host->GlobalFilter.Filtered) host->SetTocFiltered(true);
}

void FillLazyNode(TVirtualStringTree* Tree, TVirtualNode* Node)
{
    TTreeHost* host = HostOfTree(Tree);
    if (host && host->Document()) FillLazyNode(*host->Document(), Tree, Node);
}
