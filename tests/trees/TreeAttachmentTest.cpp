// Whether a node is part of the tree is kept on the nodes as subtrees are staged, adopted, moved in
// and out of staged rows, taken and removed: after each change every node answers as a walk up to
// the root would, the model tells the view of the rows of attached parents only, and the view shows
// exactly the attached nodes below shown rows, also after rows it found before were hidden or moved.

#include "trees/VirtualTree.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tree_attachment_test {
namespace {

// The tree, with a staging node that stands in for A as a fill's does:
//   root: A (A1 (A2)), B        staging S: S1 (S11), S2
struct Fixture {
    TVirtualStringTree tree;
    TVirtualNode staging;
    // Entries must point to live nodes, because the test reads through every one of them. The
    // deletion handler below removes entries in time, and a change that takes nodes out of the
    // tree keeps them alive in taken.
    std::map<std::string, TVirtualNode*> nodes; // the live nodes by name
    std::vector<std::unique_ptr<TVirtualNode>> taken;
    // One entry for each model signal: + inserted, - removed, mv moved, ~ changed, then the
    // parent's name and the first and last row. "+B:0-1" means rows 0 and 1 were inserted below B.
    QStringList log;

    Fixture()
    {
        tree.resize(300, 400);
        tree.show();
        // Marked before anything is inserted below it, so S1, S11 and S2 are staged from the
        // start.
        staging.Staging = true;
        add("A", nullptr);
        add("A1", nodes["A"]);
        add("A2", nodes["A1"]);
        add("B", nullptr);
        // A does not list the staging node as a child, but a walk up from S1 now passes through it
        // to A and on to the root. The Staging mark is therefore what tells staged nodes from
        // attached ones, not a missing parent.
        staging.Parent = nodes["A"];
        add("S1", &staging);
        add("S11", nodes["S1"]);
        add("S2", &staging);
        tree.SetExpanded(nodes["A"], true);
        tree.SetExpanded(nodes["A1"], true);
        // The view finds every row once before the change.
        for (const auto& [name, node] : nodes) tree.ViewIndexOf(node);
        // The handlers are connected after the tree is built, so the log holds just what the
        // change under test causes.
        TVirtualTreeModel* model = tree.Model();
        QObject::connect(model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex& p, int f, int l) {
            log << QStringLiteral("+%1:%2-%3").arg(parentName(p)).arg(f).arg(l);
        });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex& p, int f, int l) {
            log << QStringLiteral("-%1:%2-%3").arg(parentName(p)).arg(f).arg(l);
        });
        QObject::connect(model, &QAbstractItemModel::rowsMoved,
                         [this](const QModelIndex& from, int f, int l, const QModelIndex& to, int row) {
                             log << QStringLiteral("mv %1:%2-%3>%4:%5")
                                        .arg(parentName(from))
                                        .arg(f)
                                        .arg(l)
                                        .arg(parentName(to))
                                        .arg(row);
                         });
        QObject::connect(
            model, &QAbstractItemModel::dataChanged, [this](const QModelIndex& first, const QModelIndex& last) {
                log << QStringLiteral("~%1:%2-%3").arg(parentName(first.parent())).arg(first.row()).arg(last.row());
            });
        QObject::connect(model, &TVirtualTreeModel::nodesAboutToBeDeleted, [this](TVirtualNode* going) {
            // Runs while the parent links are still intact and drops every entry in the doomed
            // subtree: when A1 goes, A2 goes too, because the walk up from A2 meets A1.
            std::erase_if(nodes, [going](const auto& entry) {
                for (const TVirtualNode* n = entry.second; n; n = n->Parent)
                    if (n == going) return true;
                return false;
            });
        });
    }

    TVirtualNode* add(const std::string& name, TVirtualNode* parent)
    {
        // Appends after the last sibling; a null parent means the top level. Reusing a name
        // replaces its entry.
        return nodes[name] = tree.Model()->InsertChild(parent, parent ? parent->ChildCount() : tree.TopLevelCount());
    }
    // at throws for an unknown name, so a misspelt name in a case cannot slip a null node into the
    // map.
    TVirtualNode* operator[](const std::string& name) { return nodes.at(name); }

    QString parentName(const QModelIndex& parent) const
    {
        const TVirtualNode* n = tree.Model()->NodeOf(parent);
        // The index of the root has no node. A "?" in the log means a parent that is not, or no
        // longer, in the map.
        if (!n) return QStringLiteral("root");
        for (const auto& [name, node] : nodes)
            if (node == n) return QString::fromStdString(name);
        return QStringLiteral("?");
    }

    // What a walk up from the node says: it reaches the root without meeting a staging node.
    bool attachedByWalk(const TVirtualNode* node) const
    {
        for (; node; node = node->Parent) {
            if (node == tree.RootNode()) return true;
            if (node->Staging) return false;
        }
        // Reached when the chain ends without the root, as for nodes taken out of the tree.
        return false;
    }
    bool shownByWalk(const TVirtualNode* node) const
    {
        // Must come first: it guarantees that the loop below meets the root, so the loop needs no
        // test for null. Expansion plays no part; only the Visible flags on the way up count.
        if (!attachedByWalk(node)) return false;
        for (; node != tree.RootNode(); node = node->Parent)
            if (!node->Visible) return false;
        return true;
    }
};

struct AttachmentCase {
    const char* name;
    std::function<void(Fixture&)> change;
    const char* told; // the model's signals, in order, joined by spaces
    // Written in alphabetical order, because the test collects the names by walking a sorted map.
    const char* attached; // the nodes in the tree afterwards
};

void PrintTo(const AttachmentCase& c, std::ostream* os) { *os << c.name; }

class Attachment : public ::testing::TestWithParam<AttachmentCase> { };

TEST_P(Attachment, EveryNodeKnowsWhetherItIsInTheTreeAndOnlyTheTreeIsSignalled)
{
    Fixture f;
    GetParam().change(f);
    EXPECT_EQ(f.log.join(u' ').toStdString(), GetParam().told);
    std::string attached;
    for (const auto& [name, node] : f.nodes) {
        SCOPED_TRACE(name);
        const bool in = f.tree.Model()->IsAttached(node);
        EXPECT_EQ(in, f.attachedByWalk(node));
        if (in) attached += (attached.empty() ? "" : " ") + name;
        // The model gives an index exactly to the nodes that are attached; a staged or taken node
        // gets an invalid one.
        EXPECT_EQ(f.tree.Model()->IndexOf(node).isValid(), in);
        EXPECT_EQ(f.tree.ViewIndexOf(node).isValid(), f.shownByWalk(node)) << "the view's row";
        // Checks the way back too: the row found for a node must lead to that same node.
        if (const QModelIndex row = f.tree.ViewIndexOf(node); row.isValid()) {
            EXPECT_EQ(f.tree.NodeOfViewIndex(row), node);
        }
    }
    EXPECT_EQ(attached, GetParam().attached);
    EXPECT_FALSE(f.tree.Model()->IsAttached(&f.staging));
    // Looks at the top nodes that were taken; taken nodes still in the map are covered by the loop
    // above.
    for (const auto& n : f.taken) EXPECT_FALSE(f.tree.Model()->IsAttached(n.get()));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, Attachment,
    ::testing::Values(
        AttachmentCase{"StagedRowsAreSilent",
                       [](Fixture& f) {
                           // Inserting, hiding, repainting and sorting are all done below the
                           // staging node, and none of them may reach the log.
                           f.add("N", f["S11"]);
                           f.tree.SetIsVisible(f["S2"], false);
                           f.tree.RepaintNode(f["S1"]);
                           f.tree.Sort(&f.staging);
                       },
                       "", "A A1 A2 B"},
        AttachmentCase{"AdoptedRowsJoinInOneInsertion",
                       [](Fixture& f) { f.tree.Model()->AdoptChildren(f["B"], &f.staging); }, "+B:0-1",
                       "A A1 A2 B S1 S11 S2"},
        AttachmentCase{"RowsTakeAPlaceholdersPlaceInPlace",
                       [](Fixture& f) { f.tree.Model()->ReplaceWithChildren(f["A2"], &f.staging); }, "~A1:0-0 +A1:1-1",
                       "A A1 B S1 S11 S2"},
        AttachmentCase{"RowsReplaceAPlaceholderTheViewKeeps",
                       [](Fixture& f) {
                           // The focus makes the view hold on to A2. The replacement is then
                           // signalled as one removal and one insertion of two rows, where the
                           // case above reuses row 0 and inserts only row 1.
                           f.tree.SetFocusedNode(f["A2"]);
                           // Drops whatever setting the focus may have logged, so that only the
                           // replacement is compared.
                           f.log.clear();
                           f.tree.Model()->ReplaceWithChildren(f["A2"], &f.staging);
                       },
                       "-A1:0-0 +A1:0-1", "A A1 B S1 S11 S2"},
        AttachmentCase{"ASubtreeMovedToAStagingNodeLeaves",
                       [](Fixture& f) { f.tree.Model()->MoveNode(f["A1"], &f.staging, 0); }, "-A:0-0", "A B"},
        AttachmentCase{"ASubtreeMovedIntoStagedRowsLeaves",
                       [](Fixture& f) { f.tree.Model()->MoveNode(f["A1"], f["S11"], 0); }, "-A:0-0", "A B"},
        AttachmentCase{"StagedRowsMovedIntoTheTreeJoin",
                       [](Fixture& f) { f.tree.Model()->MoveNode(f["S1"], f["A2"], 0); }, "+A2:0-0",
                       "A A1 A2 B S1 S11"},
        AttachmentCase{"AMoveWithinTheTreeStays", [](Fixture& f) { f.tree.Model()->MoveNode(f["A1"], f["B"], 0); },
                       "mv A:0-0>B:0", "A A1 A2 B"},
        AttachmentCase{"AMoveWithinTheStagedRowsIsSilent",
                       [](Fixture& f) { f.tree.Model()->MoveNode(f["S11"], &f.staging, 0); }, "", "A A1 A2 B"},
        AttachmentCase{"ASubtreeOutAndBackJoinsAgain",
                       [](Fixture& f) {
                           // The staging node now holds A1, S1 and S2, which is why adopting its
                           // children inserts the three rows 0 to 2 below B.
                           f.tree.Model()->MoveNode(f["A1"], &f.staging, 0);
                           f.tree.Model()->AdoptChildren(f["B"], &f.staging);
                       },
                       "-A:0-0 +B:0-2", "A A1 A2 B S1 S11 S2"},
        AttachmentCase{"ADeletedRowGoesWithItsSubtree", [](Fixture& f) { f.tree.DeleteNode(f["A1"]); }, "-A:0-0",
                       "A B"},
        AttachmentCase{"ChildrenTakenLeave",
                       [](Fixture& f) {
                           f.taken = f.tree.Model()->TakeChildren(f["A"]);
                           // Enters A1 under its name again, so the loop checks a node that is
                           // alive but outside the tree.
                           f.nodes["A1"] = f.taken.front().get();
                       },
                       "-A:0-0", "A B"},
        AttachmentCase{"AClearedTreeKeepsNoneOfItsNodesAndTakesNewOnes",
                       [](Fixture& f) {
                           f.taken = f.tree.TakeAll();
                           f.nodes["A"] = f.taken.front().get();
                           // The tree is empty by now, so C arrives as row 0 after the removal of
                           // rows 0 and 1.
                           f.add("C", nullptr);
                       },
                       "-root:0-1 +root:0-0", "C"},
        AttachmentCase{"RowsBelowAHiddenRowLeaveTheView",
                       [](Fixture& f) {
                           // Hiding is signalled as a change of the row, not a removal: A1 and
                           // everything below it stay attached and lose just their view rows. N,
                           // added afterwards below the hidden row, must have none either.
                           f.tree.SetIsVisible(f["A1"], false);
                           f.add("N", f["A2"]);
                       },
                       "~A:0-0 +A2:0-0", "A A1 A2 B N"},
        AttachmentCase{"RowsBelowARowHiddenInABatchLeaveTheView",
                       [](Fixture& f) {
                           // The batch ends with this function, before the checks run. Of the two
                           // rows hidden in it, only A is reported, because S1 is staged.
                           TVisibilityBatch batch(&f.tree);
                           f.tree.SetIsVisible(f["A"], false);
                           f.tree.SetIsVisible(f["S1"], false);
                       },
                       "~root:0-0", "A A1 A2 B"},
        AttachmentCase{"RowsMovedBelowAHiddenRowLeaveTheView",
                       [](Fixture& f) {
                           // B is hidden before the move, so A1 and A2 stay attached and change
                           // parent but end without view rows.
                           f.tree.SetIsVisible(f["B"], false);
                           f.tree.Model()->MoveNode(f["A1"], f["B"], 0);
                       },
                       "~root:1-1 mv A:0-0>B:0", "A A1 A2 B"},
        AttachmentCase{"RowsShownAgainComeBack",
                       [](Fixture& f) {
                           f.tree.SetIsVisible(f["A"], false);
                           // Makes the view look for A2 while A is hidden, so an answer remembered
                           // from that moment would be caught once A shows again.
                           f.tree.ViewIndexOf(f["A2"]);
                           f.tree.SetIsVisible(f["A"], true);
                       },
                       "~root:0-0 ~root:0-0", "A A1 A2 B"}));

} // namespace
} // namespace tree_attachment_test
