// The competition results report: the task list and the overall standings,
// written after every task has been rescored and every pilot's competition
// total stored (THTMLSystem::ReportCompetition, SumCompetitionScores), and
// the report job that runs it on the slow-process runner's worker thread.
//
// Thread rules: the module's database is used by the report worker alone
// while a job runs.
#pragma once

#include <vector>

#include "base/dstring.h"
#include "db/recordset.h"
#include "jobs/monitor.h"
#include "reports/htmlsystem.h"

// The tasks of the competition as the task list shows them.
struct TTaskList {
    std::vector<int> keys;             // in the list's order: the columns T1 to Tn
    std::vector<bool> top_score_zero;  // per task: tblTask says it is not scored yet
    // Set by MarkUnscoredTask: whether every task is scored, and the tasPk
    // text of the last one that is not.
    bool all_scored = true;
    DString unscored_key = "";
};

// A task counts as not scored when its tasTopScore is 0 and none of its rows
// in standings (the standings after the rescoring) has a score that rounds
// to a value other than 0: the rescoring has just scored every task it could,
// and the cells of a task it scored show the points its totals include. The
// last such task of the list becomes the unscored task.
void MarkUnscoredTask(TTaskList& tasks, TRecordSet& standings);

// The standings query: result rows with their pilot, origin, glider and the
// pilot's competition total, restricted by condition when it is not empty,
// best total first and each pilot's rows together in task order.
DString StandingsQuery(const DString& condition);

// The query that rescores one task of the standings: the results query of
// the task whose key is the text task_key (a number, or a parameter marker),
// restricted by condition when it is not empty, in finishing order.
DString RescoreQuery(const DString& condition, const char* task_key);

// Appends one standings row per pilot of standings (the standings query,
// best total first, a pilot's rows together): place (equal totals share it),
// name, identity, glider, nation name from nations, one cell per task of the
// list (the task's score, its status when the score rounds to 0, "0" for the
// unscored task while some task is unscored, empty when the pilot has no row
// for the task) and the total.
void AppendPilotStandings(DString& page, TRecordSet& standings, TRecordSet& nations,
                          const TTaskList& tasks);

// The report job of a competition report; request is a TDatosPrintCompeti.
// Opens the competition file (a failed open fails the job with the open's
// message), runs ReportCompetition (scoring over all pilots or the filtered
// ones as ScoreAllPilots says), closes the file. A failed run leaves the
// file's scores and totals as they were before it.
bool CompetitionReportJob(void* request, DString& message, TMonitorProc* monitor);
