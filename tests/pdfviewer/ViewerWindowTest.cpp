// The viewer program's window, headless: the page asked for, a link to another PDF at a named
// destination opening a second viewer on that page (the program start goes to the fake desktop),
// a missing file, the close message between windows, and the tool bar's keys.

#include "common/widgets/UTalveraMessageBox.h"
#include "pdfviewer/UMain.h"
#include "support/RecordingDesktopServices.h"
#include "support/HandoffServer.h"
#include "support/TestSupport.h"
#include "viewercommon/LinkBounds.h"
#include "viewercommon/OnwFile.h"
#include "viewercommon/PdfPassword.h"
#include "viewercommon/PdfToolBar.h"
#include "viewercommon/PdfView.h"
#include "viewercommon/ViewerMessages.h"

#include "PdfBuilder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>

using ectdgen::BuildPdf;
using ectdgen::PdfDestination;
using ectdgen::PdfDocument;
using ectdgen::PdfLinkAnnotation;
using testsupport::ScopedEnv;
using testsupport::WriteFile;

// This file's own helpers and tests, apart from those of the files compiled with it.
namespace viewer_window_test {

namespace {

using Action = PdfLinkAnnotation::Action;

// A private program folder (holding a stand-in viewer program), per-user folder and socket
// folder for each test.
struct ViewerFixture : ::testing::Test {
    QTemporaryDir dir;
    ScopedEnv appDir{"CORVANE_APP_DIR", dir.filePath("app")};
    ScopedEnv appData{"APPDATA", dir.filePath("appdata")};
    ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.filePath("run")};
    ScopedEnv home{"HOME", dir.filePath("home")};
    RecordingDesktopServices desktop;
    QStringList messages;

    QString savedCurrent = QDir::currentPath();

    void SetUp() override
    {
        // The viewer names documents relative to its current folder when they share one; the
        // tests must not depend on where the checkout and the temporary folders happen to lie, so
        // they run from a folder that shares no more than the root with the temporary one.
        ASSERT_TRUE(QDir::setCurrent(QStringLiteral("/usr/share")));
        ASSERT_TRUE(QDir().mkpath(dir.filePath("run")));
        ASSERT_TRUE(WriteFile(dir.filePath("app/CorvanePDFViewer"), "#!/bin/false\n"));
        SetMessageDlgPresenter([this](const QString& msg, const QString& title, TMsgDlgType, const TMsgDlgButtons&) {
            messages << title + QStringLiteral(": ") + msg;
            return int(mrOk);
        });
    }
    void TearDown() override
    {
        SetMessageDlgPresenter({});
        QDir::setCurrent(savedCurrent);
    }

    QString pdf(const QString& name, int pages, QList<PdfDestination> destinations = {},
                QList<PdfLinkAnnotation> links = {})
    {
        PdfDocument doc;
        doc.title = QFileInfo(name).baseName();
        doc.pages = pages;
        doc.destinations = destinations;
        doc.links = links;
        const QString path = dir.filePath(name);
        return WriteFile(path, BuildPdf(doc)) ? path : QString();
    }

    // The viewer's own download folder below the test's home folder.
    QString viewerCache() const { return dir.filePath("home/.cache/eCTDCache/viewer"); }

    QList<RecordingDesktopServices::Call> calls(const QString& name) const
    {
        QList<RecordingDesktopServices::Call> found;
        for (const auto& call : desktop.calls)
            if (call.name == name) found << call;
        return found;
    }
};

// Waits until the viewer's first tick has run.
bool Opened(TPPDFViewer& viewer)
{
    viewer.show();
    for (int i = 0; i < 100 && (viewer.Timer1->isActive() || !viewer.isVisible()); ++i) QTest::qWait(20);
    // The document is read on a worker after the first tick.
    for (int i = 0; i < 500 && viewer.IsOpening(); ++i) QTest::qWait(10);
    return !viewer.Timer1->isActive() && viewer.FoxitPDFSDK1->isOpen();
}

QPoint LinkCentre(const PdfView& view, const PdfLink& link)
{
    const QRect page = view.pageGeometry(link.pageIndex);
    return QPoint(page.x() + int(link.area.center().x() * page.width()),
                  page.y() + int(link.area.center().y() * page.height()));
}

int ModeOf(const QString& path)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 0777);
}

} // namespace

TEST_F(ViewerFixture, OpensAHandOffFileAtThePageAskedForAndDeletesTheFile)
{
    const QString file = pdf("subs/0001/m1/a.pdf", 5);
    struct Case {
        int jump;
        int expectedPage;
    };
    for (const Case c : {Case{3, 3}, Case{0, 0}, Case{-1, 0}, Case{5, 0}, Case{99, 0}}) {
        TOpenInNewWindowInfo info;
        info.RelativePath = file;
        info.JumpToPDFPageIndex = c.jump;
        const QString onw = WriteOpenInNewWindowInfo(info, dir.filePath("appdata"));
        ASSERT_FALSE(onw.isEmpty());
        TPPDFViewer viewer(onw);
        ASSERT_TRUE(Opened(viewer)) << c.jump;
        EXPECT_EQ(viewer.FoxitPDFSDK1->currentPage(), c.expectedPage) << c.jump;
        EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Talvera Corvane PDF Viewer - ") + file);
        EXPECT_EQ(viewer.RelativeSequence, QStringLiteral("0001"));
        EXPECT_FALSE(QFileInfo::exists(onw)) << "the hand-off file is used once";
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(ViewerFixture, APlainPathOpensInLocalModeAndAnOnwInCapitalsIsAPath)
{
    const QString file = pdf("plain.pdf", 2);
    TPPDFViewer viewer(QLatin1Char('"') + file + QLatin1Char('"'));
    ASSERT_TRUE(Opened(viewer));
    EXPECT_FALSE(viewer.isHandshakeMsg);
    EXPECT_EQ(viewer.FoxitPDFSDK1->currentPage(), 0);

    // ".ONW" is not a hand-off file: the viewer takes it as the PDF to show, which it is not.
    TOpenInNewWindowInfo info;
    info.RelativePath = file;
    const QString onw = WriteOpenInNewWindowInfo(info, dir.filePath("appdata"));
    const QString upper = onw.left(onw.size() - 4) + QStringLiteral(".ONW");
    ASSERT_TRUE(QFile::rename(onw, upper));
    TPPDFViewer other(upper);
    EXPECT_FALSE(Opened(other));
    EXPECT_FALSE(other.isHandshakeMsg);
    EXPECT_EQ(other.windowTitle(), QStringLiteral("Talvera Corvane PDF Viewer - ") + upper);
    EXPECT_TRUE(QFileInfo::exists(upper));
}

TEST_F(ViewerFixture, AMissingFileShowsTheCaptionAndNothingElse)
{
    TPPDFViewer viewer(dir.filePath("nowhere/absent.pdf"));
    EXPECT_FALSE(Opened(viewer));
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Talvera Corvane PDF Viewer (File not found or access denied!)"));
    EXPECT_TRUE(messages.isEmpty());

    // Without an argument nothing opens, and the caption says so.
    TPPDFViewer empty(QString{});
    EXPECT_FALSE(Opened(empty));
    EXPECT_EQ(empty.windowTitle(), QStringLiteral("Talvera Corvane PDF Viewer - "));
}

TEST_F(ViewerFixture, ALinkToANamedDestinationOfAnotherPdfOpensASecondViewerThere)
{
    const QString target = pdf("subs/0003/m3/quality.pdf", 9, {{"stability", 6}, {"specs", 2}});
    const QString source = pdf("subs/0003/m2/overview.pdf", 2, {},
                               {{Action::GoToR, "../m3/quality.pdf", 0, "stability", "to stability"},
                                {Action::GoToR, "../m3/absent.pdf", 0, "", "to nowhere"},
                                {Action::GoToR, "../m3/quality.pdf", 4, "", "to page 5"}});
    ASSERT_FALSE(target.isEmpty());
    TPPDFViewer viewer(source);
    viewer.resize(800, 600);
    ASSERT_TRUE(Opened(viewer));
    const QList<PdfLink> links = viewer.FoxitPDFSDK1->pageLinks(0);
    ASSERT_EQ(links.size(), 3);

    // The click, as the user makes it.
    QTest::mouseClick(viewer.FoxitPDFSDK1->viewport(), Qt::LeftButton, {}, LinkCentre(*viewer.FoxitPDFSDK1, links[0]));
    const auto started = calls("startProgram");
    ASSERT_EQ(started.size(), 1);
    ASSERT_EQ(started[0].arguments.size(), 2);
    EXPECT_EQ(started[0].arguments[0], TPPDFViewer::ViewerProgram());
    const QString onw = started[0].arguments[1];
    EXPECT_TRUE(onw.startsWith(dir.filePath("appdata"))) << onw.toStdString();
    EXPECT_EQ(ModeOf(onw), 0600);
    EXPECT_EQ(viewer.FoxitPDFSDK1->fileName(), source) << "the first viewer keeps its document";

    // The second viewer, started with that file, shows the destination's page.
    TPPDFViewer second(onw);
    ASSERT_TRUE(Opened(second));
    EXPECT_EQ(QFileInfo(second.FoxitPDFSDK1->fileName()).canonicalFilePath(), QFileInfo(target).canonicalFilePath());
    EXPECT_EQ(second.FoxitPDFSDK1->currentPage(), 6);
    EXPECT_FALSE(QFileInfo::exists(onw));

    // A link to a page number: the hand-off file carries it.
    desktop.calls.clear();
    viewer.FoxitPDFSDK1->activateLink(links[2]);
    ASSERT_EQ(calls("startProgram").size(), 1);
    EXPECT_EQ(ReadOpenInNewWindowInfo(calls("startProgram")[0].arguments[1]).JumpToPDFPageIndex, 4);

    // A link to a missing file: the message, and nothing started.
    desktop.calls.clear();
    viewer.FoxitPDFSDK1->activateLink(links[1]);
    EXPECT_TRUE(desktop.calls.isEmpty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(
        QStringLiteral("Talvera Corvane PDF Viewer: File not found or access denied when tried to open ")));
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("absent.pdf !"))) << messages[0].toStdString();
}

TEST_F(ViewerFixture, WithoutTheViewerProgramTheDesktopOpensTheLinkedPdf)
{
    QFile::remove(dir.filePath("app/CorvanePDFViewer"));
    const QString target = pdf("t/target.pdf", 2);
    const QString source = pdf("t/source.pdf", 1, {}, {{Action::GoToR, "target.pdf", 1, "", "go"}});
    TPPDFViewer viewer(source);
    ASSERT_TRUE(Opened(viewer));
    viewer.FoxitPDFSDK1->activateLink(viewer.FoxitPDFSDK1->pageLinks(0).value(0));
    ASSERT_EQ(calls("openFile").size(), 1);
    EXPECT_EQ(QFileInfo(calls("openFile")[0].arguments[0]).canonicalFilePath(), QFileInfo(target).canonicalFilePath());
    EXPECT_TRUE(calls("startProgram").isEmpty());
}

TEST_F(ViewerFixture, LaunchAndWebLinksInLocalModeStayWithTheView)
{
    ASSERT_FALSE(pdf("w/run.sh", 1).isEmpty());
    const QString source =
        pdf("w/source.pdf", 1, {},
            {{Action::Uri, "https://example.org/x", 0, "", "web"}, {Action::Launch, "run.sh", 0, "", "script"}});
    TPPDFViewer viewer(source);
    ASSERT_TRUE(Opened(viewer));
    const QList<PdfLink> links = viewer.FoxitPDFSDK1->pageLinks(0);
    ASSERT_EQ(links.size(), 2);
    viewer.FoxitPDFSDK1->activateLink(links[0]);
    viewer.FoxitPDFSDK1->activateLink(links[1]);
    ASSERT_EQ(calls("openWebAddress").size(), 1);
    EXPECT_EQ(calls("openWebAddress")[0].arguments[0], QStringLiteral("https://example.org/x"));
    EXPECT_TRUE(calls("startProgram").isEmpty());
    EXPECT_TRUE(calls("openFile").isEmpty()) << "scripts are never handed to the desktop";
}

TEST_F(ViewerFixture, TheCloseMessageClosesOnlyTheViewerWhoseCaptionMatches)
{
    const QString a = pdf("c/a.pdf", 1);
    const QString b = pdf("c/b.pdf", 1);
    TPPDFViewer first(a);
    TPPDFViewer second(b);
    ASSERT_TRUE(Opened(first));
    ASSERT_TRUE(Opened(second));
    const QString firstCaption = first.windowTitle();
    const QString secondCaption = second.windowTitle();
    second.setWindowTitle(secondCaption + QStringLiteral(" (changed)"));

    // The socket folder is the user's alone.
    const QString folder = ViewerSocketFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(ModeOf(folder), 0700);
    EXPECT_TRUE(first.MessageServer()->SocketPath().startsWith(folder + QLatin1Char('/')));

    // The main program's side runs in its own thread here (it is another process in life).
    std::atomic<int> closed{-1};
    std::atomic<bool> wrongLParamAccepted{false};
    std::atomic<bool> staleCaptionAccepted{true};
    QList<TViewerWindowInfo> found;
    const QString secondSocket = second.MessageServer()->SocketPath();
    QThread* worker = QThread::create([&] {
        found = FindViewerWindows(QString::fromLatin1(kViewerWindowClass));
        wrongLParamAccepted =
            SendViewerMessage(first.MessageServer()->SocketPath(), WM_CLOSE_PDF_VIEWER_MESSAGE, 0, 98, firstCaption);
        // Sent straight to the second window with the caption it had: it is not its caption now.
        staleCaptionAccepted =
            SendViewerMessage(secondSocket, WM_CLOSE_PDF_VIEWER_MESSAGE, 0, kClosePDFViewerLParam, secondCaption);
        closed = CloseViewerWindows({firstCaption, secondCaption});
    });
    worker->start();
    for (int i = 0; i < 250 && !worker->isFinished(); ++i) QTest::qWait(20);
    ASSERT_TRUE(worker->wait(5000));
    delete worker;
    QTest::qWait(50);

    ASSERT_EQ(found.size(), 2);
    QStringList captions;
    for (const auto& w : found) captions << w.Caption;
    EXPECT_TRUE(captions.contains(firstCaption));
    EXPECT_TRUE(captions.contains(secondCaption + QStringLiteral(" (changed)")));
    EXPECT_TRUE(wrongLParamAccepted) << "taken, but lParam 98 does not close";
    EXPECT_FALSE(staleCaptionAccepted);
    EXPECT_EQ(closed.load(), 1);
    EXPECT_FALSE(first.isVisible());
    EXPECT_TRUE(second.isVisible());
}

TEST(ViewerSocketFolder, AnExistingFolderIsMadePrivate)
{
    QTemporaryDir dir;
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path());
    const QString folder = dir.filePath("TalveraCorvane");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    EXPECT_EQ(ViewerSocketFolder(), folder);
    EXPECT_EQ(ModeOf(folder), 0700);
}

TEST_F(ViewerFixture, ToolBarAndKeysZoomAndGoToPages)
{
    const QString file = pdf("z/zoom.pdf", 6);
    TPPDFViewer viewer(file);
    viewer.resize(900, 700);
    ASSERT_TRUE(Opened(viewer));
    TPdfToolBar* bar = viewer.PdfToolBar;
    PdfView* view = viewer.FoxitPDFSDK1;
    EXPECT_EQ(bar->lblPageCount->text().trimmed(), QStringLiteral("of 6"));

    view->setZoom(100);
    auto* zoomIn = qobject_cast<QToolButton*>(bar->widgetForAction(bar->actZoomIn));
    ASSERT_NE(zoomIn, nullptr);
    QTest::mouseClick(zoomIn, Qt::LeftButton);
    EXPECT_EQ(view->zoom(), 125);
    EXPECT_EQ(bar->lblZoom->text(), QStringLiteral("125%"));

    view->setFocus();
    QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(view->zoom(), 150);
    QTest::keyClick(view, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(view->zoom(), 125);

    bar->edtPage->clear();
    QTest::keyClicks(bar->edtPage, QStringLiteral("5"));
    QTest::keyClick(bar->edtPage, Qt::Key_Return);
    EXPECT_EQ(view->currentPage(), 4);
    EXPECT_EQ(bar->edtPage->text(), QStringLiteral("5"));
}

TEST_F(ViewerFixture, CtrlWAndCtrlQCloseTheWindowFromTheDocument)
{
    const QString file = pdf("k/keys.pdf", 2);
    for (const QKeyCombination key : {Qt::CTRL | Qt::Key_W, Qt::CTRL | Qt::Key_Q}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        TPPDFViewer viewer(file);
        ASSERT_TRUE(Opened(viewer));
        viewer.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
        viewer.FoxitPDFSDK1->setFocus();
        QTest::keyClick(viewer.FoxitPDFSDK1, key.key(), key.keyboardModifiers());
        EXPECT_FALSE(viewer.isVisible());
    }
}

TEST_F(ViewerFixture, HandOffModeFetchesIntoTheCacheAndFollowsLinksThroughTheServer)
{
    testsupport::HandoffServer server;
    ASSERT_TRUE(server.isListening());
    testsupport::LogCapture log;
    const QString site = server.siteFolder() + QStringLiteral("/123456/0003/");
    PdfDocument doc;
    doc.title = QStringLiteral("Hand-off document");
    doc.pages = 4;
    doc.links = {{Action::GoToR, "../m2/other.pdf", 1, "", "to other"},
                 {Action::Launch, "../m2/evil.sh", 0, "", "script"},
                 {Action::Launch, "../m2/notes.txt", 0, "", "text"},
                 {Action::Launch, "../m2/gone.doc", 0, "", "error page"}};
    ASSERT_TRUE(WriteFile(site + "m1/doc.pdf", BuildPdf(doc)));
    PdfDocument other;
    other.title = QStringLiteral("Other");
    other.pages = 3;
    ASSERT_TRUE(WriteFile(site + "m2/other.pdf", BuildPdf(other)));
    ASSERT_TRUE(WriteFile(site + "m2/evil.sh", "#!/bin/sh\necho run\n"));
    ASSERT_TRUE(WriteFile(site + "m2/notes.txt", "plain notes\n"));
    ASSERT_TRUE(WriteFile(site + "m2/gone.doc", "<!DOCTYPE html><html><body>No such document</body></html>"));

    const QString callback = server.callbackUrl(QStringLiteral("get-document"));
    const QString cache = dir.filePath("cache/123456");
    auto handOff = [&](const QString& relative, int page) {
        TOpenInNewWindowInfo info;
        info.IsHandshake = true;
        info.CallbackURL = callback;
        info.ParamList = {QStringLiteral("relativepath")};
        info.CachedPath = cache;
        info.RelativePath = QString(callback).replace(QStringLiteral("{1}"), relative);
        info.EctdNum = QStringLiteral("123456");
        info.JumpToPDFPageIndex = page;
        return WriteOpenInNewWindowInfo(info, dir.filePath("appdata"));
    };

    TPPDFViewer viewer(handOff(QStringLiteral("0003\\m1\\doc.pdf"), 2));
    ASSERT_TRUE(Opened(viewer)) << messages.join('\n').toStdString();
    EXPECT_TRUE(viewer.isHandshakeMsg);
    EXPECT_EQ(viewer.ApplicationNumOrSeqNum, QStringLiteral("123456"));
    // The copy lies in the viewer's own cache folder under a name the viewer made, not in the
    // folder the hand-off file names.
    EXPECT_TRUE(viewer.LocalFileName().startsWith(viewerCache() + QLatin1Char('/')))
        << viewer.LocalFileName().toStdString();
    EXPECT_EQ(QFileInfo(viewer.LocalFileName()).fileName(), QStringLiteral("doc.pdf"));
    EXPECT_EQ(viewer.FoxitPDFSDK1->currentPage(), 2);
    EXPECT_EQ(server.requestsTo(QStringLiteral("get-document")).size(), 1);

    // A go-to link: a new viewer for the server's address of the target, its file in the cache.
    const QList<PdfLink> links = viewer.FoxitPDFSDK1->pageLinks(0);
    ASSERT_EQ(links.size(), 4);
    viewer.FoxitPDFSDK1->activateLink(links[0]);
    ASSERT_EQ(calls("startProgram").size(), 1);
    const QString onw = calls("startProgram")[0].arguments.value(1);
    EXPECT_TRUE(onw.startsWith(viewerCache() + QLatin1Char('/'))) << onw.toStdString();
    const TOpenInNewWindowInfo next = ReadOpenInNewWindowInfo(onw);
    EXPECT_TRUE(next.IsHandshake);
    EXPECT_TRUE(next.RelativePath.endsWith(QStringLiteral("relativepath=0003\\m2\\other.pdf")))
        << next.RelativePath.toStdString();
    EXPECT_EQ(next.JumpToPDFPageIndex, 1);
    TPPDFViewer second(onw);
    ASSERT_TRUE(Opened(second));
    EXPECT_TRUE(second.LocalFileName().startsWith(viewerCache() + QLatin1Char('/')));
    EXPECT_EQ(QFileInfo(second.LocalFileName()).fileName(), QStringLiteral("other.pdf"));
    EXPECT_EQ(second.FoxitPDFSDK1->currentPage(), 1);

    // Launch links: downloaded into the cache; a script is never handed on, nor kept; a text file
    // is handed on.
    desktop.calls.clear();
    viewer.FoxitPDFSDK1->activateLink(links[1]);
    viewer.FoxitPDFSDK1->activateLink(links[2]);
    ASSERT_EQ(calls("openFile").size(), 1);
    const QString notes = calls("openFile")[0].arguments[0];
    EXPECT_TRUE(notes.startsWith(viewerCache() + QLatin1Char('/'))) << notes.toStdString();
    EXPECT_EQ(QFileInfo(notes).fileName(), QStringLiteral("notes.txt"));
    EXPECT_EQ(testsupport::ReadFile(notes), QByteArray("plain notes\n"));
    for (const QString& f : testsupport::ListFilesRecursive(viewerCache()))
        EXPECT_FALSE(f.endsWith(QStringLiteral("evil.sh"))) << f.toStdString();
    EXPECT_TRUE(calls("startProgram").isEmpty());

    // The server's error page instead of the document: the message, nothing opened, nothing kept.
    desktop.calls.clear();
    messages.clear();
    viewer.FoxitPDFSDK1->activateLink(links[3]);
    EXPECT_TRUE(desktop.calls.isEmpty());
    EXPECT_EQ(
        messages,
        QStringList{QStringLiteral(
            "Talvera Corvane PDF Viewer: File not found or access denied when tried to open 0003\\m2\\gone.doc !")});
    for (const QString& f : testsupport::ListFilesRecursive(viewerCache()))
        EXPECT_FALSE(f.endsWith(QStringLiteral("gone.doc"))) << f.toStdString();

    // A document path that climbs out is refused by the server; nothing is written outside.
    TPPDFViewer hostile(handOff(QStringLiteral("..\\..\\..\\escaped.pdf"), 0));
    EXPECT_FALSE(Opened(hostile));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("escaped.pdf")));
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().contains(QStringLiteral("File not found or access denied when tried to open ")));

    // The folder the hand-off files named was never written to.
    EXPECT_FALSE(QFileInfo::exists(cache));

    // Session ids never reach the log.
    const QString written = log.lines().join('\n');
    EXPECT_FALSE(written.isEmpty());
    EXPECT_FALSE(written.contains(QStringLiteral("A1B2C3D4E5"))) << written.toStdString();
}

TEST_F(ViewerFixture, HandOffFileFields)
{
    struct Case {
        QString callback;
        QString ectdNum;
        QString cachedPath;
        QString expectedEctdNum;
        QString expectedCache;
        QString expectedFolder;
    };
    const QList<Case> cases = {
        {"http://h/getDocumentServlet?ectdNum=123456&seq=0001", "", "/c/123456", "123456", "/c/123456/", "123456"},
        {"http://h/getDocumentServlet?x=1&ECTDNUM=654321", " ", "/c/654321/", "654321", "/c/654321/", "654321"},
        {"http://h/getDocumentServlet?ectdNum=1&seq=2", "777", "C:\\cache\\777", "777", "C:\\cache\\777/", "777"},
        {"", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        TOpenInNewWindowInfo info;
        info.CallbackURL = c.callback;
        info.EctdNum = c.ectdNum;
        info.CachedPath = c.cachedPath;
        info.RelativePath = dir.filePath("absent.pdf");
        TPPDFViewer viewer(WriteOpenInNewWindowInfo(info, dir.filePath("appdata")));
        viewer.FormShow();
        EXPECT_EQ(viewer.eCTDNum, c.expectedEctdNum) << c.callback.toStdString();
        EXPECT_EQ(viewer.CachedDocPath, c.expectedCache) << c.cachedPath.toStdString();
        EXPECT_EQ(viewer.ApplicationNumOrSeqNum, c.expectedFolder) << c.cachedPath.toStdString();
    }
}

TEST_F(ViewerFixture, ADocumentOnlyAFullReaderShowsGoesToTheDesktopAndTheViewerCloses)
{
    const QString file = dir.filePath("forms/dynamic.pdf");
    PdfDocument doc;
    doc.title = QStringLiteral("Please wait...");
    doc.lines = {QStringLiteral("Your Viewer may not be able to display this type of document.")};
    ASSERT_TRUE(WriteFile(file, BuildPdf(doc)));
    TPPDFViewer viewer(file);
    viewer.show();
    for (int i = 0; i < 100 && (viewer.Timer1->isActive() || viewer.isVisible()); ++i) QTest::qWait(20);
    EXPECT_FALSE(viewer.isVisible());
    ASSERT_EQ(calls("openFile").size(), 1);
    EXPECT_EQ(calls("openFile")[0].arguments[0], file);
}

// A hand-off file that is no hand-off file (a link to a device, a pipe nobody writes, a file of
// 50 MB) is refused at once: the caption says the file was not found, nothing opens, no box.
TEST_F(ViewerFixture, AHandOffFileThatIsADeviceAPipeOrHugeIsRefusedAtOnce)
{
    const QString zero = dir.filePath("appdata/zero.onw");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("appdata")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString fifo = dir.filePath("appdata/pipe.onw");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = dir.filePath("appdata/huge.onw");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[OINW]\r\nrelativepath=");
        const QByteArray block(1024 * 1024, 'x');
        for (int i = 0; i < 50; ++i) f.write(block);
        f.write(".pdf\r\n");
    }
    for (const QString& onw : {zero, fifo, huge}) {
        QElapsedTimer clock;
        clock.start();
        TPPDFViewer viewer(onw);
        viewer.show();
        QTest::qWait(300);
        EXPECT_LT(clock.elapsed(), 10000) << onw.toStdString(); // reading the file never ends
        EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Talvera Corvane PDF Viewer (File not found or access denied!)"))
            << onw.toStdString();
        EXPECT_FALSE(viewer.FoxitPDFSDK1->isOpen());
        EXPECT_TRUE(viewer.RelativePath.isEmpty());
        EXPECT_TRUE(QFileInfo::exists(onw) || QFileInfo(onw).isSymLink()) << "a refused file is left alone";
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(desktop.calls.isEmpty());
}

// A very long location is shown in the caption by its start and its end; the main program
// remembers the same caption, so its close message still finds the window.
TEST_F(ViewerFixture, ALongLocationIsElidedInTheCaption)
{
    const QString longPath = QStringLiteral("/subs/") + QString(60000, QLatin1Char('d')) + QStringLiteral("/end.pdf");
    TOpenInNewWindowInfo info;
    info.RelativePath = longPath;
    const QString onw = WriteOpenInNewWindowInfo(info, dir.filePath("appdata"));
    ASSERT_FALSE(onw.isEmpty());
    // The caption as the window appears (no such file exists: the opening that follows says so).
    TPPDFViewer fromFile(onw);
    fromFile.show();
    TPPDFViewer fromArgument(longPath);
    fromArgument.show();
    const QString prefix = QStringLiteral("Talvera Corvane PDF Viewer - ");
    for (const TPPDFViewer* viewer : {&fromFile, &fromArgument}) {
        const QString caption = viewer->windowTitle();
        EXPECT_LE(caption.size(), prefix.size() + kMaxCaptionShown) << caption.size();
        EXPECT_TRUE(caption.startsWith(prefix + QStringLiteral("/subs/ddd")));
        EXPECT_TRUE(caption.endsWith(QStringLiteral("ddd/end.pdf")));
        EXPECT_TRUE(caption.contains(QChar(0x2026)));
        EXPECT_EQ(caption, ViewerWindowCaptionFor(longPath));
    }
    EXPECT_EQ(fromFile.RelativePath, longPath) << "only the caption is shortened";
    // A short location is shown whole.
    EXPECT_EQ(ViewerWindowCaptionFor(QStringLiteral("/a/b.pdf")), prefix + QStringLiteral("/a/b.pdf"));
}

namespace {

struct BoundCase {
    const char* name;
    int link;
    bool opensWithFolders; // a viewer told the application's folders
    bool opensWithout; // a viewer of an older hand-off file, held to the document's sequence
};

} // namespace

// Local mode: links lead only into the application the document belongs to: a relative path
// that climbs out, an absolute path elsewhere and a symbolic link that points out are refused
// (a message, nothing started, the document stays); a link into another sequence of the
// application opens when the main program named the application's folders.
TEST_F(ViewerFixture, LocalLinksStayInsideTheApplication)
{
    const QString app = dir.filePath("subs/app");
    const QString secret = pdf("elsewhere/secret.pdf", 1);
    ASSERT_FALSE(pdf("subs/app/0002/m2/target.pdf", 2).isEmpty());
    ASSERT_FALSE(pdf("subs/app/0001/m2/same.pdf", 1).isEmpty());
    const QString source = pdf("subs/app/0001/m1/source.pdf", 1, {},
                               {{Action::GoToR, "../../../../elsewhere/secret.pdf", 0, "", "climbs out"},
                                {Action::GoToR, secret, 0, "", "absolute"},
                                {Action::GoToR, "../../0002/m2/target.pdf", 1, "", "other sequence"},
                                {Action::GoToR, "../m2/same.pdf", 0, "", "same sequence"},
                                {Action::GoToR, "inside-name.pdf", 0, "", "link pointing out"},
                                {Action::Launch, "../../../../elsewhere/secret.pdf", 0, "", "launch out"},
                                {Action::Launch, "../m2/same.pdf", 0, "", "launch in"}});
    ASSERT_FALSE(source.isEmpty());
    ASSERT_TRUE(QFile::link(secret, app + QStringLiteral("/0001/m1/inside-name.pdf")));
    const BoundCase cases[] = {
        {"relative path climbing out", 0, false, false},
        {"absolute path outside", 1, false, false},
        {"another sequence of the application", 2, true, false},
        {"the same sequence", 3, true, true},
        {"a link inside that points out", 4, false, false},
        {"launch climbing out", 5, false, false},
        {"launch inside", 6, true, true},
    };
    for (const bool withFolders : {true, false}) {
        TOpenInNewWindowInfo info;
        info.RelativePath = source;
        if (withFolders) info.ApplicationFolders = {app};
        TPPDFViewer viewer(WriteOpenInNewWindowInfo(info, dir.filePath("appdata")));
        ASSERT_TRUE(Opened(viewer));
        EXPECT_EQ(viewer.LinkBounds, withFolders ? QStringList{app} : QStringList{app + QStringLiteral("/0001")});
        const QList<PdfLink> links = viewer.FoxitPDFSDK1->pageLinks(0);
        ASSERT_EQ(links.size(), 7);
        for (const BoundCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (withFolders ? ", folders named" : ", older hand-off file"));
            desktop.calls.clear();
            messages.clear();
            ASSERT_TRUE(viewer.FoxitPDFSDK1->open(source));
            viewer.FoxitPDFSDK1->activateLink(links[c.link]);
            const bool opens = withFolders ? c.opensWithFolders : c.opensWithout;
            const bool launch = links[c.link].kind == PdfLink::Kind::Launch;
            if (!opens) {
                EXPECT_TRUE(desktop.calls.isEmpty());
                EXPECT_EQ(viewer.FoxitPDFSDK1->fileName(), source);
                // A refused go-to link says so; a refused launch link is the view's, and logged.
                if (!launch) {
                    ASSERT_EQ(messages.size(), 1);
                    EXPECT_TRUE(messages[0].contains(QStringLiteral("File not found or access denied")));
                }
            } else if (launch) {
                EXPECT_TRUE(desktop.calls.isEmpty());
                EXPECT_TRUE(viewer.FoxitPDFSDK1->fileName().endsWith(QStringLiteral("/0001/m2/same.pdf")));
            } else {
                ASSERT_EQ(calls("startProgram").size(), 1);
                const TOpenInNewWindowInfo next = ReadOpenInNewWindowInfo(calls("startProgram")[0].arguments.value(1));
                EXPECT_TRUE(IsInsideLinkBounds(next.RelativePath, viewer.LinkBounds));
                EXPECT_EQ(next.ApplicationFolders, viewer.LinkBounds) << "the next viewer keeps the same bounds";
                EXPECT_TRUE(messages.isEmpty());
            }
        }
    }
}

// A crafted hand-off file (its cache folder somewhere else, its document a desktop entry, or a
// ".pdf" that is not one) writes nothing outside the viewer's own cache, and keeps nothing that is
// not a PDF there either.
TEST_F(ViewerFixture, ACraftedHandOffFileWritesNothingOutsideTheViewersCache)
{
    testsupport::HandoffServer server;
    ASSERT_TRUE(server.isListening());
    const QString site = server.siteFolder() + QStringLiteral("/123456/0003/");
    ASSERT_TRUE(WriteFile(site + "m1/evil.desktop", "[Desktop Entry]\nType=Application\nExec=sh -c true\n"));
    ASSERT_TRUE(WriteFile(site + "m1/fake.pdf", "<html><body>not a PDF</body></html>"));
    ASSERT_TRUE(WriteFile(site + "m1/real.pdf", BuildPdf(PdfDocument{QStringLiteral("Real"), {}, 1, {}, {}, {}})));
    const QString autostart = dir.filePath("home/.config/autostart");
    ASSERT_TRUE(QDir().mkpath(autostart));
    const QString callback = server.callbackUrl(QStringLiteral("get-document"));

    const struct {
        const char* name;
        QString relative;
        bool kept;
    } cases[] = {
        {"a desktop entry", QStringLiteral("0003\\m1\\evil.desktop"), false},
        {"a .pdf that is not one", QStringLiteral("0003\\m1\\fake.pdf"), false},
        {"a name the query chooses", QStringLiteral("0003\\m1\\real.pdf&name=../../../.config/autostart/x.desktop"),
         false},
        {"a real PDF", QStringLiteral("0003\\m1\\real.pdf"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        QDir(viewerCache()).removeRecursively();
        TOpenInNewWindowInfo info;
        info.IsHandshake = true;
        info.CallbackURL = callback;
        info.ParamList = {QStringLiteral("relativepath")};
        info.CachedPath = autostart;
        info.RelativePath = QString(callback).replace(QStringLiteral("{1}"), c.relative);
        const QString onw = WriteOpenInNewWindowInfo(info, dir.filePath("appdata"));
        TPPDFViewer viewer(onw);
        viewer.show();
        for (int i = 0; i < 100 && (viewer.Timer1->isActive() || !viewer.isVisible()); ++i) QTest::qWait(20);
        for (int i = 0; i < 500 && viewer.IsOpening(); ++i) QTest::qWait(10);
        EXPECT_TRUE(testsupport::ListFilesRecursive(autostart).isEmpty());
        const QStringList kept = testsupport::ListFilesRecursive(viewerCache());
        if (c.kept) {
            ASSERT_EQ(kept.size(), 1) << kept.join(' ').toStdString();
            EXPECT_TRUE(kept[0].endsWith(QStringLiteral("/real.pdf")));
            EXPECT_TRUE(viewer.FoxitPDFSDK1->isOpen());
            EXPECT_TRUE(messages.isEmpty());
        } else {
            EXPECT_TRUE(kept.isEmpty()) << kept.join(' ').toStdString();
            EXPECT_FALSE(viewer.FoxitPDFSDK1->isOpen());
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].contains(QStringLiteral("File not found or access denied when tried to open ")));
        }
        EXPECT_TRUE(desktop.calls.isEmpty());
    }
}

} // namespace viewer_window_test

namespace viewer_window_test {

// A link the view follows itself (a launch link to a PDF in local mode) shows the other file in
// this window: the caption names it, and Back and Forward step between the files.
TEST_F(ViewerFixture, AnotherFileInTheSameWindowIsNamedInTheCaptionAndBackReturns)
{
    const QString target = pdf("s/0001/m2/target.pdf", 3);
    const QString source = pdf("s/0001/m2/source.pdf", 2, {}, {{Action::Launch, "target.pdf", 0, "", "to target"}});
    TPPDFViewer viewer(source);
    viewer.resize(800, 600);
    ASSERT_TRUE(Opened(viewer));
    QApplication::setActiveWindow(&viewer);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
    const QString firstCaption = viewer.windowTitle();
    EXPECT_FALSE(viewer.actBack->isEnabled());
    const QList<PdfLink> first = viewer.FoxitPDFSDK1->pageLinks(0);
    ASSERT_EQ(first.size(), 1);
    QTest::mouseClick(viewer.FoxitPDFSDK1->viewport(), Qt::LeftButton, {}, LinkCentre(*viewer.FoxitPDFSDK1, first[0]));
    ASSERT_EQ(viewer.FoxitPDFSDK1->fileName(), target);
    EXPECT_EQ(viewer.windowTitle(), ViewerWindowCaptionFor(target));
    EXPECT_NE(viewer.windowTitle(), firstCaption);
    EXPECT_TRUE(calls("startProgram").isEmpty());
    ASSERT_TRUE(viewer.actBack->isEnabled());
    EXPECT_FALSE(viewer.actForward->isEnabled());

    // Back (its key), then Forward (its button): the other file is read on a worker, the window
    // served meanwhile.
    QTest::keyClick(viewer.FoxitPDFSDK1, Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(testsupport::SpinUntil([&] { return viewer.FoxitPDFSDK1->fileName() == source; }, 30000));
    EXPECT_EQ(viewer.windowTitle(), ViewerWindowCaptionFor(source));
    EXPECT_TRUE(viewer.actForward->isEnabled());
    viewer.actForward->trigger();
    ASSERT_TRUE(testsupport::SpinUntil([&] { return viewer.FoxitPDFSDK1->fileName() == target; }, 30000));
    EXPECT_EQ(viewer.windowTitle(), ViewerWindowCaptionFor(target));
    EXPECT_FALSE(viewer.actForward->isEnabled());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// A viewer started from a link in another viewer is closed with it: the starter passes the close
// message on.
TEST_F(ViewerFixture, TheCloseMessagePassesToTheViewersStartedFromALink)
{
    const QString target = pdf("t/0001/m3/quality.pdf", 2);
    const QString source = pdf("t/0001/m2/overview.pdf", 1, {}, {{Action::GoToR, "../m3/quality.pdf", 0, "", "to it"}});
    const QString other = pdf("t/0001/m2/other.pdf", 1);
    TPPDFViewer viewer(source);
    ASSERT_TRUE(Opened(viewer));
    viewer.FoxitPDFSDK1->activateLink(viewer.FoxitPDFSDK1->pageLinks(0).value(0));
    ASSERT_EQ(calls("startProgram").size(), 1);
    TPPDFViewer started(calls("startProgram")[0].arguments.value(1));
    ASSERT_TRUE(Opened(started));
    ASSERT_EQ(viewer.StartedViewerCaptions(), QStringList{started.windowTitle()});
    TPPDFViewer unrelated(other);
    ASSERT_TRUE(Opened(unrelated));

    // The main program's side runs in its own thread here (it is another process in life).
    const QString caption = viewer.windowTitle();
    std::atomic<int> closed{-1};
    QThread* worker = QThread::create([&] { closed = CloseViewerWindows({caption}); });
    worker->start();
    for (int i = 0; i < 250 && (!worker->isFinished() || started.isVisible()); ++i) QTest::qWait(20);
    ASSERT_TRUE(worker->wait(5000));
    delete worker;
    EXPECT_EQ(closed.load(), 1);
    EXPECT_FALSE(viewer.isVisible());
    EXPECT_FALSE(started.isVisible());
    EXPECT_TRUE(unrelated.isVisible());
}

// The main program knows a viewer by the caption it started it with; a viewer whose caption
// followed a link in its window is still closed at exit, through the key the hand-off file gave
// it. A window started without a key is still found by its caption alone.
TEST_F(ViewerFixture, AViewerWhoseCaptionFollowedALinkIsStillClosedByItsStarter)
{
    const QString target = pdf("k/0001/m2/target.pdf", 2);
    const QString source = pdf("k/0001/m2/source.pdf", 1, {}, {{Action::Launch, "target.pdf", 0, "", "to target"}});
    struct Case {
        const char* name;
        bool handOffFile; // started with a hand-off file carrying the key, as the programs do
        bool followLink;
        bool closed;
    };
    const Case cases[] = {
        {"keyed, caption changed by a link", true, true, true},
        {"keyed, caption unchanged", true, false, true},
        {"plain path, caption unchanged", false, false, true},
        {"plain path, caption changed by a link", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString started = ViewerWindowCaptionFor(source);
        QString argument = source;
        if (c.handOffFile) {
            TOpenInNewWindowInfo info;
            info.RelativePath = source;
            info.WindowKey = started;
            argument = WriteOpenInNewWindowInfo(info, dir.filePath("appdata"));
            ASSERT_FALSE(argument.isEmpty());
            EXPECT_EQ(ReadOpenInNewWindowInfo(argument).WindowKey, started) << "the key reads back";
        }
        TPPDFViewer viewer(argument);
        ASSERT_TRUE(Opened(viewer));
        ASSERT_EQ(viewer.windowTitle(), started);
        if (c.followLink) {
            viewer.FoxitPDFSDK1->activateLink(viewer.FoxitPDFSDK1->pageLinks(0).value(0));
            ASSERT_EQ(viewer.FoxitPDFSDK1->fileName(), target);
            ASSERT_NE(viewer.windowTitle(), started);
        }
        const QString socket = viewer.MessageServer()->SocketPath();
        std::atomic<int> closed{-1};
        std::atomic<bool> otherKeyAccepted{true};
        QThread* worker = QThread::create([&] {
            // A key the window does not carry opens nothing.
            otherKeyAccepted = SendViewerMessage(socket, WM_CLOSE_PDF_VIEWER_MESSAGE, 0, kClosePDFViewerLParam,
                                                 QStringLiteral("another caption"), 1000,
                                                 ViewerWindowCaptionFor(QStringLiteral("another.pdf")));
            closed = CloseViewerWindows({started});
        });
        worker->start();
        for (int i = 0; i < 250 && (!worker->isFinished() || (c.closed && viewer.isVisible())); ++i) QTest::qWait(20);
        ASSERT_TRUE(worker->wait(5000));
        delete worker;
        EXPECT_FALSE(otherKeyAccepted);
        EXPECT_EQ(closed.load(), c.closed ? 1 : 0);
        EXPECT_EQ(viewer.isVisible(), !c.closed);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// The viewer reads its document on a worker: a damaged file is reported once, a protected one
// asks for its password (again after a wrong one) until it opens or the user cancels.
TEST_F(ViewerFixture, TheDocumentIsReadOffTheMainThreadAndAProtectedOneAsksForItsPassword)
{
    const QString locked = dir.filePath("p/locked.pdf");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("p")));
    ASSERT_TRUE(QFile::copy(testsupport::SourceDir() + QStringLiteral("/tests/data/pdf/locked.pdf"), locked));
    ASSERT_TRUE(WriteFile(dir.filePath("p/damaged.pdf"), "%PDF-1.4\n1 0 obj garbage"));
    struct Case {
        const char* name;
        QString file;
        QStringList answers; // "": Cancel
        bool opens;
        QList<bool> wrongBefore;
        bool reported;
        bool slow = false; // reading takes seconds
    };
    // A PDF header and 48 MB of zeros (a hole in the file): searched whole for a document.
    QFile hollow(dir.filePath("p/hollow.pdf"));
    ASSERT_TRUE(hollow.open(QIODevice::WriteOnly));
    hollow.write("%PDF-1.4\n");
    ASSERT_TRUE(hollow.resize(48ll << 20));
    hollow.close();
    const Case cases[] = {
        {"damaged", dir.filePath("p/damaged.pdf"), {}, false, {}, true},
        {"hollow", dir.filePath("p/hollow.pdf"), {}, false, {}, true, true},
        {"password right", locked, {"corvane-user"}, true, {false}, false},
        {"wrong, then right", locked, {"nope", "corvane-user"}, true, {false, true}, false},
        {"cancelled", locked, {""}, false, {false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        QList<bool> asked;
        SetPdfPasswordPrompt([&](QWidget*, const QString&, bool wrongBefore, QString* password) {
            const int i = int(asked.size());
            asked << wrongBefore;
            if (i >= c.answers.size() || c.answers[i].isEmpty()) return false;
            *password = c.answers[i];
            return true;
        });
        TPPDFViewer viewer(c.file);
        viewer.show();
        for (int i = 0; i < 100 && viewer.Timer1->isActive(); ++i) QTest::qWait(20);
        if (c.slow) {
            EXPECT_TRUE(viewer.IsOpening()) << "the first tick only starts the reading";
        }
        for (int i = 0; i < 6000 && viewer.IsOpening(); ++i) QTest::qWait(10);
        SetPdfPasswordPrompt({});
        EXPECT_FALSE(viewer.IsOpening());
        EXPECT_EQ(viewer.FoxitPDFSDK1->isOpen(), c.opens);
        EXPECT_EQ(asked, c.wrongBefore);
        if (c.opens) {
            EXPECT_EQ(viewer.FoxitPDFSDK1->pageCount(), 2);
        }
        EXPECT_EQ(messages.size(), c.reported ? 1 : 0) << messages.join('\n').toStdString();
        if (c.reported && !messages.isEmpty()) {
            EXPECT_TRUE(messages[0].contains(QFileInfo(c.file).fileName()));
        }
    }
}

} // namespace viewer_window_test
