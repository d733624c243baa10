/*
 * Pins down what callers may rely on in the XML facade, from parsing through navigation, XPath
 * queries and editing to saving. Most tests parse a small literal with parse(), work on node
 * handles and compare plain strings; files in a temporary directory are used where reading from
 * disk matters. Handles point into their document, so the document has to outlive them. Several
 * tests run the same queries in two rounds, since state kept between queries could make the second
 * answer differ from the first.
 */
#include "foundation/Xml.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <vector>

using namespace xml;

namespace {

// Failure is reported with EXPECT because the ASSERT macros of GoogleTest return without a value
// and cannot be used in a function that returns one. After a failure the caller goes on with
// whatever document it gets, so a test that needs a tree has to check for itself.
Document parse(const QByteArray& text)
{
    Document d;
    ParseError e;
    EXPECT_TRUE(d.loadFromBytes(text, &e)) << e.message.toStdString();
    return d;
}

} // namespace

TEST(Xml, NamesAreComparedAsWrittenWithPrefix)
{
    // The xlink namespace address is misspelt, as submissions sometimes have it.
    Document d = parse(R"(<?xml version="1.0"?>
<eu:eu-backbone xmlns:eu="http://europa.eu.int" xmlns:xlink="http://www.w3c.org/1999/xlink">
  <eu:envelope><leaf ID="a1" xlink:href="m1/eu/cover.pdf" operation="new"/></eu:envelope>
</eu:eu-backbone>)");
    Node root = d.documentElement();
    EXPECT_EQ(root.name(), "eu:eu-backbone");
    EXPECT_EQ(root.localName(), "eu-backbone");
    Node env = root.firstChildElement();
    EXPECT_EQ(env.name(), "eu:envelope");
    // The name is compared with its prefix, so "envelope" does not find "eu:envelope".
    EXPECT_TRUE(root.firstChildElement("envelope").isNull()) << "unprefixed name must not match";
    Node leaf = env.firstChildElement("leaf");
    EXPECT_EQ(leaf.attribute("xlink:href"), "m1/eu/cover.pdf");
    // A missing attribute reads as an empty string. Where missing and empty must be told apart,
    // hasAttribute is the call to use.
    EXPECT_EQ(leaf.attribute("href"), "");
    EXPECT_TRUE(leaf.hasAttribute("ID"));
}

// The children of `n` in short: <name> for an element, [text], {CDATA}, # for a comment, ? for a
// processing instruction.
QString Outline(const Node& n)
{
    QString out;
    // A null handle ends the loop. Processing instructions and CDATA are told apart by the libxml2
    // node type; a node that fits none of the tests lands in the last branch and is shown in
    // square brackets as if it were text.
    for (Node c = n.firstChild(); c; c = c.nextSibling()) {
        if (c.isElement())
            out += QLatin1Char('<') + c.name() + QLatin1Char('>');
        else if (c.isComment())
            out += QLatin1Char('#');
        else if (c.raw()->type == XML_PI_NODE)
            out += QLatin1Char('?');
        else if (c.raw()->type == XML_CDATA_SECTION_NODE)
            out += QLatin1Char('{') + c.text() + QLatin1Char('}');
        else
            out += QLatin1Char('[') + c.text() + QLatin1Char(']');
    }
    return out;
}

TEST(Xml, NamespaceDeclarationsAreListedFirstAsAttributes)
{
    Document d = parse(R"(<root b="2" xmlns="urn:default" xmlns:x="urn:x" a="1"/>)");
    const auto attrs = d.documentElement().attributes();
    // The source mixes the two kinds: b, xmlns, xmlns:x, a. The declarations come first in the
    // list, and the ordinary attributes follow in the order written, b before a.
    ASSERT_EQ(attrs.size(), 4);
    EXPECT_EQ(attrs[0].first, "xmlns");
    EXPECT_EQ(attrs[0].second, "urn:default");
    EXPECT_EQ(attrs[1].first, "xmlns:x");
    EXPECT_EQ(attrs[2].first, "b");
    EXPECT_EQ(attrs[3].first, "a");
    EXPECT_EQ(d.documentElement().attribute("xmlns:x"), "urn:x");
}

TEST(Xml, BlankTextNodesAreRemovedSoFirstChildIsAnElement)
{
    // As written, the root has five children: blank, b, blank, c, blank. The three blank ones are
    // dropped, which leaves the two elements counted below.
    Document d = parse("<a>\n  <b> keep </b>\n  <c/>\n</a>");
    Node a = d.documentElement();
    EXPECT_TRUE(a.firstChild().isElement());
    EXPECT_EQ(a.firstChild().name(), "b");
    EXPECT_EQ(a.firstChild().nextSibling().name(), "c");
    EXPECT_EQ(a.firstChild().text(), " keep ") << "non-blank text is kept as written";
    EXPECT_EQ(a.children().size(), 2);
}

// Only text that is blank as a whole goes: blanks that run into other text stay, wherever the
// reading's blocks happen to end, from a file or from memory.
TEST(Xml, BlanksJoiningOtherTextAreKept)
{
    // Longer than 64 KiB, so the run of blanks cannot fit in one block of that size, and whether
    // it is blank as a whole is known only after a later block.
    const QString spaces(70000, QLatin1Char(' '));
    struct Case {
        QByteArray body;
        QString outline;
    };
    // Text is judged after character references are resolved: &#32; is a space and goes with the
    // blanks around it, while &#65; is "A" and keeps them. A CDATA section stays even when it
    // holds just a blank, and the blanks beside it go. A comment or an element ends a run of text,
    // so "x<b/>   <c/>y" loses the three blanks in the middle.
    const Case cases[] = {
        {"foo&amp;  <b/>", "[foo&  ]<b>"},
        {"  &amp; x", "[  & x]"},
        {"  <![CDATA[ ]]>  ", "{ }"},
        {" <!--c--> text ", "#[ text ]"},
        {"x<b/>   <c/>y", "[x]<b><c>[y]"},
        {"\n  <b/>\n", "<b>"},
        {"  &#32;  <b/>", "<b>"},
        {"  &#65;  <b/>", "[  A  ]<b>"},
        {" x ", "[ x ]"},
        {"\t\r\n <?pi x?> ", "?"},
        {spaces.toUtf8() + "z", "[" + spaces + "z]"},
        {spaces.toUtf8() + "<b/>" + spaces.toUtf8(), "<b>"},
        {"z" + spaces.toUtf8() + "<b/>", "[z" + spaces + "]<b>"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("blanks.xml");
    for (const Case& c : cases) {
        // The text before the body is padding + 11 bytes long: 4 for the opening of the comment, 3
        // for its end, 1 for the line break and 3 for <a>. The paddings thus start the body at 11
        // and, around the 64 KiB mark, 29 bytes before it, 3 before it, exactly on it and 2 after
        // it. In the last case the mark falls inside the <a> tag.
        for (int padding : {0, 65536 - 40, 65536 - 14, 65536 - 11, 65536 - 9}) {
            const QByteArray text = "<!--" + QByteArray(padding, 'p') + "-->\n<a>" + c.body + "</a>";
            Document fromMemory = parse(text);
            testsupport::WriteFile(path, text);
            Document fromFile;
            // The file is written again under the same name for each combination, so it has to be
            // loaded before the next turn of the loop.
            ASSERT_TRUE(fromFile.load(path));
            const QString& expected = c.outline;
            // Both ways of reading must give the same outline. Just 40 bytes of the body are
            // printed, because some bodies are 70,000 blanks long or more.
            EXPECT_EQ(Outline(fromMemory.documentElement()), expected) << c.body.left(40).constData() << padding;
            EXPECT_EQ(Outline(fromFile.documentElement()), expected) << c.body.left(40).constData() << padding;
        }
    }
}

TEST(Xml, XPathWithPrefixesAndDefaultNamespace)
{
    Document d = parse(R"(<ectd:ectd xmlns:ectd="http://www.ich.org/ectd" xmlns:xlink="http://www.w3c.org/1999/xlink">
  <m2-common-technical-document-summaries><leaf ID="x" xlink:href="a.pdf"><title>T</title></leaf></m2-common-technical-document-summaries>
</ectd:ectd>)");
    // A path that starts with a slash begins at the document, whichever node the query is called
    // on. The prefix comes from the declarations in the document; the caller registers nothing.
    EXPECT_EQ(d.documentElement().selectNodes("/ectd:ectd/m2-common-technical-document-summaries/leaf").size(), 1);
    EXPECT_EQ(d.documentElement().selectText("//leaf/@xlink:href"), "a.pdf");

    // In XPath 1.0 a name without prefix means no namespace, so a standard engine would not find
    // these elements under their default namespace. The facade lets plain names match them.
    Document def = parse(
        R"(<fda-regional xmlns="http://www.ich.org/fda"><admin><applicant-info><id>123</id></applicant-info></admin></fda-regional>)");
    EXPECT_EQ(def.documentElement().selectText("admin/applicant-info/id"), "123");
    EXPECT_EQ(def.documentElement().selectNodes("//id").size(), 1);
    // The default namespace is still written when saved.
    EXPECT_TRUE(QString::fromUtf8(def.toBytes(false)).contains(R"(xmlns="http://www.ich.org/fda")"));
}

// Queries reuse one context and the compiled expressions: a prefix bound in one document must
// not resolve in the next, predicates keep their positions, and a bad expression stays harmless.
TEST(Xml, RepeatedQueriesSeeOnlyTheirOwnDocument)
{
    // The first two documents bind the same prefix to different addresses, and the third does not
    // bind it at all. A binding left over from one query would therefore show up as a wrong or an
    // unexpected match.
    Document a = parse(R"(<r xmlns:p="urn:a"><p:x>in a</p:x><i>1</i><i>2</i><i>3</i></r>)");
    Document b = parse(R"(<r xmlns:p="urn:b"><p:x>in b</p:x></r>)");
    Document c = parse(R"(<r><x>plain</x><q:y xmlns:q="urn:b">other</q:y></r>)");
    // The second round repeats the same expressions once they have already been used on all three
    // documents.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(a.documentElement().selectText("p:x"), "in a");
        EXPECT_EQ(b.documentElement().selectText("p:x"), "in b") << "the prefix is bound by this document";
        EXPECT_EQ(c.documentElement().selectText("q:y"), "other");
        // An unbound prefix gives an empty result, not a failure the caller has to handle.
        EXPECT_EQ(c.documentElement().selectNodes("p:y").size(), 0) << "no binding left from an earlier query";
        EXPECT_EQ(c.documentElement().selectText("x"), "plain");
        EXPECT_EQ(a.documentElement().selectText("i[2]"), "2");
        EXPECT_EQ(a.documentElement().selectText("i[last()]"), "3");
        // An expression may yield a number instead of nodes; selectText gives it as text.
        EXPECT_EQ(a.documentElement().selectText("count(i)"), "3");
        // The bracket is left open, so the expression cannot be compiled. The result is an empty
        // list, and the next round must still work.
        EXPECT_TRUE(a.documentElement().selectNodes("i[").isEmpty());
    }
    {
        // The inner scope destroys this document right after a query, so anything still pointing
        // into it would be used by the query that follows.
        Document gone = parse(R"(<r><x>temporary</x></r>)");
        EXPECT_EQ(gone.documentElement().selectText("x"), "temporary");
    }
    EXPECT_EQ(c.documentElement().selectText("x"), "plain") << "a freed document leaves nothing behind";
}

// A prefix bound again inside the document means, below that element, what the element binds;
// elsewhere the document's first binding holds. Queries go back and forth on one document.
TEST(Xml, APrefixMeansWhatItMeansWhereTheQueryStarts)
{
    // Prefix p is bound to urn:a on the root and again to urn:b on s, so the two p:x elements look
    // alike as written but differ in namespace. Prefix q is bound only on the deepest element.
    Document d = parse(R"(<r xmlns:p="urn:a"><p:x>top</p:x><s xmlns:p="urn:b"><p:x>inner</p:x></s>)"
                       R"(<t><q:z xmlns:q="urn:q">deep</q:z></t></r>)");
    const Node root = d.documentElement();
    const Node s = root.firstChildElement("s");
    const Node t = root.firstChildElement("t");
    // The queries alternate between s and the root, so a binding chosen for one starting node must
    // not carry over to the next.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(s.selectText("p:x"), "inner");
        EXPECT_EQ(root.selectText("p:x"), "top");
        // The search covers the whole document, yet it finds one of the two p:x elements, because
        // from the root p means urn:a.
        EXPECT_EQ(root.selectNodes("//p:x").size(), 1) << "the first binding is the document's";
        // The double slash again searches from the top of the document. What p means still comes
        // from s, so the match is the inner element.
        EXPECT_EQ(s.selectNodes("//p:x").size(), 1) << "the element's own binding";
        EXPECT_EQ(s.selectText("//p:x"), "inner");
        EXPECT_EQ(t.selectText("q:z"), "deep") << "declared below, known document-wide";
        EXPECT_EQ(root.selectText("//q:z"), "deep");
    }
}

// Texts read from a document come back as written, however alike they are: texts that differ
// only in the middle, or only in length, each keep their own value, read in any order.
TEST(Xml, AlikeTextsAreReadEachAsWritten)
{
    // Strings of x with one letter changed. The lengths lie on and around multiples of 8, and the
    // changed letter stands at the start, a third in, in the middle or at the end, so a comparison
    // that looks at the length and a few places would mix some of them up.
    QStringList values;
    for (int length : {3, 8, 9, 16, 17, 23, 31, 40, 41})
        for (int at : {0, length / 3, length / 2, length - 1})
            for (char c : {'a', 'b'}) {
                QString v(length, QLatin1Char('x'));
                v[at] = QLatin1Char(c);
                values.append(v);
            }
    // At length 3 a third and a half both give position 1, so two strings occur twice. Of the 72
    // built, 70 remain.
    values.removeDuplicates();
    QByteArray xml = "<r>";
    for (const QString& v : values) xml += "<e v=\"" + v.toUtf8() + "\"/>";
    xml += "</r>";
    Document d = parse(xml);
    QList<Node> elements = d.documentElement().childElements("e");
    ASSERT_EQ(elements.size(), values.size());
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < values.size(); ++i) {
            // The second round goes backwards, so a value is read after different neighbours than
            // in the first.
            const int k = round == 0 ? i : int(values.size()) - 1 - i;
            EXPECT_EQ(elements[k].attribute(QStringLiteral("v")), values[k]);
            // The same value is read through the attribute list too. Its value(0) gives an empty
            // pair if the list is empty, so a missing attribute fails the comparison instead of
            // the access.
            EXPECT_EQ(elements[k].attributes().value(0).second, values[k]);
        }
    }
}

TEST(Xml, ExternalEntitiesAndNetworkDtdAreNeverLoaded)
{
    QTemporaryDir dir;
    const QString secret = dir.filePath("secret.txt");
    testsupport::WriteFile(secret, "TOP-SECRET");
    const QByteArray doc = QByteArray(R"(<?xml version="1.0"?>
<!DOCTYPE ectd:ectd SYSTEM "http://192.0.2.1/unreachable/ich-ectd-3-2.dtd" [
  <!ENTITY leak SYSTEM "file://)")
        + secret.toUtf8() + R"(">
  <!ENTITY remote SYSTEM "http://192.0.2.1/x.xml">
]>
<ectd:ectd xmlns:ectd="http://www.ich.org/ectd"><a>&leak;</a><b>&remote;</b></ectd:ectd>)";
    Document d;
    ParseError e;
    // Loading has to succeed here: a DTD and entities that are not fetched are no reason to refuse
    // a document that is well-formed in itself.
    ASSERT_TRUE(d.loadFromBytes(doc, &e)) << e.message.toStdString();
    // Looking through the whole saved document catches the content wherever it might have ended
    // up, not just in the element that refers to it.
    const QString all = QString::fromUtf8(d.toBytes(false));
    EXPECT_FALSE(all.contains("TOP-SECRET"));
    EXPECT_FALSE(d.documentElement().firstChildElement("a").text().contains("TOP-SECRET"));
}

TEST(Xml, MalformedDocumentReportsErrorWithLine)
{
    Document d;
    ParseError e;
    EXPECT_FALSE(d.loadFromBytes("<a>\n<b></a>", &e));
    EXPECT_TRUE(d.isNull());
    EXPECT_FALSE(e.message.isEmpty());
    // The end tag that does not match is on the second line, and lines are counted from 1.
    EXPECT_EQ(e.line, 2);
    // A file that does not exist is reported by the return value, like a malformed one.
    EXPECT_FALSE(d.load("/nonexistent/file.xml", &e));
}

TEST(Xml, CopiesBetweenDocumentsAndCommentRemoval)
{
    Document src =
        parse(R"(<x:root xmlns:x="urn:x"><!-- c --><x:item a="1"><!-- inner --><v>text</v></x:item></x:root>)");
    Document dst = parse("<target/>");
    // The returned handle belongs to the target, which is why it can be used after the source is
    // gone.
    Node copy = dst.documentElement().appendCopyOf(src.documentElement().firstChildElement("x:item"));
    EXPECT_EQ(copy.name(), "x:item");
    RemoveXMLComments(src.documentElement());
    // One comment stood directly under the root and one inside x:item. The counts here and below
    // show that removal goes down the tree: x:item is left alone in the root, and v is left alone
    // in x:item.
    EXPECT_EQ(src.documentElement().children().size(), 1);
    EXPECT_EQ(src.documentElement().firstChild().children().size(), 1);
    // The copy lives on after the source document is gone.
    src = Document();
    EXPECT_EQ(copy.firstChildElement("v").text(), "text");
    // Prefix x was declared on the root of the source, outside the copied element. The declaration
    // has to come along, or the saved target would use a prefix it does not declare.
    EXPECT_TRUE(QString::fromUtf8(dst.toBytes(false)).contains("urn:x"));
}

TEST(Xml, SavesIndentedOrNotWithUtf8Declaration)
{
    Document d;
    // createRoot turns the null document into one with a tree. appendElement returns the new
    // child, so the calls below nest home-page inside general.
    Node root = d.createRoot("config");
    root.appendElement("general").appendElement("home-page").setText(QString::fromUtf8("日本 & <x>"));
    root.setAttribute("title", QString::fromUtf8("日本"));
    const QString flat = QString::fromUtf8(d.toBytes(false));
    const QString indented = QString::fromUtf8(d.toBytes(true));
    EXPECT_TRUE(flat.startsWith(R"(<?xml version="1.0" encoding="UTF-8"?>)"));
    // Without indentation the elements follow each other with nothing in between; with it, each
    // level is set in by two blanks.
    EXPECT_TRUE(flat.contains("><general><home-page>"));
    EXPECT_TRUE(indented.contains("\n  <general>"));
    EXPECT_TRUE(flat.contains(QString::fromUtf8("title=\"日本\"")))
        << "attributes stay UTF-8, not character references";
    // Reading the indented form gives the same content, since the added blanks are dropped as
    // blank text. The ampersand and the angle brackets must come back from their escaped form.
    Document back = parse(d.toBytes(true));
    EXPECT_EQ(back.documentElement().selectText("general/home-page"), QString::fromUtf8("日本 & <x>"));
}

TEST(Xml, CopiesDoNotRepeatDeclarationsTheirNewAncestorsHave)
{
    Document src = parse(
        R"(<ectd xmlns:xlink="http://www.w3c.org/1999/xlink"><leaf xlink:href="a.pdf"/><other xmlns:x="urn:x"><x:y/></other></ectd>)");
    // The target declares the same prefix with the same address, so the copied leaf can use that
    // declaration and needs none of its own.
    Document dst = parse(R"(<ectd xmlns:xlink="http://www.w3c.org/1999/xlink"><m2/></ectd>)");
    Node m2 = dst.documentElement().firstChildElement("m2");
    Node leaf = m2.appendCopyOf(src.documentElement().firstChildElement("leaf"));
    EXPECT_EQ(leaf.attribute("xlink:href"), "a.pdf");
    // The one declaration counted is that of the target's root; a second would mean that the copy
    // brought its own.
    EXPECT_EQ(QString::fromUtf8(dst.toBytes(false)).count("xmlns:xlink"), 1) << dst.toBytes(false).constData();
    // A prefix the target does not declare stays declared on the copy.
    Node other = m2.appendCopyOf(src.documentElement().firstChildElement("other"));
    // Written out alone, the element shows its own declaration, so x is declared on the copy
    // itself and not higher up in the target.
    EXPECT_TRUE(other.toString().contains(R"(xmlns:x="urn:x")"));
    EXPECT_EQ(other.firstChildElement().name(), "x:y");
}

TEST(Xml, MovingChildrenKeepsHandlesAndRefusesImpossibleMoves)
{
    xml::Document doc;
    ASSERT_TRUE(doc.loadFromBytes("<r><a>one</a><b><c/></b>text<d/></r>"));
    xml::Node root = doc.documentElement();
    xml::Node a = root.firstChildElement("a");
    xml::Node b = root.firstChildElement("b");
    xml::Node c = b.firstChildElement("c");
    xml::Node d = root.firstChildElement("d");

    // The start is a, b with c inside, text, d. Moving a into c leaves b, text, d; bringing d to
    // the front then gives the string compared below.
    EXPECT_TRUE(c.moveChildToEnd(a)) << "a moves into c";
    EXPECT_TRUE(root.moveChildToFront(d));
    EXPECT_EQ(root.toString(), "<r><d/><b><c><a>one</a></c></b>text</r>");
    EXPECT_EQ(a.text(), "one") << "the moved node's handle stays valid";
    // The parent is looked up through the old handle, so moving relinks the same node and does not
    // replace it by a copy.
    EXPECT_EQ(a.parent(), c);

    // A text node moves as it is, never merged into a neighbour.
    xml::Node text = root.lastChild();
    ASSERT_TRUE(text.isText());
    EXPECT_TRUE(c.moveChildToEnd(text));
    EXPECT_EQ(c.toString(), "<c><a>one</a>text</c>");
    EXPECT_EQ(text.parent(), c);

    // Here b is the parent of c, so the move would cut both off from the root and make a ring.
    EXPECT_FALSE(c.moveChildToEnd(b)) << "never into its own subtree";
    EXPECT_FALSE(b.moveChildToEnd(b));
    xml::Document other;
    ASSERT_TRUE(other.loadFromBytes("<o/>"));
    EXPECT_FALSE(other.documentElement().moveChildToEnd(d)) << "only inside one document";
    // Nothing may have changed through the three refused moves: same order, same content.
    EXPECT_EQ(root.toString(), "<r><d/><b><c><a>one</a>text</c></b></r>");

    // Told the node is apart, the move does not look up; it still refuses what it can see.
    EXPECT_TRUE(b.moveChildToEndKnownApart(d));
    // The last child of b was c, so d comes after it, and its old place at the front is gone.
    EXPECT_EQ(root.toString(), "<r><b><c><a>one</a>text</c><d/></b></r>");
    EXPECT_EQ(d.parent(), b);
    // Two cases are still caught: a node moved into itself and a node of another document. An
    // ancestor of the target is not looked for, so the caller must be sure the node is not one.
    EXPECT_FALSE(d.moveChildToEndKnownApart(d));
    EXPECT_FALSE(other.documentElement().moveChildToEndKnownApart(a));
}

// Reading the beginning of a file: it ends once the reader has what it needs, and only where what
// was read is well-formed; a reader never satisfied gets the file as load gives it.
TEST(Xml, LoadHeadReadsTheBeginningUntilItIsEnough)
{
    QTemporaryDir dir;
    // The root stays open here, so that the body can follow inside it.
    const QByteArray head = "<r><a><b id='1'/></a>";
    // 50,000 elements of four bytes make 200,000 bytes, enough for an early end to be clearly
    // visible in the number of children.
    const QByteArray body = QByteArray("<c/>").repeated(50000);
    auto write = [&](const char* name, const QByteArray& text) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(testsupport::WriteFile(path, text));
        return path;
    };
    // Satisfied once the root has a child element that itself has one: here a, then b. It must
    // cope with a tree that is still incomplete, so each level is checked before the next is used.
    const auto firstLeaf = [](const xml::Node& root) {
        return root.firstChildElement() && root.firstChildElement().firstChildElement();
    };
    struct Case {
        const char* name;
        QByteArray text;
        bool enoughEver; // the reader is satisfied by the beginning
        bool read; // loadHead answers true
        bool whole; // every child read
    };
    // The place of the error decides. Broken text far behind the beginning goes unnoticed when the
    // reader stops early, but makes the load fail when the reader is never satisfied. An error
    // before the stopping point, such as the b that is not closed, fails even though the reader
    // would have had enough.
    const Case cases[] = {
        {"WellFormed", head + body + "</r>", true, true, false},
        {"BrokenAfterTheBeginning", head + body + "<<</r>", true, true, false},
        {"BrokenAtTheBeginning", "<r><a><b id='1'></a>" + body + "</r>", true, false, false},
        {"NeverEnoughReadsAll", head + body + "</r>", false, true, true},
        {"NeverEnoughAndBroken", head + body + "<<</r>", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(c.name, c.text);
        xml::Document d;
        // The function is handed the root of what has been read so far; answering true ends the
        // reading.
        const bool read = d.loadHead(path, [&](const xml::Node& root) { return c.enoughEver && firstLeaf(root); });
        ASSERT_EQ(read, c.read);
        // From here on only the cases that loaded are left. That drops BrokenAtTheBeginning, so
        // looking for "<<" below is enough to know whether the full load must fail.
        if (!read) continue;
        const xml::Node b = d.documentElement().firstChildElement("a").firstChildElement("b");
        EXPECT_EQ(b.attribute("id"), "1");
        // A complete read gives 50,001 children, the a and the 50,000 others. Fewer than 5000
        // means that reading stopped within about the first 20 kB of some 200 kB.
        const int children = d.documentElement().childElementCount();
        if (c.whole)
            EXPECT_EQ(children, 50001);
        else
            EXPECT_LT(children, 5000) << "the read ended early";
        xml::Document whole;
        EXPECT_EQ(whole.load(path), !c.text.contains("<<")) << "load reads it whole or not at all";
    }
}

TEST(Xml, PreparedNamesFindWhatTheTextNamesFind)
{
    // The leaf has href and ID both with and without a prefix, so a lookup that ignored the prefix
    // would return the wrong value for one of them.
    Document d = parse(R"(<r xmlns:xlink="http://www.w3c.org/1999/xlink" xmlns:eu="http://europa.eu.int">
<leaf ID="a" xlink:href="x.pdf" href="plain" eu:ID="prefixed" checksum="c&amp;d" title="é"><title>t</title>
 </leaf></r>)");
    const Node leaf = d.documentElement().firstChildElement("leaf");
    // Besides the attributes present, the list has a declaration that stands on the parent, a name
    // that does not occur, and prefixed names whose prefix is unknown or does not go with that
    // attribute.
    for (const char* n : {"ID", "xlink:href", "href", "eu:ID", "checksum", "title", "xmlns:xlink", "missing",
                          "xlink:ID", "other:href"}) {
        const QString text = QString::fromUtf8(n);
        const Name name(text);
        EXPECT_EQ(leaf.hasAttribute(name), leaf.hasAttribute(text)) << n;
        EXPECT_EQ(leaf.attribute(name), leaf.attribute(text)) << n;

        // Setting through either name writes the same document.
        Document byText = parse(d.toBytes(false));
        // Two separate copies are parsed so that each way of setting starts from the same state.
        // Depending on the name, the call changes an attribute or adds one.
        Document byName = parse(d.toBytes(false));
        // Node is a handle, so the setting done through this temporary changes the document
        // itself. The value has characters that must be escaped in an attribute and one outside
        // ASCII.
        Node(byText.documentElement().firstChildElement("leaf")).setAttribute(text, QStringLiteral("v<&\"é"));
        Node(byName.documentElement().firstChildElement("leaf")).setAttribute(name, QStringLiteral("v<&\"é"));
        EXPECT_EQ(byName.toBytes(false), byText.toBytes(false)) << n;
        EXPECT_EQ(byName.documentElement().firstChildElement("leaf").attribute(name), QStringLiteral("v<&\"é")) << n;
    }
    EXPECT_TRUE(leaf.is(Name("leaf")));
    EXPECT_FALSE(leaf.is(Name("eu:leaf")));
    EXPECT_EQ(leaf.firstChildElement(Name("title")), leaf.firstChildElement("title"));
    EXPECT_TRUE(leaf.firstChildElement(Name("title")).firstChild().isText());
    EXPECT_FALSE(leaf.firstChildElement(Name("title")).firstChild().isBlankText());
    // These are the four blank characters of XML. Parsing would drop such a text, but one appended
    // by hand stays in the tree.
    Node(leaf).appendText(" \t\r\n");
    EXPECT_TRUE(leaf.lastChild().isBlankText());
    Node(leaf).appendText(QString(QChar(0xA0))); // not a blank of XML
    EXPECT_FALSE(leaf.lastChild().isBlankText());
    EXPECT_FALSE(leaf.isBlankText()); // an element is no text
}

TEST(Xml, AnAttributeIsRemovedOnlyWhenItHoldsTheValue)
{
    struct Case {
        const char* attribute; // as written inside the element
        const char* name;
        const char* value;
        bool removed;
    };
    // Near misses make up most of the list: one character different, one too few, one too many.
    // The last of the comparisons by character uses š, which is U+0161: cut to its low byte 61 it
    // would equal "a". A namespace declaration stays even when its value matches, and an attribute
    // that is missing does not count as one holding an empty value.
    const Case cases[] = {
        {R"(checksum="abc")", "checksum", "abc", true},
        {R"(checksum="abc")", "checksum", "abd", false},
        {R"(checksum="abc")", "checksum", "ab", false},
        {R"(checksum="abc")", "checksum", "abcd", false},
        {R"(checksum="")", "checksum", "", true},
        {R"(checksum="")", "checksum", "a", false},
        {R"(title="é")", "title", "é", true},
        {R"(title="é")", "title", "e", false},
        // The two bytes of "é" read one by one as Latin-1 are "Ã©": not the same text.
        {R"(title="é")", "title", "Ã©", false},
        {R"(title="aé")", "title", "aé", true},
        {R"(title="aé")", "title", "ab", false},
        {R"(title="aé")", "title", "a", false},
        {R"(title="ab")", "title", "abé", false},
        // A character whose low byte is the written one.
        {R"(title="a")", "title", "š", false},
        {R"(title="a&amp;b")", "title", "a&b", true},
        {R"(xlink:href="x.pdf")", "xlink:href", "x.pdf", true},
        {R"(xlink:href="x.pdf")", "href", "x.pdf", false},
        {R"(other="abc")", "checksum", "abc", false},
        {R"(other="abc")", "checksum", "", false},
        {R"(xmlns:p="urn:p")", "xmlns:p", "urn:p", false},
    };
    for (const Case& c : cases) {
        Document d =
            parse(QByteArray(R"(<r xmlns:xlink="http://www.w3c.org/1999/xlink"><leaf )") + c.attribute + "/></r>");
        Node leaf = d.documentElement().firstChildElement("leaf");
        const Name name(QString::fromUtf8(c.name));
        // Remembered before anything is removed, because some cases ask for a name the leaf does
        // not have.
        const bool had = leaf.hasAttribute(name);
        // Compared with attribute(), which gives an empty string for a missing attribute. So a
        // missing checksum equals "" here, although removing it with the value "" reports that
        // nothing was removed.
        EXPECT_EQ(leaf.attributeEquals(name, QString::fromUtf8(c.value)),
                  leaf.attribute(name) == QString::fromUtf8(c.value))
            << c.attribute << " " << c.value;
        EXPECT_FALSE(leaf.attributeEquals(name, QStringLiteral("other"))) << c.attribute;
        EXPECT_EQ(leaf.removeAttributeWithValue(name, QString::fromUtf8(c.value)), c.removed) << c.attribute;
        // The attribute is gone exactly when it was there and the removal reported success.
        EXPECT_EQ(leaf.hasAttribute(name), had && !c.removed) << c.attribute;

        // Several names at once remove what each name alone removes.
        Document again =
            parse(QByteArray(R"(<r xmlns:xlink="http://www.w3c.org/1999/xlink"><leaf )") + c.attribute + "/></r>");
        // A newly parsed document, since the leaf above may have lost its attribute already.
        Node copy = again.documentElement().firstChildElement("leaf");
        const Name absent(QStringLiteral("zz"));
        // Kept in a variable because the view in the array below does not own its characters.
        const QString value = QString::fromUtf8(c.value);
        // Names and values belong together by position. The first pair names an attribute that is
        // not there, so it must neither count nor disturb the second.
        const Name* names[] = {&absent, &name};
        const QStringView values[] = {QStringView(), value};
        EXPECT_EQ(copy.removeAttributesWithValues(names, values), c.removed ? 1 : 0) << c.attribute;
        EXPECT_EQ(copy.hasAttribute(name), had && !c.removed) << c.attribute;
    }
}

// The attributes read in place, and the list made of them, give every attribute as written, in
// document order, namespace declarations first.
TEST(Xml, AttributeViewsReadWhatTheAttributeListGives)
{
    // The leaf brings together two declarations, a prefixed name, an empty value, an entity
    // reference that stays as written and an escaped ampersand that is resolved.
    Document d = parse(R"(<!DOCTYPE r [<!ENTITY e "x">]>)"
                       R"(<r xmlns:xlink="http://www.w3c.org/1999/xlink"><leaf xmlns="urn:d" xmlns:p="urn:p" )"
                       R"(ID="a1" xlink:href="d/é.pdf" p:x="" q="one &e; two" r="a&amp;b"/></r>)");
    const Node leaf = d.documentElement().firstChildElement("leaf");
    const std::pair<QString, QString> expected[] = {
        {QStringLiteral("xmlns"), QStringLiteral("urn:d")},
        {QStringLiteral("xmlns:p"), QStringLiteral("urn:p")},
        {QStringLiteral("ID"), QStringLiteral("a1")},
        {QStringLiteral("xlink:href"), QStringLiteral("d/é.pdf")},
        {QStringLiteral("p:x"), QString()},
        {QStringLiteral("q"), QStringLiteral("one &e; two")},
        {QStringLiteral("r"), QStringLiteral("a&b")},
    };
    const QList<std::pair<QString, QString>> listed = leaf.attributes();
    const Node::AttributeViews views = leaf.attributeViews();
    ASSERT_EQ(listed.size(), qsizetype(std::size(expected)));
    ASSERT_EQ(views.size(), qsizetype(std::size(expected)));
    // List and views are held against the same expected values, not just against each other, so an
    // error common to both would still be seen.
    for (qsizetype i = 0; i < views.size(); ++i) {
        const auto& [name, value] = expected[i];
        EXPECT_EQ(listed[i].first, name) << i;
        EXPECT_EQ(listed[i].second, value) << qPrintable(name);
        EXPECT_EQ(views[i].name(), name) << i;
        EXPECT_EQ(views[i].value(), value) << qPrintable(name);
        EXPECT_EQ(views[i].repeatedValue(), value) << qPrintable(name);
        // A view compares the value as a whole: the exact text is held, the same text with one
        // more character is not.
        EXPECT_TRUE(views[i].holds(value)) << qPrintable(name);
        EXPECT_FALSE(views[i].holds(value + QLatin1Char('x'))) << qPrintable(name);
    }
    // The xlink declaration is the one attribute of the root. On a null node the call is allowed
    // and gives an empty result.
    EXPECT_TRUE(d.documentElement().attributeViews().size() == 1);
    EXPECT_TRUE(Node().attributeViews().isEmpty());
}

// Several names looked up in one pass find what each name looked up alone finds: the first
// attribute written with it, prefix included, a namespace declaration by its "xmlns" name.
TEST(Xml, SeveralAttributesAreFoundInOnePassAsEachAlone)
{
    // Prefixed attributes stand before the plain ones of the same local name, p:ID before ID and
    // p:x before x. A search by local name alone would stop at the wrong one.
    Document d = parse(R"(<!DOCTYPE r [<!ENTITY e "x">]>)"
                       R"(<r xmlns:xlink="http://www.w3c.org/1999/xlink" xmlns:p="urn:p"><leaf xmlns:q="urn:q" )"
                       R"(p:ID="pid" xlink:href="d/é.pdf" ID="a1" p:x="" x="plain" q="one &e; two" e=""/></r>)");
    const Node leaf = d.documentElement().firstChildElement("leaf");
    const char* asked[] = {"ID",      "href",    "xlink:href", "x",      "p:x", "p:ID",     "q", "e",
                           "xmlns:q", "xmlns:p", "xmlns",      "absent", "ID",  "xlink:ID", "p", "Id"};
    std::vector<Name> prepared;
    for (const char* n : asked) prepared.emplace_back(QString::fromUtf8(n));
    // Beyond 32 names, the further ones are looked up alone.
    for (std::size_t k = 0; prepared.size() < 36; ++k)
        prepared.emplace_back(QString::fromUtf8(asked[k % std::size(asked)]));
    // These pointers refer to elements of prepared, so they are taken after it has reached its
    // full size; growing it later could move the names and leave the pointers dangling.
    std::vector<const Name*> names;
    for (const Name& n : prepared) names.push_back(&n);

    // The root is searched too, where most names are missing but the declarations of xlink and p
    // are found.
    for (const Node& node : {leaf, d.documentElement()}) {
        std::vector<AttributeView> found(names.size());
        node.findAttributes(names, found);
        for (std::size_t i = 0; i < names.size(); ++i) {
            const QString name = names[i]->text();
            // A view that found nothing tests false. This tells a missing attribute from one with
            // an empty value, which the text compared below cannot do.
            ASSERT_EQ(bool(found[i]), node.hasAttribute(name)) << qPrintable(name) << " " << i;
            EXPECT_EQ(found[i] ? found[i].value() : QString(), node.attribute(name)) << qPrintable(name);
        }
    }
    // What they find on the leaf, written out.
    std::vector<AttributeView> found(names.size());
    leaf.findAttributes(names, found);
    // nullptr stands for not found and "" for found but empty, as with p:x and e. xmlns:p is not
    // found, because it is declared on the root and not on the leaf.
    const char* values[] = {"a1",    nullptr, "d/é.pdf", "plain", "",   "pid",   "one &e; two", "",
                            "urn:q", nullptr, nullptr,   nullptr, "a1", nullptr, nullptr,       nullptr};
    static_assert(std::size(values) == std::size(asked));
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The list of names repeats the 16 asked ones to reach 36, so the position modulo 16 gives
        // the value, also for the four names beyond the 32.
        const char* expected = values[i % std::size(values)];
        EXPECT_EQ(bool(found[i]), expected != nullptr) << i;
        EXPECT_EQ(found[i] ? found[i].value() : QString(), QString::fromUtf8(expected ? expected : "")) << i;
    }

    // Views already filled are emptied; none is found on a text node or a null node; nothing is
    // written beyond the names.
    std::vector<AttributeView> reused(names.size() + 1);
    leaf.findAttributes(names, reused);
    // The extra view at the end has no name to go with it and must still be empty.
    EXPECT_TRUE(reused[0] && !reused.back());
    Document text = parse("<r>t</r>");
    for (const Node& node : {text.documentElement().firstChild(), Node()}) {
        // Starts from filled views, so an early return that left them alone would be noticed.
        std::vector<AttributeView> again = reused;
        node.findAttributes(names, again);
        for (std::size_t i = 0; i < names.size(); ++i) EXPECT_FALSE(again[i]) << i;
    }
    // With fewer views than names, only as many names as there are views can be answered. The
    // second one, href, does not occur on the leaf.
    std::vector<AttributeView> shorter(2);
    leaf.findAttributes(names, shorter);
    EXPECT_EQ(shorter[0].value(), QStringLiteral("a1"));
    EXPECT_FALSE(shorter[1]);
}

TEST(Xml, SeveralAttributesAreRemovedInOnePassAndTheOthersKeepTheirOrder)
{
    Document d = parse(R"(<r><leaf a="1" b="2" c="3" d="4" e="5"/></r>)");
    Node leaf = d.documentElement().firstChildElement("leaf");
    const Name a(QStringLiteral("a")), c(QStringLiteral("c")), d4(QStringLiteral("d")), e(QStringLiteral("e"));
    // The names are given in another order than the attributes stand in, and c comes with a value
    // it does not have. So a, d and e go, three in all, and b and c keep their order.
    const Name* names[] = {&e, &c, &a, &d4};
    const QStringView values[] = {u"5", u"other", u"1", u"4"};
    EXPECT_EQ(leaf.removeAttributesWithValues(names, values), 3);
    EXPECT_EQ(leaf.toString(), QStringLiteral(R"(<leaf b="2" c="3"/>)"));
    // Names and values that do not pair up remove nothing.
    EXPECT_EQ(leaf.removeAttributesWithValues(std::span(names, 2), std::span(values, 1)), 0);
    EXPECT_EQ(leaf.toString(), QStringLiteral(R"(<leaf b="2" c="3"/>)"));
}

// Queries made of plain child steps are the most common ones (every field of a regional envelope
// is read with one). Each gives the nodes the XPath engine gives, in document order: a plain name
// is one in no namespace (as the elements of a default namespace are read), a position counts among the children of one parent, and anything
// beyond plain steps still goes to the engine.
TEST(Xml, PlainPathsSelectWhatXPathSelects)
{
    // Elements named b occur under several parents, also with a prefix and under a default
    // namespace, so each way of choosing a wrong one shows in the ids.
    Document d = parse(R"(<r id="r" xmlns:p="urn:p">)"
                       R"(<a id="a1" k="1"><b id="b1"/><b id="b2" k="x"/><p:b id="pb"/><c id="c1"><b id="b3"/></c></a>)"
                       R"(<a id="a2"><b id="b4" p:k="z" k="y"/><q xmlns="urn:q" id="q1"><b id="qb"/></q></a>)"
                       R"(<p:a id="pa"><b id="b5"/></p:a><a-b.c_d id="odd"/>)"
                       R"(</r>)");
    // Writes a result as one line: elements by their id, and other nodes, here attributes, by
    // their value after an @ sign.
    const auto ids = [](const QList<Node>& nodes) {
        QStringList out;
        for (const Node& n : nodes)
            out << (n.isElement() ? n.attribute(QStringLiteral("id")) : QStringLiteral("@") + n.text());
        return out.join(QLatin1Char(' '));
    };
    struct Case {
        const char* path;
        const char* expected;
    };
    // Positions start again for each parent: a1 has b1 and b2, a2 has b4, so a/b[1] gives b1 and
    // b4 while a/b[2] gives b2 alone. The prefixed pb is not counted among them. Position 0
    // matches nothing, and a union comes back in document order, with c1 before b4.
    const Case cases[] = {
        {".", "r"},
        {"a", "a1 a2"},
        {"./a", "a1 a2"},
        {"a/b", "b1 b2 b4"},
        {"a/b[2]", "b2"},
        {"a/b[1]", "b1 b4"},
        {"a[2]/b", "b4"},
        {"a/b[3]", ""},
        {"a/c/b", "b3"},
        {"a/q", "q1"}, // a default namespace is read as none
        {"a/q/b", "qb"},
        {"p:a/b", "b5"}, // a prefix: the engine
        {"a/p:b", "pb"},
        {"a/@k", "@1"},
        {"a/b/@k", "@x @y"}, // the prefixed one is another attribute
        {"a/b/@p:k", "@z"},
        {"@id", "@r"},
        {"a-b.c_d", "odd"},
        {"nothing/b", ""},
        {"a//b", "b1 b2 b3 b4 qb"},
        {"a/*[1]", "b1 b4"},
        {"a/b[last()]", "b2 b4"},
        {"a/b[@k]", "b2 b4"},
        {"a/b | a/c", "b1 b2 c1 b4"},
        {"a/b[0]", ""},
    };
    // The second round asks for paths that were used before, so anything kept from the first must
    // give the same nodes.
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases)
            EXPECT_EQ(ids(d.documentElement().selectNodes(QString::fromLatin1(c.path))),
                      QString::fromLatin1(c.expected))
                << c.path;

    // Queries from an inner element start there: b means the children of a2, not those of a1.
    const Node a2 = d.documentElement().firstChildElement(QStringLiteral("a")).nextSiblingElement(QStringLiteral("a"));
    EXPECT_EQ(a2.selectSingleNode(QStringLiteral("b")).attribute(QStringLiteral("id")), "b4");
    // The leading p:k has the value z; the plain name must pass over it and find k.
    EXPECT_EQ(a2.selectText(QStringLiteral("b/@k")), "y");
    EXPECT_EQ(a2.selectText(QStringLiteral("c")), "");
    // The element exists but has no text below it, which reads the same as the missing c above.
    EXPECT_EQ(a2.selectText(QStringLiteral(".")), "");
    // From an attribute the steps are the engine's too.
    const Node k = d.documentElement().selectSingleNode(QStringLiteral("a/@k"));
    // An attribute is its own "." and has no children, so a step to b finds nothing.
    EXPECT_EQ(k.selectNodes(QStringLiteral(".")).size(), 1);
    EXPECT_TRUE(k.selectNodes(QStringLiteral("b")).isEmpty());
}

TEST(Xml, TheTextOfAnElementGathersItsTextsAndCdataInOrder)
{
    // Text is gathered from all depths in the order written: "a", then "x" and "y" from the nested
    // elements, then "z", gives "axyz". References to declared entities stay as written, while
    // &amp; becomes its character.
    const struct {
        const char* xml;
        const char* text;
    } cases[] = {
        {"<e>one</e>", "one"},
        {"<e><![CDATA[a<b]]></e>", "a<b"},
        {"<e/>", ""},
        {"<e>a<![CDATA[b]]>c</e>", "abc"},
        {"<e>a<b>x<c>y</c></b>z</e>", "axyz"},
        {"<e>a&amp;b</e>", "a&b"},
        {"<e>caf\xc3\xa9</e>", "caf\xc3\xa9"},
        {"<!DOCTYPE e [<!ENTITY x \"X\">]><e>&x;</e>", "&x;"},
        {"<!DOCTYPE e [<!ENTITY x \"X\">]><e>a&x;b</e>", "a&x;b"},
    };
    for (const auto& c : cases) {
        Document d = parse(QByteArray(c.xml));
        // parse() goes on after a failure, so the tree is checked here before its text is read.
        ASSERT_FALSE(d.isNull()) << c.xml;
        EXPECT_EQ(d.documentElement().text(), QString::fromUtf8(c.text)) << c.xml;
    }
}
