#pragma once
// The navigation trees: one item model over our own node objects, each carrying its node record
// (TItemNodeInfo), and the tree view that shows it.
//
// A node is visible or hidden by its own flag; hidden rows are left out by a proxy between the
// model and the view, so walks over the nodes always see every node. What a node shows (text,
// pictures, tooltip, coloured parts) and how siblings are ordered is asked of a TTreeDisplay
// installed on the tree; the model never works anything out by itself while painting.
//
// Node records live exactly as long as their rows: deleting a node deletes its record and its
// subtree; whatever else keeps a record must keep a copy or listen to `nodesAboutToBeDeleted`.

#include "foundation/ItemNodeInfo.h"
#include "foundation/ModelEnums.h"
#include "foundation/ModelStore.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QAbstractProxyModel>
#include <QTreeView>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QStyledItemDelegate;
class QTimer;
class TVirtualStringTree;

struct TVirtualNode {
    TVirtualNode* Parent = nullptr;
    std::vector<std::unique_ptr<TVirtualNode>> Children;
    TItemNodeInfo Data;
    // A per-node object the record points at (placeholder text, metadata label and value).
    std::unique_ptr<TModelObject> OwnedObject;
    bool Visible = true;
    // A node rows are built under outside the tree (see TVirtualTreeModel::AdoptChildren): it
    // stands in for the node the rows are meant for, and nothing below it is shown or signalled.
    bool Staging = false;
    // The tree the node is part of, as TVirtualTreeModel::IsAttached asks it; kept by the model
    // alone (0: none, as for every node made outside the model).
    std::uint32_t Attachment = 0;
    // Marks of the filter passes: the node takes part in the review list's filtering; a review
    // toggle keeps it shown; "View This Section Only" keeps it.
    bool CanBeFiltered = false;
    bool ShouldBeVisible = false;
    bool tempNotFiltered = false;
    int Row = 0; // position among the parent's children
    // What the tree's proxy told the view (see TVisibleNodesProxy), kept by the proxy alone:
    // whether the node's row is shown, and, once the proxy judged the node's children, how many
    // of them are.
    bool Shown = false;
    bool ChildrenJudged = false;
    int ShownChildren = 0;
    // Whether the proxy found the node's row and every row above it shown, and nothing has changed
    // that since: a walk up from a node below stops here.
    bool Reached = false;

    TVirtualNode() = default;
    // Frees the subtree with a loop, not by recursion (nodes nest as deep as a chain of versions),
    // each node before the nodes below it, siblings in order.
    ~TVirtualNode();
    TVirtualNode(const TVirtualNode&) = delete;
    TVirtualNode& operator=(const TVirtualNode&) = delete;

    TVirtualNode* FirstChild() const { return Children.empty() ? nullptr : Children.front().get(); }
    TVirtualNode* LastChild() const { return Children.empty() ? nullptr : Children.back().get(); }
    TVirtualNode* NextSibling() const;
    TVirtualNode* PrevSibling() const;
    int ChildCount() const { return int(Children.size()); }
    // Depth below the invisible root: top-level nodes have level 0.
    int Level() const;
};

// One coloured part of a node's text.
struct TTextPart {
    QString Text;
    QColor Color; // invalid: the normal text colour
    QColor Background; // invalid: no own background
    bool Underline = false;
};

// What the delegate draws for a node.
struct TNodePaint {
    std::vector<TTextPart> Parts; // empty: the node's text in the normal colour
    QColor Background; // filled behind the whole text when valid
    int ReviewImage = -1; // picture of the review list drawn before the text, -1 none
    int TextIndent = 0; // extra pixels before the text
};

// The display rules of a tree. Every method must work for a node of any kind.
class TTreeDisplay {
public:
    virtual ~TTreeDisplay() = default;
    virtual QString GetText(TVirtualStringTree* tree, TVirtualNode* node) = 0;
    virtual QString GetHint(TVirtualStringTree* tree, TVirtualNode* node) { return {}; }
    // Normal picture (document type) and state picture (lifecycle, kind); -1 for none.
    virtual int GetImageIndex(TVirtualStringTree* tree, TVirtualNode* node, bool expanded) { return -1; }
    virtual int GetStateImageIndex(TVirtualStringTree* tree, TVirtualNode* node, bool expanded) { return -1; }
    virtual TNodePaint GetPaint(TVirtualStringTree* tree, TVirtualNode* node, bool focused, bool selected)
    {
        return {};
    }
    // Order of two siblings: < 0, 0, > 0. Pairs the rules do not order compare equal.
    virtual int CompareNodes(TVirtualStringTree* tree, TVirtualNode* a, TVirtualNode* b) { return 0; }
};

class TVirtualTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Roles {
        NodeRole = Qt::UserRole + 1,
        ImageIndexRole,
        StateImageIndexRole,
        VisibleRole,
    };

    explicit TVirtualTreeModel(TVirtualStringTree* tree);
    ~TVirtualTreeModel() override;

    TVirtualNode* RootNode() const { return m_root.get(); }
    // A new last child of `parent` (null: the root), with an empty record.
    TVirtualNode* AddChild(TVirtualNode* parent);
    // A new child inserted before position `row` of `parent`.
    TVirtualNode* InsertChild(TVirtualNode* parent, int row);
    void DeleteNode(TVirtualNode* node);
    // Moves `node` with its subtree to position `position` among the children of `newParent`
    // (null: the root; out of range: the end). Nodes and records keep their identity. False when
    // the move is impossible (into the node's own subtree).
    bool MoveNode(TVirtualNode* node, TVirtualNode* newParent, int position);
    void DeleteChildren(TVirtualNode* node);
    // DeleteChildren, but the children are handed over instead of freed: the view and the proxy
    // have let them go, so that they may be freed on any thread.
    std::vector<std::unique_ptr<TVirtualNode>> TakeChildren(TVirtualNode* node);
    void Clear();
    void SetVisible(TVirtualNode* node, bool visible);
    // While a batch is open (nested calls count), visibility changes only set the nodes' flags;
    // closing the last one tells the view of the rows whose visibility changed, per parent in as
    // few ranges as leave out every row shown before and after (a range goes on over rows hidden
    // throughout), then emits `visibilityChanged`. A pass that hides or shows many rows costs the
    // view one change per run of rows instead of one per row, and nothing over the rows the pass
    // left shown.
    void BeginVisibilityBatch() { ++m_visibilityBatch; }
    void EndVisibilityBatch();
    // The node's visibility as the view was last told of it: inside an open batch, a node changed
    // in the batch counts with its flag before the batch.
    bool VisibleAsTold(const TVirtualNode* node) const;
    // Repaints a node (its text or pictures changed).
    void NodeChanged(TVirtualNode* node);
    // Orders the children of `node` (and, when `recursive`, of every node below) with the
    // display's CompareNodes; equal nodes keep their order.
    void Sort(TVirtualNode* node, bool recursive);

    // Moves every child of the staging node `staging` to the end of `parent`'s children, in
    // order and with their subtrees, as one insertion: rows built apart (sorted, their states and
    // visibility settled) join the tree without one signal per row.
    void AdoptChildren(TVirtualNode* parent, TVirtualNode* staging);
    // Puts the children of the staging node `staging` in the place of `node` (a node without
    // children: a lazy node's placeholder), in order and with their subtrees, and deletes `node`.
    // When nothing the view keeps points at `node` (it is not current, selected, expanded nor
    // a row pressed), the first of the rows takes its row in place and the others follow it as one
    // insertion: the view is not told of a removal, which costs it a walk over every index it keeps
    // (every row expanded). Otherwise `node` is deleted and the rows inserted where it was, as the
    // view expects when the row it points at goes.
    void ReplaceWithChildren(TVirtualNode* node, TVirtualNode* staging);
    // How many times ReplaceWithChildren put the rows in the node's place without a removal.
    int InPlaceReplacements() const { return m_inPlaceReplacements; }
    // Whether the node is part of the tree (not below a staging node nor taken out of it). Each
    // node keeps the answer, set when it joins or leaves the tree with its subtree: asking costs no
    // walk up, however deep the node lies.
    bool IsAttached(const TVirtualNode* node) const { return node && node->Attachment == m_attachment; }

    QModelIndex IndexOf(TVirtualNode* node) const;
    TVirtualNode* NodeOf(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The node and every node below it are about to be freed.
    void nodesAboutToBeDeleted(TVirtualNode* node);
    // A batch that changed the visibility of some attached nodes has just closed and told the view.
    void visibilityChanged();
    // Nodes were deleted while a batch was open: every row's visibility must be judged again.
    void visibilityNeedsFullRefresh();
    // `replacement` has just taken the row of `replaced` (freed after the row's dataChanged).
    void nodeReplaced(TVirtualNode* replacement, TVirtualNode* replaced);

private:
    friend class TVisibleNodesProxy; // makes the model's indexes of the nodes it maps
    void SortChildren(TVirtualNode* node);
    // Marks `top` and its subtree as in the tree or out of it, unless `top` is already (a staging
    // node and the nodes below it stay out).
    void setAttached(TVirtualNode* top, bool attached);
    TVirtualStringTree* m_tree;
    std::unique_ptr<TVirtualNode> m_root;
    // The mark of the nodes in this tree: renewed when the tree is cleared, so that the nodes taken
    // out of it need no new mark.
    std::uint32_t m_attachment;
    int m_visibilityBatch = 0;
    // The attached nodes whose flag changed in the open batch, each with its flag before its first
    // change, in the order of first changes. When a node is deleted after a change the list cannot
    // be trusted and the proxy judges every row again.
    std::vector<std::pair<TVirtualNode*, bool>> m_visibilityChanged;
    std::unordered_map<TVirtualNode*, bool> m_visibilityBefore;
    bool m_visibilityNodesLost = false;
    int m_inPlaceReplacements = 0;
};

// Leaves out the rows whose node is hidden. What the view was told is kept in the nodes (Shown,
// ChildrenJudged, ShownChildren): a parent whose children are all shown maps its rows one to one,
// without any table, and only a parent with hidden children keeps the list of its shown children,
// made when first asked for. A node's children are judged the first time something asks for them,
// the nodes above first, by their flags as the model last passed them on (inside an open
// visibility batch, a node the batch changed counts as it was before it); later changes of the
// flags reach the view when the model passes them on (at once, or when the batch closes). A row's
// index names the parent and the row, not the node: a row whose node the model replaces in place
// stays the same row.
class TVisibleNodesProxy : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit TVisibleNodesProxy(TVirtualTreeModel* source, QObject* parent = nullptr);

    // Judges every row the view was told of again (after a batch whose changed nodes were partly
    // deleted).
    void RefreshVisibility();
    // How many times RefreshVisibility ran.
    int VisibilityRefreshes() const { return m_refreshes; }
    // The node of a row (null for an invalid index) and the row of a node (invalid when the node
    // or a node above it is hidden, or the node is not in the tree).
    TVirtualNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(TVirtualNode* node) const;

    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    TVirtualNode* root() const;
    // The node of a row, the root for an invalid index.
    TVirtualNode* nodeOrRoot(const QModelIndex& index) const;
    void judgeChildren(TVirtualNode* parent) const;
    // Forgets what was judged of the node and every node below it (a subtree coming into the
    // tree, whatever happened to it outside).
    void unjudge(TVirtualNode* node) const;
    // Clears the Reached mark of the node and of the nodes below it that have it (a row hidden,
    // removed or moved: what is below may no longer be shown).
    void unreach(TVirtualNode* node) const;
    // Whether the node and every node above it are shown (judging on the way).
    bool reachable(TVirtualNode* node) const;
    // The row of a shown node among its parent's shown children.
    int shownRow(TVirtualNode* node) const;
    // How many of the parent's children before `sourceRow` are shown.
    int shownBefore(TVirtualNode* parent, int sourceRow) const;
    TVirtualNode* shownChild(TVirtualNode* parent, int row) const;
    const std::vector<TVirtualNode*>& shownList(TVirtualNode* parent) const;
    void forget(const TVirtualNode* parent) const;
    // The list kept of the parent's shown children, null when none is.
    std::vector<TVirtualNode*>* keptList(const TVirtualNode* parent) const;
    QModelIndex rowOf(TVirtualNode* node) const; // node reachable
    // Judges rows `first` to `last` of a judged parent by their flags, telling the view when
    // `tell`; the first and last rows shown before and after (-1 when none).
    std::pair<int, int> judgeRows(TVirtualNode* parent, int first, int last, bool tell);

    void sourceRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void sourceRowsInserted(const QModelIndex& parent, int first, int last);
    void sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void sourceLayoutAboutToBeChanged();
    void sourceLayoutChanged();
    void sourceRowsAboutToBeMoved(const QModelIndex& from, int first, int last);
    void sourceRowsMoved(const QModelIndex& to, int row);
    void nodesGoing(TVirtualNode* node);
    void nodeReplaced(TVirtualNode* replacement, TVirtualNode* replaced);

    TVirtualTreeModel* m_source;
    // The shown children of the parents with hidden ones, made when asked for.
    mutable std::unordered_map<const TVirtualNode*, std::vector<TVirtualNode*>> m_shownLists;
    // Across a change of layout: the rows the view keeps and their nodes.
    QModelIndexList m_keptRows;
    std::vector<TVirtualNode*> m_keptNodes;
    // Across a move: the nodes moved, each with whether it was shown.
    std::vector<std::pair<TVirtualNode*, bool>> m_moving;
    int m_refreshes = 0;
};

class TVirtualStringTree : public QTreeView {
    Q_OBJECT
public:
    explicit TVirtualStringTree(QWidget* parent = nullptr);
    ~TVirtualStringTree() override;

    TVirtualTreeModel* Model() const { return m_model; }
    TVisibleNodesProxy* Proxy() const { return m_proxy; }
    void SetDisplay(std::shared_ptr<TTreeDisplay> display);
    TTreeDisplay* Display() const { return m_display.get(); }

    // ---- Nodes ----
    TVirtualNode* RootNode() const { return m_model->RootNode(); }
    TVirtualNode* AddChild(TVirtualNode* parent) { return m_model->AddChild(parent); }
    void DeleteNode(TVirtualNode* node) { m_model->DeleteNode(node); }
    void DeleteChildren(TVirtualNode* node) { m_model->DeleteChildren(node); }
    void Clear() { m_model->Clear(); }
    // Clear, the nodes handed over (see TVirtualTreeModel::TakeChildren).
    std::vector<std::unique_ptr<TVirtualNode>> TakeAll() { return m_model->TakeChildren(nullptr); }
    static PItemNodeInfo GetNodeData(TVirtualNode* node) { return node ? &node->Data : nullptr; }
    int TopLevelCount() const { return RootNode()->ChildCount(); }
    TVirtualNode* GetFirst() const { return RootNode()->FirstChild(); }
    // Depth-first pre-order successor of `node`, null after the last node; with `within`, the
    // walk does not leave that node's subtree.
    static TVirtualNode* GetNext(TVirtualNode* node, TVirtualNode* within = nullptr);
    // The same past `node`'s subtree: the first node after it, or null.
    static TVirtualNode* GetNextSkippingChildren(const TVirtualNode* node, const TVirtualNode* within = nullptr);
    // Calls `visit` for `node` (unless null: every top-level node) and every node below it,
    // parents before children.
    void Walk(TVirtualNode* node, const std::function<void(TVirtualNode*)>& visit) const;

    bool IsVisible(TVirtualNode* node) const { return node && node->Visible; }
    void SetIsVisible(TVirtualNode* node, bool visible) { m_model->SetVisible(node, visible); }
    bool IsExpanded(TVirtualNode* node) const;
    void SetExpanded(TVirtualNode* node, bool expanded);
    TVirtualNode* FocusedNode() const;
    void SetFocusedNode(TVirtualNode* node);
    void Sort(TVirtualNode* node, bool recursive = true) { m_model->Sort(node, recursive); }
    void RepaintNode(TVirtualNode* node) { m_model->NodeChanged(node); }
    // Holds painting back while many nodes change; nested calls count.
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return m_updateCount > 0; }
    // The node at a point of the viewport; null over no node.
    TVirtualNode* NodeAt(const QPoint& pos) const;
    QModelIndex ViewIndexOf(TVirtualNode* node) const;
    // Whether the view keeps the node's row for the user: current, selected, expanded, or under a
    // mouse button held down (the row a click would go to).
    bool KeepsRow(TVirtualNode* node) const;
    TVirtualNode* NodeOfViewIndex(const QModelIndex& index) const;

    // Collapses each node and every node below it without telling anyone: what a row hidden and
    // shown again within one visibility batch would have lost had the view seen it go.
    void ForgetExpansion(const std::vector<TVirtualNode*>& nodes);

    // Asks that `node` be painted highlighted once, at its next painting (a node that goes first
    // is forgotten).
    void FlashNode(const TVirtualNode* node);
    // For painting: whether the node is to be drawn highlighted now; clears the request, so that
    // one request highlights exactly one painting.
    bool TakeFlashRequest(const TVirtualNode* node);
    // Shows the flashing background of the nodes asked for for half a second.
    void StartFlashTimer();

    // While held (nested calls count) with the tree's painting held back (BeginUpdate), the view
    // and its header put their timed work off (laying the rows out, measuring the column) until
    // the hold ends: a long walk that serves the window on the way lays the rows out once, after
    // it, instead of at every served event over every row expanded so far. What asks the view
    // for a row's place meanwhile still gets it laid out at once.
    void HoldLayout();
    void ReleaseLayout();
    // How many times the view laid its rows out.
    int Layouts() const { return m_layouts; }
    void doItemsLayout() override;
    // While held (nested calls count), the view puts off fitting its scroll bars and header to its
    // rows until the hold ends, and does it once then: opening many subtrees one after the other
    // otherwise fits them, and measures the rows on screen, at each opening. A scroll to a row
    // meanwhile fits them first.
    void HoldGeometries();
    void ReleaseGeometries();
    // How many times the view fitted its scroll bars and header to its rows.
    int GeometryUpdates() const { return m_geometryUpdates; }
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

signals:
    void nodeExpanded(TVirtualNode* node);
    void nodeCollapsed(TVirtualNode* node);
    void focusedNodeChanged(TVirtualNode* node);
    void nodeClicked(TVirtualNode* node);
    void nodeDoubleClicked(TVirtualNode* node);
    // Enter or Return on the focused node.
    void enterPressed(TVirtualNode* node);
    void mousePressedAt(TVirtualNode* node, Qt::MouseButton button);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Shift with the wheel scrolls sideways.
    void wheelEvent(QWheelEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void updateGeometries() override;

private:
    TVirtualTreeModel* m_model;
    TVisibleNodesProxy* m_proxy;
    QStyledItemDelegate* m_delegate;
    std::shared_ptr<TTreeDisplay> m_display;
    QTimer* m_flashTimer;
    std::unordered_set<const TVirtualNode*> m_flashRequests;
    int m_updateCount = 0;
    int m_layoutHeld = 0;
    int m_layouts = 0;
    int m_geometriesHeld = 0;
    bool m_geometriesPending = false;
    int m_geometryUpdates = 0;
};

// Holds a tree in update mode for one step and lets it repaint at the end, also after an error.
class TTreeUpdateScope {
public:
    explicit TTreeUpdateScope(TVirtualStringTree* tree) : m_tree(tree) { m_tree->BeginUpdate(); }
    ~TTreeUpdateScope() { m_tree->EndUpdate(); }
    TTreeUpdateScope(const TTreeUpdateScope&) = delete;
    TTreeUpdateScope& operator=(const TTreeUpdateScope&) = delete;

private:
    TVirtualStringTree* m_tree;
};

// Holds a tree's visibility changes in one batch for a scope (see BeginVisibilityBatch).
class TVisibilityBatch {
public:
    explicit TVisibilityBatch(TVirtualStringTree* tree) : m_model(tree->Model()) { m_model->BeginVisibilityBatch(); }
    ~TVisibilityBatch() { m_model->EndVisibilityBatch(); }
    TVisibilityBatch(const TVisibilityBatch&) = delete;
    TVisibilityBatch& operator=(const TVisibilityBatch&) = delete;

private:
    TVirtualTreeModel* m_model;
};

// A new last child of `parent` whose record has the kind. Without a tree, `parent` is a staging
// node of no tree yet, or a node below one (rows built on another thread, see
// TVirtualTreeModel::AdoptChildren): the child is only added to it.
TVirtualNode* AddKindNode(TVirtualStringTree* tree, TVirtualNode* parent, TNodeType type);
