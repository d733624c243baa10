#include "trees/FolderViews.h"

#include "common/FileKinds.h"
#include "foundation/LangModule.h"
#include "common/ProgramLog.h"
#include "parsing/ParseModule.h"
#include "trees/TreeHost.h"
#include "trees/TreeOperations.h"
#include "parsing/DisplayFormatting.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

QString WithoutTrailingSlash(QString path)
{
    while (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))) path.chop(1);
    return path;
}

// The last four characters of a folder path: the sequence number of a single NeeS sequence.
QString LastFour(const QString& folder) { return WithoutTrailingSlash(folder).right(4); }

std::unique_ptr<TNeESCumulative> NewEntry(TLevelType type, const QString& sequence, const QString& parentText,
                                          const QString& name, int depth, const QString& relative, const QString& abs)
{
    auto e = std::make_unique<TNeESCumulative>();
    e->LevelType = type;
    e->SequenceNum = sequence;
    e->ParentLevelDisplayStr = parentText;
    e->DisplayString = name;
    e->LevelDepth = depth;
    e->RelativePath = relative;
    e->ABSPath = abs;
    return e;
}

QString DirectoryPart(const QString& relative)
{
    const int at = relative.lastIndexOf(QLatin1Char('\\'));
    return at < 0 ? QString() : relative.left(at);
}

bool IsDuplicate(const TNeESCumulative& tried, const TNeESCumulative& entry, bool filesToo)
{
    if (tried.LevelType == ltFolder && entry.LevelType == ltFolder)
        return tried.DisplayString == entry.DisplayString && tried.LevelDepth == entry.LevelDepth
            && tried.RelativePath == entry.RelativePath;
    if (filesToo && tried.LevelType == ltFile && entry.LevelType == ltFile) return tried.ABSPath == entry.ABSPath;
    return false;
}

bool IsParent(const TNeESCumulative& tried, const TNeESCumulative& entry)
{
    return tried.LevelType == ltFolder && entry.ParentLevelDisplayStr == tried.DisplayString
        && tried.LevelDepth + 1 == entry.LevelDepth && DirectoryPart(entry.RelativePath) == tried.RelativePath;
}

enum class Placed { No, Dropped, Added };

// The two tests over one list of child entries, then the child lists of its entries in turn.
Placed PlaceBelow(TNeESList& list, std::unique_ptr<TNeESCumulative>& entry)
{
    for (auto& tried : list) {
        if (IsDuplicate(*tried, *entry, false)) return Placed::Dropped;
        // A folder its parent already holds is not listed twice.
        if (IsParent(*tried, *entry)) return tried->AddToChildList(entry) ? Placed::Added : Placed::Dropped;
    }
    for (auto& tried : list)
        if (!tried->ChildList.empty()) {
            const Placed p = PlaceBelow(tried->ChildList, entry);
            if (p != Placed::No) return p;
        }
    return Placed::No;
}

} // namespace

std::vector<TFolderEntry> ListFolderEntries(const QString& Folder, bool DirsFirst)
{
    std::vector<TFolderEntry> out;
    QDir dir(Folder);
    if (Folder.isEmpty() || !dir.exists()) return out;
    const QFileInfoList infos =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& info : infos) {
        if (info.isSymLink() && info.isDir()) {
            WriteLog(QStringLiteral("A link to a folder is not followed: ") + info.filePath());
            continue;
        }
        if (!info.isDir() && !info.isFile()) continue;
        out.push_back({info.fileName(), info.filePath(), info.isDir()});
    }
    std::stable_sort(out.begin(), out.end(), [DirsFirst](const TFolderEntry& a, const TFolderEntry& b) {
        if (DirsFirst && a.IsDir != b.IsDir) return a.IsDir;
        const int c = QString::compare(a.Name, b.Name, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : QString::compare(a.Name, b.Name, Qt::CaseSensitive) < 0;
    });
    return out;
}

bool MarkNeeSTocPdf(const QString& FileName, TTreeHost& Host) { return Host.NoteNeeSTocPdf(FileName); }

void AddFolderToFolderView(TVirtualStringTree* Tree, const QString& Path, TTreeHost& Host)
{
    if (Path.trimmed().isEmpty()) return;
    TTreeUpdateScope update(Tree);
    TVirtualNode* node = AddKindNode(Tree, Tree->GetFirst(), ntPhysicsFolder);
    auto info = std::make_unique<TPhysicsFolderInfo>();
    const QString path = WithoutTrailingSlash(Path);
    info->LongFolderName = path;
    const QFileInfo fi(path);
    info->FolderName = fi.exists() && !fi.fileName().isEmpty() ? fi.fileName() : Path;
    node->Data.PhysicsFolderInfo = info.get();
    node->OwnedObject = std::move(info);
    AddFolderToTree(Host, Tree, node, path, path);
    Tree->SetExpanded(Tree->GetFirst(), true);
}

// ---- NeeS ----

bool InsertNeESEntry(std::unique_ptr<TNeESCumulative> Entry, TNeESList& List)
{
    if (!Entry) return false;
    if (List.empty()) {
        List.push_back(std::move(Entry));
        return true;
    }
    for (auto& tried : List) {
        if (IsDuplicate(*tried, *Entry, true)) return false;
        if (IsParent(*tried, *Entry)) return tried->AddToChildList(Entry) != nullptr;
    }
    for (auto& tried : List)
        if (!tried->ChildList.empty()) {
            const Placed p = PlaceBelow(tried->ChildList, Entry);
            if (p == Placed::Dropped) return false;
            if (p == Placed::Added) return true;
        }
    List.push_back(std::move(Entry));
    return true;
}

void ScanNeESFolder(int Depth, TNeESList& List, const QString& Prefix, const QString& ParentText,
                    const QString& SequenceNum, const QString& Folder, bool SingleSequence)
{
    const QString folder = WithoutTrailingSlash(Folder);
    if (!QFileInfo(folder).isDir()) return;
    const QString prefix = Prefix.endsWith(QLatin1Char('\\')) ? Prefix : Prefix + QLatin1Char('\\');
    for (const TFolderEntry& e : ListFolderEntries(folder, false)) {
        const QString relative = prefix + e.Name;
        if (e.IsDir) {
            if (SingleSequence && e.Name.toLower() == QLatin1String("docs")) continue;
            InsertNeESEntry(NewEntry(ltFolder, SequenceNum, ParentText, e.Name, Depth, relative, e.Path), List);
            // Its contents are scanned also when the folder itself was already listed.
            ScanNeESFolder(Depth + 1, List, relative, e.Name, SequenceNum, e.Path, SingleSequence);
        } else {
            if (QFileInfo(e.Name).suffix().toLower() == QLatin1String("onw")) continue;
            // The opened folder's own hand-off files are no documents.
            if (Depth == 1 && SingleSequence && e.Name.endsWith(QLatin1String(".toc"))) continue;
            InsertNeESEntry(NewEntry(ltFile, SequenceNum, ParentText, e.Name, Depth, relative, e.Path), List);
        }
    }
}

void CollectNeESStructure(const QString& Folder, TBackboneType Type, TNeESList& List)
{
    List.clear();
    const QString folder = WithoutTrailingSlash(Folder);
    if (!QFileInfo(folder).isDir()) return;
    for (const TFolderEntry& e : ListFolderEntries(folder, false)) {
        if (e.IsDir) {
            if (e.Name.toLower() == QLatin1String("docs")) continue;
            if (Type == btNeeSApp) {
                ScanNeESFolder(1, List, QString(), e.Name, e.Name, e.Path, false);
            } else {
                const QString s = LastFour(folder);
                ScanNeESFolder(1, List, QString(), s, s, folder, true);
                break;
            }
        } else {
            const QString suffix = QFileInfo(e.Name).suffix();
            if (suffix == QLatin1String("toc") || suffix == QLatin1String("onw")
                || suffix.toLower() == QLatin1String("onw"))
                continue;
            const QString s = LastFour(folder);
            InsertNeESEntry(NewEntry(ltFile, s, s, e.Name, 1, QStringLiteral("\\") + e.Name, e.Path), List);
        }
    }
}

void AddNeESStructureNodes(TVirtualStringTree* Tree, TVirtualNode* Node, const TNeESList& List)
{
    for (const auto& entry : List) {
        if (entry->LevelType == ltFile) {
            TVirtualNode* n = AddKindNode(Tree, Node, ntPhysicsFile);
            auto info = std::make_unique<TPhysicsFileInfo>();
            info->LongFileName = entry->ABSPath;
            info->FileName = entry->DisplayString;
            n->Data.PhysicsFileInfo = info.get();
            n->Data.ANeESObj = entry.get();
            n->Data.isUnderCurrentView = true;
            n->OwnedObject = std::move(info);
        } else {
            TVirtualNode* n = AddKindNode(Tree, Node, ntPhysicsFolder);
            auto info = std::make_unique<TPhysicsFolderInfo>();
            info->LongFolderName = entry->ABSPath;
            info->FolderName = entry->DisplayString;
            n->Data.PhysicsFolderInfo = info.get();
            n->Data.ANeESObj = entry.get();
            n->Data.isUnderCurrentView = true;
            n->OwnedObject = std::move(info);
            AddNeESStructureNodes(Tree, n, entry->ChildList);
        }
    }
}

void DetectNeESTocPdfs(const QString& Folder, TTreeHost& Host)
{
    auto all = [&Host] { return Host.HasEveryNeeSTocPdf(); };
    for (const TFolderEntry& e : ListFolderEntries(WithoutTrailingSlash(Folder), false)) {
        if (e.IsDir)
            DetectNeESTocPdfs(e.Path, Host);
        else
            MarkNeeSTocPdf(e.Name, Host);
        if (all()) return;
    }
}

void BuildNeESCumulativeView(TVirtualStringTree* Tree, const QString& Folder, TBackboneType Type, TNeESList& List,
                             TTreeHost& Host)
{
    Tree->Clear();
    List.clear();
    if (Folder.trimmed().isEmpty()) return;
    TTreeUpdateScope update(Tree);
    TVirtualNode* root = AddKindNode(Tree, nullptr, ntPhysicalNeES);
    auto info = std::make_unique<TPhysicsFolderInfo>();
    info->FolderName = LangText("ectd.cumulative.view");
    info->LongFolderName = WithoutTrailingSlash(Folder);
    root->Data.PhysicsFolderInfo = info.get();
    root->OwnedObject = std::move(info);
    CollectNeESStructure(Folder, Type, List);
    AddNeESStructureNodes(Tree, root, List);
    Tree->SetExpanded(Tree->GetFirst(), true);
    DetectNeESTocPdfs(Folder, Host);
}

// ---- Display ----

QString TFolderDisplay::GetText(TVirtualStringTree*, TVirtualNode* node)
{
    const TItemNodeInfo& r = node->Data;
    switch (r.NodeType) {
    case ntPhysicalNeES:
        return LangText("ectd.cumulative.view");
    case ntPhysicsFolder:
        return r.PhysicsFolderInfo ? r.PhysicsFolderInfo->FolderName : QString();
    case ntPhysicsFile:
        if (!r.PhysicsFileInfo) return QString();
        // A file of a NeeS folder names the sequence folder it lies in, whatever that folder's
        // name ("summary.pdf (NAPP)"); in a plain folder of files only a sequence number is named.
        if (r.ANeESObj && ((m_neesFolder && m_neesFolder()) || IsFourDigitName(r.ANeESObj->SequenceNum)))
            return r.PhysicsFileInfo->FileName + QStringLiteral(" (") + r.ANeESObj->SequenceNum + QLatin1Char(')');
        return r.PhysicsFileInfo->FileName;
    default:
        return QString();
    }
}

int TFolderDisplay::GetImageIndex(TVirtualStringTree*, TVirtualNode* node, bool expanded)
{
    const TItemNodeInfo& r = node->Data;
    switch (r.NodeType) {
    case ntPhysicalNeES:
        return expanded ? 28 : 27;
    case ntPhysicsFolder:
        if (r.ANeESObj) return expanded ? 1 : 0;
        // The closed folder has a picture of its own beside the open one (48 is the picture of a
        // Croatian application).
        return expanded ? 49 : 50;
    case ntPhysicsFile:
        return r.PhysicsFileInfo ? ::GetImageIndex(r.PhysicsFileInfo->LongFileName) : -1;
    default:
        return -1;
    }
}

TNodePaint TFolderDisplay::GetPaint(TVirtualStringTree* tree, TVirtualNode* node, bool focused, bool)
{
    TNodePaint paint;
    const TItemNodeInfo& r = node->Data;
    if (r.NodeType == ntPhysicsFile && !r.ANeESObj && r.PhysicsFileInfo && r.PhysicsFileInfo->referSameFile && !focused
        && m_region && m_region() != QLatin1String("jp"))
        paint.Parts.push_back({GetText(tree, node), QColor(Qt::magenta), QColor(), false});
    return paint;
}
