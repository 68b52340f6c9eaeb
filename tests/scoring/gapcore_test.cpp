#include "scoring/gapcore.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/support.h"

namespace {

constexpr double kHour = 1.0 / 24;
constexpr double kMinute = 1.0 / 1440;
constexpr double kNoon = 0.5;

TCoreParameters ReportParameters() {
    TCoreParameters p;
    p.nominalTime = 0.0625;
    p.nominalGoal = 10;
    p.nominalDistance = 30;
    p.minimumDistance = 3;
    p.leadingTimeFactor = 1200;
    p.leadingDistance = 2000;
    return p;
}

TCorePilot Goal(int32_t key, double distance, TDateTime start, TDateTime timeInSection) {
    TCorePilot p;
    p.pilotKey = key;
    p.present = p.flew = p.arrived = p.inGoal = true;
    p.distance = p.distance2 = distance;
    p.start = p.startTime = start;
    p.arrival = start + timeInSection;
    p.area = timeInSection * 0.5 * distance;
    p.leadingCoeff = 99;  // stored coefficient, replaced for goal pilots
    return p;
}

TCorePilot Landed(int32_t key, double distance, double storedCoefficient) {
    TCorePilot p;
    p.pilotKey = key;
    p.present = p.flew = true;
    p.distance = p.distance2 = distance;
    p.start = p.startTime = kNoon;
    p.leadingCoeff = storedCoefficient;
    return p;
}

TCorePilot Status(int32_t key, bool present) {
    TCorePilot p;
    p.pilotKey = key;
    p.present = present;
    p.leadingCoeff = 0.2;
    return p;
}

class GapCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const TCoreParameters p = ReportParameters();
        ResetCore();
        SetCoreParameters(p.nominalTime, p.nominalGoal, p.nominalDistance, p.minimumDistance);
        SetLeadingTime(p.leadingTimeFactor);
        SetLeadingDistance(p.leadingDistance);
    }

    // Two goal pilots (A: one hour from noon; B: starts ten minutes later and
    // takes an hour and a half), two landings (C at 20 with stored coefficient
    // 0.5, D at 10 with 0.9), a DNF and an ABS.
    void AddTask() {
        AddCorePilot(Goal(1, 50, kNoon, kHour));
        AddCorePilot(Goal(2, 50, kNoon + 10 * kMinute, 1.5 * kHour));
        AddCorePilot(Landed(3, 20, 0.5));
        AddCorePilot(Landed(4, 10, 0.9));
        AddCorePilot(Status(5, true));
        AddCorePilot(Status(6, false));
    }
};

TEST_F(GapCoreTest, CountersFollowTheFlags) {
    AddTask();
    const TCoreResults& r = CoreResults();
    EXPECT_EQ(r.present, 5);
    EXPECT_EQ(r.flew, 4);
    EXPECT_EQ(r.arrived, 2);
    EXPECT_EQ(r.goal, 2);
    EXPECT_DOUBLE_EQ(r.sumDistance, 130);
    EXPECT_DOUBLE_EQ(r.bestDistance, 50);
    EXPECT_DOUBLE_EQ(r.bestNonGoalDistance, 20);
    EXPECT_NEAR(r.bestTime, kHour, 1e-12);
    EXPECT_DOUBLE_EQ(r.earliestStartTime, kNoon);
    // Goal pilots' stored coefficients are dropped; the others keep theirs.
    EXPECT_EQ(FindCorePilot(1)->leadingCoeff, 0);
    EXPECT_EQ(FindCorePilot(3)->leadingCoeff, 0.5);
}

TEST_F(GapCoreTest, ValiditiesWeightsAndAvailablePoints) {
    AddTask();
    ASSERT_TRUE(ComputeCore());
    const TCoreResults& r = CoreResults();
    // x = 4/5: 0.028 x + 2.917 x^2 - 1.944 x^3.
    EXPECT_NEAR(r.launchValidity, 0.893952, 1e-9);
    // (130 - 4 x 3) / ((27 x 90 + 10 x 74) x 4 x 0.005) = 118 / 63.4, capped.
    EXPECT_DOUBLE_EQ(r.distanceValidity, 1);
    // x = (1/24) / 0.0625 = 2/3.
    EXPECT_NEAR(r.timeValidity, 0.8732962963, 1e-9);
    EXPECT_NEAR(r.dayQuality, 0.8732962963 * 0.893952, 1e-9);
    // Both goal pilots are within best time + sqrt(best time) = 2 hours.
    EXPECT_EQ(r.inTime, 2);
    // x = 2/4.
    EXPECT_NEAR(r.distanceWeight, 0.422375, 1e-12);
    EXPECT_NEAR(r.availDistance, 329.741814, 1e-5);
    EXPECT_NEAR(r.availArrival, 56.367895, 1e-5);
    EXPECT_NEAR(r.availDeparture, 78.915052, 1e-5);
    EXPECT_NEAR(r.availSpeed, 315.660209, 1e-5);
}

TEST_F(GapCoreTest, PointsOfEveryPilot) {
    AddTask();
    ASSERT_TRUE(ComputeCore());
    struct Expected {
        int32_t key;
        int32_t place;
        double distance, leading, speed, arrival;
    };
    // Distance: 329.74 x difficulty + d / 50 x 0.5 x 329.74, where the
    // difficulty is 0.5 at 50 and 20 and 202/302 x 0.5 at 10.
    // Leading: B's coefficient (1.5625 + 600 s x 1200) / (1800 x 1200) is the
    // smallest above 0.01; A's (1.5625/2.16e6) is below it and scores 0.
    // Speed: B is half an hour late on a best of one hour: 1 - 0.5^(2/3).
    // Arrival: place 2 of 2 gives y = 0.5: 0.330125.
    const Expected cases[] = {
        {1, 1, 329.741814, 0, 315.660209, 56.367895},
        {2, 2, 329.741814, 78.915052, 116.806738, 18.608451},
        {3, 4, 230.819270, 44.445853, 0, 0},
        {4, 4, 143.252073, 0.976675, 0, 0},
        {5, 4, 0, 0, 0, 0},
        {6, 4, 0, 0, 0, 0},
    };
    for (const Expected& e : cases) {
        SCOPED_TRACE(e.key);
        const TCorePilot* p = FindCorePilot(e.key);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->place, e.place);
        EXPECT_NEAR(p->distancePoints, e.distance, 1e-5);
        EXPECT_NEAR(p->leadingPoints, e.leading, 1e-5);
        EXPECT_NEAR(p->speedPoints, e.speed, 1e-5);
        EXPECT_NEAR(p->arrivalPoints, e.arrival, 1e-5);
        EXPECT_NEAR(p->total, e.distance + e.leading + e.speed + e.arrival, 1e-5);
    }
}

TEST_F(GapCoreTest, GoalPilotBeyondTheSpeedWindowKeepsArrivalPoints) {
    AddCorePilot(Goal(1, 50, kNoon, kHour));
    // 2.5 hours is beyond 1 + sqrt(1) hours.
    AddCorePilot(Goal(2, 50, kNoon, 2.5 * kHour));
    AddCorePilot(Landed(3, 20, 0));
    ASSERT_TRUE(ComputeCore());
    const TCorePilot* late = FindCorePilot(2);
    EXPECT_EQ(CoreResults().inTime, 1);
    EXPECT_EQ(late->speedPoints, 0);
    EXPECT_EQ(late->place, 2);
    EXPECT_NEAR(late->arrivalPoints, 0.330125 * CoreResults().availArrival, 1e-9);
}

TEST_F(GapCoreTest, EveryPilotInGoalTakesHalfTheDifficultyAndPlacesByArrival) {
    // Added in reverse order of arrival.
    AddCorePilot(Goal(1, 40, kNoon, 1.25 * kHour));
    AddCorePilot(Goal(2, 40, kNoon, kHour));
    ASSERT_TRUE(ComputeCore());
    const TCoreResults& r = CoreResults();
    EXPECT_TRUE(CoreDifficulty().empty());
    EXPECT_EQ(r.inTime, 2);
    EXPECT_EQ(FindCorePilot(2)->place, 1);
    EXPECT_EQ(FindCorePilot(1)->place, 2);
    // 0.5 from the difficulty plus 40 / 40 x 0.5: the whole distance amount.
    EXPECT_NEAR(FindCorePilot(1)->distancePoints, r.availDistance, 1e-9);
    EXPECT_NEAR(FindCorePilot(2)->arrivalPoints, r.availArrival, 1e-9);
}

struct RefusalCase {
    const char* name;
    std::vector<TCorePilot> pilots;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class GapCoreRefusal : public GapCoreTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(GapCoreRefusal, ScoresNothing) {
    for (const TCorePilot& p : GetParam().pilots) AddCorePilot(p);
    EXPECT_FALSE(ComputeCore());
    for (const TCorePilot& p : CorePilots()) EXPECT_EQ(p.total, 0) << p.pilotKey;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GapCoreRefusal,
    ::testing::Values(RefusalCase{"NobodyFlew", {Status(1, true), Status(2, true)}},
                      RefusalCase{"NobodyPresent", {Status(1, false)}},
                      RefusalCase{"NoDistance", {Landed(1, 0, 0), Landed(2, 0, 0)}},
                      // 2 + 2 is below 2 x the minimum distance of 3.
                      RefusalCase{"BelowMinimumDistance", {Landed(1, 2, 0), Landed(2, 2, 0)}},
                      RefusalCase{"NoPilots", {}}),
    testing_support::CaseName());

TEST_F(GapCoreTest, ResetForgetsPilotsAndKeepsParameters) {
    AddTask();
    ASSERT_TRUE(ComputeCore());
    ResetCore();
    EXPECT_TRUE(CorePilots().empty());
    EXPECT_EQ(FindCorePilot(1), nullptr);
    EXPECT_EQ(CoreResults().present, 0);
    EXPECT_EQ(CoreResults().bestTime, 1000);
    EXPECT_EQ(CoreResults().earliestStartTime, 1);
    EXPECT_EQ(CoreParameters().nominalDistance, 30);
    EXPECT_EQ(CoreParameters().leadingTimeFactor, 1200);
}

TEST_F(GapCoreTest, FindReturnsTheFirstRecordOfAPilot) {
    AddCorePilot(Landed(7, 12, 0));
    AddCorePilot(Landed(7, 30, 0));
    EXPECT_EQ(FindCorePilot(7)->distance, 12);
}

// --- The quantities alone ---

TEST(GapQuantities, LaunchValidity) {
    EXPECT_NEAR(*LaunchValidity(1, 2), 0.028 * 0.5 + 2.917 * 0.25 - 1.944 * 0.125, 1e-12);
    EXPECT_DOUBLE_EQ(*LaunchValidity(3, 3), 1);  // 1.001, capped
    EXPECT_EQ(*LaunchValidity(0, 3), 0);
}

TEST(GapQuantities, TimeValidityRanges) {
    TCoreParameters p = ReportParameters();
    // Goal pilots: best time against nominal time; above it the validity is 1.
    EXPECT_EQ(*TimeValidity(1, 0.07, 0, p), 1);
    // No goal: best distance against nominal distance (x = 0.5).
    EXPECT_NEAR(*TimeValidity(0, 1000, 15, p), -0.271 + 1.456 - 0.5245 + 0.057125, 1e-12);
    // A short task gives a negative polynomial: refused.
    EXPECT_FALSE(TimeValidity(0, 1000, 1.5, p).has_value());
}

TEST(GapQuantities, DistanceValidityRefusesSumsBelowTheMinimum) {
    TCoreParameters p = ReportParameters();
    EXPECT_FALSE(DistanceValidity(5, 2, 3, p).has_value());
    // (36 - 6) / ((27 x 90 + 10 x 54) x 2 x 0.005) = 30 / 29.7, capped to 1.
    EXPECT_EQ(*DistanceValidity(36, 2, 30, p), 1);
    // (16 - 6) / 29.7.
    EXPECT_NEAR(*DistanceValidity(16, 2, 30, p), 10 / 29.7, 1e-12);
}

TEST(GapQuantities, LookAheadIsAtLeastThreeBins) {
    EXPECT_EQ(LookAhead(50, 2), 75);  // 75.5 truncated
    EXPECT_EQ(LookAhead(2, 4), 3);    // 2 raised to 3
}

TEST(GapQuantities, DifficultyCountsLandingsOneBinUpAndAccumulates) {
    // Bins of a tenth: 0.5 lands in bin 6, 0.125 is raised to 0.25 (bin 3).
    // Look-ahead counts per bin 2,2,2,1,1,1,0...; accumulated 2,4,6,7,8,9,9...
    std::vector<double> t = DifficultyTable({0.5, 0.125}, 1.0, 0.25, 3);
    ASSERT_EQ(t.size(), 12u);
    EXPECT_NEAR(t[1], 2.0 / 9 * 0.5, 1e-12);
    EXPECT_NEAR(t[3], 6.0 / 9 * 0.5, 1e-12);
    EXPECT_NEAR(t[6], 0.5, 1e-12);
    EXPECT_NEAR(t[11], 0.5, 1e-12);
    EXPECT_NEAR(DifficultyAt(t, 0.25), 6.0 / 9 * 0.5, 1e-12);
}

TEST(GapQuantities, DifficultyLooksAheadOnlyOverTheWindow) {
    // Landings in bins 11 and 51; a window of 30 bins sees bin 51 only from
    // bins 22 to 51.
    std::vector<double> t = DifficultyTable({1.0, 5.0}, 10, 0.5, 3);
    ASSERT_EQ(t.size(), 102u);
    EXPECT_NEAR(t[11], 11.0 / 41 * 0.5, 1e-12);
    EXPECT_NEAR(t[21], 11.0 / 41 * 0.5, 1e-12);
    EXPECT_NEAR(t[30], 20.0 / 41 * 0.5, 1e-12);
    EXPECT_NEAR(t[101], 0.5, 1e-12);
}

TEST(GapQuantities, DifficultyWithoutLandingInsideIsZero) {
    // Best distance below the minimum: every landing falls beyond the array.
    std::vector<double> t = DifficultyTable({2.0}, 2.0, 3.0, 3);
    for (double cell : t) EXPECT_EQ(cell, 0);
    EXPECT_EQ(DifficultyAt(t, 3.0), 0);
}

TEST(GapQuantities, SpeedAndArrivalShares) {
    EXPECT_DOUBLE_EQ(CoreSpeedFraction(kHour, kHour), 1);
    EXPECT_NEAR(CoreSpeedFraction(1.5 * kHour, kHour), 0.3700394750525634, 1e-12);  // 1 - 0.5^(2/3)
    EXPECT_EQ(CoreSpeedFraction(2.5 * kHour, kHour), 0);  // beyond the window
    EXPECT_NEAR(ArrivalFraction(1, 4), 1.0, 1e-12);
    EXPECT_NEAR(ArrivalFraction(4, 4), 0.227265625, 1e-12);  // y = 1/4
}

TEST(GapQuantities, LeadingCoefficientAndShare) {
    // A start 10 minutes after the earliest: 600 s x 1200 over 1800 x 1200.
    EXPECT_NEAR(LeadingCoefficient(0.9, kNoon + 10 * kMinute, kNoon, 0, 1200),
                (0.9 + 720000) / 2160000, 1e-12);
    // An area of exactly 0 takes half the time in the section instead.
    EXPECT_NEAR(LeadingCoefficient(0, kNoon, kNoon, kNoon + kHour, 1200),
                (3600 * 1200 * 0.5) / 2160000, 1e-12);
    EXPECT_EQ(CoreLeadingFraction(0.25, 0.25), 1);
    EXPECT_EQ(CoreLeadingFraction(0.2, 0.25), 0);
    EXPECT_NEAR(CoreLeadingFraction(0.5, 0.25), 0.3700394750525634, 1e-12);
    EXPECT_EQ(CoreLeadingFraction(9, 0.25), 0);  // never negative
}

}  // namespace
