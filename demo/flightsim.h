// Simulated flights for the demo competition and the benchmarks: a pilot
// flown along a task's optimised route, written as an IGC tracklog.
//
// The pilot keeps to the optimised route: glides along it at a steady
// speed, climbs in thermals (circles that lie wholly behind the point where
// he left the route, clear of every cylinder's edge), and lands on it or
// flies on into goal. Every corner of the route and every change of what
// the pilot does falls on a fix, so the straight lines between fixes are
// the route itself and the crossings the flight check finds are the ones
// the simulator meant: its start, arrival and goal times, and its distance
// (how far along the route the pilot got before the deadline), which it
// returns beside the file. The same plan always gives the same file.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "course/course.h"
#include "course/optimiser.h"

namespace demo {

// How one pilot flies a task. Times are local seconds of the task day.
struct FlightPlan {
    double takeoff = 11 * 3600;  // leaves the ground (the logger runs a minute before)
    // When to cross the start cylinder: the pilot waits in a thermal until
    // it is time to go (a late starter waits longer). Without it he goes on
    // course as soon as he has climbed.
    std::optional<double> start;
    double glideSpeed = 11;     // m/s over the ground
    double climbSeconds = 240;  // mean time in a thermal
    double glideMetres = 5000;  // mean glide between thermals
    // Metres along the optimised route where the pilot lands; without it he
    // flies to goal.
    std::optional<double> landAt;
    int interval = 1;  // s between fixes, 1 to 5
    // A stretch without fixes in the middle of the longest glide.
    bool gap = false;
    // Walks about on take-off and never flies.
    bool staysOnTakeoff = false;
    uint32_t seed = 1;
};

// What the file's header says about the pilot.
struct PilotHeader {
    std::string pilot;
    std::string glider;
    std::string competitionId;
};

// What the simulated pilot did, as the flight check should find it. Times
// are local seconds of the task day; only what happened before the
// deadline counts.
struct SimulatedFlight {
    std::optional<double> startCrossing;
    std::optional<double> endOfSpeedSection;
    std::optional<double> goal;
    double distance = 0;  // m along the optimised route at the best point
    course::LatLon landing;
    long fixes = 0;
};

// Flies `plan` over the course and writes the tracklog to `out`.
// REQUIRES: course::CourseFault(course) is empty, route ==
// course::OptimisedRoute(course), the course has a start of speed section
// and 1 <= plan.interval <= 5.
SimulatedFlight WriteSimulatedFlight(std::ostream& out, const course::Course& course,
                                     const course::Route& route,
                                     std::chrono::year_month_day taskDate,
                                     const PilotHeader& header, const FlightPlan& plan);

}  // namespace demo
