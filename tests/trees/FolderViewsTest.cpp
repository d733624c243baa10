// The folder view and the NeeS cumulative view: scanning, merging the sequences, the table-of-
// contents PDFs, links to folders, and what the nodes show.

#include "trees/ExpandCollapse.h"
#include "trees/FolderViews.h"
#include "trees/TreeImages.h"
#include "trees/TreeHost.h"
#include "trees/VirtualTree.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::WriteFile;

namespace {

// Temporary folders are filled with real files and links, a builder turns them into a tree, and
// the tree is compared as indented text. The row texts come from the display set on the tree, so
// SetDisplay has to come before Outline. The NeeS builder also fills a list of entries, to which
// the nodes point, and reports the table-of-contents PDFs it finds to the host, where Flags reads
// them back. Some tests work without a folder on disk: one paints a node made by hand, another
// passes hand-made entries straight to InsertNeESEntry.
struct Host : TTreeHost { };

// The assertion leaves only this helper, so after a failed write the failure is recorded but the
// calling test still goes on. Names such as "c/x.txt" rely on WriteFile making the folders in
// between.
void write(const QString& root, const QStringList& files)
{
    for (const QString& f : files) ASSERT_TRUE(WriteFile(root + "/" + f, "x"));
}

// The tree below `node` as lines "  name" indented by depth, in tree order.
QStringList Outline(TVirtualStringTree& tree, TVirtualNode* node, int depth = 0)
{
    // The node itself gets no line: its children start at depth 0 and each level below adds two
    // spaces. The walk reads Children directly, so collapsed nodes are listed too.
    QStringList out;
    for (const auto& c : node->Children) {
        out << QString(depth * 2, ' ') + tree.Display()->GetText(&tree, c.get());
        out += Outline(tree, c.get(), depth + 1);
    }
    return out;
}

QList<bool> Flags(const TTreeHost& h)
{
    QList<bool> flags;
    for (int i = 0; i < 6; ++i) flags << h.HasNeeSTocPdf(i);
    return flags;
}

// The display asks for its region through a callback. The string is captured by value because the
// callback outlives this call.
std::shared_ptr<TFolderDisplay> display(const QString& region = "eu")
{
    return std::make_shared<TFolderDisplay>([region] { return region; });
}

} // namespace

TEST(FolderViews, ListingIsSortedIgnoringCaseAndSkipsLinksToFolders)
{
    QTemporaryDir d;
    write(d.path(), {"b.txt", "A.txt", "c/x.txt", "B-dir/y.txt"});
    // The link to a folder must be missing from both listings below, while the link to a file
    // stays and is listed as a file.
    ASSERT_TRUE(QFile::link(d.path() + "/c", d.path() + "/link-to-c"));
    ASSERT_TRUE(QFile::link(d.path() + "/b.txt", d.path() + "/link-to-b.txt"));
    QStringList names;
    for (const TFolderEntry& e : ListFolderEntries(d.path(), false)) names << e.Name + (e.IsDir ? "/" : "");
    // With false, folders and files are sorted together: "B-dir" comes before "b.txt" because,
    // with case ignored, "-" sorts before ".".
    EXPECT_EQ(names, (QStringList{"A.txt", "B-dir/", "b.txt", "c/", "link-to-b.txt"}));
    names.clear();
    for (const TFolderEntry& e : ListFolderEntries(d.path(), true)) names << e.Name + (e.IsDir ? "/" : "");
    // With true, the folders come first and each group is sorted by itself.
    EXPECT_EQ(names, (QStringList{"B-dir/", "c/", "A.txt", "b.txt", "link-to-b.txt"}));
    EXPECT_TRUE(ListFolderEntries(d.path() + "/gone", true).empty());
}

TEST(FolderViews, AFolderTreeWithALinkLoopIsShownOnceAndExpandsFully)
{
    QTemporaryDir d;
    const QString app = d.path() + "/app";
    write(app, {"0000/index.xml", "0000/m1/us/cover.pdf", "0001/index.xml"});
    // A link from deep inside back to the top, and one to itself.
    ASSERT_TRUE(QFile::link(app, app + "/0000/m1/us/up"));
    // This link has no real target at all, so it tests something other than the loop above, which
    // leads to an existing folder.
    ASSERT_TRUE(QFile::link(app + "/0001/self", app + "/0001/self"));
    Host host;
    TVirtualStringTree tree;
    tree.SetDisplay(display());
    AddFolderToFolderView(&tree, app + "/", host);
    ASSERT_EQ(tree.TopLevelCount(), 1);
    TVirtualNode* top = tree.GetFirst();
    EXPECT_EQ(top->Data.NodeType, ntPhysicsFolder);
    // The path was passed with a slash at its end, and the stored name must be without it.
    EXPECT_EQ(top->Data.PhysicsFolderInfo->LongFolderName, app);
    FullExpand(&tree, top);
    // Neither "up" nor "self" has a row. Folders come before files here, so "m1" stands above
    // "index.xml".
    EXPECT_EQ(Outline(tree, tree.RootNode()),
              (QStringList{"app", "  0000", "    m1", "      us", "        cover.pdf", "    index.xml", "  0001",
                           "    index.xml"}));
    EXPECT_TRUE(tree.IsExpanded(top));
    FullCollapse(&tree, top);
    EXPECT_FALSE(tree.IsExpanded(top));
    // Collapsing has to reach the nodes below as well, not just the one passed in.
    EXPECT_FALSE(tree.IsExpanded(top->FirstChild()));

    // A second folder goes below the first node; a missing one shows by its path, alone.
    AddFolderToFolderView(&tree, d.path() + "/gone", host);
    // The three children are 0000, 0001 and the new folder, so the second call added no top-level
    // node.
    ASSERT_EQ(top->ChildCount(), 3);
    EXPECT_EQ(top->LastChild()->Data.PhysicsFolderInfo->FolderName, d.path() + "/gone");
    EXPECT_EQ(top->LastChild()->ChildCount(), 0);
    // A path of blanks adds nothing, so the count stays at three.
    AddFolderToFolderView(&tree, "  ", host);
    EXPECT_EQ(top->ChildCount(), 3);
}

// A folder of the folder view shows a closed folder while collapsed and an open one while
// expanded: two folder pictures of their own, none of them an application's (a region's flag).
TEST(FolderViews, FoldersShowAClosedAndAnOpenFolderPicture)
{
    QTemporaryDir d;
    write(d.path() + "/app", {"0000/index.xml"});
    Host host;
    TVirtualStringTree tree;
    auto shown = display();
    tree.SetDisplay(shown);
    AddFolderToFolderView(&tree, d.path() + "/app/", host);
    TVirtualNode* top = tree.GetFirst();
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->Data.NodeType, ntPhysicsFolder);
    const int closed = shown->GetImageIndex(&tree, top, false);
    const int open = shown->GetImageIndex(&tree, top, true);
    EXPECT_NE(closed, open);
    // Two different indexes could still hold the same picture, so the pixels are compared as well
    // as the numbers.
    const auto picture = [](int index) { return TreeImage(index).pixmap(16, 16).toImage(); };
    for (const int index : {closed, open}) {
        SCOPED_TRACE(index);
        ASSERT_FALSE(TreeImage(index).isNull());
        // The application pictures of the table of contents, one per region (48: Croatia).
        for (const int application : {39, 40, 41, 42, 44, 45, 48, 54, 55, 57, 58}) {
            EXPECT_NE(index, application);
            EXPECT_NE(picture(index), picture(application)) << application;
        }
    }
}

TEST(FolderViews, SharedFilesAreMarkedOutsideJapanUnlessFocused)
{
    TVirtualStringTree tree;
    TVirtualNode* n = AddKindNode(&tree, nullptr, ntPhysicsFile);
    TPhysicsFileInfo info;
    info.FileName = "a.pdf";
    info.LongFileName = "/x/a.pdf";
    info.referSameFile = true;
    n->Data.PhysicsFileInfo = &info;
    auto eu = display("eu");
    // This has to be an ASSERT, since the next line reads Parts[0] and must not run on an empty
    // list.
    ASSERT_EQ(eu->GetPaint(&tree, n, false, false).Parts.size(), 1u);
    EXPECT_EQ(eu->GetPaint(&tree, n, false, false).Parts[0].Color, QColor(Qt::magenta));
    EXPECT_TRUE(eu->GetPaint(&tree, n, true, true).Parts.empty());
    // The same marked file gets no colour once the region is "jp", so the mark depends on the
    // region as well as on referSameFile.
    EXPECT_TRUE(display("jp")->GetPaint(&tree, n, false, false).Parts.empty());
    info.referSameFile = false;
    EXPECT_TRUE(eu->GetPaint(&tree, n, false, false).Parts.empty());
    // The node holds a plain pointer to info, which is declared after the tree and so destroyed
    // before it. Clearing the pointer keeps the tree from being torn down with a dangling one.
    n->Data.PhysicsFileInfo = nullptr;
}

// ---- NeeS ----

TEST(NeeSView, SequencesMergeIntoOneTreeWithEachFileOnceAndItsSequence)
{
    QTemporaryDir d;
    const QString root = d.path() + "/nees";
    // The two cover.pdf files share a path inside their sequences and must both appear. The .onw
    // and .toc files and the Docs folder must not, whatever the case of their names; notes.txt
    // lies outside any sequence and so shows no number.
    write(root,
          {"0000/ctd-toc.pdf", "0000/m1/m1-toc.pdf", "0000/m1/eu/cover.pdf", "0001/m1/eu/cover.pdf",
           "0001/m1/eu/form.pdf", "0001/m3/M3-TOC.PDF", "0001/hand.ONW", "Docs/guide.pdf", "notes.txt", "top.toc",
           "x.onw"});
    Host host;
    TVirtualStringTree tree;
    tree.SetDisplay(display());
    TNeESList list;
    BuildNeESCumulativeView(&tree, root, btNeeSApp, list, host);
    ASSERT_EQ(tree.TopLevelCount(), 1);
    EXPECT_EQ(tree.GetFirst()->Data.NodeType, ntPhysicalNeES);
    EXPECT_TRUE(tree.IsExpanded(tree.GetFirst()));
    // The sequence folders have no rows of their own; their contents are merged by name. Files of
    // the same name follow each other by sequence, 0000 before 0001.
    EXPECT_EQ(Outline(tree, tree.GetFirst()),
              (QStringList{"ctd-toc.pdf (0000)", "m1", "  eu", "    cover.pdf (0000)", "    cover.pdf (0001)",
                           "    form.pdf (0001)", "  m1-toc.pdf (0000)", "m3", "  M3-TOC.PDF (0001)", "notes.txt"}));
    // ctd-toc.pdf, m1-toc.pdf and M3-TOC.PDF set flags 0, 1 and 3, so upper case in the name makes
    // no difference and flags may come from different sequences.
    EXPECT_EQ(Flags(host), (QList<bool>{true, true, false, true, false, false}));

    // Each node points at its entry; the structure holds the entries once.
    TVirtualNode* m1 = tree.GetFirst()->Children[1].get();
    ASSERT_NE(m1->Data.ANeESObj, nullptr);
    // The relative path leaves out the sequence folder and uses backslashes, which is what lets
    // the same folder of two sequences match. ABSPath keeps the real path with forward slashes.
    EXPECT_EQ(m1->Data.ANeESObj->RelativePath, "\\m1");
    // Both sequences have an m1 folder; the one entry kept for it carries the first sequence's
    // number.
    EXPECT_EQ(m1->Data.ANeESObj->SequenceNum, "0000");
    EXPECT_TRUE(m1->Data.isUnderCurrentView);
    const TNeESCumulative* cover1 = m1->FirstChild()->Children[1]->Data.ANeESObj;
    EXPECT_EQ(cover1->RelativePath, "\\m1\\eu\\cover.pdf");
    EXPECT_EQ(cover1->ABSPath, root + "/0001/m1/eu/cover.pdf");
    // The depth counts the parts of the relative path: m1, eu and cover.pdf make 3.
    EXPECT_EQ(cover1->LevelDepth, 3);
    EXPECT_EQ(m1->FirstChild()->Children[1]->Data.PhysicsFileInfo->LongFileName, root + "/0001/m1/eu/cover.pdf");

    // Built again: the same tree, not a doubled one.
    BuildNeESCumulativeView(&tree, root, btNeeSApp, list, host);
    EXPECT_EQ(Outline(tree, tree.GetFirst()).size(), 10);
}

TEST(NeeSView, ASingleSequenceSkipsDocsFoldersAtEveryLevelAndNamesFilesByItsNumber)
{
    QTemporaryDir d;
    const QString root = d.path() + "/subm0003";
    write(root, {"a.pdf", "m2/docs/x.pdf", "m2/b.pdf", "DOCS/y.pdf", "m2/deep/c.onw", "z.toc"});
    Host host;
    TVirtualStringTree tree;
    tree.SetDisplay(display());
    TNeESList list;
    BuildNeESCumulativeView(&tree, root + "/", btNeeSSubm, list, host);
    // "deep" keeps its row although its only file, c.onw, is left out. The docs folders are
    // missing both at the top and inside m2, and the files show the 0003 that ends the opened
    // folder's name.
    EXPECT_EQ(Outline(tree, tree.GetFirst()), (QStringList{"a.pdf (0003)", "m2", "  b.pdf (0003)", "  deep"}));
    // Without table-of-contents PDFs no flag is set.
    EXPECT_EQ(Flags(host), (QList<bool>{false, false, false, false, false, false}));
}

namespace {

struct NeeSNameCase {
    const char* name;
    // With btNeeSApp the opened folder holds the sequence folders; with btNeeSSubm it is itself
    // the one sequence.
    TBackboneType type;
    const char* folder; // the folder opened, below the temporary folder
    QStringList files; // below the opened folder
    QStringList outline;
};
// GoogleTest finds this through the type's namespace, so it has to stay beside NeeSNameCase.
// Failure messages then show the case name instead of raw bytes.
void PrintTo(const NeeSNameCase& c, std::ostream* os) { *os << c.name; }

class NeeSFileNames : public ::testing::TestWithParam<NeeSNameCase> { };

} // namespace

// A file of a NeeS folder (one with a NeeS table of contents, as the window judges it) names the
// sequence folder it was found in, whether or not that name is a number; a plain folder of files
// names only sequence numbers.
TEST_P(NeeSFileNames, EachFileNamesItsSequenceFolder)
{
    const NeeSNameCase& c = GetParam();
    QTemporaryDir d;
    const QString root = d.path() + "/" + c.folder;
    write(root, c.files);
    Host host;
    TVirtualStringTree tree;
    // The second callback reads the host each time it is asked, so it sees the flags set by the
    // build further down. It holds a reference, and the host is declared before the tree so that
    // it outlives the display.
    tree.SetDisplay(std::make_shared<TFolderDisplay>([] { return QStringLiteral("eu"); },
                                                     [&host] { return host.HasAnyNeeSTocPdf(); }));
    TNeESList list;
    BuildNeESCumulativeView(&tree, root, c.type, list, host);
    ASSERT_EQ(tree.TopLevelCount(), 1);
    EXPECT_EQ(Outline(tree, tree.GetFirst()), c.outline);
}

// In the first case the ctd-toc.pdf of 0001 makes the whole folder NeeS, so files from NAPP show
// "(NAPP)" too. "0007" has no table of contents but is a number, so it is shown; "plain" is
// neither, and a.pdf stands alone.
INSTANTIATE_TEST_SUITE_P(
    Folders, NeeSFileNames,
    ::testing::Values(NeeSNameCase{"a sequence folder named by letters",
                                   btNeeSApp,
                                   "nees",
                                   {"NAPP/summary.pdf", "NAPP/m2/qos.pdf", "0001/m2/qos.pdf", "0001/ctd-toc.pdf"},
                                   {"ctd-toc.pdf (0001)", "m2", "  qos.pdf (0001)", "  qos.pdf (NAPP)",
                                    "summary.pdf (NAPP)"}},
                      NeeSNameCase{"a single sequence folder named by letters",
                                   btNeeSSubm,
                                   "app/NAPP",
                                   {"summary.pdf", "m1/cover.pdf", "ctd-toc.pdf"},
                                   {"ctd-toc.pdf (NAPP)", "m1", "  cover.pdf (NAPP)", "summary.pdf (NAPP)"}},
                      NeeSNameCase{"a single sequence folder named by its number",
                                   btNeeSSubm,
                                   "app/0007",
                                   {"summary.pdf"},
                                   {"summary.pdf (0007)"}},
                      NeeSNameCase{"a plain folder of files", btNeeSSubm, "plain", {"a.pdf"}, {"a.pdf"}}));

TEST(NeeSView, AMissingFolderGivesTheRootAloneAndABlankPathNothing)
{
    QTemporaryDir d;
    Host host;
    TVirtualStringTree tree;
    tree.SetDisplay(display());
    TNeESList list;
    BuildNeESCumulativeView(&tree, d.path() + "/gone", btNeeSApp, list, host);
    ASSERT_EQ(tree.TopLevelCount(), 1);
    EXPECT_EQ(tree.GetFirst()->ChildCount(), 0);
    // The tree still holds the root from the call before, so a blank path must also clear what is
    // there.
    BuildNeESCumulativeView(&tree, "", btNeeSApp, list, host);
    EXPECT_EQ(tree.TopLevelCount(), 0);
}

TEST(NeeSView, ALinkLoopInASequenceIsNotFollowed)
{
    QTemporaryDir d;
    const QString root = d.path() + "/nees";
    write(root, {"0000/m1/a.pdf", "0001/m5/m5-toc.pdf"});
    ASSERT_TRUE(QFile::link(root, root + "/0000/m1/loop"));
    // If this link were followed, m5-toc.pdf would appear a second time with (0002).
    ASSERT_TRUE(QFile::link(root + "/0001", root + "/0002"));
    Host host;
    TVirtualStringTree tree;
    tree.SetDisplay(display());
    TNeESList list;
    BuildNeESCumulativeView(&tree, root, btNeeSApp, list, host);
    EXPECT_EQ(Outline(tree, tree.GetFirst()), (QStringList{"m1", "  a.pdf (0000)", "m5", "  m5-toc.pdf (0001)"}));
    EXPECT_EQ(Flags(host), (QList<bool>{false, false, false, false, false, true}));
}

TEST(NeeSView, PlacingDropsDuplicatesAndFindsTheParentAtAnyDepth)
{
    // The parent is given by its shown name, which at depth 1 is the sequence number itself. The
    // absolute path is put together from both: "0000" and "\m2\23" give "/r/0000/m2/23".
    auto entry = [](TLevelType t, const char* seq, const char* parent, const char* name, int depth, const char* rel) {
        auto e = std::make_unique<TNeESCumulative>();
        e->LevelType = t;
        e->SequenceNum = seq;
        e->ParentLevelDisplayStr = parent;
        e->DisplayString = name;
        e->LevelDepth = depth;
        e->RelativePath = rel;
        e->ABSPath = QString("/r/%1%2").arg(seq, QString(rel).replace('\\', '/'));
        return e;
    };
    TNeESList list;
    EXPECT_TRUE(InsertNeESEntry(entry(ltFolder, "0000", "0000", "m2", 1, "\\m2"), list));
    EXPECT_TRUE(InsertNeESEntry(entry(ltFolder, "0000", "m2", "23", 2, "\\m2\\23"), list));
    EXPECT_TRUE(InsertNeESEntry(entry(ltFolder, "0000", "23", "s", 3, "\\m2\\23\\s"), list));
    // The same folder from another sequence, at each depth: dropped.
    EXPECT_FALSE(InsertNeESEntry(entry(ltFolder, "0001", "0001", "m2", 1, "\\m2"), list));
    EXPECT_FALSE(InsertNeESEntry(entry(ltFolder, "0001", "23", "s", 3, "\\m2\\23\\s"), list));
    // A file deep down finds its folder; a folder of that name elsewhere does not take it.
    EXPECT_TRUE(InsertNeESEntry(entry(ltFolder, "0001", "0001", "s", 1, "\\s"), list));
    // Two folders are now called "s", so the parent's name alone can't decide. Depth 4 and the
    // path \m2\23\s\f.pdf fit only the one at depth 3.
    EXPECT_TRUE(InsertNeESEntry(entry(ltFile, "0001", "s", "f.pdf", 4, "\\m2\\23\\s\\f.pdf"), list));
    ASSERT_EQ(list.size(), 2u);
    const TNeESCumulative* s = list[0]->ChildList[0]->ChildList[0].get();
    ASSERT_EQ(s->ChildList.size(), 1u);
    EXPECT_EQ(s->ChildList[0]->DisplayString, "f.pdf");
    EXPECT_TRUE(list[1]->ChildList.empty());
    // A file without a parent goes to the top, once.
    EXPECT_TRUE(InsertNeESEntry(entry(ltFile, "0002", "0002", "g.pdf", 1, "\\g.pdf"), list));
    EXPECT_FALSE(InsertNeESEntry(entry(ltFile, "0002", "0002", "g.pdf", 1, "\\g.pdf"), list));
    // The top level holds m2, s and a single g.pdf.
    EXPECT_EQ(list.size(), 3u);
}
