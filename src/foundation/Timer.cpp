#include "foundation/Timer.h"

TTimer::TTimer(QObject* parent, int interval) : QObject(parent), m_interval(interval)
{
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_enabled && m_interval > 0) emit OnTimer();
    });
}

void TTimer::SetEnabled(bool enabled)
{
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    update();
}

void TTimer::SetInterval(int milliseconds)
{
    if (m_interval == milliseconds) return;
    m_interval = milliseconds;
    update();
}

void TTimer::update()
{
    if (m_enabled && m_interval > 0) {
        m_timer.start(m_interval);
    } else {
        m_timer.stop();
    }
}
