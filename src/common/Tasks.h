#pragma once
// The two small forms of TOrderedWork (common/OrderedWork.h) the program's steps use beside it:
// RunTasks, for independent tasks that run at once and are all waited for, and TTaskAhead, for
// one task started now whose result is taken later. The threading rules are in
// docs/architecture.md, "Threads".

#include "common/OrderedWork.h"
#include "common/ThreadCounts.h"

#include <chrono>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

class TWindowServing;

// Runs every task, at most ThreadsFor(step) at once, the calling thread running the first, and
// returns once all have ended. The error of the first task in the list that threw is thrown then.
// When no thread can be started, the calling thread runs them all.
void RunTasks(TParallelStep step, std::vector<std::function<void()>> tasks);

// One task run on a thread of its own from now on; its result is taken later, once. Destroyed
// before, it waits for the task to run and end, and drops the result (a long task checks a stop
// flag its owner sets first). Throws std::system_error when no thread can be started.
template <class Result> class TTaskAhead {
    using Stored = std::conditional_t<std::is_void_v<Result>, bool, Result>;

public:
    explicit TTaskAhead(std::function<Result()> task)
        : m_work(0, 1, 1, 0, [task = std::move(task)](int, int&) -> Stored {
              if constexpr (std::is_void_v<Result>) {
                  task();
                  return true;
              } else {
                  return task();
              }
          })
    { }
    ~TTaskAhead()
    {
        if (m_taken) return;
        try {
            Take();
        } catch (...) {
            // Dropped with the result.
        }
    }
    TTaskAhead(const TTaskAhead&) = delete;
    TTaskAhead& operator=(const TTaskAhead&) = delete;

    // Whether the task has ended and its result is still to take.
    bool Done() { return m_work.Done(0); }

    // The task's result, waiting for it; with `serving`, the window is served meanwhile (see
    // TOrderedWork::Take). What the task threw is thrown here.
    Result Take(TWindowServing* serving = nullptr,
                std::chrono::milliseconds servingPause = TOrderedWork<Stored>::kServingPause)
    {
        m_taken = true;
        if constexpr (std::is_void_v<Result>)
            m_work.Take(0, serving, servingPause);
        else
            return m_work.Take(0, serving, servingPause);
    }

private:
    TOrderedWork<Stored> m_work;
    bool m_taken = false;
};
