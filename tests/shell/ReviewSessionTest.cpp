// The review session: log-in against the in-process review server with users of each set of
// rights, the controls those rights hide or lock (found by object name), and the hand-off start
// with a review server that refuses the user or cannot be reached.

#include "ReviewServer.h"
#include "foundation/BackboneInfo.h"
#include "foundation/ItemNodeInfo.h"
#include "common/Http.h"
#include "foundation/LangModule.h"
#include "foundation/Timer.h"
#include "common/Paths.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "foundation/widgets/uLoading.h"
#include "parsing/ParseModule.h"
#include "review/User.h"
#include "common/Worker.h"
#include "shell/HandoffSession.h"
#include "shell/OpenFolder.h"
#include "review/reports/DocumentList.h"
#include "review/reports/ReviewReportWindows.h"
#include "review/session/ReviewSession.h"
#include "review/session/ReviewStartup.h"
#include "shell/UMain.h"
#include "shell/ReviewWindowFixture.h"
#include "shell/WindowLookup.h"
#include "shell/uDetail.h"
#include "trees/NavigationPane.h"
#include "trees/VirtualTree.h"
#include "support/HandoffServer.h"
#include "support/TestSupport.h"

#include "EctdGenerator.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <memory>

using reviewserver::ReviewServer;
using reviewserver::ReviewServerUser;
using testsupport::HandoffMessageOptions;
using testsupport::HandoffServer;
using testsupport::ScopedEnv;
using testsupport::SpinUntil;
using testsupport::WriteFile;

namespace {

// Controls are found by object name, so the exact spelling counts here, odd ones included. The
// prefix also decides where ReviewControls puts each action: names starting with "tbtn" go on the
// toolbar, while the rest, "tbntAddTaskDocLV" among them, go into the Collaboration menu.
const char* const kMainActions[] = {"tbtnHasNote",
                                    "tbtnViewNotes",
                                    "tbtnAddNotePLV",
                                    "tbtnAddNoteDocLV",
                                    "miNotes",
                                    "Notes1",
                                    "miReviewCommentReport1",
                                    "CommentSearch1",
                                    "tbtnHasTask",
                                    "tbtnViewTasks",
                                    "tbtnAddTaskPLV",
                                    "tbntAddTaskDocLV",
                                    "miTasks",
                                    "Tasks1",
                                    "ReviewTasksReport1",
                                    "tbtnFNotReviewed",
                                    "tbtnSetRevStatusNeedFix",
                                    "tbtnSetRevStatusSubmReady",
                                    "miSetReviewStatus",
                                    "miSetReviewStatusLeaf",
                                    "SetReviewStatus1",
                                    "miAddToMyDocumentList",
                                    "mniAddtoMyDocumentList2",
                                    "AddtoMyDocumentList1",
                                    "miReviewStatusReport",
                                    "miMyDocumentList",
                                    "tbtnMyAll",
                                    "tbtnMyAll2"};
// These live on the notes pane's own toolbar and are looked up from the pane, not from the main
// window, so they are kept apart from the main window's names.
const char* const kPaneActions[] = {"tbtnNew",     "tbtnReply",    "tbtnEdit",   "tbtnDelete",
                                    "tbtnAddTask", "tbtnEditTask", "tbtnDelTask"};

// A window and a notes pane holding every review control, named as the program names them.
struct ReviewControls {
    // Both windows are plain members and are never shown, so the checks must read flags set on the
    // controls themselves and not whether anything is on screen. The raw pointers below belong to
    // these two through Qt's parent links and need no delete.
    QMainWindow main;
    QWidget pane;
    QTabWidget* tabs = nullptr;
    QWidget* notesPage = nullptr;
    QWidget* tasksPage = nullptr;
    QToolBar* paneBar = nullptr;
    QMenu* collaboration = nullptr;
    QToolBar* tocBar = nullptr;
    QToolBar* svBar = nullptr;

    // Each control starts visible and enabled, so whatever hidden() and disabled() report later
    // was done by the call under test.
    ReviewControls()
    {
        collaboration = main.menuBar()->addMenu("&Collaboration");
        collaboration->setObjectName("Collaboration1");
        tocBar = main.addToolBar("toc");
        tocBar->setObjectName("tlbTOCAnnotation");
        svBar = main.addToolBar("sv");
        svBar->setObjectName("tlbSVAnnotation");
        for (const char* n : kMainActions) {
            // The action's owner is the main window, whichever bar or menu shows it, so a search
            // of the window's children by name finds it there.
            auto* a = new QAction(QString::fromLatin1(n), &main);
            a->setObjectName(QString::fromLatin1(n));
            (QByteArray(n).startsWith("tbtn") ? static_cast<QWidget*>(tocBar) : collaboration)->addAction(a);
        }
        // The notes page is added first and so is the current one at the start. A user whose notes
        // page gets hidden must therefore end up on the tasks page.
        tabs = new QTabWidget(&pane);
        notesPage = new QWidget;
        notesPage->setObjectName("tsReviewNotes");
        tasksPage = new QWidget;
        tasksPage->setObjectName("tsReviewTasks");
        tabs->addTab(notesPage, "Notes");
        tabs->addTab(tasksPage, "Tasks");
        paneBar = new QToolBar(&pane);
        paneBar->setObjectName("tbarFlowingTool");
        // The bar owns these actions and is itself a child of the pane; findChild searches
        // recursively and reaches them from the pane.
        for (const char* n : kPaneActions) paneBar->addAction(QString::fromLatin1(n))->setObjectName(n);
    }

    // Returns null for a name that does not exist below the root. The callers here dereference the
    // result at once, so they may pass only names the constructor has created.
    QAction* action(QObject& root, const char* name) { return root.findChild<QAction*>(QString::fromLatin1(name)); }
    // Gathers the names of hidden actions, menu, bars and tab pages into one sorted list, so that
    // a single comparison catches both a control hidden by mistake and one left showing.
    QStringList hidden()
    {
        QStringList out;
        for (const char* n : kMainActions)
            if (!action(main, n)->isVisible()) out << n;
        // This reads each action's own flag. Hiding the whole pane bar leaves those flags set, so
        // a user without rights gives "tbarFlowingTool" but none of the bar's action names.
        for (const char* n : kPaneActions)
            if (!action(pane, n)->isVisible()) out << n;
        if (!collaboration->menuAction()->isVisible()) out << "Collaboration1";
        // The bars are asked for isHidden() and not isVisible(): the window is never shown, so
        // isVisible() would be false for every bar, while isHidden() is true only for those hidden
        // on purpose.
        for (QWidget* w : {static_cast<QWidget*>(tocBar), static_cast<QWidget*>(svBar), static_cast<QWidget*>(paneBar)})
            if (w->isHidden()) out << w->objectName();
        for (QWidget* page : {notesPage, tasksPage})
            if (!tabs->isTabVisible(tabs->indexOf(page))) out << page->objectName();
        out.sort();
        return out;
    }
    // Shown but locked (a hidden action also reports itself disabled).
    QStringList disabled()
    {
        QStringList out;
        for (const char* n : kMainActions)
            if (action(main, n)->isVisible() && !action(main, n)->isEnabled()) out << n;
        for (const char* n : kPaneActions)
            if (action(pane, n)->isVisible() && !action(pane, n)->isEnabled()) out << n;
        out.sort();
        return out;
    }
};

// Works on its own copy and returns it, so expected lists can be written in reading order.
// hidden() and disabled() sort their results, and QStringList compares position by position.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// The state expected for a user without a single right and for no user at all: 28 main actions
// plus the menu, three bars and two pages, 34 names. The pane's seven actions are missing on
// purpose, because only the bar that holds them is hidden.
QStringList allMainAndPaneHidden()
{
    QStringList out;
    for (const char* n : kMainActions) out << n;
    out << "Collaboration1"
        << "tlbTOCAnnotation"
        << "tlbSVAnnotation"
        << "tbarFlowingTool"
        << "tsReviewNotes"
        << "tsReviewTasks";
    return sorted(out);
}

} // namespace

TEST(ReviewSessionLogin, EachUsersRightsHideOrLockTheirControls)
{
    ReviewServer server;
    ASSERT_TRUE(server.start());
    QList<ReviewServerUser> users = reviewserver::DefaultReviewUsers();
    // This user has a different level for each right. As the expected lists show, "0" hides the
    // note controls, "2" leaves the task controls free and "1" locks the review status buttons
    // while their menu commands disappear.
    ReviewServerUser mixed;
    mixed.userName = "mixed";
    mixed.reviewNote = "0";
    mixed.createTask = "2";
    mixed.reviewStatus = "1";
    users << mixed;
    // The web-service log-in below sends no password: the reader's is set empty on purpose.
    users[2].password = QString();
    // The list is handed over only after the last change to it. Its size is compared again below
    // with the number of names the log-in brings back.
    server.setUsers(users);

    // One row for each user: the names expected hidden, the names expected shown but locked, and
    // the page expected in front. An empty page name skips that last check.
    struct Case {
        const char* user;
        QStringList hidden, disabled;
        const char* currentPage;
    };
    // A read-only user keeps sight of notes and tasks but may change nothing: the add and
    // set-status buttons of the main window and all seven pane actions are locked. Looking and
    // searching commands stay enabled and so are not listed.
    const QStringList readerDisabled{"tbtnAddNotePLV",
                                     "tbtnAddNoteDocLV",
                                     "tbtnAddTaskPLV",
                                     "tbntAddTaskDocLV",
                                     "tbtnSetRevStatusNeedFix",
                                     "tbtnSetRevStatusSubmReady",
                                     "tbtnNew",
                                     "tbtnReply",
                                     "tbtnEdit",
                                     "tbtnDelete",
                                     "tbtnAddTask",
                                     "tbtnEditTask",
                                     "tbtnDelTask"};
    const Case cases[] = {
        {"reviewer", {}, {}, "tsReviewNotes"},
        {"author", {}, {}, "tsReviewNotes"},
        {"reader", sorted({"miSetReviewStatus", "miSetReviewStatusLeaf", "SetReviewStatus1"}), sorted(readerDisabled),
         "tsReviewNotes"},
        // Both pages hidden: which one is current does not matter.
        {"guest", allMainAndPaneHidden(), {}, ""},
        {"mixed",
         sorted({"tbtnHasNote", "tbtnViewNotes", "tbtnAddNotePLV", "tbtnAddNoteDocLV", "miNotes", "Notes1",
                 "miReviewCommentReport1", "CommentSearch1", "tsReviewNotes", "miSetReviewStatus",
                 "miSetReviewStatusLeaf", "SetReviewStatus1"}),
         sorted({"tbtnSetRevStatusNeedFix", "tbtnSetRevStatusSubmReady"}), "tsReviewTasks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        // A fresh session and fresh controls for each user, since the call only has to be right
        // from the starting state and an earlier user's hidden controls would spoil the next
        // comparison.
        TTesselGlobal session;
        session.SetGlobalUser(session.LoginServiceServlet(server.servletUrl(), QString::fromLatin1(c.user)));
        ASSERT_TRUE(session.IsLoggedIn());
        // The log-in fills the list of user names as well as returning the user. It holds every
        // user the server knows, not just the one who logged in.
        ASSERT_TRUE(session.UserNameItems.has_value());
        EXPECT_EQ(session.UserNameItems->size(), users.size());
        ReviewControls controls;
        // The result tells whether the user has a right to anything in the review. Only the guest
        // gives false; the mixed user gives true because tasks and review status remain.
        const bool any = TTesselGlobal::GlobalCtrlWithUserPrivilege(session.GlobalUser, &controls.main, &controls.pane);
        EXPECT_EQ(any, QByteArray(c.user) != "guest");
        EXPECT_EQ(controls.hidden(), c.hidden);
        EXPECT_EQ(controls.disabled(), c.disabled);
        if (*c.currentPage) {
            EXPECT_EQ(controls.tabs->currentWidget()->objectName(), QString::fromLatin1(c.currentPage));
        }
    }

    // The web-service log-in gives the same user.
    TTesselGlobal session;
    // This call hands the user to the caller, who owns it. The session's current user is not set
    // here, so the rights are read from the returned object.
    std::unique_ptr<TUser> reader = session.LoginTessel(server.serviceUrl(), "reader");
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->privilege.reviewNote, "1");
    EXPECT_TRUE(session.UserNameItems.has_value());
    // A name the server does not know gives null on both roads, which is how a caller tells a
    // refused log-in from an accepted one.
    EXPECT_EQ(session.LoginTessel(server.serviceUrl(), "nobody"), nullptr);
    EXPECT_EQ(session.LoginServiceServlet(server.servletUrl(), "nobody"), nullptr);
}

TEST(ReviewSessionLogin, NoUserHidesEverythingAndReportsNoRight)
{
    // A missing user must end in the same state as a user with no rights, so the start-up can use
    // one call for a failed log-in too.
    ReviewControls controls;
    EXPECT_FALSE(TTesselGlobal::GlobalCtrlWithUserPrivilege(nullptr, &controls.main, &controls.pane));
    EXPECT_EQ(controls.hidden(), allMainAndPaneHidden());
}

// ---- The start-up work against a server ----

namespace {

// Runs the start-up without the program's main window: a real in-process server, message boxes
// caught in a list and the log captured. The message presenter and the time limits are
// program-wide settings, so they are put back after each test.
class ReviewStartupTest : public ::testing::Test {
protected:
    testsupport::LogCapture log;
    ReviewServer review;
    TBackboneInfoManager handoff;
    QStringList boxes;
    THttpTimeouts savedTimeouts;

    void SetUp() override
    {
        // The web-service log-in sends no password: the author's is set empty on purpose.
        QList<ReviewServerUser> users = reviewserver::DefaultReviewUsers();
        users[1].password = QString();
        review.setUsers(users);
        ASSERT_TRUE(review.start());
        handoff.TesselWebServiceURL = review.serviceUrl();
        handoff.UserServiceServlet = review.servletUrl();
        // The old limits must be read before the short ones are set, or TearDown would restore the
        // wrong values. Short limits keep a server that does not answer from holding up the test.
        savedTimeouts = GetHttpTimeouts();
        SetHttpTimeouts({500, 1500, 1500});
        // Records title and text instead of opening a box, which would wait for a user, and
        // answers OK. The lambda holds a pointer to this fixture, so TearDown has to remove it
        // before the fixture is destroyed.
        SetMessageDlgPresenter([this](const QString& msg, const QString& title, TMsgDlgType, const TMsgDlgButtons&) {
            boxes << title + ": " + msg;
            return int(mrOk);
        });
    }
    void TearDown() override
    {
        SetMessageDlgPresenter({});
        SetHttpTimeouts(savedTimeouts);
    }
};

// The start-up as the window runs it, the server asked in between (here on this thread).
void StartReview(TTesselGlobal& session, TBackboneInfoManager& handoff, const TReviewStartupHost& host)
{
    const std::optional<TTesselStartupRequest> request = BeginTesselStartup(handoff, host);
    if (request) FinishTesselStartup(session, handoff, host, *request, FetchTesselStartup(*request));
}

} // namespace

TEST_F(ReviewStartupTest, LogInFailuresSwitchReviewOffAndOnlyADeadServerIsShown)
{
    // Each row picks the road (servlet or web service), the way it goes wrong and the log line
    // that must appear. A log-in that is accepted but followed by a failing service test counts as
    // not logged in.
    struct Case {
        const char* name;
        const char* user;
        bool servlet;
        bool stopServer;
        bool testFails;
        bool loggedIn;
        const char* logLine;
    };
    const Case cases[] = {
        {"servlet log-in", "reviewer", true, false, false, true, "end - TESSEL Login"},
        {"web-service log-in", "author", false, false, false, true, "end - TESSEL Login"},
        {"unknown user, servlet", "nobody", true, false, false, false, "nobody is not in Servlet."},
        {"unknown user, web service", "nobody", false, false, false, false, "nobody is not in TESSEL."},
        {"log-in accepted, service test fails", "reviewer", true, false, true, false, "reviewer is not in Servlet."},
        {"dead server", "reviewer", true, true, false, false, "reviewer is not in Servlet."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        // Faults stay set on the shared server until cleared, so a failing "test" request from one
        // row would otherwise reach the next.
        review.clearFaults();
        if (c.testFails) review.setFault("test", reviewserver::ReviewFault::SoapFault);
        std::unique_ptr<ReviewServer> dead;
        // New values for each row, because a failed start-up empties the service address in them
        // and the next row would then have nothing to ask.
        TBackboneInfoManager values;
        values.CurrentUserName = QString::fromLatin1(c.user);
        // A second server is started and stopped for this row, so the shared one stays up for the
        // others. Its addresses are read while it still runs.
        if (c.stopServer) {
            // A server that was there and is gone: nothing answers on its port.
            dead = std::make_unique<ReviewServer>();
            ASSERT_TRUE(dead->start());
            values.TesselWebServiceURL = dead->serviceUrl();
            values.UserServiceServlet = dead->servletUrl();
            dead->stop();
        } else {
            values.TesselWebServiceURL = review.serviceUrl();
            // Leaving the servlet address empty is what sends the log-in to the web service; with
            // both addresses set the servlet is used. The "not in Servlet" and "not in TESSEL" log
            // lines tell the two roads apart.
            if (c.servlet) values.UserServiceServlet = review.servletUrl();
        }
        TTesselGlobal session;
        ReviewControls controls;
        // Counts only the calls that hide the menu options. The count must be exactly 1 after a
        // connection failure and 0 otherwise, also for an unknown user, whose log-in fails without
        // hiding them this way.
        int menuHidden = 0;
        // Starts as true so that a failing row passes only if the start-up really calls back with
        // false.
        bool privilege = true;
        QStringList statuses;
        TReviewStartupHost host;
        host.mainWindow = &controls.main;
        host.setTesselMenuOptionsVisible = [&](bool v) { menuHidden += v ? 0 : 1; };
        host.setUserHasPrivilege = [&](bool v) { privilege = v; };
        host.setReviewStatusList = [&](const QStringList& l) { statuses = l; };
        StartReview(session, values, host);

        EXPECT_EQ(session.IsLoggedIn(), c.loggedIn);
        EXPECT_EQ(privilege, c.loggedIn);
        // Emptying the address is how review is switched off for the rest of the run: without an
        // address the start-up asks nothing. After a good log-in the address has to stay.
        EXPECT_EQ(values.TesselWebServiceURL.isEmpty(), !c.loggedIn);
        // The list of statuses is expected in every row, the failing ones included, so it does not
        // depend on the log-in.
        EXPECT_EQ(statuses, QStringList({"Not Reviewed", "Need Attention", "Q.C. Pass"}));
        EXPECT_TRUE(log.lines().join("\n").contains(c.logLine)) << log.lines().join("\n").toStdString();
        // An unknown user is a normal answer and is only logged. A server that is gone or fails
        // its service test is a connection failure and is shown to the user in one box.
        const bool connectionFails = c.servlet && (c.testFails || c.stopServer);
        if (connectionFails) {
            EXPECT_EQ(boxes, QStringList{"Talvera Corvane: " + ReviewConnectionFailureText()});
            EXPECT_EQ(menuHidden, 1);
        } else {
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
            EXPECT_EQ(menuHidden, 0);
        }
    }
}

TEST_F(ReviewStartupTest, WithoutAReviewAddressNothingIsAsked)
{
    TBackboneInfoManager values;
    values.CurrentUserName = "reviewer";
    TTesselGlobal session;
    // The host is left empty, with no window and no callbacks, and the values carry no address.
    // The road without a server has to manage with that.
    TReviewStartupHost host;
    StartReview(session, values, host);
    EXPECT_FALSE(session.IsLoggedIn());
    // The fixture's server is running all the while, so an empty request list shows that nothing
    // was sent and not merely that nothing was answered.
    EXPECT_TRUE(review.requests().isEmpty());
    const QString lines = log.lines().join("\n");
    EXPECT_TRUE(lines.contains("Tessel Web Service URL: "));
    EXPECT_TRUE(lines.contains("finished get TESSEL initial info."));
    EXPECT_FALSE(lines.contains("begin - TESSEL Login"));
}

// ---- The main window in hand-off mode ----

namespace {

// The number of sequences in the application shown, or 0 while there is no window, no catalog or
// no application data. The conditions are tested from left to right, each guarding the next, so it
// may be called at any moment, also from a timer while an open is under way.
int sequenceCount()
{
    return FrmMain && Services(*FrmMain).HasCatalog() && FrmMain->ShownApplication()->ApplicationInfo
        ? FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionCount()
        : 0;
}

// Opens the real main window from a hand-off message, with one server giving out the package and
// another the review data. The base fixture supplies both servers, the list of message boxes and
// the helpers that open a window.
class ReviewHandoffTest : public ReviewWindowFixture {
protected:
    std::unique_ptr<TFrmMain> start(const QString& userName)
    {
        auto w = openWindow(userName);
        // The callers read the outcome of the log-in straight after this, so the review timer must
        // not have a tick still to come.
        EXPECT_FALSE(Named<TTimer>(*w, "TimerTessel")->Enabled());
        return w;
    }
};

} // namespace

// The review start-up asks the server on a worker the window counts among its running workers;
// while a slow server takes its time the window keeps serving events, and closing it then waits for
// the worker and drops the answer.
TEST_F(ReviewHandoffTest, TheReviewStartUpRunsOnAWorkerTheWindowWaitsForWhenItCloses)
{
    // The "*" puts the delay on every request, so whichever one the start-up sends first keeps its
    // worker busy long enough for the checks below.
    review.setFault("*", reviewserver::ReviewFault::Delay, 2000);
    testsupport::HandoffMessageOptions options;
    options.extraCallbacks = review.handoffCallbacks("/apps/123456", "reviewer");
    server.setMessageOptions(options);
    auto w = createWindow({"rurev://" + server.messageUrl()});
    TFrmMain* p = w.get();
    p->show();
    // Looks the worker up again at each use, as it may not exist yet or may already be gone. The
    // result can be null, so it is tested before IsRunning() is called.
    auto startup = [p] { return p->findChild<TWorker*>(QString::fromLatin1(kReviewStartupWorkerName)); };
    ASSERT_TRUE(testsupport::SpinUntil([&] { return startup() && startup()->IsRunning(); }, 10000));
    // At least one and not exactly one, since other work of the window may be running at the same
    // time.
    EXPECT_GE(p->RunningWorkerThreadCount(), 1);
    bool served = false;
    // The flag can only be set if the window's thread goes back to its event loop. Seeing it set
    // while the worker still runs proves that the wait for the server does not block the window.
    QTimer::singleShot(20, [&served] { served = true; });
    ASSERT_TRUE(testsupport::SpinUntil([&] { return served; }, 10000));
    EXPECT_TRUE(startup() && startup()->IsRunning()) << "the server has not answered yet";
    // Closed and destroyed while the request is still open. If the late answer were still applied
    // or reported, it would reach a window that is going away; the empty list of boxes shows that
    // no message came of it.
    w->close();
    w.reset();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
}

TEST_F(ReviewHandoffTest, TheUserLogsInAfterTheOpenAndTheRightsDecideTheCollaborationMenu)
{
    // Logging in and seeing the menu are separate results: the guest is accepted but has no
    // rights, so the menu stays hidden, while an unknown user is not logged in at all.
    struct Case {
        const char* user;
        bool loggedIn;
        bool menu;
    };
    for (const Case& c : {Case{"reviewer", true, true}, Case{"reader", true, true}, Case{"guest", true, false},
                          Case{"nobody", false, false}}) {
        SCOPED_TRACE(c.user);
        review.clearRequests();
        auto w = start(QString::fromLatin1(c.user));
        // All four sequences are open for each user, the refused one included: the review log-in
        // has no say in whether the package opens.
        EXPECT_EQ(sequenceCount(), 4);
        ASSERT_NE(TesselGlobalInstance, nullptr);
        EXPECT_EQ(TesselGlobalInstance->IsLoggedIn(), c.loggedIn);
        if (c.loggedIn) {
            EXPECT_EQ(TesselGlobalInstance->GlobalUser->userName, QString::fromLatin1(c.user));
        }
        EXPECT_EQ(Named<QMenu>(*w, "Collaboration1")->menuAction()->isVisible(), c.menu);
        EXPECT_EQ(Services(*FrmMain).Catalog().HandoffInfo->TesselWebServiceURL.isEmpty(), !c.loggedIn);
        // The request list was emptied at the start of this round, so a log-in found here belongs
        // to this user. It matters most for the unknown user, where "not logged in" would also be
        // true if nothing had been asked.
        bool asked = false;
        for (const auto& r : review.requests()) asked = asked || r.servletCommand == "login";
        EXPECT_TRUE(asked);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
    }
}

TEST_F(ReviewHandoffTest, ADeadReviewServerGivesTheMessageOnceAndTheViewerGoesOn)
{
    // Taken before the server stops, so that the message carries the address it had while running
    // and the window tries a port where nothing answers.
    const QString callbacks = review.handoffCallbacks("/apps/123456", "reviewer");
    review.stop();
    HandoffMessageOptions options;
    options.extraCallbacks = callbacks;
    server.setMessageOptions(options);
    auto w = startHandoff();
    // A fatal check that fails inside a helper ends only that helper, so the test has to ask for
    // it here before it goes on with the window.
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(SpinUntil([this] { return !boxes.isEmpty(); }, 15000));
    SpinUntil([] { return false; }, 200); // no second message follows
    // The list in this fixture holds the bare text, without the title in front that the start-up
    // tests above record.
    EXPECT_EQ(boxes, QStringList{ReviewConnectionFailureText()});
    EXPECT_EQ(sequenceCount(), 4);
    EXPECT_FALSE(TesselGlobalInstance->IsLoggedIn());
    EXPECT_FALSE(Named<QMenu>(*w, "Collaboration1")->menuAction()->isVisible());
    EXPECT_TRUE(Services(*FrmMain).Catalog().HandoffInfo->TesselWebServiceURL.isEmpty());
}

// The log-in follows the package step on every road: also when the message names no package
// version (nothing is fetched) and when the package cannot be downloaded.
TEST_F(ReviewHandoffTest, TheUserLogsInAlsoWhenNoPackageIsOpened)
{
    // In the first row the message names no version, so no download is tried and no box appears.
    // In the second the download is asked for once, fails with a server error and gives one box.
    // The log-in must follow in both.
    struct Case {
        const char* name;
        bool withoutVersion;
        QStringList boxes;
    };
    const Case cases[] = {
        {"no table-of-contents version", true, {}},
        {"failed download", false, {"Downloading backbone zip file failed."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::HandoffPackage package = server.package();
        package.tocVersion = c.withoutVersion ? QString() : QStringLiteral("1");
        // Package, reply and request lists are all set again in each round, because the servers
        // live as long as the test and would carry the first row's state into the second.
        server.setPackage(package);
        server.setReply("get-toc",
                        c.withoutVersion ? testsupport::HandoffReply::Normal : testsupport::HandoffReply::Http500);
        server.clearRequests();
        review.clearRequests();
        boxes.clear();
        auto w = openWindow("reviewer");
        ASSERT_TRUE(Services(*w).IsHandShakeProtocol());
        EXPECT_TRUE(w->TreeState().IsHandoff()) << "the trees hear of the mode from the window";
        EXPECT_EQ(server.requestsTo("get-toc").size(), c.withoutVersion ? 0 : 1);
        EXPECT_EQ(sequenceCount(), 0) << "nothing opened";
        ASSERT_TRUE(SpinUntil([] { return TesselGlobalInstance && TesselGlobalInstance->IsLoggedIn(); }, 15000));
        EXPECT_EQ(TesselGlobalInstance->GlobalUser->userName, QStringLiteral("reviewer"));
        bool asked = false;
        for (const auto& r : review.requests()) asked = asked || r.servletCommand == "login";
        EXPECT_TRUE(asked);
        // Waited for separately from the log-in: the session may count as logged in a moment
        // before the rights have been applied to the menu.
        EXPECT_TRUE(SpinUntil([&w] { return Named<QMenu>(*w, "Collaboration1")->menuAction()->isVisible(); }, 15000));
        EXPECT_EQ(boxes, c.boxes);
    }
}

// The Collaboration menu's report commands are the review reports': each one, chosen from the menu,
// shows its report; the status report and the document list bring the sequence page to the front.
TEST_F(ReviewHandoffTest, TheCollaborationMenusReportCommandsShowTheirReports)
{
    auto w = openWindow("reviewer");
    ASSERT_TRUE(SpinUntil([] { return TesselGlobalInstance && TesselGlobalInstance->IsLoggedIn(); }, 20000));
    ASSERT_TRUE(SpinUntil([&w] { return Named<QMenu>(*w, "Collaboration1")->menuAction()->isVisible(); }, 15000));
    auto* reports = Named<TReviewReports>(*w, "ReviewReports");
    ASSERT_NE(reports, nullptr);
    QList<int> shown; // the kinds of the modal reports, -1 for the document list
    // The reports are modal, so trigger() does not return until they close. The hook notes the
    // kind and queues a reject with no delay, which the dialog's own event loop then carries out;
    // without it the test would hang at the first report.
    reports->BeforeShow = [&shown](TFrmReviewReport& f) {
        shown << int(f.Kind());
        QTimer::singleShot(0, &f, &QDialog::reject);
    };
    reports->BeforeShowDocumentList = [&shown](TFrmDocumentList& f) {
        shown << -1;
        QTimer::singleShot(0, &f, &QDialog::reject);
    };
    TNavigationPane& nav = w->Navigation();
    // One row for each command: which report it must show and whether it brings the sequence page
    // forward. The special values -1 and -2 stand beside the real kinds for the two windows that
    // are not a TFrmReviewReport shown modally.
    struct Road {
        const char* name;
        int shows; // the kind shown modally; -2: the status report, shown without being modal
        bool sequencesInFront;
    };
    const Road roads[] = {
        {"miReviewStatusReport", -2, true},
        {"ReviewTasksReport1", TFrmReviewReport::rkTasks, false},
        {"miReviewCommentReport1", TFrmReviewReport::rkNotes, false},
        {"miMyDocumentList", -1, true},
        {"CommentSearch1", TFrmReviewReport::rkCommentSearch, false},
    };
    const QList<QAction*> menu = Named<QMenu>(*w, "Collaboration1")->actions();
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        QAction* command = nullptr;
        // Searches the menu's own entries rather than all children of the window, so a command
        // that exists but was never put into the Collaboration menu fails the check.
        for (QAction* a : menu)
            if (a->objectName() == QLatin1String(road.name)) command = a;
        ASSERT_NE(command, nullptr) << "in the Collaboration menu";
        EXPECT_EQ(command->parent(), reports) << "owned by the review reports";
        // Puts a different page in front before each command, so the page found afterwards is the
        // work of this command and not left over from the one before.
        nav.ShowPage(TNavigationPane::pgTOC);
        shown.clear();
        command->trigger();
        // The status report stays open beside the window, so it is checked directly and hidden by
        // hand. The hooks for modal reports must not have fired for it.
        if (road.shows == -2) {
            ASSERT_TRUE(reports->StatusReport()->isVisible());
            reports->StatusReport()->hide();
            EXPECT_TRUE(shown.isEmpty());
        } else {
            EXPECT_EQ(shown, QList<int>{road.shows});
        }
        EXPECT_EQ(nav.IsPageShown(TNavigationPane::pgSequences), road.sequencesInFront);
    }
}

// Add Sequence is offered in hand-off mode too: the saved merged view goes, the review items of
// the old trees are emptied and the logged-in user's session starts again for the new tree.
TEST_F(ReviewHandoffTest, AddSequenceRebuildsThePackageAndStartsTheReviewSessionAgain)
{
    QTemporaryDir extra;
    ASSERT_TRUE(ectdgen::WriteApplication(ectdgen::SampleUsApplication(), extra.filePath("app")).ok);
    // The target's parent folder has to exist before the rename. Moving 0003 to prep/0007 gives a
    // sequence folder with a new number and no other sequences beside it, ready to be picked as
    // the one to add.
    ASSERT_TRUE(QDir().mkpath(extra.filePath("prep")));
    ASSERT_TRUE(QDir().rename(extra.filePath("app/0003"), extra.filePath("prep/0007")));

    auto w = openWindow("reviewer");
    ASSERT_EQ(sequenceCount(), 4);
    ASSERT_TRUE(SpinUntil([] { return TesselGlobalInstance && TesselGlobalInstance->IsLoggedIn(); }, 20000));
    EXPECT_TRUE(Named<QAction>(*w, "AddInprogressSequence1")->isVisible());
    EXPECT_TRUE(Named<QAction>(*w, "AddInprogressSequence1")->isEnabled());
    const int itemsBefore = TesselGlobalInstance->ReviewStatusItems.Count();
    // There must be review items beforehand, or the later check that none of the old ones is left
    // would prove nothing.
    EXPECT_GT(itemsBefore, 0);
    // The merged view as a former start saved it.
    const QString regional = FrmMain->ShownApplication()->CompiledToCRegionalFileName;
    const QString index = FrmMain->ShownApplication()->CompiledToCIndexFileName;
    ASSERT_FALSE(regional.isEmpty());
    ASSERT_TRUE(WriteFile(regional, "saved view"));
    ASSERT_TRUE(WriteFile(index, "saved view"));

    // Emptied just before the command: the first log-in is already in this list and would
    // otherwise pass for the new one.
    review.clearRequests();
    boxes.clear();
    // Answers the folder question with the prepared sequence; true means that a folder was chosen.
    // The presenter refers to a local of this test and is removed as soon as the command returns.
    SetFolderDialogPresenter([&](const QString&, QString& f) {
        f = extra.filePath("prep/0007");
        return true;
    });
    Named<QAction>(*w, "AddInprogressSequence1")->trigger();
    SetFolderDialogPresenter({});
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
    // Read without waiting, so the rebuild from four to five sequences has to be complete when the
    // command returns. Only the review session is allowed to follow later.
    EXPECT_EQ(sequenceCount(), 5);
    EXPECT_FALSE(QFileInfo::exists(regional));
    EXPECT_FALSE(QFileInfo::exists(index));
    EXPECT_FALSE(FrmMain->ShownApplication()->SaveCompiledToc);
    // No item of the old trees is left: each one belongs to a node of the rebuilt table of contents.
    QSet<const TItemNodeInfo*> shown;
    w->Navigation().TocTree()->Walk(nullptr, [&](TVirtualNode* n) { shown.insert(&n->Data); });
    const TReviewStatusItemList& items = TesselGlobalInstance->ReviewStatusItems;
    // The list may still be empty here, as the new session has perhaps not answered yet; what
    // counts is that nothing old is in it. That new items arrive is checked further down.
    for (int i = 0; i < items.Count(); ++i) EXPECT_TRUE(shown.contains(items.Item(i)->ItemNodeInfo)) << i;
    auto loginAsked = [this] {
        for (const auto& r : review.requests())
            if (r.servletCommand == "login") return true;
        return false;
    };
    // The log-in runs on a worker after the command has returned, so it is waited for and not
    // expected at once.
    EXPECT_TRUE(SpinUntil(loginAsked, 20000));
    EXPECT_TRUE(SpinUntil([] { return TesselGlobalInstance->ReviewStatusItems.Count() > 0; }, 20000));
    EXPECT_TRUE(TesselGlobalInstance->IsLoggedIn());
    EXPECT_TRUE(Named<QMenu>(*w, "Collaboration1")->menuAction()->isVisible());
}

// A package that arrives while another folder is still being read opens once that read has
// stopped. The log-in waits for it: the review session starts for the package's application, the
// one that ends up shown, and the review items belong to the table of contents shown.
TEST_F(ReviewHandoffTest, APackageArrivingWhileAFolderIsReadStartsTheSessionForTheApplicationShown)
{
    QTemporaryDir data;
    ectdgen::WriteOptions writeOptions;
    writeOptions.dtdDir = testsupport::DtdDir();
    const QString large = data.filePath("large");
    // Made large so that reading it takes long enough for the package step to fall in the middle.
    // Small data could be read before the poll below ever sees the read going on.
    const auto written = ectdgen::WriteApplication(ectdgen::LargeApplication(40, 12000), large, writeOptions);
    ASSERT_TRUE(written.ok) << written.error.toStdString();

    // A first start puts the package in the cache: the next one opens it at the timer's tick.
    openWindow("reviewer").reset();
    HandoffMessageOptions options;
    options.extraCallbacks = review.handoffCallbacks("/apps/123456", "reviewer");
    server.setMessageOptions(options);
    review.clearRequests();
    auto w = startWindow({"rurev://" + server.messageUrl()});
    TFrmMain* p = w.get();
    // The package step waits until the large folder is being read: its timer, armed once the
    // message is read (on a worker, maybe while the window started), is held back at once.
    TTimer* openApp = Named<TTimer>(*w, "TimerOpenApp");
    // The message may have been read before this line or may still be on its way. If the timer
    // already runs it is stopped below; if not, the slot stops it as soon as the message has been
    // read. The slot counts on the timer having been armed before it is called.
    bool armed = openApp->Enabled();
    if (!armed)
        QObject::connect(&w->Handoff(), &THandoffSession::handshakeMessageRead, p, [&](bool ok, bool, const QString&) {
            armed = ok && openApp->Enabled();
            if (armed) openApp->SetEnabled(false);
        });
    ASSERT_TRUE(SpinUntil([&] { return armed; }, 30000)) << "the message arms the package step";
    openApp->SetEnabled(false);

    // Noted at the moment the package asks for its folder to be opened. It proves at the end that
    // the two opens really overlapped; without that the other checks could pass on a run that
    // tested nothing.
    bool readingWhenThePackageCame = false;
    QObject::connect(&w->Handoff(), &THandoffSession::openFolderRequested, p,
                     [&] { readingWhenThePackageCame = p->OpenFolder().IsReading(); });
    bool packageStepStarted = false;
    bool loginSeen = false;
    // These start with values that fail the checks below, true and -1, so only a real reading
    // taken at the log-in can make them pass.
    bool openRunningAtLogin = true;
    int sequencesAtLogin = -1;
    // The poll runs in the events served while the folder is being opened. That call does not
    // return until the opening is over, so nothing written after it could act in the middle.
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TFrmLoading* loading = Services(*p).LoadingWindow();
        // Waits until the loading window shows real progress, at least 2, so that the package
        // arrives during the reading and not while it is just starting.
        if (!packageStepStarted && p->OpenFolder().IsReading() && loading && loading->isVisible()
            && loading->Progress->isVisible() && loading->Progress->value() >= 2) {
            // Set before the tick is given, so that this branch runs only once whatever the tick
            // sets off.
            packageStepStarted = true;
            // The timer's tick, given now: a tick left to the timer could come after the read on a
            // busy machine. The package is in the cache, so its step asks for the open at once.
            emit openApp->OnTimer();
        }
        if (loginSeen) return;
        for (const auto& r : review.requests()) loginSeen = loginSeen || r.servletCommand == "login";
        // State is taken at the first poll that sees the log-in request and never again. Later
        // readings would show how things ended, not how they stood when the log-in went out.
        if (loginSeen) {
            openRunningAtLogin = p->OpenFolder().IsRunning();
            sequencesAtLogin = sequenceCount();
        }
    });
    poll.start();
    w->OpenApplicationOrSequence(large);
    // Checked straight after the open returns: if the poll never caught the folder being read, the
    // test stops here instead of judging an ordinary open.
    ASSERT_TRUE(packageStepStarted) << "the package step started while the folder was read";
    ASSERT_TRUE(SpinUntil([&] { return loginSeen; }, 10000));
    poll.stop();
    // Lets everything settle, with the package timer off and no worker left, before the
    // application shown is examined.
    ASSERT_TRUE(SpinUntil(
        [p] { return !Named<TTimer>(*p, "TimerOpenApp")->Enabled() && p->RunningWorkerThreadCount() == 0; }, 10000));
    EXPECT_TRUE(readingWhenThePackageCame) << "the package came while the folder was read";

    // The package's application is shown, nothing of the large one.
    EXPECT_EQ(sequenceCount(), 4);
    // Both paths get a closing slash so that whole folder names are compared: without it a path
    // such as "data/large2" would count as lying inside "data/large".
    EXPECT_FALSE(paths::WithTrailingSlash(FrmMain->ShownApplication()->BackboneInfoManager->BackbonePath)
                     .startsWith(paths::WithTrailingSlash(large)));
    // The log-in went out once the opens had ended, with that application shown.
    EXPECT_FALSE(openRunningAtLogin);
    // Four is the package's number of sequences. With the opens finished at that moment, it shows
    // that the session started for the package's application and not for the large one.
    EXPECT_EQ(sequencesAtLogin, 4);
    ASSERT_TRUE(SpinUntil([] { return TesselGlobalInstance && TesselGlobalInstance->IsLoggedIn(); }, 20000));
    EXPECT_EQ(TesselGlobalInstance->GlobalUser->userName, QStringLiteral("reviewer"));
    // Waited for so that the loop below has items to check; with an empty list it would pass
    // without comparing anything.
    ASSERT_TRUE(SpinUntil([] { return TesselGlobalInstance->ReviewStatusItems.Count() > 0; }, 20000));
    QSet<const TItemNodeInfo*> shown;
    w->Navigation().TocTree()->Walk(nullptr, [&](TVirtualNode* n) { shown.insert(&n->Data); });
    const TReviewStatusItemList& items = TesselGlobalInstance->ReviewStatusItems;
    for (int i = 0; i < items.Count(); ++i) EXPECT_TRUE(shown.contains(items.Item(i)->ItemNodeInfo)) << i;
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
}
