// The hand-off server serving an application folder as it is: the packages it zips, the
// documents it gives out and those it refuses.

#include "EctdGenerator.h"
#include "common/Http.h"
#include "support/HandoffServer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>

using testsupport::HandoffServer;

namespace {

// Whether a download succeeds; a refusal raises or gives false.
bool fetched(const QString& url, const QString& file)
{
    try {
        return HttpPostToFile(url, file);
    } catch (const std::exception&) {
        return false;
    }
}

QString documentUrl(const HandoffServer& server, const QString& relative)
{
    QString url = server.callbackUrl(QStringLiteral("get-document"));
    // As the viewer fills the placeholder; the download encodes the address.
    url.replace(QStringLiteral("{1}"), relative);
    return url;
}

} // namespace

TEST(HandoffServerFolder, ServesAFolderAsTheGeneratedApplicationIsServed)
{
    // The same application written twice: once by the server (which knows its study files), once
    // as a folder given to serve (whose study files are told by their content).
    HandoffServer generated;
    ASSERT_TRUE(generated.isListening());
    ASSERT_TRUE(generated.addApplication(ectdgen::SampleUsApplication()).ok);
    QTemporaryDir apps;
    const QString folder = apps.filePath(QStringLiteral("my application"));
    const ectdgen::WriteResult written = ectdgen::WriteApplication(ectdgen::SampleUsApplication(), folder);
    ASSERT_TRUE(written.ok) << written.error;
    bool anyStudyFile = false;
    for (const ectdgen::WrittenLeaf& l : written.leaves) anyStudyFile = anyStudyFile || l.studyFile;
    ASSERT_TRUE(anyStudyFile) << "the sample has study tagging files";

    HandoffServer served;
    QString error;
    ASSERT_TRUE(served.serveApplication(folder, QStringLiteral("123456"), &error)) << error;
    EXPECT_EQ(served.package().applicationNumber, QStringLiteral("123456"));
    EXPECT_EQ(HandoffServer::zipEntryNames(served.tocPackage()), HandoffServer::zipEntryNames(generated.tocPackage()));
    EXPECT_EQ(HandoffServer::zipEntryNames(served.stfPackage()), HandoffServer::zipEntryNames(generated.stfPackage()));
    EXPECT_FALSE(HandoffServer::zipEntryNames(served.stfPackage()).isEmpty());

    // The callbacks answer over HTTP as for the generated one.
    QTemporaryDir out;
    ASSERT_TRUE(HttpPostToFile(served.callbackUrl(QStringLiteral("get-toc")), out.filePath(QStringLiteral("p.toc"))));
    EXPECT_EQ(testsupport::ReadFile(out.filePath(QStringLiteral("p.toc"))), served.tocPackage());
    ASSERT_TRUE(HttpPostToFile(served.messageUrl(), out.filePath(QStringLiteral("message.xml"))));
    EXPECT_TRUE(testsupport::ReadFile(out.filePath(QStringLiteral("message.xml"))).contains("123456"));

    // A document of the folder is given out; nothing outside it is.
    const ectdgen::WrittenLeaf* pdfLeaf = nullptr;
    for (const ectdgen::WrittenLeaf& l : written.leaves)
        if (!pdfLeaf && l.file.endsWith(QLatin1String(".pdf"))) pdfLeaf = &l;
    ASSERT_NE(pdfLeaf, nullptr);
    // The relative path as the viewer sends it: below the package folder, with "\".
    const QString relative = QString(pdfLeaf->file).replace(QLatin1Char('/'), QLatin1Char('\\'));
    ASSERT_TRUE(fetched(documentUrl(served, relative), out.filePath(QStringLiteral("doc.pdf"))))
        << documentUrl(served, relative);
    EXPECT_EQ(testsupport::ReadFile(out.filePath(QStringLiteral("doc.pdf"))),
              testsupport::ReadFile(folder + QLatin1Char('/') + pdfLeaf->file));
    ASSERT_TRUE(testsupport::WriteFile(apps.filePath(QStringLiteral("secret.txt")), "not to be served"));
    ASSERT_TRUE(testsupport::WriteFile(apps.filePath(QStringLiteral("other/0000/index.xml")), "<x/>"));
    for (const QString& bad : {QStringLiteral("..\\secret.txt"), QStringLiteral("../secret.txt"),
                               QStringLiteral("/etc/passwd"), QStringLiteral("..\\other\\0000\\index.xml")}) {
        EXPECT_FALSE(fetched(documentUrl(served, bad), out.filePath(QStringLiteral("bad")))) << bad;
    }
    // Another application's folder beside it is not reached by naming it as the path either.
    QString sibling = documentUrl(served, QStringLiteral("0000\\index.xml"));
    sibling.replace(QStringLiteral("path=%2F123456"), QStringLiteral("path=%2Fother"));
    EXPECT_FALSE(fetched(sibling, out.filePath(QStringLiteral("bad"))));
    sibling.replace(QStringLiteral("path=%2Fother"), QStringLiteral("path=%2F..%2Fother"));
    EXPECT_FALSE(fetched(sibling, out.filePath(QStringLiteral("bad"))));
}

TEST(HandoffServerFolder, AFolderThatIsNoApplicationIsRefused)
{
    HandoffServer server;
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(server.serveApplication(dir.filePath(QStringLiteral("missing")), QString(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("no folder"))) << error;
    ASSERT_TRUE(testsupport::WriteFile(dir.filePath(QStringLiteral("plain/readme.txt")), "x"));
    EXPECT_FALSE(server.serveApplication(dir.filePath(QStringLiteral("plain")), QString(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("no eCTD application folder"))) << error;
    ASSERT_TRUE(testsupport::WriteFile(dir.filePath(QStringLiteral("app/0000/index.xml")), "<x/>"));
    EXPECT_FALSE(server.serveApplication(dir.filePath(QStringLiteral("app")), QStringLiteral("../x"), &error));
    EXPECT_TRUE(server.serveApplication(dir.filePath(QStringLiteral("app")), QString(), &error)) << error;
    EXPECT_EQ(server.package().applicationNumber, QStringLiteral("app"));
}

namespace {

// A file of the served folder and what the server does with it: given out (with the content of
// the file it leads to) or refused, as a document and in the table-of-contents package.
struct ServedFileCase {
    const char* name;
    const char* entry; // below the sequence folder "0000"
    const char* kind; // "link to outside", "link to inside", "link to folder", "pipe", "file"
    bool served;
};
void PrintTo(const ServedFileCase& c, std::ostream* os) { *os << c.name; }
class ServedFiles : public ::testing::TestWithParam<ServedFileCase> { };

} // namespace

TEST_P(ServedFiles, OnlyRegularFilesWhoseRealPathIsInsideTheFolder)
{
    const ServedFileCase& c = GetParam();
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("app"));
    ASSERT_TRUE(ectdgen::WriteApplication(ectdgen::SampleUsApplication(), folder).ok);
    const QByteArray secret = "root:x:0:0:secret";
    ASSERT_TRUE(testsupport::WriteFile(dir.filePath(QStringLiteral("outside/passwd.xml")), secret));
    ASSERT_TRUE(testsupport::WriteFile(folder + QStringLiteral("/0000/inside.xml"), secret));
    const QString entry = folder + QStringLiteral("/0000/") + QLatin1String(c.entry);
    const std::string kind = c.kind;
    if (kind == "link to outside") {
        ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside/passwd.xml")), entry));
    } else if (kind == "link to inside") {
        ASSERT_TRUE(QFile::link(folder + QStringLiteral("/0000/inside.xml"), entry));
    } else if (kind == "link to folder") {
        ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside")), entry));
    } else if (kind == "pipe") {
        ASSERT_EQ(::mkfifo(QFile::encodeName(entry).constData(), 0600), 0);
    } else {
        ASSERT_TRUE(testsupport::WriteFile(entry, secret));
    }

    HandoffServer served;
    QString error;
    ASSERT_TRUE(served.serveApplication(folder, QStringLiteral("123456"), &error)) << error;
    QTemporaryDir out;
    const QString got = out.filePath(QStringLiteral("got"));
    const QString relative = QStringLiteral("0000\\") + QLatin1String(c.entry);
    EXPECT_EQ(fetched(documentUrl(served, relative), got), c.served);
    if (c.served) {
        EXPECT_EQ(testsupport::ReadFile(got), secret);
    }
    // The table-of-contents package carries the XML files of the folder: the same files only.
    EXPECT_EQ(HandoffServer::zipEntryNames(served.tocPackage()).contains(QStringLiteral("0000/") + c.entry), c.served);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ServedFiles,
    ::testing::Values(ServedFileCase{"LinkLeadingOutside", "passwd-link.xml", "link to outside", false},
                      ServedFileCase{"LinkToAFileInside", "inside-link.xml", "link to inside", true},
                      ServedFileCase{"LinkToAFolderOutside", "folder-link.xml", "link to folder", false},
                      ServedFileCase{"Pipe", "pipe.xml", "pipe", false},
                      ServedFileCase{"PlainFile", "plain.xml", "file", true}),
    [](const auto& info) { return std::string(info.param.name); });
