// Cancelling the open of a large application as the user does it while the loading window shows:
// its Cancel button, Esc, or closing the main window. The open stops the work it was doing:
// cancelled while the folder is read, no further sequence is read and the window still shows the
// application it showed before, untouched; cancelled while the table of contents is built, no
// further part of it joins the tree (at most the one being handed over), and the window shows no
// folder and keeps nothing of the half-built one. Nothing is told but one log line, what else the
// user clicked meanwhile went nowhere, and the next open reads everything. An open asked for while
// another one runs ends with that folder shown whole. (How soon the window is idle again after
// the Cancel is measured by bench_cancel_open.)

#include "EctdGenerator.h"
#include "foundation/LangModule.h"
#include "common/Paths.h"
#include "common/widgets/UTalveraMessageBox.h"
#include "foundation/widgets/uLoading.h"
#include "foundation/widgets/uOpenSubmErrorInfo.h"
#include "parsing/ParseModule.h"
#include "shell/UMain.h"
#include "shell/WindowLookup.h"
#include "support/MainWindowFixture.h"
#include "support/TestSupport.h"
#include "trees/NavigationPane.h"
#include "trees/VirtualTree.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using testsupport::ReadFile;
using testsupport::ScopedEnv;

// This file's own helpers and tests, apart from those of the files compiled with it.
namespace open_cancel_test {

namespace {

constexpr int kSequences = 40;

enum class Moment {
    WhileReading, // some sequences read, more to come
    WhileBuildingTheTree, // every sequence read, the current view being merged
    WhileAddingRows, // the current view's top sections shown, some with their rows, more to come
};
enum class Road { CancelButton, EscapeOnTheMainWindow, EscapeOnTheLoadingWindow, ClosingTheMainWindow };

struct CancelCase {
    const char* name;
    Moment moment;
    Road road;
};
void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

QStringList logLines(const QString& userDir)
{
    QStringList out;
    const QString logs = userDir + "/Brinmoor/TalveraCorvaneZ533/logs";
    for (const QString& f : QDir(logs).entryList(QDir::Files))
        out += QString::fromUtf8(ReadFile(logs + "/" + f)).split("\r\n", Qt::SkipEmptyParts);
    return out;
}

int cancelLines(const QStringList& lines)
{
    int n = 0;
    for (const QString& l : lines)
        if (l.contains("was cancelled")) ++n;
    return n;
}

class CancelledOpen : public testsupport::MainWindowFixture, public ::testing::WithParamInterface<CancelCase> {
protected:
    static inline std::unique_ptr<QTemporaryDir> s_data;
    static QString applicationFolder() { return s_data->filePath("app"); }
    // A small application, shown before the large one is opened.
    static QString smallFolder() { return s_data->filePath("small"); }
    static int smallSequences() { return int(ectdgen::SmallApplication("us", "3.3").sequences.size()); }

    // One large application for every case: reading and merging it take many turns of the
    // event loop.
    static void SetUpTestSuite()
    {
        s_data = std::make_unique<QTemporaryDir>();
        ectdgen::WriteOptions options;
        options.dtdDir = testsupport::DtdDir();
        const auto written =
            ectdgen::WriteApplication(ectdgen::LargeApplication(kSequences, 12000), applicationFolder(), options);
        ASSERT_TRUE(written.ok) << written.error.toStdString();
        const auto small = ectdgen::WriteApplication(ectdgen::SmallApplication("us", "3.3"), smallFolder(), options);
        ASSERT_TRUE(small.ok) << small.error.toStdString();
    }
    static void TearDownTestSuite() { s_data.reset(); }

    QStringList questions; // message boxes shown
    int folderDialogs = 0;

    void SetUp() override
    {
        MainWindowFixture::SetUp();
        SetMessageDlgPresenter([this](const QString& msg, const QString&, TMsgDlgType, const TMsgDlgButtons&) {
            questions << msg;
            return int(mrOk);
        });
        SetFolderDialogPresenter([this](const QString&, QString&) {
            ++folderDialogs;
            return false;
        });
    }
    void TearDown() override
    {
        SetFolderDialogPresenter({});
        MainWindowFixture::TearDown();
    }
    // The window with an empty command line, not shown yet.
    std::unique_ptr<TFrmMain> window() { return createWindow(); }
};

// Whether the current view of the table of contents shows its top sections, some of them with
// their rows and some still without.
bool addingRows(TVirtualStringTree* toc)
{
    TVirtualNode* app = toc->GetFirst();
    if (!app) return false;
    for (const auto& current : app->Children) {
        if (current->Data.NodeType != ntCurrent) continue;
        int sections = 0, withRows = 0;
        for (const auto& c : current->Children) {
            if (c->Data.NodeType != ntSection) continue;
            ++sections;
            if (c->ChildCount() > 0) ++withRows;
        }
        return withRows > 0 && withRows < sections;
    }
    return false;
}

// The rows of a tree, and the nodes themselves: a tree built again has other nodes.
std::vector<TVirtualNode*> treeNodes(TVirtualStringTree* tree)
{
    std::vector<TVirtualNode*> nodes;
    for (TVirtualNode* n = tree->GetFirst(); n; n = TVirtualStringTree::GetNext(n)) nodes.push_back(n);
    return nodes;
}

} // namespace

TEST_P(CancelledOpen, StopsItsWorkAndTheNextOpenReadsEverything)
{
    const CancelCase& c = GetParam();
    auto w = window();
    w->show();
    TFrmLoading* loading = Services(*w).LoadingWindow();
    TVirtualStringTree* toc = Named<TVirtualStringTree>(*w, "VSTeCTDTOC");
    ASSERT_NE(toc, nullptr);

    // A whole open (after the cancelled one, or before it when the window goes).
    auto openWhole = [&] {
        w->OpenApplicationOrSequence(applicationFolder());
        EXPECT_EQ(FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionCount(), kSequences)
            << logLines(user.path()).join('\n').toStdString();
        EXPECT_EQ(FrmMain->ShownApplication()->BackboneInfoManager->BackboneType, btApplication);
        EXPECT_NE(toc->GetFirst(), nullptr);
    };
    if (c.road == Road::ClosingTheMainWindow) {
        openWhole();
    } else if (c.moment == Moment::WhileReading) {
        w->OpenApplicationOrSequence(smallFolder());
        ASSERT_EQ(FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionCount(), smallSequences());
    }
    // What the window shows before the open that is cancelled.
    const std::shared_ptr<TOpenedApplication> shownBefore = FrmMain->ShownDocument();
    const int sequencesBefore = shownBefore->ApplicationInfo->GetSubmissionCount();
    const std::vector<TVirtualNode*> tocBefore = treeNodes(toc);
    questions.clear();
    warningWindows.clear();
    const int cancelLinesBefore = cancelLines(logLines(user.path()));

    // The user acts once the loading window offers Cancel and the open has come to the moment.
    bool asked = false;
    bool cancelOffered = false;
    // What the open did after the Cancel: the furthest sequence the loading window counted, and
    // how many times rows joined the table of contents.
    int sequencesCounted = 0;
    int joinsAfterCancel = 0;
    QObject::connect(loading->Progress, &QProgressBar::valueChanged,
                     [&](int value) { sequencesCounted = std::max(sequencesCounted, value); });
    const QMetaObject::Connection joins =
        QObject::connect(toc->Model(), &QAbstractItemModel::rowsInserted, [&] { joinsAfterCancel += asked ? 1 : 0; });
    // A fill the Cancel cut short is no fill: no cross-reference run or filter pass follows it.
    auto* pane = w->findChild<TNavigationPane*>();
    ASSERT_NE(pane, nullptr);
    int fillsTold = 0;
    const QMetaObject::Connection filledViews =
        QObject::connect(pane, &TNavigationPane::currentViewFilled, [&] { ++fillsTold; });
    const QMetaObject::Connection filledNodes =
        QObject::connect(pane, &TNavigationPane::nodeFilled, [&] { ++fillsTold; });
    std::weak_ptr<TOpenedApplication> halfRead;
    // The moment is looked for at each turn of the event loop the open serves, and, for the rows
    // being added, as each part joins: a short phase might otherwise pass between two turns.
    const auto act = [&] {
        if (asked || !loading->isVisible()) return;
        // While reading, the loading window counts the sequences read.
        bool due = false;
        if (c.moment == Moment::WhileReading)
            due = loading->Progress->isVisible() && loading->Progress->value() >= 3
                && loading->Progress->value() < kSequences;
        else if (FrmMain->ShownDocument() != shownBefore && toc->GetFirst() != nullptr)
            due = c.moment == Moment::WhileBuildingTheTree || addingRows(toc);
        if (!due) return;
        cancelOffered = loading->btnCancel->isVisible() && loading->btnCancel->isEnabled();
        if (c.moment == Moment::WhileReading) {
            // The window still shows what it showed: the folder being read is not in it.
            EXPECT_EQ(FrmMain->ShownDocument(), shownBefore);
            EXPECT_EQ(treeNodes(toc), tocBefore);
        }
        halfRead = FrmMain->ShownDocument();
        // A click on the window being filled goes nowhere.
        QTest::mouseClick(Named<QToolButton>(*w, "btnOpen"), Qt::LeftButton);
        asked = true;
        switch (c.road) {
        case Road::CancelButton:
            QTest::mouseClick(loading->btnCancel, Qt::LeftButton);
            break;
        case Road::EscapeOnTheMainWindow:
            QTest::keyClick(w.get(), Qt::Key_Escape);
            break;
        case Road::EscapeOnTheLoadingWindow:
            QTest::keyClick(loading, Qt::Key_Escape);
            break;
        case Road::ClosingTheMainWindow:
            w->close();
            break;
        }
    };
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, act);
    const QMetaObject::Connection rowsJoin = QObject::connect(toc->Model(), &QAbstractItemModel::rowsInserted, [&] {
        if (c.moment == Moment::WhileAddingRows) act();
    });
    poll.start();
    w->OpenApplicationOrSequence(applicationFolder());
    poll.stop();
    QObject::disconnect(joins);
    QObject::disconnect(rowsJoin);
    QObject::disconnect(filledViews);
    QObject::disconnect(filledNodes);

    ASSERT_TRUE(asked) << "the moment came while the open ran";
    EXPECT_TRUE(cancelOffered) << "the loading window showed its Cancel";

    if (c.moment == Moment::WhileReading) {
        // The application shown before, as it was.
        EXPECT_EQ(FrmMain->ShownDocument(), shownBefore);
        EXPECT_EQ(FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionCount(), sequencesBefore);
        EXPECT_FALSE(tocBefore.empty());
        EXPECT_EQ(treeNodes(toc), tocBefore) << "the table of contents was not touched";
        // The read took no further sequence: it never came to the last one.
        EXPECT_LT(sequencesCounted, kSequences - 1) << "the read went on after the Cancel";
        EXPECT_EQ(joinsAfterCancel, 0);
    } else {
        // The build stopped: no part of the table of contents joined after the one being handed
        // over when the Cancel came.
        EXPECT_LE(joinsAfterCancel, 1) << "the build went on after the Cancel";
        // No folder open, nothing kept of the half-built one (freed on a thread of its own).
        EXPECT_TRUE(testsupport::SpinUntil([&] { return halfRead.expired(); }, 30000))
            << "the half-read model is freed";
        EXPECT_EQ(FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionCount(), 0);
        EXPECT_EQ(FrmMain->ShownApplication()->BackboneInfoManager->BackboneType, btNone);
        for (TVirtualStringTree* tree : w->findChildren<TVirtualStringTree*>())
            EXPECT_EQ(tree->GetFirst(), nullptr) << tree->objectName().toStdString();
    }
    EXPECT_EQ(fillsTold, 0) << "the cut-short fill was told as done";
    EXPECT_FALSE(FrmMain->ShownDocument()->OpenStopped()) << "the application shown is not the stopped open's";
    EXPECT_FALSE(w->OpenFolder().IsOpening());
    EXPECT_FALSE(loading->isVisible());
    EXPECT_EQ(Named<QLabel>(*w, "RzStatusPane1")->text(), "");

    // Told in one log line, nowhere else; the click on Open did nothing.
    EXPECT_TRUE(questions.isEmpty()) << questions.join('\n').toStdString();
    EXPECT_TRUE(warningWindows.isEmpty()) << warningWindows.join('\n').toStdString();
    EXPECT_EQ(cancelLines(logLines(user.path())), cancelLinesBefore + 1);
    EXPECT_EQ(folderDialogs, 0);

    if (c.road == Road::ClosingTheMainWindow) {
        // The close asked for during the open happens once it has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 5000);
    } else {
        EXPECT_TRUE(w->isVisible());
        openWhole();
        EXPECT_EQ(cancelLines(logLines(user.path())), cancelLinesBefore + 1);
    }
}

// Another open arrives while the large application is read, while its table of contents is built,
// or while its rows are added (the way a new hand-off package or a timer's open reaches the
// window): the first open stops, and the window ends showing the second application whole,
// nothing of the first.
TEST_F(CancelledOpen, ASecondOpenWhileOneRunsEndsWithTheSecondApplicationShownWhole)
{
    for (const Moment moment : {Moment::WhileReading, Moment::WhileBuildingTheTree, Moment::WhileAddingRows}) {
        SCOPED_TRACE(int(moment));
        auto w = window();
        w->show();
        TFrmLoading* loading = Services(*w).LoadingWindow();
        TVirtualStringTree* toc = Named<TVirtualStringTree>(*w, "VSTeCTDTOC");
        ASSERT_NE(toc, nullptr);
        const int cancelLinesBefore = cancelLines(logLines(user.path()));
        const std::shared_ptr<TOpenedApplication> shownBefore = FrmMain->ShownDocument();

        bool asked = false;
        const auto act = [&] {
            if (asked || !loading->isVisible()) return;
            bool due = false;
            if (moment == Moment::WhileReading)
                due = loading->Progress->isVisible() && loading->Progress->value() >= 3
                    && loading->Progress->value() < kSequences;
            else if (FrmMain->ShownDocument() != shownBefore && toc->GetFirst() != nullptr)
                due = moment == Moment::WhileBuildingTheTree || addingRows(toc);
            if (!due) return;
            asked = true;
            const std::shared_ptr<TOpenedApplication> shownThen = FrmMain->ShownDocument();
            w->OpenApplicationOrSequence(smallFolder());
            // Queued behind the open that runs: nothing of the second is shown yet.
            EXPECT_EQ(FrmMain->ShownDocument(), shownThen);
        };
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, act);
        const QMetaObject::Connection rowsJoin = QObject::connect(toc->Model(), &QAbstractItemModel::rowsInserted, [&] {
            if (moment == Moment::WhileAddingRows) act();
        });
        poll.start();
        w->OpenApplicationOrSequence(applicationFolder());
        poll.stop();
        QObject::disconnect(rowsJoin);
        ASSERT_TRUE(asked) << "the second open came while the first ran";

        EXPECT_EQ(FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionCount(), smallSequences());
        EXPECT_EQ(paths::WithTrailingSlash(FrmMain->ShownApplication()->BackboneInfoManager->BackbonePath),
                  paths::WithTrailingSlash(smallFolder()));
        for (TSubmissionInfo* s : FrmMain->ShownApplication()->ApplicationInfo->GetSubmissionList())
            EXPECT_TRUE(s->BackboneInfo && s->BackboneInfo->BackboneUrl.startsWith(smallFolder()))
                << "a sequence of the first folder is shown";
        // Its table of contents stands, and holds nothing of the large application.
        const std::vector<TVirtualNode*> nodes = treeNodes(toc);
        ASSERT_FALSE(nodes.empty());
        for (TVirtualNode* n : nodes) {
            if (n->Data.SubmInfo && n->Data.SubmInfo->BackboneInfo) {
                EXPECT_TRUE(n->Data.SubmInfo->BackboneInfo->BackboneUrl.startsWith(smallFolder()));
            }
        }
        EXPECT_FALSE(loading->isVisible());
        EXPECT_FALSE(FrmMain->ShownDocument()->OpenStopped()) << "the second open was not stopped with the first";
        EXPECT_TRUE(questions.isEmpty()) << questions.join('\n').toStdString();
        EXPECT_EQ(cancelLines(logLines(user.path())), cancelLinesBefore + 1) << "the first open was cancelled";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Roads, CancelledOpen,
    ::testing::Values(
        CancelCase{"cancel_button_while_reading", Moment::WhileReading, Road::CancelButton},
        CancelCase{"cancel_button_while_building_the_tree", Moment::WhileBuildingTheTree, Road::CancelButton},
        CancelCase{"cancel_button_while_adding_rows", Moment::WhileAddingRows, Road::CancelButton},
        CancelCase{"escape_on_the_main_window_while_reading", Moment::WhileReading, Road::EscapeOnTheMainWindow},
        CancelCase{"escape_on_the_loading_window_while_building_the_tree", Moment::WhileBuildingTheTree,
                   Road::EscapeOnTheLoadingWindow},
        CancelCase{"closing_the_main_window_while_reading", Moment::WhileReading, Road::ClosingTheMainWindow}),
    [](const ::testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

} // namespace open_cancel_test
