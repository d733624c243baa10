#include "parsing/LeafRecordsAhead.h"
#include "common/ThreadCounts.h"

#include "common/ProgramLog.h"
#include "parsing/Lifecycle.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

namespace {

const QString kLeafOfRecordsAhead = QStringLiteral("leaf");
const QString kTitleOfRecordsAhead = QStringLiteral("title");
const QString kStudyOfRecordsAhead = QStringLiteral("study");

// The elements below `element` that the walk reads, in its order, each with its name: every child
// but a title or a study section (whose leaves are read with the study), and in turn the elements
// below it. Depth first through the elements' own links: the leaves of a merged view nest as deep
// as their chain of versions is long.
template <class Visit> void forEachWalkedElement(const xml::Node& element, Visit& visit)
{
    for (xml::Node child = element.firstChildElement(); child;) {
        const QString name = child.name();
        if (name != kTitleOfRecordsAhead && name != kStudyOfRecordsAhead) {
            visit(child, name);
            if (xml::Node below = child.firstChildElement()) {
                child = below;
                continue;
            }
        }
        // The next element after `child` and what is below it, climbing back as far as needed.
        for (;;) {
            if (xml::Node next = child.nextSiblingElement()) {
                child = next;
                break;
            }
            child = child.parent();
            if (!child || child == element) return;
        }
    }
}

} // namespace

TLeafRecordsAhead::TLeafRecordsAhead(TOpenedApplication& document, TSubmissionInfo* submission, std::size_t parts,
                                     const std::atomic<bool>* stop, int threads)
    : m_document(document), m_submission(submission), m_stop(stop), m_threadCount(threads), m_parts(parts)
{ }

TLeafRecordsAhead::~TLeafRecordsAhead()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Freed by the threads that end waiting for work; what is left, with the rest here.
        if (!m_dropped.empty()) m_toFree.push_back(std::move(m_dropped));
        m_ended = true;
    }
    m_wake.notify_all();
    m_workers.reset();
}

void TLeafRecordsAhead::List(std::size_t part, const xml::Node& element)
{
    if (part >= m_parts.size()) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_parts[part]) return; // listed once: the threads may be reading it
    }
    std::vector<xml::Node> leaves;
    ListLeaves(element, leaves);
    auto listed = std::make_unique<Part>();
    listed->count = int(leaves.size());
    listed->next = 0;
    listed->entries = std::make_unique<Slot[]>(leaves.size());
    listed->byElement.reserve(qsizetype(leaves.size()));
    for (int i = 0; i < listed->count; ++i) {
        listed->entries[std::size_t(i)].element = leaves[std::size_t(i)];
        listed->byElement.insert(leaves[std::size_t(i)].raw(), i);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_parts[part] = std::move(listed);
    }
    m_wake.notify_all();
}

void TLeafRecordsAhead::ListLeaves(const xml::Node& element, std::vector<xml::Node>& leaves)
{
    auto leaf = [&leaves](const xml::Node& e, const QString& name) {
        if (name == kLeafOfRecordsAhead) leaves.push_back(e);
    };
    forEachWalkedElement(element, leaf);
}

void TLeafRecordsAhead::ListSections(const xml::Node& element, std::vector<xml::Node>& sections)
{
    auto section = [&sections](const xml::Node& e, const QString& name) {
        if (name != kLeafOfRecordsAhead) sections.push_back(e);
    };
    forEachWalkedElement(element, section);
}

void TLeafRecordsAhead::AddMade(std::size_t part, std::vector<std::pair<xml::Node, TMadeLeaf>> made)
{
    if (part >= m_parts.size()) return;
    auto listed = std::make_unique<Part>();
    listed->count = int(made.size());
    listed->next = listed->count; // nothing left to make
    listed->entries = std::make_unique<Slot[]>(made.size());
    listed->byElement.reserve(qsizetype(made.size()));
    for (int i = 0; i < listed->count; ++i) {
        Slot& slot = listed->entries[std::size_t(i)];
        slot.element = made[std::size_t(i)].first;
        slot.made = std::move(made[std::size_t(i)].second);
        slot.state.store(kMade, std::memory_order_relaxed);
        listed->byElement.insert(slot.element.raw(), i);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_parts[part] = std::move(listed);
}

void TLeafRecordsAhead::Start(const TReadLeafIndex* readLeaves, std::shared_ptr<const TLifecycleIndex> statuses)
{
    if (m_workers || m_parts.empty()) return;
    SetStatuses(std::move(statuses));
    // The window's thread and the other work of the view keep two cores busy.
    const int threads = m_threadCount > 0 ? m_threadCount : ThreadsFor(TParallelStep::LeafRecordsAhead);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_working = threads;
    }
    m_forward = threads > 1;
    m_workers = std::make_unique<TOrderedWork<bool>>(0, threads, threads, 0, [this, readLeaves](int, int&) {
        work(readLeaves);
        return true;
    });
}

void TLeafRecordsAhead::SetStatuses(std::shared_ptr<const TLifecycleIndex> statuses)
{
    if (m_statuses || !statuses) return;
    m_statuses = std::move(statuses);
    m_statusesGiven.store(m_statuses.get(), std::memory_order_release);
}

void TLeafRecordsAhead::work(const TReadLeafIndex* readLeaves)
{
    struct WorkEnded {
        TLeafRecordsAhead& ahead;
        ~WorkEnded()
        {
            {
                std::lock_guard<std::mutex> lock(ahead.m_mutex);
                --ahead.m_working;
            }
            ahead.m_wake.notify_all();
        }
    } workEnded{*this};
    TApplicationReader reader(m_document, m_stop);
    TContainerCheckScope containerChecks(reader);
    reader.SetReadLeafIndex(readLeaves);
    const auto ending = [this] { return m_ended.load() || (m_stop && m_stop->load(std::memory_order_relaxed)); };
    // The records the walk dropped are freed here, a batch at a time out of the lock, as soon as
    // they are handed over (so that the memory is used again for the records still to make).
    const auto freeBatch = [this](std::unique_lock<std::mutex>& lock) {
        std::vector<std::unique_ptr<TLeafInfo>> batch = std::move(m_toFree.back());
        m_toFree.pop_back();
        m_batchesToFree.store(m_toFree.size(), std::memory_order_relaxed);
        lock.unlock();
        batch.clear();
        lock.lock();
    };
    const auto freeHandedOver = [this, &freeBatch] {
        if (m_batchesToFree.load(std::memory_order_relaxed) == 0) return;
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_toFree.empty()) freeBatch(lock);
    };
    while (true) {
        Part* part = nullptr;
        std::size_t index = 0;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The first part listed with leaves left that the walk has not left behind.
            const auto found = [&] {
                for (index = m_entered.load(); index < m_parts.size(); ++index)
                    if (m_parts[index] && m_parts[index]->next.load() < m_parts[index]->count) return true;
                return false;
            };
            while (!ending() && !found()) {
                if (!m_toFree.empty())
                    freeBatch(lock);
                else
                    m_wake.wait_for(lock, std::chrono::milliseconds(50));
            }
            if (ending()) {
                while (!m_toFree.empty()) freeBatch(lock);
                return;
            }
            part = m_parts[index].get();
        }
        // With several threads, from the part's first leaf on, each thread taking the next one, as
        // the walk reads them: it takes what they made, reads a leaf none has taken itself and waits
        // for a leaf being made; where the walk is ahead, they pass over the leaves it reads. With
        // one, which shares two cores with the walk and the view's other work, from the part's last
        // leaf back: the walk never waits, and they meet wherever they do.
        for (int k = part->next++; k < part->count; k = part->next++) {
            const int i = m_forward ? k : part->count - 1 - k;
            if (ending()) return;
            if (m_entered.load(std::memory_order_relaxed) > index) break; // the walk has moved on
            freeHandedOver();
            Slot& slot = part->entries[std::size_t(i)];
            int expected = kFree;
            if (!slot.state.compare_exchange_strong(expected, kMaking, std::memory_order_acq_rel)) {
                if (m_forward) continue; // the walk reads it
                break; // the walk has come this far: the part is done (below)
            }
            int state = kMade;
            try {
                if (!reader.MadeLikeALeafBefore(slot.element, m_submission, slot.made)) {
                    slot.made = reader.MakeLeafRecord(slot.element, m_submission);
                    CompareWithRead(slot.made);
                    reader.NoteMadeLeaf(slot.element, m_submission, slot.made);
                }
                if (slot.made.read && slot.made.sameAsRead)
                    if (const TLifecycleIndex* statuses = m_statusesGiven.load(std::memory_order_acquire))
                        statuses->WorkOutStatusOf(slot.made.read);
            } catch (const std::exception& e) {
                // The walk reads it again, and meets the fault itself.
                slot.made = TMadeLeaf();
                state = kWalkReads;
                WriteLog(QStringLiteral("A leaf could not be read ahead: ") + QString::fromUtf8(e.what()));
            }
            slot.state.store(state, std::memory_order_release);
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            part->next = part->count;
        }
        m_wake.notify_all();
    }
}

void TLeafRecordsAhead::Drop(std::unique_ptr<TLeafInfo> leaf)
{
    if (!leaf) return;
    m_dropped.push_back(std::move(leaf));
    if (m_dropped.size() < kDroppedBatch) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_toFree.push_back(std::move(m_dropped));
        m_batchesToFree.store(m_toFree.size(), std::memory_order_relaxed);
    }
    m_dropped.clear(); // moved from
    m_dropped.reserve(kDroppedBatch);
    m_wake.notify_one();
}

void TLeafRecordsAhead::WaitForPart(std::size_t part)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_workers || part >= m_parts.size() || !m_parts[part]) return;
    const Part& waited = *m_parts[part];
    // Every leaf claimed is not enough: a thread that has just claimed the last one has not yet
    // marked its slot as being made, and the walk would take that leaf for itself. The slots' states
    // change without a wake: they are looked at again every millisecond (for ten seconds at most).
    const auto settled = [&] {
        if (waited.next.load() < waited.count) return false;
        for (int i = 0; i < waited.count; ++i) {
            const int state = waited.entries[std::size_t(i)].state.load(std::memory_order_acquire);
            if (state == kFree || state == kMaking) return false;
        }
        return true;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m_working > 0 && !settled() && std::chrono::steady_clock::now() < deadline)
        m_wake.wait_for(lock, std::chrono::milliseconds(1));
}

void TLeafRecordsAhead::Enter(std::size_t part)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entered = part;
    m_current = part < m_parts.size() ? m_parts[part].get() : nullptr;
    m_next = 0;
}

bool TLeafRecordsAhead::Take(const xml::Node& leaf, TSubmissionInfo* submission, TMadeLeaf& made)
{
    if (!m_current) return false;
    // The walk asks for the leaves in the order they were listed: the next one is looked at first.
    int index = m_next;
    if (index >= m_current->count || m_current->entries[std::size_t(index)].element.raw() != leaf.raw()) {
        const auto found = m_current->byElement.constFind(leaf.raw());
        if (found == m_current->byElement.cend()) return false;
        index = *found;
    }
    m_next = index + 1;
    Slot& slot = m_current->entries[std::size_t(index)];
    int state = slot.state.load(std::memory_order_acquire);
    if (state == kFree && slot.state.compare_exchange_strong(state, kWalkReads, std::memory_order_acq_rel))
        return false;
    while (state == kMaking) {
        std::this_thread::yield();
        state = slot.state.load(std::memory_order_acquire);
    }
    if (state != kMade) return false;
    slot.state.store(kTaken, std::memory_order_relaxed);
    if (submission != m_submission) return false; // read for another sequence: the walk reads it again
    made = std::move(slot.made);
    ++m_taken;
    return true;
}
