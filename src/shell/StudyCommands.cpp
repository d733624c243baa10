#include "shell/StudyCommands.h"

#include "documents/DocumentTabs.h"
#include "foundation/EventPump.h"
#include "foundation/LangModule.h"
#include "common/ProgramLog.h"
#include "foundation/Timer.h"
#include "foundation/widgets/NamedControls.h"
#include "parsing/DocumentLocation.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "search/ChecksumController.h"
#include "search/ReportsController.h"
#include "search/uSTFFileNameList.h"
#include "shell/BookmarksPane.h"
#include "shell/CrossReferenceController.h"
#include "shell/DocumentInfo.h"
#include "shell/ReviewCommands.h"
#include "shell/TreeCommands.h"
#include "shell/UMain.h"
#include "shell/uDetail.h"
#include "shell/uSubmissionHistory.h"
#include "trees/NavigationPane.h"
#include "trees/StudyViews.h"
#include "trees/VirtualTree.h"
#include "trees/uReferrencedSF.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>

#include <exception>

namespace {

const TSTFDocContent* documentOf(const TItemNodeInfo& r)
{
    if (!r.STFLeafInfo || r.STFDocContentIndex < 0) return nullptr;
    const auto& docs = r.STFLeafInfo->STFDocContentList;
    return size_t(r.STFDocContentIndex) < docs.size() ? docs[size_t(r.STFDocContentIndex)] : nullptr;
}

} // namespace

TStudyCommands::TStudyCommands(TFrmMain& Window) : QObject(&Window), m_window(Window)
{
    setObjectName(QStringLiteral("StudyCommands"));
    CreateMenu(true);
    CreateMenu(false);
    for (bool outline : {true, false}) {
        TVirtualStringTree* tree = Tree(outline);
        QMenu* menu = outline ? PMSTF : PMCategoryView;
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tree, &QWidget::customContextMenuRequested, this,
                [tree, menu](const QPoint& p) { menu->popup(tree->viewport()->mapToGlobal(p)); });
    }
    connect(PMSTF, &QMenu::aboutToShow, this, [this] { PMSTFPopup(); });
    connect(PMCategoryView, &QMenu::aboutToShow, this, [this] { PMCategoryViewPopup(); });

    // The outline is built behind the "Please wait..." window.
    if (m_window.StudyControl)
        m_window.StudyControl->BuildProgress = [this](bool starting) {
            if (starting) {
                if (!m_wait) m_wait = new TFrmWait(&m_window);
                PumpEventsNow();
                m_wait->show();
            } else if (m_wait) {
                m_wait->hide();
                m_wait->deleteLater();
                m_wait = nullptr;
            }
        };
    // "Studies..." of the Report menu shows the page first; the list comes with the timer.
    if (m_window.ReportsControl) m_window.ReportsControl->RequestStudyList = [this] { DisplayStudyList(); };
    connect(m_window.TimerBuildStudyList, &TTimer::OnTimer, this, [this] { TimerBuildStudyListTimer(); });
}

TVirtualStringTree* TStudyCommands::Tree(bool Outline) const
{
    TNavigationPane& nav = m_window.Navigation();
    return Outline ? nav.StudyOutlineTree() : nav.StudyCategoryTree();
}

PItemNodeInfo TStudyCommands::FocusedRecord(bool Outline) const
{
    TVirtualStringTree* tree = Tree(Outline);
    return tree ? TVirtualStringTree::GetNodeData(tree->FocusedNode()) : nullptr;
}

void TStudyCommands::showModal(QDialog& Window)
{
    if (ShowModal)
        ShowModal(Window);
    else
        Window.exec();
}

// ---- The popups ----

void TStudyCommands::CreateMenu(bool Outline)
{
    auto* m = new QMenu(&m_window);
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
    const auto record = [this, outline] { return FocusedRecord(outline); };
    on(spOpen, [this, outline] {
        TVirtualStringTree* tree = Tree(outline);
        if (tree && tree->FocusedNode() && m_window.StudyControl && m_window.StudyControl->OpenNode)
            m_window.StudyControl->OpenNode(tree, tree->FocusedNode());
    });
    on(spOpenInNewWindow, [this, record] {
        if (PItemNodeInfo r = record()) m_window.Documents().OpenItemInNewWindow(r);
    });
    on(spOpenInDefaultPDFReader, [this, record] {
        if (PItemNodeInfo r = record()) m_window.Documents().OpenItemOutside(r, false);
    });
    on(spOpenInBrowser, [this, record] {
        if (PItemNodeInfo r = record()) m_window.Documents().OpenItemOutside(r, true);
    });
    on(spLocate, [this, record] {
        if (PItemNodeInfo r = record()) m_window.Documents().LocateItemInExplorer(r);
    });
    on(spCopyLink, [record] {
        // A "delete" leaf's link too: the text says where the document was.
        if (const TLeafInfo* leaf = GetLeafInfoOfNode(record())) {
            const QString text = GetLeafURL(leaf);
            if (!text.isEmpty()) QApplication::clipboard()->setText(text);
        }
    });
    on(spViewRevisions, [this, outline] { outline ? miSTFSLifecycleClick() : miCVLifecycleClick(); });
    if (outline) on(spViewCrossReferences, [this] { ViewCrossreferences1Click(); });
    on(spProperties, [this, outline, record] {
        PItemNodeInfo r = record();
        if (!r) return;
        r->BelongTovstTree = Tree(outline);
        ShowItemProperties(r, m_window.AppDisplayInfo);
    });
    on(spSwitchView, [this, outline] { outline ? mniSwitchtoViewSTFClick() : mniCVSwitchtoViewClick(); });
    if (outline) {
        on(spStudies, [this] {
            if (m_window.ReportsControl) m_window.ReportsControl->DisplayStudyList1Click();
        });
        on(spTrackingTable, [this] {
            if (m_window.ReportsControl) m_window.ReportsControl->SubmissionMatrix1Click();
        });
        on(spExpandAll, [this] {
            if (m_window.TreeControl) m_window.TreeControl->btnOpenNodeClick();
        });
        on(spCollapseAll, [this] {
            if (m_window.TreeControl) m_window.TreeControl->btnCloseNodeClick();
        });
    } else {
        on(spExpandAll, [this] {
            if (m_window.StudyControl) m_window.StudyControl->ExpandCurClick();
        });
        on(spCollapseAll, [this] {
            if (m_window.StudyControl) m_window.StudyControl->CollapseCurClick();
        });
        on(spAddToDocumentList, [this] {
            if (m_window.ReviewControl) m_window.ReviewControl->miAddToMyDocumentListClick(Tree(false));
        });
    }
    on(spAddToPrintJob, [this, record] {
        if (PItemNodeInfo r = record(); r && m_window.DocumentInfoControl)
            m_window.DocumentInfoControl->AddToPrintList(r);
    });
    on(spAddToBookmarks, [this, record] {
        PItemNodeInfo r = record();
        if (!r || !m_window.DocumentInfoControl) return;
        m_window.DocumentInfoControl->AddToOfflineList(r);
        if (m_window.TreeControl && m_window.TreeControl->Bookmarks())
            m_window.TreeControl->Bookmarks()->ShowBookmarksPage();
    });
    on(spVerifyChecksum, [this, record] {
        if (PItemNodeInfo r = record(); r && m_window.ChecksumControl) m_window.ChecksumControl->VerifyItem(r);
    });
    // The review commands work on the focused node of the study tree in front.
    on(spNotes, [this] {
        if (m_window.ReviewControl) m_window.ReviewControl->miNotesClick();
    });
    on(spTasks, [this] {
        if (m_window.ReviewControl) m_window.ReviewControl->miTasksClick();
    });
    on(spSetReviewStatusDialog, [this] {
        if (m_window.ReviewControl) m_window.ReviewControl->miSetReviewStatusClick();
    });
}

TStudyPopupInput TStudyCommands::PopupInputFor(TVirtualNode* Node) const
{
    TStudyPopupInput in;
    const PItemNodeInfo r = TVirtualStringTree::GetNodeData(Node);
    in.HasFocusedNode = r != nullptr;
    if (!r) return in;
    in.Kind = r->NodeType;
    in.Backbone = DmParse && DmParse->Current().BackboneInfoManager
        ? DmParse->Current().BackboneInfoManager->BackboneType
        : btNone;
    in.Region = DmParse && DmParse->Current().ApplicationInfo ? DmParse->Current().ApplicationInfo->Region : QString();
    in.View = m_window.TOCViewType;
    in.SectionHasAttributes = r->SectionInfo && !r->SectionInfo->PropertyValueObjectList.empty();
    TLeafInfo* leaf = nullptr;
    if (r->NodeType == ntSTFLeaf) {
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
        leaf->Status = GetLeafLifecycleStatus(leaf);
        in.LifecycleStatus = leaf->Status;
        in.ImageIndex = TDmParse::GetImageIndex(leaf->url);
        in.OriginalUrlIsPdf = leaf->OriginalURL.trimmed().endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
    }
    in.Handoff = m_window.IsHandShakeProtocol();
    in.Review = static_cast<const TTreeHost&>(m_window).ReviewIndications();
    in.ReviewAddressKnown = in.Review.LoggedIn;
    return in;
}

void TStudyCommands::ApplyPopup(bool Outline, const TStudyPopupState& State)
{
    const auto& items = Outline ? m_outline : m_category;
    for (int i = 0; i < spItemCount; ++i) {
        QAction* a = items[size_t(i)];
        if (!a) continue;
        const TPopupItemState& s = State[size_t(i)];
        a->setVisible(s.Visible);
        a->setEnabled(s.Enabled);
        if (!s.CaptionKey.isEmpty()) a->setText(LangTextOrKey(s.CaptionKey.toLatin1().constData()));
    }
    // The review statuses offered, made anew for each showing.
    QAction* statuses = items[spSetReviewStatusMenu];
    if (statuses && statuses->isVisible() && statuses->menu()) {
        QMenu* sub = statuses->menu();
        sub->clear();
        const TReviewIndications review = static_cast<const TTreeHost&>(m_window).ReviewIndications();
        const QString notReviewed =
            DmParse && DmParse->TesselConst ? DmParse->TesselConst->ReviewRtatusNotReviewed : QString();
        for (const TReviewStatusEntry& e :
             ReviewStatusEntries(m_window.ReviewStatusList, review, notReviewed, Outline)) {
            QAction* entry = sub->addAction(e.Caption);
            const QString caption = e.Caption;
            connect(entry, &QAction::triggered, this, [this, caption] { m_window.SetReviewStatusMenuClick(caption); });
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
    TStudyViews* views = m_window.StudyControl;
    if (!views) return;
    if (views->PageShown(m_window.LoadSTFView) && !m_window.IsHandShakeProtocol()) ShowSTFErrors();
    if (m_window.isManualCallStudyList && m_window.Navigation().TocTree()->GetFirst())
        m_window.TimerBuildStudyList->SetEnabled(true);
}

void TStudyCommands::ShowSTFErrors()
{
    if (!DmParse || !DmParse->CurrentDocument()) return;
    QStringList names;
    for (const QString& name : DmParse->Current().STFFileNameList)
        if (!names.contains(name)) names << name;
    if (names.isEmpty()) return;
    TFrmSTFFileNameList window(&m_window);
    window.SetFileNames(names);
    showModal(window);
}

void TStudyCommands::DisplayStudyList()
{
    TNavigationPane& nav = m_window.Navigation();
    if (!nav.TocTree()->GetFirst() || !nav.IsPageVisible(TNavigationPane::pgStudies)) return;
    m_window.isManualCallStudyList = true;
    // Showing the page runs its change; a page already shown runs it here.
    if (nav.IsPageShown(TNavigationPane::pgStudies))
        StudyPageShown();
    else
        nav.ShowPage(TNavigationPane::pgStudies);
}

void TStudyCommands::TimerBuildStudyListTimer()
{
    m_window.TimerBuildStudyList->SetEnabled(false);
    m_window.isManualCallStudyList = false;
    if (m_window.ReportsControl) m_window.ReportsControl->ShowStudyList();
}

// ---- Revisions and cross-references ----

void TStudyCommands::ShowVersions(bool Outline)
{
    TVirtualStringTree* tree = Tree(Outline);
    PItemNodeInfo r = FocusedRecord(Outline);
    auto* history = qobject_cast<TFrmSubmissionHistory*>(m_window.FrmSubmissionHistory);
    if (!r || !history) return;
    // The outline offers the revisions of its leaves too; the category tree those of study leaves.
    if (r->NodeType != ntSTFLeaf && !(Outline && r->NodeType == ntLeaf)) return;
    r->BelongTovstTree = tree;
    if (Outline)
        m_window.ShowStatusText(LangTextOrKey("msg.mainunit.processing.data"));
    else
        PumpEventsNow();
    if (r->NodeType == ntLeaf) {
        if (!r->LeafInfo) return m_window.ShowStatusText(QString());
        history->FillVersions(r->LeafInfo, tree);
    } else {
        const TSTFDocContent* doc = documentOf(*r);
        if (!doc || !doc->LinkLeafInfo) return m_window.ShowStatusText(QString());
        history->FillVersions(doc->LinkLeafInfo, tree, true);
    }
    history->show();
    history->raise();
    m_window.ShowStatusText(QString());
}

void TStudyCommands::miSTFSLifecycleClick() { ShowVersions(true); }

void TStudyCommands::miCVLifecycleClick() { ShowVersions(false); }

void TStudyCommands::ViewCrossreferences1Click()
{
    TVirtualStringTree* tree = Tree(true);
    TFrmReferrencedSF* frm = m_window.CrossRefControl ? m_window.CrossRefControl->Window() : nullptr;
    if (!tree || !tree->GetFirst() || !frm) return;
    PItemNodeInfo r = FocusedRecord(true);
    const TLeafInfo* leaf = GetLeafInfoOfNode(r);
    if (!leaf) return;
    frm->DisplayInfo = m_window.AppDisplayInfo;
    frm->fromTag = GetLeafRelativePath(leaf);
    frm->vstTree = tree;
    frm->TOCViewType = m_window.TOCViewType;
    const std::shared_ptr<TOpenedApplication> shown = m_window.ShownDocument();
    if (!shown) return;
    try {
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
            QMessageBox::information(&m_window, caption, text);
        return;
    }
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
    if (m_window.SwitchView1) m_window.SwitchView1->trigger();
    // The study trees show the new view: built anew while their page is in front.
    if (m_window.Navigation().IsPageShown(TNavigationPane::pgStudies)) StudyPageShown();
    Tree(Outline)->viewport()->update();
}

void TStudyCommands::mniSwitchtoViewSTFClick() { SwitchView(true); }

void TStudyCommands::mniCVSwitchtoViewClick() { SwitchView(false); }
