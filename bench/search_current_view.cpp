// Searching the current view of a large application: from the start of the search to the last
// hit shown in the result list, for a pattern that hits about one document in ten, printed next
// to the time of opening the same application (the target: at most that time).
//
//   bench_search_current_view                 generate 300 sequences / 60,000 leaves, then measure
//   bench_search_current_view --sequences N --leaves M [--region us --version 3.3]
//   bench_search_current_view FOLDER          measure an application folder (generated there first
//                                             when it does not exist)

#include "foundation/LeafInfo.h"
#include "foundation/ModelEnums.h"
#include "parsing/ParseModule.h"
#include "exports/ReportList.h"
#include "search/SearchThread.h"
#include "trees/FillLazyNode.h"
#include "trees/VirtualTree.h"

#include "BenchSupport.h"
#include "BenchTocTree.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

int main(int argc, char** argv)
{
    bench::WindowBench start(argc, argv);
    const QString& folder = start.Folder();
    if (folder.isEmpty()) return 1;

    // The open, timed as bench_open_application times it: reading every sequence.
    TDmParse catalog;
    double openSeconds = 0;
    const std::shared_ptr<TOpenedApplication> document = bench::TimedOpen(catalog, folder, &openSeconds);
    TOpenedApplication& parse = *document;
    QElapsedTimer t;
    t.start();

    // The table of contents as the window shows it after the open: the current view filled.
    bench::TocTree toc(document, false);
    TVirtualStringTree* tree = toc.Tree();
    TVirtualNode* current = toc.FillCurrentView();
    if (!current) return 1;

    // The pattern: of a few candidates, the one whose share of the current view's documents is
    // nearest to one in ten.
    std::vector<TLeafInfo*> leaves;
    tree->Walk(current, [&](TVirtualNode* n) {
        if (n->Data.NodeType == ntLeaf && n->Data.LeafInfo) leaves.push_back(n->Data.LeafInfo);
    });
    QStringList candidates;
    for (int d = 0; d <= 9; ++d)
        candidates << QStringLiteral("%1 (").arg(d) << QStringLiteral("%1.pdf").arg(d) << QStringLiteral("%1)").arg(d)
                   << QStringLiteral("%1").arg(d * 11, 2, 10, QLatin1Char('0'));
    QString pattern;
    double bestShare = -1;
    for (const QString& c : candidates) {
        int n = 0;
        for (const TLeafInfo* leaf : leaves)
            n += leaf->title.toLower().contains(c) || leaf->xlink_href.toLower().contains(c) ? 1 : 0;
        const double share = leaves.empty() ? 0 : double(n) / double(leaves.size());
        if (bestShare < 0 || std::abs(share - 0.1) < std::abs(bestShare - 0.1)) {
            bestShare = share;
            pattern = c;
        }
    }

    // The result list as the pane shows it.
    TReportListView list;
    list.SetColumns({{QString(), 21},
                     {QString(), 21},
                     {"Sequence", 68},
                     {"Title", 140},
                     {"File Path", 400},
                     {"Lifecycle Status", 140}});
    list.resize(900, 200);
    list.show();
    TSearchThread search;
    search.Materialise = [&parse](TVirtualStringTree* t, TVirtualNode* n) { FillLazyNode(parse, t, n); };
    bool ended = false;
    QObject::connect(&search, &TSearchThread::hit, [&](TVirtualStringTree*, TVirtualNode* node) {
        TReportRow row;
        const TLeafInfo* leaf = node->Data.LeafInfo;
        row.SubItems = {QString(), leaf && leaf->SubmInfo ? leaf->SubmInfo->SequenceNumber : QString(),
                        leaf ? leaf->title : QString(), leaf ? leaf->url : QString(), QString()};
        row.Data = &node->Data;
        list.ReportModel()->AddRow(row);
    });
    QObject::connect(&search, &TSearchThread::ended, [&](bool) { ended = true; });
    TSearchOptions options;
    options.searchCriteria = pattern;
    options.Region = parse.ApplicationInfo->Region;
    t.restart();
    search.Start(options, tree, document, nullptr, current);
    while (!ended) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    list.scrollToBottom();
    list.viewport()->repaint();
    const double searchSeconds = t.elapsed() / 1000.0;

    std::printf("documents_in_current_view %d\n", int(leaves.size()));
    std::printf("pattern \"%s\"\n", qPrintable(pattern));
    std::printf("hits %d\n", list.List().RowCount());
    std::printf("open_seconds %.2f\n", openSeconds);
    std::printf("search_seconds %.2f\n", searchSeconds);
    std::printf("search_to_open_ratio %.2f\n", openSeconds > 0 ? searchSeconds / openSeconds : 0.0);
    return 0;
}
