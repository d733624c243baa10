// The XML facade against hostile documents: no entity is expanded, no external entity or
// XInclude is loaded, and only regular files of bounded size are read.

#include "foundation/FileHelpers.h"
#include "foundation/Xml.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(XmlHostile, EntityReferencesReadAsWrittenInTextAndAttributes)
{
    xml::Document doc;
    // The entity e has a declared value, so a parser that substituted it would give "1EXPANDED2c".
    // The expected text is joined from plain text, the reference as written and the CDATA section:
    // "1", "&e;", "2", then "c".
    ASSERT_TRUE(
        doc.loadFromBytes("<!DOCTYPE r [<!ENTITY e \"EXPANDED\">]><r a=\"x&e;y\"><t>1&e;2<![CDATA[c]]></t></r>"));
    const xml::Node r = doc.documentElement();
    EXPECT_EQ(r.firstChildElement("t").text(), "1&e;2c");
    EXPECT_EQ(r.text(), "1&e;2c");
    EXPECT_EQ(r.attribute("a"), "x&e;y");
    EXPECT_EQ(r.selectText("./t"), "1&e;2c");
}

TEST(XmlHostile, DocumentsWhoseEntitiesWouldBlowUpAreRefused)
{
    // Quadratic: 50 kB referenced 5,000 times would be 250 MB.
    const QByteArray quadratic = "<!DOCTYPE r [<!ENTITY big \"" + QByteArray(50000, 'a') + "\">]><r>"
        + QByteArray("&big;").repeated(5000) + "</r>";
    // In an attribute too.
    const QByteArray inAttribute = "<!DOCTYPE r [<!ENTITY big \"" + QByteArray(50000, 'a') + "\">]><r a=\""
        + QByteArray("&big;").repeated(5000) + "\"/>";
    // Nested growth: l0 is "lol" and each later level refers ten times to the one below it. Fully
    // expanded, l9 would be 10^9 copies of three characters, about 3 GB, from a document of less
    // than 1 kB.
    QByteArray laughs = "<!DOCTYPE r [<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 9; ++i)
        laughs +=
            QStringLiteral("<!ENTITY l%1 \"%2\">").arg(i).arg(QStringLiteral("&l%1;").arg(i - 1).repeated(10)).toUtf8();
    laughs += "]><r>&l9;</r>";
    for (const QByteArray& bytes : {quadratic, inAttribute, laughs}) {
        // A new document and error for each input, so a message or a tree left from the previous
        // one cannot make the checks pass.
        xml::Document doc;
        xml::ParseError e;
        EXPECT_FALSE(doc.loadFromBytes(bytes, &e));
        EXPECT_FALSE(e.message.isEmpty());
        EXPECT_TRUE(doc.isNull());
    }
    // A few small entities are fine.
    xml::Document fine;
    EXPECT_TRUE(fine.loadFromBytes("<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;&e;&e;</r>"));
}

TEST(XmlHostile, ExternalEntitiesAndXIncludeAreNotLoaded)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(testsupport::WriteFile(tmp.filePath("secret.txt"), "SECRET"));
    const QByteArray secretUrl = "file://" + QFile::encodeName(tmp.filePath("secret.txt"));
    // Three ways to pull in the file: a general entity used in the content, a parameter entity
    // used inside the DTD itself, and an XInclude that asks for the file as text.
    const QByteArray docs[] = {
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + secretUrl + "\">]><r>&x;</r>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + secretUrl + "\"> %p;]><r/>",
        "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"" + secretUrl + "\" parse=\"text\"/></r>",
    };
    for (const QByteArray& bytes : docs) {
        xml::Document doc;
        // The third argument gives the bytes a name beside secret.txt; doc.xml itself is not
        // written to disk.
        if (!doc.loadFromBytes(bytes, nullptr, tmp.filePath("doc.xml"))) continue; // refusing is fine too
        EXPECT_FALSE(doc.documentElement().text().contains("SECRET"));
        // The serialised form covers the whole document, so the secret would also show up where
        // the text of the root does not reach.
        EXPECT_FALSE(QString::fromUtf8(doc.toBytes(false)).contains("SECRET"));
    }
}

TEST(XmlHostile, OnlyRegularFilesOfBoundedSizeAreRead)
{
    QTemporaryDir tmp;
    const QString fifo = tmp.filePath("fifo.xml");
    // Opening a pipe for reading normally waits for a writer. There is none here, so a loader that
    // simply opened the path would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    // /dev/zero has no end, so a loader reading up to the end of the file would not stop. Both
    // links check that the target is judged, not the link.
    ASSERT_TRUE(QFile::link("/dev/zero", tmp.filePath("zero.xml")));
    ASSERT_TRUE(QFile::link(fifo, tmp.filePath("tofifo.xml")));
    // The last entry is the temporary directory itself: it exists and can be opened, but is not a
    // regular file.
    for (const QString& name : {QStringLiteral("fifo.xml"), QStringLiteral("zero.xml"), QStringLiteral("tofifo.xml"),
                                QStringLiteral("/dev/zero"), QStringLiteral("missing.xml"), QString(tmp.path())}) {
        // Absolute names, which are the device and the directory, are taken as they stand; the
        // others are placed in the temporary directory.
        const QString path = name.startsWith('/') ? name : tmp.filePath(name);
        xml::Document doc;
        xml::ParseError e;
        EXPECT_FALSE(doc.load(path, &e)) << path.toStdString();
        EXPECT_FALSE(e.message.isEmpty()) << path.toStdString();
    }
    QString why;
    // The file is refused for its kind, before size matters: a pipe has no content to measure
    // against the limit of 100.
    EXPECT_FALSE(ReadBoundedRegularFile(fifo, 100, &why).has_value());
    EXPECT_TRUE(why.contains("pipe")) << why.toStdString();
    // The file has 3 + 200 + 4 = 207 bytes, which is over the limit of 100 and under the limit of
    // 1000 used below.
    ASSERT_TRUE(testsupport::WriteFile(tmp.filePath("big.xml"), "<r>" + QByteArray(200, 'x') + "</r>"));
    // The same string is passed again, so this call must replace the message about the pipe for
    // the next check to hold.
    EXPECT_FALSE(ReadBoundedRegularFile(tmp.filePath("big.xml"), 100, &why).has_value());
    EXPECT_TRUE(why.contains("larger")) << why.toStdString();
    EXPECT_EQ(ReadBoundedRegularFile(tmp.filePath("big.xml"), 1000).value_or(QByteArray()).size(), 207);
    xml::Document ok;
    EXPECT_TRUE(ok.load(tmp.filePath("big.xml")));
}

TEST(XmlHostile, FilesAreReadWholeAcrossReadBlocksInEveryEncoding)
{
    // Long enough to be read in several blocks, with a character of several bytes placed across
    // the first block's end (64 KiB) in UTF-8.
    const QString filler = QString(65536 - 60, QLatin1Char('a'));
    const QString text = filler + QStringLiteral("é€ü") + QString(70000, QLatin1Char('b')) + QStringLiteral("ß");
    QTemporaryDir tmp;
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // FF FE marks little-endian UTF-16. The units appended below are in the byte order of the
    // host, so this case expects a little-endian machine.
    QByteArray utf16 = "\xFF\xFE";
    const QString utf16Text =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r a=\"é\"><t>") + text + QStringLiteral("</t></r>");
    // Sizes of a QString count 16-bit units, so the number of bytes is twice that.
    utf16.append(reinterpret_cast<const char*>(utf16Text.utf16()), utf16Text.size() * 2);
    QString latinText = text;
    latinText.replace(QStringLiteral("€"), QString()); // not in ISO-8859-1
    // The first case is composed as a QString and encoded at the end. The second is built from
    // bytes, so its é is written directly as the one byte E9.
    const Case cases[] = {
        {"utf8", ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r a=\"é\"><t>" + text + "</t></r>").toUtf8()},
        {"latin1",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\xE9\"><t>" + latinText.toLatin1() + "</t></r>"},
        {"utf16", utf16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tmp.filePath(QString::fromLatin1(c.name) + ".xml");
        ASSERT_TRUE(testsupport::WriteFile(path, c.bytes));
        xml::Document fromFile;
        xml::ParseError e;
        ASSERT_TRUE(fromFile.load(path, &e)) << e.message.toStdString();
        // The Latin-1 file was written without the euro sign, so it is compared with the text that
        // lacks it.
        const QString expected = QByteArray(c.name) == "latin1" ? latinText : text;
        EXPECT_EQ(fromFile.documentElement().firstChildElement("t").text(), expected);
        EXPECT_EQ(fromFile.documentElement().attribute("a"), QStringLiteral("é"));
        EXPECT_EQ(fromFile.fileName(), path);
    }
    // Cut short inside an element: refused with the parser's message, not taken as complete.
    const QString cut = tmp.filePath("cut.xml");
    // 100,000 characters carry the text past the first 64 KiB, so the missing end tags come to
    // light only after a full block was accepted.
    ASSERT_TRUE(testsupport::WriteFile(cut, "<r><t>" + QByteArray(100000, 'x')));
    xml::Document doc;
    xml::ParseError e;
    EXPECT_FALSE(doc.load(cut, &e));
    EXPECT_FALSE(e.message.isEmpty());
    EXPECT_TRUE(doc.isNull());
}
