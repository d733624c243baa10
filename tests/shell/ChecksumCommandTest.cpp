// The checksum commands from the main window's menus: the table-of-contents popup's "Verify
// Checksum" fills the report window and marks the leaves; the report command; closing the window
// while a run works.

#include "foundation/LangModule.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "foundation/widgets/uOpenSubmErrorInfo.h"
#include "checksum/ChecksumController.h"
#include "checksum/uVerifyResult.h"
#include "shell/UMain.h"
#include "shell/WindowLookup.h"
#include "trees/NavigationPane.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using testsupport::ScopedEnv;

namespace {

// Pumps the event loop in slices of at most about 10 ms until the predicate holds or the time
// limit passes. The predicate runs once more for the return value, so it must be repeatable
// without side effects, and a condition met in the last slice still counts as success.
bool WaitFor(const std::function<bool()>& done, int ms = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class ChecksumCommandTest : public testsupport::MainWindowFixture {
protected:
    ectdgen::WriteResult written;

    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the generator would run on a half-built fixture.
        if (HasFatalFailure()) return;
        ectdgen::WriteOptions options;
        options.faults.wrongChecksumSequence = QStringLiteral("0001");
        written = ectdgen::WriteApplication(ectdgen::SampleUsApplication(), data.filePath("app"), options);
        ASSERT_TRUE(written.ok) << written.error.toStdString();
    }
    std::unique_ptr<TFrmMain> openWindow() { return MainWindowFixture::openWindow(data.filePath("app")); }
};

} // namespace

TEST_F(ChecksumCommandTest, TheTreePopupCommandFillsTheReportAndMarksTheLeaves)
{
    auto w = openWindow();
    ASSERT_GT(w->Navigation().TocTree()->TopLevelCount(), 0);
    // The global and the controller's report must be the same object, because the checks below
    // read the results through the global.
    ASSERT_EQ(FrmVerifyResult, w->Checksum()->Report());
    w->Navigation().ShowPage(TNavigationPane::pgTOC);
    w->Navigation().TocTree()->SetFocusedNode(w->Navigation().TocTree()->GetFirst());
    bool ended = false;
    // A canceled run leaves the flag false, so the wait below then times out and the test fails.
    QObject::connect(w->Checksum(), &TChecksumController::runEnded, [&](bool canceled) { ended = !canceled; });

    // Emitting the signal by hand runs the popup's update handlers without opening a menu, which
    // would need user input to close.
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    ASSERT_TRUE(Named<QAction>(*w, "ValidateV1")->isEnabled());
    Named<QAction>(*w, "ValidateV1")->trigger();
    ASSERT_TRUE(WaitFor([&] { return ended; }));

    const TReportList& rows = FrmVerifyResult->lvHistory->List();
    EXPECT_TRUE(FrmVerifyResult->isVisible());
    // More than the eight backbone rows counted below, so rows for other leaves must be present
    // too.
    ASSERT_GT(rows.RowCount(), 8);
    int failed = 0, backbone = 0;
    QString wrongRow;
    for (const TReportRow& row : rows.Rows) {
        const auto* leaf = static_cast<const TLeafInfo*>(row.Data);
        ASSERT_NE(leaf, nullptr);
        if (leaf->ChecksumVerifyItem == cviBackboneFile) ++backbone;
        if (leaf->ChecksumVerifyStatus != cvsVerifiedSucc) {
            ++failed;
            // Keeps only the last failing row, which is enough because exactly one failure is
            // expected.
            wrongRow = row.Value(2) + "/" + row.Value(3);
            EXPECT_EQ(row.ImageIndex, 20);
        } else {
            EXPECT_EQ(row.ImageIndex, 19);
        }
    }
    // Four sequences, two backbone files each; only the planted wrong checksum fails.
    EXPECT_EQ(backbone, 8);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(wrongRow, written.wrongChecksumLeaf);
    EXPECT_TRUE(messages.isEmpty());

    // The Report menu's command brings the hidden report back.
    FrmVerifyResult->hide();
    Named<QAction>(*w, "ChecksumVerificationReport1")->trigger();
    EXPECT_TRUE(FrmVerifyResult->isVisible());
}

TEST_F(ChecksumCommandTest, ClosingTheWindowDuringARunIsClean)
{
    auto w = openWindow();
    w->Navigation().ShowPage(TNavigationPane::pgTOC);
    w->Navigation().TocTree()->SetFocusedNode(w->Navigation().TocTree()->GetFirst());
    w->Checksum()->Threads = 1;
    Named<QAction>(*w, "ValidateV1")->trigger();
    // No events are pumped by the test between the trigger and this check, so the run is caught
    // while still active.
    EXPECT_TRUE(w->Checksum()->isVerifing());
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    EXPECT_FALSE(Named<QAction>(*w, "ValidateV1")->isEnabled());
    w->close();
    w.reset();
    EXPECT_EQ(FrmVerifyResult, nullptr);
    // Delivers events still queued after the window is destroyed, so a late call into a deleted
    // object would show up inside this test.
    QCoreApplication::processEvents();
}
