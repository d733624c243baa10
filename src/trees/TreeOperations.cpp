/*
 * Works on the nodes of the navigation trees: it tells where a node stands, copies, orders and
 * hides nodes, collects leaves, and fills the study and folder trees. Decisions rest mainly on the
 * NodeType in a node's record and on its Parent link. State outside a tree, such as the status
 * text, the study-found flag and the removing flag, is reached through a TTreeHost, which
 * HostOfTree finds from the widgets around the tree. Expanding a node can create its children, so
 * some walks expand first and read the children afterwards. Where nodes are moved or deleted, the
 * code goes by position or collects the nodes beforehand.
 */
#include "trees/TreeOperations.h"

#include "foundation/EventPump.h"
#include "foundation/LangModule.h"
#include "parsing/Lifecycle.h"
#include "parsing/ApplicationReader.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeHost.h"
#include "trees/VirtualTree.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>
#include <utility>

namespace {

// The region of the folder of a document: the single sequence's for a one-sequence folder, else
// the application's.
QString regionOfFolder(const TOpenedApplication* Doc)
{
    // Without a document the region is empty. That is in neither region list of
    // IsSTFCandidateLeaf, so no node is a candidate then.
    if (!Doc) return {};
    // A one-sequence folder whose SubmissionInfo is not set falls through to the application's
    // region. ApplicationInfo is read without a check and must be set by then.
    if (Doc->BackboneInfoManager->BackboneType == btSubmission && Doc->SubmissionInfo)
        return Doc->SubmissionInfo->Region;
    return Doc->ApplicationInfo->Region;
}

bool isTopLevelNode(const TVirtualStringTree* tree, const TVirtualNode* node)
{
    // The tree keeps an invisible root above its top-level nodes, so a top-level node normally has
    // a Parent. A node without one, the root itself included, counts as top level too.
    return !node->Parent || node->Parent == tree->RootNode();
}

// The node's parent, null for a top-level node.
TVirtualNode* parentOf(const TVirtualStringTree* tree, const TVirtualNode* node)
{
    // Ending before the invisible root lets the upward loops stop at null without reading the
    // root's record as if it were a row.
    return node && !isTopLevelNode(tree, node) ? node->Parent : nullptr;
}

TVirtualNode* childAt(TVirtualNode* node, int i)
{
    // GoToSequenceListEntry relies on the null for a position past the last child. The node stays
    // owned by its parent's Children; callers only borrow the pointer.
    return i >= 0 && i < node->ChildCount() ? node->Children[std::size_t(i)].get() : nullptr;
}

// Sets the host's removing flag for the lifetime of the object and puts the old value back after.
class RemovingNonChildNodesScope {
public:
    // Keeping the old value lets scopes nest: an inner one finds the flag set and puts true back,
    // so the outer one is still in force after it.
    explicit RemovingNonChildNodesScope(TTreeHost& host) : m_host(host), m_old(host.IsRemovingNonChildNodes())
    {
        m_host.SetRemovingNonChildNodes(true);
    }
    ~RemovingNonChildNodesScope() { m_host.SetRemovingNonChildNodes(m_old); }
    // A copy would put the old value back when it is destroyed, while the first object still needs
    // the flag set.
    RemovingNonChildNodesScope(const RemovingNonChildNodesScope&) = delete;
    RemovingNonChildNodesScope& operator=(const RemovingNonChildNodesScope&) = delete;

private:
    TTreeHost& m_host;
    bool m_old;
};

// A copy of `source` (its record) below `parent` of `tree`.
TVirtualNode* copyNode(TVirtualStringTree* tree, TVirtualNode* parent, const TVirtualNode* source)
{
    TVirtualNode* node = tree->AddChild(parent);
    // Only the record is copied. The new node starts without children, and pointers in the record,
    // such as LeafInfo or StudySection, lead to the same objects as those of the source.
    CopyItemNodeInfo(&source->Data, &node->Data);
    return node;
}

bool isModuleOf45(const QString& module) { return module == QLatin1String("m4") || module == QLatin1String("m5"); }

// Whether some node below `node` passes `test` (the node itself not included).
template <class Test> bool anyBelow(const TVirtualNode* node, Test test)
{
    std::vector<const TVirtualNode*> stack;
    // The stack takes nodes in no particular row order, which does not matter for a yes or no
    // answer. The walk ends at the first node that passes. Hidden nodes are tested like the
    // others.
    for (const auto& c : node->Children) stack.push_back(c.get());
    while (!stack.empty()) {
        const TVirtualNode* n = stack.back();
        stack.pop_back();
        if (test(n)) return true;
        for (const auto& c : n->Children) stack.push_back(c.get());
    }
    return false;
}

// Whether the node or some node below it is a backbone study section.
bool holdsStudySection(const TVirtualNode* node)
{
    return node->Data.NodeType == ntStudySection
        || anyBelow(node, [](const TVirtualNode* n) { return n->Data.NodeType == ntStudySection; });
}

} // namespace

// ---- The host of a tree ----------------------------------------------------------------------

// The property of a widget that names its tree host.
static const char* const kTreeHostProperty = "corvaneTreeHost";

TTreeHost* HostOfTree(const TVirtualStringTree* Tree)
{
    // The search starts at the tree's parent widget and the nearest answer wins. On one widget the
    // property is asked before the cast, so a host given with SetTreeHost takes precedence over
    // the widget being a host itself.
    for (QWidget* w = Tree ? Tree->parentWidget() : nullptr; w; w = w->parentWidget()) {
        const QVariant given = w->property(kTreeHostProperty);
        if (given.isValid()) return reinterpret_cast<TTreeHost*>(given.value<quintptr>());
        if (auto* host = dynamic_cast<TTreeHost*>(w)) return host;
    }
    return nullptr;
}

void SetTreeHost(QWidget* Widget, TTreeHost* Host)
{
    if (!Widget) return;
    // The pointer is stored as a number made from a TTreeHost*, and HostOfTree casts it back to
    // exactly that type. Storing the address of a derived class instead could give a wrong pointer
    // under multiple inheritance. A null Host stores an invalid QVariant, which removes the
    // property, and the search then goes on to the widgets above. The host is not owned, so the
    // property has to be cleared before the host goes away.
    Widget->setProperty(kTreeHostProperty, Host ? QVariant::fromValue(reinterpret_cast<quintptr>(Host)) : QVariant());
}

// ---- Where a node stands ---------------------------------------------------------------------

QString GetNodeModule(const TVirtualStringTree* Tree, const TVirtualNode* Node)
{
    if (!Tree || !Node) return {};
    // The climb starts above the node, so the outermost section itself gets an empty string, while
    // everything below it gets that section's module. copyStudySections depends on this
    // difference.
    for (const TVirtualNode* n = parentOf(Tree, Node); n; n = parentOf(Tree, n)) {
        if (n->Data.NodeType != ntSection) continue;
        const TVirtualNode* p = parentOf(Tree, n);
        // This compares by the order of TNodeType: a section whose parent is an ntSection or a
        // later kind is nested, and the climb goes on. For a leaf in section m4-2 inside section
        // m4 directly under a sequence, m4-2 is passed over and m4 gives the answer. Reordering
        // the enum would change which section is taken.
        if (p && p->Data.NodeType >= ntSection) continue;
        return n->Data.SectionInfo ? n->Data.SectionInfo->TagName.left(2) : QString();
    }
    return {};
}

bool IsModuleNode(const TVirtualNode* Node, const TVirtualStringTree* Tree)
{
    const TVirtualNode* p = Tree && Node ? parentOf(Tree, Node) : nullptr;
    // Only the parent's kind counts here, so a direct child of any kind passes. IsModule1Node adds
    // the test that the node is a section.
    return p && (p->Data.NodeType == ntCurrent || p->Data.NodeType == ntSubmission);
}

bool IsModule1Node(const TVirtualStringTree* Tree, const TVirtualNode* Node)
{
    return Node && Node->Data.NodeType == ntSection && Node->Data.SectionInfo && IsModuleNode(Node, Tree)
        && Node->Data.SectionInfo->TagName.startsWith(QLatin1String("m1"));
}

bool IsNodeUnderCurrentView(const TVirtualStringTree* Tree, const TVirtualNode* Node)
{
    if (!Tree || !Node) return false;
    // The node itself is not tested: the current view node is not under itself.
    for (const TVirtualNode* n = parentOf(Tree, Node); n; n = parentOf(Tree, n))
        if (n->Data.NodeType == ntCurrent) return true;
    return false;
}

TVirtualNode* FindCurrentViewNode(const TVirtualStringTree* Tree)
{
    TVirtualNode* first = Tree ? Tree->GetFirst() : nullptr;
    if (!first) return nullptr;
    // Only the direct children of the first top-level node are looked at, since the current view
    // stands beside the sequences there.
    for (const auto& c : first->Children)
        if (c->Data.NodeType == ntCurrent) return c.get();
    return nullptr;
}

QString GetParentModuleName(const TVirtualStringTree* Tree, const TVirtualNode* ParentNode)
{
    if (Tree)
        for (const TVirtualNode* n = ParentNode; n && n != Tree->RootNode(); n = n->Parent) {
            // Unlike GetNodeModule, the climb begins with the given node and takes the nearest
            // section, not the outermost. Sections tagged node-extension are passed over because
            // their tag names no module.
            if (n->Data.NodeType != ntSection || !n->Data.SectionInfo) continue;
            const QString& tag = n->Data.SectionInfo->TagName;
            // Three characters are taken here but two in GetNodeModule: m5-3 gives "m5-" here and
            // "m5" there, so the two results cannot be compared directly.
            if (tag.toLower() != QLatin1String("node-extension")) return tag.left(3);
        }
    return QStringLiteral("Unknown");
}

bool IsNodeShown(const TVirtualNode* Node)
{
    if (!Node) return false;
    // The loop ends at the node without a parent, so the root's own Visible is not asked.
    // Expansion plays no part: a visible node inside a collapsed branch counts as shown.
    for (const TVirtualNode* n = Node; n && n->Parent; n = n->Parent)
        if (!n->Visible) return false;
    return true;
}

// ---- Records and moves -----------------------------------------------------------------------

void CopyItemNodeInfo(const TItemNodeInfo* Source, TItemNodeInfo* Dest)
{
    // The whole record is assigned, ParentItemNodeInfo included, so a copy keeps pointing at the
    // parent record of its source until the caller sets another one.
    if (!Source || !Dest || Source == Dest) return;
    *Dest = *Source;
}

bool MoveNode(TVirtualStringTree* Tree, TVirtualNode* Node, TVirtualNode* NewParent, int Position)
{
    // Callers in this unit pass 0 to put a node first and the parent's child count to put it last.
    // Without a tree the answer is false.
    return Tree && Tree->Model()->MoveNode(Node, NewParent, Position);
}

// ---- Walks over a subtree --------------------------------------------------------------------

void CollectLeafNodes(const TVirtualStringTree* Tree, TVirtualNode* Node, std::vector<TVirtualNode*>& List)
{
    if (!Tree || !Node) return;
    Tree->Walk(Node, [&List](TVirtualNode* n) {
        // The test is for missing children, not for the leaf kinds. An empty section or a loading
        // placeholder is collected, while a leaf with other leaves nested in it is not. The nodes
        // are appended to what List already holds.
        if (n->ChildCount() == 0) List.push_back(n);
    });
}

void ExpandSubmissionNodes(TTreeHost& Host, TVirtualStringTree* Tree)
{
    TVirtualNode* first = Tree ? Tree->GetFirst() : nullptr;
    if (!first) return;
    Host.ShowStatusText(LangTextOrKey("msg.mainunit.processing.data"));
    // The first node is opened before its children are counted, because opening it may be what
    // creates the sequence nodes.
    if (!Tree->IsExpanded(first)) Tree->SetExpanded(first, true);
    // Expanding fills nodes: walk by position.
    for (int i = 0; i < first->ChildCount(); ++i) {
        TVirtualNode* child = childAt(first, i);
        if (child->Data.NodeType == ntSubmission && child->ChildCount() > 0 && !Tree->IsExpanded(child))
            Tree->SetExpanded(child, true);
    }
    // An empty text clears the status line again.
    Host.ShowStatusText(QString());
}

namespace {

// Visits `Node` and every node below it in document order, each with whether it is shown (it and
// every node above it visible), worked out from its parent's: one pass, however deep the subtree.
// `visit` may fill the node it is given; its children are taken after it.
template <class Visit> void walkShown(TVirtualNode* Node, Visit&& visit)
{
    std::vector<std::pair<TVirtualNode*, bool>> stack{{Node, IsNodeShown(Node)}};
    while (!stack.empty()) {
        // The pair is copied out of the stack, because a reference to its last element would not
        // survive the pop and the pushes that follow.
        const auto [n, shown] = stack.back();
        stack.pop_back();
        visit(n, shown);
        // The children are pushed last to first, so that the first one is popped next and the
        // visits follow the rows. They are read only after visit returns, since it may just have
        // created them.
        for (auto it = n->Children.rbegin(); it != n->Children.rend(); ++it)
            stack.emplace_back(it->get(), shown && (*it)->Visible);
    }
}

} // namespace

void LoadSubtree(TVirtualStringTree* Tree, TVirtualNode* Node)
{
    if (!Tree || !Node) return;
    TTreeUpdateScope update(Tree);
    walkShown(Node, [Tree](TVirtualNode* n, bool shown) {
        // Opening a node and closing it again fills its children and leaves the row collapsed as
        // it was. Nodes already open are left alone. Hidden ones are not opened, and the offline
        // and print lists, which load this way, leave hidden nodes out as well.
        if (n->ChildCount() > 0 && !Tree->IsExpanded(n) && shown) {
            Tree->SetExpanded(n, true);
            Tree->SetExpanded(n, false);
        }
    });
}

void AddSubtreeToVerifyList(TVirtualStringTree* Tree, TVirtualNode* Node,
                            const std::function<void(TLeafInfo*)>& AddLeafToVerifyList)
{
    if (!Tree || !Node || !AddLeafToVerifyList) return;
    std::vector<TVirtualNode*> stack{Node};
    while (!stack.empty()) {
        TVirtualNode* n = stack.back();
        stack.pop_back();
        const TNodeType kind = n->Data.NodeType;
        // Only sequences and the current view are opened for this list, and they stay open. This
        // happens before the children are pushed below, so newly created ones are walked too.
        if ((kind == ntSubmission || kind == ntCurrent) && !Tree->IsExpanded(n)) Tree->SetExpanded(n, true);
        // Visibility is not asked, so a leaf hidden by a filter is still handed over. A node that
        // yields no TLeafInfo is skipped, but its children are still visited.
        if (kind == ntLeaf || kind == ntSTFLeaf)
            if (TLeafInfo* leaf = GetLeafInfoOfNode(&n->Data)) AddLeafToVerifyList(leaf);
        for (auto it = n->Children.rbegin(); it != n->Children.rend(); ++it) stack.push_back(it->get());
    }
}

void AddSubtreeToOfflineList(TVirtualStringTree* Tree, TVirtualNode* Node,
                             const std::function<void(PItemNodeInfo)>& AddToOfflineList)
{
    if (!Tree || !Node || !AddToOfflineList) return;
    // The walk below sees only nodes that exist, so the closed branches have to be filled first.
    LoadSubtree(Tree, Node);
    walkShown(Node, [&](TVirtualNode* n, bool shown) {
        const TNodeType kind = n->Data.NodeType;
        // The callback receives a pointer into the node itself, which is good only as long as that
        // node stays in the tree.
        if ((kind == ntLeaf || kind == ntSTFLeaf) && shown) AddToOfflineList(&n->Data);
    });
}

void AddSubtreeToPrintList(TVirtualStringTree* Tree, TVirtualNode* Node,
                           const std::function<void(PItemNodeInfo)>& AddToPrintList)
{
    if (!Tree || !Node || !AddToPrintList) return;
    LoadSubtree(Tree, Node);
    walkShown(Node, [&](TVirtualNode* n, bool shown) {
        const TNodeType kind = n->Data.NodeType;
        // Besides the leaf kinds, any shown node without children is handed over, for example an
        // empty section. The test by kind is still needed for a leaf that has others nested in it,
        // as its child count is not 0.
        if ((n->ChildCount() == 0 || kind == ntLeaf || kind == ntSTFLeaf) && shown) AddToPrintList(&n->Data);
    });
}

// ---- Sequence nodes --------------------------------------------------------------------------

void RemoveDuplicateSequenceNodes(TVirtualStringTree* Tree)
{
    TVirtualNode* first = Tree ? Tree->GetFirst() : nullptr;
    if (!first) return;
    QSet<QString> seen;
    // The position advances only when a node is kept, because a deletion moves the next sibling
    // into the same place. With 0001, 0002, 0001, 0003 the node at position 2 is deleted, and 0003
    // is then examined at position 2. The first node of a number stays.
    for (int i = 0; i < first->ChildCount();) {
        TVirtualNode* child = childAt(first, i);
        if (child->Data.NodeType == ntSubmission && child->Data.SubmInfo) {
            const QString number = child->Data.SubmInfo->SequenceNumber;
            if (seen.contains(number)) {
                Tree->DeleteNode(child);
                continue;
            }
            seen.insert(number);
        }
        ++i;
    }
}

void OrderSequenceNodes(TOpenedApplication& Parse, TVirtualStringTree* Tree)
{
    TVirtualNode* first = Tree ? Tree->GetFirst() : nullptr;
    // Only a whole application has several sequences to order; a one-sequence folder is left as it
    // is.
    if (!first || Parse.BackboneInfoManager->BackboneType != btApplication) return;
    const TApplicationInfo* app = Parse.ApplicationInfo;
    // The sequences are taken from the last to the first, and the node of each goes to the end, so
    // the tree shows them in the reverse of the application's order. For sequences A, B, C the
    // moves are C, then B, then A, which leaves C, B, A. Nodes that match no sequence end up
    // before them.
    for (int s = app->GetSubmissionCount() - 1; s >= 0; --s) {
        const TSubmissionInfo* sequence = app->GetSubmissionByIndex(s);
        if (!sequence) continue;
        for (int i = 0; i < first->ChildCount(); ++i) {
            TVirtualNode* child = childAt(first, i);
            if (child->Data.NodeType == ntCurrent) {
                // Moving the current view to the front shifts only nodes this loop has already
                // examined, so going on with the next position misses none.
                MoveNode(Tree, child, first, 0);
                continue;
            }
            if (child->Data.NodeType == ntSubmission && child->Data.SubmInfo
                && child->Data.SubmInfo->SequenceNumber == sequence->SequenceNumber) {
                MoveNode(Tree, child, first, first->ChildCount());
                // One node is moved for each sequence. A second node with the same number would
                // stay behind, so duplicates have to be removed before ordering.
                break;
            }
        }
    }
}

void FlattenSequenceNodes(TVirtualStringTree* Tree)
{
    TVirtualNode* app = Tree ? Tree->GetFirst() : nullptr;
    if (!app || app->Data.NodeType != ntApplication) return;
    // The sequence nodes in visiting order: each node's children last to first, parents first.
    std::vector<TVirtualNode*> sequences;
    std::vector<TVirtualNode*> stack;
    for (const auto& c : app->Children) stack.push_back(c.get());
    while (!stack.empty()) {
        TVirtualNode* n = stack.back();
        stack.pop_back();
        // The current view is passed over with everything below it, so nothing is lifted out of
        // it.
        if (n->Data.NodeType == ntCurrent) continue;
        if (n->Data.NodeType == ntSubmission) sequences.push_back(n);
        for (const auto& c : n->Children) stack.push_back(c.get());
    }
    // The moves come after the walk because they change the child lists it reads. Each node goes
    // to position 0, which undoes the reversed visiting order: sequences 1, 2, 3 in one group are
    // collected as 3, 2, 1 and end up as 1, 2, 3. The nodes that grouped them stay where they are.
    for (TVirtualNode* n : sequences)
        if (n->Parent != app) MoveNode(Tree, n, app, 0);
}

// ---- Empty containers ------------------------------------------------------------------------

namespace {

bool isHideableContainer(TNodeType kind)
{
    // The application, the current view and the leaf kinds are not in this list, so remainsShown
    // leaves their visibility alone even when nothing below them is shown.
    return kind == ntSubmission || kind == ntSection || kind == ntSTFCompositeSection || kind == ntSTFSection;
}

// Whether the node remains shown; hides the containers below it (and the node) that have
// nothing left to show. Children first, with a stack of the nodes entered, not by recursion
// (leaves nest in each other as deep as a chain of versions).
bool remainsShown(TVirtualStringTree* tree, TVirtualNode* node)
{
    struct Entered {
        TVirtualNode* node;
        std::size_t next = 0; // the child to enter next
        bool anyRemains = false;
    };
    // Whether `n` remains shown without a look at its children; unknown (nullopt) for a node whose
    // children decide.
    const auto shownAlone = [](const TVirtualNode* n) -> std::optional<bool> {
        // A placeholder stands for children that have not been read yet, so its container cannot
        // be judged empty. This is asked before Visible, so even a hidden placeholder keeps its
        // container.
        if (n->Data.NodeType == ntTempLoading) return true;
        // Nodes already hidden are not entered: they count as nothing to show, and this function
        // does not show them again.
        if (!n->Visible) return false;
        return std::nullopt;
    };
    if (const auto alone = shownAlone(node)) return *alone;
    std::vector<Entered> entered{{node}};
    bool remains = true;
    while (!entered.empty()) {
        Entered& top = entered.back();
        if (top.next < top.node->Children.size()) {
            // The position moves on before the child is pushed, so that the walk resumes with the
            // next sibling when it comes back to this node.
            TVirtualNode* child = top.node->Children[top.next++].get();
            if (const auto alone = shownAlone(child)) {
                if (*alone) top.anyRemains = true;
            } else {
                // Pushing may reallocate the stack and leave the reference top dangling. The loop
                // starts over right after this and fetches it anew.
                entered.push_back({child});
            }
            continue;
        }
        TVirtualNode* n = top.node;
        remains = true;
        // By now all children are decided. Take a sequence holding one section whose only leaf is
        // hidden: the section has no child left to show and is hidden, so it reports nothing
        // upwards and the sequence is hidden too. A container without child nodes is left as it
        // is.
        if (n->ChildCount() > 0 && !top.anyRemains && isHideableContainer(n->Data.NodeType)) {
            tree->SetIsVisible(n, false);
            remains = false;
        }
        entered.pop_back();
        if (!entered.empty() && remains) entered.back().anyRemains = true;
    }
    // The start node is the last one popped, so the value left here is its own result.
    return remains;
}

} // namespace

void HideEmptyContainers(TTreeHost& Host, TVirtualStringTree* Tree)
{
    TVirtualNode* first = Tree ? Tree->GetFirst() : nullptr;
    if (!first) return;
    {
        // The flag is set for as long as nodes are being hidden, so that whoever asks the host can
        // tell these changes from others.
        RemovingNonChildNodesScope removing(Host);
        // The first node itself stays shown even when all of its children are hidden.
        for (const auto& c : first->Children)
            if (c->Visible) remainsShown(Tree, c.get());
        Tree->viewport()->update();
    }
    // The events are pumped after the scope has ended, so their handlers find the removing flag at
    // its old value.
    PumpEvents();
}

void ApplyEmptyNodeVisibility(TTreeHost& Host, TVirtualStringTree* Tree, TVirtualNode* Node)
{
    if (!Tree || !Node || Node->Data.NodeType == ntTempLoading) return;
    RemovingNonChildNodesScope removing(Host);
    const auto apply = [&](TVirtualNode* n) {
        const TNodeType kind = n->Data.NodeType;
        if (n->ChildCount() == 0 || kind == ntLeaf || kind == ntSTFLeaf || kind == ntCurrent || kind == ntApplication)
            return;
        // One visible child is enough to leave the node alone; its own visibility is then not
        // changed in either direction.
        for (const auto& c : n->Children)
            if (c->Visible) return;
        // Unlike HideEmptyContainers, this works both ways: with ShowEmptySections on, a node
        // whose children are all hidden is shown again.
        Tree->SetIsVisible(n, Host.ConfigItem.ShowEmptySections);
    };
    // The node comes first because its new visibility is part of what decides its parent. Only one
    // level up is updated, not the whole chain.
    apply(Node);
    if (Node->Data.NodeType != ntApplication)
        if (TVirtualNode* parent = parentOf(Tree, Node)) apply(parent);
}

// ---- Study tagging files in a tree -----------------------------------------------------------

bool IsSTFXmlLeafNode(const TVirtualStringTree* /*Tree*/, const TVirtualNode* Node)
{
    return Node && Node->Data.NodeType == ntLeaf && IsSTFLeaf(Node->Data.LeafInfo);
}

bool HasSTFXmlLeafBelow(TTreeHost& Host, const TVirtualStringTree* Tree, const TVirtualNode* Node)
{
    if (!Node) return false;
    const bool found = anyBelow(Node, [Tree](const TVirtualNode* n) { return IsSTFXmlLeafNode(Tree, n); });
    // The flag is only raised here and in the two searches below. A caller that wants an answer
    // for one branch has to clear it first, as buildStudyLevel does.
    if (found) Host.SetStudyLeafFound(true);
    return found;
}

bool IsSTFCandidateLeaf(const TOpenedApplication* Doc, const TVirtualStringTree* Tree, const TVirtualNode* Node)
{
    if (!Tree || !Node) return false;
    // The lists differ: au and th count for leaves but not for sections. The comparison is
    // case-sensitive, so the region has to be in lower case.
    static const QStringList leafRegions{"eu", "ca", "za", "gc", "ch", "au", "th"};
    static const QStringList sectionRegions{"eu", "ca", "za", "gc", "ch"};
    const QString region = regionOfFolder(Doc);
    const TItemNodeInfo& r = Node->Data;
    // For region eu, a leaf whose SectionValue is node-extension is a candidate below m4 or m5 but
    // not below m3. In a region outside the list no leaf qualifies.
    if (r.NodeType == ntLeaf && r.LeafInfo && leafRegions.contains(region))
        return r.LeafInfo->SectionValue == QLatin1String("node-extension") && isModuleOf45(GetNodeModule(Tree, Node));
    if (r.NodeType == ntSection && r.SectionInfo && sectionRegions.contains(region))
        return r.SectionInfo->TagName == QLatin1String("node-extension") && isModuleOf45(GetNodeModule(Tree, Node));
    return false;
}

bool HasSTFLeafNode(TTreeHost& Host, const TVirtualStringTree* Tree, const TVirtualNode* Node)
{
    if (!Node) return false;
    const TOpenedApplication* doc = Host.Document().get();
    // Node itself is tested as well, unlike in HasSTFXmlLeafBelow, which looks only at what is
    // below it.
    const bool found = IsSTFCandidateLeaf(doc, Tree, Node)
        || anyBelow(Node, [doc, Tree](const TVirtualNode* n) { return IsSTFCandidateLeaf(doc, Tree, n); });
    if (found) Host.SetStudyLeafFound(true);
    return found;
}

bool HasSTFCompositeBelow(TTreeHost& Host, const TVirtualStringTree* /*Tree*/, const TVirtualNode* Node)
{
    if (!Node) return false;
    const bool found = anyBelow(Node, [](const TVirtualNode* n) { return n->Data.NodeType == ntSTFCompositeSection; });
    if (found) Host.SetStudyLeafFound(true);
    return found;
}

void RefreshStudyViewNodes(TVirtualStringTree* Tree)
{
    if (!Tree) return;
    {
        TTreeUpdateScope update(Tree);
        std::vector<TVirtualNode*> nodes;
        Tree->Walk(nullptr, [&nodes](TVirtualNode* n) { nodes.push_back(n); });
        // The root is put in front so that the top-level nodes are also examined as somebody's
        // children.
        nodes.insert(nodes.begin(), Tree->RootNode());
        for (TVirtualNode* n : nodes) {
            for (const auto& c : n->Children) {
                TVirtualNode* child = c.get();
                // Once a study is met among the children, the rest of that level is left out.
                if (child->Data.NodeType == ntSTFCompositeSection) break;
                TVirtualNode* firstChild = child->FirstChild();
                // Only a node with at least two children, the first of them a study, needs the
                // refresh and the sort.
                if (child->ChildCount() > 1 && firstChild->Data.NodeType == ntSTFCompositeSection) {
                    const bool expanded = Tree->IsExpanded(child);
                    // Switching the expansion over and back makes the tree handle the node anew
                    // and ends in the state it started from.
                    Tree->SetExpanded(child, !expanded);
                    Tree->SetExpanded(child, expanded);
                    Tree->Sort(child, false);
                }
            }
        }
    }
    Tree->viewport()->update();
}

void DeletePlaceholders(const TTreeHost& Host, TVirtualStringTree* Outline, TVirtualStringTree* Category)
{
    // Only the study tree in front is worked on: the category tree for wiCategory, the outline for
    // any other value.
    TVirtualStringTree* tree = Host.StudyTreeInFront() == wiCategory ? Category : Outline;
    if (!tree) return;
    // The nodes are collected first, because deleting them during the walk would change the lists
    // being walked.
    std::vector<TVirtualNode*> placeholders;
    tree->Walk(nullptr, [&placeholders](TVirtualNode* n) {
        if (n->Data.NodeType == ntTempLoading) placeholders.push_back(n);
    });
    // Deepest first, so that no placeholder goes with another one's subtree before its turn.
    for (auto it = placeholders.rbegin(); it != placeholders.rend(); ++it) tree->DeleteNode(*it);
}

void AddPlaceholders(const TTreeHost& Host, TVirtualStringTree* Outline, TVirtualStringTree* Category)
{
    TVirtualStringTree* tree = Host.StudyTreeInFront() == wiCategory ? Category : Outline;
    if (!tree) return;
    std::vector<TVirtualNode*> empty;
    tree->Walk(nullptr, [&empty](TVirtualNode* n) {
        // Only studies without any child get a placeholder, so calling this again adds no second
        // one.
        if (n->Data.NodeType == ntSTFCompositeSection && n->ChildCount() == 0) empty.push_back(n);
    });
    for (TVirtualNode* n : empty) {
        AddLoadingNode(tree, n, QStringLiteral("..."));
        tree->SetExpanded(n, false);
    }
}

void ResetCompositeSections(TVirtualStringTree* Tree)
{
    if (!Tree) return;
    std::vector<TVirtualNode*> composites;
    Tree->Walk(nullptr, [&composites](TVirtualNode* n) {
        if (n->Data.NodeType == ntSTFCompositeSection) composites.push_back(n);
    });
    // A composite below another one goes with its parent's children: reset the outer ones only.
    std::unordered_set<const TVirtualNode*> set(composites.begin(), composites.end());
    for (TVirtualNode* n : composites) {
        bool inner = false;
        for (const TVirtualNode* p = n->Parent; p && !inner; p = p->Parent) inner = set.count(p) > 0;
        if (inner) continue;
        Tree->SetExpanded(n, false);
        Tree->DeleteChildren(n);
        AddLoadingNode(Tree, n, QStringLiteral("..."));
    }
}

TVirtualNode* FindStudyNode(TVirtualNode* Parent, const QString& StudyID, TSTFLeafInfo** Study)
{
    // The output is cleared before anything else, so a caller that passes Study finds null there
    // when no study matches.
    if (Study) *Study = nullptr;
    if (!Parent) return nullptr;
    for (const auto& c : Parent->Children) {
        TVirtualNode* n = c.get();
        const TItemNodeInfo& r = n->Data;
        // Only direct children are searched, and a hidden study does not count as a match. The
        // record must have its STFLeafInfo, so a returned node always comes with a usable Study.
        if (!n->Visible || r.NodeType != ntSTFCompositeSection || !r.STFLeafInfo) continue;
        if (r.STFLeafInfo->STFStudyID.compare(StudyID, Qt::CaseInsensitive) != 0) continue;
        if (Study) *Study = r.STFLeafInfo;
        return n;
    }
    return nullptr;
}

// ---- Study outline builders ------------------------------------------------------------------

namespace {

// Holds what the recursive build passes along. The references belong to the caller of
// BuildStudyTree, so the object must not outlive that call. runningID is shared by all levels,
// which keeps the numbering continuous.
struct StudyBuild {
    TTreeHost& host;
    TOpenedApplication& parse;
    TVirtualStringTree* source;
    TVirtualStringTree* study;
    int& runningID;
};

void copyStudySections(TTreeHost& host, TVirtualStringTree* source, TVirtualStringTree* study, TVirtualNode* sourceNode,
                       TVirtualNode* studyNode)
{
    for (int i = 0; i < sourceNode->ChildCount(); ++i) {
        TVirtualNode* child = childAt(sourceNode, i);
        // A node without children is skipped, even when it is itself a study section.
        if (child->ChildCount() == 0) continue;
        host.ShowStatusText(LangTextOrKey("msg.mainunit.building.study.view"));
        PumpEvents();
        // Only the branches that lead to a study are shown.
        if (!holdsStudySection(child)) continue;
        // Sections inside m4 and m5 are dissolved: their content goes under the study node in use.
        // The module's own section gets no module from GetNodeModule and is copied. For m4, m4-2
        // and a study section nested in that order, the study appears directly below m4.
        if (child->Data.NodeType == ntSection && isModuleOf45(GetNodeModule(source, child))) {
            copyStudySections(host, source, study, child, studyNode);
            continue;
        }
        TVirtualNode* copy = copyNode(study, studyNode, child);
        if (child->Data.NodeType == ntStudySection && child->Data.StudySection) {
            // The leaves of a study come from its StudyLeafList, not from the child nodes of the
            // source, so there is no further descent here.
            for (TLeafInfo* leaf : child->Data.StudySection->StudyLeafList) {
                TVirtualNode* leafNode = AddKindNode(study, copy, ntLeaf);
                leafNode->Data.LeafInfo = leaf;
                // This points into the record of the copied study node, so the leaf must not
                // outlive that node.
                leafNode->Data.ParentItemNodeInfo = &copy->Data;
            }
            continue;
        }
        copyStudySections(host, source, study, child, copy);
    }
}

// The leaf of `sequence` read from its backbone whose ID is `id`.
TLeafInfo* backboneLeafOf(const TSubmissionInfo* sequence, const QString& id)
{
    if (!sequence) return nullptr;
    // An ID alone is not enough: a leaf with the same ID that was read from another file of the
    // sequence is passed over. Only an OwnerFileName ending in index.xml counts, in any letter
    // case.
    for (const TItemNodeInfo* r : sequence->ItemNodeInfoList)
        if (r && r->NodeType == ntLeaf && r->LeafInfo && r->LeafInfo->ID == id
            && r->LeafInfo->OwnerFileName.endsWith(QLatin1String("index.xml"), Qt::CaseInsensitive))
            return r->LeafInfo;
    return nullptr;
}

QString operationLeafSequenceOf(const TLeafInfo* leaf)
{
    // A missing leaf or sequence gives an empty string, so the comparison in addStudy needs no
    // null checks of its own.
    return leaf && leaf->SubmInfo ? leaf->SubmInfo->SequenceNumber : QString();
}

// A study tagging file leaf node made a study below `studyNode`, unless the study is there
// already (then it only gains this version) or no version of it can be shown.
void addStudy(StudyBuild& b, TVirtualNode* leafNode, PItemNodeInfo parentRecord, TVirtualNode* studyNode)
{
    TLeafInfo* K = leafNode->Data.LeafInfo;
    if (!K) return;
    auto* S = b.parse.Store().New<TSTFLeafInfo>();
    S->LeafID = K->ID;
    S->LeafOperation = K->operation;
    S->Section = K->Section;
    S->STFLeafInfoList = GetLeafVersionList(b.parse, K);
    const auto at = std::find(S->STFLeafInfoList.begin(), S->STFLeafInfoList.end(), K);
    // The place of this leaf among its versions, counted from 0, or -1 when the list does not hold
    // it. As the second of three versions it gets 1.
    S->LeafIndex = at == S->STFLeafInfoList.end() ? -1 : int(at - S->STFLeafInfoList.begin());

    bool read = false;
    // The versions are read from the end of the list towards its start. The first one that can be
    // read supplies the title, study ID, categories and file name; one that cannot be read is
    // passed over.
    for (auto it = S->STFLeafInfoList.rbegin(); it != S->STFLeafInfoList.rend(); ++it) {
        TLeafInfo* V = *it;
        // A newer version that is no study tagging file (a deletion) ends the study.
        if (!IsSTFLeaf(V)) return;
        TSTFLeafInfo* F = TApplicationReader(b.parse).ParseSTFLeafInfo(V->url, true);
        if (!F) continue;
        if (!read) {
            S->STFTitle = F->STFTitle;
            S->STFStudyID = F->STFStudyID;
            S->STFCategoryList = F->STFCategoryList;
            S->STFFileName = F->STFFileName;
            read = true;
        }
        TSTFLeafInfo* existing = nullptr;
        // Each readable version is looked up by its own study ID, so a study whose ID changed
        // between versions is still found through an earlier one. Without a match the loop tries
        // the next older version.
        if (!FindStudyNode(studyNode, F->STFStudyID, &existing)) continue;
        TLeafInfo* version = backboneLeafOf(V->SubmInfo, S->LeafID);
        // ID and sequence number are compared rather than pointers, so another object for the same
        // version is not added a second time.
        const bool listed = std::any_of(existing->STFLeafInfoList.begin(), existing->STFLeafInfoList.end(),
                                        [version](const TLeafInfo* l) {
                                            return version && l && l->ID == version->ID
                                                && operationLeafSequenceOf(l) == operationLeafSequenceOf(version);
                                        });
        if (version && !listed) existing->STFLeafInfoList.push_back(version);
        // The study already has its node, so no second one is made, whether or not a version was
        // added.
        return;
    }
    if (!read) return;
    TVirtualNode* node = AddKindNode(b.study, studyNode, ntSTFCompositeSection);
    node->Data.STFLeafInfo = S;
    node->Data.STFDocContentIndex = -1;
    node->Data.ParentItemNodeInfo = parentRecord;
    // The placeholder gives the study a child, so its row can be opened before its documents are
    // read. It also keeps buildStudyLevel from removing the branch as empty.
    AddLoadingNode(b.study, node, QStringLiteral("..."));
}

// A leaf node of the source alone: a study tagging file becomes a study, a candidate a leaf node.
void addLeafAlone(StudyBuild& b, TVirtualNode* leafNode, PItemNodeInfo parentRecord, TVirtualNode* studyNode)
{
    // This test comes first, so a study tagging file that would also pass as a candidate becomes a
    // study and not a plain leaf.
    if (IsSTFXmlLeafNode(b.source, leafNode)) {
        addStudy(b, leafNode, parentRecord, studyNode);
    } else if (IsSTFCandidateLeaf(&b.parse, b.source, leafNode)) {
        TVirtualNode* node = AddKindNode(b.study, studyNode, ntLeaf);
        node->Data.LeafInfo = leafNode->Data.LeafInfo;
        node->Data.ParentItemNodeInfo = parentRecord;
        // The number follows the order in which the candidate leaves are added, across all
        // branches of the build. Studies take no number.
        node->Data.orderIndex = b.runningID++;
    }
}

// Every leaf node below `sourceNode` (leaves nested in leaves too), in the order of the rows,
// each with the same study node. Walked with a stack of the nodes entered, not by recursion:
// leaves nest in each other as deep as a chain of versions.
void addStudyNodes(StudyBuild& b, TVirtualNode* sourceNode, PItemNodeInfo parentRecord, TVirtualNode* studyNode)
{
    // Each entry holds a node and the position of the child to visit next. With leaf A holding B,
    // followed by leaf C, the visits are A, B, C.
    std::vector<std::pair<TVirtualNode*, int>> entered{{sourceNode, 0}};
    while (!entered.empty()) {
        TVirtualNode* node = entered.back().first;
        const int next = entered.back().second;
        if (next >= node->ChildCount()) {
            entered.pop_back();
            continue;
        }
        // The position is stored before a child is pushed, as the push may reallocate the stack.
        // For the same reason node and next are copies.
        entered.back().second = next + 1;
        TVirtualNode* child = childAt(node, next);
        // Children of other kinds are not added themselves, but the leaves below them are.
        if (child->Data.NodeType == ntLeaf) addLeafAlone(b, child, parentRecord, studyNode);
        if (child->ChildCount() > 0) entered.push_back({child, 0});
    }
}

// A leaf node of the source, then the leaves nested in it, with the same study node.
void addLeaf(StudyBuild& b, TVirtualNode* leafNode, PItemNodeInfo parentRecord, TVirtualNode* studyNode)
{
    addLeafAlone(b, leafNode, parentRecord, studyNode);
    if (leafNode->ChildCount() > 0) addStudyNodes(b, leafNode, parentRecord, studyNode);
}

void buildStudyLevel(StudyBuild& b, TVirtualNode* sourceNode, PItemNodeInfo parentRecord, TVirtualNode* studyNode)
{
    for (int i = 0; i < sourceNode->ChildCount(); ++i) {
        TVirtualNode* child = childAt(sourceNode, i);
        PumpEvents();
        const TNodeType kind = child->Data.NodeType;
        if (child->ChildCount() > 0) {
            // The searches on the next lines only raise the flag, so it is cleared for each
            // branch. Afterwards it tells about the last branch examined, not about the whole
            // tree.
            b.host.SetStudyLeafFound(false);
            const bool leads = HasSTFXmlLeafBelow(b.host, b.source, child) || HasSTFLeafNode(b.host, b.source, child)
                || HasSTFCompositeBelow(b.host, b.source, child);
            // The first search looks only below the child, so a study tagging file with nothing
            // relevant nested in it needs this extra test to be kept.
            if (!leads && !IsSTFXmlLeafNode(b.source, child)) continue;
        }
        if (kind == ntSubmission || kind == ntSection) {
            // A container without children leads to no study.
            if (child->ChildCount() == 0) continue;
            // The copy is made before anything below it is known, because the recursion needs a
            // node to add to.
            TVirtualNode* copy = copyNode(b.study, studyNode, child);
            // From here on the parent record is that of the copy, so the studies and leaves placed
            // below refer to the new tree and not to the source.
            buildStudyLevel(b, child, &copy->Data, copy);
            // Nothing below it became a study (a deleted or unreadable one): the branch goes.
            if (copy->ChildCount() == 0) b.study->DeleteNode(copy);
        } else if (kind == ntSTFCompositeSection) {
            // A study already present in the source is copied with its record only. Its children
            // are replaced by a placeholder.
            TVirtualNode* copy = copyNode(b.study, studyNode, child);
            AddLoadingNode(b.study, copy, QStringLiteral("..."));
        } else if (kind == ntLeaf) {
            // A leaf makes no level of its own: it and the leaves nested in it all go under the
            // same study node.
            addLeaf(b, child, parentRecord, studyNode);
        }
    }
}

} // namespace

void CopyStudySections(TTreeHost& Host, TVirtualStringTree* SourceTree, TVirtualStringTree* StudyTree,
                       TVirtualNode* SourceNode, TVirtualNode* StudyNode)
{
    if (!SourceTree || !StudyTree || !SourceNode || !StudyNode) return;
    copyStudySections(Host, SourceTree, StudyTree, SourceNode, StudyNode);
}

void BuildStudyTree(TTreeHost& Host, TOpenedApplication& Parse, TVirtualStringTree* SourceTree,
                    TVirtualStringTree* StudyTree, TVirtualNode* SourceNode, PItemNodeInfo ParentRecord,
                    TVirtualNode* StudyNode)
{
    if (!SourceTree || !StudyTree || !SourceNode || !StudyNode) return;
    Host.ShowStatusText(LangTextOrKey("msg.mainunit.building.study.view"));
    // The numbering starts at 1 for each call, so two builds into one tree would repeat numbers.
    int runningID = 1;
    StudyBuild b{Host, Parse, SourceTree, StudyTree, runningID};
    buildStudyLevel(b, SourceNode, ParentRecord, StudyNode);
}

// ---- NeeS folders and the "Go to:" list ------------------------------------------------------

namespace {

QString withTrailingSlash(QString path)
{
    // The paths below are made by plain joining, which needs exactly this form: docs\m1 becomes
    // docs/m1/, and a path already ending in a slash gets no second one.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

void noteTocPdf(TTreeHost& host, const QString& fileName) { host.NoteNeeSTocPdf(fileName); }

void addFolder(TTreeHost& host, TVirtualStringTree* tree, TVirtualNode* node, const QString& folderPath,
               QSet<QString>& entered)
{
    // A folder reached again (through a hard or bind mount) is not read twice.
    const QString canonical = QFileInfo(folderPath).canonicalFilePath();
    // The canonical path is empty when the folder does not exist, and the walk ends there without
    // adding anything.
    if (canonical.isEmpty() || entered.contains(canonical)) return;
    entered.insert(canonical);
    // Hidden and system entries are listed too. Folders come before files, each group by name
    // without regard to case, and the nodes are added in that order.
    const QFileInfoList entries =
        QDir(folderPath)
            .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                           QDir::Name | QDir::IgnoreCase | QDir::DirsFirst);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        // Links to folders are not followed: a link loop cannot make the walk endless, and what
        // is shown is what the folder holds.
        if (entry.isDir() && entry.isSymLink()) continue;
        // Nor are links that lead nowhere (or to themselves).
        if (!entry.isDir() && !entry.isFile()) continue;
        if (entry.isDir()) {
            TVirtualNode* folder = AddKindNode(tree, node, ntPhysicsFolder);
            auto info = std::make_unique<TPhysicsFolderInfo>();
            info->LongFolderName = folderPath + name;
            info->FolderName = name;
            // The record holds a plain pointer and OwnedObject keeps the object alive with the
            // node. The pointer has to be taken first, because info is empty after the move.
            folder->Data.PhysicsFolderInfo = info.get();
            folder->OwnedObject = std::move(info);
            // The path is passed with its slash, as the joining one level down expects. The set of
            // entered folders is shared by the whole walk.
            addFolder(host, tree, folder, folderPath + name + QLatin1Char('/'), entered);
        } else {
            TVirtualNode* file = AddKindNode(tree, node, ntPhysicsFile);
            auto info = std::make_unique<TPhysicsFileInfo>();
            info->LongFileName = folderPath + name;
            info->FileName = name;
            info->FileSize = entry.size();
            file->Data.PhysicsFileInfo = info.get();
            file->OwnedObject = std::move(info);
            // Every file name is reported, whatever it is; choosing the table-of-contents files is
            // left to the host.
            noteTocPdf(host, name);
        }
    }
}

} // namespace

void AddFolderToTree(TTreeHost& Host, TVirtualStringTree* Tree, TVirtualNode* Node, const QString& RootPath,
                     const QString& FolderPath)
{
    Q_UNUSED(RootPath);
    // A blank path has to stop here: withTrailingSlash would turn an empty one into "/", and the
    // walk would read the whole file system.
    if (!Tree || FolderPath.trimmed().isEmpty()) return;
    QSet<QString> entered;
    TTreeUpdateScope update(Tree);
    addFolder(Host, Tree, Node, withTrailingSlash(FolderPath), entered);
}

QString NeesTocPdfName(int Index)
{
    if (Index == 0) return QStringLiteral("ctd-toc.pdf");
    // Index 3 gives m3-toc.pdf. Any index outside 0 to 5 gives an empty name, which OpenNeesTocPdf
    // takes as nothing to do.
    if (Index >= 1 && Index <= 5) return QStringLiteral("m%1-toc.pdf").arg(Index);
    return {};
}

int OpenNeesTocPdf(TVirtualStringTree* NeesTree, int Index, const std::function<void(TVirtualNode*)>& Open)
{
    const QString name = NeesTocPdfName(Index);
    if (!NeesTree || name.isEmpty() || NeesTree->TopLevelCount() == 0) return 0;
    // The matches are collected before any is opened, so that whatever Open does cannot disturb
    // the walk.
    std::vector<TVirtualNode*> found;
    NeesTree->Walk(nullptr, [&](TVirtualNode* n) {
        if (n->Data.NodeType == ntPhysicsFile && n->Data.PhysicsFileInfo
            && n->Data.PhysicsFileInfo->FileName.compare(name, Qt::CaseInsensitive) == 0)
            found.push_back(n);
    });
    // The same name may occur in several folders, and each match is opened. The focus stays on the
    // last one.
    for (TVirtualNode* n : found) {
        NeesTree->SetFocusedNode(n);
        if (Open) Open(n);
    }
    // This counts the files found, even when no Open function was given.
    return int(found.size());
}

TVirtualNode* GoToSequenceListEntry(TVirtualStringTree* Tree, int ItemIndex)
{
    if (!Tree) return nullptr;
    // The tree takes the keyboard focus even when the index leads to no node.
    Tree->setFocus();
    TVirtualNode* first = Tree->GetFirst();
    // Entry 0 is the first node itself and the others are its children: entry 3 picks the child at
    // position 2. An index past the last child gives null and leaves the focused node unchanged.
    TVirtualNode* target = !first || ItemIndex < 0 ? nullptr : ItemIndex == 0 ? first : childAt(first, ItemIndex - 1);
    if (target) Tree->SetFocusedNode(target);
    return target;
}

std::vector<TVirtualNode*> ShowHoldersOfShownLeaves(TVirtualStringTree* Tree, TVirtualNode* Node,
                                                    const std::function<bool(TVirtualNode*)>& mayShow)
{
    std::vector<TVirtualNode*> lifted;
    if (!Tree) return lifted;
    auto isLeaf = [](const TVirtualNode* n) { return n->Data.NodeType == ntLeaf || n->Data.NodeType == ntSTFLeaf; };
    std::vector<TVirtualNode*> shownLeaves;
    Tree->Walk(Node, [&](TVirtualNode* n) {
        // Only a visible leaf that sits directly in another leaf can be held back by a hidden
        // holder. The leaves are collected first, because the visibility of nodes is changed
        // afterwards.
        if (isLeaf(n) && n->Visible && n->Parent && isLeaf(n->Parent)) shownLeaves.push_back(n);
    });
    // A holder the walk up from one leaf reached has had everything above it done: the walk up
    // from another leaf stops there (a long chain of leaves nested in each other is walked once,
    // not once per leaf).
    std::unordered_set<const TVirtualNode*> reached;
    for (TVirtualNode* n : shownLeaves)
        for (TVirtualNode* p = n->Parent; p && isLeaf(p); p = p->Parent) {
            if (!reached.insert(p).second) break;
            if (!p->Visible) {
                // A holder a filter keeps hidden hides what is nested in it, as any hidden node.
                if (mayShow && !mayShow(p)) break;
                Tree->SetIsVisible(p, true);
                // The caller gets exactly the nodes whose visibility was changed here, the nearest
                // holder of a leaf before those further up, and can use the list to hide them
                // again.
                lifted.push_back(p);
            }
        }
    return lifted;
}
