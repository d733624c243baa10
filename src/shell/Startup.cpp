/*
 * Checks at start-up that the program's own data files are present, and brings a saved
 * configuration into line with the executable now running. The file check walks fixed lists and
 * stops at the first gap, which becomes a text for the user. The configuration update compares the
 * recorded release and path with the running ones, may offer to move the older installation to the
 * trash, and only then overwrites those records. A separate hook brings unzip errors to a message
 * box on the main thread.
 */
#include "shell/Startup.h"

#include "foundation/LangModule.h"
#include "common/Paths.h"
#include "foundation/ConfigItem.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/ParseModule.h"
#include "foundation/Zip.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

const char* const kRequiredSystemFiles[] = {
    "US-NodeTitle.xml", "EU-NodeTitle.xml", "CA-NodeTitle.xml", "JP-NodeTitle.xml", "STF-Valid-Values.xml",
};
const char* const kRequiredFilterFiles[] = {
    "US_FiltersSettings.xml",
    "EU_FiltersSettings.xml",
    "CA_FiltersSettings.xml",
    "JP_FiltersSettings.xml",
};

// Fills the placeholders by position, the file name first and the folder second, so a translation
// has to keep that order. Without a language module, or with an empty text, the English wording
// below is used.
QString missingFileMessage(const TDmLang* lang, const QString& file, const QString& folder)
{
    QString fmt = lang ? lang->GetCommonStr(QStringLiteral("msg.project.warning.filenotexist")) : QString();
    if (fmt.isEmpty()) fmt = QStringLiteral("'%s' does not exist in '%s' . The program will be terminated.");
    fmt.replace(fmt.indexOf(QLatin1String("%s")), 2, file);
    const int second = fmt.indexOf(QLatin1String("%s"));
    if (second >= 0) fmt.replace(second, 2, folder);
    return fmt;
}

} // namespace

StartupCheckResult CheckRequiredProgramFiles(const QString& appDir, const TDmLang* lang)
{
    const QString app = paths::WithTrailingSlash(appDir);
    if (!QFileInfo::exists(paths::ResolveCaseInsensitive(app + QStringLiteral("languages/language_en.xml"))))
        return {false,
                QStringLiteral(
                    "The default language file (language_en.xml) does not exist. The program will be terminated.")};

    const QString systemDir = app + QStringLiteral("system/");
    for (const char* f : kRequiredSystemFiles) {
        const QString name = QString::fromLatin1(f);
        if (!QFileInfo::exists(paths::ResolveCaseInsensitive(systemDir + name)))
            return {false, missingFileMessage(lang, name, systemDir)};
    }
    const QString filterDir = systemDir + QStringLiteral("SectionFilterSettingsFile/");
    for (const char* f : kRequiredFilterFiles) {
        const QString name = QString::fromLatin1(f);
        if (!QFileInfo::exists(paths::ResolveCaseInsensitive(filterDir + name)))
            return {false, missingFileMessage(lang, name, filterDir)};
    }
    return {};
}

int CompareReleaseNumbers(const QString& a, const QString& b)
{
    const QStringList pa = a.trimmed().split(QLatin1Char('.'));
    const QStringList pb = b.trimmed().split(QLatin1Char('.'));
    const int n = int(std::max(pa.size(), pb.size()));
    for (int i = 0; i < n; ++i) {
        // Parts compare as numbers, not as text, so "3.10" is newer than "3.9"; toLongLong gives 0
        // for a part that is not a number.
        const qlonglong va = i < pa.size() ? pa[i].toLongLong() : 0;
        const qlonglong vb = i < pb.size() ? pb[i].toLongLong() : 0;
        if (va != vb) return va < vb ? -1 : 1;
    }
    return 0;
}

bool LooksLikeInstallation(const QString& folder)
{
    // Both files must exist. UpdateInstallation relies on this before it offers to remove a
    // folder's contents.
    const QString f = paths::WithTrailingSlash(folder);
    return QFileInfo::exists(f + QStringLiteral("system/UserSettings.xml"))
        && QFileInfo::exists(f + QStringLiteral("languages/language_en.xml"));
}

bool UpdateInstallation(const QString& configFileName, TConfigItem& config, const InstallUpdateEnv& env)
{
    if (!QFileInfo::exists(configFileName)) return false;
    try {
        auto text = [&](const char* key, const char* fallback) {
            QString t = env.text ? env.text(QString::fromLatin1(key)) : QString();
            return t.isEmpty() ? QString::fromLatin1(fallback) : t;
        };

        const QString oldExe = paths::ToDiskPath(config.AppFileName);
        const QString oldFolder = oldExe.isEmpty() ? QString() : QFileInfo(oldExe).absolutePath() + QLatin1Char('/');
        // The removal is offered only when the recorded executable is another file than the
        // running one, still exists, has a lower release and sits in a folder that passes
        // LooksLikeInstallation. A recorded 3.9 against a running 3.10 qualifies; an equal release
        // in another folder does not.
        if (!oldExe.isEmpty() && QFileInfo(oldExe).absoluteFilePath() != QFileInfo(env.runningExe).absoluteFilePath()
            && QFileInfo::exists(oldExe) && CompareReleaseNumbers(config.ReleaseNumber, env.runningVersion) < 0
            && LooksLikeInstallation(oldFolder)) {
            QString question =
                text("msg.project.confirm.deleteoldcorvane",
                     "An old version of Talvera corvane is detected. It is recommended that you remove the old "
                     "version located at <%s>, if nobody else will run Talvera corvane from that location. "
                     "Do you want to remove it now?");
            question.replace(QStringLiteral("%s"), oldFolder);
            if (env.confirm && env.confirm(question)) {
                int failures = 0;
                try {
                    auto trash = [&](const QString& path) {
                        if (!env.moveToTrash || !env.moveToTrash(path)) ++failures;
                    };
                    trash(oldFolder + QStringLiteral("system"));
                    trash(oldFolder + QStringLiteral("docs"));
                    // Each of these is tested first, so its absence is no failure; "system" and
                    // "docs" above are passed on untested.
                    for (const char* d : {"languages", "positions"})
                        if (QFileInfo::exists(oldFolder + QString::fromLatin1(d)))
                            trash(oldFolder + QString::fromLatin1(d));
                    for (const char* f : {"borlndmm.dll", "PDFUtility.dll", "splash.bmp"})
                        if (QFileInfo::exists(oldFolder + QString::fromLatin1(f)))
                            trash(oldFolder + QString::fromLatin1(f));
                    trash(oldExe);
                } catch (...) {
                    ++failures;
                }
                if (failures > 0 && env.warn)
                    env.warn(text("msg.project.warning.filesnotremoved",
                                  "Some files can not be removed at this time. You have to remove them manually."));
            }
        }

        const QString oldHelpHome =
            oldFolder.isEmpty() ? QString() : oldFolder + QStringLiteral("docs/help/index.html");
        // Replaced when unset or still pointing at the old installation's help, which may just
        // have been trashed; another home page is kept.
        if (config.Homepage.isEmpty() || (!oldHelpHome.isEmpty() && paths::ToDiskPath(config.Homepage) == oldHelpHome))
            config.Homepage = env.helpDir + QStringLiteral("index.html");

        // Overwritten only now, because the steps above need the old release and path. The
        // caller's config keeps the new values even if the write fails.
        config.ReleaseNumber = env.runningVersion;
        config.AppFileName = env.runningExe;
        config.LocalHelpFileName = env.helpDir + QStringLiteral("TalveraCorvane.chm");
        return WriteConfigItemToFile(configFileName, config);
    } catch (...) {
        return false;
    }
}

void InstallUnzipErrorReporter(bool install)
{
    if (!install) {
        SetUnzipErrorReporter({});
        return;
    }
    // The reporter can be called on an extracting thread, so the box is queued to the application
    // object's thread and the message is captured by copy. With no application object the message
    // is dropped.
    SetUnzipErrorReporter([](const QString& message) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        QMetaObject::invokeMethod(
            app, [message] { TalveraMessageDlg(message, TalveraCaption(), mtError, {mbOK}); }, Qt::QueuedConnection);
    });
}
