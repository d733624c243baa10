/*
 * Builds a tool bar that steers one PdfView and shows its state. Buttons and the page box only
 * call the view; the view's signals then run refresh, which reads everything back from it, so the
 * bar keeps no copy of page or zoom. The view must outlive the bar's use of it, since only a plain
 * pointer is held.
 */
#include "viewercommon/PdfToolBar.h"

#include "viewercommon/PdfView.h"
#include "viewercommon/StandardKeys.h"

#include <QAction>
#include <QIntValidator>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>

TPdfToolBar::TPdfToolBar(PdfView* view, QWidget* parent) : QToolBar(parent), m_view(view)
{
    setObjectName(QStringLiteral("PdfToolBar"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextOnly);

    actZoomOut = addAction(QStringLiteral("\u2212"), m_view, &PdfView::zoomOut);
    actZoomOut->setObjectName(QStringLiteral("actZoomOut"));
    actZoomOut->setShortcuts(StandardKeys(QKeySequence::ZoomOut, QKeySequence(Qt::CTRL | Qt::Key_Minus)));
    actZoomOut->setToolTip(
        QStringLiteral("Zoom out (%1)").arg(actZoomOut->shortcut().toString(QKeySequence::NativeText)));
    lblZoom = new QLabel(this);
    lblZoom->setObjectName(QStringLiteral("lblZoom"));
    // Room for the largest zoom, so that the buttons beside the label do not shift as the number
    // changes.
    lblZoom->setMinimumWidth(lblZoom->fontMetrics().horizontalAdvance(QStringLiteral("400% ")));
    lblZoom->setAlignment(Qt::AlignCenter);
    addWidget(lblZoom);
    actZoomIn = addAction(QStringLiteral("+"), m_view, &PdfView::zoomIn);
    actZoomIn->setObjectName(QStringLiteral("actZoomIn"));
    // Ctrl with "=" as well: the plus of most keyboards needs Shift.
    QList<QKeySequence> zoomIn = StandardKeys(QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Plus));
    if (!zoomIn.contains(QKeySequence(Qt::CTRL | Qt::Key_Equal))) zoomIn << QKeySequence(Qt::CTRL | Qt::Key_Equal);
    actZoomIn->setShortcuts(zoomIn);
    actZoomIn->setToolTip(QStringLiteral("Zoom in (%1)").arg(actZoomIn->shortcut().toString(QKeySequence::NativeText)));
    actFitWidth =
        addAction(QStringLiteral("Fit Width"), this, [this] { m_view->setZoomMode(PdfView::ZoomMode::FitWidth); });
    actFitWidth->setObjectName(QStringLiteral("actFitWidth"));
    actFitWidth->setCheckable(true);
    actFitPage =
        addAction(QStringLiteral("Fit Page"), this, [this] { m_view->setZoomMode(PdfView::ZoomMode::FitPage); });
    actFitPage->setObjectName(QStringLiteral("actFitPage"));
    actFitPage->setCheckable(true);
    addSeparator();

    auto* pageLabel = new QLabel(QStringLiteral("Page "), this);
    addWidget(pageLabel);
    edtPage = new QLineEdit(this);
    edtPage->setObjectName(QStringLiteral("edtPage"));
    // The upper limit is fixed and not the page count, which GoToTypedPage checks. With a
    // validator set, Enter in an empty box sends no returnPressed.
    edtPage->setValidator(new QIntValidator(1, 999999, edtPage));
    edtPage->setMaximumWidth(edtPage->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    edtPage->setAlignment(Qt::AlignRight);
    edtPage->setToolTip(QStringLiteral("Type a page number and press Enter"));
    addWidget(edtPage);
    lblPageCount = new QLabel(this);
    lblPageCount->setObjectName(QStringLiteral("lblPageCount"));
    addWidget(lblPageCount);
    actGoToPage = addAction(QStringLiteral("Go"), this, [this] { GoToTypedPage(); });
    actGoToPage->setObjectName(QStringLiteral("actGoToPage"));
    actGoToPage->setToolTip(QStringLiteral("Go to the page typed"));
    connect(edtPage, &QLineEdit::returnPressed, this, [this] { GoToTypedPage(); });

    connect(m_view, &PdfView::documentChanged, this, &TPdfToolBar::refresh);
    connect(m_view, &PdfView::currentPageChanged, this, &TPdfToolBar::refresh);
    connect(m_view, &PdfView::zoomChanged, this, &TPdfToolBar::refresh);
    // The view may already show a document, for which no signal will come any more.
    refresh();
}

bool TPdfToolBar::GoToTypedPage()
{
    bool ok = false;
    const int page = edtPage->text().trimmed().toInt(&ok);
    // The box counts from 1 and the view from 0, so typing 5 goes to index 4. When that page is
    // already the current one, goToPage is not called: the view does not scroll and its history
    // gets no entry.
    const bool moved = ok && page >= 1 && page <= m_view->pageCount()
        && (m_view->currentPage() == page - 1 || m_view->goToPage(page - 1));
    refresh();
    // Gives the keyboard back to the view, so that the arrow and page keys scroll again.
    m_view->setFocus();
    return moved;
}

void TPdfToolBar::refresh()
{
    const bool open = m_view->isOpen();
    for (QAction* action : {actZoomOut, actZoomIn, actFitWidth, actFitPage, actGoToPage}) action->setEnabled(open);
    edtPage->setEnabled(open);
    // Without a document the box and the zoom label are empty and the count shows 0.
    const int count = open ? m_view->pageCount() : 0;
    edtPage->setText(open ? QString::number(m_view->currentPage() + 1) : QString());
    lblPageCount->setText(QStringLiteral(" of %1 ").arg(count));
    lblZoom->setText(open ? QStringLiteral("%1%").arg(m_view->zoom()) : QString());
    actFitWidth->setChecked(m_view->zoomMode() == PdfView::ZoomMode::FitWidth);
    actFitPage->setChecked(m_view->zoomMode() == PdfView::ZoomMode::FitPage);
}
