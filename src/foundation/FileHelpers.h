#pragma once
// File helpers used wherever a file is copied, measured or tested.

#include <QByteArray>
#include <QString>

#include <optional>

// File attribute bits, as the program's file lists and dialogs name them. On this platform:
// read-only = not writable by the user, hidden = the name starts with ".", directory, symbolic
// link; the system, volume and archive bits are never set.
enum : int {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faVolumeID = 0x08,
    faDirectory = 0x10,
    faArchive = 0x20,
    faSymLink = 0x400,
};

// The attribute bits of a file or folder; 0 when it does not exist.
int GetFileAttributes(const QString& fileName);

// True when every bit of `attr` is set in the file's attributes. A file that does not exist has
// no attributes, so it passes only for an empty `attr`. Never throws.
bool FileHasAttr(const QString& fileName, int attr);

// Copies `fileName` to `destName` in blocks of 8192 bytes. When `destName` is an existing folder
// the file keeps its name inside it. Throws std::runtime_error "Cannot open file <source>" or
// "Cannot create file <destination>"; read and write errors inside the copy end the copy
// quietly. Copying a file onto itself leaves it unchanged.
void CopyFileBuffered(const QString& fileName, const QString& destName);

// Reads a whole file that must be a regular file (a symbolic link counts as what it points to)
// of at most `maxBytes` bytes. FIFOs, devices, sockets and folders are refused before anything
// is read from them, and a file that grows past the limit while read is refused too. nullopt
// with `error` filled on refusal or failure.
std::optional<QByteArray> ReadBoundedRegularFile(const QString& fileName, qint64 maxBytes, QString* error = nullptr);

// Opens, for reading, a file that must be a regular file of at most `maxBytes` bytes, with the
// same checks as ReadBoundedRegularFile. The caller closes the descriptor and stops reading
// past `maxBytes`. -1 with `error` filled on refusal or failure.
int OpenBoundedRegularFile(const QString& fileName, qint64 maxBytes, QString* error = nullptr);

// Whether `fileName` is a regular file (after following links) of at most `maxBytes` bytes;
// `error` tells why not.
bool IsBoundedRegularFile(const QString& fileName, qint64 maxBytes, QString* error = nullptr);
