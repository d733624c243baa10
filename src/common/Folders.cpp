/*
 * Builds the paths of the program's own folders and of the user's folders, and formats file sizes.
 * The program side hangs below GetAppDir and the user side below GetAppDataDir or the home folder,
 * so an override of either root moves what is built on it. No path is cached: the environment is
 * read again on each call. GetConfigFileDir and GetViewerCacheDir also create their folder, while
 * the others only name one.
 */
#include "common/Folders.h"

#include "common/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <unistd.h>

#ifndef CORVANE_VERSION_STRING
// Four parts, because GetAppBuildNumber takes the fourth.
#define CORVANE_VERSION_STRING "0.0.0.0"
#endif

namespace {

// An unset variable and one set to nothing both come back empty, so callers use their default for
// either.
QString envValue(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

QString exeDir()
{
    // Qt knows the program's folder only once the application object exists. Before that the
    // kernel's link to the executable is resolved and its last part cut off: "/opt/x/app" gives
    // "/opt/x".
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

} // namespace

QString GetAppDir()
{
    const QString overridden = envValue("CORVANE_APP_DIR");
    return paths::WithTrailingSlash(overridden.isEmpty() ? exeDir() : overridden);
}

QString GetSystemDir() { return GetAppDir() + QStringLiteral("system/"); }
QString GetDTDFileDir() { return GetSystemDir() + QStringLiteral("DTDFile/"); }
QString GetSectionFilterSettingsDir() { return GetSystemDir() + QStringLiteral("SectionFilterSettingsFile/"); }
QString GetDocsDir() { return GetAppDir() + QStringLiteral("docs/"); }

QString GetDocsLangDir(const QString& lang)
{
    const QString dir = GetDocsDir() + lang + QLatin1Char('/');
    if (QFileInfo(dir).isDir()) return dir;
    // The English folder is the last resort and is returned without a look at whether it exists.
    return GetDocsDir() + QStringLiteral("en/");
}

QString GetHelpDir(const QString& lang)
{
    const QString dir = GetDocsLangDir(lang) + QStringLiteral("help/");
    if (QFileInfo(dir).isDir()) return dir;
    // Reached when the language has a documentation folder but no "help" in it; a language without
    // any folder was already turned to English by GetDocsLangDir.
    return GetDocsLangDir(QStringLiteral("en")) + QStringLiteral("help/");
}

QString GetAppDataDir()
{
    const QString appData = envValue("APPDATA");
    if (!appData.isEmpty()) return paths::WithTrailingSlash(appData);
    QString xdg = envValue("XDG_DATA_HOME");
    if (xdg.isEmpty()) xdg = QDir::homePath() + QStringLiteral("/.local/share");
    return paths::WithTrailingSlash(xdg);
}

QString GetConfigFileDir()
{
    const QString dir = GetAppDataDir() + QStringLiteral("Brinmoor/TalveraCorvaneZ533/");
    // Created on first use, so the file names built on this folder can be written to without
    // further preparation.
    if (!QFileInfo(dir).isDir()) QDir().mkpath(dir);
    return dir;
}

QString GetConfigFileName() { return GetConfigFileDir() + QStringLiteral("config.xml"); }
QString GetAppListFileName() { return GetConfigFileDir() + QStringLiteral("applist/applist.xml"); }

QString GetDefaultCacheRoot() { return QDir::homePath() + QStringLiteral("/.cache/eCTDCache/dfs"); }

QString GetViewerCacheDir()
{
    const QString dir = QDir::homePath() + QStringLiteral("/.cache/eCTDCache/viewer/");
    if (!QFileInfo(dir).isDir() && !QDir().mkpath(dir)) return QString();
    // The trailing "/" has to go: with it the system follows a link, and isSymLink would not see
    // one.
    const QFileInfo info(dir.chopped(1));
    // Only a real folder of the user's own: not a link somebody put in its place.
    if (info.isSymLink() || !info.isDir() || info.ownerId() != ::getuid()) return QString();
    // Set on each call, so a folder that already existed with wider permissions is narrowed too.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

QString GetAppVersion() { return QStringLiteral(CORVANE_VERSION_STRING); }
QString GetAppBuildNumber() { return GetAppVersion().section(QLatin1Char('.'), 3, 3); }

QString JoinWithCommas(const QStringList& items) { return items.join(QLatin1Char(',')); }

QString GetParentFolderPath(const QString& path)
{
    QString p = paths::ToDocumentPath(path);
    if (p.endsWith(QLatin1Char('\\'))) p.chop(1);
    const int last = p.lastIndexOf(QLatin1Char('\\'));
    // The test is made on the folder itself, not on its parent: "a\0001" holding index.xml gives
    // "a\", otherwise "a". A path without a back-slash has no parent and comes back as it is.
    if (QFileInfo::exists(paths::ToDiskPath(p) + QStringLiteral("/index.xml"))) return last >= 0 ? p.left(last + 1) : p;
    return last >= 0 ? p.left(last) : p;
}

QString FormatFileSize(qint64 size)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Both limits belong to the smaller unit: 1024 gives "1,024 Bytes" and 1025 gives "1.0 KB";
    // 1048576 still gives "1024.0 KB".
    if (size <= 1024) {
        QString s = english.toString(double(size), 'f', 2);
        // Whole byte counts are formatted with two decimals for the sake of the grouping, and the
        // decimals are then cut: "1,024.00" becomes "1,024".
        s.remove(QStringLiteral(".00"));
        return s + QStringLiteral(" Bytes");
    }
    if (size <= 1048576) return QString::asprintf("%.1f KB", double(size) / 1024.0);
    return QString::asprintf("%.1f MB", double(size) / 1048576.0);
}

QString GetFileSizeText(const QString& fileName, bool handShakeMode, const QString& notFoundText)
{
    const QFileInfo info(paths::ResolveCaseInsensitive(fileName));
    // A folder of that name counts as not found. In hand-shake mode the answer is then empty and
    // `notFoundText` is not used.
    if (!info.exists() || !info.isFile()) return handShakeMode ? QString() : notFoundText;
    return FormatFileSize(info.size());
}
