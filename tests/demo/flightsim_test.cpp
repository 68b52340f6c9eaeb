#include "demo/flightsim.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "course/geodesy.h"
#include "support/course_fixture.h"
#include "support/support.h"
#include "tracks/flightcheck.h"
#include "tracks/igc.h"

namespace {

using course::LatLon;
using tracks::FlightStatus;

using testing_support::Away;
using testing_support::Clock;
using testing_support::kTaskDay;

constexpr LatLon kTakeoff{46.3, 7.6};

course::Course Race() { return testing_support::SixtyKmRace(kTakeoff, 1600); }

struct PlanCase {
    std::string name;
    std::function<void(course::Course&, demo::FlightPlan&)> setUp;
    FlightStatus status;
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

class SimulatedFlights : public testing::TestWithParam<PlanCase> {};

TEST_P(SimulatedFlights, CheckOutAsTheSimulatorMeantThem) {
    course::Course c = Race();
    demo::FlightPlan plan;
    plan.takeoff = Clock(11, 15);
    plan.start = Clock(12, 5);
    plan.interval = 2;
    plan.seed = 7;
    GetParam().setUp(c, plan);
    ASSERT_EQ(course::CourseFault(c), "");
    const course::Route route = course::OptimisedRoute(c);

    std::ostringstream file;
    const demo::SimulatedFlight meant =
        demo::WriteSimulatedFlight(file, c, route, kTaskDay, {"Ana Pérez", "Zeno 2", "42"}, plan);
    std::istringstream in(file.str());
    const tracks::Track track = tracks::ReadIgc(in, "sim.igc");
    EXPECT_EQ(track.pilot, "Ana Pérez");
    EXPECT_EQ(track.competitionId, "42");
    EXPECT_EQ(static_cast<long>(track.fixes.size()), meant.fixes);
    const tracks::FlightResult found =
        tracks::FlightChecker(c, route, kTaskDay).Check(track, "sim.igc");

    EXPECT_EQ(found.status, GetParam().status);
    ASSERT_EQ(found.startCrossing.has_value(), meant.startCrossing.has_value());
    if (meant.startCrossing) {
        EXPECT_NEAR(found.startCrossing->time, *meant.startCrossing, 0.05);
    }
    ASSERT_EQ(found.endOfSpeedSection.has_value(), meant.endOfSpeedSection.has_value());
    if (meant.endOfSpeedSection) {
        EXPECT_NEAR(found.endOfSpeedSection->time, *meant.endOfSpeedSection, 0.05);
    }
    ASSERT_EQ(found.goal.has_value(), meant.goal.has_value());
    if (meant.goal) {
        EXPECT_NEAR(found.goal->time, *meant.goal, 0.05);
    }
    EXPECT_NEAR(found.distance * 1000, meant.distance, 1.0);
    ASSERT_TRUE(found.landing);
    EXPECT_NEAR(course::Distance(*found.landing, meant.landing), 0, 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimulatedFlights,
    testing::Values(
        PlanCase{"Goal", [](course::Course&, demo::FlightPlan&) {}, FlightStatus::Goal},
        PlanCase{"EveryFiveSeconds", [](course::Course&, demo::FlightPlan& p) { p.interval = 5; },
                 FlightStatus::Goal},
        PlanCase{"EverySecond", [](course::Course&, demo::FlightPlan& p) { p.interval = 1; },
                 FlightStatus::Goal},
        PlanCase{"LandsOutHalfWay", [](course::Course&, demo::FlightPlan& p) { p.landAt = 31'000; },
                 FlightStatus::LandedOut},
        PlanCase{"LandsBetweenTheEndOfSpeedSectionAndGoal",
                 [](course::Course& c, demo::FlightPlan& p) {
                     c.turnpoints[5].turnpoint.position = Away(kTakeoff, 175, 8);
                     p.landAt = course::OptimisedRoute(c).distance - 1500;
                 },
                 FlightStatus::LandedOut},
        PlanCase{"StartsLate",
                 [](course::Course&, demo::FlightPlan& p) { p.start = Clock(12, 47); },
                 FlightStatus::Goal},
        PlanCase{"GapInALongGlide",
                 [](course::Course&, demo::FlightPlan& p) {
                     p.gap = true;
                     p.glideMetres = 9000;
                 },
                 FlightStatus::Goal},
        PlanCase{"PastTheDeadline",
                 [](course::Course& c, demo::FlightPlan&) {
                     c.deadline = static_cast<int>(Clock(13, 30));
                 },
                 FlightStatus::LandedOut},
        PlanCase{"EnterStartAndGoalLine",
                 [](course::Course& c, demo::FlightPlan& p) {
                     c.startDirection = course::StartDirection::Enter;
                     c.turnpoints[1].turnpoint.position = Away(kTakeoff, 40, 9);
                     c.turnpoints[1].radius = 5000;
                     c.goalType = course::GoalType::Line;
                     c.goalLineLength = 400;
                     c.turnpoints.erase(c.turnpoints.begin() + 4);
                     p.interval = 3;
                 },
                 FlightStatus::Goal},
        PlanCase{"ElapsedTimeStartsAnyTime",
                 [](course::Course& c, demo::FlightPlan& p) {
                     c.type = course::SpeedSectionType::ElapsedTime;
                     c.startGates = {static_cast<int>(Clock(12, 0))};
                     p.start = Clock(12, 31) + 17;
                 },
                 FlightStatus::Goal},
        // Off on course at once, before the start opens: never started.
        PlanCase{"LeavesBeforeTheStartOpens",
                 [](course::Course&, demo::FlightPlan& p) { p.start.reset(); },
                 FlightStatus::LandedOut},
        PlanCase{"StaysOnTakeoff",
                 [](course::Course&, demo::FlightPlan& p) { p.staysOnTakeoff = true; },
                 FlightStatus::DidNotFly}),
    testing_support::CaseName());

TEST(SimulatedFlightTest, TheSamePlanWritesTheSameFile) {
    const course::Course c = Race();
    const course::Route route = course::OptimisedRoute(c);
    demo::FlightPlan plan;
    plan.start = Clock(12, 0);
    const auto write = [&](uint32_t seed) {
        plan.seed = seed;
        std::ostringstream out;
        demo::WriteSimulatedFlight(out, c, route, kTaskDay, {"A", "B", "1"}, plan);
        return out.str();
    };
    EXPECT_EQ(write(3), write(3));
    EXPECT_NE(write(3), write(4));
}

}  // namespace
