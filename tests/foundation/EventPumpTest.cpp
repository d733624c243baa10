#include "foundation/EventPump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

TEST(EventPump, BusyGuardNestsAndRestoresWhatRuns)
{
    EXPECT_FALSE(BusyGuard::IsBusy());
    {
        BusyGuard open("open");
        EXPECT_TRUE(BusyGuard::IsBusy());
        EXPECT_EQ(BusyGuard::CurrentWork(), "open");
        {
            BusyGuard inner("expand");
            EXPECT_EQ(BusyGuard::CurrentWork(), "expand");
        }
        EXPECT_TRUE(BusyGuard::IsBusy());
        EXPECT_EQ(BusyGuard::CurrentWork(), "open");
    }
    EXPECT_FALSE(BusyGuard::IsBusy());
    EXPECT_EQ(BusyGuard::CurrentWork(), "");
}

TEST(EventPump, PendingWorkRunsWhilePumping)
{
    bool ran = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { ran = true; }, Qt::QueuedConnection);
    EXPECT_FALSE(ran);
    PumpEventsNow();
    EXPECT_TRUE(ran);
}

// A walk calls PumpEvents for every row: the window is served again once about 40 ms have passed
// since it was last served, not at every call.
TEST(EventPump, PumpEventsServesTheWindowEveryFortyMilliseconds)
{
    std::vector<qint64> servedAt;
    QElapsedTimer clock;
    clock.start();
    // The calls are posted to an object of this test: what is still posted when it ends goes with
    // it, whatever fails.
    QObject receiver;
    std::function<void()> post = [&] {
        QMetaObject::invokeMethod(
            &receiver,
            [&] {
                servedAt.push_back(clock.elapsed());
                post();
            },
            Qt::QueuedConnection);
    };
    PumpEventsNow(); // whatever was waiting
    post();
    // The walk, one call after another, until the window was served four times (or 10 s passed).
    while (servedAt.size() < 4 && clock.elapsed() < 10000) PumpEvents();
    ASSERT_GE(servedAt.size(), 4u);
    for (std::size_t i = 1; i < servedAt.size(); ++i)
        EXPECT_GE(servedAt[i] - servedAt[i - 1], 30) << "serve " << i; // the clock read is coarse: a few ms
    // Right after a serve, a call does not serve again (unless this thread was held up for the
    // 40 ms meanwhile).
    const std::size_t before = servedAt.size();
    PumpEvents();
    if (clock.elapsed() - servedAt.back() < 30) {
        EXPECT_EQ(servedAt.size(), before);
    }
}
