// The PDF view: opening (and refusing damaged files), pages and the current page, keyboard
// scrolling, text, named destinations, links of every kind with the handled flag, links into
// other files at named destinations, back and forward, zoom, rendering and its cache.

#include "viewercommon/PdfView.h"
#include "viewercommon/PdfViewDocument.h"
#include "viewercommon/PdfViewRender.h"
#include "support/RecordingDesktopServices.h"
#include "support/TestSupport.h"

#include "PdfBuilder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using ectdgen::BuildPdf;
using ectdgen::PdfDestination;
using ectdgen::PdfDocument;
using ectdgen::PdfLinkAnnotation;
using testsupport::LogCapture;
using testsupport::WriteFile;

namespace {

using Action = PdfLinkAnnotation::Action;

// An empty result means that the file could not be written. The name may hold folders, as in
// "m1/links.pdf", which is how the link tests lay out their trees.
QString WritePdf(const QTemporaryDir& dir, const QString& name, const PdfDocument& doc)
{
    const QString path = dir.filePath(name);
    return WriteFile(path, BuildPdf(doc)) ? path : QString();
}

// Destinations pair a name with a page index counted from 0: {"tables", 3} lands on the page whose
// text reads "Page 4".
PdfDocument Pages(const QString& title, int pages, QList<PdfDestination> destinations = {})
{
    PdfDocument doc;
    doc.title = title;
    doc.pages = pages;
    doc.destinations = destinations;
    return doc;
}

// Dark pixels (text) inside `area` of the image.
int InkPixels(const QImage& image, const QRect& area)
{
    // One known pixel format lets the loop read any image the same way, whatever format the grab
    // or the pixmap had.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // Clipping keeps pixel() inside the image. An area wholly outside gives an empty rectangle,
    // the loops do not run and the count is 0.
    const QRect r = area.intersected(rgb.rect());
    int ink = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(rgb.pixel(x, y)) < 128) ++ink;
    return ink;
}

// A shown view of a fixed size.
struct ShownView {
    // The size is fixed because fit zoom, page geometry and the set of visible pages depend on it.
    // The view must be exposed before tests click in it or grab its image.
    ShownView()
    {
        view.resize(640, 480);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    PdfView view;
};

// Turns a link's area, given as fractions of the page, into a point in the viewport. With a page
// at y 8 that is 800 high, a centre of 0.25 gives 8 + 200 = 208. Page geometry moves with
// scrolling and zoom, so compute the point just before the click.
QPoint LinkCentre(const PdfView& view, const PdfLink& link)
{
    const QRect page = view.pageGeometry(link.pageIndex);
    return QPoint(page.x() + int(link.area.center().x() * page.width()),
                  page.y() + int(link.area.center().y() * page.height()));
}

} // namespace

TEST(PdfView, OpensADocumentAndGoesToPages)
{
    QTemporaryDir dir;
    const QString file = WritePdf(dir, "five.pdf", Pages("Five pages", 5));
    ShownView shown;
    PdfView& view = shown.view;
    EXPECT_FALSE(view.isOpen());
    // -1 stands for no current page, since 0 is a real page.
    EXPECT_EQ(view.currentPage(), -1);

    QSignalSpy changed(&view, &PdfView::currentPageChanged);
    // The text put in beforehand proves that a successful open empties the error and does not
    // merely leave it alone.
    QString error = "untouched";
    ASSERT_TRUE(view.open(file, &error));
    EXPECT_EQ(error, "");
    EXPECT_TRUE(view.isOpen());
    EXPECT_EQ(view.fileName(), file);
    EXPECT_EQ(view.pageCount(), 5);
    EXPECT_EQ(view.currentPage(), 0);
    EXPECT_EQ(view.pageSize(0), QSizeF(612, 792));

    // Opening may report a page change itself. Clearing leaves only the signals of the steps
    // below.
    changed.clear();
    // With five pages the valid indexes are 0 to 4, so 5 and -1 lie just outside each end. A
    // refused step must leave the current page of the step before it.
    const struct {
        int page;
        bool accepted;
        int current;
    } steps[] = {{3, true, 3}, {5, false, 3}, {-1, false, 3}, {4, true, 4}, {0, true, 0}, {2, true, 2}};
    for (const auto& s : steps) {
        EXPECT_EQ(view.goToPage(s.page), s.accepted) << s.page;
        EXPECT_EQ(view.currentPage(), s.current) << s.page;
    }
    // Six steps give four signals: the two refused ones report nothing.
    QList<int> reported;
    for (const QList<QVariant>& args : changed) reported << args.at(0).toInt();
    EXPECT_EQ(reported, QList<int>({3, 4, 0, 2}));
    // The page shown is the page asked for: its top is at the top of the view.
    EXPECT_LE(qAbs(view.pageGeometry(2).top()), 10);

    view.close();
    EXPECT_FALSE(view.isOpen());
    EXPECT_EQ(view.pageCount(), 0);
    // After closing, even index 0 is out of range.
    EXPECT_FALSE(view.goToPage(0));
}

TEST(PdfView, KeyboardScrollsThroughThePages)
{
    QTemporaryDir dir;
    const QString file = WritePdf(dir, "six.pdf", Pages("Six pages", 6));
    ShownView shown;
    PdfView& view = shown.view;
    ASSERT_TRUE(view.open(file));

    // Keys move by index as well: the last of six pages is 5.
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(view.currentPage(), 5);
    QTest::keyClick(&view, Qt::Key_Home);
    EXPECT_EQ(view.currentPage(), 0);
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);

    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_GT(view.verticalScrollBar()->value(), 0);
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);

    // Page Down walks forward one page at a time at most, and reaches the last page.
    int previous = 0, presses = 0;
    // The limit on presses ends the loop if the view stops moving. The check after the loop then
    // reports the failure, where the test would otherwise hang.
    while (view.currentPage() < 5 && presses < 100) {
        QTest::keyClick(&view, Qt::Key_PageDown);
        ++presses;
        EXPECT_GE(view.currentPage(), previous);
        // A press may stay on the same page, when it is taller than the view, but must not skip
        // one, or part of the document would never be shown.
        EXPECT_LE(view.currentPage(), previous + 1);
        previous = view.currentPage();
    }
    EXPECT_EQ(view.currentPage(), 5);
    // Going from index 0 to 5 at no more than one page a press takes at least five presses.
    EXPECT_GE(presses, 5);
    const int down = presses;
    // The counter runs on from the way down, so 200 is the limit for both ways together.
    while (view.currentPage() > 0 && presses < 200) {
        QTest::keyClick(&view, Qt::Key_PageUp);
        ++presses;
    }
    EXPECT_EQ(view.currentPage(), 0);
    // The way up may take one press more than the way down. After 12 presses down, up to 13 are
    // accepted going up.
    EXPECT_LE(presses - down, down + 1);
}

TEST(PdfView, DamagedOrMissingFilesGiveAnErrorAndKeepTheShownDocument)
{
    QTemporaryDir dir;
    // Kept in memory because one of the cases is cut from it: its first 20 bytes.
    const QByteArray good = BuildPdf(Pages("Good", 3));
    // The write flag separates a file that does not exist from one that exists with no content.
    // Both have the same empty byte array here.
    const struct {
        const char* name;
        QByteArray content;
        bool write;
    } cases[] = {
        {"missing.pdf", {}, false},
        {"empty.pdf", {}, true},
        {"garbage.pdf", QByteArray(4096, '\xA5'), true},
        {"text.pdf", "This is not a PDF document at all.\n", true},
        {"header-only.pdf", good.left(20), true},
        {"no-objects.pdf", "%PDF-1.4\n%%EOF\n", true},
    };
    const QString goodFile = dir.filePath("good.pdf");
    ASSERT_TRUE(WriteFile(goodFile, good));
    ShownView shown;
    PdfView& view = shown.view;
    ASSERT_TRUE(view.open(goodFile));
    // Leaving the first page matters: a failed open that reset the view to page 0 would go
    // unnoticed if the test stayed there.
    ASSERT_TRUE(view.goToPage(2));
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.name);
        if (c.write) {
            ASSERT_TRUE(WriteFile(path, c.content));
        }
        // A fresh string for each case, so that a message left from the case before cannot satisfy
        // the check.
        QString error;
        EXPECT_FALSE(view.open(path, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_TRUE(error.contains(path)) << c.name;
        EXPECT_EQ(view.errorText(), error);
        // Because the good document stays open, each case starts from the same state and the order
        // of the cases does not matter.
        EXPECT_EQ(view.fileName(), goodFile) << c.name;
        EXPECT_EQ(view.pageCount(), 3);
        EXPECT_EQ(view.currentPage(), 2);
    }
}

TEST(PdfView, TruncatedFilesAreRepairedOrRefusedNeverShownBroken)
{
    QTemporaryDir dir;
    const QByteArray whole = BuildPdf(Pages("Truncated", 8));
    // Early cuts lose most of the pages, while 99 percent loses only the last bytes of the file.
    for (int percent : {10, 35, 60, 90, 99}) {
        const QString path = dir.filePath(QString("cut%1.pdf").arg(percent));
        // Multiplying before dividing keeps the fraction in whole numbers; percent / 100 alone
        // would be 0.
        ASSERT_TRUE(WriteFile(path, whole.left(whole.size() * percent / 100)));
        ShownView shown;
        PdfView& view = shown.view;
        QSignalSpy rendered(&view, &PdfView::pageRendered);
        QString error;
        // Either outcome is accepted, as long as it is complete: an opened file has between 1 and
        // 8 pages and renders, a refused one gives an error and leaves the view closed.
        if (view.open(path, &error)) {
            EXPECT_GE(view.pageCount(), 1) << percent;
            EXPECT_LE(view.pageCount(), 8) << percent;
            // The text itself is not checked, since a repaired page may have lost some. The calls
            // show that reading every page gets through.
            for (int p = 0; p < view.pageCount(); ++p) view.pageText(p);
            EXPECT_TRUE(QTest::qWaitFor([&] { return rendered.count() > 0; }, 10000)) << percent;
        } else {
            EXPECT_FALSE(error.isEmpty()) << percent;
            EXPECT_FALSE(view.isOpen());
        }
    }
}

TEST(PdfView, PageTextAndNamedDestinations)
{
    QTemporaryDir dir;
    // The destinations are listed out of page order, so a lookup that went by position in the list
    // would give wrong pages.
    const QString file =
        WritePdf(dir, "dest.pdf", Pages("Clinical overview", 6, {{"tables", 3}, {"summary", 0}, {"annex", 5}}));
    ShownView shown;
    PdfView& view = shown.view;
    ASSERT_TRUE(view.open(file));
    EXPECT_TRUE(view.pageText(0).contains("Clinical overview"));
    EXPECT_TRUE(view.pageText(3).contains("Page 4 of 6"));
    EXPECT_TRUE(view.pageText(3).contains("Destination: tables"));
    // Six pages end at index 5, and asking one past the end gives empty text.
    EXPECT_EQ(view.pageText(6), "");

    // Names match by exact case: "tables" is found and "Tables" is not. An unknown or empty name
    // gives -1.
    const struct {
        const char* name;
        int page;
    } cases[] = {{"tables", 3}, {"summary", 0}, {"annex", 5}, {"Tables", -1}, {"missing", -1}, {"", -1}};
    for (const auto& c : cases) EXPECT_EQ(view.destinationPage(c.name), c.page) << c.name;

    EXPECT_TRUE(view.goToDestination("annex"));
    EXPECT_EQ(view.currentPage(), 5);
    // A name that is not found leaves the view at the annex, index 5.
    EXPECT_FALSE(view.goToDestination("missing"));
    EXPECT_EQ(view.currentPage(), 5);
}

TEST(PdfView, ReportsEveryKindOfLink)
{
    QTemporaryDir dir;
    PdfDocument doc = Pages("Links", 3, {{"here", 2}});
    // The order matters: the expected table below is matched to this list by index.
    doc.links = {
        {Action::GoToR, "../m2/other.pdf", 4, "", "remote page"},
        {Action::GoToR, "other.pdf", 0, "tables", "remote named"},
        {Action::Launch, "forms/form.docx", 0, "", "launch"},
        {Action::Uri, "https://www.ich.org/page", 0, "", "web"},
        {Action::GoTo, "", 1, "", "inside page"},
        {Action::GoTo, "", 0, "here", "inside named"},
    };
    // The file lies in m1, and relative targets start from its folder: "../m2/other.pdf" becomes
    // m2/other.pdf under the temporary folder, and "other.pdf" becomes m1/other.pdf.
    const QString file = WritePdf(dir, "m1/links.pdf", doc);
    ShownView shown;
    PdfView& view = shown.view;
    ASSERT_TRUE(view.open(file));
    const QList<PdfLink> links = view.pageLinks(0);
    ASSERT_EQ(links.size(), 6);

    // For links to files, data is the full path, a colon and the page counted from 1: index 4 ends
    // in ":5". Where the index is -1, as for a name in another file or a launch, it ends in ":1".
    // For a web link, data is the address itself.
    const struct {
        PdfLink::Kind kind;
        const char* type;
        QString fileName;
        QString targetPath;
        int destPage;
        const char* destName;
        QString data;
    } expected[] = {
        {PdfLink::Kind::GotoRemote, "gotor", "../m2/other.pdf", dir.filePath("m2/other.pdf"), 4, "",
         dir.filePath("m2/other.pdf") + ":5"},
        {PdfLink::Kind::GotoRemote, "gotor", "other.pdf", dir.filePath("m1/other.pdf"), -1, "tables",
         dir.filePath("m1/other.pdf") + ":1"},
        {PdfLink::Kind::Launch, "launch", "forms/form.docx", dir.filePath("m1/forms/form.docx"), -1, "",
         dir.filePath("m1/forms/form.docx") + ":1"},
        {PdfLink::Kind::Uri, "uri", "", "", -1, "", "https://www.ich.org/page"},
        {PdfLink::Kind::Goto, "goto", "", file, 1, "", file + ":2"},
        // The document resolves its own named destination to the page.
        {PdfLink::Kind::Goto, "goto", "", file, 2, "", file + ":3"},
    };
    // Starts below any valid fraction, so the first link passes the order check too.
    double previousTop = -1;
    for (int i = 0; i < links.size(); ++i) {
        const PdfLink& l = links[i];
        const auto& e = expected[i];
        EXPECT_EQ(l.kind, e.kind) << i;
        EXPECT_EQ(l.type, e.type) << i;
        EXPECT_EQ(l.fileName, e.fileName) << i;
        EXPECT_EQ(l.targetPath, e.targetPath) << i;
        EXPECT_EQ(l.destPageIndex, e.destPage) << i;
        EXPECT_EQ(l.destName, e.destName) << i;
        EXPECT_EQ(l.data, e.data) << i;
        EXPECT_EQ(l.pageIndex, 0);
        // Areas are fractions of the page, measured from its top; the links run down the page.
        EXPECT_GT(l.area.width(), 0.0) << i;
        EXPECT_GT(l.area.height(), 0.0) << i;
        EXPECT_TRUE(QRectF(0, 0, 1, 1).contains(l.area)) << i;
        EXPECT_GT(l.area.top(), previousTop) << i;
        previousTop = l.area.top();
    }
    EXPECT_EQ(links[3].url, "https://www.ich.org/page");
    // The first link lies in the upper half. Measured from the bottom, as PDF coordinates are, it
    // would come out above 0.5.
    EXPECT_LT(links[0].area.top(), 0.5);
    EXPECT_TRUE(view.pageLinks(1).isEmpty());
    // A page index past the end gives an empty list, the same as a page without links.
    EXPECT_TRUE(view.pageLinks(7).isEmpty());
}

TEST(PdfView, UnhandledLinksAreFollowedByTheViewHandledOnesAreNot)
{
    QTemporaryDir dir;
    // The targets exist on disk, so only the two absent files of the list can fail for want of a
    // file.
    ASSERT_FALSE(WritePdf(dir, "other.pdf", Pages("Other", 4, {{"tables", 2}})).isEmpty());
    ASSERT_TRUE(WriteFile(dir.filePath("form.docx"), "PK\x03\x04 document"));
    ASSERT_TRUE(WriteFile(dir.filePath("tool.sh"), "#!/bin/sh\necho hi\n"));
    PdfDocument doc = Pages("Links", 3);
    // The table below picks links by their position here; insert new ones at the end or renumber
    // it.
    doc.links = {
        {Action::GoTo, "", 2, "", "inside"},
        {Action::Uri, "https://www.ich.org/", 0, "", "web"},
        {Action::Uri, "javascript:alert(1)", 0, "", "script address"},
        {Action::Launch, "form.docx", 0, "", "document"},
        {Action::Launch, "tool.sh", 0, "", "program"},
        {Action::Launch, "absent.docx", 0, "", "missing"},
        {Action::GoToR, "other.pdf", 0, "tables", "remote"},
        {Action::GoToR, "absent.pdf", 1, "", "remote missing"},
    };
    const QString file = WritePdf(dir, "links.pdf", doc);
    const QString other = dir.filePath("other.pdf");

    // Each row is one click. A handled link changes nothing: the file and page 0 stay and the
    // desktop gets no call. The unhandled script address, program and absent files also leave
    // everything as it was. Only the web address and the document reach the desktop, while the PDF
    // opens in the view itself, at index 2 for "tables".
    const struct {
        int link;
        bool handled;
        QString file; // shown afterwards
        int page; // current page afterwards
        const char* call; // the desktop call made, "" none
        QString argument;
    } cases[] = {
        {0, false, file, 2, "", ""},
        {0, true, file, 0, "", ""},
        {1, false, file, 0, "openWebAddress", "https://www.ich.org/"},
        {1, true, file, 0, "", ""},
        {2, false, file, 0, "", ""},
        {3, false, file, 0, "openFile", dir.filePath("form.docx")},
        {3, true, file, 0, "", ""},
        {4, false, file, 0, "", ""},
        {5, false, file, 0, "", ""},
        {6, false, other, 2, "", ""},
        {6, true, file, 0, "", ""},
        {7, false, file, 0, "", ""},
    };
    LogCapture log;
    for (const auto& c : cases) {
        // A new recorder and view for each row: a followed link leaves the view on another page or
        // file, and its calls would be counted in the next row.
        RecordingDesktopServices desktop;
        ShownView shown;
        PdfView& view = shown.view;
        ASSERT_TRUE(view.open(file));
        const QList<PdfLink> links = view.pageLinks(0);
        ASSERT_EQ(links.size(), 8);
        QList<PdfLink> reported;
        // The receiver answers through the pointer while the signal is being delivered, and the
        // view decides after it returns. That needs a direct call, which Qt makes within one
        // thread; a queued one would answer too late.
        QObject::connect(&view, &PdfView::linkActivated, &view, [&](const PdfLink& link, bool* handled) {
            reported << link;
            *handled = c.handled;
        });
        // A click on the link's area follows it.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, LinkCentre(view, links[c.link]));
        // Must be fatal, since the lines below read the first entry. It also shows that one click
        // reports the link once.
        ASSERT_EQ(reported.size(), 1) << c.link;
        EXPECT_EQ(reported[0].type, links[c.link].type) << c.link;
        EXPECT_EQ(reported[0].data, links[c.link].data) << c.link;
        EXPECT_EQ(view.fileName(), c.file) << c.link << c.handled;
        EXPECT_EQ(view.currentPage(), c.page) << c.link << c.handled;
        // An empty text begins with its end mark, so this tests whether the row expects a desktop
        // call.
        if (*c.call) {
            ASSERT_EQ(desktop.calls.size(), 1) << c.link;
            EXPECT_EQ(desktop.calls[0].name, c.call);
            EXPECT_EQ(desktop.calls[0].arguments.value(0), c.argument);
        } else {
            EXPECT_TRUE(desktop.calls.isEmpty()) << c.link << c.handled;
        }
    }
    // The log gathers over all the rows, so the two refusals are looked up after the loop.
    // Refusing is not silent: both targets are named.
    const QString lines = log.lines().join('\n');
    EXPECT_TRUE(lines.contains("javascript:alert(1)"));
    EXPECT_TRUE(lines.contains("tool.sh"));
}

// Links the view follows itself open files only inside its bounds: by default the document's
// sequence folder; the folders it is given otherwise. Outside, nothing is opened or handed on.
TEST(PdfView, TheViewFollowsLinksToFilesOnlyInsideItsBounds)
{
    QTemporaryDir dir;
    // The files outside really exist. A refusal therefore comes from the bounds and cannot be
    // mistaken for a file that is not there.
    ASSERT_FALSE(WritePdf(dir, "outside/secret.pdf", Pages("Secret", 2)).isEmpty());
    ASSERT_TRUE(WriteFile(dir.filePath("outside/form.docx"), "PK\x03\x04 document"));
    ASSERT_FALSE(WritePdf(dir, "app/0002/m2/other.pdf", Pages("Other", 2)).isEmpty());
    ASSERT_FALSE(WritePdf(dir, "app/0001/m2/near.pdf", Pages("Near", 2)).isEmpty());
    PdfDocument doc = Pages("Links", 1);
    // Seen from app/0001/m1, three steps up lead past 0001 and app to the temporary folder. Two
    // steps up stay within app but leave sequence 0001, and one step up stays in the sequence.
    doc.links = {
        {Action::GoToR, "../../../outside/secret.pdf", 1, "", "climbs out"},
        {Action::Launch, "../../../outside/form.docx", 0, "", "launch out"},
        {Action::GoToR, "../../0002/m2/other.pdf", 1, "", "other sequence"},
        {Action::GoToR, "../m2/near.pdf", 1, "", "same sequence"},
    };
    const QString file = WritePdf(dir, "app/0001/m1/links.pdf", doc);
    // Cleaned so that the text comparison with the view's bounds does not fail over a different
    // spelling of the same path.
    const QString app = QDir::cleanPath(dir.filePath("app"));
    // The link to the other sequence appears twice: refused with the default bounds and followed
    // once app is allowed. The links that climb out stay refused with both.
    const struct {
        const char* name;
        QStringList bounds; // given to the view; empty: its default
        int link;
        bool follows;
    } cases[] = {
        {"climbing out, default bounds", {}, 0, false},
        {"launch out, default bounds", {}, 1, false},
        {"other sequence, default bounds", {}, 2, false},
        {"same sequence, default bounds", {}, 3, true},
        {"climbing out, the application's folder", {app}, 0, false},
        {"launch out, the application's folder", {app}, 1, false},
        {"other sequence, the application's folder", {app}, 2, true},
    };
    LogCapture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDesktopServices desktop;
        ShownView shown;
        PdfView& view = shown.view;
        view.setLinkBounds(c.bounds);
        ASSERT_TRUE(view.open(file));
        // With an empty list the bounds come from the open document: app/0001/m1/links.pdf gives
        // app/0001. They are therefore read after the open.
        EXPECT_EQ(view.linkBounds(), c.bounds.isEmpty() ? QStringList{app + "/0001"} : c.bounds);
        const QList<PdfLink> links = view.pageLinks(0);
        ASSERT_EQ(links.size(), 4);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, LinkCentre(view, links[c.link]));
        // A followed PDF link changes the file shown. The launch links would not, so the check for
        // desktop calls below covers them.
        EXPECT_EQ(view.fileName() != file, c.follows) << view.fileName().toStdString();
        EXPECT_TRUE(desktop.calls.isEmpty());
    }
    // The log spans all the rows, so this shows that at least one refusal was written down, not
    // that each was.
    EXPECT_TRUE(log.lines().join('\n').contains("leads outside the application"));
}

TEST(PdfView, LinkToANamedDestinationOfAnotherFileLandsThereOnceItIsOpened)
{
    QTemporaryDir dir;
    const QString target = WritePdf(dir, "m3/quality.pdf", Pages("Quality", 9, {{"stability", 6}, {"specs", 2}}));
    PdfDocument doc = Pages("Overview", 2);
    doc.links = {{Action::GoToR, "../m3/quality.pdf", 0, "stability", "to stability"},
                 {Action::GoToR, "../m3/quality.pdf", 4, "", "to page 5"}};
    const QString source = WritePdf(dir, "m2/overview.pdf", doc);

    // The way a tab follows such a link itself: the destination waits for the file.
    ShownView shown;
    PdfView& view = shown.view;
    ASSERT_TRUE(view.open(source));
    QObject::connect(&view, &PdfView::linkActivated, &view, [&view](const PdfLink& link, bool* handled) {
        *handled = true;
        // A destination in another file is known either by name or by page index, and each has its
        // own pending setter. The name is tested first, because a named link carries index -1.
        if (!link.destName.isEmpty())
            view.setPendingDestination(link.destName);
        else
            view.setPendingPage(link.destPageIndex);
        // The pending place must be set before this call, because the open uses it up. Set
        // afterwards, it would wait for the next open and move the wrong document.
        view.open(link.targetPath);
    });
    const QList<PdfLink> links = view.pageLinks(0);
    ASSERT_EQ(links.size(), 2);
    // The index stays -1 because the name can only be looked up in the file that defines it.
    EXPECT_EQ(links[0].destPageIndex, -1);
    QSignalSpy changed(&view, &PdfView::currentPageChanged);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, LinkCentre(view, links[0]));
    EXPECT_EQ(view.fileName(), target);
    EXPECT_EQ(view.currentPage(), 6);
    ASSERT_FALSE(changed.isEmpty());
    // The open may report other pages on its way, so only the last signal is checked: receivers
    // end up knowing index 6.
    EXPECT_EQ(changed.last().at(0).toInt(), 6);
    EXPECT_LE(qAbs(view.pageGeometry(6).top()), 10);

    // The pending destination served its open: the next one starts at the first page.
    ASSERT_TRUE(view.open(source));
    EXPECT_EQ(view.currentPage(), 0);
    // The same target as before now opens at its first page, though it has the "stability"
    // destination. A name left over from the first click would show here.
    ASSERT_TRUE(view.open(target));
    EXPECT_EQ(view.currentPage(), 0);

    ASSERT_TRUE(view.open(source));
    // The second link has no name and carries index 4, so the handler takes the path with the
    // pending page.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, LinkCentre(view, view.pageLinks(0)[1]));
    EXPECT_EQ(view.currentPage(), 4);

    // A destination set before the open, and one the file does not have.
    const struct {
        const char* destination;
        int page;
    } cases[] = {{"specs", 2}, {"stability", 6}, {"unknown", 0}, {"", 0}};
    for (const auto& c : cases) {
        // This view is never shown: the pending destination takes effect during the open and does
        // not wait for the window. Unknown and empty names fall back to the first page.
        PdfView other;
        other.setPendingDestination(c.destination);
        ASSERT_TRUE(other.open(target)) << c.destination;
        EXPECT_EQ(other.currentPage(), c.page) << c.destination;
    }
    // A failed open uses up the pending destination too.
    PdfView failed;
    // If the name outlived the failed open, the next document would jump to index 6 without being
    // asked to.
    failed.setPendingDestination("stability");
    EXPECT_FALSE(failed.open(dir.filePath("absent.pdf")));
    ASSERT_TRUE(failed.open(target));
    EXPECT_EQ(failed.currentPage(), 0);
}

TEST(PdfView, BackAndForwardRetraceJumps)
{
    QTemporaryDir dir;
    const QString file = WritePdf(dir, "seven.pdf", Pages("Seven", 7));
    ShownView shown;
    PdfView& view = shown.view;
    ASSERT_TRUE(view.open(file));
    QSignalSpy history(&view, &PdfView::historyChanged);
    EXPECT_FALSE(view.canGoBack());
    EXPECT_FALSE(view.canGoForward());

    // The jumps run 0, 2, 5. Going back visits 2 and then 0, which shows that the starting page is
    // remembered as well as the pages jumped to.
    view.goToPage(2);
    view.goToPage(5);
    // Were this repeat recorded, the first step back would stay on 5 and not reach 2.
    view.goToPage(5); // no move, nothing to remember
    EXPECT_TRUE(view.canGoBack());
    view.goBack();
    EXPECT_EQ(view.currentPage(), 2);
    EXPECT_TRUE(view.canGoForward());
    view.goBack();
    EXPECT_EQ(view.currentPage(), 0);
    EXPECT_FALSE(view.canGoBack());
    view.goBack(); // nothing left
    EXPECT_EQ(view.currentPage(), 0);
    view.goForward();
    EXPECT_EQ(view.currentPage(), 2);
    view.goForward();
    EXPECT_EQ(view.currentPage(), 5);
    EXPECT_FALSE(view.canGoForward());
    // Back from 5 to 2, then a jump to 1: page 5 is dropped from the forward side, and going back
    // returns to 2.
    view.goBack();
    view.goToPage(1); // a new jump drops the forward history
    EXPECT_FALSE(view.canGoForward());
    view.goBack();
    EXPECT_EQ(view.currentPage(), 2);
    // Only a lower bound, so further signals for the same change do not fail the test.
    EXPECT_GE(history.count(), 6);

    // Scrolling is not remembered; another document starts without history.
    ASSERT_TRUE(view.open(file));
    EXPECT_FALSE(view.canGoBack());
    // End moves to the last page, yet there is still nothing to go back to: moving by key differs
    // here from goToPage.
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_FALSE(view.canGoBack());
}

TEST(PdfView, ZoomModes)
{
    QTemporaryDir dir;
    const QString file = WritePdf(dir, "zoom.pdf", Pages("Zoom", 3));
    ShownView shown;
    PdfView& view = shown.view;
    ASSERT_TRUE(view.open(file));
    const QSize viewport = view.viewport()->size();

    EXPECT_EQ(view.zoomMode(), PdfView::ZoomMode::FitWidth);
    // Fit width leaves 16 pixels of the viewport free. The tolerance of 2 allows for rounding to
    // whole pixels and whole percentages.
    EXPECT_NEAR(view.pageGeometry(0).width(), viewport.width() - 16, 2);

    view.setZoomMode(PdfView::ZoomMode::FitPage);
    // The page must not be taller than the viewport, or it would need scrolling; the next line
    // also rules out a page that is far too small.
    EXPECT_LE(view.pageGeometry(0).height(), viewport.height());
    EXPECT_NEAR(view.pageGeometry(0).height(), viewport.height() - 16, 2);

    // Requests outside the range are moved to its ends: 1000 becomes 400 and 1 becomes 10.
    const struct {
        int asked;
        int zoom;
    } cases[] = {{50, 50}, {100, 100}, {1000, 400}, {1, 10}};
    for (const auto& c : cases) {
        view.setZoom(c.asked);
        EXPECT_EQ(view.zoomMode(), PdfView::ZoomMode::Fixed);
        EXPECT_EQ(view.zoom(), c.zoom);
        // 612 points are 8.5 inches at 72 points an inch. At a zoom of 50 and 96 dots an inch the
        // page is 612 * 0.5 * 96 / 72 = 408 pixels wide. The screen's own value is used, so the
        // test does not depend on one display.
        EXPECT_NEAR(view.pageGeometry(0).width(), 612.0 * c.zoom / 100 * view.logicalDpiX() / 72, 2) << c.asked;
    }
    // Zooming keeps the current page in view.
    view.setZoom(100);
    view.goToPage(2);
    // Doubling the zoom doubles the page heights, so an unchanged scroll position would land on an
    // earlier page. The view has to scroll along to keep index 2 near the top.
    view.setZoom(200);
    EXPECT_EQ(view.currentPage(), 2);
    EXPECT_LE(qAbs(view.pageGeometry(2).top()), 20);
}

TEST(PdfView, RendersVisiblePagesWithText)
{
    QTemporaryDir dir;
    const QString file = WritePdf(dir, "render.pdf", Pages("Rendered title text", 4));
    ShownView shown;
    PdfView& view = shown.view;
    // Connected before the open, so that the first image cannot arrive unnoticed.
    QSignalSpy rendered(&view, &PdfView::pageRendered);
    ASSERT_TRUE(view.open(file));
    // Pages are rendered in the background, so the test lets the event loop run until an image has
    // arrived; a grab before that could catch a page without its text.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rendered.count() > 0; }, 10000));
    EXPECT_EQ(rendered.first().at(0).toInt(), 0);

    const QImage shot = view.viewport()->grab().toImage();
    // The part of the page below the viewport is not in the grab, so the geometry is cut to what
    // is visible.
    const QRect page0 = view.pageGeometry(0).intersected(view.viewport()->rect());
    const QRect titleBand(page0.x(), page0.y(), page0.width(), page0.height() / 6);
    // The title stands at the top of the page. Asking for more than 50 dark pixels tells text from
    // a few stray ones without depending on the font.
    EXPECT_GT(InkPixels(shot, titleBand), 50);
    // The gap beside the page is background, not page.
    EXPECT_NE(shot.pixelColor(2, page0.center().y()), QColor(Qt::white));

    // With link frames on, frames are drawn around links, except around those the document
    // asks to show without a border (/Border [0 0 0]).
    PdfDocument linked = Pages("Framed", 1);
    PdfLinkAnnotation bordered{Action::Uri, "https://www.ich.org/", 0, "", "a web link"};
    bordered.border = 1;
    // The border is left at its default here, while the link above sets it to 1. That is the only
    // difference the frame check relies on.
    const PdfLinkAnnotation borderless{Action::Uri, "https://www.ich.org/page", 0, "", "a link without border"};
    linked.links = {bordered, borderless};
    const QString framed = WritePdf(dir, "framed.pdf", linked);
    // Drops the signals of the first document, which would end the wait below at once.
    rendered.clear();
    ASSERT_TRUE(view.open(framed));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rendered.count() > 0; }, 10000));
    view.setLinkFramesVisible(true);
    const QList<PdfLink> links = view.pageLinks(0);
    ASSERT_EQ(links.size(), 2);
    const QRect page = view.pageGeometry(0);
    const QImage withFrames = view.viewport()->grab().toImage();
    for (const PdfLink& link : links) {
        SCOPED_TRACE(link.url.toStdString());
        const bool expectFrame = link.url == "https://www.ich.org/";
        EXPECT_EQ(link.framed, expectFrame);
        // The corner is worked out from the page fractions, as in LinkCentre, but rounded to the
        // nearest pixel, as a frame line is only a pixel or so wide.
        const QPoint corner(page.x() + qRound(link.area.left() * page.width()),
                            page.y() + qRound(link.area.top() * page.height()));
        // Nine pixels around the corner are looked at, so a line drawn one pixel to either side
        // still counts. The colour limits leave out black text and white paper: white has much
        // blue, but also much red and green.
        bool blue = false;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const QColor c = withFrames.pixelColor(corner + QPoint(dx, dy));
                blue = blue || (c.blue() > 200 && c.red() < 80 && c.green() < 80);
            }
        EXPECT_EQ(blue, expectFrame);
    }
}

TEST(PdfView, LargeDocumentsRenderOnlyAroundTheView)
{
    QTemporaryDir dir;
    // With 2000 pages, rendering more than the surroundings of the view would show clearly in the
    // page numbers reported.
    const QString file = WritePdf(dir, "large.pdf", Pages("Large", 2000, {{"end", 1990}}));
    ShownView shown;
    PdfView& view = shown.view;
    QSignalSpy rendered(&view, &PdfView::pageRendered);
    ASSERT_TRUE(view.open(file));
    EXPECT_EQ(view.pageCount(), 2000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rendered.count() >= 2; }, 10000));
    // Gives images that were not wanted time to arrive. Without the pause the check below could
    // pass just because they were late.
    QTest::qWait(300);
    for (const QList<QVariant>& args : rendered) EXPECT_LT(args.at(0).toInt(), 15);

    // From here on, the signals belong to the end of the document.
    rendered.clear();
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(view.currentPage(), 1999);
    // Waits for the last page itself and not for a number of images, because its neighbours may be
    // finished before it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const QList<QVariant>& args : rendered)
                if (args.at(0).toInt() == 1999) return true;
            return false;
        },
        10000));
    // Jumping to the end must not render the pages passed over: only indexes above 1980 may
    // appear.
    for (const QList<QVariant>& args : rendered) EXPECT_GT(args.at(0).toInt(), 1980);
    EXPECT_TRUE(view.goToDestination("end"));
    EXPECT_EQ(view.currentPage(), 1990);
    // Index 1990 is printed as page 1991, and text can be read this far into the document.
    EXPECT_TRUE(view.pageText(1990).contains("Page 1991 of 2000"));
}

TEST(PdfView, PrintsTheFileThroughTheDesktop)
{
    QTemporaryDir dir;
    const QString file = WritePdf(dir, "print.pdf", Pages("Print", 1));
    RecordingDesktopServices desktop;
    PdfView view;
    // Without a document there is nothing to print: the view answers false and does not bother the
    // desktop.
    EXPECT_FALSE(view.print());
    EXPECT_TRUE(desktop.calls.isEmpty());
    ASSERT_TRUE(view.open(file));
    EXPECT_TRUE(view.print("Office_2"));
    // From now on the recorder answers that printing failed, and the view has to pass that answer
    // on to its caller.
    desktop.result = false;
    EXPECT_FALSE(view.print());
    // Two calls for three attempts: the one before the open is not among them, and the failed one
    // is.
    ASSERT_EQ(desktop.calls.size(), 2);
    EXPECT_EQ(desktop.calls[0].name, "printFile");
    EXPECT_EQ(desktop.calls[0].arguments, QStringList({file, "Office_2"}));
    // A printer that is not named is handed on as an empty string, so the desktop still gets two
    // arguments.
    EXPECT_EQ(desktop.calls[1].arguments, QStringList({file, ""}));
}

TEST(PdfViewRenderer, RendersCancelsAndBoundsItsCache)
{
    QTemporaryDir dir;
    const QString file = WritePdf(dir, "pages.pdf", Pages("Renderer", 30));
    QString error;
    std::shared_ptr<PdfViewDocument> document = PdfViewDocument::load(file, &error);
    ASSERT_TRUE(document) << error.toStdString();

    PdfViewRenderer renderer;
    renderer.setDocument(document);
    QSignalSpy rendered(&renderer, &PdfViewRenderer::rendered);
    // The page is the first part of the key. At 7200 a page of 612 by 792 points gives an image of
    // 612 by 792 pixels, one pixel to a point, as checked below.
    for (int page = 0; page < 20; ++page) renderer.request({page, 7200, 0}, 100 - page);
    EXPECT_EQ(renderer.runningCount(), 20);
    // The same key counts as the same request even though its second argument differs, so the
    // count stays at 20.
    renderer.request({0, 7200, 0}, 0); // already asked for
    EXPECT_EQ(renderer.runningCount(), 20);
    renderer.cancelExcept({{3, 7200, 0}});
    // Cancelled requests leave the count at once, without waiting for tasks to wind down.
    EXPECT_EQ(renderer.runningCount(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return renderer.runningCount() == 0; }, 10000));
    // A cancelled page that was already being drawn could still report late. The pause gives it
    // the chance, and the count must stay at one.
    QTest::qWait(100);
    ASSERT_EQ(rendered.count(), 1);
    const PdfViewRenderKey key = rendered.first().at(0).value<PdfViewRenderKey>();
    EXPECT_EQ(key.page, 3);
    EXPECT_EQ(rendered.first().at(1).toSizeF(), QSizeF(612, 792));
    const QPixmap* pixmap = renderer.pixmap({3, 7200, 0});
    // Fatal, because the pointer is used next. A page that is not in the cache gives null, as page
    // 4 does below.
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ(pixmap->size(), QSize(612, 792));
    // Taken now, since the smaller cache limit further down drops page 3.
    const QImage image = pixmap->toImage();
    EXPECT_GT(InkPixels(image, QRect(0, 0, 612, 120)), 50);
    // The middle of the page is blank, so the dark pixels above are the title and not an image
    // that is dark all over.
    EXPECT_EQ(InkPixels(image, QRect(0, 300, 612, 300)), 0);
    ASSERT_NE(renderer.links(3), nullptr);
    EXPECT_EQ(renderer.pixmap({4, 7200, 0}), nullptr);

    // The cache keeps within its bound: 2 MiB holds no more than one page of about 1.9 MB.
    renderer.setCacheLimit(2 * 1024 * 1024);
    for (int page = 10; page < 14; ++page) renderer.request({page, 7200, 0}, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return renderer.runningCount() == 0; }, 20000));
    EXPECT_LE(renderer.cacheUsed(), 2 * 1024 * 1024);
    // The page asked for last is still held, while page 3 from before has made room.
    EXPECT_NE(renderer.pixmap({13, 7200, 0}), nullptr);
    EXPECT_EQ(renderer.pixmap({3, 7200, 0}), nullptr);

    // Another document drops the images of the first.
    renderer.setDocument(nullptr);
    // Pointers from pixmap() must not be kept across a change of document, since the images behind
    // them are dropped.
    EXPECT_EQ(renderer.pixmap({13, 7200, 0}), nullptr);
    EXPECT_EQ(renderer.cacheUsed(), 0);
}

TEST(PdfViewRenderer, GoesAwayWhileTasksAreQueued)
{
    QTemporaryDir dir;
    const QString file = WritePdf(dir, "busy.pdf", Pages("Busy", 40));
    QString error;
    // Watches the document without keeping it alive, so the test can tell when the last owner has
    // let go.
    std::weak_ptr<PdfViewDocument> watched;
    {
        std::shared_ptr<PdfViewDocument> document = PdfViewDocument::load(file, &error);
        ASSERT_TRUE(document);
        watched = document;
        auto* renderer = new PdfViewRenderer;
        renderer->setDocument(document);
        // Gives up the test's own share. From here only the renderer and its tasks can keep the
        // document alive, which makes the check at the end meaningful.
        document.reset();
        for (int page = 0; page < 40; ++page) renderer->request({page, 30000, 0}, 0);
        // The event loop has not run since the requests, and 40 pages are far from done. The
        // destructor has to see to it that no task still holds the document when it returns, since
        // this is checked straight afterwards with no wait.
        delete renderer;
    }
    // No task holds the document any more.
    EXPECT_TRUE(watched.expired());
    // Lets the event loop run once more, so that a result still on its way to the deleted renderer
    // would show up as a crash in this test.
    QTest::qWait(50);
}
