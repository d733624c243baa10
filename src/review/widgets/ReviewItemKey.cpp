#include "review/widgets/ReviewItemKey.h"

#include "foundation/DefineUnit.h"
#include "parsing/DocumentLocation.h"
#include "parsing/ParseModule.h"
#include "search/md5.h"
#include "trees/VirtualTree.h"

namespace {

const TItemNodeInfo* parentRecord(const TItemNodeInfo* item)
{
    if (item->BelongToNode && item->BelongToNode->Parent && item->BelongToNode->Parent->Parent)
        return &item->BelongToNode->Parent->Data;
    return item->ParentItemNodeInfo;
}

void numberAndSequence(TAnnotatedObject& key, const TSubmissionInfo* own)
{
    const TBackboneInfoManager* m = DmParse->Current().BackboneInfoManager;
    key.ectdNum = m->TesselECTDNum;
    if (m->BackboneType == btApplication) {
        if (own) key.ectdSeqNum = own->SequenceNumber;
    } else if (DmParse->Current().SubmissionInfo) {
        key.ectdSeqNum = DmParse->Current().SubmissionInfo->SequenceNumber;
    }
}

const TLeafInfo* linkedLeafOf(const TItemNodeInfo* item)
{
    if (!item->STFLeafInfo || item->STFDocContentIndex < 0) return nullptr;
    const auto& contents = item->STFLeafInfo->STFDocContentList;
    if (item->STFDocContentIndex >= int(contents.size())) return nullptr;
    const TSTFDocContent* doc = contents[size_t(item->STFDocContentIndex)];
    return doc ? doc->LinkLeafInfo : nullptr;
}

} // namespace

bool IsReviewDocumentItem(const TItemNodeInfo* item)
{
    return item && (item->NodeType == ntLeaf || item->NodeType == ntPhysicsFile || item->NodeType == ntSTFLeaf);
}

std::unique_ptr<TAnnotatedObject> GetReviewItemKey(const TItemNodeInfo* item)
{
    if (!item || !DmParse || !DmParse->Current().BackboneInfoManager) return nullptr;
    const TBackboneInfoManager* m = DmParse->Current().BackboneInfoManager;
    auto key = std::make_unique<TAnnotatedObject>();
    key->eCTDPath = m->TesselECTDPath;
    if (DmParse->Current().ApplicationInfo) key->ApplicationRegion = DmParse->Current().ApplicationInfo->Region;
    if (!item->Texts().NotLeafInfo.isEmpty()) {
        key->ectdNum = m->TesselECTDNum;
        key->ectdSeqNum = m->TesselEctdSeqNum;
        return key;
    }
    const TItemNodeInfo* parent = parentRecord(item);
    const bool nees = m->BackboneType == btNeeSApp || m->BackboneType == btNeeSSubm;
    switch (item->NodeType) {
    case ntSubmission:
        if (!item->SubmInfo) return nullptr;
        key->objectType = QStringLiteral("Submission");
        numberAndSequence(*key, item->SubmInfo);
        return key;
    case ntSection:
        if (!item->SectionInfo) return nullptr;
        key->objectType = parent && (parent->NodeType == ntSubmission || parent->NodeType == ntCurrent)
            ? QStringLiteral("Module")
            : QStringLiteral("Section");
        numberAndSequence(*key, item->SectionInfo->SubmInfo);
        key->sectionName = ReviewSectionKey(item->SectionInfo);
        key->relativePath = item->SectionInfo->RelativePath;
        return key;
    case ntLeaf:
        if (!item->LeafInfo) return nullptr;
        key->objectType = QStringLiteral("Leaf");
        numberAndSequence(*key, item->LeafInfo->SubmInfo);
        key->sectionName = parent && parent->NodeType == ntSection ? ReviewSectionKey(parent->SectionInfo)
                                                                   : item->LeafInfo->SectionNodeName;
        key->leafId = item->LeafInfo->ID;
        key->relativePath = GetLeafRelativePath(item->LeafInfo);
        return key;
    case ntSTFLeaf: {
        const TLeafInfo* leaf = linkedLeafOf(item);
        if (!leaf) return nullptr;
        key->objectType = QStringLiteral("STFLeaf");
        numberAndSequence(*key, leaf->SubmInfo);
        key->sectionName = parent && parent->NodeType == ntSection ? ReviewSectionKey(parent->SectionInfo)
                                                                   : leaf->SectionNodeName;
        key->leafId = leaf->ID;
        key->relativePath = GetLeafRelativePath(leaf);
        return key;
    }
    case ntPhysicsFolder:
        if (!item->ANeESObj || m->BackboneType != btNeeSApp) break;
        key->objectType = QStringLiteral("NeeSSection");
        key->ectdNum = m->EctdNum;
        key->ectdSeqNum = item->ANeESObj->SequenceNum;
        key->sectionName = item->PhysicsFolderInfo ? item->PhysicsFolderInfo->FolderName : QString();
        key->relativePath = item->ANeESObj->RelativePath;
        return key;
    case ntPhysicsFile:
        if (!item->ANeESObj || !nees) break;
        key->objectType = QStringLiteral("NeeSLeaf");
        key->ectdNum = m->EctdNum;
        key->ectdSeqNum = m->BackboneType == btNeeSApp ? item->ANeESObj->SequenceNum : m->EctdSeqNum;
        key->sectionName = item->ANeESObj->ParentLevelDisplayStr;
        if (item->PhysicsFileInfo) key->leafId = GetStringMD5(item->PhysicsFileInfo->LongFileName);
        key->relativePath = item->ANeESObj->RelativePath;
        return key;
    default:
        break;
    }
    return key; // an item of another kind: the empty key
}
