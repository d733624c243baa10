// Building the current view of a large application in the table-of-contents tree: how long the
// open takes, how long expanding the current-view node takes until the expanded tree is painted,
// and the longest time the event loop went unserved during the expansion (what the user feels as
// a frozen window).
//
//   bench_current_view                    generate 300 sequences / 60,000 leaves, then measure
//   bench_current_view --sequences N --leaves M [--region us --version 3.3]
//   bench_current_view FOLDER             measure an application folder (generated there first
//                                         when it does not exist)

#include "parsing/ParseModule.h"
#include "trees/TreeExpansion.h"
#include "trees/VirtualTree.h"

#include "BenchSupport.h"
#include "BenchTocTree.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

int main(int argc, char** argv)
{
    bench::WindowBench start(argc, argv);
    const QString& folder = start.Folder();
    if (folder.isEmpty()) return 1;

    TDmParse catalog;
    double openSeconds = 0;
    const std::shared_ptr<TOpenedApplication> document = bench::TimedOpen(catalog, folder, &openSeconds);
    TOpenedApplication& parse = *document;
    QElapsedTimer t;
    t.start();

    bench::TocTree toc(document, true);
    TVirtualStringTree& tree = *toc.Tree();
    TTocDisplay* display = toc.Display();
    tree.SetExpanded(tree.GetFirst(), true);
    QCoreApplication::processEvents();

    // A timer that should fire every 10 ms measures how long the event loop was kept waiting.
    qint64 longestGap = 0;
    QElapsedTimer gap;
    gap.start();
    QTimer heartbeat;
    heartbeat.setInterval(10);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { longestGap = std::max(longestGap, gap.restart()); });
    heartbeat.start();

    TVirtualNode* current = tree.GetFirst()->FirstChild();
    QObject::connect(&tree, &TVirtualStringTree::nodeExpanded,
                     [&](TVirtualNode* n) { FillNodeOnFirstExpansion(parse, &tree, n, display); });
    // The first paint of the tree that shows rows below the expanded current view, whenever the
    // expansion lets it happen.
    double paintSeconds = -1;
    struct PaintWatch : QObject {
        std::function<void()> painted;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) painted();
            return false;
        }
    } watch;
    watch.painted = [&] {
        if (paintSeconds >= 0) return;
        const TVirtualNode* first = current->FirstChild();
        if (first && first->Data.NodeType != ntTempLoading && tree.IsExpanded(current))
            paintSeconds = t.elapsed() / 1000.0;
    };
    tree.viewport()->installEventFilter(&watch);
    t.restart();
    gap.restart();
    tree.SetExpanded(current, true);
    const double fillSeconds = t.elapsed() / 1000.0;
    tree.viewport()->repaint();
    if (paintSeconds < 0) paintSeconds = t.elapsed() / 1000.0;
    tree.viewport()->removeEventFilter(&watch);
    heartbeat.stop();

    int nodes = 0, leaves = 0, shown = 0;
    tree.Walk(current, [&](TVirtualNode* n) {
        ++nodes;
        if (n->Data.NodeType != ntLeaf) return;
        ++leaves;
        bool visible = true;
        for (TVirtualNode* p = n; p && p->Parent; p = p->Parent) visible = visible && p->Visible;
        if (visible) ++shown;
    });
    std::printf("sequences            %d\n", parse.ApplicationInfo->GetSubmissionCount());
    std::printf("open                 %.2f s\n", openSeconds);
    std::printf("expand current view  %.2f s (every row built)\n", fillSeconds);
    std::printf("first paint          %.2f s   (target <= open, %.2f s)\n", paintSeconds, openSeconds);
    std::printf("longest unserved gap %.0f ms   (target <= 100)\n", double(longestGap));
    std::printf("nodes %d, leaves %d, leaves in the current view %d\n", nodes, leaves, shown);
    return 0;
}
