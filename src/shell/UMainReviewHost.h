#pragma once
// The main window's side of the review commands: TReviewCommandsHost answered from the
// window's navigation pane, content tabs, review session, refresh timer and document panel, and
// the window's signals that the commands follow (trees emptied, active tab changed, tab menu
// shown, the refresh timer's tick).

#include "review/session/ReviewCommands.h"
#include "shell/UMainParts.h"

#include <QObject>

class QFrame;
class TTimer;

class TMainReviewHost : public QObject, public TReviewCommandsHost {
    Q_OBJECT
public:
    // Creates the review commands (owned by the host, which `Parent` owns). `RefreshNotes`: the
    // window's timer that refreshes the notes and tasks window; `DocumentDock`: the document
    // panel's dock, which the review tool strip tops. `Owner`: whose controls the user's rights
    // show or hide.
    TMainReviewHost(const TMainWindowParts& Window, TTimer* RefreshNotes, QFrame* DocumentDock, QObject* Owner,
                    QObject* Parent);

    TReviewCommands* Commands() const { return m_commands; }

    TMainWindowServices& Services() override;
    TVirtualStringTree* Tree(TTree Which) override;
    QList<TVirtualStringTree*> Trees() override;
    void SetRefreshTimer(bool On) override;
    void PlaceToolStrip(QFrame* Strip) override;
    bool IsPageShown(TNavigationPane::TPage Page) override;
    bool StudyCategoryInFront() override;
    bool CumulativeView() override;
    QList<PItemNodeInfo> TabRecords() override;
    PItemNodeInfo ActiveTabRecord() override;
    int CurrentPage() override;
    TReviewIndicationJobs* IndicationJobs() override;
    void ExpandSequences(TVirtualStringTree* Tree) override;
    bool ApplyUserRights(QObject* NotesPane) override;

private:
    const TMainWindowParts m_window;
    QObject* m_owner;
    TTimer* m_refreshTimer;
    QFrame* m_dock;
    TReviewCommands* m_commands = nullptr;
};
