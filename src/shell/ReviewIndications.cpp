/*
 * Links the nodes of the review trees with the review data that arrives as indications. For a node
 * it builds a key from the node's record, its neighbours above and the document values in
 * TReviewKeyContext, and stores it in an item that points back at the record. The Update functions
 * turn an indication's key into match text, find the items with equal text and write names, counts
 * and status into their records. So a tree has to be filled before indications are applied, and
 * RemoveNodes has to run while the nodes it is given still exist, because items hold plain
 * pointers into node data.
 */
#include "shell/ReviewIndications.h"

#include "foundation/ProgramLog.h"
#include "parsing/DocumentLocation.h"
#include "parsing/ParseModule.h"
#include "review/TesselInterface.h"
#include "search/md5.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include <QSet>

#include <algorithm>
#include <exception>

namespace {

// The node's parent in the tree; null for a top-level node.
const TVirtualNode* parentOf(const TVirtualNode* node)
{
    // The tree's root node has no parent of its own, so a parent whose Parent is null is that root
    // and is not handed out as a real node.
    return node && node->Parent && node->Parent->Parent ? node->Parent : nullptr;
}

bool isKind(const TVirtualNode* node, TNodeType kind) { return node && node->Data.NodeType == kind; }

QString sequenceOf(const TSubmissionInfo* s) { return s ? s->SequenceNumber : QString(); }

// The document entry a study record points at, or null without study data or with an index outside
// the list. In a list of 3 entries, index 2 gives the last one, while 3 and -1 give null.
const TSTFDocContent* docEntryOf(const TItemNodeInfo& r)
{
    if (!r.STFLeafInfo) return nullptr;
    const auto& list = r.STFLeafInfo->STFDocContentList;
    if (r.STFDocContentIndex < 0 || std::size_t(r.STFDocContentIndex) >= list.size()) return nullptr;
    return list[std::size_t(r.STFDocContentIndex)];
}

QString studyTagText(const TItemNodeInfo& r)
{
    const QString standIn = QString::fromLatin1(TSTFLeafInfo::StandInCategoryText);
    const TSTFDocContent* entry = docEntryOf(r);
    if (!entry) return standIn;
    const std::vector<TSTFFileTag*>* tags = &entry->STFFileTagList;
    // An entry without tags of its own takes those of its parent content block; the record's tag
    // index then counts in the parent's list.
    if (tags->empty() && entry->ParentContentBlock) tags = &entry->ParentContentBlock->STFFileTagList;
    if (tags->empty() || r.STFFileTagIndex < 0 || std::size_t(r.STFFileTagIndex) >= tags->size()) return standIn;
    const TSTFFileTag* tag = (*tags)[std::size_t(r.STFFileTagIndex)];
    if (!tag) return standIn;
    if (tag->InfoType == standIn) return tag->Name;
    return QLatin1Char('[') + tag->InfoType + QStringLiteral("] ") + tag->Name;
}

// The key of a record whose parent and grandparent nodes are given. Null when the kind needs a
// model object the record lacks.
std::unique_ptr<TAnnotatedObject> buildKey(const TReviewKeyContext& ctx, const TItemNodeInfo& r,
                                           const TVirtualNode* parent, const TVirtualNode* grandparent,
                                           bool sectionIsModule, bool missingEntryIsNoKey)
{
    auto key = std::make_unique<TAnnotatedObject>();
    // Path and region go into the key before the kind is looked at, so a key that leaves the
    // switch early still has these two.
    key->eCTDPath = ctx.TesselECTDPath;
    key->ApplicationRegion = ctx.Region;
    // Sets the document number and the sequence. In btApplication the sequence is the one of the
    // object itself; for other backbone types it is the single sequence of the opened document,
    // whatever the object says.
    auto rule = [&](const QString& ownSequence) {
        key->ectdNum = ctx.TesselECTDNum;
        key->ectdSeqNum = ctx.BackboneType == btApplication ? ownSequence : ctx.SingleSequenceNumber;
    };
    const bool neesApp = ctx.BackboneType == btNeeSApp;
    const bool neesSubm = ctx.BackboneType == btNeeSSubm;

    switch (r.NodeType) {
    case ntSubmission:
        if (!r.SubmInfo) return nullptr;
        key->objectType = QStringLiteral("Submission");
        rule(r.SubmInfo->SequenceNumber);
        break;
    case ntSection:
        if (!r.SectionInfo) return nullptr;
        // The type decides what has to match later: a Module is compared without its relative
        // path, a Section with it. The two callers find out in different ways whether a section is
        // a module.
        key->objectType = sectionIsModule ? QStringLiteral("Module") : QStringLiteral("Section");
        rule(sequenceOf(r.SectionInfo->SubmInfo));
        key->sectionName = ReviewSectionKey(r.SectionInfo);
        key->relativePath = r.SectionInfo->RelativePath;
        break;
    case ntLeaf:
        if (!r.LeafInfo) return nullptr;
        key->objectType = QStringLiteral("Leaf");
        rule(sequenceOf(r.LeafInfo->SubmInfo));
        // The section above the node in the tree names the leaf's section; the name stored in the
        // leaf is the fallback when there is no such parent, for example when the record has no
        // node.
        key->sectionName = isKind(parent, ntSection) && parent->Data.SectionInfo
                               ? ReviewSectionKey(parent->Data.SectionInfo)
                               : r.LeafInfo->SectionNodeName;
        key->leafId = r.LeafInfo->ID;
        key->relativePath = GetLeafRelativePath(r.LeafInfo);
        break;
    case ntPhysicsFolder:
        // For other backbone types the key leaves here without an object type. ReviewKeyMatchText
        // gives such a key an empty text, so no indication reaches it.
        if (!neesApp) break;
        key->objectType = QStringLiteral("NeeSSection");
        key->ectdNum = ctx.EctdNum;
        if (r.ANeESObj) {
            key->ectdSeqNum = r.ANeESObj->SequenceNum;
            key->relativePath = r.ANeESObj->RelativePath;
        }
        // The folder name is preferred; the display string of the NeeS object serves when the
        // record has no folder info.
        key->sectionName = r.PhysicsFolderInfo ? r.PhysicsFolderInfo->FolderName
                                               : (r.ANeESObj ? r.ANeESObj->DisplayString : QString());
        break;
    case ntPhysicsFile:
        if (!neesApp && !neesSubm) break;
        key->objectType = QStringLiteral("NeeSLeaf");
        key->ectdNum = ctx.EctdNum;
        if (r.ANeESObj) {
            // An application holds several sequences, so the file's own object supplies the
            // number; for a single submission it comes from the context, also when the record has
            // no NeeS object.
            key->ectdSeqNum = neesApp ? r.ANeESObj->SequenceNum : ctx.EctdSeqNum;
            key->sectionName = r.ANeESObj->ParentLevelDisplayStr;
            key->relativePath = r.ANeESObj->RelativePath;
        } else if (neesSubm) {
            key->ectdSeqNum = ctx.EctdSeqNum;
        }
        // The ID is a hash of the long file name, or of the absolute path when there is no file
        // info. A change in how either text is written changes the ID, and keys made before no
        // longer match.
        key->leafId = GetStringMD5(r.PhysicsFileInfo ? r.PhysicsFileInfo->LongFileName
                                                     : (r.ANeESObj ? r.ANeESObj->ABSPath : QString()));
        break;
    case ntSTFCompositeSection:
        if (!r.STFLeafInfo) return nullptr;
        key->objectType = QStringLiteral("STFComposite");
        // Number, sequence, section name and path all come from the section above. Without one
        // they stay empty and the study ID alone tells the composite apart.
        if (isKind(parent, ntSection) && parent->Data.SectionInfo) {
            rule(sequenceOf(parent->Data.SectionInfo->SubmInfo));
            key->sectionName = ReviewSectionKey(parent->Data.SectionInfo);
            key->relativePath = parent->Data.SectionInfo->RelativePath;
        }
        key->leafId = r.STFLeafInfo->STFStudyID;
        break;
    case ntSTFSection:
        key->objectType = QStringLiteral("STFSection");
        // A study section hangs below the composite node, which hangs below the section, hence the
        // grandparent here where the composite looks at its parent.
        if (isKind(grandparent, ntSection) && grandparent->Data.SectionInfo) {
            rule(sequenceOf(grandparent->Data.SectionInfo->SubmInfo));
            key->relativePath = grandparent->Data.SectionInfo->RelativePath;
        }
        if (r.STFLeafInfo) {
            key->sectionName = studyTagText(r);
            key->leafId = r.STFLeafInfo->STFStudyID;
        }
        break;
    case ntSTFLeaf: {
        if (!r.STFLeafInfo) return nullptr;
        // Index -1 means the record has no document entry. GetAnnotatedObject then gives null,
        // while GetAnnotatedObjectByNode gives a key with path and region alone, so the node still
        // gets an item, though one that no indication matches.
        if (r.STFDocContentIndex == -1) {
            if (missingEntryIsNoKey) return nullptr;
            auto empty = std::make_unique<TAnnotatedObject>();
            empty->eCTDPath = ctx.TesselECTDPath;
            empty->ApplicationRegion = ctx.Region;
            return empty;
        }
        const TSTFDocContent* entry = docEntryOf(r);
        if (!entry || !entry->LinkLeafInfo) return nullptr;
        // The key describes the leaf the study entry links to: its sequence, ID and path, not
        // those of the study file.
        const TLeafInfo* linked = entry->LinkLeafInfo;
        key->objectType = QStringLiteral("STFLeaf");
        rule(sequenceOf(linked->SubmInfo));
        key->sectionName = isKind(parent, ntSection) && parent->Data.SectionInfo
                               ? ReviewSectionKey(parent->Data.SectionInfo)
                               : linked->SectionNodeName;
        key->leafId = linked->ID;
        key->relativePath = GetLeafRelativePath(linked);
        break;
    }
    default:
        break;
    }
    return key;
}

// Adds to a comma-separated list: "anna" and then "ben" give "anna,ben". A text already found in
// the list is not added, and neither is an empty one.
void addName(QString& names, const QString& name)
{
    if (names.contains(name)) return;
    names = names.isEmpty() ? name : names + QLatin1Char(',') + name;
}

bool underCurrentView(const TVirtualStringTree* tree, const TVirtualNode* node)
{
    return IsNodeUnderCurrentView(tree, node);
}

// Puts a record back to "nothing known". The Update functions write only to records they match, so
// without this a record would keep marks from an earlier round.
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
void visitNode(const TReviewKeyContext& ctx, TVirtualStringTree* tree, TVirtualNode* node,
               TReviewStatusItemList& list, const QString& notReviewed, bool subTree)
{
    TItemNodeInfo& r = node->Data;
    // GetAnnotatedObject later starts from this back pointer to find the parents, so it is set
    // even on nodes that get no item.
    r.BelongToNode = node;
    r.BelongTovstTree = tree;
    // A fill of the whole tree clears names and status on the nodes it passes, also on those that
    // already have an item and are skipped below. The statuses must therefore be applied again
    // after such a fill.
    if (!subTree) {
        TItemNodeTexts& texts = r.EditTexts();
        texts.UserName.clear();
        texts.ReviewStatus = notReviewed;
    }
    const bool neesApp = ctx.BackboneType == btNeeSApp;
    const bool neesSubm = ctx.BackboneType == btNeeSSubm;
    // `test` asks for the check for an existing item. `nodeUnder` goes into the record and
    // `itemUnder` into the item; they are separate because they differ for files and folders.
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
        // In the sub-tree fill files and folders are added without that check, so a caller that
        // fills the same part again has to take its old items out with RemoveNodes first.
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
        // A section inside the current view gets no item, unlike a leaf there, which gets one
        // marked with the flag.
        make = !underCurrentView(tree, node);
        break;
    default:
        break;
    }
    if (!make) return;
    std::unique_ptr<TAnnotatedObject> key = GetAnnotatedObjectByNode(ctx, tree, node);
    // No key means that the record lacks the model object its kind needs; the node is left without
    // an item and its note and task flags are not touched.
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
        item->SectionTitle = key->sectionName;
        break;
    case ntSTFLeaf:
        if (const TSTFDocContent* entry = docEntryOf(r); entry && entry->LinkLeafInfo)
            item->LeafTitle = entry->LinkLeafInfo->title;
        break;
    default:
        break;
    }
    item->AnnotatedObject = *key;
    // The item does not own the record. It lives in the node, so the item must be gone before the
    // node is.
    item->ItemNodeInfo = &r;
    item->UnderCurrentView = itemUnder;
    // Reached only when a new item is made, so a record skipped as already listed keeps its counts
    // and flags.
    resetRecord(r, notReviewed, nodeUnder);
    list.Append(std::move(item));
}

// Goes depth first and visits a child after everything below it, so the items of deeper nodes come
// earlier in the list. The start node itself gets no item.
void visitBelow(const TReviewKeyContext& ctx, TVirtualStringTree* tree, TVirtualNode* node,
                TReviewStatusItemList& list, const QString& notReviewed)
{
    for (const auto& child : node->Children) {
        visitBelow(ctx, tree, child.get(), list, notReviewed);
        visitNode(ctx, tree, child.get(), list, notReviewed, true);
    }
}

// Decides whether a mark is shown. With `showClosed` "0", count "3" and open count "0" or empty
// give false, since everything is closed; open count "1" gives true. With another setting the
// total alone decides.
bool hasIndication(const QString& count, const QString& openCount, const QString& showClosed)
{
    if (showClosed == QLatin1String("0") && (openCount.isEmpty() || openCount == QLatin1String("0"))) return false;
    return count != QLatin1String("0");
}

} // namespace

// Copies the values the keys need, so building them does not go back to the document; after a
// change there a new context is needed. The backbone manager and the application info must exist.
// Submission info may be null, and the single sequence number then stays at its default.
TReviewKeyContext TReviewKeyContext::FromDocument(const TOpenedApplication& Parse)
{
    TReviewKeyContext c;
    const TBackboneInfoManager* m = Parse.BackboneInfoManager;
    c.TesselECTDPath = m->TesselECTDPath;
    c.TesselECTDNum = m->TesselECTDNum;
    c.TesselEctdSeqNum = m->TesselEctdSeqNum;
    c.EctdNum = m->EctdNum;
    c.EctdSeqNum = m->EctdSeqNum;
    c.BackboneType = m->BackboneType;
    c.Region = Parse.ApplicationInfo->Region;
    if (Parse.SubmissionInfo) c.SingleSequenceNumber = Parse.SubmissionInfo->SequenceNumber;
    return c;
}

// Key for a node met while filling. A section counts as a module when its parent is a submission
// node; the tree argument is not used.
std::unique_ptr<TAnnotatedObject> GetAnnotatedObjectByNode(const TReviewKeyContext& Ctx, const TVirtualStringTree*,
                                                           const TVirtualNode* Node)
{
    if (!Node) return nullptr;
    const TVirtualNode* parent = parentOf(Node);
    return buildKey(Ctx, Node->Data, parent, parentOf(parent), isKind(parent, ntSubmission), false);
}

// Key for a record, possibly without a node: parents are then unknown and names come from the
// record's own objects. In contrast to the key by node, a study record without a document entry
// gives null.
std::unique_ptr<TAnnotatedObject> GetAnnotatedObject(const TReviewKeyContext& Ctx, const TItemNodeInfo* ItemNodeInfo,
                                                     const TVirtualStringTree* TreeView, TGetAnnoObjForType)
{
    if (!ItemNodeInfo) return nullptr;
    // A record with this text is no leaf, so the key carries the document's values alone and has
    // no object type.
    if (!ItemNodeInfo->Texts().NotLeafInfo.isEmpty()) {
        auto key = std::make_unique<TAnnotatedObject>();
        key->eCTDPath = Ctx.TesselECTDPath;
        key->ApplicationRegion = Ctx.Region;
        key->ectdNum = Ctx.TesselECTDNum;
        key->ectdSeqNum = Ctx.TesselEctdSeqNum;
        return key;
    }
    const TVirtualNode* node = ItemNodeInfo->BelongToNode;
    const TVirtualNode* parent = parentOf(node);
    const bool module = node && IsModuleNode(node, TreeView);
    return buildKey(Ctx, *ItemNodeInfo, parent, parentOf(parent), module, true);
}

// Joins the fields that must be equal for an indication to belong to an item. The object type
// comes first, so keys of different types do not match, and the path in eCTDPath is left out, so
// it plays no part. An unlisted type gives an empty text, which Matching and the index treat as
// "matches nothing".
QString ReviewKeyMatchText(const TAnnotatedObject& k)
{
    const QString& t = k.objectType;
    // A control character keeps neighbouring fields apart: "1" with "23" and "12" with "3" would
    // otherwise give the same text.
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

// Takes ownership; a null item is ignored. The indexes hold plain pointers, which stay valid when
// the vector grows, because only the unique_ptr moves and not the item.
void TReviewStatusItemList::Append(std::unique_ptr<TReviewStatusItem> Item)
{
    if (!Item) return;
    m_byRecord.insert(Item->ItemNodeInfo, Item.get());
    // The key index is kept up only once it has been built; before that, Matching will pick the
    // item up with the others.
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
    // A record can have several items. Equal keys lie next to each other in a QMultiHash, so the
    // loop ends at the first other record.
    for (auto it = m_byRecord.constFind(ItemNodeInfo); it != m_byRecord.cend() && it.key() == ItemNodeInfo; ++it) {
        const TItemNodeInfo* r = it.value()->ItemNodeInfo;
        if (it.value()->AnnotatedObject.EqualTo(&AnnoObj) && r->BelongTovstTree == ItemNodeInfo->BelongTovstTree
            && r->BelongToNode == ItemNodeInfo->BelongToNode)
            return true;
    }
    return false;
}

// Drops the items of a node and everything below it. The nodes are read here, so call it before
// they are deleted. The records are collected first and the list is then cleaned in one pass, with
// the remaining items in their old order.
void TReviewStatusItemList::RemoveNodes(const TVirtualNode* Node)
{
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
    // The erased items are already destroyed, so both indexes hold dangling pointers at this
    // point. The record index is rebuilt at once because lookups read it without a check; the key
    // index waits for the next Matching.
    m_byRecord.clear();
    for (const auto& item : m_items) m_byRecord.insert(item->ItemNodeInfo, item.get());
    m_byKey.clear();
    m_byKeyValid = false;
}

// Finds the items whose match text equals that of the key, in the order they were appended. The
// first call after Clear or RemoveNodes builds the index, which spares a pass over all items for
// each indication. The pointers stay owned by the list.
QList<TReviewStatusItem*> TReviewStatusItemList::Matching(const TAnnotatedObject& Key) const
{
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
    // Existing items are not cleared here; a caller that wants a fresh list calls Clear first.
    if (!TreeView) return;
    TreeView->Walk(nullptr, [&](TVirtualNode* node) {
        visitNode(Ctx, TreeView, node, AReviewStatusItems, NotReviewed, false);
    });
}

void FillInReviewStatusItemList(const TReviewKeyContext& Ctx, TVirtualStringTree* TreeView, TVirtualNode* ANode,
                                TReviewStatusItemList& ReviewStatusItems, const QString& NotReviewed)
{
    // Fills in what lies below ANode, for example children added later; ANode itself needs its
    // item from elsewhere.
    if (!TreeView || !ANode) return;
    visitBelow(Ctx, TreeView, ANode, ReviewStatusItems, NotReviewed);
}

// ---- Applying ----

void UpdateNoteIndication(const QList<TNoteIndication>& Indications, const TReviewStatusItemList& Items,
                          const QString& ShowClosedIndication)
{
    for (const TNoteIndication& ind : Indications) {
        // The same object can stand at several places in the trees, so one indication may mark
        // several records.
        for (TReviewStatusItem* item : Items.Matching(ind.AnnotatedObject)) {
            TItemNodeInfo* r = item->ItemNodeInfo;
            if (!r) continue;
            addName(r->EditTexts().UserName, ind.author);
            // Count and flag are overwritten while names add up: with two indications for one
            // object, both authors are listed but the later one sets the count and the flag.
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
            // Creator and assignee share the list with the note authors and reviewers, so the text
            // does not tell who did what.
            addName(r->EditTexts().UserName, ind.createdBy);
            addName(r->EditTexts().UserName, ind.assignedTo);
            r->EditTexts().MyOpenTaskCount = ind.myOpenTaskCount;
            r->HasTasks = hasIndication(ind.count, ind.openTaskCount, ShowClosedIndication);
        }
    }
}

void UpdateReviewStatusIndication(const QList<TReviewStatusIndication>& Indications,
                                  const TReviewStatusItemList& Items)
{
    for (const TReviewStatusIndication& ind : Indications) {
        // An empty status would wipe the "not reviewed" text set by the fill, so such an entry is
        // passed over.
        if (ind.status.isEmpty()) continue;
        for (TReviewStatusItem* item : Items.Matching(ind.AnnotatedObject)) {
            // The try block is inside the loop, so a standard exception for one item is logged and
            // the remaining items are still updated.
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
