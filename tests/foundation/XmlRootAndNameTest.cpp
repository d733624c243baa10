/*
 * Checks three things a document must keep straight while it changes: the file name it reports, a
 * root taken over from another document, and the names of its elements. The tests change a
 * document through the facade and then look at it from several sides: through node handles,
 * through XPath and in the bytes it saves. Handles refer into their document, so a source is
 * destroyed on purpose to show that a copied root does not depend on it.
 */
#include "foundation/Xml.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace xml;

TEST(XmlDocument, FileNameIsThePathLoadedFrom)
{
    QTemporaryDir dir;
    // The directory "seq 0001" does not exist yet, so the write below succeeds only if WriteFile
    // creates it.
    const QString path = dir.filePath("seq 0001/index.xml"); // a space is kept as written
    ASSERT_TRUE(testsupport::WriteFile(path, "<root><a/></root>"));
    Document d;
    ASSERT_TRUE(d.load(path));
    EXPECT_EQ(d.fileName(), path);
    // A node reports the name of the document it belongs to, so the name is reachable from deep in
    // the tree.
    EXPECT_EQ(d.documentElement().firstChildElement().documentFileName(), path);

    Document fromBytes;
    // Here the path is just a name: the content comes from the bytes.
    ASSERT_TRUE(fromBytes.loadFromBytes("<root/>", nullptr, "/x/y.xml"));
    EXPECT_EQ(fromBytes.fileName(), "/x/y.xml");
    fromBytes.setFileName("/z.xml");
    EXPECT_EQ(fromBytes.fileName(), "/z.xml");
    EXPECT_EQ(fromBytes.documentElement().documentFileName(), "/z.xml");

    Document moved = std::move(d);
    EXPECT_EQ(moved.fileName(), path);

    Document empty;
    // A document without a tree keeps no name; setting one is ignored and does not make it
    // non-null.
    empty.setFileName("/ignored.xml");
    EXPECT_TRUE(empty.isNull());
    EXPECT_EQ(empty.fileName(), "");
}

TEST(XmlDocument, RootCopiedFromAnotherDocument)
{
    // The copy must work both where there is no tree yet and where an old root, with its own
    // namespace, has to give way.
    for (const char* target : {"null", "loaded"}) {
        SCOPED_TRACE(target);
        Document dst;
        if (QString(target) == "loaded") {
            ASSERT_TRUE(dst.loadFromBytes(R"(<old xmlns:o="urn:o"><o:x/></old>)", nullptr, "/old.xml"));
        }
        {
            Document src;
            ASSERT_TRUE(
                src.loadFromBytes(R"(<eu:root xmlns:eu="urn:eu" a="1"><eu:child>t</eu:child><plain/></eu:root>)"));
            Node root = dst.createRootCopyOf(src.documentElement());
            EXPECT_EQ(root, dst.documentElement());
        } // the source is gone; the copy belongs to the target
        const Node root = dst.documentElement();
        EXPECT_EQ(root.name(), "eu:root");
        EXPECT_EQ(root.attribute("a"), "1");
        EXPECT_EQ(root.selectText("eu:child"), "t") << "the prefixes of the new root are found by XPath";
        EXPECT_TRUE(root.selectSingleNode("plain"));
        const QString text = QString::fromUtf8(dst.toBytes(false));
        EXPECT_TRUE(text.contains(R"(xmlns:eu="urn:eu")"));
        EXPECT_FALSE(text.contains("old"));
    }
    // Copying a null node gives a null root and leaves the target null.
    Document dst;
    EXPECT_TRUE(dst.createRootCopyOf(Node()).isNull());
    EXPECT_TRUE(dst.isNull());
}

TEST(XmlNode, SetName)
{
    Document d;
    ASSERT_TRUE(d.loadFromBytes(R"(<r xmlns:eu="urn:eu" xmlns="urn:default"><eu:a/><b/><c/></r>)"));
    Node r = d.documentElement();
    // Renaming settles the namespace from the new prefix. With "eu" declared on the root, "eu:b2"
    // splits into prefix and local name b2; "zz" is declared nowhere, so "zz:c2" stays whole as
    // the local name and XPath is not tried on it.
    const struct {
        const char* from;
        const char* to;
        const char* localName;
        bool byXPath;
    } cases[] = {
        {"eu:a", "renamed", "renamed", true}, // leaves its namespace
        {"b", "eu:b2", "b2", true}, // joins the declared one
        {"c", "zz:c2", "zz:c2", false}, // undeclared prefix: written as given
    };
    for (const auto& c : cases) {
        Node n = r.firstChildElement(c.from);
        ASSERT_TRUE(n) << c.from;
        n.setName(c.to);
        EXPECT_EQ(n.name(), c.to);
        EXPECT_EQ(n.localName(), c.localName);
        if (c.byXPath) {
            EXPECT_EQ(r.selectSingleNode(c.to), n) << c.to;
        }
    }
    // Saving and reading again shows that the new names reached the written document, the one with
    // the undeclared prefix included.
    Document back;
    ASSERT_TRUE(back.loadFromBytes(d.toBytes(false)));
    QStringList names;
    for (const Node& n : back.documentElement().childElements()) names << n.name();
    EXPECT_EQ(names, QStringList({"renamed", "eu:b2", "zz:c2"}));
}
