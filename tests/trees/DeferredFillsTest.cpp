// Nodes expanded while a fill serves the window wait for it: each is handed on once no fill is
// under way, unless its tree went, the node was deleted or collapsed again meanwhile.

#include "parsing/ParseModule.h"
#include "support/SampleApplicationRead.h"
#include "trees/TocDisplay.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeExpansion.h"
#include "trees/TreeHost.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace deferred_fills_test {

namespace {

// A lazily filled node named `name` at the top of `tree`.
TVirtualNode* lazyNode(TVirtualStringTree& tree, const QString& name)
{
    TVirtualNode* node = AddKindNode(&tree, nullptr, ntSubmission);
    node->Data.EditTexts().displayText = name;
    AddLoadingNode(&tree, node);
    return node;
}

} // namespace

class DeferredFills : public ::testing::Test, protected testsupport::SampleApplicationRead {
protected:
    void TearDown() override { ForgetSampleApplication(); }
};

TEST_F(DeferredFills, NodesExpandedDuringAFillAreHandedOnAfterItUnlessTheyWentMeanwhile)
{
    ASSERT_TRUE(ReadApplication(ectdgen::LargeApplication(4, 200, "eu", "3.0.1"), true));
    SetTreesStateOfAnOpen();

    // The fill that serves the window: the table of contents' current view.
    TVirtualStringTree toc;
    toc.setObjectName("VSTeCTDTOC");
    toc.SetDisplay(display);
    AddApplicationToTreeView(parse.Document(), &toc, nullptr);
    TVirtualNode* current = toc.GetFirst() ? toc.GetFirst()->FirstChild() : nullptr;
    ASSERT_NE(current, nullptr);
    ASSERT_EQ(current->Data.NodeType, ntCurrent);
    toc.SetExpanded(toc.GetFirst(), true);

    // The nodes the user expands meanwhile, in a tree of their own and in one that goes.
    TVirtualStringTree other;
    TVirtualNode* kept = lazyNode(other, "kept");
    TVirtualNode* collapsed = lazyNode(other, "collapsed again");
    TVirtualNode* deleted = lazyNode(other, "deleted");
    TVirtualNode* filledMeanwhile = lazyNode(other, "filled meanwhile");
    auto gone = std::make_unique<TVirtualStringTree>();
    TVirtualNode* inGoneTree = lazyNode(*gone, "in a tree that goes");
    for (TVirtualNode* n : {kept, collapsed, deleted, filledMeanwhile}) other.SetExpanded(n, true);
    gone->SetExpanded(inGoneTree, true);

    std::vector<QString> handedOn;
    bool fillUnderWayWhenHanded = false;
    TDeferredFills deferred(
        [&](TVirtualStringTree* tree, TVirtualNode* node) {
            EXPECT_EQ(tree, &other);
            fillUnderWayWhenHanded = fillUnderWayWhenHanded || IsAnyTreeFilling();
            handedOn.push_back(node->Data.Texts().displayText);
        },
        nullptr);

    // Outside a fill nothing waits.
    EXPECT_FALSE(deferred.Defer(&other, kept));

    bool deferredDuringTheFill = false;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (deferredDuringTheFill || !IsTreeFilling(&toc)) return;
        deferredDuringTheFill = true;
        EXPECT_TRUE(deferred.Defer(&other, kept));
        EXPECT_TRUE(deferred.Defer(&other, collapsed));
        EXPECT_TRUE(deferred.Defer(&other, deleted));
        EXPECT_TRUE(deferred.Defer(&other, filledMeanwhile));
        EXPECT_TRUE(deferred.Defer(gone.get(), inGoneTree));
        // A node that is no longer lazily filled never waits.
        EXPECT_FALSE(deferred.Defer(&other, nullptr));
        // What the user and the program do before the fill ends.
        other.SetExpanded(collapsed, false);
        other.DeleteNode(deleted);
        other.DeleteNode(filledMeanwhile->FirstChild());
        AddKindNode(&other, filledMeanwhile, ntLeaf);
        gone.reset();
    });
    tick.start();
    ASSERT_TRUE(FillNodeOnFirstExpansion(parse.Document(), &toc, current, display.get()));
    tick.stop();
    ASSERT_TRUE(deferredDuringTheFill) << "the fill never served the window";
    EXPECT_TRUE(handedOn.empty()) << "nothing is handed on while the fill runs";

    ASSERT_TRUE(testsupport::SpinUntil([&] { return !handedOn.empty(); }, 5000));
    testsupport::SpinUntil([] { return false; }, 100); // anything else would come now
    EXPECT_EQ(handedOn, std::vector<QString>{"kept"});
    EXPECT_FALSE(fillUnderWayWhenHanded);
}

} // namespace deferred_fills_test
