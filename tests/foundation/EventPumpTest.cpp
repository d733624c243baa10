#include "foundation/EventPump.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <gtest/gtest.h>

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
