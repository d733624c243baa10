// Report > Regulatory Activities and the activities of the activity view on a generated
// application whose sequences name one another in a tangle: each activity holds the same members
// as the plain closure (every sequence pointing at a member joins, round after round, over every
// sequence), and the report lists each activity once.

#include "parsing/Envelopes.h"
#include "parsing/ParseModule.h"
#include "parsing/USAdmin.h"
#include "reports/UReguActivtityList.h"
#include "support/TestParse.h"
#include "support/TestSupport.h"
#include "trees/ActivityView.h"

#include "EctdGenerator.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace regulatory_activities_test {
namespace {

// Pads with zeros to four digits, so 7 gives "0007"; relations are compared as text, so the
// padding has to match on both sides.
QString number(int i) { return QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')); }

// 36 sequences: each names up to two earlier ones picked by a fixed sequence of numbers, some name
// a sequence that does not exist, some none, so that activities overlap and chains run long.
ectdgen::ApplicationDescription tangledApp(const QString& region, const QString& version)
{
    ectdgen::ApplicationDescription app;
    app.region = region;
    app.m1Version = version;
    app.applicationNumber =
        region == QLatin1String("eu") ? QStringLiteral("EMEA/H/C/004321") : QStringLiteral("654321");
    // The fixed seed and the wrapping unsigned arithmetic give the same tangle on every run.
    // Adding, removing or reordering calls to next() changes all the links that follow.
    unsigned state = 12345;
    auto next = [&state](unsigned bound) {
        state = state * 1103515245u + 12345u;
        // Takes the upper bits because the low bits of such a generator repeat after few steps.
        // The first call yields 54236, and 54236 % 6 makes the first pick 2. A bound of 0 would
        // divide by zero.
        return (state >> 16) % bound;
    };
    for (int i = 0; i < 36; ++i) {
        ectdgen::SequenceDescription s;
        s.number = number(i);
        // Days stay within 01 to 28, so sequence 0028 is dated 2024-02-01 again and dates do not
        // follow the sequence order.
        s.date = QStringLiteral("2024-02-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0'));
        const unsigned pick = next(6);
        // next(i) lies in 0 to i - 1, so a link always points to an earlier sequence. Picks 2 and
        // 3 give one link, 4 and 5 two, 1 the absent 0999, and 0 none. Sequence 0000 draws 2 but
        // has nothing earlier to name.
        if (i > 0 && pick >= 2) s.relatedSequences << number(int(next(unsigned(i))));
        if (i > 1 && pick >= 4) s.relatedSequences << number(int(next(unsigned(i))));
        if (pick == 1) s.relatedSequences << QStringLiteral("0999");
        // The two draws for picks 4 and 5 can hit the same number.
        s.relatedSequences.removeDuplicates();
        ectdgen::LeafDescription leaf;
        leaf.section = QStringLiteral("m2-common-technical-document-summaries/m2-3-quality-overall-summary");
        leaf.id = QStringLiteral("doc") + s.number;
        leaf.title = QStringLiteral("Summary ") + s.number;
        s.leaves = {leaf};
        app.sequences << s;
    }
    return app;
}

struct OpenTangle {
    // Declared ahead of parse because members are constructed in this order, so the variable is
    // set before the parser exists.
    testsupport::ScopedEnv appDir{"CORVANE_APP_DIR", testsupport::SourceDir()};
    QTemporaryDir dir;
    TestParse parse;
    bool ok = false;

    OpenTangle(const QString& region, const QString& version)
    {
        ectdgen::WriteOptions options;
        options.dtdDir = testsupport::DtdDir();
        const auto written = ectdgen::WriteApplication(tangledApp(region, version), dir.path(), options);
        // A constructor cannot use the ASSERT macros, so a failed write is recorded here and
        // carried on in ok, which each test asserts before it dereferences ApplicationInfo.
        EXPECT_TRUE(written.ok) << written.error.toStdString();
        parse.ReadApplicationFolder(dir.path());
        // The 36 has to match the loop bound in tangledApp.
        ok = written.ok && parse.ApplicationInfo && parse.ApplicationInfo->GetSubmissionCount() == 36;
    }
};

// ---- The plain closure the index must agree with ----

QStringList euNumbers(const TSubmissionInfo* X)
{
    QStringList numbers;
    for (const TEuEnvelope* e : X->EuEnvelopeList) {
        if (const auto* v2 = dynamic_cast<const TEu20Envelope*>(e)) numbers += v2->RelatedSeqNumbers;
        if (const auto* v3 = dynamic_cast<const TEU30Envelope*>(e)) numbers += v3->RelatedSeqNumbers;
    }
    return numbers;
}

bool us33Names(const TSubmissionInfo* X, const QString& app, const QString& id)
{
    if (!X->USAdmin || !X->USAdmin->US33Admin) return false;
    // Application number and submission ID must match within the same entry; a number from one
    // entry and an ID from another do not make a link.
    for (const auto& e : X->USAdmin->US33Admin->ApplicationSet)
        if (e && e->ApplicationInfo && e->SubmissionInfo && e->ApplicationInfo->AppNumber == app
            && e->SubmissionInfo->SubmissionID == id)
            return true;
    return false;
}

// Tells whether X names I. S, the sequence whose activity is being built, only selects the
// region's rule.
bool names(const TApplicationInfo& app, const TSubmissionInfo* S, const TSubmissionInfo* X, const TSubmissionInfo* I)
{
    if (S->Region == QLatin1String("eu")) return euNumbers(X).contains(I->SequenceNumber);
    if (S->Region == QLatin1String("ch")) {
        for (const TCHEnvelope* e : X->CHEnvelopeList)
            if (e && e->RelatedECTDSequences.contains(I->SequenceNumber)) return true;
        return false;
    }
    // The link is looked up under X's own application number, whereas the first pass of
    // plainClosure uses the number of the sequence being named.
    if (app.ContainsUS33Sequence) return us33Names(X, X->ApplicationNumber, I->SequenceNumber);
    return X->RelatedSeqNumberList.contains(I->SequenceNumber);
}

// The members in joining order: what S names, then rounds over every sequence until none joins.
QStringList plainClosure(const TApplicationInfo& app, TSubmissionInfo* S)
{
    const auto& all = app.GetSubmissionList();
    std::vector<const TSubmissionInfo*> members;
    // Returns true only for a sequence number not yet held, which is what lets the rounds below
    // come to an end.
    auto add = [&](const TSubmissionInfo* M) {
        for (const TSubmissionInfo* m : members)
            if (m->SequenceNumber == M->SequenceNumber) return false;
        members.push_back(M);
        return true;
    };
    for (const TSubmissionInfo* M : all) {
        const bool named =
            app.ContainsUS33Sequence && S->Region != QLatin1String("eu") && S->Region != QLatin1String("ch")
            ? us33Names(S, M->ApplicationNumber, M->SequenceNumber)
            : names(app, S, S, M);
        if (named) add(M);
    }
    for (bool added = true; added;) {
        added = false;
        // Works on a copy because add() appends to members, which could invalidate the iterators
        // of a loop running over it. S is appended so that sequences pointing at it join even
        // while it is not a member itself.
        std::vector<const TSubmissionInfo*> round = members;
        round.push_back(S);
        for (const TSubmissionInfo* I : round)
            for (const TSubmissionInfo* X : all)
                if (names(app, S, X, I) && add(X)) added = true;
    }
    // Has no effect if S joined in a round, as it does when it names a member by the rule in
    // names(). Otherwise S comes last, so the result is never empty: a sequence naming only 0999,
    // and named by none, yields just itself.
    add(S);
    QStringList numbers;
    for (const TSubmissionInfo* m : members) numbers << m->SequenceNumber;
    return numbers;
}

QStringList inJoiningOrder(const TApplicationInfo& activity)
{
    QStringList numbers;
    for (const TSubmissionInfo* m : activity.GetSubmissionList()) numbers << m->SequenceNumber;
    return numbers;
}

struct RegionCase {
    const char* region;
    const char* version;
};

// GoogleTest finds this through the namespace of RegionCase, so it must stay beside the struct;
// otherwise parameters print as raw bytes.
void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.region << " " << c.version; }

class TangledActivities : public ::testing::TestWithParam<RegionCase> { };

} // namespace

TEST_P(TangledActivities, HoldTheMembersOfThePlainClosure)
{
    OpenTangle o(QString::fromLatin1(GetParam().region), QString::fromLatin1(GetParam().version));
    ASSERT_TRUE(o.ok);
    const TApplicationInfo& app = *o.parse.ApplicationInfo;
    const TActivityLinks links(app);
    int joined = 0; // activities with more than their own sequence: the fixture's links were read
    for (TSubmissionInfo* S : app.GetSubmissionList()) {
        SCOPED_TRACE(S->SequenceNumber.toStdString());
        const QStringList expected = plainClosure(app, S);
        const auto activity = MakeActivity(o.parse.Document(), app, S);
        ASSERT_NE(activity, nullptr);
        // Compares the order of joining as well as the membership.
        EXPECT_EQ(inJoiningOrder(*activity), expected);
        const auto shared = MakeActivity(o.parse.Document(), app, S, &links);
        EXPECT_EQ(inJoiningOrder(*shared), expected) << "with an index built once";
        if (expected.size() > 1) ++joined;
    }
    // Without this, links that were never read would leave every activity with one member and the
    // comparisons above would pass while proving nothing.
    EXPECT_GT(joined, 20);
}

TEST_P(TangledActivities, AreListedOnceEachInTheReport)
{
    OpenTangle o(QString::fromLatin1(GetParam().region), QString::fromLatin1(GetParam().version));
    ASSERT_TRUE(o.ok);
    const TApplicationInfo& app = *o.parse.ApplicationInfo;
    // The rows as the report made them before: every sequence from the last, its activity's lowest
    // member first, unless the title or that member is listed already.
    TReguActList expected;
    const auto& all = app.GetSubmissionList();
    // The direction matters: when two activities share a title or lowest member, the one met first
    // from the end is kept.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        QStringList members = plainClosure(app, *it);
        std::stable_sort(members.begin(), members.end(),
                         [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
        auto item = std::make_unique<TReguActListItem>();
        // front() is valid because plainClosure always includes the sequence it started from.
        item->actSubmInfo = app.GetSubmissionBySequenceNum(members.front());
        item->actTitle = ActivityKeyOf(o.parse.Document(), item->actSubmInfo).Text;
        item->actSequenceList = members;
        TReguActListItem::AddToReguList(std::move(item), expected);
    }
    const TReguActList rows = CollectRegulatoryActivities(o.parse.Document());
    // Must stop the test on a mismatch, since the loop below indexes expected by the size of rows.
    ASSERT_EQ(rows.size(), expected.size());
    ASSERT_GT(rows.size(), 1u);
    QSet<QString> titles, firsts;
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i]->actTitle, expected[i]->actTitle);
        EXPECT_EQ(rows[i]->actSubmInfo, expected[i]->actSubmInfo);
        EXPECT_EQ(rows[i]->actSequenceList, expected[i]->actSequenceList);
        // Checks uniqueness on the report's rows themselves, independently of AddToReguList, which
        // built the expected list.
        EXPECT_FALSE(titles.contains(rows[i]->actTitle)) << "listed twice";
        EXPECT_FALSE(firsts.contains(rows[i]->actSubmInfo->SequenceNumber)) << "listed twice";
        titles.insert(rows[i]->actTitle);
        firsts.insert(rows[i]->actSubmInfo->SequenceNumber);
    }
}

// eu and ch each have their own branch in names(); us and au are told apart there only by
// ContainsUS33Sequence.
INSTANTIATE_TEST_SUITE_P(Regions, TangledActivities,
                         ::testing::Values(RegionCase{"eu", "3.0.1"}, RegionCase{"us", "3.3"}, RegionCase{"ch", "1.4"},
                                           RegionCase{"au", "3.1"}));

} // namespace regulatory_activities_test
