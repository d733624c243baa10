// The hand-off server serving an application folder announces a table-of-contents version made
// from the folder's sequences: the viewer keeps its cached copy while they stay as they were, and
// fetches the package again when a sequence is added or another folder of the same name is
// served, also across restarts of both.

#include "EctdGenerator.h"
#include "foundation/Timer.h"
#include "shell/UMain.h"
#include "support/HandoffServer.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace handoffversiontest {

namespace {

// An application of `count` sequences, each with one summary document.
ectdgen::ApplicationDescription applicationOf(int count, const QString& title)
{
    ectdgen::ApplicationDescription app;
    app.region = QStringLiteral("us");
    app.m1Version = QStringLiteral("3.3");
    for (int i = 0; i < count; ++i) {
        ectdgen::SequenceDescription s;
        s.number = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        ectdgen::LeafDescription leaf;
        leaf.section = QStringLiteral("m2-common-technical-document-summaries/m2-3-quality-overall-summary");
        leaf.id = QStringLiteral("qos") + s.number;
        leaf.title = title + QLatin1Char(' ') + s.number;
        s.leaves = {leaf};
        app.sequences << s;
    }
    return app;
}

QString tocVersionOf(const QByteArray& message)
{
    const QByteArray start = "<param name=\"toc-version\">";
    const int at = message.indexOf(start);
    if (at < 0) return QString();
    const int end = message.indexOf('<', at + start.size());
    return QString::fromUtf8(message.mid(at + start.size(), end - at - start.size()));
}

class HandoffVersionTest : public testsupport::HandoffWindowFixture {
protected:
    QTemporaryDir folders;

    // The viewer started from the server's message, once its package step is over.
    std::unique_ptr<TFrmMain> viewer() { return startHandoff(); }
    static int sequenceCount(TFrmMain& w)
    {
        return w.ShownApplication() && w.ShownApplication()->ApplicationInfo
            ? w.ShownApplication()->ApplicationInfo->GetSubmissionCount()
            : 0;
    }
    static QString firstTitle(TFrmMain& w)
    {
        const TSubmissionInfo* s =
            w.ShownApplication() ? w.ShownApplication()->ApplicationInfo->GetSubmissionBySequenceNum("0000") : nullptr;
        for (const TItemNodeInfo* r : s ? s->ItemNodeInfoList : std::vector<PItemNodeInfo>{})
            if (r && r->NodeType == ntLeaf && r->LeafInfo) return r->LeafInfo->title;
        return QString();
    }
};

} // namespace

TEST_F(HandoffVersionTest, TheAnnouncedVersionFollowsTheServedSequences)
{
    const QString first = folders.filePath("one/123456");
    ASSERT_TRUE(ectdgen::WriteApplication(applicationOf(2, "First"), first).ok);
    QString error;
    ASSERT_TRUE(server.serveApplication(first, QStringLiteral("123456"), &error)) << error.toStdString();
    const QString v1 = tocVersionOf(server.handoffMessage());
    ASSERT_FALSE(v1.isEmpty());
    EXPECT_EQ(tocVersionOf(server.handoffMessage()), v1) << "asked again, the same";

    {
        auto w = viewer();
        EXPECT_EQ(sequenceCount(*w), 2);
        EXPECT_EQ(server.requestsTo("get-toc").size(), 1);
    }
    // Restarted, both: nothing changed, the cached package serves.
    {
        testsupport::HandoffServer again;
        ASSERT_TRUE(again.serveApplication(first, QStringLiteral("123456"), &error));
        EXPECT_EQ(tocVersionOf(again.handoffMessage()), v1);
    }
    server.clearRequests();
    {
        auto w = viewer();
        EXPECT_EQ(sequenceCount(*w), 2);
        EXPECT_EQ(server.requestsTo("get-toc").size(), 0);
    }

    // A sequence added to the folder: another version, and the viewer fetches the package again.
    ectdgen::ApplicationDescription three = applicationOf(3, "First");
    three.sequences = {three.sequences.last()};
    three.sequences[0].relatedSequences.clear();
    ASSERT_TRUE(ectdgen::WriteApplication(three, first).ok);
    const QString v2 = tocVersionOf(server.handoffMessage());
    EXPECT_NE(v2, v1);
    server.clearRequests();
    {
        auto w = viewer();
        EXPECT_EQ(server.requestsTo("get-toc").size(), 1);
        EXPECT_EQ(sequenceCount(*w), 3);
    }

    // Another folder of the same name (here with as many sequences), served in its place: its own
    // contents, not the first's.
    const QString second = folders.filePath("two/123456");
    ASSERT_TRUE(ectdgen::WriteApplication(applicationOf(3, "Second"), second).ok);
    ASSERT_TRUE(server.serveApplication(second, QStringLiteral("123456"), &error)) << error.toStdString();
    EXPECT_NE(tocVersionOf(server.handoffMessage()), v2);
    server.clearRequests();
    {
        auto w = viewer();
        EXPECT_EQ(server.requestsTo("get-toc").size(), 1);
        EXPECT_EQ(sequenceCount(*w), 3);
        EXPECT_EQ(firstTitle(*w), "Second 0000");
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
}

} // namespace handoffversiontest
