#include "shell/ShellDialogs.h"

#include "documents/FrameSupport.h"
#include "foundation/EventPump.h"
#include "common/Folders.h"
#include "foundation/LangModule.h"
#include "foundation/Settings.h"
#include "foundation/OpenedApplication.h"
#include "foundation/widgets/CommandRegistry.h"
#include "foundation/widgets/MainWindowServices.h"
#include "foundation/widgets/uConfig.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "common/DesktopServices.h"
#include "shell/uAbout.h"
#include "shell/uDetail.h"
#include "shell/uSubmissionHistory.h"
#include "trees/ActivityView.h"
#include "trees/NavigationPane.h"
#include "trees/FilterCommands.h"
#include "trees/TreeFilters.h"
#include "trees/TreeHost.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"
#include "viewercommon/StandardKeys.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

std::function<void(TFrmConfig&)> g_optionsPresenter;
std::function<void(QWidget&)> g_aboutPresenter;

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

TShellDialogs::TShellDialogs(TMainWindowServices& Services, TShellDialogsHost& Host, TNavigationPane& Navigation,
                             QObject* Parent)
    : QObject(Parent), m_services(Services), m_host(Host), m_nav(Navigation), m_history(Host.RevisionsWindow())
{
    setObjectName(QStringLiteral("ShellDialogs"));
    if (m_history) {
        connect(m_history, &TFrmSubmissionHistory::leftPaneRequested, this, [this] { m_nav.Restore(); });
        connect(m_history, &TFrmSubmissionHistory::openInNewTabRequested, this,
                [this](PItemNodeInfo record, QTreeView* tree) { m_host.OpenInNewTab(record, tree); });
    }

    TCommandRegistry& commands = m_services.Commands();
    ViewRevisions1 = commands.Add(this, QStringLiteral("TreeMenu.ViewRevisions"), QStringLiteral("ViewRevisions1"),
                                  QStringLiteral("&View Revisions"));
    Properties1 = commands.Add(this, QStringLiteral("TreeMenu.Properties"), QStringLiteral("Properties1"),
                               QStringLiteral("&Properties..."));
    if (QMenu* menu = m_host.TreeMenu()) connect(menu, &QMenu::aboutToShow, this, [this] { UpdateMenu(); });
    connect(Properties1, &QAction::triggered, this, [this] { PropertiesClick(); });
    connect(ViewRevisions1, &QAction::triggered, this, [this] { ViewRevisionsClick(); });
    CreateCommands();
}

void TShellDialogs::CreateCommands()
{
    TCommandRegistry& commands = m_services.Commands();
    const auto command = [this, &commands](const char* id, const char* name, const QString& caption,
                                           void (TShellDialogs::*click)()) {
        QAction* a = commands.Add(this, QString::fromLatin1(id), QString::fromLatin1(name), caption);
        connect(a, &QAction::triggered, this, click);
        return a;
    };
    command("View.Options", "Options1", QStringLiteral("&Options..."), &TShellDialogs::Options1Click);
    QAction* help =
        command("Help.OnlineHelp", "OnlineHelp1", QStringLiteral("&Online Help"), &TShellDialogs::OnlineHelp1Click);
    help->setShortcuts(StandardKeys(QKeySequence::HelpContents, QKeySequence(Qt::Key_F1)));
    command("Help.Updates", "Updates1", QStringLiteral("Updates..."), &TShellDialogs::Updates1Click);
    command("Help.About", "AboutA1", QStringLiteral("&About Talvera Corvane..."), &TShellDialogs::AboutA1Click);
}

void TShellDialogs::FollowActiveDocument(PItemNodeInfo record, QTreeView* Tree)
{
    if (!m_history || !m_history->isVisible() || !record) return;
    TLeafInfo* leaf = RecordLeaf(record);
    if (!leaf) return;
    QTreeView* tree = Tree ? Tree : m_history->myVSTTree.data();
    m_history->FillVersions(leaf, tree, record->NodeType == ntSTFLeaf);
    m_services.ShowStatusText(QString());
}

void TShellDialogs::ShowPageProperties(PItemNodeInfo record, QTreeView* Tree)
{
    if (!record) return;
    // A document reached by a link names itself; the application's text stays as it is.
    const bool document =
        record->NodeType == ntLeaf || record->NodeType == ntPhysicsFile || record->NodeType == ntSTFLeaf;
    ShowItemProperties(record,
                       document && !record->Texts().NotLeafInfo.isEmpty() ? record->Texts().NotLeafInfo
                                                                          : m_host.ApplicationDisplayText(),
                       m_services.ShownDocument(), Tree);
}

bool TShellDialogs::IsApplicationOpen() const
{
    const std::shared_ptr<TOpenedApplication> shown = m_services.ShownDocument();
    return shown && shown->BackboneInfoManager && shown->BackboneInfoManager->BackboneType == btApplication;
}

TShellDialogs::~TShellDialogs() = default;

TVirtualStringTree* TShellDialogs::MenuTree() const
{
    if (m_nav.IsPageShown(TNavigationPane::pgTOC)) return m_nav.TocTree();
    if (m_nav.IsPageShown(TNavigationPane::pgSequences)) return m_nav.SequenceTree();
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
    const std::shared_ptr<TOpenedApplication> shown = m_services.ShownDocument();
    if (leaf && shown && leaf->operation == QLatin1String("new")) {
        leaf->Status = GetLeafLifecycleStatus(*shown, leaf);
        if (leaf->Status == lsCurrent) revisions = false;
    }
    ViewRevisions1->setEnabled(revisions);
}

void TShellDialogs::PropertiesClick()
{
    TVirtualStringTree* tree = MenuTree();
    PItemNodeInfo r = tree ? TVirtualStringTree::GetNodeData(tree->FocusedNode()) : nullptr;
    if (!r) return;
    ShowItemProperties(r, m_host.ApplicationDisplayText(), m_services.ShownDocument(), tree);
}

void TShellDialogs::ViewRevisionsClick()
{
    TVirtualStringTree* tree = MenuTree();
    PItemNodeInfo r = tree ? TVirtualStringTree::GetNodeData(tree->FocusedNode()) : nullptr;
    TLeafInfo* leaf = RecordLeaf(r);
    if (!leaf || !m_history) return;
    m_services.ShowStatusText(LangTextOrKey("msg.mainunit.processing.data"));
    PumpEventsNow();
    // A study file's document lists the versions of the leaf it links to, named by sequence and ID.
    m_history->FillVersions(leaf, tree, r->NodeType == ntSTFLeaf);
    m_history->show();
    m_history->raise();
    m_services.ShowStatusText(QString());
}

// ---- Options ----

void TShellDialogs::ApplyLanguage(const QString& code)
{
    if (!DmLang) return;
    // The search-results page keeps its count ("[...]") across the change.
    QString count;
    QTabWidget* resultPages = m_host.ResultPages();
    if (resultPages && resultPages->count() > 0) {
        const QString caption = resultPages->tabText(0);
        const qsizetype at = caption.indexOf(u'[');
        if (at >= 0) count = caption.mid(at);
    }
    TConfigItem& config = m_services.Config();
    config.ApplicationLang = code;
    DmLang->ChangeApplicationLanguage(code);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w && !w->objectName().isEmpty()) DmLang->ChangeFormDisplayStrings(w);
    if (resultPages && resultPages->count() > 0 && !count.isEmpty())
        resultPages->setTabText(0, resultPages->tabText(0) + count);
    config.Homepage = GetHelpDir(code) + QStringLiteral("index.html");
    m_host.ShowStartPages();
    m_host.RestoreWindowPositions();
}

void TShellDialogs::ApplyConfigChanges(const TConfigChanges& changes)
{
    m_nav.Restore();
    m_host.ResetLifecycleMode();
    if (changes.homepageChanged) m_host.ShowStartPages();

    TTreeHost& state = m_host.TreeState();
    TDmParse& catalog = m_services.Catalog();
    const std::shared_ptr<TOpenedApplication> shown = m_services.ShownDocument();
    const bool sectionsInLogicalOrder = m_services.Config().ShowSectionInLogical;
    TVirtualStringTree* toc = m_nav.TocTree();
    TVirtualStringTree* seq = m_nav.SequenceTree();
    const bool haveTree = toc && toc->TopLevelCount() > 0;
    if (changes.needFullRebuild) {
        // The sections are laid out anew: the open model reads with the new order from now on,
        // "View This Section Only" ends in both trees and the kept-out nodes are forgotten.
        catalog.ReadOptions.ShowSectionInLogical = sectionsInLogicalOrder;
        if (shown) shown->Options.ShowSectionInLogical = sectionsInLogicalOrder;
        m_host.MarkStudyTreesOutOfDate();
        ClearViewSectionOnlyFilterStatus(state, toc, true);
        ClearViewSectionOnlyFilterStatus(state, seq, false);
        ClearGlobalFilteredNodes(state);
    }
    if (changes.needFullRebuild && haveTree) {
        // The documents shown from the old nodes are closed, the search hits (which point at
        // them) go, and the table of contents, the sequence tree and the activity view are built
        // again.
        m_host.CloseAllDocuments();
        m_host.ResetSearch();
        const bool sequencesBuilt = seq && seq->TopLevelCount() > 0;
        m_host.RebuildTableOfContents(shown && shown->ApplicationInfo ? shown->ApplicationInfo->Region : QString());
        if (sequencesBuilt) m_host.RebuildSequenceTree();
        if (TActivityView* activities = m_host.Activities()) {
            if (activities->GroupCount() > 0) activities->ReBuildActivityView();
            state.SetActivitiesFiltered(false);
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
        if (toc && toc->TopLevelCount() > 0) DoAllFilters(state, toc, ftTableOfContents, false);
        if (seq && seq->TopLevelCount() > 0) DoAllFilters(state, seq, ftSequences, false);
    }
    // The activity trees: built again for new captions, sorted for a new order, filtered.
    if (TActivityView* activities = m_host.Activities()) {
        if (changes.needToRefreshTree)
            activities->ReBuildActivityView();
        else if (changes.leafOrderChanged)
            activities->SortAVTreeAscending();
        if (changes.emptySectionsChanged) activities->DoAllAVFilters(false);
    }
    // The study trees: sorted again for a new leaf or file-tag order, their studies ordered anew
    // for a new study order.
    for (TVirtualStringTree* tree : {m_nav.StudyOutlineTree(), m_nav.StudyCategoryTree()}) {
        if (!tree || tree->TopLevelCount() == 0) continue;
        if (changes.leafOrderChanged || changes.fileTagOrderChanged || changes.studyOrderChanged)
            tree->Sort(nullptr, true);
        if (changes.studyOrderChanged) RefreshStudyViewNodes(tree);
        tree->viewport()->update();
    }
}

void TShellDialogs::Options1Click()
{
    TDmParse& catalog = m_services.Catalog();
    const std::shared_ptr<TOpenedApplication> shown = m_services.ShownDocument();
    TFrmConfig dialog(
        m_services.Config(), catalog.UserSettings, [this](TConfigItem& config) { return m_host.WriteConfig(config); },
        m_services.MessageOwner());
    const TBackboneType type = shown && shown->BackboneInfoManager ? shown->BackboneInfoManager->BackboneType : btNone;
    dialog.IsNeeS = type == btNeeSApp || type == btNeeSSubm;
    dialog.IsHandShakeProtocol = m_services.IsHandShakeProtocol();
    const bool open = m_nav.TocTree()->TopLevelCount() > 0;
    dialog.Region = open && shown && shown->ApplicationInfo ? shown->ApplicationInfo->Region : QString();
    dialog.AppVersion = GetAppVersion();
    dialog.AppFileName = QCoreApplication::applicationFilePath();
    connect(&dialog, &TFrmConfig::languageChosen, this, [this](const QString& code) { ApplyLanguage(code); });
    if (g_optionsPresenter)
        g_optionsPresenter(dialog);
    else
        dialog.exec();
    if (dialog.result() == QDialog::Accepted) ApplyConfigChanges(dialog.Changes);
}

// ---- About and help ----

void TShellDialogs::AboutA1Click()
{
    TAboutBox box(m_services.IsHandShakeProtocol(), nullptr);
    if (g_aboutPresenter)
        g_aboutPresenter(box);
    else
        box.exec();
}

void TShellDialogs::OnlineHelp1Click()
{
    const TDmParse& catalog = m_services.Catalog();
    const QString language = m_services.Config().ApplicationLang;
    const QString url = catalog.UserSettings ? catalog.UserSettings->OnlineHelpURL : QString();
    if (OpenOnlineHelp(url, language)) return;
    // The program's own help page shows in its window when the desktop has no browser for it.
    const QString online = url.trimmed();
    const bool web = !online.isEmpty() && DesktopServices::isAllowedWebAddress(online);
    const QString page = HelpIndexPage(language);
    if (!web && QFileInfo(page).isFile()) {
        m_host.ShowHelpPage(page);
        return;
    }
    ShowDocumentWarning(FormatDocumentText(
        DocumentText("msg.desktop.no.program", "The desktop has no program to open %s."), web ? online : page));
}

void TShellDialogs::Updates1Click()
{
    const QString address = UpdatesAddress(GetAppVersion());
    if (!DesktopServices::instance()->openWebAddress(address))
        ShowDocumentWarning(FormatDocumentText(
            DocumentText("msg.desktop.no.program", "The desktop has no program to open %s."), address));
}
