#include "support/TestParse.h"
#include "foundation/ApplicationInfo.h"
#include "foundation/Settings.h"
#include "foundation/Xml.h"
#include "parsing/ParseModule.h"
#include "parsing/SequenceMerge.h"
#include "parsing/ViewRestructure.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <random>
#include <vector>

namespace {

xml::Document parseXml(const QString& text)
{
    xml::Document d;
    xml::ParseError e;
    EXPECT_TRUE(d.loadFromBytes(text.toUtf8(), &e, QStringLiteral("/x/view.xml"))) << e.message.toStdString() << "\n"
                                                                                   << text.toStdString();
    return d;
}

// The text as this layer writes it, so that expected texts may use either quote.
QString compact(const QString& text)
{
    const xml::Document d = parseXml(text);
    return d.documentElement().toString(false);
}

QString seqFolder(int seq) { return QStringLiteral("%1").arg(seq, 4, 10, QLatin1Char('0')); }

// A leaf of sequence `seq`; nested leaves as `inner`.
QString L(const char* id, int seq, const char* op, const QString& ref = QString(), const QString& inner = QString())
{
    QString s = QStringLiteral("<leaf ID='%1' container_file='/x/%2/i.xml'").arg(QLatin1String(id), seqFolder(seq));
    if (op) s += QStringLiteral(" operation='%1'").arg(QLatin1String(op));
    if (!ref.isNull()) s += QStringLiteral(" modified-file='%1'").arg(ref);
    return inner.isEmpty() ? s + QStringLiteral("/>") : s + QLatin1Char('>') + inner + QStringLiteral("</leaf>");
}

// The usual reference to leaf `id` of sequence `seq`.
QString R(int seq, const char* id) { return QStringLiteral("../%1/i.xml#%2").arg(seqFolder(seq), QLatin1String(id)); }

QString S(const QString& body) { return QStringLiteral("<s>") + body + QStringLiteral("</s>"); }

// ------------------------------------------------------------------ lifecycle nesting

struct LifecycleCase {
    std::string name;
    bool japanese;
    QString input;
    QString expected;
};

void PrintTo(const LifecycleCase& c, std::ostream* os) { *os << c.name; }

std::vector<LifecycleCase> lifecycleCases()
{
    std::vector<LifecycleCase> cases;
    cases.push_back({"NewLeavesStayInPlace", false,
                     S(L("a", 0, "new") + "<title>t</title>" + L("b", 1, "new") + "<?pi x?>text"),
                     S(L("a", 0, "new") + "<title>t</title>" + L("b", 1, "new") + "<?pi x?>text")});
    cases.push_back({"OnlyChainsMoveToTheEndOfTheirSection", false,
                     S(L("a", 0, "new") + L("x", 0, "new") + L("b", 1, "replace", R(0, "a")) + L("y", 1, "new")),
                     S(L("x", 0, "new") + L("y", 1, "new") + L("b", 1, "replace", R(0, "a"), L("a", 0, "new")))});
    cases.push_back({"ReplacementsNestNewestOutermost", false,
                     S(L("a", 0, "new") + L("b", 1, "replace", R(0, "a")) + L("c", 2, "replace", R(1, "b"))),
                     S(L("c", 2, "replace", R(1, "b"), L("b", 1, "replace", R(0, "a"), L("a", 0, "new"))))});
    // Newest first (the order the merge leaves them in) nests the same way: a version
    // re-parented later keeps its own predecessor below it.
    cases.push_back({"ReplacementsNewestFirstNestToo", false,
                     S(L("c", 2, "replace", R(1, "b")) + L("b", 1, "replace", R(0, "a")) + L("a", 0, "new")),
                     S(L("c", 2, "replace", R(1, "b"), L("b", 1, "replace", R(0, "a"), L("a", 0, "new"))))});
    cases.push_back({"AppendAndDeleteNestInsideTheirTarget", false,
                     S(L("a", 0, "new", QString(), "<title>A</title>") + L("d", 2, "delete", R(0, "a"))
                       + L("p", 1, "append", R(0, "a"))),
                     S(L("a", 0, "new", QString(),
                         "<title>A</title>" + L("p", 1, "append", R(0, "a")) + L("d", 2, "delete", R(0, "a"))))});
    cases.push_back({"ReplacedAndAppendedFirstVersionHoldsTheAppendix", false,
                     S(L("a", 0, "new") + L("p", 1, "append", R(0, "a")) + L("b", 2, "replace", R(0, "a"))),
                     S(L("b", 2, "replace", R(0, "a"), L("a", 0, "new", QString(), L("p", 1, "append", R(0, "a")))))});
    // An appendix written after the replacement still nests inside the first version.
    cases.push_back({"AppendixAfterTheReplacementNestsInTheFirstVersion", false,
                     S(L("a", 0, "new") + L("b", 1, "replace", R(0, "a")) + L("p", 2, "append", R(0, "a"))),
                     S(L("b", 1, "replace", R(0, "a"), L("a", 0, "new", QString(), L("p", 2, "append", R(0, "a")))))});
    cases.push_back({"ReferenceWithoutHashStaysAloneAtTheEnd", false,
                     S(L("a", 0, "new") + L("b", 1, "replace", "../0000/i.xml") + L("x", 1, "new")),
                     S(L("a", 0, "new") + L("x", 1, "new") + L("b", 1, "replace", "../0000/i.xml"))});
    cases.push_back(
        {"TargetInAnotherSectionIsNotNested", false,
         "<m><s>" + L("a", 0, "new") + "</s><t>" + L("b", 1, "replace", R(0, "a")) + L("x", 1, "new") + "</t></m>",
         "<m><s>" + L("a", 0, "new") + "</s><t>" + L("x", 1, "new") + L("b", 1, "replace", R(0, "a")) + "</t></m>"});
    cases.push_back({"ChainsInNestedSectionsAndTheirParent", false,
                     "<m>" + L("a", 0, "new") + "<s>" + L("c", 0, "new") + L("d", 1, "replace", R(0, "c")) + "</s>"
                         + L("b", 1, "replace", R(0, "a")) + "</m>",
                     "<m><s>" + L("d", 1, "replace", R(0, "c"), L("c", 0, "new")) + "</s>"
                         + L("b", 1, "replace", R(0, "a"), L("a", 0, "new")) + "</m>"});
    // "modified-leaf", when present, is the reference; "modified-file" is then not read.
    cases.push_back(
        {"ModifiedLeafAttributeWins", false,
         S(L("a", 0, "new") + L("z", 0, "new")
           + "<leaf ID='b' container_file='/x/0001/i.xml' operation='Replace' modified-file='../0000/i.xml#z' "
             "modified-leaf='../0000/i.xml#a'/>"),
         S(L("z", 0, "new")
           + "<leaf ID='b' container_file='/x/0001/i.xml' operation='Replace' modified-file='../0000/i.xml#z' "
             "modified-leaf='../0000/i.xml#a'>"
           + L("a", 0, "new") + "</leaf>")});
    // Path part compared as a substring of the target's file: another sequence's leaf of the
    // same ID is not taken.
    cases.push_back({"SameIdInAnotherSequenceIsNotTheTarget", false,
                     S(L("a", 0, "new") + L("a", 1, "new") + L("b", 2, "replace", R(1, "a"))),
                     S(L("a", 0, "new") + L("b", 2, "replace", R(1, "a"), L("a", 1, "new")))});
    // References that loop end; each leaf stays once.
    cases.push_back({"ReferencesThatLoopEnd", false,
                     S(L("x", 1, "replace", R(2, "y")) + L("y", 2, "replace", R(1, "x")) + L("n", 0, "new")),
                     S(L("n", 0, "new") + L("y", 2, "replace", R(1, "x"), L("x", 1, "replace", R(2, "y"))))});
    cases.push_back({"LeafReferringToItselfEnds", false, S(L("x", 1, "replace", R(1, "x")) + L("n", 0, "new")),
                     S(L("n", 0, "new") + L("x", 1, "replace", R(1, "x")))});
    // A second leaf of the same file and ID joins the first one's chain.
    cases.push_back({"DuplicateLeafJoinsTheFirstOnesChain", false,
                     S(L("a", 0, "new") + L("b", 1, "replace", R(0, "a")) + L("b", 1, "replace", R(0, "a"))),
                     S(L("b", 1, "replace", R(0, "a"), L("b", 1, "replace", R(0, "a")) + L("a", 0, "new")))});
    // Two replacements of one version: in a Japanese application the version goes to the
    // replacement of the greater file, which keeps the other beside it.
    const QString twoReplacements =
        S(L("a", 0, "new") + L("b", 2, "replace", R(0, "a")) + L("c", 1, "replace", R(0, "a")));
    cases.push_back({"TwoReplacementsOfOneVersion", false, twoReplacements,
                     S(L("c", 1, "replace", R(0, "a"), L("b", 2, "replace", R(0, "a")) + L("a", 0, "new")))});
    cases.push_back({"TwoReplacementsOfOneVersionJapanese", true, twoReplacements,
                     S(L("b", 2, "replace", R(0, "a"), L("a", 0, "new") + L("c", 1, "replace", R(0, "a"))))});

    // Eleven replacements: every version inside the next (levels 10 and 9 compared as numbers).
    {
        const char* ids[] = {"v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9", "v10", "v11"};
        QString input = L(ids[0], 0, "new");
        QString expected = L(ids[0], 0, "new");
        for (int i = 1; i <= 11; ++i) {
            input += L(ids[i], i, "replace", R(i - 1, ids[i - 1]));
            expected = L(ids[i], i, "replace", R(i - 1, ids[i - 1]), expected);
        }
        cases.push_back({"ElevenReplacementsNestEachVersion", false, S(input), S(expected)});
    }
    return cases;
}

class LifecycleNesting : public ::testing::TestWithParam<LifecycleCase> { };

TEST_P(LifecycleNesting, NestsChains)
{
    const LifecycleCase& c = GetParam();
    xml::Document d = parseXml(c.input);
    RestructureMergedXML(d.documentElement(), c.japanese);
    EXPECT_EQ(d.documentElement().toString(false), compact(c.expected));
}

INSTANTIATE_TEST_SUITE_P(ViewRestructure, LifecycleNesting, ::testing::ValuesIn(lifecycleCases()),
                         [](const auto& info) { return info.param.name; });

struct ReferenceCase {
    const char* name;
    QString reference;
    bool nested;
};

void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.name; }

class LifecycleReference : public ::testing::TestWithParam<ReferenceCase> { };

TEST_P(LifecycleReference, FindsTheTarget)
{
    const ReferenceCase& c = GetParam();
    xml::Document d = parseXml(S(L("a", 0, "new") + L("b", 1, "replace", c.reference)));
    RestructureMergedXML(d.documentElement(), false);
    const xml::Node b = d.documentElement().selectSingleNode("//leaf[@ID='b']");
    ASSERT_TRUE(b);
    EXPECT_EQ(b.firstChildElement("leaf").attribute("ID"), c.nested ? "a" : "");
    EXPECT_EQ(d.documentElement().selectNodes("//leaf").size(), 2);
}

INSTANTIATE_TEST_SUITE_P(ViewRestructure, LifecycleReference,
                         ::testing::Values(ReferenceCase{"Relative", "../0000/i.xml#a", true},
                                           ReferenceCase{"Backslashes", "..\\0000\\i.xml#a", true},
                                           ReferenceCase{"DotSlash", "./../0000/./i.xml#a", true},
                                           ReferenceCase{"TwoLevelsUp", "../../x/0000/i.xml#a", true},
                                           ReferenceCase{"FileNameOnly", "i.xml#a", true},
                                           // Found anywhere in the file's name, not only at its end.
                                           ReferenceCase{"PathInsideTheFileName", "../x/0000#a", true},
                                           ReferenceCase{"PathIsCaseSensitive", "../0000/I.xml#a", false},
                                           ReferenceCase{"IdIsCaseSensitive", "../0000/i.xml#A", false},
                                           ReferenceCase{"OtherSequence", "../0002/i.xml#a", false},
                                           ReferenceCase{"NoPath", "#a", false},
                                           ReferenceCase{"NoHash", "../0000/i.xml", false},
                                           // Each kind of step is taken out in one pass from the
                                           // left: what is left of one may look like another.
                                           ReferenceCase{"StepsLeftByRemovalStay", "..././/0000/i.xml#a", false},
                                           ReferenceCase{"ThreeDotsLeaveADot", ".../0000/i.xml#a", false},
                                           ReferenceCase{"DoubleSlash", "..//0000/i.xml#a", true},
                                           ReferenceCase{"StepInTheMiddle", "0000/../i.xml#a", true},
                                           ReferenceCase{"DotSlashInsideAName", "../x./0000/i.xml#a", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ the attributes a child is read by

// A section of leaves written with these attributes, each labelled by "n"; the document declares
// the prefix "x".
QString sectionOfLeaves(std::initializer_list<const char*> leaves)
{
    QString s = QStringLiteral("<m xmlns:x='urn:x'><s>");
    for (const char* attributes : leaves) s += QStringLiteral("<leaf %1/>").arg(QLatin1String(attributes));
    return s + QStringLiteral("</s></m>");
}

// The leaves below `element` by label, those nested in one in parentheses: "a b(c d(e))".
QString nestingOf(const xml::Node& element)
{
    QStringList parts;
    for (xml::Node c = element.firstChildElement(); c; c = c.nextSiblingElement()) {
        const QString inner = nestingOf(c);
        parts << c.attribute(QStringLiteral("n")) + (inner.isEmpty() ? QString() : "(" + inner + ")");
    }
    return parts.join(QLatin1Char(' '));
}

struct AttributeReadingCase {
    const char* name;
    QString input;
    QString nesting;
};

void PrintTo(const AttributeReadingCase& c, std::ostream* os) { *os << c.name; }

std::vector<AttributeReadingCase> attributeReadingCases()
{
    const char* a0 = "n='a' ID='a' container_file='/x/0000/i.xml' operation='new'";
    const char* z0 = "n='z' ID='z' container_file='/x/0000/i.xml' operation='new'";
    return {
        {"NewWithBlanksAndCapitalsIsNoReference",
         sectionOfLeaves({a0,
                          "n='b' ID='b' container_file='/x/0001/i.xml' operation=' New ' "
                          "modified-file='../0000/i.xml#a'"}),
         "a b"},
        {"ReplaceWithBlanksAndCapitalsReplaces",
         sectionOfLeaves({a0,
                          "n='b' ID='b' operation=' rePlace ' container_file='/x/0001/i.xml' "
                          "modified-file='../0000/i.xml#a'"}),
         "b(a)"},
        {"ModifiedLeafWrittenFirstWinsOverModifiedFile",
         sectionOfLeaves({a0, z0,
                          "n='b' modified-leaf='../0000/i.xml#a' ID='b' container_file='/x/0001/i.xml' "
                          "operation='replace' modified-file='../0000/i.xml#z'"}),
         "z b(a)"},
        // An empty "modified-leaf" still stands for the reference: there is none.
        {"EmptyModifiedLeafHidesModifiedFile",
         sectionOfLeaves({a0,
                          "n='b' ID='b' container_file='/x/0001/i.xml' operation='replace' "
                          "modified-file='../0000/i.xml#a' modified-leaf=''"}),
         "a b"},
        {"EmptyModifiedFileIsNoReferenceNorIsAPrefixedOneBeforeIt",
         sectionOfLeaves({a0,
                          "n='b' ID='b' container_file='/x/0001/i.xml' operation='replace' "
                          "x:modified-file='../0000/i.xml#a' modified-file=''"}),
         "a b"},
        {"PrefixedModifiedLeafIsNotTheReference",
         sectionOfLeaves({a0, z0,
                          "n='b' ID='b' container_file='/x/0001/i.xml' operation='replace' "
                          "x:modified-leaf='../0000/i.xml#z' modified-file='../0000/i.xml#a'"}),
         "z b(a)"},
        {"NoOperationButAModifiedFileIsNoReference",
         sectionOfLeaves({a0, "n='b' ID='b' container_file='/x/0001/i.xml' modified-file='../0000/i.xml#a'"}), "a b"},
        {"PrefixedOperationIsNotTheOperation",
         sectionOfLeaves({a0,
                          "n='b' ID='b' container_file='/x/0001/i.xml' x:operation='replace' "
                          "modified-file='../0000/i.xml#a'"}),
         "a b"},
        {"PrefixedIdIsNotTheId",
         sectionOfLeaves({"n='a' x:ID='a' container_file='/x/0000/i.xml' operation='new'",
                          "n='b' ID='b' container_file='/x/0001/i.xml' operation='replace' "
                          "modified-file='../0000/i.xml#a'"}),
         "a b"},
        // A target may be written with an empty ID, which a reference ending in "#" names.
        {"EmptyIdIsAnId",
         sectionOfLeaves({"n='a' ID='' container_file='/x/0000/i.xml' operation='new'",
                          "n='b' ID='b' container_file='/x/0001/i.xml' operation='replace' "
                          "modified-file='../0000/i.xml#'"}),
         "b(a)"},
        // Versions of one level stand in the order of their files; a leaf without one comes last,
        // one written with an empty file first.
        {"LeafWithoutAFileComesAfterItsTarget",
         sectionOfLeaves({a0, "n='b' ID='b' operation='other' modified-file='../0000/i.xml#a'"}), "a(b)"},
        {"LeafWithAnEmptyFileComesBeforeItsTarget",
         sectionOfLeaves({a0, "n='b' ID='b' container_file='' operation='other' modified-file='../0000/i.xml#a'"}),
         "b(a)"},
        {"SameIdInTwoFilesEachTakenByItsOwnReference",
         sectionOfLeaves({"n='a0' container_file='/x/0000/i.xml' operation='new' ID='a'",
                          "n='a1' operation='new' container_file='/x/0001/i.xml' ID='a'",
                          "n='c' ID='c' container_file='/x/0002/i.xml' operation='replace' "
                          "modified-file='../0001/i.xml#a'",
                          "n='d' modified-file='../0000/i.xml#a' operation='replace' ID='d' "
                          "container_file='/x/0003/i.xml'"}),
         "c(a1) d(a0)"},
    };
}

class AttributeReading : public ::testing::TestWithParam<AttributeReadingCase> { };

// The whole backbone at once, and the way the view takes it: the root's own children, then each
// section by itself.
TEST_P(AttributeReading, NestsAsTheAttributesSay)
{
    const AttributeReadingCase& c = GetParam();
    xml::Document whole = parseXml(c.input);
    RestructureMergedXML(whole.documentElement(), false);
    EXPECT_EQ(nestingOf(whole.documentElement().firstChildElement()), c.nesting);

    xml::Document stepwise = parseXml(c.input);
    RestructureMergedXMLRoot(stepwise.documentElement(), false);
    RestructureMergedXMLChild(stepwise.documentElement().firstChildElement(), false);
    EXPECT_EQ(nestingOf(stepwise.documentElement().firstChildElement()), c.nesting);
}

// A view built in parts that is stopped leaves the rest of its sections as they are: a section's
// step that finds the stop flag set moves nothing; one that does not gives the usual nesting.
TEST(ViewRestructure, AChildsStepEndsOnceItsStopFlagIsSet)
{
    const QString input = QStringLiteral("<root>")
        + S(S(L("a", 0, "new") + L("b", 1, "replace", R(0, "a"))) + L("c", 0, "new") + L("d", 2, "append", R(0, "c")))
        + QStringLiteral("</root>");
    xml::Document plain = parseXml(input);
    RestructureMergedXMLChild(plain.documentElement().firstChildElement(), false);
    const QString nested = plain.documentElement().toString(false);
    ASSERT_NE(nested, compact(input)) << "the section has chains to nest";
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "going on");
        const std::atomic<bool> stop{stopped};
        xml::Document d = parseXml(input);
        RestructureMergedXMLChild(d.documentElement().firstChildElement(), false, nullptr, &stop);
        EXPECT_EQ(d.documentElement().toString(false), stopped ? compact(input) : nested);
    }
}

// A child restructured in parts, its sections on threads of their own, comes out as
// restructured at once: chains nested in every section, in sections below sections (three deep)
// and among the child's own leaves. So do all the root's children restructured in parts together,
// the root left as it is. Stopped, nothing moves. The sections of the first level hold enough
// leaves between them to be shared out between threads; the others are small.
TEST(ViewRestructure, ChildrenRestructuredInPartsAreTheChildrenRestructuredAtOnce)
{
    QString filler;
    for (int k = 0; k < 500; ++k) filler += L(QByteArray("f" + QByteArray::number(k)).constData(), k % 5, "new");
    auto child = [&filler](const QByteArray& tag) {
        QString sections;
        for (int k = 0; k < 12; ++k) {
            const QByteArray a = tag + "a" + QByteArray::number(k), b = tag + "b" + QByteArray::number(k);
            const QString chain = L(a.constData(), 0, "new") + filler
                + L(b.constData(), 1 + k % 3, k % 2 ? "append" : "replace", R(0, a.constData()));
            sections += k % 4 == 3 ? S(S(chain) + L((tag + "c").constData(), 0, "new"))
                : k % 4 == 2       ? S(S(S(chain)) + chain)
                                   : S(chain);
        }
        const QByteArray g = tag + "g";
        return S(sections + L(g.constData(), 0, "new") + L((tag + "h").constData(), 2, "replace", R(0, g.constData())));
    };
    // The root's own leaves make a chain that only a restructure of the root would nest.
    const QString input = QStringLiteral("<root>") + child("x") + child("y") + L("r", 0, "new")
        + L("s", 1, "replace", R(0, "r")) + QStringLiteral("</root>");
    xml::Document atOnce = parseXml(input);
    for (xml::Node c = atOnce.documentElement().firstChildElement(); c; c = c.nextSiblingElement())
        RestructureMergedXMLChild(c, false);
    const QString nested = atOnce.documentElement().toString(false);
    ASSERT_NE(nested, compact(input)) << "the sections have chains to nest";
    const std::function<void(xml::Document&, const std::atomic<bool>*)> ways[] = {
        [](xml::Document& d, const std::atomic<bool>* stop) {
            for (xml::Node c = d.documentElement().firstChildElement(); c; c = c.nextSiblingElement())
                RestructureMergedXMLChildInParts(c, false, stop);
        },
        [](xml::Document& d, const std::atomic<bool>* stop) {
            RestructureMergedXMLChildrenInParts(d.documentElement(), false, stop);
        },
    };
    for (std::size_t way = 0; way < std::size(ways); ++way)
        for (const bool stopped : {false, true}) {
            SCOPED_TRACE(std::string(way == 0 ? "each child" : "the root's children") + (stopped ? ", stopped" : ""));
            const std::atomic<bool> stop{stopped};
            xml::Document d = parseXml(input);
            ways[way](d, &stop);
            EXPECT_EQ(d.documentElement().toString(false), stopped ? compact(input) : nested);
        }
}

INSTANTIATE_TEST_SUITE_P(ViewRestructure, AttributeReading, ::testing::ValuesIn(attributeReadingCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ the same answers as the
// plain algorithm (scan restarted after each chain, every search a walk over the lists)

struct PlainLeaf {
    QString label;
    QString id;
    bool hasId = false;
    QString container;
    bool hasContainer = false;
    QString op;
    QString reference;
    QString path, refId;
    bool refHasId = false;
};

QString plainRestructure(std::vector<PlainLeaf> leaves, bool japanese)
{
    const int n = int(leaves.size());
    for (PlainLeaf& l : leaves) {
        QString s = l.reference;
        s.replace('\\', '/');
        s.remove("../");
        s.remove("./");
        const int hash = int(s.indexOf('#'));
        l.refHasId = hash >= 0;
        l.path = l.refHasId ? s.left(hash) : s;
        l.refId = l.refHasId ? s.mid(hash + 1) : QString();
    }
    auto isTarget = [&](int t, int x) {
        const PlainLeaf& T = leaves[t];
        const PlainLeaf& X = leaves[x];
        return X.refHasId && T.hasId && T.id == X.refId && T.hasContainer && !X.path.isEmpty()
            && T.container.contains(X.path);
    };
    auto same = [&](int a, int b) {
        return leaves[a].hasId == leaves[b].hasId && leaves[a].id == leaves[b].id
            && leaves[a].hasContainer == leaves[b].hasContainer && leaves[a].container == leaves[b].container;
    };
    struct Entry {
        int leaf;
        QString seq;
        int level = 0;
        int parent = -1;
    };
    std::vector<int> element(n);
    for (int i = 0; i < n; ++i) element[i] = i;
    std::vector<std::vector<Entry>> chains;
    auto inElement = [&](int x) { return std::find(element.begin(), element.end(), x) != element.end(); };
    auto take = [&](int x) { element.erase(std::find(element.begin(), element.end(), x)); };
    auto seqOf = [&](int x) { return leaves[x].hasContainer ? leaves[x].container : QStringLiteral("9999"); };
    auto inChain = [&](int c, int x) {
        for (const Entry& e : chains[c])
            if (e.leaf == x) return true;
        return false;
    };
    auto findInElement = [&](int x) {
        for (int t : element)
            if (isTarget(t, x)) return t;
        return -1;
    };
    std::function<void(int)> collect = [&](int x) {
        for (size_t c = 0; c < chains.size(); ++c) {
            for (size_t e = 0; e < chains[c].size(); ++e) {
                const int t = chains[c][e].leaf;
                if (isTarget(t, x)) {
                    if (!inChain(int(c), x)) chains[c].push_back({x, seqOf(x)});
                    if (inElement(x)) take(x);
                    return;
                }
                if (same(t, x)) {
                    if (inElement(x)) {
                        chains[c].push_back({x, seqOf(x)});
                        take(x);
                    }
                    const int target = findInElement(x);
                    if (target >= 0) {
                        chains[c].push_back({target, leaves[target].container});
                        take(target);
                        if (!leaves[target].reference.isEmpty()) collect(target);
                    }
                    return;
                }
            }
        }
        chains.push_back({{x, seqOf(x)}});
        take(x);
        const int target = findInElement(x);
        if (target >= 0) {
            chains.back().push_back({target, leaves[target].container});
            take(target);
            if (!leaves[target].reference.isEmpty()) collect(target);
        }
    };
    for (size_t i = 0; i < element.size();) {
        if (!leaves[element[i]].reference.isEmpty()) {
            collect(element[i]);
            i = 0;
        } else {
            ++i;
        }
    }

    // Levels.
    for (std::vector<Entry>& chain : chains) {
        const int m = int(chain.size());
        // Japanese: the entries below take the same level; elsewhere the whole subtree is put
        // one level below each parent (references that loop stop at an entry already seen).
        auto spread = [&](int p) {
            if (japanese) {
                for (Entry& e : chain)
                    if (e.parent == p) e.level = chain[p].level;
                return;
            }
            std::vector<int> pending{p};
            std::vector<bool> seen(chain.size(), false);
            seen[p] = true;
            while (!pending.empty()) {
                const int x = pending.back();
                pending.pop_back();
                for (int k = 0; k < m; ++k)
                    if (chain[k].parent == x && !seen[k]) {
                        seen[k] = true;
                        chain[k].level = chain[x].level + 1;
                        pending.push_back(k);
                    }
            }
        };
        for (int q = m - 1; q >= 0; --q) {
            const QString op = leaves[chain[q].leaf].op.trimmed().toLower();
            if (op != "replace" && op != "append" && op != "delete") continue;
            int b = -1;
            for (int j = m - 1; j >= 0 && b < 0; --j)
                if (isTarget(chain[j].leaf, chain[q].leaf)) b = j;
            if (b < 0) continue;
            if (op != "replace") {
                chain[q].parent = b;
                chain[q].level = chain[b].level + 1;
                spread(q);
            } else if (japanese && chain[b].parent >= 0) {
                const int t = chain[b].parent;
                if (QString::compare(leaves[chain[q].leaf].container, leaves[chain[t].leaf].container,
                                     Qt::CaseInsensitive)
                    > 0) {
                    chain[t].level = chain[b].level;
                    chain[b].parent = q;
                    spread(b);
                }
            } else {
                chain[b].parent = q;
                chain[b].level = chain[q].level + 1;
                spread(b);
            }
        }
    }

    // Nesting, on a model tree (-1 is the section).
    std::vector<int> parentOf(n, -1);
    std::vector<std::vector<int>> kids(n);
    auto detach = [&](int x) {
        std::vector<int>& list = parentOf[x] < 0 ? element : kids[parentOf[x]];
        const auto it = std::find(list.begin(), list.end(), x);
        if (it != list.end()) list.erase(it);
    };
    auto appendTo = [&](int p, int x) {
        for (int a = p; a >= 0; a = parentOf[a])
            if (a == x) p = -1; // never into itself
        detach(x);
        parentOf[x] = p;
        (p < 0 ? element : kids[p]).push_back(x);
    };
    for (std::vector<Entry>& chain : chains) {
        std::stable_sort(chain.begin(), chain.end(), [](const Entry& a, const Entry& b) {
            if (a.level != b.level) return a.level < b.level;
            return QString::compare(a.seq, b.seq, Qt::CaseInsensitive) < 0;
        });
        appendTo(-1, chain[0].leaf);
        int current = 0;
        for (size_t k = 1; k < chain.size(); ++k) {
            if (chain[k].level > chain[current].level + 1) current = int(k) - 1;
            appendTo(chain[current].leaf, chain[k].leaf);
        }
    }
    std::function<QString(const std::vector<int>&)> outline = [&](const std::vector<int>& list) {
        QStringList parts;
        for (int x : list)
            parts << (kids[x].empty() ? leaves[x].label : leaves[x].label + "(" + outline(kids[x]) + ")");
        return parts.join(',');
    };
    return outline(element);
}

QString labelOutline(const xml::Node& element)
{
    QStringList parts;
    for (const xml::Node& c : element.childElements()) {
        const QString inner = labelOutline(c);
        parts << (inner.isEmpty() ? c.attribute("n") : c.attribute("n") + "(" + inner + ")");
    }
    return parts.join(',');
}

// Sections of `minLeaves` to `maxLeaves` random leaves, restructured and compared with the plain
// algorithm's answer. How many of them nested leaves, and how many held a group of more than
// `longGroup` leaves.
struct RandomSectionRounds {
    int nested = 0;
    int withLongGroup = 0;
};

int leavesIn(const xml::Node& leaf)
{
    int count = 1;
    for (xml::Node c = leaf.firstChildElement(); c; c = c.nextSiblingElement()) count += leavesIn(c);
    return count;
}

RandomSectionRounds restructureRandomSections(unsigned firstState, int rounds, int minLeaves, int maxLeaves,
                                              int longGroup)
{
    RandomSectionRounds result;
    std::mt19937 random(firstState);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const char* ids[] = {"a", "b", "c", "d"};
    const char* ops[] = {"new", "replace", "append", "delete", "Replace ", ""};
    for (int round = 0; round < rounds; ++round) {
        const int n = minLeaves + pick(maxLeaves - minLeaves + 1);
        const bool japanese = pick(2) == 0;
        QString body;
        std::vector<PlainLeaf> leaves;
        for (int i = 0; i < n; ++i) {
            PlainLeaf l;
            l.label = QString::number(i);
            QString s = QStringLiteral("<leaf n='%1'").arg(i);
            if (pick(12) != 0) {
                l.hasId = true;
                l.id = ids[pick(4)];
                s += " ID='" + l.id + "'";
            }
            if (pick(10) != 0) {
                l.hasContainer = true;
                l.container = QStringLiteral("/x/%1/i.xml").arg(seqFolder(pick(4)));
                s += " container_file='" + l.container + "'";
            }
            const int op = pick(6);
            if (op != 5) {
                l.op = ops[op];
                s += " operation='" + l.op + "'";
            }
            if (pick(5) != 0) {
                const int form = pick(10);
                QString ref = QStringLiteral("../%1/i.xml#%2").arg(seqFolder(pick(4)), QLatin1String(ids[pick(4)]));
                if (form == 0) ref = ref.left(ref.indexOf('#'));
                if (form == 1) ref.replace('/', '\\');
                if (form == 2) ref = "./" + ref;
                const bool leafAttribute = form == 3;
                s += (leafAttribute ? " modified-leaf='" : " modified-file='") + ref + "'";
            }
            s += "/>";
            body += s;
            leaves.push_back(l);
        }
        xml::Document d = parseXml(S(body));
        // The reference as the merge reads it.
        const QList<xml::Node> elements = d.documentElement().childElements();
        for (int i = 0; i < n; ++i) {
            std::array<xml::AttributeView, 3> found;
            elements[i].findAttributes(TSequenceMerger::ModifiedFileNames(), found);
            leaves[i].reference = TSequenceMerger::ModifiedFileOf(found[0], found[1], found[2]);
        }

        RestructureMergedXML(d.documentElement(), japanese);
        const QString got = labelOutline(d.documentElement());
        EXPECT_EQ(got, plainRestructure(leaves, japanese)) << body.toStdString() << (japanese ? " (jp)" : "");
        if (got.contains('(')) ++result.nested;
        for (xml::Node c = d.documentElement().firstChildElement(); c; c = c.nextSiblingElement())
            if (leavesIn(c) > longGroup) {
                ++result.withLongGroup;
                break;
            }
        // Every leaf once, and the document still writes and reads back.
        EXPECT_EQ(d.documentElement().selectNodes("//leaf").size(), n);
        EXPECT_FALSE(compact(d.documentElement().toString(false)).isEmpty());
        if (::testing::Test::HasFailure()) break;
    }
    return result;
}

TEST(ViewRestructure, LifecycleGivesThePlainAlgorithmsAnswers)
{
    EXPECT_GT(restructureRandomSections(20240611, 3000, 1, 10, 10).nested, 1000); // the rounds do exercise nesting
}

// Long chains (more versions than a chain has before its entries are indexed by ID) too.
TEST(ViewRestructure, LongChainsGiveThePlainAlgorithmsAnswers)
{
    EXPECT_GT(restructureRandomSections(20261215, 400, 30, 80, 16).withLongGroup, 150);
}

// A chain of appends thousands of versions long, written oldest or newest first: each version
// nests in the one it appends to.
TEST(ViewRestructure, LongAppendChainNestsEachVersionInTheOneBefore)
{
    constexpr int kVersions = 3000;
    for (const bool newestFirst : {false, true}) {
        SCOPED_TRACE(newestFirst ? "newest first" : "oldest first");
        QStringList leaves;
        for (int i = 0; i < kVersions; ++i) {
            const QByteArray id = "v" + QByteArray::number(i);
            const QByteArray before = "v" + QByteArray::number(i - 1);
            leaves << (i == 0 ? L(id.constData(), 0, "new") : L(id.constData(), 0, "append", R(0, before.constData())));
        }
        if (newestFirst) std::reverse(leaves.begin(), leaves.end());
        xml::Document d = parseXml(S(leaves.join(QString())));
        RestructureMergedXML(d.documentElement(), false);
        int depth = 0;
        xml::Node at = d.documentElement();
        for (xml::Node next = at.firstChildElement(); next; next = at.firstChildElement(), ++depth) {
            ASSERT_EQ(next.attribute("ID"), QStringLiteral("v%1").arg(depth));
            EXPECT_EQ(at.childElementCount(), 1) << "at version " << depth;
            at = next;
        }
        EXPECT_EQ(depth, kVersions);
    }
}

// ------------------------------------------------------------------ Japanese documents

QString D(const char* label, const char* href, const char* modified = nullptr, const QString& inner = QString())
{
    QString s = QStringLiteral("<doc-content n='%1' xlink:href='%2'>").arg(QLatin1String(label), QLatin1String(href));
    s += inner;
    if (modified) s += QStringLiteral("<property name='modified'>%1</property>").arg(QLatin1String(modified));
    return s + QStringLiteral("</doc-content>");
}

QString JP(const QString& body)
{
    return QStringLiteral("<jp xmlns:xlink='http://www.w3.org/1999/xlink'>") + body + QStringLiteral("</jp>");
}

struct JPCase {
    const char* name;
    QString input;
    QString expected;
};

void PrintTo(const JPCase& c, std::ostream* os) { *os << c.name; }

class JPGrouping : public ::testing::TestWithParam<JPCase> { };

TEST_P(JPGrouping, GroupsDocuments)
{
    xml::Document d = parseXml(JP(GetParam().input));
    RestructureMergedJPRegionXML(d.documentElement());
    EXPECT_EQ(d.documentElement().toString(false), compact(JP(GetParam().expected)));
}

INSTANTIATE_TEST_SUITE_P(
    ViewRestructure, JPGrouping,
    ::testing::Values(
        // The last-positioned member heads the group; the others go before its own children.
        JPCase{"LastPositionHeadsTheGroup",
               "<content-block>" + D("c", "c.pdf", "a.pdf") + D("b", "b.pdf", "a.pdf") + D("a", "a.pdf")
                   + D("x", "x.pdf") + "</content-block>",
               "<content-block>" + D("a", "a.pdf", nullptr, D("c", "c.pdf", "a.pdf") + D("b", "b.pdf", "a.pdf"))
                   + D("x", "x.pdf") + "</content-block>"},
        // By its name only the starting document's own target joins: the first version stays
        // out when the group starts from a later modification.
        JPCase{"OnlyTheStartersTargetJoinsByItsName",
               "<content-block>" + D("c", "c.pdf", "b.pdf") + D("b", "b.pdf", "a.pdf") + D("a", "a.pdf")
                   + "</content-block>",
               "<content-block>" + D("b", "b.pdf", "a.pdf", D("c", "c.pdf", "b.pdf")) + D("a", "a.pdf")
                   + "</content-block>"},
        JPCase{"RelativeStepsAndCaseIgnored",
               "<content-block>" + D("b", "B.pdf", "../A.PDF") + D("a", "./a.pdf") + "</content-block>",
               "<content-block>" + D("a", "./a.pdf", nullptr, D("b", "B.pdf", "../A.PDF")) + "</content-block>"},
        JPCase{"PropertyNameInAnyCase",
               "<content-block>" + D("a", "a.pdf")
                   + "<doc-content n='b' xlink:href='b.pdf'><property name='MODIFIED'>a.pdf</property></doc-content>"
                     "</content-block>",
               "<content-block><doc-content n='b' xlink:href='b.pdf'>" + D("a", "a.pdf")
                   + "<property name='MODIFIED'>a.pdf</property></doc-content></content-block>"},
        // Documents are taken in one pass by position: one that modifies a member taken after it
        // stays out of the group.
        JPCase{"OnePassByPosition",
               "<content-block>" + D("s", "s.pdf", "k.pdf") + D("d", "d.pdf", "m.pdf") + D("m", "m.pdf", "k.pdf")
                   + D("n", "n.pdf", "s.pdf") + D("k", "k.pdf") + "</content-block>",
               "<content-block>" + D("d", "d.pdf", "m.pdf")
                   + D("k", "k.pdf", nullptr,
                       D("s", "s.pdf", "k.pdf") + D("m", "m.pdf", "k.pdf") + D("n", "n.pdf", "s.pdf"))
                   + "</content-block>"},
        JPCase{"NestedBlocksAndDocumentsOnly",
               "<document><content-block>" + D("b", "b.pdf", "a.pdf") + D("a", "a.pdf")
                   + "</content-block></document><other>" + D("d", "d.pdf", "c.pdf") + D("c", "c.pdf") + "</other>",
               "<document><content-block>" + D("a", "a.pdf", nullptr, D("b", "b.pdf", "a.pdf"))
                   + "</content-block></document><other>" + D("d", "d.pdf", "c.pdf") + D("c", "c.pdf") + "</other>"},
        JPCase{"NothingModified", "<content-block>" + D("a", "a.pdf") + D("b", "b.pdf") + "</content-block>",
               "<content-block>" + D("a", "a.pdf") + D("b", "b.pdf") + "</content-block>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ViewRestructure, JPGroupOfMoreThan256OrdersMembersByPosition)
{
    const int count = 300;
    QString body, inner;
    for (int i = 0; i < count - 1; ++i) {
        const QByteArray label = QByteArray::number(i);
        const QByteArray href = "v" + label + ".pdf";
        const QString doc = D(label.constData(), href.constData(), "doc.pdf");
        body += doc;
        inner += doc;
    }
    body += D("last", "doc.pdf");
    xml::Document d = parseXml(JP("<content-block>" + body + "</content-block>"));
    RestructureMergedJPRegionXML(d.documentElement());
    EXPECT_EQ(d.documentElement().toString(false),
              compact(JP("<content-block>" + D("last", "doc.pdf", nullptr, inner) + "</content-block>")));
}

// The single pass of the grouping, done literally for comparison.
TEST(ViewRestructure, JPGroupingGivesThePlainPassesAnswers)
{
    std::mt19937 random(7);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const char* hrefs[] = {"a.pdf", "b.pdf", "../c.pdf", "./A.pdf", "d.pdf"};
    for (int round = 0; round < 2000; ++round) {
        const int n = 1 + pick(12);
        QString body;
        std::vector<bool> isDoc(n);
        std::vector<QString> href(n), modified(n);
        auto norm = [](QString s) { return s.remove("../").remove("./").toLower(); };
        for (int i = 0; i < n; ++i) {
            const QByteArray label = QByteArray::number(i);
            if (pick(8) == 0) {
                body += "<other n='" + label + "'/>";
                continue;
            }
            isDoc[i] = true;
            const char* h = hrefs[pick(5)];
            const char* m = pick(2) ? hrefs[pick(5)] : nullptr;
            href[i] = norm(h);
            modified[i] = m ? norm(m) : QString();
            body += D(label.constData(), h, m);
        }
        // Plain: every group takes the other documents in one pass by position.
        std::vector<bool> grouped(n);
        std::vector<int> parentOf(n, -1);
        for (int s = 0; s < n; ++s) {
            if (!isDoc[s] || grouped[s] || modified[s].isEmpty()) continue;
            std::vector<int> members{s};
            grouped[s] = true;
            for (int j = 0; j < n; ++j) {
                if (j == s || !isDoc[j] || grouped[j]) continue;
                bool joins = href[j] == modified[s] || (!modified[j].isEmpty() && modified[j] == modified[s]);
                for (int k : members)
                    if (!modified[j].isEmpty() && modified[j] == href[k]) joins = true;
                if (joins) {
                    members.push_back(j);
                    grouped[j] = true;
                }
            }
            const int head = *std::max_element(members.begin(), members.end());
            for (int k : members)
                if (k != head) parentOf[k] = head;
        }
        QStringList expected;
        for (int i = 0; i < n; ++i) {
            if (parentOf[i] >= 0) continue;
            QStringList inner;
            for (int k = 0; k < n; ++k)
                if (parentOf[k] == i) inner << QString::number(k);
            expected << (inner.isEmpty() ? QString::number(i) : QString::number(i) + "(" + inner.join(',') + ")");
        }

        xml::Document d = parseXml(JP(body));
        RestructureMergedJPRegionXML(d.documentElement());
        std::function<QString(const xml::Node&)> outline = [&](const xml::Node& e) {
            QStringList parts;
            for (const xml::Node& c : e.childElements()) {
                if (c.name() == "property") continue;
                const QString inner = outline(c);
                parts << (inner.isEmpty() ? c.attribute("n") : c.attribute("n") + "(" + inner + ")");
            }
            return parts.join(',');
        };
        ASSERT_EQ(outline(d.documentElement()), expected.join(',')) << body.toStdString();
    }
}

// ------------------------------------------------------------------ null nodes

TEST(ViewRestructure, NullNodeDoesNothing)
{
    QStringList list{"x"};
    RestructureMergedXML(xml::Node(), false);
    RestructureMergedJPRegionXML(xml::Node());
    UpdateLatestSpecSectionName(xml::Node(), [](const QString& n) { return n + "!"; });
    RestructureSectionLogical(xml::Node(), list);
    ReorderLogicalSection(xml::Node(), list);
    EXPECT_EQ(list, QStringList{"x"});
}

// ------------------------------------------------------------------ comments

TEST(ViewRestructure, CommentsGoProcessingInstructionsAndTextStay)
{
    xml::Document d = parseXml("<s><!--a--><leaf ID='1'><!--b--><title>T<!--c-->x</title></leaf><?pi data?>text<!--d-->"
                               "<leaf ID='2'/></s>");
    xml::RemoveXMLComments(d.documentElement());
    EXPECT_EQ(d.documentElement().toString(false),
              compact("<s><leaf ID='1'><title>Tx</title></leaf><?pi data?>text<leaf ID='2'/></s>"));
}

} // namespace

// ------------------------------------------------------------------ newest section names

TEST(LatestSpecSectionName, RenamesModuleOneSectionsOnly)
{
    xml::Document d = parseXml("<r><envelope><m1-old><leaf ID='e'/></m1-old></envelope>"
                               "<m1-regional><M1-Old><m1-old><leaf ID='1'/></m1-old><m1-empty-old/></M1-Old>"
                               "<leaf ID='2'/><m2-old><m1-old><leaf ID='3'/></m1-old></m2-old></m1-regional></r>");
    QStringList asked;
    UpdateLatestSpecSectionName(d.documentElement(), [&](const QString& name) {
        asked << name;
        return name.endsWith("old", Qt::CaseInsensitive) ? name.left(name.size() - 3) + "new" : name;
    });
    EXPECT_EQ(d.documentElement().toString(false),
              compact("<r><envelope><m1-old><leaf ID='e'/></m1-old></envelope>"
                      "<m1-regional><M1-new><m1-new><leaf ID='1'/></m1-new><m1-empty-old/></M1-new>"
                      "<leaf ID='2'/><m2-old><m1-old><leaf ID='3'/></m1-old></m2-old></m1-regional></r>"));
    EXPECT_EQ(asked, (QStringList{"m1-regional", "M1-Old", "m1-old"}));
}

class LatestSpecSectionNameHistory : public ::testing::Test {
protected:
    QTemporaryDir appDir;
    testsupport::ScopedEnv env{"CORVANE_APP_DIR", appDir.path()};
    TestParse parse;
    TApplicationInfo app;

    void addChange(QList<TeCTDSpec*>& list, const QString& older, const QString& newer, const QString& from,
                   const QString& to)
    {
        auto* c = new TeCTDSpec; // owned by the settings
        c->preVerSpecName = older;
        c->currVerSpecName = newer;
        c->FromVersion = from;
        c->ToVersion = to;
        list.append(c);
    }

    QString renamed(const QString& region, const QString& version)
    {
        app.Region = region;
        app.RegionDtdVersion = version;
        TSequenceMerger merger(parse.Catalog(), app);
        xml::Document d = parseXml("<r><m1-eu><m1-a><leaf ID='1'/></m1-a><m1-b><leaf ID='2'/></m1-b></m1-eu></r>");
        UpdateLatestSpecSectionName(d.documentElement(), merger);
        QStringList names;
        for (const xml::Node& c : d.documentElement().firstChildElement().childElements()) names << c.name();
        return names.join(',');
    }
};

TEST_F(LatestSpecSectionNameHistory, FollowsTheRegionsHistoryAndVersion)
{
    TSettings& s = *parse.UserSettings;
    addChange(s.EUeCTDSpecUniqueList, "m1-a", "m1-a-new", "1.0", "2.0");
    addChange(s.EUeCTDSpecUniqueList, "m1-b", "m1-b-new", "1.0", "1.0");
    addChange(s.CAeCTDSpecUniqueList, "m1-a", "m1-a-ca", "0.1", "0.2");
    // From 1.0: not for version 1.0 itself, unless that is at or above the newer version.
    EXPECT_EQ(renamed("eu", "1.0"), "m1-a,m1-b-new");
    EXPECT_EQ(renamed("eu", "1.5"), "m1-a-new,m1-b-new");
    EXPECT_EQ(renamed("ca", "1.0"), "m1-a-ca,m1-b");
    // No history for Japan or Taiwan.
    EXPECT_EQ(renamed("jp", "9.9"), "m1-a,m1-b");
    EXPECT_EQ(renamed("tw", "9.9"), "m1-a,m1-b");
}

// ------------------------------------------------------------------ logical order

namespace {

struct LogicalCase {
    const char* name;
    QString input;
    QString expected;
    QStringList reorderList;
};

void PrintTo(const LogicalCase& c, std::ostream* os) { *os << c.name; }

class LogicalCases : public ::testing::TestWithParam<LogicalCase> { };

TEST_P(LogicalCases, MergesAndSorts)
{
    const LogicalCase& c = GetParam();
    xml::Document d = parseXml(c.input);
    QStringList list;
    RestructureSectionLogical(d.documentElement(), list);
    EXPECT_EQ(list, c.reorderList);
    ReorderLogicalSection(d.documentElement(), list);
    EXPECT_EQ(d.documentElement().toString(false), compact(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    LogicalSection, LogicalCases,
    ::testing::Values(
        LogicalCase{"SubstancesMergeAndLeavesKeepTheirSubstance",
                    "<m3><m3-2-s substance='A' manufacturer='M'><m3-2-s-1><leaf ID='1'/></m3-2-s-1></m3-2-s>"
                    "<m3-2-s substance='B' manufacturer='M'><m3-2-s-1><leaf ID='2'/></m3-2-s-1></m3-2-s></m3>",
                    "<m3><m3-2-s manufacturer='M'><m3-2-s-1><leaf ID='1' substance='A'/><leaf ID='2' substance='B'/>"
                    "</m3-2-s-1></m3-2-s></m3>",
                    {"m3-2-s", "m3-2-s-1"}},
        LogicalCase{"IdenticalAttributesAddNothing",
                    "<r><s x='1'><leaf ID='1'/></s><t/><s x='1'><leaf ID='2'/></s></r>",
                    "<r><s x='1'><leaf ID='1'/><leaf ID='2'/></s><t/></r>",
                    {"s"}},
        LogicalCase{"ThreeRepeatsEachLeafKeepsItsValue",
                    "<r><s a='1'><leaf ID='1'/></s><s a='2'><leaf ID='2'/></s><s a='3'><leaf ID='3'/></s></r>",
                    "<r><s><leaf ID='1' a='1'/><leaf ID='2' a='2'/><leaf ID='3' a='3'/></s></r>",
                    {"s"}},
        // Below a section: leaves through sub-sections, leaves inside leaves, study leaves.
        LogicalCase{"AttributesReachEveryLeafBelow",
                    "<r><s t='1'><leaf ID='a'><leaf ID='a2'/></leaf><x><study-leaf ID='sl'/></x></s>"
                    "<s t='2' u='3'><leaf ID='b'/></s></r>",
                    "<r><s><leaf ID='a' t='1'><leaf ID='a2' t='1'/></leaf><x><study-leaf ID='sl' t='1'/></x>"
                    "<leaf ID='b' t='2' u='3'/></s></r>",
                    {"s"}},
        LogicalCase{"FirstChildLeafKeepsOrder",
                    "<r><s><leaf ID='b'/><z/></s><s><a/><leaf ID='c'/></s></r>",
                    "<r><s><leaf ID='b'/><z/><a/><leaf ID='c'/></s></r>",
                    {"s"}},
        LogicalCase{"SortedByNameIgnoringCaseStable",
                    "<r><s><z/><leaf ID='2'/></s><s><M-C/><leaf ID='1'/><m-a/></s></r>",
                    "<r><s><leaf ID='2'/><leaf ID='1'/><m-a/><M-C/><z/></s></r>",
                    {"s"}},
        LogicalCase{"NodeExtensionsStayFirstInTheirOrder",
                    "<r><s><node-extension><title>N2</title></node-extension><m-b/>"
                    "<node-extension><title>N1</title></node-extension></s><s><m-a/></s></r>",
                    "<r><s><node-extension><title>N2</title></node-extension>"
                    "<node-extension><title>N1</title></node-extension><m-a/><m-b/></s></r>",
                    {"s"}},
        LogicalCase{
            "LeavesTitlesAndNodeExtensionsNeverMerge",
            "<r><leaf ID='1'><title>a</title><title>b</title></leaf><leaf ID='2'/>"
            "<node-extension><title>x</title></node-extension><node-extension><title>y</title></node-extension></r>",
            "<r><leaf ID='1'><title>a</title><title>b</title></leaf><leaf ID='2'/>"
            "<node-extension><title>x</title></node-extension><node-extension><title>y</title></node-extension></r>",
            {}},
        LogicalCase{"OnlyListedSectionsAreSorted",
                    "<r><q><z/><y/></q><s k='1'><b/></s><s k='1'><a/></s></r>",
                    "<r><q><z/><y/></q><s k='1'><a/><b/></s></r>",
                    {"s"}},
        LogicalCase{"NamesListedOnceIgnoringCase",
                    "<r><s><x><leaf ID='1'/></x></s><s><x><leaf ID='2'/></x></s><S><x/></S><S><x/></S></r>",
                    "<r><s><x><leaf ID='1'/><leaf ID='2'/></x></s><S><x/></S></r>",
                    {"S", "x"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogicalSection, ReorderListIsCaseInsensitive)
{
    xml::Document d = parseXml("<r><S-X><b/><a/></S-X><t><b/><a/></t></r>");
    ReorderLogicalSection(d.documentElement(), {"s-x"});
    EXPECT_EQ(d.documentElement().toString(false), compact("<r><S-X><a/><b/></S-X><t><b/><a/></t></r>"));
}

TEST(LogicalSection, MovedChildrenKeepNamespacesOfTheRemovedSection)
{
    xml::Document d =
        parseXml("<r><s><leaf ID='1'/></s><s xmlns:xlink='urn:x'><leaf ID='2' xlink:href='b.pdf'/></s></r>");
    QStringList list;
    RestructureSectionLogical(d.documentElement(), list);
    const xml::Node leaf = d.documentElement().selectSingleNode("//leaf[@ID='2']");
    ASSERT_TRUE(leaf);
    EXPECT_EQ(leaf.attribute("xlink:href"), "b.pdf");
    const xml::Document back = parseXml(d.documentElement().toString(false));
    EXPECT_EQ(back.documentElement().selectNodes("//leaf").size(), 2);
    EXPECT_EQ(back.documentElement().selectSingleNode("//leaf[@ID='2']").attribute("xlink:href"), "b.pdf");
    EXPECT_EQ(back.documentElement().childElementCount(), 1);
}

} // namespace
