#pragma once
// The main window's side of the tree area's controllers: what the tree commands, the item
// commands and "Add Sequence..." ask of the window and of the other areas, answered from the
// parts the window hands them. The window makes one of each next to its controller.

#include "shell/AddSequence.h"
#include "shell/ItemCommands.h"
#include "shell/TreeCommands.h"
#include "shell/UMainParts.h"

#include <QObject>

class TMainTreeHost : public QObject, public TTreeCommandsHost {
public:
    explicit TMainTreeHost(const TMainWindowParts& Window);

    TTreeHost& TreeState() override;
    TVirtualStringTree* OpenActivityTree() const override;
    bool IsVerifying() const override;
    QStringList ReviewStatuses() const override;
    void SetReviewStatus(const QString& Status) override;
    void ShowNotes() override;
    void ShowTasks() override;
    void ShowSetReviewStatus() override;
    void AddToMyDocumentList(TVirtualStringTree* Tree) override;
    void ShowLeavesReferencingFile(TVirtualStringTree* FileTree) override;
    void MarkSharedFiles(TVirtualStringTree* FolderTree) override;
    void ShowTrackingTable() override;
    void ShowRegulatoryActivity(TSubmissionInfo* Sequence) override;
    void SetJumpTarget(TVirtualNode* Node) override;
    void ShowSearchResults() override;
    bool HasSearchResults() const override;
    void ClearSearchResults() override;
    QMenu* TreeMenu() override;
    QTreeWidget* BookmarksList() override;
    QTabWidget* BottomPane() override;
    QWidget* ClearGoesBefore() override;

private:
    const TMainWindowParts m_window;
};

class TMainItemHost : public QObject, public TItemCommandsHost {
public:
    explicit TMainItemHost(const TMainWindowParts& Window);

    TVirtualStringTree* MenuTree() const override;
    bool HasTableOfContents() const override;
    void AddToPrintList(const QList<PItemNodeInfo>& Records) override;
    QString ApplicationDisplayText() const override;
    QMenu* TreeMenu() const override;

private:
    const TMainWindowParts m_window;
};

class TMainAddSequenceHost : public QObject, public TAddSequenceHost {
public:
    // `Warnings`: the warnings the window tells after an open; `Owner`: the folder dialog's owner.
    TMainAddSequenceHost(const TMainWindowParts& Window, QStringList& Warnings, QWidget* Owner);

    int ConfirmCloseOpenedDocuments() override;
    bool ChooseFolder(const QString& Caption, QString& Folder) override;
    QStringList& AddWarnings() override;
    void ShowAddWarnings() override;
    void StopChecksumRun() override;
    void ClearTreesForRebuild() override;
    void ShowRebuiltApplication(const QString& Region, qint64 ReadStart) override;
    void RestartReviewSession() override;

private:
    const TMainWindowParts m_window;
    QStringList& m_warnings;
    QWidget* m_owner;
};
