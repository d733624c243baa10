#pragma once
// The main window's review commands: the notes and tasks window for a tree item or for the
// document of a content tab, the review status of that document, and the refresh timer of the
// window. Created by the main window with the review session.

#include "foundation/DefineUnit.h"

#include <QObject>
#include <QString>

class TFrmMain;
class TFrmFlowNotesTasks;
class TVirtualStringTree;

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
    // Lets the notes and tasks window forget its item when no tree node or tab holds it any more.
    void ForgetItemIfGone();

private:
    void showPane(bool notes);
    void setTimer(bool on);

    TFrmMain& m_window;
    TFrmFlowNotesTasks* m_pane = nullptr;
};
