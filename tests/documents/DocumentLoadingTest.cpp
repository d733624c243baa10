// Documents opened in a tab never hold up the window: a PDF is read on a worker while the tab
// shows that it is loading (a huge sparse file, a damaged one, a protected one that asks for its
// password), a PDF that cannot be shown takes its tab away after one message, and a text is read
// on a worker with a size limit and cut lines, with a note saying so.

#include "documents/DocumentTabs.h"
#include "documents/FrameSupport.h"
#include "documents/OpenFile.h"
#include "documents/UFramePDF.h"
#include "documents/UFrameText.h"
#include "foundation/ConfigItem.h"
#include "foundation/widgets/MainWindowServices.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/ParseModule.h"
#include "common/DesktopServices.h"
#include "support/StubServices.h"
#include "support/TestSupport.h"
#include "viewercommon/PdfPassword.h"
#include "viewercommon/PdfView.h"

#include "PdfBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace document_loading_test {
namespace {

using testsupport::ScopedEnv;
using testsupport::WriteFile;

using testsupport::StubServices;

struct PlainFile {
    explicit PlainFile(const QString& path)
    {
        info.LongFileName = path;
        info.FileName = QFileInfo(path).fileName();
        item.NodeType = ntPhysicsFile;
        item.PhysicsFileInfo = &info;
    }
    TPhysicsFileInfo info;
    TItemNodeInfo item;
};

QByteArray PdfBytes(int pages)
{
    ectdgen::PdfDocument doc;
    doc.title = QStringLiteral("Loaded");
    doc.pages = pages;
    return ectdgen::BuildPdf(doc);
}

// `head` followed by zeros up to `size` bytes, the zeros left as a hole in the file (as
// `truncate -s` makes it), so a file of hundreds of megabytes takes no disk.
bool WriteSparse(const QString& path, const QByteArray& head, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(head) != head.size()) return false;
    return file.resize(size);
}

QString LockedFixture() { return testsupport::SourceDir() + QStringLiteral("/tests/data/pdf/locked.pdf"); }

class DocumentLoadingTest : public ::testing::Test {
public:
    QTemporaryDir dir, app;
    ScopedEnv appDir{"CORVANE_APP_DIR", app.path()};
    StubServices services;
    RecordingDesktopServices desktop;
    std::unique_ptr<TDmParse> parse;
    QStringList boxes;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<TDocumentTabs> tabs;
    // Ticks of a timer on the main thread while a document was loading.
    int heartbeats = 0;

    void SetUp() override
    {
        parse = std::make_unique<TDmParse>();
        services.catalog = parse.get();
        parse->UserSettings->TextExtList.add(QStringLiteral(".txt"));
        parse->UserSettings->TextExtList.add(QStringLiteral(".csv"));
        SetMessageDlgPresenter([this](const QString& msg, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
            boxes << msg;
            return int(mrOk);
        });
        host = std::make_unique<QWidget>();
        host->resize(900, 700);
        tabs = std::make_unique<TDocumentTabs>(services, host.get(), host.get());
    }
    void TearDown() override
    {
        SetPdfPasswordPrompt({});
        tabs->CloseAllTabs1Click();
        tabs.reset();
        host.reset();
        SetMessageDlgPresenter({});
    }
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }
    TFramePDF* pdfFrame(int tab) const
    {
        auto* doc = qobject_cast<TOpenPDFFile*>(tabs->GetDocObjOfTab(tab));
        return doc ? doc->AFramePDF.data() : nullptr;
    }
    TFrameText* textFrame(int tab) const
    {
        auto* doc = qobject_cast<TOpenText*>(tabs->GetDocObjOfTab(tab));
        return doc ? doc->AFrameText.data() : nullptr;
    }
    // Serves the event loop until `busy` answers false, counting the ticks of a 5 ms timer
    // meanwhile. False when it is still busy after a minute.
    bool serveWhile(const std::function<bool()>& busy)
    {
        QTimer heartbeat;
        heartbeat.setInterval(5);
        QObject::connect(&heartbeat, &QTimer::timeout, [this] { ++heartbeats; });
        heartbeat.start();
        for (int i = 0; i < 12000 && busy(); ++i) QTest::qWait(5);
        return !busy();
    }
};

struct PdfCase {
    const char* name;
    std::function<QString(DocumentLoadingTest&)> make;
    bool opens;
    int pages; // when it opens
    bool slow; // reading takes long enough for the window to be served meanwhile
};

void PrintTo(const PdfCase& c, std::ostream* os) { *os << c.name; }

class PdfLoading : public DocumentLoadingTest, public ::testing::WithParamInterface<PdfCase> { };

TEST_P(PdfLoading, ThePdfIsReadOffTheMainThreadAndAFailureLeavesNoTab)
{
    const PdfCase& c = GetParam();
    const QString path = c.make(*this);
    ASSERT_FALSE(path.isEmpty());
    PlainFile plain(path);
    tabs->OpenDocFile(&plain.item, true);

    // Back from the open command: the tab is there and its document still loading.
    ASSERT_EQ(tabs->Count(), 1);
    TFramePDF* frame = pdfFrame(0);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsOpening()) << "the file is read after the command returned, not in it";
    EXPECT_TRUE(frame->FoxitPDFSDK1->isLoading());
    EXPECT_TRUE(boxes.isEmpty());
    QSignalSpy opened(frame, &TFramePDF::pdfOpened);

    ASSERT_TRUE(serveWhile([&] { return tabs->Count() == 1 && pdfFrame(0) && pdfFrame(0)->IsOpening(); }));
    if (c.slow) {
        EXPECT_GT(heartbeats, 0) << "the window was served while the file was read";
    }
    QTest::qWait(20); // the queued close of a failed tab
    if (c.opens) {
        ASSERT_EQ(tabs->Count(), 1);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
        EXPECT_EQ(plain.item.PDFPageCount, c.pages);
        ASSERT_EQ(opened.count(), 1);
        EXPECT_EQ(opened.at(0).at(0).toInt(), 1) << "shown";
        EXPECT_EQ(pdfFrame(0)->GetPageCount(), c.pages);
    } else {
        EXPECT_EQ(tabs->Count(), 0) << "no empty tab is left";
        EXPECT_TRUE(tabs->Entries().isEmpty());
        EXPECT_EQ(boxes,
                  QStringList{FormatDocumentText(
                      DocumentText("msg.mainunit.file.cannot.open", "The file '%s' cannot be opened."), path)});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PdfLoading,
    ::testing::Values(
        PdfCase{"a small document", [](DocumentLoadingTest& t) { return t.file("three.pdf", PdfBytes(3)); }, true, 3,
                false},
        PdfCase{"a document followed by 96 MB of zeros",
                [](DocumentLoadingTest& t) {
                    const QString p = t.dir.filePath("padded.pdf");
                    return WriteSparse(p, PdfBytes(2), 96ll << 20) ? p : QString();
                },
                true, 2, true},
        PdfCase{"a PDF header and 96 MB of zeros",
                [](DocumentLoadingTest& t) {
                    const QString p = t.dir.filePath("hollow.pdf");
                    return WriteSparse(p, "%PDF-1.4\n", 96ll << 20) ? p : QString();
                },
                false, 0, true},
        PdfCase{"4 GB of zeros without a header",
                [](DocumentLoadingTest& t) {
                    const QString p = t.dir.filePath("sparse.pdf");
                    return WriteSparse(p, QByteArray(), 4ll << 30) ? p : QString();
                },
                false, 0, false},
        PdfCase{"damaged", [](DocumentLoadingTest& t) { return t.file("damaged.pdf", "%PDF-1.4\n1 0 obj garbage"); },
                false, 0, false},
        PdfCase{"empty", [](DocumentLoadingTest& t) { return t.file("empty.pdf", ""); }, false, 0, false}));

struct PasswordCase {
    const char* name;
    QList<std::optional<QString>> answers; // in order; nullopt: Cancel
    bool opens;
    QList<bool> wrongBefore; // what each question said
};

void PrintTo(const PasswordCase& c, std::ostream* os) { *os << c.name; }

class PdfPassword : public DocumentLoadingTest, public ::testing::WithParamInterface<PasswordCase> { };

TEST_P(PdfPassword, AProtectedPdfAsksForItsPasswordUntilItOpensOrTheUserCancels)
{
    const PasswordCase& c = GetParam();
    const QString path = dir.filePath("locked.pdf");
    ASSERT_TRUE(QFile::copy(LockedFixture(), path));
    QList<bool> asked;
    QStringList askedFor;
    SetPdfPasswordPrompt([&](QWidget*, const QString& fileName, bool wrongBefore, QString* password) {
        const int i = int(asked.size());
        asked << wrongBefore;
        askedFor << fileName;
        if (i >= c.answers.size() || !c.answers[i]) return false;
        *password = *c.answers[i];
        return true;
    });
    PlainFile plain(path);
    tabs->OpenDocFile(&plain.item, true);
    ASSERT_EQ(tabs->Count(), 1);
    ASSERT_TRUE(serveWhile([&] { return tabs->Count() == 1 && pdfFrame(0) && pdfFrame(0)->IsOpening(); }));
    QTest::qWait(20);

    EXPECT_EQ(asked, c.wrongBefore);
    for (const QString& f : askedFor) EXPECT_EQ(f, path);
    EXPECT_TRUE(boxes.isEmpty()) << "asking is the message; a cancel needs no other";
    if (c.opens) {
        ASSERT_EQ(tabs->Count(), 1);
        EXPECT_EQ(plain.item.PDFPageCount, 2);
        EXPECT_TRUE(pdfFrame(0)->FoxitPDFSDK1->isOpen());
    } else {
        EXPECT_EQ(tabs->Count(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PdfPassword,
    ::testing::Values(PasswordCase{"right at once", {QString("corvane-user")}, true, {false}},
                      PasswordCase{"the owner's password", {QString("corvane-owner")}, true, {false}},
                      PasswordCase{
                          "wrong, then right", {QString("guess"), QString("corvane-user")}, true, {false, true}},
                      PasswordCase{"cancel", {std::nullopt}, false, {false}},
                      PasswordCase{"wrong, then cancel", {QString("guess"), std::nullopt}, false, {false, true}}));

TEST_F(DocumentLoadingTest, ClosingATabWhileItsPdfLoadsIsSafe)
{
    const QString path = dir.filePath("slow.pdf");
    ASSERT_TRUE(WriteSparse(path, "%PDF-1.4\n", 96ll << 20));
    PlainFile plain(path);
    tabs->OpenDocFile(&plain.item, true);
    ASSERT_EQ(tabs->Count(), 1);
    ASSERT_TRUE(pdfFrame(0)->IsOpening());
    tabs->CloseAllTabs1Click();
    EXPECT_EQ(tabs->Count(), 0);
    // The worker ends and its result goes nowhere: no message, no tab.
    ASSERT_TRUE(serveWhile([] { return PdfView::loadsInProgress() > 0; }));
    QTest::qWait(20);
    EXPECT_EQ(tabs->Count(), 0);
    EXPECT_TRUE(boxes.isEmpty());
}

// At the program's exit (the window closed while a document is read), the reading is waited for
// without serving the window.
TEST_F(DocumentLoadingTest, TheExitWaitsForADocumentStillBeingRead)
{
    const QString path = dir.filePath("slow.pdf");
    ASSERT_TRUE(WriteSparse(path, "%PDF-1.4\n", 96ll << 20));
    PlainFile plain(path);
    tabs->OpenDocFile(&plain.item, true);
    ASSERT_TRUE(pdfFrame(0)->IsOpening());
    tabs->CloseAllTabs1Click();
    EXPECT_TRUE(PdfView::waitForLoads(120000));
    EXPECT_EQ(PdfView::loadsInProgress(), 0);
}

TEST_F(DocumentLoadingTest, ADocumentShownFromTheHistoryEndsTheLoadingBeforeIt)
{
    const QString slow = dir.filePath("slow.pdf");
    ASSERT_TRUE(WriteSparse(slow, "%PDF-1.4\n", 96ll << 20));
    const QString other = file("other.pdf", PdfBytes(4));
    TFramePDF frame;
    QList<int> results;
    QObject::connect(&frame, &TFramePDF::pdfOpened, [&](int result) { results << result; });
    ASSERT_TRUE(frame.BeginOpenPDF(slow, QString()));
    ASSERT_TRUE(frame.IsOpening());
    ASSERT_TRUE(frame.ShowHistoryDocument(TOpenedPDF(other, 2)));
    EXPECT_FALSE(frame.IsOpening());
    EXPECT_EQ(frame.CurrentFileName(), other);
    ASSERT_TRUE(serveWhile([] { return PdfView::loadsInProgress() > 0; }));
    QTest::qWait(20);
    EXPECT_TRUE(results.isEmpty()) << "the dropped loading reports nothing";
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(frame.CurrentFileName(), other);
    EXPECT_EQ(frame.CurrentPage(), 2);
}

struct TextCase {
    const char* name;
    std::function<QString(DocumentLoadingTest&)> make;
    qsizetype shownChars; // characters in the view
    qsizetype lines; // lines (blocks) in the view; 0: one more than the line breaks in the
        // file's first 8 MB
    bool fileCut;
    int cutLines;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class TextLoading : public DocumentLoadingTest, public ::testing::WithParamInterface<TextCase> { };

QByteArray ManyLines(int count)
{
    QByteArray csv = "id,name,value\n";
    csv.reserve(count * 24);
    for (int i = 1; i < count; ++i) csv += "row" + QByteArray::number(i) + ",name,12345\n";
    return csv;
}

TEST_P(TextLoading, TheTextIsReadOffTheMainThreadWithALimitAndANote)
{
    const TextCase& c = GetParam();
    const QString path = c.make(*this);
    ASSERT_FALSE(path.isEmpty());
    PlainFile plain(path);
    tabs->OpenDocFile(&plain.item, true);
    ASSERT_EQ(tabs->Count(), 1);
    TFrameText* frame = textFrame(0);
    ASSERT_NE(frame, nullptr);
    // Whether each report of the end came on the main thread.
    QList<bool> loadedOnMainThread;
    QObject::connect(
        frame, &TFrameText::textLoaded, frame,
        [&](bool ok) {
            EXPECT_TRUE(ok);
            loadedOnMainThread << (QThread::currentThread() == qApp->thread());
        },
        Qt::DirectConnection);
    EXPECT_TRUE(frame->IsLoading()) << "the file is read after the command returned, not in it";
    EXPECT_TRUE(frame->RichEdit1->toPlainText().isEmpty());
    ASSERT_TRUE(serveWhile([&] { return frame->IsLoading(); }));
    EXPECT_EQ(loadedOnMainThread, QList<bool>{true});

    const QString shown = frame->RichEdit1->toPlainText();
    EXPECT_EQ(shown.size(), c.shownChars);
    qsizetype lines = c.lines;
    if (lines == 0) {
        QFile read(path);
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        lines = read.read(TFrameText::kMaxTextBytes).count('\n') + 1;
    }
    EXPECT_EQ(frame->RichEdit1->document()->blockCount(), lines);
    EXPECT_TRUE(boxes.isEmpty());
    const bool noted = c.fileCut || c.cutLines > 0;
    EXPECT_EQ(frame->lblTextCut->isVisibleTo(frame), noted);
    const std::string note = frame->lblTextCut->text().toStdString();
    if (c.fileCut) {
        EXPECT_TRUE(frame->lblTextCut->text().contains("first 8 MB")) << note;
    }
    if (c.cutLines > 0) {
        EXPECT_TRUE(frame->lblTextCut->text().contains(QStringLiteral("%1 line").arg(c.cutLines))) << note;
    }
    if (noted) {
        // The whole file goes to the desktop's program.
        QTest::mouseClick(frame->btnOpenOutside, Qt::LeftButton);
        ASSERT_EQ(desktop.calls.size(), 1);
        EXPECT_EQ(desktop.calls[0].name, "openFile");
        EXPECT_EQ(desktop.calls[0].arguments.value(0), path);
    }
}

constexpr qsizetype kLimit = TFrameText::kMaxTextBytes;
constexpr int kLine = TFrameText::kMaxLineChars;

INSTANTIATE_TEST_SUITE_P(
    Table, TextLoading,
    ::testing::Values(
        TextCase{"a short text", [](DocumentLoadingTest& t) { return t.file("short.txt", "one\ntwo\nthree"); }, 13, 3,
                 false, 0},
        TextCase{"a 30 MB line", [](DocumentLoadingTest& t) { return t.file("line.txt", QByteArray(30 << 20, 'x')); },
                 kLine + 1, 1, true, 1},
        TextCase{"two long lines and a short one",
                 [](DocumentLoadingTest& t) {
                     return t.file("lines.txt", QByteArray(kLine + 5, 'a') + "\nshort\n" + QByteArray(kLine * 3, 'b'));
                 },
                 (kLine + 1) + 1 + 5 + 1 + (kLine + 1), 3, false, 2},
        TextCase{"a line exactly at the limit",
                 [](DocumentLoadingTest& t) { return t.file("exact.txt", QByteArray(kLine, 'c')); }, kLine, 1, false,
                 0},
        TextCase{"2,000,000 lines of CSV",
                 [](DocumentLoadingTest& t) {
                     const QByteArray csv = ManyLines(2000000);
                     EXPECT_GT(csv.size(), kLimit);
                     return t.file("rows.csv", csv);
                 },
                 kLimit, 0, true, 0},
        TextCase{"a 4 GB sparse text",
                 [](DocumentLoadingTest& t) {
                     const QString p = t.dir.filePath("huge.txt");
                     return WriteSparse(p, "start\n", 4ll << 30) ? p : QString();
                 },
                 // 8 MB: "start", a line break, then NUL characters in lines cut at the limit.
                 6 + kLine + 1, 2, true, 1}));

// The workers reading a text frame's file.
QList<QPointer<QObject>> TextReaders(const TFrameText& frame)
{
    QList<QPointer<QObject>> readers;
    for (QObject* child : frame.children())
        if (child->inherits("TWorker")) readers << child;
    return readers;
}

// A text whose tab closes while it is read, or whose frame turns to another file meanwhile: the
// reader is stopped and joined with the frame, and its text never reaches a view.
TEST_F(DocumentLoadingTest, ClosingATabWhileItsTextLoadsIsSafe)
{
    const QString big = file("big.txt", QByteArray(30 << 20, 'x'));
    PlainFile plain(big);
    tabs->OpenDocFile(&plain.item, true);
    ASSERT_EQ(tabs->Count(), 1);
    TFrameText* frame = textFrame(0);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->IsLoading());
    // The tab may have served the window while it opened: the reader may be done already.
    const QList<QPointer<QObject>> readers = TextReaders(*frame);
    EXPECT_LE(readers.size(), 1);
    tabs->CloseAllTabs1Click();
    EXPECT_EQ(tabs->Count(), 0);
    for (const QPointer<QObject>& reader : readers) EXPECT_TRUE(reader.isNull()) << "the reader goes with its frame";
    QTest::qWait(50);
    EXPECT_EQ(tabs->Count(), 0);
    EXPECT_TRUE(boxes.isEmpty());

    // Deleted right after the command, before the window was served once: the reader is surely
    // still there, and is stopped and joined by the frame's end.
    auto standalone = std::make_unique<TFrameText>();
    ASSERT_TRUE(standalone->OpenFile(big, QString()));
    const QList<QPointer<QObject>> running = TextReaders(*standalone);
    ASSERT_EQ(running.size(), 1) << "one reader for the one text";
    standalone.reset();
    EXPECT_TRUE(running[0].isNull()) << "the reader goes with its frame";
    QTest::qWait(50);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(DocumentLoadingTest, ATextOpenedWhileAnotherIsReadIsTheOnlyOneShown)
{
    const QString big = file("big.txt", QByteArray(30 << 20, 'x'));
    const QString small = file("small.txt", "first\nsecond");
    TFrameText frame;
    QList<bool> loaded;
    QObject::connect(&frame, &TFrameText::textLoaded, [&](bool ok) { loaded << ok; });
    ASSERT_TRUE(frame.OpenFile(big, QString()));
    ASSERT_TRUE(frame.OpenFile(small, QString()));
    ASSERT_TRUE(serveWhile([&] { return frame.IsLoading(); }));
    // The first reader has nothing left to deliver once the frame has no reader left.
    ASSERT_TRUE(serveWhile([&] { return !TextReaders(frame).isEmpty(); }));
    EXPECT_EQ(frame.RichEdit1->toPlainText(), "first\nsecond");
    EXPECT_EQ(loaded, QList<bool>{true});
    EXPECT_FALSE(frame.lblTextCut->isVisibleTo(&frame)) << "no note of the big file's cut";
    EXPECT_TRUE(boxes.isEmpty());
}

TEST(ShownText, ACharacterCutByTheSizeLimitIsLeftOut)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {"whole", "caf\xc3\xa9", QStringLiteral("caf\u00e9")},
        {"two-byte character cut", "caf\xc3", QStringLiteral("caf")},
        {"three-byte character cut", "x\xe2\x82", QStringLiteral("x")},
        {"Latin-1 text stays", "caf\xe9 ok", QStringLiteral("caf\u00e9 ok")},
    };
    for (const Case& c : cases) {
        int cut = -1;
        EXPECT_EQ(TFrameText::ShownText(c.bytes, 100, &cut), c.text) << c.name;
        EXPECT_EQ(cut, 0) << c.name;
    }
}

} // namespace
} // namespace document_loading_test
