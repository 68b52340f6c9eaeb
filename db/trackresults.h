// Tracklogs at the competition file's edge: what checking a task's flights
// needs from the file (the course, the pilots, the UTC offset and the
// cylinder tolerance), and the checked flights written into the result
// rows.
//
// Results are written in one transaction on the connection given, every
// value bound as a parameter; a failure rolls the whole run back. Only the
// rows of pilots with a track change, and of those only the flight's
// columns: status, distances, turnpoints, times, speed, arrival, leading
// coefficient and landing position. A track never makes a pilot ABS.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "course/optimiser.h"
#include "db/backend.h"
#include "db/coursestore.h"
#include "tracks/flightcheck.h"

// The cylinder tolerance when the competition sets none: 0.1 % of a radius.
inline constexpr double kDefaultCylinderTolerance = 0.001;

struct TTrackPilot {
    int64_t key = 0;  // pilPk
    int number = 0;   // pilNumber; 0 when the pilot has none
    std::string firstName;
    std::string lastName;
    std::string civlId;  // pilIDGlobal, as the file holds it
};

struct TTrackTask {
    TStoredTask task;
    std::chrono::year_month_day day;               // the task's date
    double tolerance = kDefaultCylinderTolerance;  // share of a radius
    std::vector<TTrackPilot> pilots;               // every pilot, by number
};

// Reads task `key` for checking tracklogs; `file` names the competition
// file in messages. Throws Exception when the file lacks the course columns
// ("run ventalo upgrade"), has no such task, the task has no date, or its
// course cannot be flown (what is wrong with it).
TTrackTask ReadTrackTask(TConnectionBackend& db, int key, const std::string& file);

// The competition's cylinder tolerance as a share of a radius (the file
// keeps percent); the default when unset. Throws Exception for a value
// below 0 or above 10 %.
double ReadCylinderTolerance(TConnectionBackend& db);
// Stores the tolerance, given in percent (0 to 10).
void WriteCylinderTolerance(TConnectionBackend& db, double percent);

// A flight's status as the result rows keep it: "GOAL", "LO" or "DNF".
const char* FlightStatusText(tracks::FlightStatus status);

struct TTrackResult {
    int64_t pilot = 0;  // pilPk
    tracks::FlightResult flight;
    double leadingCoefficient = -1;  // -1: none
};

// What changed in the competition file since `checked` was read that the
// results of a run depend on, for people to read ("the course of task 1 was
// changed", "pilot 12 (Ben Roth) was removed"); "" when nothing did. The task's
// course, date and UTC offset, the cylinder tolerance and every pilot's
// key, number, name and CIVL ID count (a pilot's name or number decides
// which file is his); names of turnpoints do not.
std::string TrackTaskChange(TConnectionBackend& db, const TTrackTask& checked);

// Writes the results of one run for task.task.key: a result row per pilot
// (created when the pilot has none), times as date-times of the task's day,
// each flight's line for the task's map when the file has the table for
// them (db/tracklines.h), and marks the task as needing computing. One
// transaction, which first compares the file with `task` (TrackTaskChange):
// results checked against a course or pilots another program changed
// meanwhile are refused with an Exception that says what changed, and
// nothing is written. Returns whether the lines were kept.
bool WriteTrackResults(TConnectionBackend& db, const TTrackTask& task, const course::Route& route,
                       const std::vector<TTrackResult>& results);
