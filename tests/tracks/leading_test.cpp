#include "tracks/leading.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "scoring/gapequations.h"
#include "support/support.h"

namespace {

using tracks::LeadingArea;
using tracks::LeadingCoefficient;
using tracks::LeadingCoefficients;
using tracks::LeadingIntegral;
using tracks::LeadingSummary;

constexpr double kSection = 100;  // km

// A sample of the remaining distance (km) at a time (s).
struct Sample {
    double time;
    double distance;
};

// The summary of a pilot's samples; the last one his arrival when
// `arrived`.
std::optional<LeadingSummary> Summed(const std::vector<Sample>& samples, bool arrived = false) {
    LeadingIntegral integral(kSection);
    for (size_t i = 0; i < samples.size(); ++i) {
        if (arrived && i + 1 == samples.size()) {
            integral.Arrive(samples[i].time);
        } else {
            integral.Add(samples[i].time, samples[i].distance);
        }
    }
    if (integral.Empty()) return std::nullopt;
    return integral.Summary();
}

// A pilot who starts at `start` and flies the whole section at an even pace
// in `duration` seconds, one sample a minute, and arrives.
std::optional<LeadingSummary> EvenFlight(double start, double duration) {
    std::vector<Sample> samples;
    for (double t = 0; t <= duration; t += 60) {
        samples.push_back({start + t, kSection * (1 - t / duration)});
    }
    return Summed(samples, true);
}

double Coefficient(const std::optional<LeadingSummary>& pilot, double from, double cutoff) {
    return LeadingCoefficient(LeadingArea(pilot, from, cutoff, kSection), kSection);
}

// The published GAP example: two pilots fly a 100 km course in two hours at
// the same speed, the follower starting one start interval later. The
// leader's coefficient is the smallest and takes all the leading points;
// the follower keeps about 62 % of them after 10 minutes (69 of 112
// points) and about 39 % after 20 minutes (44 of 112).
struct FollowerCase {
    std::string name;
    double delay;          // s
    double followerShare;  // of the available leading points
};

void PrintTo(const FollowerCase& c, std::ostream* os) { *os << c.name; }

class LeaderAndFollower : public testing::TestWithParam<FollowerCase> {};

TEST_P(LeaderAndFollower, ShareTheLeadingPointsAsPublished) {
    const FollowerCase& c = GetParam();
    const double leader = Coefficient(EvenFlight(0, 7200), 0, 7200);
    const double follower = Coefficient(EvenFlight(c.delay, 7200), 0, c.delay + 7200);
    EXPECT_NEAR(leader, 2.0, 1e-9);                     // two hours at an even pace
    EXPECT_NEAR(follower, 2.0 + c.delay / 1800, 1e-9);  // the whole section until his start
    EXPECT_DOUBLE_EQ(LeadingFraction(leader, leader), 1.0);
    EXPECT_NEAR(LeadingFraction(follower, leader), c.followerShare, 0.005);
}

INSTANTIATE_TEST_SUITE_P(Cases, LeaderAndFollower,
                         testing::Values(FollowerCase{"TenMinutesBehind", 600, 69.0 / 112},
                                         FollowerCase{"TwentyMinutesBehind", 1200, 44.0 / 112}),
                         testing_support::CaseName());

struct AreaCase {
    std::string name;
    std::vector<Sample> samples;
    bool arrived;
    double from;    // the task's first start
    double cutoff;  // the last arrival
    double area;    // km·s, worked out by hand
};

void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }

class LeadingAreaCases : public testing::TestWithParam<AreaCase> {};

TEST_P(LeadingAreaCases, IntegratesTheBestRemainingDistance) {
    const AreaCase& c = GetParam();
    EXPECT_NEAR(LeadingArea(Summed(c.samples, c.arrived), c.from, c.cutoff, kSection), c.area,
                1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeadingAreaCases,
    testing::Values(
        // Half the section in an hour, then landed: the 50 km left are held
        // until the last arrival of the task, an hour later.
        AreaCase{"LandedHoldsTheBestDistance",
                 {{0, 100}, {3600, 50}},
                 false,
                 0,
                 7200,
                 (100 + 50) / 2.0 * 3600 + 50 * 3600},
        // Flying away from the course never adds: 40 km stays the best
        // until the pilot gets closer again.
        AreaCase{"BestNotCurrentDistance",
                 {{0, 100}, {1000, 40}, {2000, 70}, {3000, 30}},
                 false,
                 0,
                 3000,
                 (100 + 40) / 2.0 * 1000 + 40 * 1000 + (40 + 30) / 2.0 * 1000},
        // Until his start the pilot has the whole section ahead.
        AreaCase{"LateStartCountsTheWholeSection",
                 {{600, 100}, {1600, 0}},
                 true,
                 0,
                 1600,
                 100 * 600 + 100 / 2.0 * 1000},
        // An arrival ends the sum, however late the last one of the task.
        AreaCase{"ArrivalEndsTheSum", {{0, 100}, {1000, 0}}, true, 0, 5000, 100 / 2.0 * 1000},
        // Still flying after the last arrival: the sum goes on to his end.
        AreaCase{"FlyingPastTheLastArrivalCountsToTheEnd",
                 {{0, 100}, {2000, 20}},
                 false,
                 0,
                 1000,
                 (100 + 20) / 2.0 * 2000},
        // A start far off the course line never counts more than the section.
        AreaCase{"DistancesAboveTheSectionAreCapped",
                 {{0, 130}, {1000, 0}},
                 true,
                 0,
                 1000,
                 100 / 2.0 * 1000},
        // A pilot who never started has the whole section ahead throughout.
        AreaCase{"NeverStarted", {}, false, 100, 3700, 100 * 3600.0},
        AreaCase{"CutoffBeforeTheFirstStart", {}, false, 1000, 500, 0},
        AreaCase{"SamplesAtTheSameSecond",
                 {{0, 100}, {100, 80}, {100, 60}, {200, 60}},
                 false,
                 0,
                 200,
                 (100 + 80) / 2.0 * 100 + 60 * 100}),
    testing_support::CaseName());

// The task's first start and cutoff come from the pilots themselves.
struct TaskCase {
    std::string name;
    std::vector<std::optional<LeadingSummary>> pilots;
    std::optional<double> deadline;
    std::vector<double> coefficients;
};

void PrintTo(const TaskCase& c, std::ostream* os) { *os << c.name; }

class TaskCoefficients : public testing::TestWithParam<TaskCase> {};

TEST_P(TaskCoefficients, TakeTheFirstStartAndTheLastArrival) {
    const TaskCase& c = GetParam();
    const std::vector<double> coefficients = LeadingCoefficients(c.pilots, kSection, c.deadline);
    ASSERT_EQ(coefficients.size(), c.coefficients.size());
    for (size_t i = 0; i < coefficients.size(); ++i) {
        EXPECT_NEAR(coefficients[i], c.coefficients[i], 1e-9) << "pilot " << i;
    }
}

// Areas in units of 1800 s x the section: the coefficient itself.
constexpr double kHalfHour = 1800;

INSTANTIATE_TEST_SUITE_P(
    Cases, TaskCoefficients,
    testing::Values(
        // Starts at 0 and 1800, arrivals at 3600 and 7200; the third pilot
        // lands at 1800 with half the section left, the fourth never starts.
        TaskCase{"StartedArrivedLandedAndNeverStarted",
                 {EvenFlight(0, 3600), EvenFlight(kHalfHour, 5400), Summed({{0, 100}, {1800, 50}}),
                  std::nullopt},
                 36'000,
                 {1, 1 + 1.5, 0.75 + 0.5 * 3, 4}},
        // Nobody arrived: the deadline is the cutoff.
        TaskCase{"NobodyArrived", {Summed({{0, 100}, {1800, 50}})}, 3 * kHalfHour, {0.75 + 1}},
        // Nobody arrived and no deadline: the latest end of a flight, the
        // second pilot's (half the section in an hour).
        TaskCase{"NoArrivalNoDeadline",
                 {Summed({{0, 100}, {1800, 50}}), Summed({{0, 100}, {3600, 50}})},
                 std::nullopt,
                 {0.75 + 0.5, 1.5}},
        TaskCase{"NobodyStarted", {std::nullopt, std::nullopt}, 36'000, {-1, -1}}),
    testing_support::CaseName());

TEST(LeadingCoefficientTest, StaysWithinWhatTheScoringReads) {
    // 13 hours with the whole section ahead would be 26.
    EXPECT_DOUBLE_EQ(LeadingCoefficient(kSection * 13 * 3600, kSection), 24.0);
    EXPECT_DOUBLE_EQ(LeadingCoefficient(kSection * 3 * 3600, kSection), 6.0);
    EXPECT_DOUBLE_EQ(LeadingCoefficient(0, kSection), 0.0);
    EXPECT_DOUBLE_EQ(LeadingCoefficient(1000, 0), -1.0);
}

}  // namespace
