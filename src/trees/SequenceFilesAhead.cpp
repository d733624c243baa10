#include "trees/SequenceFilesAhead.h"
#include "common/Tasks.h"

#include "common/Paths.h"
#include "foundation/EventPump.h"
#include "foundation/FreeingThread.h"
#include "foundation/OpenedApplication.h"
#include "foundation/Settings.h"
#include "parsing/ApplicationReader.h"
#include "parsing/LeafRecordsAhead.h"
#include "parsing/Lifecycle.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeHost.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <optional>
#include <system_error>
#include <variant>

namespace {

// The walks loading files now, the latest last (used on the window's thread only).
std::vector<TSequenceFilesAhead*>& walksLoadingFiles()
{
    static std::vector<TSequenceFilesAhead*> walks;
    return walks;
}

std::atomic<int> s_filesTaken{0};
std::atomic<int> s_preparedTaken{0};
std::atomic<int> s_thinnedTaken{0};
std::atomic<int> s_statesAheadTaken{0};
std::atomic<int> s_handedToFree{0};
std::atomic<int> s_recordsTaken{0};
std::atomic<int> s_metadataTaken{0};
std::atomic<int> s_sectionsTaken{0};
std::atomic<int> s_regionalLoadedAhead{0};

// A few sequences ahead is enough, and bounds the documents held.
constexpr int kSequencesAhead = 8;

} // namespace

struct TSequenceFilesAhead::Loads {
    struct Paths {
        const TSubmissionInfo* sequence;
        QString backbone;
        QString appRegion; // as the sequence's fill finds it
        QString folder; // the sequence folder, as its backbone record names it
    };
    // Read by the workers, not changed while they run.
    std::vector<Paths> paths;
    // The document the files are made ready for (null: only loaded), kept until the workers
    // end: they read the records of its sequences. Nothing changes those records while the tree
    // fills: the reading made them, the rows only share them, and the window takes no input
    // until the walk ends.
    std::shared_ptr<TOpenedApplication> document;
    bool thin = false; // the document thins the leaves it reads
    StringList leafAttributes; // the settings' leaf attributes, as the walk started
    QString appFolder; // the application's folder name
    // The lifecycle index of the document's application (LifecycleIndexOf): the states of each
    // sequence's leaves are worked out into it, for the rows to find. Only read (its answers are
    // kept in atomics). Made on a thread of its own when no view made it yet, while the first
    // files load; the workers wait for it there.
    std::optional<TTaskAhead<void>> lifecycle;
    // The workers make the records of the leaves and sections the fills read (see Files::Records
    // and Files::Sections), and the sequences' metadata rows (Files::Metadata).
    bool recordsAhead = false;
    bool metadataAhead = false;
    // What the fills are done with (FreeLater).
    using Freed = std::variant<xml::Document, std::unique_ptr<TLeafRecordsAhead>>;
    std::unique_ptr<TFreeingThread<Freed>> freeing;
    std::atomic<bool> stop{false}; // the walk ends: states not yet worked out are left
    std::unique_ptr<TOrderedWork<Files>> work;
};

namespace {

// The reference to the regional file of a loaded backbone, resolved as the fill resolves it (see
// TApplicationReader::getModule1FileName); none without one.
std::optional<TApplicationReader::TRegionalReference> resolveRegionalReference(const xml::Document& backbone,
                                                                               const QString& folder)
{
    const xml::Node leaf = TApplicationReader::RegionalFileLeaf(backbone.documentElement());
    const QString reference = leaf ? leaf.attribute(QStringLiteral("xlink:href")) : QString();
    if (reference.trimmed().isEmpty()) return std::nullopt;
    return TApplicationReader::ResolveRegionalReference(folder, reference);
}

// What AddSubNodesToNode does to a sequence's files before it reads them.
void prepareSequenceFilesAhead(const TOpenedApplication* document, bool thin, const StringList& leafAttributes,
                               const QString& appFolder, const TSubmissionInfo& s, const QString& appRegion,
                               TSequenceFilesAhead::Files& files)
{
    files.PreparedFor = document;
    if (files.HasBackbone) {
        // A copy of its own: a list indexes itself when it is searched, and two workers search.
        const StringList attributes = leafAttributes;
        files.Thinned = PrepareSequenceBackbone(files.Backbone.documentElement(), thin ? &attributes : nullptr,
                                                appRegion, s, files.ReadLeaves);
    }
    if (files.HasRegional)
        PrepareSequenceRegional(files.Regional.documentElement(), appRegion, appFolder, files.Thinned ? &s : nullptr,
                                files.Thinned ? &files.ReadLeaves : nullptr);
}

// The records of the leaves AddSubNodesToNode reads (the backbone's module 1 leaf, which names the
// regional file, those below the backbone's other sections and those below the regional document),
// made as it makes them: with a reader of the document and the records of the sequence's thinned
// leaves (the regional file's among them). None when one fails: the fill then makes them itself.
void makeSequenceRecordsAhead(TOpenedApplication& document, TSubmissionInfo& s, TSequenceFilesAhead::Files& files)
{
    std::vector<xml::Node> leaves;
    if (files.HasBackbone) {
        if (const xml::Node first = TApplicationReader::RegionalFileLeaf(files.Backbone.documentElement()))
            leaves.push_back(first);
        const QList<xml::Node> sections = files.Backbone.documentElement().children();
        for (int i = 1; i < sections.size(); ++i)
            if (sections[i].isElement()) TLeafRecordsAhead::ListLeaves(sections[i], leaves);
    }
    if (files.HasRegional) TLeafRecordsAhead::ListLeaves(files.Regional.documentElement(), leaves);
    if (leaves.empty()) return;
    try {
        TApplicationReader reader(document);
        TContainerCheckScope checks(reader);
        if (files.Thinned) reader.SetReadLeafIndex(&files.ReadLeaves);
        files.Records.reserve(leaves.size());
        for (const xml::Node& leaf : leaves) {
            TMadeLeaf made = reader.MakeLeafRecord(leaf, &s);
            CompareWithRead(made);
            files.Records.emplace_back(leaf, std::move(made));
        }
    } catch (const std::exception&) {
        files.Records.clear();
    }
}

// The records of the sections AddSubNodesToNode reads (the regional file's module 1 section and the
// backbone's sections but its first, each with the sections below it, as AddElementChildNodes
// walks them), made as it makes them; none when one fails (the fill then makes them itself).
void makeSectionsAhead(TOpenedApplication& document, TSubmissionInfo& s, TSequenceFilesAhead::Files& files)
{
    std::vector<xml::Node> tops;
    if (files.HasRegional) {
        const xml::Node regional = files.Regional.documentElement();
        int position = 0;
        const xml::Node module1 = FindModule1Element(regional, &position);
        if (module1 && regional.children().size() > position) tops.push_back(module1);
    }
    if (files.HasBackbone) {
        const QList<xml::Node> sections = files.Backbone.documentElement().children();
        for (int i = 1; i < sections.size(); ++i)
            if (sections[i].isElement()) tops.push_back(sections[i]);
    }
    if (tops.empty()) return;
    std::vector<xml::Node> sections;
    for (const xml::Node& top : tops) {
        sections.push_back(top);
        TLeafRecordsAhead::ListSections(top, sections);
    }
    auto made = std::make_unique<TSectionsAhead>();
    try {
        TApplicationReader reader(document);
        made->ByElement.reserve(qsizetype(sections.size()));
        for (const xml::Node& element : sections) {
            std::optional<QString> stubCountry;
            TSectionInfo* section = reader.CreateSectionInfo(element, &s, &stubCountry);
            made->ByElement.insert(element.raw(), {section, &s, std::move(stubCountry)});
        }
    } catch (const std::exception&) {
        return;
    }
    files.Sections = std::move(made);
}

// The metadata rows AddSubNodesToNode adds for the sequence, made from its records (the same
// whether made here or by the fill: nothing changes them while the tree fills) below a staging
// node of no tree; null without them.
std::unique_ptr<TVirtualNode> makeMetadataAhead(const TOpenedApplication& document, TSubmissionInfo& s)
{
    if (s.M1DTDVersion.trimmed().isEmpty()) return nullptr;
    auto rows = std::make_unique<TVirtualNode>();
    rows->Staging = true;
    try {
        AddMetaDataNodes(document, nullptr, &s, rows.get());
    } catch (const std::exception&) {
        return nullptr; // the fill makes them itself
    }
    return rows->Children.empty() ? nullptr : std::move(rows);
}

} // namespace

std::unique_ptr<TSequenceFilesAhead> TSequenceFilesAhead::ForChildren(const TVirtualNode* parent,
                                                                      std::shared_ptr<TOpenedApplication> document)
{
    if (!parent) return nullptr;
    if (parent->Data.NodeType == ntApplication && parent->Data.AppInfo
        && parent->Data.AppInfo->Region == QLatin1String("jp"))
        return nullptr;
    std::unique_ptr<TSequenceFilesAhead> ahead(new TSequenceFilesAhead);
    auto loads = std::make_unique<Loads>();
    // Made ready only for the fills of the application the tree shows.
    if (document && parent->Data.NodeType == ntApplication && parent->Data.AppInfo == document->ApplicationInfo) {
        loads->document = std::move(document);
        const TSettings* settings = loads->document->Catalog().UserSettings;
        loads->thin = settings && loads->document->Options.ThinLeavesWhileReading;
        if (settings) loads->leafAttributes = settings->LeafAttrList;
        if (const TApplicationInfo* app = loads->document->ApplicationInfo) loads->appFolder = app->AppFolderName;
        // The records too where the cores allow, unless the fills move the sections about first.
        loads->recordsAhead = CoresForWorkAhead() && !loads->document->Options.ShowSectionInLogical;
        loads->metadataAhead = CoresForWorkAhead();
    }
    const TApplicationInfo* app = loads->document ? loads->document->ApplicationInfo : nullptr;
    for (const auto& child : parent->Children) {
        const TSubmissionInfo* s = child->Data.SubmInfo;
        if (child->Data.NodeType != ntSubmission || !HasLoadingChild(child.get()) || !s || !s->BackboneInfo
            || s->Region == QLatin1String("jp"))
            continue;
        ahead->m_sequences.push_back(s);
        loads->paths.push_back(
            {s, s->BackboneInfo->BackboneUrl, app ? app->Region : s->Region, s->BackboneInfo->BackboneRootUrl});
    }
    if (ahead->m_sequences.size() < 2) return nullptr;
    if (loads->document) {
        // The fills' states need it from the first sequence on; when no view made it yet, its
        // build (a tenth of a second on a large application) is not the window's to wait for.
        // Started only here, once there are fills to load for: a walk over no sequences (the
        // first level of the table of contents, which holds the current view) gave its task
        // up at once, and giving it up waited for the build.
        const TOpenedApplication* shown = loads->document.get();
        try {
            loads->lifecycle.emplace([shown] { LifecycleIndexOf(*shown); });
        } catch (const std::system_error&) {
            // No thread to spare: the first worker to need it makes it.
        }
    }
    const Loads* shared = loads.get();
    try {
        loads->freeing = std::make_unique<TFreeingThread<Loads::Freed>>();
        loads->work = std::make_unique<TOrderedWork<Files>>(
            0, int(loads->paths.size()),
            ThreadsFor(loads->recordsAhead ? TParallelStep::SequenceLoadersMakingRecords
                                           : TParallelStep::SequenceLoaders),
            kSequencesAhead, [shared](int index, int&) {
                const Loads::Paths& p = shared->paths[std::size_t(index)];
                Files files;
                files.BackbonePath = p.backbone;
                files.HasBackbone = !p.backbone.isEmpty() && files.Backbone.load(p.backbone);
                // The regional file the backbone names, as the fill finds it, and only when the
                // reference stays inside the sequence folder: loaded right after that check.
                if (files.HasBackbone) files.RegionalReference = resolveRegionalReference(files.Backbone, p.folder);
                if (files.RegionalReference && files.RegionalReference->File) {
                    const QString& regional = *files.RegionalReference->File;
                    files.HasRegional = QFileInfo(regional).isFile() && files.Regional.load(regional);
                    if (files.HasRegional) ++s_regionalLoadedAhead;
                }
                if (shared->document)
                    prepareSequenceFilesAhead(shared->document.get(), shared->thin, shared->leafAttributes,
                                              shared->appFolder, *p.sequence, p.appRegion, files);
                // The states of the sequence's leaves, which its rows show (sharing the reading's
                // records), worked out before the fill asks for them.
                if (shared->document) {
                    LifecycleIndexOf(*shared->document)->WorkOutStatusesOf(p.sequence, &shared->stop);
                    files.StatesAhead = !shared->stop.load();
                }
                if (shared->recordsAhead && !shared->stop.load()) {
                    makeSequenceRecordsAhead(*shared->document, const_cast<TSubmissionInfo&>(*p.sequence), files);
                    makeSectionsAhead(*shared->document, const_cast<TSubmissionInfo&>(*p.sequence), files);
                }
                if (shared->metadataAhead && !shared->stop.load())
                    files.Metadata = makeMetadataAhead(*shared->document, const_cast<TSubmissionInfo&>(*p.sequence));
                return files;
            });
    } catch (const std::system_error&) {
        return nullptr; // no thread to load on: each fill loads its own files
    }
    ahead->m_loads = std::move(loads);
    walksLoadingFiles().push_back(ahead.get());
    return ahead;
}

std::shared_ptr<TOpenedApplication> TSequenceFilesAhead::DocumentShownBy(const TVirtualStringTree* tree)
{
    const TTreeHost* host = HostOfTree(tree);
    return host ? host->Document() : nullptr;
}

TSequenceFilesAhead::~TSequenceFilesAhead()
{
    std::erase(walksLoadingFiles(), this);
    // The workers end before the paths they read go.
    if (m_loads) {
        m_loads->stop = true;
        m_loads->work.reset();
    }
}

TSequenceFilesAhead::Files TSequenceFilesAhead::Take(const TSubmissionInfo* s)
{
    std::vector<TSequenceFilesAhead*>& walks = walksLoadingFiles();
    for (auto it = walks.rbegin(); it != walks.rend(); ++it) {
        TSequenceFilesAhead* walk = *it;
        const auto from = walk->m_sequences.begin() + std::ptrdiff_t(walk->m_next);
        if (std::find(from, walk->m_sequences.end(), s) != walk->m_sequences.end()) return walk->TakeOwn(s);
    }
    return {};
}

template <class Done> void TSequenceFilesAhead::HandToFreeingThread(Done&& done)
{
    const std::vector<TSequenceFilesAhead*>& walks = walksLoadingFiles();
    if (walks.empty() || !walks.back()->m_loads || !walks.back()->m_loads->freeing) return; // freed on return
    walks.back()->m_loads->freeing->Add(Loads::Freed(std::forward<Done>(done)));
    ++s_handedToFree;
}

void TSequenceFilesAhead::FreeLater(xml::Document&& document) { HandToFreeingThread(std::move(document)); }

void TSequenceFilesAhead::FreeLater(std::unique_ptr<TLeafRecordsAhead> records)
{
    if (records) HandToFreeingThread(std::move(records));
}

int TSequenceFilesAhead::TakenSoFar() { return s_filesTaken.load(); }

int TSequenceFilesAhead::PreparedSoFar() { return s_preparedTaken.load(); }

int TSequenceFilesAhead::ThinnedSoFar() { return s_thinnedTaken.load(); }

int TSequenceFilesAhead::StatesAheadSoFar() { return s_statesAheadTaken.load(); }

int TSequenceFilesAhead::FreedLaterSoFar() { return s_handedToFree.load(); }

int TSequenceFilesAhead::RecordsTakenSoFar() { return s_recordsTaken.load(); }

void TSequenceFilesAhead::NoteRecordsTaken(std::size_t taken) { s_recordsTaken += int(taken); }

int TSequenceFilesAhead::MetadataTakenSoFar() { return s_metadataTaken.load(); }

void TSequenceFilesAhead::NoteMetadataTaken() { ++s_metadataTaken; }

int TSequenceFilesAhead::SectionsTakenSoFar() { return s_sectionsTaken.load(); }

int TSequenceFilesAhead::RegionalLoadedAheadSoFar() { return s_regionalLoadedAhead.load(); }

void TSequenceFilesAhead::NoteSectionsTaken(std::size_t taken) { s_sectionsTaken += int(taken); }

TSequenceFilesAhead::Files TSequenceFilesAhead::TakeOwn(const TSubmissionInfo* s)
{
    try {
        while (m_next < m_sequences.size()) {
            const std::size_t index = m_next++;
            // The window is served meanwhile: the first files wait for the lifecycle index.
            Files files = m_loads->work->Take(int(index), &EventPumpServing());
            if (m_sequences[index] != s) continue; // passed over: freed here
            ++s_filesTaken;
            if (files.PreparedFor) ++s_preparedTaken;
            if (files.Thinned) ++s_thinnedTaken;
            if (files.StatesAhead) ++s_statesAheadTaken;
            return files;
        }
    } catch (...) {
        // What the worker met (out of memory) the fill meets again, or not, loading the files itself.
    }
    return {};
}
