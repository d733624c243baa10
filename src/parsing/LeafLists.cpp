// The leaf list of a sequence (the walk of its section elements) and the lookup of the leaf a study
// file's document reference points at.

#include "parsing/ApplicationReader.h"

#include "foundation/DisplayLookups.h"

#include "common/Paths.h"
#include "parsing/LeafHrefScope.h"
#include "parsing/SequenceReadScope.h"

#include <QHash>
#include <QLocale>

namespace {

// The record comes from `store`, so callers keep only the pointer and nothing here frees it. A
// null `parent` marks a record at the top of the list's hierarchy.
PItemNodeInfo newRecord(TModelStore& store, TNodeType type, PItemNodeInfo parent)
{
    auto* record = store.New<TItemNodeInfo>();
    record->NodeType = type;
    record->docType = dtOTHER;
    record->ParentItemNodeInfo = parent;
    return record;
}

// Without a sequence the record is still made and returned to the caller's walk, but no list holds
// it. The order of these appends matters: GetLeafInfoByHref answers with the first matching leaf
// in this list.
void appendRecord(TSubmissionInfo* SubmInfo, PItemNodeInfo record)
{
    if (SubmInfo) SubmInfo->ItemNodeInfoList.push_back(record);
}

// Paths are compared as plain text below, so both sides must have passed through here; a raw path
// on one side would simply never match.
QString normalisedPath(const QString& path) { return paths::ToDiskPath(path).trimmed(); }

// A sequence owns its backbone, its regional file and the file of each leaf listed for it. The
// last case is what finds the owner of a study file, which is itself a leaf. `file` must already
// be normalised, since only the sequence's side is converted here.
bool ownsFile(const TSubmissionInfo* s, const QString& file)
{
    if (s->BackboneInfo && normalisedPath(s->BackboneInfo->BackboneUrl) == file) return true;
    if (normalisedPath(s->RegionXmlFileName) == file) return true;
    for (const TItemNodeInfo* r : s->ItemNodeInfoList)
        if (r && r->NodeType == ntLeaf && r->LeafInfo && normalisedPath(r->LeafInfo->url) == file) return true;
    return false;
}

// The first run of four digits in `text`, scanning from its start; "" when there is none.
QString firstFourDigits(const QString& text)
{
    // The bound keeps text[i + k] in range and skips texts shorter than four characters. A longer
    // run is cut, not rejected: "../0012/index.xml" gives "0012" and "m12345" gives "1234".
    for (int i = 0; i + 4 <= text.size(); ++i) {
        bool digits = true;
        for (int k = 0; k < 4 && digits; ++k)
            digits = text[i + k] >= QLatin1Char('0') && text[i + k] <= QLatin1Char('9');
        if (digits) return text.mid(i, 4);
    }
    return {};
}

// Points into the Data owned by the innermost scope of the thread and owns nothing itself. Each
// thread starts with null, so a scope on one thread does not affect lookups on another.
thread_local TLeafHrefScope::Data* t_leafHrefIndex = nullptr;

} // namespace

// The answers of the scans of GetLeafInfoByHref, for every reference at once: for each file the
// first sequence owning it, and for each sequence number the first leaf of each location and of
// each ID (by the kind of XML file holding it), with its place in the order of the scan.
struct TLeafHrefScope::Data {
    // Set by build, which the first lookup inside the scope calls; a scope that is never asked
    // costs no walk of the leaves.
    bool built = false;
    // Together with `sequences`, records what the index was built from. GetLeafInfoByHref compares
    // both on each call and falls back to scanning when either differs.
    bool singleSequence = false;
    std::vector<TSubmissionInfo*> sequences;
    QHash<QString, TSubmissionInfo*> ownerOfFile;
    struct First {
        // Counted across all sequences, so that hits from two different tables can be put in scan
        // order.
        int order = 0;
        TLeafInfo* leaf = nullptr;
    };
    // The outer key is the sequence number, the inner one the normalised url. Sequences with the
    // same number share one inner table, as the scan also passes through all of them.
    QHash<QString, QHash<QString, First>> byLocation;
    QHash<QString, QHash<QString, First>> byIdInIndex; // leaves of a file named like "index.xml"
    QHash<QString, QHash<QString, First>> byIdInRegional; // leaves of a file named like "regional.xml"

    void build(bool single, const std::vector<TSubmissionInfo*>& all)
    {
        built = true;
        singleSequence = single;
        sequences = all;
        // The first sequence to claim a file keeps it, matching the scan, which stops at the first
        // owner. Overwriting here would make the two ways of answering disagree.
        auto own = [this](const QString& file, TSubmissionInfo* s) {
            if (!ownerOfFile.contains(file)) ownerOfFile.insert(file, s);
        };
        int order = 0;
        for (TSubmissionInfo* s : sequences) {
            if (!s) continue;
            if (s->BackboneInfo) own(normalisedPath(s->BackboneInfo->BackboneUrl), s);
            own(normalisedPath(s->RegionXmlFileName), s);
            // These references stay valid through the leaf loop because only the inner tables grow
            // there; the outer tables gain entries only when the next sequence starts.
            QHash<QString, First>& locations = byLocation[s->SequenceNumber];
            QHash<QString, First>& inIndex = byIdInIndex[s->SequenceNumber];
            QHash<QString, First>& inRegional = byIdInRegional[s->SequenceNumber];
            for (const TItemNodeInfo* r : s->ItemNodeInfoList) {
                if (!r || r->NodeType != ntLeaf || !r->LeafInfo) continue;
                TLeafInfo* leaf = r->LeafInfo;
                const QString location = normalisedPath(leaf->url);
                own(location, s);
                // The count advances for every leaf, stored or not, so it is the leaf's true place
                // in the scan.
                const First first{order++, leaf};
                if (!locations.contains(location)) locations.insert(location, first);
                // The two tests are independent: a leaf whose owner file name contains both texts
                // goes into both tables, with the same order.
                if (leaf->OwnerFileName.contains(QLatin1String("index.xml")) && !inIndex.contains(leaf->ID))
                    inIndex.insert(leaf->ID, first);
                if (leaf->OwnerFileName.contains(QLatin1String("regional.xml")) && !inRegional.contains(leaf->ID))
                    inRegional.insert(leaf->ID, first);
            }
        }
    }

    // An unknown sequence or key gives a First with a null leaf, and the lookup adds nothing to
    // the table.
    static First find(const QHash<QString, QHash<QString, First>>& table, const QString& sequence, const QString& key)
    {
        const auto s = table.constFind(sequence);
        return s == table.constEnd() ? First{} : s->value(key);
    }
};

// Scopes nest: the outer index is remembered and comes back when this one ends. They must
// therefore end in reverse order, on the thread that made them.
TLeafHrefScope::TLeafHrefScope() : d(std::make_unique<Data>()), m_previous(t_leafHrefIndex)
{
    t_leafHrefIndex = d.get();
}

// The body runs before `d` is destroyed, so the thread's pointer has left this Data by the time it
// is freed.
TLeafHrefScope::~TLeafHrefScope() { t_leafHrefIndex = m_previous; }

TLeafHrefScope::Data* TLeafHrefScope::Current() { return t_leafHrefIndex; }

// Walks the element tree depth first and fills two structures at once: the sequence's flat
// ItemNodeInfoList, where a record precedes its descendants and points to its parent, and the
// ChildECTDsList of each section. SectionInfo may be null at the top, in which case only the flat
// list is filled for that level.
void TApplicationReader::AddSectionChildrenToItemList(const xml::Node& Node, PItemNodeInfo ParentItemNodeInfo,
                                                      TSectionInfo* SectionInfo, TSubmissionInfo* SubmInfo)
{
    if (!Node) return;
    const bool underNodeExtension = Node.name() == QLatin1String("node-extension");
    for (const xml::Node& child : Node.childElements()) {
        ServeWindow(Serving());
        const QString name = child.name();
        if (name == QLatin1String("leaf")) {
            TLeafInfo* leaf = ParseLeafNode(child, SubmInfo);
            PItemNodeInfo record = newRecord(ReadingStore(), ntLeaf, ParentItemNodeInfo);
            record->LeafInfo = leaf;
            appendRecord(SubmInfo, record);
            leaf->Section = SectionInfo;
            if (SectionInfo) SectionInfo->ChildECTDsList.push_back({ntLeaf, leaf});
            if (IsSTFLeaf(leaf) && ApplicationInfo) {
                // During a sequence read the finding is kept on the read and ApplicationInfo is
                // not written here. Either flag is only ever raised, so one such leaf is enough.
                if (TSequenceRead* read = TSequenceReadScope::Current())
                    read->ContainsSTF = true;
                else
                    ApplicationInfo->ContainSTF = true;
            }
        } else if (name == QLatin1String("study")) {
            // A study is not walked recursively: ParseStudySection supplies its leaves, which are
            // then listed under the study's record and added to the study's children, not to the
            // section's.
            TStudySection* study = ParseStudySection(child, SubmInfo);
            PItemNodeInfo record = newRecord(ReadingStore(), ntStudySection, ParentItemNodeInfo);
            record->StudySection = study;
            appendRecord(SubmInfo, record);
            if (SectionInfo) SectionInfo->ChildECTDsList.push_back({ntStudySection, study});
            for (TLeafInfo* leaf : study->StudyLeafList) {
                PItemNodeInfo leafRecord = newRecord(ReadingStore(), ntLeaf, record);
                leafRecord->LeafInfo = leaf;
                appendRecord(SubmInfo, leafRecord);
                study->ChildECTDsList.push_back({ntLeaf, leaf});
            }
        } else if (name == QLatin1String("title") && underNodeExtension) {
            // Here the title is the caption of the extension itself; without this branch the last
            // one would turn it into a section.
            continue;
        } else {
            TSectionInfo* section = CreateSectionInfo(child, SubmInfo);
            PItemNodeInfo record = newRecord(ReadingStore(), ntSection, ParentItemNodeInfo);
            record->SectionInfo = section;
            // Appended before the recursion, so the section comes ahead of everything inside it.
            appendRecord(SubmInfo, record);
            section->parentSectionInfo = SectionInfo;
            if (SectionInfo) {
                // Read before the children are walked, so EmptySection must already be settled by
                // CreateSectionInfo. Only the direct parent is marked.
                if (section->EmptySection) SectionInfo->HasEmptySection = true;
                SectionInfo->ChildECTDsList.push_back({ntSection, section});
            }
            AddSectionChildrenToItemList(child, record, section, SubmInfo);
        }
    }
}

void TApplicationReader::RecordUSFormLeaves(const xml::Node& RegionalRoot, TSubmissionInfo* SubmInfo)
{
    // The forms of a US 3.3 admin block are documents with a lifecycle of their own (a form is
    // replaced or deleted like any leaf), and the current view shows them under "m1-1-forms":
    // without their records no query could find a form's predecessor or successors, and a
    // replaced form would stay in the current view. They are not children of a section.
    const QString path = QStringLiteral("./admin/application-set/application/submission-information/form/leaf");
    // A regional file without such elements adds nothing. The records join the same list as other
    // leaves, so reference lookups can find forms too.
    for (const xml::Node& child : RegionalRoot.selectNodes(path)) {
        PItemNodeInfo record = newRecord(ReadingStore(), ntLeaf, nullptr);
        record->LeafInfo = ParseLeafNode(child, SubmInfo);
        appendRecord(SubmInfo, record);
    }
}

// Works in two steps: find the sequence owning the file that holds the reference, then the leaf it
// names, by path or, after a '#', by ID. Returns null for a blank reference, an unowned file or no
// match. The index and the scan must give the same answers, so a change to one rule has to be made
// in both.
TLeafInfo* TApplicationReader::GetLeafInfoByHref(const QString& OwnerFileName, const QString& LinkHref)
{
    if (LinkHref.trimmed().isEmpty()) return nullptr;

    const bool singleSequence = BackboneInfoManager->BackboneType != btApplication;
    std::vector<TSubmissionInfo*> sequences;
    if (singleSequence) {
        if (SubmissionInfo) sequences.push_back(SubmissionInfo);
    } else if (ApplicationInfo) {
        sequences = ApplicationInfo->GetSubmissionList();
    }

    TLeafHrefScope::Data* index = TLeafHrefScope::Current();
    if (index && !index->built) index->build(singleSequence, sequences);
    // An index built for another open (or another kind of open) is not used.
    if (index && (index->singleSequence != singleSequence || index->sequences != sequences)) index = nullptr;

    const QString ownerFile = normalisedPath(OwnerFileName);
    TSubmissionInfo* owner = nullptr;
    if (index) {
        owner = index->ownerOfFile.value(ownerFile, nullptr);
    } else {
        for (TSubmissionInfo* s : sequences)
            if (s && ownsFile(s, ownerFile)) {
                owner = s;
                break;
            }
    }
    if (!owner) return nullptr;

    QString reference = LinkHref;
    reference.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int hash = reference.indexOf(QLatin1Char('#'));

    // Goes on to later sequences of the same number when an earlier one has no match.
    auto firstLeaf = [&](const QString& sequenceNumber, const auto& matches) -> TLeafInfo* {
        for (TSubmissionInfo* s : sequences) {
            if (!s || s->SequenceNumber != sequenceNumber) continue;
            for (TItemNodeInfo* r : s->ItemNodeInfoList)
                if (r && r->NodeType == ntLeaf && r->LeafInfo && matches(r->LeafInfo)) return r->LeafInfo;
        }
        return nullptr;
    };

    // Without a '#' the reference is a path from the owner file's folder: "a.pdf" in
    // "/d/0001/m5/stf.xml" looks for "/d/0001/m5/a.pdf", in the owner's sequence only.
    if (hash < 0) {
        const int slash = ownerFile.lastIndexOf(QLatin1Char('/'));
        if (slash < 0) return nullptr;
        const QString target = ownerFile.left(slash + 1) + reference;
        if (index) return TLeafHrefScope::Data::find(index->byLocation, owner->SequenceNumber, target).leaf;
        return firstLeaf(owner->SequenceNumber,
                         [&](const TLeafInfo* leaf) { return normalisedPath(leaf->url) == target; });
    }

    const QString fragment = reference.mid(hash + 1);
    // Only the part before the '#' is searched, so digits in an ID cannot pass for a sequence:
    // "../0003/index.xml#n1234" gives sequence "0003" and fragment "n1234". With no four digits
    // there, the owner's sequence is used.
    QString sequenceNumber = firstFourDigits(reference.left(hash));
    if (sequenceNumber.isEmpty()) sequenceNumber = owner->SequenceNumber;
    // For these sequences the number written in the reference is ignored and the search stays in
    // the owner's sequence.
    if (owner->Region == QLatin1String("us") && VersionNumber(owner->M1DTDVersion) >= 3.3)
        sequenceNumber = owner->SequenceNumber;

    // Matched as parts of the text, so "us-regional.xml" counts as regional. A reference naming
    // neither kind of file has no answer.
    const bool toIndex = reference.contains(QLatin1String("index.xml"));
    const bool toRegional = reference.contains(QLatin1String("regional.xml"));
    if (!toIndex && !toRegional) return nullptr;
    if (index) {
        using First = TLeafHrefScope::Data::First;
        const First a = toIndex ? TLeafHrefScope::Data::find(index->byIdInIndex, sequenceNumber, fragment) : First{};
        const First b =
            toRegional ? TLeafHrefScope::Data::find(index->byIdInRegional, sequenceNumber, fragment) : First{};
        // With at most one hit, that hit or null is the answer. With two, the earlier in scan
        // order wins, as the scan would return; equal orders mean the same leaf was in both
        // tables.
        if (!a.leaf || !b.leaf) return a.leaf ? a.leaf : b.leaf;
        return a.order <= b.order ? a.leaf : b.leaf;
    }
    // The ID alone is not enough: a leaf with the same ID from the other kind of file is passed
    // over.
    return firstLeaf(sequenceNumber, [&](const TLeafInfo* leaf) {
        if (leaf->ID != fragment) return false;
        return (toIndex && leaf->OwnerFileName.contains(QLatin1String("index.xml")))
            || (toRegional && leaf->OwnerFileName.contains(QLatin1String("regional.xml")));
    });
}
