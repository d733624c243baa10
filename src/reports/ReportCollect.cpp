/*
 * Turns a background job into a blocking call: the worker runs the job, a local event loop keeps
 * the windows responding, and the worker's finished signal ends the loop. Cancel only requests a
 * stop, so the call still waits until the worker reports its end.
 */
#include "reports/ReportCollect.h"

#include "common/Worker.h"

#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>

bool RunReportCollection(QWidget* parent, const QString& label, const TReportCollectJob& job)
{
    if (!job) return true;
    TWorker worker;
    QProgressDialog progress(label, QStringLiteral("Cancel"), 0, 0, parent);
    progress.setObjectName(QStringLiteral("dlgReportProgress"));
    progress.setWindowModality(Qt::WindowModal);
    // Reaching the maximum would otherwise reset and hide the window while the job still runs.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(400);
    QObject::connect(&progress, &QProgressDialog::canceled, &worker, [&worker] { worker.RequestStop(); });

    QEventLoop loop;
    bool stopped = false;
    QObject::connect(&worker, &TWorker::finished, &loop, [&](bool wasStopped) {
        stopped = wasStopped;
        loop.quit();
    });
    // Posted progress may arrive after the window is gone; the guarded pointer is then null.
    QPointer<QProgressDialog> shown(&progress);
    const bool started = worker.Start([&job, shown](TWorker& w) {
        job(w.StopFlag(), [&w, shown](int done, int total) {
            w.Post([shown, done, total] {
                if (!shown) return;
                shown->setMaximum(total > 0 ? total : 0);
                if (total > 0) shown->setValue(qMin(done, total));
            });
        });
    });
    if (!started) return false;
    loop.exec();
    progress.hide();
    return !stopped;
}
