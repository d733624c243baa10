#include "foundation/LangModule.h"
#include "foundation/widgets/DblClickPageControl.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QList<QPixmap> images(int n)
{
    QList<QPixmap> list;
    for (int i = 0; i < n; ++i) {
        QPixmap pm(16, 16);
        pm.fill(QColor::fromHsv((i * 37) % 360, 200, 200));
        list << pm;
    }
    return list;
}

class PageControlTest : public ::testing::Test {
protected:
    TBRMRPageControl pc;
    void SetUp() override
    {
        pc.resize(900, 300);
        pc.SetImages(images(20));
        for (const char* caption : {"cover.pdf", "Validation Results", "form.pdf"}) {
            auto* page = new QLabel(QString::fromLatin1(caption));
            pc.addTab(page, QString::fromLatin1(caption));
        }
        pc.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pc));
    }
    QTabBar* bar() { return pc.tabBar(); }
    QPoint closePoint(int tab) { return pc.CloseImageArea(tab).center(); }
};

} // namespace

TEST_F(PageControlTest, ClickOnTheCloseImageReportsTheActiveTabAndThenTheChange)
{
    QSignalSpy clicks(&pc, &TBRMRPageControl::OnTabImageClick);
    QSignalSpy changes(&pc, &TBRMRPageControl::OnChange);
    pc.setCurrentIndex(2);
    changes.clear();
    QTest::mousePress(bar(), Qt::LeftButton, {}, closePoint(2));
    EXPECT_EQ(pc.MouseState(), TBRMRPageControl::msDown);
    QTest::mouseRelease(bar(), Qt::LeftButton, {}, closePoint(2));
    EXPECT_EQ(pc.MouseState(), TBRMRPageControl::msUp);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks[0][0].toInt(), 2);
    EXPECT_EQ(changes.count(), 1) << "the page-change notification follows the click";
}

TEST_F(PageControlTest, CloseAreaOfAnInactiveTabActivatesAndReportsIt)
{
    QSignalSpy clicks(&pc, &TBRMRPageControl::OnTabImageClick);
    pc.setCurrentIndex(2);
    QTest::mousePress(bar(), Qt::LeftButton, {}, closePoint(0));
    QTest::mouseRelease(bar(), Qt::LeftButton, {}, closePoint(0));
    EXPECT_EQ(pc.currentIndex(), 0);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks[0][0].toInt(), 0);
}

TEST_F(PageControlTest, AlwaysShownTabCannotBeClosedByItsImage)
{
    QSignalSpy clicks(&pc, &TBRMRPageControl::OnTabImageClick);
    pc.setCurrentIndex(1);
    QTest::mousePress(bar(), Qt::LeftButton, {}, closePoint(1));
    QTest::mouseRelease(bar(), Qt::LeftButton, {}, closePoint(1));
    EXPECT_EQ(clicks.count(), 0);

    pc.SetAlwaysShowedTabString("cover");
    pc.setCurrentIndex(0);
    QTest::mousePress(bar(), Qt::LeftButton, {}, closePoint(0));
    QTest::mouseRelease(bar(), Qt::LeftButton, {}, closePoint(0));
    EXPECT_EQ(clicks.count(), 0);
    pc.setCurrentIndex(1);
    QTest::mousePress(bar(), Qt::LeftButton, {}, closePoint(1));
    QTest::mouseRelease(bar(), Qt::LeftButton, {}, closePoint(1));
    EXPECT_EQ(clicks.count(), 1) << "\"Validation Results\" is closable once the text changed";
}

TEST_F(PageControlTest, MovingAfterThePressDrawsTheUpImageAndTheReleaseStillCloses)
{
    QSignalSpy clicks(&pc, &TBRMRPageControl::OnTabImageClick);
    pc.setCurrentIndex(0);
    QTest::mousePress(bar(), Qt::LeftButton, {}, closePoint(0));
    ASSERT_EQ(pc.MouseState(), TBRMRPageControl::msDown);
    QTest::mouseMove(bar(), closePoint(0) + QPoint(1, 0));
    EXPECT_EQ(pc.MouseState(), TBRMRPageControl::msUp);
    QTest::mouseRelease(bar(), Qt::LeftButton, {}, closePoint(0));
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(PageControlTest, ClicksOutsideTheCloseAreaOrWithTheRightButtonDoNothing)
{
    QSignalSpy clicks(&pc, &TBRMRPageControl::OnTabImageClick);
    pc.setCurrentIndex(0);
    const QRect r = bar()->tabRect(0);
    for (const QPoint p :
         {r.center(), QPoint(r.x() + r.width() - 20, r.center().y()), QPoint(r.x() + r.width() - 5, r.y() + 2)}) {
        QTest::mousePress(bar(), Qt::LeftButton, {}, p);
        EXPECT_EQ(pc.MouseState(), TBRMRPageControl::msUp);
        QTest::mouseRelease(bar(), Qt::LeftButton, {}, p);
    }
    QTest::mousePress(bar(), Qt::RightButton, {}, closePoint(0));
    QTest::mouseRelease(bar(), Qt::RightButton, {}, closePoint(0));
    EXPECT_EQ(clicks.count(), 0);
}

TEST_F(PageControlTest, CloseAreaSpansFourteenPixelsFromTheRightAndStartsThreeBelowTheTop)
{
    const QRect r = bar()->tabRect(0);
    const QRect area = pc.CloseImageArea(0);
    EXPECT_EQ(area.left(), r.x() + r.width() - 14);
    EXPECT_EQ(area.right(), r.x() + r.width());
    EXPECT_EQ(area.top(), r.y() + 3);
    EXPECT_EQ(area.bottom(), r.y() + r.height());
}

TEST_F(PageControlTest, BackAndForwardButtonsFollowTheActiveTabAndReportIt)
{
    QSignalSpy back(&pc, &TBRMRPageControl::OnBackButtonClick);
    QSignalSpy forward(&pc, &TBRMRPageControl::OnForwardButtonClick);
    EXPECT_FALSE(pc.BackButton()->isVisible()) << "hidden at creation";
    EXPECT_EQ(pc.BackButtonImageIndex(), -1);
    EXPECT_EQ(pc.ForwardButtonImageIndex(), -1);
    pc.SetBackButtonVisible(true);
    pc.SetBackButtonEnabled(true);
    pc.SetForwardButtonVisible(true);
    pc.SetForwardButtonEnabled(true);
    for (int tab : {2, 0}) {
        pc.setCurrentIndex(tab);
        QCoreApplication::processEvents();
        const QRect r = bar()->tabRect(tab);
        EXPECT_EQ(pc.BackButton()->pos(), QPoint(r.x() + r.width() - 58, r.y() + 3));
        EXPECT_EQ(pc.ForwardButton()->pos(), QPoint(r.x() + r.width() - 38, r.y() + 3));
        QTest::mouseClick(pc.BackButton(), Qt::LeftButton);
        QTest::mouseClick(pc.ForwardButton(), Qt::LeftButton);
    }
    ASSERT_EQ(back.count(), 2);
    EXPECT_EQ(back[0][1].toInt(), 2);
    EXPECT_EQ(back[1][1].toInt(), 0);
    EXPECT_EQ(back[0][0].value<TBRMRPageControl*>(), &pc);
    ASSERT_EQ(forward.count(), 2);
    EXPECT_EQ(forward[1][1].toInt(), 0);
}

TEST_F(PageControlTest, ButtonGlyphComesFromTheImageList)
{
    pc.SetBackButtonImageIndex(3);
    const QImage glyph = pc.BackButton()->icon().pixmap(16, 16).toImage();
    EXPECT_EQ(glyph.pixelColor(8, 8), pc.Images()[3].toImage().pixelColor(8, 8));
}

TEST_F(PageControlTest, DoubleClickReportsThePositionInTheControl)
{
    QSignalSpy spy(&pc, &TBRMRPageControl::OnDoubleClick);
    const QPoint p = bar()->tabRect(1).center();
    QTest::mouseDClick(bar(), Qt::LeftButton, {}, p);
    ASSERT_GE(spy.count(), 1);
    const QPoint inControl = bar()->mapTo(&pc, p);
    EXPECT_EQ(spy.last()[0].toInt(), inControl.x());
    EXPECT_EQ(spy.last()[1].toInt(), inControl.y());
}

TEST_F(PageControlTest, PageImageIndexAndTag)
{
    pc.SetPageImageIndex(0, 2);
    pc.SetPageTag(0, 16);
    EXPECT_EQ(pc.PageImageIndex(0), 2);
    EXPECT_EQ(pc.PageTag(0), 16);
    EXPECT_EQ(pc.PageImageIndex(1), -1);
    EXPECT_EQ(pc.PageTag(1), 0);
    EXPECT_EQ(pc.PageImageIndex(7), -1);
}

// The caption takes the room its tab leaves: whole when it fits between the pictures and the
// buttons, cut with "..." otherwise, and never under the back or forward arrow or the close image.
TEST_F(PageControlTest, CaptionsTakeTheTabsRoomAndStayClearOfTheButtons)
{
    const QFontMetrics fm(bar()->font());
    // Only a little narrower than the tab: an inactive tab still has room for all of it.
    QString middle = "m";
    while (fm.horizontalAdvance(middle) < pc.TabWidth() - 100) middle += "m";
    ASSERT_LT(fm.horizontalAdvance(middle), pc.TabWidth() - 19 - 3 - 4 - 16);
    const QString wide = "m2-3-quality-overall-summary-introduction-and-even-more-text.pdf";
    pc.setTabText(0, wide);
    pc.setTabText(2, middle);
    pc.SetPageImageIndex(0, 3);
    pc.SetPageTag(0, 6);
    pc.SetPageImageIndex(2, 4);
    pc.SetBackButtonVisible(true);
    pc.SetForwardButtonVisible(true);
    for (const int active : {0, 2}) {
        SCOPED_TRACE(active);
        pc.setCurrentIndex(active);
        QCoreApplication::processEvents();
        for (const int tab : {0, 2}) {
            SCOPED_TRACE(tab);
            const QRect area = pc.CaptionArea(tab);
            const QRect r = bar()->tabRect(tab);
            ASSERT_TRUE(r.contains(area));
            const QString shown = pc.ShownCaption(tab);
            EXPECT_LE(fm.horizontalAdvance(shown), area.width());
            QRect text(area.topLeft(), QSize(fm.horizontalAdvance(shown), area.height()));
            EXPECT_FALSE(text.intersects(pc.CloseImageArea(tab)));
            if (tab == active) {
                EXPECT_FALSE(text.intersects(pc.BackButton()->geometry()))
                    << text.right() << " " << pc.BackButton()->x();
                EXPECT_FALSE(text.intersects(pc.ForwardButton()->geometry()));
            }
            if (tab == 0) {
                ASSERT_TRUE(shown.endsWith("..."));
                EXPECT_TRUE(wide.startsWith(shown.chopped(3)));
                // One more character would not have fitted.
                EXPECT_GT(fm.horizontalAdvance(wide.left(shown.size() - 2) + "..."), area.width());
            } else if (tab != active) {
                EXPECT_EQ(shown, middle) << "an inactive tab shows the whole caption it has room for";
            }
        }
    }
}

TEST(PageControl, WithoutImagesTheButtonsAreStillPlaced)
{
    TBRMRPageControl pc;
    pc.resize(600, 200);
    pc.addTab(new QLabel("a"), "first");
    pc.addTab(new QLabel("b"), "second");
    pc.SetBackButtonVisible(true);
    pc.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pc));
    pc.setCurrentIndex(1);
    QCoreApplication::processEvents();
    const QRect r = pc.tabBar()->tabRect(1);
    EXPECT_EQ(pc.BackButton()->pos(), QPoint(r.x() + r.width() - 58, r.y() + 3));
}

TEST(PageControl, LanguageModuleSetsTheButtonHintsThroughTheirProperties)
{
    QTemporaryDir dir;
    testsupport::WriteFile(dir.filePath("l.xml"), R"(<l><category name="common">
      <s name="str.back">Previous document</s><s name="str.forward">Next document</s></category></l>)");
    TDmLang lang;
    lang.LoadLanguageFile(dir.filePath("l.xml"));
    QWidget form;
    form.setObjectName("FrmMain");
    auto* pc = new TBRMRPageControl(&form);
    pc->setObjectName("pcContent");
    lang.ChangeFormDisplayStrings(&form);
    EXPECT_EQ(pc->BackButtonHint(), "Previous document");
    EXPECT_EQ(pc->ForwardButtonHint(), "Next document");
    EXPECT_EQ(pc->BackButton()->toolTip(), "Previous document");
    EXPECT_EQ(pc->ForwardButton()->toolTip(), "Next document");
}
