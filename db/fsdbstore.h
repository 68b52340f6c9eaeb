// The official scoring program's competition (.fsdb, interchange/fsdb.h)
// to and from the competition file.
//
// Import fills a fresh competition file (the template) with what the .fsdb
// holds that the file has a place for:
// - the competition: name, location, dates, UTC offset, discipline, the
//   comment (the notes); the formula as GAP (identifier 1) with the GAP
//   string's fields (minimum and nominal distance, nominal goal and time,
//   the ES-not-goal flag from time_points_if_not_in_goal, the version from
//   the formula's year) and every other FsScoreFormula attribute, text as
//   given, in tblFormulaParameter (and the competition's ftv_factor); a
//   task's own formula as its GAP task string and the attributes that
//   differ from the competition's;
// - the pilots (the file's id as the pilot number), with the first four
//   custom attributes as the competition's attributes; custom attributes
//   named FirstName, LastName, Manufacturer, Model and Region give those
//   parts of the pilot rather than attributes;
// - the tasks in the file's order, each course with the file's distances
//   (tasDistanceSource 'FSDB'; measured here only when the file gives
//   none), its state, and every pilot's flight and penalty. A participant
//   without a flight is absent (ABS), or DNF when the task's result list
//   says so; a pilot the task does not list is absent too; a flight with no
//   distance is not yet processed (NYP).
// Scores are left to the scoring: every task needs computing.
//
// Export reads the competition file into the same structs; importing what
// it writes gives the same pilots, courses, flights and penalties.
//
// Thread rules: as the connection's.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "db/backend.h"
#include "interchange/fsdb.h"

struct TFsdbImport {
    int pilots = 0;
    int tasks = 0;
    int flights = 0;    // results with a distance (LO or GOAL)
    int penalties = 0;  // results with a penalty
    // The custom attributes kept as the competition's, and those left out
    // (a competition has four).
    std::vector<std::string> attributes, attributesLeftOut;
};

// Told the tasks done and their count; it may throw to stop the work (the
// caller's transaction then writes nothing).
using TFsdbTaskDone = std::function<void(int done, int total)>;

// Writes c into the fresh competition file db, in the caller's transaction.
// REQUIRES: db holds the template's tables and no pilot or task.
TFsdbImport ImportFsdbCompetition(TConnectionBackend& db, const interchange::FsCompetition& c,
                                  const TFsdbTaskDone& progress = {});

// The competition of db as a .fsdb competition: every pilot, every task
// with its course, gates, state, flights and penalties; the results
// (FsResult, and the distances and counts of FsTaskScoreParams) of every
// task that has been scored (a result has points), ranked by points.
interchange::FsCompetition ExportFsdbCompetition(TConnectionBackend& db,
                                                 const TFsdbTaskDone& progress = {});
