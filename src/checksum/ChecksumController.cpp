/*
 * Runs checksum verifications over leaves picked from the trees and shows their outcome in a
 * report window it owns. A request passes mayStart, then BeginList empties the report and ties the
 * list to the current application, the chosen leaves are added, and startRun hands them to the
 * worker. The worker answers through signals: progress and verified feed the report while the run
 * lasts, and ended closes it in onEnded. Report rows and list point at leaves of the open
 * application, so both are emptied when the hub announces that it will be replaced.
 */
#include "checksum/ChecksumController.h"

#include "foundation/DocumentHub.h"
#include "foundation/LangModule.h"
#include "foundation/widgets/CommandRegistry.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/Lifecycle.h"
#include "checksum/ValidateThread.h"
#include "checksum/uVerifyResult.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include <QAction>
#include <QLabel>
#include <QTimer>

namespace {

// Fills "%s" and "%d" in order.
QString formatText(QString text, const QStringList& values)
{
    int from = 0;
    for (const QString& v : values) {
        int at = -1;
        // Stopping one short of the end keeps text.at(i + 1) in range, so a lone "%" as last
        // character is left as text.
        for (int i = from; i + 1 < text.size(); ++i)
            if (text.at(i) == QLatin1Char('%')
                && (text.at(i + 1) == QLatin1Char('s') || text.at(i + 1) == QLatin1Char('d'))) {
                at = i;
                break;
            }
        // Values beyond the last placeholder are dropped; placeholders beyond the last value stay
        // in the text as written.
        if (at < 0) break;
        text.replace(at, 2, v);
        // The search resumes behind the inserted value, so a "%s" inside a value is not filled.
        // With "%s to %s" and the values "a%sb" and "c", from becomes 4, the next match is at 8,
        // and the result is "a%sb to c".
        from = at + v.size();
    }
    return text;
}

// An invalid time gives an empty string.
QString timeText(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

} // namespace

TChecksumController::TChecksumController(TDocumentHub& Hub, TChecksumHost& Host, TCommandRegistry& Commands,
                                         QWidget* Parent)
    : QObject(Parent), m_hub(Hub), m_host(Host)
{
    connect(Commands.Add(this, QStringLiteral("TreeMenu.VerifyChecksum"), QStringLiteral("ValidateV1"),
                         QStringLiteral("&Verify Checksum")),
            &QAction::triggered, this, &TChecksumController::ValidateV1Click);
    connect(Commands.Add(this, QStringLiteral("Report.ChecksumVerification"),
                         QStringLiteral("ChecksumVerificationReport1"),
                         QStringLiteral("Checksum &Verification Report...")),
            &QAction::triggered, this, &TChecksumController::ValidationReport1Click);
    m_ownedReport = std::make_unique<TFrmVerifyResult>([this] { return m_host.IsHandShakeProtocol(); });
    m_report = m_ownedReport.get();
    m_report->Anchor = Parent;
    // Asked anew at each call, so the report follows the list when BeginList or DropShownRecords
    // changes its document. The pointer carries no ownership.
    m_report->RowsDocument = [this] { return m_list.Document().get(); };
    connect(&m_hub, &TDocumentHub::aboutToReplace, this, [this] { DropShownRecords(); });
    m_thread = new TValidateThread(this);
    connect(m_report, &TFrmVerifyResult::cancelRequested, this, [this] { Stop(); });
    connect(m_thread, &TValidateThread::progress, this, [this](int count, int index, const QString& url) {
        m_report->ShowVerifyProgress(true, count, index,
                                     LangText("str.verifying", "Verifying") + QStringLiteral(": ") + url,
                                     LangText("msg.checksum.verified.caption.inprogress",
                                              "Checksum Verification Report - verification in progress"));
    });
    connect(m_thread, &TValidateThread::verified, this, [this](int, TLeafInfo* leaf, const QString&) {
        m_report->AddVerifyResultRow(leaf);
        repaintTrees();
    });
    connect(m_thread, &TValidateThread::ended, this, [this](bool canceled) { onEnded(canceled); });
}

TChecksumController::~TChecksumController()
{
    // The run has to end while the report and the list still exist, since its signals are handled
    // by lambdas that write to m_report.
    Shutdown();
    // The global is cleared only if it points at this controller's report, which is destroyed
    // right after this body; another window's pointer is left alone.
    if (FrmVerifyResult == m_ownedReport.get()) FrmVerifyResult = nullptr;
}

bool TChecksumController::isVerifing() const { return m_thread->isVerifing(); }

void TChecksumController::Stop() { m_thread->Stop(); }

void TChecksumController::Shutdown() { m_thread->Shutdown(); }

// Has to be asked before BeginList, which would otherwise clear the rows and the list under a run
// still in progress. Shows the warning itself, so callers simply return on false.
bool TChecksumController::mayStart()
{
    if (!isVerifing()) return true;
    TalveraMessageDlg(LangText("msg.checksum.verification.running",
                               "A checksum verification is running. Wait until it ends or cancel it, then try again."),
                      TalveraCaption(), mtWarning, {mbOK});
    return false;
}

void TChecksumController::BeginList()
{
    m_report->ClearRows();
    // The list and the report point into the application shown now: the list keeps it.
    m_list.Clear(m_hub.Current());
}

void TChecksumController::DropShownRecords()
{
    // The run reads the listed leaves and marks them: it ends before they go.
    Shutdown();
    // Rows go before the list, because their Data pointers lead to leaves of the application that
    // the list keeps.
    m_report->ClearRows();
    m_report->LblStatus->clear();
    m_list.Clear();
}

bool TChecksumController::hasTocNodes() const
{
    const TVirtualStringTree* toc = m_host.Tree(tkToc);
    return toc && toc->TopLevelCount() > 0;
}

void TChecksumController::ValidateV1Click()
{
    if (!hasTocNodes()) return;
    TVirtualStringTree* tree = m_host.CurrentTocTree();
    if (!tree || !mayStart()) return;
    // With no focused node the list stays empty, and startRun still goes ahead with a count of 0.
    BeginList();
    if (TVirtualNode* node = tree->FocusedNode())
        AddSubtreeToVerifyList(tree, node, [this](TLeafInfo* leaf) { m_list.AddLeafToVerifyList(leaf); });
    startRun();
}

// True means that the run was started, not that the files matched; the outcome arrives later
// through runEnded. mayStart stands last in the condition, so the warning appears only for a
// request that could otherwise run.
bool TChecksumController::VerifySubtree(TVirtualStringTree* Tree, TVirtualNode* Node)
{
    if (!Tree || !Node || Tree->TopLevelCount() == 0 || !mayStart()) return false;
    BeginList();
    AddSubtreeToVerifyList(Tree, Node, [this](TLeafInfo* leaf) { m_list.AddLeafToVerifyList(leaf); });
    startRun();
    return true;
}

bool TChecksumController::VerifyItem(const TItemNodeInfo* Item)
{
    // A null item becomes a null leaf, which VerifyLeaf refuses.
    return VerifyLeaf(Item ? GetLeafInfoOfNode(Item) : nullptr);
}

bool TChecksumController::VerifyLeaf(TLeafInfo* Leaf)
{
    if (!Leaf || !mayStart()) return false;
    BeginList();
    m_list.AddLeafToVerifyList(Leaf);
    startRun();
    return true;
}

void TChecksumController::ValidationReport1Click()
{
    if (!hasTocNodes()) return;
    m_report->ShowVerifyResultWindow();
}

// Expects a list already begun and filled. The report is put into its running state before the
// worker starts, so the first rows and progress find it ready.
void TChecksumController::startRun()
{
    m_report->ShowVerifyProgress(true, m_list.Count(), 0,
                                 LangText("str.prepare.veryfing", "Preparing the verification..."),
                                 LangText("str.cs.veryfication.in.progress", "Checksum verification in progress"));
    m_report->DisplayCaption = m_host.AppDisplayInfo();
    m_report->LblStatus->setText(DmLang ? DmLang->GetFormStr(QStringLiteral("FrmVerifyResult"),
                                                             QStringLiteral("LblStatus"), QStringLiteral("Caption"))
                                        : QString());
    m_report->ShowVerifyResultWindow();
    m_thread->Start(m_list.Items(), Threads);
}

void TChecksumController::repaintTrees()
{
    // Rows arrive in bursts; the trees are repainted once per burst.
    if (m_repaintPending) return;
    m_repaintPending = true;
    // A delay of zero runs this once control is back in the event loop, after the signals already
    // being handled. The flag is reset first, so a later row can schedule another repaint. The
    // trees are looked up at that moment, and a missing one is skipped.
    QTimer::singleShot(0, this, [this] {
        m_repaintPending = false;
        for (TVirtualStringTree* t : {m_host.Tree(tkToc), m_host.Tree(tkSequences)})
            if (t) t->viewport()->update();
    });
}

QString TChecksumController::failuresText() const
{
    // Every row that did not verify counts as failed: a differing digest, a missing file or an
    // empty address.
    int passed = 0, failed = 0;
    // Each row's Data is read as a TLeafInfo, and the status is the leaf's present one, not a copy
    // taken when the row was added. Five rows with four at cvsVerifiedSucc give "4 passed, 1
    // failed."; a row without a leaf counts as failed.
    for (const TReportRow& row : m_report->lvHistory->List().Rows) {
        const auto* leaf = static_cast<const TLeafInfo*>(row.Data);
        if (leaf && leaf->ChecksumVerifyStatus == cvsVerifiedSucc)
            ++passed;
        else
            ++failed;
    }
    return formatText(LangText("msg.checksum.verified.failed.count", "%d passed, %d failed."),
                      {QString::number(passed), QString::number(failed)});
}

void TChecksumController::onEnded(bool Canceled)
{
    const QString caption = LangText("msg.checksum.verified.caption", "Checksum Verification Report");
    m_report->ShowVerifyProgress(false, 0, 0, QString(), caption);
    const QStringList times{timeText(m_thread->StartTime), timeText(m_thread->EndTime)};
    if (Canceled) {
        m_report->LblStatus->setText(formatText(
            LangText("msg.checksum.verified.canceled", "The verification started at %s was canceled at %s."), times));
    } else {
        // Start, end and row count fill the first text in that order, so a translation has to keep
        // its placeholders in the same sequence. The pass and fail counts are formatted apart and
        // appended.
        m_report->LblStatus->setText(
            formatText(LangText("msg.checksum.verified.completed.long",
                                "The verification started at %s and completed at %s. %d files were verified."),
                       times + QStringList{QString::number(m_report->lvHistory->List().RowCount())})
            + QLatin1Char(' ') + failuresText());
        m_report->lvHistory->SetCurrentRow(0);
        m_host.ShowStatusText(LangText("msg.checksum.verified.completed.short", "Checksum verification completed."));
        QTimer::singleShot(500, this, [this] { m_host.ShowStatusText(QString()); });
        m_report->ShowVerifyResultWindow();
    }
    repaintTrees();
    // Emitted last, so that listeners find the report with its final caption and status text.
    emit runEnded(Canceled);
}
