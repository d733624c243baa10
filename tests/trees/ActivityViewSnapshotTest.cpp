// The regulatory activity view as the user meets it on a generated application of two activities:
// each group's tree expanded to its last row, every row written out with its text, pictures,
// lifecycle status and whether it is shown, and compared with the recorded rows of
// tests/trees/data/activity-view-<region>.txt. A change in how the activities' views are built
// must not change a single row.
//
// CORVANE_RECORD_VIEWS=1 writes the files anew instead of comparing (only when the view is
// meant to change).

#include "parsing/Lifecycle.h"
#include "parsing/ParseModule.h"
#include "support/SampleApplicationRead.h"
#include "support/TestParse.h"
#include "support/TestSupport.h"
#include "trees/ActivityView.h"
#include "trees/FilterCommands.h"
#include "trees/TocDisplay.h"
#include "trees/TreeExpansion.h"
#include "trees/TreeFilters.h"
#include "trees/TreeBuilding.h"
#include "trees/TreeHost.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <vector>

// This file's own helpers and tests, apart from those of the files compiled with it.
namespace activity_view_snapshot_test {

namespace {

struct ViewCase {
    const char* region;
    const char* version;
};

void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.region << " " << c.version; }

// A generated application read and shown, and the activity page of a window over it.
class ActivityViews : public ::testing::TestWithParam<ViewCase>, protected testsupport::SampleApplicationRead {
protected:
    void TearDown() override { ForgetSampleApplication(); }

    // Reads `app` with the trees' state of an open; false when it could not be written.
    bool read(const ectdgen::ApplicationDescription& app)
    {
        if (!ReadApplication(app, true)) return false;
        SetTreesStateOfAnOpen();
        window.resize(400, 600);
        return true;
    }
    // The activity page in the window, shown.
    TActivityView& activityPage()
    {
        auto* page = new QWidget(&window);
        auto* instruction = new QLabel(QStringLiteral("instruction"), page);
        auto* button = new QToolButton(page);
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(button);
        layout->addWidget(instruction);
        view = std::make_unique<TActivityView>(window, page, instruction, button, nullptr);
        window.show();
        return *view;
    }
    std::unique_ptr<TActivityView> view;
};

class ActivityViewSnapshot : public ActivityViews { };

// Twelve sequences in two activities: 0001-0005 name 0000, 0007-0011 name 0006.
ectdgen::ApplicationDescription twoActivities(const ViewCase& c)
{
    ectdgen::ApplicationDescription app =
        ectdgen::LargeApplication(12, 600, QString::fromLatin1(c.region), QString::fromLatin1(c.version));
    for (int s = 0; s < app.sequences.size(); ++s) {
        if (s == 0 || s == 6)
            app.sequences[s].relatedSequences.clear();
        else
            app.sequences[s].relatedSequences = {s < 6 ? QStringLiteral("0000") : QStringLiteral("0006")};
    }
    return app;
}

int depthOf(const TVirtualNode* n)
{
    int depth = 0;
    for (const TVirtualNode* p = n->Parent; p; p = p->Parent) ++depth;
    return depth;
}

// Expands every node of `tree`, filling the lazy ones as the view does.
void expandEveryNode(TVirtualStringTree* tree)
{
    for (int round = 0; round < 64; ++round) {
        std::vector<TVirtualNode*> closed;
        tree->Walk(nullptr, [&](TVirtualNode* n) {
            if (n->ChildCount() > 0 && !tree->IsExpanded(n)) closed.push_back(n);
        });
        if (closed.empty()) break;
        for (TVirtualNode* n : closed) tree->SetExpanded(n, true);
        QElapsedTimer t;
        t.start();
        do QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        while (IsTreeFilling(tree) && t.elapsed() < 60000);
    }
}

// Expands every node of `tree`, then writes out its rows.
QString expandedRows(TVirtualStringTree* tree)
{
    expandEveryNode(tree);
    QStringList rows;
    tree->Walk(nullptr, [&](TVirtualNode* n) {
        if (n->Staging) return;
        const TLeafInfo* leaf = n->Data.NodeType == ntLeaf ? n->Data.LeafInfo : nullptr;
        rows << QStringLiteral("%1%2 [%3/%4]%5%6")
                    .arg(QString(depthOf(n) * 2, QLatin1Char(' ')), tree->Display()->GetText(tree, n))
                    .arg(tree->Display()->GetStateImageIndex(tree, n, true))
                    .arg(tree->Display()->GetImageIndex(tree, n, true))
                    .arg(leaf ? QStringLiteral(" status %1 of %2")
                                    .arg(leaf->Status)
                                    .arg(leaf->SubmInfo ? leaf->SubmInfo->SequenceNumber : QStringLiteral("-"))
                              : QString())
                    .arg(n->Visible ? QString() : QStringLiteral(" hidden"));
    });
    return rows.join(QLatin1Char('\n'));
}

// What a view shows below its current-view node: each row's depth, text, lifecycle status and
// sequence, and whether it is shown (the pictures of the two trees differ).
QStringList rowsBelowCurrentNode(TVirtualStringTree* tree)
{
    expandEveryNode(tree);
    QStringList rows;
    TVirtualNode* current = nullptr;
    tree->Walk(nullptr, [&](TVirtualNode* n) {
        if (!current && n->Data.NodeType == ntCurrent) current = n;
    });
    if (!current) return rows;
    const int top = depthOf(current);
    tree->Walk(current, [&](TVirtualNode* n) {
        if (n == current || n->Staging) return;
        const TLeafInfo* leaf = n->Data.NodeType == ntLeaf ? n->Data.LeafInfo : nullptr;
        rows << QStringLiteral("%1%2%3%4")
                    .arg(QString((depthOf(n) - top) * 2, QLatin1Char(' ')), tree->Display()->GetText(tree, n))
                    .arg(leaf ? QStringLiteral(" status %1 of %2")
                                    .arg(leaf->Status)
                                    .arg(leaf->SubmInfo ? leaf->SubmInfo->SequenceNumber : QStringLiteral("-"))
                              : QString())
                    .arg(n->Visible ? QString() : QStringLiteral(" hidden"));
    });
    return rows;
}

} // namespace

class ActivityOfEverySequence : public ActivityViews { };

// An activity that holds every sequence of the application shows what the current view shows:
// the same merge, with the application's folder name (the US forms), regional version (the newest
// section names) and filters.
TEST_P(ActivityOfEverySequence, ShowsTheRowsOfTheCurrentView)
{
    ectdgen::ApplicationDescription app = ectdgen::LargeApplication(6, 300, QString::fromLatin1(GetParam().region),
                                                                    QString::fromLatin1(GetParam().version));
    for (int s = 0; s < app.sequences.size(); ++s)
        if (s == 0)
            app.sequences[s].relatedSequences.clear();
        else
            app.sequences[s].relatedSequences = {QStringLiteral("0000")};
    ASSERT_TRUE(read(app));
    ASSERT_EQ(parse.ApplicationInfo->GetSubmissionCount(), 6);

    // The table of contents' current view, filled and filtered as the navigation pane does.
    TVirtualStringTree toc(&window);
    toc.setObjectName("VSTeCTDTOC");
    toc.SetDisplay(display);
    testsupport::FillAndFilterOnExpansion(toc, window, parse.Document(), display.get());
    AddApplicationToTreeView(parse.Document(), &toc, nullptr);
    const QStringList currentView = rowsBelowCurrentNode(&toc);
    ASSERT_GT(currentView.size(), 300);

    TActivityView& view = activityPage();
    view.BuildActivityView(parse.ApplicationInfo->GetSubmissionBySequenceNum(QStringLiteral("0004")));
    TVirtualStringTree* tree = view.GetAVTreeInOpened();
    ASSERT_NE(tree, nullptr);
    const QStringList activityView = rowsBelowCurrentNode(tree);
    ASSERT_EQ(view.GroupActivity(view.OpenGroupIndex())->GetSubmissionCount(), 6);
    EXPECT_EQ(activityView.join(QLatin1Char('\n')).toStdString(), currentView.join(QLatin1Char('\n')).toStdString());
    view.Clear();
}

INSTANTIATE_TEST_SUITE_P(Regions, ActivityOfEverySequence,
                         ::testing::Values(ViewCase{"eu", "3.0.1"}, ViewCase{"us", "3.3"}, ViewCase{"ca", "2.2"}));

TEST_P(ActivityViewSnapshot, EveryGroupShowsTheRecordedRows)
{
    ASSERT_TRUE(read(twoActivities(GetParam())));
    ASSERT_EQ(parse.ApplicationInfo->GetSubmissionCount(), 12);
    TActivityView& view = activityPage();

    QString record;
    // The user asks for the activity of a sequence in the middle of each.
    for (const char* number : {"0003", "0008"}) {
        view.BuildActivityView(parse.ApplicationInfo->GetSubmissionBySequenceNum(QString::fromLatin1(number)));
        TVirtualStringTree* tree = view.GetAVTreeInOpened();
        ASSERT_NE(tree, nullptr) << number;
        record += QStringLiteral("== activity of %1: %2\n")
                      .arg(QString::fromLatin1(number), view.GroupCaption(view.OpenGroupIndex()));
        record += expandedRows(tree) + QLatin1Char('\n');
    }
    ASSERT_EQ(view.GroupCount(), 2);
    view.Clear();

    const QString file =
        testsupport::SourceDir() + QStringLiteral("/tests/trees/data/activity-view-%1.txt").arg(GetParam().region);
    testsupport::ExpectRecordedLines(file, record);
}

INSTANTIATE_TEST_SUITE_P(Regions, ActivityViewSnapshot,
                         ::testing::Values(ViewCase{"eu", "3.0.1"}, ViewCase{"us", "3.3"}));

} // namespace activity_view_snapshot_test
