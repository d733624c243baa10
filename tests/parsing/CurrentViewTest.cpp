#include "parsing/CurrentView.h"
#include "parsing/ParseModule.h"
#include "support/TestSupport.h"

#include "EctdGenerator.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

int countLeaves(const xml::Document& doc, bool* allHaveContainer)
{
    if (doc.isNull()) return 0;
    int n = 0;
    for (const xml::Node& leaf : doc.documentElement().selectNodes("//leaf")) {
        ++n;
        if (!leaf.hasAttribute("container_file")) *allHaveContainer = false;
    }
    return n;
}

struct Opened {
    testsupport::ScopedEnv app{"CORVANE_APP_DIR", testsupport::SourceDir()};
    TDmParse parse;
    explicit Opened(const QString& folder)
    {
        DmParse = &parse;
        parse.ShowWarningInfo = false;
        parse.BackboneInfoManager->BackboneType = btApplication;
        parse.FillBackboneInfoList(folder);
    }
    ~Opened() { DmParse = nullptr; }
};

} // namespace

TEST(CurrentView, EveryLeafOfEverySequenceStandsInTheMergedDocumentsWithItsFile)
{
    QTemporaryDir dir;
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    const auto written = ectdgen::WriteApplication(ectdgen::SampleUsApplication(), dir.path(), options);
    ASSERT_TRUE(written.ok) << written.error.toStdString();

    Opened o(dir.path());
    ASSERT_EQ(o.parse.ApplicationInfo->GetSubmissionCount(), 4);
    const TMergedView view = BuildMergedView(o.parse);
    bool containers = true;
    int backboneLeaves = 0, regionalLeaves = 0;
    for (const auto& leaf : written.leaves) {
        if (leaf.container.endsWith("index.xml"))
            ++backboneLeaves;
        else if (!leaf.section.startsWith("form"))
            ++regionalLeaves;
    }
    // Leaves never match: each sequence's leaves all arrive, deletes included. Module 1 of the
    // backbone (the leaf naming the regional file) is replaced whole by the newest sequence's.
    EXPECT_EQ(countLeaves(view.Backbone, &containers), backboneLeaves + 1);
    EXPECT_GE(countLeaves(view.Regional, &containers), regionalLeaves);
    EXPECT_TRUE(containers) << "every merged leaf names the file it came from";
    // The regional administrative block never reaches the merged view.
    EXPECT_TRUE(view.Regional.documentElement().selectNodes("admin").isEmpty());
    // The shared sequence list keeps its order (newest first).
    EXPECT_EQ(o.parse.ApplicationInfo->GetSubmissionByIndex(0)->SequenceNumber, "0003");
}

TEST(CurrentView, OldestSequenceWithoutRegionalFileAndSingleSequences)
{
    QTemporaryDir dir;
    auto app = ectdgen::SmallApplication("eu", "2.0");
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    options.faults.missingRegionalSequence = "0000";
    ASSERT_TRUE(ectdgen::WriteApplication(app, dir.path(), options).ok);
    {
        Opened o(dir.path());
        const TMergedView view = BuildMergedView(o.parse);
        ASSERT_FALSE(view.Regional.isNull()) << "the first regional file found starts the merged document";
        EXPECT_EQ(view.Regional.documentElement().name(), "eu:eu-backbone");
    }
    {
        QTemporaryDir single;
        auto one = ectdgen::SmallApplication("us", "3.3");
        one.sequences.removeLast();
        ASSERT_TRUE(ectdgen::WriteApplication(one, single.path(), options).ok);
        Opened o(single.path());
        const TMergedView view = BuildMergedView(o.parse);
        bool containers = true;
        EXPECT_GT(countLeaves(view.Backbone, &containers), 0);
        EXPECT_TRUE(containers) << "a single sequence is still prepared by the merge";
    }
}
