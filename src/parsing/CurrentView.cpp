#include "parsing/CurrentView.h"

#include "foundation/FreeingThread.h"
#include "foundation/ItemNodeInfo.h"
#include "foundation/LeafInfo.h"
#include "common/WindowServing.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "common/OrderedWork.h"
#include "common/ThreadCounts.h"
#include "parsing/ParseModule.h"
#include "parsing/SequenceMerge.h"
#include "foundation/XmlAttached.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

// Loads a file that exists; the log line of a file that cannot be read goes to `log` when given,
// else to the program log.
bool loadIfPresent(xml::Document& doc, const QString& path, QStringList* log = nullptr)
{
    // A file there as written is looked at once; only another path is matched ignoring case.
    QString resolved = paths::ToDiskPath(path);
    if (resolved.isEmpty()) return false;
    if (!QFileInfo(resolved).isFile()) {
        resolved = paths::ResolveCaseInsensitive(path);
        if (resolved.isEmpty() || !QFileInfo(resolved).isFile()) return false;
    }
    xml::ParseError error;
    if (!doc.load(resolved, &error)) {
        const QString line = QStringLiteral("Current view: %1 cannot be read: %2").arg(resolved, error.message);
        if (log)
            log->append(line);
        else
            WriteLog(line);
        return false;
    }
    return true;
}

// The documents of one newer sequence, loaded on a worker thread. The regional file is only
// loaded when the backbone was.
struct LoadedSequence {
    std::unique_ptr<xml::Document> backbone = std::make_unique<xml::Document>();
    std::unique_ptr<xml::Document> regional = std::make_unique<xml::Document>();
    bool hasBackbone = false;
    bool hasRegional = false;
    bool thinned = false; // the backbone's leaves were thinned (see BackboneThinning)
    TReadLeafIndex records; // when thinned, the reading's records of the sequence's leaves
    QStringList log;
};

// Thins the backbones the view's merge loads itself, as the reading thins those it merges ahead:
// the merged backbone then holds of each leaf what the merge and the nesting read, and the rows
// take the rest from the reading's records. So are the regional files of a view whose backbone is
// thinned (here or while reading). Not for Japanese applications, whose merge gives the leaves
// their files as it goes.
class BackboneThinning {
public:
    // `allowed`: the backbones loaded here may be thinned.
    BackboneThinning(const TOpenedApplication& parse, const TApplicationInfo& app, bool allowed)
        : BackboneThinning(parse.Catalog().UserSettings, parse.Options.ThinLeavesWhileReading, app.Region, allowed)
    { }
    // The same with the settings, the option and the application's region given.
    BackboneThinning(const TSettings* settings, bool thinLeavesWhileReading, const QString& region, bool allowed)
        : m_region(region), m_settings(settings)
    {
        m_fits = m_settings && thinLeavesWhileReading && !m_region.isEmpty() && m_region != QLatin1String("jp");
        m_on = allowed && m_fits;
    }

    // Whether the application's region and the options let leaves be thinned.
    bool Fits() const { return m_fits; }

    // Thins the leaves of `backbone`, the backbone of `s` just loaded, whose leaves `merger` has
    // given their file. Answers whether it did; `records` then indexes the reading's records of
    // every leaf of `s` (the view's rows take the rest from them).
    bool Thin(xml::Document& backbone, const TSubmissionInfo& s, const TSequenceMerger& merger,
              TReadLeafIndex& records) const
    {
        if (!m_on || backbone.isNull()) return false;
        merger.PrepareNewerBackbone(backbone);
        records.AddEveryFile(s);
        return thin(backbone, s, records) > 0;
    }

    // Prepares `regional`, the regional file of `s` just loaded, for its merge, then thins its
    // leaves when `records` is given: the index of the sequence's thinned backbone, which indexes
    // every file of the sequence. Its module 1 rows then take the rest from the records, as the
    // backbone's rows do.
    void PrepareRegional(const TSequenceMerger& merger, xml::Document& regional, const TSubmissionInfo& s,
                         const TReadLeafIndex* records) const
    {
        merger.PrepareNewerRegional(regional);
        if (m_fits && records && !regional.isNull()) thin(regional, s, *records);
    }

private:
    int thin(xml::Document& document, const TSubmissionInfo& s, const TReadLeafIndex& records) const
    {
        const TSettings* settings = m_settings;
        return ThinReadLeaves(
            document.documentElement(), s, s.Region == m_region,
            [settings](const QString& name) { return settings->LeafAttrList.indexOf(name) >= 0; }, &records);
    }

    QString m_region;
    const TSettings* m_settings;
    bool m_fits = false; // the application's region and the options let leaves be thinned
    bool m_on = false; // and the backbones loaded here may be
};

// Loads a sequence's documents and, when `merger` is given, prepares them for their merges.
// Without `withBackbone` only the regional file is loaded (the backbone was merged already, its
// leaves thinned when `mergedRecords` indexes their records).
LoadedSequence loadSequence(const TSubmissionInfo* s, const TSequenceMerger* merger, bool withBackbone,
                            const BackboneThinning& thinning, const TReadLeafIndex* mergedRecords)
{
    LoadedSequence loaded;
    if (!withBackbone) {
        loaded.hasBackbone = true;
        loaded.hasRegional = loadIfPresent(*loaded.regional, s->RegionXmlFileName, &loaded.log);
        if (merger && loaded.hasRegional) thinning.PrepareRegional(*merger, *loaded.regional, *s, mergedRecords);
        return loaded;
    }
    loaded.hasBackbone = s->BackboneInfo && loadIfPresent(*loaded.backbone, s->BackboneInfo->BackboneUrl, &loaded.log);
    if (loaded.hasBackbone) loaded.hasRegional = loadIfPresent(*loaded.regional, s->RegionXmlFileName, &loaded.log);
    if (merger && loaded.hasBackbone) {
        loaded.thinned = thinning.Thin(*loaded.backbone, *s, *merger, loaded.records);
        if (!loaded.thinned) merger->PrepareNewerBackbone(*loaded.backbone);
    }
    if (merger && loaded.hasRegional)
        thinning.PrepareRegional(*merger, *loaded.regional, *s, loaded.thinned ? &loaded.records : nullptr);
    return loaded;
}

} // namespace

TMergedView BuildMergedView(TOpenedApplication& parse, const std::atomic<bool>* stop, TWindowServing* serving)
{
    return BuildMergedView(parse, *parse.ApplicationInfo, false, stop, serving);
}

static TMergedView buildMergedView(TOpenedApplication& parse, const TApplicationInfo& app, bool thinLeavesAllowed,
                                   const std::atomic<bool>* stop, TWindowServing* serving);

TMergedView BuildMergedView(TOpenedApplication& parse, const TApplicationInfo& app, bool thinLeavesAllowed,
                            const std::atomic<bool>* stop, TWindowServing* serving)
{
    // Running out of memory or threads ends the merge, not the program: the view stays empty.
    try {
        return buildMergedView(parse, app, thinLeavesAllowed, stop, serving);
    } catch (const std::bad_alloc& e) {
        WriteLog(QStringLiteral("The current view cannot be built, not enough memory: ") + QString::fromUtf8(e.what()));
    } catch (const std::system_error& e) {
        WriteLog(QStringLiteral("The current view cannot be built: ") + QString::fromUtf8(e.what()));
    }
    return {};
}

static TMergedView buildMergedView(TOpenedApplication& parse, const TApplicationInfo& app, bool thinLeavesAllowed,
                                   const std::atomic<bool>* stop, TWindowServing* serving)
{
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    TMergedView view;
    // The backbones merged while the application was read, when they were (dropped otherwise:
    // the view is built once per open, later views merge again).
    std::shared_ptr<TBackboneMergeAhead> ahead =
        &app == parse.ApplicationInfo ? parse.TakeBackboneMergeAhead() : nullptr;
    std::vector<TSubmissionInfo*> sequences = app.GetSubmissionList();
    // Oldest first: the list is kept newest first by sequence number.
    std::stable_sort(sequences.begin(), sequences.end(), [](const TSubmissionInfo* a, const TSubmissionInfo* b) {
        return a->SequenceNumber.compare(b->SequenceNumber, Qt::CaseInsensitive) < 0;
    });
    if (sequences.empty()) return view;

    TSequenceMerger merger(parse.Catalog(), app);
    merger.SetNewerDocumentsUsedUp(true); // each newer document is released right after its merge
    const bool japanese = app.Region == QLatin1String("jp");
    // A Japanese regional merge walks every content block: the window is served within it.
    if (japanese) merger.SetServing(serving);
    auto mergeRegional = [&](xml::Document* newer, bool newerPrepared) {
        if (japanese)
            merger.MergeJPRegionalXml(view.Regional, newer);
        else
            merger.MergeRegionalXml(view.Regional, newer, newerPrepared);
    };

    TBackboneMergeAhead::MergedRegional regionalAhead;
    if (ahead) {
        view.Backbone = ahead->TakeBackbone(sequences, merger, thinLeavesAllowed,
                                            ahead->ThinLeaves() ? &view.ThinnedFiles : nullptr,
                                            ahead->ThinLeaves() ? &view.ThinnedRecords : nullptr, &regionalAhead);
        ahead.reset();
    }
    // Merged ahead, every sequence's backbone is in it: only the regional files are left.
    const bool backboneMerged = !view.Backbone.isNull();

    std::size_t first = 0;
    while (!backboneMerged && first < sequences.size()
           && !loadIfPresent(view.Backbone,
                             sequences[first]->BackboneInfo ? sequences[first]->BackboneInfo->BackboneUrl : QString()))
        ++first;
    if (first == sequences.size()) return view;
    const BackboneThinning thinning(parse, app, thinLeavesAllowed && !backboneMerged);
    // The records of the backbones merged while reading, when their leaves were thinned.
    const TReadLeafIndex* const mergedRecords = backboneMerged ? view.ThinnedRecords.get() : nullptr;
    // The regional files merged while reading as well, thinned as they would be here.
    const bool regionalThinnedHere = thinning.Fits() && mergedRecords;
    if (backboneMerged && regionalAhead.merged
        && (!regionalAhead.thinned || *regionalAhead.thinned == regionalThinnedHere)) {
        view.Regional = std::move(regionalAhead.document);
        return view;
    }
    // The records each thinned backbone's leaves were looked up in are the view's index of them.
    std::shared_ptr<TReadLeafIndex> thinnedRecords;
    auto thinned = [&view, &thinnedRecords](const TSubmissionInfo* s, const xml::Document& backbone,
                                            const TReadLeafIndex& records) {
        view.ThinnedFiles.emplace_back(s, backbone.documentElement().documentFileName());
        if (!thinnedRecords) {
            thinnedRecords = std::make_shared<TReadLeafIndex>();
            view.ThinnedRecords = thinnedRecords;
        }
        thinnedRecords->AddIndex(records);
    };
    if (!backboneMerged) {
        TReadLeafIndex records;
        if (thinning.Thin(view.Backbone, *sequences[first], merger, records))
            thinned(sequences[first], view.Backbone, records);
    }
    loadIfPresent(view.Regional, sequences[first]->RegionXmlFileName);

    if (first + 1 == sequences.size()) {
        if (!backboneMerged) merger.MergeBackboneXml(view.Backbone, nullptr);
        mergeRegional(nullptr, false);
        return view;
    }
    // The merge takes the sequences one after the other on this thread; worker threads load their
    // documents a few sequences ahead of it and another one frees them after it. Loading a
    // sequence takes several times as long as merging it: measured, the merge kept up with one
    // loader more than the reading threads, and more than six only competed for memory.
    const int count = int(sequences.size());
    const int threads = parse.Options.ReadingThreads(count - int(first) - 1);
    if (threads <= 1) {
        for (std::size_t i = first + 1; i < sequences.size(); ++i) {
            ServeWindow(serving);
            if (stopped()) return {}; // the open is dropped: no view to show
            const TSubmissionInfo* s = sequences[i];
            TReadLeafIndex records;
            const TReadLeafIndex* regionalRecords = mergedRecords;
            if (!backboneMerged) {
                xml::Document backbone;
                if (!s->BackboneInfo || !loadIfPresent(backbone, s->BackboneInfo->BackboneUrl)) continue;
                if (thinning.Thin(backbone, *s, merger, records)) {
                    thinned(s, backbone, records);
                    regionalRecords = &records;
                }
                merger.MergeBackboneXml(view.Backbone, &backbone);
            }
            xml::Document regional;
            if (!loadIfPresent(regional, s->RegionXmlFileName)) continue;
            if (!japanese) thinning.PrepareRegional(merger, regional, *s, regionalRecords);
            mergeRegional(&regional, !japanese);
        }
        return view;
    }
    // The workers also do the part of the merges that touches only the newer documents (not in
    // Japanese applications, whose backbone merge needs it in order).
    const TSequenceMerger* preparing = japanese ? nullptr : &merger;
    // The documents of merged sequences are freed on a thread of their own while the merge goes on.
    TFreeingThread<LoadedSequence> disposal;
    // With the backbones merged while reading only the small regional files are left, for as
    // many loaders as keep the merge fed (see ThreadsFor).
    const int loaders = backboneMerged ? std::min(ThreadsFor(TParallelStep::ViewMergeLoaders), count - int(first) - 1)
                                       : std::clamp(threads + 1, 1, 6);
    TOrderedWork<LoadedSequence> loads(
        int(first) + 1, count, loaders, 4 * loaders,
        [&sequences, preparing, backboneMerged, &thinning, mergedRecords](int index, int&) {
            return loadSequence(sequences[std::size_t(index)], preparing, !backboneMerged, thinning, mergedRecords);
        });
    for (int i = int(first) + 1; i < count; ++i) {
        ServeWindow(serving);
        if (stopped()) return {}; // the loaders end after the sequence each loads
        LoadedSequence loaded = loads.Take(i, serving);
        for (const QString& line : loaded.log) WriteLog(line);
        if (!loaded.hasBackbone) continue;
        if (loaded.thinned) thinned(sequences[std::size_t(i)], *loaded.backbone, loaded.records);
        if (!backboneMerged) merger.MergeBackboneXml(view.Backbone, loaded.backbone.get(), preparing != nullptr);
        if (loaded.hasRegional) mergeRegional(loaded.regional.get(), preparing != nullptr);
        disposal.Add(std::move(loaded));
    }
    return view;
}

// ------------------------------------------------------------------ thinned leaves

TReadLeafIndex::TReadLeafIndex(const TMergedView& view, const std::atomic<bool>* stop)
{
    // Made by the merge as it thinned the backbones: shared, not made again.
    if (view.ThinnedRecords) {
        m_byContainer = view.ThinnedRecords->m_byContainer;
        return;
    }
    for (const auto& [s, file] : view.ThinnedFiles) {
        if (stop && stop->load(std::memory_order_relaxed)) return;
        if (s) AddEveryFile(*s);
    }
}

void TReadLeafIndex::AddIndex(const TReadLeafIndex& other)
{
    for (auto container = other.m_byContainer.cbegin(); container != other.m_byContainer.cend(); ++container) {
        const auto mine = m_byContainer.find(container.key());
        if (mine == m_byContainer.end()) {
            m_byContainer.insert(container.key(), container.value()); // shared, not copied
            continue;
        }
        // An ID of one file whose leaves differ names none of them, as when they are added here.
        QHash<QString, TLeafInfo*>& byId = mine.value();
        for (auto leaf = container.value().cbegin(); leaf != container.value().cend(); ++leaf) {
            const auto it = byId.find(leaf.key());
            if (it == byId.end())
                byId.insert(leaf.key(), leaf.value());
            else if (it.value() != leaf.value())
                it.value() = nullptr;
        }
    }
}

void TReadLeafIndex::AddEveryFile(const TSubmissionInfo& s)
{
    QHash<QString, TLeafInfo*>* byId = nullptr;
    const QString* container = nullptr;
    for (const TItemNodeInfo* item : s.ItemNodeInfoList) {
        TLeafInfo* leaf = item && item->NodeType == ntLeaf ? item->LeafInfo : nullptr;
        if (!leaf || leaf->ID.isEmpty() || leaf->containerFile.isEmpty()) continue;
        // The leaves of one file come one after the other.
        if (!container || *container != leaf->containerFile) {
            container = &leaf->containerFile;
            byId = &m_byContainer[leaf->containerFile];
        }
        // One look-up: a new ID makes its slot, which grows the hash.
        const qsizetype before = byId->size();
        TLeafInfo*& slot = (*byId)[leaf->ID];
        if (byId->size() != before)
            slot = leaf;
        else if (slot != leaf)
            slot = nullptr;
    }
}

void TReadLeafIndex::Add(const TSubmissionInfo& s, const QString& containerFile)
{
    if (containerFile.isEmpty()) return;
    QHash<QString, TLeafInfo*>& byId = m_byContainer[containerFile];
    for (const TItemNodeInfo* item : s.ItemNodeInfoList) {
        TLeafInfo* leaf = item && item->NodeType == ntLeaf ? item->LeafInfo : nullptr;
        if (!leaf || leaf->ID.isEmpty() || leaf->containerFile != containerFile) continue;
        // An ID given twice in one file names no leaf for certain.
        const auto it = byId.find(leaf->ID);
        if (it == byId.end())
            byId.insert(leaf->ID, leaf);
        else if (it.value() != leaf)
            it.value() = nullptr;
    }
}

TLeafInfo* TReadLeafIndex::Find(const QString& containerFile, const QString& id) const
{
    const QHash<QString, TLeafInfo*>* records = FileRecords(containerFile);
    return records ? records->value(id, nullptr) : nullptr;
}

const QHash<QString, TLeafInfo*>* TReadLeafIndex::FileRecords(const QString& containerFile) const
{
    const auto container = m_byContainer.constFind(containerFile);
    return container == m_byContainer.cend() ? nullptr : &container.value();
}

TLeafInfo* ThinnedLeafRecord(const xml::Node& element)
{
    return static_cast<TLeafInfo*>(xml::AttachedPointer(element));
}

int ThinReadLeaves(const xml::Node& root, const TSubmissionInfo& s, bool references,
                   const std::function<bool(const QString&)>& listedApart, const TReadLeafIndex* indexed,
                   std::vector<const void*> unwrittenContainers)
{
    if (!root) return 0;
    std::sort(unwrittenContainers.begin(), unwrittenContainers.end());
    const auto unwritten = [&unwrittenContainers](const xml::Node& leaf) {
        return !unwrittenContainers.empty()
            && std::binary_search(unwrittenContainers.begin(), unwrittenContainers.end(),
                                  static_cast<const void*>(leaf.raw()));
    };
    const QString file = root.documentFileName();
    TReadLeafIndex own;
    if (!indexed) own.Add(s, file);
    const TReadLeafIndex& records = indexed ? *indexed : own;
    static const xml::Name kLeaf(QStringLiteral("leaf"));
    static const xml::Name kContainer(QStringLiteral("container_file"));
    static const xml::Name kId(QStringLiteral("ID"));
    static const xml::Name kTitle(QStringLiteral("title"));
    struct Given {
        xml::Name name;
        QString (*field)(const TLeafInfo&);
        bool reference = false; // given up with `references` only
        bool standsFor = false; // read from the record instead once given up
    };
    static const Given kGiven[] = {
        {xml::Name(QStringLiteral("checksum")), [](const TLeafInfo& l) { return l.checksum(); }},
        {xml::Name(QStringLiteral("checksum-type")), [](const TLeafInfo& l) { return l.checksum_type(); }},
        {xml::Name(QStringLiteral("xlink:type")), [](const TLeafInfo& l) { return l.xlink_type(); }},
        {xml::Name(QStringLiteral("application-version")), [](const TLeafInfo& l) { return l.application_version(); }},
        {xml::Name(QStringLiteral("xlink:href")), [](const TLeafInfo& l) { return l.xlink_href; }, true},
        // What the record then stands for: its readers find the record on the element.
        {xml::Name(QStringLiteral("ID")), [](const TLeafInfo& l) { return l.ID; }, true, true},
        {xml::Name(QStringLiteral("operation")), [](const TLeafInfo& l) { return l.operation; }, true, true},
        {xml::Name(QStringLiteral("container_file")), [](const TLeafInfo& l) { return l.containerFile; }, true, true},
        {xml::Name(QStringLiteral("modified-file")), [](const TLeafInfo& l) { return l.modified_file; }, true, true},
    };
    static const xml::Name kModifiedLeaf(QStringLiteral("modified-leaf"));
    std::vector<const Given*> given;
    for (const Given& g : kGiven)
        // An attribute the records do not list apart is part of every leaf's section properties.
        if (listedApart(g.name.text()) && (references || !g.reference)) given.push_back(&g);

    // The records of the document's leaves, looked up once for all of them; without any, no leaf
    // gives anything up.
    const QHash<QString, TLeafInfo*>* fileRecords = records.FileRecords(file);
    if (!fileRecords && unwrittenContainers.empty()) return 0;
    // Whether a leaf gives up its container file where its record holds the same.
    const bool containerGiven =
        std::any_of(given.begin(), given.end(), [](const Given* g) { return g->name.text() == kContainer.text(); });

    // The document's own leaves, by ID: an ID given twice names neither for certain. Each leaf
    // keeps where its ID is counted, so that the count is not looked up again.
    // The IDs are counted as written, in UTF-8 read in place (a leaf's attributes stay until all
    // are counted); an ID read through an entity reference is held here.
    struct OwnLeaf {
        xml::Node leaf;
        QByteArrayView id;
        std::size_t countAt; // index in timesGiven
        bool containerUnwritten;
    };
    std::vector<OwnLeaf> leaves;
    std::unordered_map<std::string_view, std::size_t> idIndex;
    std::deque<QByteArray> expandedIds;
    std::vector<int> timesGiven;
    const xml::Name* const idName[] = {&kId};
    std::vector<xml::Node> pending{root};
    while (!pending.empty()) {
        const xml::Node element = pending.back();
        pending.pop_back();
        for (xml::Node c = element.firstChildElement(); c; c = c.nextSiblingElement()) pending.push_back(c);
        if (!element.is(kLeaf)) {
            // Made a record of all the same: it keeps its container file.
            if (unwritten(element)) xml::Node(element).setAttribute(kContainer, file);
            continue;
        }
        xml::AttributeView idAttribute;
        element.findAttributes(idName, std::span(&idAttribute, 1));
        QByteArrayView id = idAttribute ? idAttribute.plainUtf8() : QByteArrayView("", 0);
        if (!id.data()) id = expandedIds.emplace_back(idAttribute.value().toUtf8());
        const auto [counted, added] =
            idIndex.try_emplace(std::string_view(id.data(), std::size_t(id.size())), timesGiven.size());
        if (added) timesGiven.push_back(0);
        const std::size_t index = counted->second;
        ++timesGiven[index];
        if (unwritten(element))
            leaves.push_back({element, id, index, true});
        else if (element.attributeEquals(kContainer, file))
            leaves.push_back({element, id, index, false});
    }

    int thinned = 0;
    for (auto& [leaf, id, counted, containerUnwritten] : leaves) {
        const TLeafInfo* record =
            fileRecords && timesGiven[counted] == 1 ? fileRecords->value(QString::fromUtf8(id), nullptr) : nullptr;
        // The container file a leaf that keeps it was left without.
        if (containerUnwritten
            && !(record && containerGiven && !record->containerFile.isEmpty() && record->containerFile == file))
            leaf.setAttribute(kContainer, file);
        if (!record) continue;
        std::array<QString, std::size(kGiven)> texts{};
        std::array<QStringView, std::size(kGiven)> values{};
        std::array<const xml::Name*, std::size(kGiven)> names{};
        std::size_t count = 0;
        // A "modified-leaf" beside it is what its readers take; the record then holds the
        // "modified-file" all the same.
        const bool modifiedLeaf = references && leaf.hasAttribute(kModifiedLeaf);
        for (const Given* g : given) {
            if (modifiedLeaf && g->name.text() == QLatin1String("modified-file")) continue;
            QString text = g->field(*record);
            // An empty text tells no written attribute from a missing one: such stay.
            if (text.isEmpty() && g->standsFor) continue;
            texts[count] = std::move(text);
            values[count] = texts[count];
            names[count] = &g->name;
            ++count;
        }
        leaf.removeAttributesWithValues(std::span(names.data(), count), std::span(values.data(), count));
        xml::AttachPointer(leaf, const_cast<TLeafInfo*>(record));
        for (xml::Node c = leaf.firstChild(); c;) {
            xml::Node next = c.nextSibling();
            if (c.is(kTitle) || c.isBlankText()) c.remove();
            c = next;
        }
        // The blank before it as well: the section still ends in its own.
        if (xml::Node before = leaf.previousSibling(); before.isBlankText()) before.remove();
        ++thinned;
    }
    return thinned;
}

// ------------------------------------------------------------------ merged while reading

TBackboneMergeAhead::TBackboneMergeAhead(TDmParse& catalog, const TApplicationInfo& app, bool thinLeaves)
    : m_parse(catalog), m_app(app), m_thinLeaves(thinLeaves)
{ }

TBackboneMergeAhead::~TBackboneMergeAhead() = default;

void TBackboneMergeAhead::Drop()
{
    m_dropped = true;
    m_backbone = xml::Document();
    m_files.clear();
    m_merger.reset();
    m_records.reset();
    dropRegional();
}

void TBackboneMergeAhead::dropRegional()
{
    m_regionalWhole = false;
    m_regional = xml::Document();
}

void TBackboneMergeAhead::Add(const TSubmissionInfo* s, std::unique_ptr<xml::Document> backbone,
                              std::shared_ptr<const TReadLeafIndex> records, TReadRegional regional)
{
    if (m_dropped) return;
    if (!s || !backbone || backbone->isNull()
        || (!m_files.empty()
            && m_files.back().first->SequenceNumber.compare(s->SequenceNumber, Qt::CaseInsensitive) >= 0)) {
        Drop();
        return;
    }
    try {
        QString file = backbone->fileName();
        if (m_files.empty()) {
            m_merger = std::make_unique<TSequenceMerger>(m_parse, m_app);
            m_merger->SetNewerDocumentsUsedUp(true);
            // A US application is named after its first sequence's application number once read
            // (the view's merger compares the name it then has).
            if (s->Region == QLatin1String("us")) m_merger->SetAppFolderName(s->ApplicationNumber);
            // The Japanese regional merge gives each leaf its place as it goes: left to the view.
            if (m_app.Region == QLatin1String("jp")) dropRegional();
            m_backbone = std::move(*backbone);
        } else {
            m_merger->MergeBackboneXml(m_backbone, backbone.get());
        }
        m_files.emplace_back(s, std::move(file));
        if (!records) {
            m_recordsWhole = false;
            m_records.reset();
        } else if (m_recordsWhole) {
            // Each sequence's files are its own: their indexes join without a copy.
            if (!m_records) m_records = std::make_shared<TReadLeafIndex>();
            m_records->AddIndex(*records);
        }
        addRegional(s, std::move(regional), records.get());
    } catch (const std::exception& e) {
        // The view merges on its own later; the open goes on.
        WriteLog(QStringLiteral("The backbones are not merged while reading: ") + QString::fromUtf8(e.what()));
        Drop();
    }
}

// The regional files are merged as the view's merge does when it finds the backbones merged
// here: the first file starts the document as loaded, each later one is prepared, its leaves
// thinned when the view would thin them, and merged.
void TBackboneMergeAhead::addRegional(const TSubmissionInfo* s, TReadRegional regional, const TReadLeafIndex* records)
{
    if (!m_regionalWhole) return;
    if (!regional.document && !regional.absent) {
        dropRegional();
        return;
    }
    if (!regional.document) return; // passed over, as the view's merge passes it
    xml::Document& newer = *regional.document;
    if (TSequenceMerger::ShowsFormsOfFolder(newer.documentElement())) m_regionalReadFolderName = true;
    if (TSequenceMerger::NamesSectionByVersion(newer.documentElement())) m_regionalReadVersions = true;
    if (m_files.size() == 1) {
        m_regional = std::move(newer);
        return;
    }
    // Thinned by the view's own thinning, with the sequence's region for the application's (the
    // view's region is checked against it when the result is taken).
    const BackboneThinning thinning(m_parse.UserSettings, m_thinLeaves, s->Region, false);
    const bool thin = thinning.Fits() && m_recordsWhole && records;
    // The view thins the files of every sequence or of none, with the application's region.
    if ((m_regionalThinned && *m_regionalThinned != thin)
        || (thin && !m_thinnedRegion.isNull() && m_thinnedRegion != s->Region)) {
        dropRegional();
        return;
    }
    m_regionalThinned = thin;
    if (thin) m_thinnedRegion = s->Region;
    thinning.PrepareRegional(*m_merger, newer, *s, thin ? records : nullptr);
    m_merger->MergeRegionalXml(m_regional, &newer, true);
}

xml::Document TBackboneMergeAhead::TakeBackbone(const std::vector<TSubmissionInfo*>& oldestFirst,
                                                const TSequenceMerger& merger, bool thinLeavesAllowed,
                                                std::vector<std::pair<const TSubmissionInfo*, QString>>* files,
                                                std::shared_ptr<const TReadLeafIndex>* records,
                                                MergedRegional* regional)
{
    xml::Document taken;
    const bool same = !m_dropped && m_merger && !m_files.empty() && (thinLeavesAllowed || !m_thinLeaves)
        && std::equal(oldestFirst.begin(), oldestFirst.end(), m_files.begin(), m_files.end(),
                      [](const TSubmissionInfo* s, const auto& merged) { return s == merged.first; })
        && merger.MergesBackbonesAs(*m_merger);
    if (same) {
        if (regional && m_regionalWhole
            && merger.MergesRegionalsAs(*m_merger, m_regionalReadFolderName, m_regionalReadVersions)
            && !(m_regionalThinned.value_or(false) && m_thinnedRegion != m_app.Region)) {
            if (m_files.size() == 1) m_merger->MergeRegionalXml(m_regional, nullptr);
            regional->document = std::move(m_regional);
            regional->merged = true;
            regional->thinned = m_regionalThinned;
        }
        if (m_files.size() == 1) m_merger->MergeBackboneXml(m_backbone, nullptr);
        taken = std::move(m_backbone);
        if (files) *files = std::move(m_files);
        if (records && m_recordsWhole && m_records) *records = std::move(m_records);
    }
    Drop();
    return taken;
}
