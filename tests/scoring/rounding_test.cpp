/*
 * Checks the scoring rounding helpers against tables of inputs and exact expected results. Round
 * adds one half at the requested number of decimals, truncates toward zero, ignores the sign of
 * the decimal count and returns the nearest float. RoundByKind takes its decimal count from a kind
 * name. TruncateToInt truncates toward zero and clamps to the int range. The PrintTo overloads
 * make failing rows show their fields.
 */
#include "scoring/rounding.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "support/support.h"

namespace {

// One row of the Round table: input, decimal count and the float the call must return exactly.
struct RoundCase {
    double x;
    int n;
    float expected;
};

void PrintTo(const RoundCase& c, std::ostream* os) {
    testing_support::PrintFields(os, c.x, c.n, c.expected);
}

class RoundCases : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundCases, RoundsHalvesUpAndKeepsSinglePrecision) {
    const RoundCase& c = GetParam();
    EXPECT_EQ(Round(c.x, c.n), c.expected) << c.x << " to " << c.n;
}

// 999.6 with no decimals: plus one half is 1000.1, truncated to 1000, so the carry adds a digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoundCases,
    ::testing::Values(RoundCase{2.5, 0, 3.0f}, RoundCase{-2.5, 0, -2.0f},
                      RoundCase{-2.6, 0, -2.0f},  // truncation toward zero after + 0.5
                      RoundCase{0.49999, 0, 0.0f}, RoundCase{456.7894, -3, 456.789f},
                      RoundCase{456.7894, 3, 456.789f},  // the sign of n does not matter
                      RoundCase{12.3456, -2, 12.35f}, RoundCase{999.6, 0, 1000.0f}));

// The result is the float widened back to double, so it differs from the double literal 456.789.
TEST(Round, ScoresAreTheNearestFloatNotTheNearestDouble) {
    double rounded = Round(456.789, -3);
    EXPECT_EQ(rounded, static_cast<double>(456.789f));
    EXPECT_NE(rounded, 456.789);
}

// 1e30 is beyond the int range, yet it still comes back as its float.
TEST(Round, NonFiniteValuesComeBackWithoutUndefinedConversions) {
    EXPECT_TRUE(std::isinf(Round(std::numeric_limits<double>::infinity(), -3)));
    EXPECT_TRUE(std::isnan(Round(std::nan(""), 0)));
    EXPECT_EQ(Round(1e30, 0), 1e30f);
}

struct KindCase {
    const char* kind;
    double x;
    double expected;
};

void PrintTo(const KindCase& c, std::ostream* os) {
    testing_support::PrintFields(os, c.kind, c.x, c.expected);
}

class KindCases : public ::testing::TestWithParam<KindCase> {};

TEST_P(KindCases, UsesTheDecimalsOfTheKind) {
    const KindCase& c = GetParam();
    EXPECT_EQ(RoundByKind(c.x, c.kind), c.expected) << c.kind;
}

// Pilot time and an unknown kind come back unrounded, as doubles rather than floats.
INSTANTIATE_TEST_SUITE_P(Cases, KindCases,
                         ::testing::Values(KindCase{"enumRoundPilotSpeed", 12.3456, 12.35f},
                                           KindCase{"enumRoundTaskDistance", 12.3456, 12.3f},
                                           KindCase{"enumRoundTaskTurnpointDistance", 12.36, 12.4f},
                                           KindCase{"enumRoundPilotDistance", 0.05, 0.1f},
                                           KindCase{"enumRoundTaskScore", 620.52668, 620.527f},
                                           KindCase{"enumRoundTaskScoreTotal", 999.5, 1000.0f},
                                           KindCase{"enumRoundCompetitionScore", 1234.56, 1234.6f},
                                           KindCase{"enumRoundPilotTime", 0.123456789, 0.123456789},
                                           KindCase{"noSuchKind", 0.123456789, 0.123456789}));

TEST(TruncateToInt, TruncatesTowardZeroAndSaturates) {
    EXPECT_EQ(TruncateToInt(33.9), 33);
    EXPECT_EQ(TruncateToInt(-33.9), -33);
    EXPECT_EQ(TruncateToInt(1e20), INT_MAX);
    EXPECT_EQ(TruncateToInt(-1e20), INT_MIN);
    // NaN has no integer value and gives 0.
    EXPECT_EQ(TruncateToInt(std::nan("")), 0);
}

}  // namespace
