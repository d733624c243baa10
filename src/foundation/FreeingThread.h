#pragma once
// Frees what it is handed on a thread of its own, while the thread that hands it over goes on:
// the documents of a merged or filled sequence take long enough to free to hold the window's
// thread. Handed over a few at a time (a wake of the thread costs the giver a system call).
// Destroyed, it frees what is left on its thread and waits for it. Not a TOrderedWork nor a TWorker
// (docs/architecture.md, "Threads"): it takes what it is handed for as long as it lives, while
// those work on a range of items fixed at their start or on one job that reports to the window.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

template <typename T> class TFreeingThread {
public:
    // Throws std::system_error when no thread can be started.
    explicit TFreeingThread(std::size_t batch = 8) : m_batch(batch), m_thread([this] { run(); }) { }
    ~TFreeingThread()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_added.notify_one();
        m_thread.join();
    }
    TFreeingThread(const TFreeingThread&) = delete;
    TFreeingThread& operator=(const TFreeingThread&) = delete;

    void Add(T&& item)
    {
        bool full = false;
        {
            std::lock_guard lock(m_mutex);
            m_items.push_back(std::move(item));
            full = m_items.size() >= m_batch;
        }
        if (full) m_added.notify_one();
    }

private:
    void run()
    {
        for (;;) {
            std::vector<T> batch;
            {
                std::unique_lock lock(m_mutex);
                m_added.wait(lock, [this] { return m_done || m_items.size() >= m_batch; });
                if (m_items.empty()) return;
                batch.swap(m_items);
            }
            batch.clear(); // freed outside the lock
        }
    }

    const std::size_t m_batch;
    std::mutex m_mutex;
    std::condition_variable m_added;
    std::vector<T> m_items;
    bool m_done = false;
    std::thread m_thread; // last: starts when the rest is ready
};
