#include "common/widgets/UTalveraMessageBox.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

QStringList names(const QList<QPushButton*>& buttons)
{
    QStringList out;
    for (auto* b : buttons) out << b->objectName();
    return out;
}

// Runs the modal box and presses `key` once it is shown.
int runWithKey(const TMsgDlgButtons& buttons, Qt::Key key)
{
    QTimer::singleShot(50, [key] {
        QWidget* w = QApplication::activeModalWidget();
        if (w) QTest::keyClick(w, key);
    });
    return TalveraMessageDlg("Question?", TalveraCaption(), mtConfirmation, buttons);
}

} // namespace

TEST(MessageBox, ButtonsInOrderWithDefaultAndCancel)
{
    struct Case {
        TMsgDlgButtons buttons;
        QStringList expectedOrder;
        const char* defaultName;
        const char* cancelName;
    };
    const Case cases[] = {
        {{mbNo, mbYes}, {"Yes", "No"}, "Yes", "No"},
        {{mbOK}, {"OK"}, "OK", "OK"},
        {{mbCancel, mbNo, mbYes}, {"Yes", "No", "Cancel"}, "Yes", "Cancel"},
        {{mbRetry, mbAbort, mbIgnore}, {"Abort", "Retry", "Ignore"}, "Retry", nullptr},
        {{mbClose, mbHelp, mbYesToAll, mbNoToAll, mbAll},
         {"All", "NoToAll", "YesToAll", "Help", "Close"},
         nullptr,
         nullptr},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TMessageForm> f(CreateTalveraMessageDialog("m", "t", mtWarning, c.buttons));
        EXPECT_EQ(names(f->Buttons()), c.expectedOrder);
        EXPECT_EQ(f->DefaultButton() ? f->DefaultButton()->objectName() : QString(),
                  QString::fromLatin1(c.defaultName ? c.defaultName : ""));
        EXPECT_EQ(f->CancelButton() ? f->CancelButton()->objectName() : QString(),
                  QString::fromLatin1(c.cancelName ? c.cancelName : ""));
    }
}

TEST(MessageBox, ResultsOfKeysAndButtons)
{
    EXPECT_EQ(runWithKey({mbYes, mbNo}, Qt::Key_Escape), mrNo) << "Escape presses the cancel button";
    EXPECT_EQ(runWithKey({mbYes, mbNo}, Qt::Key_Return), mrYes) << "Enter presses the default button";
    EXPECT_EQ(runWithKey({mbYes, mbNo, mbCancel}, Qt::Key_Escape), mrCancel);
    EXPECT_EQ(runWithKey({mbOK}, Qt::Key_Escape), mrOk);
    QTimer::singleShot(50, [] {
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    EXPECT_EQ(TalveraMessageDlg("x", "t", mtWarning, {mbYes, mbNo}, true), mrCancel)
        << "closing the window gives cancel";
}

TEST(MessageBox, CtrlCCopiesTheWholeBox)
{
    std::unique_ptr<TMessageForm> f(CreateTalveraMessageDialog("The message", "Talvera Corvane", mtWarning, {mbOK}));
    QTest::keyClick(f.get(), Qt::Key_C, Qt::ControlModifier);
    const QString d = QString(27, '-') + "\r\n";
    EXPECT_EQ(QApplication::clipboard()->text(),
              d + "Talvera Corvane\r\n" + d + "The message\r\n" + d + "OK   \r\n" + d);
    std::unique_ptr<TMessageForm> g(CreateTalveraMessageDialog("q", "c", mtConfirmation, {mbYes, mbNoToAll}));
    EXPECT_TRUE(g->GetFormText().contains("Yes   No to All   \r\n")) << "ampersands removed";
}

TEST(MessageBox, IconAndTextPlacement)
{
    std::unique_ptr<TMessageForm> custom(CreateTalveraMessageDialog("text", "c", mtCustom, {mbOK}));
    EXPECT_EQ(custom->findChild<QLabel*>("Image"), nullptr);
    std::unique_ptr<TMessageForm> warn(CreateTalveraMessageDialog("text", "c", mtWarning, {mbOK}));
    QLabel* image = warn->findChild<QLabel*>("Image");
    ASSERT_NE(image, nullptr);
    EXPECT_GT(warn->MessageLabel()->x(), image->geometry().right()) << "text stands right of the icon";
    EXPECT_LT(custom->MessageLabel()->x(), warn->MessageLabel()->x());
    EXPECT_EQ(warn->windowTitle(), "c");
}

TEST(MessageBox, WebAddressesAreBrokenIntoLines)
{
    const QString url = "Cannot reach https://example.com/" + QString(300, 'a');
    const QString broken = BreakWebAddressLines(url, 1280);
    const QStringList lines = broken.split("\r\n");
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].size(), 115);
    EXPECT_EQ(lines[1].size(), 115);
    EXPECT_EQ(lines.join(""), url);
    // The part after the first "}" and the character after it is not broken.
    const QString withBrace = "{x} " + QString(300, 'b');
    EXPECT_EQ(BreakWebAddressLines(withBrace, 1280), withBrace);
    // A wider screen gives longer chunks, re-wrapped after "=", "?" or "\".
    EXPECT_EQ(WrapAtBreakChars("short", 115), "short");
    const QString q = QString(100, 'x') + "?" + QString(30, 'y');
    EXPECT_EQ(WrapAtBreakChars(q, 115), QString(100, 'x') + "?\r\n" + QString(30, 'y'));
    EXPECT_EQ(WrapAtBreakChars("\"" + q + "\"", 115), "\"" + q + "\"") << "quoted text is not broken";
}
