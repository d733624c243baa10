// The document frames and the document objects of the content tabs: the PDF frame's page
// request, its failures and its history stacks, the office/SAS frame's checks and hand-over to
// the desktop, the text and image frames, cache copies of server documents (reused, refused,
// removed only when downloaded and only inside the cache), and the tab each document object
// makes.

#include "support/TestParse.h"
#include "documents/FrameSupport.h"
#include "documents/OpenFile.h"
#include "viewercommon/PdfView.h"
#include "documents/UFrameImage.h"
#include "documents/UFramePDF.h"
#include "documents/UFrameText.h"
#include "web/UFrameWebBrowser.h"
#include "documents/uOleContainerFrame.h"
#include "foundation/widgets/DblClickPageControl.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/ParseModule.h"
#include "support/RecordingDesktopServices.h"
#include "support/TestSupport.h"

#include "PdfBuilder.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using ectdgen::BuildPdf;
using ectdgen::PdfDocument;
using testsupport::ScopedEnv;
using testsupport::WriteFile;

namespace {

// Builds a PDF in memory from a title, a page count and optional text lines, so the tests need no
// sample files.
QByteArray PdfBytes(const QString& title, int pages, const QStringList& lines = {})
{
    PdfDocument doc;
    doc.title = title;
    doc.pages = pages;
    doc.lines = lines;
    return BuildPdf(doc);
}

// A picture of 8 by 6 pixels; the image test expects exactly this size after loading, so change
// both together.
QByteArray PngBytes()
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Message boxes answered without windows, the desktop recorded, a program folder without
// language texts (so the frames' own English texts show), and no parser object.
class FramesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Must stay above appDir: members are initialised in the order declared, and appDir reads the
    // path of this folder.
    QTemporaryDir app;
    ScopedEnv appDir{"CORVANE_APP_DIR", app.path()};
    RecordingDesktopServices desktop;
    QStringList boxes;
    // Null until useCache is called, which stands for local documents without an application. As
    // the last member it is destroyed first, while the folders and the recorded desktop still
    // exist.
    std::unique_ptr<TestParse> parse;

    // The application the tabs show, which they hand to each frame they open: the one of
    // useCache, else none.
    std::shared_ptr<TOpenedApplication> shownDocument() const { return parse ? parse->Shared() : nullptr; }

    void SetUp() override
    {
        // The presenter keeps a pointer to this fixture and records each message in boxes instead
        // of showing a window. TearDown has to take it away again, or a later message would reach
        // a destroyed fixture.
        SetMessageDlgPresenter([this](const QString& msg, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
            boxes << msg;
            return int(mrOk);
        });
    }
    void TearDown() override { SetMessageDlgPresenter({}); }
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        // An expectation and not an assertion, because gtest's fatal assertions can only stand in
        // functions that return void.
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }
    // Hand-off mode: a parser object whose package folder is `package` below the test folder.
    QString useCache(TBackboneType type = btApplication)
    {
        // Call this before making a frame: shownDocument passes on what parse holds at that
        // moment, so a frame made earlier would get no application.
        parse = std::make_unique<TestParse>();
        const QString package = dir.filePath("cache/123456");
        QDir().mkpath(package);
        // The stored path ends in a slash but the returned one does not, so callers add "/"
        // themselves before a file name.
        parse->Document().CachedDocsPath = package + "/";
        parse->BackboneInfoManager->BackboneType = type;
        return package;
    }
    // Gives the first argument of each recorded call of that name, in call order. A call without
    // arguments yields an empty string, as value(0) does not fail on an empty list.
    QStringList desktopCalls(const QString& name) const
    {
        QStringList out;
        for (const auto& c : desktop.calls)
            if (c.name == name) out << c.arguments.value(0);
        return out;
    }
    // Builds the expected message by the same lookup and formatting functions the fixture
    // includes, so the tests compare whole messages, file name or address included.
    static QString cannotOpen(const QString& name)
    {
        return FormatDocumentText(DocumentText("msg.mainunit.file.cannot.open", "The file '%s' cannot be opened."),
                                  name);
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// PDF frame

namespace {

// Page indexes count from zero, and -1 means that no page was asked for.
struct JumpCase {
    const char* name;
    int request;
    int expectedPage;
};
void PrintTo(const JumpCase& c, std::ostream* os) { *os << c.name; }
class PdfJump : public FramesTest, public ::testing::WithParamInterface<JumpCase> { };

} // namespace

// The frame gets a pointer to the caller's request, jumps to that page if the document has it, and
// writes -1 back once the document is open.
TEST_P(PdfJump, ThePageRequestIsTakenOnceWithinTheDocument)
{
    const JumpCase& c = GetParam();
    const QString pdf = file("three.pdf", PdfBytes("Three", 3));
    TFramePDF frame(nullptr, shownDocument());
    frame.resize(600, 400);
    frame.show();
    // A copy, because the frame writes through the pointer and the parameter is const. It has to
    // live as long as the frame may use it.
    int request = c.request;
    frame.JumpToPDFPageIndex = &request;
    EXPECT_EQ(frame.OpenPDF(pdf, "0001\\m1\\three.pdf"), 1);
    EXPECT_EQ(frame.CurrentPage(), c.expectedPage);
    EXPECT_EQ(request, -1) << "the request is used up by a successful opening";
    EXPECT_EQ(frame.GetPageCount(), 3);
    EXPECT_EQ(frame.strCachedLocalFileName, pdf);
    EXPECT_TRUE(boxes.isEmpty());
}

// The document has three pages, so 2 is the last valid index. Requests 3 and 40 open on page 0,
// and are used up like the valid ones. The names contain spaces, which gtest does not allow in
// test names, so no name generator is given and PrintTo shows them instead.
INSTANTIATE_TEST_SUITE_P(Table, PdfJump,
                         ::testing::Values(JumpCase{"none", -1, 0}, JumpCase{"first", 0, 0}, JumpCase{"last", 2, 2},
                                           JumpCase{"one past the last page", 3, 0}, JumpCase{"far beyond", 40, 0}));

TEST_F(FramesTest, PdfFailuresKeepThePageRequestAndNeverCrash)
{
    struct Case {
        const char* name;
        QString path;
    };
    // Four ways to fail: no file, a PDF header whose page tree is absent, content of another kind,
    // and no content. Each must end in -1 with one message.
    const Case cases[] = {
        {"missing", dir.filePath("missing.pdf")},
        {"damaged", file("damaged.pdf", "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 9 0 R >>\ngarbage")},
        {"not a PDF at all", file("text.pdf", "hello")},
        {"empty", file("empty.pdf", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture collects messages over the whole test, so the list is emptied for each case
        // to let the comparison below count this case's message alone.
        boxes.clear();
        TFramePDF frame(nullptr, shownDocument());
        int request = 1;
        frame.JumpToPDFPageIndex = &request;
        EXPECT_EQ(frame.OpenPDF(c.path, QString()), -1);
        // A failed opening leaves the request at 1, so the caller can still use it for another
        // attempt.
        EXPECT_EQ(request, 1);
        EXPECT_EQ(boxes, QStringList{cannotOpen(c.path)}) << "reported once, then the tab goes";
        EXPECT_FALSE(frame.FoxitPDFSDK1->isOpen());
        // The missing case never had a file, so it is let off; the other three must still be on
        // disk.
        EXPECT_TRUE(QFileInfo::exists(c.path) || QString(c.name) == "missing") << "a local file is never deleted";
    }
}

TEST_F(FramesTest, ADocumentThatNeedsAFullReaderGoesToTheDesktop)
{
    // A one-page document that holds only the notice shown by readers that cannot display the real
    // form. The frame tells it by this content, so the wording here matters.
    const QString pdf = file("form.pdf",
                             PdfBytes("Please wait...", 1,
                                      {"If this message is not eventually replaced by the proper contents,",
                                       "your PDF viewer may not be able to display this type of document."}));
    TFramePDF frame(nullptr, shownDocument());
    int request = 0;
    frame.JumpToPDFPageIndex = &request;
    // The answer is -1 as for a failure, but without a message: the document was handed to the
    // desktop once, the view stays closed and the page request stays at 0.
    EXPECT_EQ(frame.OpenPDF(pdf, QString()), -1);
    EXPECT_EQ(desktopCalls("openFile"), QStringList{pdf});
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(frame.FoxitPDFSDK1->isOpen());
    EXPECT_EQ(request, 0);
}

TEST_F(FramesTest, HistoryStacksSkipAnEqualTopEntry)
{
    TFramePDF frame(nullptr, shownDocument());
    // Only the top entry is compared, by exact file name and page. Of the four pushes the second
    // is refused, which leaves a.pdf page 0, a.pdf page 3 and A.pdf page 3.
    EXPECT_TRUE(frame.PushSavedBackPDF({"a.pdf", 0}));
    EXPECT_FALSE(frame.PushSavedBackPDF({"a.pdf", 0})) << "same document and page";
    EXPECT_TRUE(frame.PushSavedBackPDF({"a.pdf", 3})) << "same document, another page";
    EXPECT_TRUE(frame.PushSavedBackPDF({"A.pdf", 3})) << "names compare exactly";
    EXPECT_EQ(frame.SavedBackPDFCount(), 3);
    EXPECT_EQ(frame.SavedForwardPDFCount(), 0);
    // Entries come back last in, first out, and ownership passes to the caller: A.pdf page 3, then
    // a.pdf page 3, then a.pdf page 0, then null for the empty stack.
    std::unique_ptr<TOpenedPDF> top = frame.PopSaveBackPDF();
    ASSERT_TRUE(top);
    EXPECT_EQ(top->FileName, "A.pdf");
    EXPECT_EQ(frame.PopSaveBackPDF()->PageIndex, 3);
    EXPECT_EQ(frame.PopSaveBackPDF()->PageIndex, 0);
    EXPECT_EQ(frame.PopSaveBackPDF(), nullptr);
    // The forward stack is separate from the back stack and follows the same rule for an equal top
    // entry.
    EXPECT_TRUE(frame.PushSavedForwardPDF({"b.pdf", 1}));
    EXPECT_FALSE(frame.PushSavedForwardPDF({"b.pdf", 1}));
    EXPECT_EQ(frame.SavedForwardPDFCount(), 1);
}

// ---------------------------------------------------------------------------------------------
// Server documents in the cache

TEST_F(FramesTest, ACachedServerPdfIsReusedAndKeptWhenTheFrameDidNotDownloadIt)
{
    const QString package = useCache();
    // The relative path given to OpenPDF uses backslashes; below the package folder the same parts
    // become folders with forward slashes.
    const QString cached = package + "/0001/m1/cover.pdf";
    ASSERT_TRUE(WriteFile(cached, PdfBytes("Cover", 2)));
    TFramePDF frame(nullptr, shownDocument());
    // The address cannot be reached: a download would fail, so the copy must come from the cache.
    EXPECT_EQ(
        frame.OpenPDF("http://127.0.0.1:1/dfs/get-document?relativepath=0001\\m1\\cover.pdf", "0001\\m1\\cover.pdf"),
        1);
    EXPECT_EQ(frame.strCachedLocalFileName, cached);
    // The frame removes only copies it fetched itself. This one was there before, so
    // ClearCachedPDFs has to leave it for later use.
    EXPECT_FALSE(frame.DownloadedCopy());
    frame.ClearCachedPDFs();
    EXPECT_TRUE(QFileInfo::exists(cached));
}

TEST_F(FramesTest, ASingleSequencePackageKeepsServerPdfsBesideItsFolder)
{
    struct Case {
        const char* name;
        QString relative;
        QString expected; // relative to the cache folder that holds the package
    };
    // Here the cache folder is itself sequence 0003. A path that starts with a sequence is placed
    // beside it, so 0003\m1\a.pdf does not become 0003/0003/m1/a.pdf, and 0002 gets its own
    // folder. A path without a sequence loses its folders: misc\c.pdf becomes 0003/c.pdf.
    const Case cases[] = {
        {"own sequence", "0003\\m1\\a.pdf", "0003/m1/a.pdf"},
        {"another sequence", "0002\\m1\\b.pdf", "0002/m1/b.pdf"},
        {"no sequence folder", "misc\\c.pdf", "0003/c.pdf"},
    };
    parse = std::make_unique<TestParse>();
    const QString root = dir.filePath("cache/123456");
    parse->Document().CachedDocsPath = root + "/0003/";
    // The backbone type has to be set along with the path; the other cache tests use
    // btApplication, where the package folder holds the sequences.
    parse->BackboneInfoManager->BackboneType = btSubmission;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString expected = root + "/" + c.expected;
        // The file is put where the frame should look, and the address cannot be reached, so the
        // opening succeeds only if the frame works out the same path.
        ASSERT_TRUE(WriteFile(expected, PdfBytes(c.name, 1)));
        TFramePDF frame(nullptr, shownDocument());
        EXPECT_EQ(frame.OpenPDF("https://127.0.0.1:1/doc", c.relative), 1);
        EXPECT_EQ(frame.strCachedLocalFileName, expected);
    }
}

TEST_F(FramesTest, AServerCopyThatIsNotItsKindIsRefusedAndRemovedFromTheCache)
{
    const QString package = useCache();
    struct Case {
        const char* name;
        QString relative;
        QByteArray content;
        // Opens the document in a new frame of the right kind and reduces the answer to a bool.
        // OpenPDF answers with a number, negative on failure, while the other frames already
        // answer with a bool.
        std::function<bool(const QString&, const QString&)> open;
    };
    // A web page saved under the document's name, as a server's error page would be. Even the
    // .html case has to be refused, so the web frame cannot accept a server copy merely because it
    // is a web page.
    const QByteArray errorPage = "<!DOCTYPE html><html><body>404</body></html>";
    const Case cases[] = {
        {"pdf", "0001\\a.pdf", errorPage,
         [this](const QString& f, const QString& r) {
             TFramePDF frame(nullptr, shownDocument());
             return frame.OpenPDF(f, r) >= 0;
         }},
        {"text", "0001\\b.txt", errorPage,
         [this](const QString& f, const QString& r) {
             TFrameText frame(nullptr, shownDocument());
             return frame.OpenFile(f, r);
         }},
        {"web", "0001\\c.html", errorPage,
         [this](const QString& f, const QString& r) {
             TFrameWebBrowser frame(nullptr, shownDocument());
             return frame.OpenFile(f, r);
         }},
        {"office", "0001\\d.docx", errorPage,
         [this](const QString& f, const QString& r) {
             TOleContainerFrame frame(nullptr, shownDocument());
             return frame.OpenFile(f, r);
         }},
        {"image", "0001\\e.png", errorPage,
         [this](const QString& f, const QString& r) {
             TFrameImage frame(nullptr, shownDocument());
             return frame.OpenImageFile(f, r);
         }},
    };
    // With a program present, the office case cannot fail for want of one, so its refusal must
    // come from the content.
    desktop.program = "office.desktop";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        // The copy is written before opening, at the place the relative path maps to, so the frame
        // finds it in the cache and asks no server.
        const QString copy = package + "/" + QString(c.relative).replace('\\', '/');
        ASSERT_TRUE(WriteFile(copy, c.content));
        const QString address = "http://127.0.0.1:1/dfs/get-document?relativepath=" + c.relative;
        EXPECT_FALSE(c.open(address, c.relative));
        // The message names the address the caller passed, not the local copy.
        EXPECT_EQ(boxes, QStringList{cannotOpen(address)});
        EXPECT_FALSE(QFileInfo::exists(copy)) << "the refused copy leaves the cache";
    }
}

TEST_F(FramesTest, OnlyFilesInsideTheCacheAreEverRemoved)
{
    const QString package = useCache();
    const QString inside = package + "/0001/a.txt";
    const QString outside = file("local/0001/a.txt", "local");
    // The text starts with the package folder, but the path resolves to 123456-other.txt beside
    // it. A comparison of the leading text would take it for a cache file, even after the dots are
    // resolved, unless the folder's closing slash is compared too.
    const QString climbing = package + "/../123456-other.txt";
    ASSERT_TRUE(WriteFile(inside, "cached"));
    ASSERT_TRUE(WriteFile(climbing, "beside"));
    const TOpenedApplication* shown = &parse->Document();
    EXPECT_FALSE(RemoveCachedDocument(shown, outside));
    EXPECT_FALSE(RemoveCachedDocument(shown, climbing));
    // The package folder itself is not a document inside the cache, so it is refused as well.
    EXPECT_FALSE(RemoveCachedDocument(shown, package));
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo::exists(climbing));
    // Comes after the refusals, to show that the same application does remove a file that really
    // lies inside.
    EXPECT_TRUE(RemoveCachedDocument(shown, inside));
    EXPECT_FALSE(QFileInfo::exists(inside));
    EXPECT_FALSE(RemoveCachedDocument(nullptr, outside)) << "without a cache nothing is a cache copy";
}

TEST_F(FramesTest, ContentChecks)
{
    // type is the kind found from the content, path supplies the extension, and fromServer selects
    // the stricter rules for downloaded copies.
    struct Case {
        QString type;
        QString path;
        bool fromServer;
        bool fits;
    };
    // A type may list several extensions, and one contained in that text fits, in any letter case.
    // The pairs .docx with unknown content show the difference in strictness: accepted for a local
    // file, refused from the server. An empty type, IsOpening and a name without an extension are
    // refused even locally.
    const Case cases[] = {
        {".pdf", "a.pdf", true, true},
        {".pdf", "a.PDF", true, true},
        {".docx/.xlsx/.zip", "a.docx", true, true},
        {".docx/.xlsx/.zip", "a.xls", true, true}, // ".xls" is part of ".xlsx"
        {".docx/.xlsx/.zip", "a.pptx", false, true},
        {".docx/.xlsx/.zip", "a.docm", true, true},
        {".doc/.xls", "a.ppt", false, true},
        {".doc/.xls", "a.docx", true, false}, // an older file under a newer name
        {".db404html", "a.docx", true, false},
        {".html", "a.xpt", true, false},
        {".xpt", "a.xpt", true, true},
        {"unknown", "a.rtf", false, true},
        {"unknown", "a.rtf", true, true}, // no signature to expect
        {"unknown", "a.sas7bdat", true, true},
        {"unknown", "a.docx", true, false}, // a docx has one
        {"unknown", "a.docx", false, true},
        {"", "a.txt", false, false}, // empty file
        {"IsOpening", "a.txt", false, false},
        {".tif", "a.tiff", true, true},
        {".pdf", "noextension", false, false},
    };
    // The cases have no names, so a failure prints all three inputs to tell them apart.
    for (const Case& c : cases)
        EXPECT_EQ(ContentMatchesExtension(c.type, c.path, c.fromServer), c.fits)
            << c.type.toStdString() << " " << c.path.toStdString() << " server " << c.fromServer;
}

// ---------------------------------------------------------------------------------------------
// Office documents and SAS transport files

TEST_F(FramesTest, OfficeFilesNeedAProgramAndAreHandedToIt)
{
    struct Case {
        const char* name;
        QByteArray content;
        QString program;
        QString warning; // empty: opened
    };
    // The newer Office formats are zip archives and the older ones compound files, so each sample
    // needs only the right leading bytes to pass as its kind; the rest is filler.
    const QByteArray zip("PK\x03\x04rest", 8);
    const QByteArray compound("\xD0\xCF\x11\xE0rest", 8);
    const QByteArray xpt("HEADER RECORD*******LIBRARY HEADER RECORD!!!!!!!");
    // The text depends on the extension: spreadsheets and word documents have their own, and the
    // remaining kinds, here .xpt and .pptx, share the third.
    const QString xlsx =
        DocumentText("msg.mainunit.file.open.xlsx", "No spreadsheet program is installed to open this document.");
    const QString docx =
        DocumentText("msg.mainunit.file.open.docx", "No word processor is installed to open this document.");
    const QString other =
        DocumentText("msg.mainunit.file.open.xpt", "No program is installed to open this kind of file.");
    // The first six cases have no program and must end in a warning. The last three have one and
    // must open; .rtf needs no zip or compound content.
    const Case cases[] = {
        {"a.xlsx", zip, "", xlsx},
        {"a.xls", compound, "", xlsx},
        {"a.docx", zip, "", docx},
        {"a.doc", compound, "", docx},
        {"a.xpt", xpt, "", other},
        {"a.pptx", zip, "", other},
        {"b.docx", zip, "writer.desktop", ""},
        {"b.xpt", xpt, "sas.desktop", ""},
        {"b.rtf", "{\\rtf1 x}", "writer.desktop", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        // The recorded calls are compared as whole lists, so those of the case before have to go
        // first.
        desktop.calls.clear();
        desktop.program = c.program;
        const QString path = file(c.name, c.content);
        TOleContainerFrame frame(nullptr, shownDocument());
        const bool opened = frame.OpenFile(path, QString());
        // An empty warning in the table stands for success, so the same field decides the result,
        // the messages and the desktop calls.
        EXPECT_EQ(opened, c.warning.isEmpty());
        EXPECT_EQ(boxes, c.warning.isEmpty() ? QStringList() : QStringList{c.warning});
        EXPECT_EQ(desktopCalls("openFile"), opened ? QStringList{path} : QStringList());
        EXPECT_EQ(frame.lblFileName->text(), QFileInfo(path).fileName());
        // The button offers a second opening, so it is enabled only when the first one worked.
        EXPECT_EQ(frame.btnOpenInProgram->isEnabled(), opened);
        if (opened) {
            frame.btnOpenInProgram->click();
            // OpenFile already handed the document over once and the click does so again, hence
            // the same path twice.
            EXPECT_EQ(desktopCalls("openFile"), (QStringList{path, path}));
        }
        frame.ClearCachedFiles();
        EXPECT_TRUE(QFileInfo::exists(path)) << "a local document is never deleted";
    }
}

TEST_F(FramesTest, AnOfficeFileWhoseContentIsAnotherKindIsRefusedButKept)
{
    // A program is set so that the missing-program warning cannot be the reason for the refusal.
    desktop.program = "writer.desktop";
    const QString path = file("report.docx", "%PDF-1.4 not a word document");
    TOleContainerFrame frame(nullptr, shownDocument());
    EXPECT_FALSE(frame.OpenFile(path, QString()));
    EXPECT_EQ(boxes, QStringList{cannotOpen(path)});
    EXPECT_TRUE(desktopCalls("openFile").isEmpty());
    // Unlike a refused server copy in the cache, a refused local document stays on disk.
    EXPECT_TRUE(QFileInfo::exists(path));
}

// ---------------------------------------------------------------------------------------------
// Text and images

TEST_F(FramesTest, TextFramesDecodeByByteOrderMarkAndContent)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    };
    // The first literal is split because a hex escape takes all hex digits that follow: joined up,
    // the b and e of "ber" would be read as part of \xBC. The UTF-16 sample gives its length, 8,
    // as it contains zero bytes that would otherwise end it. In the last case the byte E9 is
    // followed by an s, which is not valid UTF-8, so the text must be read as Latin-1.
    const Case cases[] = {
        {"utf-8",
         "Zusammenfassung \xC3\xBC"
         "ber",
         QString::fromUtf8("Zusammenfassung \xC3\xBC"
                           "ber")},
        {"utf-8 with mark", "\xEF\xBB\xBFsummary", "summary"},
        {"utf-16 le with mark", QByteArray("\xFF\xFEs\0u\0m\0", 8), "sum"},
        {"latin-1", "r\xE9sum\xE9", QString::fromLatin1("r\xE9sum\xE9")},
    };
    for (const Case& c : cases) EXPECT_EQ(TFrameText::DecodeText(c.bytes), c.text) << c.name;
}

TEST_F(FramesTest, LocalTextsThatStartLikeAWebPageStillOpen)
{
    // Definition files of a submission start with "<!", as the server's error page does.
    const QString dtd =
        file("util/dtd/ich-ectd-3-2.dtd",
             "<!-- ICH eCTD -->\r\n<!ELEMENT ectd:ectd (m1-administrative-information-and-prescribing-information?)>");
    TFrameText frame(nullptr, shownDocument());
    // True here means only that the file was accepted; the text may arrive later, so the editor
    // must not be read yet.
    ASSERT_TRUE(frame.OpenFile(dtd, QString()));
    // The text is read on a worker.
    for (int i = 0; i < 2000 && frame.IsLoading(); ++i) QTest::qWait(5);
    // The wait above gives up after 2000 rounds of 5 ms, about ten seconds, and a text that never
    // arrived then fails here. qWait runs the event loop meanwhile, which a plain sleep would not.
    EXPECT_TRUE(frame.RichEdit1->toPlainText().startsWith("<!-- ICH eCTD -->"));
    EXPECT_TRUE(frame.RichEdit1->isReadOnly());
    EXPECT_EQ(frame.strCachedFileName, dtd);
    // Empties the editor, but the file on disk is a local document and has to survive.
    frame.ClearCachedFiles();
    EXPECT_TRUE(frame.RichEdit1->toPlainText().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(dtd));
}

TEST_F(FramesTest, ImagesLoadAndUnreadableOnesAreRefused)
{
    const QString good = file("figure.png", PngBytes());
    // The eight signature bytes are right and the six after them are not PNG data, 14 in all, so
    // the file looks like a PNG by its start but cannot be decoded.
    const QString bad = file("broken.png", QByteArray("\x89PNG\r\n\x1a\nbroken", 14));
    TFrameImage frame(nullptr, shownDocument());
    ASSERT_TRUE(frame.OpenImageFile(good, QString()));
    EXPECT_EQ(frame.Image1->Image().size(), QSize(8, 6));
    EXPECT_TRUE(boxes.isEmpty());
    // Made without an application, which is the same as the null that shownDocument gives in this
    // test.
    TFrameImage other;
    EXPECT_FALSE(other.OpenImageFile(bad, QString()));
    EXPECT_EQ(boxes, QStringList{cannotOpen(bad)});
    EXPECT_TRUE(QFileInfo::exists(bad));
}

TEST(ImageView, PicturesShrinkToFitAndAreCentred)
{
    // Centred without scaling: (400 - 100) / 2 = 150 across and (300 - 50) / 2 = 125 down.
    EXPECT_EQ(TImageView::PlacedRect({100, 50}, {400, 300}), QRect(150, 125, 100, 50))
        << "small pictures keep their size";
    // The smaller of the two ratios decides: 400/800 = 0.5 against 300/400 = 0.75 gives 400 by
    // 200, with 50 left above.
    EXPECT_EQ(TImageView::PlacedRect({800, 400}, {400, 300}), QRect(0, 50, 400, 200));
    // Here the height decides: 300/600 = 0.5 gives 150 by 300, with (400 - 150) / 2 = 125 at the
    // left.
    EXPECT_EQ(TImageView::PlacedRect({300, 600}, {400, 300}), QRect(125, 0, 150, 300));
    // An empty picture has no ratio to work with, so the answer has to be an empty rectangle.
    EXPECT_TRUE(TImageView::PlacedRect({0, 0}, {400, 300}).isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Document objects and their tabs

TEST_F(FramesTest, EachDocumentObjectMakesItsTabAndShowsItsKind)
{
    // The transport file case goes through the frame that needs an installed program; without one
    // it would refuse to open.
    desktop.program = "viewer.desktop";
    struct Case {
        const char* name;
        // Returns a new object that the caller owns; the page control passed in receives its tab.
        std::function<TOpenFile*(TBRMRPageControl*)> make;
        QByteArray content;
        const char* frameClass;
    };
    const Case cases[] = {
        {"cover.pdf", [](TBRMRPageControl* o) { return new TOpenPDFFile(o); }, PdfBytes("Cover", 1), "TFramePDF"},
        {"data.xpt", [](TBRMRPageControl* o) { return new TOpenDocXPT(o); }, "HEADER RECORD", "TOleContainerFrame"},
        {"figure.png", [](TBRMRPageControl* o) { return new TOpenImage(o); }, PngBytes(), "TFrameImage"},
        {"page.html", [](TBRMRPageControl* o) { return new TOpenIEBrowser(o); }, "<html><body>x</body></html>",
         "TFrameWebBrowser"},
        {"notes.txt", [](TBRMRPageControl* o) { return new TOpenText(o); }, "notes", "TFrameText"},
    };
    // Declared outside the loop because the tabs pile up: each object leaves its sheet behind, so
    // the case at position n finds n tabs and gets index n.
    TBRMRPageControl pages;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(c.name, c.content);
        std::unique_ptr<TOpenFile> doc(c.make(&pages));
        ASSERT_EQ(pages.count(), n + 1) << "the constructor adds the last tab";
        EXPECT_EQ(doc->TabIndex(), n);
        // The image is set by opening, not by the constructor, so the new tab still has none.
        EXPECT_EQ(pages.PageImageIndex(n), -1);
        ASSERT_NE(doc->Frame(), nullptr);
        EXPECT_STREQ(doc->Frame()->metaObject()->className(), c.frameClass);
        EXPECT_EQ(doc->Frame()->parentWidget(), doc->TabSheet.data());
        // Title, image and tag are set on the object first; the checks after OpenFile show that
        // they have reached the tab. The image number differs by case, 12 for the third, so a
        // value left from another tab would be noticed.
        doc->TabTitle = c.name;
        doc->TabImageIndex = 10 + n;
        doc->TabTag = 16;
        EXPECT_TRUE(doc->OpenFile(path, QString()));
        EXPECT_EQ(pages.tabText(n), c.name);
        EXPECT_EQ(pages.PageImageIndex(n), 10 + n);
        EXPECT_EQ(pages.PageTag(n), 16);
        EXPECT_TRUE(boxes.isEmpty());
        // A QPointer turns null when its object is deleted, so these two show what the reset below
        // frees and what it leaves.
        QPointer<QWidget> frame = doc->Frame();
        QPointer<QWidget> sheet = doc->TabSheet.data();
        doc.reset();
        EXPECT_TRUE(frame.isNull()) << "the object frees its frame";
        EXPECT_FALSE(sheet.isNull()) << "the tab sheet stays for whoever closes the tab";
        ++n;
    }
    // A tab sheet freed with its page control leaves the object harmless.
    auto* pages2 = new TBRMRPageControl;
    std::unique_ptr<TOpenFile> orphan(new TOpenText(pages2));
    delete pages2;
    // The object noticed that its sheet is gone and answers -1 instead of an index. The call to
    // initialTab and the destruction that follow must cope with the missing sheet too.
    EXPECT_EQ(orphan->TabIndex(), -1);
    orphan->initialTab();
    orphan.reset();
}

TEST_F(FramesTest, TheWebFrameShowsTheDocumentAndReportsItsHistory)
{
    const QString first = file("a.html", "<html><body><a id='l' href='b.html'>b</a></body></html>");
    // Written so that the link in the first page has a real target; the test does not follow it.
    file("b.html", "<html><body>b</body></html>");
    TFrameWebBrowser frame(nullptr, shownDocument());
    frame.resize(400, 300);
    frame.show();
    QList<QUrl> asked;
    // Connected before OpenFile, so the first navigation cannot be missed. The bool pointer is
    // left alone, so the handler only records and does not interfere.
    QObject::connect(&frame, &TFrameWebBrowser::beforeNavigate,
                     [&](TWebFrame*, const QUrl& url, bool*) { asked << url; });
    ASSERT_TRUE(frame.OpenFile(first, QString()));
    // Navigation is reported through the event loop, so this runs it for up to 15 seconds until
    // the first address arrives.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !asked.isEmpty(); }, 15000));
    // value(0) gives an empty address if nothing was reported, so the test fails here without
    // reading past the end of the list.
    EXPECT_EQ(asked.value(0), QUrl::fromLocalFile(first));
    EXPECT_EQ(frame.strCachedFileName, first);
    // Only one document has been opened, so there is nothing to go back to.
    EXPECT_FALSE(frame.CanGoBack());
}
