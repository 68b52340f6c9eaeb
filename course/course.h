// The course of a task: its turnpoints in order, each a cylinder with a role,
// and the times of the task day. Plain values, no database and no files:
// the readers and writers of task files (taskfile.h), waypoint files
// (waypointfile.h) and the competition file (db/coursestore.h) fill and read
// these structs, and the optimiser (optimiser.h) measures them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace course {

// A point on the WGS84 ellipsoid in decimal degrees: latitude -90..90 (north
// positive), longitude -180..180 (east positive).
struct LatLon {
    double lat = 0;
    double lon = 0;
};

// A named place from a waypoint file or a task file.
struct Turnpoint {
    std::string name;
    std::string description;
    LatLon position;
    double altitude = 0;  // metres above sea level
};

// What a turnpoint of a task is for. The course runs from the take-off
// (optional, first), through the start of the speed section, the turnpoints
// and the end of the speed section, to the goal (always last). When no
// turnpoint is the end of the speed section, the goal ends it.
enum class Role { Takeoff, StartOfSpeedSection, Turnpoint, EndOfSpeedSection, Goal };

// The start cylinder is made by leaving it (exit) or by entering it.
enum class StartDirection { Exit, Enter };

// Goal is reached at the edge of its cylinder, or by crossing a line through
// its centre, square to the direction from the previous turnpoint's centre.
enum class GoalType { Cylinder, Line };

// A race starts at the gates; an elapsed-time task counts each pilot's own
// start from the first gate on.
enum class SpeedSectionType { Race, ElapsedTime };

// A cylinder of the course: the turnpoint's centre and a radius in metres
// (0 for a point). The radius of a line goal is half the line's length.
struct TaskTurnpoint {
    Turnpoint turnpoint;
    double radius = 0;
    Role role = Role::Turnpoint;
};

// Seconds after midnight of the task day, in the competition's local time.
using LocalSeconds = int;

struct Course {
    std::vector<TaskTurnpoint> turnpoints;

    SpeedSectionType type = SpeedSectionType::Race;
    StartDirection startDirection = StartDirection::Enter;
    // The start gates in order; the first is the start's open time. Empty
    // when the task has no start time (free distance).
    std::vector<LocalSeconds> startGates;
    std::optional<LocalSeconds> startClose;
    std::optional<LocalSeconds> takeoffOpen;
    std::optional<LocalSeconds> takeoffClose;
    std::optional<LocalSeconds> esClose;
    std::optional<LocalSeconds> deadline;

    GoalType goalType = GoalType::Cylinder;
    // The goal line's whole length in metres (goal line only).
    double goalLineLength = 0;

    // Local time minus UTC, in minutes (+120 for UTC+2). Task files keep
    // their times in UTC; this relates them to the local times above.
    int utcOffsetMinutes = 0;
};

// Gates every interval seconds from open: count gates in all.
std::vector<LocalSeconds> GatesEvery(LocalSeconds open, int count, int interval_seconds);

// Index of the turnpoint with that role, or -1. With no end-of-speed-section
// turnpoint, the goal's index is the end of the speed section.
int IndexOfRole(const Course& course, Role role);
// The middle of the box around the turnpoints' centres (latitudes and
// longitudes): no turnpoint is far from it. REQUIRES: a turnpoint.
LatLon MiddleOfTurnpoints(const Course& course);
int EndOfSpeedSectionIndex(const Course& course);

// Checks that a course can be flown and measured; returns the first fault
// as a sentence (empty when the course is sound): at least two turnpoints,
// each named, the goal last and only there,
// a take-off only first, at most one start and one end of speed section and
// the start before the end, race gates only with a start of speed section,
// coordinates, radii and altitudes (-500 to 9000 m) in range, the goal
// line's length positive, and the times in order (gates ascending; the
// gates, the start's close and the take-off's window before the deadline;
// the take-off opening before it closes; the start before the end of speed
// section's close and the deadline).
std::string CourseFault(const Course& course);
// CourseFault, and what a task given to pilots needs beyond a course that
// can be measured: a goal they can reach (a cylinder or a line above 0 m;
// the optimiser measures a point goal, a pilot cannot make it).
std::string TaskFault(const Course& course);

// Whether a flight is checked alike against both courses: the same
// cylinders (centres, radii, roles) in the same order, the same kinds
// (race or elapsed time, the start's direction, the goal's kind and line)
// and times, and the same UTC offset. Names, descriptions and altitudes do
// not count: no check reads them.
bool SameFlownCourse(const Course& a, const Course& b);

// "TAKEOFF", "SSS", "TP", "ESS", "GOAL" and back; nullopt for any other text.
const char* RoleText(Role role);
std::optional<Role> RoleFromText(const std::string& text);

}  // namespace course
