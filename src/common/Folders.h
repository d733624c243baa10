#pragma once
// Where the program finds its own files and keeps each user's files, and the small common
// helpers built on them. All folder functions return paths with a trailing "/".

#include <QString>
#include <QStringList>

// Program folder: the executable's folder, or CORVANE_APP_DIR when set.
QString GetAppDir();
QString GetSystemDir();
QString GetDTDFileDir();
QString GetSectionFilterSettingsDir();
QString GetDocsDir();
QString GetDocsLangDir(const QString& lang);
QString GetHelpDir(const QString& lang);

// Per-user folder: $APPDATA/Brinmoor/TalveraCorvaneZ533 when APPDATA is set, else
// $XDG_DATA_HOME (default ~/.local/share)/Brinmoor/TalveraCorvaneZ533. GetConfigFileDir creates
// the folder when missing.
QString GetAppDataDir();
QString GetConfigFileDir();
QString GetConfigFileName();
QString GetAppListFileName();

// Default root of the hand-off cache.
QString GetDefaultCacheRoot();
// The PDF viewer program's own download folder, beside the hand-off cache's default root
// (~/.cache/eCTDCache/viewer/). Created, readable by its owner only; empty when it cannot be.
QString GetViewerCacheDir();

// The running program's release as "major.minor.release.build".
QString GetAppVersion();
QString GetAppBuildNumber();

QString JoinWithCommas(const QStringList& items);
// Parent of a folder in the model's "\" form: with a trailing "\" when `path` is a sequence
// folder (holds index.xml), without one otherwise.
QString GetParentFolderPath(const QString& path);

// Human-readable size ("1,024 Bytes", "1.0 KB", "1.0 MB"); `missingText` for a missing file.
QString FormatFileSize(qint64 size);
QString GetFileSizeText(const QString& fileName, bool handShakeMode, const QString& notFoundText);
