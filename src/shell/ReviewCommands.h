#pragma once
// The main window's review commands: the notes and tasks window for a tree item or for the
// document of a content tab, the review status of that document, the review tool strip on the
// document panel, "Add To My Document List", the items of the review status report and the
// refresh timer of the window. Created by the main window with the review session.

#include "foundation/DefineUnit.h"
#include "reviewreports/ReviewReports.h"

#include <QList>
#include <QObject>
#include <QString>

class TFrmMain;
class TFrmFlowNotesTasks;
class TVirtualStringTree;
class QFrame;
class QToolButton;

class TReviewCommands : public QObject {
    Q_OBJECT
public:
    explicit TReviewCommands(TFrmMain& window);

    TFrmFlowNotesTasks* Pane() const { return m_pane; }

    // The tree the review commands work on: the table of contents, the sequences, the folders or
    // the study tree in front, the NeeS tree for NeeS; null when another page is in front.
    TVirtualStringTree* CommandTree() const;

    // Notes and tasks of the focused tree item.
    void miNotesClick();
    void miTasksClick();
    // Notes and tasks of the document of a content tab.
    void Notes1Click(PItemNodeInfo record);
    void Tasks1Click(PItemNodeInfo record);
    // The review status of the document of a content tab; false when it was not sent.
    bool NotReviewed1Click(PItemNodeInfo record, const QString& status);
    // "Set Review Status..." of the focused tree item.
    void miSetReviewStatusClick();
    // "Add To My Document List" of a tree's focused node: every document below it that the
    // user's list does not hold yet, with its review status; the number added.
    int miAddToMyDocumentListClick(TVirtualStringTree* tree);
    // The review indications of the trees after a change (the NeeS tree for NeeS, else the
    // trees of the application); the trees are repainted at once.
    void RefreshIndications();
    // Lets the notes and tasks window forget its item when no tree node or tab holds it any more.
    void ForgetItemIfGone();

    // ---- The review tool strip ("tbarFlowingTool") on the document panel ----
    // Shown for the document of the active tab while there is a review server; the two page
    // buttons only for a PDF; the user's rights then hide or lock what they do not allow.
    void ShowNotesTasksDock(PItemNodeInfo record);
    void SetPageNoteTaskButtonsVisible(bool value);
    void tbtnSetRevStatusSubmReadyClick();
    void tbtnSetRevStatusNeedFixClick();
    void tbtnViewNotesClick();
    void tbtnAddNoteDocLVClick();
    void tbtnAddNotePLVClick();
    void tbtnViewTasksClick();
    void tbntAddTaskDocLVClick();
    void tbtnAddTaskPLVClick();
    QFrame* ToolStrip() const { return tbarFlowingTool; }

    // ---- The review status report ----
    // The tree it reports on: the NeeS tree for NeeS, else the sequence tree.
    TVirtualStringTree* ReportTree() const;
    // The items the session keeps for that tree after its sequences were expanded and its
    // indications refreshed (with a logged-in user), as the report lists them.
    QList<TReviewStatusReportItem> StatusReportItems();

private:
    // Points the window at `record` in `mode` and shows the notes or the tasks page.
    void showItem(PItemNodeInfo record, int mode, bool resetPage);
    void showPane(bool notes);
    void setTimer(bool on);
    PItemNodeInfo activeRecord() const;
    void createToolStrip();

    TFrmMain& m_window;
    TFrmFlowNotesTasks* m_pane = nullptr;
    QFrame* tbarFlowingTool = nullptr;
    QToolButton* tbtnSetRevStatusSubmReady = nullptr;
    QToolButton* tbtnSetRevStatusNeedFix = nullptr;
    QToolButton* tbtnViewNotes = nullptr;
    QToolButton* tbtnAddNoteDocLV = nullptr;
    QToolButton* tbtnAddNotePLV = nullptr;
    QToolButton* tbtnViewTasks = nullptr;
    QToolButton* tbntAddTaskDocLV = nullptr;
    QToolButton* tbtnAddTaskPLV = nullptr;
};
