// The two forms of ordered work the steps use: tasks run at once and all waited for, and one task
// whose result is taken later.

#include "common/Tasks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace taskstest {

// Until it is let go, a task waits on one of these (for ten minutes at most, not to hang a run).
class Gate {
public:
    // Sets the flag under the mutex and notifies after letting it go, so a woken waiter need not
    // block on the lock again. Nothing sets m_open back to false, so a Wait that comes after Open
    // returns at once.
    void Open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(m_mutex);
        // The predicate covers both a spurious wake-up and a gate opened before the wait began.
        // The result is dropped: after ten minutes the task simply goes on, and the test's own
        // expectations have to show the failure.
        m_changed.wait_for(lock, std::chrono::minutes(10), [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

struct RunCase {
    const char* name;
    int tasks;
    TParallelStep step;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class RunTasksCases : public ::testing::TestWithParam<RunCase> { };

TEST_P(RunTasksCases, EveryTaskRunsOnceAndNoMoreThanTheStepsThreadsAtOnce)
{
    const RunCase& c = GetParam();
    // One plain element per task, written by that task alone, so the tasks need no lock here; the
    // vector is read after RunTasks has returned.
    std::vector<int> runs(std::size_t(c.tasks), 0);
    std::atomic<int> running{0}, most{0};
    std::thread::id firstOn;
    std::vector<std::function<void()>> tasks;
    for (int i = 0; i < c.tasks; ++i)
        tasks.push_back([&, i] {
            const int now = ++running;
            int seen = most.load();
            // Raises the recorded maximum to this task's count. A failed exchange reloads seen, so
            // the loop ends as soon as another thread has recorded as much: with now 3 and seen 2,
            // a rival that stores 4 makes the next test false.
            while (now > seen && !most.compare_exchange_weak(seen, now)) { }
            if (i == 0) firstOn = std::this_thread::get_id();
            // Holds the task long enough for others to overlap it; without the pause a step that
            // used too many threads could go unnoticed.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ++runs[std::size_t(i)];
            --running;
        });
    RunTasks(c.step, std::move(tasks));
    for (int i = 0; i < c.tasks; ++i) EXPECT_EQ(runs[std::size_t(i)], 1) << "task " << i;
    EXPECT_LE(most.load(), ThreadsFor(c.step));
    // With no tasks, firstOn still holds the id of no thread, so there is nothing to compare.
    if (c.tasks > 0) {
        EXPECT_EQ(firstOn, std::this_thread::get_id()) << "the calling thread runs the first task";
    }
}

INSTANTIATE_TEST_SUITE_P(Tasks, RunTasksCases,
                         ::testing::Values(RunCase{"None", 0, TParallelStep::LifecycleWalk},
                                           RunCase{"One", 1, TParallelStep::LifecycleWalk},
                                           RunCase{"Three", 3, TParallelStep::LifecycleRecords},
                                           RunCase{"MoreThanThreads", 20, TParallelStep::Checksums},
                                           RunCase{"ViewsFewThreads", 9, TParallelStep::ViewRestructures}),
                         [](const auto& info) { return std::string(info.param.name); });

// The error thrown is that of the first task in the list that threw, not of the first to throw,
// and only once every task has ended.
TEST(Tasks, RunTasksThrowsTheFirstListedErrorOnceAllHaveEnded)
{
    // The first task blocks until the second opens the gate, so it needs a second thread; run in
    // turn, it would sit out the gate's whole limit.
    if (ThreadsFor(TParallelStep::LifecycleWalk) < 2) GTEST_SKIP() << "one thread: the tasks run in turn";
    Gate laterThrew;
    std::atomic<int> ended{0};
    std::vector<std::function<void()>> tasks;
    tasks.push_back([&] {
        laterThrew.Wait();
        ++ended;
        throw std::runtime_error("first listed");
    });
    tasks.push_back([&] {
        ++ended;
        laterThrew.Open();
        throw std::runtime_error("first thrown");
    });
    // Still asleep when the second task throws, so a RunTasks that returned early would leave
    // ended below 3.
    tasks.push_back([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ++ended;
    });
    try {
        RunTasks(TParallelStep::LifecycleWalk, std::move(tasks));
        FAIL() << "nothing thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first listed");
    }
    EXPECT_EQ(ended.load(), 3);
}

TEST(Tasks, ATaskAheadRunsElsewhereAndGivesItsResultWhenTaken)
{
    // Declared before the task object, so the gate is destroyed after it and outlives the waiting
    // task.
    Gate go;
    std::thread::id ranOn;
    TTaskAhead<std::unique_ptr<int>> ahead([&] {
        ranOn = std::this_thread::get_id();
        go.Wait();
        return std::make_unique<int>(42);
    });
    // The gate is still closed, so the task cannot have ended, however the threads are scheduled.
    EXPECT_FALSE(ahead.Done());
    go.Open();
    // A unique_ptr cannot be copied, so this also proves that Take hands the result over by moving
    // it.
    const std::unique_ptr<int> result = ahead.Take();
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, 42);
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

TEST(Tasks, ATaskAheadIsDoneOnceItEnds)
{
    TTaskAhead<int> ahead([] { return 7; });
    // Polls once a millisecond for at most 600000 rounds, about ten minutes; Take would itself
    // wait, so Done has to be seen true before it is called.
    for (int i = 0; i < 600000 && !ahead.Done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(ahead.Done());
    EXPECT_EQ(ahead.Take(), 7);
}

TEST(Tasks, ATaskAheadsErrorIsThrownWhereItIsTaken)
{
    TTaskAhead<void> ahead([] { throw std::runtime_error("failed ahead"); });
    try {
        ahead.Take();
        FAIL() << "nothing thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "failed ahead");
    }
}

// A task never taken is waited for: what it uses may go once its owner has.
TEST(Tasks, ATaskAheadNotTakenIsWaitedForWhenDropped)
{
    std::atomic<bool> ended{false};
    {
        // The inner block's end destroys the object without a Take. The flag lives outside the
        // block, so it can be read afterwards, and the 30 ms sleep makes a destructor that did not
        // wait show up as false.
        TTaskAhead<void> ahead([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            ended = true;
        });
    }
    EXPECT_TRUE(ended.load());
}

} // namespace taskstest
