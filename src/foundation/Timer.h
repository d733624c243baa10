#pragma once
// A window timer: enabled or not, an interval in milliseconds, and a signal on every tick.
// A timer whose interval is 0 (or less) never fires, whether enabled or not; handlers that must
// run once disable the timer themselves.

#include <QObject>
#include <QTimer>

class TTimer : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(int Interval READ Interval WRITE SetInterval)
public:
    explicit TTimer(QObject* parent = nullptr, int interval = 1000);

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    int Interval() const { return m_interval; }
    void SetInterval(int milliseconds);
    // True while the timer is enabled with a positive interval, i.e. will fire.
    bool IsRunning() const { return m_timer.isActive(); }

signals:
    void OnTimer();

private:
    void update();
    QTimer m_timer;
    bool m_enabled = false;
    int m_interval = 1000;
};
