#pragma once
// The program's start-up: required-file checks and the installation update of "config.xml".

#include <QString>
#include <functional>

class TDmLang;
class TConfigItem;

struct StartupCheckResult {
    bool ok = true;
    QString message; // the text of the error box when !ok
};

// Checks, in order, "languages/language_en.xml", the required files of "system/" and the
// required filter-settings files; the first missing one gives the message. Reads nothing else
// and writes nothing.
StartupCheckResult CheckRequiredProgramFiles(const QString& appDir, const TDmLang* lang);

// Shows what a failed extraction of a zip (a product-information document, the study package)
// reports in the program's message box, on the main thread whatever thread extracted; the
// extracting thread does not wait for it. Until removed (`false`) it stays for the program's life.
void InstallUnzipErrorReporter(bool install = true);

// Compares two releases "a.b.c.d" part by part as numbers; <0, 0, >0.
int CompareReleaseNumbers(const QString& a, const QString& b);

// Whether `folder` holds an installation of this program (its settings and English texts).
bool LooksLikeInstallation(const QString& folder);

struct InstallUpdateEnv {
    QString runningExe; // full path of the running executable
    QString runningVersion; // "major.minor.release.build"
    QString helpDir; // help folder of the configured language, with trailing "/"
    // Asks the question; true for Yes.
    std::function<bool(const QString& question)> confirm;
    // Moves a file or folder to the desktop trash; true on success.
    std::function<bool(const QString& path)> moveToTrash;
    // Shows a warning.
    std::function<void(const QString& text)> warn;
    // Language text by key ("" when absent).
    std::function<QString(const QString& key)> text;
};

// Brings an existing "config.xml" up to date for the running installation. Returns true when
// the configuration was written. Does nothing (and returns false) when the file does not exist.
bool UpdateInstallation(const QString& configFileName, TConfigItem& config, const InstallUpdateEnv& env);
