#include "trees/SequenceFilesAhead.h"

#include "common/Paths.h"
#include "parsing/ApplicationReader.h"
#include "parsing/OrderedWork.h"
#include "trees/TreeBuilding.h"
#include "trees/VirtualTree.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <system_error>

namespace {

// The walks loading files now, the latest last (used on the window's thread only).
std::vector<TSequenceFilesAhead*>& walksLoadingFiles()
{
    static std::vector<TSequenceFilesAhead*> walks;
    return walks;
}

std::atomic<int> s_filesTaken{0};

// Two loaders keep well ahead of the fills (a fill takes several times as long as loading its
// files); a few sequences ahead is enough, and bounds the documents held.
constexpr int kLoaders = 2;
constexpr int kSequencesAhead = 8;

} // namespace

struct TSequenceFilesAhead::Loads {
    struct Paths {
        QString backbone;
        QString regional;
    };
    std::vector<Paths> paths; // read by the workers, not changed while they run
    std::unique_ptr<TOrderedWork<Files>> work;
};

std::unique_ptr<TSequenceFilesAhead> TSequenceFilesAhead::ForChildren(const TVirtualNode* parent)
{
    if (!parent) return nullptr;
    if (parent->Data.NodeType == ntApplication && parent->Data.AppInfo
        && parent->Data.AppInfo->Region == QLatin1String("jp"))
        return nullptr;
    std::unique_ptr<TSequenceFilesAhead> ahead(new TSequenceFilesAhead);
    auto loads = std::make_unique<Loads>();
    for (const auto& child : parent->Children) {
        const TSubmissionInfo* s = child->Data.SubmInfo;
        if (child->Data.NodeType != ntSubmission || !HasLoadingChild(child.get()) || !s || !s->BackboneInfo
            || s->Region == QLatin1String("jp"))
            continue;
        ahead->m_sequences.push_back(s);
        loads->paths.push_back({s->BackboneInfo->BackboneUrl, s->RegionXmlFileName});
    }
    if (ahead->m_sequences.size() < 2) return nullptr;
    const Loads* shared = loads.get();
    try {
        loads->work = std::make_unique<TOrderedWork<Files>>(
            0, int(loads->paths.size()), kLoaders, kSequencesAhead, [shared](int index, int&) {
                const Loads::Paths& p = shared->paths[std::size_t(index)];
                Files files;
                files.BackbonePath = p.backbone;
                files.HasBackbone = !p.backbone.isEmpty() && files.Backbone.load(p.backbone);
                files.RegionalPath = p.regional;
                if (!p.regional.isEmpty()) {
                    const QString resolved = paths::ResolveCaseInsensitive(p.regional);
                    files.HasRegional =
                        !resolved.isEmpty() && QFileInfo(resolved).isFile() && files.Regional.load(resolved);
                }
                return files;
            });
    } catch (const std::system_error&) {
        return nullptr; // no thread to load on: each fill loads its own files
    }
    ahead->m_loads = std::move(loads);
    walksLoadingFiles().push_back(ahead.get());
    return ahead;
}

TSequenceFilesAhead::~TSequenceFilesAhead()
{
    std::erase(walksLoadingFiles(), this);
    // The workers end before the paths they read go.
    if (m_loads) m_loads->work.reset();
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

int TSequenceFilesAhead::TakenSoFar() { return s_filesTaken.load(); }

TSequenceFilesAhead::Files TSequenceFilesAhead::TakeOwn(const TSubmissionInfo* s)
{
    try {
        while (m_next < m_sequences.size()) {
            const std::size_t index = m_next++;
            Files files = m_loads->work->Take(int(index));
            if (m_sequences[index] != s) continue; // passed over: freed here
            ++s_filesTaken;
            return files;
        }
    } catch (...) {
        // What the worker met (out of memory) the fill meets again, or not, loading the files itself.
    }
    return {};
}
