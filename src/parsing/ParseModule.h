#pragma once
// The program-wide parser object: the program settings, the section titles of the ten regions,
// the model of the open folder and the values of server hand-off mode.

#include "foundation/DefineUnit.h"
#include "foundation/HandshakeMsg.h"
#include "foundation/OpenedApplication.h"
#include "foundation/Settings.h"
#include "foundation/StringList.h"
#include "parsing/DisplayFormatting.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>

// Flags of TDmParse::WideStrReplace (rfIgnoreCase is accepted and has no effect).
enum TReplaceFlag : unsigned { rfReplaceAll = 1u << 0, rfIgnoreCase = 1u << 1 };
using TReplaceFlags = unsigned;

class TDmParse;

// While open, the parser asks the file system once per container file: a walk over a merged view
// reads leaves of hundreds of files in turn. Main thread only; nests.
class TContainerCheckScope {
public:
    explicit TContainerCheckScope(TDmParse& parse);
    ~TContainerCheckScope();
    TContainerCheckScope(const TContainerCheckScope&) = delete;
    TContainerCheckScope& operator=(const TContainerCheckScope&) = delete;

private:
    TDmParse& m_parse;
};

class TDmParse {
public:
    TDmParse();
    ~TDmParse();
    TDmParse(const TDmParse&) = delete;
    TDmParse& operator=(const TDmParse&) = delete;

    bool SaveCompiledToc = true;
    // Set by the study-package download thread when it ends.
    std::atomic<bool> DownloadSTFFinished{false};
    TTesselConst* TesselConst = nullptr;
    QString CachedDocsPath;
    QString CachedBackbonePath;
    std::array<QString, 10000> arrSequences;
    TProtocolType HandshakeMsgProtocolType = ptNone;
    QString CompiledToCRegionalFileName;
    QString CompiledToCIndexFileName;
    bool SupportsFullTextSearch = false;
    QString FulltextSearchCallbackFnURL;
    TSettings* UserSettings = nullptr;
    QStringList ChildWindowsHandleList;

    StringList AUTitleList, AUDisplayNameList, CHTitleList, CHDisplayNameList, TWTitleList, TWDisplayNameList,
        USTitleList, EUTitleList, CATitleList, JPTitleList, ZATitleList, GCTitleList, THTitleList, USDisplayNameList,
        EUDisplayNameList, CADisplayNameList, JPDisplayNameList, ZADisplayNameList, GCDisplayNameList,
        THDisplayNameList;

    // The open folder's model, and its application record (always that of OpenedApplication()).
    // Each open starts with NewApplication(): the previous model is freed as soon as nothing
    // else holds it, so a window that outlives an open keeps the shared pointer or copies.
    const std::shared_ptr<TOpenedApplication>& OpenedApplication() const { return m_application; }
    void NewApplication();
    TApplicationInfo* ApplicationInfo = nullptr;
    // The sequence read last (an empty one in the open application's store before any).
    TSubmissionInfo* SubmissionInfo = nullptr;
    QString STFFileVersion = QStringLiteral("2.2");
    QStringList STFFileVersionList;
    TBackboneInfoManager* BackboneInfoManager = nullptr;
    bool NeedRebuildToc = false;

    // Reads the ten node-title files into the title and display-name lists.
    void ParseTitleList();
    // Title of a section element name; the name itself when no title is known.
    QString GetTitleFromTitleList(const QString& TagName, const QString& Region, bool isCurrTitle);
    // Title shown for a section object.
    QString GetTitleFromTitleList(TSectionInfo* aSectionInfo, const QString& Region, bool isCurrTitle);
    // Display name of an attribute of a section element; the attribute name when none is known.
    QString GetAttrDisplayName(const QString& TagName, const QString& AttrName, const QString& Region);

    // The title and display-name lists of a region code ("us" ... "th"); nullptr for others.
    StringList* TitleListOf(const QString& region);
    StringList* DisplayNameListOf(const QString& region);

    // ---- Display texts of model values (DisplayFormatting.cpp) ----
    // Display text of a submission-type code in a region: the application's own type list
    // first, then the region's lookup; a code that is not found comes back unchanged.
    QString getFormatedSubmissionType(const QString& ATypeStr, const QString& ARegionStr) const;
    // A code written as words: "labeling-supplement" gives "Labeling Supplement".
    static QString getFormatedSubmissionType(const QString& strType);
    // The submission types and descriptions of an EU sequence, each once, joined by ", ".
    QString GetFormatEUSubmissionType(const TSubmissionInfo* aSubmInfo) const;
    QString GetFormatEUSubmissionDesc(const TSubmissionInfo* aSubmInfo) const;
    // Caption of a sequence node: "0003 <Labeling Supplement>" and the like, by region.
    QString GetFormatSubmissionCaption(const TSubmissionInfo* SubmInfo) const;
    // Caption of a leaf node of the cumulative views: title, then "<sequence/date/type>" as the
    // flags say; also stores the parts in the node record. Empty for any other node.
    QString GetFormattedLeafTitle(PItemNodeInfo ItemNodeInfo, const TLeafCaptionFlags& ConfigItem) const;
    // "14-May-12" and "20120514" give "2012-05-14"; other texts with "-" stay as they are.
    static QString getFormattedSubmissionDate(const QString& dateStr);
    // Document-kind icon of an address in the trees' image list, and in the review lists'.
    static int GetImageIndex(const QString& url);
    static int GetImageIndexForNotes(const QString& url);
    // The application numbers of an EU envelope, each followed by a blank (or the application
    // folder), and its sequence number.
    QString GetEUEnvelopECTDNumbers(const TEuEnvelope* EuEnvelope) const;
    static QString GetEUEnvelopSeqNumber(const TEuEnvelope* EuEnvelope);
    // The section-filter settings file of the open region, and the program's default copy.
    QString GetSectionFilterSettingsFileName() const;
    QString GetSectionFilterSettingsFileFullName() const;
    // A section's tag name followed by "_" + each non-empty attribute value.
    static QString GetSectionPathName(const TSectionInfo* SectionInfo);
    static QString GetStrFromOleVariant(const QVariant& OleValue);
    static QString GetStringFromOleVariant(const QVariant& OleValue);
    // Kept for the notes and tasks pane; has no effect.
    void SetPDFPageNum(int PageNum);

    // ---- Leaves (LeafReading.cpp) ----

    // A new leaf read from a leaf element; `SubmInfo` may be null. The element in memory gains a
    // "container_file" attribute naming its document's file when it has none.
    TLeafInfo* ParseLeafNode(xml::Node Node, TSubmissionInfo* SubmInfo);
    // A new leaf read from a leaf element without a sequence.
    TLeafInfo* GetLeafInfoByLeafNode(xml::Node leafNode);
    // Joins a folder and a relative reference with "/": each "../" of the reference climbs one
    // folder of the base, every "./" is removed.
    static QString GetAbsolutePathEx(const QString& BasePath, const QString& RelativePath);
    // The folder part of a path, "/" separated, with its trailing "/"; "" when there is none.
    static QString GetHrefFolder(const QString& Path);
    static QString GetNodeAttributeText(const xml::Node& Node, const QString& AttrName);
    // The node's text when `Name` is blank or the node is so named (ignoring case); else "".
    static QString GetNodeTextByName(const xml::Node& Node, const QString& Name);
    // The nearest ancestor element not named "leaf" (any case); null when none.
    static xml::Node FindSectionAncestor(const xml::Node& Node);
    // The text between the first "[country: " and the next "]"; "" when either is missing.
    static QString ExtractCountryTag(const QString& Text);
    // The extra attributes of a leaf element, last to first, as " [name: value]" each.
    void GetLeafAttributeSuffix(const xml::Node& Node, QString& Text);
    // The sequence of the open application whose backbone or regional file has the relative
    // path of `ContainerFileName` (from its sequence folder on, ignoring case); null when none.
    TSubmissionInfo* GetSubmissionByContainerFile(const QString& ContainerFileName) const;

    // ---- Sections and the leaf list of a sequence (SectionRecords.cpp, LeafLists.cpp) ----

    // A new section record for a section element (title, attributes shown, caption).
    TSectionInfo* CreateSectionInfo(const xml::Node& Node, TSubmissionInfo* SubmInfo);
    // Gives an EU sequence an envelope for a country of a "specific" section that has none.
    void AddEUStubEnvelope(TSubmissionInfo* SubmInfo, const QString& Country);
    // Records every child of a section element (sections, study sections, leaves, recursively)
    // in SubmInfo->ItemNodeInfoList and in the sections' child lists.
    // Leaf records of the forms in a US 3.3 admin block (they lie outside every section).
    void RecordUSFormLeaves(const xml::Node& RegionalRoot, TSubmissionInfo* SubmInfo);
    void AddSectionChildrenToItemList(const xml::Node& Node, PItemNodeInfo ParentItemNodeInfo,
                                      TSectionInfo* SectionInfo, TSubmissionInfo* SubmInfo);
    // A "study" element of a sequence's XML read into a new study section with its study leaves
    // (StudyTaggingFiles.cpp).
    TStudySection* ParseStudySection(const xml::Node& StudyNode, TSubmissionInfo* SubmInfo);
    // The leaf of the open application that a study file's document reference points at.
    TLeafInfo* GetLeafInfoByHref(const QString& OwnerFileName, const QString& LinkHref);

    // ---- Text and archive helpers (LeafLists.cpp); callable from any thread ----

    // Replaces the first occurrence of `OldPattern` (case-sensitive); with rfReplaceAll, again
    // from the start until none is left.
    static QString WideStrReplace(const QString& Str, const QString& OldPattern, const QString& NewPattern,
                                  TReplaceFlags Flags);
    // Extracts every entry of a zip below `LocalDir` with its relative path, replacing existing
    // files. Entries that would leave `LocalDir` are refused and make the result false. Errors
    // are logged and handed to the unzip error reporter.
    static bool UnzipFileToLocalDir(const QString& ZipFileName, const QString& LocalDir);
    // Shows the error of a failed extraction; called on the extracting thread, it must take care
    // of reaching the main thread itself. Without one, errors are only logged.
    static void SetUnzipErrorReporter(std::function<void(const QString& message)> reporter);

    // ---- Sequences and applications (SequenceReading.cpp, RegionalFiles.cpp) ----

    // What the user must be told about the folder just read, two lines each (the message and an
    // empty line); kept by the open application, shown by the main window after the open.
    QStringList& BrokenSubmissionsInfoList() { return m_application->BrokenSubmissionsInfoList; }
    const QStringList& BrokenSubmissionsInfoList() const { return m_application->BrokenSubmissionsInfoList; }
    // Switches of the user's configuration that the reader follows; the main window sets them.
    bool ShowWarningInfo = true;
    bool ShowSectionInLogical = false;
    // The application list, for the US sequences stored in other applications' folders.
    QList<const class TProviderApp*> KnownApplications;
    // Set to lmDoNotCascade when an application has been built.
    TLifecycleModel LifecycleModel = lmDoNotCascade;
    // Threads that read the sequences of an application (and load them for the current view): 0
    // for one per processor core up to four, 1 to do everything on the calling thread. The result
    // is the same either way.
    int ReadingThreadCount = 0;
    // The threads to use for `sequences` sequences (at least 1, at most `sequences`).
    int ReadingThreads(int sequences) const;
    // Set while an open is to stop early (its loading window's Cancel, the main window closing);
    // the open clears it when it ends. The reading, the DTD checks and the merge look at it
    // between their items (any thread) and end without a result: what they leave is dropped.
    std::atomic<bool> StopOpen{false};
    bool OpenStopped() const { return StopOpen.load(std::memory_order_relaxed); }

    // Whether an application's backbones are merged for its current view while they are read
    // (see TBackboneMergeAhead); off, the view's merge parses them again.
    bool MergeBackbonesWhileReading = true;
    // Whether the backbones kept for that merge have their leaves thinned (ThinReadLeaves); off,
    // they are kept whole.
    bool ThinLeavesWhileReading = true;
    // The backbones merged while the open application was read, handed over once; null when
    // none were (a single sequence, the logical section order, a read that ended early).
    std::unique_ptr<class TBackboneMergeAhead> TakeBackboneMergeAhead();
    // Whether this open thins them: not when the merged view is saved as the compiled table of
    // contents.
    bool ThinReadBackbones() const;
    // While set, a leaf element without its checksum, checksum type, link type, application
    // version or title takes them from the record the reading made of it (a thinned leaf).
    void SetReadLeafIndex(const class TReadLeafIndex* index) { m_readLeaves = index; }

    // Finds the sequences of `RootPath` (BackboneInfoManager->BackboneType set by the caller)
    // and builds ApplicationInfo from them.
    void FillBackboneInfoList(const QString& RootPath);
    // Reads every backbone of the list into ApplicationInfo.
    void BuildInternalAppInfo();
    // Sequence numbers of the open application, oldest first.
    QStringList GetAllSequences() const;
    // One sequence; null when its backbone is missing or either XML file cannot be read.
    TSubmissionInfo* GetSubmissionInfoByBackboneInfo(TBackboneInfo* BackboneInfo);
    // A reference that is not followed: as written, where it would lead, and why not.
    struct TRefusedReference {
        QString Reference;
        QString Path; // cleaned, as written (links not followed)
        QString Why;
    };
    // Full path of the regional file named by a backbone; stores its stated checksum. The
    // reference is resolved from the sequence folder and must stay inside it, also through
    // links: otherwise the result is empty and `refused`, when given, is filled.
    QString getModule1FileName(const xml::Node& rootNode, TSubmissionInfo* SubmInfo,
                               TRefusedReference* refused = nullptr);
    // The folders the open reads files from (see TOpenedApplication::ReadBounds).
    const paths::ReadBounds& OpenReadBounds() const { return m_application->ReadBounds; }
    // The date of a "yyyy-mm-dd" text; invalid for anything else.
    static QDate GetSubmissionDate(const QString& submDateStr);
    // Checks a file against its DTD, read only from local copies; problems become warnings.
    void ValidateWithDTD(const QString& FileName);
    // The same for a document already loaded from `FileName` (before it is changed in memory).
    void ValidateLoadedDocument(const QString& FileName, const xml::Document& doc);
    // The local DTD used for a file whose declaration names `systemId`; "" when there is none.
    QString ChooseLocalDtd(const QString& fileName, const QString& systemId) const;

    // The region of a regional root element name ("us" for any unknown name), and the name of
    // the element that holds a region's module 1 sections.
    static QString RegionOfRootElement(const QString& rootName);
    static QString Module1ElementName(const QString& region);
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

    // Locations of the study tagging files that were missing or could not be read, for the
    // "Parsing STF Error" window; kept by the open application.
    QStringList& STFFileNameList() { return m_application->STFFileNameList; }
    // A study tagging file (DTD 2.2 or older) read into a new object of the model; with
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
    // True when the list holds a category with the same name, info-type and value (exact).
    static bool isCategoryExitsInCategoryList(const std::vector<TSTFCategory*>& ACategoryList,
                                              const TSTFCategory* ACategory);
    // A "study-leaf" element of a study section.
    TLeafInfo* ParseStudyLeaf(const xml::Node& Node, TSubmissionInfo* SubmInfo);
    // The study search's valid values from the system folder, owned by the caller. The general
    // reader picks the file by STFFileVersion and falls back to "STF-Valid-Values.xml"; the 3.3
    // reader falls back to it as well. Null for a file whose root is empty; an error of the
    // last fallback (or of ParseValidValueObjectExt) is thrown to the caller.
    std::unique_ptr<class TValidValueObject> ParseValidValueObject();
    std::unique_ptr<class TValidValueObject> ParseValidValueObject33();
    std::unique_ptr<class TValidValueObject> ParseValidValueObjectExt(const QString& VVFileName);

private:
    struct ContainerIndex {
        std::size_t count = 0;
        const TSubmissionInfo* first = nullptr;
        const TSubmissionInfo* last = nullptr;
        QHash<QString, TSubmissionInfo*> byRelativePath;
    };
    mutable ContainerIndex m_containerIndex;
    mutable QString m_lastContainerPath;
    mutable bool m_lastContainerExists = false;
    // Existence of container files, kept while a TContainerCheckScope is open.
    mutable QHash<QString, bool> m_containerExists;
    int m_containerCheckScopes = 0;
    friend class TContainerCheckScope;
    bool ContainerFileExists(const QString& path) const;
    // DTDs read during one open on the calling thread, by file.
    std::unique_ptr<struct TDtdCache> m_dtdCache;
    void ClearDtdCache();
    // The merge of the backbones read so far, and the backbone of the read committed last (when
    // reads keep theirs).
    std::unique_ptr<class TBackboneMergeAhead> m_backboneMergeAhead;
    bool m_keepReadBackbones = false;
    bool m_thinReadBackbones = false;
    const class TReadLeafIndex* m_readLeaves = nullptr;
    std::unique_ptr<xml::Document> m_committedBackbone;
    // GetLeafAttributeSuffix over the attributes of a leaf element already listed, with their
    // names as written.
    void GetLeafAttributeSuffix(const xml::Node::AttributeViews& attributes, const QVarLengthArray<QString, 16>& names,
                                QString& Text);

    // Reading one sequence inside a TSequenceRead scope (SequenceReading.cpp), and handing the
    // read over to the shared state; CommitSequence returns the sequence read (null when none).
    TSubmissionInfo* ReadSequence(TBackboneInfo* BackboneInfo);
    TSubmissionInfo* CommitSequence(struct TSequenceRead& read);
    // Whether a read made ahead of its turn saw the shared state as it is now.
    bool ReadStillHolds(const struct TSequenceRead& read) const;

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

    std::shared_ptr<TOpenedApplication> m_application;
    std::unique_ptr<TTesselConst> m_tesselConst;
    std::unique_ptr<TSettings> m_settings;
    std::unique_ptr<TBackboneInfoManager> m_backboneInfoManager;
};

extern TDmParse* DmParse;

// A leaf that is a study tagging file: its url ends with ".xml" (any case) and its application
// version or its version starts with "STF" or its href contains "stf". False for null.
bool IsSTFLeaf(const TLeafInfo* LeafInfo);
