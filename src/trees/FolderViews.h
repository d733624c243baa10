#pragma once
// The two pages of the navigation pane that show files as they lie on disk: the folder view of
// the open application or sequence, and the cumulative view of a NeeS folder, which merges the
// folders of all its sequence folders into one tree (a folder met at the same place in several
// sequences shows once; each file shows with the number of the sequence it comes from).
//
// Folder scans list entries sorted by name ignoring case and never follow a symbolic link to a
// folder (such a link is left out), so a link loop cannot make a scan endless.

#include "foundation/ItemNodeInfo.h"
#include "foundation/ModelEnums.h"
#include "trees/VirtualTree.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TTreeHost;

// One entry of a folder listing.
struct TFolderEntry {
    QString Name;
    QString Path; // the folder + "/" + name
    bool IsDir = false;
};
// The entries of `Folder` ("." and ".." left out, symbolic links to folders left out), sorted by
// name ignoring case; with `DirsFirst` the folders come before the files. None for a folder that
// does not exist.
std::vector<TFolderEntry> ListFolderEntries(const QString& Folder, bool DirsFirst);

// Sets the host's NeeS flag of a table-of-contents PDF name ("ctd-toc.pdf", "m1-toc.pdf" ..
// "m5-toc.pdf", any case); false for any other name.
bool MarkNeeSTocPdf(const QString& FileName, TTreeHost& Host);

// Adds a folder node for `Path` (below the first node, or as the first node of an empty tree)
// with its contents (AddFolderToTree), and expands the first node. Nothing for a blank path.
void AddFolderToFolderView(TVirtualStringTree* Tree, const QString& Path, TTreeHost& Host);

// ---- NeeS cumulative view ----
using TNeESList = std::vector<std::unique_ptr<TNeESCumulative>>;

// Places an entry in the structure: a duplicate is dropped (false), else it goes below the folder
// entry it was found in, or to the end of the top-level list.
bool InsertNeESEntry(std::unique_ptr<TNeESCumulative> Entry, TNeESList& List);
// Scans one folder of a sequence into the structure (depth, relative prefix with "\", the text
// of the parent, the sequence number).
void ScanNeESFolder(int Depth, TNeESList& List, const QString& Prefix, const QString& ParentText,
                    const QString& SequenceNum, const QString& Folder, bool SingleSequence);
// Fills `List` (emptied first) from a NeeS folder: a folder of sequence folders (`btNeeSApp`) or
// one sequence folder (`btNeeSSubm`).
void CollectNeESStructure(const QString& Folder, TBackboneType Type, TNeESList& List);
// Nodes for the entries of `List` below `Node`; the nodes point at the entries.
void AddNeESStructureNodes(TVirtualStringTree* Tree, TVirtualNode* Node, const TNeESList& List);
// Sets the host's NeeS flags from the table-of-contents PDFs anywhere below `Folder`.
void DetectNeESTocPdfs(const QString& Folder, TTreeHost& Host);
// Clears and builds the NeeS tree: a root node, the structure below it, the root expanded; the
// flags detected. `List` keeps the entries the nodes point at.
void BuildNeESCumulativeView(TVirtualStringTree* Tree, const QString& Folder, TBackboneType Type, TNeESList& List,
                             TTreeHost& Host);

// Text, pictures and colours of the folder and NeeS trees.
class TFolderDisplay : public TTreeDisplay {
public:
    // `Region`: the open application's region (shared files are not marked for "jp"). `NeeSFolder`:
    // whether the open folder has a NeeS table of contents; its files then name the folder they
    // were found in whatever its name, while a plain folder of files names only sequence numbers.
    explicit TFolderDisplay(std::function<QString()> Region, std::function<bool()> NeeSFolder = {})
        : m_region(std::move(Region)), m_neesFolder(std::move(NeeSFolder))
    { }
    QString GetText(TVirtualStringTree* tree, TVirtualNode* node) override;
    int GetImageIndex(TVirtualStringTree* tree, TVirtualNode* node, bool expanded) override;
    TNodePaint GetPaint(TVirtualStringTree* tree, TVirtualNode* node, bool focused, bool selected) override;

private:
    std::function<QString()> m_region;
    std::function<bool()> m_neesFolder;
};
