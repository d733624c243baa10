#pragma once
// The export commands of the table-of-contents popup: "E&xport Table of Contents..." (an HTML or
// text outline or a spreadsheet of the focused branch, with or without its documents), "Export
// Baseline Sequence" (the current view as one new sequence) and "Export Section" (the documents
// below the focused node). Each asks for its target, asks before writing into a folder that
// exists already, copies with a progress window that can cancel the run, and says which files
// failed. The writing itself is done by the window-free writers of FolderExport and TocExport.

#include "exports/FolderExport.h"

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QWidget;
class TMainWindowServices;
class TVirtualStringTree;

// What the export commands ask of the window around them; the document exported and the mode of
// the run come from the window's services.
class TExportHost {
public:
    virtual ~TExportHost() = default;
    // The open application's display text (the heading of a table-of-contents export).
    virtual QString AppDisplayInfo() const = 0;
    // The table of contents shows the cumulative view.
    virtual bool CumulativeView() const = 0;
    // The tree of the left page shown when it is the table of contents or the sequences, else
    // null.
    virtual TVirtualStringTree* CurrentTocTree() const = 0;
    // The table-of-contents tree (null when the window has none): the baseline and section
    // exports work on its focused node.
    virtual TVirtualStringTree* TocTree() const = 0;
};

class TExportController : public QObject {
    Q_OBJECT
public:
    // The commands export from the document `Services` shows; their dialogs are placed over
    // `Parent`.
    TExportController(TMainWindowServices& Services, TExportHost& Host, QWidget* Parent);
    ~TExportController() override;

    // The three commands of the table-of-contents popup ("TreeMenu.ExportTableOfContents",
    // "TreeMenu.ExportSection", "TreeMenu.ExportBaseline"): enabled by whether they can run each
    // time `Menu`, the popup they are placed in, is about to show.
    void FollowMenu(QMenu* Menu);
    QAction* ExporttoWordDocument1 = nullptr;
    QAction* mniExportCurrentView = nullptr;
    QAction* mniSaveSection = nullptr;

    // The dialogs (replaced in tests): a folder for the folder exports (empty: cancelled), a
    // file name for the table-of-contents export (empty: cancelled).
    std::function<QString(const QString& Title)> AskFolder;
    std::function<QString(const QString& Proposed)> AskExportFileName;

    void ExporttoWordDocument1Click();
    void mniExportCurrentViewClick();
    void mniSaveSectionClick();

    // The outcome of the last command (tests and the status line).
    const TExportOutcome& LastOutcome() const { return m_last; }

    // Runs the copies on a worker while the window waits (TWorkerWait: the loading window with the
    // progress and Cancel after half a second); a Cancel keeps what was written.
    TExportOutcome RunCopies(const TExportPlan& Plan, const QString& Title);

private:
    // Whether a step that serves the window meanwhile is under way (no export starts inside it).
    static bool anotherStepRuns();
    QString askFolder(const QString& title);
    // Asks before writing into `folder` when it exists and is not empty; false: the user said no.
    bool mayWriteInto(const QString& folder);
    void report(const QString& title, const QString& where, const TExportOutcome& outcome);
    void updateMenu();

    TMainWindowServices& m_services;
    TExportHost& m_host;
    QWidget* m_parent = nullptr;
    TExportOutcome m_last;
    bool m_running = false;
};
