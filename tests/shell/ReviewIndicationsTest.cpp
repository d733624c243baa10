// Review indications in the trees: the keys of tree items on the review server, the item lists of
// the trees, the server's indications written into the node records; and, against the review
// server run in-process, the indications of the trees asked on their own threads after the log-in
// and after each expansion, a dead server reported once, and the review filter buttons and menus
// by the user's rights (found by object name).

#include "ReviewServer.h"
#include "foundation/ApplicationInfo.h"
#include "foundation/ItemNodeInfo.h"
#include "foundation/LeafInfo.h"
#include "foundation/ModelEnums.h"
#include "foundation/SectionInfo.h"
#include "foundation/SubmissionInfo.h"
#include "common/Http.h"
#include "foundation/LangModule.h"
#include "foundation/Timer.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "foundation/widgets/uOpenSubmErrorInfo.h"
#include "parsing/DocumentLocation.h"
#include "parsing/ParseModule.h"
#include "review/TesselInterface.h"
#include "review/XmlModule.h"
#include "review/session/ReviewIndications.h"
#include "review/session/ReviewSession.h"
#include "review/session/ReviewStartup.h"
#include "review/session/ReviewThreads.h"
#include "review/session/ReviewCommands.h"
#include "shell/StudyCommands.h"
#include "shell/UMain.h"
#include "shell/ReviewWindowFixture.h"
#include "shell/WindowLookup.h"
#include "trees/NavigationPane.h"
#include "trees/SequenceView.h"
#include "trees/TocDisplay.h"
#include "trees/TreeExpansion.h"
#include "trees/TreeFilters.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"
#include "support/HandoffServer.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QToolBar>
#include <QGuiApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using reviewserver::ReviewServer;
using reviewserver::ReviewServerUser;
using testsupport::HandoffMessageOptions;
using testsupport::HandoffServer;
using testsupport::ScopedEnv;
using testsupport::SpinUntil;
using testsupport::WriteFile;

// This file's own helpers and tests, apart from those of the files compiled with it.
namespace review_indications_test {

namespace {

const QString kCover = "m1-regional/m1-2-cover-letters";
const QString kQos = "m2-common-technical-document-summaries/m2-3-quality-overall-summary";

// Two US 3.3 sequences: a drug substance summary (its section has attributes) and a cover letter,
// then a summary.
ectdgen::ApplicationDescription twoSequences()
{
    ectdgen::ApplicationDescription app;
    ectdgen::SequenceDescription s0;
    s0.number = "0000";
    s0.date = "2024-01-15";
    s0.leaves = {ectdgen::Leaf("form", kQos + "/m2-3-s-drug-substance", "Drug substance summary"),
                 ectdgen::Leaf("cover", kCover, "Cover letter")};
    ectdgen::SequenceDescription s1;
    s1.number = "0001";
    s1.date = "2024-02-15";
    s1.leaves = {ectdgen::Leaf("qos", kQos, "Quality overall summary")};
    app.sequences = {s0, s1};
    return app;
}

TVirtualNode* find(TVirtualStringTree* tree, TVirtualNode* below, const std::function<bool(TVirtualNode*)>& test)
{
    TVirtualNode* found = nullptr;
    tree->Walk(below, [&](TVirtualNode* n) {
        if (!found && test(n)) found = n;
    });
    return found;
}

TVirtualNode* leafNode(TVirtualStringTree* tree, const QString& id, TVirtualNode* below = nullptr)
{
    return find(tree, below, [&](TVirtualNode* n) {
        return n->Data.NodeType == ntLeaf && n->Data.LeafInfo && n->Data.LeafInfo->ID == id;
    });
}

// The node of the tree whose own record `record` is; null when none is.
TVirtualNode* nodeOfRecord(TVirtualStringTree* tree, const TItemNodeInfo* record)
{
    return find(tree, nullptr, [&](TVirtualNode* n) { return &n->Data == record; });
}

TVirtualNode* sequenceNode(TVirtualStringTree* tree, const QString& number)
{
    return find(tree, nullptr, [&](TVirtualNode* n) {
        return n->Data.NodeType == ntSubmission && n->Data.SubmInfo && n->Data.SubmInfo->SequenceNumber == number;
    });
}

TReviewKeyContext context()
{
    TReviewKeyContext c;
    c.TesselECTDPath = "/apps/123456";
    c.TesselECTDNum = "123456";
    c.TesselEctdSeqNum = "0001";
    c.Region = "us";
    c.BackboneType = btApplication;
    return c;
}

// A window with the generated application open and both trees filled to their leaves.
class ReviewTreesTest : public testsupport::MainWindowFixture {
protected:
    std::unique_ptr<TFrmMain> w;
    TVirtualStringTree* toc = nullptr;
    TVirtualStringTree* sv = nullptr;

    ReviewTreesTest() { windowSize = {}; }
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        ectdgen::WriteOptions options;
        options.dtdDir = testsupport::DtdDir();
        const auto written = ectdgen::WriteApplication(twoSequences(), data.filePath("app"), options);
        ASSERT_TRUE(written.ok) << written.error.toStdString();
        w = openWindow(data.filePath("app"));
        toc = w->Navigation().TocTree();
        sv = w->Navigation().SequenceTree();
        ExpandFirstLevelNodes(toc);
        w->Navigation().ShowPage(TNavigationPane::pgSequences);
        ExpandFirstLevelNodes(sv);
        for (const auto& seq : sv->GetFirst()->Children) sv->SetExpanded(seq.get(), true);
        ASSERT_NE(leafNode(sv, "form"), nullptr);
        ASSERT_NE(leafNode(toc, "form"), nullptr);
    }
    void TearDown() override
    {
        w.reset();
        MainWindowFixture::TearDown();
    }
};

} // namespace

TEST_F(ReviewTreesTest, KeysFollowTheItemsKindAndTheRecordsItRefersTo)
{
    // No review user: the expansions asked nothing.
    EXPECT_EQ(Named<TReviewIndicationJobs>(*w, "ReviewJobs")->Running(), 0);
    const TReviewKeyContext ctx = context();
    TVirtualNode* current = FindCurrentViewNode(toc);
    ASSERT_NE(current, nullptr);
    TVirtualNode* tocModule = current->FirstChild();
    ASSERT_TRUE(tocModule && tocModule->Data.NodeType == ntSection);
    TVirtualNode* seq0 = sequenceNode(sv, "0000");
    TVirtualNode* seq1 = sequenceNode(sv, "0001");
    ASSERT_TRUE(seq0 && seq1);
    TVirtualNode* svModule =
        find(sv, seq1, [seq1](TVirtualNode* n) { return n->Parent == seq1 && n->Data.NodeType == ntSection; });
    ASSERT_TRUE(svModule && svModule->Data.NodeType == ntSection);
    TVirtualNode* form = leafNode(sv, "form");
    ASSERT_EQ(form->Parent->Data.NodeType, ntSection);
    // The section's attribute values as the title file's attribute list would make them shown.
    static TPropertyValueObject substance, manufacturer;
    substance.PropertyName = "substance";
    substance.Value = "examplinib";
    manufacturer.PropertyName = "manufacturer";
    manufacturer.Value = "Example Manufacturing";
    form->Parent->Data.SectionInfo->PropertyValueObjectList = {&substance, &manufacturer};

    struct Case {
        const char* name;
        TVirtualNode* node;
        const char* objectType;
        const char* sequence;
    };
    const Case cases[] = {
        {"sequence node", seq1, "Submission", "0001"},
        {"module below a sequence", svModule, "Module", "0001"},
        {"module below the current view", tocModule, "Module", "0000"},
        {"leaf of the first sequence", form, "Leaf", "0000"},
        {"the same leaf in the current view", leafNode(toc, "form"), "Leaf", "0000"},
        {"application node", sv->GetFirst(), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.node, nullptr);
        auto k = GetAnnotatedObject(ctx, c.node->Data);
        ASSERT_TRUE(k);
        EXPECT_EQ(k->objectType, c.objectType);
        EXPECT_EQ(k->eCTDPath, "/apps/123456");
        EXPECT_EQ(k->ApplicationRegion, "us");
        EXPECT_TRUE(k->pageNum.isEmpty());
        if (*c.objectType) {
            EXPECT_EQ(k->ectdNum, "123456");
            EXPECT_EQ(k->ectdSeqNum, c.sequence);
        }
    }

    // A module's key is its tag name; the current view's sequence is the section's own.
    auto module = GetAnnotatedObject(ctx, tocModule->Data);
    EXPECT_EQ(module->sectionName, tocModule->Data.SectionInfo->TagName);
    EXPECT_EQ(module->relativePath, tocModule->Data.SectionInfo->RelativePath);

    // A leaf takes the key of the section it is listed in, with each attribute value appended.
    auto leafKey = GetAnnotatedObject(ctx, form->Data);
    EXPECT_EQ(leafKey->sectionName, "m2-3-s-drug-substance_examplinib_Example Manufacturing");
    EXPECT_EQ(leafKey->leafId, "form");
    EXPECT_EQ(leafKey->relativePath, GetLeafRelativePath(form->Data.LeafInfo));
    EXPECT_TRUE(leafKey->relativePath.startsWith("0000/")) << leafKey->relativePath.toStdString();

    // One sequence open alone: every key names that sequence.
    TReviewKeyContext single = ctx;
    single.BackboneType = btSubmission;
    single.SingleSequenceNumber = "0007";
    EXPECT_EQ(GetAnnotatedObject(single, form->Data)->ectdSeqNum, "0007");
    EXPECT_EQ(GetAnnotatedObject(single, seq0->Data)->ectdSeqNum, "0007");

    // A record of a document reached by a link stands for the whole application.
    TItemNodeInfo linked;
    linked.NodeType = ntLeaf;
    linked.EditTexts().NotLeafInfo = "m1/us/other.pdf";
    auto app = GetAnnotatedObject(ctx, linked);
    ASSERT_TRUE(app);
    EXPECT_TRUE(app->objectType.isEmpty());
    EXPECT_EQ(app->ectdSeqNum, "0001");
    EXPECT_TRUE(app->leafId.isEmpty());

    // Missing model objects: no key.
    TItemNodeInfo bare;
    for (TNodeType kind : {ntLeaf, ntSection, ntSubmission, ntSTFCompositeSection, ntSTFLeaf}) {
        bare.NodeType = kind;
        EXPECT_EQ(GetAnnotatedObject(ctx, bare), nullptr) << int(kind);
    }
}

TEST(ReviewKeys, TheMatchTextAgreesWithEqualTo)
{
    TAnnotatedObject base;
    base.objectType = "Leaf";
    base.ectdNum = "123456";
    base.ectdSeqNum = "0000";
    base.ApplicationRegion = "us";
    base.sectionName = "m2-3-s-drug-substance_examplinib";
    base.leafId = "form";
    base.relativePath = "0000/m1/us/form.pdf";
    base.eCTDPath = "/apps/123456";
    struct Case {
        const char* name;
        std::function<void(TAnnotatedObject&)> change;
    };
    const Case cases[] = {
        {"same", [](TAnnotatedObject&) {}},
        {"page and server path do not count",
         [](TAnnotatedObject& k) {
             k.pageNum = "3";
             k.eCTDPath = "/other";
         }},
        {"other leaf", [](TAnnotatedObject& k) { k.leafId = "x"; }},
        {"other sequence", [](TAnnotatedObject& k) { k.ectdSeqNum = "0001"; }},
        {"other region", [](TAnnotatedObject& k) { k.ApplicationRegion = "eu"; }},
        {"module ignores the path",
         [](TAnnotatedObject& k) {
             k.objectType = "Module";
             k.relativePath = "y";
         }},
        {"submission ignores the section", [](TAnnotatedObject& k) { k.objectType = "Submission"; }},
        {"unknown kind", [](TAnnotatedObject& k) { k.objectType = "Thing"; }},
    };
    for (const Case& a : cases)
        for (const Case& b : cases) {
            SCOPED_TRACE(std::string(a.name) + " / " + b.name);
            TAnnotatedObject x = base, y = base;
            a.change(x);
            b.change(y);
            const QString tx = ReviewKeyMatchText(x), ty = ReviewKeyMatchText(y);
            EXPECT_EQ(!tx.isEmpty() && tx == ty, x.EqualTo(&y));
        }
}

TEST_F(ReviewTreesTest, ItemListsHoldEachReviewableNodeOncePerTree)
{
    const TReviewKeyContext ctx = context();
    TReviewStatusItemList tocItems, svItems;
    TVirtualNode* tocForm = leafNode(toc, "form");
    tocForm->Data.HasNotes = true;
    FillInReviewStatusItemList(ctx, toc, tocItems, "Not Reviewed");
    const int tocCount = tocItems.Count();
    EXPECT_FALSE(tocForm->Data.HasNotes) << "a new item resets its record";
    EXPECT_EQ(tocForm->Data.Texts().ReviewStatus, "Not Reviewed");
    EXPECT_EQ(tocForm->Data.Texts().MyOpenNoteCount, "0");
    EXPECT_TRUE(tocItems.HoldsTree(toc));
    EXPECT_FALSE(tocItems.HoldsTree(sv));

    // Under the current view: leaves get items flagged so, sections none.
    int leaves = 0;
    for (int i = 0; i < tocItems.Count(); ++i) {
        const TReviewStatusItem* item = tocItems.Item(i);
        const TVirtualNode* node = nodeOfRecord(toc, item->ItemNodeInfo);
        ASSERT_NE(node, nullptr) << "an item stands for a node of its tree";
        if (!IsNodeUnderCurrentView(toc, node)) continue;
        EXPECT_EQ(item->ItemNodeInfo->NodeType, ntLeaf) << item->AnnotatedObject.objectType.toStdString();
        EXPECT_TRUE(item->UnderCurrentView);
        EXPECT_TRUE(item->ItemNodeInfo->UnderCurrentView);
        ++leaves;
    }
    EXPECT_EQ(leaves, 3);

    // Filling again adds nothing; the flags of existing items stay.
    tocForm->Data.HasNotes = true;
    FillInReviewStatusItemList(ctx, toc, tocItems, "Not Reviewed");
    EXPECT_EQ(tocItems.Count(), tocCount);
    EXPECT_TRUE(tocForm->Data.HasNotes);

    // Another tree gets its own items: the sequences, their sections and leaves.
    FillInReviewStatusItemList(ctx, sv, svItems, "Not Reviewed");
    int svLeaves = 0, svSequences = 0, svSections = 0;
    sv->Walk(nullptr, [&](TVirtualNode* n) {
        if (n->Data.NodeType == ntLeaf) ++svLeaves;
        if (n->Data.NodeType == ntSubmission) ++svSequences;
        if (n->Data.NodeType == ntSection) ++svSections;
    });
    EXPECT_EQ(svItems.Count(), svLeaves + svSequences + svSections);
    EXPECT_EQ(svSequences, 2);

    // Below one sequence: its descendants only, the sequence itself not.
    TReviewStatusItemList below;
    TVirtualNode* seq1 = sequenceNode(sv, "0001");
    FillInReviewStatusItemList(ctx, sv, seq1, below, "Not Reviewed");
    ASSERT_GT(below.Count(), 0);
    for (int i = 0; i < below.Count(); ++i) {
        const TVirtualNode* n = nodeOfRecord(sv, below.Item(i)->ItemNodeInfo);
        ASSERT_NE(n, nullptr);
        EXPECT_NE(n, seq1);
        bool inside = false;
        for (const TVirtualNode* p = n; p; p = p->Parent) inside = inside || p == seq1;
        EXPECT_TRUE(inside);
    }
    // Depth first, each child's own descendants before the child: the leaf before its section.
    TVirtualNode* qos = leafNode(sv, "qos", seq1);
    int leafAt = -1, sectionAt = -1;
    for (int i = 0; i < below.Count(); ++i) {
        if (below.Item(i)->ItemNodeInfo == &qos->Data) leafAt = i;
        if (below.Item(i)->ItemNodeInfo == &qos->Parent->Data) sectionAt = i;
    }
    EXPECT_GE(leafAt, 0);
    EXPECT_LT(leafAt, sectionAt);

    // Nodes freed by the tree take their items along.
    TTesselGlobal session;
    TReviewIndicationJobs jobs(session, {});
    jobs.WatchTree(sv, &svItems);
    const int seq1Items = below.Count();
    sv->DeleteNode(seq1);
    EXPECT_EQ(svItems.Count(), svLeaves + svSequences + svSections - seq1Items - 1);
    sv->Clear();
    EXPECT_TRUE(svItems.IsEmpty());
}

// The review server tells an item's indications once for each of its users: the item with the
// user's own note beside another user's carries both names and is the user's for the "My" filter.
TEST_F(ReviewTreesTest, AnItemWithTheUsersNoteBesideAnothersIsTheUsers)
{
    const TReviewKeyContext ctx = context();
    TReviewStatusItemList items;
    FillInReviewStatusItemList(ctx, sv, items, "Not Reviewed");
    TItemNodeInfo& form = leafNode(sv, "form")->Data;
    const TAnnotatedObject formKey = *GetAnnotatedObject(ctx, leafNode(sv, "form")->Data);

    reviewserver::ReviewServer review;
    ASSERT_TRUE(review.start());
    TTesselInterface ws;
    ws.SetServiceURL(review.serviceUrl());
    for (const char* author : {"reviewer", "author"}) {
        SetReviewUserName(author);
        TNote n;
        n.annotatedObject = formKey;
        n.comment = QStringLiteral("by ") + author;
        n.author = author;
        n.Status = "Open";
        ws.SaveNote(n);
    }
    SetReviewUserName("reviewer");
    UpdateNoteIndication(ws.GetNoteIndications(formKey.ApplicationRegion, formKey.eCTDPath, formKey.ectdNum, {}, false),
                         items, "1");
    SetReviewUserName(QString());
    EXPECT_TRUE(form.HasNotes);
    EXPECT_TRUE(IsNameInNameList(form.Texts().UserName, "reviewer")) << form.Texts().UserName.toStdString();
    EXPECT_TRUE(IsNameInNameList(form.Texts().UserName, "author")) << form.Texts().UserName.toStdString();
    EXPECT_EQ(form.Texts().MyOpenNoteCount, "1");
}

TEST_F(ReviewTreesTest, IndicationsAreWrittenIntoTheMatchingRecords)
{
    const TReviewKeyContext ctx = context();
    TReviewStatusItemList items;
    FillInReviewStatusItemList(ctx, sv, items, "Not Reviewed");
    TItemNodeInfo& form = leafNode(sv, "form")->Data;
    TItemNodeInfo& cover = leafNode(sv, "cover")->Data;
    const TAnnotatedObject formKey = *GetAnnotatedObject(ctx, leafNode(sv, "form")->Data);

    auto noteOf = [&](const char* author, const char* count, const char* open, const char* mine) {
        TNoteIndication n;
        n.AnnotatedObject = formKey;
        n.AnnotatedObject.pageNum = "2"; // the page never counts
        n.author = author;
        n.count = count;
        n.openNoteCount = open;
        n.myOpenNoteCount = mine;
        return n;
    };
    // A name that is part of a longer one already listed is not added again.
    UpdateNoteIndication({noteOf("reviewer", "2", "1", "1"), noteOf("review", "2", "1", "1")}, items, "1");
    EXPECT_TRUE(form.HasNotes);
    EXPECT_EQ(form.Texts().UserName, "reviewer");
    EXPECT_EQ(form.Texts().MyOpenNoteCount, "1");
    EXPECT_FALSE(cover.HasNotes) << "another key";
    EXPECT_TRUE(cover.Texts().UserName.isEmpty());

    // All notes closed: shown only while closed indications are shown.
    UpdateNoteIndication({noteOf("reviewer", "2", "0", "0")}, items, "1");
    EXPECT_TRUE(form.HasNotes);
    UpdateNoteIndication({noteOf("reviewer", "2", "0", "0")}, items, "0");
    EXPECT_FALSE(form.HasNotes);
    UpdateNoteIndication({noteOf("reviewer", "0", "", "0")}, items, "1");
    EXPECT_FALSE(form.HasNotes) << "no notes left";

    TTaskIndication t;
    t.AnnotatedObject = formKey;
    t.createdBy = "author";
    t.assignedTo = "guest";
    t.count = "1";
    t.openTaskCount = "1";
    t.myOpenTaskCount = "0";
    UpdateTaskIndication({t}, items, "0");
    EXPECT_TRUE(form.HasTasks);
    EXPECT_EQ(form.Texts().UserName, "reviewer,author,guest");
    EXPECT_EQ(form.Texts().MyOpenTaskCount, "0");

    TReviewStatusIndication none, qc;
    none.AnnotatedObject = formKey;
    none.userName = "nobody";
    qc.AnnotatedObject = formKey;
    qc.status = "Q.C. Pass";
    qc.userName = "qc";
    UpdateReviewStatusIndication({none}, items);
    EXPECT_EQ(form.Texts().ReviewStatus, "Not Reviewed") << "an empty status is skipped";
    UpdateReviewStatusIndication({qc}, items);
    EXPECT_EQ(form.Texts().ReviewStatus, "Q.C. Pass");
    EXPECT_EQ(form.Texts().UserName, "reviewer,author,guest,qc");
    EXPECT_EQ(cover.Texts().ReviewStatus, "Not Reviewed");
}

// ---- Against the review server, in hand-off mode ----

namespace {

class ReviewThreadsTest : public ReviewWindowFixture {
protected:
    void SetUp() override
    {
        ReviewWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        QList<ReviewServerUser> users = reviewserver::DefaultReviewUsers();
        ReviewServerUser noStatus;
        noStatus.userName = "nostatus";
        noStatus.reviewStatus = "0";
        ReviewServerUser noNotes;
        noNotes.userName = "nonotes";
        noNotes.reviewNote = "0";
        users << noStatus << noNotes;
        review.setUsers(users);
    }

    std::unique_ptr<TFrmMain> start(const QString& userName)
    {
        auto w = openWindow(userName);
        EXPECT_TRUE(jobs(*w).WaitForAll(5000));
        return w;
    }
    static TReviewIndicationJobs& jobs(TFrmMain& w) { return *Named<TReviewIndicationJobs>(w, "ReviewJobs"); }

    // A note and a review status of the server on the leaf as the tree keys it.
    void addNote(TVirtualNode* node, const QString& author)
    {
        TTesselInterface ws;
        ASSERT_TRUE(ws.SetServiceURL(review.serviceUrl()));
        TNote n;
        n.annotatedObject =
            *GetAnnotatedObject(TReviewKeyContext::FromDocument(*FrmMain->ShownApplication()), node->Data);
        n.comment = "see page 2";
        n.author = author;
        n.Status = "0";
        n.createTime = "03-04-2026 05:06:07";
        ASSERT_FALSE(ws.SaveNote(n).isEmpty());
        TReviewStatus r;
        r.status = "Need Attention";
        r.annotatedObject = n.annotatedObject;
        ws.SaveReviewStatus(r);
    }
};

TVirtualNode* firstLeaf(TVirtualStringTree* tree, TVirtualNode* below = nullptr)
{
    return find(tree, below, [](TVirtualNode* n) { return n->Data.NodeType == ntLeaf && n->Data.LeafInfo; });
}

} // namespace

TEST_F(ReviewThreadsTest, FirstIndicationsAndThoseOfAnExpandedSequenceReachTheRecords)
{
    QString leafId;
    {
        auto w = start("reviewer");
        TVirtualStringTree* toc = w->Navigation().TocTree();
        ExpandFirstLevelNodes(toc);
        TVirtualNode* leafInToc = firstLeaf(toc, FindCurrentViewNode(toc));
        ASSERT_NE(leafInToc, nullptr);
        leafId = leafInToc->Data.LeafInfo->ID;
        addNote(leafInToc, "author");
    }
    // A new start: the log-in's first indications mark the table of contents.
    auto w = start("reviewer");
    TVirtualStringTree* toc = w->Navigation().TocTree();
    ExpandFirstLevelNodes(toc);
    ASSERT_TRUE(jobs(*w).WaitForAll(5000));
    TVirtualNode* tocLeaf = leafNode(toc, leafId, FindCurrentViewNode(toc));
    ASSERT_NE(tocLeaf, nullptr);
    EXPECT_TRUE(tocLeaf->Data.HasNotes);
    EXPECT_TRUE(tocLeaf->Data.Texts().UserName.startsWith("author")) << tocLeaf->Data.Texts().UserName.toStdString();
    EXPECT_TRUE(w->TreeState().UserHasPrivilege());
    // The tree draws it: blue text on yellow.
    const TNodePaint paint = TTocDisplay(&w->TreeState()).GetPaint(toc, tocLeaf, false, false);
    EXPECT_EQ(paint.Background, QColor(Qt::yellow));
    EXPECT_EQ(tocLeaf->Data.Texts().ReviewStatus, "Need Attention");
    EXPECT_EQ(paint.ReviewImage, 4);

    // The Sequences page: each sequence asks when it is expanded, on a thread of its own.
    review.clearRequests();
    w->Navigation().ShowPage(TNavigationPane::pgSequences);
    TVirtualStringTree* sv = w->Navigation().SequenceTree();
    TVirtualNode* seq = sequenceNode(sv, tocLeaf->Data.LeafInfo->SubmInfo->SequenceNumber);
    ASSERT_NE(seq, nullptr);
    sv->SetExpanded(seq, true);
    ASSERT_TRUE(jobs(*w).WaitForAll(5000));
    TVirtualNode* svLeaf = leafNode(sv, leafId, seq);
    ASSERT_NE(svLeaf, nullptr);
    EXPECT_TRUE(svLeaf->Data.HasNotes);
    bool askedForTheSequence = false;
    for (const auto& r : review.requests())
        if (r.operation == "getNoteIndicationWS")
            askedForTheSequence =
                askedForTheSequence || r.parameter("strAnnoObjectXml").contains(seq->Data.SubmInfo->SequenceNumber);
    EXPECT_TRUE(askedForTheSequence);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
}

TEST_F(ReviewThreadsTest, ASlowServerDoesNotHoldTheWindowAndADeadOneIsReportedOnce)
{
    auto w = start("reviewer");
    w->Navigation().ShowPage(TNavigationPane::pgSequences);
    TVirtualStringTree* sv = w->Navigation().SequenceTree();
    ASSERT_GE(sv->GetFirst()->ChildCount(), 4);
    // The new tree's own request first.
    ASSERT_TRUE(jobs(*w).WaitForAll(5000));

    // The answer is slow: the expansion returns at once, the status pane says why it waits.
    review.setFault("*", reviewserver::ReviewFault::Delay, 2000);
    QElapsedTimer clock;
    clock.start();
    sv->SetExpanded(sv->GetFirst()->Children[0].get(), true);
    EXPECT_LT(clock.elapsed(), 1500) << "the expansion does not wait for the server's 2 s";
    EXPECT_EQ(jobs(*w).Running(), 1);
    EXPECT_EQ(Named<QLabel>(*w, "RzStatusPane1")->text(), TReviewIndicationJobs::StatusText());
    ASSERT_TRUE(jobs(*w).WaitForAll(15000));
    EXPECT_TRUE(Named<QLabel>(*w, "RzStatusPane1")->text().isEmpty());

    // The server goes away: three expansions, one message.
    review.clearFaults();
    review.stop();
    for (int i = 1; i < 4; ++i) sv->SetExpanded(sv->GetFirst()->Children[std::size_t(i)].get(), true);
    ASSERT_TRUE(jobs(*w).WaitForAll(10000));
    EXPECT_EQ(boxes, QStringList{ReviewConnectionFailureText()});
}

TEST_F(ReviewThreadsTest, TheRightsDecideTheReviewFilterButtonsAndTheCollaborationMenu)
{
    const QStringList all{"tbtnFNotReviewed", "tbtnHasNote", "tbtnHasTask", "tbtnMyAll", "tbtnApprovedView"};
    struct Case {
        const char* user;
        QStringList shown;
        bool collaboration;
    };
    const Case cases[] = {
        {"reviewer", all, true},
        {"reader", all, true},
        {"guest", {}, false},
        // Notes and tasks but no review status: the whole Collaboration menu goes.
        {"nostatus", {}, false},
        {"nonotes", {"tbtnFNotReviewed", "tbtnHasTask", "tbtnMyAll", "tbtnApprovedView"}, true},
        {"nobody", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        auto w = start(QString::fromLatin1(c.user));
        QStringList shown;
        auto onBar = [&](QWidget* b) {
            QToolBar* bar = qobject_cast<QToolBar*>(b->parentWidget());
            EXPECT_NE(bar, nullptr) << b->objectName().toStdString();
            if (bar)
                for (QAction* a : bar->actions())
                    if (bar->widgetForAction(a) == b) return a->isVisible();
            return false;
        };
        for (const QString& name : all) {
            QToolButton* b = Named<QToolButton>(*w, name.toLatin1().constData());
            if (onBar(b)) shown << name;
            // Each toggle has a twin on the other page's bar, hidden or shown with it.
            QToolButton* twin = Named<QToolButton>(*w, (name + "2").toLatin1().constData());
            EXPECT_EQ(onBar(twin), onBar(b)) << name.toStdString();
        }
        EXPECT_EQ(shown, c.shown);
        // The two review-filter bars go when no toggle stays.
        for (const char* bar : {"tlbTOCAnnotation", "tlbSVAnnotation"})
            EXPECT_EQ(!Named<QToolBar>(*w, bar)->isHidden(), !c.shown.isEmpty()) << bar;
        EXPECT_EQ(Named<QMenu>(*w, "Collaboration1")->menuAction()->isVisible(), c.collaboration);
    }
}

// ---- The Sequences page ----

TEST_F(ReviewTreesTest, TheSequencesPageHasNoViewSwitchAndNoViewTypeInTheStatusBar)
{
    auto switchShown = [this] {
        auto* b = Named<QToolButton>(*w, "tbnCumulativeView");
        auto* bar = qobject_cast<QToolBar*>(b->parentWidget());
        for (QAction* a : bar->actions())
            if (bar->widgetForAction(a) == b) return a->isVisible();
        return false;
    };
    w->Navigation().ShowPage(TNavigationPane::pgTOC);
    EXPECT_TRUE(Named<QAction>(*w, "CurrentView1")->isVisible());
    EXPECT_TRUE(switchShown());
    EXPECT_EQ(Named<QLabel>(*w, "RzStatusPane2")->text(), LangText("ectd.current.view"));
    Named<QLabel>(*w, "RzStatusPane2")->setText("before");
    w->Navigation().ShowPage(TNavigationPane::pgSequences);
    EXPECT_FALSE(Named<QAction>(*w, "CurrentView1")->isVisible());
    EXPECT_FALSE(Named<QAction>(*w, "CumulativeView1")->isVisible());
    EXPECT_FALSE(switchShown());
    EXPECT_TRUE(Named<QLabel>(*w, "RzStatusPane2")->text().isEmpty());
    // The cumulative view of the table of contents leaves the sequence tree as it is.
    w->Navigation().ShowPage(TNavigationPane::pgTOC);
    Named<QAction>(*w, "CumulativeView1")->trigger();
    EXPECT_EQ(w->TreeState().TOCViewType, vtCumulativeView);
    EXPECT_TRUE(switchShown());
    w->Navigation().ShowPage(TNavigationPane::pgSequences);
    EXPECT_FALSE(switchShown());
    EXPECT_NE(leafNode(sv, "form"), nullptr);
    EXPECT_NE(leafNode(sv, "qos"), nullptr);
}

TEST(SequenceViewNames, ProductNamesGatherOverAllSequences)
{
    // Oldest first: A and X, then B alone.
    TApplicationInfo app;
    TSubmissionInfo oldest, newest;
    TProductName a, x, b, a2;
    a.ProdName = "A";
    a.ProdType = "proprietary";
    x.ProdName = "X";
    x.ProdType = "established";
    b.ProdName = "B";
    b.ProdType = "proprietary";
    a2 = a;
    TProductNameAccumulator names;
    names.Add(&app, &oldest, {&a, &x});
    EXPECT_EQ(oldest.ProductNameString, "A (X)");
    EXPECT_EQ(app.DrugNames, "A (X)");
    names.Add(&app, &newest, {&b});
    EXPECT_EQ(newest.ProductNameString, "B");
    EXPECT_EQ(app.DrugNames, "A, B (X)") << "the application keeps the newest non-proprietary name";

    // A name the application has already is not repeated; equal names are shown once.
    TSubmissionInfo third;
    TProductName same;
    same.ProdName = "A";
    same.ProdType = "code";
    names.Add(&app, &third, {&a2, &same});
    EXPECT_EQ(third.ProductNameString, "A");
    EXPECT_EQ(app.DrugNames, "A, B (A)");

    TApplicationInfo empty;
    empty.DrugNames = "old";
    TSubmissionInfo none;
    TProductNameAccumulator nothing;
    nothing.Add(&empty, &none, {});
    EXPECT_TRUE(empty.DrugNames.isEmpty());
    EXPECT_TRUE(none.ProductNameString.isEmpty());
}

TEST_F(ReviewThreadsTest, AReviewStatusChosenForTheFocusedItemGoesToTheServerAndToItsRecord)
{
    auto w = start("reviewer");
    w->Navigation().ShowPage(TNavigationPane::pgSequences);
    TVirtualStringTree* sv = w->Navigation().SequenceTree();
    TVirtualNode* seq = sv->GetFirst()->Children[0].get();
    sv->SetExpanded(seq, true);
    ASSERT_TRUE(jobs(*w).WaitForAll(5000));
    TVirtualNode* leafInSv = firstLeaf(sv, seq);
    ASSERT_NE(leafInSv, nullptr);
    sv->SetFocusedNode(leafInSv);
    const TAnnotatedObject key =
        *GetAnnotatedObject(TReviewKeyContext::FromDocument(*FrmMain->ShownApplication()), leafInSv->Data);
    const auto callEnded = [&] {
        return testsupport::SpinUntil([&] { return !Named<TReviewCommands>(*w, "ReviewCommands")->IsCallRunning(); },
                                      10000);
    };

    // The user chooses the status in the tree popup's "Set Review Status" submenu.
    auto* popup = Named<QMenu>(*w, "pmVSTeCTD");
    emit popup->aboutToShow();
    QAction* statuses = TreeMenuItem(*w, "miSetReviewStatusLeaf");
    ASSERT_NE(statuses, nullptr);
    ASSERT_TRUE(statuses->isVisible());
    QAction* attention = nullptr;
    for (QAction* a : statuses->menu()->actions())
        if (a->text() == "Need Attention") attention = a;
    ASSERT_NE(attention, nullptr);
    attention->trigger();
    // The status goes to the server on a worker.
    ASSERT_TRUE(callEnded());
    ASSERT_EQ(review.reviewStatuses().size(), 1);
    EXPECT_EQ(review.reviewStatuses()[0].status, "Need Attention");
    EXPECT_TRUE(review.reviewStatuses()[0].annotatedObject.EqualTo(&key));
    EXPECT_EQ(leafInSv->Data.Texts().ReviewStatus, "Need Attention");
    EXPECT_FALSE(leafInSv->Data.HasRegulatoryApproved);

    // No popup offers a caption with an accelerator, but a host hands the window's steps the
    // caption as it gets it (here the study commands' host): the accelerator's "&" is not sent.
    auto* host = dynamic_cast<TStudyCommandsHost*>(Named<QObject>(*w, "MainStudyHost"));
    ASSERT_NE(host, nullptr);
    host->SetReviewStatus("&Q.C. Pass");
    ASSERT_TRUE(callEnded());
    ASSERT_EQ(review.reviewStatuses().size(), 1);
    EXPECT_EQ(review.reviewStatuses()[0].status, "Q.C. Pass");
    EXPECT_EQ(leafInSv->Data.Texts().ReviewStatus, "Q.C. Pass");

    // "Approved" of the popup's "Set Regulatory Status".
    QAction* approved = TreeMenuItem(*w, "mniRegulatoryApproved1");
    ASSERT_NE(approved, nullptr);
    approved->trigger();
    ASSERT_TRUE(callEnded());
    ASSERT_EQ(review.reviewStatuses().size(), 1) << "the item's one status is changed";
    EXPECT_EQ(review.reviewStatuses()[0].status, "Approved");
    EXPECT_TRUE(leafInSv->Data.HasRegulatoryApproved);
    ASSERT_TRUE(jobs(*w).WaitForAll(5000));
    EXPECT_EQ(leafInSv->Data.Texts().ReviewStatus, "Approved") << "the refreshed indications agree";

    // A page without a review tree (no popup offers a status there): nothing is sent.
    w->Navigation().ShowPage(TNavigationPane::pgActivities);
    host->SetReviewStatus("Q.C. Pass");
    EXPECT_FALSE(Named<TReviewCommands>(*w, "ReviewCommands")->IsCallRunning());
    EXPECT_EQ(review.reviewStatuses()[0].status, "Approved");
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
}

TEST_F(ReviewTreesTest, SequenceTreeLeavesShowTheirRelativePathInTheSequenceColour)
{
    TVirtualNode* node = leafNode(sv, "cover");
    TLeafInfo* leaf = node->Data.LeafInfo;
    ASSERT_FALSE(leaf->RelativePath().trimmed().isEmpty());
    TTocDisplay display(&w->TreeState());
    // The path as shown: "/" between folders.
    const QString suffix = " <" + QString(leaf->RelativePath()).replace('\\', '/') + ">";
    // The title, then the path (the section's properties may follow).
    EXPECT_TRUE(display.GetText(sv, node).startsWith("Cover letter" + suffix))
        << display.GetText(sv, node).toStdString();
    const TNodePaint paint = display.GetPaint(sv, node, false, false);
    bool coloured = false;
    for (const TTextPart& p : paint.Parts)
        coloured =
            coloured || (p.Text == suffix && p.Color == ColorFromStoredColor(Services(*w).Config().ColorSequence));
    EXPECT_TRUE(coloured);
    // The table of contents shows its own suffix, not the path.
    EXPECT_FALSE(display.GetText(toc, leafNode(toc, "cover")).contains(suffix));

    // "Delete" in another spelling keeps the title and shows no path; "delete" shows the delete text.
    const QString saved = leaf->operation;
    leaf->operation = "Delete";
    EXPECT_TRUE(display.GetText(sv, node).startsWith("Cover letter"));
    EXPECT_FALSE(display.GetText(sv, node).contains(leaf->RelativePath()));
    leaf->operation = "delete";
    EXPECT_TRUE(display.GetText(sv, node).startsWith("<")) << display.GetText(sv, node).toStdString();
    leaf->operation = saved;
}

TEST_F(ReviewThreadsTest, ClosingTheWindowWhileARequestRunsJoinsItsThread)
{
    auto w = start("reviewer");
    w->Navigation().ShowPage(TNavigationPane::pgSequences);
    TVirtualStringTree* sv = w->Navigation().SequenceTree();
    ASSERT_TRUE(jobs(*w).WaitForAll(5000));
    review.setFault("*", reviewserver::ReviewFault::Delay, 800);
    sv->SetExpanded(sv->GetFirst()->Children[0].get(), true);
    ASSERT_EQ(jobs(*w).Running(), 1);
    // The request's worker counts among the window's workers, joined when it closes.
    EXPECT_EQ(w->RunningWorkerThreadCount(), 1);
    w->close();
    w.reset();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
}

} // namespace review_indications_test
