#pragma once
// The files of the sequences an Expand All is about to fill, loaded on worker threads ahead of
// the walk: each sequence node's fill (AddSubNodesToNode) takes its backbone and regional
// documents from here instead of loading them itself. Given the document the tree shows, the
// workers also make the files ready the way the fill would (comments removed, leaves thinned
// with the index of their records, the regional forms moved) and work out the lifecycle states of
// the sequence's leaf records into the document's lifecycle index, where the rows' states are
// then found. On machines of four cores or more they also make the records of the leaves the fill
// reads (Files::Records), of its sections (Files::Sections) and the sequence's metadata rows
// (Files::Metadata); the rows of the sections and leaves are made on the window's thread.

#include "foundation/Xml.h"
#include "parsing/ApplicationReader.h"
#include "parsing/CurrentView.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TOpenedApplication;
class TLeafRecordsAhead;
class TSubmissionInfo;
struct TVirtualNode;
class TVirtualStringTree;

class TSequenceFilesAhead {
public:
    // What a worker loaded for one sequence: each document with the path it was loaded from
    // (a document not loaded is left to the fill, which reports why it cannot be read).
    struct Files {
        QString BackbonePath;
        xml::Document Backbone;
        bool HasBackbone = false;
        // The backbone's reference to the regional file, resolved from the sequence folder; the
        // regional document is loaded from the file it names (RegionalReference->File), only
        // when the reference stays inside the folder.
        std::optional<TApplicationReader::TRegionalReference> RegionalReference;
        xml::Document Regional;
        bool HasRegional = false;
        // The document whose fill the files were made ready for (null: only loaded): the
        // backbone's comments removed and its leaves thinned (Thinned, ReadLeaves then holding
        // the records of its leaves), the regional document made ready (PrepareSequenceRegional).
        const TOpenedApplication* PreparedFor = nullptr;
        bool Thinned = false;
        TReadLeafIndex ReadLeaves;
        // The lifecycle states of the sequence's leaf records were worked out into the
        // document's lifecycle index (see TLifecycleIndex::WorkOutStatusesOf).
        bool StatesAhead = false;
        // Made ready on a machine with cores to spare: the records of the leaves the fill reads,
        // each with its element, made as the fill makes them (see TLeafRecordsAhead::AddMade).
        std::vector<std::pair<xml::Node, TMadeLeaf>> Records;
        // And the sequence's metadata rows (AddMetaDataNodes), below a staging node of no tree,
        // made from its records before its fill; null when none were made.
        std::unique_ptr<TVirtualNode> Metadata;
        // And the records of the sections the fill reads (see TSectionsAhead); null when none
        // were made. Those the fill does not take stay with the document's other records.
        std::unique_ptr<TSectionsAhead> Sections;
    };

    // Starts loading the files of the lazily filled sequence nodes among the children of `parent`,
    // in their order; null when there are fewer than two such nodes, when their rows come from
    // the model (Japanese applications) or when no worker can be started. Made and used on the
    // window's thread; the files are found by Take while it lives. With `document` (the one the
    // tree shows, kept while the workers run), the files are made ready for its fills.
    static std::unique_ptr<TSequenceFilesAhead> ForChildren(const TVirtualNode* parent,
                                                            std::shared_ptr<TOpenedApplication> document = nullptr);
    // The document the host of `tree` shows (null when none): the one its fills read.
    static std::shared_ptr<TOpenedApplication> DocumentShownBy(const TVirtualStringTree* tree);
    // Stops the workers after the file each is loading and waits for them; files not taken are
    // freed.
    ~TSequenceFilesAhead();
    TSequenceFilesAhead(const TSequenceFilesAhead&) = delete;
    TSequenceFilesAhead& operator=(const TSequenceFilesAhead&) = delete;

    // The files loaded for `s` (waiting for them when they are being loaded), taken once. The
    // sequences passed over on the way are dropped: taken out of order, a sequence gets nothing
    // and its fill loads its files itself, as it does when no walk loads them.
    static Files Take(const TSubmissionInfo* s);
    // Frees a document a fill is done with on a thread of the latest walk still loading, while its
    // fills go on; at once when there is none.
    static void FreeLater(xml::Document&& document);
    // The same for the records a fill took from those made ahead, with those it did not keep.
    static void FreeLater(std::unique_ptr<TLeafRecordsAhead> records);
    // How many sequences' files were taken from a walk since the program started; of them, how
    // many were made ready for a fill, and how many of those had their leaves thinned.
    static int TakenSoFar();
    static int PreparedSoFar();
    static int ThinnedSoFar();
    // How many of the sequences taken had the states of their leaves worked out ahead.
    static int StatesAheadSoFar();
    // How many documents (and sets of records) FreeLater handed to a walk's thread.
    static int FreedLaterSoFar();
    // How many leaf records the fills took from those made with the files (the fills tell).
    static int RecordsTakenSoFar();
    static void NoteRecordsTaken(std::size_t taken);
    // How many fills took the metadata rows made with their files (the fills tell).
    static int MetadataTakenSoFar();
    static void NoteMetadataTaken();
    // How many regional files the walks' workers loaded.
    static int RegionalLoadedAheadSoFar();
    // How many section records the fills took from those made with the files (the fills tell).
    static int SectionsTakenSoFar();
    static void NoteSectionsTaken(std::size_t taken);

private:
    struct Loads;
    TSequenceFilesAhead() = default;
    Files TakeOwn(const TSubmissionInfo* s);
    // What FreeLater hands to the latest walk's freeing thread (left to the caller when none).
    template <class Done> static void HandToFreeingThread(Done&& done);

    std::vector<const TSubmissionInfo*> m_sequences;
    std::size_t m_next = 0; // the first sequence not taken or passed over
    std::unique_ptr<Loads> m_loads;
};
