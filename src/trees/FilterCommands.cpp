// The filter commands of the navigation trees: module and reverse buttons, review toggles,
// subject-matter categories and "View this section only".

#include "trees/FilterCommands.h"

#include "common/FileKinds.h"
#include "foundation/EventPump.h"
#include "foundation/widgets/CommandRegistry.h"
#include "foundation/LangModule.h"
#include "common/ProgramLog.h"
#include "foundation/Xml.h"
#include "trees/TreeExpansion.h"
#include "trees/TreeFilters.h"
#include "trees/TreeHost.h"
#include "trees/VirtualTree.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>

#include <functional>
#include <vector>

namespace {

// Restores the cursor and a flag however the command ends.
class BusyCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore; nested commands
    // then end with the cursor they started with.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// Adds names in document order, a parent before its descendants. The element's own name is left to
// the caller, and repeated names stay in the list.
void addNamesBelow(const xml::Node& element, QStringList& list)
{
    for (const xml::Node& child : element.childElements()) {
        list << child.name();
        addNamesBelow(child, list);
    }
}

bool isSectionKind(TNodeType t) { return t == ntSection; }

// Only a section directly below a sequence or current-view node qualifies; a section nested in
// another section does not.
bool isModuleSectionNode(const TVirtualNode* n)
{
    return n && n->Parent && (n->Parent->Data.NodeType == ntSubmission || n->Parent->Data.NodeType == ntCurrent);
}

} // namespace

void LoadSubjectMatterFilter(QStringList& List, const QString& FileName)
{
    // Cleared before the first early return, so names of an earlier category cannot survive a
    // missing or broken file.
    List.clear();
    if (!QFileInfo::exists(FileName)) return;
    xml::Document doc;
    xml::ParseError error;
    if (!doc.load(FileName, &error)) {
        WriteLog(QStringLiteral("An error occured when parsing Subject Matter Filter file. Error msg: ")
                 + error.message);
        return;
    }
    const xml::Node root = doc.documentElement();
    if (!root) return;
    // The root's direct children only group the names and are not listed themselves: a root
    // holding group g, with x inside it and y inside x, yields x and y.
    for (const xml::Node& group : root.childElements()) addNamesBelow(group, List);
}

bool IsModule2NodeVisible(const TVirtualStringTree* Tree)
{
    if (!Tree) return false;
    // The first match in tree order decides the answer, even when it is hidden and a later
    // sequence has a visible module-2 section.
    for (TVirtualNode* n = Tree->GetFirst(); n; n = TVirtualStringTree::GetNext(n)) {
        const TItemNodeInfo& r = n->Data;
        if (isSectionKind(r.NodeType) && r.SectionInfo && isModuleSectionNode(n)
            && r.SectionInfo->TagName.startsWith(QLatin1String("m2")))
            return Tree->IsVisible(n);
    }
    return false;
}

// Works in two steps: the kept nodes are marked with tempNotFiltered, then every unmarked node is
// listed as hidden. Marks are only set here, never reset, so the caller must clear them over the
// whole tree first, or nodes kept by an earlier run would stay visible too.
void CollectSectionOnlyNodes(TTreeHost& Host, TVirtualNode* Node, TVirtualStringTree* Tree)
{
    if (!Node || !Tree) return;
    const TNodeType kind = Node->Data.NodeType;
    if (kind != ntSection && kind != ntSubmission) return;
    // The node and everything below it: in the current and cumulative views a leaf holds the
    // documents that append to or replace it, and they stay with it.
    std::vector<TVirtualNode*> pending{Node};
    // An explicit stack instead of recursion, so a very deep chain of nodes costs heap memory and
    // not call stack.
    while (!pending.empty()) {
        TVirtualNode* n = pending.back();
        pending.pop_back();
        n->tempNotFiltered = true;
        for (const auto& child : n->Children) pending.push_back(child.get());
    }
    // The way up.
    for (TVirtualNode* p = Node->Parent; p && p != Tree->RootNode(); p = p->Parent) p->tempNotFiltered = true;
    Host.FilteredSectionsNameList.clear();
    Host.HiddenBySectionOnly().Clear(Tree);
    for (TVirtualNode* n = Tree->GetFirst(); n; n = TVirtualStringTree::GetNext(n))
        if (!n->tempNotFiltered) Host.HiddenBySectionOnly().Add(Tree, n);
}

void ClearViewSectionOnlyFilterStatus(TTreeHost& Host, TVirtualStringTree* Tree, bool IsToc)
{
    // The first argument of SetSectionOnly picks the tree, the second switches its mode.
    if (IsToc)
        Host.SetSectionOnly(true, false);
    else
        Host.SetSectionOnly(false, false);
    Host.FilteredSectionsNameList.clear();
    // Only this tree's kept-out nodes go: the other tree may still be in its own mode.
    if (Tree)
        Host.HiddenBySectionOnly().Clear(Tree);
    else
        Host.HiddenBySectionOnly().Clear();
    // Left-over marks would count as kept nodes the next time CollectSectionOnlyNodes runs on this
    // tree.
    if (Tree)
        for (TVirtualNode* n = Tree->GetFirst(); n; n = TVirtualStringTree::GetNext(n)) n->tempNotFiltered = false;
}

// ---- TFilterCommands ----

TFilterCommands::TFilterCommands(TTreeHost& Host, TFilterCommandsHost& Window, QObject* Parent,
                                 TCommandRegistry* Commands)
    : QObject(Parent), m_host(Host), m_windowHost(Window)
{
    if (Commands)
        connect(Commands->Add(this, QStringLiteral("TreeMenu.ViewThisSectionOnly"),
                              QStringLiteral("Viewthissectiononly1"), QStringLiteral("View this section only")),
                &QAction::triggered, this, [this] {
                    // The page in front is asked for when the command fires, not when it is
                    // registered, so one menu entry serves both trees.
                    if (!BusyGuard::IsBusy()) ViewThisSectionOnlyClick(!m_windowHost.SequencesInFront());
                });
    // This object is no widget and so cannot be the menu's parent; the destroyed connection below
    // ties the menu's lifetime to it instead.
    PMFilters = new QMenu();
    PMFilters->setObjectName(QStringLiteral("PMFilters"));
    connect(this, &QObject::destroyed, PMFilters, &QObject::deleteLater);
    static const char* const names[5] = {"mniAdministrative", "mniCMC", "mniNonClinical", "mniClinical",
                                         "PromotionalMaterial1"};
    static const char* const captions[5] = {"Administrative", "Quality", "Non-Clinical", "Clinical ",
                                            "Promotional Materials"};
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    // The position in names and captions is also the Kind given to SubjectMatterClick and the row
    // of its module table. Reordering one of them means reordering all, TCategory included.
    for (int i = 0; i < 5; ++i) {
        QAction* a = PMFilters->addAction(QString::fromLatin1(captions[i]));
        a->setObjectName(QString::fromLatin1(names[i]));
        a->setCheckable(true);
        group->addAction(a);
        m_categories[i] = a;
        // Qt emits triggered on activation but not from setChecked, so CheckCategory can move the
        // check mark without starting a command again.
        connect(a, &QAction::triggered, this, [this, i] { SubjectMatterClick(i); });
    }
    PMFilters->addSeparator();
    mniSubjectMatterAll = PMFilters->addAction(QStringLiteral("Show All"));
    mniSubjectMatterAll->setObjectName(QStringLiteral("mniSubjectMatterAll"));
    mniSubjectMatterAll->setCheckable(true);
    mniSubjectMatterAll->setChecked(true);
    group->addAction(mniSubjectMatterAll);
    connect(mniSubjectMatterAll, &QAction::triggered, this, [this] { SubjectMatterAllClick(); });
}

void TFilterCommands::RunPasses()
{
    if (TVirtualStringTree* toc = m_windowHost.TocTree()) DoAllFilters(m_host, toc, ftTableOfContents, false);
    if (TVirtualStringTree* seq = m_windowHost.SequenceTree()) DoAllFilters(m_host, seq, ftSequences, false);
    m_windowHost.ActivityFilters(false);
}

// Does nothing for a tag out of range or while a filter pass runs. Otherwise it changes the flags
// first, then derives Filtered from them, updates the buttons and configuration, and runs the
// passes last, so that these all see the new state.
void TFilterCommands::ModuleButtonClick(int Tag)
{
    if (Tag < 1 || Tag > 6 || IsFilterPassRunning()) return;
    BusyCursor busy;
    TGlobalFilter& f = m_host.GlobalFilter;
    bool* flags[5] = {&f.Module1Filter, &f.Module2Filter, &f.Module3Filter, &f.Module4Filter, &f.Module5Filter};
    if (Tag == 1) {
        // Module 1 has names under three prefixes; the other modules have one each, built from the
        // tag.
        for (const char* prefix : {"m1-", "form", "pi-doc"})
            RemoveSectionFilterPrefix(m_host, QString::fromLatin1(prefix));
        f.Module1Filter = !f.Module1Filter;
    } else if (Tag <= 5) {
        // Names of single sections in this module are dropped before its flag flips, so only the
        // flag speaks for the module. Tag 3 removes the "m3-" names and toggles flags[2].
        RemoveSectionFilterPrefix(m_host, QStringLiteral("m%1-").arg(Tag));
        *flags[Tag - 1] = !*flags[Tag - 1];
    } else {
        m_host.FilteredSectionsNameList.clear();
        // A set flag means the module is hidden, so with modules 1 and 3 hidden, the reverse hides
        // 2, 4 and 5 and shows 1 and 3.
        for (bool* flag : flags) *flag = !*flag;
    }
    // Asked again rather than copied from the flag just toggled, since releasing one button can
    // leave other filters on.
    f.Filtered = IsAnyFilterOn(m_host);
    m_windowHost.SetFilterSettingsBtnStatus(f.Filtered);
    m_windowHost.UpdateModuleFilterButtons();
    m_windowHost.WriteConfig();
    m_host.isForFilter = true;
    RunPasses();
}

void TFilterCommands::ReviewToggleClick(int Tag, bool Pressed)
{
    if (Tag < 1 || Tag > 5 || IsFilterPassRunning()) return;
    // The toggles are edited in a local copy that the flags array points into; nothing changes in
    // the host until SetReviewToggles. Tag 2, for example, writes HasNote and leaves the other
    // four as they were.
    TReviewToggles t = m_host.ReviewToggles();
    bool* flags[5] = {&t.NotReviewed, &t.HasNote, &t.HasTask, &t.MyAll, &t.Approved};
    *flags[Tag - 1] = Pressed;
    m_host.SetReviewToggles(t);
    TVirtualStringTree* toc = m_windowHost.TocTree();
    TVirtualStringTree* seq = m_windowHost.SequenceTree();
    // The review list has to cover the sequences' contents.
    if (Pressed) {
        if (toc) ExpandFirstLevelNodes(toc);
        if (seq) ExpandFirstLevelNodes(seq);
    }
    // Has to follow SetReviewToggles, so that the toggle just changed is counted.
    m_host.GlobalFilter.Filtered = IsAnyFilterOn(m_host);
    m_host.isForFilter = true;
    if (toc) {
        // The review list is refilled for each tree right before that tree's pass.
        FillReviewList(m_host, t, toc);
        DoAllFilters(m_host, toc, ftTableOfContents, false);
    }
    // The sequence tree comes after the table of contents so that its list is the one left for the
    // activity pass below.
    if (seq) {
        FillReviewList(m_host, t, seq);
        DoAllFilters(m_host, seq, ftSequences, false);
    }
    // The activity trees use the list built for the sequence tree.
    m_windowHost.ActivityFilters(false);
    m_windowHost.WriteConfig();
}

// Leaves one entry checked: passing a category unchecks the other four and "Show All", passing
// "Show All" unchecks all five.
void TFilterCommands::CheckCategory(QAction* Checked)
{
    for (QAction* a : m_categories) a->setChecked(a == Checked);
    mniSubjectMatterAll->setChecked(Checked == mniSubjectMatterAll);
}

// Applies one category: resets the window's filters, loads the category's section names, runs the
// passes, and only then sets the module flags and buttons to match. IsBuildingSM is on meanwhile,
// so a second category click arriving during the work is refused.
bool TFilterCommands::SubjectMatterClick(int Kind)
{
    if (Kind < 0 || Kind > 4) return false;
    if (m_host.IsBuildingSM() || IsFilterPassRunning()) {
        // The menu checked the entry by itself; the state did not change.
        return false;
    }
    BusyCursor busy;
    m_host.SetBuildingSM(true);
    const bool showEmpty = m_host.ConfigItem.ShowEmptySections;
    // Puts ShowEmptySections and the building flag back on every way out, exceptions included.
    // Declared after the cursor guard, it runs before the cursor is restored.
    struct Restore {
        TTreeHost& host;
        bool showEmpty;
        ~Restore()
        {
            host.ConfigItem.ShowEmptySections = showEmpty;
            host.SetBuildingSM(false);
        }
    } restore{m_host, showEmpty};

    m_windowHost.ResetToCurrentView();
    m_windowHost.ResetAllFilters();
    m_windowHost.SetFilterSettingsBtnStatus(false);
    m_windowHost.UpdateModuleFilterButtons();
    // Written before ShowEmptySections is turned off below, so this call cannot save the temporary
    // value.
    m_windowHost.WriteConfig();

    LoadSubjectMatterFilter(m_host.FilteredSectionsNameList, GetSubjectMatterFilterFile(m_windowHost.Region(), Kind));
    m_host.ConfigItem.ShowEmptySections = false;
    m_host.isForFilter = true;
    RunPasses();
    // Needs the finished pass, as it reads the resulting visibility. Until it is cleared below,
    // the building flag tells the button updates whether the first module-2 section is still
    // visible.
    m_host.SetBuildingSM(IsModule2NodeVisible(m_windowHost.TocTree()));

    // The modules outside the category count as hidden from now on.
    TGlobalFilter& f = m_host.GlobalFilter;
    // Rows are the Kind, columns modules 1 to 5. Kind 1 (Quality) reads true, true, false, true,
    // true, so only module 3 stays shown. Kinds 0 and 4 have the same row because both keep module
    // 1; their name lists tell them apart.
    static const bool hidden[5][5] = {{false, true, true, true, true},
                                      {true, true, false, true, true},
                                      {true, true, true, false, true},
                                      {true, true, true, true, false},
                                      {false, true, true, true, true}};
    // The passes have already run, so their result came from the name list and not from these
    // flags.
    f.Module1Filter = hidden[Kind][0];
    f.Module2Filter = hidden[Kind][1];
    f.Module3Filter = hidden[Kind][2];
    f.Module4Filter = hidden[Kind][3];
    f.Module5Filter = hidden[Kind][4];
    f.Filtered = true;
    m_windowHost.SetFilterSettingsBtnStatus(true);
    m_windowHost.UpdateModuleFilterButtons();
    m_host.SetBuildingSM(false);
    CheckCategory(m_categories[Kind]);
    // Trimming removes the trailing space that the "Clinical " caption carries.
    m_windowHost.ShowViewMode(m_categories[Kind]->text().trimmed());
    return true;
}

// Undoes a category by the same resets, but with no names loaded. It does not touch
// ShowEmptySections, so it needs no restoring guard.
bool TFilterCommands::SubjectMatterAllClick()
{
    if (m_host.IsBuildingSM() || IsFilterPassRunning()) return false;
    BusyCursor busy;
    m_windowHost.ResetToCurrentView();
    m_windowHost.ResetAllFilters();
    m_windowHost.SetFilterSettingsBtnStatus(false);
    m_windowHost.UpdateModuleFilterButtons();
    m_windowHost.WriteConfig();
    // Has to be empty before the passes, or the names of the last category would still take part
    // in them.
    m_host.FilteredSectionsNameList.clear();
    m_host.isForFilter = true;
    RunPasses();
    m_host.SetBuildingSM(false);
    m_windowHost.ShowViewMode(QString());
    CheckCategory(mniSubjectMatterAll);
    return true;
}

bool TFilterCommands::IsSectionOnly(bool IsToc) const { return m_host.IsSectionOnly(IsToc); }

void TFilterCommands::ViewThisSectionOnlyClick(bool IsToc)
{
    TVirtualStringTree* tree = IsToc ? (m_windowHost.TocTree()) : (m_windowHost.SequenceTree());
    // Asks about a running pass for this tree, where the other commands ask without naming one.
    if (!tree || IsFilterPassRunning(tree)) return;
    // Switching off needs no focused node; only switching on looks at the focus.
    if (IsSectionOnly(IsToc)) {
        ClearViewSectionOnlyFilterStatus(m_host, tree, IsToc);
    } else {
        TVirtualNode* node = tree->FocusedNode();
        // Refused before the mode is set, so the mode never comes on here without a node to keep.
        if (!node || (node->Data.NodeType != ntSection && node->Data.NodeType != ntSubmission)) return;
        if (IsToc)
            m_host.SetSectionOnly(true, true);
        else
            m_host.SetSectionOnly(false, true);
        // CollectSectionOnlyNodes relies on this reset, because it treats any mark it finds as a
        // node to keep.
        for (TVirtualNode* n = tree->GetFirst(); n; n = TVirtualStringTree::GetNext(n)) n->tempNotFiltered = false;
        CollectSectionOnlyNodes(m_host, node, tree);
    }
    m_host.isForFilter = true;
    // Only the chosen tree is passed over, since the mode is held per tree.
    DoAllFilters(m_host, tree, IsToc ? ftTableOfContents : ftSequences, false);
}
