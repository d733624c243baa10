#pragma once
// The commands that change the filter state of the navigation trees: the module and reverse
// buttons, the review toggles, the subject-matter categories of the filter button's drop-down
// menu and "View this section only". Each command changes the host's filter state, then runs full
// passes over the affected trees (see trees/TreeFilters.h).
//
// The window hands in its trees and the few window-side steps (writing the configuration, the
// pictures of the buttons, its own resets) as callbacks. Main thread only.

#include <QObject>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;
class TTreeHost;
class TVirtualStringTree;
struct TVirtualNode;

// Fills `List` from a subject-matter category file: for every child element of the root, the
// names of all elements below it at any depth. A missing file leaves the list empty; a file that
// cannot be parsed is logged and leaves what was read.
void LoadSubjectMatterFilter(QStringList& List, const QString& FileName);
// The visibility of the first module-2 section (a section under a sequence or current-view node
// whose tag name starts with "m2"); false when there is none.
bool IsModule2NodeVisible(const TVirtualStringTree* Tree);
// Keeps `Node` (a section or sequence node) with its subtree and ancestors: every other loaded
// node of `Tree` goes into the host's HiddenBySectionOnly(). FilteredSectionsNameList is emptied.
void CollectSectionOnlyNodes(TTreeHost& Host, TVirtualNode* Node, TVirtualStringTree* Tree);
// Ends "View this section only" for the tree (`IsToc`: the table of contents, otherwise the
// sequence tree).
void ClearViewSectionOnlyFilterStatus(TTreeHost& Host, TVirtualStringTree* Tree, bool IsToc);

class TFilterCommands : public QObject {
    Q_OBJECT
public:
    enum TCategory { smAdministrative = 0, smCMC = 1, smNonClinical = 2, smClinical = 3, smPromotional = 4 };

    TFilterCommands(TTreeHost& Host, QObject* Parent);

    // ---- What the window supplies ----
    std::function<TVirtualStringTree*()> TocTree;
    std::function<TVirtualStringTree*()> SequenceTree;
    // The region of the open application ("" when none).
    std::function<QString()> Region;
    std::function<void()> WriteConfig;
    std::function<void(bool)> SetFilterSettingsBtnStatus;
    std::function<void()> UpdateModuleFilterButtons;
    // The window's ResetToCurrentView and ResetAllFilters (they also reset its controls).
    std::function<void()> ResetToCurrentView;
    std::function<void()> ResetAllFilters;
    // The full pass over the activity view's open group (DoAllAVFilters).
    std::function<void(bool)> ActivityFilters;
    // Shown or hidden: the view-mode panels that name the applied category.
    std::function<void(const QString&)> ShowViewMode;

    // The drop-down menu of the filter buttons (PMFilters).
    QMenu* Menu() const { return PMFilters; }
    QAction* CategoryAction(int Kind) const { return m_categories[Kind]; }
    QAction* ShowAllAction() const { return mniSubjectMatterAll; }

    // tbM1Click: tags 1-5 toggle a module, tag 6 (reverse) toggles all five and empties the
    // section filter.
    void ModuleButtonClick(int Tag);
    // tbtnFNotReviewedClick: tag 1-5 pressed or released.
    void ReviewToggleClick(int Tag, bool Pressed);
    // The category handlers; false when refused (another category is being applied).
    bool SubjectMatterClick(int Kind);
    bool SubjectMatterAllClick();
    // Viewthissectiononly1Click for the table of contents (`IsToc`) or the sequence tree:
    // on the focused node, or off when the mode is on for that tree.
    void ViewThisSectionOnlyClick(bool IsToc);
    bool IsSectionOnly(bool IsToc) const;
    // The filter buttons went off: no category stays checked, "Show All" is.
    void CheckShowAll() { CheckCategory(mniSubjectMatterAll); }

private:
    void RunPasses();
    void CheckCategory(QAction* Checked);

    TTreeHost& m_host;
    QMenu* PMFilters = nullptr;
    QAction* m_categories[5] = {};
    QAction* mniSubjectMatterAll = nullptr;
};
