// The window's part of opening a folder (the steps the open controller asks of it), the folder
// dialog, the menus and views that depend on the kind of folder and its region, and the document
// tabs that an open closes.

#include "shell/UMain.h"
#include "shell/ItemDisplayText.h"
#include "shell/TreeCommands.h"
#include "documents/uPrintList.h"

#include "shell/CrossReferenceController.h"
#include "shell/DocumentInfo.h"
#include "shell/HandoffSession.h"
#include "trees/ActivityView.h"
#include "trees/NavigationPane.h"

#include "documents/DocumentTabs.h"

#include "foundation/EventPump.h"
#include "common/FileKinds.h"
#include "foundation/LangModule.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "foundation/Timer.h"
#include "foundation/widgets/DblClickPageControl.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "foundation/widgets/uOpenSubmErrorInfo.h"
#include "parsing/DisplayFormatting.h"
#include "parsing/ApplicationReader.h"
#include "parsing/ProviderApp.h"
#include "search/SearchUnit.h"
#include "checksum/ChecksumController.h"
#include "search/SearchController.h"
#include "checksum/uVerifyResult.h"
#include "trees/FilterCommands.h"
#include "trees/SectionFilterSettings.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeFilters.h"
#include "trees/TreeExpansion.h"
#include "trees/VirtualTree.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QTextBrowser>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// Built on first use and shared by later calls. SetFolderDialogPresenter stores into it and
// BrowseForFolder tests it; while it is empty the real dialog is shown.
TFolderDialogPresenter& folderDialogPresenter()
{
    static TFolderDialogPresenter presenter;
    return presenter;
}

// Works like the folder dialog's presenter: while it is empty, ShowWarningInformation runs the
// window itself.
TWarningWindowPresenter& warningWindowPresenter()
{
    static TWarningWindowPresenter presenter;
    return presenter;
}

// A control of a tool bar shows or hides through its tool-bar action.
void setControlVisible(QWidget* w, bool visible)
{
    if (!w) return;
    // A tool bar lays out its controls by their actions, so the action carrying the control is
    // looked up and switched instead of the control. A control outside a tool bar, or one its bar
    // has no action for, falls through to its own setVisible.
    if (auto* bar = qobject_cast<QToolBar*>(w->parentWidget())) {
        for (QAction* a : bar->actions()) {
            if (bar->widgetForAction(a) == w) {
                a->setVisible(visible);
                return;
            }
        }
    }
    w->setVisible(visible);
}

bool isNeeSBackbone(TBackboneType t) { return t == btNeeSApp || t == btNeeSSubm; }

} // namespace

// Blank input gives an empty string, since an empty path would otherwise resolve to the current
// directory. A relative path is taken from the process's current directory at the moment of the
// call; an absolute one is only cleaned.
QString AbsoluteFolderPath(const QString& folder)
{
    const QString disk = paths::ToDiskPath(folder).trimmed();
    if (disk.isEmpty()) return QString();
    return paths::CleanPath(QDir::current().absoluteFilePath(disk));
}

// The folder is brought to one form first because removeAll compares whole strings. Removing
// before prepending moves a known folder to the front instead of listing it twice: with A, B, C in
// the list, opening C again gives C, A, B. The oldest entries drop off the end once the limit is
// passed.
void AddToReopenList(QStringList& list, const QString& folder)
{
    const QString entry = paths::WithTrailingSlash(AbsoluteFolderPath(folder));
    list.removeAll(entry);
    list.prepend(entry);
    while (list.size() > kMaxReopenEntries) list.removeLast();
}

// Each warning gets its number on a line of its own above it, while blank lines pass through
// without using up a number. For example "x", "", "y" becomes "[1]", "x", "", "[2]", "y".
QStringList NumberWarningLines(const QStringList& warnings)
{
    QStringList out;
    int n = 0;
    for (const QString& line : warnings) {
        if (IsBlankText(line)) {
            out << line;
            continue;
        }
        out << QStringLiteral("[%1]").arg(++n) << line;
    }
    return out;
}

void SetFolderDialogPresenter(TFolderDialogPresenter presenter) { folderDialogPresenter() = std::move(presenter); }

void SetWarningWindowPresenter(TWarningWindowPresenter presenter) { warningWindowPresenter() = std::move(presenter); }

// Folder is both the starting point and the result. It is emptied first if it is not an existing
// directory, so even a cancelled call can change it; a valid folder survives a cancel. A
// presenter, when set, replaces the dialog and its answer is returned as is; it gets neither Root,
// the style nor the owner window. Root is only the start when Folder is empty.
bool BrowseForFolder(const QString& Caption, const QString& Root, QString& Folder, bool NewStyle, QWidget* OwnerWindow)
{
    if (!QFileInfo(paths::ToDiskPath(Folder)).isDir()) Folder.clear();
    if (folderDialogPresenter()) return folderDialogPresenter()(Caption, Folder);
    QFileDialog::Options options = QFileDialog::ShowDirsOnly;
    if (!NewStyle) options |= QFileDialog::DontUseNativeDialog;
    const QString start = Folder.isEmpty() ? Root : Folder;
    const QString chosen = QFileDialog::getExistingDirectory(OwnerWindow, Caption, paths::ToDiskPath(start), options);
    if (chosen.isEmpty()) return false;
    Folder = chosen;
    return true;
}

// ---- The steps of the open (the window's part) ----

TReadOptions TFrmMain::ReadOptionsForOpen()
{
    // The read follows the configuration as stored.
    LoadConfigItemFromXml(m_treeState.ConfigItem);
    // This is a copy, so the two display settings taken from the configuration below apply to this
    // open without altering the catalog's own options.
    TReadOptions options = Catalog().ReadOptions;
    options.ShowWarningInfo = m_treeState.ConfigItem.ShowWarningInfo;
    options.ShowSectionInLogical = m_treeState.ConfigItem.ShowSectionInLogical;
    // The node-title files are read again for each open (here, before the reading threads use
    // them).
    Catalog().ParseTitleList();
    return options;
}

// No value means an open outside hand-off mode; m_handoff is touched only once that mode is
// confirmed.
std::optional<THandoffLocations> TFrmMain::HandoffLocationsForOpen()
{
    if (!IsHandShakeProtocol()) return std::nullopt;
    return m_handoff->Locations();
}

// A null document is replaced by a new one from the catalog, so callers can pass null to clear
// what is shown.
void TFrmMain::SetShownDocument(std::shared_ptr<TOpenedApplication> Shown)
{
    m_hub.Replace(Shown ? std::move(Shown) : Catalog().NewDocument());
}

// Moves the warnings of a finished read into the window's own list. That list is emptied by
// ResetWindowForOpen, filled here and shown by ReportOpenWarnings. Clearing the source keeps a
// second call with the same document from adding its lines twice. The lifecycle model taken over
// here lasts until BuildTableOfContents sets its own.
void TFrmMain::TakeReadDocument(TOpenedApplication& Read)
{
    BrokenSubmissionsInfoList += Read.BrokenSubmissionsInfoList;
    Read.BrokenSubmissionsInfoList.clear();
    LifecycleModel = Read.LifecycleModel;
}

// False means the user cancelled and the open must stop. Every other answer lets it go on,
// including mrIgnore, which stands for nothing asked. The jump index is reset before the question,
// so a cancelled open has reset it too.
bool TFrmMain::CloseDocumentsBeforeOpen()
{
    m_documents->SetJumpToPDFPageIndex(-1);
    return ConfirmCloseOpenedDocuments() != mrCancel;
}

// Undoes what the previous folder left behind: a NeeS folder hides pages, a Japanese application
// hides the cross-reference command, and hand-off mode hides the folders page. It therefore has to
// run before the steps that hide things for the new folder, such as ShowOpenModeLook and
// ShowFolderKind, or their work would be lost.
void TFrmMain::ResetWindowForOpen()
{
    m_nav->SetFilterBarEnabled(true);
    ResetNeeSTocFlags();
    Command("File.AddSequence")->setEnabled(true);
    BrokenSubmissionsInfoList.clear();
    ResetAllFilters();
    LoadConfigItemFromXml(m_treeState.ConfigItem);
    Command("Report.CrossReferences")->setVisible(true);

    // The studies page is not in this list because it depends on the region; ResetViewsAfterOpen
    // switches it for the regions it knows.
    for (auto page : {TNavigationPane::pgTOC, TNavigationPane::pgSequences, TNavigationPane::pgActivities,
                      TNavigationPane::pgFolders})
        m_nav->SetPageVisible(page, true);
    m_nav->SetPageVisible(TNavigationPane::pgNeeS, false);
}

void TFrmMain::OpenApplicationOrSequence(const QString& Folder) { m_openFolder->OpenApplicationOrSequence(Folder); }

// For hand-off mode this only hides; the local case shows none of these items again here. The
// folders page is made visible by ResetWindowForOpen, so this step must come after it.
void TFrmMain::ShowOpenModeLook(bool Handoff)
{
    if (Handoff) {
        m_nav->SetPageVisible(TNavigationPane::pgFolders, false);
        Discover1->menuAction()->setVisible(false);
        Command("Report.ChecksumVerification")->setVisible(false);
        Command("View.ApplicationList")->setVisible(false);
        Command("View.ViewingHistory")->setVisible(false);
        Command("View.Favorites")->setVisible(false);
    }
    // Hand-off mode has no application list; locally it is minimised to its bar.
    HideAppList(!Handoff);
}

void TFrmMain::CloseDocumentsOfPreviousFolder()
{
    if (m_documents->Count() > 0) m_documents->CloseAllTabs1Click(nullptr);
}

// Any kind other than a submission or an application, btNone included, is shown as a NeeS folder.
void TFrmMain::ShowFolderKind(TBackboneType Kind)
{
    if (Kind == btSubmission) {
        m_nav->SetPageVisible(TNavigationPane::pgActivities, false);
    } else if (Kind == btApplication) {
        m_nav->SetPageVisible(TNavigationPane::pgActivities, true);
    } else {
        ShowNeeSFolder();
    }
}

// The order matters. The trees are cleared before their pages go, and the NeeS page is brought to
// the front before the status bar is written, because ShowViewTypeInStatusBar picks its text from
// the page shown. The menus are updated after the view is built, and for a NeeS submission that
// update can itself open a module PDF.
void TFrmMain::ShowNeeSFolder()
{
    ClearTree(m_nav->TocTree());
    ClearTree(m_nav->SequenceTree());
    for (auto page : {TNavigationPane::pgTOC, TNavigationPane::pgSequences, TNavigationPane::pgStudies,
                      TNavigationPane::pgActivities, TNavigationPane::pgFolders})
        m_nav->SetPageVisible(page, false);
    m_nav->SetPageVisible(TNavigationPane::pgNeeS, true);
    m_nav->ShowPage(TNavigationPane::pgNeeS);
    TreeControl->BuildNeESCumulativeView(ShownApplication()->BackboneInfoManager->BackbonePath);
    UpdateMenusForBackbone();
    // The status bar names the view shown; the lifecycle modes do not apply to a folder of files.
    ShowViewTypeInStatusBar();
    STLOM->clear();
    // A folder without a NeeS table of contents is no eCTD or NeeS application: the user is told.
    const bool anyNeeS = m_treeState.HasAnyNeeSTocPdf();
    if (!anyNeeS)
        ShowStatusText(LangText("msg.mainunit.folder.not.ectd",
                                "This folder is not an eCTD application or sequence; its files are shown as they lie:")
                       + QLatin1Char(' ') + PathAsShown(ShownApplication()->BackboneInfoManager->BackbonePath));
}

void TFrmMain::PrepareForReading()
{
    m_treeState.GlobalFilter.SubmissionTypeFilters.clear();
    SetFilterSettingsBtnStatus(false);
    Command("View.TrackingTable")->setVisible(false);
    Command("Report.PromotionalMaterials")->setVisible(false);
    Command("TreeMenu.PromotionalMaterials")->setVisible(false);
}

void TFrmMain::ShowReadingResult()
{
    if (ShownApplication()->ApplicationInfo->ContainsUS33Sequence) {
        Command("Report.PromotionalMaterials")->setVisible(true);
        Command("TreeMenu.PromotionalMaterials")->setVisible(true);
    }
}

// Fills the tree from the shown document and puts the views around it in their starting state. It
// adds to the tree without emptying it, so a rebuild has to call ClearTree first, as the dialogs
// host does when it rebuilds the table of contents. ReadStart, in milliseconds since the epoch,
// serves only the duration written to the log.
void TFrmMain::BuildTableOfContents(const QString& Region, qint64 ReadStart)
{
    // Expanding the first level closes the loading window.
    if (ShownApplication()->BackboneInfoManager->BackboneType == btSubmission) {
        AddSingleSubmissionToTreeView(*ShownApplication(), m_nav->TocTree(), nullptr);
    } else {
        // PrepareForReading hid this command, so showing it for the EU is enough; a single
        // submission does not reach this line whatever its region.
        if (Region == QLatin1String("eu")) Command("View.TrackingTable")->setVisible(true);
        AddApplicationToTreeView(*ShownApplication(), m_nav->TocTree(), nullptr);
    }

    LifecycleModel = lmDoNotCascade;
    ShowViewTypeInStatusBar();
    ShowLifecycleModeInStatusBar();
    m_nav->ShowPage(TNavigationPane::pgTOC);
    if (SearchControl) SearchControl->ApplicationOpened();
    DocumentInfoControl->LoadOfflineList();
    lvOfflineList->setColumnHidden(5, IsHandShakeProtocol());
    pcBottom->setTabText(0, LangText("msg.searchthread.searchresult.caption"));

    // An empty tree has no first node, and then neither the focus nor the expansion is touched.
    if (TVirtualNode* first = m_nav->TocTree()->GetFirst()) {
        m_nav->TocTree()->SetFocusedNode(first);
        if (!m_nav->TocTree()->IsExpanded(first)) m_nav->TocTree()->SetExpanded(first, true);
    }
    // The filter starts out with all submission types of the application; PrepareForReading had
    // emptied it, so types of the previous application do not linger.
    m_treeState.GlobalFilter.SubmissionTypeFilters = GetAllSubmissionTypes(*ShownApplication());
    LoadSTFView = true;
    if (SearchControl) SearchControl->IsPreviousSearched = false;
    DocumentInfoControl->ResetTopLine();
    ShowStatusText(QString());

    ExpandFirstLevelNodes(m_nav->TocTree());
    SetLoadingClose(this);
    WriteLog(QStringLiteral("Expanding ToC tree cost seconds: ")
             + GetElapsedSecondsText(ReadStart, QDateTime::currentMSecsSinceEpoch()));
}

// The steps build on each other through the tree state: the section filters are loaded for the
// shown application, then pruned by module, and only then is it decided whether a filter is on.
// The flag and the buttons are set before the message, so the window already shows the filter
// while the user reads it.
void TFrmMain::ApplyFiltersAfterOpen()
{
    LoadSectionFilterSettings(m_treeState, *ShownApplication());
    PruneSectionFilterByModules(m_treeState);
    const bool filtered = IsFilterOnAfterOpen(m_treeState);
    m_treeState.GlobalFilter.Filtered = filtered;
    SetFilterSettingsBtnStatus(filtered);
    UpdateModuleFilterButtons();
    if (filtered)
        TalveraMessageDlg(LangText("msg.mainunit.change.filter.setting"), TalveraCaption(), mtInformation, {mbOK});
}

// The warnings are shown only outside hand-off mode, when there are some and the configuration
// asks for them. The list is emptied in each case, so warnings that were not shown do not turn up
// with a later open.
void TFrmMain::ReportOpenWarnings()
{
    if (!IsHandShakeProtocol() && !BrokenSubmissionsInfoList.isEmpty() && m_treeState.ConfigItem.ShowWarningInfo)
        ShowWarningInformation();
    BrokenSubmissionsInfoList.clear();
}

void TFrmMain::FinishOpen(const QString& Region) { ResetViewsAfterOpen(Region); }

void TFrmMain::ServeCloseRequestedWhileBusy()
{
    // Called as a long step ends (its busy guard about to go or gone): the close the user asked
    // for meanwhile happens once every step has ended.
    if (!m_closeRequestedWhileBusy) return;
    // The flag is cleared first so that one request leads to one close. The zero timer runs the
    // close from the event loop, after the calls now on the stack have returned, and is dropped if
    // the window is destroyed before that.
    m_closeRequestedWhileBusy = false;
    QTimer::singleShot(0, this, [this] { close(); });
}

// The choice about showing warnings is written to the configuration as soon as the window signals
// it, not when the window closes, so it holds however the window is left. The window lives on the
// stack, so a presenter must be done with it when it returns.
void TFrmMain::ShowWarningInformation()
{
    TFrmOpenSubmErrorInfo window(this);
    window.mmWarningInfo->setPlainText(NumberWarningLines(BrokenSubmissionsInfoList).join(QLatin1Char('\n')));
    window.ShowWarningInfo = m_treeState.ConfigItem.ShowWarningInfo;
    connect(&window, &TFrmOpenSubmErrorInfo::showWarningInfoChosen, this, [this](bool show) {
        m_treeState.ConfigItem.ShowWarningInfo = show;
        WriteConfigItemToXml(m_treeState.ConfigItem);
    });
    if (warningWindowPresenter())
        warningWindowPresenter()(window);
    else
        window.exec();
}

// Runs from general to particular, and later lines override earlier ones. UpdateMenusForBackbone
// sets the menus by backbone type, the lines after it show the report items again, and the region
// and hand-off rules come last because they must win. Moving a region rule up would let the
// general lines bring its hidden items back.
void TFrmMain::ResetViewsAfterOpen(const QString& Region)
{
    // The activity page's instruction and the menus of the backbone opened.
    m_nav->ShowActivityInstruction();
    UpdateMenusForBackbone();

    // An open table of contents starts in the current view.
    if (m_nav->TocTree()->TopLevelCount() > 0) {
        m_nav->SetViewSwitchEnabled(true);
        QString hint = LangText("msg.mainunit.mi.to.cumulative.view");
        // The text is written for a menu, where "&" marks the shortcut letter; in a hint it would
        // appear as a plain character.
        hint.remove(QLatin1Char('&'));
        // The hint names the cumulative view although the current one is shown, because it tells
        // what a click on the switch will do.
        m_nav->ShowViewSwitch(false, hint);
        STViewMode->setText(LangText("ectd.current"));
        Command("View.CurrentView")->setChecked(true);
        Command("View.CumulativeView")->setChecked(false);
    }

    // The study and activity items; the view switches only for an application.
    Command("Report.Studies")->setVisible(true);
    Command("Report.RegulatoryActivities")->setVisible(true);
    const bool application =
        ShownApplication() && ShownApplication()->BackboneInfoManager->BackboneType == btApplication;
    Command("View.CurrentView")->setVisible(application);
    Command("View.CumulativeView")->setVisible(application);
    m_nav->SetViewSwitchVisible(application);
    Command("Report.RegulatoryActivities")->setVisible(application);
    if (application) Command("File.AddSequence")->setEnabled(true);

    // The study pages and searches by region: none for Japan.
    QWidget* studySearchPage = frmSearch && frmSearch->PageControl1 && frmSearch->PageControl1->count() > 1
        ? frmSearch->PageControl1->widget(1)
        : nullptr;
    // The page is hidden, not removed, so it keeps index 1 and the lookup above finds it again at
    // the next open. Without a search form or a second page this does nothing.
    auto setStudySearchVisible = [&](bool visible) {
        if (studySearchPage) frmSearch->PageControl1->setTabVisible(1, visible);
    };
    // These regions have study pages, but only the first four also have study categories: "us"
    // gets both, "eu" the page without the categories. A region in neither this list nor the
    // Japanese branch leaves the study page and search as they were.
    if (Region == QLatin1String("us") || Region == QLatin1String("tw") || Region == QLatin1String("ca")
        || Region == QLatin1String("ch") || Region == QLatin1String("eu") || Region == QLatin1String("gc")
        || Region == QLatin1String("za") || Region == QLatin1String("au") || Region == QLatin1String("th")) {
        const bool withCategories = Region == QLatin1String("us") || Region == QLatin1String("tw")
            || Region == QLatin1String("ca") || Region == QLatin1String("ch");
        m_nav->SetPageVisible(TNavigationPane::pgStudies, true);
        setStudySearchVisible(true);
        Command("Search.Studies")->setVisible(true);
        m_treeState.SetStudyTreeInFront(wiOutline);
        m_nav->SetStudyCategoryVisible(withCategories);
    } else if (Region == QLatin1String("jp")) {
        // Repeats part of what UpdateMenusForBackbone does for Japan, because the lines above have
        // since made the study report visible again.
        Command("Report.CrossReferences")->setVisible(false);
        m_nav->SetPageVisible(TNavigationPane::pgStudies, false);
        m_nav->SetPageVisible(TNavigationPane::pgActivities, false);
        setStudySearchVisible(false);
        for (QAction* a : {Command("Search.Studies"), Command("Report.Studies"), Command("Report.RegulatoryActivities"),
                           N1, N18, Command("View.HierarchicalDisplay"), Command("View.SequentialDisplay"),
                           Command("TreeMenu.HierarchicalDisplay"), Command("TreeMenu.SequentialDisplay")})
            a->setVisible(false);
    }

    // The chronology for the EU; no checksum report in hand-off mode.
    Command("Report.Chronology")->setVisible(Region == QLatin1String("eu"));
    // UpdateMenusForBackbone shows this command again for each eCTD backbone, which undoes the
    // hiding done by ShowOpenModeLook, so it is hidden once more here.
    if (IsHandShakeProtocol()) Command("Report.ChecksumVerification")->setVisible(false);
}

// Sets the menus from the shown document's backbone type, its region and the NeeS module PDFs
// found. It must therefore run after the document has been replaced and, for a NeeS folder, after
// its view has been built. Besides changing visibility it can open a document, as the last step
// shows.
void TFrmMain::UpdateMenusForBackbone()
{
    // The NeeS menu's module items, for the module PDFs found.
    QAction* const items[] = {Command("NeeS.CtdToc"), Command("NeeS.M1Toc"), Command("NeeS.M2Toc"),
                              Command("NeeS.M3Toc"),  Command("NeeS.M4Toc"), Command("NeeS.M5Toc")};
    // The position in the array is the index HasNeeSTocPdf takes: 0 is the CTD table of contents
    // and 1 to 5 are the modules, so the items must stay in this order.
    for (int i = 0; i < 6; ++i) items[i]->setVisible(m_treeState.HasNeeSTocPdf(i));

    // Without a shown document the type is btNone, which is handled like any other backbone that
    // is not eCTD, and the region is empty.
    const TBackboneType type = ShownApplication() ? ShownApplication()->BackboneInfoManager->BackboneType : btNone;
    const bool eCTD = type == btApplication || type == btSubmission;
    const QString region = ShownApplication() ? ShownApplication()->ApplicationInfo->Region : QString();

    // The eCTD menus only for an eCTD backbone, with the regional exceptions.
    Search1->menuAction()->setEnabled(eCTD);
    Command("File.Bookmarks")->setVisible(false);
    if (!eCTD) {
        for (QAction* a :
             {Command("View.TrackingTable"), Command("View.CurrentView"), Command("View.CumulativeView"),
              Command("View.MyBriefcase"), Command("View.SearchResults"), Command("Report.ChecksumVerification"),
              Command("View.Filters"), Command("File.AddSequence"), Command("Report.Studies"),
              Command("Report.RegulatoryActivities"), Command("Report.CrossReferences")})
            a->setVisible(false);
        // The buttons sit beside the menu commands as controls of their own, so they are switched
        // separately and through setControlVisible, which copes with their being on a tool bar.
        for (QToolButton* b : {tbnPrintJob, tbnBookmarks, tbnSearch}) setControlVisible(b, false);
        pnlAllLeftResize();
    } else {
        for (QAction* a :
             {Command("View.CurrentView"), Command("View.CumulativeView"), Command("View.MyBriefcase"),
              Command("View.SearchResults"), Command("Report.ChecksumVerification"), Command("View.Filters"),
              Command("File.AddSequence"), Command("Report.RegulatoryActivities"), Command("Report.CrossReferences")})
            a->setVisible(true);
        for (QToolButton* b : {tbnPrintJob, tbnBookmarks, tbnSearch}) setControlVisible(b, true);
        if (region == QLatin1String("jp")) {
            Command("Report.CrossReferences")->setVisible(false);
            Command("Report.Studies")->setVisible(false);
            Command("Report.RegulatoryActivities")->setVisible(false);
        } else if (region == QLatin1String("ch")) {
            Command("Report.Studies")->setVisible(false);
        }
    }

    // The report and print items for an eCTD backbone.
    Command("Report.SectionAttributes")->setVisible(eCTD);
    Report1->menuAction()->setVisible(eCTD);
    Command("Tools.PrintJob")->setVisible(eCTD);

    // The NeeS menu when a module PDF is found; a NeeS submission opens its first one.
    const bool anyNeeS = m_treeState.HasAnyNeeSTocPdf();
    NeeS1->menuAction()->setVisible(anyNeeS);
    NeeS1->menuAction()->setEnabled(anyNeeS);
    // The visibility set at the top of this method tells which PDFs exist, so the first visible
    // item is the first one found. With only modules 2 and 4 present, module 2 opens and the loop
    // ends; without the break module 4 would open as well.
    if (anyNeeS && type == btNeeSSubm) {
        for (QAction* a : {Command("NeeS.CtdToc"), Command("NeeS.M1Toc"), Command("NeeS.M2Toc"), Command("NeeS.M3Toc"),
                           Command("NeeS.M4Toc"), Command("NeeS.M5Toc")}) {
            if (a->isVisible()) {
                a->trigger();
                break;
            }
        }
    }
}

void TFrmMain::SetOpenCommandsVisible(bool Value)
{
    setControlVisible(btnOpen, Value);
    Command("File.Open")->setVisible(Value);
    Command("File.AddSequence")->setVisible(Value);
    Command("File.Bookmarks")->setVisible(Value);
}

void TFrmMain::ResetNeeSTocFlags() { m_treeState.ForgetNeeSTocPdfs(); }

void TFrmMain::SetTesselMenuOptionsVisible(bool isVisible)
{
    Collaboration1->menuAction()->setVisible(isVisible);
    Command("Collaboration.NotesAndTasks")->setVisible(isVisible);
    Command("Collaboration.ReviewStatusReport")->setVisible(isVisible);
    // The review entries of the popups, wherever they are; the add-to-document-list entries and
    // the entries inside submenus keep their own visibility.
    for (const char* name : {"miNotes",
                             "miTasks",
                             "miSetReviewStatus",
                             "miSetReviewStatusLeaf",
                             "SetRegulatoryStatus1",
                             "Notes2",
                             "Tasks2",
                             "SetReviewStatus2",
                             "SetReviewStatus3",
                             "SetRegulatoryStatus2",
                             "Notes3",
                             "Task3",
                             "SetReviewStatus4",
                             "SetReviewStatusLeaf4",
                             "Notes4",
                             "Tasks4",
                             "SetReviewStatus5",
                             "SetReviewStatusLeaf5",
                             "SetRegulatoryStatus3",
                             "mniNeesNotes5",
                             "mniNeesasks5",
                             "mniNeesSetReviewStatus5",
                             "mniNeesSetReviewStatusLeaf5",
                             "SetRegulatoryStatus4",
                             "AddToMyDocumentList2",
                             "NeeSNotes",
                             "NeeSTasks",
                             "NeeSReviewStatus",
                             "NeeSReviewStatusLeaf",
                             "Notes1",
                             "Tasks1",
                             "SetReviewStatus1"}) {
        // One name may belong to several objects or to none: all matches below the window are
        // switched, and a name without a match is passed over. Submenus are looked up separately
        // because their entry is the menu's own action.
        for (QAction* a : findChildren<QAction*>(QString::fromLatin1(name))) a->setVisible(isVisible);
        for (QMenu* m : findChildren<QMenu*>(QString::fromLatin1(name))) m->menuAction()->setVisible(isVisible);
    }
    if (!isVisible) HideReviewFilterControls();
}

// Keeps the navigation pane and the activity view, when there is one, on the same state and hint.
// Switching the filter off also checks "show all" in the filter commands; switching it on leaves
// their choice alone.
void TFrmMain::SetFilterSettingsBtnStatus(bool AONOrOFF)
{
    const QString hint = LangText(AONOrOFF ? "msg.mainunit.filter.is.on" : "msg.mainunit.filter.is.off");
    m_nav->ShowFilterState(AONOrOFF, hint);
    if (ActivityControl) ActivityControl->ShowFilterState(AONOrOFF, hint);
    if (!AONOrOFF && FilterControl) FilterControl->CheckShowAll();
}

// A set flag means the module is filtered out, so its button offers the opposite: the hint reads
// "show" for a hidden module and "hide" for a visible one. The same hints and pictures go to the
// navigation pane and the activity view, so both always agree after this call.
void TFrmMain::UpdateModuleFilterButtons()
{
    const bool flags[5] = {m_treeState.GlobalFilter.Module1Filter, m_treeState.GlobalFilter.Module2Filter,
                           m_treeState.GlobalFilter.Module3Filter, m_treeState.GlobalFilter.Module4Filter,
                           m_treeState.GlobalFilter.Module5Filter};
    QStringList hints;
    for (int i = 0; i < 5; ++i) {
        const QString title = LangText(QStringLiteral("ectd.m%1.title").arg(i + 1));
        hints << LangText(flags[i] ? "str.show" : "str.hide") + QLatin1Char(' ') + title;
    }
    m_nav->ShowModuleFilters(flags, hints);
    if (ActivityControl) ActivityControl->ShowModuleFilters(flags, hints);
    // Shown, hidden, or shown with some of its sections filtered out (module 2 while a category
    // that keeps part of it is applied).
    int pictures[5];
    // The picture is 0 for shown, 1 for hidden and 2 for partly hidden, and a hidden module wins
    // over a partly filtered one. With the module 1 flag set and sections filtered in module 3
    // only, the pictures are 1, 0, 2, 0, 0.
    for (int i = 0; i < 5; ++i) {
        const bool partly = IsFilterSectionListContainsMoudle(m_treeState, QStringLiteral("m%1").arg(i + 1));
        pictures[i] = flags[i] ? 1 : (partly ? 2 : 0);
    }
    // Module 2 is the exception: its flag is set, yet part of it stays visible, so the 1 given
    // above becomes 2.
    if (flags[1] && m_treeState.IsBuildingSM()) pictures[1] = 2;
    m_nav->ShowModulePictures(pictures);
    if (ActivityControl) ActivityControl->ShowModulePictures(pictures);
}

// The page in front decides whose view type is named: the table of contents and the studies share
// one, while the activities keep their own. Other pages, such as the sequences, have no view type
// and the text is cleared. The method has to be called again after a page change or a switch of
// view.
void TFrmMain::ShowViewTypeInStatusBar()
{
    TTOCViewType type;
    if (m_nav->IsPageShown(TNavigationPane::pgTOC) || m_nav->IsPageShown(TNavigationPane::pgStudies))
        type = m_treeState.TOCViewType;
    else if (m_nav->IsPageShown(TNavigationPane::pgActivities))
        type = m_treeState.AVViewType;
    else if (m_nav->IsPageShown(TNavigationPane::pgNeeS))
        type = vtCumulativeView; // the NeeS page shows the folder's cumulative view
    else {
        RzStatusPane2->clear();
        return;
    }
    RzStatusPane2->setText(LangText(type == vtCurrentView ? "ectd.current.view" : "ectd.cumulative.view"));
}

// Any model other than lmDoNotCascade is named as the implicit mode.
void TFrmMain::ShowLifecycleModeInStatusBar()
{
    STLOM->setText(LangText(LifecycleModel == lmDoNotCascade ? "ectd.explicit.mode" : "ectd.implicit.mode"));
}

// Clears the filters held in the tree state first, through the free function of the same name, and
// then the module, country, date and sequence filters with the buttons that display them. It does
// not rebuild the trees, and the module pictures follow with the next UpdateModuleFilterButtons.
void TFrmMain::ResetAllFilters()
{
    ::ResetAllFilters(m_treeState);
    m_treeState.GlobalFilter.Module1Filter = m_treeState.GlobalFilter.Module2Filter =
        m_treeState.GlobalFilter.Module3Filter = false;
    m_treeState.GlobalFilter.Module4Filter = m_treeState.GlobalFilter.Module5Filter = false;
    m_treeState.GlobalFilter.CountryFilterStr.clear();
    m_treeState.GlobalFilter.CountryFilter = false;
    m_treeState.GlobalFilter.SubmissionDateFilter = false;
    m_treeState.GlobalFilter.SubmDateFrom = QDateTime();
    m_treeState.GlobalFilter.SubmDateTo = QDateTime();
    m_treeState.GlobalFilter.SequenceFilters.clear();
    m_treeState.GlobalFilter.SequenceFilter = false;
    // An action has to be checkable before a check on it counts, hence this order.
    Command("View.SequentialDisplay")->setCheckable(true);
    Command("View.SequentialDisplay")->setChecked(true);
    m_nav->ClearFilterButtons();
    STViewMode->clear();
    if (ActivityControl) ActivityControl->ShowViewMode(QString());
}

void TFrmMain::ResetToCurrentView()
{
    ::ResetToCurrentView(m_treeState);
    Command("View.SwitchView")->setEnabled(true);
    const QString caption = LangText("msg.mainunit.mi.to.cumulative.view");
    // With no text for the language, the command keeps its old caption instead of going blank.
    if (!caption.isEmpty()) Command("View.SwitchView")->setText(caption);
    m_treeState.TOCViewType = vtCurrentView;
    m_treeState.FilteredSectionsNameList.clear();
    m_treeState.SetSectionOnly(true, false);
    m_treeState.SetSectionOnly(false, false);
    m_treeState.HiddenBySectionOnly().Clear();
}

// Empties a tree together with what still refers to its nodes. The cross-referenced leaves kept in
// the tree state belong to the table of contents, so clearing another tree leaves them alone. A
// null tree is ignored.
void TFrmMain::ClearTree(TVirtualStringTree* tree)
{
    if (!tree) return;
    // The cross-reference run of the tree ends first; the leaves it found go with the tree.
    if (CrossRefControl) CrossRefControl->Cancel(tree);
    if (tree == m_nav->TocTree()) m_treeState.ClearCrossReferencedLeaves();
    tree->Clear();
}

// ---- Document tabs ----

int TFrmMain::ConfirmCloseOpenedDocuments()
{
    // The type is that of the document still shown, so the question must be asked before the new
    // one replaces it. With no tabs, or with a NeeS folder, nothing is asked and mrIgnore is
    // returned. NeeS tabs then stay open at this point; CloseDocumentsOfPreviousFolder closes
    // them.
    const TBackboneType type = ShownApplication() ? ShownApplication()->BackboneInfoManager->BackboneType : btNone;
    if (m_documents->Count() == 0 || isNeeSBackbone(type)) return mrIgnore;
    const int answer = TalveraMessageDlg(LangText("msg.mainunit.close.opended.docs"), TalveraCaption(), mtConfirmation,
                                         {mbYes, mbNo, mbCancel});
    if (answer == mrYes) {
        // The bookmarks are taken from the open tabs, so this must come before the tabs are
        // closed. Cancelling does neither.
        AddOpenDocumentsToBookmarks();
        m_documents->CloseAllTabs1Click(nullptr);
    } else if (answer == mrNo) {
        m_documents->CloseAllTabs1Click(nullptr);
    }
    return answer;
}

// Each document is added along with the tree its tab row names, which is looked up by record while
// the tab still exists. With no open tabs nothing is added.
void TFrmMain::AddOpenDocumentsToBookmarks()
{
    for (PItemNodeInfo item : m_documents->Entries())
        DocumentInfoControl->AddToOfflineList(item, m_documents->RowOf(item).Tree);
}
