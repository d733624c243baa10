/*
 * Builds the key that ties a tree item to its notes and tasks on the review server.
 * GetReviewItemKey gathers the values shared by the whole application into a TReviewKeyContext,
 * and GetAnnotatedObject adds those of the item according to its node type. The model records are
 * only read, and many of their pointers may be null: depending on the kind, a missing one gives no
 * key at all or a key with fewer fields filled.
 */
#include "review/widgets/ReviewItemKey.h"

#include "parsing/DocumentLocation.h"
#include "parsing/ParseModule.h"
#include "foundation/md5.h"

namespace {

QString sequenceOf(const TSubmissionInfo* s) { return s ? s->SequenceNumber : QString(); }

// The section a study composite, one of its categories or one of its documents' entries was
// listed in: that of the study tagging file.
const TSectionInfo* studySectionOf(const TItemNodeInfo& r) { return r.STFLeafInfo ? r.STFLeafInfo->Section : nullptr; }

} // namespace

const TSTFDocContent* ReviewStudyDocEntry(const TItemNodeInfo& r)
{
    if (!r.STFLeafInfo) return nullptr;
    const auto& list = r.STFLeafInfo->STFDocContentList;
    // The negative test must come before the cast, which would turn -1 into a huge index. The
    // entry found may itself be null, so callers check the result.
    if (r.STFDocContentIndex < 0 || std::size_t(r.STFDocContentIndex) >= list.size()) return nullptr;
    return list[std::size_t(r.STFDocContentIndex)];
}

TReviewKeyContext TReviewKeyContext::FromDocument(const TOpenedApplication& Document)
{
    TReviewKeyContext c;
    // Without a manager the type stays btNone: sequences then come from `SingleSequenceNumber`,
    // and NeeS folders and files get no fields of their own.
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
    const TSTFDocContent* entry = ReviewStudyDocEntry(r);
    if (!entry) return standIn;
    const std::vector<TSTFFileTag*>* tags = &entry->STFFileTagList;
    // The entry's own tags come first, and the parent block's serve only when it has none. The
    // record's tag index is applied to whichever list was chosen.
    if (tags->empty() && entry->ParentContentBlock) tags = &entry->ParentContentBlock->STFFileTagList;
    if (tags->empty() || r.STFFileTagIndex < 0 || std::size_t(r.STFFileTagIndex) >= tags->size()) return standIn;
    const TSTFFileTag* tag = (*tags)[std::size_t(r.STFFileTagIndex)];
    if (!tag) return standIn;
    if (tag->InfoType == standIn) return tag->Name;
    // A tag of kind "species" named "rat" reads "[species] rat".
    return QLatin1Char('[') + tag->InfoType + QStringLiteral("] ") + tag->Name;
}

std::unique_ptr<TAnnotatedObject> GetAnnotatedObject(const TReviewKeyContext& Ctx, const TItemNodeInfo& r)
{
    auto key = std::make_unique<TAnnotatedObject>();
    key->eCTDPath = Ctx.TesselECTDPath;
    key->ApplicationRegion = Ctx.Region;
    // The whole application is keyed without looking at the node type, so no object type, section
    // or leaf is set here.
    if (!r.Texts().NotLeafInfo.isEmpty()) {
        key->ectdNum = Ctx.TesselECTDNum;
        key->ectdSeqNum = Ctx.TesselEctdSeqNum;
        return key;
    }
    // With a whole application open, an item of sequence "0003" is keyed under "0003"; otherwise
    // the number of the single open sequence is used, whatever the item says.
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
        // A leaf that is listed in no section falls back on the section node name it carries
        // itself.
        key->sectionName = r.LeafInfo->Section ? ReviewSectionKey(r.LeafInfo->Section) : r.LeafInfo->SectionNodeName;
        key->leafId = r.LeafInfo->ID;
        key->relativePath = GetLeafRelativePath(r.LeafInfo);
        break;
    case ntPhysicsFolder:
        // For other backbone types the key leaves with just the path and the region set above.
        if (!neesApp) break;
        key->objectType = QStringLiteral("NeeSSection");
        // NeeS keys take `EctdNum` rather than the `TesselECTDNum` that `rule` would set.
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
            // In a NeeS application each file brings its own sequence; in a single NeeS sequence
            // the context's number holds for all of them.
            key->ectdSeqNum = neesApp ? r.ANeESObj->SequenceNum : Ctx.EctdSeqNum;
            key->sectionName = r.ANeESObj->ParentLevelDisplayStr;
            key->relativePath = r.ANeESObj->RelativePath;
        } else if (neesSubm) {
            key->ectdSeqNum = Ctx.EctdSeqNum;
        }
        // The leaf id is a digest of the file's long name or, without a file record, of the
        // object's absolute path, so a change in that text gives the file another key.
        key->leafId = GetStringMD5(r.PhysicsFileInfo ? r.PhysicsFileInfo->LongFileName
                                                     : (r.ANeESObj ? r.ANeESObj->ABSPath : QString()));
        break;
    case ntSTFCompositeSection:
        if (!r.STFLeafInfo) return nullptr;
        key->objectType = QStringLiteral("STFComposite");
        // Without a section the key is still returned, holding the study id but no sequence.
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
            // The category's text is part of the key, so changing how ReviewStudyTagText words it
            // would part existing notes from their node.
            key->sectionName = ReviewStudyTagText(r);
            key->leafId = r.STFLeafInfo->STFStudyID;
        }
        break;
    case ntSTFLeaf: {
        if (!r.STFLeafInfo) return nullptr;
        const TSTFDocContent* entry = ReviewStudyDocEntry(r);
        if (!entry || !entry->LinkLeafInfo) return nullptr;
        const TLeafInfo* linked = entry->LinkLeafInfo;
        key->objectType = QStringLiteral("STFLeaf");
        // Sequence, section, id and path are all those of the linked leaf; the study record only
        // leads to it.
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
    return GetAnnotatedObject(TReviewKeyContext::FromDocument(*Document), *item);
}

bool IsReviewDocumentItem(const TItemNodeInfo* item)
{
    // Only the node type counts, so a study document can pass here and still get a null key for
    // want of its entry.
    return item && (item->NodeType == ntLeaf || item->NodeType == ntPhysicsFile || item->NodeType == ntSTFLeaf);
}
