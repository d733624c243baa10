#pragma once
// The main window's cross-reference and revision follow-ups: the background run that flags the
// leaves sharing a file (started when the table of contents is built, stopped before a tree is
// cleared and at exit), the "Cross-references" window and its commands (Report menu, tree menu,
// tab menu, folder-view menu), the run that marks the folder-view files leaves share (started
// when the folder view is built), and the tree click that refreshes the open revisions and cross-reference windows.
// What it needs of the main window goes through TCrossReferenceHost.

#include "foundation/ItemNodeInfo.h"
#include "trees/NavigationPane.h"

#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QTreeView;
class TCrossReferenceJobs;
class TFrmReferrencedSF;
class TFrmSubmissionHistory;
class TMainWindowServices;
class TTreeHost;
class TVirtualStringTree;
struct TVirtualNode;

class TCrossReferenceHost {
public:
    virtual ~TCrossReferenceHost() = default;

    // The window's services: the document shown, the status line.
    virtual TMainWindowServices& Services() = 0;
    // The trees' shared state: the line naming the application, the view type, the building
    // flags, and the leaves the run found (CrossReferencedLeaves()).
    virtual TTreeHost& TreeState() = 0;
    // The tree of a kind the cross-reference commands work on (the table of contents, the
    // sequences, the folders or the study outline).
    virtual TVirtualStringTree* Tree(TTreeKind Which) = 0;
    virtual bool IsPageShown(TNavigationPane::TPage Page) = 0;
    virtual bool IsPageVisible(TNavigationPane::TPage Page) = 0;
    virtual void ShowPage(TNavigationPane::TPage Page) = 0;
    // The navigation pane comes back when hidden or collapsed.
    virtual void RestoreNavigation() = 0;
    // The record of the active content tab; null without one.
    virtual PItemNodeInfo ActiveTabRecord() = 0;
    // The tree the active tab's document was opened from; null when none.
    virtual QTreeView* ActiveTabTree() { return nullptr; }
    // Shows the document of `Record`: its tab when one is open, else a new tab.
    // Opens the record's document; `Tree`: the tree the record is listed for, kept with its tab.
    virtual void ShowRecordDocument(PItemNodeInfo Record, QTreeView* Tree) = 0;
    // The revisions window; null when the window has none.
    virtual TFrmSubmissionHistory* RevisionsWindow() = 0;
    // The "Cross-references" window, the table-of-contents popup (its item of these commands
    // follows the focused node each time it is about to show) and the tab menu's command; each
    // null when the window has none. Asked once, when the controller is made.
    virtual TFrmReferrencedSF* CrossReferencesWindow() = 0;
    virtual QMenu* TreeMenu() = 0;
    virtual QAction* TabMenuCommand() = 0;
};

class TCrossReferenceController : public QObject {
    Q_OBJECT
public:
    // The Report menu's "&Cross-references..." and the tree menu's command are made here and
    // registered in the host's commands ("Report.CrossReferences",
    // "TreeMenu.LeavesReferencingSameFile").
    TCrossReferenceController(TCrossReferenceHost& Host, QObject* Parent);
    ~TCrossReferenceController() override;

    // The tree menu's command made here.
    QAction* LeafListreferrencedthesamefile1 = nullptr;

    TCrossReferenceJobs& Jobs() const { return *m_jobs; }
    TFrmReferrencedSF* Window() const;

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
    // The table of contents was built: the run starts over it (its result also flags the
    // sequence tree).
    void CurrentViewFilled(TVirtualStringTree* Tree);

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
    // The table of contents or the sequence tree when its page is in front; null otherwise.
    TVirtualStringTree* ShownTree() const;
    bool IsFolderTree(const TVirtualStringTree* Tree) const;

    TCrossReferenceHost& m_host;
    QPointer<TFrmReferrencedSF> m_frm;
    TCrossReferenceJobs* m_jobs = nullptr;
};
