#include "common/ThreadCounts.h"

#include <QThread>

#include <algorithm>
#include <cerrno>

#include <sys/resource.h>
#include <unistd.h>

namespace {

int cores() { return std::max(QThread::idealThreadCount(), 1); }

} // namespace

int ThreadsFor(TParallelStep step)
{
    const int n = cores();
    switch (step) {
    case TParallelStep::Reading:
    case TParallelStep::LifecycleRecords:
    case TParallelStep::LifecycleWalk:
        return std::min(n, 4);
    case TParallelStep::ViewMergeLoaders:
        // Each loader also thins the leaves of the files it loads. At 1,000 sequences the merge
        // waited for two of them 160 to 180 ms on eight cores and for four 90 to 105 ms; on four
        // cores, where the lifecycle index is made beside them, more than two made no difference.
        return std::clamp(n - 4, 2, 4);
    case TParallelStep::ViewRestructures:
        return std::clamp(n - 2, 1, 3);
    case TParallelStep::LeafRecordsAhead:
        // With three, the walk of the views waited for records being made a seventh of its time
        // on eight cores; more than four took memory and processor time for no gain.
        return std::clamp(n - 2, 1, 4);
    case TParallelStep::SequenceLoaders:
        // Two keep well ahead of the fills: a fill takes several times as long as loading its files.
        return 2;
    case TParallelStep::SequenceLoadersMakingRecords:
        // With three, the fills waited for them from eight cores on.
        return n >= 8 ? 4 : 3;
    case TParallelStep::Checksums:
        return std::min(n, 8);
    }
    return 1;
}

bool CoresForWorkAhead() { return cores() >= 4; }

void LowerThisThreadPriority()
{
    // On Linux a thread's nice value is its own: set by its thread id, it leaves the process's
    // other threads as they are, and the threads it starts inherit it.
    const id_t self = id_t(gettid());
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, self);
    if (nice == -1 && errno != 0) return;
    constexpr int kLower = 5;
    setpriority(PRIO_PROCESS, self, std::min(nice + kLower, 19));
}
