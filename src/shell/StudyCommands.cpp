/*
 * Builds the context menus of the two study trees, outline and category, and carries out their
 * commands. Each time a menu is about to show, the facts about the focused node are gathered into
 * one input, rule functions turn that into a state per item, and the state is applied to the
 * actions. Most commands then read the focused record again and pass it to the host, which does
 * the work. The rest handles the study page: its build progress, the list of file names to report
 * after a build, and a studies list that is requested first and shown later by a timer.
 */
#include "shell/StudyCommands.h"

#include "foundation/EventPump.h"
#include "foundation/LangModule.h"
#include "foundation/OpenedApplication.h"
#include "common/ProgramLog.h"
#include "foundation/widgets/MainWindowServices.h"
#include "foundation/widgets/NamedControls.h"
#include "parsing/DocumentLocation.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "reports/uSTFFileNameList.h"
#include "shell/uDetail.h"
#include "shell/uSubmissionHistory.h"
#include "trees/StudyViews.h"
#include "trees/TreeImages.h"
#include "trees/VirtualTree.h"
#include "trees/uReferrencedSF.h"
#include "parsing/DisplayFormatting.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>

#include <exception>

namespace {

// Finds the study document a record points to by index. A negative index is refused before the
// cast to size_t, and an index past the end gives null: with two documents, 1 is the second and 2
// gives null. The entry itself may be null as well, so callers test the result.
const TSTFDocContent* documentOf(const TItemNodeInfo& r)
{
    if (!r.STFLeafInfo || r.STFDocContentIndex < 0) return nullptr;
    const auto& docs = r.STFLeafInfo->STFDocContentList;
    return size_t(r.STFDocContentIndex) < docs.size() ? docs[size_t(r.STFDocContentIndex)] : nullptr;
}

} // namespace

TStudyCommands::TStudyCommands(TMainWindowServices& Services, TStudyCommandsHost& Host, QObject* Parent)
    : QObject(Parent), m_services(Services), m_host(Host)
{
    setObjectName(QStringLiteral("StudyCommands"));
    // Both menus must exist before the loop and the connections below, because CreateMenu is what
    // sets PMSTF and PMCategoryView. The trees are used here without a null test, so the host must
    // already have both.
    CreateMenu(true);
    CreateMenu(false);
    for (bool outline : {true, false}) {
        TVirtualStringTree* tree = Tree(outline);
        QMenu* menu = outline ? PMSTF : PMCategoryView;
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        // Qt emits this signal only under the CustomContextMenu policy set above. For a scrolling
        // view the point is in viewport coordinates, so it is mapped through the viewport and not
        // the tree itself.
        connect(tree, &QWidget::customContextMenuRequested, this,
                [tree, menu](const QPoint& p) { menu->popup(tree->viewport()->mapToGlobal(p)); });
    }
    connect(PMSTF, &QMenu::aboutToShow, this, [this] { PMSTFPopup(); });
    connect(PMCategoryView, &QMenu::aboutToShow, this, [this] { PMCategoryViewPopup(); });
}

TVirtualStringTree* TStudyCommands::Tree(bool Outline) const
{
    return m_host.Tree(Outline ? tkStudyOutline : tkStudyCategory);
}

void TStudyCommands::ShowBuildProgress(bool Starting)
{
    // A second start reuses the window that is already there, and an end without a start does
    // nothing.
    if (Starting) {
        if (!m_wait) m_wait = new TFrmWait(m_services.MessageOwner());
        PumpEventsNow();
        m_wait->show();
    } else if (m_wait) {
        m_wait->hide();
        // Deletion waits for the event loop. Clearing the pointer at once makes a new start create
        // a fresh window instead of showing the one about to go.
        m_wait->deleteLater();
        m_wait = nullptr;
    }
}

PItemNodeInfo TStudyCommands::FocusedRecord(bool Outline) const
{
    TVirtualStringTree* tree = Tree(Outline);
    return tree ? TVirtualStringTree::GetNodeData(tree->FocusedNode()) : nullptr;
}

void TStudyCommands::showModal(QDialog& Window)
{
    // A ShowModal callback, when set, replaces the blocking exec().
    if (ShowModal)
        ShowModal(Window);
    else
        Window.exec();
}

// ---- The popups ----

void TStudyCommands::CreateMenu(bool Outline)
{
    // Actions are stored under their TStudyPopupItem, the same index the popup state uses, so one
    // ApplyPopup serves both menus. Items that only one menu has, such as spStudies or
    // spAddToDocumentList, get no action in the other, and later code has to allow for that.
    auto* m = new QMenu(m_services.MessageOwner());
    m->setObjectName(QString::fromLatin1(Outline ? "PMSTF" : "PMCategoryView"));
    auto& a = Outline ? m_outline : m_category;
    const auto add = [m, &a](TStudyPopupItem i, const char* name, const char* caption) {
        a[i] = AddNamedAction(m, name, QString::fromUtf8(caption));
    };
    if (Outline) {
        add(spOpen, "miSTFOpen", "Open");
        add(spOpenInNewWindow, "miSTFOpenInNewWindow", "Open in New Window");
        add(spOpenInDefaultPDFReader, "mniOpeninDefaultPDFReader3", "Open in &Default PDF Reader");
        add(spOpenInBrowser, "mniOpeninIEBrowser3", "Open in Web &Browser");
        add(spLocate, "mniSTFLocateinWindowsExplorer", "&Locate in File Manager");
        // Kept in the array, unlike the other separators, so that the popup state can hide or show
        // it.
        a[spSeparatorBeforeCopyLink] = m->addSeparator();
        add(spCopyLink, "miSTFCopyLink", "Copy Link");
        m->addSeparator();
        add(spViewRevisions, "miSTFSLifecycle", "&View Revisions");
        add(spViewCrossReferences, "ViewCrossreferences1", "View Cross-references");
        add(spProperties, "miStfProperties", "&Properties");
        m->addSeparator();
        add(spSwitchView, "mniSwitchtoViewSTF", "Switch to Cu&mulative View");
        add(spStudies, "miSTFStudies", "Studies...");
        add(spTrackingTable, "miSTFTrackingTable", "&Tracking Table");
        m->addSeparator();
        add(spExpandAll, "miSTFExpandAll", "Expand All");
        add(spCollapseAll, "miSTFCollapseAll", "Collapse All");
        m->addSeparator();
        add(spAddToPrintJob, "miSTFAddToPrint", "Add To Print &Job");
        add(spAddToBookmarks, "miSTFAddToOW", "Add To &Bookmarks");
        add(spVerifyChecksum, "miSTFValidate", "&Verify Checksum");
        m->addSeparator();
        add(spNotes, "Notes3", "Notes...");
        add(spTasks, "Task3", "Task...");
        add(spSetReviewStatusDialog, "SetReviewStatus4", "Set Review Status...");
        // Only the submenu's own action is stored; its entries are filled in by ApplyPopup.
        a[spSetReviewStatusMenu] = m->addMenu(QStringLiteral("Set Review Status"))->menuAction();
        a[spSetReviewStatusMenu]->setObjectName(QStringLiteral("SetReviewStatusLeaf4"));
        PMSTF = m;
    } else {
        add(spOpen, "miCVOpenFile", "&Open");
        add(spOpenInNewWindow, "mniCVOpeninNewWindow", "Open in New Window");
        add(spOpenInDefaultPDFReader, "mniOpeninDefaultPDFReader4", "Open in &Default PDF Reader");
        add(spOpenInBrowser, "mniOpeninIEBrowser4", "Open in Web &Browser");
        add(spLocate, "mniCVLocateInWindowsExplore", "&Locate in File Manager");
        a[spSeparatorBeforeCopyLink] = m->addSeparator();
        add(spCopyLink, "mniCVCopyLink", "Copy Link");
        m->addSeparator();
        add(spViewRevisions, "miCVLifecycle", "&View Revisions");
        add(spProperties, "miCVProperties", "&Properties");
        add(spSwitchView, "mniCVSwitchtoView", "Switch to Cu&mulative View");
        m->addSeparator();
        add(spExpandAll, "ExpandCur", "Expand All");
        add(spCollapseAll, "CollapseCur", "Collapse All");
        m->addSeparator();
        add(spAddToPrintJob, "miCVPrint", "Add To Print &Job");
        add(spAddToBookmarks, "miCVBriefcase", "Add To &Bookmarks");
        add(spVerifyChecksum, "miCVChecksum", "&Verify Checksum");
        add(spAddToDocumentList, "mniAddtoMyDocumentList2", "Add to My &Document List");
        m->addSeparator();
        add(spNotes, "Notes4", "Notes...");
        add(spTasks, "Tasks4", "Tasks...");
        add(spSetReviewStatusDialog, "SetReviewStatus5", "Set Review Status...");
        a[spSetReviewStatusMenu] = m->addMenu(QStringLiteral("Set Review Status"))->menuAction();
        a[spSetReviewStatusMenu]->setObjectName(QStringLiteral("SetReviewStatusLeaf5"));
        PMCategoryView = m;
    }

    const bool outline = Outline;
    const auto on = [this, &a](TStudyPopupItem i, auto handler) { connect(a[i], &QAction::triggered, this, handler); };
    // Evaluated when a command is triggered, not when the menu is built, so the command works on
    // the node focused at that moment.
    const auto record = [this, outline] { return FocusedRecord(outline); };
    on(spOpen, [this, outline] {
        TVirtualStringTree* tree = Tree(outline);
        if (tree && tree->FocusedNode()) m_host.OpenNode(tree, tree->FocusedNode());
    });
    on(spOpenInNewWindow, [this, record] {
        if (PItemNodeInfo r = record()) m_host.OpenInNewWindow(r);
    });
    on(spOpenInDefaultPDFReader, [this, record] {
        if (PItemNodeInfo r = record()) m_host.OpenOutside(r, false);
    });
    on(spOpenInBrowser, [this, record] {
        if (PItemNodeInfo r = record()) m_host.OpenOutside(r, true);
    });
    on(spLocate, [this, record] {
        if (PItemNodeInfo r = record()) m_host.LocateInFileManager(r);
    });
    on(spCopyLink, [this, record] {
        // A "delete" leaf's link too: the text says where the document was.
        if (const TLeafInfo* leaf = GetLeafInfoOfNode(record())) {
            const QString text = GetLeafURL(leaf, TLocationContext::Of(m_services.ShownDocument().get()));
            // An empty address leaves the clipboard as it was.
            if (!text.isEmpty()) QApplication::clipboard()->setText(text);
        }
    });
    on(spViewRevisions, [this, outline] { outline ? miSTFSLifecycleClick() : miCVLifecycleClick(); });
    // Connected for the outline only, since the category menu adds no such action.
    if (outline) on(spViewCrossReferences, [this] { ViewCrossreferences1Click(); });
    on(spProperties, [this, outline, record] {
        PItemNodeInfo r = record();
        if (!r) return;
        ShowItemProperties(r, m_host.ApplicationDisplayText(), m_services.ShownDocument(), Tree(outline));
    });
    on(spSwitchView, [this, outline] { outline ? mniSwitchtoViewSTFClick() : mniCVSwitchtoViewClick(); });
    if (outline) {
        on(spStudies, [this] { m_host.ShowStudiesReport(); });
        on(spTrackingTable, [this] { m_host.ShowTrackingTable(); });
    } else {
        on(spAddToDocumentList, [this] { m_host.AddToDocumentList(Tree(false)); });
    }
    on(spExpandAll, [this, outline] { m_host.ExpandAll(outline); });
    on(spCollapseAll, [this, outline] { m_host.CollapseAll(outline); });
    on(spAddToPrintJob, [this, record] {
        if (PItemNodeInfo r = record()) m_host.AddToPrintJob(r);
    });
    on(spAddToBookmarks, [this, record, outline] {
        if (PItemNodeInfo r = record()) m_host.AddToBookmarks(r, Tree(outline));
    });
    on(spVerifyChecksum, [this, record] {
        if (PItemNodeInfo r = record()) m_host.VerifyChecksum(r);
    });
    // The review commands work on the focused node of the study tree in front.
    on(spNotes, [this] { m_host.ShowNotes(); });
    on(spTasks, [this] { m_host.ShowTasks(); });
    on(spSetReviewStatusDialog, [this] { m_host.ShowSetReviewStatus(); });
}

// Collects what the item rules need to know about a node. Without a record the defaults are
// returned with HasFocusedNode false; without an open application the backbone is btNone and the
// region is empty.
TStudyPopupInput TStudyCommands::PopupInputFor(TVirtualNode* Node) const
{
    TStudyPopupInput in;
    const PItemNodeInfo r = TVirtualStringTree::GetNodeData(Node);
    in.HasFocusedNode = r != nullptr;
    if (!r) return in;
    in.Kind = r->NodeType;
    const std::shared_ptr<TOpenedApplication> shown = m_services.ShownDocument();
    in.Backbone = shown && shown->BackboneInfoManager ? shown->BackboneInfoManager->BackboneType : btNone;
    in.Region = shown && shown->ApplicationInfo ? shown->ApplicationInfo->Region : QString();
    in.View = m_host.ViewType();
    in.SectionHasAttributes = r->SectionInfo && !r->SectionInfo->PropertyValueObjectList.empty();
    // A study leaf reaches its leaf through the document it points to, a plain leaf directly. For
    // other node types this stays null and the leaf fields below keep their defaults.
    TLeafInfo* leaf = nullptr;
    if (r->NodeType == ntSTFLeaf) {
        // These two can differ: index 5 in a list of two documents is set, yet no document exists
        // for it.
        in.DocumentIndexSet = r->STFDocContentIndex != -1;
        const TSTFDocContent* doc = documentOf(*r);
        in.DocumentExists = doc != nullptr;
        leaf = doc ? doc->LinkLeafInfo : nullptr;
    } else if (r->NodeType == ntLeaf) {
        leaf = r->LeafInfo;
    }
    in.HasLinkedLeaf = leaf != nullptr;
    if (leaf) {
        in.Operation = leaf->operation;
        // The status is worked out afresh and written back into the leaf record itself, so opening
        // the menu updates data held outside this input. With no open application the stored
        // status is used.
        if (shown) leaf->Status = GetLeafLifecycleStatus(*shown, leaf);
        in.LifecycleStatus = leaf->Status;
        in.ImageIndex = GetImageIndex(leaf->url);
        in.OriginalUrlIsPdf = leaf->OriginalURL().trimmed().endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
    }
    in.Handoff = m_services.IsHandShakeProtocol();
    in.Review = m_host.ReviewIndications();
    in.ReviewAddressKnown = in.Review.LoggedIn;
    return in;
}

void TStudyCommands::ApplyPopup(bool Outline, const TStudyPopupState& State)
{
    // Actions outlive each showing, so visibility and enabling are set every time. An empty
    // caption key or a negative image leaves the caption or icon from before, which means that a
    // state wanting a different one has to name it.
    const auto& items = Outline ? m_outline : m_category;
    for (int i = 0; i < spItemCount; ++i) {
        QAction* a = items[size_t(i)];
        if (!a) continue;
        const TPopupItemState& s = State[size_t(i)];
        a->setVisible(s.Visible);
        a->setEnabled(s.Enabled);
        if (!s.CaptionKey.isEmpty()) a->setText(LangTextOrKey(s.CaptionKey.toLatin1().constData()));
        if (s.Image >= 0) a->setIcon(MenuImage(s.Image));
    }
    // The review statuses offered, made anew for each showing, each with the picture of its status
    // (none for "not reviewed").
    QAction* statuses = items[spSetReviewStatusMenu];
    // Relies on the loop above having set this item's visibility; a hidden submenu is not filled.
    if (statuses && statuses->isVisible() && statuses->menu()) {
        QMenu* sub = statuses->menu();
        // Deletes the entries of the previous showing, and their connections go with them.
        sub->clear();
        const TReviewIndications review = m_host.ReviewIndications();
        const TDmParse& catalog = m_services.Catalog();
        const QString notReviewed = catalog.TesselConst ? catalog.TesselConst->ReviewRtatusNotReviewed : QString();
        for (const TReviewStatusEntry& e : ReviewStatusEntries(m_host.ReviewStatuses(), review, notReviewed, Outline)) {
            QAction* entry = sub->addAction(e.Caption);
            if (e.Image >= 0) entry->setIcon(MenuImage(e.Image));
            // Copied because the entry list is gone by the time the user picks a status.
            const QString caption = e.Caption;
            connect(entry, &QAction::triggered, this, [this, caption] { m_host.SetReviewStatus(caption); });
        }
    }
}

void TStudyCommands::PMSTFPopup()
{
    ApplyPopup(true, StudyOutlinePopupItems(PopupInputFor(Tree(true)->FocusedNode())));
}

void TStudyCommands::PMCategoryViewPopup()
{
    ApplyPopup(false, StudyCategoryPopupItems(PopupInputFor(Tree(false)->FocusedNode())));
}

// ---- The page and the studies list ----

void TStudyCommands::StudyPageShown()
{
    // The file name list follows only when BuildStudyPage returns true, and is left out under the
    // handshake protocol.
    if (m_host.BuildStudyPage() && !m_services.IsHandShakeProtocol()) ShowSTFErrors();
    // The studies list is not shown here but left to the timer. The request flag stays set until
    // the timer runs, so a page change that comes with no request starts nothing.
    if (m_studyListRequested && m_host.HasTableOfContents()) m_host.SetStudyListTimer(true);
}

void TStudyCommands::ShowSTFErrors()
{
    // Reports each name once, in the order of first appearance: a, b, a is shown as a, b. With no
    // names no window appears.
    const std::shared_ptr<TOpenedApplication> shown = m_services.ShownDocument();
    if (!shown) return;
    QStringList names;
    for (const QString& name : shown->STFFileNameList)
        if (!names.contains(name)) names << name;
    if (names.isEmpty()) return;
    // The window lives on the stack, so a ShowModal replacement must be done with it when it
    // returns.
    TFrmSTFFileNameList window(m_services.MessageOwner());
    window.SetFileNames(names);
    showModal(window);
}

void TStudyCommands::DisplayStudyList()
{
    if (!m_host.HasTableOfContents() || !m_host.IsStudyPageVisible()) return;
    // Set before the page is shown, because StudyPageShown reads the flag to decide whether to
    // start the timer.
    m_studyListRequested = true;
    // Showing the page runs its change; a page already shown runs it here.
    if (m_host.IsStudyPageShown())
        StudyPageShown();
    else
        m_host.ShowStudyPage();
}

void TStudyCommands::TimerBuildStudyListTimer()
{
    // Stopped first so that one request shows the list once. The flag is cleared before
    // ShowStudyList, so a StudyPageShown that runs during it does not start the timer again.
    m_host.SetStudyListTimer(false);
    m_studyListRequested = false;
    m_host.ShowStudyList();
}

// ---- Revisions and cross-references ----

void TStudyCommands::ShowVersions(bool Outline)
{
    // Fills and shows the revisions window for the focused leaf. It returns silently without a
    // record or a window, or for a node type the tree does not offer; after the status text below
    // is set, each further exit clears it again.
    TVirtualStringTree* tree = Tree(Outline);
    PItemNodeInfo r = FocusedRecord(Outline);
    TFrmSubmissionHistory* history = m_host.RevisionsWindow();
    if (!r || !history) return;
    // The outline offers the revisions of its leaves too; the category tree those of study leaves.
    if (r->NodeType != ntSTFLeaf && !(Outline && r->NodeType == ntLeaf)) return;
    if (Outline)
        m_services.ShowStatusText(LangTextOrKey("msg.mainunit.processing.data"));
    else
        PumpEventsNow();
    if (r->NodeType == ntLeaf) {
        if (!r->LeafInfo) return m_services.ShowStatusText(QString());
        history->FillVersions(r->LeafInfo, tree);
    } else {
        // A study leaf has no revisions to show unless its document exists and is linked to a
        // leaf.
        const TSTFDocContent* doc = documentOf(*r);
        if (!doc || !doc->LinkLeafInfo) return m_services.ShowStatusText(QString());
        history->FillVersions(doc->LinkLeafInfo, tree, true);
    }
    history->show();
    history->raise();
    m_services.ShowStatusText(QString());
}

void TStudyCommands::miSTFSLifecycleClick() { ShowVersions(true); }

void TStudyCommands::miCVLifecycleClick() { ShowVersions(false); }

void TStudyCommands::ViewCrossreferences1Click()
{
    // Lists the other leaves that reference the focused leaf's file. It needs a tree with at least
    // one node, the host's window and a leaf behind the focused record. The window's fields are
    // set before its list is built, and the outcome is either a message or that window.
    TVirtualStringTree* tree = Tree(true);
    TFrmReferrencedSF* frm = m_host.CrossReferenceWindow();
    if (!tree || !tree->GetFirst() || !frm) return;
    PItemNodeInfo r = FocusedRecord(true);
    const TLeafInfo* leaf = GetLeafInfoOfNode(r);
    if (!leaf) return;
    frm->DisplayInfo = m_host.ApplicationDisplayText();
    frm->fromTag = GetLeafRelativePath(leaf);
    frm->vstTree = tree;
    frm->TOCViewType = m_host.ViewType();
    const std::shared_ptr<TOpenedApplication> shown = m_services.ShownDocument();
    if (!shown) return;
    try {
        // Fills the window's own list, which the code below reads to choose between message and
        // window. An exception is logged and ends the command without showing either.
        BuildStudyViewCRList(*shown, tree, frm->ALeafList, r);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Error occured in btnReferenceListClick(). Error msg: ") + QString::fromUtf8(e.what()));
        return;
    }
    tree->viewport()->update();
    if (frm->ALeafList.isEmpty()) {
        const QString caption = LangTextOrKey("str.cross.references");
        const QString text = LangText("msg.no.reference.same.file", "No other leaf references the same file.");
        if (ShowInformation)
            ShowInformation(caption, text);
        else
            QMessageBox::information(m_services.MessageOwner(), caption, text);
        return;
    }
    // A window already on screen gets no new show event, so its label and list are refreshed
    // directly before it is raised.
    if (frm->isVisible()) {
        frm->lbAppInfo->setText(frm->DisplayInfo);
        frm->AddLeafInfoToLV();
        frm->raise();
    } else {
        frm->show();
    }
}

// ---- The view switch ----

void TStudyCommands::SwitchView(bool Outline)
{
    // The host changes the view first, so that the rebuild below already works with the new one.
    // With another page in front nothing is rebuilt here; only the tree whose menu was used is
    // repainted.
    m_host.SwitchView();
    // The study trees show the new view: built anew while their page is in front.
    if (m_host.IsStudyPageShown()) StudyPageShown();
    Tree(Outline)->viewport()->update();
}

void TStudyCommands::mniSwitchtoViewSTFClick() { SwitchView(true); }

void TStudyCommands::mniCVSwitchtoViewClick() { SwitchView(false); }
