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

#include "foundation/ApplicationInfo.h"
#include "foundation/SubmissionInfo.h"
#include "foundation/FreeingThread.h"
#include "trees/ActivityPopup.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QToolBar;
class QMenu;
class QTimer;
class QToolButton;
class QVBoxLayout;
class QWidget;
class TOpenedApplication;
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
TActivityKey ActivityKeyOf(const TOpenedApplication& Parse, const TSubmissionInfo* S);

// Which sequences of an application name which other sequences, indexed once so that the
// activities of many sequences are found without scanning every sequence for each member. The
// index holds the application's sequence objects: build it anew when the list changes.
class TActivityLinks {
public:
    explicit TActivityLinks(const TApplicationInfo& App);
    ~TActivityLinks();
    TActivityLinks(const TActivityLinks&) = delete;
    TActivityLinks& operator=(const TActivityLinks&) = delete;

    // The members of S's activity in the order they join: the sequences S names (in the
    // application's order), then those pointing at a member or at S, S itself last unless it
    // joined before. One member per sequence number.
    std::vector<TSubmissionInfo*> Members(TSubmissionInfo* S) const;

private:
    struct Index;
    const Index& IndexFor(int rule) const;
    const TApplicationInfo& m_app;
    mutable std::array<std::unique_ptr<Index>, 4> m_indexes;
};

// The activity of `S` among the sequences of the open application `App`: a new application
// record holding the members (the application's own sequence objects), its region and key.
// `Links`: an index of `App` already built (null: one is built for this call).
std::unique_ptr<TApplicationInfo> MakeActivity(const TOpenedApplication& Parse, const TApplicationInfo& App,
                                               TSubmissionInfo* S, const TActivityLinks* Links = nullptr);

// The caption of an activity: the key text of its lowest member (its sequence number when it has
// no key), then " <" + that member's submission date + " " + its submission type(s) + ">", each
// part only when known (nothing in brackets when neither is). `Hint` gets the lowest member's
// sequence part of the key (its sequence number when the key has none).
QString ActivityCaption(const TOpenedApplication& Parse, const TApplicationInfo& Activity, QString* Hint = nullptr);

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
    // Every activity tree sorted again (after the order settings changed).
    void SortAVTreeAscending();
    // Every group removed (a new open, the window's end).
    void Clear();
    // True while merged documents of groups (built, or removed: neither waits for it) are still
    // being freed in the background, and their memory is not yet given back.
    bool MemoryReleasePending() const { return m_releasePending || m_groupsBeingFreed.load() > 0; }
    // The popup command of a group's caption: removes the group last right-clicked.
    void RemovefromActivityView1Click();
    // The switch between the current and the cumulative view of the activity trees.
    void miAVSwitchToClick();
    // Expand All and Collapse All of the activity popup, on the open group's focused node.
    void miAVExpandAllClick();
    void miAVCollapseAllClick();
    // "&Copy Link": the document address of the focused leaf (or study leaf) on the clipboard.
    void miAVCopyLinkClick();

    // ---- Filters ----
    // The full filter pass on the open group's tree. The other groups' trees are filtered
    // when they are opened next.
    void DoAllAVFilters(bool IsNeedFullExpand);
    // The module buttons show the module flags (down: the module is hidden).
    void ShowModuleFilters(const bool Hidden[5], const QStringList& Hints);
    // The pictures of the module buttons, as on the other tree tool bars: 0 shown, 1 hidden,
    // 2 partly shown.
    void ShowModulePictures(const int States[5]);
    int ModulePicture(int Index) const { return Index >= 0 && Index < 5 ? m_modulePictures[Index] : -1; }
    // The filter-settings button shows the filter on or off.
    void ShowFilterState(bool On, const QString& Hint);
    // The panel naming the subject-matter category applied; hidden for an empty name.
    void ShowViewMode(const QString& Category);
    // tbAVM1..tbAVM5 (1-5) and tbAVReverse (6).
    QToolButton* ModuleButton(int Tag) const;
    QToolButton* FilterSettingsButton() const { return tbAVFilterSettings; }
    // "&View this section only" of the popup: on for the focused section of the popup's tree,
    // or off again when it is on for that tree. Each group keeps its own mode.
    void Viewthissectiononly2Click();
    bool IsSectionOnly(const TVirtualStringTree* Tree) const;

    // ---- Popup ----
    QAction* PopupItem(TActivityPopupItem Item) const { return m_items[std::size_t(Item)]; }
    // The tree the popup was last opened on (the open group's tree before that).
    TVirtualStringTree* PopupTree() const;
    // Sets the popup's items for the focused node of `Tree` (what a right click on it does).
    void PMActivityViewPopup(TVirtualStringTree* Tree);

    int GroupCount() const { return int(m_groups.size()); }
    QString GroupCaption(int Index) const;
    TVirtualStringTree* GroupTree(int Index) const;
    const TApplicationInfo* GroupActivity(int Index) const;
    // The caption button of a group (a right click on it offers the remove command).
    QToolButton* GroupHeader(int Index) const;
    // Opens group `Index` (the others close).
    void OpenGroup(int Index);
    int OpenGroupIndex() const;
    // The tree of the open group; null when no group is open.
    TVirtualStringTree* GetAVTreeInOpened() const;
    // Sequence numbers shown in some group (entries stay when groups go).
    const QStringList& SequenceInAVList() const { return m_sequenceInAVList; }

    QMenu* PMRemoveAVItem() const { return m_removeMenu; }
    QMenu* PMActivityView() const { return m_treeMenu; }
    QAction* RemovefromActivityView1() const { return m_removeAction; }

signals:
    // The focused record of an activity tree is to be opened (double click, Enter, "&Open").
    void nodeOpenRequested(TVirtualStringTree* Tree, TVirtualNode* Node);
    // A group's tree was made, so that what keeps records of tree nodes (the document tabs)
    // hears of its nodes going.
    void treeMade(TVirtualStringTree* Tree);
    // A node of a group's tree was filled: the root, a study-file composite (review
    // indications, shared-file flags).
    void nodeFilled(TVirtualStringTree* Tree, TVirtualNode* Node);
    // A module button (tag 1-5) or the reverse button (6) was clicked.
    void moduleButtonClicked(int Tag);
    // The filter-settings button was clicked.
    void filterSettingsRequested();

private:
    struct Group;
    Group* MakeGroup(std::shared_ptr<TOpenedApplication> Document, std::unique_ptr<TApplicationInfo> Activity,
                     const QString& Caption, const QString& Hint);
    void RemoveGroup(Group* G);
    void AVGroupOpen(Group* G);
    void AVTreeExpanded(TVirtualStringTree* Tree, TVirtualNode* Node);
    void ShowSwitch();
    void MakeFilterButtons();
    void MakePopup();
    void ShowEmptyState();
    void StretchOpenGroup();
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
    std::array<QAction*, apItemCount> m_items{};
    QPointer<TVirtualStringTree> m_popupTree;
    QAction*& miAVSwitchTo = m_items[apSwitchTo];
    QToolButton* tbAVM[5] = {};
    int m_modulePictures[5] = {};
    QToolButton* tbAVReverse = nullptr;
    QToolButton* tbAVFilterSettings = nullptr;
    QLabel* RzPnlRAVSubMat = nullptr;
    // The activities of removed groups whose merged documents are still being freed on their
    // compressing thread: let go once that is done, so that a removal never waits for it.
    std::vector<std::unique_ptr<TApplicationInfo>> m_retiring;
    void Retire(std::unique_ptr<TApplicationInfo> Activity);
    // The freed memory is given back to the system once no group's documents are being freed.
    bool m_releasePending = false;
    QTimer* m_releaseTimer = nullptr;
    void ReleaseWhenFreed();
    void ReleaseIfFreed();
    // A removed group's rows and activity are freed on a thread of their own, as Expand All frees
    // what its fills are done with, and the memory they held given back there: freeing a large
    // group's rows held the window's thread.
    struct FreedGroup;
    std::atomic<int> m_groupsBeingFreed{0}; // handed to the thread, not yet freed
    std::unique_ptr<TFreeingThread<FreedGroup>> m_freeing; // last: ends first
};
