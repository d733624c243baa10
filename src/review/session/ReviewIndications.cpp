/*
 * Keeps a list of the tree nodes that can carry review information and writes the notes, tasks and
 * statuses reported by the server into the records of those nodes. A fill walks the tree, builds a
 * key for each candidate node and appends an item pointing at the node's record, which it resets.
 * The update functions then find items by key, so a fill has to come before them. Both sides are
 * compared through one text form of the key, which the list indexes on the first lookup. Items
 * hold bare pointers into the tree and have to be removed before their nodes are freed.
 */
#include "review/session/ReviewIndications.h"

#include "common/ProgramLog.h"
#include "parsing/DocumentLocation.h"
#include "parsing/ParseModule.h"
#include "review/TesselInterface.h"
#include "foundation/md5.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include <QSet>

#include <algorithm>
#include <exception>

namespace {

void addName(QString& names, const QString& name)
{
    if (names.contains(name)) return;
    names = names.isEmpty() ? name : names + QLatin1Char(',') + name;
}

bool underCurrentView(const TVirtualStringTree* tree, const TVirtualNode* node)
{
    return IsNodeUnderCurrentView(tree, node);
}

void resetRecord(TItemNodeInfo& r, const QString& notReviewed, bool underCurrent)
{
    r.HasNotes = false;
    r.HasTasks = false;
    r.HasRegulatoryApproved = false;
    r.DocumentHasNotes = false;
    r.DocumentHasTasks = false;
    TItemNodeTexts& texts = r.EditTexts();
    texts.MyOpenNoteCount = QStringLiteral("0");
    texts.MyOpenTaskCount = QStringLiteral("0");
    texts.UserName.clear();
    texts.ReviewStatus = notReviewed;
    texts.DocumentReviewStatus = notReviewed;
    r.UnderCurrentView = underCurrent;
}

// Decides for one node whether it gets an item, and makes it. `subTree`: the rules of the
// sub-tree fill.
void visitNode(const TReviewKeyContext& ctx, TVirtualStringTree* tree, TVirtualNode* node, TReviewStatusItemList& list,
               const QString& notReviewed, bool subTree)
{
    TItemNodeInfo& r = node->Data;
    // This runs before the checks below, so a node that already has an item also loses its names
    // and status, while its HasNotes, HasTasks and open counts stay until an update writes them.
    if (!subTree) {
        TItemNodeTexts& texts = r.EditTexts();
        texts.UserName.clear();
        texts.ReviewStatus = notReviewed;
    }
    const bool neesApp = ctx.BackboneType == btNeeSApp;
    const bool neesSubm = ctx.BackboneType == btNeeSSubm;
    // `test` asks for the duplicate check. `nodeUnder` goes to the record and `itemUnder` to the
    // item, and the two can differ: a file in a sub-tree fill gets true in its record and false in
    // its item.
    bool make = false, test = true, nodeUnder = false, itemUnder = false;
    switch (r.NodeType) {
    case ntLeaf:
        make = true;
        nodeUnder = itemUnder = underCurrentView(tree, node);
        break;
    case ntPhysicsFile:
        make = subTree ? neesApp : (neesApp || neesSubm);
        nodeUnder = true;
        itemUnder = !subTree;
        // A sub-tree fill skips the duplicate check for files and folders, so filling the same
        // node twice without RemoveNodes in between gives each of them a second item.
        test = !subTree;
        break;
    case ntPhysicsFolder:
        make = neesApp;
        itemUnder = true;
        test = !subTree;
        break;
    case ntSubmission:
    case ntSTFCompositeSection:
    case ntSTFSection:
    case ntSTFLeaf:
        make = true;
        break;
    case ntSection:
        // A section gets an item only outside the current view, whereas a leaf gets one in either
        // case and just notes which it is.
        make = !underCurrentView(tree, node);
        break;
    default:
        break;
    }
    if (!make) return;
    std::unique_ptr<TAnnotatedObject> key = GetAnnotatedObject(ctx, r);
    // Without a key there is nothing to match against the server's answer, so the node gets no
    // item and its record is not reset.
    if (!key) return;
    if (test && list.IsReviewStatusItemExist(*key, &r)) return;
    auto item = std::make_unique<TReviewStatusItem>();
    switch (r.NodeType) {
    case ntLeaf:
        item->LeafTitle = r.LeafInfo ? r.LeafInfo->title : QString();
        break;
    case ntPhysicsFile:
        item->LeafTitle = r.ANeESObj ? r.ANeESObj->DisplayString : QString();
        break;
    case ntPhysicsFolder:
        item->SectionTitle = r.ANeESObj ? r.ANeESObj->DisplayString : QString();
        break;
    case ntSection:
        item->SectionTitle = r.SectionInfo ? r.SectionInfo->FriendlyName : QString();
        break;
    case ntSTFCompositeSection:
    case ntSTFSection:
        // The key built above already carries the section name for the STF kinds, so the title is
        // taken from it and not from the record.
        item->SectionTitle = key->sectionName;
        break;
    case ntSTFLeaf:
        if (const TSTFDocContent* entry = ReviewStudyDocEntry(r); entry && entry->LinkLeafInfo)
            item->LeafTitle = entry->LinkLeafInfo->title;
        break;
    default:
        break;
    }
    item->AnnotatedObject = *key;
    item->ItemNodeInfo = &r;
    item->Tree = tree;
    item->UnderCurrentView = itemUnder;
    // The reset waits until a new item is certain. Before the duplicate check it would wipe the
    // indications already written to a record that is in the list.
    resetRecord(r, notReviewed, nodeUnder);
    list.Append(std::move(item));
}

void visitBelow(const TReviewKeyContext& ctx, TVirtualStringTree* tree, TVirtualNode* node, TReviewStatusItemList& list,
                const QString& notReviewed)
{
    // For a child S with children A and B the visits run A, B, S, and new items enter the list in
    // that order.
    for (const auto& child : node->Children) {
        visitBelow(ctx, tree, child.get(), list, notReviewed);
        visitNode(ctx, tree, child.get(), list, notReviewed, true);
    }
}

bool hasIndication(const QString& count, const QString& openCount, const QString& showClosed)
{
    // With showClosed "0", a count of "5" and an openCount of "0" give false; with showClosed "1"
    // the same counts give true. An empty openCount is taken as nothing open.
    if (showClosed == QLatin1String("0") && (openCount.isEmpty() || openCount == QLatin1String("0"))) return false;
    return count != QLatin1String("0");
}

} // namespace

// Joins only the fields that matter for the kind: a "Document" key leaves out its section name, a
// "Leaf" key includes it. The type comes first, so keys of different kinds stay apart even when
// their other fields agree.
QString ReviewKeyMatchText(const TAnnotatedObject& k)
{
    const QString& t = k.objectType;
    // The separator keeps the field borders: without it "1" followed by "23" would give the same
    // text as "12" followed by "3".
    const QChar sep(0x1f);
    const QString common = t + sep + k.ectdNum + sep + k.ectdSeqNum + sep + k.ApplicationRegion;
    if (t == QLatin1String("Leaf") || t == QLatin1String("NeeSLeaf") || t == QLatin1String("STFLeaf")
        || t == QLatin1String("STFSection") || t == QLatin1String("STFComposite"))
        return common + sep + k.sectionName + sep + k.leafId + sep + k.relativePath;
    if (t == QLatin1String("Section") || t == QLatin1String("NeeSSection"))
        return common + sep + k.sectionName + sep + k.relativePath;
    if (t == QLatin1String("Document")) return common + sep + k.relativePath;
    if (t == QLatin1String("Module")) return common + sep + k.sectionName;
    if (t == QLatin1String("Submission")) return common;
    return {};
}

// ---- The item list ----

void TReviewStatusItemList::Clear()
{
    m_items.clear();
    m_byRecord.clear();
    m_byKey.clear();
    m_byKeyValid = false;
}

void TReviewStatusItemList::Append(std::unique_ptr<TReviewStatusItem> Item)
{
    if (!Item) return;
    // The indexes hold the bare pointer, taken before the move below. It stays valid when m_items
    // grows, because the vector moves the owning pointers and not the items.
    m_byRecord.insert(Item->ItemNodeInfo, Item.get());
    // An index that is not built yet needs no upkeep, since Matching builds it from m_items. Once
    // built, it has to be extended here or the new item would never be found.
    if (m_byKeyValid) {
        const QString text = ReviewKeyMatchText(Item->AnnotatedObject);
        if (!text.isEmpty()) m_byKey.insert(text, Item.get());
    }
    m_items.push_back(std::move(Item));
}

bool TReviewStatusItemList::IsReviewStatusItemExist(const TAnnotatedObject& AnnoObj,
                                                    const TItemNodeInfo* ItemNodeInfo) const
{
    if (!ItemNodeInfo) return false;
    // Entries with the same record lie next to each other in a QMultiHash, so the loop can stop at
    // the first other record. The key has to agree too: a node whose key has changed since its
    // item was made counts as not listed.
    for (auto it = m_byRecord.constFind(ItemNodeInfo); it != m_byRecord.cend() && it.key() == ItemNodeInfo; ++it) {
        if (it.value()->AnnotatedObject.EqualTo(&AnnoObj)) return true;
    }
    return false;
}

void TReviewStatusItemList::RemoveNodes(const TVirtualNode* Node)
{
    // The walk below reads the nodes themselves, so this has to run while the whole subtree is
    // still alive.
    if (!Node || m_items.empty()) return;
    // The records of the subtree that have items (a record is the data of its node).
    QSet<const TItemNodeInfo*> gone;
    std::vector<const TVirtualNode*> stack{Node};
    while (!stack.empty()) {
        const TVirtualNode* n = stack.back();
        stack.pop_back();
        if (m_byRecord.contains(&n->Data)) gone.insert(&n->Data);
        for (const auto& child : n->Children) stack.push_back(child.get());
    }
    if (gone.isEmpty()) return;
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                                 [&gone](const std::unique_ptr<TReviewStatusItem>& item) {
                                     return gone.contains(item->ItemNodeInfo);
                                 }),
                  m_items.end());
    // Both indexes still point at the items just destroyed. The record index is rebuilt at once
    // because the duplicate check reads it directly; the key index is only marked invalid, and the
    // next Matching rebuilds it.
    m_byRecord.clear();
    for (const auto& item : m_items) m_byRecord.insert(item->ItemNodeInfo, item.get());
    m_byKey.clear();
    m_byKeyValid = false;
}

bool TReviewStatusItemList::HoldsTree(const QTreeView* Tree) const
{
    for (const auto& item : m_items)
        if (item->Tree == Tree) return true;
    return false;
}

QList<TReviewStatusItem*> TReviewStatusItemList::Matching(const TAnnotatedObject& Key) const
{
    // The first lookup after Clear or RemoveNodes builds the index. This const method therefore
    // writes to the list, and two threads must not use one list at the same time.
    if (!m_byKeyValid) {
        m_byKey.clear();
        for (const auto& item : m_items) {
            const QString text = ReviewKeyMatchText(item->AnnotatedObject);
            if (!text.isEmpty()) m_byKey.insert(text, item.get());
        }
        m_byKeyValid = true;
    }
    const QString text = ReviewKeyMatchText(Key);
    if (text.isEmpty()) return {};
    QList<TReviewStatusItem*> found = m_byKey.values(text);
    // QMultiHash gives the latest insertion first.
    std::reverse(found.begin(), found.end());
    return found;
}

// ---- Filling ----

void FillInReviewStatusItemList(const TReviewKeyContext& Ctx, TVirtualStringTree* TreeView,
                                TReviewStatusItemList& AReviewStatusItems, const QString& NotReviewed)
{
    if (!TreeView) return;
    TreeView->Walk(nullptr,
                   [&](TVirtualNode* node) { visitNode(Ctx, TreeView, node, AReviewStatusItems, NotReviewed, false); });
}

void FillInReviewStatusItemList(const TReviewKeyContext& Ctx, TVirtualStringTree* TreeView, TVirtualNode* ANode,
                                TReviewStatusItemList& ReviewStatusItems, const QString& NotReviewed)
{
    if (!TreeView || !ANode) return;
    visitBelow(Ctx, TreeView, ANode, ReviewStatusItems, NotReviewed);
}

// ---- Applying ----

void UpdateNoteIndication(const QList<TNoteIndication>& Indications, const TReviewStatusItemList& Items,
                          const QString& ShowClosedIndication)
{
    for (const TNoteIndication& ind : Indications) {
        // One indication can match several items, and each of their records receives it. Names add
        // up over the indications, while the count and the flag are overwritten, so the last
        // indication for a key decides them.
        for (TReviewStatusItem* item : Items.Matching(ind.AnnotatedObject)) {
            TItemNodeInfo* r = item->ItemNodeInfo;
            if (!r) continue;
            addName(r->EditTexts().UserName, ind.author);
            r->EditTexts().MyOpenNoteCount = ind.myOpenNoteCount;
            r->HasNotes = hasIndication(ind.count, ind.openNoteCount, ShowClosedIndication);
        }
    }
}

void UpdateTaskIndication(const QList<TTaskIndication>& Indications, const TReviewStatusItemList& Items,
                          const QString& ShowClosedIndication)
{
    for (const TTaskIndication& ind : Indications) {
        for (TReviewStatusItem* item : Items.Matching(ind.AnnotatedObject)) {
            TItemNodeInfo* r = item->ItemNodeInfo;
            if (!r) continue;
            // UserName is shared with the note and status updates, so these names join those
            // already there; only a fill empties the text.
            addName(r->EditTexts().UserName, ind.createdBy);
            addName(r->EditTexts().UserName, ind.assignedTo);
            r->EditTexts().MyOpenTaskCount = ind.myOpenTaskCount;
            r->HasTasks = hasIndication(ind.count, ind.openTaskCount, ShowClosedIndication);
        }
    }
}

void UpdateReviewStatusIndication(const QList<TReviewStatusIndication>& Indications, const TReviewStatusItemList& Items)
{
    for (const TReviewStatusIndication& ind : Indications) {
        // An empty status is passed over, so the record keeps the status it has, which after a
        // fill is the not-reviewed one.
        if (ind.status.isEmpty()) continue;
        for (TReviewStatusItem* item : Items.Matching(ind.AnnotatedObject)) {
            // Catching inside the loop lets the remaining items still get their status when one of
            // them fails.
            try {
                TItemNodeInfo* r = item->ItemNodeInfo;
                if (!r) continue;
                item->userName = ind.userName;
                r->EditTexts().ReviewStatus = ind.status;
                addName(r->EditTexts().UserName, ind.userName);
            } catch (const std::exception& e) {
                WriteLog(QStringLiteral("update review status indication WithTimeStamp excpetion: ")
                         + QString::fromUtf8(e.what()));
            }
        }
    }
}
