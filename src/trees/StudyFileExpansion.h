#pragma once
// Opening a study composite on its first expansion. A study tagging file groups the documents of
// one study under file tags; every tree shows the study as one composite node (kind
// ntSTFCompositeSection, record pointing at a TSTFLeafInfo) that starts with a placeholder child.
// Its first expansion reads the file and gives the composite one study section node
// (ntSTFSection) per distinct file tag, with one study leaf node (ntSTFLeaf) below it per
// document that carries the tag.
//
// Two forms exist:
// - single file: the sequence view, where a composite belongs to one sequence and shows the
//   study tagging file it was made from;
// - multi version: the trees that show several sequences at once (table of contents, study
//   outline and category trees, activity trees). The versions of the file across the sequences
//   are merged; in the current view documents no longer in force are left out, in the cumulative
//   view every version shows, lifecycle versions nested under each other.
//
// Study leaf records are also listed in their document's sequence (ItemNodeInfoList) while their
// node exists, so that the look-ups by file name find them; they leave the list when their node
// is deleted or their tree goes.
//
// Main thread only.

#include <QString>
#include <QStringList>

class TOpenedApplication;
class TTreeHost;
class TVirtualStringTree;
struct TVirtualNode;
class TApplicationInfo;

// The trees that use the multi-version form.
enum TSTFExpansionMember { semTableOfContents, semStudyViews, semActivity };

// How the multi-version form merges and nests, by member.
struct TSTFVersionsOptions {
    TSTFExpansionMember Member = semTableOfContents;
    // Every version of every document (cumulative view); otherwise only documents in force.
    bool Cumulative = false;
    // Nest lifecycle versions under each other.
    bool NestLifecycle = true;
    // Activity trees: the sequence numbers of the activity; versions, documents and lifecycle
    // partners of other sequences are left out.
    QStringList ActivitySequences;
};

// The options of a member from the state of the main window: the table of contents and the
// study trees follow the table-of-contents view type (the study trees are cumulative, and nest
// nothing, for an application of at most one sequence); the activity trees follow the activity
// view type. `Host` may be null (current view); `App` is the open application.
TSTFVersionsOptions STFVersionsOptionsFor(TSTFExpansionMember Member, const TTreeHost* Host,
                                          const TApplicationInfo* App, const QStringList& ActivitySequences = {});

// The single-file form. Reads the composite's study tagging file again in full; when it cannot
// be read the composite is left without children. Answers whether the composite had its
// placeholder (and so was opened now).
bool ExpandSTFCompositeSingleFile(TOpenedApplication& Doc, TVirtualStringTree* Tree, TVirtualNode* Composite);

// The multi-version form over the versions listed in the composite's STFLeafInfoList. A version
// that cannot be read ends the merge: the documents of the versions read before it are shown.
// Answers whether the composite had its placeholder.
bool ExpandSTFCompositeMultiVersion(TOpenedApplication& Doc, TVirtualStringTree* Tree, TVirtualNode* Composite,
                                    const TSTFVersionsOptions& Options);

// The form a tree uses, chosen by the tree's name: the sequence view ("VSTeCTDSV") the single
// file, the study trees ("VSTSTF", "VSTSTFCategoryView") the study-view member, every other tree
// the table-of-contents member. Activity trees call the multi-version form themselves with
// their sequences. Answers whether the composite was opened now.
bool ExpandSTFCompositeNode(TOpenedApplication& Doc, const TTreeHost* Host, TVirtualStringTree* Tree,
                            TVirtualNode* Composite);
// Whether the tree's composites use the single-file form.
bool UsesSingleFileForm(const TVirtualStringTree* Tree);
