// What the review server lets a request change: the rights and the ownership of the user a record
// names, the web-service log-in's password, and what the servlet log-in trusts.

#include "ReviewServer.h"
#include "common/Http.h"
#include "review/AnnotationWS.h"
#include "review/TesselInterface.h"
#include "review/XmlModule.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using reviewserver::ReviewServer;
using reviewserver::ReviewServerUser;

namespace {

// Each call builds the same identity, so separately saved records attach to one item and a query
// with a fresh leaf() finds them. The indication queries further down repeat its region, path and
// number as plain strings; change them together.
TAnnotatedObject leaf()
{
    TAnnotatedObject k;
    k.objectType = QStringLiteral("Leaf");
    k.ectdNum = QStringLiteral("123456");
    k.ectdSeqNum = QStringLiteral("0001");
    k.sectionName = QStringLiteral("m2-3-introduction");
    k.leafId = QStringLiteral("L1");
    k.relativePath = QStringLiteral("m2\\23-qos\\intro.pdf");
    k.eCTDPath = QStringLiteral("/apps/123456");
    k.ApplicationRegion = QStringLiteral("eu");
    return k;
}

class ReviewServerRights : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so no test talks to a server that did
    // not start. The reviewer is the default identity, and tests that need another one switch it
    // themselves.
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(ws.SetServiceURL(server.serviceUrl()));
        SetReviewUserName(QStringLiteral("reviewer"));
    }
    // The user name is process-wide state rather than part of the fixture, so it is cleared for
    // the next test.
    void TearDown() override { SetReviewUserName(QString()); }

    // The SOAP fault of a call, or "" when it went through.
    static QString faultOf(const std::function<void()>& call)
    {
        // Only a SOAP fault counts as a refusal. Another exception, a lost connection for
        // instance, passes through and fails the test instead of being taken for a refused
        // request.
        try {
            call();
        } catch (const ESoapFault& f) {
            return f.FaultString();
        }
        return {};
    }

    // Stores a note and returns it with the id the server gave. Copies of the result therefore
    // address the stored note, where a note without the id would be saved as a new one.
    TNote reviewersNote()
    {
        TNote n;
        n.annotatedObject = leaf();
        n.comment = QStringLiteral("the reviewer's");
        n.author = QStringLiteral("reviewer");
        n.id = ws.SaveNote(n);
        return n;
    }

    // Members are destroyed in reverse order: the client goes before the server, and the log
    // capture outlives both.
    testsupport::LogCapture log;
    ReviewServer server;
    TTesselInterface ws;
};

} // namespace

// Refused requests come first, against a single stored note, then the ones that must go through.
// The store is read directly from the server object, so a refusal has to show in the data as well
// as in the fault text.
TEST_F(ReviewServerRights, NotesAreWrittenOnlyByTheirAuthorWithTheNoteRight)
{
    const TNote note = reviewersNote();
    // The fault column also pins the order of the checks. The reader and the guest do not own the
    // note either, yet they are told that they may not change notes: the missing right is reported
    // before the ownership. Empty and unknown names share one answer.
    const struct {
        const char* what;
        const char* author; // the author the request names
        bool remove; // delete instead of edit
        const char* fault; // a part of the fault text
    } cases[] = {
        {"an anonymous edit", "", false, "names no user"},
        {"an anonymous delete", "", true, "names no user"},
        {"another user's edit", "author", false, "is reviewer's"},
        {"another user's delete", "author", true, "is reviewer's"},
        {"an unknown user's edit", "mallory", false, "names no user"},
        {"a read-only user's delete", "reader", true, "may not change notes"},
        {"a user without the right", "guest", false, "may not change notes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The copy keeps the id, so the request aims at the stored note and differs from it just
        // in author and comment.
        TNote forged = note;
        forged.author = QString::fromLatin1(c.author);
        forged.comment = QStringLiteral("forged");
        const QString fault = faultOf([&] {
            if (c.remove)
                ws.DeleteNote(forged);
            else
                ws.SaveNote(forged);
        });
        EXPECT_TRUE(fault.contains(QString::fromLatin1(c.fault))) << fault;
        // ASSERT rather than EXPECT, because the next line indexes the list.
        ASSERT_EQ(server.notes().size(), 1);
        EXPECT_EQ(server.notes()[0].comment, QStringLiteral("the reviewer's"));
    }
    // A new note needs a user with the right, and keeps the name the server knows.
    TNote anonymous;
    anonymous.annotatedObject = leaf();
    anonymous.comment = QStringLiteral("who?");
    EXPECT_FALSE(faultOf([&] { ws.SaveNote(anonymous); }).isEmpty());
    // Upper case does not help a user without the right. The same spelling trick with AUTHOR below
    // succeeds, so names are matched without regard to case, and the stored note carries the
    // server's own spelling.
    anonymous.author = QStringLiteral("READER");
    EXPECT_FALSE(faultOf([&] { ws.SaveNote(anonymous); }).isEmpty());
    anonymous.author = QStringLiteral("AUTHOR");
    EXPECT_TRUE(faultOf([&] { ws.SaveNote(anonymous); }).isEmpty());
    EXPECT_EQ(server.notes().last().author, QStringLiteral("author"));

    // The author: the edit and the delete go through, the reply of another user with it.
    TNote reply;
    reply.annotatedObject = leaf();
    // The parent id ties the reply to the reviewer's note, which is what makes it go when that
    // note is deleted, although another user wrote it.
    reply.pid = note.id;
    reply.comment = QStringLiteral("answer");
    reply.author = QStringLiteral("author");
    ws.SaveNote(reply);
    TNote edited = note;
    edited.comment = QStringLiteral("changed by its author");
    EXPECT_TRUE(faultOf([&] { ws.SaveNote(edited); }).isEmpty());
    EXPECT_EQ(server.notes()[0].comment, QStringLiteral("changed by its author"));
    EXPECT_EQ(server.notes()[0].author, QStringLiteral("reviewer"));
    EXPECT_TRUE(faultOf([&] { ws.DeleteNote(edited); }).isEmpty());
    // Three notes were stored: the reviewer's, "who?" and the reply. Deleting the first takes the
    // reply along, so one is left, and it is the unrelated one.
    ASSERT_EQ(server.notes().size(), 1);
    EXPECT_EQ(server.notes()[0].comment, QStringLiteral("who?"));
}

// Each kind of record names its user in a different place: a task in createdBy, a review status
// through the logged-in name, a document list entry in userName. Each is tried with users who lack
// the right or do not own the record.
TEST_F(ReviewServerRights, TasksStatusesAndDocumentListsNeedTheRightsOfTheUserTheyName)
{
    TTask task;
    task.AnnotatedObject = leaf();
    task.jobDescription = QStringLiteral("check");
    task.createdBy = QStringLiteral("reviewer");
    task.assignedTo = QStringLiteral("author");
    ws.SaveTask(task);
    ASSERT_EQ(server.tasks().size(), 1);
    // Continue with the stored form, so that the requests below address this task instead of
    // creating another.
    task = server.tasks()[0];

    TTask forged = task;
    forged.createdBy.clear();
    forged.status = QStringLiteral("Closed");
    EXPECT_FALSE(faultOf([&] { ws.SaveTask(forged); }).isEmpty()) << "anonymous";
    // The author is the assignee of this task. Being assigned does not allow editing or deleting
    // it; that stays with the creator.
    forged.createdBy = QStringLiteral("author");
    EXPECT_TRUE(faultOf([&] { ws.SaveTask(forged); }).contains(QStringLiteral("is reviewer's")));
    EXPECT_TRUE(faultOf([&] { ws.DeleteTask(forged); }).contains(QStringLiteral("is reviewer's")));
    forged.createdBy = QStringLiteral("reader");
    EXPECT_TRUE(faultOf([&] { ws.SaveTask(forged); }).contains(QStringLiteral("may not change tasks")));
    // Four refused requests later, the "Closed" they carried has not reached the store.
    EXPECT_EQ(server.tasks()[0].status, task.status);
    TTask byCreator = task;
    byCreator.status = QStringLiteral("In Progress");
    EXPECT_TRUE(faultOf([&] { ws.SaveTask(byCreator); }).isEmpty());
    EXPECT_EQ(server.tasks()[0].status, QStringLiteral("In Progress"));

    // Review statuses carry the logged-in user's name.
    TReviewStatus status;
    status.annotatedObject = leaf();
    status.status = QStringLiteral("Q.C. Pass");
    // The two calls report a refusal differently: the single save raises a fault, the list update
    // returns false. Both are checked for each name.
    for (const char* user : {"", "reader", "guest", "mallory"}) {
        SetReviewUserName(QString::fromLatin1(user));
        EXPECT_FALSE(faultOf([&] { ws.SaveReviewStatus(status); }).isEmpty()) << user;
        EXPECT_FALSE(ws.UpdateReviewStatusList({status})) << user;
    }
    EXPECT_TRUE(server.reviewStatuses().isEmpty());
    SetReviewUserName(QStringLiteral("author"));
    EXPECT_TRUE(ws.UpdateReviewStatusList({status}));
    ASSERT_EQ(server.reviewStatuses().size(), 1);
    EXPECT_EQ(server.reviewStatuses()[0].username, QStringLiteral("author"));

    // A document list is its user's; a read-only user keeps one, but removes nothing from it.
    TMyReviewStatus entry;
    entry.userName = QStringLiteral("reader");
    entry.reviewStatus = status;
    ws.SaveOrUpdateMyReviewStatusList({entry});
    ASSERT_EQ(server.myReviewStatuses().size(), 1);
    TMyReviewStatus stored = server.myReviewStatuses()[0];
    // No fault is expected to surface from the list calls, since an exception here would end the
    // test. Whether they were refused is read from the stored entries.
    ws.RemoveMyReviewSatusList({stored});
    EXPECT_EQ(server.myReviewStatuses().size(), 1) << "the read-only user removes nothing";
    // The entry keeps its identity and changes only the user name, which would take it over if the
    // server went by the identity alone.
    stored.userName = QStringLiteral("reviewer");
    ws.RemoveMyReviewSatusList({stored});
    ws.SaveOrUpdateMyReviewStatusList({stored});
    ASSERT_EQ(server.myReviewStatuses().size(), 1) << "another user's entry is neither removed nor taken over";
    EXPECT_EQ(server.myReviewStatuses()[0].userName, QStringLiteral("reader"));
    TMyReviewStatus guests = entry;
    guests.userName = QStringLiteral("guest");
    // One refused entry refuses the request: nothing of it is kept.
    TMyReviewStatus fine = entry;
    fine.userName = QStringLiteral("author");
    // The acceptable entry stands first on purpose. A server that stored entries while walking the
    // list would have kept it before meeting the guest's, and the count would be 2.
    ws.SaveOrUpdateMyReviewStatusList({fine, guests});
    EXPECT_EQ(server.myReviewStatuses().size(), 1);
}

// Both log-in routes go through the same client call; the address passed decides which one is
// used. The web service compares a password, while the servlet is given just a name.
TEST_F(ReviewServerRights, TheWebServiceLogInChecksThePasswordAndTheServletTrustsTheHandoff)
{
    QList<ReviewServerUser> users = reviewserver::DefaultReviewUsers();
    // The cases rely on the order of the default users: index 0 is the reviewer, index 1 the
    // author. The list is a local copy and takes effect with setUsers.
    users[0].passwordHash = reviewserver::HashReviewPassword(QStringLiteral("p\u00e4ss w0rd"));
    users[1].password = QString(); // an empty password, set on purpose
    server.setUsers(users);
    // The near misses are deliberate: a trailing space, no password where one is set, and the word
    // "null", which must not pass for a missing value. An empty password lets the author in but
    // not the reader, so "empty" and "none set" are distinct.
    const struct {
        const char* user;
        QString password;
        bool in;
    } cases[] = {
        {"reviewer", QStringLiteral("p\u00e4ss w0rd"), true},
        {"reviewer", QStringLiteral("p\u00e4ss w0rd "), false},
        {"reviewer", QString(), false},
        {"reviewer", QStringLiteral("null"), false},
        {"author", QString(), true},
        {"author", QStringLiteral("x"), false},
        // The default users have no password: no web-service log-in at all.
        {"reader", QString(), false},
        {"reader", QStringLiteral("reader"), false},
        {"nobody", QString(), false},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<TUser> u = ws.VerfiyLogin(server.serviceUrl(), QString::fromLatin1(c.user), c.password);
        EXPECT_EQ(u != nullptr, c.in) << c.user << " / " << c.password;
        if (u) {
            EXPECT_TRUE(u->password.isEmpty()) << "no password goes back";
        }
    }
    // The servlet log-in names the user of the hand-off and is answered without a password;
    // the record it sends carries none.
    const std::unique_ptr<TUser> servlet = ws.VerfiyLogin(server.servletUrl(), QStringLiteral("reviewer"));
    ASSERT_NE(servlet, nullptr);
    EXPECT_TRUE(servlet->password.isEmpty());
    EXPECT_TRUE(reviewserver::CheckReviewPassword(QStringLiteral("p\u00e4ss w0rd"), users[0].passwordHash));
    // A stored value that is not in the form of a hash yields false instead of being compared as
    // plain text.
    EXPECT_FALSE(reviewserver::CheckReviewPassword(QStringLiteral("p\u00e4ss w0rd"), QStringLiteral("plain")));
    // Hashing the same text twice gives different results, so a password has to be checked with
    // CheckReviewPassword, never by comparing two hashes.
    EXPECT_NE(reviewserver::HashReviewPassword(QStringLiteral("a")),
              reviewserver::HashReviewPassword(QStringLiteral("a")))
        << "salted";
}

namespace {

// Who asks for the notes and tasks of a document holding the reviewer's private note, a public
// note of the author's, and a private task the reviewer made for the author.
struct PrivateReaderCase {
    const char* reader; // the logged-in user name the requests carry
    bool seesPrivateNote;
    bool seesPrivateTask;
};
// GoogleTest finds this by name and prints the reader in failure messages in place of the raw
// bytes of the struct.
void PrintTo(const PrivateReaderCase& c, std::ostream* os) { *os << '"' << c.reader << '"'; }
// Adds a parameter to the rights fixture, so each case runs against a freshly started server of
// its own.
class PrivateRecords : public ReviewServerRights, public ::testing::WithParamInterface<PrivateReaderCase> { };

} // namespace

TEST_P(PrivateRecords, LeaveTheServerOnlyForTheirPeople)
{
    const PrivateReaderCase& c = GetParam();
    TNote secret;
    secret.annotatedObject = leaf();
    secret.comment = QStringLiteral("the reviewer's secret");
    secret.author = QStringLiteral("reviewer");
    // "0" marks the record private. The shared note leaves the field at its default, which has to
    // count as public for the expectations below.
    secret.isPublic = QStringLiteral("0");
    ws.SaveNote(secret);
    TNote shared;
    shared.annotatedObject = leaf();
    shared.comment = QStringLiteral("for everyone");
    shared.author = QStringLiteral("author");
    ws.SaveNote(shared);
    TTask task;
    task.AnnotatedObject = leaf();
    task.jobDescription = QStringLiteral("a private job");
    task.createdBy = QStringLiteral("reviewer");
    task.assignedTo = QStringLiteral("author");
    task.isPublic = QStringLiteral("0");
    ws.SaveTask(task);
    ASSERT_EQ(server.notes().size(), 2);
    ASSERT_EQ(server.tasks().size(), 1);

    // The records are saved under the names they carry; from here on the reads are answered
    // according to this name.
    SetReviewUserName(QString::fromLatin1(c.reader));
    // The document's notes and tasks.
    QStringList comments;
    for (const TNote& n : ws.GetAllNotes(leaf())) comments << n.comment;
    // Sorted, so the test does not depend on the order of the answer. The expected list is already
    // in sorted order.
    comments.sort();
    QStringList expected{QStringLiteral("for everyone")};
    if (c.seesPrivateNote) expected.append(QStringLiteral("the reviewer's secret"));
    EXPECT_EQ(comments, expected);
    EXPECT_EQ(ws.GetAllTasks(leaf()).size(), c.seesPrivateTask ? 1 : 0);
    // The application's indications count and name only what the reader may see.
    const QList<TNoteIndication> notes = ws.GetNoteIndications("eu", "/apps/123456", "123456", QString(), false);
    ASSERT_FALSE(notes.isEmpty());
    QStringList authors;
    for (const TNoteIndication& i : notes) {
        // There is one indication per author, but each carries the total the reader may see. The
        // reviewer gets two indications with count 2, the author a single one with count 1. A
        // larger count would betray that a hidden note exists.
        EXPECT_EQ(i.count, QString::number(expected.size()));
        authors << i.author;
    }
    authors.sort();
    EXPECT_EQ(authors, c.seesPrivateNote ? QStringList({"author", "reviewer"}) : QStringList({"author"}));
    const QList<TTaskIndication> tasks = ws.GetTaskIndications("eu", "/apps/123456", "123456", QString(), false);
    EXPECT_EQ(tasks.size(), c.seesPrivateTask ? 1 : 0);
}

// The author sees the private task as its assignee but not the private note, which is its writer's
// alone. Unknown and empty names get the same view as users without a part in the records, not an
// error.
INSTANTIATE_TEST_SUITE_P(
    Table, PrivateRecords,
    ::testing::Values(PrivateReaderCase{"reviewer", true, true}, PrivateReaderCase{"REVIEWER", true, true},
                      PrivateReaderCase{"author", false, true}, PrivateReaderCase{"reader", false, false},
                      PrivateReaderCase{"guest", false, false}, PrivateReaderCase{"mallory", false, false},
                      PrivateReaderCase{"", false, false}));
