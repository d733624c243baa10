#include "support/TestParse.h"
#include "common/Http.h"
#include "common/Paths.h"
#include "parsing/DocumentLocation.h"
#include "parsing/ParseModule.h"
#include "support/HandoffServer.h"
#include "support/TestSupport.h"

#include "EctdGenerator.h"

#include <QTemporaryDir>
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
