#include "trees/MatchItemInfo.h"

#include "foundation/LeafInfo.h"
#include "foundation/SectionInfo.h"
#include "foundation/SubmissionInfo.h"
#include "trees/VirtualTree.h"

#include <QItemSelectionModel>
#include <QSet>

#include <vector>

namespace {

bool sameProperty(const TPropertyValueObject* a, const TPropertyValueObject* b)
{
    return a && b && a->PropertyName == b->PropertyName && a->DisplayName == b->DisplayName && a->Value == b->Value;
}

QString sequenceOf(const TItemNodeInfo& r)
{
    if (r.SubmInfo) return r.SubmInfo->SequenceNumber;
    if (r.LeafInfo && r.LeafInfo->SubmInfo) return r.LeafInfo->SubmInfo->SequenceNumber;
    return QString();
}

enum class TMatch { None, Item, SectionByName };

TMatch matches(const TItemNodeInfo& item, const TItemNodeInfo& candidate, bool sequenceTree)
{
    if (candidate.NodeType != item.NodeType) return TMatch::None;
    switch (item.NodeType) {
    case ntLeaf: {
        const TLeafInfo* a = item.LeafInfo;
        const TLeafInfo* b = candidate.LeafInfo;
        return a && b && a->ID == b->ID && a->url == b->url && a->operation == b->operation ? TMatch::Item
                                                                                            : TMatch::None;
    }
    case ntSubmission: {
        const TSubmissionInfo* a = item.SubmInfo;
        const TSubmissionInfo* b = candidate.SubmInfo;
        return a && b && a->SequenceNumber == b->SequenceNumber && a->SubmissionType == b->SubmissionType
            ? TMatch::Item
            : TMatch::None;
    }
    case ntSection: {
        const TSectionInfo* a = item.SectionInfo;
        const TSectionInfo* b = candidate.SectionInfo;
        if (!a || !b || a->TagName != b->TagName) return TMatch::None;
        const auto& mine = a->PropertyValueObjectList;
        const auto& theirs = b->PropertyValueObjectList;
        if (!mine.empty() && mine.size() == theirs.size()) {
            for (const TPropertyValueObject* p : mine)
                for (const TPropertyValueObject* q : theirs)
                    if (sameProperty(p, q)) return TMatch::Item;
            return TMatch::None;
        }
        if (a->FriendlyName != b->FriendlyName || a->CompositeName != b->CompositeName) return TMatch::None;
        if (sequenceTree && sequenceOf(item) != sequenceOf(candidate)) return TMatch::None;
        return TMatch::SectionByName;
    }
    default:
        return TMatch::None;
    }
}

bool waitsForLoading(const TVirtualNode* n)
{
    const TVirtualNode* first = n->FirstChild();
    return first && first->Data.NodeType == ntTempLoading;
}

// The tag names of the sections the item lies in, as far as its records tell.
QSet<QString> sectionsAbove(const TItemNodeInfo* item)
{
    QSet<QString> tags;
    if (item->NodeType == ntLeaf && item->LeafInfo && !item->LeafInfo->SectionNodeName.isEmpty())
        tags.insert(item->LeafInfo->SectionNodeName);
    const TSectionInfo* s = item->SectionInfo;
    for (const TItemNodeInfo* up = item->ParentItemNodeInfo; up && !s; up = up->ParentItemNodeInfo) s = up->SectionInfo;
    for (int guard = 0; s && guard < 64; s = s->parentSectionInfo, ++guard) tags.insert(s->TagName);
    return tags;
}

} // namespace

TVirtualNode* FindItemNode(TVirtualStringTree* Tree, const TItemNodeInfo* Item)
{
    if (!Tree || !Item || Tree->TopLevelCount() == 0) return nullptr;
    const TNodeType kind = Item->NodeType;
    if (kind != ntLeaf && kind != ntSubmission && kind != ntSection) return nullptr;
    const bool sequenceTree = Tree->objectName() == QLatin1String("VSTeCTDSV");
    const QString sequence = sequenceOf(*Item);
    QSet<QString> tags = sectionsAbove(Item);

    // Loaded nodes first; then the waiting branches that can hold the item are loaded, a level
    // at a time, until it shows or nothing is left to load. When the sections its records name
    // do not lead to it, every section may hold it.
    for (int round = 0; round < 512; ++round) {
        TVirtualNode* found = nullptr;
        std::vector<TVirtualNode*> toLoad;
        Tree->Walk(nullptr, [&](TVirtualNode* n) {
            if (found) return;
            if (matches(*Item, n->Data, sequenceTree) != TMatch::None) {
                found = n;
                return;
            }
            if (!waitsForLoading(n)) return;
            const TItemNodeInfo& r = n->Data;
            bool mayHold = false;
            switch (r.NodeType) {
            case ntApplication:
            case ntCurrent:
                mayHold = true;
                break;
            case ntSubmission:
                mayHold = sequence.isEmpty() || !r.SubmInfo || r.SubmInfo->SequenceNumber == sequence;
                break;
            case ntSection:
                mayHold = kind != ntSubmission
                    && (tags.isEmpty() || (r.SectionInfo && tags.contains(r.SectionInfo->TagName)));
                break;
            default:
                break;
            }
            if (mayHold) toLoad.push_back(n);
        });
        if (found) return found;
        if (toLoad.empty()) {
            if (tags.isEmpty()) return nullptr;
            tags.clear();
            continue;
        }
        for (TVirtualNode* n : toLoad) Tree->SetExpanded(n, true);
    }
    return nullptr;
}

TVirtualNode* MatchItemInfoToATreeV(const TItemNodeInfo* Item, TVirtualStringTree* Tree)
{
    TVirtualNode* node = FindItemNode(Tree, Item);
    if (!node) return nullptr;
    const bool byName =
        matches(*Item, node->Data, Tree->objectName() == QLatin1String("VSTeCTDSV")) == TMatch::SectionByName;
    for (TVirtualNode* p = node->Parent; p && p != Tree->RootNode(); p = p->Parent)
        if (!Tree->IsExpanded(p)) Tree->SetExpanded(p, true);
    Tree->FlashNode(node);
    if (!byName) Tree->setFocus();
    Tree->SetFocusedNode(node);
    const QModelIndex index = Tree->ViewIndexOf(node);
    if (index.isValid()) {
        Tree->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        Tree->scrollTo(index);
    }
    Tree->RepaintNode(node);
    Tree->StartFlashTimer();
    return node;
}
