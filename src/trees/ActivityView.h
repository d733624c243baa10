#pragma once
// The "Regulatory Activity View" page: sequences that together form one unit of approval (a first
// application and its amendments) shown as one group each, every group with a tree of its own
// whose root is a current view merged from the activity's sequences only.
//
// Which sequences belong together is read from the regional data: the related-sequence lists of
// the EU and Swiss envelopes, the application set of US 3.3, the related sequence numbers of the
// other regions. The activity of a sequence is every sequence that points at it or at another
// member, repeated until nothing more joins (and the sequences it names itself).
//
// A group is known by its object: removing one never touches another. Each group owns its
// activity record (a TApplicationInfo listing the open application's own sequences, which it
// never frees); the group's tree goes first when the group goes.
//
// Main thread only.

#include "foundation/DefineUnit.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;
class QWidget;
class TDmParse;
class TTocDisplay;
class TTreeHost;
class TVirtualStringTree;
struct TVirtualNode;

// The two parts of a sequence's activity key and the key text.
struct TActivityKey {
    QString Numbers;
    QString Sequence;
    QString Text;
};
// The key of sequence `S`: by its region, the application numbers and the sequence of its first
// EU or Swiss envelope (an EU or Swiss sequence without one has an empty key), the submission
// identifier ("ca") or the application number, and its own sequence number.
TActivityKey ActivityKeyOf(const TDmParse& Parse, const TSubmissionInfo* S);

// The activity of `S` among the sequences of the open application `App`: a new application
// record holding the members (the application's own sequence objects), its region and key.
std::unique_ptr<TApplicationInfo> MakeActivity(const TDmParse& Parse, const TApplicationInfo& App, TSubmissionInfo* S);
// The EU start set: every sequence of `App` listed as related in one of S's EU envelopes joins.
void AddRelatedSequences(const TApplicationInfo& App, TApplicationInfo& Activity, const TSubmissionInfo* S);

// The caption of an activity: the key text of its lowest member, then " <" + that member's
// submission date + " " + its submission type(s) + ">". `Hint` gets the lowest member's sequence
// part of the key.
QString ActivityCaption(const TDmParse& Parse, const TApplicationInfo& Activity, QString* Hint = nullptr);

// The page's controller.
class TActivityView : public QObject {
    Q_OBJECT
public:
    // Puts the group bar on `Page` below `Instruction` (shown while there is no group); `Switch`
    // is the page's current/cumulative button.
    TActivityView(TTreeHost& Host, QWidget* Page, QLabel* Instruction, QToolButton* Switch, QObject* Parent);
    ~TActivityView() override;

    // Shows the activity of `S`: opens the group that holds it, or makes a new group, opens it
    // and fills its tree.
    void BuildActivityView(TSubmissionInfo* S);
    // Every group removed and built again from its sequences.
    void ReBuildActivityView();
    // Every group removed (a new open, the window's end).
    void Clear();
    // Removes the group of `Tree` (nothing when no group has that tree).
    void RemoveGroupOfTree(TVirtualStringTree* Tree);
    // The popup command of a group's caption: removes the group last right-clicked.
    void RemovefromActivityView1Click();
    // The switch between the current and the cumulative view of the activity trees.
    void miAVSwitchToClick();
    // Expand All and Collapse All of the activity popup, on the open group's focused node.
    void miAVExpandAllClick();
    void miAVCollapseAllClick();

    int GroupCount() const { return int(m_groups.size()); }
    QString GroupCaption(int Index) const;
    QString GroupHint(int Index) const;
    TVirtualStringTree* GroupTree(int Index) const;
    const TApplicationInfo* GroupActivity(int Index) const;
    // The caption button of a group (a right click on it offers the remove command).
    QToolButton* GroupHeader(int Index) const;
    // Opens group `Index` (the others close).
    void OpenGroup(int Index);
    int OpenGroupIndex() const;
    QList<TVirtualStringTree*> GetAllAVTrees() const;
    // The tree of the open group; null when no group is open.
    TVirtualStringTree* GetAVTreeInOpened() const;
    // Sequence numbers shown in some group (entries stay when groups go).
    const QStringList& SequenceInAVList() const { return m_sequenceInAVList; }

    QMenu* PMRemoveAVItem() const { return m_removeMenu; }
    QMenu* PMActivityView() const { return m_treeMenu; }
    QAction* RemovefromActivityView1() const { return m_removeAction; }

    // Called with the focused record of an activity tree to open (double click, Enter, "&Open").
    std::function<void(TVirtualStringTree*, TVirtualNode*)> OpenNode;
    // Called with each group's tree once it is made, so that what keeps records of tree nodes
    // (the document tabs) hears of its nodes going.
    std::function<void(TVirtualStringTree*)> TreeMade;

private:
    struct Group;
    Group* MakeGroup(std::unique_ptr<TApplicationInfo> Activity, const QString& Caption, const QString& Hint);
    void RemoveGroup(Group* G);
    void AVGroupOpen(Group* G);
    void AVTreeExpanded(TVirtualStringTree* Tree, TVirtualNode* Node);
    void PMActivityViewPopup();
    void ShowSwitch();
    void ShowEmptyState();
    Group* GroupOf(const TVirtualStringTree* Tree) const;

    TTreeHost& m_host;
    QWidget* m_page;
    QLabel* m_instruction;
    QToolButton* m_switch;
    QWidget* RzGroupBarAV = nullptr;
    QVBoxLayout* m_barLayout = nullptr;
    std::vector<std::unique_ptr<Group>> m_groups;
    Group* m_rightClicked = nullptr;
    QStringList m_sequenceInAVList;
    std::shared_ptr<TTocDisplay> m_display;
    QMenu* m_removeMenu = nullptr;
    QAction* m_removeAction = nullptr;
    QMenu* m_treeMenu = nullptr;
    QAction* miAVOpen = nullptr;
    QAction* miAVSwitchTo = nullptr;
    QAction* miAVExpandAll = nullptr;
    QAction* miAVCollapseAll = nullptr;
};
