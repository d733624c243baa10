/*
 * Carries three export commands from the click to the closing message. Each handler checks its
 * guards, asks for a target and builds a plan from the document or the tree. RunCopies() then
 * carries out the plan on a worker, and report() stores, logs and, if needed, shows the outcome.
 * m_running ties them together: it is set before a plan is built, disables the commands in
 * updateMenu(), and has to be cleared on each way out, or no export could start again.
 */
#include "exports/ExportController.h"

#include "foundation/ListRecords.h"
#include "foundation/ModelEnums.h"
#include "foundation/LangModule.h"
#include "foundation/OpenedApplication.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "foundation/widgets/CommandRegistry.h"
#include "foundation/widgets/MainWindowServices.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/ParseModule.h"
#include "common/DesktopServices.h"
#include "exports/ExportFile.h"
#include "exports/ListExport.h"
#include "exports/TocExport.h"
#include "common/Worker.h"
#include "foundation/EventPump.h"
#include "foundation/widgets/WorkerWait.h"
#include "trees/TreeExpansion.h"
#include "trees/VirtualTree.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

namespace {

// Limits only the names listed in the warning box; the outcome itself keeps all of them.
const int kMostListedFailures = 15;

} // namespace

TExportController::TExportController(TMainWindowServices& Services, TExportHost& Host, QWidget* Parent)
    : QObject(Parent), m_services(Services), m_host(Host), m_parent(Parent)
{
    setObjectName(QStringLiteral("ExportController"));
    // The table-of-contents popup's commands: made and owned here, registered for the window to
    // place.
    TCommandRegistry& commands = m_services.Commands();
    ExporttoWordDocument1 =
        commands.Add(this, QStringLiteral("TreeMenu.ExportTableOfContents"), QStringLiteral("ExporttoWordDocument1"),
                     QStringLiteral("E&xport Table of Contents..."));
    mniExportCurrentView =
        commands.Add(this, QStringLiteral("TreeMenu.ExportBaseline"), QStringLiteral("mniExportCurrentView"),
                     QStringLiteral("Export Baseline Sequence"));
    mniSaveSection = commands.Add(this, QStringLiteral("TreeMenu.ExportSection"), QStringLiteral("mniSaveSection"),
                                  QStringLiteral("Export Section"));
    // With `this` as the context object, Qt drops these connections when the controller is
    // destroyed, so the lambdas cannot run on a dead object.
    connect(ExporttoWordDocument1, &QAction::triggered, this, [this] { ExporttoWordDocument1Click(); });
    connect(mniExportCurrentView, &QAction::triggered, this, [this] { mniExportCurrentViewClick(); });
    connect(mniSaveSection, &QAction::triggered, this, [this] { mniSaveSectionClick(); });
}

TExportController::~TExportController() = default;

void TExportController::FollowMenu(QMenu* Menu)
{
    if (Menu) connect(Menu, &QMenu::aboutToShow, this, [this] { updateMenu(); });
}

// The table-of-contents command follows whichever tree is shown, so it also works on the
// sequences; the other two need a focused node in the table of contents itself. The baseline
// command further needs an open application whose backbone is of type btApplication.
void TExportController::updateMenu()
{
    TVirtualStringTree* tree = m_host.CurrentTocTree();
    const TVirtualStringTree* toc = m_host.TocTree();
    const bool tocFocused = toc && toc->FocusedNode();
    ExporttoWordDocument1->setEnabled(!m_running && tree && tree->FocusedNode());
    const std::shared_ptr<TOpenedApplication> document = m_services.ShownDocument();
    mniExportCurrentView->setEnabled(!m_running && tocFocused && document && document->ApplicationInfo
                                     && document->BackboneInfoManager->BackboneType == btApplication);
    mniSaveSection->setEnabled(!m_running && tocFocused);
}

bool TExportController::anotherStepRuns()
{
    // A step that lets the window be served (a tree's fill, a command waiting for its worker):
    // an export started inside it would walk rows still being built.
    return BusyGuard::IsBusy() || IsAnyTreeFilling();
}

QString TExportController::askFolder(const QString& title)
{
    // Both ways report a cancel as an empty string, which the callers test for.
    if (AskFolder) return AskFolder(title);
    return QFileDialog::getExistingDirectory(m_parent, title);
}

bool TExportController::mayWriteInto(const QString& folder)
{
    const QDir dir(folder);
    // Hidden entries count as content: a folder holding nothing but a hidden file still brings up
    // the question. A folder that is missing or empty needs none.
    if (!dir.exists() || dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) return true;
    const QString text = LangText("msg.export.folder.exists",
                                  "The folder \"%1\" exists already. Documents in it are kept; other files "
                                  "of the export are written again. Continue?")
                             .arg(QDir::toNativeSeparators(folder));
    return TalveraMessageDlg(text, TalveraCaption(), mtConfirmation, {mbYes, mbNo}) == mrYes;
}

TExportOutcome TExportController::RunCopies(const TExportPlan& Plan, const QString& Title)
{
    TExportOutcome outcome;
    // Without copies no worker or wait window is started, and the default outcome goes back to the
    // caller.
    if (Plan.Copies.isEmpty()) return outcome;
    // The copies run on a worker while the window waits: served, with the loading window's
    // progress and Cancel after half a second, and no other command meanwhile.
    TWorker worker;
    TWorkerWait wait(m_services.LoadingWindow(), Title);
    const QList<TExportCopy> copies = Plan.Copies;
    wait.Run(worker, [&copies, &outcome](TWorker& w, const TWorkerWait::Progress& progress) {
        // The job has ended when the wait returns: the outcome is its own meanwhile.
        outcome = RunExportCopies(copies, &w.StopFlag(), [&progress](int done, int total) { progress(done, total); });
    });
    if (wait.Cancelled()) outcome.Canceled = true;
    return outcome;
}

void TExportController::report(const QString& title, const QString& where, const TExportOutcome& outcome)
{
    // Stored before a message box can open and before the early return, so LastOutcome() is also
    // right for a run that ends without a message.
    m_last = outcome;
    WriteLog(QStringLiteral("%1: %2 written, %3 existing kept, %4 failed%5 (%6)")
                 .arg(title)
                 .arg(outcome.Written)
                 .arg(outcome.Existing)
                 .arg(outcome.Failed.size())
                 .arg(outcome.Canceled ? QStringLiteral(", cancelled") : QString(), where));
    // A complete run shows no box here; the log line above is its only trace.
    if (!outcome.Canceled && outcome.Failed.isEmpty()) return;
    QString text;
    if (outcome.Canceled)
        text =
            LangText("msg.export.cancelled", "The export was cancelled. The files written so far are kept in \"%1\".")
                .arg(QDir::toNativeSeparators(where));
    if (!outcome.Failed.isEmpty()) {
        if (!text.isEmpty()) text += QStringLiteral("\r\n\r\n");
        text += LangText("msg.export.failed.files", "These files could not be written:");
        // With 18 failures, min(18, 15) lists 15 names and the last line says 3 more.
        const int shown = std::min<int>(int(outcome.Failed.size()), kMostListedFailures);
        for (int i = 0; i < shown; ++i) text += QStringLiteral("\r\n") + outcome.Failed.at(i);
        if (outcome.Failed.size() > shown)
            text += QStringLiteral("\r\n... (%1 more, see the log)").arg(outcome.Failed.size() - shown);
    }
    TalveraMessageDlg(text, TalveraCaption(), mtWarning, {mbOK});
}

void TExportController::mniExportCurrentViewClick()
{
    // Held until the copies and the backbone files are written.
    const std::shared_ptr<TOpenedApplication> document = m_services.ShownDocument();
    // The focused node is only a condition for starting. The plan is made from the whole document,
    // and the node is not passed on.
    const TVirtualStringTree* toc = m_host.TocTree();
    if (m_running || anotherStepRuns() || !toc || !toc->FocusedNode() || !document || !document->ApplicationInfo)
        return;
    const QString chosen = askFolder(mniExportCurrentView->text());
    if (chosen.isEmpty()) return;
    const bool handOff = m_services.IsHandShakeProtocol();
    // Set before planning and before the folder question, because that message box serves events
    // and a second export could otherwise start behind it.
    m_running = true;
    const TExportPlan plan = PlanBaselineExport(*document, chosen, handOff);
    if (plan.Folder.isEmpty() || !mayWriteInto(plan.Folder)) {
        m_running = false;
        return;
    }
    TExportOutcome outcome = RunCopies(plan, mniExportCurrentView->text());
    // Added after the copies because RunCopies() returns a fresh outcome. Refused entries are thus
    // listed and counted together with the copies that failed.
    for (const QString& r : plan.Refused) outcome.Failed << r;
    // The backbone files come after the copies and are left out when the run was cancelled, so a
    // partial folder does not get them.
    if (!outcome.Canceled) WriteBaselineXmlFiles(*document, plan.Folder, outcome);
    m_running = false;
    report(mniExportCurrentView->text(), plan.Folder, outcome);
}

void TExportController::mniSaveSectionClick()
{
    const std::shared_ptr<TOpenedApplication> document = m_services.ShownDocument();
    TVirtualStringTree* toc = m_host.TocTree();
    if (m_running || anotherStepRuns() || !toc || !toc->FocusedNode() || !document) return;
    const QString chosen = askFolder(QStringLiteral("Export the Section To a Folder"));
    if (chosen.isEmpty()) return;
    // Read again after the folder dialog: the focus may have moved or gone while the dialog served
    // events, and the node tested above may no longer be the current one.
    TVirtualNode* node = toc->FocusedNode();
    if (!node) return;
    m_running = true;
    const TExportPlan plan = PlanSectionExport(*document, toc, node, chosen, m_services.IsHandShakeProtocol());
    if (plan.Folder.isEmpty() || !mayWriteInto(plan.Folder)) {
        m_running = false;
        return;
    }
    TExportOutcome outcome = RunCopies(plan, mniSaveSection->text());
    for (const QString& r : plan.Refused) outcome.Failed << r;
    m_running = false;
    report(mniSaveSection->text(), plan.Folder, outcome);
}

void TExportController::ExporttoWordDocument1Click()
{
    if (m_running || anotherStepRuns()) return;
    TVirtualStringTree* tree = m_host.CurrentTocTree();
    if (!tree || tree->TopLevelCount() == 0 || !tree->FocusedNode()) return;
    // Asked before the file name, because the answer decides which folder the outline is written
    // into and so which file the overwrite question names.
    const bool withDocuments =
        TalveraMessageDlg(LangText("msg.mainunit.export.toc.with.contents",
                                   "Do you want to export the documents together with the table of contents?"),
                          TalveraCaption(), mtConfirmation, {mbYes, mbNo})
        == mrYes;

    const std::shared_ptr<TOpenedApplication> document = m_services.ShownDocument();
    QString base;
    if (document && document->ApplicationInfo) {
        if (document->BackboneInfoManager->BackboneType == btApplication)
            base = document->ApplicationInfo->Caption;
        else if (document->BackboneInfoManager->BackboneType == btSubmission && document->SubmissionInfo)
            base = document->SubmissionInfo->ApplicationNumber;
    }
    // A slash would act as a folder separator, so it becomes "_": "A/12" turns into "A_12". The
    // proposed file name is the same text followed by "_" and the time to the minute. With no
    // usable document, base stays empty and the proposal starts with "_".
    const QString baseName = ExportSubfolderName(QString(base).replace(QLatin1Char('/'), QLatin1Char('_')));
    const QString proposed = QString(base).replace(QLatin1Char('/'), QLatin1Char('_')) + QLatin1Char('_')
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmm"));
    // The order matters: index 2, passed below as the preselected type, is the Excel entry. A name
    // typed without a suffix therefore becomes a spreadsheet unless another type is chosen.
    const QList<TExportFileType> types =
        ExportFileTypes(QStringLiteral("Html Files (*.html);;Text File (*.txt);;Excel File (*.xlsx)"));
    // With the documents, the outline goes into a folder named after the application, beside the
    // chosen name, together with the copies.
    std::function<QString(const QString&)> writtenName;
    if (withDocuments)
        writtenName = [baseName](const QString& resolved) {
            // With baseName "A_12", "C:/out/Toc.html" becomes "C:/out/A_12/Toc.html".
            const QFileInfo chosen(resolved);
            return chosen.absolutePath() + QLatin1Char('/') + baseName + QLatin1Char('/') + chosen.fileName();
        };
    TExportTarget target;
    // A caller's own chooser replaces only the dialog; the suffix rules and the replaced-file
    // question still apply through ConfirmExportTarget().
    if (AskExportFileName) {
        const QString typed = AskExportFileName(proposed);
        if (typed.isEmpty()) return;
        target = ConfirmExportTarget(typed, types, 2, writtenName);
    } else {
        TExportDialogRequest request;
        request.Parent = m_parent;
        request.ProposedName = proposed;
        request.Types = types;
        request.SelectedType = 2;
        request.WrittenName = writtenName;
        target = AskExportTarget(request);
    }
    if (target.IsEmpty()) return;
    const QString fileName = target.FileName;
    // Suffix is the format, not the ending of the name: "Toc.htm" arrives here with "html", since
    // the list offers only that spelling.
    const bool html = target.Suffix == QLatin1String("html");
    const bool text = target.Suffix == QLatin1String("txt");
    const bool excel = target.Suffix == QLatin1String("xlsx");
    if (!html && !text && !excel) return;
    const QString folder = QFileInfo(fileName).absolutePath();
    // With documents the subfolder may not exist yet. mkpath() also succeeds when the folder is
    // already there.
    if (!QDir().mkpath(folder)) {
        TalveraMessageDlg(QStringLiteral("The folder \"%1\" cannot be created.").arg(folder), TalveraCaption(),
                          mtWarning, {mbOK});
        return;
    }

    TTocExportContext ctx;
    ctx.AppDisplayInfo = m_host.AppDisplayInfo();
    ctx.HandOff = m_services.IsHandShakeProtocol();
    ctx.CumulativeView = m_host.CumulativeView();
    ctx.Japanese = document && document->ApplicationInfo && document->ApplicationInfo->Region == QLatin1String("jp");
    // A plain pointer, valid because the shared `document` is held until this function returns.
    ctx.Document = document.get();
    TExportPlan plan;
    plan.Folder = paths::CleanPath(folder);
    TVirtualNode* node = tree->FocusedNode();
    m_running = true;
    QStringList lines;
    QList<TExcelToc> rows;
    // One walk over the tree serves both purposes: given a plan, it also gathers the copies for
    // the documents; given null, it yields the outline alone.
    if (excel)
        rows = TreeExcelRows(tree, node, ctx, withDocuments ? &plan : nullptr);
    else
        lines = TreeOutlineLines(tree, node, html, ctx, withDocuments ? &plan : nullptr);
    TExportOutcome outcome;
    if (withDocuments) {
        // text() returns a copy, so removing the mnemonic "&" for the window title leaves the menu
        // entry as it is.
        outcome = RunCopies(plan, ExporttoWordDocument1->text().remove(QLatin1Char('&')));
        for (const QString& r : plan.Refused) outcome.Failed << r;
    }
    QString error;
    const QString written = excel ? SpreadsheetFileName(fileName) : fileName;
    // The outline is written even after a cancelled copy run.
    const bool ok = excel ? WriteTextWorkbook(fileName, TreeExcelCells(rows, ctx), &error)
                          : WriteUtf16Lines(fileName, lines, &error);
    m_running = false;
    // The outline counts as one more file: 12 copies and the outline are logged as 13 written.
    if (ok)
        ++outcome.Written;
    else {
        if (excel) WriteLog(QStringLiteral("Export Excel file exception:") + error);
        // Put first so that the outline's own failure is never cut off by the limit on listed
        // names.
        outcome.Failed.prepend(written + QStringLiteral(": ") + error);
    }
    report(ExporttoWordDocument1->text().remove(QLatin1Char('&')), written, outcome);
    // Failed copies do not prevent this question; only a failed outline or a cancel does.
    if (ok && !outcome.Canceled) AskOpenExportedFile(written);
}
