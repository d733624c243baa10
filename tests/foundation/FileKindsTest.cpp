/*
 * Checks the helpers that tell a file's kind from its leading bytes, recognise a NeeS folder by
 * its layout, compare list cells by column, build the names of settings files and replace text.
 * Table-driven tests walk their rows in a loop, so a new input is one more row. Tests that touch
 * the disk build their files in a temporary folder of their own, and the replacement rules are
 * checked again through a parameterised suite.
 */
#include "common/FileKinds.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::WriteFile;

struct KindCase {
    const char* name;
    QByteArray head;
    const char* expected;
};

TEST(FileKinds, GetFileTypeByFirstBytes)
{
    // Heads with an explicit length keep their exact bytes; the others end at the first zero byte,
    // so "II*\0" writes three bytes and the type must be found from those. Line breaks in front of
    // "%PDF" are skipped, but a byte order mark in front of "<?xml" is not. An empty file gives an
    // empty text, while one byte or nothing but line breaks gives "IsOpening".
    const KindCase cases[] = {
        {"pdf", "%PDF-1.4\n", ".pdf"},
        {"pdf after blank lines", "\r\n\r\n%PDF-1.7", ".pdf"},
        {"zip", QByteArray("PK\x03\x04", 4), ".docx/.xlsx/.zip"},
        {"ole office", QByteArray("\xD0\xCF\x11\xE0", 4), ".doc/.xls"},
        {"jpeg", QByteArray("\xFF\xD8\xFF\xE0", 4), ".jpg/.jpeg"},
        {"png", QByteArray("\x89PNG\r\n", 6), ".png"},
        {"gif", "GIF89a", ".gif"},
        {"tiff", "II*\0", ".tif"},
        {"bmp", "BM....", ".bmp"},
        {"xml", "<?xml version=\"1.0\"?>", ".xml"},
        {"html", "<html><body>", ".html"},
        {"declaration page", "<!DOCTYPE html>", ".db404html"},
        {"xml with bom", "\xEF\xBB\xBF<?xml", "unknown"},
        {"sas transport", "HEADER RECORD", ".xpt"},
        {"text", "hello", "unknown"},
        {"empty", "", ""},
        {"one byte", "%", "IsOpening"},
        {"only line breaks", "\r\n\r\n", "IsOpening"},
    };
    QTemporaryDir dir;
    for (const KindCase& c : cases) {
        const QString file = dir.filePath(QString::fromUtf8(c.name));
        ASSERT_TRUE(WriteFile(file, c.head));
        EXPECT_EQ(GetFileType(file), QString::fromUtf8(c.expected)) << c.name;
    }
    EXPECT_EQ(GetFileType(dir.filePath("missing")), "IsOpening");
}

TEST(FileKinds, NeeSFolderTest)
{
    QTemporaryDir dir;
    // No folder is made here, so the calls count on WriteFile() to create missing parents. A
    // module without its toc file still gets other.pdf, so that its folder exists.
    auto make = [&](const QString& app, const QStringList& modulesWithToc, const QStringList& modulesWithout) {
        WriteFile(dir.filePath(app + "/0000/ctd-toc.pdf"), "%PDF");
        for (const QString& m : modulesWithToc)
            WriteFile(dir.filePath(app + "/0000/" + m + "/" + m + "-toc.pdf"), "%PDF");
        for (const QString& m : modulesWithout) WriteFile(dir.filePath(app + "/0000/" + m + "/other.pdf"), "%PDF");
    };
    make("nees", {"m1", "m2", "m3", "m4", "m5"}, {});
    make("broken", {"m1", "m2", "m4", "m5"}, {"m3"});
    make("bare", {}, {});
    WriteFile(dir.filePath("util-first/0000/ctd-toc.pdf"), "%PDF");
    // "000" sorts before "0000" and has three digits, so the folder is turned down although 0000
    // holds a ctd-toc.pdf.
    WriteFile(dir.filePath("util-first/000/x"), "");
    WriteFile(dir.filePath("ectd/0000/index.xml"), "<x/>");

    EXPECT_TRUE(IsNeeSFolder(dir.filePath("nees")));
    EXPECT_FALSE(IsNeeSFolder(dir.filePath("broken")));
    EXPECT_TRUE(IsNeeSFolder(dir.filePath("bare"))) << "a sequence folder without sub-folders";
    EXPECT_FALSE(IsNeeSFolder(dir.filePath("util-first"))) << "first folder by name is not four digits";
    EXPECT_FALSE(IsNeeSFolder(dir.filePath("ectd")));
    EXPECT_FALSE(IsNeeSFolder(dir.filePath("missing")));
}

TEST(FileKinds, ListSorting)
{
    // The last argument is the column. Column 3 weighs sizes with their units: 900 KB is less than
    // 1.2 MB, though "9" sorts after "1". Column 2 compares numbers, so 9 comes before 10.
    EXPECT_LT(CompareListTexts("900 KB", "1.2 MB", 3), 0);
    EXPECT_LT(CompareListTexts("2048 Bytes", "3 KB", 3), 0);
    EXPECT_LT(CompareListTexts("9", "10", 2), 0);
    EXPECT_GT(CompareListTexts("10", "9", 2), 0);
    EXPECT_EQ(CompareListTexts("abc", "ABC", 1), 0);
    EXPECT_LT(CompareListTexts("abc", "ABD", 0), 0);
    EXPECT_GT(CompareListTexts("9", "10", 0), 0) << "column 0 compares texts";
}

TEST(FileKinds, TextHelpers)
{
    EXPECT_TRUE(IsFourDigitName(" 0001 "));
    EXPECT_FALSE(IsFourDigitName("001"));
    EXPECT_FALSE(IsFourDigitName("00a1"));
    // A special character becomes its two hex digits with the word "percent" between them: "%" is
    // 0x25 and turns into "2percent5", "+" is 0x2B and turns into "2percentB".
    EXPECT_EQ(EscapeLoginParam("a%b+c#d&e;f'g=h"),
              "a2percent5b2percentBc2percent3d2percent6e3percentBf2percent7g3percentDh");
    EXPECT_EQ(FormatMDYDateTimeText("03-04-2026 05:06:07"), "2026-03-04 05:06:07");
    EXPECT_EQ(FormatMDYDateTimeText("not a date"), "not a date");
    // The 12999 ms are cut down to whole seconds, not rounded up to 13.
    EXPECT_EQ(GetElapsedSecondsText(1000, 13999), "12s");
    EXPECT_EQ(GetSubjectMatterFilterFile("us", 5), "");
    EXPECT_TRUE(GetSubjectMatterFilterFile("us", 1).endsWith("system/SubjectMatterFilterFiles/us/CMC.xml"));
    EXPECT_TRUE(GetMetaDataIniFileName("jp", "").endsWith("system/MetaData/MD_jp.ini"));
    EXPECT_TRUE(GetMetaDataIniFileName("us", "3.3").endsWith("system/MetaData/MD_us_3.3.ini"));
}

TEST(FileKinds, MetaDataFileNamesTakeOnlyPlainVersions)
{
    // Versions come from the submission's regional file: only plain name parts form a file name;
    // anything else gives no captions file at all.
    const char* const plain[] = {"3.0.1", "0.91", "1.0-beta_2", "V3"};
    for (const char* v : plain)
        EXPECT_TRUE(GetMetaDataIniFileName("eu", v).endsWith(QStringLiteral("system/MetaData/MD_eu_") + v + ".ini"))
            << v;
    // Blanks and line ends are refused, not trimmed, and so is "3..0", which has no path separator
    // at all.
    const char* const hostile[] = {"../../UserSettings",
                                   "3.0/../../UserSettings",
                                   "..",
                                   "3..0",
                                   "3.0\\..\\x",
                                   "/etc/passwd",
                                   "3.0 ",
                                   "3.0\n",
                                   "3.0;x",
                                   "%2e%2e",
                                   "3.0/x",
                                   "\xc3\xa9"};
    for (const char* v : hostile) EXPECT_EQ(GetMetaDataIniFileName("eu", QString::fromUtf8(v)), "") << v;
    EXPECT_EQ(GetMetaDataIniFileName("../eu", "3.0.1"), "");
    EXPECT_EQ(GetRegionMetaDataIniFileName("eu/../../x"), "");
    EXPECT_EQ(GetMetaDataIniFileName("..", ""), "")
        << "an empty version falls back to the region's file, checked alike";
}

TEST(FileKinds, WideStrReplace)
{
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        TReplaceFlags flags;
        const char* expected;
    };
    // Without rfReplaceAll one occurrence goes: "<a, , >" becomes "<a, >". With it, text formed by
    // a replacement is matched again, which gives "<a>". An empty pattern leaves the text as it
    // is.
    const Case cases[] = {
        {"Material <a, , >", ", >", ">", rfReplaceAll, "Material <a>"},
        {"Material <a, , >", ", >", ">", 0, "Material <a, >"},
        {"x\r\ny\r\n", "\r", "", rfReplaceAll, "x\ny\n"},
        {"ABC", "b", "x", rfReplaceAll | rfIgnoreCase, "ABC"},
        {"abc", "z", "x", rfReplaceAll, "abc"},
        // A replacement that holds the pattern still ends.
        {"aa", "a", "ab", rfReplaceAll, "abab"},
        {"abc", "", "x", rfReplaceAll, "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WideStrReplace(c.text, c.from, c.to, c.flags), c.expected) << c.text << " / " << c.from;
}

namespace {

struct ReplaceCase {
    const char* name;
    QString text, pattern, replacement, expected;
};

// GoogleTest finds this overload through the namespace of ReplaceCase, so the two must stay
// together.
void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class ReplaceAll : public ::testing::TestWithParam<ReplaceCase> { };

} // namespace

// A replacement can complete a new match with the text before it: "aaab" with "ab" to "b" goes to
// "aab", "ab" and then "b". A replacement that itself holds the pattern is not searched again, so
// "ab" with "a" to "aa" stops at "aab".
TEST_P(ReplaceAll, AsTheSearchFromTheStartAfterEachReplacement)
{
    const ReplaceCase& c = GetParam();
    EXPECT_EQ(WideStrReplace(c.text, c.pattern, c.replacement, rfReplaceAll), c.expected);
}

// The name of a case becomes part of the test name, so it must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(FileKinds, ReplaceAll,
                         ::testing::Values(ReplaceCase{"LineBreaks", "a\r\nb\r\n\r\nc", "\r", "", "a\nb\n\nc"},
                                           ReplaceCase{"ManyLineBreaks", "x" + QString(300000, '\n') + "y", "\n", "",
                                                       "xy"},
                                           ReplaceCase{"ReplacementFormsThePatternAgain", "a, , , >", ", >", ">", "a>"},
                                           ReplaceCase{"ShorterReplacementRepeats", "aaaaa", "aa", "a", "a"},
                                           ReplaceCase{"ReplacementHoldingThePattern", "ab", "a", "aa", "aab"},
                                           ReplaceCase{"NoOccurrence", "abc", "x", "y", "abc"},
                                           ReplaceCase{"OverlapTakesTheLeftmost", "aaab", "ab", "b", "b"}),
                         [](const auto& info) { return std::string(info.param.name); });
