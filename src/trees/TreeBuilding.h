#pragma once
// Filling the navigation trees from the model and from the backbone XML: the root nodes of an
// open, the "loading" placeholder that makes a node lazy, a sequence's nodes (from the parsed
// model for Japan, from its files elsewhere), the metadata subtree of a sequence, and the current
// view, all sequences merged, restructured by lifecycle and in logical order when asked.
//
// Nodes point at model objects (owned by the model store); the per-node objects made here
// (placeholder and metadata texts) belong to their node.

#include "foundation/ApplicationInfo.h"
#include "foundation/ItemNodeInfo.h"
#include "foundation/ModelStore.h"
#include "foundation/SectionInfo.h"
#include "foundation/SubmissionInfo.h"
#include "foundation/Xml.h"
#include "parsing/CurrentView.h"

#include <QString>

#include <functional>

class StringList;
class TReadLeafIndex;
class TApplicationReader;
class TOpenedApplication;
class TVirtualStringTree;
struct TVirtualNode;

// Clears the tree and adds the application node with its current-view node, which holds one
// placeholder; fills the application's caption, region and drug names from its oldest sequence.
void AddApplicationToTreeView(TOpenedApplication& Doc, TVirtualStringTree* TreeView, TVirtualNode* ParentNode);
// The same for a folder that is one sequence: application node, sequence node, placeholder.
void AddSingleSubmissionToTreeView(TOpenedApplication& Doc, TVirtualStringTree* TreeView, TVirtualNode* ParentNode);
// Caption, region and drug names of application `A` taken from its sequence `S`.
void FillApplicationCaption(TApplicationInfo* A, TSubmissionInfo* S);

// A placeholder child ("str.loading" + `suffix`) under `ParentNode`.
TVirtualNode* AddLoadingNode(TVirtualStringTree* TreeView, TVirtualNode* ParentNode, const QString& suffix = {});
// Whether the node's first child is a placeholder.
bool HasLoadingChild(TVirtualNode* Node);

// A Japanese sequence node on its first expansion: its metadata and every section of its
// SectionsList with the whole subtree. Nothing for another kind of node.
void AddSubNodesToSubmissionNode(TOpenedApplication& Doc, TVirtualStringTree* TreeView, TVirtualNode* ParentNode);
// The metadata subtree of one sequence. Without a tree (see AddKindNode), on any thread: it only
// reads the sequence's records, the program's captions and texts.
void AddMetaDataNodes(const TOpenedApplication& Doc, TVirtualStringTree* TreeView, TSubmissionInfo* SubmInfo,
                      TVirtualNode* ParentNode);
// The field nodes of one regional record, labelled from the metadata label file `IniFileName`.
void AddObjectFieldNodes(const TModelObject* Obj, TVirtualStringTree* TreeView, const QString& IniFileName,
                         TVirtualNode* ParentNode);
// CreateSectionInfo plus the relative path below the tree node the section is added under.
TSectionInfo* CreateChildSectionInfo(TApplicationReader& Parse, TVirtualStringTree* TreeView, TVirtualNode* ParentNode,
                                     TSubmissionInfo* SubmInfo, const xml::Node& Node);

// A sequence node of any region but Japan on its first expansion, from its backbone and regional
// files. Throws std::runtime_error when a file cannot be read.
void AddSubNodesToNode(TOpenedApplication& Doc, TVirtualStringTree* TreeView, TVirtualNode* ParentNode);
// How the rows of the current view join the tree when they are built in parts: first its top
// sections, still empty, then the rows below each top section as soon as that section is walked.
// Each part is built under a staging node (outside the tree) and handed over, to be sorted, given
// its states and inserted in one go.
struct TCurrentViewParts {
    // The top sections, children of `staging`.
    std::function<void(TVirtualNode* staging)> FirstLevel;
    // The rows below the top section `section`, children of `staging`.
    std::function<void(TVirtualNode* section, TVirtualNode* staging)> SectionRows;
    // The leaves' records are made on a thread of their own ahead of the rows (TLeafRecordsAhead);
    // off, the rows' walk reads every leaf itself (the same records).
    bool LeafRecordsAhead = true;
    // The rows of each top section are made once that thread has made the section's records, so
    // that they take every one of them (for tests: otherwise which ones they take depends on the
    // threads' pace).
    bool LeafRecordsAheadFirst = false;
    // When given, told how many of the rows' leaf records were made ahead.
    std::size_t* LeafRecordsTakenAhead = nullptr;
    // How many threads make them (0: as many as the machine's cores allow, see TLeafRecordsAhead).
    int LeafRecordThreads = 0;
};

// The current-view node on its first expansion: the sequences of `SpecialAppInfo` (null: the
// document's application) merged, restructured and walked. With `Parts`, the rows are built in parts as
// described there (ParentNode then is a staging node standing in for the current-view node);
// without, every row is added under ParentNode as it is made.
void AddSubNodesToCurrentNode(TOpenedApplication& Doc, TVirtualStringTree* TreeView, TVirtualNode* ParentNode,
                              TApplicationInfo* SpecialAppInfo = nullptr, const TCurrentViewParts* Parts = nullptr);
// The merged documents of the document's current view, as the view shows them and keeps
// them for the exports (for an export made before the view was shown, or without what it kept).
TMergedView BuildCurrentViewDocuments(TOpenedApplication& Doc);
// The recursive walker over the children of a backbone or regional element; the records it
// makes go to the reader's document.
void AddElementChildNodes(TApplicationReader& Parse, TVirtualStringTree* TreeView, const xml::Node& Element,
                          PItemNodeInfo ParentRecord, TSectionInfo* OwnerSection, TSubmissionInfo* SubmInfo,
                          TVirtualNode* ParentNode);
// The Japanese regional index below a content block.
void AddJPRegionalNodes(TApplicationReader& Parse, TVirtualStringTree* TreeView, const xml::Node& Element,
                        PItemNodeInfo ParentRecord, TSectionInfo* SectionInfo, TSubmissionInfo* SubmInfo,
                        TVirtualNode* ParentNode);
TSectionInfo* CreateJPSectionWithPath(TApplicationReader& Parse, TVirtualStringTree* TreeView, TVirtualNode* ParentNode,
                                      TSubmissionInfo* SubmInfo, const xml::Node& Node);

// The module-1 element of a regional root, by the root's name, looked for in one place only;
// `position` gets its index (0 or 1). Null when not found.
xml::Node FindModule1Element(const xml::Node& RegionalRoot, int* position = nullptr);
// US 3.3: moves the forms of the open application's entries into an "m1-1-forms" section at the
// top of module 1 (created when missing).
void MoveUS33FormsToModule1(const xml::Node& RegionalRoot, const QString& AppFolderName);

// What a sequence's fill does to its files before it reads them, on whichever thread loaded them
// (they touch only the documents and read the sequence's records, which the rows do not change).
// A sequence's backbone made ready for its rows: its comments removed and, with `leafAttributes`
// (the settings' leaf attributes, when the document thins the leaves it reads; not for Japanese
// applications, `AppRegion`), its leaves thinned the way the reading thins those it merges ahead:
// each leaf the reading made one record of gives up what that record holds, and its row takes it
// from the record, so that the rows share the reading's texts instead of holding a copy of each.
// Every leaf is first given its file, as the rows would give it. The records of the thinned
// leaves go into `readLeaves`. Answers whether a leaf was thinned.
bool PrepareSequenceBackbone(const xml::Node& Root, const StringList* leafAttributes, const QString& AppRegion,
                             const TSubmissionInfo& S, TReadLeafIndex& readLeaves);
// A sequence's regional document made ready for its rows: its comments removed and, in a US
// application, the forms moved into module 1 (MoveUS33FormsToModule1) when module 1 has sections.
// With `readLeaves` (the index of the reading's records of `S` its backbone's rows share), the
// records of the regional file's leaves are indexed there too: their rows share them as well.
void PrepareSequenceRegional(const xml::Node& RegionalRoot, const QString& AppRegion, const QString& AppFolderName,
                             const TSubmissionInfo* S = nullptr, TReadLeafIndex* readLeaves = nullptr);
