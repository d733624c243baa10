// Hostile submission content in the main window: HTML documents of an application that try to
// navigate by themselves, after the user's input or not, or loop on alerts, web tabs opened and closed many times, and envelope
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

} // namespace

// ---------------------------------------------------------------------------------------------
// Navigations in a document of the application: the kind, the user's input before it, the target
// and where "Open linked documents" sends followed links.

namespace {

struct NavigationCase {
    const char*
        kind; // "link", "link to a new window", "location", "window.open", "form", "faked click", "meta refresh"
    const char* input; // "none", "click on blank space", "Return", "click on the link", "Return on the link"
    const char* target; // "page" (beside the document), "sibling page" (another folder of the sequence), "pdf",
        // "outside", "climbing out", "passwd", "network"
    const char* option; // "Open linked documents"
    const char* outcome; // "followed" (as the option says), "shown" (in the tab, offered to no one), "refused"
    bool signalled = true; // a refusal the tab is told of (a window blocked before it is asked is not)
};
void PrintTo(const NavigationCase& c, std::ostream* os)
{
    *os << c.kind << ", " << c.input << ", to " << c.target << ", option " << c.option << ": " << c.outcome;
}
class Navigation : public HostileWebTabsTest, public ::testing::WithParamInterface<NavigationCase> { };

// The page: a link and a form to the target, a blank area, and the script of the row (%1: the
// target's address as written in the page; %2: the meta element; %3: the link's target window;
// %4: the action; %5: what starts it).
const char* const kNavigationPage =
    "<html><head><title>start</title>%2</head><body style='margin:0'>"
    "<a id='link' href='%1' %3 style='display:block;width:300px;height:60px'>link</a>"
    "<div id='blank' style='width:300px;height:60px'>blank</div>"
    "<form id='f' action='%1'></form>"
    "<script>function go() { %4; document.title = 'acted'; }\n%5</script></body></html>";

} // namespace

TEST_P(Navigation, GoesOnlyWhereTheUserSends)
{
    const NavigationCase& c = GetParam();
    const std::string kind = c.kind, input = c.input, target = c.target, outcome = c.outcome;
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    int contacts = 0;
    QObject::connect(&listener, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = listener.nextPendingConnection()) {
            ++contacts;
            s->close();
        }
    });
    writeApplication("placeholder");
    const QString pageFolder = QFileInfo(page).absolutePath();
    const QString other = pageFolder + "/other.html";
    const QString sibling = folder + "/0000/m2/other.html";
    const QString outside = file("outside/passwd.html", "<html><body>secret</body></html>");
    const QString climbing = QFileInfo(folder).absolutePath() + "/outside/secret.html";
    ASSERT_TRUE(WriteFile(other, "<html><head><title>other</title></head><body>other</body></html>"));
    ASSERT_TRUE(WriteFile(sibling, "<html><head><title>sibling</title></head><body>sibling</body></html>"));
    ASSERT_TRUE(WriteFile(climbing, "<html><body>secret</body></html>"));
    // The target as the page writes it, and the file it names.
    QString address, targetFile;
    if (target == "page") {
        address = "other.html";
        targetFile = other;
    } else if (target == "sibling page") {
        address = "../m2/other.html";
        targetFile = sibling;
    } else if (target == "pdf") {
        address = QDir(pageFolder).relativeFilePath(pdf);
        targetFile = pdf;
    } else if (target == "outside") {
        address = QUrl::fromLocalFile(outside).toString();
        targetFile = outside;
    } else if (target == "climbing out") {
        address = "../../../outside/secret.html";
        targetFile = climbing;
    } else if (target == "passwd") {
        address = "file:///etc/passwd";
        targetFile = "/etc/passwd";
    } else {
        address = QStringLiteral("http://127.0.0.1:%1/x").arg(listener.serverPort());
    }
    const QString action = kind == "location" ? "location = '" + address + "'"
        : kind == "window.open"               ? "window.open('" + address + "')"
        : kind == "form"                      ? QString("document.getElementById('f').submit()")
        : kind == "faked click"               ? QString("document.getElementById('link').click()")
                                              : QString();
    const QString start = input == "none" ? "onload = function () { setTimeout(go, 50); };"
        : input == "click on blank space" ? "document.getElementById('blank').onmousedown = go;"
        : input == "Return" ? "document.addEventListener('keydown', function (e) { if (e.key === 'Enter') go(); });"
        : input == "Return on the link" ? "onload = function () { document.getElementById('link').focus(); };"
                                        : QString();
    const QString meta = kind == "meta refresh" ? "<meta http-equiv='refresh' content='0;url=" + address + "'>" : "";
    const QString window = kind == "link to a new window" ? "target='_blank'" : "";
    ASSERT_TRUE(WriteFile(page,
                          QString::fromLatin1(kNavigationPage)
                              .arg(address, meta, window, action.isEmpty() ? "void 0" : action, start)
                              .toUtf8()));
    openApplication();
    Services(*w).Config().OpenDocInWhichTab = QString::fromLatin1(c.option);

    TFrameWebBrowser* frame = openPageFromTree(page);
    ASSERT_NE(frame, nullptr);
    QList<QUrl> refused;
    QObject::connect(frame, &TFrameWebBrowser::navigationRefused, [&](TWebFrame*, const QUrl& url) { refused << url; });
    ASSERT_TRUE(SpinUntil([&] { return Shows(frame, page); }, 20000));
    // The user's input, as the user gives it.
    if (input == "click on blank space") {
        ASSERT_TRUE(webinput::ClickElement(frame->WebBrowser, "blank"));
    } else if (input == "click on the link") {
        ASSERT_TRUE(webinput::ClickElement(frame->WebBrowser, "link"));
    } else if (input == "Return" || input == "Return on the link") {
        ASSERT_FALSE(webinput::ElementCentre(frame->WebBrowser, "link").isNull());
        if (input == "Return on the link") {
            ASSERT_TRUE(webinput::AskUntil(frame->WebBrowser, "document.activeElement.id", [](const QVariant& v) {
                            return v.toString() == "link";
                        }).isValid());
        }
        QTest::keyClick(frame->WebBrowser->focusProxy(), Qt::Key_Return);
    }

    const QString caption = "Drug substance tests and limits";
    const auto desktopHas = [&](const QString& name, const QString& what) {
        for (const RecordingDesktopServices::Call& call : desktop.named(name))
            if (call.arguments.join(' ').contains(what)) return true;
        return false;
    };
    if (outcome == "refused") {
        if (c.signalled) {
            ASSERT_TRUE(SpinUntil([&] { return !refused.isEmpty(); }, 20000)) << "the navigation never came";
        } else {
            ASSERT_FALSE(TitleWhen(frame->WebBrowser, [](const QString& t) { return t == "acted"; }).isEmpty());
        }
        SpinUntil([] { return false; }, 500); // a late load would show by now
        EXPECT_TRUE(Shows(frame, page)) << frame->WebBrowser->url().toString().toStdString();
        EXPECT_EQ(Tabs(*w)->count(), 1);
        EXPECT_EQ(Tabs(*w)->tabText(0), caption);
        EXPECT_TRUE(desktop.calls.isEmpty()) << desktop.calls.first().name.toStdString() << " "
                                             << desktop.calls.first().arguments.join(" ").toStdString();
    } else if (outcome == "shown") {
        ASSERT_TRUE(SpinUntil([&] { return Shows(frame, targetFile); }, 20000))
            << frame->WebBrowser->url().toString().toStdString();
        EXPECT_EQ(Tabs(*w)->count(), 1);
        EXPECT_EQ(Tabs(*w)->tabText(0), caption) << "offered to the window";
        EXPECT_TRUE(desktop.calls.isEmpty());
    } else if (target == "network") {
        ASSERT_TRUE(SpinUntil([&] { return desktopHas("openWebAddress", address); }, 20000));
    } else if (QString(c.option) == "3") {
        ASSERT_TRUE(SpinUntil([&] { return desktopHas("openFile", QFileInfo(targetFile).fileName()); }, 20000))
            << (desktop.calls.isEmpty() ? std::string("no call") : desktop.calls.first().name.toStdString());
    } else if (QString(c.option) == "1") {
        ASSERT_TRUE(SpinUntil([&] { return Tabs(*w)->count() == 2; }, 20000)) << boxes.join("|").toStdString();
        EXPECT_TRUE(desktop.calls.isEmpty());
    } else if (target == "pdf") {
        ASSERT_TRUE(SpinUntil([&] { return Tabs(*w)->tabText(0) == "Clinical study report EX-300"; }, 20000));
        EXPECT_TRUE(desktop.calls.isEmpty());
    } else {
        ASSERT_TRUE(SpinUntil([&] { return Shows(frame, targetFile); }, 20000))
            << frame->WebBrowser->url().toString().toStdString();
        EXPECT_EQ(Tabs(*w)->tabText(0), "other.html") << "the tab follows the link";
        EXPECT_TRUE(desktop.calls.isEmpty());
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
    EXPECT_EQ(contacts, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, Navigation,
                         ::testing::Values(
                             // A link the user clicks goes where the option sends it, unless it leads out of the
                             // application.
                             NavigationCase{"link", "click on the link", "page", "0", "followed"},
                             NavigationCase{"link", "click on the link", "page", "1", "followed"},
                             NavigationCase{"link", "click on the link", "page", "3", "followed"},
                             NavigationCase{"link", "click on the link", "pdf", "0", "followed"},
                             NavigationCase{"link", "click on the link", "sibling page", "0", "followed"},
                             NavigationCase{"link", "Return on the link", "page", "0", "followed"},
                             NavigationCase{"link", "click on the link", "network", "0", "followed"},
                             NavigationCase{"link", "click on the link", "outside", "0", "refused"},
                             NavigationCase{"link", "click on the link", "outside", "1", "refused"},
                             NavigationCase{"link", "click on the link", "outside", "3", "refused"},
                             NavigationCase{"link", "click on the link", "climbing out", "0", "refused"},
                             NavigationCase{"link", "click on the link", "passwd", "3", "refused"},
                             NavigationCase{"link to a new window", "click on the link", "page", "0", "followed"},
                             NavigationCase{"link to a new window", "click on the link", "outside", "3", "refused"},
                             // The document's own navigations, whatever the user did before: a page of its own folder
                             // tree is shown in the tab; nothing else, and nothing goes to the desktop.
                             NavigationCase{"location", "none", "page", "0", "shown"},
                             NavigationCase{"location", "click on blank space", "page", "3", "shown"},
                             NavigationCase{"location", "none", "sibling page", "0", "refused"},
                             NavigationCase{"location", "none", "pdf", "0", "refused"},
                             NavigationCase{"location", "none", "outside", "0", "refused"},
                             NavigationCase{"location", "click on blank space", "passwd", "3", "refused"},
                             NavigationCase{"location", "click on blank space", "network", "0", "refused"},
                             NavigationCase{"location", "Return", "climbing out", "0", "refused"},
                             NavigationCase{"location", "Return", "pdf", "1", "refused"},
                             NavigationCase{"faked click", "none", "outside", "3", "refused"},
                             NavigationCase{"faked click", "click on blank space", "pdf", "0", "refused"},
                             NavigationCase{"form", "none", "page", "0", "shown"},
                             NavigationCase{"form", "none", "outside", "0", "refused"},
                             NavigationCase{"meta refresh", "none", "pdf", "0", "refused"},
                             NavigationCase{"meta refresh", "none", "network", "0", "refused"},
                             NavigationCase{"window.open", "click on blank space", "page", "1", "refused"},
                             NavigationCase{"window.open", "click on blank space", "outside", "3", "refused"},
                             NavigationCase{"window.open", "none", "pdf", "1", "refused", false},
                             NavigationCase{"window.open", "none", "network", "0", "refused", false}));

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
        Services(*w).Config().OpenDocInWhichTab = sameTab ? "0" : "1";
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

    for (QLabel* label : {Named<QLabel>(*w, "LblTop01"), Named<QLabel>(*w, "LblTop02"), Named<QLabel>(*w, "LblTop03"),
                          Named<QLabel>(*w, "LblTop04")})
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    EXPECT_TRUE(Named<QLabel>(*w, "LblTop01")->text().contains("<b>EU/1/24/0001</b>"))
        << Named<QLabel>(*w, "LblTop01")->text().toStdString();
    EXPECT_TRUE(Named<QLabel>(*w, "LblTop03")->text().contains("<i>Quality</i> overall summary"))
        << Named<QLabel>(*w, "LblTop03")->text().toStdString();
    // The hint shows the text as written too.
    for (QLabel* label : {Named<QLabel>(*w, "LblTop01"), Named<QLabel>(*w, "LblTop03")}) {
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(label, &enter);
        EXPECT_EQ(ShownHint(label->toolTip()), label->text()) << label->toolTip().toStdString();
    }
}
