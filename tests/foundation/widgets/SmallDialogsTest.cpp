#include "foundation/widgets/uExportedResultDialog.h"
#include "foundation/widgets/uLoading.h"
#include "foundation/widgets/uOpenSubmErrorInfo.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <optional>

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

TEST(WarningWindow, OkStoresTheCheckBoxAndTheCloseButtonDoesNot)
{
    struct Case {
        bool configured;
        bool clickBox;
        bool viaOk;
        std::optional<bool> stored;
    } cases[] = {
        {true, false, true, true},         {true, true, true, false},           {false, true, true, true},
        {true, true, false, std::nullopt}, {false, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        TFrmOpenSubmErrorInfo w;
        std::optional<bool> stored;
        w.ShowWarningInfo = c.configured;
        QObject::connect(&w, &TFrmOpenSubmErrorInfo::showWarningInfoChosen, [&](bool v) { stored = v; });
        w.show();
        EXPECT_EQ(w.chkShowWarnInfo->isChecked(), c.configured);
        if (c.clickBox) w.chkShowWarnInfo->click();
        if (c.viaOk)
            QTest::mouseClick(w.btnOK, Qt::LeftButton);
        else
            w.close();
        EXPECT_EQ(stored, c.stored) << c.configured << c.clickBox << c.viaOk;
        EXPECT_FALSE(w.isVisible());
    }
}

TEST(WarningWindow, SavesTheLinesAsUtf16WithByteOrderMark)
{
    QTemporaryDir dir;
    TFrmOpenSubmErrorInfo w;
    EXPECT_EQ(w.windowTitle(), "Warning Information");
    w.mmWarningInfo->setPlainText(QString::fromUtf8("[1]\nSéquence 0003 has no index.xml"));
    const QString file = dir.filePath("warnings.txt");
    w.AskSaveFileName = [&] { return file; };
    testsupport::WriteFile(file, "an older and much longer content that must disappear");
    w.btnSaveClick();
    const QByteArray bytes = testsupport::ReadFile(file);
    QByteArray expected("\xFF\xFE", 2);
    const QString text = QString::fromUtf8("[1]\r\nSéquence 0003 has no index.xml\r\n");
    expected.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    EXPECT_EQ(bytes, expected);

    w.AskSaveFileName = [] { return QString(); };
    QFile::remove(file);
    w.btnSaveClick();
    EXPECT_FALSE(QFile::exists(file)) << "cancelling writes nothing";
}

TEST(LoadingWindow, AnimatesWhileShown)
{
    TFrmLoading w;
    EXPECT_EQ(w.windowTitle(), "Talvera Corvane - Loading...");
    EXPECT_EQ(w.size(), QSize(439, 168));
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(w.IsAnimating());
    w.show();
    EXPECT_TRUE(w.IsAnimating());
    w.close();
    EXPECT_FALSE(w.IsAnimating());
}

// The spinner's picture shows its spokes and changes from step to step.
TEST(LoadingWindow, TheSpinnerTurns)
{
    TFrmLoading w;
    w.show();
    const auto spokePixels = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.blue() > c.red() + 40 && c.blue() > c.green()) ++count;
            }
        return count;
    };
    const QImage first = w.Image1->grab().toImage();
    EXPECT_GT(spokePixels(first), 12 * 100); // twelve spokes of about 10 x 26 pixels
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.Image1->grab().toImage() != first; }, 5000));
    EXPECT_GT(spokePixels(w.Image1->grab().toImage()), 12 * 100);
}

// Without a step that asks, no Cancel; for one that does, the button and Esc call it back once,
// and the Cancel goes with the window.
TEST(LoadingWindow, OffersCancelOnlyForTheStepThatAsksAndCallsBackOnce)
{
    TFrmLoading loading;
    loading.show();
    EXPECT_FALSE(loading.btnCancel->isVisible());
    EXPECT_FALSE(loading.IsCancelShown());
    loading.hide();

    auto click = [&] { QTest::mouseClick(loading.btnCancel, Qt::LeftButton); };
    auto escape = [&] { QTest::keyClick(&loading, Qt::Key_Escape); };
    for (const bool buttonFirst : {true, false}) {
        SCOPED_TRACE(buttonFirst ? "button first" : "Esc first");
        int cancels = 0;
        loading.show();
        loading.ShowCancel([&] { ++cancels; });
        EXPECT_TRUE(loading.btnCancel->isVisible());
        if (buttonFirst)
            click();
        else
            escape();
        EXPECT_EQ(cancels, 1);
        EXPECT_FALSE(loading.btnCancel->isEnabled());
        click();
        escape();
        EXPECT_EQ(cancels, 1);
        EXPECT_TRUE(loading.isVisible()) << "the window stays until the step ends";
        loading.close();
        EXPECT_FALSE(loading.IsCancelShown());
        loading.show();
        EXPECT_FALSE(loading.btnCancel->isVisible()) << "the next step shows no Cancel of its own accord";
        loading.hide();
    }
}

TEST(ExportResultDialog, ShowsTheTextAndOpensTheFile)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    {
        TFrmExportedResultDialog d;
        EXPECT_EQ(d.windowTitle(), "Export Result");
        d.DisplayingInfo = "Exported 12 rows to /tmp/list.html";
        d.FileName = "/tmp/list.html";
        d.show();
        EXPECT_EQ(d.LblInfo->text(), "Exported 12 rows to /tmp/list.html");
        QTest::mouseClick(d.btnOpen, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    }
    {
        TFrmExportedResultDialog d;
        d.FileName = "/tmp/other.html";
        d.show();
        QTest::mouseClick(d.btnClose, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
    }
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile("/tmp/list.html"));
}

#include "SmallDialogsTest.moc"
