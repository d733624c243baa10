#include "foundation/EventPump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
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
    bool stop = false;
    QElapsedTimer clock;
    clock.start();
    std::function<void()> post = [&] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                servedAt.push_back(clock.elapsed());
                if (!stop) post();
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
    // Right after a serve, a call does not serve again.
    const std::size_t before = servedAt.size();
    PumpEvents();
    EXPECT_EQ(servedAt.size(), before);
    stop = true;
    PumpEventsNow(); // the last call posted runs and posts no other
}
