#pragma once
// The main window's cross-reference and revision follow-ups: the background run that flags the
// leaves sharing a file (started when the table of contents is built, stopped before a tree is
// cleared and at exit), the "Cross-references" window and its commands (Report menu, tree menu,
// tab menu, folder-view menu), the run that marks the folder-view files leaves share (started
// when the folder view is built), and the tree click that refreshes the open revisions and cross-reference windows.

#include "foundation/DefineUnit.h"

#include <QObject>

class QAction;
class QTreeView;
class TCrossReferenceJobs;
class TFrmMain;
class TFrmReferrencedSF;
class TVirtualStringTree;
struct TVirtualNode;

class TCrossReferenceController : public QObject {
    Q_OBJECT
public:
    explicit TCrossReferenceController(TFrmMain& window);
    ~TCrossReferenceController() override;

    // The tree menu's command added here.
    QAction* LeafListreferrencedthesamefile1 = nullptr;

    TCrossReferenceJobs& Jobs() const { return *m_jobs; }
    TFrmReferrencedSF* Window() const { return m_frm; }

    // Report menu "Cross-references...": every leaf of the application that shares its file.
    void LeafListreferrencedsamefile1Click();
    // Tree menu "Leaves referencing the same file": the leaves sharing the focused item's file.
    void LeafListreferrencedthesamefile1Click();
    // Tab menu "Leaf List referenced the same file": those of the active tab's document.
    void LeafListreferencedthesamefile1Click();
    // Folder-view menu "Leaves referencing the same file": the leaves naming the focused file.
    void LeafListreferencedthesamefile2Click();
    // The same for the focused file of another file tree (the NeeS view).
    void LeafListreferencedthesamefile2Click(TVirtualStringTree* FileTree);
    // The folder view was built: its files shared by leaves are marked in the background.
    void StartFolderRun(TVirtualStringTree* FolderTree);
    // A click in the table-of-contents or sequence tree.
    void VSTeCTDTOCClick(TVirtualStringTree* Tree, TVirtualNode* Node);

    // Stops the run of a tree before it is cleared; Shutdown at exit.
    void Cancel(TVirtualStringTree* Tree);
    void Shutdown();

private:
    // Fills the window's list with the collection for `Asked` and shows or rebuilds it; an empty
    // result says so instead.
    void ShowCollection(PItemNodeInfo Asked, const QString& DisplayInfo, const QString* FromTag, QTreeView* Tree);
    // The window's list filled: shows or rebuilds the window; an empty list says so instead.
    void ShowFilledWindow();
    void UpdateMenu();
    bool IsFolderTree(const TVirtualStringTree* Tree) const;

    TFrmMain& m_window;
    TFrmReferrencedSF* m_frm = nullptr;
    TCrossReferenceJobs* m_jobs = nullptr;
};
