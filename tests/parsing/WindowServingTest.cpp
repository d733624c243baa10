// The model layer's long steps serve the window through the TWindowServing their caller hands in,
// between their items, on the caller's thread, and only there: the view's restructuring passes,
// the current view's merge and the reader (the ordered work's own are in tests/common).

#include "support/TestParse.h"
#include "common/WindowServing.h"
#include "foundation/Xml.h"
#include "parsing/CurrentView.h"
#include "parsing/ViewRestructure.h"
#include "support/TestSupport.h"

#include "EctdGenerator.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace windowservingtest {

// Counts the calls, and those made on another thread than the one that made it.
class CountingServing final : public TWindowServing {
public:
    void Serve() override
    {
        if (std::this_thread::get_id() != m_thread) ++elsewhere;
        ++calls;
    }
    std::atomic<int> calls{0};
    std::atomic<int> elsewhere{0};

private:
    const std::thread::id m_thread = std::this_thread::get_id();
};

// ------------------------------------------------------------------ restructuring passes

constexpr int kSections = 60;

// `kSections` module-1 sections of three names (merged by the logical order), each with a
// sub-section holding a leaf and the leaf that replaces it (a lifecycle chain), and a sub-section
// sorted before it by the logical order.
QString viewText()
{
    QString text = QStringLiteral("<r>");
    for (int i = 0; i < kSections; ++i) {
        text += QStringLiteral("<m1-s%1 k='%2'><m1-t>"
                               "<leaf ID='a%2' container_file='/x/0000/i.xml' operation='new'/>"
                               "<leaf ID='b%2' container_file='/x/0001/i.xml' operation='replace' "
                               "modified-file='../0000/i.xml#a%2'/>"
                               "</m1-t><m1-a><leaf ID='c%2' container_file='/x/0000/i.xml'/></m1-a></m1-s%1>")
                    .arg(i % 3)
                    .arg(i);
    }
    return text + QStringLiteral("</r>");
}

struct PassCase {
    std::string name;
    std::function<void(const xml::Node& root, TWindowServing* serving)> run;
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class RestructuringPasses : public ::testing::TestWithParam<PassCase> { };

TEST_P(RestructuringPasses, ServeBetweenTheSectionsOfEveryLevelAndChangeNothing)
{
    const PassCase& c = GetParam();
    auto load = [] {
        xml::Document d;
        xml::ParseError e;
        EXPECT_TRUE(d.loadFromBytes(viewText().toUtf8(), &e, QStringLiteral("/x/view.xml"))) << e.message.toStdString();
        return d;
    };
    xml::Document plain = load();
    c.run(plain.documentElement(), nullptr);
    xml::Document served = load();
    CountingServing serving;
    c.run(served.documentElement(), &serving);

    EXPECT_EQ(served.toBytes(false), plain.toBytes(false));
    EXPECT_NE(plain.toBytes(false), load().toBytes(false)) << "the pass changed nothing: the case tests nothing";
    // Every section and every sub-section is an item of the pass: a level that does not hand the
    // serving down serves only a few times.
    EXPECT_GE(serving.calls.load(), 2 * kSections - 1);
    EXPECT_EQ(serving.elsewhere.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    WindowServing, RestructuringPasses,
    ::testing::Values(PassCase{"LifecycleNesting",
                               [](const xml::Node& root, TWindowServing* s) { RestructureMergedXML(root, false, s); }},
                      PassCase{"LifecycleNestingInParts",
                               [](const xml::Node& root, TWindowServing* s) {
                                   RestructureMergedXMLRoot(root, false, s);
                                   for (const xml::Node& child : root.childElements())
                                       RestructureMergedXMLChild(child, false, s);
                               }},
                      PassCase{"NewestSectionNames",
                               [](const xml::Node& root, TWindowServing* s) {
                                   UpdateLatestSpecSectionName(
                                       root, [](const QString& name) { return name + QStringLiteral("-new"); }, s);
                               }},
                      PassCase{"LogicalMerge",
                               [](const xml::Node& root, TWindowServing* s) {
                                   QStringList reorder;
                                   RestructureSectionLogical(root, reorder, s);
                               }},
                      PassCase{"LogicalSort",
                               [](const xml::Node& root, TWindowServing* s) {
                                   ReorderLogicalSection(root, {QStringLiteral("m1-s0"), QStringLiteral("m1-s2")}, s);
                               }}),
    [](const auto& info) { return info.param.name; });

// ------------------------------------------------------------------ the current view's merge

struct Written {
    QTemporaryDir dir;
    testsupport::ScopedEnv app{"CORVANE_APP_DIR", testsupport::SourceDir()};
    Written()
    {
        ectdgen::WriteOptions options;
        options.dtdDir = testsupport::DtdDir();
        const auto written = ectdgen::WriteApplication(ectdgen::SampleUsApplication(), dir.path(), options);
        EXPECT_TRUE(written.ok) << written.error.toStdString();
    }
};

class MergeThreads : public ::testing::TestWithParam<int> { };

TEST_P(MergeThreads, TheMergeServesBetweenTheSequencesAndBuildsTheSameView)
{
    Written app;
    TestParse parse;
    parse.ReadOptions().ShowWarningInfo = false;
    parse.ReadOptions().ReadingThreadCount = GetParam();
    parse.ReadOptions().MergeBackbonesWhileReading = false; // the view merges every backbone itself
    parse.BackboneInfoManager->BackboneType = btApplication;
    parse.FillBackboneInfoList(app.dir.path());
    const int sequences = parse.ApplicationInfo->GetSubmissionCount();
    ASSERT_EQ(sequences, 4);

    const TMergedView plain = BuildMergedView(parse.Document(), *parse.ApplicationInfo, false);
    CountingServing serving;
    const TMergedView served = BuildMergedView(parse.Document(), *parse.ApplicationInfo, false, nullptr, &serving);
    ASSERT_FALSE(served.Backbone.isNull());
    EXPECT_EQ(served.Backbone.toBytes(false), plain.Backbone.toBytes(false));
    EXPECT_EQ(served.Regional.toBytes(false), plain.Regional.toBytes(false));
    EXPECT_GE(serving.calls.load(), sequences - 1);
    EXPECT_EQ(serving.elsewhere.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(WindowServing, MergeThreads, ::testing::Values(1, 3),
                         [](const auto& info) { return "Threads" + std::to_string(info.param); });

// ------------------------------------------------------------------ the reader

class ReaderThreads : public ::testing::TestWithParam<int> { };

TEST_P(ReaderThreads, TheReaderServesBetweenTheItemsOnItsOwnThreadOnly)
{
    Written app;
    TestParse parse;
    parse.ReadOptions().ShowWarningInfo = false;
    parse.ReadOptions().ReadingThreadCount = GetParam();
    parse.BackboneInfoManager->BackboneType = btApplication;
    CountingServing serving;
    TApplicationReader reader(parse.Document(), nullptr, &serving);
    EXPECT_EQ(reader.Serving(), &serving);
    reader.FillBackboneInfoList(app.dir.path());
    ASSERT_EQ(parse.ApplicationInfo->GetSubmissionCount(), 4);
    EXPECT_EQ(serving.elsewhere.load(), 0) << "a thread reading ahead served the window";
    // Read on the calling thread alone, every section and leaf element of a sequence is an item.
    int elements = 0;
    for (const TSubmissionInfo* s : parse.ApplicationInfo->GetSubmissionList())
        for (const TItemNodeInfo* item : s->ItemNodeInfoList)
            if (item->ParentItemNodeInfo && item->ParentItemNodeInfo->NodeType != ntStudySection) ++elements;
    ASSERT_GT(elements, 20);
    if (GetParam() == 1)
        EXPECT_GE(serving.calls.load(), elements);
    else
        EXPECT_GE(serving.calls.load(), 1); // the first sequence, read on the calling thread
    // Without a serving, a reader serves nothing.
    EXPECT_EQ(TApplicationReader(parse.Document()).Serving(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(WindowServing, ReaderThreads, ::testing::Values(1, 3),
                         [](const auto& info) { return "Threads" + std::to_string(info.param); });

} // namespace windowservingtest
