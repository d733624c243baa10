/*
 * Drives TTesselInterface against a test ReviewServer and checks both ends: what the client
 * returns, raises or logs, and which requests and records reached the server. The fixture gives
 * each test its own server and client and resets the shared user name and time-outs afterwards.
 * The first tests follow records through save, query, edit and delete; later ones look at log-in,
 * request format and addresses. A table then runs the methods under injected faults, because some
 * raise EHttpError on a failed call while others log it and return an empty result.
 */
#include "ReviewServer.h"
#include "common/FileKinds.h"
#include "common/Http.h"
#include "review/AnnotationWS.h"
#include "review/TesselInterface.h"
#include "review/XmlModule.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <ostream>

#include <functional>

using reviewserver::ReviewFault;
using reviewserver::ReviewRequest;
using reviewserver::ReviewServer;

namespace {

const QString kNs = QString::fromLatin1(kAnnotationWSNamespace);

// The path holds a backslash, an ampersand and an umlaut, so that each test using this key also
// exercises the escaping of keys. The page is a parameter because records are expected to be found
// whatever their page: the tests save under one page and query with another or with none.
TAnnotatedObject leafKey(const QString& page = QString())
{
    TAnnotatedObject k;
    k.objectType = QStringLiteral("Leaf");
    k.ectdNum = QStringLiteral("123456");
    k.ectdSeqNum = QStringLiteral("0001");
    k.sectionName = QStringLiteral("m2-3-introduction");
    k.leafId = QStringLiteral("L1");
    k.relativePath = QStringLiteral("m2\\23-qos\\intro & \u00fcbersicht.pdf");
    k.pageNum = page;
    k.eCTDPath = QStringLiteral("/apps/123456");
    k.ApplicationRegion = QStringLiteral("eu");
    return k;
}

// No id and no pid are set: SaveNote returns the id, and a test that wants a reply sets pid
// itself. Status "0" counts as open, which is why the indication test expects two open notes from
// two calls of this helper.
TNote note(const QString& comment, const QString& page = QString())
{
    TNote n;
    n.annotatedObject = leafKey(page);
    n.comment = comment;
    n.author = QStringLiteral("reviewer");
    n.Status = QStringLiteral("0");
    n.createTime = QStringLiteral("03-04-2026 05:06:07");
    return n;
}

// The assignee differs from the logged-in reviewer, so the reviewer's own open-task count for this
// task is "0". createTime is left unset on purpose of the checks that read it back filled. The due
// date is written month first, as the 31 in second place shows.
TTask task(const QString& description)
{
    TTask t;
    t.AnnotatedObject = leafKey();
    t.taskCategory = QStringLiteral("Review");
    t.jobDescription = description;
    t.assignedTo = QStringLiteral("author");
    t.createdBy = QStringLiteral("reviewer");
    t.status = QStringLiteral("New");
    t.dueDate = QStringLiteral("03-31-2026");
    return t;
}

// User name and time-outs are set through free functions and not on the client object, so they
// outlast a test unless TearDown puts them back.
class ReviewFacade : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so no test runs against a server
    // that did not start. The HTTP time-outs are saved before a test can change them; the failure
    // table lowers them later.
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(ws.SetServiceURL(server.serviceUrl()));
        SetReviewUserName(QStringLiteral("reviewer"));
        SetReviewTimeouts({2000, 5000});
        oldHttp = GetHttpTimeouts();
    }
    // Runs after a failed test as well, so shortened time-outs do not reach the next one. The HTTP
    // time-outs return to their saved values, while the user name and the review time-outs are
    // reset to empty ones.
    void TearDown() override
    {
        SetReviewUserName(QString());
        SetReviewTimeouts({});
        SetHttpTimeouts(oldHttp);
    }

    // The SOAP requests the server saw: operation, namespace and parameter names.
    QStringList soapCalls() const
    {
        // Servlet requests have no SOAP operation and are skipped. The others become text such as
        // "saveNoteWS(strNoteXML)", in order of arrival and with the parameters in the order sent,
        // so comparing the list also checks both orders.
        QStringList out;
        for (const ReviewRequest& r : server.requests()) {
            if (r.operation.isEmpty()) continue;
            QStringList names;
            for (const auto& p : r.parameters) names << p.first;
            out << r.operation + QLatin1Char('(') + names.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        return out;
    }

    // Members are built in this order and destroyed in reverse. The log capture therefore outlives
    // the server and the client, and the client is gone before the server it talks to.
    testsupport::LogCapture log;
    ReviewServer server;
    TTesselInterface ws;
    THttpTimeouts oldHttp;
};

} // namespace

TEST_F(ReviewFacade, NotesAreSavedReadAndDeleted)
{
    const QString comment = QStringLiteral("Pr\u00fcfen: a & b < c > d\r\nzweite Zeile ]]> Ende");
    TNote first = note(comment, QStringLiteral("3"));
    // The returned id is stored in the note because the later steps depend on it: the reply names
    // it as pid, the edit must keep it, and the delete sends it.
    first.id = ws.SaveNote(first);
    EXPECT_FALSE(first.id.isEmpty());
    TNote reply = note(QStringLiteral("answer"));
    reply.pid = first.id;
    reply.id = ws.SaveNote(reply);
    EXPECT_NE(reply.id, first.id);

    // Keys that differ only in the page find the same notes.
    QList<TNote> notes = ws.GetAllNotes(leafKey());
    // ASSERT and not EXPECT, because the lines below index the list and would run past its end if
    // a note were missing.
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[0].comment, comment);
    EXPECT_EQ(notes[0].annotatedObject.pageNum, QStringLiteral("3"));
    EXPECT_EQ(notes[0].annotatedObject.relativePath, leafKey().relativePath);
    EXPECT_EQ(notes[0].isValid, QStringLiteral("1"));
    EXPECT_EQ(notes[1].pid, first.id);
    // The server received the comment exactly, CR LF included.
    EXPECT_EQ(server.notes().first().comment, comment);

    // Editing keeps the id.
    first.comment = QStringLiteral("changed");
    EXPECT_EQ(ws.SaveNote(first), first.id);
    EXPECT_EQ(ws.GetAllNotes(leafKey()).first().comment, QStringLiteral("changed"));

    ws.DeleteNote(first);
    EXPECT_TRUE(ws.GetAllNotes(leafKey()).isEmpty()) << "the reply goes with its note";
    // GetAllNotes also returns an empty list when the call fails, and then logs an error. Only
    // together with an empty log does the empty list above prove that the notes are gone.
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n');

    // The query carries the key and the logged-in user.
    const QList<ReviewRequest> requests = server.requests();
    // Both iterators have to come from the same list, hence the local copy of the requests. The
    // first match is the query made with leafKey() after the two saves, so its key is expected
    // without a page.
    const auto query = std::find_if(requests.begin(), requests.end(),
                                    [](const ReviewRequest& r) { return r.operation == "getNotesByQueryWS"; });
    ASSERT_NE(query, requests.end());
    EXPECT_EQ(query->parameter("userName"), QStringLiteral("reviewer"));
    EXPECT_EQ(query->parameter("strObjAnnOnXML"), leafKey().ToXML());
}

TEST_F(ReviewFacade, AwkwardTextsRoundTripThroughTheServer)
{
    // The texts aim at the places where CDATA and escaping can go wrong: a section end inside the
    // text, "]]" directly before the section closes, and characters that need surrogate pairs. Raw
    // control characters are left out of a SOAP envelope, so those in the fourth text can only
    // arrive if the record XML encodes them. For the same reason the literal "&#1;" in the third
    // text must come back as four characters and not as U+0001.
    const QString texts[] = {
        QStringLiteral("ends ]]> here ]]]]> and ]]"),
        QStringLiteral("<![CDATA[ opens a section"),
        QStringLiteral("R&D & QA &amp; &lt;b&gt; &#38; &#x26; &#1; \"q\" 'a'"),
        QStringLiteral("bell \x07 tab\t vt \x0B ff \x0C esc \x1B us \x1F"),
        QString::fromUcs4(U"astral \U0001F600 \U00020000"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // The text goes into the key as well as into the content. The queries below then find the
        // records only if the server decodes the key in the query to the same text as the key in
        // the saved record.
        TAnnotatedObject key = leafKey();
        key.sectionName = text;
        key.relativePath = text;
        TNote n = note(text);
        n.annotatedObject = key;
        n.id = ws.SaveNote(n);
        TTask t = task(text);
        t.AnnotatedObject = key;
        ws.SaveTask(t);
        // The server read them as they were written...
        ASSERT_FALSE(server.notes().isEmpty());
        EXPECT_EQ(server.notes().last().comment, text);
        EXPECT_EQ(server.notes().last().annotatedObject.sectionName, text);
        EXPECT_EQ(server.tasks().last().jobDescription, text);
        // ...and the client reads its replies as they were.
        const QList<TNote> notes = ws.GetAllNotes(key);
        ASSERT_EQ(notes.size(), 1);
        EXPECT_EQ(notes[0].comment, text);
        EXPECT_EQ(notes[0].annotatedObject.sectionName, text);
        EXPECT_EQ(notes[0].annotatedObject.relativePath, text);
        const QList<TTask> tasks = ws.GetAllTasks(key);
        ASSERT_EQ(tasks.size(), 1);
        EXPECT_EQ(tasks[0].jobDescription, text);
        // The records are deleted as they were read back, not as they were built above. The check
        // after the loop that the server holds no notes therefore also shows that what a reply
        // delivers is enough to identify a note again.
        ws.DeleteNote(notes[0]);
        ws.DeleteTask(tasks[0]);
    }
    EXPECT_TRUE(server.notes().isEmpty());
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n');
}

TEST_F(ReviewFacade, TasksCategoriesAndStatuses)
{
    TTask t = task(QStringLiteral("Check\nthe \u00e9tude & <table>"));
    ws.SaveTask(t);
    QList<TTask> tasks = ws.GetAllTasks(leafKey());
    ASSERT_EQ(tasks.size(), 1);
    // Bare line feeds in a description come back as CR LF: "Check\nthe" was saved and
    // "Check\r\nthe" is read.
    EXPECT_EQ(tasks[0].jobDescription, QStringLiteral("Check\r\nthe \u00e9tude & <table>"));
    EXPECT_EQ(tasks[0].assignedTo, QStringLiteral("author"));
    // The task was saved without a creation time, so the value must have been filled in on the
    // way, and in a form that ParseReviewDateTime accepts.
    EXPECT_FALSE(tasks[0].createTime.isEmpty());
    EXPECT_TRUE(ParseReviewDateTime(tasks[0].createTime).isValid()) << tasks[0].createTime;

    tasks[0].status = QStringLiteral("Closed");
    // Saving a task that was read back changes the stored one and adds no second: the first task
    // found shows "Closed", and a single delete leaves the list empty.
    ws.SaveTask(tasks[0]);
    EXPECT_EQ(ws.GetAllTasks(leafKey()).first().status, QStringLiteral("Closed"));
    ws.DeleteTask(tasks[0]);
    EXPECT_TRUE(ws.GetAllTasks(leafKey()).isEmpty());

    server.setTaskCategories({QStringLiteral("Q&A"), QStringLiteral("Review")});
    EXPECT_EQ(ws.GetAllTaskCategories(), QStringList({QStringLiteral("Q&A"), QStringLiteral("Review")}));
    EXPECT_EQ(ws.GetAllTaskStatuses(),
              QStringList({QStringLiteral("New"), QStringLiteral("In Progress"), QStringLiteral("Closed")}));
}

TEST_F(ReviewFacade, ReviewStatuses)
{
    // These names do not depend on a server reply; the failure table expects the same three under
    // each kind of fault.
    EXPECT_EQ(
        ws.GetAllReviewStatus(),
        QStringList({QStringLiteral("Not Reviewed"), QStringLiteral("Need Attention"), QStringLiteral("Q.C. Pass")}));
    // An item without a status gives a null pointer, not an empty record, so callers have to test
    // before they read.
    EXPECT_EQ(ws.GetReviewStatus(leafKey()), nullptr);
    TReviewStatus r;
    r.status = QStringLiteral("Need Attention");
    r.annotatedObject = leafKey();
    ws.SaveReviewStatus(r);
    // Saved without a page and found with page 5: the page does not take part in the match. The
    // user name was not set in the record either, yet it reads back as the logged-in reviewer.
    std::unique_ptr<TReviewStatus> got = ws.GetReviewStatus(leafKey(QStringLiteral("5")));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->status, QStringLiteral("Need Attention"));
    EXPECT_EQ(got->username, QStringLiteral("reviewer"));

    TReviewStatus other = r;
    other.annotatedObject.leafId = QStringLiteral("L2");
    other.status = QStringLiteral("Q.C. Pass");
    r.status = QStringLiteral("Q.C. Pass");
    // The list holds one known and one new item. The entry for L1 replaces the stored status and
    // L2 is added, so the server ends up with two records and not three.
    EXPECT_TRUE(ws.UpdateReviewStatusList({r, other}));
    EXPECT_EQ(server.reviewStatuses().size(), 2);
    EXPECT_EQ(ws.GetReviewStatus(leafKey())->status, QStringLiteral("Q.C. Pass"));
    // The list body is "<list>" and the entries.
    const ReviewRequest last = server.requests().last();
    EXPECT_EQ(last.operation, QStringLiteral("getSingleReviewStatus"));
    const QList<ReviewRequest> all = server.requests();
    // GetReviewStatus has sent a request since the update, so the update is no longer the last one
    // and has to be searched for.
    const auto update = std::find_if(all.begin(), all.end(),
                                     [](const ReviewRequest& q) { return q.operation == "updateReviewStatusListWS"; });
    ASSERT_NE(update, all.end());
    // The entries follow one another with nothing between them, in the order of the list passed
    // in.
    EXPECT_EQ(update->parameter("strReviewStatusXml"), "<list>" + r.ToXML() + other.ToXML() + "</list>");
}

TEST_F(ReviewFacade, MyDocumentsReadBackAsTheyWereAndSurviveBareAmpersands)
{
    TMyReviewStatus m;
    m.userName = QStringLiteral("reviewer");
    m.reviewStatus.status = QStringLiteral("Need Attention");
    m.reviewStatus.annotatedObject = leafKey();
    TMyReviewStatus m2 = m;
    m2.reviewStatus.annotatedObject.relativePath = QStringLiteral("m1\\a&amp;b.pdf");
    ws.SaveOrUpdateMyReviewStatusList({m, m2});

    // The list starts with one stale entry. If the call appended, the size below would be 3; the
    // expected 2 shows that the old content is replaced.
    QList<TMyReviewStatus> list{TMyReviewStatus()};
    ws.GetMyReviewStatusList(list, QStringLiteral("reviewer"));
    ASSERT_EQ(list.size(), 2) << "the list is refilled";
    EXPECT_EQ(list[0].reviewStatus.annotatedObject.relativePath, leafKey().relativePath);
    // A text that looks like an entity is a text like any other.
    EXPECT_EQ(list[1].reviewStatus.annotatedObject.relativePath, QStringLiteral("m1\\a&amp;b.pdf"));
    EXPECT_EQ(list[0].reviewStatus.status, QStringLiteral("Need Attention"));
    EXPECT_FALSE(list[0].id.isEmpty());

    // A server that sends bare ampersands outside its CDATA sections is still read.
    server.setFault(QStringLiteral("getMyReviewStatusListWS"), ReviewFault::BareAmpersand);
    ws.GetMyReviewStatusList(list, QStringLiteral("reviewer"));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].reviewStatus.annotatedObject.relativePath, leafKey().relativePath);
    server.clearFaults();

    // The entry is handed back as the server delivered it, including the id checked above, and
    // exactly one of the two disappears.
    ws.RemoveMyReviewSatusList({list[0]});
    ws.GetMyReviewStatusList(list, QStringLiteral("reviewer"));
    EXPECT_EQ(list.size(), 1);
    ws.GetMyReviewStatusList(list, QStringLiteral("nobody"));
    EXPECT_TRUE(list.isEmpty()) << "\"<null/>\" empties the list";
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n');
}

TEST_F(ReviewFacade, ASectionNameWithXmlSpecialsRoundTripsThroughTheDocumentListAndTakesAStatus)
{
    TAnnotatedObject key = leafKey();
    // All five characters that XML reserves are in the name, and at the end an "&amp;" that is
    // plain text. Unescaping once too often would shorten that to "&", and the comparison and the
    // key match below would fail.
    key.sectionName = QStringLiteral("m1-0-cover_Drug & \"Product\" <EU> 'quoted' &amp;");
    TMyReviewStatus m;
    m.userName = QStringLiteral("reviewer");
    m.reviewStatus.status = QStringLiteral("Not Reviewed");
    m.reviewStatus.annotatedObject = key;
    ws.SaveOrUpdateMyReviewStatusList({m});

    // The server sends the list well-formed, as it is.
    server.clearRequests();
    QList<TMyReviewStatus> list;
    ws.GetMyReviewStatusList(list, QStringLiteral("reviewer"));
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].reviewStatus.annotatedObject.sectionName, key.sectionName);
    EXPECT_TRUE(list[0].reviewStatus.annotatedObject.EqualTo(&key));

    // A status set from the list is stored under the item's own key.
    TReviewStatus fromList = list[0].reviewStatus;
    // The status is taken out of the list entry and only its text is changed, so the key sent is
    // the one that went through a full write and read. Had a character been altered on the way,
    // the server would file the status under another key and the query with the original key would
    // find nothing.
    fromList.status = QStringLiteral("Q.C. Pass");
    ASSERT_TRUE(ws.UpdateReviewStatusList({fromList}));
    std::unique_ptr<TReviewStatus> got = ws.GetReviewStatus(key);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->status, QStringLiteral("Q.C. Pass"));
    ASSERT_EQ(server.reviewStatuses().size(), 1);
    EXPECT_EQ(server.reviewStatuses()[0].annotatedObject.sectionName, key.sectionName);
    // The list shows it.
    ws.GetMyReviewStatusList(list, QStringLiteral("reviewer"));
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].reviewStatus.status, QStringLiteral("Q.C. Pass"));
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n');
}

TEST_F(ReviewFacade, IndicationsFollowTheTimeStamps)
{
    // Two notes by different authors share one item, although their pages differ. The third
    // belongs to another application number and must not appear in the answer or in its counts.
    TNote a = note(QStringLiteral("one"));
    a.id = ws.SaveNote(a);
    TNote b = note(QStringLiteral("two"), QStringLiteral("4"));
    b.author = QStringLiteral("author");
    ws.SaveNote(b);
    TNote elsewhere = note(QStringLiteral("other application"));
    elsewhere.annotatedObject.ectdNum = QStringLiteral("999999");
    ws.SaveNote(elsewhere);

    // The last argument chooses the query: true sends the time stamp kept from the previous answer
    // and so asks for changes, false sends an empty stamp and asks for everything. On a new client
    // the stamp is still empty, so this first call returns everything too.
    QList<TNoteIndication> all =
        ws.GetNoteIndications(QStringLiteral("eu"), QStringLiteral("/apps/123456"), QStringLiteral("123456"), {}, true);
    // One item, whatever the page; told once for each of its authors, each time with its counts.
    ASSERT_EQ(all.size(), 2);
    QStringList authors;
    // The counts belong to the item and not to the author, so both entries repeat them. Both notes
    // are open, which gives 2, and one of them is by the logged-in reviewer, which gives 1. A
    // caller that added up the entries would count 4 notes where there are 2.
    for (const TNoteIndication& i : all) {
        authors << i.author;
        EXPECT_EQ(i.count, QStringLiteral("2"));
        EXPECT_EQ(i.openNoteCount, QStringLiteral("2"));
        EXPECT_EQ(i.myOpenNoteCount, QStringLiteral("1"));
        EXPECT_EQ(i.AnnotatedObject.leafId, QStringLiteral("L1"));
        EXPECT_TRUE(i.AnnotatedObject.EqualTo(&all[0].AnnotatedObject));
    }
    EXPECT_EQ(authors, (QStringList{QStringLiteral("reviewer"), QStringLiteral("author")}));
    // The stamp arrives with the indications and is kept in the client. Reading it sends no
    // request, which is why the last request looked at below is still the indication query.
    const QString stamp = ws.GetNoteTimeStamp();
    EXPECT_FALSE(stamp.isEmpty());
    // The request: the application key, an empty stamp the first time, and the user.
    ReviewRequest first = server.requests().last();
    EXPECT_EQ(first.parameter("lastModifiedTime"), QString());
    EXPECT_EQ(
        first.parameter("strAnnoObjectXml"),
        ws.GetAppAnnoXMLString(QStringLiteral("eu"), QStringLiteral("/apps/123456"), QStringLiteral("123456"), {}));
    EXPECT_EQ(first.parameter("userName"), QStringLiteral("reviewer"));

    // Nothing changed: nothing reported.
    EXPECT_TRUE(ws.GetNoteIndications("eu", "/apps/123456", "123456", {}, true).isEmpty());
    EXPECT_EQ(server.requests().last().parameter("lastModifiedTime"), stamp);

    // Deleting the one note of an item reports the item with no notes.
    TNote c = note(QStringLiteral("three"));
    c.annotatedObject.leafId = QStringLiteral("L9");
    c.id = ws.SaveNote(c);
    // This call returns only the new item L9, because L1 has not changed since the last stamp. It
    // also moves the stamp past the creation of the note, so that the next answer reports the
    // deletion alone.
    ASSERT_EQ(ws.GetNoteIndications("eu", "/apps/123456", "123456", {}, true).size(), 1);
    ws.DeleteNote(c);
    const QList<TNoteIndication> gone = ws.GetNoteIndications("eu", "/apps/123456", "123456", {}, true);
    // The item is still reported, with a count of "0". Without such an entry a client that asks
    // only for changes would never learn that the last note of an item is gone.
    ASSERT_EQ(gone.size(), 1);
    EXPECT_EQ(gone[0].AnnotatedObject.leafId, QStringLiteral("L9"));
    EXPECT_EQ(gone[0].count, QStringLiteral("0"));

    // Without the stamp: everything again. A reply without "lastModifiedTime" keeps the stamp.
    const QString before = ws.GetNoteTimeStamp();
    server.setFault(QStringLiteral("getNoteIndicationWS"), ReviewFault::MissingLastModified);
    // L9 no longer appears: the full query lists items that have notes, while the entry with count
    // "0" belongs to a query for changes.
    EXPECT_EQ(ws.GetNoteIndications("eu", "/apps/123456", "123456", {}, false).size(), 2) << "one item, two authors";
    EXPECT_EQ(server.requests().last().parameter("lastModifiedTime"), QString());
    EXPECT_EQ(ws.GetNoteTimeStamp(), before);
    // A failed call keeps it too.
    server.setFault(QStringLiteral("getNoteIndicationWS"), ReviewFault::SoapFault);
    // Saved while the indication call is set to fail, so there is a change the client misses.
    // Because the stamp stays where it was, that change still lies after it and a later successful
    // call can report it.
    ws.SaveNote(note(QStringLiteral("four")));
    EXPECT_TRUE(ws.GetNoteIndications("eu", "/apps/123456", "123456", {}, true).isEmpty());
    EXPECT_EQ(ws.GetNoteTimeStamp(), before);

    // Tasks and review statuses.
    ws.SaveTask(task(QStringLiteral("t")));
    // The task lies in sequence "0001", the one asked for. It is assigned to "author" while
    // "reviewer" is logged in, so it counts as 1 task in all but as 0 of the user's own open
    // tasks.
    QList<TTaskIndication> tasks = ws.GetTaskIndications("eu", "/apps/123456", "123456", "0001", true);
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks[0].count, QStringLiteral("1"));
    EXPECT_EQ(tasks[0].myOpenTaskCount, QStringLiteral("0"));
    EXPECT_EQ(tasks[0].assignedTo, QStringLiteral("author"));
    EXPECT_EQ(tasks[0].createdBy, QStringLiteral("reviewer"));
    EXPECT_FALSE(ws.GetTaskTimeStamp().isEmpty());
    // Asked without the stamp, so the empty answer is due to the other sequence and not to the
    // absence of changes.
    EXPECT_TRUE(ws.GetTaskIndications("eu", "/apps/123456", "123456", "0002", false).isEmpty()) << "another sequence";
    TReviewStatus r;
    r.status = QStringLiteral("Q.C. Pass");
    r.annotatedObject = leafKey();
    ws.SaveReviewStatus(r);
    QList<TReviewStatusIndication> statuses = ws.GetReviewStatusIndications("eu", "/apps/123456", "123456", {}, true);
    ASSERT_EQ(statuses.size(), 1);
    EXPECT_EQ(statuses[0].status, QStringLiteral("Q.C. Pass"));
    EXPECT_EQ(statuses[0].userName, QStringLiteral("reviewer"));
    EXPECT_FALSE(ws.GetReviewStatusTimeStamp().isEmpty());
    const ReviewRequest statusRequest = server.requests().last();
    // Unlike the note query, the one for review statuses does not say who is asking.
    EXPECT_TRUE(std::none_of(statusRequest.parameters.begin(), statusRequest.parameters.end(),
                             [](const auto& p) { return p.first == "userName"; }));
}

TEST_F(ReviewFacade, SingleRecordReplies)
{
    // Fixed reply texts show where "no record" ends and "a record with nothing in it" begins.
    // White space around "<null/>" does not matter, and neither does a reply of blanks alone, but
    // upper and lower case do: "<NULL/>" gives an object with an empty status.
    const struct {
        const char* reply;
        const char* expected; // "null", or the status read
    } cases[] = {
        {"<null/>", "null"},
        {"  <null/>\r\n", "null"},
        {"", "null"},
        {"   ", "null"},
        // Not the none reply: a record whose root is not "reviewStatus" reads as empty.
        {"<NULL/>", ""},
        {"<reviewStatus><status>Q.C. Pass</status></reviewStatus>", "Q.C. Pass"},
    };
    for (const auto& c : cases) {
        server.setReply(QStringLiteral("getSingleReviewStatus"), QString::fromLatin1(c.reply));
        const std::unique_ptr<TReviewStatus> r = ws.GetReviewStatus(leafKey());
        if (QByteArray(c.expected) == "null") {
            EXPECT_EQ(r, nullptr) << c.reply;
        } else {
            ASSERT_NE(r, nullptr) << c.reply;
            EXPECT_EQ(r->status, QString::fromLatin1(c.expected)) << c.reply;
        }
        server.setReply(QStringLiteral("loginWS"), QString::fromLatin1(c.reply));
        // The log-in shares the rule for "no record", so only null or not null is compared. A
        // reply with a "reviewStatus" root still yields a user object here, so a non-null result
        // does not prove that the reply described a user.
        const std::unique_ptr<TUser> u = ws.VerfiyLogin(server.serviceUrl(), QStringLiteral("x"), QString());
        EXPECT_EQ(u == nullptr, QByteArray(c.expected) == "null") << c.reply;
    }
    // A servlet user list whose entry has no display name.
    server.setReply(QStringLiteral("get_all_users"),
                    QStringLiteral("<usernames><user><username>solo</username></user></usernames>"));
    const std::optional<QList<TUserNameItem>> names = ws.GetAllUserNames(server.servletUrl());
    ASSERT_TRUE(names && names->size() == 1);
    EXPECT_EQ(names->first().userName, QStringLiteral("solo"));
    EXPECT_EQ(names->first().displayname, QString());
}

TEST_F(ReviewFacade, ApplicationKey)
{
    // The application key uses the full annotatedObject layout and writes the fields it does not
    // fill as empty elements. Number and path are wrapped in CDATA, which lets "/a&b" stand
    // unescaped, while sequence and region are written plainly.
    EXPECT_EQ(ws.GetAppAnnoXMLString(QStringLiteral("us"), QStringLiteral("/a&b"), QStringLiteral("N1"),
                                     QStringLiteral("0002")),
              QStringLiteral("<annotatedObject><objectType></objectType><ectdNum><![CDATA[N1]]></ectdNum>"
                             "<ectdSeqNum>0002</ectdSeqNum><sectionName></sectionName><leafId></leafId>"
                             "<relativePath></relativePath><pageNum></pageNum><eCTDPath><![CDATA[/a&b]]></eCTDPath>"
                             "<region>us</region></annotatedObject>"));
}

TEST_F(ReviewFacade, UsersThroughTheServletAndTheWebService)
{
    // The "&" and "=" in this user name would split the log-in address into further parameters if
    // the name were not escaped.
    reviewserver::ReviewServerUser odd;
    odd.userName = QStringLiteral("a&b=c");
    odd.firstName = QStringLiteral("Odd");
    reviewserver::ReviewServerUser locked;
    locked.userName = QStringLiteral("locked");
    locked.password = QStringLiteral("s3cret");
    locked.createTask = QStringLiteral("0");
    server.setUsers({odd, locked});

    // The address decides the kind of log-in: a servlet address leads to a command in the query
    // string, the web-service address to a loginWS call. No password is passed here, and the
    // request below then carries the literal word "null" in its place.
    std::unique_ptr<TUser> user = ws.VerfiyLogin(server.servletUrl(), odd.userName);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->userName, odd.userName);
    EXPECT_EQ(user->displayName.firstName, QStringLiteral("Odd"));
    const ReviewRequest login = server.requests().last();
    // The servlet log-in is a POST without a body; command, user name and password all travel in
    // the address.
    EXPECT_EQ(login.method, QStringLiteral("POST"));
    EXPECT_TRUE(login.body.isEmpty());
    EXPECT_EQ(login.target,
              QStringLiteral("/Tessel/UserService?command=login&username=") + EscapeLoginParam(odd.userName)
                  + QStringLiteral("&password=null"));
    EXPECT_EQ(login.servletCommand, QStringLiteral("login"));

    EXPECT_EQ(ws.VerfiyLogin(server.servletUrl(), QStringLiteral("nobody")), nullptr);

    // The web-service log-in checks the password; a wrong one gives no user and no log of it.
    EXPECT_EQ(ws.VerfiyLogin(server.serviceUrl(), QStringLiteral("locked"), QStringLiteral("wrong")), nullptr);
    user = ws.VerfiyLogin(server.serviceUrl(), QStringLiteral("locked"), QStringLiteral("s3cret"));
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->privilege.createTask, QStringLiteral("0"));
    EXPECT_EQ(server.requests().last().operation, QStringLiteral("loginWS"));
    EXPECT_EQ(server.requests().last().parameter("strUserName"), QStringLiteral("locked"));

    // Lists: a "%" of the servlet address reaches the server as "%25".
    const QString percent = server.baseUrl() + QStringLiteral("/Tessel/%41/UserService?command=");
    std::optional<QList<TUserNameItem>> names = ws.GetAllUserNames(percent);
    ASSERT_TRUE(names.has_value());
    ASSERT_EQ(names->size(), 2);
    EXPECT_EQ((*names)[0].userName, odd.userName);
    EXPECT_EQ((*names)[0].displayname, QStringLiteral("Odd"));
    EXPECT_EQ(server.requests().last().target, QStringLiteral("/Tessel/%2541/UserService?command=get_all_users"));
    // The user "locked" was set up with createTask "0", and one of the two users remains in the
    // list.
    names = ws.GetAllReviewTaskUserNames(server.servletUrl());
    ASSERT_TRUE(names.has_value());
    ASSERT_EQ(names->size(), 1) << "only users who may have tasks";
    EXPECT_EQ(server.requests().last().target, QStringLiteral("/Tessel/UserService?command=get_all_review_task_users"));
    // Called without an address, the same methods go through the web service and return a plain
    // list, not an optional one.
    EXPECT_EQ(ws.GetAllUserNames().size(), 2);
    EXPECT_EQ(ws.GetAllReviewTaskUserNames().size(), 1);

    // Goes through the whole log of the test, which covers the failed and the successful log-in.
    // Neither password may show up in it, not even the wrong one.
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("s3cret"))) << line;
        EXPECT_FALSE(line.contains(QStringLiteral("wrong"))) << line;
    }
}

TEST_F(ReviewFacade, CommonUserNames)
{
    // What the child elements are called does not matter: "user", "x" and "y" each give an entry,
    // and missing names are left empty. The root does matter, and the same user under "other"
    // gives no entries.
    const QList<TUserNameItem> items = ws.GetCommonUserNames(
        QStringLiteral("<usernames><user><username>a</username><displayname>Anna</displayname></user>"
                       "<x><username>b</username></x><y/></usernames>"));
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[1].userName, QStringLiteral("b"));
    EXPECT_EQ(items[1].displayname, QString());
    EXPECT_EQ(items[2].userName, QString());
    EXPECT_TRUE(ws.GetCommonUserNames(QStringLiteral("<other><user><username>a</username></user></other>")).isEmpty());
}

TEST_F(ReviewFacade, RequestLogShowsOperationsNamespacesAndHeaders)
{
    // The calls stand in the order of the expected list below, and two later checks pick requests
    // by position. A call added or moved here has to be followed in both places.
    ws.DoTest();
    ws.GetAnnoFlagConst();
    ws.GetAllUserNames();
    ws.GetAllReviewTaskUserNames();
    ws.GetAllNotes(leafKey());
    ws.SaveNote(note(QStringLiteral("x")));
    ws.DeleteNote(note(QStringLiteral("x")));
    ws.GetAllTasks(leafKey());
    ws.SaveTask(task(QStringLiteral("x")));
    ws.DeleteTask(task(QStringLiteral("x")));
    ws.GetAllTaskCategories();
    ws.GetAllTaskStatuses();
    ws.GetNoteIndications("eu", "/p", "1", {}, false);
    ws.GetTaskIndications("eu", "/p", "1", {}, false);
    ws.GetReviewStatusIndications("eu", "/p", "1", {}, false);
    ws.GetReviewStatus(leafKey());
    ws.SaveReviewStatus(TReviewStatus());
    ws.UpdateReviewStatusList({});
    QList<TMyReviewStatus> mine;
    ws.GetMyReviewStatusList(mine, QStringLiteral("reviewer"));
    ws.SaveOrUpdateMyReviewStatusList({});
    ws.RemoveMyReviewSatusList({});
    ws.VerfiyLogin(server.serviceUrl(), QStringLiteral("reviewer"), QStringLiteral("pw"));

    // Records the contract with the server: exact operation names, parameter names and their
    // order. The names do not follow from those of the methods; RemoveMyReviewSatusList, for
    // example, calls deleteMyReviewSatusListWS.
    EXPECT_EQ(soapCalls(),
              QStringList({
                  "test()",
                  "getAnnoFlagWS()",
                  "getAllUsersWS()",
                  "getAllReviewTaskUsersWS()",
                  "getNotesByQueryWS(strObjAnnOnXML,userName)",
                  "saveNoteWS(strNoteXML)",
                  "deleteNoteWS(strNoteXML)",
                  "getTaskByQueryWS(strObjAnnOnXML,userName)",
                  "saveTaskWS(strTaskXML)",
                  "deleteTaskWS(strTaskXML)",
                  "getAllTaskCategoryWS()",
                  "getAllTaskStatusesWS()",
                  "getNoteIndicationWS(strAnnoObjectXml,lastModifiedTime,userName)",
                  "getTaskIndicationWS(strAnnoObjectXml,lastModifiedTime,userName)",
                  "getReviewStatusIndicationWS(strAnnoObjectXml,lastModifiedTime)",
                  "getSingleReviewStatus(strObjAnnOnXML)",
                  "updateReviewStatusWS(strReviewStatusXml)",
                  "updateReviewStatusListWS(strReviewStatusXml)",
                  "getMyReviewStatusListWS(strUserName)",
                  "saveOrUpdateMyReviewStatusListWS(strReviewStatusList)",
                  "deleteMyReviewSatusListWS(strReviewStatusList)",
                  "loginWS(strUserName,strPassword)",
              }));
    for (const ReviewRequest& r : server.requests()) {
        EXPECT_EQ(r.method, QStringLiteral("POST"));
        EXPECT_EQ(r.path, QStringLiteral("/Tessel/AnnotationWS"));
        EXPECT_EQ(r.namespaceUri, kNs) << r.operation;
        // SOAP 1.1 over HTTP asks for a SOAPAction header in each request. It is sent with an
        // empty value, which still includes the two quotation marks.
        EXPECT_TRUE(r.hasSoapAction);
        EXPECT_EQ(r.soapAction, QStringLiteral("\"\""));
        EXPECT_TRUE(r.contentType.startsWith(QStringLiteral("text/xml"))) << r.contentType;
    }
    // Positions count from 0: 15 is the getSingleReviewStatus request and 17 is
    // updateReviewStatusListWS. The second one shows that an empty list is still sent, as
    // "<list></list>", and not skipped.
    EXPECT_EQ(server.requests()[15].parameter("strObjAnnOnXML"), leafKey().ToXML());
    EXPECT_EQ(server.requests()[17].parameter("strReviewStatusXml"), QStringLiteral("<list></list>"));
}

TEST_F(ReviewFacade, DefaultAddress)
{
    EXPECT_EQ(DefaultAnnotationWSAddress(), QStringLiteral("http://127.0.0.1:8888/Tessel/AnnotationWS"));
    TTesselInterface other;
    // An empty address is accepted and stands for the default one, while any other text is used as
    // given.
    ASSERT_TRUE(other.SetServiceURL(QString()));
    EXPECT_EQ(GetAnnotationWSProxy(QString())->Address(), DefaultAnnotationWSAddress());
    EXPECT_EQ(GetAnnotationWSProxy(QStringLiteral("http://h/x"))->Address(), QStringLiteral("http://h/x"));
    // Before an address is set, a call fails like an unreachable server.
    TTesselInterface unbound;
    // A client whose address was never set shows the same split as under other failures: DoTest
    // raises, while GetAllNotes returns an empty list.
    EXPECT_THROW(unbound.DoTest(), EHttpError);
    EXPECT_TRUE(unbound.GetAllNotes(leafKey()).isEmpty());
}

// Every method under every kind of failure: whether it raises, what it returns and what it logs.
namespace {

// What a method is expected to do under one kind of failure. "raises" stands for an EHttpError or
// a class derived from it.
struct Expect {
    const char* result; // "raises", or the summary of what the method returned
    const char* log; // the start of the text logged; "" for nothing
};

// One row of the failure table. The rows are filled by position, so the order of these fields is
// also the order of the values in methodCases(); swapping two of the Expect fields would compile
// and quietly check the wrong replies.
struct MethodCase {
    const char* name;
    const char* faultKey; // the operation or servlet command
    // Makes the call and sums up its result as text, so that counts, ids, null pointers and
    // exceptions can all be compared in the same way.
    std::function<QString(TTesselInterface&, ReviewServer&)> run;
    // callFailure is shared by the SOAP fault, the HTTP 500 and the time-out, which must look
    // alike to the caller. The other fields are for calls that succeed but bring an empty,
    // "<null/>" or malformed reply.
    Expect normal, callFailure, empty, null, bareAmpersand;
};

QString n(qsizetype size) { return QStringLiteral("n=%1").arg(size); }

// The same number as in leafKey(), so that the indication queries find the seeded records.
const QString kApp = QStringLiteral("123456");

// The table documents how the methods differ in handling errors, and callers depend on these
// differences. A method that starts to raise where it used to log, or the reverse, shows up here
// as a changed row.
QList<MethodCase> methodCases()
{
    // Keeps a missing list apart from an empty one. The rows capture this lambda by value because
    // they outlive the function that builds them.
    const auto optionalNames = [](const std::optional<QList<TUserNameItem>>& names) {
        return names ? n(names->size()) : QStringLiteral("nullopt");
    };
    QList<MethodCase> cases;
    // A failed call is logged and turned into an empty list, so the caller cannot tell it from an
    // item without notes.
    cases << MethodCase{"GetAllNotes",
                        "getNotesByQueryWS",
                        [](TTesselInterface& ws, ReviewServer&) { return n(ws.GetAllNotes(leafKey()).size()); },
                        {"n=1", ""},
                        {"n=0", " TTesselInterface.GetAllNotes() error message: "},
                        {"n=0", ""},
                        {"n=0", ""},
                        {"n=0", " TTesselInterface.GetAllNotes() error message: "}};
    // The reply has to supply the id of the note. One that holds no usable id therefore raises
    // like a failed call, and the caller is not left with a note it could not edit or delete
    // later.
    cases << MethodCase{"SaveNote",
                        "saveNoteWS",
                        [](TTesselInterface& ws, ReviewServer&) {
                            return ws.SaveNote(note(QStringLiteral("x"))).isEmpty() ? QStringLiteral("no id")
                                                                                    : QStringLiteral("id");
                        },
                        {"id", ""},
                        {"raises", ""},
                        {"raises", ""},
                        {"raises", ""},
                        {"raises", ""}};
    // The content of the reply plays no part in the result, so even a malformed one passes; only a
    // call that fails is raised.
    cases << MethodCase{"DeleteNote",
                        "deleteNoteWS",
                        [](TTesselInterface& ws, ReviewServer&) {
                            ws.DeleteNote(note(QStringLiteral("x")));
                            return QStringLiteral("ok");
                        },
                        {"ok", ""},
                        {"raises", ""},
                        {"ok", ""},
                        {"ok", ""},
                        {"ok", ""}};
    // Differs from GetAllNotes in raising a failed call. An unreadable reply is still logged and
    // gives an empty list.
    cases << MethodCase{"GetAllTasks",
                        "getTaskByQueryWS",
                        [](TTesselInterface& ws, ReviewServer&) { return n(ws.GetAllTasks(leafKey()).size()); },
                        {"n=1", ""},
                        {"raises", ""},
                        {"n=0", ""},
                        {"n=0", ""},
                        {"n=0", "TTesselInterface.GetAllTasks() error message: "}};
    cases << MethodCase{"SaveTask",
                        "saveTaskWS",
                        [](TTesselInterface& ws, ReviewServer&) {
                            ws.SaveTask(task(QStringLiteral("x")));
                            return QStringLiteral("ok");
                        },
                        {"ok", ""},
                        {"raises", ""},
                        {"ok", ""},
                        {"ok", ""},
                        {"ok", ""}};
    cases << MethodCase{"DeleteTask",
                        "deleteTaskWS",
                        [](TTesselInterface& ws, ReviewServer&) {
                            ws.DeleteTask(task(QStringLiteral("x")));
                            return QStringLiteral("ok");
                        },
                        {"ok", ""},
                        {"raises", ""},
                        {"ok", ""},
                        {"ok", ""},
                        {"ok", ""}};
    // An empty reply counts as unreadable here and is logged, while "<null/>" is a regular way to
    // say "none" and stays silent. The list is empty both times.
    cases << MethodCase{"GetAllTaskCategories",
                        "getAllTaskCategoryWS",
                        [](TTesselInterface& ws, ReviewServer&) { return n(ws.GetAllTaskCategories().size()); },
                        {"n=4", ""},
                        {"raises", ""},
                        {"n=0", "Error message: "},
                        {"n=0", ""},
                        {"n=0", "Error message: "}};
    cases << MethodCase{"GetAllTaskStatuses",
                        "getAllTaskStatusesWS",
                        [](TTesselInterface& ws, ReviewServer&) { return n(ws.GetAllTaskStatuses().size()); },
                        {"n=3", ""},
                        {"raises", ""},
                        {"n=0", "Error message: "},
                        {"n=0", ""},
                        {"n=0", "Error message: "}};
    // No operation belongs to this method, so "none" matches no request and the result is the same
    // in each column.
    cases << MethodCase{"GetAllReviewStatus",
                        "none",
                        [](TTesselInterface& ws, ReviewServer&) { return n(ws.GetAllReviewStatus().size()); },
                        {"n=3", ""},
                        {"n=3", ""},
                        {"n=3", ""},
                        {"n=3", ""},
                        {"n=3", ""}};
    // An unreadable reply gives a record with an empty status and a log entry, not a null pointer.
    // A check for null alone thus tells "no status stored" from the rest, but not a good reply
    // from a bad one.
    cases << MethodCase{"GetReviewStatus",
                        "getSingleReviewStatus",
                        [](TTesselInterface& ws, ReviewServer&) {
                            const auto r = ws.GetReviewStatus(leafKey());
                            return r ? QStringLiteral("status=") + r->status : QStringLiteral("null");
                        },
                        {"status=Q.C. Pass", ""},
                        {"raises", ""},
                        {"null", ""},
                        {"null", ""},
                        {"status=", "Error message: "}};
    cases << MethodCase{"SaveReviewStatus",
                        "updateReviewStatusWS",
                        [](TTesselInterface& ws, ReviewServer&) {
                            TReviewStatus r;
                            r.annotatedObject = leafKey();
                            r.status = QStringLiteral("Q.C. Pass");
                            ws.SaveReviewStatus(r);
                            return QStringLiteral("ok");
                        },
                        {"ok", ""},
                        {"raises", ""},
                        {"ok", ""},
                        {"ok", ""},
                        {"ok", ""}};
    // Reports a failed call through its return value and the log instead of raising, so callers
    // have to look at the result.
    cases << MethodCase{"UpdateReviewStatusList",
                        "updateReviewStatusListWS",
                        [](TTesselInterface& ws, ReviewServer&) {
                            return ws.UpdateReviewStatusList({}) ? QStringLiteral("true") : QStringLiteral("false");
                        },
                        {"true", ""},
                        {"false", "UpdateReviewStatusList error: "},
                        {"true", ""},
                        {"true", ""},
                        {"true", ""}};
    // Starts with two stale entries, so "n=1" and "n=0" show that the list is replaced or emptied
    // and not added to.
    cases << MethodCase{"GetMyReviewStatusList",
                        "getMyReviewStatusListWS",
                        [](TTesselInterface& ws, ReviewServer&) {
                            QList<TMyReviewStatus> list{TMyReviewStatus(), TMyReviewStatus()};
                            ws.GetMyReviewStatusList(list, QStringLiteral("reviewer"));
                            return n(list.size());
                        },
                        // The bare ampersand is what this call expects and mends.
                        {"n=1", ""},
                        {"raises", ""},
                        {"n=0", ""},
                        {"n=0", ""},
                        {"n=1", ""}};
    // A failed call leaves a trace only in the log: nothing is raised and nothing is returned, so
    // the caller goes on as if the list had been saved.
    cases << MethodCase{"SaveOrUpdateMyReviewStatusList",
                        "saveOrUpdateMyReviewStatusListWS",
                        [](TTesselInterface& ws, ReviewServer&) {
                            ws.SaveOrUpdateMyReviewStatusList({});
                            return QStringLiteral("ok");
                        },
                        {"ok", ""},
                        {"ok", "SaveOrUpdateMyReviewStatusList error: "},
                        {"ok", ""},
                        {"ok", ""},
                        {"ok", ""}};
    cases << MethodCase{"RemoveMyReviewSatusList",
                        "deleteMyReviewSatusListWS",
                        [](TTesselInterface& ws, ReviewServer&) {
                            ws.RemoveMyReviewSatusList({});
                            return QStringLiteral("ok");
                        },
                        {"ok", ""},
                        {"ok", "RemoveMyReviewSatusList error: "},
                        {"ok", ""},
                        {"ok", ""},
                        {"ok", ""}};
    // The two log texts tell the causes apart: the first stands for a call that failed, the second
    // for a reply that came but could not be read.
    cases << MethodCase{"GetNoteIndications",
                        "getNoteIndicationWS",
                        [](TTesselInterface& ws, ReviewServer&) {
                            return n(ws.GetNoteIndications("eu", "/apps/123456", kApp, {}, false).size());
                        },
                        {"n=1", ""},
                        {"n=0", "InterAnno.getNoteIndicationWS exception in GetNoteIndications():"},
                        {"n=0", ""},
                        {"n=0", ""},
                        {"n=0", "TTesselInterface.GetNoteIndications() error message: "}};
    // Unlike GetNoteIndications, this one and the review-status variant below raise a failed call.
    cases << MethodCase{"GetTaskIndications",
                        "getTaskIndicationWS",
                        [](TTesselInterface& ws, ReviewServer&) {
                            return n(ws.GetTaskIndications("eu", "/apps/123456", kApp, {}, false).size());
                        },
                        {"n=1", ""},
                        {"raises", ""},
                        {"n=0", ""},
                        {"n=0", ""},
                        {"n=0", "TTesselInterface.GetTaskIndications() error message: "}};
    cases << MethodCase{"GetReviewStatusIndications",
                        "getReviewStatusIndicationWS",
                        [](TTesselInterface& ws, ReviewServer&) {
                            return n(ws.GetReviewStatusIndications("eu", "/apps/123456", kApp, {}, false).size());
                        },
                        {"n=1", ""},
                        {"raises", ""},
                        {"n=0", ""},
                        {"n=0", ""},
                        {"n=0", "TTesselInterface.GetReviewStatusIndications() error message: "}};
    cases << MethodCase{"GetAllUserNames (web service)",
                        "getAllUsersWS",
                        [](TTesselInterface& ws, ReviewServer&) { return n(ws.GetAllUserNames().size()); },
                        {"n=4", ""},
                        {"raises", ""},
                        {"n=0", "Error message: "},
                        {"n=0", ""},
                        {"n=0", "Error message: "}};
    cases << MethodCase{"GetAllReviewTaskUserNames (web service)",
                        "getAllReviewTaskUsersWS",
                        [](TTesselInterface& ws, ReviewServer&) { return n(ws.GetAllReviewTaskUserNames().size()); },
                        {"n=3", ""},
                        {"raises", ""},
                        {"n=0", "Error message: "},
                        {"n=0", ""},
                        {"n=0", "Error message: "}};
    // Through the servlet an unreadable reply raises and an empty one is accepted silently. The
    // web-service rows above do the opposite: they log both and return an empty list.
    cases << MethodCase{"GetAllUserNames (servlet)",
                        "get_all_users",
                        [optionalNames](TTesselInterface& ws, ReviewServer& s) {
                            return optionalNames(ws.GetAllUserNames(s.servletUrl()));
                        },
                        {"n=4", ""},
                        {"raises", ""},
                        {"n=0", ""},
                        {"n=0", ""},
                        {"raises", ""}};
    cases << MethodCase{"GetAllReviewTaskUserNames (servlet)",
                        "get_all_review_task_users",
                        [optionalNames](TTesselInterface& ws, ReviewServer& s) {
                            return optionalNames(ws.GetAllReviewTaskUserNames(s.servletUrl()));
                        },
                        {"n=3", ""},
                        {"raises", ""},
                        {"n=0", ""},
                        {"n=0", ""},
                        {"raises", ""}};
    cases << MethodCase{"VerfiyLogin (servlet)",
                        "login",
                        [](TTesselInterface& ws, ReviewServer& s) {
                            const auto u = ws.VerfiyLogin(s.servletUrl(), QStringLiteral("reader"));
                            return u ? u->userName : QStringLiteral("null");
                        },
                        {"reader", ""},
                        {"raises", ""},
                        {"null", ""},
                        {"null", ""},
                        {"raises", ""}};
    // A failed call gives null and a log entry, where the servlet log-in raises, so a caller
    // cannot tell an unreachable server from a refused user by the result. An unreadable reply
    // gives a user object with an empty name, which is not null.
    cases << MethodCase{"VerfiyLogin (web service)",
                        "loginWS",
                        [](TTesselInterface& ws, ReviewServer& s) {
                            const auto u =
                                ws.VerfiyLogin(s.serviceUrl(), QStringLiteral("reader"), QStringLiteral("x"));
                            return u ? u->userName : QStringLiteral("null");
                        },
                        {"reader", ""},
                        {"null", "VerifyLogin error: "},
                        {"null", ""},
                        {"null", ""},
                        {"", "Error message: "}};
    // The reply text is returned without being parsed, which is why "<null/>" comes through as it
    // is and a bare ampersand does no harm.
    cases << MethodCase{"GetAnnoFlagConst",
                        "getAnnoFlagWS",
                        [](TTesselInterface& ws, ReviewServer&) {
                            return ws.GetAnnoFlagConst().startsWith("<tessel_const>") ? QStringLiteral("flags")
                                                                                      : ws.GetAnnoFlagConst();
                        },
                        {"flags", ""},
                        {"raises", ""},
                        {"", ""},
                        {"<null/>", ""},
                        {"flags", ""}};
    // Also hands the reply through: "<null/>" is simply a text that is not empty.
    cases << MethodCase{
        "DoTest",
        "test",
        [](TTesselInterface& ws, ReviewServer&) { return ws.DoTest().isEmpty() ? "" : QStringLiteral("text"); },
        {"text", ""},
        {"raises", ""},
        {"", ""},
        {"text", ""},
        {"text", ""}};
    return cases;
}

} // namespace

TEST_F(ReviewFacade, EveryMethodUnderEveryFailure)
{
    // The web-service log-in below gives the reader's password.
    QList<reviewserver::ReviewServerUser> users = reviewserver::DefaultReviewUsers();
    users[2].password = QStringLiteral("x");
    // Guards the fixed index: if the order of the default users changed, the password would go to
    // someone else and the log-in row would fail for a reason that is hard to see.
    ASSERT_EQ(users[2].userName, QStringLiteral("reader"));
    server.setUsers(users);
    // One record of each kind, so that the normal replies are not empty.
    TNote seeded = note(QStringLiteral("seed"));
    // All the records are stored under the key from leafKey(), the one the table queries with, and
    // they explain its "n=1" entries.
    ws.SaveNote(seeded);
    ws.SaveTask(task(QStringLiteral("seed")));
    TReviewStatus r;
    r.annotatedObject = leafKey();
    r.status = QStringLiteral("Q.C. Pass");
    ws.SaveReviewStatus(r);
    TMyReviewStatus m;
    m.userName = QStringLiteral("reviewer");
    m.reviewStatus = r;
    ws.SaveOrUpdateMyReviewStatusList({m});
    // Time-outs far below the delayed replies' 20 s, and still long enough for every other reply
    // on a busy machine.
    SetReviewTimeouts({1000, 1000});
    // The present settings are copied first so that only OtherTotalMs changes. TearDown restores
    // both kinds of time-out.
    THttpTimeouts http = GetHttpTimeouts();
    http.OtherTotalMs = 1000;
    SetHttpTimeouts(http);

    struct Kind {
        const char* name;
        ReviewFault fault;
        // A pointer to a member of MethodCase: it names the column of the table that applies to
        // this kind of fault, so the loop needs no switch.
        Expect MethodCase::*expect;
    };
    const Kind kinds[] = {
        {"normal", ReviewFault::None, &MethodCase::normal},
        {"SOAP fault", ReviewFault::SoapFault, &MethodCase::callFailure},
        {"HTTP 500", ReviewFault::Http500, &MethodCase::callFailure},
        {"time-out", ReviewFault::Delay, &MethodCase::callFailure},
        {"empty reply", ReviewFault::EmptyReply, &MethodCase::empty},
        {"<null/>", ReviewFault::NullReply, &MethodCase::null},
        {"bare &", ReviewFault::BareAmpersand, &MethodCase::bareAmpersand},
    };
    // The order of the rows matters because they share one server. GetAllNotes and GetAllTasks
    // have to run before SaveNote and SaveTask, which store further records under the same key and
    // would raise their expected "n=1". The indications still give 1 afterwards, as the added
    // records have the same item and the same people.
    for (const MethodCase& c : methodCases()) {
        for (const Kind& k : kinds) {
            SCOPED_TRACE(std::string(c.name) + " / " + k.name);
            // Clearing comes first so that a fault set for the previous method or kind does not
            // linger.
            server.clearFaults();
            server.setFault(QString::fromLatin1(c.faultKey), k.fault, 20000);
            // The capture collects lines over the whole test. This mark cuts off those of earlier
            // combinations: with 7 lines before the call, only what follows the seventh is judged.
            const qsizetype logBefore = log.lines().size();
            QString result;
            QElapsedTimer timer;
            timer.start();
            // A SOAP fault has to end up in this handler too, so ESoapFault must stay derived from
            // EHttpError. Any other exception leaves the loop and fails the test.
            try {
                result = c.run(ws, server);
            } catch (const EHttpError&) {
                result = QStringLiteral("raises");
            }
            // The limit lies between the time-out of 1 s and the server's delay of 20 s, with
            // ample room for a slow machine, so only a call that really waited for the server
            // exceeds it.
            if (k.fault == ReviewFault::Delay) {
                EXPECT_LT(timer.elapsed(), 15000) << "the total time-out holds, not the server's 20 s";
            }
            const Expect& e = c.*(k.expect);
            EXPECT_EQ(result, QString::fromLatin1(e.result));
            const QStringList added = log.lines().mid(logBefore);
            // An empty expectation is a check of its own: the call must not have logged anything.
            // Otherwise the first new line has to contain the text, and further lines are not
            // looked at.
            if (*e.log) {
                ASSERT_FALSE(added.isEmpty());
                EXPECT_TRUE(added.first().contains(QString::fromLatin1(e.log))) << added.first();
            } else {
                EXPECT_TRUE(added.isEmpty()) << added.join('\n');
            }
        }
    }
}

TEST_F(ReviewFacade, FaultsAndHttpErrorsAreTold)
{
    server.setFault(QStringLiteral("test"), ReviewFault::SoapFault);
    // FAIL after the call is needed because a call that raises nothing would otherwise pass
    // without a single check. The fault comes with status 500, so the exception has to carry the
    // SOAP details as well as the HTTP status.
    try {
        ws.DoTest();
        FAIL() << "no exception";
    } catch (const ESoapFault& f) {
        EXPECT_EQ(f.FaultCode(), QStringLiteral("soap:Server"));
        EXPECT_EQ(f.FaultString(), QStringLiteral("Injected fault in test"));
        EXPECT_EQ(f.StatusCode(), 500);
    }
    server.setFault(QStringLiteral("test"), ReviewFault::Http500);
    // The handler for ESoapFault has to come first; behind the one for its base class it would
    // never be reached, and a wrongly reported fault would go unnoticed.
    try {
        ws.DoTest();
        FAIL() << "no exception";
    } catch (const ESoapFault&) {
        FAIL() << "HTTP 500 without a fault is no SOAP fault";
    } catch (const EHttpError& e) {
        EXPECT_EQ(e.StatusCode(), 500);
    }
    // No server at all.
    ReviewServer closed;
    ASSERT_TRUE(closed.start());
    const QString url = closed.serviceUrl();
    closed.stop();
    TTesselInterface nowhere;
    nowhere.SetServiceURL(url);
    // An unreachable server is handled like the other failed calls: DoTest raises, GetAllNotes
    // returns an empty list.
    EXPECT_THROW(nowhere.DoTest(), EHttpError);
    EXPECT_TRUE(nowhere.GetAllNotes(leafKey()).isEmpty());
}
