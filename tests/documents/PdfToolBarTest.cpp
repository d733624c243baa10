// The PDF tab's tool bar: zoom out and in, fit width and fit page, page N of M with go-to, and the
// keys Ctrl+plus, Ctrl+minus, Ctrl+0 and Ctrl+wheel, used as a person uses them.

#include "documents/UFramePDF.h"
#include "support/TestSupport.h"
#include "viewercommon/PdfToolBar.h"
#include "viewercommon/PdfView.h"

#include "PdfBuilder.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

using testsupport::WriteFile;

namespace {

// Owns one shown frame with an open document for the length of a test. The checks in the
// constructor are EXPECT, because gtest's ASSERT cannot be used in a constructor: a failed open is
// recorded but the test body still runs.
struct ShownFrame {
    explicit ShownFrame(const QString& file)
    {
        frame.resize(700, 500);
        frame.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
        EXPECT_EQ(frame.OpenPDF(file, QStringLiteral("0001\\m1\\doc.pdf")), 1);
    }
    // Presses the real button that the tool bar made for the action, so a button that is absent or
    // disabled fails here, where triggering the action would hide it. A failed ASSERT leaves only
    // this helper, not the calling test.
    void click(QAction* action)
    {
        auto* button = qobject_cast<QToolButton*>(frame.PdfToolBar->widgetForAction(action));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    PdfView* view() const { return frame.FoxitPDFSDK1; }
    TPdfToolBar* bar() const { return frame.PdfToolBar; }
    TFramePDF frame;
};

// Gives back the path of the written file, or an empty string when writing fails.
QString Document(const QTemporaryDir& dir, int pages)
{
    ectdgen::PdfDocument doc;
    doc.title = QStringLiteral("Tool bar");
    doc.pages = pages;
    const QString path = dir.filePath(QStringLiteral("doc.pdf"));
    return WriteFile(path, ectdgen::BuildPdf(doc)) ? path : QString();
}

} // namespace

TEST(PdfToolBar, IsDisabledUntilADocumentIsOpen)
{
    TFramePDF frame;
    ASSERT_NE(frame.PdfToolBar, nullptr);
    EXPECT_FALSE(frame.PdfToolBar->actZoomIn->isEnabled());
    EXPECT_FALSE(frame.PdfToolBar->actGoToPage->isEnabled());
    EXPECT_FALSE(frame.PdfToolBar->edtPage->isEnabled());
}

TEST(PdfToolBar, ZoomButtonsChangeTheZoomAndFitButtonsTheMode)
{
    QTemporaryDir dir;
    ShownFrame shown(Document(dir, 4));
    EXPECT_EQ(shown.bar()->lblPageCount->text().trimmed(), QStringLiteral("of 4"));
    EXPECT_EQ(shown.bar()->edtPage->text(), QStringLiteral("1"));
    EXPECT_TRUE(shown.bar()->actFitWidth->isChecked());

    // The fitted zoom depends on the frame's size, so it is read first and the step is only
    // compared with it.
    const int fitted = shown.view()->zoom();
    shown.click(shown.bar()->actZoomIn);
    EXPECT_EQ(shown.view()->zoomMode(), PdfView::ZoomMode::Fixed);
    EXPECT_GT(shown.view()->zoom(), fitted);
    EXPECT_FALSE(shown.bar()->actFitWidth->isChecked());
    // Only %1 is replaced and the last percent sign stays: a zoom of 75 reads "75%".
    EXPECT_EQ(shown.bar()->lblZoom->text(), QStringLiteral("%1%").arg(shown.view()->zoom()));

    // A fixed start makes the steps exact: from 100, two clicks give 75 and then 67.
    shown.view()->setZoom(100);
    shown.click(shown.bar()->actZoomOut);
    EXPECT_EQ(shown.view()->zoom(), 75);
    shown.click(shown.bar()->actZoomOut);
    EXPECT_EQ(shown.view()->zoom(), 67);
    shown.view()->setZoom(400);
    shown.click(shown.bar()->actZoomIn);
    EXPECT_EQ(shown.view()->zoom(), 400) << "the top step stays";
    shown.view()->setZoom(10);
    shown.click(shown.bar()->actZoomOut);
    EXPECT_EQ(shown.view()->zoom(), 10) << "the bottom step stays";

    shown.click(shown.bar()->actFitPage);
    EXPECT_EQ(shown.view()->zoomMode(), PdfView::ZoomMode::FitPage);
    EXPECT_TRUE(shown.bar()->actFitPage->isChecked());
    // Kept before the mode changes, since fit width replaces the zoom it is compared with.
    const int page = shown.view()->zoom();
    shown.click(shown.bar()->actFitWidth);
    EXPECT_EQ(shown.view()->zoomMode(), PdfView::ZoomMode::FitWidth);
    EXPECT_GT(shown.view()->zoom(), page) << "a portrait page in a wide frame: fit width is larger";
}

TEST(PdfToolBar, ThePageBoxGoesToThePageTypedAndFollowsTheView)
{
    QTemporaryDir dir;
    ShownFrame shown(Document(dir, 6));
    QLineEdit* box = shown.bar()->edtPage;

    // Selecting first makes the typed digit replace the number in the box. Without it "4" would be
    // added to the "1" already there. The box counts from 1 and the view from 0, so 4 leads to
    // index 3.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("4"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(shown.view()->currentPage(), 3);

    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("6"));
    // No Return is pressed here, so the move to index 5 comes from the button alone.
    shown.click(shown.bar()->actGoToPage);
    EXPECT_EQ(shown.view()->currentPage(), 5);
    EXPECT_EQ(box->text(), QStringLiteral("6"));

    // A page outside the document moves nothing and puts the current page back in the box.
    box->selectAll();
    // 60 lies past the sixth and last page.
    QTest::keyClicks(box, QStringLiteral("60"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(shown.view()->currentPage(), 5);
    EXPECT_EQ(box->text(), QStringLiteral("6"));

    // Moving in the view shows in the box.
    shown.view()->goToPage(1);
    EXPECT_EQ(box->text(), QStringLiteral("2"));
}

TEST(PdfToolBar, CtrlPlusMinusZeroAndCtrlWheelZoom)
{
    QTemporaryDir dir;
    ShownFrame shown(Document(dir, 3));
    PdfView* view = shown.view();
    view->setZoom(100);
    view->setFocus();

    struct Step {
        Qt::Key key;
        int expected;
    };
    // The steps build on each other: 100 to 125, 150, back to 125, then Ctrl+0 returns to 100.
    // Changing one step shifts the expected values after it. Key_Equal stands in for plus typed
    // without Shift.
    for (const Step s :
         {Step{Qt::Key_Plus, 125}, Step{Qt::Key_Equal, 150}, Step{Qt::Key_Minus, 125}, Step{Qt::Key_0, 100}}) {
        QTest::keyClick(view, s.key, Qt::ControlModifier);
        EXPECT_EQ(view->zoom(), s.expected) << s.key;
        EXPECT_EQ(shown.bar()->lblZoom->text(), QStringLiteral("%1%").arg(s.expected));
    }
    // Without Ctrl, plus does not zoom.
    QTest::keyClick(view, Qt::Key_Plus);
    EXPECT_EQ(view->zoom(), 100);

    auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at(view->viewport()->width() / 2.0, view->viewport()->height() / 2.0);
        // The pixel delta is left empty, so only the angle delta carries the movement. Qt counts
        // it in eighths of a degree, and 120 is one notch of a common wheel.
        QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        // sendEvent delivers at once, so the zoom can be read on the next line.
        QApplication::sendEvent(view->viewport(), &event);
    };
    wheel(120, Qt::ControlModifier);
    EXPECT_EQ(view->zoom(), 125);
    // Two notches down from 125 pass through 100 and end at 75.
    wheel(-120, Qt::ControlModifier);
    wheel(-120, Qt::ControlModifier);
    EXPECT_EQ(view->zoom(), 75);
    wheel(-120, Qt::NoModifier);
    EXPECT_EQ(view->zoom(), 75) << "a plain wheel scrolls";
}
