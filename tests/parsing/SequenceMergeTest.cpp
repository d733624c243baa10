#include "foundation/ApplicationInfo.h"
#include "foundation/Settings.h"
#include "foundation/Xml.h"
#include "parsing/ParseModule.h"
#include "parsing/SequenceMerge.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::ScopedEnv;

namespace {

const char* kBackboneOpen =
    R"(<ectd:ectd xmlns:ectd="http://www.ich.org/ectd" xmlns:xlink="http://www.w3c.org/1999/xlink">)";
const char* kBackboneClose = "</ectd:ectd>";

xml::Document load(const QString& text, const QString& fileName)
{
    xml::Document d;
    xml::ParseError e;
    EXPECT_TRUE(d.loadFromBytes(text.toUtf8(), &e, fileName)) << e.message.toStdString() << "\n" << text.toStdString();
    return d;
}

xml::Document backbone(const QString& body, const QString& sequence)
{
    return load(QString::fromLatin1(kBackboneOpen) + body + QString::fromLatin1(kBackboneClose),
                QStringLiteral("/app/%1/index.xml").arg(sequence));
}

// The sequence folder named by a container file ("/app/0001/index.xml" -> "0001").
QString sequenceOf(const QString& containerFile)
{
    if (containerFile.isEmpty()) return QStringLiteral("-");
    return containerFile.section(QLatin1Char('/'), 2, 2);
}

// A compact picture of an element tree: names, counted attributes in [], children in (),
// leaves as leaf:ID@sequence, titles as their text in quotes.
QString outline(const xml::Node& n)
{
    const QString name = n.name();
    if (name == "title" || name == "study-id" || name == "block-title") return name + "'" + n.text() + "'";
    QString s = name;
    if (name == "leaf" || name == "study-leaf" || name == "doc-content" || name == "form") {
        if (n.hasAttribute("ID")) s += ":" + n.attribute("ID");
        if (n.hasAttribute("xlink:href") && name == "doc-content") s += ":" + n.attribute("xlink:href");
        if (name != "form") s += "@" + sequenceOf(n.attribute("container_file"));
        if (name != "doc-content" && name != "form") return s;
    } else {
        QStringList attrs;
        for (const auto& [a, v] : n.attributes())
            if (!a.startsWith("xmlns") && a != "container_file") attrs << a + "=" + v;
        if (!attrs.isEmpty()) s += "[" + attrs.join(",") + "]";
    }
    QStringList children;
    for (const xml::Node& c : n.childElements())
        if (c.name() != "property") children << outline(c);
    if (!children.isEmpty()) s += "(" + children.join(",") + ")";
    return s;
}

QString outline(const xml::Document& d) { return outline(d.documentElement()); }

// Every leaf-like element below `n` with its container file.
void collectContainers(const xml::Node& n, QStringList& out)
{
    for (const xml::Node& c : n.childElements()) {
        const QString name = c.name();
        if (name == "leaf" || name == "study-leaf" || name == "doc-content")
            out << name + ":" + c.attribute("ID") + "="
                    + (c.hasAttribute("container_file") ? c.attribute("container_file") : "none");
        collectContainers(c, out);
    }
}

} // namespace

class SequenceMergeTest : public ::testing::Test {
protected:
    QTemporaryDir appDir;
    ScopedEnv env{"CORVANE_APP_DIR", appDir.path()};
    TDmParse parse; // empty program folder: no titles, no section-change history
    TApplicationInfo app;

    void SetUp() override { app.Region = "eu"; }

    void setTitles(const QString& region, const QStringList& names)
    {
        StringList* list = parse.TitleListOf(region);
        list->clear();
        for (const QString& n : names) list->setValue(n, "Title of " + n);
    }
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

    // Merges the backbones (oldest first) the way the current view does and pictures the result.
    QString mergeBackbones(const QStringList& bodies)
    {
        std::vector<xml::Document> docs;
        for (int i = 0; i < bodies.size(); ++i)
            docs.push_back(backbone(bodies[i], QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'))));
        TSequenceMerger merger(parse, app);
        xml::Document& cumulative = docs[0];
        if (docs.size() == 1) merger.MergeBackboneXml(cumulative, nullptr);
        for (size_t i = 1; i < docs.size(); ++i) merger.MergeBackboneXml(cumulative, &docs[i]);
        return outline(cumulative);
    }
};

// ---------------------------------------------------------------- backbone sections and leaves

struct BackboneCase {
    const char* name;
    QStringList titles; // title-list order of the region
    QStringList bodies; // backbones, oldest first
    const char* expected;
};

class BackboneMerge : public SequenceMergeTest, public ::testing::WithParamInterface<BackboneCase> { };

void PrintTo(const BackboneCase& c, std::ostream* os) { *os << c.name; }

TEST_P(BackboneMerge, Result)
{
    setTitles("eu", GetParam().titles);
    EXPECT_EQ(mergeBackbones(GetParam().bodies), GetParam().expected);
}

const QStringList kM2Titles = {"m2-common-technical-document-summaries",
                               "m2-2-introduction",
                               "m2-3-quality-overall-summary",
                               "m2-4-nonclinical-overview",
                               "m2-5-clinical-overview",
                               "m2-7-clinical-summary"};

INSTANTIATE_TEST_SUITE_P(
    SequenceMerge, BackboneMerge,
    ::testing::Values(
        BackboneCase{
            "SameSectionHoldsLeavesOfBothNewestFirst",
            kM2Titles,
            {"<m2-common-technical-document-summaries><m2-5-clinical-overview>"
             "<leaf ID='o1'/><leaf ID='o2'/></m2-5-clinical-overview></m2-common-technical-document-summaries>",
             "<m2-common-technical-document-summaries><m2-5-clinical-overview>"
             "<leaf ID='n1'/></m2-5-clinical-overview></m2-common-technical-document-summaries>",
             "<m2-common-technical-document-summaries><m2-5-clinical-overview>"
             "<leaf ID='t1'/></m2-5-clinical-overview></m2-common-technical-document-summaries>"},
            "ectd:ectd(m2-common-technical-document-summaries(m2-5-clinical-overview("
            "leaf:t1@0002,leaf:n1@0001,leaf:o1@0000,leaf:o2@0000)))"},
        // Each new leaf goes first, so leaves of one newer section end up in reverse order.
        BackboneCase{
            "NewerLeavesOfOneSectionEachGoFirst",
            kM2Titles,
            {"<m2-common-technical-document-summaries><m2-2-introduction><leaf ID='o'/></m2-2-introduction>"
             "</m2-common-technical-document-summaries>",
             "<m2-common-technical-document-summaries><m2-2-introduction><leaf ID='a'/><leaf ID='b'/>"
             "</m2-2-introduction></m2-common-technical-document-summaries>"},
            "ectd:ectd(m2-common-technical-document-summaries(m2-2-introduction(leaf:b@0001,leaf:a@0001,leaf:o@0000)))"},
        BackboneCase{"NewSectionBeforeTheNextListedOne",
                     kM2Titles,
                     {"<m2-common-technical-document-summaries><m2-2-introduction/><m2-7-clinical-summary/>"
                      "</m2-common-technical-document-summaries>",
                      "<m2-common-technical-document-summaries><m2-4-nonclinical-overview><leaf ID='x'/>"
                      "</m2-4-nonclinical-overview></m2-common-technical-document-summaries>"},
                     "ectd:ectd(m2-common-technical-document-summaries(m2-2-introduction,"
                     "m2-4-nonclinical-overview(leaf:x@0001),m2-7-clinical-summary))"},
        // The sections one merge adds are places for those it adds after them.
        BackboneCase{"SeveralNewSectionsOfOneMergeEachFindTheirPlace",
                     kM2Titles,
                     {"<m2-common-technical-document-summaries><m2-2-introduction/><m2-7-clinical-summary/>"
                      "</m2-common-technical-document-summaries>",
                      "<m2-common-technical-document-summaries><m2-5-clinical-overview/><m2-3-quality-overall-summary/>"
                      "<m2-4-nonclinical-overview/></m2-common-technical-document-summaries>"},
                     "ectd:ectd(m2-common-technical-document-summaries(m2-2-introduction,m2-3-quality-overall-summary,"
                     "m2-4-nonclinical-overview,m2-5-clinical-overview,m2-7-clinical-summary))"},
        // Where several share the lowest later position, the first of them in the document wins,
        // also when a section of that position added by the merge stands before the older one.
        BackboneCase{
            "NewSectionBeforeTheFirstOfThoseSharingItsNextPosition",
            kM2Titles,
            {"<m2-common-technical-document-summaries><m2-2-introduction/><m2-5-clinical-overview n='a'/>"
             "<m2-7-clinical-summary/><m2-5-clinical-overview n='b'/></m2-common-technical-document-summaries>",
             "<m2-common-technical-document-summaries><m2-4-nonclinical-overview/>"
             "<m2-3-quality-overall-summary/></m2-common-technical-document-summaries>"},
            "ectd:ectd(m2-common-technical-document-summaries(m2-2-introduction,m2-3-quality-overall-summary,"
            "m2-4-nonclinical-overview,m2-5-clinical-overview[n=a],m2-7-clinical-summary,"
            "m2-5-clinical-overview[n=b]))"},
        BackboneCase{"AddedSectionBecomesTheFirstOfItsPosition",
                     kM2Titles,
                     {"<m2-common-technical-document-summaries><m2-7-clinical-summary/><m2-5-clinical-overview n='a'/>"
                      "</m2-common-technical-document-summaries>",
                      "<m2-common-technical-document-summaries><m2-5-clinical-overview n='b'/>"
                      "<m2-4-nonclinical-overview/></m2-common-technical-document-summaries>"},
                     "ectd:ectd(m2-common-technical-document-summaries(m2-4-nonclinical-overview,"
                     "m2-5-clinical-overview[n=b],m2-7-clinical-summary,m2-5-clinical-overview[n=a]))"},
        BackboneCase{"AddedSectionsAtTheEndKeepTheirOrder",
                     kM2Titles,
                     {"<m2-common-technical-document-summaries><m2-2-introduction/>"
                      "</m2-common-technical-document-summaries>",
                      "<m2-common-technical-document-summaries><m2-7-clinical-summary n='a'/><m2-5-clinical-overview/>"
                      "<m2-7-clinical-summary n='b'/></m2-common-technical-document-summaries>"},
                     "ectd:ectd(m2-common-technical-document-summaries(m2-2-introduction,m2-5-clinical-overview,"
                     "m2-7-clinical-summary[n=a],m2-7-clinical-summary[n=b]))"},
        BackboneCase{
            "NewSectionAppendedWhenNothingListedAfterIt",
            kM2Titles,
            {"<m2-common-technical-document-summaries><m2-3-quality-overall-summary/><m2-2-introduction/>"
             "</m2-common-technical-document-summaries>",
             "<m2-common-technical-document-summaries><m2-7-clinical-summary/></m2-common-technical-document-summaries>"},
            "ectd:ectd(m2-common-technical-document-summaries(m2-3-quality-overall-summary,m2-2-introduction,"
            "m2-7-clinical-summary))"},
        BackboneCase{
            "UnlistedSectionAppended",
            kM2Titles,
            {"<m2-common-technical-document-summaries><m2-3-quality-overall-summary/>"
             "</m2-common-technical-document-summaries>",
             "<m2-common-technical-document-summaries><m2-9-unknown/></m2-common-technical-document-summaries>"},
            "ectd:ectd(m2-common-technical-document-summaries(m2-3-quality-overall-summary,m2-9-unknown))"},
        BackboneCase{
            "WithoutTitleListNewSectionsAreAppended",
            {},
            {"<m2-common-technical-document-summaries><m2-7-clinical-summary/>"
             "</m2-common-technical-document-summaries>",
             "<m2-common-technical-document-summaries><m2-2-introduction/></m2-common-technical-document-summaries>"},
            "ectd:ectd(m2-common-technical-document-summaries(m2-7-clinical-summary,m2-2-introduction))"},
        // The list's order rules, not the alphabet nor the children's order: the child with the
        // lowest later position wins even when another later one stands before it.
        BackboneCase{
            "OrderComesFromTheTitleList",
            {"m2-common-technical-document-summaries", "m2-7-clinical-summary", "m2-5-clinical-overview",
             "m2-4-nonclinical-overview", "m2-2-introduction"},
            {"<m2-common-technical-document-summaries><m2-7-clinical-summary/><m2-2-introduction/>"
             "<m2-4-nonclinical-overview/></m2-common-technical-document-summaries>",
             "<m2-common-technical-document-summaries><m2-5-clinical-overview/></m2-common-technical-document-summaries>"},
            "ectd:ectd(m2-common-technical-document-summaries(m2-7-clinical-summary,m2-2-introduction,"
            "m2-5-clinical-overview,m2-4-nonclinical-overview))"},
        BackboneCase{
            "NewTopLevelModulesKeepModuleOrder",
            {"m1-administrative-information-and-prescribing-information", "m2-common-technical-document-summaries",
             "m3-quality", "m4-nonclinical-study-reports", "m5-clinical-study-reports"},
            {"<m2-common-technical-document-summaries/><m5-clinical-study-reports/>",
             "<m4-nonclinical-study-reports><leaf ID='n'/></m4-nonclinical-study-reports><m3-quality/>"},
            "ectd:ectd(m2-common-technical-document-summaries,m3-quality,m4-nonclinical-study-reports(leaf:n@0001),"
            "m5-clinical-study-reports)"},
        // The newer module 1 backbone section replaces the cumulative one whole and stands first.
        BackboneCase{
            "Module1SectionReplacedWhole",
            kM2Titles,
            {"<m1-administrative-information-and-prescribing-information><leaf ID='r0'/>"
             "</m1-administrative-information-and-prescribing-information><m2-common-technical-document-summaries/>",
             "<m2-common-technical-document-summaries/><m1-administrative-information-and-prescribing-information>"
             "<leaf ID='r1'/></m1-administrative-information-and-prescribing-information>"},
            "ectd:ectd(m1-administrative-information-and-prescribing-information(leaf:r1@0001),"
            "m2-common-technical-document-summaries)"},
        BackboneCase{
            "NodeExtensionsMatchByTitle",
            kM2Titles,
            {"<m2-7-clinical-summary><node-extension><title>A</title><leaf ID='a0'/></node-extension></m2-7-clinical-summary>",
             "<m2-7-clinical-summary><node-extension><title>A</title><leaf ID='a1'/></node-extension>"
             "<node-extension><title>B</title><leaf ID='b1'/></node-extension></m2-7-clinical-summary>"},
            "ectd:ectd(m2-7-clinical-summary(node-extension(leaf:a1@0001,title'A',leaf:a0@0000),"
            "node-extension(title'B',leaf:b1@0001)))"},
        BackboneCase{"StudiesMatchByTitleAndStudyId",
                     kM2Titles,
                     {"<m5><study><title>S</title><study-id>1</study-id><leaf ID='x0'/></study></m5>",
                      "<m5><study><title>S</title><study-id>1</study-id><leaf ID='x1'/></study>"
                      "<study><title>S</title><study-id>2</study-id><leaf ID='y1'/></study></m5>"},
                     "ectd:ectd(m5(study(leaf:x1@0001,title'S',study-id'1',leaf:x0@0000),"
                     "study(title'S',study-id'2',leaf:y1@0001)))"},
        // A study-leaf of a newer section joining an existing one is not added; inside a new
        // section it comes along.
        BackboneCase{
            "StudyLeafOnlyWithANewSection",
            kM2Titles,
            {"<m5><m5-3/></m5>", "<m5><m5-3><study-leaf ID='s1'/></m5-3><m5-4><study-leaf ID='s2'/></m5-4></m5>"},
            "ectd:ectd(m5(m5-3,m5-4(study-leaf:s2@0001)))"},
        BackboneCase{"SingleSequencePassesThrough",
                     kM2Titles,
                     {"<m2-common-technical-document-summaries><m2-2-introduction><leaf ID='a'/></m2-2-introduction>"
                      "</m2-common-technical-document-summaries>"},
                     "ectd:ectd(m2-common-technical-document-summaries(m2-2-introduction(leaf:a@0000)))"}),
    [](const auto& info) { return std::string(info.param.name); });

// Many sequences each add sections of many positions, in no order, to a section whose children
// stand in the list's order: they stay in it, and those of one position stand in the order they
// came (the older sequences' first, each sequence's in its own order).
TEST_F(SequenceMergeTest, SectionsOfManySequencesStayInTheListsOrder)
{
    constexpr int kPositions = 40;
    constexpr int kSequences = 4;
    QStringList titles{"m3-quality"};
    for (int p = 0; p < kPositions; ++p) titles << QStringLiteral("m3-part-%1").arg(p, 2, 10, QLatin1Char('0'));
    setTitles("eu", titles);
    // Deterministic pseudo-random positions.
    quint32 state = 12345;
    auto next = [&state](int bound) {
        state = state * 1103515245u + 12345u;
        return int((state >> 16) % quint32(bound));
    };
    QStringList bodies;
    QList<QPair<int, QString>> expected; // (position, attribute) of every section, in the order they come
    for (int s = 0; s < kSequences; ++s) {
        QList<QPair<int, QString>> sections;
        for (int i = 0; i < 60; ++i) sections.append({next(kPositions), QStringLiteral("s%1-%2").arg(s).arg(i)});
        // The first sequence's children stand in the list's order; the later ones' in any.
        if (s == 0)
            std::stable_sort(sections.begin(), sections.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        QString body = "<m3-quality>";
        for (const auto& [position, id] : sections)
            body += QStringLiteral("<m3-part-%1 n='%2'/>").arg(position, 2, 10, QLatin1Char('0')).arg(id);
        bodies << body + "</m3-quality>";
        expected += sections;
    }
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList wanted;
    for (const auto& [position, id] : expected)
        wanted << QStringLiteral("m3-part-%1[n=%2]").arg(position, 2, 10, QLatin1Char('0')).arg(id);
    EXPECT_EQ(mergeBackbones(bodies), "ectd:ectd(m3-quality(" + wanted.join(",") + "))");
}

// ---------------------------------------------------------------- section attributes

struct AttributeCase {
    const char* name;
    const char* older;
    const char* newer;
    int sections; // sections of that name after the merge
};

class AttributeMatch : public SequenceMergeTest, public ::testing::WithParamInterface<AttributeCase> { };

void PrintTo(const AttributeCase& c, std::ostream* os) { *os << c.name; }

TEST_P(AttributeMatch, SectionsStayApartOnlyByCountedAttributes)
{
    const AttributeCase& c = GetParam();
    const QString wrap =
        R"(<eu:eu-backbone xmlns:eu="http://europa.eu.int" xmlns:xlink="http://www.w3c.org/1999/xlink">)"
        R"(<m1-eu><m1-0-cover>%1</m1-0-cover></m1-eu></eu:eu-backbone>)";
    xml::Document older = load(wrap.arg(c.older), "/app/0000/m1/eu/eu-regional.xml");
    xml::Document newer = load(wrap.arg(c.newer), "/app/0001/m1/eu/eu-regional.xml");
    const QString sectionName = older.documentElement().selectSingleNode("m1-eu/m1-0-cover/*").name();
    TSequenceMerger merger(parse, app);
    merger.MergeRegionalXml(older, &newer);
    const auto sections = older.documentElement().selectSingleNode("m1-eu/m1-0-cover").childElements(sectionName);
    EXPECT_EQ(sections.size(), c.sections) << outline(older).toStdString();
    int leaves = 0;
    for (const auto& s : sections) leaves += s.childElements("leaf").size();
    EXPECT_EQ(leaves, 2) << "no leaf is lost or doubled";
}

INSTANTIATE_TEST_SUITE_P(
    SequenceMerge, AttributeMatch,
    ::testing::Values(
        AttributeCase{"SameCountry", "<specific country='de'><leaf/></specific>",
                      "<specific country='de'><leaf/></specific>", 1},
        AttributeCase{"OtherCountry", "<specific country='de'><leaf/></specific>",
                      "<specific country='fr'><leaf/></specific>", 2},
        AttributeCase{"CountryValueCaseCounts", "<specific country='de'><leaf/></specific>",
                      "<specific country='DE'><leaf/></specific>", 2},
        AttributeCase{"NoAttributes", "<specific><leaf/></specific>", "<specific><leaf/></specific>", 1},
        // An older section without any attribute meets newer ones with and without counted ones.
        AttributeCase{"OnlyNewerHasACountedAttribute", "<specific><leaf/></specific>",
                      "<specific country='de'><leaf/></specific>", 2},
        AttributeCase{"OnlyNewerHasUncountedAttributes", "<specific><leaf/></specific>",
                      "<specific xml:lang='de' xlink:type='simple'><leaf/></specific>", 1},
        AttributeCase{"OnlyOlderDeclaresANamespace", "<specific xmlns:x='urn:x'><leaf/></specific>",
                      "<specific><leaf/></specific>", 1},
        AttributeCase{"OnlyOlderHasACountedAttribute", "<specific country='de'><leaf/></specific>",
                      "<specific><leaf/></specific>", 2},
        AttributeCase{"ExtraAttributeOnNewer", "<specific country='de'><leaf/></specific>",
                      "<specific country='de' info='x'><leaf/></specific>", 2},
        AttributeCase{"ExtraAttributeOnOlder", "<specific country='de' info='x'><leaf/></specific>",
                      "<specific country='de'><leaf/></specific>", 2},
        AttributeCase{"LanguageDoesNotCount", "<specific country='de' xml:lang='de'><leaf/></specific>",
                      "<specific country='de' xml:lang='en'><leaf/></specific>", 1},
        AttributeCase{"LinkTypeDoesNotCount", "<specific country='de' xlink:type='simple'><leaf/></specific>",
                      "<specific country='de'><leaf/></specific>", 1},
        // Attributes that are not counted never make up for a counted one that differs.
        AttributeCase{"UncountedNeverOutweighCounted",
                      "<specific country='de' xml:lang='de' xlink:type='simple'><leaf/></specific>",
                      "<specific country='de' info='x'><leaf/></specific>", 2},
        AttributeCase{"ProductInformationLanguageCounts", "<pi-doc xml:lang='de' type='spc'><leaf/></pi-doc>",
                      "<pi-doc xml:lang='en' type='spc'><leaf/></pi-doc>", 2},
        AttributeCase{"ProductInformationSameLanguage", "<pi-doc xml:lang='de' type='spc'><leaf/></pi-doc>",
                      "<pi-doc xml:lang='de' type='spc'><leaf/></pi-doc>", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- sections that grow in one merge

// A section holding `older` node extensions (titles O0...) meets a newer sequence that adds
// `added` new ones (N0...) and then repeats the first and last of both kinds: whether the section
// is searched child by child or through its index by key, and whether it crosses the size worth
// an index during the merge, every repeat joins the one extension of its title, those added by
// the same merge included, and no extension is lost, doubled or moved.
struct GrowthCase {
    const char* name;
    int older;
    int added;
};

class SiblingGrowth : public SequenceMergeTest, public ::testing::WithParamInterface<GrowthCase> { };

void PrintTo(const GrowthCase& c, std::ostream* os) { *os << c.name; }

TEST_P(SiblingGrowth, RepeatsJoinTheirExtensionWhereverTheSectionStands)
{
    const GrowthCase& c = GetParam();
    auto extension = [](const QString& title, const QString& leaf) {
        return QStringLiteral("<node-extension><title>%1</title><leaf ID='%2'/></node-extension>").arg(title, leaf);
    };
    QString older, newer;
    QStringList titles;
    for (int i = 0; i < c.older; ++i) {
        titles << QStringLiteral("O%1").arg(i);
        older += extension(titles.last(), QStringLiteral("o%1").arg(i));
    }
    QStringList repeated = {QStringLiteral("O0"), QStringLiteral("O%1").arg(c.older - 1)};
    for (int i = 0; i < c.added; ++i) {
        titles << QStringLiteral("N%1").arg(i);
        newer += extension(titles.last(), QStringLiteral("n%1").arg(i));
    }
    repeated << QStringLiteral("N0") << QStringLiteral("N%1").arg(c.added - 1);
    repeated.removeDuplicates();
    for (const QString& t : repeated) newer += extension(t, "r" + t);

    xml::Document cumulative = backbone("<m2-7-clinical-summary>" + older + "</m2-7-clinical-summary>", "0000");
    xml::Document next = backbone("<m2-7-clinical-summary>" + newer + "</m2-7-clinical-summary>", "0001");
    TSequenceMerger merger(parse, app);
    merger.MergeBackboneXml(cumulative, &next);

    const xml::Node section = cumulative.documentElement().firstChildElement("m2-7-clinical-summary");
    ASSERT_TRUE(section);
    QStringList seen;
    for (const xml::Node& e : section.childElements()) {
        ASSERT_EQ(e.name(), "node-extension");
        const QString title = e.firstChildElement("title").text();
        seen << title;
        QStringList leaves;
        for (const xml::Node& l : e.childElements("leaf")) leaves << l.attribute("ID");
        QStringList expected;
        if (repeated.contains(title)) expected << "r" + title; // the newer leaf goes first
        expected << title.toLower();
        EXPECT_EQ(leaves, expected) << title.toStdString();
    }
    EXPECT_EQ(seen, titles) << "older ones first, the added ones after them in their order";
}

INSTANTIATE_TEST_SUITE_P(SequenceMerge, SiblingGrowth,
                         ::testing::Values(GrowthCase{"SmallStaysSmall", 3, 2}, GrowthCase{"JustBelowTheIndex", 15, 1},
                                           GrowthCase{"CrossesTheIndexWhileMerging", 15, 4},
                                           GrowthCase{"ReachesTheIndexAtOnce", 16, 2},
                                           GrowthCase{"IndexedFromTheStart", 17, 2},
                                           GrowthCase{"LargeGrowsLarger", 40, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- newest section names

struct LatestNameCase {
    const char* region;
    const char* dtdVersion;
    const char* name;
    const char* expected;
};

class LatestName : public SequenceMergeTest, public ::testing::WithParamInterface<LatestNameCase> { };

void PrintTo(const LatestNameCase& c, std::ostream* os) { *os << c.region << " " << c.dtdVersion << " " << c.name; }

TEST_P(LatestName, FromTheRegionsChangeHistory)
{
    TSettings& s = *parse.UserSettings;
    addChange(s.CAeCTDSpecUniqueList, "m1-old", "m1-new", "1.0", "2.2");
    addChange(s.CAeCTDSpecUniqueList, "m1-old", "m1-other", "0.5", "0.9"); // later entry for the same name
    addChange(s.CAeCTDSpecUniqueList, "m1-late", "m1-later", "3.0", "3.1");
    addChange(s.EUeCTDSpecUniqueList, "m1-old", "m1-eu-new", "1.0", "2.0");
    addChange(s.CHeCTDSpecUniqueList, "m1-2-foapplvar", "m1-2-applvar", "1.0.1", "1.1");
    app.Region = GetParam().region;
    app.RegionDtdVersion = GetParam().dtdVersion;
    TSequenceMerger merger(parse, app);
    EXPECT_EQ(merger.GetLatestSpecSectionName(GetParam().name), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    SequenceMerge, LatestName,
    ::testing::Values(
        // At or above the entry's newer version: applies.
        LatestNameCase{"ca", "2.2", "m1-old", "m1-new"}, LatestNameCase{"ca", "3.0", "m1-old", "m1-new"},
        // Above the older version only: applies too.
        LatestNameCase{"ca", "1.5", "m1-old", "m1-new"},
        // Exactly the older version and below the newer one: the first entry does not apply, the
        // second (from 0.5) does.
        LatestNameCase{"ca", "1.0", "m1-old", "m1-other"}, LatestNameCase{"ca", "0.5", "m1-old", "m1-old"},
        LatestNameCase{"ca", "", "m1-old", "m1-old"}, LatestNameCase{"ca", "2.2", "m1-late", "m1-late"},
        LatestNameCase{"ca", "2.2", "M1-OLD", "M1-OLD"}, // names compare exactly
        LatestNameCase{"ca", "2.2", "m2-3", "m2-3"}, LatestNameCase{"eu", "3.0", "m1-old", "m1-eu-new"},
        LatestNameCase{"ch", "1.1", "m1-2-foapplvar", "m1-2-applvar"},
        LatestNameCase{"ch", "1.0.1", "m1-2-foapplvar", "m1-2-foapplvar"},
        // Japan and Taiwan have no history; an unknown region neither.
        LatestNameCase{"jp", "9", "m1-old", "m1-old"}, LatestNameCase{"tw", "9", "m1-old", "m1-old"},
        LatestNameCase{"xx", "9", "m1-old", "m1-old"}));

TEST_F(SequenceMergeTest, RenamedSectionsMatchAndSortByTheirNewestName)
{
    app.Region = "ch";
    app.RegionDtdVersion = "1.1";
    addChange(parse.UserSettings->CHeCTDSpecUniqueList, "m1-2-foapplvar", "m1-2-applvar", "1.0.1", "1.1");
    setTitles("ch", {"m1-ch", "m1-1", "m1-2-applvar", "m1-3"});
    const QString wrap = R"(<ch:ch-backbone xmlns:ch="urn:ch"><m1-ch>%1</m1-ch></ch:ch-backbone>)";
    xml::Document older =
        load(wrap.arg("<m1-2-foapplvar><leaf ID='a'/></m1-2-foapplvar><m1-3/>"), "/app/0000/m1/ch/ch-regional.xml");
    xml::Document newer =
        load(wrap.arg("<m1-2-applvar><leaf ID='b'/></m1-2-applvar><m1-1/>"), "/app/0001/m1/ch/ch-regional.xml");
    TSequenceMerger merger(parse, app);
    merger.MergeRegionalXml(older, &newer);
    // The old and the new spelling are one section; m1-1 goes before it by the list.
    EXPECT_EQ(outline(older), "ch:ch-backbone(m1-ch(m1-1,m1-2-foapplvar(leaf:b@0001,leaf:a@0000),m1-3))");
}

// Which spellings of a section meet, whichever sequence uses which: the history renames
// m1-2-foapplvar and m1-2-oldvar to m1-2-applvar (once with a blank after it), m1-2-a to m1-2-b and
// m1-2-b to m1-2-c (m1-2-a becomes m1-2-b, not m1-2-c), and m1-2-late only in a later version.
struct RenamedPairCase {
    const char* name;
    const char* older; // the section's name in the older sequence
    const char* newer; // in the newer one
    const char* expected;
};

class RenamedPair : public SequenceMergeTest, public ::testing::WithParamInterface<RenamedPairCase> { };

void PrintTo(const RenamedPairCase& c, std::ostream* os) { *os << c.name; }

TEST_P(RenamedPair, SectionsMeetByTheirNewestName)
{
    app.Region = "ch";
    app.RegionDtdVersion = "1.1";
    QList<TeCTDSpec*>& history = parse.UserSettings->CHeCTDSpecUniqueList;
    addChange(history, "m1-2-foapplvar", "m1-2-applvar", "1.0.1", "1.1");
    addChange(history, "m1-2-oldvar", "m1-2-applvar ", "1.0.1", "1.1");
    addChange(history, "m1-2-a", "m1-2-b", "1.0.1", "1.1");
    addChange(history, "m1-2-b", "m1-2-c", "1.0.1", "1.1");
    addChange(history, "m1-2-late", "m1-2-applvar", "1.2", "1.3");
    const QString wrap = R"(<ch:ch-backbone xmlns:ch="urn:ch"><m1-ch>%1</m1-ch></ch:ch-backbone>)";
    const QString section = QStringLiteral("<%1><leaf ID='%2'/></%1>");
    xml::Document older = load(wrap.arg(section.arg(GetParam().older, "a")), "/app/0000/m1/ch/ch-regional.xml");
    xml::Document newer = load(wrap.arg(section.arg(GetParam().newer, "b")), "/app/0001/m1/ch/ch-regional.xml");
    TSequenceMerger merger(parse, app);
    merger.MergeRegionalXml(older, &newer);
    EXPECT_EQ(outline(older), QString::fromLatin1(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    SequenceMerge, RenamedPair,
    ::testing::Values(RenamedPairCase{"OldThenNew", "m1-2-foapplvar", "m1-2-applvar",
                                      "ch:ch-backbone(m1-ch(m1-2-foapplvar(leaf:b@0001,leaf:a@0000)))"},
                      RenamedPairCase{"NewThenOld", "m1-2-applvar", "m1-2-foapplvar",
                                      "ch:ch-backbone(m1-ch(m1-2-applvar(leaf:b@0001,leaf:a@0000)))"},
                      RenamedPairCase{"TwoOldSpellings", "m1-2-oldvar", "m1-2-foapplvar",
                                      "ch:ch-backbone(m1-ch(m1-2-oldvar(leaf:b@0001,leaf:a@0000)))"},
                      RenamedPairCase{"NewestNameWithABlank", "m1-2-oldvar", "m1-2-applvar",
                                      "ch:ch-backbone(m1-ch(m1-2-oldvar(leaf:b@0001,leaf:a@0000)))"},
                      RenamedPairCase{"SameOldSpelling", "m1-2-oldvar", "m1-2-oldvar",
                                      "ch:ch-backbone(m1-ch(m1-2-oldvar(leaf:b@0001,leaf:a@0000)))"},
                      RenamedPairCase{"ANewestNameIsNotRenamedAgain", "m1-2-a", "m1-2-b",
                                      "ch:ch-backbone(m1-ch(m1-2-a(leaf:a@0000),m1-2-b(leaf:b@0001)))"},
                      RenamedPairCase{"RenamedToANameRenamedAgain", "m1-2-b", "m1-2-c",
                                      "ch:ch-backbone(m1-ch(m1-2-b(leaf:b@0001,leaf:a@0000)))"},
                      RenamedPairCase{"ChangeOfALaterVersion", "m1-2-late", "m1-2-applvar",
                                      "ch:ch-backbone(m1-ch(m1-2-late(leaf:a@0000),m1-2-applvar(leaf:b@0001)))"},
                      RenamedPairCase{"UnrelatedNames", "m1-2-foapplvar", "m1-2-other",
                                      "ch:ch-backbone(m1-ch(m1-2-foapplvar(leaf:a@0000),m1-2-other(leaf:b@0001)))"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- container files

TEST_F(SequenceMergeTest, EveryLeafNamesTheFileItCameFrom)
{
    for (const char* region : {"eu", "jp"}) {
        SCOPED_TRACE(region);
        app.Region = region;
        setTitles(region, {"m2", "m3", "m4", "m5"});
        xml::Document older = backbone(
            "<m2><leaf ID='a'/><node-extension><title>N</title><leaf ID='b'/><leaf ID='kept' container_file='/app/9999/index.xml'/>"
            "</node-extension></m2><m5><study><title>S</title><study-id>1</study-id><study-leaf ID='s'/></study></m5>"
            "<m4><doc-content ID='d'/></m4>",
            "0000");
        xml::Document newer = backbone("<m2><leaf ID='c'/></m2><m3><deep><leaf ID='e'/></deep></m3>", "0001");
        TSequenceMerger merger(parse, app);
        merger.MergeBackboneXml(older, &newer);
        QStringList containers;
        collectContainers(older.documentElement(), containers);
        const QString docContent = QString(region) == "jp" ? "/app/0000/index.xml" : "none";
        EXPECT_EQ(containers,
                  QStringList({"leaf:c=/app/0001/index.xml", "leaf:a=/app/0000/index.xml", "leaf:b=/app/0000/index.xml",
                               "leaf:kept=/app/9999/index.xml", "study-leaf:s=/app/0000/index.xml",
                               "leaf:e=/app/0001/index.xml", "doc-content:d=" + docContent}))
            << outline(older).toStdString();
    }
}

TEST_F(SequenceMergeTest, ContainerFilesOfRegionalDocumentsAndOfASingleSequence)
{
    const QString wrap =
        R"(<eu:eu-backbone xmlns:eu="urn:eu"><m1-eu><m1-0-cover>%1</m1-0-cover></m1-eu></eu:eu-backbone>)";
    xml::Document single =
        load(wrap.arg("<specific country='de'><leaf ID='a'/></specific>"), "/app/0000/m1/eu/eu-regional.xml");
    TSequenceMerger merger(parse, app);
    merger.MergeRegionalXml(single, nullptr);
    QStringList containers;
    collectContainers(single.documentElement(), containers);
    EXPECT_EQ(containers, QStringList({"leaf:a=/app/0000/m1/eu/eu-regional.xml"}));

    xml::Document newer =
        load(wrap.arg("<specific country='de'><leaf ID='b'/></specific>"), "/app/0001/m1/eu/eu-regional.xml");
    merger.MergeRegionalXml(single, &newer);
    containers.clear();
    collectContainers(single.documentElement(), containers);
    EXPECT_EQ(containers,
              QStringList({"leaf:b=/app/0001/m1/eu/eu-regional.xml", "leaf:a=/app/0000/m1/eu/eu-regional.xml"}));
}

// ---------------------------------------------------------------- regional documents

TEST_F(SequenceMergeTest, EuRegionalMergeKeepsCountriesApartAndEnvelopeFirst)
{
    setTitles("eu", {"eu-envelope", "m1-eu", "m1-0-cover", "m1-2-form", "m1-3-pi"});
    const QString wrap =
        R"(<eu:eu-backbone xmlns:eu="http://europa.eu.int" xmlns:xlink="http://www.w3c.org/1999/xlink">%1</eu:eu-backbone>)";
    xml::Document older =
        load(wrap.arg("<eu-envelope><envelope country='de'/></eu-envelope>"
                      "<m1-eu><m1-0-cover><specific country='de'><leaf ID='c0'/></specific></m1-0-cover>"
                      "<m1-3-pi/></m1-eu>"),
             "/app/0000/m1/eu/eu-regional.xml");
    xml::Document newer =
        load(wrap.arg("<m1-eu><m1-2-form><specific country='fr'><leaf ID='f1'/></specific></m1-2-form>"
                      "<m1-0-cover><specific country='fr'><leaf ID='c1'/></specific>"
                      "<specific country='de'><leaf ID='c2'/></specific></m1-0-cover></m1-eu>"
                      "<eu-envelope><envelope country='fr'/></eu-envelope>"),
             "/app/0001/m1/eu/eu-regional.xml");
    TSequenceMerger merger(parse, app);
    merger.MergeRegionalXml(older, &newer);
    EXPECT_EQ(outline(older),
              "eu:eu-backbone(eu-envelope(envelope[country=de],envelope[country=fr]),"
              "m1-eu(m1-0-cover(specific[country=de](leaf:c2@0001,leaf:c0@0000),specific[country=fr](leaf:c1@0001)),"
              "m1-2-form(specific[country=fr](leaf:f1@0001)),m1-3-pi))");
}

TEST_F(SequenceMergeTest, AdministrativeSectionsNeverReachTheMergedView)
{
    const QString wrap = R"(<r:regional xmlns:r="urn:r"><admin><x/></admin>%1<m1-a><leaf ID='%2'/></m1-a>)"
                         R"(<introduction/><ectd-regulatory-transaction-information/></r:regional>)";
    for (int sequences : {1, 2}) {
        SCOPED_TRACE(sequences);
        xml::Document older = load(wrap.arg("", "a0"), "/app/0000/m1/r.xml");
        xml::Document newer = load(wrap.arg("<introduction/>", "a1"), "/app/0001/m1/r.xml");
        TSequenceMerger merger(parse, app);
        merger.MergeRegionalXml(older, sequences == 2 ? &newer : nullptr);
        EXPECT_EQ(outline(older),
                  sequences == 2 ? "r:regional(m1-a(leaf:a1@0001,leaf:a0@0000))" : "r:regional(m1-a(leaf:a0@0000))");
    }
}

TEST_F(SequenceMergeTest, FirstRegionalFileStartsTheMergedRegionalDocument)
{
    const QString wrap =
        R"(<eu:eu-backbone xmlns:eu="urn:eu"><m1-eu><m1-0-cover><leaf ID='%1'/></m1-0-cover></m1-eu></eu:eu-backbone>)";
    for (const char* start : {"null", "empty root"}) {
        SCOPED_TRACE(start);
        xml::Document cumulative;
        if (QString(start) == "empty root")
            cumulative = load(R"(<eu:eu-backbone xmlns:eu="urn:eu"/>)", "/app/0000/m1/eu/eu-regional.xml");
        TSequenceMerger merger(parse, app);
        merger.MergeRegionalXml(cumulative, nullptr); // the oldest sequence has no regional file
        {
            xml::Document second = load(wrap.arg("b"), "/app/0001/m1/eu/eu-regional.xml");
            merger.MergeRegionalXml(cumulative, &second);
        } // the newer document is released: the cumulative one owns its own copy
        EXPECT_EQ(cumulative.fileName(), "/app/0001/m1/eu/eu-regional.xml");
        xml::Document third = load(wrap.arg("c"), "/app/0002/m1/eu/eu-regional.xml");
        merger.MergeRegionalXml(cumulative, &third);
        EXPECT_EQ(outline(cumulative), "eu:eu-backbone(m1-eu(m1-0-cover(leaf:c@0002,leaf:b@0001)))");
    }
}

struct UsFormsCase {
    const char* name;
    const char* dtdVersion;
    const char* m1Regional; // "" for none
    const char* folder;
    const char* expected;
};

class UsForms : public SequenceMergeTest, public ::testing::WithParamInterface<UsFormsCase> { };

void PrintTo(const UsFormsCase& c, std::ostream* os) { *os << c.name; }

TEST_P(UsForms, FormsOfTheFoldersApplicationUnderM1Forms)
{
    const UsFormsCase& c = GetParam();
    app.Region = "us";
    app.AppFolderName = c.folder;
    const QString text =
        QString(
            R"(<fda-regional:fda-regional xmlns:fda-regional="http://www.ich.org/fda" dtd-version="%1"><admin>)"
            "<application-set>"
            "<application><application-information><application-number>123456</application-number></application-information>"
            "<submission-information><form ID='f1'><leaf ID='l1'/></form><form ID='f1b'/></submission-information></application>"
            "<application><application-information><application-number>777777</application-number></application-information>"
            "<submission-information><form ID='f2'/></submission-information></application>"
            "<application><application-information><application-number/></application-information>"
            "<submission-information><form ID='f3'/></submission-information></application>"
            "</application-set></admin>%2</fda-regional:fda-regional>")
            .arg(c.dtdVersion, c.m1Regional);
    xml::Document doc = load(text, "/app/0000/m1/us/us-regional.xml");
    TSequenceMerger merger(parse, app);
    merger.MergeRegionalXml(doc, nullptr);
    EXPECT_EQ(outline(doc), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    SequenceMerge, UsForms,
    ::testing::Values(
        UsFormsCase{
            "CreatedBeforeFirstChild", "3.3", "<m1-regional><m1-2-cover-letters/></m1-regional>", "nda123456",
            "fda-regional:fda-regional[dtd-version=3.3](m1-regional(m1-1-forms(form:f1(leaf:l1@0000)),m1-2-cover-letters))"},
        UsFormsCase{
            "ExistingFormsSectionAndFolderCase", "3.3",
            "<m1-regional><m1-1-forms><form ID='old'/></m1-1-forms></m1-regional>", "NDA123456-x",
            "fda-regional:fda-regional[dtd-version=3.3](m1-regional(m1-1-forms(form:old,form:f1(leaf:l1@0000))))"},
        UsFormsCase{"OtherApplicationOnly", "3.3", "<m1-regional/>", "ind777777",
                    "fda-regional:fda-regional[dtd-version=3.3](m1-regional(m1-1-forms(form:f2)))"},
        UsFormsCase{"NoApplicationInTheFolderName", "3.3", "<m1-regional/>", "folder",
                    "fda-regional:fda-regional[dtd-version=3.3](m1-regional(m1-1-forms))"},
        UsFormsCase{"OlderVersionLeavesFormsInAdmin", "3.2", "<m1-regional/>", "nda123456",
                    "fda-regional:fda-regional[dtd-version=3.2](m1-regional)"},
        UsFormsCase{"NoModule1Section", "3.3", "", "nda123456", "fda-regional:fda-regional[dtd-version=3.3]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SequenceMergeTest, UsFormsOfEverySequenceGatherInTheMergedView)
{
    app.Region = "us";
    app.AppFolderName = "nda123456";
    const QString text =
        R"(<fda-regional:fda-regional xmlns:fda-regional="http://www.ich.org/fda" dtd-version="3.3"><admin><application-set>)"
        "<application><application-information><application-number>123456</application-number></application-information>"
        "<submission-information><form ID='%1'/></submission-information></application>"
        "</application-set></admin><m1-regional><m1-2-cover-letters><leaf ID='%2'/></m1-2-cover-letters></m1-regional>"
        "</fda-regional:fda-regional>";
    setTitles("us", {"m1-regional", "m1-1-forms", "m1-2-cover-letters"});
    xml::Document older = load(QString(text).arg("f0", "c0"), "/app/0000/m1/us/us-regional.xml");
    xml::Document newer = load(QString(text).arg("f1", "c1"), "/app/0001/m1/us/us-regional.xml");
    TSequenceMerger merger(parse, app);
    merger.MergeRegionalXml(older, &newer);
    EXPECT_EQ(outline(older),
              "fda-regional:fda-regional[dtd-version=3.3](m1-regional(m1-1-forms(form:f0,form:f1),"
              "m1-2-cover-letters(leaf:c1@0001,leaf:c0@0000)))");
}

struct CanadaCase {
    const char* root;
    bool mixed;
    const char* version;
    bool renamed;
};

class CanadianRename : public SequenceMergeTest, public ::testing::WithParamInterface<CanadaCase> { };

void PrintTo(const CanadaCase& c, std::ostream* os) { *os << c.root << " mixed=" << c.mixed << " " << c.version; }

TEST_P(CanadianRename, OldModule1NameOnlyInMixedNewerApplications)
{
    const CanadaCase& c = GetParam();
    app.Region = "ca";
    app.IsMixedDtd = c.mixed;
    app.RegionDtdVersion = c.version;
    xml::Document doc =
        load(QString(R"(<%1 xmlns:hcsc="urn:hc"><m1-administrative-information-and-prescribing-information>)"
                     "<leaf ID='a'/></m1-administrative-information-and-prescribing-information></%1>")
                 .arg(c.root),
             "/app/0000/m1/ca/ca-regional.xml");
    TSequenceMerger merger(parse, app);
    merger.MergeRegionalXml(doc, nullptr);
    const QString first = doc.documentElement().firstChildElement().name();
    EXPECT_EQ(first,
              c.renamed ? "m1-administrative-and-product-information"
                        : "m1-administrative-information-and-prescribing-information");
}

INSTANTIATE_TEST_SUITE_P(SequenceMerge, CanadianRename,
                         ::testing::Values(CanadaCase{"hcsc:ectd", true, "2.2", true},
                                           CanadaCase{"hcsc:ectd", true, "2.5", true},
                                           CanadaCase{"hcsc:ectd", true, "2.1", false},
                                           CanadaCase{"hcsc:ectd", false, "2.2", false},
                                           CanadaCase{"hcsc:other", true, "2.2", false}));

// Regional files of several sequences merged one after the other, as the current view merges
// them: the merged root is prepared once (the administrative sections dropped, the US forms
// gathered, the Canadian module 1 renamed) and stays so whatever the later sequences bring, from
// the first file or from an empty document that the first file starts; the newer files prepared
// by the merge itself or ahead of it.
struct RegionalRunCase {
    const char* name;
    const char* region; // "eu": administrative sections only; "us": forms; "ca": module 1 renamed
    int sequences;
    bool startEmpty;
    bool preparedAhead;
};

class RegionalRun : public SequenceMergeTest, public ::testing::WithParamInterface<RegionalRunCase> { };

void PrintTo(const RegionalRunCase& c, std::ostream* os) { *os << c.name; }

TEST_P(RegionalRun, MergedRootStaysPrepared)
{
    const RegionalRunCase& c = GetParam();
    app.Region = c.region;
    const QString region = c.region;
    QString text, file, expectedHead, expectedTail;
    if (region == "us") {
        app.AppFolderName = "nda123456";
        setTitles("us", {"m1-regional", "m1-1-forms", "m1-2-cover-letters"});
        text = R"(<fda-regional:fda-regional xmlns:fda-regional="http://www.ich.org/fda" dtd-version="3.3">)"
               "<admin><application-set><application><application-information><application-number>123456"
               "</application-number></application-information><submission-information><form ID='f%1'/>"
               "</submission-information></application></application-set></admin><m1-regional>"
               "<m1-2-cover-letters><leaf ID='a%1'/></m1-2-cover-letters></m1-regional></fda-regional:fda-regional>";
        file = "/app/%1/m1/us/us-regional.xml";
        QStringList forms;
        for (int i = 0; i < c.sequences; ++i) forms << QString("form:f%1").arg(i);
        expectedHead = "fda-regional:fda-regional[dtd-version=3.3](m1-regional(m1-1-forms(" + forms.join(",")
            + "),m1-2-cover-letters(";
        expectedTail = ")))";
    } else if (region == "ca") {
        app.IsMixedDtd = true;
        app.RegionDtdVersion = "2.2";
        text = R"(<hcsc:ectd xmlns:hcsc="urn:hc"><ectd-regulatory-transaction-information/>)"
               "<m1-administrative-information-and-prescribing-information><leaf ID='a%1'/>"
               "</m1-administrative-information-and-prescribing-information></hcsc:ectd>";
        file = "/app/%1/m1/ca/ca-regional.xml";
        expectedHead = "hcsc:ectd(m1-administrative-and-product-information(";
        expectedTail = "))";
    } else {
        text = R"(<r:regional xmlns:r="urn:r"><admin><x ID='%1'/></admin><m1-a><leaf ID='a%1'/></m1-a>)"
               "<introduction/><ectd-regulatory-transaction-information/></r:regional>";
        file = "/app/%1/m1/r.xml";
        expectedHead = "r:regional(m1-a(";
        expectedTail = "))";
    }
    std::vector<xml::Document> docs;
    for (int i = 0; i < c.sequences; ++i) {
        const QString sequence = QString("%1").arg(i, 4, 10, QLatin1Char('0'));
        docs.push_back(load(text.arg(i), file.arg(sequence)));
    }
    TSequenceMerger merger(parse, app);
    xml::Document empty;
    xml::Document& cumulative = c.startEmpty ? empty : docs[0];
    for (int i = c.startEmpty ? 0 : 1; i < c.sequences; ++i) {
        if (c.preparedAhead) merger.PrepareNewerRegional(docs[std::size_t(i)]);
        merger.MergeRegionalXml(cumulative, &docs[std::size_t(i)], c.preparedAhead);
    }
    if (!c.startEmpty && c.sequences == 1) merger.MergeRegionalXml(cumulative, nullptr);
    QStringList leaves; // newest first
    for (int i = c.sequences - 1; i >= 0; --i) leaves << QString("leaf:a%1@%2").arg(i).arg(i, 4, 10, QLatin1Char('0'));
    EXPECT_EQ(outline(cumulative), expectedHead + leaves.join(",") + expectedTail);
}

INSTANTIATE_TEST_SUITE_P(SequenceMerge, RegionalRun,
                         ::testing::Values(RegionalRunCase{"AdminOne", "eu", 1, false, false},
                                           RegionalRunCase{"AdminFour", "eu", 4, false, false},
                                           RegionalRunCase{"AdminFourFromEmpty", "eu", 4, true, false},
                                           RegionalRunCase{"AdminFourAhead", "eu", 4, false, true},
                                           RegionalRunCase{"UsFormsThree", "us", 3, false, false},
                                           RegionalRunCase{"UsFormsThreeFromEmptyAhead", "us", 3, true, true},
                                           RegionalRunCase{"CanadaThree", "ca", 3, false, true},
                                           RegionalRunCase{"CanadaThreeFromEmpty", "ca", 3, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SequenceMergeTest, CanadianSequencesOfBothModule1VersionsShareOneSection)
{
    app.Region = "ca";
    app.IsMixedDtd = true;
    app.RegionDtdVersion = "2.2";
    addChange(parse.UserSettings->CAeCTDSpecUniqueList, "m1-administrative-information-and-prescribing-information",
              "m1-administrative-and-product-information", "1.0", "2.2");
    const QString wrap = R"(<hcsc:ectd xmlns:hcsc="urn:hc"><%1><m1-0><leaf ID='%2'/></m1-0></%1></hcsc:ectd>)";
    // In the regional file the sections merge; from any other file the newer module 1 section
    // replaces the cumulative one.
    for (const char* file : {"ca-regional.xml", "other.xml"}) {
        SCOPED_TRACE(file);
        xml::Document older = load(wrap.arg("m1-administrative-information-and-prescribing-information", "a0"),
                                   QString("/app/0000/m1/ca/") + file);
        xml::Document newer =
            load(wrap.arg("m1-administrative-and-product-information", "a1"), QString("/app/0001/m1/ca/") + file);
        TSequenceMerger merger(parse, app);
        merger.MergeRegionalXml(older, &newer);
        EXPECT_EQ(outline(older),
                  QString(file) == "other.xml"
                      ? "hcsc:ectd(m1-administrative-and-product-information(m1-0(leaf:a1@0001)))"
                      : "hcsc:ectd(m1-administrative-and-product-information(m1-0(leaf:a1@0001,leaf:a0@0000)))");
    }
}

// ---------------------------------------------------------------- Japan

TEST_F(SequenceMergeTest, JapaneseBackboneSectionOfALaterSequenceIsShown)
{
    app.Region = "jp";
    setTitles("jp",
              {"m3-quality", "m3-2-body-of-data", "m3-2-s-drug-substance", "m3-2-p-drug-product", "m3-2-a-appendices"});
    EXPECT_EQ(
        mergeBackbones({"<m3-quality><m3-2-body-of-data><m3-2-s-drug-substance><leaf ID='s0'/></m3-2-s-drug-substance>"
                        "<m3-2-a-appendices/></m3-2-body-of-data></m3-quality>",
                        "<m3-quality><m3-2-body-of-data><m3-2-p-drug-product><leaf ID='p1'/></m3-2-p-drug-product>"
                        "</m3-2-body-of-data></m3-quality>"}),
        "ectd:ectd(m3-quality(m3-2-body-of-data(m3-2-s-drug-substance(leaf:s0@0000),"
        "m3-2-p-drug-product(leaf:p1@0001),m3-2-a-appendices)))");
}

TEST_F(SequenceMergeTest, JapaneseLeafRepeatedInOneFileIsShownOnce)
{
    const QString older = "<m2><leaf ID='a' xlink:href='a.pdf' operation='new'/></m2>";
    const QString newer =
        "<m2><leaf ID='a' xlink:href='a.pdf' operation='new'/><leaf ID='b' xlink:href='b.pdf' operation='new'/>"
        "<leaf ID='a' xlink:href='a.pdf' operation='new'/>"
        "<leaf ID='m' xlink:href='m.pdf' operation='replace' modified-file='x'/>"
        "<leaf ID='m' xlink:href='m.pdf' operation='replace' modified-file='x'/>"
        "<leaf ID='m' xlink:href='m.pdf' operation='replace' modified-file='y'/>"
        "<leaf ID='m' xlink:href='m.pdf' operation='replace'/></m2>";
    app.Region = "jp";
    EXPECT_EQ(mergeBackbones({older, newer}),
              "ectd:ectd(m2(leaf:m@0001,leaf:m@0001,leaf:m@0001,leaf:b@0001,leaf:a@0001,leaf:a@0000))");
    app.Region = "eu";
    EXPECT_EQ(mergeBackbones({older, newer}),
              "ectd:ectd(m2(leaf:m@0001,leaf:m@0001,leaf:m@0001,leaf:m@0001,leaf:a@0001,"
              "leaf:b@0001,leaf:a@0001,leaf:a@0000))");
}

TEST_F(SequenceMergeTest, JapaneseLeafOfTheSameFileIsFoundWhereverItStands)
{
    const QString leaf = "<leaf ID='a' xlink:href='a.pdf' operation='new'/>";
    struct Case {
        const char* name;
        QString olderFile, older, newer;
        const char* jp;
        const char* others;
    } cases[] = {
        // The cumulative document already holds leaves of a file of that name.
        {"SameFileMergedAgain", "0001", "<m2>" + leaf + "</m2>", "<m2>" + leaf + "</m2>", "ectd:ectd(m2(leaf:a@0001))",
         "ectd:ectd(m2(leaf:a@0001,leaf:a@0001))"},
        // A section repeated in one file: the second joins the copy of the first.
        {"RepeatedSectionOfOneFile", "0000", "<m2><x/></m2>", "<m2><s>" + leaf + "</s><s>" + leaf + "</s></m2>",
         "ectd:ectd(m2(x,s(leaf:a@0001)))", "ectd:ectd(m2(x,s(leaf:a@0001,leaf:a@0001)))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* region : {"jp", "eu"}) {
            app.Region = region;
            xml::Document older = backbone(c.older, c.olderFile);
            xml::Document newer = backbone(c.newer, "0001");
            TSequenceMerger merger(parse, app);
            merger.MergeBackboneXml(older, &newer);
            EXPECT_EQ(outline(older), QString(region) == "jp" ? c.jp : c.others) << region;
        }
    }
}

TEST_F(SequenceMergeTest, SectionTakenOverFromALaterSequenceStillMatches)
{
    // A copied section declares the namespaces its leaves use; that makes no difference.
    setTitles("eu", kM2Titles);
    const QString section = "<m2-common-technical-document-summaries><m2-4-nonclinical-overview>"
                            "<leaf ID='%1' xlink:href='a.pdf' xlink:type='simple'/></m2-4-nonclinical-overview>"
                            "</m2-common-technical-document-summaries>";
    EXPECT_EQ(
        mergeBackbones({"<m2-common-technical-document-summaries/>", section.arg("a1"), section.arg("a2")}),
        "ectd:ectd(m2-common-technical-document-summaries(m2-4-nonclinical-overview(leaf:a2@0002,leaf:a1@0001)))");
}

TEST_F(SequenceMergeTest, JapaneseDocumentContentPlacement)
{
    app.Region = "jp";
    const auto doc = [](const char* href, const char* op, const char* modified) {
        QString s = QString("<doc-content xlink:href='%1'><property name='operation'>%2</property>").arg(href, op);
        if (*modified) s += QString("<property name='modified'>%1</property>").arg(modified);
        return s + "</doc-content>";
    };
    struct Case {
        const char* name;
        QString older;
        QString newer;
        const char* expected;
    } cases[] = {
        {"SameNewDocumentIsOne", doc("a.pdf", "new", ""), doc("a.pdf", "new", ""),
         "ectd:ectd(sec(doc-content:a.pdf@0001))"},
        {"ReplacementBeforeTheDocumentItModifies", "<x/>" + doc("a.pdf", "new", "") + doc("b.pdf", "new", ""),
         doc("b2.pdf", "replace", "../b.pdf"),
         "ectd:ectd(sec(x,doc-content:a.pdf@0000,doc-content:b2.pdf@0001,doc-content:b.pdf@0000))"},
        {"ModifiedDocumentInsideAPart", "<x/><part>" + doc("a.pdf", "new", "") + "</part>",
         doc("a2.pdf", "replace", "a.pdf"), "ectd:ectd(sec(x,doc-content:a2.pdf@0001,part(doc-content:a.pdf@0000)))"},
        {"UnknownModifiedDocumentGoesFirst", "<x/>" + doc("a.pdf", "new", ""), doc("c.pdf", "replace", "z.pdf"),
         "ectd:ectd(sec(doc-content:c.pdf@0001,x,doc-content:a.pdf@0000))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mergeBackbones({"<sec>" + c.older + "</sec>", "<sec>" + c.newer + "</sec>"}), c.expected);
    }
}

TEST_F(SequenceMergeTest, JapaneseModule1DocumentWithModifiedPropertyNeverMatches)
{
    app.Region = "jp";
    const QString body = "<sec><doc-content xlink:href='a.pdf'><property name='operation'>new</property>"
                         "<property name='modified'>q.pdf</property></doc-content></sec>";
    xml::Document older = load(QString(kBackboneOpen) + body + kBackboneClose, "/app/0000/m1/jp/jp-regional.xml");
    xml::Document newer = load(QString(kBackboneOpen) + body + kBackboneClose, "/app/0001/m1/jp/jp-regional.xml");
    TSequenceMerger merger(parse, app);
    merger.MergeBackboneXml(older, &newer);
    EXPECT_EQ(outline(older), "ectd:ectd(sec(doc-content:a.pdf@0001,doc-content:a.pdf@0000))");
}

TEST_F(SequenceMergeTest, JapaneseRegionalBlocksCombineByParam)
{
    app.Region = "jp";
    const QString wrap = R"(<jp:regional xmlns:jp="urn:jp"><document-identifier>id</document-identifier><document>)"
                         "<content-block param='ADMIN'><doc-content ID='adm'/></content-block>"
                         "<content-block param='m1'>%1</content-block></document></jp:regional>";
    xml::Document older = load(
        wrap.arg(
            "<block-title>M1</block-title><content-block param='m1-1'><block-title>T</block-title>"
            "<doc-content ID='a0'/></content-block><content-block param=''><doc-content ID='e0'/></content-block>"),
        "/app/0000/m1/jp/jp-regional.xml");
    xml::Document newer =
        load(wrap.arg("<block-title>M1</block-title><content-block param='m1-2'><doc-content ID='b1'/></content-block>"
                      "<content-block param='m1-1'><block-title>T</block-title><doc-content ID='a1'/>"
                      "<content-block param='x'><doc-content ID='x1'/></content-block>"
                      "<content-block param='x'><doc-content ID='x2'/></content-block></content-block>"
                      "<content-block param=''><doc-content ID='e1'/></content-block>"),
             "/app/0001/m1/jp/jp-regional.xml");
    TSequenceMerger merger(parse, app);
    merger.MergeJPRegionalXml(older, &newer);
    EXPECT_EQ(outline(older),
              "jp:regional(document(content-block[param=m1](block-title'M1',"
              "content-block[param=m1-1](block-title'T',doc-content:a0@0000,doc-content:a1@0001,"
              "content-block[param=x](doc-content:x1@0001,doc-content:x2@0001)),"
              "content-block[param=](doc-content:e0@0000),content-block[param=m1-2](doc-content:b1@0001),"
              "content-block[param=](doc-content:e1@0001))))");

    // A cumulative document without regional content takes the next one whole.
    xml::Document empty = load(R"(<jp:regional xmlns:jp="urn:jp"/>)", "/app/0000/m1/jp/jp-regional.xml");
    merger.MergeJPRegionalXml(empty, &newer);
    EXPECT_EQ(empty.fileName(), "/app/0001/m1/jp/jp-regional.xml");
    EXPECT_TRUE(empty.documentElement().selectSingleNode("document/content-block/content-block[@param='m1-2']"));
    EXPECT_FALSE(empty.documentElement().selectSingleNode("document-identifier"));
}

// ---------------------------------------------------------------- modified file

TEST(SequenceMerge, NodeModifiedFile)
{
    const struct {
        const char* attributes;
        const char* expected;
        const char* operation; // as normalised, given with a reference
    } cases[] = {
        {"operation='replace' modified-file='../0000/index.xml#a'", "../0000/index.xml#a", "replace"},
        {"operation='replace' modified-file='f' modified-leaf='l'", "l", "replace"},
        {"operation='delete' modified-leaf=''", "", ""},
        {"operation='delete' modified-leaf='' modified-file='f'", "", ""},
        {"operation=' Append ' modified-file='f'", "f", "append"},
        {"operation='replace'", "", ""},
        {"operation='New' modified-file='f'", "", ""},
        {"operation=' new ' modified-file='f'", "", ""},
        {"modified-file='f'", "", ""},
    };
    for (const auto& c : cases) {
        xml::Document d = load(QString("<leaf %1/>").arg(c.attributes), "x");
        // The attributes looked up as the restructure looks them up.
        std::array<xml::AttributeView, 3> found;
        d.documentElement().findAttributes(TSequenceMerger::ModifiedFileNames(), found);
        QString operation;
        EXPECT_EQ(TSequenceMerger::ModifiedFileOf(found[0], found[1], found[2], &operation), c.expected)
            << c.attributes;
        EXPECT_EQ(operation, c.operation) << c.attributes;
    }
}

// ---------------------------------------------------------------- the shipped section titles

TEST(SequenceMerge, ShippedTitlesPlaceSectionsInCtdOrder)
{
    ScopedEnv env("CORVANE_APP_DIR", testsupport::SourceDir());
    TDmParse parse;
    for (const char* region : {"us", "eu", "jp"}) {
        SCOPED_TRACE(region);
        TApplicationInfo app;
        app.Region = region;
        xml::Document older =
            backbone("<m2-common-technical-document-summaries><m2-2-introduction/><m2-7-clinical-summary/>"
                     "</m2-common-technical-document-summaries>",
                     "0000");
        xml::Document newer =
            backbone("<m2-common-technical-document-summaries><m2-5-clinical-overview/><m2-3-quality-overall-summary/>"
                     "</m2-common-technical-document-summaries>",
                     "0001");
        TSequenceMerger merger(parse, app);
        merger.MergeBackboneXml(older, &newer);
        EXPECT_EQ(outline(older),
                  "ectd:ectd(m2-common-technical-document-summaries(m2-2-introduction,m2-3-quality-overall-summary,"
                  "m2-5-clinical-overview,m2-7-clinical-summary))");
    }
}
