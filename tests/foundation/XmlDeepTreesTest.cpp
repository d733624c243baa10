// The walks of the XML facade over every element below a node (comments removed, namespace
// prefixes gathered, a moved subtree's namespaces planned) keep their order, and go through
// elements nested far deeper than any parsed document, as a merged view nests a long chain of
// versions, without going as deep into the stack.

#include "foundation/Xml.h"

#include <QString>
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <ostream>

using namespace xml;

namespace xml_deep_trees_test {

namespace {

Document parse(const QByteArray& text)
{
    Document d;
    ParseError e;
    EXPECT_TRUE(d.loadFromBytes(text, &e)) << e.message.toStdString();
    return d;
}

// The element serialised without its document's declaration.
QString Text(const Node& n) { return n.toString(); }

void AppendComment(const Node& to, const char* text)
{
    xmlAddChild(to.raw(), xmlNewComment(reinterpret_cast<const xmlChar*>(text)));
}

// A chain of `depth` "leaf" elements below the root, each inside the one before, each opened by a
// comment and holding a text.
Document DeepChain(int depth)
{
    Document d;
    Node n = d.createRoot("root");
    for (int i = 0; i < depth; ++i) {
        AppendComment(n, "version");
        n = n.appendElement("leaf");
        n.setAttribute("ID", QStringLiteral("v%1").arg(i));
    }
    n.appendText("newest");
    return d;
}

struct CommentCase {
    const char* name;
    const char* in;
    const char* out; // the root after the comments below it are removed
};

void PrintTo(const CommentCase& c, std::ostream* os) { *os << c.name; }

class RemoveComments : public ::testing::TestWithParam<CommentCase> { };

TEST_P(RemoveComments, LeavesEverythingElseInItsOrder)
{
    Document d = parse(GetParam().in);
    RemoveXMLComments(d.documentElement());
    EXPECT_EQ(Text(d.documentElement()), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveComments,
    ::testing::Values(
        CommentCase{"none", "<r><a>1</a><b/></r>", "<r><a>1</a><b/></r>"},
        CommentCase{"only comments", "<r><!--x--><!--y--></r>", "<r/>"},
        CommentCase{"between siblings", "<r><a/><!--x--><b/><!--y--><c/></r>", "<r><a/><b/><c/></r>"},
        CommentCase{"at every depth",
                    "<r><!--0--><a><!--1--><b><!--2--><c>t<!--3--></c></b>u</a><!--4--><d><!--5--></d></r>",
                    "<r><a><b><c>t</c></b>u</a><d/></r>"},
        CommentCase{"last child of a deep element, then a sibling of an outer one",
                    "<r><a><b><c/><!--x--></b><!--y--></a><e>v</e><!--z--></r>", "<r><a><b><c/></b></a><e>v</e></r>"},
        CommentCase{"texts and processing instructions stay", "<r>a<!--x-->b<?p q?><s>c<!--y-->d</s></r>",
                    "<r>ab<?p q?><s>cd</s></r>"}),
    [](const ::testing::TestParamInfo<CommentCase>& info) {
        std::string name;
        for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(RemoveComments, OnlyBelowTheNodeGiven)
{
    Document d = parse("<r><!--x--><a><!--y--><b><!--z--></b></a><c><!--w--></c></r>");
    RemoveXMLComments(d.documentElement().firstChildElement("a"));
    EXPECT_EQ(Text(d.documentElement()), "<r><!--x--><a><b/></a><c><!--w--></c></r>");
}

constexpr int kDeep = 200000;

TEST(DeepElements, CommentsAreRemovedAtEveryLevelOfALongChain)
{
    Document d = DeepChain(kDeep);
    RemoveXMLComments(d.documentElement());
    int depth = 0;
    Node n = d.documentElement();
    for (Node below = n.firstChild(); below; below = n.firstChild()) {
        ASSERT_FALSE(below.isComment()) << "depth " << depth;
        if (!below.isElement()) break;
        ASSERT_EQ(below.attribute("ID"), QStringLiteral("v%1").arg(depth));
        ASSERT_EQ(n.children().size(), 1) << "depth " << depth;
        n = below;
        ++depth;
    }
    EXPECT_EQ(depth, kDeep);
    EXPECT_EQ(n.text(), "newest");
}

TEST(DeepElements, QueriesGatherThePrefixesOfALongChain)
{
    Document d = DeepChain(kDeep);
    Node innermost = d.documentElement();
    while (Node below = innermost.firstChildElement()) innermost = below;
    // Declared only at the innermost element: the query must walk the whole chain to find it.
    xmlNewNs(innermost.raw(), reinterpret_cast<const xmlChar*>("urn:deep"), reinterpret_cast<const xmlChar*>("d"));
    innermost.appendElement("d:mark");
    const QList<Node> marks = d.documentElement().selectNodes("//d:mark");
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks.front().parent().attribute("ID"), QStringLiteral("v%1").arg(kDeep - 1));
}

TEST(DeepElements, ALongChainMovesWithItsNamespaces)
{
    Document d = DeepChain(kDeep);
    Node target = d.documentElement().appendElement("target");
    Node chain = d.documentElement().firstChildElement("leaf");
    Node moved = target.insertMovedBefore(chain, Node());
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved.attribute("ID"), "v0");
    EXPECT_EQ(d.documentElement().childElements().size(), 1) << "the chain left its old place";
    int depth = 0;
    for (Node n = moved; n; n = n.firstChildElement()) ++depth;
    EXPECT_EQ(depth, kDeep);
}

} // namespace

} // namespace xml_deep_trees_test
