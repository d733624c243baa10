// Leaf lifecycle: predecessor, successors, status and versions of the leaves of the open
// application, answered from an index of its leaf records.
//
// Index design. Records are numbered in the order of a plain scan (sequences newest first, each
// sequence's records in list order), so "the first record found" is the smallest number.
// - Predecessor by ID: (sequence, trimmed ID) -> first record, split by container file name.
// - Successors by ID: (ID named after "#" in modified_file, sequence that modified_file refers
//   to) -> records, and (that ID, the record's own sequence) -> records for the own-sequence pass.
// - Japanese module 1 (matched by location): the location of every record by its suffixes that
//   start after a "\", sorted, so that a modified-file path is found without a scan; from it, for
//   every module 1 location, the records whose modified-file path lies in it.

#include "parsing/Lifecycle.h"
#include "common/Tasks.h"

#include "foundation/HandshakeMsg.h"
#include "foundation/LangModule.h"
#include "parsing/DocumentLocation.h"
#include "foundation/OpenedApplication.h"
#include "parsing/ParseModule.h"

#include <QHash>
#include <QSet>
#include <QStringView>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <mutex>
#include <unordered_set>

namespace {

const QString kNew = QStringLiteral("new");
const QString kAppend = QStringLiteral("append");
const QString kReplace = QStringLiteral("replace");
const QString kDelete = QStringLiteral("delete");

// The file name of a container path: the part after the last separator ("/" read as "\").
QStringView ContainerNameView(const QString& containerFile)
{
    const QStringView c = QStringView(containerFile).trimmed();
    qsizetype last = c.size() - 1;
    while (last >= 0 && c[last] != QLatin1Char('/') && c[last] != QLatin1Char('\\')) --last;
    return c.mid(last + 1);
}

QString ContainerName(const QString& containerFile) { return ContainerNameView(containerFile).toString(); }

// Whether a text is empty or blanks only (as trimmed().isEmpty(), without a copy).
bool IsBlank(const QString& text) { return QStringView(text).trimmed().isEmpty(); }

// The leaf ID a modified-file reference names: the text after its last "#" (all of it without one).
QString ReferencedId(const QString& modifiedFile)
{
    return modifiedFile.mid(modifiedFile.lastIndexOf(QLatin1Char('#')) + 1);
}

// A modified-file reference as a location: every "../" removed, "/" read as "\".
QString LocationKey(const QString& modifiedFile)
{
    QString k = modifiedFile;
    k.remove(QStringLiteral("../"));
    k.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return k;
}

QString BackslashPath(const QString& url)
{
    QString u = url;
    u.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return u;
}

// Whether a text names a sequence: at some position a digit starts a piece of up to four
// characters (fewer only where the text ends) made of digits only and between "0000" and "9999"
// as text.
bool NamesSequence(const QString& text)
{
    static const QString lowest = QStringLiteral("0000");
    static const QString highest = QStringLiteral("9999");
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    for (qsizetype p = 0; p < text.size(); ++p) {
        if (!isDigit(text[p])) continue;
        const QStringView piece = QStringView(text).mid(p, 4);
        if (!std::all_of(piece.begin(), piece.end(), isDigit)) continue;
        if (piece.compare(lowest) >= 0 && piece.compare(highest) <= 0) return true;
    }
    return false;
}

// The look-up tables of the index. Each holds record numbers in one array probed in place (a
// slot is eight bytes: 32 bits of its key's hash and a number), so that building and asking the
// tables of an application of hundreds of thousands of leaves walks as little memory as it can;
// the keys are the records' own texts, compared where the hashes agree.
std::uint64_t MixKey(std::uint64_t h)
{
    h ^= h >> 31;
    h *= 0x7fb5d329728ea185ull;
    h ^= h >> 27;
    h *= 0x81dadef4bc2dd44dull;
    h ^= h >> 33;
    return h;
}

// The hash of a sequence and a text (and a second text): the same for the same texts, whatever
// strings hold them.
std::uint64_t KeyHash(int seq, QStringView text)
{
    return MixKey(std::uint64_t(qHash(text, 0)) ^ (std::uint64_t(unsigned(seq)) << 32));
}
std::uint64_t KeyHash(int seq, QStringView text, QStringView other)
{
    return MixKey(KeyHash(seq, text) ^ std::uint64_t(qHash(other, 0)));
}

// The slots of a table probed in place for at most `count` keys: a power of two, a third or more
// of them left empty.
std::size_t TableCapacity(std::size_t count)
{
    std::size_t capacity = 16;
    while (capacity < count + count / 2 + 1) capacity *= 2;
    return capacity;
}

class TFlatTable {
public:
    // Room for at most `count` keys: the table never grows.
    void Reserve(std::size_t count)
    {
        m_slots.assign(TableCapacity(count), Slot{});
        m_mask = m_slots.size() - 1;
    }
    // The number of the first key added with `hash` that `same` accepts; -1 when none.
    template <class Same> int Find(std::uint64_t hash, const Same& same) const
    {
        if (m_slots.empty()) return -1;
        const std::uint32_t tag = std::uint32_t(hash >> 32);
        for (std::size_t i = std::size_t(hash) & m_mask;; i = (i + 1) & m_mask) {
            const Slot& slot = m_slots[i];
            if (slot.number < 0) return -1;
            if (slot.tag == tag && same(slot.number)) return slot.number;
        }
    }
    // Adds `number` under `hash` unless a number `same` accepts is there: that one, or `number`.
    // At most as many keys as reserved.
    template <class Same> int FindOrAdd(std::uint64_t hash, int number, const Same& same)
    {
        const std::uint32_t tag = std::uint32_t(hash >> 32);
        for (std::size_t i = std::size_t(hash) & m_mask;; i = (i + 1) & m_mask) {
            Slot& slot = m_slots[i];
            if (slot.number < 0) {
                slot = Slot{tag, number};
                return number;
            }
            if (slot.tag == tag && same(slot.number)) return slot.number;
        }
    }

private:
    struct Slot {
        std::uint32_t tag = 0;
        int number = -1;
    };
    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
};

// The first record of each leaf by the leaf's address, which each slot holds: a look-up compares
// it there, without reading the record, which lies in an array many times the table's size (most
// look-ups of a large application's leaves missed the processor's caches twice).
class TLeafTable {
public:
    // Room for at most `count` leaves: the table never grows.
    void Reserve(std::size_t count)
    {
        m_slots.assign(TableCapacity(count), Slot{});
        m_mask = m_slots.size() - 1;
    }
    // The number added with `leaf`; -1 when none.
    int Find(const TLeafInfo* leaf) const
    {
        if (m_slots.empty()) return -1;
        for (std::size_t i = first(leaf);; i = (i + 1) & m_mask) {
            const Slot& slot = m_slots[i];
            if (slot.leaf == leaf) return slot.number;
            if (!slot.leaf) return -1;
        }
    }
    // Adds `number` for a non-null `leaf` unless one was added for it: that one, or `number`.
    int FindOrAdd(const TLeafInfo* leaf, int number)
    {
        for (std::size_t i = first(leaf);; i = (i + 1) & m_mask) {
            Slot& slot = m_slots[i];
            if (slot.leaf == leaf) return slot.number;
            if (!slot.leaf) {
                slot = Slot{leaf, number};
                return number;
            }
        }
    }

private:
    std::size_t first(const TLeafInfo* leaf) const
    {
        return std::size_t(MixKey(std::uint64_t(std::uintptr_t(leaf)))) & m_mask;
    }
    struct Slot {
        const TLeafInfo* leaf = nullptr;
        int number = -1;
    };
    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
};

// The text a record is put in groups by (null: none).
struct TLifecycleIndexRecordText {
    const QString* referencedId = nullptr;
};

// Records in groups by key, each group's records ascending, all in one array.
struct TGroups {
    TFlatTable byKey; // group numbers
    struct Key {
        QStringView text; // the text of a record of the group
        int seq;
    };
    std::vector<Key> keys; // each group's
    std::vector<int> begin; // each group's first member in `members`, and the end after the last
    std::vector<int> members;

    std::span<const int> Members(int group) const
    {
        if (group < 0) return {};
        return std::span<const int>(members).subspan(
            std::size_t(begin[std::size_t(group)]),
            std::size_t(begin[std::size_t(group) + 1] - begin[std::size_t(group)]));
    }
};

// Distinct lengths, ascending.
void AddLength(std::vector<int>& lengths, int length)
{
    const auto it = std::lower_bound(lengths.begin(), lengths.end(), length);
    if (it == lengths.end() || *it != length) lengths.insert(it, length);
}

} // namespace

// ------------------------------------------------------------------------------------------
// The index

struct TLifecycleIndex::Data {
    struct Record {
        TLeafInfo* leaf = nullptr;
        int seq = 0; // index of the sequence whose list holds the record
        QString id; // the leaf's ID, trimmed
        bool containerEmpty = true;
        QString containerName;
        QString referencedId; // after "#" of modified_file
        bool namesNoSequence = false;
        QVarLengthArray<int, 2> refersTo; // sequences modified_file refers to (ignoring case), ascending
        QString locationKey; // Japanese applications only
        int url = -1; // Japanese applications only: index into urls
    };

    const TApplicationInfo* app = nullptr;
    std::uint64_t version = 0;
    int count = 0;
    QString region;
    bool japanese = false;

    std::vector<TSubmissionInfo*> seqs;
    QHash<const TSubmissionInfo*, int> seqIndex;
    QHash<QString, int> seqByNumber;
    std::vector<int> numberLengths;
    QHash<QString, std::vector<int>> seqByFoldedNumber;
    std::vector<int> foldedLengths;

    // The records, made in place by the threads that fill them: a vector's resize made (and had
    // the kernel clear) every record on one thread first, 34 MB at 200,000 leaves, which took
    // longer than filling them all. Every record is made before any is read or freed.
    class RecordArray {
    public:
        RecordArray() = default;
        RecordArray(const RecordArray&) = delete;
        RecordArray& operator=(const RecordArray&) = delete;
        ~RecordArray()
        {
            // A build that failed before making them all leaves what it made (it cannot tell
            // which), rather than free records never made.
            if (m_made.load() == m_size) std::destroy_n(m_data, m_size);
            std::allocator<Record>().deallocate(m_data, m_size);
        }
        // Room for `n` records, to be made by Make.
        void Allocate(std::size_t n)
        {
            m_data = n ? std::allocator<Record>().allocate(n) : nullptr;
            m_size = n;
        }
        // Makes records [from, to), empty (no thread makes a record another makes).
        void Make(std::size_t from, std::size_t to)
        {
            std::uninitialized_default_construct(m_data + from, m_data + to);
            m_made += to - from;
        }
        std::size_t size() const { return m_size; }
        Record& operator[](std::size_t n) { return m_data[n]; }
        const Record& operator[](std::size_t n) const { return m_data[n]; }
        const Record* begin() const { return m_data; }
        const Record* end() const { return m_data + m_size; }

    private:
        Record* m_data = nullptr;
        std::size_t m_size = 0;
        std::atomic<std::size_t> m_made{0};
    };
    RecordArray records;
    std::vector<int> seqBegin, seqEnd;
    std::vector<QString> numberSlash; // each sequence's number followed by "/"

    // The first record by sequence and trimmed ID: of any container, of an empty container, and
    // of a container by its file name.
    TFlatTable firstById;
    TFlatTable firstByIdEmptyContainer;
    TFlatTable firstByIdAndContainer;
    // The records by the ID their reference names, with each sequence it refers to, and with
    // their own sequence.
    TGroups byReferencedIdAndTarget;
    TGroups byReferencedIdAndOwnSequence;
    int firstOf(const TFlatTable& table, int seq, QStringView id) const
    {
        return table.Find(KeyHash(seq, id), [&](int n) {
            const Record& r = records[std::size_t(n)];
            return r.seq == seq && r.id == id;
        });
    }
    static std::span<const int> referringTo(const TGroups& groups, int seq, QStringView id)
    {
        return groups.Members(groups.byKey.Find(KeyHash(seq, id), [&](int g) {
            const TGroups::Key& key = groups.keys[std::size_t(g)];
            return key.seq == seq && key.text == id;
        }));
    }

    // Japanese applications.
    std::vector<QString> urls; // distinct locations, "/" read as "\"
    QHash<QString, int> urlIndex;
    std::vector<std::vector<int>> urlRecords; // records of each location, ascending
    std::vector<std::pair<QStringView, int>> suffixes; // each location's suffixes after a "\", sorted
    std::vector<char> urlRegional;
    std::vector<std::vector<int>> modifiersOfUrl; // module 1 locations: records whose key lies in it

    void build(const TApplicationInfo* App);
    void buildIdTables();
    void buildContainerTable();
    void buildReferenceTables();
    void buildJapanese();

    int sequenceOf(const TLeafInfo* leaf) const
    {
        return leaf && leaf->SubmInfo ? seqIndex.value(leaf->SubmInfo, -1) : -1;
    }
    bool byLocation(const TLeafInfo* leaf) const { return japanese && IsRegionalLeaf(leaf); }
    // The container rule: either container is empty, or both have the same file name.
    static bool containerPasses(const Record& c, bool leafEmpty, QStringView leafName)
    {
        return c.containerEmpty || leafEmpty || c.containerName == leafName;
    }
    QVarLengthArray<int, 2> referencedSequences(const QString& modifiedFile) const;
    int targetSequence(const QString& modifiedFile, int own) const;
    template <class F> void forLocationsContaining(const QString& key, F&& visit) const;
    int firstByLocation(int seq, const QString& key, const TLeafInfo* leaf) const;
    int firstByIdIn(int seq, const QString& id, const TLeafInfo* leaf, int n) const;
    std::vector<int> locationModifiers(const TLeafInfo* leaf) const;

    // `n`: the leaf's record, whose texts worked out once are then used; -1 when not known.
    TLeafInfo* predecessor(const TLeafInfo* leaf, int n = -1) const;
    std::optional<std::vector<TLeafInfo*>> successors(const TLeafInfo* leaf, bool ownPass, bool firstOnly,
                                                      int n = -1) const;
    // Whether the leaf's container is blank, and its file name otherwise (of its record `n` when
    // known).
    std::pair<bool, QStringView> containerOf(const TLeafInfo* leaf, int n) const
    {
        if (n >= 0) return {records[size_t(n)].containerEmpty, QStringView(records[size_t(n)].containerName)};
        const bool empty = IsBlank(leaf->containerFile);
        return {empty, empty ? QStringView() : ContainerNameView(leaf->containerFile)};
    }

    // Answers kept once worked out, by the first record of a leaf, so that long chains of
    // appends or replacements cost once per leaf and not once per leaf and link. Any thread may
    // fill a slot, always with the value any other would find.
    static constexpr int kUnknown = -2; // not worked out yet
    static constexpr int kLoop = -3; // the walk meets a leaf it passed: walked in full each time
    TLeafTable recordOfLeaf; // the first record of each leaf
    std::unique_ptr<std::atomic<int>[]> predecessorMemo; // record of the predecessor, -1 for none
    std::unique_ptr<std::atomic<int>[]> firstSuccessorMemo[2]; // [with the own-sequence pass]
    std::unique_ptr<std::atomic<int>[]> appendRunMemo; // where the run of append predecessors ends
    std::unique_ptr<std::atomic<int>[]> chainEndMemo; // where the walk of first successors stops
    std::unique_ptr<std::atomic<int>[]> baseVerdictMemo; // what the successors of a base leaf say
    // The status of a leaf as the index gives it; kStoredStatus where that is the status the leaf
    // holds (never the leaf's own Status: the thread that stores it may be another).
    static constexpr int kStoredStatus = -4;
    std::unique_ptr<std::atomic<int>[]> statusMemo;
    void buildMemos();
    int recordOf(const TLeafInfo* leaf) const { return leaf ? recordOfLeaf.Find(leaf) : -1; }
    int predecessorRecord(int n) const;
    int firstSuccessorRecord(int n, bool ownPass) const;
    int appendRunEnd(int n) const;
    int chainEnd(int n) const;
    int baseVerdict(int n) const;
};

namespace {

std::unique_ptr<std::atomic<int>[]> UnknownSlots(std::size_t n) {
    std::unique_ptr<std::atomic<int>[]> cells(new std::atomic<int>[n]);
    for (std::size_t i = 0; i < n; ++i) cells[i].store(-2, std::memory_order_relaxed); // not worked out yet
    return cells;
}

} // namespace

void TLifecycleIndex::Data::buildMemos()
{
    static_assert(kUnknown == -2, "UnknownSlots fills the slots with kUnknown");
    const std::size_t n = records.size();
    recordOfLeaf.Reserve(n);
    for (int i = 0; i < int(n); ++i) {
        const TLeafInfo* leaf = records[size_t(i)].leaf;
        if (leaf) recordOfLeaf.FindOrAdd(leaf, i);
    }
    predecessorMemo = UnknownSlots(n);
    firstSuccessorMemo[0] = UnknownSlots(n);
    firstSuccessorMemo[1] = UnknownSlots(n);
    appendRunMemo = UnknownSlots(n);
    chainEndMemo = UnknownSlots(n);
    baseVerdictMemo = UnknownSlots(n);
    statusMemo = UnknownSlots(n);
}

int TLifecycleIndex::Data::predecessorRecord(int n) const
{
    int m = predecessorMemo[size_t(n)].load(std::memory_order_relaxed);
    if (m == kUnknown) {
        m = recordOf(predecessor(records[size_t(n)].leaf, n));
        predecessorMemo[size_t(n)].store(m, std::memory_order_relaxed);
    }
    return m;
}

int TLifecycleIndex::Data::firstSuccessorRecord(int n, bool ownPass) const
{
    std::atomic<int>& slot = firstSuccessorMemo[ownPass ? 1 : 0][size_t(n)];
    int m = slot.load(std::memory_order_relaxed);
    if (m == kUnknown) {
        const auto found = successors(records[size_t(n)].leaf, ownPass, true, n);
        m = found && !found->empty() ? recordOf(found->front()) : -1;
        slot.store(m, std::memory_order_relaxed);
    }
    return m;
}

// From an append record: step to the predecessor while it is an append; the record where that
// stops, or kLoop when the steps come back to a record of the walk. Every record of the walk
// ends where it does.
int TLifecycleIndex::Data::appendRunEnd(int n) const
{
    std::vector<int> path;
    std::unordered_set<int> onPath;
    int result = kLoop;
    for (int x = n;;) {
        const int known = appendRunMemo[size_t(x)].load(std::memory_order_relaxed);
        if (known != kUnknown) {
            result = known;
            break;
        }
        path.push_back(x);
        onPath.insert(x);
        const int p = predecessorRecord(x);
        if (p < 0 || records[size_t(p)].leaf->operation != kAppend) {
            result = x;
            break;
        }
        if (onPath.count(p)) break; // kLoop
        x = p;
    }
    for (int x : path) appendRunMemo[size_t(x)].store(result, std::memory_order_relaxed);
    return result;
}

// From a record: step to the first successor until there is none, stopping right after a step
// onto a replacement or deletion; the record where that stops, or kLoop when the steps come back
// to a record of the walk. Every record of the walk but the last ends where it does.
int TLifecycleIndex::Data::chainEnd(int n) const
{
    const bool ownPass = !japanese;
    std::vector<int> path;
    std::unordered_set<int> onPath;
    int result = kLoop;
    for (int x = n;;) {
        const int known = chainEndMemo[size_t(x)].load(std::memory_order_relaxed);
        if (known != kUnknown) {
            result = known;
            break;
        }
        path.push_back(x);
        onPath.insert(x);
        const int next = firstSuccessorRecord(x, ownPass);
        if (next < 0) {
            result = x;
            break;
        }
        if (onPath.count(next)) break; // kLoop
        const QString& op = records[size_t(next)].leaf->operation;
        if (op == kReplace || op == kDelete) {
            result = next;
            break;
        }
        x = next;
    }
    for (int x : path) chainEndMemo[size_t(x)].store(result, std::memory_order_relaxed);
    return result;
}

// What the successors of a base record say about an append or replacement of it, scanned from
// the last: bit 0 set when worked out, bit 1 when one is a deletion, bits 2-3 the status the
// first deletion or replacement from the end gives an append (1: deleted, 2: replaced).
int TLifecycleIndex::Data::baseVerdict(int n) const
{
    int m = baseVerdictMemo[size_t(n)].load(std::memory_order_relaxed);
    if (m != kUnknown) return m;
    m = 1;
    if (const auto list = successors(records[size_t(n)].leaf, true, false, n)) {
        for (auto it = list->rbegin(); it != list->rend(); ++it) {
            const QString& op = (*it)->operation;
            if (op == kDelete) {
                m |= 2;
                if (!(m & 12)) m |= 4;
            } else if (op == kReplace && !(m & 12)) {
                m |= 8;
            }
        }
    }
    baseVerdictMemo[size_t(n)].store(m, std::memory_order_relaxed);
    return m;
}

void TLifecycleIndex::Data::build(const TApplicationInfo* App)
{
    app = App;
    if (!App) return;
    version = App->GetSubmissionListVersion();
    count = App->GetSubmissionCount();
    region = App->Region;
    japanese = region == QLatin1String("jp");

    for (TSubmissionInfo* s : App->GetSubmissionList())
        if (s) seqs.push_back(s);
    std::stable_sort(seqs.begin(), seqs.end(), [](const TSubmissionInfo* a, const TSubmissionInfo* b) {
        return a->SequenceNumber.compare(b->SequenceNumber, Qt::CaseInsensitive) > 0;
    });
    for (int j = 0; j < int(seqs.size()); ++j) {
        const QString& number = seqs[size_t(j)]->SequenceNumber;
        if (!seqIndex.contains(seqs[size_t(j)])) seqIndex.insert(seqs[size_t(j)], j);
        if (!seqByNumber.contains(number)) seqByNumber.insert(number, j);
        AddLength(numberLengths, int(number.size()));
        const QString folded = number.toCaseFolded();
        seqByFoldedNumber[folded].push_back(j);
        AddLength(foldedLengths, int(folded.size()));
    }

    // Each sequence's records take the places after the sequence before's: counted first, then
    // made in place, the sequences in runs on threads of their own on a large application (the
    // texts each record works out read only what is above).
    seqBegin.resize(seqs.size());
    seqEnd.resize(seqs.size());
    numberSlash.reserve(seqs.size());
    std::size_t leafCount = 0;
    for (int j = 0; j < int(seqs.size()); ++j) {
        const TSubmissionInfo* s = seqs[size_t(j)];
        numberSlash.push_back(s->SequenceNumber + QLatin1Char('/'));
        seqBegin[size_t(j)] = int(leafCount);
        for (const TItemNodeInfo* item : s->ItemNodeInfoList)
            if (item && item->NodeType == ntLeaf && item->LeafInfo) ++leafCount;
        seqEnd[size_t(j)] = int(leafCount);
    }
    records.Allocate(leafCount);
    auto makeRecords = [this](int firstSeq, int endSeq) {
        if (firstSeq >= endSeq) return;
        // Each run's records are made first: nothing below can fail before.
        records.Make(std::size_t(seqBegin[size_t(firstSeq)]), std::size_t(seqEnd[size_t(endSeq - 1)]));
        // The leaves of one document follow each other and name the same container file.
        QString lastContainer, lastContainerName;
        for (int j = firstSeq; j < endSeq; ++j) {
            int n = seqBegin[size_t(j)];
            for (const TItemNodeInfo* item : seqs[size_t(j)]->ItemNodeInfoList) {
                if (!item || item->NodeType != ntLeaf || !item->LeafInfo) continue;
                if (n >= seqEnd[size_t(j)]) break; // as counted above
                Record& r = records[size_t(n++)];
                TLeafInfo* leaf = item->LeafInfo;
                r.leaf = leaf;
                r.seq = j;
                r.containerEmpty = IsBlank(leaf->containerFile);
                if (!r.containerEmpty) {
                    // Usually the very same text as the record before: compared by address first.
                    if (leaf->containerFile.constData() != lastContainer.constData()
                        && leaf->containerFile != lastContainer) {
                        lastContainer = leaf->containerFile;
                        lastContainerName = ContainerName(lastContainer);
                    }
                    r.containerName = lastContainerName;
                }
                r.referencedId = ReferencedId(leaf->modified_file);
                r.namesNoSequence = !NamesSequence(leaf->modified_file);
                if (!leaf->modified_file.isEmpty()) r.refersTo = referencedSequences(leaf->modified_file);
                if (japanese) r.locationKey = LocationKey(leaf->modified_file);
                r.id = leaf->ID.trimmed();
            }
        }
    };
    constexpr std::size_t kRecordsForThreads = 4000;
    const std::size_t runs =
        std::min({leafCount / kRecordsForThreads + 1, std::size_t(ThreadsFor(TParallelStep::LifecycleRecords)),
                  std::max<std::size_t>(seqs.size(), 1)});
    // Runs of about equal numbers of records, made at once.
    std::vector<std::function<void()>> makeRuns;
    int from = 0;
    for (std::size_t k = 1; k <= runs; ++k) {
        const std::size_t target = leafCount * k / runs;
        int to = from;
        while (to < int(seqs.size()) && std::size_t(seqEnd[size_t(to)]) <= target) ++to;
        if (k == runs) to = int(seqs.size());
        if (to == from && k < runs) continue;
        makeRuns.push_back([&makeRecords, from, to] { makeRecords(from, to); });
        from = to;
    }
    RunTasks(TParallelStep::LifecycleRecords, std::move(makeRuns));

    // The look-up tables and the memos' slots only read the records and each is filled in record
    // order, so they are filled at once on threads of their own when there are enough records to
    // make it pay.
    if (records.size() >= kRecordsForThreads) {
        RunTasks(TParallelStep::LifecycleRecords,
                 {[this] { buildIdTables(); }, [this] { buildContainerTable(); }, [this] { buildReferenceTables(); },
                  [this] { buildMemos(); }});
    } else {
        buildIdTables();
        buildContainerTable();
        buildReferenceTables();
        buildMemos();
    }
    if (japanese) buildJapanese();
}

void TLifecycleIndex::Data::buildIdTables()
{
    std::size_t withId = 0, emptyContainer = 0;
    for (const Record& r : records)
        if (!r.id.isEmpty()) {
            ++withId;
            if (r.containerEmpty) ++emptyContainer;
        }
    firstById.Reserve(withId);
    firstByIdEmptyContainer.Reserve(emptyContainer);
    for (int n = 0; n < int(records.size()); ++n) {
        const Record& r = records[size_t(n)];
        if (r.id.isEmpty()) continue;
        const auto same = [&](int m) {
            const Record& o = records[size_t(m)];
            return o.seq == r.seq && o.id == r.id;
        };
        const std::uint64_t hash = KeyHash(r.seq, r.id);
        firstById.FindOrAdd(hash, n, same);
        if (r.containerEmpty) firstByIdEmptyContainer.FindOrAdd(hash, n, same);
    }
}

void TLifecycleIndex::Data::buildContainerTable()
{
    std::size_t named = 0;
    for (const Record& r : records)
        if (!r.id.isEmpty() && !r.containerEmpty) ++named;
    firstByIdAndContainer.Reserve(named);
    for (int n = 0; n < int(records.size()); ++n) {
        const Record& r = records[size_t(n)];
        if (r.id.isEmpty() || r.containerEmpty) continue;
        firstByIdAndContainer.FindOrAdd(KeyHash(r.seq, r.id, r.containerName), n, [&](int m) {
            const Record& o = records[size_t(m)];
            return o.seq == r.seq && o.id == r.id && o.containerName == r.containerName;
        });
    }
}

namespace {

// Puts the records into groups by (sequence, referenced ID): `keys(record, add)` calls add(seq)
// for every sequence the record is filed under, in ascending record order.
template <class Keys>
void FillGroups(TGroups& groups, const std::vector<TLifecycleIndexRecordText>& texts, std::size_t pairs,
                const Keys& keys)
{
    groups.byKey.Reserve(pairs);
    std::vector<int> count;
    std::vector<int> groupOfPair;
    groupOfPair.reserve(pairs);
    for (int n = 0; n < int(texts.size()); ++n) {
        const QString* id = texts[std::size_t(n)].referencedId;
        if (!id) continue;
        keys(n, [&](int seq) {
            const int next = int(groups.keys.size());
            const int g = groups.byKey.FindOrAdd(KeyHash(seq, *id), next, [&](int k) {
                const TGroups::Key& key = groups.keys[std::size_t(k)];
                return key.seq == seq && key.text == *id;
            });
            if (g == next) {
                groups.keys.push_back({QStringView(*id), seq});
                count.push_back(0);
            }
            ++count[std::size_t(g)];
            groupOfPair.push_back(g);
        });
    }
    groups.begin.assign(count.size() + 1, 0);
    for (std::size_t g = 0; g < count.size(); ++g) groups.begin[g + 1] = groups.begin[g] + count[g];
    groups.members.resize(groupOfPair.size());
    std::vector<int> filled(groups.begin.begin(), groups.begin.end() - 1);
    std::size_t pair = 0;
    for (int n = 0; n < int(texts.size()); ++n) {
        if (!texts[std::size_t(n)].referencedId) continue;
        keys(n, [&](int) {
            const int g = groupOfPair[pair++];
            groups.members[std::size_t(filled[std::size_t(g)]++)] = n;
        });
    }
}

} // namespace

void TLifecycleIndex::Data::buildReferenceTables()
{
    // The records whose reference names an ID, each with that ID.
    std::vector<TLifecycleIndexRecordText> texts(records.size());
    std::size_t toTargets = 0, toOwn = 0;
    for (std::size_t n = 0; n < records.size(); ++n) {
        const Record& r = records[n];
        if (IsBlank(r.referencedId)) continue;
        texts[n].referencedId = &r.referencedId;
        toTargets += std::size_t(r.refersTo.size());
        ++toOwn;
    }
    FillGroups(byReferencedIdAndTarget, texts, toTargets, [this](int n, const auto& add) {
        for (int target : records[std::size_t(n)].refersTo) add(target);
    });
    FillGroups(byReferencedIdAndOwnSequence, texts, toOwn,
               [this](int n, const auto& add) { add(records[std::size_t(n)].seq); });
}

void TLifecycleIndex::Data::buildJapanese()
{
    for (int n = 0; n < int(records.size()); ++n) {
        const QString u = BackslashPath(records[size_t(n)].leaf->url);
        auto it = urlIndex.constFind(u);
        int id;
        if (it == urlIndex.constEnd()) {
            id = int(urls.size());
            urls.push_back(u);
            urlIndex.insert(u, id);
            urlRecords.emplace_back();
        } else {
            id = it.value();
        }
        urlRecords[size_t(id)].push_back(n);
        records[size_t(n)].url = id;
    }
    // The vector of locations is complete: views into its strings stay valid from here on.
    urlRegional.resize(urls.size());
    for (int id = 0; id < int(urls.size()); ++id) {
        const QString& u = urls[size_t(id)];
        urlRegional[size_t(id)] = !u.isEmpty() && u.contains(QStringLiteral("\\m1\\"));
        for (qsizetype p = u.indexOf(QLatin1Char('\\')); p >= 0; p = u.indexOf(QLatin1Char('\\'), p + 1))
            suffixes.emplace_back(QStringView(u).mid(p + 1), id);
    }
    std::sort(suffixes.begin(), suffixes.end(), [](const auto& a, const auto& b) {
        const int c = a.first.compare(b.first);
        return c != 0 ? c < 0 : a.second < b.second;
    });

    modifiersOfUrl.resize(urls.size());
    for (int n = 0; n < int(records.size()); ++n) {
        const QString& key = records[size_t(n)].locationKey;
        if (key.isEmpty()) continue;
        forLocationsContaining(key, [&](int id) {
            if (!urlRegional[size_t(id)]) return;
            auto& list = modifiersOfUrl[size_t(id)];
            if (list.empty() || list.back() != n) list.push_back(n);
        });
    }
}

// Calls `visit` for every indexed location that contains `key` (case-sensitive), possibly more
// than once for one location.
template <class F> void TLifecycleIndex::Data::forLocationsContaining(const QString& key, F&& visit) const
{
    const qsizetype slash = key.indexOf(QLatin1Char('\\'));
    if (slash < 0) {
        // Without a separator the key may lie anywhere inside one path component.
        for (int id = 0; id < int(urls.size()); ++id)
            if (urls[size_t(id)].contains(key)) visit(id);
        return;
    }
    // A location holding the key has, right after the "\" that matches the key's first one, a
    // suffix that starts with the rest of the key.
    const QStringView rest = QStringView(key).mid(slash + 1);
    auto it =
        std::lower_bound(suffixes.begin(), suffixes.end(), rest,
                         [](const std::pair<QStringView, int>& e, QStringView k) { return e.first.compare(k) < 0; });
    for (; it != suffixes.end() && it->first.startsWith(rest); ++it)
        if (urls[size_t(it->second)].contains(key)) visit(it->second);
}

QVarLengthArray<int, 2> TLifecycleIndex::Data::referencedSequences(const QString& modifiedFile) const
{
    QString text = modifiedFile;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    text = text.toCaseFolded();
    QVarLengthArray<int, 2> found;
    for (qsizetype p = text.indexOf(QLatin1Char('/')); p >= 0; p = text.indexOf(QLatin1Char('/'), p + 1)) {
        for (int length : foldedLengths) {
            if (length > p) break;
            // Looked up in place: the key is not kept.
            const auto it = seqByFoldedNumber.constFind(QString::fromRawData(text.constData() + p - length, length));
            if (it != seqByFoldedNumber.constEnd())
                for (int j : *it) found.append(j);
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// The sequence a modified-file reference points into: the first older sequence (next older
// first) whose number + "/" occurs in it, else the first of the own and newer ones (own first).
int TLifecycleIndex::Data::targetSequence(const QString& modifiedFile, int own) const
{
    QString text = modifiedFile;
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    int older = INT_MAX;
    int newer = -1;
    for (qsizetype p = text.indexOf(QLatin1Char('/')); p >= 0; p = text.indexOf(QLatin1Char('/'), p + 1)) {
        for (int length : numberLengths) {
            if (length > p) break;
            const int j = seqByNumber.value(QString::fromRawData(text.constData() + p - length, length), -1);
            if (j < 0) continue;
            if (j > own)
                older = std::min(older, j);
            else
                newer = std::max(newer, j);
        }
    }
    return older != INT_MAX ? older : newer;
}

int TLifecycleIndex::Data::firstByIdIn(int seq, const QString& id, const TLeafInfo* leaf, int n) const
{
    const auto [blank, name] = containerOf(leaf, n);
    if (blank) return firstOf(firstById, seq, id);
    const int named = firstByIdAndContainer.Find(KeyHash(seq, id, name), [&](int m) {
        const Record& r = records[size_t(m)];
        return r.seq == seq && r.id == id && r.containerName == name;
    });
    const int unnamed = firstOf(firstByIdEmptyContainer, seq, id);
    if (named < 0) return unnamed;
    if (unnamed < 0) return named;
    return std::min(named, unnamed);
}

int TLifecycleIndex::Data::firstByLocation(int seq, const QString& key, const TLeafInfo* leaf) const
{
    const bool leafEmpty = IsBlank(leaf->containerFile);
    const QStringView leafName = leafEmpty ? QStringView() : ContainerNameView(leaf->containerFile);
    const auto passes = [&](int n) {
        const Record& c = records[size_t(n)];
        return c.seq == seq && c.leaf != leaf && containerPasses(c, leafEmpty, leafName);
    };
    if (!key.contains(QLatin1Char('\\'))) {
        for (int n = seqBegin[size_t(seq)]; n < seqEnd[size_t(seq)]; ++n)
            if (urls[size_t(records[size_t(n)].url)].contains(key) && passes(n)) return n;
        return -1;
    }
    int best = INT_MAX;
    forLocationsContaining(key, [&](int id) {
        for (int n : urlRecords[size_t(id)]) {
            if (n >= best) break;
            if (passes(n)) {
                best = n;
                break;
            }
        }
    });
    return best == INT_MAX ? -1 : best;
}

// Records whose location key lies in the leaf's location, ascending.
std::vector<int> TLifecycleIndex::Data::locationModifiers(const TLeafInfo* leaf) const
{
    const QString u = BackslashPath(leaf->url);
    const auto it = urlIndex.constFind(u);
    if (it != urlIndex.constEnd() && urlRegional[size_t(it.value())]) return modifiersOfUrl[size_t(it.value())];
    // A location the index has not seen (a leaf outside the records, or one whose url changed).
    std::vector<int> found;
    for (int n = 0; n < int(records.size()); ++n) {
        const QString& key = records[size_t(n)].locationKey;
        if (!key.isEmpty() && u.contains(key)) found.push_back(n);
    }
    return found;
}

TLeafInfo* TLifecycleIndex::Data::predecessor(const TLeafInfo* leaf, int record) const
{
    if (!leaf) return nullptr;
    const int own = sequenceOf(leaf);
    const int target = targetSequence(leaf->modified_file, own);
    if (target < 0) return nullptr;
    int n;
    if (byLocation(leaf)) {
        n = firstByLocation(target, LocationKey(leaf->modified_file), leaf);
    } else {
        const QString id = record >= 0 ? records[size_t(record)].referencedId : ReferencedId(leaf->modified_file);
        if (target == own && leaf->ID == id) return nullptr;
        n = firstByIdIn(target, id, leaf, record);
    }
    return n >= 0 ? records[size_t(n)].leaf : nullptr;
}

std::optional<std::vector<TLeafInfo*>> TLifecycleIndex::Data::successors(const TLeafInfo* leaf, bool ownPass,
                                                                         bool firstOnly, int record) const
{
    if (!leaf) return std::nullopt;
    const int own = sequenceOf(leaf);
    if (own < 0) return std::nullopt;

    const bool location = byLocation(leaf);
    const QString& ownNumberSlash = numberSlash[size_t(own)];
    const auto [leafEmpty, leafName] = containerOf(leaf, record);

    std::vector<int> byLocationList;
    std::span<const int> referring; // candidates of the first two passes
    std::span<const int> inOwn; // candidates of the third pass
    if (location) {
        byLocationList = locationModifiers(leaf);
        referring = inOwn = byLocationList;
    } else {
        referring = referringTo(byReferencedIdAndTarget, own, leaf->ID);
        inOwn = referringTo(byReferencedIdAndOwnSequence, own, leaf->ID);
    }

    const auto matches = [&](int n) {
        const Record& c = records[size_t(n)];
        if (!containerPasses(c, leafEmpty, leafName)) return false;
        if (location) return c.leaf != leaf;
        if (!(c.leaf->modified_file.contains(ownNumberSlash) || c.namesNoSequence)) return false;
        return c.seq != own || c.leaf->ID != leaf->ID;
    };
    const auto refersToOwn = [&](int n) {
        const auto& refs = records[size_t(n)].refersTo;
        return std::binary_search(refs.begin(), refs.end(), own);
    };

    std::vector<TLeafInfo*> found;
    const auto take = [&](int n) {
        found.push_back(records[size_t(n)].leaf);
        return firstOnly;
    };

    if (!referring.empty()) {
        const std::span<const int> list = referring;
        const auto split =
            size_t(std::partition_point(list.begin(), list.end(), [&](int n) { return records[size_t(n)].seq < own; })
                   - list.begin());
        // Pass 1: the newer sequences, from the next newer one to the newest.
        for (size_t end = split; end > 0;) {
            size_t begin = end;
            const int seq = records[size_t(list[end - 1])].seq;
            while (begin > 0 && records[size_t(list[begin - 1])].seq == seq) --begin;
            for (size_t k = begin; k < end; ++k)
                if (refersToOwn(list[k]) && matches(list[k]) && take(list[k])) return found;
            end = begin;
        }
        if (!found.empty()) return found;
        // Pass 2: the own sequence and the older ones.
        for (size_t k = split; k < list.size(); ++k)
            if (refersToOwn(list[k]) && matches(list[k]) && take(list[k])) return found;
        if (!found.empty()) return found;
    }
    // Pass 3: the own sequence, without the reference test.
    if (ownPass) {
        for (int n : inOwn)
            if (records[size_t(n)].seq == own && matches(n) && take(n)) return found;
    }
    return found;
}

TLifecycleIndex::TLifecycleIndex(const TApplicationInfo* App) : d(std::make_unique<Data>()) { d->build(App); }

TLifecycleIndex::~TLifecycleIndex() = default;

bool TLifecycleIndex::IsCurrentFor(const TApplicationInfo* App) const
{
    if (App != d->app) return false;
    if (!App) return true;
    return App->GetSubmissionListVersion() == d->version && App->GetSubmissionCount() == d->count
        && App->Region == d->region;
}

TLeafInfo* TLifecycleIndex::GetPredecessorLeaf(const TLeafInfo* Leaf) const
{
    const int n = d->recordOf(Leaf);
    if (n < 0) return d->predecessor(Leaf);
    const int p = d->predecessorRecord(n);
    return p >= 0 ? d->records[size_t(p)].leaf : nullptr;
}

std::optional<std::vector<TLeafInfo*>> TLifecycleIndex::GetSuccessorLeaves(const TLeafInfo* Leaf) const
{
    return d->successors(Leaf, true, false);
}

TLeafInfo* TLifecycleIndex::GetSuccessorLeaf(const TLeafInfo* Leaf) const
{
    if (const int n = d->recordOf(Leaf); n >= 0) {
        const int s = d->firstSuccessorRecord(n, !d->japanese);
        return s >= 0 ? d->records[size_t(s)].leaf : nullptr;
    }
    const auto found = d->successors(Leaf, !d->japanese, true);
    return found && !found->empty() ? found->front() : nullptr;
}

TLeafInfo* TLifecycleIndex::GetModifiedBaseLeaf(const TLeafInfo* Leaf) const
{
    TLeafInfo* base = GetPredecessorLeaf(Leaf);
    if (!base || base->operation != kAppend) return base;
    // The run of appends from the predecessor, worked out once for every leaf on it. A run that
    // comes back to the leaf asked about is no plain run: walked below as it stands.
    if (const int b = d->recordOf(base); b >= 0) {
        const int end = d->appendRunEnd(b);
        if (end >= 0) return d->records[size_t(end)].leaf;
    }
    // Leaves that refer to each other end the walk where it meets one already passed.
    std::unordered_set<const TLeafInfo*> passed{Leaf, base};
    for (;;) {
        TLeafInfo* next = GetPredecessorLeaf(base);
        if (!next || next->operation != kAppend || !passed.insert(next).second) break;
        base = next;
    }
    return base;
}

std::uint8_t TLifecycleIndex::GetStatusBySuccessorChain(const TLeafInfo* Leaf) const
{
    if (!Leaf) return lsCurrent;
    return StatusBySuccessorChain(Leaf, GetSuccessorLeaf(Leaf));
}

std::uint8_t TLifecycleIndex::StatusBySuccessorChain(const TLeafInfo* Leaf, const TLeafInfo* first) const
{
    const bool isAppend = Leaf->operation == kAppend;
    if (!first) {
        if (Leaf->operation == kNew) return lsCurrent;
        if (isAppend) return lsCurrentAppend;
        if (Leaf->operation == kReplace) return lsCurrentReplacement;
        if (Leaf->operation == kDelete) return lsDeleteLeaf;
        return lsCurrent;
    }
    const TLeafInfo* second = GetSuccessorLeaf(first);
    // Where the walk below stops, worked out once for every leaf on it. It cannot pass the leaf or
    // its first successor without coming back to its own start; when it stops on one of them (or
    // loops) it is walked as it stands, with those two passed.
    bool walked = false;
    if (const int s = d->recordOf(second); s >= 0) {
        const int end = d->chainEnd(s);
        if (end >= 0 && d->records[size_t(end)].leaf != Leaf && d->records[size_t(end)].leaf != first) {
            second = d->records[size_t(end)].leaf;
            walked = true;
        }
    }
    if (second && !walked) {
        // Follow the first successors to the end of the chain, or to the first replacement or
        // deletion after `second`; a leaf met twice ends the walk.
        std::unordered_set<const TLeafInfo*> passed{Leaf, first, second};
        for (const TLeafInfo* current = second;;) {
            const TLeafInfo* next = GetSuccessorLeaf(current);
            if (!next || !passed.insert(next).second) break;
            current = second = next;
            if (current->operation == kReplace || current->operation == kDelete) break;
        }
    }
    if (!second) {
        if (first->operation == kAppend) return isAppend ? lsAppendAppendedTo : lsAppendedTo;
        if (first->operation == kReplace) return lsReplaced;
        if (first->operation == kDelete) return lsDeleted;
        return lsCurrent;
    }
    if (second->operation == kAppend || second->operation == kReplace) {
        if (first->operation == kAppend) return isAppend ? lsAppendAppendedTo : lsAppendedTo;
        if (first->operation == kReplace) return lsReplaced;
    } else if (second->operation == kDelete) {
        if (first->operation == kAppend) return isAppend ? lsCurrentAppend : lsCurrent;
        if (first->operation == kReplace) return lsReplaced;
    }
    return lsCurrent;
}

std::uint8_t TLifecycleIndex::GetLeafLifecycleStatus(const TLeafInfo* Leaf) const
{
    if (!Leaf) return lsCurrent;
    const int status = StatusOrStored(Leaf);
    if (status >= 0) return std::uint8_t(status);
    return Leaf->Status == TLeafInfo::StatusNotWorkedOut ? std::uint8_t(lsCurrent) : Leaf->Status;
}

int TLifecycleIndex::StatusOrStored(const TLeafInfo* Leaf) const
{
    const int n = d->recordOf(Leaf);
    if (n < 0) return WorkOutStatus(Leaf, -1);
    std::atomic<int>& slot = d->statusMemo[size_t(n)];
    int m = slot.load(std::memory_order_relaxed);
    if (m == Data::kUnknown) {
        m = WorkOutStatus(Leaf, n);
        slot.store(m, std::memory_order_relaxed);
    }
    return m;
}

void TLifecycleIndex::WorkOutStatusesOf(const TSubmissionInfo* Sequence, const std::atomic<bool>* Stop) const
{
    const int seq = Sequence ? d->seqIndex.value(Sequence, -1) : -1;
    if (seq < 0) return;
    for (int n = d->seqBegin[size_t(seq)]; n < d->seqEnd[size_t(seq)]; ++n) {
        if (Stop && Stop->load(std::memory_order_relaxed)) return;
        StatusOrStored(d->records[size_t(n)].leaf);
    }
}

void TLifecycleIndex::WorkOutStatusOf(const TLeafInfo* Leaf) const
{
    if (d->recordOf(Leaf) >= 0) StatusOrStored(Leaf);
}

bool TLifecycleIndex::StatusKept(const TLeafInfo* Leaf) const
{
    const int n = d->recordOf(Leaf);
    return n >= 0 && d->statusMemo[size_t(n)].load(std::memory_order_relaxed) != Data::kUnknown;
}

int TLifecycleIndex::WorkOutStatus(const TLeafInfo* Leaf, int n) const
{
    constexpr int fallback = Data::kStoredStatus;
    const QString& op = Leaf->operation;

    if (op == kAppend || op == kReplace) {
        const TLeafInfo* base = GetModifiedBaseLeaf(Leaf);
        // The scan below, kept for the base: many replacements of one leaf share it.
        if (const int b = d->recordOf(base); b >= 0) {
            const int verdict = d->baseVerdict(b);
            if (op == kAppend && (verdict & 12)) return (verdict & 4) ? lsDeleted : lsReplaced;
            if (op == kReplace && (verdict & 2)) return lsDeleted;
        } else if (base) {
            if (const auto ofBase = GetSuccessorLeaves(base)) {
                for (auto it = ofBase->rbegin(); it != ofBase->rend(); ++it) {
                    if ((*it)->operation == kDelete) return lsDeleted;
                    if ((*it)->operation == kReplace && op == kAppend) return lsReplaced;
                }
            }
        }
    }

    const auto successors = d->successors(Leaf, true, false, n);
    if (!successors) return fallback;
    // The first of the list is the leaf's first successor with the own-sequence pass: kept for
    // the walks of first successors that meet the leaf.
    if (n >= 0)
        d->firstSuccessorMemo[1][size_t(n)].store(successors->empty() ? -1 : d->recordOf(successors->front()),
                                                  std::memory_order_relaxed);
    if (successors->size() <= 1) {
        // Outside Japanese applications the first successor is the first of this list.
        if (d->japanese) return GetStatusBySuccessorChain(Leaf);
        return StatusBySuccessorChain(Leaf, successors->empty() ? nullptr : successors->front());
    }
    for (auto it = successors->rbegin(); it != successors->rend(); ++it) {
        const QString& s = (*it)->operation;
        if (s == kDelete) return lsDeleted;
        if (s == kReplace) return lsReplaced;
        if (s == kAppend) {
            if (op == kNew) return lsAppendedTo;
            if (op == kAppend) return lsAppendAppendedTo;
        }
    }
    return fallback;
}

std::vector<TLeafInfo*> TLifecycleIndex::GetLeafVersionList(TLeafInfo* Leaf, bool IsApplication) const
{
    std::vector<TLeafInfo*> list;
    if (!Leaf) return list;
    if (!IsApplication) {
        list.push_back(Leaf);
        return list;
    }

    QSet<QPair<QString, QString>> listed; // (ID, sequence number) of the leaves in the list
    const auto add = [&](TLeafInfo* leaf) {
        if (!leaf->SubmInfo) return;
        const QPair<QString, QString> key{leaf->ID, leaf->SubmInfo->SequenceNumber};
        if (listed.contains(key)) return;
        listed.insert(key);
        list.push_back(leaf);
    };

    // A leaf whose successors have been (or are being) collected is not entered again, so that
    // leaves referring to each other cannot make the walk run forever.
    std::unordered_set<const TLeafInfo*> entered;
    const auto addSuccessorTree = [&](TLeafInfo* root) {
        struct Frame {
            std::vector<TLeafInfo*> successors;
            size_t next = 0;
        };
        std::vector<Frame> stack;
        stack.push_back({GetSuccessorLeaves(root).value_or(std::vector<TLeafInfo*>{}), 0});
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next >= top.successors.size()) {
                stack.pop_back();
                continue;
            }
            TLeafInfo* s = top.successors[top.next++];
            if (!entered.insert(s).second) continue;
            add(s);
            stack.push_back({GetSuccessorLeaves(s).value_or(std::vector<TLeafInfo*>{}), 0});
        }
    };

    std::unordered_set<const TLeafInfo*> walked; // the leaves of the predecessor walk
    for (TLeafInfo* x = Leaf; x && walked.insert(x).second; x = GetPredecessorLeaf(x)) {
        if (!entered.insert(x).second) continue; // its successors were collected already
        add(x);
        addSuccessorTree(x);
    }

    std::stable_sort(list.begin(), list.end(),
                     [](const TLeafInfo* a, const TLeafInfo* b) { return CompareLeavesBySequence(a, b) < 0; });
    return list;
}

// ------------------------------------------------------------------------------------------
// The index of a document's application

namespace {

bool ApplicationOpen(const TOpenedApplication& Doc) { return Doc.BackboneInfoManager->BackboneType == btApplication; }

} // namespace

std::shared_ptr<const TLifecycleIndex> LifecycleIndexOf(const TOpenedApplication& Doc)
{
    std::lock_guard<std::mutex> lock(Doc.LifecycleIndexMutex);
    std::shared_ptr<const TLifecycleIndex>& index = Doc.LifecycleIndexCache;
    if (!index || !index->IsCurrentFor(Doc.ApplicationInfo))
        index = std::make_shared<const TLifecycleIndex>(Doc.ApplicationInfo);
    return index;
}

void InvalidateLifecycleIndex(const TOpenedApplication& Doc)
{
    std::lock_guard<std::mutex> lock(Doc.LifecycleIndexMutex);
    Doc.LifecycleIndexCache.reset();
}

TLeafInfo* GetPredecessorLeaf(const TOpenedApplication& Doc, const TLeafInfo* Leaf)
{
    return Leaf ? LifecycleIndexOf(Doc)->GetPredecessorLeaf(Leaf) : nullptr;
}

std::optional<std::vector<TLeafInfo*>> GetSuccessorLeaves(const TOpenedApplication& Doc, const TLeafInfo* Leaf)
{
    if (!Leaf) return std::nullopt;
    return LifecycleIndexOf(Doc)->GetSuccessorLeaves(Leaf);
}

TLeafInfo* GetSuccessorLeaf(const TOpenedApplication& Doc, const TLeafInfo* Leaf)
{
    return Leaf ? LifecycleIndexOf(Doc)->GetSuccessorLeaf(Leaf) : nullptr;
}

TLeafInfo* GetModifiedBaseLeaf(const TOpenedApplication& Doc, const TLeafInfo* Leaf)
{
    return Leaf ? LifecycleIndexOf(Doc)->GetModifiedBaseLeaf(Leaf) : nullptr;
}

void StoreLeafLifecycleStatuses(const TOpenedApplication& Doc, std::span<TLeafInfo* const> Leaves, bool AlsoImageIndex,
                                const std::atomic<bool>* Stop)
{
    if (Leaves.empty()) return;
    const std::shared_ptr<const TLifecycleIndex> index = LifecycleIndexOf(Doc);
    // A stopped open drops what is worked out here: the rest is left undone.
    auto work = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if ((i - from) % 1024 == 0 && Stop && Stop->load(std::memory_order_relaxed)) return;
            TLeafInfo* leaf = Leaves[i];
            if (!leaf) continue;
            // Each leaf is written by one thread only; the status reads no other leaf's status.
            const std::uint8_t status = index->GetLeafLifecycleStatus(leaf);
            leaf->Status = status;
            if (AlsoImageIndex) leaf->ImageIndex = status;
        }
    };
    // Small lists are not worth a thread. The work goes from leaf to leaf through the index and is
    // bound by memory, as the reading is: measured, eight threads finished no sooner than four and
    // took a sixth more processor time. A status the index keeps (worked out ahead while a view's
    // rows were made) is one look-up: only the leaves still to work out count. Threads started for
    // look-ups while every core is busy keep the caller waiting for their turn.
    constexpr std::size_t kPerThread = 4096;
    const std::size_t mostThreads = std::size_t(ThreadsFor(TParallelStep::LifecycleWalk)); // at least one
    std::size_t toWorkOut = 0;
    if (Leaves.size() > kPerThread)
        for (const TLeafInfo* leaf : Leaves) {
            if (leaf && !index->StatusKept(leaf)) ++toWorkOut;
            if (toWorkOut >= mostThreads * kPerThread) break; // enough for every thread
        }
    const std::size_t threads = std::min(mostThreads, (toWorkOut + kPerThread - 1) / kPerThread);
    if (threads <= 1) {
        work(0, Leaves.size());
        return;
    }
    const std::size_t chunk = (Leaves.size() + threads - 1) / threads;
    std::vector<std::function<void()>> chunks;
    for (std::size_t t = 0; t < threads; ++t)
        chunks.push_back([&work, from = t * chunk, to = std::min(Leaves.size(), (t + 1) * chunk)] { work(from, to); });
    RunTasks(TParallelStep::LifecycleWalk, std::move(chunks));
}

std::uint8_t GetLeafLifecycleStatus(const TOpenedApplication& Doc, const TLeafInfo* Leaf)
{
    return Leaf ? LifecycleIndexOf(Doc)->GetLeafLifecycleStatus(Leaf) : std::uint8_t(lsCurrent);
}

std::vector<TLeafInfo*> GetLeafVersionList(const TOpenedApplication& Doc, TLeafInfo* Leaf)
{
    if (!Leaf) return {};
    if (!ApplicationOpen(Doc)) return {Leaf};
    return LifecycleIndexOf(Doc)->GetLeafVersionList(Leaf, true);
}

QString GetLifecycleStatusText(std::uint8_t Code)
{
    const char* key = nullptr;
    switch (Code) {
    case lsAppendedTo:
    case lsAppendAppendedTo:
    case lsCurrentAppend:
    case lsCurrentReplacement:
    case lsCurrent:
        key = "ectd.lifecycle.status.current";
        break;
    case lsReplaced:
        key = "ectd.lifecycle.status.replaced";
        break;
    case lsDeleted:
        key = "ectd.lifecycle.status.deleted";
        break;
    default:
        break;
    }
    return key ? LangText(key) : QString();
}

bool IsRegionalLeaf(const TLeafInfo* Leaf)
{
    return Leaf && !Leaf->url.isEmpty() && BackslashPath(Leaf->url).contains(QStringLiteral("\\m1\\"));
}

TLeafInfo* GetLeafInfoOfNode(const TItemNodeInfo* ItemNodeInfo)
{
    if (!ItemNodeInfo) return nullptr;
    if (ItemNodeInfo->NodeType == ntLeaf) return ItemNodeInfo->LeafInfo;
    if (ItemNodeInfo->NodeType == ntSTFLeaf && ItemNodeInfo->STFDocContentIndex != -1 && ItemNodeInfo->STFLeafInfo) {
        const auto& contents = ItemNodeInfo->STFLeafInfo->STFDocContentList;
        const int index = ItemNodeInfo->STFDocContentIndex;
        if (index >= 0 && index < int(contents.size()) && contents[size_t(index)])
            return contents[size_t(index)]->LinkLeafInfo;
    }
    return nullptr;
}

int CompareLeavesBySequence(const TLeafInfo* A, const TLeafInfo* B)
{
    const QString a = A && A->SubmInfo ? A->SubmInfo->SequenceNumber : QString();
    const QString b = B && B->SubmInfo ? B->SubmInfo->SequenceNumber : QString();
    return a.compare(b, Qt::CaseInsensitive);
}

// ------------------------------------------------------------------------------------------
// The node record of a document path

namespace {

QString Comparable(const QString& text) { return BackslashPath(text).trimmed().toUpper(); }

// The leaf of a study record's document; null when the index is -1 or out of range.
TLeafInfo* StudyDocumentLeaf(const TItemNodeInfo* item)
{
    if (!item->STFLeafInfo || item->STFDocContentIndex < 0) return nullptr;
    const auto& contents = item->STFLeafInfo->STFDocContentList;
    if (item->STFDocContentIndex >= int(contents.size()) || !contents[size_t(item->STFDocContentIndex)]) return nullptr;
    return contents[size_t(item->STFDocContentIndex)]->LinkLeafInfo;
}

} // namespace

PItemNodeInfo FindItemNodeInfoByFileName(const TOpenedApplication& Doc, const QString& Path)
{
    const bool handOff = HandshakeMsgInstance && HandshakeMsgInstance->HasHandshakeMsg;
    return FindItemNodeInfoByFileName(Doc, Path, handOff, HandshakeMsgInstance);
}

PItemNodeInfo FindItemNodeInfoByFileName(const TOpenedApplication& Doc, const QString& Path, bool HandOffMode,
                                         const THandshakeMsg* HandshakeMsg)
{
    QString path = Path;
    if (!HandOffMode) path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QString wanted = Comparable(path);
    const QString wantedAsIs = path.trimmed().toUpper();
    const TLocationContext ctx{HandshakeMsg, &Doc};
    const QString ectdNum = Doc.BackboneInfoManager->EctdNum;
    const QString wantedRelative = HandOffMode ? GetRelativePathFromURL(path, ectdNum).trimmed().toUpper() : QString();

    const auto leafMatches = [&](const TLeafInfo* leaf) {
        if (Comparable(leaf->url) == wanted) return true;
        const QString location = GetLeafURL(leaf, ctx);
        if (location.trimmed().toUpper() == wantedAsIs) return true;
        if (leaf->OriginalURL().trimmed().toUpper() == wantedAsIs) return true;
        return HandOffMode && GetRelativePathFromURL(location, ectdNum).trimmed().toUpper() == wantedRelative;
    };

    std::vector<const TSubmissionInfo*> sequences;
    const TBackboneType type = Doc.BackboneInfoManager->BackboneType;
    if (type == btApplication) {
        for (const TSubmissionInfo* s : Doc.ApplicationInfo->GetSubmissionList()) sequences.push_back(s);
    } else if (type == btSubmission) {
        sequences.push_back(Doc.SubmissionInfo);
    }

    for (const TSubmissionInfo* s : sequences) {
        if (!s) continue;
        for (TItemNodeInfo* item : s->ItemNodeInfoList) {
            if (!item) continue;
            switch (item->NodeType) {
            case ntLeaf:
                if (item->LeafInfo && leafMatches(item->LeafInfo)) return item;
                break;
            case ntPhysicsFile:
                if (item->PhysicsFileInfo) {
                    const QString& name = item->PhysicsFileInfo->LongFileName;
                    if (Comparable(name) == wanted) return item;
                    if (HandOffMode && GetRelativePathFromURL(name, ectdNum).trimmed().toUpper() == wantedRelative)
                        return item;
                }
                break;
            case ntSTFLeaf:
            case ntStudyLeaf: {
                const TLeafInfo* leaf = StudyDocumentLeaf(item);
                if (!leaf || leaf->operation == kDelete) return nullptr;
                if (leafMatches(leaf)) return item;
                break;
            }
            default:
                break;
            }
        }
    }
    return nullptr;
}
