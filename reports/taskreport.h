// The task results report: the page of one task's results, its turnpoints,
// the penalties of the competition and the task statistics, written after
// the task has been rescored (THTMLSystem::ReportTask), and the report job
// that runs it on the slow-process runner's worker thread.
//
// Thread rules: the report text and the module's database are used by the
// report worker alone while a job runs.
#pragma once

#include <cstdint>
#include <set>

#include "api/formparams.h"
#include "base/dstring.h"
#include "db/recordset.h"
#include "jobs/monitor.h"
#include "reports/htmlsystem.h"

// The text of the last task report page; emptied at the start of every task
// report and kept after it for the preview window's Save.
DString& ReportText();

// Where the results table stands in printed pages: lines (rows) on the
// current page, the page number and whether the first page is still open.
struct TPagination {
    int lines = 0;
    int page = 1;
    bool first_page = true;
};

// Appends one results row per record of results (the results query in score
// order) whose task is task_key, with shared positions for equal integer
// scores, and breaks the page after the row that fills it: on the first page
// when the lines reach 14, on later pages when they reach rows_per_page.
// Nation codes come from nations, and no row is written when tasks holds no
// task task_key. The name of a pilot in `tracked` (pilPk) links to his
// flight on the page's map ("#track-PILPK"). With with_penalty each row has
// the points its penalty took before the total. Ends the table. The monitor
// (may be null) counts records.
void AppendResultRows(DString& page, TRecordSet& results, TRecordSet& nations, TRecordSet& tasks,
                      int task_key, const TFormParams& params, int rows_per_page, bool with_leading,
                      const std::set<int64_t>& tracked, TPagination& pages, TMonitorProc* monitor,
                      bool with_penalty = false);

// Whether a record of results (the results query) of task task_key lost
// points to a penalty at the last scoring.
bool TaskHasPenalty(TRecordSet& results, int task_key);

// The report job of a task report; request is a TDatosPrintTask. Opens the
// competition file (a failed open fails the job with the open's message),
// runs ReportTask, closes the file. A failed run leaves the file's scores as
// they were before it.
bool TaskReportJob(void* request, DString& message, TMonitorProc* monitor);
