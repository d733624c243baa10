#include "foundation/Timer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs the event loop for `ms` milliseconds and answers how often the timer fired.
int ticksDuring(TTimer& timer, int ms)
{
    int ticks = 0;
    const QMetaObject::Connection c = QObject::connect(&timer, &TTimer::OnTimer, &timer, [&ticks] { ++ticks; });
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(c);
    return ticks;
}

} // namespace

TEST(Timer, IntervalZeroNeverFires)
{
    TTimer timer(nullptr, 0);
    timer.SetEnabled(true);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(ticksDuring(timer, 80), 0);
}

TEST(Timer, NegativeIntervalNeverFires)
{
    TTimer timer(nullptr, -5);
    timer.SetEnabled(true);
    EXPECT_EQ(ticksDuring(timer, 60), 0);
}

TEST(Timer, FiresOnlyWhileEnabledWithAPositiveInterval)
{
    TTimer timer(nullptr, 10);
    EXPECT_EQ(ticksDuring(timer, 60), 0) << "not enabled";
    timer.SetEnabled(true);
    EXPECT_GE(ticksDuring(timer, 100), 2);
    timer.SetInterval(0);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(ticksDuring(timer, 60), 0) << "interval set to 0 while enabled";
    timer.SetInterval(10);
    EXPECT_GE(ticksDuring(timer, 100), 2) << "a positive interval again";
}

TEST(Timer, AHandlerThatDisablesItFiresOnce)
{
    TTimer timer(nullptr, 5);
    int ticks = 0;
    QObject::connect(&timer, &TTimer::OnTimer, &timer, [&] {
        ++ticks;
        timer.SetEnabled(false);
    });
    timer.SetEnabled(true);
    QEventLoop loop;
    QTimer::singleShot(80, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(ticks, 1);
}
