// The filter commands with a stub host: a module button changes the trees' state, asks the host
// for the pictures of the buttons, the configuration file and the activity pass, and filters the
// host's table of contents; "All" of the category menu resets through the host and hides the
// view-mode panels.

#include "foundation/ModelEnums.h"
#include "parsing/ParseModule.h"
#include "trees/FillLazyNode.h"
#include "trees/FilterCommands.h"
#include "trees/TocDisplay.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeFilters.h"
#include "trees/TreeHost.h"
#include "trees/TreeOperations.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"
#include "support/SampleApplicationRead.h"
#include "support/TestParse.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace filtercommandshosttest {

// The window as the filter commands see it, recording what they ask of it.
class StubFilterHost : public TFilterCommandsHost {
public:
    QStringList steps;
    TVirtualStringTree* toc = nullptr;

    TVirtualStringTree* TocTree() const override { return toc; }
    TVirtualStringTree* SequenceTree() const override { return nullptr; }
    QString Region() const override { return QStringLiteral("us"); }
    void WriteConfig() override { steps << "write config"; }
    void SetFilterSettingsBtnStatus(bool On) override { steps << (On ? "filter on" : "filter off"); }
    void UpdateModuleFilterButtons() override { steps << "module buttons"; }
    void ResetToCurrentView() override { steps << "current view"; }
    void ResetAllFilters() override { steps << "reset filters"; }
    void ActivityFilters(bool Full) override { steps << (Full ? "activities, full" : "activities"); }
    void ShowViewMode(const QString& Category) override { steps << "view mode '" + Category + "'"; }
    bool SequencesInFront() const override { return false; }
};

// The sample US application's table of contents with its current view filled, the trees' state
// after an open and the filter commands over them.
class FilterCommandsHostTest : public ::testing::Test, protected testsupport::SampleApplicationRead {
protected:
    TVirtualStringTree* toc = new TVirtualStringTree(&window);
    StubFilterHost host;
    std::unique_ptr<TFilterCommands> filters;
    TVirtualNode* module2 = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(ReadSampleApplication());
        SetTreesStateOfAnOpen();
        toc->setObjectName(QStringLiteral("VSTeCTDTOC"));
        toc->SetDisplay(display);
        AddApplicationToTreeView(parse.Document(), toc, nullptr);
        TVirtualNode* current = FindCurrentViewNode(toc);
        ASSERT_NE(current, nullptr);
        FillLazyNode(parse.Document(), toc, current);
        for (const auto& child : current->Children)
            if (child->Data.NodeType == ntSection && child->Data.SectionInfo
                && child->Data.SectionInfo->TagName.startsWith(QLatin1String("m2")))
                module2 = child.get();
        ASSERT_NE(module2, nullptr);
        ASSERT_TRUE(toc->IsVisible(module2));
        host.toc = toc;
        filters = std::make_unique<TFilterCommands>(window, host, nullptr);
    }
    void TearDown() override
    {
        filters.reset();
        ForgetSampleApplication();
    }
};

TEST_F(FilterCommandsHostTest, AModuleButtonFiltersTheHostsTreeAndAsksTheHostForTheRest)
{
    filters->ModuleButtonClick(2);
    EXPECT_TRUE(window.GlobalFilter.Module2Filter);
    EXPECT_TRUE(window.GlobalFilter.Filtered);
    EXPECT_EQ(host.steps, (QStringList{"filter on", "module buttons", "write config", "activities"}));
    EXPECT_FALSE(toc->IsVisible(module2));

    host.steps.clear();
    filters->ModuleButtonClick(2);
    EXPECT_FALSE(window.GlobalFilter.Module2Filter);
    EXPECT_FALSE(window.GlobalFilter.Filtered);
    EXPECT_EQ(host.steps, (QStringList{"filter off", "module buttons", "write config", "activities"}));
    EXPECT_TRUE(toc->IsVisible(module2));
}

TEST_F(FilterCommandsHostTest, AllOfTheCategoryMenuResetsThroughTheHostAndHidesTheViewMode)
{
    window.FilteredSectionsNameList << QStringLiteral("m2-3-qos");
    QAction* all = filters->ShowAllAction();
    ASSERT_TRUE(filters->Menu()->actions().contains(all));
    all->trigger();
    EXPECT_EQ(host.steps,
              (QStringList{"current view", "reset filters", "filter off", "module buttons", "write config",
                           "activities", "view mode ''"}));
    EXPECT_TRUE(window.FilteredSectionsNameList.isEmpty());
    EXPECT_TRUE(all->isChecked());
}

} // namespace filtercommandshosttest
