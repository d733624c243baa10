// The hand-off file: written and read back, files written by another program read as written,
// keys in any case, quotes, comma text, unknown keys kept, one file per launch, owner-only mode.

#include "viewercommon/OnwFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// The mask keeps just the nine permission bits: a regular file whose st_mode is 0100600 gives
// 0600. When stat fails the result is -1, which equals no real mode, so a missing file fails the
// comparison instead of passing it.
int ModeOf(const QString& path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 0777);
}

} // namespace

TEST(OnwFile, HandOffInfoRoundTripsThroughItsOwnFile)
{
    QTemporaryDir dir;
    TOpenInNewWindowInfo info;
    // The value itself contains "=", so the reader has to split the line at the first "=" and
    // leave the later ones in the address.
    info.CallbackURL = QStringLiteral(
        "http://127.0.0.1:8080/app/getDocumentServlet?path=%2Fapps%2F123456||&ectdNum=123456&relativepath={1}");
    // A comma, a blank and a quote each have a meaning in comma text, so the last three items come
    // back whole only if they are quoted on writing.
    info.ParamList = {QStringLiteral("relativepath"), QStringLiteral("a,b"), QStringLiteral("x y"),
                      QStringLiteral("q\"t")};
    info.IsHandshake = true;
    info.CachedPath = QStringLiteral("/home/u/.cache/eCTDCache/dfs/123456/");
    info.RelativePath = QStringLiteral("0003\\m1\\us\\cover letter.pdf");
    info.EctdNum = QStringLiteral("123456");
    // A missing file reads as page index 0, so -1 shows that the number was really stored and that
    // negative values survive.
    info.JumpToPDFPageIndex = -1;

    // Neither "new" nor "folder" exists yet below the temporary folder, so the write has to create
    // the whole path. An empty result means failure, and everything after this needs the file.
    const QString file = WriteOpenInNewWindowInfo(info, dir.filePath(QStringLiteral("new/folder")));
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(IsOpenInNewWindowFileName(file)) << file.toStdString();
    EXPECT_EQ(ModeOf(file), 0600);

    const TOpenInNewWindowInfo back = ReadOpenInNewWindowInfo(file);
    EXPECT_EQ(back.CallbackURL, info.CallbackURL);
    EXPECT_EQ(back.ParamList, info.ParamList);
    EXPECT_TRUE(back.IsHandshake);
    EXPECT_EQ(back.CachedPath, info.CachedPath);
    EXPECT_EQ(back.RelativePath, info.RelativePath); // back-slashes are no escapes
    EXPECT_EQ(back.EctdNum, info.EctdNum);
    EXPECT_EQ(back.JumpToPDFPageIndex, -1);

    // The keys are written in the order the main program writes them, in section "OINW".
    const QString text = QString::fromUtf8(ReadFile(file));
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], QStringLiteral("[OINW]"));
    const QStringList keys = {"callbackurl",  "paramlist", "isHandshake",       "cachedpath",
                              "relativepath", "ectdNum",   "jumptopdfpageindex"};
    // The offset of 1 skips the section line. This comparison is case-sensitive, so it fixes the
    // spelling written to disk, such as "isHandshake", although reading ignores case.
    for (int i = 0; i < keys.size(); ++i)
        EXPECT_TRUE(lines[i + 1].startsWith(keys[i] + "=")) << lines[i + 1].toStdString();

    // Each launch has a file of its own.
    const QString second = WriteOpenInNewWindowInfo(info, dir.filePath(QStringLiteral("new/folder")));
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(second, file);
    // The second write into the same folder must leave the first file in place and readable.
    EXPECT_EQ(ReadOpenInNewWindowInfo(file).RelativePath, info.RelativePath);
}

TEST(OnwFile, AFileWrittenByAnotherProgramReadsAsWritten)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("openinnewwindow.onw"));
    // Byte-order mark, CR LF, section and keys in other cases, blanks around "=", quotes, an "="
    // inside the value, back-slashes, other sections around.
    const QByteArray content = "\xEF\xBB\xBF; written by hand\r\n"
                               "[Other]\r\ncachedpath=wrong\r\n\r\n"
                               "[ oinw ]\r\n"
                               "CallBackURL = \"http://h/getDocumentServlet?a=1&relativepath={1}\"\r\n"
                               "PARAMLIST=relativepath,\"two words\",ectdNum\r\n"
                               "ishandshake=1\r\n"
                               "CachedPath=C:\\cache\\123456\r\n"
                               "relativePath='0003\\m1\\us\\cover.pdf'\r\n"
                               "ECTDNUM=\r\n"
                               "jumpToPdfPageIndex= 7 \r\n"
                               "[Later]\r\njumptopdfpageindex=99\r\n";
    ASSERT_TRUE(WriteFile(file, content));
    const TOpenInNewWindowInfo info = ReadOpenInNewWindowInfo(file);
    EXPECT_EQ(info.CallbackURL, QStringLiteral("http://h/getDocumentServlet?a=1&relativepath={1}"));
    // This value starts with a plain letter, so no outer quote pair is stripped; the inner quotes
    // reach the comma text parser, which keeps the blank in "two words" from separating items.
    EXPECT_EQ(info.ParamList, QStringList({"relativepath", "two words", "ectdNum"}));
    EXPECT_TRUE(info.IsHandshake);
    // The "cachedpath=wrong" line comes earlier but belongs to [Other], so the lookup must respect
    // section bounds and not take the first matching key.
    EXPECT_EQ(info.CachedPath, QStringLiteral("C:\\cache\\123456"));
    EXPECT_EQ(info.RelativePath, QStringLiteral("0003\\m1\\us\\cover.pdf"));
    // The key is present with nothing after "=". QString compares null and empty as equal, so
    // either result passes.
    EXPECT_EQ(info.EctdNum, QString());
    // The blanks around 7 must not upset the number, and the 99 under [Later] must not replace it.
    EXPECT_EQ(info.JumpToPDFPageIndex, 7);
    EXPECT_FALSE(IsOpenInNewWindowFileName(file)); // a user's own file is never deleted

    // A missing file gives the defaults.
    const TOpenInNewWindowInfo none = ReadOpenInNewWindowInfo(dir.filePath(QStringLiteral("absent.onw")));
    EXPECT_FALSE(none.IsHandshake);
    EXPECT_EQ(none.JumpToPDFPageIndex, 0);
    EXPECT_TRUE(none.RelativePath.isEmpty());
}

TEST(OnwFile, WritingKeepsUnknownKeysCommentsAndOtherSections)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x.onw"));
    ASSERT_TRUE(
        WriteFile(file, "; comment\r\n[OINW]\r\nUnknownKey=keep me\r\nRelativePath=old\r\n\r\n[Other]\r\nx=1\r\n"));
    TOnwFile ini(file);
    // The existing "RelativePath=old" is matched in any case and replaced where it stands, and the
    // line takes the caller's spelling: "relativepath=new".
    ini.WriteString(QStringLiteral("oinw"), QStringLiteral("relativepath"), QStringLiteral("new"));
    // A new key goes after the last key of its section, ahead of the blank line that separates it
    // from [Other].
    ini.WriteInteger(QStringLiteral("OINW"), QStringLiteral("jumptopdfpageindex"), 3);
    // A section that does not exist yet is appended at the end of the file.
    ini.WriteString(QStringLiteral("Third"), QStringLiteral("k"), QStringLiteral("v"));
    ASSERT_TRUE(ini.UpdateFile());

    EXPECT_EQ(
        QString::fromUtf8(ReadFile(file)),
        QStringLiteral("; comment\r\n[OINW]\r\nUnknownKey=keep me\r\nrelativepath=new\r\njumptopdfpageindex=3\r\n\r\n"
                       "[Other]\r\nx=1\r\n[Third]\r\nk=v\r\n"));
    // A fresh object reads the values from disk, so nothing held by the writing object can hide a
    // bad write.
    const TOnwFile back(file);
    EXPECT_EQ(back.ReadString("OINW", "unknownkey", ""), QStringLiteral("keep me"));
    EXPECT_EQ(back.ReadInteger("OINW", "JumpToPDFPageIndex", 0), 3);
    EXPECT_EQ(back.ReadString("Other", "X", ""), QStringLiteral("1"));
}

TEST(OnwFile, ValuesThatLookQuotedOrHaveBlanksReadBackAsWritten)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("q.onw"));
    // Reading strips one matching quote pair, so a bare "quoted" would come back without its
    // quotes; the writer has to protect such values. The lone quote is both first and last
    // character and still must not count as a pair.
    const QStringList values = {"\"quoted\"", "'single'", " lead", "trail ",     "a=b=c",
                                "a\"b",       "",         "\"",    "C:\\a\\b\\", "ünïcödé 日本"};
    TOnwFile ini(file);
    for (int i = 0; i < values.size(); ++i) ini.WriteString("S", QStringLiteral("k%1").arg(i), values[i]);
    ASSERT_TRUE(ini.UpdateFile());
    const TOnwFile back(file);
    // Section and key are asked for in the other case on purpose. The default "?" keeps a lost key
    // from passing as the empty value at index 6.
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(back.ReadString("s", QStringLiteral("K%1").arg(i), "?"), values[i]) << i;

    // Reading strips exactly one pair, of either kind, only when both ends match.
    ASSERT_TRUE(WriteFile(file, "[S]\r\na=\"\"x\"\"\r\nb='y'\r\nc=\"z'\r\nd=\"w\"v\"\r\n"));
    const TOnwFile other(file);
    EXPECT_EQ(other.ReadString("S", "a", ""), QStringLiteral("\"x\""));
    EXPECT_EQ(other.ReadString("S", "b", ""), QStringLiteral("y"));
    EXPECT_EQ(other.ReadString("S", "c", ""), QStringLiteral("\"z'"));
    // Only the outer pair goes: "w"v" becomes w"v, with the inner quote left as it is.
    EXPECT_EQ(other.ReadString("S", "d", ""), QStringLiteral("w\"v"));
}

TEST(OnwFile, CommaText)
{
    struct Case {
        QString text;
        QStringList items;
    };
    // Empty text is no items, while a quoted empty string is one empty item and a trailing comma
    // adds an empty last one. Inside quotes a doubled quote stands for one.
    const QList<Case> cases = {
        {"", {}},
        {"relativepath", {"relativepath"}},
        {"relativepath,ectdNum,seq", {"relativepath", "ectdNum", "seq"}},
        {"\"a,b\",c", {"a,b", "c"}},
        {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {"a b", {"a", "b"}}, // a blank separates unquoted items
        {"a, b ,c", {"a", "b", "c"}},
        {"a,", {"a", ""}},
        {"\"\"", {""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FromCommaText(c.text), c.items) << c.text.toStdString();
    }
    // Only the round trip is required here, not the exact text produced. The trailing empty item
    // and the empty list must stay distinct.
    for (const QStringList& items :
         {QStringList{"relativepath", "a,b", "x y", "q\"t", ""}, QStringList{"one"}, QStringList{}}) {
        EXPECT_EQ(FromCommaText(ToCommaText(items)), items) << ToCommaText(items).toStdString();
    }
}

// Only a small regular file is read: a link to a device, a pipe with no writer, a folder or a file
// of megabytes is refused at once (never waited on, never read whole), a missing file is missing.
TEST(OnwFile, OnlySmallRegularFilesAreRead)
{
    QTemporaryDir dir;
    TOpenInNewWindowInfo info;
    info.RelativePath = QStringLiteral("/subs/0001/m1/a.pdf");
    const QString good = WriteOpenInNewWindowInfo(info, dir.path());
    ASSERT_FALSE(good.isEmpty());
    const QString linkToGood = dir.filePath("good-link.onw");
    ASSERT_TRUE(QFile::link(good, linkToGood));
    const QString zero = dir.filePath("zero.onw");
    // This device never reports an end, so reading until end of file would not finish.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString fifo = dir.filePath("pipe.onw");
    // Opening a pipe for reading normally blocks until a writer appears, so the file type has to
    // be dealt with before any blocking open.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath("folder.onw");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString big = dir.filePath("big.onw");
    // The text around the filler takes 23 bytes, so this file is kMaxSize + 23 bytes long and the
    // one below, with 40 fewer filler bytes, is kMaxSize - 17.
    ASSERT_TRUE(WriteFile(big, "[OINW]\r\nrelativepath=" + QByteArray(int(TOnwFile::kMaxSize), 'x') + "\r\n"));
    const QString justFits = dir.filePath("fits.onw");
    ASSERT_TRUE(
        WriteFile(justFits, "[OINW]\r\nrelativepath=" + QByteArray(int(TOnwFile::kMaxSize) - 40, 'y') + "\r\n"));

    // Refused and Missing are separate results, so a caller can tell a file that was turned down
    // from one that is not there. Links are judged by their target.
    const struct {
        const char* name;
        QString file;
        TOnwFile::Status status;
        bool hasPath;
    } cases[] = {
        {"a hand-off file written here", good, TOnwFile::Read, true},
        {"a link to a hand-off file", linkToGood, TOnwFile::Read, true},
        {"a file just below the limit", justFits, TOnwFile::Read, true},
        {"a link to /dev/zero", zero, TOnwFile::Refused, false},
        {"a pipe nobody writes to", fifo, TOnwFile::Refused, false},
        {"a folder", folder, TOnwFile::Refused, false},
        {"a file past the limit", big, TOnwFile::Refused, false},
        {"no file", dir.filePath("absent.onw"), TOnwFile::Missing, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer clock;
        clock.start();
        const TOpenInNewWindowInfo read = ReadOpenInNewWindowInfo(c.file);
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_EQ(read.FileStatus, c.status);
        EXPECT_EQ(!read.RelativePath.isEmpty(), c.hasPath);
        // A file that was not read must leave the fields at their defaults, with no partly filled
        // result.
        if (c.status != TOnwFile::Read) {
            EXPECT_EQ(read.JumpToPDFPageIndex, 0);
            EXPECT_FALSE(read.IsHandshake);
        }
    }
}

// The application's folders travel as comma text, blanks and commas in names included; a file
// without the key (written by an earlier program) reads as having none.
TEST(OnwFile, ApplicationFoldersRoundTripAndAreOptional)
{
    QTemporaryDir dir;
    TOpenInNewWindowInfo info;
    info.RelativePath = QStringLiteral("/subs/app one/0001/m1/a.pdf");
    // Both names need quoting, so the comma text starts and ends with a quote. The reader's
    // stripping of one outer pair would damage the list unless the writer protects the whole
    // value.
    info.ApplicationFolders = {QStringLiteral("/subs/app one"), QStringLiteral("/subs/other,app")};
    const QString file = WriteOpenInNewWindowInfo(info, dir.path());
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(ReadOpenInNewWindowInfo(file).ApplicationFolders, info.ApplicationFolders);
    // The leading line end proves that the key starts a line of its own.
    EXPECT_TRUE(QString::fromUtf8(ReadFile(file)).contains("\r\napplicationfolders="));

    info.ApplicationFolders.clear();
    const QString without = WriteOpenInNewWindowInfo(info, dir.path());
    // An empty list leaves the key out entirely instead of writing it with no value.
    EXPECT_FALSE(QString::fromUtf8(ReadFile(without)).contains("applicationfolders"));
    EXPECT_TRUE(ReadOpenInNewWindowInfo(without).ApplicationFolders.isEmpty());
    // The absent key is no error: the status is still Read.
    EXPECT_EQ(ReadOpenInNewWindowInfo(without).FileStatus, TOnwFile::Read);
}
