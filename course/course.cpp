/*
 * Checks and small helpers for the plain course values. CourseFault walks the turnpoints first,
 * then the roles, the goal line, the start gates and the times, and returns the first fault it
 * meets as a sentence naming the turnpoint or clock time, so the order of the checks decides which
 * fault a caller sees. TaskFault runs CourseFault and then checks the goal's radius. The other
 * functions derive indexes, a middle point, gate lists and role text from a Course without
 * changing it.
 */
#include "course/course.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace course {

namespace {

// The bounds are inclusive, so the poles and longitudes of exactly ±180 pass, while NaN and
// infinities fail std::isfinite.
bool ValidLatitude(double lat) { return std::isfinite(lat) && lat >= -90 && lat <= 90; }
bool ValidLongitude(double lon) { return std::isfinite(lon) && lon >= -180 && lon <= 180; }

// The largest cylinder a course may hold: 1,000 km, far above any task's.
constexpr double kLargestRadius = 1000000;
// Altitudes a turnpoint can have, in metres: the Dead Sea's shore to above
// the highest summit.
constexpr double kLowestAltitude = -500;
constexpr double kHighestAltitude = 9000;

// Only spaces, tabs and line ends count as blank; an empty name is blank too, because
// find_first_not_of then returns npos.
bool IsBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Turnpoints are numbered from 1 in messages: index 0 named "A" gives "turnpoint 1 (A)".
std::string Named(size_t index, const TaskTurnpoint& tp) {
    return "turnpoint " + std::to_string(index + 1) + " (" + tp.turnpoint.name + ")";
}

// Formats seconds after midnight as hh:mm:ss, e.g. 37230 gives 10, 620 % 60 = 20 and 30, so
// "10:20:30".
std::string Clock(LocalSeconds t) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
    return text;
}

}  // namespace

// Gate i opens at open + i * interval, and a count of 0 or less gives no gates. For example, open
// 43200 with count 3 and interval 900 gives 43200, 44100 and 45000.
std::vector<LocalSeconds> GatesEvery(LocalSeconds open, int count, int interval_seconds) {
    std::vector<LocalSeconds> gates;
    for (int i = 0; i < count; ++i) gates.push_back(open + i * interval_seconds);
    return gates;
}

// The scan returns the earliest turnpoint with the role, so when a role appears twice the first
// one wins.
int IndexOfRole(const Course& course, Role role) {
    for (size_t i = 0; i < course.turnpoints.size(); ++i) {
        if (course.turnpoints[i].role == role) return static_cast<int>(i);
    }
    return -1;
}

// The box starts inverted (south 90, north -90), so the first turnpoint sets every bound.
LatLon MiddleOfTurnpoints(const Course& course) {
    double south = 90, north = -90, west = 180, east = -180;
    for (const TaskTurnpoint& tp : course.turnpoints) {
        south = std::min(south, tp.turnpoint.position.lat);
        north = std::max(north, tp.turnpoint.position.lat);
        west = std::min(west, tp.turnpoint.position.lon);
        east = std::max(east, tp.turnpoint.position.lon);
    }
    return {(south + north) / 2, (west + east) / 2};
}

// Falls back to the goal when no turnpoint ends the speed section; it gives -1 only when neither
// role is present.
int EndOfSpeedSectionIndex(const Course& course) {
    int ess = IndexOfRole(course, Role::EndOfSpeedSection);
    return ess >= 0 ? ess : IndexOfRole(course, Role::Goal);
}

// The four-iterator std::equal also compares the lengths, so courses with different numbers of
// turnpoints differ. Positions and radii are compared exactly, with no tolerance.
bool SameFlownCourse(const Course& a, const Course& b) {
    const auto same_cylinder = [](const TaskTurnpoint& x, const TaskTurnpoint& y) {
        return x.turnpoint.position.lat == y.turnpoint.position.lat &&
               x.turnpoint.position.lon == y.turnpoint.position.lon && x.radius == y.radius &&
               x.role == y.role;
    };
    return std::equal(a.turnpoints.begin(), a.turnpoints.end(), b.turnpoints.begin(),
                      b.turnpoints.end(), same_cylinder) &&
           a.type == b.type && a.startDirection == b.startDirection &&
           a.startGates == b.startGates && a.startClose == b.startClose &&
           a.takeoffOpen == b.takeoffOpen && a.takeoffClose == b.takeoffClose &&
           a.esClose == b.esClose && a.deadline == b.deadline && a.goalType == b.goalType &&
           a.goalLineLength == b.goalLineLength && a.utcOffsetMinutes == b.utcOffsetMinutes;
}

// The final return covers a value outside the five enumerators and gives "TP".
const char* RoleText(Role role) {
    switch (role) {
        case Role::Takeoff:
            return "TAKEOFF";
        case Role::StartOfSpeedSection:
            return "SSS";
        case Role::Turnpoint:
            return "TP";
        case Role::EndOfSpeedSection:
            return "ESS";
        case Role::Goal:
            return "GOAL";
    }
    return "TP";
}

// Each role's text is tried in turn; the match is exact and case-sensitive, so "tp" gives nullopt.
std::optional<Role> RoleFromText(const std::string& text) {
    for (Role r : {Role::Takeoff, Role::StartOfSpeedSection, Role::Turnpoint,
                   Role::EndOfSpeedSection, Role::Goal}) {
        if (text == RoleText(r)) return r;
    }
    return std::nullopt;
}

std::string CourseFault(const Course& course) {
    const auto& tps = course.turnpoints;
    // Returning here keeps tps.back() below from being read on an empty list.
    if (tps.size() < 2) return "a course needs at least two turnpoints";
    // One count per Role, indexed by its enumerator value, from Takeoff 0 to Goal 4.
    int counts[5] = {0, 0, 0, 0, 0};
    for (size_t i = 0; i < tps.size(); ++i) {
        const TaskTurnpoint& tp = tps[i];
        if (!ValidLatitude(tp.turnpoint.position.lat)) {
            return Named(i, tp) + ": latitude must be between -90 and 90";
        }
        if (!ValidLongitude(tp.turnpoint.position.lon)) {
            return Named(i, tp) + ": longitude must be between -180 and 180";
        }
        // The name is checked after the coordinates, so a nameless turnpoint that is out of range
        // reports its coordinates first.
        if (IsBlank(tp.turnpoint.name)) {
            return "turnpoint " + std::to_string(i + 1) + " has no name";
        }
        // Tested on its own because NaN fails both comparisons of the range check below and would
        // slip through it.
        if (!std::isfinite(tp.turnpoint.altitude))
            return Named(i, tp) + ": altitude is not a number";
        if (tp.turnpoint.altitude < kLowestAltitude || tp.turnpoint.altitude > kHighestAltitude) {
            // The altitude is rounded only for the message, so 9000.6 m fails and is reported as
            // 9001 m.
            return Named(i, tp) + ": altitude " +
                   std::to_string(std::lround(tp.turnpoint.altitude)) +
                   " m is not between -500 and 9000 m";
        }
        // A radius of 0 passes here; only TaskFault demands a goal radius above 0.
        if (!std::isfinite(tp.radius) || tp.radius < 0 || tp.radius > kLargestRadius) {
            return Named(i, tp) + ": radius must be between 0 and 1000000 m";
        }
        ++counts[static_cast<int>(tp.role)];
        if (tp.role == Role::Takeoff && i != 0) {
            return Named(i, tp) + ": only the first turnpoint can be the take-off";
        }
        if (tp.role == Role::Goal && i + 1 != tps.size()) {
            return Named(i, tp) + ": only the last turnpoint can be goal";
        }
    }
    // The loop rejects a goal that is not last, and this line rejects a last turnpoint that is not
    // goal. Together they leave exactly one goal, at the end.
    if (tps.back().role != Role::Goal) return "the course has no goal (its last turnpoint)";

    if (counts[static_cast<int>(Role::StartOfSpeedSection)] > 1) {
        return "the course has more than one start of speed section";
    }
    if (counts[static_cast<int>(Role::EndOfSpeedSection)] > 1) {
        return "the course has more than one end of speed section";
    }
    // With no ESS role, ess is the goal's index, which is always after any start, so this ordering
    // check can only fail for an explicit end of speed section placed before the start.
    int sss = IndexOfRole(course, Role::StartOfSpeedSection);
    int ess = EndOfSpeedSectionIndex(course);
    if (sss >= 0 && ess <= sss) return "the end of speed section comes before its start";
    // A single gate is allowed without a start of speed section, and elapsed-time tasks skip this
    // check.
    if (sss < 0 && course.type == SpeedSectionType::Race && course.startGates.size() > 1) {
        return "the course has start gates but no start of speed section";
    }
    // The !isfinite test catches NaN, which the <= 0 test alone would let pass.
    if (course.goalType == GoalType::Line &&
        (!std::isfinite(course.goalLineLength) || course.goalLineLength <= 0)) {
        return "the goal line needs a length above 0 m";
    }
    for (size_t i = 0; i < course.startGates.size(); ++i) {
        LocalSeconds g = course.startGates[i];
        // Gates must lie in 0..86399 and rise strictly, so two equal neighbouring gates fail as
        // well.
        if (g < 0 || g >= 86400)
            return "start gate " + std::to_string(i + 1) + " is not in the day";
        if (i > 0 && g <= course.startGates[i - 1]) {
            return "start gate " + std::to_string(i + 1) + " (" + Clock(g) +
                   ") does not come after the one before";
        }
    }
    // The bounds are ±840 minutes, inclusive.
    if (course.utcOffsetMinutes < -14 * 60 || course.utcOffsetMinutes > 14 * 60) {
        return "the UTC offset must be between -14:00 and +14:00";
    }
    // The first gate counts as the open time. The start's close may equal the last gate but not
    // come before it.
    if (!course.startGates.empty()) {
        LocalSeconds open = course.startGates.front();
        if (course.deadline && *course.deadline <= open) {
            return "the start (" + Clock(open) + ") is not before the deadline (" +
                   Clock(*course.deadline) + ")";
        }
        if (course.esClose && *course.esClose <= open) {
            return "the start (" + Clock(open) +
                   ") is not before the end of speed section closes (" + Clock(*course.esClose) +
                   ")";
        }
        if (course.startClose && *course.startClose < course.startGates.back()) {
            return "the start closes (" + Clock(*course.startClose) + ") before its last gate";
        }
    }
    // A start's close or take-off time equal to the deadline passes, but a last gate equal to the
    // deadline fails.
    if (course.deadline) {
        LocalSeconds deadline = *course.deadline;
        auto after_deadline = [&](const char* what, LocalSeconds t) {
            return std::string(what) + " (" + Clock(t) + ") is after the deadline (" +
                   Clock(deadline) + ")";
        };
        if (!course.startGates.empty() && course.startGates.back() >= deadline) {
            return after_deadline("the last start gate", course.startGates.back());
        }
        if (course.startClose && *course.startClose > deadline) {
            return after_deadline("the start's close", *course.startClose);
        }
        if (course.takeoffOpen && *course.takeoffOpen > deadline) {
            return after_deadline("the take-off's opening", *course.takeoffOpen);
        }
        if (course.takeoffClose && *course.takeoffClose > deadline) {
            return after_deadline("the take-off's close", *course.takeoffClose);
        }
    }
    // A take-off that closes at the moment it opens has an empty window and fails.
    if (course.takeoffOpen && course.takeoffClose && *course.takeoffClose <= *course.takeoffOpen) {
        return "the take-off closes (" + Clock(*course.takeoffClose) + ") before it opens (" +
               Clock(*course.takeoffOpen) + ")";
    }
    // The end of speed section may close at the deadline but not after it.
    if (course.esClose && course.deadline && *course.deadline < *course.esClose) {
        return "the deadline (" + Clock(*course.deadline) +
               ") comes before the end of speed section closes (" + Clock(*course.esClose) + ")";
    }
    // An empty string means no fault was found.
    return "";
}

std::string TaskFault(const Course& course) {
    std::string fault = CourseFault(course);
    if (!fault.empty()) return fault;
    // This runs only after CourseFault passed, so there are at least two turnpoints and the last
    // is the goal. For a line goal the message speaks of the line's length, because the goal's
    // radius stands for half the line.
    if (course.turnpoints.back().radius <= 0) {
        return course.goalType == GoalType::Line ? "the goal line needs a length above 0 m"
                                                 : "the goal cylinder needs a radius above 0 m";
    }
    return "";
}

}  // namespace course
