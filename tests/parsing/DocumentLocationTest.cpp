/*
 * Checks how the relative path of a document is turned into the address that fetches it, and how
 * it is read back out of that address. The plain text helpers are tested first, without a server.
 * The fixture tests then read a hand-off message from a local test server, build a context from
 * that message and the parser's document, and compare the resulting addresses with the expected
 * ones, in part by really fetching files. The cross-application test replaces the server with a
 * message file, so that it can vary the callback's path. A context holds plain pointers, so the
 * message and the document must outlive it.
 */
#include "support/TestParse.h"
#include "foundation/HandshakeMsg.h"
#include "common/Http.h"
#include "parsing/DocumentLocation.h"
#include "parsing/ParseModule.h"
#include "parsing/USAdmin.h"
#include "support/HandoffServer.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::HandoffServer;
using testsupport::ScopedEnv;

namespace {

// Reduces a comparison result to -1, 0 or 1, so the tables depend on its direction and not on its
// size.
int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// A parser object with an empty program folder, a hand-off message read from a test server, and
// a context built from both.
class HandoffLocationTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to ask a server
    // that is not listening.
    void SetUp() override { ASSERT_TRUE(server.isListening()); }

    // Serves the package and reads the server's message into `msg` and `parse`.
    void handOff(const testsupport::HandoffPackage& package)
    {
        // The package has to be set before the message is read, because the message describes it.
        server.setPackage(package);
        // Each call replaces the message. A context taken earlier still points at the old one, so
        // take a new one with ctx() after every hand-off.
        msg = std::make_unique<THandshakeMsg>();
        msg->ParseHandshakeMsg(server.messageUrl(), false, GetHandshakeTarget(parse.Catalog()));
        ASSERT_TRUE(msg->FnGetDocument);
        // The open of the package gives its document the values of the run and its kind.
        parse.BackboneInfoManager->TakeRunValues(*parse.Catalog().HandoffInfo);
        parse.BackboneInfoManager->BackboneType = parse.Catalog().HandoffInfo->BackboneType;
    }
    TLocationContext ctx() const { return {msg.get(), &parse.Document()}; }
    // Cuts the placeholder parameter off the callback, which leaves the address up to and
    // including the last ampersand. The tests append the parameter they expect.
    QString callbackBase() const { return server.callbackUrl("get-document").remove("relativepath={1}"); }

    // Members are constructed in this order: the folder exists before its path goes into the
    // environment, and the variable is set by the time `parse` is constructed.
    QTemporaryDir programDir;
    ScopedEnv appDir{"CORVANE_APP_DIR", programDir.path()};
    QTemporaryDir downloads;
    TestParse parse;
    HandoffServer server;
    std::unique_ptr<THandshakeMsg> msg;
};

} // namespace

TEST(DocumentLocationText, EncodePathStrAndPathParameter)
{
    // A leading "path=" is kept as it is, in either case, and only the value after it is encoded.
    // Elsewhere in the text the equals sign is encoded too, as the third check shows.
    EXPECT_EQ(EncodePathStr("path=/apps/123 456/0003"), "path=%2Fapps%2F123+456%2F0003");
    EXPECT_EQ(EncodePathStr("PATH=/a"), "PATH=%2Fa");
    EXPECT_EQ(EncodePathStr("/apps/path=x"), "%2Fapps%2Fpath%3Dx");

    struct Case {
        const char* url;
        const char* expected;
    };
    // The path counts only when "||" closes it, and the bars are not part of the result. In the
    // third case an earlier "||" stands before the path, and the result is empty although another
    // one follows the path.
    const Case cases[] = {
        {"http://h/doc?path=%2Fapps%2F123456||&relativepath={1}", "path=%2Fapps%2F123456"},
        {"http://h/doc?path=%2Fapps", ""},
        {"http://h/doc?x=||&path=%2Fapps||", ""},
        {"http://h/doc?relativepath={1}", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(GetPathStr(c.url), c.expected) << c.url;
}

TEST(DocumentLocationText, Segments)
{
    // Only a backslash separates segments here. Text without one gives an empty result, not the
    // whole text.
    EXPECT_EQ(GetLastPathSegment("0000\\m1\\us\\cover.pdf"), "cover.pdf");
    EXPECT_EQ(GetLastPathSegment("0000/m1/cover.pdf"), "");
    // The first pair of parentheses wins, so "x" is ignored. An opening one with no closing one
    // after it gives an empty text.
    EXPECT_EQ(GetTextInParentheses("New Drug Application (NDA) (x)"), "NDA");
    EXPECT_EQ(GetTextInParentheses("a) b (c"), "");
    EXPECT_EQ(GetTextInParentheses("(open"), "");
}

TEST(DocumentLocationText, NaturalComparisons)
{
    struct Case {
        const char* a;
        const char* b;
        const char* sep;
        int parts;
        int partsEx;
        int fileNames;
    };
    // Parts that are plain numbers compare by value, so 10 comes after 9. "3 Quality" against "10
    // Safety" shows the difference between the functions: CompareStrParts compares text, where "3"
    // follows "1", while the Ex form takes the leading numbers, 3 before 10. In "2.pdf" against
    // "10.pdf" neither reads a number; CompareFileNameParts does, once the common extension is
    // gone. Case and spaces around a part do not matter.
    const Case cases[] = {
        {"2.10", "2.9", ".", 1, 1, 1},
        {"m1-2", "m1-10", "-", -1, -1, -1},
        {"m1", "m1-0", "-", -1, 0, -1}, // fewer parts first; Ex has no count tie-break
        {"doc-2.pdf", "doc-10.pdf", "-", 1, 1, -1}, // equal extensions are dropped for file names
        {"doc-2.pdf", "doc-10.txt", "-", 1, 1, 1}, // different extensions stay
        {"2.3 Quality", "2.10 Safety", ".", 1, -1, 1},
        {"3 quality", "3 Quality", ".", 0, 0, 0},
        {"3 Alpha", "3 beta", ".", -1, -1, -1},
        {" a . b ", "a.b", ".", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(sign(CompareStrParts(c.a, c.b, c.sep)), c.parts);
        // Swapping the arguments must flip the sign, or a sort that uses the comparison would have
        // no consistent order.
        EXPECT_EQ(sign(CompareStrParts(c.b, c.a, c.sep)), -c.parts);
        EXPECT_EQ(sign(CompareStrPartsEx(c.a, c.b, c.sep)), c.partsEx);
        EXPECT_EQ(sign(CompareFileNameParts(c.a, c.b, c.sep)), c.fileNames);
    }
}

TEST(DocumentLocationText, CachedDocumentPathsStayInsideThePackage)
{
    EXPECT_EQ(CachedDocumentFilePath("/cache/123456/", "0000\\m1\\us\\cover.pdf"),
              "/cache/123456/0000/m1/us/cover.pdf");
    // Each of these is empty, absolute, or climbs out of the folder. In the third, the first ".."
    // cancels "0000" and the second leaves the cache folder.
    for (const char* hostile : {"", "..\\x", "0000\\..\\..\\x", "/etc/passwd", "c:\\x"})
        EXPECT_FALSE(CachedDocumentFilePath("/cache/123456/", hostile).has_value()) << hostile;
    // Without a cache folder the result would be a path relative to the working directory, so
    // there is none.
    EXPECT_FALSE(CachedDocumentFilePath("", "0000\\a.pdf").has_value());
}

TEST_F(HandoffLocationTest, ApplicationPackageRoundTrips)
{
    handOff({});
    EXPECT_EQ(parse.BackboneInfoManager->BackboneType, btApplication);
    struct Case {
        const char* relativePath;
        const char* onTheWire;
    };
    // Backslashes stay as they are, while a space becomes "+" and a real plus sign therefore
    // "%2B". Other characters are encoded by their UTF-8 bytes. An unencoded "&" would end the
    // parameter, and an unencoded "%" would start an escape.
    const Case cases[] = {
        {"0000\\m1\\us\\my cover (draft).pdf", "0000\\m1\\us\\my+cover+%28draft%29.pdf"},
        {"0001\\m2\\a+b.pdf", "0001\\m2\\a%2Bb.pdf"},
        {"0001\\m2\\Zusammenfassung \xC3\xA9.pdf", "0001\\m2\\Zusammenfassung+%C3%A9.pdf"},
        {"0002\\m3\\\xE6\x97\xA5\xE6\x9C\xAC.pdf", "0002\\m3\\%E6%97%A5%E6%9C%AC.pdf"},
        {"0002\\m3\\notes & 100%.pdf", "0002\\m3\\notes+%26+100%25.pdf"},
    };
    for (const Case& c : cases) {
        const QString relative = QString::fromUtf8(c.relativePath);
        SCOPED_TRACE(c.relativePath);
        // The content includes the path, so a match proves that this document was served and not
        // that of another case.
        const QByteArray content = "%PDF " + relative.toUtf8();
        ASSERT_TRUE(
            testsupport::WriteFile(server.siteFolder() + "/123456/" + QString(relative).replace('\\', '/'), content));

        TLeafInfo leaf;
        leaf.SetRelativePath(relative);
        // The leaf also has a local address, but with a www callback the result is built from the
        // relative path.
        leaf.url = "/cache/123456/" + QString(relative).replace('\\', '/');
        const QString url = GetLeafURL(&leaf, ctx());
        EXPECT_EQ(url, callbackBase() + "relativepath=" + relative) << "the value goes in unencoded";
        EXPECT_EQ(GetRelativePathFromURL(url, parse.BackboneInfoManager->EctdNum), relative);
        // Reading the value back does not decode it: an encoded address gives the encoded form.
        EXPECT_EQ(GetRelativePathFromURL(EncodeRequestURL(url), ""), QString::fromUtf8(c.onTheWire));

        // Drops the requests of the hand-off and of earlier cases, so the count below covers this
        // download alone.
        server.clearRequests();
        const QString file = downloads.filePath("doc.pdf");
        ASSERT_TRUE(HttpPostToFile(url, file));
        EXPECT_EQ(testsupport::ReadFile(file), content);
        ASSERT_EQ(server.requests().size(), 1);
        // The raw address was passed in, so the download does the encoding. The path was already
        // encoded in the callback and must arrive unchanged, not encoded a second time.
        EXPECT_EQ(server.requests()[0].target,
                  "/dfs/get-document;jsessionid=A1B2C3D4E5?path=%2F123456||&ectdNum=123456"
                  "&relativepath="
                      + QString::fromUtf8(c.onTheWire));
    }
}

TEST_F(HandoffLocationTest, SingleSequencePackageMovesThePathUpOneFolder)
{
    testsupport::HandoffPackage package;
    package.sequence = "0003";
    handOff(package);
    EXPECT_EQ(parse.BackboneInfoManager->BackboneType, btSubmission);
    // Confirms the starting point: the callback's path ends in the sequence folder, so a shorter
    // path below can only come from the move.
    ASSERT_TRUE(msg->FnGetDocument->CallbackFnURL.contains("path=%2F123456%2F0003||"));
    const QString prefix = server.baseUrl() + "/dfs/get-document;jsessionid=A1B2C3D4E5?";

    struct Case {
        const char* relativePath;
        const char* url;
    };
    // The first value already begins with "0003". Joined to a path ending in 0003 it would name
    // that folder twice, so the path loses its last folder: %2F123456%2F0003 becomes %2F123456.
    const Case cases[] = {
        {"0003\\m1\\us\\cover letter (1).pdf",
         "path=%2F123456||&ectdNum=123456&relativepath=0003\\m1\\us\\cover letter (1).pdf"},
        // A value that does not start with a sequence folder keeps the sequence's path.
        {"m1\\us\\cover.pdf", "path=%2F123456%2F0003||&ectdNum=123456&relativepath=m1\\us\\cover.pdf"},
    };
    for (const Case& c : cases) {
        TLeafInfo leaf;
        leaf.SetRelativePath(c.relativePath);
        const QString url = GetLeafURL(&leaf, ctx());
        EXPECT_EQ(url, prefix + c.url);
        EXPECT_EQ(GetRelativePathFromURL(url, "123456"), c.relativePath);
    }

    // The moved address reaches the document on the server.
    ASSERT_TRUE(testsupport::WriteFile(server.siteFolder() + "/123456/0003/m1/us/cover letter (1).pdf", "%PDF letter"));
    TLeafInfo leaf;
    leaf.SetRelativePath("0003\\m1\\us\\cover letter (1).pdf");
    EXPECT_EQ(HttpPostToStream(GetLeafURL(&leaf, ctx())), "%PDF letter");
}

TEST_F(HandoffLocationTest, LocalModeNonWwwCallbacksAndLinks)
{
    TLeafInfo leaf;
    leaf.url = "/data/apps/123456/0000/m1/us/cover.pdf";
    leaf.SetRelativePath("0000\\m1\\us\\cover.pdf");
    // A context without a message stands for local mode: a leaf gives its own address, a null leaf
    // an empty one, and links come back as they were.
    const TLocationContext local{nullptr, &parse.Document()};
    EXPECT_EQ(GetLeafURL(&leaf, local), leaf.url);
    EXPECT_EQ(GetLeafURL(nullptr, local), "");
    // The address is an in-out argument, left alone when there is no message to take a callback
    // from.
    QString url = "unchanged";
    GetDocumentCallbackURL({"0000\\a.pdf"}, url, local);
    EXPECT_EQ(url, "unchanged");
    EXPECT_EQ(ResolveLinkURL("0000\\a.pdf", nullptr, local), "0000\\a.pdf");

    testsupport::HandoffMessageOptions options;
    options.protocolType = "database";
    server.setMessageOptions(options);
    handOff({});
    EXPECT_EQ(GetLeafURL(&leaf, ctx()), msg->FnGetDocument->CallbackFnURL) << "not www: the address unfilled";

    // New options affect only a message read afterwards, hence the second hand-off.
    options.protocolType = "www";
    server.setMessageOptions(options);
    handOff({});
    // A link with a scheme of its own, in upper case too, bypasses the callback.
    EXPECT_EQ(ResolveLinkURL("HTTPS://elsewhere/a.pdf", &leaf, ctx()), "HTTPS://elsewhere/a.pdf");
    EXPECT_EQ(ResolveLinkURL("0001\\m2\\b.pdf", &leaf, ctx()), callbackBase() + "relativepath=0001\\m2\\b.pdf");
    EXPECT_EQ(ResolveLinkURL("0001\\m2\\b.pdf", nullptr, ctx()), callbackBase() + "relativepath=0001\\m2\\b.pdf");
}

// US 3.3 applications may refer to documents of other applications; the sequence's application
// set names the application that holds the files.
TEST(DocumentLocationCrossApplication, PathAndRelativePathFollowTheApplicationSet)
{
    QTemporaryDir programDir;
    ScopedEnv appDir("CORVANE_APP_DIR", programDir.path());
    QTemporaryDir dir;
    TestParse parse;
    // 0000 is the only sequence of the open application, so in the table below 0005 is one it does
    // not have.
    TSubmissionInfo* own = ModelStore().New<TSubmissionInfo>();
    own->SequenceNumber = "0000";
    parse.ApplicationInfo->AddToSubmissionList(own);
    parse.ApplicationInfo->ContainsUS33Sequence = true;
    parse.ApplicationInfo->Region = "us";
    parse.ApplicationInfo->RegionDtdVersion = "3.3";

    TUSAdmin admin;
    auto entry = std::make_unique<TUS33Application>();
    entry->ContainingFiles = " true ";
    entry->ApplicationInfo->AppNumber = "654321";
    entry->ApplicationInfo->AppType = "fdaat1";
    entry->SubmissionInfo->SequenceNumber = "0002";
    admin.US33Admin->ApplicationSet.push_back(std::move(entry));
    TSubmissionInfo sequence;
    sequence.USAdmin = &admin;
    TLeafInfo leaf;
    leaf.SubmInfo = &sequence;

    // Writes a message whose callback has the given, already encoded path, and parses it from the
    // file. The ampersand is escaped because the text is XML.
    auto messageWithPath = [&](const QString& path) {
        const QString text = "<m><callbackfunctions><fn name=\"get-document\" protocoltype=\"www\"><callback-fn>"
                             "http://h/doc?path="
            + path
            + "||&amp;rp={1}</callback-fn><callback-parameters>"
              "<param-order>rp</param-order></callback-parameters></fn></callbackfunctions></m>";
        testsupport::WriteFile(dir.filePath("m.rurev"), text.toUtf8());
        auto msg = std::make_unique<THandshakeMsg>();
        msg->ParseHandshakeMsg(dir.filePath("m.rurev"), true, {});
        return msg;
    };

    // The callback names its parameter "rp"; a cross-application reference sends it as
    // "relativepath" whatever the callback calls it.
    struct Case {
        TBackboneType type;
        const char* path;
        bool holdsFiles;
        const char* value;
        const char* expected;
    };
    // In the second case 0005 is not a sequence of the open application, so the folder 123456
    // becomes 654321 and 0005 becomes 0002. A leading six-digit folder in the value names the
    // application itself and moves into the path, even 777777, which is not in the set. The path
    // ending in 1234 keeps its folder, as that is not a six-digit number. A single sequence keeps
    // 0005 and only gets 0002 put before a value that has no sequence folder. In the last case
    // nothing applies and the placeholder stays unfilled.
    const Case cases[] = {
        // An application.
        {btApplication, "%2Fapps%2F123456", true, "0000\\m1\\a.pdf", "path=%2Fapps%2F123456||&rp=0000\\m1\\a.pdf"},
        {btApplication, "%2Fapps%2F123456", true, "0005\\m1\\a.pdf",
         "path=%2Fapps%2F654321||&relativepath=0002\\m1\\a.pdf"},
        {btApplication, "%2Fapps%2F123456", true, "654321\\0002\\a.pdf",
         "path=%2Fapps%2F654321||&relativepath=\\0002\\a.pdf"},
        {btApplication, "%2Fapps%2F1234", true, "0005\\m1\\a.pdf",
         "path=%2Fapps%2F1234||&relativepath=0002\\m1\\a.pdf"},
        // A single sequence: one folder up, then the application folder replaced. Its own
        // documents go one folder up as in every single-sequence package.
        {btSubmission, "%2Fapps%2F123456%2F0000", true, "0000\\m1\\a.pdf",
         "path=%2Fapps%2F123456||&rp=0000\\m1\\a.pdf"},
        {btSubmission, "%2Fapps%2F123456%2F0000", true, "0005\\m1\\a.pdf",
         "path=%2Fapps%2F654321||&relativepath=0005\\m1\\a.pdf"},
        {btSubmission, "%2Fapps%2F123456%2F0000", true, "m1\\a.pdf",
         "path=%2Fapps%2F654321||&relativepath=0002\\m1\\a.pdf"},
        {btSubmission, "%2Fapps%2F123456%2F0000", true, "777777\\a.pdf",
         "path=%2Fapps%2F777777||&relativepath=\\a.pdf"},
        // No application of the set holds the files.
        {btApplication, "%2Fapps%2F123456%2F0000", false, "0005\\m1\\a.pdf",
         "path=%2Fapps%2F123456||&rp=0005\\m1\\a.pdf"},
        {btApplication, "%2Fapps%2F123456", false, "m1\\a.pdf", "path=%2Fapps%2F123456||&rp={1}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.value);
        admin.US33Admin->ApplicationSet[0]->ContainingFiles = c.holdsFiles ? "true" : "false";
        parse.BackboneInfoManager->BackboneType = c.type;
        const auto msg = messageWithPath(c.path);
        EXPECT_EQ(GetLeafLocation(&leaf, {c.value}, {msg.get(), &parse.Document()}),
                  QString("http://h/doc?") + c.expected);
    }
}

TEST(DocumentLocationLeaf, RelativePathBelowTheApplicationFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(testsupport::WriteFile(dir.filePath("123456/0002/index.xml"), "<ectd/>"));
    TBackboneInfo backbone;
    // The root is the sequence folder, yet the expected result still begins with "0002": it is
    // relative to the folder above the root.
    backbone.BackboneRootUrl = dir.filePath("123456/0002");
    TSubmissionInfo sequence;
    sequence.BackboneInfo = &backbone;
    TLeafInfo leaf;
    leaf.SubmInfo = &sequence;
    // The leaf's address uses backslashes throughout while the root has forward slashes, so the
    // two must match whatever the separator.
    leaf.url = dir.filePath("123456\\0002\\m1\\us\\cover.pdf").replace('/', '\\');
    EXPECT_EQ(GetLeafRelativePath(&leaf), "0002\\m1\\us\\cover.pdf");
    EXPECT_EQ(GetLeafRelativePath(nullptr), "");
}
