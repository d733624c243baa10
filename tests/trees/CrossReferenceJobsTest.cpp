// The background collection of leaves sharing a file: one run per tree, its result written on
// the main thread, a cancelled run writing nothing, a new start replacing the running one, and
// an exit while a run is going on; the snapshot taken while the window is served, and dropped when
// something overtakes it meanwhile.

#include "support/TestParse.h"
#include "common/WindowServing.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "trees/CrossReferenceJobs.h"
#include "support/TestSupport.h"
#include "trees/TreeHost.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class CrossReferenceJobs : public ::testing::Test {
protected:
    testsupport::ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    QTemporaryDir dir;
    std::unique_ptr<TestParse> parse;
    TDocumentHub hub;
    TTreeHost host{&hub};
    TVirtualStringTree tree;

    void SetUp() override
    {
        qRegisterMetaType<TVirtualStringTree*>();
        ectdgen::WriteOptions options;
        options.dtdDir = testsupport::DtdDir();
        const auto written = ectdgen::WriteApplication(ectdgen::SharedFilesApplication(), dir.path(), options);
        ASSERT_TRUE(written.ok) << written.error.toStdString();
        parse = std::make_unique<TestParse>();
        parse->ReadApplicationFolder(dir.path());
        // The trees' host shows the application read.
        hub.Replace(parse->Shared());
        InvalidateLifecycleIndex(parse->Document());
    }
    void TearDown() override { InvalidateLifecycleIndex(parse->Document()); }

    int Flagged() const
    {
        int n = 0;
        for (TSubmissionInfo* s : parse->ApplicationInfo->GetSubmissionList())
            for (PItemNodeInfo r : s->ItemNodeInfoList)
                if (r && r->LeafInfo && r->LeafInfo->referSameFile) ++n;
        return n;
    }
};

} // namespace

TEST_F(CrossReferenceJobs, RunWritesItsResultOnTheMainThread)
{
    TCrossReferenceJobs jobs(host);
    QSignalSpy collected(&jobs, &TCrossReferenceJobs::collected);
    ASSERT_TRUE(jobs.Start(&tree));
    // Nothing is written before the main thread takes the result.
    EXPECT_TRUE(host.CrossReferencedLeaves().isEmpty());
    ASSERT_TRUE(testsupport::SpinUntil([&] { return collected.count() == 1; }, 10000));
    EXPECT_EQ(collected.at(0).at(1).toInt(), 5);
    EXPECT_EQ(host.CrossReferencedLeaves().size(), 5);
    EXPECT_EQ(Flagged(), 5);
    // The run ends after its result was handed over.
    EXPECT_TRUE(testsupport::SpinUntil([&] { return !jobs.IsRunning(&tree); }, 10000));
}

// A cancelled run writes nothing, whether it was still collecting or its result was waiting for
// the main thread; starting again replaces the running one, and only the last reports.
TEST_F(CrossReferenceJobs, CancelledAndReplacedRunsWriteNothing)
{
    TCrossReferenceJobs jobs(host);
    QSignalSpy collected(&jobs, &TCrossReferenceJobs::collected);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(jobs.Start(&tree));
        jobs.Cancel(&tree);
        EXPECT_FALSE(jobs.IsRunning(&tree));
    }
    EXPECT_EQ(collected.count(), 0);
    EXPECT_TRUE(host.CrossReferencedLeaves().isEmpty());
    EXPECT_EQ(Flagged(), 0);

    ASSERT_TRUE(jobs.Start(&tree));
    ASSERT_TRUE(jobs.Start(&tree));
    ASSERT_TRUE(testsupport::SpinUntil([&] { return !jobs.IsRunning(&tree); }, 10000));
    testsupport::SpinUntil([] { return false; }, 50);
    EXPECT_EQ(collected.count(), 1);
    EXPECT_EQ(host.CrossReferencedLeaves().size(), 5);
}

// Leaving while a run goes on: the run is stopped and waited for, nothing is written afterwards.
TEST_F(CrossReferenceJobs, ExitWhileRunning)
{
    {
        TCrossReferenceJobs jobs(host);
        ASSERT_TRUE(jobs.Start(&tree));
    }
    testsupport::SpinUntil([] { return false; }, 50);
    EXPECT_TRUE(host.CrossReferencedLeaves().isEmpty());
    EXPECT_EQ(Flagged(), 0);
}

// No run for a Japanese application nor for a single sequence.
TEST_F(CrossReferenceJobs, NotForJapanNorASingleSequence)
{
    TCrossReferenceJobs jobs(host);
    parse->ApplicationInfo->Region = "jp";
    EXPECT_FALSE(jobs.Start(&tree));
    parse->ApplicationInfo->Region = "us";
    parse->BackboneInfoManager->BackboneType = btSubmission;
    EXPECT_FALSE(jobs.Start(&tree));
    parse->BackboneInfoManager->BackboneType = btApplication;
    EXPECT_TRUE(jobs.Start(&tree));
}

namespace {

// Serves the window by doing what an event served meanwhile could do, at the first serve only.
class ActingServing : public TWindowServing {
public:
    std::function<void()> act;
    int serves = 0;
    void Serve() override
    {
        if (serves++ == 0 && act) act();
    }
};

} // namespace

// The snapshot of a large application is taken in slices between which the window is served;
// whatever overtakes it meanwhile (a Cancel of the tree, another run of the tree, another
// application shown) leaves it starting nothing, and only the run begun last reports.
TEST(CrossReferenceSnapshot, ServedAndOvertaken)
{
    testsupport::ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    qRegisterMetaType<TVirtualStringTree*>();
    QTemporaryDir dir;
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    ASSERT_TRUE(ectdgen::WriteApplication(ectdgen::LargeApplication(2, 9000), dir.path(), options).ok);
    TestParse parse;
    parse.ReadApplicationFolder(dir.path());
    TestParse other;

    enum class Meanwhile { Nothing, CancelTheTree, StartAgain, ShowAnother };
    const struct {
        Meanwhile meanwhile;
        bool started; // what the first Start answers
        int reports;
    } cases[] = {
        {Meanwhile::Nothing, true, 1},
        {Meanwhile::CancelTheTree, false, 0},
        {Meanwhile::StartAgain, false, 1},
        {Meanwhile::ShowAnother, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.meanwhile));
        TDocumentHub hub;
        hub.Replace(parse.Shared());
        TTreeHost host{&hub};
        TVirtualStringTree tree;
        TCrossReferenceJobs jobs(host);
        ActingServing serving;
        jobs.SetWindowServing(&serving);
        bool innerStarted = false;
        switch (c.meanwhile) {
        case Meanwhile::Nothing:
            break;
        case Meanwhile::CancelTheTree:
            serving.act = [&] { jobs.Cancel(&tree); };
            break;
        case Meanwhile::StartAgain:
            serving.act = [&] { innerStarted = jobs.Start(&tree); };
            break;
        case Meanwhile::ShowAnother:
            serving.act = [&] { hub.Replace(other.Shared()); };
            break;
        }
        QSignalSpy collected(&jobs, &TCrossReferenceJobs::collected);
        EXPECT_EQ(jobs.Start(&tree), c.started);
        // The records of 9,000 leaves: served more than once.
        EXPECT_GE(serving.serves, 2);
        if (c.meanwhile == Meanwhile::StartAgain) {
            EXPECT_TRUE(innerStarted);
        }
        testsupport::SpinUntil([&] { return collected.count() >= c.reports && !jobs.IsRunning(&tree); }, 20000);
        testsupport::SpinUntil([] { return false; }, 50);
        EXPECT_EQ(collected.count(), c.reports);
        EXPECT_FALSE(jobs.IsRunning(&tree));
    }
}
