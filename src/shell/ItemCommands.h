#pragma once
// The item commands of the main window that hand a tree item or the active tab's document to a
// service: "Add To Print Job" (tree menu, tab menu), the print job window (tool button and
// Tools menu), and the chronology report (Report menu, and Properties of the application item).

#include <QObject>
#include <QPointer>

class QAction;
class TFrmMain;
class TFrmPrintList;
class TVirtualStringTree;

class TItemCommands : public QObject {
    Q_OBJECT
public:
    explicit TItemCommands(TFrmMain& window);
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
    TVirtualStringTree* MenuTree() const;
    // Opens the document of a leaf item, or brings its tab to the front.
    void OpenOrActivate(struct TItemNodeInfo* Item);
    TFrmMain& m_window;
    // The print job window made here when the program has made none (the program may free it first).
    QPointer<TFrmPrintList> m_ownPrintList;
};
