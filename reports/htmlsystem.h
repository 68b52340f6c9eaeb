// THTMLSystem: the report system.
//
// The class holds no state; its operations are static. They read the
// competition database through the module-wide database object and build SQL
// and HTML texts by appending literal pieces to DStrings.
#pragma once

#include <cstdint>
#include <vector>

#include "api/entrypoints.h"
#include "api/formparams.h"
#include "base/dstring.h"
#include "reports/requests.h"

class TMonitorProc;
class TRecordSet;

class THTMLSystem {
public:
    // The scoring run of Calcul_formula with the caller's results query
    // (empty: the results of task_key); fills params with every field of the
    // run's record, texts by value. Errors of the run are raised to the
    // caller (see TFormulaInterface::Run).
    VENTALO_EXPORT static void Calcul_formula_RACE(const char* path, int formula_id, int task_key,
                                                   const DString& query, TFormParams& params);

    // ---------------------------------------------------------------------
    // Shared with the task report (reports/resultsquery.cpp).
    // ---------------------------------------------------------------------

    // The standard results query: every result row with its pilot, origin,
    // glider, task and place; no WHERE, no ORDER BY. Over the module's open
    // database it names only the leading columns its tblResult has.
    static DString ResultsQuery();

    // Appends the header of the task report's results table; the "P Lead."
    // column only with_leading, the "Pen." column (the points a penalty took)
    // only with_penalty.
    static void ResultsTableHeader(DString& text, bool with_leading, bool with_penalty = false);

    // ---------------------------------------------------------------------
    // The report builders (reports/taskreport.cpp, competitionreport.cpp).
    // They run on the report worker with the module's database open, write
    // their scores in one transaction that is kept only when the page has
    // been written and the rescoring covered every pilot of each task (a
    // filtered group's scores show on its page and are then rolled back),
    // and throw Exception when a query fails.
    // ---------------------------------------------------------------------

    // Rescores the task of the last "per task" entry (over every pilot of the
    // task when the set filters pilots and score_all_pilots is set, otherwise
    // over the filtered pilots; with rescore mode 1 through the competition's
    // formula, else through the filtered GAP rescoring) and writes its
    // results page to report_file: title, headings, turnpoints, results rows
    // with page breaks (or the team table of a "Build by" set), penalties of
    // the whole competition, statistics. params receives the rescoring's
    // statistics. Returns false with error set when the file cannot be
    // written ("No se pudo escribir en " + path), and false with error empty
    // when the monitor asks to cancel. A set without "per task" entry is
    // refused with an Exception. With course_map, a map of the task's course
    // (reports/coursemap.h) follows the turnpoints when the file holds the
    // course's coordinates.
    static bool ReportTask(TPCarpeta& carpeta, const char* database_path, const char* task_name,
                           TFormParams& params, const char* report_file, TFiltres& filters,
                           int task_count, int best_pilots, bool no_pilot_filter,
                           bool attribute_filter, int team_slot, int rescore_mode,
                           TMonitorProc* monitor, DString& error, bool score_all_pilots,
                           int rows_per_page, bool has_leading_score, bool course_map = false);

    // Rescores every task with the competition's formula (rescore mode 1;
    // GAP when the competition names none), the filtered GAP rescoring (other
    // modes) or not at all (kKeepStoredScores), stores every pilot's
    // competition total and writes the standings page to report_file: task
    // list, one row per pilot (or the team standings of a "Build by" set).
    // Returns false as ReportTask does. With score_all_pilots a filtered page
    // still scores every task over all its pilots, so the pilots it lists
    // show their official points; without it the tasks are scored over the
    // filtered pilots alone.
    static bool ReportCompetition(TPCarpeta& carpeta, const char* database_path, TFiltres& filters,
                                  const char* report_file, bool team_score, int best_pilots,
                                  bool per_task, int rescore_mode, TMonitorProc* monitor,
                                  DString& error, bool score_all_pilots = false);

    // Sets every pilot's pilCompetitionScore to the sum of the pilot's task
    // scores, each rounded to an integer. With per_task, only the rows of
    // condition_query (the standings query with its WHERE) whose task is
    // listed in task_keys count, once per listing.
    static void SumCompetitionScores(TPCarpeta& carpeta, int task_count,
                                     const std::vector<int>& task_keys, bool per_task,
                                     const DString& condition_query);

    // ---------------------------------------------------------------------
    // Filters and team groups (reports/filters.cpp, groups.cpp, teams.cpp).
    //
    // Texts from the database that these operations write into HTML are
    // HTML-escaped; numbers and the system's own HTML stand as they are.
    // Values from the file that go into SQL are escaped as SQL literals.
    // Database failures and refused requests throw Exception.
    // ---------------------------------------------------------------------

    // Appends to `condition` the WHERE condition (without "WHERE") of the
    // filter set: the Nation, Sex and attribute conditions joined with " AND"
    // and, with `withTasks`, the task alternatives of the "per task" entries
    // (in parentheses when pilot conditions precede several of them). Sets
    // `taskKey` to the task key of the last "per task" entry (unchanged when
    // there is none or `withTasks` is false). When the set holds a "Build by"
    // entry, fills `groups` (empty on entry) with the sorted nation or
    // attribute teams, which needs an open database; otherwise the database
    // is not touched. `taskCount` is not used. Returns the clause count: the
    // Nation and Sex entries met, the attribute entries taken and, with
    // `withTasks`, the task keys collected.
    static int32_t BuildFilter(const TFiltres& filters, DString& condition, int32_t taskCount,
                               int32_t bestPilots, TGrup& groups, bool withTasks, int32_t& taskKey);

    // Fills `nations` with one entry per nation key (other than 0) of the
    // results that pass `condition`, highest key first; Name is the key in
    // decimal.
    static void NationList(const DString& condition, TGrup& nations);

    // Fills `groups` with one team per nation of the results that pass
    // `condition`, each with the totals of every pilot of that nation (best
    // `bestPilots` by competition score counted; 0: all), sorted.
    static void NationGroups(TGrup& groups, int32_t bestPilots, const DString& condition);

    // Fills `groups` with one team per value of attribute `attributeKey`,
    // held in pilot slot `slot` (1 to 4), with the totals of its pilots (best
    // `bestPilots` by competition total counted; 0: all), sorted. With a
    // clause count above 1 the team members are restricted by the first
    // `clauseCount` entries of `filters`. A slot outside 1 to 4 is refused
    // with an Exception before anything is read.
    static void AttributeGroups(int32_t attributeKey, int32_t slot, TGrup& groups,
                                int32_t bestPilots, const TFiltres& filters, int32_t clauseCount,
                                const DString& condition);

    // Keeps the teams whose total is not 0, highest total first; equal totals
    // keep their order.
    static void SortGroups(TGrup& groups);

    // The team table of the task report, written in place of its result rows.
    // `text` holds the report's condition C on entry (BuildFilter with task
    // conditions) and receives the table's HTML. Sets `attributeFilter` when
    // `teamSlot` is 1 to 4. Registers its queries in `queries`.
    static void TeamTable(DString& text, const TFiltres& filters, int32_t taskCount,
                          TPCarpeta& queries, bool& attributeFilter, const TGrup& groups,
                          int32_t teamSlot);

    // The team standings of the competition report, written in place of its
    // pilot rows. Call it once, when the standings loop meets its first
    // record with a task key (not at all when there is none), and end the
    // loop. `standingsQuery` is the standings SELECT without WHERE or ORDER
    // BY; `condition` is C from BuildFilter without task conditions; `nations`
    // is the open "Select * from tblNation" record set of the report. With
    // `teamScore` false every member of every team is listed with the team
    // total; with it true the best N members (GroupMemberRows).
    static void TeamStandings(TPCarpeta& queries, const TGrup& groups, const TFiltres& filters,
                              const DString& standingsQuery, const DString& condition,
                              DString& page, int32_t taskCount, bool teamScore, bool allTasksScored,
                              const DString& unscoredTaskKey, bool noPilotFilter,
                              TRecordSet& nations);

    // The best-N form of the team standings: for every team, a team row and
    // its first Counted members from `baseQuery` (the standings SELECT,
    // followed by " WHERE " and C when a pilot filter is set). Appends to
    // `page`.
    static void GroupMemberRows(TPCarpeta& queries, const TGrup& groups, const DString& baseQuery,
                                DString& page, bool byNation, int32_t taskCount, int32_t slot,
                                bool allTasksScored, const DString& unscoredTaskKey,
                                bool noPilotFilter);
};
