// The roads the user takes through a large application in the table-of-contents tree after the
// open, each timed with the longest time the event loop went unserved meanwhile (what the user
// feels as a frozen window): the current view's first expansion with its filter pass, Expand All
// and Collapse All on a module, the switch to the cumulative view and back, a module filter on
// and off, Expand All in the cumulative view; then Report > Regulatory Activities, the
// activity of the last sequence, the merge of its sequences alone and its group in the
// Regulatory Activity View; Add To Print Job of module 3 (with the time its progress showed)
// and the "*" key on a sequence tree not filled yet; last, a chain of versions nested 200,000 deep
// joined, its holders shown, expanded and cleared. One figure per line; the targets: each road
// within the open's time, each gap at most 100 ms, the print job's progress within 0.5 s.
//
//   bench_views                    generate 300 sequences / 60,000 leaves, then measure
//   bench_views --sequences N --leaves M [--region us --version 3.3]
//                                  (1,000 sequences of 200 leaves: --sequences 1000 --leaves 200000)
//   bench_views FOLDER             measure an application folder (generated there first when it
//                                  does not exist)
//   BENCH_VIEWS_ONLY=sequence-tree bench_views ...
//                                  only the open and Expand All of the sequence tree (to profile it)
//   BENCH_VIEWS_ONLY=deep-chain bench_views ...
//                                  only the open and the roads over a chain nested 200,000 deep

#include "documents/uPrintList.h"
#include "foundation/DocumentHub.h"
#include "foundation/EventPump.h"
#include "foundation/widgets/uLoading.h"
#include "parsing/DocumentLocation.h"
#include "parsing/Lifecycle.h"
#include "trees/TreeOperations.h"
#include "foundation/MemoryRelease.h"
#include "parsing/ApplicationReader.h"
#include "parsing/CurrentView.h"
#include "parsing/ParseModule.h"
#include "reports/ReportCollect.h"
#include "reports/UReguActivtityList.h"
#include "trees/ActivityView.h"
#include "trees/ExpandCollapse.h"
#include "trees/TocDisplay.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeExpansion.h"
#include "trees/TreeFilters.h"
#include "trees/VirtualTree.h"

#include "BenchSupport.h"
#include "BenchTocTree.h"

#include <QBoxLayout>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QTimer>
#include <QCoreApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>

#include <cstdio>
#include <ctime>
#include <functional>

namespace {

// The processor time of every thread of the program so far: on a loaded machine the time a road
// takes says more about the machine than about the road.
double processorSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The processor time of the calling thread so far (the window's, for the roads): what the work
// moved to other threads no longer costs the window.
double threadProcessorSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Runs one road with a heartbeat beside it; prints its time, the processor time it took (every
// thread, then the window's thread alone), the longest gap between two beats and the memory held
// afterwards.
// `busy`: the command's work that goes on after it returns, while the window is served.
void measure(const char* road, double openSeconds, const std::function<void()>& run,
             const std::function<bool()>& busy = {})
{
    const double processorBefore = processorSeconds();
    const double windowBefore = threadProcessorSeconds();
    const bench::ServedTime served = bench::TimeServed(run, busy);
    const double processor = processorSeconds() - processorBefore;
    const double window = threadProcessorSeconds() - windowBefore;
    std::printf("%-34s %7.2f s   (target <= %.2f)\n", road, served.seconds, openSeconds);
    std::printf("%-34s %7.2f s\n", (QByteArray(road) + " processor").constData(), processor);
    std::printf("%-34s %7.2f s\n", (QByteArray(road) + " window thread").constData(), window);
    std::printf("%-34s %7.0f ms  (target <= 100)\n", (QByteArray(road) + " gap").constData(),
                double(served.longestGapMs));
    std::printf("%-34s %7.0f MiB\n", (QByteArray(road) + " resident").constData(), bench::ResidentMiB());
    std::fflush(stdout);
}

TVirtualNode* moduleSection(TVirtualNode* current, const char* prefix)
{
    for (const auto& c : current->Children)
        if (c->Data.NodeType == ntSection && c->Data.SectionInfo
            && c->Data.SectionInfo->TagName.startsWith(QLatin1String(prefix)))
            return c.get();
    return nullptr;
}

int shownRows(TVirtualStringTree& tree)
{
    int rows = 0;
    tree.Walk(nullptr, [&](TVirtualNode* n) {
        for (TVirtualNode* p = n; p && p->Parent; p = p->Parent)
            if (!p->Visible) return;
        ++rows;
    });
    return rows;
}

// "Add To Print Job" of a module, as the tree menu runs it: the shown documents below the node
// collected from the tree, then looked at on a worker while the window waits, the loading window
// showing the progress and Cancel after half a second. Prints when the progress first showed
// (or the end, when it came first), the road's time against the open and its longest gap.
void measurePrintJobOfModule(const char* road, double openSeconds, const std::shared_ptr<TOpenedApplication>& document,
                             TVirtualStringTree& tree, TVirtualNode* module)
{
    if (!module) return;
    TDocumentHub hub;
    hub.Replace(document);
    TFrmLoading loading;
    TFrmPrintList printList(
        hub, [] { return false; }, nullptr, [&loading] { return &loading; });
    QElapsedTimer clock;
    qint64 progressShownMs = -1;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (progressShownMs < 0 && loading.isVisible() && !loading.Progress->isHidden())
            progressShownMs = clock.elapsed();
    });
    TPrintAddResult added;
    measure(road, openSeconds, [&] {
        clock.start();
        watch.start();
        std::vector<TPrintCandidate> candidates;
        const TLocationContext locations = TLocationContext::Of(document.get());
        AddSubtreeToPrintList(&tree, module, [&](PItemNodeInfo r) {
            if (r && (r->NodeType == ntLeaf || r->NodeType == ntSTFLeaf))
                if (TLeafInfo* leaf = GetLeafInfoOfNode(r))
                    candidates.push_back(PrintCandidateOf(leaf, false, locations));
        });
        added = printList.AddDocuments(std::move(candidates), document);
        watch.stop();
    });
    const double total = clock.elapsed() / 1000.0;
    std::printf("%-34s %7.2f s   (target <= 0.50)\n", (QByteArray(road) + " progress shown").constData(),
                progressShownMs >= 0 ? progressShownMs / 1000.0 : total);
    std::printf("%-34s %7d\n", (QByteArray(road) + " rows").constData(), added.Added);
    std::fflush(stdout);
    hub.Replace(nullptr);
}

// The "*" key on the application node of a sequence tree whose sequences have not been filled:
// every sequence fills as it expands, as the Sequences page does.
void measureStarExpansion(const char* road, double openSeconds, const std::shared_ptr<TOpenedApplication>& document,
                          bench::TocTree& toc)
{
    TOpenedApplication& parse = *document;
    TVirtualStringTree sequenceTree(&toc);
    sequenceTree.setObjectName(QStringLiteral("VSTeCTDSV"));
    sequenceTree.SetDisplay(std::make_shared<TTocDisplay>(&toc, document));
    sequenceTree.resize(600, 900);
    sequenceTree.show();
    TVirtualNode* appNode = sequenceTree.AddChild(nullptr);
    appNode->Data.NodeType = ntApplication;
    appNode->Data.AppInfo = parse.ApplicationInfo;
    for (const QString& number : GetAllSequences(parse)) {
        TVirtualNode* seq = sequenceTree.AddChild(appNode);
        seq->Data.NodeType = ntSubmission;
        seq->Data.SubmInfo = parse.ApplicationInfo->GetSubmissionBySequenceNum(number);
        AddLoadingNode(&sequenceTree, seq);
    }
    QObject::connect(&sequenceTree, &TVirtualStringTree::nodeExpanded, [&](TVirtualNode* n) {
        if (n->Data.NodeType != ntSubmission) return;
        if (FillNodeOnFirstExpansion(
                parse, &sequenceTree, n, static_cast<TTocDisplay*>(sequenceTree.Display()),
                [&](TVirtualNode* rows) { JudgeRowsBeforeJoining(toc, &sequenceTree, rows, ftSequences); }))
            DoAllFilters(toc, &sequenceTree, n, ftSequences);
    });
    sequenceTree.SetFocusedNode(appNode);
    bool busySign = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (const QCursor* c = QGuiApplication::overrideCursor(); c && c->shape() == Qt::BusyCursor) busySign = true;
    });
    measure(road, openSeconds, [&] {
        watch.start();
        QKeyEvent star(QEvent::KeyPress, Qt::Key_Asterisk, Qt::NoModifier, QStringLiteral("*"));
        QCoreApplication::sendEvent(&sequenceTree, &star);
        watch.stop();
    });
    std::printf("%-34s %7s\n", (QByteArray(road) + " busy sign").constData(), busySign ? "shown" : "none");
    std::printf("rows shown                         %7d\n", shownRows(sequenceTree));
    std::fflush(stdout);
}

// A chain of versions nested 200,000 deep, as a hostile application nests them: its rows join a
// shown tree in a placeholder's place, as a sequence's fill puts them, its hidden holders are shown,
// the sequence is added to the print job, "*" on the sequence expands it and the tree is cleared.
void measureDeepChain(double openSeconds)
{
    constexpr int kDepth = 200000;
    TVirtualStringTree tree;
    tree.resize(400, 600);
    tree.show();
    TVirtualNode* top = AddKindNode(&tree, nullptr, ntSubmission);
    TVirtualNode* placeholder = AddKindNode(&tree, top, ntTempLoading);
    TVirtualNode staging;
    staging.Staging = true;
    staging.Parent = top->Parent;
    TVirtualNode* n = &staging;
    for (int i = 0; i < kDepth; ++i) {
        n = AddKindNode(nullptr, n, ntLeaf);
        n->Visible = i + 1 == kDepth;
    }
    measure("deep chain join", openSeconds, [&] { tree.Model()->ReplaceWithChildren(placeholder, &staging); });
    measure("deep chain show holders", openSeconds, [&] { ShowHoldersOfShownLeaves(&tree, top, {}); });
    int printed = 0;
    measure("deep chain add to print job", openSeconds,
            [&] { AddSubtreeToPrintList(&tree, top, [&printed](PItemNodeInfo) { ++printed; }); });
    std::printf("%-34s %7d\n", "deep chain rows to print", printed);
    measure("deep chain expand all", openSeconds, [&] {
        tree.SetFocusedNode(top);
        ExpandAllTocNode(&tree, top);
    });
    measure("deep chain clear", openSeconds, [&] { tree.Clear(); });
}

} // namespace

int main(int argc, char** argv)
{
    bench::WindowBench start(argc, argv);
    const QString& folder = start.Folder();
    if (folder.isEmpty()) return 1;

    TDmParse catalog;
    double open = 0;
    const std::shared_ptr<TOpenedApplication> document = bench::TimedOpen(catalog, folder, &open);
    if (!document) return 1;
    TOpenedApplication& parse = *document;
    std::printf("sequences                          %7d\n", parse.ApplicationInfo->GetSubmissionCount());
    std::printf("open                               %7.2f s\n", open);
    std::printf("open resident                      %7.0f MiB\n", bench::ResidentMiB());

    bench::TocTree toc(document, true);
    TVirtualStringTree& tree = *toc.Tree();
    // The filter state the window sets after an open: every submission type shown.
    toc.GlobalFilter.SubmissionTypeFilters = GetAllSubmissionTypes(parse);
    TTocDisplay* display = toc.Display();
    tree.SetExpanded(tree.GetFirst(), true);
    QCoreApplication::processEvents();
    // The window's handler of a first expansion: fill, then the filter pass over what was filled.
    QObject::connect(&tree, &TVirtualStringTree::nodeExpanded, [&](TVirtualNode* n) {
        const TNodeType kind = n->Data.NodeType;
        if (kind != ntSubmission && kind != ntCurrent && kind != ntSTFCompositeSection) return;
        const bool filled = FillNodeOnFirstExpansion(parse, &tree, n, display);
        if (filled || toc.GlobalFilter.Filtered) {
            if (kind == ntCurrent)
                DoAllFilters(toc, &tree, ftTableOfContents, false);
            else
                DoAllFilters(toc, &tree, n, ftTableOfContents);
        }
    });
    TVirtualNode* current = toc.CurrentView();
    if (!current) return 1;

    if (qgetenv("BENCH_VIEWS_ONLY") == "deep-chain") {
        measureDeepChain(open);
        return 0;
    }
    const bool sequenceTreeOnly = qgetenv("BENCH_VIEWS_ONLY") == "sequence-tree";
    if (!sequenceTreeOnly) {
        measure("current view first expansion", open, [&] { tree.SetExpanded(current, true); });
        TVirtualNode* m5 = moduleSection(current, "m5");
        TVirtualNode* m3 = moduleSection(current, "m3");
        if (m5) {
            tree.SetFocusedNode(m5);
            measure("expand all module 5", open, [&] { ExpandAllTocNode(&tree, m5); });
            std::printf("rows shown                         %7d\n", shownRows(tree));
            measure("collapse all module 5", open, [&] { FullCollapse(&tree, m5); });
        }
        measure("switch to cumulative view", open, [&] {
            toc.TOCViewType = vtCumulativeView;
            display->RefreshLifecycleStates(&tree, nullptr);
            DoAllFilters(toc, &tree, ftTableOfContents, false);
        });
        if (m3) {
            measure("expand all module 3 cumulative", open, [&] { ExpandAllTocNode(&tree, m3); });
            std::printf("rows shown                         %7d\n", shownRows(tree));
            measure("collapse all module 3 cumulative", open, [&] { FullCollapse(&tree, m3); });
        }
        measure("switch to current view", open, [&] {
            toc.TOCViewType = vtCurrentView;
            display->RefreshLifecycleStates(&tree, nullptr);
            DoAllFilters(toc, &tree, ftTableOfContents, false);
        });
        measurePrintJobOfModule("add to print job module 3", open, document, tree, m3);
        measure("module 2 button off", open, [&] {
            toc.GlobalFilter.Module2Filter = true;
            toc.GlobalFilter.Filtered = true;
            DoAllFilters(toc, &tree, ftTableOfContents, false);
        });
        measure("module 2 button on", open, [&] {
            toc.GlobalFilter.Module2Filter = false;
            toc.GlobalFilter.Filtered = false;
            DoAllFilters(toc, &tree, ftTableOfContents, false);
        });
    }

    // The sequence tree: one lazily filled node per sequence, each filled and filtered as it
    // expands; Expand All on the application fills them all.
    TVirtualStringTree sequenceTree(&toc);
    sequenceTree.setObjectName(QStringLiteral("VSTeCTDSV"));
    sequenceTree.SetDisplay(std::make_shared<TTocDisplay>(&toc, document));
    sequenceTree.resize(600, 900);
    sequenceTree.show();
    TVirtualNode* appNode = sequenceTree.AddChild(nullptr);
    appNode->Data.NodeType = ntApplication;
    appNode->Data.AppInfo = parse.ApplicationInfo;
    for (const QString& number : GetAllSequences(parse)) {
        TVirtualNode* seq = sequenceTree.AddChild(appNode);
        seq->Data.NodeType = ntSubmission;
        seq->Data.SubmInfo = parse.ApplicationInfo->GetSubmissionBySequenceNum(number);
        AddLoadingNode(&sequenceTree, seq);
    }
    QObject::connect(&sequenceTree, &TVirtualStringTree::nodeExpanded, [&](TVirtualNode* n) {
        if (n->Data.NodeType != ntSubmission) return;
        // As the window does: the rows judged as they join, then the subtree pass.
        if (FillNodeOnFirstExpansion(
                parse, &sequenceTree, n, static_cast<TTocDisplay*>(sequenceTree.Display()),
                [&](TVirtualNode* rows) { JudgeRowsBeforeJoining(toc, &sequenceTree, rows, ftSequences); }))
            DoAllFilters(toc, &sequenceTree, n, ftSequences);
    });
    measure("expand all sequence tree", open, [&] { ExpandAllTocNode(&sequenceTree, appNode); });
    std::printf("rows shown                         %7d\n", shownRows(sequenceTree));
    measureStarExpansion("star key sequence tree", open, document, toc);
    if (sequenceTreeOnly) {
        return 0;
    }

    size_t rows = 0;
    // As the menu collects it: on a worker, with the progress window that offers to cancel.
    measure("regulatory activities report", open, [&] {
        RunReportCollection(nullptr, QStringLiteral("Collecting the regulatory activities..."),
                            [&](const std::atomic<bool>& stop, const TReportProgress& progress) {
                                rows = CollectRegulatoryActivities(parse, &stop, progress).size();
                            });
    });
    std::printf("activities listed                  %7zu\n", rows);
    size_t members = 0;
    measure("activity of the last sequence", open, [&] {
        const auto& all = parse.ApplicationInfo->GetSubmissionList();
        members = MakeActivity(parse, *parse.ApplicationInfo, all.back())->GetSubmissionCount();
    });
    std::printf("activity members                   %7zu\n", members);
    // The first part of the activity view on its own: its sequences' files loaded and merged again
    // (the rest of the view is the walk over the merged documents, the rows' states and the filters).
    {
        const std::unique_ptr<TApplicationInfo> activity =
            MakeActivity(parse, *parse.ApplicationInfo, parse.ApplicationInfo->GetSubmissionList().back());
        // Freed after the measure: the view frees its documents on another thread.
        TMergedView merged;
        measure("activity merge of the last sequence", open,
                [&] { merged = BuildMergedView(parse, *activity, true, nullptr, &EventPumpServing()); });
        std::printf("activity sequences thinned         %7zu\n", merged.ThinnedFiles.size());
        merged = TMergedView();
        ReleaseFreedMemory();
    }
    // The activity of the last sequence in the Regulatory Activity View, as the menu item shows it:
    // its group made, opened and its tree filled and filtered.
    {
        auto* page = new QWidget(&toc);
        auto* instruction = new QLabel(page);
        auto* layout = new QVBoxLayout(page);
        auto* viewSwitch = new QToolButton(page);
        layout->addWidget(viewSwitch);
        layout->addWidget(instruction);
        TActivityView activities(toc, page, instruction, viewSwitch, nullptr);
        int activityRows = 0;
        measure("activity view of the last sequence", open, [&] {
            activities.BuildActivityView(parse.ApplicationInfo->GetSubmissionList().back());
            if (TVirtualStringTree* t = activities.GetAVTreeInOpened()) activityRows = shownRows(*t);
        });
        std::printf("activity view rows shown           %7d\n", activityRows);
        // Until the removed group's documents, freed on another thread, are given back.
        measure(
            "activity view removed", open, [&] { activities.Clear(); },
            [&] { return activities.MemoryReleasePending(); });
    }
    measureDeepChain(open);
    std::printf("peak memory                        %7.0f MiB\n", bench::PeakMemoryKiB() / 1024.0);
    return 0;
}
