/*
 * Tests TMonitorProc, a progress counter that holds a current step out of a total, a cancel flag,
 * a description and detail text, and an optional child monitor. Percent() adds the parent's own
 * steps to the child's progress, where the child's weight counts as that many parent steps, and
 * this repeats down the chain. A cancel request spreads to every child below a monitor but never
 * to its parent. The last test writes the texts from one thread while reading them from another.
 */
#include "jobs/monitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "support/support.h"

namespace {

// A fresh monitor reports current -1 out of 10, which marks that Start has not been called yet.
TEST(MonitorTest, StartsUncountedWithTenStepsExpected) {
    TMonitorProc m;
    EXPECT_EQ(m.Current(), -1);
    EXPECT_EQ(m.Total(), 10);
    EXPECT_FALSE(m.Cancelled());
    EXPECT_FALSE(m.Finished());
    EXPECT_EQ(m.Child(), nullptr);
    EXPECT_EQ(m.StatusText(), "");
}

TEST(MonitorTest, StartResetsCountsAndClearsCancel) {
    TMonitorProc m;
    m.Start(5);
    m.Step(3);
    m.RequestCancel();
    // The second Start drops the earlier 3 steps and the pending cancel; Step() with no argument
    // adds one, so 0 + 1 + 2 gives 3.
    m.Start(8);
    EXPECT_EQ(m.Total(), 8);
    EXPECT_EQ(m.Current(), 0);
    EXPECT_FALSE(m.Cancelled());
    m.Step();
    m.Step(2);
    EXPECT_EQ(m.Current(), 3);
}

// Parent counts, the child's weight in parent steps, the child's own counts, and the expected
// percent.
struct PercentCase {
    const char* name;
    int total;
    int current;
    bool has_child;
    int child_weight;
    int child_total;
    int child_current;
    double expected;
};

void PrintTo(const PercentCase& c, std::ostream* os) { *os << c.name; }

class PercentTest : public testing::TestWithParam<PercentCase> {};

// The child gets its counts and weight before it is linked, so only the values the child holds
// when Percent() is read are checked.
TEST_P(PercentTest, CountsStepsAndTheChildsWeightedShare) {
    const PercentCase& c = GetParam();
    TMonitorProc parent;
    TMonitorProc child;
    parent.Start(c.total);
    parent.Step(c.current);
    if (c.has_child) {
        child.Start(c.child_total);
        child.Step(c.child_current);
        child.SetWeight(c.child_weight);
        parent.SetChild(&child);
    }
    EXPECT_DOUBLE_EQ(parent.Percent(), c.expected);
}

// Totals of zero or below give 0 % and a negative current counts as 0, but progress past the total
// is not capped: 6 of 4 gives 150 %.
INSTANTIATE_TEST_SUITE_P(Cases, PercentTest,
                         testing::Values(
                             // 1 step + 2 * 50 % = 2 of 4 steps.
                             PercentCase{"ChildAtHalfOfWeightTwo", 4, 1, true, 2, 10, 5, 50.0},
                             PercentCase{"NoChild", 8, 2, false, 0, 0, 0, 25.0},
                             PercentCase{"ZeroTotal", 0, 3, false, 0, 0, 0, 0.0},
                             PercentCase{"NegativeTotal", -2, 3, false, 0, 0, 0, 0.0},
                             PercentCase{"NegativeProgressIsZero", 4, -3, false, 0, 0, 0, 0.0},
                             // A child with total 0 reports 0 %; one stepped backwards counts as 0.
                             PercentCase{"ChildWithoutTotal", 4, 1, true, 2, 0, 5, 25.0},
                             PercentCase{"ChildBelowZero", 4, 1, true, 2, 10, -5, 25.0},
                             PercentCase{"PastTheTotal", 4, 6, false, 0, 0, 0, 150.0}),
                         testing_support::CaseName());

TEST(MonitorTest, PercentBeforeStartIsZero) {
    // Current -1 counts as 0, so the result is 0 % and not -10 %.
    TMonitorProc m;  // current -1 of 10
    EXPECT_DOUBLE_EQ(m.Percent(), 0.0);
}

TEST(MonitorTest, PercentGoesDownTheWholeChain) {
    TMonitorProc top, middle, bottom;
    top.Start(2);
    middle.Start(1);
    middle.SetWeight(1);
    bottom.Start(2);
    bottom.Step(1);
    bottom.SetWeight(1);
    middle.SetChild(&bottom);
    top.SetChild(&middle);
    // bottom 50 % is half a step of middle (50 %), which is half a step of top.
    EXPECT_DOUBLE_EQ(top.Percent(), 25.0);
}

// middle's cancel reaches bottom through the link set at 104, while top stays uncancelled until it
// gets its own request.
TEST(MonitorTest, RequestCancelReachesEveryChildButNotTheParent) {
    TMonitorProc top, middle, bottom;
    top.SetChild(&middle);
    middle.SetChild(&bottom);
    middle.RequestCancel();
    EXPECT_FALSE(top.Cancelled());
    EXPECT_TRUE(middle.Cancelled());
    EXPECT_TRUE(bottom.Cancelled());
    top.RequestCancel();
    EXPECT_TRUE(top.Cancelled());
}

struct StatusCase {
    const char* description;
    const char* detail;
    const char* expected;
};

void PrintTo(const StatusCase& c, std::ostream* os) {
    testing_support::PrintFields(os, c.description, c.detail, c.expected);
}

class StatusTextTest : public testing::TestWithParam<StatusCase> {};

// Two blanks are added only when the detail is not empty, so an empty description with detail
// "Task 2" gives "  Task 2".
TEST_P(StatusTextTest, JoinsDescriptionAndDetailWithTwoBlanks) {
    TMonitorProc m;
    m.SetDescription(GetParam().description);
    m.SetDetail(GetParam().detail);
    EXPECT_EQ(m.StatusText(), GetParam().expected);
    EXPECT_EQ(m.Description(), GetParam().description);
    EXPECT_EQ(m.Detail(), GetParam().detail);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatusTextTest,
    testing::Values(StatusCase{"Processing...", "", "Processing..."},
                    StatusCase{"Processing...", "Task 2", "Processing...  Task 2"},
                    StatusCase{"", "Task 2", "  Task 2"}, StatusCase{"", "", ""}));

}  // namespace

namespace {

// The worker replaces the texts while the display reads them: a reader sees
// one whole text or the other, never a mix.
TEST(MonitorTest, TextsAreHandedOverWhole) {
    TMonitorProc m;
    // The two lengths differ, so a read that mixes parts of both texts cannot equal either of
    // them.
    const std::string a(300, 'a');
    const std::string b(40, 'b');
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop.load(); ++i) {
            // Even passes set description b and detail a, and odd passes do the reverse.
            m.SetDescription(DString((i % 2 ? a : b).c_str()));
            m.SetDetail(DString((i % 2 ? b : a).c_str()));
        }
    });
    for (int i = 0; i < 20000; ++i) {
        std::string d = m.Description().Text();
        ASSERT_TRUE(d.empty() || d == a || d == b) << d;
        // The two texts are set one after the other, so any pair may show.
        std::string s = m.StatusText().Text();
        // The texts hold only 'a' or 'b', so the first double blank can only be the join.
        std::string::size_type gap = s.find("  ");
        std::string first = s.substr(0, gap);
        std::string second = gap == std::string::npos ? "" : s.substr(gap + 2);
        ASSERT_TRUE(first.empty() || first == a || first == b) << s;
        ASSERT_TRUE(second.empty() || second == a || second == b) << s;
    }
    // The writer is stopped and joined before m goes out of scope, because its lambda holds a
    // reference to m.
    stop = true;
    writer.join();
}

}  // namespace
