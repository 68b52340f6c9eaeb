// The .fsdb file's FsScoreFormula in the competition file: the GAP
// parameter strings (tblFormulaCompetition, tblFormulaTask, formula 1) for
// what they hold, and every other attribute by name in tblFormulaParameter.
//
// The competition string holds min_dist, nom_dist, nom_goal (as percent),
// nom_time, the ES-not-goal flag (1 when time_points_if_not_in_goal is
// below 1) and the GAP version (the year in the formula's id); the task
// string the four use_..._points flags. Every attribute but the first four
// is also kept as written in tblFormulaParameter (tasPk NULL); a task's own
// formula keeps there what differs from the competition's.
//
// Thread rules: as the connection's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "db/backend.h"
#include "interchange/fsdb.h"

// Writes the competition's formula; ftv_factor, when given, is kept by that
// name too. Runs in the caller's transaction.
void WriteCompetitionFormula(TConnectionBackend& db, const interchange::FsAttributes& formula,
                             const std::string* ftv_factor);

// Writes task `task`'s formula: its own (or, without one, the
// competition's) flags as the GAP task string, and what its own differs
// in. free_flight: the task has no speed section (the flags' defaults).
void WriteTaskFormula(TConnectionBackend& db, int64_t task,
                      const interchange::FsAttributes& competition,
                      const std::optional<interchange::FsAttributes>& own, bool free_flight);

// The competition's FsScoreFormula as stored, and its ftv_factor (empty
// when none is kept).
interchange::FsAttributes ReadCompetitionFormula(TConnectionBackend& db, std::string& ftv_factor);

// Task `task`'s FsScoreFormula: the competition's with what the task keeps
// of its own and its GAP task string.
interchange::FsAttributes ReadTaskFormula(TConnectionBackend& db, int64_t task,
                                          const interchange::FsAttributes& competition);
