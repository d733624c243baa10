// The pace of progress reports: the first and the last always shown, the others one per interval.

#include "common/ProgressPace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace progresspacetest {

struct Report {
    qint64 atMs;
    qint64 done;
    qint64 total;
    bool due;
};

struct PaceCase {
    const char* name;
    std::vector<Report> reports;
};

void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.name; }

class ProgressPace : public ::testing::TestWithParam<PaceCase> { };

// Each report in turn, on a clock the case sets; an interval of 40 ms.
TEST_P(ProgressPace, ShowsTheReportsDue)
{
    qint64 now = 0;
    TProgressPace pace(40, [&now] { return now; });
    const auto& reports = GetParam().reports;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        now = reports[i].atMs;
        EXPECT_EQ(pace.Due(reports[i].done, reports[i].total), reports[i].due) << "report " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reports, ProgressPace,
    ::testing::Values(
        PaceCase{"FirstReportIsShownAtOnce", {{0, 1, 100, true}}},
        PaceCase{"ReportsWithinTheIntervalAreDropped",
                 {{0, 1, 100, true}, {10, 2, 100, false}, {39, 3, 100, false}, {40, 4, 100, true}}},
        // The interval counts from the last report shown, not from the first or a dropped one.
        PaceCase{"TheIntervalRunsFromTheLastShown",
                 {{0, 1, 100, true}, {30, 2, 100, false}, {50, 3, 100, true}, {80, 4, 100, false}, {90, 5, 100, true}}},
        PaceCase{"TheLastReportIsAlwaysShown", {{0, 1, 3, true}, {1, 2, 3, false}, {2, 3, 3, true}}},
        PaceCase{"AReportPastTheTotalIsShown", {{0, 1, 3, true}, {1, 4, 3, true}}},
        PaceCase{"AReportWithoutATotalIsAlwaysShown", {{0, 1, 0, true}, {1, 2, 0, true}, {2, 3, -1, true}}},
        // A last report sets the pace too.
        PaceCase{"TheLastReportCountsAsShown", {{0, 1, 10, true}, {20, 10, 10, true}, {50, 5, 10, false}}}),
    [](const ::testing::TestParamInfo<PaceCase>& info) { return std::string(info.param.name); });

// Asked from several threads at once, the pace lets through the first report and none too early.
TEST(ProgressPaceThreads, ManyThreadsShareOnePace)
{
    std::atomic<qint64> now{0};
    TProgressPace pace(40, [&now] { return now.load(); });
    std::atomic<int> shown{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i)
                if (pace.Due(i + 1, 100000)) ++shown;
        });
    for (std::thread& t : threads) t.join();
    // The clock stood still: only the very first report passed.
    EXPECT_EQ(shown.load(), 1);
    now = 40;
    EXPECT_TRUE(pace.Due(5, 100000));
    EXPECT_FALSE(pace.Due(6, 100000));
}

} // namespace progresspacetest
