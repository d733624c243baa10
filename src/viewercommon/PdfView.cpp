/*
 * Shows a PDF as one scrolling column of pages, with zoom, history and links. Documents come in
 * directly or from a background load, and meet in showOpened, which installs them and applies a
 * pending target. relayout turns page sizes and zoom into a scale, page tops and scroll ranges,
 * then asks the renderer for images, which are painted once onRendered reports them. Page sizes
 * start as copies of the first page's and are corrected near the view, while the position is kept
 * as a page and a fraction of it. m_inLayout and m_followScroll mark scrolling that the code
 * causes itself.
 */
#include "viewercommon/PdfView.h"

#include "viewercommon/LinkBounds.h"
#include "viewercommon/PdfViewDocument.h"
#include "viewercommon/PdfViewRender.h"
#include "common/ProgramLog.h"
#include "common/DesktopServices.h"

#include <QApplication>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRunnable>
#include <QThreadPool>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

constexpr int kGap = 8; // pixels around and between pages
constexpr int kMarginPages = 10; // at most this many pages rendered ahead on each side
constexpr int kHistoryLimit = 100;
constexpr int kMinZoom = 10;
constexpr int kMaxZoom = 400;

// Decides only that a link target is handled as an address and not as a file; DesktopServices has
// the say on whether it is opened.
bool IsWebAddress(const QString& text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
}

// Counts reads that have not ended, including those whose view has dropped them, so it can be
// above zero while no view is loading.
std::atomic<int> g_loadsInProgress{0};

// The threads that read documents. Never deleted: a load poppler cannot stop must not hold up
// the program's exit. Not a TWorker (docs/architecture.md, "Threads"): a worker waits for its job
// when it goes, and a view that drops a load it cannot stop must not wait for it.
QThreadPool* LoadPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        // With two threads, one load that hangs still leaves a thread for the next.
        p->setMaxThreadCount(2);
        p->setExpiryTimeout(10000);
        return p;
    }();
    return pool;
}

} // namespace

// A background open: the worker hands its result to `view` while the view still wants it.
struct PdfViewLoad {
    // The worker holds it from testing `view` until the result is posted, and dropLoad holds it
    // while clearing `view`. The view therefore cannot go away between the test and the post.
    QMutex mutex;
    PdfView* view = nullptr; // guarded by mutex; null once the view dropped the load
    QString fileName;
};

PdfView::PdfView(QWidget* parent) : QAbstractScrollArea(parent), m_renderer(new PdfViewRenderer(this))
{
    setFocusPolicy(Qt::StrongFocus);
    // A fixed scroll bar keeps the width for "fit width" from changing with the content.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without tracking, no move events come while no button is down, and the cursor would not
    // change over links.
    viewport()->setMouseTracking(true);
    // Holds because paintEvent fills the whole area it is asked to paint before drawing pages.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_renderer, &PdfViewRenderer::rendered, this, &PdfView::onRendered);
}

PdfView::~PdfView()
{
    // Comes first, so that a worker finishing now no longer finds this view.
    dropLoad();
    // Cancels the render tasks and waits for the running one before anything else goes.
    delete m_renderer;
    m_renderer = nullptr;
}

bool PdfView::open(const QString& fileName, QString* errorText)
{
    // Set aside before the load, so that a failed one uses them up and a later document does not
    // jump to a target meant for this one. After success they are put back for showOpened.
    const QString destination = m_pendingDestination;
    const int page = m_pendingPage;
    m_pendingDestination.clear();
    m_pendingPage = -1;

    // A background load still running would otherwise replace this document when it ends.
    dropLoad();
    QString error;
    // Reads on the calling thread, so this blocks until the file is loaded. On failure the
    // document shown before stays.
    std::shared_ptr<PdfViewDocument> document = PdfViewDocument::load(fileName, QString(), &error, &m_loadFailure);
    if (!document) {
        m_errorText = error;
        if (errorText) *errorText = error;
        return false;
    }
    m_errorText.clear();
    if (errorText) errorText->clear();
    m_pendingDestination = destination;
    m_pendingPage = page;
    showOpened(std::move(document));
    return true;
}

// For a document that is already loaded. A pending destination or page applies to it as well.
bool PdfView::openDocument(std::shared_ptr<PdfViewDocument> document)
{
    if (!document) return false;
    dropLoad();
    m_errorText.clear();
    m_loadFailure = PdfLoadFailure::None;
    showOpened(std::move(document));
    return true;
}

void PdfView::showOpened(std::shared_ptr<PdfViewDocument> document)
{
    const QString destination = m_pendingDestination;
    const int page = m_pendingPage;
    m_pendingDestination.clear();
    m_pendingPage = -1;
    setDocument(std::move(document));
    emit documentChanged();

    // The named destination goes first; an unknown name gives -1 and leaves the choice to the
    // page, which is ignored when out of range. A target of 0 needs no jump, as setDocument starts
    // there. The jump is not remembered, so a new document starts with an empty history.
    int target = destination.isEmpty() ? -1 : destinationPage(destination);
    if (target < 0 && page >= 0 && page < pageCount()) target = page;
    if (target > 0) jumpTo({target, 0}, false);
}

// Returns at once; the outcome comes with openFinished. A document already shown stays usable
// until then, and a second call drops the first load.
void PdfView::openInBackground(const QString& fileName, const QString& password)
{
    dropLoad();
    m_errorText.clear();
    m_loadFailure = PdfLoadFailure::None;
    auto load = std::make_shared<PdfViewLoad>();
    load->view = this;
    load->fileName = fileName;
    m_load = load;
    ++g_loadsInProgress;
    QThreadPool* pool = LoadPool();
    // The task holds its own reference to the load, which therefore lasts until the task ends even
    // when the view has let go of it.
    pool->start(QRunnable::create([load, fileName, password] {
        QString error;
        PdfLoadFailure failure = PdfLoadFailure::None;
        std::shared_ptr<PdfViewDocument> document = PdfViewDocument::load(fileName, password, &error, &failure);
        // Taken only after the slow read, so that dropLoad on the view's thread never waits for
        // the file, only for the posting of a result.
        QMutexLocker lock(&load->mutex);
        if (PdfView* view = load->view) {
            // Delivered on the view's thread; dropped by Qt when the view is deleted first.
            QMetaObject::invokeMethod(
                view,
                [view, load, document = std::move(document), error, failure]() mutable {
                    view->finishLoad(load, std::move(document), error, failure);
                },
                Qt::QueuedConnection);
        }
        --g_loadsInProgress;
    }));
    viewport()->update();
}

// Does not stop the read; it only cuts the tie, so that the result has nowhere to go.
void PdfView::dropLoad()
{
    if (!m_load) return;
    QMutexLocker lock(&m_load->mutex);
    m_load->view = nullptr;
    // Unlocked before the reset, which may delete the load and the mutex in it.
    lock.unlock();
    m_load.reset();
}

void PdfView::finishLoad(const std::shared_ptr<PdfViewLoad>& load, std::shared_ptr<PdfViewDocument> document,
                         const QString& error, PdfLoadFailure failure)
{
    if (load != m_load) return; // a load the view dropped after the result was on its way
    // Ends the load before any signal goes out, so that isLoading() is already false in the slots.
    // `load` is the caller's own reference and stays valid.
    dropLoad();
    m_loadFailure = failure;
    // Unlike in open, a pending destination or page is kept on failure, so a second try, for
    // example with a password, still goes there.
    if (!document) {
        m_errorText = error;
        viewport()->update();
        emit openFinished(false);
        return;
    }
    m_errorText.clear();
    showOpened(std::move(document));
    emit openFinished(true);
}

bool PdfView::isLoading() const { return bool(m_load); }

PdfLoadFailure PdfView::loadFailure() const { return m_loadFailure; }

int PdfView::loadsInProgress() { return g_loadsInProgress.load(); }

// Waits for the loads of all views. Results are delivered as queued events, so they arrive only
// when the event loop runs afterwards.
bool PdfView::waitForLoads(int timeoutMs) { return LoadPool()->waitForDone(timeoutMs); }

void PdfView::setPendingDestination(const QString& destination) { m_pendingDestination = destination; }

void PdfView::setPendingPage(int pageIndex) { m_pendingPage = pageIndex; }

void PdfView::close()
{
    dropLoad();
    m_pendingDestination.clear();
    m_pendingPage = -1;
    m_errorText.clear();
    // Without a document, only the load and the pending target are dropped and no signal is sent.
    if (!m_document) return;
    setDocument(nullptr);
    emit documentChanged();
}

void PdfView::setDocument(std::shared_ptr<PdfViewDocument> document)
{
    m_renderer->setDocument(document);
    m_document = std::move(document);
    m_links.clear();
    const bool hadHistory = !m_back.isEmpty() || !m_forward.isEmpty();
    m_back.clear();
    m_forward.clear();

    const int count = m_document ? m_document->pageCount() : 0;
    // Every page is taken to be as large as the first until its own size is read, so that a long
    // document can be laid out without reading each page. m_sizeKnown tells which entries are
    // real.
    m_sizes = QList<QSizeF>(count, m_document ? m_document->pageSize(0) : QSizeF());
    m_sizeKnown = QList<bool>(count, false);
    if (count > 0) m_sizeKnown[0] = true;
    m_currentPage = 0;

    m_followScroll = false;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    m_followScroll = true;
    // The old position belongs to another document, so it is not kept.
    relayout(false);
    readSizesInView();
    if (hadHistory) emit historyChanged();
    if (m_document) emit currentPageChanged(0);
    viewport()->update();
}

bool PdfView::isOpen() const { return bool(m_document); }

QString PdfView::fileName() const { return m_document ? m_document->fileName() : QString(); }

QString PdfView::errorText() const { return m_errorText; }

int PdfView::pageCount() const { return m_document ? m_document->pageCount() : 0; }

QSizeF PdfView::pageSize(int pageIndex) const
{
    if (!m_document || pageIndex < 0 || pageIndex >= pageCount()) return QSizeF();
    // While m_sizes holds only the assumed size, the document is asked; the answer is not stored,
    // as that would need a new layout.
    return m_sizeKnown[pageIndex] ? m_sizes[pageIndex] : m_document->pageSize(pageIndex);
}

// In viewport coordinates: the page's place in the column less the scroll offset, so it can lie
// outside the visible area.
QRect PdfView::pageGeometry(int pageIndex) const
{
    if (!m_document || pageIndex < 0 || pageIndex >= m_tops.size()) return QRect();
    return pageRect(pageIndex).translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
}

int PdfView::currentPage() const { return m_document ? m_currentPage : -1; }

// Refuses an index out of range, and callers rely on that: an unknown destination gives -1, and
// "previous page" on the first page asks for -1 too.
bool PdfView::goToPage(int pageIndex)
{
    if (!m_document || pageIndex < 0 || pageIndex >= pageCount()) return false;
    jumpTo({pageIndex, 0}, true);
    return true;
}

int PdfView::destinationPage(const QString& destination) const
{
    return m_document ? m_document->destinationPageIndex(destination) : -1;
}

bool PdfView::goToDestination(const QString& destination) { return goToPage(destinationPage(destination)); }

QString PdfView::pageText(int pageIndex) const { return m_document ? m_document->pageText(pageIndex) : QString(); }

QList<PdfLink> PdfView::pageLinks(int pageIndex) const
{
    if (!m_document || pageIndex < 0 || pageIndex >= pageCount()) return {};
    return cachedLinks(pageIndex);
}

// For painting: never reads the document and returns null when the links are not known yet.
const QList<PdfLink>* PdfView::knownLinks(int pageIndex) const
{
    const auto it = m_links.constFind(pageIndex);
    if (it != m_links.constEnd()) return &*it;
    return m_renderer->links(pageIndex);
}

// Takes links the renderer has already read, else reads them from the document here. They are kept
// until setDocument clears them, so each page is read at most once this way.
const QList<PdfLink>& PdfView::cachedLinks(int pageIndex) const
{
    auto it = m_links.find(pageIndex);
    if (it == m_links.end()) {
        const QList<PdfLink>* read = m_renderer->links(pageIndex);
        it = m_links.insert(pageIndex, read ? *read : m_document->links(pageIndex));
    }
    return *it;
}

void PdfView::setLinkBounds(const QStringList& folders) { m_linkBounds = folders; }

// Without folders set, the limit follows the document shown, so it can change after a link has
// opened another file.
QStringList PdfView::linkBounds() const
{
    if (!m_linkBounds.isEmpty()) return m_linkBounds;
    const QString file = fileName();
    return file.isEmpty() ? QStringList() : QStringList{DefaultLinkBound(file)};
}

// A slot that sets `handled` to true takes the link over. The pointer leads to a local variable,
// so such a slot must be connected directly, not queued.
void PdfView::activateLink(const PdfLink& link)
{
    bool handled = false;
    emit linkActivated(link, &handled);
    if (!handled) followLink(link);
}

void PdfView::followLink(const PdfLink& link)
{
    switch (link.kind) {
    case PdfLink::Kind::Goto: {
        // A page index goes before a name. If neither leads to a page, goToPage refuses the -1.
        const int page = link.destPageIndex >= 0 ? link.destPageIndex : destinationPage(link.destName);
        goToPage(page);
        break;
    }
    case PdfLink::Kind::Action:
        switch (link.action) {
        case PdfLink::Action::FirstPage:
            goToPage(0);
            break;
        case PdfLink::Action::PreviousPage:
            goToPage(m_currentPage - 1);
            break;
        case PdfLink::Action::NextPage:
            goToPage(m_currentPage + 1);
            break;
        case PdfLink::Action::LastPage:
            goToPage(pageCount() - 1);
            break;
        case PdfLink::Action::Back:
            goBack();
            break;
        case PdfLink::Action::Forward:
            goForward();
            break;
        default:
            break;
        }
        break;
    case PdfLink::Kind::GotoRemote:
    case PdfLink::Kind::Launch: {
        const QString target = link.targetPath;
        if (IsWebAddress(target)) {
            if (DesktopServices::isAllowedWebAddress(target))
                DesktopServices::instance()->openWebAddress(target);
            else
                WriteLog(QStringLiteral("PDF link to \"%1\" not followed: not a web address.").arg(target));
            break;
        }
        // Must come before the check of the bounds: that check resolves symbolic links only for a
        // path that exists.
        if (!QFileInfo(target).isFile()) {
            WriteLog(QStringLiteral("PDF link to \"%1\" not followed: the file does not exist.").arg(link.fileName));
            break;
        }
        if (!IsInsideLinkBounds(target, linkBounds())) {
            WriteLog(QStringLiteral("PDF link to \"%1\" not followed: it leads outside the application.").arg(target));
            break;
        }
        // A remote jump always counts as a PDF whatever its suffix; a launch link does so only
        // with the suffix pdf, in any case.
        const bool pdf = link.kind == PdfLink::Kind::GotoRemote
            || QFileInfo(target).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
        if (pdf) {
            // Keeps the current document when the target cannot be opened.
            if (!link.destName.isEmpty())
                setPendingDestination(link.destName);
            else
                setPendingPage(link.destPageIndex);
            QString error;
            // A successful open clears the history, so goBack does not return to the document that
            // held the link.
            if (!open(target, &error)) WriteLog(QStringLiteral("PDF link not followed: %1").arg(error));
        } else if (DesktopServices::isOpenableLaunchTarget(target)) {
            DesktopServices::instance()->openFile(target);
        } else {
            WriteLog(QStringLiteral("PDF launch link to \"%1\" refused: not a document.").arg(target));
        }
        break;
    }
    case PdfLink::Kind::Uri:
        if (DesktopServices::isAllowedWebAddress(link.url))
            DesktopServices::instance()->openWebAddress(link.url);
        else
            WriteLog(QStringLiteral("PDF link to \"%1\" refused: not an http, https or mailto address.").arg(link.url));
        break;
    case PdfLink::Kind::JavaScript:
    case PdfLink::Kind::Other:
        break;
    }
}

PdfView::ZoomMode PdfView::zoomMode() const { return m_zoomMode; }

void PdfView::setZoomMode(ZoomMode mode)
{
    if (m_zoomMode == mode) return;
    m_zoomMode = mode;
    relayout(true);
    readSizesInView();
    // relayout reports only a changed scale. This covers a new mode that happens to give the same
    // scale; when the scale changes too, slots run twice.
    emit zoomChanged();
}

int PdfView::zoom() const
{
    if (m_zoomMode == ZoomMode::Fixed || !m_document) return m_zoom;
    // In a fit mode the percentage is worked out from the scale, which is pixels per point. At 96
    // dpi, a scale of 1.0 gives 1.0 * 72 / 96 * 100 = 75.
    return qRound(m_scale * 72.0 / logicalDpiX() * 100.0);
}

void PdfView::setZoom(int percent)
{
    const int zoom = qBound(kMinZoom, percent, kMaxZoom);
    if (m_zoomMode == ZoomMode::Fixed && m_zoom == zoom) return;
    m_zoom = zoom;
    m_zoomMode = ZoomMode::Fixed;
    relayout(true);
    readSizesInView();
    emit zoomChanged();
}

namespace {
// Must stay in ascending order, since zoomIn takes the first larger step and zoomOut the first
// smaller one from the end. From 110, zooming in gives 125 and zooming out 100.
constexpr int kZoomSteps[] = {10, 25, 33, 50, 67, 75, 100, 125, 150, 200, 250, 300, 400};
} // namespace

void PdfView::zoomIn()
{
    // The zoom in effect, also in a fit mode, so stepping starts from what is on screen; setZoom
    // then leaves the fit mode.
    const int now = zoom();
    for (int step : kZoomSteps)
        if (step > now) return setZoom(step);
    setZoom(kMaxZoom);
}

void PdfView::zoomOut()
{
    const int now = zoom();
    for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
        if (*it < now) return setZoom(*it);
    setZoom(kMinZoom);
}

void PdfView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Only the direction counts: one event moves one step however far the wheel turned.
        const int delta = event->angleDelta().y();
        if (delta > 0)
            zoomIn();
        else if (delta < 0)
            zoomOut();
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void PdfView::setLinkFramesVisible(bool visible)
{
    if (m_linkFrames == visible) return;
    m_linkFrames = visible;
    viewport()->update();
}

bool PdfView::canGoBack() const { return !m_back.isEmpty(); }

bool PdfView::canGoForward() const { return !m_forward.isEmpty(); }

void PdfView::goBack()
{
    if (m_back.isEmpty()) return;
    // The present position goes to the other list before the jump. The jump itself is not
    // remembered, since that would clear the forward list just filled.
    m_forward.append(position());
    const Position target = m_back.takeLast();
    jumpTo(target, false);
    emit historyChanged();
}

void PdfView::goForward()
{
    if (m_forward.isEmpty()) return;
    m_back.append(position());
    const Position target = m_forward.takeLast();
    jumpTo(target, false);
    emit historyChanged();
}

bool PdfView::print(const QString& printer)
{
    if (!m_document) return false;
    // Hands over the file on disk, not the rendered pages.
    return DesktopServices::instance()->printFile(m_document->fileName(), printer);
}

void PdfView::setCacheLimit(qint64 bytes) { m_renderer->setCacheLimit(bytes); }

// Layout ------------------------------------------------------------------------------------

double PdfView::fitScale() const
{
    const double dpiScale = logicalDpiX() / 72.0;
    if (!m_document || m_sizes.isEmpty() || m_zoomMode == ZoomMode::Fixed) return m_zoom / 100.0 * dpiScale;
    // Fitting goes by the first page alone, so the scale does not change as other sizes are
    // learned; a wider page later on needs the horizontal scroll bar.
    const QSizeF base = m_sizes.first();
    const double width = qMax(40, viewport()->width() - 2 * kGap);
    const double height = qMax(40, viewport()->height() - 2 * kGap);
    // A viewport 816 pixels wide leaves 800 between the gaps; a page 612 points wide then gets
    // about 1.307 pixels per point, which is 98 percent at 96 dpi.
    double scale = width / base.width();
    if (m_zoomMode == ZoomMode::FitPage) scale = qMin(scale, height / base.height());
    // The zoom limits hold for fitting too, converted to pixels per point.
    return qBound(kMinZoom / 100.0 * dpiScale, scale, kMaxZoom / 100.0 * dpiScale);
}

QSize PdfView::pixelSize(int pageIndex) const
{
    const QSizeF size = m_sizes[pageIndex];
    // At least one pixel each way, because position and linkAt divide by these numbers.
    return QSize(qMax(1, qRound(size.width() * m_scale)), qMax(1, qRound(size.height() * m_scale)));
}

void PdfView::relayout(bool keepPosition)
{
    // Measured before the scale and the tops change, as it is worked out from both.
    const Position kept = keepPosition ? position() : Position();
    // The earlier value is put back at the end, so that a nested call does not end the layout of
    // the outer one. While the flag is set, scrolling only repaints and reads no half-built tops.
    const bool wasInLayout = m_inLayout;
    m_inLayout = true;
    const double oldScale = m_scale;
    m_scale = fitScale();
    const int count = pageCount();
    m_tops.resize(count);
    // Pages 100 and 50 pixels high get the tops 8 and 116, and the content height becomes 174.
    int y = kGap, widest = 0;
    for (int i = 0; i < count; ++i) {
        const QSize size = pixelSize(i);
        m_tops[i] = y;
        y += size.height() + kGap;
        widest = qMax(widest, size.width());
    }
    m_contentHeight = count > 0 ? y : 0;
    m_contentWidth = count > 0 ? widest + 2 * kGap : 0;
    updateScrollBars();
    if (keepPosition && count > 0) scrollToPosition(kept);
    m_inLayout = wasInLayout;
    requestPagesInView();
    viewport()->update();
    // Reports a scale that changed without a zoom command, as when the window is resized in a fit
    // mode.
    if (m_scale != oldScale) emit zoomChanged();
}

void PdfView::updateScrollBars()
{
    const bool follow = m_followScroll;
    // A new range can clamp the scroll value; that shift must not count as the user moving to
    // another page.
    m_followScroll = false;
    const QSize view = viewport()->size();
    verticalScrollBar()->setRange(0, qMax(0, m_contentHeight - view.height()));
    // Keeps 30 pixels of the last screen in sight when paging.
    verticalScrollBar()->setPageStep(qMax(1, view.height() - 30));
    verticalScrollBar()->setSingleStep(qMax(10, view.height() / 20));
    horizontalScrollBar()->setRange(0, qMax(0, m_contentWidth - view.width()));
    horizontalScrollBar()->setPageStep(qMax(1, view.width()));
    horizontalScrollBar()->setSingleStep(20);
    m_followScroll = follow;
}

QRect PdfView::pageRect(int pageIndex) const
{
    const QSize size = pixelSize(pageIndex);
    // Pages are centred in the wider of content and viewport: an 800 pixel page in a 1000 pixel
    // viewport starts at 100.
    const int width = qMax(m_contentWidth, viewport()->width());
    return QRect(QPoint(qMax(kGap, (width - size.width()) / 2), m_tops[pageIndex]), size);
}

int PdfView::pageAtY(int y) const
{
    if (m_tops.isEmpty()) return -1;
    // Finds the first top below y and steps back one. The gap under a page thus belongs to that
    // page: with the tops 8 and 116, y = 110 gives page 0. Points above the first page or below
    // the last are clamped to those pages.
    const auto it = std::upper_bound(m_tops.cbegin(), m_tops.cend(), y);
    return qBound(0, int(it - m_tops.cbegin()) - 1, int(m_tops.size()) - 1);
}

void PdfView::pagesInView(int* first, int* last, bool withMargin) const
{
    const int top = verticalScrollBar()->value();
    const int height = viewport()->height();
    *first = pageAtY(top);
    *last = pageAtY(top + height);
    // The margin is one viewport height above and below, but at most kMarginPages pages on each
    // side. Without pages both results are -1.
    if (!withMargin || *first < 0) return;
    *first = qMax(pageAtY(top - height), *first - kMarginPages);
    *last = qMin(pageAtY(top + 2 * height), *last + kMarginPages);
}

void PdfView::readSizesInView()
{
    if (!m_document || m_inLayout) return;
    // A corrected size moves the pages below it and can bring others into view, whose sizes are
    // then read in the next round. The limit of four keeps this from going on for long; what is
    // left is corrected by later scrolling or rendering.
    for (int round = 0; round < 4; ++round) {
        int first = 0, last = -1;
        pagesInView(&first, &last, true);
        bool changed = false;
        for (int i = qMax(0, first); i <= last; ++i) {
            if (m_sizeKnown[i]) continue;
            QSizeF size;
            // A page being rendered holds the document; its size comes with its image.
            if (!m_document->tryPageSize(i, &size)) continue;
            m_sizeKnown[i] = true;
            if (size != m_sizes[i]) {
                m_sizes[i] = size;
                changed = true;
            }
        }
        if (!changed) break;
        relayout(true);
    }
}

// Reads sizes around a jump's target with pageSize and not tryPageSize, so that none is skipped:
// the target's own height must be right before a scroll value is worked out from it.
void PdfView::readSizesAround(int pageIndex)
{
    bool changed = false;
    for (int i = qMax(0, pageIndex - 1); i <= qMin(pageCount() - 1, pageIndex + 2); ++i) {
        if (m_sizeKnown[i]) continue;
        const QSizeF size = m_document->pageSize(i);
        m_sizeKnown[i] = true;
        if (size != m_sizes[i]) {
            m_sizes[i] = size;
            changed = true;
        }
    }
    if (changed) relayout(true);
}

// Hundredths of a dot per inch, as a whole number so that render keys compare exactly. A scale of
// 4/3 gives 9600 on a normal screen and 19200 at a device pixel ratio of 2.
int PdfView::resolution() const { return qRound(m_scale * 72.0 * devicePixelRatioF() * 100.0); }

void PdfView::requestPagesInView()
{
    if (!m_document || m_tops.isEmpty()) return;
    int first = 0, last = -1, marginFirst = 0, marginLast = -1;
    pagesInView(&first, &last, false);
    pagesInView(&marginFirst, &marginLast, true);
    const int dpi = resolution();
    // Collected in full before cancelling, since whatever is not in the set is dropped, including
    // requests for an earlier scale.
    QSet<PdfViewRenderKey> keep;
    for (int i = marginFirst; i <= marginLast; ++i) keep.insert({i, dpi, 0});
    m_renderer->cancelExcept(keep);
    // Pages in view first, nearest to the current page first; then the margin.
    for (int i = marginFirst; i <= marginLast; ++i) {
        const bool inView = i >= first && i <= last;
        const int distance = qAbs(i - m_currentPage);
        // With page 5 current, page 6 in view gets 999 and page 8 in the margin gets -3.
        m_renderer->request({i, dpi, 0}, (inView ? 1000 : 0) - distance);
    }
}

void PdfView::onRendered(const PdfViewRenderKey& key, const QSizeF& pageSize)
{
    // Fills in a size that readSizesInView had to skip while the page was being rendered.
    if (key.page >= 0 && key.page < m_sizeKnown.size() && !m_sizeKnown[key.page] && pageSize.isValid()) {
        m_sizeKnown[key.page] = true;
        if (pageSize != m_sizes[key.page]) {
            m_sizes[key.page] = pageSize;
            relayout(true);
        }
    }
    viewport()->update();
    emit pageRendered(key.page);
}

// Position and current page -----------------------------------------------------------------

PdfView::Position PdfView::position() const
{
    if (!m_document || m_tops.isEmpty() || m_tops.size() != m_sizes.size()) return {};
    const int page = qBound(0, m_currentPage, int(m_tops.size()) - 1);
    const int height = qMax(1, pixelSize(page).height());
    // The fraction of the page scrolled past, with 0 showing the gap above it. For a top of 116, a
    // height of 50 and a scroll value of 133 it is (133 - 108) / 50 = 0.5. It does not depend on
    // the scale, so it survives a zoom, and it is negative when the current page starts further
    // down the view.
    return {page, double(verticalScrollBar()->value() - (m_tops[page] - kGap)) / height};
}

void PdfView::scrollToPosition(const Position& position)
{
    if (m_tops.isEmpty()) return;
    const int page = qBound(0, position.page, int(m_tops.size()) - 1);
    const int y = m_tops[page] - kGap + qRound(position.offset * pixelSize(page).height());
    const bool follow = m_followScroll;
    // The current page stays as it is; a caller that wants another sets it itself.
    m_followScroll = false;
    verticalScrollBar()->setValue(y);
    m_followScroll = follow;
}

void PdfView::setCurrentPage(int pageIndex)
{
    if (pageIndex < 0 || pageIndex == m_currentPage) return;
    m_currentPage = pageIndex;
    emit currentPageChanged(pageIndex);
}

void PdfView::trackCurrentPage()
{
    if (!m_document || m_tops.isEmpty()) return;
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    int first = 0, last = -1;
    pagesInView(&first, &last, false);
    // The page with the most visible pixels becomes current; on a tie the upper one stays, as only
    // a larger value replaces it.
    int best = first, bestVisible = -1;
    for (int i = first; i <= last; ++i) {
        const int visible = qMin(bottom, m_tops[i] + pixelSize(i).height()) - qMax(top, m_tops[i]);
        if (visible > bestVisible) {
            best = i;
            bestVisible = visible;
        }
    }
    setCurrentPage(best);
}

void PdfView::jumpTo(Position target, bool remember)
{
    if (!m_document) return;
    target.page = qBound(0, target.page, pageCount() - 1);
    // Done before the position is taken, because new sizes can lay the pages out again.
    readSizesAround(target.page);
    if (remember) {
        const Position here = position();
        // A jump to the place already shown leaves no entry, so going back always leads somewhere
        // else.
        if (here.page != target.page || std::abs(here.offset - target.offset) > 0.001) {
            m_back.append(here);
            if (m_back.size() > kHistoryLimit) m_back.removeFirst();
            // A new jump after going back starts another path, so the old way forward no longer
            // applies.
            m_forward.clear();
            emit historyChanged();
        }
    }
    scrollToPosition(target);
    // Set outright and not worked out from the view: near the end the scroll range can stop before
    // a short page reaches the top, and another page would then count as the most visible.
    setCurrentPage(target.page);
    readSizesInView();
    // Asked for here as well, because no scroll event comes when the scroll value did not change.
    requestPagesInView();
    viewport()->update();
}

// Events ------------------------------------------------------------------------------------

void PdfView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Dark));
    // Only when nothing else can be shown; a document already open stays on screen during a load.
    if (m_load && !m_document) {
        painter.setPen(palette().color(QPalette::BrightText));
        painter.drawText(viewport()->rect().adjusted(kGap, kGap, -kGap, -kGap), Qt::AlignCenter | Qt::TextWordWrap,
                         tr("Loading %1 ...").arg(QFileInfo(m_load->fileName).fileName()));
    }
    if (!m_document || m_tops.isEmpty()) return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const int dpi = resolution();
    int first = 0, last = -1;
    pagesInView(&first, &last, false);
    for (int i = first; i <= last; ++i) {
        const QRect rect = pageRect(i).translated(-offset);
        if (!rect.intersects(event->rect())) continue;
        painter.fillRect(rect, Qt::white);
        if (const QPixmap* pixmap = m_renderer->pixmap({i, dpi, 0})) {
            painter.drawPixmap(rect, *pixmap);
        } else {
            // Until the page arrives at this size, an image of another size stands in.
            const QPixmap other = m_renderer->latestPixmap(i);
            if (!other.isNull()) painter.drawPixmap(rect, other);
        }
        painter.setPen(QColor(0, 0, 0, 90));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect.adjusted(-1, -1, 0, 0));
        if (m_linkFrames) {
            // Uses knownLinks, so that painting never reads the document; frames appear once the
            // links are known.
            if (const QList<PdfLink>* links = knownLinks(i)) {
                painter.setPen(QPen(QColor(0, 0, 255), 1));
                for (const PdfLink& link : *links) {
                    if (!link.framed) continue;
                    // Link areas are fractions of the page: an x of 0.25 on a page 800 pixels wide
                    // lies 200 pixels from its left edge.
                    const QRectF area(rect.x() + link.area.x() * rect.width(), rect.y() + link.area.y() * rect.height(),
                                      link.area.width() * rect.width(), link.area.height() * rect.height());
                    painter.drawRect(area);
                }
            }
        }
    }
}

void PdfView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The viewport size decides the scale in the fit modes and the scroll ranges in all modes.
    relayout(true);
    readSizesInView();
}

void PdfView::scrollContentsBy(int dx, int dy)
{
    Q_UNUSED(dx);
    Q_UNUSED(dy);
    // The distances are not used, because paintEvent works out each page's place from the scroll
    // bars.
    viewport()->update();
    if (m_inLayout) return;
    // Comes before the requests, whose priorities depend on the current page.
    if (m_followScroll) trackCurrentPage();
    readSizesInView();
    requestPagesInView();
}

void PdfView::keyPressEvent(QKeyEvent* event)
{
    if (!m_document) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Ctrl with a key not listed here goes on to the plain keys below, so Ctrl+Home acts like
    // Home.
    if (event->modifiers() & Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            zoomIn();
            event->accept();
            return;
        case Qt::Key_Minus:
            zoomOut();
            event->accept();
            return;
        case Qt::Key_0:
            setZoom(100);
            event->accept();
            return;
        default:
            break;
        }
    }
    switch (event->key()) {
    case Qt::Key_Up:
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_PageUp:
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Qt::Key_Left:
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Right:
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_Home:
        // Home and End leave no entry in the history, unlike jumps through goToPage.
        jumpTo({0, 0}, false);
        break;
    case Qt::Key_End:
        jumpTo({pageCount() - 1, 0}, false);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

bool PdfView::linkAt(const QPoint& viewportPoint, PdfLink* link) const
{
    if (!m_document || m_tops.isEmpty()) return false;
    const QPoint point = viewportPoint + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const int page = pageAtY(point.y());
    const QRect rect = pageRect(page);
    // Needed because pageAtY also names a page for points in the gaps and beside the page.
    if (!rect.contains(point)) return false;
    // Turned into fractions of the page, the unit of link areas, so the test holds at any zoom.
    // Where links overlap, the first in the list wins.
    const QPointF at(double(point.x() - rect.x()) / rect.width(), double(point.y() - rect.y()) / rect.height());
    for (const PdfLink& candidate : cachedLinks(page)) {
        if (candidate.area.contains(at)) {
            *link = candidate;
            return true;
        }
    }
    return false;
}

void PdfView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_document) {
        m_pressed = true;
        m_pressPoint = event->position().toPoint();
        event->accept();
        return;
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void PdfView::mouseMoveEvent(QMouseEvent* event)
{
    // With a button down the cursor is left alone, and no links are looked up during a drag.
    if (event->buttons() == Qt::NoButton) {
        PdfLink link;
        viewport()->setCursor(linkAt(event->position().toPoint(), &link) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void PdfView::mouseReleaseEvent(QMouseEvent* event)
{
    // A click is a press and a release of the left button less than the system's drag distance
    // apart, so a drag that ends on a link does not follow it.
    const bool click = m_pressed && event->button() == Qt::LeftButton
        && (event->position().toPoint() - m_pressPoint).manhattanLength() < QApplication::startDragDistance();
    m_pressed = false;
    // A copy, since following the link can open another document and clear the cache that holds
    // the original.
    PdfLink link;
    if (click && linkAt(event->position().toPoint(), &link)) {
        event->accept();
        activateLink(link);
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}
