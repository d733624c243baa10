// The document of one open: made by the catalog with the run's values, owning every record read
// for it, and gone with the last holder.

#include "EctdGenerator.h"
#include "parsing/ApplicationReader.h"
#include "parsing/ParseModule.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

using testsupport::ScopedEnv;

namespace {

struct Probe {
    Probe(std::vector<int>* log, int id) : log(log), id(id) { }
    ~Probe() { log->push_back(id); }
    std::vector<int>* log;
    int id;
};

} // namespace

TEST(Document, OwnsItsRecordsAndFreesThemWithTheLastHolder)
{
    QTemporaryDir empty;
    ScopedEnv app("CORVANE_APP_DIR", empty.path());
    TDmParse catalog;
    std::vector<int> destroyed;
    std::shared_ptr<TOpenedApplication> first = catalog.NewDocument();
    first->Store().New<Probe>(&destroyed, 1);
    std::shared_ptr<TOpenedApplication> second = catalog.NewDocument();
    second->Store().New<Probe>(&destroyed, 2);
    EXPECT_NE(&first->Store(), &second->Store()) << "each open has a store of its own";
    EXPECT_EQ(&first->Catalog(), &catalog);

    // A window that outlives the open keeps the document alive.
    std::shared_ptr<TOpenedApplication> keptByAWindow = first;
    first.reset();
    EXPECT_TRUE(destroyed.empty());
    keptByAWindow.reset();
    EXPECT_EQ(destroyed, (std::vector<int>{1})) << "the earlier open goes, the other stays";
    second.reset();
    EXPECT_EQ(destroyed, (std::vector<int>{1, 2}));
}

TEST(Document, StartsWithTheValuesOfTheRunAndNothingOfAnOpen)
{
    QTemporaryDir empty;
    ScopedEnv app("CORVANE_APP_DIR", empty.path());
    TDmParse catalog;
    catalog.HandoffInfo->EctdNum = "123456";
    catalog.HandoffInfo->TesselWebServiceURL = "http://127.0.0.1:1/ws";
    catalog.HandoffInfo->BackboneType = btApplication; // what the hand-off message announced
    TReadOptions options;
    options.ShowSectionInLogical = true;
    const std::shared_ptr<TOpenedApplication> document = catalog.NewDocument(options);
    const TBackboneInfoManager& m = *document->BackboneInfoManager;
    EXPECT_EQ(m.EctdNum, "123456");
    EXPECT_EQ(m.TesselWebServiceURL, "http://127.0.0.1:1/ws");
    EXPECT_EQ(m.USBackboneTitleUrl, catalog.HandoffInfo->USBackboneTitleUrl);
    EXPECT_EQ(m.BackboneType, btNone) << "the kind of folder is settled by the open";
    EXPECT_EQ(m.GetBackboneInfoCount(), 0);
    EXPECT_EQ(document->ApplicationInfo->GetSubmissionCount(), 0);
    EXPECT_TRUE(document->Options.ShowSectionInLogical);
    EXPECT_EQ(document->STFFileVersion, "2.2");
    EXPECT_TRUE(document->SaveCompiledToc);
    EXPECT_EQ(document->LifecycleModel, lmDoNotCascade);
    EXPECT_FALSE(document->TakeBackboneMergeAhead());
}

// The reader is a function of the folder and of a new document of the catalog with its read
// options: it answers that document, with no window and no document shown; two reads answer two
// documents; a read whose open was stopped answers none.
TEST(Document, TheReaderAnswersADocumentWithoutAWindowOrAGlobal)
{
    ScopedEnv app{"CORVANE_APP_DIR", testsupport::SourceDir()};
    QTemporaryDir dir;
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    const ectdgen::ApplicationDescription description = ectdgen::SampleUsApplication();
    ASSERT_TRUE(ectdgen::WriteApplication(description, dir.path(), options).ok);

    TDmParse catalog;
    TReadOptions read;
    read.ShowWarningInfo = false;
    const std::shared_ptr<TOpenedApplication> first =
        TApplicationReader(catalog.NewDocument(read)).ReadApplication(dir.path(), btApplication);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->ApplicationInfo, nullptr);
    ASSERT_EQ(first->ApplicationInfo->GetSubmissionCount(), int(description.sequences.size()));
    for (const auto& wanted : description.sequences) {
        const TSubmissionInfo* s = first->ApplicationInfo->GetSubmissionBySequenceNum(wanted.number);
        ASSERT_NE(s, nullptr) << wanted.number.toStdString();
        int leaves = 0;
        for (const TItemNodeInfo* r : s->ItemNodeInfoList) leaves += r && r->LeafInfo ? 1 : 0;
        EXPECT_GE(leaves, int(wanted.leaves.size())) << wanted.number.toStdString();
    }
    EXPECT_FALSE(first->OpenStopped());

    const std::shared_ptr<TOpenedApplication> second =
        TApplicationReader(catalog.NewDocument(read)).ReadApplication(dir.path(), btApplication);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->ApplicationInfo, first->ApplicationInfo);
    EXPECT_EQ(second->ApplicationInfo->GetSubmissionCount(), first->ApplicationInfo->GetSubmissionCount());

    // Each open stops alone: the flag of one document is not another's.
    const std::shared_ptr<TOpenedApplication> stopped = catalog.NewDocument(read);
    stopped->StopOpen();
    EXPECT_EQ(TApplicationReader(stopped).ReadApplication(dir.path(), btApplication), nullptr);
    EXPECT_FALSE(first->OpenStopped());
    EXPECT_FALSE(second->OpenStopped());
    EXPECT_NE(TApplicationReader(catalog.NewDocument(read)).ReadApplication(dir.path(), btApplication), nullptr)
        << "the next open reads as if no other had stopped";
}
