/*
 * Finds, on one worker per tree, the leaves that share a file, and flags them in the trees. Start
 * takes a snapshot of the candidates, the job compares them in the background, and the posted part
 * writes the results into the records, the host's GloLeafList and the views before collected is
 * emitted. A worker stays in m_workers after its run and is used again by the next Start for that
 * tree.
 */
#include "search/CrossReferenceJobs.h"

#include "foundation/ProgramLog.h"
#include "parsing/Lifecycle.h"
#include "search/Worker.h"
#include "trees/CrossReferences.h"
#include "trees/TreeHost.h"
#include "trees/VirtualTree.h"

#include <QPointer>

#include <vector>

TCrossReferenceJobs::TCrossReferenceJobs(TTreeHost& Host, QObject* Parent) : QObject(Parent), m_host(Host)
{
    setObjectName(QStringLiteral("CrossReferenceJobs"));
}

TCrossReferenceJobs::~TCrossReferenceJobs() { Shutdown(); }

bool TCrossReferenceJobs::Start(TVirtualStringTree* Tree, const QList<TVirtualStringTree*>& AlsoFlag)
{
    if (!Tree) return false;
    // The earlier run is ended even when cross references turn out not to apply and nothing new
    // starts.
    Cancel(Tree);
    if (!CrossReferencesApply()) return false;
    auto& worker = m_workers[Tree];
    if (!worker) worker = std::make_unique<TWorker>();
    // The snapshot is all the run reads: the model may change on the main thread meanwhile.
    auto candidates = std::make_shared<const std::vector<TCrossRefCandidate>>(CrossReferenceCandidates());
    // Guarded pointers, because a tree can be deleted between the start of the run and the posted
    // result.
    QPointer<TVirtualStringTree> tree(Tree);
    QList<QPointer<TVirtualStringTree>> others;
    for (TVirtualStringTree* t : AlsoFlag)
        if (t && t != Tree) others << t;
    TWorker* w = worker.get();
    return w->Start([this, w, candidates, tree, others](TWorker& job) {
        auto found = std::make_shared<std::vector<PItemNodeInfo>>();
        // When the collecting gives up, nothing is posted and collected is not emitted.
        if (!CollectSharedFileRecords(*candidates, *found, &job.StopFlag())) return;
        job.Post([this, w, found, tree, others] {
            // A cancelled run's result belongs to a model that may be going.
            if (w->StopRequested()) return;
            QList<TLeafInfo*> leaves;
            leaves.reserve(qsizetype(found->size()));
            for (PItemNodeInfo r : *found) {
                TLeafInfo* leaf = GetLeafInfoOfNode(r);
                if (!leaf) continue;
                leaf->referSameFile = true;
                r->displayText = CrossReferenceSuffix(leaf);
                leaves << leaf;
            }
            m_host.GloLeafList = leaves;
            if (tree) FlagCrossReferencedLeaves(tree, leaves);
            for (const auto& t : others)
                if (t) FlagCrossReferencedLeaves(t, leaves);
            // The count is that of the leaves flagged; records without a leaf are not in it.
            emit collected(tree, int(leaves.size()));
        });
    });
}

void TCrossReferenceJobs::Cancel(TVirtualStringTree* Tree)
{
    const auto it = m_workers.find(Tree);
    if (it == m_workers.end() || !it->second) return;
    it->second->Shutdown();
}

void TCrossReferenceJobs::Shutdown()
{
    for (auto& [tree, worker] : m_workers)
        if (worker) worker->Shutdown();
}

bool TCrossReferenceJobs::IsRunning(TVirtualStringTree* Tree) const
{
    const auto it = m_workers.find(Tree);
    return it != m_workers.end() && it->second && it->second->IsRunning();
}
