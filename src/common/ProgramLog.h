#pragma once
// The program log: "logs/log4d_<yyyymmdd>.log" in the per-user folder, one UTF-8 line per entry
// ("yyyy-mm-dd hh:nn:ss - text", CR LF). Callable from any thread. Session ids are masked.

#include <QString>
#include <functional>

void WriteLog(const QString& text);

// The log writes only while this answers true (the main window installs it once its
// configuration exists; until then nothing is written).
void SetLogEnabledCheck(std::function<bool()> check);

// Called, at most once per run, when the log folder cannot be created. The widgets layer
// installs a reporter that shows the message box on the main thread.
void SetLogFolderErrorReporter(std::function<void(const QString& message)> reporter);

// "jsessionid=..." and "JSESSIONID=..." values replaced by "***".
QString MaskSessionIds(const QString& text);

// The log file for a given day (used by tests and by the log writer).
QString LogFileNameForDate(const QString& logDir, const class QDate& date);
