// Leaves that name the same file: the collection over the records of a generated application
// (two leaves of different sequences, three leaves, references differing only in case), the
// flags it writes, stopping it, and flagging the nodes of a built table of contents.

#include "support/TestParse.h"
#include "parsing/DocumentLocation.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "support/TestSupport.h"
#include "trees/CrossReferences.h"
#include "trees/TocDisplay.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeExpansion.h"
#include "trees/TreeHost.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"

#include <QTemporaryDir>
#include <atomic>
#include <thread>
#include <gtest/gtest.h>

#include <memory>

namespace {

QString Name(const TItemNodeInfo* r)
{
    const TLeafInfo* leaf = GetLeafInfoOfNode(r);
    return leaf && leaf->SubmInfo ? leaf->SubmInfo->SequenceNumber + "/" + leaf->ID : QStringLiteral("?");
}

QStringList Names(const QList<PItemNodeInfo>& list)
{
    QStringList out;
    for (const TItemNodeInfo* r : list) out << Name(r);
    out.sort();
    return out;
}

class CrossReferences : public ::testing::Test {
protected:
    testsupport::ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    QTemporaryDir dir;
    std::unique_ptr<TestParse> parse;

    void SetUp() override
    {
        ectdgen::WriteOptions options;
        options.dtdDir = testsupport::DtdDir();
        const auto written = ectdgen::WriteApplication(ectdgen::SharedFilesApplication(), dir.path(), options);
        ASSERT_TRUE(written.ok) << written.error.toStdString();
        parse = std::make_unique<TestParse>();
        parse->ReadApplicationFolder(dir.path());
        InvalidateLifecycleIndex(parse->Document());
        ASSERT_EQ(parse->ApplicationInfo->GetSubmissionCount(), 4);
    }
    void TearDown() override { InvalidateLifecycleIndex(parse->Document()); }

    PItemNodeInfo Record(const QString& name)
    {
        for (TSubmissionInfo* s : parse->ApplicationInfo->GetSubmissionList())
            for (PItemNodeInfo r : s->ItemNodeInfoList)
                if (r && r->NodeType == ntLeaf && Name(r) == name) return r;
        return nullptr;
    }
};

} // namespace

// Each leaf asked about lists the other leaves naming its file, never itself; a leaf whose file
// no other leaf names lists nothing.
TEST_F(CrossReferences, EachLeafListsTheOthersNamingItsFile)
{
    struct Case {
        const char* asked;
        QStringList expected;
    };
    const Case cases[] = {
        {"0000/qos", {"0001/qos-again", "0002/qos-third"}},
        {"0001/qos-again", {"0000/qos", "0002/qos-third"}},
        {"0002/qos-third", {"0000/qos", "0001/qos-again"}},
        // The reference of 0001 differs from the file's name only in case.
        {"0000/intro", {"0001/intro-upper"}},
        {"0001/intro-upper", {"0000/intro"}},
        {"0000/co", {}},
        {"0000/limits", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        PItemNodeInfo asked = Record(c.asked);
        ASSERT_NE(asked, nullptr);
        QList<PItemNodeInfo> found;
        BuildReferrencedFileList(parse->Document(), found, asked);
        EXPECT_EQ(Names(found), c.expected);
    }
}

// Asking about every leaf lists each shared leaf once and marks it; a sequence lists what its
// leaves share.
TEST_F(CrossReferences, AllLeavesAndOneSequence)
{
    QList<PItemNodeInfo> all;
    BuildReferrencedFileList(parse->Document(), all, nullptr);
    EXPECT_EQ(Names(all),
              (QStringList{"0000/intro", "0000/qos", "0001/intro-upper", "0001/qos-again", "0002/qos-third"}));
    for (PItemNodeInfo r : all) {
        SCOPED_TRACE(Name(r).toStdString());
        EXPECT_TRUE(r->LeafInfo->referSameFile);
        EXPECT_TRUE(r->Texts().displayText.startsWith(" <Cross-reference: ")) << r->Texts().displayText.toStdString();
        EXPECT_TRUE(r->Texts().displayText.endsWith(GetLeafRelativePath(r->LeafInfo) + ">"))
            << r->Texts().displayText.toStdString();
    }
    EXPECT_FALSE(Record("0000/co")->LeafInfo->referSameFile);
    EXPECT_TRUE(Record("0000/co")->Texts().displayText.isEmpty());

    TItemNodeInfo sequence;
    sequence.NodeType = ntSubmission;
    for (TSubmissionInfo* s : parse->ApplicationInfo->GetSubmissionList())
        if (s->SequenceNumber == "0001") sequence.SubmInfo = s;
    ASSERT_NE(sequence.SubmInfo, nullptr);
    QList<PItemNodeInfo> ofSequence;
    BuildReferrencedFileList(parse->Document(), ofSequence, &sequence);
    EXPECT_EQ(Names(ofSequence), (QStringList{"0000/intro", "0000/qos", "0002/qos-third"}));
}

// The grouping key: separators and case do not matter, everything else does.
TEST(CrossReferenceKeys, NormalisedLocations)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"/app/0000/m2/qos.pdf", "/app/0000/m2/qos.pdf", true},
        {"/app/0000/m2/qos.pdf", "/APP/0000/M2/Qos.PDF", true},
        {"\\app\\0000\\m2\\qos.pdf", "/app/0000/m2/qos.pdf", true},
        {" /app/0000/m2/qos.pdf ", "/app/0000/m2/qos.pdf", true},
        {"/app/0000/m2/qos.pdf", "/app/0001/m2/qos.pdf", false},
        {"/app/0000/m2/qos.pdf", "/app/0000/m2/qos.pdf.bak", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(NormalisedLocation(c.a) == NormalisedLocation(c.b), c.same);
    }
}

// A collection asked to stop ends without a result; the candidates of a leaf without a file are
// never grouped.
TEST_F(CrossReferences, StoppedCollectionGivesNothing)
{
    const std::vector<TCrossRefCandidate> candidates = CrossReferenceCandidates(parse->Document());
    ASSERT_GT(candidates.size(), 10u);
    std::vector<PItemNodeInfo> result;
    std::atomic<bool> stop{true};
    EXPECT_FALSE(CollectSharedFileRecords(candidates, result, &stop));
    EXPECT_TRUE(result.empty());
    stop = false;
    EXPECT_TRUE(CollectSharedFileRecords(candidates, result, &stop));
    EXPECT_EQ(result.size(), 5u);
    // The deleting leaf names no file.
    for (const TCrossRefCandidate& c : candidates)
        if (c.ID == "limits-d") {
            EXPECT_TRUE(c.Key.isEmpty());
        }
}

// Candidates taken with their locations as written (the background run's snapshot) and normalised
// afterwards are those taken normalised, and group the same leaves; a stopped normalisation says
// so.
TEST_F(CrossReferences, KeysNormalisedAfterTheSnapshotGroupTheSameLeaves)
{
    const std::vector<TCrossRefCandidate> normalised = CrossReferenceCandidates(parse->Document());
    std::vector<TCrossRefCandidate> asWritten = CrossReferenceCandidates(parse->Document(), TCandidateKeys::AsWritten);
    ASSERT_EQ(asWritten.size(), normalised.size());
    int differing = 0;
    for (std::size_t i = 0; i < normalised.size(); ++i)
        if (asWritten[i].Key != normalised[i].Key) ++differing;
    EXPECT_GT(differing, 0) << "the fixture names a file in another case: its key changes";

    std::atomic<bool> stop{true};
    std::vector<TCrossRefCandidate> stopped = asWritten;
    EXPECT_FALSE(NormaliseCandidateKeys(stopped, &stop));

    ASSERT_TRUE(NormaliseCandidateKeys(asWritten));
    for (std::size_t i = 0; i < normalised.size(); ++i) {
        SCOPED_TRACE(normalised[i].ID.toStdString());
        EXPECT_EQ(asWritten[i].Record, normalised[i].Record);
        EXPECT_EQ(asWritten[i].Key, normalised[i].Key);
    }
    std::vector<PItemNodeInfo> fromNormalised, fromSnapshot;
    ASSERT_TRUE(CollectSharedFileRecords(normalised, fromNormalised));
    ASSERT_TRUE(CollectSharedFileRecords(asWritten, fromSnapshot));
    EXPECT_EQ(fromSnapshot, fromNormalised);
    EXPECT_EQ(fromSnapshot.size(), 5u);
}

// The background run's snapshot outside hand-off mode lists the leaves only; the candidates it
// makes of them on its own thread are those taken on this one, and group the same leaves; a stopped
// run says so and keeps nothing.
TEST_F(CrossReferences, CandidatesMadeFromTheLeavesOnAnotherThreadAreTheSame)
{
    const std::vector<TCrossRefCandidate> taken = CrossReferenceCandidates(parse->Document());
    const std::vector<TCrossRefLeaf> leaves = CrossReferenceLeaves(parse->Document());
    ASSERT_EQ(leaves.size(), taken.size());

    std::vector<TCrossRefCandidate> made;
    bool done = false;
    std::thread run([&] { done = CandidatesOfLeaves(leaves, made); });
    run.join();
    ASSERT_TRUE(done);
    ASSERT_EQ(made.size(), taken.size());
    for (std::size_t i = 0; i < taken.size(); ++i) {
        SCOPED_TRACE(taken[i].ID.toStdString());
        EXPECT_EQ(leaves[i].Record, taken[i].Record);
        EXPECT_EQ(leaves[i].Leaf, taken[i].Leaf);
        EXPECT_EQ(made[i].Record, taken[i].Record);
        EXPECT_EQ(made[i].Leaf, taken[i].Leaf);
        EXPECT_EQ(made[i].Key, taken[i].Key);
        EXPECT_EQ(made[i].Sequence, taken[i].Sequence);
        EXPECT_EQ(made[i].ID, taken[i].ID);
        EXPECT_EQ(made[i].HasHref, taken[i].HasHref);
    }
    std::vector<PItemNodeInfo> fromTaken, fromMade;
    ASSERT_TRUE(CollectSharedFileRecords(taken, fromTaken));
    ASSERT_TRUE(CollectSharedFileRecords(made, fromMade));
    EXPECT_EQ(fromMade, fromTaken);
    EXPECT_EQ(fromMade.size(), 5u);

    std::atomic<bool> stop{true};
    std::vector<TCrossRefCandidate> stopped = taken;
    EXPECT_FALSE(CandidatesOfLeaves(leaves, stopped, &stop));
    EXPECT_TRUE(stopped.empty());
}

// Flagging a built table of contents marks the nodes of the listed leaves only, and their text
// carries the suffix.
TEST_F(CrossReferences, FlaggingTheTableOfContents)
{
    TTreeHost host;
    TVirtualStringTree tree;
    tree.setObjectName("VSTeCTDTOC");
    auto display = std::make_shared<TTocDisplay>(&host, parse->Shared());
    tree.SetDisplay(display);
    QObject::connect(&tree, &TVirtualStringTree::nodeExpanded,
                     [&](TVirtualNode* n) { FillNodeOnFirstExpansion(parse->Document(), &tree, n, display.get()); });
    AddApplicationToTreeView(parse->Document(), &tree, nullptr);
    ExpandFirstLevelNodes(&tree);

    QList<PItemNodeInfo> all;
    BuildReferrencedFileList(parse->Document(), all, nullptr);
    QList<TLeafInfo*> leaves;
    for (PItemNodeInfo r : all) leaves << r->LeafInfo;
    int before = 0;
    tree.Walk(nullptr, [&](TVirtualNode* n) {
        if (tree.Model()->data(tree.Model()->IndexOf(n)).toString().contains(" <Cross-reference: ")) ++before;
    });
    EXPECT_EQ(before, 0) << "the tree shows its own leaves: only the tree pass flags them";
    const int flagged = FlagCrossReferencedLeaves(&tree, leaves);
    EXPECT_EQ(flagged, 5) << "each of the five shared leaves shows once in the current view";
    // The tree shows its own copies of the leaves: they are known by sequence and ID.
    const QStringList listedNames = Names(all);
    int shown = 0;
    tree.Walk(nullptr, [&](TVirtualNode* n) {
        if (n->Data.NodeType != ntLeaf || !n->Data.LeafInfo) return;
        const QString text = tree.Model()->data(tree.Model()->IndexOf(n)).toString();
        const bool listed = listedNames.contains(Name(&n->Data));
        SCOPED_TRACE(Name(&n->Data).toStdString());
        EXPECT_EQ(n->Data.LeafInfo->referSameFile, listed);
        EXPECT_EQ(text.contains(" <Cross-reference: "), listed) << text.toStdString();
        if (listed) ++shown;
    });
    EXPECT_EQ(shown, flagged);
}

// Folder-view files: marked when a listed leaf names them (whatever the case), cleared otherwise.
TEST_F(CrossReferences, FolderFilesNamedByListedLeaves)
{
    QList<PItemNodeInfo> all;
    BuildReferrencedFileList(parse->Document(), all, nullptr);
    const QString qos = Record("0000/qos")->LeafInfo->url;
    const QString co = Record("0000/co")->LeafInfo->url;
    TVirtualStringTree tree;
    TPhysicsFileInfo files[3];
    files[0].LongFileName = qos.toUpper();
    files[1].LongFileName = co;
    files[1].referSameFile = true; // left from an earlier pass
    files[2].LongFileName = qos + ".bak";
    for (TPhysicsFileInfo& f : files) {
        TVirtualNode* n = tree.AddChild(nullptr);
        n->Data.NodeType = ntPhysicsFile;
        n->Data.PhysicsFileInfo = &f;
    }
    EXPECT_EQ(FlagSharedFolderFiles(&tree, all), 1);
    EXPECT_TRUE(files[0].referSameFile);
    EXPECT_FALSE(files[1].referSameFile);
    EXPECT_FALSE(files[2].referSameFile);
}
