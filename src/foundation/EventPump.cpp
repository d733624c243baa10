#include "foundation/EventPump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <ctime>

namespace {
int g_busyDepth = 0;
QString g_currentWork;
int g_userInputGates = 0;

bool onMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Milliseconds of a monotonic clock, to the resolution of the system's tick.
qint64 coarseMilliseconds()
{
#ifdef CLOCK_MONOTONIC_COARSE
    timespec t{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &t) == 0) return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
#endif
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.elapsed();
}

QEventLoop::ProcessEventsFlags pumpFlags()
{
    return g_userInputGates > 0 ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
}
} // namespace

void PumpEventsNow()
{
    if (!onMainThread()) return;
    QCoreApplication::processEvents(pumpFlags());
}

void PumpEvents()
{
    if (!onMainThread()) return;
    // Called for every row of a long walk: the clock is read the cheap way, to a few milliseconds
    // (a fifth of the cost of the fine clock, which showed in the walks' time).
    static qint64 served = -1000; // the clock starts at 0 or later: the first call serves
    const qint64 now = coarseMilliseconds();
    if (now - served >= 40) {
        QCoreApplication::processEvents(pumpFlags());
        served = coarseMilliseconds();
    }
}

TWindowServing& EventPumpServing()
{
    struct Pumping final : TWindowServing {
        void Serve() override { PumpEvents(); }
    };
    static Pumping pumping;
    return pumping;
}

PumpUserInput::PumpUserInput(QObject* gate) : m_gate(gate)
{
    if (auto* app = QCoreApplication::instance(); app && m_gate) app->installEventFilter(m_gate);
    ++g_userInputGates;
}

PumpUserInput::~PumpUserInput()
{
    --g_userInputGates;
    if (auto* app = QCoreApplication::instance(); app && m_gate) app->removeEventFilter(m_gate);
}

BusyGuard::BusyGuard(const QString& what) : m_previous(g_currentWork)
{
    ++g_busyDepth;
    g_currentWork = what;
}

BusyGuard::~BusyGuard()
{
    --g_busyDepth;
    g_currentWork = m_previous;
}

bool BusyGuard::IsBusy() { return g_busyDepth > 0; }
QString BusyGuard::CurrentWork() { return g_currentWork; }
