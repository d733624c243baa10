#pragma once
// The document of one open: everything read for one folder, and what belongs to that open alone.
// Its store owns every model object read for it; the application record, the backbones, the
// sequence read last, what the open found wrong, the study tagging files met, the lifecycle
// model, the hand-off locations of the package it was read from, the state the reading left for
// the current view and the stop flag of its open all live here. The reader builds a new one for
// each open (on a worker thread), and the open controller hands it to the window's hub
// (DocumentHub.h) once it is complete.
//
// A document is shared: the hub holds the one shown, and a holder that shows records of it after
// it was replaced keeps the shared pointer it took from the hub, so the document (and every
// record it owns) goes once nothing built from it remains. It knows
// the program's catalog it was read with (titles, settings, valid values), so whoever has the
// document has the catalog too.

#include "foundation/ApplicationInfo.h"
#include "foundation/BackboneInfo.h"
#include "foundation/ModelEnums.h"
#include "foundation/ModelStore.h"
#include "foundation/SubmissionInfo.h"
#include "common/Paths.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class TDmParse;
class TBackboneMergeAhead;
class TLifecycleIndex;

// A US application of the application list, with its sequences found in other folders (US 3.3
// "application-containing-files"); a copy, so that a read on a worker never sees the list change.
struct TKnownApplication {
    struct Sequence {
        QString ApplicationNum;
        QString SequenceNum;
        QString SequencePath; // the sequence folder, without a trailing "/"
    };
    QString ID;
    QString Region;
    QList<Sequence> OtherSequences;
};

// The switches of the user's configuration that a read follows.
struct TReadOptions {
    // The DTD checks run and their problems are told.
    bool ShowWarningInfo = true;
    // Repeated sections are merged and sorted (the logical section order).
    bool ShowSectionInLogical = false;
    // The application list, for the US sequences stored in other applications' folders.
    QList<TKnownApplication> KnownApplications;
    // Threads that read the sequences of an application (and load them for the current view): 0
    // for one per processor core up to four, 1 to do everything on the calling thread. The result
    // is the same either way.
    int ReadingThreadCount = 0;
    // Whether an application's backbones are merged for its current view while they are read
    // (see TBackboneMergeAhead); off, the view's merge parses them again.
    bool MergeBackbonesWhileReading = true;
    // With it, whether their regional files are merged then as well, from copies of the
    // documents the reading loads; off, the view's merge loads them again.
    bool MergeRegionalsWhileReading = true;
    // Whether the backbones kept for that merge have their leaves thinned (ThinReadLeaves); off,
    // they are kept whole.
    bool ThinLeavesWhileReading = true;

    // The threads to use for `sequences` sequences (at least 1, at most `sequences`).
    int ReadingThreads(int sequences) const;
};

// Where the hand-off package of an open lies (see TOpenedApplication).
struct THandoffLocations {
    QString CachedDocsPath;
    QString CachedBackbonePath;
    QString CompiledToCRegionalFileName;
    QString CompiledToCIndexFileName;
};

class TOpenedApplication {
public:
    explicit TOpenedApplication(TDmParse& catalog, TReadOptions options = {});
    ~TOpenedApplication();
    TOpenedApplication(const TOpenedApplication&) = delete;
    TOpenedApplication& operator=(const TOpenedApplication&) = delete;

    // The program's catalog this document was read with.
    TDmParse& Catalog() const { return *m_catalog; }

    TModelStore& Store() { return *m_store; }
    const TModelStore& Store() const { return *m_store; }

private:
    TDmParse* m_catalog;
    std::unique_ptr<TModelStore> m_store; // first of the records: they live in it

public:
    // The open application; its sequences are added by the reader.
    TApplicationInfo* const ApplicationInfo;
    // The backbones of the open folder, the backbone type and the hand-off values of the run.
    TBackboneInfoManager* const BackboneInfoManager;
    // The sequence read last (an empty one before any).
    TSubmissionInfo* SubmissionInfo = nullptr;
    // The read's switches; the views that read the folder's files again follow them too.
    TReadOptions Options;
    // The section order the open read its sequences in (Options.ShowSectionInLogical at the open).
    const bool SectionsReadInLogicalOrder;
    // The sequences read again in the other order since the user changed the setting: a
    // sequence's records as the open read them, and those read again. Each sequence is read again
    // once, however often its nodes are made. Used on the window's thread.
    QHash<const TSubmissionInfo*, TSubmissionInfo*> SectionsInOtherOrder;

    // What the user must be told about the folder, two lines each (the message and an empty line).
    QStringList BrokenSubmissionsInfoList;
    // Locations of the study tagging files that were missing or could not be read.
    QStringList STFFileNameList;
    // The folders this open reads files from: the application folder (for a single sequence,
    // the sequence folder and the sequence folders beside it), and the folders of sequences
    // added from elsewhere. Set by the reading before any file of a sequence is read.
    paths::ReadBounds ReadBounds;
    // The version attribute of the last study tagging file read, and each distinct one met.
    QString STFFileVersion = QStringLiteral("2.2");
    QStringList STFFileVersionList;
    // Set to lmDoNotCascade when an application has been built.
    TLifecycleModel LifecycleModel = lmDoNotCascade;

    // ---- Hand-off mode: where the package of this open lies ----
    // The package folder in the local cache, ending in "/"; documents are resolved below it.
    QString CachedDocsPath;
    QString CachedBackbonePath;
    // The cached merged regional XML and backbone of the package (".regional", ".index").
    QString CompiledToCRegionalFileName;
    QString CompiledToCIndexFileName;
    // Whether the current view saves the merged backbone and regional XML into those files and
    // reuses them; cleared when the user adds a sequence, which also deletes them.
    bool SaveCompiledToc = true;
    void SetHandoffLocations(const THandoffLocations& locations);

    // ---- The open of this document ----
    // Asks the open that reads this document and builds its views to stop (its loading window's
    // Cancel, the main window closing): the reading and the build look at the flag between their
    // items and end early; a document whose open was stopped is dropped. Any thread.
    void StopOpen() { m_stop.store(true, std::memory_order_relaxed); }
    bool OpenStopped() const { return m_stop.load(std::memory_order_relaxed); }
    // The flag itself, for the reader and the build of the views (and tests that stop them).
    std::atomic<bool>& StopFlag() { return m_stop; }
    const std::atomic<bool>& StopFlag() const { return m_stop; }

    // ---- What the reading leaves for later ----
    // The backbones merged while the application was read, handed over once; null when none
    // were (a single sequence, the logical section order, a read that ended early).
    std::shared_ptr<TBackboneMergeAhead> TakeBackboneMergeAhead();
    void SetBackboneMergeAhead(std::shared_ptr<TBackboneMergeAhead> mergeAhead);

    // The sequences by the relative path of their backbone and regional files (from the
    // sequence folder on, lower case), kept while the sequence list stays the same. Used by the
    // thread that works on the document (the reader's, then the main thread).
    struct TContainerIndex {
        std::size_t count = 0;
        const TSubmissionInfo* first = nullptr;
        const TSubmissionInfo* last = nullptr;
        QHash<QString, TSubmissionInfo*> byRelativePath;
    };
    mutable TContainerIndex ContainerIndex;
    mutable std::mutex ContainerIndexMutex; // leaves are read on several threads at once

    // The lifecycle index of the application (see parsing/Lifecycle.h), made on first use and
    // again after the sequence list changed.
    mutable std::mutex LifecycleIndexMutex;
    mutable std::shared_ptr<const TLifecycleIndex> LifecycleIndexCache;

private:
    std::shared_ptr<TBackboneMergeAhead> m_backboneMergeAhead;
    std::atomic<bool> m_stop{false};
};
