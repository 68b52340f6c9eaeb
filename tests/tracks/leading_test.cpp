#include "tracks/leading.h"

#include <gtest/gtest.h>

#include <vector>

#include "scoring/gapequations.h"
#include "support/support.h"

namespace {

using tracks::LeadingArea;
using tracks::LeadingCoefficient;
using tracks::RemainingDistance;

constexpr double kSection = 100;  // km

// A pilot who starts at `start` and flies the whole section at an even pace
// in `duration` seconds, one sample a minute.
std::vector<RemainingDistance> EvenFlight(double start, double duration) {
    std::vector<RemainingDistance> samples;
    for (double t = 0; t <= duration; t += 60) {
        samples.push_back({start + t, kSection * (1 - t / duration)});
    }
    return samples;
}

double Coefficient(const std::vector<RemainingDistance>& samples, double from, double to) {
    return LeadingCoefficient(LeadingArea(samples, from, to, kSection), kSection);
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
    std::vector<RemainingDistance> samples;
    double from;
    double to;
    double area;  // km·s, worked out by hand
};

void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }

class LeadingAreaCases : public testing::TestWithParam<AreaCase> {};

TEST_P(LeadingAreaCases, IntegratesTheBestRemainingDistance) {
    const AreaCase& c = GetParam();
    EXPECT_NEAR(LeadingArea(c.samples, c.from, c.to, kSection), c.area, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeadingAreaCases,
    testing::Values(
        // Half the section in an hour, then landed: the 50 km left are held
        // until the last arrival of the task, an hour later.
        AreaCase{"LandedHoldsTheBestDistance",
                 {{0, 100}, {3600, 50}},
                 0,
                 7200,
                 (100 + 50) / 2.0 * 3600 + 50 * 3600},
        // Flying away from the course never adds: 40 km stays the best
        // until the pilot gets closer again.
        AreaCase{"BestNotCurrentDistance",
                 {{0, 100}, {1000, 40}, {2000, 70}, {3000, 30}},
                 0,
                 3000,
                 (100 + 40) / 2.0 * 1000 + 40 * 1000 + (40 + 30) / 2.0 * 1000},
        // Until his start the pilot has the whole section ahead.
        AreaCase{"LateStartCountsTheWholeSection",
                 {{600, 100}, {1600, 0}},
                 0,
                 1600,
                 100 * 600 + 100 / 2.0 * 1000},
        // Only the time from the first start to the end counts.
        AreaCase{"ClippedToTheWindow", {{0, 100}, {1000, 0}}, 500, 800, (50 + 20) / 2.0 * 300},
        // A start far off the course line never counts more than the section.
        AreaCase{
            "DistancesAboveTheSectionAreCapped", {{0, 130}, {1000, 0}}, 0, 1000, 100 / 2.0 * 1000},
        AreaCase{"NoSamples", {}, 100, 3700, 100 * 3600.0},
        AreaCase{"EndBeforeStart", {{0, 100}}, 1000, 500, 0},
        AreaCase{"SamplesAtTheSameSecond",
                 {{0, 100}, {100, 80}, {100, 60}, {200, 60}},
                 0,
                 200,
                 (100 + 80) / 2.0 * 100 + 60 * 100}),
    testing_support::CaseName());

TEST(LeadingCoefficientTest, StaysWithinWhatTheScoringReads) {
    // 13 hours with the whole section ahead would be 26.
    EXPECT_DOUBLE_EQ(LeadingCoefficient(kSection * 13 * 3600, kSection), 24.0);
    EXPECT_DOUBLE_EQ(LeadingCoefficient(kSection * 3 * 3600, kSection), 6.0);
    EXPECT_DOUBLE_EQ(LeadingCoefficient(0, kSection), 0.0);
    EXPECT_DOUBLE_EQ(LeadingCoefficient(1000, 0), -1.0);
}

}  // namespace
