/*
 * Runs the real review client against review servers and checks what survives a restart, what the
 * users file decides and how a client learns the server's address. Most tests keep the server in
 * the test process and compare the client's answers with the server object's own data; one starts
 * the server program and kills it. Servers that share a database file must not overlap, so tests
 * that reopen one first let the earlier server go out of scope or end its process. The logged-in
 * user name is process-wide, so tests that set it clear it at their end.
 */
#include "ReviewServer.h"
#include "ReviewStore.h"
#include "foundation/BackboneInfo.h"
#include "foundation/ReviewRecords.h"
#include "foundation/HandshakeMsg.h"
#include "common/Http.h"
#include "review/AnnotationWS.h"
#include "review/TesselInterface.h"
#include "review/XmlModule.h"
#include "support/HandoffServer.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <ostream>
#include <thread>

using reviewserver::ReviewServer;
using reviewserver::ReviewServerUser;

namespace {

// One fixed section that the notes, tasks and statuses below hang on. The indication queries spell
// out its region, path, number and sequence again, so a change here has to be made there too.
TAnnotatedObject key()
{
    TAnnotatedObject k;
    k.objectType = QStringLiteral("Section");
    k.ectdNum = QStringLiteral("123456");
    k.ectdSeqNum = QStringLiteral("0000");
    k.sectionName = QStringLiteral("m1-eu_de");
    k.eCTDPath = QStringLiteral("/apps/123456");
    k.ApplicationRegion = QStringLiteral("eu");
    return k;
}

// A users file: users with and without a password, categories, statuses, status words.
QByteArray usersFile(const QString& passwordHash)
{
    // The escaped ampersands and the umlaut test the reading of the file: "Q&amp;A" has to arrive
    // as "Q&A". Just two status words are set, so the remaining ones must keep their defaults. An
    // empty hash leaves the reviewer without a password.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<reviewServer><users>"
               "<user name=\"reviewer\" firstName=\"Rita\" admin=\"1\" password-hash=\"%1\"/>"
               "<user name=\"m\u00fcller\" firstName=\"Jo &amp; Co\" reviewStatus=\"1\"/>"
               "</users><taskCategories><name>Q&amp;A</name></taskCategories>"
               "<taskStatuses><name>Offen</name><name>Erledigt</name></taskStatuses>"
               "<tessel_const><note_close>Erledigt</note_close><review_status_qc_pass>QC ok</review_status_qc_pass>"
               "</tessel_const></reviewServer>\n")
        .arg(passwordHash)
        .toUtf8();
}

} // namespace

// A first server is filled through the client and destroyed, then a second one opens the same
// files and has to answer as if nothing had happened.
TEST(ReviewServerData, RecordsOutliveTheServerAndUsersComeFromTheUsersFile)
{
    testsupport::LogCapture log;
    QTemporaryDir dir;
    reviewserver::ReviewServerOptions options;
    options.dataFile = dir.filePath(QStringLiteral("review.db"));
    options.usersFile = dir.filePath(QStringLiteral("users.xml"));
    ASSERT_TRUE(testsupport::WriteFile(options.usersFile, usersFile(reviewserver::HashReviewPassword("s3cret"))));
    SetReviewUserName(QStringLiteral("reviewer"));
    // Text that is hard to carry through XML: markup, a CDATA end and start, control characters
    // that XML 1.0 does not allow, a character outside the 16-bit range, and a carriage return,
    // which a parser would normally fold into the line feed. The comment must come back identical.
    const QString comment = QStringLiteral("Kommentar \u00e4 & <b> ]]> <![CDATA[ \x01\x1f ")
        + QString::fromUcs4(U"\U0001F600") + QStringLiteral("\r\nZeile");
    QString noteId;
    qint64 counter = 0;
    {
        ReviewServer server(options);
        ASSERT_TRUE(server.loaded());
        ASSERT_TRUE(server.start());
        TTesselInterface ws;
        ws.SetServiceURL(server.serviceUrl());
        TNote n;
        n.annotatedObject = key();
        n.comment = comment;
        n.author = QStringLiteral("reviewer");
        noteId = ws.SaveNote(n);
        TNote gone = n;
        // The second note sits in another section, so deleting it leaves that item empty. n itself
        // never received an id, so this copy is saved as a new note.
        gone.annotatedObject.sectionName = QStringLiteral("m1-eu_fr");
        gone.id = ws.SaveNote(gone);
        ws.DeleteNote(gone);
        TTask t;
        t.AnnotatedObject = key();
        t.jobDescription = QStringLiteral("do it");
        t.createdBy = QStringLiteral("reviewer");
        ws.SaveTask(t);
        TReviewStatus r;
        r.annotatedObject = key();
        r.status = QStringLiteral("Need Attention");
        ws.SaveReviewStatus(r);
        TMyReviewStatus m;
        m.userName = QStringLiteral("reviewer");
        m.reviewStatus = r;
        ws.SaveOrUpdateMyReviewStatusList({m});
        // Read after the last change and while the server still exists, for comparison with the
        // reopened one.
        counter = server.changeCounter();
    }
    ReviewServer again(options);
    ASSERT_TRUE(again.loaded());
    ASSERT_TRUE(again.start());
    TTesselInterface ws;
    ws.SetServiceURL(again.serviceUrl());
    const QList<TNote> notes = ws.GetAllNotes(key());
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0].id, noteId);
    EXPECT_EQ(notes[0].comment, comment);
    EXPECT_EQ(ws.GetAllTasks(key()).size(), 1);
    ASSERT_NE(ws.GetReviewStatus(key()), nullptr);
    QList<TMyReviewStatus> mine;
    ws.GetMyReviewStatusList(mine, QStringLiteral("reviewer"));
    EXPECT_EQ(mine.size(), 1);
    // Loading is not a change: the counter continues exactly where it stopped.
    EXPECT_EQ(again.changeCounter(), counter);
    // The deleted note's item is still told as emptied to a client that asks since before.
    const QList<TNoteIndication> changed = ws.GetNoteIndications("eu", "/apps/123456", "123456", "0000", false);
    EXPECT_EQ(changed.size(), 1);
    ws.GetNoteIndications("eu", "/apps/123456", "123456", "0000", true);
    // Users, lists and status words from the users file.
    EXPECT_EQ(ws.GetAllTaskCategories(), QStringList{QStringLiteral("Q&A")});
    EXPECT_EQ(ws.GetAllTaskStatuses(), (QStringList{QStringLiteral("Offen"), QStringLiteral("Erledigt")}));
    ASSERT_EQ(again.users().size(), 2);
    EXPECT_EQ(again.users()[1].userName, QStringLiteral("m\u00fcller"));
    EXPECT_EQ(again.users()[1].firstName, QStringLiteral("Jo & Co"));
    EXPECT_EQ(again.users()[1].reviewStatus, QStringLiteral("1"));
    EXPECT_NE(ws.VerfiyLogin(again.serviceUrl(), QStringLiteral("reviewer"), QStringLiteral("s3cret")), nullptr);
    EXPECT_EQ(ws.VerfiyLogin(again.serviceUrl(), QStringLiteral("reviewer"), QStringLiteral("S3cret")), nullptr);
    EXPECT_EQ(ws.VerfiyLogin(again.serviceUrl(), QStringLiteral("m\u00fcller"), QString()), nullptr)
        << "a user without a password cannot log in through the web service";
    // A new note gets a new id, and changes after the restart are still told by stamp.
    TNote second;
    second.annotatedObject = key();
    second.comment = QStringLiteral("second");
    second.author = QStringLiteral("reviewer");
    // The id sequence has to survive the restart as well, or the new note would overwrite or
    // collide with the stored one.
    EXPECT_NE(ws.SaveNote(second), noteId);
    EXPECT_GT(again.changeCounter(), counter);
    SetReviewUserName(QString());
    // Checked last, so it covers both servers and the refused log-ins above: none of it may leave
    // a line in the captured log.
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n');
}

// Status words are compared as text by client and server alike, so both must use the same ones.
// The test follows a word from the users file to the client, then changes it in the running
// server.
TEST(ReviewServerData, AChangedStatusWordReachesTheClient)
{
    QTemporaryDir dir;
    reviewserver::ReviewServerOptions options;
    options.usersFile = dir.filePath(QStringLiteral("users.xml"));
    ASSERT_TRUE(testsupport::WriteFile(options.usersFile, usersFile(QString())));
    ReviewServer server(options);
    ASSERT_TRUE(server.start());
    TTesselInterface ws;
    ws.SetServiceURL(server.serviceUrl());
    // What the client does after its log-in.
    TTesselConst words;
    // Overwrites the client's built-in words with those the server sends.
    words.SetAllValueFromTessel(ws.GetAnnoFlagConst());
    EXPECT_EQ(words.NoteCloseValue, QStringLiteral("Erledigt"));
    EXPECT_EQ(words.ReviewRtatusQCPass, QStringLiteral("QC ok"));
    // The others are the defaults, the same on both sides.
    const TTesselConst defaults;
    // Words the users file leaves out must still agree on both sides, so they are compared with a
    // freshly built client default.
    EXPECT_EQ(words.NoteOpenValue, defaults.NoteOpenValue);
    EXPECT_EQ(words.TaskCloseValue, defaults.TaskCloseValue);
    EXPECT_EQ(words.ReviewRtatusNotReviewed, defaults.ReviewRtatusNotReviewed);
    EXPECT_EQ(words.ReviewRtatusNeedAttention, defaults.ReviewRtatusNeedAttention);
    EXPECT_EQ(words.RegulatoryApproved, defaults.RegulatoryApproved);

    // Set in the running server, a word reaches the client too, and the server counts by it.
    reviewserver::ReviewServerConstants c = server.constants();
    // A local copy is changed and handed back with setConstants. The ampersand again has to
    // survive the way to the client.
    c.noteClose = QStringLiteral("Done & dusted");
    server.setConstants(c);
    words.SetAllValueFromTessel(ws.GetAnnoFlagConst());
    EXPECT_EQ(words.NoteCloseValue, QStringLiteral("Done & dusted"));
    SetReviewUserName(QStringLiteral("reviewer"));
    TNote n;
    n.annotatedObject = key();
    n.comment = QStringLiteral("closed one");
    n.author = QStringLiteral("reviewer");
    // The note is saved with the word the client has just learned. The server recognises it as
    // closed: the note counts as 1 in all and 0 open.
    n.Status = words.NoteCloseValue;
    ws.SaveNote(n);
    const QList<TNoteIndication> told = ws.GetNoteIndications("eu", "/apps/123456", "123456", {}, false);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].count, QStringLiteral("1"));
    EXPECT_EQ(told[0].openNoteCount, QStringLiteral("0"));
    SetReviewUserName(QString());
}

// The XML breaks off after its second start tag. The server must name the file in its error,
// refuse to start and leave the file as it was.
TEST(ReviewServerData, AnUnreadableUsersFileIsReported)
{
    QTemporaryDir dir;
    reviewserver::ReviewServerOptions options;
    options.usersFile = dir.filePath(QStringLiteral("broken.xml"));
    ASSERT_TRUE(testsupport::WriteFile(options.usersFile, "<reviewServer><users>"));
    ReviewServer server(options);
    QString error;
    EXPECT_FALSE(server.loaded(&error));
    EXPECT_TRUE(error.startsWith(options.usersFile)) << error;
    EXPECT_FALSE(server.start()) << "a server that could not read its users does not serve";
    // Nothing was written over it.
    EXPECT_EQ(testsupport::ReadFile(options.usersFile), QByteArray("<reviewServer><users>"));
}

// The same old XML file is offered in two roles. As the database it is refused with a hint at the
// --users option; as the users file its records are copied into a new database.
TEST(ReviewServerData, AnEarlierDataFileIsRefusedAsDatabaseAndTakenOverAsUsersFile)
{
    QTemporaryDir dir;
    const QString old = dir.filePath(QStringLiteral("review.xml"));
    // The numbers are chosen to be told apart after the import: the change counter is 7, the next
    // id 9, and the single note has id 4 and change stamp 5.
    const QByteArray oldText =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<reviewServer counter=\"7\" nextId=\"9\"><users>"
        "<user name=\"reviewer\" password=\"pw\"/></users><notes><stored changed=\"5\"><note><id>4</id>"
        "<annotatedObject><objectType>Section</objectType><ectdNum><![CDATA[123456]]></ectdNum><ectdSeqNum>0000"
        "</ectdSeqNum><sectionName><![CDATA[m1-eu_de]]></sectionName><leafId></leafId><relativePath><![CDATA[]]>"
        "</relativePath><eCTDPath><![CDATA[/apps/123456]]></eCTDPath><region>eu</region></annotatedObject>"
        "<comment><![CDATA[kept]]></comment><author><![CDATA[reviewer]]></author><status>0</status>"
        "<isPublic>1</isPublic></note></stored></notes></reviewServer>\n";
    ASSERT_TRUE(testsupport::WriteFile(old, oldText));
    {
        ReviewServer asDatabase(old);
        QString error;
        EXPECT_FALSE(asDatabase.loaded(&error));
        EXPECT_TRUE(error.contains(QStringLiteral("--users"))) << error;
    }
    // Compared byte for byte: the refused attempt must not have turned the file into a database or
    // rewritten it.
    EXPECT_EQ(testsupport::ReadFile(old), oldText);

    reviewserver::ReviewServerOptions options;
    options.usersFile = old;
    options.dataFile = dir.filePath(QStringLiteral("review.db"));
    {
        ReviewServer server(options);
        ASSERT_TRUE(server.loaded());
        // One note in the file makes one imported record. The change counter comes along too, so
        // it stays at 7 and does not restart.
        EXPECT_EQ(server.importedRecords(), 1);
        ASSERT_EQ(server.notes().size(), 1);
        EXPECT_EQ(server.notes()[0].comment, QStringLiteral("kept"));
        EXPECT_EQ(server.changeCounter(), 7);
    }
    // Taken over once: the database keeps the note, and the next start does not add it again.
    ReviewServer next(options);
    ASSERT_TRUE(next.loaded());
    EXPECT_EQ(next.importedRecords(), 0);
    ASSERT_EQ(next.notes().size(), 1);
    EXPECT_EQ(next.notes()[0].id, QStringLiteral("4"));
    EXPECT_EQ(testsupport::ReadFile(old), oldText);
}

// The first server stays alive while the second tries the same file. The second must report this
// through loaded() instead of sharing the database.
TEST(ReviewServerData, OneServerPerDatabase)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("review.db"));
    ReviewServer first(db);
    ASSERT_TRUE(first.loaded());
    ReviewServer second(db);
    QString error;
    EXPECT_FALSE(second.loaded(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("Another review server"))) << error;
}

// The review server program is killed while clients write: every change it answered is in the
// database afterwards, and the database is whole.
TEST(ReviewServerData, AKilledServerLosesNoAnsweredChange)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("review.db"));
    QProcess child;
    // The macro comes from the build and has to be a string literal, because QStringLiteral pastes
    // a prefix onto it.
    child.setProgram(QStringLiteral(REVIEW_SERVER_PROGRAM));
    // Port 0 lets the system choose a free port, so the address has to be read from the program's
    // output.
    child.setArguments(
        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), db, QStringLiteral("--quiet")});
    child.start();
    ASSERT_TRUE(child.waitForStarted(10000));
    QString base;
    // Waits up to 100 times 100 ms, about ten seconds. peek leaves the bytes in the buffer, so a
    // line that arrives in pieces is seen whole on a later turn.
    for (int i = 0; i < 100 && base.isEmpty(); ++i) {
        child.waitForReadyRead(100);
        const QString out = QString::fromUtf8(child.peek(1 << 16));
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Review server at (\\S+)")).match(out);
        if (m.hasMatch()) base = m.captured(1);
    }
    ASSERT_FALSE(base.isEmpty()) << child.readAllStandardError().toStdString();
    SetReviewUserName(QStringLiteral("reviewer"));

    std::mutex mutex;
    QStringList answered;
    std::atomic<bool> killed{false};
    // Each thread has its own client. A note is recorded only after SaveNote has returned, so the
    // list holds just the changes the server has answered.
    const auto writer = [&](int which) {
        TTesselInterface ws;
        ws.SetServiceURL(base + QStringLiteral("/Tessel/AnnotationWS"));
        for (int i = 0; !killed; ++i) {
            TNote n;
            n.annotatedObject = key();
            n.comment = QStringLiteral("writer %1 note %2").arg(which).arg(i);
            n.author = QStringLiteral("reviewer");
            try {
                const QString id = ws.SaveNote(n);
                // The lock covers the list and not the call, so the two writers really overlap at
                // the server.
                std::lock_guard<std::mutex> lock(mutex);
                answered << id + QLatin1Char('=') + n.comment;
            } catch (const std::exception&) {
                // The normal end of a writer: the server died during its call. That note is not
                // recorded, since no answer promised that it was kept.
                return;
            }
        }
    };
    std::thread a(writer, 1), b(writer, 2);
    const auto enough = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return answered.size() >= 200;
    };
    // Waits at most 600 times 50 ms, 30 seconds. Too few notes are not asserted here but after the
    // joins, because leaving the test with running threads would terminate the whole program.
    for (int i = 0; i < 600 && !enough(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(pid_t(child.processId()), SIGKILL);
    // Set after the kill, so the writers are still sending when the server dies.
    killed = true;
    a.join();
    b.join();
    // The process must be gone before its database is opened again. SIGKILL cannot be handled, so
    // the server had no chance to finish or tidy up, and Qt reports a crash.
    child.waitForFinished(10000);
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    ASSERT_GE(answered.size(), 200);

    {
        // The store is opened directly for the integrity check and closed at the end of the block,
        // before a server opens the same file.
        reviewserver::ReviewStore store;
        QString error;
        ASSERT_TRUE(store.open(db, &error)) << error;
        EXPECT_TRUE(store.integrityOk());
    }
    ReviewServer reopened(db);
    ASSERT_TRUE(reopened.loaded());
    QSet<QString> kept;
    for (const TNote& n : reopened.notes()) kept << n.id + QLatin1Char('=') + n.comment;
    for (const QString& a : answered) EXPECT_TRUE(kept.contains(a)) << a;
    // There may be more notes than answers: a note can be stored just before the kill while its
    // answer is lost. Such extras are allowed, a missing one is not.
    EXPECT_GE(kept.size(), answered.size());
    SetReviewUserName(QString());
}

// Follows the address from the server into the hand-off message, through the client's parser and
// back to the server, so both sides must agree on the message format.
TEST(ReviewServerHandoff, TheHandoffMessageNamesTheReviewServer)
{
    testsupport::LogCapture log;
    ReviewServer review;
    ASSERT_TRUE(review.start());
    testsupport::HandoffServer handoff;
    ASSERT_TRUE(handoff.isListening());
    testsupport::HandoffMessageOptions options;
    // The review server supplies its own addresses, the path and the user name as additional
    // entries of the message.
    options.extraCallbacks = review.handoffCallbacks(QStringLiteral("/apps/123456"), QStringLiteral("reader"));
    handoff.setMessageOptions(options);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("message.rurev"));
    ASSERT_TRUE(HttpPostToFile(handoff.messageUrl(), file));
    THandshakeMsg msg;
    // The target holds just a pointer to this object, which parsing fills and which therefore has
    // to outlive it.
    TBackboneInfoManager manager;
    THandshakeTarget target;
    target.BackboneInfoManager = &manager;
    msg.ParseHandshakeMsg(file, true, target);
    EXPECT_EQ(manager.TesselWebServiceURL, review.serviceUrl());
    EXPECT_EQ(manager.UserServiceServlet, review.servletUrl());
    EXPECT_EQ(manager.TesselECTDPath, QStringLiteral("/apps/123456"));
    EXPECT_EQ(manager.CurrentUserName, QStringLiteral("reader"));

    // The addresses the message gives are the ones the review client talks to.
    TTesselInterface ws;
    ASSERT_TRUE(ws.SetServiceURL(manager.TesselWebServiceURL));
    // No password is passed: the servlet accepts the name the message carried.
    std::unique_ptr<TUser> user = ws.VerfiyLogin(manager.UserServiceServlet, manager.CurrentUserName);
    ASSERT_NE(user, nullptr);
    // The same user is refused changes to notes in the rights tests, so "1" goes with a user who
    // may not write them.
    EXPECT_EQ(user->privilege.reviewNote, QStringLiteral("1"));
    EXPECT_FALSE(ws.DoTest().isEmpty());
}
