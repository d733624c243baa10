// The ordered work: items done on worker threads in any order, taken in order, never more than
// the window ahead of the taker, and stopped cleanly whatever the workers are doing.

#include "common/OrderedWork.h"

#include "common/WindowServing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

struct OrderCase {
    const char* name;
    int threads;
    int window; // 0: any number ahead
    int items;
    int slowTakerEvery; // the taker pauses before every n-th item (0: never)
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class OrderedWorkOrder : public ::testing::TestWithParam<OrderCase> { };

TEST_P(OrderedWorkOrder, EveryItemIsTakenInOrderAndTheWindowHolds)
{
    const OrderCase c = GetParam();
    constexpr int kFirst = 5;
    std::atomic<int> taken{kFirst};
    std::atomic<int> mostAhead{0};
    std::atomic<int> produced{0};
    TOrderedWork<int, std::mt19937> work(kFirst, kFirst + c.items, c.threads, c.window,
                                         [&](int index, std::mt19937& random) {
                                             // Started items ahead of the next one to be taken.
                                             const int ahead = index - taken.load();
                                             int seen = mostAhead.load();
                                             while (ahead > seen && !mostAhead.compare_exchange_weak(seen, ahead)) { }
                                             std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
                                             ++produced;
                                             return index * 7;
                                         });
    for (int i = kFirst; i < kFirst + c.items; ++i) {
        if (c.slowTakerEvery > 0 && i % c.slowTakerEvery == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(work.Take(i), i * 7) << "item " << i;
        taken = i + 1;
    }
    EXPECT_EQ(produced.load(), c.items);
    // Item `taken + window - 1` may start while `taken - 1` is being taken: the window counts
    // from the last item taken.
    if (c.window > 0) {
        EXPECT_LE(mostAhead.load(), c.window) << "workers ran past the window";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrderedWorkOrder,
    ::testing::Values(OrderCase{"OneWorkerWindowOne", 1, 1, 200, 0}, OrderCase{"OneWorkerNoWindow", 1, 0, 200, 0},
                      OrderCase{"SixWorkersWindowOne", 6, 1, 300, 3}, OrderCase{"SixWorkersWindowFour", 6, 4, 500, 7},
                      OrderCase{"TwoWorkersSlowTaker", 2, 8, 300, 1}, OrderCase{"MoreWorkersThanItems", 8, 24, 3, 0},
                      OrderCase{"ManyWorkersNoWindow", 8, 0, 1000, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OrderedWork, AnItemsErrorIsThrownWhereItIsTaken)
{
    TOrderedWork<int> work(0, 4, 3, 2, [](int index, int&) {
        if (index == 2) throw std::runtime_error("item two");
        return index;
    });
    EXPECT_EQ(work.Take(0), 0);
    EXPECT_EQ(work.Take(1), 1);
    EXPECT_THROW(work.Take(2), std::runtime_error);
    EXPECT_EQ(work.Take(3), 3);
}

// Dropped with workers held back by the window, busy, or waiting for nothing: the destructor
// ends them all and returns.
TEST(OrderedWork, DroppedMidwayEndsItsWorkers)
{
    for (const int window : {0, 1, 3}) {
        std::atomic<int> produced{0};
        const auto start = std::chrono::steady_clock::now();
        {
            TOrderedWork<int> work(0, 10000, 4, window, [&](int index, int&) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                ++produced;
                return index;
            });
            for (int i = 0; i < 5; ++i) EXPECT_EQ(work.Take(i), i);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_LT(produced.load(), 10000) << "window " << window;
        if (window > 0) {
            EXPECT_LE(produced.load(), 5 + window) << "window " << window;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

} // namespace

namespace orderedworktest {

// Ends the process when `body` does not return within `limit`: a lost wake-up strands the taker
// or the workers for good, and a hung test would only show as the test run's time-out.
void WithinOrAbort(std::chrono::seconds limit, const char* what, const std::function<void()>& body)
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!finished.wait_for(lock, limit, [&] { return done; })) {
            std::fprintf(stderr, "%s: still waiting after %lld s, a wake-up was lost\n", what,
                         static_cast<long long>(limit.count()));
            std::abort();
        }
    });
    body();
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
}

// Serves nothing; counts its calls (a Take calls it each time it waited 40 ms in vain).
class CountingServing final : public TWindowServing {
public:
    void Serve() override { ++calls; }
    int calls = 0;
};

struct RaceCase {
    const char* name;
    int threads;
    int window;
    bool serving;
};

void PrintTo(const RaceCase& c, std::ostream* os) { *os << c.name; }

class OrderedWorkRaces : public ::testing::TestWithParam<RaceCase> { };

// Items that take next to no time, so that a worker finishing, a worker held back and the taker
// moving the window meet as often as they can: every round ends, every item comes in order, and
// no item starts further ahead than the window.
TEST_P(OrderedWorkRaces, QuickItemsNeverStrandTheTakerOrAWorker)
{
    const RaceCase c = GetParam();
    constexpr int kRounds = 60;
    constexpr int kItems = 150;
    CountingServing serving;
    int worstAhead = 0;
    WithinOrAbort(std::chrono::seconds(60), c.name, [&] {
        for (int round = 0; round < kRounds; ++round) {
            std::atomic<int> taken{0};
            std::atomic<int> mostAhead{0};
            TOrderedWork<int> work(0, kItems, c.threads, c.window, [&](int index, int&) {
                const int ahead = index - taken.load();
                int seen = mostAhead.load();
                while (ahead > seen && !mostAhead.compare_exchange_weak(seen, ahead)) { }
                if (index % 7 == round % 7) std::this_thread::yield();
                return index + round;
            });
            for (int i = 0; i < kItems; ++i) {
                const int got = work.Take(i, c.serving ? &serving : nullptr);
                ASSERT_EQ(got, i + round) << "round " << round;
                taken = i + 1;
            }
            worstAhead = std::max(worstAhead, mostAhead.load());
        }
    });
    if (c.window > 0) {
        EXPECT_LE(worstAhead, c.window) << "workers ran past the window";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OrderedWorkRaces,
                         ::testing::Values(RaceCase{"OneWorkerWindowTwo", 1, 2, false},
                                           RaceCase{"TwoWorkersWindowOne", 2, 1, false},
                                           RaceCase{"FourWorkersWindowTwo", 4, 2, false},
                                           RaceCase{"EightWorkersWindowThree", 8, 3, false},
                                           RaceCase{"SixWorkersWindowTwentyFour", 6, 24, false},
                                           RaceCase{"EightWorkersNoWindow", 8, 0, false},
                                           RaceCase{"FourWorkersWindowOneServing", 4, 1, true},
                                           RaceCase{"TwoWorkersWindowEightServing", 2, 8, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A Take that serves the window while it waits is woken when its item is done, not by its next
// pause: with a pause of an hour, every item is still taken (a taker woken only by its pauses
// would hang until the watchdog ends the test) and the window is never served.
TEST(OrderedWork, AServingTakeIsWokenByItsItem)
{
    for (const int window : {0, 1, 2}) {
        SCOPED_TRACE(window);
        constexpr int kItems = 80;
        CountingServing serving;
        WithinOrAbort(std::chrono::seconds(120), "serving take", [&] {
            TOrderedWork<int> work(0, kItems, 1, window, [](int index, int&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
                return index;
            });
            for (int i = 0; i < kItems; ++i) ASSERT_EQ(work.Take(i, &serving, std::chrono::hours(1)), i);
        });
        EXPECT_EQ(serving.calls, 0);
    }
}

// Serves nothing; lets the item go at its third call.
class ReleasingServing final : public TWindowServing {
public:
    explicit ReleasingServing(std::function<void()> onThird) : m_onThird(std::move(onThird)) { }
    void Serve() override
    {
        if (++calls == 3) m_onThird();
    }
    int calls = 0;

private:
    std::function<void()> m_onThird;
};

// While its item is not done, a serving Take serves the window after each pause.
TEST(OrderedWork, AServingTakeServesTheWindowWhileItsItemIsNotDone)
{
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    ReleasingServing serving([&] {
        std::lock_guard lock(mutex);
        release = true;
        released.notify_all();
    });
    TOrderedWork<int> work(0, 1, 1, 0, [&](int index, int&) {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
        return index + 7;
    });
    // A take that never served would hang: the item waits for the third serve.
    WithinOrAbort(std::chrono::seconds(120), "serving while waiting",
                  [&] { EXPECT_EQ(work.Take(0, &serving, std::chrono::milliseconds(1)), 7); });
    EXPECT_GE(serving.calls, 3);
}

// What the window serves while a Take waits may take later items itself: the order goes on from
// there, the workers are not held back by the outer take, and the outer take still gets its item.
TEST(OrderedWork, ItemsTakenWhileATakeServesTheWindowKeepTheOrderGoing)
{
    constexpr int kItems = 40;
    constexpr int kWindow = 2;
    std::mutex mutex;
    std::condition_variable released;
    bool releaseFirst = false;
    const auto releaseItem0 = [&] {
        {
            std::lock_guard lock(mutex);
            releaseFirst = true;
        }
        released.notify_all();
    };
    TOrderedWork<int> work(0, kItems, 2, kWindow, [&](int index, int&) {
        if (index == 0) {
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return releaseFirst; });
        }
        return index;
    });
    // Item 0 ends before the work is dropped, whatever fails.
    struct ReleaseAtEnd {
        const std::function<void()> release;
        ~ReleaseAtEnd() { release(); }
    } releaseAtEnd{releaseItem0};
    // Gives up a take whose item never comes (a worker held back for good) instead of hanging.
    struct Deadline final : TWindowServing {
        std::chrono::steady_clock::time_point end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::function<void()> also;
        void Serve() override
        {
            if (std::chrono::steady_clock::now() > end) throw std::runtime_error("the item never came");
            if (also) also();
        }
    };
    // While item 0 is awaited, the window's turn takes items 1 to 5, then lets item 0 end.
    Deadline outer;
    int nestedTaken = 0;
    outer.also = [&] {
        if (nestedTaken != 0) return;
        Deadline inner;
        nestedTaken = -1; // once
        for (int i = 1; i <= 5; ++i) ASSERT_EQ(work.Take(i, &inner), i);
        nestedTaken = 5;
        releaseItem0();
    };
    try {
        ASSERT_EQ(work.Take(0, &outer), 0);
        ASSERT_EQ(nestedTaken, 5);
        Deadline rest;
        for (int i = 6; i < kItems; ++i) ASSERT_EQ(work.Take(i, &rest), i);
    } catch (const std::runtime_error& e) {
        FAIL() << e.what();
    }
}

// Counts the calls, and those made on another thread than the one that made it.
class ThreadNotingServing final : public TWindowServing {
public:
    void Serve() override
    {
        if (std::this_thread::get_id() != m_thread) ++elsewhere;
        ++calls;
        if (onServe) onServe();
    }
    std::atomic<int> calls{0};
    std::atomic<int> elsewhere{0};
    std::function<void()> onServe;

private:
    const std::thread::id m_thread = std::this_thread::get_id();
};

TEST(OrderedWork, ServesWhileItWaitsAndOnlyThen)
{
    // The item is done only once the window has been served: a Take that does not serve while
    // it waits gives the item up after five seconds.
    std::mutex mutex;
    std::condition_variable changed;
    bool served = false;
    ThreadNotingServing serving;
    serving.onServe = [&] {
        std::lock_guard lock(mutex);
        served = true;
        changed.notify_all();
    };
    // The one worker makes the items in turn: once it has started the third, the second is done.
    std::atomic<bool> thirdStarted{false};
    TOrderedWork<bool> work(0, 3, 1, 0, [&](int index, int&) {
        if (index == 2) thirdStarted = true;
        if (index > 0) return true;
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5), [&] { return served; });
    });
    EXPECT_TRUE(work.Take(0, &serving)) << "the item waited for a serving that never came";
    EXPECT_GE(serving.calls.load(), 1);
    EXPECT_EQ(serving.elsewhere.load(), 0) << "the window is served on the thread that takes";
    // An item already done is taken without serving.
    for (int i = 0; i < 10000 && !thirdStarted; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(thirdStarted);
    const int before = serving.calls.load();
    EXPECT_TRUE(work.Take(1, &serving));
    EXPECT_EQ(serving.calls.load(), before);
}

TEST(OrderedWork, WithoutServingWaitsForTheItem)
{
    TOrderedWork<int> work(3, 6, 2, 0, [](int index, int&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(60 * (6 - index)));
        return index * 10;
    });
    for (int i = 3; i < 6; ++i) EXPECT_EQ(work.Take(i), i * 10);
}

} // namespace orderedworktest
