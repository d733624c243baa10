#pragma once
// The server hand-off session: reading the hand-off message, the local package cache (download,
// unpack, reuse), the study package download and the session keep-alive. The window
// creates the session, asks it to start at its first showing, takes on the hand-off look when the
// session asks for it and opens the folder the session has made ready.
//
// The table-of-contents download and the keep-alive request run on workers (TWorker), so the
// window keeps being served while a server is slow; the download shows its progress in a small
// window ("frmDownloadProgress") whose Cancel ends it. No download is kept larger than the
// download limit (DOWNLOAD_MAX_MB), and a download that fails, is refused or cancelled leaves
// nothing of itself in the cache.

#include "foundation/OpenedApplication.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class QProgressDialog;
class TCacheConfig;
class THandshakeMsg;
class TMainWindowServices;
class TTimer;
class TWorker;

class THandoffSession : public QObject {
    Q_OBJECT
public:
    THandoffSession(TMainWindowServices& services, QObject* parent);
    ~THandoffSession() override;

    // Reads the hand-off message named by the first argument (an address or a file) on a worker,
    // so that a slow server or a large message never holds the window; handshakeMessageRead tells
    // how it ended. `argument` is the argument as given.
    void StartReadingHandshakeMessage(const QString& source, bool isLocalFile, const QString& argument);
    // Stops the reading; it then ends as cancelled.
    void CancelReadingHandshakeMessage();
    // Releases the hand-off message.
    void FreeHandshakeMessage();

    // The hand-off steps of the first showing: the window's hand-off look, the open timer and
    // the session keep-alive. `openStarted` is when the window began loading (for the log).
    void Start(qint64 openStarted);

    // The cache configuration while the package is being made ready; null otherwise.
    const TCacheConfig* CachedConfig() const { return m_cachedConfig; }
    // The hand-off message read at start; null in local mode.
    THandshakeMsg* Message() const { return m_handshakeMsg; }
    // Where the package lies in the local cache, once made ready: the open of its folder gives
    // them to its document.
    const THandoffLocations& Locations() const { return m_locations; }

    // Set by the study-package download thread when it ends (one package per hand-off run);
    // cleared when a download starts.
    std::atomic<bool> DownloadSTFFinished{false};
    // True while a study-package download exists and has not ended.
    bool StudyPackageArriving() const;

    // True while the hand-off message is read, and from the start of the package download until
    // the package is open (or has failed).
    bool IsBusy() const { return m_busy || m_readingMessage; }
    // The window closes: the download and the keep-alive are asked to stop and waited for
    // (events are served meanwhile); nothing is opened afterwards.
    void Shutdown();

signals:
    // The reading of the hand-off message ended: read, with a "get-toc" callback (`ok`); stopped
    // by CancelReadingHandshakeMessage (`cancelled`); or not read, `failure` naming the cause.
    void handshakeMessageRead(bool ok, bool cancelled, const QString& failure);
    // The window takes on the hand-off look: the title, and no local-only commands.
    void handoffLookRequested(const QString& title);
    // The package folder is ready: the window opens it (before the call returns, unless another
    // folder is being read: then it opens once that read has stopped).
    void openFolderRequested(const QString& folder);
    // The package step is over, opened or not: the window starts the review log-in when the
    // message names a review address.
    void reviewStartRequested();

private:
    struct PackageStep;

    void TimerOpenAppTimer();
    // Ends the package step and asks for the review log-in (unless the window closes).
    void EndOpenStep();
    void TimerKeepAliveTimer();
    // Starts the table-of-contents download on its worker.
    void StartToCDownload();
    void ShowDownloadProgress(qint64 received, qint64 total);

public:
    // What the download's worker made of the package it fetched.
    struct TUnpackedToC {
        bool Found = false; // the package file was there
        bool Unpacked = false;
        QString Error; // why it could not be unpacked
        QString Inner; // "/" + the name of a nested table-of-contents package, or ""
    };

private:
    // The download has ended (on the main thread): `error` is empty on success; the package was
    // unpacked on the worker when it came.
    void ToCDownloadEnded(bool ok, int errorKind, const QString& error, const TUnpackedToC& unpacked);
    // Opens the unpacked package.
    void OpenDownloadedPackage(const TUnpackedToC& unpacked);
    // The package step is over.
    void EndPackageStep();

    TMainWindowServices& m_services;
    TTimer* TimerOpenApp = nullptr;
    TTimer* TimerKeepAlive = nullptr;
    TWorker* m_downloadWorker = nullptr;
    TWorker* m_keepAliveWorker = nullptr;
    TWorker* m_messageWorker = nullptr;
    bool m_readingMessage = false;
    // Owned by the window (it is the window's own small window).
    QPointer<QProgressDialog> m_progress;
    std::unique_ptr<PackageStep> m_step;
    bool m_busy = false;
    bool m_closing = false;
    THandshakeMsg* m_handshakeMsg = nullptr;
    TCacheConfig* m_cachedConfig = nullptr;
    THandoffLocations m_locations;
    // The session cookie header lines of the keep-alive request.
    QStringList m_sessionHeaderLines;
    qint64 m_openStarted = 0;
};
