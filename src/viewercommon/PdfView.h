#pragma once
// PdfView: shows one PDF document (poppler) as a continuous column of pages. Pages are rendered
// off the main thread, only those in view plus a small margin, and kept in a bounded pixmap
// cache, so documents of thousands of pages scroll smoothly. Page numbers in this interface are
// zero-based page indexes.
//
// Links: a click on a link emits linkActivated with a handled flag. When no receiver sets it,
// the view follows the link itself: links within the document (and the standard page actions)
// move the view, a link to another PDF opens that file here at its page or named destination,
// a web link goes to the browser, a launch link to a document goes to its program; programs
// are never started, and no file outside the link bounds (the folders of the document's
// application, setLinkBounds) is opened. Receivers must be connected directly (same thread).
//
// Back and forward: jumps (goToPage, named destinations, followed links) are remembered per
// document; scrolling is not.

#include "viewercommon/PdfViewLink.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class PdfViewDocument;
class PdfViewRenderer;
struct PdfViewLoad;
struct PdfViewRenderKey;

class PdfView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class ZoomMode { Fixed, FitWidth, FitPage };

    explicit PdfView(QWidget* parent = nullptr);
    ~PdfView() override;

    // Opens a PDF. On failure (missing, unreadable or damaged file, password, no pages) answers
    // false with a text in `errorText` (also errorText()) and keeps the document shown before.
    // A pending destination (setPendingDestination) is applied once the file is open.
    bool open(const QString& fileName, QString* errorText = nullptr);
    // Shows a document read already (PdfViewDocument::load, on any thread), as open() does once
    // it has read the file: a pending destination or page is applied. False for none.
    bool openDocument(std::shared_ptr<PdfViewDocument> document);
    // The named destination, or else the page, that the next successful open() shows; used for a
    // link into another file before that file is opened. Cleared by that open (and by close).
    void setPendingDestination(const QString& destination);
    void setPendingPage(int pageIndex);
    void close();

    // Opens a PDF with the file read on a worker thread, so the window stays responsive however
    // large or damaged the file is. The view shows that it is loading; openFinished tells the
    // outcome (loadFailure() why it failed, errorText() in words). The document shown before stays
    // until the new one is there; a later open, openInBackground or close drops this one.
    // `password` unlocks a protected document.
    void openInBackground(const QString& fileName, const QString& password = QString());
    bool isLoading() const;
    PdfLoadFailure loadFailure() const;
    // Background loads of all views whose worker still reads its file.
    static int loadsInProgress();
    // Waits up to `timeoutMs` for the background loads to end; true when none is left. For the
    // program's exit: a load still reading when the libraries it uses are torn down would crash.
    static bool waitForLoads(int timeoutMs);

    bool isOpen() const;
    QString fileName() const;
    QString errorText() const;
    int pageCount() const;
    // Page size in points; invalid for a page outside the document.
    QSizeF pageSize(int pageIndex) const;
    // Where the page lies in the viewport (viewport coordinates); empty outside the document.
    QRect pageGeometry(int pageIndex) const;

    // The page in view (the one taking most of it); -1 without a document.
    int currentPage() const;
    // Shows the page at the top of the view (remembered for back). False outside the document.
    bool goToPage(int pageIndex);
    // Zero-based page of a named destination of the open document; -1 when there is none.
    int destinationPage(const QString& destination) const;
    bool goToDestination(const QString& destination);

    QString pageText(int pageIndex) const;
    QList<PdfLink> pageLinks(int pageIndex) const;
    // Follows a link as a click does: linkActivated first, then the view's own handling.
    void activateLink(const PdfLink& link);

    ZoomMode zoomMode() const;
    void setZoomMode(ZoomMode mode);
    // Zoom in percent (10..400); sets ZoomMode::Fixed.
    int zoom() const;
    void setZoom(int percent);
    // One step up or down the zoom steps (10 % to 400 %) from the zoom shown now; Fixed mode.
    // Ctrl+plus, Ctrl+minus and Ctrl+wheel do the same; Ctrl+0 shows 100 %.
    void zoomIn();
    void zoomOut();

    // The folders the view's own following of links to files may open files in (LinkBounds);
    // without any, the document's sequence folder (DefaultLinkBound).
    void setLinkBounds(const QStringList& folders);
    QStringList linkBounds() const;

    // Frames around the links of the pages in view.
    void setLinkFramesVisible(bool visible);

    bool canGoBack() const;
    bool canGoForward() const;
    void goBack();
    void goForward();

    // Prints the open document's file through the desktop (DesktopServices), on `printer` or
    // the default printer.
    bool print(const QString& printer = QString());

    // Upper bound of the rendered-page cache in bytes (default 128 MiB).
    void setCacheLimit(qint64 bytes);

signals:
    // A background open ended: true when the file is now shown.
    void openFinished(bool opened);
    void documentChanged();
    void currentPageChanged(int pageIndex);
    void linkActivated(const PdfLink& link, bool* handled);
    void historyChanged();
    // The zoom shown or the zoom mode changed.
    void zoomChanged();
    // A page image arrived from the renderer and is shown.
    void pageRendered(int pageIndex);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Position {
        int page = 0;
        double offset = 0; // how far the top of the view lies below the top of the page's
            // slot (page plus the gap above it), in page heights
    };

    void setDocument(std::shared_ptr<PdfViewDocument> document);
    void showOpened(std::shared_ptr<PdfViewDocument> document);
    void dropLoad();
    void finishLoad(const std::shared_ptr<PdfViewLoad>& load, std::shared_ptr<PdfViewDocument> document,
                    const QString& error, PdfLoadFailure failure);
    double fitScale() const; // device-independent pixels per point for the zoom mode
    QSize pixelSize(int pageIndex) const;
    void relayout(bool keepPosition);
    void updateScrollBars();
    void pagesInView(int* first, int* last, bool withMargin) const;
    void readSizesInView();
    void readSizesAround(int pageIndex);
    void requestPagesInView();
    int resolution() const;
    QRect pageRect(int pageIndex) const; // in content coordinates
    int pageAtY(int y) const;
    void trackCurrentPage();
    void setCurrentPage(int pageIndex);
    Position position() const;
    void scrollToPosition(const Position& position);
    void jumpTo(Position target, bool remember);
    bool linkAt(const QPoint& viewportPoint, PdfLink* link) const;
    const QList<PdfLink>& cachedLinks(int pageIndex) const;
    const QList<PdfLink>* knownLinks(int pageIndex) const;
    void followLink(const PdfLink& link);
    void onRendered(const PdfViewRenderKey& key, const QSizeF& pageSize);

    std::shared_ptr<PdfViewDocument> m_document;
    PdfViewRenderer* m_renderer = nullptr;
    QString m_errorText;
    PdfLoadFailure m_loadFailure = PdfLoadFailure::None;
    std::shared_ptr<PdfViewLoad> m_load; // the background open in progress
    QString m_pendingDestination;
    int m_pendingPage = -1;

    QList<QSizeF> m_sizes; // points; page 0's size for pages not yet read
    QList<bool> m_sizeKnown;
    QList<int> m_tops; // content y of each page
    double m_scale = 1;
    int m_contentWidth = 0;
    int m_contentHeight = 0;
    int m_currentPage = 0;
    bool m_followScroll = true; // user scrolling moves the current page
    bool m_inLayout = false;

    ZoomMode m_zoomMode = ZoomMode::FitWidth;
    int m_zoom = 100;
    bool m_linkFrames = false;
    QStringList m_linkBounds;

    mutable QHash<int, QList<PdfLink>> m_links;
    QList<Position> m_back;
    QList<Position> m_forward;
    QPoint m_pressPoint;
    bool m_pressed = false;
};
