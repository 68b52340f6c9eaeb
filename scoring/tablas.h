// The in-memory task and result rows of one scoring run.
//
// A scoring run loads one tblTask row and the tblResult rows of that task
// (joined with their pilot, origin, glider and datum), lets the formula fill
// in the points, and writes the result rows back by their key triple
// (resPk, pilPk, tasPk). Rows keep the order in which the record set
// delivered them; the formulas treat that order as the order of the results.
//
// Thread rules: the tables belong to the scoring run's thread.
#pragma once

#include <cstdint>

#include "base/dstring.h"
#include "base/ttemps.h"
#include "base/vector.h"

class TBasedatos_RACE;

// One task. Texts start null and times 0; TopScore and TopSpeed are set by
// the compute step of the run, which also replaces the counts below with the
// task's statistics (in memory only: task rows are never written back).
struct TRegistroTablaTask {
    int32_t tasPk = 0;
    TDateTime tasDate = 0;
    DString tasName;
    DString tasResultsType;
    DString tasStartType;
    DString tasTaskType;  // "FREE", "HEADING", "SPEEDRUN", ...
    DString tasPositionType;
    int32_t tasDistance = 0;
    double tasSSDistance = 0;
    TDateTime tasSSOpen = 0;
    TDateTime tasSSClose = 0;
    TDateTime tasESClose = 0;  // end of the speed section closes; 0 = never
    bool tasNeedsComputing = false;
    DString tasLastPilotFilter;
    double TopScore = 0;
    double TopSpeed = 0;
    double tasTopDistance = 0;
    int32_t tasPilotsLaunched = 0;
    int32_t tasPilotsTotal = 0;
    int32_t tasPilotsGoal = 0;
    int32_t tasPilotsES = 0;
    int32_t tasPilotsLO = 0;
};

// One pilot's result in the task. resLeadingCoeff and resLeadingScore are -1
// when the record set lacks the column or holds NULL there.
struct TRegistroTablaResult {
    int32_t resPk = 0;
    int32_t pilPk = 0;
    int32_t tasPk = 0;
    int32_t oriPk = 0;
    int32_t natPk = 0;
    DString pilFirstName;
    int32_t pilNumber = 0;
    DString pilLastName;
    int32_t pilSex = 0;
    int32_t avaPk1 = 0;
    int32_t avaPk2 = 0;
    int32_t avaPk3 = 0;
    int32_t avaPk4 = 0;
    int32_t gliFAIClass = 0;
    DString gedName;
    DString resStatus;
    int32_t resTurnpointsReached = 0;
    DString resPositionType;
    double resPositionLatitudeDecimal = 0;
    double resPositionLongitudeDecimal = 0;
    double resPositionCirceled = 0;
    double resPositionAbsolute = 0;
    TDateTime resSSTime = 0;
    TDateTime resESTime = 0;
    bool resEstimated = false;
    double resPenaltyValue = 0;
    int32_t resPenaltyType = 0;
    int32_t resPenaltyValueAbsolute = 0;
    DString resComment;
    double resDirectScore = 0;
    int32_t resDirectPlace = 0;
    TDateTime resTime = 0;  // flight time in the speed section, in days
    double resSpeed = 0;
    double resDistance = 0;
    double resDistanceReal = 0;
    bool resReachedES = false;
    double resArrivalScore = 0;
    double resDepartureScore = 0;
    double resSpeedScore = 0;
    double resDistanceScore = 0;
    double resScore = 0;
    int32_t resCommentCompute = 0;
    int32_t resPlaceES = 0;
    int32_t resPlace = 0;
    double resLeadingCoeff = -1;
    double resLeadingScore = -1;
    DString resPositionLatitudeDirection;
    double resPositionLatitudeDegree = 0;
    double resPositionLatitudeMinute = 0;
    double resPositionLatitudeSecond = 0;
    DString resPositionLongitudeDirection;
    double resPositionLongitudeDegree = 0;
    double resPositionLongitudeMinute = 0;
    double resPositionLongitudeSecond = 0;
    double resPositionEastings = 0;
    double resPositionNorthings = 0;
    int32_t resPositionMapZone = 0;
};

// Owning tables of rows; index 0 is the first row loaded.
class TTablaTasksRace : public VectorP<TRegistroTablaTask> {
public:
    TTablaTasksRace() : VectorP<TRegistroTablaTask>(10, 10, true) {}
};

class TTablaResultRace : public VectorP<TRegistroTablaResult> {
public:
    TTablaResultRace() : VectorP<TRegistroTablaResult>(10, 10, true) {}
};

// The base of every results query: results joined with pilot, origin,
// glider, task and datum, without a WHERE or ORDER BY clause. The report
// builders append their own clauses to it.
extern const char* const kResultsQuery;

// Whether db's tblResult has the column; true when db cannot tell (not open,
// or tblResult unreadable), so that a query naming it reports the failure.
bool ResultTableHas(TBasedatos_RACE& db, const char* column);

// kResultsQuery over the columns db's tblResult has: files from before the
// leading points lack resLeadingCoeff and resLeadingScore, and the query then
// leaves them out (their rows load with -1 there). The full text when db is
// not open or its tblResult cannot be read (the query itself then fails).
DString StandardResultsQuery(TBasedatos_RACE& db);

// Appends the rows of task task_key. Throws "Error al abrir base de datos"
// when the query cannot be opened; error receives the engine's message.
void LoadTasks(TTablaTasksRace& tasks, DString& error, TBasedatos_RACE& db, int task_key);

// Appends the result rows of query, or, when query is empty, of
// StandardResultsQuery(db) restricted to task task_key. The leading columns are read
// only when the record set has them. Throws "Error al abrir base de datos"
// when the query cannot be opened.
void LoadResults(TTablaResultRace& results, int task_key, DString query, DString& error,
                 TBasedatos_RACE& db);

// Writes every row back to the tblResult record of its key triple, in one
// transaction committed at the end: a failure (which throws "Error al abrir
// base de datos" or the engine's exception) leaves every record as it was.
// A row whose key triple matches no record is skipped.
void SaveResults(TTablaResultRace& results, DString& error, TBasedatos_RACE& db);

// Throws a DString that names the row and the column when a number the
// formulas compute with (a time, a distance, a speed, a leading coefficient
// or the task's end-of-speed-section close) is not finite: a file may hold
// infinities, and a text such as "nan" reads as NaN. Points computed from
// them would be no points at all.
void CheckScorableNumbers(const TRegistroTablaTask& task, const TTablaResultRace& results);

// The pieces of that message, for code that reads rows itself: "the result
// of Ann Lee (pilot 7) in task 2", and the throw of "<row> holds <column> =
// <value>, which is not a number a task can be scored with".
DString ResultRowName(const DString& first_name, const DString& last_name, int32_t pilot,
                      int32_t task);
[[noreturn]] void RefuseUnscorableNumber(const DString& row, const char* column, double value);
