#pragma once
// What the document frames share: the warnings they show, where the local copy of a document
// lies (a local file, or in server hand-off mode the copy of a server document in the document
// cache), the check that a copy holds what its name says, and the removal of cache copies.
//
// Cache copies are removed only below the package folder of the hand-off cache, never a
// document of a local submission.

#include <QString>

class TOpenedApplication;
// A language text of the common category; `fallback` when the language file lacks the key.
QString DocumentText(const char* key, const char* fallback);
// Delphi-style formatting: the first "%s" of `text` becomes `argument`.
QString FormatDocumentText(const QString& text, const QString& argument);

// The warning box (caption "Talvera Corvane", OK) of the document frames.
void ShowDocumentWarning(const QString& text);
// "msg.mainunit.file.cannot.open" formatted with the name or address asked for; a reason, when
// given, follows after a blank line.
void ShowCannotOpenWarning(const QString& nameOrAddress, const QString& reason = QString());

// True when the name is a server address: it starts with "http://" or "https://" (exact case).
bool IsServerDocumentAddress(const QString& name);

// The local copy of a document for the office, image, web and text frames.
struct TDocumentCopy {
    QString Path; // the copy; empty when a server address could not be placed
    bool FromServer = false; // the name was a server address (the copy lies in the cache)
    bool Downloaded = false; // the copy was downloaded by this call
    bool Cancelled = false; // the user cancelled its download
};
// A local name is its own copy (matched ignoring case on disk when the exact name is missing).
// A server address is kept below the CachedDocsPath of `document` by its relative path (without
// the sequence folder for a single-sequence package) and downloaded when missing or empty.
TDocumentCopy GetDocumentCopy(const TOpenedApplication* document, const QString& fileName, const QString& relativePath);
// GetDocumentCopy for a frame about to show the document: `downloaded` tells whether the copy was
// fetched for it; false (after the "cannot open" warning, none when the user cancelled the
// download) when there is no file to show.
bool ObtainDocumentCopy(const TOpenedApplication* document, const QString& fileName, const QString& relativePath,
                        TDocumentCopy& copy, bool& downloaded);
// A server copy that is the server's error page instead of the document is refused: the "cannot
// open" warning, the copy removed from the cache, `downloaded` cleared, and true. A local file
// may well start like that page (a DTD) and is never refused.
bool RefuseServerErrorPage(const TOpenedApplication* document, const QString& fileName, const TDocumentCopy& copy,
                           bool& downloaded);

// The folder below which downloaded documents of `document` are kept: the package folder
// (CachedDocsPath), or for a single-sequence package the folder that holds it. Empty without a
// document or package.
QString DocumentCacheRoot(const TOpenedApplication* document);

// Whether the kind read from a file's first bytes (GetFileType) fits the file's extension: the
// kind names the lower-case extension; the zip container of office files fits every office
// format that is a zip, the compound-file kind every older office format; a kind "unknown" fits
// only a file that was not fetched from the server (`fromServer` false).
bool ContentMatchesExtension(const QString& fileType, const QString& path, bool fromServer);

// Deletes a cache copy: only a file that lies below DocumentCacheRoot(); failures are ignored.
// True when the file was deleted.
bool RemoveCachedDocument(const TOpenedApplication* document, const QString& path);
