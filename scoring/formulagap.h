// TFormulaGAP: the GAP formula (identifier 1) in its versions 98, 2000 and
// 2002.
//
// Points come in four parts: distance (with a difficulty bonus from where
// the pilots who landed out came down), speed, departure or leading, and
// arrival (by place at the end of the speed section). The day quality, the
// product of launch, distance and time validity, scales the 1000 points
// a task is worth; the distance weight splits them between distance and the
// time-based parts. Points are rounded to 3 decimals, totals to integers.
#pragma once

#include "scoring/dataformula.h"

class TFormulaGAP : public TDataFormula {
public:
    using TDataFormula::TDataFormula;

    int Identifier() const override { return 1; }

    // Resets every statistic field (TaskOption, a parameter of the other
    // formulas, is left as it is) and empties the four texts.
    void ClearStatistics(TFormParams& params) override;
    // 10 km minimum, 70 km nominal distance, 30 % nominal goal, 2.5 h
    // nominal time, ES-not-goal penalty on, version 2002, ranking flag 1.
    void SetDefaults() override;
    // Distance points always; speed, departure and arrival points except for
    // "FREE" and "HEADING" tasks.
    void SetTaskDefaults(DString task_type) override;
    // Raises every result's distance to the minimum distance, counts the
    // results, finds the bests and the leading reference, and computes the
    // validities, the distance weight and the available points.
    void ComputeTask(int task, TTablaTasksRace& tasks, TTablaResultRace& results,
                     TFormParams& params) override;
    // Places at the end of the speed section, every pilot's points, the best
    // score text and the score deviation.
    void ComputePilots(int task, TTablaTasksRace& tasks, TTablaResultRace& results,
                       TTablaDificultad& table, TFormParams& params) override;
    // The difficulty table of the distances where "LO" pilots landed. Grows
    // the table to fit the best distance; throws a text when the best
    // distance is beyond any flight (or not a number).
    void PrepareTable(TTablaResultRace& results, TFormParams& params,
                      TTablaDificultad& table) override;
    // Stored string, or the defaults when none is stored; a string of fewer
    // than seven fields throws index error 7.
    void ReadCompetitionParameters(TBasedatos_RACE& db, int formula_id) override;
    // Stored string of at least four fields, else the task-type defaults.
    void ReadTaskParameters(TBasedatos_RACE& db, int formula_id, int task_key,
                            DString task_type) override;
};

// Longest best distance the difficulty table accepts, in km.
inline constexpr double kMaxTableDistance = 100000;
