#pragma once
// The checksum run: checks the entries of a work list on a worker thread (several files hashed at
// once, outcomes in list order) and hands each outcome to the main thread, where the leaf's
// status and digest are written and the row is announced. One run at a time.

#include "checksum/ChecksumCheck.h"
#include "common/Worker.h"

#include <QDateTime>
#include <QList>
#include <QObject>

class TValidateThread : public QObject {
    Q_OBJECT
public:
    explicit TValidateThread(QObject* parent = nullptr);
    ~TValidateThread() override;

    // Starts a run over `Items` (which must stay unchanged until `ended`); false, and nothing
    // started, while a run is going on. `Threads` 0: the default.
    bool Start(const QList<TLeafInfo*>& Items, int Threads = 0);
    bool isVerifing() const { return m_worker.IsRunning(); }
    // StopVerify: the run ends before its next entry.
    void Stop() { m_worker.RequestStop(); }
    // Stops a run and waits for it, processing events.
    void Shutdown() { m_worker.Shutdown(); }

    QDateTime StartTime, EndTime;

signals:
    // Before entry `Index` (of `Count`) is handed over; throttled.
    void progress(int Count, int Index, const QString& Url);
    // Entry `Index` was checked: its status and digest are in `Leaf`.
    void verified(int Index, TLeafInfo* Leaf, const QString& Error);
    // The run ended, after its last `verified`.
    void ended(bool Canceled);

private:
    TWorker m_worker;
    QList<TLeafInfo*> m_items;
};
