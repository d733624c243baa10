#pragma once
// The main window's side of the cross-reference commands: TCrossReferenceHost answered from the
// window's navigation pane, content tabs and companion windows, and the navigation signals the
// commands follow (the table of contents built, a tree clicked).

#include "shell/CrossReferenceController.h"

#include <QObject>

class TFrmMain;

class TMainCrossRefHost : public QObject, public TCrossReferenceHost {
    Q_OBJECT
public:
    // Creates the cross-reference commands (owned by the host, which the window owns).
    explicit TMainCrossRefHost(TFrmMain& Window);

    TCrossReferenceController* Commands() const { return m_commands; }

    TMainWindowServices& Services() override;
    TTreeHost& TreeState() override;
    TVirtualStringTree* Tree(TTree Which) override;
    bool IsPageShown(TNavigationPane::TPage Page) override;
    bool IsPageVisible(TNavigationPane::TPage Page) override;
    void ShowPage(TNavigationPane::TPage Page) override;
    void RestoreNavigation() override;
    PItemNodeInfo ActiveTabRecord() override;
    QTreeView* ActiveTabTree() override;
    void ShowRecordDocument(PItemNodeInfo Record, QTreeView* Tree) override;
    TFrmSubmissionHistory* RevisionsWindow() override;
    void RunStateChanged(bool Folder, bool Running) override;

private:
    TFrmMain& m_window;
    TCrossReferenceController* m_commands = nullptr;
};
