#pragma once
// The report commands of the main window: the tracking table, the section attribute list, the
// study list, the regulatory activity list, the promotional material report and the PDF links
// list. Each report reads the model and the trees as they are when it opens and changes neither;
// its window is made for the command, shown modally and freed afterwards.
//
// The window hands the controller what it needs of itself through the std::function members.

#include "foundation/DefineUnit.h"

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

class TReportsController : public QObject {
    Q_OBJECT
public:
    // Each report reads the document `Services` shows when its command runs, and keeps it while
    // its window is up.
    TReportsController(TMainWindowServices& Services, QWidget* Parent, TVirtualStringTree* TocTree,
                       TVirtualStringTree* SequenceTree, TVirtualStringTree* StudyTree);

    // The application's display text (the heading of every report).
    std::function<QString()> AppDisplayInfo;
    std::function<bool()> IsHandShakeProtocol;
    // Shows the navigation pane when hidden and its sequence page.
    std::function<void()> ShowSequencePage;
    // Shows the navigation pane when hidden and its study page; builds the study tree when it has
    // not been built yet. False when there is no study view.
    std::function<bool()> ShowStudyPage;
    // "&Studies" asks for the study page first (the list follows with ShowStudyList once the page
    // is up); unset, the list is shown at once.
    std::function<void()> RequestStudyList;
    // Shows a report window modally (tests look at the window here instead).
    std::function<void(QDialog& Window)> ShowModal;
    // Follows a PDF link of another file (the tab's link handler): false when the target could
    // not be opened.
    std::function<bool(const PdfLink& Link)> FollowPdfLink;
    // Goes to a page of the PDF shown in the active tab.
    std::function<void(int PageIndex)> GoToPdfPage;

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
    // record is `Item` (may be null).
    void ShowPDFLinks(const QString& FileName, const TItemNodeInfo* Item, const QString& SubmissionDate,
                      const QString& LeafTitle);

    // Brings a section into view in the sequence tree: expands the way to it, focuses, selects and
    // flashes it. False when the tree holds no node for it.
    static bool LocateSectionNode(TVirtualStringTree* Tree, const TSectionInfo* Section);

signals:
    // "Open Regulatory Activity View" for the activity whose first sequence is `SubmInfo`.
    void activityViewRequested(TSubmissionInfo* SubmInfo);

private:
    void showModal(QDialog& window);
    bool hasTocNodes() const;

    std::shared_ptr<TOpenedApplication> shownDocument() const;

    TMainWindowServices& m_services;
    QWidget* m_parent = nullptr;
    TVirtualStringTree* m_toc = nullptr;
    TVirtualStringTree* m_sequences = nullptr;
    TVirtualStringTree* m_studies = nullptr;
};
