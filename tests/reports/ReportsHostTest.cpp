// The reports controller with a stub host: the study list asks the host to take the request or
// to show the study page first, the lists are headed with the host's display text, and locating
// a section shows the host's sequence page.

#include "parsing/ParseModule.h"
#include "reports/ReportsController.h"
#include "reports/USectionAttrList.h"
#include "reports/UStudyList.h"
#include "trees/TocDisplay.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeHost.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"
#include "support/SampleApplicationRead.h"
#include "support/StubServices.h"
#include "support/TestParse.h"
#include "support/TestSupport.h"

#include <QDialog>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace reportshosttest {

// The window as the reports see it, recording what they ask of it.
class StubReportsHost : public TReportsHost {
public:
    QStringList steps;
    bool takesStudyList = false; // what RequestStudyList answers
    bool studyView = true; // what ShowStudyPage answers
    TVirtualStringTree* trees[tkNeeS + 1] = {}; // what Tree answers, by kind

    QString AppDisplayInfo() const override { return QStringLiteral("Exampla 123456"); }
    TVirtualStringTree* Tree(TTreeKind Which) const override { return trees[Which]; }
    void ShowSequencePage() override { steps << "sequence page"; }
    bool ShowStudyPage() override
    {
        steps << "study page";
        return studyView;
    }
    bool RequestStudyList() override
    {
        steps << "request study list";
        return takesStudyList;
    }
};

// The sample US application in a table-of-contents tree, and the reports over it; the report
// windows are caught instead of being shown.
class ReportsHostTest : public ::testing::Test, protected testsupport::SampleApplicationRead {
protected:
    testsupport::StubServices services{&parse.Catalog(), &hub};
    TVirtualStringTree* toc = new TVirtualStringTree(&window);
    TVirtualStringTree* sequences = new TVirtualStringTree(&window);
    TVirtualStringTree* studies = new TVirtualStringTree(&window);
    StubReportsHost host;
    std::unique_ptr<TReportsController> reports;
    QStringList shown; // the report windows shown, by class
    QString heading; // the heading of the last one

    void SetUp() override
    {
        ASSERT_TRUE(ReadSampleApplication());
        hub.Replace(parse.Shared());
        toc->SetDisplay(display);
        AddApplicationToTreeView(parse.Document(), toc, nullptr);
        ASSERT_GT(toc->TopLevelCount(), 0);
        host.trees[tkToc] = toc;
        host.trees[tkSequences] = sequences;
        host.trees[tkStudyOutline] = studies;
        reports = std::make_unique<TReportsController>(services, host, &window);
        reports->ShowModal = [this](QDialog& window) {
            if (auto* list = dynamic_cast<TFrmStudyList*>(&window)) {
                shown << "study list";
                heading = list->DisplayCaption;
            } else if (auto* attributes = dynamic_cast<TFrmSectionAttr*>(&window)) {
                shown << "section attributes";
                heading = attributes->DisplayInfo;
                // The user locates a section from the list.
                emit attributes->sectionLocateRequested(nullptr);
            } else {
                shown << window.metaObject()->className();
            }
        };
    }
    void TearDown() override
    {
        reports.reset();
        ForgetSampleApplication();
    }
};

TEST_F(ReportsHostTest, TheStudyListIsTakenByTheHostOrFollowsItsStudyPage)
{
    const struct {
        const char* name;
        bool takes;
        bool studyView;
        QStringList steps;
        QStringList shown;
    } cases[] = {
        {"the host takes the request", true, true, {"request study list"}, {}},
        {"no study view", false, false, {"request study list", "study page"}, {}},
        {"the list at once", false, true, {"request study list", "study page"}, {"study list"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.steps.clear();
        shown.clear();
        heading.clear();
        host.takesStudyList = c.takes;
        host.studyView = c.studyView;
        reports->DisplayStudyList1Click();
        EXPECT_EQ(host.steps, c.steps);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(heading, c.shown.isEmpty() ? QString() : QStringLiteral("Exampla 123456"));
    }
}

TEST_F(ReportsHostTest, TheSectionAttributesAreHeadedByTheHostAndLocateOnItsSequencePage)
{
    reports->ListofSectionAttributes1Click();
    EXPECT_EQ(shown, QStringList{"section attributes"});
    EXPECT_EQ(heading, "Exampla 123456");
    EXPECT_EQ(host.steps, QStringList{"sequence page"});
}

} // namespace reportshosttest
