// The viewer's path and address rules: relative paths by sequence folder, by module folder, by
// address; the level cutter; the callback filled and its "path=" moved out of a sequence folder.

#include "pdfviewer/ViewerPaths.h"

#include <gtest/gtest.h>

namespace {

TViewerPaths Local(const QString& current = QStringLiteral("D:\\elsewhere"))
{
    TViewerPaths p;
    p.CurrentDirectory = current;
    return p;
}

} // namespace

TEST(ViewerPaths, RelativePathBySequenceFolder)
{
    struct Case {
        const char* input;
        const char* eCTDNum;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\subs\\123456\\0003\\m1\\us\\cover.pdf", "", "0003\\m1\\us\\cover.pdf"},
        {"/data/subs/123456/0003/m1/us/cover.pdf", "", "0003\\m1\\us\\cover.pdf"},
        // The lowest sequence number in the path wins, not the leftmost folder.
        {"C:\\subs\\0005\\x\\0002\\m2\\a.pdf", "", "0002\\m2\\a.pdf"},
        // No sequence folder: the part after the application number, when a sequence follows.
        {"C:\\cache\\123456\\x\\0003a\\b.pdf", "123456", "C:\\cache\\123456\\x\\0003a\\b.pdf"},
        // With an empty application number the first "\" is looked for.
        {"C:\\docs\\plain.pdf", "", "C:\\docs\\plain.pdf"},
    };
    for (const Case& c : cases) {
        TViewerPaths p = Local();
        p.eCTDNum = QString::fromUtf8(c.eCTDNum);
        EXPECT_EQ(p.GetRelativePathBySequenceNumber(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected))
            << c.input;
    }
}

TEST(ViewerPaths, ACurrentFolderOnTheSameDriveOnlyIsNoCommonFolder)
{
    // Sharing only the drive (or the file-system root) with the current folder says nothing about
    // the application: the sequence folder decides.
    TViewerPaths p = Local(QStringLiteral("C:\\Program Files\\Corvane"));
    p.RelativePathVariable = QStringLiteral("C:\\subs\\0001\\m1\\a.pdf");
    EXPECT_EQ(p.GetRelativePathBySequenceNumber(QStringLiteral("C:\\subs\\0003\\m2\\b.pdf")),
              QStringLiteral("0003\\m2\\b.pdf"));
    TViewerPaths q = Local(QStringLiteral("/usr/bin"));
    EXPECT_EQ(q.GetRelativePathBySequenceNumber(QStringLiteral("/data/0004/m3/c.pdf")),
              QStringLiteral("0004\\m3\\c.pdf"));
    // Below the current folder: the part under it.
    TViewerPaths r = Local(QStringLiteral("/data/app"));
    EXPECT_EQ(r.GetRelativePathBySequenceNumber(QStringLiteral("/data/app/0004/m3/c.pdf")),
              QStringLiteral("0004\\m3\\c.pdf"));
}

TEST(ViewerPaths, RelativePathOfAddresses)
{
    TViewerPaths p = Local();
    EXPECT_EQ(p.GetRelativePath(QStringLiteral("http://h/getDocumentServlet?x=1&relativepath=0002/m3/32-s/doc.pdf}")),
              QStringLiteral("0002/m3/32-s/doc.pdf"));
    EXPECT_EQ(p.GetRelativePath(QStringLiteral("HTTPS://h/x?RelativePath=0001\\m1\\a.pdf")),
              QStringLiteral("0001\\m1\\a.pdf"));
    EXPECT_EQ(TViewerPaths::RelativePathVariableOf(QStringLiteral("http://h/?relativepath=0001/m1/us/cover.pdf}")),
              QStringLiteral("0001/m1/us/cover.pdf"));

    // An address below the callback's root: taken relative to the own document's folder.
    p.CallbackFnURL = QStringLiteral("http://h/app/getDocumentServlet?relativepath={1}");
    p.RelativePath = QStringLiteral("http://h/app/getDocumentServlet?relativepath=0003\\m2\\a.pdf");
    // (joined with "/", which the link rules turn into "\" afterwards)
    EXPECT_EQ(p.GetRelativePath(QStringLiteral("http://h/app/b.pdf")), QStringLiteral("0003/m2/b.pdf"));
    // The own document itself such an address: no endless loop.
    p.RelativePath = QStringLiteral("http://h/app/own.pdf");
    EXPECT_FALSE(p.GetRelativePath(QStringLiteral("http://h/app/0002/m1/b.pdf")).isEmpty());
}

TEST(ViewerPaths, ByModuleFolderAndLevels)
{
    TViewerPaths p = Local();
    p.RelativeSequence = QStringLiteral("0003");
    EXPECT_EQ(p.GetRelativePathByMoudle(QStringLiteral("C:\\x\\m2\\24\\a.pdf")), QStringLiteral("0003\\m2\\24\\a.pdf"));
    EXPECT_EQ(p.GetRelativePathByMoudle(QStringLiteral("x\\0003\\m2\\a.pdf")), QStringLiteral("x\\0003\\m2\\a.pdf"));
    EXPECT_EQ(p.GetRelativePathByMoudle(QStringLiteral("C:\\x\\other\\a.pdf")), QStringLiteral("C:\\x\\other\\a.pdf"));

    EXPECT_EQ(GetPartialStrByLevel(QStringLiteral("0003\\m1\\us\\cover.pdf"), '\\', 1), QStringLiteral("0003\\m1"));
    EXPECT_EQ(GetPartialStrByLevel(QStringLiteral("0003\\m1\\us\\cover.pdf"), '\\', 0), QStringLiteral("0003\\m1\\us"));
    EXPECT_EQ(GetPartialStrByLevel(QStringLiteral("0003\\m1"), '\\', 3), QString());
    EXPECT_EQ(GetPartialStrByLevel(QStringLiteral("a\\b"), '\\', -1), QStringLiteral("a\\b"));
    EXPECT_EQ(GetDuplicateCharsCount('\\', QStringLiteral("a\\b\\c")), 2);
}

TEST(ViewerPaths, CallbackAddresses)
{
    TViewerPaths p = Local();
    p.CallbackParamList = {QStringLiteral("relativepath")};
    const QString callback =
        QStringLiteral("http://h/getDocumentServlet?path=%2Fapps%2F123456%2F0003||&relativepath={1}");
    EXPECT_EQ(
        p.TransformURL(callback, {QStringLiteral("0001\\m1\\us\\cover.pdf")}),
        QStringLiteral("http://h/getDocumentServlet?path=%2Fapps%2F123456||&relativepath=0001\\m1\\us\\cover.pdf"));
    EXPECT_EQ(p.GetJumpToURL(callback, QStringLiteral("HTTPS://x/y.pdf")), QStringLiteral("HTTPS://x/y.pdf"));
    EXPECT_EQ(p.GetJumpToURL(callback, QStringLiteral("0002\\a.pdf")),
              QStringLiteral("http://h/getDocumentServlet?path=%2Fapps%2F123456||&relativepath=0002\\a.pdf"));

    // A "path=" ending in a module folder stays; placeholders stay unfilled when the counts differ.
    const QString m1 = QStringLiteral("http://h/s?path=%2Fapps%2Fm1||&RELATIVEPATH={1}&seq={2}");
    p.CallbackParamList = {QStringLiteral("relativepath"), QStringLiteral("seq")};
    EXPECT_EQ(p.TransformURL(m1, {QStringLiteral("a.pdf")}), m1);
    EXPECT_EQ(p.TransformURL(m1, {QStringLiteral("a.pdf"), QStringLiteral("0002")}),
              QStringLiteral("http://h/s?path=%2Fapps%2Fm1||&relativepath=a.pdf&seq=0002"));
    // A trailing "/" after the sequence folder goes too.
    p.CallbackParamList = {};
    EXPECT_EQ(p.TransformURL(QStringLiteral("http://h/s?path=%2Fa%2F0003%2F||"), {}),
              QStringLiteral("http://h/s?path=%2Fa%2F||"));
}
