#pragma once
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// What one package may unpack: at most MaxUnpackedBytes in all, and, once more than
// RatioFreeBytes are unpacked, at most MaxRatio times the archive's size. The defaults lie far
// above any real submission package; the program settings may change them.
struct TZipLimits {
    qint64 MaxUnpackedBytes = qint64(64) * 1024 * 1024 * 1024;
    qint64 MaxRatio = 100;
    qint64 RatioFreeBytes = qint64(100) * 1024 * 1024;
};
// The limits every extraction uses (set once from the program settings).
TZipLimits ZipLimits();
void SetZipLimits(const TZipLimits& limits);

// Extracts every entry of a zip archive below `localDir` with its relative path, creating folders
// and replacing existing files (read-only ones too).
// - An entry whose path is absolute or climbs out of `localDir`, a symbolic-link entry, and a
//   second entry of a name already extracted are refused: logged, skipped, and listed in
//   `refused`.
// - Nothing is written through a symbolic link found in `localDir` (an entry whose path runs
//   through one is refused; a link in a file's place is replaced, never followed).
// - An archive that would unpack beyond ZipLimits(), or more than the free space of the target,
//   is refused before anything is written.
// Returns false (with `error`) when the archive cannot be read, is refused, or an entry cannot be
// written; also when *stop is set meanwhile (from another thread: the extraction ends at the next
// entry or block, what was written stays).
bool ExtractZipArchive(const QString& zipFileName, const QString& localDir, QString* error = nullptr,
                       QStringList* refused = nullptr, const std::atomic<bool>* stop = nullptr);

// Extracts every entry of a zip below `LocalDir` with its relative path, replacing existing
// files. Entries that would leave `LocalDir` are refused and make the result false. Errors
// are logged and handed to the unzip error reporter.
// `Stop`, set from another thread, ends the unpacking early (false, not reported).
bool UnzipFileToLocalDir(const QString& ZipFileName, const QString& LocalDir, const std::atomic<bool>* Stop = nullptr);
// Shows the error of a failed extraction; called on the extracting thread, it must take care
// of reaching the main thread itself. Without one, errors are only logged.
void SetUnzipErrorReporter(std::function<void(const QString& message)> reporter);
