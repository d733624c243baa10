#pragma once
// The study-tagging-file package download of hand-off mode: fetches the package ("get-stf"
// address + "&STFOnly=true") into its cache file and unpacks it into the package folder, on a
// thread of its own. It writes nothing outside the cache root: a package file or folder that
// lies outside it is refused, and the unpacking refuses entries that would leave the folder.
// Whatever happens, the finished flag is raised at the end, so nothing waits for ever.
// RequestStop ends a running download soon (within about a second) and skips the unpacking.

#include <QString>
#include <QThread>

#include <atomic>

class TDownloadSTF : public QThread {
    Q_OBJECT
public:
    // `finished` is raised when the thread ends (it must outlive the thread).
    TDownloadSTF(const QString& cacheRoot, std::atomic<bool>* finished, QObject* parent = nullptr);
    ~TDownloadSTF() override;

    QString ZipURL;
    QString ZipFileName;
    QString UnzipedFolder;

    void RequestStop() { m_stop = true; }

protected:
    void run() override;

private:
    bool DownloadSTFZip();
    bool InsideCacheRoot(const QString& path) const;

    QString m_cacheRoot;
    std::atomic<bool>* m_finished;
    std::atomic<bool> m_stop{false};
};
