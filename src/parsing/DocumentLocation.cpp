/*
 * Turns leaves and link targets into the address or disk path that opens their document, and
 * compares captions and file names part by part. With a document callback in the handshake, the
 * address is its template: numbered placeholders take the values, and the "path=" parameter is
 * adjusted to the folder they are relative to. GetLeafURL and ResolveLinkURL lead to
 * GetLeafLocation, which leaves ordinary references to GetDocumentCallbackURL and works out US 3.3
 * references into other applications itself. CachedDocumentFilePath and IsOpenableLocalDocument
 * check disk paths before use. The comparison functions are independent of all this.
 */
#include "parsing/DocumentLocation.h"

#include "foundation/DisplayLookups.h"
#include "common/Http.h"
#include "foundation/LangModule.h"
#include "common/Folders.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "foundation/SplitFns.h"
#include "parsing/ParseModule.h"
#include "parsing/USAdmin.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// QChar::isDigit would also accept digits of other scripts, which cannot occur in folder numbers.
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool isDigits(const QString& text, int count)
{
    if (text.size() != count) return false;
    for (QChar c : text)
        if (!isAsciiDigit(c)) return false;
    return true;
}

// The part of a relative path before its first "\"; empty when it holds none.
QString firstFolder(const QString& relativePath)
{
    const int slash = relativePath.indexOf(QLatin1Char('\\'));
    return slash >= 0 ? relativePath.left(slash) : QString();
}

const TFnGetDocument* documentCallback(const TLocationContext& ctx)
{
    // Null means that documents are not fetched through a callback; callers then keep the address
    // they already have.
    return ctx.Handshake ? ctx.Handshake->FnGetDocument.get() : nullptr;
}

TBackboneType backboneType(const TLocationContext& ctx)
{
    // Without a document the result is btNone, which takes neither the application nor the
    // submission branch in the callers.
    return ctx.Document ? ctx.Document->BackboneInfoManager->BackboneType : btNone;
}

// Placeholder n (from 1) of the callback: name + "={" + n + "}", replaced ignoring case.
void fillPlaceholder(QString& url, const TFnCallback& fn, int n, const QString& replacement)
{
    // Numbers start at 1 while the list starts at 0. A value beyond the template's parameters is
    // ignored.
    if (n < 1 || n > fn.CallbackParamList.size()) return;
    const QString& name = fn.CallbackParamList[n - 1];
    // Key and placeholder are replaced together, so the replacement has to bring the key again:
    // "name={1}" becomes "name=value" only if "name=value" is passed.
    url.replace(name + QStringLiteral("={") + QString::number(n) + QLatin1Char('}'), replacement, Qt::CaseInsensitive);
}

void fillWithValue(QString& url, const TFnCallback& fn, int n, const QString& value)
{
    // The same test as in fillPlaceholder, needed here too because the list is indexed before that
    // call is made.
    if (n < 1 || n > fn.CallbackParamList.size()) return;
    fillPlaceholder(url, fn, n, fn.CallbackParamList[n - 1] + QLatin1Char('=') + value);
}

// The decoded "path=" parameter of the callback address, with its key, without a final "/".
QString decodedPathParam(const TFnCallback& fn)
{
    QString path = DecodeURLText(GetPathStr(fn.CallbackFnURL));
    // Callers count characters from the end of the path, so a final "/" would shift their cuts by
    // one.
    if (path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

// Replaces, in `url`, the encoded form of one "path=" value by that of another.
void replacePathParam(QString& url, const QString& from, const QString& to)
{
    const QString encodedFrom = EncodePathStr(from);
    // An empty search text matches at each position, and replace() would scatter the new value
    // through the whole address.
    if (encodedFrom.isEmpty()) return;
    url.replace(encodedFrom, EncodePathStr(to), Qt::CaseInsensitive);
}

// A value that starts with the sequence folder the "path=" parameter already ends in: the path
// goes up one folder ("/" and four digits) and the first placeholder takes the value.
void moveUpAndFillFirst(QString& url, const TFnCallback& fn, const QString& value)
{
    // Taken from the template and not from `url`, so `url` must still hold the template's "path="
    // value when this is called. For example "path=/apps/123456/0003" is shortened to
    // "path=/apps/123456".
    const QString full = decodedPathParam(fn);
    const QString shorter = full.size() >= 5 ? full.left(full.size() - 5) : QString();
    fillWithValue(url, fn, 1, value);
    replacePathParam(url, full, shorter);
}

// `path` with its last folder replaced by the cross-referenced application's folder: a folder
// of six characters by the number, one of nine by the type abbreviation and the number; "" for
// any other folder.
QString replaceLastFolder(const QString& path, const QString& appNumber, const QString& abbreviation)
{
    int cut = path.lastIndexOf(QLatin1Char('/'));
    // A path of a single folder has no "/", so the cut falls after the "=" and the key is kept.
    if (cut < 0) cut = path.indexOf(QLatin1Char('='));
    const QString last = path.mid(cut + 1);
    const QString head = path.left(cut + 1);
    if (last.size() == 6) return head + appNumber;
    // With number "654321" and abbreviation "IND", "path=/nda123456" becomes "path=/IND654321".
    if (last.size() == 9) return head + abbreviation + appNumber;
    return QString();
}

// The first entry of the sequence's US 3.3 application set that holds the files.
const TUS33Application* crossReferencedApplication(const TLeafInfo* leaf)
{
    if (!leaf || !leaf->SubmInfo || !leaf->SubmInfo->USAdmin || !leaf->SubmInfo->USAdmin->US33Admin) return nullptr;
    // The returned pointer still belongs to the set, so it is valid only as long as the leaf's
    // sequence is.
    for (const auto& entry : leaf->SubmInfo->USAdmin->US33Admin->ApplicationSet)
        if (entry && entry->ContainingFiles.trimmed() == QLatin1String("true")) return entry.get();
    return nullptr;
}

// CompareText: ordinal on ASCII-upper-cased characters.
int compareText(const QString& a, const QString& b)
{
    auto up = [](QChar c) { return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ? QChar(c.unicode() - 32) : c; };
    const int n = std::min(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        const int d = int(up(a[i]).unicode()) - int(up(b[i]).unicode());
        if (d != 0) return d;
    }
    // With equal beginnings the shorter text comes first, "ab" before "abc".
    return int(a.size()) - int(b.size());
}

// Compares instead of subtracting, because the difference of two large numbers of opposite sign
// may not fit an int.
int compareNumbers(qint64 a, qint64 b) { return a < b ? -1 : (a > b ? 1 : 0); }

// `value` is written only on success. Text with other characters, or a number too large for an
// int, is refused, and the callers then compare the parts as text.
bool readInteger(const QString& text, int* value)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (ok) *value = v;
    return ok;
}

QStringList splitParts(const QString& text, const QString& separator)
{
    QStringList parts;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return parts;
    // An empty separator keeps the text as one part; split() would otherwise cut it into single
    // characters. Empty parts are dropped below, so "1..2" and "1.2" give the same list.
    const QStringList raw = separator.isEmpty() ? QStringList{trimmed} : trimmed.split(separator);
    for (const QString& part : raw) {
        const QString p = part.trimmed();
        if (!p.isEmpty()) parts.append(p);
    }
    return parts;
}

// The extension as a file name has it: from the last "." after the last path delimiter.
QString fileExtension(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot inside a folder name must not count: "v1.2\readme" has no extension.
    const int delimiter = std::max(
        {name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char(':'))});
    return dot > delimiter ? name.mid(dot) : QString();
}

} // namespace

// Captures the global handshake as it is at the time of the call.
TLocationContext TLocationContext::Of(const TOpenedApplication* Document) { return {HandshakeMsgInstance, Document}; }

// The target points at the catalog's own fields, so what is written through it lands in the
// catalog, which must outlive the target.
THandshakeTarget GetHandshakeTarget(TDmParse& Catalog)
{
    THandshakeTarget target;
    target.BackboneInfoManager = Catalog.HandoffInfo;
    target.HandshakeMsgProtocolType = &Catalog.HandshakeMsgProtocolType;
    target.SupportsFullTextSearch = &Catalog.SupportsFullTextSearch;
    return target;
}

QString GetRelativePathFromURL(const QString& URL, const TLocationContext& Ctx)
{
    const TBackboneInfoManager* manager = Ctx.Document ? Ctx.Document->BackboneInfoManager : nullptr;
    return GetRelativePathFromURL(URL, manager ? manager->EctdNum : QString());
}

QString GetLastPathSegment(const QString& Path)
{
    const int slash = Path.lastIndexOf(QLatin1Char('\\'));
    // Only "\" separates here. A path without one gives an empty text, not the whole path.
    return slash >= 0 ? Path.mid(slash + 1) : QString();
}

QString GetTextInParentheses(const QString& Text)
{
    const int open = Text.indexOf(QLatin1Char('('));
    const int close = Text.indexOf(QLatin1Char(')'));
    // Uses the first "(" and the first ")", so "New Drug Application (NDA)" gives "NDA". A ")"
    // that comes before the "(" gives an empty text.
    if (open < 0 || close < 0 || close < open) return QString();
    return Text.mid(open + 1, close - open - 1);
}

QString GetLeafRelativePath(const TLeafInfo* Leaf)
{
    if (!Leaf) return QString();
    if (!Leaf->SubmInfo || !Leaf->SubmInfo->BackboneInfo) return Leaf->url;
    QString root = Leaf->SubmInfo->BackboneInfo->BackboneRootUrl;
    if (!root.endsWith(QLatin1Char('\\')) && !root.endsWith(QLatin1Char('/'))) root += QLatin1Char('\\');
    const QString appFolder = paths::ToDocumentPath(GetParentFolderPath(root));
    // The folder is cut off by its length without comparing the texts, so the leaf's url must
    // start with the application folder in the same document form.
    return Leaf->url.mid(appFolder.size());
}

void GetDocumentCallbackURL(const QStringList& ParamValues, QString& URL, const TLocationContext& Ctx)
{
    const TFnGetDocument* fn = documentCallback(Ctx);
    // URL keeps what the caller put in it; ResolveLinkURL relies on this to return the target
    // itself.
    if (!fn) return;
    URL = fn->CallbackFnURL;
    if (fn->ProtocolType != ptWWW) return;
    // In a single submission the template's path already ends in a sequence folder. A value such
    // as "0002\m1\a.pdf" names one as well, so the path first has to go up to the application
    // folder.
    if (backboneType(Ctx) == btSubmission && !ParamValues.isEmpty()
        && IsSequenceNum(firstFolder(ParamValues.first()))) {
        moveUpAndFillFirst(URL, *fn, ParamValues.first());
        return;
    }
    // Values and placeholders are paired by position: the first value fills {1}, the second {2}.
    for (int i = 0; i < ParamValues.size(); ++i) fillWithValue(URL, *fn, i + 1, ParamValues[i]);
}

// Without a callback the leaf's own url is the answer, and with a protocol other than ptWWW the
// template is returned unfilled. Otherwise the first value decides whether the reference stays
// within the open application.
QString GetLeafLocation(const TLeafInfo* Leaf, const QStringList& ParamValues, const TLocationContext& Ctx)
{
    const TFnGetDocument* fn = documentCallback(Ctx);
    if (!fn) return Leaf ? Leaf->url : QString();
    QString url = fn->CallbackFnURL;
    if (fn->ProtocolType != ptWWW) return url;

    const TApplicationInfo* app = Ctx.Document ? Ctx.Document->ApplicationInfo : nullptr;
    // The document of one of the open application's own sequences is named as everywhere else
    // (also the "path=" of a single sequence moves up to its application folder).
    const QString first = ParamValues.value(0);
    // The first four characters of the value are tried as a sequence number; if the open
    // application has that sequence, the reference is not a foreign one.
    if (!app || !app->ContainsUS33Sequence || app->GetSubmissionBySequenceNum(first.left(4))) {
        GetDocumentCallbackURL(ParamValues, url, Ctx);
        return url;
    }

    // A US 3.3 reference into another application: the sequence's application set says which.
    const QString folder = firstFolder(first);
    const TUS33Application* entry = crossReferencedApplication(Leaf);
    if (!entry) {
        if (isDigits(folder, 4)) moveUpAndFillFirst(url, *fn, first);
        return url;
    }
    const TBackboneType type = backboneType(Ctx);
    if (type != btApplication && type != btSubmission) return url;

    const QString appNumber = entry->ApplicationInfo ? entry->ApplicationInfo->AppNumber : QString();
    const QString appType = entry->ApplicationInfo ? entry->ApplicationInfo->AppType : QString();
    const QString sequence = entry->SubmissionInfo ? entry->SubmissionInfo->SequenceNumber : QString();
    const TSettings* settings = Ctx.Document->Catalog().UserSettings;
    // The abbreviation is the bracketed part of the type's display text. It matters only where the
    // application folder has nine characters, that is, type plus number.
    const QString abbreviation = settings
        ? GetTextInParentheses(GetApplicationTypeDisp(*settings, app->Region, app->RegionDtdVersion, appType))
        : QString();
    const QString current = decodedPathParam(*fn);

    QString newPath;
    QString relative = first;
    // The path ends in the application folder here, so that folder is exchanged directly. A
    // leading sequence folder in the value becomes the referenced sequence, "0003\m1\a.pdf" with
    // "0007" giving "0007\m1\a.pdf"; a leading six-digit application folder is cut off because the
    // path now names it.
    if (type == btApplication) {
        newPath = replaceLastFolder(current, appNumber, abbreviation);
        if (isDigits(folder, 4))
            relative.replace(folder, sequence, Qt::CaseInsensitive);
        else if (isDigits(folder, 6))
            relative = relative.mid(6);
    } else {
        // For a single submission the path ends in the sequence folder, so "/" and four digits
        // come off before the application folder is exchanged: "path=/nda123456/0003" is first cut
        // to "path=/nda123456".
        newPath = replaceLastFolder(current.size() >= 5 ? current.left(current.size() - 5) : QString(), appNumber,
                                    abbreviation);
        if (isDigits(folder, 4)) {
            // unchanged
        } else if (isDigits(folder, 6)) {
            // The value names the application itself, and its number takes precedence over that of
            // the set. Replacing just the last six characters suits both folder forms, "123456"
            // and "nda123456".
            if (newPath.size() >= 6) newPath = newPath.left(newPath.size() - 6) + folder;
            relative = relative.mid(6);
        } else {
            // The value starts below the sequence folder, so the referenced sequence is put in
            // front: "m1\a.pdf" becomes "0007\m1\a.pdf".
            relative = sequence + QLatin1Char('\\') + relative;
        }
    }
    fillPlaceholder(url, *fn, 1, QStringLiteral("relativepath=") + relative);
    // An empty new path means that the last folder had neither six nor nine characters; the
    // template's path is then kept.
    if (!newPath.trimmed().isEmpty()) replacePathParam(url, current, newPath);
    return url;
}

QString GetLeafURL(const TLeafInfo* Leaf, const TLocationContext& Ctx)
{
    // A null leaf passes an empty value on; GetLeafLocation accepts both.
    return GetLeafLocation(Leaf, QStringList{Leaf ? Leaf->RelativePath() : QString()}, Ctx);
}

QString ResolveLinkURL(const QString& Target, const TLeafInfo* ActiveLeaf, const TLocationContext& Ctx)
{
    if (Target.startsWith(QLatin1String("http"), Qt::CaseInsensitive)) return Target;
    // The leaf is passed along because the application set of its sequence tells which other
    // application a US 3.3 link refers to.
    if (ActiveLeaf) return GetLeafLocation(ActiveLeaf, QStringList{Target}, Ctx);
    QString url = Target;
    GetDocumentCallbackURL(QStringList{Target}, url, Ctx);
    return url;
}

std::optional<QString> CachedDocumentFilePath(const QString& CachedDocsPath, const QString& RelativePath)
{
    const QString root = paths::CleanPath(CachedDocsPath);
    // An empty root is caught before joining, as there would be no folder to hold the result in. A
    // result equal to the root is refused too, since it names the folder and no document.
    const std::optional<QString> path = root.isEmpty() ? std::nullopt : paths::SafeJoin(root, RelativePath);
    if (!path || *path == root) {
        WriteLog(QStringLiteral("Document path refused, it leaves the package folder: \"%1\"").arg(RelativePath));
        return std::nullopt;
    }
    return path;
}

int CompareStrParts(const QString& A, const QString& B, const QString& Separator)
{
    const QStringList a = splitParts(A, Separator);
    const QStringList b = splitParts(B, Separator);
    const int n = std::min(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        int x = 0, y = 0;
        // Parts are compared as numbers only if both are numbers, so with "." as separator "2.10"
        // comes after "2.9", which a text comparison would reverse.
        const int r = (readInteger(a[i], &x) && readInteger(b[i], &y)) ? compareNumbers(x, y) : compareText(a[i], b[i]);
        if (r != 0) return r;
    }
    // When all common parts are equal the text with fewer parts comes first, "1.2" before "1.2.1".
    return int(a.size()) - int(b.size());
}

// Goes further than CompareStrParts for parts that begin with a number and a blank: "2 Summary"
// comes before "10 Annex" because 2 is less than 10. The words decide only when the numbers are
// equal.
int CompareStrPartsEx(const QString& A, const QString& B, const QString& Separator)
{
    const QStringList a = splitParts(A, Separator);
    const QStringList b = splitParts(B, Separator);
    const int n = std::min(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        int x = 0, y = 0;
        int r = 0;
        if (readInteger(a[i], &x) && readInteger(b[i], &y)) {
            r = compareNumbers(x, y);
        } else {
            // The text up to and including the first blank, or the whole part.
            auto head = [](const QString& part) {
                const int blank = part.indexOf(QLatin1Char(' '));
                return blank >= 0 ? part.left(blank + 1) : part;
            };
            // The head keeps its blank so that its length marks where the remaining words start;
            // it is trimmed only for reading the number.
            const QString ha = head(a[i]);
            const QString hb = head(b[i]);
            if (readInteger(ha.trimmed(), &x) && readInteger(hb.trimmed(), &y)) {
                r = x != y ? compareNumbers(x, y)
                           : compareText(a[i].mid(ha.size()).trimmed(), b[i].mid(hb.size()).trimmed());
            } else {
                r = compareText(a[i], b[i]);
            }
        }
        if (r != 0) return r;
    }
    // Surplus parts do not count, unlike in CompareStrParts: "1.2" and "1.2.1" are equal here.
    return 0;
}

int CompareFileNameParts(const QString& A, const QString& B, const QString& Separator)
{
    const QString extA = fileExtension(A);
    const QString extB = fileExtension(B);
    // Cutting a shared extension leaves the last part a plain number: with "-", "a-2.pdf" then
    // comes before "a-10.pdf", whereas "2.pdf" and "10.pdf" would be compared as text. The
    // extensions must agree in case as well.
    if (extA == extB && !extA.isEmpty())
        return CompareStrParts(A.left(A.size() - extA.size()), B.left(B.size() - extB.size()), Separator);
    return CompareStrParts(A, B, Separator);
}

QStringList OpenApplicationFolders(const TLocationContext& Ctx)
{
    QStringList roots;
    const TBackboneInfoManager* manager = Ctx.Document ? Ctx.Document->BackboneInfoManager : nullptr;
    if (!manager) return roots;
    for (int i = 0; i < manager->GetBackboneInfoCount(); ++i) {
        const TBackboneInfo* b = manager->GetBackboneInfoByIndex(i);
        if (!b || b->BackboneRootUrl.isEmpty()) continue;
        const QString sequence = paths::CleanPath(paths::ToDiskPath(b->BackboneRootUrl));
        // The application folder is the parent of the sequence folder, so sequences lying side by
        // side give the same entry, which is added once.
        const QString application = paths::CleanPath(QFileInfo(sequence).absolutePath());
        if (!roots.contains(application)) roots.append(application);
    }
    return roots;
}

bool IsOpenableLocalDocument(const QString& Location, const TLocationContext& Ctx)
{
    // The resolved path is used for the file test and for the bounds below, so both judge the same
    // file.
    const QString path = paths::ResolveCaseInsensitive(paths::ToDiskPath(Location));
    const QFileInfo info(path);
    // Folders and missing files are turned down here without a log entry.
    if (!info.isFile()) return false;
    // Without an open document there are no bounds to apply, so an existing file is enough.
    if (!Ctx.Document) return true;
    const paths::ReadBounds& bounds = Ctx.Document->ReadBounds;
    if (bounds.IsEmpty()) return true; // nothing open to compare with
    QString why;
    if (bounds.Admits(path, &why)) return true;
    WriteLog(QStringLiteral("A document outside the application folder is not opened: %1 (%2)").arg(path, why));
    return false;
}
