#pragma once
// The item commands of the main window that hand a tree item or the active tab's document to a
// service: "Add To Print Job" (tree menu, tab menu), the print job window (tool button and
// Tools menu), and the chronology report (Report menu, and Properties of the application item).

#include "foundation/ItemNodeInfo.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class TDocumentTabs;
class TFrmPrintList;
class TMainWindowServices;
class TVirtualStringTree;

// What the item commands need of the window.
class TItemCommandsHost {
public:
    virtual ~TItemCommandsHost() = default;

    // The tree whose menu the commands serve: the table of contents or the sequence tree, as
    // the page in front says; null on the other pages.
    virtual TVirtualStringTree* MenuTree() const = 0;
    // Whether the table of contents holds an application (the chronology report needs one).
    virtual bool HasTableOfContents() const = 0;
    // The records join the print job's list (one command: one step the user can cancel).
    virtual void AddToPrintList(const QList<PItemNodeInfo>& Records) = 0;
    // The application's line of the top bar (the chronology report's heading).
    virtual QString ApplicationDisplayText() const = 0;
    // The table-of-contents popup, whose items of these commands follow the focused node each
    // time it is about to show (null: the window has none).
    virtual QMenu* TreeMenu() const = 0;
};

class TItemCommands : public QObject {
    Q_OBJECT
public:
    // The tree menu's items are registered in the window's commands ("TreeMenu.AddToPrintJob",
    // "TreeMenu.OpenCoverLetter", "TreeMenu.OpenApplicationForm") for the window to place; the
    // print job's tool button triggers "Tools.PrintJob".
    TItemCommands(TMainWindowServices& Services, TItemCommandsHost& Host, TDocumentTabs& Tabs, QObject* Parent);
    ~TItemCommands() override;

    // The tree menu's "Add To Print &Job".
    QAction* miAddToPrint = nullptr;
    // The tree menu's "Open Cover Letter" and "Open Application Form".
    QAction* OpenCoverLetter1 = nullptr;
    QAction* OpenApplicationForm1 = nullptr;

    // The sections of a region's cover letter and application form ("" for a region without).
    static QString CoverLetterSection(const QString& Region);
    static QString ApplicationFormSection(const QString& Region);
    // Open the documents of the region's cover-letter or application-form section below the
    // focused node of the tree in front.
    void OpenCoverLetter1Click();
    void OpenApplicationForm1Click();

    // The visible documents below the focused node of the tree in front (table of contents or
    // sequences) go to the print job.
    void miAddToPrintClick();
    // Adds the visible documents below a node of any tree (the other trees' menus use it).
    void AddSubtreeToPrintJob(TVirtualStringTree* Tree);
    void miPrintClick();
    void Chronology1Click();

private:
    // The region of the application shown ("" when none is open).
    QString Region() const;
    // Opens the document of a leaf item, or brings its tab to the front.
    void OpenOrActivate(TItemNodeInfo* Item);
    TMainWindowServices& m_services;
    TItemCommandsHost& m_host;
    TDocumentTabs& m_tabs;
    // The print job window made here when the program has made none (the program may free it first).
    QPointer<TFrmPrintList> m_ownPrintList;
};
