/*
 * Turns the nodes of the table-of-contents trees into what their rows show: text, hint, icons,
 * coloured text parts, sort order and visibility. The display methods give up early while Idle()
 * holds, and otherwise switch on the node type and read the document through Parse(). GetText is
 * the centre of it: GetPaint calls it and then cuts the finished string apart again from its end,
 * so the two must agree on how a text is put together. Some texts are stored back in the node or
 * the host as a side effect of being asked for. RefreshLifecycleStates works separately over a
 * whole subtree, first bringing the states of the leaves up to date and then deciding which rows
 * are visible.
 */
#include "trees/TocDisplay.h"

#include "foundation/DisplayLookups.h"
#include "foundation/EventPump.h"
#include "foundation/LangModule.h"
#include "common/Paths.h"
#include "parsing/DocumentLocation.h"
#include "parsing/Envelopes.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "trees/CrossReferences.h"
#include "trees/TreeHost.h"
#include "trees/TreeOperations.h"
#include "parsing/DisplayFormatting.h"

#include <algorithm>

namespace {

const QColor kNavy(0, 0, 128);
const QColor kGreen(0, 128, 0);
const QColor kFuchsia(255, 0, 255);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kYellow(255, 255, 0);

// The operation must match exactly, in lower case; a null leaf counts as no delete leaf, so
// callers need no test of their own.
bool isDeleteLeaf(const TLeafInfo* leaf) { return leaf && leaf->operation == QLatin1String("delete"); }

QString sequenceNumberOf(const TLeafInfo* leaf)
{
    if (!leaf || !leaf->SubmInfo) return {};
    // A leaf of region "tw" takes its number from the TW record; when that record is absent it
    // falls through to the ordinary sequence number.
    if (leaf->SubmInfo->Region == QLatin1String("tw") && leaf->SubmInfo->TWSubmInfo)
        return leaf->SubmInfo->TWSubmInfo->SequenceNum;
    return leaf->SubmInfo->SequenceNumber;
}

// "<Delete 0001> Title" for a delete leaf whose predecessor is known; "<Delete file>" otherwise.
// The relative-path suffix the sequence tree shows after a leaf's title (an operation "delete"
// in any spelling shows none).
QString leafPathSuffix(const TLeafInfo* leaf)
{
    if (!leaf) return {};
    const QString relative = leaf->RelativePath();
    if (relative.trimmed().isEmpty() || leaf->operation.toLower() == QLatin1String("delete")) return {};
    // The leading space belongs to the suffix. GetPaint calls this function again and looks for
    // exactly the same string at the end of the row text, so a change of format here stays in step
    // by itself.
    return QStringLiteral(" <") + paths::AsShown(relative) + QLatin1Char('>');
}

// The tree is recognised by its object name alone. Renaming the widget would silently drop the
// path suffix from LeafText and its colouring from GetPaint.
bool isSequenceTree(const TVirtualStringTree* tree) { return tree && tree->objectName() == QLatin1String("VSTeCTDSV"); }

QString deletedLeafText(const TOpenedApplication& doc, const TLeafInfo* leaf)
{
    const QString del = LangTextOrKey("str.delete.standard");
    // Without a predecessor there is neither a sequence number nor a title to show, so the text
    // falls back to the leaf's modified_file.
    if (const TLeafInfo* pre = GetPredecessorLeaf(doc, leaf))
        return QLatin1Char('<') + del + QLatin1Char(' ') + sequenceNumberOf(pre) + QStringLiteral("> ")
            + ShownTitle(pre->title);
    return QLatin1Char('<') + del + QLatin1Char(' ') + leaf->modified_file + QLatin1Char('>');
}

QString fileNameOfUrl(const QString& url)
{
    const int i = url.lastIndexOf(QLatin1Char('\\'));
    return i < 0 ? url : url.mid(i + 1);
}

const TSTFDocContent* docContentOf(const TItemNodeInfo& r)
{
    // The index is checked for a negative value before it is compared with the size and cast to an
    // unsigned type, where -1 would turn into a huge position. Callers get null for any index that
    // does not fit the list.
    if (!r.STFLeafInfo || r.STFDocContentIndex < 0
        || r.STFDocContentIndex >= int(r.STFLeafInfo->STFDocContentList.size()))
        return nullptr;
    return r.STFLeafInfo->STFDocContentList[std::size_t(r.STFDocContentIndex)];
}

// The file tag a study-file section node stands for; null when neither the content nor its
// block has file tags.
const TSTFFileTag* fileTagOf(const TItemNodeInfo& r)
{
    const TSTFDocContent* content = docContentOf(r);
    if (!content) return nullptr;
    const std::vector<TSTFFileTag*>* tags = &content->STFFileTagList;
    // The content's own tags win; the list of the parent block is used only when the own list is
    // empty. STFFileTagIndex then counts in whichever list was chosen: with no own tags and three
    // in the block, index 2 gives the block's third tag.
    if (tags->empty() && content->ParentContentBlock) tags = &content->ParentContentBlock->STFFileTagList;
    if (r.STFFileTagIndex < 0 || r.STFFileTagIndex >= int(tags->size())) return nullptr;
    return (*tags)[std::size_t(r.STFFileTagIndex)];
}

QString regionOfApplication(const TOpenedApplication& doc)
{
    // When a single submission is open, its own region takes precedence over that of the
    // application. MetaDataText picks region-specific names by this value.
    if (doc.BackboneInfoManager->BackboneType == btSubmission && doc.SubmissionInfo) return doc.SubmissionInfo->Region;
    return doc.ApplicationInfo->Region;
}

} // namespace

namespace {
// The length of the first line of an already trimmed text.
qsizetype firstLineLength(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Stopping at the first break character of any kind also handles a pair: "Cover\r\nletter"
        // gives 5, so neither the carriage return nor the line feed ends up in the shown title.
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) return i;
    }
    return text.size();
}
} // namespace

bool IsTitleCut(QStringView title)
{
    const QStringView t = title.trimmed();
    // The second test is reached only when the trimmed title fits the limit, and then covers all
    // of it: a first line shorter than the text means that there are further lines to leave out.
    // Blanks around the title alone never make it count as cut.
    return t.size() > kShownTitleLength || firstLineLength(t.left(kShownTitleLength + 1)) < t.size();
}

QString ShownTitle(QStringView title)
{
    // A title that needs no cut is returned as it came, with any outer blanks; LeafText trims
    // beforehand where it wants them gone.
    if (!IsTitleCut(title)) return title.toString();
    const QStringView t = title.trimmed();
    const qsizetype line = firstLineLength(t.left(kShownTitleLength));
    // The end is the nearer of the line break and the length limit. For "Cover \nletter" the first
    // line is "Cover ", which is trimmed again so that the ellipsis follows the word directly:
    // "Cover…".
    return t.left(line).trimmed().toString() + QChar(0x2026);
}

TTocDisplay::TTocDisplay(TTreeHost* host, std::shared_ptr<TOpenedApplication> document)
    : m_host(host), m_document(std::move(document))
{ }

// A document given to the constructor wins over the hub's current one, which is looked up anew at
// each call and so follows a change of document. The result may be null and the raw pointer gives
// the caller no ownership.
TOpenedApplication* TTocDisplay::Document() const
{
    if (m_document) return m_document.get();
    // Asked for every row compared or painted: the hub's own handle is read, not copied.
    const TDocumentHub* hub = m_host ? m_host->Hub() : nullptr;
    return hub ? hub->Current().get() : nullptr;
}

// Dereferences without a test, so a document must be present. The display methods check Idle()
// first, which covers this, and helpers such as ApplicationText and SectionText depend on that
// check having been made by their caller.
TOpenedApplication& TTocDisplay::Parse() const { return *Document(); }

// Also true without a document, so passing this test is what makes Parse() usable. The removal of
// nodes is a different state of the host, which CompareNodes and RefreshLifecycleStates test in
// addition.
bool TTocDisplay::Idle() const { return (m_host && m_host->IsBuildingHierarchical()) || !Document(); }

bool TTocDisplay::IsUnderCurrentView(const TVirtualNode* node)
{
    // The search starts at the parent, so the ntCurrent node is not under itself. The answer
    // decides whether a leaf gets the formatted title or the plain one.
    for (const TVirtualNode* n = node ? node->Parent : nullptr; n; n = n->Parent)
        if (n->Data.NodeType == ntCurrent) return true;
    return false;
}

QString TTocDisplay::GetParentModuleName(const TVirtualNode* node)
{
    for (const TVirtualNode* n = node ? node->Parent : nullptr; n; n = n->Parent) {
        if (n->Data.NodeType != ntSection || !n->Data.SectionInfo) continue;
        const QString tag = n->Data.SectionInfo->TagName;
        // The nearest enclosing section with a full module prefix decides: "m4-2-3" gives "m4-". A
        // bare "m4" is too short and the search goes on upwards; with no match the result is
        // empty. GetStateImageIndex compares against the form with the hyphen.
        if (tag.size() >= 3 && tag[0] == QLatin1Char('m') && tag[1].isDigit() && tag[2] == QLatin1Char('-'))
            return tag.left(3);
    }
    return {};
}

QString TTocDisplay::ApplicationText(bool forHint)
{
    TApplicationInfo* a = Parse().ApplicationInfo;
    if (!a) return {};
    const QString& r = a->Region;
    // The separating blank is part of the string, so a missing drug name leaves no trailing space
    // behind the caption.
    const QString drugs = a->DrugNames.trimmed().isEmpty() ? QString() : QLatin1Char(' ') + a->DrugNames;
    const QString country = m_host && !m_host->GlobalFilter.CountryFilterStr.isEmpty()
        ? QStringLiteral(" <") + m_host->GlobalFilter.CountryFilterStr + QLatin1Char('>')
        : QString();
    // Row text and hint follow different region lists. For "ca" the hint leaves out the drug
    // names, and "za", "au", "th" and "gc" have a row text but an empty hint.
    if (!forHint) {
        if (r == QLatin1String("us") || r == QLatin1String("tw") || r == QLatin1String("za") || r == QLatin1String("au")
            || r == QLatin1String("th"))
            return a->Caption + drugs;
        if (r == QLatin1String("ca")) return a->AppFolderName + drugs;
        if (r == QLatin1String("jp")) return a->Caption;
        if (r == QLatin1String("eu") || r == QLatin1String("ch") || r == QLatin1String("gc"))
            return a->AppFolderName + country;
        return {};
    }
    if (r == QLatin1String("us") || r == QLatin1String("tw")) return a->Caption + drugs;
    if (r == QLatin1String("eu") || r == QLatin1String("ch")) return a->AppFolderName + country;
    if (r == QLatin1String("ca")) return a->AppFolderName;
    if (r == QLatin1String("jp")) return a->Caption;
    return {};
}

QString TTocDisplay::SectionText(TVirtualStringTree* tree, TVirtualNode* node, bool forHint)
{
    const TSectionInfo* s = node->Data.SectionInfo;
    if (!s) return {};
    const QString region = Parse().ApplicationInfo ? Parse().ApplicationInfo->Region : QString();
    if (region == QLatin1String("jp")) {
        // Only the module heading itself gets the number "1. ". Sections below it show their tag
        // instead, so "m1-2" appears as "[m1-2] " and the name, and the hint drops the tag.
        if (s->TagName == QLatin1String("m1")) return QStringLiteral("1. ") + s->CompositeName;
        if (!forHint && s->TagName.startsWith(QLatin1String("m1")))
            return QLatin1Char('[') + s->TagName + QStringLiteral("] ") + s->CompositeName;
        return s->CompositeName;
    }
    if (region == QLatin1String("ch") && s->TagName != QLatin1String("node-extension") && IsUnderCurrentView(node)) {
        // In the view that merges sequences, the title is looked up by the region of the sequence
        // the section came from, falling back to that of the application when the section has no
        // SubmInfo.
        const QString seqRegion = s->SubmInfo ? s->SubmInfo->Region : region;
        return Parse().Catalog().GetTitleFromTitleList(const_cast<TSectionInfo*>(s), seqRegion, true);
    }
    return s->CompositeName;
}

QString TTocDisplay::LeafText(TVirtualStringTree* tree, TVirtualNode* node, bool forHint)
{
    TLeafInfo* leaf = node->Data.LeafInfo;
    if (!leaf) return {};
    QString text;
    const bool underCurrent = IsUnderCurrentView(node);
    const bool cumulative = IsCumulative();
    if (underCurrent) {
        // The hint of a delete leaf with a known predecessor takes the short form about the
        // deleted document, without the sequence, date and type details that the row text may
        // carry.
        if (forHint && cumulative && isDeleteLeaf(leaf) && GetPredecessorLeaf(Parse(), leaf)) {
            text = deletedLeafText(Parse(), leaf);
        } else {
            // Without a host the flags keep their defaults, since the configuration that sets them
            // belongs to the host.
            TLeafCaptionFlags flags;
            if (m_host) {
                flags.ShowSequence = m_host->ConfigItem.ShowSequence;
                flags.ShowSubmissionDate = m_host->ConfigItem.ShowSubmissionDate;
                flags.ShowSubmissionType = m_host->ConfigItem.ShowSubmissionType;
            }
            text = GetFormattedLeafTitle(Parse(), &node->Data, flags);
            // The formatted text starts with the title, but for a delete leaf.
            if (!isDeleteLeaf(leaf) && IsTitleCut(leaf->title) && text.startsWith(leaf->title))
                text = ShownTitle(leaf->title).append(QStringView(text).mid(leaf->title.size()));
            if (cumulative && isDeleteLeaf(leaf)) {
                // The formatter's own delete mark is removed before the "<" form is put in front,
                // otherwise the row would announce the deletion twice. The prefix is built from
                // the language table, so it matches in whatever language is loaded.
                const QString prefix = QLatin1Char('[') + LangTextOrKey("str.delete.Upper") + QLatin1Char(']');
                if (text.startsWith(prefix)) text = text.mid(prefix.size());
                const QString del = LangTextOrKey("str.delete.standard");
                const TLeafInfo* pre = GetPredecessorLeaf(Parse(), leaf);
                const QString x =
                    pre ? sequenceNumberOf(pre) + QStringLiteral("> ") + ShownTitle(pre->title) : leaf->modified_file;
                text = QLatin1Char('<') + del + QLatin1Char(' ') + x + QLatin1Char('>') + text;
            }
        }
    } else {
        // The title is trimmed before the call because ShownTitle hands back an uncut title with
        // its outer blanks.
        text = isDeleteLeaf(leaf) ? deletedLeafText(Parse(), leaf) : ShownTitle(QStringView(leaf->title).trimmed());
        if (!isDeleteLeaf(leaf) && isSequenceTree(tree)) text += leafPathSuffix(leaf);
    }
    // The properties come after the title and its suffixes, and the cross-reference text last.
    // GetPaint removes the two in the reverse order, so a change of order here must be made there
    // as well. Hints outside the current view leave the properties out.
    if (!leaf->parentSecProperties().isEmpty() && !(forHint && !underCurrent)) text += leaf->parentSecProperties();
    if (leaf->referSameFile) text += node->Data.Texts().displayText;
    return text;
}

QString TTocDisplay::MetaDataText(TVirtualNode* node)
{
    const TMetaDataInfo* m = node->Data.MetaDataInfo;
    if (!m) return {};
    // Without a value or without the user's settings no code can be translated, and the prepared
    // display text is shown as it is.
    if (m->Value.isEmpty()) return m->DisplayText;
    const TSettings* settings = Parse().Catalog().UserSettings;
    if (!settings) return m->DisplayText;
    const QString& e = m->Element;
    const QString& v = m->Value;
    const QString region = regionOfApplication(Parse());
    // Each translated entry starts with the element name, as in "Language: English". GetPaint
    // depends on that start to separate the label from the value.
    auto with = [&](const QString& shown) { return e + QStringLiteral(": ") + shown; };
    const TUS33Features& us33 = settings->US33Feature;
    if (e == QLatin1String("Envelope")) return with(GetDestinationCodeDisp(*settings, v));
    if (e == QLatin1String("Submission Type")) return with(getFormatedSubmissionType(Parse(), v, region));
    if (e == QLatin1String("Language")) return with(GetLanguageDisp(*settings, v));
    if (e == QLatin1String("Procedure Type")) return with(GetProcedureTypeDisp(*settings, v));
    if (e == QLatin1String("Application Type"))
        return with(GetApplicationTypeDisp(
            *settings, region, Parse().ApplicationInfo ? Parse().ApplicationInfo->RegionDtdVersion : QString(), v));
    if (e == QLatin1String("Data Type")) return with(GetEfficacyDataTypeDisp(*settings, v));
    if (e == QLatin1String("Contact Type")) return with(us33.GetUS33ApplicantContactTypeDisp(v));
    if (e == QLatin1String("Telephone Number Type")) return with(us33.GetUS33TelephoneNumberTypeDisp(v));
    if (e == QLatin1String("Submission Sub Type")) return with(us33.GetUS33SubmissionSubTypeDisp(v));
    if (e == QLatin1String("Submission Unit Type")) {
        // The GCC names the unit types it shares with the EU in words of its own.
        if (region == QLatin1String("gc")) return with(GetGCSubmUnitTypeDisp(*settings, v));
        return with(GetEUSubmUnitTypeDisp(*settings, v));
    }
    if (e == QLatin1String("Agency")) {
        if (region == QLatin1String("eu")) return with(GetEUAgencyName(*settings, v));
        if (region == QLatin1String("gc")) return with(GetGCAgencyName(*settings, v));
        return with(v);
    }
    if (e == QLatin1String("Form Type")) return with(us33.GetUS33FormTypeDisp(v));
    if (e == QLatin1String("Supplement Effective Date Type"))
        return with(us33.GetUS33SupplementEffectiveDateTypeDisp(v));
    if (e == QLatin1String("Code")) {
        // "Code" says nothing by itself about which list its value belongs to; the display text of
        // the parent node decides. Under any other parent only the label is shown, without the
        // value.
        const TVirtualNode* parent = node->Parent;
        const QString parentText =
            parent && parent->Data.MetaDataInfo ? parent->Data.MetaDataInfo->DisplayText : QString();
        if (parentText == QLatin1String("Reg Activity Lead"))
            return with(settings->AU30Feature.GetRegAcitvityLeadDisplay(v));
        if (parentText == QLatin1String("Sequence Description"))
            return with(settings->AU30Feature.GetSeqDescDisplay(v));
        return e;
    }
    if (e == QLatin1String("Reg Activity Lead")) {
        const QString version = Parse().ApplicationInfo ? Parse().ApplicationInfo->RegionDtdVersion : QString();
        // The lists differ by version of the regional DTD: 0.91 and 0.92 share one and 1.0 has its
        // own. For an unlisted version the value is left out rather than translated with the wrong
        // list.
        if (version == QLatin1String("0.92") || version == QLatin1String("0.91"))
            return with(settings->THFeature.TH092Features.GetRegAcitvityLeadDisplay(v));
        if (version == QLatin1String("1.0")) return with(settings->THFeature.TH10Features.GetRegAcitvityLeadDisplay(v));
        return e;
    }
    return m->DisplayText;
}

// Not a pure query: the application and submission rows store their text in the node, the
// application row also in the host, and a cross-referenced study leaf stores its suffix. GetPaint
// reads that suffix straight after calling this.
QString TTocDisplay::GetText(TVirtualStringTree* tree, TVirtualNode* node)
{
    if (!node || Idle()) return {};
    TItemNodeInfo& r = node->Data;
    switch (r.NodeType) {
    case ntApplication: {
        const QString text = ApplicationText(false);
        if (m_host) m_host->AppDisplayInfo = text;
        r.EditTexts().nodeDisplayStr = text;
        return text;
    }
    case ntCurrent:
        if (ViewType() == vtCurrentView) return LangTextOrKey("ectd.current.view");
        if (ViewType() == vtCumulativeView) return LangTextOrKey("ectd.cumulative.view");
        return {};
    case ntSubmission:
        r.EditTexts().nodeDisplayStr = GetFormatSubmissionCaption(Parse(), r.SubmInfo);
        return r.Texts().nodeDisplayStr;
    case ntSection:
        return SectionText(tree, node, false);
    case ntLeaf:
        return LeafText(tree, node, false);
    case ntTempLoading:
        return r.TempLoadingObject ? r.TempLoadingObject->DisplayName : QString();
    case ntSTFCompositeSection:
        return r.STFLeafInfo
            ? QLatin1Char('<') + r.STFLeafInfo->STFStudyID + QStringLiteral("> ") + r.STFLeafInfo->STFTitle
            : QString();
    case ntSTFSection: {
        if (const TSTFFileTag* tag = fileTagOf(r)) {
            if (tag->InfoType == QLatin1String(TSTFLeafInfo::StandInCategoryText)) return tag->Name;
            return QLatin1Char('[') + tag->InfoType + QStringLiteral("] ") + tag->Name;
        }
        return QString::fromLatin1(TSTFLeafInfo::StandInCategoryText);
    }
    case ntSTFLeaf: {
        const TSTFDocContent* content = docContentOf(r);
        if (!content) return {};
        const TLeafInfo* linked = content->LinkLeafInfo;
        // A blank title of the content gives way to that of the linked leaf; when there is no
        // linked leaf either, the blank title stays.
        QString text = ShownTitle(content->title.trimmed().isEmpty() && linked ? linked->title : content->title);
        // Only the first property is looked at, so a site identifier further down the list is not
        // shown. With the value 001 the row gains " ([type] site-identifier: 001)", where type
        // stands for the property's InfoType.
        if (!content->STFPropertyList.empty() && content->STFPropertyList.front()
            && content->STFPropertyList.front()->Name == QLatin1String("site-identifier")) {
            const TSTFProperty* p = content->STFPropertyList.front();
            text += QStringLiteral(" ([") + p->InfoType + QStringLiteral("] ") + p->Name + QStringLiteral(": ")
                + p->Value + QLatin1Char(')');
        }
        if (linked) {
            // A document whose file another leaf names too shows where it lies instead of its
            // relative path.
            const bool crossReference = linked->referSameFile;
            if (!crossReference && !isDeleteLeaf(linked))
                if (const QString relative = linked->RelativePath(); !relative.isEmpty())
                    text += QStringLiteral(" <") + paths::AsShown(relative) + QLatin1Char('>');
            text += linked->parentSecProperties();
            if (crossReference) {
                // The suffix is worked out anew at each call and kept in displayText, so that
                // GetPaint finds the very string that ends the text and can colour it separately.
                r.EditTexts().displayText = CrossReferenceSuffix(linked);
                text += r.Texts().displayText;
            }
        }
        return text;
    }
    case ntStudySection:
        return r.StudySection ? r.StudySection->StudyID + QStringLiteral(": ") + r.StudySection->StudyTitle : QString();
    case ntMetadataRoot:
        return r.MetaDataInfo ? r.MetaDataInfo->Element : QString();
    case ntMetaData:
        return MetaDataText(node);
    default:
        return {};
    }
}

QString TTocDisplay::GetHint(TVirtualStringTree* tree, TVirtualNode* node)
{
    if (!node || Idle()) return {};
    TItemNodeInfo& r = node->Data;
    switch (r.NodeType) {
    case ntApplication:
        return ApplicationText(true);
    case ntCurrent:
        // Any view other than the current one gets the cumulative label here, while GetText
        // returns an empty text for a view type it does not know.
        return LangTextOrKey(ViewType() == vtCurrentView ? "ectd.current.view" : "ectd.cumulative.view");
    case ntSection:
        return SectionText(tree, node, true);
    case ntLeaf:
        return LeafText(tree, node, true);
    case ntSTFCompositeSection:
    // Study rows show no hint at all; node types not listed here repeat the row text, including
    // the values GetText stores on the way.
    case ntSTFSection:
        return {};
    default:
        return GetText(tree, node);
    }
}

int TTocDisplay::GetImageIndex(TVirtualStringTree* tree, TVirtualNode* node, bool expanded)
{
    if (!node || Idle()) return -1;
    const TItemNodeInfo& r = node->Data;
    switch (r.NodeType) {
    case ntSection:
        if (r.SectionInfo && r.SectionInfo->TagName == QLatin1String("node-extension")) return expanded ? 1 : 0;
        return expanded ? 47 : 46;
    case ntLeaf:
        // A delete leaf gets no file icon; its mark comes from GetStateImageIndex. The result -1
        // stands for no image throughout these two methods.
        if (!r.LeafInfo || isDeleteLeaf(r.LeafInfo)) return -1;
        if (IsSTFLeaf(r.LeafInfo)) return 38;
        // The leading "::" is needed: inside the class the plain name finds the member function,
        // which takes other arguments and hides the free function that chooses by url.
        return ::GetImageIndex(r.LeafInfo->url);
    case ntSTFLeaf: {
        const TSTFDocContent* content = docContentOf(r);
        if (!content || !content->LinkLeafInfo || isDeleteLeaf(content->LinkLeafInfo)) return -1;
        return ::GetImageIndex(content->LinkLeafInfo->url);
    }
    case ntMetaData:
    case ntMetadataRoot:
        return 53;
    default:
        return -1;
    }
}

int TTocDisplay::GetStateImageIndex(TVirtualStringTree* tree, TVirtualNode* node, bool expanded)
{
    if (!node || Idle()) return -1;
    const TItemNodeInfo& r = node->Data;
    // Shared by ordinary and study-file leaves so that both show the same state. A status not yet
    // worked out gives no image, hence rows stay unmarked until the states have been stored. The
    // delete image takes precedence over the leaf's own ImageIndex.
    auto leafState = [](const TLeafInfo* leaf) {
        if (!leaf || leaf->Status == TLeafInfo::StatusNotWorkedOut) return -1;
        if (leaf->operation == QLatin1String("new") && leaf->Status == 21) return -1;
        return isDeleteLeaf(leaf) ? 18 : leaf->ImageIndex;
    };
    switch (r.NodeType) {
    case ntApplication: {
        const QString region = Parse().ApplicationInfo ? Parse().ApplicationInfo->Region : QString();
        if (region == QLatin1String("us")) return 39;
        if (region == QLatin1String("eu")) return Parse().BackboneInfoManager->isCroatia ? 48 : 40;
        if (region == QLatin1String("ca")) return 41;
        if (region == QLatin1String("jp")) return 42;
        if (region == QLatin1String("ch")) return 44;
        if (region == QLatin1String("tw")) return 45;
        if (region == QLatin1String("gc")) return 54;
        if (region == QLatin1String("za")) return 55;
        if (region == QLatin1String("au")) return 57;
        if (region == QLatin1String("th")) return 58;
        return -1;
    }
    case ntCurrent:
    case ntSubmission:
        return expanded ? 28 : 27;
    case ntLeaf:
        return leafState(r.LeafInfo);
    case ntSTFCompositeSection:
        // Studies inside module 4 get a different image from those elsewhere, which is why the
        // enclosing sections are searched.
        return GetParentModuleName(node) == QLatin1String("m4-") ? 51 : 30;
    case ntSTFSection:
    case ntStudySection:
        return expanded ? 1 : 0;
    case ntSTFLeaf: {
        const TSTFDocContent* content = docContentOf(r);
        return content ? leafState(content->LinkLeafInfo) : -1;
    }
    default:
        return -1;
    }
}

TNodePaint TTocDisplay::GetPaint(TVirtualStringTree* tree, TVirtualNode* node, bool focused, bool selected)
{
    TNodePaint paint;
    if (!node || Idle()) return paint;
    TItemNodeInfo& r = node->Data;
    // Must come before the leaf is split below, since this call refreshes the displayText that the
    // split compares with.
    const QString text = GetText(tree, node);
    const bool highlighted = focused || selected;

    if (tree->TakeFlashRequest(node)) {
        paint.Background = kYellow;
        tree->StartFlashTimer();
    }

    const TLeafInfo* leaf =
        r.NodeType == ntLeaf ? r.LeafInfo : (r.NodeType == ntSTFLeaf ? GetLeafInfoOfNode(&r) : nullptr);
    switch (r.NodeType) {
    case ntSubmission: {
        // Red for a submission in process holds even when the row is highlighted. Otherwise a
        // highlighted row gets a default QColor, which is invalid and so names no colour.
        const bool inProcess = r.SubmInfo && r.SubmInfo->InProcessType == iptInProcess;
        paint.Parts.push_back({text, inProcess ? kRed : (highlighted ? QColor() : QColor(Qt::black)), {}, false});
        break;
    }
    case ntSection: {
        const TVirtualNode* next = node->NextSibling();
        // Neighbouring sections with the same tag are marked as repeats, both at once, because the
        // last one of a run has no equal sibling after it and learns of the repeat only from the
        // one before. The marks stay on the nodes; nothing in this method resets them.
        if (next && next->Data.NodeType == ntSection && next->Data.SectionInfo && r.SectionInfo
            && r.SectionInfo->TagName != QLatin1String("node-extension")
            && next->Data.SectionInfo->TagName == r.SectionInfo->TagName) {
            r.isRepeatSection = true;
            const_cast<TVirtualNode*>(next)->Data.isRepeatSection = true;
        }
        QColor color;
        if (r.isRepeatSection && !highlighted && m_host)
            color = ColorFromStoredColor(m_host->ConfigItem.ColorRepeatSections);
        paint.Parts.push_back({text, color, {}, false});
        break;
    }
    case ntMetaData:
        // The text is cut after the label: "Language: English" gives "Language" and ": English",
        // the latter in navy unless highlighted. A text that does not begin with the element name
        // adds no parts.
        if (r.MetaDataInfo && text.startsWith(r.MetaDataInfo->Element)) {
            paint.Parts.push_back({r.MetaDataInfo->Element, {}, {}, false});
            const QString rest = text.mid(r.MetaDataInfo->Element.size());
            if (!rest.trimmed().isEmpty()) paint.Parts.push_back({rest, highlighted ? QColor() : kNavy, {}, false});
        }
        break;
    case ntLeaf:
    case ntSTFLeaf: {
        // A highlighted leaf keeps an empty list of parts, so its own colours do not compete with
        // the highlight. The note handling further down has to allow for this empty list.
        if (!leaf || highlighted) break;
        QColor main = Qt::black;
        if (leaf->SubmInfo && leaf->SubmInfo->InProcessType == iptInProcess) main = kRed;
        // The checksum result is applied after the in-process colour and overrides it: a verified
        // leaf is green even when its submission is in process.
        if (leaf->ChecksumVerifyStatus == cvsVerifiedSucc)
            main = kGreen;
        else if (leaf->ChecksumVerifyStatus == cvsVerifiedFailed)
            main = kRed;
        // Split the text into its main part and the coloured sequence/date/type suffix.
        QString rest = text;
        QString tail;
        // The pieces are taken off from the end, the reverse of how LeafText and GetText append
        // them. Testing the properties first would fail whenever a cross-reference text follows
        // them, and they would stay in the main colour.
        if (leaf->referSameFile && !r.Texts().displayText.isEmpty() && rest.endsWith(r.Texts().displayText)) {
            tail = r.Texts().displayText;
            rest.chop(tail.size());
        }
        QString props;
        if (!leaf->parentSecProperties().isEmpty() && rest.endsWith(leaf->parentSecProperties())) {
            props = leaf->parentSecProperties();
            rest.chop(props.size());
        }
        std::vector<TTextPart> suffixParts;
        // The sequence tree's relative-path suffix in the sequence colour.
        if (r.NodeType == ntLeaf && isSequenceTree(tree) && !IsUnderCurrentView(node)) {
            const QString path = leafPathSuffix(leaf);
            if (!path.isEmpty() && !isDeleteLeaf(leaf) && rest.endsWith(path)) {
                rest.chop(path.size());
                suffixParts.push_back(
                    {path, m_host ? ColorFromStoredColor(m_host->ConfigItem.ColorSequence) : QColor(), {}, false});
            }
        }
        if (r.NodeType == ntLeaf && IsUnderCurrentView(node) && m_host) {
            const TConfigItem& c = m_host->ConfigItem;
            QStringList shown;
            std::vector<std::pair<QString, QColor>> pieces;
            if (c.ShowSequence && !r.Texts().colorSequenceText.isEmpty())
                pieces.push_back({r.Texts().colorSequenceText, ColorFromStoredColor(c.ColorSequence)});
            if (c.ShowSubmissionDate && !r.Texts().colorSDateText.trimmed().isEmpty())
                pieces.push_back({r.Texts().colorSDateText, ColorFromStoredColor(c.ColorSDate)});
            if (c.ShowSubmissionType && !r.Texts().colorSTypeText.trimmed().isEmpty())
                pieces.push_back({r.Texts().colorSTypeText, ColorFromStoredColor(c.ColorSType)});
            // The suffix is rebuilt from the same pieces to find where it starts: sequence "0001"
            // with date "2020-05-01" gives " <0001/2020-05-01>". Only an exact match is split;
            // otherwise the text stays whole in the main colour and nothing is lost.
            QString suffix = QStringLiteral(" <");
            for (std::size_t i = 0; i < pieces.size(); ++i)
                suffix += (i ? QStringLiteral("/") : QString()) + pieces[i].first;
            suffix += QLatin1Char('>');
            if (!pieces.empty() && rest.endsWith(suffix)) {
                rest.chop(suffix.size());
                suffixParts.push_back({QStringLiteral(" <"), Qt::black, {}, false});
                for (std::size_t i = 0; i < pieces.size(); ++i) {
                    if (i) suffixParts.push_back({QStringLiteral("/"), Qt::black, {}, false});
                    suffixParts.push_back({pieces[i].first,
                                           pieces[i].second.isValid() ? pieces[i].second : QColor(Qt::black),
                                           {},
                                           false});
                }
                suffixParts.push_back({QStringLiteral(">"), Qt::black, {}, false});
            }
        }
        // Placed in the order of the original text, the parts together give back exactly the
        // string from GetText; each piece was chopped from the rest before being added separately.
        paint.Parts.push_back({rest, main, {}, false});
        paint.Parts.insert(paint.Parts.end(), suffixParts.begin(), suffixParts.end());
        if (!props.isEmpty()) paint.Parts.push_back({props, kGreen, {}, false});
        if (!tail.isEmpty()) paint.Parts.push_back({tail, kFuchsia, {}, false});
        break;
    }
    default:
        break;
    }

    // Review indications.
    if (m_host && m_host->UserHasPrivilege()) {
        const TReviewIndications review = m_host->ReviewIndications();
        if (review.LoggedIn) {
            const bool sequenceOrSection = r.NodeType == ntSubmission || r.NodeType == ntSection;
            const bool singleSequence = Parse().BackboneInfoManager->BackboneType == btSubmission;
            // Sequences and sections carry review marks only when a single submission is open.
            // Other node types carry them in any case.
            if (!sequenceOrSection || singleSequence) {
                // The switches are texts, and "0" turns an indication off; any other value, even
                // an empty one, leaves it on.
                if (review.createTask != QLatin1String("0") && r.HasTasks)
                    for (TTextPart& p : paint.Parts) p.Underline = true;
                if (review.reviewStatus != QLatin1String("0") && !r.Texts().ReviewStatus.isEmpty()) {
                    if (r.Texts().ReviewStatus == review.NeedAttention)
                        paint.ReviewImage = 4;
                    else if (r.Texts().ReviewStatus == review.QCPass)
                        paint.ReviewImage = 5;
                    else if (r.Texts().ReviewStatus == review.RegulatoryApproved)
                        paint.ReviewImage = sequenceOrSection ? 5 : 8;
                    // Room is made before the text only when a review image was chosen, so an
                    // unknown status does not shift the row.
                    if (paint.ReviewImage >= 0) paint.TextIndent = sequenceOrSection ? 16 : 18;
                }
                if (review.reviewNote != QLatin1String("0") && r.HasNotes
                    && (r.NodeType == ntLeaf || sequenceOrSection)) {
                    // Highlighted leaves and some other rows have no parts up to here. The whole
                    // text is added as one part, because the note colour is set on parts and would
                    // otherwise have nothing to act on.
                    if (paint.Parts.empty()) paint.Parts.push_back({text, {}, {}, false});
                    // Notes come last and replace every colour chosen above, including those for
                    // checksum and sequence. A highlighted row gets yellow text and keeps its
                    // background; otherwise the text is blue on yellow.
                    for (TTextPart& p : paint.Parts) p.Color = highlighted ? kYellow : kBlue;
                    if (!highlighted) paint.Background = kYellow;
                }
            }
        }
    }
    return paint;
}

// Negative, zero or positive as in a usual comparison. Zero also serves for all that cannot be
// compared: different node types, missing data, or a tree that is being built or cleared of nodes.
int TTocDisplay::CompareNodes(TVirtualStringTree* tree, TVirtualNode* a, TVirtualNode* b)
{
    if (!a || !b || Idle() || (m_host && m_host->IsRemovingNonChildNodes())) return 0;
    const TItemNodeInfo& x = a->Data;
    const TItemNodeInfo& y = b->Data;
    if (x.NodeType != y.NodeType) return 0;
    const TOrderOfLeafType leafOrder = m_host ? m_host->ConfigItem.OrderOfLeafType : oltDefault;
    const TOrderOfSTFFileTag tagOrder = m_host ? m_host->ConfigItem.OrderOfSTFFileTag : olsTagName;
    switch (x.NodeType) {
    case ntLeaf:
        if (!x.LeafInfo || !y.LeafInfo) return 0;
        if (leafOrder == oltFileName)
            return CompareFileNameParts(fileNameOfUrl(x.LeafInfo->url), fileNameOfUrl(y.LeafInfo->url),
                                        QStringLiteral("-"));
        if (leafOrder == oltLeafTitle)
            return CompareStrPartsEx(x.LeafInfo->title, y.LeafInfo->title, QStringLiteral("."));
        return x.orderIndex - y.orderIndex;
    case ntSTFLeaf: {
        // The default order is that of the content list itself, so no content has to be looked up.
        // The index also exists for contents without a linked leaf.
        if (leafOrder == oltDefault) return x.STFDocContentIndex - y.STFDocContentIndex;
        const TSTFDocContent* cx = docContentOf(x);
        const TSTFDocContent* cy = docContentOf(y);
        if (!cx || !cy) return 0;
        if (leafOrder == oltFileName) {
            if (!cx->LinkLeafInfo || !cy->LinkLeafInfo) return 0;
            return CompareFileNameParts(fileNameOfUrl(cx->LinkLeafInfo->url), fileNameOfUrl(cy->LinkLeafInfo->url),
                                        QStringLiteral("-"));
        }
        // The contents' own titles count only if both have one. If either is blank, the linked
        // titles are compared on both sides, so that one kind of title is never weighed against
        // the other.
        if (!cx->title.trimmed().isEmpty() && !cy->title.trimmed().isEmpty())
            return CompareStrPartsEx(cx->title, cy->title, QStringLiteral("."));
        if (!cx->LinkLeafInfo || !cy->LinkLeafInfo) return 0;
        return CompareStrPartsEx(cx->LinkLeafInfo->title, cy->LinkLeafInfo->title, QStringLiteral("."));
    }
    case ntSTFSection: {
        // By name, the comparison uses a text already kept in the node and ignores case; any other
        // setting follows the index stored in the file tags themselves.
        if (tagOrder == olsTagName)
            return x.Texts().stfSectionFileTagName.compare(y.Texts().stfSectionFileTagName, Qt::CaseInsensitive);
        const TSTFFileTag* tx = fileTagOf(x);
        const TSTFFileTag* ty = fileTagOf(y);
        if (!tx || !ty) return 0;
        return tx->STFFileTagIndex - ty->STFFileTagIndex;
    }
    case ntSection: {
        if (!x.SectionInfo || !y.SectionInfo) return 0;
        const QString& tx = x.SectionInfo->TagName;
        const QString& ty = y.SectionInfo->TagName;
        // Only sections of module 1 are ordered by tag, part by part between hyphens. Sections of
        // other modules compare as equal.
        if (tx.startsWith(QLatin1String("m1"), Qt::CaseInsensitive)
            && ty.startsWith(QLatin1String("m1"), Qt::CaseInsensitive))
            return CompareStrParts(tx, ty, QStringLiteral("-"));
        return 0;
    }
    default:
        return 0;
    }
}

TTOCViewType TTocDisplay::ViewType() const
{
    if (!m_host) return vtCurrentView;
    // The same class serves two kinds of tree, each with its own view setting in the host;
    // m_activity chooses which of them counts.
    return m_activity ? m_host->AVViewType : m_host->TOCViewType;
}

bool TTocDisplay::IsCumulative() const { return ViewType() == vtCumulativeView; }

// Returns false when nothing was done, for want of a tree or document or because the nodes are
// being built or removed; true means that the states and the visibility below the node were both
// brought up to date.
bool TTocDisplay::RefreshLifecycleStates(TVirtualStringTree* tree, TVirtualNode* node)
{
    if (!tree || Idle() || (m_host && m_host->IsRemovingNonChildNodes())) return false;
    const bool currentView = ViewType() == vtCurrentView;
    const TApplicationInfo* app = Parse().ApplicationInfo;
    const bool japanese = app && app->Region == QLatin1String("jp");
    const QString maxSeq = app ? app->MaxSeqNum : QString();
    // The states first, in large slices (each on several threads for a large view) between which
    // the window is served, then what they show.
    std::vector<TLeafInfo*> leaves;
    tree->Walk(node, [&](TVirtualNode* n) {
        if (n->Data.NodeType != ntLeaf && n->Data.NodeType != ntSTFLeaf) return;
        PumpEvents();
        if (TLeafInfo* leaf = GetLeafInfoOfNode(&n->Data)) leaves.push_back(leaf);
    });
    // Each leaf once (a leaf shown by several rows).
    std::sort(leaves.begin(), leaves.end());
    leaves.erase(std::unique(leaves.begin(), leaves.end()), leaves.end());
    constexpr std::size_t kStatusSlice = 8192;
    const std::span<TLeafInfo* const> all(leaves);
    for (std::size_t from = 0; from < all.size(); from += kStatusSlice) {
        if (from > 0) PumpEvents();
        // The last slice is shortened to what is left: 20000 leaves go in slices of 8192, 8192 and
        // 3616. With no leaves the loop does not run at all. The span only refers to the vector,
        // which must not change meanwhile.
        StoreLeafLifecycleStatuses(Parse(), all.subspan(from, std::min(kStatusSlice, all.size() - from)), true);
    }

    tree->Walk(node, [&](TVirtualNode* n) {
        TItemNodeInfo& r = n->Data;
        if (r.NodeType != ntLeaf && r.NodeType != ntSTFLeaf) return;
        TLeafInfo* leaf = GetLeafInfoOfNode(&r);
        if (!leaf) return;
        PumpEvents();
        const std::uint8_t status = leaf->Status;
        // Starts afresh for each row, so a row hidden by an earlier run becomes visible again when
        // the reason has gone, for example after a switch to the cumulative view.
        bool hide = false;
        // Only Japanese applications ask (a comparison of texts per row).
        const bool older = japanese && leaf->SubmInfo && leaf->SubmInfo->SequenceNumber < maxSeq;
        if (currentView) {
            // Applies to ordinary leaves only; rows of study files are not hidden for having been
            // deleted or replaced.
            if (r.NodeType == ntLeaf && (status == lsDeleted || status == lsReplaced || isDeleteLeaf(leaf)))
                hide = true;
            // In a Japanese application, leaves from before the latest sequence that are not "new"
            // are hidden as well, except those placed below another leaf.
            if (japanese && older && leaf->operation != QLatin1String("new")
                && !(n->Parent && n->Parent->Data.NodeType == ntLeaf))
                hide = true;
        }
        // Stands outside the test for the current view and therefore applies in the cumulative
        // view too.
        if (japanese && older && leaf->operation == QLatin1String("new") && status == lsCurrent) hide = true;
        tree->SetIsVisible(n, !hide);
    });
    // The versions above a document in force stay visible, with their state, so that no document
    // in force disappears from the view.
    ShowHoldersOfShownLeaves(tree, node);
    return true;
}
