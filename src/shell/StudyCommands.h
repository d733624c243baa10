#pragma once
// The main window's commands of the "Study View" page: the popups of the outline ("PMSTF") and
// of the category tree ("PMCategoryView") with their items worked out by StudyPopups.h, the
// revisions and cross-reference commands of the study trees, the page's change (the outline
// built when needed, the "Parsing STF Error" window, the studies list asked for by "Studies...",
// shown by a timer of the window once the page is up). What the commands need of the window (its
// study trees, its timer, its other areas) goes through TStudyCommandsHost, which the window
// implements.

#include "foundation/ItemNodeInfo.h"
#include "trees/StudyPopups.h"
#include "trees/TreeHost.h"
#include "trees/TreeKind.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <array>
#include <functional>

class QAction;
class QDialog;
class QMenu;
class TFrmReferrencedSF;
class TFrmSubmissionHistory;
class TMainWindowServices;
class TVirtualStringTree;
struct TVirtualNode;

class TStudyCommandsHost {
public:
    virtual ~TStudyCommandsHost() = default;

    // The study tree of a kind (tkStudyOutline or tkStudyCategory), asked for when a command uses
    // it; the popups are put on both when the commands are made.
    virtual TVirtualStringTree* Tree(TTreeKind Which) = 0;
    // The window's timer that shows the studies list once the page is up, started or stopped; its
    // tick runs TStudyCommands::TimerBuildStudyListTimer.
    virtual void SetStudyListTimer(bool On) = 0;
    // What the popups follow: the view of the table of contents, the review session and its
    // statuses, the text that names the application in the windows shown.
    virtual TTOCViewType ViewType() const = 0;
    virtual TReviewIndications ReviewIndications() const = 0;
    virtual QStringList ReviewStatuses() const = 0;
    virtual QString ApplicationDisplayText() const = 0;
    // The companion windows (null when the window has none).
    virtual TFrmSubmissionHistory* RevisionsWindow() = 0;
    virtual TFrmReferrencedSF* CrossReferenceWindow() = 0;

    // The study page: whether the table of contents holds nodes, whether the page is offered and
    // in front; showing it runs its change (StudyPageShown).
    virtual bool HasTableOfContents() const = 0;
    virtual bool IsStudyPageVisible() const = 0;
    virtual bool IsStudyPageShown() const = 0;
    virtual void ShowStudyPage() = 0;
    // Builds the outline when it is empty or out of date; true when it was built now.
    virtual bool BuildStudyPage() = 0;
    // The current and cumulative view change places.
    virtual void SwitchView() = 0;

    // The commands of the popups carried out by the other areas.
    virtual void OpenNode(TVirtualStringTree* Tree, TVirtualNode* Node) = 0;
    virtual void OpenInNewWindow(PItemNodeInfo Record) = 0;
    virtual void OpenOutside(PItemNodeInfo Record, bool InBrowser) = 0;
    virtual void LocateInFileManager(PItemNodeInfo Record) = 0;
    virtual void ExpandAll(bool Outline) = 0;
    virtual void CollapseAll(bool Outline) = 0;
    virtual void ShowStudiesReport() = 0;
    virtual void ShowTrackingTable() = 0;
    // The studies list itself (the page is up).
    virtual void ShowStudyList() = 0;
    virtual void AddToPrintJob(PItemNodeInfo Record) = 0;
    // Adds the record to the bookmarks and shows them.
    virtual void AddToBookmarks(PItemNodeInfo Record, QTreeView* Tree) = 0;
    virtual void VerifyChecksum(PItemNodeInfo Record) = 0;
    virtual void AddToDocumentList(TVirtualStringTree* Tree) = 0;
    virtual void ShowNotes() = 0;
    virtual void ShowTasks() = 0;
    virtual void ShowSetReviewStatus() = 0;
    // A status of the "Set Review Status" submenu chosen (its caption).
    virtual void SetReviewStatus(const QString& Caption) = 0;
};

class TStudyCommands : public QObject {
    Q_OBJECT
public:
    // The popups go on the host's two study trees.
    TStudyCommands(TMainWindowServices& Services, TStudyCommandsHost& Host, QObject* Parent);
    QMenu* PMSTF = nullptr;
    QMenu* PMCategoryView = nullptr;
    // The item of a popup for each entry of the answer; null where the popup has no such item.
    QAction* OutlineItem(TStudyPopupItem Item) const { return m_outline[size_t(Item)]; }
    QAction* CategoryItem(TStudyPopupItem Item) const { return m_category[size_t(Item)]; }

    // The popups' answers for the focused nodes, applied to their items.
    void PMSTFPopup();
    void PMCategoryViewPopup();
    // The input of the popups for a node of a study tree.
    TStudyPopupInput PopupInputFor(TVirtualNode* Node) const;

    // The page shown: the outline is built when needed; the study tagging files that could not
    // be read are reported (outside hand-off mode), and a studies list asked for is armed.
    void StudyPageShown();
    // "Studies..." (Report menu and outline popup): the study page first, the list after it.
    void DisplayStudyList();
    // The host's timer ticked: it is stopped and the studies list shown.
    void TimerBuildStudyListTimer();
    // Whether "Studies..." asked for the list and the page's change has not shown it yet.
    bool IsStudyListRequested() const { return m_studyListRequested; }
    // The "Please wait..." window while the outline is built.
    void ShowBuildProgress(bool Starting);

    // "&View Revisions" of the outline (leaf and study leaf) and of the category tree (study leaf).
    void miSTFSLifecycleClick();
    void miCVLifecycleClick();
    // "View Cross-references" of the outline.
    void ViewCrossreferences1Click();
    // The switch items: the other view, the study trees built anew for it.
    void mniSwitchtoViewSTFClick();
    void mniCVSwitchtoViewClick();

    // Shows a window modally (tests look at it here instead).
    std::function<void(QDialog& Window)> ShowModal;
    // The empty-result notice of "View Cross-references" (tests take it here instead).
    std::function<void(const QString& Caption, const QString& Text)> ShowInformation;

private:
    void CreateMenu(bool Outline);
    void ApplyPopup(bool Outline, const TStudyPopupState& State);
    TVirtualStringTree* Tree(bool Outline) const;
    PItemNodeInfo FocusedRecord(bool Outline) const;
    void ShowVersions(bool Outline);
    void SwitchView(bool Outline);
    void ShowSTFErrors();
    void showModal(QDialog& Window);

    TMainWindowServices& m_services;
    TStudyCommandsHost& m_host;
    bool m_studyListRequested = false;
    std::array<QAction*, spItemCount> m_outline{};
    std::array<QAction*, spItemCount> m_category{};
    QPointer<QDialog> m_wait; // the "Please wait..." window while the outline is built
};
