// A lazily filled node's placeholder gives way to the rows of its fill. Whichever way the rows take
// its place (in place, or the placeholder removed and the rows added, when the view keeps the
// placeholder's row for the user), the view afterwards shows the same rows in the same order, the
// same row is focused and selected, the same rows are expanded, and the view's rows stay those of
// the nodes.

#include "support/SequenceTreeWindow.h"
#include "support/TestSupport.h"
#include "trees/ExpandCollapse.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeExpansion.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"

#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace placeholderreplacementtest {

// Three top nodes, each with a placeholder; the first has a second child after it. Every node
// has a name.
struct Tree {
    TVirtualStringTree tree;
    std::map<const TVirtualNode*, std::string> names;
    std::vector<TVirtualNode*> tops;
    std::vector<TVirtualNode*> placeholders;

    TVirtualNode* add(TVirtualNode* parent, const std::string& name)
    {
        TVirtualNode* n = tree.AddChild(parent);
        names[n] = name;
        return n;
    }
    Tree()
    {
        for (int t = 0; t < 3; ++t) {
            tops.push_back(add(nullptr, "top" + std::to_string(t)));
            placeholders.push_back(add(tops.back(), "loading" + std::to_string(t)));
        }
        add(tops[0], "after0");
        tree.resize(300, 600);
        tree.show();
        for (TVirtualNode* t : tops) tree.SetExpanded(t, true);
    }
    // Rows a, b (with a child b1) and c built apart for top `t`; `hideFirst` hides a.
    void stage(TVirtualNode* staging, int t, bool hideFirst)
    {
        staging->Staging = true;
        const std::string p = std::to_string(t);
        for (const char* name : {"a", "b", "c"}) {
            auto n = std::make_unique<TVirtualNode>();
            n->Parent = staging;
            n->Row = staging->ChildCount();
            names[n.get()] = name + p;
            staging->Children.push_back(std::move(n));
        }
        auto child = std::make_unique<TVirtualNode>();
        child->Parent = staging->Children[1].get();
        names[child.get()] = "b" + p + "1";
        staging->Children[1]->Children.push_back(std::move(child));
        staging->Children[0]->Visible = !hideFirst;
    }
    // The rows the view shows, top to bottom, each indented by its depth.
    std::vector<std::string> shown()
    {
        std::vector<std::string> rows;
        for (QModelIndex i = tree.model()->index(0, 0); i.isValid(); i = tree.indexBelow(i)) {
            TVirtualNode* n = tree.NodeOfViewIndex(i);
            rows.push_back(std::string(std::size_t(2 * n->Level()), ' ') + (names.count(n) ? names[n] : "?"));
        }
        return rows;
    }
    std::string nameOf(const QModelIndex& i)
    {
        TVirtualNode* n = tree.NodeOfViewIndex(i);
        return n ? names[n] : std::string("none");
    }
    std::vector<std::string> expanded()
    {
        std::vector<std::string> rows;
        tree.Walk(nullptr, [&](TVirtualNode* n) {
            if (tree.IsExpanded(n)) rows.push_back(names[n]);
        });
        return rows;
    }
};

// Every way the placeholder's row can stand when the rows take its place, both ways of taking it:
// the in-place road is forced off by holding a persistent index on the placeholder's row, and the
// result must not differ.
TEST(PlaceholderReplacement, TheViewShowsTheSameRowsFocusAndExpansionEitherWay)
{
    struct Case {
        const char* name;
        std::function<void(Tree&)> before; // what the user did before the fill of top 1
        bool hideFirst;
        bool inPlace; // whether the rows can take the placeholder's place
    };
    const Case cases[] = {
        {"nothing focused", [](Tree&) {}, false, true},
        {"another top focused", [](Tree& t) { t.tree.SetFocusedNode(t.tops[2]); }, false, true},
        {"the parent focused", [](Tree& t) { t.tree.SetFocusedNode(t.tops[1]); }, false, true},
        {"a row of another top focused", [](Tree& t) { t.tree.SetFocusedNode(t.placeholders[2]); }, false, true},
        {"the first row hidden", [](Tree& t) { t.tree.SetFocusedNode(t.tops[2]); }, true, true},
        {"the placeholder focused", [](Tree& t) { t.tree.SetFocusedNode(t.placeholders[1]); }, false, false},
        {"the placeholder focused, the first row hidden", [](Tree& t) { t.tree.SetFocusedNode(t.placeholders[1]); },
         true, false},
        {"the placeholder expanded", [](Tree& t) { t.tree.expand(t.tree.ViewIndexOf(t.placeholders[1])); }, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct Outcome {
            std::vector<std::string> shown, expanded;
            std::string current;
            std::vector<std::string> selected;
            int rowsRemoved = 0;
        };
        auto fill = [&](bool forceRemoval, Tree& t) {
            c.before(t);
            QPersistentModelIndex held;
            if (forceRemoval) held = QPersistentModelIndex(t.tree.Model()->IndexOf(t.placeholders[1]));
            QSignalSpy removed(t.tree.Proxy(), &QAbstractItemModel::rowsRemoved);
            TVirtualNode staging;
            t.stage(&staging, 1, c.hideFirst);
            const int inPlaceBefore = t.tree.Model()->InPlaceReplacements();
            t.tree.Model()->ReplaceWithChildren(t.placeholders[1], &staging);
            EXPECT_TRUE(staging.Children.empty());
            EXPECT_EQ(t.tree.Model()->InPlaceReplacements() - inPlaceBefore, c.inPlace && !forceRemoval ? 1 : 0);
            // The rows are those of the nodes, and the view's rows follow them.
            EXPECT_FALSE(t.tree.Model()->IsAttached(&staging));
            for (TVirtualNode* n = t.tree.GetFirst(); n; n = TVirtualStringTree::GetNext(n)) {
                EXPECT_EQ(n->Parent->Children[std::size_t(n->Row)].get(), n);
                EXPECT_EQ(t.tree.Model()->NodeOf(t.tree.Model()->IndexOf(n)), n);
            }
            t.tree.expand(t.tree.ViewIndexOf(t.tops[1]->Children[c.hideFirst ? 1 : 0].get()));
            Outcome o;
            o.rowsRemoved = int(removed.count());
            o.shown = t.shown();
            o.expanded = t.expanded();
            o.current = t.nameOf(t.tree.currentIndex());
            for (const QModelIndex& i : t.tree.selectionModel()->selectedIndexes()) o.selected.push_back(t.nameOf(i));
            return o;
        };
        Tree byRemoval, inPlace;
        const Outcome reference = fill(true, byRemoval);
        const Outcome o = fill(false, inPlace);
        EXPECT_EQ(o.shown, reference.shown);
        EXPECT_EQ(o.expanded, reference.expanded);
        EXPECT_EQ(o.current, reference.current);
        EXPECT_EQ(o.selected, reference.selected);
        if (c.inPlace) {
            EXPECT_EQ(o.rowsRemoved, c.hideFirst ? 1 : 0) << "the view was told of a removal";
        }
        const std::vector<std::string> expected = c.hideFirst
            ? std::vector<std::string>{"top0",    "  loading0", "  after0", "top1",      "  b1",
                                       "    b11", "  c1",       "top2",     "  loading2"}
            : std::vector<std::string>{"top0", "  loading0", "  after0", "top1",      "  a1",
                                       "  b1", "  c1",       "top2",     "  loading2"};
        EXPECT_EQ(o.shown, expected);
    }
}

// A placeholder that is not its parent's last child: the rows take its place before the children
// that follow it.
TEST(PlaceholderReplacement, TheRowsComeBeforeTheChildrenAfterThePlaceholder)
{
    Tree t;
    TVirtualNode staging;
    t.stage(&staging, 0, false);
    t.tree.Model()->ReplaceWithChildren(t.placeholders[0], &staging);
    EXPECT_EQ(t.tree.Model()->InPlaceReplacements(), 1);
    t.tree.expand(t.tree.ViewIndexOf(t.tops[0]->Children[1].get()));
    const std::vector<std::string> rows = t.shown();
    const std::vector<std::string> expected{"top0",     "  a0", "  b0",       "    b01", "  c0",
                                            "  after0", "top1", "  loading1", "top2",    "  loading2"};
    EXPECT_EQ(rows, expected);
}

// The same placeholder, followed by a child, while the view keeps its row for the user (so that it
// is removed rather than given over): the rows still take its place, before the child after it,
// whatever the view kept.
TEST(PlaceholderReplacement, TheRowsTakeThePlaceOfAPlaceholderTheViewKeeps)
{
    struct Case {
        const char* name;
        std::function<void(Tree&, QPersistentModelIndex&)> keep;
    };
    const Case cases[] = {
        {"the placeholder focused", [](Tree& t, QPersistentModelIndex&) { t.tree.SetFocusedNode(t.placeholders[0]); }},
        {"the placeholder expanded",
         [](Tree& t, QPersistentModelIndex&) { t.tree.expand(t.tree.ViewIndexOf(t.placeholders[0])); }},
        {"an index held on the placeholder",
         [](Tree& t, QPersistentModelIndex& held) { held = t.tree.Model()->IndexOf(t.placeholders[0]); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        QPersistentModelIndex held;
        c.keep(t, held);
        TVirtualNode staging;
        t.stage(&staging, 0, false);
        t.tree.Model()->ReplaceWithChildren(t.placeholders[0], &staging);
        EXPECT_EQ(t.tree.Model()->InPlaceReplacements(), 0);
        EXPECT_TRUE(staging.Children.empty());
        for (TVirtualNode* n = t.tree.GetFirst(); n; n = TVirtualStringTree::GetNext(n)) {
            EXPECT_EQ(n->Parent->Children[std::size_t(n->Row)].get(), n);
            EXPECT_EQ(t.tree.Model()->NodeOf(t.tree.Model()->IndexOf(n)), n);
        }
        t.tree.expand(t.tree.ViewIndexOf(t.tops[0]->Children[1].get()));
        const std::vector<std::string> expected{"top0",     "  a0", "  b0",       "    b01", "  c0",
                                                "  after0", "top1", "  loading1", "top2",    "  loading2"};
        EXPECT_EQ(t.shown(), expected);
    }
}

// Whatever asked the view for the rows of the placeholder before (a view or an accessibility
// client asking a row for its children), the row that takes its place shows its own children,
// also after a row is inserted before it.
TEST(PlaceholderReplacement, TheFirstRowShowsItsOwnChildrenAfterThePlaceholderWasAskedForRows)
{
    Tree t;
    QAbstractItemModel* view = t.tree.model();
    const QModelIndex placeholder = t.tree.ViewIndexOf(t.placeholders[1]);
    EXPECT_EQ(view->rowCount(placeholder), 0);
    EXPECT_EQ(view->columnCount(placeholder), 1);
    EXPECT_FALSE(view->index(0, 0, placeholder).isValid());

    TVirtualNode staging;
    staging.Staging = true;
    auto first = std::make_unique<TVirtualNode>();
    first->Parent = &staging;
    TVirtualNode* firstRow = first.get();
    // The first row comes with children of its own.
    for (int k = 0; k < 2; ++k) {
        auto child = std::make_unique<TVirtualNode>();
        child->Parent = firstRow;
        child->Row = k;
        firstRow->Children.push_back(std::move(child));
    }
    staging.Children.push_back(std::move(first));
    // A row deleted elsewhere leaves the view's rows to be laid out again, as they are during an
    // Expand All: the view asks nothing of the rows that change meanwhile.
    t.tree.DeleteNode(t.tops[0]->LastChild());
    t.tree.Model()->ReplaceWithChildren(t.placeholders[1], &staging);
    ASSERT_EQ(t.tree.Model()->InPlaceReplacements(), 1);
    // Then a row comes before it.
    t.tree.Model()->InsertChild(t.tops[1], 0);
    ASSERT_EQ(firstRow->Row, 1);
    EXPECT_EQ(view->rowCount(t.tree.ViewIndexOf(firstRow)), 2);
    EXPECT_TRUE(view->hasChildren(t.tree.ViewIndexOf(firstRow)));
    t.tree.expand(t.tree.ViewIndexOf(firstRow));
    EXPECT_EQ(t.tree.NodeOfViewIndex(t.tree.indexBelow(t.tree.ViewIndexOf(firstRow))), firstRow->FirstChild());
}

// The user's road through the sequence tree: a sequence focused, another opened by its arrow, then
// Expand All on the application; the same road with every placeholder's row held
// (so that each fill removes its placeholder) gives the same rows, focus and expansion.
TEST(PlaceholderReplacement, ExpandAllOfTheSequenceTreeKeepsTheFocusedRowAndShowsTheSameRows)
{
    QTemporaryDir dir;
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    const auto written = ectdgen::WriteApplication(ectdgen::LargeApplication(5, 60, "us", "2.01"), dir.path(), options);
    ASSERT_TRUE(written.ok) << written.error.toStdString();

    struct Outcome {
        QStringList rows; // the view's rows top to bottom, each as its text indented by its depth
        QStringList expanded;
        QString current;
        int inPlace = 0;
    };
    auto road = [&](bool holdPlaceholders) {
        testsupport::SequenceTreeWindow w(dir.path());
        w.pane.SetFilterBarEnabled(true);
        w.pane.SetExpandButtonsEnabled(true);
        w.ShowSequencePage();
        TVirtualStringTree* tree = w.tree;
        tree->SetExpanded(w.appNode, true);
        std::vector<QPersistentModelIndex> held;
        if (holdPlaceholders)
            for (TVirtualNode* s : w.sequences) held.emplace_back(tree->Model()->IndexOf(s->FirstChild()));
        // The third sequence focused, then the second opened by its arrow.
        tree->SetFocusedNode(w.sequences[2]);
        const QRect arrow = tree->visualRect(tree->ViewIndexOf(w.sequences[1]));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          QPoint(arrow.left() - tree->indentation() / 2, arrow.center().y()));
        EXPECT_FALSE(HasLoadingChild(w.sequences[1])) << "the arrow opened the sequence";
        // Then Expand All on the application (what the tree popup's Expand All does with the
        // application focused), and the focus back on the third sequence's first row by the
        // keyboard.
        tree->SetFocusedNode(w.appNode);
        ExpandAllTocNode(tree, tree->FocusedNode());
        for (TVirtualNode* s : w.sequences) EXPECT_FALSE(HasLoadingChild(s));
        tree->SetFocusedNode(w.sequences[2]);
        QTest::keyClick(tree, Qt::Key_Down);

        Outcome o;
        for (QModelIndex i = tree->model()->index(0, 0); i.isValid(); i = tree->indexBelow(i)) {
            TVirtualNode* n = tree->NodeOfViewIndex(i);
            o.rows << QString(2 * n->Level(), ' ') + tree->Display()->GetText(tree, n);
            if (tree->isExpanded(i)) o.expanded << o.rows.back();
        }
        TVirtualNode* focused = tree->FocusedNode();
        o.current = focused ? tree->Display()->GetText(tree, focused) : QString();
        EXPECT_EQ(focused ? focused->Parent : nullptr, w.sequences[2]) << "Down goes to the sequence's first row";
        o.inPlace = tree->Model()->InPlaceReplacements();
        return o;
    };
    const Outcome reference = road(true);
    const Outcome o = road(false);
    EXPECT_EQ(reference.inPlace, 0);
    EXPECT_EQ(o.inPlace, 5) << "each sequence's rows took its placeholder's place";
    EXPECT_GT(o.rows.size(), 60);
    EXPECT_EQ(o.rows, reference.rows);
    EXPECT_EQ(o.expanded, reference.expanded);
    EXPECT_EQ(o.current, reference.current);
    EXPECT_FALSE(o.current.isEmpty());
}

} // namespace placeholderreplacementtest
