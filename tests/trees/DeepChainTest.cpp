// A chain of nodes nested as deep as a hostile application nests its versions joins the tree
// (built apart and put in a placeholder's place, or grown in the tree one row below the other),
// has its hidden holders shown, is expanded with Expand All and goes again, with no step that goes
// as deep into the stack as the chain or walks up the chain from each node of it.

#include "foundation/LeafInfo.h"
#include "foundation/ModelEnums.h"
#include "foundation/SubmissionInfo.h"
#include "trees/ExpandCollapse.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"
#include "trees/uReferrencedSF.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace deep_chain_test {
namespace {

constexpr int kDepth = 200000;

struct ChainCase {
    const char* name;
    bool builtApart; // else grown in the tree
};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class DeepChain : public ::testing::TestWithParam<ChainCase> { };

TEST_P(DeepChain, JoinsIsShownExpandsAndGoes)
{
    TVirtualStringTree tree;
    tree.resize(300, 400);
    tree.show();
    TVirtualNode* top = AddKindNode(&tree, nullptr, ntSubmission);
    std::vector<TVirtualNode*> chain;
    chain.reserve(kDepth);
    if (GetParam().builtApart) {
        // As a sequence's fill builds its rows: below a stand-in, then in the placeholder's place.
        TVirtualNode* placeholder = AddKindNode(&tree, top, ntTempLoading);
        TVirtualNode staging;
        staging.Staging = true;
        staging.Parent = top->Parent;
        for (int i = 0; i < kDepth; ++i) chain.push_back(AddKindNode(nullptr, i ? chain.back() : &staging, ntLeaf));
        for (TVirtualNode* n : chain) n->Visible = n == chain.back();
        EXPECT_FALSE(tree.Model()->IsAttached(chain.back()));
        tree.Model()->ReplaceWithChildren(placeholder, &staging);
    } else {
        for (int i = 0; i < kDepth; ++i) {
            chain.push_back(AddKindNode(&tree, i ? chain.back() : top, ntLeaf));
            if (i + 1 < kDepth) tree.SetIsVisible(chain.back(), false);
        }
    }
    ASSERT_EQ(top->ChildCount(), 1);
    ASSERT_EQ(top->FirstChild(), chain.front());
    EXPECT_TRUE(tree.Model()->IsAttached(chain.back()));
    EXPECT_FALSE(tree.ViewIndexOf(chain.back()).isValid()) << "below hidden holders";

    // Every holder of the shown version comes to show it.
    const std::vector<TVirtualNode*> lifted = ShowHoldersOfShownLeaves(&tree, top, {});
    EXPECT_EQ(lifted.size(), std::size_t(kDepth - 1));
    const QModelIndex last = tree.ViewIndexOf(chain.back());
    ASSERT_TRUE(last.isValid());
    EXPECT_EQ(tree.NodeOfViewIndex(last), chain.back());
    EXPECT_EQ(tree.NodeOfViewIndex(tree.model()->parent(last)), chain[kDepth - 2]);

    // "*" on the sequence: the chain opens from the top, as deep as the view lays rows out, and
    // stays closed below.
    tree.SetFocusedNode(top);
    ExpandAllTocNode(&tree, top);
    QCoreApplication::processEvents();
    EXPECT_TRUE(tree.IsExpanded(top));
    std::size_t open = 0;
    while (open < chain.size() && tree.IsExpanded(chain[open])) ++open;
    EXPECT_GT(open, 0u);
    EXPECT_LT(open, chain.size());
    bool closedBelow = true;
    for (std::size_t i = open; i < chain.size(); ++i) closedBelow = closedBelow && !tree.IsExpanded(chain[i]);
    EXPECT_TRUE(closedBelow) << "the chain is open from the top down, then closed";
    // The view laid the open part of the chain out, down to the row below the deepest one opened.
    EXPECT_EQ(tree.indexBelow(tree.ViewIndexOf(chain[open - 1])), tree.ViewIndexOf(chain[open]));

    // The chain's rows go and the tree takes new ones.
    tree.Clear();
    EXPECT_EQ(tree.TopLevelCount(), 0);
    TVirtualNode* again = tree.AddChild(nullptr);
    EXPECT_TRUE(tree.ViewIndexOf(again).isValid());
}

INSTANTIATE_TEST_SUITE_P(Roads, DeepChain,
                         ::testing::Values(ChainCase{"BuiltApart", true}, ChainCase{"GrownInTheTree", false}));

} // namespace
} // namespace deep_chain_test

namespace deep_chain_test {
namespace {

// "Go to" a document of the shared-files list shows its row with its holders open; in a chain too
// deep for the view, the holder at the deepest level the view lays out is shown instead.
TEST(DeepChainGoTo, ShowsTheDocumentOrItsDeepestShownHolder)
{
    for (const int depth : {5, kDepth}) {
        SCOPED_TRACE(depth);
        TVirtualStringTree tree;
        tree.resize(300, 400);
        tree.show();
        TSubmissionInfo sequence;
        sequence.SequenceNumber = "0000";
        TLeafInfo document;
        document.SubmInfo = &sequence;
        document.ID = "deepest";
        document.xlink_href = "m1/deepest.pdf";
        TVirtualNode* top = AddKindNode(&tree, nullptr, ntSubmission);
        top->Data.SubmInfo = &sequence;
        std::vector<TVirtualNode*> chain;
        for (int i = 0; i < depth; ++i) chain.push_back(AddKindNode(&tree, i ? chain.back() : top, ntLeaf));
        chain.back()->Data.LeafInfo = &document;

        TVirtualNode* shown = LocateLeafNode(&tree, &document, {});
        QCoreApplication::processEvents();
        ASSERT_NE(shown, nullptr);
        if (depth < kDeepestExpandedLevel) {
            EXPECT_EQ(shown, chain.back());
        } else {
            EXPECT_EQ(shown->Level(), kDeepestExpandedLevel);
            EXPECT_EQ(shown, chain[std::size_t(kDeepestExpandedLevel - 1)]) << "a holder of the document";
        }
        EXPECT_TRUE(tree.ViewIndexOf(shown).isValid()) << "its row is laid out";
        EXPECT_EQ(tree.FocusedNode(), shown);
        for (TVirtualNode* p = shown->Parent; p && p != tree.RootNode(); p = p->Parent) ASSERT_TRUE(tree.IsExpanded(p));
        tree.Clear();
    }
}

} // namespace
} // namespace deep_chain_test
