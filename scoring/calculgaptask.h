// The filtered GAP rescoring of a task for reports.
//
// When a report is restricted by a filter and asks for it (a rescore mode
// other than 1), the task is rescored as if only the filtered pilots had
// flown: the filtered result rows are read, scored by the GAP core
// (scoring/gapcore.h) with fixed parameters, and their points written back
// to tblResult so that the report's queries show them.
#pragma once

#include <cstdint>

#include "api/formparams.h"
#include "base/dstring.h"
#include "reports/requests.h"

// Rescores task `taskKey` over its result rows that pass `filter` (an SQL
// condition, empty for none) on the module's competition database. Appends
// its two queries to `folders` under the label "Result". Fills `statistics`
// with the task's counts, validities, weights and available points.
//
// Only rows of task `taskKey` are read and written, whatever the filter
// holds. Start and arrival times count by their time of day, so files that
// store them with their date score as files that store times of day. The
// points are stored rounded as the GAP formula rounds them (parts to
// thousandths, totals whole). The points are written in one transaction: when the core refuses
// the task (nobody flew, no distance...) or anything fails, no score in the
// database changes. Returns true when the task was scored. Throws Exception
// when a query fails or taskKey is not a task key (0 or less).
bool CalculGapTask(TPCarpeta& folders, int32_t taskKey, TFormParams& statistics,
                   const DString& filter);
