#pragma once
// Collecting the rows of a report off the main thread: the job runs on a TWorker while a
// progress window (shown only when the work takes a moment) offers to cancel it. The job reads
// the model and the trees as they are and changes nothing.

#include <QString>

#include <atomic>
#include <functional>

class QWidget;

// `progress(done, total)` may be called from the job at any time (total 0: unknown).
using TReportProgress = std::function<void(int done, int total)>;
using TReportCollectJob = std::function<void(const std::atomic<bool>& stop, const TReportProgress& progress)>;

// Runs `job` and waits for it while events are processed; false when the user cancelled (what
// the job collected until then is to be thrown away).
bool RunReportCollection(QWidget* parent, const QString& label, const TReportCollectJob& job);
