#include "ReviewServer.h"
#include "foundation/DefineUnit.h"
#include "foundation/HandshakeMsg.h"
#include "foundation/Http.h"
#include "review/AnnotationWS.h"
#include "review/TesselInterface.h"
#include "review/XmlModule.h"
#include "support/HandoffServer.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

// QString in the messages of failed checks.
inline std::ostream& operator<<(std::ostream& os, const QString& s) { return os << s.toStdString(); }

using reviewserver::ReviewServer;
using reviewserver::ReviewServerUser;

namespace {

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

} // namespace

TEST(ReviewServerData, RecordsUsersAndListsOutliveTheServer)
{
    testsupport::LogCapture log;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("review.xml"));
    SetReviewUserName(QStringLiteral("reviewer"));
    QString noteId;
    {
        ReviewServer server(file);
        ASSERT_TRUE(server.loaded());
        ASSERT_TRUE(server.start());
        ReviewServerUser u;
        u.userName = QStringLiteral("m\u00fcller");
        u.firstName = QStringLiteral("Jo & Co");
        u.reviewStatus = QStringLiteral("1");
        server.setUsers({u});
        server.setTaskCategories({QStringLiteral("Q&A")});
        TTesselInterface ws;
        ws.SetServiceURL(server.serviceUrl());
        TNote n;
        n.annotatedObject = key();
        n.comment = QStringLiteral("Kommentar \u00e4 & <b>\r\nZeile");
        n.author = QStringLiteral("reviewer");
        noteId = ws.SaveNote(n);
        TTask t;
        t.AnnotatedObject = key();
        t.jobDescription = QStringLiteral("do it");
        ws.SaveTask(t);
        TReviewStatus r;
        r.annotatedObject = key();
        r.status = QStringLiteral("Need Attention");
        ws.SaveReviewStatus(r);
        TMyReviewStatus m;
        m.userName = QStringLiteral("reviewer");
        m.reviewStatus = r;
        ws.SaveOrUpdateMyReviewStatusList({m});
    }
    ReviewServer again(file);
    ASSERT_TRUE(again.loaded());
    ASSERT_TRUE(again.start());
    TTesselInterface ws;
    ws.SetServiceURL(again.serviceUrl());
    const QList<TNote> notes = ws.GetAllNotes(key());
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0].id, noteId);
    EXPECT_EQ(notes[0].comment, QStringLiteral("Kommentar \u00e4 & <b>\r\nZeile"));
    EXPECT_EQ(ws.GetAllTasks(key()).size(), 1);
    ASSERT_NE(ws.GetReviewStatus(key()), nullptr);
    QList<TMyReviewStatus> mine;
    ws.GetMyReviewStatusList(mine, QStringLiteral("reviewer"));
    EXPECT_EQ(mine.size(), 1);
    EXPECT_EQ(ws.GetAllTaskCategories(), QStringList{QStringLiteral("Q&A")});
    ASSERT_EQ(again.users().size(), 1);
    EXPECT_EQ(again.users()[0].userName, QStringLiteral("m\u00fcller"));
    EXPECT_EQ(again.users()[0].firstName, QStringLiteral("Jo & Co"));
    EXPECT_EQ(again.users()[0].reviewStatus, QStringLiteral("1"));
    // A new note gets a new id, and changes after the restart are still told by stamp.
    const QString stamp = QString::number(again.changeCounter());
    TNote second;
    second.annotatedObject = key();
    second.comment = QStringLiteral("second");
    EXPECT_NE(ws.SaveNote(second), noteId);
    EXPECT_GT(again.changeCounter(), stamp.toLongLong());
    SetReviewUserName(QString());
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n');
}

TEST(ReviewServerData, AnUnreadableDataFileIsReported)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("broken.xml"));
    ASSERT_TRUE(testsupport::WriteFile(file, "<reviewServer><users>"));
    ReviewServer server(file);
    QString error;
    EXPECT_FALSE(server.loaded(&error));
    EXPECT_FALSE(error.isEmpty());
    // Nothing was written over it.
    EXPECT_EQ(testsupport::ReadFile(file), QByteArray("<reviewServer><users>"));
}

TEST(ReviewServerHandoff, TheHandoffMessageNamesTheReviewServer)
{
    testsupport::LogCapture log;
    ReviewServer review;
    ASSERT_TRUE(review.start());
    testsupport::HandoffServer handoff;
    ASSERT_TRUE(handoff.isListening());
    testsupport::HandoffMessageOptions options;
    options.extraCallbacks = review.handoffCallbacks(QStringLiteral("/apps/123456"), QStringLiteral("reader"));
    handoff.setMessageOptions(options);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("message.rurev"));
    ASSERT_TRUE(HttpPostToFile(handoff.messageUrl(), file));
    THandshakeMsg msg;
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
    std::unique_ptr<TUser> user = ws.VerfiyLogin(manager.UserServiceServlet, manager.CurrentUserName);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->privilege.reviewNote, QStringLiteral("1"));
    EXPECT_FALSE(ws.DoTest().isEmpty());
}
