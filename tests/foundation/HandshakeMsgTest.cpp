/*
 * Checks how a handshake message becomes callback objects and which of their values reach the
 * target the caller hands in, then how the cache settings and the downloaded packages are handled.
 * The message tests without a server write XML built by fn() and message() to a temporary file,
 * parse it into a fresh THandshakeMsg and read both the object and the fixture's target members.
 * Those members outlive a parse, so tests that parse repeatedly reset them where an older value
 * could show through. The server tests take the message and the packages from a HandoffServer and
 * follow them into the cache folder.
 */
#include "foundation/BackboneInfo.h"
#include "foundation/ModelEnums.h"
#include "common/FileKinds.h"
#include "common/Folders.h"
#include "foundation/HandshakeMsg.h"
#include "common/Http.h"
#include "common/ProgramLog.h"
#include "foundation/Xml.h"
#include "foundation/Zip.h"
#include "support/HandoffServer.h"
#include "support/TestSupport.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::HandoffLayout;
using testsupport::HandoffReply;
using testsupport::HandoffServer;
using testsupport::ScopedEnv;

namespace {

// One "fn" element.
QString fn(const QString& name, const QString& attributes, const QString& url, const QStringList& order = {},
           const QString& params = {})
{
    // The address is escaped because its "&" would break the XML; attributes and params are put in
    // as they are and must already be valid markup. The three-argument arg() fills the places in a
    // single pass, so a "%2" inside the address, as in "path=%2Fa", is not taken for a place
    // marker.
    QString x =
        QStringLiteral("<fn name=\"%1\" %2><callback-fn>%3</callback-fn>").arg(name, attributes, url.toHtmlEscaped());
    x += "<callback-parameters>";
    for (const QString& o : order) x += "<param-order>" + o + "</param-order>";
    x += "</callback-parameters><parameters>" + params + "</parameters></fn>";
    return x;
}

QString message(const QString& functions)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<msg>\n<callbackfunctions>\n" + functions
        + "\n</callbackfunctions>\n</msg>\n";
}

const char kWww[] = "protocoltype=\"www\" callback-encoding=\"UTF-8\"";

// Reads a message from a file into a fresh object and target.
class HandshakeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetLogEnabledCheck([] { return true; });
    }
    // An empty check takes the place of the lambda from SetUp(), so that it does not stay in force
    // for the tests that follow.
    void TearDown() override { SetLogEnabledCheck({}); }

    // Renews msg but not manager, protocol or fullText: what a message does not set there stays
    // from the parse before. The text is written as UTF-8, as the declaration in message() says.
    void parse(const QString& text)
    {
        const QString file = dir.filePath("msg.rurev");
        ASSERT_TRUE(testsupport::WriteFile(file, text.toUtf8()));
        msg = std::make_unique<THandshakeMsg>();
        msg->ParseHandshakeMsg(file, true, target());
    }
    THandshakeTarget target()
    {
        THandshakeTarget t;
        t.BackboneInfoManager = &manager;
        t.HandshakeMsgProtocolType = &protocol;
        t.SupportsFullTextSearch = &fullText;
        return t;
    }
    // The logs folder lies under APPDATA, which appData points at the temporary folder, so the
    // test reads its own log and not the user's. The file is picked by today's date.
    QString logText() const
    {
        return QString::fromUtf8(testsupport::ReadFile(
            LogFileNameForDate(dir.filePath("Brinmoor/TalveraCorvaneZ533/logs/"), QDate::currentDate())));
    }

    QTemporaryDir dir;
    // Must be declared after dir, whose path it takes, because members are initialised in the
    // order of declaration. For the same reason it is destroyed before the folder goes.
    ScopedEnv appData{"APPDATA", dir.path()};
    std::unique_ptr<THandshakeMsg> msg;
    TBackboneInfoManager manager;
    TProtocolType protocol = ptNone;
    bool fullText = false;
};

} // namespace

TEST_F(HandshakeTest, ReadsEveryCallbackAndPassesItsValuesOn)
{
    // The package name says 123456 and the document address 999999, so the value of EctdNum
    // further down tells which of them was used. The element with an unknown name shows that such
    // a callback does not stop the others from being read.
    parse(message(
        fn("get-toc", kWww, "http://srv/dfs/get-toc;jsessionid=S1?ectdNum=123456", {},
           "<param name=\"toc-version\">7</param><param name=\"asType\">submission</param>"
           "<param name=\"application-number\">123456;0003</param>")
        + fn("get-stf", kWww, "http://srv/dfs/get-stf;jsessionid=S1?ectdNum=123456", {},
             "<param name=\"stf-version\">4</param><param name=\"asType\">SUBMISSION</param>"
             "<param name=\"application-number\">123456;0003;</param>")
        + fn("get-app-list", kWww, "http://srv/apps?user={1}", {"user"})
        + fn("get-document", kWww, "http://srv/doc?path=%2Fa||&ectdNum=999999&relativepath={1}", {"relativepath"})
        + fn("get-chronology-by-app", kWww, "http://srv/chrono?app={1}", {"app"})
        + fn("getfulltextsearch", kWww, "http://srv/search?q={1}", {"q"})
        + fn("keep-alive", kWww, "http://srv/alive;jsessionid=S1", {}, "<param name=\"timeout\">60</param>")
        + fn("get-tessel-webservice", kWww, "https://review:8888/Tessel/AnnotationWS", {},
             "<param name=\"ectd-path\">/apps/123456</param>")
        + fn("get-user-servlet", kWww, "https://review:8888/Tessel/UserService", {},
             "<param name=\"current-user\">jdoe</param>")
        + fn("unknown-callback", kWww, "http://srv/other")));

    ASSERT_TRUE(msg->HasHandshakeMsg);
    ASSERT_TRUE(msg->FnGetToC && msg->FnGetSTF && msg->FnGetAppList && msg->FnGetDocument && msg->FnGetChoronology
                && msg->FnGetFullTextSearch && msg->FnKeepAlive && msg->FnTesselWebService && msg->FnUserServlet);
    EXPECT_EQ(msg->FnGetToC->CallbackEncoding, "UTF-8");
    EXPECT_EQ(msg->FnGetToC->ProtocolType, ptWWW);
    EXPECT_EQ(msg->FnGetToC->CallbackFnURL, "http://srv/dfs/get-toc;jsessionid=S1?ectdNum=123456");
    EXPECT_EQ(msg->FnGetToC->ToCVersion, "7");
    EXPECT_EQ(msg->FnGetToC->ToCType, "submission");
    // The ";" of the application number turns into a back-slash, so "123456;0003" becomes a path
    // of two parts, the number and the sequence.
    EXPECT_EQ(msg->FnGetToC->ToCZipFileName, "123456\\0003");
    EXPECT_EQ(msg->FnGetToC->GetSessionID(), "S1");
    EXPECT_EQ(msg->FnGetSTF->STFVersion, "4");
    EXPECT_EQ(msg->FnGetSTF->STFType, "SUBMISSION");
    EXPECT_EQ(msg->FnGetSTF->STFZipFileName, "123456\\0003\\") << "the study package keeps a trailing back-slash";
    EXPECT_EQ(msg->FnGetDocument->CallbackParamList, QStringList{"relativepath"});
    // The message gives seconds and the field holds milliseconds: 60 becomes 60000.
    EXPECT_EQ(msg->FnKeepAlive->Timeout, 60000);
    EXPECT_EQ(msg->FnTesselWebService->WebServiceURL, "https://review:8888/Tessel/AnnotationWS");
    EXPECT_EQ(msg->FnTesselWebService->eCTDPath, "/apps/123456");
    EXPECT_EQ(msg->FnUserServlet->UserServletURL, "https://review:8888/Tessel/UserService");
    EXPECT_EQ(msg->FnUserServlet->CurrentUserName, "jdoe");

    EXPECT_EQ(protocol, ptWWW);
    EXPECT_EQ(manager.BackboneType, btSubmission);
    EXPECT_TRUE(fullText);
    EXPECT_EQ(msg->FnGetFullTextSearch->CallbackFnURL, "http://srv/search?q={1}");
    EXPECT_EQ(manager.TesselWebServiceURL, "https://review:8888/Tessel/AnnotationWS");
    EXPECT_EQ(manager.TesselECTDPath, "/apps/123456");
    EXPECT_EQ(manager.TesselECTDNum, "123456");
    EXPECT_EQ(manager.TesselEctdSeqNum, "0003");
    EXPECT_EQ(manager.EctdSeqNum, "0003");
    EXPECT_EQ(manager.EctdNum, "123456") << "with a review service the package name wins over the document address";
    EXPECT_EQ(manager.UserServiceServlet, "https://review:8888/Tessel/UserService");
    EXPECT_EQ(manager.CurrentUserName, "jdoe");
}

TEST_F(HandshakeTest, ProtocolTypes)
{
    struct Case {
        const char* attribute;
        TProtocolType expected;
    };
    // "WWW" and "www" give the same type, and an unknown or missing one falls back to ptExcel.
    const Case cases[] = {
        {"protocoltype=\"WWW\"", ptWWW},           {"protocoltype=\"www\"", ptWWW},
        {"protocoltype=\"Database\"", ptDatabase}, {"protocoltype=\"excel\"", ptExcel},
        {"protocoltype=\"ftp\"", ptExcel},         {"", ptExcel},
    };
    for (const Case& c : cases) {
        // Without the reset a www case would leave its values behind, and the non-www cases after
        // it would find them set.
        protocol = ptNone;
        manager = TBackboneInfoManager();
        fullText = false;
        parse(message(
            fn("get-toc", c.attribute, "http://srv/toc", {},
               "<param name=\"asType\">APPLICATION</param><param name=\"application-number\">123456;0003</param>")
            + fn("getfulltextsearch", c.attribute, "http://srv/search?q={1}", {"q"})
            + fn("get-tessel-webservice", c.attribute, "http://review/ws")));
        SCOPED_TRACE(c.attribute);
        EXPECT_EQ(msg->FnGetToC->ProtocolType, c.expected);
        const bool www = c.expected == ptWWW;
        // Only www callbacks pass their values on; the backbone type is set whatever the protocol.
        EXPECT_EQ(protocol, www ? ptWWW : ptNone);
        EXPECT_EQ(fullText, www);
        EXPECT_EQ(manager.TesselWebServiceURL, www ? "http://review/ws" : "");
        EXPECT_EQ(manager.BackboneType, btApplication);
        // The review numbers come from a www table of contents only.
        EXPECT_EQ(manager.TesselECTDNum, www ? "123456" : "");
    }
}

TEST_F(HandshakeTest, PackageNamesTypesAndKeepAliveTimeouts)
{
    struct Case {
        const char* appNumber;
        const char* asType;
        const char* timeoutParams;
        const char* zip;
        TBackboneType type;
        const char* num;
        const char* seq;
        int timeout;
    };
    // "123456;" loses its ";" in the package name and yields no sequence. A timeout of "120" gives
    // 120000 ms, "soon" is no number and gives 300000, and 0 remains when there are no parameters
    // or when "timeout" comes after another one. "NeesApplication" is recognised in mixed case,
    // while an unknown type gives btNone.
    const Case cases[] = {
        {"123456;0003", "APPLICATION", "<param name=\"timeout\">120</param>", "123456\\0003", btApplication, "123456",
         "0003", 120000},
        {"123456;", "NeesApplication", "<param name=\"timeout\">soon</param>", "123456", btNeeSApp, "123456", "",
         300000},
        {"123456", "NEESSUBMISSION", "<param name=\"other\">5</param><param name=\"timeout\">9</param>", "123456",
         btNeeSSubm, "123456", "", 0},
        {"654321", "something", "", "654321", btNone, "654321", "", 0},
    };
    for (const Case& c : cases) {
        manager = TBackboneInfoManager();
        // The review callback has no www protocol, yet with it EctdNum follows the package name,
        // as checked below. Without one the number is looked for in the document address, as the
        // next test shows.
        parse(
            message(fn("get-toc", kWww, "http://srv/toc", {},
                       QStringLiteral("<param name=\"asType\">%1</param><param name=\"application-number\">%2</param>")
                           .arg(c.asType, c.appNumber))
                    + fn("keep-alive", kWww, "http://srv/alive", {}, c.timeoutParams)
                    + fn("get-tessel-webservice", "", "http://review/ws")));
        SCOPED_TRACE(c.appNumber);
        EXPECT_EQ(msg->FnGetToC->ToCZipFileName, c.zip);
        EXPECT_EQ(manager.BackboneType, c.type);
        EXPECT_EQ(manager.TesselECTDNum, c.num);
        EXPECT_EQ(manager.TesselEctdSeqNum, c.seq);
        EXPECT_EQ(manager.EctdNum, c.num);
        EXPECT_EQ(msg->FnKeepAlive->Timeout, c.timeout);
    }
}

// With no review callback EctdNum comes from "ectdNum=" in the document address, up to the next
// "&" or the end. The name must match in case, and the 123456 of the package is no fallback, so
// the last two addresses give an empty number.
TEST_F(HandshakeTest, ApplicationNumberFromTheDocumentAddress)
{
    struct Case {
        const char* url;
        const char* expected;
    };
    const Case cases[] = {
        {"http://srv/doc?ectdNum=654321&relativepath={1}", "654321"},
        // At the very end of the address the number runs to its end.
        {"http://srv/doc?relativepath={1}&ectdNum=654321", "654321"},
        {"http://srv/doc?ECTDNUM=654321&relativepath={1}", ""},
        {"http://srv/doc?relativepath={1}", ""},
    };
    for (const Case& c : cases) {
        manager = TBackboneInfoManager();
        parse(message(fn("get-toc", kWww, "http://srv/toc", {}, "<param name=\"application-number\">123456</param>")
                      + fn("get-document", kWww, c.url, {"relativepath"})));
        EXPECT_EQ(manager.EctdNum, c.expected) << c.url;
    }
}

TEST_F(HandshakeTest, ReviewCallbacksAreDroppedWithoutAnHttpAddress)
{
    struct Case {
        const char* webService;
        bool keeps;
    };
    const Case cases[] = {
        {"http://review/ws", true},
        {"HTTPS://review/ws", true},
        {"review:8888/ws", false},
        {"ftp://review/ws", false},
    };
    for (const Case& c : cases) {
        manager = TBackboneInfoManager();
        parse(message(
            fn("get-tessel-webservice", kWww, c.webService)
            + fn("get-user-servlet", kWww, "http://review/servlet", {}, "<param name=\"current-user\">jdoe</param>")));
        SCOPED_TRACE(c.webService);
        EXPECT_EQ(bool(msg->FnTesselWebService), c.keeps);
        EXPECT_EQ(bool(msg->FnUserServlet), c.keeps) << "the servlet counts only with the web service";
        EXPECT_EQ(manager.TesselWebServiceURL, c.keeps ? c.webService : "");
        EXPECT_EQ(manager.UserServiceServlet, c.keeps ? "http://review/servlet" : "");
    }

    // The servlet without any web-service callback.
    manager = TBackboneInfoManager();
    // The user name goes the same way as the servlet, so nothing of the callback reaches the
    // manager.
    parse(message(
        fn("get-user-servlet", kWww, "http://review/servlet", {}, "<param name=\"current-user\">jdoe</param>")));
    EXPECT_FALSE(msg->FnUserServlet);
    EXPECT_TRUE(manager.UserServiceServlet.isEmpty());
    EXPECT_TRUE(manager.CurrentUserName.isEmpty());
}

// The second element makes a whole new callback: version 1 of the first is not carried over. The
// second has no protocol type, so protocol stays ptNone, which shows that the replaced www
// callback passed nothing on.
TEST_F(HandshakeTest, SecondElementOfANameReplacesTheFirst)
{
    parse(message(fn("get-toc", kWww, "http://srv/first", {}, "<param name=\"toc-version\">1</param>")
                  + fn("get-toc", "", "http://srv/second")));
    EXPECT_EQ(msg->FnGetToC->CallbackFnURL, "http://srv/second");
    EXPECT_TRUE(msg->FnGetToC->ToCVersion.isEmpty());
    EXPECT_EQ(protocol, ptNone);
}

// A broken text and a missing file each leave HasHandshakeMsg false and write the error to the log
// once, hence the count of 2. The missing file is parsed directly because parse() would create the
// file it reads.
TEST_F(HandshakeTest, UnreadableMessagesAreLogged)
{
    parse("<msg><callbackfunctions>");
    EXPECT_FALSE(msg->HasHandshakeMsg);
    msg = std::make_unique<THandshakeMsg>();
    msg->ParseHandshakeMsg(dir.filePath("missing.rurev"), true, target());
    EXPECT_FALSE(msg->HasHandshakeMsg);
    EXPECT_EQ(logText().count("Error occurred in ParseHandshakeMsg(). "), 2);

    // A message without callbacks is still a message.
    parse("<msg/>");
    EXPECT_TRUE(msg->HasHandshakeMsg);
    EXPECT_FALSE(msg->FnGetToC);
}

TEST(HandshakeCallback, FillingAndSessionIds)
{
    TFnCallback fn;
    // A place is found by the parameter's name together with its one-based position in
    // CallbackParamList: "relativepath={1}" takes the first value and "path={2}" the second,
    // whatever their order in the address. "Path={2}" differs in case and stays.
    fn.CallbackFnURL = "http://srv/doc;jsessionid=XYZ?path={2}||&relativepath={1}&Path={2}";
    fn.CallbackParamList = QStringList{"relativepath", "path"};
    EXPECT_EQ(fn.FormatCallbackFnURL({"0000\\a b.pdf", "/apps"}),
              "http://srv/doc;jsessionid=XYZ?path=/apps||&relativepath=0000\\a b.pdf&Path={2}")
        << "exact case, values unencoded";
    // With fewer values than names the address comes back unchanged rather than half filled.
    EXPECT_EQ(fn.FormatCallbackFnURL({"0000\\a.pdf"}), fn.CallbackFnURL) << "one value for two names";
    EXPECT_EQ(fn.FormatCallbackFnURL({}), fn.CallbackFnURL);

    struct Case {
        const char* url;
        const char* id;
    };
    // The id runs from "jsessionid=" to the "?", so an address without a "?" gives none, and the
    // name must be in lower case.
    const Case cases[] = {
        {"http://srv/toc;jsessionid=ABC123?x=1", "ABC123"},
        {"http://srv/toc;jsessionid=ABC123", ""},
        {"http://srv/toc?x=1", ""},
        {"http://srv/toc;JSESSIONID=ABC123?x=1", ""},
    };
    for (const Case& c : cases) {
        fn.CallbackFnURL = c.url;
        EXPECT_EQ(fn.GetSessionID(), c.id) << c.url;
    }

    // A search holds one value, so a second call replaces the first; a document request gathers
    // its values in the order of the calls.
    TFnGetFullTextSearch search;
    search.SetParamsValue("one");
    search.SetParamsValue("two");
    EXPECT_EQ(search.GetParamValueList(), QStringList{"two"});
    TFnGetDocument document;
    document.SetParamsValue("one");
    document.SetParamsValue("two");
    EXPECT_EQ(document.GetParamValueList(), (QStringList{"one", "two"}));
}

// ---- From the hand-off server ----

TEST_F(HandshakeTest, MessageFetchedFromTheServer)
{
    HandoffServer server;
    testsupport::HandoffPackage package;
    package.sequence = "0003";
    server.setPackage(package);

    msg = std::make_unique<THandshakeMsg>();
    // With false the first argument is an address to fetch, not a file. One POST is enough for the
    // whole message, as the request list below shows.
    msg->ParseHandshakeMsg(server.messageUrl(), false, target());
    ASSERT_TRUE(msg->HasHandshakeMsg);
    ASSERT_TRUE(msg->FnGetToC && msg->FnGetSTF && msg->FnGetDocument && msg->FnKeepAlive);
    EXPECT_EQ(msg->FnGetToC->CallbackFnURL, server.callbackUrl("get-toc"));
    EXPECT_EQ(msg->FnGetToC->ToCZipFileName, "123456\\0003");
    EXPECT_EQ(msg->FnGetToC->GetSessionID(), "A1B2C3D4E5");
    EXPECT_EQ(manager.BackboneType, btSubmission);
    EXPECT_EQ(manager.EctdNum, "123456");
    EXPECT_EQ(msg->FnKeepAlive->Timeout, 300000);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, "POST");

    server.setReply("handoff", HandoffReply::Http500);
    msg = std::make_unique<THandshakeMsg>();
    msg->ParseHandshakeMsg(server.messageUrl(), false, target());
    EXPECT_FALSE(msg->HasHandshakeMsg);
    EXPECT_FALSE(msg->FnGetToC);
    EXPECT_TRUE(logText().contains("Failed to retrieve handshake message. HTTP/1.1 500")) << logText().toStdString();

    // A reply without a body counts as a failure like the 500 before it, so the log then holds the
    // sentence twice.
    server.setReply("handoff", HandoffReply::EmptyBody);
    msg = std::make_unique<THandshakeMsg>();
    msg->ParseHandshakeMsg(server.messageUrl(), false, target());
    EXPECT_FALSE(msg->HasHandshakeMsg);
    EXPECT_EQ(logText().count("Failed to retrieve handshake message. "), 2);
}

// ---- Cache configuration ----

class CacheConfigTest : public ::testing::Test {
protected:
    // Sets just the name; neither the file nor its "user" folder exists until a test has it
    // written.
    void SetUp() override { config.CacheConfigFileName = dir.filePath("user/CacheConfig.xml"); }
    QTemporaryDir dir;
    TCacheConfig config;
};

TEST_F(CacheConfigTest, UpdatingCreatesTheFileAndRecordsVersions)
{
    EXPECT_EQ(config.CachedPath, GetDefaultCacheRoot());
    // The third call moves the table-of-contents version from 3 to 4 and leaves the study version
    // 5 alone. A sequence package is known by its own full name and gets a second entry, apart
    // from 123456.
    config.UpdateCachedConfig("123456", "3", cvtToC);
    config.UpdateCachedConfig("123456", "5", cvtSTF);
    config.UpdateCachedConfig("123456", "4", cvtToC);
    config.UpdateCachedConfig("123456\\0003", "1", cvtSTF);
    EXPECT_TRUE(config.CachedAppList.empty()) << "the list in memory is not changed";

    xml::Document doc;
    ASSERT_TRUE(doc.load(config.CacheConfigFileName));
    const xml::Node root = doc.documentElement();
    EXPECT_EQ(root.name(), "CacheConfig");
    EXPECT_EQ(root.selectText("./CachePath"), GetDefaultCacheRoot());
    const auto apps = root.selectNodes("./LatestToCVer/application");
    ASSERT_EQ(apps.size(), 2);
    EXPECT_EQ(apps[0].selectText("./application-num"), "123456");
    EXPECT_EQ(apps[0].selectText("./latest-toc-ver"), "4");
    EXPECT_EQ(apps[0].selectText("./latest-stf-ver"), "5");
    EXPECT_EQ(apps[1].selectText("./application-num"), "123456\\0003");
    EXPECT_TRUE(apps[1].selectSingleNode("./latest-toc-ver").isNull()) << "only the version given";
    EXPECT_TRUE(testsupport::ReadFile(config.CacheConfigFileName).contains("\n  <")) << "written indented";

    // A separate object reads the file back. Two entries read twice make four, so a caller that
    // reads again without clearing the list gets duplicates.
    TCacheConfig read;
    read.CacheConfigFileName = config.CacheConfigFileName;
    read.ReadCachedConfig();
    read.ReadCachedConfig();
    ASSERT_EQ(read.CachedAppList.size(), 4u) << "reading appends";
    EXPECT_EQ(read.CachedAppList[0].ApplicationNum, "123456");
    EXPECT_EQ(read.CachedAppList[0].ToCVersion, "4");
    EXPECT_EQ(read.CachedAppList[0].STFVersiong, "5");
    EXPECT_EQ(read.CachedAppList[1].ToCVersion, "");
    EXPECT_EQ(read.CachedAppList[1].STFVersiong, "1");
}

TEST_F(CacheConfigTest, CachePathsFromTheFile)
{
    ScopedEnv cacheEnv("CORVANE_TEST_CACHE", "/srv/cache");
    struct Case {
        const char* written;
        QString expected;
    };
    // Variables are expanded and back-slashes become slashes, as the first row shows. An unset
    // variable, a drive letter or a relative path gives no usable absolute path, and the default
    // root is taken instead.
    const Case cases[] = {
        {"%CORVANE_TEST_CACHE%\\eCTDCache\\dfs", "/srv/cache/eCTDCache/dfs"},
        {"/data/ectd cache/dfs", "/data/ectd cache/dfs"},
        {"%CORVANE_UNSET_VARIABLE%/dfs", GetDefaultCacheRoot()},
        {"c:\\eCTDCache\\dfs", GetDefaultCacheRoot()},
        {"relative/dfs", GetDefaultCacheRoot()},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(testsupport::WriteFile(
            config.CacheConfigFileName,
            QStringLiteral("<CacheConfig><CachePath>%1</CachePath></CacheConfig>").arg(c.written).toUtf8()));
        TCacheConfig read;
        read.CacheConfigFileName = config.CacheConfigFileName;
        read.ReadCachedConfig();
        EXPECT_EQ(read.CachedPath, c.expected) << c.written;
    }

    // A missing file changes nothing; an unreadable one is not overwritten.
    TCacheConfig missing;
    missing.CacheConfigFileName = dir.filePath("none.xml");
    missing.CachedPath = "/kept";
    missing.ReadCachedConfig();
    EXPECT_EQ(missing.CachedPath, "/kept");
    // The XML is cut short, so the update cannot load it and must leave the text untouched;
    // writing a new file would lose what the user had.
    ASSERT_TRUE(testsupport::WriteFile(config.CacheConfigFileName, "<CacheConfig><CachePath>"));
    config.UpdateCachedConfig("123456", "1", cvtToC);
    EXPECT_EQ(testsupport::ReadFile(config.CacheConfigFileName), "<CacheConfig><CachePath>");
}

TEST_F(CacheConfigTest, PackageFoldersStayInsideTheCache)
{
    config.CachedPath = dir.filePath("cache");
    EXPECT_EQ(config.GetPackageFolder("123456"), dir.filePath("cache/123456"));
    EXPECT_EQ(config.GetPackageFolder("123456\\0003"), dir.filePath("cache/123456/0003"));
    // An empty name and "." would mean the cache folder itself, and names with ".." could climb
    // out of it. Back-slashes count as separators here too, so "123456\..\..\x" is refused. A
    // refusal is an optional without a value, not an empty path, so callers must test it before
    // use.
    for (const char* hostile : {"", "..", "../x", "/abs", "123456\\..\\..\\x", "c:\\x", "."})
        EXPECT_FALSE(config.GetPackageFolder(hostile).has_value()) << hostile;
}

// The table-of-contents and study packages of the server, downloaded into the cache and
// unpacked there; hostile entries go nowhere.
TEST_F(CacheConfigTest, PackagesFromTheServerUnpackIntoTheCacheOnly)
{
    HandoffServer server;
    const ectdgen::WriteResult written = server.addApplication(ectdgen::SampleUsApplication());
    ASSERT_TRUE(written.ok) << written.error.toStdString();
    THandshakeMsg msg;
    TBackboneInfoManager manager;
    THandshakeTarget target;
    target.BackboneInfoManager = &manager;
    msg.ParseHandshakeMsg(server.messageUrl(), false, target);
    ASSERT_TRUE(msg.FnGetToC && msg.FnGetSTF);

    config.CachedPath = dir.filePath("cache");
    const auto folder = config.GetPackageFolder(msg.FnGetToC->ToCZipFileName);
    ASSERT_TRUE(folder);
    // The downloads are written beside the package folder, under its name plus ".toc" or ".stf",
    // so the cache folder is made first.
    ASSERT_TRUE(QDir().mkpath(config.CachedPath));
    ASSERT_TRUE(HttpPostToFile(msg.FnGetToC->CallbackFnURL, *folder + ".toc"));
    // The address already has a "?ectdNum=" part, so the extra parameter is joined with "&".
    ASSERT_TRUE(HttpPostToFile(msg.FnGetSTF->CallbackFnURL + "&STFOnly=true", *folder + ".stf"));
    ASSERT_TRUE(ExtractZipArchive(*folder + ".toc", *folder));
    ASSERT_TRUE(ExtractZipArchive(*folder + ".stf", *folder));
    const QStringList files = testsupport::ListFilesRecursive(*folder);
    EXPECT_TRUE(files.contains("0000/index.xml"));
    EXPECT_TRUE(files.contains("0000/m1/us/us-regional.xml"));
    // A leaf must be there exactly when it is a study file; any other leaf found in the folder
    // fails the test just as a missing study file does.
    for (const ectdgen::WrittenLeaf& leaf : written.leaves)
        EXPECT_EQ(files.contains(leaf.file), leaf.studyFile)
            << leaf.file.toStdString() << ": documents come one by one";
    EXPECT_TRUE(server.requestsTo("get-stf").value(0).target.endsWith("?ectdNum=123456&STFOnly=true"));

    // A hostile package: its bad entries are refused, nothing lands outside the package folder.
    testsupport::HandoffPackage hostile;
    hostile.layout = HandoffLayout::Hostile;
    server.setPackage(hostile);
    const QString evil = dir.filePath("cache/evil");
    ASSERT_TRUE(HttpPostToFile(msg.FnGetToC->CallbackFnURL, evil + ".toc"));
    QStringList refused;
    // Refusing an entry does not stop the rest: "../x" and "/abs" end up in refused while
    // 0000/index.xml is still unpacked. From cache/evil, "../x" would have landed at cache/x,
    // which is why that path is checked.
    ExtractZipArchive(evil + ".toc", evil, nullptr, &refused);
    EXPECT_EQ(refused, (QStringList{"../x", "/abs"}));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("cache/x")));
    EXPECT_FALSE(QFileInfo::exists("/abs"));
    EXPECT_TRUE(QFileInfo::exists(evil + "/0000/index.xml"));
}

// The packages the test server hands off, as the cache road unpacks them.
TEST(HandoffServerPackages, Layouts)
{
    HandoffServer server;
    ASSERT_TRUE(server.addApplication(ectdgen::SampleUsApplication()).ok);
    QTemporaryDir dir;

    // With no sequence set the package covers the whole application, and its entries start with a
    // sequence folder such as 0000/ or 0003/.
    testsupport::HandoffPackage package;
    server.setPackage(package);
    QStringList toc = HandoffServer::zipEntryNames(server.tocPackage());
    EXPECT_TRUE(toc.contains("0000/index.xml") && toc.contains("0003/index.xml"));
    EXPECT_TRUE(toc.filter(".pdf").isEmpty()) << "documents are fetched one by one";
    const QStringList stf = HandoffServer::zipEntryNames(server.stfPackage());
    ASSERT_FALSE(stf.isEmpty());
    // The two packages share no entry, so unpacking both into one folder overwrites nothing.
    for (const QString& name : stf) EXPECT_FALSE(toc.contains(name)) << name.toStdString();

    package.sequence = "0003";
    server.setPackage(package);
    toc = HandoffServer::zipEntryNames(server.tocPackage());
    EXPECT_TRUE(toc.contains("index.xml")) << "a sequence package holds the sequence folder's content";
    EXPECT_FALSE(toc.contains("0003/index.xml"));

    package.sequence.clear();
    package.layout = HandoffLayout::NestedToc;
    server.setPackage(package);
    const QByteArray nested = server.tocPackage();
    // The archive holds a single entry that is itself an archive, so the index is reached by
    // listing the names inside the unpacked 123456.toc.
    EXPECT_EQ(HandoffServer::zipEntryNames(nested), QStringList{"123456.toc"});
    ASSERT_TRUE(testsupport::WriteFile(dir.filePath("nested.zip"), nested));
    ASSERT_TRUE(ExtractZipArchive(dir.filePath("nested.zip"), dir.filePath("nested")));
    EXPECT_TRUE(HandoffServer::zipEntryNames(testsupport::ReadFile(dir.filePath("nested/123456.toc")))
                    .contains("0000/index.xml"));

    package.layout = HandoffLayout::NeeS;
    server.setPackage(package);
    // The layout changes the message as well as the package: the type it announces must fit the
    // tree that is unpacked next.
    EXPECT_TRUE(server.handoffMessage().contains("NEESAPPLICATION"));
    ASSERT_TRUE(testsupport::WriteFile(dir.filePath("nees.zip"), server.tocPackage()));
    ASSERT_TRUE(ExtractZipArchive(dir.filePath("nees.zip"), dir.filePath("nees")));
    EXPECT_TRUE(IsNeeSFolder(dir.filePath("nees")));

    package.layout = HandoffLayout::Hostile;
    server.setPackage(package);
    toc = HandoffServer::zipEntryNames(server.tocPackage());
    // Confirms that the bad names are really in the archive; without them the refusals checked in
    // the cache test would prove nothing.
    EXPECT_TRUE(toc.contains("../x") && toc.contains("/abs") && toc.contains("0000/index.xml"));
}
