// The review reports against the in-process review server: which notes, tasks and review
// statuses each report lists for the user and under its filters, sorting by a clicked column,
// and the export by the chosen file's ending.

#include "ReviewServer.h"
#include "common/Http.h"
#include "review/TesselInterface.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "review/XmlModule.h"
#include "review/reports/ReviewReportWindows.h"
#include "review/reports/DocumentList.h"
#include "review/widgets/EditReviewStatusSimple.h"
#include "exports/ReportList.h"
#include "support/TestSupport.h"

#include <QTest>
#include <QApplication>
#include <QGroupBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using reviewserver::ReviewServer;

namespace {

TAnnotatedObject Key(const QString& type, const QString& seq, const QString& leaf, const QString& path = "/apps/123456")
{
    TAnnotatedObject k;
    k.objectType = type;
    k.ectdNum = QStringLiteral("123456");
    k.ectdSeqNum = seq;
    k.sectionName = QStringLiteral("m2-3-introduction");
    k.leafId = leaf;
    k.eCTDPath = path;
    k.ApplicationRegion = QStringLiteral("eu");
    return k;
}

// The report commands' host: the test's service and context, and the status items it gives.
struct StubReviewReportsHost : TReviewReportsHost {
    TTesselInterface* service = nullptr;
    TReviewReportContext context;
    std::function<QList<TReviewStatusReportItem>()> items;
    TTesselInterface* ReviewService() const override { return service; }
    TReviewReportContext ReportContext() const override { return context; }
    QString ApplicationCaption() const override { return QStringLiteral("Exampla 123456"); }
    // The open application's document titles, by "sequence/leaf ID" and by "sequence/relative path".
    QHash<QString, QString> titles, titlesByPath;
    int indicationRefreshes = 0;
    QString TitleOf(const QString& Sequence, const QString& LeafId) const override
    {
        return titles.value(Sequence + "/" + LeafId);
    }
    QString TitleByPath(const QString& Sequence, const QString& RelativePath) const override
    {
        return titlesByPath.value(Sequence + "/" + RelativePath);
    }
    void StatusItems(std::function<void(const QList<TReviewStatusReportItem>&)> Ready) override
    {
        Ready(items ? items() : QList<TReviewStatusReportItem>());
    }
    void RefreshIndications() override { ++indicationRefreshes; }
    void ShowSequencesPage() override { }
};

class ReviewReportsTest : public ::testing::Test {
protected:
    ReviewServer server;
    TTesselInterface ws;

    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(ws.SetServiceURL(server.serviceUrl()));
        SetReviewTimeouts({2000, 5000});
        server.setTaskCategories({"Review", "Question"});
        server.setTaskStatuses({"New", "Closed"});
        as("reviewer");
        note("Dose table wrong in 0001", "Leaf", "0001", "1", "03-04-2026 05:06:07");
        note("Check the 0003 summary", "Section", "0002", "1", "03-10-2026 10:00:00");
        note("My private thought", "Leaf", "0003", "0", "03-12-2026 08:00:00");
        as("author");
        note("Answered", "Leaf", "0003", "1", "04-01-2026 09:30:00");
        note("Author's private note", "Leaf", "0001", "0", "04-02-2026 09:30:00");
        as("reviewer");
        task("Review", "Look at module 2", "reviewer", "author", "1", "03-01-2026 10:00:00", "03-20-2026");
        task("Question", "Private to reviewer and author", "reviewer", "author", "0", "03-02-2026 10:00:00",
             "04-20-2026");
        task("Review", "Private of author alone", "author", "author", "0", "03-03-2026 10:00:00", "03-25-2026");
        task("Question", "Study leaf question", "author", "reviewer", "1", "03-05-2026 10:00:00", "05-01-2026");
        status(Key("Leaf", "0001", "L1"), "Need Attention", "reviewer");
        status(Key("STFLeaf", "0001", "S1"), "Q.C. Pass", "author");
        status(Key("Section", "0002", ""), "Q.C. Pass", "reviewer");
        status(Key("Leaf", "0001", "L9", "/apps/other"), "Need Attention", "reviewer");
        as("reviewer");
    }
    void TearDown() override
    {
        SetReviewUserName(QString());
        SetReviewTimeouts({});
    }

    void as(const QString& user) { SetReviewUserName(user); }
    void note(const QString& comment, const QString& type, const QString& seq, const QString& isPublic,
              const QString& time)
    {
        TNote n;
        n.annotatedObject = Key(type, seq, type == "Leaf" ? "L1" : "");
        n.comment = comment;
        n.author = ReviewUserName();
        n.isPublic = isPublic;
        n.createTime = time;
        n.Status = QStringLiteral("0");
        ws.SaveNote(n);
    }
    void task(const QString& category, const QString& text, const QString& by, const QString& to,
              const QString& isPublic, const QString& created, const QString& due)
    {
        TTask t;
        t.AnnotatedObject = Key(text.startsWith("Study") ? "STFLeaf" : "Leaf", "0001", "L1");
        t.taskCategory = category;
        t.jobDescription = text;
        t.createdBy = by;
        t.assignedTo = to;
        t.isPublic = isPublic;
        t.createTime = created;
        t.dueDate = due;
        t.status = QStringLiteral("New");
        ws.SaveTask(t);
    }
    void status(const TAnnotatedObject& key, const QString& value, const QString& user)
    {
        as(user);
        TReviewStatus s;
        s.annotatedObject = key;
        s.status = value;
        ws.SaveReviewStatus(s);
    }

    TReviewReportContext Ctx(const QString& user = "reviewer") const
    {
        TReviewReportContext c;
        c.UserName = user;
        c.Users = {{"reviewer", "Rita Reviewer"}, {"author", "Arne Author"}};
        c.EctdNum = "123456";
        c.EctdPath = "/apps/123456";
        c.ContainsSTF = true;
        return c;
    }

    // For the reports that list no document titles.
    static QString NoTitle(const QString&, const QString&) { return QString(); }

    // The lists are read on a worker: their answer arrives through the event loop.
    static void load(TFrmReviewReport& f)
    {
        f.Load();
        waitForLists(f);
    }
    static void waitForLists(TFrmReviewReport& f)
    {
        ASSERT_TRUE(testsupport::SpinUntil([&f] { return !f.IsLoading(); }, 10000));
    }

    static QStringList Column(const TFrmReviewReport& f, int column)
    {
        QStringList out;
        for (const TReportRow& r : f.List->List().Rows) out << r.Value(column);
        return out;
    }
};

} // namespace

TEST_F(ReviewReportsTest, TheNotesReportListsPublicNotesAndTheUsersOwnAndFilters)
{
    TFrmReviewReport f(TFrmReviewReport::rkNotes, Ctx(), &ws, NoTitle);
    load(f);
    // The author's private note is not the reviewer's to see; sorted by the comment.
    EXPECT_EQ(Column(f, 0),
              (QStringList{"Answered", "Check the 0003 summary", "Dose table wrong in 0001", "My private thought"}));
    EXPECT_EQ(Column(f, 2).first(), "Arne Author");
    EXPECT_TRUE(Column(f, 3).contains("2026-03-04 05:06:07"));
    // The pickers show the earliest and latest note, unchecked.
    EXPECT_EQ(f.CreateFrom.Edit->date(), QDate(2026, 3, 4));
    EXPECT_EQ(f.CreateTo.Edit->date(), QDate(2026, 4, 1));
    EXPECT_FALSE(f.CreateFrom.Box->isChecked());

    f.cbAuthor->setCurrentIndex(f.cbAuthor->findData("author"));
    EXPECT_EQ(Column(f, 0), QStringList{"Answered"});
    EXPECT_EQ(Column(f, 3), QStringList{"04-01-2026 09:30:00"}); // as the server wrote it
    f.cbAuthor->setCurrentIndex(0);
    f.CreateFrom.Edit->setDate(QDate(2026, 3, 11));
    f.CreateFrom.Box->setChecked(true);
    EXPECT_EQ(Column(f, 0).size(), 2);

    // A "From" after "To": the message, the picker unchecked again.
    QStringList asked;
    SetMessageDlgPresenter([&](const QString& msg, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
        asked << msg;
        return int(mrOk);
    });
    f.CreateTo.Edit->setDate(QDate(2026, 3, 5));
    f.CreateTo.Box->setChecked(true);
    SetMessageDlgPresenter({});
    ASSERT_EQ(asked.size(), 1);
    EXPECT_FALSE(f.CreateTo.Box->isChecked());
    EXPECT_EQ(Column(f, 0).size(), 2);
}

namespace {

struct DisplayNameCase {
    const char* what;
    QList<TUserNameItem> users;
    QString asked;
    QString shown;
};
void PrintTo(const DisplayNameCase& c, std::ostream* os) { *os << c.what; }

class ReviewUserDisplayNames : public ::testing::TestWithParam<DisplayNameCase> { };

} // namespace

// Names compare without their surrounding blanks; the server's display name is shown as it is,
// also when empty; a name the server does not list stands for itself.
TEST_P(ReviewUserDisplayNames, FollowTheServersList)
{
    const DisplayNameCase& c = GetParam();
    EXPECT_EQ(ReviewUserDisplayName(c.users, c.asked), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ReviewUserDisplayNames,
    ::testing::Values(
        DisplayNameCase{"the same name", {{"author", "Arne Author"}}, "author", "Arne Author"},
        DisplayNameCase{"blanks around the listed name", {{" author ", "Arne Author"}}, "author", "Arne Author"},
        DisplayNameCase{"blanks around the asked name", {{"author", "Arne Author"}}, "author  ", "Arne Author"},
        DisplayNameCase{"an empty display name", {{"author", ""}}, "author", ""},
        DisplayNameCase{"the first of two listings", {{"author", "First"}, {"author ", "Second"}}, "author", "First"},
        DisplayNameCase{"another case is another name", {{"Author", "Arne Author"}}, "author", "author"},
        DisplayNameCase{"a name the server does not list", {{"author", "Arne Author"}}, " guest ", " guest "}));

// The notes report shows the author's display name from a user list whose names carry blanks.
TEST_F(ReviewReportsTest, TheNotesReportNamesAuthorsFromAListWithBlanks)
{
    TReviewReportContext context = Ctx();
    context.Users = {{"reviewer ", "Rita Reviewer"}, {" author", "Arne Author"}};
    TFrmReviewReport f(TFrmReviewReport::rkNotes, context, &ws, NoTitle);
    load(f);
    QStringList authors = Column(f, 2);
    authors.removeDuplicates();
    authors.sort();
    EXPECT_EQ(authors, (QStringList{"Arne Author", "Rita Reviewer"}));
}

TEST_F(ReviewReportsTest, CommentSearchFindsTextAuthorOrSequence)
{
    TFrmReviewReport f(TFrmReviewReport::rkCommentSearch, Ctx(), &ws, NoTitle);
    load(f);
    EXPECT_EQ(Column(f, 0).size(), 4);
    f.edtSearchStr->setText("0003");
    f.btnSearch->click();
    // The notes of sequence 0003 and the note whose text holds it (in the server's order).
    QStringList found = Column(f, 0);
    found.sort();
    EXPECT_EQ(found, (QStringList{"Answered", "Check the 0003 summary", "My private thought"}));
    f.edtSearchStr->setText("author");
    f.btnSearch->click();
    EXPECT_EQ(Column(f, 0), QStringList{"Answered"});
    f.edtSearchStr->setText("answered"); // exact case
    f.btnSearch->click();
    EXPECT_TRUE(Column(f, 0).isEmpty());
}

TEST_F(ReviewReportsTest, TheTasksReportListsPrivateTasksOnlyForCreatorAndAssignee)
{
    struct Case {
        const char* user;
        QStringList expected;
    };
    const Case cases[] = {
        {"reviewer", {"Look at module 2", "Private to reviewer and author", "Study leaf question"}},
        {"author",
         {"Look at module 2", "Private of author alone", "Private to reviewer and author", "Study leaf question"}},
        {"reader", {"Look at module 2", "Study leaf question"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        // The user logged in: the server gives private tasks to their creator and assignee only.
        as(c.user);
        TFrmReviewReport f(TFrmReviewReport::rkTasks, Ctx(c.user), &ws, NoTitle);
        load(f);
        QStringList got = Column(f, 1);
        got.sort();
        EXPECT_EQ(got, c.expected);
    }
    as("reviewer");
    TFrmReviewReport f(TFrmReviewReport::rkTasks, Ctx(), &ws, NoTitle);
    load(f);
    EXPECT_EQ(Column(f, 0), (QStringList{"Question", "Question", "Review"})); // sorted by category
    EXPECT_FALSE(f.DueFrom.Box->isChecked());
    // Filters: category, "Leafs Only" (no study leaves), requester, due dates; Clear All.
    f.CBTaskCategory->setCurrentText("Question");
    EXPECT_EQ(Column(f, 0).size(), 2);
    f.CBShowObjects->setCurrentText("Leafs Only");
    EXPECT_EQ(Column(f, 1), QStringList{"Private to reviewer and author"});
    f.btnClearAllClick();
    EXPECT_EQ(Column(f, 0).size(), 3);
    f.CBRequester->setCurrentIndex(f.CBRequester->findData("author"));
    EXPECT_EQ(Column(f, 1), QStringList{"Study leaf question"});
    EXPECT_EQ(Column(f, 2), QStringList{"Arne Author"});
    EXPECT_EQ(Column(f, 3), QStringList{"Rita Reviewer"});
    f.btnClearAllClick();
    f.DueTo.Edit->setDateTime(QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59)));
    f.DueTo.Box->setChecked(true);
    EXPECT_EQ(Column(f, 1), QStringList{"Look at module 2"});
    EXPECT_EQ(Column(f, 4), QStringList{"2026-03-20 00:00:00"});

    // Sorting: the same column again reverses it.
    f.btnClearAllClick();
    f.SortByColumn(1);
    const QStringList ascending = Column(f, 1);
    f.SortByColumn(1);
    QStringList reversed = ascending;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(Column(f, 1), reversed);
}

// At its first size each report leaves most of its height to the list, and each filter control
// shows whole, none lying on another.
TEST_F(ReviewReportsTest, TheListKeepsMostOfTheWindowAndTheFiltersShowWhole)
{
    for (const auto kind : {TFrmReviewReport::rkReviewStatus, TFrmReviewReport::rkTasks, TFrmReviewReport::rkNotes,
                            TFrmReviewReport::rkCommentSearch}) {
        SCOPED_TRACE(int(kind));
        TFrmReviewReport f(kind, Ctx(), &ws, NoTitle);
        f.show();
        waitForLists(f);
        for (int i = 0; i < 3; ++i) {
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QApplication::processEvents();
        }
        EXPECT_GE(f.List->height(), f.height() / 2);
        auto* filters = f.findChild<QGroupBox*>();
        ASSERT_NE(filters, nullptr);
        QList<QWidget*> controls;
        for (QWidget* c : filters->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (c->isVisible()) controls << c;
        ASSERT_GE(controls.size(), 3);
        for (int i = 0; i < controls.size(); ++i) {
            const QWidget* c = controls[i];
            const std::string name =
                c->objectName().isEmpty() ? c->metaObject()->className() : c->objectName().toStdString();
            EXPECT_GE(c->width(), c->minimumSizeHint().width()) << name;
            EXPECT_TRUE(filters->contentsRect().contains(c->geometry())) << name;
            for (int j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(c->geometry().intersects(controls[j]->geometry()))
                    << name << " and " << controls[j]->objectName().toStdString();
        }
    }
}

static TReviewStatusReportItem Item(const TAnnotatedObject& key, const QString& status, const QString& user)
{
    TReviewStatusReportItem i;
    i.Key = key;
    i.Status = status;
    i.UserName = user;
    return i;
}

TEST_F(ReviewReportsTest, TheStatusReportListsTheSessionItemsOnceAndFilters)
{
    // The items as the session keeps them for the tree: the status is the one their records show,
    // whatever the server holds; the titles the records carry come first.
    TReviewStatusReportItem study = Item(Key("STFLeaf", "0001", "S1"), "Q.C. Pass", "author");
    study.LeafTitle = "Study report 12";
    TReviewStatusReportItem section = Item(Key("Section", "0002", ""), "Q.C. Pass", "reviewer");
    section.SectionTitle = "2.3 Introduction";
    TReviewStatusReportItem current = Item(Key("Leaf", "0004", "L4"), "Need Attention", "reviewer");
    current.UnderCurrentView = true;
    int asked = 0;
    TFrmReviewReport f(
        TFrmReviewReport::rkReviewStatus, Ctx(), &ws,
        [](const QString& seq, const QString& leaf) {
            return seq == "0001" && leaf == "L1" ? QStringLiteral("Cover letter") : QString();
        },
        nullptr,
        [&](std::function<void(const QList<TReviewStatusReportItem>&)> ready) {
            ++asked;
            ready(QList<TReviewStatusReportItem>{
                Item(Key("Leaf", "0001", "L1"), "Need Attention", "reviewer"), study, section,
                Item(Key("Leaf", "0001", "L9", "/apps/other"), "Need Attention", "reviewer"),
                Item(Key("Leaf", "0001", "L1"), "Not Reviewed", "author"), current});
        });
    load(f);
    EXPECT_EQ(asked, 1);
    // The item of another server path, the second record of L1 and the item under the current view
    // are not listed; sorted by object type, ignoring case.
    EXPECT_EQ(Column(f, 0), (QStringList{"Leaf", "Section", "STFLeaf"}));
    EXPECT_EQ(Column(f, 3), (QStringList{"m2-3-introduction", "2.3 Introduction", "m2-3-introduction"}));
    EXPECT_EQ(Column(f, 5), (QStringList{"Cover letter", " ", "Study report 12"}));
    EXPECT_EQ(Column(f, 6), (QStringList{"Need Attention", "Q.C. Pass", "Q.C. Pass"}));
    f.CBShowObjects->setCurrentText("Leafs Only");
    EXPECT_EQ(Column(f, 0), QStringList{"Leaf"});
    f.CBShowObjects->setCurrentIndex(0);
    f.CBStatus->setCurrentText("Q.C. Pass");
    EXPECT_EQ(Column(f, 0).size(), 2);
    f.CBShowMyItems->setChecked(true);
    EXPECT_EQ(Column(f, 0), QStringList{"Section"});
    // For NeeS the items under the current view count too.
    TReviewReportContext nees = Ctx();
    nees.NeeS = true;
    EXPECT_EQ(ReviewStatusRows({current}, nees, {}, {}).size(), 1);
    EXPECT_EQ(ReviewStatusRows({current}, Ctx(), {}, {}).size(), 0);
}

TEST(ReviewReportRows, AnItemWithAnEqualKeyIsListedOnce)
{
    TReviewStatusReportItem a, b;
    a.Key = Key("Leaf", "0001", "L1");
    b.Key = a.Key;
    b.Key.pageNum = "3";
    a.Status = b.Status = "Q.C. Pass";
    TReviewReportContext ctx;
    ctx.EctdPath = "/apps/123456";
    EXPECT_EQ(ReviewStatusRows({a, b}, ctx, {}, {}).size(), 1);
    // A whole-application key passes only "All".
    EXPECT_TRUE(PassesObjectsFilter(ReviewAllText(), ""));
    EXPECT_FALSE(PassesObjectsFilter("Leafs Only", ""));
    EXPECT_TRUE(PassesObjectsFilter("Moduless Only", "Module"));
    EXPECT_FALSE(PassesObjectsFilter("Leafs Only", "STFLeaf"));
}

// The status items come when the session's indications have come: until then the report says
// "Loading..." (its own lists read or not), then it shows them and ends its load once; the items
// asked for by an earlier load, handed over late, are dropped.
TEST_F(ReviewReportsTest, TheStatusReportWaitsForItsItemsAndShowsTheOnesAskedForLast)
{
    QList<std::function<void(const QList<TReviewStatusReportItem>&)>> asked;
    TFrmReviewReport f(TFrmReviewReport::rkReviewStatus, Ctx(), &ws, NoTitle, nullptr,
                       [&](std::function<void(const QList<TReviewStatusReportItem>&)> ready) { asked << ready; });
    int ended = 0;
    QObject::connect(&f, &TFrmReviewReport::loadEnded, &f, [&] { ++ended; });
    f.Load();
    f.Load();
    ASSERT_EQ(asked.size(), 2);
    // The server's lists came; the items did not.
    QTest::qWait(300);
    EXPECT_TRUE(f.IsLoading());
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(f.lbLoadState->text(), "Loading...");
    EXPECT_FALSE(f.lbLoadState->isHidden());
    EXPECT_EQ(f.List->List().RowCount(), 0);

    asked[0]({Item(Key("Leaf", "0001", "L1"), "Q.C. Pass", "reviewer")});
    EXPECT_TRUE(f.IsLoading()) << "the answer of the load before is dropped";
    EXPECT_EQ(f.List->List().RowCount(), 0);
    asked[1]({Item(Key("Leaf", "0001", "L1"), "Need Attention", "reviewer"),
              Item(Key("Leaf", "0002", "L2"), "Not Reviewed", "reviewer")});
    EXPECT_FALSE(f.IsLoading());
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(f.lbLoadState->isHidden());
    EXPECT_TRUE(f.btnExport->isEnabled());
    QStringList statuses = Column(f, 6);
    statuses.sort();
    EXPECT_EQ(statuses, (QStringList{"Need Attention", "Not Reviewed"}));
}

TEST_F(ReviewReportsTest, TheStatusReportIsOneWindowShownWithoutBeingModal)
{
    QWidget parent;
    StubReviewReportsHost host;
    host.service = &ws;
    host.context = Ctx();
    TReviewReports reports(host, &parent);
    int asked = 0;
    host.items = [&] {
        ++asked;
        return QList<TReviewStatusReportItem>{
            Item(Key("Leaf", "0001", "L1"), asked == 1 ? "Need Attention" : "Q.C. Pass", "reviewer")};
    };
    reports.Show(TFrmReviewReport::rkReviewStatus);
    TFrmReviewReport* f = reports.StatusReport();
    ASSERT_TRUE(f->isVisible());
    EXPECT_FALSE(f->isModal());
    EXPECT_TRUE(f->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(Column(*f, 6), QStringList{"Need Attention"});
    // Asked again while it shows: the same window, not filled again.
    reports.Show(TFrmReviewReport::rkReviewStatus);
    EXPECT_EQ(reports.StatusReport(), f);
    EXPECT_EQ(asked, 1);
    // Closed and asked again: the same window shows what the session holds now.
    f->btnClose->click();
    EXPECT_FALSE(f->isVisible());
    reports.Show(TFrmReviewReport::rkReviewStatus);
    EXPECT_EQ(reports.StatusReport(), f);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(asked, 2);
    waitForLists(*f);
    EXPECT_EQ(Column(*f, 6), QStringList{"Q.C. Pass"});
    // The lists are filled afresh, not added to.
    EXPECT_EQ(f->CBStatus->count(), 1 + ws.GetAllReviewStatus().size());
    f->close();
}

// The command opens the window at once: it says "Loading..." and serves events while the server is
// asked, and fills when the answer lands; a server that does not answer is shown with what was
// read before; a window closed meanwhile goes without waiting for the server.
TEST_F(ReviewReportsTest, TheReportWindowReadsItsListsOffTheWindowThread)
{
    QWidget parent;
    StubReviewReportsHost host;
    host.service = &ws;
    host.context = Ctx();
    TReviewReports reports(host, &parent);
    const struct {
        const char* name;
        reviewserver::ReviewFault fault;
        int delayMs;
        bool closeWhileLoading;
        int rows; // -1: closed before any answer
        const char* state; // the window's line after the answer
        int statuses; // entries of the status filter
    } cases[] = {
        {"slow server", reviewserver::ReviewFault::Delay, 2000, false, 3, "", 3},
        {"failing server", reviewserver::ReviewFault::Http500, 0, false, 0, "The review server did not answer.", 3},
        {"closed while loading", reviewserver::ReviewFault::Delay, 10000, true, -1, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.setFault("getTaskByQueryWS", c.fault, c.delayMs);
        bool loadingAtShow = false, tickedWhileLoading = false, landed = false;
        int rows = -1, statuses = 0;
        QString loadingText, state;
        reports.BeforeShow = [&](TFrmReviewReport& f) {
            QTimer::singleShot(0, &f, [&] {
                loadingAtShow = f.IsLoading();
                loadingText = f.lbLoadState->isVisible() ? f.lbLoadState->text() : QString();
                EXPECT_EQ(f.List->List().RowCount(), 0);
            });
            QTimer::singleShot(100, &f, [&] {
                tickedWhileLoading = f.IsLoading();
                if (c.closeWhileLoading) f.btnClose->click();
            });
            QObject::connect(&f, &TFrmReviewReport::loadEnded, &f, [&] {
                landed = true;
                rows = f.List->List().RowCount();
                statuses = f.CBStatus->count();
                state = f.lbLoadState->isVisible() ? f.lbLoadState->text() : QString();
                f.btnClose->click();
            });
        };
        QElapsedTimer shown;
        shown.start();
        reports.Show(TFrmReviewReport::rkTasks);
        EXPECT_TRUE(loadingAtShow);
        EXPECT_EQ(loadingText, "Loading...");
        // A slow server leaves the read under way while the window serves a timer.
        if (c.delayMs > 0) {
            EXPECT_TRUE(tickedWhileLoading);
        }
        EXPECT_EQ(landed, !c.closeWhileLoading);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(statuses, c.statuses);
        if (c.closeWhileLoading) {
            EXPECT_LT(shown.elapsed(), 5000) << "well before the server's 10 s";
        }
        server.clearFaults();
    }
}

TEST_F(ReviewReportsTest, TheExportFollowsTheChosenEnding)
{
    TFrmReviewReport f(TFrmReviewReport::rkNotes, Ctx(), &ws, NoTitle);
    f.ExportTitle = "Exampla 123456";
    load(f);
    QTemporaryDir dir;
    QStringList proposed, asked;
    // Every written file is offered to be opened, by its name ("No": nothing is opened).
    SetMessageDlgPresenter([&](const QString& msg, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
        asked << msg;
        return int(mrNo);
    });
    for (const char* name : {"r.html", "r.txt", "r.xls", "r.htm", "r.csv"}) {
        const QString file = dir.filePath(QString::fromLatin1(name));
        f.AskExportFileName = [&](const QString& p) {
            proposed << p;
            return file;
        };
        f.btnExport->click();
    }
    SetMessageDlgPresenter({});
    ASSERT_EQ(asked.size(), 5) << asked.join('\n').toStdString();
    EXPECT_TRUE(asked[0].contains(QDir::toNativeSeparators(dir.filePath("r.html"))));
    EXPECT_TRUE(asked[1].contains(QDir::toNativeSeparators(dir.filePath("r.txt"))));
    EXPECT_TRUE(asked[2].contains(QDir::toNativeSeparators(dir.filePath("r.xlsx"))));
    // ".htm" is HTML as well; ".csv" is not written, and the user is told so.
    EXPECT_TRUE(asked[3].contains(QDir::toNativeSeparators(dir.filePath("r.htm"))));
    EXPECT_TRUE(asked[4].contains(QDir::toNativeSeparators(dir.filePath("r.csv"))));
    EXPECT_TRUE(asked[4].contains("not written")) << asked[4].toStdString();
    EXPECT_TRUE(proposed.first().startsWith("Review_Notes_Report_"));
    EXPECT_TRUE(QFileInfo(dir.filePath("r.html")).size() > 0);
    EXPECT_TRUE(QFileInfo(dir.filePath("r.txt")).size() > 0);
    EXPECT_TRUE(QFileInfo(dir.filePath("r.xlsx")).size() > 0);
    EXPECT_EQ(testsupport::ReadFile(dir.filePath("r.htm")), testsupport::ReadFile(dir.filePath("r.html")));
    EXPECT_FALSE(QFileInfo(dir.filePath("r.csv")).exists());
    const QByteArray html = testsupport::ReadFile(dir.filePath("r.html"));
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(html.constData() + 2), (html.size() - 2) / 2);
    EXPECT_TRUE(text.contains("Dose table wrong in 0001"));
    EXPECT_TRUE(text.contains("Exampla 123456"));
}

TEST_F(ReviewReportsTest, TheCommandOpensTheWindowFilledFromTheServer)
{
    QWidget parent;
    StubReviewReportsHost host;
    host.service = &ws;
    host.context = Ctx();
    TReviewReports reports(host, &parent);
    int shown = 0;
    reports.BeforeShow = [&](TFrmReviewReport& f) {
        ++shown;
        QObject::connect(&f, &TFrmReviewReport::loadEnded, &f, [&f] {
            EXPECT_EQ(f.List->List().RowCount(), 3);
            f.btnClose->click();
        });
    };
    reports.Show(TFrmReviewReport::rkTasks);
    EXPECT_EQ(shown, 1);
    // Without a session nothing opens.
    host.service = nullptr;
    reports.Show(TFrmReviewReport::rkTasks);
    EXPECT_EQ(shown, 1);
}

// "My Document List..." from the report commands: the titles are the open application's (by leaf
// ID, else by relative path), and review statuses set in the window refresh the trees' indications.
TEST_F(ReviewReportsTest, TheDocumentListCommandShowsTheApplicationsTitlesAndRefreshesIndicationsAfterAStatusIsSet)
{
    QList<TMyReviewStatus> mine;
    TAnnotatedObject byLeaf = Key("Leaf", "0001", "L1");
    TAnnotatedObject byPath = Key("Leaf", "0002", "");
    byPath.relativePath = "0002/m1/letter.pdf";
    for (const TAnnotatedObject& key : {byLeaf, byPath}) {
        TMyReviewStatus m;
        m.userName = "reviewer";
        m.reviewStatus.annotatedObject = key;
        m.reviewStatus.status = "Not Reviewed";
        mine << m;
    }
    ws.SaveOrUpdateMyReviewStatusList(mine);
    QWidget parent;
    StubReviewReportsHost host;
    host.service = &ws;
    host.context = Ctx();
    host.context.StatusPrivilege = "2";
    host.titles = {{"0001/L1", "Cover letter"}, {"0002/L1", "Wrong sequence"}};
    host.titlesByPath = {{"0002/0002/m1/letter.pdf", "Letter by path"}, {"0001/0002/m1/letter.pdf", "Wrong"}};
    TReviewReports reports(host, &parent);

    const struct {
        const char* what;
        bool choose; // OK in the status choice, else Cancel
        int refreshes;
    } cases[] = {{"status chosen", true, 1}, {"choice cancelled", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host.indicationRefreshes = 0;
        QStringList titles;
        int refreshesWhileOpen = -1;
        bool shown = false;
        reports.BeforeShowDocumentList = [&](TFrmDocumentList& f) {
            shown = true;
            f.StatusDialogPresenter = [&c](TFrmEditReviewStatusSimple& dlg) {
                dlg.CBReviewStatus->setCurrentText("Q.C. Pass");
                (c.choose ? dlg.BtnOK : dlg.BtnCancel)->click();
            };
            QObject::connect(&f, &TFrmDocumentList::loadEnded, &f, [&] {
                for (const TReportRow& r : f.LVObjects->List().Rows) titles << r.Value(4);
                f.LVObjects->selectAll();
                f.btnSetReviewStatus->click();
                EXPECT_TRUE(testsupport::SpinUntil([&f] { return !f.IsCallRunning(); }, 10000));
                refreshesWhileOpen = host.indicationRefreshes;
                f.btnClose->click();
            });
        };
        reports.ShowDocumentList();
        ASSERT_TRUE(shown);
        titles.sort();
        EXPECT_EQ(titles, (QStringList{"Cover letter", "Letter by path"}));
        EXPECT_EQ(refreshesWhileOpen, c.refreshes);
        EXPECT_EQ(host.indicationRefreshes, c.refreshes);
    }
}
