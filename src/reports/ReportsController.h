#pragma once
// The report commands of the main window: the tracking table, the section attribute list, the
// study list, the regulatory activity list, the promotional material report and the PDF links
// list. Each report reads the model and the trees as they are when it opens and changes neither;
// its window is made for the command, shown modally and freed afterwards; it keeps the
// application it reports on while it is up, and closes when another one replaces it.
//
// The window serves the controller as its TReportsHost.

#include "foundation/ItemNodeInfo.h"
#include "foundation/SectionInfo.h"
#include "foundation/SubmissionInfo.h"
#include "trees/TreeKind.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QDialog;
class QWidget;
class TMainWindowServices;
class TOpenedApplication;
class TVirtualStringTree;
struct PdfLink;
struct TVirtualNode;

// What the reports ask of the window around them; the document reported on and the mode of the
// run come from the window's services.
class TReportsHost {
public:
    virtual ~TReportsHost() = default;

    // The application's display text (the heading of every report).
    virtual QString AppDisplayInfo() const = 0;
    // A tree of the window (null when it has none): the reports need a table of contents with
    // nodes; a section is located in the sequence tree, a study in the study outline.
    virtual TVirtualStringTree* Tree(TTreeKind Which) const = 0;
    // Shows the navigation pane when hidden and its sequence page.
    virtual void ShowSequencePage() = 0;
    // Shows the navigation pane when hidden and its study page; builds the study tree when it has
    // not been built yet. False when there is no study view.
    virtual bool ShowStudyPage() = 0;
    // "&Studies": true when the window takes the request (it shows the study page first, and the
    // list follows with ShowStudyList once the page is up); false: the list is shown at once.
    virtual bool RequestStudyList() = 0;
};

class TReportsController : public QObject {
    Q_OBJECT
public:
    // Each report reads the document `Services` shows when its command runs, and keeps it while
    // its window is up; the report windows and the progress of their collection are placed over
    // `Parent`.
    TReportsController(TMainWindowServices& Services, TReportsHost& Host, QWidget* Parent);

    // Shows a report window modally (tests look at the window here instead).
    std::function<void(QDialog& Window)> ShowModal;

    // "&Tracking Table".
    void SubmissionMatrix1Click();
    // "Section &Attributes".
    void ListofSectionAttributes1Click();
    // "&Studies".
    void DisplayStudyList1Click();
    // The studies of the study tree in their window.
    void ShowStudyList();
    // "&Regulatory Activities".
    void DisplayRegulatoryActivityList1Click();
    // "&Promotional Materials".
    void mmPromotionalMaterialClick();
    // "PDF Links..." of the tab menu: the links of `FileName` (the PDF of the active tab), whose
    // record is `Item` (may be null). `GoToPage` goes to a page of that tab's PDF; `FollowLink`
    // follows a link to another file (the tab's link handler), false when the target could not be
    // opened.
    void ShowPDFLinks(const QString& FileName, const TItemNodeInfo* Item, const QString& SubmissionDate,
                      const QString& LeafTitle, std::function<void(int PageIndex)> GoToPage,
                      std::function<bool(const PdfLink& Link)> FollowLink);

    // Brings a section into view in the sequence tree: expands the way to it, focuses, selects and
    // flashes it. False when the tree holds no node for it.
    static bool LocateSectionNode(TVirtualStringTree* Tree, const TSectionInfo* Section);

signals:
    // "Open Regulatory Activity View" for the activity whose first sequence is `SubmInfo`.
    void activityViewRequested(TSubmissionInfo* SubmInfo);

private:
    // The report commands (the Report menu's lists, the View menu's tracking table, the tree menu's
    // promotional materials): made and owned here, registered for the window to place.
    void CreateCommands();
    void showModal(QDialog& window);
    bool hasTocNodes() const;

    std::shared_ptr<TOpenedApplication> shownDocument() const;

    TMainWindowServices& m_services;
    TReportsHost& m_host;
    QWidget* m_parent = nullptr;
};
