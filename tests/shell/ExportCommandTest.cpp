// The export commands from the table-of-contents popup of the main window: the baseline export
// writes the application's current view as a folder that opens again; the table-of-contents
// export writes the outline chosen by the file's ending.

#include "foundation/LangModule.h"
#include "foundation/widgets/UTalveraMessageBox.h"
#include "foundation/widgets/uOpenSubmErrorInfo.h"
#include "parsing/ParseModule.h"
#include "search/ExportController.h"
#include "shell/UMain.h"
#include "trees/NavigationPane.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using testsupport::ScopedEnv;

namespace {

class ExportCommandTest : public ::testing::Test {
protected:
    QTemporaryDir app, user, data, out;
    ScopedEnv appDir{"CORVANE_APP_DIR", app.path()};
    ScopedEnv appData{"APPDATA", user.path()};
    std::unique_ptr<TDmLang> lang;
    TDmLang* savedLang = nullptr;
    QStringList messages;
    int answer = mrNo;

    void SetUp() override
    {
        ASSERT_TRUE(testsupport::MakeProgramFolder(app.path()));
        savedLang = DmLang;
        lang = std::make_unique<TDmLang>();
        DmLang = lang.get();
        SetMessageDlgPresenter([this](const QString& msg, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
            messages << msg;
            return answer;
        });
        ASSERT_TRUE(ectdgen::WriteApplication(ectdgen::SmallApplication("eu", "2.0"), data.filePath("app")).ok);
    }
    void TearDown() override
    {
        SetMessageDlgPresenter({});
        DmLang = savedLang;
    }
    std::unique_ptr<TFrmMain> openWindow()
    {
        const QStringList noArgs;
        auto w = std::make_unique<TFrmMain>(nullptr, &noArgs);
        w->ShowWarningWindow = [](TFrmOpenSubmErrorInfo& shown) { shown.btnOKClick(); };
        w->resize(1000, 700);
        w->show();
        w->OpenApplicationOrSequence(data.filePath("app"));
        return w;
    }
    static QAction* Command(TFrmMain& w, const char* name)
    {
        for (QAction* a : w.pmVSTeCTD->actions())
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
    w->ExportControl->AskFolder = [this](const QString&) { return out.path(); };
    w->ExportControl->AskExportFileName = [this](const QString&) { return out.filePath("toc.html"); };

    QAction* baseline = Command(*w, "mniExportCurrentView");
    QAction* section = Command(*w, "mniSaveSection");
    QAction* outline = Command(*w, "ExporttoWordDocument1");
    ASSERT_TRUE(baseline && section && outline);

    // The application offers the outline only; the current view the baseline as well; a section
    // its own export.
    emit w->pmVSTeCTD->aboutToShow();
    EXPECT_TRUE(outline->isVisible() && outline->isEnabled());
    EXPECT_FALSE(baseline->isVisible());
    EXPECT_FALSE(section->isVisible());
    TVirtualNode* current = nullptr;
    toc->Walk(nullptr, [&](TVirtualNode* n) {
        if (!current && n->Data.NodeType == ntCurrent) current = n;
    });
    ASSERT_NE(current, nullptr);
    toc->SetExpanded(current, true);
    TVirtualNode* module = current->FirstChild();
    ASSERT_TRUE(module && module->Data.NodeType == ntSection);
    toc->SetFocusedNode(module);
    emit w->pmVSTeCTD->aboutToShow();
    EXPECT_TRUE(section->isVisible() && section->isEnabled());
    EXPECT_FALSE(baseline->isVisible());
    toc->SetFocusedNode(current);
    emit w->pmVSTeCTD->aboutToShow();
    EXPECT_TRUE(baseline->isVisible());
    EXPECT_TRUE(baseline->isEnabled());
    EXPECT_FALSE(section->isVisible());
    EXPECT_TRUE(outline->isVisible() && outline->isEnabled());

    baseline->trigger();
    const QString exported = out.filePath(DmParse->Current().ApplicationInfo->PhysicalFolderName);
    EXPECT_TRUE(QFileInfo(exported + "/index.xml").isFile());
    EXPECT_TRUE(QFileInfo(exported + "/m1/eu-regional.xml").isFile());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    outline->trigger(); // "No": without documents; "No": not opened
    EXPECT_TRUE(QFileInfo(out.filePath("toc.html")).size() > 100);
    EXPECT_EQ(messages.size(), 2);

    // The exported folder opens in the window as one sequence.
    w->OpenApplicationOrSequence(exported);
    EXPECT_EQ(DmParse->Current().BackboneInfoManager->BackboneType, btSubmission);
    EXPECT_GT(w->Navigation().TocTree()->TopLevelCount(), 0);
}
