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
    const bool filled = FillNodeOnFirstExpansion(Document, Tree, Node, display);
    TTreeHost* host = HostOfTree(Tree);
    if (!host || host->IsBuildingHierarchical() || !(filled || host->GlobalFilter.Filtered)) return;
    host->isForFilter = true;
    const int treeType = Tree->objectName() == QLatin1String("VSTeCTDSV") ? 1 : 0;
    if (kind == ntCurrent)
        DoAllFilters(*host, Tree, treeType, false);
    else
        DoAllFilters(*host, Tree, Node, treeType);
    if (host->GlobalFilter.Filtered) host->SetTocFiltered(true);
}

void FillLazyNode(TVirtualStringTree* Tree, TVirtualNode* Node)
{
    TTreeHost* host = HostOfTree(Tree);
    if (host && host->Document) FillLazyNode(*host->Document, Tree, Node);
}
