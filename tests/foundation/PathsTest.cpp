/*
 * Checks how paths are joined, converted, looked up and confined, where the per-user, docs and
 * help folders are found, and how file sizes are worded. Joins that are pure text work run over
 * tables of literal paths, while tests that need a disk build their own tree in a temporary
 * folder. The joins differ in how they treat "../": SafeJoin refuses to leave its root,
 * JoinReference may climb out of its base, and GetAbsolutePathEx applies the climbs to the base
 * alone. Their expected values are therefore not interchangeable. ReadBounds is what decides
 * whether a joined path may be read, and its tests share one fixture with links leading in and out
 * of an application folder.
 */
#include "common/Folders.h"
#include "common/Paths.h"
#include "common/UrlPaths.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::ScopedEnv;
using testsupport::WriteFile;

// One row of the table: a path to join to /cache/root and the outcome.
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
        // value_or puts a wrongly accepted path into the failure message without dereferencing an
        // empty optional.
        EXPECT_FALSE(r.has_value()) << c.relative << " -> " << r.value_or("").toStdString();
    } else {
        ASSERT_TRUE(r.has_value()) << c.relative;
        EXPECT_EQ(*r, QString::fromUtf8(c.expected));
    }
}

// A climb is fine while it stays below the root: "a/./b/../c.pdf" enters a and b, returns to a and
// gives a/c.pdf. "a/../../x" goes one level above the root and is refused. Backslashes count as
// separators, so "..\\..\\etc\\passwd" is refused the same way. Absolute paths and drive letters
// are refused, not re-rooted, and an empty path gives the root itself.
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
    // Several closing slashes become one, so the call can be repeated on its own result.
    EXPECT_EQ(paths::WithTrailingSlash("/a/b//"), "/a/b/");
}

TEST(Paths, OpeningRetriesIgnoringCaseComponentByComponent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(WriteFile(dir.filePath("Seq/M1/Us/Cover.PDF"), "x"));
    // Every component differs in case from the one on disk, so matching only the file name would
    // not be enough. In the last check below, "seq" could be matched to "Seq" but "m2" does not
    // exist; the path then comes back entirely as asked, not half corrected.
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
    // Plain byte order would give 0001, A, C, a2, b. QDir::Dirs alone also lists "." and "..", and
    // neither may appear in the result.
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
        // APPDATA takes precedence, so an inherited value would hide the XDG_DATA_HOME set on the
        // next line.
        qunsetenv("APPDATA");
        ScopedEnv xdg("XDG_DATA_HOME", dir.filePath("xdg"));
        EXPECT_EQ(GetConfigFileDir(), dir.filePath("xdg/Brinmoor/TalveraCorvaneZ533/"));
    }
}

TEST(Folders, DocsAndHelpFallBackToEnglish)
{
    QTemporaryDir dir;
    ScopedEnv app("CORVANE_APP_DIR", dir.path());
    // Nothing exists under docs yet, and the English path is still returned, so a caller cannot
    // take the result as proof that the folder is there.
    EXPECT_EQ(GetDocsLangDir("de"), dir.filePath("docs/en/")) << "even when en does not exist";
    QDir().mkpath(dir.filePath("docs/de"));
    EXPECT_EQ(GetDocsLangDir("de"), dir.filePath("docs/de/"));
    // The fallback for help is decided by the help folder itself: docs/de exists by now, but
    // without help inside it the English one is chosen.
    EXPECT_EQ(GetHelpDir("de"), dir.filePath("docs/en/help/")) << "de has no help folder";
    QDir().mkpath(dir.filePath("docs/de/help"));
    EXPECT_EQ(GetHelpDir("de"), dir.filePath("docs/de/help/"));
}

TEST(Folders, SmallHelpers)
{
    EXPECT_EQ(JoinWithCommas({"a", "b"}), "a,b");
    EXPECT_EQ(JoinWithCommas({}), "");

    QTemporaryDir dir;
    WriteFile(dir.filePath("app/0001/index.xml"), "<x/>");
    // An existing folder written with a closing slash gives its parent with a closing backslash.
    // The next check, on a path with no closing slash and nothing on disk, gives the parent
    // without one. Both come out with document separators.
    EXPECT_EQ(GetParentFolderPath(dir.filePath("app/0001/")), paths::ToDocumentPath(dir.filePath("app")) + "\\");
    EXPECT_EQ(GetParentFolderPath(dir.filePath("app/other")), paths::ToDocumentPath(dir.filePath("app")));
    // With no separator there is nothing to cut off, so the text comes back unchanged.
    EXPECT_EQ(GetParentFolderPath("noslash"), "noslash");
}

TEST(Folders, FileSizeTexts)
{
    EXPECT_EQ(FormatFileSize(0), "0 Bytes");
    // The unit changes only above the limit: 1024 is still shown in bytes, with a thousands
    // separator, and 1025 / 1024 rounds to 1.0 KB. In the same way 1048576 is 1024.0 KB, and one
    // byte more becomes 1.0 MB.
    EXPECT_EQ(FormatFileSize(1024), "1,024 Bytes");
    EXPECT_EQ(FormatFileSize(1025), "1.0 KB");
    EXPECT_EQ(FormatFileSize(1048576), "1024.0 KB");
    EXPECT_EQ(FormatFileSize(1048577), "1.0 MB");
    // For a missing file the flag chooses between an empty text and the text passed as the last
    // argument.
    EXPECT_EQ(GetFileSizeText("/nonexistent/x", true, "missing"), "");
    EXPECT_EQ(GetFileSizeText("/nonexistent/x", false, "missing"), "missing");
}

// ---- References resolved for reading, and the folders they may be read from ----

TEST(Paths, JoinReferenceCleansLexically)
{
    struct Case {
        const char* base;
        const char* reference;
        const char* expected;
    };
    // The base counts as a folder with or without its closing slash, so "/app/0001" and
    // "../0001/m1" meet in /app/0001/m1. No disk is consulted, as these folders need not exist.
    // The last row climbs two levels from /app/0000/ and ends in /elsewhere: joining does not
    // confine, so a caller has to check the result separately.
    const Case table[] = {
        {"/app/0001/", "m1/us/us-regional.xml", "/app/0001/m1/us/us-regional.xml"},
        {"/app/0001", "../0001/m1/us/us-regional.xml", "/app/0001/m1/us/us-regional.xml"},
        {"/app/0001/m5/", "../../0000/m2/a.pdf", "/app/0000/m2/a.pdf"},
        {"C:\\app\\0003\\m1\\us\\", "..\\..\\util\\dtd\\x.dtd", "C:/app/0003/util/dtd/x.dtd"},
        // "../" counts only as a whole part: "...." is a name, not two climbs.
        {"/app/0000/", "....//....//elsewhere/regional.xml", "/app/0000/..../..../elsewhere/regional.xml"},
        {"/app/0000/", "m1/../m2/./a.pdf", "/app/0000/m2/a.pdf"},
        {"/app/0000/", "../../elsewhere/x.xml", "/elsewhere/x.xml"},
    };
    for (const Case& c : table)
        EXPECT_EQ(paths::JoinReference(c.base, c.reference), c.expected) << c.base << " + " << c.reference;
}

namespace {

// An application with two sequences, a folder beside it, and links in both directions.
class ReadBoundsTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString app, outside;
    // The files come first because the links are placed in folders that are created along with
    // them. A failed ASSERT here also keeps the test body from running on half a tree.
    void SetUp() override
    {
        app = tmp.filePath("app");
        outside = tmp.filePath("elsewhere");
        // Sequence 0001 has its names in mixed case, so a lower-case reference to it succeeds only
        // if the lookup ignores case.
        for (const char* f : {"app/0000/m1/us/us-regional.xml", "app/0000/m2/a b.pdf", "app/0001/M1/US/US-Regional.xml",
                              "app/0001/m2/x.pdf", "app/notes/n.txt", "elsewhere/regional.xml", "elsewhere/x.pdf"})
            ASSERT_TRUE(WriteFile(tmp.filePath(f), "x"));
        // QFile::link takes the target first and the new link second. This one makes a file
        // outside look like one inside the application.
        ASSERT_TRUE(QFile::link(outside + "/regional.xml", app + "/0000/m1/linked-out.xml"));
        // A link to a folder, so a path can leave the application in its middle and not only at
        // its last part.
        ASSERT_TRUE(QFile::link(outside, app + "/0000/m1/folder-out"));
        ASSERT_TRUE(QFile::link(app + "/0001/m2/x.pdf", app + "/0000/m2/linked-in.pdf"));
        // Links to what is not there (yet), and links in a circle.
        ASSERT_TRUE(QFile::link(outside + "/later.xml", app + "/0000/m1/dangling-out.xml"));
        // A link can be made before its target exists, which lets the two point at each other;
        // following either never reaches a file.
        ASSERT_TRUE(QFile::link(app + "/0000/m1/circle-b", app + "/0000/m1/circle-a"));
        ASSERT_TRUE(QFile::link(app + "/0000/m1/circle-a", app + "/0000/m1/circle-b"));
    }
};

struct ResolveCase {
    const char* reference; // written in a file of app/0000/
    const char* expected; // relative to the temporary folder; nullptr: refused
    // Matched with contains(), so a fragment of the message is enough. The empty default would
    // match any reason, so a refused row should name its own.
    const char* why = ""; // a part of the reason given
};

// Makes GoogleTest print the reference, not the raw bytes of the struct. It is found through the
// type's namespace, so it has to stay beside ResolveCase.
void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.reference; }

// ReadBoundsTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ReadBoundsResolve : public ReadBoundsTest, public ::testing::WithParamInterface<ResolveCase> { };

} // namespace

TEST_P(ReadBoundsResolve, AcceptsOnlyWhatStaysInsideTheApplication)
{
    const ResolveCase& c = GetParam();
    paths::ReadBounds bounds;
    // The whole application is admitted while references start in 0000. "../0001/..." therefore
    // stays inside, and "../../elsewhere/..." leaves.
    bounds.AddFolder(app);
    QString why;
    const auto file = bounds.Resolve(app + "/0000/", QString::fromUtf8(c.reference), &why);
    if (!c.expected) {
        EXPECT_FALSE(file.has_value()) << file.value_or("").toStdString();
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.why))) << why.toStdString();
    } else {
        ASSERT_TRUE(file.has_value()) << why.toStdString();
        // The path is expected under the name it was asked by: linked-in.pdf stays
        // app/0000/m2/linked-in.pdf and is not replaced by its target in 0001.
        EXPECT_EQ(*file, tmp.filePath(QString::fromUtf8(c.expected)));
    }
}

// "m1/../../../elsewhere/x.pdf" enters m1, then climbs through 0000 and app to the temporary
// folder, so it is outside. Percent-encoded separators and dots are refused outright, not decoded
// and then judged. "...." is refused here although JoinReference keeps it as a name. The tests are
// named by row number, because GoogleTest allows no slashes or dots in a name; a row inserted in
// the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadBoundsResolve,
    ::testing::Values(
        ResolveCase{"m1/us/us-regional.xml", "app/0000/m1/us/us-regional.xml"},
        ResolveCase{"m1\\us\\us-regional.xml", "app/0000/m1/us/us-regional.xml"},
        ResolveCase{"../0000/m1/us/us-regional.xml", "app/0000/m1/us/us-regional.xml"},
        // Another sequence of the application, its names matched ignoring case.
        ResolveCase{"../0001/m1/us/us-regional.xml", "app/0001/M1/US/US-Regional.xml"},
        ResolveCase{"..\\0001\\m2\\x.pdf", "app/0001/m2/x.pdf"}, ResolveCase{"m2/a b.pdf", "app/0000/m2/a b.pdf"},
        ResolveCase{"m2/linked-in.pdf", "app/0000/m2/linked-in.pdf"},
        // A file that does not exist (yet) inside is still a path inside.
        ResolveCase{"m3/none.pdf", "app/0000/m3/none.pdf"},
        ResolveCase{"../../elsewhere/regional.xml", nullptr, "outside"},
        ResolveCase{"..\\..\\elsewhere\\regional.xml", nullptr, "outside"},
        ResolveCase{"m1/../../../elsewhere/x.pdf", nullptr, "outside"},
        ResolveCase{"....//....//elsewhere/regional.xml", nullptr, "\"....\" is no folder name"},
        ResolveCase{"m1/.../x.pdf", nullptr, "no folder name"},
        ResolveCase{"%2e%2e/%2e%2e/elsewhere/regional.xml", nullptr, "encoded"},
        ResolveCase{"%2E%2E%2F%2E%2E%2Felsewhere%2Fx.pdf", nullptr, "encoded"},
        ResolveCase{"m1%5c..%5c..%5celsewhere", nullptr, "encoded"}, ResolveCase{"/etc/passwd", nullptr, "absolute"},
        ResolveCase{"C:\\Windows\\win.ini", nullptr, "absolute"},
        ResolveCase{"\\\\server\\share\\x.pdf", nullptr, "absolute"},
        ResolveCase{"file:///etc/passwd", nullptr, "address"}, ResolveCase{"", nullptr, "empty"},
        ResolveCase{"m1/linked-out.xml", nullptr, "symbolic link"},
        ResolveCase{"m1/folder-out/x.pdf", nullptr, "symbolic link"},
        ResolveCase{"m1/dangling-out.xml", nullptr, "symbolic link"}, ResolveCase{"m1/circle-a", nullptr, "circles"},
        // An application opened as a whole: any of its folders.
        ResolveCase{"../notes/n.txt", "app/notes/n.txt"}),
    [](const ::testing::TestParamInfo<ResolveCase>& info) { return std::to_string(info.index); });

TEST_F(ReadBoundsTest, WithoutFoldersNothingIsAdmitted)
{
    // Bounds start out closed: before AddFolder is called nothing may be read, not even "m2/a
    // b.pdf", which exists and which the table above accepts.
    paths::ReadBounds none;
    QString why;
    EXPECT_FALSE(none.Admits(app + "/0000/m2/x.pdf", &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(none.Resolve(app + "/0000/", "m2/a b.pdf").has_value());
}

TEST_F(ReadBoundsTest, ASequenceOpenedAloneReachesOnlyTheSequenceFoldersBesideIt)
{
    paths::ReadBounds bounds;
    bounds.AddFolder(app + "/0001");
    // The two folders have different rules: 0001 is open as a whole, while app lends only its
    // sequence folders. So ../0000 can be reached from 0001, but ../notes cannot, although both
    // lie directly in app.
    bounds.AddFolder(app, paths::ReadBounds::Rule::SequenceFoldersOnly);
    EXPECT_TRUE(bounds.Admits(app + "/0001/m2/x.pdf"));
    EXPECT_TRUE(bounds.Resolve(app + "/0001/", "../0000/m2/a b.pdf").has_value());
    QString why;
    EXPECT_FALSE(bounds.Resolve(app + "/0001/", "../notes/n.txt", &why).has_value());
    EXPECT_TRUE(why.contains("sequence folders")) << why.toStdString();
    EXPECT_FALSE(bounds.Admits(app)) << "the application folder itself is no sequence";
    EXPECT_FALSE(bounds.Admits(tmp.filePath("elsewhere/x.pdf")));
    // A sequence folder beside it that is a link to elsewhere is not reached either.
    ASSERT_TRUE(QFile::link(outside, app + "/0002"));
    // The name 0002 fits the rule and x.pdf does exist behind the link, so the refusal can only
    // come from where the link leads.
    EXPECT_FALSE(bounds.Admits(app + "/0002/x.pdf", &why));
    EXPECT_TRUE(why.contains("symbolic link")) << why.toStdString();
}

TEST_F(ReadBoundsTest, AnApplicationOpenedThroughALinkReadsItsOwnFiles)
{
    ASSERT_TRUE(QFile::link(app, tmp.filePath("app-link")));
    paths::ReadBounds bounds;
    // A link that is the opened folder itself does not count as leaving it. Links further down are
    // still judged by their target, so linked-out.xml is refused through app-link too.
    bounds.AddFolder(tmp.filePath("app-link"));
    EXPECT_TRUE(bounds.Admits(tmp.filePath("app-link/0001/m2/x.pdf")));
    EXPECT_TRUE(bounds.Resolve(tmp.filePath("app-link/0000/"), "../0001/m2/x.pdf").has_value());
    EXPECT_FALSE(bounds.Admits(tmp.filePath("app-link/0000/m1/linked-out.xml")));
    // A sequence folder that is a link out of the application.
    ASSERT_TRUE(QFile::link(outside, app + "/0002"));
    EXPECT_FALSE(bounds.Admits(tmp.filePath("app-link/0002")));
    // A folder that does not exist admits nothing.
    paths::ReadBounds missing;
    missing.AddFolder(tmp.filePath("gone"));
    EXPECT_FALSE(missing.Admits(tmp.filePath("gone/x.pdf")));
}

TEST(UrlPaths, GetAbsolutePathEx)
{
    struct Case {
        const char* base;
        const char* reference;
        const char* expected;
    };
    // Unlike JoinReference, the climbs are counted over the whole reference and taken from the
    // base, while the other parts stay. For "/app/0001/" and "m1/../x.pdf" the one "../" removes
    // 0001 and m1 remains, giving /app/m1/x.pdf; JoinReference would give /app/0001/x.pdf. Surplus
    // climbs stop at the first part: three of them on "C:/app/" give C:/x.pdf. An empty reference
    // returns the base.
    const Case cases[] = {
        // A Windows base and reference come out with "/".
        {"C:\\app\\0003\\m1\\us\\", "../../util/dtd/x.dtd", "C:/app/0003/util/dtd/x.dtd"},
        // Two "../" against a base four folders deep land two folders up.
        {"/a/b/c/d/", "../../x.pdf", "/a/b/x.pdf"},
        {"/a/b/c/d", "../../x.pdf", "/a/b/x.pdf"},
        // More "../" than the base has folders: the base's first part.
        {"C:/app/", "../../../x.pdf", "C:/x.pdf"},
        {"/srv/app/", "../../../../x.pdf", "/x.pdf"},
        // Every "../" counts, wherever it stands, and every "./" goes.
        {"/app/0001/", "m1/../x.pdf", "/app/m1/x.pdf"},
        {"/app/0000/", "./m1/./us/a.pdf", "/app/0000/m1/us/a.pdf"},
        {"/app/./0001/", "m2\\a.pdf", "/app/0001/m2/a.pdf"},
        {"/app/0001/", ".\\m2\\a.pdf", "/app/0001/m2/a.pdf"},
        {"/app/0000/", "m1\\us\\a.xml", "/app/0000/m1/us/a.xml"},
        {"/app/0000", "m2/x.pdf", "/app/0000/m2/x.pdf"},
        {"/app/0000/", "", "/app/0000/"},
        {"/app/0003/", "../0003/m1/us/us-regional.xml", "/app/0003/m1/us/us-regional.xml"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetAbsolutePathEx(c.base, c.reference), c.expected) << c.base << " + " << c.reference;
}
