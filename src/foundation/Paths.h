#pragma once
// The one set of path rules of the program.
//
// On disk every path uses "/". Relative document paths inside the model, and everything sent to
// a server, keep the submission's form with "\"; convert only at the file-system boundary.
// Paths built from outside data (zip entries, xlink:href, package names, cache paths) go through
// SafeJoin, which refuses to leave its root folder.

#include <QDir>
#include <QString>
#include <QStringList>
#include <optional>

namespace paths {

// "\" turned into "/", "." and ".." resolved lexically, no trailing "/" (except the root "/").
QString CleanPath(const QString& path);

// A path as the file system wants it: "\" becomes "/".
QString ToDiskPath(const QString& path);
// A relative document path in the model's form: "/" becomes "\".
QString ToDocumentPath(const QString& path);

// `path` with exactly one trailing "/".
QString WithTrailingSlash(const QString& path);

// The path itself when it exists; otherwise the same path with each component matched ignoring
// case, one at a time (submissions made on Windows). Returns `path` unchanged when no match.
QString ResolveCaseInsensitive(const QString& path);

// Names of the entries of `dir` matching `filters`, sorted by name ignoring case.
QStringList SortedEntryNames(const QString& dir, QDir::Filters filters, const QStringList& nameFilters = QStringList());

// True when `path` lies inside `folder` (or is the folder), both compared after CleanPath.
bool IsInsideFolder(const QString& path, const QString& folder);

// Joins `relative` (either separator) onto `root`. Refuses (nullopt) absolute paths, drive
// letters, and any path whose ".." would climb out of `root`.
std::optional<QString> SafeJoin(const QString& root, const QString& relative);

} // namespace paths
