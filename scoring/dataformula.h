// The contract every scoring formula follows, and what formulas share.
//
// A formula (TFormulaGAP, TFormulaPWC, TFormulaFAE) reads its competition and
// task parameters from the competition file into the module's TFormParams
// record, then scores one task in three steps called in this order:
// ComputeTask (statistics, validities, available points), PrepareTable (the
// formula's work table), ComputePilots (every pilot's points). The
// computations read their parameters from the record passed to them and
// write their statistics into it; the scoring run always passes the same
// record the formula was created with.
//
// Ownership: TFormula (scoring/formulainterface.h) creates and owns the
// formula object; the record outlives it. The formula owns its parameter
// dialogs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "api/formparams.h"
#include "base/dstring.h"
#include "base/vector.h"
#include "scoring/parameterdialog.h"
#include "scoring/tablas.h"

class TBasedatos_RACE;

// One entry of the GAP difficulty table: the distances from i/10 km up to
// (i+1)/10 km.
struct TEntradaDificultad {
    int32_t Landed = 0;   // "LO" pilots whose distance falls in this bin
    int32_t KmSum = 0;    // at every tenth bin: landings since the previous one
    int32_t Ahead = 0;    // landings in this bin and the look-ahead after it
    double Relative = 0;  // relative difficulty of the bin
    double Cumulative = 0;
};

// The work table of the compute step: the GAP difficulty table. PrepareTable
// grows it to fit the task (kWorkTableSize entries cover tasks up to 1,000
// km); whatever size it starts with, the scores are the same. PWC and FAE
// leave it alone.
using TTablaDificultad = std::vector<TEntradaDificultad>;
inline constexpr int kWorkTableSize = 10000;

class TDataFormula {
public:
    // record: the module's parameter record, which the parameter operations
    // write (it must outlive the formula).
    explicit TDataFormula(TFormParams& record) : record_(record) {}
    virtual ~TDataFormula();
    TDataFormula(const TDataFormula&) = delete;
    TDataFormula& operator=(const TDataFormula&) = delete;

    // Resets the statistic block of params and empties its four texts.
    virtual void ClearStatistics(TFormParams& params) = 0;
    // Writes the default competition parameters into the module's record.
    virtual void SetDefaults() = 0;
    // Writes the default task parameters of task_type into the module's record.
    virtual void SetTaskDefaults(DString task_type) = 0;
    // Task statistics, validities and available points of task row task.
    virtual void ComputeTask(int task, TTablaTasksRace& tasks, TTablaResultRace& results,
                             TFormParams& params) = 0;
    // Every pilot's points into the result rows; score statistics into params.
    virtual void ComputePilots(int task, TTablaTasksRace& tasks, TTablaResultRace& results,
                               TTablaDificultad& table, TFormParams& params) = 0;
    // Fills the work table from the results and the statistics of ComputeTask.
    virtual void PrepareTable(TTablaResultRace& results, TFormParams& params,
                              TTablaDificultad& table) = 0;

    // The parameter dialogs. The formula creates each of its two dialogs
    // through the installed factory (scoring/parameterdialog.h) and destroys
    // them with itself; without a factory nothing is created. formula_id
    // and task_key are taken by reference as the host's contract has them;
    // they are not changed.
    //
    // Creates the competition dialog (replacing one that exists) inside
    // parent (with owner as its owner when parent is null), fills it from the
    // stored parameters (read_stored) or the defaults and returns it; null
    // without a factory. The formula keeps owning it.
    virtual TParameterDialog* CreateCompetitionDialog(bool read_stored, TBasedatos_RACE& db,
                                                      int& formula_id, Forms::TForm* parent,
                                                      Forms::TForm* owner);
    // Creates the competition dialog unless dialog_exists and it exists,
    // fills it unless the user has edited it, and shows it without waiting.
    virtual void ShowCompetitionDialog(bool read_stored, TBasedatos_RACE& db, int& formula_id,
                                       bool dialog_exists);
    // As ShowCompetitionDialog for the task dialog of task task_key.
    virtual void ShowTaskDialog(bool read_stored, TBasedatos_RACE& db, int& formula_id,
                                int& task_key, DString task_type, bool dialog_exists);
    // Stores the competition dialog's values as the parameters of formula_id
    // and makes formula_id the competition's formula. A formula whose dialog
    // was never shown stores what a fresh dialog shows: the parameters stored
    // in db, else the defaults. Throws "Error al abrir base de datos" when a
    // query cannot be opened, and Exception without a factory.
    virtual void SaveCompetitionParameters(int formula_id, TBasedatos_RACE& db);
    // As CreateCompetitionDialog for the task dialog, inside owner.
    virtual TParameterDialog* CreateTaskDialog(bool read_stored, TBasedatos_RACE& db,
                                               int& formula_id, int& task_key, Forms::TForm* owner,
                                               DString task_type);

    // Read the parameter strings stored in db into the module's record. Throw
    // "Error al abrir base de datos" when a query cannot be opened.
    virtual void ReadCompetitionParameters(TBasedatos_RACE& db, int formula_id) = 0;
    virtual void ReadTaskParameters(TBasedatos_RACE& db, int formula_id, int task_key,
                                    DString task_type) = 0;

    // The formula's identifier: 1 GAP, 2 PWC, 5 FAE.
    virtual int Identifier() const = 0;
    // The module's record the parameter operations write.
    TFormParams& Record() { return record_; }
    // The dialogs that exist; null otherwise.
    TParameterDialog* CompetitionDialog() const { return competition_dialog_.get(); }
    TParameterDialog* TaskDialog() const { return task_dialog_.get(); }

protected:
    TFormParams& record_;

private:
    // A new dialog of kind from the installed factory; null without one.
    std::unique_ptr<TParameterDialog> NewDialog(TParameterDialogKind kind, Forms::TForm* owner,
                                                Forms::TForm* parent);

    std::unique_ptr<TParameterDialog> competition_dialog_;
    std::unique_ptr<TParameterDialog> task_dialog_;
};

// One formula parameter text, and a table of them. The module creates empty
// tables of parameters and never fills them.
struct TParametro {
    DString text;
};

class TTablaParametro : public VectorP<TParametro> {
public:
    TTablaParametro() : VectorP<TParametro>(10, 10, true) {}
};

// Pilots who flew: status "LO" or "GOAL", compared exactly.
bool IsFlying(const TRegistroTablaResult& result);
bool IsStatus(const TRegistroTablaResult& result, const char* status);
// First name, a blank, last name.
DString PilotName(const TRegistroTablaResult& result);
// Adds the result to the status counts of params: NumABS; NumDNF; NumLO
// (and NumLOMarked); NumGoal; NumPresent and NumFlying as they apply.
void CountStatus(const TRegistroTablaResult& result, TFormParams& params);
// For a pilot who flew and reached the end of the speed section: NumES, the
// first pilot there, the best time with its speed and pilot, and the first
// start (with its pilot on "SPEEDRUN" tasks). Does nothing for other results.
void NoteSpeedSectionFinish(const TRegistroTablaResult& result, const TRegistroTablaTask& task,
                            TFormParams& params);
// Stores a flying pilot's task score from the sum of his rounded points:
// the sum rounded to whole points, less his penalty (scoring/penalty.h,
// whose points for a percent it writes into resPenaltyValueAbsolute), never
// below 0. BestScoreText becomes the score when it is the best so far, so
// that the statistics and the results table show the same best score.
// Returns the score.
double ScorePilotTotal(TRegistroTablaResult& result, double points, TFormParams& params);
// A pilot who did not fly: 0 in every score column (and 0 points for a
// percent penalty).
void ClearPilotScore(TRegistroTablaResult& result);
// "FREE" and "HEADING" tasks score distance only by default.
bool IsDistanceOnlyTaskType(const DString& task_type);

// Sets every field of the statistic block of params to 0 (TaskOption, a
// parameter of PWC and FAE, and the parameter block stay) and its four texts
// to empty texts, so nothing of an earlier task survives into the next.
void ClearStatisticBlock(TFormParams& params);
