#pragma once
// The main window's dialogs: Properties (tree menu and tab menu), the revisions window, the
// Options dialog, the about box and the Help menu. The window makes one and forgets it; the
// controller registers its commands for the window to place and the window connects its own
// commands to it.
// What the dialogs change in the window's other areas goes through TShellDialogsHost, which the
// window implements.

#include "foundation/ItemNodeInfo.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QTabWidget;
class QWidget;
class TActivityView;
class TConfigItem;
class TFrmConfig;
class TFrmSubmissionHistory;
class TMainWindowServices;
class TNavigationPane;
class TTreeHost;
class TVirtualStringTree;
struct TConfigChanges;

class TShellDialogsHost {
public:
    virtual ~TShellDialogsHost() = default;

    // The state the trees' filters read and write.
    virtual TTreeHost& TreeState() = 0;
    // The text that names the application in the property windows.
    virtual QString ApplicationDisplayText() const = 0;
    // The activity view (null when the window has none).
    virtual TActivityView* Activities() = 0;
    // Writes a configuration to the user's file; false when it could not be written.
    virtual bool WriteConfig(TConfigItem& Config) = 0;

    // A record opened in a new tab (from the revisions window).
    virtual void OpenInNewTab(PItemNodeInfo Record, QTreeView* Tree) = 0;
    // The start page and the application list's page, for the language and home page set.
    virtual void ShowStartPages() = 0;
    // A help page of the program's own shown in the window (the desktop has no browser for it).
    virtual void ShowHelpPage(const QString& Page) = 0;
    // The saved positions of the window's controls and the navigation pane's width of the
    // language.
    virtual void RestoreWindowPositions() = 0;
    // The lifecycle mode goes back to "do not cascade" and the status line says so.
    virtual void ResetLifecycleMode() = 0;
    // The study trees are built anew when their page shows next.
    virtual void MarkStudyTreesOutOfDate() = 0;
    // Before the trees are built again: the document tabs close and the search stops and forgets
    // its hits.
    virtual void CloseAllDocuments() = 0;
    virtual void ResetSearch() = 0;
    // The table of contents cleared and built again for the region; the sequence tree cleared and
    // filled again as its page's change fills it.
    virtual void RebuildTableOfContents(const QString& Region) = 0;
    virtual void RebuildSequenceTree() = 0;

    // The table-of-contents popup: Properties and View Revisions follow its focused node each
    // time it is about to show (null: the window has none).
    virtual QMenu* TreeMenu() = 0;
    // The revisions window (null: the window has none); asked once, when the dialogs are made.
    virtual TFrmSubmissionHistory* RevisionsWindow() = 0;
    // The bottom pane's pages, the search results first (null: the window has none).
    virtual QTabWidget* ResultPages() = 0;
};

class TShellDialogs : public QObject {
    Q_OBJECT
public:
    TShellDialogs(TMainWindowServices& Services, TShellDialogsHost& Host, TNavigationPane& Navigation, QObject* Parent);
    ~TShellDialogs() override;

    // The tree menu's commands, registered in the window's commands ("TreeMenu.Properties",
    // "TreeMenu.ViewRevisions") for the window to place.
    QAction* Properties1 = nullptr;
    QAction* ViewRevisions1 = nullptr;

    TFrmSubmissionHistory* History() const { return m_history; }

    // The tree whose menu is shown: the table of contents or the sequence tree, by the page in
    // front; null for other pages.
    TVirtualStringTree* MenuTree() const;

    void PropertiesClick();
    void ViewRevisionsClick();
    void Options1Click();
    void AboutA1Click();
    void OnlineHelp1Click();
    void Updates1Click();
    // The document of the active tab: the revisions window, while it shows, follows it.
    void FollowActiveDocument(PItemNodeInfo Record, QTreeView* Tree);
    // Properties of a document tab's page.
    void ShowPageProperties(PItemNodeInfo Record, QTreeView* Tree);

    // Switches the program to a language: texts of every window, saved positions and the
    // navigation pane's width.
    void ApplyLanguage(const QString& code);
    // Brings the views up to date after the Options dialog changed the configuration.
    void ApplyConfigChanges(const TConfigChanges& changes);

    // Runs the Options dialog; modal by default, replaceable (tests fill and close it).
    static void SetOptionsPresenter(std::function<void(TFrmConfig&)> presenter);
    // Runs the about box; modal by default, replaceable (tests).
    static void SetAboutPresenter(std::function<void(QWidget&)> presenter);

private:
    // The View menu's "Options..." and the Help menu's commands: made and owned here, registered
    // for the window to place.
    void CreateCommands();
    void UpdateMenu();
    bool IsApplicationOpen() const;
    TMainWindowServices& m_services;
    TShellDialogsHost& m_host;
    TNavigationPane& m_nav;
    // The window deletes the revisions window before the tabs it follows close.
    QPointer<TFrmSubmissionHistory> m_history;
};
