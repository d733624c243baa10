#pragma once
// The application model: one opened application with its sequences, sections, leaves and
// backbones, the study tagging files, the record every tree node carries, and the small filter,
// list and result records that several parts of the program pass around.
//
// Ownership: every model object of an open (sequences, backbones, sections, leaves, study
// objects, node records made by the parser, envelope records) is created in one TModelStore and
// lives until the store is destroyed: the open's own store (TOpenedApplication), freed when the
// next open has replaced it and nothing holds it any more. Every list
// below holds plain pointers into the store and owns nothing; emptying a list frees nothing, so a
// tree record, tab, bookmark or search list never points at a freed object. The few objects that
// are owned elsewhere say so where they are declared.

#include "common/Tasks.h"
#include "foundation/Xml.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

// Regional envelope and administrative records (owned by the store, declared with the parser).
class TEnvelopeBase;
class TEuEnvelope;
class TCHEnvelope;
class TGCEnvelope;
class TZAEnvelope;
class TAU30Envelope;
class TTHEnvelope;
class TJPHeader;
class TTWSubmission;
class TUSAdmin;
class TCAAdmin;

// Tree and viewer objects, defined by the tree and document layers.
class QTreeView;
class PdfView;
struct TVirtualNode;
using PVirtualNode = TVirtualNode*;

enum TLifecycleModel { lmCascade, lmDoNotCascade };

enum TBackboneType { btApplication, btSubmission, btNeeSApp, btNeeSSubm, btNone };
enum TViewType { vtCurrent, vtCommon };
enum TInProcessType { iptNormal, iptInProcess };
enum TSortType { stSequence, stDate };
enum TChecksumVerifyStatus : std::uint8_t {
    cvsUnverified,
    cvsEmptyUrl,
    cvsFileNotFound,
    cvsVerifiedSucc,
    cvsVerifiedFailed
};
enum TChecksumVerifyItem : std::uint8_t { cviLeafFile, cviBackboneFile };

enum TNodeType {
    ntApplication,
    ntCurrent,
    ntSubmission,
    ntSection,
    ntLeaf,
    ntPhysicsFolder,
    ntPhysicsFile,
    ntTempLoading,
    ntSTFRoot,
    ntSTFCompositeSection,
    ntSTFSection,
    ntSTFLeaf,
    ntStudySection,
    ntStudyLeaf,
    ntCategory,
    ntCategoryDetail,
    ntAnnotation,
    ntAnnotationSearch,
    ntPhysicalNeES,
    ntReferedFile,
    ntNeeSSubmission,
    ntReferedSection,
    ntNodeExtension,
    ntMetaData,
    ntMetadataRoot
};
enum TDocType { dtPDF, dtDOC, dtXML, dtImage, dtText, dtHTML, dtXPT, dtOTHER };
enum TTOCViewType { vtCurrentView, vtCumulativeView, vtHierarchicView, vtSequenceView };
enum TWhoIsOnTop { wiOutline, wiCategory };
enum TLevelType { ltFolder, ltFile };

// ------------------------------------------------------------------------------------------
// Ownership

// Common base of the model classes, so that a child entry can point at a section, a study or a
// leaf alike and be told apart by its class.
class TModelObject {
public:
    virtual ~TModelObject() = default;
};

// Owns the model objects of the run and hands out plain pointers. Objects are destroyed, newest
// first, only when the store itself is destroyed. Safe to use from several threads.
class TModelStore {
public:
    TModelStore() = default;
    ~TModelStore();
    TModelStore(const TModelStore&) = delete;
    TModelStore& operator=(const TModelStore&) = delete;

    // A new object of any complete type, owned by the store.
    template <class T, class... Args> T* New(Args&&... args)
    {
        return Adopt(std::make_unique<T>(std::forward<Args>(args)...));
    }

    // Takes over an object made elsewhere; nullptr stays nullptr.
    template <class T> T* Adopt(std::unique_ptr<T> object)
    {
        static_assert(!std::is_array_v<T>);
        if (!object) return nullptr;
        T* raw = object.get();
        add(raw, [](void* p) { delete static_cast<T*>(p); });
        object.release();
        return raw;
    }

    // Number of objects held.
    std::size_t Count() const;

private:
    struct Entry {
        void* object;
        void (*destroy)(void*);
    };
    void add(void* object, void (*destroy)(void*));

    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

// The program's own store, which lives until exit: for records that belong to no open. The
// records of an open go to its document's store (TOpenedApplication::Store).
TModelStore& ModelStore();

// A list of texts each carrying an object: a plain one points, an owned one frees its objects.
template <class P> struct TTextObject {
    QString Text;
    P Object{};
};
template <class T> using TTextObjectList = std::vector<TTextObject<T*>>;
template <class T> using TOwnedTextObjectList = std::vector<TTextObject<std::unique_ptr<T>>>;

class TApplicationInfo;
class TSubmissionInfo;
class TSectionInfo;
class TLeafInfo;
class TBackboneInfo;
class TSTFLeafInfo;
class TSTFCategory;
class TSTFProperty;
class TSTFFileTag;
class TSTFDocContent;
class TSTFContentBlock;
class TStudySection;
class TSubmissionType;
class TMetaDataInfo;
class TTempLoadingObject;
class TPhysicsFolderInfo;
class TPhysicsFileInfo;
class TNeESCumulative;
class TAnnotationInfo;
class TValidationResult;
struct TItemNodeInfo;
using PItemNodeInfo = TItemNodeInfo*;

// ------------------------------------------------------------------------------------------
// Application and sequences

class TProductName : public TModelObject {
public:
    QString ProdName;
    QString ProdType;
};

class TPropertyValueObject : public TModelObject {
public:
    QString PropertyName;
    QString DisplayName;
    QString Value;
};

// One child of a section, a study or a sequence's top level: what it is and the object itself.
// Held by value in its list (the list owns the entry, the store owns the object).
struct TChildeCTDObj {
    TNodeType objType = ntSection;
    TModelObject* objeCTD = nullptr;

    template <class T> T* As() const { return dynamic_cast<T*>(objeCTD); }
};
using TChildeCTDList = std::vector<TChildeCTDObj>;

class TBackboneInfo : public TModelObject {
public:
    QString BackboneRootUrl;
    QString BackboneUrl;
    qint64 BackboneFileSize = 0;
    TInProcessType InProcessType = iptNormal;
    QString seqFolderName;
    QString SequenceNumDescInPrimary;
    QString PrimaryApplicationRoot;
};

class TSubmissionInfo : public TModelObject {
public:
    // Every envelope record of the sequence in reading order; shares its items with the
    // regional lists below.
    std::vector<TEnvelopeBase*> EnvelopeList;
    TBackboneInfo* BackboneInfo = nullptr;
    TViewType ViewType = vtCurrent;
    QString RegionXmlFileName;
    QString RegionXmlCheckSum;
    QString ApplicationNumber;
    QString ApplicationType;
    QString CompanyName;
    std::vector<TProductName*> ProductNameList;
    QString ProductNameString;
    QStringList RelatedSeqNumberList;
    QString SequenceNumber;
    QString SubmissionDate;
    QString SubmissionType;
    QString SequenceDescription;
    QString Region;
    std::vector<TGCEnvelope*> GCEnvelopeList;
    std::vector<TZAEnvelope*> ZAEnvelopeList;
    std::vector<TEuEnvelope*> EuEnvelopeList;
    std::vector<TCHEnvelope*> CHEnvelopeList;
    std::vector<TAU30Envelope*> AUEnvelopeList;
    std::vector<TTHEnvelope*> THEnvelopeList;
    QString AUDataType;
    QString AUSubmissionNum;
    std::vector<PItemNodeInfo> ItemNodeInfoList;
    QString Applicant;
    QString SubmissionIdentifier;
    TInProcessType InProcessType = iptNormal;
    QString DTDVersion;
    QString M1DTDVersion;
    QString VVVersion;
    // The per-sequence records are made by the parser together with the sequence.
    TJPHeader* JPHeader = nullptr;
    TTWSubmission* TWSubmInfo = nullptr;
    bool ShowCoverLetterMenu = true;
    bool ShowAppForms = true;
    // The top-level sections, module 1 first.
    TChildeCTDList SectionsList;
    QString dossierType;
    QString regulatoryActivityLead;
    TUSAdmin* USAdmin = nullptr;
    TCAAdmin* CAAdmin = nullptr;
};

class TSectionInfo : public TModelObject {
public:
    QString TagName;
    QString FriendlyName;
    QString CompositeName;
    std::vector<TPropertyValueObject*> PropertyValueObjectList;
    TSubmissionInfo* SubmInfo = nullptr;
    bool IsM1SectionNode = false;
    bool EmptySection = false;
    bool HasEmptySection = false;
    QString RelativePath;
    TSectionInfo* parentSectionInfo = nullptr;
    TChildeCTDList ChildECTDsList;
    std::vector<TLeafInfo*> LeafNodesInStudyLvlList;
};

// A part of a record that few records fill, made on its first write: until then it costs one
// pointer and reads as an empty part. Copying the record copies the part, so a copy's part is
// its own.
template <class T> class TSparsePart {
public:
    TSparsePart() = default;
    TSparsePart(const TSparsePart& other) : m_part(other.m_part ? std::make_unique<T>(*other.m_part) : nullptr) { }
    TSparsePart& operator=(const TSparsePart& other)
    {
        if (!other.m_part)
            m_part.reset();
        else if (m_part)
            *m_part = *other.m_part;
        else
            m_part = std::make_unique<T>(*other.m_part);
        return *this;
    }
    TSparsePart(TSparsePart&&) noexcept = default;
    TSparsePart& operator=(TSparsePart&&) noexcept = default;
    ~TSparsePart() = default;

    bool Exists() const { return m_part != nullptr; }
    const T& Get() const
    {
        static const T empty;
        return m_part ? *m_part : empty;
    }
    T& Edit()
    {
        if (!m_part) m_part = std::make_unique<T>();
        return *m_part;
    }

private:
    std::unique_ptr<T> m_part;
};

// The attributes of a leaf element that few leaves carry.
struct TLeafRareAttributes {
    QString xlink_role;
    QString xlink_show;
    QString xlink_actuate;
    QString font_library;
    QString keywords;
    QString xmlns_xlink;
    QString xml_lang;

    bool IsEmpty() const;
};

// The texts of a leaf that recur from leaf to leaf (the same few values over a whole
// application, or over the leaves of one section): held once for all the leaves that have the
// same, and never changed in place (a change makes the leaf a set of its own).
struct TLeafSharedTexts {
    QString checksum_type;
    QString xlink_type;
    QString application_version;
    QString elementName;
    QString parentSecProperties;
    TLeafRareAttributes rare;

    bool operator==(const TLeafSharedTexts& other) const;
};

// The members of a leaf that few leaves fill: the properties and tags of a study tagging file's
// leaf, the checksum worked out when checksums are verified, the version attribute and the
// country of a country-specific section.
struct TLeafExtras {
    std::vector<TSTFProperty*> STFPropertyList;
    std::vector<TSTFFileTag*> STFFileTagList;
    QString ActualChecksum;
    QString version;
    QString SectionSpecificCountry;
    // The checksum as written when it is no digest of one case (see TLeafInfo::checksum).
    QString checksum;
    // The leaf's relative path and original location where they are not its url's own (see
    // TLeafInfo::RelativePath, TLeafInfo::OriginalURL).
    QString relativePath;
    QString OriginalURL;
};

class TLeafInfo : public TModelObject {
public:
    static constexpr std::uint8_t StatusNotWorkedOut = 254;

    QString ID;
    QString operation;
    QString xlink_href;
    QString title;
    QString modified_file;
    QString url;
    QString containerFile;
    QString SectionNodeName;
    QString SectionValue;
    TSubmissionInfo* SubmInfo = nullptr;
    QString OwnerFileName;
    TStudySection* StudySection = nullptr;
    // The section the leaf is listed in; null for a leaf outside any section (a study's leaf, a
    // form of the US admin block).
    TSectionInfo* Section = nullptr;
    // The small members together at the end, without holes between them: an open holds one
    // record per document.
    std::int16_t ImageIndex = 0;
    TChecksumVerifyStatus ChecksumVerifyStatus = cvsUnverified;
    TChecksumVerifyItem ChecksumVerifyItem = cviLeafFile;
    std::uint8_t Status = StatusNotWorkedOut;
    bool referSameFile = false;

private:
    // How the texts of RelativePath, OriginalURL and checksum are held; here, beside the small
    // members, so that the record packs.
    enum ChecksumForm : std::uint8_t { ChecksumAsText, ChecksumLowerDigest, ChecksumUpperDigest };
    bool m_relativePathOfUrl : 1 = false; // RelativePath is the url's own
    bool m_originalIsUrl : 1 = false; // OriginalURL is the url
    std::uint8_t m_checksumForm : 2 = ChecksumAsText; // else m_digest holds the checksum
    std::array<std::uint8_t, 16> m_digest{};

public:
    // The document's relative path ("0003\m1\us\cover.pdf"): as set, worked out from the url
    // when it is the url's own (RelativePathOfLocation), so that most leaves hold no copy of it.
    // Empty until set. A url changed afterwards changes a relative path that was its own.
    QString RelativePath() const;
    void SetRelativePath(const QString& path);
    // Sets GetRelativePathFromURL(url, EctdNum): how the reading names a leaf's document.
    void SetRelativePathOfUrl(const QString& EctdNum);
    // The checksum as written: 32 hexadecimal digits of one case (an MD5 digest) are held as
    // their 16 bytes and given back as written, any other text is held as it is.
    QString checksum() const;
    void SetChecksum(const QString& text);
    // Whether both hold the same checksum text.
    bool SameChecksumAs(const TLeafInfo& other) const;
    // The location as first worked out: as set, held as the url itself when it was the url.
    const QString& OriginalURL() const { return m_originalIsUrl ? url : Extras().OriginalURL; }
    void SetOriginalURL(const QString& location);
    // url, original location and relative path those of `other`.
    void SetLocationOf(const TLeafInfo& other);
    // Whether url, original location and relative path are the same texts as those of `other`.
    bool SameLocationAs(const TLeafInfo& other) const;

    // Texts that recur from leaf to leaf, held once for the leaves that have the same (see
    // TLeafSharedTexts): empty when absent.
    const QString& checksum_type() const { return shared().checksum_type; }
    const QString& xlink_type() const { return shared().xlink_type; }
    const QString& application_version() const { return shared().application_version; }
    const QString& elementName() const { return shared().elementName; }
    // The leaf element's attributes that are not listed apart, as " [name: value]" each.
    const QString& parentSecProperties() const { return shared().parentSecProperties; }
    void SetChecksumType(const QString& text);
    void SetXlinkType(const QString& text);
    void SetApplicationVersion(const QString& text);
    void SetParentSecProperties(const QString& text);
    // All of them at once: shared with `like` when it has the same, else with a leaf made on this
    // thread just before that has the same.
    void SetSharedTexts(TLeafSharedTexts texts, const TLeafInfo* like = nullptr);
    const TLeafSharedTexts& SharedTexts() const { return shared(); }
    // Whether both hold the very same texts (not only equal ones).
    bool SharesTextsWith(const TLeafInfo& other) const { return m_shared == other.m_shared; }

    // Attributes that few leaf elements carry, held apart from the leaf: empty when absent.
    const QString& xlink_role() const { return shared().rare.xlink_role; }
    const QString& xlink_show() const { return shared().rare.xlink_show; }
    const QString& xlink_actuate() const { return shared().rare.xlink_actuate; }
    const QString& font_library() const { return shared().rare.font_library; }
    const QString& keywords() const { return shared().rare.keywords; }
    const QString& xmlns_xlink() const { return shared().rare.xmlns_xlink; }
    const QString& xml_lang() const { return shared().rare.xml_lang; }
    // The document is a PDF: its address ends in ".pdf" (any case), a closing "}" after it
    // ignored.
    bool IsPdf() const;

    // The members few leaves fill: reading costs nothing while none is set; EditExtras makes
    // them, so it is for writing only.
    const TLeafExtras& Extras() const { return m_extras.Get(); }
    TLeafExtras& EditExtras() { return m_extras.Edit(); }
    bool HasExtras() const { return m_extras.Exists(); }

private:
    const TLeafSharedTexts& shared() const;
    template <class F> void editShared(F&& edit);
    std::shared_ptr<const TLeafSharedTexts> m_shared; // null while none is set
    TSparsePart<TLeafExtras> m_extras;
};
// One record per document: kept within the allocator's 320-byte class.
static_assert(sizeof(TLeafInfo) <= 320, "TLeafInfo grew past the 320-byte allocation class");

// The open application. Owns its submission types and the two compressed merged documents;
// the sequences belong to the store.
class TApplicationInfo : public TModelObject {
public:
    TApplicationInfo();
    ~TApplicationInfo() override;

    bool IsMixedDtd = false;
    QString MaxSeqNum;
    QString Region;
    QString RegionDtdVersion;
    QString Caption;
    QString FolderName;
    QString DrugNames;
    QString AppFolderName;
    QString PhysicalFolderName;
    QString AUECTDNumber;
    QString AUSubmissionNumber;
    bool ContainSTF = false;
    bool ContainsUS33Sequence = false;

    // Appends the sequence unless one with the same SequenceNumber (exact) is listed; answers
    // whether it was appended.
    bool AddToSubmissionList(TSubmissionInfo* SubmInfo);
    void ClearSubmissionList();
    void DeleteSubmissionByIndex(int Index);
    // nullptr for an index outside the list.
    TSubmissionInfo* GetSubmissionByIndex(int Index) const;
    int GetSubmissionCount() const;
    int GetIndexBySubmission(const TSubmissionInfo* SubmInfo) const;
    const std::vector<TSubmissionInfo*>& GetSubmissionList() const { return SubmissionList; }
    TSubmissionInfo* GetSubmissionBySequenceNum(const QString& SequenceNum) const;
    // Changes (to a value no other application object has had in this run) whenever a sequence
    // joins or leaves the list, so that indexes built over the sequences can tell they are stale.
    // Sorting does not change it.
    std::uint64_t GetSubmissionListVersion() const { return SubmissionListVersion; }

    // stSequence: sequence number descending, text ignoring case. stDate: trimmed submission
    // date descending, text ignoring case; equal dates by sequence number descending.
    void SortSubmissions(TSortType SortType);

    // Reads "SubmissionType/<region>/<version or "mixed">/sequence-type.xml" of the system
    // folder. A missing file leaves the list empty; an unreadable one throws
    // std::runtime_error after emptying the list.
    void LoadAllSubmissionTypes();
    const TOwnedTextObjectList<TSubmissionType>& GetAllSubmissionTypes() const { return AllSubmissionTypes; }

    // Keep the XML of a merged root element compressed; a null node changes nothing. The text is
    // taken at once; compressing it runs on a worker thread, and the getters wait for it.
    void SaveMergedXMLToStream(const xml::Node& IndexRootNode);
    void SaveMergedRegionalXMLToStream(const xml::Node& RegionRootNode);
    // The same with the text made by `IndexText` on the worker thread as well: it must own what
    // it reads, and it is let go as soon as the text is made.
    void SaveMergedXMLToStream(std::function<QByteArray()> IndexText);
    void SaveMergedRegionalXMLToStream(std::function<QByteArray()> RegionText);
    // The stored XML as UTF-8 text; empty when nothing was stored.
    QByteArray GetUnzippedBackboneStream() const;
    QByteArray GetUnzippedRegionalStream() const;
    // The stored bytes themselves: the UTF-8 length (32-bit little-endian), then the zlib stream.
    QByteArray GetCompressedBackboneStream() const;
    QByteArray GetCompressedRegionalStream() const;
    // False while a compression (and whatever its text maker frees) still runs: the object's
    // destructor would wait for it.
    bool StoredStreamsReady() const;

private:
    // A compressed text, or its compression still running.
    struct TCompressedText {
        QByteArray Bytes;
        std::unique_ptr<TTaskAhead<QByteArray>> Pending;
    };
    void storeCompressed(TCompressedText& target, QByteArray utf8);
    void storeCompressed(TCompressedText& target, std::function<QByteArray()> utf8);
    QByteArray compressedBytes(TCompressedText& text) const;

    std::vector<TSubmissionInfo*> SubmissionList;
    mutable std::mutex StreamLock;
    mutable TCompressedText BackBoneStream;
    mutable TCompressedText RegionalStream;
    TOwnedTextObjectList<TSubmissionType> AllSubmissionTypes;
    std::uint64_t SubmissionListVersion = 0;
    void SubmissionListChanged();
};

// The backbones of the open folder and the values of the program run around them.
class TBackboneInfoManager {
public:
    TBackboneInfoManager() = default;

    QString BackbonePath;
    QString BackboneEncoding;
    // Nothing is open until the parser says otherwise.
    TBackboneType BackboneType = btNone;
    QString USBackboneTitleUrl;
    QString EUBackboneTitleUrl;
    QString CABackboneTitleUrl;
    QString JPBackboneTitleUrl;
    QString CHBackboneTitleURL;
    QString TWBackboneTitleURL;
    QString ZABackboneTitleURL;
    QString GCBackboneTitleURL;
    QString AUBackboneTitleURL;
    QString THBackboneTitleURL;
    TBackboneInfo* SingleBackboneInfo = nullptr;
    QString OnlineHelpURL;
    QString CurrentUserName;
    QString EctdNum;
    QString EctdSeqNum;
    QString TesselWebServiceURL;
    QString TesselECTDPath;
    QString TesselECTDNum;
    QString TesselEctdSeqNum;
    QString UserServiceServlet;
    QDateTime MinSubmissionDate;
    QDateTime MaxSubmissionDate;
    bool isCroatia = false;

    // Takes the values that stay the same for the whole run from `run`: the node-title file
    // paths and what the hand-off message set (review server, user, application number, help).
    void TakeRunValues(const TBackboneInfoManager& run);

    void AddToBackboneInfoList(TBackboneInfo* BackboneInfo);
    void ClearBackboneInfoList();
    // nullptr for an index outside the list.
    TBackboneInfo* GetBackboneInfoByIndex(int Index) const;
    int GetBackboneInfoCount() const;

private:
    std::vector<TBackboneInfo*> BackboneInfoList;
};

// ------------------------------------------------------------------------------------------
// Study tagging files

class TSTFCategory : public TModelObject {
public:
    QString Name;
    QString InfoType;
    QString Value;
};

class TSTFProperty : public TModelObject {
public:
    QString Name;
    QString InfoType;
    QString Value;
};

class TSTFFileTag : public TModelObject {
public:
    QString Name;
    QString InfoType;
    QString Value;
    std::vector<TSTFProperty*> STFPropertyList;
    int STFDocContentIndex = 0;
    int STFFileTagIndex = 0;
};

class TSTFDocContent : public TModelObject {
public:
    QString title;
    QString LinkHref;
    QString RelativeLinkHref;
    int FileTagIndex = 0;
    TLeafInfo* LinkLeafInfo = nullptr;
    std::vector<TSTFProperty*> STFPropertyList;
    std::vector<TSTFFileTag*> STFFileTagList;
    TSTFFileTag* ActiveSTFFileTag = nullptr;
    TSTFContentBlock* ParentContentBlock = nullptr;
};

class TSTFContentBlock : public TModelObject {
public:
    QString BlockTitle;
    std::vector<TSTFProperty*> STFPropertyList;
    std::vector<TSTFFileTag*> STFFileTagList;
    std::vector<TSTFDocContent*> STFDocContentList;
    std::vector<TSTFContentBlock*> STFContentBlockList;
};

class TSTFLeafInfo : public TModelObject {
public:
    // Name, type and value of the category that stands in for a file without categories.
    static constexpr char StandInCategoryText[] = "Study Documents";

    QString LeafID;
    QString LeafOperation;
    int LeafIndex = 0;
    QString STFTitle;
    QString STFStudyID;
    std::vector<TSTFCategory*> STFCategoryList;
    std::vector<TSTFDocContent*> STFDocContentList;
    std::vector<TSTFContentBlock*> STFContentBlockList;
    std::vector<TLeafInfo*> STFLeafInfoList;
    bool GotDetailInfo = false;
    QString STFFileName;
    QString ParentSectAttr;
    // The section the study tagging file is listed in; null when it is not known.
    TSectionInfo* Section = nullptr;

    // When the category list is empty, adds one category made in `store` whose name, type and
    // value are all "Study Documents"; answers whether it did.
    bool AddStandInCategory(TModelStore& store);
};

class TStudySection : public TModelObject {
public:
    QString StudyID;
    QString StudyTitle;
    std::vector<TSTFCategory*> STFCategoryList;
    QStringList RelatedStudyList;
    std::vector<TLeafInfo*> StudyLeafList;
    TChildeCTDList ChildECTDsList;
};

// ------------------------------------------------------------------------------------------
// Tree node record and the per-node objects

struct TCategoryNode {
    QString cgName;
    QString cgInfoType;
    QString cgValue;
};

class TMetaDataInfo : public TModelObject {
public:
    QString Element;
    QString Value;
    QString DisplayText;
};

class TTempLoadingObject : public TModelObject {
public:
    QString DisplayName;
    int ImageIndex = 0;
};

class TPhysicsFolderInfo : public TModelObject {
public:
    QString LongFolderName;
    QString FolderName;
};

class TPhysicsFileInfo : public TModelObject {
public:
    QString LongFileName;
    QString FileName;
    qint64 FileSize = 0;
    bool referSameFile = false;
};

// One folder or file level of the NeeS cumulative view; owns the levels below it.
class TNeESCumulative : public TModelObject {
public:
    QString SequenceNum;
    std::vector<std::unique_ptr<TNeESCumulative>> ChildList;
    QString DisplayString;
    int LevelDepth = 0;
    TLevelType LevelType = ltFolder;
    QString ParentLevelDisplayStr;
    QString RelativePath;
    QString ABSPath;

    // Appends NewLevelObj (taking it over) and answers it, unless it is a folder level equal to
    // a listed child in display string, depth, type, parent display string and relative path
    // (exact texts): then nothing is appended, NewLevelObj stays with the caller and the answer
    // is nullptr. File levels are always appended.
    TNeESCumulative* AddToChildList(std::unique_ptr<TNeESCumulative>& NewLevelObj);
};

class TAnnotationInfo : public TModelObject {
public:
    QString AnnoID;
    QString AnnotationUrl;
    QString AnnotationSearchUrl;
    QString AnnoType;
    QString AppType;
    QString EctdNum;
    QString EctdSeqNum;
    QString LeafID;
    QString LeafTitle;
    QString SectionTitle;
};

class TValidationResult : public TModelObject {
public:
    QString Caption;
    QString ResultXML;
};

// The texts of a tree node record: review indications, the file of a node that stands for no
// leaf, and the parts of the shown text. Empty on nearly every record.
struct TItemNodeTexts {
    QString ReviewStatus;
    QString DocumentReviewStatus;
    QString UserName;
    QString NotLeafInfo;
    QString MyOpenNoteCount;
    QString MyOpenTaskCount;
    QString displayText;
    QString colorSequenceText;
    QString colorSDateText;
    QString colorSTypeText;
    QString nodeDisplayStr;
    QString stfSectionFileTagName;
};

// The data of one tree node. A new record is all empty: null pointers, false flags, zero
// numbers, empty texts. Copying a record copies its pointers, and the copy gets texts of its
// own; model objects are the store's, and the per-node objects (MetaDataInfo,
// PhysicsFolderInfo, PhysicsFileInfo, TempLoadingObject) belong to whoever made the node.
struct TItemNodeInfo : public TModelObject {
    // Grouped by kind so that the record packs without gaps: one is made per node of every tree
    // and per item of every sequence.
    TApplicationInfo* AppInfo = nullptr;
    TSubmissionInfo* SubmInfo = nullptr;
    TSectionInfo* SectionInfo = nullptr;
    TLeafInfo* LeafInfo = nullptr;
    TMetaDataInfo* MetaDataInfo = nullptr;
    TSTFLeafInfo* STFLeafInfo = nullptr;
    TPhysicsFolderInfo* PhysicsFolderInfo = nullptr;
    TPhysicsFileInfo* PhysicsFileInfo = nullptr;
    TTempLoadingObject* TempLoadingObject = nullptr;
    PItemNodeInfo ParentItemNodeInfo = nullptr;
    TStudySection* StudySection = nullptr;
    TAnnotationInfo* AnnotationInfo = nullptr;
    TValidationResult* ValidationResult = nullptr;
    TNeESCumulative* ANeESObj = nullptr;

    TNodeType NodeType = ntApplication;
    int STFDocContentIndex = 0;
    int STFFileTagIndex = 0;
    int PDFPageCount = 0;
    int orderIndex = 0;
    TDocType docType = dtPDF;

    bool NeedFreeManually = false;
    bool HasNotes = false;
    bool HasTasks = false;
    bool HasRegulatoryApproved = false;
    bool DocumentHasNotes = false;
    bool DocumentHasTasks = false;
    bool UnderCurrentView = false;
    bool isUnderCurrentView = false;
    bool isRepeatSection = false;
    bool hasRemovedRedundantLeafs = false;

    // The category a node of the study views stands for; empty on every other node (held apart:
    // few nodes have one).
    const TCategoryNode& CategoryNodeInfo() const;
    void SetCategoryNodeInfo(TCategoryNode category);

    // The node's texts, held apart until one is written: reading costs nothing while none is set;
    // EditTexts makes them, so it is for writing only.
    const TItemNodeTexts& Texts() const { return m_texts.Get(); }
    TItemNodeTexts& EditTexts() { return m_texts.Edit(); }
    bool HasTexts() const { return m_texts.Exists(); }

private:
    std::shared_ptr<const TCategoryNode> m_category;
    TSparsePart<TItemNodeTexts> m_texts;
};
// One record per node of every tree and per item of every sequence: kept within the allocator's
// 224-byte class.
static_assert(sizeof(TItemNodeInfo) <= 224, "TItemNodeInfo grew past the 224-byte allocation class");

// Restructuring of the merged current view.
class TXMLModifiedNode {
public:
    QString seqNum;
    xml::Node aXmlNode;
    int nodeLevel = 0;
    TXMLModifiedNode* Parent = nullptr;
};
using TXMLModifiedNodeList = std::vector<std::unique_ptr<TXMLModifiedNode>>;

// ------------------------------------------------------------------------------------------
// Filter, list and result records

class TGlobalFilter {
public:
    QStringList SubmissionTypeFilters;
    bool SubmissionTypeFilter = false;
    bool Module1Filter = false;
    bool Module2Filter = false;
    bool Module3Filter = false;
    bool Module4Filter = false;
    bool Module5Filter = false;
    bool OperationNewFilter = false;
    bool OperationAppendFilter = false;
    bool OperationReplaceFilter = false;
    bool OperationDeleteFilter = false;
    QString CountryFilterStr;
    bool CountryFilter = false;
    bool Filtered = false;
    bool FNotReviewed = false;
    bool FReviewNotes = false;
    bool FReviewTasks = false;
    bool FMine = false;
    QStringList SequenceFilters;
    bool SequenceFilter = false;
    bool SubmissionDateFilter = false;
    // A null date-time is an open end.
    QDateTime SubmDateFrom;
    QDateTime SubmDateTo;
};

class TReguActListItem;
using TReguActList = std::vector<std::unique_ptr<TReguActListItem>>;

class TReguActListItem {
public:
    QString actTitle;
    QStringList actSequenceList;
    TSubmissionInfo* actSubmInfo = nullptr;

    // Appends Item to AReguActList and answers true, unless a listed item has the same actTitle
    // (exact) or holds Item's sequence number in its actSequenceList: then the item is freed
    // here and the answer is false.
    static bool AddToReguList(std::unique_ptr<TReguActListItem> Item, TReguActList& AReguActList);
};

class TExcelToc {
public:
    QString SectionNumber;
    QString SectionName;
    QString StudyTitle;
    QString Sequence;
    QString Status;
    QString FileName;
    QString FilePath;
    QString MD5;
};

class TFullTextSearchResult {
public:
    QString ResultXML;
    QStringList FileNameList;

    void ClearFileNameList();
    // FileNameList := the texts of the root's child elements, in order (empty ones too), with
    // "/" turned into "\". Answers false, with an empty list, when ResultXML is not XML.
    bool FromXML();
    QString GetRelativeFileName(const QString& OriginFileName) const;
};

class TPDFLink {
public:
    QString SourceFile;
    int PDFPageIndex = -1;
    QString LinkType;
    QString LinkData;
    int DestPageIndex = -1;
    QString DestName;
    // The PDF view's destination object; not owned.
    void* LinkDest = nullptr;
    PdfView* sender = nullptr;
};

class TSubmissionType {
public:
    QString Code;
    QString Display;
};

class TUISetting {
public:
    QString NodeName;
    QString FileName;
};

class TStudyListItem {
public:
    QString StudyID;
    QString StudyTitle;
    QString StudyType;
    PItemNodeInfo itemNodeInfo = nullptr;
    PVirtualNode studyNode = nullptr;
};

class TOfflineNodeInfo {
public:
    QString SectionName;
    QString SequenceNumber;
    QString DocumentTitle;
    QString LocalFileName;
    QString FileSize;
    int DocImageIndex = 0;
    QString LifecycleStatus;
    QString Location;
    QString OriginalURL;
};

struct TPromotionalMaterialRecord {
    QString PMSectionTagName;
    QString PMSectionTitle;
    QString PMAudienceType;
    QString PMDocType;
    QString PMType;
    QString MaterialID;
    QString IssueDate;
};

struct TDocContentRec {
    int docIndex = 0;
    xml::Node docContNode;
};

// The words the review server uses for statuses.
class TTesselConst {
public:
    QString NoteCloseValue = QStringLiteral("Closed");
    QString NoteOpenValue = QStringLiteral("Open");
    QString TaskCloseValue = QStringLiteral("Closed");
    QString ReviewRtatusNotReviewed = QStringLiteral("Not Reviewed");
    QString ReviewRtatusNeedAttention = QStringLiteral("Need Attention");
    QString ReviewRtatusQCPass = QStringLiteral("Q.C. Pass");
    QString RegulatoryApproved = QStringLiteral("Approved");

    // Takes the values the text names ("note_close", "note_open", "task_close",
    // "review_status_not_reviewed", "review_status_need_attention", "review_status_qc_pass",
    // "review_status_approved" below any root), empty ones too; a text that is not XML
    // changes nothing and is logged.
    void SetAllValueFromTessel(const QString& XMLString);
};
