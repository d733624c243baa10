#pragma once
// Turning a document's location (a local path below the application folder, or a hand-off
// "get-document" URL) back into its relative path from the sequence folder.

#include <QString>

// True when `Text` is exactly four ASCII digits ("0000" to "9999"), nothing around them.
bool IsSequenceNum(const QString& Text);

// The relative document path ("0003\m1\us\cover.pdf") of a location:
// - a text holding "relativepath=" (any case): everything after the first such key, without a
//   final "}";
// - an "http://" or "https://" address without that key: unchanged;
// - a local path (either separator): the path from the lowest-numbered sequence folder
//   ("\NNNN\") it runs through, with "\" separators; without one, the part after
//   `EctdNum` + "\" (the hand-off application number) when that occurs, else the path itself;
//   with an empty `EctdNum`, the part after the first "\".
QString GetRelativePathFromURL(const QString& URL, const QString& EctdNum);
// The same with the hand-off application number of the program's parser object ("" when there
// is none).
QString GetRelativePathFromURL(const QString& URL);
