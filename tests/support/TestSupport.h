#pragma once
// Helpers shared by the tests: temporary folders, small file writers, environment overrides.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <ostream>

namespace testsupport {

// Writes `content` to `path`, creating its folders. Returns false on failure.
bool WriteFile(const QString& path, const QByteArray& content);
QByteArray ReadFile(const QString& path);
// Replaces every `from` in the file with `to`; fails the test when the text is not there.
void ReplaceInFile(const QString& file, const QString& from, const QString& to);

// Sets an environment variable for the lifetime of the object, restoring the old value after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value);
    ~ScopedEnv();

private:
    QByteArray m_name;
    QByteArray m_old;
    bool m_had;
};

// Turns the program log on for its lifetime, written below a temporary per-user folder, and
// reads back the lines written.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const;

private:
    QTemporaryDir m_dir;
    ScopedEnv m_env;
};

// A program folder that passes the start-up checks: placeholder files for the required data
// files, and the shipped English texts. Files named in `leaveOut` (relative paths) are not
// written. False when a file cannot be written.
bool MakeProgramFolder(const QString& dir, const QStringList& leaveOut = {});
// The files the start-up checks require, relative to the program folder, in checking order.
QStringList RequiredProgramFiles();

// Runs the event loop until `done` holds or `ms` have passed; true when it held.
bool SpinUntil(const std::function<bool()>& done, int ms);

// All files below `dir`, relative, sorted.
QStringList ListFilesRecursive(const QString& dir);

// The repository's own folders.
QString SourceDir();
QString DtdDir();

// Compares `record` line by line with the recording in `file` (at least 200 lines), failing at the
// first line that differs; with CORVANE_RECORD_VIEWS=1 it writes `record` there instead.
void ExpectRecordedLines(const QString& file, const QString& record);

} // namespace testsupport

// Readable QString in gtest messages, and streamed after an expectation.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }
