// Reading at scale gives the results of reading small: long lifecycle chains, many equal or
// nearly equal sibling sections in a merge, many Japanese content blocks, long runs of line
// breaks, study file references answered from an index.

#include "ParserFixture.h"

#include "parsing/LeafHrefScope.h"
#include "parsing/Lifecycle.h"
#include "parsing/SequenceMerge.h"

#include <QDir>
#include <gtest/gtest.h>

// This file's own helpers and tests, apart from those of the files compiled with it.
namespace scale_reading_test {

namespace {

class ScaleFixture : public ParserFixture {
protected:
    void TearDown() override
    {
        InvalidateLifecycleIndex(*document);
        ParserFixture::TearDown();
    }

    // A document leaf of sequence `s`, recorded in its list.
    TLeafInfo* addLeaf(TSubmissionInfo* s, const QString& id, const QString& op, const QString& modified = {},
                       const QString& href = {})
    {
        auto* leaf = document->Store().New<TLeafInfo>();
        leaf->ID = id;
        leaf->operation = op;
        leaf->modified_file = modified;
        leaf->SubmInfo = s;
        leaf->containerFile = s->BackboneInfo->BackboneUrl;
        leaf->OwnerFileName = s->BackboneInfo->BackboneUrl;
        leaf->xlink_href = href;
        leaf->url = href.isEmpty() ? QString() : app(s->SequenceNumber + "/" + href);
        auto* r = document->Store().New<TItemNodeInfo>();
        r->NodeType = ntLeaf;
        r->LeafInfo = leaf;
        s->ItemNodeInfoList.push_back(r);
        return leaf;
    }
};

// ---------------------------------------------------------------- lifecycle chains

struct ChainCase {
    const char* name;
    int length;
    const char* link; // "append": each leaf appends to the one before; "replace": replaces it;
        // "replace-one": every leaf of sequence 0001 replaces the one leaf of 0000
    const char* end; // "" or "delete": a last sequence deletes the first leaf
    // Expected statuses: the first leaf, the second, one in the middle, the last.
    int first, second, middle, last;
};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class LifecycleChain : public ScaleFixture, public ::testing::WithParamInterface<ChainCase> { };

TEST_P(LifecycleChain, StatusesBasesAndVersionsOfEveryLeaf)
{
    const ChainCase& c = GetParam();
    const QString link = c.link;
    TSubmissionInfo* s0 = newSequence("0000", "us", "m1/us/us-regional.xml");
    TSubmissionInfo* s1 = link == "replace-one" ? newSequence("0001", "us", "m1/us/us-regional.xml") : nullptr;
    std::vector<TLeafInfo*> leaves{addLeaf(s0, "leaf-0", "new")};
    for (int i = 1; i < c.length; ++i) {
        const QString target = link == "replace-one" ? QStringLiteral("leaf-0") : QStringLiteral("leaf-%1").arg(i - 1);
        leaves.push_back(addLeaf(s1 ? s1 : s0, QStringLiteral("leaf-%1").arg(i),
                                 link == "append" ? "append" : "replace", "../0000/index.xml#" + target));
    }
    if (QString(c.end) == "delete") {
        TSubmissionInfo* last = newSequence("0009", "us", "m1/us/us-regional.xml");
        addLeaf(last, "gone", "delete", "../0000/index.xml#leaf-0");
    }
    InvalidateLifecycleIndex(*document);
    StoreLeafLifecycleStatuses(*document, leaves, false); // on several threads for a long chain

    EXPECT_EQ(leaves.front()->Status, c.first);
    EXPECT_EQ(leaves[1]->Status, c.second);
    EXPECT_EQ(leaves[size_t(c.length / 2)]->Status, c.middle);
    EXPECT_EQ(leaves.back()->Status, c.last);
    // With every other status worked out ahead (as a view's rows find them), the same.
    const std::vector<std::uint8_t> stored = [&] {
        std::vector<std::uint8_t> out;
        for (TLeafInfo* leaf : leaves) out.push_back(leaf->Status);
        return out;
    }();
    InvalidateLifecycleIndex(*document);
    const std::shared_ptr<const TLifecycleIndex> index = LifecycleIndexOf(*document);
    for (size_t i = 0; i < leaves.size(); i += 2) index->WorkOutStatusOf(leaves[i]);
    for (TLeafInfo* leaf : leaves) leaf->Status = TLeafInfo::StatusNotWorkedOut;
    StoreLeafLifecycleStatuses(*document, leaves, false);
    for (size_t i = 0; i < leaves.size(); ++i) ASSERT_EQ(leaves[i]->Status, stored[i]) << "leaf " << i;
    // One at a time, with nothing kept from the run above, the same.
    for (size_t i : {size_t(0), size_t(1), size_t(c.length / 2), leaves.size() - 1}) {
        InvalidateLifecycleIndex(*document);
        EXPECT_EQ(GetLeafLifecycleStatus(*document, leaves[i]), leaves[i]->Status) << "leaf " << i;
    }

    // The leaf each one belongs to.
    for (size_t i = 1; i < leaves.size(); i += leaves.size() / 7 + 1) {
        const TLeafInfo* expected = link == "append" ? leaves[i == 1 ? 0 : 1]
            : link == "replace"                      ? leaves[i - 1]
                                                     : leaves[0];
        EXPECT_EQ(GetModifiedBaseLeaf(*document, leaves[i]), expected) << "leaf " << i;
        EXPECT_EQ(GetPredecessorLeaf(*document, leaves[i]), link == "replace-one" ? leaves[0] : leaves[i - 1])
            << "leaf " << i;
    }

    // Every version of the document, each once.
    const std::vector<TLeafInfo*> versions = GetLeafVersionList(*document, leaves[size_t(c.length / 2)]);
    const size_t expectedVersions = size_t(c.length) + (QString(c.end) == "delete" ? 1 : 0);
    EXPECT_EQ(versions.size(), expectedVersions);
    EXPECT_EQ(versions.front()->SubmInfo->SequenceNumber, "0000");
}

INSTANTIATE_TEST_SUITE_P(ScaleReading, LifecycleChain,
                         ::testing::Values(
                             // leaf-0 appended to (8), appends appended to (9), the last append current (10)
                             ChainCase{"AppendChain", 1000, "append", "", 8, 9, 9, 10},
                             // a deleted first leaf: it and the append of it deleted (6); a later append belongs to
                             // the first append of the run, which is not deleted
                             ChainCase{"AppendChainDeleted", 1000, "append", "delete", 6, 6, 9, 10},
                             // each replaced (16) by the next, the last current (17)
                             ChainCase{"ReplaceChain", 1000, "replace", "", 16, 16, 16, 17},
                             // long enough for the statuses to be worked out on several threads
                             ChainCase{"LongReplaceChain", 12000, "replace", "", 16, 16, 16, 17},
                             // one leaf replaced by a thousand: each replacement current (17)
                             ChainCase{"ManyReplacementsOfOne", 1000, "replace-one", "", 16, 17, 17, 17},
                             ChainCase{"ManyReplacementsOfOneDeleted", 1000, "replace-one", "delete", 6, 6, 6, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScaleFixture, AppendsNamingEachOtherEndTheWalk)
{
    TSubmissionInfo* s0 = newSequence("0000", "us", "m1/us/us-regional.xml");
    TLeafInfo* a = addLeaf(s0, "a", "append", "../0000/index.xml#b");
    TLeafInfo* b = addLeaf(s0, "b", "append", "../0000/index.xml#a");
    TLeafInfo* c = addLeaf(s0, "c", "append", "../0000/index.xml#a");
    InvalidateLifecycleIndex(*document);
    // From a: its predecessor b, whose predecessor a was passed already.
    EXPECT_EQ(GetModifiedBaseLeaf(*document, a), b);
    EXPECT_EQ(GetModifiedBaseLeaf(*document, b), a);
    // From c: a, then b; a again ends the walk.
    EXPECT_EQ(GetModifiedBaseLeaf(*document, c), b);
    for (TLeafInfo* leaf : {a, b, c}) {
        const std::uint8_t status = GetLeafLifecycleStatus(*document, leaf);
        EXPECT_NE(status, TLeafInfo::StatusNotWorkedOut);
    }
}

// ---------------------------------------------------------------- sibling sections in a merge

struct SiblingCase {
    const char* name;
    // The sections of the older and of the newer backbone inside m3-2-body-of-data, "%1" standing
    // for the number of the section (0..count-1).
    const char* older;
    const char* newer;
    int count;
    // How many sections there are after the merge, and how many of them hold leaves of both.
    int sections, shared;
};

void PrintTo(const SiblingCase& c, std::ostream* os) { *os << c.name; }

class SiblingMerge : public ScaleFixture, public ::testing::WithParamInterface<SiblingCase> { };

TEST_P(SiblingMerge, EqualSectionsMeetAndOthersStayApart)
{
    const SiblingCase& c = GetParam();
    auto body = [&](const char* pattern, const QString& sequence, bool reversed) {
        QString x;
        for (int k = 0; k < c.count; ++k) {
            const int i = reversed ? c.count - 1 - k : k;
            QString section = QString::fromUtf8(pattern).arg(i);
            section.replace("LEAF", QStringLiteral("<leaf ID='%1-%2'/>").arg(sequence).arg(i));
            x += section;
        }
        return QStringLiteral("<ectd:ectd xmlns:ectd='http://www.ich.org/ectd' "
                              "xmlns:xlink='http://www.w3c.org/1999/xlink'><m3-quality><m3-2-body-of-data>%1"
                              "</m3-2-body-of-data></m3-quality></ectd:ectd>")
            .arg(x);
    };
    xml::Document older, newer;
    ASSERT_TRUE(older.loadFromBytes(body(c.older, "0000", false).toUtf8(), nullptr, app("0000/index.xml")));
    ASSERT_TRUE(newer.loadFromBytes(body(c.newer, "0001", true).toUtf8(), nullptr, app("0001/index.xml")));
    TApplicationInfo application;
    application.Region = "us";
    TSequenceMerger merger(p->Catalog(), application);
    merger.MergeBackboneXml(older, &newer);

    const xml::Node bodyOfData = older.documentElement().selectSingleNode("m3-quality/m3-2-body-of-data");
    ASSERT_TRUE(bodyOfData);
    int sections = 0, shared = 0, leaves = 0;
    QStringList olderOrder;
    for (const xml::Node& section : bodyOfData.childElements()) {
        ++sections;
        bool fromOlder = false, fromNewer = false;
        for (const xml::Node& leaf : section.childElements("leaf")) {
            ++leaves;
            const QString id = leaf.attribute("ID");
            fromOlder |= id.startsWith("0000-");
            fromNewer |= id.startsWith("0001-");
            if (id.startsWith("0000-")) olderOrder << id;
        }
        // The newer sequence's leaf stands before the older one.
        if (fromOlder && fromNewer) {
            ++shared;
            EXPECT_TRUE(section.firstChildElement("leaf").attribute("ID").startsWith("0001-"));
        }
    }
    EXPECT_EQ(sections, c.sections);
    EXPECT_EQ(shared, c.shared);
    EXPECT_EQ(leaves, 2 * c.count) << "no leaf is lost or doubled";
    // The older sections keep their order.
    for (int i = 0; i < olderOrder.size(); ++i) EXPECT_EQ(olderOrder[i], QStringLiteral("0000-%1").arg(i));
}

INSTANTIATE_TEST_SUITE_P(
    ScaleReading, SiblingMerge,
    ::testing::Values(
        SiblingCase{
            "EqualSubstances", "<m3-2-s-drug-substance substance='s%1' manufacturer='m'>LEAF</m3-2-s-drug-substance>",
            "<m3-2-s-drug-substance manufacturer='m' substance='s%1'>LEAF</m3-2-s-drug-substance>", 300, 300, 300},
        SiblingCase{"SameNamesOtherAttributes",
                    "<m3-2-s-drug-substance substance='s%1' manufacturer='m'>LEAF</m3-2-s-drug-substance>",
                    "<m3-2-s-drug-substance substance='s%1' manufacturer='n'>LEAF</m3-2-s-drug-substance>", 300, 600,
                    0},
        SiblingCase{"AttributeMissingOnNewer",
                    "<m3-2-s-drug-substance substance='s%1' manufacturer='m'>LEAF</m3-2-s-drug-substance>",
                    "<m3-2-s-drug-substance substance='s%1'>LEAF</m3-2-s-drug-substance>", 300, 600, 0},
        SiblingCase{"XmlLangDoesNotCount",
                    "<m3-2-s-drug-substance substance='s%1' xml:lang='en'>LEAF</m3-2-s-drug-substance>",
                    "<m3-2-s-drug-substance substance='s%1' xml:lang='fr'>LEAF</m3-2-s-drug-substance>", 300, 300, 300},
        SiblingCase{"NodeExtensionsByTitle", "<node-extension><title>Part %1</title>LEAF</node-extension>",
                    "<node-extension><title>Part %1</title>LEAF</node-extension>", 300, 300, 300},
        SiblingCase{"NodeExtensionsOfOtherTitles", "<node-extension><title>Part %1</title>LEAF</node-extension>",
                    "<node-extension><title>Other %1</title>LEAF</node-extension>", 300, 600, 0},
        SiblingCase{"NodeExtensionsWithoutTitle", "<node-extension>LEAF</node-extension>",
                    "<node-extension>LEAF</node-extension>", 300, 600, 0},
        SiblingCase{"StudiesByTitleAndId", "<study><title>Study %1</title><study-id>S-%1</study-id>LEAF</study>",
                    "<study><title>Study %1</title><study-id>S-%1</study-id>LEAF</study>", 300, 300, 300}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScaleFixture, RepeatedSectionsMeetTheFirstOfThem)
{
    // The older backbone holds one section twice among many; a newer equal section joins the
    // first. A section the newer backbone repeats joins its own first copy.
    QString olderBody, newerBody;
    for (int i = 0; i < 40; ++i)
        olderBody += QStringLiteral("<node-extension><title>Part %1</title></node-extension>").arg(i);
    olderBody += "<node-extension><title>Part 3</title><leaf ID='second-copy'/></node-extension>";
    newerBody = "<node-extension><title>Part 3</title><leaf ID='new-3'/></node-extension>"
                "<node-extension><title>Fresh</title><leaf ID='fresh-a'/></node-extension>"
                "<node-extension><title>Fresh</title><leaf ID='fresh-b'/></node-extension>";
    const QString wrap = "<ectd:ectd xmlns:ectd='http://www.ich.org/ectd'><m2-common-technical-document-summaries>%1"
                         "</m2-common-technical-document-summaries></ectd:ectd>";
    xml::Document older, newer;
    ASSERT_TRUE(older.loadFromBytes(wrap.arg(olderBody).toUtf8(), nullptr, app("0000/index.xml")));
    ASSERT_TRUE(newer.loadFromBytes(wrap.arg(newerBody).toUtf8(), nullptr, app("0001/index.xml")));
    TApplicationInfo application;
    application.Region = "us";
    TSequenceMerger merger(p->Catalog(), application);
    merger.MergeBackboneXml(older, &newer);
    const QList<xml::Node> all = older.documentElement().firstChildElement().childElements();
    ASSERT_EQ(all.size(), 42);
    EXPECT_EQ(all[3].firstChildElement("leaf").attribute("ID"), "new-3");
    EXPECT_EQ(all[40].firstChildElement("leaf").attribute("ID"), "second-copy");
    // Both "Fresh" sections of the newer backbone end in one, its leaves newest first.
    EXPECT_EQ(all[41].firstChildElement("title").text(), "Fresh");
    EXPECT_EQ(all[41].childElements("leaf").size(), 2);
}

// ---------------------------------------------------------------- Japanese content blocks

TEST_F(ScaleFixture, JapaneseContentBlocksOfOneParamEndInTheFirst)
{
    auto regional = [](const QString& sequence, int blocks) {
        QString x = "<universal><document><content-block param='m1'><block-title>m1</block-title>";
        for (int i = 0; i < blocks; ++i)
            x += QStringLiteral("<content-block param='p%1'><block-title>P%1</block-title>"
                                "<doc-content xlink:href='%2-%3.pdf' xmlns:xlink='http://www.w3c.org/1999/xlink'/>"
                                "</content-block>")
                     .arg(i % 50)
                     .arg(sequence)
                     .arg(i);
        return x + "</content-block></document></universal>";
    };
    xml::Document older, newer;
    ASSERT_TRUE(older.loadFromBytes(regional("a", 200).toUtf8(), nullptr, app("0000/m1/jp/jp-regional-index.xml")));
    ASSERT_TRUE(newer.loadFromBytes(regional("b", 200).toUtf8(), nullptr, app("0001/m1/jp/jp-regional-index.xml")));
    TApplicationInfo application;
    application.Region = "jp";
    TSequenceMerger merger(p->Catalog(), application);
    merger.MergeJPRegionalXml(older, &newer);
    const xml::Node m1 = older.documentElement().selectSingleNode("document/content-block");
    const QList<xml::Node> blocks = m1.childElements("content-block");
    ASSERT_EQ(blocks.size(), 50);
    for (int k = 0; k < 50; ++k) {
        const xml::Node& block = blocks[k];
        EXPECT_EQ(block.attribute("param"), QStringLiteral("p%1").arg(k));
        EXPECT_EQ(block.childElements("block-title").size(), 1);
        // The documents of the four older blocks, then of the four newer ones, in order.
        QStringList hrefs;
        for (const xml::Node& d : block.childElements("doc-content")) hrefs << d.attribute("xlink:href");
        QStringList expected;
        for (const char* s : {"a", "b"})
            for (int i = k; i < 200; i += 50) expected << QStringLiteral("%1-%2.pdf").arg(s).arg(i);
        EXPECT_EQ(hrefs, expected) << "block " << k;
    }
}

// ---------------------------------------------------------------- study file references

TEST_F(ScaleFixture, StudyFileReferencesFromTheIndexAsFromTheScan)
{
    TSubmissionInfo* s0 = newSequence("0000", "us", "m1/us/us-regional.xml");
    TSubmissionInfo* s1 = newSequence("0001", "us", "m1/us/us-regional.xml");
    s0->M1DTDVersion = s1->M1DTDVersion = "2.01";
    for (int i = 0; i < 30; ++i)
        addLeaf(s0, QStringLiteral("doc-%1").arg(i), "new", {}, QStringLiteral("m5/doc-%1.pdf").arg(i));
    addLeaf(s0, "doc-3", "new", {}, "m5/doc-3-again.pdf"); // a second leaf of one ID
    addLeaf(s1, "doc-3", "new", {}, "m5/doc-3.pdf");
    TLeafInfo* study = addLeaf(s0, "study", "new", {}, "m5/study.xml");
    const QString owner = study->url;
    const QStringList hrefs = {"doc-4.pdf",
                               "doc-29.pdf",
                               "missing.pdf",
                               "../m5/doc-5.pdf",
                               "../index.xml#doc-7",
                               "../index.xml#doc-3",
                               "../../0001/index.xml#doc-3",
                               "../index.xml#nothing",
                               "../m1/us/us-regional.xml#doc-2",
                               "doc-3-again.pdf",
                               "  "};
    const QStringList expected = {"doc-4", "doc-29", "", "", "doc-7", "doc-3", "doc-3", "", "", "doc-3", ""};
    for (int i = 0; i < hrefs.size(); ++i) {
        const TLeafInfo* scanned = p->GetLeafInfoByHref(owner, hrefs[i]);
        const TLeafInfo* indexed = nullptr;
        {
            const TLeafHrefScope scope;
            p->GetLeafInfoByHref(owner, "doc-0.pdf"); // builds the index
            indexed = p->GetLeafInfoByHref(owner, hrefs[i]);
        }
        EXPECT_EQ(indexed, scanned) << hrefs[i].toStdString();
        EXPECT_EQ(scanned ? scanned->ID : QString(), expected[i]) << hrefs[i].toStdString();
    }
    // "doc-3" of index.xml of 0000 is the first leaf of that ID, of 0001 that sequence's own.
    const TLeafHrefScope scope;
    EXPECT_EQ(p->GetLeafInfoByHref(owner, "../index.xml#doc-3")->url, app("0000/m5/doc-3.pdf"));
    EXPECT_EQ(p->GetLeafInfoByHref(owner, "../../0001/index.xml#doc-3")->SubmInfo, s1);
    EXPECT_EQ(p->GetLeafInfoByHref(app("elsewhere/file.xml"), "doc-3.pdf"), nullptr) << "a file of no sequence";
}

} // namespace

} // namespace scale_reading_test
