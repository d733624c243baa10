#include "foundation/EventPump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {
int g_busyDepth = 0;
QString g_currentWork;

bool onMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}
} // namespace

void PumpEventsNow()
{
    if (!onMainThread()) return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void PumpEvents()
{
    if (!onMainThread()) return;
    static QElapsedTimer timer;
    if (!timer.isValid() || timer.elapsed() >= 40) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        timer.restart();
    }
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
