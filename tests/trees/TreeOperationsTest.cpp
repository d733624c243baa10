/*
 * Tests the operations on the document trees: locating, moving, collecting, hiding and ordering
 * nodes, building study trees, listing folders and expanding the first level. Most tests put up a
 * small tree by hand with Builder, which owns the model objects the node records point at, run one
 * operation and compare structure, visibility or expansion afterwards. Where the region matters,
 * OpenRegion supplies a parser object, and TestHost records the status texts. Unloaded nodes hold
 * a placeholder child, and a nodeExpanded handler has to be connected before a walk that is
 * expected to fill them.
 */
#include "support/TestParse.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "support/TestSupport.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeExpansion.h"
#include "trees/TocDisplay.h"
#include "trees/TreeHost.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

class TestHost : public QWidget, public TTreeHost {
public:
    // Bases are constructed before members, so TTreeHost's constructor receives the address of a
    // hub that is not constructed yet and may do no more than keep it.
    TestHost() : TTreeHost(&hub) { }
    // The application the host's trees show.
    TDocumentHub hub;
    // Kept in call order, empty texts included, so that a test can also see a message being
    // cleared again.
    QStringList statusTexts;
    void ShowStatusText(const QString& Text) override { statusTexts << Text; }
};

// Small trees made by hand; the model objects they point at live as long as the builder.
struct Builder {
    explicit Builder(TVirtualStringTree& t) : tree(t) { }
    TVirtualStringTree& tree;
    std::vector<std::unique_ptr<TModelObject>> owned;

    // The returned pointer stays valid while owned grows, because a growing vector moves the
    // unique_ptrs and not the objects. T has to derive from TModelObject for the cast back to
    // hold.
    template <class T> T* make()
    {
        owned.push_back(std::make_unique<T>());
        return static_cast<T*>(owned.back().get());
    }
    // Sets the type only. A caller whose node needs a model object must assign the pointer itself,
    // as the helpers below do. A null parent makes a top-level node.
    TVirtualNode* node(TVirtualNode* parent, TNodeType type)
    {
        TVirtualNode* n = tree.AddChild(parent);
        n->Data.NodeType = type;
        return n;
    }
    TVirtualNode* section(TVirtualNode* parent, const QString& tag)
    {
        TVirtualNode* n = node(parent, ntSection);
        auto* s = make<TSectionInfo>();
        s->TagName = tag;
        n->Data.SectionInfo = s;
        return n;
    }
    // The address goes into both url and xlink_href, so a test need not know which of the two an
    // operation reads.
    TVirtualNode* leaf(TVirtualNode* parent, const QString& id, const QString& sectionValue = {},
                       const QString& url = {})
    {
        TVirtualNode* n = node(parent, ntLeaf);
        auto* l = make<TLeafInfo>();
        l->ID = id;
        l->SectionValue = sectionValue;
        l->url = url;
        l->xlink_href = url;
        n->Data.LeafInfo = l;
        return n;
    }
    TVirtualNode* sequence(TVirtualNode* parent, const QString& number)
    {
        TVirtualNode* n = node(parent, ntSubmission);
        auto* s = make<TSubmissionInfo>();
        s->SequenceNumber = number;
        n->Data.SubmInfo = s;
        return n;
    }
    TVirtualNode* composite(TVirtualNode* parent, const QString& studyId)
    {
        TVirtualNode* n = node(parent, ntSTFCompositeSection);
        auto* s = make<TSTFLeafInfo>();
        s->STFStudyID = studyId;
        n->Data.STFLeafInfo = s;
        // An index of -1 points at no entry of the study's document list, since a composite stands
        // for the whole study and not for one of its documents.
        n->Data.STFDocContentIndex = -1;
        return n;
    }
};

// The program's parser object with an open application of a region.
struct OpenRegion {
    // Declared before parse, so it is constructed first and destroyed last: the environment
    // setting holds for the whole life of the parser object.
    testsupport::ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    TestParse parse;
    explicit OpenRegion(const QString& region)
    {
        // The type matters as much as the region: OrderSequenceNodes, for one, sorts for
        // btApplication and leaves the tree alone for btSubmission.
        parse.BackboneInfoManager->BackboneType = btApplication;
        parse.ApplicationInfo->Region = region;
    }
};

// app
//  ├ current
//  │  ├ m1-regional ─ m1-2 ─ L1
//  │  ├ m2-common ─ m2-3 ─ L2, L2x (SectionValue node-extension)
//  │  └ m5-clinical ─ m5-3 ─ node-extension ─ L5 (SectionValue node-extension)
//  └ seq 0001
//     ├ metadata root ─ metadata
//     └ m4-nonclinical ─ m4-2 ─ L4
struct SampleTree {
    // Builder keeps a reference to the tree, so the tree has to be declared before it. The node
    // pointers lead into this object's own tree, which is why the tests use it in place as a
    // local.
    TVirtualStringTree tree;
    Builder b{tree};
    TVirtualNode *app, *current, *m1, *m12, *l1, *m2, *m23, *l2, *l2x, *m5, *m53, *ext, *l5, *seq, *meta, *metaField,
        *m4, *m42, *l4;
    SampleTree()
    {
        app = b.node(nullptr, ntApplication);
        current = b.node(app, ntCurrent);
        m1 = b.section(current, "m1-regional");
        m12 = b.section(m1, "m1-2");
        l1 = b.leaf(m12, "L1");
        m2 = b.section(current, "m2-common");
        m23 = b.section(m2, "m2-3");
        l2 = b.leaf(m23, "L2");
        l2x = b.leaf(m23, "L2x", "node-extension");
        m5 = b.section(current, "m5-clinical");
        m53 = b.section(m5, "m5-3");
        ext = b.section(m53, "node-extension");
        l5 = b.leaf(ext, "L5", "node-extension");
        seq = b.sequence(app, "0001");
        meta = b.node(seq, ntMetadataRoot);
        metaField = b.node(meta, ntMetaData);
        m4 = b.section(seq, "m4-nonclinical");
        m42 = b.section(m4, "m4-2");
        l4 = b.leaf(m42, "L4");
    }
};

// Gives each node one label from the first pointer that is set, in the order leaf, section,
// sequence. A node with none of them, such as the current view or a metadata field, is labelled
// with its node type as a number.
QStringList ids(const std::vector<TVirtualNode*>& nodes)
{
    QStringList list;
    for (const TVirtualNode* n : nodes)
        list << (n->Data.LeafInfo          ? n->Data.LeafInfo->ID
                     : n->Data.SectionInfo ? n->Data.SectionInfo->TagName
                     : n->Data.SubmInfo    ? n->Data.SubmInfo->SequenceNumber
                                           : QString::number(int(n->Data.NodeType)));
    return list;
}

// The tree keeps the ownership. The pointers survive a move of the nodes but not their deletion.
std::vector<TVirtualNode*> childrenOf(const TVirtualNode* n)
{
    std::vector<TVirtualNode*> list;
    for (const auto& c : n->Children) list.push_back(c.get());
    return list;
}

// A display that orders study composites by study ID, for the re-sorting tests.
class StudyOrder : public TTreeDisplay {
public:
    QString GetText(TVirtualStringTree*, TVirtualNode* n) override
    {
        return n->Data.STFLeafInfo ? n->Data.STFLeafInfo->STFStudyID : QString();
    }
    int CompareNodes(TVirtualStringTree*, TVirtualNode* a, TVirtualNode* b) override
    {
        // A node that is no composite compares equal to everything, and the comparison below needs
        // both pointers set.
        if (!a->Data.STFLeafInfo || !b->Data.STFLeafInfo) return 0;
        return a->Data.STFLeafInfo->STFStudyID.compare(b->Data.STFLeafInfo->STFStudyID);
    }
};

} // namespace

// ---- Where a node stands ---------------------------------------------------------------------

TEST(TreeLocation, ModulesAndCurrentViewOfEveryKindOfNode)
{
    SampleTree t;
    // The two module columns differ on purpose. GetNodeModule answers with the module a node lies
    // inside, so the m2 section itself gives an empty text and m2-3 gives "m2".
    // GetParentModuleName counts a module section as part of its own module and adds a dash, so
    // both give "m2-".
    struct Case {
        const char* name;
        TVirtualNode* node;
        QString module;
        QString displayModule;
        bool moduleNode, module1Node, underCurrent;
    };
    // The metadata root stands directly below a sequence and counts as a module node although it
    // has no module name; the field one level deeper does not count. Only m1 itself is a module-1
    // node, its subsection is not.
    const Case cases[] = {
        {"module section below the current view", t.m2, "", "m2-", true, false, true},
        {"module-1 section", t.m1, "", "m1-", true, true, true},
        {"section inside m2", t.m23, "m2", "m2-", false, false, true},
        {"leaf inside m2", t.l2, "m2", "m2-", false, false, true},
        {"module-1 subsection", t.m12, "m1", "m1-", false, false, true},
        {"node extension inside m5", t.ext, "m5", "m5-", false, false, true},
        {"leaf below a node extension", t.l5, "m5", "m5-", false, false, true},
        {"leaf of a sequence", t.l4, "m4", "m4-", false, false, false},
        {"metadata root below a sequence", t.meta, "", "Unknown", true, false, false},
        {"metadata field", t.metaField, "", "Unknown", false, false, false},
        {"current view", t.current, "", "Unknown", false, false, false},
        {"application", t.app, "", "Unknown", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetNodeModule(&t.tree, c.node), c.module);
        EXPECT_EQ(GetParentModuleName(&t.tree, c.node), c.displayModule);
        EXPECT_EQ(IsModuleNode(c.node, &t.tree), c.moduleNode);
        EXPECT_EQ(IsModule1Node(&t.tree, c.node), c.module1Node);
        EXPECT_EQ(IsNodeUnderCurrentView(&t.tree, c.node), c.underCurrent);
    }
    EXPECT_EQ(FindCurrentViewNode(&t.tree), t.current);
    // A tree without nodes is valid input and has no current view.
    TVirtualStringTree empty;
    EXPECT_EQ(FindCurrentViewNode(&empty), nullptr);
}

TEST(TreeLocation, TheHostIsTheWindowHoldingTheTree)
{
    TestHost host;
    // The tree sits two levels below the host, so the search has to climb the chain of parents.
    auto* inside = new QWidget(&host);
    auto* tree = new TVirtualStringTree(inside);
    // TestHost has two bases, and the cast names the one whose address HostOfTree returns.
    EXPECT_EQ(HostOfTree(tree), static_cast<TTreeHost*>(&host));
    TVirtualStringTree alone;
    EXPECT_EQ(HostOfTree(&alone), nullptr);
}

// A window that keeps its tree state in an object of its own names it as the host of the trees
// inside it, companion windows included; the nearest widget with a host wins, and a host taken
// back leaves the trees without one.
TEST(TreeLocation, AWindowGivenAHostLendsItToTheTreesInside)
{
    // This host is no parent of the window, so nothing but SetTreeHost links the two.
    TestHost state;
    QWidget window;
    auto* page = new QWidget(&window);
    auto* tree = new TVirtualStringTree(page);
    // The companion is a window of its own on screen but still has the main window as its parent
    // widget, so the climb must not stop at a window border.
    auto* companion = new QWidget(&window, Qt::Window);
    auto* companionTree = new TVirtualStringTree(companion);
    EXPECT_EQ(HostOfTree(tree), nullptr);
    SetTreeHost(&window, &state);
    EXPECT_EQ(HostOfTree(tree), static_cast<TTreeHost*>(&state));
    EXPECT_EQ(HostOfTree(companionTree), static_cast<TTreeHost*>(&state));
    TestHost inner;
    // The page holds the tree but not the companion, which hangs directly below the window. The
    // new host therefore reaches the first tree only.
    SetTreeHost(page, &inner);
    EXPECT_EQ(HostOfTree(tree), static_cast<TTreeHost*>(&inner));
    EXPECT_EQ(HostOfTree(companionTree), static_cast<TTreeHost*>(&state));
    SetTreeHost(page, nullptr);
    SetTreeHost(&window, nullptr);
    EXPECT_EQ(HostOfTree(tree), nullptr);
    EXPECT_EQ(HostOfTree(companionTree), nullptr);
}

TEST(TreeRecords, CopyItemNodeInfoCopiesTextsAndPointersOnlyFromARecord)
{
    TItemNodeInfo source;
    TLeafInfo leaf;
    source.NodeType = ntLeaf;
    source.LeafInfo = &leaf;
    source.EditTexts().displayText = "shared";
    source.EditTexts().stfSectionFileTagName = "synopsis";
    source.STFDocContentIndex = 3;
    TItemNodeInfo dest;
    CopyItemNodeInfo(&source, &dest);
    EXPECT_EQ(dest.NodeType, ntLeaf);
    // The record takes over the address; the leaf itself is not copied.
    EXPECT_EQ(dest.LeafInfo, &leaf);
    EXPECT_EQ(dest.Texts().displayText, "shared");
    EXPECT_EQ(dest.Texts().stfSectionFileTagName, "synopsis");
    EXPECT_EQ(dest.STFDocContentIndex, 3);
    // Had the copy only shared the texts with its source, it would now read "changed" too.
    source.EditTexts().displayText = "changed";
    EXPECT_EQ(dest.Texts().displayText, "shared") << "the texts are the copy's own";

    TItemNodeInfo untouched;
    untouched.EditTexts().displayText = "kept";
    // A null source must leave the destination as it was, not clear it. The call with a null
    // destination further down only has to return.
    CopyItemNodeInfo(nullptr, &untouched);
    EXPECT_EQ(untouched.Texts().displayText, "kept");
    CopyItemNodeInfo(&source, nullptr);
}

// ---- Moving nodes ----------------------------------------------------------------------------

TEST(TreeMoves, MoveNodeKeepsTheNodeAndItsRecordAndTheViewInStep)
{
    TVirtualStringTree tree;
    Builder b{tree};
    TVirtualNode* a = b.section(nullptr, "a");
    TVirtualNode* c = b.section(nullptr, "c");
    TVirtualNode* a1 = b.leaf(a, "a1");
    TVirtualNode* a2 = b.leaf(a, "a2");
    TVirtualNode* a3 = b.leaf(a, "a3");
    b.leaf(a1, "a1-nested");
    tree.SetExpanded(a, true);
    // Other records may refer to this one by address, as ParentItemNodeInfo does, so a move must
    // carry the node along and not build a new one. The address is compared again at the end.
    const TItemNodeInfo* record = &a3->Data;

    // A child is in step when its Row and Parent agree with its place in Children, its view index
    // has the same row, and that view index leads back to the same node. The view must also show
    // as many rows as there are children, which holds here because no node is hidden.
    const auto consistent = [&tree](TVirtualNode* parent) {
        for (int i = 0; i < parent->ChildCount(); ++i) {
            TVirtualNode* n = parent->Children[std::size_t(i)].get();
            if (n->Row != i || n->Parent != parent) return false;
            const QModelIndex view = tree.ViewIndexOf(n);
            if (!view.isValid() || view.row() != i || tree.NodeOfViewIndex(view) != n) return false;
        }
        // The root node has no view index of its own; its rows are asked for with an invalid
        // index.
        return tree.Proxy()->rowCount(parent == tree.RootNode() ? QModelIndex() : tree.ViewIndexOf(parent))
            == parent->ChildCount();
    };

    struct Step {
        TVirtualNode* node;
        TVirtualNode* parent;
        int position;
        bool ok;
        QStringList aChildren, cChildren;
    };
    // The steps build on each other, each starting from the order the last one left. A position
    // counts among the siblings without the moved node: from a3, a1, a2, moving a3 to 2 gives a1,
    // a2, a3. A position past the end, such as 99, appends.
    const Step steps[] = {
        {a3, a, 0, true, {"a3", "a1", "a2"}, {}}, {a3, a, 2, true, {"a1", "a2", "a3"}, {}},
        {a1, c, 99, true, {"a2", "a3"}, {"a1"}},  {a2, c, 0, true, {"a3"}, {"a2", "a1"}},
        {c, a1, 0, false, {"a3"}, {"a2", "a1"}}, // into its own subtree: refused
        {a3, a, 0, true, {"a3"}, {"a2", "a1"}}, // where it is already
    };
    for (const Step& s : steps) {
        // The children are compared after a refused move as well, so a refusal must leave both
        // parents untouched. A move to the present place counts as done and answers true.
        EXPECT_EQ(MoveNode(&tree, s.node, s.parent, s.position), s.ok);
        EXPECT_EQ(ids(childrenOf(a)), s.aChildren);
        EXPECT_EQ(ids(childrenOf(c)), s.cChildren);
        EXPECT_TRUE(consistent(a));
        EXPECT_TRUE(consistent(c));
        EXPECT_TRUE(consistent(tree.RootNode()));
    }
    EXPECT_EQ(&a3->Data, record);
    EXPECT_EQ(a1->ChildCount(), 1) << "the subtree moves along";
    EXPECT_TRUE(tree.IsExpanded(a)) << "the expansion of a node stays";
}

// ---- Walks -----------------------------------------------------------------------------------

TEST(TreeWalks, CollectLeafNodesListsTheNodesWithoutChildren)
{
    SampleTree t;
    struct Case {
        TVirtualNode* node;
        QStringList expected;
    };
    // A leaf asked about itself is its own single result. The metadata field is listed too,
    // because the lack of children decides and not the node type; ids() labels it with its type
    // number.
    const Case cases[] = {
        {t.l2, {"L2"}},
        {t.m2, {"L2", "L2x"}},
        {t.current, {"L1", "L2", "L2x", "L5"}},
        {t.seq, {QString::number(int(ntMetaData)), "L4"}},
    };
    for (const Case& c : cases) {
        std::vector<TVirtualNode*> list;
        CollectLeafNodes(&t.tree, c.node, list);
        EXPECT_EQ(ids(list), c.expected);
    }
}

TEST(TreeWalks, SubtreeListsTakeTheShownDocumentsAndFillLazyNodesFirst)
{
    TVirtualStringTree tree;
    Builder b{tree};
    TVirtualNode* top = b.section(nullptr, "m2");
    b.leaf(top, "shown");
    TVirtualNode* hidden = b.leaf(top, "hidden");
    // The hidden nodes tell the walks apart: the offline and print lists leave them out together
    // with what lies below them, while the verify list takes them.
    tree.SetIsVisible(hidden, false);
    TVirtualNode* hiddenSection = b.section(top, "hidden-section");
    b.leaf(hiddenSection, "under-hidden");
    tree.SetIsVisible(hiddenSection, false);
    // A leaf can hold other leaves. Each of the three walks lists the outer one first and then the
    // inner one.
    TVirtualNode* withNested = b.leaf(top, "outer");
    b.leaf(withNested, "inner");
    b.section(top, "empty-section");
    // A study leaf linked to a document, and one without a document.
    auto* study = b.make<TSTFLeafInfo>();
    // A study leaf reaches its document in steps: STFDocContentIndex picks an entry of
    // STFDocContentList, and the entry's LinkLeafInfo is the leaf. Index 0 leads to "linked" here.
    auto* doc = b.make<TSTFDocContent>();
    auto* linked = b.make<TLeafInfo>();
    linked->ID = "linked";
    doc->LinkLeafInfo = linked;
    study->STFDocContentList.push_back(doc);
    TVirtualNode* studyLeaf = b.node(top, ntSTFLeaf);
    studyLeaf->Data.STFLeafInfo = study;
    studyLeaf->Data.STFDocContentIndex = 0;
    TVirtualNode* noDoc = b.node(top, ntSTFLeaf);
    noDoc->Data.STFLeafInfo = study;
    // With no document behind it, this node still reaches the offline and print lists as a record,
    // shown as "none". The verify list hands over leaves and so leaves it out.
    noDoc->Data.STFDocContentIndex = -1;
    // A lazy sequence: filled by the expansion handler.
    TVirtualNode* lazy = b.sequence(top, "0003");
    AddLoadingNode(&tree, lazy);
    int fills = 0;
    QObject::connect(&tree, &TVirtualStringTree::nodeExpanded, [&](TVirtualNode* n) {
        // The placeholder marks a node that is not filled yet. Without this check, every later
        // expansion of the sequence would add the leaf again.
        if (!HasLoadingChild(n)) return;
        ++fills;
        // The placeholder is fetched before the leaf is added and deleted after it, so the
        // sequence is at no moment without children.
        TVirtualNode* placeholder = n->FirstChild();
        b.leaf(n, "late");
        tree.DeleteNode(placeholder);
    });

    QStringList offline;
    AddSubtreeToOfflineList(&tree, top, [&](PItemNodeInfo r) {
        // Null for the study leaf without a document, so the pointer must be tested before its ID
        // is read.
        const TLeafInfo* l = GetLeafInfoOfNode(r);
        offline << (l ? l->ID : QStringLiteral("none"));
    });
    EXPECT_EQ(fills, 1);
    EXPECT_FALSE(tree.IsExpanded(lazy)) << "a node loaded for the walk is collapsed again";
    // Neither section appears: m2 has children and is only walked through, and the empty section
    // has no document to offer.
    EXPECT_EQ(offline, (QStringList{"shown", "outer", "inner", "linked", "none", "late"}));

    QStringList printed;
    AddSubtreeToPrintList(&tree, top, [&](PItemNodeInfo r) {
        // A study leaf has no LeafInfo of its own, which is why its document is looked up last,
        // through GetLeafInfoOfNode.
        printed << (r->LeafInfo                ? r->LeafInfo->ID
                        : r->SectionInfo       ? r->SectionInfo->TagName
                        : GetLeafInfoOfNode(r) ? "linked"
                                               : "none");
    });
    // The print list differs from the offline list by one entry: a shown section without children
    // is listed itself.
    EXPECT_EQ(printed, (QStringList{"shown", "outer", "inner", "empty-section", "linked", "none", "late"}));
    // Still one, because the offline walk has already replaced the placeholder and left nothing to
    // load.
    EXPECT_EQ(fills, 1);

    QStringList verified;
    AddSubtreeToVerifyList(&tree, top, [&](TLeafInfo* l) { verified << l->ID; });
    EXPECT_EQ(verified, (QStringList{"shown", "hidden", "under-hidden", "outer", "inner", "linked", "late"}));
}

TEST(TreeWalks, VerifyListExpandsTheSequencesAndTheCurrentViewOfAnApplication)
{
    QTemporaryDir dir;
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    // Writes a small application to disk, so the walk is checked against a list of leaves that
    // does not come from the parser itself.
    const auto written = ectdgen::WriteApplication(ectdgen::SmallApplication("eu", "3.0.1"), dir.path(), options);
    ASSERT_TRUE(written.ok);
    OpenRegion open("eu");
    TestParse& parse = open.parse;
    parse.ReadOptions().ShowWarningInfo = false;
    parse.FillBackboneInfoList(dir.path());
    TestHost host;
    auto* tree = new TVirtualStringTree(&host);
    tree->setObjectName("VSTeCTDTOC");
    auto display = std::make_shared<TTocDisplay>(&host, parse.Shared());
    tree->SetDisplay(display);
    // The walk only expands a node; filling it is the work of this handler, which therefore has to
    // be connected before the walk starts. The raw display pointer stays valid because the shared
    // pointer lives to the end of the test.
    QObject::connect(tree, &TVirtualStringTree::nodeExpanded,
                     [&](TVirtualNode* n) { FillNodeOnFirstExpansion(parse.Document(), tree, n, display.get()); });
    AddApplicationToTreeView(parse.Document(), tree, nullptr);
    // The sequences are added by hand with nothing but a placeholder each, so a leaf can be
    // reported from its sequence only if the walk has that sequence filled.
    for (TSubmissionInfo* s : parse.ApplicationInfo->GetSubmissionList()) {
        TVirtualNode* n = tree->AddChild(tree->GetFirst());
        n->Data.NodeType = ntSubmission;
        n->Data.SubmInfo = s;
        AddLoadingNode(tree, n);
    }

    // Every leaf of the application is listed by the walk over the application node: the
    // current view and the sequences are filled on the way.
    QMap<QString, int> listed;
    // The sequence number is part of the key because a leaf ID need not be unique across
    // sequences.
    AddSubtreeToVerifyList(tree, tree->GetFirst(),
                           [&](TLeafInfo* l) { ++listed[l->SubmInfo->SequenceNumber + "/" + l->ID]; });
    // Without any leaf the loop below would pass without having checked anything.
    ASSERT_FALSE(written.leaves.isEmpty());
    for (const auto& l : written.leaves)
        EXPECT_EQ(listed.value(l.sequence + "/" + l.id), 2)
            << "once from the current view, once from its sequence: " << (l.sequence + "/" + l.id).toStdString();
    for (const auto& c : tree->GetFirst()->Children) EXPECT_FALSE(HasLoadingChild(c.get()));

    // The sequences alone, with a status text meanwhile.
    TVirtualStringTree sequences(&host);
    AddApplicationToTreeView(parse.Document(), &sequences, nullptr);
    TVirtualNode* app = sequences.GetFirst();
    // Clears the application node so that exactly three children follow: a sequence with a
    // placeholder, a sequence without children, and a current view with a placeholder.
    sequences.DeleteChildren(app);
    TVirtualNode* filled = sequences.AddChild(app);
    filled->Data.NodeType = ntSubmission;
    AddLoadingNode(&sequences, filled);
    TVirtualNode* empty = sequences.AddChild(app);
    empty->Data.NodeType = ntSubmission;
    TVirtualNode* current = sequences.AddChild(app);
    current->Data.NodeType = ntCurrent;
    AddLoadingNode(&sequences, current);
    host.statusTexts.clear();
    // A node must be a sequence and have children to be expanded here. The second sequence fails
    // the second condition and the current view the first, although it holds a placeholder.
    ExpandSubmissionNodes(host, &sequences);
    EXPECT_TRUE(sequences.IsExpanded(app));
    EXPECT_TRUE(sequences.IsExpanded(filled));
    EXPECT_FALSE(sequences.IsExpanded(empty));
    EXPECT_FALSE(sequences.IsExpanded(current));
    // The message is shown once and then replaced by an empty text, so it does not stay in the
    // status line.
    EXPECT_EQ(host.statusTexts, (QStringList{"msg.mainunit.processing.data", ""}));
}

// ---- Sequence nodes --------------------------------------------------------------------------

TEST(SequenceNodes, DuplicatesGoFlatteningLiftsNestedSequencesOrderingSortsThem)
{
    OpenRegion open("us");
    TApplicationInfo* app = open.parse.ApplicationInfo;
    TVirtualStringTree tree;
    Builder b{tree};
    TVirtualNode* root = b.node(nullptr, ntApplication);
    TVirtualNode* current = b.node(root, ntCurrent);
    // Sequence 0002 sits in 0001, which sits in 0000, so one pass over the direct children of the
    // application would not lift them all.
    TVirtualNode* s0 = b.sequence(root, "0000");
    TVirtualNode* s1 = b.sequence(s0, "0001");
    b.sequence(s1, "0002");
    TVirtualNode* s3 = b.sequence(root, "0003");
    b.sequence(root, "0001"); // a duplicate once flattened
    TVirtualNode* inCurrent = b.sequence(current, "0009");
    // Added from the highest to the lowest number, so the sort below has real work to do. The
    // application gets sequence objects of its own: they share the numbers with those in the tree
    // but not the addresses.
    for (const char* n : {"0003", "0002", "0001", "0000"}) {
        auto* s = ModelStore().New<TSubmissionInfo>();
        s->SequenceNumber = QString::fromLatin1(n);
        app->AddToSubmissionList(s);
    }
    app->SortSubmissions(stSequence);

    FlattenSequenceNodes(&tree);
    for (const auto& c : root->Children) EXPECT_TRUE(c->Data.NodeType == ntCurrent || c->Data.NodeType == ntSubmission);
    // The six are the current view, 0000, 0001, 0002, 0003 and the second 0001, which is still
    // there at this point.
    EXPECT_EQ(root->ChildCount(), 6);
    EXPECT_EQ(inCurrent->Parent, current) << "the current view is not entered";
    EXPECT_EQ(s0->ChildCount(), 0);

    RemoveDuplicateSequenceNodes(&tree);
    QStringList numbers;
    for (const auto& c : root->Children)
        if (c->Data.SubmInfo) numbers << c->Data.SubmInfo->SequenceNumber;
    // Sorted for the comparison only, since the order in the tree is not settled before
    // OrderSequenceNodes. Which of the two 0001 nodes remains is left open.
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{"0000", "0001", "0002", "0003"}));

    OrderSequenceNodes(open.parse.Document(), &tree);
    EXPECT_EQ(ids(childrenOf(root)), (QStringList{QString::number(int(ntCurrent)), "0000", "0001", "0002", "0003"}));
    EXPECT_EQ(s3->Parent, root);

    // Not for a single sequence.
    MoveNode(&tree, current, root, 99);
    // The current view has just been moved to the end, so any ordering at all could show itself;
    // for btSubmission it must stay last.
    open.parse.BackboneInfoManager->BackboneType = btSubmission;
    OrderSequenceNodes(open.parse.Document(), &tree);
    EXPECT_EQ(root->LastChild(), current);
}

// ---- Holders of shown versions ----------------------------------------------------------------

// Versions nested in each other as a long chain of appends makes them, and a few small ones
// beside it: every hidden version above a shown one is shown once, also above the node the walk
// starts at, and a holder the filters keep hidden stops the walk up from what is nested in it.
TEST(ShownHolders, EveryHiddenVersionAboveAShownOneIsShownOnce)
{
    // Deep enough to make itself felt if a walk went down by one recursive call per level or
    // climbed the whole chain again for each node.
    constexpr int kChain = 3000;
    TestHost host;
    auto* tree = new TVirtualStringTree(&host);
    Builder b{*tree};
    TVirtualNode* section = b.section(b.node(nullptr, ntCurrent), "S");
    std::vector<TVirtualNode*> chain;
    for (int i = 0; i < kChain; ++i)
        chain.push_back(b.leaf(i == 0 ? section : chain.back(), QStringLiteral("a%1").arg(i)));
    // Shown: the newest version, one in the middle, and what hangs beside the chain there.
    for (TVirtualNode* n : chain) tree->SetIsVisible(n, false);
    tree->SetIsVisible(chain.back(), true);
    // This one is shown from the start, so it must not be reported as lifted, yet the versions
    // above it must be.
    tree->SetIsVisible(chain[kChain / 2], true);
    // New nodes start out visible, so this leaf is a shown version below the hidden entry 750 of
    // the chain.
    TVirtualNode* beside = b.leaf(chain[kChain / 4], "beside");
    // Another chain whose third version the filters keep hidden.
    std::vector<TVirtualNode*> other;
    for (int i = 0; i < 5; ++i) {
        other.push_back(b.leaf(i == 0 ? section : other.back(), QStringLiteral("b%1").arg(i)));
        tree->SetIsVisible(other.back(), i == 4);
    }
    // A hidden version holding two shown ones.
    TVirtualNode* holder = b.leaf(section, "c");
    // The two shown versions below must bring their common holder up once, not twice.
    tree->SetIsVisible(holder, false);
    b.leaf(holder, "c1");
    b.leaf(holder, "c2");

    // A null start node means the whole tree. The function says whether a holder may be shown, and
    // it refuses b2: the shown b4 lifts b3, the climb ends at b2, and b1 and b0 stay hidden.
    const std::vector<TVirtualNode*> lifted =
        ShowHoldersOfShownLeaves(tree, nullptr, [&](TVirtualNode* n) { return n != other[2]; });
    // Of the chain, entries 0 to 2998 count except 1500, which makes 2998; with c and b3 that is
    // 3000. The newest version is left out because it was shown already.
    std::set<TVirtualNode*> expected{holder, other[3]};
    for (int i = 0; i < kChain - 1; ++i)
        if (i != kChain / 2) expected.insert(chain[std::size_t(i)]);
    // The sizes are compared first because the set below would swallow a holder that was reported
    // twice.
    EXPECT_EQ(lifted.size(), expected.size()) << "each holder once";
    EXPECT_EQ(std::set<TVirtualNode*>(lifted.begin(), lifted.end()), expected);
    for (TVirtualNode* n : chain) EXPECT_TRUE(n->Visible) << n->Data.LeafInfo->ID.toStdString();
    EXPECT_TRUE(beside->Visible);
    EXPECT_FALSE(other[0]->Visible);
    EXPECT_FALSE(other[1]->Visible);
    EXPECT_FALSE(other[2]->Visible) << "kept hidden by the filters";
    EXPECT_TRUE(other[3]->Visible);

    // From a node inside the chain: the versions above it are shown too, also above one shown
    // there already.
    for (TVirtualNode* n : chain) tree->SetIsVisible(n, false);
    tree->SetIsVisible(chain.back(), true);
    tree->SetIsVisible(chain[kChain - 20], true);
    // The walk starts at entry 2990, finds the last entry shown below it, and climbs past the
    // shown entry 2980 up to entry 0. Without the two that were shown before, 2998 versions are
    // lifted. The empty function means that no holder is refused.
    const std::vector<TVirtualNode*> fromInside = ShowHoldersOfShownLeaves(tree, chain[kChain - 10], {});
    EXPECT_EQ(fromInside.size(), std::size_t(kChain - 2));
    for (TVirtualNode* n : chain) EXPECT_TRUE(n->Visible) << n->Data.LeafInfo->ID.toStdString();
}

// ---- Empty containers ------------------------------------------------------------------------

TEST(EmptyContainers, ContainersWithNothingShownAreHidden)
{
    TestHost host;
    auto* tree = new TVirtualStringTree(&host);
    Builder b{*tree};
    TVirtualNode* app = b.node(nullptr, ntApplication);
    TVirtualNode* current = b.node(app, ntCurrent);
    TVirtualNode* A = b.section(current, "A");
    tree->SetIsVisible(b.leaf(A, "a1"), false);
    TVirtualNode* B = b.section(current, "B");
    TVirtualNode* B1 = b.section(B, "B1");
    tree->SetIsVisible(b.leaf(B1, "b1"), false);
    TVirtualNode* C = b.section(current, "C");
    // A placeholder counts as content: the section is not loaded yet, so nothing can be said about
    // it being empty.
    AddLoadingNode(tree, C);
    // It has no children that could have been hidden, so it does not count as emptied and stays
    // visible.
    TVirtualNode* D = b.section(current, "D");
    TVirtualNode* E = b.section(current, "E");
    TVirtualNode* e1 = b.leaf(E, "e1");
    tree->SetIsVisible(b.leaf(E, "e2"), false);
    TVirtualNode* F = b.composite(current, "ST");
    TVirtualNode* S1 = b.node(F, ntSTFSection);
    tree->SetIsVisible(b.node(S1, ntSTFLeaf), false);
    TVirtualNode* seq = b.sequence(app, "0001");
    TVirtualNode* G = b.section(seq, "G");
    tree->SetIsVisible(b.leaf(G, "g1"), false);
    TVirtualNode* seq2 = b.sequence(app, "0002");
    TVirtualNode* H = b.section(seq2, "H");
    // The shown leaf keeps its section visible, and the hidden older version below it must not
    // count against it.
    TVirtualNode* nested = b.leaf(H, "h1");
    tree->SetIsVisible(b.leaf(nested, "h1-older"), false);

    // Hiding has to work its way up from the bottom: B holds only B1, so B can be found empty only
    // after B1 is hidden. The same goes for the study section inside its composite and for G
    // inside its sequence.
    HideEmptyContainers(host, tree);
    struct Case {
        const char* name;
        TVirtualNode* node;
        bool visible;
    };
    const Case cases[] = {
        {"section whose only leaf is hidden", A, false},
        {"section left empty by its hidden subsection", B, false},
        {"subsection whose leaf is hidden", B1, false},
        {"section with a placeholder", C, true},
        {"section without children", D, true},
        {"section with a shown leaf", E, true},
        {"its shown leaf", e1, true},
        {"study composite whose study section has nothing shown", F, false},
        {"that study section", S1, false},
        {"sequence whose only section is hidden", seq, false},
        {"section whose shown leaf has a hidden older version", H, true},
        {"sequence with a shown section", seq2, true},
        {"current view", current, true},
        {"application", app, true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.node->Visible, c.visible) << c.name;
    // The flag must not stay set on the host once the call has returned.
    EXPECT_FALSE(host.IsRemovingNonChildNodes());
}

TEST(EmptyContainers, EmptyNodeVisibilityFollowsTheShowEmptySectionsSetting)
{
    for (const bool showEmpty : {false, true}) {
        SCOPED_TRACE(showEmpty ? "show empty sections" : "hide empty sections");
        TestHost host;
        host.ConfigItem.ShowEmptySections = showEmpty;
        TVirtualStringTree tree;
        Builder b{tree};
        TVirtualNode* app = b.node(nullptr, ntApplication);
        TVirtualNode* current = b.node(app, ntCurrent);
        TVirtualNode* section = b.section(current, "m2");
        TVirtualNode* hiddenLeaf = b.leaf(section, "gone");
        tree.SetIsVisible(hiddenLeaf, false);
        TVirtualNode* leafWithHidden = b.leaf(current, "outer");
        tree.SetIsVisible(b.leaf(leafWithHidden, "inner"), false);
        TVirtualNode* childless = b.section(current, "m3");
        // A current view whose only section is hidden: it would count as empty by its children,
        // but its kind exempts it.
        TVirtualNode* emptyCurrent = b.node(b.node(nullptr, ntApplication), ntCurrent);
        tree.SetIsVisible(b.section(emptyCurrent, "x"), false);
        TVirtualNode* placeholderOwner = b.section(current, "m4");
        TVirtualNode* placeholder = AddLoadingNode(&tree, placeholderOwner);
        tree.SetIsVisible(placeholder, false);

        // The operation is called on one node and the visibility is read from another where they
        // differ: a call on a hidden leaf acts on the section above it.
        struct Case {
            const char* name;
            TVirtualNode* called;
            TVirtualNode* checked;
            bool start, expected;
        };
        // In the first case start is the opposite of expected, so the call has to make the change:
        // with empty sections hidden, the section goes from shown to hidden. In the other cases
        // the two are equal, and the call has to leave the node alone.
        const Case cases[] = {
            {"a section whose children are all hidden, through its hidden leaf", hiddenLeaf, section, !showEmpty,
             showEmpty},
            {"a leaf is never changed", leafWithHidden, leafWithHidden, true, true},
            {"a section without children is left alone", childless, childless, true, true},
            {"the current view is left alone", emptyCurrent, emptyCurrent, true, true},
            {"nothing for a placeholder", placeholder, placeholderOwner, true, true},
        };
        for (const Case& c : cases) {
            // The cases share one tree, so the visibility is set anew before each call.
            tree.SetIsVisible(c.checked, c.start);
            ApplyEmptyNodeVisibility(host, &tree, c.called);
            EXPECT_EQ(c.checked->Visible, c.expected) << c.name;
            EXPECT_FALSE(host.IsRemovingNonChildNodes());
        }
    }
}

// ---- Study tagging files in a tree -----------------------------------------------------------

TEST(StudyNodes, CandidatesDependOnRegionModuleAndKind)
{
    // The two results part where a node is no candidate itself but holds one. For "au" the node
    // extension is not a candidate while the leaf L5 below it is, so candidate is false and
    // subtree true.
    struct Case {
        const char* region;
        const char* node;
        bool candidate; // the node itself
        bool subtree; // the node or a node below it
    };
    // L2x carries the same SectionValue as L5 but sits in module 2, so that value alone does not
    // make a candidate. In "us" and "jp" not even L5 counts.
    const Case cases[] = {
        {"eu", "L5", true, true},    {"au", "L5", true, true},   {"th", "L5", true, true},
        {"us", "L5", false, false},  {"jp", "L5", false, false}, {"eu", "ext", true, true},
        {"ca", "ext", true, true},   {"au", "ext", false, true}, {"th", "ext", false, true},
        {"eu", "L2x", false, false}, {"eu", "L2", false, false}, {"eu", "m53", false, true},
        {"us", "m53", false, false},
    };
    for (const Case& c : cases) {
        OpenRegion open(QString::fromLatin1(c.region));
        SampleTree t;
        const QString which = QString::fromLatin1(c.node);
        // A name that is not compared here falls through to m53, so a case with another node needs
        // a branch of its own.
        TVirtualNode* node = which == "L5" ? t.l5
            : which == "ext"               ? t.ext
            : which == "L2x"               ? t.l2x
            : which == "L2"                ? t.l2
                                           : t.m53;
        EXPECT_EQ(IsSTFCandidateLeaf(&open.parse.Document(), &t.tree, node), c.candidate) << c.region << " " << c.node;
        TDocumentHub hub;
        TTreeHost host{&hub};
        // HasSTFLeafNode is given no document; it can learn the region only through the hub behind
        // the host. The parser object therefore goes into the hub before the search.
        hub.Replace(open.parse.Shared());
        EXPECT_EQ(HasSTFLeafNode(host, &t.tree, node), c.subtree) << c.region << " " << c.node;
        // The search also leaves its answer on the host, and the two must agree.
        EXPECT_EQ(host.StudyLeafFound(), c.subtree);
    }
}

TEST(StudyNodes, SearchesBelowANodeSetTheFlag)
{
    OpenRegion open("us");
    SampleTree t;
    // The address sets this leaf apart from the ordinary ones: t.l2, which has none, is not taken
    // for a study file at the end of the test.
    t.b.leaf(t.m53, "stf", {}, "/app/0000/m5/stf-ex1.xml");
    t.b.composite(t.m42, "ST-1");
    struct Case {
        const char* name;
        TVirtualNode* node;
        bool xmlLeafBelow, compositeBelow;
    };
    const Case cases[] = {
        {"module 5 holds a study file", t.m5, true, false},
        {"its section too", t.m53, true, false},
        {"module 2 holds none", t.m2, false, false},
        {"the sequence holds a composite", t.seq, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each search gets a new host, so a flag set by one case cannot be mistaken for the result
        // of the next.
        TTreeHost host;
        EXPECT_EQ(HasSTFXmlLeafBelow(host, &t.tree, c.node), c.xmlLeafBelow);
        EXPECT_EQ(host.StudyLeafFound(), c.xmlLeafBelow);
        TTreeHost other;
        EXPECT_EQ(HasSTFCompositeBelow(other, &t.tree, c.node), c.compositeBelow);
        EXPECT_EQ(other.StudyLeafFound(), c.compositeBelow);
    }
    // The study file was added to m5-3 after the sample tree was built, so it is the last child,
    // behind the node extension.
    TVirtualNode* stfLeaf = t.m53->LastChild();
    EXPECT_TRUE(IsSTFXmlLeafNode(&t.tree, stfLeaf));
    TTreeHost host;
    EXPECT_FALSE(HasSTFXmlLeafBelow(host, &t.tree, stfLeaf)) << "below the node only";
    EXPECT_FALSE(IsSTFXmlLeafNode(&t.tree, t.l2));
}

TEST(StudyNodes, FindStudyNodeTakesTheFirstShownCompositeOfTheStudyIgnoringCase)
{
    TVirtualStringTree tree;
    Builder b{tree};
    TVirtualNode* parent = b.section(nullptr, "m5");
    // Each sibling here tests one reason to be passed over. The first has the right ID but is
    // hidden, the second has the right text but is a section, and the last matches but stands
    // behind the one that is taken.
    tree.SetIsVisible(b.composite(parent, "ST-1"), false);
    b.section(parent, "ST-1");
    TVirtualNode* shown = b.composite(parent, "st-1");
    b.composite(parent, "ST-1");
    // Only direct children are searched: ST-2 is not found from m5, but it is found from the
    // section that holds it.
    TVirtualNode* deeper = b.composite(b.section(parent, "x"), "ST-2");
    struct Case {
        const char* id;
        TVirtualNode* expected;
    };
    const Case cases[] = {{"ST-1", shown}, {"st-1", shown}, {"ST-2", nullptr}, {"ST-3", nullptr}};
    for (const Case& c : cases) {
        // This value is a mark and not a real object. It shows that a search without result writes
        // null instead of leaving the variable as it was.
        TSTFLeafInfo* study = reinterpret_cast<TSTFLeafInfo*>(1);
        EXPECT_EQ(FindStudyNode(parent, c.id, &study), c.expected) << c.id;
        EXPECT_EQ(study, c.expected ? c.expected->Data.STFLeafInfo : nullptr);
    }
    // The argument for the study can be left out when only the node is wanted.
    EXPECT_EQ(FindStudyNode(deeper->Parent, "st-2"), deeper);
}

TEST(StudyNodes, PlaceholdersOfTheStudyTreeInFront)
{
    TVirtualStringTree outline, category;
    Builder o{outline}, c{category};
    TVirtualNode* oRoot = o.node(nullptr, ntApplication);
    // This composite is already loaded and open, in contrast to B further down, which still has
    // its placeholder. Resetting must bring both to the same state.
    TVirtualNode* opened = o.composite(oRoot, "A");
    TVirtualNode* section = o.node(opened, ntSTFSection);
    o.node(section, ntSTFLeaf);
    outline.SetExpanded(oRoot, true);
    outline.SetExpanded(opened, true);
    TVirtualNode* lazy = o.composite(oRoot, "B");
    AddLoadingNode(&outline, lazy);
    TVirtualNode* cRoot = c.node(nullptr, ntCategory);
    TVirtualNode* cLazy = c.composite(cRoot, "A");
    AddLoadingNode(&category, cLazy);

    // The comparison adds 1 for each placeholder, and a walk from null covers the whole tree.
    const auto placeholders = [](TVirtualStringTree& tree) {
        int n = 0;
        tree.Walk(nullptr, [&n](TVirtualNode* x) { n += x->Data.NodeType == ntTempLoading; });
        return n;
    };

    // Reset: every composite starts again from one placeholder, collapsed.
    ResetCompositeSections(&outline);
    for (TVirtualNode* n : {opened, lazy}) {
        ASSERT_EQ(n->ChildCount(), 1);
        EXPECT_TRUE(HasLoadingChild(n));
        EXPECT_EQ(n->FirstChild()->Data.TempLoadingObject->DisplayName, "str.loading...");
        EXPECT_FALSE(outline.IsExpanded(n));
    }

    TTreeHost host;
    // Only the tree in front is touched by the next two calls. The outline keeps the two
    // placeholders from the reset, while the one in the category tree goes and comes back.
    host.SetStudyTreeInFront(wiCategory);
    DeletePlaceholders(host, &outline, &category);
    EXPECT_EQ(placeholders(category), 0);
    EXPECT_EQ(placeholders(outline), 2) << "the tree behind keeps its placeholders";
    AddPlaceholders(host, &outline, &category);
    EXPECT_TRUE(HasLoadingChild(cLazy));
    EXPECT_EQ(placeholders(outline), 2);

    host.SetStudyTreeInFront(wiOutline);
    DeletePlaceholders(host, &outline, &category);
    EXPECT_EQ(placeholders(outline), 0);
    // This is the one that AddPlaceholders put back while the category tree was in front.
    EXPECT_EQ(placeholders(category), 1);
    AddPlaceholders(host, &outline, &category);
    EXPECT_EQ(placeholders(outline), 2);
}

TEST(StudyNodes, RefreshStudyViewNodesOrdersTheCompositesAgainAndKeepsExpansion)
{
    TVirtualStringTree tree;
    // The display supplies the order: its CompareNodes sorts by study ID. The composites are added
    // out of order below, so a changed sequence can only come from the refresh.
    tree.SetDisplay(std::make_shared<StudyOrder>());
    Builder b{tree};
    TVirtualNode* root = b.node(nullptr, ntCategory);
    TVirtualNode* open = b.node(root, ntCategoryDetail);
    for (const char* id : {"B", "A", "C"}) AddLoadingNode(&tree, b.composite(open, id));
    TVirtualNode* closed = b.node(root, ntCategoryDetail);
    for (const char* id : {"E", "D"}) AddLoadingNode(&tree, b.composite(closed, id));
    // Behind a composite among its siblings, a detail is not visited.
    TVirtualNode* mixed = b.node(root, ntCategory);
    b.composite(mixed, "Z");
    TVirtualNode* behind = b.node(mixed, ntCategoryDetail);
    for (const char* id : {"Y", "X"}) b.composite(behind, id);
    tree.SetExpanded(root, true);
    tree.SetExpanded(open, true);
    tree.SetExpanded(mixed, true);
    tree.SetExpanded(behind, true);

    // Meant only for parents whose children are all composites, as it reads the study of each
    // child without a test.
    const auto order = [](TVirtualNode* n) {
        QStringList list;
        for (const auto& c : n->Children) list << c->Data.STFLeafInfo->STFStudyID;
        return list;
    };
    RefreshStudyViewNodes(&tree);
    EXPECT_EQ(order(open), (QStringList{"A", "B", "C"}));
    // A collapsed detail is put in order too and is still collapsed afterwards.
    EXPECT_EQ(order(closed), (QStringList{"D", "E"}));
    EXPECT_EQ(order(behind), (QStringList{"Y", "X"}));
    EXPECT_TRUE(tree.IsExpanded(open));
    EXPECT_FALSE(tree.IsExpanded(closed));
    EXPECT_TRUE(tree.IsExpanded(behind));
}

// ---- Study outline builders ------------------------------------------------------------------

TEST(StudyOutlineBuilders, CopyStudySectionsKeepsTheBranchesWithStudySections)
{
    TVirtualStringTree source, study;
    Builder b{source};
    TVirtualNode* current = b.node(nullptr, ntCurrent);
    b.leaf(b.section(b.section(current, "m1-regional"), "m1-2"), "L1");
    TVirtualNode* m4 = b.section(current, "m4-nonclinical");
    TVirtualNode* m42 = b.section(m4, "m4-2");
    TVirtualNode* m421 = b.section(m42, "m4-2-1");
    TVirtualNode* studyNode = b.node(m421, ntStudySection);
    auto* section = b.make<TStudySection>();
    section->StudyID = "TOX-1";
    for (const char* id : {"s1", "s2"}) {
        auto* leaf = b.make<TLeafInfo>();
        // The same leaf object goes into the study's list and into the node, so the copied nodes
        // can be compared with the list by address.
        leaf->ID = QString::fromLatin1(id);
        section->StudyLeafList.push_back(leaf);
        TVirtualNode* n = b.node(studyNode, ntLeaf);
        n->Data.LeafInfo = leaf;
    }
    studyNode->Data.StudySection = section;
    b.leaf(b.section(b.section(current, "m5-clinical"), "m5-3"), "L5");

    TestHost host;
    Builder s{study};
    TVirtualNode* root = s.node(nullptr, ntApplication);
    CopyStudySections(host, &source, &study, current, root);
    ASSERT_EQ(root->ChildCount(), 1) << "only the module holding a study";
    TVirtualNode* m4copy = root->FirstChild();
    // The copied node refers to the same section object as the source node. The model objects
    // still belong to the source builder and must outlive both trees.
    EXPECT_EQ(m4copy->Data.SectionInfo, m4->Data.SectionInfo);
    ASSERT_EQ(m4copy->ChildCount(), 1) << "the sections inside module 4 are passed through";
    TVirtualNode* studyCopy = m4copy->FirstChild();
    EXPECT_EQ(studyCopy->Data.NodeType, ntStudySection);
    EXPECT_EQ(studyCopy->Data.StudySection, section);
    ASSERT_EQ(studyCopy->ChildCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const TItemNodeInfo& r = studyCopy->Children[std::size_t(i)]->Data;
        EXPECT_EQ(r.NodeType, ntLeaf);
        EXPECT_EQ(r.LeafInfo, section->StudyLeafList[std::size_t(i)]);
        // The parent pointer has to lead to the record in the study tree, not to the one the leaf
        // was copied from.
        EXPECT_EQ(r.ParentItemNodeInfo, &studyCopy->Data);
    }
    EXPECT_FALSE(host.statusTexts.isEmpty());
    EXPECT_EQ(host.statusTexts.first(), "msg.mainunit.building.study.view");
}

TEST(StudyOutlineBuilders, CandidateLeavesOfNodeExtensionsBecomeLeafNodes)
{
    OpenRegion open("eu");
    SampleTree t;
    TestHost host;
    // The host's hub starts without this parser object. It is put in before the build, since
    // HasSTFLeafNode showed above that the region is read through the host.
    host.hub.Replace(open.parse.Shared());
    TVirtualStringTree study;
    Builder s{study};
    TVirtualNode* root = s.node(nullptr, ntApplication);
    BuildStudyTree(host, open.parse.Document(), &t.tree, &study, t.current, nullptr, root);
    // current -> m5 -> m5-3 -> node-extension -> L5; nothing of modules 1 and 2.
    ASSERT_EQ(root->ChildCount(), 1);
    TVirtualNode* n = root->FirstChild();
    QStringList path;
    // Follows the single branch down and collects the section names until the first node that is
    // no section. The count is checked before each step, so FirstChild exists and no second branch
    // goes unnoticed.
    while (n->Data.NodeType == ntSection) {
        path << n->Data.SectionInfo->TagName;
        ASSERT_EQ(n->ChildCount(), 1);
        n = n->FirstChild();
    }
    EXPECT_EQ(path, (QStringList{"m5-clinical", "m5-3", "node-extension"}));
    EXPECT_EQ(n->Data.NodeType, ntLeaf);
    EXPECT_EQ(n->Data.LeafInfo, t.l5->Data.LeafInfo);
    // Counting starts at 1, not 0.
    EXPECT_EQ(n->Data.orderIndex, 1);
    EXPECT_EQ(n->Data.ParentItemNodeInfo, &n->Parent->Data);
}

// ---- NeeS folders and the "Go to:" list ------------------------------------------------------

TEST(NeesFolders, FolderTreeListsFoldersFirstAndNotesTheTocPdfs)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    for (const char* f : {"b-dir/sub/M3-TOC.PDF", "A-dir/x.txt", "z.pdf", "ctd-toc.pdf", "a.txt"})
        ASSERT_TRUE(testsupport::WriteFile(root + "/" + f, "x"));
    // A link back up must not make the walk go round forever.
    ASSERT_TRUE(QFile::link(root + "/b-dir", root + "/b-dir/sub/loop"));

    TestHost host;
    TVirtualStringTree tree;
    TVirtualNode* top = tree.AddChild(nullptr);
    AddFolderToTree(host, &tree, top, root, root);
    QStringList names;
    // A folder gets a slash behind its name, so the expected list shows both rules at once:
    // folders come before files, and each group is in order by name.
    for (const auto& c : top->Children)
        names << (c->Data.NodeType == ntPhysicsFolder ? c->Data.PhysicsFolderInfo->FolderName + "/"
                                                      : c->Data.PhysicsFileInfo->FileName);
    EXPECT_EQ(names, (QStringList{"A-dir/", "b-dir/", "a.txt", "ctd-toc.pdf", "z.pdf"}));
    const TVirtualNode* bdir = top->Children[1].get();
    EXPECT_EQ(bdir->Data.PhysicsFolderInfo->LongFolderName, root + "/b-dir");
    const TVirtualNode* sub = bdir->FirstChild();
    ASSERT_NE(sub, nullptr);
    bool sawPdf = false;
    // The link to a folder is not followed, nor listed.
    ASSERT_EQ(sub->ChildCount(), 1);
    for (const auto& c : sub->Children)
        if (c->Data.NodeType == ntPhysicsFile) {
            sawPdf = true;
            EXPECT_EQ(c->Data.PhysicsFileInfo->LongFileName, root + "/b-dir/sub/M3-TOC.PDF");
        }
    EXPECT_TRUE(sawPdf);
    // Index 0 is ctd-toc.pdf, found in the top folder. Index 3 is the module 3 file, found two
    // folders further down and written in capitals, so neither depth nor letter case matters.
    const bool expected[] = {true, false, false, true, false, false};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(host.HasNeeSTocPdf(i), expected[i]) << i;
}

TEST(NeesFolders, OpenNeesTocPdfOpensEveryFileOfThatName)
{
    TVirtualStringTree tree;
    Builder b{tree};
    TVirtualNode* root = b.node(nullptr, ntPhysicalNeES);
    // The record refers to an object owned by the builder; the callback below gets the node, not
    // the name.
    const auto file = [&](TVirtualNode* parent, const QString& name) {
        TVirtualNode* n = b.node(parent, ntPhysicsFile);
        auto* info = b.make<TPhysicsFileInfo>();
        info->FileName = name;
        n->Data.PhysicsFileInfo = info;
        return n;
    };
    TVirtualNode* first = file(b.node(root, ntPhysicsFolder), "m2-toc.pdf");
    TVirtualNode* second = file(b.node(root, ntPhysicsFolder), "M2-TOC.pdf");
    file(root, "m3-toc.pdf");
    file(root, "ctd-toc.pdf");
    tree.SetExpanded(root, true);
    for (const auto& c : root->Children) tree.SetExpanded(c.get(), true);

    struct Case {
        int index;
        std::vector<TVirtualNode*> opened;
    };
    // The children of the root are two folders, then m3-toc.pdf at place 2 and ctd-toc.pdf at
    // place 3. Index 2 finds a file in each folder, in either letter case. Index 5 has no such
    // file in this tree, and 6 lies beyond the last index.
    const Case cases[] = {
        {2, {first, second}}, {3, {root->Children[2].get()}}, {0, {root->Children[3].get()}}, {5, {}}, {6, {}}};
    for (const Case& c : cases) {
        std::vector<TVirtualNode*> opened;
        EXPECT_EQ(OpenNeesTocPdf(&tree, c.index,
                                 [&](TVirtualNode* n) {
                                     // The node must have the focus before the callback runs, not
                                     // only afterwards.
                                     EXPECT_EQ(tree.FocusedNode(), n);
                                     opened.push_back(n);
                                 }),
                  int(c.opened.size()));
        EXPECT_EQ(opened, c.opened) << c.index;
    }
    EXPECT_EQ(NeesTocPdfName(0), "ctd-toc.pdf");
    EXPECT_EQ(NeesTocPdfName(4), "m4-toc.pdf");
    TVirtualStringTree empty;
    // Nothing is found in an empty tree, so the callback is not needed and may be empty.
    EXPECT_EQ(OpenNeesTocPdf(&empty, 1, {}), 0);
}

TEST(SequenceGoTo, EntriesSelectTheApplicationOrItsChildren)
{
    TVirtualStringTree tree;
    Builder b{tree};
    TVirtualNode* app = b.node(nullptr, ntApplication);
    TVirtualNode* s1 = b.sequence(app, "0000");
    TVirtualNode* s2 = b.sequence(app, "0001");
    tree.SetExpanded(app, true);
    // Entry 0 is the application and entry n its child number n - 1. With two sequences, 3 is the
    // first entry past the end.
    const std::pair<int, TVirtualNode*> cases[] = {{0, app}, {1, s1}, {2, s2}, {3, nullptr}, {-1, nullptr}};
    for (const auto& [entry, expected] : cases) {
        // Clearing the focus first shows that an entry out of range selects nothing; otherwise the
        // node from the case before would still have it.
        tree.SetFocusedNode(nullptr);
        EXPECT_EQ(GoToSequenceListEntry(&tree, entry), expected) << entry;
        EXPECT_EQ(tree.FocusedNode(), expected) << entry;
    }
}

TEST(FirstLevelExpansion, AnExpansionHandlerCannotStartItAgain)
{
    TVirtualStringTree tree;
    Builder b{tree};
    TVirtualNode* root = b.node(nullptr, ntApplication);
    TVirtualNode* current = b.node(root, ntCurrent);
    TVirtualNode* sequence = b.node(root, ntSubmission);
    // Each of the two needs a child, because a node without children has nothing to expand.
    for (TVirtualNode* n : {current, sequence}) b.node(n, ntSection);
    QStringList steps;
    QObject::connect(&tree, &TVirtualStringTree::nodeExpanded, [&](TVirtualNode* n) {
        if (n == current) {
            // The outer call has just expanded the current view and has not reached the sequence
            // yet. The inner call must return at once, so the sequence is still closed when the
            // step is noted. If the inner call did run, it would open the sequence and "sequence"
            // would be noted first.
            ExpandFirstLevelNodes(&tree); // asked again while the first level expands
            steps << QStringLiteral("current; sequence %1").arg(tree.IsExpanded(sequence) ? "open" : "closed");
        } else if (n == sequence) {
            steps << QStringLiteral("sequence");
        }
    });
    ExpandFirstLevelNodes(&tree);
    EXPECT_EQ(steps, (QStringList{"current; sequence closed", "sequence"})) << steps.join(" | ").toStdString();
    EXPECT_TRUE(tree.IsExpanded(current));
    EXPECT_TRUE(tree.IsExpanded(sequence));

    // Once it has ended, it runs again.
    tree.SetExpanded(sequence, false);
    // Only the sequence was collapsed again. The current view is still open, so expanding it once
    // more raises no event and a single step is expected.
    steps.clear();
    ExpandFirstLevelNodes(&tree);
    EXPECT_EQ(steps, QStringList{"sequence"});
}

// The NeeS table-of-contents PDFs a folder holds: a name counts in any letter case and only as a
// whole; the host knows which it saw, whether any or all six, and forgets them for the next folder.
TEST(TreeHostState, NeeSTocPdfsAreNotedByWholeNameInAnyCase)
{
    TTreeHost host;
    EXPECT_FALSE(host.HasAnyNeeSTocPdf());
    const struct {
        const char* name;
        int index; // -1: not one of them
    } cases[] = {{"ctd-toc.pdf", 0},     {"M1-TOC.PDF", 1},   {"m2-Toc.pdf", 2}, {"m6-toc.pdf", -1},
                 {"m3-toc.pdf.bak", -1}, {"xm4-toc.pdf", -1}, {"m4-toc", -1},    {"", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The return value says whether the name was one of the six. A name that only contains
        // one, in front or behind, must be refused.
        EXPECT_EQ(host.NoteNeeSTocPdf(QString::fromLatin1(c.name)), c.index >= 0);
        if (c.index >= 0) {
            EXPECT_TRUE(host.HasNeeSTocPdf(c.index));
        }
    }
    // Only the names for 0, 1 and 2 were accepted above. The near misses for modules 3 and 4 must
    // have left no trace.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(host.HasNeeSTocPdf(i), i <= 2) << i;
    // An index on either side of 0 to 5 answers false, so a caller need not check the range first.
    EXPECT_FALSE(host.HasNeeSTocPdf(-1));
    EXPECT_FALSE(host.HasNeeSTocPdf(6));
    EXPECT_TRUE(host.HasAnyNeeSTocPdf());
    EXPECT_FALSE(host.HasEveryNeeSTocPdf());
    // These three join the 0, 1 and 2 noted before and complete the six.
    for (const char* name : {"m3-toc.pdf", "m4-toc.pdf", "m5-toc.pdf"}) host.NoteNeeSTocPdf(QString::fromLatin1(name));
    EXPECT_TRUE(host.HasEveryNeeSTocPdf());
    // Without this step the files of one folder would still be reported for the next one.
    host.ForgetNeeSTocPdfs();
    EXPECT_FALSE(host.HasAnyNeeSTocPdf());
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(host.HasNeeSTocPdf(i)) << i;
}
