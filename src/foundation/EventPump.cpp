#include "foundation/EventPump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {
int g_busyDepth = 0;
QString g_currentWork;
int g_userInputGates = 0;

bool onMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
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
    static QElapsedTimer timer;
    if (!timer.isValid() || timer.elapsed() >= 40) {
        QCoreApplication::processEvents(pumpFlags());
        timer.restart();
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
