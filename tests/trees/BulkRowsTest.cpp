// Rows of a lazily filled node join the tree in one insertion per parent, already sorted and
// with their visibility settled: the view never sees a row come and go while a node fills.

#include "support/TestParse.h"
#include "parsing/ParseModule.h"
#include "support/TestSupport.h"
#include "trees/TocDisplay.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeExpansion.h"
#include "trees/TreeHost.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

struct Counted {
    int insertions = 0;
    int removals = 0;
    int visibilityChanges = 0;
    std::map<TVirtualNode*, int> insertionsByParent;
};

// Counts what the model tells the view while `step` runs.
Counted count(TVirtualStringTree& tree, const std::function<void()>& step)
{
    Counted c;
    TVirtualTreeModel* m = tree.Model();
    auto a = QObject::connect(m, &QAbstractItemModel::rowsInserted, [&](const QModelIndex& parent, int, int) {
        ++c.insertions;
        TVirtualNode* p = m->NodeOf(parent);
        ++c.insertionsByParent[p ? p : m->RootNode()];
    });
    auto b = QObject::connect(m, &QAbstractItemModel::rowsRemoved, [&] { ++c.removals; });
    auto d = QObject::connect(m, &QAbstractItemModel::dataChanged,
                              [&](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                                  if (roles.contains(TVirtualTreeModel::VisibleRole)) ++c.visibilityChanges;
                              });
    step();
    QObject::disconnect(a);
    QObject::disconnect(b);
    QObject::disconnect(d);
    return c;
}

struct RegionCase {
    const char* region;
    const char* version;
};

void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.region << " " << c.version; }

class BulkRows : public ::testing::TestWithParam<RegionCase> { };

} // namespace

TEST_P(BulkRows, ExpandingTheCurrentViewInsertsEachParentsRowsOnce)
{
    testsupport::ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    QTemporaryDir dir;
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    ASSERT_TRUE(ectdgen::WriteApplication(ectdgen::LargeApplication(6, 400, GetParam().region, GetParam().version),
                                          dir.path(), options)
                    .ok);
    TestParse parse;
    parse.ReadApplicationFolder(dir.path());
    TTreeHost host;
    TVirtualStringTree tree;
    tree.setObjectName("VSTeCTDTOC");
    auto display = std::make_shared<TTocDisplay>(&host, parse.Shared());
    tree.SetDisplay(display);
    QObject::connect(&tree, &TVirtualStringTree::nodeExpanded,
                     [&](TVirtualNode* n) { FillNodeOnFirstExpansion(parse.Document(), &tree, n, display.get()); });
    AddApplicationToTreeView(parse.Document(), &tree, nullptr);
    tree.SetExpanded(tree.GetFirst(), true);
    TVirtualNode* current = tree.GetFirst()->FirstChild();

    const Counted c = count(tree, [&] { tree.SetExpanded(current, true); });

    ASSERT_FALSE(HasLoadingChild(current));
    int parents = 0, hidden = 0;
    tree.Walk(current, [&](TVirtualNode* n) {
        if (n->ChildCount() > 0) ++parents;
        if (!n->Visible) ++hidden;
    });
    ASSERT_GT(parents, 10);
    ASSERT_GE(current->ChildCount(), 5);
    ASSERT_GT(hidden, 0) << "superseded versions are hidden in the current view";
    EXPECT_EQ(c.removals, 1) << "only the placeholder leaves";
    EXPECT_EQ(c.visibilityChanges, 0) << "rows join the tree with their visibility settled";
    // The current view's top sections come at once, then the rows below each of them at once,
    // the whole subtree with them: no other row is announced by itself.
    int topsWithRows = 0;
    for (const auto& top : current->Children)
        if (top->ChildCount() > 0) ++topsWithRows;
    EXPECT_EQ(c.insertions, 1 + topsWithRows);
    for (const auto& [parent, n] : c.insertionsByParent) {
        EXPECT_EQ(n, 1);
        EXPECT_TRUE(parent == current || parent->Parent == current);
    }
    EXPECT_FALSE(IsTreeFilling(&tree));
}

INSTANTIATE_TEST_SUITE_P(Regions, BulkRows,
                         ::testing::Values(RegionCase{"us", "3.3"}, RegionCase{"eu", "3.0.1"},
                                           RegionCase{"jp", "1.0"}));

// Rows built under a staging node are not part of the tree until adopted: changing them tells
// the view nothing, and adopting them is one insertion at the end of the parent's rows.
TEST(BulkRows, StagedRowsAreSilentUntilAdopted)
{
    TVirtualStringTree tree;
    TVirtualNode* parent = tree.AddChild(nullptr);
    tree.AddChild(parent); // an existing row stays first
    TVirtualNode staging;
    staging.Staging = true;
    staging.Parent = parent->Parent;
    TVirtualNode *a = nullptr, *b = nullptr;
    QSignalSpy inserted(tree.Model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(tree.Model(), &QAbstractItemModel::dataChanged);
    QSignalSpy layout(tree.Model(), &QAbstractItemModel::layoutChanged);
    a = tree.AddChild(&staging);
    b = tree.AddChild(&staging);
    TVirtualNode* below = tree.AddChild(a);
    tree.SetIsVisible(below, false);
    tree.RepaintNode(b);
    tree.Sort(&staging);
    EXPECT_FALSE(tree.Model()->IsAttached(a));
    EXPECT_FALSE(tree.Model()->IndexOf(a).isValid());
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(layout.count(), 0);

    tree.Model()->AdoptChildren(parent, &staging);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 1);
    EXPECT_EQ(inserted[0][2].toInt(), 2);
    EXPECT_EQ(staging.ChildCount(), 0);
    ASSERT_EQ(parent->ChildCount(), 3);
    EXPECT_EQ(parent->Children[1].get(), a);
    EXPECT_EQ(parent->Children[2].get(), b);
    EXPECT_EQ(a->Parent, parent);
    EXPECT_EQ(b->Row, 2);
    EXPECT_TRUE(tree.Model()->IsAttached(below));
    // The view sees the adopted rows, the hidden one left out.
    const QModelIndex shownA = tree.ViewIndexOf(a);
    ASSERT_TRUE(shownA.isValid());
    EXPECT_EQ(tree.model()->rowCount(tree.ViewIndexOf(parent)), 3);
    EXPECT_EQ(tree.model()->rowCount(shownA), 0);
}
