#pragma once
// Page rendering for PdfView: cancellable tasks on a thread pool of the view's own, and a pixmap
// cache keyed by page, resolution and rotation with an upper bound in bytes. Lives on the main
// thread; the tasks hand their images back to it through queued calls. The destructor cancels
// every task and waits for the running one.

#include "viewercommon/PdfViewLink.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QSizeF>
#include <QThreadPool>

#include <atomic>
#include <memory>

class PdfViewDocument;

struct PdfViewRenderKey {
    int page = 0;
    int resolution = 0; // dots per inch of the device, times 100
    int rotation = 0; // quarter turns

    bool operator==(const PdfViewRenderKey& other) const
    {
        return page == other.page && resolution == other.resolution && rotation == other.rotation;
    }
};

inline size_t qHash(const PdfViewRenderKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.page, key.resolution, key.rotation);
}

class PdfViewRenderer : public QObject {
    Q_OBJECT
public:
    explicit PdfViewRenderer(QObject* parent = nullptr);
    ~PdfViewRenderer() override;

    // Drops the cache and cancels every task of the previous document.
    void setDocument(std::shared_ptr<PdfViewDocument> document);

    // The cached image of a key, or nullptr (also marks it as recently used).
    const QPixmap* pixmap(const PdfViewRenderKey& key);
    // Any cached image of the page, the last one made; null when none.
    QPixmap latestPixmap(int page);
    // Links of a page read by a task; nullptr when not read yet.
    const QList<PdfLink>* links(int page) const;

    // Starts a task unless the key is cached or being rendered. Higher `priority` runs first.
    void request(const PdfViewRenderKey& key, int priority);
    // Cancels every task whose key is not in `keep`.
    void cancelExcept(const QSet<PdfViewRenderKey>& keep);
    void cancelAll();
    int runningCount() const { return int(m_running.size()); }

    void setCacheLimit(qint64 bytes);
    qint64 cacheUsed() const { return qint64(m_cache.totalCost()) * 1024; }

signals:
    // A page image is in the cache; `pageSize` is the page's size in points.
    void rendered(const PdfViewRenderKey& key, const QSizeF& pageSize);

private:
    using CancelFlag = std::shared_ptr<std::atomic<bool>>;
    void finished(quint64 generation, const PdfViewRenderKey& key, const CancelFlag& cancel, const QImage& image,
                  const QSizeF& pageSize, const QList<PdfLink>& links, bool linksRead);

    // Not a TOrderedWork nor a TWorker (docs/architecture.md, "Threads"): requests come one by one
    // as the view scrolls, run by priority, and those queued are dropped when the view moves on.
    QThreadPool m_pool;
    std::shared_ptr<PdfViewDocument> m_document;
    quint64 m_generation = 0;
    QCache<PdfViewRenderKey, QPixmap> m_cache; // cost in KiB
    QHash<int, PdfViewRenderKey> m_latest;
    QHash<PdfViewRenderKey, CancelFlag> m_running;
    QHash<int, QList<PdfLink>> m_links;
};
