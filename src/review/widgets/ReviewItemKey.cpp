#include "review/widgets/ReviewItemKey.h"

#include "parsing/DocumentLocation.h"
#include "parsing/ParseModule.h"
#include "foundation/md5.h"
#include "trees/VirtualTree.h"

namespace {

bool isKind(const TItemNodeInfo* r, TNodeType kind) { return r && r->NodeType == kind; }

QString sequenceOf(const TSubmissionInfo* s) { return s ? s->SequenceNumber : QString(); }

// The record of a node's parent in its tree; null for a top-level node.
const TItemNodeInfo* parentRecordOfNode(const TVirtualNode* node)
{
    return node && node->Parent && node->Parent->Parent ? &node->Parent->Data : nullptr;
}

// The parent record of a record: that of its node's parent, or the record it was built below
// when it has no node.
const TItemNodeInfo* parentRecordOf(const TItemNodeInfo* r)
{
    if (!r) return nullptr;
    if (r->BelongToNode) return parentRecordOfNode(r->BelongToNode);
    return r->ParentItemNodeInfo;
}

const TSTFDocContent* docEntryOf(const TItemNodeInfo& r)
{
    if (!r.STFLeafInfo) return nullptr;
    const auto& list = r.STFLeafInfo->STFDocContentList;
    if (r.STFDocContentIndex < 0 || std::size_t(r.STFDocContentIndex) >= list.size()) return nullptr;
    return list[std::size_t(r.STFDocContentIndex)];
}

// The key of a record whose parent and grandparent records are given. Null when the kind needs a
// model object the record lacks.
std::unique_ptr<TAnnotatedObject> buildKey(const TReviewKeyContext& ctx, const TItemNodeInfo& r,
                                           const TItemNodeInfo* parent, const TItemNodeInfo* grandparent,
                                           bool sectionIsModule, bool missingEntryIsNoKey)
{
    auto key = std::make_unique<TAnnotatedObject>();
    key->eCTDPath = ctx.TesselECTDPath;
    key->ApplicationRegion = ctx.Region;
    auto rule = [&](const QString& ownSequence) {
        key->ectdNum = ctx.TesselECTDNum;
        key->ectdSeqNum = ctx.BackboneType == btApplication ? ownSequence : ctx.SingleSequenceNumber;
    };
    const bool neesApp = ctx.BackboneType == btNeeSApp;
    const bool neesSubm = ctx.BackboneType == btNeeSSubm;
    const bool parentSection = isKind(parent, ntSection) && parent->SectionInfo;

    switch (r.NodeType) {
    case ntSubmission:
        if (!r.SubmInfo) return nullptr;
        key->objectType = QStringLiteral("Submission");
        rule(r.SubmInfo->SequenceNumber);
        break;
    case ntSection:
        if (!r.SectionInfo) return nullptr;
        key->objectType = sectionIsModule ? QStringLiteral("Module") : QStringLiteral("Section");
        rule(sequenceOf(r.SectionInfo->SubmInfo));
        key->sectionName = ReviewSectionKey(r.SectionInfo);
        key->relativePath = r.SectionInfo->RelativePath;
        break;
    case ntLeaf:
        if (!r.LeafInfo) return nullptr;
        key->objectType = QStringLiteral("Leaf");
        rule(sequenceOf(r.LeafInfo->SubmInfo));
        key->sectionName = parentSection ? ReviewSectionKey(parent->SectionInfo) : r.LeafInfo->SectionNodeName;
        key->leafId = r.LeafInfo->ID;
        key->relativePath = GetLeafRelativePath(r.LeafInfo);
        break;
    case ntPhysicsFolder:
        if (!neesApp) break;
        key->objectType = QStringLiteral("NeeSSection");
        key->ectdNum = ctx.EctdNum;
        if (r.ANeESObj) {
            key->ectdSeqNum = r.ANeESObj->SequenceNum;
            key->relativePath = r.ANeESObj->RelativePath;
        }
        key->sectionName = r.PhysicsFolderInfo ? r.PhysicsFolderInfo->FolderName
                                               : (r.ANeESObj ? r.ANeESObj->DisplayString : QString());
        break;
    case ntPhysicsFile:
        if (!neesApp && !neesSubm) break;
        key->objectType = QStringLiteral("NeeSLeaf");
        key->ectdNum = ctx.EctdNum;
        if (r.ANeESObj) {
            key->ectdSeqNum = neesApp ? r.ANeESObj->SequenceNum : ctx.EctdSeqNum;
            key->sectionName = r.ANeESObj->ParentLevelDisplayStr;
            key->relativePath = r.ANeESObj->RelativePath;
        } else if (neesSubm) {
            key->ectdSeqNum = ctx.EctdSeqNum;
        }
        key->leafId = GetStringMD5(r.PhysicsFileInfo ? r.PhysicsFileInfo->LongFileName
                                                     : (r.ANeESObj ? r.ANeESObj->ABSPath : QString()));
        break;
    case ntSTFCompositeSection:
        if (!r.STFLeafInfo) return nullptr;
        key->objectType = QStringLiteral("STFComposite");
        if (parentSection) {
            rule(sequenceOf(parent->SectionInfo->SubmInfo));
            key->sectionName = ReviewSectionKey(parent->SectionInfo);
            key->relativePath = parent->SectionInfo->RelativePath;
        }
        key->leafId = r.STFLeafInfo->STFStudyID;
        break;
    case ntSTFSection:
        key->objectType = QStringLiteral("STFSection");
        if (isKind(grandparent, ntSection) && grandparent->SectionInfo) {
            rule(sequenceOf(grandparent->SectionInfo->SubmInfo));
            key->relativePath = grandparent->SectionInfo->RelativePath;
        }
        if (r.STFLeafInfo) {
            key->sectionName = ReviewStudyTagText(r);
            key->leafId = r.STFLeafInfo->STFStudyID;
        }
        break;
    case ntSTFLeaf: {
        if (!r.STFLeafInfo) return nullptr;
        if (r.STFDocContentIndex == -1) {
            if (missingEntryIsNoKey) return nullptr;
            auto empty = std::make_unique<TAnnotatedObject>();
            empty->eCTDPath = ctx.TesselECTDPath;
            empty->ApplicationRegion = ctx.Region;
            return empty;
        }
        const TSTFDocContent* entry = docEntryOf(r);
        if (!entry || !entry->LinkLeafInfo) return nullptr;
        const TLeafInfo* linked = entry->LinkLeafInfo;
        key->objectType = QStringLiteral("STFLeaf");
        rule(sequenceOf(linked->SubmInfo));
        key->sectionName = parentSection ? ReviewSectionKey(parent->SectionInfo) : linked->SectionNodeName;
        key->leafId = linked->ID;
        key->relativePath = GetLeafRelativePath(linked);
        break;
    }
    default:
        break;
    }
    return key;
}

} // namespace

TReviewKeyContext TReviewKeyContext::FromDocument(const TOpenedApplication& Document)
{
    TReviewKeyContext c;
    if (const TBackboneInfoManager* m = Document.BackboneInfoManager) {
        c.TesselECTDPath = m->TesselECTDPath;
        c.TesselECTDNum = m->TesselECTDNum;
        c.TesselEctdSeqNum = m->TesselEctdSeqNum;
        c.EctdNum = m->EctdNum;
        c.EctdSeqNum = m->EctdSeqNum;
        c.BackboneType = m->BackboneType;
    }
    if (Document.ApplicationInfo) c.Region = Document.ApplicationInfo->Region;
    if (Document.SubmissionInfo) c.SingleSequenceNumber = Document.SubmissionInfo->SequenceNumber;
    return c;
}

QString ReviewStudyTagText(const TItemNodeInfo& r)
{
    const QString standIn = QString::fromLatin1(TSTFLeafInfo::StandInCategoryText);
    const TSTFDocContent* entry = docEntryOf(r);
    if (!entry) return standIn;
    const std::vector<TSTFFileTag*>* tags = &entry->STFFileTagList;
    if (tags->empty() && entry->ParentContentBlock) tags = &entry->ParentContentBlock->STFFileTagList;
    if (tags->empty() || r.STFFileTagIndex < 0 || std::size_t(r.STFFileTagIndex) >= tags->size()) return standIn;
    const TSTFFileTag* tag = (*tags)[std::size_t(r.STFFileTagIndex)];
    if (!tag) return standIn;
    if (tag->InfoType == standIn) return tag->Name;
    return QLatin1Char('[') + tag->InfoType + QStringLiteral("] ") + tag->Name;
}

std::unique_ptr<TAnnotatedObject> GetAnnotatedObjectByNode(const TReviewKeyContext& Ctx, const TVirtualStringTree*,
                                                           const TVirtualNode* Node)
{
    if (!Node) return nullptr;
    const TItemNodeInfo* parent = parentRecordOfNode(Node);
    const TItemNodeInfo* grandparent = parent ? parentRecordOfNode(Node->Parent) : nullptr;
    return buildKey(Ctx, Node->Data, parent, grandparent, isKind(parent, ntSubmission), false);
}

std::unique_ptr<TAnnotatedObject> GetAnnotatedObject(const TReviewKeyContext& Ctx, const TItemNodeInfo* ItemNodeInfo,
                                                     const TVirtualStringTree*, TGetAnnoObjForType)
{
    if (!ItemNodeInfo) return nullptr;
    if (!ItemNodeInfo->Texts().NotLeafInfo.isEmpty()) {
        auto key = std::make_unique<TAnnotatedObject>();
        key->eCTDPath = Ctx.TesselECTDPath;
        key->ApplicationRegion = Ctx.Region;
        key->ectdNum = Ctx.TesselECTDNum;
        key->ectdSeqNum = Ctx.TesselEctdSeqNum;
        return key;
    }
    const TItemNodeInfo* parent = parentRecordOf(ItemNodeInfo);
    const TItemNodeInfo* grandparent = nullptr;
    if (ItemNodeInfo->BelongToNode)
        grandparent = parentRecordOfNode(ItemNodeInfo->BelongToNode->Parent);
    else
        grandparent = parentRecordOf(parent);
    const bool module = isKind(parent, ntCurrent) || isKind(parent, ntSubmission);
    return buildKey(Ctx, *ItemNodeInfo, parent, grandparent, module, true);
}

namespace {

// The section a study composite, one of its categories or one of its documents' entries was
// listed in: that of the study tagging file.
const TSectionInfo* studySectionOf(const TItemNodeInfo& r) { return r.STFLeafInfo ? r.STFLeafInfo->Section : nullptr; }

} // namespace

std::unique_ptr<TAnnotatedObject> GetAnnotatedObject(const TReviewKeyContext& Ctx, const TItemNodeInfo& r)
{
    auto key = std::make_unique<TAnnotatedObject>();
    key->eCTDPath = Ctx.TesselECTDPath;
    key->ApplicationRegion = Ctx.Region;
    if (!r.Texts().NotLeafInfo.isEmpty()) {
        key->ectdNum = Ctx.TesselECTDNum;
        key->ectdSeqNum = Ctx.TesselEctdSeqNum;
        return key;
    }
    auto rule = [&](const QString& ownSequence) {
        key->ectdNum = Ctx.TesselECTDNum;
        key->ectdSeqNum = Ctx.BackboneType == btApplication ? ownSequence : Ctx.SingleSequenceNumber;
    };
    const bool neesApp = Ctx.BackboneType == btNeeSApp;
    const bool neesSubm = Ctx.BackboneType == btNeeSSubm;

    switch (r.NodeType) {
    case ntSubmission:
        if (!r.SubmInfo) return nullptr;
        key->objectType = QStringLiteral("Submission");
        rule(r.SubmInfo->SequenceNumber);
        break;
    case ntSection:
        if (!r.SectionInfo) return nullptr;
        // A section listed in no other section is a module of its sequence.
        key->objectType = r.SectionInfo->parentSectionInfo ? QStringLiteral("Section") : QStringLiteral("Module");
        rule(sequenceOf(r.SectionInfo->SubmInfo));
        key->sectionName = ReviewSectionKey(r.SectionInfo);
        key->relativePath = r.SectionInfo->RelativePath;
        break;
    case ntLeaf:
        if (!r.LeafInfo) return nullptr;
        key->objectType = QStringLiteral("Leaf");
        rule(sequenceOf(r.LeafInfo->SubmInfo));
        key->sectionName = r.LeafInfo->Section ? ReviewSectionKey(r.LeafInfo->Section) : r.LeafInfo->SectionNodeName;
        key->leafId = r.LeafInfo->ID;
        key->relativePath = GetLeafRelativePath(r.LeafInfo);
        break;
    case ntPhysicsFolder:
        if (!neesApp) break;
        key->objectType = QStringLiteral("NeeSSection");
        key->ectdNum = Ctx.EctdNum;
        if (r.ANeESObj) {
            key->ectdSeqNum = r.ANeESObj->SequenceNum;
            key->relativePath = r.ANeESObj->RelativePath;
        }
        key->sectionName = r.PhysicsFolderInfo ? r.PhysicsFolderInfo->FolderName
                                               : (r.ANeESObj ? r.ANeESObj->DisplayString : QString());
        break;
    case ntPhysicsFile:
        if (!neesApp && !neesSubm) break;
        key->objectType = QStringLiteral("NeeSLeaf");
        key->ectdNum = Ctx.EctdNum;
        if (r.ANeESObj) {
            key->ectdSeqNum = neesApp ? r.ANeESObj->SequenceNum : Ctx.EctdSeqNum;
            key->sectionName = r.ANeESObj->ParentLevelDisplayStr;
            key->relativePath = r.ANeESObj->RelativePath;
        } else if (neesSubm) {
            key->ectdSeqNum = Ctx.EctdSeqNum;
        }
        key->leafId = GetStringMD5(r.PhysicsFileInfo ? r.PhysicsFileInfo->LongFileName
                                                     : (r.ANeESObj ? r.ANeESObj->ABSPath : QString()));
        break;
    case ntSTFCompositeSection:
        if (!r.STFLeafInfo) return nullptr;
        key->objectType = QStringLiteral("STFComposite");
        if (const TSectionInfo* section = studySectionOf(r)) {
            rule(sequenceOf(section->SubmInfo));
            key->sectionName = ReviewSectionKey(section);
            key->relativePath = section->RelativePath;
        }
        key->leafId = r.STFLeafInfo->STFStudyID;
        break;
    case ntSTFSection:
        key->objectType = QStringLiteral("STFSection");
        if (const TSectionInfo* section = studySectionOf(r)) {
            rule(sequenceOf(section->SubmInfo));
            key->relativePath = section->RelativePath;
        }
        if (r.STFLeafInfo) {
            key->sectionName = ReviewStudyTagText(r);
            key->leafId = r.STFLeafInfo->STFStudyID;
        }
        break;
    case ntSTFLeaf: {
        if (!r.STFLeafInfo) return nullptr;
        const TSTFDocContent* entry = docEntryOf(r);
        if (!entry || !entry->LinkLeafInfo) return nullptr;
        const TLeafInfo* linked = entry->LinkLeafInfo;
        key->objectType = QStringLiteral("STFLeaf");
        rule(sequenceOf(linked->SubmInfo));
        key->sectionName = linked->SectionNodeName;
        key->leafId = linked->ID;
        key->relativePath = GetLeafRelativePath(linked);
        break;
    }
    default:
        break;
    }
    return key;
}

std::unique_ptr<TAnnotatedObject> GetReviewItemKey(const TOpenedApplication* Document, const TItemNodeInfo* item)
{
    if (!item || !Document) return nullptr;
    return GetAnnotatedObject(TReviewKeyContext::FromDocument(*Document), item, nullptr, aftNone);
}

bool IsReviewDocumentItem(const TItemNodeInfo* item)
{
    return item && (item->NodeType == ntLeaf || item->NodeType == ntPhysicsFile || item->NodeType == ntSTFLeaf);
}
