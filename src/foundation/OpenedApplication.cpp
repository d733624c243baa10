#include "foundation/OpenedApplication.h"
#include "common/ThreadCounts.h"

#include "foundation/MemoryRelease.h"

#include <algorithm>
#include <utility>

int TReadOptions::ReadingThreads(int sequences) const
{
    const int wanted = ReadingThreadCount > 0 ? ReadingThreadCount : ThreadsFor(TParallelStep::Reading);
    return std::max(1, std::min(wanted, sequences));
}

TOpenedApplication::TOpenedApplication(TDmParse& catalog, TReadOptions options)
    : m_catalog(&catalog), m_store(std::make_unique<TModelStore>()), ApplicationInfo(m_store->New<TApplicationInfo>()),
      BackboneInfoManager(m_store->New<TBackboneInfoManager>()), SubmissionInfo(m_store->New<TSubmissionInfo>()),
      Options(std::move(options)), SectionsReadInLogicalOrder(Options.ShowSectionInLogical)
{ }

TOpenedApplication::~TOpenedApplication()
{
    // A document that read no sequence freed next to nothing: handing the allocator's free pages
    // back then would only make the open under way fault in fresh ones.
    const bool heldSequences = ApplicationInfo->GetSubmissionCount() > 0;
    // What the reading left for the view and the index point into the records: they go first.
    m_backboneMergeAhead.reset();
    LifecycleIndexCache.reset();
    m_store.reset();
    // The records are gone: their pages go back to the system.
    if (heldSequences) ReleaseFreedMemory();
}

std::shared_ptr<TBackboneMergeAhead> TOpenedApplication::TakeBackboneMergeAhead()
{
    return std::exchange(m_backboneMergeAhead, nullptr);
}

void TOpenedApplication::SetBackboneMergeAhead(std::shared_ptr<TBackboneMergeAhead> mergeAhead)
{
    m_backboneMergeAhead = std::move(mergeAhead);
}

void TOpenedApplication::SetHandoffLocations(const THandoffLocations& locations)
{
    CachedDocsPath = locations.CachedDocsPath;
    CachedBackbonePath = locations.CachedBackbonePath;
    CompiledToCRegionalFileName = locations.CompiledToCRegionalFileName;
    CompiledToCIndexFileName = locations.CompiledToCIndexFileName;
}
