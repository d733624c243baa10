/*
 * Renders pages in the background and keeps the results for the view. request() notes the key with
 * a cancel flag in m_running and queues a RenderTask; the worker renders the page, reads its links
 * if asked, and posts everything back as a queued call to finished(). That stores links and pixmap
 * on the renderer's own thread and emits rendered(). Results that arrive late are told apart by
 * m_generation, which changes with each document, and by the identity of the cancel flag.
 */
#include "viewercommon/PdfViewRender.h"

#include "viewercommon/PdfViewDocument.h"

#include <QMetaObject>
#include <QRunnable>

#include <functional>
#include <limits>

namespace {

constexpr qint64 kDefaultCacheBytes = qint64(128) * 1024 * 1024;

class RenderTask : public QRunnable {
public:
    using Deliver = std::function<void(const QImage&, const QSizeF&, const QList<PdfLink>&, bool)>;

    RenderTask(std::shared_ptr<PdfViewDocument> document, PdfViewRenderKey key,
               std::shared_ptr<std::atomic<bool>> cancel, bool readLinks, Deliver deliver)
        : m_document(std::move(document)), m_key(key), m_cancel(std::move(cancel)), m_readLinks(readLinks),
          m_deliver(std::move(deliver))
    { }

    void run() override
    {
        QImage image;
        QSizeF size;
        QList<PdfLink> links;
        bool linksRead = false;
        if (!m_cancel->load()) {
            // The key holds hundredths of a dpi, so 9600 renders at 96 dpi; an integer keeps
            // hashing and comparison exact.
            image = m_document->render(m_key.page, m_key.resolution / 100.0, m_key.rotation, m_cancel.get());
            size = m_document->pageSize(m_key.page);
            if (m_readLinks && !m_cancel->load()) {
                links = m_document->links(m_key.page);
                // Tells a page without links from a page whose links were not read, as both lists
                // are empty.
                linksRead = true;
            }
        }
        // Always answer, so the renderer forgets the task.
        m_deliver(image, size, links, linksRead);
    }

private:
    std::shared_ptr<PdfViewDocument> m_document;
    PdfViewRenderKey m_key;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    bool m_readLinks;
    Deliver m_deliver;
};

} // namespace

PdfViewRenderer::PdfViewRenderer(QObject* parent) : QObject(parent)
{
    // The document is used by one thread at a time, so one worker suffices per view.
    m_pool.setMaxThreadCount(1);
    m_pool.setObjectName(QStringLiteral("PdfViewRenderer"));
    setCacheLimit(kDefaultCacheBytes);
}

PdfViewRenderer::~PdfViewRenderer()
{
    // The order matters: raising the flags lets a running render stop early, clear() drops the
    // tasks not yet started, and the wait keeps this object alive until the last task has used it.
    cancelAll();
    m_pool.clear();
    m_pool.waitForDone();
}

void PdfViewRenderer::setDocument(std::shared_ptr<PdfViewDocument> document)
{
    cancelAll();
    // Results of the old document may already wait in the event queue. Their keys could equal keys
    // of the new one, so finished() rejects them by this number.
    ++m_generation;
    m_cache.clear();
    m_latest.clear();
    m_links.clear();
    m_document = std::move(document);
}

// The cache owns the pixmap, so the pointer must not be kept across calls that can insert into or
// clear the cache.
const QPixmap* PdfViewRenderer::pixmap(const PdfViewRenderKey& key) { return m_cache.object(key); }

QPixmap PdfViewRenderer::latestPixmap(int page)
{
    const auto it = m_latest.constFind(page);
    if (it == m_latest.constEnd()) return QPixmap();
    // m_latest is not updated when the cache evicts a pixmap, so the key it names may be gone; the
    // result is then a null pixmap.
    const QPixmap* found = m_cache.object(*it);
    return found ? *found : QPixmap();
}

const QList<PdfLink>* PdfViewRenderer::links(int page) const
{
    const auto it = m_links.constFind(page);
    return it == m_links.constEnd() ? nullptr : &*it;
}

void PdfViewRenderer::request(const PdfViewRenderKey& key, int priority)
{
    // A key already under way is left as it is, so a new priority has no effect on it.
    if (!m_document || m_cache.contains(key) || m_running.contains(key)) return;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    m_running.insert(key, cancel);
    const quint64 generation = m_generation;
    // The renderer outlives every task (its destructor waits for them), so the queued call
    // always has a receiver; calls still queued when it goes are dropped with it.
    auto deliver = [this, generation, key, cancel](const QImage& image, const QSizeF& size, const QList<PdfLink>& links,
                                                   bool linksRead) {
        QMetaObject::invokeMethod(
            this, [=, this] { finished(generation, key, cancel, image, size, links, linksRead); },
            Qt::QueuedConnection);
    };
    auto* task = new RenderTask(m_document, key, cancel, !m_links.contains(key.page), std::move(deliver));
    task->setAutoDelete(true);
    m_pool.start(task, priority);
}

void PdfViewRenderer::cancelExcept(const QSet<PdfViewRenderKey>& keep)
{
    for (auto it = m_running.begin(); it != m_running.end();) {
        if (keep.contains(it.key())) {
            ++it;
            continue;
        }
        it.value()->store(true);
        // Forgetting the key at once lets request() start it again with a fresh flag, even while
        // the cancelled task is still winding down.
        it = m_running.erase(it);
    }
}

void PdfViewRenderer::cancelAll()
{
    for (const CancelFlag& cancel : std::as_const(m_running)) cancel->store(true);
    m_running.clear();
}

void PdfViewRenderer::setCacheLimit(qint64 bytes)
{
    // Costs are counted in KiB: 128 MiB becomes 131072. The limit never falls below 1024 KiB and
    // never exceeds what an int can hold.
    m_cache.setMaxCost(int(qBound(qint64(1024), bytes / 1024, qint64(std::numeric_limits<int>::max()))));
}

void PdfViewRenderer::finished(quint64 generation, const PdfViewRenderKey& key, const CancelFlag& cancel,
                               const QImage& image, const QSizeF& pageSize, const QList<PdfLink>& links, bool linksRead)
{
    if (generation != m_generation) return;
    // Links do not depend on resolution or rotation, so they are kept even when the image was
    // cancelled.
    if (linksRead && !m_links.contains(key.page)) m_links.insert(key.page, links);
    const auto it = m_running.constFind(key);
    if (it == m_running.constEnd() || *it != cancel) return; // cancelled, perhaps asked for again
    m_running.remove(key);
    if (cancel->load() || image.isNull()) return;
    auto* pixmap = new QPixmap(QPixmap::fromImage(image));
    // A 2550 x 3300 image with 4 bytes per pixel costs 32871 KiB, so three fit into the default
    // limit. The minimum of 1 keeps tiny images from counting as free.
    const qint64 cost = qMax<qint64>(1, qint64(image.sizeInBytes()) / 1024);
    // insert() takes ownership and deletes a pixmap that exceeds the whole limit, so it must not
    // be touched or announced after a failure.
    if (!m_cache.insert(key, pixmap, int(qMin<qint64>(cost, std::numeric_limits<int>::max())))) return;
    m_latest.insert(key.page, key);
    emit rendered(key, pageSize);
}
