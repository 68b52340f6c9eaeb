// The scoring driver: the formula interface and the scoring run.
//
// One TFormulaInterface lives from module load to unload, bound to the
// module's competition database. A scoring run (Calcul_formula,
// THTMLSystem::Calcul_formula_RACE) opens the competition file, loads one
// task and its results, selects the formula by identifier (1 GAP, 2 PWC,
// 5 FAE), reads its parameters, lets it compute, writes the results back and
// hands the statistics to the caller. Between runs the interface keeps the
// open database, the loaded rows, the last formula object and its record.
//
// Thread rules: entry points must not overlap; a run may execute on the
// report worker while the main thread waits.
#pragma once

#include <memory>

#include "api/entrypoints.h"
#include "api/formparams.h"
#include "base/dstring.h"
#include "base/vector.h"
#include "scoring/dataformula.h"
#include "scoring/tablas.h"

class TBasedatos_RACE;

// One formula offered to the user.
struct TLista {
    DString name;
    int32_t identifier = 0;  // comFormulaID
    bool implemented = false;
};

class TFormulaLista : public VectorP<TLista> {
public:
    TFormulaLista() : VectorP<TLista>(10, 1, true) {}
};

// The selected formula and the module's parameter and statistics record.
class TFormula {
public:
    TFormula() = default;
    TFormula(const TFormula&) = delete;
    TFormula& operator=(const TFormula&) = delete;

    // Clears list and appends the seven formulas: "GAP/DHV" 3, "OzGAP" 13,
    // "SSFF" 4, "SAHPA" 6 (not implemented), "GAP" 1, "PWC" 2, "FAE" 5.
    void FillFormulaList(TFormulaLista& list);
    // Deletes the current formula object and creates the one of identifier
    // (1 GAP, 2 PWC, 5 FAE); any other identifier leaves none selected.
    void SelectFormula(int identifier);
    TDataFormula* Formula() const { return formula_.get(); }
    bool Selected() const { return formula_ != nullptr; }
    // The identifier of the selected formula; 0 when none is selected.
    int SelectedIdentifier() const { return formula_ ? formula_->Identifier() : 0; }

    TFormParams& Params() { return params_; }

    // Forwarded to the selected formula. REQUIRES: Selected().
    void SetDefaults();
    void SetTaskDefaults(DString task_type);
    void ComputeTask(int task, TTablaTasksRace& tasks, TTablaResultRace& results,
                     TFormParams& params);
    void PrepareTable(TTablaResultRace& results, TFormParams& params, TTablaDificultad& table);
    void ComputePilots(int task, TTablaTasksRace& tasks, TTablaResultRace& results,
                       TTablaDificultad& table, TFormParams& params);
    void ReadCompetitionParameters(TBasedatos_RACE& db, int formula_id);
    void ReadTaskParameters(TBasedatos_RACE& db, int formula_id, int task_key, DString task_type);

private:
    // Declared before the formula, which refers to it: destroyed after it.
    TFormParams params_;
    std::unique_ptr<TDataFormula> formula_;
};

class TFormulaInterface {
public:
    // db: the module's competition database (not owned).
    explicit TFormulaInterface(TBasedatos_RACE& db);
    TFormulaInterface(const TFormulaInterface&) = delete;
    TFormulaInterface& operator=(const TFormulaInterface&) = delete;

    // Opens the competition file at path as the database. A database left
    // open on another file by an earlier run is closed first, so a file that
    // cannot be opened makes the run's first query fail instead of scoring
    // the other file. The outcome is not reported here.
    void OpenDatabase(const char* path);

    // The scoring run on task task_key with the formula formula_id; an empty
    // query loads the results of that task alone. Copies the record into
    // out. The run holds one write transaction from its first read to its
    // write-back, so it is one whole step. Throws "Fomu no està
    // inicialitzat! " and UnscoredFormulaText for an identifier without a
    // formula, "Error al abrir base de datos" and what went wrong for
    // database failures, the index error 7 for a task that does not exist,
    // the lock message when another program keeps the file, and Exception
    // when the computation failed (after its message was shown); a run that
    // throws writes nothing.
    void Run(const char* path, int formula_id, int task_key, const DString& query,
             TFormParams& out);

    // The compute step: the formula's three computations on task row task,
    // then the task row's statistics. An exception is shown as "Error dins
    // de la funció IRCFormulaTaskResult_ComputeTask en la funció: " and the
    // step number, with the caption ":(", and swallowed; false then (Run
    // names what went wrong in its failure). Rows holding a number no task
    // can be scored with (CheckScorableNumbers) fail the step of the
    // formula's ComputeTask.
    bool IRCFormulaTaskResult_ComputeTask(int task, TTablaTasksRace& tasks,
                                          TTablaResultRace& results, int formula_id);

    TTablaTasksRace& Tasks() { return tasks_; }
    TTablaResultRace& Results() { return results_; }
    TFormulaLista& FormulaList() { return formula_list_; }
    TFormula& Formula() { return formula_; }
    TBasedatos_RACE& Database() { return db_; }

private:
    TTablaTasksRace tasks_;
    TTablaResultRace results_;
    TFormulaLista formula_list_;
    TTablaParametro competition_parameters_;
    TTablaParametro task_parameters_;
    TFormula formula_;
    TBasedatos_RACE& db_;
    // Why the last OpenDatabase failed, and what failed the last compute step.
    DString open_error_;
    DString compute_failure_;
};

// "formula 2 (PWC)"; "formula 9" for an identifier not in the list.
DString FormulaLabel(int formula_id);

// Why the scoring run has no formula for formula_id, and which it has:
// "formula 3 (GAP/DHV) is not implemented; the formulas are 1 GAP, 2 PWC, 5
// FAE", or "there is no formula 9; ..." for an identifier not in the list.
DString UnscoredFormulaText(int formula_id);

// The module-wide interface. REQUIRES: the module is loaded.
TFormulaInterface& ModuleFormulaInterface();

// Scores task task_key of the competition file path with formula formula_id
// and stores the points in the file.
VENTALO_EXPORT void Calcul_formula(const char* path, int formula_id, int task_key);
