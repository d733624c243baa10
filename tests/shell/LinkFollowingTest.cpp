// Links followed in documents and documents opened outside the tabs, through the main window:
// each kind of PDF link under each "Open linked documents" option, named destinations, launch
// links that never run a program (links in web and XML tabs: tests/shell_web), the tab menu's
// "Open in New Window", "Open in default PDF Reader" and "Locate" commands, the hand-off file written for the
// viewer program, and the viewer window closed when the main window closes.

#include "documents/DocumentTabs.h"
#include "documents/FrameSupport.h"
#include "documents/OpenFile.h"
#include "documents/UFramePDF.h"
#include "web/UFrameWebBrowser.h"
#include "common/Folders.h"
#include "foundation/HandshakeMsg.h"
#include "common/Http.h"
#include "common/Paths.h"
#include "foundation/Timer.h"
#include "foundation/LangModule.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/DocumentLocation.h"
#include "parsing/ParseModule.h"
#include "support/RecordingDesktopServices.h"
#include "shell/UMain.h"
#include "shell/WindowLookup.h"
#include "shell/uAbout.h"
#include "support/HandoffServer.h"
#include "support/TestSupport.h"
#include "viewercommon/OnwFile.h"
#include "viewercommon/PdfView.h"
#include "viewercommon/ViewerMessages.h"

#include "PdfBuilder.h"
#include "shell/LinkFollowingFixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMenu>
#include <QProcess>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using ectdgen::BuildPdf;
using ectdgen::PdfDestination;
using ectdgen::PdfDocument;
using ectdgen::PdfLinkAnnotation;
using testsupport::ReadFile;
using testsupport::ScopedEnv;
using testsupport::SpinUntil;
using testsupport::WriteFile;

namespace {

using Action = PdfLinkAnnotation::Action;

PdfLinkAnnotation Link(Action action, const QString& target, int pageIndex = 0, const QString& destination = {})
{
    PdfLinkAnnotation link;
    link.action = action;
    link.target = target;
    link.pageIndex = pageIndex;
    link.destination = destination;
    link.text = target;
    return link;
}

} // namespace

using namespace linktest;

// ---------------------------------------------------------------------------------------------
// PDF links: each kind under each option

namespace {

struct LinkCase {
    const char* name;
    int link; // index of the link on the first page of a.pdf
    const char* option;
    // What follows: the desktop call ("" none) with its first argument's file name and second
    // argument; the tabs; the warning.
    const char* call;
    const char* callFile;
    const char* callSecond;
    int tabs;
    const char* caption; // of the active tab
    int page; // one-based page of the active tab
    bool warning;
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }
class PdfLinkRoads : public LinkFollowingTest, public ::testing::WithParamInterface<LinkCase> { };

} // namespace

TEST_P(PdfLinkRoads, EachLinkKindTakesItsRoad)
{
    const LinkCase& c = GetParam();
    const QString a = file("docs/a.pdf",
                           Pdf("A", 1,
                               {Link(Action::GoToR, "b.pdf", 1), Link(Action::GoToR, "b.pdf", 0, "results"),
                                Link(Action::Launch, "forms/form.docx"), Link(Action::Launch, "tools/run.sh"),
                                Link(Action::Launch, "c.pdf"), Link(Action::Uri, "https://www.ich.org/page"),
                                Link(Action::Launch, "forms/absent.docx"), Link(Action::GoToR, "absent.pdf")}));
    file("docs/b.pdf", Pdf("B", 4, {}, {PdfDestination{"results", 2}}));
    file("docs/c.pdf", Pdf("C", 1));
    file("docs/forms/form.docx", QByteArray("PK\x03\x04office", 10));
    const QString script = file("docs/tools/run.sh", "#!/bin/sh\necho ran\n");
    QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
    const QString viewer = installViewer();

    PlainFile start(a);
    auto w = window();
    Services(*w).Config().OpenDocInWhichTab = c.option;
    w->Documents().OpenDocFile(&start.item, true);
    // The document is read on a worker.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Documents().IsLoading(); }, 30000));
    ASSERT_EQ(Tabs(*w)->count(), 1);
    TFramePDF* frame = pdfFrame(*w, 0);
    ASSERT_NE(frame, nullptr);
    const QList<PdfLink> links = frame->FoxitPDFSDK1->pageLinks(0);
    ASSERT_EQ(links.size(), 8);
    desktop.calls.clear();
    frame->FoxitPDFSDK1->activateLink(links[c.link]);
    // A document the link opens in a new tab is read on a worker.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Documents().IsLoading(); }, 30000));

    // The desktop.
    QList<RecordingDesktopServices::Call> calls;
    for (const auto& call : desktop.calls)
        if (call.name != "associatedProgram") calls << call;
    if (QString(c.call).isEmpty()) {
        EXPECT_TRUE(calls.isEmpty()) << calls.value(0).name.toStdString();
    } else {
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls[0].name, c.call);
        if (calls[0].name == "startProgram") {
            EXPECT_EQ(calls[0].arguments.value(0), viewer);
            // The hand-off file names the document and the page.
            const QMap<QString, QString> keys = OnwKeys(calls[0].arguments.value(1));
            EXPECT_EQ(QFileInfo(keys["relativepath"]).fileName(), c.callFile);
            EXPECT_EQ(keys["jumptopdfpageindex"], c.callSecond);
            EXPECT_TRUE(
                w->Documents().ViewerWindowCaptions().contains("Talvera Corvane PDF Viewer - " + keys["relativepath"]));
            // The viewer is told the name the window remembers it by, whatever its caption becomes.
            const QString key = ReadOpenInNewWindowInfo(calls[0].arguments.value(1)).WindowKey;
            EXPECT_EQ(key, "Talvera Corvane PDF Viewer - " + keys["relativepath"]);
            EXPECT_TRUE(w->Documents().ViewerWindowCaptions().contains(key));
        } else {
            EXPECT_EQ(QFileInfo(calls[0].arguments.value(0)).fileName(), c.callFile);
            EXPECT_EQ(calls[0].arguments.value(1), c.callSecond);
        }
    }
    // The tabs.
    EXPECT_EQ(Tabs(*w)->count(), c.tabs);
    EXPECT_EQ(Tabs(*w)->tabText(Tabs(*w)->currentIndex()), c.caption);
    EXPECT_EQ(w->Documents().GetCurrentPageNum(), c.page);
    EXPECT_EQ(!boxes.isEmpty(), c.warning) << boxes.join(" | ").toStdString();
    EXPECT_EQ(w->Documents().JumpToPDFPageIndex(), -1) << "the page request is used up";
}

INSTANTIATE_TEST_SUITE_P(
    Table, PdfLinkRoads,
    ::testing::Values(
        LinkCase{"go-to page, same tab", 0, "0", "", "", "", 1, "b.pdf", 2, false},
        LinkCase{"go-to destination, same tab", 1, "0", "", "", "", 1, "b.pdf", 3, false},
        LinkCase{"go-to destination, new tab", 1, "1", "", "", "", 2, "b.pdf", 3, false},
        LinkCase{"go-to page, new window", 0, "2", "startProgram", "b.pdf", "1", 1, "a.pdf", 1, false},
        LinkCase{"go-to destination, new window", 1, "2", "startProgram", "b.pdf", "2", 1, "a.pdf", 1, false},
        LinkCase{"go-to page, default reader", 0, "3", "openFileAtPage", "b.pdf", "2", 1, "a.pdf", 1, false},
        LinkCase{"go-to destination, default reader", 1, "3", "openFileAtPage", "b.pdf", "3", 1, "a.pdf", 1, false},
        LinkCase{"go-to page, web browser", 0, "4", "openFileInWebBrowser", "b.pdf", "", 1, "a.pdf", 1, false},
        LinkCase{"go-to a missing file", 7, "0", "", "", "", 1, "a.pdf", 1, true},
        LinkCase{"launch a document", 2, "0", "openFile", "form.docx", "", 1, "a.pdf", 1, false},
        LinkCase{"launch a document, new tab option", 2, "1", "openFile", "form.docx", "", 1, "a.pdf", 1, false},
        LinkCase{"launch a script: refused", 3, "0", "", "", "", 1, "a.pdf", 1, true},
        LinkCase{"launch a missing document", 6, "0", "", "", "", 1, "a.pdf", 1, true},
        LinkCase{"launch a PDF: a viewer window", 4, "0", "startProgram", "c.pdf", "-1", 1, "a.pdf", 1, false},
        LinkCase{"web address: the browser", 5, "0", "openWebAddress", "page", "", 1, "a.pdf", 1, false},
        LinkCase{"web address, new window option", 5, "2", "openWebAddress", "page", "", 1, "a.pdf", 1, false}));

TEST_F(LinkFollowingTest, ALaunchedScriptIsNeverRunAndTheWarningNamesIt)
{
    const QString script = file("docs/run.sh", "#!/bin/sh\ntouch ran\n");
    QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner);
    const QString binary = file("docs/tool",
                                QByteArray("\x7f"
                                           "ELF\x02\x01\x01",
                                           7));
    const QString a = file("docs/a.pdf", Pdf("A", 1, {Link(Action::Launch, "run.sh"), Link(Action::Launch, "tool")}));
    PlainFile start(a);
    auto w = window();
    w->Documents().OpenDocFile(&start.item, true);
    // The document is read on a worker.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Documents().IsLoading(); }, 30000));
    TFramePDF* frame = pdfFrame(*w, 0);
    ASSERT_NE(frame, nullptr);
    for (const QString& target : {script, binary}) {
        SCOPED_TRACE(target.toStdString());
        boxes.clear();
        desktop.calls.clear();
        const QList<PdfLink> links = frame->FoxitPDFSDK1->pageLinks(0);
        ASSERT_EQ(links.size(), 2);
        frame->FoxitPDFSDK1->activateLink(links[target == script ? 0 : 1]);
        EXPECT_TRUE(desktop.calls.isEmpty());
        EXPECT_EQ(boxes, QStringList{cannotOpen(target)});
    }
    EXPECT_FALSE(QFileInfo::exists(data.filePath("docs/ran")));
}

// ---------------------------------------------------------------------------------------------
// The tab menu

TEST_F(LinkFollowingTest, TheTabMenuOpensTheDocumentOutsideAtThePageShown)
{
    const QString a = file("docs/a.pdf", Pdf("A", 5));
    PlainFile start(a);
    auto w = window();
    w->Documents().OpenDocFile(&start.item, true);
    // The document is read on a worker.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Documents().IsLoading(); }, 30000));
    TFramePDF* frame = pdfFrame(*w, 0);
    ASSERT_NE(frame, nullptr);
    frame->FoxitPDFSDK1->goToPage(3);
    ASSERT_EQ(w->Documents().GetCurrentPageNum(), 4);
    QMenu* menu = w->Documents().TabMenu();
    auto trigger = [&](const char* name) {
        emit menu->aboutToShow();
        QAction* action = Named<QAction>(*w, name);
        ASSERT_TRUE(action->isEnabled()) << name;
        action->trigger();
    };

    // Without the viewer program the desktop's reader shows it, and no hand-off file is left.
    trigger("miOpenInNewWindow");
    ASSERT_EQ(desktop.named("openFile").size(), 1);
    EXPECT_EQ(desktop.named("openFile")[0].arguments, QStringList{a});
    EXPECT_TRUE(onwFiles().isEmpty());
    EXPECT_TRUE(desktop.named("startProgram").isEmpty());

    // With it: the viewer on the document at the page shown, with a hand-off file for local mode.
    const QString viewer = installViewer();
    trigger("miOpenInNewWindow");
    ASSERT_EQ(desktop.named("startProgram").size(), 1);
    const QStringList args = desktop.named("startProgram")[0].arguments;
    ASSERT_EQ(args.size(), 2);
    EXPECT_EQ(args[0], viewer);
    EXPECT_EQ(QFileInfo(args[1]).absolutePath(), QDir(GetConfigFileDir()).absolutePath())
        << "local mode: the per-user folder";
    const QMap<QString, QString> keys = OnwKeys(args[1]);
    const QMap<QString, QString> expected{
        {"callbackurl", ""},        {"paramlist", ""},
        {"isHandshake", "0"},       {"cachedpath", FrmMain->ShownApplication()->CachedDocsPath},
        {"relativepath", a},        {"ectdNum", FrmMain->ShownApplication()->BackboneInfoManager->EctdNum},
        {"jumptopdfpageindex", "3"}};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(w->Documents().JumpToPDFPageIndex(), -1);
    EXPECT_EQ(w->Documents().ViewerWindowCaptions(), QStringList{"Talvera Corvane PDF Viewer - " + a});

    // A viewer that does not start leaves no title and no file behind.
    desktop.result = false;
    QFile::remove(args[1]);
    trigger("miOpenInNewWindow");
    EXPECT_EQ(w->Documents().ViewerWindowCaptions().size(), 1);
    EXPECT_TRUE(onwFiles().isEmpty());
    desktop.result = true;

    // The default reader at the page shown; on the first page without a page argument.
    desktop.calls.clear();
    trigger("mniOpenInDefaultPDFReader5");
    ASSERT_EQ(desktop.named("openFileAtPage").size(), 1);
    EXPECT_EQ(desktop.named("openFileAtPage")[0].arguments, (QStringList{a, "4"}));
    frame->FoxitPDFSDK1->goToPage(0);
    trigger("mniOpenInDefaultPDFReader5");
    ASSERT_EQ(desktop.named("openFile").size(), 1);
    EXPECT_EQ(desktop.named("openFile")[0].arguments, QStringList{a});

    // No reader for PDFs: the warning.
    desktop.program.clear();
    boxes.clear();
    trigger("mniOpenInDefaultPDFReader5");
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(desktop.named("openFile").size(), 1);

    // Locate: the file manager; a file gone meanwhile: the warning.
    trigger("mniLocateInWindowsExplore1");
    ASSERT_EQ(desktop.named("showInFileManager").size(), 1);
    EXPECT_EQ(desktop.named("showInFileManager")[0].arguments, QStringList{a});
    QFile::remove(a);
    boxes.clear();
    trigger("mniLocateInWindowsExplore1");
    EXPECT_EQ(boxes, QStringList{cannotOpen(a)});
    EXPECT_EQ(desktop.named("showInFileManager").size(), 1);
}

TEST_F(LinkFollowingTest, APackageIsSavedWhereTheUserSays)
{
    const QByteArray zip("PK\x03\x04package", 11);
    const QString package = file("docs/pack.zip", zip);
    const QString a = file("docs/a.pdf", Pdf("A", 1, {Link(Action::Launch, "pack.zip")}));
    PlainFile start(a);
    auto w = window();
    QString proposed;
    const QString chosen = data.filePath("saved/copy.zip");
    QDir().mkpath(QFileInfo(chosen).absolutePath());
    w->Documents().AskSaveFileName = [&](const QString& name) {
        proposed = name;
        return chosen;
    };
    w->Documents().OpenDocFile(&start.item, true);
    // The document is read on a worker.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Documents().IsLoading(); }, 30000));
    TFramePDF* frame = pdfFrame(*w, 0);
    ASSERT_NE(frame, nullptr);
    frame->FoxitPDFSDK1->activateLink(frame->FoxitPDFSDK1->pageLinks(0).value(0));
    EXPECT_EQ(proposed, "pack.zip");
    EXPECT_EQ(ReadFile(chosen), zip);
    EXPECT_TRUE(desktop.calls.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(package));
}

// ---------------------------------------------------------------------------------------------
// The viewer program, started and closed with the main window

TEST_F(LinkFollowingTest, TheViewerStartedForALinkIsClosedWhenTheWindowCloses)
{
#ifndef CORVANE_VIEWER_PROGRAM
    GTEST_SKIP() << "the viewer program is not built with these tests";
#else
    ASSERT_TRUE(QFile::link(QStringLiteral(CORVANE_VIEWER_PROGRAM), app.filePath("CorvanePDFViewer")));
    QTemporaryDir runtime;
    ScopedEnv sockets("XDG_RUNTIME_DIR", runtime.path());
    const QString a = file("docs/a.pdf", Pdf("A", 1, {Link(Action::GoToR, "b.pdf", 1)}));
    const QString b = file("docs/b.pdf", Pdf("B", 3));
    desktop.startForReal = true;
    PlainFile start(a);
    auto w = window();
    Services(*w).Config().OpenDocInWhichTab = "2";
    w->Documents().OpenDocFile(&start.item, true);
    // The document is read on a worker.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Documents().IsLoading(); }, 30000));
    TFramePDF* frame = pdfFrame(*w, 0);
    ASSERT_NE(frame, nullptr);
    frame->FoxitPDFSDK1->activateLink(frame->FoxitPDFSDK1->pageLinks(0).value(0));
    ASSERT_EQ(desktop.started.size(), 1u);
    QProcess& viewer = *desktop.started[0];
    const QString caption = "Talvera Corvane PDF Viewer - " + b;
    EXPECT_EQ(w->Documents().ViewerWindowCaptions(), QStringList{caption});

    // The viewer shows the document under that caption and has read (and removed) its file.
    bool found = false;
    for (int i = 0; i < 100 && !found && viewer.state() == QProcess::Running; ++i) {
        for (const TViewerWindowInfo& info : FindViewerWindows(QString::fromLatin1(kViewerWindowClass), 500))
            found = found || info.Caption == caption;
        if (!found) SpinUntil([] { return false; }, 100);
    }
    ASSERT_TRUE(found) << "no viewer window with the caption " << caption.toStdString();
    EXPECT_TRUE(SpinUntil([&] { return onwFiles().isEmpty(); }, 20000));

    // Closing the main window sends the close message; the viewer ends.
    w->close();
    EXPECT_TRUE(viewer.waitForFinished(15000));
    EXPECT_EQ(viewer.exitStatus(), QProcess::NormalExit);
    if (viewer.state() != QProcess::NotRunning) {
        viewer.kill();
        viewer.waitForFinished(5000);
    }
#endif
}

// ---------------------------------------------------------------------------------------------
// The application's boundary: PDF links open local files only inside the open application

namespace {

QPoint LinkCentre(const PdfView& view, const PdfLink& link)
{
    const QRect page = view.pageGeometry(link.pageIndex);
    return QPoint(page.x() + int(link.area.center().x() * page.width()),
                  page.y() + int(link.area.center().y() * page.height()));
}

struct BoundaryCase {
    const char* name;
    int link;
    bool opens;
};
void PrintTo(const BoundaryCase& c, std::ostream* os) { *os << c.name; }
class PdfLinkBoundary : public LinkFollowingTest, public ::testing::WithParamInterface<BoundaryCase> { };

} // namespace

TEST_P(PdfLinkBoundary, LocalTargetsOpenOnlyInsideTheApplication)
{
    const BoundaryCase& c = GetParam();
    // The sample application, with a document that links out of it, into it, and through a
    // symbolic link that lies inside but points out.
    const QString root = data.filePath("app");
    const QString sample = testsupport::SourceDir() + "/samples/us-application";
    for (const QString& f : testsupport::ListFilesRecursive(sample))
        ASSERT_TRUE(WriteFile(root + "/" + f, ReadFile(sample + "/" + f)));
    const QString secret = file("elsewhere/secret.pdf", Pdf("Secret", 1));
    const QString inside = file("app/0000/extra/inside.pdf", Pdf("Inside", 2));
    ASSERT_TRUE(QFile::link(secret, root + "/0001/m1/pointing-out.pdf"));
    const QString linker =
        file("app/0001/m1/linker.pdf",
             Pdf("Linker", 1,
                 {Link(Action::GoToR, "../../../elsewhere/secret.pdf"), Link(Action::GoToR, secret),
                  Link(Action::GoToR, "../../0000/extra/inside.pdf", 1),
                  Link(Action::Launch, "../../../elsewhere/secret.pdf"), Link(Action::Launch, secret),
                  Link(Action::Launch, "../../0000/extra/inside.pdf"), Link(Action::GoToR, "pointing-out.pdf")}));
    installViewer();

    auto w = window();
    w->OpenApplicationOrSequence(root);
    ASSERT_EQ(FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionCount(), 4);
    ASSERT_EQ(OpenApplicationFolders(TLocationContext::Of(FrmMain->ShownApplication())), QStringList{root});
    PlainFile start(linker);
    w->Documents().OpenDocFile(&start.item, true);
    // The document is read on a worker.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Documents().IsLoading(); }, 30000));
    ASSERT_EQ(Tabs(*w)->count(), 1);
    TFramePDF* frame = pdfFrame(*w, 0);
    ASSERT_NE(frame, nullptr);
    const QList<PdfLink> links = frame->FoxitPDFSDK1->pageLinks(0);
    ASSERT_EQ(links.size(), 7);
    boxes.clear();
    desktop.calls.clear();

    // The click, as the user makes it.
    QTest::mouseClick(frame->FoxitPDFSDK1->viewport(), Qt::LeftButton, {},
                      LinkCentre(*frame->FoxitPDFSDK1, links[c.link]));

    const bool launch = links[c.link].kind == PdfLink::Kind::Launch;
    if (!c.opens) {
        EXPECT_EQ(boxes.size(), 1) << boxes.join("|").toStdString();
        EXPECT_TRUE(boxes.value(0).contains("cannot be opened")) << boxes.value(0).toStdString();
        EXPECT_TRUE(desktop.calls.isEmpty()) << "nothing started, nothing handed to the desktop";
        EXPECT_EQ(Tabs(*w)->count(), 1);
        EXPECT_EQ(frame->CurrentFileName(), linker);
        EXPECT_TRUE(onwFiles().isEmpty());
    } else if (launch) {
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
        ASSERT_EQ(desktop.named("startProgram").size(), 1);
        const TOpenInNewWindowInfo onw = ReadOpenInNewWindowInfo(desktop.named("startProgram")[0].arguments.value(1));
        EXPECT_EQ(QFileInfo(onw.RelativePath).canonicalFilePath(), QFileInfo(inside).canonicalFilePath());
        EXPECT_EQ(onw.ApplicationFolders, QStringList{root}) << "the viewer keeps to the same application";
    } else {
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
        EXPECT_EQ(QFileInfo(frame->CurrentFileName()).canonicalFilePath(), QFileInfo(inside).canonicalFilePath());
        EXPECT_EQ(w->Documents().GetCurrentPageNum(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PdfLinkBoundary,
                         ::testing::Values(BoundaryCase{"go-to, relative path climbing out", 0, false},
                                           BoundaryCase{"go-to, absolute path outside", 1, false},
                                           BoundaryCase{"go-to, another sequence", 2, true},
                                           BoundaryCase{"launch, relative path climbing out", 3, false},
                                           BoundaryCase{"launch, absolute path outside", 4, false},
                                           BoundaryCase{"launch, another sequence", 5, true},
                                           BoundaryCase{"go-to, a link inside that points out", 6, false}));

// ---------------------------------------------------------------------------------------------
// Server hand-off mode: the hand-off file carries the server's callback

namespace {

class HandoffLinkTest : public testsupport::HandoffWindowFixture {
protected:
    Desktop desktop;

    void SetUp() override
    {
        HandoffWindowFixture::SetUp();
        SetHttpTimeouts({500, 3000, 3000});
    }
};

} // namespace

TEST_F(HandoffLinkTest, OpenInNewWindowWritesTheCallbackIntoTheHandoffFile)
{
    ASSERT_TRUE(WriteFile(app.filePath("CorvanePDFViewer"), "viewer"));
    auto w = startHandoff();
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(Services(*w).IsHandShakeProtocol());
    PItemNodeInfo leaf = nullptr;
    for (TSubmissionInfo* s : FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionList())
        for (PItemNodeInfo item : s->ItemNodeInfoList)
            if (!leaf && item && item->NodeType == ntLeaf && item->LeafInfo
                && item->LeafInfo->RelativePath().endsWith(".pdf") && item->LeafInfo->operation != "delete")
                leaf = item;
    ASSERT_NE(leaf, nullptr);
    w->Documents().OpenDocFile(leaf, true);
    // The document is read on a worker.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Documents().IsLoading(); }, 30000));
    ASSERT_EQ(Tabs(*w)->count(), 1);
    const QString address = GetLeafURL(leaf->LeafInfo, TLocationContext::Of(FrmMain->ShownApplication()));
    ASSERT_TRUE(address.startsWith("http://127.0.0.1")) << address.toStdString();

    emit w->Documents().TabMenu()->aboutToShow();
    Named<QAction>(*w, "miOpenInNewWindow")->trigger();
    ASSERT_EQ(desktop.named("startProgram").size(), 1);
    const QString onw = desktop.named("startProgram")[0].arguments.value(1);
    EXPECT_EQ(QFileInfo(onw).absolutePath(),
              QFileInfo(paths::ToDiskPath(FrmMain->ShownApplication()->CachedDocsPath) + "/x").absolutePath())
        << "hand-off mode: the package folder";
    const TFnGetDocument& fn = *HandshakeMsgInstance->FnGetDocument;
    const QMap<QString, QString> expected{{"callbackurl", fn.CallbackFnURL},
                                          {"paramlist", ToCommaText(fn.CallbackParamList)},
                                          {"isHandshake", "1"},
                                          {"cachedpath", FrmMain->ShownApplication()->CachedDocsPath},
                                          {"relativepath", address},
                                          {"ectdNum", FrmMain->ShownApplication()->BackboneInfoManager->EctdNum},
                                          {"jumptopdfpageindex", "-1"}};
    EXPECT_EQ(OnwKeys(onw), expected);
    EXPECT_FALSE(fn.CallbackFnURL.isEmpty());
    EXPECT_EQ(w->Documents().ViewerWindowCaptions(), QStringList{"Talvera Corvane PDF Viewer - " + address});
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
}

// Commands that hand something to the desktop say so when it has no program for it; the help
// page of the program's own is shown in the window instead.
TEST_F(LinkFollowingTest, DesktopHandOffsWithoutAProgramSaySo)
{
    auto w = window();
    const QString help = HelpIndexPage(Services(*w).Config().ApplicationLang);
    ASSERT_TRUE(WriteFile(help, "<html><body>help</body></html>"));
    const QString noProgram = DocumentText("msg.desktop.no.program", "");
    ASSERT_TRUE(noProgram.contains("%s")) << "the text is in the language file";
    auto* content = Named<QStackedWidget>(*w, "pnlContent");
    auto* start = Named<QTextBrowser>(*w, "WebBrowserMain");
    ASSERT_TRUE(content && start);
    const QUrl other = QUrl::fromLocalFile(file("other.html", "<p>other</p>"));
    struct Case {
        const char* action;
        const char* call;
        QString target;
        bool shownInWindow; // without a program
    };
    const Case cases[] = {
        {"OnlineHelp1", "openFile", help, true},
        {"Updates1", "openWebAddress", UpdatesAddress(GetAppVersion()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        for (const bool hasProgram : {true, false}) {
            desktop.result = hasProgram;
            desktop.calls.clear();
            boxes.clear();
            start->setSource(other);
            Named<QAction>(*w, c.action)->trigger();
            ASSERT_EQ(desktop.named(c.call).size(), 1);
            EXPECT_EQ(desktop.named(c.call)[0].arguments.value(0), c.target);
            if (hasProgram || c.shownInWindow)
                EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
            else
                EXPECT_EQ(boxes, QStringList{FormatDocumentText(noProgram, c.target)});
            const bool inWindow = !hasProgram && c.shownInWindow;
            EXPECT_EQ(start->source().toLocalFile() == help, inWindow);
            if (inWindow) {
                EXPECT_EQ(content->currentWidget(), start);
                EXPECT_TRUE(start->toPlainText().contains("help"));
            }
        }
    }

    // F1 is the same command.
    desktop.result = false;
    boxes.clear();
    start->setSource(other);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTest::keyClick(w.get(), Qt::Key_F1);
    EXPECT_EQ(start->source().toLocalFile(), help);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();

    // A help page that is not there is still reported.
    ASSERT_TRUE(QFile::remove(help));
    boxes.clear();
    Named<QAction>(*w, "OnlineHelp1")->trigger();
    EXPECT_EQ(boxes, QStringList{FormatDocumentText(noProgram, help)});
}
