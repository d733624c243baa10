// Opening a folder: the Open command, the reopen list and its menu, the open procedure, the
// menus and views that depend on the kind of folder and its region, and the document tabs that
// an open closes.

#include "shell/UMain.h"

#include "foundation/EventPump.h"
#include "foundation/FileKinds.h"
#include "foundation/LangModule.h"
#include "foundation/Paths.h"
#include "foundation/ProgramLog.h"
#include "foundation/Timer.h"
#include "foundation/widgets/DblClickPageControl.h"
#include "foundation/widgets/UTalveraMessageBox.h"
#include "foundation/widgets/uOpenSubmErrorInfo.h"
#include "parsing/DisplayFormatting.h"
#include "parsing/ParseModule.h"
#include "parsing/ProviderApp.h"
#include "search/SearchUnit.h"
#include "search/ChecksumController.h"
#include "search/uVerifyResult.h"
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

TFolderDialogPresenter& folderDialogPresenter()
{
    static TFolderDialogPresenter presenter;
    return presenter;
}

QString langText(const char* key)
{
    return DmLang ? DmLang->GetCommonStr(QString::fromLatin1(key)) : QString();
}

// Delphi-style "%s" formatting: each "%s" takes the next argument.
QString formatText(QString fmt, const QStringList& args)
{
    int from = 0;
    for (const QString& a : args) {
        const int at = fmt.indexOf(QLatin1String("%s"), from);
        if (at < 0) break;
        fmt.replace(at, 2, a);
        from = at + int(a.size());
    }
    return fmt;
}

// A control of a tool bar shows or hides through its tool-bar action.
void setControlVisible(QWidget* w, bool visible)
{
    if (!w) return;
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

bool isNeeSType(TBackboneType t)
{
    return t == btNeeSApp || t == btNeeSSubm;
}

class OverrideCursor {
public:
    OverrideCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~OverrideCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

void AddToReopenList(QStringList& list, const QString& folder)
{
    const QString entry = paths::WithTrailingSlash(paths::ToDiskPath(folder));
    list.removeAll(entry);
    list.prepend(entry);
    while (list.size() > kMaxReopenEntries) list.removeLast();
}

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

void SetFolderDialogPresenter(TFolderDialogPresenter presenter)
{
    folderDialogPresenter() = std::move(presenter);
}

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

// ---- Open command and reopen list ----

void TFrmMain::btnOpenClick()
{
    if (IsReopen) {
        IsReopen = false;
        const QString folder = ReopenPath;
        ReopenPath.clear();
        if (!QFileInfo(paths::ToDiskPath(folder)).isDir()) {
            TalveraMessageDlg(formatText(langText("str.path.not.found"), {folder}), TalveraCaption(), mtWarning, {mbOK});
            return;
        }
        OpenApplicationOrSequence(folder);
        return;
    }
    QString folder = ConfigItem.LastOpenedPath;
    if (BrowseForFolder(langText("msg.mainunit.select.app.or.subm.folder"), QString(), folder, false, this))
        OpenApplicationOrSequence(folder);
}

void TFrmMain::Timer2Timer()
{
    Timer2->SetEnabled(false);
    const QString arg = m_arguments.value(0);
    if (!arg.isEmpty() && QFileInfo(paths::ToDiskPath(arg)).isDir()) {
        IsReopen = true;
        ReopenPath = arg;
        btnOpenClick();
    }
}

void TFrmMain::RebuildReopenMenu()
{
    if (IsHandShakeProtocol() && DmParse && DmParse->HandshakeMsgProtocolType == ptWWW) return;
    const QList<QAction*> items = File1->actions();
    const int first = int(items.indexOf(N2));
    const int last = int(items.indexOf(N3));
    for (int i = first + 1; i < last; ++i) {
        // The entry may be the one being clicked: it goes once the click is over.
        File1->removeAction(items[i]);
        items[i]->setObjectName(QString());
        items[i]->deleteLater();
    }
    int n = 0;
    for (const QString& folder : std::as_const(ConfigItem.ReopenList)) {
        ++n;
        QString caption = QString::number(n) + QStringLiteral(". ") + folder;
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto* item = new QAction(caption, File1);
        item->setObjectName(QStringLiteral("ReopenItem%1").arg(n));
        connect(item, &QAction::triggered, this, [this, item] { ReopenItemClick(item); });
        File1->insertAction(N3, item);
    }
}

void TFrmMain::ReopenItemClick(QAction* Sender)
{
    if (!Sender) return;
    QString caption = Sender->text();
    caption.replace(QStringLiteral("&&"), QStringLiteral("&"));
    const int dot = int(caption.indexOf(QLatin1Char('.')));
    IsReopen = true;
    ReopenPath = dot < 0 ? caption : caption.mid(dot + 2);
    btnOpenClick();
}

// ---- The open procedure ----

bool TFrmMain::ReadFolderIntoModel(const QString& Folder)
{
    DmParse->BrokenSubmissionsInfoList.clear();
    DmParse->ShowWarningInfo = ConfigItem.ShowWarningInfo;
    DmParse->ShowSectionInLogical = ConfigItem.ShowSectionInLogical;
    DmParse->FillBackboneInfoList(Folder);
    BrokenSubmissionsInfoList += DmParse->BrokenSubmissionsInfoList;
    DmParse->BrokenSubmissionsInfoList.clear();
    LifecycleModel = DmParse->LifecycleModel;
    return DmParse->ApplicationInfo->GetSubmissionCount() > 0;
}

void TFrmMain::OpenApplicationOrSequence(const QString& FolderIn)
{
    if (BusyGuard::IsBusy() || !DmParse) return;
    const QString Folder = paths::ToDiskPath(FolderIn);

    // 1. Open documents.
    jumpToPDFPageIndex = -1;
    if (ConfirmCloseOpenedDocuments() == mrCancel) return;

    BusyGuard busy(QStringLiteral("open"));
    TBackboneInfoManager& manager = *DmParse->BackboneInfoManager;
    {
        OverrideCursor cursor;

        // 2.
        ToolBar8->setEnabled(true);
        ResetNeeSTocFlags();
        AddInprogressSequence1->setEnabled(true);
        BrokenSubmissionsInfoList.clear();
        ResetAllFilters();
        LoadConfigItemFromXml(ConfigItem);
        CrossReferences1->setVisible(true);

        // 3.
        for (QWidget* page : {tsTOC, tsSequenceView, tsActivityView, tsFolderView}) SetLeftTabVisible(page, true);
        SetLeftTabVisible(tsNeesCV, false);
        DmParse->ApplicationInfo->ContainSTF = false;
        const TBackboneType prev = manager.BackboneType;
        GlobleFilterdList.Clear();
        GlobleFilterdListSV.Clear();
        GlobleFilterdListAV.Clear();
        ClearTree(VSTeCTDTOC);
        ClearTree(VSTeCTDSV);
        ClearTree(VSTFolder);

        // 4.
        if (IsHandShakeProtocol()) {
            SetLeftTabVisible(tsFolderView, false);
            Discover1->menuAction()->setVisible(false);
            ChecksumVerificationReport1->setVisible(false);
            ApplicationList1->setVisible(false);
            ViewingHistory1->setVisible(false);
            Favorites1->setVisible(false);
            pnlApplist->hide();
        } else {
            AddToReopenList(ConfigItem.ReopenList, Folder);
            WriteConfigItemToXml(ConfigItem);
            RebuildReopenMenu();
            pnlApplistSR->hide();
            FlyPanelThinApplist->show();
        }

        // 5.
        if (isNeeSType(prev) && pcContent->count() > 0) CloseAllTabs1Click(nullptr);
        ResetToCurrentView();

        // 6. What the folder is.
        if (HasIndexXml(Folder)) {
            manager.BackboneType = btSubmission;
            SetLeftTabVisible(tsActivityView, false);
        } else if (!IsApplicationFolder(Folder)) {
            ClearTree(VSTeCTDTOC);
            ClearTree(VSTeCTDSV);
            manager.BackbonePath = Folder;
            if (!IsHandShakeProtocol()) ConfigItem.LastOpenedPath = Folder;
            WriteConfigItemToXml(ConfigItem);
            for (QWidget* page : {tsTOC, tsSequenceView, tsStudyView, tsActivityView, tsFolderView}) SetLeftTabVisible(page, false);
            isBuildingTOC = true;
            manager.BackboneType = IsNeeSFolder(Folder) ? btNeeSApp : btNeeSSubm;
            SetLeftTabVisible(tsNeesCV, true);
            pcLeft->setCurrentWidget(tsNeesCV);
            // The NeeS view is built by the tree layer from the folder and its TOC PDFs.
            isBuildingTOC = false;
            UpdateMenusForBackbone();
        } else {
            manager.BackboneType = btApplication;
            SetLeftTabVisible(tsActivityView, true);
        }

        if (!isNeeSType(manager.BackboneType)) {
            // 7.
            ShowStatusText(langText("msg.mainunit.processing.data"));
            manager.BackbonePath = Folder;
            GlobalFilter.SubmissionTypeFilters.clear();
            SetFilterSettingsBtnStatus(false);
            TrackingTable1->setVisible(false);
            ShowLoading();
            PromotionalMaterials1->setVisible(false);
            PromotionalMaterials2->setVisible(false);

            // 8. Reading.
            const qint64 readStart = QDateTime::currentMSecsSinceEpoch();
            const bool read = ReadFolderIntoModel(Folder);
            if (DmParse->ApplicationInfo->ContainsUS33Sequence) {
                PromotionalMaterials1->setVisible(true);
                PromotionalMaterials2->setVisible(true);
            }
            WriteLog(QStringLiteral("Time of filling backbone info list is ")
                     + GetElapsedSecondsText(readStart, QDateTime::currentMSecsSinceEpoch()));
            const QString region = DmParse->ApplicationInfo->Region;
            PumpEvents();
            ShowStatusText(langText("msg.mainunit.init.data"));

            // 9.
            if (!IsHandShakeProtocol()) ConfigItem.LastOpenedPath = Folder;
            WriteConfigItemToXml(ConfigItem);

            // 10. The table of contents; expanding its first level closes the loading window.
            isBuildingTOC = true;
            Q_UNUSED(read);
            if (manager.BackboneType == btSubmission) {
                AddSingleSubmissionToTreeView(*DmParse, VSTeCTDTOC, nullptr);
            } else {
                if (region == QLatin1String("eu")) TrackingTable1->setVisible(true);
                AddApplicationToTreeView(*DmParse, VSTeCTDTOC, nullptr);
            }

            // 11.
            LifecycleModel = lmDoNotCascade;
            ShowViewTypeInStatusBar();
            pcLeft->setCurrentWidget(tsTOC);
            lvSearchResult->clear();
            lvStudySearchResult->clear();
            lvOfflineList->clear();
            lvOfflineList->setColumnHidden(5, IsHandShakeProtocol());
            pcBottom->setTabText(0, langText("msg.searchthread.searchresult.caption"));

            // 12.
            if (TVirtualNode* first = VSTeCTDTOC->GetFirst()) {
                VSTeCTDTOC->SetFocusedNode(first);
                if (!VSTeCTDTOC->IsExpanded(first)) VSTeCTDTOC->SetExpanded(first, true);
            }
            GlobalFilter.SubmissionTypeFilters = GetAllSubmissionTypes(*DmParse);
            LoadSTFView = true;
            IsPreviousSearched = false;
            for (QLabel* l : {LblTop01, LblTop02, LblTop03, LblTop04}) {
                l->clear();
                l->hide();
            }
            CbCountryList->clear();
            CbCountryList->hide();
            rzmbTools->hide();
            ShowStatusText(QString());

            // 13.
            ExpandFirstLevelNodes(VSTeCTDTOC);
            SetLoadingClose(this);
            WriteLog(QStringLiteral("Expanding ToC tree cost seconds: ")
                     + GetElapsedSecondsText(readStart, QDateTime::currentMSecsSinceEpoch()));
            isBuildingTOC = false;

            // 14. Filters.
            LoadSectionFilterSettings(*this, *DmParse);
            PruneSectionFilterByModules(*this);
            const bool filtered = IsFilterOnAfterOpen(*this);
            GlobalFilter.Filtered = filtered;
            SetFilterSettingsBtnStatus(filtered);
            UpdateModuleFilterButtons();
            if (filtered)
                TalveraMessageDlg(langText("msg.mainunit.change.filter.setting"), TalveraCaption(), mtInformation, {mbOK});

            // 15.
            if (!IsHandShakeProtocol() && !BrokenSubmissionsInfoList.isEmpty() && ConfigItem.ShowWarningInfo)
                ShowWarningInformation();
            BrokenSubmissionsInfoList.clear();

            // 16.
            ResetViewsAfterOpen(region);
            OpenedSubmissionList.clear();
            for (TSubmissionInfo* s : DmParse->ApplicationInfo->GetSubmissionList()) OpenedSubmissionList << s;
        }
    }
    ServeCloseRequestedWhileBusy();
}

void TFrmMain::ServeCloseRequestedWhileBusy()
{
    // Called as a long step ends (its busy guard about to go or gone): the close the user asked
    // for meanwhile happens once every step has ended.
    if (!m_closeRequestedWhileBusy) return;
    m_closeRequestedWhileBusy = false;
    QTimer::singleShot(0, this, [this] { close(); });
}

void TFrmMain::ShowWarningInformation()
{
    TFrmOpenSubmErrorInfo window(this);
    window.mmWarningInfo->setPlainText(NumberWarningLines(BrokenSubmissionsInfoList).join(QLatin1Char('\n')));
    window.ShowWarningInfo = ConfigItem.ShowWarningInfo;
    window.StoreShowWarningInfo = [this](bool show) {
        ConfigItem.ShowWarningInfo = show;
        WriteConfigItemToXml(ConfigItem);
    };
    if (ShowWarningWindow) ShowWarningWindow(window);
    else window.exec();
}

void TFrmMain::ResetViewsAfterOpen(const QString& Region)
{
    // 1.
    mmAVInstruction->show();
    SequenceInAVList.clear();
    UpdateMenusForBackbone();

    // 2.
    if (VSTeCTDTOC->TopLevelCount() > 0) {
        tbnCumulativeView->setEnabled(true);
        tbnCumulativeView->setChecked(false);
        QString hint = langText("msg.mainunit.mi.to.cumulative.view");
        hint.remove(QLatin1Char('&'));
        tbnCumulativeView->setToolTip(hint);
        STViewMode->setText(langText("ectd.current"));
        CurrentView1->setChecked(true);
        CumulativeView1->setChecked(false);
    }

    // 3.
    Studies1->setVisible(true);
    RegulatoryActivities1->setVisible(true);
    const bool application = DmParse && DmParse->BackboneInfoManager->BackboneType == btApplication;
    CurrentView1->setVisible(application);
    CumulativeView1->setVisible(application);
    setControlVisible(tbnCumulativeView, application);
    RegulatoryActivities1->setVisible(application);
    if (application) AddInprogressSequence1->setEnabled(true);

    // 4. By region.
    QWidget* studySearchPage = frmSearch && frmSearch->PageControl1 && frmSearch->PageControl1->count() > 1
                                   ? frmSearch->PageControl1->widget(1)
                                   : nullptr;
    auto setStudySearchVisible = [&](bool visible) {
        if (studySearchPage) frmSearch->PageControl1->setTabVisible(1, visible);
    };
    if (Region == QLatin1String("us") || Region == QLatin1String("tw") || Region == QLatin1String("ca")
        || Region == QLatin1String("ch") || Region == QLatin1String("eu") || Region == QLatin1String("gc")
        || Region == QLatin1String("za") || Region == QLatin1String("au") || Region == QLatin1String("th")) {
        const bool withCategories = Region == QLatin1String("us") || Region == QLatin1String("tw")
                                    || Region == QLatin1String("ca") || Region == QLatin1String("ch");
        SetLeftTabVisible(tsStudyView, true);
        setStudySearchVisible(true);
        SearchStudies1->setVisible(true);
        whoIsOnTop = wiOutline;
        VSTSTFCategoryView->setVisible(withCategories);
    } else if (Region == QLatin1String("jp")) {
        CrossReferences1->setVisible(false);
        SetLeftTabVisible(tsStudyView, false);
        SetLeftTabVisible(tsActivityView, false);
        setStudySearchVisible(false);
        for (QAction* a : {SearchStudies1, Studies1, RegulatoryActivities1, N1, N18, HierarchicalDisplay1,
                           SequentialDisplay1, HierarchicalDisplay2, SequentialDisplay2})
            a->setVisible(false);
    }

    // 5.
    Chronology1->setVisible(Region == QLatin1String("eu"));
    if (IsHandShakeProtocol()) ChecksumVerificationReport1->setVisible(false);

    // 6.
    lvSearchResult->clear();
    lvSearchResult->show();
    lvStudySearchResult->clear();
    lvStudySearchResult->hide();
    VerifyLeafInfoList.clear();
    if (ChecksumControl) ChecksumControl->Stop();
    if (FrmVerifyResult) {
        if (FrmVerifyResult->lvHistory) FrmVerifyResult->lvHistory->clear();
        FrmVerifyResult->ClearAllEditValues();
    }
}

void TFrmMain::UpdateMenusForBackbone()
{
    // 1.
    OC1->setVisible(hasTOCPDF);
    M11->setVisible(hasM1PDF);
    M21->setVisible(hasM2PDF);
    M31->setVisible(hasM3PDF);
    M41->setVisible(hasM4PDF);
    M51->setVisible(hasM5PDF);

    const TBackboneType type = DmParse ? DmParse->BackboneInfoManager->BackboneType : btNone;
    const bool eCTD = type == btApplication || type == btSubmission;
    const QString region = DmParse ? DmParse->ApplicationInfo->Region : QString();

    // 2.
    Search1->menuAction()->setEnabled(eCTD);
    MyBriefcase1->setVisible(false);
    if (!eCTD) {
        for (QAction* a : {TrackingTable1, CurrentView1, CumulativeView1, OfflineWorkspace1, SearchResults1,
                           ChecksumVerificationReport1, Filters1, AddInprogressSequence1, Studies1, RegulatoryActivities1,
                           CrossReferences1})
            a->setVisible(false);
        for (QToolButton* b : {tbnPrintJob, tbnBookmarks, tbnSearch}) setControlVisible(b, false);
        pnlAllLeftResize();
    } else {
        for (QAction* a : {CurrentView1, CumulativeView1, OfflineWorkspace1, SearchResults1, ChecksumVerificationReport1,
                           Filters1, AddInprogressSequence1, RegulatoryActivities1, CrossReferences1})
            a->setVisible(true);
        for (QToolButton* b : {tbnPrintJob, tbnBookmarks, tbnSearch}) setControlVisible(b, true);
        if (region == QLatin1String("jp")) {
            CrossReferences1->setVisible(false);
            Studies1->setVisible(false);
            RegulatoryActivities1->setVisible(false);
        } else if (region == QLatin1String("ch")) {
            Studies1->setVisible(false);
        }
    }

    // 3.
    SectionAttributes1->setVisible(eCTD);
    Report1->menuAction()->setVisible(eCTD);
    PrintJob1->setVisible(eCTD);

    // 4.
    const bool anyNeeS = hasTOCPDF || hasM1PDF || hasM2PDF || hasM3PDF || hasM4PDF || hasM5PDF;
    NeeS1->menuAction()->setVisible(anyNeeS);
    NeeS1->menuAction()->setEnabled(anyNeeS);
    if (anyNeeS && type == btNeeSSubm) {
        for (QAction* a : {OC1, M11, M21, M31, M41, M51}) {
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
    OpenO1->setVisible(Value);
    AddInprogressSequence1->setVisible(Value);
    MyBriefcase1->setVisible(Value);
}

void TFrmMain::ResetNeeSTocFlags()
{
    hasTOCPDF = hasM1PDF = hasM2PDF = hasM3PDF = hasM4PDF = hasM5PDF = false;
}

void TFrmMain::SetTesselMenuOptionsVisible(bool isVisible)
{
    Collaboration1->menuAction()->setVisible(isVisible);
    NotesAndTasks1->setVisible(isVisible);
    ReviewStatusReport1->setVisible(isVisible);
}

void TFrmMain::SetFilterSettingsBtnStatus(bool AONOrOFF)
{
    tbnFilterSettings->setChecked(AONOrOFF);
    tbnFilterSettings->setToolTip(langText(AONOrOFF ? "msg.mainunit.filter.is.on" : "msg.mainunit.filter.is.off"));
}

void TFrmMain::UpdateModuleFilterButtons()
{
    const bool flags[5] = {GlobalFilter.Module1Filter, GlobalFilter.Module2Filter, GlobalFilter.Module3Filter,
                           GlobalFilter.Module4Filter, GlobalFilter.Module5Filter};
    QToolButton* buttons[5] = {tbnM1, tbnM2, tbnM3, tbnM4, tbnM5};
    for (int i = 0; i < 5; ++i) {
        buttons[i]->setChecked(flags[i]);
        const QString title = DmLang ? DmLang->GetCommonStr(QStringLiteral("ectd.m%1.title").arg(i + 1)) : QString();
        buttons[i]->setToolTip(langText(flags[i] ? "str.show" : "str.hide") + QLatin1Char(' ') + title);
    }
}

void TFrmMain::ShowViewTypeInStatusBar()
{
    RzStatusPane2->setText(langText(TOCViewType == vtCurrentView ? "ectd.current.view" : "ectd.cumulative.view"));
}

void TFrmMain::ResetAllFilters()
{
    ::ResetAllFilters(*this);
    GlobalFilter.Module1Filter = GlobalFilter.Module2Filter = GlobalFilter.Module3Filter = false;
    GlobalFilter.Module4Filter = GlobalFilter.Module5Filter = false;
    GlobalFilter.CountryFilterStr.clear();
    GlobalFilter.CountryFilter = false;
    GlobalFilter.SubmissionDateFilter = false;
    GlobalFilter.SubmDateFrom = QDateTime();
    GlobalFilter.SubmDateTo = QDateTime();
    GlobalFilter.SequenceFilters.clear();
    GlobalFilter.SequenceFilter = false;
    SequentialDisplay1->setCheckable(true);
    SequentialDisplay1->setChecked(true);
    for (QToolButton* b : {tbnM1, tbnM2, tbnM3, tbnM4, tbnM5, tbnFilterSettings}) b->setChecked(false);
    STViewMode->clear();
}

void TFrmMain::ResetToCurrentView()
{
    ::ResetToCurrentView(*this);
    SwitchView1->setEnabled(true);
    const QString caption = langText("msg.mainunit.mi.to.cumulative.view");
    if (!caption.isEmpty()) SwitchView1->setText(caption);
    TOCViewType = vtCurrentView;
    FilteredSectionsNameList.clear();
    TocSectionOnly = false;
    SeqSectionOnly = false;
    aOnlySectionList.Clear();
}

void TFrmMain::ClearTree(TVirtualStringTree* tree)
{
    if (tree) tree->Clear();
}

void TFrmMain::SetLeftTabVisible(QWidget* page, bool visible)
{
    const int i = pcLeft->indexOf(page);
    if (i >= 0) pcLeft->setTabVisible(i, visible);
}

// ---- Document tabs ----

int TFrmMain::ConfirmCloseOpenedDocuments()
{
    const TBackboneType type = DmParse ? DmParse->BackboneInfoManager->BackboneType : btNone;
    if (pcContent->count() == 0 || isNeeSType(type)) return mrIgnore;
    const int answer = TalveraMessageDlg(langText("msg.mainunit.close.opended.docs"), TalveraCaption(), mtConfirmation,
                                         {mbYes, mbNo, mbCancel});
    if (answer == mrYes) {
        AddOpenDocumentsToBookmarks();
        CloseAllTabs1Click(nullptr);
    } else if (answer == mrNo) {
        CloseAllTabs1Click(nullptr);
    }
    return answer;
}

void TFrmMain::AddOpenDocumentsToBookmarks()
{
    // The bookmarks file of the open folder is written by the bookmark list; until it is part
    // of the program the documents are recorded in the log only.
    for (int i = 0; i < pcContent->count(); ++i)
        WriteLog(QStringLiteral("Bookmark of an open document is not stored: ") + pcContent->tabText(i));
}
