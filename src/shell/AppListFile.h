#pragma once
// The application list file "applist.xml" of the per-user folder: root "ectdapplist", one
// "ectdapp" per entry, each field an "app" element whose attribute "name" names it. The key of an
// entry is its "get-app-rurev-msg-url" (the folder with a trailing "/"), compared exactly.
//
// Widget-free, callable from any thread. Every read-change-write of the file is done under one
// in-process lock (AppListFileLock), so the main thread and the discovery thread never write it
// at the same time, and every write replaces the file atomically: a crash or another instance
// never sees half a file. The last complete write wins.
//
// A file that cannot be read reads as an empty list (logged); before the next write replaces it
// its bytes are kept beside it as "applist.xml.damaged".

#include "parsing/ProviderApp.h"

#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// What removing an entry from a page means.
enum TOperationType { optRemove, optUpdateTime, optUpdateFavorites };

using TAppList = std::vector<std::unique_ptr<TProviderApp>>;

QMutex& AppListFileLock();

// The entries of the file in file order; empty when the file is missing or damaged (`damaged`
// then tells which). Fields: as the file holds them; "openedtime" missing stays "".
TAppList ReadAppListFile(const QString& File, bool* damaged = nullptr);

// Sorts entries by their opening time as text ignoring case, ascending ("0" first); stable.
void SortAppListByOpenedTime(TAppList& list);

// "yyyy-mm-dd hh:nn:ss" of a local time.
QString FormatOpenedTime(const QDateTime& time);

// The opening of `Path` (with its trailing "/"): the first entry with that key gets
// "openedtime" = `OpenedTime`; without one an entry identified from the folder is appended
// (no "last-modify-datetime"). Returns the appended entry (null when one was updated) and
// false in `ok` when the file could not be written.
std::unique_ptr<TProviderApp> RecordOpenedInAppListFile(const QString& File, const QString& Path,
                                                        const QString& OpenedTime, bool* ok = nullptr);

// Applies `Operation` to the first entry whose key is `Path` (all of them with `AllWithPath`):
// removes it, sets its "openedtime" to "0" or its "isfavorites" to "0". A missing file is left
// missing. False when nothing changed in the file.
bool ChangeAppListFileEntry(const QString& File, const QString& Path, TOperationType Operation,
                            bool AllWithPath = false);
// The same for several keys with one read and one write.
bool ChangeAppListFileEntries(const QString& File, const QStringList& Paths, TOperationType Operation);

// Marks the first entry with key `Path` as a favourite; false when the file is missing or has no
// such entry.
bool SetAppListFileFavorite(const QString& File, const QString& Path);

// Deletes the file (under the lock).
bool DeleteAppListFile(const QString& File);

// Application folders in and below `Dir`, depth first, each once, with a trailing "/": a folder
// that directly holds a four-digit sub-folder with "index.xml", or that is a NeeS folder holding
// a four-digit sub-folder. Symbolic links to folders are not followed; a folder that cannot be
// listed is logged and skipped. `found` is called for each addition; a set `stop` ends the walk
// early (`stopped` then true).
QStringList FindApplicationFolders(const QString& Dir, const std::atomic<bool>* stop = nullptr,
                                   const std::function<void(const QString&)>& found = {}, bool* stopped = nullptr);

// Replaces the file with one entry per folder (identified; never opened, no favourites) and the
// "other-sequences" of US applications found among them. A set `stop` before the write leaves
// the file unchanged (false).
bool WriteAppListFile(const QString& File, const QStringList& Folders, const std::atomic<bool>* stop = nullptr);
