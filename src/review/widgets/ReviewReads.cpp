/*
 * Runs reads of the review server on one worker, one at a time, with the newest request winning.
 * Start puts a read into a single waiting slot, replacing one not yet begun, and the worker's
 * finished signal launches it. Start and Cancel raise the ticket, by which an outdated result is
 * recognised and dropped.
 */
#include "review/widgets/ReviewReads.h"

#include "common/Worker.h"
#include "review/AnnotationWS.h"
#include "foundation/LangModule.h"

#include <QLabel>

#include <exception>

TReviewReads::TReviewReads(QObject* parent) : QObject(parent), m_worker(new TWorker(this))
{
    m_worker->setObjectName(QStringLiteral("ReviewReadWorker"));
    connect(m_worker, &TWorker::finished, this, [this] {
        if (!m_down) startWaiting();
    });
}

TReviewReads::~TReviewReads() { Shutdown(); }

void TReviewReads::Start(std::function<void()> read, std::function<void(const QString& error)> shown)
{
    if (m_down) return;
    const quint64 ticket = ++m_ticket;
    m_loading = true;
    m_waiting = [this, ticket, read = std::move(read), shown = std::move(shown)] {
        m_worker->Start([this, ticket, read, shown](TWorker& w) {
            QString error;
            try {
                TReviewCallStop stop(&w.StopFlag());
                read();
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
                // An empty error means success to `shown`, so a failure without text needs one.
                if (error.isEmpty()) error = QStringLiteral("unknown error");
            }
            w.Post([this, ticket, shown, error] {
                // If read 5 is requested while 4 runs, the result of 4 is dropped here and
                // `m_loading` stays set for 5.
                if (m_down || ticket != m_ticket) return;
                m_loading = false;
                shown(error);
            });
        });
    };
    if (!m_worker->IsRunning()) startWaiting();
}

void TReviewReads::startWaiting()
{
    std::function<void()> start = std::move(m_waiting);
    // Emptied before the call, so that a later finished signal does not start the same read again.
    m_waiting = nullptr;
    if (start) start();
}

void TReviewReads::Cancel()
{
    ++m_ticket;
    m_waiting = nullptr;
    m_loading = false;
}

void TReviewReads::Shutdown()
{
    m_down = true;
    m_waiting = nullptr;
    m_loading = false;
    // The owner is going: nothing it holds may be reached by serving events now.
    m_worker->Abandon();
}

void ShowReviewReadState(QLabel* label, bool loading, const QString& error)
{
    if (loading)
        label->setText(LangText("str.loading", "Loading..."));
    else if (!error.isEmpty())
        label->setText(LangText("str.review.read.failed", "The review server did not answer."));
    else
        label->clear();
    label->setVisible(loading || !error.isEmpty());
}
