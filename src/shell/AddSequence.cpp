#include "shell/AddSequence.h"

#include "foundation/ConfigItem.h"
#include "foundation/EventPump.h"
#include "foundation/LangModule.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "foundation/Xml.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/ApplicationReader.h"
#include "parsing/ProviderApp.h"
#include "search/ChecksumController.h"
#include "shell/ReviewSession.h"
#include "shell/UMain.h"
#include "trees/NavigationPane.h"
#include "trees/VirtualTree.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

QString WithoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

void Report(QStringList& report, const QString& text) { report << text << QString(); }

} // namespace

bool CheckBackboneFile(const TBackboneInfo* ABackbone, QStringList& report)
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
    if (DmParse) {
        try {
            TSubmissionInfo temp;
            temp.BackboneInfo = const_cast<TBackboneInfo*>(ABackbone);
            regional =
                TApplicationReader(DmParse->Current()).getModule1FileName(doc.documentElement(), &temp, &refused);
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("No regional file name in ") + backbone + QStringLiteral(": ")
                     + QString::fromUtf8(e.what()));
            regional.clear();
        }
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

TAddSequence::TAddSequence(TFrmMain& window, QObject* parent) : QObject(parent), m_window(window)
{
    connect(m_window.AddInprogressSequence1, &QAction::triggered, this, [this] { AddInprogressSequence1Click(); });
}

TAddSequence::TVerdict TAddSequence::CheckSequenceFolder(const QString& Folder)
{
    if (!HasIndexXml(Folder)) return avNoIndexXml;
    if (!DmParse) return avAccepted;
    auto* trial = DmParse->Current().Store().New<TBackboneInfo>();
    trial->BackboneUrl = paths::ResolveCaseInsensitive(Folder + QStringLiteral("/index.xml"));
    trial->BackboneRootUrl = Folder + QLatin1Char('/');
    // The number of a sequence read from its folder's name: trailing separators do not count.
    trial->seqFolderName = GetLastFolderName(Folder);
    CheckBackboneFile(trial, m_window.BrokenSubmissionsInfoList);
    TSubmissionInfo* read = nullptr;
    try {
        read = TApplicationReader(DmParse->Current()).GetSubmissionInfoByBackboneInfo(trial);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("The sequence to add cannot be read: ") + Folder + QStringLiteral(" (")
                 + QString::fromUtf8(e.what()) + QLatin1Char(')'));
    }
    // The trial's warnings come again when the application is rebuilt.
    DmParse->Current().BrokenSubmissionsInfoList.clear();
    if (!read) return avAccepted;
    for (TSubmissionInfo* s : DmParse->Current().ApplicationInfo->GetSubmissionList()) {
        if (s->SequenceNumber == read->SequenceNumber) return avExists;
        if (s->Region != read->Region) return avOtherRegion;
    }
    return avAccepted;
}

void TAddSequence::AddInprogressSequence1Click()
{
    if (BusyGuard::IsBusy() || !DmParse) return;
    for (;;) {
        if (m_window.ConfirmCloseOpenedDocuments() == mrCancel) return;
        QString folder = m_window.ConfigItem.LastInProcessPath;
        if (!BrowseForFolder(LangText("msg.mainunit.select.sequence.folder", "Select a sequence folder"), QString(),
                             folder, true, &m_window))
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
        m_window.BrokenSubmissionsInfoList.clear();
        TalveraMessageDlg(refusal, TalveraCaption(), mtWarning, {mbOK});
    }
}

void TAddSequence::AddSequenceFolder(const QString& FolderIn)
{
    if (!DmParse) return;
    const QString folder = WithoutTrailingSlashes(paths::ToDiskPath(FolderIn));
    m_window.ConfigItem.LastInProcessPath = folder;
    m_window.WriteConfigItemToXml(m_window.ConfigItem);

    auto* bb = DmParse->Current().Store().New<TBackboneInfo>();
    bb->BackboneUrl = paths::ResolveCaseInsensitive(folder + QStringLiteral("/index.xml"));
    bb->BackboneRootUrl = folder + QLatin1Char('/');
    bb->InProcessType = iptInProcess;
    bb->seqFolderName = GetLastFolderName(folder);
    bb->PrimaryApplicationRoot = DmParse->Current().ApplicationInfo->AppFolderName;
    DmParse->Current().BackboneInfoManager->AddToBackboneInfoList(bb);
    WriteLog(QStringLiteral("Sequence added in process: ") + folder);
    Rebuild();
}

void TAddSequence::Rebuild()
{
    TFrmMain& w = m_window;
    BusyGuard busy(QStringLiteral("add sequence"));
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    // A checksum run reads the model: it ends before the sequences are read again.
    if (w.ChecksumControl) w.ChecksumControl->Shutdown();
    const bool handoff = w.IsHandShakeProtocol();
    const bool reviewed = TesselGlobalInstance && !DmParse->Current().BackboneInfoManager->TesselWebServiceURL.isEmpty();
    // The review items point at the nodes about to go; the log-in below fetches them again.
    if (handoff && reviewed) {
        TTesselGlobal& review = *TesselGlobalInstance;
        for (TReviewStatusItemList* items : {&review.ReviewStatusItems, &review.ReviewStatusItemsSeqV,
                                              &review.ReviewStatusItemsRAV, &review.ReviewStatusItemsStudy})
            items->Clear();
    }
    w.GlobleFilterdList.Clear();
    w.GlobleFilterdListSV.Clear();
    w.GlobleFilterdListAV.Clear();
    for (TVirtualStringTree* tree : w.Navigation().Trees()) tree->Clear();
    w.OpenedSubmissionList.clear();
    w.Navigation().ShowPage(TNavigationPane::pgTOC);
    w.Navigation().SetPageVisible(TNavigationPane::pgNeeS, false);
    if (handoff) {
        for (const QString& f :
             {DmParse->Current().CompiledToCRegionalFileName, DmParse->Current().CompiledToCIndexFileName})
            if (!f.isEmpty()) QFile::remove(f);
        DmParse->Current().SaveCompiledToc = false;
    }
    w.ShowLoading();
    // A single sequence with another one is an application from now on.
    if (DmParse->Current().BackboneInfoManager->BackboneType == btSubmission)
        DmParse->Current().BackboneInfoManager->BackboneType = btApplication;
    DmParse->Current().BrokenSubmissionsInfoList.clear();
    TApplicationReader(DmParse->Current()).BuildInternalAppInfo();
    w.BrokenSubmissionsInfoList += DmParse->Current().BrokenSubmissionsInfoList;
    DmParse->Current().BrokenSubmissionsInfoList.clear();
    const QString region = DmParse->Current().ApplicationInfo->Region;
    TOpenFolderHost& host = w;
    host.BuildTableOfContents(region, start);
    w.FinishOpen(region);
    // A logged-in review user gets the session, and with it the indications, of the new tree.
    if (TesselGlobalInstance && TesselGlobalInstance->GlobalUser) w.StartReviewSession();
    if (!w.BrokenSubmissionsInfoList.isEmpty()) w.ShowWarningInformation();
    w.BrokenSubmissionsInfoList.clear();
    w.ShowStatusText(QString());
}
