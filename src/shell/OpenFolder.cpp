// Opening a folder: the Open command, the reopen list and its menu, the folder of the command
// line, and the open procedure's steps.

#include "shell/OpenFolder.h"

#include "foundation/ConfigItem.h"
#include "foundation/EventPump.h"
#include "common/FileKinds.h"
#include "foundation/HandshakeMsg.h"
#include "foundation/LangModule.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "common/ProgressPace.h"
#include "foundation/Timer.h"
#include "foundation/widgets/CommandRegistry.h"
#include "foundation/widgets/MainWindowServices.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "foundation/widgets/uLoading.h"
#include "foundation/widgets/WorkerWait.h"
#include "parsing/ApplicationReader.h"
#include "parsing/DisplayFormatting.h"
#include "parsing/ParseModule.h"
#include "parsing/ProviderApp.h"
#include "common/Worker.h"
#include "foundation/FreeingThread.h"
#include "shell/UMain.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QStyle>

#include <functional>
#include <memory>
#include <utility>

namespace {

bool isNeeSType(TBackboneType t) { return t == btNeeSApp || t == btNeeSSubm; }

// True when the folder holds something the program can show: it is a sequence, an application,
// a NeeS application, or a NeeS sequence (a sub-folder other than "docs" to scan).
// Any existing folder can be opened: one without sequences (even an empty one) is a NeeS folder.
bool HoldsSomethingToOpen(const QString& Folder) { return QFileInfo(Folder).isDir(); }

// The kind of folder: a sequence (it holds index.xml), an application of sequence folders, or a
// NeeS folder (an application when NeeS-like, else a NeeS sequence).
TBackboneType KindOfFolder(const QString& Folder)
{
    if (HasIndexXml(Folder)) return btSubmission;
    if (IsApplicationFolder(Folder)) return btApplication;
    return IsNeeSFolder(Folder) ? btNeeSApp : btNeeSSubm;
}

class OverrideCursor {
public:
    OverrideCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~OverrideCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

TOpenFolder::TOpenFolder(TMainWindowServices& services, TOpenFolderHost& host, QObject* parent)
    : QObject(parent), m_services(services), m_host(host)
{
    setObjectName(QStringLiteral("OpenFolder"));
    Timer2 = new TTimer(this, 500);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    connect(Timer2, &TTimer::OnTimer, this, [this] { Timer2Timer(); });

    TCommandRegistry& commands = m_services.Commands();
    QAction* open = commands.Add(this, QStringLiteral("File.Open"), QStringLiteral("OpenO1"),
                                 QStringLiteral("&Open Application/Sequence..."));
    open->setShortcut(QKeySequence::Open);
    open->setIcon(QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon));
    connect(open, &QAction::triggered, this, [this] { OpenCommand(); });
    for (const auto& [id, name] : {std::pair{"File.ReopenStart", "N2"}, std::pair{"File.ReopenEnd", "N3"}}) {
        auto* separator = new QAction(this);
        separator->setSeparator(true);
        separator->setObjectName(QString::fromLatin1(name));
        commands.Register(QString::fromLatin1(id), separator);
    }
}

TOpenFolder::~TOpenFolder() = default;

// ---- Open command and reopen list ----

void TOpenFolder::OpenCommand()
{
    if (IsReopen) {
        IsReopen = false;
        const QString folder = ReopenPath;
        ReopenPath.clear();
        if (!QFileInfo(paths::ToDiskPath(folder)).isDir()) {
            TalveraMessageDlg(FormatLangText(LangText("str.path.not.found"), {folder}), TalveraCaption(), mtWarning,
                              {mbOK});
            return;
        }
        OpenApplicationOrSequence(folder);
        return;
    }
    QString folder = m_services.Config().LastOpenedPath;
    if (BrowseForFolder(LangText("msg.mainunit.select.app.or.subm.folder"), QString(), folder, false,
                        m_services.MessageOwner()))
        OpenApplicationOrSequence(folder);
}

void TOpenFolder::OpenCommandLineFolderLater(const QString& Argument)
{
    m_commandLineArgument = Argument;
    Timer2->SetEnabled(true);
}

void TOpenFolder::Timer2Timer()
{
    Timer2->SetEnabled(false);
    const QString arg = m_commandLineArgument;
    if (!arg.isEmpty() && QFileInfo(paths::ToDiskPath(arg)).isDir()) {
        IsReopen = true;
        ReopenPath = arg;
        OpenCommand();
    }
}

void TOpenFolder::AttachReopenMenu(QMenu* menu, QAction* first, QAction* last)
{
    m_reopenMenu = menu;
    m_reopenFirst = first;
    m_reopenLast = last;
}

void TOpenFolder::RebuildReopenMenu()
{
    if (!m_reopenMenu) return;
    if (m_services.IsHandShakeProtocol() && m_services.HasCatalog()
        && m_services.Catalog().HandshakeMsgProtocolType == ptWWW)
        return;
    const QList<QAction*> items = m_reopenMenu->actions();
    const int first = int(items.indexOf(m_reopenFirst));
    const int last = int(items.indexOf(m_reopenLast));
    for (int i = first + 1; i < last; ++i) {
        // The entry may be the one being clicked: it goes once the click is over.
        m_reopenMenu->removeAction(items[i]);
        items[i]->setObjectName(QString());
        items[i]->deleteLater();
    }
    int n = 0;
    for (const QString& folder : std::as_const(m_services.Config().ReopenList)) {
        ++n;
        QString caption = QString::number(n) + QStringLiteral(". ") + folder;
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto* item = new QAction(caption, m_reopenMenu);
        item->setObjectName(QStringLiteral("ReopenItem%1").arg(n));
        connect(item, &QAction::triggered, this, [this, item] { ReopenItemClick(item); });
        m_reopenMenu->insertAction(m_reopenLast, item);
    }
}

void TOpenFolder::ReopenItemClick(QAction* Sender)
{
    if (!Sender) return;
    QString caption = Sender->text();
    caption.replace(QStringLiteral("&&"), QStringLiteral("&"));
    const int dot = int(caption.indexOf(QLatin1Char('.')));
    IsReopen = true;
    ReopenPath = dot < 0 ? caption : caption.mid(dot + 2);
    OpenCommand();
}

// ---- The open procedure ----

void TOpenFolder::OpenApplicationOrSequence(const QString& Folder)
{
    if (!m_services.HasCatalog()) return;
    if (m_running) {
        // Another open while one runs (a hand-off package arriving, a timer's open): the running
        // one stops where it is (its read, or its table of contents), and this folder opens
        // after it. Refusing it as busy would leave the other application shown.
        StopOpen();
        m_nextFolder = Folder;
        return;
    }
    if (BusyGuard::IsBusy()) return;
    m_running = true;
    OpenOnce(Folder);
    while (!m_nextFolder.isEmpty()) {
        const QString next = m_nextFolder;
        m_nextFolder.clear();
        OpenOnce(next);
    }
    m_running = false;
    emit opensEnded();
}

void TOpenFolder::OpenOnce(const QString& FolderIn)
{
    // Every path of the open (the model's, the DTD checks', the reopen list's) is absolute and
    // clean, whatever the command line or the configuration gave.
    const QString Folder = AbsoluteFolderPath(FolderIn);
    // A folder that is not there is refused before anything of the open one changes.
    if (!HoldsSomethingToOpen(Folder)) {
        WriteLog(QStringLiteral("Not a folder: ") + Folder);
        TalveraMessageDlg(
            LangText("msg.mainunit.select.app.or.subm.folder", "Select an eCTD application or sequence folder"),
            TalveraCaption(), mtWarning, {mbOK});
        return;
    }

    if (!m_host.CloseDocumentsBeforeOpen()) return;
    BusyGuard busy(QStringLiteral("open"));
    m_opening = true;
    m_stopAsked = false;
    // Stopping concerns this open only (its document's flag), forgotten when it ends.
    struct EndOfOpen {
        bool& opening;
        bool& stopAsked;
        std::weak_ptr<TOpenedApplication>& opened;
        ~EndOfOpen()
        {
            opening = false;
            stopAsked = false;
            opened.reset();
        }
    } endOfOpen{m_opening, m_stopAsked, m_opened};
    {
        OverrideCursor cursor;
        const TBackboneType kind = KindOfFolder(Folder);
        if (isNeeSType(kind)) {
            // A NeeS folder is listed, not read: it replaces what is shown at once.
            const TBackboneType previous = m_services.ShownDocument()->BackboneInfoManager->BackboneType;
            m_host.ResetWindowForOpen();
            m_host.SetShownDocument(nullptr);
            ApplyOpenMode(Folder);
            if (isNeeSType(previous)) m_host.CloseDocumentsOfPreviousFolder();
            m_host.ResetToCurrentView();
            ClassifyFolder(Folder);
        } else {
            m_services.ShowStatusText(LangText("msg.mainunit.processing.data"));
            m_services.ShowLoading();
            TFrmLoading* loading = m_host.LoadingWindow();
            if (loading) loading->ShowCancel([this] { StopOpen(); });
            m_readStart = QDateTime::currentMSecsSinceEpoch();
            std::shared_ptr<TOpenedApplication> document;
            {
                // While the folder is read, the loading window's Cancel can stop the open.
                std::unique_ptr<TLoadingInputGate> gate;
                if (loading) gate = std::make_unique<TLoadingInputGate>(loading, [this] { StopOpen(); });
                document = ReadOnWorker(Folder, kind);
            }
            if (!document) {
                EndStoppedRead(Folder);
                m_host.ServeCloseRequestedWhileBusy();
                return;
            }
            ShowDocument(Folder, std::move(document));
        }
    }
    const TBackboneType opened = m_services.ShownDocument()->BackboneInfoManager->BackboneType;
    if (!m_services.IsHandShakeProtocol() && (opened == btApplication || opened == btNeeSApp))
        emit applicationOpened(paths::WithTrailingSlash(Folder));
    m_host.ServeCloseRequestedWhileBusy();
}

std::shared_ptr<TOpenedApplication> TOpenFolder::ReadOnWorker(const QString& Folder, TBackboneType Kind)
{
    const TReadOptions options = m_host.ReadOptionsForOpen();
    const std::optional<THandoffLocations> locations = m_host.HandoffLocationsForOpen();
    if (!m_worker) m_worker = new TWorker(this);
    const QPointer<TFrmLoading> loading(m_host.LoadingWindow());
    // The document of this open, empty until the worker has read the folder into it; its stop
    // flag is the open's.
    std::shared_ptr<TOpenedApplication> fresh = m_services.Catalog().NewDocument(options);
    m_opened = fresh;
    if (m_stopAsked) fresh->StopOpen();

    // The document read (null when the read failed or stopped), and the one read into, which
    // comes back in any case: one that is not shown is freed off the window's way.
    std::shared_ptr<TOpenedApplication> read, readInto;
    QEventLoop waiting;
    const QMetaObject::Connection ended =
        connect(m_worker, &TWorker::finished, &waiting, [&waiting] { waiting.quit(); });
    m_reading = true;
    const bool started = m_worker->Start([fresh = std::move(fresh), &read, &readInto, locations, Folder, Kind,
                                          loading](TWorker& worker) mutable {
        const std::shared_ptr<TOpenedApplication> into = std::move(fresh);
        std::shared_ptr<TOpenedApplication> document;
        try {
            // The loading window counts the sequences a hundred times a second at most: a large
            // application is read at a thousand sequences a second, and a repaint for each
            // slowed the read.
            TProgressPace pace(10);
            TApplicationReader reader(into);
            reader.Progress = [&worker, loading, &pace](int done, int total) {
                if (!pace.Due(done, total)) return;
                worker.Post([loading, done, total] {
                    if (loading) loading->ShowProgress(done, total);
                });
            };
            document = reader.ReadApplication(Folder, Kind, locations ? &*locations : nullptr);
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("The folder %1 could not be read: %2").arg(Folder, QString::fromUtf8(e.what())));
            document.reset();
        } catch (...) {
            WriteLog(QStringLiteral("The folder %1 could not be read.").arg(Folder));
            document.reset();
        }
        // Handed over on the main thread, which waits for the end of the run.
        worker.Post([&read, &readInto, document, into] {
            read = document;
            readInto = into;
        });
    });
    if (started) waiting.exec();
    disconnect(ended);
    m_reading = false;
    if (!started || m_stopAsked || !read) {
        read.reset();
        FreeLater(std::move(readInto));
        return nullptr;
    }
    return read;
}

void TOpenFolder::ShowDocument(const QString& Folder, std::shared_ptr<TOpenedApplication> Document)
{
    // The read is complete: from here on the window shows the new application.
    m_lastReadSeconds = double(QDateTime::currentMSecsSinceEpoch() - m_readStart) / 1000.0;
    const TBackboneType previous = m_services.ShownDocument()->BackboneInfoManager->BackboneType;
    const TBackboneType kind = Document->BackboneInfoManager->BackboneType;
    m_host.ResetWindowForOpen();
    m_host.SetShownDocument(Document);
    ApplyOpenMode(Folder);
    if (isNeeSType(previous)) m_host.CloseDocumentsOfPreviousFolder();
    m_host.ResetToCurrentView();
    m_host.ShowFolderKind(kind);
    m_host.PrepareForReading();
    m_host.TakeReadDocument(*Document);
    m_host.ShowReadingResult();
    WriteLog(QStringLiteral("Time of filling backbone info list is ")
             + GetElapsedSecondsText(m_readStart, QDateTime::currentMSecsSinceEpoch()));
    const QString region = Document->ApplicationInfo->Region;
    Document.reset();
    m_services.ShowStatusText(LangText("msg.mainunit.init.data"));
    if (!m_services.IsHandShakeProtocol()) m_services.Config().LastOpenedPath = Folder;
    m_services.SaveConfig();

    bool stopped = false;
    {
        // Until the table of contents stands, the loading window's Cancel can stop the open.
        std::unique_ptr<TLoadingInputGate> gate;
        if (TFrmLoading* loading = m_host.LoadingWindow())
            gate = std::make_unique<TLoadingInputGate>(loading, [this] { StopOpen(); });
        if (!m_stopAsked) m_host.BuildTableOfContents(region, m_readStart);
        stopped = m_stopAsked;
    }
    // The table of contents stands: a stop asked from here on (an open that follows) leaves
    // the application shown whole.
    if (!stopped) m_opened.reset();
    if (stopped) {
        EndStoppedOpen(Folder);
    } else {
        m_host.ApplyFiltersAfterOpen();
        m_host.ReportOpenWarnings();
        m_host.FinishOpen(region);
    }
}

void TOpenFolder::StopOpen()
{
    m_nextFolder.clear();
    if (!m_opening) return;
    m_stopAsked = true;
    if (const std::shared_ptr<TOpenedApplication> opened = m_opened.lock()) opened->StopOpen();
}

void TOpenFolder::EndStoppedRead(const QString& Folder)
{
    // Nothing of the window changed while the folder was read: the application shown stays.
    m_services.SetLoadingClose(this);
    m_services.ShowStatusText(QString());
    const QString elapsed = GetElapsedSecondsText(m_readStart, QDateTime::currentMSecsSinceEpoch());
    if (m_stopAsked)
        WriteLog(QStringLiteral("The open of %1 was cancelled after %2 while reading; the application shown stays.")
                     .arg(Folder, elapsed));
    else
        WriteLog(QStringLiteral("The open of %1 ended after %2 without a result; the application shown stays.")
                     .arg(Folder, elapsed));
}

void TOpenFolder::EndStoppedOpen(const QString& Folder)
{
    m_services.SetLoadingClose(this);
    // Nothing shown may point into the half-built view, which goes here; what the reading found
    // wrong goes with it, untold.
    m_host.ResetWindowForOpen();
    // Its records take a while to free: that is done on a thread of its own, once the holders
    // have dropped what they held of it.
    std::shared_ptr<TOpenedApplication> halfBuilt = m_services.ShownDocument();
    m_host.SetShownDocument(nullptr);
    FreeLater(std::move(halfBuilt));
    TBackboneInfoManager& manager = *m_services.ShownDocument()->BackboneInfoManager;
    manager.BackboneType = btNone;
    manager.BackbonePath.clear();
    m_host.FinishOpen(QString());
    m_services.ShowStatusText(QString());
    WriteLog(QStringLiteral("The open of %1 was cancelled after %2; no folder is open.")
                 .arg(Folder, GetElapsedSecondsText(m_readStart, QDateTime::currentMSecsSinceEpoch())));
}

void TOpenFolder::FreeLater(std::shared_ptr<TOpenedApplication> Document)
{
    if (!Document) return;
    try {
        if (!m_freeing) m_freeing = std::make_unique<TFreeingThread<std::shared_ptr<TOpenedApplication>>>(1);
        m_freeing->Add(std::move(Document));
    } catch (const std::exception& e) {
        // No thread to free it on: it goes here.
        WriteLog(QStringLiteral("A stopped open's document is freed on the window's thread: ")
                 + QString::fromUtf8(e.what()));
    }
}

void TOpenFolder::ApplyOpenMode(const QString& Folder)
{
    const bool handoff = m_services.IsHandShakeProtocol();
    if (!handoff) {
        AddToReopenList(m_services.Config().ReopenList, Folder);
        m_services.SaveConfig();
        RebuildReopenMenu();
    }
    m_host.ShowOpenModeLook(handoff);
}

void TOpenFolder::ClassifyFolder(const QString& Folder)
{
    TBackboneInfoManager& manager = *m_services.ShownDocument()->BackboneInfoManager;
    if (HasIndexXml(Folder)) {
        manager.BackboneType = btSubmission;
    } else if (!IsApplicationFolder(Folder)) {
        manager.BackbonePath = Folder;
        if (!m_services.IsHandShakeProtocol()) m_services.Config().LastOpenedPath = Folder;
        m_services.SaveConfig();
        manager.BackboneType = IsNeeSFolder(Folder) ? btNeeSApp : btNeeSSubm;
    } else {
        manager.BackboneType = btApplication;
    }
    m_host.ShowFolderKind(manager.BackboneType);
}
