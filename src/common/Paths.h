#pragma once
// The one set of path rules of the program.
//
// On disk every path uses "/". Relative document paths inside the model, and everything sent to
// a server, keep the submission's form with "\"; convert only at the file-system boundary.
// Paths built from outside data go through one of two gates: SafeJoin for a path that is to be
// written below a root folder (zip entries, package names, cache paths), ReadBounds for a file
// that a reader is to take (regional files, study tagging files, DTDs, documents): both refuse to
// leave their folders.

#include <QDir>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace paths {

// "\" turned into "/", "." and ".." resolved lexically, no trailing "/" (except the root "/").
QString CleanPath(const QString& path);

// A path as the file system wants it: "\" becomes "/".
QString ToDiskPath(const QString& path);
// A relative document path in the model's form: "/" becomes "\".
QString ToDocumentPath(const QString& path);
// A path as the user reads it, in every view, list and message: "/" between folders (the model
// keeps its own form).
QString AsShown(const QString& path);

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

// A reference written in a file of `baseFolder` (either separator) joined onto that folder, "."
// and ".." resolved: the cleaned path (CleanPath). Nothing is asked of the file system.
QString JoinReference(const QString& baseFolder, const QString& reference);

// The folders whose files the readers of one open may take, and the check every path built from
// outside data passes before its file is read: the reference resolved to a cleaned absolute path,
// accepted only inside one of the folders, also where symbolic links lead.
//
// Each folder is resolved through its links once, when it is added; a check then cleans the path
// lexically and resolves the links of that one path (one realpath), so the check belongs where a
// file is read, not where a reference is merely recorded. A const object may be used from several
// threads at once. Without any folder nothing is admitted.
class ReadBounds {
public:
    enum class Rule {
        AnyPath, // anything inside the folder
        SequenceFoldersOnly, // only inside its sub-folders named as sequences (four digits)
    };
    // Adds a folder (a relative one is taken from the current folder).
    void AddFolder(const QString& folder, Rule rule = Rule::AnyPath);
    void Clear() { m_folders.clear(); }
    bool IsEmpty() const { return m_folders.empty(); }
    // The folders as added, cleaned.
    QStringList Folders() const;

    // Whether the file or folder `path` may be read: its cleaned path lies inside a folder, and so
    // does the place its links lead to (a path that does not exist is followed as far as it
    // does). `why` tells why not.
    bool Admits(const QString& path, QString* why = nullptr) const;

    // The file named by `reference`, written in a file of `baseFolder`: joined with
    // JoinReference, its name matched ignoring case when it does not exist as written
    // (ResolveCaseInsensitive), then admitted. Refused besides: an empty or absolute reference
    // ("/...", "C:...", "\\server", "scheme:..."), and one with a part that is no folder name
    // on the system the submission was made on: a part made of three or more dots only, or one
    // that percent-decodes to "." or ".." or to a text holding a separator.
    std::optional<QString> Resolve(const QString& baseFolder, const QString& reference, QString* why = nullptr) const;

private:
    struct Folder {
        QString clean; // absolute, cleaned
        QString real; // where its links lead; empty when it does not exist
        Rule rule = Rule::AnyPath;
    };
    std::vector<Folder> m_folders;
    bool lexicallyInside(const QString& clean) const;
    QString describe() const;
};

} // namespace paths
