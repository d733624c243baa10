/*
 * Holds a per-thread pointer to the sequence read in progress and steers the readers by it. A
 * TSequenceReadScope sets the pointer; while it is set, shared values come from the read's
 * snapshot, new objects go to its store and owner look-ups are queued. With no read set, the same
 * functions fall through to the live document. Repeated strings pass through ShareReadValue, which
 * tries a fixed table first and then the read's own caches.
 */
#include "parsing/SequenceReadScope.h"

#include "parsing/ApplicationReader.h"

#include <libxml/tree.h>

#include <array>
#include <cstring>

namespace {

thread_local TSequenceRead* t_currentRead = nullptr;

} // namespace

void FreeDtdCache(TDtdCache& cache)
{
    const std::lock_guard<std::mutex> lock(cache.Lock);
    // Parsed has no destructor that frees its DTD, so this must come before Owned is cleared. Both
    // maps hold bare pointers into Owned and are emptied under the same lock.
    for (const auto& parsed : cache.Owned)
        if (parsed->Dtd) xmlFreeDtd(parsed->Dtd);
    cache.Owned.clear();
    cache.ByFile.clear();
    cache.ByContent.clear();
}

TSequenceRead::TSequenceRead(const QString& applicationRegion, TSubmissionInfo* lastSequence, TDtdCache* dtdCache)
    : ApplicationRegion(applicationRegion), LastSequence(lastSequence), DtdCache(dtdCache)
{ }

TSequenceReadScope::TSequenceReadScope(TSequenceRead& read) : m_previous(t_currentRead) { t_currentRead = &read; }

// Restoring the former pointer lets scopes nest. The scope must end before CommitSequence runs, or
// AddWarning would append to the very list being handed over.
TSequenceReadScope::~TSequenceReadScope() { t_currentRead = m_previous; }

TSequenceRead* TSequenceReadScope::Current() { return t_currentRead; }

QString ApplicationRegionForReader(const TApplicationReader& parse)
{
    if (TSequenceRead* read = t_currentRead) {
        // ReadStillHolds compares the region only when this is set: a read shown "eu" that asked
        // for it is repeated if the application has become "us" by its turn.
        read->UsedApplicationRegion = true;
        return read->ApplicationRegion;
    }
    return parse.ApplicationInfo ? parse.ApplicationInfo->Region : QString();
}

TSubmissionInfo* LastSequenceForReader(const TApplicationReader& parse)
{
    if (TSequenceRead* read = t_currentRead) {
        read->UsedLastSequence = true;
        return read->LastSequence;
    }
    return parse.SubmissionInfo;
}

namespace {

// The commonest values read, which need no look-up and no buffer of their own (all ASCII).
struct CommonValue {
    QLatin1StringView written;
    QString text;
};
const std::array<CommonValue, 10>& commonValues()
{
    static const std::array<CommonValue, 10> common = {{
        {QLatin1StringView("new"), QStringLiteral("new")},
        {QLatin1StringView("replace"), QStringLiteral("replace")},
        {QLatin1StringView("append"), QStringLiteral("append")},
        {QLatin1StringView("delete"), QStringLiteral("delete")},
        {QLatin1StringView("md5"), QStringLiteral("md5")},
        {QLatin1StringView("MD5"), QStringLiteral("MD5")},
        {QLatin1StringView("simple"), QStringLiteral("simple")},
        {QLatin1StringView("leaf"), QStringLiteral("leaf")},
        {QLatin1StringView("1.0"), QStringLiteral("1.0")},
        {QLatin1StringView("en"), QStringLiteral("en")},
    }};
    return common;
}
// The length of "replace"; a longer entry in the table would never be found unless this grows with
// it.
constexpr qsizetype kLongestCommonValue = 7;

const QString* commonReadValue(QStringView value)
{
    if (value.size() > kLongestCommonValue) return nullptr;
    for (const CommonValue& c : commonValues())
        if (c.written.size() == value.size() && c.text == value) return &c.text;
    return nullptr;
}

// The same for a value as written in UTF-8: compared byte for byte, as the common ones are ASCII.
const QString* commonReadValue(QByteArrayView utf8)
{
    if (utf8.size() > kLongestCommonValue) return nullptr;
    for (const CommonValue& c : commonValues())
        if (c.written.size() == utf8.size()
            && std::memcmp(c.written.data(), utf8.data(), std::size_t(utf8.size())) == 0)
            return &c.text;
    return nullptr;
}

} // namespace

QString ShareReadValue(const QString& value)
{
    if (value.isEmpty()) return value;
    if (const QString* common = commonReadValue(QStringView(value))) return *common;
    TSequenceRead* read = t_currentRead;
    if (!read) return value;
    if (const QString* given = read->SharedByAddress.find(value)) return *given;
    const auto known = read->SharedValues.constFind(value);
    // An equal text from another buffer: the first copy is returned, and this address is
    // remembered so that the next call can skip hashing the text.
    if (known != read->SharedValues.cend()) return read->SharedByAddress.insert(value, *known);
    read->SharedValues.insert(value);
    return read->SharedByAddress.insert(value, value);
}

QString ShareReadValue(const xml::AttributeView& attribute)
{
    // A common value is compared as written, before any text is made of it.
    if (const QByteArrayView utf8 = attribute.plainUtf8(); utf8.data() && !utf8.isEmpty())
        if (const QString* common = commonReadValue(utf8)) return *common;
    return ShareReadValue(attribute.repeatedValue());
}

void ResolveLeafOwner(const TApplicationReader& parse, TLeafInfo* leaf, const QString& containerPath,
                      TSubmissionInfo* fallback)
{
    // Set first, since both the commit and the direct look-up replace it only when an owner is
    // found.
    leaf->SubmInfo = fallback;
    if (TSequenceRead* read = t_currentRead) {
        read->OwnerLookups.push_back({leaf, containerPath});
        return;
    }
    if (TSubmissionInfo* found = parse.GetSubmissionByContainerFile(containerPath)) leaf->SubmInfo = found;
}

TModelStore& TApplicationReader::ReadingStore() const
{
    // CommitSequence moves the store out of the read, so nothing may be made through a read
    // already committed.
    return t_currentRead ? *t_currentRead->Store : m_document.Store();
}
