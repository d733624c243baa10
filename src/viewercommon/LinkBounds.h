#pragma once
// Where the links of a document may lead on disk: the folders of the application it belongs to.
// A link target outside them (a "../../../" that climbs out, an absolute path elsewhere, or a
// symbolic link inside that points out) is not opened, by the main program's PDF tabs and by the
// viewer program alike.

#include <QString>
#include <QStringList>

// True when `path` lies inside one of `folders`, both as written (cleaned) and, for a path that
// exists, where its symbolic links lead. False for an empty list.
bool IsInsideLinkBounds(const QString& path, const QStringList& folders);

// The folder a document's links are held to when nobody says which application it belongs to:
// the nearest folder above it named like a sequence ("0003"), else its own folder.
QString DefaultLinkBound(const QString& documentFile);

// The usable folders of a list somebody gave (for example a hand-off file): absolute, existing
// folders other than the file system's root, cleaned; those only when `documentFile` lies inside
// one of them, else none.
QStringList UsableLinkBounds(const QStringList& folders, const QString& documentFile);
