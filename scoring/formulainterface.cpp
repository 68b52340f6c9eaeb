/*
 * Connects a scoring run to the formulas. A table gives each known formula identifier and whether
 * it is implemented; TFormula owns the selected formula object and forwards each computation to
 * it; TFormulaInterface runs one task from start to end. Run opens the file, clears and reloads
 * the task and its results under one transaction, selects the formula and reads its parameters. It
 * then calls IRCFormulaTaskResult_ComputeTask, which runs ComputeTask, PrepareTable and
 * ComputePilots in that order and copies the statistics onto the task row. Results are saved and
 * committed only when that call succeeds; any throw before that skips the save.
 */
#include "scoring/formulainterface.h"

#include "base/exception.h"
#include "base/message.h"
#include "base/registra.h"
#include "db/database.h"
#include "scoring/formulagap.h"
#include "scoring/formulapwc.h"
#include "scoring/rounding.h"

namespace {

// The table's order is the order of FillFormulaList's entries and of the list in
// UnscoredFormulaText.
struct TFormulaEntry {
    const char* name;
    int32_t identifier;
    bool implemented;
};

constexpr TFormulaEntry kFormulas[] = {
    {"GAP/DHV", 3, false}, {"OzGAP", 13, false}, {"SSFF", 4, false}, {"SAHPA", 6, false},
    {"GAP", 1, true},      {"PWC", 2, true},     {"FAE", 5, true},
};

// Returns the first entry with a matching identifier, or nullptr when there is none.
const TFormulaEntry* FormulaEntry(int formula_id) {
    for (const TFormulaEntry& f : kFormulas) {
        if (f.identifier == formula_id) return &f;
    }
    return nullptr;
}

}  // namespace

DString FormulaLabel(int formula_id) {
    DString label;
    label << "formula " << formula_id;
    // Example: 2 gives "formula 2 (PWC)"; 9, which is not in the table, gives "formula 9".
    if (const TFormulaEntry* f = FormulaEntry(formula_id)) label << " (" << f->name << ")";
    return label;
}

DString UnscoredFormulaText(int formula_id) {
    DString text;
    if (FormulaEntry(formula_id) != nullptr) {
        text << FormulaLabel(formula_id) << " is not implemented";
    } else {
        text << "there is no formula " << formula_id;
    }
    text << "; the formulas are";
    // Only implemented entries are listed, in table order. The first separator is a space and the
    // rest are commas, giving " 1 GAP, 2 PWC, 5 FAE".
    const char* separator = " ";
    for (const TFormulaEntry& f : kFormulas) {
        if (!f.implemented) continue;
        text << separator << f.identifier << " " << f.name;
        separator = ", ";
    }
    return text;
}

void TFormula::FillFormulaList(TFormulaLista& list) {
    list.Clear();
    for (const auto& f : kFormulas) {
        // If Add throws, the entry is deleted here and the exception rethrown, so it does not
        // leak. Once Add returns, the entry is left to the list.
        TLista* entry = new TLista{DString(f.name), f.identifier, f.implemented};
        try {
            list.Add(entry);
        } catch (...) {
            delete entry;
            throw;
        }
    }
}

void TFormula::SelectFormula(int identifier) {
    // The old formula is destroyed before the new one is built. Each new formula is given the
    // shared params_ record.
    formula_.reset();
    switch (identifier) {
        case 1:
            formula_ = std::make_unique<TFormulaGAP>(params_);
            break;
        case 2:
            formula_ = std::make_unique<TFormulaPWC>(params_);
            break;
        case 5:
            formula_ = std::make_unique<TFormulaFAE>(params_);
            break;
        // Any other identifier leaves formula_ null; Run checks Selected() before using it.
        default:
            break;
    }
}

void TFormula::SetDefaults() { formula_->SetDefaults(); }

void TFormula::SetTaskDefaults(DString task_type) { formula_->SetTaskDefaults(task_type); }

void TFormula::ComputeTask(int task, TTablaTasksRace& tasks, TTablaResultRace& results,
                           TFormParams& params) {
    formula_->ComputeTask(task, tasks, results, params);
}

void TFormula::PrepareTable(TTablaResultRace& results, TFormParams& params,
                            TTablaDificultad& table) {
    formula_->PrepareTable(results, params, table);
}

void TFormula::ComputePilots(int task, TTablaTasksRace& tasks, TTablaResultRace& results,
                             TTablaDificultad& table, TFormParams& params) {
    formula_->ComputePilots(task, tasks, results, table, params);
}

void TFormula::ReadCompetitionParameters(TBasedatos_RACE& db, int formula_id) {
    formula_->ReadCompetitionParameters(db, formula_id);
}

void TFormula::ReadTaskParameters(TBasedatos_RACE& db, int formula_id, int task_key,
                                  DString task_type) {
    formula_->ReadTaskParameters(db, formula_id, task_key, task_type);
}

TFormulaInterface::TFormulaInterface(TBasedatos_RACE& db) : db_(db) {}

void TFormulaInterface::OpenDatabase(const char* path) {
    DString wanted(path);
    // The same file stays open. Open is called either way, with open_error_ cleared first so that
    // it holds only this attempt's error.
    if (db_.IsOpen() && db_.Path() != wanted) db_.Close();
    TStringNomFitx file(path);
    open_error_ = "";
    db_.Open(file, open_error_);
}

bool TFormulaInterface::IRCFormulaTaskResult_ComputeTask(int task, TTablaTasksRace& tasks,
                                                         TTablaResultRace& results,
                                                         int formula_id) {
    // step names the stage that was running when something threw, for the log and the message. GAP
    // uses 4 to 6, FAE 1 to 3, PWC leaves 1, and the statistics copy is 7.
    int step = 1;
    compute_failure_ = "";
    try {
        TFormParams& params = formula_.Params();
        // PrepareTable sizes it for the task's best distance: entries past
        // it are never read, and zeroing them cost more than scoring.
        TTablaDificultad table;
        switch (formula_id) {
            case 1:
                step = 4;
                CheckScorableNumbers(tasks[task], results);
                formula_.ComputeTask(task, tasks, results, params);
                step = 5;
                formula_.PrepareTable(results, params, table);
                step = 6;
                formula_.ComputePilots(task, tasks, results, table, params);
                break;
            case 2:
                CheckScorableNumbers(tasks[task], results);
                formula_.ComputeTask(task, tasks, results, params);
                formula_.PrepareTable(results, params, table);
                formula_.ComputePilots(task, tasks, results, table, params);
                break;
            case 5:
                step = 1;
                CheckScorableNumbers(tasks[task], results);
                formula_.ComputeTask(task, tasks, results, params);
                step = 2;
                formula_.PrepareTable(results, params, table);
                step = 3;
                formula_.ComputePilots(task, tasks, results, table, params);
                break;
            // An unknown identifier computes nothing, but the statistics are still copied from the
            // record as it stands.
            default:
                break;
        }
        step = 7;
        TRegistroTablaTask& row = tasks[task];
        // TopScore is parsed from the best score text; the counts are truncated to int.
        row.TopScore = params.BestScoreText.AsDouble();
        row.TopSpeed = params.BestSpeed;
        row.tasTopDistance = params.BestDistance;
        row.tasPilotsLaunched = TruncateToInt(params.NumFlying);
        row.tasPilotsTotal = TruncateToInt(params.NumResults);
        row.tasPilotsGoal = TruncateToInt(params.NumGoal);
        row.tasPilotsES = TruncateToInt(params.NumES);
        row.tasPilotsLO = TruncateToInt(params.NumLO);
        return true;
    } catch (...) {
        DString detail;
        CurrentExceptionText(detail);
        compute_failure_ = detail;
        DString line;
        line << "IRCFormulaTaskResult_ComputeTask step " << step << ": " << detail << "\n";
        LogWrite(line.Text(), true);
        DString text;
        text << "Error dins de la funció IRCFormulaTaskResult_ComputeTask en la funció: " << step;
        ShowMessage(text, ":(");
        return false;
    }
}

void TFormulaInterface::Run(const char* path, int formula_id, int task_key, const DString& query,
                            TFormParams& out) {
    DString error;
    OpenDatabase(path);
    // The rows are cleared before loading, so no rows from a previous run carry over.
    tasks_.Clear();
    results_.Clear();
    formula_.FillFormulaList(formula_list_);
    formula_.SelectFormula(formula_id);
    // A file that could not be opened fails at the first query.
    if (!db_.IsOpen()) throw DatabaseFailureText(open_error_);
    // The write lock is taken before the first read and kept until the
    // write-back is committed: another program's edit waits for the run
    // instead of being overwritten by it, and a run is one whole step.
    TTransaction transaction(db_);
    LoadTasks(tasks_, error, db_, task_key);
    LoadResults(results_, task_key, query, error, db_);
    // This check comes after loading, so a loading failure is reported before an unknown formula.
    if (!formula_.Selected()) {
        DString text("Fomu no està inicialitzat! ");
        text << UnscoredFormulaText(formula_id);
        throw text;
    }
    formula_.ReadCompetitionParameters(db_, formula_id);
    // The task parameters use the type of the first loaded task row, the same row 0 that is
    // scored.
    formula_.ReadTaskParameters(db_, formula_id, task_key, tasks_[0].tasTaskType);
    if (!IRCFormulaTaskResult_ComputeTask(0, tasks_, results_, formula_id)) {
        DString text("The task was not scored: its computation failed");
        if (!compute_failure_.IsEmpty()) text << " (" << compute_failure_ << ")";
        text << ". Nothing was written; the task keeps its previous points.";
        throw Exception(text);
    }
    // Results are saved only after a successful computation, and committed only after the save.
    SaveResults(results_, error, db_);
    transaction.Commit();
    // The record is copied out only after the commit.
    out = formula_.Params();
}
