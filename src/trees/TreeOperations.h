#pragma once
// Small operations on the navigation trees that the views, lists, exports and review code share:
// where a node stands (its module, the current view above it), copies of node records, walks
// that collect the documents below a node, re-arranging sequence nodes, hiding containers left
// without visible children, finding study tagging files in a tree, the builders of the study
// outline, and the folder tree of a NeeS submission.
//
// Every operation takes the tree it works on; the main-window state the operations read or set
// (flags, configuration, status text) comes in as the tree host. Operations that ask about the
// application (its region, its sequences) take its document, or read the one the host's trees
// show. Main thread only.

#include "foundation/ItemNodeInfo.h"
#include "foundation/LeafInfo.h"
#include "foundation/StudyTagging.h"

#include <QString>

#include <functional>
#include <vector>

class QWidget;
class TOpenedApplication;
class TTreeHost;
class TVirtualStringTree;
struct TVirtualNode;

// ---- The host of a tree ----

// The host of the nearest widget holding the tree that has one: a widget given a host by
// SetTreeHost (the main window), or one that is a tree host itself; null when none has.
TTreeHost* HostOfTree(const TVirtualStringTree* Tree);
// Makes `Host` the host of the trees inside `Widget`; null takes it back.
void SetTreeHost(QWidget* Widget, TTreeHost* Host);

// ---- Where a node stands ----

// "m1" .. "m5": the first two characters of the tag name of the top-level section above the node
// (the section whose parent is neither a section nor a node of a deeper kind). The node itself
// does not count: a module section directly below a sequence node has no module. Empty when no
// such section is above the node.
QString GetNodeModule(const TVirtualStringTree* Tree, const TVirtualNode* Node);
// The node's parent is a current-view or sequence node.
bool IsModuleNode(const TVirtualNode* Node, const TVirtualStringTree* Tree);
// A section directly below a sequence or current-view node whose tag name starts with "m1".
bool IsModule1Node(const TVirtualStringTree* Tree, const TVirtualNode* Node);
// Some ancestor of the node is the current-view node.
bool IsNodeUnderCurrentView(const TVirtualStringTree* Tree, const TVirtualNode* Node);
// The child of the first top-level node that is the current-view node; null when none.
TVirtualNode* FindCurrentViewNode(const TVirtualStringTree* Tree);
// The module of a node for display: walking up from the node itself, the first section whose
// tag name (lower-cased) is not "node-extension" gives the first three characters of its tag
// name ("m1-" and so on); "Unknown" when no such section is found.
QString GetParentModuleName(const TVirtualStringTree* Tree, const TVirtualNode* ParentNode);
// The node and every node above it are visible.
bool IsNodeShown(const TVirtualNode* Node);

// ---- Node records ----

// Copies the record, texts included, when `Source` is not null (and `Dest` is not).
void CopyItemNodeInfo(const TItemNodeInfo* Source, TItemNodeInfo* Dest);

// ---- Moving nodes ----

// Moves `Node` with its subtree to position `Position` among the children of `NewParent` (null:
// the top level; a position outside the list: the end). The node and its record stay the same
// objects, so every pointer to them stays good. False, and nothing moved, when `NewParent` is
// the node itself or lies below it.
bool MoveNode(TVirtualStringTree* Tree, TVirtualNode* Node, TVirtualNode* NewParent, int Position);

// ---- Walks over a subtree ----

// Appends every node without children at or below `Node` (the node itself when it has none).
void CollectLeafNodes(const TVirtualStringTree* Tree, TVirtualNode* Node, std::vector<TVirtualNode*>& List);
// Expands the first top-level node, then each collapsed sequence node below it that has
// children (its placeholder counts), showing "msg.mainunit.processing.data" meanwhile.
void ExpandSubmissionNodes(TTreeHost& Host, TVirtualStringTree* Tree);
// Makes sure the nodes below `Node` are filled: every collapsed node with children is expanded
// and collapsed again (the tree's expansion handler fills lazy nodes), painting held back.
void LoadSubtree(TVirtualStringTree* Tree, TVirtualNode* Node);
// Expands the sequence and current-view nodes at and below `Node` that are collapsed, and hands
// every document leaf at or below it to `AddLeafToVerifyList`: the leaf of a leaf node, the
// linked leaf of a study-tagging-file leaf node.
void AddSubtreeToVerifyList(TVirtualStringTree* Tree, TVirtualNode* Node,
                            const std::function<void(TLeafInfo*)>& AddLeafToVerifyList);
// Loads the subtree (LoadSubtree) and hands every shown leaf and study-tagging-file leaf record
// at or below `Node` to `AddToOfflineList`. Showing the bookmarks page afterwards is the caller's.
void AddSubtreeToOfflineList(TVirtualStringTree* Tree, TVirtualNode* Node,
                             const std::function<void(PItemNodeInfo)>& AddToOfflineList);
// Loads the subtree and hands every shown node without children and every shown leaf or
// study-tagging-file leaf at or below `Node` to `AddToPrintList`, each once.
void AddSubtreeToPrintList(TVirtualStringTree* Tree, TVirtualNode* Node,
                           const std::function<void(PItemNodeInfo)>& AddToPrintList);

// ---- Sequence nodes ----

// Below the first top-level node: deletes every sequence node whose sequence number a sequence
// node before it already has.
void RemoveDuplicateSequenceNodes(TVirtualStringTree* Tree);
// For an open application: puts the sequence nodes below the first top-level node in ascending
// sequence order at the end of its children, the current-view node first.
void OrderSequenceNodes(TOpenedApplication& Parse, TVirtualStringTree* Tree);
// When the first top-level node is the application node: every sequence node nested below
// another node moves to the front of the application node's children. The current view's
// subtree is not entered.
void FlattenSequenceNodes(TVirtualStringTree* Tree);

// ---- Empty containers ----

// Hides the sequences, sections, study sections and study composites below the first top-level
// node that have children none of which remains shown: a hidden child counts as gone, a
// placeholder always remains. Nothing is shown again. The host's IsRemovingNonChildNodes() is true meanwhile.
void HideEmptyContainers(TTreeHost& Host, TVirtualStringTree* Tree);
// For the node and (unless it is the application node) its parent: a node with children that
// are all hidden, other than a leaf, study-tagging-file leaf, current-view or application node,
// is shown exactly when ConfigItem.ShowEmptySections is on. Nothing for a placeholder.
void ApplyEmptyNodeVisibility(TTreeHost& Host, TVirtualStringTree* Tree, TVirtualNode* Node);

// ---- Study tagging files in a tree ----

// A leaf node whose leaf is a study tagging file (IsSTFLeaf).
bool IsSTFXmlLeafNode(const TVirtualStringTree* Tree, const TVirtualNode* Node);
// Whether a node below `Node` is such a leaf; sets the host's StudyLeafFound when one is.
bool HasSTFXmlLeafBelow(TTreeHost& Host, const TVirtualStringTree* Tree, const TVirtualNode* Node);
// In regions "eu", "ca", "za", "gc", "ch", "au", "th" (of the folder of `Doc`): a leaf node of
// module 4 or 5 whose leaf's SectionValue is "node-extension"; in regions "eu", "ca", "za", "gc",
// "ch" also a section node of module 4 or 5 whose tag name is "node-extension".
bool IsSTFCandidateLeaf(const TOpenedApplication* Doc, const TVirtualStringTree* Tree, const TVirtualNode* Node);
// Whether the node or a node below it is a candidate; sets the host's StudyLeafFound when one is.
bool HasSTFLeafNode(TTreeHost& Host, const TVirtualStringTree* Tree, const TVirtualNode* Node);
// Whether a node below `Node` is a study composite; sets the host's StudyLeafFound when one is.
bool HasSTFCompositeBelow(TTreeHost& Host, const TVirtualStringTree* Tree, const TVirtualNode* Node);
// For each node: every child with more than one child whose first child is a study composite
// has its expansion toggled twice (its state kept) and its children ordered again; the walk over
// a node's children stops at a child that is itself a study composite.
void RefreshStudyViewNodes(TVirtualStringTree* Tree);
// Deletes every placeholder of the study tree in front (Host.StudyTreeInFront()).
void DeletePlaceholders(const TTreeHost& Host, TVirtualStringTree* Outline, TVirtualStringTree* Category);
// Every study composite without children of the study tree in front gets a placeholder and is
// collapsed.
void AddPlaceholders(const TTreeHost& Host, TVirtualStringTree* Outline, TVirtualStringTree* Category);
// Every study composite of the tree loses its children, gets a placeholder and is collapsed.
void ResetCompositeSections(TVirtualStringTree* Tree);
// The first shown study composite directly below `Parent` whose study ID equals `StudyID`
// (ignoring case); `Study` gets its study data. Null when none.
TVirtualNode* FindStudyNode(TVirtualNode* Parent, const QString& StudyID, TSTFLeafInfo** Study = nullptr);

// ---- Study outline builders ----

// The outline of a US 3.3 application: below `StudyNode`, copies of the branches of
// `SourceNode` that hold backbone study sections. Sections of modules 4 and 5 below the module
// section are passed through without a copy; a study section is copied with one leaf node per
// study leaf.
void CopyStudySections(TTreeHost& Host, TVirtualStringTree* SourceTree, TVirtualStringTree* StudyTree,
                       TVirtualNode* SourceNode, TVirtualNode* StudyNode);
// The outline of the studies below `SourceNode`: the sequences, sections and composites that
// lead to a study tagging file or a candidate are copied below `StudyNode`, the studies become
// composites with a placeholder.
void BuildStudyTree(TTreeHost& Host, TOpenedApplication& Parse, TVirtualStringTree* SourceTree,
                    TVirtualStringTree* StudyTree, TVirtualNode* SourceNode, PItemNodeInfo ParentRecord,
                    TVirtualNode* StudyNode);

// ---- NeeS folders and the sequence view's "Go to:" list ----

// Adds the entries of `FolderPath` below `Node`: sub-folders (read recursively) first, then
// files, each group by name ignoring case. A file named "ctd-toc.pdf", "m1-toc.pdf" ..
// "m5-toc.pdf" (any case) sets the matching flag of the host.
void AddFolderToTree(TTreeHost& Host, TVirtualStringTree* Tree, TVirtualNode* Node, const QString& RootPath,
                     const QString& FolderPath);
// The name of the NeeS table-of-contents PDF of module `Index` (0: "ctd-toc.pdf", 1 .. 5:
// "m1-toc.pdf" .. "m5-toc.pdf"); empty for other numbers.
QString NeesTocPdfName(int Index);
// Selects, focuses and hands to `Open` every file node of the NeeS tree named like the table of
// contents of module `Index` (ignoring case); answers how many.
int OpenNeesTocPdf(TVirtualStringTree* NeesTree, int Index, const std::function<void(TVirtualNode*)>& Open);
// The "Go to:" list of the sequence view: entry 0 selects and focuses the first top-level node,
// entry k the k-th child of it. Answers the node chosen (null when there is none).
TVirtualNode* GoToSequenceListEntry(TVirtualStringTree* Tree, int ItemIndex);

// A version in force may stand nested under versions that are not (a replacement of an appendix
// to a document deleted meanwhile). Shows every hidden leaf above a shown leaf at or below `Node`
// (null: the whole tree) that `mayShow` allows (null: every one), so that no shown document is
// out of reach, and answers them.
std::vector<TVirtualNode*> ShowHoldersOfShownLeaves(TVirtualStringTree* Tree, TVirtualNode* Node,
                                                    const std::function<bool(TVirtualNode*)>& mayShow = {});
