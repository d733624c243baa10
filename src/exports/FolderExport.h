#pragma once
// Copying documents of the open application into a folder the user picks: the baseline export
// (the whole current view as one new sequence "0000" with rewritten backbone and regional XML)
// and the section export (the documents below one table-of-contents node, keeping their relative
// paths). The work is split so that it runs without windows: a plan (which file goes where,
// made on the main thread from the model and the tree), the copies (plain file work, safe on a
// worker thread, cancellable, with progress), and for the baseline the XML files.
//
// Every target is joined onto the chosen folder with paths::SafeJoin: a hostile xlink:href,
// relative path or title cannot place a file outside it. Documents whose source lies outside the
// open application are not copied. Existing document files are left alone; the XML files of the
// baseline are written again.

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class TOpenedApplication;
class TLeafInfo;
struct TLocationContext;
namespace xml {
class Document;
}
class TVirtualStringTree;
struct TVirtualNode;

// One file to write: copied from `Source`, or downloaded from it when `Download` is set.
struct TExportCopy {
    QString Source;
    QString Target;
    bool Download = false;
};

// What a plan holds: the files to write and what was refused while planning (a text per item,
// naming the document and why).
struct TExportPlan {
    QString Folder; // the folder everything is written below
    QList<TExportCopy> Copies;
    QStringList Refused;
};

// The outcome of running the copies (and writing XML files).
struct TExportOutcome {
    int Written = 0; // files copied, downloaded or written
    int Existing = 0; // targets that existed and were left alone
    QStringList Failed; // targets that could not be written, with the reason
    bool Canceled = false;
};

// Progress of a run: `Done` of `Total` copies handled. Called on the thread that runs the copies.
using TExportProgress = std::function<void(int Done, int Total)>;

// Copies (or downloads) every entry whose target does not exist yet, creating folders. Stops
// before the next entry when `Stop` is set. A failing entry is recorded and the run goes on.
TExportOutcome RunExportCopies(const QList<TExportCopy>& Copies, const std::atomic<bool>* Stop = nullptr,
                               const TExportProgress& Progress = {});

// The folder below `Folder` that an export of the open application writes into: `Name` with
// "/" and "\" made "_" ("." and ".." and an empty name become "_").
QString ExportSubfolderName(const QString& Name);

// ---- Baseline export ----

// Works out each leaf's lifecycle status and lists the documents of the current view (and the
// "util" folder beside the newest sequence's backbone) below `Folder` + the application's folder
// name. `HandOff`: documents are downloaded from their server address.
TExportPlan PlanBaselineExport(TOpenedApplication& Parse, const QString& Folder, bool HandOff);

// Writes the rewritten backbone and regional XML into `AppFolder` (the plan's Folder): every
// remaining leaf "new", pointing into the copied files, the regional sequence number "0000".
// Failures are added to `Outcome`.
void WriteBaselineXmlFiles(TOpenedApplication& Parse, const QString& AppFolder, TExportOutcome& Outcome);

// The regional sequence number set to "0000" (an element that is not found is left alone).
// Versions are compared as text.
void SetBaselineSequenceNumber(xml::Document& Document, const QString& Region, const QString& Version);

// ---- Section export ----

// The documents below `Node` of `Tree`: shown leaves that are not "delete" leaves and have a url,
// to `Folder` + the application's folder name + their relative path. Hidden branches are left
// out; study-tagging-file nodes are not exported.
TExportPlan PlanSectionExport(TOpenedApplication& Parse, TVirtualStringTree* Tree, TVirtualNode* Node,
                              const QString& Folder, bool HandOff);

// ---- Shared ----

// Adds the copy of one document leaf to `Root` + `RelativeTarget`. False, with the reason in
// the plan's Refused, when the target would leave the root or (copying) the source is missing or
// lies outside the open application.
// `Locations`: the document the leaf belongs to.
bool AddLeafCopy(TExportPlan& Plan, const TLeafInfo* Leaf, const QString& Root, const QString& RelativeTarget,
                 bool HandOff, const TLocationContext& Locations);
