#pragma once
// Stepping from the document of the active content tab to the next or previous document of the
// tree it came from: the "Prev" and "Next" buttons on the document panel at the right of the
// tabs. The walk takes leaves, plain files and study leaves in tree order, skips nodes the
// filters hide, opens study composites (and other nodes filled on first expansion) met on the
// way, and opens the document found as a double click in the tree does: the tab that already
// shows it becomes active, otherwise a new tab opens.
//
// The panel shows while the active tab holds a leaf or a study leaf (a plain file of a NeeS
// folder too) and hides otherwise.

#include "foundation/ItemNodeInfo.h"
#include "trees/TreeRow.h"

#include <QObject>

#include <functional>

class QFrame;
class QToolBar;
class QToolButton;
class QWidget;
class TDocumentTabs;
class TVirtualStringTree;
struct TVirtualNode;

class TDocumentStepping : public QObject {
    Q_OBJECT
public:
    // The trees a plain file steps through: the NeeS table of contents and the folder tree.
    struct TPlainFileTrees {
        std::function<TVirtualStringTree*()> NeeS;
        std::function<TVirtualStringTree*()> Folders;
    };

    // `JumpToNode` is the window's node last opened from a tree, read and written by the walk.
    TDocumentStepping(TDocumentTabs& Tabs, TVirtualNode*& JumpToNode, TPlainFileTrees Trees, QWidget* PanelParent);

    // The panel ("pnDockNotesTasks"), for the window to place.
    QFrame* Panel() const { return pnDockNotesTasks; }

    void tbtnDocNextClick();
    void tbtnDocPreClick();
    // The neighbouring document of the active tab's one, focused in its tree; null when none.
    PItemNodeInfo GetNextItemNodeInfo();
    PItemNodeInfo GetPreviousItemNodeInfo();
    void SetDocPrevNextEnabled(bool Enabled);
    // Shows or hides the panel for the item of the active tab.
    void FollowActiveTab();

private:
    // The tree and start node of the walk for the active tab; false when there is none.
    bool WalkStart(TVirtualStringTree*& Tree, TVirtualNode*& Start) const;
    PItemNodeInfo Step(bool Forward);
    // Takes the node as the document reached.
    PItemNodeInfo Reach(TVirtualStringTree* Tree, TVirtualNode* Node);
    // Opens the item reached, its tab keeping the row it was reached at.
    void Open(PItemNodeInfo Item, const TTreeRow& Row);

    TDocumentTabs& m_tabs;
    TVirtualNode*& m_jumpToNode;
    TPlainFileTrees m_trees;
    TTreeRow m_reached; // the row the last step reached
    QFrame* pnDockNotesTasks = nullptr;
    QToolBar* tbarDocSteps = nullptr;
    QToolButton* tbtnDocPre = nullptr;
    QToolButton* tbtnDocNext = nullptr;
};
