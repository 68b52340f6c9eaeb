// Checking a pilot's flight against the course of a task.
//
// The rules, as the sport's sporting code has them for races to goal and
// elapsed-time tasks:
//
// - A cylinder is made when the track crosses its edge: a fix, or the
//   straight line between two consecutive fixes, comes within the radius ×
//   (1 + tolerance) and reaches beyond the radius × (1 - tolerance). The
//   start is made in its direction only: into it, or out of it for an exit
//   start. Cylinders are made in course order, each after the one before;
//   the take-off is where the course begins, not a cylinder to make.
// - The start is the last crossing of the start cylinder in its direction,
//   after the start opens (and before it closes, when it does), and before
//   the pilot makes the turnpoint that follows it: a pilot may start again,
//   but once on course the start never moves, even when the course passes
//   the start cylinder again. In a race the start time is the last gate at
//   or before that crossing; in an elapsed-time task the crossing itself.
// - A goal line is crossed when the track enters the half disc behind the
//   line (radius half the line's length, the line square to the direction
//   from the turnpoint before goal), over the line or from the side.
// - Every crossing time is interpolated along the straight line between the
//   two fixes, at constant speed, where the line meets the radius (or the
//   goal line); a crossing that stays within the tolerance is timed at the
//   fix or point nearest the radius.
// - Nothing after the deadline counts: the track ends there (at a point
//   interpolated between the fixes around it).
// - Distance: a pilot in goal flew the task distance; any other pilot the
//   task distance minus the shortest remaining distance to goal, through
//   the cylinders still to make, from the best point of the flight, and
//   never below 0. A pilot who never started (no crossing in the start's
//   direction after it opened) is scored at most for the distance from the
//   take-off to the start cylinder.
// - Status: DNF for a track that never went 250 m from its first fix, else
//   GOAL or LO.
//
// Fixes without a 3D position ("V") are left out of every check, and so
// are fixes no glider can have flown to (gpserrors.h), counted in the
// result's note. IGC times
// are UTC, task times local: the competition's UTC offset and the dates of
// the track and the task relate them.
//
// The check reads the fixes once, in order, with no geodesic per fix:
// while the track cannot have come near the edge of a cylinder it has to
// make (a movement bound says so), no crossing is sought; remaining
// distances come from the task's RemainingField, followed from fix to fix
// (remaining.h), and the final distance of a pilot who did not reach goal
// is worked out at his best point with course::RemainingDistance.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "course/course.h"
#include "course/optimiser.h"
#include "tracks/coursescan.h"
#include "tracks/leading.h"
#include "tracks/linespool.h"
#include "tracks/remaining.h"
#include "tracks/track.h"

namespace tracks {

struct FlightCheckSettings {
    // Share of a radius within which a crossing counts (0.001 = 0.1 %).
    double tolerance = 0.001;
};

enum class FlightStatus { DidNotFly, LandedOut, Goal };

struct FlightResult {
    FlightStatus status = FlightStatus::DidNotFly;
    double distance = 0;        // km along the course
    int turnpointsReached = 0;  // cylinders made, the take-off not counted
    std::optional<Crossing> startCrossing;
    // The start of the speed section counted for the pilot: the gate in a
    // race, the crossing in an elapsed-time task. Local seconds.
    std::optional<double> startTime;
    std::optional<Crossing> endOfSpeedSection;
    std::optional<Crossing> goal;
    // Where the track ends: the last fix with a position.
    std::optional<course::LatLon> landing;
    // The whole track thinned for the task's map (trackline.h); empty when
    // no fix has a position.
    FlightLine line;
    // The pilot's best remaining distance to the end of the speed section
    // from his start on, summed for the leading coefficient (leading.h);
    // none when he never started.
    std::optional<LeadingSummary> leading;
    // What kept the check from using the track, for people to read.
    std::string problem;
    // What was left out of a track that counts, for people to read ("2
    // fixes left out as GPS errors"); "" when nothing was.
    std::string note;
};

// Checks flights against the course of one task flown on `taskDate`
// (local). Holds the course, its optimised route and the remaining-distance
// tables every flight of the task shares.
//
// Thread rules: Check may be called from several threads at once.
class FlightChecker {
public:
    // REQUIRES: course::CourseFault(course) is empty.
    FlightChecker(const course::Course& course, std::chrono::year_month_day taskDate,
                  const FlightCheckSettings& settings = {});
    // The same with the course's optimised route already worked out.
    // REQUIRES: route == course::OptimisedRoute(course).
    FlightChecker(const course::Course& course, const course::Route& route,
                  std::chrono::year_month_day taskDate, const FlightCheckSettings& settings = {});
    FlightChecker(const FlightChecker&) = delete;
    FlightChecker& operator=(const FlightChecker&) = delete;

    const course::Course& Course() const { return course_; }
    const course::Route& Route() const { return route_; }
    // The speed section's length in km (0 without one).
    double SectionLength() const { return route_.speedSectionDistance / 1000; }

    // Checks one track. Throws TrackError when the track was flown on
    // another day (the message names `trackName`).
    FlightResult Check(const Track& track, const std::string& trackName) const;

private:
    course::Course course_;
    course::Route route_;
    std::chrono::year_month_day taskDate_;
    FlightCheckSettings settings_;
    // The course up to the end of the speed section, ending there.
    course::Course section_;
    RemainingField toGoal_;
    RemainingField toEndOfSection_;
    // How far a flight's line may stray from its fixes (trackline.h).
    double lineTolerance_;
};

// The gate a race's start counts from: the last gate at or before the
// crossing (a crossing on a gate's second starts at that gate).
// REQUIRES: gates ascending and not empty; crossed at or after the first.
double StartGate(const std::vector<course::LocalSeconds>& gates, double crossed);

// One flight with a checker of its own: for a single track.
FlightResult CheckFlight(const course::Course& course, const course::Route& route,
                         std::chrono::year_month_day taskDate, const Track& track,
                         const std::string& trackName, const FlightCheckSettings& settings = {});

}  // namespace tracks
