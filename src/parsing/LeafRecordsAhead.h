#pragma once
// Leaf records made on a thread of their own ahead of the walk that makes a merged view's rows.
//
// The walk (AddElementChildNodes) reads the leaves of a document part by part (the view's top
// sections), each part in document order, and spends most of its time reading leaf elements into
// records. Once a part is ready (restructured, and changed no more but for the "container_file"
// attribute reading a leaf may give it), its leaf elements are listed (List, on any one thread),
// and threads of their own (one on two cores, up to four on larger machines) make their records,
// each with a reader of its own, while the walk goes on.
// The walk enters each part (Enter) and asks for each leaf it meets (Take): it gets the record made
// ahead, or is told to read the leaf itself, which the threads then leave alone; a leaf being read
// there is waited for. Records are only made off the walk's thread, never kept: the walk keeps them
// (TApplicationReader::ParseLeafNode), so the records and the rows are the same either way.
//
//   TLeafRecordsAhead ahead(document, S0, tops.size(), &stop);
//   ... on the restructuring thread, after top t's restructure: ahead.List(t, element);
//   ahead.Start(readLeaves);
//   parse.SetLeafRecordsAhead(&ahead);
//   for each top t: ahead.Enter(t); AddElementChildNodes(parse, ..., S0, ...);

#include "common/OrderedWork.h"
#include "foundation/Xml.h"
#include "parsing/ApplicationReader.h"

#include <QHash>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class TLifecycleIndex;
class TReadLeafIndex;

class TLeafRecordsAhead {
public:
    // Records of the leaves of `document` read for `submission` (the walk's sequence), in `parts`
    // parts; the threads end early once `stop` is set. `threads`: how many make them (0: all cores
    // but two, at least one and at most four).
    TLeafRecordsAhead(TOpenedApplication& document, TSubmissionInfo* submission, std::size_t parts,
                      const std::atomic<bool>* stop, int threads = 0);
    // Ends the threads (the records not taken go with them).
    ~TLeafRecordsAhead();
    TLeafRecordsAhead(const TLeafRecordsAhead&) = delete;
    TLeafRecordsAhead& operator=(const TLeafRecordsAhead&) = delete;

    // Lists the leaf elements below `element` that the walk reads, once part `part` changes no more:
    // the leaves among its children, and in turn below every child but a title or a study section
    // (whose leaves are read with the study). Parts are listed in any order, some not at all;
    // the threads take the first one listed that the walk has not left behind.
    void List(std::size_t part, const xml::Node& element);
    // The leaf elements below `element` whose records the walk takes from here, in its order: the
    // leaves among its children, and in turn below every child but a title or a study section.
    static void ListLeaves(const xml::Node& element, std::vector<xml::Node>& leaves);
    // The section elements below `element` the same walk makes section records of, in its order:
    // every element it reads but a leaf (the sections below a leaf too).
    static void ListSections(const xml::Node& element, std::vector<xml::Node>& sections);
    // Part `part` as records made elsewhere, each with its leaf element (for a walk that starts no
    // threads): the walk takes them as it takes those made here. Before the walk enters the part.
    void AddMade(std::size_t part, std::vector<std::pair<xml::Node, TMadeLeaf>> made);
    // Starts the threads; the records take the rest of thinned leaves from `readLeaves` (may be null).
    // With `statuses`, each record made here that the walk will share with the reading's record
    // has that record's lifecycle status worked out there as well (into the index, see
    // TLifecycleIndex::WorkOutStatusOf), so that the rows of a part find theirs worked out, in the
    // order they are settled.
    void Start(const TReadLeafIndex* readLeaves, std::shared_ptr<const TLifecycleIndex> statuses = nullptr);
    // The same index given once the threads run (when Start had none): the records made from then
    // on have their statuses worked out. Once; the walk's thread.
    void SetStatuses(std::shared_ptr<const TLifecycleIndex> statuses);

    // Waits until the threads have made the record of every leaf of part `part`, before the walk
    // enters it (so that the walk takes all their records); at once when the part is not listed or
    // the threads have ended. For tests: the threads never wait for it.
    void WaitForPart(std::size_t part);
    // The walk's thread only: the walk now reads the leaves of part `part` (the parts before are
    // left behind).
    void Enter(std::size_t part);
    // The walk's thread only: the record made ahead of `leaf` for `submission`, moved into `made`;
    // false when the walk reads the leaf itself.
    bool Take(const xml::Node& leaf, TSubmissionInfo* submission, TMadeLeaf& made);
    // How many records the walk took from here (its thread only).
    std::size_t Taken() const { return m_taken; }
    // The walk's thread only: a record taken from here that the walk does not keep (it shares the
    // reading's record instead). The threads free such records in batches while the walk goes on.
    void Drop(std::unique_ptr<TLeafInfo> leaf);

private:
    enum SlotState : int { kFree, kMaking, kMade, kWalkReads, kTaken };
    struct Slot {
        xml::Node element;
        std::atomic<int> state{kFree};
        TMadeLeaf made;
    };
    struct Part {
        std::unique_ptr<Slot[]> entries;
        int count = 0;
        std::atomic<int> next{0}; // how many leaves the threads took, in their order; count or more: all
        QHash<const void*, int> byElement;
    };

    void work(const TReadLeafIndex* readLeaves);

    TOpenedApplication& m_document;
    TSubmissionInfo* const m_submission;
    const std::atomic<bool>* const m_stop;
    const int m_threadCount;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::unique_ptr<Part>> m_parts; // listed ones only; under m_mutex
    std::atomic<std::size_t> m_entered{0};
    std::atomic<bool> m_ended{false};
    int m_working = 0; // the threads still making records; under m_mutex
    Part* m_current = nullptr; // the part the walk reads
    int m_next = 0; // the entry of m_current after the one the walk took last (the walk's thread only)
    std::size_t m_taken = 0;
    // The records dropped by the walk, not yet handed to the threads (the walk's thread only), and
    // the batches handed to them (under m_mutex).
    std::vector<std::unique_ptr<TLeafInfo>> m_dropped;
    std::vector<std::vector<std::unique_ptr<TLeafInfo>>> m_toFree;
    std::atomic<std::size_t> m_batchesToFree{0}; // m_toFree's size, looked at without the lock
    // The threads: each item is one thread's whole run of work(), never taken; set by Start.
    std::unique_ptr<TOrderedWork<bool>> m_workers;
    std::shared_ptr<const TLifecycleIndex> m_statuses; // held while the threads run
    std::atomic<const TLifecycleIndex*> m_statusesGiven{nullptr}; // m_statuses, for the threads
    bool m_forward = false; // the threads take the leaves in the walk's order (set before they start)
    static constexpr std::size_t kDroppedBatch = 256;
};
