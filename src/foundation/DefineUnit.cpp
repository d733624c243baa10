/*
 * Holds the working data of an application: its submissions, the compressed copies of its merged
 * XML, the leaf records and some small readers of XML text. Submission and backbone lists hold
 * plain pointers and do not delete what they point to; objects handed to a TModelStore are
 * destroyed with the store. Merged XML enters through the SaveMerged calls, is compressed in a
 * task, and leaves through the getters, which wait for that task under StreamLock. Leaf records
 * save memory by sharing repeated texts, packing checksums into bytes and deriving paths from the
 * url, so a leaf's url has to be set before its relative path and original URL.
 */
#include "foundation/DefineUnit.h"

#include "common/Folders.h"
#include "common/Http.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <limits>
#include <stdexcept>
#include <zlib.h>

namespace {

// Parses XML that arrives as text: the text is already decoded, so an encoding named in its
// declaration no longer applies and the declaration is dropped before parsing as UTF-8.
bool LoadXmlText(xml::Document& doc, const QString& text, xml::ParseError* error)
{
    QString body = text;
    // A byte order mark is not white space to isSpace(), so it has to go before the blanks are
    // skipped.
    if (body.startsWith(QChar(0xFEFF))) body.remove(0, 1);
    int start = 0;
    while (start < body.size() && body.at(start).isSpace()) ++start;
    // The white space required after "<?xml" keeps other instructions, such as "<?xml-stylesheet",
    // from being taken for the declaration.
    if (body.mid(start, 5) == QLatin1String("<?xml") && start + 5 < body.size() && body.at(start + 5).isSpace()) {
        const int end = body.indexOf(QLatin1String("?>"), start + 5);
        // Removes from position 0, so the blanks in front of the declaration go as well. Without a
        // closing "?>" the text is left whole and the parser decides about it.
        if (end >= 0) body.remove(0, end + 2);
    }
    return doc.loadFromBytes(body.toUtf8(), error);
}

// Length of the UTF-8 text (32-bit little-endian), then the text as a zlib stream (level 9).
QByteArray CompressXmlText(const QByteArray& utf8)
{
    // The length header has 32 bits; a longer text could not state its size, so nothing is kept of
    // it.
    if (quint64(utf8.size()) > std::numeric_limits<quint32>::max()) {
        WriteLog(QStringLiteral("Merged XML too large to keep: %1 bytes").arg(utf8.size()));
        return {};
    }
    // On entry to compress2 this is the room available, on return the bytes written, which is why
    // the buffer is cut to it afterwards.
    uLongf bound = compressBound(uLong(utf8.size()));
    QByteArray out(4 + qsizetype(bound), Qt::Uninitialized);
    const quint32 length = quint32(utf8.size());
    // Written byte by byte, so the header does not depend on the machine's byte order: 1000 bytes
    // (0x3E8) give E8 03 00 00.
    for (int i = 0; i < 4; ++i) out[i] = char((length >> (8 * i)) & 0xFF);
    const int rc = compress2(reinterpret_cast<Bytef*>(out.data() + 4), &bound,
                             reinterpret_cast<const Bytef*>(utf8.constData()), uLong(utf8.size()), 9);
    if (rc != Z_OK) {
        WriteLog(QStringLiteral("Merged XML could not be compressed, zlib error %1").arg(rc));
        return {};
    }
    out.truncate(4 + qsizetype(bound));
    return out;
}

// Reverses CompressXmlText. Empty input, a stored length of 0 and a damaged stream all give an
// empty result, so a caller cannot tell them apart by the return value.
QByteArray DecompressXmlText(const QByteArray& stored)
{
    if (stored.size() < 4) return {};
    quint32 length = 0;
    // The cast to quint8 comes first because char may be signed: a byte of E8 would otherwise
    // widen to FFFFFFE8 and spoil the higher bytes.
    for (int i = 0; i < 4; ++i) length |= quint32(quint8(stored[i])) << (8 * i);
    if (length == 0) return {};

    QByteArray out(qsizetype(length), Qt::Uninitialized);
    // Zeroed fields make zlib use its own allocation functions.
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return {};
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.constData() + 4));
    zs.avail_in = uInt(stored.size() - 4);
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(length);
    const int rc = inflate(&zs, Z_FINISH);
    // Read before inflateEnd, while the stream's state still belongs to this run.
    const uLong produced = zs.total_out;
    inflateEnd(&zs);
    // Exactly `length` bytes are wanted; a stream that ends early or is damaged gives nothing.
    if ((rc != Z_STREAM_END && rc != Z_BUF_ERROR && rc != Z_OK) || produced != length) {
        WriteLog(QStringLiteral("Merged XML could not be read back, zlib error %1").arg(rc));
        return {};
    }
    return out;
}

// Negative, zero or positive as in a three-way compare, ignoring case.
int CompareText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive); }

} // namespace

// ------------------------------------------------------------------------------------------
// TModelStore

TModelStore::~TModelStore()
{
    // Newest first, so an object may still use older ones from the same store in its destructor.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) it->destroy(it->object);
}

// The store takes over the object: `destroy` is called on it once, from the store's destructor, so
// nobody else may delete it.
void TModelStore::add(void* object, void (*destroy)(void*))
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.push_back({object, destroy});
}

std::size_t TModelStore::Count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

TModelStore& ModelStore()
{
    // Built at the first call and kept until the program ends, as are the objects put into it.
    static TModelStore store;
    return store;
}

// ------------------------------------------------------------------------------------------
// TApplicationInfo

TApplicationInfo::TApplicationInfo() = default;
TApplicationInfo::~TApplicationInfo() = default;

// Sequence numbers are unique within the list, compared with case. A null pointer or a number
// already present returns false and leaves list and version unchanged.
bool TApplicationInfo::AddToSubmissionList(TSubmissionInfo* SubmInfo)
{
    if (!SubmInfo) return false;
    for (const TSubmissionInfo* s : SubmissionList)
        if (s->SequenceNumber == SubmInfo->SequenceNumber) return false;
    SubmissionList.push_back(SubmInfo);
    SubmissionListChanged();
    return true;
}

// Drops the pointers only; the submissions themselves live on.
void TApplicationInfo::ClearSubmissionList()
{
    SubmissionList.clear();
    SubmissionListChanged();
}

// An index out of range is ignored. Later submissions move down by one, so indexes held by callers
// are no longer valid after it.
void TApplicationInfo::DeleteSubmissionByIndex(int Index)
{
    if (Index < 0 || Index >= GetSubmissionCount()) return;
    SubmissionList.erase(SubmissionList.begin() + Index);
    SubmissionListChanged();
}

// Gives the list a new version number, by which a holder of derived data can tell that submissions
// were added or removed since.
void TApplicationInfo::SubmissionListChanged()
{
    // One counter for all application objects: a new object at the address of an old one never
    // repeats a version the old one had.
    static std::atomic<std::uint64_t> counter{0};
    SubmissionListVersion = ++counter;
}

TSubmissionInfo* TApplicationInfo::GetSubmissionByIndex(int Index) const
{
    if (Index < 0 || Index >= GetSubmissionCount()) return nullptr;
    return SubmissionList[std::size_t(Index)];
}

int TApplicationInfo::GetSubmissionCount() const { return int(SubmissionList.size()); }

// Looks for the object itself, not for one with equal contents; -1 when it is not in the list.
int TApplicationInfo::GetIndexBySubmission(const TSubmissionInfo* SubmInfo) const
{
    const auto it = std::find(SubmissionList.begin(), SubmissionList.end(), SubmInfo);
    return it == SubmissionList.end() ? -1 : int(it - SubmissionList.begin());
}

// Compares with case and returns the first match, or null.
TSubmissionInfo* TApplicationInfo::GetSubmissionBySequenceNum(const QString& SequenceNum) const
{
    for (TSubmissionInfo* s : SubmissionList)
        if (s->SequenceNumber == SequenceNum) return s;
    return nullptr;
}

// Sorts newest first: with stSequence "0002" comes before "0001". Any other sort type goes by
// date, then by sequence number for equal dates. Indexes change, pointers stay valid.
void TApplicationInfo::SortSubmissions(TSortType SortType)
{
    const auto bySequence = [](const TSubmissionInfo* a, const TSubmissionInfo* b) {
        return CompareText(a->SequenceNumber, b->SequenceNumber) > 0;
    };
    if (SortType == stSequence) {
        std::sort(SubmissionList.begin(), SubmissionList.end(), bySequence);
        return;
    }
    std::sort(SubmissionList.begin(), SubmissionList.end(), [&](const TSubmissionInfo* a, const TSubmissionInfo* b) {
        // Dates are compared as text, so "2021-03-01" comes before "2020-12-31" because "2021" is
        // the greater text; the order follows the calendar only for forms written year first with
        // fixed widths.
        const int c = CompareText(a->SubmissionDate.trimmed(), b->SubmissionDate.trimmed());
        if (c != 0) return c > 0;
        return bySequence(a, b);
    });
}

// Fills the list from the sequence-type.xml of the application's region and DTD version, which
// must therefore be set before. A path that cannot be joined or a missing file leaves the list
// empty without an error; a file that does not load throws std::runtime_error.
void TApplicationInfo::LoadAllSubmissionTypes()
{
    AllSubmissionTypes.clear();

    // Applications with mixed DTDs have a folder of their own, in place of one named by version.
    const QString version = IsMixedDtd ? QStringLiteral("mixed") : RegionDtdVersion;
    const QString root = GetSystemDir() + QStringLiteral("SubmissionType");
    const auto joined =
        paths::SafeJoin(root, Region + QLatin1Char('/') + version + QStringLiteral("/sequence-type.xml"));
    if (!joined) return;
    const QString fileName = paths::ResolveCaseInsensitive(*joined);
    if (!QFileInfo(fileName).isFile()) return;

    xml::Document doc;
    xml::ParseError error;
    if (!doc.load(fileName, &error))
        throw std::runtime_error(QStringLiteral("%1: %2").arg(fileName, error.message).toStdString());
    for (const xml::Node& child : doc.documentElement().childElements()) {
        auto type = std::make_unique<TSubmissionType>();
        type->Code = child.attribute(QStringLiteral("code"));
        type->Display = child.text();
        // A copy, since `type` is moved into the list entry together with it.
        const QString code = type->Code;
        AllSubmissionTypes.push_back({code, std::move(type)});
    }
}

// Replaces the stored text by one that a task compresses; the caller goes on without the result.
// The task owns the text, so the caller's copy may go at once.
void TApplicationInfo::storeCompressed(TCompressedText& target, QByteArray utf8)
{
    std::lock_guard lock(StreamLock);
    // A compression still running for an earlier text is waited for and dropped.
    if (target.Pending) std::exchange(target.Pending, nullptr)->Take();
    // The old bytes go now, so that a reader can get only the new text.
    target.Bytes.clear();
    target.Pending =
        std::make_unique<TTaskAhead<QByteArray>>([text = std::move(utf8)] { return CompressXmlText(text); });
}

// Like the overload above, but the text itself is also made in the task. Whatever `utf8` reads
// must stay alive and unchanged until the task is done. It must not ask this object for its
// streams: a reader waits for the task while holding StreamLock.
void TApplicationInfo::storeCompressed(TCompressedText& target, std::function<QByteArray()> utf8)
{
    std::lock_guard lock(StreamLock);
    if (target.Pending) std::exchange(target.Pending, nullptr)->Take();
    target.Bytes.clear();
    target.Pending = std::make_unique<TTaskAhead<QByteArray>>([make = std::move(utf8)]() mutable {
        QByteArray text = make();
        make = nullptr; // what it owned goes now, not when the result is taken
        // An empty text is kept as no bytes at all, without a length header; it reads back as
        // empty either way.
        return text.isEmpty() ? QByteArray() : CompressXmlText(text);
    });
}

// The first call after a save waits for the task and moves its result into Bytes; later calls
// return those bytes directly. The lock is held during the wait, so other threads using either
// stream of this object wait too.
QByteArray TApplicationInfo::compressedBytes(TCompressedText& text) const
{
    std::lock_guard lock(StreamLock);
    // Pending is set to null before Take() is called, so each result is taken once.
    if (text.Pending) text.Bytes = std::exchange(text.Pending, nullptr)->Take();
    return text.Bytes;
}

// The tree is turned into text before the call returns, so it may be changed or freed afterwards.
// A null node keeps what was stored before.
void TApplicationInfo::SaveMergedXMLToStream(const xml::Node& IndexRootNode)
{
    if (IndexRootNode.isNull()) return;
    storeCompressed(BackBoneStream, IndexRootNode.toUtf8(false));
}

void TApplicationInfo::SaveMergedRegionalXMLToStream(const xml::Node& RegionRootNode)
{
    if (RegionRootNode.isNull()) return;
    storeCompressed(RegionalStream, RegionRootNode.toUtf8(false));
}

// For callers that want the text made in the task as well. An empty function keeps what was stored
// before.
void TApplicationInfo::SaveMergedXMLToStream(std::function<QByteArray()> IndexText)
{
    if (IndexText) storeCompressed(BackBoneStream, std::move(IndexText));
}

void TApplicationInfo::SaveMergedRegionalXMLToStream(std::function<QByteArray()> RegionText)
{
    if (RegionText) storeCompressed(RegionalStream, std::move(RegionText));
}

// True when reading either stream would not have to wait for a task; also true when nothing was
// ever saved.
bool TApplicationInfo::StoredStreamsReady() const
{
    std::lock_guard lock(StreamLock);
    for (const TCompressedText* text : {&BackBoneStream, &RegionalStream})
        if (text->Pending && !text->Pending->Done()) return false;
    return true;
}

QByteArray TApplicationInfo::GetCompressedBackboneStream() const { return compressedBytes(BackBoneStream); }
QByteArray TApplicationInfo::GetCompressedRegionalStream() const { return compressedBytes(RegionalStream); }

QByteArray TApplicationInfo::GetUnzippedBackboneStream() const
{
    return DecompressXmlText(GetCompressedBackboneStream());
}

QByteArray TApplicationInfo::GetUnzippedRegionalStream() const
{
    return DecompressXmlText(GetCompressedRegionalStream());
}

// ------------------------------------------------------------------------------------------
// TBackboneInfoManager

void TBackboneInfoManager::TakeRunValues(const TBackboneInfoManager& run)
{
    USBackboneTitleUrl = run.USBackboneTitleUrl;
    EUBackboneTitleUrl = run.EUBackboneTitleUrl;
    CABackboneTitleUrl = run.CABackboneTitleUrl;
    JPBackboneTitleUrl = run.JPBackboneTitleUrl;
    CHBackboneTitleURL = run.CHBackboneTitleURL;
    TWBackboneTitleURL = run.TWBackboneTitleURL;
    ZABackboneTitleURL = run.ZABackboneTitleURL;
    GCBackboneTitleURL = run.GCBackboneTitleURL;
    AUBackboneTitleURL = run.AUBackboneTitleURL;
    THBackboneTitleURL = run.THBackboneTitleURL;
    OnlineHelpURL = run.OnlineHelpURL;
    CurrentUserName = run.CurrentUserName;
    EctdNum = run.EctdNum;
    EctdSeqNum = run.EctdSeqNum;
    TesselWebServiceURL = run.TesselWebServiceURL;
    TesselECTDPath = run.TesselECTDPath;
    TesselECTDNum = run.TesselECTDNum;
    TesselEctdSeqNum = run.TesselEctdSeqNum;
    UserServiceServlet = run.UserServiceServlet;
}

// Takes the pointer as given, with no check for null or for duplicates.
void TBackboneInfoManager::AddToBackboneInfoList(TBackboneInfo* BackboneInfo)
{
    BackboneInfoList.push_back(BackboneInfo);
}

void TBackboneInfoManager::ClearBackboneInfoList() { BackboneInfoList.clear(); }

TBackboneInfo* TBackboneInfoManager::GetBackboneInfoByIndex(int Index) const
{
    if (Index < 0 || Index >= GetBackboneInfoCount()) return nullptr;
    return BackboneInfoList[std::size_t(Index)];
}

int TBackboneInfoManager::GetBackboneInfoCount() const { return int(BackboneInfoList.size()); }

// ------------------------------------------------------------------------------------------
// Study tagging files

bool TSTFLeafInfo::AddStandInCategory(TModelStore& store)
{
    if (!STFCategoryList.empty()) return false;
    auto* category = store.New<TSTFCategory>();
    category->Name = category->InfoType = category->Value = QString::fromLatin1(StandInCategoryText);
    STFCategoryList.push_back(category);
    return true;
}

// ------------------------------------------------------------------------------------------
// Tree node record

TNeESCumulative* TNeESCumulative::AddToChildList(std::unique_ptr<TNeESCumulative>& NewLevelObj)
{
    if (!NewLevelObj) return nullptr;
    // Only folders are checked for duplicates; other levels may repeat. A folder counts as present
    // when text, depth, parent text and path all agree.
    if (NewLevelObj->LevelType == ltFolder) {
        for (const auto& child : ChildList) {
            if (child->DisplayString == NewLevelObj->DisplayString && child->LevelDepth == NewLevelObj->LevelDepth
                && child->LevelType == NewLevelObj->LevelType
                && child->ParentLevelDisplayStr == NewLevelObj->ParentLevelDisplayStr
                && child->RelativePath == NewLevelObj->RelativePath)
                return nullptr;
        }
    }
    ChildList.push_back(std::move(NewLevelObj));
    return ChildList.back().get();
}

bool TLeafRareAttributes::IsEmpty() const
{
    return xlink_role.isEmpty() && xlink_show.isEmpty() && xlink_actuate.isEmpty() && font_library.isEmpty()
        && keywords.isEmpty() && xmlns_xlink.isEmpty() && xml_lang.isEmpty();
}

bool TLeafSharedTexts::operator==(const TLeafSharedTexts& other) const
{
    // Comparing sizes and addresses first avoids reading the characters in the usual cases.
    const auto same = [](const QString& a, const QString& b) {
        // Mostly texts handed out shared: compared by address before by content.
        return a.size() == b.size() && (a.constData() == b.constData() || a == b);
    };
    // A text missing from this comparison would let leaves that differ in it share one record, and
    // one of them would show the other's value.
    return same(checksum_type, other.checksum_type) && same(xlink_type, other.xlink_type)
        && same(application_version, other.application_version) && same(elementName, other.elementName)
        && same(parentSecProperties, other.parentSecProperties) && same(rare.xlink_role, other.rare.xlink_role)
        && same(rare.xlink_show, other.rare.xlink_show) && same(rare.xlink_actuate, other.rare.xlink_actuate)
        && same(rare.font_library, other.rare.font_library) && same(rare.keywords, other.rare.keywords)
        && same(rare.xmlns_xlink, other.rare.xmlns_xlink) && same(rare.xml_lang, other.rare.xml_lang);
}

namespace {

// One empty record for all leaves without texts, so shared() can return a reference even when
// m_shared is null.
const TLeafSharedTexts& noSharedTexts()
{
    static const TLeafSharedTexts none;
    return none;
}

// The texts last set on this thread, handed to the next leaf that has the same: the leaves of
// one section follow each other.
thread_local std::shared_ptr<const TLeafSharedTexts> t_lastSharedTexts;

} // namespace

const TLeafSharedTexts& TLeafInfo::shared() const { return m_shared ? *m_shared : noSharedTexts(); }

// Shared records are const because other leaves may point to them: the texts are copied, edited in
// the copy and then set anew, so only this leaf changes.
template <class F> void TLeafInfo::editShared(F&& edit)
{
    TLeafSharedTexts texts = shared();
    edit(texts);
    SetSharedTexts(std::move(texts));
}

// Looks for an equal record in `like`, then in the last one set on this thread, and makes a new
// one only if both fail. With leaves of texts A, A, B, A in a row, the second shares the first's
// record, but the fourth gets a new one, as only B is remembered by then.
void TLeafInfo::SetSharedTexts(TLeafSharedTexts texts, const TLeafInfo* like)
{
    // Nearly every leaf has the texts of the leaf before it, or of the record it is like.
    if (like && like->m_shared && *like->m_shared == texts) {
        m_shared = like->m_shared;
        return;
    }
    if (t_lastSharedTexts && *t_lastSharedTexts == texts) {
        m_shared = t_lastSharedTexts;
        return;
    }
    // Leaves without any text keep a null pointer and do not displace the remembered record.
    if (texts == noSharedTexts()) {
        m_shared.reset();
        return;
    }
    t_lastSharedTexts = std::make_shared<const TLeafSharedTexts>(std::move(texts));
    m_shared = t_lastSharedTexts;
}

void TLeafInfo::SetChecksumType(const QString& text)
{
    editShared([&text](TLeafSharedTexts& t) { t.checksum_type = text; });
}

void TLeafInfo::SetXlinkType(const QString& text)
{
    editShared([&text](TLeafSharedTexts& t) { t.xlink_type = text; });
}

void TLeafInfo::SetApplicationVersion(const QString& text)
{
    editShared([&text](TLeafSharedTexts& t) { t.application_version = text; });
}

void TLeafInfo::SetParentSecProperties(const QString& text)
{
    editShared([&text](TLeafSharedTexts& t) { t.parentSecProperties = text; });
}

// A url may end in one closing brace, which is left out of the test: "a.pdf}" counts as PDF, and
// so does "A.PDF".
bool TLeafInfo::IsPdf() const
{
    const QStringView name = url.endsWith(QLatin1Char('}')) ? QStringView(url).chopped(1) : QStringView(url);
    return name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
}

namespace {

// Value 0 to 15 of a hexadecimal digit in either case, -1 for any other character.
int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

} // namespace

// Rebuilds the text from the digest in the case it was written in: byte AF gives "af" or "AF". A
// checksum kept as text comes from the extras.
QString TLeafInfo::checksum() const
{
    if (m_checksumForm == ChecksumAsText) return Extras().checksum;
    static constexpr char lower[] = "0123456789abcdef";
    static constexpr char upper[] = "0123456789ABCDEF";
    const char* digits = m_checksumForm == ChecksumLowerDigest ? lower : upper;
    QString text(32, Qt::Uninitialized);
    QChar* out = text.data();
    for (std::size_t i = 0; i < m_digest.size(); ++i) {
        out[2 * i] = QLatin1Char(digits[m_digest[i] >> 4]);
        out[2 * i + 1] = QLatin1Char(digits[m_digest[i] & 0xf]);
    }
    return text;
}

// 32 hexadecimal digits are packed two to a byte, with their case noted in m_checksumForm, so
// checksum() returns exactly the text set here. Anything else, including an empty text, is kept as
// text.
void TLeafInfo::SetChecksum(const QString& text)
{
    // Digits of one case only: a text that mixes them is kept as written.
    bool lowerSeen = false;
    bool upperSeen = false;
    bool digest = text.size() == 32;
    const char16_t* in = reinterpret_cast<const char16_t*>(text.utf16());
    for (qsizetype i = 0; digest && i < 32; i += 2) {
        const int high = hexValue(in[i]);
        const int low = hexValue(in[i + 1]);
        digest = high >= 0 && low >= 0;
        for (const char16_t c : {in[i], in[i + 1]}) {
            lowerSeen = lowerSeen || (c >= u'a' && c <= u'f');
            upperSeen = upperSeen || (c >= u'A' && c <= u'F');
        }
        // The first digit is the high half: 'a' and 'f' give 10 << 4 | 15 = 0xAF.
        if (digest) m_digest[std::size_t(i / 2)] = std::uint8_t(high << 4 | low);
    }
    if (digest && !(lowerSeen && upperSeen)) {
        // Digits without letters count as lower case, so equal texts get the same form, which
        // SameChecksumAs relies on.
        m_checksumForm = upperSeen ? ChecksumUpperDigest : ChecksumLowerDigest;
        // Clears a text left from an earlier checksum, but creates no extras just for that.
        if (HasExtras()) EditExtras().checksum = QString();
        return;
    }
    m_checksumForm = ChecksumAsText;
    // The loop may have filled some bytes before it met a wrong character.
    m_digest = {};
    if (!text.isEmpty() || HasExtras()) EditExtras().checksum = text;
}

// Equal means the same text, so one digest written in upper and in lower case counts as different.
bool TLeafInfo::SameChecksumAs(const TLeafInfo& other) const
{
    if (m_checksumForm != other.m_checksumForm) return false;
    if (m_checksumForm != ChecksumAsText) return m_digest == other.m_digest;
    const QString& a = Extras().checksum;
    const QString& b = other.Extras().checksum;
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

QString TLeafInfo::RelativePath() const
{
    if (!m_relativePathOfUrl) return Extras().relativePath;
    QString path;
    RelativePathOfLocation(url, &path);
    return path;
}

// If the url yields this same path, only a flag is kept and RelativePath() works the path out on
// each call. Changing the url later therefore changes the path too, so set the url first.
void TLeafInfo::SetRelativePath(const QString& path)
{
    QString own;
    m_relativePathOfUrl = !path.isEmpty() && RelativePathOfLocation(url, &own) && own == path;
    if (m_relativePathOfUrl) {
        if (HasExtras()) EditExtras().relativePath = QString();
    } else if (!path.isEmpty() || HasExtras()) {
        EditExtras().relativePath = path;
    }
}

// Takes the path from the current url; `EctdNum` is used only when the url does not yield one by
// itself.
void TLeafInfo::SetRelativePathOfUrl(const QString& EctdNum)
{
    // Most urls name their relative path themselves: nothing is kept of it then.
    if (RelativePathOfLocation(url, nullptr)) {
        m_relativePathOfUrl = true;
        if (HasExtras()) EditExtras().relativePath = QString();
        return;
    }
    SetRelativePath(GetRelativePathFromURL(url, EctdNum));
}

// Kept as a flag when it equals the current url, which must be set before. An empty location never
// sets the flag, even if the url is empty too.
void TLeafInfo::SetOriginalURL(const QString& location)
{
    m_originalIsUrl = !location.isEmpty() && location == url;
    if (m_originalIsUrl) {
        if (HasExtras()) EditExtras().OriginalURL = QString();
    } else if (!location.isEmpty() || HasExtras()) {
        EditExtras().OriginalURL = location;
    }
}

// The flags are copied together with the url they refer to. Extras are touched only if one of the
// two leaves has them; when only this leaf does, its old path and original URL are overwritten
// with the other's values.
void TLeafInfo::SetLocationOf(const TLeafInfo& other)
{
    url = other.url;
    m_relativePathOfUrl = other.m_relativePathOfUrl;
    m_originalIsUrl = other.m_originalIsUrl;
    if (HasExtras() || other.HasExtras()) {
        TLeafExtras& extras = EditExtras();
        extras.relativePath = other.Extras().relativePath;
        extras.OriginalURL = other.Extras().OriginalURL;
    }
}

// Compares the paths as they read, so a derived path and a stored one may be equal.
bool TLeafInfo::SameLocationAs(const TLeafInfo& other) const
{
    const auto same = [](const QString& a, const QString& b) {
        return a.size() == b.size() && (a.constData() == b.constData() || a == b);
    };
    if (!same(url, other.url)) return false;
    // Both the url's own: the same with the same url.
    if (!(m_relativePathOfUrl && other.m_relativePathOfUrl) && RelativePath() != other.RelativePath()) return false;
    return same(OriginalURL(), other.OriginalURL());
}

const TCategoryNode& TItemNodeInfo::CategoryNodeInfo() const
{
    static const TCategoryNode none;
    return m_category ? *m_category : none;
}

// Makes a new record instead of editing the old one, which other holders of the pointer may still
// use.
void TItemNodeInfo::SetCategoryNodeInfo(TCategoryNode category)
{
    m_category = std::make_shared<const TCategoryNode>(std::move(category));
}

// ------------------------------------------------------------------------------------------
// Filter, list and result records

bool TReguActListItem::AddToReguList(std::unique_ptr<TReguActListItem> Item, TReguActList& AReguActList)
{
    if (!Item) return false;
    const QString sequence = Item->actSubmInfo ? Item->actSubmInfo->SequenceNumber : QString();
    for (const auto& entry : AReguActList) {
        if (entry->actTitle == Item->actTitle) return false;
        // Without a submission there is no sequence to look for, and the title alone decides.
        if (Item->actSubmInfo && entry->actSequenceList.contains(sequence)) return false;
    }
    AReguActList.push_back(std::move(Item));
    return true;
}

void TFullTextSearchResult::ClearFileNameList() { FileNameList.clear(); }

QString TFullTextSearchResult::GetRelativeFileName(const QString& OriginFileName) const { return OriginFileName; }

// The old names are cleared first, so a result that does not parse returns false with an empty
// list.
bool TFullTextSearchResult::FromXML()
{
    ClearFileNameList();
    xml::Document doc;
    if (!LoadXmlText(doc, ResultXML, nullptr)) return false;
    for (const xml::Node& child : doc.documentElement().childElements())
        FileNameList.append(GetRelativeFileName(child.text()).replace(QLatin1Char('/'), QLatin1Char('\\')));
    return true;
}

// Sets the fields whose elements are present and leaves the others as they were; text that does
// not parse is logged and changes nothing.
void TTesselConst::SetAllValueFromTessel(const QString& XMLString)
{
    xml::Document doc;
    xml::ParseError error;
    if (!LoadXmlText(doc, XMLString, &error)) {
        WriteLog(QStringLiteral("Error message: ") + error.message);
        return;
    }
    // Maps element names to the fields they fill; a new value needs only a new row here.
    const std::pair<const char*, QString TTesselConst::*> fields[] = {
        {"note_close", &TTesselConst::NoteCloseValue},
        {"note_open", &TTesselConst::NoteOpenValue},
        {"task_close", &TTesselConst::TaskCloseValue},
        {"review_status_not_reviewed", &TTesselConst::ReviewRtatusNotReviewed},
        {"review_status_need_attention", &TTesselConst::ReviewRtatusNeedAttention},
        {"review_status_qc_pass", &TTesselConst::ReviewRtatusQCPass},
        {"review_status_approved", &TTesselConst::RegulatoryApproved},
    };
    for (const xml::Node& child : doc.documentElement().childElements()) {
        const QString name = child.name();
        // Names are matched with case and unknown elements are passed over. If an element occurs
        // twice, the last one counts.
        for (const auto& [element, field] : fields)
            if (name == QLatin1String(element)) this->*field = child.text();
    }
}
