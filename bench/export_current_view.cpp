// Exporting the current view of a large application to a spreadsheet: from the start of the
// export of the current-view node to the written workbook, printed next to the time of opening
// the same application (the target: at most twice that time).
//
//   bench_export_current_view                 generate 300 sequences / 60,000 leaves, then measure
//   bench_export_current_view --sequences N --leaves M [--region us --version 3.3]
//   bench_export_current_view FOLDER          measure an application folder

#include "foundation/ListRecords.h"
#include "parsing/ParseModule.h"
#include "exports/ListExport.h"
#include "exports/TocExport.h"
#include "trees/VirtualTree.h"

#include "BenchSupport.h"
#include "BenchTocTree.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    bench::WindowBench start(argc, argv);
    const QString& folder = start.Folder();
    if (folder.isEmpty()) return 1;
    QTemporaryDir tmp; // the exported files

    // The open, timed as bench_open_application times it: reading every sequence.
    TDmParse catalog;
    double openSeconds = 0;
    const std::shared_ptr<TOpenedApplication> document = bench::TimedOpen(catalog, folder, &openSeconds);
    TOpenedApplication& parse = *document;
    QElapsedTimer t;
    t.start();

    // The table of contents as the window shows it after the open.
    bench::TocTree toc(document, false);
    TVirtualStringTree* tree = toc.Tree();
    TVirtualNode* current = toc.FillCurrentView();
    if (!current) return 1;

    TTocExportContext ctx;
    ctx.AppDisplayInfo = parse.ApplicationInfo->Caption;
    const QString file = tmp.filePath("current-view.xls");
    t.restart();
    const QList<TExcelToc> rows = TreeExcelRows(tree, current, ctx);
    const double rowSeconds = t.elapsed() / 1000.0;
    QString error;
    const bool ok = WriteTextWorkbook(file, TreeExcelCells(rows, ctx), &error);
    const double exportSeconds = t.elapsed() / 1000.0;
    if (!ok) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(error));
        return 1;
    }

    std::printf("rows %d\n", int(rows.size()));
    std::printf("workbook_mb %.1f\n", QFileInfo(tmp.filePath("current-view.xlsx")).size() / 1048576.0);
    std::printf("open_seconds %.2f\n", openSeconds);
    std::printf("export_rows_seconds %.2f\n", rowSeconds);
    std::printf("export_seconds %.2f\n", exportSeconds);
    std::printf("export_to_open_ratio %.2f\n", openSeconds > 0 ? exportSeconds / openSeconds : 0.0);
    return 0;
}
