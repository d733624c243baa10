#pragma once
// Exports of a table-of-contents branch: the lines of an HTML or text outline, or the cells of a
// spreadsheet of eight columns, each optionally planning copies of the documents it lists beside
// the file (the export command writes the file and runs the copies). They read the tree and the
// model and touch no other widget, so they run without windows.
//
// The walk fills lazily filled nodes first (as an expansion would) and leaves hidden nodes out
// with everything below them. Document copies go through the folder-export plan: every target
// is joined safely onto the export folder.

#include "foundation/ItemNodeInfo.h"
#include "foundation/ListRecords.h"
#include "exports/FolderExport.h"

#include <QList>
#include <QString>
#include <QStringList>

class TVirtualStringTree;
struct TVirtualNode;

// What the writers need of the main window.
struct TTocExportContext {
    QString AppDisplayInfo; // the heading: the open application's display text
    bool HandOff = false; // documents are downloaded from the server
    bool CumulativeView = false; // the main window shows the cumulative view
    bool Japanese = false; // the application is Japanese: module 1 sections are numbered by their tags
    const TOpenedApplication* Document = nullptr; // the application whose table of contents is written
};

// A record that stands for a document, with its location (a path, or an address in hand-off
// mode): a leaf that is not a "delete" leaf and has a url, a study-file leaf's document, a file
// of the folder view. False for anything else.
bool TocNodeDocument(const TItemNodeInfo* Record, QString* Location, const TLocationContext& Locations);

// The outline lines (before they are written). With `Plan` the listed documents are planned as
// copies below Plan->Folder and the HTML links name their relative paths.
QStringList TreeOutlineLines(TVirtualStringTree* Tree, TVirtualNode* Node, bool Html, const TTocExportContext& Ctx,
                             TExportPlan* Plan = nullptr);

// One spreadsheet row: TExcelToc of the model.
// The rows from worksheet row 3 on (before the two-character section-number rule). With `Plan`
// the documents are planned as copies and FilePath names the relative path.
QList<TExcelToc> TreeExcelRows(TVirtualStringTree* Tree, TVirtualNode* Node, const TTocExportContext& Ctx,
                               TExportPlan* Plan = nullptr);
// The cells of the whole sheet: the heading row, the display text, then the rows.
QList<QStringList> TreeExcelCells(const QList<TExcelToc>& Rows, const TTocExportContext& Ctx);

// The outline's link for a server address: the part before ";jsessionid=" and the part from
// "?paramString=" on, when both are there and neither part is blank; the address otherwise.
QString OutlineLink(const QString& Location);
