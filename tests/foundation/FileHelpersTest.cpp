/*
 * Exercises the buffered file copy and the attribute test on real files, each test in its own
 * temporary folder. The copy tests write a source, copy it and compare the bytes read back, or
 * check the text of the exception thrown.
 */
#include "foundation/FileHelpers.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// The byte at i is the low eight bits of i * 131 + 7, giving 7, 138, 13 and so on. As 131 is odd,
// values repeat only after 256 bytes, so a lost byte shows.
QByteArray patternBytes(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) b[i] = char((i * 131 + 7) & 0xFF);
    return b;
}

struct CopyCase {
    const char* name;
    int size;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class CopyFileBufferedSizes : public ::testing::TestWithParam<CopyCase> { };

} // namespace

TEST_P(CopyFileBufferedSizes, CopiesEveryByte)
{
    QTemporaryDir dir;
    const QByteArray content = patternBytes(GetParam().size);
    ASSERT_TRUE(WriteFile(dir.filePath("src.bin"), content));
    CopyFileBuffered(dir.filePath("src.bin"), dir.filePath("dest.bin"));
    EXPECT_EQ(ReadFile(dir.filePath("dest.bin")), content);
}

// Sizes lie on both sides of 8192, and the last ends in a partial block of 17 bytes.
INSTANTIATE_TEST_SUITE_P(Table, CopyFileBufferedSizes,
                         ::testing::Values(CopyCase{"empty", 0}, CopyCase{"one byte", 1},
                                           CopyCase{"one block less one", 8191}, CopyCase{"exactly one block", 8192},
                                           CopyCase{"one block and one byte", 8193},
                                           CopyCase{"several blocks", 3 * 8192 + 17}));

TEST(CopyFileBuffered, IntoAnExistingFolderGivenWithoutTrailingSeparatorKeepsTheName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(WriteFile(dir.filePath("a/report.txt"), "hello"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("target"));
    CopyFileBuffered(dir.filePath("a/report.txt"), dir.filePath("target"));
    EXPECT_EQ(ReadFile(dir.filePath("target/report.txt")), "hello");
}

TEST(CopyFileBuffered, ReplacesAnExistingDestination)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath("s"), "new");
    // The old content is longer on purpose: overwriting without truncation would leave "new and
    // longer".
    WriteFile(dir.filePath("d"), "old and longer");
    CopyFileBuffered(dir.filePath("s"), dir.filePath("d"));
    EXPECT_EQ(ReadFile(dir.filePath("d")), "new");
}

TEST(CopyFileBuffered, ErrorsNameTheFile)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.bin");
    try {
        CopyFileBuffered(missing, dir.filePath("d"));
        FAIL() << "no error for a missing source";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Cannot open file " + missing);
    }
    WriteFile(dir.filePath("s"), "x");
    // The parent folders do not exist, and the copy is expected to fail rather than create them.
    const QString badDest = dir.filePath("no/such/folder/d");
    try {
        CopyFileBuffered(dir.filePath("s"), badDest);
        FAIL() << "no error for an uncreatable destination";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Cannot create file " + badDest);
    }
}

TEST(CopyFileBuffered, OntoItselfLeavesTheFileUnchanged)
{
    QTemporaryDir dir;
    const QByteArray content = patternBytes(20000);
    WriteFile(dir.filePath("same.bin"), content);
    // The "./" makes the two paths differ as text though they name one file; truncating the
    // destination first would lose the content.
    CopyFileBuffered(dir.filePath("same.bin"), dir.filePath("./same.bin"));
    EXPECT_EQ(ReadFile(dir.filePath("same.bin")), content);
    // Given the folder, the destination becomes same.bin inside it, the source again.
    CopyFileBuffered(dir.filePath("same.bin"), dir.path());
    EXPECT_EQ(ReadFile(dir.filePath("same.bin")), content);
}

TEST(FileHasAttr, EveryBitMustBeSet)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath("file.txt"), "x");
    WriteFile(dir.filePath(".hidden"), "x");
    // An attr of 0 asks for no bits, so it holds even for a missing path; the last case has only
    // one of its two bits.
    struct Case {
        QString path;
        int attr;
        bool expected;
    } cases[] = {
        {dir.filePath("missing"), faDirectory, false},
        {dir.filePath("missing"), 0, true},
        {dir.path(), faDirectory, true},
        {dir.filePath("file.txt"), faDirectory, false},
        {dir.filePath("file.txt"), 0, true},
        {dir.filePath(".hidden"), faHidden, true},
        {dir.filePath("file.txt"), faHidden, false},
        {dir.path(), faDirectory | faHidden, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileHasAttr(c.path, c.attr), c.expected) << c.path.toStdString() << " " << c.attr;
}
