#include "trees/CrossReferenceJobs.h"

#include "foundation/EventPump.h"
#include "foundation/HandshakeMsg.h"
#include "foundation/OpenedApplication.h"
#include "common/ProgramLog.h"
#include "parsing/Lifecycle.h"
#include "common/Worker.h"
#include "trees/CrossReferences.h"
#include "trees/TreeHost.h"
#include "trees/VirtualTree.h"

#include <QPointer>

#include <vector>

TCrossReferenceJobs::TCrossReferenceJobs(TTreeHost& Host, QObject* Parent)
    : QObject(Parent), m_host(Host), m_serving(&EventPumpServing())
{
    setObjectName(QStringLiteral("CrossReferenceJobs"));
    // The runs read the records of the application shown: they end before it goes.
    if (TDocumentHub* hub = m_host.Hub()) connect(hub, &TDocumentHub::aboutToReplace, this, [this] { Shutdown(); });
}

TCrossReferenceJobs::~TCrossReferenceJobs() { Shutdown(); }

namespace {

// The leaves of the records found, each marked and its record given the suffix.
QList<TLeafInfo*> MarkFound(const std::vector<PItemNodeInfo>& Found)
{
    QList<TLeafInfo*> leaves;
    leaves.reserve(qsizetype(Found.size()));
    for (PItemNodeInfo r : Found) {
        TLeafInfo* leaf = GetLeafInfoOfNode(r);
        if (!leaf) continue;
        leaf->referSameFile = true;
        r->EditTexts().displayText = CrossReferenceSuffix(leaf);
        leaves << leaf;
    }
    return leaves;
}

} // namespace

bool TCrossReferenceJobs::Run(TVirtualStringTree* Tree, TApply Apply)
{
    if (!Tree) return false;
    Cancel(Tree);
    const std::shared_ptr<TOpenedApplication> document = m_host.Document();
    if (!document || !CrossReferencesApply(document.get())) return false;
    // The snapshot is all the run reads of the records: their lists may grow on the main thread
    // meanwhile. It lists each leaf record with its leaf, whose texts the run reads (they stay as
    // the reading made them); in hand-off mode a leaf's location depends on the session, and the
    // snapshot holds the candidates, their texts shared copies of the records'. The run
    // normalises the locations. The window is served while it is taken; a snapshot overtaken
    // meanwhile (by another of the tree, a Cancel, or another application shown) starts nothing.
    const std::uint64_t snapshot = ++m_snapshots[Tree];
    const bool handOff = HandshakeMsgInstance && HandshakeMsgInstance->HasHandshakeMsg;
    auto candidates = std::make_shared<std::vector<TCrossRefCandidate>>();
    auto leaves = std::make_shared<std::vector<TCrossRefLeaf>>();
    if (handOff)
        *candidates = CrossReferenceCandidates(*document, TCandidateKeys::AsWritten, m_serving);
    else
        *leaves = CrossReferenceLeaves(*document, m_serving);
    if (m_snapshots[Tree] != snapshot || m_host.Document() != document) return false;
    auto& worker = m_workers[Tree];
    if (!worker) worker = std::make_unique<TWorker>();
    QPointer<TVirtualStringTree> tree(Tree);
    TWorker* w = worker.get();
    return w->Start([this, w, handOff, leaves, candidates, tree, Apply](TWorker& job) {
        auto found = std::make_shared<std::vector<PItemNodeInfo>>();
        if (handOff ? !NormaliseCandidateKeys(*candidates, &job.StopFlag())
                    : !CandidatesOfLeaves(*leaves, *candidates, &job.StopFlag()))
            return;
        if (!CollectSharedFileRecords(*candidates, *found, &job.StopFlag())) return;
        job.Post([this, w, found, tree, Apply] {
            // A cancelled run's result belongs to a model that may be going; so does one that
            // arrives while the application shown is being replaced.
            if (w->StopRequested() || (m_host.Hub() && m_host.Hub()->IsReplacing())) return;
            const int shared = Apply(*found);
            emit collected(tree, shared);
        });
    });
}

bool TCrossReferenceJobs::Start(TVirtualStringTree* Tree, const QList<TVirtualStringTree*>& AlsoFlag)
{
    QPointer<TVirtualStringTree> tree(Tree);
    QList<QPointer<TVirtualStringTree>> others;
    for (TVirtualStringTree* t : AlsoFlag)
        if (t && t != Tree) others << t;
    return Run(Tree, [this, tree, others](const std::vector<PItemNodeInfo>& found) {
        const QList<TLeafInfo*> leaves = MarkFound(found);
        m_host.SetCrossReferencedLeaves(leaves);
        if (tree) FlagCrossReferencedLeaves(tree, leaves);
        for (const auto& t : others)
            if (t) FlagCrossReferencedLeaves(t, leaves);
        return int(leaves.size());
    });
}

bool TCrossReferenceJobs::StartFolder(TVirtualStringTree* FolderTree)
{
    QPointer<TVirtualStringTree> tree(FolderTree);
    return Run(FolderTree, [tree](const std::vector<PItemNodeInfo>& found) {
        const QList<TLeafInfo*> leaves = MarkFound(found);
        if (tree) FlagSharedFolderFiles(tree, QList<PItemNodeInfo>(found.begin(), found.end()));
        return int(leaves.size());
    });
}

void TCrossReferenceJobs::Cancel(TVirtualStringTree* Tree)
{
    // A snapshot being taken for the tree starts no run.
    if (const auto taking = m_snapshots.find(Tree); taking != m_snapshots.end()) ++taking->second;
    const auto it = m_workers.find(Tree);
    if (it == m_workers.end() || !it->second) return;
    it->second->Shutdown();
}

void TCrossReferenceJobs::Shutdown()
{
    for (auto& [tree, snapshot] : m_snapshots) ++snapshot;
    for (auto& [tree, worker] : m_workers)
        if (worker) worker->Shutdown();
}

bool TCrossReferenceJobs::IsRunning(TVirtualStringTree* Tree) const
{
    const auto it = m_workers.find(Tree);
    return it != m_workers.end() && it->second && it->second->IsRunning();
}
