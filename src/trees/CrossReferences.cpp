/*
 * Turns leaf records into candidates keyed by the file they name, gathers equal keys in a hash
 * table and keeps the groups in which different leaves meet. Candidates are made either in one
 * step with their keys, or as bare record and leaf pairs completed later by CandidatesOfLeaves;
 * keys must be normalised by either route before CollectSharedFileRecords compares them.
 * BuildReferrencedFileList goes through the chain in a single call and writes the marks itself,
 * while the two flagging functions carry a finished result over to the nodes of a tree. Candidates
 * and results hold plain pointers to records and leaves, so the document has to outlive them.
 */
#include "trees/CrossReferences.h"

#include "common/WindowServing.h"
#include "foundation/HandshakeMsg.h"
#include "foundation/LangModule.h"
#include "parsing/DocumentLocation.h"
#include "parsing/Lifecycle.h"
#include "foundation/OpenedApplication.h"
#include "common/Paths.h"
#include "parsing/ParseModule.h"
#include "trees/VirtualTree.h"

#include <QHash>
#include <QSet>

namespace {

// Null answers false, so entries of a record list can be passed in unchecked.
bool IsLeafRecord(const TItemNodeInfo* r) { return r && (r->NodeType == ntLeaf || r->NodeType == ntSTFLeaf); }

// The identity of a leaf across the trees (a sequence view reads its own copies of the leaves).
QString LeafIdentity(const QString& Sequence, const QString& ID) { return Sequence + QChar(0x1f) + ID; }

QString LeafIdentity(const TLeafInfo* Leaf)
{
    // A leaf without a submission gets an empty sequence number, the same substitute CandidateOf
    // uses, so identities built by either route compare equal.
    return LeafIdentity(Leaf->SubmInfo ? Leaf->SubmInfo->SequenceNumber : QString(), Leaf->ID);
}

std::vector<const TSubmissionInfo*> OpenSequences(const TOpenedApplication& Doc)
{
    std::vector<const TSubmissionInfo*> sequences;
    const TBackboneType type = Doc.BackboneInfoManager->BackboneType;
    if (type == btApplication) {
        // Null entries are dropped here because the walk over the result dereferences each
        // sequence without a test.
        for (const TSubmissionInfo* s : Doc.ApplicationInfo->GetSubmissionList())
            if (s) sequences.push_back(s);
    } else if (type == btSubmission && Doc.SubmissionInfo) {
        sequences.push_back(Doc.SubmissionInfo);
    }
    return sequences;
}

// Adds to `Result` the candidates of `Group` that share the file of a leaf other than `Self`
// (null: of any member), each leaf once.
void AddOthers(const std::vector<TCrossRefCandidate>& Candidates, const std::vector<int>& Group,
               const QString* SelfIdentity, QSet<QString>& Added, std::vector<PItemNodeInfo>& Result)
{
    // A group of one leaf (possibly named by several records) shares nothing.
    QString first;
    // When an asking leaf is given, it is itself the first party, so one other member is enough
    // and the loop below need not prove a difference. Without one, two identities must differ: two
    // records of the same leaf leave this false and the group is passed over.
    bool distinct = SelfIdentity != nullptr;
    for (int i : Group) {
        const TCrossRefCandidate& c = Candidates[size_t(i)];
        const QString id = LeafIdentity(c.Sequence, c.ID);
        // Null can mark "none seen yet" because an identity contains at least the separator, even
        // when both its parts are empty.
        if (first.isNull())
            first = id;
        else if (id != first)
            distinct = true;
    }
    if (!distinct) return;
    for (int i : Group) {
        const TCrossRefCandidate& c = Candidates[size_t(i)];
        // A leaf without a reference has already counted as a different member above, so it can
        // make the group shared, but it is not listed itself.
        if (!c.HasHref) continue;
        const QString id = LeafIdentity(c.Sequence, c.ID);
        if (SelfIdentity && id == *SelfIdentity) continue;
        // The set outlives this call, so a leaf reached again through another record or another
        // asking leaf is listed once. The key is part of the entry so that one identity found
        // under two locations is listed for each.
        if (Added.contains(id + QChar(0x1f) + c.Key)) continue;
        Added.insert(id + QChar(0x1f) + c.Key);
        Result.push_back(c.Record);
    }
}

} // namespace

QString NormalisedLocation(const QString& Location)
{
    // For example " M1\Doc.PDF " becomes "m1/doc.pdf". The comparison is purely textual: relative
    // segments such as ".." are not resolved.
    QString key = Location.trimmed();
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return key.toCaseFolded();
}

namespace {

// A candidate but for its key.
TCrossRefCandidate CandidateOf(PItemNodeInfo Record, const TLeafInfo* Leaf)
{
    TCrossRefCandidate c;
    c.Record = Record;
    c.Leaf = Leaf;
    c.Sequence = Leaf->SubmInfo ? Leaf->SubmInfo->SequenceNumber : QString();
    c.ID = Leaf->ID;
    c.HasHref = !Leaf->xlink_href.isEmpty();
    return c;
}

// A leaf's location as a candidate's key: its document address in hand-off mode, its url
// otherwise.
QString CandidateKey(const TOpenedApplication& Doc, const TLeafInfo* Leaf, TCandidateKeys Keys)
{
    const bool handOff = HandshakeMsgInstance && HandshakeMsgInstance->HasHandshakeMsg;
    const QString key = handOff ? GetLeafURL(Leaf, TLocationContext::Of(&Doc)) : Leaf->url;
    return Keys == TCandidateKeys::Normalised ? NormalisedLocation(key) : key;
}

// Calls `Add(record, leaf)` for every leaf and study-file leaf record of the open sequences that
// has a leaf, serving the window between slices; `Reserve(n)` first, n the number of records.
template <class R, class F>
void ForEachLeafRecord(const TOpenedApplication& Doc, TWindowServing* Serving, const R& Reserve, const F& Add)
{
    // The sequences are gathered once, before the window is first served; one added to the
    // application during the walk is not visited.
    const std::vector<const TSubmissionInfo*> sequences = OpenSequences(Doc);
    std::size_t records = 0;
    for (const TSubmissionInfo* s : sequences) records += s->ItemNodeInfoList.size();
    // The count covers records of every type, so it is an upper bound for the leaves at this
    // moment; lists that grow during the walk cost at most a reallocation.
    Reserve(records);
    constexpr size_t kSlice = 4096;
    size_t seen = 0;
    for (const TSubmissionInfo* s : sequences) {
        // By position, so that the walk holds no iterator across the window's serving.
        for (size_t i = 0; i < s->ItemNodeInfoList.size(); ++i) {
            // The count runs on across sequences, so many short ones are served as often as a
            // single long one. With two sequences of 3000 records the window is served once, at
            // record 1096 of the second.
            if (++seen % kSlice == 0) ServeWindow(Serving);
            // What was served may have shortened the list, so the position is checked again before
            // it is used.
            if (i >= s->ItemNodeInfoList.size()) break;
            const PItemNodeInfo r = s->ItemNodeInfoList[i];
            if (!IsLeafRecord(r)) continue;
            if (const TLeafInfo* leaf = GetLeafInfoOfNode(r)) Add(r, leaf);
        }
    }
}

} // namespace

TCrossRefCandidate CrossReferenceCandidate(const TOpenedApplication& Doc, PItemNodeInfo Record, TCandidateKeys Keys)
{
    const TLeafInfo* leaf = GetLeafInfoOfNode(Record);
    if (!leaf) {
        // The key stays empty, which keeps a record without a leaf out of every group.
        TCrossRefCandidate c;
        c.Record = Record;
        return c;
    }
    TCrossRefCandidate c = CandidateOf(Record, leaf);
    c.Key = CandidateKey(Doc, leaf, Keys);
    return c;
}

std::vector<TCrossRefLeaf> CrossReferenceLeaves(const TOpenedApplication& Doc, TWindowServing* Serving)
{
    std::vector<TCrossRefLeaf> out;
    ForEachLeafRecord(
        Doc, Serving, [&](std::size_t n) { out.reserve(n); },
        [&](PItemNodeInfo r, const TLeafInfo* leaf) {
            out.push_back({r, leaf});
        });
    return out;
}

bool CandidatesOfLeaves(const std::vector<TCrossRefLeaf>& Leaves, std::vector<TCrossRefCandidate>& Candidates,
                        const std::atomic<bool>* Stop)
{
    Candidates.clear();
    Candidates.reserve(Leaves.size());
    for (std::size_t i = 0; i < Leaves.size(); ++i) {
        // The flag is read at positions 0, 1024, 2048 and so on, so a stop requested beforehand
        // costs no work. Relaxed order is enough because the flag guards no other data. After
        // false the list is only partly filled and must be dropped.
        if ((i & 1023) == 0 && Stop && Stop->load(std::memory_order_relaxed)) return false;
        TCrossRefCandidate c = CandidateOf(Leaves[i].Record, Leaves[i].Leaf);
        c.Key = NormalisedLocation(Leaves[i].Leaf->url);
        Candidates.push_back(std::move(c));
    }
    return true;
}

bool NormaliseCandidateKeys(std::vector<TCrossRefCandidate>& Candidates, const std::atomic<bool>* Stop)
{
    for (std::size_t i = 0; i < Candidates.size(); ++i) {
        // A stop leaves the earlier keys normalised and the later ones as written, so the list
        // must not be grouped after false.
        if ((i & 1023) == 0 && Stop && Stop->load(std::memory_order_relaxed)) return false;
        Candidates[i].Key = NormalisedLocation(Candidates[i].Key);
    }
    return true;
}

std::vector<TCrossRefCandidate> CrossReferenceCandidates(const TOpenedApplication& Doc, TCandidateKeys Keys,
                                                         TWindowServing* Serving)
{
    std::vector<TCrossRefCandidate> out;
    ForEachLeafRecord(
        Doc, Serving, [&](std::size_t n) { out.reserve(n); },
        [&](PItemNodeInfo r, const TLeafInfo* leaf) {
            out.push_back(CandidateOf(r, leaf));
            out.back().Key = CandidateKey(Doc, leaf, Keys);
        });
    return out;
}

bool CollectSharedFileRecords(const std::vector<TCrossRefCandidate>& Candidates, std::vector<PItemNodeInfo>& Result,
                              const std::atomic<bool>* Stop)
{
    Result.clear();
    const auto stopped = [Stop] { return Stop && Stop->load(std::memory_order_relaxed); };
    // One bucket per file; the buckets keep the order in which their files first appear.
    QHash<QString, int> groupOf;
    groupOf.reserve(qsizetype(Candidates.size()));
    std::vector<std::vector<int>> groups;
    for (size_t i = 0; i < Candidates.size(); ++i) {
        if ((i & 1023) == 0 && stopped()) return false;
        const TCrossRefCandidate& c = Candidates[i];
        // Without this test, all leaves that name no file would fall into one group and appear to
        // share it.
        if (c.Key.isEmpty()) continue;
        auto it = groupOf.find(c.Key);
        if (it == groupOf.end()) {
            // The table holds a position rather than a pointer, since the buckets move when the
            // vector grows. Keys a, b, a give the buckets {0, 2} and {1}, and only the first goes
            // on to the second pass.
            it = groupOf.insert(c.Key, int(groups.size()));
            groups.emplace_back();
        }
        groups[size_t(*it)].push_back(int(i));
    }
    // Files in the order they first appear, each file's leaves in the candidates' order.
    QSet<QString> added;
    for (size_t g = 0; g < groups.size(); ++g) {
        if ((g & 1023) == 0 && stopped()) return false;
        // A cheap first filter only: two entries may still be the same leaf, which AddOthers finds
        // out.
        if (groups[g].size() < 2) continue;
        AddOthers(Candidates, groups[g], nullptr, added, Result);
    }
    // A stop that arrives after the last check still answers false, so a cancelled collection is
    // not taken for a finished one.
    return !stopped();
}

QString CrossReferenceSuffix(const TLeafInfo* Leaf)
{
    // The path is shown as the system writes paths; the record keeps its own form.
    return QStringLiteral(" <") + LangText("str.cross.reference", "Cross-reference") + QStringLiteral(": ")
        + paths::ToDiskPath(GetLeafRelativePath(Leaf)) + QStringLiteral(">");
}

void BuildReferrencedFileList(const TOpenedApplication& Doc, QList<PItemNodeInfo>& ALeafList, PItemNodeInfo Asked)
{
    ALeafList.clear();
    // No serving and no stop flag are passed: the call blocks its thread until the whole document
    // has been listed, and the keys come normalised.
    const std::vector<TCrossRefCandidate> candidates = CrossReferenceCandidates(Doc);
    std::vector<PItemNodeInfo> found;
    if (!Asked) {
        CollectSharedFileRecords(candidates, found);
    } else {
        std::vector<PItemNodeInfo> asked;
        // A sequence record stands for all its leaf records; any other record that is not a leaf
        // leaves the list of askers empty, and so the result.
        if (Asked->NodeType == ntSubmission && Asked->SubmInfo) {
            for (PItemNodeInfo r : Asked->SubmInfo->ItemNodeInfoList)
                if (IsLeafRecord(r)) asked.push_back(r);
        } else if (IsLeafRecord(Asked)) {
            asked.push_back(Asked);
        }
        QHash<QString, std::vector<int>> byKey;
        for (size_t i = 0; i < candidates.size(); ++i)
            if (!candidates[i].Key.isEmpty()) byKey[candidates[i].Key].push_back(int(i));
        // One set serves all the asking leaves. If A and B of the asked sequence and C of another
        // name one file, A brings in B and C, and B then adds only A.
        QSet<QString> added;
        for (PItemNodeInfo r : asked) {
            // Made with the same normalised form of key as the candidates; otherwise the lookup
            // below would miss.
            const TCrossRefCandidate self = CrossReferenceCandidate(Doc, r);
            if (!self.Leaf || self.Key.isEmpty()) continue;
            const auto it = byKey.constFind(self.Key);
            if (it == byKey.constEnd()) continue;
            const QString selfId = LeafIdentity(self.Sequence, self.ID);
            AddOthers(candidates, *it, &selfId, added, found);
        }
    }
    for (PItemNodeInfo r : found) {
        TLeafInfo* leaf = GetLeafInfoOfNode(r);
        if (!leaf) continue;
        leaf->referSameFile = true;
        r->EditTexts().displayText = CrossReferenceSuffix(leaf);
        ALeafList.append(r);
    }
}

int FlagCrossReferencedLeaves(TVirtualStringTree* Tree, const QList<TLeafInfo*>& Leaves, TVirtualNode* Within)
{
    // With nothing to flag the tree is left as it is: marks set earlier are not cleared here.
    if (!Tree || Tree->TopLevelCount() == 0 || Leaves.isEmpty()) return 0;
    QSet<QString> wanted;
    wanted.reserve(Leaves.size());
    for (const TLeafInfo* leaf : Leaves)
        if (leaf) wanted.insert(LeafIdentity(leaf));
    int flagged = 0;
    Tree->Walk(Within, [&](TVirtualNode* n) {
        if (!IsLeafRecord(&n->Data)) return;
        TLeafInfo* leaf = GetLeafInfoOfNode(&n->Data);
        if (!leaf || !wanted.contains(LeafIdentity(leaf))) return;
        // The mark goes to the leaf the node shows, which may be a different object from the one
        // in the list with the same identity.
        leaf->referSameFile = true;
        n->Data.EditTexts().displayText = CrossReferenceSuffix(leaf);
        ++flagged;
    });
    if (flagged) Tree->viewport()->update();
    return flagged;
}

int FlagSharedFolderFiles(TVirtualStringTree* Tree, const QList<PItemNodeInfo>& Records)
{
    if (!Tree) return 0;
    QSet<QString> files;
    for (const TItemNodeInfo* r : Records)
        if (const TLeafInfo* leaf = GetLeafInfoOfNode(r)) files.insert(NormalisedLocation(leaf->url));
    int marked = 0;
    Tree->Walk(nullptr, [&](TVirtualNode* n) {
        if (n->Data.NodeType != ntPhysicsFile || !n->Data.PhysicsFileInfo) return;
        TPhysicsFileInfo* file = n->Data.PhysicsFileInfo;
        // Assigned for every file node, so an empty list of records clears all marks. A match
        // needs the file's name and the leaf's url to be the same path but for case, slashes and
        // outer blanks.
        file->referSameFile = files.contains(NormalisedLocation(file->LongFileName));
        if (file->referSameFile) ++marked;
    });
    // Repainted even when nothing was marked, since marks may have been cleared.
    Tree->viewport()->update();
    return marked;
}

bool CrossReferencesApply(const TOpenedApplication* Doc)
{
    // The order of the tests matters: the application's data is reached only once the type is
    // known to be an application, so a single sequence answers false without touching it. The
    // region is compared exactly, case included.
    return Doc && Doc->BackboneInfoManager->BackboneType == btApplication
        && Doc->ApplicationInfo->Region != QLatin1String("jp");
}
