#pragma once
// The main window's side of the cross-reference commands: TCrossReferenceHost answered from the
// window's navigation pane, content tabs and companion windows, and the navigation signals the
// commands follow (the table of contents built, a tree clicked).

#include "shell/CrossReferenceController.h"
#include "shell/UMainParts.h"

#include <QObject>

class TMainCrossRefHost : public QObject, public TCrossReferenceHost {
    Q_OBJECT
public:
    // Creates the cross-reference commands (owned by the host, which `Parent` owns), which make
    // their Report menu command and the tree menu's items.
    TMainCrossRefHost(const TMainWindowParts& Window, QObject* Parent);

    TCrossReferenceController* Commands() const { return m_commands; }

    TMainWindowServices& Services() override;
    TTreeHost& TreeState() override;
    TVirtualStringTree* Tree(TTreeKind Which) override;
    bool IsPageShown(TNavigationPane::TPage Page) override;
    bool IsPageVisible(TNavigationPane::TPage Page) override;
    void ShowPage(TNavigationPane::TPage Page) override;
    void RestoreNavigation() override;
    PItemNodeInfo ActiveTabRecord() override;
    QTreeView* ActiveTabTree() override;
    void ShowRecordDocument(PItemNodeInfo Record, QTreeView* Tree) override;
    TFrmSubmissionHistory* RevisionsWindow() override;
    TFrmReferrencedSF* CrossReferencesWindow() override;
    QMenu* TreeMenu() override;
    QAction* TabMenuCommand() override;

private:
    const TMainWindowParts m_window;
    TCrossReferenceController* m_commands = nullptr;
};
