/*
 * Runs one job at a time on a thread of its own and brings its results back through the worker's
 * event queue. Start launches the job, Post queues calls, and a last queued call to jobEnded
 * cleans up and emits finished. Shutdown and Abandon both stop the job and wait; the first
 * delivers what is queued, the second discards it.
 */
#include "common/Worker.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

TWorker::TWorker(QObject* parent) : QObject(parent) { }

TWorker::~TWorker() { Shutdown(); }

bool TWorker::Start(Job job)
{
    if (m_running.exchange(true)) return false;
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    m_stop.store(false);
    m_thread = QThread::create([this, job = std::move(job)] {
        job(*this);
        m_handOvers.fetch_add(1, std::memory_order_release);
        // Queued behind every result the job posted.
        QMetaObject::invokeMethod(
            this, [this] { jobEnded(); }, Qt::QueuedConnection);
    });
    m_thread->setObjectName(QStringLiteral("TWorker"));
    m_thread->start();
    return true;
}

void TWorker::Post(std::function<void()> fn)
{
    m_handOvers.fetch_add(1, std::memory_order_release);
    QMetaObject::invokeMethod(
        this,
        [this, fn = std::move(fn)] {
            (void)m_handOvers.load(std::memory_order_acquire);
            fn();
        },
        Qt::QueuedConnection);
}

void TWorker::jobEnded()
{
    if (m_thread) {
        // This call was queued from inside the thread, which may still be returning; a QThread
        // must not be deleted while it runs.
        m_thread->wait();
        (void)m_handOvers.load(std::memory_order_acquire);
        delete m_thread;
        m_thread = nullptr;
    }
    const bool stopped = m_stop.load();
    m_stop.store(false);
    // Cleared before the signal, so a slot connected directly to finished can call Start again.
    m_running.store(false);
    emit finished(stopped);
}

void TWorker::Shutdown()
{
    if (!m_running.load()) return;
    RequestStop();
    // jobEnded, delivered while events are processed here, clears m_thread.
    while (m_thread && !m_thread->wait(10)) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Deliver what the job posted, its end included.
    while (m_running.load()) QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void TWorker::Abandon()
{
    if (!m_running.load()) return;
    RequestStop();
    if (m_thread) {
        m_thread->wait();
        (void)m_handOvers.load(std::memory_order_acquire);
        delete m_thread;
        m_thread = nullptr;
    }
    // Done only after the wait, as the job can post until its thread ends. This drops jobEnded
    // too, so the flags are reset here and finished is not emitted.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    m_stop.store(false);
    m_running.store(false);
}
