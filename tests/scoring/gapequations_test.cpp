/*
 * Checks the scoring equations one function at a time against hand-computed values, from the
 * version mapping and the three validities through weights, available points and the per-pilot
 * shares. Each test calls a free function with literal inputs, so no state is shared and no call
 * order matters.
 */
#include "scoring/gapequations.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Times are fractions of a day, so one hour is 1/24 and every best, nominal and start time below
// uses that unit.
constexpr double kHour = 1.0 / 24;

// Only these values are checked: they put the step to k2000 between 1999 and 2000 and to k2002
// between 2001 and 2002, with 0 still read as k98.
TEST(GapVersion, ValuesMapToTheThreeVersions) {
    EXPECT_EQ(GapVersionOf(0), TGapVersion::k98);
    EXPECT_EQ(GapVersionOf(98), TGapVersion::k98);
    EXPECT_EQ(GapVersionOf(1999), TGapVersion::k98);
    EXPECT_EQ(GapVersionOf(2000), TGapVersion::k2000);
    EXPECT_EQ(GapVersionOf(2001), TGapVersion::k2000);
    EXPECT_EQ(GapVersionOf(2002), TGapVersion::k2002);
    EXPECT_EQ(GapVersionOf(2010), TGapVersion::k2002);
}

TEST(LaunchValidity, PolynomialOfTheFlyingShareClampedToOne) {
    // Five flying of ten gives x = 0.5: 0.028 × 0.5 + 2.917 × 0.25 − 1.944 × 0.125 = 0.50025.
    EXPECT_DOUBLE_EQ(LaunchValidity(5, 10), 0.50025);
    EXPECT_DOUBLE_EQ(LaunchValidity(10, 10), 1.0);  // 1.001 before clamping
    EXPECT_DOUBLE_EQ(LaunchValidity(0, 10), 0.0);
    // Nobody present still gives 0, not NaN.
    EXPECT_DOUBLE_EQ(LaunchValidity(0, 0), 0.0);
}

TEST(DistanceValidity, SumOverMinimumAgainstTheNominalArea) {
    // g = 0.3: ((1.3 × 60) + 0.3 × 10) × 5 × 0.5 = 202.5.
    EXPECT_DOUBLE_EQ(DistanceValidity(100, 30, 70, 10, 80, 5, 1), 100 / 202.5);
    EXPECT_DOUBLE_EQ(DistanceValidity(1000, 30, 70, 10, 80, 5, 1), 1.0);
}

// The last argument chooses the case: 0 makes the validity 1 whatever the sums, 2 makes it 0, and
// 1 computes the ratio.
TEST(DistanceValidity, DegenerateCasesDependOnTheDistanceFlag) {
    EXPECT_DOUBLE_EQ(DistanceValidity(100, 30, 70, 10, 80, 5, 0), 1.0);
    EXPECT_DOUBLE_EQ(DistanceValidity(100, 30, 70, 10, 80, 5, 2), 0.0);
    EXPECT_DOUBLE_EQ(DistanceValidity(100, 30, 10, 10, 80, 5, 1), 0.0);  // nominal = minimum
    EXPECT_DOUBLE_EQ(DistanceValidity(0, 30, 70, 10, 0, 0, 1), 0.0);     // nobody flew
    EXPECT_DOUBLE_EQ(DistanceValidity(0, 100, 10, 20, 30, 3, 1), 0.0);   // 0 / 0 is not NaN
}

TEST(TimeValidity, BestTimeOrScaledNominalTimeAgainstTheNominalTime) {
    // One goal pilot in one hour against a nominal 2.5 hours gives x = 0.4: −0.271 + 2.912 × 0.4 −
    // 2.098 × 0.16 + 0.457 × 0.064 = 0.587368.
    EXPECT_NEAR(TimeValidity(1 * kHour, 1, 2.5 * kHour, 80, 70, 1), 0.587368, 1e-12);
    // Nobody at the end of the speed section: 2.5 h × 35 / 70 = 1.25 h.
    EXPECT_NEAR(TimeValidity(0, 0, 2.5 * kHour, 35, 70, 1), 0.717625, 1e-12);
    // A best time past the nominal time caps at 1; a last argument of 0 or a nominal time of 0
    // also gives 1.
    EXPECT_DOUBLE_EQ(TimeValidity(3 * kHour, 1, 2.5 * kHour, 80, 70, 1), 1.0);
    EXPECT_DOUBLE_EQ(TimeValidity(1 * kHour, 1, 2.5 * kHour, 80, 70, 0), 1.0);
    EXPECT_DOUBLE_EQ(TimeValidity(1 * kHour, 1, 0, 80, 70, 1), 1.0);
    EXPECT_DOUBLE_EQ(TimeValidity(0, 1, 2.5 * kHour, 80, 70, 1), 0.0);  // -0.271 clamped
}

TEST(DistanceWeight, VersionsUseTheirOwnPolynomial) {
    EXPECT_DOUBLE_EQ(DistanceWeight(TGapVersion::k98, 0.5), 0.397875);
    EXPECT_DOUBLE_EQ(DistanceWeight(TGapVersion::k2000, 0.5), 0.422375);
    EXPECT_DOUBLE_EQ(DistanceWeight(TGapVersion::k2002, 0), 0.9);
}

TEST(AvailablePoints, SplitTheDayBetweenTheParts) {
    // Quality 1 and weight 0.5 give 500 for distance; the other 500 splits into 62.5 arrival, 87.5
    // departure and 350 speed, that is 1/8, 7/40 and 7/10.
    TAvailablePoints a = AvailablePoints(TGapVersion::k2002, 1, 0.5);
    EXPECT_DOUBLE_EQ(a.distance, 500);
    EXPECT_DOUBLE_EQ(a.arrival, 62.5);
    EXPECT_DOUBLE_EQ(a.departure, 87.5);
    EXPECT_DOUBLE_EQ(a.speed, 350);
    EXPECT_DOUBLE_EQ(a.total, 1000);
    // Under k98 the total follows quality down to 500, and departure and speed differ from k2002's
    // halves (37.5 against 43.75, 181.25 against 175).
    TAvailablePoints b = AvailablePoints(TGapVersion::k98, 0.5, 0.5);
    EXPECT_DOUBLE_EQ(b.departure, 37.5);
    EXPECT_DOUBLE_EQ(b.speed, 181.25);
    EXPECT_DOUBLE_EQ(b.total, 500);
}

TEST(SpeedFraction, FallsWithTheTwoThirdsPowerOfTheDelay) {
    // The window is the best time plus its square root in hours: one hour gives two.
    EXPECT_DOUBLE_EQ(SpeedWindow(1 * kHour), 2 * kHour);
    EXPECT_DOUBLE_EQ(SpeedFraction(1 * kHour, 1 * kHour), 1.0);
    // A quarter hour late on a best of one hour gives 1 − 0.25^(2/3) ≈ 0.60315.
    EXPECT_NEAR(SpeedFraction(1.25 * kHour, 1 * kHour), 0.6031497370079502, 1e-12);
    EXPECT_DOUBLE_EQ(SpeedFraction(3 * kHour, 1 * kHour), 0.0);
    // A best time of zero or below gives 0 rather than NaN, and so does a time faster than the
    // best.
    EXPECT_DOUBLE_EQ(SpeedFraction(1 * kHour, 0), 0.0);
    EXPECT_DOUBLE_EQ(SpeedFraction(1 * kHour, -1 * kHour), 0.0);  // never NaN
    EXPECT_DOUBLE_EQ(SpeedFraction(0.5 * kHour, 1 * kHour), 0.0);
}

TEST(DepartureAmount, ScalesTheSpeedPointsUntilTheVersionsLimit) {
    // The expected 20.926 is compared exactly after a float cast, so the amount comes back rounded
    // to three decimals at float precision.
    double nominal = 2.5 * kHour;
    double first = 0.5;
    // x = 0.25: g = 0.23915625; × 350 / (350 / 87.5) = 20.926171875.
    EXPECT_EQ(
        DepartureAmount(TGapVersion::k2002, first + 0.25 * nominal, first, nominal, 350, 350, 87.5),
        static_cast<float>(20.926));
    // The versions stop paying at different delays: k2000 still pays at 0.34 of the nominal time
    // but not at 0.5, while k98 already pays nothing at 0.34.
    EXPECT_EQ(
        DepartureAmount(TGapVersion::k2000, first + 0.5 * nominal, first, nominal, 350, 350, 87.5),
        0.0);
    EXPECT_EQ(
        DepartureAmount(TGapVersion::k98, first + 0.34 * nominal, first, nominal, 350, 350, 87.5),
        0.0);
    EXPECT_GT(
        DepartureAmount(TGapVersion::k2000, first + 0.34 * nominal, first, nominal, 350, 350, 87.5),
        0.0);
    // An earlier start than the first one would give more than is available.
    EXPECT_EQ(
        DepartureAmount(TGapVersion::k2002, first - 0.5 * nominal, first, nominal, 350, 350, 87.5),
        87.5);
    // A nominal time of 0 or no available speed points gives 0 instead of a NaN or infinity.
    EXPECT_EQ(DepartureAmount(TGapVersion::k2002, first, first, 0, 350, 350, 87.5), 0.0);
    EXPECT_EQ(DepartureAmount(TGapVersion::k2002, first, first, nominal, 350, 0, 87.5), 0.0);
}

TEST(ArrivalFraction, FirstGetsAllAndLaterPlacesLess) {
    // Third of four gets the same 0.330125 that place 2 of 2 gets in the core test, where y = 0.5.
    EXPECT_DOUBLE_EQ(ArrivalFraction(1, 4), 1.0);
    EXPECT_DOUBLE_EQ(ArrivalFraction(3, 4), 0.330125);
}

TEST(LeadingFraction, DistanceFromTheReferenceInItsSquareRoot) {
    EXPECT_DOUBLE_EQ(LeadingFraction(4, 4), 1.0);
    // r is (coefficient − reference) / √reference: (4.25 − 4) / 2 = 0.125 and (12 − 4) / 2 = 4.
    EXPECT_NEAR(LeadingFraction(4.25, 4), 0.7496531860721665, 1e-12);  // r = 0.125
    EXPECT_DOUBLE_EQ(LeadingFraction(12, 4), 0.0);                     // r = 4
    EXPECT_DOUBLE_EQ(LeadingFraction(-1, 4), 1.0);                     // r below 0
    EXPECT_DOUBLE_EQ(LeadingFraction(5, 0), 1.0);                      // no reference
    EXPECT_DOUBLE_EQ(LeadingFraction(5, 0.00001), 1.0);                // sqrt below 0.01
}

TEST(LookAhead, ThreeKilometresAtLeast) {
    EXPECT_EQ(LookAhead(100, 5, false), 60);
    // The inputs 10 and 20 give 1.5, which rounds to 2 and is then raised to the minimum of 3;
    // with the flag set the result is 3 here as well.
    EXPECT_EQ(LookAhead(10, 20, false), 3);  // Round(1.5) = 2
    EXPECT_EQ(LookAhead(100, 5, true), 3);
}

TEST(ScoreStdDev, SampleDeviation) {
    // Three scores summing to 6 with squares summing to 14 fit 1, 2, 3: (14 − 36 / 3) / 2 = 1,
    // whose root is 1.
    EXPECT_DOUBLE_EQ(ScoreStdDev(3, 6, 14), 1.0);
    // One score gives 0 rather than NaN from n − 1 = 0; two equal scores of 500 also give 0.
    EXPECT_DOUBLE_EQ(ScoreStdDev(1, 500, 250000), 0.0);
    EXPECT_DOUBLE_EQ(ScoreStdDev(2, 1000, 500000), 0.0);
}

}  // namespace
