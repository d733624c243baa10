#pragma once
// File kinds judged by their first bytes, the NeeS folder test, and small text helpers shared by
// several parts of the program.

#include <QString>

// Flags of WideStrReplace (rfIgnoreCase is accepted and has no effect).
enum TReplaceFlag : unsigned { rfReplaceAll = 1u << 0, rfIgnoreCase = 1u << 1 };
using TReplaceFlags = unsigned;

// The kind of a document by its first two bytes after any leading CR LF pairs: ".pdf", ".xml",
// ".html", ".db404html" (a page starting with "<!"), ".docx/.xlsx/.zip", ".doc/.xls",
// ".jpg/.jpeg", ".png", ".gif", ".tif", ".bmp", ".chm", ".rar", ".xpt" or "unknown"; "" for an
// empty file; "IsOpening" when the file cannot be read or is too short. Reads only the head.
QString GetFileType(const QString& fileName);

// True when the folder's first sub-folder (by name) is a four-digit sequence folder holding
// "ctd-toc.pdf" and each of its sub-folders holds "<folder>-toc.pdf".
bool IsNeeSFolder(const QString& folder);
bool IsFourDigitName(const QString& text);

bool IsFileSizeText(const QString& text);
bool IsIntegerText(const QString& text);
// Size text ("900 KB", "1.2 MB", "2,048 Bytes") in kilobytes; 0 for any other ending.
double FileSizeTextToKB(const QString& text);

// Ascending sort order of two cell texts: column 0 by text ignoring case; other columns by size
// when both are sizes, by number when both are integers, else by text ignoring case. Each list
// keeps its own direction and turns the order round itself.
int CompareListTexts(const QString& a, const QString& b, int column);

// Whole seconds since `startMs` (a QElapsedTimer-style millisecond count) followed by "s".
QString GetElapsedSecondsText(qint64 startMs, qint64 nowMs);

// Replaces the first occurrence of `OldPattern` (case-sensitive); with rfReplaceAll, again
// from the start until none is left.
QString WideStrReplace(const QString& Str, const QString& OldPattern, const QString& NewPattern, TReplaceFlags Flags);

// The review servlet's escaping of a user name.
QString EscapeLoginParam(const QString& text);

// "mm-dd-yyyy hh:nn:ss" rewritten as "yyyy-MM-dd hh:nn:ss"; unchanged when it does not read.
QString FormatMDYDateTimeText(const QString& text);

// The metadata captions of a region ("system/MetaData/MD_<region>[_<version>].ini"). A region or
// version that is not made of letters, digits, ".", "_" and "-" only, or that holds "..", gives
// "" (logged): the captions are then those of a missing file, none.
QString GetMetaDataIniFileName(const QString& region, const QString& m1DtdVersion);
QString GetRegionMetaDataIniFileName(const QString& region);
// kind 0 admin, 1 CMC, 2 nonclinical, 3 clinical, 4 promotional material; "" otherwise.
QString GetSubjectMatterFilterFile(const QString& region, int kind);
QString GetBriefcaseFolder();
// Empties the product-information folder (GetBriefcaseFolder) and makes it again, so that a
// package never shows files of the one unpacked before it. Links inside are removed, never
// followed. Returns the folder.
QString ResetBriefcaseFolder();
