// A command waiting for its worker (TWorkerWait): the window is served meanwhile, user input
// reaches only the loading window, which shows with the job's progress and Cancel, and each way of
// ending the wait (Cancel, Esc anywhere, the main window's close) stops the job.

#include "common/Worker.h"
#include "foundation/EventPump.h"
#include "foundation/widgets/WorkerWait.h"
#include "foundation/widgets/uLoading.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A job that reports 3 of 10 parts, then works until it is asked to stop (a far safety net ends it
// after a minute, which would fail the test).
void workUntilStopped(TWorker& w, const TWorkerWait::Progress& progress)
{
    progress(3, 10);
    QElapsedTimer net;
    net.start();
    while (!w.StopRequested() && net.elapsed() < 60000) QThread::msleep(2);
}

struct Ending {
    const char* name;
    std::function<void(TFrmLoading& loading, QWidget& other)> end;
    bool cancelled; // told as the user's Cancel
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class WorkerWaitEnding : public ::testing::TestWithParam<Ending> { };

TEST_P(WorkerWaitEnding, TheWindowIsServedOnlyTheLoadingWindowAnswersAndTheJobStops)
{
    QWidget window;
    auto* other = new QPushButton("another command", &window);
    int otherClicks = 0;
    QObject::connect(other, &QPushButton::clicked, [&otherClicks] { ++otherClicks; });
    window.show();
    TFrmLoading loading;
    int ended = 0;
    const QMetaObject::Connection watchEnd =
        QObject::connect(&TWorkerWait::Signals(), &TWorkerWaitSignals::waitEnded, [&ended] { ++ended; });

    bool served = false;
    bool busyInside = false;
    bool waitingInside = false;
    QTimer::singleShot(0, &window, [&] {
        served = true;
        busyInside = BusyGuard::IsBusy();
        waitingInside = TWorkerWait::IsWaiting();
        QTest::mouseClick(other, Qt::LeftButton);
    });
    // Once the loading window shows with Cancel and the job's progress, the wait is ended.
    int progressShown = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!loading.isVisible() || !loading.IsCancelShown() || loading.Progress->isHidden()) return;
        watch.stop();
        progressShown = loading.Progress->value();
        GetParam().end(loading, *other);
    });
    watch.start(5);

    TWorker worker;
    TWorkerWait wait(&loading, QStringLiteral("test step"));
    const bool done = wait.Run(worker, workUntilStopped);
    QObject::disconnect(watchEnd);

    EXPECT_FALSE(done);
    EXPECT_EQ(wait.Cancelled(), GetParam().cancelled);
    EXPECT_TRUE(served) << "a posted call ran while the job worked";
    EXPECT_TRUE(busyInside);
    EXPECT_TRUE(waitingInside);
    EXPECT_EQ(otherClicks, 0) << "a click elsewhere started nothing";
    EXPECT_EQ(progressShown, 3);
    EXPECT_FALSE(loading.isVisible());
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_FALSE(BusyGuard::IsBusy());
    EXPECT_FALSE(TWorkerWait::IsWaiting());
    EXPECT_EQ(ended, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, WorkerWaitEnding,
    ::testing::Values(Ending{"the Cancel button", [](TFrmLoading& l, QWidget&) { l.btnCancel->click(); }, true},
                      Ending{"Esc in another window",
                             [](TFrmLoading&, QWidget& other) { QTest::keyClick(&other, Qt::Key_Escape); }, true},
                      Ending{"the main window's close", [](TFrmLoading&, QWidget&) { TWorkerWait::StopAll(); },
                             false}));

// A job that runs to its end: true, everything it posted delivered before the wait returns.
TEST(WorkerWait, AJobThatEndsHandsOverWhatItPostedBeforeTheWaitReturns)
{
    TFrmLoading loading;
    TWorker worker;
    TWorkerWait wait(&loading, QStringLiteral("test step"));
    QList<int> delivered;
    const bool done = wait.Run(worker, [&delivered](TWorker& w, const TWorkerWait::Progress& progress) {
        for (int i = 0; i < 100; ++i) {
            w.Post([&delivered, i] { delivered << i; });
            progress(i + 1, 100);
        }
    });
    EXPECT_TRUE(done);
    EXPECT_FALSE(wait.Cancelled());
    EXPECT_EQ(delivered.size(), 100);
    EXPECT_FALSE(loading.isVisible());
}

// A worker that runs another job starts nothing: the wait answers false at once.
TEST(WorkerWait, ABusyWorkerStartsNothing)
{
    TWorker worker;
    std::atomic<bool> release{false};
    ASSERT_TRUE(worker.Start([&release](TWorker&) {
        while (!release) QThread::msleep(1);
    }));
    TWorkerWait wait(nullptr, QStringLiteral("test step"));
    bool ran = false;
    EXPECT_FALSE(wait.Run(worker, [&ran](TWorker&, const TWorkerWait::Progress&) { ran = true; }));
    EXPECT_FALSE(ran);
    release = true;
    worker.Shutdown();
}

} // namespace
