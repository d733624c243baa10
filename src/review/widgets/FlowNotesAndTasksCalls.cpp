// The calls of the "Notes and Tasks" window to the review server: the changes, one at a time,
// and the reads of the lists, both on workers while the window says what is under way.

#include "review/widgets/FlowNotesAndTasks.h"

#include "common/Worker.h"
#include "review/widgets/ReviewReads.h"

#include <QEventLoop>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>

#include <exception>

bool TFrmFlowNotesTasks::StartReviewCall(const QString& busyText, std::function<void(TTesselInterface&)> call,
                                         std::function<void(const QString& error)> done)
{
    if (m_callRunning || !m_context.Service) return false;
    if (!m_callWorker) {
        m_callWorker = new TWorker(this);
        m_callWorker->setObjectName(QStringLiteral("ReviewCallWorker"));
    }
    // The call before has handed over its result; the end of its run may still be on its way.
    if (m_callWorker->IsRunning()) m_callWorker->Shutdown();
    ShowCallRunning(true, busyText);
    // The worker calls through a copy of the session's client: the session may end meanwhile.
    auto service = std::make_shared<TTesselInterface>(*m_context.Service);
    const bool started =
        m_callWorker->Start([this, service, call = std::move(call), done = std::move(done), busyText](TWorker& w) {
            QString error;
            try {
                call(*service);
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
                if (error.isEmpty()) error = QStringLiteral("unknown error");
            }
            w.Post([this, done, error, busyText] {
                if (m_destroying) return;
                ShowCallRunning(false, busyText);
                done(error);
                emit reviewCallEnded(error.isEmpty());
            });
        });
    if (!started) ShowCallRunning(false, busyText);
    return started;
}

void TFrmFlowNotesTasks::StartRead(std::function<void(TTesselInterface&)> read,
                                   std::function<void(const QString& error)> shown)
{
    if (!m_reads) m_reads = new TReviewReads(this);
    ShowLoading(true);
    // The worker reads through a copy of the session's client: the session may end meanwhile.
    auto service = std::make_shared<TTesselInterface>(*m_context.Service);
    m_reads->Start([service, read = std::move(read)] { read(*service); },
                   [this, shown = std::move(shown)](const QString& error) {
                       if (m_destroying) return;
                       ShowLoading(false, error);
                       shown(error);
                       emit readEnded();
                   });
}

bool TFrmFlowNotesTasks::ListsLoading() const { return m_reads && m_reads->IsLoading(); }

bool TFrmFlowNotesTasks::IsLoading() const { return ListsLoading() || IsReadingTaskLists(); }

void TFrmFlowNotesTasks::CancelRead()
{
    if (!m_reads) return;
    m_reads->Cancel();
    ShowLoading(false);
}

void TFrmFlowNotesTasks::ShowLoading(bool loading, const QString& error)
{
    // The window says "Loading..." while any of its reads runs.
    loading = loading || IsLoading();
    ShowReviewReadState(lbReadState, loading, error);
    for (QTreeWidget* list : {VSTNotes, LVTasks}) {
        if (loading)
            list->setCursor(Qt::BusyCursor);
        else
            list->unsetCursor();
    }
}

QString TFrmFlowNotesTasks::RunReviewCallAndWait(const QString& busyText, std::function<void(TTesselInterface&)> call)
{
    QEventLoop loop;
    bool answered = false;
    QString result;
    const bool started = StartReviewCall(busyText, std::move(call), [&](const QString& error) {
        result = error;
        answered = true;
        loop.quit();
    });
    if (!started) return QStringLiteral("another change is still with the review server");
    if (!answered) loop.exec();
    return result;
}

void TFrmFlowNotesTasks::ShowCallRunning(bool running, const QString& busyText)
{
    m_callRunning = running;
    // The commands that write wait for the answer; the trees and the other tab stay usable.
    ToolBarNote->setEnabled(!running);
    ToolBarTask->setEnabled(!running && !IsReadingTaskLists());
    btnRefresh->setEnabled(!running);
    if (!busyText.isEmpty()) {
        lbCallState->setText(busyText);
        lbCallState->setVisible(running);
    }
    if (running)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}
