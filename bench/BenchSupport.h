// What every benchmark program shares: the options naming the application to measure, the
// generated application, the timed open, and the process figures printed next to the results.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QCommandLineParser;
class QTemporaryDir;
class TDmParse;
class TOpenedApplication;

namespace bench {

// "--sequences", "--leaves", "--region", "--version" and the optional folder argument.
void AddApplicationOptions(QCommandLineParser& cli);

// The application folder to measure: the folder argument as given, generated there first when it
// does not exist yet (so that it can be measured again), else a generated one inside `tmp`.
// Prints how long the generation took; empty after printing why the generation failed.
QString ApplicationFolder(const QCommandLineParser& cli, const QTemporaryDir& tmp);

// Reads the folder (an application, or one sequence) with the catalog's read options as the
// viewer's open does, without warning windows: its document, and in `seconds` how long it took.
// `dtdChecks`: whether each file is also checked against its DTD, as the window's open does unless
// the user turned the warnings off.
std::shared_ptr<TOpenedApplication> TimedOpen(TDmParse& catalog, const QString& folder, double* seconds = nullptr,
                                              bool dtdChecks = false);

// What a road of the window costs while a 10 ms heartbeat runs beside it: its time and the longest
// gap between two beats (the time the window did not answer).
struct ServedTime {
    double seconds = 0;
    qint64 longestGapMs = 0;
};
// Runs `start` and serves the event loop until `busy` (when given) answers false.
ServedTime TimeServed(const std::function<void()>& start, const std::function<bool()>& busy = {});

// The XML files below a folder, sorted, and their size in bytes.
QStringList XmlFiles(const QString& folder);
qint64 TotalSize(const QStringList& files);

// Runs `program` with `arguments` followed by the files, in batches below the argument limit,
// its output dropped; the seconds it took, or -1 (after printing why) when it cannot start.
double SecondsOfTool(const QString& program, const QStringList& arguments, const QStringList& files);

// The same run, timed both ways: the seconds it took and the processor time its processes used
// (user and system), each -1 when the program cannot start.
struct ToolTime {
    double wallSeconds = -1;
    double cpuSeconds = -1;
};
ToolTime TimeOfTool(const QString& program, const QStringList& arguments, const QStringList& files);

// Processor time of this process so far (user and system, all threads).
double CpuSeconds();
// The part of it spent in the kernel.
double SystemCpuSeconds();
// The most memory this process has held, and what it holds now.
long PeakMemoryKiB();
double ResidentMiB();

} // namespace bench
