#include "trees/VirtualTree.h"

#include "foundation/EventPump.h"
#include "trees/ExpandCollapse.h"
#include "trees/TreeImages.h"

#include <QApplication>
#include <QCursor>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <QTextDocument>
#include <QTimer>
#include <QTimerEvent>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <bit>
#include <unordered_map>

namespace {

constexpr int kImageSize = 16;
constexpr int kImageGap = 2;

// A mark no tree has used yet (the marks of nodes taken out of a cleared tree stay stale).
std::uint32_t newAttachment()
{
    static std::atomic<std::uint32_t> last{0};
    std::uint32_t mark = ++last;
    while (mark == 0) mark = ++last;
    return mark;
}

void renumber(TVirtualNode* parent, std::size_t from = 0)
{
    for (std::size_t i = from; i < parent->Children.size(); ++i) parent->Children[i]->Row = int(i);
}

// Stable merge sort that only needs "a before b" answers and never reads outside the range,
// whatever the comparer answers (sibling rules order some pairs and leave others equal).
template <class Less>
void mergeSort(std::vector<std::unique_ptr<TVirtualNode>>& v, std::vector<std::unique_ptr<TVirtualNode>>& tmp,
               std::size_t lo, std::size_t hi, Less& less)
{
    if (hi - lo < 2) return;
    const std::size_t mid = lo + (hi - lo) / 2;
    mergeSort(v, tmp, lo, mid, less);
    mergeSort(v, tmp, mid, hi, less);
    std::size_t i = lo, j = mid, k = lo;
    while (i < mid && j < hi) {
        if (less(v[j].get(), v[i].get()))
            tmp[k++] = std::move(v[j++]);
        else
            tmp[k++] = std::move(v[i++]);
    }
    while (i < mid) tmp[k++] = std::move(v[i++]);
    while (j < hi) tmp[k++] = std::move(v[j++]);
    for (std::size_t n = lo; n < hi; ++n) v[n] = std::move(tmp[n]);
}

class TNodeDelegate : public QStyledItemDelegate {
public:
    TNodeDelegate(TVirtualStringTree* tree) : QStyledItemDelegate(tree), m_tree(tree) { }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        TVirtualNode* node = m_tree->NodeOfViewIndex(index);
        TTreeDisplay* display = m_tree->Display();
        if (!node || !display) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const bool selected = opt.state & QStyle::State_Selected;
        const bool focused = m_tree->FocusedNode() == node;
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        painter->save();
        // The row background (selection drawn by the text part below, as the tree always did).
        opt.text.clear();
        opt.icon = QIcon();
        opt.state &= ~QStyle::State_Selected;
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);

        int x = opt.rect.left() + 1;
        const int y = opt.rect.top() + (opt.rect.height() - kImageSize) / 2;
        const bool expanded = m_tree->IsExpanded(node);
        for (int image :
             {display->GetStateImageIndex(m_tree, node, expanded), display->GetImageIndex(m_tree, node, expanded)}) {
            if (image < 0) continue;
            const QIcon icon = TreeImage(image);
            if (!icon.isNull()) icon.paint(painter, QRect(x, y, kImageSize, kImageSize));
            x += kImageSize + kImageGap;
        }

        const TNodePaint paint = display->GetPaint(m_tree, node, focused, selected);
        if (paint.ReviewImage >= 0) {
            const QIcon icon = NotesImage(paint.ReviewImage);
            if (!icon.isNull()) icon.paint(painter, QRect(x, y, kImageSize, kImageSize));
        }
        x += paint.TextIndent;

        std::vector<TTextPart> parts = paint.Parts;
        if (parts.empty()) parts.push_back({display->GetText(m_tree, node), {}, {}, false});
        const QFontMetrics fm(opt.font);
        int width = 0;
        for (const TTextPart& p : parts) width += fm.horizontalAdvance(p.Text);
        const QRect textRect(x, opt.rect.top(), width + 4, opt.rect.height());
        const QPalette& pal = opt.palette;
        if (selected || focused)
            painter->fillRect(textRect, pal.brush(QPalette::Highlight));
        else if (paint.Background.isValid())
            painter->fillRect(textRect, paint.Background);

        int tx = x + 2;
        for (const TTextPart& p : parts) {
            QFont font = opt.font;
            font.setUnderline(p.Underline);
            painter->setFont(font);
            const int w = QFontMetrics(font).horizontalAdvance(p.Text);
            if (p.Background.isValid() && !(selected || focused))
                painter->fillRect(QRect(tx, opt.rect.top(), w, opt.rect.height()), p.Background);
            QColor color = p.Color.isValid() ? p.Color : pal.color(QPalette::Text);
            if ((selected || focused) && !p.Color.isValid()) color = pal.color(QPalette::HighlightedText);
            painter->setPen(color);
            painter->drawText(QRect(tx, opt.rect.top(), w + 1, opt.rect.height()),
                              Qt::AlignVCenter | Qt::TextSingleLine, p.Text);
            tx += w;
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        TVirtualNode* node = m_tree->NodeOfViewIndex(index);
        TTreeDisplay* display = m_tree->Display();
        QSize s;
        if (node && display) {
            // A row is one line of text beside the pictures: its height is the style's for a line
            // of the font, its width the text's, measured once (the header asks for the width of
            // many rows at every layout; laying the text out through the style as well would
            // shape it twice).
            // Both are kept for the font and style they were measured with: the header measures
            // the rows on screen again at every expansion, mostly the same rows.
            const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
            if (style != m_measuredStyle || option.font != m_measuredFont
                || option.decorationSize != m_measuredDecoration) {
                QStyleOptionViewItem line = option;
                line.features = QStyleOptionViewItem::HasDisplay;
                line.text = QStringLiteral("Xg");
                line.icon = QIcon();
                m_line = style->sizeFromContents(QStyle::CT_ItemViewItem, &line, QSize(), line.widget);
                m_measuredStyle = style;
                m_measuredFont = option.font;
                m_measuredDecoration = option.decorationSize;
                m_textWidths.clear();
            }
            s = m_line;
            s.setWidth(2 * (kImageSize + kImageGap) + textWidth(option.font, display->GetText(m_tree, node)) + 40);
        } else {
            s = QStyledItemDelegate::sizeHint(option, index);
        }
        s.setHeight(std::max(s.height(), kImageSize + 2));
        return s;
    }

private:
    // The width of `text` in `font` (the font the widths kept were measured with).
    int textWidth(const QFont& font, const QString& text) const
    {
        if (const auto known = m_textWidths.constFind(text); known != m_textWidths.cend()) return *known;
        // A bound on what is kept: the texts of a large tree's rows come and go as it scrolls.
        if (m_textWidths.size() >= kMeasuredTexts) m_textWidths.clear();
        const int width = QFontMetrics(font).horizontalAdvance(text);
        m_textWidths.insert(text, width);
        return width;
    }

    static constexpr qsizetype kMeasuredTexts = 4096;

    TVirtualStringTree* m_tree;
    mutable const QStyle* m_measuredStyle = nullptr;
    mutable QFont m_measuredFont;
    mutable QSize m_measuredDecoration;
    mutable QSize m_line; // a row of one line of text, without its pictures
    mutable QHash<QString, int> m_textWidths;
};

} // namespace

// ---------------------------------------------------------------------------------------------

TVirtualNode* TVirtualNode::NextSibling() const
{
    if (!Parent || Row + 1 >= int(Parent->Children.size())) return nullptr;
    return Parent->Children[Row + 1].get();
}

TVirtualNode* TVirtualNode::PrevSibling() const
{
    if (!Parent || Row <= 0) return nullptr;
    return Parent->Children[Row - 1].get();
}

TVirtualNode::~TVirtualNode()
{
    OwnedObject.reset();
    // The nodes still to free, the next one last; each one's children take its place, the first
    // of them last, before it goes (with no children left, its own destruction goes no deeper).
    std::vector<std::unique_ptr<TVirtualNode>> pending;
    for (auto it = Children.rbegin(); it != Children.rend(); ++it) pending.push_back(std::move(*it));
    Children.clear();
    while (!pending.empty()) {
        std::unique_ptr<TVirtualNode> node = std::move(pending.back());
        pending.pop_back();
        if (!node) continue;
        for (auto it = node->Children.rbegin(); it != node->Children.rend(); ++it) pending.push_back(std::move(*it));
        node->Children.clear();
    }
}

int TVirtualNode::Level() const
{
    int level = -1;
    for (const TVirtualNode* n = Parent; n; n = n->Parent) ++level;
    return level;
}

// ---------------------------------------------------------------------------------------------

TVirtualTreeModel::TVirtualTreeModel(TVirtualStringTree* tree)
    : QAbstractItemModel(tree), m_tree(tree), m_root(std::make_unique<TVirtualNode>()), m_attachment(newAttachment())
{
    m_root->Attachment = m_attachment;
}

TVirtualTreeModel::~TVirtualTreeModel() = default;

TVirtualNode* TVirtualTreeModel::AddChild(TVirtualNode* parent)
{
    if (!parent) parent = m_root.get();
    return InsertChild(parent, parent->ChildCount());
}

void TVirtualTreeModel::setAttached(TVirtualNode* top, bool attached)
{
    attached = attached && !top->Staging;
    if (IsAttached(top) == attached) return;
    // Each node's mark agrees with its parent's, so a subtree changes whole; by a loop, not by
    // recursion (nodes nest as deep as a chain of versions).
    std::vector<TVirtualNode*> pending{top};
    while (!pending.empty()) {
        TVirtualNode* n = pending.back();
        pending.pop_back();
        n->Attachment = attached && !n->Staging ? m_attachment : 0;
        for (auto& c : n->Children) pending.push_back(c.get());
    }
}

TVirtualNode* TVirtualTreeModel::InsertChild(TVirtualNode* parent, int row)
{
    if (!parent) parent = m_root.get();
    row = std::clamp(row, 0, parent->ChildCount());
    const bool attached = IsAttached(parent);
    if (attached) beginInsertRows(IndexOf(parent), row, row);
    auto node = std::make_unique<TVirtualNode>();
    node->Parent = parent;
    if (attached) node->Attachment = m_attachment;
    TVirtualNode* raw = node.get();
    parent->Children.insert(parent->Children.begin() + row, std::move(node));
    renumber(parent, std::size_t(row));
    if (attached) endInsertRows();
    return raw;
}

void TVirtualTreeModel::AdoptChildren(TVirtualNode* parent, TVirtualNode* staging)
{
    if (!parent) parent = m_root.get();
    if (!staging || staging == parent || staging->Children.empty()) return;
    const bool attached = IsAttached(parent);
    const int first = parent->ChildCount();
    const int last = first + staging->ChildCount() - 1;
    if (attached) beginInsertRows(IndexOf(parent), first, last);
    parent->Children.reserve(parent->Children.size() + staging->Children.size());
    for (auto& child : staging->Children) {
        child->Parent = parent;
        setAttached(child.get(), attached);
        parent->Children.push_back(std::move(child));
    }
    staging->Children.clear();
    renumber(parent, std::size_t(first));
    if (attached) endInsertRows();
}

void TVirtualTreeModel::ReplaceWithChildren(TVirtualNode* node, TVirtualNode* staging)
{
    if (!node || node == m_root.get() || !node->Parent) return;
    TVirtualNode* parent = node->Parent;
    const bool attached = IsAttached(parent);
    const bool inPlace = attached && staging && staging != node && !staging->Children.empty() && node->Children.empty()
        && !(m_tree && m_tree->KeepsRow(node)) && !persistentIndexList().contains(IndexOf(node));
    const int row = node->Row;
    if (!inPlace) {
        // The rows still go where the node was, before the children after it.
        const bool rows = staging && staging != node && staging != parent && !staging->Children.empty();
        DeleteNode(node);
        if (!rows) return;
        const int count = staging->ChildCount();
        if (attached) beginInsertRows(IndexOf(parent), row, row + count - 1);
        for (auto& child : staging->Children) {
            child->Parent = parent;
            setAttached(child.get(), attached);
        }
        parent->Children.insert(parent->Children.begin() + row, std::make_move_iterator(staging->Children.begin()),
                                std::make_move_iterator(staging->Children.end()));
        staging->Children.clear();
        renumber(parent, std::size_t(row));
        if (attached) endInsertRows();
        return;
    }
    if (!m_visibilityChanged.empty()) m_visibilityNodesLost = true;
    emit nodesAboutToBeDeleted(node);
    // The first row takes the node's row: the view hears of a change of that row, which it judges
    // again (shown or hidden), not of a removal.
    std::unique_ptr<TVirtualNode> first = std::move(staging->Children.front());
    staging->Children.erase(staging->Children.begin());
    first->Parent = parent;
    first->Row = row;
    setAttached(first.get(), true);
    std::unique_ptr<TVirtualNode> taken = std::move(parent->Children[std::size_t(row)]);
    parent->Children[std::size_t(row)] = std::move(first);
    emit nodeReplaced(parent->Children[std::size_t(row)].get(), taken.get());
    const QModelIndex changed = createIndex(row, 0, parent->Children[std::size_t(row)].get());
    emit dataChanged(changed, changed);
    taken.reset();
    ++m_inPlaceReplacements;
    if (staging->Children.empty()) return;
    // The others follow it; after the last row (the usual case) no index the view keeps moves.
    const int from = row + 1;
    const int count = staging->ChildCount();
    beginInsertRows(IndexOf(parent), from, from + count - 1);
    for (auto& child : staging->Children) {
        child->Parent = parent;
        setAttached(child.get(), true);
    }
    parent->Children.insert(parent->Children.begin() + from, std::make_move_iterator(staging->Children.begin()),
                            std::make_move_iterator(staging->Children.end()));
    staging->Children.clear();
    renumber(parent, std::size_t(from));
    endInsertRows();
}

void TVirtualTreeModel::DeleteNode(TVirtualNode* node)
{
    if (!node || node == m_root.get() || !node->Parent) return;
    TVirtualNode* parent = node->Parent;
    const int row = node->Row;
    const bool attached = IsAttached(parent);
    if (!m_visibilityChanged.empty()) m_visibilityNodesLost = true;
    emit nodesAboutToBeDeleted(node);
    if (attached) beginRemoveRows(IndexOf(parent), row, row);
    std::unique_ptr<TVirtualNode> taken = std::move(parent->Children[std::size_t(row)]);
    parent->Children.erase(parent->Children.begin() + row);
    renumber(parent, std::size_t(row));
    if (attached) endRemoveRows();
}

bool TVirtualTreeModel::MoveNode(TVirtualNode* node, TVirtualNode* newParent, int position)
{
    if (!node || node == m_root.get() || !node->Parent) return false;
    if (!newParent) newParent = m_root.get();
    for (const TVirtualNode* n = newParent; n; n = n->Parent)
        if (n == node) return false;
    TVirtualNode* oldParent = node->Parent;
    const int row = node->Row;
    const int count = newParent->ChildCount() - (newParent == oldParent ? 1 : 0);
    if (position < 0 || position > count) position = count;
    if (newParent == oldParent && position == row) return true;
    const bool fromTree = IsAttached(oldParent), toTree = IsAttached(newParent);
    auto move = [&] {
        std::unique_ptr<TVirtualNode> taken = std::move(oldParent->Children[std::size_t(row)]);
        oldParent->Children.erase(oldParent->Children.begin() + row);
        renumber(oldParent);
        taken->Parent = newParent;
        if (fromTree != toTree) setAttached(taken.get(), toTree);
        newParent->Children.insert(newParent->Children.begin() + position, std::move(taken));
        renumber(newParent);
    };
    if (fromTree && toTree) {
        // The destination as the model counts it, before the node leaves its place.
        const int destination = newParent == oldParent && position > row ? position + 1 : position;
        if (!beginMoveRows(IndexOf(oldParent), row, row, IndexOf(newParent), destination)) return false;
        move();
        endMoveRows();
    } else if (fromTree) {
        beginRemoveRows(IndexOf(oldParent), row, row);
        move();
        endRemoveRows();
    } else if (toTree) {
        beginInsertRows(IndexOf(newParent), position, position);
        move();
        endInsertRows();
    } else {
        move();
    }
    return true;
}

void TVirtualTreeModel::DeleteChildren(TVirtualNode* node) { TakeChildren(node); }

std::vector<std::unique_ptr<TVirtualNode>> TVirtualTreeModel::TakeChildren(TVirtualNode* node)
{
    std::vector<std::unique_ptr<TVirtualNode>> taken;
    if (!node) node = m_root.get();
    if (node->Children.empty()) return taken;
    if (!m_visibilityChanged.empty()) m_visibilityNodesLost = true;
    for (auto& child : node->Children) emit nodesAboutToBeDeleted(child.get());
    const bool attached = IsAttached(node);
    if (attached) beginRemoveRows(IndexOf(node), 0, node->ChildCount() - 1);
    taken.swap(node->Children);
    if (node == m_root.get()) {
        // Out of the tree, every node at once: the nodes taken keep a mark the tree no longer has.
        m_attachment = newAttachment();
        m_root->Attachment = m_attachment;
    } else if (attached) {
        for (auto& child : taken) setAttached(child.get(), false);
    }
    if (attached) endRemoveRows();
    for (auto& child : taken) child->Parent = nullptr;
    return taken;
}

void TVirtualTreeModel::Clear() { DeleteChildren(m_root.get()); }

void TVirtualTreeModel::SetVisible(TVirtualNode* node, bool visible)
{
    if (!node || node == m_root.get() || node->Visible == visible) return;
    node->Visible = visible;
    const QModelIndex i = IndexOf(node);
    if (!i.isValid()) return;
    if (m_visibilityBatch > 0) {
        if (m_visibilityBefore.try_emplace(node, !visible).second) m_visibilityChanged.emplace_back(node, !visible);
    } else
        emit dataChanged(i, i, {VisibleRole});
}

bool TVirtualTreeModel::VisibleAsTold(const TVirtualNode* node) const
{
    if (m_visibilityBatch > 0 && !m_visibilityBefore.empty()) {
        const auto it = m_visibilityBefore.find(const_cast<TVirtualNode*>(node));
        if (it != m_visibilityBefore.end()) return it->second;
    }
    return node->Visible;
}

void TVirtualTreeModel::EndVisibilityBatch()
{
    if (m_visibilityBatch == 0 || --m_visibilityBatch > 0) return;
    std::vector<std::pair<TVirtualNode*, bool>> changed;
    changed.swap(m_visibilityChanged);
    m_visibilityBefore.clear();
    const bool lost = m_visibilityNodesLost;
    m_visibilityNodesLost = false;
    if (lost) {
        emit visibilityNeedsFullRefresh();
        emit visibilityChanged();
        return;
    }
    if (changed.empty()) return;
    // The changed rows of each parent, parents in the order their first change came.
    std::unordered_map<TVirtualNode*, std::vector<int>> rowsOf;
    std::vector<TVirtualNode*> parents, returned;
    for (const auto& [n, before] : changed) {
        if (!IsAttached(n)) continue; // moved out of the tree meanwhile: no row to tell of
        if (n->Visible == before) {
            // Hidden and shown again: the row stays, but not what was expanded in it.
            if (before) returned.push_back(n);
            continue;
        }
        auto [it, added] = rowsOf.try_emplace(n->Parent);
        if (added) parents.push_back(n->Parent);
        it->second.push_back(n->Row);
    }
    if (m_tree && !returned.empty()) m_tree->ForgetExpansion(returned);
    // Each parent's changed rows in as few ranges as cover no row shown before and after: the
    // proxy passes such a row on to the view, which looks it up among every row it lays out. A
    // range goes on over rows hidden before and after, of which the proxy holds nothing.
    for (TVirtualNode* p : parents) {
        std::vector<int>& rows = rowsOf[p];
        std::sort(rows.begin(), rows.end());
        // The parent of attached nodes: attached itself.
        const QModelIndex parentIndex = p == m_root.get() ? QModelIndex() : createIndex(p->Row, 0, p);
        auto tell = [&](int first, int last) {
            emit dataChanged(index(first, 0, parentIndex), index(last, 0, parentIndex), {VisibleRole});
        };
        int first = rows.front(), last = rows.front();
        for (std::size_t k = 1; k < rows.size(); ++k) {
            const int row = rows[k];
            bool shownBetween = false;
            for (int between = last + 1; between < row && !shownBetween; ++between)
                shownBetween = p->Children[std::size_t(between)]->Visible;
            if (shownBetween) {
                tell(first, last);
                first = row;
            }
            last = row;
        }
        tell(first, last);
    }
    if (!parents.empty()) emit visibilityChanged();
}

void TVirtualTreeModel::NodeChanged(TVirtualNode* node)
{
    if (!node || node == m_root.get()) return;
    const QModelIndex i = IndexOf(node);
    if (i.isValid()) emit dataChanged(i, i);
}

void TVirtualTreeModel::SortChildren(TVirtualNode* node)
{
    TTreeDisplay* display = m_tree ? m_tree->Display() : nullptr;
    if (!display || node->Children.size() < 2) return;
    auto less = [&](TVirtualNode* a, TVirtualNode* b) { return display->CompareNodes(m_tree, a, b) < 0; };
    std::vector<std::unique_ptr<TVirtualNode>> tmp(node->Children.size());
    mergeSort(node->Children, tmp, 0, node->Children.size(), less);
}

void TVirtualTreeModel::Sort(TVirtualNode* node, bool recursive)
{
    if (!node) node = m_root.get();
    if (!IsAttached(node)) {
        // Rows nobody sees yet: no index can point at them.
        std::vector<TVirtualNode*> pending{node};
        while (!pending.empty()) {
            TVirtualNode* n = pending.back();
            pending.pop_back();
            SortChildren(n);
            renumber(n);
            if (recursive)
                for (auto& c : n->Children) pending.push_back(c.get());
        }
        return;
    }
    emit layoutAboutToBeChanged();
    // Remember where every persistent index pointed, by node.
    const QModelIndexList before = persistentIndexList();
    std::vector<TVirtualNode*> nodes;
    nodes.reserve(std::size_t(before.size()));
    for (const QModelIndex& i : before) nodes.push_back(NodeOf(i));

    std::vector<TVirtualNode*> pending{node};
    while (!pending.empty()) {
        TVirtualNode* n = pending.back();
        pending.pop_back();
        SortChildren(n);
        renumber(n);
        if (recursive)
            for (auto& c : n->Children) pending.push_back(c.get());
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (std::size_t k = 0; k < nodes.size(); ++k)
        after.append(nodes[k] ? createIndex(nodes[k]->Row, before[int(k)].column(), nodes[k]) : QModelIndex());
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

QModelIndex TVirtualTreeModel::IndexOf(TVirtualNode* node) const
{
    if (!node || node == m_root.get() || !IsAttached(node)) return {};
    return createIndex(node->Row, 0, node);
}

TVirtualNode* TVirtualTreeModel::NodeOf(const QModelIndex& index) const
{
    if (!index.isValid()) return nullptr;
    return static_cast<TVirtualNode*>(index.internalPointer());
}

QModelIndex TVirtualTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const TVirtualNode* p = parent.isValid() ? NodeOf(parent) : m_root.get();
    if (!p || column != 0 || row < 0 || row >= p->ChildCount()) return {};
    return createIndex(row, 0, p->Children[std::size_t(row)].get());
}

QModelIndex TVirtualTreeModel::parent(const QModelIndex& child) const
{
    TVirtualNode* n = NodeOf(child);
    if (!n || !n->Parent || n->Parent == m_root.get()) return {};
    return createIndex(n->Parent->Row, 0, n->Parent);
}

int TVirtualTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0) return 0;
    const TVirtualNode* p = parent.isValid() ? NodeOf(parent) : m_root.get();
    return p ? p->ChildCount() : 0;
}

int TVirtualTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool TVirtualTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant TVirtualTreeModel::data(const QModelIndex& index, int role) const
{
    TVirtualNode* node = NodeOf(index);
    if (!node) return {};
    TTreeDisplay* display = m_tree ? m_tree->Display() : nullptr;
    switch (role) {
    case Qt::DisplayRole:
        return display ? display->GetText(m_tree, node) : QString();
    case Qt::ToolTipRole: {
        const QString hint = display ? display->GetHint(m_tree, node) : QString();
        if (hint.isEmpty()) return QVariant();
        // Hints hold submission text: shown as written, never as markup.
        if (Qt::mightBeRichText(hint))
            return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(hint.toHtmlEscaped());
        return hint;
    }
    case NodeRole:
        return QVariant::fromValue(static_cast<void*>(node));
    case ImageIndexRole:
        return display ? display->GetImageIndex(m_tree, node, m_tree->IsExpanded(node)) : -1;
    case StateImageIndexRole:
        return display ? display->GetStateImageIndex(m_tree, node, m_tree->IsExpanded(node)) : -1;
    case VisibleRole:
        return node->Visible;
    default:
        return {};
    }
}

Qt::ItemFlags TVirtualTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---------------------------------------------------------------------------------------------

namespace {

// A row's index names its parent node by an id made from the node's address. Qt hashes an index by
// its row, column and id added as they stand, and keeps a persistent index (in such a hash) of every
// row the view holds expanded: addresses of nodes end in the same zero bits and lie close together,
// and as ids they crowded a few slots of the hash, whose look-ups then walked long runs of them
// (a fifth of an Expand All of 70,000 sections). The id is the address multiplied by an odd
// constant and turned half round, so that its low bits are mixed from all of the address's; the
// address comes back by the reverse steps.
constexpr quintptr kIdFactor = 0x9E3779B97F4A7C15u;
constexpr quintptr inverseOf(quintptr odd)
{
    quintptr inverse = odd; // right in the lowest three bits; each step doubles the right bits
    for (int i = 0; i < 5; ++i) inverse *= 2 - odd * inverse;
    return inverse;
}
constexpr quintptr kIdFactorInverse = inverseOf(kIdFactor);
static_assert(kIdFactor * kIdFactorInverse == 1);

constexpr quintptr rowsParentId(const TVirtualNode* parent) { return std::rotr(quintptr(parent) * kIdFactor, 32); }

TVirtualNode* rowsParent(const QModelIndex& index)
{
    return reinterpret_cast<TVirtualNode*>(std::rotl(index.internalId(), 32) * kIdFactorInverse);
}

} // namespace

TVisibleNodesProxy::TVisibleNodesProxy(TVirtualTreeModel* source, QObject* parent)
    : QAbstractProxyModel(parent), m_source(source)
{
    // Connected before the base class connects its own: it answers the first rows inserted with a
    // change of the header, which asks for the rows, before this proxy has taken them in.
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TVisibleNodesProxy::sourceRowsAboutToBeRemoved);
    connect(source, &QAbstractItemModel::rowsInserted, this, &TVisibleNodesProxy::sourceRowsInserted);
    connect(source, &QAbstractItemModel::dataChanged, this, &TVisibleNodesProxy::sourceDataChanged);
    connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this,
            &TVisibleNodesProxy::sourceLayoutAboutToBeChanged);
    connect(source, &QAbstractItemModel::layoutChanged, this, &TVisibleNodesProxy::sourceLayoutChanged);
    connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this,
            [this](const QModelIndex& from, int first, int last, const QModelIndex&, int) {
                sourceRowsAboutToBeMoved(from, first, last);
            });
    connect(source, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int, int, const QModelIndex& to, int row) { sourceRowsMoved(to, row); });
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        unjudge(root());
        endResetModel();
    });
    connect(source, &TVirtualTreeModel::nodesAboutToBeDeleted, this, &TVisibleNodesProxy::nodesGoing);
    connect(source, &TVirtualTreeModel::nodeReplaced, this, &TVisibleNodesProxy::nodeReplaced);
    QAbstractProxyModel::setSourceModel(source);
}

TVirtualNode* TVisibleNodesProxy::root() const { return m_source->RootNode(); }

void TVisibleNodesProxy::forget(const TVirtualNode* parent) const
{
    if (!m_shownLists.empty()) m_shownLists.erase(parent);
}

std::vector<TVirtualNode*>* TVisibleNodesProxy::keptList(const TVirtualNode* parent) const
{
    if (m_shownLists.empty()) return nullptr;
    const auto it = m_shownLists.find(parent);
    return it == m_shownLists.end() ? nullptr : &it->second;
}

void TVisibleNodesProxy::judgeChildren(TVirtualNode* parent) const
{
    if (parent->ChildrenJudged) return;
    int shown = 0;
    for (const auto& c : parent->Children) {
        c->Shown = m_source->VisibleAsTold(c.get());
        shown += c->Shown ? 1 : 0;
    }
    parent->ShownChildren = shown;
    parent->ChildrenJudged = true;
    forget(parent);
}

void TVisibleNodesProxy::unjudge(TVirtualNode* node) const
{
    std::vector<TVirtualNode*> stack{node};
    while (!stack.empty()) {
        TVirtualNode* n = stack.back();
        stack.pop_back();
        // Only a judged node has a list of its shown children.
        if (n->ChildrenJudged) forget(n);
        n->ChildrenJudged = false;
        n->ShownChildren = 0;
        n->Reached = false;
        for (const auto& c : n->Children) stack.push_back(c.get());
    }
}

void TVisibleNodesProxy::unreach(TVirtualNode* node) const
{
    // A node with the mark has it on every node above it: the nodes without it end the walk.
    if (!node->Reached) return;
    std::vector<TVirtualNode*> stack{node};
    while (!stack.empty()) {
        TVirtualNode* n = stack.back();
        stack.pop_back();
        n->Reached = false;
        for (const auto& c : n->Children)
            if (c->Reached) stack.push_back(c.get());
    }
}

bool TVisibleNodesProxy::reachable(TVirtualNode* node) const
{
    // Nothing outside the tree is judged: a staging node's children are not the view's.
    if (!m_source->IsAttached(node)) return false;
    // Up to the root or to a node found reachable before: a walk down a deep chain of nodes goes
    // over each node once, not from each node up to the root again.
    const TVirtualNode* top = root();
    QVarLengthArray<TVirtualNode*, 32> path;
    for (TVirtualNode* n = node; n != top && !n->Reached; n = n->Parent) path.append(n);
    // From the top down, so that a judged node's parent is always judged too: the full refresh
    // reaches every judged node from the root.
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        judgeChildren((*it)->Parent);
        if (!(*it)->Shown) return false;
        (*it)->Reached = true;
    }
    return true;
}

const std::vector<TVirtualNode*>& TVisibleNodesProxy::shownList(TVirtualNode* parent) const
{
    auto [it, added] = m_shownLists.try_emplace(parent);
    if (added || it->second.size() != std::size_t(parent->ShownChildren)) {
        it->second.clear();
        it->second.reserve(std::size_t(parent->ShownChildren));
        for (const auto& c : parent->Children)
            if (c->Shown) it->second.push_back(c.get());
    }
    return it->second;
}

int TVisibleNodesProxy::shownBefore(TVirtualNode* parent, int sourceRow) const
{
    if (parent->ShownChildren == parent->ChildCount()) return sourceRow;
    const std::vector<TVirtualNode*>& shown = shownList(parent);
    const auto at = std::lower_bound(shown.begin(), shown.end(), sourceRow,
                                     [](const TVirtualNode* n, int row) { return n->Row < row; });
    return int(at - shown.begin());
}

int TVisibleNodesProxy::shownRow(TVirtualNode* node) const
{
    judgeChildren(node->Parent);
    return shownBefore(node->Parent, node->Row);
}

TVirtualNode* TVisibleNodesProxy::shownChild(TVirtualNode* parent, int row) const
{
    judgeChildren(parent);
    if (row < 0 || row >= parent->ShownChildren) return nullptr;
    if (parent->ShownChildren == parent->ChildCount()) return parent->Children[std::size_t(row)].get();
    const std::vector<TVirtualNode*>& shown = shownList(parent);
    return std::size_t(row) < shown.size() ? shown[std::size_t(row)] : nullptr;
}

TVirtualNode* TVisibleNodesProxy::nodeOrRoot(const QModelIndex& index) const
{
    if (!index.isValid()) return root();
    if (index.model() != this || index.column() != 0) return nullptr;
    return shownChild(rowsParent(index), index.row());
}

TVirtualNode* TVisibleNodesProxy::NodeOf(const QModelIndex& index) const
{
    return index.isValid() ? nodeOrRoot(index) : nullptr;
}

QModelIndex TVisibleNodesProxy::rowOf(TVirtualNode* node) const
{
    if (node == root()) return {};
    return createIndex(shownRow(node), 0, rowsParentId(node->Parent));
}

QModelIndex TVisibleNodesProxy::IndexOf(TVirtualNode* node) const
{
    if (!node || node == root() || !reachable(node)) return {};
    return rowOf(node);
}

QModelIndex TVisibleNodesProxy::mapToSource(const QModelIndex& proxyIndex) const
{
    TVirtualNode* node = NodeOf(proxyIndex);
    return node ? m_source->createIndex(node->Row, 0, node) : QModelIndex();
}

QModelIndex TVisibleNodesProxy::mapFromSource(const QModelIndex& sourceIndex) const
{
    return IndexOf(m_source->NodeOf(sourceIndex));
}

QModelIndex TVisibleNodesProxy::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0) return {};
    TVirtualNode* p = nodeOrRoot(parent);
    if (!p) return {};
    judgeChildren(p);
    return row < p->ShownChildren ? createIndex(row, 0, rowsParentId(p)) : QModelIndex();
}

QModelIndex TVisibleNodesProxy::parent(const QModelIndex& child) const
{
    if (!child.isValid()) return {};
    return rowOf(rowsParent(child));
}

QModelIndex TVisibleNodesProxy::sibling(int row, int column, const QModelIndex& index) const
{
    if (!index.isValid() || column != 0 || row < 0) return {};
    TVirtualNode* p = rowsParent(index);
    judgeChildren(p);
    return row < p->ShownChildren ? createIndex(row, 0, rowsParentId(p)) : QModelIndex();
}

int TVisibleNodesProxy::rowCount(const QModelIndex& parent) const
{
    TVirtualNode* p = nodeOrRoot(parent);
    if (!p) return 0;
    judgeChildren(p);
    return p->ShownChildren;
}

int TVisibleNodesProxy::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() && !NodeOf(parent) ? 0 : 1;
}

bool TVisibleNodesProxy::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

Qt::ItemFlags TVisibleNodesProxy::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

std::pair<int, int> TVisibleNodesProxy::judgeRows(TVirtualNode* parent, int first, int last, bool tell)
{
    const QModelIndex parentRow = tell ? rowOf(parent) : QModelIndex();
    int at = shownBefore(parent, first); // the row the next shown node has
    int keptFirst = -1, keptLast = -1;
    std::vector<TVirtualNode*> run;
    for (int r = first; r <= last;) {
        TVirtualNode* c = parent->Children[std::size_t(r)].get();
        const bool visible = m_source->VisibleAsTold(c);
        if (c->Shown == visible) {
            if (c->Shown) {
                if (keptFirst < 0) keptFirst = at;
                keptLast = at++;
            }
            ++r;
            continue;
        }
        // The nodes that change the same way from here on, over rows hidden before and after
        // (which hold no row of the view): one run of rows of the view.
        const bool show = visible;
        run.clear();
        for (; r <= last; ++r) {
            TVirtualNode* d = parent->Children[std::size_t(r)].get();
            const bool dVisible = m_source->VisibleAsTold(d);
            if (d->Shown == dVisible) {
                if (d->Shown) break;
                continue;
            }
            if (dVisible != show) break;
            run.push_back(d);
        }
        const int count = int(run.size());
        // A list of the parent's shown children is kept up to date in place: a parent with
        // hidden children that gains or loses rows one at a time does not make it again each time.
        std::vector<TVirtualNode*>* list = keptList(parent);
        if (show) {
            if (tell) beginInsertRows(parentRow, at, at + count - 1);
            for (TVirtualNode* d : run) d->Shown = true;
            parent->ShownChildren += count;
            if (list) list->insert(list->begin() + at, run.begin(), run.end());
            if (tell) endInsertRows();
            at += count;
        } else {
            if (tell) beginRemoveRows(parentRow, at, at + count - 1);
            for (TVirtualNode* d : run) {
                d->Shown = false;
                unreach(d);
            }
            parent->ShownChildren -= count;
            if (list) list->erase(list->begin() + at, list->begin() + at + count);
            if (tell) endRemoveRows();
        }
    }
    return {keptFirst, keptLast};
}

void TVisibleNodesProxy::RefreshVisibility()
{
    ++m_refreshes;
    // Parents before their children: a row the pass hides takes its subtree out of the view.
    std::vector<std::pair<TVirtualNode*, bool>> stack{{root(), true}};
    while (!stack.empty()) {
        const auto [p, tell] = stack.back();
        stack.pop_back();
        if (!p->ChildrenJudged) continue;
        if (!p->Children.empty()) judgeRows(p, 0, p->ChildCount() - 1, tell);
        for (const auto& c : p->Children)
            if (c->ChildrenJudged) stack.emplace_back(c.get(), tell && c->Shown);
    }
}

void TVisibleNodesProxy::sourceRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    TVirtualNode* p = parent.isValid() ? m_source->NodeOf(parent) : root();
    if (!p || !p->ChildrenJudged) return; // the view knows nothing below it
    std::vector<TVirtualNode*> going;
    for (int r = first; r <= last; ++r)
        if (TVirtualNode* c = p->Children[std::size_t(r)].get(); c->Shown) going.push_back(c);
    if (going.empty()) return;
    // The shown ones among them are one run of rows of the view.
    const bool tell = reachable(p);
    const int at = shownBefore(p, first);
    if (tell) beginRemoveRows(rowOf(p), at, at + int(going.size()) - 1);
    for (TVirtualNode* c : going) {
        c->Shown = false;
        unreach(c);
    }
    p->ShownChildren -= int(going.size());
    if (std::vector<TVirtualNode*>* list = keptList(p))
        list->erase(list->begin() + at, list->begin() + at + std::ptrdiff_t(going.size()));
    if (tell) endRemoveRows();
}

void TVisibleNodesProxy::sourceRowsInserted(const QModelIndex& parent, int first, int last)
{
    TVirtualNode* p = parent.isValid() ? m_source->NodeOf(parent) : root();
    if (!p) return;
    // Whatever the new nodes were told before (a subtree moved out of the tree and back) is
    // judged afresh.
    for (int r = first; r <= last; ++r) {
        TVirtualNode* c = p->Children[std::size_t(r)].get();
        unjudge(c);
        c->Shown = false;
    }
    // A list kept of the parent's shown children stays right: the new nodes are not in it yet.
    if (!p->ChildrenJudged) return;
    judgeRows(p, first, last, reachable(p));
}

void TVisibleNodesProxy::sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                           const QList<int>& roles)
{
    TVirtualNode* first = m_source->NodeOf(topLeft);
    if (!first || !first->Parent || !bottomRight.isValid()) return;
    TVirtualNode* p = first->Parent;
    if (!p->ChildrenJudged) return;
    const bool tell = reachable(p);
    std::pair<int, int> kept{-1, -1};
    // Only a change of visibility moves rows: a repaint inside a visibility batch leaves the batch's
    // changes to its end.
    if (roles.contains(TVirtualTreeModel::VisibleRole)) {
        kept = judgeRows(p, topLeft.row(), bottomRight.row(), tell);
    } else {
        for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
            if (!p->Children[std::size_t(r)]->Shown) continue;
            const int row = shownBefore(p, r);
            if (kept.first < 0) kept.first = row;
            kept.second = row;
        }
    }
    // The rows shown before and after have changed for the view.
    if (tell && kept.first >= 0)
        emit dataChanged(createIndex(kept.first, 0, rowsParentId(p)), createIndex(kept.second, 0, rowsParentId(p)),
                         roles);
}

void TVisibleNodesProxy::sourceLayoutAboutToBeChanged()
{
    emit layoutAboutToBeChanged();
    m_keptRows = persistentIndexList();
    m_keptNodes.clear();
    m_keptNodes.reserve(std::size_t(m_keptRows.size()));
    for (const QModelIndex& i : m_keptRows) m_keptNodes.push_back(NodeOf(i));
}

void TVisibleNodesProxy::sourceLayoutChanged()
{
    m_shownLists.clear();
    QModelIndexList now;
    now.reserve(m_keptRows.size());
    for (TVirtualNode* n : m_keptNodes) now.append(IndexOf(n));
    changePersistentIndexList(m_keptRows, now);
    m_keptRows.clear();
    m_keptNodes.clear();
    emit layoutChanged();
}

void TVisibleNodesProxy::sourceRowsAboutToBeMoved(const QModelIndex& from, int first, int last)
{
    sourceLayoutAboutToBeChanged();
    TVirtualNode* p = from.isValid() ? m_source->NodeOf(from) : root();
    m_moving.clear();
    for (int r = first; r <= last; ++r) {
        TVirtualNode* c = p->Children[std::size_t(r)].get();
        unreach(c); // wherever it goes
        const bool shown = p->ChildrenJudged && c->Shown;
        if (shown) --p->ShownChildren;
        m_moving.emplace_back(c, p->ChildrenJudged ? shown : m_source->VisibleAsTold(c));
    }
    forget(p);
}

void TVisibleNodesProxy::sourceRowsMoved(const QModelIndex& to, int)
{
    TVirtualNode* p = to.isValid() ? m_source->NodeOf(to) : root();
    forget(p);
    for (auto [node, shown] : m_moving) {
        if (!p->ChildrenJudged) {
            // Below a parent never judged nothing is: its rows are judged when first asked for.
            unjudge(node);
            continue;
        }
        node->Shown = shown;
        if (shown) ++p->ShownChildren;
    }
    m_moving.clear();
    sourceLayoutChanged();
}

void TVisibleNodesProxy::nodesGoing(TVirtualNode* node)
{
    // The parent's list loses the node with its row (sourceRowsAboutToBeRemoved, nodeReplaced).
    if (m_shownLists.empty()) return;
    for (TVirtualNode* n = node; n; n = TVirtualStringTree::GetNext(n, node)) forget(n);
}

void TVisibleNodesProxy::nodeReplaced(TVirtualNode* replacement, TVirtualNode* replaced)
{
    // The replacement holds the row the view was told of, judged here; the row's dataChanged
    // that follows repaints it.
    unjudge(replacement);
    TVirtualNode* p = replacement->Parent;
    replacement->Shown = replaced->Shown;
    forget(p);
    if (p->ChildrenJudged) judgeRows(p, replacement->Row, replacement->Row, reachable(p));
}

// ---------------------------------------------------------------------------------------------

TVirtualStringTree::TVirtualStringTree(QWidget* parent)
    : QTreeView(parent), m_model(new TVirtualTreeModel(this)), m_proxy(new TVisibleNodesProxy(m_model, this)),
      m_delegate(new TNodeDelegate(this)), m_flashTimer(new QTimer(this))
{
    connect(m_model, &TVirtualTreeModel::visibilityNeedsFullRefresh, m_proxy, &TVisibleNodesProxy::RefreshVisibility);
    setModel(m_proxy);
    setItemDelegate(m_delegate);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    // The column is as wide as its widest shown text: a long caption scrolls sideways (scroll
    // bar, Shift+wheel) instead of being cut at the pane's edge.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The rows on screen are measured, not a thousand around them: a large tree lays its rows
    // out again whenever the window is served during a long walk, and measuring that many texts
    // each time would cost more than the walk. A scroll measures the rows it brings in.
    header()->setResizeContentsPrecision(0);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { header()->resizeSections(QHeaderView::ResizeToContents); });
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setExpandsOnDoubleClick(true);
    setIconSize(QSize(kImageSize, kImageSize));

    m_flashTimer->setSingleShot(true);
    m_flashTimer->setInterval(500);
    connect(m_flashTimer, &QTimer::timeout, viewport(), qOverload<>(&QWidget::update));
    connect(m_model, &TVirtualTreeModel::nodesAboutToBeDeleted, this, [this](TVirtualNode* node) {
        if (m_flashRequests.empty()) return;
        for (TVirtualNode* n = node; n; n = GetNext(n, node)) m_flashRequests.erase(n);
    });

    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) {
        if (TVirtualNode* n = NodeOfViewIndex(i)) emit nodeExpanded(n);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
        if (TVirtualNode* n = NodeOfViewIndex(i)) emit nodeCollapsed(n);
    });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        if (TVirtualNode* n = NodeOfViewIndex(i)) emit nodeClicked(n);
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        if (TVirtualNode* n = NodeOfViewIndex(i)) emit nodeDoubleClicked(n);
    });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { emit focusedNodeChanged(NodeOfViewIndex(current)); });
}

void TVirtualStringTree::wheelEvent(QWheelEvent* event)
{
    const QPoint angle = event->angleDelta();
    if ((event->modifiers() & Qt::ShiftModifier) && angle.x() == 0 && angle.y() != 0) {
        const QPoint pixels = event->pixelDelta();
        QWheelEvent sideways(event->position(), event->globalPosition(), QPoint(pixels.y(), 0), QPoint(angle.y(), 0),
                             event->buttons(), event->modifiers() & ~Qt::ShiftModifier, event->phase(),
                             event->inverted(), event->source());
        QCoreApplication::sendEvent(horizontalScrollBar(), &sideways);
        event->setAccepted(sideways.isAccepted());
        return;
    }
    QTreeView::wheelEvent(event);
}

TVirtualStringTree::~TVirtualStringTree()
{
    // The view goes first, so that nothing asks the display or the model while they go.
    setModel(nullptr);
}

void TVirtualStringTree::SetDisplay(std::shared_ptr<TTreeDisplay> display)
{
    m_display = std::move(display);
    viewport()->update();
}

TVirtualNode* TVirtualStringTree::GetNext(TVirtualNode* node, TVirtualNode* within)
{
    if (!node) return nullptr;
    if (TVirtualNode* c = node->FirstChild()) return c;
    return GetNextSkippingChildren(node, within);
}

TVirtualNode* TVirtualStringTree::GetNextSkippingChildren(const TVirtualNode* node, const TVirtualNode* within)
{
    for (const TVirtualNode* n = node; n && n != within; n = n->Parent)
        if (TVirtualNode* s = n->NextSibling()) return s;
    return nullptr;
}

void TVirtualStringTree::Walk(TVirtualNode* node, const std::function<void(TVirtualNode*)>& visit) const
{
    std::vector<TVirtualNode*> stack;
    if (node)
        stack.push_back(node);
    else
        for (auto it = RootNode()->Children.rbegin(); it != RootNode()->Children.rend(); ++it)
            stack.push_back(it->get());
    while (!stack.empty()) {
        TVirtualNode* n = stack.back();
        stack.pop_back();
        visit(n);
        for (auto it = n->Children.rbegin(); it != n->Children.rend(); ++it) stack.push_back(it->get());
    }
}

QModelIndex TVirtualStringTree::ViewIndexOf(TVirtualNode* node) const { return m_proxy->IndexOf(node); }

bool TVirtualStringTree::KeepsRow(TVirtualNode* node) const
{
    const QModelIndex i = ViewIndexOf(node);
    if (!i.isValid()) return false;
    const QItemSelectionModel* selection = selectionModel();
    if (selection && (selection->currentIndex() == i || selection->isSelected(i))) return true;
    if (isExpanded(i)) return true;
    return QApplication::mouseButtons() != Qt::NoButton && indexAt(viewport()->mapFromGlobal(QCursor::pos())) == i;
}

TVirtualNode* TVirtualStringTree::NodeOfViewIndex(const QModelIndex& index) const
{
    if (!index.isValid()) return nullptr;
    return m_proxy->NodeOf(index);
}

bool TVirtualStringTree::IsExpanded(TVirtualNode* node) const
{
    const QModelIndex i = ViewIndexOf(node);
    return i.isValid() && isExpanded(i);
}

void TVirtualStringTree::SetExpanded(TVirtualNode* node, bool expanded)
{
    const QModelIndex i = ViewIndexOf(node);
    if (i.isValid()) setExpanded(i, expanded);
}

TVirtualNode* TVirtualStringTree::FocusedNode() const { return NodeOfViewIndex(currentIndex()); }

void TVirtualStringTree::SetFocusedNode(TVirtualNode* node)
{
    const QModelIndex i = ViewIndexOf(node);
    if (!i.isValid()) {
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
        return;
    }
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
}

void TVirtualStringTree::BeginUpdate()
{
    if (m_updateCount++ == 0) setUpdatesEnabled(false);
}

void TVirtualStringTree::EndUpdate()
{
    if (m_updateCount == 0) return;
    if (--m_updateCount == 0) {
        setUpdatesEnabled(true);
        viewport()->update();
    }
}

TVirtualNode* TVirtualStringTree::NodeAt(const QPoint& pos) const { return NodeOfViewIndex(indexAt(pos)); }

void TVirtualStringTree::ForgetExpansion(const std::vector<TVirtualNode*>& nodes)
{
    const QSignalBlocker quiet(this);
    // With the rows due to be laid out again, collapsing a row the view has not laid out (one
    // below a collapsed node) still forgets it.
    scheduleDelayedItemsLayout();
    for (TVirtualNode* top : nodes)
        Walk(top, [this](TVirtualNode* n) {
            const QModelIndex i = ViewIndexOf(n);
            if (i.isValid() && isExpanded(i)) collapse(i);
        });
}

void TVirtualStringTree::StartFlashTimer() { m_flashTimer->start(); }

void TVirtualStringTree::FlashNode(const TVirtualNode* node)
{
    if (node) m_flashRequests.insert(node);
}

bool TVirtualStringTree::TakeFlashRequest(const TVirtualNode* node) { return m_flashRequests.erase(node) > 0; }

void TVirtualStringTree::HoldLayout()
{
    if (m_layoutHeld++ == 0) header()->installEventFilter(this);
}

void TVirtualStringTree::ReleaseLayout()
{
    if (m_layoutHeld == 0) return;
    // The timers put off are still running: they fire at the next event served.
    if (--m_layoutHeld == 0) header()->removeEventFilter(this);
}

void TVirtualStringTree::doItemsLayout()
{
    ++m_layouts;
    QTreeView::doItemsLayout();
}

void TVirtualStringTree::HoldGeometries() { ++m_geometriesHeld; }

void TVirtualStringTree::ReleaseGeometries()
{
    if (m_geometriesHeld == 0) return;
    if (--m_geometriesHeld == 0 && m_geometriesPending) updateGeometries();
}

void TVirtualStringTree::updateGeometries()
{
    if (m_geometriesHeld > 0) {
        m_geometriesPending = true;
        return;
    }
    m_geometriesPending = false;
    ++m_geometryUpdates;
    QTreeView::updateGeometries();
}

void TVirtualStringTree::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (m_geometriesPending) {
        m_geometriesPending = false;
        ++m_geometryUpdates;
        QTreeView::updateGeometries();
    }
    QTreeView::scrollTo(index, hint);
}

void TVirtualStringTree::timerEvent(QTimerEvent* event)
{
    if (m_layoutHeld > 0 && m_updateCount > 0) return;
    QTreeView::timerEvent(event);
}

bool TVirtualStringTree::eventFilter(QObject* watched, QEvent* event)
{
    // Only the header is watched, and only while the layout is held.
    if (watched == header()) return event->type() == QEvent::Timer && m_layoutHeld > 0 && m_updateCount > 0;
    return QTreeView::eventFilter(watched, event);
}

void TVirtualStringTree::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (TVirtualNode* n = FocusedNode()) {
            emit enterPressed(n);
            event->accept();
            return;
        }
    }
    if (event->key() == Qt::Key_Asterisk) {
        // "*" expands the focused node's subtree as "Expand All" does: the lazily filled nodes
        // fill one after the other with their files loaded ahead, the rows are laid out once and
        // the window is served on the way, under the busy cursor. Nothing while another long step
        // runs.
        event->accept();
        TVirtualNode* n = FocusedNode();
        if (!n || BusyGuard::IsBusy()) return;
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        ExpandAllTocNode(this, n);
        QGuiApplication::restoreOverrideCursor();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TVirtualStringTree::mousePressEvent(QMouseEvent* event)
{
    TVirtualNode* n = NodeAt(event->position().toPoint());
    QTreeView::mousePressEvent(event);
    emit mousePressedAt(n, event->button());
}

TVirtualNode* AddKindNode(TVirtualStringTree* tree, TVirtualNode* parent, TNodeType type)
{
    TVirtualNode* node = nullptr;
    if (tree) {
        node = tree->AddChild(parent);
    } else {
        auto added = std::make_unique<TVirtualNode>();
        added->Parent = parent;
        added->Row = parent->ChildCount();
        node = parent->Children.emplace_back(std::move(added)).get();
    }
    node->Data.NodeType = type;
    return node;
}
