#include "foundation/FreeingThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace freeingthreadtest {

// Notes the thread that destroys it.
struct Noted {
    struct Log {
        std::mutex mutex;
        std::vector<std::thread::id> freedOn;
    };
    std::shared_ptr<Log> log;
    explicit Noted(std::shared_ptr<Log> l) : log(std::move(l)) { }
    Noted(Noted&&) = default;
    Noted& operator=(Noted&&) = default;
    ~Noted()
    {
        if (!log) return; // moved from
        std::lock_guard lock(log->mutex);
        log->freedOn.push_back(std::this_thread::get_id());
    }
};

// Every item handed over is freed, on the freeing thread and never on the one that handed it over,
// whether it filled a batch or was left over when the freeing thread was destroyed.
TEST(FreeingThread, FreesEveryItemOffTheGiversThread)
{
    for (const int items : {0, 1, 7, 8, 9, 100}) {
        SCOPED_TRACE(items);
        auto log = std::make_shared<Noted::Log>();
        {
            TFreeingThread<Noted> freeing(8);
            for (int i = 0; i < items; ++i) freeing.Add(Noted(log));
        }
        ASSERT_EQ(int(log->freedOn.size()), items);
        for (const std::thread::id id : log->freedOn) EXPECT_NE(id, std::this_thread::get_id());
    }
}

// A full batch is freed while the giver goes on, not kept until the end.
TEST(FreeingThread, AFullBatchIsFreedBeforeTheEnd)
{
    auto log = std::make_shared<Noted::Log>();
    TFreeingThread<Noted> freeing(4);
    for (int i = 0; i < 4; ++i) freeing.Add(Noted(log));
    for (int waited = 0; waited < 2000; ++waited) {
        {
            std::lock_guard lock(log->mutex);
            if (log->freedOn.size() == 4) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::lock_guard lock(log->mutex);
    EXPECT_EQ(log->freedOn.size(), 4u);
}

} // namespace freeingthreadtest
