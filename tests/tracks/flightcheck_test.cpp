#include "tracks/flightcheck.h"

#include <gtest/gtest.h>

#include <cmath>

#include "course/geodesy.h"
#include "course/optimiser.h"
#include "support/course_fixture.h"
#include "support/support.h"

namespace {

using course::Destination;
using course::LatLon;
using course::Role;
using tracks::CheckFlight;
using tracks::FlightResult;
using tracks::FlightStatus;
using tracks::Track;

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;
using testing_support::Clock;
using testing_support::Cylinder;
using testing_support::kTaskDay;

constexpr int kUtcOffsetMinutes = 120;
constexpr LatLon kTakeoff{45.0, 7.0};

LatLon North(double km) { return testing_support::Away(kTakeoff, 0, km); }

// A course due north, so that the remaining distance of a point on the way
// is plain to see: take-off; an exit start of 2 km around it; a turnpoint
// 30 km north (1 km); the end of the speed section 50 km north (2 km); goal
// 52 km north (400 m). The optimised route runs up the meridian to the goal
// cylinder's edge, 51.6 km from take-off, touching the start at 2 km.
// A race with gates at 12:00, 12:15, 12:30 and 12:45 local time (UTC+2).
course::Course NorthCourse() {
    course::Course c;
    c.turnpoints = {Cylinder("TO", kTakeoff, 0, Role::Takeoff),
                    Cylinder("SSS", kTakeoff, 2000, Role::StartOfSpeedSection),
                    Cylinder("TP1", North(30), 1000, Role::Turnpoint),
                    Cylinder("ESS", North(50), 2000, Role::EndOfSpeedSection),
                    Cylinder("GOAL", North(52), 400, Role::Goal)};
    c.type = course::SpeedSectionType::Race;
    c.startDirection = course::StartDirection::Exit;
    c.startGates = course::GatesEvery(static_cast<int>(Clock(12, 0)), 4, 15 * 60);
    c.deadline = static_cast<int>(Clock(18, 0));
    c.utcOffsetMinutes = kUtcOffsetMinutes;
    return c;
}

// A tracklog built flight leg by flight leg: fixes every `interval` seconds
// along geodesics at a steady speed, on the local clock of the task day.
class Flight {
public:
    Flight(LatLon at, double localTime, double interval = 5)
        : position_(at), time_(localTime), interval_(interval) {
        track_.date = kTaskDay;
        Add(position_, time_);
    }

    // Flies straight to `to` at `speed` m/s.
    Flight& To(LatLon to, double speed = 10) {
        const course::Geodesic leg = course::Inverse(position_, to);
        const double duration = leg.distance / speed;
        const LatLon from = position_;
        const double start = time_;
        for (double t = next_ - start; t < duration; t += interval_) {
            Add(Destination(from, leg.azimuthAtA, t * speed), start + t);
        }
        Add(to, start + duration);  // a turning point has a fix
        position_ = to;
        time_ = start + duration;
        return *this;
    }

    // Stays (circling in a few metres) until `until`.
    Flight& Until(double until) {
        for (double t = next_; t < until; t += interval_) {
            Add(Destination(position_, std::fmod(t * 20, 360), 15), t);
        }
        time_ = until;
        return *this;
    }

    // Adds a fix without a 3D position at `at`, one interval after the last.
    Flight& InvalidFix(LatLon at) {
        Add(at, next_, false);
        return *this;
    }

    const Track& Build() const { return track_; }

private:
    void Add(LatLon at, double localTime, bool valid = true) {
        tracks::Fix fix;
        fix.time = static_cast<int32_t>(std::lround(localTime - kUtcOffsetMinutes * 60));
        fix.latitude = static_cast<int32_t>(std::lround(at.lat * tracks::kUnitsPerDegree));
        fix.longitude = static_cast<int32_t>(std::lround(at.lon * tracks::kUnitsPerDegree));
        fix.valid = valid;
        track_.fixes.push_back(fix);
        next_ = localTime + interval_;
    }

    LatLon position_;
    double time_;
    double interval_;
    double next_ = 0;
    Track track_;
};

class FlightCheck : public testing::Test {
protected:
    FlightResult Check(const Track& track, const tracks::FlightCheckSettings& settings = {}) {
        return CheckFlight(course_, course::OptimisedRoute(course_), kTaskDay, track, "pilot.igc",
                           settings);
    }

    course::Course course_ = NorthCourse();
};

TEST_F(FlightCheck, GoalPilotFliesTheTaskInOrder) {
    // Leaves at 11:59 at 10 m/s: the start at 2 km at 12:02:20, the end of
    // the speed section at 48 km, goal at 51.6 km.
    const double departure = Clock(11, 59);
    const FlightResult result = Check(Flight(kTakeoff, departure).To(North(52)).Build());
    const course::Route route = course::OptimisedRoute(course_);

    EXPECT_EQ(result.status, FlightStatus::Goal);
    EXPECT_DOUBLE_EQ(result.distance, route.distance / 1000);
    EXPECT_NEAR(route.distance, course::Distance(kTakeoff, North(51.6)), 0.01);
    EXPECT_EQ(result.turnpointsReached, 4);
    ASSERT_TRUE(result.startCrossing && result.endOfSpeedSection && result.goal);
    EXPECT_NEAR(result.startCrossing->time, departure + 200, 0.01);
    EXPECT_DOUBLE_EQ(*result.startTime, Clock(12, 0));  // the gate before the crossing
    EXPECT_NEAR(result.endOfSpeedSection->time, departure + 4800, 0.01);
    EXPECT_NEAR(result.goal->time, departure + 5160, 0.01);
    EXPECT_NEAR(course::Distance(result.goal->position, North(51.6)), 0, 0.05);
}

TEST_F(FlightCheck, ElapsedTimeStartsAtTheCrossing) {
    course_.type = course::SpeedSectionType::ElapsedTime;
    const FlightResult result = Check(Flight(kTakeoff, Clock(12, 20)).To(North(52)).Build());
    ASSERT_TRUE(result.startTime);
    EXPECT_NEAR(*result.startTime, Clock(12, 20) + 200, 0.01);
}

TEST_F(FlightCheck, ALaterStartReplacesAnEarlierOne) {
    // Out at 12:03:20, back in, and out again at 12:20:00 before making the
    // first turnpoint.
    const FlightResult result = Check(Flight(kTakeoff, Clock(12, 0))
                                          .To(North(3))
                                          .To(North(1))
                                          .Until(Clock(12, 20) - 100)
                                          .To(North(52))
                                          .Build());
    ASSERT_TRUE(result.startCrossing);
    EXPECT_NEAR(result.startCrossing->time, Clock(12, 20), 0.01);
    EXPECT_DOUBLE_EQ(*result.startTime, Clock(12, 15));
    EXPECT_EQ(result.status, FlightStatus::Goal);
}

TEST_F(FlightCheck, TheCourseCrossingTheStartAgainNeverMovesIt) {
    // The course turns back south through the start cylinder to a
    // turnpoint south of take-off, then to goal.
    course_.turnpoints = {Cylinder("TO", kTakeoff, 0, Role::Takeoff),
                          Cylinder("SSS", kTakeoff, 2000, Role::StartOfSpeedSection),
                          Cylinder("TP1", North(10), 400, Role::Turnpoint),
                          Cylinder("TP2", North(-10), 400, Role::Turnpoint),
                          Cylinder("GOAL", North(-20), 400, Role::Goal)};
    const FlightResult result =
        Check(Flight(kTakeoff, Clock(12, 10)).To(North(10)).To(North(-20)).Build());
    ASSERT_TRUE(result.startCrossing);
    EXPECT_NEAR(result.startCrossing->time, Clock(12, 10) + 200, 0.01);
    EXPECT_EQ(result.status, FlightStatus::Goal);
}

TEST_F(FlightCheck, AStartBeforeTheGateOpensDoesNotCount) {
    // Out at 11:53:20 and never back: scored up to the start cylinder.
    const FlightResult result = Check(Flight(kTakeoff, Clock(11, 50)).To(North(40)).Build());
    EXPECT_EQ(result.status, FlightStatus::LandedOut);
    EXPECT_FALSE(result.startCrossing);
    EXPECT_FALSE(result.startTime);
    EXPECT_EQ(result.turnpointsReached, 0);
    EXPECT_NEAR(result.distance, 2.0, 1e-4);
    EXPECT_FALSE(result.leading);
}

TEST_F(FlightCheck, DistanceIsTakenAtTheBestPointNotTheLanding) {
    const FlightResult result =
        Check(Flight(kTakeoff, Clock(12, 10)).To(North(40)).To(North(35)).Build());
    EXPECT_EQ(result.status, FlightStatus::LandedOut);
    EXPECT_EQ(result.turnpointsReached, 2);
    EXPECT_NEAR(result.distance, course::Distance(kTakeoff, North(40)) / 1000, 1e-4);
    ASSERT_TRUE(result.landing);
    EXPECT_NEAR(course::Distance(*result.landing, North(35)), 0, 0.05);
    EXPECT_FALSE(result.endOfSpeedSection);
}

TEST_F(FlightCheck, AMissedTurnpointIsStillToMake) {
    // Passes 3 km east of the 1 km turnpoint and goes on north.
    const LatLon abeam = Destination(North(30), 90, 3000);
    const FlightResult result = Check(
        Flight(kTakeoff, Clock(12, 10)).To(abeam).To(Destination(North(45), 90, 3000)).Build());
    EXPECT_EQ(result.turnpointsReached, 1);  // the start only
    // At best 2 km from the turnpoint's edge: no credit past it.
    EXPECT_GT(result.distance, 26.5);
    EXPECT_LT(result.distance, 29.0);
}

TEST_F(FlightCheck, ToleranceIsASetting) {
    // Passes 1000.5 m from the centre of the 1 km turnpoint and lands 40 km
    // north: within the default 0.1 %, not within 0.01 %.
    const LatLon abeam = Destination(North(30), 90, 1000.5);
    const Track track = Flight(kTakeoff, Clock(12, 10))
                            .To(Destination(abeam, 180, 5000))
                            .To(Destination(abeam, 0, 10'000))
                            .Build();
    EXPECT_EQ(Check(track).turnpointsReached, 2);
    tracks::FlightCheckSettings strict;
    strict.tolerance = 0.0001;
    EXPECT_EQ(Check(track, strict).turnpointsReached, 1);
}

TEST_F(FlightCheck, AStartAfterItClosesDoesNotCount) {
    course_.startClose = static_cast<int>(Clock(12, 30));
    const FlightResult late = Check(Flight(kTakeoff, Clock(12, 29)).To(North(40)).Build());
    EXPECT_FALSE(late.startCrossing);
    EXPECT_NEAR(late.distance, 2.0, 1e-4);
    const FlightResult inTime = Check(Flight(kTakeoff, Clock(12, 26)).To(North(40)).Build());
    EXPECT_TRUE(inTime.startCrossing);
}

TEST_F(FlightCheck, GoalCountsOnlyAfterTheEndOfSpeedSection) {
    // The end of the speed section lies off to the east: flying straight to
    // goal misses it, and goal with it.
    course_.turnpoints[3].turnpoint.position = Destination(North(40), 90, 10'000);
    const FlightResult result = Check(Flight(kTakeoff, Clock(12, 10)).To(North(53)).Build());
    EXPECT_FALSE(result.endOfSpeedSection);
    EXPECT_FALSE(result.goal);
    EXPECT_EQ(result.status, FlightStatus::LandedOut);
}

TEST_F(FlightCheck, DistanceIsNeverBelowZero) {
    // Started, then flown away from the course.
    const FlightResult result = Check(Flight(kTakeoff, Clock(12, 10)).To(North(-15)).Build());
    EXPECT_TRUE(result.startCrossing);
    EXPECT_EQ(result.status, FlightStatus::LandedOut);
    EXPECT_EQ(result.distance, 0);
}

TEST_F(FlightCheck, NothingAfterTheDeadlineCounts) {
    course_.deadline = static_cast<int>(Clock(13, 0));
    // Fixes every 7 s: none falls on 13:00, when the pilot is 36 km north.
    const FlightResult result = Check(Flight(kTakeoff, Clock(12, 0), 7).To(North(52)).Build());
    EXPECT_EQ(result.status, FlightStatus::LandedOut);
    EXPECT_FALSE(result.endOfSpeedSection);
    EXPECT_NEAR(result.distance, course::Distance(kTakeoff, North(36)) / 1000, 1e-4);
}

TEST_F(FlightCheck, EndOfSpeedSectionWithoutGoalIsLandedOut) {
    const FlightResult result = Check(Flight(kTakeoff, Clock(12, 10)).To(North(49)).Build());
    EXPECT_EQ(result.status, FlightStatus::LandedOut);
    ASSERT_TRUE(result.endOfSpeedSection);
    EXPECT_NEAR(result.endOfSpeedSection->time, Clock(12, 10) + 4800, 0.01);
    EXPECT_FALSE(result.goal);
    EXPECT_NEAR(result.distance, course::Distance(kTakeoff, North(49)) / 1000, 1e-4);
}

TEST_F(FlightCheck, GoalLineIsCrossedSquareToTheLastLeg) {
    course_.goalType = course::GoalType::Line;
    course_.goalLineLength = 400;
    course_.turnpoints.back().radius = 200;
    // Flies north over the line's place `east` metres east of its centre.
    const auto across = [&](double east) {
        const LatLon place = Destination(North(52), 90, east);
        return Check(Flight(kTakeoff, Clock(12, 10))
                         .To(Destination(place, 180, 1000))
                         .To(Destination(place, 0, 500))
                         .Build());
    };
    const FlightResult over = across(150);
    ASSERT_EQ(over.status, FlightStatus::Goal);
    EXPECT_NEAR(course::Distance(over.goal->position, Destination(North(52), 90, 150)), 0, 0.05);
    // Past the line's end.
    EXPECT_EQ(across(260).status, FlightStatus::LandedOut);
}

TEST_F(FlightCheck, FixesWithoutPositionAreLeftOut) {
    // A fix marked without a 3D position inside the turnpoint makes nothing.
    const FlightResult result = Check(
        Flight(kTakeoff, Clock(12, 10)).To(North(27)).InvalidFix(North(30)).To(North(26)).Build());
    EXPECT_EQ(result.turnpointsReached, 1);
    EXPECT_NEAR(result.distance, course::Distance(kTakeoff, North(27)) / 1000, 1e-4);
}

TEST_F(FlightCheck, AFixNoGliderCanReachIsLeftOutAndCounted) {
    // Lands 11 km short of goal; one fix on the way is thrown into the goal
    // cylinder, 30 km ahead within five seconds.
    Track track = Flight(kTakeoff, Clock(12, 10)).To(North(41)).Until(Clock(13, 40)).Build();
    tracks::Fix& thrown = track.fixes[track.fixes.size() / 2];
    thrown.latitude = static_cast<int32_t>(std::lround(North(52).lat * tracks::kUnitsPerDegree));
    thrown.longitude = static_cast<int32_t>(std::lround(North(52).lon * tracks::kUnitsPerDegree));
    const FlightResult result = Check(track);
    EXPECT_EQ(result.status, FlightStatus::LandedOut);
    EXPECT_FALSE(result.endOfSpeedSection);
    const FlightResult clean =
        Check(Flight(kTakeoff, Clock(12, 10)).To(North(41)).Until(Clock(13, 40)).Build());
    EXPECT_DOUBLE_EQ(result.distance, clean.distance);
    EXPECT_EQ(result.note, "1 fix left out as a GPS error");
    EXPECT_EQ(clean.note, "");
}

// A race starts at the last gate at or before the crossing: one on a
// gate's second starts at that gate.
TEST(StartGate, IsTheLastGateAtOrBeforeTheCrossing) {
    const std::vector<course::LocalSeconds> gates = {43'200, 44'100, 45'000};
    EXPECT_EQ(tracks::StartGate(gates, 43'200), 43'200);
    EXPECT_EQ(tracks::StartGate(gates, 44'099.999), 43'200);
    EXPECT_EQ(tracks::StartGate(gates, 44'100), 44'100);
    EXPECT_EQ(tracks::StartGate(gates, 44'100.001), 44'100);
    EXPECT_EQ(tracks::StartGate(gates, 45'000), 45'000);
    EXPECT_EQ(tracks::StartGate(gates, 50'000), 45'000);
    EXPECT_EQ(tracks::StartGate({43'200}, 43'200), 43'200);
}

TEST_F(FlightCheck, ATrackThatNeverLeftTakeoffDidNotFly) {
    const FlightResult result =
        Check(Flight(Destination(kTakeoff, 45, 100), Clock(11, 0)).Until(Clock(13, 0)).Build());
    EXPECT_EQ(result.status, FlightStatus::DidNotFly);
    EXPECT_EQ(result.distance, 0);
    EXPECT_FALSE(result.startCrossing);
}

TEST_F(FlightCheck, UtcMidnightAndTheTaskDayAreRelated) {
    // West of Greenwich an evening task passes midnight UTC (17:00 local at
    // UTC-7): the tracklog is dated the task day and its times go on past
    // 24:00.
    course_.utcOffsetMinutes = -7 * 60;
    course_.startGates = {static_cast<int>(Clock(16, 30))};
    course_.deadline = static_cast<int>(Clock(21, 0));
    Track track = Flight(kTakeoff, Clock(16, 40)).To(North(52)).Build();
    for (tracks::Fix& fix : track.fixes) fix.time += (kUtcOffsetMinutes + 7 * 60) * 60;
    ASSERT_LT(track.fixes.front().time, 86'400);
    ASSERT_GT(track.fixes.back().time, 86'400);
    const FlightResult result = Check(track);
    EXPECT_EQ(result.status, FlightStatus::Goal);
    ASSERT_TRUE(result.goal);
    EXPECT_NEAR(result.goal->time, Clock(16, 40) + 5160, 0.01);

    // The same track dated the day before was flown on another day.
    track.date = year{2024} / month{6} / day{30};
    try {
        Check(track);
        FAIL() << "a track of another day was checked";
    } catch (const tracks::TrackError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "pilot.igc: flown on 2024-06-30 (local time), the task is on 2024-07-01");
    }
}

TEST_F(FlightCheck, LeadingSumsTheBestRemainingDistanceToTheEndOfSpeedSection) {
    // An even 10 m/s from the start at 2 km (46 km to the end of the speed
    // section's edge at 48 km), ten minutes circling 15 m around a point at
    // 20 km (28 km left; circling only ever gains the circle's radius), and
    // on to the edge, 2800 s later.
    const double departure = Clock(12, 10);
    const double thermal = departure + 2000;
    const FlightResult result =
        Check(Flight(kTakeoff, departure).To(North(20)).Until(thermal + 600).To(North(52)).Build());
    ASSERT_TRUE(result.leading);
    EXPECT_NEAR(result.leading->start, departure + 200, 0.01);
    EXPECT_NEAR(result.leading->end, departure + 600 + 4800, 0.01);
    EXPECT_TRUE(result.leading->arrived);
    EXPECT_EQ(result.leading->remaining, 0);
    const double glides = (46 + 28) / 2.0 * 1800 + 28 / 2.0 * 2800;  // km·s
    EXPECT_LE(result.leading->area, glides + 28 * 600 + 0.5);
    EXPECT_GE(result.leading->area, glides + (28 - 0.015) * 600 - 0.5);
}

TEST_F(FlightCheck, LeadingOfALandedPilotEndsWithHisFlight) {
    // Out of the start at 12:10:20, lands 30 km north (18 km before the edge
    // of the end of the speed section) and walks about within 15 m.
    const double departure = Clock(12, 10);
    const FlightResult result =
        Check(Flight(kTakeoff, departure).To(North(30)).Until(departure + 4000).Build());
    ASSERT_TRUE(result.leading);
    EXPECT_FALSE(result.leading->arrived);
    EXPECT_NEAR(result.leading->remaining, 18 - 0.015, 1e-3);
    EXPECT_NEAR(result.leading->end, departure + 4000, 5);
    EXPECT_NEAR(result.leading->area, (46 + 18) / 2.0 * 2800 + 18 * (4000 - 3000), 20);
}

}  // namespace
