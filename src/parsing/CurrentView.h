#pragma once
// The merged documents of the current view: every sequence of the open application folded, from
// the oldest to the newest, into one backbone and one regional document.

#include "foundation/Xml.h"

#include <memory>
#include <vector>

class TDmParse;
class TApplicationInfo;
class TSequenceMerger;
class TSubmissionInfo;

struct TMergedView {
    xml::Document Backbone;
    xml::Document Regional; // empty when no sequence has a regional file
};

// Loads the oldest sequence's documents and merges every newer sequence into them (a single
// sequence is still passed once through the merge). Sequences whose files cannot be loaded are
// logged and passed over. The shared sequence list is not re-sorted.
TMergedView BuildMergedView(TDmParse& parse);
// The same over the sequences of `app` (the activity views merge a subset of the sequences).
TMergedView BuildMergedView(TDmParse& parse, const TApplicationInfo& app);

// The backbones of an application folded into the current view's backbone while the sequences
// are read, from the documents the reading parsed: the view then does not parse them again.
// The sequences are taken in the order they are read; the view uses the result only when that
// was its own order (oldest first) over the same sequences, and when its merger merges
// backbones the way the one used here did (the region's names and section order, which the
// read may still change after the first sequence). Main thread only.
class TBackboneMergeAhead {
public:
    // Uses `parse` and `app` as they stand when the first sequence is added.
    TBackboneMergeAhead(TDmParse& parse, const TApplicationInfo& app);
    ~TBackboneMergeAhead();
    TBackboneMergeAhead(const TBackboneMergeAhead&) = delete;
    TBackboneMergeAhead& operator=(const TBackboneMergeAhead&) = delete;

    // Folds in the backbone of `s`, just read (null: the sequence has none to give). A sequence
    // that does not follow the last one, a missing backbone or a failing merge ends the merge
    // ahead and frees what it held.
    void Add(const TSubmissionInfo* s, std::unique_ptr<xml::Document> backbone);
    // Ends it: the view merges as usual.
    void Drop();
    bool Dropped() const { return m_dropped; }

    // The merged backbone when it was merged from exactly `oldestFirst`, the way `merger` merges;
    // else a null document (and the result is dropped). Once.
    xml::Document TakeBackbone(const std::vector<TSubmissionInfo*>& oldestFirst, const TSequenceMerger& merger);

private:
    TDmParse& m_parse;
    const TApplicationInfo& m_app;
    std::unique_ptr<TSequenceMerger> m_merger; // made with the first sequence
    xml::Document m_backbone;
    std::vector<const TSubmissionInfo*> m_sequences;
    bool m_dropped = false;
};
