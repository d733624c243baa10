// The export commands from the table-of-contents popup of the main window: the baseline export
// writes the application's current view as a folder that opens again; the table-of-contents
// export writes the outline chosen by the file's ending.

#include "foundation/LangModule.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "foundation/widgets/uOpenSubmErrorInfo.h"
#include "parsing/ParseModule.h"
#include "exports/ExportController.h"
#include "shell/UMain.h"
#include "shell/WindowLookup.h"
#include "trees/NavigationPane.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using testsupport::ScopedEnv;

namespace {

class ExportCommandTest : public testsupport::MainWindowFixture {
protected:
    QTemporaryDir out;

    ExportCommandTest() { answer = mrNo; }
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(ectdgen::WriteApplication(ectdgen::SmallApplication("eu", "2.0"), data.filePath("app")).ok);
    }
    std::unique_ptr<TFrmMain> openWindow() { return MainWindowFixture::openWindow(data.filePath("app")); }
    static QAction* Command(TFrmMain& w, const char* name)
    {
        for (QAction* a : Named<QMenu>(w, "pmVSTeCTD")->actions())
            if (a->objectName() == QLatin1String(name)) return a;
        return nullptr;
    }
};

} // namespace

TEST_F(ExportCommandTest, ThePopupCommandsExportTheCurrentViewAndTheOutline)
{
    auto w = openWindow();
    TVirtualStringTree* toc = w->Navigation().TocTree();
    ASSERT_GT(toc->TopLevelCount(), 0);
    w->Navigation().ShowPage(TNavigationPane::pgTOC);
    toc->SetFocusedNode(toc->GetFirst());
    Named<TExportController>(*w, "ExportController")->AskFolder = [this](const QString&) { return out.path(); };
    Named<TExportController>(*w, "ExportController")->AskExportFileName = [this](const QString&) {
        return out.filePath("toc.html");
    };

    QAction* baseline = Command(*w, "mniExportCurrentView");
    QAction* section = Command(*w, "mniSaveSection");
    QAction* outline = Command(*w, "ExporttoWordDocument1");
    ASSERT_TRUE(baseline && section && outline);

    // The application offers the outline only; the current view the baseline as well; a section
    // its own export.
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    EXPECT_TRUE(outline->isVisible() && outline->isEnabled());
    EXPECT_FALSE(baseline->isVisible());
    EXPECT_FALSE(section->isVisible());
    TVirtualNode* current = FindCurrentViewNode(toc);
    ASSERT_NE(current, nullptr);
    toc->SetExpanded(current, true);
    TVirtualNode* module = current->FirstChild();
    ASSERT_TRUE(module && module->Data.NodeType == ntSection);
    toc->SetFocusedNode(module);
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    EXPECT_TRUE(section->isVisible() && section->isEnabled());
    EXPECT_FALSE(baseline->isVisible());
    toc->SetFocusedNode(current);
    emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
    EXPECT_TRUE(baseline->isVisible());
    EXPECT_TRUE(baseline->isEnabled());
    EXPECT_FALSE(section->isVisible());
    EXPECT_TRUE(outline->isVisible() && outline->isEnabled());

    baseline->trigger();
    const QString exported = out.filePath(FrmMain->ShownApplication()->ApplicationInfo->PhysicalFolderName);
    EXPECT_TRUE(QFileInfo(exported + "/index.xml").isFile());
    EXPECT_TRUE(QFileInfo(exported + "/m1/eu-regional.xml").isFile());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    outline->trigger(); // "No": without documents; "No": not opened
    EXPECT_TRUE(QFileInfo(out.filePath("toc.html")).size() > 100);
    EXPECT_EQ(messages.size(), 2);

    // The exported folder opens in the window as one sequence.
    w->OpenApplicationOrSequence(exported);
    EXPECT_EQ(FrmMain->ShownApplication()->BackboneInfoManager->BackboneType, btSubmission);
    EXPECT_GT(w->Navigation().TocTree()->TopLevelCount(), 0);
}

namespace export_logical_order_test {
namespace {

// The US sample application with its first sequence repeating the drug-substance section for a
// second manufacturer (the logical order merges the two for the display).
bool WriteRepeatedSectionSample(const QString& to)
{
    const QString from = testsupport::SourceDir() + "/samples/us-application";
    for (const QString& f : testsupport::ListFilesRecursive(from))
        if (!testsupport::WriteFile(to + "/" + f, testsupport::ReadFile(from + "/" + f))) return false;
    const QString index = to + "/0000/index.xml";
    QString xml = QString::fromUtf8(testsupport::ReadFile(index));
    const qsizetype start = xml.indexOf("      <m3-2-s-drug-substance");
    const QString endTag = "</m3-2-s-drug-substance>\n";
    const qsizetype end = xml.indexOf(endTag, start);
    if (start < 0 || end < 0) return false;
    QString copy = xml.mid(start, end + endTag.size() - start);
    copy.replace("manufacturer=\"Example Chemicals\"", "manufacturer=\"Second Site\"");
    copy.replace("ID=\"m3-s-limits\"", "ID=\"m3-s-limits-second\"");
    xml.insert(end + endTag.size(), copy);
    return testsupport::WriteFile(index, xml.toUtf8());
}

QString ValidationErrors(const QString& file)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--valid"), QStringLiteral("--noout"), file});
    if (!p.waitForFinished(60000)) return QStringLiteral("xmllint did not run");
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAll());
}

} // namespace

// "Export Baseline Sequence" writes a valid index.xml whether the tree shows the sections in the
// logical order or not, and the same one: the order is the display's, not the application's.
class ExportLogicalOrder : public testsupport::MainWindowFixture {
protected:
    ExportLogicalOrder() { answer = mrNo; }
};

TEST_F(ExportLogicalOrder, TheBaselineIsValidAndTheSameWithTheLogicalOrderOnOrOff)
{
    ASSERT_TRUE(WriteRepeatedSectionSample(data.filePath("app")));

    QByteArray written[2];
    for (const bool logical : {false, true}) {
        SCOPED_TRACE(logical ? "logical order on" : "logical order off");
        auto w = createWindow();
        Services(*w).Config().ShowSectionInLogical = logical;
        ASSERT_TRUE(w->WriteConfigItemToXml(Services(*w).Config()));
        w->show();
        w->OpenApplicationOrSequence(data.filePath("app"));
        ASSERT_EQ(FrmMain->ShownApplication()->Options.ShowSectionInLogical, logical);
        TVirtualStringTree* toc = w->Navigation().TocTree();
        TVirtualNode* current = FindCurrentViewNode(toc);
        ASSERT_NE(current, nullptr);
        toc->SetExpanded(current, true);
        toc->SetFocusedNode(current);
        // xmllint finds the DTD only below a path without blanks (the temporary folders are named
        // after the program otherwise).
        QTemporaryDir out(QDir::tempPath() + "/corvane-baseline-XXXXXX");
        Named<TExportController>(*w, "ExportController")->AskFolder = [&out](const QString&) { return out.path(); };
        QAction* baseline = nullptr;
        for (QAction* a : Named<QMenu>(*w, "pmVSTeCTD")->actions())
            if (a->objectName() == QLatin1String("mniExportCurrentView")) baseline = a;
        ASSERT_NE(baseline, nullptr);
        emit Named<QMenu>(*w, "pmVSTeCTD")->aboutToShow();
        ASSERT_TRUE(baseline->isVisible() && baseline->isEnabled());
        baseline->trigger();
        const QString index =
            out.filePath(FrmMain->ShownApplication()->ApplicationInfo->PhysicalFolderName) + "/index.xml";
        ASSERT_TRUE(QFileInfo(index).isFile());
        EXPECT_EQ(ValidationErrors(index), QString());
        written[logical ? 1 : 0] = testsupport::ReadFile(index);
        EXPECT_EQ(written[logical ? 1 : 0].count("<m3-2-s-drug-substance "), 2);
    }
    EXPECT_EQ(written[1].toStdString(), written[0].toStdString());
}

} // namespace export_logical_order_test
