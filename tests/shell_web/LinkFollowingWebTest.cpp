// Links followed in web and XML tabs of the main window, under each "Open linked documents"
// option. A program of its own: the web engine keeps working on the pages of a closed window
// for a while, which must not meet the windows of other tests.

#include "documents/DocumentTabs.h"
#include "documents/FrameSupport.h"
#include "documents/OpenFile.h"
#include "documents/UFramePDF.h"
#include "web/UFrameWebBrowser.h"
#include "documents_web/WebPageInput.h"
#include "common/Folders.h"
#include "foundation/HandshakeMsg.h"
#include "common/Http.h"
#include "common/Paths.h"
#include "foundation/Timer.h"
#include "foundation/LangModule.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/DocumentLocation.h"
#include "parsing/ParseModule.h"
#include "common/DesktopServices.h"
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
#include <QTest>
#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <memory>

using ectdgen::BuildPdf;
using ectdgen::PdfDestination;
using ectdgen::PdfDocument;
using ectdgen::PdfLinkAnnotation;
using testsupport::ReadFile;
using testsupport::ScopedEnv;
using testsupport::SpinUntil;
using testsupport::WriteFile;

using namespace linktest;

// ---------------------------------------------------------------------------------------------
// Links in web and XML tabs

namespace {

// Clicks the link of that id with the mouse once the page shows it, as the user does (a link the
// page's own script clicks is not followed).
void Click(TFrameWebBrowser* frame, const QString& id)
{
    ASSERT_TRUE(webinput::ClickElement(frame->WebBrowser, id))
        << id.toStdString() << " " << frame->WebBrowser->url().toString().toStdString() << " "
        << frame->WebBrowser->title().toStdString();
}

bool Loaded(TFrameWebBrowser* frame, const QString& file)
{
    return frame->HasLocation() && frame->WebBrowser->url().toLocalFile() == file;
}

} // namespace

TEST_F(LinkFollowingTest, LinksInWebAndXmlTabsAreFollowedByTheOptions)
{
    const QString page = file("site/page.html",
                              "<html><body>"
                              "<a id='next' href='next.html'>next</a> "
                              "<a id='pdf' href='doc.pdf'>pdf</a> "
                              "<a id='web' href='https://www.ich.org/'>web</a> "
                              "<a id='word' href='form.docx'>word</a> "
                              "<a id='gone' href='gone.html'>gone</a>"
                              "</body></html>");
    const QString next = file("site/next.html", "<html><body><a id='back' href='page.html'>back</a></body></html>");
    const QString pdf = file("site/doc.pdf", Pdf("Doc", 2));
    const QString word = file("site/form.docx", QByteArray("PK\x03\x04office", 10));
    // An XML document whose elements the browser shows as a page with links.
    const QString xml = file("site/toc.xml",
                             "<?xml version='1.0'?>"
                             "<html xmlns='http://www.w3.org/1999/xhtml'><body>"
                             "<a id='leaf' href='doc.pdf'>leaf</a></body></html>");

    auto w = window();
    PlainFile start(page);
    w->Documents().OpenDocFile(&start.item, true);
    ASSERT_EQ(Tabs(*w)->count(), 1);
    TFrameWebBrowser* frame = webFrame(*w, 0);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(SpinUntil([&] { return Loaded(frame, page); }, 20000)) << "the tab's own page is not intercepted";
    EXPECT_TRUE(desktop.calls.isEmpty());

    // "0": the same tab follows, its entry with it.
    Click(frame, "next");
    ASSERT_TRUE(SpinUntil([&] { return Loaded(frame, next); }, 20000));
    EXPECT_EQ(Tabs(*w)->tabText(0), "next.html");
    EXPECT_EQ(w->Documents().GetOpenedPageIndex(next), 0);
    Click(frame, "back");
    ASSERT_TRUE(SpinUntil([&] { return Loaded(frame, page); }, 20000));
    EXPECT_EQ(Tabs(*w)->tabText(0), "page.html");

    // A web address goes to the browser; a document no tab shows to its program; a missing one
    // is reported. The tab stays where it is.
    Click(frame, "web");
    ASSERT_TRUE(SpinUntil([&] { return !desktop.named("openWebAddress").isEmpty(); }, 20000));
    EXPECT_EQ(desktop.named("openWebAddress")[0].arguments, QStringList{"https://www.ich.org/"});
    Click(frame, "word");
    ASSERT_TRUE(SpinUntil([&] { return !desktop.named("openFile").isEmpty(); }, 20000));
    EXPECT_EQ(desktop.named("openFile")[0].arguments, QStringList{word});
    Click(frame, "gone");
    ASSERT_TRUE(SpinUntil([&] { return !boxes.isEmpty(); }, 20000));
    EXPECT_EQ(boxes, QStringList{cannotOpen(data.filePath("site/gone.html"))});
    EXPECT_EQ(frame->WebBrowser->url().toLocalFile(), page);

    // "1": a new tab, once.
    Services(*w).Config().OpenDocInWhichTab = "1";
    Click(frame, "pdf");
    ASSERT_TRUE(SpinUntil([&] { return Tabs(*w)->count() == 2; }, 20000));
    EXPECT_EQ(Tabs(*w)->tabText(1), "doc.pdf");
    EXPECT_EQ(frame->WebBrowser->url().toLocalFile(), page);
    Tabs(*w)->setCurrentIndex(0);
    Click(frame, "pdf");
    ASSERT_TRUE(SpinUntil([&] { return Tabs(*w)->currentIndex() == 1; }, 20000));
    EXPECT_EQ(Tabs(*w)->count(), 2);

    // "2": the viewer program; "3": the default reader.
    const QString viewer = installViewer();
    Tabs(*w)->setCurrentIndex(0);
    Services(*w).Config().OpenDocInWhichTab = "2";
    Click(frame, "pdf");
    ASSERT_TRUE(SpinUntil([&] { return !desktop.named("startProgram").isEmpty(); }, 20000));
    EXPECT_EQ(OnwKeys(desktop.named("startProgram")[0].arguments.value(1))["relativepath"], pdf);
    Services(*w).Config().OpenDocInWhichTab = "3";
    desktop.calls.clear();
    Click(frame, "pdf");
    ASSERT_TRUE(SpinUntil([&] { return !desktop.named("openFile").isEmpty(); }, 20000));
    EXPECT_EQ(desktop.named("openFile")[0].arguments, QStringList{pdf});
    EXPECT_EQ(Tabs(*w)->count(), 2);

    // An XML tab: its rendered links are followed the same way.
    Services(*w).Config().OpenDocInWhichTab = "1";
    PlainFile toc(xml);
    w->Documents().OpenDocFile(&toc.item, true);
    ASSERT_EQ(Tabs(*w)->count(), 3);
    TFrameWebBrowser* xmlFrame = webFrame(*w, 2);
    ASSERT_NE(xmlFrame, nullptr);
    ASSERT_TRUE(SpinUntil([&] { return Loaded(xmlFrame, xml); }, 20000));
    Click(xmlFrame, "leaf");
    ASSERT_TRUE(SpinUntil([&] { return Tabs(*w)->currentIndex() == 1; }, 20000)) << "the open PDF tab is activated";
    EXPECT_EQ(Tabs(*w)->count(), 3);
    (void)viewer;
    // The web engine finishes with the closed pages while events are served, as in the program.
    w->Documents().CloseAllTabs1Click(nullptr);
    SpinUntil([] { return false; }, 500);
}

// A link in a web page to a document of another kind, followed in the same tab: the tab shows it
// in a frame of its kind, and its back and forward buttons step between the page and it.
TEST_F(LinkFollowingTest, ADocumentOfAnotherKindTakesThePagesPlaceAndBackReturns)
{
    const QString page = file("site/page.html",
                              "<html><body>"
                              "<a id='pdf' href='doc.pdf'>pdf</a> "
                              "<a id='txt' href='notes.txt'>text</a>"
                              "</body></html>");
    const QString pdf = file("site/doc.pdf", Pdf("Doc", 2));
    const QString txt = file("site/notes.txt", "plain notes");

    auto w = window();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    ASSERT_EQ(Services(*w).Config().OpenDocInWhichTab, "0");
    PlainFile other(file("site/other.html", "<html><body>other</body></html>"));
    w->Documents().OpenDocFile(&other.item, true);
    PlainFile start(page);
    w->Documents().OpenDocFile(&start.item, true);
    ASSERT_EQ(Tabs(*w)->count(), 2);
    TFrameWebBrowser* frame = webFrame(*w, 1);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(SpinUntil([&] { return Loaded(frame, page); }, 20000));
    EXPECT_FALSE(Tabs(*w)->BackButtonVisible());

    for (const auto& [id, target, isPdf] : {std::tuple{"pdf", pdf, true}, std::tuple{"txt", txt, false}}) {
        SCOPED_TRACE(id);
        frame = webFrame(*w, 1);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(SpinUntil([&] { return Loaded(frame, page); }, 20000));
        Click(frame, id);
        // The document shows in the same tab, in its place among the tabs.
        ASSERT_TRUE(SpinUntil([&] { return webFrame(*w, 1) == nullptr; }, 20000));
        ASSERT_EQ(Tabs(*w)->count(), 2);
        EXPECT_EQ(Tabs(*w)->currentIndex(), 1);
        EXPECT_EQ(Tabs(*w)->tabText(1), QFileInfo(target).fileName());
        EXPECT_EQ(Tabs(*w)->tabText(0), "other.html");
        EXPECT_EQ(w->Documents().GetOpenedPageIndex(target), 1);
        if (isPdf) {
            ASSERT_NE(pdfFrame(*w, 1), nullptr);
            // The document is read off the window's thread: its name is the frame's once it is read.
            EXPECT_TRUE(SpinUntil([&] { return pdfFrame(*w, 1) && pdfFrame(*w, 1)->CurrentFileName() == pdf; }, 20000));
        }
        ASSERT_TRUE(Tabs(*w)->BackButtonVisible());
        EXPECT_FALSE(Tabs(*w)->ForwardButtonVisible());

        // Back (the tab's button) returns to the page; Forward (its key) to the document.
        Tabs(*w)->BackButton()->click();
        ASSERT_TRUE(SpinUntil([&] { return webFrame(*w, 1) && Loaded(webFrame(*w, 1), page); }, 20000));
        EXPECT_EQ(Tabs(*w)->tabText(1), "page.html");
        EXPECT_EQ(pdfFrame(*w, 1), nullptr);
        ASSERT_TRUE(SpinUntil([&] { return Tabs(*w)->ForwardButtonVisible(); }, 20000));
        EXPECT_FALSE(Tabs(*w)->BackButtonVisible());
        QTest::keyClick(Tabs(*w)->tabBar(), Qt::Key_Right, Qt::AltModifier);
        ASSERT_TRUE(SpinUntil([&] { return webFrame(*w, 1) == nullptr; }, 20000));
        EXPECT_EQ(Tabs(*w)->tabText(1), QFileInfo(target).fileName());
        EXPECT_TRUE(Tabs(*w)->BackButtonVisible());
        EXPECT_FALSE(Tabs(*w)->ForwardButtonVisible());
        QTest::keyClick(Tabs(*w)->tabBar(), Qt::Key_Left, Qt::AltModifier);
        ASSERT_TRUE(SpinUntil([&] { return webFrame(*w, 1) && Loaded(webFrame(*w, 1), page); }, 20000));
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    EXPECT_TRUE(desktop.calls.isEmpty());
    w->Documents().CloseAllTabs1Click(nullptr);
    SpinUntil([] { return false; }, 500);
}

// Online Help without a browser, while documents are open: the help page opens in a tab of its
// own beside them, and the documents stay.
TEST_F(LinkFollowingTest, TheHelpPageWithoutABrowserOpensBesideTheDocuments)
{
    auto w = window();
    const QString help = HelpIndexPage(Services(*w).Config().ApplicationLang);
    ASSERT_TRUE(WriteFile(help, "<html><body>help</body></html>"));
    const QString page = file("site/page.html", "<html><body>page</body></html>");
    PlainFile shown(page);
    w->Documents().OpenDocFile(&shown.item, true);
    ASSERT_EQ(Tabs(*w)->count(), 1);

    desktop.result = false;
    Named<QAction>(*w, "OnlineHelp1")->trigger();
    EXPECT_EQ(desktop.named("openFile").size(), 1);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    ASSERT_EQ(Tabs(*w)->count(), 2);
    EXPECT_EQ(w->Documents().GetOpenedPageIndex(help), 1);
    EXPECT_EQ(Tabs(*w)->currentIndex(), 1);
    ASSERT_NE(webFrame(*w, 1), nullptr);
    EXPECT_TRUE(SpinUntil([&] { return Loaded(webFrame(*w, 1), help); }, 20000));
    // The top line names the page; it is no orphaned document of the application.
    auto* top = Named<QLabel>(*w, "LblTop03");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->text(), help);
    w->Documents().CloseAllTabs1Click(nullptr);
    SpinUntil([] { return false; }, 500);
}
