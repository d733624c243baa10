// Documents in the main window's content tabs: the kind of tab by the extension groups of the
// program settings, one tab per document, back and forward through the documents a tab showed,
// links to replaced and deleted documents, failures that leave no tab, the closing commands and
// the close question with the files they keep or remove, the Document menu, the page number, the
// tab hint, and Prev and Next through the documents of a tree.

#include "documents/FrameSupport.h"
#include "documents/OpenFile.h"
#include "viewercommon/PdfView.h"
#include "documents/UFramePDF.h"
#include "common/FileKinds.h"
#include "common/Http.h"
#include "foundation/LangModule.h"
#include "foundation/Timer.h"
#include "foundation/widgets/DblClickPageControl.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "review/widgets/ReviewItemKey.h"
#include "support/RecordingDesktopServices.h"
#include "shell/DocumentInfo.h"
#include "shell/UMain.h"
#include "shell/WindowLookup.h"
#include "documents/DocumentTabs.h"
#include "support/HandoffServer.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"
#include "trees/TreeBuilding.h"
#include "trees/VirtualTree.h"

#include "PdfBuilder.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QTabBar>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QMenu>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using ectdgen::BuildPdf;
using ectdgen::PdfDocument;
using ectdgen::PdfLinkAnnotation;
using testsupport::ReadFile;
using testsupport::ScopedEnv;
using testsupport::SpinUntil;
using testsupport::WriteFile;

// This file's own helpers and tests, apart from those of the files compiled with it.
namespace document_tabs_test {

namespace {

// Each link in the list ends up on the built document; the tests read them back from page index 0
// and activate them as a user's click would.
QByteArray Pdf(const QString& title, int pages = 1, const QList<PdfLinkAnnotation>& links = {})
{
    PdfDocument doc;
    doc.title = title;
    doc.pages = pages;
    doc.links = links;
    return BuildPdf(doc);
}

// The page index counts from zero, so 2 leads to the page that the window reports as 3. The target
// is resolved against the folder of the linking file, which is why sub/c.pdf works from
// docs/b.pdf.
PdfLinkAnnotation GoToR(const QString& target, int pageIndex = 0)
{
    PdfLinkAnnotation link;
    link.action = PdfLinkAnnotation::Action::GoToR;
    link.target = target;
    link.pageIndex = pageIndex;
    link.text = target;
    return link;
}

// Produces a real image of 4 by 4 pixels in memory. The buffer writes straight into bytes, so it
// has to be open for writing before the image is saved.
QByteArray Png()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Walks files only, so empty folders of the source do not appear in the copy. The path relative to
// the source is kept, which the relative references inside an application depend on.
void CopyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        WriteFile(to + "/" + QDir(from).relativeFilePath(f), ReadFile(f));
    }
}

// A record for a file outside the trees, as a link or the folder view makes it.
struct PlainFile {
    // The item points at the info inside the same object, so a PlainFile must not be copied or
    // moved. The tabs keep the address of the item as their entry as well. It therefore has to
    // outlive its tab: declare it before the window, or close the tab before it goes out of scope.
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

// The leaf records of the open application whose leaf satisfies `test`, newest sequence first.
PItemNodeInfo FindLeafRecord(const std::function<bool(const TLeafInfo*)>& test)
{
    // Returns the first match only. It reads the application through the global FrmMain, so a
    // window must exist and an application must be open before the call.
    for (TSubmissionInfo* s : FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionList())
        for (PItemNodeInfo item : s->ItemNodeInfoList)
            if (item && item->NodeType == ntLeaf && item->LeafInfo && test(item->LeafInfo)) return item;
    // Null means that no leaf record passed the test. Callers assert on it before they use the
    // result.
    return nullptr;
}

// One message box the program asked for, kept in the order shown. Tests compare the text and tell
// a warning from a question by the kind.
struct Box {
    QString text;
    TMsgDlgType kind;
};

// A program folder with the shipped settings and English texts, a per-user folder, message boxes
// answered without windows and the desktop recorded.
class DocumentTabsTest : public testsupport::MainWindowFixture {
protected:
    RecordingDesktopServices desktop;
    QList<Box> boxes;
    // Plays the user. A test that expects a question replaces this with a function returning
    // another modal result, such as mrYes or mrCancel.
    std::function<int(const QString&)> answer = [](const QString&) { return int(mrOk); };

    DocumentTabsTest()
    {
        // These switches belong to the base fixture and are set in the constructor, which runs
        // before SetUp.
        windowSize = {};
        confirmWarnings = false;
    }
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // A failed ASSERT inside the base SetUp returns only from that function, so the failure
        // has to be looked up here. Otherwise the rest would run on a half-built program folder.
        if (HasFatalFailure()) return;
        // The extension groups that decide the kind of tab are read from this file, so the copy
        // must be in the program folder before a window starts.
        ASSERT_TRUE(WriteFile(app.path() + "/system/UserSettings.xml",
                              ReadFile(testsupport::SourceDir() + "/system/UserSettings.xml")));
        // Records the box first and then asks the current answer function. The function is looked
        // up at each call, so a test can change the reply while the window is running.
        SetMessageDlgPresenter([this](const QString& msg, const QString&, TMsgDlgType kind, const TMsgDlgButtons&) {
            boxes << Box{msg, kind};
            return answer(msg);
        });
        // Names an installed program for office kinds of files. An empty name makes the desktop
        // look as if none were installed, which one of the tests uses.
        desktop.program = "office.desktop";
    }
    std::unique_ptr<TFrmMain> window()
    {
        auto w = startWindow();
        // After the first showing, which gives the window its first-run share of the screen.
        w->resize(1000, 700);
        return w;
    }
    QString file(const QString& name, const QByteArray& bytes)
    {
        // The check is an EXPECT because ASSERT cannot be used in a function that returns a value.
        // A failed write is reported, and the path is returned all the same.
        const QString path = data.filePath(name);
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }
    static QString cannotOpen(const QString& name)
    {
        // The text is looked up by its key and falls back to the English wording given here. Call
        // it only after the window has started, since the texts are loaded with the window.
        return FormatDocumentText(DocumentText("msg.mainunit.file.cannot.open", "The file '%s' cannot be opened."),
                                  name);
    }
    static TFramePDF* pdfFrame(TFrmMain& w, int tab)
    {
        // Null stands for two things: no document at this tab, or a document shown in another kind
        // of frame. Tests that need a PDF assert on the result.
        TOpenFile* doc = w.Documents().GetDocObjOfTab(tab);
        return doc && doc->TabSheet ? doc->TabSheet->findChild<TFramePDF*>() : nullptr;
    }
    static QString activeFrameClass(TFrmMain& w)
    {
        // With no tab open the current index is -1. The lookup then has to yield no document, and
        // the result is an empty class name.
        TOpenFile* doc = w.Documents().GetDocObjOfTab(Tabs(w)->currentIndex());
        return doc && doc->Frame() ? QString::fromLatin1(doc->Frame()->metaObject()->className()) : QString();
    }
    static QStringList documentMenu(TFrmMain& w)
    {
        // Turns the menu into plain texts so that a whole menu can be compared at once. A
        // separator becomes "-" and a checked entry gets " *" at its end, which shows the active
        // tab.
        QStringList out;
        for (QAction* a : Named<QMenu>(w, "Document1")->actions())
            out << (a->isSeparator() ? QStringLiteral("-")
                                     : a->text() + (a->isChecked() ? QStringLiteral(" *") : QString()));
        return out;
    }
};

// PDFs and texts are read on a worker: waits until every tab has its document (or has gone).
void Settle(TFrmMain& w)
{
    // Waits by running the event loop, since a blocked thread could not take delivery of what the
    // worker has read. The extra round of events afterwards lets the window react to the finished
    // load before a test looks at it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.Documents().IsLoading(); }, 30000));
    QCoreApplication::processEvents();
}

// A leaf's url each time the tabs tell the window something (a tab shown, the document that became
// the active one) and each time the window's events are served, for as long as the watch lasts.
class UrlWatch {
public:
    UrlWatch(TDocumentTabs& tabs, const TLeafInfo& leaf)
    {
        // The leaf is captured by reference, so it has to outlive the watch. Each call stores the
        // url as it is at that moment, which makes even a change that is undone later visible in
        // the list.
        const auto look = [this, &leaf] { seen << leaf.url; };
        QObject::connect(&tabs, &TDocumentTabs::tabsShown, &m_context, look);
        QObject::connect(&tabs, &TDocumentTabs::activeDocumentShown, &m_context, look);
        QObject::connect(&m_sampler, &QTimer::timeout, &m_context, look);
        // The timer fires each millisecond while events are served. It catches states between the
        // two signals, for example while the window waits for a download.
        m_sampler.start(1);
    }
    QStringList seen;

private:
    QObject m_context; // the connections end with the watch
    QTimer m_sampler;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The kind of tab

namespace {

// The image column is an index into the tab pictures and follows the same numbering as
// GetImageIndex.
struct KindCase {
    const char* name;
    const char* fileName;
    const char* frameClass;
    int image;
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }
class OpenByKind : public DocumentTabsTest, public ::testing::WithParamInterface<KindCase> { };

QByteArray ContentFor(const QString& name)
{
    const QString ext = QFileInfo(name).suffix();
    // Case is ignored here because the table has SCAN.PDF and scan.Pdf. They go to the PDF frame
    // and would fail to load if they held plain text.
    if (ext.compare("pdf", Qt::CaseInsensitive) == 0) return Pdf("Document");
    // The length is given because the text has control bytes: two letters, two bytes and the six
    // letters of "office" make 10. The start is the signature of a zip archive, the container of
    // both formats.
    if (ext == "docx" || ext == "xlsx") return QByteArray("PK\x03\x04office", 10);
    if (ext == "xpt") return "HEADER RECORD*******LIBRARY HEADER RECORD";
    if (ext == "png") return Png();
    if (ext == "html") return "<html><body>page</body></html>";
    if (ext == "xml") return "<?xml version=\"1.0\"?><root/>";
    return "plain text";
}

} // namespace

TEST_P(OpenByKind, TheExtensionGroupsChooseTheFrame)
{
    const KindCase& c = GetParam();
    PlainFile doc(file(QStringLiteral("app/0001/") + c.fileName, ContentFor(c.fileName)));
    auto w = window();
    // Collects the records that the window announces. Comparing the whole list later proves that
    // the announcement came exactly once and with the very record that was passed in.
    QList<PItemNodeInfo> announced;
    QObject::connect(w.get(), &TFrmMain::documentOpenRequested, [&](PItemNodeInfo r, bool) { announced << r; });

    w->Documents().OpenDocFile(&doc.item, true);
    Settle(*w);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.value(0).text.toStdString();
    ASSERT_EQ(Tabs(*w)->count(), 1);
    EXPECT_EQ(activeFrameClass(*w), c.frameClass);
    EXPECT_EQ(Tabs(*w)->tabText(0), c.fileName);
    EXPECT_EQ(Tabs(*w)->PageImageIndex(0), c.image);
    // The tag carries the life-cycle status of a leaf. A plain file has none, so the tag stays 0.
    EXPECT_EQ(Tabs(*w)->PageTag(0), 0);
    // The entry is the caller's own record and no copy, so the address itself is compared.
    EXPECT_EQ(w->Documents().Entries(), QList<PItemNodeInfo>{&doc.item});
    EXPECT_EQ(w->Documents().DocumentObjects().size(), 1);
    EXPECT_EQ(Named<QStackedWidget>(*w, "pnlContent")->currentWidget(), Tabs(*w));
    EXPECT_EQ(announced, QList<PItemNodeInfo>{&doc.item});
    EXPECT_FALSE(w->Documents().IsOpeningDoc());
    // Opening writes the type back into the record. Only the PDF frame leads to dtPDF, and the
    // other frames give dtOTHER.
    EXPECT_EQ(doc.item.docType, QString(c.frameClass) == "TFramePDF" ? dtPDF : dtOTHER);
    // The open document can be found by its path or by its record, and both ways must lead to the
    // same tab.
    EXPECT_EQ(w->Documents().GetOpenedPageIndex(doc.info.LongFileName), 0);
    EXPECT_EQ(w->Documents().GetOpenedPageIndex(&doc.item), 0);
}

// Frame and picture are chosen separately. A SAS program opens as text yet has picture 5, which it
// shares with the transport file. An unknown ending goes to the browser frame with the fallback
// picture 12.
INSTANTIATE_TEST_SUITE_P(Table, OpenByKind,
                         ::testing::Values(KindCase{"pdf", "cover.pdf", "TFramePDF", 2},
                                           KindCase{"word", "form.docx", "TOleContainerFrame", 3},
                                           KindCase{"spreadsheet", "table.xlsx", "TOleContainerFrame", 23},
                                           KindCase{"SAS transport", "dm.xpt", "TOleContainerFrame", 5},
                                           KindCase{"image", "figure.png", "TFrameImage", 26},
                                           KindCase{"text", "notes.txt", "TFrameText", 15},
                                           KindCase{"SAS program", "derive.sas", "TFrameText", 5},
                                           KindCase{"web page", "page.html", "TFrameWebBrowser", 22},
                                           KindCase{"xml", "stf.xml", "TFrameWebBrowser", 4},
                                           KindCase{"upper-case PDF ending", "SCAN.PDF", "TFramePDF", 2},
                                           KindCase{"mixed-case PDF ending", "scan.Pdf", "TFramePDF", 2},
                                           KindCase{"unknown ending", "readme.abc", "TFrameWebBrowser", 12}));

TEST_F(DocumentTabsTest, DocumentsThatCannotBeShownLeaveNoTab)
{
    struct Case {
        const char* name;
        QString path;
        QStringList boxes;
    };
    auto w = window(); // the texts are loaded with the window
    // The file has the right first line but no objects, so it passes a glance at its start and
    // fails only when it is really loaded.
    const QString damaged = file("app/0001/damaged.pdf", "%PDF-1.4\ngarbage without objects");
    const QString missing = data.filePath("app/0001/gone.pdf");
    const QString noProgram = file("app/0001/data.xpt", "HEADER RECORD");
    const Case cases[] = {
        {"damaged PDF", damaged, {cannotOpen(damaged)}},
        {"missing file", missing, {cannotOpen(missing)}},
        {"no program for the file",
         noProgram,
         {DocumentText("msg.mainunit.file.open.xpt", "No program is installed to open this kind of file.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        // Only the third case runs without an installed program. The name is set again on each
        // pass, so the order of the cases does not matter.
        desktop.program = QString(c.name) == "no program for the file" ? "" : "office.desktop";
        // This record lives for one pass only. That is allowed because no tab may be left to hold
        // its address, which the checks below confirm.
        PlainFile doc(c.path);
        w->Documents().OpenDocFile(&doc.item, true);
        Settle(*w);
        QStringList shown;
        for (const Box& b : boxes) {
            shown << b.text;
            EXPECT_EQ(b.kind, mtWarning);
        }
        EXPECT_EQ(shown, c.boxes);
        // The tab, its entry and its document object are kept in separate lists. A failed load has
        // to remove the document from each of them, or the indexes would no longer match.
        EXPECT_EQ(Tabs(*w)->count(), 0);
        EXPECT_TRUE(w->Documents().Entries().isEmpty());
        EXPECT_TRUE(w->Documents().DocumentObjects().isEmpty());
        // With no tab left the content area returns to the start page, and the Document menu is
        // disabled.
        EXPECT_EQ(Named<QStackedWidget>(*w, "pnlContent")->currentWidget(), Named<QTextBrowser>(*w, "WebBrowserMain"));
        EXPECT_FALSE(Named<QMenu>(*w, "Document1")->menuAction()->isEnabled());
    }
    EXPECT_TRUE(QFileInfo::exists(damaged));
}

// A zip of stored entries, written by hand (CRC-32 of each entry, local headers, central directory).
QByteArray StoredZip(const QList<QPair<QByteArray, QByteArray>>& entries)
{
    auto crc32 = [](const QByteArray& data) {
        quint32 crc = 0xFFFFFFFFu;
        for (const char ch : data) {
            crc ^= quint8(ch);
            // Handles one bit per round. When the lowest bit is 1, 0 - 1 wraps to a mask of 32
            // ones and the polynomial is applied; when it is 0 the mask is 0 and only the shift
            // remains.
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    auto le = [](QByteArray& out, quint32 v, int bytes) {
        // Writes the lowest byte first, as the zip format wants it. The value 0x04034b50 comes out
        // as 50 4b 03 04, which begins with the letters PK.
        for (int i = 0; i < bytes; ++i) out.append(char((v >> (8 * i)) & 0xFF));
    };
    QByteArray body, central;
    for (const auto& [name, data] : entries) {
        // Taken before anything of this entry is written, so it is the position of the entry's
        // local header. The central directory needs that position further down; reading the size
        // later would point past the header.
        const quint32 offset = quint32(body.size());
        const quint32 crc = crc32(data);
        le(body, 0x04034b50, 4);
        le(body, 20, 2);
        le(body, 0, 2);
        le(body, 0, 2);
        le(body, 0, 4);
        le(body, crc, 4);
        // The size is written twice, as packed and as unpacked size. They are equal because the
        // entries are stored without compression.
        le(body, quint32(data.size()), 4);
        le(body, quint32(data.size()), 4);
        le(body, quint32(name.size()), 2);
        le(body, 0, 2);
        body += name + data;
        // The directory record is collected in its own buffer during the same pass, because the
        // whole directory has to follow the last entry.
        le(central, 0x02014b50, 4);
        le(central, 20, 2);
        le(central, 20, 2);
        le(central, 0, 2);
        le(central, 0, 2);
        le(central, 0, 4);
        le(central, crc, 4);
        le(central, quint32(data.size()), 4);
        le(central, quint32(data.size()), 4);
        le(central, quint32(name.size()), 2);
        le(central, 0, 2);
        le(central, 0, 2);
        le(central, 0, 2);
        le(central, 0, 2);
        le(central, 0, 4);
        le(central, offset, 4);
        central += name;
    }
    // The entries come first, so the directory starts at body.size(). That is the offset the
    // closing record gives below, together with the number of entries and the size of the
    // directory.
    QByteArray out = body + central;
    le(out, 0x06054b50, 4);
    le(out, 0, 2);
    le(out, 0, 2);
    le(out, quint32(entries.size()), 2);
    le(out, quint32(entries.size()), 2);
    le(out, quint32(central.size()), 4);
    le(out, quint32(body.size()), 4);
    le(out, 0, 2);
    return out;
}

// A product-information zip without "Pim.xml": no tab, no message, and nothing it unpacked is
// left in the package folder.
TEST_F(DocumentTabsTest, AZipWithoutPimXmlLeavesNoPackageFolder)
{
    auto w = window();
    // A well-formed archive, so that it does get unpacked. One entry lies in a subfolder, which
    // means that cleaning up has to remove more than the files at the top.
    const QString zip =
        file("app/0001/leaflet.zip", StoredZip({{"readme.txt", "not a package"}, {"img/logo.txt", "logo"}}));
    PlainFile doc(zip);
    w->Documents().OpenDocFile(&doc.item, true);
    Settle(*w);
    EXPECT_EQ(Tabs(*w)->count(), 0);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(GetBriefcaseFolder() + "readme.txt"));
    EXPECT_FALSE(QFileInfo::exists(GetBriefcaseFolder())) << GetBriefcaseFolder().toStdString();
    // The user's zip stays where it is.
    EXPECT_TRUE(QFileInfo(zip).isFile());
}

// ---------------------------------------------------------------------------------------------
// One tab per document; leaves of an application

TEST_F(DocumentTabsTest, ALeafHasOneTabAndADeleteLeafNone)
{
    auto w = window();
    w->OpenApplicationOrSequence(testsupport::SourceDir() + "/samples/us-application");
    // Makes sure that the sample was read in full. The searches below rely on leaves from
    // different sequences.
    ASSERT_EQ(FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionCount(), 4);
    boxes.clear();
    PItemNodeInfo qos = FindLeafRecord([](const TLeafInfo* l) { return l->ID == "m2-qos-0001"; });
    PItemNodeInfo deleted = FindLeafRecord([](const TLeafInfo* l) { return l->operation == "delete"; });
    ASSERT_TRUE(qos && deleted);

    w->Documents().OpenDocFile(deleted, true);
    Settle(*w);
    EXPECT_EQ(Tabs(*w)->count(), 0) << "a delete leaf never opens";
    EXPECT_TRUE(boxes.isEmpty());

    // A PDF leaf of the table of contents, opened with Enter.
    TVirtualStringTree* toc = Named<TVirtualStringTree>(*w, "VSTeCTDTOC");
    TVirtualNode* leafNode = nullptr;
    // Looks for a leaf that is new, because such a leaf shows no status picture when it is
    // current, and the tag check further down expects 0.
    for (TVirtualNode* n = toc->GetFirst(); n && !leafNode; n = TVirtualStringTree::GetNext(n))
        if (n->Data.NodeType == ntLeaf && n->Data.LeafInfo && n->Data.LeafInfo->url.endsWith(".pdf")
            && n->Data.LeafInfo->operation == "new")
            leafNode = n;
    ASSERT_NE(leafNode, nullptr);
    const TLeafInfo* leaf = leafNode->Data.LeafInfo;
    // The key press goes to the focused row, so the sections above the leaf are opened first to
    // bring the row into view.
    for (TVirtualNode* p = leafNode->Parent; p; p = p->Parent) toc->SetExpanded(p, true);
    toc->setFocus();
    toc->SetFocusedNode(leafNode);
    QTest::keyClick(toc, Qt::Key_Return);
    Settle(*w);
    ASSERT_EQ(Tabs(*w)->count(), 1);
    EXPECT_EQ(Tabs(*w)->tabText(0), leaf->title);
    EXPECT_EQ(Tabs(*w)->PageImageIndex(0), 2);
    EXPECT_EQ(Tabs(*w)->PageTag(0), 0) << "a new leaf that is current shows no status";
    // The tab gets its location separately. Opening must not write that location into the leaf
    // record, which other parts of the application share.
    EXPECT_EQ(leaf->url, leaf->OriginalURL()) << "the record keeps its url";
    EXPECT_TRUE(boxes.isEmpty());

    w->Documents().OpenDocFile(qos, true);
    Settle(*w);
    ASSERT_EQ(Tabs(*w)->count(), 2);
    // This leaf replaces an earlier one and is itself the latest, and the tab's tag takes over
    // exactly that status.
    EXPECT_EQ(qos->LeafInfo->Status, lsCurrentReplacement);
    EXPECT_EQ(Tabs(*w)->PageTag(1), lsCurrentReplacement);
    EXPECT_EQ(
        documentMenu(*w),
        (QStringList{"&1. " + leaf->SubmInfo->SequenceNumber + ": " + leaf->title,
                     "&2. 0001: " + qos->LeafInfo->title + " *", "-", Named<QAction>(*w, "CloseAllTabs1")->text()}));

    // The parser's record of the same document finds the tab; Enter on the tree leaf brings
    // that tab to the front instead of opening a second one.
    PItemNodeInfo sameDocument = FindItemNodeInfoByFileName(*FrmMain->ShownApplication(), leaf->url);
    ASSERT_NE(sameDocument, nullptr);
    // The parser and the tree hold two different records for one document. Looking for the open
    // tab by record address alone would miss it and open the document twice.
    EXPECT_NE(sameDocument, &leafNode->Data);
    EXPECT_EQ(w->Documents().GetOpenedPageIndex(sameDocument), 0);
    EXPECT_EQ(w->Documents().GetOpenedPageIndex(qos), 1);
    // The tree still has its focus row on the first leaf, so the same key asks for a document
    // whose tab is open but not active.
    QTest::keyClick(toc, Qt::Key_Return);
    Settle(*w);
    EXPECT_EQ(Tabs(*w)->count(), 2);
    EXPECT_EQ(Tabs(*w)->currentIndex(), 0);
    // The page number counts from 1.
    EXPECT_EQ(w->Documents().GetCurrentPageNum(), 1);
}

// A leaf's tab is handed the location of its document, here the file its relative reference names
// in its sequence folder; the leaf's record stays as read, while the tab is made and after.
TEST_F(DocumentTabsTest, ALeafsTabShowsTheFileOfItsSequenceFolderAndTheRecordStaysAsRead)
{
    auto w = window();
    const QString folder = testsupport::SourceDir() + "/samples/us-application";
    w->OpenApplicationOrSequence(folder);
    PItemNodeInfo qos = FindLeafRecord([](const TLeafInfo* l) { return l->ID == "m2-qos-0001"; });
    ASSERT_NE(qos, nullptr);
    const TLeafInfo* leaf = qos->LeafInfo;
    // The test rests on a relative reference. With an absolute one the sequence folder would play
    // no part in finding the file.
    ASSERT_TRUE(QDir::isRelativePath(leaf->xlink_href)) << leaf->xlink_href.toStdString();
    const QString expected = folder + "/0001/" + leaf->xlink_href;
    ASSERT_TRUE(QFileInfo(expected).isFile()) << expected.toStdString();
    const QString url = leaf->url;
    boxes.clear();

    // Started before the document is opened, so that the watch covers the making of the tab from
    // its first step.
    UrlWatch watch(w->Documents(), *leaf);
    w->Documents().OpenDocFile(qos, true);
    Settle(*w);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.value(0).text.toStdString();
    ASSERT_EQ(Tabs(*w)->count(), 1);
    TFramePDF* frame = pdfFrame(*w, 0);
    ASSERT_NE(frame, nullptr);
    // Canonical paths make different spellings of one file equal. They are empty for a file that
    // does not exist, but the expected file was checked above, so two empty texts cannot pass as a
    // match.
    EXPECT_EQ(QFileInfo(frame->CurrentFileName()).canonicalFilePath(), QFileInfo(expected).canonicalFilePath());
    // Guards the next comparison: with nothing seen, an empty list would equal an empty list and
    // prove nothing.
    ASSERT_FALSE(watch.seen.isEmpty());
    EXPECT_EQ(watch.seen, QStringList(watch.seen.size(), url)) << "the record's url while the tab was made";
    EXPECT_EQ(leaf->url, url);
}

TEST_F(DocumentTabsTest, TheTabMenuFollowsTheDocumentOfTheTab)
{
    PlainFile text(file("app/0001/notes.txt", "notes"));
    auto w = window();
    w->OpenApplicationOrSequence(testsupport::SourceDir() + "/samples/us-application");
    PItemNodeInfo qos = FindLeafRecord([](const TLeafInfo* l) { return l->ID == "m2-qos-0001"; });
    ASSERT_NE(qos, nullptr);
    w->Documents().OpenDocFile(qos, true);
    Settle(*w);
    w->Documents().OpenDocFile(&text.item, true);
    Settle(*w);
    ASSERT_EQ(Tabs(*w)->count(), 2);

    // A right click on a tab makes it the active one and pops the menu up there.
    QTabBar* bar = Tabs(*w)->tabBar();
    QTest::mouseClick(bar, Qt::RightButton, {}, bar->tabRect(0).center());
    EXPECT_EQ(Tabs(*w)->currentIndex(), 0);
    // The menu pops up through the event loop, so the test waits for it. It is hidden again before
    // the next click, which would otherwise go to the open menu.
    EXPECT_TRUE(SpinUntil([&] { return Named<QMenu>(*w, "pmPageContent")->isVisible(); }, 15000));
    Named<QMenu>(*w, "pmPageContent")->hide();
    // Two pixels from the right edge of the bar, beyond the last tab.
    QTest::mouseClick(bar, Qt::RightButton, {}, QPoint(bar->width() - 2, bar->height() / 2));
    EXPECT_EQ(Tabs(*w)->currentIndex(), 0) << "beside the tabs nothing happens";

    struct State {
        bool locate, pdfReader, pdfLinks, bookmarks, checksum, properties, notes;
        bool operator==(const State&) const = default;
    };
    auto state = [&] {
        // The popup handler sets the actions for the active tab. Without this call the states read
        // below would be those of the tab the menu was last opened for.
        w->Documents().pmPageContentPopup();
        return State{Named<QAction>(*w, "mniLocateInWindowsExplore1")->isVisible(),
                     Named<QAction>(*w, "mniOpenInDefaultPDFReader5")->isVisible(),
                     Named<QAction>(*w, "PDFLinks1")->isVisible(),
                     Named<QAction>(*w, "miAddToBookmarks")->isEnabled(),
                     Named<QAction>(*w, "miVerifyChecksum")->isEnabled(),
                     Named<QAction>(*w, "miPageProperties")->isEnabled(),
                     Named<QAction>(*w, "Notes1")->isVisible()};
    };
    // Bookmarks and Properties work for a leaf.
    EXPECT_TRUE(state() == (State{true, true, true, true, true, true, false})) << "a PDF leaf, no review server";
    w->Documents().miCopyLinkTabClick();
    // For a leaf the link copied is the url of its record; for a plain file, further down, it is
    // the full path.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), qos->LeafInfo->url);

    Tabs(*w)->setCurrentIndex(1);
    EXPECT_TRUE(state() == (State{true, false, false, false, false, false, false})) << "a plain text file";
    w->Documents().miCopyLinkTabClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text.info.LongFileName);
    w->Documents().mniLocateInWindowsExplore1Click();
    ASSERT_FALSE(desktop.calls.isEmpty());
    EXPECT_EQ(desktop.calls.last().name, "showInFileManager");
    EXPECT_EQ(desktop.calls.last().arguments, QStringList{text.info.LongFileName});
}

// "Open in IE Browser" hands a local document to the desktop's web browser, not to the program
// the desktop has for its kind; without a browser the user is told.
TEST_F(DocumentTabsTest, OpenInTheBrowserUsesTheWebBrowser)
{
    PlainFile text(file("app/0001/notes.txt", "notes"));
    auto w = window();
    w->Documents().OpenDocFile(&text.item, true);
    Settle(*w);
    ASSERT_EQ(Tabs(*w)->count(), 1);
    desktop.calls.clear();
    boxes.clear();
    Named<QAction>(*w, "mniOpenInIEBrowser5")->trigger();
    ASSERT_EQ(desktop.calls.size(), 1);
    EXPECT_EQ(desktop.calls[0].name, "openFileInWebBrowser");
    EXPECT_EQ(desktop.calls[0].arguments, QStringList{text.info.LongFileName});
    EXPECT_TRUE(boxes.isEmpty());

    // The recording desktop now reports failure but still notes the call. The test can thus tell
    // that the browser was tried first and the user told afterwards.
    desktop.result = false;
    desktop.calls.clear();
    Named<QAction>(*w, "mniOpenInIEBrowser5")->trigger();
    ASSERT_EQ(desktop.calls.size(), 1);
    EXPECT_EQ(desktop.calls[0].name, "openFileInWebBrowser");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains("web browser")) << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].kind, mtWarning);
}

// ---------------------------------------------------------------------------------------------
// Back and forward

TEST_F(DocumentTabsTest, BackAndForwardAcrossThreeDocumentsInOneTab)
{
    // A chain of three files: a links to b, and b links to the third page of c in a subfolder.
    // Only a is opened directly; the other two are reached through links.
    const QString a = file("docs/a.pdf", Pdf("A", 1, {GoToR("b.pdf")}));
    const QString b = file("docs/b.pdf", Pdf("B", 1, {GoToR("sub/c.pdf", 2)}));
    const QString c = file("docs/sub/c.pdf", Pdf("C", 3));
    PlainFile start(a);
    auto w = window();
    // "0" makes links open in the tab they are clicked in, which the history depends on. The test
    // checks the default and does not set it.
    ASSERT_EQ(Services(*w).Config().OpenDocInWhichTab, "0");
    w->Documents().OpenDocFile(&start.item, true);
    Settle(*w);
    ASSERT_EQ(Tabs(*w)->count(), 1);
    // The pointer is fetched once and used throughout, because the same frame shows one document
    // after the other.
    TFramePDF* frame = pdfFrame(*w, 0);
    ASSERT_NE(frame, nullptr);
    // Activates the single link on the first page of the document now shown, so the same call
    // leads from a to b and then from b to c. The links are read anew each time, as they belong to
    // the document.
    auto follow = [&] {
        const QList<PdfLink> links = frame->FoxitPDFSDK1->pageLinks(0);
        ASSERT_EQ(links.size(), 1);
        frame->FoxitPDFSDK1->activateLink(links[0]);
        Settle(*w);
    };
    // Four texts describe one position in the history: caption, page number, and whether each of
    // the two buttons is shown.
    auto state = [&] {
        return QStringList{Tabs(*w)->tabText(0), QString::number(w->Documents().GetCurrentPageNum()),
                           Tabs(*w)->BackButtonVisible() ? "back" : "-",
                           Tabs(*w)->ForwardButtonVisible() ? "forward" : "-"};
    };
    EXPECT_EQ(state(), (QStringList{"a.pdf", "1", "-", "-"}));
    follow();
    EXPECT_EQ(state(), (QStringList{"b.pdf", "1", "back", "-"}));
    follow();
    EXPECT_EQ(state(), (QStringList{"c.pdf", "3", "back", "-"})) << "the link's page";
    EXPECT_EQ(frame->CurrentFileName(), c);

    // The button handler takes a tab index and the menu command works on the active tab. They are
    // used in turn to show that both move through the same history.
    w->Documents().pcContentBackButtonClick(0);
    EXPECT_EQ(state(), (QStringList{"b.pdf", "1", "back", "forward"}));
    w->Documents().miBackClick();
    EXPECT_EQ(state(), (QStringList{"a.pdf", "1", "-", "forward"}));
    w->Documents().pcContentForwardButtonClick(0);
    EXPECT_EQ(state(), (QStringList{"b.pdf", "1", "back", "forward"}));
    w->Documents().miForwardClick();
    EXPECT_EQ(state(), (QStringList{"c.pdf", "3", "back", "-"})) << "back at the page it was left on";
    EXPECT_EQ(Tabs(*w)->count(), 1);
    EXPECT_EQ(w->Documents().Entries().size(), 1);
    EXPECT_EQ(w->Documents().GetOpenedPageIndex(c), 0) << "the tab's entry follows the document shown";
    // The tab has moved on from a, so asking for a finds no tab although it is still in the
    // history.
    EXPECT_EQ(w->Documents().GetOpenedPageIndex(a), -1);
    EXPECT_TRUE(boxes.isEmpty());

    // A new link from the middle of the history ends the way forward.
    w->Documents().pcContentBackButtonClick(0);
    w->Documents().pcContentBackButtonClick(0);
    // Two steps back have led to a, with b and c ahead. Following the link to b again starts a new
    // way and drops both, so the count of saved forward documents is 0.
    follow();
    EXPECT_EQ(state(), (QStringList{"b.pdf", "1", "back", "-"}));
    EXPECT_EQ(frame->SavedForwardPDFCount(), 0);
    w->Documents().pcContentForwardButtonClick(0);
    EXPECT_EQ(state(), (QStringList{"b.pdf", "1", "back", "-"})) << "nothing to go forward to";

    // With links opening in new tabs the buttons stay hidden.
    Services(*w).Config().OpenDocInWhichTab = "1";
    // Changing the setting does not touch the buttons by itself. This handler, which also serves a
    // change of tab, works out their visibility again.
    w->Documents().pcContentChange();
    EXPECT_EQ(state(), (QStringList{"b.pdf", "1", "-", "-"}));
}

TEST_F(DocumentTabsTest, TheTabsBackAndForwardButtonsAreClickedThroughTheHistory)
{
    const QString a = file("docs/a.pdf", Pdf("A", 1, {GoToR("b.pdf")}));
    file("docs/b.pdf", Pdf("B", 1));
    PlainFile start(a);
    auto w = window();
    w->Documents().OpenDocFile(&start.item, true);
    Settle(*w);
    TFramePDF* frame = pdfFrame(*w, 0);
    ASSERT_NE(frame, nullptr);
    QToolButton* back = Tabs(*w)->BackButton();
    QToolButton* forward = Tabs(*w)->ForwardButton();
    // Reads the real buttons, their visibility and whether they can be clicked, where the test
    // above asks the tab control and calls the handlers directly.
    auto state = [&] {
        return QStringList{Tabs(*w)->tabText(0), back->isVisible() ? "back" : "-", back->isEnabled() ? "on" : "off",
                           forward->isVisible() ? "forward" : "-", forward->isEnabled() ? "on" : "off"};
    };
    EXPECT_EQ(state(), (QStringList{"a.pdf", "-", "off", "-", "off"}));
    const QList<PdfLink> links = frame->FoxitPDFSDK1->pageLinks(0);
    ASSERT_EQ(links.size(), 1);
    frame->FoxitPDFSDK1->activateLink(links[0]);
    Settle(*w);
    EXPECT_EQ(state(), (QStringList{"b.pdf", "back", "on", "-", "off"}));

    // A click sent to a hidden or disabled button would have no effect, so the changed state
    // afterwards also proves that the button was usable.
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(state(), (QStringList{"a.pdf", "-", "off", "forward", "on"}));
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(state(), (QStringList{"b.pdf", "back", "on", "-", "off"}));
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(state(), (QStringList{"a.pdf", "-", "off", "forward", "on"}));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(DocumentTabsTest, LinksOpenInANewTabOnceWhenSoConfigured)
{
    const QString a = file("docs/a.pdf", Pdf("A", 1, {GoToR("b.pdf", 1)}));
    const QString b = file("docs/b.pdf", Pdf("B", 2));
    PlainFile start(a);
    auto w = window();
    Services(*w).Config().OpenDocInWhichTab = "1";
    w->Documents().OpenDocFile(&start.item, true);
    Settle(*w);
    TFramePDF* frame = pdfFrame(*w, 0);
    ASSERT_NE(frame, nullptr);
    // The link is kept as a value, so it can be activated a second time after another tab has been
    // in front.
    const PdfLink link = frame->FoxitPDFSDK1->pageLinks(0).value(0);
    frame->FoxitPDFSDK1->activateLink(link);
    Settle(*w);
    ASSERT_EQ(Tabs(*w)->count(), 2);
    EXPECT_EQ(Tabs(*w)->tabText(1), "b.pdf");
    EXPECT_EQ(w->Documents().GetCurrentPageNum(), 2) << "the new tab opens at the linked page";
    // The page to jump to is held by the tabs until the new document has loaded. It must be back
    // at -1 afterwards, or the next document opened would jump as well.
    EXPECT_EQ(w->Documents().JumpToPDFPageIndex(), -1);
    EXPECT_EQ(frame->CurrentFileName(), a) << "the first tab keeps its document";
    // Goes back to the first tab, so that following the same link has to find the open document
    // and bring it forward.
    Tabs(*w)->setCurrentIndex(0);
    frame->FoxitPDFSDK1->activateLink(link);
    Settle(*w);
    EXPECT_EQ(Tabs(*w)->count(), 2) << "the open tab is brought to the front instead";
    EXPECT_EQ(Tabs(*w)->currentIndex(), 1);
    EXPECT_FALSE(Tabs(*w)->BackButtonVisible());
    w->Documents().CloseAllTabs1Click(nullptr);
    EXPECT_EQ(Tabs(*w)->count(), 0);
    EXPECT_TRUE(QFileInfo::exists(b));
}

TEST_F(DocumentTabsTest, LinksToReplacedAndDeletedDocumentsAsk)
{
    const QString root = data.filePath("app");
    // Works on a copy, because a linking PDF has to be written into the root of the application
    // for its relative targets to lie inside it.
    CopyFolder(testsupport::SourceDir() + "/samples/us-application", root);
    const QString replacedTarget = "0000/m2/23-quality-overall-summary/quality-overall-summary.pdf";
    auto w = window();
    w->OpenApplicationOrSequence(root);
    ASSERT_EQ(FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionCount(), 4);
    PItemNodeInfo removedLeaf = FindLeafRecord([](const TLeafInfo* l) { return l->ID == "m4-tox-rdt"; });
    ASSERT_NE(removedLeaf, nullptr);
    const QString deletedTarget = QDir(root).relativeFilePath(removedLeaf->LeafInfo->url);
    // The order of the links matters: index 0 leads to the replaced document and index 1 to the
    // deleted one, which is what the link column of the cases refers to.
    const QString linker = file("app/linker.pdf", Pdf("Links", 1, {GoToR(replacedTarget, 0), GoToR(deletedTarget, 0)}));

    struct Case {
        const char* name;
        int link;
        int reply;
        QString caption; // the tab after the link; the linker's own name when nothing opened
    };
    PItemNodeInfo updated = FindLeafRecord([](const TLeafInfo* l) { return l->ID == "m2-qos-0001"; });
    PItemNodeInfo original = FindLeafRecord([](const TLeafInfo* l) { return l->ID == "m2-qos"; });
    ASSERT_TRUE(updated && original);
    const Case cases[] = {
        {"replaced, yes: the replacing document", 0, mrYes, updated->LeafInfo->title},
        {"replaced, no: the linked document", 0, mrNo, original->LeafInfo->title},
        {"replaced, closed: nothing", 0, mrCancel, "linker.pdf"},
        {"deleted, yes: the linked document", 1, mrYes, removedLeaf->LeafInfo->title},
        {"deleted, no: nothing", 1, mrNo, "linker.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new record for each pass. The tabs are closed at the end of the pass, before the
        // record goes out of scope.
        PlainFile start(linker);
        w->Documents().OpenDocFile(&start.item, true);
        Settle(*w);
        ASSERT_EQ(Tabs(*w)->count(), 1);
        boxes.clear();
        // Captures the case by reference. The next pass installs a new function before it
        // activates another link.
        answer = [&](const QString&) { return c.reply; };
        TFramePDF* frame = pdfFrame(*w, 0);
        frame->FoxitPDFSDK1->activateLink(frame->FoxitPDFSDK1->pageLinks(0).value(c.link));
        Settle(*w);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].kind, mtConfirmation);
        EXPECT_EQ(Tabs(*w)->tabText(0), c.caption);
        // Two statements in one: the frame still shows the linking file exactly when the case
        // expects nothing to open, and shows another file in the remaining cases.
        EXPECT_EQ(frame->CurrentFileName() == linker, c.caption == "linker.pdf");
        w->Documents().CloseAllTabs1Click(nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// Closing

TEST_F(DocumentTabsTest, ClosingCommandsAndTheDocumentMenu)
{
    // 110 letters and the ending make a name longer than the 100 characters that the Document menu
    // allows.
    const QString longName = QString(110, 'x') + ".txt";
    PlainFile a(file("app/0001/a.txt", "a")), b(file("app/0001/b.txt", "b")), c(file("app/0001/c.txt", "c")),
        l(file("app/0001/" + longName, "long"));
    auto w = window();
    auto openAll = [&] {
        // Closes what the previous case has left, so each case starts from the same three tabs
        // with c.txt in front.
        w->Documents().CloseAllTabs1Click(nullptr);
        for (PlainFile* p : {&a, &b, &c}) {
            w->Documents().OpenDocFile(&p->item, true);
            Settle(*w);
        }
    };
    auto captions = [&] {
        QStringList out;
        for (int i = 0; i < Tabs(*w)->count(); ++i) out << Tabs(*w)->tabText(i);
        return out;
    };
    struct Case {
        const char* name;
        int active;
        std::function<void()> command;
        QStringList left;
    };
    const Case cases[] = {
        {"other tabs, first active", 0, [&] { w->Documents().Closeothertabs1Click(); }, {"a.txt"}},
        {"other tabs, middle active", 1, [&] { w->Documents().Closeothertabs1Click(); }, {"b.txt"}},
        {"other tabs, last active", 2, [&] { w->Documents().Closeothertabs1Click(); }, {"c.txt"}},
        {"this tab", 1, [&] { Named<QAction>(*w, "CloseThisTab1")->trigger(); }, {"a.txt", "c.txt"}},
        {"close image", 0, [&] { w->Documents().pcContentTabImageClick(0); }, {"b.txt", "c.txt"}},
        {"double click on a tab",
         2,
         [&] {
             const QPoint p = Tabs(*w)->tabBar()->tabRect(2).center();
             // The handler expects a position inside the whole tab control, while the tab's
             // rectangle is measured within the bar, so the point is converted first.
             const QPoint inControl = Tabs(*w)->tabBar()->mapTo(Tabs(*w), p);
             w->Documents().pcContentDoubleClick(inControl.x(), inControl.y());
         },
         {"a.txt", "b.txt"}},
        {"double click beside the tabs",
         2,
         [&] { w->Documents().pcContentDoubleClick(5, Tabs(*w)->height() - 5); },
         {"a.txt", "b.txt", "c.txt"}},
        {"all tabs from the tab menu", 1, [&] { Named<QAction>(*w, "CloseAllTabs2")->trigger(); }, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        openAll();
        Tabs(*w)->setCurrentIndex(k.active);
        k.command();
        EXPECT_EQ(captions(), k.left);
        // Tabs, entries and document objects must shrink together. A command that forgot one of
        // them would leave later tab indexes pointing at the wrong document.
        EXPECT_EQ(w->Documents().Entries().size(), k.left.size());
        EXPECT_EQ(w->Documents().DocumentObjects().size(), k.left.size());
        EXPECT_EQ(Named<QMenu>(*w, "Document1")->menuAction()->isEnabled(), !k.left.isEmpty());
        // Compares two truth values: the start page is in front exactly when no tab is left.
        EXPECT_EQ(Named<QStackedWidget>(*w, "pnlContent")->currentWidget() == Named<QTextBrowser>(*w, "WebBrowserMain"),
                  k.left.isEmpty());
    }
    for (PlainFile* p : {&a, &b, &c}) EXPECT_TRUE(QFileInfo::exists(p->info.LongFileName));

    // The menu: one checked entry for the active tab; a long text is cut at 100 characters.
    openAll();
    w->Documents().OpenDocFile(&l.item, true);
    Settle(*w);
    // The cut applies to the text without its number. Five characters of "0001/" and 95 letters
    // make 100, and three dots follow, so the ending .txt is gone.
    const QString cut = ("0001/" + longName).left(100) + "...";
    EXPECT_EQ(documentMenu(*w),
              (QStringList{"&1. 0001/a.txt", "&2. 0001/b.txt", "&3. 0001/c.txt", "&4. " + cut + " *", "-",
                           Named<QAction>(*w, "CloseAllTabs1")->text()}));
    // The action names count from 1, so DocumentTab2 stands for the tab with index 1.
    w->Documents().DocumentItemClick(Named<QMenu>(*w, "Document1")->findChild<QAction*>("DocumentTab2"));
    EXPECT_EQ(Tabs(*w)->currentIndex(), 1);
    EXPECT_EQ(documentMenu(*w).value(1), "&2. 0001/b.txt *");
    EXPECT_EQ(documentMenu(*w).value(3), "&4. " + cut);

    // The hint of a tab: path and size of a plain file; nothing beside the tabs.
    const QString hint = w->Documents().GetTabHint(0);
    EXPECT_TRUE(hint.startsWith("Path: " + a.info.LongFileName + "\r\n")) << hint.toStdString();
    EXPECT_TRUE(hint.contains("Size: ")) << hint.toStdString();
    EXPECT_TRUE(w->Documents().GetTabHint(-1).isEmpty());
    // An index past the last tab gives an empty hint, just as -1 does.
    EXPECT_TRUE(w->Documents().GetTabHint(9).isEmpty());
}

namespace {

// Both yes and no lead to closed tabs; only cancel keeps the two that are open. The user's own
// files have to survive whichever answer is given.
struct QuestionCase {
    const char* name;
    int answer;
    int tabsLeft;
};
void PrintTo(const QuestionCase& c, std::ostream* os) { *os << c.name; }
class CloseQuestion : public DocumentTabsTest, public ::testing::WithParamInterface<QuestionCase> { };

} // namespace

TEST_P(CloseQuestion, OpeningAnotherFolderAsksAndKeepsLocalFiles)
{
    const QuestionCase& c = GetParam();
    PlainFile pdf(file("app/0001/cover.pdf", Pdf("Cover")));
    PlainFile text(file("app/0001/notes.txt", "notes"));
    auto w = window();
    w->OpenApplicationOrSequence(testsupport::SourceDir() + "/samples/us-application");
    w->Documents().OpenDocFile(&pdf.item, true);
    Settle(*w);
    w->Documents().OpenDocFile(&text.item, true);
    Settle(*w);
    ASSERT_EQ(Tabs(*w)->count(), 2);
    boxes.clear();
    answer = [&](const QString&) { return c.answer; };
    // Opens one sequence of the same sample, which replaces the shown application and therefore
    // raises the question about the open documents.
    w->OpenApplicationOrSequence(testsupport::SourceDir() + "/samples/us-application/0001");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, lang->GetCommonStr("msg.mainunit.close.opended.docs"));
    EXPECT_EQ(Tabs(*w)->count(), c.tabsLeft);
    EXPECT_EQ(w->Documents().DocumentObjects().size(), c.tabsLeft);
    // Shows whether the new folder was really opened. After cancel the application is still there;
    // after the other answers a single sequence has taken its place.
    EXPECT_EQ(FrmMain->ShownApplication()->BackboneInfoManager->BackboneType,
              c.tabsLeft ? btApplication : btSubmission);
    EXPECT_TRUE(QFileInfo::exists(pdf.info.LongFileName));
    EXPECT_TRUE(QFileInfo::exists(text.info.LongFileName));
}

INSTANTIATE_TEST_SUITE_P(Table, CloseQuestion,
                         ::testing::Values(QuestionCase{"yes", mrYes, 0}, QuestionCase{"no", mrNo, 0},
                                           QuestionCase{"cancel", mrCancel, 2}));

TEST_F(DocumentTabsTest, ATabKeepsItsDocumentWhenTheTreeIsRebuilt)
{
    auto w = window();
    w->OpenApplicationOrSequence(testsupport::SourceDir() + "/samples/us-application");
    TVirtualStringTree* toc = Named<TVirtualStringTree>(*w, "VSTeCTDTOC");
    TVirtualNode* leafNode = nullptr;
    for (TVirtualNode* n = toc->GetFirst(); n && !leafNode; n = TVirtualStringTree::GetNext(n))
        if (n->Data.NodeType == ntLeaf && n->Data.LeafInfo && n->Data.LeafInfo->url.endsWith(".pdf")
            && n->Parent->Data.NodeType == ntSection)
            leafNode = n;
    ASSERT_NE(leafNode, nullptr);
    TLeafInfo* leaf = leafNode->Data.LeafInfo;
    leafNode->Data.NeedFreeManually = false;
    // Passes the tree row along with the record, as opening from the tree does. The tab can only
    // give the row back later because it received it here.
    w->Documents().OpenDocFile(&leafNode->Data, true, TTreeRow{toc, leafNode});
    Settle(*w);
    ASSERT_EQ(Tabs(*w)->count(), 1);
    ASSERT_EQ(w->Documents().RowOf(&leafNode->Data).Node, leafNode);
    // The key is taken while the tree is whole. It names the section through the records above the
    // leaf, so it would change if the link to those records were lost.
    const std::unique_ptr<TAnnotatedObject> keyBefore = GetReviewItemKey(FrmMain->ShownApplication(), &leafNode->Data);
    ASSERT_NE(keyBefore, nullptr);
    ASSERT_FALSE(keyBefore->sectionName.isEmpty());
    QSet<const TItemNodeInfo*> freed;
    // Notes the addresses of the nodes before they are freed. Later they are only compared as
    // addresses, so nothing behind them is read.
    for (TVirtualNode* n = toc->GetFirst(); n; n = TVirtualStringTree::GetNext(n)) freed.insert(&n->Data);
    // Set by hand so that clearing the tree has a last node to forget.
    w->TreeState().JumpToNode = leafNode;
    toc->Clear();
    EXPECT_EQ(w->TreeState().JumpToNode, nullptr);
    ASSERT_EQ(w->Documents().Entries().size(), 1);
    // Fetched anew, since the tab can no longer rely on the record inside the freed node. The leaf
    // itself belongs to the application and is still the same object.
    const PItemNodeInfo kept = w->Documents().Entries()[0];
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->LeafInfo, leaf);
    // The tab's row forgets the freed node and keeps its tree.
    EXPECT_EQ(w->Documents().RowOf(kept).Node, nullptr);
    EXPECT_EQ(w->Documents().RowOf(kept).Tree, toc);
    EXPECT_FALSE(w->Documents().RowOf(&leafNode->Data).Tree) << "the freed record keeps no row";
    // Nor do the records above it (its section, its sequence) lead into the freed nodes: the tab's
    // document keeps its review key.
    for (const TItemNodeInfo* p = kept->ParentItemNodeInfo; p; p = p->ParentItemNodeInfo)
        ASSERT_FALSE(freed.contains(p)) << "a parent record of a freed node";
    const std::unique_ptr<TAnnotatedObject> keyAfter = GetReviewItemKey(FrmMain->ShownApplication(), kept);
    ASSERT_NE(keyAfter, nullptr);
    EXPECT_TRUE(keyAfter->EqualTo(keyBefore.get()));
    EXPECT_EQ(keyAfter->sectionName, keyBefore->sectionName);
    EXPECT_TRUE(w->Documents().GetTabHint(0).contains(leaf->title));
    // Runs the handlers that read the entry of each tab. They have to work with the kept record
    // now that the node is gone.
    w->Documents().pcContentChange();
    w->Documents().UpdateDocumentItems();
    w->Documents().CloseAllTabs1Click(nullptr);
    EXPECT_EQ(Tabs(*w)->count(), 0);
}

// ---------------------------------------------------------------------------------------------
// Server hand-off mode: downloaded copies go with their tab, the package's own files stay

namespace {

class HandoffDocumentsTest : public testsupport::HandoffWindowFixture {
protected:
    RecordingDesktopServices desktop;

    void SetUp() override
    {
        HandoffWindowFixture::SetUp();
        SetHttpTimeouts({500, 3000, 3000});
    }
    std::unique_ptr<TFrmMain> start() { return startHandoff(); }
};

} // namespace

TEST_F(HandoffDocumentsTest, DownloadedCopiesGoWithTheirTabAndPackageFilesStay)
{
    auto w = start();
    ASSERT_TRUE(Services(*w).IsHandShakeProtocol());
    ASSERT_GT(FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionCount(), 0);
    PItemNodeInfo leaf = FindLeafRecord([](const TLeafInfo* l) { return l->RelativePath().endsWith(".pdf"); });
    ASSERT_NE(leaf, nullptr);
    // The relative path may be written with backslashes, while the copy lies under a path with
    // forward slashes.
    const QString copy = packageFolder() + "/" + QString(leaf->LeafInfo->RelativePath()).replace('\\', '/');
    // The copy must not be there yet. Otherwise its presence after opening would not prove a
    // download, and its removal could not be put down to the tab.
    ASSERT_FALSE(QFileInfo::exists(copy));

    // Forgets the requests made while the window started, so the count below covers this one
    // document only.
    server.clearRequests();
    w->Documents().OpenDocFile(leaf, true);
    Settle(*w);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
    ASSERT_EQ(Tabs(*w)->count(), 1);
    EXPECT_EQ(server.requestsTo("get-document").size(), 1);
    EXPECT_TRUE(QFileInfo(copy).isFile()) << copy.toStdString();
    TOpenFile* doc = w->Documents().GetDocObjOfTab(0);
    ASSERT_TRUE(doc && doc->TabSheet);
    ASSERT_NE(doc->TabSheet->findChild<TFramePDF*>(), nullptr);
    // The frame holds the full name of its downloaded copy, which is the file that must disappear
    // when the tab is closed.
    EXPECT_EQ(doc->TabSheet->findChild<TFramePDF*>()->strCachedLocalFileName, copy);

    // The package's own backbone, shown as a plain file, is read from the package folder.
    const QString backbone = packageFolder() + "/0000/index.xml";
    ASSERT_TRUE(QFileInfo(backbone).isFile());
    PlainFile packageFile(backbone);
    w->Documents().OpenDocFile(&packageFile.item, true);
    Settle(*w);
    ASSERT_EQ(Tabs(*w)->count(), 2);
    EXPECT_EQ(server.requestsTo("get-document").size(), 1) << "no download for a file the cache holds";

    // Closes the second tab first, so the index of the other one does not move. It also ends the
    // use of packageFile, which was declared after the window.
    w->Documents().CloseContentTab(1);
    w->Documents().CloseContentTab(0);
    EXPECT_EQ(Tabs(*w)->count(), 0);
    EXPECT_FALSE(QFileInfo::exists(copy)) << "the downloaded copy goes with its tab";
    EXPECT_TRUE(QFileInfo::exists(backbone)) << "the package's own file stays";
}

// In hand-off mode a leaf's tab is handed the server's address of its document, which names the
// leaf's relative path; the leaf's record keeps its url, while the tab is made (also while the
// window waits for the download) and after.
TEST_F(HandoffDocumentsTest, ALeafsTabFetchesItsDocumentByTheServersAddressAndTheRecordStaysAsRead)
{
    auto w = start();
    ASSERT_TRUE(Services(*w).IsHandShakeProtocol());
    ASSERT_GT(FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionCount(), 0) << boxes.join("|").toStdString();
    PItemNodeInfo item = FindLeafRecord([](const TLeafInfo* l) { return l->RelativePath().endsWith(".pdf"); });
    ASSERT_NE(item, nullptr);
    const TLeafInfo* leaf = item->LeafInfo;
    const QString url = leaf->url;
    // The request names the path with backslashes, the reverse of the conversion used for the
    // local copy.
    const QString relative = QString(leaf->RelativePath()).replace('/', '\\');
    QString address;
    w->Documents().ResolveDocumentLocation(leaf, {leaf->RelativePath()}, address);
    // If the two were equal, the later check that the record keeps its url could not tell whether
    // the address had been written into it.
    ASSERT_NE(address, url) << "the tab's location is not the record's url";

    server.clearRequests();
    UrlWatch watch(w->Documents(), *leaf);
    w->Documents().OpenDocFile(item, true);
    Settle(*w);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
    ASSERT_EQ(Tabs(*w)->count(), 1);
    const QList<testsupport::HandoffRequest> requests = server.requestsTo("get-document");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].target.endsWith("relativepath=" + relative)) << requests[0].target.toStdString();
    TOpenFile* doc = w->Documents().GetDocObjOfTab(0);
    ASSERT_TRUE(doc && doc->TabSheet && doc->TabSheet->findChild<TFramePDF*>());
    // The local name is built from the relative path below the package folder, so the copy takes
    // the place the document has in the application.
    EXPECT_EQ(doc->TabSheet->findChild<TFramePDF*>()->strCachedLocalFileName,
              packageFolder() + "/" + QString(leaf->RelativePath()).replace('\\', '/'));
    ASSERT_FALSE(watch.seen.isEmpty());
    EXPECT_EQ(watch.seen, QStringList(watch.seen.size(), url)) << "the record's url while the tab was made";
    EXPECT_EQ(leaf->url, url);
}

// ---------------------------------------------------------------------------------------------
// Prev and Next: the documents of the tree in order, hidden ones left out

TEST_F(DocumentTabsTest, PrevAndNextStepThroughTheShownDocumentsOfTheTree)
{
    auto w = window();
    w->OpenApplicationOrSequence(testsupport::SourceDir() + "/samples/us-application");
    TVirtualStringTree* toc = Named<TVirtualStringTree>(*w, "VSTeCTDTOC");
    QToolButton* next = Named<QToolButton>(*w, "tbtnDocNext");
    QToolButton* prev = Named<QToolButton>(*w, "tbtnDocPre");
    QWidget* panel = Named<QWidget>(*w, "pnDockNotesTasks");
    ASSERT_TRUE(toc && next && prev && panel);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(next->text(), "Next");
    EXPECT_EQ(prev->text(), "Prev");
    EXPECT_EQ(next->toolTip(), "Jump to next document");
    EXPECT_EQ(prev->toolTip(), "Jump to previous document");

    // Every node filled, then the document nodes in tree order.
    for (;;) {
        TVirtualNode* unfilled = nullptr;
        toc->Walk(nullptr, [&](TVirtualNode* n) {
            // Picks the first node that is on view, collapsed and still holds only a placeholder
            // child. It merely remembers the node, because filling it adds nodes to the tree that
            // is being walked.
            if (!unfilled && HasLoadingChild(n) && toc->ViewIndexOf(n).isValid() && !toc->IsExpanded(n)) unfilled = n;
        });
        if (!unfilled) break;
        // Expanding fills the node. The search then starts again from the top, as the new children
        // may need filling themselves.
        toc->SetExpanded(unfilled, true);
        // Also keeps the loop from running forever: a node that stayed unfilled would be found
        // again on each pass.
        ASSERT_FALSE(HasLoadingChild(unfilled));
    }
    QList<TVirtualNode*> documents;
    toc->Walk(nullptr, [&](TVirtualNode* n) {
        if (n->Data.NodeType == ntLeaf && toc->ViewIndexOf(n).isValid()) documents << n;
    });
    ASSERT_GE(documents.size(), 6);
    // One document hidden by itself, one by its section (the first section holding one alone).
    QSet<TVirtualNode*> hidden{documents[2]};
    toc->SetIsVisible(documents[2], false);
    // Starts behind the document already hidden and stops before the last one, so the end of the
    // walk stays a document on view. The section must hold this one document alone, so that hiding
    // it removes exactly one from the expected list.
    for (int i = 3; i + 1 < documents.size(); ++i) {
        TVirtualNode* section = documents[i]->Parent;
        if (section->ChildCount() == 1 && section->Data.NodeType == ntSection) {
            toc->SetIsVisible(section, false);
            hidden << documents[i];
            break;
        }
    }
    ASSERT_EQ(hidden.size(), 2) << "no section holding a single document";
    QList<TVirtualNode*> shown;
    for (TVirtualNode* n : documents)
        if (!hidden.contains(n)) shown << n;
    // The walk goes into collapsed sections.
    toc->collapseAll();
    // Opens only the top node again. The documents lie in collapsed sections, and the steps below
    // have to open these on their own.
    toc->SetExpanded(toc->GetFirst(), true);

    // The first document, opened by a double click.
    Named<QTabWidget>(*w, "pcLeft")->setCurrentWidget(Named<QWidget>(*w, "tsTOC"));
    toc->scrollTo(toc->ViewIndexOf(shown[0]));
    const QRect cell = toc->visualRect(toc->ViewIndexOf(shown[0]));
    ASSERT_TRUE(cell.isValid());
    // A cell can be wider than the visible part of the tree, and its centre would then lie
    // outside. Half the viewport width keeps the click on a visible spot.
    const QPoint at(std::min(cell.center().x(), toc->viewport()->width() / 2), cell.center().y());
    // A real double click begins with a single press, which also moves the focus to the row.
    QTest::mouseClick(toc->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(toc->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(Tabs(*w)->count(), 1);
    EXPECT_TRUE(panel->isVisible());

    // Entries and tabs share their index, so the current tab leads straight to its record. With no
    // tab, or an empty entry, the result is null.
    auto activeLeaf = [&]() -> const TLeafInfo* {
        const int i = Tabs(*w)->currentIndex();
        const auto& entries = w->Documents().Entries();
        return i >= 0 && i < entries.size() && entries[i] ? entries[i]->LeafInfo : nullptr;
    };
    ASSERT_EQ(activeLeaf(), shown[0]->Data.LeafInfo);

    // At the first document Prev finds nothing and changes nothing.
    QTest::mouseClick(prev, Qt::LeftButton);
    EXPECT_EQ(Tabs(*w)->count(), 1);
    EXPECT_EQ(activeLeaf(), shown[0]->Data.LeafInfo);
    EXPECT_TRUE(prev->isEnabled());
    EXPECT_TRUE(next->isEnabled());

    // Next through every shown document, across sections and modules, each in a new tab.
    for (int i = 1; i < shown.size(); ++i) {
        QTest::mouseClick(next, Qt::LeftButton);
        // The expected list was built without the hidden documents, so landing on shown[i] also
        // proves that they are passed over.
        ASSERT_EQ(toc->FocusedNode(), shown[i]) << i;
        EXPECT_EQ(w->TreeState().JumpToNode, shown[i]);
        EXPECT_EQ(activeLeaf(), shown[i]->Data.LeafInfo) << i;
        EXPECT_TRUE(toc->visualRect(toc->ViewIndexOf(shown[i])).isValid()) << "not brought into view: " << i;
        EXPECT_TRUE(next->isEnabled());
    }
    const int tabs = Tabs(*w)->count();
    // Allows for one tab fewer than there are documents, since a document whose tab is already
    // open is brought forward and not opened again.
    EXPECT_GE(tabs, shown.size() - 1);
    for (const PItemNodeInfo entry : w->Documents().Entries())
        for (TVirtualNode* h : hidden) EXPECT_NE(entry->LeafInfo, h->Data.LeafInfo);

    // At the last document Next finds nothing.
    const int last = Tabs(*w)->currentIndex();
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(Tabs(*w)->count(), tabs);
    EXPECT_EQ(Tabs(*w)->currentIndex(), last);
    EXPECT_EQ(toc->FocusedNode(), shown.back());

    // Prev back to the first: the tabs that show the documents come to the front, none is added.
    for (int i = int(shown.size()) - 2; i >= 0; --i) {
        QTest::mouseClick(prev, Qt::LeftButton);
        ASSERT_EQ(toc->FocusedNode(), shown[i]) << i;
        EXPECT_EQ(activeLeaf(), shown[i]->Data.LeafInfo) << i;
    }
    EXPECT_EQ(Tabs(*w)->count(), tabs);

    // No tab left: the panel goes.
    w->Documents().CloseAllTabs1Click(nullptr);
    EXPECT_FALSE(panel->isVisible());
}

// The walk starts from a document opened with Enter too (from the tab's own node), and reaches
// documents nested below other documents.
TEST_F(DocumentTabsTest, PrevAndNextStartFromADocumentOpenedWithEnterAndReachNestedOnes)
{
    auto w = window();
    w->OpenApplicationOrSequence(testsupport::SourceDir() + "/samples/us-application");
    TVirtualStringTree* toc = Named<TVirtualStringTree>(*w, "VSTeCTDTOC");
    QToolButton* next = Named<QToolButton>(*w, "tbtnDocNext");
    QToolButton* prev = Named<QToolButton>(*w, "tbtnDocPre");
    ASSERT_TRUE(toc && next && prev);
    // The cumulative view nests earlier versions of a document below the newer one.
    QTest::mouseClick(Named<QToolButton>(*w, "tbnCumulativeView"), Qt::LeftButton);
    ASSERT_EQ(w->TreeState().TOCViewType, vtCumulativeView);
    // The list follows tree order and takes only leaves that have a valid row in the view.
    const auto shownDocuments = [](TVirtualStringTree* tree) {
        QList<TVirtualNode*> out;
        tree->Walk(nullptr, [&](TVirtualNode* n) {
            if (n->Data.NodeType == ntLeaf && tree->ViewIndexOf(n).isValid()) out << n;
        });
        return out;
    };
    const QList<TVirtualNode*> tocDocuments = shownDocuments(toc);
    int nested = -1;
    // Finds the first document whose parent is the document just before it in the list, which is
    // an earlier version below the newer one.
    for (int i = 1; i < tocDocuments.size() && nested < 0; ++i)
        if (tocDocuments[i]->Parent == tocDocuments[i - 1]) nested = i;
    // At least 2, because the walk starts two places before the nested document and reaches it
    // with the second step.
    ASSERT_GE(nested, 2) << "no earlier version nested below a document";
    toc->collapseAll();

    // A document opened with Enter: the window keeps no last node for it, the tab's own node leads.
    w->TreeState().JumpToNode = nullptr;
    const auto enterOn = [&](TVirtualStringTree* tree, TVirtualNode* node) {
        tree->scrollTo(tree->ViewIndexOf(node));
        tree->setFocus();
        tree->SetFocusedNode(node);
        QTest::keyClick(tree, Qt::Key_Return);
    };
    enterOn(toc, tocDocuments[nested - 2]);
    ASSERT_EQ(Tabs(*w)->count(), 1);
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(toc->FocusedNode(), tocDocuments[nested - 1]);
    // The nested one, inside its collapsed parent document, is brought into view.
    QTest::mouseClick(next, Qt::LeftButton);
    ASSERT_EQ(toc->FocusedNode(), tocDocuments[nested]);
    // Bringing the nested row into view has to expand the document above it, which was collapsed
    // before the walk began.
    EXPECT_TRUE(toc->IsExpanded(tocDocuments[nested - 1]));
    EXPECT_EQ(Tabs(*w)->count(), 3);
    QTest::mouseClick(prev, Qt::LeftButton);
    EXPECT_EQ(toc->FocusedNode(), tocDocuments[nested - 1]);
    // Stepping back finds a document that is open already, so the number of tabs stays at three.
    EXPECT_EQ(Tabs(*w)->count(), 3);
    const int i = Tabs(*w)->currentIndex();
    ASSERT_GE(i, 0);
    EXPECT_EQ(w->Documents().Entries()[i]->LeafInfo, tocDocuments[nested - 1]->Data.LeafInfo);
    EXPECT_EQ(w->Documents().RowOf(w->Documents().Entries()[i]).Tree, toc);
    EXPECT_EQ(w->TreeState().JumpToNode, tocDocuments[nested - 1]);
}

// A tab keeps the tree row it was opened from, and Prev and Next walk on from there. Switching the
// view keeps the nodes and so the rows; a tree that frees its nodes leaves the tabs their
// documents and their tree but no node, and the walk then finds no start instead of reading a
// freed node.
TEST_F(DocumentTabsTest, ATabsRowLeadsTheWalkUntilItsNodeGoes)
{
    // Three ways to disturb the rows: changing the view once, changing it and back, and freeing
    // the nodes. Each runs with a window of its own, so the tree starts fresh.
    enum class Then { SwitchViewOn, SwitchViewOnAndOff, ClearTree };
    for (const Then then : {Then::SwitchViewOn, Then::SwitchViewOnAndOff, Then::ClearTree}) {
        SCOPED_TRACE(int(then));
        auto w = window();
        w->OpenApplicationOrSequence(testsupport::SourceDir() + "/samples/us-application");
        TVirtualStringTree* toc = Named<TVirtualStringTree>(*w, "VSTeCTDTOC");
        QToolButton* next = Named<QToolButton>(*w, "tbtnDocNext");
        QToolButton* prev = Named<QToolButton>(*w, "tbtnDocPre");
        QToolButton* cumulative = Named<QToolButton>(*w, "tbnCumulativeView");
        ASSERT_TRUE(toc && next && prev && cumulative);
        QList<TVirtualNode*> documents;
        toc->Walk(nullptr, [&](TVirtualNode* n) {
            if (n->Data.NodeType == ntLeaf && toc->ViewIndexOf(n).isValid()) documents << n;
        });
        ASSERT_GE(documents.size(), 3);

        // Opened with Enter: the tab's row is the node; the walk starts there, not at the window's
        // last node.
        toc->scrollTo(toc->ViewIndexOf(documents[1]));
        toc->setFocus();
        toc->SetFocusedNode(documents[1]);
        QTest::keyClick(toc, Qt::Key_Return);
        Settle(*w);
        ASSERT_EQ(Tabs(*w)->count(), 1);
        const PItemNodeInfo first = w->Documents().Entries()[0];
        // Kept apart from the record, because clearing the tree may give the tab another record
        // while the leaf stays the same.
        const TLeafInfo* firstLeaf = first->LeafInfo;
        EXPECT_EQ(w->Documents().RowOf(first).Tree, toc);
        EXPECT_EQ(w->Documents().RowOf(first).Node, documents[1]);
        // With the window's last node gone, only the row stored for the tab can tell the walk
        // where to begin.
        w->TreeState().JumpToNode = nullptr;
        QTest::mouseClick(next, Qt::LeftButton);
        Settle(*w);
        ASSERT_EQ(toc->FocusedNode(), documents[2]);
        ASSERT_EQ(Tabs(*w)->count(), 2);
        // The stepped-to tab keeps the row it was reached at.
        EXPECT_EQ(w->Documents().RowOf(w->Documents().Entries()[1]).Node, documents[2]);
        QTest::mouseClick(prev, Qt::LeftButton);
        // Returns to the first tab, so that the step after the disturbance has a known start and a
        // known goal.
        ASSERT_EQ(toc->FocusedNode(), documents[1]);
        ASSERT_EQ(Tabs(*w)->currentIndex(), 0);

        if (then == Then::ClearTree) {
            toc->Clear();
        } else {
            QTest::mouseClick(cumulative, Qt::LeftButton);
            if (then == Then::SwitchViewOnAndOff) QTest::mouseClick(cumulative, Qt::LeftButton);
        }
        Settle(*w);
        ASSERT_EQ(Tabs(*w)->count(), 2);
        const bool nodesGone = then == Then::ClearTree;
        for (int i = 0; i < 2; ++i) {
            const TTreeRow row = w->Documents().RowOf(w->Documents().Entries()[i]);
            EXPECT_EQ(row.Tree, toc) << i;
            // The first tab was opened from documents[1] and the second from documents[2], hence
            // the offset of one.
            EXPECT_EQ(row.Node, nodesGone ? nullptr : documents[i + 1]) << i;
        }
        EXPECT_EQ(w->Documents().Entries()[0]->LeafInfo, firstLeaf);

        // From the first tab again, with no last node of the window.
        w->TreeState().JumpToNode = nullptr;
        // The buttons stay usable even when the row has lost its node; pressing them then simply
        // has no effect.
        ASSERT_TRUE(next->isVisible() && next->isEnabled());
        QTest::mouseClick(next, Qt::LeftButton);
        Settle(*w);
        EXPECT_EQ(Tabs(*w)->count(), 2);
        if (nodesGone) {
            // No start: nothing opens, the active tab stays.
            EXPECT_EQ(Tabs(*w)->currentIndex(), 0);
            QTest::mouseClick(prev, Qt::LeftButton);
            EXPECT_EQ(Tabs(*w)->currentIndex(), 0);
            EXPECT_EQ(Tabs(*w)->count(), 2);
        } else {
            // The row still leads: the second document's tab comes to the front.
            EXPECT_EQ(Tabs(*w)->currentIndex(), 1);
            EXPECT_EQ(toc->FocusedNode(), documents[2]);
        }
    }
}

// The tab menu's "Add To Bookmarks" keeps the tree the tab's document was opened from with the
// bookmark, for each tree a document opens from.
TEST_F(DocumentTabsTest, ABookmarkAddedFromATabKeepsTheTabsTree)
{
    for (const auto page : {TNavigationPane::pgTOC, TNavigationPane::pgSequences}) {
        SCOPED_TRACE(int(page));
        auto w = window();
        w->OpenApplicationOrSequence(testsupport::SourceDir() + "/samples/us-application");
        TNavigationPane& nav = w->Navigation();
        nav.ShowPage(page);
        TVirtualStringTree* tree = page == TNavigationPane::pgTOC ? nav.TocTree() : nav.SequenceTree();
        // The documents of a sequence have no nodes until it is expanded, so the walk below would
        // find no leaf without this.
        if (page == TNavigationPane::pgSequences) tree->SetExpanded(tree->GetFirst()->FirstChild(), true);
        TVirtualNode* leaf = nullptr;
        tree->Walk(nullptr, [&](TVirtualNode* n) {
            // Leaves out delete leaves, which never open a tab and so could not be bookmarked from
            // one.
            if (!leaf && n->Data.NodeType == ntLeaf && n->Data.LeafInfo && n->Data.LeafInfo->operation != "delete"
                && n->Data.LeafInfo->url.endsWith(".pdf"))
                leaf = n;
        });
        ASSERT_NE(leaf, nullptr);
        tree->scrollTo(tree->ViewIndexOf(leaf));
        tree->setFocus();
        tree->SetFocusedNode(leaf);
        QTest::keyClick(tree, Qt::Key_Return);
        Settle(*w);
        ASSERT_EQ(Tabs(*w)->count(), 1);
        EXPECT_EQ(w->Documents().RowOf(w->Documents().Entries()[0]).Tree, tree);

        // Enables the bookmark action for the leaf of the active tab. Triggering a disabled action
        // would do nothing.
        w->Documents().pmPageContentPopup();
        QAction* add = Named<QAction>(*w, "miAddToBookmarks");
        ASSERT_TRUE(add && add->isEnabled());
        add->trigger();
        ASSERT_EQ(Named<QTreeWidget>(*w, "lvOfflineList")->topLevelItemCount(), 1);
        const QTreeWidgetItem* row = Named<QTreeWidget>(*w, "lvOfflineList")->topLevelItem(0);
        // The row stores the address of its bookmark as a number in its first column. The pointer
        // is good only while the list holds the bookmark, so it is read before the list is
        // cleared.
        const auto* bookmark = reinterpret_cast<const TOfflineNodeInfo*>(row->data(0, Qt::UserRole).value<quintptr>());
        ASSERT_NE(bookmark, nullptr);
        EXPECT_EQ(bookmark->DocumentTitle, leaf->Data.LeafInfo->title);
        EXPECT_EQ(TDocumentInfo::BookmarkTree(row), tree);
        // Bookmarks are stored per application and both passes open the same one. Without
        // clearing, the second pass would not find exactly one row.
        Named<TDocumentInfo>(*w, "DocumentInfo")->ClearOfflineList();
    }
}

// The Document menu's check mark follows the active tab whichever way it became active.
TEST_F(DocumentTabsTest, TheDocumentMenusCheckMarkFollowsTheActiveTab)
{
    PlainFile a(file("app/0001/a.txt", "a")), b(file("app/0001/b.txt", "b")), c(file("app/0001/c.txt", "c"));
    auto w = window();
    for (PlainFile* p : {&a, &b, &c}) {
        w->Documents().OpenDocFile(&p->item, true);
        Settle(*w);
    }
    ASSERT_EQ(Tabs(*w)->count(), 3);
    // Collects the texts of all checked entries, so a second check mark left behind would fail the
    // comparison as well.
    auto checked = [&] {
        QStringList out;
        for (QAction* x : Named<QMenu>(*w, "Document1")->actions())
            if (x->isCheckable() && x->isChecked()) out << x->text();
        return out;
    };
    EXPECT_EQ(checked(), QStringList{"&3. 0001/c.txt"});
    struct Case {
        const char* name;
        std::function<void()> road;
        QString expected;
    };
    // The cases build on each other. Starting from the third tab they lead to the first, second,
    // third and first again, so each one has to move the mark.
    const Case cases[] = {
        {"click on a tab",
         [&] {
             QTabBar* bar = Tabs(*w)->tabBar();
             QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
         },
         "&1. 0001/a.txt"},
        {"the next tab by keyboard", [&] { QTest::keyClick(Tabs(*w)->tabBar(), Qt::Key_Right); }, "&2. 0001/b.txt"},
        {"a tab made active by a command", [&] { w->Documents().SetCurrentIndex(2); }, "&3. 0001/c.txt"},
        {"the tab of a document chosen in a tree", [&] { w->Documents().ActivateTabOf(&a.item); }, "&1. 0001/a.txt"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        k.road();
        EXPECT_EQ(checked(), QStringList{k.expected});
    }
}

// The status picture of a tab names the status: a current append is an append, not a
// replaced document.
TEST_F(DocumentTabsTest, TheTabsStatusPicturesTellAppendsFromReplacedDocuments)
{
    auto w = window();
    const QList<QPixmap>& images = Tabs(*w)->Images();
    // The pictures are looked up by status value, so the list has to reach beyond the values used
    // here before any of them is read.
    ASSERT_GT(images.size(), int(lsCurrent));
    // Compares the pictures pixel by pixel, as two pixmaps cannot be compared directly.
    auto same = [&](int x, int y) { return images[x].toImage() == images[y].toImage(); };
    EXPECT_TRUE(same(lsCurrentAppend, lsAppendAppendedTo));
    for (int other : {int(lsReplaced), int(lsCurrentReplacement), int(lsDeleteLeaf), int(lsAppendedTo)}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(same(lsCurrentAppend, other));
    }
    EXPECT_FALSE(same(lsReplaced, lsCurrentReplacement));
}

// The desktop's keys: shown in the menus, and working on the tabs.
TEST_F(DocumentTabsTest, StandardKeysAreShownAndWork)
{
    PlainFile a(file("app/0001/a.txt", "a")), b(file("app/0001/b.txt", "b")), c(file("app/0001/c.txt", "c"));
    auto w = window();
    QApplication::setActiveWindow(w.get());
    // Shortcuts reach their actions only in an active window, so the key presses below would be
    // lost without this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));

    struct Shown {
        const char* action;
        QKeySequence key;
    };
    for (const Shown& s :
         {Shown{"ExitX1", QKeySequence(Qt::CTRL | Qt::Key_Q)}, Shown{"OnlineHelp1", QKeySequence(Qt::Key_F1)},
          Shown{"miBack", QKeySequence(Qt::ALT | Qt::Key_Left)},
          Shown{"miForward", QKeySequence(Qt::ALT | Qt::Key_Right)},
          Shown{"CloseThisTab1", QKeySequence(Qt::CTRL | Qt::Key_W)}}) {
        SCOPED_TRACE(s.action);
        QAction* action = Named<QAction>(*w, s.action);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut(), s.key) << action->shortcut().toString().toStdString();
    }

    for (PlainFile* p : {&a, &b, &c}) {
        w->Documents().OpenDocFile(&p->item, true);
        Settle(*w);
    }
    ASSERT_EQ(Tabs(*w)->count(), 3);
    ASSERT_EQ(Tabs(*w)->currentIndex(), 2);
    QWidget* focus = Tabs(*w)->tabBar();
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int active;
        int count;
    };
    // Each case starts where the one before it ended: from tab 2 forward to 0 and 1, back to 0,
    // round to 2, and closing that one leaves 1 as the last of two.
    const Case cases[] = {
        {"next tab, round the end", Qt::Key_Tab, Qt::ControlModifier, 0, 3},
        {"next tab", Qt::Key_Tab, Qt::ControlModifier, 1, 3},
        {"previous tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0, 3},
        {"previous tab, round the start", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2, 3},
        {"close the tab", Qt::Key_W, Qt::ControlModifier, 1, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QTest::keyClick(focus, k.key, k.modifiers);
        EXPECT_EQ(Tabs(*w)->currentIndex(), k.active);
        EXPECT_EQ(Tabs(*w)->count(), k.count);
        // The Document menu lists the tabs in their order from the first entry, so the tab index
        // also finds the entry that must carry the check mark.
        EXPECT_EQ(documentMenu(*w).value(k.active).endsWith(" *"), true) << documentMenu(*w).join('|').toStdString();
    }
}

} // namespace document_tabs_test
