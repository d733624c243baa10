#pragma once
// The study-tagging-file package download of hand-off mode: fetches the package ("get-stf"
// address + "&STFOnly=true") into its cache file and unpacks it into the package folder, as a job
// of its own worker (TWorker). It writes nothing outside the cache root: a package file or folder
// that lies outside it is refused, and the unpacking refuses entries that would leave the folder.
// Whatever happens, the finished flag is raised at the end (on the main thread, with `Finished`),
// so nothing waits for ever. RequestStop ends a running download soon (within about a second) and
// skips the unpacking; destroying the download stops it and waits for it.

#include <QObject>
#include <QString>

#include <atomic>

class TWorker;

class TDownloadSTF : public QObject {
    Q_OBJECT
public:
    // `finished` is raised when the download ends (it must outlive the download).
    TDownloadSTF(const QString& cacheRoot, std::atomic<bool>* finished, QObject* parent = nullptr);
    ~TDownloadSTF() override;

    QString ZipURL;
    QString ZipFileName;
    QString UnzipedFolder;

    // Starts the download on the worker; false while one runs.
    bool Start();
    void RequestStop();
    bool IsRunning() const;
    // The worker the download runs on: the window stops it and waits for it at close.
    TWorker& Worker() const { return *m_worker; }

signals:
    // On the main thread, once the download has ended (the flag is raised just before);
    // `unpacked` tells whether the package was unpacked into its folder.
    void Finished(bool unpacked);

private:
    struct Job {
        QString cacheRoot, url, zip, folder;
    };
    static bool RunJob(const Job& job, const std::atomic<bool>& stop);
    static bool DownloadZip(const Job& job, const std::atomic<bool>& stop);
    static bool InsideCacheRoot(const QString& cacheRoot, const QString& path);

    QString m_cacheRoot;
    std::atomic<bool>* m_finished;
    TWorker* m_worker;
};
