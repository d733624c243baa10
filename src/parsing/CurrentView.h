#pragma once
// The merged documents of the current view: every sequence of the open application folded, from
// the oldest to the newest, into one backbone and one regional document.

#include "common/WindowServing.h"
#include "foundation/Xml.h"

#include <QHash>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TDmParse;
class TApplicationInfo;
class TOpenedApplication;
class TSequenceMerger;
class TSubmissionInfo;
class TLeafInfo;

class TReadLeafIndex;

struct TMergedView {
    xml::Document Backbone;
    xml::Document Regional; // empty when no sequence has a regional file
    // The sequences whose thinned backbones it holds, each with the file its leaves name; empty
    // when its leaves are whole.
    std::vector<std::pair<const TSubmissionInfo*, QString>> ThinnedFiles;
    // The index of the reading's leaf records of every sequence of ThinnedFiles (see
    // TReadLeafIndex), when the merge made it as it thinned their backbones; null otherwise.
    std::shared_ptr<const TReadLeafIndex> ThinnedRecords;
    // The backbone was merged from what the reading kept, its leaves thinned (ThinReadLeaves):
    // fit for the view, whose leaf records take the rest from the reading's (TReadLeafIndex),
    // not to be written out or kept as the merged view.
    bool ThinLeaves() const { return !ThinnedFiles.empty(); }
};

// Loads the oldest sequence's documents of the application of `document` and merges every newer
// sequence into them (a single sequence is still passed once through the merge). Sequences whose
// files cannot be loaded are logged and passed over. The shared sequence list is not re-sorted.
// With a stop flag that is set, the merge ends early with an empty view. Takes what the reading
// merged ahead for the view (once). With `serving`, the window is served between the sequences.
TMergedView BuildMergedView(TOpenedApplication& document, const std::atomic<bool>* stop = nullptr,
                            TWindowServing* serving = nullptr);
// The same over the sequences of `app` (the activity views merge a subset of the sequences).
// `thinLeavesAllowed`: the backbone may be one whose leaves were thinned.
TMergedView BuildMergedView(TOpenedApplication& document, const TApplicationInfo& app, bool thinLeavesAllowed = false,
                            const std::atomic<bool>* stop = nullptr, TWindowServing* serving = nullptr);

// Thins the leaves of a backbone the reading of `s` kept for the current view's merge: each
// "leaf" element of the document's own (its ID given once, the document named as its container)
// that the reading made exactly one record of gives up what its record already
// holds and neither the merge nor the view's nesting reads: its title and the blank text around
// it, and its checksum, checksum type, link type, application version and, with `references`
// (not for Japanese applications, whose merge compares them), its reference (those of them
// `listedApart` answers true for: the leaf attributes no section property shows). Every other
// attribute stays. Answers how many leaves were thinned.
// A leaf of the document's own that also gives up its non-empty ID, operation and, unless a
// "modified-leaf" stands beside it, modified file, and its container file (all of them with
// `references` only, and where the record holds the same text) carries its record instead
// (ThinnedLeafRecord): its readers take those from there.
// `records`, when given, indexes the leaves of `s` that name the document (see TReadLeafIndex);
// else they are indexed here.
// `unwrittenContainers` lists leaf elements (their raw nodes) of the document's own that lack
// their "container_file": the reading left it unwritten (see TSequenceRead). Each of them that
// does not give it up is given it here, the document's file, as the reading would have.
int ThinReadLeaves(const xml::Node& root, const TSubmissionInfo& s, bool references,
                   const std::function<bool(const QString&)>& listedApart, const TReadLeafIndex* records = nullptr,
                   std::vector<const void*> unwrittenContainers = {});

// The reading's record of a leaf element ThinReadLeaves thinned (in its document, or copied or
// moved from there); null for any other element. Where the element lacks its "ID", "operation",
// "container_file" or "modified-file" (with no "modified-leaf"), the record's non-empty text is
// what it gave up.
TLeafInfo* ThinnedLeafRecord(const xml::Node& element);

// The leaf records the reading made, by container file and ID: what a thinned leaf gave up.
class TReadLeafIndex {
public:
    TReadLeafIndex() = default;
    // The records of the sequences whose thinned backbones the view holds: of their backbones'
    // leaves and of their regional files' (read whole, whose rows then share the records too).
    // Once `stop` is set it ends early, part-made (for a view that is then dropped).
    explicit TReadLeafIndex(const TMergedView& view, const std::atomic<bool>* stop = nullptr);
    // Indexes the leaves of `s` as well, those that name `containerFile` as their container.
    void Add(const TSubmissionInfo& s, const QString& containerFile);
    // Indexes every leaf of `s`, by the container each names.
    void AddEveryFile(const TSubmissionInfo& s);
    // Indexes the leaves `other` indexes as well: the same as adding here what was added there.
    void AddIndex(const TReadLeafIndex& other);
    // The record of the leaf with `id` in `containerFile`; null when none, or several.
    TLeafInfo* Find(const QString& containerFile, const QString& id) const;
    // The records of the leaves of `containerFile` by ID (see Find); null when none.
    const QHash<QString, TLeafInfo*>* FileRecords(const QString& containerFile) const;

private:
    QHash<QString, QHash<QString, TLeafInfo*>> m_byContainer;
};

// A sequence's regional file as the reading loaded it (see TSequenceRead::Regional).
struct TReadRegional {
    std::unique_ptr<xml::Document> document;
    bool absent = false; // there is no file to merge
};

// The backbones of an application folded into the current view's backbone while the sequences
// are read, from the documents the reading parsed: the view then does not parse them again.
// The sequences are taken in the order they are read; the view uses the result only when that
// was its own order (oldest first) over the same sequences, and when its merger merges
// backbones the way the one used here did (the region's names and section order, which the
// read may still change after the first sequence). Used by the thread that reads, then by the
// one that builds the view.
class TBackboneMergeAhead {
public:
    // Uses the catalog and `app` as they stand when the first sequence is added. `thinLeaves`: the
    // backbones added have their leaves thinned.
    TBackboneMergeAhead(TDmParse& catalog, const TApplicationInfo& app, bool thinLeaves);
    ~TBackboneMergeAhead();
    TBackboneMergeAhead(const TBackboneMergeAhead&) = delete;
    TBackboneMergeAhead& operator=(const TBackboneMergeAhead&) = delete;

    // Folds in the backbone of `s`, just read (null: the sequence has none to give). A sequence
    // that does not follow the last one, a missing backbone or a failing merge ends the merge
    // ahead and frees what it held.
    // `records`: the index of the sequence's leaf records by file (see TReadLeafIndex), when the
    // read made one.
    // `regional`: the sequence's regional file, folded into the regional document as the view's
    // merge would (a Japanese one, or a sequence that gives neither its file nor its absence, ends
    // the regional part alone: the view then merges the regional files itself).
    void Add(const TSubmissionInfo* s, std::unique_ptr<xml::Document> backbone,
             std::shared_ptr<const TReadLeafIndex> records = nullptr, TReadRegional regional = {});
    // Ends it: the view merges as usual.
    void Drop();
    bool Dropped() const { return m_dropped; }

    // The merged backbone when it was merged from exactly `oldestFirst`, the way `merger` merges,
    // and its leaves are whole or `thinLeavesAllowed`; else a null document (and the result is
    // dropped). Once. `files`, when given, receives the sequences merged, each with its
    // backbone's file; `records`, when given, the index of all their leaf records when every
    // sequence was added with its own.
    // `regional`, when given, receives the regional files merged when the backbone is taken and
    // every sequence gave its regional file, merged the way `merger` merges them.
    struct MergedRegional {
        xml::Document document; // null when no sequence had one
        bool merged = false; // the document stands for every sequence's regional file
        // The leaves of the files after the first were thinned with the sequences' records (as
        // the view's merge thins them when it has the records); no value when there was none.
        std::optional<bool> thinned;
    };
    xml::Document TakeBackbone(const std::vector<TSubmissionInfo*>& oldestFirst, const TSequenceMerger& merger,
                               bool thinLeavesAllowed,
                               std::vector<std::pair<const TSubmissionInfo*, QString>>* files = nullptr,
                               std::shared_ptr<const TReadLeafIndex>* records = nullptr,
                               MergedRegional* regional = nullptr);
    bool ThinLeaves() const { return m_thinLeaves; }

private:
    TDmParse& m_parse;
    const TApplicationInfo& m_app;
    std::unique_ptr<TSequenceMerger> m_merger; // made with the first sequence
    xml::Document m_backbone;
    // The sequences merged, oldest first, each with its backbone's file.
    std::vector<std::pair<const TSubmissionInfo*, QString>> m_files;
    // The indexes of the sequences' leaf records, gathered; null once a sequence came without one.
    std::shared_ptr<TReadLeafIndex> m_records;
    bool m_recordsWhole = true;
    bool m_dropped = false;
    bool m_thinLeaves = false;

    // The regional part: the files merged so far; ended (the view merges them) when a sequence
    // could not give its own.
    void addRegional(const TSubmissionInfo* s, TReadRegional regional, const TReadLeafIndex* records);
    void dropRegional();
    xml::Document m_regional;
    bool m_regionalWhole = true;
    std::optional<bool> m_regionalThinned; // see MergedRegional::thinned
    QString m_thinnedRegion; // the region of the sequences whose regional leaves were thinned
    bool m_regionalReadFolderName = false; // a merged root showed the forms of the folder's application
    bool m_regionalReadVersions = false; // a merged root named a section by the regional version
};
