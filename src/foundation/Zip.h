#pragma once
#include <QString>
#include <QStringList>

// Extracts every entry of a zip archive below `localDir` with its relative path, creating folders
// and replacing existing files (read-only ones too). An entry whose path is absolute or climbs
// out of `localDir` is refused: logged, skipped, and listed in `refused`. Returns false (with
// `error`) when the archive cannot be read or an entry cannot be written.
bool ExtractZipArchive(const QString& zipFileName, const QString& localDir, QString* error = nullptr,
                       QStringList* refused = nullptr);
