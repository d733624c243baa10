// The folder exports over generated applications: the baseline export of an application with a
// replacement, an append and a deletion opens again as one sequence holding the same documents
// in force and validates against its DTDs; a second export copies nothing; the section export
// skips hidden and delete leaves; hostile paths and names write nothing outside the target.

#include "support/StubServices.h"
#include "support/TestParse.h"
#include "foundation/ItemNodeInfo.h"
#include "foundation/LeafInfo.h"
#include "foundation/ModelEnums.h"
#include "foundation/SubmissionInfo.h"
#include "common/Paths.h"
#include "parsing/DocumentLocation.h"
#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "exports/ExportController.h"
#include "exports/FolderExport.h"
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
#include "support/TestSupport.h"

#include <QDirIterator>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// This file's own helpers and tests, apart from those of the files compiled with it.
namespace folder_export_test {

namespace {

// A window that is the host of trees over the application its hub shows.
class TestHost : public QWidget, public TTreeHost {
public:
    TestHost() : TTreeHost(&hub) { }
    TDocumentHub hub;
};

// An application generated, read and shown in a table-of-contents tree as the window does (the
// tree building keeps the merged view the baseline export reads).
struct OpenApp {
    testsupport::ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    QTemporaryDir dir;
    QString folder;
    TestParse parse;
    TestHost host;
    std::shared_ptr<TTocDisplay> display = std::make_shared<TTocDisplay>(&host, parse.Shared());
    TVirtualStringTree* toc = nullptr;
    bool ok = false;

    explicit OpenApp(const ectdgen::ApplicationDescription& app, const std::function<void(const QString&)>& edit = {},
                     bool thinLeaves = true)
    {
        folder = dir.filePath(QStringLiteral("app"));
        if (!ectdgen::WriteApplication(app, folder).ok) return;
        if (edit) edit(folder);
        parse.ReadOptions().ShowWarningInfo = false;
        parse.ReadOptions().ThinLeavesWhileReading = thinLeaves;
        parse.BackboneInfoManager->BackboneType = btApplication;
        parse.FillBackboneInfoList(folder);
        // The trees' host shows the application read, as the window's does.
        host.hub.Replace(parse.Shared());
        host.GlobalFilter.SubmissionTypeFilters = GetAllSubmissionTypes(parse.Document());
        toc = new TVirtualStringTree(&host);
        toc->setObjectName(QStringLiteral("VSTeCTDTOC"));
        toc->SetDisplay(display);
        AddApplicationToTreeView(parse.Document(), toc, nullptr);
        // The window shows the current view filled after an open.
        if (TVirtualNode* current = FindCurrentViewNode(toc)) FillLazyNode(toc, current);
        while (IsTreeFilling(toc)) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The merged view is kept once shown (its backbone only when merged from whole leaves).
        ok = toc->GetFirst() != nullptr
            && parse.ApplicationInfo->GetUnzippedBackboneStream().isEmpty() == (thinLeaves && app.sequences.size() > 1);
    }
};

// "title|checksum" of every document leaf in force (the regional-file leaves are none).
QStringList LeavesInForce(TestParse& parse)
{
    InvalidateLifecycleIndex(parse.Document());
    QStringList out;
    for (TSubmissionInfo* s : parse.ApplicationInfo->GetSubmissionList())
        for (TItemNodeInfo* rec : s->ItemNodeInfoList) {
            if (rec->NodeType != ntLeaf || !rec->LeafInfo) continue;
            TLeafInfo* leaf = rec->LeafInfo;
            const std::uint8_t st = GetLeafLifecycleStatus(parse.Document(), leaf);
            if (st == lsDeleted || st == lsReplaced || leaf->operation == QLatin1String("delete")) continue;
            out << leaf->title + QLatin1Char('|') + leaf->checksum();
        }
    out.sort();
    return out;
}

QStringList AllFiles(const QString& dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    files.sort();
    return files;
}

// xmllint --valid --noout; the messages when it fails.
QString XmllintValid(const QString& file)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--valid"), QStringLiteral("--noout"), file});
    if (!p.waitForFinished(60000)) return QStringLiteral("xmllint did not run");
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAll());
}

// The window as the export commands see it.
class StubExportHost : public TExportHost {
public:
    explicit StubExportHost(TVirtualStringTree* Toc) : toc(Toc) { }
    TVirtualStringTree* toc; // what TocTree answers

    QString AppDisplayInfo() const override { return {}; }
    bool CumulativeView() const override { return false; }
    TVirtualStringTree* CurrentTocTree() const override { return nullptr; }
    TVirtualStringTree* TocTree() const override { return toc; }
};

// "Export Baseline Sequence" as the user gives it on the application `shown` shows, from the
// first node of `toc`: `folder` chosen, every question answered Yes. What the export did.
TExportOutcome ExportBaseline(TDocumentHub& shown, TVirtualStringTree* toc, const QString& folder)
{
    QWidget window;
    testsupport::StubServices services(nullptr, &shown);
    StubExportHost host(toc);
    TExportController command(services, host, &window);
    command.AskFolder = [folder](const QString&) { return folder; };
    SetMessageDlgPresenter(
        [](const QString&, const QString&, TMsgDlgType, const TMsgDlgButtons&) { return int(mrYes); });
    toc->SetFocusedNode(toc->GetFirst());
    command.mniExportCurrentView->trigger();
    SetMessageDlgPresenter({});
    return command.LastOutcome();
}

struct BaselineCase {
    const char* name;
    QString region;
    QString version;
    bool regionalHasDtd;
};
void PrintTo(const BaselineCase& c, std::ostream* os) { *os << c.name; }

class BaselineExport : public ::testing::TestWithParam<BaselineCase> { };

} // namespace

TEST_P(BaselineExport, OpensAgainWithTheSameDocumentsInForceAndValidates)
{
    const BaselineCase& c = GetParam();
    OpenApp app(ectdgen::SmallApplication(c.region, c.version));
    ASSERT_TRUE(app.ok);
    const QStringList before = LeavesInForce(app.parse);
    ASSERT_GT(before.size(), 3);
    const QString physical = app.parse.ApplicationInfo->PhysicalFolderName;
    const QString regionalName =
        QFileInfo(app.parse.ApplicationInfo->GetSubmissionByIndex(0)->RegionXmlFileName).fileName();

    QTemporaryDir out;
    const TExportOutcome outcome = ExportBaseline(app.host.hub, app.toc, out.path());
    EXPECT_TRUE(outcome.Failed.isEmpty()) << outcome.Failed.join('\n').toStdString();
    EXPECT_FALSE(outcome.Canceled);
    const QString exported = out.filePath(physical);
    ASSERT_TRUE(QFileInfo(exported + "/index.xml").isFile());
    ASSERT_TRUE(QFileInfo(exported + "/m1/" + regionalName).isFile());
    // Every file lies inside the target.
    for (const QString& f : AllFiles(out.path())) EXPECT_TRUE(paths::IsInsideFolder(f, exported)) << f.toStdString();

    EXPECT_EQ(XmllintValid(exported + "/index.xml"), QString());
    if (c.regionalHasDtd) {
        EXPECT_EQ(XmllintValid(exported + "/m1/" + regionalName), QString());
    }

    // The exported folder opens as one sequence "0000" whose leaves are the documents in force,
    // all "new", each file present with its stated checksum.
    {
        testsupport::ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
        TestParse again;
        again.ReadOptions().ShowWarningInfo = false;
        again.BackboneInfoManager->BackboneType = btSubmission;
        again.FillBackboneInfoList(exported);
        ASSERT_EQ(again.ApplicationInfo->GetSubmissionCount(), 1);
        EXPECT_EQ(LeavesInForce(again), before);
        int documents = 0;
        for (TItemNodeInfo* rec : again.ApplicationInfo->GetSubmissionByIndex(0)->ItemNodeInfoList) {
            if (rec->NodeType != ntLeaf || !rec->LeafInfo) continue;
            const TLeafInfo* leaf = rec->LeafInfo;
            EXPECT_EQ(leaf->operation, "new") << leaf->title.toStdString();
            const QString file = paths::ToDiskPath(leaf->url);
            ASSERT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
            EXPECT_TRUE(paths::IsInsideFolder(file, exported));
            EXPECT_EQ(GetFileMD5(file), leaf->checksum()) << leaf->title.toStdString();
            ++documents;
        }
        EXPECT_EQ(documents, before.size());
    }

    // A second export into the same folder copies nothing and writes the two XML files again.
    QFile::remove(exported + "/index.xml");
    const TExportOutcome second = ExportBaseline(app.host.hub, app.toc, out.path());
    EXPECT_EQ(second.Written, 2);
    EXPECT_EQ(second.Existing, outcome.Written - 2);
    EXPECT_TRUE(QFileInfo(exported + "/index.xml").isFile());
}

INSTANTIATE_TEST_SUITE_P(Regions, BaselineExport,
                         ::testing::Values(BaselineCase{"eu_2_0", "eu", "2.0", true},
                                           BaselineCase{"us_3_3", "us", "3.3", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The baseline export writes the same files whether the table of contents kept the merged view
// (after showing the current view from whole leaves), kept nothing after showing it from the
// thinned leaves the reading kept, or was never shown: the export merges what is missing.
TEST_P(BaselineExport, WritesTheSameFilesWhateverTheViewKept)
{
    const BaselineCase& c = GetParam();
    const ectdgen::ApplicationDescription description = ectdgen::SmallApplication(c.region, c.version);
    QString physical, regionalName;
    QByteArray written[3][2];
    for (int kept = 0; kept < 3; ++kept) {
        SCOPED_TRACE(kept);
        OpenApp shown(description, {}, kept == 1);
        ASSERT_TRUE(shown.ok);
        physical = shown.parse.ApplicationInfo->PhysicalFolderName;
        regionalName = QFileInfo(shown.parse.ApplicationInfo->GetSubmissionByIndex(0)->RegionXmlFileName).fileName();
        TestParse read;
        TDocumentHub readHub;
        TDocumentHub* hub = &shown.host.hub;
        if (kept == 2) {
            // The same application read but never shown in a tree.
            read.ReadApplicationFolder(shown.folder);
            ASSERT_TRUE(read.ApplicationInfo->GetUnzippedRegionalStream().isEmpty());
            readHub.Replace(read.Shared());
            hub = &readHub;
        }
        QTemporaryDir out;
        const TExportOutcome outcome = ExportBaseline(*hub, shown.toc, out.path());
        ASSERT_TRUE(outcome.Failed.isEmpty()) << outcome.Failed.join('\n').toStdString();
        ASSERT_GT(outcome.Written, 2);
        const QString files[2] = {QStringLiteral("/index.xml"), QStringLiteral("/m1/") + regionalName};
        for (int f = 0; f < 2; ++f) {
            QFile file(out.path() + QLatin1Char('/') + physical + files[f]);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            written[kept][f] = file.readAll();
        }
    }
    ASSERT_TRUE(written[0][0].contains("<leaf"));
    for (int kept = 1; kept < 3; ++kept)
        for (int f = 0; f < 2; ++f)
            EXPECT_EQ(written[kept][f].toStdString(), written[0][f].toStdString()) << kept << " " << f;
}

TEST(BaselineExport, TheRegionalSequenceNumberBecomesZeroZeroZeroZero)
{
    struct Case {
        const char* region;
        const char* version;
        const char* xml;
        const char* path;
    };
    const Case cases[] = {
        {"us", "3.2",
         "<fda-regional:fda-regional xmlns:fda-regional=\"x\"><admin><application-information><submission>"
         "<sequence-number>0007</sequence-number></submission></application-information></admin>"
         "</fda-regional:fda-regional>",
         "/fda-regional:fda-regional/admin/application-information/submission/sequence-number"},
        {"us", "3.3",
         "<fda-regional:fda-regional xmlns:fda-regional=\"x\"><admin><application-set><application>"
         "<submission-information><sequence-number>0007</sequence-number></submission-information>"
         "</application></application-set></admin></fda-regional:fda-regional>",
         "/fda-regional:fda-regional/admin/application-set/application/submission-information/sequence-number"},
        {"eu", "2.0",
         "<eu:eu-backbone xmlns:eu=\"x\"><eu-envelope><envelope><sequence>0007</sequence></envelope>"
         "<envelope><sequence>0007</sequence></envelope></eu-envelope></eu:eu-backbone>",
         "/eu:eu-backbone/eu-envelope/envelope/sequence"},
        {"jp", "1.0", "<universal><document-identifier><doc-id>ABC-0007</doc-id></document-identifier></universal>",
         "/universal/document-identifier/doc-id"},
        {"th", "1.0", "<th_ectd><envelope><sequence>0007</sequence></envelope></th_ectd>",
         "/th_ectd/envelope/sequence"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.region) + " " + c.version);
        xml::Document doc;
        ASSERT_TRUE(doc.loadFromBytes(QByteArray(c.xml)));
        SetBaselineSequenceNumber(doc, c.region, c.version);
        const QList<xml::Node> nodes = doc.documentElement().selectNodes(QString::fromLatin1(c.path));
        ASSERT_FALSE(nodes.isEmpty());
        for (const xml::Node& n : nodes)
            EXPECT_EQ(n.text(), QString::fromLatin1(c.region) == "jp" ? "ABC-0000" : "0000");
    }
    // The 3.2 path is not touched for a 3.3 application.
    xml::Document old;
    ASSERT_TRUE(old.loadFromBytes(QByteArray(cases[0].xml)));
    SetBaselineSequenceNumber(old, "us", "3.3");
    EXPECT_EQ(old.documentElement().selectText(QString::fromLatin1(cases[0].path)), "0007");
}

TEST(FolderExport, HostileReferencesWriteNothingOutsideTheTarget)
{
    // One leaf of the second sequence points far out of the application, with a file waiting
    // there; another names a path that climbs out once joined onto the export folder.
    QTemporaryDir outside;
    const QString bait = outside.filePath(QStringLiteral("secret.pdf"));
    ASSERT_TRUE(testsupport::WriteFile(bait, "secret"));
    const QString climb = QStringLiteral("../../../../../../../../../../..") + bait;
    OpenApp app(ectdgen::SmallApplication("eu", "2.0"), [&](const QString& folder) {
        const QString index = folder + QStringLiteral("/0001/index.xml");
        QByteArray text = testsupport::ReadFile(index);
        const int at = text.indexOf("xlink:href=\"m2/");
        ASSERT_GE(at, 0);
        const int end = text.indexOf('"', at + 12);
        text.replace(at + 12, end - (at + 12), climb.toUtf8());
        ASSERT_TRUE(testsupport::WriteFile(index, text));
    });
    ASSERT_TRUE(app.ok);
    // A relative path that climbs out of the target once joined, and a hostile folder name.
    TLeafInfo* victim = nullptr;
    for (TItemNodeInfo* rec : app.parse.ApplicationInfo->GetSubmissionByIndex(0)->ItemNodeInfoList)
        if (rec->NodeType == ntLeaf && rec->LeafInfo && rec->LeafInfo->operation == "new" && !victim
            && !rec->LeafInfo->url.contains("secret"))
            victim = rec->LeafInfo;
    ASSERT_NE(victim, nullptr);
    victim->SetRelativePath(QStringLiteral("0001\\m2\\..\\..\\..\\..\\..\\escaped.pdf"));
    app.parse.ApplicationInfo->PhysicalFolderName = QStringLiteral("../../up");
    app.parse.ApplicationInfo->AppFolderName = QStringLiteral("..");

    QTemporaryDir root;
    const QString target = root.filePath(QStringLiteral("target"));
    ASSERT_TRUE(QDir().mkpath(target));
    const TExportOutcome baseline = ExportBaseline(app.host.hub, app.toc, target);
    const TExportPlan section = PlanSectionExport(app.parse.Document(), app.toc, app.toc->GetFirst(), target, false);
    const TExportOutcome copied = RunExportCopies(section.Copies);
    EXPECT_GT(baseline.Written, 3);
    EXPECT_GT(copied.Written, 3);

    for (const QString& f : AllFiles(root.path())) EXPECT_TRUE(paths::IsInsideFolder(f, target)) << f.toStdString();
    EXPECT_EQ(AllFiles(outside.path()), QStringList{bait});
    for (const QString& f : AllFiles(target))
        EXPECT_NE(testsupport::ReadFile(f), QByteArray("secret")) << f.toStdString();
    // Both refusals are told.
    const QString told = baseline.Failed.join('\n');
    EXPECT_TRUE(told.contains(QStringLiteral("leaves the export folder"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("outside the application"))) << told.toStdString();
}

TEST(FolderExport, TheSafeJoinRefusesEveryEscape)
{
    TLeafInfo leaf;
    leaf.title = QStringLiteral("x");
    QTemporaryDir dir;
    leaf.url = dir.filePath(QStringLiteral("a.pdf"));
    ASSERT_TRUE(testsupport::WriteFile(leaf.url, "a"));
    for (const char* rel : {"../x.pdf", "/etc/x.pdf", "C:\\x.pdf", "0001\\..\\..\\x.pdf", "", "."}) {
        SCOPED_TRACE(rel);
        TExportPlan plan;
        EXPECT_FALSE(AddLeafCopy(plan, &leaf, dir.filePath("out"), QString::fromLatin1(rel), true, TLocationContext{}));
        EXPECT_TRUE(plan.Copies.isEmpty());
        EXPECT_EQ(plan.Refused.size(), 1);
    }
}

TEST(FolderExport, AFailureHalfWayKeepsWhatWasWrittenAndNamesTheFailure)
{
    QTemporaryDir dir;
    QList<TExportCopy> copies;
    for (int i = 0; i < 3; ++i) {
        const QString src = dir.filePath(QStringLiteral("src%1.pdf").arg(i));
        ASSERT_TRUE(testsupport::WriteFile(src, QByteArray("doc") + QByteArray::number(i)));
        copies << TExportCopy{src, dir.filePath(QStringLiteral("out/%1.pdf").arg(i)), false};
    }
    copies[1].Source = dir.filePath(QStringLiteral("missing.pdf"));
    const TExportOutcome o = RunExportCopies(copies);
    EXPECT_EQ(o.Written, 2);
    ASSERT_EQ(o.Failed.size(), 1);
    EXPECT_TRUE(o.Failed.first().startsWith(copies[1].Target));
    EXPECT_TRUE(QFileInfo(copies[0].Target).isFile());
    EXPECT_TRUE(QFileInfo(copies[2].Target).isFile());

    // A stop asked for before the second entry keeps the first.
    std::atomic<bool> stop{false};
    QList<TExportCopy> again = copies;
    for (TExportCopy& c : again) c.Target += QStringLiteral(".2");
    again[1].Source = again[0].Source;
    int seen = 0;
    const TExportOutcome s = RunExportCopies(again, &stop, [&](int done, int) {
        seen = done;
        if (done == 1) stop = true;
    });
    EXPECT_TRUE(s.Canceled);
    EXPECT_EQ(s.Written, 1);
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(QFileInfo(again[0].Target).isFile());
    EXPECT_FALSE(QFileInfo(again[1].Target).exists());
}

// The documents are checked against the folders of the application exported, not against those
// of another application read after it.
TEST(FolderExport, TheSectionExportChecksTheDocumentsAgainstTheirOwnApplication)
{
    OpenApp exported(ectdgen::SmallApplication("us", "3.3"));
    ASSERT_TRUE(exported.ok);
    OpenApp other(ectdgen::SmallApplication("eu", "3.0.1"));
    ASSERT_TRUE(other.ok);
    ASSERT_NE(exported.folder, other.folder);
    TVirtualNode* current = FindCurrentViewNode(exported.toc);
    ASSERT_NE(current, nullptr);
    LoadSubtree(exported.toc, current);

    QTemporaryDir out;
    const TExportPlan plan = PlanSectionExport(exported.parse.Document(), exported.toc, current, out.path(), false);
    EXPECT_TRUE(plan.Refused.isEmpty()) << plan.Refused.join('\n').toStdString();
    ASSERT_GT(plan.Copies.size(), 2);
    for (const TExportCopy& c : plan.Copies)
        EXPECT_TRUE(c.Source.startsWith(exported.folder + "/")) << c.Source.toStdString();
}

TEST(FolderExport, TheSectionExportSkipsHiddenAndDeleteLeavesAndKeepsRelativePaths)
{
    OpenApp app(ectdgen::SmallApplication("us", "3.3"));
    ASSERT_TRUE(app.ok);
    TVirtualNode* current = FindCurrentViewNode(app.toc);
    ASSERT_NE(current, nullptr);
    LoadSubtree(app.toc, current);
    // Hide the first shown leaf that is a document.
    TVirtualNode* hidden = nullptr;
    int deletes = 0;
    app.toc->Walk(current, [&](TVirtualNode* n) {
        if (n->Data.NodeType != ntLeaf || !n->Data.LeafInfo) return;
        if (n->Data.LeafInfo->operation == "delete")
            ++deletes;
        else if (!hidden && app.toc->IsVisible(n))
            hidden = n;
    });
    ASSERT_NE(hidden, nullptr);
    app.toc->SetIsVisible(hidden, false);

    QTemporaryDir out;
    const TExportPlan plan = PlanSectionExport(app.parse.Document(), app.toc, current, out.path(), false);
    const TExportOutcome o = RunExportCopies(plan.Copies);
    EXPECT_TRUE(o.Failed.isEmpty()) << o.Failed.join('\n').toStdString();
    ASSERT_GT(o.Written, 2);
    const QString base = out.filePath(app.parse.ApplicationInfo->AppFolderName);
    EXPECT_FALSE(QFileInfo(base + "/" + paths::ToDiskPath(hidden->Data.LeafInfo->RelativePath())).exists());
    for (const TExportCopy& c : plan.Copies) {
        EXPECT_TRUE(QFileInfo(c.Target).isFile());
        EXPECT_EQ(GetFileMD5(c.Target), GetFileMD5(c.Source));
        EXPECT_TRUE(c.Target.startsWith(base + "/0")) << c.Target.toStdString();
    }
    // Existing files are left alone the second time.
    const TExportOutcome again = RunExportCopies(plan.Copies);
    EXPECT_EQ(again.Written, 0);
    EXPECT_EQ(again.Existing, o.Written);
}

} // namespace folder_export_test
