#include "trees/TreeExpansion.h"

#include "parsing/ParseModule.h"
#include "trees/SequenceFilesAhead.h"
#include "trees/StudyFileExpansion.h"
#include "trees/TocDisplay.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeHost.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include "foundation/ApplicationInfo.h"
#include "foundation/EventPump.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {
// The trees a fill is building rows of (a fill lets the event loop run: another may start).
std::vector<const TVirtualStringTree*> s_filling;
} // namespace

bool FillNodeOnFirstExpansion(TOpenedApplication& Parse, TVirtualStringTree* Tree, TVirtualNode* Node,
                              TTocDisplay* Display, const std::function<void(TVirtualNode*)>& JudgeRows,
                              bool* StatusesStored)
{
    if (StatusesStored) *StatusesStored = false;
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
    // The rows are built apart, below a stand-in for the node, then sorted, given their states
    // and inserted in one go per parent: the view meets each parent's rows once, settled.
    TVirtualNode staging;
    staging.Staging = true;
    staging.Parent = Node->Parent;
    staging.Row = Node->Row;
    staging.Data = Node->Data;
    // The statuses stay those of the lifecycle as long as the application's sequences do.
    const TApplicationInfo* app = Parse.ApplicationInfo;
    const auto sequencesNow = [app] {
        return app ? std::pair<std::uint64_t, int>(app->GetSubmissionListVersion(), app->GetSubmissionCount())
                   : std::pair<std::uint64_t, int>();
    };
    const auto sequencesBefore = sequencesNow();
    bool everyStatusStored = true;
    auto settle = [&](TVirtualNode* rows) {
        Tree->Sort(rows, true);
        if (!Display || !Display->RefreshLifecycleStates(Tree, rows)) everyStatusStored = false;
    };
    s_filling.push_back(Tree);
    struct Done {
        ~Done() { s_filling.pop_back(); }
    } done;
    try {
        if (kind == ntSubmission) {
            if (japanese)
                AddSubNodesToSubmissionNode(Parse, Tree, &staging);
            else
                AddSubNodesToNode(Parse, Tree, &staging);
            settle(&staging);
            if (JudgeRows) JudgeRows(&staging);
            Tree->Model()->ReplaceWithChildren(placeholder, &staging);
        } else {
            // The current view shows its top sections as soon as they are known; the rows below
            // each join it as that section is walked, while the window is served in between.
            TCurrentViewParts parts;
            parts.FirstLevel = [&](TVirtualNode* tops) {
                Tree->Sort(tops, false);
                Tree->DeleteNode(placeholder);
                placeholder = nullptr;
                Tree->Model()->AdoptChildren(Node, tops);
                PumpEventsNow();
            };
            parts.SectionRows = [&](TVirtualNode* section, TVirtualNode* rows) {
                settle(rows);
                Tree->Model()->AdoptChildren(section, rows);
                PumpEvents();
            };
            // A current view over an application of its own (an activity) merges only its
            // sequences.
            TApplicationInfo* own = Node->Data.AppInfo != Parse.ApplicationInfo ? Node->Data.AppInfo : nullptr;
            AddSubNodesToCurrentNode(Parse, Tree, &staging, own, &parts);
            if (placeholder) Tree->DeleteNode(placeholder);
        }
        if (StatusesStored) *StatusesStored = everyStatusStored && sequencesNow() == sequencesBefore;
    } catch (...) {
        if (placeholder && placeholder->Parent == Node) Tree->DeleteNode(placeholder);
        throw;
    }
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
    // The sequences fill one after the other: their files are loaded ahead meanwhile.
    const std::unique_ptr<TSequenceFilesAhead> filesAhead =
        TSequenceFilesAhead::ForChildren(first, TSequenceFilesAhead::DocumentShownBy(Tree));
    // Expanding fills nodes and may change the child list: walk by position.
    for (int i = 0; i < first->ChildCount(); ++i) {
        TVirtualNode* child = first->Children[std::size_t(i)].get();
        const TNodeType kind = child->Data.NodeType;
        if ((kind == ntSubmission || kind == ntCurrent) && !Tree->IsExpanded(child)) Tree->SetExpanded(child, true);
    }
}

bool IsTreeFilling(const TVirtualStringTree* Tree)
{
    return Tree && std::find(s_filling.begin(), s_filling.end(), Tree) != s_filling.end();
}

bool IsAnyTreeFilling() { return !s_filling.empty(); }
