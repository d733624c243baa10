/*
 * Walks a document tree from the active tab's document to its neighbour and opens what it finds. A
 * click runs Step, which gets its tree and start node from WalkStart, moves with nextNode or
 * previousNode until a visible document node turns up, and hands it to Reach. Reach focuses the
 * node and records it in m_jumpToNode and m_reached, and Open then shows it in a tab. m_jumpToNode
 * is a reference to a variable owned elsewhere, so that variable must outlive this object.
 */
#include "documents/DocumentStepping.h"

#include "foundation/OpenedApplication.h"

#include "documents/DocumentTabs.h"
#include "common/ProgramLog.h"
#include "foundation/widgets/NamedControls.h"
#include "trees/TreeBuilding.h"
#include "trees/VirtualTree.h"

#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

bool isDocumentNode(const TVirtualNode* Node)
{
    const TNodeType kind = Node->Data.NodeType;
    return kind == ntLeaf || kind == ntPhysicsFile || kind == ntSTFLeaf;
}

// Shown: neither the node nor a node above it is hidden by a filter.
bool isShown(TVirtualStringTree* Tree, TVirtualNode* Node) { return Tree->ViewIndexOf(Node).isValid(); }

bool liesIn(TVirtualStringTree* Tree, const TVirtualNode* Node)
{
    // Climbs to the topmost ancestor and compares it with the tree's root. The climb reads the
    // node itself, so the pointer must be null or point to a node that still exists.
    if (!Node) return false;
    const TVirtualNode* n = Node;
    while (n->Parent) n = n->Parent;
    return n == Tree->RootNode();
}

// A study composite, or a node whose children are made on its first expansion, is opened before
// the walk goes into it, so that its documents are found.
void openOnTheWay(TVirtualStringTree* Tree, TVirtualNode* Node)
{
    const bool study = Node->Data.NodeType == ntSTFCompositeSection;
    if ((study || HasLoadingChild(Node)) && !Tree->IsExpanded(Node)) Tree->SetExpanded(Node, true);
}

TVirtualNode* nextNode(TVirtualStringTree* Tree, TVirtualNode* Node)
{
    // The children of a hidden node are hidden as well: the walk passes over them.
    if (isShown(Tree, Node)) {
        openOnTheWay(Tree, Node);
        if (TVirtualNode* c = Node->FirstChild()) return c;
    }
    return TVirtualStringTree::GetNextSkippingChildren(Node, Tree->RootNode());
}

TVirtualNode* previousNode(TVirtualStringTree* Tree, TVirtualNode* Node)
{
    TVirtualNode* s = Node->PrevSibling();
    // A first child steps back to its parent. The tree's invisible root is not a stop, so at the
    // first top-level node null ends the walk.
    if (!s) return Node->Parent && Node->Parent != Tree->RootNode() ? Node->Parent : nullptr;
    // The last node below the previous sibling, opening what is met on the way down.
    while (isShown(Tree, s)) {
        // Opened before LastChild is read: children that are made on expansion would otherwise be
        // missing and the walk would stop too high.
        openOnTheWay(Tree, s);
        TVirtualNode* last = s->LastChild();
        if (!last) break;
        s = last;
    }
    return s;
}

} // namespace

TDocumentStepping::TDocumentStepping(TDocumentTabs& Tabs, TVirtualNode*& JumpToNode, TPlainFileTrees Trees,
                                     QWidget* PanelParent)
    : QObject(PanelParent), m_tabs(Tabs), m_jumpToNode(JumpToNode), m_trees(std::move(Trees))
{
    pnDockNotesTasks = NewNamedPanel(PanelParent, "pnDockNotesTasks", QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(pnDockNotesTasks);
    layout->setContentsMargins(2, 2, 2, 2);
    tbarDocSteps = new QToolBar(pnDockNotesTasks);
    tbarDocSteps->setObjectName(QStringLiteral("tbarDocSteps"));
    tbarDocSteps->setOrientation(Qt::Vertical);
    tbarDocSteps->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QStyle* st = pnDockNotesTasks->style();
    tbtnDocPre = NewNamedToolButton(pnDockNotesTasks, "tbtnDocPre", QStringLiteral("Prev"),
                                    st->standardIcon(QStyle::SP_ArrowUp), QStringLiteral("Jump to previous document"));
    tbtnDocNext = NewNamedToolButton(pnDockNotesTasks, "tbtnDocNext", QStringLiteral("Next"),
                                     st->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("Jump to next document"));
    for (QToolButton* b : {tbtnDocPre, tbtnDocNext}) {
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tbarDocSteps->addWidget(b);
    }
    layout->addWidget(tbarDocSteps);
    layout->addStretch(1);
    // Hidden until FollowActiveTab finds an active tab whose item can be stepped from.
    pnDockNotesTasks->hide();
    connect(tbtnDocPre, &QToolButton::clicked, this, [this] { tbtnDocPreClick(); });
    connect(tbtnDocNext, &QToolButton::clicked, this, [this] { tbtnDocNextClick(); });
    connect(&m_tabs, &TDocumentTabs::activeTabChanged, this, [this] { FollowActiveTab(); });
}

void TDocumentStepping::SetDocPrevNextEnabled(bool Enabled)
{
    tbtnDocPre->setEnabled(Enabled);
    tbtnDocNext->setEnabled(Enabled);
}

void TDocumentStepping::FollowActiveTab()
{
    const int i = m_tabs.CurrentIndex();
    const PItemNodeInfo item = i >= 0 && i < m_tabs.Entries().size() ? m_tabs.Entries()[i] : nullptr;
    bool show = false;
    if (item) {
        const std::shared_ptr<TOpenedApplication> shown = m_tabs.Shown();
        const TBackboneType type = shown ? shown->BackboneInfoManager->BackboneType : btNone;
        show = item->NodeType == ntLeaf || item->NodeType == ntSTFLeaf
            || (item->NodeType == ntPhysicsFile && (type == btNeeSApp || type == btNeeSSubm));
    }
    pnDockNotesTasks->setVisible(show);
}

void TDocumentStepping::tbtnDocNextClick()
{
    // Both buttons stay disabled while the step opens its document. Exceptions derived from
    // std::exception are caught below, so control still reaches the line that enables them again.
    SetDocPrevNextEnabled(false);
    try {
        if (PItemNodeInfo item = GetNextItemNodeInfo()) Open(item, m_reached);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("tbtnDocNextClick: ") + QString::fromUtf8(e.what()));
    }
    SetDocPrevNextEnabled(true);
}

void TDocumentStepping::tbtnDocPreClick()
{
    SetDocPrevNextEnabled(false);
    try {
        if (PItemNodeInfo item = GetPreviousItemNodeInfo()) Open(item, m_reached);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("tbtnDocPreClick: ") + QString::fromUtf8(e.what()));
    }
    SetDocPrevNextEnabled(true);
}

void TDocumentStepping::Open(PItemNodeInfo Item, const TTreeRow& Row)
{
    // As a double click in the tree: the tab that shows the document, or a new one.
    const int shown = m_tabs.GetOpenedPageIndex(Item);
    if (shown >= 0) {
        m_tabs.SetCurrentIndex(shown);
    } else {
        // The item is the tree node's own record, not one made for a tab, so the flag that
        // NewPlainFileRecord sets on its records is cleared here.
        Item->NeedFreeManually = false;
        m_tabs.OpenDocFile(Item, true, Row);
    }
    m_tabs.pcContentChange();
}

bool TDocumentStepping::WalkStart(TVirtualStringTree*& Tree, TVirtualNode*& Start) const
{
    const int i = m_tabs.CurrentIndex();
    if (i < 0 || i >= m_tabs.Entries().size() || !m_tabs.Entries()[i]) return false;
    const TItemNodeInfo* entry = m_tabs.Entries()[i];
    Tree = nullptr;
    switch (entry->NodeType) {
    case ntLeaf:
    case ntSTFLeaf:
        Tree = m_tabs.RowOf(entry).Tree;
        break;
    case ntPhysicsFile: {
        const std::shared_ptr<TOpenedApplication> shown = m_tabs.Shown();
        const TBackboneType type = shown ? shown->BackboneInfoManager->BackboneType : btNone;
        // A plain file does not remember a tree of its own here: the application type picks the
        // folder tree or the NeeS tree. An empty provider gives no tree, and then there is no
        // walk.
        const auto& tree = type == btApplication || type == btSubmission ? m_trees.Folders : m_trees.NeeS;
        Tree = tree ? tree() : nullptr;
        break;
    }
    default:
        break;
    }
    if (!Tree) return false;
    // The node last opened from a tree when it is of this tree (a node of another tree would be
    // walked where it is not shown); otherwise the node the tab was opened from.
    Start = liesIn(Tree, m_jumpToNode) ? m_jumpToNode : m_tabs.RowOf(entry).Node;
    // The row's node may be null, for instance after its tree node was deleted; liesIn refuses
    // null, so the walk does not start.
    return liesIn(Tree, Start);
}

PItemNodeInfo TDocumentStepping::Reach(TVirtualStringTree* Tree, TVirtualNode* Node)
{
    Tree->SetFocusedNode(Node);
    // Scrolling to the node opens the nodes above it.
    Tree->scrollTo(Tree->ViewIndexOf(Node));
    // The next step goes on from here, because WalkStart prefers this node to the tab's row as
    // long as it lies in the same tree.
    m_jumpToNode = Node;
    m_reached = TTreeRow{Tree, Node};
    return &Node->Data;
}

PItemNodeInfo TDocumentStepping::Step(bool Forward)
{
    TVirtualStringTree* tree = nullptr;
    TVirtualNode* node = nullptr;
    if (!WalkStart(tree, node)) return nullptr;
    // Sections and hidden nodes are passed over, not returned. From the last leaf of one section,
    // a forward step goes to the next section, opens it if its children are still to be made, and
    // stops at its first visible document.
    while ((node = Forward ? nextNode(tree, node) : previousNode(tree, node)))
        if (isDocumentNode(node) && isShown(tree, node)) return Reach(tree, node);
    return nullptr;
}

PItemNodeInfo TDocumentStepping::GetNextItemNodeInfo()
{
    try {
        return Step(true);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("GetNextItemNodeInfo() error: ") + QString::fromUtf8(e.what()));
    }
    return nullptr;
}

PItemNodeInfo TDocumentStepping::GetPreviousItemNodeInfo()
{
    try {
        return Step(false);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("GetPreviousItemNodeInfo(): ") + QString::fromUtf8(e.what()));
    }
    return nullptr;
}
