#pragma once
// The offline workspace file: the bookmarks of one application (or, for a single sequence, of
// one sequence), kept per user as "bookmarks/<application>/[<sequence>/]offline-info.xml".
// Root "workspace", one "workspace-item" per bookmark in the order they were added; the n-th
// item is the n-th row of the bookmark list. Files are replaced atomically.

#include "foundation/ListRecords.h"

#include <QString>

#include <memory>
#include <vector>

// The bookmarks file of an application folder name, and of a sequence when `SequenceNumber` is
// not empty (a single sequence is open). The folders are created. Names taken from submission
// data never leave the bookmarks folder: separators and "." / ".." become "_".
QString GetOfflineInfoFileName(const QString& AppFolderName, const QString& SequenceNumber);

// Appends the bookmarks to `File` in their order, the file read and written once (created with
// its root "workspace" when missing; an existing root is kept whatever its name). Throws
// std::runtime_error when the existing file cannot be read or the new one cannot be written; the
// file is then unchanged.
void SaveOfflineNodeInfos(const QString& File, const std::vector<const TOfflineNodeInfo*>& NodeInfos);

// The bookmarks of `File` in file order; none when it is missing. A damaged file reads as none
// and is logged.
std::vector<std::unique_ptr<TOfflineNodeInfo>> LoadOfflineNodeInfos(const QString& File);

// Removes from `File` the first bookmark whose fields all equal `NodeInfo`'s (the bookmark the
// record was read from or written as, wherever it stands in the file); false (nothing changed)
// when none matches or the file cannot be read or rewritten.
bool RemoveOfflineNodeInfo(const QString& File, const TOfflineNodeInfo& NodeInfo);

// Removes every bookmark of `File`, keeping the file and its root; false (nothing changed) when
// the file does not exist or cannot be rewritten.
bool ClearOfflineInfoFile(const QString& File);

// Writes `bytes` to `File` through a temporary file renamed into place, creating the folder;
// false (logged) when that fails, the old file then untouched.
bool WriteFileAtomically(const QString& File, const QByteArray& bytes);
