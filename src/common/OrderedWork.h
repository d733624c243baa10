#pragma once
// Work on the items [first, end) done by worker threads in any order and taken over by the
// calling thread in item order. Used to read the sequences of an application, and to load the
// documents of the current view, ahead of the step that has to take them one after the other.
// One of the program's two ways to run work off the calling thread (TWorker, common/Worker.h, is
// the other); the threading rules are in docs/architecture.md, "Threads".

#include "common/WindowServing.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// `Result` must be default-constructible and movable. `WorkerState` is made once by each worker
// thread and handed to every Produce call on it (a cache of that thread, for example); it is
// destroyed when the worker ends.
template <class Result, class WorkerState = int> class TOrderedWork {
public:
    using Produce = std::function<Result(int index, WorkerState& state)>;

    // At most `window` items (0: any number) are done ahead of the next one to be taken.
    TOrderedWork(int first, int end, int threads, int window, Produce produce)
        : m_first(first), m_end(end), m_window(window), m_produce(std::move(produce)),
          m_slots(std::size_t(end > first ? end - first : 0)), m_next(first), m_taken(first)
    {
        // No item is started before every thread is: when one cannot be, no item is done.
        std::unique_lock lock(m_mutex);
        try {
            for (int i = 0; i < threads; ++i) m_threads.emplace_back([this] { work(); });
        } catch (...) {
            // A thread that cannot be started: the ones started end first.
            m_stop = true;
            lock.unlock();
            for (std::thread& t : m_threads) t.join();
            throw;
        }
    }

    // Stops the workers after the items they are doing and waits for them; results not taken
    // are dropped.
    ~TOrderedWork() { stopAndJoin(); }

    TOrderedWork(const TOrderedWork&) = delete;
    TOrderedWork& operator=(const TOrderedWork&) = delete;

    // The result of item `index` (taken in ascending order, each once), waiting for it; with
    // `serving`, the window is served while it waits. An exception of its Produce call is thrown
    // here. What the window serves may take later items meanwhile: the order goes on from the
    // latest item taken, and the outer take is still woken by its item. The window is served
    // after each `servingPause` the item is still not done.
    static constexpr std::chrono::milliseconds kServingPause{40};
    Result Take(int index, TWindowServing* serving = nullptr, std::chrono::milliseconds servingPause = kServingPause)
    {
        std::unique_lock lock(m_mutex);
        Slot& slot = m_slots[std::size_t(index - m_first)];
        const int outerAwaited = std::exchange(m_awaited, index);
        if (!serving) {
            m_itemDone.wait(lock, [&slot] { return slot.done; });
        } else {
            while (!slot.done) {
                if (m_itemDone.wait_for(lock, servingPause) == std::cv_status::timeout && !slot.done) {
                    lock.unlock();
                    serving->Serve();
                    lock.lock();
                }
            }
        }
        m_awaited = outerAwaited;
        m_taken = std::max(m_taken, index + 1);
        // One more item may be started now: a worker held back by the window is woken for it.
        const bool heldBack = m_heldBack > 0;
        Slot taken = std::exchange(slot, Slot());
        lock.unlock();
        if (heldBack) m_room.notify_one();
        if (taken.error) std::rethrow_exception(taken.error);
        return std::move(taken.result);
    }

    // Whether item `index`, not taken yet, is done (its Take would not wait).
    bool Done(int index)
    {
        std::lock_guard lock(m_mutex);
        return m_slots[std::size_t(index - m_first)].done;
    }

private:
    void stopAndJoin()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_room.notify_all();
        for (std::thread& t : m_threads) t.join();
        m_threads.clear();
    }

    struct Slot {
        bool done = false;
        Result result{};
        std::exception_ptr error;
    };

    void work()
    {
        WorkerState state{};
        for (;;) {
            int index = 0;
            {
                std::unique_lock lock(m_mutex);
                while (!(m_stop || m_next >= m_end || m_window <= 0 || m_next < m_taken + m_window)) {
                    ++m_heldBack;
                    m_room.wait(lock);
                    --m_heldBack;
                }
                if (m_stop || m_next >= m_end) return;
                index = m_next++;
            }
            Slot slot;
            try {
                slot.result = m_produce(index, state);
            } catch (...) {
                slot.error = std::current_exception();
            }
            slot.done = true;
            bool awaited = false;
            {
                std::lock_guard lock(m_mutex);
                m_slots[std::size_t(index - m_first)] = std::move(slot);
                awaited = m_awaited == index;
            }
            // Only the taker waiting for this very item is woken (a wake costs a system call).
            if (awaited) m_itemDone.notify_one();
        }
    }

    const int m_first;
    const int m_end;
    const int m_window;
    const Produce m_produce;
    std::vector<Slot> m_slots;
    int m_next;
    int m_taken;
    int m_awaited = -1; // the item the taker waits for
    int m_heldBack = 0; // workers waiting for the window to move
    bool m_stop = false;
    std::mutex m_mutex;
    std::condition_variable m_itemDone; // the taker's
    std::condition_variable m_room; // the workers'
    std::vector<std::thread> m_threads;
};
