// Task courses for the tests and benchmarks of tracklogs: cylinders placed
// by bearing and distance from a take-off, on the local clock of one task
// day. Header only, so that the benchmarks share it without the test
// framework.
#pragma once

#include <chrono>

#include "course/course.h"
#include "course/geodesy.h"

namespace testing_support {

// The day the flights are flown, and the same day as the competition file
// keeps dates (days since 1899-12-30).
inline constexpr std::chrono::year_month_day kTaskDay =
    std::chrono::year{2024} / std::chrono::month{7} / std::chrono::day{1};
inline constexpr double kTaskDayInFile = 45'474;

// Seconds of the local day.
constexpr double Clock(int hours, int minutes, double seconds = 0) {
    return hours * 3600 + minutes * 60 + seconds;
}

// The point `km` from `from` along the geodesic at `azimuth` degrees.
inline course::LatLon Away(course::LatLon from, double azimuth, double km) {
    return course::Destination(from, azimuth, km * 1000);
}

// A turnpoint of `radius` metres around `centre` (0: the point itself).
inline course::TaskTurnpoint Cylinder(const char* name, course::LatLon centre, double radius,
                                      course::Role role, double altitude = 0) {
    course::TaskTurnpoint turnpoint;
    turnpoint.turnpoint.name = name;
    turnpoint.turnpoint.position = centre;
    turnpoint.turnpoint.altitude = altitude;
    turnpoint.radius = radius;
    turnpoint.role = role;
    return turnpoint;
}

// A 60 km race from `takeoff` (its turnpoints at `altitude` m): an exit
// start of 3 km around take-off, two turnpoints, the end of the speed
// section 2 km around goal. Three gates every 20 minutes from 12:00,
// deadline 18:00, at UTC+2.
inline course::Course SixtyKmRace(course::LatLon takeoff, double altitude) {
    using course::Role;
    course::Course c;
    c.turnpoints = {
        Cylinder("TO", takeoff, 0, Role::Takeoff, altitude),
        Cylinder("SSS", takeoff, 3000, Role::StartOfSpeedSection, altitude),
        Cylinder("TP1", Away(takeoff, 40, 18), 1000, Role::Turnpoint, altitude),
        Cylinder("TP2", Away(takeoff, 110, 25), 2000, Role::Turnpoint, altitude),
        Cylinder("ESS", Away(takeoff, 170, 12), 2000, Role::EndOfSpeedSection, altitude),
        Cylinder("GOAL", Away(takeoff, 170, 12), 400, Role::Goal, altitude)};
    c.startDirection = course::StartDirection::Exit;
    c.startGates = course::GatesEvery(static_cast<int>(Clock(12, 0)), 3, 20 * 60);
    c.deadline = static_cast<int>(Clock(18, 0));
    c.utcOffsetMinutes = 120;
    return c;
}

}  // namespace testing_support
