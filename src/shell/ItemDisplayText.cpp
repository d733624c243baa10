/*
 * Works out the text that names a tree item and, for documents, where the document lies. A text
 * stored on the item itself wins; otherwise the node type decides which record supplies the name,
 * with the region, view and country filter of the context shaping it. Leaves and study leaves
 * share one helper for their location, and the two study file node types share another that checks
 * their index.
 */
#include "shell/ItemDisplayText.h"

#include "common/Paths.h"
#include "foundation/LangModule.h"
#include "foundation/LeafInfo.h"
#include "parsing/DocumentLocation.h"
#include "foundation/OpenedApplication.h"
#include "foundation/StudyTagging.h"
#include "parsing/DisplayFormatting.h"

namespace {

QString Location(const TLeafInfo* leaf, const TDisplayTextContext& context)
{
    // A missing leaf gives an empty location. In a hand-off the address is built from the
    // document's location context; otherwise the leaf's stored url is returned unchanged.
    if (!leaf) return QString();
    return context.HandOff ? GetLeafURL(leaf, TLocationContext::Of(context.Document)) : leaf->url;
}

const TSTFDocContent* DocContent(const TItemNodeInfo* item)
{
    const TSTFLeafInfo* stf = item->STFLeafInfo;
    // The size is cast to int so that a negative index is compared as a signed number and refused.
    // Both callers must expect null.
    if (!stf || item->STFDocContentIndex < 0 || item->STFDocContentIndex >= int(stf->STFDocContentList.size()))
        return nullptr;
    return stf->STFDocContentList[size_t(item->STFDocContentIndex)];
}

} // namespace

// A false result does not mean that there is no text: sections, submissions and applications fill
// DisplayText and still return false. LinkString is written only for leaves, physical files and
// study leaves; in the other cases it keeps what the caller put in, so it should be passed in
// empty. A null item leaves both strings untouched.
bool GetDisplayText(const TItemNodeInfo* ItemNodeInfo, QString& DisplayText, QString& LinkString,
                    const TDisplayTextContext& Context)
{
    if (!ItemNodeInfo) return false;
    const TItemNodeInfo* item = ItemNodeInfo;
    if (!item->Texts().NotLeafInfo.isEmpty()) {
        DisplayText = item->Texts().NotLeafInfo;
        return true;
    }
    // This text remains wherever a branch below sets nothing, for instance for a section without
    // its record, or for an application of region "au", which the region tests do not name.
    DisplayText = LangText("ectd.ectd", "eCTD");
    switch (item->NodeType) {
    case ntApplication: {
        // The item's own application record goes first; the context's document is asked only when
        // the item has none.
        const TApplicationInfo* app =
            item->AppInfo ? item->AppInfo : (Context.Document ? Context.Document->ApplicationInfo : nullptr);
        if (!app) return false;
        const QString region = app->Region;
        auto withDrugs = [&app](const QString& name) {
            // Drug names made only of blanks add nothing. Trimming serves the test alone: caption
            // "A1" with drug names "X" gives "A1 X".
            return app->DrugNames.trimmed().isEmpty() ? name : name + QLatin1Char(' ') + app->DrugNames;
        };
        if (region == QLatin1String("us") || region == QLatin1String("tw"))
            DisplayText = withDrugs(app->Caption);
        else if (region == QLatin1String("eu") || region == QLatin1String("ch"))
            DisplayText = Context.CountryFilter.isEmpty()
                ? app->AppFolderName
                : app->AppFolderName + QStringLiteral(" <") + Context.CountryFilter + QLatin1Char('>');
        else if (region == QLatin1String("ca"))
            DisplayText = withDrugs(app->AppFolderName);
        else if (region == QLatin1String("jp"))
            DisplayText = app->Caption;
        return false;
    }
    case ntCurrent:
        if (Context.ViewType == vtCurrentView)
            DisplayText = LangText("ectd.current.view", "Current View");
        else if (Context.ViewType == vtCumulativeView)
            DisplayText = LangText("ectd.cumulative.view", "Cumulative View");
        return false;
    case ntSubmission:
        if (item->SubmInfo && Context.Document)
            DisplayText = GetFormatSubmissionCaption(*Context.Document, item->SubmInfo);
        return false;
    case ntSection:
        if (const TSectionInfo* s = item->SectionInfo) {
            const QString region = Context.Document && Context.Document->ApplicationInfo
                ? Context.Document->ApplicationInfo->Region
                : QString();
            // Japanese module 1 gets its number put in front here; other sections show their
            // composite name as it is.
            DisplayText = region == QLatin1String("jp") && s->TagName == QLatin1String("m1")
                ? QStringLiteral("1. ") + s->CompositeName
                : s->CompositeName;
        }
        return false;
    case ntLeaf:
        if (!item->LeafInfo) return false;
        DisplayText = item->LeafInfo->title;
        LinkString = Location(item->LeafInfo, Context);
        return true;
    case ntPhysicsFolder:
        if (item->PhysicsFolderInfo) DisplayText = item->PhysicsFolderInfo->FolderName;
        return true;
    case ntPhysicsFile:
        if (item->PhysicsFileInfo) DisplayText = item->PhysicsFileInfo->FileName;
        // The path is taken from ANeESObj; without one, LinkString is emptied, not left as it was.
        LinkString = item->ANeESObj ? item->ANeESObj->ABSPath : QString();
        return true;
    case ntSTFCompositeSection:
        if (item->STFLeafInfo)
            DisplayText =
                QLatin1Char('<') + item->STFLeafInfo->STFStudyID + QStringLiteral("> ") + item->STFLeafInfo->STFTitle;
        return false;
    case ntSTFSection:
        if (const TSTFDocContent* c = DocContent(item)) {
            // The tag index is checked apart from the content index, since each points into a list
            // of its own. A failed check, or a null tag, leaves the default text.
            if (item->STFFileTagIndex >= 0 && item->STFFileTagIndex < int(c->STFFileTagList.size())) {
                const TSTFFileTag* tag = c->STFFileTagList[size_t(item->STFFileTagIndex)];
                // Tags of the type "Study Documents" show their name alone; others carry their
                // type in front, as in "[Type] Name".
                if (tag)
                    DisplayText = tag->InfoType == QLatin1String("Study Documents")
                        ? tag->Name
                        : QLatin1Char('[') + tag->InfoType + QStringLiteral("] ") + tag->Name;
            }
        }
        return false;
    case ntSTFLeaf: {
        const TSTFDocContent* c = DocContent(item);
        // Returning here leaves the default text in place and LinkString unwritten, as the title
        // and the location both come from the linked leaf.
        if (!c || !c->LinkLeafInfo) return false;
        DisplayText = c->LinkLeafInfo->title;
        LinkString = Location(c->LinkLeafInfo, Context);
        return true;
    }
    case ntStudySection:
        if (item->StudySection)
            DisplayText = item->StudySection->StudyID + QStringLiteral(": ") + item->StudySection->StudyTitle;
        return false;
    default:
        return false;
    }
}

QString PathAsShown(QString path) { return paths::AsShown(path); }
