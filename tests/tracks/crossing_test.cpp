#include "tracks/crossing.h"

#include <gtest/gtest.h>

#include "course/geodesy.h"
#include "support/support.h"

namespace {

using course::Destination;
using course::LatLon;
using tracks::CrossEdge;
using tracks::CrossGoalLine;
using tracks::Edge;
using tracks::GoalLine;
using tracks::Segment;
using tracks::Way;

constexpr LatLon kCentre{46.2, 7.9};
constexpr double kRadius = 1000;

// A segment flown due north along the centre's meridian, from `from` to
// `to` metres north of the centre, in 10 s.
Segment Radial(double from, double to) {
    return Segment(Destination(kCentre, 0, from), 0, Destination(kCentre, 0, to), 10);
}

// A segment 4 km long flown due east, nearest the centre (at `distance`
// metres north of it) half way.
Segment Chord(double distance) {
    const LatLon middle = Destination(kCentre, 0, distance);
    return Segment(Destination(middle, 270, 2000), 0, Destination(middle, 90, 2000), 10);
}

struct EdgeCase {
    std::string name;
    Segment segment;
    double from;
    Way way;
    double tolerance;
    std::optional<double> fraction;  // where the segment makes the cylinder
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class CylinderEdge : public testing::TestWithParam<EdgeCase> {};

TEST_P(CylinderEdge, IsMadeWhereTheSegmentMeetsTheRadius) {
    const EdgeCase& c = GetParam();
    const auto fraction = CrossEdge(c.segment, c.from, Edge{kCentre, kRadius, c.tolerance}, c.way);
    ASSERT_EQ(fraction.has_value(), c.fraction.has_value());
    if (fraction) {
        EXPECT_NEAR(*fraction, *c.fraction, 2e-4);  // 0.8 m of a chord
    }
}

// Where a chord nearest the centre at `distance` meets the radius first:
// half its length less half the piece inside.
double ChordEntry(double distance) {
    return (2000 - std::sqrt(kRadius * kRadius - distance * distance)) / 4000;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CylinderEdge,
    testing::Values(
        // Both fixes far outside: the straight line between them counts.
        EdgeCase{"DipsInBetweenFixes", Chord(900), 0, Way::Touch, 0.001, ChordEntry(900)},
        EdgeCase{"PassesWithinTolerance", Chord(1000.5), 0, Way::Touch, 0.001, 0.5},
        EdgeCase{"PassesOutsideASmallerTolerance", Chord(1000.5), 0, Way::Touch, 0.0001,
                 std::nullopt},
        EdgeCase{"PassesJustOutsideTolerance", Chord(1001.5), 0, Way::Touch, 0.001, std::nullopt},
        EdgeCase{"EntersRadially", Radial(1500, 500), 0, Way::Enter, 0.001, 0.5},
        EdgeCase{"EnterFromInsideIsNot", Radial(500, 800), 0, Way::Enter, 0.001, std::nullopt},
        EdgeCase{"ExitsRadially", Radial(500, 1500), 0, Way::Exit, 0.001, 0.5},
        EdgeCase{"ExitEndingWithinTolerance", Radial(500, 999.5), 0, Way::Exit, 0.001, 1.0},
        EdgeCase{"ExitEndingOutsideASmallerTolerance", Radial(500, 999.5), 0, Way::Exit, 0.0001,
                 std::nullopt},
        EdgeCase{"ExitFromOutsideIsNot", Radial(1500, 2000), 0, Way::Exit, 0.001, std::nullopt},
        // A start is made in its direction only, also from within the
        // tolerance: leaving from just inside is no entry, coming back from
        // just outside no exit.
        EdgeCase{"LeavingFromWithinToleranceIsNoEntry", Radial(999.5, 1500), 0, Way::Enter, 0.001,
                 std::nullopt},
        EdgeCase{"ComingInFromWithinToleranceIsNoExit", Radial(1000.5, 500), 0, Way::Exit, 0.001,
                 std::nullopt},
        // A turnpoint is made by its edge either way, never from deep inside.
        EdgeCase{"TouchGoingOut", Radial(500, 1500), 0, Way::Touch, 0.001, 0.5},
        EdgeCase{"TouchDeepInside", Radial(200, 600), 0, Way::Touch, 0.001, std::nullopt},
        // Only the part of the segment from `from` on counts: here it starts
        // at 900 m, inside.
        EdgeCase{"EnterOnlyAfterFrom", Radial(1500, 500), 0.6, Way::Enter, 0.001, std::nullopt},
        EdgeCase{"TouchOnlyAfterFrom", Radial(1500, 500), 0.6, Way::Touch, 0.001, std::nullopt},
        EdgeCase{"ExitAfterFrom", Radial(0, 2000), 0.25, Way::Exit, 0.001, 0.5}),
    testing_support::CaseName());

// A 400 m goal line through the centre, for a course coming in from the
// south.
const GoalLine kLine{kCentre, 0, 200};

// A segment from (north1, east1) to (north2, east2) metres of the centre.
Segment Across(double north1, double east1, double north2, double east2) {
    return Segment(Destination(Destination(kCentre, 90, east1), 0, north1), 0,
                   Destination(Destination(kCentre, 90, east2), 0, north2), 10);
}

struct LineCase {
    std::string name;
    Segment segment;
    std::optional<double> fraction;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class GoalLineCrossing : public testing::TestWithParam<LineCase> {};

TEST_P(GoalLineCrossing, IsMadeEnteringTheHalfDiscBehindIt) {
    const LineCase& c = GetParam();
    const auto fraction = CrossGoalLine(c.segment, 0, kLine);
    ASSERT_EQ(fraction.has_value(), c.fraction.has_value());
    if (fraction) {
        EXPECT_NEAR(*fraction, *c.fraction, 1e-4);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GoalLineCrossing,
    testing::Values(LineCase{"OverTheLine", Across(-100, 50, 100, 50), 0.5},
                    LineCase{"OverTheLineNearItsEnd", Across(-100, -190, 100, -190), 0.5},
                    LineCase{"BesideTheLine", Across(-100, 300, 100, 300), std::nullopt},
                    // From the side, behind the line: where 200 m from the centre.
                    LineCase{"OverTheArc", Across(100, 300, 100, 0),
                             (300 - std::sqrt(200.0 * 200 - 100 * 100)) / 300},
                    LineCase{"InFrontOfTheLine", Across(-300, 0, -100, 0), std::nullopt},
                    LineCase{"BackwardsOutOfTheDisc", Across(100, 0, -100, 0), 0.0},
                    LineCase{"BehindAndBeyondTheDisc", Across(250, -300, 250, 300), std::nullopt}),
    testing_support::CaseName());

TEST(SegmentTest, PlacesPointsAndTimesAtConstantSpeed) {
    const Segment segment = Radial(0, 1000);
    EXPECT_NEAR(course::Distance(kCentre, segment.At(0.25)), 250, 1e-6);
    EXPECT_DOUBLE_EQ(segment.TimeAt(0.25), 2.5);
    EXPECT_DOUBLE_EQ(segment.FractionAt(7.5), 0.75);
    EXPECT_DOUBLE_EQ(segment.FractionAt(-3), 0.0);
    EXPECT_DOUBLE_EQ(segment.FractionAt(30), 1.0);
    EXPECT_NEAR(segment.Length(), 1000, 1e-6);
}

}  // namespace
