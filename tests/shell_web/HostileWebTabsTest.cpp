// Hostile submission content in the main window: HTML documents of an application that try to
// navigate by themselves or loop on alerts, web tabs opened and closed many times, and envelope
// and leaf texts that look like markup in the top information bar. A program of its own, as the
// other web tests: the web engine keeps working on the pages of a closed window for a while,
// which must not meet the windows of other tests.

#include "EctdGenerator.h"
#include "documents_web/WebPageInput.h"
#include "shell/LinkFollowingFixture.h"
#include "trees/NavigationPane.h"
#include "trees/VirtualTree.h"

#include <QHostAddress>
#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextDocument>
#include <QWebEngineView>

using namespace linktest;
using webinput::ModalWatch;
using webinput::TitleWhen;

namespace {

// The small generated US application with its drug substance limits as an HTML page ("%1" in the
// page: the address of a clinical study report PDF that no later sequence changes, relative to the
// page).
class HostileWebTabsTest : public LinkFollowingTest {
protected:
    QTemporaryDir apps;
    QString folder; // the application
    QString page; // the HTML leaf's file
    QString pdf; // the clinical study report
    std::unique_ptr<TFrmMain> w;

    void writeApplication(const QString& html, const QString& region = "us", const QString& version = "3.3")
    {
        ectdgen::ApplicationDescription app = ectdgen::SmallApplication(region, version);
        for (ectdgen::LeafDescription& leaf : app.sequences[0].leaves)
            if (leaf.id == "limits") leaf.file = "m3/limits.html";
        ectdgen::WriteOptions options;
        options.dtdDir = testsupport::DtdDir();
        folder = apps.filePath("app");
        const ectdgen::WriteResult written = ectdgen::WriteApplication(app, folder, options);
        ASSERT_TRUE(written.ok) << written.error.toStdString();
        for (const ectdgen::WrittenLeaf& leaf : written.leaves)
            if (leaf.sequence == "0000" && leaf.id == "csr") pdf = folder + "/" + leaf.file;
        ASSERT_FALSE(pdf.isEmpty());
        page = folder + "/0000/m3/limits.html";
        const QString toPdf = QDir(QFileInfo(page).absolutePath()).relativeFilePath(pdf);
        ASSERT_TRUE(WriteFile(page, QString(html).replace("%1", toPdf).toUtf8()));
    }
    void openApplication()
    {
        w = window();
        w->OpenApplicationOrSequence(folder);
        ASSERT_GT(w->Navigation().TocTree()->TopLevelCount(), 0);
    }
    // The node of the table of contents whose leaf shows that file, its sections expanded as the
    // user expands them.
    TVirtualNode* tocNode(const QString& file)
    {
        TVirtualStringTree* toc = w->Navigation().TocTree();
        for (TVirtualNode* n = toc->GetFirst(); n; n = TVirtualStringTree::GetNext(n)) toc->SetExpanded(n, true);
        for (TVirtualNode* n = toc->GetFirst(); n; n = TVirtualStringTree::GetNext(n))
            if (n->Data.NodeType == ntLeaf && n->Data.LeafInfo
                && QFileInfo(paths::ToDiskPath(n->Data.LeafInfo->url)) == QFileInfo(file))
                return n;
        return nullptr;
    }
    // Opens the leaf of that file with Enter in the table of contents; false when no tab opened.
    bool openFromTree(const QString& file)
    {
        TVirtualStringTree* toc = w->Navigation().TocTree();
        TVirtualNode* node = tocNode(file);
        EXPECT_NE(node, nullptr) << file.toStdString();
        if (!node) return false;
        const int before = Tabs(*w)->count();
        toc->scrollTo(toc->ViewIndexOf(node));
        toc->setFocus();
        toc->SetFocusedNode(node);
        QTest::keyClick(toc, Qt::Key_Return);
        EXPECT_EQ(Tabs(*w)->count(), before + 1) << boxes.join("|").toStdString();
        return Tabs(*w)->count() == before + 1;
    }
    // The same for an HTML leaf: the web frame of its tab.
    TFrameWebBrowser* openPageFromTree(const QString& file)
    {
        return openFromTree(file) ? webFrame(*w, Tabs(*w)->currentIndex()) : nullptr;
    }
    static bool Shows(TFrameWebBrowser* frame, const QString& file)
    {
        return frame->HasLocation() && QFileInfo(frame->WebBrowser->url().toLocalFile()) == QFileInfo(file);
    }
    void TearDown() override
    {
        if (w) {
            w->Documents().CloseAllTabs1Click(nullptr);
            SpinUntil([] { return false; }, 300);
            w.reset();
        }
        LinkFollowingTest::TearDown();
    }
};

// ---------------------------------------------------------------------------------------------
// A document of the application that navigates by itself

struct SelfNavigationCase {
    const char* kind;
    const char* target; // "inside" (a PDF of the application), "outside", "network"
    const char* html; // %1: the PDF, relative; %2: the target's address
    bool reachesEngine; // the engine asks about the navigation (a window.open is blocked before)
};
void PrintTo(const SelfNavigationCase& c, std::ostream* os) { *os << c.kind << " to " << c.target; }
class SelfNavigation : public HostileWebTabsTest, public ::testing::WithParamInterface<SelfNavigationCase> { };

const char* const kMeta = "<html><head><title>start</title><meta http-equiv='refresh' content='0;url=%2'></head>"
                          "<body><a href='%1'>summary</a></body></html>";
const char* const kLocation = "<html><head><title>start</title></head><body><a href='%1'>summary</a><script>"
                              "onload = function () { setTimeout(function () { location = '%2'; }, 50); };"
                              "</script></body></html>";
const char* const kForm = "<html><head><title>start</title></head><body><a href='%1'>summary</a>"
                          "<form id='f' action='%2'></form>"
                          "<script>onload = function () { document.getElementById('f').submit(); };</script>"
                          "</body></html>";
const char* const kOpen =
    "<html><head><title>start</title></head><body><a href='%1'>summary</a><script>"
    "onload = function () { var w = window.open('%2'); document.title = 'opened ' + (w === null); };"
    "</script></body></html>";

} // namespace

TEST_P(SelfNavigation, TheTabStaysOnTheDocumentAndNothingGoesToTheDesktop)
{
    const SelfNavigationCase& c = GetParam();
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    int contacts = 0;
    QObject::connect(&listener, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = listener.nextPendingConnection()) {
            ++contacts;
            s->close();
        }
    });
    const QString outside = file("outside/passwd.html", "<html><body>secret</body></html>");
    const std::string target = c.target;
    // The target is filled in once the PDF's place is known.
    QString html = QString::fromLatin1(c.html);
    writeApplication(html);
    const QString address = target == "inside" ? QUrl::fromLocalFile(pdf).toString()
        : target == "outside"                  ? QUrl::fromLocalFile(outside).toString()
                                               : QStringLiteral("http://127.0.0.1:%1/x").arg(listener.serverPort());
    ASSERT_TRUE(WriteFile(page, QString::fromUtf8(ReadFile(page)).replace("%2", address).toUtf8()));
    openApplication();

    TFrameWebBrowser* frame = openPageFromTree(page);
    ASSERT_NE(frame, nullptr);
    QList<QUrl> refused;
    QObject::connect(frame, &TFrameWebBrowser::navigationRefused,
                     [&](TFrameWebBrowser*, const QUrl& url) { refused << url; });
    ASSERT_TRUE(SpinUntil([&] { return Shows(frame, page); }, 20000));
    if (c.reachesEngine) {
        ASSERT_TRUE(SpinUntil([&] { return !refused.isEmpty(); }, 20000)) << "the navigation never came";
        // A form adds its (empty) query.
        EXPECT_EQ(refused.first().adjusted(QUrl::RemoveQuery).toString(), address);
    } else {
        ASSERT_FALSE(TitleWhen(frame->WebBrowser, [](const QString& t) { return t.startsWith("opened"); }).isEmpty());
    }
    SpinUntil([] { return false; }, 500);
    EXPECT_TRUE(Shows(frame, page)) << frame->WebBrowser->url().toString().toStdString();
    EXPECT_EQ(Tabs(*w)->count(), 1);
    EXPECT_EQ(Tabs(*w)->tabText(0), "Drug substance tests and limits");
    EXPECT_TRUE(desktop.calls.isEmpty()) << desktop.calls.first().name.toStdString() << " "
                                         << desktop.calls.first().arguments.join(" ").toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
    EXPECT_EQ(contacts, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, SelfNavigation,
                         ::testing::Values(SelfNavigationCase{"meta refresh", "inside", kMeta, true},
                                           SelfNavigationCase{"meta refresh", "outside", kMeta, true},
                                           SelfNavigationCase{"meta refresh", "network", kMeta, true},
                                           SelfNavigationCase{"location", "inside", kLocation, true},
                                           SelfNavigationCase{"location", "outside", kLocation, true},
                                           SelfNavigationCase{"location", "network", kLocation, true},
                                           SelfNavigationCase{"form submitted by script", "inside", kForm, true},
                                           SelfNavigationCase{"form submitted by script", "outside", kForm, true},
                                           SelfNavigationCase{"window.open", "inside", kOpen, false},
                                           SelfNavigationCase{"window.open", "network", kOpen, false}));

// ---------------------------------------------------------------------------------------------
// Web tabs opened, followed and closed again and again

TEST_F(HostileWebTabsTest, TwentyRoundsOfOpeningFollowingAndClosingWebTabs)
{
    writeApplication("<html><head><title>limits</title></head><body style='margin:0'>"
                     "<a id='report' href='%1' style='display:block;width:300px;height:60px'>report</a>"
                     "</body></html>");
    openApplication();
    for (int round = 1; round <= 20; ++round) {
        SCOPED_TRACE(round);
        const bool sameTab = round % 2;
        // Opening the application again reads the setting anew.
        w->Config().OpenDocInWhichTab = sameTab ? "0" : "1";
        TFrameWebBrowser* frame = openPageFromTree(page);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(SpinUntil([&] { return Shows(frame, page); }, 20000));
        // The user clicks the link to the PDF: it is followed in the tab, or in a tab of its own.
        ASSERT_TRUE(webinput::ClickElement(frame->WebBrowser, "report"));
        if (sameTab) {
            // The tab takes the PDF's leaf (the web engine here has no PDF viewer to show it with).
            ASSERT_TRUE(SpinUntil([&] { return Tabs(*w)->tabText(0) == "Clinical study report EX-300"; }, 20000))
                << "the link was not followed: " << frame->WebBrowser->url().toString().toStdString();
            EXPECT_EQ(Tabs(*w)->count(), 1);
            Named<QAction>(*w, "CloseThisTab1")->trigger();
        } else {
            ASSERT_TRUE(SpinUntil([&] { return Tabs(*w)->count() == 2; }, 20000))
                << "the link was not followed: " << boxes.join("|").toStdString();
            EXPECT_EQ(Tabs(*w)->tabText(1), "Clinical study report EX-300");
            // Another application opened, its question "close the documents?" answered No.
            answer = [](const QString&) { return int(mrNo); };
            w->OpenApplicationOrSequence(folder);
            answer = [](const QString&) { return int(mrOk); };
        }
        EXPECT_EQ(Tabs(*w)->count(), 0);
        // The engine finishes with the closed page while events are served, as in the program.
        SpinUntil([] { return false; }, 100);
    }
    EXPECT_TRUE(desktop.calls.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// A document that loops on alerts

TEST_F(HostileWebTabsTest, AnAlertLoopShowsNoDialogAndItsTabCloses)
{
    writeApplication("<html><head><title>limits</title></head><body>"
                     "<script>onload = function () { while (true) alert('You are trapped'); };</script>"
                     "</body></html>");
    openApplication();
    ModalWatch modals;
    TFrameWebBrowser* frame = openPageFromTree(page);
    ASSERT_NE(frame, nullptr);
    auto* webPage = static_cast<TDocumentWebPage*>(frame->WebBrowser->page());
    ASSERT_TRUE(SpinUntil([&] { return webPage->SuppressedDialogs() > 50; }, 20000));
    EXPECT_EQ(modals.Count(), 0) << modals.Titles().join("|").toStdString();
    Named<QAction>(*w, "CloseThisTab1")->trigger();
    EXPECT_EQ(Tabs(*w)->count(), 0);
    SpinUntil([] { return false; }, 300);
    EXPECT_EQ(modals.Count(), 0);
    // The window goes on: another document opens.
    TFrameWebBrowser* again = openPageFromTree(page);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Tabs(*w)->count(), 1);
}

// ---------------------------------------------------------------------------------------------
// Markup in submission texts

namespace {

// What a hint shows, as the tool tip decides between plain and rich text.
QString ShownHint(const QString& hint)
{
    QTextDocument doc;
    if (Qt::mightBeRichText(hint))
        doc.setHtml(hint);
    else
        doc.setPlainText(hint);
    return doc.toPlainText();
}

} // namespace

TEST_F(HostileWebTabsTest, TheTopBarShowsEnvelopeAndTitleMarkupAsWritten)
{
    // The shipped program folder: the regional envelopes are read through its XPath maps.
    ScopedEnv programFolder{"CORVANE_APP_DIR", testsupport::SourceDir()};
    ectdgen::ApplicationDescription app = ectdgen::SmallApplication("eu", "3.0.1");
    app.applicationNumber = "<b>EU/1/24/0001</b>";
    for (ectdgen::LeafDescription& leaf : app.sequences[1].leaves)
        if (leaf.id == "qos-0001") leaf.title = "<i>Quality</i> overall summary";
    ectdgen::WriteOptions options;
    options.dtdDir = testsupport::DtdDir();
    folder = apps.filePath("app");
    ectdgen::WriteResult written = ectdgen::WriteApplication(app, folder, options);
    ASSERT_TRUE(written.ok) << written.error.toStdString();
    QString summary;
    for (const ectdgen::WrittenLeaf& leaf : written.leaves)
        if (leaf.id == "qos-0001") summary = folder + "/" + leaf.file;
    openApplication();
    ASSERT_TRUE(openFromTree(summary));

    for (QLabel* label : {w->TopLabel1(), w->TopLabel2(), w->TopLabel3(), w->TopLabel4()})
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    EXPECT_TRUE(w->TopLabel1()->text().contains("<b>EU/1/24/0001</b>")) << w->TopLabel1()->text().toStdString();
    EXPECT_TRUE(w->TopLabel3()->text().contains("<i>Quality</i> overall summary"))
        << w->TopLabel3()->text().toStdString();
    // The hint shows the text as written too.
    for (QLabel* label : {w->TopLabel1(), w->TopLabel3()}) {
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(label, &enter);
        EXPECT_EQ(ShownHint(label->toolTip()), label->text()) << label->toolTip().toStdString();
    }
}
