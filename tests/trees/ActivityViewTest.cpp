// The regulatory activity view: which sequences form the activity of a sequence (EU envelopes,
// US 3.3 application sets), the activity's caption, the groups with their trees, and removing a
// group by its caption's popup.

#include "support/TestParse.h"
#include "parsing/ParseModule.h"
#include "support/TestSupport.h"
#include "parsing/Lifecycle.h"
#include "trees/ActivityView.h"
#include "trees/FilterCommands.h"
#include "trees/TreeFilters.h"
#include "trees/TreeHost.h"
#include "trees/VirtualTree.h"

#include "EctdGenerator.h"
#include "parsing/DisplayFormatting.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

class TestHost : public QWidget, public TTreeHost {
public:
    TestHost() : TTreeHost(&hub) { }
    // The application the host's trees show.
    TDocumentHub hub;
    bool handoff = false;
    bool IsHandoff() const override { return handoff; }
};

const QString kSummary = QStringLiteral("m2-common-technical-document-summaries/m2-3-quality-overall-summary");

const QString kLiterature = QStringLiteral("m3-quality/m3-3-literature-references");

// Each sequence has a summary (module 2) and a literature reference (module 3); the literature
// reference of 0002 replaces the one of 0000.
ectdgen::SequenceDescription sequence(const QString& number, const QStringList& related)
{
    ectdgen::SequenceDescription s;
    s.number = number;
    s.date = QStringLiteral("2024-01-%1").arg(number.toInt() + 1, 2, 10, QLatin1Char('0'));
    s.relatedSequences = related;
    ectdgen::LeafDescription leaf;
    leaf.section = kSummary;
    leaf.id = QStringLiteral("doc") + number;
    leaf.title = QStringLiteral("Summary of ") + number;
    ectdgen::LeafDescription literature;
    if (number == QLatin1String("0002")) {
        literature.operation = ectdgen::Operation::Replace;
        literature.modifiedId = QStringLiteral("lit0000");
        literature.modifiedSequence = QStringLiteral("0000");
    } else {
        literature.section = kLiterature;
        literature.title = QStringLiteral("Literature of ") + number;
    }
    literature.id = QStringLiteral("lit") + number;
    s.leaves = {leaf, literature};
    return s;
}

// 0000 <- 0001 <- 0002 (each names the one before it); 0003 <- 0004; 0005 and 0006 alone.
ectdgen::ApplicationDescription relatedApp(const QString& region, const QString& version)
{
    ectdgen::ApplicationDescription app;
    app.region = region;
    app.m1Version = version;
    app.applicationNumber =
        region == QLatin1String("eu") ? QStringLiteral("EMEA/H/C/001234") : QStringLiteral("123456");
    app.sequences = {sequence("0000", {}), sequence("0001", {"0000"}), sequence("0002", {"0001"}),
                     sequence("0003", {}), sequence("0004", {"0003"}), sequence("0005", {}),
                     sequence("0006", {})};
    return app;
}

struct OpenApp {
    testsupport::ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    QTemporaryDir dir;
    TestParse parse;
    bool ok = false;

    explicit OpenApp(const ectdgen::ApplicationDescription& description)
    {
        ectdgen::WriteOptions options;
        options.dtdDir = testsupport::DtdDir();
        const auto written = ectdgen::WriteApplication(description, dir.path(), options);
        EXPECT_TRUE(written.ok) << written.error.toStdString();
        parse.ReadApplicationFolder(dir.path());
        ok = written.ok && parse.ApplicationInfo && parse.ApplicationInfo->GetSubmissionCount() == 7;
    }

    TSubmissionInfo* seq(const char* number) const
    {
        return parse.ApplicationInfo->GetSubmissionBySequenceNum(QString::fromLatin1(number));
    }
};

QStringList members(const TApplicationInfo* activity)
{
    QStringList numbers;
    if (activity)
        for (const TSubmissionInfo* s : activity->GetSubmissionList()) numbers << s->SequenceNumber;
    numbers.sort();
    return numbers;
}

struct MembershipCase {
    const char* region;
    const char* version;
    const char* chosen;
    QStringList expected;
};

void PrintTo(const MembershipCase& c, std::ostream* os) { *os << c.region << " " << c.version << " " << c.chosen; }

class ActivityMembership : public ::testing::TestWithParam<MembershipCase> { };

} // namespace

// Members: the sequences S names, then every sequence pointing at a member or at S, until none
// joins; the members are the application's own sequence objects.
TEST_P(ActivityMembership, IsTheClosureOverRelatedSequences)
{
    const MembershipCase& c = GetParam();
    OpenApp o(relatedApp(QString::fromLatin1(c.region), QString::fromLatin1(c.version)));
    ASSERT_TRUE(o.ok);
    TSubmissionInfo* chosen = o.seq(c.chosen);
    ASSERT_NE(chosen, nullptr);
    const auto activity = MakeActivity(o.parse.Document(), *o.parse.ApplicationInfo, chosen);
    ASSERT_NE(activity, nullptr);
    EXPECT_EQ(members(activity.get()), c.expected);
    for (TSubmissionInfo* s : activity->GetSubmissionList())
        EXPECT_EQ(o.seq(s->SequenceNumber.toLatin1().constData()), s) << "not a copy";
    EXPECT_EQ(activity->Region, QString::fromLatin1(c.region));
}

// A sequence that is not one of the application's (read again, or of another application):
// members are still one per number, and what points at its number joins.
TEST(ActivityMembership, OfASequenceOutsideTheApplicationFollowsItsNumber)
{
    OpenApp o(relatedApp(QStringLiteral("eu"), QStringLiteral("3.0.1")));
    ASSERT_TRUE(o.ok);
    struct Case {
        const char* number;
        QStringList expected;
    };
    const Case cases[] = {
        {"0001", {"0001", "0002"}}, // 0002 names 0001
        {"0003", {"0003", "0004"}},
        {"0099", {"0099"}}, // a number nothing names
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        TSubmissionInfo outside;
        outside.Region = QStringLiteral("eu");
        outside.SequenceNumber = QString::fromLatin1(c.number);
        const TActivityLinks links(*o.parse.ApplicationInfo);
        const std::vector<TSubmissionInfo*> found = links.Members(&outside);
        QStringList numbers;
        for (const TSubmissionInfo* s : found) numbers << s->SequenceNumber;
        numbers.sort();
        EXPECT_EQ(numbers, c.expected);
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found.back(), &outside) << "the sequence itself joins last, not the application's of its number";
    }
}

INSTANTIATE_TEST_SUITE_P(EuAndUs, ActivityMembership,
                         ::testing::Values(
                             // EU: the related-sequence lists of the envelopes.
                             MembershipCase{"eu", "3.0.1", "0000", {"0000", "0001", "0002"}},
                             MembershipCase{"eu", "3.0.1", "0001", {"0000", "0001", "0002"}},
                             // 0002 names 0001; nothing names 0002, and what 0001 names is not followed.
                             MembershipCase{"eu", "3.0.1", "0002", {"0001", "0002"}},
                             MembershipCase{"eu", "3.0.1", "0004", {"0003", "0004"}},
                             MembershipCase{"eu", "3.0.1", "0005", {"0005"}},
                             // US 3.3: the submission identifiers of the application sets; 0001 names 0000, 0002
                             // names 0001.
                             MembershipCase{"us", "3.3", "0000", {"0000", "0001", "0002"}},
                             MembershipCase{"us", "3.3", "0001", {"0000", "0001", "0002"}},
                             MembershipCase{"us", "3.3", "0003", {"0003", "0004"}},
                             MembershipCase{"us", "3.3", "0006", {"0006"}}));

TEST(ActivityCaption, NamesTheLowestMemberWithItsDateAndType)
{
    struct Case {
        const char* region;
        const char* version;
        const char* chosen;
        const char* lowest;
        const char* keyText; // the key text of the lowest member, up to its sequence
    };
    const Case cases[] = {
        {"us", "3.3", "0001", "0000", "123456 - 0000"},
        {"us", "3.3", "0004", "0003", "123456 - 0003"},
        {"eu", "3.0.1", "0002", "0001", "- 0001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        OpenApp o(relatedApp(QString::fromLatin1(c.region), QString::fromLatin1(c.version)));
        ASSERT_TRUE(o.ok);
        const auto activity = MakeActivity(o.parse.Document(), *o.parse.ApplicationInfo, o.seq(c.chosen));
        QString hint;
        const QString caption = ActivityCaption(o.parse.Document(), *activity, &hint);
        const TSubmissionInfo* lowest = o.seq(c.lowest);
        EXPECT_EQ(hint, QString::fromLatin1(c.lowest));
        const TActivityKey key = ActivityKeyOf(o.parse.Document(), lowest);
        EXPECT_TRUE(key.Text.endsWith(QString::fromLatin1(c.keyText))) << key.Text.toStdString();
        const QString type = QLatin1String(c.region) == QLatin1String("eu")
            ? GetFormatEUSubmissionType(o.parse.Document(), lowest)
            : QStringLiteral("Original Application");
        const QString known =
            lowest->SubmissionDate.isEmpty() ? type : lowest->SubmissionDate + QLatin1Char(' ') + type;
        EXPECT_EQ(caption, key.Text + QStringLiteral(" <") + known + QLatin1Char('>'));
        EXPECT_FALSE(caption.contains("< ")) << caption.toStdString();
        EXPECT_FALSE(type.isEmpty());
    }
}

TEST(ActivityKey, AnEuSequenceWithoutEnvelopeHasAnEmptyKey)
{
    TSubmissionInfo s;
    s.Region = QStringLiteral("eu");
    s.SequenceNumber = QStringLiteral("0007");
    TestParse parse;
    EXPECT_TRUE(ActivityKeyOf(parse.Document(), &s).Text.isEmpty());
    s.Region = QStringLiteral("ca");
    s.SubmissionIdentifier = QStringLiteral("e123");
    EXPECT_EQ(ActivityKeyOf(parse.Document(), &s).Text, QStringLiteral("e123 - 0007"));
}

namespace {

struct Page {
    TestHost host;
    QWidget* page = new QWidget(&host);
    QLabel* instruction = new QLabel(QStringLiteral("instruction"), page);
    QToolButton* button = new QToolButton(page);
    std::unique_ptr<TActivityView> view;
    // The page over the application `app` (none: no application).
    explicit Page(const OpenApp* app = nullptr)
    {
        if (app) show(*app);
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(button);
        layout->addWidget(instruction);
        view = std::make_unique<TActivityView>(host, page, instruction, button, nullptr);
        host.resize(400, 600);
        host.show();
    }
    // The host shows the application open, with the filter state after an open: every
    // submission type shown.
    void show(const OpenApp& app)
    {
        host.hub.Replace(app.parse.Shared());
        host.GlobalFilter.SubmissionTypeFilters = GetAllSubmissionTypes(app.parse.Document());
    }
    QStringList captions() const
    {
        QStringList list;
        for (int i = 0; i < view->GroupCount(); ++i) list << view->GroupCaption(i);
        return list;
    }
    // The user's road: a right click on the group's caption, then the popup's command.
    void removeByPopup(int index)
    {
        QToolButton* header = view->GroupHeader(index);
        ASSERT_NE(header, nullptr);
        emit header->customContextMenuRequested(QPoint(2, 2));
        view->PMRemoveAVItem()->hide();
        view->RemovefromActivityView1()->trigger();
    }
};

QSet<QString> leafSequences(TVirtualStringTree* tree)
{
    QSet<QString> seen;
    tree->Walk(nullptr, [&](TVirtualNode* n) {
        if (n->Data.NodeType == ntLeaf && n->Data.LeafInfo && n->Data.LeafInfo->SubmInfo && n->Visible)
            seen << n->Data.LeafInfo->SubmInfo->SequenceNumber;
    });
    return seen;
}

} // namespace

TEST(ActivityGroups, EachGroupShowsTheCurrentViewOfItsOwnSequences)
{
    OpenApp o(relatedApp("eu", "3.0.1"));
    ASSERT_TRUE(o.ok);
    Page p(&o);
    EXPECT_TRUE(p.instruction->isVisible());
    EXPECT_FALSE(p.button->isEnabled());
    p.view->BuildActivityView(o.seq("0003"));
    ASSERT_EQ(p.view->GroupCount(), 1);
    EXPECT_FALSE(p.instruction->isVisible());
    EXPECT_TRUE(p.button->isEnabled());
    TVirtualStringTree* tree = p.view->GetAVTreeInOpened();
    ASSERT_EQ(tree, p.view->GroupTree(0));
    TVirtualNode* root = tree->GetFirst();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Data.NodeType, ntCurrent);
    EXPECT_TRUE(tree->IsExpanded(root));
    EXPECT_EQ(leafSequences(tree), (QSet<QString>{"0003", "0004"}));
    EXPECT_TRUE(tree->Display()->GetText(tree, root).contains(QStringLiteral("0003")));
    QStringList shown = p.view->SequenceInAVList();
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"0003", "0004"}));

    // A sequence already shown opens its group and builds nothing.
    p.view->BuildActivityView(o.seq("0000"));
    ASSERT_EQ(p.view->GroupCount(), 2);
    EXPECT_EQ(p.view->OpenGroupIndex(), 1);
    EXPECT_EQ(leafSequences(p.view->GroupTree(1)), (QSet<QString>{"0000", "0001", "0002"}));
    p.view->BuildActivityView(o.seq("0004"));
    EXPECT_EQ(p.view->GroupCount(), 2);
    EXPECT_EQ(p.view->OpenGroupIndex(), 0);

    // The cumulative switch follows the open group.
    p.button->click();
    EXPECT_EQ(p.host.AVViewType, vtCumulativeView);
    EXPECT_TRUE(p.button->isChecked());
    p.view->OpenGroup(1);
    EXPECT_EQ(p.host.AVViewType, vtCurrentView);
    p.view->OpenGroup(0);
    EXPECT_EQ(p.host.AVViewType, vtCumulativeView);
}

// The merged view the table of contents kept for the exports stays as it was when an activity's
// view is built: the activity's own merge, of which its view keeps nothing, is dropped apart.
TEST(ActivityGroups, BuildingAnActivityLeavesTheMergedViewKeptForTheExports)
{
    OpenApp o(relatedApp("eu", "3.0.1"));
    ASSERT_TRUE(o.ok);
    o.parse.ApplicationInfo->SaveMergedXMLToStream([] { return QByteArray("<kept-backbone/>"); });
    o.parse.ApplicationInfo->SaveMergedRegionalXMLToStream([] { return QByteArray("<kept-regional/>"); });
    Page p(&o);
    p.view->BuildActivityView(o.seq("0003"));
    p.view->BuildActivityView(o.seq("0000"));
    ASSERT_EQ(p.view->GroupCount(), 2);
    EXPECT_EQ(leafSequences(p.view->GroupTree(0)), (QSet<QString>{"0003", "0004"}));
    EXPECT_EQ(leafSequences(p.view->GroupTree(1)), (QSet<QString>{"0000", "0001", "0002"}));
    EXPECT_EQ(o.parse.ApplicationInfo->GetUnzippedBackboneStream(), QByteArray("<kept-backbone/>"));
    EXPECT_EQ(o.parse.ApplicationInfo->GetUnzippedRegionalStream(), QByteArray("<kept-regional/>"));
}

// Stopped while its sequences are merged (their files loaded and their regional files merged on
// threads of their own), a group shows no rows; once the stop is over, the group made again shows
// every member's.
TEST(ActivityGroups, AMergeStoppedMidwayShowsNoRowsAndTheNextBuildShowsThemAll)
{
    OpenApp o(relatedApp("eu", "3.0.1"));
    ASSERT_TRUE(o.ok);
    Page p(&o);
    // At the window's first turn once the group's fill has started (the loading window shows).
    QTimer::singleShot(0, &p.host, [&o] { o.parse.Stop = true; });
    p.view->BuildActivityView(o.seq("0001"));
    EXPECT_TRUE(o.parse.Document().OpenStopped());
    ASSERT_EQ(p.view->GroupCount(), 1);
    EXPECT_TRUE(leafSequences(p.view->GroupTree(0)).isEmpty());
    o.parse.Stop = false;
    p.removeByPopup(0);
    ASSERT_EQ(p.view->GroupCount(), 0);
    p.view->BuildActivityView(o.seq("0001"));
    ASSERT_EQ(p.view->GroupCount(), 1);
    EXPECT_EQ(leafSequences(p.view->GroupTree(0)), (QSet<QString>{"0000", "0001", "0002"}));
}

TEST(ActivityGroups, RemovingAGroupRemovesThatGroupOnly)
{
    OpenApp o(relatedApp("eu", "3.0.1"));
    ASSERT_TRUE(o.ok);
    Page p(&o);
    for (const char* s : {"0000", "0003", "0005"}) p.view->BuildActivityView(o.seq(s));
    const QStringList three = p.captions();
    ASSERT_EQ(three.size(), 3);

    p.removeByPopup(1);
    EXPECT_EQ(p.captions(), (QStringList{three[0], three[2]}));
    // A group made afterwards, then the former third group removed: the new one stays.
    p.view->BuildActivityView(o.seq("0006"));
    ASSERT_EQ(p.view->GroupCount(), 3);
    const QString added = p.view->GroupCaption(2);
    p.removeByPopup(1);
    EXPECT_EQ(p.captions(), (QStringList{three[0], added}));
    // Sequences once shown stay listed.
    EXPECT_TRUE(p.view->SequenceInAVList().contains(QStringLiteral("0003")));

    p.removeByPopup(0);
    p.removeByPopup(0);
    EXPECT_EQ(p.view->GroupCount(), 0);
    EXPECT_TRUE(p.instruction->isVisible());
    EXPECT_FALSE(p.button->isEnabled());
    EXPECT_EQ(p.view->GetAVTreeInOpened(), nullptr);
}

// A group's merged documents are freed on its activity's compressing thread after the fill.
// Removing the group while that still runs returns at once; the activity goes once the work ends
// (and, with the view itself gone first, the view waits for it rather than leave it behind).
TEST(ActivityGroups, RemovingAGroupDoesNotWaitForItsDocumentsToBeFreed)
{
    OpenApp o(relatedApp("eu", "3.0.1"));
    ASSERT_TRUE(o.ok);
    for (const bool viewGoesFirst : {false, true}) {
        SCOPED_TRACE(viewGoesFirst ? "the view goes while the work runs" : "the work ends first");
        Page p(&o);
        p.view->BuildActivityView(o.seq("0000"));
        p.view->BuildActivityView(o.seq("0003"));
        ASSERT_EQ(p.view->GroupCount(), 2);
        // Work on the first group's activity that runs until it is let go (or 20 s pass).
        std::atomic<bool> letGo = false;
        auto held = std::make_shared<int>(0);
        const std::weak_ptr<int> heldSeen = held;
        auto* activity = const_cast<TApplicationInfo*>(p.view->GroupActivity(0));
        activity->SaveMergedXMLToStream([&letGo, held = std::move(held)]() mutable {
            for (int i = 0; i < 2000 && !letGo; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            held.reset();
            return QByteArray();
        });
        QElapsedTimer removal;
        removal.start();
        p.removeByPopup(0);
        EXPECT_LT(removal.elapsed(), 5000);
        EXPECT_EQ(p.view->GroupCount(), 1);
        EXPECT_TRUE(p.view->MemoryReleasePending());
        EXPECT_FALSE(heldSeen.expired());
        // The other group goes as well.
        p.removeByPopup(0);
        EXPECT_EQ(p.view->GroupCount(), 0);
        EXPECT_TRUE(p.view->MemoryReleasePending());
        if (viewGoesFirst) {
            std::thread later([&letGo] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                letGo = true;
            });
            p.view.reset();
            EXPECT_TRUE(heldSeen.expired());
            later.join();
            continue;
        }
        letGo = true;
        QElapsedTimer waited;
        waited.start();
        while (p.view->MemoryReleasePending() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_FALSE(p.view->MemoryReleasePending());
        EXPECT_TRUE(heldSeen.expired());
    }
}

namespace activityviewtest {

// Work on an activity's compressing thread that runs until it is let go (or 20 s pass), as the
// freeing of a group's merged documents does; `held` goes when the work ends.
struct HeldActivityWork {
    std::atomic<bool> letGo = false;
    std::weak_ptr<int> held;

    explicit HeldActivityWork(const TApplicationInfo* activity)
    {
        auto owned = std::make_shared<int>(0);
        held = owned;
        const_cast<TApplicationInfo*>(activity)->SaveMergedXMLToStream([this, owned = std::move(owned)]() mutable {
            for (int i = 0; i < 2000 && !letGo; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            owned.reset();
            return QByteArray();
        });
    }
};

// The sequences whose leaves each group's tree shows, one sorted list per group, sorted.
QStringList sequencesByGroup(const TActivityView& view)
{
    QStringList groups;
    for (int i = 0; i < view.GroupCount(); ++i) {
        QStringList numbers = leafSequences(view.GroupTree(i)).values();
        numbers.sort();
        groups << numbers.join(QLatin1Char(' '));
    }
    groups.sort();
    return groups;
}

// Serves the window until the view has given the freed memory back (10 s at most).
bool releasedWhileServed(const TActivityView& view)
{
    QElapsedTimer waited;
    waited.start();
    while (view.MemoryReleasePending() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return !view.MemoryReleasePending();
}

} // namespace activityviewtest

// A group removed while its documents are still being freed, then the view cleared for a new
// open (the application it belonged to closed), or every group built again: the new groups show
// their rows at once, the removed group's activity goes once its work ends, and only then is the
// memory given back.
TEST(ActivityGroups, GroupsMadeWhileARemovedGroupIsStillFreedShowTheirRows)
{
    using activityviewtest::HeldActivityWork;
    for (const bool newOpen : {true, false}) {
        SCOPED_TRACE(newOpen ? "a new open" : "every group built again");
        auto first = std::make_unique<OpenApp>(relatedApp("eu", "3.0.1"));
        ASSERT_TRUE(first->ok);
        Page p(first.get());
        p.view->BuildActivityView(first->seq("0000"));
        p.view->BuildActivityView(first->seq("0003"));
        ASSERT_EQ(p.view->GroupCount(), 2);
        ASSERT_TRUE(activityviewtest::releasedWhileServed(*p.view));
        const QStringList before = p.captions();
        HeldActivityWork work(p.view->GroupActivity(0));
        const OpenApp* shown = first.get();
        std::unique_ptr<OpenApp> second;
        if (newOpen) {
            // What the open does first; then the former application goes.
            p.view->Clear();
            EXPECT_EQ(p.view->GroupCount(), 0);
            p.host.hub.Replace(nullptr);
            first.reset();
            second = std::make_unique<OpenApp>(relatedApp("us", "3.3"));
            ASSERT_TRUE(second->ok);
            shown = second.get();
            p.show(*second);
            p.view->BuildActivityView(second->seq("0004"));
            p.view->BuildActivityView(second->seq("0001"));
        } else {
            p.view->ReBuildActivityView();
            EXPECT_EQ(p.captions().size(), before.size());
            for (const QString& caption : before) EXPECT_TRUE(p.captions().contains(caption)) << caption.toStdString();
        }
        ASSERT_EQ(p.view->GroupCount(), 2);
        EXPECT_FALSE(work.held.expired()) << "the removed group's work was waited for";
        EXPECT_TRUE(p.view->MemoryReleasePending()) << "given back while documents are still being freed";
        const QStringList rows{QStringLiteral("0000 0001 0002"), QStringLiteral("0003 0004")};
        EXPECT_EQ(activityviewtest::sequencesByGroup(*p.view), rows);

        work.letGo = true;
        EXPECT_TRUE(activityviewtest::releasedWhileServed(*p.view));
        EXPECT_TRUE(work.held.expired());
        // The groups made meanwhile are untouched by its going.
        EXPECT_EQ(activityviewtest::sequencesByGroup(*p.view), rows);
        for (int i = 0; i < p.view->GroupCount(); ++i)
            for (const TSubmissionInfo* s : p.view->GroupActivity(i)->GetSubmissionList())
                EXPECT_EQ(shown->seq(s->SequenceNumber.toLatin1().constData()), s) << "not the shown application's";
    }
}

TEST(ActivityGroups, RebuildingKeepsEveryActivity)
{
    OpenApp o(relatedApp("us", "3.3"));
    ASSERT_TRUE(o.ok);
    Page p(&o);
    for (const char* s : {"0001", "0003"}) p.view->BuildActivityView(o.seq(s));
    const QStringList before = p.captions();
    p.view->ReBuildActivityView();
    QStringList after = p.captions();
    EXPECT_EQ(after.size(), 2);
    std::sort(after.begin(), after.end());
    QStringList sorted = before;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(after, sorted);
    p.view->Clear();
    EXPECT_EQ(p.view->GroupCount(), 0);
    EXPECT_TRUE(p.view->SequenceInAVList().isEmpty());
}

// ---- Filters, popup, "View this section only" ----

namespace {

// The module section `module` ("m2", "m3") right below the activity root.
TVirtualNode* moduleNode(TVirtualStringTree* tree, const char* module)
{
    TVirtualNode* root = tree ? tree->GetFirst() : nullptr;
    if (!root) return nullptr;
    for (const auto& child : root->Children)
        if (child->Data.NodeType == ntSection && child->Data.SectionInfo
            && child->Data.SectionInfo->TagName.startsWith(QLatin1String(module)))
            return child.get();
    return nullptr;
}

bool moduleShown(TVirtualStringTree* tree, const char* module)
{
    TVirtualNode* n = moduleNode(tree, module);
    return n && tree->IsVisible(n);
}

// The leaf whose ID is `id`.
TVirtualNode* leafNode(TVirtualStringTree* tree, const QString& id)
{
    TVirtualNode* found = nullptr;
    tree->Walk(nullptr, [&](TVirtualNode* n) {
        if (!found && n->Data.NodeType == ntLeaf && n->Data.LeafInfo && n->Data.LeafInfo->ID == id) found = n;
    });
    return found;
}

// The window around the activity page as the filter commands see it: no table of contents or
// sequence tree; the passes over the activity view and the module buttons as the window has them.
class ActivityFilterHost : public TFilterCommandsHost {
public:
    ActivityFilterHost(TTreeHost& State, TActivityView& View) : m_state(State), m_view(View) { }
    TVirtualStringTree* TocTree() const override { return nullptr; }
    TVirtualStringTree* SequenceTree() const override { return nullptr; }
    QString Region() const override { return QString(); }
    void WriteConfig() override { }
    void SetFilterSettingsBtnStatus(bool) override { }
    void UpdateModuleFilterButtons() override
    {
        const TGlobalFilter& f = m_state.GlobalFilter;
        const bool hidden[5] = {f.Module1Filter, f.Module2Filter, f.Module3Filter, f.Module4Filter, f.Module5Filter};
        m_view.ShowModuleFilters(hidden, {});
    }
    void ResetToCurrentView() override { }
    void ResetAllFilters() override { }
    void ActivityFilters(bool Full) override { m_view.DoAllAVFilters(Full); }
    void ShowViewMode(const QString&) override { }
    bool SequencesInFront() const override { return false; }

private:
    TTreeHost& m_state;
    TActivityView& m_view;
};

// The page with the filter commands wired as the window wires them.
struct FilteredPage : Page {
    ActivityFilterHost filterHost{host, *view};
    TFilterCommands filters{host, filterHost, nullptr};
    explicit FilteredPage(const OpenApp* app = nullptr) : Page(app)
    {
        QObject::connect(view.get(), &TActivityView::moduleButtonClicked, &filters,
                         [this](int tag) { filters.ModuleButtonClick(tag); });
    }
    // The user's road to a popup item: focus the node, right-click the tree, pick the item.
    QAction* popupOn(TVirtualStringTree* tree, TVirtualNode* node, TActivityPopupItem item)
    {
        tree->SetFocusedNode(node);
        emit tree->customContextMenuRequested(QPoint(2, 2));
        view->PMActivityView()->hide();
        return view->PopupItem(item);
    }
};

} // namespace

// The module buttons filter the open group's tree at once and a closed group's tree when it is
// opened; the buttons show the module flags.
TEST(ActivityFilters, ModuleButtonsFilterEveryGroupOfEuAndUsApplications)
{
    for (const char* region : {"eu", "us"}) {
        SCOPED_TRACE(region);
        OpenApp o(
            relatedApp(QString::fromLatin1(region), QLatin1String(region) == QLatin1String("eu") ? "3.0.1" : "3.3"));
        ASSERT_TRUE(o.ok);
        FilteredPage p(&o);
        p.view->BuildActivityView(o.seq("0001"));
        p.view->BuildActivityView(o.seq("0004"));
        ASSERT_EQ(p.view->GroupCount(), 2);
        TVirtualStringTree* first = p.view->GroupTree(0);
        TVirtualStringTree* second = p.view->GroupTree(1);
        ASSERT_TRUE(moduleShown(second, "m3"));

        QToolButton* m3 = p.view->ModuleButton(3);
        ASSERT_NE(m3, nullptr);
        m3->click();
        EXPECT_TRUE(p.host.GlobalFilter.Module3Filter);
        EXPECT_TRUE(m3->isChecked());
        EXPECT_FALSE(moduleShown(second, "m3"));
        EXPECT_TRUE(moduleShown(second, "m2"));
        // The closed group follows when it is opened.
        EXPECT_TRUE(moduleShown(first, "m3"));
        p.view->OpenGroup(0);
        EXPECT_FALSE(moduleShown(first, "m3"));
        EXPECT_TRUE(moduleShown(first, "m2"));

        m3->click();
        EXPECT_FALSE(p.host.GlobalFilter.Module3Filter);
        EXPECT_FALSE(m3->isChecked());
        EXPECT_TRUE(moduleShown(first, "m3"));

        // Reverse: every module flag turns over.
        p.view->ModuleButton(6)->click();
        EXPECT_FALSE(moduleShown(first, "m2"));
        EXPECT_FALSE(moduleShown(first, "m3"));
        for (int tag = 1; tag <= 5; ++tag) EXPECT_TRUE(p.view->ModuleButton(tag)->isChecked()) << tag;
    }
}

// Which popup items show and which are enabled, by the focused node, on the trees themselves.
TEST(ActivityPopup, ItemsFollowTheFocusedNode)
{
    OpenApp o(relatedApp("eu", "3.0.1"));
    ASSERT_TRUE(o.ok);
    FilteredPage p(&o);
    p.view->BuildActivityView(o.seq("0000"));
    TVirtualStringTree* tree = p.view->GetAVTreeInOpened();
    ASSERT_NE(tree, nullptr);
    auto shown = [&](TActivityPopupItem i) { return p.view->PopupItem(i)->isVisible(); };
    auto enabled = [&](TActivityPopupItem i) { return p.view->PopupItem(i)->isEnabled(); };

    p.popupOn(tree, tree->GetFirst(), apOpen);
    EXPECT_TRUE(shown(apSwitchTo));
    EXPECT_FALSE(shown(apOpen));
    EXPECT_FALSE(shown(apExpandAll));

    p.popupOn(tree, moduleNode(tree, "m3"), apOpen);
    EXPECT_TRUE(shown(apExpandAll));
    EXPECT_TRUE(shown(apCollapseAll));
    EXPECT_TRUE(shown(apViewThisSectionOnly));
    EXPECT_FALSE(shown(apOpen));
    EXPECT_FALSE(shown(apSwitchTo));

    // A document nothing changed: no lifecycle to show.
    TVirtualNode* summary = leafNode(tree, QStringLiteral("doc0001"));
    ASSERT_NE(summary, nullptr);
    p.popupOn(tree, summary, apOpen);
    for (TActivityPopupItem i : {apOpen, apOpenInNewWindow, apLifecycle, apCopyLink, apProperties, apAddToPrintJob,
                                 apAddToBookmarks, apVerifyChecksum, apLocate})
        EXPECT_TRUE(shown(i)) << i;
    EXPECT_TRUE(enabled(apOpen));
    EXPECT_FALSE(enabled(apLifecycle));
    EXPECT_FALSE(shown(apViewThisSectionOnly));
    EXPECT_EQ(shown(apOpenInDefaultPDFReader),
              summary->Data.LeafInfo->OriginalURL().trimmed().endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive));
    // Without a review session the review items stay hidden.
    for (TActivityPopupItem i : {apNotes, apTasks, apSetReviewStatusDialog, apAddToDocumentList})
        EXPECT_FALSE(shown(i)) << i;

    // The replacement of a document: its lifecycle can be shown.
    TVirtualNode* replacement = leafNode(tree, QStringLiteral("lit0002"));
    ASSERT_NE(replacement, nullptr);
    p.popupOn(tree, replacement, apLifecycle);
    EXPECT_TRUE(shown(apLifecycle));
    EXPECT_TRUE(enabled(apLifecycle));

    // "&Copy Link" puts the document's address on the clipboard.
    p.popupOn(tree, summary, apCopyLink)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), summary->Data.LeafInfo->url);
}

// The rules of the popup where the fixture has no node: deleted documents, the hand-off mode,
// NeeS applications and a review user's rights.
TEST(ActivityPopup, ItemsOfDeletedDocumentsHandoffAndReview)
{
    auto leaf = [](const char* operation) {
        TActivityPopupInput in;
        in.HasTree = in.HasFocusedNode = in.HasLinkedLeaf = true;
        in.Kind = ntLeaf;
        in.Operation = QString::fromLatin1(operation);
        in.LifecycleStatus = lsReplaced;
        return in;
    };
    {
        const TActivityPopupState s = ActivityPopupItems(leaf("delete"));
        for (TActivityPopupItem i :
             {apOpen, apOpenInNewWindow, apAddToPrintJob, apAddToBookmarks, apVerifyChecksum, apLocate})
            EXPECT_FALSE(s[i].Enabled) << i;
        EXPECT_TRUE(s[apLifecycle].Enabled);
        EXPECT_FALSE(s[apCopyLink].Visible);
    }
    {
        TActivityPopupInput in = leaf("replace");
        in.Handoff = true;
        in.ImageIndex = 11;
        const TActivityPopupState s = ActivityPopupItems(in);
        EXPECT_FALSE(s[apLocate].Visible);
        EXPECT_FALSE(s[apVerifyChecksum].Visible);
        EXPECT_FALSE(s[apAddToPrintJob].Enabled);
        EXPECT_EQ(s[apOpenInNewWindow].CaptionKey, QStringLiteral("msg.mainunit.mi.save"));
        EXPECT_TRUE(s[apCopyLink].Visible);
    }
    {
        TActivityPopupInput in = leaf("new");
        in.ReviewAddressKnown = in.Review.LoggedIn = true;
        in.Review.reviewNote = QStringLiteral("1");
        in.Review.createTask = QStringLiteral("0");
        in.Review.reviewStatus = QStringLiteral("2");
        in.OriginalUrlIsPdf = true;
        const TActivityPopupState s = ActivityPopupItems(in);
        EXPECT_TRUE(s[apNotes].Visible);
        EXPECT_FALSE(s[apTasks].Visible);
        EXPECT_TRUE(s[apSetReviewStatusMenu].Visible);
        EXPECT_TRUE(s[apAddToDocumentList].Visible);
        EXPECT_TRUE(s[apOpenInDefaultPDFReader].Visible);
        EXPECT_TRUE(s[apLifecycle].Enabled);
    }
    {
        TActivityPopupInput in;
        in.HasTree = in.HasFocusedNode = true;
        in.Kind = ntSection;
        in.Backbone = btNeeSApp;
        EXPECT_FALSE(ActivityPopupItems(in)[apViewThisSectionOnly].Visible);
        in.Backbone = btApplication;
        EXPECT_TRUE(ActivityPopupItems(in)[apViewThisSectionOnly].Visible);
        in.HasFocusedNode = false;
        const TActivityPopupState none = ActivityPopupItems(in);
        for (const TPopupItemState& item : none) EXPECT_FALSE(item.Visible);
    }
}

// "View this section only" keeps the focused section of one group's tree; the other group's
// tree stays whole, the item turns the mode off again, and the cumulative view ends it.
TEST(ActivitySectionOnly, EachGroupKeepsItsOwnMode)
{
    OpenApp o(relatedApp("us", "3.3"));
    ASSERT_TRUE(o.ok);
    FilteredPage p(&o);
    p.view->BuildActivityView(o.seq("0000"));
    p.view->BuildActivityView(o.seq("0003"));
    TVirtualStringTree* first = p.view->GroupTree(0);
    TVirtualStringTree* second = p.view->GroupTree(1);

    QAction* only = p.popupOn(second, moduleNode(second, "m3"), apViewThisSectionOnly);
    ASSERT_TRUE(only->isVisible());
    EXPECT_EQ(only->property("Tag").toInt(), 0);
    only->trigger();
    EXPECT_TRUE(p.view->IsSectionOnly(second));
    EXPECT_FALSE(moduleShown(second, "m2"));
    EXPECT_TRUE(moduleShown(second, "m3"));

    p.view->OpenGroup(0);
    EXPECT_FALSE(p.view->IsSectionOnly(first));
    EXPECT_TRUE(moduleShown(first, "m2"));
    EXPECT_TRUE(moduleShown(first, "m3"));

    p.view->OpenGroup(1);
    only = p.popupOn(second, moduleNode(second, "m3"), apViewThisSectionOnly);
    EXPECT_EQ(only->property("Tag").toInt(), 1);
    only->trigger();
    EXPECT_FALSE(p.view->IsSectionOnly(second));
    EXPECT_TRUE(moduleShown(second, "m2"));

    // The cumulative view shows every section again.
    p.popupOn(second, moduleNode(second, "m3"), apViewThisSectionOnly)->trigger();
    ASSERT_FALSE(moduleShown(second, "m2"));
    p.button->click();
    EXPECT_EQ(p.host.AVViewType, vtCumulativeView);
    EXPECT_FALSE(p.view->IsSectionOnly(second));
    EXPECT_TRUE(moduleShown(second, "m2"));
}

// In server hand-off mode, which the view asks its host, the documents are the server's: a leaf's
// popup offers neither Locate nor Verify Checksum; on the user's own folder it offers both.
TEST(ActivityPopupOfTheView, TheHostsHandoffModeHidesLocateAndVerifyChecksum)
{
    OpenApp o(relatedApp("eu", "3.0.1"));
    ASSERT_TRUE(o.ok);
    for (bool handoff : {false, true}) {
        SCOPED_TRACE(handoff);
        FilteredPage p(&o);
        p.host.handoff = handoff;
        p.view->BuildActivityView(o.seq("0003"));
        TVirtualStringTree* tree = p.view->GetAVTreeInOpened();
        ASSERT_NE(tree, nullptr);
        TVirtualNode* leaf = nullptr;
        tree->Walk(nullptr, [&](TVirtualNode* n) {
            if (!leaf && n->Data.NodeType == ntLeaf && n->Visible && n->Data.LeafInfo
                && n->Data.LeafInfo->operation != QLatin1String("delete"))
                leaf = n;
        });
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(p.popupOn(tree, leaf, apLocate)->isVisible(), !handoff);
        EXPECT_EQ(p.view->PopupItem(apVerifyChecksum)->isVisible(), !handoff);
    }
}
