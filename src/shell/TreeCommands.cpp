#include "shell/TreeCommands.h"

#include "documents/DocumentTabs.h"
#include "foundation/EventPump.h"
#include "foundation/LangModule.h"
#include "common/Paths.h"
#include "foundation/widgets/NamedControls.h"
#include "parsing/DocumentLocation.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "search/ChecksumController.h"
#include "search/ReportList.h"
#include "search/ReportsController.h"
#include "search/SearchController.h"
#include "shell/CrossReferenceController.h"
#include "shell/BookmarksPane.h"
#include "shell/DocumentInfo.h"
#include "shell/ReviewCommands.h"
#include "shell/UMain.h"
#include "trees/ActivityView.h"
#include "trees/ExpandCollapse.h"
#include "trees/NavigationPane.h"
#include "trees/TreeImages.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <array>
#include <functional>

namespace {

QAction* item(QMenu* menu, const char* name, const char* caption)
{
    return AddNamedAction(menu, name, QString::fromUtf8(caption));
}

// Shows an item as the popup's answer says; texts come from the language file.
void apply(QAction* a, const TPopupItemState& s)
{
    if (!a) return;
    a->setVisible(s.Visible);
    a->setEnabled(s.Enabled);
    if (!s.CaptionKey.isEmpty()) a->setText(LangTextOrKey(s.CaptionKey.toLatin1().constData()));
    if (s.Image >= 0) a->setIcon(MenuImage(s.Image));
}

bool isNeeS(TBackboneType t) { return t == btNeeSApp || t == btNeeSSubm; }

// The review-status submenu, emptied and filled with the statuses the user may set (all but the
// regulatory approval), each with the picture of its status.
void FillReviewStatusMenu(QMenu* menu, const QStringList& statuses, const std::function<void(const QString&)>& set)
{
    if (!menu) return;
    menu->clear();
    const TTesselConst fallback;
    const TTesselConst& words = DmParse && DmParse->TesselConst ? *DmParse->TesselConst : fallback;
    for (const QString& status : statuses) {
        if (status.toUpper() == words.RegulatoryApproved.toUpper()) continue;
        QAction* a = menu->addAction(status);
        if (status == words.ReviewRtatusNeedAttention)
            a->setIcon(MenuImage(46));
        else if (status == words.ReviewRtatusQCPass)
            a->setIcon(MenuImage(47));
        else if (status != words.ReviewRtatusNotReviewed)
            a->setIcon(MenuImage(0));
        QObject::connect(a, &QAction::triggered, menu, [set, status] { set(status); });
    }
}

} // namespace

TTreeCommands::TTreeCommands(TFrmMain& Window) : QObject(&Window), m_window(Window)
{
    setObjectName(QStringLiteral("TreeCommands"));
    TNavigationPane& nav = m_window.Navigation();
    CreateTocItems();
    CreateFolderMenus();

    m_folderDisplay = std::make_shared<TFolderDisplay>([] {
        return DmParse && DmParse->Current().ApplicationInfo ? DmParse->Current().ApplicationInfo->Region : QString();
    });
    for (TVirtualStringTree* tree : {nav.FolderTree(), nav.NeeSTree()}) {
        tree->SetDisplay(m_folderDisplay);
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tree, &TVirtualStringTree::mousePressedAt, this,
                [tree](TVirtualNode* node, Qt::MouseButton) { tree->SetFocusedNode(node); });
        connect(tree, &TVirtualStringTree::nodeDoubleClicked, this, [this, tree] { OpenFocusedFile(tree); });
        connect(tree, &TVirtualStringTree::enterPressed, this, [this, tree] { OpenFocusedFile(tree); });
    }
    connect(nav.FolderTree(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { pmFV->popup(m_window.Navigation().FolderTree()->viewport()->mapToGlobal(p)); });
    connect(nav.NeeSTree(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { pmNeESCV->popup(m_window.Navigation().NeeSTree()->viewport()->mapToGlobal(p)); });

    for (QAction* sequential : {m_window.SequentialDisplay1, m_window.SequentialDisplay2})
        if (sequential)
            connect(sequential, &QAction::triggered, this,
                    [this, sequential](bool checked) { SequenceViewClick(sequential, checked); });
    connect(&nav, &TNavigationPane::expandAllRequested, this, [this] { btnOpenNodeClick(); });
    connect(&nav, &TNavigationPane::collapseAllRequested, this, [this] { btnCloseNodeClick(); });
    connect(&nav, &TNavigationPane::pageChanged, this, [this] {
        TNavigationPane& n = m_window.Navigation();
        if (n.IsPageShown(TNavigationPane::pgFolders)) FolderPageShown();
        if (n.IsPageShown(TNavigationPane::pgFolders) || n.IsPageShown(TNavigationPane::pgNeeS))
            n.SetExpandButtonsEnabled(true);
    });

    // The NeeS menu.
    QAction* nees[6] = {m_window.OC1, m_window.M11, m_window.M21, m_window.M31, m_window.M41, m_window.M51};
    for (int i = 0; i < 6; ++i) connect(nees[i], &QAction::triggered, this, [this, i] { OpenNeesTocPdf(i); });

    // The View menu's page commands.
    connect(m_window.findChild<QAction*>(QStringLiteral("TOC1")), &QAction::triggered, this,
            [this] { m_window.Navigation().ShowPage(TNavigationPane::pgTOC); });
    connect(m_window.findChild<QAction*>(QStringLiteral("FolderView1")), &QAction::triggered, this, [this] {
        if (m_window.Navigation().IsPageVisible(TNavigationPane::pgFolders))
            m_window.Navigation().ShowPage(TNavigationPane::pgFolders);
    });

    // Bookmarks.
    m_bookmarks = new TBookmarksPane(m_window, *m_window.DocumentInfoControl, m_window.Documents(),
                                     m_window.lvOfflineList, m_window.pcBottom, this);
    m_bookmarks->ShowPane = [this] {
        if (m_window.SearchControl) m_window.SearchControl->SearchResult1Click();
    };
    m_bookmarks->ShowTocPage = [this] {
        if (!m_window.Navigation().IsPageShown(TNavigationPane::pgTOC))
            m_window.Navigation().ShowPage(TNavigationPane::pgTOC);
    };
    m_bookmarks->TocTree = [this] { return m_window.Navigation().TocTree(); };
    if (TSearchController* search = m_window.SearchControl) {
        m_bookmarks->HasSearchResults = [search] {
            return search->lvSearchResult->ReportModel()->rowCount() > 0
                || search->lvSearchResultSTF->ReportModel()->rowCount() > 0;
        };
        m_bookmarks->ClearSearchResults = [search] { search->mniRemoveAllSRClick(); };
    }
    CreateClearButton();
    for (QAction* a : {m_window.OfflineWorkspace1, m_window.MyBriefcase1})
        connect(a, &QAction::triggered, this, [this] { OfflineWorkspace1Click(); });
    connect(m_window.tbnBookmarks, &QToolButton::clicked, this, [this] { OfflineWorkspace1Click(); });
    // "Add To Bookmarks" of the tab menu shows the page after the bookmark was added.
    connect(&m_window.Documents(), &TDocumentTabs::addToBookmarksRequested, this,
            [this] { m_bookmarks->ShowBookmarksPage(); });
}

TTreeCommands::~TTreeCommands() = default;

void TTreeCommands::CreateClearButton()
{
    // "Clear" sits with the pane's other buttons at the right of its page tabs, before "Export".
    QWidget* strip = m_window.pcBottom->cornerWidget(Qt::TopRightCorner);
    auto* row = strip ? qobject_cast<QBoxLayout*>(strip->layout()) : nullptr;
    QWidget* host = strip ? strip : m_window.pcBottom;
    auto* clear = new QToolButton(host);
    clear->setObjectName(QStringLiteral("sbtnClearAllResults"));
    clear->setText(QStringLiteral("Clear"));
    clear->setAutoRaise(true);
    if (row) {
        QWidget* exportButton = strip->findChild<QWidget*>(QStringLiteral("sbtnExportSR"));
        const int at = exportButton ? row->indexOf(exportButton) : -1;
        row->insertWidget(at < 0 ? row->count() : at, clear);
    } else {
        m_window.pcBottom->setCornerWidget(clear, Qt::TopRightCorner);
    }
    m_bookmarks->sbtnClearAllResults = clear;
    connect(clear, &QToolButton::clicked, this, [this] { m_bookmarks->ToolButton10Click(); });
}

void TTreeCommands::CreateTocItems()
{
    QMenu* m = m_window.pmVSTeCTD;
    m->addSeparator();
    auto& t = m_toc;
    // An item whose command another controller already made takes that action, moved to its
    // place in this menu; otherwise the item is made here.
    const auto adopt = [this, m](const char* existing, const char* name, const char* caption) {
        if (QAction* a = m_window.findChild<QAction*>(QString::fromLatin1(existing))) {
            m->removeAction(a);
            m->addAction(a);
            m_adopted.insert(a);
            return a;
        }
        return item(m, name, caption);
    };
    t[piOpen] = item(m, "Open1", "&Open");
    t[piOpenInNewWindow] = item(m, "OpenInNewWindow1", "Open in &New Window");
    t[piOpenInDefaultPDFReader] = item(m, "OpeninDefaultPDFReader1", "Open in &default PDF Reader");
    t[piOpenInBrowser] = item(m, "OpeninIEBrowser1", "Open in Web &Browser");
    t[piLocate] = item(m, "LocateinWindowsExplorer1", "&Locate in File Manager");
    t[piCopyLink] = item(m, "CopyLink1", "&Copy Link");
    t[piLeafsReferenceSameFile] =
        adopt("LeafListreferrencedthesamefile1", "Leafsreferencethesamefile1", "Leaves referencing the same file");
    t[piViewRevisions] = m_window.findChild<QAction*>(QStringLiteral("ViewRevisions1"));
    t[piChronology] = m_window.findChild<QAction*>(QStringLiteral("Properties1"));
    t[piSeparatorBeforeCoverLetter] = m->addSeparator();
    t[piSeparatorBeforeCoverLetter]->setObjectName(QStringLiteral("N30"));
    t[piOpenCoverLetter] = adopt("OpenCoverLetter1", "OpenCoverLetter1", "Open Cover Letter");
    t[piOpenApplicationForm] = adopt("OpenApplicationForm1", "OpenApplicationForm1", "Open Application Form");
    t[piRegulatoryActivityView] = adopt("ActivityView1", "ActivityView1", "&Regulatory Activity View");
    t[piTrackingTable] = item(m, "TrackingTable2", "&Tracking Table");
    t[piViewThisSectionOnly] = m_window.Viewthissectiononly1;
    t[piSwitchView] = item(m, "SwitchViewType", "Switch to Cu&mulative View");
    t[piHierarchicalDisplay] = m_window.HierarchicalDisplay2;
    t[piSequentialDisplay] = m_window.SequentialDisplay2;
    m->addSeparator();
    t[piExpandAll] = item(m, "ExpandAll2", "&Expand All");
    t[piCollapseAll] = item(m, "CollapseAll2", "Co&llapse All");
    m->addSeparator();
    t[piAddToPrintJob] = adopt("miAddToPrint", "AddToPrintJob1", "Add To Print &Job");
    t[piAddToBookmarks] = item(m, "AddToOfflineWorkspace1", "Add To &Bookmarks");
    t[piAddToDocumentList] = item(m, "miAddToMyDocumentList", "Add To My &Document List");
    t[piVerifyChecksum] = m_window.ValidateV1;
    t[piExportTOC] = adopt("ExporttoWordDocument1", "ExportTableofContents1", "E&xport Table of Contents...");
    t[piExportSection] = adopt("mniSaveSection", "ExportSection1", "Export Section");
    t[piExportBaseline] = adopt("mniExportCurrentView", "ExportBaselineSequence1", "Export Baseline Sequence");
    m->addSeparator();
    t[piNotes] = item(m, "miNotes", "&Notes...");
    t[piTasks] = item(m, "miTasks", "&Tasks...");
    t[piSetReviewStatusDialog] = item(m, "miSetReviewStatus", "&Set Review Status...");
    t[piSetReviewStatusMenu] = m->addMenu(QStringLiteral("Set &Review Status"))->menuAction();
    t[piSetReviewStatusMenu]->setObjectName(QStringLiteral("miSetReviewStatusLeaf"));
    QMenu* regulatory = m->addMenu(QStringLiteral("Set Regulatory Status"));
    t[piSetRegulatoryStatus] = regulatory->menuAction();
    t[piSetRegulatoryStatus]->setObjectName(QStringLiteral("SetRegulatoryStatus1"));
    QAction* approved = regulatory->addAction(QStringLiteral("Approved"));
    approved->setObjectName(QStringLiteral("mniRegulatoryApproved1"));
    connect(approved, &QAction::triggered, this, [this] {
        const TTesselConst fallback;
        const TTesselConst& words = DmParse && DmParse->TesselConst ? *DmParse->TesselConst : fallback;
        m_window.SetReviewStatusMenuClick(words.RegulatoryApproved);
    });

    // The cross-reference and export controllers say on every showing whether their command
    // can run.
    for (TTocPopupItem i : {piLeafsReferenceSameFile, piExportTOC, piExportSection, piExportBaseline})
        if (m_adopted.contains(t[i])) m_controllerEnables.insert(t[i]);


    auto record = [this] { return FocusedRecord(ShownTree()); };
    TDocumentTabs& tabs = m_window.Documents();
    connect(t[piOpen], &QAction::triggered, this, [this] { OpenFocusedFile(ShownTree()); });
    connect(t[piOpenInNewWindow], &QAction::triggered, this, [&tabs, record] {
        if (auto* r = record()) tabs.OpenItemInNewWindow(r);
    });
    connect(t[piOpenInDefaultPDFReader], &QAction::triggered, this, [&tabs, record] {
        if (auto* r = record()) tabs.OpenItemOutside(r, false);
    });
    connect(t[piOpenInBrowser], &QAction::triggered, this, [&tabs, record] {
        if (auto* r = record()) tabs.OpenItemOutside(r, true);
    });
    connect(t[piLocate], &QAction::triggered, this, [&tabs, record] {
        if (auto* r = record()) tabs.LocateItemInExplorer(r);
    });
    connect(t[piSwitchView], &QAction::triggered, m_window.SwitchView1, &QAction::trigger);
    connect(t[piCopyLink], &QAction::triggered, this, [this] { miCopyLinkClick(); });
    // The same window as the View menu's "&Tracking Table".
    connect(t[piTrackingTable], &QAction::triggered, this, [this] {
        if (m_window.ReportsControl) m_window.ReportsControl->SubmissionMatrix1Click();
    });
    connect(t[piExpandAll], &QAction::triggered, this, [this] { btnOpenNodeClick(); });
    connect(t[piCollapseAll], &QAction::triggered, this, [this] { btnCloseNodeClick(); });
    connect(t[piAddToBookmarks], &QAction::triggered, this, [this] { AddToOfflineWorkspace1Click(); });
    // The review commands of the focused item go to the review controller of the window.
    connect(t[piNotes], &QAction::triggered, this, [this] {
        if (m_window.ReviewControl) m_window.ReviewControl->miNotesClick();
    });
    connect(t[piTasks], &QAction::triggered, this, [this] {
        if (m_window.ReviewControl) m_window.ReviewControl->miTasksClick();
    });
    connect(t[piSetReviewStatusDialog], &QAction::triggered, this, [this] {
        if (m_window.ReviewControl) m_window.ReviewControl->miSetReviewStatusClick();
    });
    connect(t[piAddToDocumentList], &QAction::triggered, this, [this] {
        if (m_window.ReviewControl) m_window.ReviewControl->miAddToMyDocumentListClick(ShownTree());
    });
    // Shown last: the answer replaces whatever the menu's other handlers set.
    connect(m, &QMenu::aboutToShow, this, [this] { pmTOCPopup(); });
}

void TTreeCommands::CreateFolderMenus()
{
    auto build = [this](const char* menuName, std::array<QAction*, fpItemCount>& a) {
        auto* m = new QMenu(&m_window);
        m->setObjectName(QString::fromLatin1(menuName));
        const QString p = QString::fromLatin1(menuName).mid(2); // "FV" or "NeESCV"
        auto add = [&](TFolderPopupItem i, const char* name, const char* caption) {
            a[i] = item(m, (QStringLiteral("mi") + p + QString::fromLatin1(name)).toLatin1().constData(), caption);
        };
        add(fpOpen, "Open", "&Open");
        add(fpOpenInNewWindow, "OpenInNewWindow", "Open in &New Window");
        add(fpOpenInDefaultPDFReader, "OpenInDefaultPDFReader", "Open in &Default PDF Reader");
        add(fpOpenInBrowser, "OpenInIEBrowser", "Open in Web &Browser");
        add(fpLocate, "Locate", "&Locate in File Manager");
        add(fpLeafsReferenceSameFile, "LeafsReferenceSameFile", "Leaves referencing the same file");
        m->addSeparator();
        add(fpExpandAll, "ExpandAll", "Expand All");
        add(fpCollapseAll, "CollapseAll", "Collapse All");
        m->addSeparator();
        add(fpNotes, "Notes", "Notes...");
        add(fpTasks, "Tasks", "Tasks...");
        add(fpSetReviewStatusDialog, "SetReviewStatus", "Set Review Status...");
        a[fpSetReviewStatusMenu] = m->addMenu(QStringLiteral("Set Review Status"))->menuAction();
        // The leaves that name the focused file of this view's tree.
        const bool nees = &a == &m_nees;
        connect(a[fpLeafsReferenceSameFile], &QAction::triggered, this, [this, nees] {
            TNavigationPane& nav = m_window.Navigation();
            if (m_window.CrossRefControl)
                m_window.CrossRefControl->LeafListreferencedthesamefile2Click(nees ? nav.NeeSTree()
                                                                                   : nav.FolderTree());
        });
        connect(a[fpNotes], &QAction::triggered, this, [this] {
            if (m_window.ReviewControl) m_window.ReviewControl->miNotesClick();
        });
        connect(a[fpTasks], &QAction::triggered, this, [this] {
            if (m_window.ReviewControl) m_window.ReviewControl->miTasksClick();
        });
        connect(a[fpSetReviewStatusDialog], &QAction::triggered, this, [this] {
            if (m_window.ReviewControl) m_window.ReviewControl->miSetReviewStatusClick();
        });
        return m;
    };
    pmFV = build("pmFV", m_fv);
    pmNeESCV = build("pmNeESCV", m_nees);
    connect(pmFV, &QMenu::aboutToShow, this, [this] { pmFVPopup(); });
    connect(pmNeESCV, &QMenu::aboutToShow, this, [this] { pmNeESCVPopup(); });
    TDocumentTabs& tabs = m_window.Documents();
    for (auto* items : {&m_fv, &m_nees}) {
        const bool nees = items == &m_nees;
        auto tree = [this, nees] {
            return nees ? m_window.Navigation().NeeSTree() : m_window.Navigation().FolderTree();
        };
        auto record = [this, tree] { return FocusedRecord(tree()); };
        connect((*items)[fpOpen], &QAction::triggered, this, [this, tree] { OpenFocusedFile(tree()); });
        connect((*items)[fpOpenInNewWindow], &QAction::triggered, this, [&tabs, record] {
            if (auto* r = record()) tabs.OpenItemInNewWindow(r);
        });
        connect((*items)[fpOpenInDefaultPDFReader], &QAction::triggered, this, [&tabs, record] {
            if (auto* r = record()) tabs.OpenItemOutside(r, false);
        });
        connect((*items)[fpOpenInBrowser], &QAction::triggered, this, [&tabs, record] {
            if (auto* r = record()) tabs.OpenItemOutside(r, true);
        });
        connect((*items)[fpLocate], &QAction::triggered, this, [&tabs, record] {
            if (auto* r = record()) tabs.LocateItemInExplorer(r);
        });
        connect((*items)[fpExpandAll], &QAction::triggered, this, [this] { btnOpenNodeClick(); });
        connect((*items)[fpCollapseAll], &QAction::triggered, this, [this] { btnCloseNodeClick(); });
    }
}

TItemNodeInfo* TTreeCommands::FocusedRecord(TVirtualStringTree* Tree) const
{
    return Tree ? TVirtualStringTree::GetNodeData(Tree->FocusedNode()) : nullptr;
}

TVirtualStringTree* TTreeCommands::ShownTree() const
{
    TNavigationPane& nav = m_window.Navigation();
    switch (nav.ShownPage()) {
    case TNavigationPane::pgTOC:
        return nav.TocTree();
    case TNavigationPane::pgSequences:
        return nav.SequenceTree();
    case TNavigationPane::pgFolders:
        return nav.FolderTree();
    case TNavigationPane::pgNeeS:
        return nav.NeeSTree();
    case TNavigationPane::pgStudies:
        return m_window.whoIsOnTop == wiCategory ? nav.StudyCategoryTree() : nav.StudyOutlineTree();
    case TNavigationPane::pgActivities:
        return m_window.ActivityControl ? m_window.ActivityControl->GetAVTreeInOpened() : nullptr;
    default:
        return nullptr;
    }
}

// ---- The table-of-contents popup ----

TTocPopupInput TTreeCommands::TocPopupInputFor(TVirtualStringTree* Tree, TVirtualNode* Node) const
{
    TTocPopupInput in;
    in.HasFocusedNode = Node != nullptr;
    if (!Node) return in;
    const TItemNodeInfo& r = Node->Data;
    in.Kind = r.NodeType;
    in.OnTocPage = Tree == m_window.Navigation().TocTree();
    in.SectionOnly = in.OnTocPage ? m_window.TocSectionOnly : m_window.SeqSectionOnly;
    in.UnderCurrentView = IsNodeUnderCurrentView(Tree, Node);
    in.Backbone = DmParse ? DmParse->Current().BackboneInfoManager->BackboneType : btNone;
    in.Region = DmParse && DmParse->Current().ApplicationInfo ? DmParse->Current().ApplicationInfo->Region : QString();
    const TSubmissionInfo* s = r.SubmInfo;
    if (!s && r.LeafInfo) s = r.LeafInfo->SubmInfo;
    // A section knows its sequence through the sequence node above it.
    for (const TVirtualNode* p = Node->Parent; !s && p && p != Tree->RootNode(); p = p->Parent) s = p->Data.SubmInfo;
    in.SequenceRegion = s ? s->Region : in.Region;
    in.ShowCoverLetterMenu = s && s->ShowCoverLetterMenu;
    in.View = m_window.TOCViewType;
    in.IsModuleNode = IsModuleNode(Node, Tree);
    in.IsModule1Node = IsModule1Node(Tree, Node);
    in.SectionHasAttributes = r.SectionInfo && !r.SectionInfo->PropertyValueObjectList.empty();
    in.HasChildren = Node->ChildCount() > 0;
    TLeafInfo* leaf = GetLeafInfoOfNode(&r);
    in.HasLinkedLeaf = leaf != nullptr;
    if (leaf) {
        in.Operation = leaf->operation;
        leaf->Status = GetLeafLifecycleStatus(leaf);
        in.LifecycleStatus = leaf->Status;
        in.ImageIndex = TDmParse::GetImageIndex(leaf->url);
        in.ReferSameFile = leaf->referSameFile;
        in.OriginalUrlIsPdf = leaf->OriginalURL.trimmed().endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
    }
    in.Handoff = m_window.IsHandShakeProtocol();
    in.Review = static_cast<const TTreeHost&>(m_window).ReviewIndications();
    in.ReviewAddressKnown = in.Review.LoggedIn;
    in.Verifying = m_window.isVerifing || (m_window.ChecksumControl && m_window.ChecksumControl->isVerifing());
    return in;
}

void TTreeCommands::pmTOCPopup()
{
    TNavigationPane& nav = m_window.Navigation();
    TVirtualStringTree* tree = nav.IsPageShown(TNavigationPane::pgSequences) ? nav.SequenceTree() : nav.TocTree();
    TVirtualNode* node = tree->FocusedNode();
    const TTocPopupInput in = TocPopupInputFor(tree, node);
    const TTocPopupState state = TocPopupItems(in);
    // A module-1 section offers its sequence's information under "Properties".
    const bool m1Section = in.IsModule1Node && node && node->Data.SectionInfo;
    if (m1Section) node->Data.SectionInfo->IsM1SectionNode = true;

    // Whether another controller lets its command run this time. Those controllers ran before
    // this (they were connected first). An action hidden at its last showing reads as disabled
    // whatever its controller set since, so it is shown before it is asked.
    const auto controllerAllows = [](QAction* a) {
        a->setVisible(true);
        return a->isEnabled();
    };
    // What the Properties dialog and the revisions window can show narrows their items further.
    const bool properties = m_toc[piChronology] && (controllerAllows(m_toc[piChronology]) || m1Section);
    const bool revisions = m_toc[piViewRevisions] && controllerAllows(m_toc[piViewRevisions]);
    // The answer governs every item, also those whose command another controller made; where
    // that controller decides on each showing whether its command can run, its "no" still
    // disables the item the answer shows.
    for (int i = 0; i < piItemCount; ++i) {
        QAction* a = m_toc[size_t(i)];
        if (!a) continue;
        const bool allowed = !m_controllerEnables.contains(a) || controllerAllows(a);
        apply(a, state[size_t(i)]);
        if (m_adopted.contains(a)) a->setEnabled(state[size_t(i)].Enabled && allowed);
    }
    if (QAction* a = m_toc[piChronology]) a->setEnabled(state[piChronology].Enabled && properties);
    if (QAction* a = m_toc[piViewRevisions]) a->setEnabled(state[piViewRevisions].Enabled && revisions);
    m_toc[piViewThisSectionOnly]->setProperty("Tag", state[piViewThisSectionOnly].Tag);
    if (state[piSetReviewStatusMenu].Visible) FillReviewStatusMenu(m_toc[piSetReviewStatusMenu]->menu());
    // The other items of the menu are no part of this popup's answer and stay as they are.
}

void TTreeCommands::miCopyLinkClick()
{
    TNavigationPane& nav = m_window.Navigation();
    TVirtualStringTree* tree = nullptr;
    if (nav.IsPageShown(TNavigationPane::pgTOC))
        tree = nav.TocTree();
    else if (nav.IsPageShown(TNavigationPane::pgSequences))
        tree = nav.SequenceTree();
    const TLeafInfo* leaf = GetLeafInfoOfNode(FocusedRecord(tree));
    if (!leaf) return;
    // In hand-off mode the document's server address, else its path.
    const QString text = m_window.IsHandShakeProtocol() ? GetLeafURL(leaf) : leaf->url;
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

// ---- Folder and NeeS popups ----

void TTreeCommands::ApplyFolderPopup(const std::array<QAction*, fpItemCount>& Items, const TFolderPopupState& State)
{
    for (int i = 0; i < fpItemCount; ++i) apply(Items[size_t(i)], State[size_t(i)]);
    if (State[fpSetReviewStatusMenu].Visible) FillReviewStatusMenu(Items[fpSetReviewStatusMenu]->menu());
}

void TTreeCommands::FillReviewStatusMenu(QMenu* Menu)
{
    ::FillReviewStatusMenu(Menu, m_window.ReviewStatusList,
                           [this](const QString& status) { m_window.SetReviewStatusMenuClick(status); });
}

void TTreeCommands::pmFVPopup()
{
    TVirtualStringTree* tree = m_window.Navigation().FolderTree();
    TFolderPopupInput in;
    const TItemNodeInfo* r = FocusedRecord(tree);
    in.HasFocusedNode = r != nullptr;
    in.NeeS = false;
    if (r) {
        in.Kind = r->NodeType;
        if (r->PhysicsFileInfo) {
            in.FileName = r->PhysicsFileInfo->LongFileName;
            in.ImageIndex = TDmParse::GetImageIndex(in.FileName);
            in.ReferSameFile = r->PhysicsFileInfo->referSameFile;
        }
    }
    in.Region = DmParse && DmParse->Current().ApplicationInfo ? DmParse->Current().ApplicationInfo->Region : QString();
    in.Handoff = m_window.IsHandShakeProtocol();
    in.Review = static_cast<const TTreeHost&>(m_window).ReviewIndications();
    in.ReviewAddressKnown = in.Review.LoggedIn;
    ApplyFolderPopup(m_fv, FolderPopupItems(in));
}

void TTreeCommands::pmNeESCVPopup()
{
    TVirtualStringTree* tree = m_window.Navigation().NeeSTree();
    const TItemNodeInfo* r = FocusedRecord(tree);
    // Without a focused node nothing is offered.
    if (!r) {
        for (QAction* a : m_nees) a->setVisible(false);
        return;
    }
    TFolderPopupInput in;
    in.HasFocusedNode = true;
    in.NeeS = true;
    in.Kind = r->NodeType;
    if (r->PhysicsFileInfo) {
        in.FileName = r->PhysicsFileInfo->LongFileName;
        in.ImageIndex = TDmParse::GetImageIndex(in.FileName);
    }
    in.Handoff = m_window.IsHandShakeProtocol();
    in.Review = static_cast<const TTreeHost&>(m_window).ReviewIndications();
    in.ReviewAddressKnown = in.Review.LoggedIn;
    ApplyFolderPopup(m_nees, FolderPopupItems(in));
}

// ---- Expand All, Collapse All ----

void TTreeCommands::btnOpenNodeClick()
{
    TNavigationPane& nav = m_window.Navigation();
    TVirtualStringTree* tree = ShownTree();
    TVirtualNode* node = tree ? tree->FocusedNode() : nullptr;
    if (!node || BusyGuard::IsBusy()) return;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    switch (nav.ShownPage()) {
    case TNavigationPane::pgFolders:
    case TNavigationPane::pgNeeS:
        FullExpand(tree, node);
        break;
    default:
        ExpandAllTocNode(tree, node);
        if (nav.IsPageShown(TNavigationPane::pgStudies) && m_window.whoIsOnTop == wiOutline) {
            DeletePlaceholders(m_window, nav.StudyOutlineTree(), nav.StudyCategoryTree());
            AddPlaceholders(m_window, nav.StudyOutlineTree(), nav.StudyCategoryTree());
        }
        break;
    }
    QApplication::restoreOverrideCursor();
}

void TTreeCommands::btnCloseNodeClick()
{
    TVirtualStringTree* tree = ShownTree();
    TVirtualNode* node = tree ? tree->FocusedNode() : nullptr;
    if (!node) return;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    FullCollapse(tree, node);
    QApplication::restoreOverrideCursor();
}

// ---- Folder view and NeeS ----

void TTreeCommands::FolderPageShown()
{
    TVirtualStringTree* tree = m_window.Navigation().FolderTree();
    if (!tree->GetFirst()) {
        AddFolderToFolderView(tree, m_window.ConfigItem.LastOpenedPath, m_window);
        // The sequence folders added to the open application from elsewhere follow it.
        if (DmParse && DmParse->Current().BackboneInfoManager && !m_window.ConfigItem.LastOpenedPath.trimmed().isEmpty()) {
            TBackboneInfoManager& manager = *DmParse->Current().BackboneInfoManager;
            for (int i = 0; i < manager.GetBackboneInfoCount(); ++i) {
                const TBackboneInfo* bb = manager.GetBackboneInfoByIndex(i);
                if (bb && bb->InProcessType == iptInProcess && !bb->BackboneRootUrl.trimmed().isEmpty()
                    && !paths::IsInsideFolder(bb->BackboneRootUrl, m_window.ConfigItem.LastOpenedPath))
                    AddFolderToFolderView(tree, bb->BackboneRootUrl, m_window);
            }
        }
        // The files that leaves share are marked once the tree stands.
        if (m_window.CrossRefControl) m_window.CrossRefControl->StartFolderRun(tree);
    }
    if (TVirtualNode* first = tree->GetFirst()) tree->SetFocusedNode(first);
}

void TTreeCommands::BuildNeESCumulativeView(const QString& Folder)
{
    const TBackboneType type = DmParse ? DmParse->Current().BackboneInfoManager->BackboneType : btNone;
    if (!isNeeS(type)) return;
    TVirtualStringTree* tree = m_window.Navigation().NeeSTree();
    ::BuildNeESCumulativeView(tree, Folder, type, m_neesEntries, m_window);
    if (TVirtualNode* first = tree->GetFirst()) tree->SetFocusedNode(first);
}

void TTreeCommands::OpenNeesTocPdf(int Index)
{
    TVirtualStringTree* tree = m_window.Navigation().NeeSTree();
    ::OpenNeesTocPdf(tree, Index, [this, tree](TVirtualNode*) { OpenFocusedFile(tree); });
}

void TTreeCommands::OpenFocusedFile(TVirtualStringTree* Tree)
{
    TVirtualNode* node = Tree ? Tree->FocusedNode() : nullptr;
    if (!node) return;
    TItemNodeInfo& record = node->Data;
    const TNodeType kind = record.NodeType;
    if (kind != ntLeaf && kind != ntSTFLeaf && kind != ntSTFCompositeSection && kind != ntPhysicsFile) return;
    record.BelongTovstTree = Tree;
    record.BelongToNode = node;
    m_window.JumpToNode = node;
    TDocumentTabs& tabs = m_window.Documents();
    if (tabs.ActivateTabOf(&record)) {
        tabs.pcContentChange();
        return;
    }
    record.NeedFreeManually = false;
    tabs.OpenDocFile(&record, true);
    tabs.pcContentChange();
}

// ---- Bookmarks ----

void TTreeCommands::AddToOfflineWorkspace1Click()
{
    TNavigationPane& nav = m_window.Navigation();
    TVirtualStringTree* tree = nullptr;
    if (nav.IsPageShown(TNavigationPane::pgTOC))
        tree = nav.TocTree();
    else if (nav.IsPageShown(TNavigationPane::pgSequences))
        tree = nav.SequenceTree();
    TVirtualNode* node = tree ? tree->FocusedNode() : nullptr;
    if (!node) return;
    AddSubtreeToOfflineList(tree, node, [this](PItemNodeInfo r) { m_window.DocumentInfoControl->AddToOfflineList(r); });
    m_bookmarks->ShowBookmarksPage();
}

void TTreeCommands::OfflineWorkspace1Click()
{
    m_window.OfflineWorkspace1->setCheckable(true);
    m_window.OfflineWorkspace1->setChecked(true);
    m_bookmarks->ShowBookmarksPage();
}

void TTreeCommands::SequenceViewClick(QAction* Sender, bool Checked)
{
    QAction* menuItem = m_window.SequentialDisplay1;
    if (!menuItem) return;
    // A tickable item has changed its tick before this runs: the View menu's state before the click.
    const bool wasSequential = menuItem->isCheckable() && (Sender == menuItem ? !Checked : menuItem->isChecked());
    TVirtualStringTree* sequences = m_window.Navigation().SequenceTree();
    const bool application = DmParse && DmParse->Current().BackboneInfoManager
        && DmParse->Current().BackboneInfoManager->BackboneType == btApplication;
    if (!application || wasSequential || !sequences || sequences->TopLevelCount() == 0) {
        if (Sender && Sender->isCheckable()) Sender->setChecked(Sender == menuItem ? wasSequential : !Checked);
        return;
    }
    for (QAction* item : {m_window.SequentialDisplay1, m_window.SequentialDisplay2}) {
        if (!item) continue;
        item->setCheckable(true);
        item->setChecked(true);
    }
    for (QAction* item : {m_window.HierarchicalDisplay1, m_window.HierarchicalDisplay2})
        if (item && item->isCheckable()) item->setChecked(false);
    FlattenSequenceNodes(sequences);
    OrderSequenceNodes(DmParse->Current(), sequences);
    RemoveDuplicateSequenceNodes(sequences);
}
