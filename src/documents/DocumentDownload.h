#pragma once
// Downloads of hand-off documents (the server's "get-document" callback) into the package folder
// of the document cache. A download asked for on the window's thread is a document step
// (DocumentSteps.h): it runs on a worker while the window waits, the loading window showing the
// bytes received and Cancel after half a second. Elsewhere (on a worker) it runs where it is
// called.

#include <QString>

class TOpenedApplication;

// Downloads `URL` (POST) into `FileName`, creating its folder; false on any failure, logged with
// "msg.mainunit.dl.file.error", and when the user cancelled (then `Cancelled` is set).
bool DownloadURLToFile(const QString& URL, const QString& FileName, bool* Cancelled = nullptr);

// The same download on the calling thread, whatever thread that is (a worker's job), watched and
// stopped through `Transfer`.
struct THttpTransfer;
bool DownloadURLToFileHere(const QString& URL, const QString& FileName, const THttpTransfer& Transfer);

// The local copy of a server document below the package folder of `Document` (its
// CachedDocsPath), downloaded first when it is missing or empty. For a single-sequence package
// the relative path loses its first folder. "" when the path would leave the package folder (or
// without a document).
QString GetCachedDocumentPath(const TOpenedApplication* Document, const QString& URL, const QString& RelativePath);
