#include "parsing/SequenceReadScope.h"

#include "parsing/ApplicationReader.h"

#include <libxml/tree.h>

namespace {

thread_local TSequenceRead* t_currentRead = nullptr;

} // namespace

void FreeDtdCache(TDtdCache& cache)
{
    const std::lock_guard<std::mutex> lock(cache.Lock);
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

TSequenceReadScope::~TSequenceReadScope() { t_currentRead = m_previous; }

TSequenceRead* TSequenceReadScope::Current() { return t_currentRead; }

QString ApplicationRegionForReader(const TApplicationReader& parse)
{
    if (TSequenceRead* read = t_currentRead) {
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

QString ShareReadValue(const QString& value)
{
    if (value.isEmpty()) return value;
    // The commonest values need no look-up and no buffer of their own.
    static const QString common[] = {
        QStringLiteral("new"), QStringLiteral("replace"), QStringLiteral("append"), QStringLiteral("delete"),
        QStringLiteral("md5"), QStringLiteral("MD5"),     QStringLiteral("simple"), QStringLiteral("leaf"),
        QStringLiteral("1.0"), QStringLiteral("en"),
    };
    if (value.size() <= 7)
        for (const QString& c : common)
            if (c == value) return c;
    TSequenceRead* read = t_currentRead;
    if (!read) return value;
    if (const QString* given = read->SharedByAddress.find(value)) return *given;
    const auto known = read->SharedValues.constFind(value);
    if (known != read->SharedValues.cend()) return read->SharedByAddress.insert(value, *known);
    read->SharedValues.insert(value);
    return read->SharedByAddress.insert(value, value);
}

void ResolveLeafOwner(const TApplicationReader& parse, TLeafInfo* leaf, const QString& containerPath,
                      TSubmissionInfo* fallback)
{
    leaf->SubmInfo = fallback;
    if (TSequenceRead* read = t_currentRead) {
        read->OwnerLookups.push_back({leaf, containerPath});
        return;
    }
    if (TSubmissionInfo* found = parse.GetSubmissionByContainerFile(containerPath)) leaf->SubmInfo = found;
}

TModelStore& TApplicationReader::ReadingStore() const
{
    return t_currentRead ? *t_currentRead->Store : m_document.Store();
}
