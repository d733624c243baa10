#include "support/TestParse.h"
#include "common/Http.h"
#include "common/Paths.h"
#include "documents/DocumentDownload.h"
#include "documents/DocumentSteps.h"
#include "foundation/widgets/uLoading.h"
#include "parsing/DocumentLocation.h"
#include "parsing/ParseModule.h"
#include "support/HandoffServer.h"
#include "support/TestSupport.h"

#include "EctdGenerator.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using testsupport::HandoffReply;
using testsupport::HandoffServer;

TEST(CachedDocument, DownloadedOnceIntoThePackageFolderAndNeverOutsideIt)
{
    QTemporaryDir empty;
    testsupport::ScopedEnv app("CORVANE_APP_DIR", empty.path());
    HandoffServer server;
    ASSERT_TRUE(server.isListening());
    const auto written = server.addApplication(ectdgen::SampleUsApplication());
    ASSERT_TRUE(written.ok);
    const ectdgen::WrittenLeaf& leaf = written.leaves.first();

    TestParse parse;
    QTemporaryDir cache;
    parse.Document().CachedDocsPath = cache.path() + "/pkg/";
    parse.BackboneInfoManager->BackboneType = btApplication;
    const QString relative = paths::ToDocumentPath(leaf.file);
    QString url = server.callbackUrl("get-document");
    url.replace("relativepath={1}", "relativepath=" + relative); // encoded on the wire by the request

    const QString local = GetCachedDocumentPath(&parse.Document(), url, relative);
    EXPECT_EQ(local, cache.path() + "/pkg/" + leaf.file);
    EXPECT_GT(QFileInfo(local).size(), 0);
    EXPECT_EQ(server.requestsTo("get-document").size(), 1);
    // Present and not empty: no second download.
    EXPECT_EQ(GetCachedDocumentPath(&parse.Document(), url, relative), local);
    EXPECT_EQ(server.requestsTo("get-document").size(), 1);

    // A path that climbs out of the package folder is refused; nothing is requested or written.
    EXPECT_EQ(GetCachedDocumentPath(&parse.Document(), url, "..\\..\\outside.pdf"), "");
    EXPECT_EQ(server.requestsTo("get-document").size(), 1);
    EXPECT_FALSE(QFileInfo::exists(cache.path() + "/outside.pdf"));

    // A server error leaves no file and answers false.
    server.setReply("get-document", HandoffReply::Http500);
    EXPECT_FALSE(DownloadURLToFile(url, cache.path() + "/pkg/other.pdf"));
    EXPECT_FALSE(QFileInfo::exists(cache.path() + "/pkg/other.pdf"));
}

// A document asked for on the window's thread from a server that does not answer: the window is
// served meanwhile (a posted call runs), the loading window shows with Cancel, and Cancel ends
// the wait with no file left behind.
TEST(DocumentDownloadWait, ASilentServerLeavesTheWindowServedAndCancelEndsTheWait)
{
    QTemporaryDir empty;
    testsupport::ScopedEnv app("CORVANE_APP_DIR", empty.path());
    HandoffServer server;
    ASSERT_TRUE(server.isListening());
    const auto written = server.addApplication(ectdgen::SampleUsApplication());
    ASSERT_TRUE(written.ok);
    // Far beyond the time the test takes to cancel: the test never waits for it.
    server.setReply("get-document", HandoffReply::Delay, 60000);
    QString url = server.callbackUrl("get-document");
    url.replace("relativepath={1}", "relativepath=" + paths::ToDocumentPath(written.leaves.first().file));

    TFrmLoading loading;
    SetDocumentStepsLoadingWindow([&loading] { return &loading; });
    bool served = false;
    QTimer::singleShot(0, &loading, [&served] { served = true; });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!loading.isVisible() || !loading.IsCancelShown()) return;
        watch.stop();
        loading.btnCancel->click();
    });
    watch.start(10);
    QTemporaryDir cache;
    const QString target = cache.path() + "/pkg/doc.pdf";
    bool cancelled = false;
    const bool downloaded = DownloadURLToFile(url, target, &cancelled);
    SetDocumentStepsLoadingWindow({});

    EXPECT_FALSE(downloaded);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(served) << "a posted call ran while the download waited";
    EXPECT_FALSE(loading.isVisible());
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(server.requestsTo("get-document").size(), 1);
}
