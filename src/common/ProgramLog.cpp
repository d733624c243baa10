/*
 * Appends time-stamped lines to a per-day log file. WriteLog asks the installed check first, then
 * creates the folder if it is missing, masks session ids and writes the entry. The check, the
 * reporter and the reported flag are shared state guarded by one mutex. The file is opened afresh
 * for each entry, so the first entry after midnight goes to the new day's file.
 */
#include "common/ProgramLog.h"

#include "common/DateFormat.h"
#include "common/Folders.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <atomic>
#include <mutex>

namespace {

std::mutex g_mutex;
std::function<bool()> g_enabled;
std::function<void(const QString&)> g_folderErrorReporter;
bool g_folderErrorReported = false;

} // namespace

void SetLogEnabledCheck(std::function<bool()> check)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_enabled = std::move(check);
}

void SetLogFolderErrorReporter(std::function<void(const QString&)> reporter)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_folderErrorReporter = std::move(reporter);
}

QString MaskSessionIds(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("(jsessionid=)[^?&;\\s\"'<>]*"),
                                       QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    // Only the value goes; the captured key keeps its own case. "JSESSIONID=ab12&x=1" becomes
    // "JSESSIONID=***&x=1".
    out.replace(re, QStringLiteral("\\1***"));
    return out;
}

QString LogFileNameForDate(const QString& logDir, const QDate& date)
{
    // No separator is added, so logDir must already end with one.
    return logDir + QStringLiteral("log4d_") + date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
}

void WriteLog(const QString& text)
{
    std::function<bool()> enabled;
    {
        // Copied under the lock but called outside it: g_mutex is not recursive, so a check that
        // called one of the setters would otherwise deadlock.
        std::lock_guard<std::mutex> lock(g_mutex);
        enabled = g_enabled;
    }
    if (!enabled || !enabled()) return;

    // Held until the entry is written, which keeps entries from several threads apart. The
    // reporter also runs under it, so it must not call WriteLog or the setters.
    std::lock_guard<std::mutex> lock(g_mutex);
    const QString dir = GetConfigFileDir() + QStringLiteral("logs/");
    QDir d;
    if (!d.exists(dir) && !d.mkpath(dir)) {
        if (!g_folderErrorReported && g_folderErrorReporter) {
            g_folderErrorReported = true;
            g_folderErrorReporter(QStringLiteral("Error occured when trying to create logs directorty, error msg: ")
                                  + QStringLiteral("cannot create folder ") + dir);
        }
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    QFile f(LogFileNameForDate(dir, now.date()));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    const QString line = FormatDelphiDateTime(now, QStringLiteral("yyyy-mm-dd hh:nn:ss")) + QStringLiteral(" - ")
        + MaskSessionIds(text) + QStringLiteral("\r\n");
    f.write(line.toUtf8());
}
