#pragma once
// Where the viewer's document and its link targets lie inside the submission, as paths relative
// to the application folder ("0003\m1\us\cover.pdf"), and the server's "get-document" address for
// such a path in hand-off mode. No widgets: the viewer window holds one of these.

#include <QString>
#include <QStringList>

class TViewerPaths {
public:
    // The fields the rules read (set by the window from its hand-off file or argument).
    QString CallbackFnURL; // the "get-document" callback with its placeholders
    QStringList CallbackParamList; // its parameter names, placeholder n = position + 1
    QString RelativePath; // the viewer's document: a path or an address
    QString RelativePathVariable; // RelativePath's "relativepath=" value, or RelativePath
    QString eCTDNum; // the application's number
    QString RelativeSequence; // the sequence folder of the viewer's document
    // The folder relative paths are first looked for in (the process's current folder unless
    // set), in either separator form.
    QString CurrentDirectory;

    // The location relative to the application folder; the input when none is found.
    QString GetRelativePath(const QString& LeafURL) const;
    QString GetRelativePathBySequenceNumber(const QString& LeafURL) const;
    QString GetRelativePathByMoudle(const QString& LeafURL) const;
    // The address under which a target is fetched: an http(s) address unchanged, a relative path
    // filled into the callback.
    QString GetJumpToURL(const QString& SrcUrl, const QString& LinkUrl) const;
    // `orgURL` with its placeholders filled by `toURLs` (only when there are as many values as
    // parameter names), then its "path=" moved up out of a sequence folder.
    QString TransformURL(const QString& orgURL, const QStringList& toURLs) const;

    // RelativePathVariable from RelativePath.
    static QString RelativePathVariableOf(const QString& relativePath);
    // The text up to and including the last "\", "/" or ":"; empty when there is none.
    static QString FolderPart(const QString& path);

private:
    QString currentDirectory() const;
    QString relativePath(const QString& LeafURL, int depth) const;
};

int GetDuplicateCharsCount(QChar keyChar, const QString& wholeStr);
// `orginalStr` without its last `nLevel` + 1 parts separated by `keyChar`; unchanged for a
// negative level, empty when there are not enough parts.
QString GetPartialStrByLevel(const QString& orginalStr, QChar keyChar, int nLevel);
