// The ordered work: items done on worker threads in any order, taken in order, never more than
// the window ahead of the taker, and stopped cleanly whatever the workers are doing.

#include "parsing/OrderedWork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ostream>
#include <random>
#include <stdexcept>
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
    if (c.window > 0) EXPECT_LE(mostAhead.load(), c.window) << "workers ran past the window";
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
        if (window > 0) EXPECT_LE(produced.load(), 5 + window) << "window " << window;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

} // namespace
