/*
 * Turns the name or address of a document into a local file that a frame can show, and warns the
 * user when there is none. ObtainDocumentCopy wraps GetDocumentCopy, which resolves a local name
 * on disk or fetches a server address into the document cache; the content checks then work on the
 * resulting path. Removal goes the other way: a path is deleted only below the folder that
 * DocumentCacheRoot derives from the same CachedDocsPath. No state is kept here between calls, so
 * the caller holds the copy and its flags.
 */
#include "documents/FrameSupport.h"
#include "documents/DocumentDownload.h"

#include "common/FileKinds.h"
#include "foundation/LangModule.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/DocumentLocation.h"
#include "foundation/OpenedApplication.h"
#include "parsing/ParseModule.h"

#include <QFile>
#include <QFileInfo>

QString DocumentText(const char* key, const char* fallback) { return LangText(key, fallback); }

QString FormatDocumentText(const QString& text, const QString& argument) { return FormatLangText(text, {argument}); }

void ShowDocumentWarning(const QString& text) { TalveraMessageDlg(text, TalveraCaption(), mtWarning, {mbOK}); }

void ShowCannotOpenWarning(const QString& nameOrAddress, const QString& reason)
{
    const QString text = FormatDocumentText(
        DocumentText("msg.mainunit.file.cannot.open", "The file '%s' cannot be opened."), nameOrAddress);
    // The reason is joined on after the formatting, so a "%s" inside it is not replaced.
    ShowDocumentWarning(reason.isEmpty() ? text : text + QStringLiteral("\n\n") + reason);
}

bool IsServerDocumentAddress(const QString& name)
{
    return name.startsWith(QLatin1String("http://")) || name.startsWith(QLatin1String("https://"));
}

bool RefuseServerErrorPage(const TOpenedApplication* document, const QString& fileName, const TDocumentCopy& copy,
                           bool& downloaded)
{
    // FromServer is tested first, so the type of a local file is not even read.
    if (!copy.FromServer || GetFileType(copy.Path) != QLatin1String(".db404html")) return false;
    ShowCannotOpenWarning(fileName);
    RemoveCachedDocument(document, copy.Path);
    downloaded = false;
    return true;
}

bool ObtainDocumentCopy(const TOpenedApplication* document, const QString& fileName, const QString& relativePath,
                        TDocumentCopy& copy, bool& downloaded)
{
    copy = GetDocumentCopy(document, fileName, relativePath);
    downloaded = copy.Downloaded;
    // An empty path is how GetDocumentCopy reports an address it could not place; isFile() also
    // turns away a folder of that name.
    if (copy.Path.isEmpty() || !QFileInfo(copy.Path).isFile()) {
        if (!copy.Cancelled) ShowCannotOpenWarning(fileName);
        return false;
    }
    return true;
}

TDocumentCopy GetDocumentCopy(const TOpenedApplication* document, const QString& fileName, const QString& relativePath)
{
    TDocumentCopy copy;
    // A local name returns here with its flags false and without a check that the file exists;
    // ObtainDocumentCopy makes that check.
    if (!IsServerDocumentAddress(fileName)) {
        copy.Path = paths::ResolveCaseInsensitive(paths::ToDiskPath(fileName));
        return copy;
    }
    copy.FromServer = true;
    QString relative = relativePath;
    if (document) {
        const TBackboneType type = document->BackboneInfoManager->BackboneType;
        if (type == btSubmission || type == btNeeSSubm) {
            // Cuts the path after its first backslash: "0001\m1\a.pdf" becomes "m1\a.pdf". Without
            // a backslash nothing is left.
            const int slash = relative.indexOf(QLatin1Char('\\'));
            relative = slash >= 0 ? relative.mid(slash + 1) : QString();
        }
    }
    const std::optional<QString> local =
        CachedDocumentFilePath(document ? document->CachedDocsPath : QString(), relative);
    // The copy goes back with an empty Path but FromServer set, so callers can tell it from a
    // local name.
    if (!local) return copy;
    copy.Path = *local;
    const QFileInfo info(copy.Path);
    // A file of size 0 counts as missing and is fetched again. A copy with content skips this
    // block, so Downloaded stays false for it.
    if (!info.exists() || info.size() == 0) {
        DownloadURLToFile(fileName, copy.Path, &copy.Cancelled);
        copy.Downloaded = QFileInfo::exists(copy.Path);
    }
    return copy;
}

QString DocumentCacheRoot(const TOpenedApplication* document)
{
    if (!document || document->CachedDocsPath.isEmpty()) return QString();
    const QString package = paths::CleanPath(document->CachedDocsPath);
    const TBackboneType type = document->BackboneInfoManager->BackboneType;
    // path() drops the last part, so "/cache/app/0001" gives "/cache/app". The types tested must
    // stay the same as in GetDocumentCopy, which shortens the relative path for them.
    if (type == btSubmission || type == btNeeSSubm) return QFileInfo(package).path();
    return package;
}

namespace {

QString lowerExtension(const QString& path)
{
    // Only the file name is searched, so a dot in a folder name does not count: "/a.b/readme" has
    // no extension, and "/a.b/Plan.v2.PDF" gives ".pdf" with its dot.
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.mid(dot).toLower() : QString();
}

bool isOneOf(const QString& ext, std::initializer_list<const char*> list)
{
    for (const char* e : list)
        if (ext == QLatin1String(e)) return true;
    return false;
}

} // namespace

bool ContentMatchesExtension(const QString& fileType, const QString& path, bool fromServer)
{
    const QString ext = lowerExtension(path);
    // An empty extension has to leave here, because contains() is true for an empty string and the
    // next test would then accept any kind.
    if (ext.isEmpty() || fileType.isEmpty() || fileType == QLatin1String("IsOpening")) return false;
    // A kind may list several extensions, so this is a substring test: ".xlsx" is found in
    // ".docx/.xlsx/.zip".
    if (fileType.contains(ext)) return true;
    if (fileType == QLatin1String(".docx/.xlsx/.zip"))
        return isOneOf(ext,
                       {".docm", ".dotx", ".dotm", ".xlsm", ".xltx", ".xltm", ".pptx", ".pptm", ".ppsx", ".ppsm",
                        ".potx", ".odt", ".ods", ".odp"});
    if (fileType == QLatin1String(".doc/.xls")) return isOneOf(ext, {".dot", ".xlt", ".ppt", ".pps", ".pot", ".msg"});
    if (fileType == QLatin1String(".tif")) return ext == QLatin1String(".tiff");
    if (fileType == QLatin1String("unknown")) {
        if (!fromServer) return true;
        // A server copy must carry the signature its kind has, when the kind has one.
        return !isOneOf(ext,
                        {".pdf", ".xml", ".html", ".htm", ".docx", ".xlsx", ".zip", ".doc", ".xls", ".jpg", ".jpeg",
                         ".png", ".gif", ".tif", ".tiff", ".bmp", ".chm", ".rar", ".xpt"});
    }
    return false;
}

bool RemoveCachedDocument(const TOpenedApplication* document, const QString& path)
{
    const QString root = DocumentCacheRoot(document);
    // Without a document or a package folder the root is empty, and then nothing is deleted.
    if (path.isEmpty() || root.isEmpty()) return false;
    const QString clean = paths::CleanPath(path);
    // The root itself is excluded by its own comparison, so only paths below it go on.
    if (clean == paths::CleanPath(root) || !paths::IsInsideFolder(clean, root)) {
        WriteLog(QStringLiteral("A document outside the document cache is not deleted: ") + path);
        return false;
    }
    return QFileInfo(clean).isFile() && QFile::remove(clean);
}
