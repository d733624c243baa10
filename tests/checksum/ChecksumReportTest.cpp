// The checksum commands through the controller and the report window: listing a subtree, the
// leaves marked, the rows and details, sorting, the reports, one run at a time, cancel, closing
// during a run.

#include "checksum/ChecksumController.h"
#include "checksum/uVerifyResult.h"
#include "exports/ExportFile.h"

#include "common/FileKinds.h"
#include "foundation/DocumentHub.h"
#include "foundation/BackboneInfo.h"
#include "foundation/LangModule.h"
#include "foundation/widgets/CommandRegistry.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "support/RecordingDesktopServices.h"
#include "support/TestSupport.h"
#include "trees/VirtualTree.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>

using testsupport::WriteFile;

namespace {

QString Md5Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

bool WaitFor(const std::function<bool()>& done, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

QString Utf16File(const QString& path)
{
    const QByteArray bytes = testsupport::ReadFile(path);
    if (bytes.size() < 2) return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
}

// The window as the checksum commands see it, recording its status line.
class ChecksumStubHost : public TChecksumHost {
public:
    explicit ChecksumStubHost(TVirtualStringTree* Toc) : current(Toc), toc(Toc) { }
    QStringList statusTexts;
    QString appDisplayInfo = QStringLiteral("NDA 123/456 <Exampla>");
    TVirtualStringTree* current; // what CurrentTocTree answers
    TVirtualStringTree* toc; // the window's table of contents (it has no sequence tree)
    bool handOff = false;

    void ShowStatusText(const QString& Text) override { statusTexts << Text; }
    QString AppDisplayInfo() const override { return appDisplayInfo; }
    TVirtualStringTree* CurrentTocTree() const override { return current; }
    TVirtualStringTree* Tree(TTreeKind Which) const override { return Which == tkToc ? toc : nullptr; }
    bool IsHandShakeProtocol() const override { return handOff; }
};

// One sequence on disk with its backbone files, and a tree: application > section > leaves.
class ChecksumReportTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TBackboneInfo backbone;
    TSubmissionInfo seq;
    std::deque<TLeafInfo> leaves;
    TVirtualStringTree tree;
    ChecksumStubHost host{&tree};
    // The application shown (none: the leaves belong to no document).
    TDocumentHub hub;
    TCommandRegistry commands; // where the controllers register their commands
    TVirtualNode* section = nullptr;
    QStringList messages;
    std::unique_ptr<TDmLang> lang;
    TDmLang* savedLang = nullptr;

    void SetUp() override
    {
        savedLang = DmLang;
        lang = std::make_unique<TDmLang>();
        lang->LoadLanguageFile(testsupport::SourceDir() + "/languages/language_en.xml");
        DmLang = lang.get();
        const QString folder = dir.filePath("app/0003");
        WriteFile(folder + "/index.xml", "<ectd/>");
        WriteFile(folder + "/index-md5.txt", Md5Of("<ectd/>").toLatin1());
        WriteFile(folder + "/m1/us/us-regional.xml", "<fda/>");
        backbone.BackboneUrl = folder + "/index.xml";
        backbone.BackboneRootUrl = folder;
        seq.BackboneInfo = &backbone;
        seq.SequenceNumber = "0003";
        seq.RegionXmlFileName = folder + "/m1/us/us-regional.xml";
        seq.RegionXmlCheckSum = Md5Of("<fda/>").toUpper();
        TVirtualNode* app = tree.AddChild(nullptr);
        app->Data.NodeType = ntApplication;
        section = tree.AddChild(app);
        section->Data.NodeType = ntSection;
        SetMessageDlgPresenter([this](const QString& msg, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
            messages << msg;
            return int(mrOk);
        });
    }
    void TearDown() override
    {
        SetMessageDlgPresenter({});
        DmLang = savedLang;
    }

    // A leaf under the section; `stated` "$" is the file's digest.
    TLeafInfo* leaf(const QString& id, const QByteArray* content, const QString& stated = "$",
                    const QString& operation = "new")
    {
        leaves.emplace_back();
        TLeafInfo* l = &leaves.back();
        l->ID = id;
        l->title = "Title " + id;
        l->operation = operation;
        l->SetChecksumType("md5");
        l->SubmInfo = &seq;
        l->url = dir.filePath("app/0003/m2/" + id + ".pdf");
        if (content) WriteFile(l->url, *content);
        l->SetChecksum(stated == "$" ? Md5Of(content ? *content : QByteArray()) : stated);
        TVirtualNode* n = tree.AddChild(section);
        n->Data.NodeType = ntLeaf;
        n->Data.LeafInfo = l;
        return l;
    }

    std::unique_ptr<TChecksumController> controller(int threads = 0)
    {
        auto c = std::make_unique<TChecksumController>(hub, host, commands, nullptr);
        c->Threads = threads;
        return c;
    }

    static QStringList column(const TFrmVerifyResult& r, int c)
    {
        QStringList out;
        for (const TReportRow& row : r.lvHistory->List().Rows) out << row.Value(c);
        return out;
    }
};

} // namespace

// The command works on the tree the host has in front (none: nothing runs), reports the end on
// the host's status line and clears it, and in hand-off mode leaves the result field empty.
TEST_F(ChecksumReportTest, TheCommandAsksTheHostForItsTreeItsStatusLineAndTheMode)
{
    const QByteArray a("alpha");
    TLeafInfo* good = leaf("a", &a);
    auto c = controller();
    tree.SetFocusedNode(section);
    bool ended = false;
    QObject::connect(c.get(), &TChecksumController::runEnded, [&](bool canceled) { ended = !canceled; });
    host.current = nullptr;
    c->ValidateV1Click();
    EXPECT_FALSE(c->isVerifing());
    EXPECT_FALSE(c->Report()->isVisible());
    EXPECT_EQ(good->ChecksumVerifyStatus, cvsUnverified);

    host.current = &tree;
    c->ValidateV1Click();
    ASSERT_TRUE(WaitFor([&] { return ended; }));
    EXPECT_EQ(good->ChecksumVerifyStatus, cvsVerifiedSucc);
    EXPECT_EQ(host.statusTexts, QStringList{"Checksum verification completed."});
    EXPECT_TRUE(WaitFor([this] { return host.statusTexts.size() == 2; }, 5000));
    EXPECT_EQ(host.statusTexts.value(1), QString());

    TFrmVerifyResult& r = *c->Report();
    const int row = int(r.lvHistory->List().Rows.size()) - 1;
    r.lvHistory->SetCurrentRow(row);
    EXPECT_FALSE(r.EdtVS->text().isEmpty());
    host.handOff = true;
    r.lvHistory->SetCurrentRow(0);
    r.lvHistory->SetCurrentRow(row);
    EXPECT_EQ(r.EdtId->text(), "a");
    EXPECT_TRUE(r.EdtVS->text().isEmpty()) << r.EdtVS->text().toStdString();
}

TEST_F(ChecksumReportTest, ASubtreeIsCheckedMarkedAndReported)
{
    const QByteArray a("alpha"), b("beta"), empty;
    TLeafInfo* good = leaf("a", &a);
    TLeafInfo* wrong = leaf("b", &b, "00000000000000000000000000000000");
    TLeafInfo* missing = leaf("c", nullptr);
    TLeafInfo* zero = leaf("d", &empty);
    TLeafInfo* deleted = leaf("e", &a, "$", "delete");
    auto c = controller();
    tree.SetFocusedNode(section);
    bool ended = false;
    QObject::connect(c.get(), &TChecksumController::runEnded, [&](bool canceled) { ended = !canceled; });
    c->ValidateV1Click();
    EXPECT_TRUE(c->Report()->isVisible());
    ASSERT_TRUE(WaitFor([&] { return ended; }));

    EXPECT_EQ(good->ChecksumVerifyStatus, cvsVerifiedSucc);
    EXPECT_EQ(good->Extras().ActualChecksum, Md5Of(a));
    EXPECT_EQ(wrong->ChecksumVerifyStatus, cvsVerifiedFailed);
    EXPECT_EQ(missing->ChecksumVerifyStatus, cvsFileNotFound);
    EXPECT_EQ(zero->ChecksumVerifyStatus, cvsVerifiedSucc);
    EXPECT_EQ(deleted->ChecksumVerifyStatus, cvsVerifiedSucc); // checked, but no row

    TFrmVerifyResult& r = *c->Report();
    // Backbone items first (the regional checksum was stated in capitals: still verified).
    EXPECT_EQ(column(r, 3), (QStringList{"", "", "a", "b", "c", "d"}));
    EXPECT_EQ(column(r, 2), QStringList(6, "0003"));
    EXPECT_EQ(column(r, 5).mid(2), (QStringList{"Title a", "Title b", "Title c", "Title d"}));
    EXPECT_EQ(column(r, 5).at(0), backbone.BackboneUrl);
    QList<int> pictures;
    for (const TReportRow& row : r.lvHistory->List().Rows) pictures << row.ImageIndex;
    EXPECT_EQ(pictures, (QList<int>{19, 19, 19, 20, 20, 19}));
    EXPECT_TRUE(r.ProgressBar1->isHidden());
    EXPECT_TRUE(r.BtnCancel->isHidden());
    EXPECT_TRUE(r.LblStatus->text().contains("completed")) << r.LblStatus->text().toStdString();
    EXPECT_TRUE(r.LblStatus->text().contains(" 6 ")) << r.LblStatus->text().toStdString();

    // Details of the selected row.
    r.lvHistory->SetCurrentRow(3);
    EXPECT_EQ(r.EdtId->text(), "b");
    EXPECT_EQ(r.EdtStatedChecksum->text(), wrong->checksum());
    EXPECT_EQ(r.EdtActualChecksum->text(), Md5Of(b));
    EXPECT_EQ(r.EdtFile->text(), wrong->url);
    EXPECT_EQ(r.EdtVS->palette().color(QPalette::Text), QColor(Qt::red));

    // Sorting: the picture columns do not sort; "Leaf ID" sorts up, then down, then up.
    r.lvHistoryColumnClick(0);
    EXPECT_EQ(column(r, 3), (QStringList{"", "", "a", "b", "c", "d"}));
    r.lvHistoryColumnClick(3);
    EXPECT_EQ(column(r, 3), (QStringList{"", "", "a", "b", "c", "d"}));
    r.lvHistoryColumnClick(3);
    EXPECT_EQ(column(r, 3), (QStringList{"d", "c", "b", "a", "", ""}));
    r.lvHistoryColumnClick(3);
    EXPECT_EQ(column(r, 3), (QStringList{"", "", "a", "b", "c", "d"}));
}

// Leaves of an earlier sequence met after those of a later one (as the table of contents lists
// them by section): the rows stand in sequence order whatever the threads; the summary counts
// the failures; the detail fields of the shown window can be selected and copied.
TEST_F(ChecksumReportTest, RowsInSequenceOrderSummaryWithFailuresDetailsCopied)
{
    const QByteArray a("alpha"), b("beta");
    TBackboneInfo backbone1;
    TSubmissionInfo seq1;
    const QString folder1 = dir.filePath("app/0001");
    WriteFile(folder1 + "/index.xml", "<ectd1/>");
    WriteFile(folder1 + "/index-md5.txt", Md5Of("<ectd1/>").toLatin1());
    WriteFile(folder1 + "/m1/us/us-regional.xml", "<fda1/>");
    backbone1.BackboneUrl = folder1 + "/index.xml";
    backbone1.BackboneRootUrl = folder1;
    seq1.BackboneInfo = &backbone1;
    seq1.SequenceNumber = "0001";
    seq1.RegionXmlFileName = folder1 + "/m1/us/us-regional.xml";
    seq1.RegionXmlCheckSum = Md5Of("<fda1/>");
    auto earlier = [&](const QString& id, const QByteArray* content, const QString& stated = "$") {
        TLeafInfo* l = leaf(id, content, stated);
        l->SubmInfo = &seq1;
        return l;
    };
    leaf("a3", &a);
    earlier("b1", &b, "00000000000000000000000000000000");
    leaf("c3", nullptr);
    earlier("d1", &a);
    leaf("e3", &b);

    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        for (TLeafInfo& l : leaves) l.ChecksumVerifyStatus = cvsUnverified;
        auto c = controller(threads);
        tree.SetFocusedNode(section);
        bool ended = false;
        QObject::connect(c.get(), &TChecksumController::runEnded, [&](bool canceled) { ended = !canceled; });
        c->ValidateV1Click();
        ASSERT_TRUE(WaitFor([&] { return ended; }));
        TFrmVerifyResult& r = *c->Report();
        EXPECT_EQ(column(r, 2), QStringList(4, "0001") + QStringList(5, "0003"))
            << column(r, 2).join(' ').toStdString();
        EXPECT_EQ(column(r, 3), (QStringList{"", "", "b1", "d1", "", "", "a3", "c3", "e3"}));
        // Nine rows: the wrong digest of b1 and the missing c3 failed.
        const QString summary = r.LblStatus->text();
        EXPECT_TRUE(summary.contains(" 9 files were verified")) << summary.toStdString();
        EXPECT_TRUE(summary.contains("7 passed, 2 failed.")) << summary.toStdString();

        // The user selects the file location of the failed row and copies it.
        r.lvHistory->SetCurrentRow(2);
        for (QLineEdit* field : {r.EdtFile, r.EdtActualChecksum, r.EdtStatedChecksum}) {
            SCOPED_TRACE(field->objectName().toStdString());
            ASSERT_TRUE(field->isVisible());
            EXPECT_TRUE(field->isEnabled());
            EXPECT_TRUE(field->isReadOnly());
            QApplication::clipboard()->clear();
            field->setFocus();
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
            EXPECT_FALSE(field->text().isEmpty());
            EXPECT_EQ(QApplication::clipboard()->text(), field->text());
        }
        EXPECT_EQ(r.EdtFile->text(), leaves[1].url);
        r.hide();
    }
}

// The report opens over the main window, inside the screen, whatever the main window's size.
TEST_F(ChecksumReportTest, TheReportOpensOverTheMainWindowInsideTheScreen)
{
    const QByteArray a("alpha");
    // A long path in the progress line does not widen the window.
    leaf(QString(200, 'p'), &a);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        QRect main;
    } cases[] = {{QRect(area.topLeft() + QPoint(40, 30), QSize(area.width() / 2, area.height() / 2))},
                 {QRect(area.topLeft() + QPoint(area.width() / 2, area.height() / 3), QSize(300, 200))},
                 {area}};
    for (const auto& k : cases) {
        SCOPED_TRACE(QString("%1,%2 %3x%4")
                         .arg(k.main.x())
                         .arg(k.main.y())
                         .arg(k.main.width())
                         .arg(k.main.height())
                         .toStdString());
        QWidget main;
        main.setGeometry(k.main);
        main.show();
        TChecksumController c(hub, host, commands, &main);
        tree.SetFocusedNode(section);
        bool ended = false;
        QObject::connect(&c, &TChecksumController::runEnded, [&](bool) { ended = true; });
        c.ValidateV1Click();
        ASSERT_TRUE(WaitFor([&] { return ended; }));
        const TFrmVerifyResult& r = *c.Report();
        ASSERT_TRUE(r.isVisible());
        const QRect frame = r.frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << frame.width() << "x" << frame.height();
        EXPECT_LE(frame.width(), area.width() * 9 / 10 + 1) << "the controls need " << r.minimumSizeHint().width();
        EXPECT_LE(frame.height(), area.height() * 9 / 10 + 1);
        // Centred over the main window, or as near as the screen's edges let it be (within the
        // room left for a frame that is only known once the window shows).
        const QPoint mid = main.frameGeometry().center();
        const QPoint expected(std::clamp(mid.x(), area.left() + frame.width() / 2, area.right() - frame.width() / 2),
                              std::clamp(mid.y(), area.top() + frame.height() / 2, area.bottom() - frame.height() / 2));
        EXPECT_LE((frame.center() - expected).manhattanLength(), 40)
            << frame.center().x() << "," << frame.center().y() << " for " << expected.x() << "," << expected.y();
        EXPECT_TRUE(frame.intersects(main.frameGeometry()));
    }
}

// The report's Export starts in the folder its last export went to; another kind of export keeps
// its own folder.
TEST_F(ChecksumReportTest, ExportStartsInTheFolderOfTheLastExportOfItsKind)
{
    QTemporaryDir user;
    testsupport::ScopedEnv appData{"APPDATA", user.path()};
    const QByteArray a("alpha");
    leaf("a", &a);
    auto c = controller();
    tree.SetFocusedNode(section);
    bool ended = false;
    QObject::connect(c.get(), &TChecksumController::runEnded, [&](bool) { ended = true; });
    c->ValidateV1Click();
    ASSERT_TRUE(WaitFor([&] { return ended; }));
    TFrmVerifyResult& r = *c->Report();

    QStringList startFolders;
    QString answer;
    SetExportDialogPresenter([&](const TExportDialogRequest& req) {
        startFolders << req.StartFolder;
        return TExportDialogAnswer{answer, 0};
    });
    r.OfferExportedFile = [](const QString&) {};
    const QString first = dir.filePath("reports/first"), second = dir.filePath("other place");
    ASSERT_TRUE(QDir().mkpath(first) && QDir().mkpath(second));
    const struct {
        QString writeTo; // "" cancels
        QString expectedStart;
    } steps[] = {{first + "/r.html", ""}, {"", first}, {second + "/s.html", first}, {"", second}};
    for (const auto& step : steps) {
        answer = step.writeTo;
        startFolders.clear();
        r.btnExport->click();
        ASSERT_EQ(startFolders.size(), 1);
        EXPECT_EQ(startFolders[0], step.expectedStart);
        if (!step.writeTo.isEmpty()) {
            EXPECT_TRUE(QFile::exists(step.writeTo));
        }
    }
    // Another kind of export has no folder yet, then its own.
    TExportDialogRequest other;
    other.Title = "Export Chronology Report";
    other.Types = ExportFileTypes("Html Files (*.html)");
    answer = first + "/c.html";
    startFolders.clear();
    EXPECT_FALSE(AskExportTarget(other).FileName.isEmpty());
    answer = "";
    AskExportTarget(other);
    EXPECT_EQ(startFolders, (QStringList{"", first}));
    EXPECT_EQ(LastExportFolder("ChecksumReport"), second);
    SetExportDialogPresenter({});
}

TEST_F(ChecksumReportTest, TheReportsCarryTheStatusColumnAndEscapedTexts)
{
    const QByteArray a("alpha");
    leaf("a&b", &a);
    leaf("x", nullptr);
    auto c = controller();
    tree.SetFocusedNode(section);
    bool ended = false;
    QObject::connect(c.get(), &TChecksumController::runEnded, [&](bool) { ended = true; });
    c->ValidateV1Click();
    ASSERT_TRUE(WaitFor([&] { return ended; }));
    TFrmVerifyResult& r = *c->Report();

    bool ok = false;
    QString written;
    EXPECT_FALSE(r.ExportReport(dir.filePath("r.html"), &ok, &written).isEmpty());
    ASSERT_TRUE(ok);
    const QString html = Utf16File(written);
    EXPECT_TRUE(html.contains("<title>\r\nNDA 123/456 &lt;Exampla&gt;\r\n</title>"));
    EXPECT_TRUE(html.contains("<td colspan=\"5\">NDA 123/456 &lt;Exampla&gt;</td>"));
    EXPECT_TRUE(html.contains("<td><b>Title</b></td>\r\n<td><b>Verification Result</b></td>"));
    EXPECT_TRUE(html.contains("<td>0003</td>\r\n<td>a&amp;b</td>\r\n<td>new</td>\r\n<td>Title a&amp;b</td>\r\n"
                              "<td>Verified successfully</td>"));
    EXPECT_TRUE(html.contains("<td>File not found</td>"));
    EXPECT_TRUE(html.contains("<td>&nbsp;</td>")); // the backbone items have no ID

    // ".xls" is written as ".xlsx", and the message says so; another ending writes nothing.
    const QString message = r.ExportReport(dir.filePath("r.xls"), &ok, &written);
    ASSERT_TRUE(ok);
    EXPECT_EQ(written, dir.filePath("r.xlsx"));
    EXPECT_TRUE(message.contains(".xlsx"));
    EXPECT_TRUE(QFile::exists(written));
    EXPECT_TRUE(r.ExportReport(dir.filePath("r.csv"), &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(QFile::exists(dir.filePath("r.csv")));

    // The Export button proposes a name without slashes and offers the written file.
    QString proposed, offered;
    r.ChooseExportFile = [&](const QString& p) {
        proposed = p;
        return dir.filePath("b.html");
    };
    r.OfferExportedFile = [&](const QString& f) { offered = f; };
    r.setWindowTitle("A/B\\C");
    r.btnExport->click();
    EXPECT_EQ(proposed, "A_B_C");
    EXPECT_EQ(offered, dir.filePath("b.html"));
}

TEST_F(ChecksumReportTest, ASecondRequestWhileOneRunsIsRefused)
{
    const QByteArray big(8 * 1024 * 1024, 'z');
    for (int i = 0; i < 12; ++i) leaf(QString("f%1").arg(i), &big);
    TLeafInfo* other = leaf("other", &big);
    auto c = controller(1);
    tree.SetFocusedNode(section);
    bool ended = false;
    QObject::connect(c.get(), &TChecksumController::runEnded, [&](bool) { ended = true; });
    c->ValidateV1Click();
    ASSERT_TRUE(c->isVerifing());
    const int listed = c->WorkList().Count();
    EXPECT_FALSE(c->VerifyLeaf(other));
    c->ValidateV1Click();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].contains("running"));
    EXPECT_EQ(c->WorkList().Count(), listed);
    ASSERT_TRUE(WaitFor([&] { return ended; }));
    EXPECT_EQ(c->Report()->lvHistory->List().RowCount(), listed);
    // Afterwards a new request runs.
    ended = false;
    EXPECT_TRUE(c->VerifyLeaf(other));
    ASSERT_TRUE(WaitFor([&] { return ended; }));
    EXPECT_EQ(c->Report()->lvHistory->List().RowCount(), 3);
}

// Another application replacing the one shown while a run goes: the run ends first, then the
// work list and the report are emptied (their leaves are the replaced application's).
TEST_F(ChecksumReportTest, AReplacedApplicationEndsTheRunAndEmptiesTheListAndTheReport)
{
    const QByteArray big(8 * 1024 * 1024, 'z');
    for (int i = 0; i < 12; ++i) leaf(QString("f%1").arg(i), &big);
    auto c = controller(1);
    tree.SetFocusedNode(section);
    QList<bool> ends;
    QObject::connect(c.get(), &TChecksumController::runEnded, [&](bool canceled) { ends << canceled; });
    c->ValidateV1Click();
    ASSERT_TRUE(c->isVerifing());
    ASSERT_GT(c->WorkList().Count(), 0);
    hub.Replace(nullptr);
    EXPECT_FALSE(c->isVerifing());
    EXPECT_EQ(ends, QList<bool>{true}) << "the run ended, cancelled, before the list went";
    EXPECT_EQ(c->WorkList().Count(), 0);
    EXPECT_EQ(c->Report()->lvHistory->List().RowCount(), 0);
    EXPECT_TRUE(c->Report()->EdtId->text().isEmpty());
    EXPECT_TRUE(c->Report()->LblStatus->text().isEmpty());
}

TEST_F(ChecksumReportTest, CancelHalfWayLeavesOnlyWholeRows)
{
    const QByteArray content(256 * 1024, 'q');
    // A large sparse file in the middle keeps the run busy while the rows before it arrive and
    // Cancel is pressed; the stop reaches it while it is being read.
    const QByteArray small("s");
    for (int i = 0; i < 80; ++i) {
        leaf(QString("f%1").arg(i, 2, 10, QChar('0')), &content);
        if (i == 20) {
            TLeafInfo* slow = leaf("slow", &small, "00000000000000000000000000000000");
            ASSERT_TRUE(QFile::resize(slow->url, qint64(16) << 30));
        }
    }

    for (int threads : {1, 4}) {
        for (TLeafInfo& l : leaves) {
            l.ChecksumVerifyStatus = cvsUnverified;
            l.EditExtras().ActualChecksum.clear();
        }
        auto c = controller(threads);
        tree.SetFocusedNode(section);
        bool canceled = false, ended = false;
        QObject::connect(c.get(), &TChecksumController::runEnded, [&](bool x) {
            ended = true;
            canceled = x;
        });
        QObject::connect(c->Report()->lvHistory->model(), &QAbstractItemModel::rowsInserted, [&] {
            if (c->Report()->lvHistory->List().RowCount() == 10) c->Report()->BtnCancel->click();
        });
        c->ValidateV1Click();
        ASSERT_TRUE(WaitFor([&] { return ended; }));
        EXPECT_TRUE(canceled);
        const TReportList& rows = c->Report()->lvHistory->List();
        EXPECT_GE(rows.RowCount(), 10);
        EXPECT_LT(rows.RowCount(), 2 + 22);
        EXPECT_TRUE(c->Report()->LblStatus->text().contains("canceled"));
        // Every row's leaf is complete; no leaf beyond the rows was touched.
        QSet<const void*> shown;
        for (const TReportRow& row : rows.Rows) {
            const auto* l = static_cast<const TLeafInfo*>(row.Data);
            shown << l;
            EXPECT_EQ(l->ChecksumVerifyStatus, cvsVerifiedSucc);
            if (l->ChecksumVerifyItem == cviLeafFile)
                EXPECT_EQ(l->Extras().ActualChecksum, Md5Of(content));
            else
                EXPECT_EQ(l->Extras().ActualChecksum.size(), 32);
        }
        for (const TLeafInfo& l : leaves)
            if (!shown.contains(&l)) {
                EXPECT_EQ(l.ChecksumVerifyStatus, cvsUnverified) << l.ID.toStdString();
                EXPECT_TRUE(l.Extras().ActualChecksum.isEmpty());
            }
    }
}

TEST_F(ChecksumReportTest, ClosingDuringARunIsClean)
{
    const QByteArray big(4 * 1024 * 1024, 'w');
    for (int i = 0; i < 30; ++i) leaf(QString("f%1").arg(i), &big);
    auto c = controller(2);
    tree.SetFocusedNode(section);
    c->ValidateV1Click();
    ASSERT_TRUE(c->isVerifing());
    WaitFor([&] { return c->Report()->lvHistory->List().RowCount() >= 3; });
    c->Stop();
    c.reset(); // waits for the worker, drops what it had not handed over
    QCoreApplication::processEvents();
    SUCCEED();
}

TEST_F(ChecksumReportTest, TheReportCommandNeedsATableOfContents)
{
    auto c = controller();
    c->ValidationReport1Click();
    EXPECT_TRUE(c->Report()->isVisible());
    c->Report()->hide();
    tree.Clear();
    c->ValidationReport1Click();
    EXPECT_FALSE(c->Report()->isVisible());
}

namespace {

struct ChecksumExportCase {
    const char* typed; // the name typed in the save dialog
    const char* written; // the file written; "" for none
    bool told; // the user is told that nothing was written
};
void PrintTo(const ChecksumExportCase& c, std::ostream* os) { *os << c.typed; }

class ChecksumReportExport : public ChecksumReportTest, public ::testing::WithParamInterface<ChecksumExportCase> { };

} // namespace

// "Export" in the report window: the save dialog, the report written by the name's ending, then
// the question whether to open it, as every export asks; "Yes" opens it with the desktop's
// program. A name of another ending writes nothing, and the user is told so.
TEST_P(ChecksumReportExport, TheButtonWritesTheReportAndAsksWhetherToOpenIt)
{
    const ChecksumExportCase& c = GetParam();
    const QByteArray a("alpha");
    leaf("a", &a);
    auto controlled = controller();
    tree.SetFocusedNode(section);
    bool ended = false;
    QObject::connect(controlled.get(), &TChecksumController::runEnded, [&](bool) { ended = true; });
    controlled->ValidateV1Click();
    ASSERT_TRUE(WaitFor([&] { return ended; }));
    TFrmVerifyResult& r = *controlled->Report();

    QTemporaryDir user;
    testsupport::ScopedEnv appData{"APPDATA", user.path()};
    RecordingDesktopServices desktop;
    SetExportDialogPresenter([&](const TExportDialogRequest&) {
        return TExportDialogAnswer{dir.filePath(c.typed), 0};
    });
    QStringList asked;
    SetMessageDlgPresenter([&](const QString& msg, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
        asked << msg;
        return int(mrYes);
    });
    r.btnExport->click();
    SetMessageDlgPresenter({});
    SetExportDialogPresenter({});

    if (*c.written) {
        const QString written = dir.filePath(c.written);
        EXPECT_TRUE(QFile::exists(written));
        ASSERT_EQ(asked.size(), 1) << asked.join("|").toStdString();
        EXPECT_TRUE(asked[0].startsWith(LangText("msg.open.exported.file", "Do you want to open the exported file?")))
            << asked[0].toStdString();
        EXPECT_TRUE(asked[0].endsWith(QDir::toNativeSeparators(written))) << asked[0].toStdString();
        ASSERT_EQ(desktop.calls.size(), 1);
        EXPECT_EQ(desktop.calls[0].name, "openFile");
        EXPECT_EQ(desktop.calls[0].arguments, QStringList{written});
    } else {
        EXPECT_TRUE(QDir(dir.path()).entryList({"r.*"}, QDir::Files).isEmpty());
        EXPECT_TRUE(desktop.calls.isEmpty());
    }
    if (c.told) {
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked[0].contains(QDir::toNativeSeparators(dir.filePath(c.typed)))) << asked[0].toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, ChecksumReportExport,
                         ::testing::Values(ChecksumExportCase{"r.html", "r.html", false},
                                           ChecksumExportCase{"r.htm", "r.htm", false},
                                           ChecksumExportCase{"r.xls", "r.xlsx", false},
                                           ChecksumExportCase{"r.csv", "", true}));
