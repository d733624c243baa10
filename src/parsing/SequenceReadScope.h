#pragma once
// Reading one sequence apart from the shared state of an open, so that the sequences of an
// application can be read on worker threads and still give exactly what reading them one after
// the other gives.
//
// While a TSequenceReadScope is alive on a thread, the readers
// - make their model objects in the read's own store (ReadingStore()),
// - keep their log lines and warnings instead of writing them,
// - leave the look-up of the sequence a leaf's container file belongs to for later (it depends
//   on the sequences already taken into the application), and
// - note when they saw a value that taking earlier sequences changes (the application's region,
//   the sequence read last), so that the calling thread can tell whether the read still holds.
// The calling thread hands a read over with TApplicationReader::CommitSequence, in sequence order.
// Outside a scope every reader works directly on the shared state, as it always did.

#include "foundation/LeafInfo.h"
#include "foundation/ModelStore.h"
#include "foundation/SubmissionInfo.h"
#include "foundation/TextAddressMemo.h"
#include "foundation/Xml.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct _xmlDtd;
class TApplicationReader;
class TLeafInfo;
class TReadLeafIndex;
class TSubmissionInfo;

// DTDs read during an open, shared by the reading threads. Each distinct DTD is parsed once: by
// file, and by the digest of its text together with the files it read, so that the copy every
// sequence carries in its own folder is parsed once. A DTD in the cache is complete (its content
// models built) and only read from then on, so that several threads may check against it at once.
struct TDtdCache {
    struct Parsed {
        _xmlDtd* Dtd = nullptr; // null: the file cannot be read as a DTD
        // An element whose content model is too large to check against ("" when none).
        QString OversizedElement;
        // Building its content models took longer than a check may: it is not checked against.
        bool BuildTooLong = false;
        // The messages of building its content models, which a check against it begins with.
        QStringList BuildMessages;
    };
    // The files a DTD read, relative to its folder where they lie inside it, with the digests of
    // their bytes (none when refused).
    struct Entry {
        const Parsed* Dtd = nullptr;
        QString Folder;
        std::vector<xml::EntityFile> Files;
    };
    std::mutex Lock;
    std::map<QString, const Parsed*> ByFile;
    QMultiHash<QByteArray, Entry> ByContent; // by the digest of the DTD file's text
    std::vector<std::unique_ptr<Parsed>> Owned;
};
void FreeDtdCache(TDtdCache& cache);

// Everything one read of a sequence produced.
struct TSequenceRead {
    // `applicationRegion` and `lastSequence` are what the readers are shown of
    // the document's ApplicationInfo->Region and SubmissionInfo; `dtdCache` the DTDs they
    // may reuse and add to (one cache for the whole open, shared by its threads).
    TSequenceRead(const QString& applicationRegion, TSubmissionInfo* lastSequence, TDtdCache* dtdCache);

    TSubmissionInfo* Result = nullptr; // null when the sequence could not be read
    std::unique_ptr<TModelStore> Store = std::make_unique<TModelStore>();
    QStringList LogLines; // for WriteLog, in order
    QStringList Warnings; // for TApplicationReader::AddWarning, in order
    struct OwnerLookup {
        TLeafInfo* Leaf;
        QString ContainerPath;
    };
    // Leaves whose sequence is the one that owns ContainerPath, when one does.
    std::vector<OwnerLookup> OwnerLookups;
    bool ContainsSTF = false; // for TApplicationInfo::ContainSTF
    bool SetsBackboneEncoding = false; // TBackboneInfoManager::BackboneEncoding = "UTF-8"
    std::optional<bool> IsCroatia; // for TBackboneInfoManager::isCroatia
    bool Failed = false; // an exception left the read (worker threads only)
    // Asked for: the sequence's backbone document, kept as the read left it (comments removed,
    // every leaf given its "container_file") for the current view's merge.
    bool KeepBackbone = false;
    bool ThinBackbone = false; // its leaves thinned (ThinReadLeaves) once the records are made
    // While the leaves of a backbone to be thinned are made: that backbone. Its leaves without a
    // "container_file" are not given one as their records are made, since the thinning takes it
    // off again from most of them: they are listed in UnwrittenContainers instead, and the
    // thinning writes it on those that keep it.
    const xml::Document* ContainersUnwrittenIn = nullptr;
    std::vector<const void*> UnwrittenContainers;
    std::unique_ptr<xml::Document> Backbone;
    // With a thinned backbone: the index of every leaf record of the sequence by its file, which
    // the thinning looked the leaves up in and the view's rows look them up in again.
    std::shared_ptr<const TReadLeafIndex> ReadLeaves;
    // With KeepBackbone: a copy of the sequence's regional file as loaded, before the reading
    // changes it (not of a Japanese one), for the current view's merge; RegionalAbsent when there
    // is no file to load, as the view's merge would find. Neither: the view loads it itself.
    std::unique_ptr<xml::Document> Regional;
    bool RegionalAbsent = false;

    // The shared values the readers were shown, and whether they used them.
    QString ApplicationRegion;
    bool UsedApplicationRegion = false;
    TSubmissionInfo* LastSequence = nullptr;
    bool UsedLastSequence = false;

    // Caches of the read.
    TDtdCache* DtdCache = nullptr;
    QString LastContainerPath;
    bool LastContainerExists = false;
    QHash<QString, QString> Titles; // region + "\n" + element name -> section title
    // The title asked for last: the leaves of a section ask for the same one, one after another.
    struct {
        bool Set = false;
        QString TagName, Region, Title;
    } LastTitle;
    QSet<QString> SharedValues; // see ShareReadValue
    TextAddressMemo<QString> SharedByAddress; // the same, for a value given again at the same address
};

// Makes `read` the current read of this thread while alive.
class TSequenceReadScope {
public:
    explicit TSequenceReadScope(TSequenceRead& read);
    ~TSequenceReadScope();
    TSequenceReadScope(const TSequenceReadScope&) = delete;
    TSequenceReadScope& operator=(const TSequenceReadScope&) = delete;

    // The read current on this thread; null outside a scope.
    static TSequenceRead* Current();

private:
    TSequenceRead* m_previous;
};

// The application's region and the sequence read last, as readers may see them.
QString ApplicationRegionForReader(const TApplicationReader& parse);
TSubmissionInfo* LastSequenceForReader(const TApplicationReader& parse);

// `value`, sharing its text with an equal value read before: the values many elements repeat (an
// operation, a checksum type, an element name, a section's attributes) are then held once instead
// of once per element. Outside a scope the value is given back as it is.
QString ShareReadValue(const QString& value);
// The same for the value of an attribute as written.
QString ShareReadValue(const xml::AttributeView& attribute);

// Gives `leaf` the sequence that owns the file `containerPath`, or `fallback` when none does.
// Inside a scope the leaf gets `fallback` now and the look-up is made when the read is committed.
void ResolveLeafOwner(const TApplicationReader& parse, TLeafInfo* leaf, const QString& containerPath,
                      TSubmissionInfo* fallback);
