// Fresh result rows: the row a pilot has in a task before anything is known
// about his flight.
//
// Every pilot has one result row in every task (the standings and the
// scoring rely on it). A fresh row is not yet processed ("NYP"): no
// distance, no times (0), no penalty and no points; its leading coefficient
// is left empty, which the scoring reads as none.
//
// Thread rules: as the connection's.
#pragma once

#include <cstdint>

class TConnectionBackend;

// Adds a fresh row for every pilot and task that have none; returns how many.
int CreateMissingResults(TConnectionBackend& db);
// The same for one task.
int CreateMissingTaskResults(TConnectionBackend& db, int64_t task_key);

// Adds a fresh row for the pilot and the task; returns its key.
int64_t CreateResult(TConnectionBackend& db, int64_t pilot_key, int64_t task_key);
