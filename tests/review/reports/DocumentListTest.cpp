// "My Document List" against the in-process review server: the user's entries of the open
// application with their statuses now, the status filter, removing rows and setting the status
// of several rows in one request, and the read-only right.

#include "ReviewServer.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "review/TesselInterface.h"
#include "review/XmlModule.h"
#include "review/widgets/EditReviewStatusSimple.h"
#include "review/reports/DocumentList.h"
#include "exports/ReportList.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <tuple>

using reviewserver::ReviewFault;
using reviewserver::ReviewRequest;
using reviewserver::ReviewServer;

namespace {

// Builds a document whose fields differ only by sequence, leaf and application path. The file path
// is derived from the first two: Doc("0001", "L1") gives "0001/m1/l1.pdf", with only the leaf in
// lower case.
TAnnotatedObject Doc(const QString& seq, const QString& leaf, const QString& path = "/apps/123456")
{
    TAnnotatedObject k;
    k.objectType = QStringLiteral("Leaf");
    k.ectdNum = QStringLiteral("123456");
    k.ectdSeqNum = seq;
    k.sectionName = QStringLiteral("m1-0-cover");
    k.leafId = leaf;
    k.relativePath = seq + QStringLiteral("/m1/") + leaf.toLower() + QStringLiteral(".pdf");
    k.eCTDPath = path;
    return k;
}

// Each test gets its own server, so a change stored by one test is not seen by the next. The user
// name, the timeouts and the message presenter are set through free functions outside the fixture,
// which is why TearDown puts them back.
class DocumentListTest : public ::testing::Test {
protected:
    ReviewServer server;
    TTesselInterface ws;
    QStringList boxes;
    // The reply given to each message box. The presenter reads it when a box is raised, so a test
    // can change it between two clicks.
    int answer = mrOk;

    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(ws.SetServiceURL(server.serviceUrl()));
        SetReviewTimeouts({2000, 5000});
        SetReviewUserName("reviewer");
        // Stands in for the real message box, which would wait for a user. Each text is kept in
        // boxes, so a test can count how often the window spoke up.
        SetMessageDlgPresenter([this](const QString& msg, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
            boxes << msg;
            return answer;
        });
        // Two documents on the reviewer's list, one on another application's, one on the author's.
        QList<TMyReviewStatus> mine;
        // Leaves L1 and L2 belong to the application that Ctx() opens; L7 differs only in its
        // path, so it shows whether the list is restricted by application.
        for (const auto& [seq, leaf, path, status] : {std::tuple{"0001", "L1", "/apps/123456", "Need Attention"},
                                                      std::tuple{"0002", "L2", "/apps/123456", "Not Reviewed"},
                                                      std::tuple{"0001", "L7", "/apps/other", "Not Reviewed"}}) {
            TMyReviewStatus m;
            m.userName = "reviewer";
            m.reviewStatus.annotatedObject = Doc(seq, leaf, path);
            m.reviewStatus.status = status;
            mine << m;
        }
        TMyReviewStatus theirs;
        theirs.userName = "author";
        theirs.reviewStatus.annotatedObject = Doc("0003", "L3");
        theirs.reviewStatus.status = "Q.C. Pass";
        mine << theirs;
        ws.SaveOrUpdateMyReviewStatusList(mine);
        // Checks on the server side that all four entries arrived. A fatal failure in SetUp keeps
        // the test body from running on incomplete data.
        ASSERT_EQ(server.myReviewStatuses().size(), 4);
    }
    void TearDown() override
    {
        // The presenter captured this, so it has to go before the fixture is destroyed.
        SetMessageDlgPresenter({});
        SetReviewUserName(QString());
        SetReviewTimeouts({});
    }

    // The right decides whether the window offers its actions: the default "2" shows the remove
    // and set status buttons, "1" hides them.
    TReviewReportContext Ctx(const QString& right = "2") const
    {
        TReviewReportContext c;
        c.UserName = "reviewer";
        c.EctdNum = "123456";
        c.EctdPath = "/apps/123456";
        c.StatusPrivilege = right;
        return c;
    }

    // For the tests that do not look at the titles.
    static QString NoTitle(const QString&, const QString&) { return QString(); }

    // The lists are read on a worker: their answer arrives through the event loop.
    static void load(TFrmDocumentList& f)
    {
        // Load() returns before the rows are there, so a test that reads the list straight after
        // it would race with the worker. The spin keeps the event loop running, without which the
        // answer could not be delivered.
        f.Load();
        ASSERT_TRUE(testsupport::SpinUntil([&f] { return !f.IsLoading(); }, 10000));
    }

    // Reads one column from the list's rows in their present order. Column 1 holds the sequence
    // number, 4 the title and 5 the status.
    static QStringList Column(const TFrmDocumentList& f, int column)
    {
        QStringList out;
        for (const TReportRow& r : f.LVObjects->List().Rows) out << r.Value(column);
        return out;
    }
    static void SelectRows(TFrmDocumentList& f, const QList<int>& rows)
    {
        // Select adds to what is already selected, so the old selection is cleared first and the
        // loop then builds up exactly the given rows.
        f.LVObjects->clearSelection();
        for (int r : rows)
            f.LVObjects->selectionModel()->select(f.LVObjects->model()->index(r, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

} // namespace

TEST_F(DocumentListTest, ListsTheUsersDocumentsOfTheApplicationWithTitlesAndFilters)
{
    TFrmDocumentList f(
        Ctx(), &ws,
        [](const QString& seq, const QString& leaf) { return seq == "0001" && leaf == "L1" ? "Cover" : ""; }, NoTitle);
    load(f);
    // L7 of the other application and the author's L3 are left out, although the server holds
    // both.
    EXPECT_EQ(Column(f, 1), (QStringList{"0001", "0002"}));
    // A document without a title gets a single space in its cell, not an empty text.
    EXPECT_EQ(Column(f, 4), (QStringList{"Cover", " "}));
    EXPECT_EQ(Column(f, 5), (QStringList{"Need Attention", "Not Reviewed"}));
    // The filter acts at once on the loaded rows, so no wait is needed before the next check.
    f.CBStatus->setCurrentText("Not Reviewed");
    EXPECT_EQ(Column(f, 1), QStringList{"0002"});
    // The first entry of the filter lifts the restriction and brings both rows back.
    f.CBStatus->setCurrentIndex(0);
    EXPECT_EQ(Column(f, 1).size(), 2);
    // The window is never shown in this test, so isVisible() would be false for each child;
    // isVisibleTo() tells whether the button would appear along with the window.
    EXPECT_TRUE(f.btnRemoveSelected->isVisibleTo(&f));
    EXPECT_TRUE(f.btnSetReviewStatus->isVisibleTo(&f));
}

TEST_F(DocumentListTest, SetReviewStatusSendsTheChosenStatusForEverySelectedRowAndReloads)
{
    TFrmDocumentList f(Ctx(), &ws, NoTitle, NoTitle);
    int refreshed = 0;
    QObject::connect(&f, &TFrmDocumentList::reviewStatusesSet, [&] { ++refreshed; });
    QStringList offered;
    // Plays the user in the status dialog: notes the statuses on offer, picks one and confirms. If
    // offered stays empty, the dialog was not presented.
    f.StatusDialogPresenter = [&](TFrmEditReviewStatusSimple& dlg) {
        for (int i = 0; i < dlg.CBReviewStatus->count(); ++i) offered << dlg.CBReviewStatus->itemText(i);
        dlg.CBReviewStatus->setCurrentText("Q.C. Pass");
        dlg.BtnOK->click();
    };
    load(f);
    // Nothing selected: a message and nothing sent.
    f.btnSetReviewStatus->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(offered.isEmpty());
    SelectRows(f, {0, 1});
    // Drops the requests made by SetUp and the first load, so the count below covers this click
    // alone.
    server.clearRequests();
    f.btnSetReviewStatus->click();
    // The change and the list read after it come from a worker.
    ASSERT_TRUE(testsupport::SpinUntil([&f] { return !f.IsCallRunning(); }, 10000));
    EXPECT_EQ(offered, ws.GetAllReviewStatus());
    int updates = 0;
    // The comparison adds 1 for a match and 0 otherwise. Two selected rows must give a total of 1,
    // as they travel in one request.
    for (const ReviewRequest& r : server.requests()) updates += r.operation == "updateReviewStatusListWS";
    EXPECT_EQ(updates, 1);
    QStringList stored;
    for (const TReviewStatus& s : server.reviewStatuses()) stored << s.annotatedObject.leafId + "=" + s.status;
    // Sorted so that the check does not depend on the order in which the server keeps its entries.
    stored.sort();
    EXPECT_EQ(stored, (QStringList{"L1=Q.C. Pass", "L2=Q.C. Pass"}));
    // The rows show what the server holds now.
    EXPECT_EQ(Column(f, 5), (QStringList{"Q.C. Pass", "Q.C. Pass"}));
    // The signal comes once per change, not once per row, and the earlier click without a
    // selection did not raise it.
    EXPECT_EQ(refreshed, 1);

    // Cancelled: nothing sent.
    f.StatusDialogPresenter = [](TFrmEditReviewStatusSimple& dlg) { dlg.BtnCancel->click(); };
    SelectRows(f, {0});
    server.clearRequests();
    f.btnSetReviewStatus->click();
    for (const ReviewRequest& r : server.requests()) EXPECT_NE(r.operation, "updateReviewStatusListWS");
}

TEST_F(DocumentListTest, RemoveSelectedAsksFirstAndTakesTheRowsOffTheServerList)
{
    TFrmDocumentList f(Ctx(), &ws, NoTitle, NoTitle);
    load(f);
    f.btnRemoveSelected->click();
    ASSERT_EQ(boxes.size(), 1); // nothing selected
    SelectRows(f, {1});
    answer = mrCancel;
    // The second box is the question. Answered with mrCancel, it leaves all four entries on the
    // server.
    f.btnRemoveSelected->click();
    EXPECT_EQ(boxes.size(), 2);
    EXPECT_EQ(server.myReviewStatuses().size(), 4);
    answer = mrOk;
    // The selection has survived the cancelled question, so the same row is removed now without
    // selecting it again.
    f.btnRemoveSelected->click();
    ASSERT_TRUE(testsupport::SpinUntil([&f] { return !f.IsCallRunning(); }, 10000));
    EXPECT_EQ(server.myReviewStatuses().size(), 3);
    EXPECT_EQ(Column(f, 1), QStringList{"0001"});
    // The other application's entry and the other user's are untouched.
    QStringList left;
    for (const TMyReviewStatus& m : server.myReviewStatuses())
        left << m.userName + ":" + m.reviewStatus.annotatedObject.leafId;
    left.sort();
    EXPECT_EQ(left, (QStringList{"author:L3", "reviewer:L1", "reviewer:L7"}));
}

// A change goes to the server on a worker: while a slow server takes its time the window says so,
// its buttons wait (Close and Escape too) and it keeps serving events; the rows then show the list
// the server holds.
TEST_F(DocumentListTest, AChangeWaitsForTheServerWithoutHoldingTheWindow)
{
    // The order of the cases matters, because both work on the same server. The first changes the
    // status of L2 and keeps two rows; the second removes L2. The other way round, the check for
    // two rows at the start of the loop would fail.
    const struct {
        const char* name;
        // Used both to set the delay and to count the requests, so it must match the operation
        // name the server records, letter for letter.
        const char* operation;
        QPushButton* TFrmDocumentList::*button;
        const char* busyText;
        QStringList rowsAfter; // sequence numbers
        QStringList statusesAfter;
    } cases[] = {
        {"set status",
         "updateReviewStatusListWS",
         &TFrmDocumentList::btnSetReviewStatus,
         "Setting the review status",
         {"0001", "0002"},
         {"Need Attention", "Q.C. Pass"}},
        {"remove",
         "deleteMyReviewSatusListWS",
         &TFrmDocumentList::btnRemoveSelected,
         "Removing",
         {"0001"},
         {"Need Attention"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFrmDocumentList f(Ctx(), &ws, NoTitle, NoTitle);
        f.StatusDialogPresenter = [](TFrmEditReviewStatusSimple& dlg) {
            dlg.CBReviewStatus->setCurrentText("Q.C. Pass");
            dlg.BtnOK->click();
        };
        // The window must really be shown here, since the checks below use isVisible(), which is
        // false for children of a hidden window.
        f.show();
        ASSERT_TRUE(testsupport::SpinUntil([&f] { return !f.IsLoading(); }, 10000));
        ASSERT_EQ(Column(f, 1), (QStringList{"0001", "0002"}));
        // Set only once the list has loaded, and only for the operation under test. The delay
        // keeps the call open long enough for the checks made while it runs.
        server.setFault(c.operation, ReviewFault::Delay, 2000);
        SelectRows(f, {1});
        (f.*c.button)->click();
        // The click has already returned while the call is still under way, so the window did not
        // wait for the server.
        ASSERT_TRUE(f.IsCallRunning());
        EXPECT_TRUE(f.lbCallState->isVisible());
        EXPECT_TRUE(f.lbCallState->text().contains(c.busyText)) << f.lbCallState->text().toStdString();
        EXPECT_FALSE(f.btnRemoveSelected->isEnabled());
        EXPECT_FALSE(f.btnSetReviewStatus->isEnabled());
        EXPECT_FALSE(f.btnClose->isEnabled());
        EXPECT_EQ(f.cursor().shape(), Qt::BusyCursor);
        // Escape ends in reject() on a dialog, so calling it covers that way out; the window has
        // to stay open.
        f.reject();
        EXPECT_TRUE(f.isVisible());
        // A second request sends nothing.
        f.btnSetReviewStatusClick();
        // The handlers are called directly because click() does nothing on a disabled button. The
        // count of sends at the end shows that neither call got through.
        f.btnRemoveSelectedClick();
        bool served = false;
        QTimer::singleShot(20, [&served] { served = true; });
        ASSERT_TRUE(testsupport::SpinUntil([&] { return served; }, 10000));
        // The timer has fired while the call is still running, which proves that events were
        // served during the wait and not after it.
        EXPECT_TRUE(f.IsCallRunning());
        EXPECT_EQ(Column(f, 1), (QStringList{"0001", "0002"})) << "the rows wait for the answer";

        ASSERT_TRUE(testsupport::SpinUntil([&f] { return !f.IsCallRunning(); }, 10000));
        EXPECT_EQ(Column(f, 1), c.rowsAfter);
        EXPECT_EQ(Column(f, 5), c.statusesAfter);
        EXPECT_FALSE(f.lbCallState->isVisible());
        EXPECT_TRUE(f.btnClose->isEnabled());
        EXPECT_EQ(f.cursor().shape(), Qt::ArrowCursor);
        int sends = 0;
        for (const ReviewRequest& r : server.requests()) sends += r.operation == c.operation;
        EXPECT_EQ(sends, 1);
        // The next case uses the same server, so it must start without a delay and with an empty
        // request log.
        server.clearFaults();
        server.clearRequests();
    }
}

TEST_F(DocumentListTest, AReadOnlyStatusRightShowsTheListWithoutItsActions)
{
    TFrmDocumentList f(Ctx("1"), &ws, NoTitle, NoTitle);
    load(f);
    EXPECT_EQ(Column(f, 1).size(), 2);
    EXPECT_FALSE(f.btnRemoveSelected->isVisibleTo(&f));
    EXPECT_FALSE(f.btnSetReviewStatus->isVisibleTo(&f));
    // Reached anyway, the handlers change nothing.
    SelectRows(f, {0, 1});
    // A hidden button still reacts to click() as long as it is enabled, so hiding alone would not
    // prove that the action is blocked.
    f.btnRemoveSelected->click();
    f.btnSetReviewStatus->click();
    EXPECT_EQ(server.myReviewStatuses().size(), 4);
    // SetUp fills only the users' own lists, so any entry here would come from the set status
    // click.
    EXPECT_TRUE(server.reviewStatuses().isEmpty());
    // Not even the question before removing or the message about an empty selection appears.
    EXPECT_TRUE(boxes.isEmpty());
}
