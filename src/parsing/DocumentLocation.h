#pragma once
// The three ways the program names a document, and the turns between them: a local path below
// the application folder, a relative path from a sequence folder ("0003\m1\us\cover.pdf"), and in
// server hand-off mode the hand-off message's "get-document" address with its parameters filled.
// The document-location functions here are the only place where that address is filled. Also
// path encoding for addresses, natural comparison of names and titles, and small path cutters.
//
// The URL encoding itself (EncodeRelativePath, DecodeURLText) lives with the HTTP functions.

#include "foundation/HandshakeMsg.h"
#include "common/Http.h"
#include "common/UrlPaths.h"

#include <QString>
#include <QStringList>

#include <optional>

class TDmParse;
class TLeafInfo;
class TOpenedApplication;

// What the document-location functions consult: the hand-off message (its "get-document"
// callback; none in local mode) and the document of the open (backbone type, application,
// package folder; settings through its catalog). Either may be null.
struct TLocationContext {
    const THandshakeMsg* Handshake = nullptr;
    const TOpenedApplication* Document = nullptr;

    // The program's hand-off message (none in local mode) with `Document`.
    static TLocationContext Of(const TOpenedApplication* Document);
};

// The catalog's fields that a hand-off message sets.
THandshakeTarget GetHandshakeTarget(TDmParse& Catalog);

// GetRelativePathFromURL (common/Http.h) with the application number of the context's document
// ("" without one).
QString GetRelativePathFromURL(const QString& URL, const TLocationContext& Ctx);

// The text after the last "\"; empty when there is none.
QString GetLastPathSegment(const QString& Path);
// The text between the first "(" and the first ")" when "(" comes first; else empty.
QString GetTextInParentheses(const QString& Text);

// The leaf's url without its application folder (the parent of its sequence folder); "" for
// null, the url itself when the leaf has no sequence backbone.
QString GetLeafRelativePath(const TLeafInfo* Leaf);

// The "get-document" address filled with `ParamValues` (normally one relative path). Without a
// "get-document" callback `URL` is unchanged; a callback that is not ptWWW gives its address
// unfilled. For a single-sequence folder whose first value starts with a sequence folder, the
// address's "path=" is moved up one folder and only the first placeholder is filled; otherwise
// placeholder n takes the n-th value (placeholders compared ignoring case, values unencoded).
void GetDocumentCallbackURL(const QStringList& ParamValues, QString& URL, const TLocationContext& Ctx);

// A leaf's location: its url in local mode; in hand-off mode the "get-document" address filled
// with `ParamValues`, following cross-application references of US 3.3 applications.
QString GetLeafLocation(const TLeafInfo* Leaf, const QStringList& ParamValues, const TLocationContext& Ctx);
// GetLeafLocation with the leaf's relativePath as the only value: how every part of the program
// names a leaf's document.
QString GetLeafURL(const TLeafInfo* Leaf, const TLocationContext& Ctx);

// The folders of the open application: the folder holding each read sequence's folder (an
// application may take sequences from other folders), cleaned, without repeats.
QStringList OpenApplicationFolders(const TLocationContext& Ctx);
// Whether a local document may be opened: it is a file (found ignoring case) and, where its
// links lead too, inside the folders the open reads from (TOpenedApplication::ReadBounds: the
// application folder; for a sequence opened alone, its folder and the sequence folders beside
// it). A leaf whose reference climbs out of the application shows its path as written but is not
// opened. Logs the refusal of an outside file.
bool IsOpenableLocalDocument(const QString& Location, const TLocationContext& Ctx);

// The address to open for a link target in a document shown in hand-off mode: a target
// starting with "http" (any case) unchanged; otherwise the "get-document" address for it,
// through the leaf of the active content tab when there is one.
QString ResolveLinkURL(const QString& Target, const TLeafInfo* ActiveLeaf, const TLocationContext& Ctx);

// Where a document of the hand-off package is kept: `RelativePath` below the package folder.
// A path that is empty, absolute or climbs out of the folder is refused (logged, nullopt).
std::optional<QString> CachedDocumentFilePath(const QString& CachedDocsPath, const QString& RelativePath);

// Natural comparisons; negative, zero or positive.
// Parts between separators (trimmed, empty parts skipped) compared in turn: two integers by
// value, otherwise ignoring case; all equal: fewer parts first.
int CompareStrParts(const QString& A, const QString& B, const QString& Separator);
// As CompareStrParts, but parts that are not both integers are compared by their leading
// numbers ("3 Quality" before "10 Safety"), then by the rest ignoring case; equal compared parts
// give 0 whatever the counts.
int CompareStrPartsEx(const QString& A, const QString& B, const QString& Separator);
// Names with the same extension (exact case) are compared without it; then CompareStrParts.
int CompareFileNameParts(const QString& A, const QString& B, const QString& Separator);
