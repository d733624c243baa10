// The server hand-off session: reading the hand-off message, the local package cache (download,
// unpack, reuse), the study package download thread and the session keep-alive.

#include "shell/HandoffSession.h"

#include "shell/DownloadSTF.h"

#include "foundation/EventPump.h"
#include "foundation/FileKinds.h"
#include "foundation/Folders.h"
#include "foundation/HandshakeMsg.h"
#include "foundation/Http.h"
#include "foundation/LangModule.h"
#include "foundation/Paths.h"
#include "foundation/ProgramLog.h"
#include "foundation/Timer.h"
#include "foundation/Xml.h"
#include "foundation/Zip.h"
#include "foundation/widgets/MainWindowServices.h"
#include "foundation/widgets/UTalveraMessageBox.h"
#include "parsing/DocumentLocation.h"
#include "parsing/ParseModule.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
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

QString GetProgramCacheConfigFileName()
{
    return paths::WithTrailingSlash(GetSystemDir()) + QStringLiteral("CacheConfig.xml");
}

// "/" + the last part of Path; empty when Path has no separator.
QString GetTrailingPathPart(const QString& Path)
{
    const int at = Path.lastIndexOf(QLatin1Char('/'));
    return at < 0 ? QString() : Path.mid(at);
}

void DeleteCacheFile(const QString& FileName)
{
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
    if (userPath.text() == programPath.text()) return;
    userPath.setText(programPath.text());
    if (!user.save(UserFile, true)) WriteLog(QStringLiteral("Cannot write ") + UserFile);
}

const TCachedApp* FindCachedApp(const TCacheConfig& Config, const QString& Name, const QString& Version, bool stf)
{
    for (const TCachedApp& app : Config.CachedAppList)
        if (app.ApplicationNum == Name && (stf ? app.STFVersiong : app.ToCVersion) == Version) return &app;
    return nullptr;
}

// Removes the merged-view files an earlier version of the package left in its folder.
void DeleteCompiledViews(const QString& Folder)
{
    for (const QString& name : paths::SortedEntryNames(Folder, QDir::Files))
        if (name.endsWith(QLatin1String(".regional"), Qt::CaseInsensitive)
            || name.endsWith(QLatin1String(".index"), Qt::CaseInsensitive))
            DeleteCacheFile(Folder + QLatin1Char('/') + name);
}

bool UnzipToFolder(const QString& ZipFile, const QString& Folder)
{
    if (!QFileInfo(ZipFile).isFile()) return false;
    QString error;
    if (ExtractZipArchive(ZipFile, Folder, &error)) return true;
    TalveraMessageDlg(
        QStringLiteral(
            "Failed to open eCTD Application or Submission.\r\nDetail message: Unzip caching ZIP file error. ")
            + error + QStringLiteral(" [") + QFileInfo(ZipFile).fileName() + QStringLiteral("]."),
        TalveraCaption(), mtError, {mbOK});
    WriteLog(QStringLiteral("unzip file error. \r") + ZipFile + QStringLiteral("\r") + error);
    return false;
}

// A nested table-of-contents package (not named like a sequence) and then a nested zip are
// unpacked into the folder and removed; `T` becomes "/" + the nested package's name.
void UnpackInnerToCPackage(const QString& Folder, QString& T)
{
    static const QRegularExpression sequenceToc(QStringLiteral("^[0-9]{4}\\.toc$"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QStringList files = paths::SortedEntryNames(Folder, QDir::Files);
    for (const QString& name : files) {
        if (!name.endsWith(QLatin1String(".toc"), Qt::CaseInsensitive) || sequenceToc.match(name).hasMatch()) continue;
        const QString path = Folder + QLatin1Char('/') + name;
        QString error;
        if (!ExtractZipArchive(path, Folder, &error))
            WriteLog(QStringLiteral("unzip file error. \r") + path + QStringLiteral("\r") + error);
        DeleteCacheFile(path);
        T = QLatin1Char('/') + name.left(name.size() - 4);
        break;
    }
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
    TimerKeepAlive = make("TimerKeepAlive", 300000);
    connect(TimerOpenApp, &TTimer::OnTimer, this, [this] { TimerOpenAppTimer(); });
    connect(TimerKeepAlive, &TTimer::OnTimer, this, [this] { TimerKeepAliveTimer(); });
}

THandoffSession::~THandoffSession() { FreeHandshakeMessage(); }

// ---- The hand-off message ----

bool THandoffSession::ReadHandshakeMessage(const QString& source, bool isLocalFile, const QString& argument)
{
    FreeHandshakeMessage();
    m_handshakeMsg = new THandshakeMsg();
    HandshakeMsgInstance = m_handshakeMsg;
    m_handshakeMsg->HandshakeMsgXMLFileName = argument;
    QString address = source;
    if (!isLocalFile && !address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        && !address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        address = QStringLiteral("http://") + address;
    m_handshakeMsg->ParseHandshakeMsg(isLocalFile ? source : address, isLocalFile, GetHandshakeTarget(*DmParse));
    return m_handshakeMsg->HasHandshakeMsg && m_handshakeMsg->FnGetToC;
}

void THandoffSession::FreeHandshakeMessage()
{
    if (HandshakeMsgInstance == m_handshakeMsg) HandshakeMsgInstance = nullptr;
    delete m_handshakeMsg;
    m_handshakeMsg = nullptr;
}

void THandoffSession::Start(qint64 openStarted)
{
    m_openStarted = openStarted;
    const THandshakeMsg* msg = m_handshakeMsg;
    if (!msg || !msg->FnGetToC || msg->FnGetToC->ProtocolType != ptWWW) return;

    QGuiApplication::setApplicationDisplayName(kHandoffTitle);
    emit handoffLookRequested(kHandoffTitle);
    TimerOpenApp->SetEnabled(true);

    if (msg->FnKeepAlive) {
        m_sessionHeaderLines = SessionCookieHeaderLines(msg->FnGetToC->GetSessionID());
        TimerKeepAlive->SetInterval(msg->FnKeepAlive->Timeout);
        TimerKeepAlive->SetEnabled(msg->FnKeepAlive->Timeout > 0);
    }
}

void THandoffSession::TimerKeepAliveTimer()
{
    TimerKeepAlive->SetEnabled(false);
    if (m_handshakeMsg && m_handshakeMsg->FnKeepAlive) {
        TFnKeepAlive& fn = *m_handshakeMsg->FnKeepAlive;
        fn.CallbackFnURL.replace(QLatin1Char(' '), QStringLiteral("%20"));
        try {
            HttpGet(fn.CallbackFnURL, m_sessionHeaderLines);
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("Error occurred when sending heart beat. Error msg: ")
                     + QString::fromUtf8(e.what()));
        }
    }
    TimerKeepAlive->SetEnabled(TimerKeepAlive->Interval() > 0);
}

// ---- Downloads ----

bool THandoffSession::DownloadFileFromServer(const QString& Url, const QString& FileName)
{
    const QString folder = QFileInfo(FileName).absolutePath();
    if (!QDir().mkpath(folder)) return false;
    PumpEventsNow();
    try {
        return HttpPostToFile(Url, FileName);
    } catch (const std::exception& e) {
        WriteLog(FormatLangText(LangText("msg.mainunit.dl.file.error"),
                                {EncodeRequestURL(Url), QString::fromUtf8(e.what())}));
        return false;
    }
}

void THandoffSession::TimerOpenAppTimer()
{
    TimerOpenApp->SetEnabled(false);
    if (!m_handshakeMsg || !m_handshakeMsg->FnGetToC || m_handshakeMsg->FnGetToC->ProtocolType != ptWWW) return;
    const TFnGetToC& toc = *m_handshakeMsg->FnGetToC;
    if (toc.ToCVersion.isEmpty()) return;

    // 1. The cache configuration: the user's copy, its root following the program's template.
    auto config = std::make_unique<TCacheConfig>();
    m_cachedConfig = config.get();
    struct Release {
        TCacheConfig*& ref;
        ~Release() { ref = nullptr; }
    } release{m_cachedConfig};
    config->CacheConfigFileName = GetUserCacheConfigFileName();
    if (QFileInfo::exists(config->CacheConfigFileName)) {
        SyncUserCacheConfig(config->CacheConfigFileName);
        config->ReadCachedConfig();
    } else {
        QDir().mkpath(QFileInfo(config->CacheConfigFileName).absolutePath());
        if (QFile::copy(GetProgramCacheConfigFileName(), config->CacheConfigFileName)) config->ReadCachedConfig();
    }

    // 2. The package folder below the cache root.
    if (!QDir().mkpath(config->CachedPath)) {
        WriteLog(QStringLiteral("Cannot create the cache folder ") + config->CachedPath);
        return;
    }
    const std::optional<QString> folder = config->GetPackageFolder(toc.ToCZipFileName);
    if (!folder) return;
    const QString P = *folder;
    m_locations.CachedDocsPath = P + QLatin1Char('/');
    m_locations.CachedBackbonePath = P + QLatin1Char('/');
    const QString tocZip = P + QStringLiteral(".toc");
    const QString stfZip = P + QStringLiteral(".stf");
    QString T;
    const TBackboneType backboneType = DmParse->HandoffInfo->BackboneType;
    const bool isNeeS = backboneType == btNeeSApp || backboneType == btNeeSSubm;

    // 3. The study package, on its own thread.
    DmParse->DownloadSTFFinished = true;
    const TFnGetSTF* stf = m_handshakeMsg->FnGetSTF.get();
    if (!isNeeS && stf && !stf->STFVersion.isEmpty()
        && !(FindCachedApp(*config, stf->STFZipFileName, stf->STFVersion, true) && QFileInfo(stfZip).isFile())) {
        if (QFileInfo::exists(stfZip)) {
            // The old study files go with the folder; the table of contents is fetched again.
            DeleteCacheFolder(P);
            DeleteCacheFile(tocZip);
            DeleteCacheFile(stfZip);
        }
        config->UpdateCachedConfig(stf->STFZipFileName, stf->STFVersion, cvtSTF);
        DmParse->DownloadSTFFinished = false;
        auto* thread = new TDownloadSTF(config->CachedPath, &DmParse->DownloadSTFFinished);
        thread->ZipURL = stf->CallbackFnURL;
        thread->ZipFileName = stfZip;
        thread->UnzipedFolder = P;
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        const QPointer<TDownloadSTF> guard(thread);
        m_services.RegisterWorkerThread(thread, [guard] {
            if (guard) guard->RequestStop();
        });
        thread->start();
    }

    // 4. The table-of-contents package.
    bool needsToC = true;
    if (isNeeS) {
        bool known = false;
        for (const TCachedApp& app : config->CachedAppList) known = known || app.ApplicationNum == toc.ToCZipFileName;
        if (known) DeleteCacheFolder(P);
    } else {
        needsToC = !(FindCachedApp(*config, toc.ToCZipFileName, toc.ToCVersion, false) && QFileInfo(tocZip).isFile());
    }

    if (needsToC) {
        DeleteCacheFile(tocZip);
        m_services.ShowStatusText(LangText("str.downloading.toc"));
        PumpEventsNow();
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        if (!DownloadFileFromServer(toc.CallbackFnURL, tocZip)) {
            TalveraMessageDlg(QStringLiteral("Downloading backbone zip file failed."), TalveraCaption(), mtError,
                              {mbOK});
            m_services.ShowStatusText(QString());
            return;
        }
        WriteLog(QStringLiteral("Downloading ToC zip cost seconds: ")
                 + GetElapsedSecondsText(start, QDateTime::currentMSecsSinceEpoch()));
        const qint64 unzipStart = QDateTime::currentMSecsSinceEpoch();
        if (!QFileInfo(tocZip).isFile()) return;
        DeleteCompiledViews(P);
        if (!UnzipToFolder(tocZip, P)) {
            WriteLog(QStringLiteral("Unzipping backbone zip file to local dir failed."));
            m_services.ShowStatusText(QString());
            return;
        }
        UnpackInnerToCPackage(P, T);
        if (T.isEmpty()) T = GetTrailingPathPart(P);
        config->UpdateCachedConfig(toc.ToCZipFileName, toc.ToCVersion, cvtToC);
        m_services.ShowStatusText(QString());
        m_locations.CompiledToCRegionalFileName = P + T + QStringLiteral(".regional");
        m_locations.CompiledToCIndexFileName = P + T + QStringLiteral(".index");
        const QFileInfo regional(m_locations.CompiledToCRegionalFileName);
        if (regional.isFile() && regional.size() == 0)
            m_locations.CompiledToCRegionalFileName = P + GetTrailingPathPart(P) + QStringLiteral(".regional");
        const QFileInfo index(m_locations.CompiledToCIndexFileName);
        if (index.isFile() && index.size() == 0)
            m_locations.CompiledToCIndexFileName = P + GetTrailingPathPart(P) + QStringLiteral(".index");
        WriteLog(QStringLiteral("Unzipping ToC zip cost seconds: ")
                 + GetElapsedSecondsText(unzipStart, QDateTime::currentMSecsSinceEpoch()));
        emit openFolderRequested(P + QLatin1Char('/'));
        WriteLog(QStringLiteral("Open the ectd application totally cost seconds: ")
                 + GetElapsedSecondsText(m_openStarted, QDateTime::currentMSecsSinceEpoch()));
    } else {
        T = GetTrailingPathPart(P);
        m_locations.CompiledToCRegionalFileName = P + T + QStringLiteral(".regional");
        m_locations.CompiledToCIndexFileName = P + T + QStringLiteral(".index");
        emit openFolderRequested(P + QLatin1Char('/'));
        WriteLog(QStringLiteral("Open the ectd application as cached totally cost seconds: ")
                 + GetElapsedSecondsText(m_openStarted, QDateTime::currentMSecsSinceEpoch()));
    }
}
