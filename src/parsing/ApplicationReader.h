#pragma once
// The reader: reads a folder into a new, empty document (foundation/OpenedApplication.h) of the
// program's catalog, following the document's read options, and nothing else. One is made for
// each open, on the thread that reads (a worker of the open controller); the work done later on
// the same document (a sequence expanded in a tree, a study tagging file opened, a sequence
// added) makes one on the spot over the existing document.
//
//   std::shared_ptr<TOpenedApplication> document = catalog.NewDocument(options);
//   TApplicationReader reader(document);
//   reader.ReadApplication(folder, btApplication);
//
// While it reads, the reader and its document belong to the calling thread; the reading threads
// it starts (OrderedWork) only read the catalog and make records in their own stores. The
// document's stop flag (TOpenedApplication::StopOpen) may be set from any thread: the reading,
// the DTD checks and the merge look at it between their items and end early; what they leave is
// to be dropped.

#include "foundation/ApplicationInfo.h"
#include "foundation/BackboneInfo.h"
#include "foundation/ItemNodeInfo.h"
#include "foundation/LeafInfo.h"
#include "foundation/ModelEnums.h"
#include "foundation/ModelStore.h"
#include "foundation/SectionInfo.h"
#include "foundation/StudyTagging.h"
#include "foundation/SubmissionInfo.h"
#include "foundation/OpenedApplication.h"
#include "common/WindowServing.h"
#include "foundation/Xml.h"
#include "parsing/ParseModule.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>

struct TDtdCache;
struct TSequenceRead;
class TLeafRecordsAhead;
class TReadLeafIndex;
class TValidValueObject;

// Section records made on another thread ahead of a walk that reads their elements (Expand All's
// loaders, see TSequenceFilesAhead), over a document nothing changes meanwhile: CreateSectionInfo
// takes the one made of an element for the same sequence instead of making it again. The EU
// envelope a "specific" section gives its sequence is left to the taker (see CreateSectionInfo).
struct TSectionsAhead {
    struct Made {
        TSectionInfo* Section = nullptr;
        const TSubmissionInfo* Submission = nullptr;
        std::optional<QString> EuStubCountry;
    };
    QHash<const void*, Made> ByElement; // by the element's node
    std::size_t Taken = 0;
};

// A leaf record made from its element (TApplicationReader::MakeLeafRecord), not yet kept.
struct TMadeLeaf {
    std::unique_ptr<TLeafInfo> leaf;
    TLeafInfo* read = nullptr; // the reading's record of the same leaf, when one was found
    // Made ahead, off the window's thread: whether `leaf` and `read` were compared there (see
    // CompareWithRead), and whether they held the same then.
    bool readCompared = false;
    bool sameAsRead = false;
    // Compared there: the marks the window compares when it takes the record, held here when
    // `leaf` has no extras, so that the walk compares them without reading `leaf`.
    struct Marks {
        TChecksumVerifyStatus checksumStatus = cvsUnverified;
        TChecksumVerifyItem checksumItem = cviLeafFile;
        bool referSameFile = false;
    };
    std::optional<Marks> marks;
};

// Compares a record made off the window's thread with the reading's record of the same leaf, but
// for what the window may set on the reading's record since the read (a verified checksum, a cross
// reference, the extras): those the walk compares when it takes the record (see
// TApplicationReader::ParseLeafNode).
void CompareWithRead(TMadeLeaf& made);

class TApplicationReader {
public:
    // A reader of a new, empty document (ReadApplication), which stops when the document's open
    // is stopped.
    explicit TApplicationReader(std::shared_ptr<TOpenedApplication> fresh);
    // A reader working on `document` (lazily read parts of an open application): it follows the
    // document's read options, and never stops early without a stop flag. With `serving` (a read
    // on the main thread) the window is served between the items read.
    explicit TApplicationReader(TOpenedApplication& document, const std::atomic<bool>* stop = nullptr,
                                TWindowServing* serving = nullptr);
    ~TApplicationReader();
    TApplicationReader(const TApplicationReader&) = delete;
    TApplicationReader& operator=(const TApplicationReader&) = delete;

    // Reads the folder (an application of sequence folders, or one sequence) into the new
    // document of the reader (the first constructor) and answers it; with `locations`, a
    // hand-off package's. A read that was stopped answers null.
    std::shared_ptr<TOpenedApplication> ReadApplication(const QString& Folder, TBackboneType Kind,
                                                        const THandoffLocations* locations = nullptr);

    TOpenedApplication& Document() const { return m_document; }
    TDmParse& Catalog() const { return m_catalog; }
    bool OpenStopped() const { return m_stop->load(std::memory_order_relaxed); }
    const std::atomic<bool>& StopFlag() const { return *m_stop; }
    // What serves the window between the items read on this thread: on the thread that made the
    // reader only, never on the threads that read sequences ahead (null there, and without one).
    TWindowServing* Serving() const;
    // Told, on the reading thread, how many of the application's sequences have been read before
    // the next one is taken (`done` of `total`).
    std::function<void(int done, int total)> Progress;

private:
    TDmParse& m_catalog;
    std::shared_ptr<TOpenedApplication> m_owned; // the document of a read of a new folder
    TOpenedApplication& m_document;
    const std::atomic<bool>* m_stop;
    TWindowServing* m_serving = nullptr;
    std::thread::id m_servingThread; // the thread that made the reader

public:
    // The document's records and the catalog's settings, by the names the reading code uses.
    TApplicationInfo* const ApplicationInfo;
    TBackboneInfoManager* const BackboneInfoManager;
    TSubmissionInfo*& SubmissionInfo;
    TSettings* const UserSettings;
    const TReadOptions& Options() const { return m_document.Options; }

    // ---- Titles of the catalog ----
    QString GetTitleFromTitleList(const QString& TagName, const QString& Region, bool isCurrTitle) const
    {
        return m_catalog.GetTitleFromTitleList(TagName, Region, isCurrTitle);
    }
    QString GetTitleFromTitleList(TSectionInfo* aSectionInfo, const QString& Region, bool isCurrTitle) const
    {
        return m_catalog.GetTitleFromTitleList(aSectionInfo, Region, isCurrTitle);
    }
    QString GetAttrDisplayName(const QString& TagName, const QString& AttrName, const QString& Region) const
    {
        return m_catalog.GetAttrDisplayName(TagName, AttrName, Region);
    }

    // Where the records made now go: the current sequence read's store, else the document's.
    TModelStore& ReadingStore() const;

    // ---- Leaves (LeafReading.cpp) ----

    // A new leaf read from a leaf element; `SubmInfo` may be null. The element in memory gains a
    // "container_file" attribute naming its document's file when it has none (a thinned leaf's
    // record names it instead, see ThinnedLeafRecord).
    TLeafInfo* ParseLeafNode(xml::Node Node, TSubmissionInfo* SubmInfo);
    // The record ParseLeafNode keeps, made but not yet kept, with the reading's record of the same
    // leaf it took texts from (kept instead when the two are the same). Made on any thread by a
    // reader of its own, over a document nothing changes meanwhile but the element's
    // "container_file" attribute.
    TMadeLeaf MakeLeafRecord(xml::Node Node, TSubmissionInfo* SubmInfo);
    // MakeLeafRecord and CompareWithRead of a thinned leaf left without attributes or title,
    // answered without making a record where leaves made before (NoteMadeLeaf) came out as their
    // reading's records: one under the same section, with the same section title and recurring
    // texts, and one from a reading's record of the same file and owner. `made` then holds the
    // reading's record and the marks of a new record, and no record of its own. False where the
    // leaf must be made.
    bool MadeLikeALeafBefore(const xml::Node& Node, TSubmissionInfo* SubmInfo, TMadeLeaf& made);
    // Notes a leaf made and compared, for MadeLikeALeafBefore.
    void NoteMadeLeaf(const xml::Node& Node, TSubmissionInfo* SubmInfo, const TMadeLeaf& made);
    // While set, ParseLeafNode takes the records made ahead there (see TLeafRecordsAhead).
    void SetLeafRecordsAhead(TLeafRecordsAhead* ahead) { m_leavesAhead = ahead; }
    // The extra attributes of a leaf element, last to first, as " [name: value]" each.
    void GetLeafAttributeSuffix(const xml::Node& Node, QString& Text);
    // The sequence of the document whose backbone or regional file has the relative path of
    // `ContainerFileName` (from its sequence folder on, ignoring case); null when none.
    TSubmissionInfo* GetSubmissionByContainerFile(const QString& ContainerFileName) const;
    // While set, the existence of each container file is asked once, and its sequence looked up
    // once while the sequence list stays the same (a walk over a merged view reads leaves of
    // hundreds of files in turn). Main thread only; nests.
    void KeepContainerChecks(bool keep);
    // While set, a leaf element without its checksum, checksum type, link type, application
    // version or title takes them from the record the reading made of it (a thinned leaf).
    void SetReadLeafIndex(const TReadLeafIndex* index)
    {
        m_readLeaves = index;
        ++m_readLeavesSet;
    }

    // ---- Sections and the leaf list of a sequence (SectionRecords.cpp, LeafLists.cpp) ----

    // A new section record for a section element (title, attributes shown, caption). A "specific"
    // section of an EU sequence gives the sequence an envelope for its country when it has none
    // (AddEUStubEnvelope); with `euStubCountry`, the country is put there instead and the
    // sequence is left as it is (a record made on another thread).
    TSectionInfo* CreateSectionInfo(const xml::Node& Node, TSubmissionInfo* SubmInfo,
                                    std::optional<QString>* euStubCountry = nullptr);
    // While set, CreateSectionInfo takes the records made ahead there.
    void SetSectionsAhead(TSectionsAhead* ahead) { m_sectionsAhead = ahead; }
    // Gives an EU sequence an envelope for a country of a "specific" section that has none.
    void AddEUStubEnvelope(TSubmissionInfo* SubmInfo, const QString& Country);
    // Leaf records of the forms in a US 3.3 admin block (they lie outside every section).
    void RecordUSFormLeaves(const xml::Node& RegionalRoot, TSubmissionInfo* SubmInfo);
    // Records every child of a section element (sections, study sections, leaves, recursively)
    // in SubmInfo->ItemNodeInfoList and in the sections' child lists.
    void AddSectionChildrenToItemList(const xml::Node& Node, PItemNodeInfo ParentItemNodeInfo,
                                      TSectionInfo* SectionInfo, TSubmissionInfo* SubmInfo);
    // A "study" element of a sequence's XML read into a new study section with its study leaves
    // (StudyTaggingFiles.cpp).
    TStudySection* ParseStudySection(const xml::Node& StudyNode, TSubmissionInfo* SubmInfo);
    // The leaf of the document that a study file's document reference points at.
    TLeafInfo* GetLeafInfoByHref(const QString& OwnerFileName, const QString& LinkHref);

    // ---- Sequences and applications (SequenceReading.cpp, RegionalFiles.cpp) ----

    // Finds the sequences of `RootPath` (BackboneInfoManager->BackboneType set by the caller)
    // and builds ApplicationInfo from them.
    void FillBackboneInfoList(const QString& RootPath);
    // Reads every backbone of the list into ApplicationInfo.
    void BuildInternalAppInfo();
    // Sequence numbers of the document, oldest first.
    QStringList GetAllSequences() const;
    // One sequence; null when its backbone is missing or either XML file cannot be read.
    TSubmissionInfo* GetSubmissionInfoByBackboneInfo(TBackboneInfo* BackboneInfo);
    // A reference that is not followed: as written, where it would lead, and why not.
    struct TRefusedReference {
        QString Reference;
        QString Path; // cleaned, as written (links not followed)
        QString Why;
    };
    // The regional reference of a sequence resolved from its folder, as getModule1FileName does:
    // the file, or none and why not.
    struct TRegionalReference {
        QString Folder; // the sequence folder, as its backbone record names it
        QString Reference; // as written
        std::optional<QString> File;
        QString Why;
    };
    static TRegionalReference ResolveRegionalReference(const QString& folder, const QString& reference);
    // The element module 1 of a backbone begins with: the leaf that names the regional file. Null
    // when the backbone's first element is no module 1, or module 1 is empty.
    static xml::Node RegionalFileLeaf(const xml::Node& backboneRoot);
    // Full path of the regional file named by a backbone; stores its stated checksum. The
    // reference is resolved from the sequence folder and must stay inside it, also through
    // links: otherwise the result is empty and `refused`, when given, is filled. With `resolved`
    // (worked out just before on another thread), the reference is not resolved again when it is
    // the one resolved there.
    QString getModule1FileName(const xml::Node& rootNode, TSubmissionInfo* SubmInfo,
                               TRefusedReference* refused = nullptr, const TRegionalReference* resolved = nullptr);
    // The folders the document reads files from (see TOpenedApplication::ReadBounds).
    const paths::ReadBounds& OpenReadBounds() const { return m_document.ReadBounds; }
    // Checks a document loaded from `FileName` (before it is changed in memory) against its DTD,
    // read only from local copies; problems become warnings.
    void ValidateLoadedDocument(const QString& FileName, const xml::Document& doc);
    // The local DTD used for a file whose declaration names `systemId`; "" when there is none.
    QString ChooseLocalDtd(const QString& fileName, const QString& systemId) const;
    // Whether this read thins the backbones it keeps: not when the merged view is saved as the
    // compiled table of contents.
    bool ThinReadBackbones() const;

    // For a regional file that does not exist: the region its path implies and an empty root
    // element of that region in `Doc`; a null node (Region unchanged) when no region matches.
    xml::Node CreateRegionalRootByFileName(const QString& FileName, QString& Region, xml::Document& Doc);
    TZAEnvelope* CreateZAEnvelope(const xml::Node& Node, const QString& M1DTDVersion);
    TTHEnvelope* CreateTHEnvelope(const xml::Node& Node, const QString& M1DTDVersion);
    TAU30Envelope* CreateAU30Envelope(const xml::Node& Node, const QString& M1DTDVersion);
    // Caption of an EU application: the INNs of its first sequence's envelopes.
    void SpecialBuildForEUApplicationRootCaption(TSubmissionInfo* validSubmInfo);
    void ReadUSEnvelope(const xml::Node& EnvelopeNode, TSubmissionInfo* SubmInfo);
    void ReadUS33Admin(const xml::Node& AdminNode, TSubmissionInfo* SubmInfo);
    void ReadAUEnvelope(const xml::Node& EnvelopeNode, TSubmissionInfo* SubmInfo);
    void ReadCHEnvelope(const xml::Node& EnvelopeNode, TSubmissionInfo* SubmInfo);
    void ReadEUEnvelope(const xml::Node& EnvelopeNode, TSubmissionInfo* SubmInfo);
    void ReadGCEnvelope(const xml::Node& EnvelopeNode, TSubmissionInfo* SubmInfo);
    void ReadTHEnvelope(const xml::Node& EnvelopeNode, TSubmissionInfo* SubmInfo);
    void ReadZAEnvelope(const xml::Node& EnvelopeNode, TSubmissionInfo* SubmInfo);

    // ---- Study tagging files (StudyTaggingFiles.cpp) and their valid values (ValidValues.cpp) ----

    // A study tagging file (DTD 2.2 or older) read into a new object of the document; with
    // `HeaderOnly` only title, study ID and categories. Null when the file is not read (logged).
    TSTFLeafInfo* ParseSTFLeafInfo(const QString& FileName, bool HeaderOnly);
    TSTFLeafInfo* ParseSTFLeafInfo22(const xml::Node& rootNode, bool HeaderOnly);
    TSTFLeafInfo* ParseSTFLeafInfo10(const xml::Node& rootNode, bool HeaderOnly);
    // A "content-block" element (nothing for another name): its documents join `DocContentList`,
    // the block and the blocks inside it join `ContentBlockList`, inner blocks first.
    void ParseContentBlockNode(const xml::Node& Node, std::vector<TSTFContentBlock*>& ContentBlockList,
                               std::vector<TSTFDocContent*>& DocContentList);
    // A "doc-content" element appended to `DocContentList` (nothing for another name).
    void ParseDocContentNode(const xml::Node& Node, std::vector<TSTFDocContent*>& DocContentList,
                             TSTFContentBlock* ParentContentBlock);
    // A "file-tag" or "leaf-tag", a "property", a study section's "category"; null for other
    // names. A property without "name" or "info-type" throws.
    TSTFFileTag* ParseSTFFileTagNode(const xml::Node& Node);
    TSTFProperty* ParseSTFPropertyNode(const xml::Node& Node);
    TSTFCategory* ParseSTFCategoryNode(const xml::Node& Node);
    // A "study-leaf" element of a study section.
    TLeafInfo* ParseStudyLeaf(const xml::Node& Node, TSubmissionInfo* SubmInfo);
    // The study search's valid values from the system folder, owned by the caller. The general
    // reader picks the file by the document's STFFileVersion and falls back to
    // "STF-Valid-Values.xml"; the 3.3 reader falls back to it as well. Null for a file whose
    // root is empty; an error of the last fallback (or of ParseValidValueObjectExt) is thrown to
    // the caller.
    std::unique_ptr<TValidValueObject> ParseValidValueObject();
    std::unique_ptr<TValidValueObject> ParseValidValueObject33();
    std::unique_ptr<TValidValueObject> ParseValidValueObjectExt(const QString& VVFileName);

private:
    QString m_lastContainerPath;
    bool m_lastContainerExists = false;
    // Existence of container files, kept while KeepContainerChecks is on.
    mutable QHash<QString, bool> m_containerExists;
    // The sequence of each container file, kept while KeepContainerChecks is on, for the
    // sequence list of the version noted.
    mutable QHash<QString, TSubmissionInfo*> m_containerOwners;
    mutable std::uint64_t m_containerOwnersListVersion = 0;
    int m_containerChecksKept = 0;
    bool ContainerFileExists(const QString& path);
    // While KeepContainerChecks is on, outside a sequence's read: what a leaf's row works out
    // from the file that holds it, kept per file as written (a view's walk meets the leaves of
    // hundreds of files in turn). `written` is the file as the leaf names it; `path` the one its
    // owner is found by. Kept for the folder noted with them; the reading's records of the
    // file's leaves for the index of read leaves set last, the owner for the sequence list noted.
    struct TLeafFileMemo {
        bool valid = false;
        QString written;
        bool hasContainer = false;
        QString path;
        std::uint64_t readLeavesSet = 0; // 0: not looked up
        const QHash<QString, TLeafInfo*>* readLeavesOfFile = nullptr;
        bool ownerKnown = false;
        TSubmissionInfo* owner = nullptr;
        std::uint64_t ownerListVersion = 0;
    };
    struct TTextHash {
        std::size_t operator()(const QString& text) const { return qHash(text); }
    };
    std::unordered_map<QString, TLeafFileMemo, TTextHash> m_leafFiles;
    QString m_leafFilesFolder, m_leafFilesEctdNum;
    TLeafFileMemo* m_lastLeafFile = nullptr;
    QString m_lastLeafFileText;
    std::uint64_t m_readLeavesSet = 1; // counts the indexes of read leaves set
    TLeafRecordsAhead* m_leavesAhead = nullptr;
    TSectionsAhead* m_sectionsAhead = nullptr;
    // The same while KeepContainerChecks is on: the section title a leaf's row asked for last
    // (the leaves of one section come one after the other).
    struct TLastSectionTitle {
        bool set = false;
        QString tagName, region, title;
    };
    TLastSectionTitle m_lastSectionTitle;
    // What the records of thinned leaves without attributes or title follow from where a leaf
    // made so far came out as its reading's record (MadeLikeALeafBefore): its section and
    // recurring texts, and its file.
    struct TBareLeafSection {
        const void* section = nullptr;
        const TSubmissionInfo* madeFor = nullptr;
        bool operator==(const TBareLeafSection&) const = default;
    };
    struct TBareLeafSectionTexts {
        QString elementName, sectionName, sectionTitle;
        TLeafSharedTexts texts;
    };
    struct TBareLeafFile {
        const TSubmissionInfo* madeFor = nullptr;
        const TSubmissionInfo* owner = nullptr;
        QString containerFile, ownerFile;
    };
    struct TAddressesHash {
        std::size_t operator()(const TBareLeafSection& key) const;
    };
    std::unordered_map<TBareLeafSection, TBareLeafSectionTexts, TAddressesHash> m_bareLeafSections;
    std::unordered_map<std::size_t, TBareLeafFile> m_bareLeafFiles; // by the hash of what it holds
    struct TBareLeafKeys {
        TBareLeafSection section;
        std::size_t file;
    };
    // Null where the leaf's record is made whatever was made before.
    std::optional<TBareLeafKeys> BareLeafKeys(const xml::Node& Node, const TLeafInfo* read, TSubmissionInfo* SubmInfo);
    // The same: the section a leaf nested in leaves (a chain of versions) belongs to, by each leaf
    // that holds such a leaf (FindSectionAncestor, walked once for a whole chain).
    QHash<const void*, xml::Node> m_sectionOfHolder;
    xml::Node SectionAncestorOf(const xml::Node& leaf);
    // The kept facts of the leaf file written `text` (not yet valid when new).
    TLeafFileMemo& LeafFileMemo(const QString& text);
    // DTDs read by this reader on the calling thread, by file.
    std::unique_ptr<TDtdCache> m_dtdCache;
    void ClearDtdCache();
    // While an application is read: whether the reads keep their backbones for the merge ahead,
    // thinned or whole, and the backbone of the read committed last.
    bool m_keepReadBackbones = false;
    bool m_thinReadBackbones = false;
    const TReadLeafIndex* m_readLeaves = nullptr;
    std::unique_ptr<xml::Document> m_committedBackbone;
    std::shared_ptr<const TReadLeafIndex> m_committedReadLeaves; // the same read's index of its leaves
    std::unique_ptr<xml::Document> m_committedRegional; // and its regional file (TSequenceRead::Regional)
    bool m_committedRegionalAbsent = false;
    // GetLeafAttributeSuffix over the attributes of a leaf element already listed, with their
    // names as written.
    void GetLeafAttributeSuffix(const xml::Node::AttributeViews& attributes, const QVarLengthArray<QString, 16>& names,
                                QString& Text);

    // Reading one sequence inside a TSequenceRead scope (SequenceReading.cpp), and handing the
    // read over to the document; CommitSequence returns the sequence read (null when none).
    TSubmissionInfo* ReadSequence(TBackboneInfo* BackboneInfo);
    TSubmissionInfo* CommitSequence(TSequenceRead& read);
    // Whether a read made ahead of its turn saw the document as it is now.
    bool ReadStillHolds(const TSequenceRead& read) const;

    void AddWarning(const QString& message);
    // Where the user finds a file named in a warning: its local path, or in hand-off mode the
    // document's address (GetLeafURL of a leaf standing for the file).
    QString WarningLocation(const QString& path) const;
    QString DocumentLocationOf(const QString& localPath) const;
    // Inside a sequence read, hand-off locations are kept as their paths between these marks
    // (two non-characters) until the warning is handed over.
    static constexpr QChar kWarningLocationOpen{0xFDD0};
    static constexpr QChar kWarningLocationClose{0xFDD1};
    QString ResolveWarningLocations(const QString& message) const;
    QString DmLangText(const QString& key) const;
    void ReadRegionalEnvelope(const xml::Node& regionalRoot, const xml::Node& envelope, TSubmissionInfo* s);
    void RecordTopSection(TSectionInfo* section, const xml::Node& element, TSubmissionInfo* s, bool japanese);
};

// The sequence of `Document` whose backbone or regional file has the relative path of
// `ContainerFileName` (from its sequence folder on, ignoring case); null when none. Used by the
// thread that works on the document.
TSubmissionInfo* GetSubmissionByContainerFile(const TOpenedApplication& Document, const QString& ContainerFileName);

// Sequence numbers of the document's application, oldest first.
QStringList GetAllSequences(const TOpenedApplication& Document);

// While alive, the reader asks the file system once per container file (see
// TApplicationReader::KeepContainerChecks).
class TContainerCheckScope {
public:
    explicit TContainerCheckScope(TApplicationReader& reader) : m_reader(reader) { m_reader.KeepContainerChecks(true); }
    ~TContainerCheckScope() { m_reader.KeepContainerChecks(false); }
    TContainerCheckScope(const TContainerCheckScope&) = delete;
    TContainerCheckScope& operator=(const TContainerCheckScope&) = delete;

private:
    TApplicationReader& m_reader;
};
