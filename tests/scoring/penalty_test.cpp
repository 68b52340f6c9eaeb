// What a penalty takes from a task total.
#include "scoring/penalty.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace {

// One row per case: the penalty type and value, the points stored beside it, the task total, and
// what both functions should give.
struct PenaltyCase {
    const char* name;
    int32_t type;
    double value;
    int32_t stored;
    double total;
    int32_t points;  // what PenaltyPoints gives
    double score;    // TotalAfterPenalty of the total and those points
};

void PrintTo(const PenaltyCase& c, std::ostream* os) { *os << c.name; }

class PenaltyCases : public ::testing::TestWithParam<PenaltyCase> {};

TEST_P(PenaltyCases, PointsAndScore) {
    const PenaltyCase& c = GetParam();
    int32_t points = PenaltyPoints(c.type, c.value, c.stored, c.total);
    EXPECT_EQ(points, c.points);
    EXPECT_EQ(TotalAfterPenalty(c.total, points), c.score);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A percent is taken of the total and rounded as totals are, 0.5 upward: 20 % of 873 is 174.6,
// giving 175. A percent below 0, above 100 or NaN takes nothing, a percent replaces the stored
// points, and the score never goes below 0.
INSTANTIATE_TEST_SUITE_P(
    Penalties, PenaltyCases,
    ::testing::Values(
        PenaltyCase{"PointsAreTheStoredPoints", kPenaltyPoints, 50, 50, 800, 50, 750},
        PenaltyCase{"PercentOfTheTotal", kPenaltyPercent, 20, 0, 873, 175, 698},
        PenaltyCase{"PercentRoundsAsTotalsDo", kPenaltyPercent, 10, 0, 5, 1, 4},  // 0.5 up
        PenaltyCase{"PercentReplacesAnOldStoredValue", kPenaltyPercent, 50, 999, 100, 50, 50},
        PenaltyCase{"WholeScoreAtAHundredPercent", kPenaltyPercent, 100, 0, 1000, 1000, 0},
        PenaltyCase{"PercentAboveAHundredTakesNothing", kPenaltyPercent, 150, 0, 800, 0, 800},
        PenaltyCase{"NegativePercentTakesNothing", kPenaltyPercent, -5, 0, 800, 0, 800},
        PenaltyCase{"PercentThatIsNoNumberTakesNothing", kPenaltyPercent, kNaN, 0, 800, 0, 800},
        PenaltyCase{"PercentOfNothingIsNothing", kPenaltyPercent, 30, 0, 0, 0, 0},
        PenaltyCase{"MorePointsThanTheScoreLeaveZero", kPenaltyPoints, 900, 900, 400, 900, 0},
        PenaltyCase{"OlderFileWithoutTypeDeductsItsPoints", kPenaltyNone, 0, 25, 400, 25, 375},
        PenaltyCase{"NoPenalty", kPenaltyNone, 0, 0, 400, 0, 400}));

TEST(PenaltyPoints, PercentAndPointsBesideIt) {
    // A file's penalty of 10 % and 20 points beside it.
    EXPECT_EQ(PenaltyPoints(kPenaltyPercent, 10, 0, 500, 20), 70);
    EXPECT_EQ(PenaltyPoints(kPenaltyPercent, 0, 0, 0, 20.4), 20);
    EXPECT_EQ(PenaltyPoints(kPenaltyPoints, 0, 30, 500, 20), 30);  // points alone: the stored
}

// Whole percents show without decimals.
TEST(PenaltyText, PercentShowsAsEntered) {
    EXPECT_EQ(PercentText(20), "20%");
    EXPECT_EQ(PercentText(2.5), "2.5%");
}

}  // namespace
