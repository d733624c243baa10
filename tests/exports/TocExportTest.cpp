// The table-of-contents exports over a generated application: the text and HTML outlines and the
// spreadsheet compared with golden files (the application folder written as "{APP}"), an export
// from a leaf (its ancestors, no branch), hidden nodes left out, the documents copied beside the
// file with relative links; and the commands as the user gives them, with the question before
// writing into an existing folder and the progress window.

#include "support/StubServices.h"
#include "support/TestParse.h"
#include "foundation/ConfigItem.h"
#include "foundation/ListRecords.h"
#include "foundation/ModelEnums.h"
#include "common/Paths.h"
#include "foundation/widgets/MainWindowServices.h"
#include "foundation/widgets/uLoading.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "parsing/ParseModule.h"
#include "exports/ExportFile.h"
#include "exports/FolderExport.h"
#include "exports/ExportController.h"
#include "exports/ListExport.h"
#include "exports/TocExport.h"
#include "foundation/md5.h"
#include "trees/FillLazyNode.h"
#include "trees/TocDisplay.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeExpansion.h"
#include "trees/TreeFilters.h"
#include "trees/TreeHost.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"
#include "support/HandoffServer.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QMenu>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QRegularExpression>
#include <QTimer>
#include <QTemporaryDir>
#include <QWidget>
#include <QXmlStreamReader>

#include <gtest/gtest.h>
#include <zip.h>

#include <map>
#include <memory>

// This file's own helpers and tests, apart from those of the files compiled with it.
namespace toc_export_test {

namespace {

// A window that is the host of trees over the application its hub shows.
class TestHost : public QWidget, public TTreeHost {
public:
    TestHost() : TTreeHost(&hub) { }
    TDocumentHub hub;
};

// The window's services as the export commands use them: the catalog and the document shown,
// which is the application the test opened (none without one).
class ExportServices : public testsupport::StubServices {
public:
    explicit ExportServices(TDocumentHub* shown = nullptr) : StubServices(nullptr, shown) { }
};

// With the loading window that long steps show their progress and Cancel in.
class LoadingServices : public ExportServices {
public:
    TFrmLoading loading;
    TFrmLoading* LoadingWindow() override { return &loading; }
};

// The window as the export commands see it.
class StubExportHost : public TExportHost {
public:
    QString appDisplayInfo = QStringLiteral("EU app");
    bool cumulative = false;
    TVirtualStringTree* current = nullptr; // what CurrentTocTree answers
    TVirtualStringTree* toc = nullptr; // what TocTree answers

    QString AppDisplayInfo() const override { return appDisplayInfo; }
    bool CumulativeView() const override { return cumulative; }
    TVirtualStringTree* CurrentTocTree() const override { return current; }
    TVirtualStringTree* TocTree() const override { return toc; }
};

struct OpenApp {
    testsupport::ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    QTemporaryDir dir;
    QString folder;
    TestParse parse;
    TestHost host;
    std::shared_ptr<TTocDisplay> display = std::make_shared<TTocDisplay>(&host, parse.Shared());
    TVirtualStringTree* toc = nullptr;
    bool ok = false;

    explicit OpenApp(const ectdgen::ApplicationDescription& app)
    {
        folder = dir.filePath(QStringLiteral("app"));
        if (!ectdgen::WriteApplication(app, folder).ok) return;
        parse.ReadApplicationFolder(folder);
        // The trees' host shows the application read, as the window's does.
        host.hub.Replace(parse.Shared());
        host.GlobalFilter.SubmissionTypeFilters = GetAllSubmissionTypes(parse.Document());
        toc = new TVirtualStringTree(&host);
        toc->setObjectName(QStringLiteral("VSTeCTDTOC"));
        toc->SetDisplay(display);
        AddApplicationToTreeView(parse.Document(), toc, nullptr);
        if (TVirtualNode* current = FindCurrentViewNode(toc)) FillLazyNode(toc, current);
        while (IsTreeFilling(toc)) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ok = toc->GetFirst() != nullptr;
    }

    TTocExportContext Ctx() const
    {
        TTocExportContext c;
        c.AppDisplayInfo = QStringLiteral("Exampla 123456 <test> & co");
        c.Document = &parse.Document();
        return c;
    }
    // The first node of the kind whose tree text starts with `text`, below the current view.
    TVirtualNode* Find(TNodeType kind, const QString& text)
    {
        TVirtualNode* current = FindCurrentViewNode(toc);
        LoadSubtree(toc, current);
        TVirtualNode* found = nullptr;
        toc->Walk(current, [&](TVirtualNode* n) {
            if (!found && n->Data.NodeType == kind && display->GetText(toc, n).startsWith(text)) found = n;
        });
        return found;
    }
};

QString Utf16File(const QString& path)
{
    const QByteArray bytes = testsupport::ReadFile(path);
    if (bytes.size() < 2 || bytes[0] != '\xff' || bytes[1] != '\xfe') return QStringLiteral("<no BOM>");
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
}

QString Golden(const QString& name) { return testsupport::SourceDir() + QStringLiteral("/tests/data/export/") + name; }

// The golden file's text; with CORVANE_WRITE_GOLDEN set the actual text is written there first.
QString GoldenText(const QString& name, const QString& actual)
{
    if (qEnvironmentVariableIsSet("CORVANE_WRITE_GOLDEN")) testsupport::WriteFile(Golden(name), actual.toUtf8());
    return QString::fromUtf8(testsupport::ReadFile(Golden(name)));
}

QString Normalised(QString text, const QString& appFolder)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.replace(appFolder, QStringLiteral("{APP}"));
}

QByteArray ZipEntry(const QString& zipPath, const char* entry)
{
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &err);
    if (!z) return {};
    QByteArray out;
    zip_stat_t st;
    if (zip_stat(z, entry, 0, &st) == 0) {
        if (zip_file_t* f = zip_fopen(z, entry, 0)) {
            out.resize(static_cast<qsizetype>(st.size));
            zip_fread(f, out.data(), st.size);
            zip_fclose(f);
        }
    }
    zip_close(z);
    return out;
}

// The sheet's cells as lines "A1<tab>text", in row and column order.
QString SheetCells(const QString& path)
{
    QStringList shared;
    QXmlStreamReader s(ZipEntry(path, "xl/sharedStrings.xml"));
    QString current;
    while (!s.atEnd()) {
        s.readNext();
        if (s.isStartElement() && s.name() == u"si")
            current.clear();
        else if (s.isStartElement() && s.name() == u"t")
            current += s.readElementText();
        else if (s.isEndElement() && s.name() == u"si")
            shared << current;
    }
    QStringList lines;
    QXmlStreamReader x(ZipEntry(path, "xl/worksheets/sheet1.xml"));
    QString ref, type;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"c") {
            ref = x.attributes().value(QLatin1String("r")).toString();
            type = x.attributes().value(QLatin1String("t")).toString();
        } else if (x.isStartElement() && x.name() == u"v") {
            const QString v = x.readElementText();
            lines << ref + QLatin1Char('\t') + (type == u"s" ? shared.value(v.toInt()) : v);
        }
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QStringList AllFiles(const QString& dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    files.sort();
    return files;
}

struct Answers {
    QStringList asked;
    int answer = mrYes;
    Answers()
    {
        SetMessageDlgPresenter([this](const QString& msg, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
            asked << msg;
            return answer;
        });
    }
    ~Answers() { SetMessageDlgPresenter({}); }
};

// "Export Table of Contents" as the user gives it on the tree's first node: the name typed, the
// documents taken along or not, the exported file not opened.
struct TocCommand {
    QWidget window;
    ExportServices services;
    StubExportHost host;
    TExportController controller;

    explicit TocCommand(OpenApp& app) : services(&app.host.hub), controller(services, host, &window)
    {
        host.current = app.toc;
        host.toc = app.toc;
        host.appDisplayInfo = app.Ctx().AppDisplayInfo;
        app.toc->SetFocusedNode(app.toc->GetFirst());
    }
    TExportOutcome Run(const QString& typed, bool withDocuments)
    {
        controller.AskExportFileName = [typed](const QString&) { return typed; };
        int asked = 0; // the first question is whether the documents go along
        SetMessageDlgPresenter(
            [&asked, withDocuments](const QString&, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
                return ++asked == 1 && withDocuments ? int(mrYes) : int(mrNo);
            });
        controller.ExporttoWordDocument1->trigger();
        SetMessageDlgPresenter({});
        return controller.LastOutcome();
    }
};

} // namespace

TEST(TocExport, OutlinesAndSheetOfTheApplicationMatchTheGoldenFiles)
{
    OpenApp app(ectdgen::SmallApplication("us", "3.3"));
    ASSERT_TRUE(app.ok);
    QTemporaryDir out;
    const QString appFolder = paths::CleanPath(app.folder);
    TocCommand command(app);

    const TExportOutcome outline = command.Run(out.filePath("toc.txt"), false);
    EXPECT_TRUE(outline.Failed.isEmpty()) << outline.Failed.join('\n').toStdString();
    const QByteArray raw = testsupport::ReadFile(out.filePath("toc.txt"));
    EXPECT_TRUE(raw.startsWith("\xff\xfe\r\0\n\0")); // BOM, then an empty line ended by CR LF
    const QString text = Normalised(Utf16File(out.filePath("toc.txt")), appFolder);
    EXPECT_EQ(text, GoldenText("toc-application.txt", text));

    EXPECT_TRUE(command.Run(out.filePath("toc.html"), false).Failed.isEmpty());
    const QString html = Normalised(Utf16File(out.filePath("toc.html")), appFolder);
    EXPECT_EQ(html, GoldenText("toc-application.html", html));
    // Escaped heading; deep sections as paragraphs, deep documents keep their heading tag.
    EXPECT_TRUE(html.contains("<h1>Exampla 123456 &lt;test&gt; &amp; co</h1>"));
    EXPECT_TRUE(html.contains("<p><strong>"));
    EXPECT_TRUE(html.contains("<div><h8><a href=\"{APP}/"));

    EXPECT_TRUE(command.Run(out.filePath("toc.xlsx"), false).Failed.isEmpty());
    ASSERT_TRUE(QFileInfo(out.filePath("toc.xlsx")).isFile());
    const QString cells = Normalised(SheetCells(out.filePath("toc.xlsx")), appFolder);
    EXPECT_EQ(cells, GoldenText("toc-application-cells.txt", cells));
    EXPECT_TRUE(cells.contains("A1\tModule/Section Number\n"));
    EXPECT_TRUE(cells.contains("H1\tMD5\n"));
    EXPECT_TRUE(cells.contains("D4\t") || cells.contains("\t0000\n")); // leading zeros kept
}

TEST(TocExport, ALeafGivesItsAncestorsAndItselfOnly)
{
    OpenApp app(ectdgen::SmallApplication("us", "3.3"));
    ASSERT_TRUE(app.ok);
    TVirtualNode* leaf = app.Find(ntLeaf, QStringLiteral("Quality overall summary (updated)"));
    ASSERT_NE(leaf, nullptr);
    const QStringList lines = TreeOutlineLines(app.toc, leaf, false, app.Ctx());
    QStringList ancestors;
    for (TVirtualNode* p = leaf->Parent; p && p->Data.NodeType != ntApplication; p = p->Parent)
        ancestors.prepend(app.display->GetText(app.toc, p));
    const QStringList expected = QStringList{QString(), app.Ctx().AppDisplayInfo, QString()} + ancestors
        + QStringList{app.display->GetText(app.toc, leaf), QString()};
    EXPECT_EQ(lines, expected);

    const QList<TExcelToc> rows = TreeExcelRows(app.toc, leaf, app.Ctx());
    ASSERT_EQ(rows.size(), ancestors.size() + 1); // the current view and the sections; the leaf last
    EXPECT_EQ(rows.first().SectionNumber, "Current View");
    EXPECT_EQ(rows.last().SectionName, "Quality overall summary (updated)");
    EXPECT_EQ(rows.last().Sequence, "0001");
    EXPECT_EQ(rows.last().Status, "replace");
    EXPECT_EQ(rows.last().FileName, "quality-overall-summary-updated.pdf");
    // A two-character section number ("1." of a Japanese module 1, "2.") is written "M" and its
    // first character; others as they are.
    QList<TExcelToc> numbered;
    for (const char* n : {"1.", "2.", "2.3", "", "M"}) {
        TExcelToc r;
        r.SectionNumber = QString::fromLatin1(n);
        numbered << r;
    }
    const QList<QStringList> cells = TreeExcelCells(numbered, app.Ctx());
    ASSERT_EQ(cells.size(), 7);
    QStringList columnA;
    for (int i = 2; i < cells.size(); ++i) columnA << cells[i].value(0);
    EXPECT_EQ(columnA, (QStringList{"M1", "M2", "2.3", "", "M"}));
}

TEST(TocExport, HiddenNodesAreLeftOutWithTheirBranch)
{
    OpenApp app(ectdgen::SmallApplication("us", "3.3"));
    ASSERT_TRUE(app.ok);
    TVirtualNode* section = app.Find(ntSection, QStringLiteral("3.2.S "));
    ASSERT_NE(section, nullptr);
    const QString title = app.display->GetText(app.toc, section);
    const QStringList shown = TreeOutlineLines(app.toc, app.toc->GetFirst(), false, app.Ctx());
    const auto document = [](const QStringList& lines) {
        return !lines.filter(QRegularExpression("^Drug substance tests and limits <")).isEmpty();
    };
    ASSERT_TRUE(shown.contains(title));
    ASSERT_TRUE(document(shown));
    app.toc->SetIsVisible(section, false);
    const QStringList hidden = TreeOutlineLines(app.toc, app.toc->GetFirst(), false, app.Ctx());
    EXPECT_FALSE(hidden.contains(title));
    EXPECT_FALSE(document(hidden));
    EXPECT_LT(hidden.size(), shown.size());
}

TEST(TocExport, WithDocumentsTheCopiesLieBesideTheFileAndTheLinksAreRelative)
{
    OpenApp app(ectdgen::SmallApplication("us", "3.3"));
    ASSERT_TRUE(app.ok);
    QTemporaryDir out;
    TocCommand command(app);
    // The outline and the copies go into a folder named after the application, beside the name typed.
    const QString sub = ExportSubfolderName(QString(app.parse.ApplicationInfo->Caption).replace('/', '_'));
    const QString folder = out.filePath("e/" + sub);
    const TExportOutcome outcome = command.Run(out.filePath("e/toc.html"), true);
    EXPECT_TRUE(outcome.Failed.isEmpty()) << outcome.Failed.join('\n').toStdString();
    ASSERT_GT(outcome.Written, 3);
    const QString html = Utf16File(folder + "/toc.html");
    EXPECT_FALSE(html.contains(app.folder));
    EXPECT_TRUE(html.contains("<a href=\"0001/m2/23-quality-overall-summary/quality-overall-summary-updated.pdf\">"));
    const QString copy = folder + "/0001/m2/23-quality-overall-summary/quality-overall-summary-updated.pdf";
    ASSERT_TRUE(QFileInfo(copy).isFile());
    EXPECT_EQ(GetFileMD5(copy),
              GetFileMD5(app.folder + "/0001/m2/23-quality-overall-summary/quality-overall-summary-updated.pdf"));
    for (const QString& f : AllFiles(out.path())) EXPECT_TRUE(f.startsWith(folder + "/")) << f.toStdString();

    const TExportOutcome sheet = command.Run(out.filePath("x/toc.xlsx"), true);
    EXPECT_EQ(sheet.Written, outcome.Written);
    const QString cells = SheetCells(out.filePath("x/" + sub + "/toc.xlsx"));
    EXPECT_TRUE(cells.contains("\t0001\\m2\\23-quality-overall-summary\\quality-overall-summary-updated.pdf\n"));
}

// The table-of-contents export through its save dialog: the type chosen gives a name without
// suffix its format; with the documents, the question before replacing names the file in the
// application's folder, which is where the outline is written.
TEST(TocExport, TheChosenTypeDecidesAndTheQuestionNamesTheFileWritten)
{
    OpenApp app(ectdgen::SmallApplication("eu", "2.0"));
    ASSERT_TRUE(app.ok);
    QWidget window;
    ExportServices services{&app.host.hub};
    StubExportHost host;
    host.current = app.toc;
    host.toc = app.toc;
    TExportController c(services, host, &window);
    QTemporaryDir out;
    QString typed = out.filePath("outline");
    int chosen = 1; // "Txt File"
    QList<TExportDialogRequest> requests;
    SetExportDialogPresenter([&](const TExportDialogRequest& r) {
        requests << r;
        return TExportDialogAnswer{typed, chosen};
    });
    app.toc->SetFocusedNode(app.toc->GetFirst());
    {
        Answers answers;
        answers.answer = mrNo; // without documents; do not open it
        c.ExporttoWordDocument1->trigger();
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].Types.size(), 3);
        EXPECT_EQ(requests[0].Types[2].Suffix, "xlsx");
        EXPECT_TRUE(QFileInfo(out.filePath("outline.txt")).isFile());
        EXPECT_FALSE(QFileInfo::exists(out.filePath("outline.xlsx")));
        ASSERT_EQ(answers.asked.size(), 2);
        EXPECT_TRUE(answers.asked[1].contains(QDir::toNativeSeparators(out.filePath("outline.txt"))))
            << answers.asked[1].toStdString();
    }
    {
        // With the documents, over an outline already in the application's folder: "No" keeps it.
        Answers answers;
        answers.answer = mrYes;
        const QString sub =
            out.filePath(ExportSubfolderName(QString(app.parse.ApplicationInfo->Caption).replace('/', '_')));
        ASSERT_TRUE(QDir().mkpath(sub));
        const QString existing = sub + "/outline.txt";
        ASSERT_TRUE(testsupport::WriteFile(existing, "keep"));
        int question = 0;
        SetMessageDlgPresenter([&](const QString& msg, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
            answers.asked << msg;
            return ++question == 1 ? int(mrYes) : int(mrNo);
        });
        c.ExporttoWordDocument1->trigger();
        ASSERT_EQ(answers.asked.size(), 2);
        EXPECT_TRUE(answers.asked[1].contains(QDir::toNativeSeparators(existing))) << answers.asked[1].toStdString();
        EXPECT_EQ(testsupport::ReadFile(existing), QByteArray("keep"));
    }
    SetExportDialogPresenter({});
}

TEST(TocExport, TheCommandsAskTheirTargetAndBeforeWritingIntoAnExistingFolder)
{
    OpenApp app(ectdgen::SmallApplication("eu", "2.0"));
    ASSERT_TRUE(app.ok);
    QWidget window;
    ExportServices services{&app.host.hub};
    StubExportHost host;
    host.current = app.toc;
    host.toc = app.toc;
    TExportController c(services, host, &window);
    QTemporaryDir out;
    QStringList folderTitles;
    c.AskFolder = [&](const QString& title) {
        folderTitles << title;
        return out.path();
    };
    c.AskExportFileName = [&](const QString& proposed) {
        EXPECT_TRUE(proposed.contains(QRegularExpression("_\\d{8}_\\d{4}$"))) << proposed.toStdString();
        return out.filePath("outline.txt");
    };
    app.toc->SetFocusedNode(app.toc->GetFirst());
    Answers answers;

    // The baseline command: a new folder is written without a question.
    c.mniExportCurrentView->trigger();
    EXPECT_EQ(folderTitles, QStringList{"Export Baseline Sequence"});
    const QString exported = out.filePath(app.parse.ApplicationInfo->PhysicalFolderName);
    EXPECT_TRUE(QFileInfo(exported + "/index.xml").isFile());
    EXPECT_TRUE(answers.asked.isEmpty()) << answers.asked.join('\n').toStdString();
    EXPECT_GT(c.LastOutcome().Written, 3);

    // Again: the question comes first; No writes nothing.
    QFile::remove(exported + "/index.xml");
    answers.answer = mrNo;
    c.mniExportCurrentView->trigger();
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_TRUE(answers.asked.first().contains(exported)) << answers.asked.first().toStdString();
    EXPECT_FALSE(QFileInfo(exported + "/index.xml").exists());
    answers.answer = mrYes;
    c.mniExportCurrentView->trigger();
    EXPECT_TRUE(QFileInfo(exported + "/index.xml").isFile());

    // The table-of-contents command: without documents ("No" to the first question), the outline
    // only; the last question offers to open it ("No").
    answers.asked.clear();
    answers.answer = mrNo;
    c.ExporttoWordDocument1->trigger();
    ASSERT_EQ(answers.asked.size(), 2);
    EXPECT_TRUE(QFileInfo(out.filePath("outline.txt")).isFile());
    EXPECT_TRUE(Utf16File(out.filePath("outline.txt")).contains("EU app"));

    // The section command asks with its own title.
    answers.answer = mrYes;
    c.mniSaveSection->trigger();
    EXPECT_EQ(folderTitles.last(), "Export the Section To a Folder");
    EXPECT_GT(c.LastOutcome().Written + c.LastOutcome().Existing, 3);
}

// The table-of-contents command works on the tree the host names (none: the command is off when
// the popup shows) and heads the spreadsheet with the host's display text and view.
TEST(TocExport, TheCommandAsksTheHostForItsTreeItsHeadingAndTheView)
{
    OpenApp app(ectdgen::SmallApplication("eu", "2.0"));
    ASSERT_TRUE(app.ok);
    QWidget window;
    ExportServices services{&app.host.hub};
    StubExportHost host;
    host.toc = app.toc;
    TExportController c(services, host, &window);
    QMenu popup;
    services.Commands().Place(&popup,
                              {QStringLiteral("TreeMenu.ExportTableOfContents"),
                               QStringLiteral("TreeMenu.ExportBaseline"), QStringLiteral("TreeMenu.ExportSection")});
    c.FollowMenu(&popup);
    app.toc->SetFocusedNode(app.toc->GetFirst());
    const auto showPopup = [&popup] {
        popup.popup(QPoint(0, 0));
        popup.hide();
    };
    showPopup();
    EXPECT_FALSE(c.ExporttoWordDocument1->isEnabled()) << "no table of contents in front";
    EXPECT_TRUE(c.mniSaveSection->isEnabled());
    host.current = app.toc;
    showPopup();
    EXPECT_TRUE(c.ExporttoWordDocument1->isEnabled());

    QTemporaryDir out;
    QString target;
    c.AskExportFileName = [&target](const QString&) { return target; };
    Answers answers;
    answers.answer = mrNo; // without documents; do not open it
    const struct {
        const char* heading;
        bool cumulative;
        const char* view;
        const char* otherView;
    } cases[] = {{"Exampla current", false, "Current View", "Cumulative View"},
                 {"Exampla cumulative", true, "Cumulative View", "Current View"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.heading);
        host.appDisplayInfo = QString::fromLatin1(k.heading);
        host.cumulative = k.cumulative;
        target = out.filePath(QString::fromLatin1(k.heading).replace(' ', '-') + ".xlsx");
        c.ExporttoWordDocument1->trigger();
        const QString text = SheetCells(target);
        EXPECT_TRUE(text.contains(QLatin1String(k.heading))) << text.left(300).toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(k.view))) << text.left(300).toStdString();
        EXPECT_FALSE(text.contains(QLatin1String(k.otherView))) << text.left(300).toStdString();
    }
}

// The copies run on a worker while the window waits: the window is served (a posted call runs),
// a click elsewhere is swallowed, the loading window shows with Cancel, and Cancel ends a copy
// stuck on a silent server, keeping what was written.
TEST(ExportProgress, CancelInTheLoadingWindowStopsTheCopiesAndKeepsWhatWasWritten)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("doc.pdf");
    ASSERT_TRUE(testsupport::WriteFile(source, QByteArray(4 * 1024, 'x')));
    testsupport::HandoffServer server;
    ASSERT_TRUE(server.isListening());
    server.setReply("get-document", testsupport::HandoffReply::Delay, 60000);
    TExportPlan plan;
    plan.Folder = dir.filePath("out");
    for (int i = 0; i < 3; ++i)
        plan.Copies << TExportCopy{source, dir.filePath(QStringLiteral("out/%1.pdf").arg(i)), false};
    plan.Copies << TExportCopy{server.callbackUrl("get-document"), dir.filePath("out/server.pdf"), true};
    QWidget window;
    auto* other = new QPushButton("another command", &window);
    int otherClicks = 0;
    QObject::connect(other, &QPushButton::clicked, [&otherClicks] { ++otherClicks; });
    window.show();
    LoadingServices services;
    StubExportHost host;
    TExportController c(services, host, &window);
    bool served = false;
    QTimer::singleShot(0, &window, [&] {
        served = true;
        QTest::mouseClick(other, Qt::LeftButton);
    });
    // The user presses Cancel once the loading window is there.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!services.loading.isVisible() || !services.loading.IsCancelShown()) return;
        watch.stop();
        services.loading.btnCancel->click();
    });
    watch.start(10);
    const TExportOutcome o = c.RunCopies(plan, "Export");
    EXPECT_TRUE(served) << "the window was served while the copies ran";
    EXPECT_EQ(otherClicks, 0) << "no other command ran inside the export";
    EXPECT_TRUE(o.Canceled);
    EXPECT_EQ(o.Written, 3);
    EXPECT_EQ(AllFiles(plan.Folder).size(), 3) << "the copies written stay, the cut download leaves nothing";
    EXPECT_FALSE(services.loading.isVisible());
}

} // namespace toc_export_test
