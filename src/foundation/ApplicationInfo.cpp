/*
 * Keeps the list of sequences of the open application, the submission types of its region, and two
 * merged XML texts in compressed form. The sequence list holds plain pointers that are never
 * deleted here, and joining or leaving it stamps a new version number. The XML goes in through the
 * Save methods, is compressed on a worker thread, and is collected by the first getter that asks.
 * StreamLock guards both stored texts and their pending tasks; the sequence list and the types
 * have no lock.
 */
#include "foundation/ApplicationInfo.h"

#include "common/Folders.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "foundation/SubmissionInfo.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <limits>
#include <stdexcept>
#include <utility>
#include <zlib.h>

namespace {

// Length of the UTF-8 text (32-bit little-endian), then the text as a zlib stream (level 9).
QByteArray CompressXmlText(const QByteArray& utf8)
{
    // The header has room for a 32-bit length only, so a longer text is refused here rather than
    // stored with a cut-off length.
    if (quint64(utf8.size()) > std::numeric_limits<quint32>::max()) {
        WriteLog(QStringLiteral("Merged XML too large to keep: %1 bytes").arg(utf8.size()));
        return {};
    }
    // compress2 uses bound both ways: going in it is the room available, coming out it is the
    // number of bytes written. That is why the array is made for the worst case and cut down at
    // the end.
    uLongf bound = compressBound(uLong(utf8.size()));
    QByteArray out(4 + qsizetype(bound), Qt::Uninitialized);
    const quint32 length = quint32(utf8.size());
    // Lowest byte first, whatever the machine's byte order: a length of 300 (0x12C) is stored as
    // 2C 01 00 00.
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

// Reverses CompressXmlText. Input shorter than the header, a length of zero and a failed inflate
// all give an empty array, so a caller can't tell them apart by the result.
QByteArray DecompressXmlText(const QByteArray& stored)
{
    if (stored.size() < 4) return {};
    quint32 length = 0;
    // The quint8 step matters: where char is signed, a byte of 0x80 or more would otherwise be
    // sign-extended and set all the higher bits of the length.
    for (int i = 0; i < 4; ++i) length |= quint32(quint8(stored[i])) << (8 * i);
    if (length == 0) return {};

    QByteArray out(qsizetype(length), Qt::Uninitialized);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return {};
    // zlib may declare its input pointer non-const, hence the cast; inflate only reads from it.
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.constData() + 4));
    zs.avail_in = uInt(stored.size() - 4);
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(length);
    // One call is enough because the output array has the full size named in the header.
    const int rc = inflate(&zs, Z_FINISH);
    const uLong produced = zs.total_out;
    inflateEnd(&zs);
    // Exactly `length` bytes are wanted; a stream that ends early or is damaged gives nothing.
    if ((rc != Z_STREAM_END && rc != Z_BUF_ERROR && rc != Z_OK) || produced != length) {
        WriteLog(QStringLiteral("Merged XML could not be read back, zlib error %1").arg(rc));
        return {};
    }
    return out;
}

int CompareText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive); }

} // namespace

TApplicationInfo::TApplicationInfo() = default;
TApplicationInfo::~TApplicationInfo() = default;

// Compares by SequenceNumber, not by pointer, so a second object with a listed number is refused.
// The list stays unchanged then and so does its version.
bool TApplicationInfo::AddToSubmissionList(TSubmissionInfo* SubmInfo)
{
    if (!SubmInfo) return false;
    for (const TSubmissionInfo* s : SubmissionList)
        if (s->SequenceNumber == SubmInfo->SequenceNumber) return false;
    SubmissionList.push_back(SubmInfo);
    SubmissionListChanged();
    return true;
}

void TApplicationInfo::ClearSubmissionList()
{
    // Only the pointers go; the sequence objects live on in the store. The version changes even if
    // the list was already empty.
    SubmissionList.clear();
    SubmissionListChanged();
}

void TApplicationInfo::DeleteSubmissionByIndex(int Index)
{
    if (Index < 0 || Index >= GetSubmissionCount()) return;
    SubmissionList.erase(SubmissionList.begin() + Index);
    SubmissionListChanged();
}

void TApplicationInfo::SubmissionListChanged()
{
    // One counter for all application objects: a new object at the address of an old one never
    // repeats a version the old one had.
    static std::atomic<std::uint64_t> counter{0};
    // The counter is incremented before it is read, so 0 remains the version of an object whose
    // list was never touched.
    SubmissionListVersion = ++counter;
}

TSubmissionInfo* TApplicationInfo::GetSubmissionByIndex(int Index) const
{
    if (Index < 0 || Index >= GetSubmissionCount()) return nullptr;
    return SubmissionList[std::size_t(Index)];
}

int TApplicationInfo::GetSubmissionCount() const { return int(SubmissionList.size()); }

// Looks for the very same object, not for an equal sequence number; -1 when it is not listed. The
// index holds only until the next sort or removal.
int TApplicationInfo::GetIndexBySubmission(const TSubmissionInfo* SubmInfo) const
{
    const auto it = std::find(SubmissionList.begin(), SubmissionList.end(), SubmInfo);
    return it == SubmissionList.end() ? -1 : int(it - SubmissionList.begin());
}

TSubmissionInfo* TApplicationInfo::GetSubmissionBySequenceNum(const QString& SequenceNum) const
{
    for (TSubmissionInfo* s : SubmissionList)
        if (s->SequenceNumber == SequenceNum) return s;
    return nullptr;
}

void TApplicationInfo::SortSubmissions(TSortType SortType)
{
    // Numbers are compared as text, so "0010" comes before "0002", but "9" comes before "10".
    // Using > 0 keeps equal items unordered, as std::sort requires.
    const auto bySequence = [](const TSubmissionInfo* a, const TSubmissionInfo* b) {
        return CompareText(a->SequenceNumber, b->SequenceNumber) > 0;
    };
    if (SortType == stSequence) {
        std::sort(SubmissionList.begin(), SubmissionList.end(), bySequence);
        return;
    }
    std::sort(SubmissionList.begin(), SubmissionList.end(), [&](const TSubmissionInfo* a, const TSubmissionInfo* b) {
        // Dates are compared as text too; "2020-05-01" comes before "2019-12-31" because the year
        // stands first.
        const int c = CompareText(a->SubmissionDate.trimmed(), b->SubmissionDate.trimmed());
        if (c != 0) return c > 0;
        return bySequence(a, b);
    });
}

void TApplicationInfo::LoadAllSubmissionTypes()
{
    // Emptied before anything can return or throw, so types of an earlier region never remain.
    AllSubmissionTypes.clear();

    const QString version = IsMixedDtd ? QStringLiteral("mixed") : RegionDtdVersion;
    const QString root = GetSystemDir() + QStringLiteral("SubmissionType");
    // With Region "us" and IsMixedDtd set, the relative path is "us/mixed/sequence-type.xml". A
    // path that SafeJoin refuses leaves the list empty, just like a missing file.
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
        // Copied while type still owns the object; the next line moves it into the list entry.
        const QString code = type->Code;
        AllSubmissionTypes.push_back({code, std::move(type)});
    }
}

// Replaces whatever target held. The caller gets control back before the compression is done, and
// compressedBytes collects the result later. Waiting happens with StreamLock held, so work running
// in a task must not call this object's stream methods.
void TApplicationInfo::storeCompressed(TCompressedText& target, QByteArray utf8)
{
    std::lock_guard lock(StreamLock);
    // A compression still running for an earlier text is waited for and dropped.
    if (target.Pending) std::exchange(target.Pending, nullptr)->Take();
    target.Bytes.clear();
    target.Pending =
        std::make_unique<TTaskAhead<QByteArray>>([text = std::move(utf8)] { return CompressXmlText(text); });
}

void TApplicationInfo::storeCompressed(TCompressedText& target, std::function<QByteArray()> utf8)
{
    std::lock_guard lock(StreamLock);
    if (target.Pending) std::exchange(target.Pending, nullptr)->Take();
    target.Bytes.clear();
    target.Pending = std::make_unique<TTaskAhead<QByteArray>>([make = std::move(utf8)]() mutable {
        // An empty text is stored as no bytes at all, without header or stream; the getters return
        // empty for it.
        QByteArray text = make();
        make = nullptr; // what it owned goes now, not when the result is taken
        return text.isEmpty() ? QByteArray() : CompressXmlText(text);
    });
}

QByteArray TApplicationInfo::compressedBytes(TCompressedText& text) const
{
    std::lock_guard lock(StreamLock);
    // Pending is set to null as the result is taken, so the wait happens once and later calls
    // return the kept Bytes.
    if (text.Pending) text.Bytes = std::exchange(text.Pending, nullptr)->Take();
    return text.Bytes;
}

void TApplicationInfo::SaveMergedXMLToStream(const xml::Node& IndexRootNode)
{
    if (IndexRootNode.isNull()) return;
    // The node is turned into text on the calling thread, so the worker never touches the XML
    // tree.
    storeCompressed(BackBoneStream, IndexRootNode.toUtf8(false));
}

void TApplicationInfo::SaveMergedRegionalXMLToStream(const xml::Node& RegionRootNode)
{
    if (RegionRootNode.isNull()) return;
    storeCompressed(RegionalStream, RegionRootNode.toUtf8(false));
}

void TApplicationInfo::SaveMergedXMLToStream(std::function<QByteArray()> IndexText)
{
    // An empty function is ignored and the text stored before stays.
    if (IndexText) storeCompressed(BackBoneStream, std::move(IndexText));
}

void TApplicationInfo::SaveMergedRegionalXMLToStream(std::function<QByteArray()> RegionText)
{
    if (RegionText) storeCompressed(RegionalStream, std::move(RegionText));
}

bool TApplicationInfo::StoredStreamsReady() const
{
    std::lock_guard lock(StreamLock);
    // Asks only whether the tasks are done and leaves Pending in place for a getter to collect.
    for (const TCompressedText* text : {&BackBoneStream, &RegionalStream})
        if (text->Pending && !text->Pending->Done()) return false;
    return true;
}

QByteArray TApplicationInfo::GetCompressedBackboneStream() const { return compressedBytes(BackBoneStream); }
QByteArray TApplicationInfo::GetCompressedRegionalStream() const { return compressedBytes(RegionalStream); }

QByteArray TApplicationInfo::GetUnzippedBackboneStream() const
{
    // Inflated afresh on every call, as only the compressed form is kept; a caller that needs the
    // text repeatedly should hold on to it.
    return DecompressXmlText(GetCompressedBackboneStream());
}

QByteArray TApplicationInfo::GetUnzippedRegionalStream() const
{
    return DecompressXmlText(GetCompressedRegionalStream());
}
