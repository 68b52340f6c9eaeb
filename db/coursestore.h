// Courses in the competition file: the columns a course needs beyond the
// RACE tables (all nullable, added by `ventalo upgrade`), and reading and
// writing turnpoints, courses and the competition's UTC offset.
//
// Every write runs in one transaction on the connection it is given and
// binds every value as a parameter; a failure rolls it back. Functions that
// need the course columns throw Exception("... run ventalo upgrade FILE")
// when the file lacks them: they are never added silently.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/ttemps.h"
#include "course/course.h"
#include "course/optimiser.h"
#include "db/backend.h"

// "table.column" of each course column the file lacks, in schema order.
std::vector<std::string> MissingCourseColumns(TConnectionBackend& db);

// Adds the missing course columns, and the table of the flights' lines
// for the task maps (db/tracklines.h), in one transaction; returns what it
// added ("table.column", and "tblTrackLine" for the table).
std::vector<std::string> UpgradeCourseColumns(TConnectionBackend& db);

// Throws unless the file has every course column; file names the file in
// the message.
void RequireCourseColumns(TConnectionBackend& db, const std::string& file);

// The competition's UTC offset in minutes (0 when unset).
int ReadUtcOffset(TConnectionBackend& db);
void WriteUtcOffset(TConnectionBackend& db, int minutes);

// Waypoints: a new name is added, a known one (trnID) moved to the file's
// position; the tasks that use a moved turnpoint get their distances again
// (remeasuredTasks, ascending) when their courses can be measured.
struct TWaypointImport {
    int added = 0;
    int updated = 0;
    std::vector<int> remeasuredTasks;
};
TWaypointImport ImportWaypoints(TConnectionBackend& db,
                                const std::vector<course::Turnpoint>& points);

// A turnpoint of the file by its name (trnID, else trnName; case does not
// matter); nullopt when there is none or it has no coordinates.
std::optional<course::Turnpoint> FindTurnpoint(TConnectionBackend& db, const std::string& name);

// Every turnpoint of the file of that name, as FindTurnpoint finds them
// (short names before long names), one per place (places within
// kSameWaypointMetres are one): more than one when two waypoints share it.
std::vector<course::Turnpoint> FindTurnpoints(TConnectionBackend& db, const std::string& name);

// Every turnpoint of the file that has coordinates, by name.
std::vector<course::Turnpoint> ReadTurnpoints(TConnectionBackend& db);

struct TStoredTask {
    int key = 0;
    std::string name;
    TDateTime date = 0;
    course::Course course;
};

// The task with its course; throws when there is no such task or its
// course has no coordinates.
TStoredTask ReadStoredTask(TConnectionBackend& db, int key);

// A task file's turnpoint and a waypoint of the file of the same name are
// the same place within this distance (the usual file formats round
// coordinates by a few metres).
inline constexpr double kSameWaypointMetres = 5;

// A turnpoint of a course whose name the file knows as a waypoint
// elsewhere: more than kSameWaypointMetres from every waypoint of that name.
struct TWaypointClash {
    std::string name;
    double metres = 0;     // to the nearest waypoint of that name
    course::LatLon known;  // that waypoint's position
};
// The course's clashes, in course order (a name once).
std::vector<TWaypointClash> WaypointClashes(TConnectionBackend& db, const course::Course& c);
// The sentence a refused course gives for its clashes.
std::string ClashText(const std::vector<TWaypointClash>& clashes);

struct TTaskWrite {
    int key = 0;  // 0: a new task
    std::optional<std::string> name;
    std::optional<TDateTime> date;  // the day (whole days)
    course::Course course;
    // A turnpoint whose name is a known waypoint elsewhere (WaypointClashes)
    // refuses the course, unless this is set: the waypoint is then moved to
    // the course's position, as a waypoint file would move it, and the other
    // tasks that use it are measured again (remeasuredTasks).
    bool moveWaypoints = false;
};
struct TTaskWritten {
    int key = 0;
    std::string name;
    course::Route route;
    int resultsAdded = 0;
    std::vector<std::string> movedWaypoints;
    std::vector<int> remeasuredTasks;  // other tasks, for the moved waypoints
};

// Writes the course of task `key` (whose row exists) with its route: the
// task's turnpoint rows (the turnpoints found by name and place, or added),
// tasDistance, tasSSDistance, ttpDistanceDiff and ttpDistanceTotal in km, the
// times as date-times of `day`, the start, goal and gates. The task type and
// start kind become RACE or ELAPSED unless they hold another kind (FREE,
// HEADING, SPEEDRUN), which stays. No transaction of its own.
void WriteTaskCourse(TConnectionBackend& db, int key, TDateTime day, const course::Course& course,
                     const course::Route& route);

// The distances task `key` keeps from the file it was imported from
// (tasDistanceSource 'FSDB': ttpDistanceDiff and ttpDistanceTotal,
// tasDistance and tasSSDistance, in metres on the route); nullopt when they
// were measured here, or the file has no column to say.
std::optional<course::Route> KeptDistances(TConnectionBackend& db, int key);

// Creates the task (or replaces the course of task `key`): its turnpoints
// (refused on a waypoint clash unless task.moveWaypoints),
// the optimised distances (tasDistance, tasSSDistance, ttpDistanceDiff and
// ttpDistanceTotal in km), the times as day fractions of the task's day, and
// a result row for every pilot that lacks one. One transaction.
TTaskWritten WriteStoredTask(TConnectionBackend& db, const TTaskWrite& task);
