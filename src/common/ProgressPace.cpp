/*
 * Throttles progress reports with two atomics, one for whether a report has passed and one for
 * when, so Due takes no lock.
 */
#include "common/ProgressPace.h"

#include <utility>

TProgressPace::TProgressPace(qint64 intervalMs, Clock now) : m_intervalMs(intervalMs), m_now(std::move(now))
{
    m_clock.start();
    m_lastMs.store(this->now(), std::memory_order_relaxed);
}

qint64 TProgressPace::now() const { return m_now ? m_now() : m_clock.elapsed(); }

bool TProgressPace::Due(qint64 done, qint64 total)
{
    const qint64 at = now();
    const bool first = !m_reported.exchange(true, std::memory_order_relaxed);
    const bool last = total <= 0 || done >= total;
    // With an interval of 40 and the last report at 100, one at 139 is refused and one at 140
    // passes.
    if (!first && !last && at - m_lastMs.load(std::memory_order_relaxed) < m_intervalMs) return false;
    m_lastMs.store(at, std::memory_order_relaxed);
    return true;
}
