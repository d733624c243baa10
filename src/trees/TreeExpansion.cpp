#include "trees/TreeExpansion.h"

#include "parsing/ParseModule.h"
#include "trees/StudyFileExpansion.h"
#include "trees/TocDisplay.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeHost.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

bool FillNodeOnFirstExpansion(TDmParse& Parse, TVirtualStringTree* Tree, TVirtualNode* Node, TTocDisplay* Display)
{
    if (!Tree || !Node || !HasLoadingChild(Node)) return false;
    const TNodeType kind = Node->Data.NodeType;
    if (kind == ntSTFCompositeSection) {
        // A study composite: its study tagging file (or the versions of it) read into study
        // sections and study leaves; then, outside the sequence view, the sections left without
        // shown documents are hidden.
        TTreeHost* host = HostOfTree(Tree);
        if (!ExpandSTFCompositeNode(Parse, host, Tree, Node)) return false;
        Tree->Sort(Node, true);
        if (Display) Display->RefreshLifecycleStates(Tree, Node);
        if (!UsesSingleFileForm(Tree)) {
            TTreeHost scratch;
            HideEmptyContainers(host ? *host : scratch, Tree);
        }
        return true;
    }
    if (kind != ntSubmission && kind != ntCurrent) return false;
    TVirtualNode* placeholder = Node->FirstChild();
    const bool japanese = Parse.ApplicationInfo && Parse.ApplicationInfo->Region == QLatin1String("jp");
    try {
        if (kind == ntSubmission) {
            if (japanese)
                AddSubNodesToSubmissionNode(Parse, Tree, Node);
            else
                AddSubNodesToNode(Parse, Tree, Node);
        } else {
            AddSubNodesToCurrentNode(Parse, Tree, Node);
        }
    } catch (...) {
        Tree->DeleteNode(placeholder);
        throw;
    }
    Tree->DeleteNode(placeholder);
    Tree->Sort(Node, true);
    if (Display) Display->RefreshLifecycleStates(Tree, Node);
    return true;
}

namespace {
// Set while the first level expands: an expansion handler that asks again gets nothing done.
bool s_expandingFirstLevel = false;
} // namespace

void ExpandFirstLevelNodes(TVirtualStringTree* Tree)
{
    if (s_expandingFirstLevel) return;
    TVirtualNode* first = Tree ? Tree->GetFirst() : nullptr;
    if (!first) return;
    s_expandingFirstLevel = true;
    struct Reset {
        ~Reset() { s_expandingFirstLevel = false; }
    } reset;
    if (!Tree->IsExpanded(first)) Tree->SetExpanded(first, true);
    // Expanding fills nodes and may change the child list: walk by position.
    for (int i = 0; i < first->ChildCount(); ++i) {
        TVirtualNode* child = first->Children[std::size_t(i)].get();
        const TNodeType kind = child->Data.NodeType;
        if ((kind == ntSubmission || kind == ntCurrent) && !Tree->IsExpanded(child)) Tree->SetExpanded(child, true);
    }
}

bool IsTreeFilling(const TVirtualStringTree*) { return false; }
