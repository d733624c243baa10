/*
 * Turns the open application into files below a chosen folder, in stages. The planners walk the
 * model or the tree and pass each document leaf through AddLeafCopy, which either adds a copy to
 * the plan or records a refusal; RunExportCopies then works through that list without touching
 * model or tree. For the baseline, WriteBaselineXmlFiles rewrites the regional XML and then the
 * backbone, in that order because the backbone carries the regional file's checksum.
 * PlanBaselineExport and BaselineHref build the same folder layout separately, so a change to one
 * needs the same change in the other. Lifecycle statuses are stored on the shared model leaves and
 * must be worked out before IsSkippedStatus reads them.
 */
#include "exports/FolderExport.h"

#include "foundation/ApplicationInfo.h"
#include "foundation/ItemNodeInfo.h"
#include "foundation/LeafInfo.h"
#include "foundation/ModelEnums.h"
#include "foundation/SubmissionInfo.h"
#include "foundation/FileHelpers.h"
#include "common/Http.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "foundation/Xml.h"
#include "parsing/CurrentView.h"
#include "parsing/DocumentLocation.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "foundation/md5.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <libxml/tree.h>

#include <algorithm>
#include <stdexcept>

namespace {

const QString kLeaf = QStringLiteral("leaf");
const QString kHref = QStringLiteral("xlink:href");
// A working attribute: it names the XML file an element came from. Leaf keys and the fallback
// hrefs are built from it, and it is removed again before the XML is saved.
const QString kContainer = QStringLiteral("container_file");
const QString kOperation = QStringLiteral("operation");
const QString kModifiedFile = QStringLiteral("modified-file");

// Reads the stored Status, so that has to be worked out beforehand. The operation is tested as
// well, which catches a delete leaf whatever its status; spaces around the word and its case do
// not matter.
bool IsSkippedStatus(const TLeafInfo* leaf)
{
    return leaf->Status == lsDeleted || leaf->Status == lsReplaced
        || leaf->operation.trimmed().compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0;
}

// The module folder ("m1" .. "m5") a relative document path ("0003\m2\...") lies in: its
// characters 6 and 7.
QString ModuleOfRelativePath(const QString& relativePath) { return paths::ToDiskPath(relativePath).mid(5, 2); }

// The key that ties a leaf element of a backbone or regional document to the model's leaf: the
// relative path of the file that holds it and the leaf's ID.
QString LeafKey(const QString& containerFile, const QString& id, const QString& ectdNum)
{
    // The path part is lowercased so that two spellings of one file name give the same key; the ID
    // keeps its case.
    return paths::ToDocumentPath(GetRelativePathFromURL(containerFile, ectdNum)).toLower() + QLatin1Char('|') + id;
}

// The map borrows the leaves from the model and must not outlive it. When two records give the
// same key, the later one replaces the earlier.
QHash<QString, TLeafInfo*> IndexLeaves(const TApplicationInfo& app, const QString& ectdNum)
{
    QHash<QString, TLeafInfo*> byKey;
    for (TSubmissionInfo* s : app.GetSubmissionList())
        for (const TItemNodeInfo* rec : s->ItemNodeInfoList)
            if (rec->NodeType == ntLeaf && rec->LeafInfo)
                byKey.insert(LeafKey(rec->LeafInfo->containerFile, rec->LeafInfo->ID, ectdNum), rec->LeafInfo);
    return byKey;
}

// Every leaf element below `element`, also those the restructured view nests inside another
// leaf (earlier versions under their successor), parents before their children.
void CollectLeafElements(const xml::Node& element, QList<xml::Node>& out)
{
    // Callers rely on this order: RewriteLeaves keeps the first of two equal leaves and walks its
    // list backwards to reach the deepest leaves first.
    for (const xml::Node& child : element.childElements()) {
        if (child.name() == kLeaf) out << child;
        CollectLeafElements(child, out);
    }
}

// Leaves read straight from a sequence's own file name it as their container.
void SetMissingContainers(const xml::Node& root, const QString& file)
{
    QList<xml::Node> all;
    CollectLeafElements(root, all);
    // A container already present is kept, since the leaf may come from another sequence's file
    // and its key depends on that name.
    for (xml::Node& l : all)
        if (!l.hasAttribute(kContainer)) l.setAttribute(kContainer, file);
}

// A leaf kept inside another leaf is moved out, behind the outermost leaf holding it: a leaf
// holds no leaves in a submission.
void UnnestLeaf(xml::Node leaf)
{
    xml::Node outer;
    // The climb goes on past the first leaf found, so `outer` ends as the topmost one.
    for (xml::Node p = leaf.parent(); p && p.isElement(); p = p.parent())
        if (p.name() == kLeaf) outer = p;
    if (!outer) return;
    // Going in before the next sibling puts the leaf directly behind `outer`. With A holding B
    // holding C and calls for C, then B, the result is A, B, C: the document order survives.
    outer.parent().insertMovedBefore(leaf, outer.nextSibling());
}

// The DOCTYPE of a loaded document: name and system identifier; empty when it has none.
std::pair<QString, QString> DocType(const xml::Document& doc)
{
    // A null document has no raw pointer to look into, so that test comes first. The empty name
    // returned here makes SetDocType leave its document alone.
    if (doc.isNull() || !doc.raw()->intSubset) return {};
    const xmlDtd* dtd = doc.raw()->intSubset;
    return {QString::fromUtf8(reinterpret_cast<const char*>(dtd->name)),
            dtd->SystemID ? QString::fromUtf8(reinterpret_cast<const char*>(dtd->SystemID)) : QString()};
}

// Gives the document a DOCTYPE with this name and system identifier, replacing the one it has.
void SetDocType(xml::Document& doc, const QString& name, const QString& systemId)
{
    // With either part missing nothing is touched, so a DOCTYPE already there stays.
    if (doc.isNull() || name.isEmpty() || systemId.isEmpty()) return;
    // xmlCreateIntSubset adds nothing to a document that still has an internal subset, so the old
    // one goes first. It is unlinked before it is freed, or the document would keep a pointer to
    // freed memory.
    if (xmlDtd* old = xmlGetIntSubset(doc.raw())) {
        xmlUnlinkNode(reinterpret_cast<xmlNodePtr>(old));
        xmlFreeDtd(old);
    }
    // Named variables keep the UTF-8 bytes alive during the call below; libxml2 makes its own
    // copies of both strings.
    const QByteArray n = name.toUtf8();
    const QByteArray s = systemId.toUtf8();
    xmlCreateIntSubset(doc.raw(), reinterpret_cast<const xmlChar*>(n.constData()), nullptr,
                       reinterpret_cast<const xmlChar*>(s.constData()));
}

// The DTD address of a document that moves from `oldFile` (in sequence folder `sequenceFolder`)
// to `newFile` (in `appFolder`), when the DTD lies inside the sequence folder (its copied "util"
// folder); otherwise the address as it was.
QString MovedDtdAddress(const QString& systemId, const QString& oldFile, const QString& sequenceFolder,
                        const QString& newFile, const QString& appFolder)
{
    if (systemId.contains(QLatin1String("://"))) return systemId;
    // A relative address counts from the folder of the old file. With
    // "/app/0003/m1/us/us-regional.xml" and "../../util/dtd/a.dtd" this gives
    // "/app/0003/util/dtd/a.dtd".
    const QString dtd = paths::CleanPath(QFileInfo(oldFile).absolutePath() + QLatin1Char('/') + systemId);
    if (!paths::IsInsideFolder(dtd, sequenceFolder)) return systemId;
    // The DTD keeps its place relative to the sequence folder, here "util/dtd/a.dtd". For a new
    // file "/out/m1/us-regional.xml" with `appFolder` "/out" the address becomes
    // "../util/dtd/a.dtd".
    const QString inside = QDir(sequenceFolder).relativeFilePath(dtd);
    return QDir(QFileInfo(newFile).absolutePath()).relativeFilePath(appFolder + QLatin1Char('/') + inside);
}

// Puts the failure in the outcome for the caller and in the program log, with the same target and
// reason.
void RecordFailure(TExportOutcome& outcome, const QString& target, const QString& why)
{
    outcome.Failed << target + QStringLiteral(": ") + why;
    WriteLog(QStringLiteral("Export: cannot write ") + target + QStringLiteral(" (") + why + QLatin1Char(')'));
}

// Creates the target's folder and saves the document. True means the file was written and counted;
// on false the failure is already recorded, so a caller need not report it again.
bool SaveDocument(const xml::Document& doc, const QString& file, TExportOutcome& outcome)
{
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
        RecordFailure(outcome, file, QStringLiteral("the folder cannot be created"));
        return false;
    }
    if (!doc.save(file, true)) {
        RecordFailure(outcome, file, QStringLiteral("the file cannot be saved"));
        return false;
    }
    ++outcome.Written;
    return true;
}

// Index 0 is what the rest of the export treats as the newest sequence. Null without an
// application, so callers test the result.
TSubmissionInfo* FirstSequence(const TOpenedApplication& parse)
{
    return parse.ApplicationInfo ? parse.ApplicationInfo->GetSubmissionByIndex(0) : nullptr;
}

QString SequenceFolderOf(const TSubmissionInfo* s)
{
    // Without a backbone there is no folder to name, and the result is empty.
    if (!s || !s->BackboneInfo) return {};
    return paths::CleanPath(QFileInfo(s->BackboneInfo->BackboneUrl).absolutePath());
}

// The rewritten href of a leaf element: where its copy lies, seen from the XML file's folder
// (`fromModule1`: the regional file in "m1"). Without the model's leaf, from the href itself.
QString BaselineHref(const xml::Node& element, const TLeafInfo* leaf, bool regional, const QString& ectdNum)
{
    const QString href = element.attribute(kHref);
    // The model's path is preferred. For "0003/m2/intro.pdf" the backbone gets
    // "m2/0003/m2/intro.pdf", the place PlanBaselineExport copies to. The regional file already
    // lies in "m1", so for "0003/m1/us/cover.pdf" it takes the path without the module in front.
    if (const QString relative = leaf ? leaf->RelativePath() : QString(); !relative.trimmed().isEmpty()) {
        const QString rel = paths::ToDiskPath(relative);
        return regional ? rel : ModuleOfRelativePath(rel) + QLatin1Char('/') + rel;
    }
    const QString container = GetRelativePathFromURL(element.attribute(kContainer), ectdNum);
    if (regional) {
        QStringList parts = container.split(QLatin1Char('\\'));
        if (!parts.isEmpty()) parts.removeLast();
        QString out;
        for (const QString& p : parts) out += p + QLatin1Char('/');
        return out + href.section(QLatin1Char('/'), -1);
    }
    QString module;
    // The search runs from m1 to m5 and ends at the first module named in the href. An href that
    // names none of them is returned unchanged.
    for (int m = 1; m <= 5 && module.isEmpty(); ++m)
        if (href.contains(QStringLiteral("m%1/").arg(m))) module = QStringLiteral("m%1").arg(m);
    if (module.isEmpty()) return href;
    // The regional XML is written directly into "m1" and not below a sequence folder, so
    // "m1/us/us-regional.xml" becomes "m1/us-regional.xml".
    if (module == QLatin1String("m1") && href.contains(QLatin1String("-regional"))
        && href.endsWith(QLatin1String(".xml")))
        return QStringLiteral("m1/") + href.section(QLatin1Char('/'), -1);
    // The first four characters of the container are its sequence folder. Container
    // "0003\index.xml" and href "m2/intro.pdf" give "m2/0003/m2/intro.pdf"; anything in front of
    // the module is dropped.
    return module + QLatin1Char('/') + container.left(4) + QLatin1Char('/') + href.mid(href.indexOf(module + '/'));
}

// Must agree with the regional test in BaselineHref: a leaf accepted here receives the new
// checksum and relies on that branch for its shortened address.
bool IsRegionalFileHref(const QString& href)
{
    return href.contains(QLatin1String("m1/")) && href.contains(QLatin1String("-regional"))
        && href.endsWith(QLatin1String(".xml"));
}

// Rewrites the leaf elements below `root`: leaves no longer in force and delete leaves go; the
// others become "new" and point into the copies. `regionalFile`: the name the regional XML is
// written under (backbone only) and its checksum; only one leaf naming it stays.
void RewriteLeaves(const TOpenedApplication& Parse, const xml::Node& root, const QHash<QString, TLeafInfo*>& leaves,
                   bool regional, const QString& regionalChecksum)
{
    // The list is complete before anything changes, so moving and removing elements later cannot
    // disturb the walk.
    QList<xml::Node> elements;
    CollectLeafElements(root, elements);
    bool regionalLeafKept = false;
    // Elements are known by their raw node pointers. That holds because nothing is removed until
    // the last loop, after the set has been read for the last time.
    QSet<_xmlNode*> removed;
    QList<xml::Node> kept;
    QSet<QString> keys;
    const QString ectdNum = Parse.BackboneInfoManager ? Parse.BackboneInfoManager->EctdNum : QString();
    for (xml::Node& e : elements) {
        // The same leaf twice (the envelope's copy and the merged one): the first stays.
        const QString key = LeafKey(e.attribute(kContainer), e.attribute(QStringLiteral("ID")), ectdNum);
        // A leaf without an ID cannot be told from others in the same file, so it is not treated
        // as a repeat. The key needs the container, which is why SetMissingContainers runs before
        // this function.
        if (!e.attribute(QStringLiteral("ID")).isEmpty() && keys.contains(key)) {
            removed.insert(e.raw());
            continue;
        }
        keys.insert(key);
        TLeafInfo* leaf = leaves.value(key);
        if (leaf) {
            // The status is worked out again here, so the XML does not depend on a plan having
            // been made first.
            leaf->Status = GetLeafLifecycleStatus(Parse, leaf);
            if (IsSkippedStatus(leaf)) {
                removed.insert(e.raw());
                continue;
            }
        } else if (e.attribute(kOperation).trimmed().compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0) {
            // With no leaf in the model, the element's own operation is the one sign that it is a
            // delete leaf.
            removed.insert(e.raw());
            continue;
        }
        if (e.hasAttribute(kHref)) {
            const bool regionalFile = !regional && IsRegionalFileHref(e.attribute(kHref));
            if (regionalFile) {
                // Every sequence named its own regional file; the baseline has one.
                if (regionalLeafKept) {
                    removed.insert(e.raw());
                    continue;
                }
                regionalLeafKept = true;
                // Empty when no regional file was saved; the attribute then stays as it is.
                if (!regionalChecksum.isEmpty()) e.setAttribute(QStringLiteral("checksum"), regionalChecksum);
            }
            // The regional leaf is passed without its model leaf so that BaselineHref takes the
            // route ending in "m1/" plus the file name. The model's path would lead below a
            // sequence folder instead.
            e.setAttribute(kHref, BaselineHref(e, regionalFile ? nullptr : leaf, regional, ectdNum));
        }
        if (e.hasAttribute(kOperation)) e.setAttribute(kOperation, QStringLiteral("new"));
        // The reference to an earlier leaf goes, because a "new" leaf modifies none.
        e.removeAttribute(kModifiedFile);
        // Comes after BaselineHref, which may still need the container to build the address.
        e.removeAttribute(kContainer);
        kept << e;
    }
    // Kept leaves leave the leaves they sit in (deepest first, so each moves whole), then the
    // outermost removed leaves go with everything still inside them.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) UnnestLeaf(*it);
    // Removing an element takes its descendants with it. With just the outermost ones listed, no
    // element is handled after the one holding it is gone.
    QList<xml::Node> outermost;
    for (const xml::Node& e : elements) {
        if (!removed.contains(e.raw())) continue;
        bool inside = false;
        for (xml::Node p = e.parent(); p && p.isElement() && !inside; p = p.parent())
            inside = removed.contains(p.raw());
        if (!inside) outermost << e;
    }
    for (xml::Node& e : outermost) e.remove();
}

// Adjusts what regional files carry besides leaf elements: "doc-content" addresses and "property"
// elements that describe the lifecycle. It treats the elements below `element`, not `element`
// itself.
void RewriteRegionalExtras(const xml::Node& element, const QString& ectdNum)
{
    for (xml::Node child : element.childElements()) {
        const QString name = child.name();
        if (name == QLatin1String("doc-content") && child.hasAttribute(kHref)) {
            // Like the leaf hrefs of the regional file, the address becomes a relative path
            // without a module in front, because the file is written into "m1".
            child.setAttribute(kHref, paths::ToDiskPath(GetRelativePathFromURL(child.attribute(kHref), ectdNum)));
        } else if (name == QLatin1String("property") && child.hasAttribute(QStringLiteral("name"))) {
            const QString n = child.attribute(QStringLiteral("name"));
            if (n == QLatin1String("modified")) {
                // The counterpart of "modified-file" on a leaf. The loop moves on at once, as a
                // removed element must not be walked into.
                child.remove();
                continue;
            }
            if (n == QLatin1String("operation")) child.setText(QStringLiteral("new"));
        }
        // Leaf elements are not entered; RewriteLeaves deals with those.
        if (name != kLeaf) RewriteRegionalExtras(child, ectdNum);
    }
}

// Removes "container_file" from every element that still carries it (study leaves, sections).
void StripContainers(const xml::Node& element)
{
    // Has to run after RewriteLeaves, which needs the containers for its keys and addresses.
    for (xml::Node child : element.childElements()) {
        child.removeAttribute(kContainer);
        StripContainers(child);
    }
}

} // namespace

// The result is a single path part: " a/b\c " becomes "a_b_c" and ".." becomes "_", so the name
// neither adds a folder level nor climbs one.
QString ExportSubfolderName(const QString& Name)
{
    QString n = Name.trimmed();
    n.replace(QLatin1Char('/'), QLatin1Char('_'));
    n.replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String("..")) n = QStringLiteral("_");
    return n;
}

TExportOutcome RunExportCopies(const QList<TExportCopy>& Copies, const std::atomic<bool>* Stop,
                               const TExportProgress& Progress)
{
    TExportOutcome outcome;
    const int total = int(Copies.size());
    for (int i = 0; i < total; ++i) {
        // Reported before the entry is handled, so `i` is the number already dealt with. The stop
        // flag is read afterwards, so a callback that sets it ends the run before this entry.
        if (Progress) Progress(i, total);
        if (Stop && Stop->load()) {
            outcome.Canceled = true;
            break;
        }
        const TExportCopy& c = Copies[i];
        // This also protects a file written earlier in the same run: a second entry with the same
        // target counts as existing and does not overwrite it.
        if (QFileInfo::exists(c.Target)) {
            ++outcome.Existing;
            continue;
        }
        if (!QDir().mkpath(QFileInfo(c.Target).absolutePath())) {
            RecordFailure(outcome, c.Target, QStringLiteral("the folder cannot be created"));
            continue;
        }
        if (c.Download) {
            // The export's stop ends a download under way too.
            try {
                if (HttpPostToFile(c.Source, c.Target, Stop))
                    ++outcome.Written;
                else
                    RecordFailure(outcome, c.Target, QStringLiteral("the download failed: the reply is empty"));
            } catch (const EHttpError& e) {
                // A stop is not a failure: it marks the run canceled and leaves the loop. Other
                // HTTP errors are recorded, and the next entry follows.
                if (e.ErrorKind() == EHttpError::Stopped) {
                    outcome.Canceled = true;
                    break;
                }
                RecordFailure(outcome, c.Target, QStringLiteral("the download failed: ") + e.Message());
            }
            continue;
        }
        try {
            CopyFileBuffered(c.Source, c.Target);
            // Sizes are compared to catch a copy that ended early without an exception; the
            // contents are not compared.
            if (QFileInfo(c.Target).size() == QFileInfo(c.Source).size())
                ++outcome.Written;
            else
                RecordFailure(outcome, c.Target, QStringLiteral("the copy is incomplete"));
        } catch (const std::exception& e) {
            RecordFailure(outcome, c.Target, QString::fromUtf8(e.what()));
        }
    }
    // Three entries give (0,3), (1,3), (2,3) and finally (3,3). A canceled run skips the last
    // call, so it does not look finished.
    if (Progress && !outcome.Canceled) Progress(total, total);
    return outcome;
}

bool AddLeafCopy(TExportPlan& Plan, const TLeafInfo* Leaf, const QString& Root, const QString& RelativeTarget,
                 bool HandOff, const TLocationContext& Locations)
{
    // A target equal to the root is refused too: it would name the export folder itself and not a
    // file in it.
    const auto target = paths::SafeJoin(Root, RelativeTarget);
    if (!target || !paths::IsInsideFolder(*target, Root) || *target == paths::CleanPath(Root)) {
        Plan.Refused << Leaf->title + QStringLiteral(" (") + Leaf->xlink_href
                + QStringLiteral("): its path leaves the export folder");
        return false;
    }
    TExportCopy copy;
    copy.Target = *target;
    copy.Download = HandOff;
    if (HandOff) {
        // A download has no local file to check at this point; a bad address shows up when the
        // copies run.
        copy.Source = GetLeafURL(Leaf, Locations);
    } else {
        // The file on disk may be spelled with other letter case than the leaf's url, which
        // matters on file systems that tell the two apart.
        copy.Source = paths::ResolveCaseInsensitive(paths::ToDiskPath(Leaf->url));
        if (!IsOpenableLocalDocument(copy.Source, Locations)) {
            Plan.Refused << Leaf->title + QStringLiteral(" (") + Leaf->xlink_href
                    + QStringLiteral("): the document is missing or lies outside the application");
            return false;
        }
    }
    // Reached after the checks have passed, so a refused leaf leaves nothing in Copies. Callers
    // use the result to decide whether the target counts as planned.
    Plan.Copies << copy;
    return true;
}

TExportPlan PlanBaselineExport(TOpenedApplication& Parse, const QString& Folder, bool HandOff)
{
    TExportPlan plan;
    TApplicationInfo* app = Parse.ApplicationInfo;
    TSubmissionInfo* first = FirstSequence(Parse);
    // Without an application or a sequence the plan comes back empty, its Folder included.
    if (!app || !first) return plan;
    plan.Folder = paths::CleanPath(Folder) + QLatin1Char('/') + ExportSubfolderName(app->PhysicalFolderName);

    // The "util" folder beside the newest sequence's backbone, with everything in it.
    const QString seqFolder = SequenceFolderOf(first);
    const QString util = paths::ResolveCaseInsensitive(seqFolder + QStringLiteral("/util"));
    if (!HandOff && QFileInfo(util).isDir()) {
        // Hidden files are asked for explicitly, as QDir::Files alone would pass over them.
        QDirIterator it(util, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // A link may point outside the "util" folder, so it is not followed.
            if (QFileInfo(file).isSymLink()) continue;
            // The place below "util" is kept, because MovedDtdAddress points the DOCTYPEs there.
            const auto target =
                paths::SafeJoin(plan.Folder, QStringLiteral("util/") + QDir(util).relativeFilePath(file));
            if (target) plan.Copies << TExportCopy{file, *target, false};
        }
    }

    std::vector<TLeafInfo*> leaves;
    for (TSubmissionInfo* s : app->GetSubmissionList())
        for (const TItemNodeInfo* rec : s->ItemNodeInfoList)
            if (rec->NodeType == ntLeaf && rec->LeafInfo) leaves.push_back(rec->LeafInfo);
    // Several records can share one leaf. Sorting by pointer brings equal ones together for
    // std::unique; the order itself has no meaning.
    std::sort(leaves.begin(), leaves.end());
    leaves.erase(std::unique(leaves.begin(), leaves.end()), leaves.end());
    // Must come before the loop below, where IsSkippedStatus and the test for Japan read the
    // stored status.
    StoreLeafLifecycleStatuses(Parse, leaves, false);

    // Targets already in the plan. When several leaves point to one file, the first accepted leaf
    // supplies the copy.
    QSet<QString> planned;
    for (TSubmissionInfo* s : app->GetSubmissionList()) {
        for (const TItemNodeInfo* rec : s->ItemNodeInfoList) {
            if (rec->NodeType != ntLeaf || !rec->LeafInfo) continue;
            const TLeafInfo* leaf = rec->LeafInfo;
            if (IsSkippedStatus(leaf)) continue;
            // For Japan a current "new" leaf is taken from the sequence with the highest number.
            // If that is 3, such a leaf of sequence 1 is left out, while a current "replace" leaf
            // of sequence 1 stays in.
            if (app->Region == QLatin1String("jp") && leaf->operation == QLatin1String("new")
                && leaf->Status == lsCurrent && leaf->SubmInfo && leaf->SubmInfo->SequenceNumber < app->MaxSeqNum)
                continue;
            if (leaf->url.trimmed().isEmpty()) continue;
            const QString rel = paths::ToDiskPath(leaf->RelativePath());
            // "0003/m2/intro.pdf" goes to "m2/0003/m2/intro.pdf". The sequence folder inside keeps
            // equally named files of different sequences apart, and BaselineHref writes the same
            // path.
            const QString relTarget = ModuleOfRelativePath(rel) + QLatin1Char('/') + rel;
            if (planned.contains(relTarget)) continue;
            // A refused target is not marked, so a later leaf with the same target still gets its
            // own try.
            if (AddLeafCopy(plan, leaf, plan.Folder, relTarget, HandOff, TLocationContext::Of(&Parse)))
                planned.insert(relTarget);
        }
    }
    return plan;
}

void SetBaselineSequenceNumber(xml::Document& Document, const QString& Region, const QString& Version)
{
    const xml::Node root = Document.documentElement();
    if (!root) return;
    QString path;
    // Set where `path` leads to the envelope and not to the number itself; the "sequence" children
    // of each envelope found are then changed.
    bool childSequence = false;
    // The place of the number depends on the region and, for "us" and "ca", on the DTD version:
    // "3.2" takes the first "us" path, "3.3" the second.
    if (Region == QLatin1String("us"))
        path = Version < QLatin1String("3.3")
            ? QStringLiteral("/fda-regional:fda-regional/admin/application-information/submission/sequence-number")
            : QStringLiteral(
                "/fda-regional:fda-regional/admin/application-set/application/submission-information/sequence-number");
    else if (Region == QLatin1String("eu")) {
        path = QStringLiteral("/eu:eu-backbone/eu-envelope/envelope");
        childSequence = true;
    } else if (Region == QLatin1String("ca"))
        path = Version < QLatin1String("2.2")
            ? QStringLiteral("/hcsc:ectd/introduction/ectd-submission-info/sequence-number")
            : QStringLiteral("/hcsc_ectd/ectd-regulatory-transaction-information/sequence-number");
    else if (Region == QLatin1String("au"))
        path = QStringLiteral("/tga_ectd/au-envelope/sequence-number");
    else if (Region == QLatin1String("ch"))
        path = QStringLiteral("/ch:ch-backbone/ch-envelope/envelope/ectd-sequence");
    else if (Region == QLatin1String("tw"))
        path =
            QStringLiteral("/doh:doh/admin/applicant-information/application-information/submission/sequence-number");
    else if (Region == QLatin1String("gc")) {
        path = QStringLiteral("/gc:gc-backbone/gc-envelope/envelope");
        childSequence = true;
    } else if (Region == QLatin1String("za"))
        path = QStringLiteral("/mcc:za-backbone/za-envelope/ectd-sequence");
    else if (Region == QLatin1String("th"))
        path = QStringLiteral("/th_ectd/envelope/sequence");
    else if (Region == QLatin1String("jp")) {
        for (xml::Node id : root.selectNodes(QStringLiteral("/universal/document-identifier/doc-id"))) {
            const QString text = id.text();
            const int dash = text.indexOf(QLatin1Char('-'));
            // The part up to and including the first dash stays: "abc-0003" becomes "abc-0000".
            // Text without a dash becomes just "0000".
            id.setText((dash >= 0 ? text.left(dash + 1) : QString()) + QStringLiteral("0000"));
        }
        return;
    }
    // A region not listed above leaves the document unchanged.
    if (path.isEmpty()) return;
    QList<xml::Node> nodes;
    try {
        // An XPath with a namespace prefix cannot be evaluated when that prefix is unknown. Such
        // an error is logged and the number stays, so the rest of the file can still be written.
        nodes = root.selectNodes(path);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Export: the sequence number path cannot be read: ") + QString::fromUtf8(e.what()));
        return;
    }
    for (xml::Node n : nodes) {
        if (childSequence) {
            for (xml::Node seq : n.childElements(QStringLiteral("sequence"))) seq.setText(QStringLiteral("0000"));
        } else {
            n.setText(QStringLiteral("0000"));
        }
    }
}

void WriteBaselineXmlFiles(TOpenedApplication& Parse, const QString& AppFolder, TExportOutcome& Outcome)
{
    TApplicationInfo* app = Parse.ApplicationInfo;
    TSubmissionInfo* first = FirstSequence(Parse);
    if (!app || !first || !first->BackboneInfo) return;
    const bool jp = app->Region == QLatin1String("jp");
    const QString seqFolder = SequenceFolderOf(first);
    const QString ectdNum = Parse.BackboneInfoManager ? Parse.BackboneInfoManager->EctdNum : QString();
    const QHash<QString, TLeafInfo*> leaves = IndexLeaves(*app, ectdNum);
    const QString backboneFile = QFileInfo(first->BackboneInfo->BackboneUrl).fileName();
    const QString regionalName = QFileInfo(first->RegionXmlFileName).fileName();

    // The newest sequence's own files: their DOCTYPEs, the regional envelope, and for Japan the
    // documents themselves.
    xml::Document ownBackbone;
    // Whether this worked is seen later from isNull(); a file that did not load supplies neither
    // DOCTYPE nor fallback content.
    ownBackbone.load(paths::ResolveCaseInsensitive(first->BackboneInfo->BackboneUrl));
    xml::Document ownRegional;
    if (!first->RegionXmlFileName.isEmpty()) ownRegional.load(paths::ResolveCaseInsensitive(first->RegionXmlFileName));

    // The merged view is kept once the table of contents showed the current view (its backbone
    // not when the view was built from what the reading kept); otherwise it is merged here, made
    // ready as the view makes it.
    // The logical section order is the display's own: it merges repeated sections and hands their
    // attributes down to the leaves, which the DTD does not allow. A view kept with it is not
    // taken, and the merge made here goes without it.
    const bool logicalOrder = Parse.Options.ShowSectionInLogical;
    // For Japan both stay empty, which leads the code below to the sequence's own documents.
    QByteArray mergedBackbone = jp || logicalOrder ? QByteArray() : app->GetUnzippedBackboneStream();
    QByteArray mergedRegional = jp || logicalOrder ? QByteArray() : app->GetUnzippedRegionalStream();
    if (!jp && mergedBackbone.isEmpty()) {
        // The destructor puts the option back at the end of this block, also when building the
        // view throws. Otherwise the user's display setting would stay switched off.
        struct RestoreOrder {
            TOpenedApplication& parse;
            bool logical;
            ~RestoreOrder() { parse.Options.ShowSectionInLogical = logical; }
        } restoreOrder{Parse, logicalOrder};
        Parse.Options.ShowSectionInLogical = false;
        TMergedView view = BuildCurrentViewDocuments(Parse);
        if (!view.Backbone.isNull()) mergedBackbone = view.Backbone.toBytes(false);
        // A regional stream kept earlier has priority. A merged regional document whose root is
        // empty is not taken, so the sequence's own file is used instead.
        if (mergedRegional.isEmpty() && !view.Regional.isNull() && view.Regional.documentElement()
            && view.Regional.documentElement().firstChild())
            mergedRegional = view.Regional.toBytes(false);
    }

    // Regional first: the backbone's regional leaf takes its checksum.
    const QString regionalTarget = AppFolder + QStringLiteral("/m1/") + regionalName;
    // Stays empty when there is no regional file or saving it fails; RewriteLeaves then leaves the
    // checksum attribute alone.
    QString regionalChecksum;
    if (!regionalName.isEmpty()) {
        xml::Document regional;
        if (!mergedRegional.isEmpty()) {
            regional.loadFromBytes(mergedRegional, nullptr, first->RegionXmlFileName);
        } else if (!ownRegional.isNull()) {
            // A copy is rewritten, so the loaded document remains as the source of the envelope
            // and the DOCTYPE.
            regional.createRootCopyOf(ownRegional.documentElement());
        }
        xml::Node root = regional.documentElement();
        if (root) {
            // The newest sequence's envelope goes in first; its leaves are judged like the others.
            if (!jp && !ownRegional.isNull() && ownRegional.documentElement()) {
                xml::Node own = ownRegional.documentElement();
                // Done before the envelope is copied, so that it brings no comments along.
                xml::RemoveXMLComments(own);
                const xml::Node envelope = own.firstChildElement();
                const xml::Node current = root.firstChildElement();
                // A merged envelope (the envelopes of every sequence folded into one) gives way.
                if (envelope && current) {
                    root.insertCopyBefore(envelope, current);
                    // `current` marks the place for the insertion, so it goes afterwards. If its
                    // name differs it is not an envelope but content, and it stays behind the new
                    // envelope.
                    if (current.name() == envelope.name()) xml::Node(current).remove();
                } else if (envelope) {
                    // The root has no child elements, so there is nothing to insert before.
                    root.appendCopyOf(envelope);
                }
            }
            // Placed after the envelope went in, so that leaves copied with it get their container
            // too. Without it their keys would not match the model's leaves.
            SetMissingContainers(root, first->RegionXmlFileName);
            for (xml::Node child : root.childElements()) RewriteRegionalExtras(child, ectdNum);
            RewriteLeaves(Parse, root, leaves, true, QString());
            StripContainers(root);
            SetBaselineSequenceNumber(regional, app->Region, app->RegionDtdVersion);
            const auto [name, systemId] = DocType(ownRegional);
            SetDocType(regional, name,
                       MovedDtdAddress(systemId, first->RegionXmlFileName, seqFolder, regionalTarget, AppFolder));
            // Taken from the saved file, because the checksum must match the bytes on disk and not
            // the document in memory.
            if (SaveDocument(regional, regionalTarget, Outcome)) regionalChecksum = GetFileMD5(regionalTarget);
        }
    }

    xml::Document backbone;
    if (!mergedBackbone.isEmpty())
        backbone.loadFromBytes(mergedBackbone, nullptr, first->BackboneInfo->BackboneUrl);
    else if (!ownBackbone.isNull())
        backbone.createRootCopyOf(ownBackbone.documentElement());
    xml::Node root = backbone.documentElement();
    // A missing backbone is recorded as a failure, and the regional file written above stays in
    // place.
    if (!root) {
        RecordFailure(Outcome, AppFolder + QLatin1Char('/') + backboneFile, QStringLiteral("no backbone to write"));
        return;
    }
    SetMissingContainers(root, first->BackboneInfo->BackboneUrl);
    RewriteLeaves(Parse, root, leaves, false, regionalChecksum);
    StripContainers(root);
    const auto [name, systemId] = DocType(ownBackbone);
    const QString backboneTarget = AppFolder + QLatin1Char('/') + backboneFile;
    SetDocType(backbone, name,
               MovedDtdAddress(systemId, first->BackboneInfo->BackboneUrl, seqFolder, backboneTarget, AppFolder));
    SaveDocument(backbone, backboneTarget, Outcome);
}

// Plans the documents below one tree node by walking its rows, so what the tree shows decides what
// is exported.
TExportPlan PlanSectionExport(TOpenedApplication& Parse, TVirtualStringTree* Tree, TVirtualNode* Node,
                              const QString& Folder, bool HandOff)
{
    TExportPlan plan;
    if (!Tree || !Node || !Parse.ApplicationInfo) return plan;
    plan.Folder =
        paths::CleanPath(Folder) + QLatin1Char('/') + ExportSubfolderName(Parse.ApplicationInfo->AppFolderName);
    // The fills end with their rows in place (the export refuses to start inside another fill).
    LoadSubtree(Tree, Node);
    QSet<QString> planned;
    // A std::function, because the lambda has to call itself by name.
    const std::function<void(TVirtualNode*)> walk = [&](TVirtualNode* n) {
        for (TVirtualNode* c = n->FirstChild(); c; c = c->NextSibling()) {
            if (c->Data.NodeType == ntLeaf) {
                const TLeafInfo* leaf = c->Data.LeafInfo;
                if (leaf && Tree->IsVisible(c) && leaf->operation != QLatin1String("delete")
                    && !leaf->url.trimmed().isEmpty()) {
                    // Sections keep the plain relative path, such as "0003/m2/intro.pdf"; the
                    // module folder the baseline puts in front is not added.
                    const QString rel = paths::ToDiskPath(leaf->RelativePath());
                    if (!planned.contains(rel)
                        && AddLeafCopy(plan, leaf, plan.Folder, rel, HandOff, TLocationContext::Of(&Parse)))
                        planned.insert(rel);
                }
                // Rows below a leaf are walked even when the leaf itself was not taken, since each
                // is judged on its own.
                if (c->ChildCount() > 0) walk(c);
            } else if (c->Data.NodeType == ntSTFLeaf) {
                // Skips the node together with whatever lies below it.
                continue;
            } else if (Tree->IsVisible(c)) {
                walk(c);
            }
        }
    };
    // The walk begins with the children, so a document of `Node` itself is not added.
    walk(Node);
    return plan;
}
