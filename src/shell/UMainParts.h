#pragma once
// What the main window hands the hosts of its areas when it makes them: its services, the
// navigation pane, the document tabs, its areas' controllers and the window's own steps that the
// hosts ask for. The controllers are read when a host uses them: some are made after the host
// (the review commands only once a review user logged in).

#include "trees/TreeHost.h"

#include <QStringList>

class QMenu;
class QTabWidget;
class QTreeWidget;
class QWidget;
class TConfigItem;
class TActivityView;
class TChecksumController;
class TCrossReferenceController;
class TDocumentInfo;
class TDocumentTabs;
class TExportController;
class TItemCommands;
class TMainWindowServices;
class TNavigationPane;
class TOpenFolderHost;
class TReportsController;
class TReviewCommands;
class TReviewIndicationJobs;
class TSearchController;
class TStudyCommands;
class TStudyViews;
class TTreeCommands;
class TVirtualStringTree;
struct TVirtualNode;

// The window's own steps its hosts ask for; the window serves them without making them public.
class TMainWindowSteps {
public:
    virtual TReviewIndications ReviewIndications() const = 0;
    virtual void SetFilterSettingsBtnStatus(bool AONOrOFF) = 0;
    virtual void ShowLoadingWindow(bool Show) = 0;
    virtual void ShowViewTypeInStatusBar() = 0;
    virtual void UpdateModuleFilterButtons() = 0;
    virtual void ResetAllFilters() = 0;
    // Opens the focused item of the shown page's tree in a new tab.
    virtual void miOpenNewTabClick() = 0;
    virtual void OpenViewNode(TVirtualStringTree* Tree, TVirtualNode* Node) = 0;
    virtual void SetReviewStatusMenuClick(const QString& Caption) = 0;
    virtual int ConfirmCloseOpenedDocuments() = 0;
    virtual void ShowWarningInformation() = 0;
    virtual void StartReviewSession() = 0;
    // Closes the window (File menu's Exit).
    virtual void ExitX1Click() = 0;
    // Every road to the current or cumulative view; the filter settings dialog.
    virtual void SwitchTOCViewType(TTOCViewType type) = 0;
    virtual void Filters1Click() = 0;
    // What the dialogs ask of the window (UMainDialogsHost.cpp): the start pages, a help page of
    // the program's own, the saved control positions with the pane's width of the language, the
    // lifecycle mode back to "do not cascade" (said in the status line), the study trees built
    // anew when their page shows next, a tree emptied (its cross-reference run ended first) and
    // the sequence page's filling.
    virtual bool WriteConfigItemToXml(TConfigItem& config) = 0;
    virtual void ShowStartPages() = 0;
    virtual void ShowLocalPage(const QString& Page) = 0;
    virtual void RestoreWindowPositions() = 0;
    virtual void ResetLifecycleMode() = 0;
    virtual void MarkStudyTreesOutOfDate() = 0;
    virtual void ClearTree(TVirtualStringTree* tree) = 0;
    virtual void SequencesPageShown() = 0;

protected:
    ~TMainWindowSteps() = default;
};

struct TMainWindowParts {
    TMainWindowServices& Services;
    TMainWindowSteps& Steps;
    TOpenFolderHost& OpenSteps;
    TTreeHost& TreeState;
    TNavigationPane& Navigation;
    TDocumentTabs& Documents;
    // The areas' controllers (null while not made).
    TChecksumController* const& Checksum;
    TCrossReferenceController* const& CrossReferences;
    TReportsController* const& Reports;
    TSearchController* const& Search;
    TExportController* const& Exports;
    TDocumentInfo* const& DocumentInfo;
    TTreeCommands* const& TreeCommands;
    TItemCommands* const& ItemCommands;
    TReviewCommands* const& ReviewCommands;
    TStudyCommands* const& StudyCommands;
    TActivityView* const& Activities;
    TStudyViews* const& Studies;
    TReviewIndicationJobs* const& ReviewJobs;
    // The review statuses the server offers (read at the log-in).
    const QStringList& ReviewStatuses;
    // The companion windows: the submission history (revisions) and the shared files.
    QWidget* const& RevisionsWindow;
    QWidget* const& SharedFilesWindow;
    // The table-of-contents popup, the bottom pane (its pages: the search results, the bookmarks,
    // ...) and the bookmarks' list.
    QMenu* const& TreeMenu;
    QTabWidget* const& BottomPane;
    QTreeWidget* const& BookmarksList;
};
