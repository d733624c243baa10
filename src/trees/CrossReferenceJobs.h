#pragma once
// The background collection of leaves that share a file: one run at a time per tree, started
// when the tree is built, cancelled and waited for before the tree is cleared, when the
// application shown is about to be replaced and at exit. The
// run reads a snapshot taken on the main thread; its result is written into the records, the
// host's CrossReferencedLeaves() and the trees on the main thread.

#include <QList>
#include <QObject>

#include "foundation/ItemNodeInfo.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TTreeHost;
class TVirtualStringTree;
class TWindowServing;
class TWorker;

class TCrossReferenceJobs : public QObject {
    Q_OBJECT
public:
    explicit TCrossReferenceJobs(TTreeHost& Host, QObject* Parent = nullptr);
    ~TCrossReferenceJobs() override; // shuts down

    // Cancels the tree's run, if any, and starts a new one over the open application. Its result
    // becomes the host's CrossReferencedLeaves() and is flagged in `Tree` and in each of `AlsoFlag`. False
    // when nothing was started (no application, or a Japanese one).
    bool Start(TVirtualStringTree* Tree, const QList<TVirtualStringTree*>& AlsoFlag = {});
    // The same run for the folder view: the files of `FolderTree` that leaves share are marked
    // (the leaves found get their flag and suffix too; the host's CrossReferencedLeaves() stays as it is).
    bool StartFolder(TVirtualStringTree* FolderTree);
    // Asks the tree's run to stop and waits for it, serving events meanwhile; its result is dropped.
    void Cancel(TVirtualStringTree* Tree);
    // Cancel for every tree.
    void Shutdown();
    bool IsRunning(TVirtualStringTree* Tree) const;
    // How the window is served while a run's snapshot is taken (the event pump's by default).
    void SetWindowServing(TWindowServing* Serving) { m_serving = Serving; }

signals:
    // A run ended on the main thread and its result was written; `Shared`: the leaves found.
    void collected(TVirtualStringTree* Tree, int Shared);

private:
    using TApply = std::function<int(const std::vector<PItemNodeInfo>& Found)>;
    // Cancels the tree's run and starts one whose result `Apply` writes on the main thread
    // (answering how many were found) unless the run was cancelled meanwhile.
    bool Run(TVirtualStringTree* Tree, TApply Apply);

    TTreeHost& m_host;
    TWindowServing* m_serving;
    std::map<TVirtualStringTree*, std::unique_ptr<TWorker>> m_workers;
    // Counts, for each tree, the snapshots begun and the cancels: a snapshot taken while the count
    // moved (from an event served meanwhile) starts no run.
    std::map<TVirtualStringTree*, std::uint64_t> m_snapshots;
};
