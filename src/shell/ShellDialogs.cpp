#include "shell/ShellDialogs.h"
#include "search/SearchController.h"

#include "documents/DocumentTabs.h"
#include "documents/FrameSupport.h"
#include "foundation/EventPump.h"
#include "common/Folders.h"
#include "foundation/LangModule.h"
#include "foundation/Settings.h"
#include "foundation/widgets/ControlPositions.h"
#include "foundation/widgets/uConfig.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "common/DesktopServices.h"
#include "shell/UMain.h"
#include "shell/uAbout.h"
#include "shell/uDetail.h"
#include "shell/uSubmissionHistory.h"
#include "trees/ActivityView.h"
#include "trees/NavigationPane.h"
#include "trees/FilterCommands.h"
#include "trees/TreeFilters.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

std::function<void(TFrmConfig&)> g_optionsPresenter;
std::function<void(QWidget&)> g_aboutPresenter;

bool IsApplicationOpen()
{
    return DmParse && DmParse->Current().BackboneInfoManager
        && DmParse->Current().BackboneInfoManager->BackboneType == btApplication;
}

// The leaf a record stands for: its own, or the linked leaf of a study document.
TLeafInfo* RecordLeaf(const TItemNodeInfo* r)
{
    if (!r) return nullptr;
    if (r->NodeType == ntLeaf) return r->LeafInfo;
    if (r->NodeType == ntSTFLeaf && r->STFLeafInfo && r->STFDocContentIndex >= 0
        && r->STFDocContentIndex < int(r->STFLeafInfo->STFDocContentList.size())) {
        const TSTFDocContent* c = r->STFLeafInfo->STFDocContentList[size_t(r->STFDocContentIndex)];
        return c ? c->LinkLeafInfo : nullptr;
    }
    return nullptr;
}

// Whether Properties opens something for the record.
bool HasProperties(const TItemNodeInfo* r)
{
    if (!r) return false;
    switch (r->NodeType) {
    case ntApplication: // the chronology report
        return r->AppInfo;
    case ntSubmission:
        return r->SubmInfo;
    case ntSection:
        return r->SectionInfo && (r->SectionInfo->IsM1SectionNode || !r->SectionInfo->PropertyValueObjectList.empty());
    case ntLeaf:
        return r->LeafInfo || !r->Texts().NotLeafInfo.isEmpty();
    case ntPhysicsFile:
        return r->PhysicsFileInfo;
    case ntSTFCompositeSection:
        return r->STFLeafInfo;
    case ntSTFLeaf:
        return RecordLeaf(r);
    case ntStudySection:
        return r->StudySection;
    default:
        return false;
    }
}

} // namespace

void TShellDialogs::SetOptionsPresenter(std::function<void(TFrmConfig&)> presenter)
{
    g_optionsPresenter = std::move(presenter);
}

void TShellDialogs::SetAboutPresenter(std::function<void(QWidget&)> presenter)
{
    g_aboutPresenter = std::move(presenter);
}

TShellDialogs::TShellDialogs(TFrmMain& window) : QObject(&window), m_window(window)
{
    setObjectName(QStringLiteral("ShellDialogs"));
    m_history = qobject_cast<TFrmSubmissionHistory*>(window.FrmSubmissionHistory);
    if (m_history) {
        m_history->RecoverLeftPane = [this] { m_window.Navigation().Restore(); };
        m_history->OpenInNewTab = [this](PItemNodeInfo record) { m_window.Documents().OpenDocFile(record, true); };
    }

    QMenu* menu = window.pmVSTeCTD;
    menu->addSeparator();
    ViewRevisions1 = menu->addAction(QStringLiteral("&View Revisions"));
    ViewRevisions1->setObjectName(QStringLiteral("ViewRevisions1"));
    Properties1 = menu->addAction(QStringLiteral("&Properties..."));
    Properties1->setObjectName(QStringLiteral("Properties1"));
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateMenu(); });
    connect(Properties1, &QAction::triggered, this, [this] { PropertiesClick(); });
    connect(ViewRevisions1, &QAction::triggered, this, [this] { ViewRevisionsClick(); });
    // While the revisions window shows, it follows the document of the active tab.
    connect(&window.Documents(), &TDocumentTabs::activeDocumentShown, this, [this](PItemNodeInfo record) {
        if (!m_history || !m_history->isVisible() || !record) return;
        TLeafInfo* leaf = RecordLeaf(record);
        if (!leaf) return;
        QTreeView* tree = record->BelongTovstTree ? record->BelongTovstTree : m_history->myVSTTree.data();
        m_history->FillVersions(leaf, tree, record->NodeType == ntSTFLeaf);
        m_window.ShowStatusText(QString());
    });
    connect(&window.Documents(), &TDocumentTabs::pagePropertiesRequested, this, [this](PItemNodeInfo record) {
        // A document reached by a link names itself; the application's text stays as it is.
        const bool document = record->NodeType == ntLeaf || record->NodeType == ntPhysicsFile
            || record->NodeType == ntSTFLeaf;
        ShowItemProperties(record,
                           document && !record->Texts().NotLeafInfo.isEmpty() ? record->Texts().NotLeafInfo
                                                                              : m_window.AppDisplayInfo);
    });
    connect(window.Options1, &QAction::triggered, this, [this] { Options1Click(); });
    connect(window.AboutA1, &QAction::triggered, this, [this] { AboutA1Click(); });
    connect(window.OnlineHelp1, &QAction::triggered, this, [this] { OnlineHelp1Click(); });
    connect(window.Updates1, &QAction::triggered, this, [this] { Updates1Click(); });
}

TShellDialogs::~TShellDialogs() = default;

TVirtualStringTree* TShellDialogs::MenuTree() const
{
    TNavigationPane& nav = m_window.Navigation();
    if (nav.IsPageShown(TNavigationPane::pgTOC)) return nav.TocTree();
    if (nav.IsPageShown(TNavigationPane::pgSequences)) return nav.SequenceTree();
    return nullptr;
}

void TShellDialogs::UpdateMenu()
{
    TVirtualStringTree* tree = MenuTree();
    const TItemNodeInfo* r = tree ? TVirtualStringTree::GetNodeData(tree->FocusedNode()) : nullptr;
    Properties1->setVisible(r != nullptr);
    Properties1->setEnabled(HasProperties(r));
    TLeafInfo* leaf = RecordLeaf(r);
    ViewRevisions1->setVisible(leaf && IsApplicationOpen());
    bool revisions = leaf != nullptr;
    if (leaf && leaf->operation == QLatin1String("new")) {
        leaf->Status = GetLeafLifecycleStatus(leaf);
        if (leaf->Status == lsCurrent) revisions = false;
    }
    ViewRevisions1->setEnabled(revisions);
}

void TShellDialogs::PropertiesClick()
{
    TVirtualStringTree* tree = MenuTree();
    PItemNodeInfo r = tree ? TVirtualStringTree::GetNodeData(tree->FocusedNode()) : nullptr;
    if (!r) return;
    if (!r->BelongTovstTree) r->BelongTovstTree = tree;
    ShowItemProperties(r, m_window.AppDisplayInfo);
}

void TShellDialogs::ViewRevisionsClick()
{
    TVirtualStringTree* tree = MenuTree();
    PItemNodeInfo r = tree ? TVirtualStringTree::GetNodeData(tree->FocusedNode()) : nullptr;
    TLeafInfo* leaf = RecordLeaf(r);
    if (!leaf || !m_history) return;
    r->BelongTovstTree = tree;
    m_window.ShowStatusText(LangTextOrKey("msg.mainunit.processing.data"));
    PumpEventsNow();
    // A study file's document lists the versions of the leaf it links to, named by sequence and ID.
    m_history->FillVersions(leaf, tree, r->NodeType == ntSTFLeaf);
    m_history->show();
    m_history->raise();
    m_window.ShowStatusText(QString());
}

// ---- Options ----

void TShellDialogs::ApplyLanguage(const QString& code)
{
    if (!DmLang) return;
    // The search-results page keeps its count ("[...]") across the change.
    QString count;
    if (m_window.pcBottom && m_window.pcBottom->count() > 0) {
        const QString caption = m_window.pcBottom->tabText(0);
        const qsizetype at = caption.indexOf(u'[');
        if (at >= 0) count = caption.mid(at);
    }
    m_window.ConfigItem.ApplicationLang = code;
    DmLang->ChangeApplicationLanguage(code);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w && !w->objectName().isEmpty()) DmLang->ChangeFormDisplayStrings(w);
    if (m_window.pcBottom && m_window.pcBottom->count() > 0 && !count.isEmpty())
        m_window.pcBottom->setTabText(0, m_window.pcBottom->tabText(0) + count);
    m_window.ConfigItem.Homepage = GetHelpDir(code) + QStringLiteral("index.html");
    m_window.ShowStartPages();
    RestoreControlPositions(&m_window);
    m_window.SetPCLeftWidth();
}

void TShellDialogs::ApplyConfigChanges(const TConfigChanges& changes)
{
    TNavigationPane& nav = m_window.Navigation();
    nav.Restore();
    m_window.LifecycleModel = lmDoNotCascade;
    m_window.ShowLifecycleModeInStatusBar();
    if (changes.homepageChanged) m_window.ShowStartPages();

    TVirtualStringTree* toc = nav.TocTree();
    TVirtualStringTree* seq = nav.SequenceTree();
    const bool haveTree = toc && toc->TopLevelCount() > 0;
    if (changes.needFullRebuild) {
        // The sections are laid out anew: the open model reads with the new order from now on,
        // "View This Section Only" ends in both trees and the kept-out nodes are forgotten.
        if (DmParse) {
            DmParse->ReadOptions.ShowSectionInLogical = m_window.ConfigItem.ShowSectionInLogical;
            DmParse->Current().Options.ShowSectionInLogical = m_window.ConfigItem.ShowSectionInLogical;
            DmParse->NeedRebuildToc = true;
        }
        m_window.needToRefreshSTF = true;
        ClearViewSectionOnlyFilterStatus(m_window, toc, true);
        ClearViewSectionOnlyFilterStatus(m_window, seq, false);
        ClearGlobalFilteredNodes(m_window);
    }
    if (changes.needFullRebuild && haveTree && DmParse) {
        // The documents shown from the old nodes are closed, the search hits (which point at
        // them) go, and the table of contents, the sequence tree and the activity view are built
        // again.
        m_window.Documents().CloseAllTabs1Click(nullptr);
        if (m_window.SearchControl) {
            m_window.SearchControl->btnStopSearchExClick();
            m_window.SearchControl->ApplicationOpened();
        }
        const bool sequencesBuilt = seq && seq->TopLevelCount() > 0;
        const QString region =
            DmParse->Current().ApplicationInfo ? DmParse->Current().ApplicationInfo->Region : QString();
        m_window.ClearTree(toc);
        m_window.BuildTableOfContents(region, QDateTime::currentMSecsSinceEpoch());
        if (sequencesBuilt) {
            m_window.ClearTree(seq);
            m_window.SeqViewFiltered = false;
            m_window.SequencesPageShown();
        }
        if (TActivityView* activities = m_window.ActivityControl) {
            if (activities->GroupCount() > 0) activities->ReBuildActivityView();
            m_window.ActViewFiltered = false;
        }
        return;
    }
    for (TVirtualStringTree* tree : {toc, seq}) {
        if (!tree || tree->TopLevelCount() == 0) continue;
        if (changes.leafOrderChanged) tree->Sort(tree->RootNode(), true);
        if (changes.needToRefreshTree || changes.needToRefreshColor)
            tree->Walk(nullptr, [tree](TVirtualNode* n) { tree->RepaintNode(n); });
        tree->viewport()->update();
    }
    if (changes.emptySectionsChanged) {
        if (toc && toc->TopLevelCount() > 0) DoAllFilters(m_window, toc, ftTableOfContents, false);
        if (seq && seq->TopLevelCount() > 0) DoAllFilters(m_window, seq, ftSequences, false);
    }
    // The activity trees: built again for new captions, sorted for a new order, filtered.
    if (TActivityView* activities = m_window.ActivityControl) {
        if (changes.needToRefreshTree)
            activities->ReBuildActivityView();
        else if (changes.leafOrderChanged)
            activities->SortAVTreeAscending();
        if (changes.emptySectionsChanged) activities->DoAllAVFilters(false);
    }
    // The study trees: sorted again for a new leaf or file-tag order, their studies ordered anew
    // for a new study order.
    for (TVirtualStringTree* tree : {nav.StudyOutlineTree(), nav.StudyCategoryTree()}) {
        if (!tree || tree->TopLevelCount() == 0) continue;
        if (changes.leafOrderChanged || changes.fileTagOrderChanged || changes.studyOrderChanged)
            tree->Sort(nullptr, true);
        if (changes.studyOrderChanged) RefreshStudyViewNodes(tree);
        tree->viewport()->update();
    }
}

void TShellDialogs::Options1Click()
{
    TFrmConfig dialog(m_window.ConfigItem, DmParse ? DmParse->UserSettings : nullptr, &m_window);
    const TBackboneType type = DmParse && DmParse->Current().BackboneInfoManager
        ? DmParse->Current().BackboneInfoManager->BackboneType
        : btNone;
    dialog.IsNeeS = type == btNeeSApp || type == btNeeSSubm;
    dialog.IsHandShakeProtocol = m_window.IsHandShakeProtocol();
    const bool open = m_window.Navigation().TocTree()->TopLevelCount() > 0;
    dialog.Region =
        open && DmParse && DmParse->Current().ApplicationInfo ? DmParse->Current().ApplicationInfo->Region : QString();
    dialog.AppVersion = GetAppVersion();
    dialog.AppFileName = QCoreApplication::applicationFilePath();
    dialog.SaveConfig = [this](TConfigItem& config) { return m_window.WriteConfigItemToXml(config); };
    dialog.ApplyLanguage = [this](const QString& code) { ApplyLanguage(code); };
    if (g_optionsPresenter)
        g_optionsPresenter(dialog);
    else
        dialog.exec();
    if (dialog.result() == QDialog::Accepted) ApplyConfigChanges(dialog.Changes);
}

// ---- About and help ----

void TShellDialogs::AboutA1Click()
{
    TAboutBox box(m_window.IsHandShakeProtocol(), nullptr);
    if (g_aboutPresenter)
        g_aboutPresenter(box);
    else
        box.exec();
}

void TShellDialogs::OnlineHelp1Click()
{
    const QString url = DmParse && DmParse->UserSettings ? DmParse->UserSettings->OnlineHelpURL : QString();
    if (!OpenOnlineHelp(url, m_window.ConfigItem.ApplicationLang))
        ShowDocumentWarning(FormatDocumentText(
            DocumentText("msg.desktop.no.program", "The desktop has no program to open %s."),
            url.trimmed().isEmpty() ? HelpIndexPage(m_window.ConfigItem.ApplicationLang) : url.trimmed()));
}

void TShellDialogs::Updates1Click()
{
    const QString address = UpdatesAddress(GetAppVersion());
    if (!DesktopServices::instance()->openWebAddress(address))
        ShowDocumentWarning(FormatDocumentText(
            DocumentText("msg.desktop.no.program", "The desktop has no program to open %s."), address));
}
