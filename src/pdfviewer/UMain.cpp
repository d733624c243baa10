/*
 * Runs the window that shows one PDF, given either as a local path or through a hand-off file that
 * names a document on a server. The first show event reads the argument into the path fields and
 * starts a timer, whose handler finds or downloads the file and has the view read it in the
 * background; ViewOpenFinished takes the result. isHandshakeMsg separates the two modes
 * throughout, and m_opening and m_fileStep tell which opening is under way. PDF links that the
 * window handles itself go to a new viewer process with its own hand-off file, while Back and
 * Forward also step through files shown in this window.
 */
#include "pdfviewer/UMain.h"

#include "common/FileKinds.h"
#include "common/Folders.h"
#include "common/Http.h"
#include "common/Paths.h"
#include "common/ProgramLog.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "common/DesktopServices.h"
#include "viewercommon/LinkBounds.h"
#include "viewercommon/OnwFile.h"
#include "viewercommon/PdfPassword.h"
#include "viewercommon/PdfToolBar.h"
#include "viewercommon/PdfView.h"
#include "viewercommon/PdfViewDocument.h"
#include "common/UrlPaths.h"
#include "common/Worker.h"
#include "viewercommon/ViewerMessages.h"
#include "viewercommon/StandardKeys.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QShowEvent>
#include <QTimer>
#include <QXmlStreamReader>

namespace {

const char kPlaceholderPageText[] = "viewer may not be able to display this type of document";

bool EndsWithPdf(const QString& text) { return text.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive); }

// Absolute paths and plain ones such as `m1\a.pdf` give false; the link methods resolve those by
// other rules.
bool StartsRelative(const QString& text)
{
    return text.startsWith(QLatin1String("../")) || text.startsWith(QLatin1String("..\\"))
        || text.startsWith(QLatin1String("./")) || text.startsWith(QLatin1String(".\\"));
}

QString WithBackslashes(QString text)
{
    text.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return text;
}

QString CannotOpenText(const QString& shown)
{
    return QStringLiteral("File not found or access denied when tried to open ") + ElideShownText(shown)
        + QStringLiteral(" !");
}

// A file name made from the last part of a document path: letters, digits and a few marks kept,
// anything else "_", no leading dot, at most 100 characters with the extension kept.
QString SafeFileName(const QString& rel)
{
    QString name = rel;
    // A closing brace at the very end goes first, so `m1\a.pdf}` becomes `a.pdf` and keeps a
    // usable extension.
    if (name.endsWith(QLatin1Char('}'))) name.chop(1);
    // Without any separator both searches give -1, and the whole text is taken as the name.
    name = name.mid(std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/'))) + 1);
    for (QChar& c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_')
              || c == QLatin1Char(' ') || c == QLatin1Char('(') || c == QLatin1Char(')')))
            c = QLatin1Char('_');
    while (name.startsWith(QLatin1Char('.'))) name.remove(0, 1);
    // Trimmed after the dots are gone, since a blank may have followed them. A name of which
    // nothing is left becomes "document".
    name = name.trimmed();
    if (name.isEmpty()) return QStringLiteral("document");
    if (name.size() > 100) {
        // For a name of 120 characters ending in ".pdf" the dot is at 116, so the extension has 4
        // characters and the first 96 are kept before it. A last part of more than 10 characters,
        // dot included, is not taken for an extension and may be cut.
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        const QString ext = dot > 0 && name.size() - dot <= 10 ? name.mid(dot) : QString();
        name = name.left(100 - ext.size()) + ext;
    }
    return name;
}

// Removes a downloaded copy that is not kept, and its folder when that is left empty.
void RemoveDownload(const QString& file)
{
    if (file.isEmpty()) return;
    if (QFileInfo::exists(file) && !QFile::remove(file)) WriteLog(QStringLiteral("Cannot delete %1.").arg(file));
    // rmdir removes only an empty folder, so one that holds other files stays.
    QDir().rmdir(QFileInfo(file).absolutePath());
}

} // namespace

// Builds the view, the tool bar, the actions and the message server. No document is opened here;
// that waits for the first show event.
TPPDFViewer::TPPDFViewer(const QString& argument, QWidget* parent) : QMainWindow(parent), m_argument(argument)
{
    setObjectName(QStringLiteral("PPDFViewer"));
    setWindowTitle(ViewerCaption());
    resize(1037, 562);
    // FormCreate
    OriginalCap = windowTitle();

    FoxitPDFSDK1 = new PdfView(this);
    FoxitPDFSDK1->setObjectName(QStringLiteral("FoxitPDFSDK1"));
    FoxitPDFSDK1->setLinkFramesVisible(true);
    setCentralWidget(FoxitPDFSDK1);
    PdfToolBar = new TPdfToolBar(FoxitPDFSDK1, this);
    addToolBar(Qt::TopToolBarArea, PdfToolBar);
    // `handled` is set only when this window has dealt with the link; otherwise it is left as it
    // was, and following the link is up to the view.
    connect(FoxitPDFSDK1, &PdfView::linkActivated, this, [this](const PdfLink& link, bool* handled) {
        if (FoxitPDFSDK1HyperLink(link)) *handled = true;
    });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Fires once, 200 ms after FormShow starts it, so the event loop gets its turn before a
    // download or an opening begins.
    Timer1->setSingleShot(true);
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, &TPPDFViewer::Timer1Timer);

    ApplyDownloadLimitSetting();

    // Back and forward, through pages and across the files links opened here.
    PdfToolBar->addSeparator();
    actBack = PdfToolBar->addAction(QStringLiteral("Back"), this, &TPPDFViewer::GoBack);
    actBack->setObjectName(QStringLiteral("actBack"));
    actBack->setShortcuts(StandardKeys(QKeySequence::Back, QKeySequence(Qt::ALT | Qt::Key_Left)));
    actForward = PdfToolBar->addAction(QStringLiteral("Forward"), this, &TPPDFViewer::GoForward);
    actForward->setObjectName(QStringLiteral("actForward"));
    actForward->setShortcuts(StandardKeys(QKeySequence::Forward, QKeySequence(Qt::ALT | Qt::Key_Right)));
    // Close the window and quit, with the desktop's keys.
    actClose = new QAction(QStringLiteral("Close"), this);
    actClose->setObjectName(QStringLiteral("actClose"));
    actClose->setShortcuts(StandardKeys(QKeySequence::Close, QKeySequence(Qt::CTRL | Qt::Key_W)));
    connect(actClose, &QAction::triggered, this, &QWidget::close);
    actQuit = new QAction(QStringLiteral("Quit"), this);
    actQuit->setObjectName(QStringLiteral("actQuit"));
    actQuit->setShortcuts(StandardKeys(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    connect(actQuit, &QAction::triggered, this, [] { QApplication::closeAllWindows(); });
    // These two have no button, so they must be added to the window itself: a shortcut works only
    // for an action that belongs to a widget.
    for (QAction* a : {actClose, actQuit}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    connect(FoxitPDFSDK1, &PdfView::historyChanged, this, &TPPDFViewer::UpdateHistoryActions);
    connect(FoxitPDFSDK1, &PdfView::documentChanged, this, &TPPDFViewer::DocumentShown);
    connect(FoxitPDFSDK1, &PdfView::openFinished, this, &TPPDFViewer::ViewOpenFinished);
    // The page is noted only for the file already recorded. A page change reported for a new file
    // before DocumentShown has run would otherwise overwrite the place remembered in the old one.
    connect(FoxitPDFSDK1, &PdfView::currentPageChanged, this, [this](int page) {
        if (FoxitPDFSDK1->fileName() == m_shownFile.File) m_shownFile.Page = page;
    });
    UpdateHistoryActions();

    m_messages = new TViewerMessageServer(this, QString::fromLatin1(kViewerWindowClass), this);
    // The close message closes the viewers started from this one too.
    m_messages->SetHandler([this](int message, qint64, qint64 lParam) {
        if (message != WM_CLOSE_PDF_VIEWER_MESSAGE || lParam != kClosePDFViewerLParam) return;
        if (!m_startedCaptions.isEmpty()) {
            // Asked beside the window, which keeps answering meanwhile (a viewer started from it
            // may be in this process too).
            const QStringList captions = m_startedCaptions;
            // The list is copied for the worker, because this thread goes on handling events in
            // the nested loop and may change m_startedCaptions. The finish signal is connected
            // before the start, as one sent earlier would be lost.
            TWorker closing;
            QEventLoop wait;
            connect(&closing, &TWorker::finished, &wait, &QEventLoop::quit);
            closing.Start([captions](TWorker&) { CloseViewerWindows(captions); });
            wait.exec();
        }
        // This window closes last, once the worker has ended.
        close();
    });
    QString error;
    // Without the message server the viewer still works; it just cannot be closed by message, so
    // the failure is only logged.
    if (!m_messages->Listen(&error))
        WriteLog(QStringLiteral("The PDF viewer cannot take the close message: %1").arg(error));
}

TPPDFViewer::~TPPDFViewer() = default;

QString TPPDFViewer::ViewerProgram() { return GetAppDir() + QStringLiteral("CorvanePDFViewer"); }

// The default limit stays in force when the settings file is absent, the setting is not found, or
// its value is not a positive number in range.
void TPPDFViewer::ApplyDownloadLimitSetting()
{
    qint64 limit = kDefaultHttpDownloadLimit;
    QFile file(paths::ResolveCaseInsensitive(GetSystemDir() + QStringLiteral("UserSettings.xml")));
    if (QFileInfo(file.fileName()).isFile() && file.open(QIODevice::ReadOnly)) {
        QXmlStreamReader reader(&file);
        // The setting is a child of the root element.
        int depth = 0;
        while (!reader.atEnd()) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (token == QXmlStreamReader::EndElement) --depth;
            if (token != QXmlStreamReader::StartElement) continue;
            ++depth;
            // The root element is at depth 1 and its children at 2, so an element of the same name
            // further down is not taken for the setting.
            if (depth == 2 && reader.name() == QLatin1String("DOWNLOAD_MAX_MB")) {
                bool ok = false;
                const qint64 mb = reader.readElementText().trimmed().toLongLong(&ok);
                // readElementText has already read past the end tag, so the loop will not see it
                // and the depth is lowered here.
                --depth;
                // The upper bound keeps the product within 64 bits: less than 2^40 megabytes is
                // less than 2^60 bytes. A setting of 50 gives 52428800 bytes.
                if (ok && mb > 0 && mb < (qint64(1) << 40)) limit = mb * 1024 * 1024;
                break;
            }
        }
    }
    SetHttpDownloadLimit(limit);
}

// Made afresh from the fields at each call, so a result reflects the fields as they are then; one
// kept from before FormShow would be out of date.
TViewerPaths TPPDFViewer::Paths() const
{
    TViewerPaths p;
    p.CallbackFnURL = CallbackFnURL;
    p.CallbackParamList = CallbackParamList;
    p.RelativePath = RelativePath;
    p.RelativePathVariable = RelativePathVariable;
    p.eCTDNum = eCTDNum;
    p.RelativeSequence = RelativeSequence;
    return p;
}

void TPPDFViewer::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A window gets a show event each time it is shown again, and running FormShow twice would
    // read the argument and start the opening anew.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TPPDFViewer::FormShow()
{
    // The length test below matters for a lone quotation mark, which is both the first and the
    // last character.
    QString argument = m_argument;
    // A quoted path (as a Windows command line passes it) is taken without its quotes.
    if (argument.size() >= 2 && argument.startsWith(QLatin1Char('"')) && argument.endsWith(QLatin1Char('"')))
        argument = argument.mid(1, argument.size() - 2);

    if (argument.endsWith(QLatin1String(".onw"))) {
        const TOpenInNewWindowInfo info = ReadOpenInNewWindowInfo(argument);
        if (info.FileStatus == TOnwFile::Refused) {
            // A device, a pipe or a file of megabytes is no hand-off file: nothing is opened.
            WriteLog(QStringLiteral("The hand-off file %1 is refused: not a regular file of at most %2 bytes.")
                         .arg(ElideShownText(argument))
                         .arg(TOnwFile::kMaxSize));
            // Returning here leaves the timer unstarted, which is what keeps anything from being
            // opened.
            setWindowTitle(OriginalCap + QStringLiteral(" (File not found or access denied!)"));
            return;
        }
        // A hand-off file made for this launch is used once.
        if (info.FileStatus == TOnwFile::Read && IsOpenInNewWindowFileName(argument) && !QFile::remove(argument))
            WriteLog(QStringLiteral("Cannot delete the hand-off file %1.").arg(argument));
        isHandshakeMsg = info.IsHandshake;
        CallbackFnURL = info.CallbackURL;
        CachedDocPath = info.CachedPath;
        if (!CachedDocPath.isEmpty() && !CachedDocPath.endsWith(QLatin1Char('/'))
            && !CachedDocPath.endsWith(QLatin1Char('\\')))
            CachedDocPath += QLatin1Char('/');
        // CachedDocPath ends with a separator unless it is empty, so one character is cut before
        // the last folder name is taken: `/data/1234/` gives `1234`.
        QString folder = CachedDocPath;
        folder.chop(1);
        folder = paths::ToDiskPath(folder);
        ApplicationNumOrSeqNum = folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1);
        CallbackParamList = info.ParamList;
        RelativePath = info.RelativePath;
        eCTDNum = info.EctdNum;
        jumpToPageIndex = info.JumpToPDFPageIndex;
        m_givenBounds = info.ApplicationFolders;
        // The key was written by the window that started this one and is the caption it expects
        // here, by which it later asks for this window to be closed.
        if (m_messages) m_messages->SetWindowKey(info.WindowKey);
        setWindowTitle(ViewerWindowCaptionFor(RelativePath));
        RelativePathVariable = TViewerPaths::RelativePathVariableOf(RelativePath);
        static const QString ectdKey = QStringLiteral("ectdNum=");
        // The number given in the hand-off file wins. If it is blank, it is read from the callback
        // address, up to the next "&" or the end: `ectdNum=12&x=1` gives `12`.
        const int at = int(CallbackFnURL.indexOf(ectdKey, 0, Qt::CaseInsensitive));
        if (eCTDNum.trimmed().isEmpty() && at >= 0) {
            const QString rest = CallbackFnURL.mid(at + ectdKey.size());
            eCTDNum = rest.left(rest.indexOf(QLatin1Char('&')) < 0 ? rest.size() : rest.indexOf(QLatin1Char('&')));
        }
    } else {
        setWindowTitle(ViewerWindowCaptionFor(argument));
        RelativePath = argument;
        RelativePathVariable = argument;
    }
    // Must come after the other path fields are set, because Paths() copies them. The first four
    // characters of the relative path are taken as the sequence.
    RelativeSequence = Paths().GetRelativePath(RelativePath).left(4);
    Timer1->start();
}

void TPPDFViewer::warn(const QString& text, bool error)
{
    TalveraMessageDlg(text, ViewerCaption(), error ? mtError : mtWarning, {mbOK}, true);
}

// m_opening is filled before the reading starts, because ViewOpenFinished recognises this opening
// by it. `shellTarget` is used when the document has to go to another program, `shownName` in
// messages.
void TPPDFViewer::openLocal(const QString& fileName, const QString& shellTarget, const QString& shownName)
{
    // Read on a worker: the window shows that it is loading and stays responsive.
    m_opening = {fileName, shellTarget, shownName};
    FoxitPDFSDK1->openInBackground(fileName);
}

void TPPDFViewer::ViewOpenFinished(bool opened)
{
    // The view reports all its openings through this one signal. A step through the file history
    // is told by m_fileStep, and StepFiles does not start one while m_opening is set, so the two
    // cannot be mixed up. With neither set, the opening was not started by this window's own
    // methods and needs nothing here.
    if (!m_fileStep.Target.File.isEmpty()) {
        FileStepFinished(opened);
        return;
    }
    if (m_opening.File.isEmpty()) return;
    const Opening opening = m_opening;
    if (!opened) {
        const PdfLoadFailure failure = FoxitPDFSDK1->loadFailure();
        // m_opening stays set while another attempt runs, so its result comes back here, and a
        // wrong password leads to the question again. Cancelling ends the opening without an error
        // message.
        if (failure == PdfLoadFailure::NeedsPassword || failure == PdfLoadFailure::WrongPassword) {
            QString password;
            if (AskPdfPassword(this, opening.Shown, failure == PdfLoadFailure::WrongPassword, &password)) {
                FoxitPDFSDK1->openInBackground(opening.File, password);
                return;
            }
            m_opening = Opening();
            return;
        }
        // Cleared before the message is shown: the opening is over, and a value left behind would
        // make StepFiles refuse every later step.
        m_opening = Opening();
        WriteLog(QStringLiteral("The PDF viewer cannot open %1: %2").arg(opening.File, FoxitPDFSDK1->errorText()));
        warn(CannotOpenText(opening.Shown));
        return;
    }
    m_opening = Opening();
    const QString fileName = opening.File;
    const QString shellTarget = opening.ShellTarget;
    m_localFile = fileName;
    if (FoxitPDFSDK1->pageText(0).contains(QLatin1String(kPlaceholderPageText), Qt::CaseInsensitive)) {
        // Only a full reader shows this document.
        DesktopServices* desktop = DesktopServices::instance();
        // In hand-off mode the target is the document's address, in local mode it is the file path
        // itself, so the prefix decides between browser and desktop program.
        if (shellTarget.startsWith(QLatin1String("http"), Qt::CaseInsensitive))
            desktop->openWebAddress(shellTarget);
        else
            desktop->openFile(fileName);
        close();
        return;
    }
    // An index of -1, meaning no page was asked for, or one past the end leaves the view on the
    // page it opened with.
    if (jumpToPageIndex >= 0 && jumpToPageIndex < FoxitPDFSDK1->pageCount()) FoxitPDFSDK1->goToPage(jumpToPageIndex);
}

void TPPDFViewer::Timer1Timer()
{
    Timer1->stop();
    if (RelativePath.isEmpty()) return;
    try {
        if (isHandshakeMsg) {
            FoxitPDFSDK1->close();
            const QString rel = Paths().GetRelativePath(RelativePath);
            const QString target = shellURL(RelativePath);
            // An empty path here means there is no cache folder. The download is then skipped and
            // `ok` stays false, which leads to the message below.
            const QString local = cacheFileFor(RelativePath, rel);
            bool ok = false;
            if (!local.isEmpty()) {
                // Looks at the file at each call, so the same test serves for the copy found in
                // the cache and for the one just downloaded over it.
                auto isPdf = [&local] { return GetFileType(local).contains(QLatin1String(".pdf")); };
                // A usable copy in the cache spares the download; an empty file does not count as
                // one.
                ok = QFileInfo(local).isFile() && QFileInfo(local).size() > 0 && isPdf();
                if (!ok && DownloadFileByUrl(RelativePath, local)) {
                    ok = isPdf();
                    // Only a PDF is kept: whatever else the server sent goes again.
                    if (!ok) {
                        WriteLog(QStringLiteral("The PDF viewer did not keep the reply for %1: it is not a PDF.")
                                     .arg(ElideShownText(rel)));
                        RemoveDownload(local);
                    }
                }
                if (ok) openLocal(local, target, rel);
            }
            if (!ok) warn(CannotOpenText(rel));
        } else {
            const QString file = paths::ResolveCaseInsensitive(paths::ToDiskPath(RelativePath));
            if (!QFileInfo(file).isFile()) {
                setWindowTitle(OriginalCap + QStringLiteral(" (File not found or access denied!)"));
                return;
            }
            // The document's links stay in its application.
            LinkBounds = UsableLinkBounds(m_givenBounds, file);
            if (LinkBounds.isEmpty()) LinkBounds = QStringList{DefaultLinkBound(file)};
            FoxitPDFSDK1->setLinkBounds(LinkBounds);
            FoxitPDFSDK1->close();
            openLocal(file, file, file);
        }
    } catch (const std::exception& e) {
        // An exception must not leave a slot and pass through Qt's event loop, so it ends here in
        // the log.
        WriteLog(QStringLiteral("The PDF viewer failed to open %1: %2")
                     .arg(ElideShownText(MaskedURL(RelativePath)), QString::fromUtf8(e.what())));
    }
}

QString TPPDFViewer::cacheFileFor(const QString& url, const QString& rel) const
{
    const QString root = GetViewerCacheDir();
    if (root.isEmpty()) {
        WriteLog(QStringLiteral("The PDF viewer has no cache folder to download into."));
        return QString();
    }
    // One folder per address (session ids left out, so that a later session finds the copy).
    const QByteArray key =
        QCryptographicHash::hash(MaskedURL(url).toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    // The folder name is the first 32 hex digits of the digest, that is 16 of its 32 bytes. It
    // keeps files of the same name from different addresses apart. `root` is joined without a
    // separator, so it has to end with one.
    return root + QString::fromLatin1(key) + QLatin1Char('/') + SafeFileName(rel);
}

// Returns false for every failure instead of throwing, so callers need only test the result. The
// file's folder is made first, since the download writes straight into it.
bool TPPDFViewer::DownloadFileByUrl(const QString& StrUrl, const QString& LocalFileName)
{
    try {
        if (!QDir().mkpath(QFileInfo(LocalFileName).absolutePath())) return false;
        return HttpPostToFile(StrUrl, LocalFileName);
    } catch (const EHttpError& e) {
        WriteLog(QStringLiteral("The PDF viewer could not download %1: %2")
                     .arg(ElideShownText(MaskedURL(StrUrl)), e.Message()));
        // A folder made for this download goes when nothing came.
        if (!QFileInfo::exists(LocalFileName)) QDir().rmdir(QFileInfo(LocalFileName).absolutePath());
        // A timeout is recognised by the wording of the error alone; if that text changes, the
        // user no longer gets this message.
        if (e.Message().contains(QLatin1String("timeout"), Qt::CaseInsensitive)
            || e.Message().contains(QLatin1String("timed out"), Qt::CaseInsensitive))
            warn(QStringLiteral("Downloading the file timeout! ") + QStringLiteral("\r\n")
                 + ElideShownText(MaskedURL(StrUrl)));
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

QString TPPDFViewer::shellURL(const QString& url) const
{
    QString result = url;
    const QString r = Paths().GetRelativePath(url);
    // When the relative path is the whole address there is no separate part to encode, and only
    // the blanks are replaced below.
    if (r.trimmed() != url.trimmed()) {
        QString encoded = EncodeRelativePath(r);
        // Backslashes stay as they are in the path, so the ones turned into %5C by the encoding
        // are put back: `a%20b%5Cc.pdf` becomes `a%20b\c.pdf`.
        encoded.replace(QLatin1String("%5C"), QLatin1String("\\"), Qt::CaseInsensitive);
        result.replace(r, encoded, Qt::CaseInsensitive);
    }
    result.replace(QLatin1Char(' '), QLatin1String("%20"));
    return result;
}

QString TPPDFViewer::WriteOpenInNewWindowInfo(const QString& target, TDesktopOrGlimmer where)
{
    TOpenInNewWindowInfo info;
    // A window on a server document passes on the callback data with which the new one can build
    // addresses. A window on a local file passes its link bounds instead, so the new one starts
    // from the same limits.
    if (where == dorGlimmer) {
        info.CallbackURL = CallbackFnURL;
        info.ParamList = CallbackParamList;
        info.IsHandshake = true;
    }
    info.CachedPath = CachedDocPath;
    info.RelativePath = target;
    info.EctdNum = eCTDNum;
    info.JumpToPDFPageIndex = jumpToPageIndex;
    if (where == dorDesktop) info.ApplicationFolders = LinkBounds;
    // The new window is known by the caption it starts with (StartedViewerCaptions).
    info.WindowKey = ViewerWindowCaptionFor(target);
    // Never the folder a hand-off file named: the viewer's own cache folder.
    QString folder = GetConfigFileDir();
    if (where == dorGlimmer && !GetViewerCacheDir().isEmpty()) folder = GetViewerCacheDir();
    QString error;
    const QString file = ::WriteOpenInNewWindowInfo(info, folder, &error);
    // The empty name is also returned, and OpenPDFInNewWindow then starts no program.
    if (file.isEmpty()) WriteLog(QStringLiteral("Cannot write the hand-off file in %1: %2").arg(folder, error));
    return file;
}

void TPPDFViewer::OpenPDFInNewWindow(const QString& PDFFileName)
{
    DesktopServices* desktop = DesktopServices::instance();
    const QString exe = ViewerProgram();
    // Without the viewer program the target goes to the browser or to the desktop's program for
    // the file.
    if (!QFileInfo(exe).isFile()) {
        if (PDFFileName.startsWith(QLatin1String("http"), Qt::CaseInsensitive))
            desktop->openWebAddress(PDFFileName);
        else
            desktop->openFile(PDFFileName);
        return;
    }
    const QString file = WriteOpenInNewWindowInfo(PDFFileName, isHandshakeMsg ? dorGlimmer : dorDesktop);
    if (!file.isEmpty() && desktop->startProgram(exe, {file})) {
        const QString caption = ViewerWindowCaptionFor(PDFFileName);
        // Noted only after a successful start and once per caption, as the close message uses this
        // list to find the windows to close.
        if (!m_startedCaptions.contains(caption)) m_startedCaptions << caption;
    }
}

void TPPDFViewer::DocumentShown()
{
    const QString now = FoxitPDFSDK1->isOpen() ? FoxitPDFSDK1->fileName() : QString();
    // A closed view and a file already recorded change nothing, so closing the view before an
    // opening leaves no trace in the history.
    if (now.isEmpty() || now == m_shownFile.File) return;
    // Another file in this window (a link the view followed itself): it is named in the caption,
    // and the file before is kept for Back.
    if (!m_shownFile.File.isEmpty() && !m_steppingFiles) {
        // Not done during a step through the history, because FileStepFinished files the place
        // itself and it would be entered twice. Opening a new file drops the forward list, as a
        // browser does.
        m_fileBack.append(m_shownFile);
        m_fileForward.clear();
    }
    // Asked before m_shownFile is overwritten. The first document keeps the caption FormShow gave
    // the window.
    const bool first = m_shownFile.File.isEmpty();
    m_shownFile = {now, FoxitPDFSDK1->currentPage()};
    if (!first) setWindowTitle(ViewerWindowCaptionFor(now));
    UpdateHistoryActions();
}

void TPPDFViewer::UpdateHistoryActions()
{
    if (actBack) actBack->setEnabled(FoxitPDFSDK1->canGoBack() || !m_fileBack.isEmpty());
    if (actForward) actForward->setEnabled(FoxitPDFSDK1->canGoForward() || !m_fileForward.isEmpty());
}

// With A left for B, Back takes A from the back list and remembers B with its page; once A is
// open, B goes to the forward list. Nothing is filed before the opening has succeeded.
void TPPDFViewer::StepFiles(bool Back)
{
    QList<ShownFile>& from = Back ? m_fileBack : m_fileForward;
    // One step at a time; an opening under way ends first.
    if (from.isEmpty() || !m_fileStep.Target.File.isEmpty() || !m_opening.File.isEmpty()) return;
    const ShownFile target = from.takeLast();
    m_fileStep = {Back, target, ShownFile{FoxitPDFSDK1->fileName(), FoxitPDFSDK1->currentPage()}};
    m_steppingFiles = true;
    // Set before the opening starts, so that the page is known by the time the document arrives.
    FoxitPDFSDK1->setPendingPage(target.Page);
    // Read on a worker: the window stays served and shows that it is loading; the document shown
    // stays until the other one is there.
    FoxitPDFSDK1->openInBackground(target.File);
    UpdateHistoryActions();
}

void TPPDFViewer::FileStepFinished(bool opened)
{
    const FileStep step = m_fileStep;
    m_fileStep = FileStep();
    m_steppingFiles = false;
    if (!opened) {
        // The page meant for the file that failed is withdrawn, or it could be applied to the next
        // document. The file itself has already been taken off its list and is not put back.
        FoxitPDFSDK1->setPendingPage(-1);
        warn(CannotOpenText(step.Target.File));
        UpdateHistoryActions();
        return;
    }
    (step.Back ? m_fileForward : m_fileBack).append(step.Here);
    UpdateHistoryActions();
}

void TPPDFViewer::GoBack()
{
    // Places within the view's own history come first; only when none is left does the window
    // change to another file.
    if (FoxitPDFSDK1->canGoBack())
        FoxitPDFSDK1->goBack();
    else
        StepFiles(true);
    UpdateHistoryActions();
}

void TPPDFViewer::GoForward()
{
    // The mirror image of GoBack: the view's own places first, then the files stepped back from.
    if (FoxitPDFSDK1->canGoForward())
        FoxitPDFSDK1->goForward();
    else
        StepFiles(false);
    UpdateHistoryActions();
}

void TPPDFViewer::rebase(QString* rel, QString* url) const
{
    // 1. Parts are taken off the end until what is left begins the callback address.
    QString rest = *url;
    QString tail;
    for (;;) {
        const int at = int(std::max(rest.lastIndexOf(QLatin1Char('\\')), rest.lastIndexOf(QLatin1Char('/'))));
        if (at < 0) break;
        // Each part is joined with "/" whichever separator it had, so that counting the slashes
        // below gives the number of parts taken off.
        tail = QLatin1Char('/') + rest.mid(at + 1) + tail;
        rest.truncate(at);
        if (CallbackFnURL.startsWith(rest, Qt::CaseInsensitive)) break;
    }
    // 2. One folder of the own document's path per part taken off.
    QString own = Paths().GetRelativePath(RelativePath);
    for (int i = 0; i < tail.count(QLatin1Char('/')); ++i) {
        const int at = int(own.lastIndexOf(QLatin1Char('\\')));
        // The own path may have fewer folders than parts were taken off; its first part then
        // stays.
        if (at < 0) break;
        own.truncate(at);
    }
    *rel = WithBackslashes(own + tail);
    *url = Paths().GetJumpToURL(CallbackFnURL, *rel);
}

bool TPPDFViewer::FoxitPDFSDK1HyperLink(const PdfLink& link)
{
    if (link.type == QLatin1String("gotor")) {
        // The target as written in the document, joined onto the document's folder.
        QString target = link.targetPath;
        if (target.isEmpty()) {
            // Split at the last colon, so that the one after a drive letter is kept: `C:\a.pdf:3`
            // gives `C:\a.pdf`.
            const int colon = int(link.data.lastIndexOf(QLatin1Char(':')));
            target = colon < 0 ? link.data : link.data.left(colon);
        }
        return followGoToR(target, link.fileName, link.destPageIndex, link.destName);
    }
    if (link.type == QLatin1String("launch") && isHandshakeMsg) {
        return followLaunch(link.fileName.isEmpty() ? link.targetPath : link.fileName);
    }
    return false; // within the document, web links, and launch links in local mode: the view's own
}

// Returns true in every case, also when the target is absent or refused, so that the view does not
// go on to follow the link by itself.
bool TPPDFViewer::followGoToR(const QString& target, const QString& fileName, int destPage, const QString& destName)
{
    // Kept in the field because WriteOpenInNewWindowInfo takes the page for the new window from
    // there.
    jumpToPageIndex = destPage;
    if (!isHandshakeMsg) {
        const QString file = paths::ResolveCaseInsensitive(target);
        if (!QFileInfo(file).isFile()) {
            warn(CannotOpenText(target));
            return true;
        }
        // Tested on the resolved path and before the file is read, so a document outside the
        // bounds is not even loaded to look up a destination.
        if (!IsInsideLinkBounds(file, LinkBounds)) {
            WriteLog(QStringLiteral("PDF viewer: the link to %1 leads outside the application; not followed.")
                         .arg(ElideShownText(file)));
            warn(CannotOpenText(target));
            return true;
        }
        if (EndsWithPdf(file)) {
            // A named destination is known only inside its document: read it there.
            if (jumpToPageIndex < 0 && !destName.isEmpty()) {
                QString error;
                // If the document cannot be loaded here, the index stays negative and the new
                // window is started without a page to go to.
                if (const auto document = PdfViewDocument::load(file, &error))
                    jumpToPageIndex = document->destinationPageIndex(destName);
            }
            OpenPDFInNewWindow(file);
        } else {
            DesktopServices::instance()->openFile(file);
        }
        return true;
    }

    // Hand-off mode: the target's path relative to the application, then its address.
    const QString ownFolder = TViewerPaths::FolderPart(RelativePathVariable);
    QString rel;
    if (StartsRelative(fileName)) {
        // The leading backslash makes the own folder absolute for the resolving, and mid(1) takes
        // it off again: `0001\m1` with `..\m2\a.pdf` gives `0001\m2\a.pdf`.
        rel = GetAbsolutePathEx(QLatin1Char('\\') + ownFolder, fileName).mid(1);
    } else {
        const QString written = fileName.isEmpty() ? target : fileName;
        rel = Paths().GetRelativePath(written);
        // A path that begins with a four-character sequence number and has a folder already starts
        // at the application. Others are resolved against the folder of the document shown. The
        // length is tested first because left(4) of a shorter text would be the whole text.
        if (rel.size() < 4 || !IsSequenceNum(rel.left(4)) || !rel.contains(QLatin1Char('\\')))
            rel = GetAbsolutePathEx(QLatin1Char('\\') + ownFolder, WithBackslashes(written)).mid(1);
    }
    rel = WithBackslashes(rel);
    QString url = Paths().GetJumpToURL(CallbackFnURL, rel);
    // Without that parameter the address was not built around the relative path, so both are
    // worked out again from the callback address.
    if (!url.contains(QLatin1String("relativepath="), Qt::CaseInsensitive)) rebase(&rel, &url);
    WriteLog(QStringLiteral("PDF viewer link to %1").arg(MaskedURL(url)));
    // A PDF goes to another viewer window, other kinds to the browser. An address that is not
    // allowed is not opened, and the log line above is then the only trace.
    if (EndsWithPdf(rel))
        OpenPDFInNewWindow(url);
    else if (DesktopServices::isAllowedWebAddress(shellURL(url)))
        DesktopServices::instance()->openWebAddress(shellURL(url));
    return true;
}

// Reached in hand-off mode only. Like followGoToR it returns true in every case, so a launch that
// fails or is refused is not tried again by the view.
bool TPPDFViewer::followLaunch(const QString& written)
{
    const QString ownFolder = TViewerPaths::FolderPart(RelativePathVariable);
    QString rel;
    // A path that starts with two separators names a network share, and GetRelativePath reduces it
    // to its part within the application.
    if (written.startsWith(QLatin1String("\\\\")) || written.startsWith(QLatin1String("//"))) {
        rel = Paths().GetRelativePath(written);
    } else if (StartsRelative(written) || !written.contains(QLatin1Char('\\')) || !IsSequenceNum(written.left(4))) {
        rel = GetAbsolutePathEx(QLatin1Char('\\') + ownFolder, written).mid(1);
    } else {
        rel = written;
    }
    rel = WithBackslashes(rel);
    QString url = Paths().GetJumpToURL(CallbackFnURL, rel);
    if (!url.contains(QLatin1String("relativepath="), Qt::CaseInsensitive)) rebase(&rel, &url);
    if (EndsWithPdf(rel)) {
        OpenPDFInNewWindow(url);
        return true;
    }
    // Other kinds are fetched into the cache first, because their type is judged from the
    // downloaded copy before anything is opened.
    const QString cacheFile = cacheFileFor(url, rel);
    if (cacheFile.isEmpty()) return true;
    if (!DownloadFileByUrl(url, cacheFile)) return true;
    // Besides file types the result can be one of two special values: one is handled as a document
    // that was not found, and its copy is removed; the other says the file is already open, and
    // the copy stays.
    const QString kind = GetFileType(cacheFile);
    if (kind == QLatin1String(".db404html")) {
        RemoveDownload(cacheFile);
        warn(CannotOpenText(rel));
    } else if (kind == QLatin1String("IsOpening")) {
        warn(ElideShownText(rel) + QStringLiteral(", File has been opened!"));
    } else if (DesktopServices::isOpenableLaunchTarget(cacheFile)) {
        DesktopServices::instance()->openFile(cacheFile);
    } else {
        WriteLog(QStringLiteral("PDF viewer: the launch target %1 is a program or a script; not opened.")
                     .arg(ElideShownText(rel)));
        // The refused copy is deleted, so it does not remain in the cache folder.
        RemoveDownload(cacheFile);
    }
    return true;
}
