#pragma once
// The main window's side of the review commands: TReviewCommandsHost answered from the
// window's navigation pane, content tabs and review session, and the window's signals that the
// commands follow (trees emptied, active tab changed, tab menu shown).

#include "review/session/ReviewCommands.h"

#include <QObject>

class TFrmMain;

class TMainReviewHost : public QObject, public TReviewCommandsHost {
    Q_OBJECT
public:
    // Creates the review commands (owned by the host, which the window owns).
    explicit TMainReviewHost(TFrmMain& Window);

    TReviewCommands* Commands() const { return m_commands; }

    TMainWindowServices& Services() override;
    TVirtualStringTree* Tree(TTree Which) override;
    QList<TVirtualStringTree*> Trees() override;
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
    TFrmMain& m_window;
    TReviewCommands* m_commands = nullptr;
};
