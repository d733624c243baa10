#pragma once
// The lifecycle of the document leaves of the open application: the leaf a leaf modifies (its
// predecessor), the leaves that modify it (its successors), every version of a document across
// the sequences, and the lifecycle status code that is also the leaf's picture in the trees.
//
// The answers are worked out on demand from the model, each time a leaf is shown. So that this
// stays cheap for large applications, the leaf records of the open application are indexed once
// (TLifecycleIndex) and the index is used until the application's sequence list changes; the
// answers are those of a plain scan of the sequences.
//
// Sequence order: newest first (sequence number descending, ignoring case), as the sequence list
// is sorted after an open; the index keeps its own sorted copy and never re-sorts the
// application's list. Only leaf records (ntLeaf with a leaf) of each sequence's ItemNodeInfoList
// take part. An index is only read once built, by any thread: what it works out on demand is kept
// in atomics, each answer the same whichever thread finds it.

#include "foundation/ApplicationInfo.h"
#include "foundation/ItemNodeInfo.h"
#include "foundation/LeafInfo.h"
#include "foundation/SubmissionInfo.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class THandshakeMsg;
class TOpenedApplication;

// Lifecycle status codes. Each is also the index of the leaf's picture in the trees' image list;
// a leaf whose status was never worked out holds TLeafInfo::StatusNotWorkedOut (254).
enum TLifecycleStatus : std::uint8_t {
    lsDeleted = 6, // a later leaf deletes it, or deletes the leaf it appends to or replaces
    lsAppendedTo = 8, // current; not an append; has an append successor
    lsAppendAppendedTo = 9, // a current append that is itself appended to
    lsCurrentAppend = 10, // a current append without successor
    lsReplaced = 16, // a later leaf replaces it, or replaces the leaf an append belongs to
    lsCurrentReplacement = 17, // a replace leaf without successor
    lsDeleteLeaf = 18, // a delete leaf
    lsCurrent = 21, // a new leaf without successor; also the default
};

// The leaf records of one application, indexed by sequence and ID, by the leaf ID a modified-file
// reference names, and (for a Japanese application) by document location.
class TLifecycleIndex {
public:
    // Indexes the application as it is now; `App` may be null (nothing is indexed).
    explicit TLifecycleIndex(const TApplicationInfo* App);
    ~TLifecycleIndex();
    TLifecycleIndex(const TLifecycleIndex&) = delete;
    TLifecycleIndex& operator=(const TLifecycleIndex&) = delete;

    // Whether this index still describes `App`: the same object, whose sequence list and region
    // have not changed since the index was built.
    bool IsCurrentFor(const TApplicationInfo* App) const;

    // The leaf that the leaf's modified_file points at; null when none.
    TLeafInfo* GetPredecessorLeaf(const TLeafInfo* Leaf) const;
    // The leaves whose modified_file points at the leaf, in the order of the three passes
    // (newer sequences, then the leaf's own and the older ones, then its own without the
    // reference test); no value when the leaf's sequence is not in the application.
    std::optional<std::vector<TLeafInfo*>> GetSuccessorLeaves(const TLeafInfo* Leaf) const;
    // The first of GetSuccessorLeaves; the third pass only outside Japanese applications.
    TLeafInfo* GetSuccessorLeaf(const TLeafInfo* Leaf) const;
    // The leaf an append or replacement belongs to: the predecessor, or, when that is an
    // append, the oldest leaf of the unbroken run of append predecessors. Null when none.
    TLeafInfo* GetModifiedBaseLeaf(const TLeafInfo* Leaf) const;
    // The status code of a leaf (lsCurrent for null). The index keeps the answer for each leaf of
    // its records, but where the answer is the status the leaf holds.
    std::uint8_t GetLeafLifecycleStatus(const TLeafInfo* Leaf) const;
    // Works out ahead the status of every leaf of the sequence's records, for the leaves'
    // GetLeafLifecycleStatus to find (any thread: the index is only read, the leaves' Status
    // neither read nor written). A stop flag that is set leaves the rest undone.
    void WorkOutStatusesOf(const TSubmissionInfo* Sequence, const std::atomic<bool>* Stop = nullptr) const;
    // The same for one leaf, when it is a leaf of the records (nothing for another).
    void WorkOutStatusOf(const TLeafInfo* Leaf) const;
    // Whether the status of the leaf, a leaf of the records, is worked out and kept.
    bool StatusKept(const TLeafInfo* Leaf) const;
    // The status given by the chain of first successors.
    std::uint8_t GetStatusBySuccessorChain(const TLeafInfo* Leaf) const;
    // Every version of the leaf's document, oldest first; the leaf alone when
    // `IsApplication` is false; empty for null.
    std::vector<TLeafInfo*> GetLeafVersionList(TLeafInfo* Leaf, bool IsApplication) const;

private:
    // GetStatusBySuccessorChain with the leaf's first successor already known.
    std::uint8_t StatusBySuccessorChain(const TLeafInfo* Leaf, const TLeafInfo* first) const;
    // The status of a non-null leaf from the index alone, kept for a leaf of the records; a
    // negative value where it is the status the leaf holds.
    int StatusOrStored(const TLeafInfo* Leaf) const;
    // The same worked out, `n` the leaf's record (-1 for none).
    int WorkOutStatus(const TLeafInfo* Leaf, int n) const;

    struct Data;
    std::unique_ptr<Data> d;
};

// The index of the document's application, built on first use and again after a sequence joined
// or left the application's list. Any thread.
std::shared_ptr<const TLifecycleIndex> LifecycleIndexOf(const TOpenedApplication& Doc);
// Drops the index, for code that changes the leaf records of sequences already listed.
void InvalidateLifecycleIndex(const TOpenedApplication& Doc);

// The lifecycle questions about the document's application (see TLifecycleIndex).
TLeafInfo* GetPredecessorLeaf(const TOpenedApplication& Doc, const TLeafInfo* Leaf);
std::optional<std::vector<TLeafInfo*>> GetSuccessorLeaves(const TOpenedApplication& Doc, const TLeafInfo* Leaf);
TLeafInfo* GetSuccessorLeaf(const TOpenedApplication& Doc, const TLeafInfo* Leaf);
TLeafInfo* GetModifiedBaseLeaf(const TOpenedApplication& Doc, const TLeafInfo* Leaf);
// Callers store the result in the leaf's Status (and, for the trees, its ImageIndex).
std::uint8_t GetLeafLifecycleStatus(const TOpenedApplication& Doc, const TLeafInfo* Leaf);
// Works out the status of each leaf and stores it in its Status (and, with `AlsoImageIndex`, in
// its ImageIndex, the trees' state picture), with the answers of GetLeafLifecycleStatus. Many
// leaves are worked out on several threads, each leaf by one of them: the index is only read.
// Null entries are passed over; the list must not hold a leaf twice. A stop flag that is set
// leaves the rest undone.
void StoreLeafLifecycleStatuses(const TOpenedApplication& Doc, std::span<TLeafInfo* const> Leaves, bool AlsoImageIndex,
                                const std::atomic<bool>* Stop = nullptr);
// Versions of the leaf's document, oldest first; the leaf alone unless the document is an
// application.
std::vector<TLeafInfo*> GetLeafVersionList(const TOpenedApplication& Doc, TLeafInfo* Leaf);

// The language text of a status code: "ectd.lifecycle.status.current" for 8, 9, 10, 17 and 21,
// "ectd.lifecycle.status.replaced" for 16, "ectd.lifecycle.status.deleted" for 6 (common texts);
// empty for every other code.
QString GetLifecycleStatusText(std::uint8_t Code);
// A leaf of module 1: its url is not empty and runs through a folder "m1" ("\m1\" once "/" is
// read as "\"; case-sensitive).
bool IsRegionalLeaf(const TLeafInfo* Leaf);
// The leaf behind a tree node record: a leaf record's leaf; for a study-tagging-file leaf record
// with a document index other than -1, that document's linked leaf; null otherwise.
TLeafInfo* GetLeafInfoOfNode(const TItemNodeInfo* ItemNodeInfo);
// The tree node record of the document's application whose document has the given path or
// address: for an application every sequence's records in the list's order, for a single
// sequence those of its SubmissionInfo, for any other folder none. Compared trimmed and ignoring case, "/" read
// as "\" (in hand-off mode the path is taken as it is): a leaf record by its url, its location
// (GetLeafURL) or OriginalURL, in hand-off mode also by relative path; a physical-file record by
// its LongFileName (in hand-off mode also by relative path); a study record by its document's
// leaf, and a study record whose document index is -1, whose document has no leaf or whose leaf
// is a delete leaf ends the search without result. Null when nothing matches.
PItemNodeInfo FindItemNodeInfoByFileName(const TOpenedApplication& Doc, const QString& Path);
// The same with the hand-off mode given: `HandOffMode` true when a hand-off message was read at
// start; the location of a leaf is filled from `HandshakeMsg` (may be null).
PItemNodeInfo FindItemNodeInfoByFileName(const TOpenedApplication& Doc, const QString& Path, bool HandOffMode,
                                         const THandshakeMsg* HandshakeMsg);
// Order of version lists: the leaves' sequence numbers compared as text ignoring case (a leaf
// without a sequence counts as an empty number).
int CompareLeavesBySequence(const TLeafInfo* A, const TLeafInfo* B);
