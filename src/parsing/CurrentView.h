#pragma once
// The merged documents of the current view: every sequence of the open application folded, from
// the oldest to the newest, into one backbone and one regional document.

#include "foundation/Xml.h"

class TDmParse;
class TApplicationInfo;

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
