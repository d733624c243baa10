// Collecting the leaves that share a file over a large application, next to the open of the
// same application: the collection on the main thread (snapshot of the leaf records, grouping by
// normalised location, flags written) and the background run as the window starts it when the
// table of contents is built (from its start until its result is flagged in the built tree).
// Target: each at most half the open time.
//
//   bench_cross_references                  generate 300 sequences / 60,000 leaves, then measure
//   bench_cross_references --sequences N --leaves M [--region us --version 3.3]
//   bench_cross_references FOLDER           measure an application folder (generated there first
//                                           when it does not exist)
//
// Prints "name value" per line.

#include "parsing/CurrentView.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "trees/CrossReferenceJobs.h"
#include "trees/CrossReferences.h"
#include "trees/TocDisplay.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeExpansion.h"
#include "trees/TreeHost.h"
#include "trees/VirtualTree.h"

#include "BenchSupport.h"
#include "BenchTocTree.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    bench::WindowBench start(argc, argv);
    const QString& folder = start.Folder();
    if (folder.isEmpty()) return 1;

    // The open, as the open benchmark measures it: read, merge, every leaf's lifecycle status.
    TDmParse catalog;
    QElapsedTimer t;
    t.start();
    const std::shared_ptr<TOpenedApplication> document = bench::TimedOpen(catalog, folder);
    TOpenedApplication& parse = *document;
    BuildMergedView(parse, *parse.ApplicationInfo, true);
    InvalidateLifecycleIndex(parse);
    std::vector<TLeafInfo*> leaves;
    for (TSubmissionInfo* s : parse.ApplicationInfo->GetSubmissionList())
        for (TItemNodeInfo* r : s->ItemNodeInfoList)
            if (r->NodeType == ntLeaf && r->LeafInfo) leaves.push_back(r->LeafInfo);
    StoreLeafLifecycleStatuses(parse, leaves, false);
    const double openSeconds = t.elapsed() / 1000.0;

    // On the main thread, over every leaf.
    t.restart();
    QList<PItemNodeInfo> shared;
    BuildReferrencedFileList(parse, shared, nullptr);
    const double collectSeconds = t.elapsed() / 1000.0;
    const std::size_t candidates = CrossReferenceCandidates(parse).size();

    // The background run into the built table of contents.
    TDocumentHub hub;
    TTreeHost host{&hub};
    hub.Replace(document);
    TVirtualStringTree tree;
    tree.setObjectName("VSTeCTDTOC");
    auto display = std::make_shared<TTocDisplay>(&host, document);
    tree.SetDisplay(display);
    QObject::connect(&tree, &TVirtualStringTree::nodeExpanded,
                     [&](TVirtualNode* n) { FillNodeOnFirstExpansion(parse, &tree, n, display.get()); });
    AddApplicationToTreeView(parse, &tree, nullptr);
    ExpandFirstLevelNodes(&tree);
    TCrossReferenceJobs jobs(host);
    QEventLoop loop;
    int found = -1;
    QObject::connect(&jobs, &TCrossReferenceJobs::collected, [&](TVirtualStringTree*, int n) {
        found = n;
        loop.quit();
    });
    t.restart();
    if (!jobs.Start(&tree)) {
        std::fprintf(stderr, "no run started\n");
        return 1;
    }
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    const double runSeconds = t.elapsed() / 1000.0;

    std::printf("leaves %zu\n", candidates);
    std::printf("shared_leaves %lld\n", static_cast<long long>(shared.size()));
    std::printf("open_seconds %.3f\n", openSeconds);
    std::printf("cross_references_seconds %.3f\n", collectSeconds);
    std::printf("cross_references_background_seconds %.3f\n", runSeconds);
    std::printf("background_shared_leaves %d\n", found);
    std::printf("ratio_cross_references_open %.3f\n", openSeconds > 0 ? collectSeconds / openSeconds : 0.0);
    std::printf("ratio_background_open %.3f\n", openSeconds > 0 ? runSeconds / openSeconds : 0.0);
    std::printf("target_ratio 0.5\n");
    return found >= 0 && collectSeconds <= openSeconds / 2 && runSeconds <= openSeconds / 2 ? 0 : 2;
}
