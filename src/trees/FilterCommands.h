#pragma once
// The commands that change the filter state of the navigation trees: the module and reverse
// buttons, the review toggles, the subject-matter categories of the filter button's drop-down
// menu and "View this section only". Each command changes the host's filter state, then runs full
// passes over the affected trees (see trees/TreeFilters.h).
//
// The window serves its trees and the few window-side steps (writing the configuration, the
// pictures of the buttons, its own resets) as the commands' host. Main thread only.

#include <QObject>
#include <QStringList>

#include <functional>

class QAction;
class QMenu;
class TCommandRegistry;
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

// What the filter commands ask of the window around the trees.
class TFilterCommandsHost {
public:
    virtual ~TFilterCommandsHost() = default;
    // The table of contents and the sequence tree (null: none).
    virtual TVirtualStringTree* TocTree() const = 0;
    virtual TVirtualStringTree* SequenceTree() const = 0;
    // The region of the open application ("" when none).
    virtual QString Region() const = 0;
    // Writes the configuration to the user's file.
    virtual void WriteConfig() = 0;
    // The filter buttons show the filter on or off; the module buttons show the module flags.
    virtual void SetFilterSettingsBtnStatus(bool On) = 0;
    virtual void UpdateModuleFilterButtons() = 0;
    // The window's ResetToCurrentView and ResetAllFilters (they also reset its controls).
    virtual void ResetToCurrentView() = 0;
    virtual void ResetAllFilters() = 0;
    // The full pass over the activity view's open group, when there is one.
    virtual void ActivityFilters(bool Full) = 0;
    // The view-mode panels name the applied category; an empty name hides them.
    virtual void ShowViewMode(const QString& Category) = 0;
    // The sequence tree's page is in front (else the table of contents' page is meant).
    virtual bool SequencesInFront() const = 0;
};

class TFilterCommands : public QObject {
    Q_OBJECT
public:
    enum TCategory { smAdministrative = 0, smCMC = 1, smNonClinical = 2, smClinical = 3, smPromotional = 4 };

    // The commands change the filter state of `Host` (the trees' state) and ask `Window` for the
    // rest. With `Commands`, "View this section only" of the tree menu is made here and
    // registered there.
    TFilterCommands(TTreeHost& Host, TFilterCommandsHost& Window, QObject* Parent,
                    TCommandRegistry* Commands = nullptr);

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
    TFilterCommandsHost& m_windowHost;
    QMenu* PMFilters = nullptr;
    QAction* m_categories[5] = {};
    QAction* mniSubjectMatterAll = nullptr;
};
