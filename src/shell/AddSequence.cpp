#include "shell/AddSequence.h"

#include "foundation/ConfigItem.h"
#include "foundation/EventPump.h"
#include "foundation/LangModule.h"
#include "foundation/OpenedApplication.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "foundation/Xml.h"
#include "foundation/widgets/CommandRegistry.h"
#include "foundation/widgets/MainWindowServices.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/ApplicationReader.h"
#include "parsing/ProviderApp.h"
#include "review/session/ReviewSession.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStyle>

namespace {

QString WithoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

void Report(QStringList& report, const QString& text) { report << text << QString(); }

} // namespace

bool CheckBackboneFile(TOpenedApplication& Document, const TBackboneInfo* ABackbone, QStringList& report)
{
    if (!ABackbone) return false;
    const QString backbone = ABackbone->BackboneUrl;
    if (!QFileInfo(backbone).isFile()) {
        Report(report, LangText("log.index.xml.not.exist") + QLatin1Char('\r') + backbone);
        return false;
    }
    bool result = true;
    xml::Document doc;
    xml::ParseError error;
    if (!doc.load(backbone, &error)) {
        Report(report,
               LangText("msg.open.index.xml.failed") + QLatin1Char('\r') + backbone + QStringLiteral(". ")
                   + error.message);
        return false;
    }
    QString regional;
    TApplicationReader::TRefusedReference refused;
    try {
        TSubmissionInfo temp;
        temp.BackboneInfo = const_cast<TBackboneInfo*>(ABackbone);
        regional = TApplicationReader(Document).getModule1FileName(doc.documentElement(), &temp, &refused);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("No regional file name in ") + backbone + QStringLiteral(": ")
                 + QString::fromUtf8(e.what()));
        regional.clear();
    }
    // A reference outside the sequence folder is not read.
    if (!refused.Why.isEmpty()) {
        Report(report, LangText("log.regional.xml.not.exist") + QLatin1Char('\r') + refused.Path);
        return false;
    }
    if (regional.isEmpty()) return result;
    if (QFileInfo(regional).isFile()) {
        xml::Document reg;
        xml::ParseError regError;
        if (!reg.load(regional, &regError)) {
            Report(report,
                   LangText("msg.open.regional.xml.failed") + QLatin1Char('\r') + regional + QStringLiteral(". ")
                       + regError.message);
            result = false;
        }
    } else {
        Report(report, LangText("log.regional.xml.not.exist") + QLatin1Char('\r') + regional);
        result = false;
    }
    return result;
}

TAddSequence::TAddSequence(TMainWindowServices& Services, TAddSequenceHost& Host, QObject* Parent)
    : QObject(Parent), m_services(Services), m_host(Host)
{
    setObjectName(QStringLiteral("AddSequence"));
    QAction* command =
        Services.Commands().Add(this, QStringLiteral("File.AddSequence"), QStringLiteral("AddInprogressSequence1"),
                                QStringLiteral("&Add Sequence..."));
    command->setIcon(QApplication::style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    connect(command, &QAction::triggered, this, [this] { AddInprogressSequence1Click(); });
}

TAddSequence::TVerdict TAddSequence::CheckSequenceFolder(const QString& Folder)
{
    if (!HasIndexXml(Folder)) return avNoIndexXml;
    const std::shared_ptr<TOpenedApplication> shown = m_services.ShownDocument();
    if (!shown) return avAccepted;
    TOpenedApplication& document = *shown;
    auto* trial = document.Store().New<TBackboneInfo>();
    trial->BackboneUrl = paths::ResolveCaseInsensitive(Folder + QStringLiteral("/index.xml"));
    trial->BackboneRootUrl = Folder + QLatin1Char('/');
    // The number of a sequence read from its folder's name: trailing separators do not count.
    trial->seqFolderName = GetLastFolderName(Folder);
    CheckBackboneFile(document, trial, m_host.AddWarnings());
    TSubmissionInfo* read = nullptr;
    try {
        read = TApplicationReader(document, nullptr, &EventPumpServing()).GetSubmissionInfoByBackboneInfo(trial);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("The sequence to add cannot be read: ") + Folder + QStringLiteral(" (")
                 + QString::fromUtf8(e.what()) + QLatin1Char(')'));
    }
    // The trial's warnings come again when the application is rebuilt.
    document.BrokenSubmissionsInfoList.clear();
    if (!read) return avAccepted;
    for (TSubmissionInfo* s : document.ApplicationInfo->GetSubmissionList()) {
        if (s->SequenceNumber == read->SequenceNumber) return avExists;
        if (s->Region != read->Region) return avOtherRegion;
    }
    return avAccepted;
}

void TAddSequence::AddInprogressSequence1Click()
{
    if (BusyGuard::IsBusy() || !m_services.ShownDocument()) return;
    for (;;) {
        if (m_host.ConfirmCloseOpenedDocuments() == mrCancel) return;
        QString folder = m_services.Config().LastInProcessPath;
        if (!m_host.ChooseFolder(LangText("msg.mainunit.select.sequence.folder", "Select a sequence folder"), folder))
            return;
        folder = WithoutTrailingSlashes(paths::ToDiskPath(folder.trimmed()));
        const TVerdict verdict = CheckSequenceFolder(folder);
        QString refusal;
        if (verdict == avNoIndexXml)
            refusal = FormatLangText(LangText("msg.mainunit.reselect.sequence.folder",
                                              "The folder %s holds no index.xml. Select a sequence folder."),
                                     {folder});
        else if (verdict == avExists)
            refusal =
                LangText("msg.mainunit.select.sequence.exists", "The sequence is already part of the application.");
        else if (verdict == avOtherRegion)
            refusal = LangText("msg.mainunit.select.sequence.incorrect.region",
                               "The sequence belongs to another region than the application.");
        if (refusal.isEmpty()) {
            AddSequenceFolder(folder);
            return;
        }
        m_host.AddWarnings().clear();
        TalveraMessageDlg(refusal, TalveraCaption(), mtWarning, {mbOK});
    }
}

void TAddSequence::AddSequenceFolder(const QString& FolderIn)
{
    const std::shared_ptr<TOpenedApplication> shown = m_services.ShownDocument();
    if (!shown || !shown->ApplicationInfo || !shown->BackboneInfoManager) return;
    TOpenedApplication& document = *shown;
    const QString folder = WithoutTrailingSlashes(paths::ToDiskPath(FolderIn));
    m_services.Config().LastInProcessPath = folder;
    m_services.SaveConfig();

    auto* bb = document.Store().New<TBackboneInfo>();
    bb->BackboneUrl = paths::ResolveCaseInsensitive(folder + QStringLiteral("/index.xml"));
    bb->BackboneRootUrl = folder + QLatin1Char('/');
    bb->InProcessType = iptInProcess;
    bb->seqFolderName = GetLastFolderName(folder);
    bb->PrimaryApplicationRoot = document.ApplicationInfo->AppFolderName;
    document.BackboneInfoManager->AddToBackboneInfoList(bb);
    WriteLog(QStringLiteral("Sequence added in process: ") + folder);
    Rebuild(document);
}

void TAddSequence::Rebuild(TOpenedApplication& Document)
{
    BusyGuard busy(QStringLiteral("add sequence"));
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    m_host.StopChecksumRun();
    const bool handoff = m_services.IsHandShakeProtocol();
    const bool reviewed = TesselGlobalInstance && !Document.BackboneInfoManager->TesselWebServiceURL.isEmpty();
    // The review items point at the nodes about to go; the log-in below fetches them again.
    if (handoff && reviewed) {
        TTesselGlobal& review = *TesselGlobalInstance;
        for (TReviewStatusItemList* items : {&review.ReviewStatusItems, &review.ReviewStatusItemsSeqV,
                                             &review.ReviewStatusItemsRAV, &review.ReviewStatusItemsStudy})
            items->Clear();
    }
    m_host.ClearTreesForRebuild();
    if (handoff) {
        for (const QString& f : {Document.CompiledToCRegionalFileName, Document.CompiledToCIndexFileName})
            if (!f.isEmpty()) QFile::remove(f);
        Document.SaveCompiledToc = false;
    }
    m_services.ShowLoading();
    // A single sequence with another one is an application from now on.
    if (Document.BackboneInfoManager->BackboneType == btSubmission)
        Document.BackboneInfoManager->BackboneType = btApplication;
    Document.BrokenSubmissionsInfoList.clear();
    TApplicationReader(Document, nullptr, &EventPumpServing()).BuildInternalAppInfo();
    QStringList& warnings = m_host.AddWarnings();
    warnings += Document.BrokenSubmissionsInfoList;
    Document.BrokenSubmissionsInfoList.clear();
    m_host.ShowRebuiltApplication(Document.ApplicationInfo->Region, start);
    if (TesselGlobalInstance && TesselGlobalInstance->GlobalUser) m_host.RestartReviewSession();
    if (!m_host.AddWarnings().isEmpty()) m_host.ShowAddWarnings();
    m_host.AddWarnings().clear();
    m_services.ShowStatusText(QString());
}
