#pragma once
// The small tool bar over a PdfView, shared by the PDF tab and the viewer program: zoom out,
// zoom in, fit width, fit page, and "page N of M" whose box goes to the page typed (Enter or the
// go button). It follows the view: page, page count, zoom and open document.

#include <QToolBar>

class PdfView;
class QAction;
class QLabel;
class QLineEdit;

class TPdfToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit TPdfToolBar(PdfView* view, QWidget* parent = nullptr);

    PdfView* View() const { return m_view; }
    QAction* actZoomOut = nullptr;
    QAction* actZoomIn = nullptr;
    QAction* actFitWidth = nullptr;
    QAction* actFitPage = nullptr;
    QAction* actGoToPage = nullptr;
    QLineEdit* edtPage = nullptr; // one-based page number
    QLabel* lblPageCount = nullptr; // "of M"
    QLabel* lblZoom = nullptr; // "125%"

    // Goes to the page typed in the box; a number outside the document puts the current page
    // back in the box. True when the view moved or already showed it.
    bool GoToTypedPage();

private:
    void refresh();

    PdfView* m_view;
};
