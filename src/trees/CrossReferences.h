#pragma once
// Leaves that name the same file: finding them among the records of the open application and
// flagging the tree nodes that show them (the cross-reference suffix after the title). The
// background run over every leaf is trees/CrossReferenceJobs.h.
//
// Leaves are grouped by their normalised location (separators unified, case folded) in one hash
// table, so a collection over every leaf is one pass, not a comparison of every pair. A
// collection reads a snapshot taken on the main thread; every write to a record, a leaf or a tree
// happens on the main thread (but what a run reads of the leaves, which stays as the reading made
// it).

#include "foundation/ItemNodeInfo.h"
#include "foundation/LeafInfo.h"

#include <QList>
#include <QString>

#include <atomic>
#include <vector>

class TOpenedApplication;
class TVirtualStringTree;
class TWindowServing;
struct TVirtualNode;

// One leaf record as a collection sees it.
struct TCrossRefCandidate {
    PItemNodeInfo Record = nullptr;
    const TLeafInfo* Leaf = nullptr;
    QString Key; // normalised location; empty: the leaf names no file
    QString Sequence;
    QString ID;
    bool HasHref = false;
};

// A location in the form leaves are grouped by: "\" read as "/", case folded, trimmed.
QString NormalisedLocation(const QString& Location);

// What a candidate's Key holds as it is made.
enum class TCandidateKeys {
    Normalised, // the leaf's location normalised (NormalisedLocation)
    // The location as the leaf holds it, a copy that costs no more than a reference: the caller
    // normalises the keys (NormaliseCandidateKeys) before it collects, on any thread.
    AsWritten,
};

// The leaf and study-file leaf records of the document's application (every sequence, in the
// order of the application's list) or of its single sequence; none for any other folder. A
// leaf's location is its document address in hand-off mode, its url otherwise. Taken on the main
// thread, the window is served through `Serving` between slices of records: for a large
// application the list is tens of megabytes of memory touched for the first time.
std::vector<TCrossRefCandidate> CrossReferenceCandidates(const TOpenedApplication& Doc,
                                                         TCandidateKeys Keys = TCandidateKeys::Normalised,
                                                         TWindowServing* Serving = nullptr);
// The records CrossReferenceCandidates lists, each with its leaf and nothing else: a list of a
// sixth of the size, taken on the main thread (the records' lists may grow there) and served
// through `Serving` in the same way. Outside hand-off mode a run makes the candidates from it on
// its own thread (CandidatesOfLeaves).
struct TCrossRefLeaf {
    PItemNodeInfo Record = nullptr;
    const TLeafInfo* Leaf = nullptr;
};
std::vector<TCrossRefLeaf> CrossReferenceLeaves(const TOpenedApplication& Doc, TWindowServing* Serving = nullptr);
// The candidates of `Leaves` with normalised keys, as CrossReferenceCandidates makes them outside
// hand-off mode (where a location is the leaf's url), on any thread: it reads the leaves' sequence
// numbers, IDs, references and urls, which nothing changes once the application is read. Stops
// early, answering false, when `Stop` is set.
bool CandidatesOfLeaves(const std::vector<TCrossRefLeaf>& Leaves, std::vector<TCrossRefCandidate>& Candidates,
                        const std::atomic<bool>* Stop = nullptr);
// The candidate for one record (its leaf: the record's leaf or the linked leaf of its study
// document); no leaf: Leaf is null.
TCrossRefCandidate CrossReferenceCandidate(const TOpenedApplication& Doc, PItemNodeInfo Record,
                                           TCandidateKeys Keys = TCandidateKeys::Normalised);
// Normalises the keys of candidates made with TCandidateKeys::AsWritten. Reads nothing but the
// candidates. Stops early, answering false, when `Stop` is set.
bool NormaliseCandidateKeys(std::vector<TCrossRefCandidate>& Candidates, const std::atomic<bool>* Stop = nullptr);

// Every record whose leaf names a file that a different leaf (another sequence number or ID)
// names too, each leaf once (by ID, sequence and location); files in the order they first appear,
// each file's records in the candidates' order. Stops
// early, answering false, when `Stop` is set.
bool CollectSharedFileRecords(const std::vector<TCrossRefCandidate>& Candidates, std::vector<PItemNodeInfo>& Result,
                              const std::atomic<bool>* Stop = nullptr);

// The records that share the file of `Asked` (a leaf or study-file leaf record: the other leaves
// naming its file; a sequence record: those of each leaf of that sequence; null: every shared
// leaf of the application). Marks each found leaf (`referSameFile`) and sets its record's
// `displayText` to the cross-reference suffix.
void BuildReferrencedFileList(const TOpenedApplication& Doc, QList<PItemNodeInfo>& ALeafList, PItemNodeInfo Asked);

// " <" + "str.cross.reference" + ": " + the leaf's path relative to the application + ">".
QString CrossReferenceSuffix(const TLeafInfo* Leaf);

// Flags every node of `Tree` (below `Within` only, when given) that shows one of `Leaves` (same
// sequence number and ID): its leaf's `referSameFile` is set and its record gets the suffix.
// Answers how many nodes were flagged.
int FlagCrossReferencedLeaves(TVirtualStringTree* Tree, const QList<TLeafInfo*>& Leaves,
                              TVirtualNode* Within = nullptr);

// Marks the folder-view file nodes (`ntPhysicsFile`) of `Tree` whose file a record of `Records`
// names (`referSameFile`, cleared on the others); names compared as the collection groups them.
// Answers how many were marked.
int FlagSharedFolderFiles(TVirtualStringTree* Tree, const QList<PItemNodeInfo>& Records);

// Whether the shared-file features apply to the document (an application, any region but "jp");
// false without one.
bool CrossReferencesApply(const TOpenedApplication* Doc);
