#include "foundation/Folders.h"
#include "foundation/Paths.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::ScopedEnv;
using testsupport::WriteFile;

struct SafeJoinCase {
    const char* relative;
    const char* expected; // nullptr: refused
};

class SafeJoinTest : public ::testing::TestWithParam<SafeJoinCase> { };

TEST_P(SafeJoinTest, StaysInsideRoot)
{
    const auto& c = GetParam();
    const auto r = paths::SafeJoin("/cache/root", QString::fromUtf8(c.relative));
    if (!c.expected) {
        EXPECT_FALSE(r.has_value()) << c.relative << " -> " << r.value_or("").toStdString();
    } else {
        ASSERT_TRUE(r.has_value()) << c.relative;
        EXPECT_EQ(*r, QString::fromUtf8(c.expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SafeJoinTest,
                         ::testing::Values(SafeJoinCase{"0000\\m1\\us\\cover.pdf", "/cache/root/0000/m1/us/cover.pdf"},
                                           SafeJoinCase{"a/./b/../c.pdf", "/cache/root/a/c.pdf"},
                                           SafeJoinCase{"../x", nullptr}, SafeJoinCase{"a/../../x", nullptr},
                                           SafeJoinCase{"..\\..\\etc\\passwd", nullptr},
                                           SafeJoinCase{"/abs/path", nullptr}, SafeJoinCase{"C:\\Windows\\x", nullptr},
                                           SafeJoinCase{"", "/cache/root"}));

TEST(Paths, SeparatorsConvertOnlyAtTheBoundary)
{
    EXPECT_EQ(paths::ToDiskPath("0001\\m1\\us\\a b.pdf"), "0001/m1/us/a b.pdf");
    EXPECT_EQ(paths::ToDocumentPath("0001/m1/us/a b.pdf"), "0001\\m1\\us\\a b.pdf");
    EXPECT_EQ(paths::WithTrailingSlash("/a/b"), "/a/b/");
    EXPECT_EQ(paths::WithTrailingSlash("/a/b//"), "/a/b/");
}

TEST(Paths, OpeningRetriesIgnoringCaseComponentByComponent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(WriteFile(dir.filePath("Seq/M1/Us/Cover.PDF"), "x"));
    EXPECT_EQ(paths::ResolveCaseInsensitive(dir.filePath("seq/m1/us/cover.pdf")), dir.filePath("Seq/M1/Us/Cover.PDF"));
    EXPECT_EQ(paths::ResolveCaseInsensitive(dir.filePath("seq\\m1\\us\\cover.pdf")),
              dir.filePath("Seq/M1/Us/Cover.PDF"));
    // No match at all: the path comes back as asked.
    EXPECT_EQ(paths::ResolveCaseInsensitive(dir.filePath("seq/m2/none.pdf")), dir.filePath("seq/m2/none.pdf"));
}

TEST(Paths, FolderListingsAreSortedIgnoringCase)
{
    QTemporaryDir dir;
    for (const char* n : {"b", "A", "0001", "a2", "C"}) QDir(dir.path()).mkdir(n);
    EXPECT_EQ(paths::SortedEntryNames(dir.path(), QDir::Dirs), (QStringList{"0001", "A", "a2", "b", "C"}));
}

TEST(Folders, PerUserFolderFollowsAppDataThenXdg)
{
    QTemporaryDir dir;
    {
        ScopedEnv appData("APPDATA", dir.filePath("roaming"));
        EXPECT_EQ(GetConfigFileDir(), dir.filePath("roaming/Brinmoor/TalveraCorvaneZ533/"));
        EXPECT_TRUE(QFileInfo(GetConfigFileDir()).isDir()) << "created on demand";
        EXPECT_EQ(GetConfigFileName(), dir.filePath("roaming/Brinmoor/TalveraCorvaneZ533/config.xml"));
    }
    {
        qunsetenv("APPDATA");
        ScopedEnv xdg("XDG_DATA_HOME", dir.filePath("xdg"));
        EXPECT_EQ(GetConfigFileDir(), dir.filePath("xdg/Brinmoor/TalveraCorvaneZ533/"));
    }
}

TEST(Folders, DocsAndHelpFallBackToEnglish)
{
    QTemporaryDir dir;
    ScopedEnv app("CORVANE_APP_DIR", dir.path());
    EXPECT_EQ(GetDocsLangDir("de"), dir.filePath("docs/en/")) << "even when en does not exist";
    QDir().mkpath(dir.filePath("docs/de"));
    EXPECT_EQ(GetDocsLangDir("de"), dir.filePath("docs/de/"));
    EXPECT_EQ(GetHelpDir("de"), dir.filePath("docs/en/help/")) << "de has no help folder";
    QDir().mkpath(dir.filePath("docs/de/help"));
    EXPECT_EQ(GetHelpDir("de"), dir.filePath("docs/de/help/"));
}

TEST(Folders, SmallHelpers)
{
    EXPECT_EQ(JoinWithCommas({"a", "b"}), "a,b");
    EXPECT_EQ(JoinWithCommas({}), "");
    EXPECT_TRUE(PathContainsFolder("C:\\Apps\\0001\\m1\\x.pdf", "apps/0001"));
    EXPECT_FALSE(PathContainsFolder("C:\\Apps\\00011\\x.pdf", "apps/0001"));
    EXPECT_LT(CompareNumericItems("9", "10"), 0);
    EXPECT_EQ(CompareNumericItems("x", "0"), 0);

    QTemporaryDir dir;
    WriteFile(dir.filePath("app/0001/index.xml"), "<x/>");
    EXPECT_EQ(GetParentFolderPath(dir.filePath("app/0001/")), paths::ToDocumentPath(dir.filePath("app")) + "\\");
    EXPECT_EQ(GetParentFolderPath(dir.filePath("app/other")), paths::ToDocumentPath(dir.filePath("app")));
    EXPECT_EQ(GetParentFolderPath("noslash"), "noslash");
}

TEST(Folders, FileSizeTexts)
{
    EXPECT_EQ(FormatFileSize(0), "0 Bytes");
    EXPECT_EQ(FormatFileSize(1024), "1,024 Bytes");
    EXPECT_EQ(FormatFileSize(1025), "1.0 KB");
    EXPECT_EQ(FormatFileSize(1048576), "1024.0 KB");
    EXPECT_EQ(FormatFileSize(1048577), "1.0 MB");
    EXPECT_EQ(GetFileSizeText("/nonexistent/x", true, "missing"), "");
    EXPECT_EQ(GetFileSizeText("/nonexistent/x", false, "missing"), "missing");
}
