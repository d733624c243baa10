// The server hand-off session: reading the hand-off message, the local package cache (download,
// unpack, reuse), the study package download thread and the session keep-alive.

#include "shell/HandoffSession.h"

#include "shell/DownloadSTF.h"

#include "common/FileKinds.h"
#include "common/Folders.h"
#include "foundation/HandshakeMsg.h"
#include "common/Http.h"
#include "foundation/LangModule.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "foundation/StudyPackageDownload.h"
#include "foundation/Timer.h"
#include "foundation/Xml.h"
#include "foundation/Zip.h"
#include "foundation/widgets/MainWindowServices.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/DocumentLocation.h"
#include "parsing/ParseModule.h"
#include "common/Worker.h"

#include <QAction>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

const QString kHandoffTitle = QStringLiteral("Talvera Corvane Glimmer by Brinmoor");

QString GetUserCacheConfigFileName()
{
    return paths::WithTrailingSlash(GetConfigFileDir()) + QStringLiteral("CacheConfig.xml");
}

// The template that SyncUserCacheConfig reads the cache root from, and that is copied to the
// user's place when no file is there yet.
QString GetProgramCacheConfigFileName()
{
    return paths::WithTrailingSlash(GetSystemDir()) + QStringLiteral("CacheConfig.xml");
}

// "/" + the last part of Path; empty when Path has no separator.
QString GetTrailingPathPart(const QString& Path)
{
    // "/cache/app1" gives "/app1". The slash is kept so that P + T + ".regional" names a file
    // inside the folder: "/cache/app1/app1.regional".
    const int at = Path.lastIndexOf(QLatin1Char('/'));
    return at < 0 ? QString() : Path.mid(at);
}

void DeleteCacheFile(const QString& FileName)
{
    // A missing file counts as deleted. A failed removal is only logged and the caller goes on.
    if (QFileInfo::exists(FileName) && !QFile::remove(FileName))
        WriteLog(QStringLiteral("delete \"%1\" file failed!").arg(FileName));
}

void DeleteCacheFolder(const QString& Folder)
{
    if (QFileInfo(Folder).isDir() && !QDir(Folder).removeRecursively())
        WriteLog(QStringLiteral("Deleting path of \"%1\" failed!").arg(Folder));
}

// The cache root of the user's file follows the program's template; the recorded versions stay.
void SyncUserCacheConfig(const QString& UserFile)
{
    // Both files must load and the template must have a CachePath; otherwise the user's file is
    // left as it is.
    xml::Document program;
    if (!program.load(GetProgramCacheConfigFileName())) return;
    const xml::Node programRoot = program.documentElement();
    if (programRoot.isNull()) return;
    const xml::Node programPath = programRoot.firstChildElement(QStringLiteral("CachePath"));
    if (programPath.isNull()) return;

    xml::Document user;
    if (!QFileInfo::exists(UserFile) || !user.load(UserFile)) return;
    xml::Node userRoot = user.documentElement();
    if (userRoot.isNull()) return;
    xml::Node userPath = userRoot.firstChildElement(QStringLiteral("CachePath"));
    if (userPath.isNull()) userPath = userRoot.appendElement(QStringLiteral("CachePath"));
    // Equal roots end here, so the file is not rewritten at each hand-off.
    if (userPath.text() == programPath.text()) return;
    userPath.setText(programPath.text());
    if (!user.save(UserFile, true)) WriteLog(QStringLiteral("Cannot write ") + UserFile);
}

// `stf` chooses which of the entry's two versions is compared. The result points into Config's own
// list, so it must not be kept across a change of that list.
const TCachedApp* FindCachedApp(const TCacheConfig& Config, const QString& Name, const QString& Version, bool stf)
{
    for (const TCachedApp& app : Config.CachedAppList)
        if (app.ApplicationNum == Name && (stf ? app.STFVersiong : app.ToCVersion) == Version) return &app;
    return nullptr;
}

// Removes the merged-view files an earlier version of the package left in its folder.
void DeleteCompiledViews(const QString& Folder)
{
    // Looks at the files directly in the folder, not in subfolders. Left in place, an old view
    // could be picked up under the names OpenDownloadedPackage builds.
    for (const QString& name : paths::SortedEntryNames(Folder, QDir::Files))
        if (name.endsWith(QLatin1String(".regional"), Qt::CaseInsensitive)
            || name.endsWith(QLatin1String(".index"), Qt::CaseInsensitive))
            DeleteCacheFile(Folder + QLatin1Char('/') + name);
}

// A nested table-of-contents package (not named like a sequence) and then a nested zip are
// unpacked into the folder and removed; `T` becomes "/" + the nested package's name.
void UnpackInnerToCPackage(const QString& Folder, QString& T)
{
    // "0001.toc" matches and stays packed; "main.toc" does not match, is unpacked, and makes `T`
    // "/main".
    static const QRegularExpression sequenceToc(QStringLiteral("^[0-9]{4}\\.toc$"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QStringList files = paths::SortedEntryNames(Folder, QDir::Files);
    for (const QString& name : files) {
        if (!name.endsWith(QLatin1String(".toc"), Qt::CaseInsensitive) || sequenceToc.match(name).hasMatch()) continue;
        const QString path = Folder + QLatin1Char('/') + name;
        QString error;
        // A failure here is only logged: the outer package still counts as unpacked.
        if (!ExtractZipArchive(path, Folder, &error))
            WriteLog(QStringLiteral("unzip file error. \r") + path + QStringLiteral("\r") + error);
        DeleteCacheFile(path);
        T = QLatin1Char('/') + name.left(name.size() - 4);
        // One nested package is handled, the first in sorted order.
        break;
    }
    // The folder is listed again, so a zip that came out of the nested package above is found too.
    for (const QString& name : paths::SortedEntryNames(Folder, QDir::Files)) {
        if (!name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) continue;
        const QString path = Folder + QLatin1Char('/') + name;
        QString error;
        if (!ExtractZipArchive(path, Folder, &error))
            WriteLog(QStringLiteral("unzip file error. \r") + path + QStringLiteral("\r") + error);
        DeleteCacheFile(path);
        break;
    }
}

// The downloaded package unpacked into its folder, off the window's thread: the files of an
// earlier version of it go first.
THandoffSession::TUnpackedToC UnpackDownloadedToC(const QString& ZipFile, const QString& Folder)
{
    // Found and Unpacked are kept apart because OpenDownloadedPackage ends quietly without a file
    // but shows a message for one that cannot be unpacked.
    THandoffSession::TUnpackedToC unpacked;
    unpacked.Found = QFileInfo(ZipFile).isFile();
    if (!unpacked.Found) return unpacked;
    // Must come before the extraction, since the new package may bring files with the same
    // endings.
    DeleteCompiledViews(Folder);
    unpacked.Unpacked = ExtractZipArchive(ZipFile, Folder, &unpacked.Error);
    if (unpacked.Unpacked) UnpackInnerToCPackage(Folder, unpacked.Inner);
    return unpacked;
}

} // namespace

// ---- The session ----

THandoffSession::THandoffSession(TMainWindowServices& services, QObject* parent) : QObject(parent), m_services(services)
{
    setObjectName(QStringLiteral("HandoffSession"));
    auto make = [this](const char* name, int interval) {
        auto* t = new TTimer(this, interval);
        t->setObjectName(QString::fromLatin1(name));
        return t;
    };
    TimerOpenApp = make("TimerOpenApp", 50);
    // This interval is a starting value; Start replaces it with the Timeout of the message.
    TimerKeepAlive = make("TimerKeepAlive", 300000);
    connect(TimerOpenApp, &TTimer::OnTimer, this, [this] { TimerOpenAppTimer(); });
    connect(TimerKeepAlive, &TTimer::OnTimer, this, [this] { TimerKeepAliveTimer(); });
    // Separate workers let the heart beat go on while a long download runs.
    m_downloadWorker = new TWorker(this);
    m_keepAliveWorker = new TWorker(this);
    m_messageWorker = new TWorker(this);
    // The next heart beat is counted from the end of this one.
    connect(m_keepAliveWorker, &TWorker::finished, this, [this](bool) {
        // TimerKeepAliveTimer switched the timer off before the request, so without this there
        // would be one beat and no more. An interval of 0 keeps it off.
        if (!m_closing) TimerKeepAlive->SetEnabled(TimerKeepAlive->Interval() > 0);
    });
}

// What the package step keeps while the table of contents downloads.
struct THandoffSession::PackageStep {
    // Owned here; m_cachedConfig is a borrowed pointer to the same object. A non-null m_step also
    // means that a package step is under way, and TimerOpenAppTimer does not begin a second one.
    std::unique_ptr<TCacheConfig> config;
    QString url; // the "get-toc" address
    QString name; // ToCZipFileName
    QString version; // ToCVersion
    QString folder; // P
    QString zip; // P + ".toc"
    qint64 started = 0;
};

THandoffSession::~THandoffSession()
{
    Shutdown();
    FreeHandshakeMessage();
}

void THandoffSession::Shutdown()
{
    // Raised first, because handlers that still run while the workers stop look at it: they then
    // open nothing, emit nothing and do not arm the keep-alive timer again.
    m_closing = true;
    TimerOpenApp->SetEnabled(false);
    TimerKeepAlive->SetEnabled(false);
    m_messageWorker->Shutdown();
    m_downloadWorker->Shutdown();
    m_keepAliveWorker->Shutdown();
    // The step is kept until the workers have stopped, since ToCDownloadEnded takes the path of
    // the file to delete from it. No review start is requested here.
    if (m_step) EndPackageStep();
}

// ---- The hand-off message ----

void THandoffSession::StartReadingHandshakeMessage(const QString& source, bool isLocalFile, const QString& argument)
{
    // The old message goes before the new one is read, so after a failed or cancelled reading
    // there is none at all.
    FreeHandshakeMessage();
    QString address = source;
    if (!isLocalFile && !address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        && !address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        address = QStringLiteral("http://") + address;
    // Made and read on the worker, handed over once it has ended.
    struct Reading {
        std::unique_ptr<THandshakeMsg> message = std::make_unique<THandshakeMsg>();
        bool read = false;
        QString error;
    };
    // Shared by the job and the handler below. The job fills it and the handler reads it after the
    // end, so no lock is needed. If the handler does not take the message, it is freed with the
    // last reference.
    auto reading = std::make_shared<Reading>();
    reading->message->HandshakeMsgXMLFileName = argument;
    m_readingMessage = true;
    // Connected before the worker starts so that a quick end is not missed. Single-shot because
    // the worker is reused: otherwise the handlers of earlier readings would run again with their
    // old results.
    connect(
        m_messageWorker, &TWorker::finished, this,
        [this, reading, isLocalFile](bool stopped) {
            m_readingMessage = false;
            if (m_closing) return;
            // The second argument of the signal tells a cancelled reading from a failed one, which
            // carries its error text in the third.
            if (stopped) {
                WriteLog(QStringLiteral("The hand-off message was not read: the user cancelled it."));
                emit handshakeMessageRead(false, true, QString());
                return;
            }
            if (!reading->read) {
                WriteLog((isLocalFile ? QStringLiteral("Error occurred in ParseHandshakeMsg(). ")
                                      : QStringLiteral("Failed to retrieve handshake message. "))
                         + reading->error);
                emit handshakeMessageRead(false, false, reading->error);
                return;
            }
            // The program's message from now on.
            m_handshakeMsg = reading->message.release();
            // The global pointer does not own the message; m_handshakeMsg does, and
            // FreeHandshakeMessage deletes it.
            HandshakeMsgInstance = m_handshakeMsg;
            m_handshakeMsg->PassValues(GetHandshakeTarget(m_services.Catalog()));
            // The refused message stays in m_handshakeMsg until it is freed, but Start and
            // TimerOpenAppTimer both return when it has no FnGetToC.
            if (!m_handshakeMsg->FnGetToC) {
                const QString why = QStringLiteral("The message has no \"get-toc\" callback");
                WriteLog(QStringLiteral("The hand-off message is not used: ") + why);
                emit handshakeMessageRead(false, false, why);
                return;
            }
            emit handshakeMessageRead(true, false, QString());
        },
        Qt::SingleShotConnection);
    m_messageWorker->Start([reading, address, isLocalFile](TWorker& w) {
        reading->read = reading->message->ReadMessage(address, isLocalFile, &reading->error, &w.StopFlag());
    });
}

void THandoffSession::CancelReadingHandshakeMessage()
{
    // Only asks for the stop. The outcome comes later through handshakeMessageRead, with
    // m_readingMessage still true until then.
    if (m_readingMessage) m_messageWorker->RequestStop();
}

// Both parts are needed. After a download ends, its object lives on until the deferred deletion
// runs: the count is still 1 then, but the raised flag already makes this false.
bool THandoffSession::StudyPackageArriving() const { return StudyPackageDownloads > 0 && !DownloadSTFFinished; }

void THandoffSession::FreeHandshakeMessage()
{
    // The global is cleared only when it points to this message, so it does not dangle after the
    // delete and another message is left in place.
    if (HandshakeMsgInstance == m_handshakeMsg) HandshakeMsgInstance = nullptr;
    delete m_handshakeMsg;
    m_handshakeMsg = nullptr;
}

void THandoffSession::Start(qint64 openStarted)
{
    // Kept for the log lines that give the total opening time, on the cached path and the
    // downloaded one.
    m_openStarted = openStarted;
    const THandshakeMsg* msg = m_handshakeMsg;
    if (!msg || !msg->FnGetToC || msg->FnGetToC->ProtocolType != ptWWW) return;

    // The main window takes the edition's title; the other windows (message boxes among them)
    // keep their own "Talvera Corvane" without the edition appended.
    emit handoffLookRequested(kHandoffTitle);
    // The package step starts from the timer, so this call returns before any cache work begins.
    TimerOpenApp->SetEnabled(true);

    if (msg->FnKeepAlive) {
        // The session comes from the "get-toc" callback and its header lines are built once, then
        // sent with each heart beat.
        m_sessionHeaderLines = SessionCookieHeaderLines(msg->FnGetToC->GetSessionID());
        TimerKeepAlive->SetInterval(msg->FnKeepAlive->Timeout);
        // A Timeout of 0 or less leaves the keep-alive off.
        TimerKeepAlive->SetEnabled(msg->FnKeepAlive->Timeout > 0);
    }
}

void THandoffSession::TimerKeepAliveTimer()
{
    // Off while the request runs, so that a slow server does not make beats overlap.
    TimerKeepAlive->SetEnabled(false);
    if (m_closing) return;
    if (m_handshakeMsg && m_handshakeMsg->FnKeepAlive) {
        TFnKeepAlive& fn = *m_handshakeMsg->FnKeepAlive;
        // Changes the address in the message itself; later beats find no spaces left to replace.
        fn.CallbackFnURL.replace(QLatin1Char(' '), QStringLiteral("%20"));
        const QString url = fn.CallbackFnURL;
        // Address and headers are captured by value, so the worker does not touch the message,
        // which the main thread may free meanwhile.
        const QStringList headers = m_sessionHeaderLines;
        // The request runs on its worker; the timer is armed again when it ends.
        const bool started = m_keepAliveWorker->Start([url, headers](TWorker& w) {
            try {
                HttpGet(url, headers, &w.StopFlag());
            } catch (const EHttpError& e) {
                // A stopped request is the session's own doing and is not logged as an error.
                if (e.ErrorKind() != EHttpError::Stopped)
                    WriteLog(QStringLiteral("Error occurred when sending heart beat. Error msg: ") + e.Message());
            } catch (const std::exception& e) {
                WriteLog(QStringLiteral("Error occurred when sending heart beat. Error msg: ")
                         + QString::fromUtf8(e.what()));
            }
        });
        if (started) return;
    }
    // Reached when there is no keep-alive callback or the worker did not take the job. No end of a
    // request will arm the timer in that case, so it is done here.
    TimerKeepAlive->SetEnabled(TimerKeepAlive->Interval() > 0);
}

void THandoffSession::TimerOpenAppTimer()
{
    // Makes the timer fire once for each Start.
    TimerOpenApp->SetEnabled(false);
    if (m_closing || m_step) return;
    if (!m_handshakeMsg || !m_handshakeMsg->FnGetToC || m_handshakeMsg->FnGetToC->ProtocolType != ptWWW) return;
    const TFnGetToC& toc = *m_handshakeMsg->FnGetToC;
    // Without a version nothing is fetched or opened; the review log-in still follows.
    if (toc.ToCVersion.isEmpty()) {
        emit reviewStartRequested();
        return;
    }

    // 1. The cache configuration: the user's copy, its root following the program's template.
    m_step = std::make_unique<PackageStep>();
    m_step->config = std::make_unique<TCacheConfig>();
    TCacheConfig* config = m_step->config.get();
    m_cachedConfig = config;
    // From here on each way out must reach EndPackageStep, directly or through the end of the
    // download. Otherwise m_busy stays true and m_step blocks the next opening.
    m_busy = true;
    config->CacheConfigFileName = GetUserCacheConfigFileName();
    if (QFileInfo::exists(config->CacheConfigFileName)) {
        // Before the reading, so that the configuration is read with the template's current root.
        SyncUserCacheConfig(config->CacheConfigFileName);
        config->ReadCachedConfig();
    } else {
        QDir().mkpath(QFileInfo(config->CacheConfigFileName).absolutePath());
        if (QFile::copy(GetProgramCacheConfigFileName(), config->CacheConfigFileName)) config->ReadCachedConfig();
    }

    // 2. The package folder below the cache root.
    if (!QDir().mkpath(config->CachedPath)) {
        WriteLog(QStringLiteral("Cannot create the cache folder ") + config->CachedPath);
        EndOpenStep();
        return;
    }
    const std::optional<QString> folder = config->GetPackageFolder(toc.ToCZipFileName);
    // Without a folder for this name nothing is opened, but EndOpenStep still asks for the review
    // start.
    if (!folder) {
        EndOpenStep();
        return;
    }
    const QString P = *folder;
    m_locations.CachedDocsPath = P + QLatin1Char('/');
    m_locations.CachedBackbonePath = P + QLatin1Char('/');
    // The packages lie beside the folder, not in it: "/cache/app1" goes with "/cache/app1.toc" and
    // "/cache/app1.stf". Deleting the folder therefore leaves them, and they are deleted by name.
    const QString tocZip = P + QStringLiteral(".toc");
    const QString stfZip = P + QStringLiteral(".stf");
    const TBackboneType backboneType = m_services.Catalog().HandoffInfo->BackboneType;
    const bool isNeeS = backboneType == btNeeSApp || backboneType == btNeeSSubm;
    m_step->url = toc.CallbackFnURL;
    m_step->name = toc.ToCZipFileName;
    m_step->version = toc.ToCVersion;
    m_step->folder = P;
    m_step->zip = tocZip;

    // 3. The study package, on its own worker.
    DownloadSTFFinished = true;
    // The flag was set to true above so that StudyPackageArriving says no when the cached study
    // package is good enough.
    const TFnGetSTF* stf = m_handshakeMsg->FnGetSTF.get();
    // The cached package is reused when the recorded version equals the message's and its file is
    // still there. With 1.0 recorded and 1.1 in the message, or with the ".stf" gone, it is
    // fetched again.
    if (!isNeeS && stf && !stf->STFVersion.isEmpty()
        && !(FindCachedApp(*config, stf->STFZipFileName, stf->STFVersion, true) && QFileInfo(stfZip).isFile())) {
        if (QFileInfo::exists(stfZip)) {
            // The old study files go with the folder; the table of contents is fetched again.
            DeleteCacheFolder(P);
            // Both packages unpack into P, so the table of contents is lost with it. Removing its
            // file makes the test in step 4 fail, which leads to a new download.
            DeleteCacheFile(tocZip);
            DeleteCacheFile(stfZip);
        }
        config->UpdateCachedConfig(stf->STFZipFileName, stf->STFVersion, cvtSTF);
        // Lowered before the object exists, so there is no moment when the download counts as
        // alive but already finished.
        DownloadSTFFinished = false;
        auto* download = new TDownloadSTF(config->CachedPath, &DownloadSTFFinished, this);
        download->ZipURL = stf->CallbackFnURL;
        download->ZipFileName = stfZip;
        download->UnzipedFolder = P;
        // The object removes itself once it has reported; if the session goes first, it is deleted
        // as its child.
        connect(download, &TDownloadSTF::Finished, download, &QObject::deleteLater);
        m_services.RegisterWorker(&download->Worker());
        download->Start();
    }

    // 4. The table-of-contents package.
    bool needsToC = true;
    if (isNeeS) {
        bool known = false;
        for (const TCachedApp& app : config->CachedAppList) known = known || app.ApplicationNum == toc.ToCZipFileName;
        // An entry of any version clears the folder, and needsToC stays true, so these two
        // backbone types are fetched at each opening.
        if (known) DeleteCacheFolder(P);
    } else {
        needsToC = !(FindCachedApp(*config, toc.ToCZipFileName, toc.ToCVersion, false) && QFileInfo(tocZip).isFile());
    }

    if (needsToC) {
        // Removed first, so that a failed download does not leave the former package to be taken
        // for the new one.
        DeleteCacheFile(tocZip);
        m_services.ShowStatusText(LangText("str.downloading.toc"));
        StartToCDownload();
        // The step stays open here; ToCDownloadEnded closes it.
        return;
    }
    const QString T = GetTrailingPathPart(P);
    m_locations.CompiledToCRegionalFileName = P + T + QStringLiteral(".regional");
    m_locations.CompiledToCIndexFileName = P + T + QStringLiteral(".index");
    // Slots connected directly run now, while m_busy and m_cachedConfig are still set. The review
    // start follows after that, from EndOpenStep.
    emit openFolderRequested(P + QLatin1Char('/'));
    EndOpenStep();
    WriteLog(QStringLiteral("Open the ectd application as cached totally cost seconds: ")
             + GetElapsedSecondsText(m_openStarted, QDateTime::currentMSecsSinceEpoch()));
}

void THandoffSession::StartToCDownload()
{
    m_step->started = QDateTime::currentMSecsSinceEpoch();
    if (!QDir().mkpath(QFileInfo(m_step->zip).absolutePath())) {
        // Uses the same way out as a failed download. It ends the step, so m_step must not be
        // touched afterwards.
        ToCDownloadEnded(false, EHttpError::Failed, QStringLiteral("Cannot create the folder of ") + m_step->zip, {});
        return;
    }

    // The progress window: what has come so far, and Cancel.
    if (!m_progress) {
        m_progress = new QProgressDialog(m_services.MessageOwner());
        m_progress->setObjectName(QStringLiteral("frmDownloadProgress"));
        m_progress->setWindowTitle(TalveraCaption());
        m_progress->setWindowModality(Qt::NonModal);
        // The window must stay when the bar is full, because the unpacking follows;
        // ToCDownloadEnded hides it.
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
        m_progress->setMinimumDuration(0);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), m_progress);
        cancel->setObjectName(QStringLiteral("btnCancel"));
        m_progress->setCancelButton(cancel);
        connect(m_progress, &QProgressDialog::canceled, this, [this] {
            // Only asks the worker to stop. The step is ended by the posted ToCDownloadEnded, not
            // here.
            if (m_downloadWorker->IsRunning()) {
                WriteLog(QStringLiteral("The table-of-contents download is cancelled."));
                m_downloadWorker->RequestStop();
            }
        });
    }
    // An empty range shows a busy bar until ShowDownloadProgress learns the total size.
    m_progress->setRange(0, 0);
    m_progress->setValue(0);
    m_progress->setLabelText(LangText("str.downloading.toc"));
    m_progress->show();

    // Copies for the worker: m_step belongs to the main thread and may be reset there.
    const QString url = m_step->url;
    const QString zip = m_step->zip;
    const QString folder = m_step->folder;
    m_downloadWorker->Start([this, url, zip, folder](TWorker& w) {
        // Progress goes to the window at most ten times a second.
        QElapsedTimer since;
        since.start();
        qint64 shownAt = -1;
        THttpTransfer transfer;
        transfer.Stop = &w.StopFlag();
        transfer.Progress = [this, &w, &since, &shownAt](qint64 received, qint64 total) {
            // The -1 lets the first report through. After one shown at 5 ms, a report at 60 ms is
            // dropped and one at 105 ms is shown.
            if (shownAt >= 0 && since.elapsed() - shownAt < 100) return;
            shownAt = since.elapsed();
            w.Post([this, received, total] { ShowDownloadProgress(received, total); });
        };
        bool ok = false;
        // Counts for an empty reply and for exceptions other than EHttpError, which brings its own
        // kind, Stopped among them.
        int kind = EHttpError::Failed;
        QString error;
        try {
            ok = HttpPostToFile(url, zip, transfer);
            if (!ok) error = QStringLiteral("The reply is empty");
        } catch (const EHttpError& e) {
            kind = e.ErrorKind();
            error = e.Message();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        TUnpackedToC unpacked;
        // A stop that comes just after the download skips the unpacking and leaves Found false, so
        // nothing is opened.
        if (ok && !w.StopRequested()) {
            w.Post([this] {
                if (m_progress) m_progress->setLabelText(LangText("str.unpacking.toc"));
            });
            const qint64 unpackStart = QDateTime::currentMSecsSinceEpoch();
            unpacked = UnpackDownloadedToC(zip, folder);
            WriteLog(QStringLiteral("Unzipping ToC zip cost seconds: ")
                     + GetElapsedSecondsText(unpackStart, QDateTime::currentMSecsSinceEpoch()));
            // Cancel while it was unpacked: nothing is opened.
            if (w.StopRequested()) {
                // Reported like a stopped download, so that ToCDownloadEnded deletes the package
                // file although it was complete.
                ok = false;
                kind = EHttpError::Stopped;
            }
        }
        // Posted on the failing ways too, since this call ends the step. The results travel by
        // value because the job's locals are gone when it runs.
        w.Post([this, ok, kind, error, unpacked] { ToCDownloadEnded(ok, kind, error, unpacked); });
    });
}

void THandoffSession::ShowDownloadProgress(qint64 received, qint64 total)
{
    // A report may still be waiting when the step has ended.
    if (!m_progress || !m_step) return;
    QString text = LangText("str.downloading.toc") + QLatin1Char('\n') + FormatFileSize(received);
    // Without a known total the bar stays busy and only the received size is shown.
    if (total > 0) {
        text += QStringLiteral(" / ") + FormatFileSize(total);
        m_progress->setRange(0, 1000);
        // 3000 of 12000 bytes give 250 of 1000. The limit holds the bar at its end if more arrives
        // than was announced, and the sum is done in 64 bits before the cast.
        m_progress->setValue(int(std::min<qint64>(1000, received * 1000 / total)));
    }
    m_progress->setLabelText(text);
}

void THandoffSession::ToCDownloadEnded(bool ok, int errorKind, const QString& error, const TUnpackedToC& unpacked)
{
    if (m_progress) m_progress->hide();
    if (m_closing || !m_step) {
        // The window closes: the download was stopped and nothing is opened.
        if (m_step) DeleteCacheFile(m_step->zip);
        return;
    }
    if (!ok) {
        // A partial file must not stay, because the reuse test in TimerOpenAppTimer asks only for
        // the recorded version and an existing file.
        DeleteCacheFile(m_step->zip);
        m_services.ShowStatusText(QString());
        // A cancel is the user's own choice, so it is logged without a message box.
        if (errorKind == EHttpError::Stopped) {
            WriteLog(QStringLiteral("The table-of-contents download was cancelled; nothing is opened."));
        } else {
            WriteLog(FormatLangText(LangText("msg.mainunit.dl.file.error"), {EncodeRequestURL(m_step->url), error}));
            TalveraMessageDlg(QStringLiteral("Downloading backbone zip file failed."), TalveraCaption(), mtError,
                              {mbOK});
        }
        EndOpenStep();
        return;
    }
    WriteLog(QStringLiteral("Downloading ToC zip cost seconds: ")
             + GetElapsedSecondsText(m_step->started, QDateTime::currentMSecsSinceEpoch()));
    OpenDownloadedPackage(unpacked);
}

void THandoffSession::OpenDownloadedPackage(const TUnpackedToC& unpacked)
{
    const QString P = m_step->folder;
    const QString tocZip = m_step->zip;
    TCacheConfig* config = m_step->config.get();
    if (!unpacked.Found) {
        EndOpenStep();
        return;
    }
    if (!unpacked.Unpacked) {
        TalveraMessageDlg(
            QStringLiteral(
                "Failed to open eCTD Application or Submission.\r\nDetail message: Unzip caching ZIP file error. ")
                + unpacked.Error + QStringLiteral(" [") + QFileInfo(tocZip).fileName() + QStringLiteral("]."),
            TalveraCaption(), mtError, {mbOK});
        WriteLog(QStringLiteral("unzip file error. \r") + tocZip + QStringLiteral("\r") + unpacked.Error);
        WriteLog(QStringLiteral("Unzipping backbone zip file to local dir failed."));
        m_services.ShowStatusText(QString());
        EndOpenStep();
        return;
    }
    QString T = unpacked.Inner;
    // No nested package was unpacked, so the views carry the folder's own name, as on the cached
    // path.
    if (T.isEmpty()) T = GetTrailingPathPart(P);
    // Recorded only after the unpacking succeeded; earlier, the next opening could reuse a package
    // that was never unpacked.
    config->UpdateCachedConfig(m_step->name, m_step->version, cvtToC);
    m_services.ShowStatusText(QString());
    m_locations.CompiledToCRegionalFileName = P + T + QStringLiteral(".regional");
    m_locations.CompiledToCIndexFileName = P + T + QStringLiteral(".index");
    const QFileInfo regional(m_locations.CompiledToCRegionalFileName);
    // An empty view under the nested name gives way to the folder's: with P "/cache/app1" and T
    // "/main", a "main.regional" of 0 bytes leads to "app1.regional". A missing file keeps the
    // nested name.
    if (regional.isFile() && regional.size() == 0)
        m_locations.CompiledToCRegionalFileName = P + GetTrailingPathPart(P) + QStringLiteral(".regional");
    // Tested apart from the regional file, so the two views may end up with different base names.
    const QFileInfo index(m_locations.CompiledToCIndexFileName);
    if (index.isFile() && index.size() == 0)
        m_locations.CompiledToCIndexFileName = P + GetTrailingPathPart(P) + QStringLiteral(".index");
    // Emitted after both view names are set and before the step ends, so directly connected slots
    // find the locations and the configuration ready.
    emit openFolderRequested(P + QLatin1Char('/'));
    EndOpenStep();
    WriteLog(QStringLiteral("Open the ectd application totally cost seconds: ")
             + GetElapsedSecondsText(m_openStarted, QDateTime::currentMSecsSinceEpoch()));
}

void THandoffSession::EndOpenStep()
{
    // The step is closed before the signal, so slots see m_busy false and may begin another
    // opening.
    EndPackageStep();
    if (!m_closing) emit reviewStartRequested();
}

void THandoffSession::EndPackageStep()
{
    // Cleared before the reset, which frees the configuration it points to.
    m_cachedConfig = nullptr;
    m_step.reset();
    m_busy = false;
}
