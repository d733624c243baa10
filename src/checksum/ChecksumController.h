#pragma once
// The checksum commands of the main window: lists what a command names (a tree item and the
// subtree below it, or one document), runs the check on the worker, marks the leaves in the
// trees and fills the checksum report window. One run at a time: a request while one runs is
// refused with a message.

#include "foundation/ItemNodeInfo.h"
#include "foundation/LeafInfo.h"
#include "checksum/ChecksumList.h"
#include "trees/TreeKind.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TCommandRegistry;
class TDocumentHub;
class TFrmVerifyResult;
class TValidateThread;
class TVirtualStringTree;
class TOpenedApplication;
struct TVirtualNode;

// What the checksum commands ask of the window around them.
class TChecksumHost {
public:
    virtual ~TChecksumHost() = default;

    // The status line; an empty text clears it.
    virtual void ShowStatusText(const QString& Text) = 0;
    // The heading of the report's exports (the open application's display text).
    virtual QString AppDisplayInfo() const = 0;
    // The tree the table-of-contents command works on: the tree of the left page shown, or null
    // when that page is neither the table of contents nor the sequences.
    virtual TVirtualStringTree* CurrentTocTree() const = 0;
    // A tree of the window (null when it has none): the commands need a table of contents with
    // nodes, and the marks of a run show in it and in the sequence tree, both repainted as leaves
    // are marked.
    virtual TVirtualStringTree* Tree(TTreeKind Which) const = 0;
    // The program runs in server hand-off mode (the report's exports take that into account).
    virtual bool IsHandShakeProtocol() const = 0;
};

class TChecksumController : public QObject {
    Q_OBJECT
public:
    // The commands work on the application `Hub` shows; when it is about to be replaced, a run
    // stops, and the work list and the report are emptied. The host's table-of-contents and
    // sequence trees are repainted as leaves are marked; the controller makes and owns the report
    // window, which asks `Host` about the hand-off mode and is placed over `Parent`. It makes its
    // two commands and registers them in `Commands`: "&Verify Checksum" of the tree menu and the
    // Report menu's report.
    TChecksumController(TDocumentHub& Hub, TChecksumHost& Host, TCommandRegistry& Commands, QWidget* Parent);
    ~TChecksumController() override;

    // Files hashed at once (0: the default).
    int Threads = 0;

    TFrmVerifyResult* Report() const { return m_report; }
    const TChecksumWorkList& WorkList() const { return m_list; }
    bool isVerifing() const;

    // "&Verify Checksum" of the table-of-contents popup: the subtree of the focused node of the
    // current table-of-contents tree (a run over nothing when no node has the focus).
    void ValidateV1Click();
    // A subtree of any tree (the activity and study views): needs a focused node.
    bool VerifySubtree(TVirtualStringTree* Tree, TVirtualNode* Node);
    // One tree record or tab record: its document leaf.
    bool VerifyItem(const TItemNodeInfo* Item);
    bool VerifyLeaf(TLeafInfo* Leaf);
    // "Checksum Verification Report...": shows the report when the table of contents has nodes.
    void ValidationReport1Click();

    // StopVerify: the run ends before its next entry.
    void Stop();
    // Stops a run and waits for it while events are processed.
    void Shutdown();

signals:
    void runEnded(bool Canceled);

private:
    // "N passed, M failed." over the report's rows.
    QString failuresText() const;
    // Refuses (with a message) while a run is going on.
    bool mayStart();
    // Empties the report and the work list for a new run over the application shown.
    void BeginList();
    // The application shown is about to go: the run ends, the list and the report are emptied.
    void DropShownRecords();
    void startRun();
    void onEnded(bool Canceled);
    void repaintTrees();
    // The host's table of contents has nodes.
    bool hasTocNodes() const;

    TDocumentHub& m_hub;
    TChecksumHost& m_host;
    TFrmVerifyResult* m_report = nullptr;
    std::unique_ptr<TFrmVerifyResult> m_ownedReport;
    TChecksumWorkList m_list;
    TValidateThread* m_thread = nullptr;
    bool m_repaintPending = false;
};
